/*
 * Checks how the main window picks, reports and switches its translation file. Before each test
 * function and each data row, init gives the test a fresh folder through setUpFolder, and cleanup
 * removes it afterwards. A test builds the window with start() and then calls FormCreate or
 * ProgramEntry::startUp. It then checks captions, the default QLocale and the bytes of
 * language.ini. Messages are recorded in m_script.shown with their kind and text, so a test can
 * count them. setLanguageChooser swaps the language dialog for a lambda that gets the offered
 * names and returns the chosen index, or -1 to cancel.
 */
#include "MainFormFixture.h"
#include "Mymsg.h"
#include "ProgramEntry.h"
#include "StartPage.h"
#include "TMainForm.h"
#include "TfrmSorvena.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSqlQuery>
#include <QtTest>
#include <unistd.h>

using namespace MainFormFiles;

// The main window's language: read at the start, changed by the user, and what follows from it.
class TMainFormLanguageTest : public MainFormFixture
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps the default locale as it is before any test here changes it with QLocale::setDefault.
    void initTestCase() { m_locale = QLocale(); }
    void init();
    void cleanup();
    void missingLanguageFileFallsBackToBuiltIn();
    void languageFileWithoutEntries_data();
    void languageFileWithoutEntries();
    void languageChange();
    void unreadableLanguageFileChangesNothing();
    void languageOfAnOlderCopy_data();
    void languageOfAnOlderCopy();
    void answersInTheUserLanguage_data();
    void answersInTheUserLanguage();
};

void TMainFormLanguageTest::init()
{
    setUpFolder();
}

void TMainFormLanguageTest::cleanup()
{
    tearDownFolder();
}

void TMainFormLanguageTest::missingLanguageFileFallsBackToBuiltIn()
{
    // With no language.ini the program behaves as on a first start, and the German default locale
    // decides which delivered file it falls back to.
    QFile::remove(file(QStringLiteral("language.ini")));
    QLocale::setDefault(QLocale(QLocale::German));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // A first start says nothing about it: the program goes on in the delivered language of the
    // system's locale, with its conventions, and keeps it for the next start.
    QCOMPARE(m_script.shown.size(), 0);
    // The default locale staying German shows that the program took on the system's language
    // rather than replacing it.
    QCOMPARE(QLocale().language(), QLocale::German);
    // A caption equal to its own key, or still holding a '[', would mean no translation was
    // applied.
    QVERIFY(form->windowTitle() != QStringLiteral("[TITOLO]"));
    QVERIFY(!form->findChild<QAction*>(QStringLiteral("Uscita1"))->text().contains(u'['));
    // The fallback is written into the folder as language.ini, line for line the same as the
    // delivered German file.
    QCOMPARE(Translator::readLines(file(QStringLiteral("language.ini"))),
             Translator::readLines(QStringLiteral(":/lang/deutsch.lng")));
    form->close();
}

void TMainFormLanguageTest::languageFileWithoutEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // builtIn true means the file yields no entries, so the program warns and uses the delivered
    // file of the locale's language; false means the file's own entries are read.
    QTest::addColumn<bool>("builtIn");
    QByteArray utf16;
    // Pairs each byte of kItalian with a zero byte, which is little-endian UTF-16 for single-byte
    // characters; without the FF FE mark in front it is expected to yield nothing.
    for (const char c : kItalian)
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe[=") << true;
    QTest::newRow("UTF-16 without a mark") << utf16 << true;
    // Keys are present but no line has '=', so no entry can be read.
    QTest::newRow("no equals sign") << QByteArray("[TITOLO] Cantina\r\n[MENU_SCHEDE] Schede\r\n") << true;
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe") + utf16 << false;
    // With the three-byte UTF-8 mark the same Italian text is read, giving the title "Cantina".
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf") + kItalian << false;
}

void TMainFormLanguageTest::languageFileWithoutEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, builtIn);
    writeFile(file(QStringLiteral("language.ini")), bytes);
    QLocale::setDefault(QLocale(QLocale::German));
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    QLocale::setDefault(QLocale::c());
    if (builtIn) {
        QCOMPARE(m_script.shown.size(), 1);
        QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Warning);
        // The warning names the file it could not use.
        QVERIFY(m_script.shown.first().text.contains(QStringLiteral("language.ini")));
        Translator german;
        german.load(QStringLiteral(":/lang/deutsch.lng"));
        QCOMPARE(form->windowTitle(), german.traduci(QStringLiteral("[TITOLO]")));
        // The warning is itself translated, so no raw key is left in its text.
        QVERIFY(!m_script.shown.first().text.contains(QStringLiteral("[LINGUA_VUOTA]")));
    } else {
        QVERIFY(m_script.shown.isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Cantina"));
    }
    // The user's file is left as it is.
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), bytes);
    form->close();
}

