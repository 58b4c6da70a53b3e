/*
 * Runs the wine-card window over the Schede data set: a single-card page with boxes bound to
 * fields through DataBinder, and a list page whose grid also serves export, import, journal,
 * colours and sort order. Editing runs inizio_modifica, then append or edit, then beginEditing; it
 * ends with confirm (commit the boxes, fill the sale price, require a description, post) or cancel
 * (ask if changed), and fine_modifica brings back the browsing controls. Data-set calls that can
 * fail go through guard, which uses the handler from setErrorHandler or else runGuarded with the
 * messenger. Showing the window sets filter mode 'S' and turns the filter on; every close reaches
 * done, whose FormClose resets the mode, turns the filter off and saves the placement to form.ini
 * in the working folder. The card filter reads the search text through a callback that the
 * constructor installs and the destructor clears.
 */
#include "TfrmSorvena.h"
#include "DrinkFromBinder.h"
#include "GuardedStep.h"

#include "ui_TfrmSorvena.h"

#include "CardDocuments.h"
#include "CardExchange.h"
#include "CardGrid.h"
#include "CardJournal.h"
#include "CardOrder.h"
#include "DrinkingColours.h"
#include "CellarData.h"
#include "DataBinder.h"
#include "DataSetError.h"
#include "Desktop.h"
#include "Messenger.h"
#include "WindowPlacement.h"
#include "WindowShortcuts.h"
#include "NumberValidator.h"
#include "QuickFilterControls.h"

#include <QAction>
#include <QTimer>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextEdit>
#include <QUrl>

namespace {

// Columns of the list grid in display order; setupGrid passes them to the grid by field name.
const char* const kGridFields[] = {
    "Codice",     "Descrizione",  "Composizione", "Anno",       "Gradi",    "Produttore",    "Fornitore",
    "Zona",       "Regione",      "Gruppo",       "Tipologia",  "Capacita", "Collocazione",  "Quantita",
    "Prezzo_Acq", "Ricarico",     "Prezzo_Ven",   "Prezzo_Bic", "Incarta",  "Ultimo_carico", "Scadenza",
    "Scorta",     "Degustazione", "Punti1",       "Punti2",     "Punti3",   "Note",
};

// Group in form.ini that holds this window's placement and grid layout, for both saving and
// loading.
const QString kSection = QStringLiteral("SCHEDA");
// The sale price is filled as purchase price times markup when it is zero at confirm or at stop,
// and always when SpeedButton1 is pressed.
const QString kSalePrice = QStringLiteral("Prezzo_Ven");

// Removes every '&' mnemonic marker and the surrounding blanks, so label text reads plainly in
// messages and accessible names; e.g. " &Zona " gives "Zona".
QString plainLabel(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

} // namespace

// m_working starts as the process's current folder, so restorePlacement at the end of this
// constructor reads form.ini from there; setWorkingFolder only affects later saves and documents.
TfrmSorvena::TfrmSorvena(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSorvena>()), m_data(data), m_working(QDir::currentPath())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // RichEdit1 stays hidden; openDocument uses it only to carry the name text.
    ui->RichEdit1->hide();

