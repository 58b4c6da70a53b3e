/*
 * Dialog for browsing the statistics: the user picks a day range, a period and a split. While the
 * dialog is visible, each change reruns Statistics::compute into m_lines, and refresh fills the
 * table model from a StatisticsTable and redraws a stacked bar chart of bottles out. Export writes
 * the same lines as CSV through the replaceable saveFileName chooser, and printing goes to the
 * print callback with the current choices. The first query runs from showEvent, so nothing is read
 * before the dialog is shown.
 */
#include "TStatisticsForm.h"

#include "ui_TStatisticsForm.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DataSetError.h"
#include "Messenger.h"
#include "StatisticsTable.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSaveFile>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Groups drawn each in its own colour; the rest share one bar part.
constexpr int kDrawnGroups = 8;
} // namespace

TStatisticsForm::TStatisticsForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TStatisticsForm>()), m_data(data)
{
    ui->setupUi(this);
    // Replaces the default flags with exactly these: a title bar, a close button and a maximize
    // button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    // The title and captions set in the form are translation keys and are translated here.
    setWindowTitle(tr(windowTitle()));
    for (QLabel* label : {ui->LabelDa, ui->LabelA, ui->LabelPer, ui->LabelDividi})
        label->setText(AutoAccelerators::plain(tr(label->text())));
    for (QPushButton* button : {ui->BtnStampa, ui->BtnEsporta, ui->BtnChiudi})
        button->setText(AutoAccelerators::plain(tr(button->text())));
    AutoAccelerators::assign(
        {ui->LabelDa, ui->LabelA, ui->LabelPer, ui->LabelDividi, ui->BtnStampa, ui->BtnEsporta, ui->BtnChiudi});
    // Accessible names use the texts without accelerator marks; each date box's inner line edit
    // gets the same name as its box.
    ui->DaData->setAccessibleName(AutoAccelerators::plain(ui->LabelDa->text()));
    ui->DaData->lineEdit()->setAccessibleName(ui->DaData->accessibleName());
    ui->AData->setAccessibleName(AutoAccelerators::plain(ui->LabelA->text()));
    ui->AData->lineEdit()->setAccessibleName(ui->AData->accessibleName());
    ui->Periodo->setAccessibleName(AutoAccelerators::plain(ui->LabelPer->text()));
    ui->Suddivisione->setAccessibleName(AutoAccelerators::plain(ui->LabelDividi->text()));
    ui->Tabella->setAccessibleName(windowTitle());
    ui->BtnStampa->setAccessibleName(AutoAccelerators::plain(ui->BtnStampa->text()));
    ui->BtnEsporta->setAccessibleName(AutoAccelerators::plain(ui->BtnEsporta->text()));
    ui->BtnChiudi->setAccessibleName(AutoAccelerators::plain(ui->BtnChiudi->text()));
    ui->DaData->setCalendarHint(tr(QStringLiteral("[HINT_CALENDARIO]")));
    ui->AData->setCalendarHint(tr(QStringLiteral("[HINT_CALENDARIO]")));

    // Month comes first and is therefore the initial choice. Each item carries its enum value as
    // data, which refresh reads back, so the list order need not follow the enum's.
    const QList<QPair<const char*, Statistics::Period>> periods{
        {"[STAT_MESE]", Statistics::Period::Month},
        {"[STAT_TRIMESTRE]", Statistics::Period::Quarter},
        {"[STAT_ANNO]", Statistics::Period::Year},
        {"[STAT_INTERO]", Statistics::Period::Whole}};
    for (const auto& [key, period] : periods)
        ui->Periodo->addItem(tr(QLatin1String(key)), int(period));
    // No split comes first and is the initial choice.
    const QList<QPair<const char*, Statistics::Split>> splits{
        {"[STAT_NESSUNA]", Statistics::Split::None},   {"[MOTIVO]", Statistics::Split::Reason},
        {"[TIPOLOGIA]", Statistics::Split::Type},      {"[REGIONE]", Statistics::Split::Region},
        {"[PRODUTTORE]", Statistics::Split::Producer}, {"[FORNITORE]", Statistics::Split::Supplier}};
    for (const auto& [key, split] : splits)
        ui->Suddivisione->addItem(AutoAccelerators::plain(tr(QLatin1String(key))), int(split));

    m_model = new QStandardItemModel(this);
    ui->Tabella->setModel(m_model);
    ui->Tabella->verticalHeader()->hide();
    // Each row is a fixed 6 pixels taller than a line of the dialog's font.
    ui->Tabella->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    // The chart view fills the placeholder widget through a margin-free layout.
    m_chart = new QChartView(ui->Grafico);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(220);
    m_chart->setAccessibleName(tr(QStringLiteral("[STAT_BOTTIGLIE_USCITE]")));
    auto* chartLayout = new QVBoxLayout(ui->Grafico);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(m_chart);

    // The current year so far: what an owner asks first.
    const QDate today = m_data.clock().now().date();
    // For example, a today of 2026-05-14 gives a range from 2026-01-01 to 2026-05-14. Setting the
    // dates before the connections below keeps them from triggering a refresh.
    ui->DaData->setDate(QDate(today.year(), 1, 1));
    ui->AData->setDate(today);

    // Changes made while the dialog is hidden are not queried; the next show refreshes with them.
    const auto again = [this] {
        if (isVisible())
            refresh();
    };
    connect(ui->DaData, &DateBox::dateChanged, this, again);
    connect(ui->AData, &DateBox::dateChanged, this, again);
    connect(ui->Periodo, &QComboBox::currentIndexChanged, this, again);
    connect(ui->Suddivisione, &QComboBox::currentIndexChanged, this, again);
    connect(ui->BtnEsporta, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(ui->BtnStampa, &QPushButton::clicked, this, [this] {
        // print is optional; when it is unset the button does nothing. It receives the widgets'
        // current values, not m_lines.
        if (print)
            print(ui->DaData->date(), ui->AData->date(), Statistics::Period(ui->Periodo->currentData().toInt()),
                  Statistics::Split(ui->Suddivisione->currentData().toInt()));
    });
    connect(ui->BtnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    // The default chooser; it can be replaced, and exportCsv does nothing while it is empty.
    saveFileName = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
}

// Defined here, where the generated Ui class is complete, as the unique_ptr that holds it
// requires.
TStatisticsForm::~TStatisticsForm() = default;

void TStatisticsForm::showEvent(QShowEvent* event)
{
    // Only shows requested by the program refresh; a spontaneous one, such as the window system
    // restoring the window, keeps the lines already shown.
    if (!event->spontaneous())
        refresh();
    QDialog::showEvent(event);
}

void TStatisticsForm::refresh()
{
    const auto period = Statistics::Period(ui->Periodo->currentData().toInt());
    const auto split = Statistics::Split(ui->Suddivisione->currentData().toInt());
    try {
        m_lines = Statistics::compute(m_data.DB(), ui->DaData->date(), ui->AData->date(), period, split);
    } catch (const DataSetError& e) {
        // After a failed query the table still appears, holding just a totals row of zeros.
        m_lines.clear();
        warn(e.message());
    }
    const StatisticsTable table(m_lines, split, [this](const QString& t) { return m_data.traduci(t); });
    // clear also drops the header labels, so they are set again below.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(table.header());
    const QVector<QStringList> rows = table.rows(locale());
    for (int r = 0; r < rows.size(); ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QStandardItem(rows[r][c]);
            // Columns from the third on hold numbers and are right aligned.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The last row is always the totals row that rows appends.
            if (r == rows.size() - 1) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            items << item;
        }
        m_model->appendRow(items);
    }
    ui->Tabella->resizeColumnsToContents();
    drawChart();
}

// Bottles out per period, a bar part per group; the groups with the most bottles get their own colour.
void TStatisticsForm::drawChart()
{
    // The lines were computed for this same split, because any change to the split while the
    // dialog is visible reruns refresh first.
    const auto split = Statistics::Split(ui->Suddivisione->currentData().toInt());
    const StatisticsTable table(m_lines, split, [this](const QString& t) { return m_data.traduci(t); });
    // A month under its bar in the locale's short name, so that a year's twelve bars keep legible labels.
    const auto label = [this](const QString& period) {
        if (period.isEmpty())
            return m_data.traduci(QStringLiteral("[STAT_INTERO]"));
        // A month key such as "2026-05" becomes the locale's short month name and the year's last
        // two digits, "May 26" in English; quarter and year keys are shown as they are.
        if (period.size() == 7 && period.at(4) == QLatin1Char('-'))
            return locale().monthName(period.mid(5).toInt(), QLocale::ShortFormat) + QLatin1Char(' ') + period.mid(2, 2);
        return period;
    };
    // Periods keep their order of first appearance, which is compute's period order.
    QStringList periods;
    QMap<QString, double> groupSizes;
    for (const Statistics::Line& l : m_lines) {
        const QString p = label(l.period);
        if (!periods.contains(p))
            periods << p;
        // Sizes are summed per raw group key across all periods.
        groupSizes[l.group] += l.bottlesOut;
    }
    QList<QPair<double, QString>> bySize;
    for (auto it = groupSizes.cbegin(); it != groupSizes.cend(); ++it)
        bySize << qMakePair(-it.value(), it.key());
    std::sort(bySize.begin(), bySize.end());
    QStringList drawn;
    for (int i = 0; i < bySize.size() && i < kDrawnGroups; ++i)
        drawn << bySize[i].second;
    const QString others = m_data.traduci(QStringLiteral("[STAT_ALTRI]"));
    QMap<QString, QVector<double>> values;
    for (const Statistics::Line& l : m_lines) {
        const QString p = label(l.period);
        // Groups beyond the first eight all add into one set under the translated others word.
        const QString name = drawn.contains(l.group) ? table.groupName(l.group) : others;
        QVector<double>& v = values[name];
        // periods is complete by now, so resize only fills a new vector with zeros and leaves a
        // filled one as it is.
        v.resize(periods.size());
        v[periods.indexOf(p)] += l.bottlesOut;
    }
    auto* series = new QStackedBarSeries;
    // The map is ordered by display name, so the bar parts are stacked in that order.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        auto* set = new QBarSet(split == Statistics::Split::None
                                    ? m_data.traduci(QStringLiteral("[STAT_BOTTIGLIE_USCITE]"))
                                    : it.key());
        for (double v : it.value())
            *set << v;
        series->append(set);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->setTitle(m_data.traduci(QStringLiteral("[STAT_BOTTIGLIE_USCITE]")));
    auto* axisX = new QBarCategoryAxis;
    axisX->append(periods);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    // Axis labels are shown as whole numbers.
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setVisible(split != Statistics::Split::None);
    chart->legend()->setAlignment(Qt::AlignRight);
    // setChart releases the previous chart without deleting it, so the old chart, starting with
    // the view's initial one, is deleted after the swap.
    QChart* old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

void TStatisticsForm::exportCsv()
{
    if (!saveFileName)
        return;
    const QString path =
        saveFileName(this, AutoAccelerators::title(ui->BtnEsporta->text()), QStringLiteral("CSV (*.csv)"));
    // An empty path means the choice was cancelled.
    if (path.isEmpty())
        return;
    // Exports the lines of the last refresh; no new query runs.
    const StatisticsTable table(m_lines, Statistics::Split(ui->Suddivisione->currentData().toInt()),
                                [this](const QString& t) { return m_data.traduci(t); });
    // QSaveFile writes to a separate file and replaces the target only on commit, so a failed
    // write leaves an existing file untouched; the warning gives the path and the error text.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(table.csv()) < 0 || !file.commit())
        warn(m_data.traduci(QStringLiteral("[MSG_ESPORTA_ERRORE]")) + QLatin1Char('\n') + path +
             QLatin1Char('\n') + file.errorString());
}

void TStatisticsForm::warn(const QString& text)
{
    // Without a messenger the warning is dropped.
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}
