/*
 * Turns the bytes of a version-3 table file into a VolgaTableImage. parse() runs readHead, which
 * handles the header, the optional unlock of a protected table, the field descriptions and the
 * in-place deciphering of the rest. It then runs readNotes, the record-count bound and
 * readRecords, which validates every record and orders their offsets by auto-increment value.
 * Errors from readHead and readRecords gain the "Error opening table: " prefix, while those from
 * readNotes and the bound check are thrown without it. A protected table's field section is parsed
 * before the body is deciphered.
 */
#include "VolgaTableParser.h"

#include "Crc16Modbus.h"
#include "Sapphire2.h"
#include "VolgaByteReader.h"
#include "VolgaError.h"
#include "VolgaPasswordList.h"
#include "VolgaPasswordPrompt.h"
#include "VolgaRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace {
const char* const corruption = "Buffer structure corruption!";
const char* const fieldSectionError = "Error in buffer structure (field description section)";
const char* const invalidPassword = "Invalid password. Table cannot be open";
const char* const tablePrefix = "Error opening table: ";
constexpr std::size_t checkBlockSize = 40;
constexpr std::size_t guidSize = 38;

std::optional<int> parseLength(const std::string& text)
{
    // Accepts an optional sign and at least one digit, nothing else: "-12" gives -12, while "",
    // "+", "4a" and any magnitude above INT_MAX give no value.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

TVolgaField parseEntry(const std::string& entry, std::uint32_t offset)
{
    // An entry is the name, a blank, one kind code byte and then the rest; for example "CUST.Name
    // s40~a~b" yields qualifier "CUST", name "Name", code 's', length 40 and texts "a" and "b".
    const std::size_t blank = entry.find(' ');
    if (blank == std::string::npos || blank + 1 >= entry.size())
        throw VolgaError(fieldSectionError);
    const std::string namePart = entry.substr(0, blank);
    const unsigned char code = static_cast<unsigned char>(entry[blank + 1]);
    const std::string rest = entry.substr(blank + 2);
    const std::size_t tilde = rest.find('~');

    int length = 0;
    // Only 's' fields take a length. An empty rest means 100, and a rest starting with '~' leaves
    // nothing to parse and throws.
    if (code == 's') {
        if (rest.empty()) {
            length = 100;
        } else {
            const std::optional<int> parsed = parseLength(rest.substr(0, tilde));
            if (!parsed)
                throw VolgaError(corruption);
            length = *parsed;
        }
    }

    // Without a dot the qualifier is "XXX" and the whole part is the name.
    std::string qualifier = "XXX";
    std::string name = namePart;
    const std::size_t dot = namePart.find('.');
    if (dot != std::string::npos) {
        qualifier = namePart.substr(0, dot);
        name = namePart.substr(dot + 1);
    }

    TVolgaField field;
    if (!TVolgaField::fromDescription(field, qualifier, name, code, length, offset))
        throw VolgaError(fieldSectionError);
    // One tilde gives only the second text; with two, the text between them becomes the first.
    if (tilde != std::string::npos) {
        const std::size_t second = rest.find('~', tilde + 1);
        if (second != std::string::npos)
            field.setTexts(rest.substr(tilde + 1, second - tilde - 1), rest.substr(second + 1));
        else
            field.setTexts(std::string(), rest.substr(tilde + 1));
    }
    return field;
}

void parseFields(const std::uint8_t* section, std::size_t length, std::int32_t count, VolgaTableImage& image)
{
    // Each entry needs at least two bytes, so the section bounds what is worth reserving.
    image.fields.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), length / 2));
    std::size_t pos = 0;
    std::size_t offset = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // Each entry ends at the next 0x12 byte within the section; a missing terminator or an
        // empty entry throws.
        const std::uint8_t* end =
            pos < length ? static_cast<const std::uint8_t*>(std::memchr(section + pos, 0x12, length - pos))
                         : nullptr;
        if (end == nullptr || end == section + pos)
            throw VolgaError(fieldSectionError);
        const std::size_t endPos = static_cast<std::size_t>(end - section);
        const std::string entry(reinterpret_cast<const char*>(section + pos), endPos - pos);
        image.fields.push_back(parseEntry(entry, static_cast<std::uint32_t>(offset)));
        const TVolgaField& field = image.fields.back();
        // Slots lie back to back in field order, so each offset is the sum of the earlier slot
        // sizes and recordSize is their total.
        offset += field.slotSize();
        // Only the first auto-increment field is recorded.
        if (field.kind() == VolgaFieldKind::AutoInc && image.autoIncField.empty())
            image.autoIncField = field.name();
        pos = endPos + 1;
    }
    image.recordSize = offset;
}

