#include "TMainForm.h"

#include "ui_TMainForm.h"

#include "AccessConversionOffer.h"
#include "AccessFile.h"
#include "AutoAccelerators.h"
#include "CellarDesignerHost.h"
#include "CellarStartup.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "DeliveredPrints.h"
#include "LanguageFiles.h"
#include "LanguageSetup.h"
#include "MenuCaptions.h"
#include "EngineChoice.h"
#include "ErrorHandler.h"
#include "PrintCatalogue.h"
#include "ProgramDataDir.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "PrintPreviewFlow.h"
#include "LabelStartDialog.h"
#include "WineListPage.h"
#include "StorageErrorText.h"
#include "SystemDesignerDialogs.h"
#include "TCountForm.h"
#include "TOrdersForm.h"
#include "TJournalForm.h"
#include "TStatisticsForm.h"
#include "OperationsPrints.h"
#include "TManutenzioneForm.h"
#include "TSelezioneForm.h"
#include "StartPage.h"
#include "SystemDesktop.h"
#include "TSplashForm.h"
#include "TfrmInOut.h"
#include "TfrmInfo.h"
#include "TfrmSorvena.h"
#include "WindowPlacement.h"
#include "WindowSizeKeeper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace {
const QString kDefaultSite = QStringLiteral("https://sorvena.example.org");
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), m_mymsg(this),
      m_desktop(&SystemDesktop::instance()), m_prints(std::make_unique<PrintCatalogue>(m_data))
{
    ui->setupUi(this);
    // The workspace shows the cellar picture over the system's workspace colour.
    ui->centralwidget->setAutoFillBackground(true);
    QPalette workspace = ui->centralwidget->palette();
    workspace.setBrush(QPalette::Window, QBrush(QPixmap(QStringLiteral(":/pictures/background.png"))));
    ui->centralwidget->setPalette(workspace);
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/strip.png")));
    ui->Image1->installEventFilter(this);
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));

    m_data.setMessenger(&m_mymsg);
    // A catalogue print whose template the working folder lacks prints with the delivered one.
    m_prints->setProgramTemplates(ProgramDataDir::file(QStringLiteral("templates")));
    m_data.setTranslator([this](const QString& text) { return m_translator.traduci(text); });
    // A sheet of labels asks where the first sheet starts and whether each wine prints one label.
    m_prints->setLabelQuestion([this](ReportEngine::LabelOptions& options) {
        int perSheet = 1;
        bool perBottle = false;
        for (const ReportPage& page : m_prints->report().pages) {
            if (page.labels.isSheet()) {
                perSheet = page.labels.perPage();
                perBottle = !page.labels.copies.trimmed().isEmpty();
                break;
            }
        }
        LabelStartDialog dialog([this](const QString& text) { return traduci(text); },
                                QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this);
        dialog.setOptions(options, perSheet, perBottle);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        options = dialog.options();
        return true;
    });

    // A print shows its first page while the rest is laid out, and can be stopped.
    m_printFlow = std::make_unique<PrintPreviewFlow>(
        [this](const QString& text) { return traduci(text); },
        [this]() -> QWidget* { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this; });
    m_prints->setPageReady(
        [this](const PreparedReport& soFar, bool laidOut) { return m_printFlow->pageReady(soFar, laidOut); });

    connect(ui->Archivio, &QAction::triggered, this, [this] { command([this] { ArchivioClick(); }); });
    connect(ui->Movimenti, &QAction::triggered, this, [this] { command([this] { MovimentiClick(); }); });
    connect(ui->Giornale1, &QAction::triggered, this, [this] { command([this] { Giornale1Click(); }); });
    connect(ui->Statistiche1, &QAction::triggered, this, [this] { command([this] { Statistiche1Click(); }); });
    connect(ui->Inventario1, &QAction::triggered, this, [this] { command([this] { Inventario1Click(); }); });
    connect(ui->Ordini1, &QAction::triggered, this, [this] { command([this] { Ordini1Click(); }); });
    connect(ui->Manutenzione1, &QAction::triggered, this,
            [this] { command([this] { Manutenzione1Click(); }); });
    connect(ui->Manuale1, &QAction::triggered, this, [this] { command([this] { Manuale1Click(); }); });
    connect(ui->SitoQuarvelde1, &QAction::triggered, this,
            [this] { command([this] { SitoQuarvelde1Click(); }); });
    connect(ui->Personalizzazionestampe1, &QAction::triggered, this,
            [this] { command([this] { Personalizzazionestampe1Click(); }); });
    connect(ui->CambioLingua, &QAction::triggered, this,
            [this] { command([this] { CambioLinguaClick(); }); });
    connect(ui->Informazioni1, &QAction::triggered, this,
            [this] { command([this] { Informazioni1Click(); }); });
    connect(ui->Uscita1, &QAction::triggered, this, [this] { command([this] { actFineExecute(); }); });
    setUpStartPage();
    // Room for the start page unless a placement of the user's says otherwise; within the screen.
    QSize start(900, 620);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableSize() - QSize(40, 60));
    resize(start.expandedTo(minimumSize()));
}

