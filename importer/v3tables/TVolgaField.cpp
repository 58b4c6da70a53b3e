/*
 * Turns one field description into a TVolgaField. A code character in the known list gives the
 * kind, the slot size and the numeric flag; any other character is read as an inline-text length.
 * fromDescription sets every member and clears both texts, which setTexts fills in later.
 */
#include "TVolgaField.h"

namespace {
struct KindInfo
{
    VolgaFieldKind kind;
    std::uint16_t slotSize;
    bool numeric;
};

// Only the lower-case codes listed here are known; false sends the caller down the inline-text
// path, so an upper-case code such as "D" is a length.
bool kindOfCode(unsigned char code, KindInfo& info)
{
    switch (code) {
    case 'l':
        info = {VolgaFieldKind::SmallInt, 2, true};
        return true;
    case 'i':
        info = {VolgaFieldKind::Integer, 4, true};
        return true;
    case 'e':
        info = {VolgaFieldKind::LargeInt, 8, true};
        return true;
    case 'b':
        info = {VolgaFieldKind::Boolean, 2, false};
        return true;
    case 'f':
        info = {VolgaFieldKind::Float, 8, true};
        return true;
    case 'c':
        info = {VolgaFieldKind::Currency, 8, true};
        return true;
    case 'd':
        info = {VolgaFieldKind::Date, 4, false};
        return true;
    case 'v':
        info = {VolgaFieldKind::Time, 4, false};
        return true;
    case 't':
        info = {VolgaFieldKind::DateTime, 8, false};
        return true;
    case 'a':
        info = {VolgaFieldKind::AutoInc, 4, true};
        return true;
    case 's':
        info = {VolgaFieldKind::String, 4, false};
        return true;
    case 'o':
        info = {VolgaFieldKind::Blob, 8, false};
        return true;
    case 'm':
        info = {VolgaFieldKind::Memo, 8, false};
        return true;
    case 'r':
        info = {VolgaFieldKind::FmtMemo, 8, false};
        return true;
    case 'g':
        info = {VolgaFieldKind::Graphic, 8, false};
        return true;
    default:
        return false;
    }
}
} // namespace

bool TVolgaField::fromDescription(TVolgaField& field, const std::string& qualifier, const std::string& name,
                                  unsigned char code, int declaredLength, std::uint32_t offset)
{
    KindInfo info{};
    int length = 0;
    if (kindOfCode(code, info)) {
        // Only "s" keeps the declared length; the other listed kinds get 0, whatever the
        // description says.
        if (info.kind == VolgaFieldKind::String)
            length = declaredLength;
    } else {
        // Every other character is inline text: "0".."9" give 0 to 9, "A".."Z" give 10 to 35, and
        // the characters beyond follow the same arithmetic.
        length = code > '9' ? code - 55 : code - 48;
        if (length < 0)
            return false;
        info = {VolgaFieldKind::InlineText, static_cast<std::uint16_t>(length + 1), false};
    }
    field.m_name = name;
    field.m_qualifier = qualifier;
    field.m_kind = info.kind;
    field.m_code = code;
    field.m_slotSize = info.slotSize;
    field.m_declaredLength = length;
    field.m_offset = offset;
    field.m_numeric = info.numeric;
    // Clearing the texts keeps a reused field object from carrying the previous description's
    // texts.
    field.m_defaultText.clear();
    field.m_secondText.clear();
    return true;
}

void TVolgaField::setTexts(const std::string& defaultText, const std::string& secondText)
{
    m_defaultText = defaultText;
    m_secondText = secondText;
}
