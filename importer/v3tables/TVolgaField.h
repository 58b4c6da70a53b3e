#pragma once

#include <cstdint>
#include <string>

// Kind of a version-3 field; the numbers are the reader's own codes for the kinds.
enum class VolgaFieldKind : std::uint8_t {
    SmallInt = 1,    // "l": signed 16-bit, a zero slot reads 0
    Integer = 2,     // "i": signed 32-bit, a zero slot reads 0
    LargeInt = 3,    // "e": signed 64-bit, a zero slot reads null
    Boolean = 4,     // "b": 2 bytes, 0 false, anything else true
    Float = 5,       // "f": double, a zero slot reads 0
    Currency = 6,    // "c": double, a zero slot reads 0
    Date = 7,        // "d": signed 32-bit day number, a zero slot reads null
    Time = 8,        // "v": signed 32-bit milliseconds since midnight, a zero slot reads midnight
    DateTime = 9,    // "t": double, day number * 86400000 + milliseconds, a zero slot reads null
    AutoInc = 10,    // "a": signed 32-bit counter, a zero slot reads 0
    InlineText = 11, // "0".."9", "A".."Z": text of up to N characters held in the record
    String = 12,     // "s": text held apart, declared length from the description (100 by default)
    Blob = 13,       // "o"
    Memo = 14,       // "m"
    FmtMemo = 15,    // "r"
    Graphic = 16,    // "g"
};

// One field description of a version-3 table, in file order.
class TVolgaField
{
public:
    TVolgaField() = default;

    // Builds the field of one description: kind, slot size and declared length follow from the
    // code character; declaredLength is used for "s" only. Returns false for a code character
    // that gives no usable slot (an inline-text code below "0").
    static bool fromDescription(TVolgaField& field, const std::string& qualifier, const std::string& name,
                                unsigned char code, int declaredLength, std::uint32_t offset);

    const std::string& name() const { return m_name; }
    // "XXX" when the stored name part has no ".".
    const std::string& qualifier() const { return m_qualifier; }
    VolgaFieldKind kind() const { return m_kind; }
    // The code character of the description ("l", "i", "s", "D", ...).
    unsigned char code() const { return m_code; }
    // Bytes of the field's slot in a record image: 2, 4, 8, N + 1 for inline text, 4 for "s", 8 for
    // the large values.
    std::uint16_t slotSize() const { return m_slotSize; }
    // N for inline text, the description's length for "s", 0 for the other kinds. Delivered texts
    // are cut to this many characters.
    int declaredLength() const { return m_declaredLength; }
    // Sum of the slot sizes of the fields before this one.
    std::uint32_t offset() const { return m_offset; }
    // True for "a", "c", "e", "f", "i" and "l".
    bool isNumeric() const { return m_numeric; }
    const std::string& defaultText() const { return m_defaultText; }
    const std::string& secondText() const { return m_secondText; }
    void setTexts(const std::string& defaultText, const std::string& secondText);

    // Inline text and "s" text: the kinds whose value is a text of a declared length.
    bool isText() const { return m_kind == VolgaFieldKind::InlineText || m_kind == VolgaFieldKind::String; }
    // "s" and the four large-value kinds: values held apart behind a 4-byte count.
    bool isHeldApart() const { return m_kind >= VolgaFieldKind::String; }

private:
    std::string m_name;
    std::string m_qualifier = "XXX";
    VolgaFieldKind m_kind = VolgaFieldKind::InlineText;
    unsigned char m_code = '0';
    std::uint16_t m_slotSize = 1;
    int m_declaredLength = 0;
    std::uint32_t m_offset = 0;
    bool m_numeric = false;
    std::string m_defaultText;
    std::string m_secondText;
};
