#include "ReportTextRun.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

namespace {

// Texts kept shaped for each font: a page's repeated words (makers, regions, years) are shaped once,
// and a page of unique words costs no more memory than this.
constexpr int kShapedPerFont = 2048;

// Characters that the painter's layout does not draw as one glyph each in a row: controls, format
// characters (soft hyphens, joiners, direction marks) and surrogates are left to it, and so are
// right-to-left letters, whose words the layout puts in an order of its own.
bool plainCharacters(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.isSurrogate())
            return false;
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN)
            return false;
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

bool ReportTextRun::figuresOnly(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u',' || u == u'-' || u == u'+' || u == u' ' ||
              u == 0x00A0 || u == 0x202F || u == 0x2212))
            return false;
    }
    return true;
}

ReportTextRun::FontCache& ReportTextRun::cacheFor(const QFont& font)
{
    // Cells of one object share one font: most calls end here, without the font's key.
    if (m_lastCache && font == m_lastFont)
        return *m_lastCache;
    const QString key = font.key();
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        it = m_fonts.insert(key, FontCache());
        it->raw = QRawFont::fromFont(font, QFontDatabase::Latin);
    }
    m_lastFont = font;
    m_lastCache = &it.value();
    return *m_lastCache;
}

const ReportTextRun::Shaped* ReportTextRun::shape(FontCache& cache, const QFont& font, const QString& text)
{
    auto it = cache.texts.constFind(text);
    if (it != cache.texts.constEnd())
        return &it.value();
    if (cache.texts.size() >= kShapedPerFont)
        cache.texts.clear();
    Shaped shaped;
    if (plainCharacters(text)) {
        QTextLayout layout(text, font);
        layout.setCacheEnabled(false);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (line.isValid()) {
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // Glyphs from a second font (a character the first lacks) stay with the painter's layout.
            if (runs.size() == 1 && runs.front().rawFont() == cache.raw) {
                const QGlyphRun& run = runs.front();
                shaped.glyphs = run.glyphIndexes();
                shaped.positions = run.positions();
                const QPointF baseline(line.x(), line.y() + line.ascent());
                for (QPointF& p : shaped.positions)
                    p -= baseline;
                shaped.width = line.horizontalAdvance();
            }
        }
    }
    return &cache.texts.insert(text, shaped).value();
}

bool ReportTextRun::glyphFor(FontCache& cache, char16_t u, Glyph& glyph)
{
    auto it = cache.figures.constFind(u);
    if (it == cache.figures.constEnd()) {
        Glyph g;
        const QChar c(u);
        int count = 1;
        if (!cache.raw.glyphIndexesForChars(&c, 1, &g.index, &count) || count != 1)
            g.index = 0;
        QPointF advance;
        if (g.index)
            cache.raw.advancesForGlyphIndexes(&g.index, &advance, 1);
        g.advance = advance.x();
        it = cache.figures.insert(u, g);
    }
    glyph = it.value();
    // A character the font lacks is drawn from another font: the painter's layout finds which.
    return glyph.index != 0;
}

bool ReportTextRun::placeFigures(FontCache& cache, const QString& text, Shaped& out)
{
    out.glyphs.resize(text.size());
    out.positions.resize(text.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        Glyph g;
        if (!glyphFor(cache, text.at(i).unicode(), g))
            return false;
        out.glyphs[i] = g.index;
        out.positions[i] = QPointF(x, 0);
        x += g.advance;
    }
    out.width = x;
    return true;
}

double ReportTextRun::measure(const QFont& font, const QString& text, bool figures)
{
    m_measured = nullptr;
    if (font.underline() || font.strikeOut() || font.overline() || text.isEmpty())
        return -1;
    FontCache& cache = cacheFor(font);
    if (!cache.raw.isValid())
        return -1;
    if (figures) {
        if (!placeFigures(cache, text, m_words))
            return -1;
    } else if (!text.contains(QLatin1Char(' '))) {
        const Shaped* shaped = shape(cache, font, text);
        if (shaped->width < 0)
            return -1;
        m_measured = shaped;
        return shaped->width;
    } else if (!placeWords(cache, font, text)) {
        return -1;
    }
    m_measured = &m_words;
    return m_words.width;
}

bool ReportTextRun::placeWords(FontCache& cache, const QFont& font, const QString& text)
{
    // Words repeat where whole texts do not (a grape, a maker, "Riserva"): each is shaped once and the
    // text is put together from them with the space's own advance between.
    if (cache.space.index == 0 && !glyphFor(cache, u' ', cache.space))
        return false;
    m_words.glyphs.clear();
    m_words.positions.clear();
    double x = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = text.size();
        if (end > start) {
            const QString word = text.mid(start, end - start);
            const Shaped* shaped = &m_scratch;
            if (!figuresOnly(word) || !placeFigures(cache, word, m_scratch))
                shaped = shape(cache, font, word);
            if (shaped->width < 0)
                return false;
            m_words.glyphs += shaped->glyphs;
            for (const QPointF& p : shaped->positions)
                m_words.positions.append(p + QPointF(x, 0));
            x += shaped->width;
        }
        if (end < text.size()) {
            m_words.glyphs.append(cache.space.index);
            m_words.positions.append(QPointF(x, 0));
            x += cache.space.advance;
        }
        start = end + 1;
    }
    m_words.width = x;
    return true;
}

void ReportTextRun::add(const QPointF& origin)
{
    if (!m_measured || !m_lastCache)
        return;
    if (!m_glyphs.isEmpty() && !(m_runFont == m_lastCache->raw))
        flush();
    if (m_glyphs.isEmpty())
        m_runFont = m_lastCache->raw;
    m_glyphs += m_measured->glyphs;
    for (const QPointF& p : m_measured->positions)
        m_positions.append(p + origin);
    m_measured = nullptr;
}

void ReportTextRun::flush()
{
    if (m_glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_runFont);
    run.setGlyphIndexes(m_glyphs);
    run.setPositions(m_positions);
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    m_glyphs.clear();
    m_positions.clear();
}
