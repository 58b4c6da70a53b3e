#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TManutenzioneForm;
}
class CellarData;

// The maintenance window: deletes the journal's movements up to a chosen day, and holds the
// default mark-up of new cards (the configuration row, put into editing by the menu command and
// stored when the window closes).
class TManutenzioneForm : public QDialog
{
    Q_OBJECT
public:
    explicit TManutenzioneForm(CellarData& data, QWidget* parent = nullptr);
    ~TManutenzioneForm() override;

    // Seam for the standard message box (OK only) that tells the clean-up is done.
    void setInformationBox(std::function<void(const QString&)> show) { m_information = std::move(show); }

    void btnPuliziaClick();
    // False when the mark-up box holds no number: the window then stays open.
    bool FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // Puts the box's text into the configuration row; false (after saying so) when it is no number.
    bool storeMarkupText();
    void cleanUpJournal();
    void warn(const QString& text);
    // The reasons offered for unloads, one shown name a line; stored on closing when changed.
    void showReasons();
    void storeReasons();

    std::unique_ptr<Ui::TManutenzioneForm> ui;
    CellarData& m_data;
    std::function<void(const QString&)> m_information;
    bool m_reporting = false;
    QString m_shownReasons;
};
