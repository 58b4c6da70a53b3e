/*
 * An import window that owns one ImportSession per opened file and drives it through reading,
 * choosing a format, planning and applying. It shows the resulting plan through ImportPlanModel.
 * Changing the format combo, the match combo or any mapping combo reruns rebuild(), which picks
 * the format and makes a new plan. m_filling is raised while code fills those combos, so their
 * change signals do not trigger rebuilds. Long steps run between setBusy(true) and setBusy(false),
 * and step() pumps events so Stop or closing can set m_stopRequested.
 */
#include "CsvImportDialog.h"

#include "ui_CsvImportDialog.h"

#include "CellarData.h"
#include "CsvFormat.h"
#include "ImportPlanModel.h"
#include "ImportSession.h"
#include "MappedCsvFormat.h"
#include "Messenger.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>

CsvImportDialog::CsvImportDialog(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CsvImportDialog>()), m_data(data)
{
    ui->setupUi(this);
    // The default picker; it can be replaced before choose() is called.
    chooseFile = [this](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, windowTitle(), QString(),
                                            QStringLiteral("CSV (*.csv *.txt);;* (*)"));
    };
    m_model = new ImportPlanModel([this](const QString& key) { return m_data.traduci(key); }, this);
    ui->previewView->setModel(m_model);
    ui->previewView->verticalHeader()->hide();
    ui->previewView->horizontalHeader()->setStretchLastSection(false);
    ui->mapTable->setColumnCount(2);
    ui->mapTable->horizontalHeader()->setStretchLastSection(true);
    ui->mapTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->mapTable->verticalHeader()->hide();
    // The .ui texts are keys, so they are translated before the window is first shown.
    translate();
    ui->mapBox->hide();
    ui->progress->hide();
    ui->btnStop->hide();
    ui->lblProgress->hide();
    ui->btnImport->setEnabled(false);
    ui->btnSetAction->setEnabled(false);

    connect(ui->btnChoose, &QPushButton::clicked, this, &CsvImportDialog::choose);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnStop, &QPushButton::clicked, this, &CsvImportDialog::stop);
    connect(ui->btnImport, &QPushButton::clicked, this, &CsvImportDialog::importRows);
    connect(ui->btnSetAction, &QPushButton::clicked, this, [this] {
        setActionForSelection(static_cast<ImportPlan::Action>(ui->cbAction->currentData().toInt()));
    });
    // The format and match combos rebuild only while a session is open, and not while code is
    // filling them.
    connect(ui->cbFormat, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling && m_session)
            rebuild();
    });
    connect(ui->cbMatch, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling && m_session)
            rebuild();
    });
}

CsvImportDialog::~CsvImportDialog() = default;

QString CsvImportDialog::tr_(const QString& key) const
{
    return m_data.traduci(key).trimmed();
}

void CsvImportDialog::warn(const QString& text)
{
    if (Messenger* m = m_data.messenger())
        m->warning(text);
}

void CsvImportDialog::translate()
{
    // Each caption holds its key in the .ui file and is replaced by its translation.
    setWindowTitle(tr_(windowTitle()));
    ui->previewView->setAccessibleName(windowTitle());
    ui->mapBox->setTitle(tr_(ui->mapBox->title()));
    for (QLabel* l : {ui->lblFile, ui->lblFormat, ui->lblMatch, ui->lblAction})
        l->setText(tr_(l->text()));
    for (QPushButton* b : {ui->btnChoose, ui->btnSetAction, ui->btnStop, ui->btnImport, ui->btnClose})
        b->setText(tr_(b->text()));
    m_filling = true;
    // The item order must follow CsvFormat::Kind, since rebuild() casts the current index to that
    // enum.
    for (const char* key : {"[CSV_FORMATO_AUTO]", "[CSV_FORMATO_SORVENA]", "[CSV_FORMATO_CELLARTRACKER]",
                            "[CSV_FORMATO_VIVINO]", "[CSV_FORMATO_MAPPATO]"})
        ui->cbFormat->addItem(tr_(QLatin1String(key)));
    // Likewise, rebuild() casts this combo's index to CardMatcher::By, so the order must match
    // that enum.
    for (const char* key :
         {"[CSV_ABBINA_AUTO]", "[CSV_ABBINA_CODICE]", "[CSV_ABBINA_DESCRIZIONE]", "[CSV_ABBINA_NESSUNO]"})
        ui->cbMatch->addItem(tr_(QLatin1String(key)));
    for (ImportPlan::Action a : {ImportPlan::Action::New, ImportPlan::Action::Update,
                                 ImportPlan::Action::Unchanged, ImportPlan::Action::Skip})
        ui->cbAction->addItem(tr_(ImportPlan::actionKey(a)), int(a));
    // Index 3 is Skip, the last action added.
    ui->cbAction->setCurrentIndex(3);
    m_filling = false;
    ui->mapTable->setHorizontalHeaderLabels(
        {tr_(QStringLiteral("[CSV_COLONNA_FILE]")), tr_(QStringLiteral("[CSV_COLONNA_SCHEDA]"))});
}

