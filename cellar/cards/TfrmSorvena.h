#pragma once

#include "QuickFilter.h"
#include "Record.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmSorvena;
}
class CardDocuments;
class CardExchange;
class CardOrder;
class CellarData;
class DataBinder;
class DataSet;
class DrinkFromBinder;
class Desktop;
class QAction;
class QuickFilterControls;
class QLabel;
class QToolButton;

// The wine cards window: browses the card table one card at a time (page "SINGOLO") or as a list
// (page "LISTA"), searches, sorts, and creates, changes and deletes cards. It owns no data: its boxes
// are bound to the cellar's card table, whose rules (defaults, deletion guard, value lists, search
// filter) run in the data layer. Editing is the card table's own state; the window only switches its
// layout between browsing and editing.
class TfrmSorvena : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSorvena(CellarData& data, QWidget* parent = nullptr);
    ~TfrmSorvena() override;

    // Seams: opening documents; how a failing step is reported (returns false when it failed);
    // what the card sheet button does; the folder of "archivi" and "form.ini" (the current folder
    // when the window is created).
    void setDesktop(Desktop* desktop) { m_desktop = desktop; }
    void setErrorHandler(std::function<bool(const std::function<void()>&)> guard);
    void setCardSheetAction(std::function<void()> action) { m_cardSheet = std::move(action); }
    void setWorkingFolder(const QString& folder);
    const QString& workingFolder() const { return m_working; }

    // The next opening shows only a quick filter's cards (None: every card), the search cleared.
    void showQuickFilter(QuickFilter::Kind kind);
    QuickFilter::Kind quickFilter() const;
    // The search text, kept while the program runs (also into a window made again in another language).
    QString searchText() const;
    void setSearchText(const QString& text);
    // The next opening begins a new card at once.
    void startWithNewCard() { m_newAtShow = true; }

    // The list menu's "Export…" (every card, every column) and "Import wines…".
    void exportAllCards();
    void importWines();

    void actEsciExecute();
    void actNuovoExecute();
    void actModificaExecute();
    void actEliminaExecute();
    void actElencoExecute();
    void actConfermaExecute();
    void actAnnullaExecute();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void schedeGridTitleBtnClick(const QString& field);
    void schedeGridDblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

    // Placement of the window and the list's column layout in "form.ini", section "SCHEDA".
    void savePlacement();
    void restorePlacement();

    // Esc: while a card is being edited, the same as Cancel; otherwise closes the window.
    void reject() override;
    void done(int result) override;
    // The program is asked to stop: closes without a question. A card being edited is stored when it
    // passes the checks of confirm and dropped otherwise (with a line in the log).
    void closeForStop();

protected:
    // The title bar's close box stores a card being edited, as confirm does.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void inizio_modifica();
    void fine_modifica();
    void setupIcons();
    void setupBindings();
    void setupGrid();
    void setupNumberBoxes();
    void setupBindingsInvalidHandler();
    // The boxes show the card now being edited, the focus goes to its code.
    void beginEditing();
    // True when the card being edited differs from how it stood when the editing began.
    bool cardChanged() const;
    void openDocument(const QString& field);
    void setUpQuickFilter();
    bool guard(const std::function<void()>& step);
    void warn(const QString& text);
    QString traduci(const QString& text) const;
    QLabel* labelOf(QWidget* box) const;
    QList<QToolButton*> browsingButtons() const;
    DataSet& Schede() const;
    QString formIni() const;

    std::unique_ptr<Ui::TfrmSorvena> ui;
    CellarData& m_data;
    DataBinder* m_binder = nullptr;
    QAction* actConferma = nullptr;
    QAction* actAnnulla = nullptr;
    Desktop* m_desktop = nullptr;
    std::function<bool(const std::function<void()>&)> m_guard;
    std::function<void()> m_cardSheet;
    QString m_working;
    // The card as it stood when the editing began, defaults of a new card included.
    Record m_editStart;
    QuickFilterControls* m_filter = nullptr;
    CardOrder* m_order = nullptr;
    std::unique_ptr<CardExchange> m_exchange;
    DrinkFromBinder* m_drinkFrom = nullptr;
    bool m_newAtShow = false;
};
