/*
 * Opens each input as a TVolgaTable after adding the seed passwords once per process, then walks
 * at most maxRecords records and reads every field through each accessor its kind supports, by
 * index, and then checks nullness by name. A VolgaError from the open ends the run quietly; date
 * and time splits are wrapped in attempt, so a VolgaError from one does not stop the remaining
 * reads.
 */
#include "VolgaFuzzExercise.h"

#include "TVolgaTable.h"
#include "VolgaError.h"
#include "VolgaPasswordList.h"

#include <vector>

namespace {
// Enough to walk every record of any small input while keeping each run short.
constexpr std::size_t maxRecords = 100000;

template <typename Read> void attempt(Read read)
{
    try {
        read();
    } catch (const VolgaError&) {
    }
}

void readField(const TVolgaTable& t, std::size_t i)
{
    (void)t.isNull(i);
    switch (t.fields()[i].kind()) {
    case VolgaFieldKind::SmallInt:
    case VolgaFieldKind::Integer:
    case VolgaFieldKind::LargeInt:
    case VolgaFieldKind::AutoInc:
        (void)t.asInteger(i);
        (void)t.asFloat(i);
        break;
    case VolgaFieldKind::Boolean:
        (void)t.asBoolean(i);
        (void)t.asInteger(i);
        break;
    case VolgaFieldKind::Float:
    case VolgaFieldKind::Currency:
        (void)t.asFloat(i);
        break;
    case VolgaFieldKind::Date:
    case VolgaFieldKind::Time:
    case VolgaFieldKind::DateTime:
        attempt([&] { (void)t.asDate(i); });
        attempt([&] { (void)t.asTime(i); });
        (void)t.asDateTime(i);
        break;
    case VolgaFieldKind::Blob:
    case VolgaFieldKind::Graphic:
        (void)t.asBytes(i);
        break;
    default:
        (void)t.asString(i);
        (void)t.asBytes(i);
        break;
    }
}
} // namespace

void VolgaFuzzExercise::run(const std::uint8_t* data, std::size_t size)
{
    // A static local's initializer runs once, so repeated inputs do not add the passwords again.
    static const bool listed = [] {
        for (const char* password : passwords)
            VolgaPasswordList::instance().add(password);
        return true;
    }();
    (void)listed;

    TVolgaTable table;
    try {
        table.openFromBytes(std::vector<std::uint8_t>(data, data + size));
    } catch (const VolgaError&) {
        return;
    }
    std::size_t seen = 0;
    // seen caps the walk so an input declaring many empty records still finishes quickly.
    for (table.first(); !table.eof() && seen < maxRecords; table.next(), ++seen) {
        for (std::size_t i = 0; i < table.fields().size(); ++i)
            readField(table, i);
        // By name too, as the importer reads.
        for (const TVolgaField& field : table.fields())
            (void)table.isNull(field.name());
    }
}
