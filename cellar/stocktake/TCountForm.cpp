/*
 * Runs the count window on top of StockTake. The grid's rows mirror m_lines, which refresh()
 * reloads from the database after each action that reaches it, so the stored count, not the
 * window, is what counts. m_take holds the open count's id, or 0 when there is none. It is read in
 * showEvent, set by startCount, and cleared only after a post or an abandon succeeds, and refresh
 * enables either the start group or the counting controls from it. Scans, typed counts and
 * imported files all resolve codes to cards through cardOf against the loaded lines. DataSetError
 * is caught and shown through warn.
 */
#include "TCountForm.h"

#include "ui_TCountForm.h"

#include "AutoAccelerators.h"
#include "CardTag.h"
#include "CellarData.h"
#include "CountFile.h"
#include "DataSetError.h"
#include "Messenger.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QShowEvent>
#include <QSqlQuery>
#include <QStandardItemModel>

namespace {
// The column order matches both kTitles and the cells built in refresh. Counted is the only
// editable column, and Snapshot and every column after it are right-aligned.
enum Column { Position, Code, Description, Vintage, Snapshot, Counted, Difference, Value, ColumnCount };
const char* const kTitles[ColumnCount] = {"[POSIZIONE]",      "[CODICE]",       "[DESCRIZIONE]",
                                          "[ANNO]",           "[INV_GIACENZA]", "[INV_CONTATE]",
                                          "[INV_DIFFERENZA]", "[INV_VALORE]"};

// Splits a comma list, trimming each part and dropping blank ones: " A1, ,B2 " gives A1 and B2. An
// empty text gives an empty list, which the selection takes as every one.
QStringList listOf(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}
} // namespace

TCountForm::TCountForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCountForm>()), m_data(data)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // This lambda named tr hides QObject::tr inside the constructor, so every text here goes
    // through m_data.traduci.
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    setWindowTitle(tr(windowTitle()));
    ui->GroupInizio->setTitle(AutoAccelerators::plain(tr(ui->GroupInizio->title())));
    const QList<QLabel*> labels{ui->LabelPosizioni, ui->LabelTipologie, ui->LabelGruppi, ui->LabelLettura};
    for (QLabel* label : labels)
        label->setText(AutoAccelerators::plain(tr(label->text())));
    const QList<QPushButton*> buttons{ui->BtnInizia, ui->BtnStampa, ui->BtnImporta, ui->BtnRegistra, ui->BtnAbbandona,
                                      ui->BtnChiudi};
    for (QPushButton* button : buttons)
        button->setText(AutoAccelerators::plain(tr(button->text())));
    // Accelerators are assigned only after every label and button has its text, over all of them
    // at once. The accessible names then take that text back without its accelerator.
    AutoAccelerators::assign({ui->LabelPosizioni, ui->LabelTipologie, ui->LabelGruppi, ui->BtnInizia,
                              ui->LabelLettura, ui->BtnStampa, ui->BtnImporta, ui->BtnRegistra, ui->BtnAbbandona,
                              ui->BtnChiudi});
    for (QLabel* label : labels)
        label->buddy()->setAccessibleName(AutoAccelerators::plain(label->text()));
    for (QPushButton* button : buttons)
        button->setAccessibleName(AutoAccelerators::plain(button->text()));
    ui->Griglia->setAccessibleName(windowTitle());

    m_model = new QStandardItemModel(this);
    QStringList titles;
    for (const char* key : kTitles)
        titles << AutoAccelerators::plain(tr(QLatin1String(key)));
    m_model->setHorizontalHeaderLabels(titles);
    ui->Griglia->setModel(m_model);
    ui->Griglia->verticalHeader()->hide();
    // Rows are sized from the font, with a few pixels more than one line of text.
    ui->Griglia->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(ui->BtnInizia, &QPushButton::clicked, this, [this] { startCount(); });
    connect(ui->BtnImporta, &QPushButton::clicked, this, [this] { importFile(); });
    connect(ui->BtnStampa, &QPushButton::clicked, this, [this] {
        // printSheets is set from outside; while it is empty the button does nothing.
        if (printSheets)
            printSheets();
    });
    connect(ui->BtnRegistra, &QPushButton::clicked, this, [this] { postCount(); });
    connect(ui->BtnAbbandona, &QPushButton::clicked, this, [this] { abandonCount(); });
    connect(ui->BtnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    // A scanner types the code and ends it with Enter.
    connect(ui->Lettura, &QLineEdit::returnPressed, this, [this] {
        // The field is cleared before the scan, so the next code starts in an empty field even
        // when this one is refused. An Enter on a blank field is ignored.
        const QString code = ui->Lettura->text().trimmed();
        ui->Lettura->clear();
        if (!code.isEmpty())
            scan(code);
    });
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        // refresh's setItem calls also emit itemChanged. Without m_filling, every reload would
        // write each shown count back as if the user had typed it.
        if (!m_filling && item->column() == Counted)
            countEdited(item->row(), item->text());
    });
    // By default this is the file dialog. It is a member, so it can be replaced, and importFile
    // does nothing while it is empty.
    openFileName = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
}

