#pragma once

#include "QuickFilter.h"

#include <QObject>

class CellarData;
class QComboBox;
class QLabel;
class QWidget;

// The card window's quick filter (a labelled list of the filters) and the count of the cards shown:
// the chosen filter narrows the card table beside the search, through the cellar's filter inputs.
class QuickFilterControls : public QObject
{
    Q_OBJECT
public:
    // The controls are children of parent; the window places them.
    QuickFilterControls(CellarData& data, QWidget* parent);
    ~QuickFilterControls() override;

    QLabel* label() const { return m_label; }
    QComboBox* box() const { return m_box; }
    QLabel* count() const { return m_count; }

    // Captions, hints and names in the current language.
    void translate();
    QuickFilter::Kind kind() const;
    // Shows a kind as chosen; apply() makes it filter.
    void setKind(QuickFilter::Kind kind);
    // The chosen kind filters the cards from now on, as of today; None lets every card through.
    void apply();
    // "12 of 200": the cards the table shows and the cards of the cellar.
    QString countText() const;
    void updateCount();

Q_SIGNALS:
    // The user chose another kind, which filters already.
    void chosen();

private:
    CellarData& m_data;
    QLabel* m_label;
    QComboBox* m_box;
    QLabel* m_count;
};
