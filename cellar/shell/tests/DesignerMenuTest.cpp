#include "TMainForm.h"
#include "SourceDir.h"

#include "CellarSchema.h"
#include "Desktop.h"
#include "Mymsg.h"

#include "TSelezioneForm.h"

#include <DataFieldList.h>
#include <DesignerActions.h>
#include <DesignerDocument.h>
#include <DesignerFiles.h>
#include <FieldMime.h>
#include <PageTabs.h>
#include <ReportDesigner.h>
#include <ReportPreview.h>
#include <ReportTemplate.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

class NoDesktop : public Desktop
{
public:
    bool openUrl(const QUrl&) override { return false; }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// What the designer showed while it was open.
struct Seen
{
    bool opened = false;
    Report report;
    QStringList dataSets;
    QStringList cardFields;
    QHash<QString, QString> captions; // of the fields of each set, by "set/field"
    QString title;
    QString saveText;
    QString pageTab;
    bool saved = false;
};

} // namespace

// The menu item "[MENU_MOD_PRINT]" opens the report designer on what the report component holds.
class DesignerMenuTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensOneEmptyPageBeforeAnyPrint();
    void opensThePrintedTemplateTranslated();

private:
    // Chooses the menu item, looks at the designer it opens, saves to saveAs when given and closes it.
    Seen openDesigner(TMainForm& form, const QString& saveAs = QString());

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    Mymsg::Script m_script;
    NoDesktop m_desktop;
};

void DesignerMenuTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_script = Mymsg::Script();
    Mymsg::setScript(&m_script);
    CellarSchema::createDatabase(m_dir->filePath(CellarSchema::fileName()));
    QVERIFY(QFile::copy(QStringLiteral(SORVENA_SOURCE_DIR "/data/lang/italiano.lng"),
                        m_dir->filePath(QStringLiteral("language.ini"))));
}

void DesignerMenuTest::cleanup()
{
    Mymsg::setScript(nullptr);
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

Seen DesignerMenuTest::openDesigner(TMainForm& form, const QString& saveAs)
{
    Seen seen;
    QTimer::singleShot(0, &form, [&seen, &saveAs] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* designer = qobject_cast<ReportDesigner*>(w);
            if (!designer || !designer->isVisible())
                continue;
            seen.opened = true;
            seen.report = designer->document()->report();
            seen.title = designer->windowTitle();
            DataFieldList* fields = designer->fieldList();
            for (int i = 0; i < fields->topLevelItemCount(); ++i) {
                seen.dataSets.append(fields->topLevelItem(i)->text(0));
                for (int f = 0; f < fields->topLevelItem(i)->childCount(); ++f) {
                    FieldMime field;
                    QVERIFY(DataFieldList::fieldOf(fields->topLevelItem(i)->child(f), &field));
                    if (i == 0)
                        seen.cardFields.append(field.field);
                    seen.captions.insert(field.dataSet + QLatin1Char('/') + field.field,
                                         fields->topLevelItem(i)->child(f)->text(0));
                }
            }
            seen.saveText = designer->actions()->save->text();
            seen.pageTab = designer->pageTabs()->tabText(0);
            if (!saveAs.isEmpty())
                seen.saved = designer->files()->saveTo(saveAs);
            designer->close();
        }
    });
    form.findChild<QAction*>(QStringLiteral("Personalizzazionestampe1"))->trigger();
    return seen;
}

