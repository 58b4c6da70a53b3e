#pragma once

#include "DesignerFixture.h"
#include "ScriptedDialogs.h"
#include "TestHost.h"

#include <ReportDesigner.h>

#include <QObject>
#include <QtTest>
#include <memory>

// What the tests of the designer's window share: the window opened on the small template, shown, with
// a test host and scripted dialogs; closed at the end of each test function without saving.
class DesignerWindowFixture : public QObject
{
protected:
    // Called from each test's init() and cleanup().
    void openDesigner()
    {
        m_host = std::make_unique<TestHost>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_designer = std::make_unique<ReportDesigner>(m_host.get(), m_dialogs.get());
        m_designer->setReport(designerFixture());
        m_designer->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_designer.get()));
    }
    void closeDesigner()
    {
        m_dialogs->answers = {DesignerDialogs::Answer::Discard};
        m_designer.reset();
    }

    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ReportDesigner> m_designer;
};
