#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Record;

// What the card and journal filters read from the windows. Each window installs readers bound to its
// own controls; the filters call them for every row, so they always see what the controls hold now.
struct FilterInputs
{
    std::function<QString()> ricerca;       // card window search text (mode "S")
    std::function<QString()> ckdescrizione; // movement window search text (mode "M")
    std::function<bool(const Record&)> quick; // card window's quick filter, beside its search (mode "S")
    std::function<QString()> selGruppo;     // card print selections (mode "P")
    std::function<QString()> selfornitore;
    std::function<QString()> selproduttore;
    std::function<QString()> seltipologia;
    std::function<bool()> incarta;          // "only the wine list" option of a card print
    std::function<bool()> convuoti;         // a card print takes cards without bottles too (unset: yes)
    std::function<QDate()> dadata;          // journal print range; an invalid date reads as zero
    std::function<QDate()> adata;
};