    // Confirm and cancel are actions added to the dialog itself, so their shortcuts work wherever
    // the focus is in the window; the visible buttons follow the actions' visibility.
    actConferma = new QAction(this);
    actConferma->setObjectName(QStringLiteral("actConferma"));
    actConferma->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_Return),
                               QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actAnnulla = new QAction(this);
    actAnnulla->setObjectName(QStringLiteral("actAnnulla"));
    actAnnulla->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    addAction(actConferma);
    addAction(actAnnulla);
    // The two big buttons are there exactly when their actions are.
    connect(actConferma, &QAction::changed, this,
            [this] { ui->btnConferma->setVisible(actConferma->isVisible()); });
    connect(actAnnulla, &QAction::changed, this,
            [this] { ui->btnAnnulla->setVisible(actAnnulla->isVisible()); });
    connect(actConferma, &QAction::triggered, this, &TfrmSorvena::actConfermaExecute);
    connect(actAnnulla, &QAction::triggered, this, &TfrmSorvena::actAnnullaExecute);

    connect(ui->btnEsci, &QToolButton::clicked, this, &TfrmSorvena::actEsciExecute);
    connect(ui->btnNew, &QToolButton::clicked, this, &TfrmSorvena::actNuovoExecute);
    connect(ui->btnModify, &QToolButton::clicked, this, &TfrmSorvena::actModificaExecute);
    connect(ui->btnDelete, &QToolButton::clicked, this, &TfrmSorvena::actEliminaExecute);
    connect(ui->btnfind, &QToolButton::clicked, this, &TfrmSorvena::actElencoExecute);
    connect(ui->btnConferma, &QToolButton::clicked, this, &TfrmSorvena::actConfermaExecute);
    connect(ui->btnAnnulla, &QToolButton::clicked, this, &TfrmSorvena::actAnnullaExecute);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmSorvena::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmSorvena::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TfrmSorvena::SpeedButton3Click);
    // Return repeats the search on the text as it stands.
    connect(ui->ricerca, &QLineEdit::returnPressed, this, &TfrmSorvena::SpeedButton2Click);
    // The list follows the search as it is typed.
    connect(ui->ricerca, &QLineEdit::textEdited, this, &TfrmSorvena::SpeedButton2Click);
    // Enter in the card's last box stores it, as the end of the form.
    connect(ui->EditNOTE, &QLineEdit::returnPressed, this, [this] {
        if (Schede().isEditing())
            actConfermaExecute();
    });
    connect(ui->BitBtn1, &QToolButton::clicked, this, &TfrmSorvena::BitBtn1Click);
    connect(ui->BitBtn2, &QToolButton::clicked, this, &TfrmSorvena::BitBtn2Click);
    connect(ui->BitBtn3, &QToolButton::clicked, this, &TfrmSorvena::BitBtn3Click);
    // Navigation goes through guard, so a data-set error becomes a message rather than an
    // exception escaping the slot.
    connect(ui->DBNavFirst, &QToolButton::clicked, this, [this] { guard([this] { Schede().first(); }); });
    connect(ui->DBNavPrior, &QToolButton::clicked, this, [this] { guard([this] { Schede().prior(); }); });
    connect(ui->DBNavNext, &QToolButton::clicked, this, [this] { guard([this] { Schede().next(); }); });
    connect(ui->DBNavLast, &QToolButton::clicked, this, [this] { guard([this] { Schede().last(); }); });

    ui->btnNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ui->btnModify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ui->btnDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ui->btnfind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    ui->DBNavFirst->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    ui->DBNavPrior->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageUp));
    ui->DBNavNext->setShortcut(QKeySequence(Qt::ALT | Qt::Key_PageDown));
    ui->DBNavLast->setShortcut(QKeySequence(Qt::ALT | Qt::Key_End));
    ui->BitBtn2->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    ui->BitBtn3->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    new WindowShortcuts(this, {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::Key_N)});

    // The card filter reads the search text afresh for every card.
    m_data.inputs().ricerca = [this] { return ui->ricerca->text(); };

    // The order matters: setupBindings creates m_drinkFrom, which setupGrid connects, and
    // FormCreate calls m_filter->translate, so setUpQuickFilter must come first.
    setupIcons();
    setUpQuickFilter();
    setupBindings();
    setupGrid();
    setupNumberBoxes();
    FormCreate();
    // Starts in browsing state, which hides the confirm and cancel actions and with them their
    // buttons.
    fine_modifica();
    ui->Notebook1->setCurrentWidget(ui->SINGOLO);
    // The page keeps room for the two editing buttons, so the switch of layout moves nothing.
    for (QToolButton* b : {ui->btnConferma, ui->btnAnnulla}) {
        QSizePolicy policy = b->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        b->setSizePolicy(policy);
    }
    // The designed size, or what the card page needs in this font, within the screen.
    QSize start = QSize(641, 461).expandedTo(ui->cardPage->minimumSizeHint() + QSize(40, 90));
    // e.g. with a card-page hint of 700x400, start is the larger of 641x461 and 740x490, that is
    // 740x490, then cut down to the screen's available size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableSize());
    resize(start);
    // Runs after resize, so a saved placement overrides the computed start size.
    restorePlacement();
}

TfrmSorvena::~TfrmSorvena()
{
    // Clears the callback so the card filter never calls into this destroyed window.
    m_data.inputs().ricerca = nullptr;
}

void TfrmSorvena::setUpQuickFilter()
{
    // The quick filter's label and box sit in the search panel, and its count sits in the status
    // bar.
    m_filter = new QuickFilterControls(m_data, ui->Panel1);
    // Beside the search, which it narrows.
    const int at = ui->layPanel1->indexOf(ui->SpeedButton3) + 1;
    ui->layPanel1->insertWidget(at, m_filter->label());
    ui->layPanel1->insertWidget(at + 1, m_filter->box());
    // Tab goes from the clear-search button straight to the quick filter box.
    setTabOrder(ui->SpeedButton3, m_filter->box());
    ui->StatusBar1->addPermanentWidget(m_filter->count());
    m_filter->count()->setBuddy(ui->schedeGrid); // it counts the list's cards
    // Choosing a quick filter runs the same step as a search: move to the first card and recount.
    connect(m_filter, &QuickFilterControls::chosen, this, &TfrmSorvena::SpeedButton2Click);
    // The count is refreshed whenever the rows are reset or the data set changes state.
    connect(&Schede(), &DataSet::rowsReset, m_filter, &QuickFilterControls::updateCount);
    connect(&Schede(), &DataSet::stateChanged, m_filter, &QuickFilterControls::updateCount);
}

QString TfrmSorvena::searchText() const
{
    return ui->ricerca->text();
}

