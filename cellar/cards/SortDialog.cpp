/*
 * A dialog that lets the user pick up to three sort keys from combo boxes filled with the given
 * fields, each ascending or descending. setTerms loads existing terms into the boxes, and terms
 * reads them back as "[field] ASC" or "[field] DESC", skipping empty keys and repeats. OK is
 * enabled only while terms gives at least one term. buildTerms builds the same strings from
 * field/descending pairs and checks each term against the table.
 */
#include "SortDialog.h"

#include "AutoAccelerators.h"

#include "ui_SortDialog.h"

#include "SortTerms.h"

#include <QComboBox>
#include <QPushButton>

namespace {
QList<QComboBox*> keyBoxes(Ui::SortDialog& ui)
{
    return {ui.cbKey1, ui.cbKey2, ui.cbKey3};
}
QList<QComboBox*> orderBoxes(Ui::SortDialog& ui)
{
    return {ui.cbOrder1, ui.cbOrder2, ui.cbOrder3};
}
} // namespace

SortDialog::SortDialog(const QStringList& fields, const QStringList& titles,
                       const std::function<QString(const QString&)>& traduci, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SortDialog>()), m_fields(fields)
{
    ui->setupUi(this);
    // The form's texts hold translation keys, and traduci replaces them.
    setWindowTitle(traduci(windowTitle()));
    // The second and third key share their caption: each gets a letter of its own.
    for (QLabel* l : {ui->lblKey1, ui->lblKey2, ui->lblKey3})
        l->setText(AutoAccelerators::plain(traduci(l->text())));
    AutoAccelerators::assign({ui->lblKey1, ui->lblKey2, ui->lblKey3});
    const QString up = traduci(QStringLiteral("[CRESCENTE]"));
    const QString down = traduci(QStringLiteral("[DECRESCENTE]"));
    const QList<QLabel*> keyLabels = {ui->lblKey1, ui->lblKey2, ui->lblKey3};
    // Each order box is named after its key's label and both choices, so a screen reader announces
    // which key it orders.
    for (int i = 0; i < keyLabels.size(); ++i)
        orderBoxes(*ui)[i]->setAccessibleName(QStringLiteral("%1: %2 / %3")
                                                  .arg(AutoAccelerators::plain(keyLabels[i]->text()), up, down));
    for (QComboBox* k : keyBoxes(*ui)) {
        // The empty first item, with empty data, means no key. setTerms selects it for positions
        // past the given terms.
        k->addItem(QString(), QString());
        for (int i = 0; i < fields.size(); ++i)
            k->addItem(titles.value(i, fields[i]), fields[i]);
    }
    for (QComboBox* o : orderBoxes(*ui)) {
        o->addItem(up);
        o->addItem(down);
    }
    auto check = [this] { ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!terms().isEmpty()); };
    for (QComboBox* k : keyBoxes(*ui))
        connect(k, &QComboBox::currentIndexChanged, this, check);
    // Run once now, so OK starts in the right state before any box changes.
    check();
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SortDialog::~SortDialog() = default;

void SortDialog::setTerms(const QStringList& terms)
{
    const QList<QComboBox*> keys = keyBoxes(*ui);
    const QList<QComboBox*> orders = orderBoxes(*ui);
    for (int i = 0; i < keys.size(); ++i) {
        QString field;
        bool desc = false;
        if (i < terms.size()) {
            QString t = terms[i].trimmed();
            // Example: " [Quantita] desc " is trimmed, found to end in DESC, cut to "[Quantita]"
            // at the first space, then stripped of its brackets.
            desc = t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
            t = t.section(QLatin1Char(' '), 0, 0);
            if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
                t = t.mid(1, t.size() - 2);
            field = t;
        }
        // MatchFixedString compares without regard to case. A field not in the list selects the
        // empty item.
        const int at = keys[i]->findData(field, Qt::UserRole, Qt::MatchFixedString);
        keys[i]->setCurrentIndex(at < 0 ? 0 : at);
        orders[i]->setCurrentIndex(desc ? 1 : 0);
    }
}

QStringList SortDialog::buildTerms(const QList<QPair<QString, bool>>& keys, const TableDef& table)
{
    QStringList terms;
    QStringList used;
    for (const auto& k : keys) {
        const QString field = k.first.trimmed();
        // Repeats are compared here without regard to case, so "quantita" after "Quantita" is
        // dropped.
        if (field.isEmpty() || used.contains(field, Qt::CaseInsensitive))
            continue;
        const QString term = QLatin1Char('[') + field + QStringLiteral("] ") +
                             (k.second ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        SortTerms::parseTerm(term, table); // throws for anything that is not a column of the table
        used << field;
        terms << term;
    }
    return terms;
}

QStringList SortDialog::terms() const
{
    const QList<QComboBox*> keys = keyBoxes(*ui);
    const QList<QComboBox*> orders = orderBoxes(*ui);
    QStringList terms;
    QStringList used;
    for (int i = 0; i < keys.size(); ++i) {
        const QString field = keys[i]->currentData().toString();
        // A field chosen twice counts once, at its first position and with that position's order.
        // Example: Quantita ascending first and Quantita descending third give only "[Quantita]
        // ASC".
        if (field.isEmpty() || used.contains(field))
            continue;
        used << field;
        terms << QLatin1Char('[') + field + QStringLiteral("] ") +
                     (orders[i]->currentIndex() == 1 ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
    return terms;
}
