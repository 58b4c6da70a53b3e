/*
 * Opens an Access file for reading in stages. signatureOf reads only the first 0x20 bytes to tell
 * Jet 3, Jet 4, a newer format or no Access file at all. The constructor turns each refusal into
 * an AccessError and checks the size against whole pages before mdbtools ever sees the path.
 * Before the library reads its catalogue, checkProperties walks the object table with an
 * AccessTable of its own. The handle is kept as void* and cast back through mdbOf; table and
 * tableNames search the catalogue the library read.
 */
#include "AccessFile.h"

#include "AccessDecode.h"
#include "AccessError.h"
#include "AccessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The library's header needs glib's declarations first.
#include <glib.h>

#include <mdbtools.h>

#include <cstdint>
#include <cstring>

namespace {
// The header keeps the handle as void* so it need not name the library's types, and every use here
// casts it back.
MdbHandle* mdbOf(void* handle)
{
    return static_cast<MdbHandle*>(handle);
}
// Each literal has 15 characters, so the 16 bytes compared at offset 4 include its terminating
// zero.
constexpr char jetMagic[] = "Standard Jet DB";
constexpr char aceMagic[] = "Standard ACE DB";
} // namespace

AccessFile::Signature AccessFile::signatureOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Signature::Unreadable;
    const QByteArray head = file.read(0x20);
    // A file shorter than 0x15 bytes cannot hold the version byte read at 0x14, so it is refused
    // here rather than read past.
    if (head.size() < 0x15 || head.at(0) != 0 || head.at(1) != 1 || head.at(2) != 0 || head.at(3) != 0)
        return Signature::NotAccess;
    const QByteArray magic = head.mid(4, 16);
    // The ACE signature counts as newer whatever its version byte says.
    if (magic == QByteArray(aceMagic, 16))
        return Signature::Newer;
    if (magic != QByteArray(jetMagic, 16))
        return Signature::NotAccess;
    // Under the Jet signature, any version byte other than 0 or 1 is treated as a newer format.
    switch (static_cast<unsigned char>(head.at(0x14))) {
    case 0:
        return Signature::Jet3;
    case 1:
        return Signature::Jet4;
    default:
        return Signature::Newer;
    }
}

AccessFile::AccessFile(const QString& path) : m_path(path)
{
    const Signature signature = signatureOf(path);
    // Every refusal throws before mdb_open. For an unreadable file, asking whether the path exists
    // tells a missing file from one the user may not read.
    switch (signature) {
    case Signature::Unreadable:
        throw AccessError(describe() + (QFileInfo::exists(path)
                                            ? " cannot be read (no permission to read it?)"
                                            : " does not exist"));
    case Signature::NotAccess:
        throw AccessError(describe() +
                          " is not an Access database (it does not start with the Jet signature)");
    case Signature::Newer:
        throw AccessError(describe() +
                          " is in a newer Access format than Access 2000; save it in the Access 2000 "
                          "format (or 97) and convert that copy");
    case Signature::Jet3:
    case Signature::Jet4:
        break;
    }
    m_jet4 = signature == Signature::Jet4;
    const qint64 pageSize = m_jet4 ? 4096 : 2048;
    const qint64 size = QFileInfo(path).size();
    // A file must hold at least three whole pages. A 10000-byte Jet 4 file fails both tests: it is
    // under 12288 bytes, and 10000 % 4096 leaves 1808.
    if (size < 3 * pageSize || size % pageSize != 0)
        throw AccessError(describe() + " is truncated or damaged: its size (" + std::to_string(size) +
                          " bytes) is not a whole number of " + std::to_string(pageSize) + "-byte pages");
    // encodeName gives the path in the file system's 8-bit encoding for the C library.
    m_mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_mdb)
        throw AccessError(describe() + " cannot be opened as an Access database");
    // A destructor does not run when a constructor throws, so the handle is closed here before the
    // error goes on.
    try {
        checkProperties();
    } catch (...) {
        mdb_close(mdbOf(m_mdb));
        m_mdb = nullptr;
        throw;
    }
    // Only table objects are read into the catalogue, and table() and tableNames() rely on it; a
    // failure releases the handle the same way.
    if (!mdb_read_catalog(mdbOf(m_mdb), MDB_TABLE)) {
        mdb_close(mdbOf(m_mdb));
        m_mdb = nullptr;
        throw AccessError(describe() + " is damaged: its list of tables cannot be read");
    }
}

