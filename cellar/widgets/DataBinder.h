#pragma once

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class DataSet;
class DateBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// Binds boxes to the fields of a data set, the way data-aware boxes behave in a database program:
// - the boxes follow the set's cursor and show the current row (or the edit buffer);
// - they are read-only unless the set is editing or inserting: typing never starts editing;
// - a box writes its value into the edit buffer when it loses the focus, or when commit() is called,
//   and only when the user changed it, so a shown (rounded) value never overwrites the stored one;
// - numbers show the field's display format, and while an editable box has the focus its full value
//   in the locale's form; they are typed in the locale's form (a point is also taken);
// - a text that is not a number (or not a date) is refused: the box keeps it, the buffer keeps the
//   old value and the invalid handler names the field.
//
// Qt's QDataWidgetMapper was the first choice, but it writes through the model's setData, reads rows
// only from the model (an inserted row is not a model row until stored) and knows neither read-only
// browsing nor refused input; the data set's own cursor and buffer are used directly instead.
class DataBinder : public QObject
{
    Q_OBJECT
public:
    explicit DataBinder(DataSet* set, QObject* parent = nullptr);
    ~DataBinder() override;

    void bind(QLineEdit* box, const QString& field);
    void bind(QComboBox* box, const QString& field); // editable drop-down list
    void bind(QCheckBox* box, const QString& field);
    void bind(DateBox* box, const QString& field);

    void setLocale(const QLocale& locale);
    // Called with the box and its field when a typed text is refused.
    void setInvalidHandler(std::function<void(QWidget* box, const QString& field)> handler)
    {
        m_invalid = std::move(handler);
    }

    // Writes every changed box into the edit buffer. False (after telling the invalid handler and
    // moving the focus to the box) when a box holds a text its field cannot take.
    bool commit();
    // True when a box holds a text typed since it was last shown or written; tells nothing about a
    // text's validity, so nothing is refused while asking.
    bool edited() const;
    // Shows the current row again in every box, dropping what was typed.
    void refresh();

    QWidget* boxOf(const QString& field) const;

private:
    enum class Kind { Line, Combo, Check, Date };
    struct Binding
    {
        QPointer<QWidget> box;
        Kind kind;
        QString field;
        int fieldIndex = -1;
        QString shown; // text as last shown, to tell what the user changed
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void add(QWidget* box, Kind kind, const QString& field);
    void show(Binding& b, bool forEditing);
    bool write(Binding& b);
    QString textOf(const Binding& b) const;
    void setTextOf(Binding& b, const QString& text);
    QString displayText(const Binding& b, bool forEditing) const;
    Binding* bindingOf(QObject* object);
    void updateReadOnly();

    QPointer<DataSet> m_set;
    QVector<Binding> m_bindings;
    QLocale m_locale;
    std::function<void(QWidget*, const QString&)> m_invalid;
    bool m_loading = false;
};