void TfrmSorvena::setSearchText(const QString& text)
{
    ui->ricerca->setText(text);
}

QuickFilter::Kind TfrmSorvena::quickFilter() const
{
    return m_filter->kind();
}

// The search is cleared so that only the chosen filter narrows the list; when the window is
// hidden, FormShow applies a filter other than None on the next show.
void TfrmSorvena::showQuickFilter(QuickFilter::Kind kind)
{
    ui->ricerca->clear();
    m_filter->setKind(kind);
    if (isVisible())
        guard([this] {
            m_filter->apply();
            SpeedButton2Click();
        });
}


DataSet& TfrmSorvena::Schede() const
{
    return m_data.Schede();
}

QString TfrmSorvena::traduci(const QString& text) const
{
    return m_data.traduci(text);
}

void TfrmSorvena::setWorkingFolder(const QString& folder)
{
    m_working = folder;
}

QString TfrmSorvena::formIni() const
{
    return QDir(m_working).filePath(QStringLiteral("form.ini"));
}

void TfrmSorvena::setErrorHandler(std::function<bool(const std::function<void()>&)> guard)
{
    m_guard = std::move(guard);
}

// Returns the handler's result; callers treat false as a failed step, and actNuovoExecute, for
// one, then restores the browsing layout.
bool TfrmSorvena::guard(const std::function<void()>& step)
{
    if (m_guard)
        return m_guard(step);
    return runGuarded(m_data.messenger(), step);
}

// Without a messenger the text is dropped silently.
void TfrmSorvena::warn(const QString& text)
{
    if (Messenger* m = m_data.messenger())
        m->warning(text);
}

void TfrmSorvena::setupIcons()
{
    const struct
    {
        QToolButton* button;
        QStyle::StandardPixmap icon;
    } icons[] = {
        {ui->btnEsci, QStyle::SP_DialogCloseButton},
        {ui->btnNew, QStyle::SP_FileIcon},
        {ui->btnModify, QStyle::SP_FileDialogContentsView},
        {ui->btnDelete, QStyle::SP_TrashIcon},
        {ui->btnfind, QStyle::SP_FileDialogDetailedView},
        {ui->DBNavFirst, QStyle::SP_MediaSkipBackward},
        {ui->DBNavPrior, QStyle::SP_MediaSeekBackward},
        {ui->DBNavNext, QStyle::SP_MediaSeekForward},
        {ui->DBNavLast, QStyle::SP_MediaSkipForward},
        {ui->SpeedButton1, QStyle::SP_BrowserReload},
        {ui->SpeedButton2, QStyle::SP_FileDialogContentsView},
        {ui->SpeedButton3, QStyle::SP_DialogResetButton},
        {ui->BitBtn1, QStyle::SP_FileDialogInfoView},
        {ui->BitBtn2, QStyle::SP_FileLinkIcon},
        {ui->BitBtn3, QStyle::SP_FileLinkIcon},
        {ui->btnConferma, QStyle::SP_DialogApplyButton},
        {ui->btnAnnulla, QStyle::SP_DialogCancelButton},
    };
    // Each button gets the style's standard icon for its role.
    for (const auto& i : icons)
        i.button->setIcon(style()->standardIcon(i.icon, nullptr, i.button));
    // The desktop theme's icon is used where the theme has one, with the style icon as fallback.
    ui->SpeedButton2->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), ui->SpeedButton2->icon()));
    ui->SpeedButton3->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"), ui->SpeedButton3->icon()));
}

