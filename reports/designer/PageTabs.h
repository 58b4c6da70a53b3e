#pragma once

#include "DesignerTranslate.h"

#include <QTabBar>

class DesignerDocument;

// One tab per page of the template, above the page view: the chosen tab is the page shown and edited.
// Reached with Tab like any control (arrow keys then choose) or from anywhere with Ctrl+Page Up/Down.
class PageTabs : public QTabBar
{
    Q_OBJECT
public:
    PageTabs(DesignerDocument* document, DesignerTranslate translate, QWidget* parent = nullptr);

    // The caption of page index (counting from 0), such as "Page 2".
    QString caption(int index) const;

private:
    void follow();

    DesignerDocument* m_document;
    DesignerTranslate m_translate;
    bool m_following = false;
};
