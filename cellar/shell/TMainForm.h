#pragma once

#include "CellarData.h"
#include "Mymsg.h"
#include "QuickFilter.h"
#include "Report.h"
#include "Translator.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui {
class TMainForm;
}
class Desktop;
class EngineChoice;
class QMenu;
class TfrmInOut;
class TfrmInfo;
class TfrmSorvena;
class TManutenzioneForm;
class TJournalForm;
class TStatisticsForm;
class TCountForm;
class TOrdersForm;
class PrintCatalogue;
class PrintPreviewFlow;
class PreparedReport;
class QTimer;
class StartPage;
class TSelezioneForm;
class TSplashForm;

// The main window, which is also the cellar program's data module: it owns the data, the translation
// table and the message box, and every other window reaches them through it.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Seam for opening files and addresses and for the open-file dialog.
    void setDesktop(Desktop* desktop);

    // The start-up of the main window. Returns false when the program cannot go on (no database).
    // The splash may be null.
    bool FormCreate(TSplashForm* splash);

    // The windows that the program entry creates after the main window, for the menu commands.
    void setWindows(TSelezioneForm* selezione, TfrmSorvena* schede, TManutenzioneForm* manutenzione,
                    TfrmInfo* info, TfrmInOut* inout);

    CellarData& data() { return m_data; }
    Translator& translator() { return m_translator; }
    Mymsg& mymsg() { return m_mymsg; }
    QString traduci(const QString& text) const { return m_translator.traduci(text); }
    const QString& percorso() const { return m_percorso; }
    const QString& applicationTitle() const { return m_title; }
    QString siteAddress() const;
    QMenu* printMenu() const;

    // Copies from_folder + from_name over to_folder + to_name; an empty to_name keeps the name.
    static bool trasferisci(const QString& fromFolder, const QString& fromName, const QString& toFolder,
                            const QString& toName);

    // Refills the card window's value lists; runs at the first appearance and after every modal window.
    void FormActivate();

    void ArchivioClick();
    void MovimentiClick();
    void StampeClick(int id);
    void Manutenzione1Click();
    void Giornale1Click();
    void Statistiche1Click();
    void Inventario1Click();
    void Ordini1Click();
    void Manuale1Click();
    void SitoQuarvelde1Click();
    void Personalizzazionestampe1Click();
    // Previews the card sheet of the current card ("scheda.frf").
    void printCardSheet();
    // The wine list for guests as a web page in the folder "web" beside the cellar, with the QR code of
    // the address set as [WineList] Address= in sorvena.ini; then shown in the browser.
    void wineListPageClick();
    // The report component: the last template printed and its title.
    PrintCatalogue& prints() { return *m_prints; }
    void CambioLinguaClick();
    // Language files offered by Change language: the folder's own, then the delivered ones it lacks.
    QStringList languageFiles() const;
    // Seam for the choice among the language names: returns the chosen index, or -1.
    void setLanguageChooser(std::function<int(const QStringList& names, int current)> choose);
    // Makes the other windows again after a change of language, so they speak it at once.
    void setWindowRemaker(std::function<void()> remake) { m_remakeWindows = std::move(remake); }
    // Every caption of this window and of the others in the current language.
    void retranslate();

    // The start page: its figures read again; the card window opened on a quick filter's cards.
    void refreshStartPage();
    void showCards(QuickFilter::Kind kind);
    StartPage* startPage() const { return m_start; }
    void Informazioni1Click();
    void actFineExecute();
    void Image1Click();

    // Window placement in "form.ini", section "MAIN", in the current folder.
    void restorePlacement();
    void savePlacement();

    // A second copy asked this one to come forward.
    void bringToFront();
    // A second copy was started in startFolder: when that is not this cellar's folder, the user is told
    // which cellar is open here.
    void anotherStart(const QString& startFolder);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void command(const std::function<void()>& step);
    // Start-up steps; each returns false when the program cannot go on.
    bool startOnServer(const EngineChoice& engine);
    void buildPrintMenu();
    void translateMenu();
    void previewReport(const PreparedReport& report);
    void setUpStartPage();
    void startOlderCellarImport();

    std::unique_ptr<Ui::TMainForm> ui;
    CellarData m_data;
    Translator m_translator;
    Mymsg m_mymsg;
    Desktop* m_desktop;
    QString m_percorso;
    QString m_title = QStringLiteral("[TITOLO]");
    bool m_activated = false;

    TSelezioneForm* m_selezione = nullptr;
    TfrmSorvena* m_schede = nullptr;
    TManutenzioneForm* m_manutenzione = nullptr;
    TJournalForm* m_journal = nullptr; // made at its first opening, a child of this window
    TStatisticsForm* m_statistics = nullptr; // likewise
    TCountForm* m_count = nullptr;           // likewise
    TOrdersForm* m_orders = nullptr;         // likewise
    TfrmInfo* m_info = nullptr;
    TfrmInOut* m_inout = nullptr;
    std::unique_ptr<PrintCatalogue> m_prints;
    StartPage* m_start = nullptr;
    QTimer* m_startRefresh = nullptr; // gathers the cellar's changes into one reading
    std::function<int(const QStringList&, int)> m_chooseLanguage;
    std::function<void()> m_remakeWindows;
    std::unique_ptr<PrintPreviewFlow> m_printFlow;
};