void TfrmSorvena::setupBindings()
{
    m_binder = new DataBinder(&Schede(), this);
    const struct
    {
        QComboBox* box;
        CellarData::ListId list;
    } lists[] = {
        {ui->EDITGruppo, CellarData::Gruppo},         {ui->EditZona, CellarData::Zona},
        {ui->EDITProduttore, CellarData::Produttore}, {ui->EditFORNITORE, CellarData::Fornitore},
        {ui->EditTipologia, CellarData::Tipologia},   {ui->EditCapacita, CellarData::Capacita},
        {ui->EditRegione, CellarData::Regione},
    };
    // The combo boxes share CellarData's value lists as models, set before the boxes are bound to
    // their fields.
    for (const auto& l : lists)
        l.box->setModel(&m_data.valueList(l.list));

    const struct
    {
        QLineEdit* box;
        const char* field;
    } lines[] = {
        {ui->EditCODICE, "Codice"},
        {ui->EditDESCRIZION, "Descrizione"},
        {ui->EditANNO, "Anno"},
        {ui->EditGRADI, "Gradi"},
        {ui->EditCOMPOSIZIO, "Composizione"},
        {ui->DBEdit9, "Collocazione"},
        {ui->EditDegustazione, "Degustazione"},
        {ui->EditP1, "Punti1"},
        {ui->EditP2, "Punti2"},
        {ui->EditP3, "Punti3"},
        {ui->EditPrezzoAcq, "Prezzo_Acq"},
        {ui->EditRicarico, "Ricarico"},
        {ui->EditPrezzoVen, "Prezzo_Ven"},
        {ui->EditScorta, "Scorta"},
        {ui->EditPrezzoBic, "Prezzo_Bic"},
        {ui->EditGiacenza, "Quantita"},
        {ui->EditNOTE, "Note"},
    };
    // Each line box is bound to the table field of the same row in the list above.
    for (const auto& l : lines)
        m_binder->bind(l.box, QLatin1String(l.field));
    m_binder->bind(ui->EDITGruppo, QStringLiteral("Gruppo"));
    m_binder->bind(ui->EditZona, QStringLiteral("Zona"));
    m_binder->bind(ui->EditRegione, QStringLiteral("Regione"));
    m_binder->bind(ui->EDITProduttore, QStringLiteral("Produttore"));
    m_binder->bind(ui->EditFORNITORE, QStringLiteral("Fornitore"));
    m_binder->bind(ui->EditTipologia, QStringLiteral("Tipologia"));
    m_binder->bind(ui->EditCapacita, QStringLiteral("Capacita"));
    m_binder->bind(ui->Editcarta, QStringLiteral("Incarta"));
    m_binder->bind(ui->EditUltimoCarico, QStringLiteral("Ultimo_carico"));
    m_binder->bind(ui->EditScadenza, QStringLiteral("Scadenza"));
    // Kept beside the card, stored as soon as it is entered.
    m_drinkFrom = new DrinkFromBinder(m_data, ui->EditBereDal, ui->lblStatoBere, this);
    // Installed separately because closeForStop removes the handler and then needs to restore it.
    setupBindingsInvalidHandler();
}

void TfrmSorvena::setupBindingsInvalidHandler()
{
    // When the binder refuses a box's text, the warning names the box by its buddy label's plain
    // text, or by its object name when no label points to it; e.g. a label "&Anno" gives "Anno".
    m_binder->setInvalidHandler([this](QWidget* box, const QString&) {
        const QLabel* label = labelOf(box);
        warn(traduci(QStringLiteral("   [MSG_VALORE_ERRATO]   ")) + QStringLiteral("\n") +
             (label ? plainLabel(label->text()) : box->objectName()));
    });
}

void TfrmSorvena::setupNumberBoxes()
{
    // Each number box refuses a wrong key as it is typed, and its tooltip says what it takes.
    const struct
    {
        QLineEdit* box;
        double minimum;
        double maximum;
        int decimals;
    } numbers[] = {
        {ui->EditP1, 0, 100, 2},        {ui->EditP2, 0, 100, 2},        {ui->EditP3, 0, 100, 2},
        {ui->EditPrezzoAcq, 0, 1e9, 4}, {ui->EditRicarico, 0, 1000, 4}, {ui->EditPrezzoVen, 0, 1e9, 4},
        {ui->EditScorta, 0, 1e9, 2},    {ui->EditPrezzoBic, 0, 1e9, 4}, {ui->EditGiacenza, -1e9, 1e9, 2},
    };
    // The default locale shows the tooltip bounds in the user's number format with no decimals;
    // e.g. a maximum of 1e9 appears as 1,000,000,000 in an English locale.
    const QLocale locale;
    // Only the quantity box (EditGiacenza) accepts negative values, down to -1e9.
    for (const auto& n : numbers) {
        // Each validator is parented to its box, so it is destroyed with the box.
        n.box->setValidator(new NumberValidator(n.minimum, n.maximum, n.decimals, n.box));
        n.box->setToolTip(traduci(QStringLiteral("[SUGG_NUMERO]"))
                              .arg(locale.toString(n.minimum, 'f', 0), locale.toString(n.maximum, 'f', 0)));
    }
    // A vintage is a year; the field holds four characters.
    ui->EditANNO->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), ui->EditANNO));
    ui->EditANNO->setToolTip(traduci(QStringLiteral("[SUGG_ANNO]")));
}

// Returns the first label anywhere under the window whose buddy is the box, or null if none is; it
// searches all labels on each call.
QLabel* TfrmSorvena::labelOf(QWidget* box) const
{
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* l : labels)
        if (l->buddy() == box)
            return l;
    return nullptr;
}

