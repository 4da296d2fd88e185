/*
 * Keeps the import library's process-wide state in one object, which Get builds on its first call.
 * Building it installs the library's own session manager, and tearing it down puts the previous
 * one back. The run state lies outside the object, so IsRunning and HasEnded can be asked without
 * starting it and after its end. The wizard list holds plain pointers it does not own;
 * PreTranslateMessage searches it for the window a key belongs to.
 */
#include "import/ingrelapp.h"

#include "import/tximpexports.h"

#include "base/sdlogger.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/themes/thememanager.h"
#include "util/eventbus.h"
#include "util/xerr.h"
#include "util/xerrtexts.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <new>
#include <vector>

namespace {

enum class EState { kNotStarted, kRunning, kEnded };
EState g_state = EState::kNotStarted;

}  // namespace

CIngrelApp& CIngrelApp::Get()
{
    // A local static: destroyed when the library is unloaded, or at exit
    // before the statics made before the first export (the log among them).
    static CIngrelApp app;
    return app;
}

bool CIngrelApp::IsRunning()
{
    return g_state == EState::kRunning;
}

bool CIngrelApp::HasEnded()
{
    return g_state == EState::kEnded;
}

CIngrelApp::CIngrelApp()
{
    InitInstance();
}

CIngrelApp::~CIngrelApp()
{
    ExitInstance();
}

bool CIngrelApp::InitInstance()
{
    m_instance = reinterpret_cast<const void*>(&CIngrelApp::IsRunning);
    // The library's own error state says what went wrong in words.
    (void)XErrUseBuiltInMessages();
    try {
        m_sessions = std::make_unique<CBndSessionMgr>();
    } catch (const std::bad_alloc&) {
        // m_sessions stays null here; null is then installed as the manager and the application
        // still counts as running.
        XErrReport("XERR_OUTOFMEMORY");
    }
    m_previousSessions = SetSessionManager(m_sessions.get());
    g_state = EState::kRunning;
    return true;
}

int CIngrelApp::ExitInstance()
{
    // Set first, so that code reached by the steps below already finds HasEnded true.
    g_state = EState::kEnded;
    m_wizards.clear();
    m_main = nullptr;
    // The previous manager goes back before m_sessions is freed, else the installed pointer would
    // dangle.
    SetSessionManager(m_previousSessions);
    m_sessions.reset();
    CThemeManager::DestroyInstance(false);
    CEventBus::DestroyInstance();
    m_helpPath.clear();
    return 0;
}

void CIngrelApp::SetAppName(const std::string& name)
{
    m_appName = name;
    // The caption of the message boxes of the library's copies.
    SetPublisherAppName(name);
}

void CIngrelApp::SetHelpPath(const std::string& path)
{
    m_helpPath = path;
}

void CIngrelApp::AddWizard(ITXImportWizard* wizard)
{
    if (wizard != nullptr && !HasWizard(wizard))
        m_wizards.push_back(wizard);
}

bool CIngrelApp::TakeWizard(ITXImportWizard* wizard)
{
    // Compares addresses only, so a pointer to a wizard already freed can be passed.
    const auto found = std::find(m_wizards.begin(), m_wizards.end(), wizard);
    if (found == m_wizards.end())
        return false;
    m_wizards.erase(found);
    if (m_main == wizard)
        m_main = nullptr;
    return true;
}

bool CIngrelApp::HasWizard(const ITXImportWizard* wizard) const
{
    return wizard != nullptr && std::find(m_wizards.begin(), m_wizards.end(), wizard) != m_wizards.end();
}

void CIngrelApp::SetMainWizard(ITXImportWizard* wizard)
{
    m_main = wizard;
}

namespace {

bool IsKeyEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: return true;
    default: return false;
    }
}

// Whether receiver is the window or lies inside it.
bool IsInWindow(const QObject* receiver, const QWidget* window)
{
    if (window == nullptr)
        return false;
    // The climb follows QObject parents, so a dialog parented to the wizard's window counts as
    // inside it too.
    for (const QObject* object = receiver; object != nullptr; object = object->parent())
        if (object == window)
            return true;
    return false;
}

}  // namespace

bool CIngrelApp::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    if (receiver == nullptr || event == nullptr || !IsKeyEvent(event))
        return false;
    std::vector<ITXImportWizard*> order;
    if (m_main != nullptr)
        order.push_back(m_main);
    // The main wizard is skipped here because it already leads: with A, B, C listed and B main,
    // the order is B, A, C.
    for (ITXImportWizard* wizard : m_wizards)
        if (wizard != m_main)
            order.push_back(wizard);
    // The first wizard whose window holds the receiver settles the key; its false is final and no
    // other is asked.
    for (ITXImportWizard* wizard : order)
        if (IsInWindow(receiver, wizard->GetWindow()))
            return wizard->PreTranslateMessage(receiver, event);
    return false;
}

void CIngrelApp::WinHelp()
{
    if (m_helpPath.empty())
        return;
    // The copy is a writable buffer with its own terminator, and it lives only until this method
    // returns.
    std::vector<char> path(m_helpPath.begin(), m_helpPath.end());
    path.push_back('\0');
    DrxWinHelp(nullptr, path.data(), 3, 0);
}