void CsvImportDialog::choose()
{
    if (m_busy || !chooseFile)
        return;
    const QString path = chooseFile(this);
    if (!path.isEmpty())
        openFile(path);
}

bool CsvImportDialog::step(qint64 done, qint64 total)
{
    ui->progress->setMaximum(1000);
    // Maps progress onto 0..1000, so 250 done of 1000 gives 250; a total of 0 shows 0.
    ui->progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
    // Lets clicks on Stop and Close run, and these set m_stopRequested for the return below.
    QCoreApplication::processEvents();
    return !m_stopRequested;
}

void CsvImportDialog::setBusy(bool busy, const QString& what)
{
    m_busy = busy;
    // Cleared on both start and end, so a stop request never carries over into the next step.
    m_stopRequested = false;
    ui->lblProgress->setText(what);
    ui->lblProgress->setVisible(busy);
    ui->progress->setVisible(busy);
    ui->btnStop->setVisible(busy);
    ui->progress->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btnChoose, ui->cbFormat, ui->cbMatch, ui->mapTable,
                                                      ui->btnSetAction, ui->btnImport, ui->btnClose})
        w->setEnabled(!busy);
    if (busy)
        ui->btnStop->setFocus();
}

bool CsvImportDialog::openFile(const QString& path)
{
    ui->fileEdit->setText(QDir::toNativeSeparators(path));
    ui->lblSummary->clear();
    // The model lets go of the old session before the assignment below destroys it.
    m_model->setSession(nullptr);
    m_session = std::make_unique<ImportSession>(m_data.DB(),
                                                [this](const QString& key) { return m_data.traduci(key); });
    m_session->setProgress(callback());
    setBusy(true, tr_(QStringLiteral("[CSV_LETTURA]")));
    const bool read = m_session->readFile(path);
    setBusy(false);
    if (!read) {
        const QString error = m_session->error();
        // A file that cannot be read leaves no session, so later format or match changes do
        // nothing.
        m_session.reset();
        ui->btnImport->setEnabled(false);
        warn(error);
        return false;
    }
    m_filling = true;
    // Reset to Auto under m_filling so the combo signal does not rebuild; the single rebuild
    // follows.
    ui->cbFormat->setCurrentIndex(int(CsvFormat::Kind::Auto));
    m_filling = false;
    rebuild();
    // rebuild() keeps the session, so this is true once the file has been read, even when no plan
    // could be made.
    return m_session != nullptr;
}

QVector<int> CsvImportDialog::mappingFromTable() const
{
    QVector<int> m;
    for (int r = 0; r < ui->mapTable->rowCount(); ++r) {
        auto* box = qobject_cast<QComboBox*>(ui->mapTable->cellWidget(r, 1));
        // One entry per file column: the chosen card column, or -1 when that column is not
        // imported.
        m << (box ? box->currentData().toInt() : -1);
    }
    return m;
}

void CsvImportDialog::fillMapping()
{
    // The mapping table appears only while the chosen format is the hand-mapped one.
    auto* mapped = dynamic_cast<MappedCsvFormat*>(m_session->format());
    ui->mapBox->setVisible(mapped != nullptr);
    if (!mapped)
        return;
    const QStringList& header = m_session->table().header;
    const TableDef& cards = CsvFormat::cards();
    m_filling = true;
    ui->mapTable->setRowCount(int(header.size()));
    for (int r = 0; r < header.size(); ++r) {
        ui->mapTable->setItem(r, 0, new QTableWidgetItem(header[r]));
        auto* box = new QComboBox(ui->mapTable);
        box->addItem(tr_(QStringLiteral("[CSV_NON_IMPORTARE]")), -1);
        // Card column 0 is not offered; the first item, -1, stands for not importing.
        for (int c = 1; c < cards.fields.size(); ++c)
            box->addItem(cards.fields[c].captionKey.isEmpty() ? cards.fields[c].name
                                                              : tr_(cards.fields[c].captionKey),
                         c);
        // A file column with no mapping, or with one not in the list, falls back to the first
        // item.
        box->setCurrentIndex(std::max(0, box->findData(mapped->mapping().value(r, -1))));
        box->setAccessibleName(header[r]);
        // Any change of a mapping rebuilds the plan with the table's current choices.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                rebuild();
        });
        ui->mapTable->setCellWidget(r, 1, box);
    }
    m_filling = false;
}