void TfrmSorvena::setupGrid()
{
    CardGrid* grid = ui->schedeGrid;
    QStringList fields;
    for (const char* f : kGridFields)
        fields << QLatin1String(f);
    // The grid shows the kGridFields columns, with their titles passed through traduci.
    grid->setDataSet(&Schede(), fields, [this](const QString& t) { return traduci(t); });
    // The two long free-text columns get a wider start width.
    grid->setColumnWidthFor(QStringLiteral("Degustazione"), 304);
    grid->setColumnWidthFor(QStringLiteral("Note"), 304);
    grid->warn = [this](const QString& text) { warn(text); };
    // Saving the grid layout saves the whole window placement, grid included, into the same
    // form.ini group.
    grid->saveLayoutRequested = [this] { savePlacement(); };
    grid->loadLayoutRequested = [this] {
        // When form.ini cannot be used, a load request leaves the current layout as it is.
        if (!WindowPlacement::fileUsable(formIni()))
            return;
        QSettings settings(formIni(), QSettings::IniFormat);
        settings.beginGroup(kSection);
        ui->schedeGrid->loadLayout(settings);
    };
    // CardExchange warns through this window and finds form.ini through the callback, so it
    // follows later changes of the working folder.
    m_exchange = std::make_unique<CardExchange>(
        m_data, grid, this, [this](const QString& text) { warn(text); }, [this] { return formIni(); });
    grid->exportAllRequested = [this] { exportAllCards(); };
    grid->importRequested = [this] { importWines(); };
    new CardJournal(this, m_data, grid);
    new DrinkingColours(m_data, grid, ui->layLista);
    m_order =
        new CardOrder(m_data, grid, [this](const std::function<void()>& step) { return guard(step); }, this);
    // Storing a drinking-from day tells the order, which may depend on those days.
    connect(m_drinkFrom, &DrinkFromBinder::dayStored, m_order, &CardOrder::daysChanged);
    // Activating a grid row switches to the card page.
    connect(grid, &CardGrid::rowActivated, this, &TfrmSorvena::schedeGridDblClick);
}

void TfrmSorvena::exportAllCards()
{
    m_exchange->exportAllCards();
}

void TfrmSorvena::importWines()
{
    m_exchange->importWines();
}

void TfrmSorvena::FormCreate()
{
    // Windows scale through Qt's own high-DPI support, so there is no scaling step of our own.
    // Named apart from the main window, which carries the program's name alone.
    setWindowTitle(traduci(windowTitle()) + QStringLiteral(" - ") +
                   plainLabel(traduci(QStringLiteral("[MENU_SCHEDE]"))));
    ui->GroupBox1->setTitle(traduci(ui->GroupBox1->title()));
    m_filter->translate();
    ui->Editcarta->setText(traduci(ui->Editcarta->text()));
    const struct
    {
        QToolButton* button;
        const char* hint;
    } hints[] = {
        {ui->DBNavFirst, "[HINT_PRIMO]"},     {ui->DBNavPrior, "[HINT_INDIETRO]"},
        {ui->DBNavNext, "[HINT_AVANTI]"},     {ui->DBNavLast, "[HINT_ULTIMO]"},
        {ui->btnEsci, "[HINT_ESCI]"},         {ui->btnNew, "[HINT_NUOVO]"},
        {ui->btnModify, "[HINT_MODIFICA]"},   {ui->btnDelete, "[HINT_CANCELLA]"},
        {ui->btnfind, "[HINT_TABELLA]"},      {ui->SpeedButton2, "[HINT_CERCA]"},
        {ui->SpeedButton3, "[HINT_AZZERA]"},  {ui->SpeedButton1, "[HINT_PREZZO]"},
        {ui->btnConferma, "[HINT_CONFERMA]"}, {ui->btnAnnulla, "[HINT_ANNULLA]"},
        {ui->BitBtn2, "[DOC_PRODUTTORE]"},    {ui->BitBtn3, "[DOC_FORNITORE]"},
    };
    // The accessible name is the bare hint, while the tooltip and status tip add the shortcut,
    // e.g. "Nuovo (Ctrl+N)"; this needs the shortcuts set in the constructor beforehand.
    for (const auto& h : hints) {
        QString hint = traduci(QLatin1String(h.hint));
        h.button->setAccessibleName(hint);
        if (!h.button->shortcut().isEmpty())
            hint += QStringLiteral(" (") + h.button->shortcut().toString(QKeySequence::NativeText) +
                    QLatin1Char(')');
        h.button->setToolTip(hint);
        h.button->setStatusTip(hint);
    }
    ui->btnConferma->setText(traduci(ui->btnConferma->text()));
    ui->btnAnnulla->setText(traduci(ui->btnAnnulla->text()));
    // The actions take the translated button texts, so both show the same words.
    actConferma->setText(ui->btnConferma->text());
    actAnnulla->setText(ui->btnAnnulla->text());
    const QList<QLabel*> labels = findChildren<QLabel*>();
    // Every QLabel under the window, at any depth, has its text passed through traduci.
    for (QLabel* l : labels)
        l->setText(traduci(l->text()));
    ui->BitBtn1->setText(traduci(ui->BitBtn1->text()));
    const QString sheetHint = traduci(QStringLiteral("[HINT_SCHEDA]"));
    ui->BitBtn1->setToolTip(sheetHint);
    ui->BitBtn1->setStatusTip(sheetHint);
    ui->BitBtn1->setAccessibleName(ui->BitBtn1->text());
    ui->BitBtn1->setAccessibleDescription(sheetHint);
    const QString calendar = traduci(QStringLiteral("[HINT_CALENDARIO]"));
    ui->EditUltimoCarico->setCalendarHint(calendar);
    ui->EditScadenza->setCalendarHint(calendar);
    ui->EditBereDal->setCalendarHint(calendar);
    // The search box is announced by its label's plain text.
    ui->ricerca->setAccessibleName(plainLabel(ui->lblCampoRicerca->text()));
    ui->schedeGrid->setAccessibleName(traduci(QStringLiteral("[SCHEDA]")));
}

