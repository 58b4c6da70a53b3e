/*
 * Shows warnings, questions and errors in message boxes, unless a test script or the stopping flag
 * is set; both are file-wide statics shared by every Mymsg. The script is checked first: each
 * message is recorded, and a question takes the next scripted answer. While stopping, the text
 * goes to the log instead and a question gets No. When no answer captions have been set, they are
 * filled in from the system locale's built-in language file just before a question is shown.
 */
#include "Mymsg.h"

#include "BuiltInFiles.h"
#include "Translator.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
Mymsg::Script* g_script = nullptr;
bool g_stopping = false;

bool scripted(Mymsg::Kind kind, const QString& text, bool& answer)
{
    if (!g_script)
        return false;
    g_script->shown.append({kind, text});
    if (kind == Mymsg::Kind::Question)
        answer = !g_script->answers.isEmpty() && g_script->answers.takeFirst();
    return true;
}

// Once the program is stopping nobody is there to answer: messages go to the log, questions get No.
bool stopping(const char* kind, const QString& text)
{
    if (!g_stopping)
        return false;
    qWarning("Sorvena: %s not shown while stopping: %s", kind, qPrintable(text.simplified()));
    return true;
}
} // namespace

void Mymsg::setScript(Script* script)
{
    g_script = script;
}

void Mymsg::setStopping(bool stopping)
{
    g_stopping = stopping;
}

bool Mymsg::isStopping()
{
    return g_stopping;
}

void Mymsg::setAnswers(const QString& yes, const QString& no)
{
    m_yes = yes;
    m_no = no;
}

void Mymsg::warning(const QString& text)
{
    bool unused = false;
    if (scripted(Kind::Warning, text, unused) || stopping("message", text))
        return;
    QMessageBox box(QMessageBox::Warning, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool Mymsg::question(const QString& text)
{
    return ask(text, true);
}

bool Mymsg::questionDefaultNo(const QString& text)
{
    return ask(text, false);
}

bool Mymsg::ask(const QString& text, bool defaultYes)
{
    bool answer = false;
    // The script is checked before the stopping flag, so a test records questions asked during a
    // stop as well.
    if (scripted(Kind::Question, text, answer))
        return answer;
    if (stopping("question", text))
        return false;
    // Only the first question asked without captions reads the file, because setAnswers keeps what
    // it finds.
    if (m_yes.isEmpty() || m_no.isEmpty()) {
        // Before the language file is read: the delivered language of the system's locale.
        Translator builtIn;
        builtIn.setLines(Translator::readLines(BuiltInFiles::languageFileFor(QLocale())));
        setAnswers(builtIn.traduci(QStringLiteral("[RISPOSTA_SI]")),
                   builtIn.traduci(QStringLiteral("[RISPOSTA_NO]")));
    }
    QMessageBox box(QMessageBox::Question, m_caption, text, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(m_yes, QMessageBox::YesRole);
    QPushButton* no = box.addButton(m_no, QMessageBox::NoRole);
    // Escape picks No, and anything but a click on Yes returns false.
    box.setDefaultButton(defaultYes ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void Mymsg::error(const QString& text)
{
    bool unused = false;
    if (scripted(Kind::Error, text, unused) || stopping("error", text))
        return;
    QMessageBox box(QMessageBox::Critical, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}