void TMainFormLanguageTest::languageChange()
{
    auto form = start();
    ProgramEntry::Windows windows;
    // startUp also opens the card window, so the test can check that a window already open is
    // retranslated.
    QVERIFY(ProgramEntry::startUp(*form, nullptr, windows));
    QCOMPARE(form->findChild<TfrmSorvena*>()->windowTitle(), QStringLiteral("Cantina - Schede"));
    // A search text set before the switch must survive it, which shows the window is retranslated
    // in place and not rebuilt.
    form->findChild<TfrmSorvena*>()->setSearchText(QStringLiteral("barolo"));
    // A .lng file in the folder is offered under its file name, here "english".
    writeFile(file(QStringLiteral("english.lng")), kEnglish);
    QStringList offered;
    // Captures the names offered and picks "english" by its position, standing in for the user's
    // choice.
    form->setLanguageChooser([&offered](const QStringList& names, int) {
        offered = names;
        return int(names.indexOf(QStringLiteral("english")));
    });
    form->CambioLinguaClick();

    // By name: the folder's own file as it is called, the delivered ones as they call themselves.
    QVERIFY2(offered.contains(QStringLiteral("Deutsch")) && offered.contains(QStringLiteral("Français")) &&
                 offered.contains(QStringLiteral("Italiano")),
             qPrintable(offered.join(QLatin1Char(','))));
    // The folder's file replaces the delivered English one in the list, so no "English" entry
    // appears.
    QCOMPARE(offered.count(QStringLiteral("English")), 0); // the folder's english.lng takes its place
    QVERIFY(m_script.shown.isEmpty());
    // Every caption changes at once, the other windows' too, and the choice is kept.
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), QStringLiteral("&Wine cards"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Cellar"));
    QCOMPARE(form->findChildren<TfrmSorvena*>().size(), 1);
    QCOMPARE(form->findChild<TfrmSorvena*>()->windowTitle(), QStringLiteral("Cellar - Wine cards"));
    QCOMPARE(form->findChild<TfrmSorvena*>()->searchText(), QStringLiteral("barolo"));
    // The chosen file's bytes become language.ini, so the choice holds at the next start.
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), kEnglish);

    // The second switch picks a delivered file by the name it gives itself.
    form->setLanguageChooser(
        [](const QStringList& names, int) { return int(names.indexOf(QStringLiteral("Deutsch"))); });
    form->CambioLinguaClick();
    Translator german;
    german.load(QStringLiteral(":/lang/deutsch.lng"));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(),
             german.traduci(QStringLiteral("[MENU_SCHEDE]")));
    // The start page's button names are retranslated too, not only menus and titles.
    QCOMPARE(form->startPage()->findChild<QPushButton*>(QStringLiteral("StepNewCard"))->accessibleName(),
             german.traduci(QStringLiteral("[BENVENUTO_NUOVO]")));
    form->close();
}

void TMainFormLanguageTest::unreadableLanguageFileChangesNothing()
{
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    writeFile(file(QStringLiteral("gone.lng")), kEnglish);
    // The file goes between the list and the choice.
    form->setLanguageChooser([this](const QStringList& names, int) {
        QFile::remove(file(QStringLiteral("gone.lng")));
        return int(names.indexOf(QStringLiteral("gone")));
    });
    // Going through the action checks that CambioLingua is wired to the language change.
    form->findChild<QAction*>(QStringLiteral("CambioLingua"))->trigger();
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(m_script.shown.first().kind, Mymsg::Kind::Error);
    // After the failed read the Italian translation stays in force and language.ini keeps
    // kItalian.
    QCOMPARE(form->traduci(QStringLiteral("[MENU_SCHEDE]")), QStringLiteral("&Schede"));
    QCOMPARE(bytesOf(file(QStringLiteral("language.ini"))), kItalian);

    // Cancelling the choice does nothing at all.
    form->setLanguageChooser([](const QStringList&, int) { return -1; });
    form->CambioLinguaClick();
    // The count is still the one error from before, so cancelling adds no message.
    QCOMPARE(m_script.shown.size(), 1);
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Archivio"))->text(), QStringLiteral("&Schede"));
    form->close();
}