void TfrmSorvena::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only show events sent by the program run FormShow; a spontaneous one from the window system,
    // such as restoring from minimized, leaves the filter and current card as they are.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmSorvena::event(QEvent* event)
{
    // Hints of the control under the mouse go to the status bar.
    if (event->type() == QEvent::StatusTip) {
        ui->StatusBar1->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        // Returning true keeps QDialog from handling the tip again.
        return true;
    }
    return QDialog::event(event);
}

void TfrmSorvena::FormShow()
{
    // The mode is set before the filter is switched on, so a search text kept from the last opening
    // applies at once.
    m_data.setFilterMode(QLatin1Char('S'));
    if (quickFilter() != QuickFilter::Kind::None)
        guard([this] { m_filter->apply(); });
    guard([this] {
        DataSet& s = Schede();
        // If the filter is already on, this just moves to the first card; otherwise switching it
        // on filters the table.
        if (s.isFiltered())
            s.first();
        else
            s.setFiltered(true);
    });
    fine_modifica();
    ui->Notebook1->setCurrentWidget(ui->SINGOLO);
    m_order->showMark();
    // Refreshes the boxes so they show whatever card is current after filtering.
    m_binder->refresh();
    m_filter->updateCount();
    // A pending request for a new card is taken once and run on the next turn of the event loop,
    // after the show ends; it is skipped if the window was hidden or editing began in the
    // meantime.
    if (m_newAtShow) {
        m_newAtShow = false;
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !Schede().isEditing())
                actNuovoExecute();
        });
    }
}

void TfrmSorvena::FormClose()
{
    // Blank mode and filter off undo what FormShow set, so the card table is unfiltered while the
    // window is closed.
    m_data.setFilterMode(QLatin1Char(' '));
    guard([this] { Schede().setFiltered(false); });
    savePlacement();
}

void TfrmSorvena::reject()
{
    // Escape while editing cancels the edit (which may ask first) and keeps the window open; a
    // second Escape closes it.
    if (Schede().isEditing()) {
        actAnnullaExecute();
        return;
    }
    QDialog::reject();
}

