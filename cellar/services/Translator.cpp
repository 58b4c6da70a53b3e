/*
 * Loads, looks up and saves a language file. readLines() checks that the path is a regular file,
 * decodes its bytes (UTF-16 with a byte-order mark, else UTF-8, else Windows-1252) and splits them
 * into lines. setLines() keeps those lines for save() and indexes them into a hash. traduci()
 * replaces the first bracketed key of a text using that index, then the fallback index, and
 * otherwise leaves the key itself. The two hashes are rebuilt only by setLines() and
 * setFallback(), so lookups never scan the lines.
 */
#include "Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the five unassigned bytes keep their value,
// as the system's own conversion does. The rest of the code page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Maps each byte to exactly one UTF-16 unit. Bytes 0x80..0x9F go through the table by their offset
// from 0x80, so 0x85 takes entry 5. Every other byte becomes the code point of the same value.
QString fromCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

// Builds a message of the form "what path: Qt's error text" from the device's current state, so it
// must be called before the device is reused.
std::runtime_error fileError(const QString& what, const QFileDevice& file)
{
    return std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString()).toStdString());
}

} // namespace

// Only the first occurrence of a key is kept, so a later duplicate line cannot override an earlier
// one. Empty entries are stored as well, and traduci() treats them as missing.
QHash<QString, QString> Translator::index(const QStringList& lines)
{
    QHash<QString, QString> entries;
    for (const QString& line : lines) {
        // The '=' must appear within the first kMaxKey + 1 characters. A line whose key part is
        // longer is skipped, and so is a line with no '='.
        const qsizetype eq = QStringView(line).left(kMaxKey + 1).indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Keys are case-folded so that "[Apri]" and "[APRI]" find the same entry. The text after
        // '=' keeps its case and is cut to kMaxText characters.
        const QString key = line.left(eq).toCaseFolded();
        if (!entries.contains(key))
            entries.insert(key, line.mid(eq + 1, kMaxText));
    }
    return entries;
}

void Translator::setLines(const QStringList& lines)
{
    m_lines = lines;
    m_entries = index(m_lines);
}

void Translator::setFallback(const QStringList& lines)
{
    m_fallback = index(lines);
}

// For example, "Error: [X_Y]." gives p1 = 7 and p2 = 11, the key "[X_Y]", and the result "Error: "
// + entry + ".". For "a]b[c", the first "]" comes before the "[", so the text is returned
// unchanged.
QString Translator::traduci(const QString& text) const
{
    const qsizetype p1 = text.indexOf(QLatin1Char('['));
    const qsizetype p2 = text.indexOf(QLatin1Char(']'));
    // A "]" before the first "[" makes no complete key either.
    if (p1 < 0 || p2 < 0 || p2 < p1)
        return text;
    // The key keeps its brackets, since the language file stores them as part of the key.
    const QString key = text.mid(p1, p2 - p1 + 1);
    // The menu may have put an accelerator marker anywhere, even inside the key.
    QString name = key;
    name.remove(QLatin1Char('&'));
    const QString folded = name.toCaseFolded();
    QString found = m_entries.value(folded);
    if (found.isEmpty())
        found = m_fallback.value(folded);
    // When neither table has an entry, the key is returned as written, '&' included, so a missing
    // text stays visible in the interface.
    if (found.isEmpty())
        found = key;
    // Only the first key is replaced, and at most 255 characters after it are kept.
    return text.left(p1) + found + text.mid(p2 + 1, 255);
}

// Keys are case-folded as in index(). An entry that exists but is empty does not count.
bool Translator::givesAnyOf(const QStringList& keys) const
{
    for (const QString& key : keys)
        if (!m_entries.value(key.toCaseFolded()).isEmpty())
            return true;
    return false;
}

// Unlike index(), the search for '=' has no length limit. The key is returned in its original
// case, brackets included.
QStringList Translator::keysOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The line must open with '[' and have ']' just before its first '='. A line like
        // "[A]x=..." is therefore not a key line.
        if (eq > 0 && line.startsWith(QLatin1Char('[')) && line.at(eq - 1) == QLatin1Char(']'))
            out << line.left(eq);
    }
    return out;
}

QString Translator::decode(const QByteArray& bytes)
{
    const bool utf16le = bytes.startsWith("\xFF\xFE");
    // The two-byte mark is dropped before decoding. Without a mark, UTF-16 text would be taken for
    // UTF-8 or Windows-1252.
    if (utf16le || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16.decode(bytes.mid(2));
        // A NUL in the decoded text ends it, matching the byte-level cut for the other encodings.
        const qsizetype end = text.indexOf(QChar(0));
        return end < 0 ? text : text.left(end);
    }
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(text);
    // Any invalid UTF-8 sequence sends the whole text to Windows-1252, never just the bad part.
    // Pure ASCII gives the same result either way.
    if (!utf8.hasError())
        return decoded;
    return fromCp1252(text);
}

// For example, "a\r\nb\rc\n" gives "a", "b", "c". Blank lines in the middle are kept, and a final
// line end adds no empty line.
QStringList Translator::splitLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out << text.mid(start, i - start);
        // CR LF counts as one line end, so it does not produce an empty line between the CR and
        // the LF.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last line end is kept as a line of its own.
    if (start < text.size())
        out << text.mid(start);
    return out;
}

QStringList Translator::readLines(const QString& path)
{
    // Opened without waiting and looked at before a byte is read: a pipe under the name would block
    // the start for good, a folder or device has no text.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    // If ::open itself failed (for example, a missing file), this check is skipped and QFile below
    // reports the error in its own words.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        throw std::runtime_error(
            QStringLiteral("%1 is not a regular file (it is a folder, a pipe or a device), "
                           "so it was not read. Move it away or rename it.")
                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                .toStdString());
    }
    QFile file(path);
    // With a descriptor, QFile takes ownership and closes it. Without one, QFile opens by path and
    // its errorString explains the failure.
    if (fd < 0 ? !file.open(QIODevice::ReadOnly)
               : !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw fileError(QStringLiteral("Cannot open file"), file);
    // A read error is checked on the device, since readAll() alone does not tell a failure from an
    // empty file.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("Cannot read file"), file);
    return splitLines(decode(bytes));
}

// The table changes only after readLines() has returned, so an exception leaves both the lines and
// the index as they were.
void Translator::load(const QString& path)
{
    setLines(readLines(path));
}

void Translator::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves any earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Cannot create file"), file);
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    // A failed write also makes commit() fail, which is why write()'s result is not checked.
    if (!file.commit())
        throw fileError(QStringLiteral("Cannot write file"), file);
}
