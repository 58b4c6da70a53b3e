#pragma once

#include "CellarData.h"
#include "Housekeeping.h"
#include "Mymsg.h"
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
class PrintCatalogue;
class PrintPreviewFlow;
class PreparedReport;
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
    bool keepCellarFiles();
    bool cellarProblem(const Housekeeping::Report& report);
    bool connectDatabase();
    void loadLanguage();
    // What follows the language table: the fallback for missing keys, the locale, the answers' captions.
    void languageChanged();
    void buildPrintMenu();
    void translateMenu();
    void previewReport(const PreparedReport& report);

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
    TfrmInfo* m_info = nullptr;
    TfrmInOut* m_inout = nullptr;
    std::unique_ptr<PrintCatalogue> m_prints;
    std::unique_ptr<PrintPreviewFlow> m_printFlow;
};
