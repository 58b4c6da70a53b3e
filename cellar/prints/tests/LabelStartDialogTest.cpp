/*
 * Checks that LabelStartDialog takes every caption through the translator it is given, and that
 * setOptions keeps the start label on the sheet. It also checks that the one-label-per-wine choice
 * only survives when the sheet prints a label per bottle. Each case reads the values back through
 * options() once the dialog is shown.
 */
#include "LabelStartDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

namespace {
// Translator handed to the dialog: the three known keys map to English captions, and any other key
// comes back unchanged, so an untranslated caption would show its bracketed key.
QString english(const QString& key)
{
    static const QHash<QString, QString> t = {{"[ETICHETTE_AVVIO]", "Sheet of labels"},
                                              {"[ETICHETTE_PRIMA]", "&Start at label"},
                                              {"[ETICHETTE_UNA_PER_VINO]", "&One label per wine"}};
    return t.value(key, key);
}
} // namespace

class LabelStartDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void translatedWithBuddies()
    {
        LabelStartDialog dialog(english);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sheet of labels"));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("startLabel"));
        QCOMPARE(label->text(), QStringLiteral("&Start at label"));
        // The buddy link is what makes the label's accelerator move the focus to the spin box
        // named start.
        QCOMPARE(label->buddy(), dialog.findChild<QSpinBox*>(QStringLiteral("start")));
    }

    // The start stays on the sheet; the choice of one label per wine is offered, and answered, only
    // where the sheet prints a label per bottle.
    void optionsStayWithinTheSheet_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("once");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<bool>("perBottle");
        QTest::addColumn<int>("startBack");
        QTest::addColumn<bool>("onceBack");
        QTest::newRow("as given") << 5 << true << 24 << true << 5 << true;
        // A start of 30 on a 24-label sheet comes back as 24, the last label of the sheet.
        QTest::newRow("past the sheet") << 30 << false << 24 << true << 24 << false;
        // With no label per bottle, oncePerRow reads false even though true was passed in.
        QTest::newRow("once per wine is no choice") << 2 << true << 14 << false << 2 << false;
    }
    void optionsStayWithinTheSheet()
    {
        QFETCH(int, start);
        QFETCH(bool, once);
        QFETCH(int, perSheet);
        QFETCH(bool, perBottle);
        QFETCH(int, startBack);
        QFETCH(bool, onceBack);
        LabelStartDialog dialog(english);
        dialog.setOptions({start, once}, perSheet, perBottle);
        dialog.show();
        QCOMPARE(dialog.options().start, startBack);
        QCOMPARE(dialog.options().oncePerRow, onceBack);
    }
};

QTEST_MAIN(LabelStartDialogTest)
#include "LabelStartDialogTest.moc"
