#pragma once

#include "ReportObject.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QPainter;

// A barcode symbol made by libzint, kept as the rectangles and texts it is drawn from, so that it prints
// as vectors at any size. A value the symbology cannot take gives no symbol but the reason.
class BarcodeSymbol
{
public:
    enum class Problem { None, Empty, NotDigits, WrongLength, WrongCheckDigit, BadCharacter, TooLong, Other };

    // Checks and encodes; draw() then shows the symbol, or the placeholder when there is a problem.
    static BarcodeSymbol encode(ReportObject::Symbology symbology, const QString& value, bool humanReadable);
    // Only checks whether the value can be encoded, without making the drawing.
    static Problem check(ReportObject::Symbology symbology, const QString& value);

    Problem problem() const { return m_problem; }
    bool isValid() const { return m_problem == Problem::None; }
    // libzint's own words about the problem, for logs.
    QString detail() const { return m_detail; }
    // The bars (or modules) and the human-readable texts, in the symbol's own units.
    QSizeF size() const { return m_size; }
    const QVector<QRectF>& bars() const { return m_bars; }

    // Draws the symbol into box: a linear symbol fills the box's width and its bars the height left by
    // the human-readable line; a two-dimensional one stays square, centred. A symbol with a problem
    // draws as a crossed box holding the value, so the sheet shows which label is wrong.
    void draw(QPainter& painter, const QRectF& box, const QColor& color, const QFont& font,
              const QString& value) const;

    // The bracketed key naming a problem, and its English words where no language file answers.
    static QString problemKey(Problem problem);
    static QString problemText(Problem problem);
    // The symbology's name as written in template files ("code128", "ean13", "ean8", "qr").
    static QString symbologyName(ReportObject::Symbology symbology);
    static bool symbologyFromName(QStringView name, ReportObject::Symbology* symbology);

private:
    struct Label
    {
        QPointF position; // baseline point, aligned by align
        double size = 0;  // font height in the symbol's units
        int align = 0;    // 0 centre, 1 left, 2 right, as libzint gives it
        QString text;
    };

    Problem m_problem = Problem::None;
    QString m_detail;
    bool m_twoDimensional = false;
    QSizeF m_size;
    QVector<QRectF> m_bars;
    QVector<Label> m_labels;
};
