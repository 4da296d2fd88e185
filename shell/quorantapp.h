// CQuorantApp: the main program's application object. InitInstance brings
// the program up in a fixed order (log, application manager and session
// manager, the bundle data folder, the registry root, the main frame, the
// log level from "QVLogLevel.xml", the image library, the noise words, the
// command line, the document viewer kit); ExitInstance tears the
// process-wide managers down in a fixed order and closes the log last.
//
// Every step the application takes goes through CQuorantAppSteps, one
// virtual operation per step, so a test can watch the order and make a
// step fail without touching the process-wide log or managers. The real
// steps are the defaults.
//
// Threads: the user-interface thread, before and after the event loop.
#pragma once

#include "shell/appmanager.h"
#include "shell/core/loglevel.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class XMLDoc;
struct _xmlNode;

// Copy of the transcript display option "UseReporterSettings"; false until
// start-up reads it. Set it through SetUseReporterSettings, which hands it
// to the transcript reader as well.
extern bool g_bUseReporterSettings;
void SetUseReporterSettings(bool use);

// The framework's profile key: HKCU\Software\Quovella\<application name>.
inline constexpr char kProfileRegistryKey[] = "Quovella";
inline constexpr char kHelpFileName[] = "HELP_FOR_BUNDLES.CHM";
inline constexpr char kLogLevelFileName[] = "QVLogLevel.xml";
inline constexpr char kLogFileName[] = "quorant.log";
inline constexpr char kOleFailedMessage[] =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";
// Resource ids.
inline constexpr int kIdrMainFrame = 129;
inline constexpr int kIdrNoiseWords = 8155;

// The path a command-line name opens: for the extensions ".ptz", ".ptx",
// ".pex" and ".exe" (any case) the name itself when it begins with "/",
// else the working folder, "/" and the name unchanged (the name itself
// when the working folder is not known); nothing for any other extension
// or an empty name. Whether the file exists is not asked.
std::optional<std::string> CommandLineFileToOpen(const std::string& name, const std::string& workingFolder);

// The message for a file of a kind the program does not open: what it is
// (a picture, when an image reader knows its contents) and what the program
// opens instead. path: as the user named it.
std::string NotOpenedFileText(const std::string& path);

// What the command line (without the program) asks for. Options stand
// before "--"; "--help" (or "-h") and "--version" win wherever they stand,
// then any other option is refused. The first other argument names the
// file to open; later ones are ignored.
struct QuorantCommandLine {
    enum class Action { Run, Help, Version, BadOption };
    Action action = Action::Run;
    std::string file;    // Run: the file named, or empty
    std::string option;  // BadOption: the first option not understood
};
QuorantCommandLine ParseQuorantCommandLine(const std::vector<std::string>& arguments);
// What --help and --version print, each ending with a newline.
std::string QuorantUsageText();
std::string QuorantVersionText();

// $XDG_STATE_HOME (or ~/.local/state) followed by "/quovella/quorant/Log".
std::string LogFolderPath();

// The steps of start-up and shut-down, in the order CQuorantApp takes them.
class CQuorantAppSteps {
public:
    virtual ~CQuorantAppSteps() = default;