void CsvImportDialog::rebuild()
{
    if (!m_session)
        return;
    const auto kind = static_cast<CsvFormat::Kind>(ui->cbFormat->currentIndex());
    // The user's own mapping stays while the format is still to be recognised or mapped by hand.
    const bool keepMapping = (kind == CsvFormat::Kind::Mapped || kind == CsvFormat::Kind::Auto) &&
                             m_session->format() && m_session->format()->kind() == CsvFormat::Kind::Mapped &&
                             ui->mapBox->isVisible();
    // The preview and buttons are emptied first, so no stale plan stays visible or importable if a
    // later step fails.
    m_model->setSession(nullptr);
    ui->btnImport->setEnabled(false);
    ui->btnSetAction->setEnabled(false);
    if (!m_session->chooseFormat(kind, keepMapping ? mappingFromTable() : QVector<int>())) {
        ui->lblNote->setText(m_session->error());
        // While a format is still set, the mapping table is refilled so that it can be corrected.
        if (m_session->format())
            fillMapping();
        return;
    }
    fillMapping();
    setBusy(true, tr_(QStringLiteral("[CSV_LETTURA]")));
    const bool planned = m_session->makePlan(static_cast<CardMatcher::By>(ui->cbMatch->currentIndex()));
    setBusy(false);
    if (!planned) {
        ui->lblNote->setText(m_session->error());
        return;
    }
    showPlan();
}

void CsvImportDialog::showPlan()
{
    m_model->setSession(m_session.get());
    ui->previewView->resizeColumnsToContents();
    QString note = tr_(QStringLiteral("[CSV_FORMATO]")) + QStringLiteral(": ") +
                   tr_(m_session->format()->nameKey()) + QStringLiteral(" (") + m_session->table().encoding +
                   QStringLiteral(")");
    if (!m_session->format()->holdsStock())
        note += QLatin1Char('\n') + tr_(QStringLiteral("[CSV_NOTA_SENZA_BOTTIGLIE]"));
    ui->lblNote->setText(note + QLatin1Char('\n') + m_session->summary());
    const ImportPlan::Counts k = m_session->plan().counts();
    // Import needs at least one row to add or update; a plan of only unchanged or skipped rows
    // cannot be written.
    ui->btnImport->setEnabled(k.added + k.updated > 0);
    ui->btnSetAction->setEnabled(true);
}

void CsvImportDialog::setActionForSelection(ImportPlan::Action action)
{
    if (!m_session || m_busy)
        return;
    const QModelIndexList rows = ui->previewView->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        if (m_session->plan().setAction(i.row(), action))
            m_model->rowsChanged(i.row(), i.row());
    showPlan();
}

bool CsvImportDialog::importRows()
{
    if (!m_session || m_busy)
        return false;
    const ImportPlan::Counts k = m_session->plan().counts();
    if (k.added + k.updated == 0)
        return false;
    Messenger* m = m_data.messenger();
    // Without a messenger nothing is asked and nothing is written; the question text takes the add
    // and update counts.
    if (!m || !m->question(tr_(QStringLiteral("[CSV_CONFERMA]")).arg(k.added).arg(k.updated)))
        return false;
    setBusy(true, tr_(QStringLiteral("[CSV_IMPORTAZIONE]")));
    // One reading of the clock gives both the day and the time, so they always agree.
    const QDateTime now = m_data.clock().now();
    const bool written = m_session->apply(now.date(), now);
    setBusy(false);
    if (!written) {
        ui->lblSummary->setText(m_session->error());
        warn(m_session->error());
        return false;
    }
    // The windows show the cellar through the data sets: they read it again, and the value lists
    // take in the new producers, regions and the rest.
    for (DataSet* set : {&m_data.Schede(), &m_data.giornale()})
        if (set->isOpen())
            set->refresh();
    m_data.refillValueLists();
    const ImportApplier::Result& r = m_session->result();
    ui->lblSummary->setText(
        m_session->summary() + QLatin1Char('\n') +
        tr_(QStringLiteral("[CSV_FATTO]")).arg(r.added).arg(r.updated).arg(r.movements) + QLatin1Char('\n') +
        tr_(QStringLiteral("[CSV_LOG_SCRITTO]")).arg(QDir::toNativeSeparators(m_session->logFile())));
    // Disabled after a write so the same plan cannot be applied twice.
    ui->btnImport->setEnabled(false);
    ui->btnSetAction->setEnabled(false);
    return true;
}

void CsvImportDialog::reject()
{
    if (m_busy) {
        // The running step sees the request at its next step() call; the window stays open until
        // then.
        m_stopRequested = true;
        return;
    }
    QDialog::reject();
}

QString CsvImportDialog::summaryText() const
{
    return ui->lblSummary->text();
}
