#pragma once

#include <QStringList>
#include <ostream>

// "sorvena-tool move DIR (--load|--unload) CODE QUANTITY [--reason R] [--note N] [--price P]": one
// movement with the movement window's rules, stock guard and transaction. CODE is a card's code or a
// bottle tag "SRV:<ID>". Returns 0, 1 with the message when refused, 2 on a usage error.
int moveCommand(const QStringList& args, std::ostream& out, std::ostream& err);

// "sorvena-tool reverse DIR JOURNAL_ID": undoes one journal row by its opposite, linked to it.
int reverseCommand(const QStringList& args, std::ostream& out, std::ostream& err);

// "sorvena-tool stats DIR [--from D] [--to D] [--by month|quarter|year|reason|type|region|producer|supplier]
// [--csv OUT]": bottles and value out and in; --by may be given twice, a period and a split.
int statsCommand(const QStringList& args, std::ostream& out, std::ostream& err);

// "sorvena-tool count DIR FILE [--post]": a count file (code and count per line) against the stock:
// each card's stock, count, difference and value difference and the totals. Unknown codes and
// duplicates are listed and nothing is posted; with --post, one correction movement per card that differs.
int countCommand(const QStringList& args, std::ostream& out, std::ostream& err);