AccessFile::~AccessFile()
{
    if (m_mdb)
        mdb_close(mdbOf(m_mdb));
}

void AccessFile::checkProperties()
{
    // The library's catalogue reading walks the property records of every object and never gets past
    // one that claims a length under its own header: those kept in the catalogue rows are checked
    // first, through a row loop of our own over the catalogue (always on page 2), whether kept in the
    // row or on pages of long values.
    MdbCatalogEntry catalogue{};
    catalogue.mdb = mdbOf(m_mdb);
    g_strlcpy(catalogue.object_name, "MSysObjects", sizeof catalogue.object_name);
    catalogue.object_type = MDB_TABLE;
    catalogue.table_pg = 2;
    // The library's catalogue is not read yet, so AccessTable is given a hand-made entry for the
    // object table.
    AccessTable objects(*this, &catalogue);
    const int nameAt = objects.columnIndex("Name");
    const int propsAt = objects.columnIndex("LvProp");
    if (nameAt < 0 || propsAt < 0)
        throw AccessError(describe() + " is damaged: its list of tables lacks the columns Name and LvProp");
    std::string bytes;
    objects.read([&](const std::vector<AccessValue>& values) {
        const AccessValue& props = values[std::size_t(propsAt)];
        // Values under 12 bytes cannot hold a long-value header, which readLong would refuse; they
        // are skipped rather than thrown on.
        if (props.kind != AccessValue::Kind::Binary || props.text.size() < 12)
            return;
        // Called inside onRow, as readLongValue requires; bytes is reused from row to row.
        objects.readLongValue(props.text, bytes);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t length = bytes.size();
        if (length < 4 || (std::memcmp(data, "MR2", 4) != 0 && std::memcmp(data, "KKD", 4) != 0))
            return;
        // Each record opens with its own 32-bit length, counted from its start. In a 22-byte block
        // with lengths 10 and 8, at goes 4, 14, 22 and stops.
        for (std::size_t at = 4; at < length;) {
            // Fewer than four bytes left reads as length 0, which is refused like any length under
            // 6.
            const std::uint32_t record = at + 4 <= length ? std::uint32_t(AccessDecode::int32(data + at)) : 0;
            // One running past the end is the library's to refuse (or crash on, in the child).
            if (record >= 6 && record > length - at)
                break;
            // A length under 6 would leave at where it is (0) or step inside the record's own
            // header.
            if (record < 6)
                throw AccessError(describe() + " is damaged: the properties of " +
                                  values[std::size_t(nameAt)].text + " hold a record of length " +
                                  std::to_string(record) + " at byte " + std::to_string(at));
            at += record;
        }
    });
}

int AccessFile::codePage() const
{
    // The handle is open from mdb_open on, checkProperties included, so any constructed AccessFile
    // has one.
    return mdbOf(m_mdb)->f->code_page;
}

std::string AccessFile::describe() const
{
    return "the file " + QDir::toNativeSeparators(m_path).toStdString();
}

void* AccessFile::table(const std::string& name) const
{
    // A linear search of the catalogue read in the constructor. The first user table matching in
    // ASCII case wins, so of two names differing only in case, the earlier one is returned.
    MdbHandle* mdb = mdbOf(m_mdb);
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry) &&
            g_ascii_strcasecmp(entry->object_name, name.c_str()) == 0)
            return entry;
    }
    return nullptr;
}

std::vector<std::string> AccessFile::tableNames() const
{
    // Catalogue order, with the same filter as table(), so every name returned can be looked up
    // there.
    std::vector<std::string> names;
    MdbHandle* mdb = mdbOf(m_mdb);
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.emplace_back(entry->object_name);
    }
    return names;
}
