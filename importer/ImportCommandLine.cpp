/*
 * Parses the import command line and runs an ImportSequence that logs to out and answers its
 * questions without dialogs. It then turns the result into an exit status, with explanations
 * written to err.
 */
#include "ImportCommandLine.h"

#include "ConsoleFlyingOpDialogs.h"
#include "ImportSequence.h"
#include "StreamImportObserver.h"

#include "Cp1252.h"

#include <QDir>

const char* ImportCommandLine::usage()
{
    return "usage: sorvena-tool import OLD NEW [--password P] [--overwrite] [--append] [--server "
           "CONNECTION]\n";
}

int ImportCommandLine::run(const QStringList& args, std::ostream& out, std::ostream& err)
{
    QStringList folders;
    QString password;
    QString server;
    bool overwrite = false;
    bool append = false;
    // Options and folders may come in any order. --password and --server take the next argument as
    // their value; a missing value or an unknown "--" option prints the usage and returns 2.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--overwrite")) {
            overwrite = true;
        } else if (a == QLatin1String("--append")) {
            append = true;
        } else if (a == QLatin1String("--password")) {
            if (++i >= args.size()) {
                err << usage();
                return 2;
            }
            password = args[i];
        } else if (a == QLatin1String("--server")) {
            if (++i >= args.size()) {
                err << usage();
                return 2;
            }
            server = args[i];
        } else if (a.startsWith(QLatin1String("--"))) {
            err << usage();
            return 2;
        } else {
            folders << a;
        }
    }
    // Exactly OLD and NEW are needed: "import A" or "import A B C" exits with 2.
    if (folders.size() != 2) {
        err << usage();
        return 2;
    }

    StreamImportObserver log(out);
    ConsoleFlyingOpDialogs dialogs(err, overwrite, append);
    ImportSequence sequence(log, dialogs);
    // Passwords of the old program were typed in its code page.
    sequence.setPassword(Cp1252::fromUnicode(password));
    sequence.setServer(server);
    const bool done = sequence.run(folders[0], folders[1]);
    // The warning is printed whether the import then succeeded or not.
    if (sequence.heldByAnotherProgram())
        err << "sorvena-tool: warning: "
            << QDir::toNativeSeparators(ImportSequence::joinPath(folders[1], QStringLiteral("sorvena.mdb")))
                   .toStdString()
            << " is open in another program (the cellar program?); the import went on beside it.\n";
    if (done)
        return 0;
    // A refused append is explained with the counts found and how to start again, with different
    // advice for a server cellar and a file cellar; both paths exit with 1.
    if (sequence.refusedToAppend()) {
        const std::string file = sequence.targetName(folders[1]).toStdString();
        err << "sorvena-tool: " << file << " already holds " << sequence.cardsFound() << " cards and "
            << sequence.movementsFound()
            << " movements (an earlier or interrupted import?); nothing was imported.\n"
            << "To add the imported rows to them anyway, run again with --append.\n";
        if (sequence.database().isServer()) {
            err << "To start again cleanly, make a new empty database on the server, create the cellar "
                   "there with \"sorvena-tool newdb --server CONNECTION\" and run the import again.\n";
            return 1;
        }
        err << "To start again cleanly, move " << file
            << " aside, create an empty cellar with \"sorvena-tool newdb "
            << QDir::toNativeSeparators(folders[1]).toStdString() << "\" and run the import again.\n";
        return 1;
    }
    // Any other failure prints the reason kept by the sequence, which the log itself never shows.
    err << "sorvena-tool: " << sequence.lastError().toStdString() << "\n";
    return 1;
}
