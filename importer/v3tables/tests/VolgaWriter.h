#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Writes version-3 table files for tests, fixtures and benchmarks; never part of a program.
// Follows the table writer's rules (values stored only when not zero or empty, one length map per
// record, a protected body enciphered after the field descriptions) and offers raw-byte hooks to
// build damaged files.
//
//   VolgaWriter w;
//   w.addTextField("CODICE", 13);           // inline text "D"
//   w.addField("QUANTITA", 'f');
//   w.addRecord({std::string("A1"), 12.5});
//   w.writeFile(path);
class VolgaWriter
{
public:
    // A value of one field: null, an integer (integer kinds, counters, booleans, day numbers of "d",
    // milliseconds of "v"), a double ("f", "c", and "t" as day * 86400000 + milliseconds), a boolean,
    // or bytes (texts and large values).
    using Value = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

    // A field of the given code character ("l", "i", "e", "b", "f", "c", "d", "v", "t", "a", "s", "o",
    // "m", "r", "g", or an inline-text code "0".."9", "A".."Z"). For "s", declaredLength is written as
    // digits after the code; 0 writes none (the reader then takes 100).
    void addField(const std::string& name, char code, int declaredLength = 0);
    // A text field as the table writer describes it: inline text up to 35 characters, "s" above.
    void addTextField(const std::string& name, int declaredLength);
    // A description entry written verbatim (without its 0x12 end byte), for odd or damaged entries.
    // Values of such a field are given with code.
    void addRawFieldEntry(const std::string& entry, char code);

    // One record, one value per field in field order; missing trailing values are null.
    void addRecord(const std::vector<Value>& values);
    // A record written verbatim (length map and values), for damaged records.
    void addRawRecord(const std::vector<std::uint8_t>& bytes);

    void setNotes(const std::string& notes);
    // Makes a protected "P" table; an empty guid draws a random one ("{8-4-4-4-12}", 38 characters).
    void setPassword(const std::string& password, const std::string& guid = std::string());
    // Makes an "E" file holding this error text.
    void setErrorText(const std::string& text);

    // Overrides for damaged headers.
    void setKindByte(char kind) { m_kindByte = kind; }
    void setDeclaredRecordCount(std::int32_t count) { m_declaredCount = count; }
    void setFieldCount(std::int32_t count) { m_fieldCount = count; }
    void setFieldSectionLength(std::int32_t length) { m_sectionLength = length; }
    void setRawFieldSection(const std::vector<std::uint8_t>& section) { m_rawSection = section; }
    // Written where the notes block goes, enciphered with the body of a protected table.
    void setRawNotesBlock(const std::vector<std::uint8_t>& block) { m_rawNotes = block; }
    // Appended after the last record, enciphered with the body.
    void setTrailingBytes(const std::vector<std::uint8_t>& bytes) { m_trailing = bytes; }

    std::vector<std::uint8_t> bytes() const;
    // Returns false when the file cannot be written.
    bool writeFile(const std::string& path) const;
    static bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    const std::string& guid() const { return m_guid; }

    static std::string randomGuid();
    // Day number of a calendar date (day 1 = 1 January of year 1).
    static std::int64_t dayNumber(int year, int month, int day);

private:
    struct Field
    {
        std::string entry;
        char code;
    };

    std::vector<std::uint8_t> encodeRecord(const std::vector<Value>& values) const;
    std::vector<std::uint8_t> fieldSection() const;

    std::vector<Field> m_fields;
    std::vector<std::vector<std::uint8_t>> m_records;
    std::optional<std::string> m_notes;
    std::optional<std::string> m_password;
    std::string m_guid;
    std::optional<std::string> m_errorText;
    std::optional<char> m_kindByte;
    std::optional<std::int32_t> m_declaredCount;
    std::optional<std::int32_t> m_fieldCount;
    std::optional<std::int32_t> m_sectionLength;
    std::optional<std::vector<std::uint8_t>> m_rawSection;
    std::optional<std::vector<std::uint8_t>> m_rawNotes;
    std::vector<std::uint8_t> m_trailing;
};