void TfrmSorvena::closeEvent(QCloseEvent* event)
{
    // Closing while a card is being edited saves it through the checks of confirm; an empty
    // description keeps the window open with its warning.
    if (Schede().isEditing()) {
        actConfermaExecute();
        // Still editing here means confirm refused the card (a box, an empty description or a
        // failed post), and its warning is already shown.
        if (Schede().isEditing()) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // reject calls done, so FormClose runs for this close path too.
    QDialog::reject();
}

// Ends any edit without asking the user anything: the card is stored if it is complete, otherwise
// dropped, and then the window closes.
void TfrmSorvena::closeForStop()
{
    DataSet& s = Schede();
    if (s.isEditing()) {
        // No box may ask anything now: a refused text drops the card rather than showing a message.
        m_binder->setInvalidHandler({});
        bool stored = false;
        // Stored only if every box commits and the description is not empty, the same rules that
        // confirm enforces.
        if (m_binder->commit() && !s.asString(QStringLiteral("Descrizione")).isEmpty()) {
            try {
                // e.g. Prezzo_Acq 10 and Ricarico 1.5 give a sale price of 15 when none was
                // entered.
                if (s.asFloat(kSalePrice) == 0.0)
                    s.setValue(kSalePrice, s.asFloat(QStringLiteral("Prezzo_Acq")) *
                                               s.asFloat(QStringLiteral("Ricarico")));
                s.post();
                stored = true;
            } catch (const DataSetError& e) {
                qWarning("Sorvena: the card being edited could not be stored: %s", qPrintable(e.message()));
            } catch (const std::exception& e) {
                qWarning("Sorvena: the card being edited could not be stored: %s", e.what());
            }
        }
        if (!stored) {
            qWarning("Sorvena: stop requested; the card being edited (code \"%s\") was not complete and "
                     "was dropped",
                     qPrintable(s.asString(QStringLiteral("Codice"))));
            // Any error from cancel is swallowed, since no message may be shown at this point.
            try {
                s.cancel();
            } catch (...) {
            }
        }
        // Brings back the warning handler removed above, for later edits.
        setupBindingsInvalidHandler();
        m_binder->refresh();
        fine_modifica();
    }
    // Only a shown window is rejected, since reject runs done and therefore FormClose.
    if (isVisible())
        QDialog::reject();
}

void TfrmSorvena::done(int result)
{
    // Every closing path (reject, closeEvent, closeForStop) reaches done, so filter reset and
    // placement saving happen there.
    FormClose();
    QDialog::done(result);
}

QList<QToolButton*> TfrmSorvena::browsingButtons() const
{
    // The toolbar buttons locked while a card is being edited.
    return {ui->btnEsci, ui->btnNew, ui->btnModify, ui->btnDelete, ui->btnfind};
}

void TfrmSorvena::inizio_modifica()
{
    ui->Notebook1->setCurrentWidget(ui->SINGOLO);
    // Navigation, browsing buttons and search are disabled during an edit, so the current card
    // cannot move before it is confirmed or cancelled.
    ui->DBNav->setEnabled(false);
    for (QToolButton* b : browsingButtons())
        b->setEnabled(false);
    // A search would move the card table while the card is being edited.
    ui->ricerca->setEnabled(false);
    ui->SpeedButton2->setEnabled(false);
    ui->SpeedButton3->setEnabled(false);
    actConferma->setVisible(true);
    actAnnulla->setVisible(true);
}

void TfrmSorvena::fine_modifica()
{
    ui->DBNav->setEnabled(true);
    for (QToolButton* b : browsingButtons())
        b->setEnabled(true);
    ui->ricerca->setEnabled(true);
    ui->SpeedButton2->setEnabled(true);
    ui->SpeedButton3->setEnabled(true);
    actConferma->setVisible(false);
    actAnnulla->setVisible(false);
}

void TfrmSorvena::actEsciExecute()
{
    reject();
}

void TfrmSorvena::actNuovoExecute()
{
    inizio_modifica();
    // The layout switches before append; if append fails, browsing comes back and the boxes show
    // the current card again.
    if (!guard([this] { Schede().append(); })) {
        fine_modifica();
        m_binder->refresh();
        return;
    }
    beginEditing();
}

void TfrmSorvena::actModificaExecute()
{
    inizio_modifica();
    // On failure the browsing layout comes back and the card stays as it was.
    if (!guard([this] { Schede().edit(); })) {
        fine_modifica();
        return;
    }
    beginEditing();
}

void TfrmSorvena::beginEditing()
{
    // The defaults of a new card are filled after the table announced the insert, also when a change
    // on an empty search result turns into a new card: the boxes show them only from here.
    m_binder->refresh();
    // Snapshot of the card as editing starts, which cardChanged compares against.
    m_editStart = Schede().current();
    ui->EditCODICE->setFocus();
    ui->EditCODICE->selectAll();
}

bool TfrmSorvena::cardChanged() const
{
    // True if any box was edited since the last refresh, or the stored values differ from the
    // snapshot, e.g. after SpeedButton1 filled in the sale price.
    return m_binder->edited() || !Schede().current().sameStoredValues(m_editStart);
}

void TfrmSorvena::actEliminaExecute()
{
    guard([this] { Schede().remove(); });
}

void TfrmSorvena::actElencoExecute()
{
    // The same button brings the card page back, as its hint says.
    if (ui->Notebook1->currentWidget() == ui->LISTA)
        ui->Notebook1->setCurrentWidget(ui->SINGOLO);
    else {
        ui->Notebook1->setCurrentWidget(ui->LISTA);
        ui->schedeGrid->setFocus();
    }
}

void TfrmSorvena::actConfermaExecute()
{
    DataSet& s = Schede();
    // Leaving the box that had the focus writes what was being typed there.
    ui->EditCODICE->setFocus();
    // A refused box text brings up the binder's warning, and editing continues.
    if (!m_binder->commit())
        return;
    // Nothing to store when the data set is no longer editing.
    if (!s.isEditing())
        return;
    // e.g. Prezzo_Acq 8 and Ricarico 2 store 16; a sale price already entered is kept.
    if (s.asFloat(kSalePrice) == 0.0)
        guard([&s] {
            s.setValue(kSalePrice,
                       s.asFloat(QStringLiteral("Prezzo_Acq")) * s.asFloat(QStringLiteral("Ricarico")));
        });
    // A description is required; the refresh first lets the boxes show the computed sale price
    // alongside the warning.
    if (s.asString(QStringLiteral("Descrizione")).isEmpty()) {
        m_binder->refresh();
        warn(traduci(QStringLiteral("   [MSG_OBB_DESCR]   ")));
        return;
    }
    // Browsing comes back only after a successful post; a failed post keeps the card open for
    // correction.
    if (guard([&s] { s.post(); }))
        fine_modifica();
    m_binder->refresh();
}

void TfrmSorvena::actAnnullaExecute()
{
    DataSet& s = Schede();
    // Asked without writing the boxes first, so a text a box would refuse never stands in the way.
    if (s.isEditing() && cardChanged()) {
        Messenger* m = m_data.messenger();
        // Without a messenger the changes are discarded without asking.
        if (m && !m->questionDefaultNo(traduci(QStringLiteral("   [MSG_SCARTA_MODIFICHE]   "))))
            return;
    }
    // cancel is also called when nothing is being edited; the layout then returns to browsing.
    s.cancel();
    m_binder->refresh();
    fine_modifica();
}

// Recomputes the sale price every time, overwriting an entered value, but only while a card is
// being edited.
void TfrmSorvena::SpeedButton1Click()
{
    DataSet& s = Schede();
    if (!s.isEditing())
        return;
    // What is being typed in the two boxes counts.
    if (!m_binder->commit())
        return;
    guard([&s] {
        s.setValue(kSalePrice,
                   s.asFloat(QStringLiteral("Prezzo_Acq")) * s.asFloat(QStringLiteral("Ricarico")));
    });
    m_binder->refresh();
}

// The card filter reads the search text itself, so a search only moves to the first card of the
// list and refreshes the count.
void TfrmSorvena::SpeedButton2Click()
{
    guard([this] { Schede().first(); });
    m_filter->updateCount();
}

void TfrmSorvena::SpeedButton3Click()
{
    ui->ricerca->clear();
    // The quick filter is reset and applied only when one was set, which saves a needless
    // re-filter.
    if (quickFilter() != QuickFilter::Kind::None) {
        m_filter->setKind(QuickFilter::Kind::None);
        m_filter->apply();
    }
    SpeedButton2Click();
}

void TfrmSorvena::schedeGridTitleBtnClick(const QString& field)
{
    // Clicking a column title hands the sort to CardOrder.
    m_order->sortByTitle(field);
}

void TfrmSorvena::schedeGridDblClick()
{
    ui->Notebook1->setCurrentWidget(ui->SINGOLO);
    ui->EditCODICE->setFocus();
}

void TfrmSorvena::BitBtn1Click()
{
    // Does nothing unless a card-sheet callback has been set.
    if (m_cardSheet)
        m_cardSheet();
}

void TfrmSorvena::BitBtn2Click()
{
    openDocument(QStringLiteral("Produttore"));
}

void TfrmSorvena::BitBtn3Click()
{
    openDocument(QStringLiteral("Fornitore"));
}

void TfrmSorvena::openDocument(const QString& field)
{
    // The value the box shows now, typed or stored.
    QString name;
    // The name is taken only when the field's bound box is a combo; otherwise it stays empty.
    if (auto* box = qobject_cast<QComboBox*>(m_binder->boxOf(field)))
        name = Schede().isEditing() ? box->currentText() : Schede().asString(field);
    // The document is written from the hidden rich-text box's text, as the name stands.
    ui->RichEdit1->clear();
    ui->RichEdit1->setPlainText(name);
    const CardDocuments documents(m_working);
    // The outcome decides what follows: no key returns silently, folder or write problems warn
    // with the path, and a found or created document is opened.
    const CardDocuments::Result r = documents.open(ui->RichEdit1->toPlainText());
    const QString shown = QDir::toNativeSeparators(r.path);
    switch (r.outcome) {
    case CardDocuments::Outcome::NoKey:
        return;
    case CardDocuments::Outcome::MissingFolder:
        warn(traduci(QStringLiteral("   [MSG_DOC_CARTELLA]   ")) + QLatin1Char('\n') + shown);
        return;
    case CardDocuments::Outcome::CannotWrite:
        warn(traduci(QStringLiteral("   [MSG_DOC_SCRITTURA]   ")) + QLatin1Char('\n') + shown);
        return;
    case CardDocuments::Outcome::Found:
    case CardDocuments::Outcome::Created:
        break;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(r.path).absoluteFilePath());
    // An injected desktop, when set, opens the file instead of QDesktopServices.
    const bool opened = m_desktop ? m_desktop->openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        warn(traduci(QStringLiteral("   [MSG_DOC_APERTURA]   ")) + QLatin1Char('\n') + shown);
}

void TfrmSorvena::savePlacement()
{
    // A folder or pipe under the name would block the settings reader (the main window tells).
    if (!WindowPlacement::fileUsable(formIni()))
        return;
    // The window geometry and the grid layout share the SCHEDA group, read back by
    // restorePlacement and by the grid's load request.
    QSettings settings(formIni(), QSettings::IniFormat);
    settings.beginGroup(kSection);
    WindowPlacement::save(*this, settings, QSize(320, 200));
    ui->schedeGrid->saveLayout(settings);
}

void TfrmSorvena::restorePlacement()
{
    if (!WindowPlacement::fileUsable(formIni()))
        return;
    QSettings settings(formIni(), QSettings::IniFormat);
    settings.beginGroup(kSection);
    // The grid layout is loaded before the window geometry, the reverse of the order used when
    // saving.
    ui->schedeGrid->loadLayout(settings);
    WindowPlacement::restore(*this, settings, QSize(320, 200));
}
