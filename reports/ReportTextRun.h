#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

class QPainter;

// One-line texts gathered as glyphs and drawn together. A PDF writes a text object with its own state
// for every text drawn, so a list's row of seven cells costs seven times what one line of the same
// words costs; gathered, the cells of a row in one font go out as one glyph run. Each glyph stands where
// the painter's own layout puts it, so the page looks the same and its text reads back the same.
//
// The painter's pen must not change while glyphs are gathered: flush() before changing it and before
// drawing anything else, so that what is drawn later still lies above.
class ReportTextRun
{
public:
    explicit ReportTextRun(QPainter& painter) : m_painter(painter) {}
    ~ReportTextRun() { flush(); }
    ReportTextRun(const ReportTextRun&) = delete;
    ReportTextRun& operator=(const ReportTextRun&) = delete;

    // Digits with their signs, separators and spaces alone: what numbers and years print as. Fonts do
    // not kern them, so they are placed from their advances without shaping.
    static bool figuresOnly(const QString& text);

    // Measures text in font for add(): its advance width, or a negative value when it cannot go out as
    // glyphs of one font placed one after the other (a character the font lacks, a control or format
    // character, a decorated font) and is left to the painter. figures: figuresOnly(text).
    double measure(const QFont& font, const QString& text, bool figures);
    // Adds the text measured last with the left end of its baseline at origin.
    void add(const QPointF& origin);
    // Draws what was gathered.
    void flush();

private:
    struct Shaped
    {
        QVector<quint32> glyphs;
        QVector<QPointF> positions; // from the left end of the baseline
        double width = -1;
    };
    struct Glyph
    {
        quint32 index = 0;
        double advance = 0;
    };
    struct FontCache
    {
        QRawFont raw;
        QHash<QString, Shaped> texts;
        QHash<char16_t, Glyph> figures; // and the space between words
        Glyph space;
    };

    FontCache& cacheFor(const QFont& font);
    const Shaped* shape(FontCache& cache, const QFont& font, const QString& text);
    static bool glyphFor(FontCache& cache, char16_t u, Glyph& glyph);
    static bool placeFigures(FontCache& cache, const QString& text, Shaped& out);
    bool placeWords(FontCache& cache, const QFont& font, const QString& text);

    QPainter& m_painter;
    QHash<QString, FontCache> m_fonts;
    QFont m_lastFont;
    FontCache* m_lastCache = nullptr;
    const Shaped* m_measured = nullptr;
    Shaped m_scratch;
    Shaped m_words; // the last text measured that was put together rather than shaped whole
    QRawFont m_runFont;
    QVector<quint32> m_glyphs;
    QVector<QPointF> m_positions;
};
