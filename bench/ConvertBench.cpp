/*
 * Times conversion of an Access cellar. runConvertBench has a Python test script write an Access
 * file of the chosen size, converts it with AccessConverter in two rounds, and keeps the faster
 * one. It prints rows per second beside engineInsertRowsPerSecond from the import benchmark. Any
 * failure prints a convert_error line and returns.
 */
#include "ConvertBench.h"

#include "AccessConverter.h"
#include "ImportBench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include "SourceDir.h"

void runConvertBench(std::ostream& out)
{
    // The full size by default; SORVENA_BENCH_CONVERT="CARDS MOVEMENTS" measures another.
    int cards = 100000;
    int movements = 1000000;
    // Split on a single space. Any count of parts other than two, such as the one empty part of an
    // unset variable, keeps the defaults. A part that is not a number becomes 0.
    const QStringList size =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("SORVENA_BENCH_CONVERT")).split(QLatin1Char(' '));
    if (size.size() == 2) {
        cards = size[0].toInt();
        movements = size[1].toInt();
    }
    QTemporaryDir dir;
    const QString access = dir.filePath(QStringLiteral("sorvena.mdb"));
    QElapsedTimer timer;
    timer.start();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // python3 must be on the path. The script location is fixed at build time through
    // SORVENA_SOURCE_DIR.
    writer.start(QStringLiteral("python3"), {QStringLiteral(SORVENA_SOURCE_DIR "/importer/access/tests/cellarmdb.py"),
                                             QStringLiteral("plain"), access, QString::number(cards),
                                             QString::number(movements)});
    // -1 waits with no timeout. The writer time printed below also includes starting the process.
    if (!writer.waitForFinished(-1) || writer.exitCode() != 0) {
        out << "convert_error: the Access cellar could not be written\n";
        return;
    }
    // The file holds two special cards beside the numbered ones.
    const double rows = cards + 2 + movements;
    out << "convert_cards: " << cards + 2 << "\n";
    out << "convert_journal_rows: " << movements << "\n";
    out << "convert_access_file_mb: " << double(QFileInfo(access).size()) / (1 << 20) << "\n";
    out << "convert_writer_s: " << double(timer.elapsed()) / 1000 << "\n";
    out.flush();

    constexpr int rounds = 2;
    double best = -1;
    for (int round = 0; round < rounds; ++round) {
        // Each round converts into a fresh file, which is removed afterwards, so no round writes
        // over an earlier cellar.
        const QString cellar = dir.filePath(QStringLiteral("new%1.mdb").arg(round));
        AccessConverter converter;
        timer.restart();
        if (!converter.convert(access, cellar)) {
            out << "convert_error: " << converter.error().toStdString() << "\n";
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (best < 0 || seconds < best)
            best = seconds;
        QFile::remove(cellar);
    }
    // Uses the fastest round, e.g. 1100002 rows in 5.5 s gives 200000.4 rows per second.
    const double convertRate = rows / best;
    // Returns -1 when no engine round succeeded, so the ratio below is printed only for a positive
    // rate.
    const double engineRate = engineInsertRowsPerSecond(rounds);
    out << "convert_rows_per_s: " << convertRate << "\n";
    out << "engine_insert_per_s: " << engineRate << "\n";
    if (engineRate > 0)
        out << "convert_ratio: " << convertRate / engineRate << "\n";
    out.flush();
}