bool tryPassword(const std::uint8_t* stored, const std::string& candidate, VolgaTableImage& image)
{
    std::uint8_t plain[checkBlockSize];
    std::memcpy(plain, stored, checkBlockSize);
    // Only the first 38 bytes are deciphered; the CRC over all 40 bytes must come out zero against
    // the two stored check bytes, and the text must be braced.
    Sapphire2(candidate).decipher(plain, guidSize);
    if (Crc16Modbus::compute(plain, checkBlockSize) != 0 || plain[0] != '{' || plain[guidSize - 1] != '}')
        return false;
    // The image changes only on success, so failed candidates leave no trace.
    image.password = candidate;
    image.checkBlock.assign(reinterpret_cast<const char*>(plain), checkBlockSize);
    return true;
}

void unlock(const std::uint8_t* stored, const std::string& password, VolgaPasswordPrompt* prompt,
            VolgaTableImage& image)
{
    // The table's own password is tried first, then each listed password in sorted order, then
    // typed ones.
    if (!password.empty() && tryPassword(stored, password, image))
        return;
    // Copied: a typed password that succeeds joins the list while we would still be iterating it.
    const std::set<std::string> known = VolgaPasswordList::instance().passwords();
    for (const std::string& candidate : known) {
        if (tryPassword(stored, candidate, image))
            return;
    }
    if (prompt != nullptr) {
        std::string previous;
        // Allows up to three typed attempts. Cancel stops at once, and the invalid-password notice
        // appears only between attempts, not after the third.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const std::optional<std::string> typed = prompt->askPassword(previous);
            if (!typed)
                break;
            if (tryPassword(stored, *typed, image)) {
                // A typed password that fits joins the shared list, so later tables try it without
                // asking.
                VolgaPasswordList::instance().add(*typed);
                return;
            }
            previous = *typed;
            if (attempt < 3)
                prompt->showInvalidPassword();
        }
    }
    throw VolgaError(invalidPassword);
}

// Header, field descriptions, password and deciphering; leaves the reader after the field section.
void readHead(VolgaByteReader& reader, const std::string& password, VolgaPasswordPrompt* prompt,
              VolgaTableImage& image)
{
    reader.take(4, corruption); // image length: the writer's, never needed here
    image.kindByte = reader.readByte(corruption);
    // Kind 'E' marks a stored error: the bytes up to the first zero, or up to the end, become the
    // message.
    if (image.kindByte == 'E') {
        const std::uint8_t* start = image.data.data() + reader.pos();
        const std::uint8_t* end = start + reader.remaining();
        throw VolgaError(std::string(start, std::find(start, end, std::uint8_t(0))));
    }
    // Kind 'P' puts the 40-byte check block before the counts.
    if (image.kindByte == 'P')
        unlock(reader.take(checkBlockSize, corruption), password, prompt, image);

    image.declaredRecordCount = reader.readInt32(corruption);
    const std::int32_t fieldCount = reader.readInt32(corruption);
    const std::int32_t sectionLength = reader.readInt32(corruption);
    // Negative counts are rejected before they are cast to sizes.
    if (fieldCount < 0 || sectionLength < 0)
        throw VolgaError(corruption);
    const std::uint8_t* section = reader.take(static_cast<std::size_t>(sectionLength), corruption);
    parseFields(section, static_cast<std::size_t>(sectionLength), fieldCount, image);

    if (image.kindByte == 'P') {
        const std::string key = image.checkBlock.substr(0, guidSize);
        // The body after the field section is deciphered in place, keyed by the deciphered GUID
        // text rather than the password.
        Sapphire2(key).decipher(image.data.data() + reader.pos(), reader.remaining());
    }
}

