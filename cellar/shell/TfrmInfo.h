#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmInfo;
}
class Desktop;

// The information window: the program's name and version, what it is for, and where the project lives.
class TfrmInfo : public QDialog
{
    Q_OBJECT
public:
    TfrmInfo(const std::function<QString(const QString&)>& traduci, const QString& siteAddress,
             Desktop& desktop, QWidget* parent = nullptr);
    ~TfrmInfo() override;

private:
    std::unique_ptr<Ui::TfrmInfo> ui;
};
