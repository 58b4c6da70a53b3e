// Writes the fuzzer's seed corpus: small tables of every kind, protected ones with the passwords the
// fuzzer knows, and damaged ones near each failure. Usage: volga_make_corpus DIR
#include "VolgaSampleTables.h"
#include "VolgaWriter.h"

#include <cstring>
#include <iostream>
#include <limits>

namespace {
using Bytes = std::vector<std::uint8_t>;
using Value = VolgaWriter::Value;
// Fixed string handed to every setPassword call in this file, so the protected seeds differ only
// in password and contents.
const char* const guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Eight fields of text, date, float and integer codes with two records: one full, with non-ASCII
// bytes in NOTE, and one with quoted text and three empty values.
VolgaWriter cards()
{
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addTextField("DESCRIZION", 50);
    w.addTextField("ANNO", 4);
    w.addField("ULTIMOCARI", 'd');
    w.addField("QUANTITA", 'f');
    w.addField("PUNTEGGIO1", 'l');
    w.addTextField("NOTE", 60);
    w.addTextField("INCARTA", 1);
    w.addRecord({std::string("BAR01"), std::string("Barolo Riserva"), std::string("1998"),
                 VolgaWriter::dayNumber(2003, 5, 17), 12.0, std::int64_t(7), std::string("caf\xe9 \x80"),
                 std::string("S")});
    w.addRecord({std::string("SOA02"), std::string("Soave \"Classico\""), std::string("2001"), Value(), 0.0,
                 Value(), Value(), std::string("N")});
    return w;
}

// Six records alternating CAUSALE C and S, dated the third of months one to six, with quantities 6
// and -2.
VolgaWriter journal()
{
    VolgaWriter w;
    w.addTextField("CAUSALE", 1);
    w.addField("DATA", 'd');
    w.addTextField("CODICE", 13);
    w.addField("QUANTITA", 'f');
    for (int i = 0; i < 6; ++i)
        w.addRecord({std::string(i % 2 ? "S" : "C"), VolgaWriter::dayNumber(2002, 1 + i, 3),
                     std::string("BAR01"), double(i % 2 ? -2 : 6)});
    return w;
}

// Single field and no records, the base of most damaged seeds below.
VolgaWriter oneField(const std::string& name, char code, int length = 0)
{
    VolgaWriter w;
    w.addField(name, code, length);
    return w;
}

// Reinterprets a bit pattern as a double through memcpy, which avoids the aliasing rules a pointer
// cast would break.
double doubleOfBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
} // namespace