void DesignerMenuTest::opensOneEmptyPageBeforeAnyPrint()
{
    TMainForm form;
    form.setDesktop(&m_desktop);
    QVERIFY(form.FormCreate(nullptr));
    const Seen seen = openDesigner(form);

    QVERIFY(seen.opened);
    QCOMPARE(seen.report.pages.size(), 1);
    QVERIFY(seen.report.pages[0].bands.isEmpty());
    QCOMPARE(seen.dataSets,
             (QStringList{QStringLiteral("MainForm.Schede"), QStringLiteral("MainForm.giornale"),
                          QStringLiteral("MainForm.intestazione")}));
    // The card's calculated columns are offered like the stored ones.
    QVERIFY(seen.cardFields.contains(QStringLiteral("Descrizione")));
    QVERIFY(seen.cardFields.contains(QStringLiteral("Pronto")));
    QVERIFY(seen.cardFields.contains(QStringLiteral("Valore")));
    // Each field by the caption the card list gives it, journal rows' copies of card columns too;
    // fields without one by their stored name.
    const struct
    {
        const char* field;
        const char* caption;
    } captions[] = {{"MainForm.Schede/Capacita", "[CONTENITORE]"},
                    {"MainForm.Schede/Prezzo_Acq", "[PREZZO_ACQUISTO]"},
                    {"MainForm.giornale/Prezzo_acq", "[PREZZO_ACQUISTO]"},
                    {"MainForm.giornale/Data", "[DATA]"},
                    {"MainForm.giornale/Causale", "[CAUSALE]"},
                    {"MainForm.intestazione/Ricarico", "[RICARICO]"},
                    {"MainForm.Schede/Valore", nullptr},
                    {"MainForm.giornale/ID", nullptr}};
    for (const auto& c : captions) {
        const QString field = QString::fromLatin1(c.field);
        const QString expected =
            c.caption ? form.traduci(QLatin1String(c.caption)) : field.section(QLatin1Char('/'), 1);
        QVERIFY2(!expected.startsWith(QLatin1Char('[')), c.field);
        QCOMPARE(seen.captions.value(field), expected);
    }
    QCOMPARE(seen.title, form.traduci(QStringLiteral("[DES_UNTITLED]")) + QStringLiteral("[*] - ") +
                             form.traduci(QStringLiteral("[DES_TITLE]")));
    // The designer speaks the program's language.
    QCOMPARE(seen.saveText, QStringLiteral("&Salva"));
    QCOMPARE(seen.pageTab, QStringLiteral("Pagina 1"));
    QVERIFY(m_script.shown.isEmpty());
    form.close();
}

void DesignerMenuTest::opensThePrintedTemplateTranslated()
{
    const QString wineList = m_dir->filePath(QStringLiteral("cartavini.frf"));
    QVERIFY(QFile::copy(QStringLiteral(SORVENA_SOURCE_DIR "/data/templates/cartavini.frf"), wineList));
    TMainForm form;
    form.setDesktop(&m_desktop);
    QVERIFY(form.FormCreate(nullptr));
    TSelezioneForm selection(form.data(), &form);
    form.setWindows(&selection, nullptr, nullptr, nullptr, nullptr);

    // The wine list from the print menu: the selection window is confirmed, the preview looked at and
    // closed, as a user does.
    QAction* print = nullptr;
    for (QAction* a : form.printMenu()->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == form.traduci(QStringLiteral("[STAMPA_CARTA_VINI]")))
            print = a;
    QVERIFY(print);
    bool selected = false;
    bool previewed = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == &selection) {
            selected = true;
            selection.accept();
        } else if (auto* preview = qobject_cast<ReportPreview*>(modal)) {
            previewed = true;
            preview->reject();
        }
    });
    answer.start(10);
    print->trigger();
    answer.stop();
    QVERIFY(selected);
    QVERIFY(previewed);
    QVERIFY(m_script.shown.isEmpty());

    const QString savedFile = m_dir->filePath(QStringLiteral("mycarta.frf"));
    const Seen seen = openDesigner(form, savedFile);
    form.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    QVERIFY(seen.opened);
    // That print's template as the print prepared it: its title and texts in the user's language.
    Report expected = ReportTemplate::load(wineList);
    expected.translate([&form](const QString& text) { return form.traduci(text); });
    QVERIFY(expected != ReportTemplate::load(wineList));
    QVERIFY(seen.report == expected);
    QCOMPARE(seen.report.title, form.traduci(QStringLiteral("[REP_CARTA_VINI]")));
    QVERIFY(!seen.report.title.startsWith(QLatin1Char('[')));
    QCOMPARE(seen.report.pages[0].bands[0].objects[0].text, seen.report.title);
    // Titled by the print's name, as the print menu calls it.
    QCOMPARE(seen.title, form.traduci(QStringLiteral("[STAMPA_CARTA_VINI]")) + QStringLiteral("[*] - ") +
                             form.traduci(QStringLiteral("[DES_TITLE]")));
    // Expressions are no keys: they stay as written.
    bool expression = false;
    seen.report.forEachObject([&expression](const ReportObject& o) {
        expression = expression || o.text.contains(QLatin1String("[MainForm.Schede."));
    });
    QVERIFY(expression);
    // Saved from there, the template holds the words of the user's language instead of the keys.
    QVERIFY(seen.saved);
    QVERIFY(ReportTemplate::load(savedFile) == expected);
    QVERIFY(m_script.shown.isEmpty());
    form.close();
}

QTEST_MAIN(DesignerMenuTest)
#include "DesignerMenuTest.moc"
