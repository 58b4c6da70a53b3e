/*
 * Builds the information dialog: translated captions, the site address as a link opened through
 * Desktop, and an OK button that accepts. setStorage may be called afterwards, and again later, to
 * add or refresh a label under the details panel. That label names the storage engine and place
 * and, on a server, the other workstations. The call then moves the button below the label and
 * resizes the dialog to fit.
 */
#include "TfrmInfo.h"

#include "ui_TfrmInfo.h"

#include "Desktop.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

TfrmInfo::TfrmInfo(const std::function<QString(const QString&)>& traduci, const QString& siteAddress,
                   Desktop& desktop, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInfo>()), m_traduci(traduci)
{
    ui->setupUi(this);
    setFixedSize(295, 196);
    ui->ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/pictures/icon.png")));
    setWindowTitle(traduci(windowTitle()));
    const QList<QLabel*> labels = findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // The menu caption may carry an accelerator marker, which a label would show.
        QString text = traduci(label->text());
        // Only Label2 loses the marker and gains a colon; an empty translation stays empty rather
        // than becoming a lone colon.
        if (label == ui->Label2 && !text.isEmpty())
            text = text.remove(QLatin1Char('&')) + QLatin1Char(':');
        label->setText(text);
    }
    // The address is HTML-escaped so that characters such as & or < show literally in the
    // rich-text link.
    ui->Label1->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(siteAddress.toHtmlEscaped()));
    // Desktop is captured by reference, so it must outlive this dialog.
    connect(ui->Label1, &QLabel::linkActivated, this,
            [&desktop](const QString& link) { desktop.openUrl(QUrl(link)); });
    connect(ui->OKButton, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QPushButton* ok = ui->OKButton->button(QDialogButtonBox::Ok);
    ok->setIcon(QIcon());
    ok->setDefault(true);
    ok->setFocus();
}

TfrmInfo::~TfrmInfo() = default;

void TfrmInfo::setStorage(const QString& engine, const QString& where, const QStringList& others, bool onServer)
{
    // The label is created on the first call only; later calls just rewrite its text and
    // placement.
    if (!m_storage) {
        m_storage = new QLabel(this);
        m_storage->setObjectName(QStringLiteral("Storage"));
        m_storage->setWordWrap(true);
        m_storage->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_storage->setStyleSheet(QStringLiteral("font-size: 11px;"));
    }
    QStringList lines{m_traduci(QStringLiteral("[INFO_ARCHIVIO]")) + QLatin1Char(' ') + engine + QStringLiteral(": ") + where};
    if (onServer)
        lines << m_traduci(QStringLiteral("[INFO_POSTAZIONI]")) + QLatin1Char(' ') +
                     (others.isEmpty() ? m_traduci(QStringLiteral("[INFO_NESSUNA]")) : others.join(QStringLiteral(", ")));
    m_storage->setText(lines.join(QLatin1Char('\n')));
    // The program's details keep their place; the storage lines and the button go below them.
    const int top = ui->Panel1->geometry().bottom() + 6;
    const int width = ui->Panel1->width();
    // The height comes from heightForWidth at the same width as the geometry, so every wrapped
    // line fits.
    m_storage->setGeometry(ui->Panel1->x() + 4, top, width - 8, m_storage->heightForWidth(width - 8));
    const QRect ok = ui->OKButton->geometry();
    ui->OKButton->move(ok.x(), m_storage->geometry().bottom() + 6);
    // The width stays 295, and the height ends 6 pixels under the moved button, replacing the
    // fixed size set in the constructor.
    setFixedSize(295, ui->OKButton->geometry().bottom() + 6);
}
