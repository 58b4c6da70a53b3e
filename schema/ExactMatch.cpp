/*
 * Tests whether a value equals one target value, as a field of a given kind stores it. The
 * constructor converts the target once. matchesValue then compares loose QVariants, and
 * matchesStored compares RowStore cells. Null matches only null. Numeric kinds compare as doubles.
 * Text compares exactly.
 */
#include "ExactMatch.h"

#include "Record.h"
#include "RowStore.h"

#include <cstring>

namespace {
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    // A bool counts as a number, so true equals a target of 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool storedNumber(const QVariant& value, double* out)
{
    bool ok = false;
    if (isNumber(value))
        *out = value.toDouble(&ok);
    else if (value.metaType().id() == QMetaType::QString)
        *out = value.toString().trimmed().toDouble(&ok);
    return ok;
}
} // namespace

ExactMatch::ExactMatch(FieldKind kind, const QVariant& value)
{
    m_wantNull = value.isNull() || !value.isValid();
    // Every kind but Text and DateTime compares as a number.
    m_numeric = kind != FieldKind::Text && kind != FieldKind::DateTime;
    if (!m_wantNull) {
        if (kind == FieldKind::DateTime)
            m_possible = Record::storedDateText(value, &m_text);
        else if (kind == FieldKind::Text)
            m_text = value.toString();
        else
            m_possible = storedNumber(value, &m_number);
    }
    // Encoded once, so text cells are compared as raw UTF-8 bytes with no decoding per row.
    m_bytes = m_text.toUtf8();
}

bool ExactMatch::matchesValue(const QVariant& v) const
{
    if (v.isNull() || m_wantNull)
        return v.isNull() && m_wantNull;
    return m_numeric ? isNumber(v) && v.toDouble() == m_number : v.toString() == m_text;
}

bool ExactMatch::matchesStored(const RowStore& store, int slot, int col) const
{
    const RowStore::Type t = store.type(slot, col);
    if (t == RowStore::Null || m_wantNull)
        return t == RowStore::Null && m_wantNull;
    if (m_numeric)
        return (t == RowStore::Integer || t == RowStore::Real) && store.real(slot, col) == m_number;
    // A non-text cell in a text comparison is compared through its string form.
    if (t != RowStore::Text)
        return store.value(slot, col).toString() == m_text;
    int n = 0;
    const char* p = store.text(slot, col, &n);
    return n == m_bytes.size() && memcmp(p, m_bytes.constData(), size_t(n)) == 0;
}
