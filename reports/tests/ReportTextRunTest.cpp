#include "ReportTextRun.h"
#include "ReportExport.h"
#include "ReportFonts.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The cells of a row go out gathered as glyphs: on the page they must look as the painter's own layout
// draws them, and a PDF must still read back as the cells' words, each where its cell puts it.
class ReportTextRunTest : public QObject
{
    Q_OBJECT
private:
    static QImage blank()
    {
        QImage image(900, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }

    // Words of a PDF with their boxes, as pdftotext finds them.
    struct Word
    {
        QString text;
        double xMin = 0, xMax = 0, yMin = 0;
    };
    // In reading order: rows down the page, words across each row.
    static QList<Word> pdfWords(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(30000))
            return {};
        QList<Word> words;
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"[0-9.]+\">([^<]*)</word>"));
        auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            words.append({m.captured(4), m.captured(1).toDouble(), m.captured(3).toDouble(),
                          m.captured(2).toDouble()});
        }
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            if (std::abs(a.yMin - b.yMin) > 2.0)
                return a.yMin < b.yMin;
            return a.xMin < b.xMin;
        });
        return words;
    }

private Q_SLOTS:
    // Kerned pairs inside and beside words, accents, an apostrophe, figures with their separators:
    // gathered, each text covers the same pixels as the painter's drawText at the same baseline.
    void glyphsSitWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("kerned capitals") << QStringLiteral("AVAWAY To Ty") << false;
        QTest::newRow("kerning beside spaces") << QStringLiteral("LT A Y. V, T") << false;
        QTest::newRow("a wine") << QStringLiteral("Nero d'Avola Vecchie Vigne 2016") << false;
        QTest::newRow("accents") << QStringLiteral("Château Musar, Egon Müller") << true;
        QTest::newRow("ligature letters") << QStringLiteral("fi fl office") << false;
        QTest::newRow("figures") << QStringLiteral("-1,377.28") << false;
        QTest::newRow("grouped with a narrow space") << QStringLiteral("1\u202F234,50") << true;
        QTest::newRow("two spaces") << QStringLiteral("Brut  Riserva ") << false;
    }
    void glyphsSitWhereTheLayoutPutsThem()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        ReportObject o;
        o.fontSize = 16;
        o.bold = bold;
        const QFont font = ReportFonts::font(o);
        const QPointF origin(300, 800);
        QImage gathered = blank(), drawn = blank();
        {
            QPainter painter(&gathered);
            painter.setTransform(QTransform::fromScale(0.1, 0.1));
            ReportTextRun run(painter);
            QVERIFY(run.measure(font, text, ReportTextRun::figuresOnly(text)) > 0);
            run.add(origin);
        }
        {
            QPainter painter(&drawn);
            painter.setTransform(QTransform::fromScale(0.1, 0.1));
            painter.setFont(font);
            painter.drawText(origin, text);
        }
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (std::abs(qGray(drawn.pixel(x, y)) - qGray(gathered.pixel(x, y))) > 48)
                    ++differing;
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // What the run cannot place alone is refused, so the painter's layout draws it: a character from
    // another font, a soft hyphen the layout hides, words written right to left, a decorated font.
    void refusesWhatTheLayoutMustDraw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("underline");
        QTest::newRow("soft hyphen") << QStringLiteral("Einkaufs\u00ADpreis") << false;
        QTest::newRow("a character no font here has") << QStringLiteral("Vino \U0001F377") << false;
        QTest::newRow("underlined") << QStringLiteral("Totale") << true;
        QTest::newRow("right to left, words in the layout's order")
            << QStringLiteral("\u05D9\u05D9\u05DF \u05D0\u05D3\u05D5\u05DD") << false;
    }
    void refusesWhatTheLayoutMustDraw()
    {
        QFETCH(QString, text);
        QFETCH(bool, underline);
        ReportObject o;
        o.underline = underline;
        QImage image = blank();
        QPainter painter(&image);
        ReportTextRun run(painter);
        QVERIFY(run.measure(ReportFonts::font(o), text, false) < 0);
    }

    // A row of cells in one font, left, centred and right-aligned, with a frame line under it, goes to a
    // PDF: its words read back in order, each inside its cell, a right-aligned one ending at the
    // cell's right edge, a centred one in its middle.
    void rowReadsBackFromThePdf()
    {
        PreparedReport r;
        ReportObject left, centred, right, line;
        left.geometry = centred.geometry = right.geometry = QRect(0, 0, 400, 50);
        left.wordWrap = centred.wordWrap = right.wordWrap = false;
        centred.hAlign = ReportObject::HAlign::Center;
        right.hAlign = ReportObject::HAlign::Right;
        line.kind = ReportObject::Kind::Line;
        line.frameWidth = 1;
        r.objects << left << centred << right << line;
        PreparedPage p;
        p.size = QSize(2100, 2970);
        const QStringList cells = {QStringLiteral("Aglianico Brut 1095"), QStringLiteral("2016"),
                                   QStringLiteral("1,666.34")};
        for (int row = 0; row < 3; ++row) {
            const int y = 200 + row * 50;
            p.items << PreparedItem{0, QRect(100, y, 600, 50), cells[0] + QString::number(row)}
                    << PreparedItem{1, QRect(700, y, 300, 50), cells[1]}
                    << PreparedItem{2, QRect(1000, y, 400, 50), cells[2]}
                    << PreparedItem{3, QRect(100, y + 48, 1300, 0), QString()};
        }
        r.pages << p;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("row.pdf"));
        ReportExport::writePdf(r, pdf);
        const QList<Word> words = pdfWords(pdf);
        QStringList texts;
        for (const Word& w : words)
            texts << w.text;
        QCOMPARE(texts.join(QLatin1Char(' ')),
                 QStringLiteral("Aglianico Brut 10950 2016 1,666.34 Aglianico Brut 10951 2016 1,666.34 "
                                "Aglianico Brut 10952 2016 1,666.34"));
        // Tenths of a millimetre to PDF points, and the cell's padding.
        const auto points = [](double tenths) { return tenths / 254.0 * 72.0; };
        const double pad = ReportFonts::kPaddingX;
        for (int row = 0; row < 3; ++row) {
            const Word& first = words[row * 5];
            const Word& year = words[row * 5 + 3];
            const Word& value = words[row * 5 + 4];
            QVERIFY2(std::abs(first.xMin - points(100 + pad)) < 0.15,
                     qPrintable(QString::number(first.xMin)));
            QVERIFY2(std::abs((year.xMin + year.xMax) / 2 - points(850)) < 1.0,
                     qPrintable(QString::number(year.xMin)));
            QVERIFY2(std::abs(value.xMax - points(1400 - pad)) < 0.15,
                     qPrintable(QString::number(value.xMax)));
        }
    }
};

QTEST_MAIN(ReportTextRunTest)
#include "ReportTextRunTest.moc"