void TMainForm::setUpStartPage()
{
    m_start = new StartPage([this](const QString& text) { return traduci(text); }, ui->centralwidget);
    m_start->hide();
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(16, 12, 16, 12);
    holder->addWidget(m_start, 0, Qt::AlignLeft | Qt::AlignTop);
    holder->addStretch();
    ui->centralLayout->insertLayout(0, holder, 1);
    connect(m_start, &StartPage::cardsRequested, this,
            [this](QuickFilter::Kind kind) { command([this, kind] { showCards(kind); }); });
    connect(m_start, &StartPage::newCardRequested, this, [this] {
        command([this] {
            if (m_schede)
                m_schede->startWithNewCard();
            ArchivioClick();
        });
    });
    connect(m_start, &StartPage::movementsRequested, this, [this] { command([this] { MovimentiClick(); }); });
    connect(m_start, &StartPage::spreadsheetRequested, this, [this] {
        command([this] {
            if (m_schede)
                m_schede->importWines();
            FormActivate();
        });
    });
    connect(m_start, &StartPage::olderCellarRequested, this, [this] { command([this] { startOlderCellarImport(); }); });
    // Other programs' changes and this program's own reach the figures once things are quiet; a window
    // open over this one waits for its close (FormActivate reads them then).
    m_startRefresh = new QTimer(this);
    m_startRefresh->setSingleShot(true);
    m_startRefresh->setInterval(300);
    connect(m_startRefresh, &QTimer::timeout, this, [this] {
        if (!QApplication::activeModalWidget() && isVisible())
            refreshStartPage();
    });
    for (DataSet* set : {&m_data.Schede(), &m_data.giornale()}) {
        connect(set, &DataSet::rowsReset, m_startRefresh, qOverload<>(&QTimer::start));
        connect(set, &DataSet::rowChanged, m_startRefresh, qOverload<>(&QTimer::start));
    }
}

void TMainForm::refreshStartPage()
{
    if (!m_data.DB().isOpen())
        return;
    CellarSummary summary;
    if (!ErrorHandler::guard(m_mymsg,
                             [&] { summary = CellarSummary::read(m_data.DB(), m_data.clock().now().date()); }))
        return;
    m_start->setSummary(summary);
    m_start->show();
}

void TMainForm::showCards(QuickFilter::Kind kind)
{
    if (m_schede)
        m_schede->showQuickFilter(kind);
    ArchivioClick();
}

void TMainForm::startOlderCellarImport()
{
    // The importer is a program of its own beside this one; it asks for the old and the new folder.
    const QString importer = QCoreApplication::applicationDirPath() + QStringLiteral("/importazione");
    if (!QFileInfo(importer).isExecutable() || !QProcess::startDetached(importer, {}, m_percorso))
        m_mymsg.warning(traduci(QStringLiteral("[BENVENUTO_VECCHIO_MANCA]")) + QLatin1Char('\n') +
                        QDir::toNativeSeparators(importer));
}

TMainForm::~TMainForm()
{
    ErrorHandler::setStorageWords({});
}

void TMainForm::setDesktop(Desktop* desktop)
{
    m_desktop = desktop ? desktop : &SystemDesktop::instance();
}

