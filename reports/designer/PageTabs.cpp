/*
 * Keeps a tab bar in step with the document's page count and current page, and makes choosing a
 * tab set the document's current page.
 */
#include "PageTabs.h"

#include "DesignerDocument.h"

PageTabs::PageTabs(DesignerDocument* document, DesignerTranslate translate, QWidget* parent)
    : QTabBar(parent), m_document(document), m_translate(std::move(translate))
{
    setObjectName(QStringLiteral("tabPages"));
    setFocusPolicy(Qt::StrongFocus);
    setDrawBase(false);
    setExpanding(false);
    setAccessibleName(m_translate(QStringLiteral("[DES_PAGES]")));
    setToolTip(m_translate(QStringLiteral("[DES_PAGES_HINT]")));
    // m_following drops the currentChanged signals that follow's own adds, removes and
    // setCurrentIndex emit, so they are not written back to the document.
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_following && index >= 0)
            m_document->setCurrentPage(index);
    });
    connect(m_document, &DesignerDocument::reportChanged, this, &PageTabs::follow);
    connect(m_document, &DesignerDocument::pageChanged, this, &PageTabs::follow);
    follow();
}

// Puts the number counted from 1 in place of %1 in the translated caption, or after it with a
// space when there is no %1: index 1 gives 2.
QString PageTabs::caption(int index) const
{
    QString text = m_translate(QStringLiteral("[DES_PAGE_TAB]"));
    const QString number = QString::number(index + 1);
    if (text.contains(QLatin1String("%1")))
        return text.replace(QLatin1String("%1"), number);
    return text + QLatin1Char(' ') + number;
}

void PageTabs::follow()
{
    m_following = true;
    // One tab always remains, even when the report has no pages.
    const int pages = std::max<int>(1, int(m_document->report().pages.size()));
    while (count() > pages)
        removeTab(count() - 1);
    while (count() < pages)
        addTab(caption(count()));
    setCurrentIndex(m_document->currentPage());
    m_following = false;
}
