// CIngrelApp: the import library's application object, one per process.
// It holds the application name and help path the host gave, the
// library's own transcript session manager (installed as the session
// manager of the library's copy of the transcript library) and the wizards
// the create exports made, so that the dialog-message export can find the
// one a message is bound for and a clean-up frees only a wizard that lives.
//
// It starts at the first export (InitInstance) and ends when the library
// is unloaded, or at process exit (ExitInstance): the session manager, the
// theme manager (not saved), the event bus and the help path go, in that
// order. The end touches no Qt object: by then the host's application may
// be gone.
//
// Threads: the host's user-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CTXSessionMgr;
class ITXImportWizard;
class QEvent;
class QObject;

class CIngrelApp {
public:
    // The one object, started on the first call.
    static CIngrelApp& Get();

    CIngrelApp(const CIngrelApp&) = delete;
    CIngrelApp& operator=(const CIngrelApp&) = delete;

    void SetAppName(const std::string& name);
    const std::string& GetAppName() const { return m_appName; }
    void SetHelpPath(const std::string& path);
    const std::string& GetHelpPath() const { return m_helpPath; }
    // An address inside the library, its instance handle.
    const void* GetInstanceHandle() const { return m_instance; }
    // None when it could not be made.
    CTXSessionMgr* GetSessionManager() const { return m_sessions.get(); }

    // The wizards the create exports handed out.
    void AddWizard(ITXImportWizard* wizard);
    // Takes the wizard off the list; false when it is not on it (freed
    // already, or never ours).
    bool TakeWizard(ITXImportWizard* wizard);
    bool HasWizard(const ITXImportWizard* wizard) const;
    // The wizard that made itself the main window when it built its pages.
    void SetMainWizard(ITXImportWizard* wizard);
    ITXImportWizard* GetMainWizard() const { return m_main; }

    // A key event bound for a wizard's window (or one of its children)
    // through that wizard's key rules, the main wizard first; true when
    // consumed. Anything else is not for us.
    bool PreTranslateMessage(QObject* receiver, QEvent* event);
    // Opens the contents of the help file (the help command 3).
    void WinHelp();

    // Whether the application object runs (started and not yet ended).
    static bool IsRunning();
    // Whether it has ended: the exports then do nothing and answer 0.
    static bool HasEnded();

private:
    CIngrelApp();
    ~CIngrelApp();
    bool InitInstance();
    int ExitInstance();

    std::string m_appName;
    std::string m_helpPath;
    const void* m_instance = nullptr;
    std::unique_ptr<CTXSessionMgr> m_sessions;
    CTXSessionMgr* m_previousSessions = nullptr;
    std::vector<ITXImportWizard*> m_wizards;
    ITXImportWizard* m_main = nullptr;
};