void TMainForm::setWindows(TSelezioneForm* selezione, TfrmSorvena* schede, TManutenzioneForm* manutenzione,
                           TfrmInfo* info, TfrmInOut* inout)
{
    m_selezione = selezione;
    m_schede = schede;
    m_manutenzione = manutenzione;
    m_info = info;
    m_inout = inout;
    if (m_schede)
        m_schede->setCardSheetAction([this] { printCardSheet(); });
}

QMenu* TMainForm::printMenu() const
{
    return ui->Stampe1;
}

void TMainForm::command(const std::function<void()>& step)
{
    ErrorHandler::guard(m_mymsg, step);
}

bool TMainForm::FormCreate(TSplashForm* splash)
{
    // Windows scale through Qt's own high-DPI support, so there is no scaling step of our own.
    m_data.setFilterMode(QLatin1Char(' '));
    m_data.disconnect();
    m_percorso = QDir::currentPath() + QLatin1Char('/');
    // A cellar on a server: no file of the working folder to convert, keep or restore.
    const EngineChoice engine = EngineChoice::read(m_percorso);
    if (engine.isServer() || !engine.error().isEmpty())
        return startOnServer(engine);
    // Every database error from here on names the cellar and says in the user's words what to do.
    ErrorHandler::setStorageWords([this](const QString& engineText) {
        return StorageErrorText::text(m_percorso + CellarSchema::fileName(), engineText,
                                      [this](const QString& text) { return traduci(text); });
    });
    // A folder, pipe or device under the cellar's name is opened by nothing: a pipe would block the
    // start for good. Told once the language is known.
    const QString cellar = m_percorso + CellarSchema::fileName();
    const QFileInfo cellarInfo(cellar);
    const bool notAFile = cellarInfo.exists() && !cellarInfo.isFile();
    // An Access cellar that stays unconverted (declined, or the conversion failed and said why) is the
    // user's only copy: no backup, compaction or restore of the start-up may touch it.
    if (!notAFile && !AccessConversionOffer(m_mymsg).run(m_percorso) && AccessFile::isAccessFile(cellar))
        return false;
    ui->Image1->setStatusTip(siteAddress());
    ui->Image1->setToolTip(siteAddress());

    // The language comes first, so that every start-up message speaks the user's words.
    LanguageSetup(m_translator, m_mymsg).load();
    m_title = traduci(QStringLiteral("[TITOLO]"));
    m_mymsg.setCaption(m_title);
    if (notAFile) {
        m_mymsg.error(QDir::toNativeSeparators(cellar) + QStringLiteral("\n\n") +
                      traduci(QStringLiteral("[FILE_NON_REGOLARE]")));
        return false;
    }

    CellarStartup startup(m_data, m_mymsg, [this](const QString& text) { return traduci(text); }, m_percorso);
    if (!startup.keepFiles() || !startup.connect())
        return false;
    command([this] { buildPrintMenu(); });

    if (splash) {
        splash->translateCaptions([this](const QString& text) { return traduci(text); });
        splash->showSplash();
    }
    translateMenu();
    setWindowTitle(m_title);
    return ErrorHandler::guard(m_mymsg, [this] { m_data.openTables(); });
}

bool TMainForm::startOnServer(const EngineChoice& engine)
{
    LanguageSetup(m_translator, m_mymsg).load();
    m_title = traduci(QStringLiteral("[TITOLO]"));
    m_mymsg.setCaption(m_title);
    if (!engine.error().isEmpty()) {
        m_mymsg.error(engine.error() + QStringLiteral("\n\n") + traduci(QStringLiteral("[SERVER_SCELTA]")));
        return false;
    }
    ErrorHandler::setStorageWords([this](const QString& engineText) {
        return StorageErrorText::text(m_data.DB().describe(), engineText,
                                      [this](const QString& text) { return traduci(text); });
    });
    // When libpq's own files give no password: asked here, kept by the connection alone, never written.
    m_data.DB().askPassword = [this](const QString& server, const QString& database) {
        bool ok = false;
        const QString password =
            QInputDialog::getText(this, m_title, traduci(QStringLiteral("[SERVER_PASSWORD]")).arg(database + QStringLiteral(" (") + server + QLatin1Char(')')),
                                  QLineEdit::Password, QString(), &ok);
        return ok ? password : QString();
    };
    if (!ErrorHandler::guard(m_mymsg, [&] { m_data.connectToServer(engine.connection()); }))
        return false;
    command([this] { buildPrintMenu(); });
    translateMenu();
    setWindowTitle(m_title);
    return ErrorHandler::guard(m_mymsg, [this] { m_data.openTables(); });
}

