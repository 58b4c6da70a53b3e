#pragma once

#include "ImportPlan.h"
#include "ProgressSink.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CsvImportDialog;
}
class CellarData;
class ImportPlanModel;
class ImportSession;

// "Import wines": choose a spreadsheet file, see what each row would do, change what must change,
// import all or nothing. Reading, planning and writing show their progress and can be stopped; a
// stopped import leaves the cellar as it was. The steps themselves live in ImportSession.
class CsvImportDialog : public QDialog, private ProgressSink
{
    Q_OBJECT
public:
    explicit CsvImportDialog(CellarData& data, QWidget* parent = nullptr);
    ~CsvImportDialog() override;

    // Seam: the file to import (empty: the user cancelled).
    std::function<QString(QWidget*)> chooseFile;

    void choose();
    // Reads the file and shows its preview; false (after telling the user) when it cannot.
    bool openFile(const QString& path);
    // Gives the selected rows of the preview this action where they may take it.
    void setActionForSelection(ImportPlan::Action action);
    // Asks, writes, refreshes the cellar's data sets and shows the summary; true when written.
    bool importRows();

    ImportSession* session() const { return m_session.get(); }
    ImportPlanModel* model() const { return m_model; }
    QString summaryText() const;
    void stop() { m_stopRequested = true; }

    // Closing while busy stops the work first; the cellar stays as it was.
    void reject() override;

private:
    void translate();
    void rebuild();
    void fillMapping();
    QVector<int> mappingFromTable() const;
    void showPlan();
    void setBusy(bool busy, const QString& what = {});
    // The window's own bar and Stop answer the reading, planning and writing.
    bool step(qint64 done, qint64 total) override;
    void warn(const QString& text);
    QString tr_(const QString& key) const;

    std::unique_ptr<Ui::CsvImportDialog> ui;
    CellarData& m_data;
    std::unique_ptr<ImportSession> m_session;
    ImportPlanModel* m_model = nullptr;
    bool m_stopRequested = false;
    bool m_busy = false;
    bool m_filling = false;
};
