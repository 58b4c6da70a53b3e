/*
 * Lays out a single barcode through ReportEngine, paints the first prepared page onto an image
 * with ReportPainter and reads the image back with the zbarimg command-line tool. Values a
 * symbology accepts must decode to exactly the value, or to the value with its check digit
 * appended, and must leave no problem behind. Values it rejects must leave exactly one
 * BarcodeProblem naming the object, page and reason, and a placeholder on which zbarimg finds
 * nothing. initTestCase fails the whole run when zbarimg cannot be found.
 */
#include "MemoryDataSet.h"
#include "ReportDataSources.h"
#include "ReportEngine.h"
#include "ReportPainter.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One barcode of the given kind on a page, its value read from a data set through an expression.
PreparedReport prepareOne(ReportObject::Symbology symbology, const QString& value, bool humanReadable,
                          const QSize& size = QSize(800, 300))
{
    // One data set with a single row in a column named "Value", registered as Data.Rows; the band
    // runs over it, so the barcode is laid out once, reading the value through the expression in
    // its text.
    MemoryDataSet data({QStringLiteral("Value")});
    data.addRow({value});
    ReportDataSources sources;
    sources.add(QStringLiteral("Data.Rows"), &data);
    ReportObject o;
    o.kind = ReportObject::Kind::Barcode;
    o.name = QStringLiteral("Code");
    o.symbology = symbology;
    o.humanReadable = humanReadable;
    o.text = QStringLiteral("[Data.Rows.\"Value\"]");
    o.geometry = QRect(QPoint(100, 100), size);
    ReportBand band;
    band.dataSet = QStringLiteral("Data.Rows");
    // The barcode starts 100 below the band's top, so the extra 200 leaves 100 beneath it as well.
    band.height = size.height() + 200;
    band.objects << o;
    ReportPage page;
    page.paper = QSize(1200, 1000);
    page.margins = QMargins(50, 50, 50, 50);
    page.bands << band;
    Report report;
    report.pages << page;
    return ReportEngine(report, sources).prepare();
}

QImage render(const PreparedReport& report, double dpi = 300)
{
    const QSize mm = report.pages.first().size;
    // Page sizes are in tenths of a millimetre, 254 to the inch: a width of 1200 at 300 dpi gives
    // int(1200 * 300 / 254) = 1417 pixels.
    QImage image(int(mm.width() * dpi / 254), int(mm.height() * dpi / 254), QImage::Format_RGB32);
    // A white ground, so only what the painter draws can read as bars.
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportPainter::useTenthsOfMillimetre(painter, dpi);
    ReportPainter::paintPage(painter, report, 0);
    return image;
}

// What zbarimg reads on the picture, one symbol per line.
QStringList decode(const QImage& image)
{
    // The image is saved into a temporary folder that is removed when decode returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    image.save(file);
    QProcess zbar;
    // "--raw" prints only the decoded data and "-q" drops the summary, so each output line is one
    // symbol.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // If zbarimg cannot be run within 60 seconds, the single line returned makes any comparison
    // fail with a readable hint.
    if (!zbar.waitForFinished(60000))
        return {QStringLiteral("zbarimg did not run: install zbar-tools")};
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    // The final newline is cut first, so the split does not yield an empty last entry; empty
    // output gives an empty list rather than one empty string.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// A 64-character Code 128 value: "SRV:" followed by 60 sevens.
const QString kLong = QStringLiteral("SRV:") + QString(60, QLatin1Char('7'));

} // namespace

class BarcodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checked once, before any test, so a missing zbarimg shows as one clear failure instead of a
    // failure on each row.
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
                 "zbarimg is missing: install zbar-tools");
    }

    // The "check digit added" rows give 12 or 7 digits and expect the full 13 or 8 digits to
    // decode.
    void printedCodesDecodeToTheirValue_data()
    {
        QTest::addColumn<int>("symbology");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("humanReadable");
        QTest::addColumn<QString>("decoded");
        using S = ReportObject::Symbology;
        QTest::newRow("code 128 tag") << int(S::Code128) << "SRV:42" << true << "SRV:42";
        QTest::newRow("code 128 without text") << int(S::Code128) << "SRV:42" << false << "SRV:42";
        QTest::newRow("code 128 long") << int(S::Code128) << kLong << true << kLong;
        QTest::newRow("code 128 blanks")
            << int(S::Code128) << "Barolo 2019 / A-7" << true << "Barolo 2019 / A-7";
        QTest::newRow("qr tag") << int(S::QrCode) << "SRV:42" << false << "SRV:42";
        QTest::newRow("qr accents") << int(S::QrCode) << "Château Müller – 12 €" << true
                                    << "Château Müller – 12 €";
        QTest::newRow("qr address") << int(S::QrCode) << "https://example.org/vini/?a=1&b=2" << false
                                    << "https://example.org/vini/?a=1&b=2";
        QTest::newRow("qr long") << int(S::QrCode) << QString(600, QLatin1Char('x')) << false
                                 << QString(600, QLatin1Char('x'));
        QTest::newRow("ean 13") << int(S::Ean13) << "4006381333931" << true << "4006381333931";
        QTest::newRow("ean 13 check digit added")
            << int(S::Ean13) << "400638133393" << true << "4006381333931";
        QTest::newRow("ean 13 without text") << int(S::Ean13) << "4006381333931" << false << "4006381333931";
        QTest::newRow("ean 8") << int(S::Ean8) << "12345670" << true << "12345670";
        QTest::newRow("ean 8 check digit added") << int(S::Ean8) << "9638507" << true << "96385074";
    }
    void printedCodesDecodeToTheirValue()
    {
        QFETCH(int, symbology);
        QFETCH(QString, value);
        QFETCH(bool, humanReadable);
        QFETCH(QString, decoded);
        // QR codes get a 500 by 500 square and the linear kinds a 900 by 250 strip.
        const bool square = symbology == int(ReportObject::Symbology::QrCode);
        const PreparedReport report = prepareOne(ReportObject::Symbology(symbology), value, humanReadable,
                                                 square ? QSize(500, 500) : QSize(900, 250));
        QVERIFY(report.problems.isEmpty());
        // Exactly one symbol must be read, and it must equal the expected value.
        QCOMPARE(decode(render(report)), QStringList{decoded});
    }

    // A value the kind of barcode cannot take prints a placeholder and is named with its reason; the
    // print goes on.
    void valuesThatCannotBeEncodedAreNamed_data()
    {
        QTest::addColumn<int>("symbology");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("problem");
        using S = ReportObject::Symbology;
        using P = BarcodeSymbol::Problem;
        QTest::newRow("empty") << int(S::Code128) << "" << int(P::Empty);
        QTest::newRow("empty qr") << int(S::QrCode) << "" << int(P::Empty);
        QTest::newRow("wrong check digit") << int(S::Ean13) << "4006381333932" << int(P::WrongCheckDigit);
        QTest::newRow("letters in ean") << int(S::Ean13) << "40063813339A" << int(P::NotDigits);
        QTest::newRow("ean 8 given 13 digits") << int(S::Ean8) << "4006381333931" << int(P::WrongLength);
        QTest::newRow("ean 13 given 8 digits") << int(S::Ean13) << "12345670" << int(P::WrongLength);
        QTest::newRow("accent in code 128") << int(S::Code128) << "Barbera d'Alba è" << int(P::BadCharacter);
        QTest::newRow("euro sign in code 128") << int(S::Code128) << "12 €" << int(P::BadCharacter);
        QTest::newRow("qr of 10,000 characters")
            << int(S::QrCode) << QString(10000, QLatin1Char('q')) << int(P::TooLong);
        QTest::newRow("qr of 3,500 characters")
            << int(S::QrCode) << QString(3500, QLatin1Char('q')) << int(P::TooLong);
    }
    void valuesThatCannotBeEncodedAreNamed()
    {
        QFETCH(int, symbology);
        QFETCH(QString, value);
        QFETCH(int, problem);
        // Each value must be refused at preparation, leaving one problem, on page 1, under the
        // object's name "Code".
        const PreparedReport report = prepareOne(ReportObject::Symbology(symbology), value, true);
        QCOMPARE(report.problems.size(), 1);
        QCOMPARE(report.problems.first().object, QStringLiteral("Code"));
        QCOMPARE(report.problems.first().page, 1);
        QCOMPARE(int(report.problems.first().problem), problem);
        // Every reason has English wording to show the user.
        QVERIFY(!BarcodeSymbol::problemText(BarcodeSymbol::Problem(problem)).isEmpty());
        // Nothing on the placeholder reads as a code.
        const QImage image = render(report, 150);
        QCOMPARE(decode(image), QStringList());
    }
};

QTEST_MAIN(BarcodeTest)
#include "BarcodeTest.moc"
