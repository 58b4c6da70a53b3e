/*
 * Tests how TVolgaTable opens a password-protected table built in memory by VolgaWriter, using a
 * password set on the table, the process-wide VolgaPasswordList, or answers typed into a prompt.
 * FakePrompt replays scripted answers and records each previous attempt and each invalid-password
 * notice, so tests can check how often the user would be asked. init clears the shared list before
 * each test because setting a password and accepting a typed one both add to it, and leftovers
 * would let later tests open tables without asking. Error messages are compared verbatim.
 */
#include "TVolgaTable.h"
#include "VolgaError.h"
#include "VolgaPasswordList.h"
#include "VolgaPasswordPrompt.h"
#include "VolgaWriter.h"

#include <QtTest>

namespace {
// Fixed 38-character GUID given to the writer, so checkContent can compare the check block read
// back against it.
const char* const guid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Once its answers run out, askPassword returns nullopt, the same as an explicit nullopt answer in
// cancelEndsAttempts.
class FakePrompt : public VolgaPasswordPrompt
{
public:
    explicit FakePrompt(std::vector<std::optional<std::string>> answers) : m_answers(std::move(answers)) {}

    // Pushing first makes shown.size() the 1-based number of this request, so the second call
    // returns m_answers[1].
    std::optional<std::string> askPassword(const std::string& previousAttempt) override
    {
        shown.push_back(previousAttempt);
        if (shown.size() > m_answers.size())
            return std::nullopt;
        return m_answers[shown.size() - 1];
    }
    void showInvalidPassword() override { ++invalidShown; }

    std::vector<std::string> shown;
    int invalidShown = 0;

private:
    std::vector<std::optional<std::string>> m_answers;
};

// The body is enciphered with a key derived from the fixed GUID, and the check block with the
// given password. Record 1 is A1/Barbaresco/6, which checkContent reads because an opened table
// sits on its first record.
std::vector<std::uint8_t> lockedTable(const std::string& password)
{
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addField("NOTE", 's');
    w.addField("QUANTITA", 'f');
    w.addRecord({std::string("A1"), std::string("Barbaresco"), 6.0});
    w.addRecord({std::string("B2"), std::string("Soave"), 12.0});
    w.setNotes("riservato");
    w.setPassword(password, guid);
    return w.bytes();
}

// Reading the GUID back from the check block shows that the password was matched and the block
// deciphered.
void checkContent(const TVolgaTable& t)
{
    QCOMPARE(t.notes(), std::string("riservato"));
    QCOMPARE(t.recordCount(), std::size_t(2));
    QCOMPARE(t.asString("NOTE"), std::string("Barbaresco"));
    QCOMPARE(t.asFloat("QUANTITA"), 6.0);
    QCOMPARE(t.checkBlock().substr(0, 38), std::string(guid));
}

// Returns the VolgaError text, or an empty string when the open succeeds.
QString openError(TVolgaTable& t, const std::vector<std::uint8_t>& bytes)
{
    try {
        t.openFromBytes(bytes);
    } catch (const VolgaError& e) {
        return QString::fromLatin1(e.what());
    }
    return QString();
}
} // namespace

class VolgaPasswordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { VolgaPasswordList::instance().clear(); }
    void givenPasswordOpensWithoutDialog();
    void passwordListOpensTable();
    void clearingPasswordTakesItOffList();
    void wrongGivenPasswordFallsBackToList();
    void typedPasswordRightOnSecondAttempt();
    void threeWrongTypedPasswords();
    void cancelEndsAttempts();
    void noPromptNoPasswordFails();
    void emptyPasswordUsesKeylessCipher();
    void corruptRecordsOfProtectedTable();
};

// A password set on the table is tried before the prompt; the prompt has no answers, so any
// request would fail the test.
void VolgaPasswordTest::givenPasswordOpensWithoutDialog()
{
    FakePrompt prompt({});
    TVolgaTable t;
    t.setPasswordPrompt(&prompt);
    t.setPassword("Rosso");
    t.openFromBytes(lockedTable("Rosso"));
    checkContent(t);
    QVERIFY(prompt.shown.empty());
    QCOMPARE(t.password(), std::string("Rosso"));
}

// "Bianco" reaches the shared list only through setPassword on a table that is never opened, yet
// the open finds it there and reports it as the table's password.
void VolgaPasswordTest::passwordListOpensTable()
{
    TVolgaTable other;
    other.setPassword("Bianco");
    VolgaPasswordList::instance().add("Amarone");
    VolgaPasswordList::instance().add("Zibibbo");
    TVolgaTable t;
    t.openFromBytes(lockedTable("Bianco"));
    checkContent(t);
    QCOMPARE(t.password(), std::string("Bianco"));
}

