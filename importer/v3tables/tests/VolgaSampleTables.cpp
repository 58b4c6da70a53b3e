/*
 * Builds the two-record sample table declared in the header, with one field for every type code
 * the writer knows, so reader and dump tests share one set of values.
 */
#include "VolgaSampleTables.h"

VolgaWriter VolgaSampleTables::everyKind()
{
    VolgaWriter w;
    // Each entry is a two-letter name, a space, and the type code; std::string(field, 2) takes the
    // name, field[3] the code.
    for (const char* field : {"SI l", "IN i", "LI e", "BO b", "FL f", "CU c", "DA d", "TI v", "DT t", "AU a"})
        w.addField(std::string(field, 2), field[3]);
    w.addTextField("TX", 10);
    w.addTextField("ST", 40);
    w.addField("BL", 'o');
    w.addField("ME", 'm');
    w.addField("FM", 'r');
    w.addField("GR", 'g');
    // The table tests expect this day to read back as date 730120. DT is built from the same day
    // in milliseconds plus the TI time.
    const std::int64_t day = VolgaWriter::dayNumber(2000, 1, 1);
    w.addRecord({std::int64_t(-12), std::int64_t(-100000), std::int64_t(-5000000000), true, 3.25, 1234.5, day,
                 std::int64_t(45296789), double(day) * 86400000.0 + 45296789.0, std::int64_t(1),
                 std::string("Barolo"), std::string("Nebbiolo da Langhe, affinato in botte"),
                 std::string("\x00\x01\xff", 3), std::string("memo"), std::string("{\\rtf1}"),
                 std::string("GIF8")});
    w.addRecord({std::int64_t(0), std::int64_t(0), std::int64_t(0), false, 0.0, 0.0, std::int64_t(0),
                 std::int64_t(0), 0.0, std::int64_t(2), std::string(), std::string(), std::string(),
                 std::string(), std::string(), VolgaWriter::Value()});
    return w;
}
