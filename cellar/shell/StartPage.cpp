/*
 * Builds a frame holding two pages. The figures page has a bold title, a stock button, one button
 * per kind in kShown and a list of recent movements. The first-steps page has four buttons, each
 * with a wrapped explanation below it. The constructor only makes widgets: retranslate() fills the
 * captions and setSummary() stores the figures, and both end in showFigures(), which picks the
 * page and writes the figure texts. Figure buttons emit cardsRequested with their kind, and step
 * buttons emit the signal given in the step table.
 */
#include "StartPage.h"

#include "AutoAccelerators.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The figures the page offers, in its order; the stock line comes first and lists every card.
const QuickFilter::Kind kShown[] = {QuickFilter::Kind::Ready, QuickFilter::Kind::PastDrinkBy,
                                    QuickFilter::Kind::BelowReorder};

// Any kind not listed, None included, gets the stock line's key, which showFigures() fills with
// three arguments rather than one.
QString figureKey(QuickFilter::Kind kind)
{
    switch (kind) {
    case QuickFilter::Kind::Ready:
        return QStringLiteral("[INIZIO_PRONTI]");
    case QuickFilter::Kind::PastDrinkBy:
        return QStringLiteral("[INIZIO_SCADUTI]");
    case QuickFilter::Kind::BelowReorder:
        return QStringLiteral("[INIZIO_SOTTOSCORTA]");
    default:
        return QStringLiteral("[INIZIO_GIACENZA]");
    }
}

// Current locale, fixed notation, fewest digits that give the value back: 12.0 shows as 12, and
// 12.5 as 12.5 with the locale's decimal sign.
QString number(double value)
{
    return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

StartPage::StartPage(std::function<QString(const QString&)> traduci, QWidget* parent)
    : QFrame(parent), m_traduci(std::move(traduci))
{
    setObjectName(QStringLiteral("StartPage"));
    setFrameShape(QFrame::StyledPanel);
    // Readable over the picture in any colour scheme.
    setAutoFillBackground(true);
    // The palette's base colour becomes this frame's window colour, so autofill paints the colour
    // used behind text fields.
    QPalette plain = QApplication::palette();
    plain.setBrush(QPalette::Window, plain.brush(QPalette::Base));
    setPalette(plain);
    // Maximum on both axes: the frame never grows past its size hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    auto* figures = new QWidget(this);
    m_figuresPage = figures;
    figures->setObjectName(QStringLiteral("StartFigures"));
    auto* f = new QVBoxLayout(figures);
    m_title = new QLabel(figures);
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    m_title->setFont(big);
    f->addWidget(m_title);
    // Kind::None means no filter, so this button asks for every card.
    m_stock = figureButton(f, QuickFilter::Kind::None);
    m_stock->setObjectName(QStringLiteral("StartStock"));
    for (const QuickFilter::Kind kind : kShown) {
        QPushButton* b = figureButton(f, kind);
        b->setObjectName(QStringLiteral("StartFigure%1").arg(int(kind)));
        // m_figures and m_figureKinds grow together, so an index into one names the matching entry
        // of the other; showFigures() relies on this.
        m_figures << b;
        m_figureKinds << kind;
    }
    m_movementsTitle = new QLabel(figures);
    QFont bold = m_movementsTitle->font();
    bold.setBold(true);
    m_movementsTitle->setFont(bold);
    f->addSpacing(8);
    f->addWidget(m_movementsTitle);
    m_movements = new QLabel(figures);
    m_movements->setObjectName(QStringLiteral("StartMovements"));
    m_movements->setTextFormat(Qt::PlainText);
    m_movements->setTextInteractionFlags(Qt::TextSelectableByMouse);
    f->addWidget(m_movements);
    f->addStretch();
    outer->addWidget(figures);

    auto* steps = new QWidget(this);
    m_stepsPage = steps;
    steps->setObjectName(QStringLiteral("StartFirstSteps"));
    auto* s = new QVBoxLayout(steps);
    m_welcome = new QLabel(steps);
    m_welcome->setFont(big);
    s->addWidget(m_welcome);
    m_welcomeText = new QLabel(steps);
    m_welcomeText->setWordWrap(true);
    s->addWidget(m_welcomeText);
    // Each row gives the object name, the caption key, the explanation key and the signal the
    // button emits; the keys are kept as literal pointers for retranslate().
    const struct
    {
        const char* name;
        const char* caption;
        const char* text;
        void (StartPage::*signal)();
    } stepList[] = {
        {"StepNewCard", "[BENVENUTO_NUOVO]", "[BENVENUTO_NUOVO_TESTO]", &StartPage::newCardRequested},
        {"StepLoad", "[BENVENUTO_CARICO]", "[BENVENUTO_CARICO_TESTO]", &StartPage::movementsRequested},
        {"StepSpreadsheet", "[BENVENUTO_IMPORTA]", "[BENVENUTO_IMPORTA_TESTO]",
         &StartPage::spreadsheetRequested},
        {"StepOlder", "[BENVENUTO_VECCHIO]", "[BENVENUTO_VECCHIO_TESTO]", &StartPage::olderCellarRequested},
    };
    for (const auto& step : stepList) {
        QLabel* help = nullptr;
        QPushButton* b = stepButton(s, &help);
        b->setObjectName(QLatin1String(step.name));
        // A signal-to-signal connection: the click is re-emitted as the step's own signal, and
        // clicked's bool argument is dropped.
        connect(b, &QPushButton::clicked, this, step.signal);
        m_steps.append({b, help, step.caption, step.text});
    }
    s->addStretch();
    outer->addWidget(steps);
    steps->hide();
}

QPushButton* StartPage::figureButton(QVBoxLayout* layout, QuickFilter::Kind kind)
{
    auto* b = new QPushButton(this);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 6px; }"));
    connect(b, &QPushButton::clicked, this, [this, kind] { Q_EMIT cardsRequested(kind); });
    layout->addWidget(b);
    return b;
}