void TMainForm::buildPrintMenu()
{
    // A cellar made by an older version gets the prints delivered since. One that cannot be written
    // just now (another program holds it) gets them at the next start; its own prints work meanwhile.
    try {
        DeliveredPrints::addMissing(m_data.DB());
    } catch (const DataSetError&) {
    }
    DataSet& stampe = m_data.stampe();
    m_data.intestazione().open();
    stampe.setSortTerms({QStringLiteral("[Ordine] ASC")});
    stampe.open();
    for (stampe.first(); !stampe.eof(); stampe.next()) {
        const int id = static_cast<int>(stampe.asInteger(QStringLiteral("ID")));
        QAction* item = ui->Stampe1->addAction(stampe.asString(QStringLiteral("Stampa")));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { command([this, id] { StampeClick(id); }); });
    }
    stampe.close();
    ui->Stampe1->addSeparator();
    QAction* page = ui->Stampe1->addAction(QStringLiteral("[MENU_CARTA_WEB]"));
    page->setObjectName(QStringLiteral("CartaWeb"));
    connect(page, &QAction::triggered, this, [this] { command([this] { wineListPageClick(); }); });
}

void TMainForm::wineListPageClick()
{
    const QSettings settings(m_percorso + QStringLiteral("sorvena.ini"), QSettings::IniFormat);
    const QString url = settings.value(QStringLiteral("WineList/Address")).toString().trimmed();
    const QString folder = m_percorso + QStringLiteral("web");
    const QString error = WineListPage::write(WineListPage::read(m_data.DB()),
                                              [this](const QString& text) { return traduci(text); }, QLocale(),
                                              url, folder);
    if (!error.isEmpty()) {
        m_mymsg.warning(traduci(QStringLiteral("[MSG_CARTA_WEB]")) + QLatin1Char('\n') + error);
        return;
    }
    m_desktop->openUrl(QUrl::fromLocalFile(folder + QStringLiteral("/index.html")));
}

void TMainForm::translateMenu()
{
    // The start page's accelerators keep clear of the menu bar's.
    m_start->retranslate(
        MenuCaptions::translate(ui->MainMenu->actions(), [this](const QString& text) { return traduci(text); }));
}

QString TMainForm::siteAddress() const
{
    // The project's address lives beside the database, so an installation can point elsewhere.
    const QSettings settings(m_percorso + QStringLiteral("sorvena.ini"), QSettings::IniFormat);
    const QString site = settings.value(QStringLiteral("Program/Site")).toString().trimmed();
    return site.isEmpty() ? kDefaultSite : site;
}

bool TMainForm::trasferisci(const QString& fromFolder, const QString& fromName, const QString& toFolder,
                            const QString& toName)
{
    const QString target = toFolder + (toName.isEmpty() ? fromName : toName);
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(fromFolder + fromName, temp))
        return false;
    QFile::remove(target);
    return QFile::rename(temp, target);
}

void TMainForm::FormActivate()
{
    // A window closed by a stop returns here after the cellar was closed: nothing is left to refresh.
    if (!m_data.DB().isOpen())
        return;
    command([this] { m_data.refillValueLists(); });
    refreshStartPage();
}

void TMainForm::ArchivioClick()
{
    if (m_schede) {
        m_schede->setDesktop(m_desktop);
        m_schede->setErrorHandler(
            [this](const std::function<void()>& step) { return ErrorHandler::guard(m_mymsg, step); });
        m_schede->exec();
    }
    FormActivate();
}

void TMainForm::MovimentiClick()
{
    DataSet& schede = m_data.Schede();
    schede.setFiltered(true);
    // The card table's filter is common state: it must not stay on whatever the window did.
    struct FilterOff
    {
        DataSet& set;
        Mymsg& msg;
        ~FilterOff()
        {
            try {
                set.setFiltered(false);
            } catch (...) {
                ErrorHandler::showCurrent(msg);
            }
        }
    } off{schede, m_mymsg};
    if (m_inout)
        m_inout->exec();
    FormActivate();
}

