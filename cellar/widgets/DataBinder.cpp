/*
 * Keeps a window's edit boxes in step with the current row of a DataSet. Each binding ties a line
 * edit, combo box, check box or date box to one field, and keeps in shown the text last put into
 * the box or written from it; a box whose text differs from shown holds a user's change. The set's
 * signals redisplay the boxes, leaving a box while editing writes it through write, and commit
 * writes them all. While editing, a focused numeric box shows the full value and the others show
 * the display format. m_loading marks changes the binder makes itself, so the boxes' own signals
 * don't write them back.
 */
#include "DataBinder.h"

#include "DataSet.h"
#include "DataSetError.h"
#include "DateBox.h"
#include "DisplayFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

// The fields that parseNumber reads and that get the full-precision editing form.
bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::Float || kind == FieldKind::Integer || kind == FieldKind::SmallInt;
}

// A number typed in the locale's form; a point is taken too, since the keypad gives one.
bool parseNumber(const QString& text, const QLocale& locale, double* value)
{
    // In a locale with a decimal comma, "2,5" reads as 2.5 here; the C locale is tried only when
    // the locale's reading fails.
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

DataBinder::DataBinder(DataSet* set, QObject* parent) : QObject(parent), m_set(set)
{
    // A new current row or reloaded rows redisplay every box.
    connect(set, &DataSet::currentChanged, this, [this](int) { refresh(); });
    connect(set, &DataSet::rowsReset, this, [this] { refresh(); });
    // Entering or leaving edit mode changes both the read-only state and the number form of the
    // focused box.
    connect(set, &DataSet::stateChanged, this, [this](DataSet::State) {
        updateReadOnly();
        refresh();
    });
    // A change of one field of the edited row shows in the other boxes, but never over a box whose
    // text the user changed and has not written yet.
    connect(set, &DataSet::rowChanged, this, [this](int) {
        for (Binding& b : m_bindings)
            if (b.box && textOf(b) == b.shown)
                show(b, b.box->hasFocus());
    });
}

DataBinder::~DataBinder() = default;

void DataBinder::setLocale(const QLocale& locale)
{
    m_locale = locale;
    refresh();
}

void DataBinder::add(QWidget* box, Kind kind, const QString& field)
{
    Binding b;
    b.box = box;
    b.kind = kind;
    b.field = field;
    // The index is kept so values are read from the row by position.
    b.fieldIndex = m_set->fields().require(field);
    const FieldDef& def = m_set->fields().at(b.fieldIndex);
    QLineEdit* line = nullptr;
    if (kind == Kind::Line)
        line = static_cast<QLineEdit*>(box);
    else if (kind == Kind::Combo)
        line = static_cast<QComboBox*>(box)->lineEdit();
    else if (kind == Kind::Date)
        line = static_cast<DateBox*>(box)->lineEdit();
    if (line) {
        // The database refuses a longer text; the box stops the typing instead.
        if (def.kind == FieldKind::Text && def.length > 0)
            line->setMaxLength(def.length);
        // The inner line edit is filtered because focus events for combo and date boxes arrive
        // there; bindingOf maps it back to the binding.
        line->installEventFilter(this);
    }
    m_bindings << b;
    Binding& added = m_bindings.last();
    if (kind == Kind::Combo) {
        auto* combo = static_cast<QComboBox*>(box);
        // Picking from the list while browsing is not a change: the box goes back to the row's value.
        connect(combo, &QComboBox::textActivated, this, [this, box](const QString&) {
            Binding* b = bindingOf(box);
            if (!b || m_loading)
                return;
            // While browsing, a pick from the list is undone. While editing, a box without focus
            // is written now, since no focus-out will write it.
            if (!m_set->isEditing())
                setTextOf(*b, b->shown);
            else if (!b->box->hasFocus())
                write(*b);
        });
    } else if (kind == Kind::Check) {
        // While browsing, a click is undone by showing the row's value again.
        connect(static_cast<QCheckBox*>(box), &QCheckBox::toggled, this, [this, box](bool) {
            Binding* b = bindingOf(box);
            if (!b || m_loading)
                return;
            if (m_set->isEditing())
                write(*b);
            else
                show(*b, false);
        });
    } else if (kind == Kind::Date) {
        connect(static_cast<DateBox*>(box), &DateBox::dateChanged, this, [this, box](const QDate&) {
            Binding* b = bindingOf(box);
            // Only an edit writes a date. While browsing, setTextOf sets m_loading, so its own
            // setDate is ignored.
            if (b && !m_loading && m_set->isEditing())
                write(*b);
        });
    }
    // The first display is in view form, even if the box has focus.
    show(added, false);
    updateReadOnly();
}

void DataBinder::bind(QLineEdit* box, const QString& field)
{
    add(box, Kind::Line, field);
}

void DataBinder::bind(QComboBox* box, const QString& field)
{
    // Editable, so the box has the line edit that add reads; NoInsert, so a typed text is not
    // added to its list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    add(box, Kind::Combo, field);
}

void DataBinder::bind(QCheckBox* box, const QString& field)
{
    add(box, Kind::Check, field);
}

void DataBinder::bind(DateBox* box, const QString& field)
{
    add(box, Kind::Date, field);
}

QWidget* DataBinder::boxOf(const QString& field) const
{
    // Field names compare regardless of case, and the first binding of the field wins.
    for (const Binding& b : m_bindings)
        if (b.field.compare(field, Qt::CaseInsensitive) == 0)
            return b.box;
    return nullptr;
}

DataBinder::Binding* DataBinder::bindingOf(QObject* object)
{
    for (Binding& b : m_bindings) {
        if (!b.box)
            continue;
        if (b.box == object)
            return &b;
        // A combo's or date box's line edit also maps to its binding, since that is what the event
        // filter receives.
        if (b.kind == Kind::Combo && static_cast<QComboBox*>(b.box.data())->lineEdit() == object)
            return &b;
        if (b.kind == Kind::Date && static_cast<DateBox*>(b.box.data())->lineEdit() == object)
            return &b;
    }
    return nullptr;
}

QString DataBinder::textOf(const Binding& b) const
{
    switch (b.kind) {
    case Kind::Line:
        return static_cast<QLineEdit*>(b.box.data())->text();
    case Kind::Combo:
        return static_cast<QComboBox*>(b.box.data())->currentText();
    case Kind::Check:
        // As "1" or "0", the same form displayText gives, so it compares with shown.
        return static_cast<QCheckBox*>(b.box.data())->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Date:
        return static_cast<DateBox*>(b.box.data())->lineEdit()->text();
    }
    return {};
}

void DataBinder::setTextOf(Binding& b, const QString& text)
{
    // Saved and restored instead of cleared, so a call made during another loading step leaves the
    // flag set.
    const bool wasLoading = m_loading;
    m_loading = true;
    switch (b.kind) {
    case Kind::Line:
        static_cast<QLineEdit*>(b.box.data())->setText(text);
        static_cast<QLineEdit*>(b.box.data())->setCursorPosition(0);
        break;
    case Kind::Combo:
        static_cast<QComboBox*>(b.box.data())->setEditText(text);
        if (QLineEdit* line = static_cast<QComboBox*>(b.box.data())->lineEdit())
            line->setCursorPosition(0); // the start of a long name, not its end
        break;
    case Kind::Check:
        static_cast<QCheckBox*>(b.box.data())->setChecked(text == QLatin1String("1"));
        break;
    case Kind::Date: {
        // Through the box, so that it knows its date (and its calendar starts there).
        auto* box = static_cast<DateBox*>(b.box.data());
        bool ok = false;
        // A text the box can't read as a date is put in as typed.
        const QDate d = DateBox::parse(text, box->locale(), &ok);
        if (ok)
            box->setDate(d);
        else
            box->lineEdit()->setText(text);
        break;
    }
    }
    // Read back from the box instead of taken from text, so a box that changes what it is given
    // (cut to its maximum length, a date in its own form) still compares equal later.
    b.shown = textOf(b);
    m_loading = wasLoading;
}

QString DataBinder::displayText(const Binding& b, bool forEditing) const
{
    const Record& row = m_set->current();
    // A set with no current row shows empty boxes.
    const QVariant v = row.isEmpty() ? QVariant() : row.value(b.fieldIndex);
    const FieldDef& def = m_set->fields().at(b.fieldIndex);
    // Checked before the null test, so a null flag shows unchecked and a null date shows an empty
    // box.
    if (b.kind == Kind::Check)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (b.kind == Kind::Date) {
        // Dates go in the box's own locale, the one it reads typed dates in.
        const QDateTime dt = Record::parseDateTime(v.toString());
        return dt.isValid() ? DateBox::format(dt.date(), b.box->locale()) : QString();
    }
    if (v.isNull())
        return {};
    if (isNumeric(def.kind) && forEditing) {
        // The whole value while it is being changed: a shown rounding must not be what gets stored.
        QLocale plain = m_locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        // For example, 12.3456 is offered as 12.3456 in full, whatever the display format rounds
        // it to; 15 significant digits, with no group separators, so the text reads back.
        return plain.toString(v.toDouble(), 'g', 15);
    }
    return DisplayFormat::display(v, int(def.kind), def.displayFormat, m_locale);
}

void DataBinder::show(Binding& b, bool forEditing)
{
    if (!b.box || !m_set)
        return;
    // The editing form is used only while the set is editing.
    setTextOf(b, displayText(b, forEditing && m_set->isEditing()));
}

void DataBinder::refresh()
{
    for (Binding& b : m_bindings)
        show(b, b.box && b.box->hasFocus());
}

void DataBinder::updateReadOnly()
{
    // Without a set, every box is read-only.
    const bool ro = !m_set || !m_set->isEditing();
    for (Binding& b : m_bindings) {
        if (!b.box)
            continue;
        switch (b.kind) {
        case Kind::Line:
            static_cast<QLineEdit*>(b.box.data())->setReadOnly(ro);
            break;
        case Kind::Combo:
            static_cast<QComboBox*>(b.box.data())->lineEdit()->setReadOnly(ro);
            break;
        case Kind::Check:
            // A check box has no read-only form; clicks are undone while browsing (see bind).
            break;
        case Kind::Date:
            static_cast<DateBox*>(b.box.data())->setReadOnly(ro);
            break;
        }
    }
}

bool DataBinder::write(Binding& b)
{
    if (!b.box || !m_set || !m_set->isEditing())
        return true;
    const QString text = textOf(b);
    // An untouched box is not written, so a rounded display number is never stored over the real
    // value.
    if (text == b.shown)
        return true;
    const FieldDef& def = m_set->fields().at(b.fieldIndex);
    QVariant value;
    if (b.kind == Kind::Check) {
        value = text == QLatin1String("1");
    } else if (b.kind == Kind::Date) {
        bool ok = false;
        const QDate d = DateBox::parse(text, b.box->locale(), &ok);
        if (!ok) {
            if (m_invalid)
                m_invalid(b.box, b.field);
            // Returns false with the box's text left as typed, so the user can correct it.
            return false;
        }
        // An empty date box (a successful parse with no date) stores null; a day is stored at
        // midnight.
        value = d.isValid() ? QVariant(Record::formatDayTime(d, QTime(0, 0))) : QVariant();
    } else if (isNumeric(def.kind)) {
        const QString t = text.trimmed();
        // A blank number stores null.
        if (!t.isEmpty()) {
            double v = 0;
            if (!parseNumber(t, m_locale, &v)) {
                if (m_invalid)
                    m_invalid(b.box, b.field);
                return false;
            }
            value = v;
        }
    } else {
        // An empty text stores null instead of an empty string.
        value = text.isEmpty() ? QVariant() : QVariant(text);
    }
    m_set->setValue(b.field, value);
    // The written text becomes the reference, so the box no longer counts as edited.
    b.shown = text;
    return true;
}

bool DataBinder::edited() const
{
    // True when any box holds text that has not been written to the row.
    for (const Binding& b : m_bindings)
        if (b.box && textOf(b) != b.shown)
            return true;
    return false;
}

bool DataBinder::commit()
{
    for (Binding& b : m_bindings) {
        // Stops at the first box that can't be written and gives it the focus; the boxes after it
        // are not written.
        if (!write(b)) {
            if (b.box)
                b.box->setFocus();
            return false;
        }
    }
    // Every box is shown again from the row, in display form except the focused one.
    for (Binding& b : m_bindings)
        show(b, b.box && b.box->hasFocus());
    return true;
}

bool DataBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        Binding* b = bindingOf(watched);
        // Only while editing; check boxes are written on toggle instead.
        if (b && m_set && m_set->isEditing() && b->kind != Kind::Check) {
            if (event->type() == QEvent::FocusIn) {
                // Entering an unchanged box swaps the display form for the full value; a changed
                // box keeps the user's text.
                if (textOf(*b) == b->shown)
                    show(*b, true);
            } else if (write(*b)) {
                show(*b, false);
            }
        }
    }
    // The event is not consumed, so the box still gets its focus change.
    return QObject::eventFilter(watched, event);
}
