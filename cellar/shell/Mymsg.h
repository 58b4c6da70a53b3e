#pragma once

#include "Messenger.h"

#include <QList>
#include <QString>

class QWidget;

// The program's message box: a warning with OK, a question with Yes and No in the user's language, and
// the standard error box used by the general error handler. Texts arrive translated.
//
// Tests install a Script: nothing is shown, every message is recorded and questions take the
// scripted answers in turn (No once they run out).
class Mymsg : public Messenger
{
public:
    enum class Kind { Warning, Question, Error };
    struct Shown
    {
        Kind kind;
        QString text;
    };
    struct Script
    {
        QList<bool> answers;
        QList<Shown> shown;
    };

    explicit Mymsg(QWidget* parent = nullptr) : m_parent(parent) {}

    void warning(const QString& text) override;
    bool question(const QString& text) override;
    bool questionDefaultNo(const QString& text) override;
    void error(const QString& text);

    // The captions of the two answers, translated; until set, those of the system's language.
    void setAnswers(const QString& yes, const QString& no);

    // Caption of every box; the translated program title once it is known.
    void setCaption(const QString& caption) { m_caption = caption; }

    static void setScript(Script* script);
    // While the program stops on request, nothing is shown: texts go to the log, questions get No.
    static void setStopping(bool stopping);
    static bool isStopping();

private:
    bool ask(const QString& text, bool defaultYes);

    QWidget* m_parent;
    QString m_caption = QStringLiteral("Sorvena");
    QString m_yes;
    QString m_no;
};
