#pragma once

#include "DesignerTranslate.h"
#include "ReportEdits.h"

#include <QObject>

class DesignerDialogs;
class DesignerDocument;
class QWidget;

// The editing commands of the designer's menus and toolbars, each one undo step on the document:
// inserting objects, the clipboard, arranging the selection and the bands.
class DesignerCommands : public QObject
{
    Q_OBJECT
public:
    DesignerCommands(DesignerDocument* document, DesignerDialogs* dialogs, DesignerTranslate translate,
                     QWidget* window);

    // New objects go to the current band (the first band is made when the page has none).
    void insertText(const QString& text = QString());
    void insertLine();
    void insertShape();
    // Asks for a picture file; a file that is no readable picture changes nothing and says so.
    void insertPicture();
    void insertPictureFile(const QString& fileName);

    void cut();
    void copy();
    void paste();
    void remove();
    void selectAll();

    void align(ReportEdits::Align how);
    void sameSize(ReportEdits::Size what);
    void bringToFront();
    void sendToBack();

    void addBand(ReportBand::Kind kind);
    void removeBand();
    void moveBand(int step);

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    void insert(const char* undoKey, ReportObject object);

    DesignerDocument* m_document;
    DesignerDialogs* m_dialogs;
    DesignerTranslate m_translate;
    QWidget* m_window;
};