QPushButton* StartPage::stepButton(QVBoxLayout* layout, QLabel** help)
{
    auto* b = new QPushButton(this);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 10px; }"));
    layout->addWidget(b);
    *help = new QLabel(this);
    (*help)->setWordWrap(true);
    (*help)->setIndent(12);
    // Wide enough that each explanation takes two lines, so the page fits a small screen at a large scale.
    (*help)->setMinimumWidth((*help)->fontMetrics().averageCharWidth() * 85);
    (*help)->setBuddy(b);
    layout->addWidget(*help);
    return b;
}

bool StartPage::showsFirstSteps() const
{
    // isHidden rather than isVisible, so the answer follows showFigures()'s choice even while the
    // frame itself is hidden.
    return !m_stepsPage->isHidden();
}

void StartPage::setSummary(const CellarSummary& summary)
{
    // Kept so that retranslate() can redraw these figures in the new language.
    m_summary = summary;
    m_haveSummary = true;
    showFigures();
}

void StartPage::retranslate(const QString& taken)
{
    m_taken = taken;
    m_title->setText(m_traduci(QStringLiteral("[INIZIO_TITOLO]")));
    m_movementsTitle->setText(m_traduci(QStringLiteral("[INIZIO_ULTIMI]")));
    m_welcome->setText(m_traduci(QStringLiteral("[BENVENUTO_TITOLO]")));
    m_welcomeText->setText(m_traduci(QStringLiteral("[BENVENUTO_TESTO]")));
    // Working copy for the step captions; m_taken stays as given, and showFigures() starts again
    // from it.
    QString stepsTaken = taken;
    for (const Step& step : m_steps) {
        const QString caption = m_traduci(QLatin1String(step.caption));
        step.button->setText(AutoAccelerators::mark(caption, stepsTaken));
        step.button->setAccessibleName(AutoAccelerators::plain(caption));
        step.help->setText(m_traduci(QLatin1String(step.text)));
        step.button->setToolTip(step.help->text());
        step.button->setAccessibleDescription(step.help->text());
    }
    showFigures();
}

void StartPage::showFigures()
{
    const CellarSummary& s = m_summary;
    // m_haveSummary keeps a page that has no figures yet from switching to the first steps.
    const bool empty = m_haveSummary && s.cards == 0;
    // Only the page shown takes room.
    m_stepsPage->setVisible(empty);
    m_figuresPage->setVisible(!empty);
    // A fresh copy of the letters for the figure buttons; a letter may repeat between the two
    // pages because only one of them is visible at a time.
    QString taken = m_taken;
    const auto setFigure = [&](QPushButton* b, const QString& text, QuickFilter::Kind kind) {
        b->setText(AutoAccelerators::mark(text, taken));
        b->setAccessibleName(AutoAccelerators::plain(text));
        // The kind's filter caption, without accelerator marks, goes into the hint's %1.
        const QString hint = m_traduci(QStringLiteral("[INIZIO_APRI]"))
                                 .arg(AutoAccelerators::plain(m_traduci(QuickFilter::captionKey(kind))));
        b->setToolTip(hint);
        b->setStatusTip(hint);
    };
    // Three arguments in order: bottles in shortest form, value with two decimals, card count;
    // e.g. 42, 1234.5 shown as 1,234.50 in an English locale, and 17.
    setFigure(m_stock,
              m_traduci(figureKey(QuickFilter::Kind::None))
                  .arg(number(s.bottles), QLocale().toString(s.value, 'f', 2), QString::number(s.cards)),
              QuickFilter::Kind::None);
    // Each other figure takes one argument: the count CellarSummary gives for that kind.
    for (int i = 0; i < m_figures.size(); ++i)
        setFigure(m_figures[i], m_traduci(figureKey(m_figureKinds[i])).arg(s.count(m_figureKinds[i])),
                  m_figureKinds[i]);

    QStringList lines;
    for (const CellarSummary::Movement& m : s.lastMovements) {
        // Only the first ten characters, the yyyy-MM-dd part, are read, so a time stored after
        // them is ignored; an unreadable day gives an invalid date, which the locale prints as
        // empty.
        const QDate day = QDate::fromString(m.day.left(10), Qt::ISODate);
        // The vintage is added after a space only when it holds more than blanks: 'Rosso' with
        // '2019' gives 'Rosso 2019'.
        const QString wine =
            m.vintage.trimmed().isEmpty() ? m.description : m.description + QLatin1Char(' ') + m.vintage;
        lines << QLocale().toString(day, QLocale::ShortFormat) + QStringLiteral("   ") +
                     m_traduci(m.load ? QStringLiteral("[INIZIO_MOV_CARICO]")
                                      : QStringLiteral("[INIZIO_MOV_SCARICO]"))
                         .arg(number(m.bottles), wine);
    }
    // With no movement, the label shows the no-movements text instead of staying empty.
    m_movements->setText(lines.isEmpty() ? m_traduci(QStringLiteral("[INIZIO_NESSUN_MOV]"))
                                         : lines.join(QLatin1Char('\n')));
    m_movements->setAccessibleName(AutoAccelerators::plain(m_movementsTitle->text()));
}
