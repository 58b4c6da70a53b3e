/*
 * Reads a language file into a list of lines, looks up bracketed keys in that list and writes the
 * list back to disk. load goes through readLines, which decodes the raw bytes and splits the text
 * on any line ending. decode honours a byte-order mark, then tries UTF-8 and falls back to
 * Windows-1252. traduci scans m_lines in file order for a line whose text before '=' matches the
 * key. save writes the lines as UTF-8 through QSaveFile, so the target is replaced only when the
 * write succeeds.
 */
#include "Translator.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the five unassigned bytes keep their value,
// as the system's own conversion does. The rest of the code page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Turns each byte into exactly one character, so the result has bytes.size() characters: bytes
// 0x80..0x9F are looked up in kCp1252High, and every other byte becomes the code point of the same
// value.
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

// Builds a message of the form "what name: reason" from the device's own file name and error
// string, for example "Cannot open file x.lng: No such file or directory".
std::runtime_error fileError(const QString& what, const QFileDevice& file)
{
    return std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(what, file.fileName(), file.errorString()).toStdString());
}

} // namespace

QString Translator::traduci(const QString& text) const
{
    // Both searches start at the beginning of the text, so for "a]b[c]" p2 is 1 and p1 is 3; the
    // check below then returns the text unchanged.
    const qsizetype p1 = text.indexOf(QLatin1Char('['));
    const qsizetype p2 = text.indexOf(QLatin1Char(']'));
    // A "]" before the first "[" makes no complete key either.
    if (p1 < 0 || p2 < 0 || p2 < p1)
        return text;
    // The key keeps its brackets: for "Save [MENU_SAVE]..." it is "[MENU_SAVE]", matching table
    // lines that start with '['.
    const QString key = text.mid(p1, p2 - p1 + 1);
    // The menu may have put an accelerator marker anywhere, even inside the key.
    QString name = key;
    name.remove(QLatin1Char('&'));
    QString found;
    for (const QString& line : m_lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The whole part before '=' must match, ignoring case, so the line "[menu_save]=Salva"
        // answers "[MENU_SAVE]"; the first matching line wins over any later duplicate.
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            found = line.mid(eq + 1);
            break;
        }
    }
    // An entry with nothing after '=' counts as missing, so the original key comes back, any '&'
    // included; givesAnyOf depends on that.
    if (found.isEmpty())
        found = key;
    // Only the first key is replaced, and at most 255 characters after its ']' are kept; anything
    // longer is cut off.
    return text.left(p1) + found + text.mid(p2 + 1, 255);
}

bool Translator::givesAnyOf(const QStringList& keys) const
{
    for (const QString& key : keys)
        if (traduci(key) != key)
            return true;
    return false;
}

QStringList Translator::keysOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 rejects a line that starts with '='. The other two tests take "[A]=x" as the key
        // "[A]" but skip "[A] =x" and lines without brackets.
        if (eq > 0 && line.startsWith(QLatin1Char('[')) && line.at(eq - 1) == QLatin1Char(']'))
            out << line.left(eq);
    }
    return out;
}

QString Translator::decode(const QByteArray& bytes)
{
    // FF FE marks UTF-16 little endian and FE FF big endian; the two mark bytes are dropped before
    // decoding.
    const bool utf16le = bytes.startsWith("\xFF\xFE");
    if (utf16le || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(utf16le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16.decode(bytes.mid(2));
        // In UTF-16 text the first decoded NUL ends the text, just as a NUL byte does on the other
        // path.
        const qsizetype end = text.indexOf(QChar(0));
        return end < 0 ? text : text.left(end);
    }
    // Cutting at the first NUL byte before decoding means the UTF-8 check never sees what follows
    // it.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(text);
    // A single invalid UTF-8 sequence sends the whole text to the Windows-1252 reading, which
    // accepts every byte.
    if (!utf8.hasError())
        return decoded;
    return fromCp1252(text);
}

QStringList Translator::splitLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // Each CR or LF closes the current line, empty lines included: "a\n\nb" gives "a", "",
        // "b".
        out << text.mid(start, i - start);
        // A CR directly followed by LF is one line ending; skipping the LF keeps it from adding an
        // empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A last line without an ending is kept, and a trailing ending adds no empty line.
    if (start < text.size())
        out << text.mid(start);
    return out;
}

QStringList Translator::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("Cannot open file"), file);
    const QByteArray bytes = file.readAll();
    // Reading can still fail after a successful open, so the device error is checked again.
    if (file.error() != QFileDevice::NoError)
        throw fileError(QStringLiteral("Cannot read file"), file);
    return splitLines(decode(bytes));
}

void Translator::load(const QString& path)
{
    m_lines = readLines(path);
}

void Translator::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Cannot create file"), file);
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    if (!file.commit())
        throw fileError(QStringLiteral("Cannot write file"), file);
}