void TMainFormLanguageTest::languageOfAnOlderCopy_data()
{
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<int>("language");
    QTest::newRow("italiano") << "italiano.lng" << int(QLocale::Italian);
    QTest::newRow("deutsch") << "deutsch.lng" << int(QLocale::German);
    QTest::newRow("francais") << "francais.lng" << int(QLocale::French);
    QTest::newRow("english") << "english.lng" << int(QLocale::English);
}

void TMainFormLanguageTest::languageOfAnOlderCopy()
{
    QFETCH(QString, delivered);
    QFETCH(int, language);
    // With the C locale as default, any language the window ends up with can only come from
    // language.ini.
    QLocale::setDefault(QLocale::c());
    const QStringList lines = Translator::readLines(QStringLiteral(":/lang/") + delivered);
    Translator full;
    full.setLines(lines);
    QStringList older;
    // Drops the [MENU_USCITA] and [LOCALE] lines to make a file such as an older copy would have.
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1String("[MENU_USCITA]=")) && !line.startsWith(QLatin1String("[LOCALE]=")))
            older << line;
    writeFile(file(QStringLiteral("language.ini")), older.join(QStringLiteral("\r\n")).toUtf8());
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // The missing key is filled from the delivered file of the same language, in the translator
    // and in the menu caption.
    QCOMPARE(form->traduci(QStringLiteral("[MENU_USCITA]")), full.traduci(QStringLiteral("[MENU_USCITA]")));
    QCOMPARE(form->findChild<QAction*>(QStringLiteral("Uscita1"))->text(),
             full.traduci(QStringLiteral("[MENU_USCITA]")));
    // The language is still found without a [LOCALE] line, so it is inferred some other way.
    QCOMPARE(int(QLocale().language()), language);
    const QLocale named(full.traduci(QStringLiteral("[LOCALE]")));
    QCOMPARE(int(named.language()), language);
    // Formatting with a month abbreviation shows the default locale applies the conventions of the
    // locale the delivered file names.
    QCOMPARE(QLocale().toString(QDate(2026, 9, 20), QStringLiteral("d MMM yyyy")),
             named.toString(QDate(2026, 9, 20), QStringLiteral("d MMM yyyy")));
    // The user's file stays as it was.
    QCOMPARE(Translator::readLines(file(QStringLiteral("language.ini"))), older);
    form->close();
}

void TMainFormLanguageTest::answersInTheUserLanguage_data()
{
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("english") << "english.lng"
                             << "&Yes"
                             << "&No";
    QTest::newRow("deutsch") << "deutsch.lng"
                             << "&Ja"
                             << "&Nein";
    QTest::newRow("francais") << "francais.lng"
                              << "&Oui"
                              << "&Non";
    QTest::newRow("italiano") << "italiano.lng"
                              << "&Sì"
                              << "&No";
}

void TMainFormLanguageTest::answersInTheUserLanguage()
{
    QFETCH(QString, delivered);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFile::remove(file(QStringLiteral("language.ini")));
    QVERIFY(QFile::copy(QStringLiteral(":/lang/") + delivered, file(QStringLiteral("language.ini"))));
    // A copy of a resource file is read-only; giving the owner write permission makes it like a
    // file the user wrote.
    QFile::setPermissions(file(QStringLiteral("language.ini")), QFile::ReadOwner | QFile::WriteOwner);
    auto form = start();
    QVERIFY(form->FormCreate(nullptr));
    // Without the script the real message boxes are shown, so their button captions can be read.
    Mymsg::setScript(nullptr);
    for (const bool defaultNo : {false, true}) {
        QStringList captions;
        QString byDefault;
        // The zero-delay timer fires once the box's modal loop runs; it reads the captions and the
        // default button, then rejects the box.
        QTimer::singleShot(0, form.get(), [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            const QList<QAbstractButton*> buttons = box->buttons();
            for (QAbstractButton* b : buttons)
                captions << b->text();
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            box->reject();
        });
        const bool answer = defaultNo ? form->mymsg().questionDefaultNo(QStringLiteral("?"))
                                      : form->mymsg().question(QStringLiteral("?"));
        // Rejecting the box counts as "no" for both kinds of question.
        QVERIFY(!answer);
        // Sorting both lists makes the check independent of the order the platform gives the
        // buttons, for example {"&No", "&Sì"} for Italian.
        captions.sort();
        QStringList want{yes, no};
        want.sort();
        QCOMPARE(captions, want);
        // question defaults to the yes button, questionDefaultNo to the no button.
        QCOMPARE(byDefault, defaultNo ? no : yes);
    }
    form->close();
}

QTEST_MAIN(TMainFormLanguageTest)
#include "TMainFormLanguageTest.moc"