TCountForm::~TCountForm() = default;

void TCountForm::showEvent(QShowEvent* event)
{
    // Only shows made by the program, not by the window system, reload the open count, so a count
    // started elsewhere appears when the window is opened again. If reading fails, m_take keeps
    // its previous value.
    if (!event->spontaneous()) {
        try {
            m_take = StockTake::openCount(m_data.DB());
        } catch (const DataSetError& e) {
            warn(e.message());
        }
        refresh();
        (m_take ? ui->Lettura : ui->Posizioni)->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void TCountForm::startCount()
{
    // Only one count at a time: while one is loaded, starting does nothing.
    if (m_take)
        return;
    try {
        m_take = StockTake::start(
            m_data.DB(),
            {listOf(ui->Posizioni->text()), listOf(ui->Tipologie->text()), listOf(ui->Gruppi->text())},
            m_data.clock().now());
        // start gives 0 while another count is open, so the window loads that count instead of
        // showing none.
        if (!m_take) // another window or program began one meanwhile
            m_take = StockTake::openCount(m_data.DB());
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
    ui->Lettura->setFocus(Qt::OtherFocusReason);
}

qint64 TCountForm::cardOf(const QString& code)
{
    // A bottle tag names its card directly, even a card outside the count, which addOne then
    // refuses. Otherwise the first loaded line with exactly that code wins, and a code no line has
    // gives 0.
    const qint64 tagged = CardTag::parse(code).value_or(0);
    if (tagged)
        return tagged;
    for (const StockTake::Line& l : m_lines)
        if (l.code == code)
            return l.cardId;
    return 0;
}

void TCountForm::scan(const QString& code)
{
    if (!m_take)
        return;
    try {
        const qint64 card = cardOf(code);
        // For an unknown code, or a card outside the count, the code is shown and the method
        // returns without a refresh, since nothing was stored.
        if (!card || !StockTake::addOne(m_data.DB(), m_take, card)) {
            warn(m_data.traduci(QStringLiteral("[INV_NON_IN_CONTA]")).arg(code));
            return;
        }
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
}

void TCountForm::countEdited(int row, const QString& text)
{
    // The row comes from the model. A row outside m_lines is ignored rather than indexed.
    if (row < 0 || row >= m_lines.size())
        return;
    bool ok = false;
    // The text is read in the window's locale, so "2,5" in a comma-decimal locale is 2.5. A
    // negative or unreadable count is refused, and the refresh that follows puts the stored value
    // back in the cell.
    const double count = locale().toDouble(text.trimmed(), &ok);
    try {
        if (ok && count >= 0)
            StockTake::setCount(m_data.DB(), m_take, m_lines[row].cardId, count);
        else
            warn(m_data.traduci(QStringLiteral("   [MSG_VALORE_ERRATO]   ")) + QLatin1Char('\n') + text);
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
}

void TCountForm::importFile()
{
    if (!m_take || !openFileName)
        return;
    const QString path = openFileName(this, AutoAccelerators::title(ui->BtnImporta->text()),
                                      QStringLiteral("CSV (*.csv *.txt);;* (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(path + QLatin1Char('\n') + file.errorString());
        return;
    }
    // Resolver for CountFile. For a plain code it returns the card of every loaded line carrying
    // that code, so a code shared by two cards gives two ids. For a tag it returns only the tagged
    // card, and only if the card is in the count. It returns nothing when neither applies.
    const CountFile::Result result = CountFile::read(file.readAll(), [this](const QString& code) {
        const qint64 card = cardOf(code);
        QVector<qint64> ids;
        for (const StockTake::Line& l : m_lines)
            if (l.cardId == card || (!CardTag::parse(code).value_or(0) && l.code == code && l.cardId != card))
                ids << l.cardId;
        return ids;
    });
    // A file with any unknown or duplicate code, or any bad line, is refused whole. Its problems
    // are listed, and no count from it is written.
    if (!result.usable()) {
        QStringList problems;
        for (const QString& code : result.unknown)
            problems << m_data.traduci(QStringLiteral("[INV_SCONOSCIUTO]")).arg(code);
        for (const QString& code : result.duplicates)
            problems << m_data.traduci(QStringLiteral("[INV_DOPPIO]")).arg(code);
        for (const QString& line : result.badLines)
            problems << m_data.traduci(QStringLiteral("[INV_RIGA_ERRATA]")).arg(line);
        warn(path + QLatin1Char('\n') + problems.join(QLatin1Char('\n')) + QLatin1Char('\n') +
             m_data.traduci(QStringLiteral("[INV_FILE_NON_USATO]")));
        return;
    }
    try {
        Database& db = m_data.DB();
        // All of the file's counts go in one transaction: if any setCount fails, the earlier ones
        // are rolled back, and the error is rethrown to the outer catch to be shown.
        db.transaction();
        try {
            for (const CountFile::Entry& e : result.entries)
                StockTake::setCount(db, m_take, e.cardId, e.count);
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
}

void TCountForm::postCount()
{
    if (!m_take)
        return;
    // The number of differing cards asked about comes from the lines as last loaded, not from a
    // fresh read.
    const StockTake::Totals totals = StockTake::totals(m_lines);
    if (!ask(m_data.traduci(QStringLiteral("[INV_CONFERMA_REGISTRA]")).arg(totals.differing)))
        return;
    try {
        const StockTake::Posting posting = StockTake::post(m_data, m_take);
        // The outcome is shown through warn: how many corrections were made, then the refused
        // cards and the cards changed meanwhile, each by description.
        QString text = m_data.traduci(QStringLiteral("[INV_REGISTRATE]")).arg(posting.made);
        if (!posting.refused.isEmpty())
            text += QLatin1Char('\n') + m_data.traduci(QStringLiteral("[INV_RIFIUTATE]")) +
                    QLatin1Char('\n') + posting.refused.join(QLatin1Char('\n'));
        if (!posting.changedMeanwhile.isEmpty())
            text += QLatin1Char('\n') + m_data.traduci(QStringLiteral("[INV_CAMBIATE]")) +
                    QLatin1Char('\n') + posting.changedMeanwhile.join(QLatin1Char('\n'));
        warn(text);
        // m_take is cleared only when the post succeeds. A failed post leaves the count open, to
        // be posted again.
        m_take = 0;
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
}

void TCountForm::abandonCount()
{
    // Without a messenger, ask answers no, so nothing is abandoned.
    if (!m_take || !ask(m_data.traduci(QStringLiteral("[INV_CONFERMA_ABBANDONA]"))))
        return;
    try {
        StockTake::abandon(m_data.DB(), m_take);
        m_take = 0;
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    refresh();
}

void TCountForm::refresh()
{
    try {
        // A failed load empties the grid but keeps m_take, so the counting controls stay enabled.
        m_lines = m_take ? StockTake::lines(m_data.DB(), m_take) : QVector<StockTake::Line>();
    } catch (const DataSetError& e) {
        m_lines.clear();
        warn(e.message());
    }
    m_filling = true;
    const QLocale here = locale();
    const auto number = [&here](double v) { return here.toString(v, 'f', QLocale::FloatingPointShortest); };
    m_model->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const StockTake::Line& l = m_lines[r];
        // An uncounted line shows blank count, difference and value, so it is not confused with a
        // count of 0. Quantities use their shortest form, for example 10 rather than 10.000000,
        // and values always have two decimals.
        const QStringList cells{l.position,
                                l.code,
                                l.description,
                                l.vintage,
                                number(l.snapshot),
                                l.isCounted ? number(l.counted) : QString(),
                                l.isCounted ? number(l.difference()) : QString(),
                                l.isCounted ? here.toString(l.valueDifference(), 'f', 2) : QString()};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QStandardItem(cells[c]);
            item->setEditable(c == Counted);
            if (c >= Snapshot)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_model->setItem(r, c, item);
        }
    }
    m_filling = false;
    ui->Griglia->resizeColumnsToContents();
    const StockTake::Totals t = StockTake::totals(m_lines);
    ui->Totali->setText(m_data.traduci(QStringLiteral("[INV_TOTALI]"))
                            .arg(t.cards)
                            .arg(t.counted)
                            .arg(t.differing)
                            .arg(number(t.difference), here.toString(t.valueDifference, 'f', 2)));
    // The start group is usable only without a count; scanning, printing, importing, posting and
    // abandoning only with one.
    ui->GroupInizio->setEnabled(!m_take);
    for (QWidget* w : {static_cast<QWidget*>(ui->Lettura), static_cast<QWidget*>(ui->BtnStampa),
                       static_cast<QWidget*>(ui->BtnImporta),
                       static_cast<QWidget*>(ui->BtnRegistra), static_cast<QWidget*>(ui->BtnAbbandona)})
        w->setEnabled(m_take != 0);
}

void TCountForm::warn(const QString& text)
{
    // Without a messenger, warnings are silently dropped.
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}

bool TCountForm::ask(const QString& text)
{
    Messenger* msg = m_data.messenger();
    // Without a messenger, every question is answered no.
    return msg && msg->question(text);
}
