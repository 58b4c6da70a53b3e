/*
 * Builds table images in the layout TVolgaTable reads. Fields collect as description entries with
 * a type code. Each record is encoded when added, as one map byte per field followed by the value
 * bytes. bytes() writes the image length, a kind byte, an optional 40-byte password check block,
 * the record, field and section counts, and the field section, followed by a body of notes and
 * records. With a password, the body is enciphered with Sapphire2 keyed by the GUID padded to 38
 * bytes. Optional override members (kind byte, counts, raw section, raw notes, trailing bytes) let
 * tests write malformed images.
 */
#include "VolgaWriter.h"

#include "Crc16Modbus.h"
#include "Sapphire2.h"
#include "VolgaDate.h"

#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {
// Writes the low `bytes` bytes least significant first, so 0x1234 with 2 gives 34 12.
void putLE(std::vector<std::uint8_t>& out, std::uint64_t bits, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Casting to unsigned writes a negative value as its two's complement bytes.
void putInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    putLE(out, static_cast<std::uint32_t>(value), 4);
}

// Slot bytes of the fixed-size kinds; 0 for texts and values held apart.
unsigned fixedSlot(char code)
{
    switch (code) {
    case 'l':
    case 'b':
        return 2;
    case 'i':
    case 'a':
    case 'd':
    case 'v':
        return 4;
    case 'e':
    case 'f':
    case 'c':
    case 't':
        return 8;
    default:
        return 0;
    }
}

// These codes are stored as a 4-byte length followed by the bytes, instead of in a fixed slot.
bool isHeldApart(char code)
{
    return code == 's' || code == 'o' || code == 'm' || code == 'r' || code == 'g';
}

// Digits give 0 to 9, and letters give their code minus 55: 'A' gives 10, 'D' gives 13, 'Z' gives
// 35. It reverses the codes addTextField picks.
int inlineLength(char code)
{
    const unsigned char c = static_cast<unsigned char>(code);
    return c > '9' ? c - 55 : c - 48;
}

// A bool is accepted as 1 or 0; any other alternative throws.
std::int64_t integerOf(const VolgaWriter::Value& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    throw std::invalid_argument("VolgaWriter: integer value expected");
}

double doubleOf(const VolgaWriter::Value& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    throw std::invalid_argument("VolgaWriter: floating-point value expected");
}

const std::string& bytesOf(const VolgaWriter::Value& value)
{
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    throw std::invalid_argument("VolgaWriter: text or bytes expected");
}
} // namespace

// Spaces become underscores, and an 's' field with a nonzero length gets the length appended, so
// ("NOTE", 's', 5) gives "XXX.NOTE s5".
void VolgaWriter::addField(const std::string& name, char code, int declaredLength)
{
    std::string stored = name;
    for (char& c : stored) {
        if (c == ' ')
            c = '_';
    }
    std::string entry = "XXX." + stored + " " + code;
    if (code == 's' && declaredLength != 0)
        entry += std::to_string(declaredLength);
    m_fields.push_back({entry, code});
}

// Lengths up to 35 get a one-character inline code, for example 13 becomes 'A' + 3 = 'D'. Longer
// texts become 's' fields carrying their length.
void VolgaWriter::addTextField(const std::string& name, int declaredLength)
{
    if (declaredLength <= 9)
        addField(name, static_cast<char>('0' + declaredLength));
    else if (declaredLength <= 35)
        addField(name, static_cast<char>('A' + declaredLength - 10));
    else
        addField(name, 's', declaredLength);
}

// The entry is written exactly as given; the code only affects how later records are encoded.
void VolgaWriter::addRawFieldEntry(const std::string& entry, char code)
{
    m_fields.push_back({entry, code});
}

// Encoding happens now, against the fields added so far, so fields must be added before records.
void VolgaWriter::addRecord(const std::vector<Value>& values)
{
    m_records.push_back(encodeRecord(values));
}

void VolgaWriter::addRawRecord(const std::vector<std::uint8_t>& bytes)
{
    m_records.push_back(bytes);
}

void VolgaWriter::setNotes(const std::string& notes)
{
    m_notes = notes;
}

// An empty GUID gets a random one. An empty password is still stored, so the table is still marked
// protected and enciphered.
void VolgaWriter::setPassword(const std::string& password, const std::string& guid)
{
    m_password = password;
    m_guid = guid.empty() ? randomGuid() : guid;
}

void VolgaWriter::setErrorText(const std::string& text)
{
    m_errorText = text;
}