void TMainForm::StampeClick(int id)
{
    if (m_selezione)
        m_prints->StampeClick(id, m_percorso, *m_selezione,
                              [this](const PreparedReport& r) { previewReport(r); });
    m_printFlow->discard();
    FormActivate();
}

void TMainForm::printCardSheet()
{
    m_prints->printCardSheet(m_percorso, ProgramDataDir::file(QStringLiteral("templates/scheda.frf")),
                             [this](const PreparedReport& r) { previewReport(r); });
    m_printFlow->discard();
}

void TMainForm::previewReport(const PreparedReport& report)
{
    m_printFlow->show(report);
}

void TMainForm::Manutenzione1Click()
{
    DataSet& intestazione = m_data.intestazione();
    intestazione.edit();
    if (m_manutenzione)
        m_manutenzione->exec();
    // The window stores the row when it closes; a row still in editing would block the next opening.
    if (intestazione.isEditing())
        intestazione.cancel();
    FormActivate();
}

void TMainForm::Giornale1Click()
{
    if (!m_journal) {
        m_journal = new TJournalForm(m_data, this);
        WindowSizeKeeper::keep(m_journal, m_percorso + QStringLiteral("form.ini"), QStringLiteral("GIORNALE"));
    }
    m_journal->exec();
    FormActivate();
}

void TMainForm::Statistiche1Click()
{
    if (!m_statistics) {
        m_statistics = new TStatisticsForm(m_data, this);
        WindowSizeKeeper::keep(m_statistics, m_percorso + QStringLiteral("form.ini"), QStringLiteral("STATISTICHE"));
        m_statistics->print = [this](const QDate& from, const QDate& to, Statistics::Period period,
                                     Statistics::Split split) {
            const QString name = OperationsPrints::statisticsTemplate();
            command([&] {
                OperationsPrints::statistics(
                    *m_prints, m_data, ProgramDataDir::preferring(m_percorso + name, QStringLiteral("templates/") + name),
                    from, to, [this](const PreparedReport& r) { previewReport(r); }, period, split);
            });
        };
    }
    m_statistics->exec();
    FormActivate();
}

void TMainForm::Inventario1Click()
{
    if (!m_count) {
        m_count = new TCountForm(m_data, this);
        WindowSizeKeeper::keep(m_count, m_percorso + QStringLiteral("form.ini"), QStringLiteral("INVENTARIO"));
        m_count->printSheets = [this] {
            const QString name = OperationsPrints::countTemplate();
            command([&] {
                OperationsPrints::countSheet(
                    *m_prints, m_data, ProgramDataDir::preferring(m_percorso + name, QStringLiteral("templates/") + name),
                    [this](const PreparedReport& r) { previewReport(r); });
            });
        };
    }
    m_count->exec();
    FormActivate();
}

void TMainForm::Ordini1Click()
{
    if (!m_orders) {
        m_orders = new TOrdersForm(m_data, this);
        WindowSizeKeeper::keep(m_orders, m_percorso + QStringLiteral("form.ini"), QStringLiteral("ORDINI"));
        m_orders->showReport = [this](const PreparedReport& r) { previewReport(r); };
    }
    m_orders->exec();
    FormActivate();
}

void TMainForm::Manuale1Click()
{
    const QString manual = traduci(QStringLiteral("[MANUALE]"));
    m_desktop->openUrl(QUrl::fromLocalFile(ProgramDataDir::preferring(m_percorso + manual, manual)));
}

void TMainForm::SitoQuarvelde1Click()
{
    m_desktop->openUrl(QUrl(siteAddress()));
}

void TMainForm::Image1Click()
{
    SitoQuarvelde1Click();
}

