#pragma once

#include "ImportObserver.h"
#include "ProgressSink.h"

#include <QWidget>

#include <memory>

namespace Ui {
class Tfrm_trasf;
}
class FlyingOpDialogs;
class FolderPicker;
class ImportSequence;
class QLineEdit;
class VolgaPasswordPrompt;

// The importer's only window: the two program folders, the button that runs the import and the log.
// While the import runs, a progress bar and a Stop button take the button's place; Stop (or closing
// the window) undoes the import, leaving the new cellar as it was.
// The dialogs it shows (folder picker, copy dialogs, password) can be replaced for tests.
class Tfrm_trasf : public QWidget, private ImportObserver, private ProgressSink
{
    Q_OBJECT

public:
    explicit Tfrm_trasf(QWidget* parent = nullptr);
    ~Tfrm_trasf() override;

    static QString startOldFolder() { return QStringLiteral("C:\\Programmi\\Sorvena"); }

    // Replacements keep being owned by the caller; null restores the window's own.
    void setFolderPicker(FolderPicker* picker);
    void setCopyDialogs(FlyingOpDialogs* dialogs);
    void setPasswordPrompt(VolgaPasswordPrompt* prompt);

    bool isImporting() const { return m_importing; }

public Q_SLOTS:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void appendLine(const QString& line) override;
    void tableProgress(const QString& table, qint64 rowsDone, qint64 rowsTotal) override;
    bool step(qint64 done, qint64 total) override;
    void setImporting(bool importing);
    void addFolderButton(QLineEdit* edit, const QString& name);
    void rebuildSequence();

    std::unique_ptr<Ui::Tfrm_trasf> ui;
    std::unique_ptr<FolderPicker> m_ownPicker;
    std::unique_ptr<FlyingOpDialogs> m_ownCopyDialogs;
    std::unique_ptr<VolgaPasswordPrompt> m_ownPrompt;
    FolderPicker* m_picker = nullptr;
    FlyingOpDialogs* m_copyDialogs = nullptr;
    VolgaPasswordPrompt* m_prompt = nullptr;
    std::unique_ptr<ImportSequence> m_sequence;
    bool m_importing = false;
    bool m_stopRequested = false;
    bool m_centred = false;
};