// An empty setPassword takes the earlier password off the list, so with no prompt and an empty
// list the open fails.
void VolgaPasswordTest::clearingPasswordTakesItOffList()
{
    TVolgaTable other;
    other.setPassword("Bianco");
    QVERIFY(VolgaPasswordList::instance().contains("Bianco"));
    other.setPassword("");
    QVERIFY(!VolgaPasswordList::instance().contains("Bianco"));
    TVolgaTable t;
    QCOMPARE(openError(t, lockedTable("Bianco")),
             QStringLiteral("Error opening table: Invalid password. Table cannot be open"));
}

// A wrong given password does not end the attempt; the open goes on to the list, and password()
// then reports the one that fitted.
void VolgaPasswordTest::wrongGivenPasswordFallsBackToList()
{
    VolgaPasswordList::instance().add("Rosso");
    TVolgaTable t;
    t.setPassword("Nero");
    t.openFromBytes(lockedTable("Rosso"));
    checkContent(t);
    QCOMPARE(t.password(), std::string("Rosso"));
}

// The first request passes an empty previous attempt and the second passes the wrong answer. One
// failure gives one invalid notice, and only the password that worked joins the list.
void VolgaPasswordTest::typedPasswordRightOnSecondAttempt()
{
    FakePrompt prompt({std::string("Rosato?"), std::string("Rosato")});
    TVolgaTable t;
    t.setPasswordPrompt(&prompt);
    t.openFromBytes(lockedTable("Rosato"));
    checkContent(t);
    QCOMPARE(prompt.shown, std::vector<std::string>({"", "Rosato?"}));
    QCOMPARE(prompt.invalidShown, 1);
    QVERIFY(VolgaPasswordList::instance().contains("Rosato"));
    QVERIFY(!VolgaPasswordList::instance().contains("Rosato?"));

    // Once typed, the password opens other tables without asking.
    FakePrompt silent({});
    TVolgaTable again;
    again.setPasswordPrompt(&silent);
    again.openFromBytes(lockedTable("Rosato"));
    QVERIFY(silent.shown.empty());
}

// Only three answers are asked for, so the right fourth answer is never used. Two notices for
// three failures means the last failure throws instead of showing a notice. The table stays closed
// and nothing joins the list.
void VolgaPasswordTest::threeWrongTypedPasswords()
{
    FakePrompt prompt({std::string("a"), std::string("b"), std::string("c"), std::string("Rosso")});
    TVolgaTable t;
    t.setPasswordPrompt(&prompt);
    QCOMPARE(openError(t, lockedTable("Rosso")),
             QStringLiteral("Error opening table: Invalid password. Table cannot be open"));
    QCOMPARE(prompt.shown, std::vector<std::string>({"", "a", "b"}));
    QCOMPARE(prompt.invalidShown, 2);
    QVERIFY(!t.isOpen());
    QVERIFY(VolgaPasswordList::instance().passwords().empty());
}

// A nullopt answer stops at once: two requests, and one notice for "a".
void VolgaPasswordTest::cancelEndsAttempts()
{
    FakePrompt prompt({std::string("a"), std::nullopt});
    TVolgaTable t;
    t.setPasswordPrompt(&prompt);
    QCOMPARE(openError(t, lockedTable("Rosso")),
             QStringLiteral("Error opening table: Invalid password. Table cannot be open"));
    QCOMPARE(prompt.shown.size(), std::size_t(2));
    QCOMPARE(prompt.invalidShown, 1);
}

void VolgaPasswordTest::noPromptNoPasswordFails()
{
    TVolgaTable t;
    QCOMPARE(openError(t, lockedTable("Rosso")),
             QStringLiteral("Error opening table: Invalid password. Table cannot be open"));
}

// An empty password still produces a protected table, since the writer stores it as set. It opens
// without any invalid-password notice.
void VolgaPasswordTest::emptyPasswordUsesKeylessCipher()
{
    FakePrompt prompt({std::string()});
    TVolgaTable t;
    t.setPasswordPrompt(&prompt);
    t.openFromBytes(lockedTable(""));
    checkContent(t);
    QCOMPARE(prompt.invalidShown, 0);
}

void VolgaPasswordTest::corruptRecordsOfProtectedTable()
{
    // Damage inside the enciphered body is found after deciphering, with the usual messages.
    VolgaWriter w;
    w.addField("NOTE", 's');
    // Map byte 4 says the single 's' field holds a 4-byte little-endian length, 00 20 00 00, which
    // is 0x2000 = 8192, the length named in the expected message.
    w.addRawRecord({4, 0x00, 0x20, 0, 0});
    w.setPassword("Rosso", guid);
    TVolgaTable t;
    t.setPassword("Rosso");
    QCOMPARE(openError(t, w.bytes()),
             QStringLiteral("Error opening table: String field 'NOTE' has wrong length 8192 in record 1"));
}

QTEST_APPLESS_MAIN(VolgaPasswordTest)
#include "VolgaPasswordTest.moc"
