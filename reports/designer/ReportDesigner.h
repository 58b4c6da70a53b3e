#pragma once

#include "DesignerTranslate.h"

#include <Report.h>

#include <QMainWindow>

class DesignerActions;
class DesignerCommands;
class DesignerDialogs;
class DesignerDocument;
class DesignerFiles;
class DesignerHost;
class DataFieldList;
class ObjectPanel;
class PageCanvas;
class PageTabs;
class PageView;
class QMenu;
class QToolBar;

// The report designer's window: the page view in the middle, the field list on the left, the
// properties of the selection, the band and the page on the right, menus and toolbars with every
// command. Modal while open; the program that opens it gets nothing back.
class ReportDesigner : public QMainWindow
{
    Q_OBJECT
public:
    ReportDesigner(DesignerHost* host, DesignerDialogs* dialogs, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Starts on report, which is no file yet; a report without pages starts as one empty page. name
    // titles the window until the report is saved to a file or another one is opened (such as the
    // print the report comes from); none: untitled.
    void setReport(const Report& report, const QString& name = QString());
    // Where open and save as begin; the ini file keeping the recent files (none: kept in memory).
    void setFolder(const QString& folder);
    void setRecentFilesStore(const QString& iniFile);
    // The ini file keeping the window's size and whether it was maximized from one opening to the
    // next (none: the designer opens maximized each time).
    void setPlacementStore(const QString& iniFile) { m_placementStore = iniFile; }

    // Shows the window modally and returns when it is closed.
    void exec();

    DesignerDocument* document() const { return m_document; }
    DesignerCommands* commands() const { return m_commands; }
    DesignerFiles* files() const { return m_files; }
    DesignerActions* actions() const { return m_actions; }
    PageCanvas* canvas() const { return m_canvas; }
    DataFieldList* fieldList() const { return m_fields; }
    PageTabs* pageTabs() const { return m_pageTabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    void connectActions();
    void buildMenus();
    void buildToolbars();
    void buildDocks();
    void updateActions();
    void updateTitle();
    void rebuildRecentMenu();
    // Puts the toolbars on as many rows as the window's width needs.
    void flowToolbars();
    // False when the store keeps no size: the window then takes the whole screen.
    bool restorePlacement();
    void savePlacement() const;

    DesignerHost* m_host;
    DesignerDialogs* m_dialogs;
    DesignerTranslate m_translate;
    DesignerDocument* m_document;
    DesignerActions* m_actions;
    DesignerCommands* m_commands;
    DesignerFiles* m_files;
    PageCanvas* m_canvas;
    PageView* m_view;
    PageTabs* m_pageTabs;
    DataFieldList* m_fields = nullptr;
    ObjectPanel* m_objectPanel = nullptr;
    QMenu* m_recentMenu = nullptr;
    QString m_reportName;
    QList<QToolBar*> m_toolbars;
    QList<int> m_toolbarRows; // the toolbars that begin a row now
    QString m_placementStore;
};