void readNotes(VolgaByteReader& reader, VolgaTableImage& image)
{
    // Notes are looked for only when enough bytes remain: three with no declared records,
    // otherwise one per field (at least one).
    const std::size_t needed =
        image.declaredRecordCount == 0 ? 3 : std::max<std::size_t>(image.fields.size(), 1);
    if (reader.remaining() < needed)
        return;
    // Without the '*' marker the byte is put back for the records.
    if (reader.readByte(corruption) != '*') {
        reader.seek(reader.pos() - 1);
        return;
    }
    const char* const streamError = "Stream read error";
    const std::int16_t length = reader.readInt16(streamError);
    if (length < 0)
        throw VolgaError(streamError);
    const std::uint8_t* text = reader.take(static_cast<std::size_t>(length), streamError);
    image.notes.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

void readRecords(VolgaByteReader& reader, VolgaTableImage& image)
{
    const std::size_t declared = static_cast<std::size_t>(image.declaredRecordCount);
    const std::size_t fieldCount = image.fields.size();
    if (fieldCount == 0) {
        // Records of no fields take no bytes: the declared count is all there is.
        image.recordCount = declared;
        return;
    }
    // Reserve only what the remaining bytes can hold, each record taking at least its length map.
    image.recordOffsets.reserve(std::min(declared, reader.remaining() / fieldCount));
    const TVolgaField* autoInc = nullptr;
    std::vector<std::int32_t> counters;
    for (const TVolgaField& field : image.fields) {
        // Matched by name and kind; the pointer stays valid because the fields no longer change.
        if (field.name() == image.autoIncField && field.kind() == VolgaFieldKind::AutoInc) {
            autoInc = &field;
            counters.reserve(image.recordOffsets.capacity());
            break;
        }
    }

    VolgaRecord record;
    // Stops once the declared count is reached, so any bytes after it are ignored; it also stops
    // when fewer bytes remain than one length map.
    while (image.recordOffsets.size() < declared && reader.remaining() >= fieldCount) {
        const std::size_t start = reader.pos();
        // Each record is fully validated here, which lets TVolgaTable re-read it later with no
        // failure path.
        record.read(reader, image.fields, image.recordSize, static_cast<int>(image.recordOffsets.size() + 1));
        image.recordOffsets.push_back(start);
        if (autoInc != nullptr) {
            const std::uint8_t* s = record.slot(*autoInc);
            // The counter is the slot's first four bytes, little-endian and signed.
            counters.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) | (s[1] << 8) |
                                                         (s[2] << 16) |
                                                         (static_cast<std::uint32_t>(s[3]) << 24)));
        }
    }
    if (image.recordOffsets.size() < declared)
        throw VolgaError("Number of records read (" + std::to_string(image.recordOffsets.size()) +
                         ") does not match declared record count (" + std::to_string(declared) + ")");
    image.recordCount = image.recordOffsets.size();

    if (autoInc != nullptr) {
        std::vector<std::size_t> order(image.recordOffsets.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // stable_sort keeps file order for equal counters. Counters 3, 1, 2 give order 1, 2, 0, so
        // the offsets become those of the second, third and first records.
        std::stable_sort(order.begin(), order.end(),
                         [&counters](std::size_t a, std::size_t b) { return counters[a] < counters[b]; });
        std::vector<std::size_t> sorted(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            sorted[i] = image.recordOffsets[order[i]];
        image.recordOffsets.swap(sorted);
    }
}
} // namespace

VolgaTableImage VolgaTableParser::parse(std::vector<std::uint8_t> bytes, const std::string& password,
                                        VolgaPasswordPrompt* prompt)
{
    VolgaTableImage image;
    image.data = std::move(bytes);
    VolgaByteReader reader(image.data.data(), image.data.size());
    try {
        readHead(reader, password, prompt, image);
    } catch (const VolgaError& e) {
        throw VolgaError(tablePrefix + std::string(e.what()));
    }
    readNotes(reader, image);
    // The bound is checked before readRecords reserves and reads for the declared count.
    if (image.declaredRecordCount < 0 || image.declaredRecordCount > maxRecordCount)
        throw VolgaError("List capacity out of bounds (" + std::to_string(image.declaredRecordCount) + ")");
    try {
        readRecords(reader, image);
    } catch (const VolgaError& e) {
        throw VolgaError(tablePrefix + std::string(e.what()));
    }
    return image;
}
