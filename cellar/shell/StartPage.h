#pragma once

#include "CellarSummary.h"
#include "QuickFilter.h"

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The main window's start page over the cellar picture: the cellar in figures, each a button that
// opens the card window on those cards, and the last movements; or, while the cellar has no card, the
// first steps, each a button that takes it.
class StartPage : public QFrame
{
    Q_OBJECT
public:
    explicit StartPage(std::function<QString(const QString&)> traduci, QWidget* parent = nullptr);

    // Shows these figures (the first steps when there is no card).
    void setSummary(const CellarSummary& summary);
    // Captions again in the current language, with accelerators beside the letters in taken.
    void retranslate(const QString& taken);
    bool showsFirstSteps() const;

Q_SIGNALS:
    void cardsRequested(QuickFilter::Kind kind);
    void newCardRequested();
    void movementsRequested();
    void spreadsheetRequested();
    void olderCellarRequested();

private:
    QPushButton* figureButton(QVBoxLayout* layout, QuickFilter::Kind kind);
    QPushButton* stepButton(QVBoxLayout* layout, QLabel** help);
    void showFigures();

    std::function<QString(const QString&)> m_traduci;
    CellarSummary m_summary;
    bool m_haveSummary = false;
    QString m_taken;
    QWidget* m_figuresPage = nullptr;
    QWidget* m_stepsPage = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_movementsTitle = nullptr;
    QLabel* m_movements = nullptr;
    QPushButton* m_stock = nullptr;
    QList<QPushButton*> m_figures; // by QuickFilter::kinds(), in the order shown
    QList<QuickFilter::Kind> m_figureKinds;
    QLabel* m_welcome = nullptr;
    QLabel* m_welcomeText = nullptr;
    struct Step
    {
        QPushButton* button;
        QLabel* help;
        const char* caption;
        const char* text;
    };
    QList<Step> m_steps;
};
