#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmInfo;
}
class Desktop;
class QLabel;

// The information window: the program's name and version, what it is for, and where the project lives.
class TfrmInfo : public QDialog
{
    Q_OBJECT
public:
    TfrmInfo(const std::function<QString(const QString&)>& traduci, const QString& siteAddress,
             Desktop& desktop, QWidget* parent = nullptr);
    ~TfrmInfo() override;

    // Which engine holds the cellar and where (the file, or the database and its server), and the
    // other workstations connected to the same server; shown below the program's details.
    void setStorage(const QString& engine, const QString& where, const QStringList& others, bool onServer);

private:
    std::unique_ptr<Ui::TfrmInfo> ui;
    std::function<QString(const QString&)> m_traduci;
    QLabel* m_storage = nullptr;
};
