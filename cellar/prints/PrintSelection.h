#pragma once

#include <QDate>
#include <QStringList>

// What a print asks of the selection window; the window answers with its controls, tests with a script.
class PrintSelection
{
public:
    enum class Page { Cards, Journal };

    // What the user chose for a card print; each print keeps its own for the rest of the run.
    struct Choices
    {
        QString gruppo, produttore, fornitore, tipologia;
        bool soloCarta = false; // only the cards on the wine list
        bool conVuoti = true;   // cards without bottles too
        int order = 1;          // the order list's entry counting from 1 (0: none), when the user picks
    };

    virtual ~PrintSelection() = default;
    virtual void showPage(Page page) = 0;
    virtual Page page() const = 0;
    // Invalid dates empty the boxes.
    virtual void setDates(const QDate& from, const QDate& to) = 0;
    // Replaces the entries of the order list; its shown text is not touched.
    virtual void setOrderEntries(const QStringList& entries) = 0;
    // Selects entry index (counting from 0); -1 or out of range selects none.
    virtual void selectOrder(int index) = 0;
    virtual void setOrderEnabled(bool enabled) = 0;
    // The chosen entry counting from 1; 0 when the list's text matches no entry.
    virtual int orderPosition() const = 0;
    virtual void setChoices(const Choices& choices) = 0;
    virtual Choices choices() const = 0;
    // Shows the window modally: true when it closed with OK.
    virtual bool execSelection() = 0;
};