// Values beyond the field count are ignored, and fields without a value keep map byte 0.
// Monostate, empty texts, zero numbers and false are left out entirely. An inline text is cut to
// its code's length and its map byte is the length kept, so "Barolo" in TX gives 6. A held-apart
// value gets map byte 4, then its length and bytes.
std::vector<std::uint8_t> VolgaWriter::encodeRecord(const std::vector<Value>& values) const
{
    std::vector<std::uint8_t> map(m_fields.size(), 0);
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < m_fields.size() && i < values.size(); ++i) {
        const Value& value = values[i];
        if (std::holds_alternative<std::monostate>(value))
            continue;
        const char code = m_fields[i].code;
        if (isHeldApart(code)) {
            const std::string& bytes = bytesOf(value);
            if (bytes.empty())
                continue;
            map[i] = 4;
            putInt32(data, static_cast<std::int32_t>(bytes.size()));
            data.insert(data.end(), bytes.begin(), bytes.end());
            continue;
        }
        const unsigned slot = fixedSlot(code);
        if (slot == 0) {
            std::string text = bytesOf(value);
            // inlineLength never goes below 0 for the codes addTextField produces; the result caps
            // the text at the slot's length.
            text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(inlineLength(code))));
            if (text.empty())
                continue;
            map[i] = static_cast<std::uint8_t>(text.size());
            data.insert(data.end(), text.begin(), text.end());
            continue;
        }
        std::uint64_t bits = 0;
        if (code == 'f' || code == 'c' || code == 't') {
            const double d = doubleOf(value);
            if (d == 0.0)
                continue;
            std::memcpy(&bits, &d, sizeof bits);
        } else {
            bits = static_cast<std::uint64_t>(integerOf(value));
            if (code == 'b')
                bits = bits != 0 ? 1 : 0;
            // The guard avoids shifting by 64, which is undefined. Masking makes -12 in a 2-byte
            // 'l' slot 0xFFF4.
            if (slot < 8)
                bits &= (std::uint64_t(1) << (8 * slot)) - 1;
            if (bits == 0)
                continue;
        }
        map[i] = static_cast<std::uint8_t>(slot);
        putLE(data, bits, slot);
    }
    map.insert(map.end(), data.begin(), data.end());
    return map;
}

// Each entry is followed by 0x12, and the section ends with 0x14. A raw section replaces all of
// it, terminators included.
std::vector<std::uint8_t> VolgaWriter::fieldSection() const
{
    if (m_rawSection)
        return *m_rawSection;
    std::vector<std::uint8_t> section;
    for (const Field& field : m_fields) {
        section.insert(section.end(), field.entry.begin(), field.entry.end());
        section.push_back(0x12);
    }
    section.push_back(0x14);
    return section;
}

std::vector<std::uint8_t> VolgaWriter::bytes() const
{
    // The first four bytes are a placeholder, filled with the image length once the body is laid
    // out.
    std::vector<std::uint8_t> out(4, 0);
    // An error image holds only the kind byte and the text, with no counts or fields.
    if (m_errorText) {
        out.push_back(static_cast<std::uint8_t>(m_kindByte.value_or('E')));
        out.insert(out.end(), m_errorText->begin(), m_errorText->end());
        return out;
    }
    out.push_back(static_cast<std::uint8_t>(m_kindByte.value_or(m_password ? 'P' : 'S')));
    // The GUID is padded or cut to exactly 38 bytes. Without a password the GUID is empty and the
    // key is not used.
    std::string bodyKey = m_guid;
    bodyKey.resize(38, '\0');
    if (m_password) {
        // The CRC is taken over the plain key bytes before they are enciphered with the password,
        // then appended little-endian, making a 40-byte block.
        std::vector<std::uint8_t> check(bodyKey.begin(), bodyKey.end());
        const std::uint16_t crc = Crc16Modbus::compute(check.data(), 38);
        Sapphire2(*m_password).encipher(check.data(), 38);
        putLE(check, crc, 2);
        out.insert(out.end(), check.begin(), check.end());
    }
    const std::vector<std::uint8_t> section = fieldSection();
    putInt32(out, m_declaredCount.value_or(static_cast<std::int32_t>(m_records.size())));
    putInt32(out, m_fieldCount.value_or(static_cast<std::int32_t>(m_fields.size())));
    putInt32(out, m_sectionLength.value_or(static_cast<std::int32_t>(section.size())));
    out.insert(out.end(), section.begin(), section.end());

    const std::size_t bodyStart = out.size();
    if (m_rawNotes) {
        out.insert(out.end(), m_rawNotes->begin(), m_rawNotes->end());
    } else if (m_notes) {
        out.push_back('*');
        putLE(out, static_cast<std::uint16_t>(m_notes->size()), 2);
        out.insert(out.end(), m_notes->begin(), m_notes->end());
    }
    for (const std::vector<std::uint8_t>& record : m_records)
        out.insert(out.end(), record.begin(), record.end());
    // The length counts everything from the start of the header, but leaves out the trailing
    // bytes.
    const std::uint32_t imageLength = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), m_trailing.begin(), m_trailing.end());
    for (unsigned i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(imageLength >> (8 * i));

    // Enciphering starts after the field section, so the header, check block and field section
    // stay plain, while the notes, records and trailing bytes are enciphered.
    if (m_password)
        Sapphire2(bodyKey).encipher(out.data() + bodyStart, out.size() - bodyStart);
    return out;
}

bool VolgaWriter::writeFile(const std::string& path) const
{
    return writeFile(path, bytes());
}

// Returns false if the file could not be opened or written.
bool VolgaWriter::writeFile(const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(file);
}

// Produces "{" plus hex groups of 8, 4, 4, 4 and 12 joined by '-' plus "}", which is 38
// characters. The engine is seeded once, on first use.
std::string VolgaWriter::randomGuid()
{
    static std::mt19937_64 engine{std::random_device{}()};
    static const char* const hex = "0123456789ABCDEF";
    std::string guid = "{";
    for (int group : {8, 4, 4, 4, 12}) {
        if (guid.size() > 1)
            guid += '-';
        for (int i = 0; i < group; ++i)
            guid += hex[engine() & 15];
    }
    return guid + "}";
}

std::int64_t VolgaWriter::dayNumber(int year, int month, int day)
{
    return VolgaDate::toDayNumber(year, month, day);
}
