#include "SearchBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "CellarSchema.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// SORVENA_BENCH_SEARCH_CARDS makes the cellar smaller, for a quick look.
int cardCount()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("SORVENA_BENCH_SEARCH_CARDS", &ok);
    return ok && value > 0 ? value : 100000;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

void runSearchBench(std::ostream& out)
{
    QTemporaryDir dir;
    // A cellar made by an earlier run may be named, so that a profile sees only the searching.
    QString path = qEnvironmentVariable("SORVENA_BENCH_CELLAR");
    if (path.isEmpty())
        path = dir.filePath(CellarSchema::fileName());
    if (!QFileInfo::exists(path))
        writeBenchCards(path, cardCount());

    CellarData data;
    QString text;
    data.inputs().ckdescrizione = [&text] { return text; };
    data.connectTo(path);
    QElapsedTimer t;
    data.Schede().open();
    t.start();

    data.setFilterMode(QLatin1Char('M'));
    data.Schede().setFiltered(true);
    const char* const needles[] = {"neb", "RIS", "gar", "sup", "cha", "ril", "vec", "mus", "xyz", "013"};
    std::vector<double> ours, like;
    int matched = 0;
    for (int round = 0; round < 3; ++round) {
        for (const char* n : needles) {
            text = QString::fromLatin1(n);
            t.restart();
            data.Schede().first();
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            matched = data.Schede().recordCount();

            t.restart();
            QSqlQuery q = data.DB().exec(
                QStringLiteral("SELECT ID FROM Schede WHERE (ifnull(Codice,'') || ifnull(Descrizione,'') || "
                               "ifnull(Composizione,'') || ifnull(Anno,'') || ifnull(Gradi,'') || "
                               "ifnull(Produttore,'') || ifnull(Fornitore,'') || ifnull(Zona,'') || "
                               "ifnull(Regione,'') || ifnull(Gruppo,'') || ifnull(Tipologia,'') || "
                               "ifnull(Capacita,'') || ifnull(Collocazione,'') || ifnull(Degustazione,'') || "
                               "ifnull(Note,'')) LIKE ? ORDER BY Descrizione"),
                {QLatin1Char('%') + text + QLatin1Char('%')});
            int n2 = 0;
            while (q.next())
                ++n2;
            like.push_back(double(t.nsecsElapsed()) / 1e6);
            Q_UNUSED(n2)
        }
    }
    // Typing on: each text extends the one before, so only the previous hits are looked at again.
    std::vector<double> typing;
    for (const char* word : {"cabernet", "riserva", "nebbiolo", "vecchie"}) {
        const QString full = QString::fromLatin1(word);
        for (int n = 1; n <= full.size(); ++n) {
            text = full.left(n);
            t.restart();
            data.Schede().first();
            if (n > 1)
                typing.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    // The memory-bandwidth limit: one bare pass over the same search block, looking for a byte that
    // no text holds, against the keystroke's search, taking turns.
    // The same in processor time of the whole process (both halves of a split search count): on a
    // machine busy with other work the elapsed time mostly says how long the scan waited for a core.
    std::vector<double> bare, keystroke, bareCpu, keystrokeCpu;
    const auto cpuMs = [] {
        timespec c{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
        return double(c.tv_sec) * 1e3 + double(c.tv_nsec) / 1e6;
    };
    const SearchBlock& block = data.Schede().searchBlock();
    for (int round = 0; round < 31; ++round) {
        // A first keystroke each time: the same text again would only look at its own hits.
        text = QString();
        data.Schede().first();
        text = QStringLiteral("neb");
        double cpu = cpuMs();
        t.restart();
        data.Schede().first();
        keystroke.push_back(double(t.nsecsElapsed()) / 1e6);
        keystrokeCpu.push_back(cpuMs() - cpu);
        cpu = cpuMs();
        t.restart();
        const void* found = memchr(block.data(), '\x01', size_t(block.size()));
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
        bareCpu.push_back(cpuMs() - cpu);
        if (found)
            text = QString(); // never: the block holds no such byte
    }
    const double k = median(ours), l = median(like);
    out << "cards: " << cardCount() << "\n";
    out << "search_keystroke_ms: " << k << "\n";
    out << "search_sqlite_like_ms: " << l << "\n";
    out << "search_ratio: " << (l > 0 ? k / l : 0) << "\n";
    out << "search_last_matches: " << matched << "\n";
    out << "search_typing_ms: " << median(typing) << "\n";
    out << "search_bare_scan_ms: " << median(bare) << " (" << block.size() / 1000000.0 << " MB)\n";
    out << "search_limit_ratio: " << median(keystroke) / std::max(1e-9, median(bare)) << "\n";
    out << "search_limit_cpu_ratio: " << median(keystrokeCpu) / std::max(1e-9, median(bareCpu)) << "\n";
    out.flush();
}