void TMainForm::Personalizzazionestampe1Click()
{
    // The designer works on a copy of what the report component holds: before any print one empty page,
    // after a print that print's template, translated. Nothing comes back when it closes.
    CellarDesignerHost host(
        m_data, [this](const QString& text) { return traduci(text); },
        [this](const Report& report, const ReportDataSources& sources, QWidget*) {
            // An error must not cross the designer's own event loop.
            try {
                previewReport(ReportEngine(report, sources).prepare());
            } catch (const std::exception& e) {
                m_mymsg.warning(QString::fromUtf8(e.what()));
            }
        });
    ReportDesigner designer(&host, &DesignerDialogs::system(), this);
    designer.setFolder(m_percorso);
    if (WindowPlacement::fileUsable(m_percorso + QStringLiteral("form.ini"))) {
        designer.setRecentFilesStore(m_percorso + QStringLiteral("form.ini"));
        designer.setPlacementStore(m_percorso + QStringLiteral("form.ini"));
    }
    designer.setReport(m_prints->report(), m_prints->printName());
    designer.exec();
}

QStringList TMainForm::languageFiles() const
{
    return LanguageFiles::offered(m_percorso, ProgramDataDir::file(QStringLiteral("lang")));
}

void TMainForm::setLanguageChooser(std::function<int(const QStringList&, int)> choose)
{
    m_chooseLanguage = std::move(choose);
}

void TMainForm::CambioLinguaClick()
{
    LanguageSetup language(m_translator, m_mymsg);
    const QStringList files = languageFiles();
    int current = 0;
    const QStringList names = language.names(files, current);
    if (names.isEmpty())
        return;
    int chosen = -1;
    if (m_chooseLanguage) {
        chosen = m_chooseLanguage(names, current);
    } else {
        bool ok = false;
        const QString name = QInputDialog::getItem(this, AutoAccelerators::title(traduci(QStringLiteral("[AIUTO_LINGUA]"))),
                                                   traduci(QStringLiteral("[SCEGLI_LINGUA]")), names, current, false, &ok);
        chosen = ok ? names.indexOf(name) : -1;
    }
    if (chosen < 0 || chosen >= files.size())
        return;
    language.switchTo(files[chosen], m_percorso);
    retranslate();
}

void TMainForm::retranslate()
{
    m_title = traduci(QStringLiteral("[TITOLO]"));
    m_mymsg.setCaption(m_title);
    setWindowTitle(m_title);
    translateMenu();
    // The other windows translate their captions when they are made: they are made again, the ones made
    // at their first opening at their next.
    if (m_remakeWindows)
        m_remakeWindows();
    delete m_journal;
    m_journal = nullptr;
    delete m_statistics;
    m_statistics = nullptr;
    delete m_count;
    m_count = nullptr;
    delete m_orders;
    m_orders = nullptr;
    FormActivate();
}

void TMainForm::Informazioni1Click()
{
    if (m_info) {
        Database& db = m_data.DB();
        QStringList others;
        // A server that went away still lets the window open: the list is what can be known.
        command([&] { others = db.otherWorkstations(); });
        m_info->setStorage(db.isServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"), db.describe(),
                           others, db.isServer());
        m_info->exec();
    }
    FormActivate();
}

void TMainForm::actFineExecute()
{
    close();
}

void TMainForm::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TMainForm::anotherStart(const QString& startFolder)
{
    if (startFolder.isEmpty() || QDir(startFolder).canonicalPath() == QDir(m_percorso).canonicalPath())
        return;
    m_mymsg.warning(traduci(QStringLiteral("[GIA_APERTO]")) + QStringLiteral("\n\n") +
                    QDir::toNativeSeparators(m_percorso + CellarSchema::fileName()));
}

void TMainForm::restorePlacement()
{
    const QString file = QStringLiteral("form.ini");
    // A folder or pipe under the name would block the settings reader: the placement is left out.
    if (!WindowPlacement::fileUsable(file)) {
        m_mymsg.warning(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) +
                        QStringLiteral("\n\n") + traduci(QStringLiteral("[FILE_NON_REGOLARE]")));
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("MAIN"));
    WindowPlacement::restore(*this, settings, minimumSize());
}

void TMainForm::savePlacement()
{
    const QString file = QStringLiteral("form.ini");
    if (!WindowPlacement::fileUsable(file))
        return;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("MAIN"));
    WindowPlacement::save(*this, settings, minimumSize());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    savePlacement();
    m_data.disconnect();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        command([this] { Image1Click(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
