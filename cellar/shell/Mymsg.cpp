#include "Mymsg.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
Mymsg::Script* g_script = nullptr;

bool scripted(Mymsg::Kind kind, const QString& text, bool& answer)
{
    if (!g_script)
        return false;
    g_script->shown.append({kind, text});
    if (kind == Mymsg::Kind::Question)
        answer = !g_script->answers.isEmpty() && g_script->answers.takeFirst();
    return true;
}
} // namespace

void Mymsg::setScript(Script* script)
{
    g_script = script;
}

void Mymsg::warning(const QString& text)
{
    bool unused = false;
    if (scripted(Kind::Warning, text, unused))
        return;
    QMessageBox box(QMessageBox::Warning, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool Mymsg::question(const QString& text)
{
    bool answer = false;
    if (scripted(Kind::Question, text, answer))
        return answer;
    QMessageBox box(QMessageBox::Question, m_caption, text, QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(QStringLiteral("&Sì"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void Mymsg::error(const QString& text)
{
    bool unused = false;
    if (scripted(Kind::Error, text, unused))
        return;
    QMessageBox box(QMessageBox::Critical, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}
