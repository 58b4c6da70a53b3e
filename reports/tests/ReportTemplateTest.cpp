#include "ReportError.h"
#include "ReportTemplate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

namespace {

Report sample()
{
    Report r;
    r.title = QStringLiteral("[TITLE] & <more>");
    ReportPage p;
    p.orientation = ReportPage::Orientation::Landscape;
    p.margins = QMargins(150, 120, 100, 80);
    ReportBand b;
    b.kind = ReportBand::Kind::GroupHeader;
    b.name = QStringLiteral("ByType");
    b.height = 77;
    b.condition = QStringLiteral("MainForm.Schede.\"Tipologia\"");
    b.printCondition = QStringLiteral("[MainForm.Schede.\"Quantita\"] > 0");
    ReportObject t;
    t.name = QStringLiteral("Memo1");
    t.geometry = QRect(10, 20, 300, 45);
    t.text = QStringLiteral("line one \"quoted\"\nline two [MainForm.Schede.\"Descrizione\"]  ");
    t.fontFamily = QStringLiteral("DejaVu Serif");
    t.fontSize = 9.5;
    t.bold = t.italic = t.underline = true;
    t.textColor = QColor(0x80, 0x10, 0x20);
    t.fillColor = QColor(0xf0, 0xf0, 0xe0, 0x80);
    t.frameSides = ReportObject::FrameTop | ReportObject::FrameBottom;
    t.frameWidth = 5;
    t.frameColor = Qt::gray;
    t.hAlign = ReportObject::HAlign::Right;
    t.vAlign = ReportObject::VAlign::Center;
    t.wordWrap = false;
    t.stretch = true;
    t.displayFormat = QStringLiteral("0.00;;#");
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.geometry = QRect(0, 70, 1000, 0);
    ReportObject shape;
    shape.kind = ReportObject::Kind::Shape;
    shape.shape = ReportObject::Shape::Ellipse;
    shape.geometry = QRect(5, 5, 50, 50);
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.geometry = QRect(100, 0, 60, 60);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&picture.picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ReportObject barcode;
    barcode.kind = ReportObject::Kind::Barcode;
    barcode.name = QStringLiteral("Code");
    barcode.geometry = QRect(200, 0, 400, 150);
    barcode.symbology = ReportObject::Symbology::QrCode;
    barcode.humanReadable = false;
    barcode.text = QStringLiteral("SRV:[MainForm.Schede.\"ID\"]");
    b.objects << t << line << shape << picture << barcode;
    p.bands << b;
    ReportBand data;
    data.dataSet = QStringLiteral("MainForm.Schede");
    p.bands << data;
    ReportPage sheet;
    sheet.margins = QMargins(0, 5, 0, 5);
    sheet.labels.columns = 3;
    sheet.labels.rows = 8;
    sheet.labels.label = QSize(700, 360);
    sheet.labels.horizontalGap = 0;
    sheet.labels.verticalGap = 10;
    sheet.labels.copies = QStringLiteral("[MainForm.Schede.\"Quantita\"]");
    sheet.bands << data;
    r.pages << p << ReportPage() << sheet;
    return r;
}

} // namespace

class ReportTemplateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEverythingAndBytes()
    {
        const Report r = sample();
        const QByteArray bytes = ReportTemplate::write(r);
        const Report back = ReportTemplate::read(bytes, QStringLiteral("sample.frf"));
        QVERIFY(back == r);
        QCOMPARE(ReportTemplate::write(back), bytes);
    }

    // Whatever the reader takes on an object of any kind comes back after saving: a line's colour, a
    // shape's font, a text given to a line.
    void everyKindKeepsWhatWasRead_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::newRow("line colour") << QByteArray("<line width=\"500\" color=\"#ff0000\"/>");
        QTest::newRow("shape colour") << QByteArray("<shape width=\"50\" height=\"50\" color=\"#00ff00\"/>");
        QTest::newRow("picture colour") << QByteArray("<picture width=\"50\" height=\"50\" color=\"#0000ff\"/>");
        QTest::newRow("line font and text")
            << QByteArray("<line font=\"DejaVu Serif\" size=\"12\" bold=\"1\" italic=\"1\" underline=\"1\">kept</line>");
        QTest::newRow("shape alignment")
            << QByteArray("<shape halign=\"right\" valign=\"center\" wrap=\"0\" stretch=\"1\" format=\"0.00\"/>");
        QTest::newRow("picture shape") << QByteArray("<picture shape=\"ellipse\"/>");
        QTest::newRow("barcode kinds") << QByteArray("<barcode symbology=\"ean8\" hrt=\"0\">12345670</barcode>");
        QTest::newRow("text symbology") << QByteArray("<text symbology=\"ean13\">kept</text>");
    }
    void everyKindKeepsWhatWasRead()
    {
        QFETCH(QByteArray, object);
        const QByteArray bytes = "<?xml version=\"1.0\"?>\n<report format=\"1\"><page><band kind=\"title\">" +
                                 object + "</band></page></report>";
        const Report read = ReportTemplate::read(bytes, QStringLiteral("styled.frf"));
        const Report back = ReportTemplate::read(ReportTemplate::write(read), QStringLiteral("saved.frf"));
        QVERIFY(back == read);
    }

    void deliveredTemplatesAreStable()
    {
        const QDir dir(QStringLiteral(SORVENA_TEMPLATES_DIR));
        const QStringList files = dir.entryList({QStringLiteral("*.frf")});
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QCOMPARE(ReportTemplate::write(ReportTemplate::read(bytes, name)), bytes);
        }
    }

    // Every sheet the designer offers holds its labels inside its margins and survives a file.
    void builtInLabelSheetsFit()
    {
        for (const ReportLabels::Sheet& s : ReportLabels::sheets()) {
            Report r;
            ReportPage p;
            p.paper = s.paper;
            p.margins = s.margins;
            p.labels.columns = s.columns;
            p.labels.rows = s.rows;
            p.labels.label = s.label;
            p.labels.horizontalGap = s.horizontalGap;
            p.labels.verticalGap = s.verticalGap;
            QVERIFY2(p.labels.fitsIn(p.printableArea()), s.name);
            // Nearly the whole paper is labels: no sheet is mistyped by a column or a row.
            QVERIFY2(s.paper.width() - (s.columns * s.label.width() + (s.columns - 1) * s.horizontalGap) < 200, s.name);
            QVERIFY2(s.paper.height() - (s.rows * s.label.height() + (s.rows - 1) * s.verticalGap) < 400, s.name);
            r.pages << p;
            QVERIFY(ReportTemplate::read(ReportTemplate::write(r), QStringLiteral("sheet.frf")) == r);
        }
    }

    void fileNameGetsItsExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare") << "lista" << "lista.frf";
        QTest::newRow("with") << "lista.frf" << "lista.frf";
        QTest::newRow("upper case") << "LISTA.FRF" << "LISTA.FRF";
        QTest::newRow("other extension") << "lista.txt" << "lista.txt.frf";
    }
    void fileNameGetsItsExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ReportTemplate::fileNameFor(name), expected);
    }

    void missingFileNamesIt()
    {
        try {
            ReportTemplate::load(QStringLiteral("/nonexistent/lista"));
            QFAIL("loaded");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(QLatin1String("/nonexistent/lista.frf")), qPrintable(e.message()));
        }
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        const QByteArray head = "<?xml version=\"1.0\"?>\n";
        QByteArray laughs = head + "<!DOCTYPE report [<!ENTITY a \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            laughs += QByteArray("<!ENTITY ") + char('a' + i) + " \"" +
                      QByteArray("&") .append(char('a' + i - 1)).append(";").repeated(10) + "\">";
        laughs += "]>\n<report format=\"1\" title=\"&j;\"/>";
        QTest::newRow("entity expansion") << laughs << "document type declarations are not allowed";
        QTest::newRow("external entity")
            << head + "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><report format=\"1\">&x;</report>"
            << "document type declarations are not allowed";
        QTest::newRow("undeclared entity") << head + "<report format=\"1\" title=\"&x;\"/>" << "line 2";
        QTest::newRow("truncated") << head + "<report format=\"1\">\n <page>\n  <band kind=\"masterdata\">"
                                   << "truncated";
        QTest::newRow("empty") << QByteArray() << "ends too early";
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n garbage") << "line 1";
        QTest::newRow("foreign root") << head + "<html><body/></html>" << "this is no report template";
        QTest::newRow("no version") << head + "<report/>" << "format version is missing";
        QTest::newRow("newer version") << head + "<report format=\"2\"/>" << "newer version";
        QTest::newRow("huge number")
            << head + "<report format=\"1\"><page width=\"99999999999999999999999\"/></report>"
            << "width=\"99999999999999999999999\" is no whole number";
        QTest::newRow("number out of range")
            << head + "<report format=\"1\"><page height=\"2147483647\"/></report>" << "out of range";
        QTest::newRow("negative band")
            << head + "<report format=\"1\"><page><band kind=\"title\" height=\"-5\"/></page></report>"
            << "height=\"-5\" is out of range";
        QTest::newRow("font size nan")
            << head + "<report format=\"1\"><page><band kind=\"title\"><text size=\"nan\"/></band></page></report>"
            << "no font size";
        QTest::newRow("unknown attribute") << head + "<report format=\"1\" evil=\"1\"/>" << "unknown attribute evil";
        QTest::newRow("unknown kind")
            << head + "<report format=\"1\"><page><band kind=\"sideways\"/></page></report>" << "not a known value";
        QTest::newRow("bad colour")
            << head + "<report format=\"1\"><page><band kind=\"title\"><text color=\"red\"/></band></page></report>"
            << "no colour";
        QTest::newRow("bad picture")
            << head + "<report format=\"1\"><page><band kind=\"title\"><picture>!!!</picture></band></page></report>"
            << "not valid base64";
        QTest::newRow("margins eat the page")
            << head + "<report format=\"1\"><page width=\"1000\" left=\"500\" right=\"500\"/></report>" << "no room";
        QTest::newRow("unknown symbology")
            << head + "<report format=\"1\"><page><band kind=\"title\"><barcode symbology=\"pdf417\"/></band></page></report>"
            << "symbology=\"pdf417\" is not a known value";
        QTest::newRow("no label columns")
            << head + "<report format=\"1\"><page><labels columns=\"0\" rows=\"8\"/></page></report>"
            << "columns=\"0\" is out of range";
        QTest::newRow("negative label size")
            << head + "<report format=\"1\"><page><labels columns=\"3\" rows=\"8\" width=\"-700\"/></page></report>"
            << "width=\"-700\" is out of range";
        QTest::newRow("labels wider than the page")
            << head + "<report format=\"1\"><page><labels columns=\"4\" rows=\"8\" width=\"700\" height=\"370\"/></page></report>"
            << "do not fit inside the page's margins";
        QTest::newRow("labels after a band")
            << head + "<report format=\"1\"><page><band kind=\"title\"/><labels columns=\"1\" rows=\"1\"/></page></report>"
            << "unexpected element <labels> in <page>";
        QTest::newRow("two label sheets")
            << head + "<report format=\"1\"><page><labels columns=\"1\" rows=\"1\"/><labels columns=\"1\" rows=\"1\"/></page></report>"
            << "unexpected element <labels> in <page>";
        QByteArray deep = head + "<report format=\"1\"><page><band kind=\"title\">";
        deep += QByteArray("<text>").repeated(100000);
        QTest::newRow("deep nesting") << deep << "unexpected element <text> inside an object";
        QByteArray wide = head + "<report format=\"1\">" + QByteArray("<page/>").repeated(101) + "</report>";
        QTest::newRow("too many pages") << wide << "more than 100 pages";
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QElapsedTimer timer;
        timer.start();
        try {
            ReportTemplate::read(data, QStringLiteral("bad.frf"));
            QFAIL("accepted");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().startsWith(QLatin1String("bad.frf: line ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(timer.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(ReportTemplateTest)
#include "ReportTemplateTest.moc"
