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
    void insertBarcode();
    void insertPictureFile(const QString& fileName);
    // Places a new object of kind in band of the current page, drawn with the mouse: at rect's corner in
    // its default size when sized is false, else filling rect (a line runs along its longer side). A
    // picture asks for its file first.
    void placeObject(ReportObject::Kind kind, int band, const QRect& rect, bool sized);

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

    // A new empty page after the current one, with its paper and margins; the last page cannot go.
    void addPage();
    void removePage();

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    // Into band of the current page, or the current band when band is -1.
    void insert(const char* undoKey, ReportObject object, int band = -1);
    ReportObject newObject(ReportObject::Kind kind) const;
    // Reads a picture file as PNG; says why and returns false when it is no readable picture.
    bool readPicture(const QString& fileName, QByteArray* png, QSize* size);
    QString askPictureFile();

    DesignerDocument* m_document;
    DesignerDialogs* m_dialogs;
    DesignerTranslate m_translate;
    QWidget* m_window;
};
