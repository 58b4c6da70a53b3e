#include "TfrmInfo.h"

#include "ui_TfrmInfo.h"

#include "Desktop.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

TfrmInfo::TfrmInfo(const std::function<QString(const QString&)>& traduci, const QString& siteAddress,
                   Desktop& desktop, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInfo>())
{
    ui->setupUi(this);
    setFixedSize(295, 196);
    ui->ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/pictures/icon.png")));
    setWindowTitle(traduci(windowTitle()));
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // The menu caption may carry an accelerator marker, which a label would show.
        QString text = traduci(label->text());
        if (label == ui->Label2 && !text.isEmpty())
            text = text.remove(QLatin1Char('&')) + QLatin1Char(':');
        label->setText(text);
    }
    ui->Label1->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(siteAddress.toHtmlEscaped()));
    connect(ui->Label1, &QLabel::linkActivated, this,
            [&desktop](const QString& link) { desktop.openUrl(QUrl(link)); });
    connect(ui->OKButton, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QPushButton* ok = ui->OKButton->button(QDialogButtonBox::Ok);
    ok->setIcon(QIcon());
    ok->setDefault(true);
    ok->setFocus();
}

TfrmInfo::~TfrmInfo() = default;
