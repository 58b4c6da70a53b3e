#pragma once

#include "TVolgaField.h"
#include "VolgaRecord.h"
#include "VolgaTableImage.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

class TVolgaDatabase;
class VolgaPasswordPrompt;

// Read-only version-3 table: open() loads the whole file, then the records are walked with
// first()/next()/eof() and read by field name. Every failure throws VolgaError whose what() is the
// exact message ("Error opening file ...", "Error opening table: ..."); a failed open leaves the
// table closed.
//
// Values: a null reads as 0, 0.0, false or an empty text. Which zero slots read as null depends on the
// kind (see VolgaFieldKind). Reading a field with an accessor that does not suit its kind throws.
class TVolgaTable
{
public:
    TVolgaTable() = default;
    TVolgaTable(const TVolgaTable&) = delete;
    TVolgaTable& operator=(const TVolgaTable&) = delete;

    // Completes a table name without a folder part; may be null.
    void setDatabase(TVolgaDatabase* database) { m_database = database; }
    TVolgaDatabase* database() const { return m_database; }

    const std::string& tableName() const { return m_tableName; }
    // A different name closes an open table first.
    void setTableName(const std::string& name);
    // The path open() reads: the table name itself when it has a folder part or no database is set,
    // otherwise the database folder followed by the name.
    std::string path() const;

    // Tried first on a protected table. A non-empty password joins the program's password list;
    // clearing it takes the former value off the list.
    const std::string& password() const { return m_password; }
    void setPassword(const std::string& password);
    // Asked for typed passwords (up to 3 attempts) when no known password fits; may be null.
    void setPasswordPrompt(VolgaPasswordPrompt* prompt) { m_prompt = prompt; }

    // Loads the file at path() and positions on the first record. Does nothing when already open.
    void open();
    // The same from bytes already in memory (as if read from a file); closes an open table first.
    void openFromBytes(std::vector<std::uint8_t> bytes);
    void close();
    bool isOpen() const { return m_open; }

    // Structure of the open table.
    const std::vector<TVolgaField>& fields() const { return m_image.fields; }
    // Field lookup ignores ASCII case; findField returns null, fieldByName throws, when it is missing.
    const TVolgaField* findField(const std::string& name) const;
    const TVolgaField& fieldByName(const std::string& name) const;
    // Name of the first auto-increment field, which orders the records; empty when there is none.
    const std::string& autoIncFieldName() const { return m_image.autoIncField; }
    const std::string& notes() const { return m_image.notes; }
    std::int32_t declaredRecordCount() const { return m_image.declaredRecordCount; }
    // The deciphered GUID text followed by the two stored check bytes; empty unless protected.
    const std::string& checkBlock() const { return m_image.checkBlock; }

    // Navigation. eof() is set by next() past the last record (and at once on an empty table); the
    // last record stays current.
    std::size_t recordCount() const { return m_image.recordCount; }
    std::size_t recordIndex() const { return m_index; }
    void first();
    void next();
    bool eof() const { return m_eof; }

    // Values of the current record. Name overloads look the field up as fieldByName does.
    bool isNull(const std::string& name) const { return isNull(indexOf(name)); }
    // Texts ("0".."Z", "s", memo, formatted memo): the stored bytes, no code-page conversion.
    std::string asString(const std::string& name) const { return asString(indexOf(name)); }
    // Small integer, integer, large integer, auto-increment, boolean (0 or 1).
    std::int64_t asInteger(const std::string& name) const { return asInteger(indexOf(name)); }
    // Float, currency and the integer kinds.
    double asFloat(const std::string& name) const { return asFloat(indexOf(name)); }
    bool asBoolean(const std::string& name) const { return asBoolean(indexOf(name)); }
    // Day number (day 1 = 1 January of year 1) of a date or date-time; 0 when null.
    std::int32_t asDate(const std::string& name) const { return asDate(indexOf(name)); }
    // Milliseconds since midnight of a time or date-time.
    std::int32_t asTime(const std::string& name) const { return asTime(indexOf(name)); }
    // Day number * 86400000 + milliseconds of a date, time or date-time.
    double asDateTime(const std::string& name) const { return asDateTime(indexOf(name)); }
    // Raw bytes of any text or large value (BLOB, memo, formatted memo, graphic).
    std::string asBytes(const std::string& name) const { return asBytes(indexOf(name)); }

    bool isNull(std::size_t field) const;
    std::string asString(std::size_t field) const;
    std::int64_t asInteger(std::size_t field) const;
    double asFloat(std::size_t field) const;
    bool asBoolean(std::size_t field) const;
    std::int32_t asDate(std::size_t field) const;
    std::int32_t asTime(std::size_t field) const;
    double asDateTime(std::size_t field) const;
    std::string asBytes(std::size_t field) const;

    // Splits a date-time value into day number and milliseconds since midnight; false when the value
    // is not finite or its day does not fit 32 bits.
    static bool splitDateTime(double value, std::int32_t& day, std::int32_t& milliseconds);

private:
    std::size_t indexOf(const std::string& name) const;
    // The field at index, checked to be of one of kinds (any kind when the list is empty).
    const TVolgaField& fieldFor(std::size_t field, std::initializer_list<VolgaFieldKind> kinds,
                                const char* as) const;
    bool hasRecord() const { return m_open && m_index < m_image.recordCount; }
    void loadCurrent();
    std::uint64_t slotBits(const TVolgaField& field) const;
    std::string heldBytes(std::size_t field) const;
    std::int32_t dateTimePart(const TVolgaField& field, bool wantDay) const;

    TVolgaDatabase* m_database = nullptr;
    VolgaPasswordPrompt* m_prompt = nullptr;
    std::string m_tableName;
    std::string m_password;
    bool m_open = false;
    VolgaTableImage m_image;
    std::unordered_map<std::string, std::size_t> m_fieldIndex;
    std::size_t m_index = 0;
    bool m_eof = true;
    VolgaRecord m_current;
};