int main(int argc, char** argv)
{
    // Exits with 2 on wrong usage, 1 when any file could not be written and 0 otherwise.
    if (argc != 2) {
        std::cerr << "usage: volga_make_corpus DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    auto save = [&](const std::string& name, const VolgaWriter& w) {
        // writeFile is evaluated before ok, so one failed write does not skip the later ones, and
        // ok stays false once any fails.
        ok = w.writeFile(dir + "/" + name) && ok;
    };

    save("every-kind.d", VolgaSampleTables::everyKind());
    save("cards.d", cards());
    save("journal.d", journal());

    VolgaWriter locked = VolgaSampleTables::everyKind();
    locked.setPassword("secret", guid);
    save("protected-secret.d", locked);
    VolgaWriter lockedCards = cards();
    lockedCards.setNotes("riservato");
    lockedCards.setPassword("Rosso", guid);
    save("protected-notes.d", lockedCards);
    VolgaWriter keyless = journal();
    // The empty password is in the fuzzer's list, as are secret and Rosso, so these bodies get
    // deciphered.
    keyless.setPassword("", guid);
    save("protected-keyless.d", keyless);
    VolgaWriter unknownPassword = journal();
    // Not in the fuzzer's list, so this seed stays on the invalid-password path.
    unknownPassword.setPassword("nessuno", guid);
    save("protected-unknown.d", unknownPassword);
    // Same raw record as string-8192.d but behind a password, so the string length check is
    // reached inside a deciphered body.
    VolgaWriter lockedDamaged = oneField("NOTE", 's');
    lockedDamaged.addRawRecord({4, 0x00, 0x20, 0, 0});
    lockedDamaged.setPassword("secret", guid);
    save("protected-damaged.d", lockedDamaged);

    VolgaWriter notes = cards();
    notes.setNotes("Cantina del 2003");
    save("notes.d", notes);
    VolgaWriter notesOnly = oneField("N", 'i');
    notesOnly.setNotes("solo note");
    save("notes-no-records.d", notesOnly);
    save("empty.d", oneField("N", 'i'));

    VolgaWriter autoInc;
    autoInc.addTextField("NAME", 5);
    autoInc.addField("ID", 'a');
    // Identifiers out of order, repeated and zero.
    for (int id : {3, 1, 2, 2, 0})
        autoInc.addRecord({std::string("r") + std::to_string(id), std::int64_t(id)});
    save("autoinc.d", autoInc);

    VolgaWriter error;
    error.setErrorText("Disk full");
    save("error.d", error);

    VolgaWriter odd;
    // Entries with odd prefixes, tilde suffixes, a two-dot name and the code x; the second
    // argument is the code used to write their values.
    odd.addRawFieldEntry("XXX.NOTE s", 's');
    odd.addRawFieldEntry("CODICE D", 'D');
    odd.addRawFieldEntry("T.DESCR s50~dflt~extra", 's');
    odd.addRawFieldEntry("XXX.Q f~only", 'f');
    odd.addRawFieldEntry("A.B.C x", 'x');
    odd.addRecord({std::string("n"), std::string("c"), std::string("d"), 1.5, std::string("x")});
    save("odd-entries.d", odd);

    VolgaWriter partial;
    partial.addField("FL", 'f');
    partial.addField("SI", 'l');
    partial.addTextField("CODICE", 13);
    // One hand-built record for three fields, written raw so its bytes need not match what
    // addRecord produces.
    partial.addRawRecord({4,   1,   14,  0,   0,   0xf0, 0x3f, 0xff, 'A', 'B', 'C',
                          'D', 'E', 'F', 'G', 'H', 'I',  'J',  'K',  'L', 'M', 'N'});
    save("partial-slots.d", partial);

    VolgaWriter extremes;
    extremes.addField("DT", 't');
    extremes.addField("DA", 'd');
    extremes.addField("TI", 'v');
    // Non-finite, huge, negative-zero and negative doubles for DT, against DA values of -1, both
    // 32-bit limits and 3652059, the day number of 9999-12-31 in the cipher test.
    extremes.addRecord({std::numeric_limits<double>::quiet_NaN(), std::int64_t(-1), std::int64_t(-1)});
    extremes.addRecord(
        {std::numeric_limits<double>::infinity(), std::int64_t(0x7fffffff), std::int64_t(90000000)});
    extremes.addRecord({1e300, std::int64_t(-2147483647 - 1), std::int64_t(0)});
    extremes.addRecord({doubleOfBits(0x8000000000000000ull), std::int64_t(1), std::int64_t(86399999)});
    extremes.addRecord({-86400000.5, std::int64_t(3652059), std::int64_t(1)});
    save("date-extremes.d", extremes);

    // Drops the last three bytes of a whole table and writes them through the static writeFile
    // overload.
    Bytes truncated = journal().bytes();
    truncated.resize(truncated.size() - 3);
    ok = VolgaWriter::writeFile(dir + "/truncated.d", truncated) && ok;

    VolgaWriter wrongLength = oneField("N", 'i');
    // A map byte of 5 for an integer field, which the failure test rejects as a wrong length.
    wrongLength.addRawRecord({5, 1, 2, 3, 4, 5});
    save("wrong-map-byte.d", wrongLength);
    VolgaWriter longString = oneField("NOTE", 's');
    // A string count the failure test reports as wrong length 8192.
    longString.addRawRecord({4, 0x00, 0x20, 0, 0});
    save("string-8192.d", longString);
    VolgaWriter hugeBlob = oneField("PIC", 'o');
    // A blob count of 2^30-1, which the failure test shows passes the length check and then runs
    // past the end.
    hugeBlob.addRawRecord({4, 0xff, 0xff, 0xff, 0x3f});
    save("blob-huge.d", hugeBlob);
    VolgaWriter moreDeclared = journal();
    // VolgaTableParser::maxRecordCount, the largest count the record list accepts, with only six
    // records stored.
    moreDeclared.setDeclaredRecordCount(134217727);
    save("declared-huge.d", moreDeclared);
    VolgaWriter fewerDeclared = journal();
    fewerDeclared.setDeclaredRecordCount(2);
    save("declared-fewer.d", fewerDeclared);
    VolgaWriter negative = journal();
    // A negative count, which the failure test shows fails the record list capacity.
    negative.setDeclaredRecordCount(-1);
    save("declared-negative.d", negative);
    VolgaWriter notesPastEnd = oneField("N", 'i');
    notesPastEnd.setRawNotesBlock({'*', 50, 0, 'a', 'b', 'c'});
    save("notes-past-end.d", notesPastEnd);
    VolgaWriter otherKind = cards();
    otherKind.setKindByte('X');
    save("kind-x.d", otherKind);
    VolgaWriter fieldless;
    // No fields but 1000 declared records; records of no fields take no bytes, so all of them are
    // present.
    fieldless.setDeclaredRecordCount(1000);
    save("fieldless.d", fieldless);
    VolgaWriter badSection;
    // The same kind of malformed s length as the failure test's corruption row, declared as one
    // field.
    badSection.setRawFieldSection({'X', 'X', 'X', '.', 'A', ' ', 's', '4', 'x', 0x12, 0x14});
    badSection.setFieldCount(1);
    save("bad-section.d", badSection);

    if (!ok)
        std::cerr << "volga_make_corpus: could not write every file\n";
    return ok ? 0 : 1;
}