    // --- start-up ---
    // Common controls, rich edit, the framework: the report hook and the
    // system clipboard of the transcript library's copy commands here.
    virtual void InitFramework();
    // Makes the folder with every missing level; false on failure.
    virtual bool MakeLogFolder(const std::string& folder);
    virtual void StartLog(const std::string& file);
    virtual void SetLogLevel(int level);
    virtual void SetApplicationName(const std::string& name);
    // The application manager with its session manager, set to the viewer
    // edition.
    virtual void StartApplicationManager();
    // The common application-data folder handed to the bundle manager.
    virtual void StartBundleManager();
    // The bundle-building controllers (transcripts, documents, document
    // commands) with the services they take from the program, and the video
    // window's services: the program's wiring (viewer/appservices.h), so
    // nothing here; the viewer's steps start them.
    virtual void StartBundleControllers();
    // Nothing to start on this platform; false shows kOleFailedMessage.
    virtual bool InitOle();
    virtual void SetRegistryKey(const std::string& key);
    // The main frame, loaded from resource 129; null when it cannot be made.
    virtual std::unique_ptr<QWidget> CreateMainFrame();
    // The level of the log-level file.
    virtual int ReadLogLevel(const std::string& path);
    // FreeImage's callback and the three plug-ins with their format ids.
    virtual void InstallImageLibrary();
    virtual void InitPdfKit();
    // The noise-word list of resource 8155 to the word-index manager; a
    // missing resource is skipped.
    virtual void LoadNoiseWords();
    // The import front end's windows around the frame: the program's
    // wiring again, nothing here.
    virtual void InstallImportServices(QWidget& frame);
    virtual void ShowMainFrame(QWidget& frame);
    // The transcript display option "UseReporterSettings".
    virtual bool ReadUseReporterSettings();
    virtual void OpenViewerFile(QWidget& frame, const std::string& path);
    virtual void PaintMainFrame(QWidget& frame);
    virtual void LoadViewerTechKit();
    // Shows a message box (OK) through the modal hook.
    virtual void ShowMessage(const std::string& text);

    // --- shut-down ---
    virtual void DestroyThemeManager();
    virtual void DestroyWordIndexManager();
    virtual void DestroyBundleManager();
    virtual void DestroyTxOpsController();
    virtual void DestroyPrintUI();
    // The bundle-building controllers: the viewer's steps end them.
    virtual void DestroyDocUIController();
    virtual void DestroyDocController();
    virtual void DestroyTxController();
    virtual void DestroyOptionsController();
    virtual void DestroyApplicationManager();
    virtual void ShutdownImageLibrary();
    // The bundle exporter's viewer controller, before the kit goes: no
    // window outlives the application.
    virtual void DestroyViewerController();
    virtual void ReleaseViewerTechKit();
    virtual void DestroyEventBus();
    virtual void CloseLog();
    // The framework's own exit: the clipboard InitFramework installed goes.
    virtual void ExitFramework();
};

class CQuorantApp {
public:
    // steps: not owned; null uses the real steps.
    explicit CQuorantApp(CQuorantAppSteps* steps = nullptr);
    ~CQuorantApp();
    CQuorantApp(const CQuorantApp&) = delete;
    CQuorantApp& operator=(const CQuorantApp&) = delete;

    // arguments: the command line without the program (the first is the
    // file to open). programFolder: the running program's folder.
    // workingFolder: where a relative file name is taken from (the
    // process's working folder unless set).
    void SetCommandLine(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    void SetProgramFolder(std::string folder) { m_strProgramFolder = std::move(folder); }
    void SetWorkingFolder(std::string folder) { m_strWorkingFolder = std::move(folder); }

    // True when the event loop may run.
    bool InitInstance();
    // The exit code (0). Deletes the main frame first when it is left.
    int ExitInstance();

    void InitLogging();
    void SetLogLevel();

    QWidget* GetMainWnd() const { return m_pMainWnd.get(); }
    // Deletes the main frame (it saves its own placement when destroyed).
    void DestroyMainWnd() { m_pMainWnd.reset(); }
    const std::string& GetHelpPath() const { return m_strHelpPath; }
    const std::string& GetAppName() const { return m_strAppName; }
    const std::string& GetRegistryKey() const { return m_strRegistryKey; }
    const std::string& GetProgramFolder() const { return m_strProgramFolder; }

private:
    CQuorantAppSteps m_defaultSteps;
    CQuorantAppSteps* m_pSteps;
    std::vector<std::string> m_arguments;
    std::string m_strProgramFolder;
    std::string m_strWorkingFolder;
    std::string m_strHelpPath;
    std::string m_strAppName;
    std::string m_strRegistryKey;
    std::unique_ptr<QWidget> m_pMainWnd;
};
