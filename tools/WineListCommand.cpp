/*
 * Runs the "wine-list-html" command: CellarPlace takes its options, then --url and exactly two
 * positional folders are read, the cellar and the output. The language file gives the translations
 * and, through its "[LOCALE]" entry, the locale in which prices are written. The address for the
 * QR code is --url, else the WineList/Address setting in the cellar's sorvena.ini. The wines are
 * read from the cellar and WineListPage writes the page, and the QR code when there is an address.
 */
#include "WineListCommand.h"

#include "CellarData.h"
#include "CellarPlace.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Translator.h"
#include "WineListPage.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <exception>

namespace {

const char* const kUsage =
    "usage: sorvena-tool wine-list-html DIR OUT_FOLDER [--url URL] [--server CONNECTION]\n";

} // namespace

int wineListHtmlCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    // Failing here ends with status 1, like every other error in this command.
    if (!place.take(args, err))
        return 1;
    QStringList positional;
    QString url;
    bool urlGiven = false;
    // Options may stand between or after the folders; any other argument starting with "--" is
    // refused as unknown.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--url")) {
            if (i + 1 >= args.size()) {
                err << "sorvena-tool: --url needs a value\n" << kUsage;
                return 1;
            }
            // Trimmed, so "--url ' '" counts as given but empty: sorvena.ini is not read and no QR
            // code is written.
            url = args[++i].trimmed();
            urlGiven = true;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err << "sorvena-tool: unknown option " << args[i].toStdString() << "\n" << kUsage;
            return 1;
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2) {
        err << "sorvena-tool: give the cellar folder and the folder to write the page to\n" << kUsage;
        return 1;
    }
    const QString percorso = QDir(positional[0]).absolutePath() + QLatin1Char('/');
    try {
        place.requireCellar(QDir(positional[0]));
        Translator translator;
        if (QFileInfo::exists(percorso + QStringLiteral("language.ini")))
            translator.load(percorso + QStringLiteral("language.ini"));
        const auto translate = [&translator](const QString& t) { return translator.traduci(t); };
        // Prices are written as the language's country writes them.
        const QString localeName = translate(QStringLiteral("[LOCALE]"));
        // The key coming back unchanged means the language names no locale, and the system locale
        // is used.
        const QLocale locale = localeName == QLatin1String("[LOCALE]") ? QLocale() : QLocale(localeName);
        if (!urlGiven) {
            // Read only when --url was not given.
            const QSettings settings(percorso + QStringLiteral("sorvena.ini"), QSettings::IniFormat);
            url = settings.value(QStringLiteral("WineList/Address")).toString().trimmed();
        }
        CellarData data;
        place.connect(data, QDir(percorso));
        const QVector<WineListPage::Wine> wines = WineListPage::read(data.DB());
        // Returns an error text, empty on success.
        const QString error = WineListPage::write(wines, translate, locale, url, positional[1]);
        if (!error.isEmpty()) {
            err << "sorvena-tool: " << error.toStdString() << "\n";
            return 1;
        }
        const QDir folder(positional[1]);
        out << "Wrote " << wines.size() << (wines.size() == 1 ? " wine" : " wines") << " to "
            << QDir::toNativeSeparators(folder.filePath(QStringLiteral("index.html"))).toStdString() << "\n";
        // Tells how to give an address when there is none, otherwise names the QR files written.
        if (url.isEmpty())
            out << "No address given (--url, or Address= in the [WineList] section of sorvena.ini): no QR "
                   "code "
                   "written\n";
        else
            out << "QR code of " << url.toStdString() << " in qr.png and qr.svg\n";
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
