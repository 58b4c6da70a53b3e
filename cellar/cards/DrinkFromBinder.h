#pragma once

#include <QObject>

class CellarData;
class DateBox;
class QLabel;

// The card window's "drink from" box: shows the day kept beside the card under the cursor and stores
// a day the user enters at once (it lives beside the card, not in it), and tells in words whether the
// wine is too young, ready or past today, so the state never rests on colour alone.
class DrinkFromBinder : public QObject
{
    Q_OBJECT
public:
    DrinkFromBinder(CellarData& data, DateBox* box, QLabel* state, QObject* parent = nullptr);

    void load();

Q_SIGNALS:
    // A day was stored for the card under the cursor.
    void dayStored();

private:
    void store();
    void showState();

    CellarData& m_data;
    DateBox* m_box;
    QLabel* m_state;
    qint64 m_cardId = 0;
    bool m_loading = false;
};
