/*
 * Builds the quick-filter label, combo box and count label. The items start with caption keys as
 * text and the kind as data, and translate later replaces the texts in place. Choosing an item
 * applies it: the cellar's inputs().quick becomes a predicate over a QuickFilter fixed at that
 * moment's day and drink-from days, or null for None. The destructor clears it too. countText
 * compares the rows the card set shows with a count of the whole table.
 */
#include "QuickFilterControls.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DataSetError.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

QuickFilterControls::QuickFilterControls(CellarData& data, QWidget* parent)
    : QObject(parent), m_data(data), m_label(new QLabel(QStringLiteral("[FILTRO_RAPIDO]"), parent)),
      m_box(new QComboBox(parent)), m_count(new QLabel(parent))
{
    m_label->setObjectName(QStringLiteral("lblFiltroRapido"));
    m_box->setObjectName(QStringLiteral("FiltroRapido"));
    m_count->setObjectName(QStringLiteral("lblConteggio"));
    // None comes first at index 0, which is where setKind falls back to.
    m_box->addItem(QuickFilter::captionKey(QuickFilter::Kind::None), int(QuickFilter::Kind::None));
    const QList<QuickFilter::Kind> kinds = QuickFilter::kinds();
    for (const QuickFilter::Kind kind : kinds)
        m_box->addItem(QuickFilter::captionKey(kind), int(kind));
    m_label->setBuddy(m_box);
    // Narrow in a row of tools: the list opens as wide as its items.
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setMinimumContentsLength(5);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The opened list is at least as wide as 24 'x' characters, while the closed box stays narrow.
    m_box->view()->setMinimumWidth(m_box->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('x'))));
    connect(m_box, &QComboBox::activated, this, [this] {
        apply();
        Q_EMIT chosen();
    });
}

QuickFilterControls::~QuickFilterControls()
{
    m_data.inputs().quick = nullptr;
}

void QuickFilterControls::translate()
{
    for (int i = 0; i < m_box->count(); ++i)
        m_box->setItemText(i, m_data.traduci(m_box->itemText(i)));
    QString caption = m_data.traduci(m_label->text());
    m_box->setAccessibleName(AutoAccelerators::plain(caption));
    // Prepending '&' makes the first letter the label's accelerator. Through the buddy it moves
    // focus to the box.
    if (!caption.contains(QLatin1Char('&')))
        caption.prepend(QLatin1Char('&'));
    m_label->setText(caption);
    const QString hint = m_data.traduci(QStringLiteral("[HINT_FILTRO_RAPIDO]"));
    m_box->setToolTip(hint);
    m_box->setStatusTip(hint);
    m_count->setToolTip(m_data.traduci(QStringLiteral("[HINT_CONTA_SCHEDE]")));
}

QuickFilter::Kind QuickFilterControls::kind() const
{
    return QuickFilter::Kind(m_box->currentData().toInt());
}

void QuickFilterControls::setKind(QuickFilter::Kind kind)
{
    // findData gives -1 for a kind not in the list, and std::max turns that into index 0, None.
    m_box->setCurrentIndex(std::max(0, m_box->findData(int(kind))));
}

void QuickFilterControls::apply()
{
    const QuickFilter::Kind chosen = kind();
    if (chosen == QuickFilter::Kind::None) {
        m_data.inputs().quick = nullptr;
        return;
    }
    // The day and the "drink from" days as they are when the filter is applied.
    const auto filter = std::make_shared<QuickFilter>(chosen, m_data.DB(), m_data.clock().now().date());
    // The filter sits behind a shared pointer, so every copy of the predicate uses the same filter
    // with its snapshot of days.
    m_data.inputs().quick = [filter](const Record& card) { return filter->accepts(card); };
}

QString QuickFilterControls::countText() const
{
    qint64 all = 0;
    try {
        QSqlQuery q = m_data.DB().exec(QStringLiteral("SELECT COUNT(*) FROM \"Schede\""));
        if (q.next())
            all = q.value(0).toLongLong();
    } catch (const DataSetError&) {
        // When the table cannot be read, the count shows empty text.
        return {};
    }
    const DataSet& s = m_data.Schede();
    QString text = m_data.traduci(QStringLiteral("[CONTA_SCHEDE]"));
    // A translation without %2 falls back to "%1 / %2", so both numbers always appear.
    if (!text.contains(QLatin1String("%2")))
        text = QStringLiteral("%1 / %2");
    const QLocale locale = m_count->locale();
    // Both numbers are formatted in the count label's locale, grouping included.
    return text.arg(locale.toString(s.isOpen() ? s.recordCount() : 0), locale.toString(all));
}

void QuickFilterControls::updateCount()
{
    // Nothing is counted while the label is hidden or the database is closed.
    if (m_count->isVisible() && m_data.DB().isOpen())
        m_count->setText(countText());
}
