#pragma once

#include <QString>
#include <QStringList>

// The language files a user may choose from, and the names they go by. No widgets.
namespace LanguageFiles {

// The cellar folder's own files, then the delivered ones (shipped) it has no file of that name for.
QStringList offered(const QString& folder, const QString& shipped);
// The name a file gives itself ([LINGUA_NOME]), else its file name without the extension.
QString name(const QString& path);

} // namespace LanguageFiles
