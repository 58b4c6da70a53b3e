#pragma once

#include "CellarData.h"
#include "DataSet.h"
#include "Desktop.h"
#include "Messenger.h"
#include "TfrmSorvena.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <memory>

class FakeMessenger : public Messenger
{
public:
    QStringList warnings;
    QStringList questions;
    QList<bool> answers;
    void warning(const QString& text) override { warnings << text; }
    bool question(const QString& text) override
    {
        questions << text;
        return !answers.isEmpty() && answers.takeFirst();
    }
};

class FakeDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    bool result = true;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return result;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// The card window over a cellar of five cards in a temporary working folder, with scripted messages
// and a desktop that only records: the window's tests derive from it beside QObject, and call setUp
// and tearDown from their init and cleanup.
class CardWindowFixture
{
protected:
    void setUp();
    void tearDown();

    template <typename T> T* child(const char* name) const
    {
        T* w = m_form->findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    void click(const char* button) { child<QToolButton>(button)->click(); }
    DataSet& schede() { return m_data->Schede(); }
    QStringList sqlCodes(const QString& orderBy);
    QStringList setCodes();
    void openWindow();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    std::unique_ptr<CellarData> m_data;
    std::unique_ptr<TfrmSorvena> m_form;
    FakeMessenger m_msg;
    FakeDesktop m_desktop;
};
