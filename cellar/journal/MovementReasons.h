#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Database;

// Why bottles left the cellar. A reason is stored by its key: the delivered reasons by a fixed key
// shown in the cellar's language, the user's own by the name the user gave them, shown as written.
// The list offered in the movement window is the cellar's own when it has one, else the delivered one.
class MovementReasons
{
public:
    using Translate = std::function<QString(const QString&)>;

    static QStringList builtInKeys();
    // The reason of the movements a stock-take makes.
    static QString correctionKey() { return QStringLiteral("rettifica"); }
    static bool isBuiltIn(const QString& key);

    // The cellar's list, or the delivered one when the cellar has none (nothing is created by reading).
    static QStringList load(Database& db);
    // Replaces the cellar's list in one transaction; blank and repeated names are dropped.
    // An empty list brings back the delivered one.
    static void save(Database& db, const QStringList& keys);

    static QString displayName(const QString& key, const Translate& traduci);
    // The key a name given by a user or a script stands for: a key of the list or a delivered key, or
    // the shown name of one, compared without regard to case. Empty when it stands for none.
    static QString resolve(const QString& given, const QStringList& keys, const Translate& traduci);
    // The key as entered in the list editor: a delivered reason's shown name stays that reason.
    static QStringList keysFromNames(const QStringList& names, const Translate& traduci);
};
