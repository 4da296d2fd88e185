/*
 * Starts and ends the desktop program and decides what to do with its command line. CQuorantApp
 * fixes the order of start-up and shut-down, while CQuorantAppSteps does the work of each step, so
 * another steps object can be passed in to replace it. Starting installs callbacks, message sinks
 * and factories into the libraries, and the matching Destroy steps take most of them out again.
 * InitInstance needs the settings root before it makes the window, and the window before it
 * installs the printing services. ExitInstance frees the window first and closes the log near the
 * end, so the steps between can still write to it.
 */
#include "shell/quorantapp.h"

#include "base/lascii.h"
#include "shell/aboutbox.h"
#include "shell/importprompts.h"
#include "widgets/progressdlg.h"
#include "transcript/bundleservices.h"

#include "base/sdlogger.h"
#include "bundle/bundledefaults.h"
#include "bundle/bundlemanager.h"
#include "docviewer/ui/stellentctlr.h"
#include "bundlebuild/ui/saveasprompts.h"
#include "picture/imagelib.h"
#include "image/ui/imagedocview.h"
#include "docviewer/viewertechcontentindexer.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpageinfo.h"
#include "image/imagedefaults.h"
#include "adapters/ui/modal.h"
#include "print/ui/printui.h"
#include "search/wordindexmanager.h"
#include "shell/appmanager.h"
#include "shell/appsteps.h"
#include "widgets/resfile.h"
#include "transcript/shellservices.h"
#include "transcript/themes/thememanager.h"
#include "transcript/txdefaults.h"
#include "transcript/txtext.h"
#include "transcript/ui/txclipboard_qt.h"
#include "util/eventbus.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "util/process.h"
#include "util/xfilesys.h"
#include "base/lextension.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImageReader>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

bool g_bUseReporterSettings = false;

// Sets the program's flag and the transcript print setups together; writing the global directly
// would let the two disagree.
void SetUseReporterSettings(bool use)
{
    g_bUseReporterSettings = use;
    SetUseTranscriptPrintSetups(use);
}

namespace {

// What printing takes from the program: its main window and icon, the
// edition, and the reporter-settings option with where it goes.
void InstallPrintServices(QWidget* frame)
{
    cui::CPrintUI::SServices services;
    // QPointer turns null by itself when the window is destroyed. ExitInstance frees the window
    // several steps before DestroyPrintUI, and in between these services answer with no window and
    // an empty icon instead of a dangling pointer.
    QPointer<QWidget> window(frame);
    services.mainWindow = [window]() -> QWidget* { return window.data(); };
    services.programIcon = [window] { return window ? window->windowIcon() : QIcon(); };
    services.isViewerEdition = [] {
        const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
        // Without an application manager the answer is the viewer edition.
        return manager == nullptr || manager->IsViewerEdition();
    };
    // Reads the option at each call, so printing sees a change made after start-up.
    services.useReporterSettings = [] { return ReadUseReporterSettingsOption(); };
    services.applyReporterSettings = [](bool use) { SetUseReporterSettings(use); };
    cui::CPrintUI::SetServices(std::move(services));
}

// Reports the manager's failures to the user through the report hook.
class CBundleMessages : public IBundleManagerMessages {
public:
    void ShowError(const std::string& text) override { SDShowReport(text, kMbOk | kMbIconExclamation); }
};

CBundleMessages& BundleMessages()
{
    // Static because the bundle manager is given its address in StartBundleManager; a local object
    // would be gone when the first error is reported.
    static CBundleMessages messages;
    return messages;
}

}  // namespace

namespace {

// Joins with exactly one slash: "a.ptz" in "/home/u" gives "/home/u/a.ptz", and in "/" gives
// "/a.ptz". An absolute name, or any name when the working folder is unknown, comes back as it
// was. Parts such as ".." are not resolved.
std::string ResolveAgainst(const std::string& name, const std::string& workingFolder)
{
    if (name.empty() || name.front() == '/' || workingFolder.empty())
        return name;
    std::string path = workingFolder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

}  // namespace

// Judges by the extension alone, in either case, so "CASE.PTZ" passes; whether the file exists is
// left to the opening step. An empty name and a foreign extension both give no value, so a caller
// that wants to report the second must test for the first itself.
std::optional<std::string> CommandLineFileToOpen(const std::string& name, const std::string& workingFolder)
{
    if (name.empty())
        return std::nullopt;
    std::string_view ext = QVFC::ExtensionWithDot(name);
    if (!QVFC::AsciiEqualNoCase(ext, ".ptz") && !QVFC::AsciiEqualNoCase(ext, ".ptx") && !QVFC::AsciiEqualNoCase(ext, ".pex") &&
        !QVFC::AsciiEqualNoCase(ext, ".exe"))
        return std::nullopt;
    return ResolveAgainst(name, workingFolder);
}

std::string NotOpenedFileText(const std::string& path)
{
    // Qt looks into the file here, so the path must already be resolved. A missing or unreadable
    // file yields no format and gets the second wording.
    const bool picture = !QImageReader::imageFormat(ToQFileName(StoredPath(path))).isEmpty();
    return path +
           (picture ? " is a picture. This program shows pictures as the pages of portable exhibits."
                    : " is not a file this program opens.") +
           "\nOpen a bundle package (.ptz), a transcript (.ptx or .exe) or a portable exhibit (.pex).";
}

// Help and version win at once, even after an unknown option: "--foo --help" gives Help. Otherwise
// the first unknown option is kept for the message and the file is dropped: "--foo a.ptz" gives
// BadOption with "--foo" and no file. Only the first file counts; later ones are ignored.
QuorantCommandLine ParseQuorantCommandLine(const std::vector<std::string>& arguments)
{
    QuorantCommandLine line;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            // After "--" everything is a file name, so "-- --help" asks for a file called
            // "--help".
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return {QuorantCommandLine::Action::Help, {}, {}};
        } else if (options && argument == "--version") {
            // Returns a fresh result, so a file or option collected so far is not carried along.
            return {QuorantCommandLine::Action::Version, {}, {}};
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            // The length test above lets a lone "-" through as a file name.
            if (line.option.empty())
                line.option = argument;
        } else if (line.file.empty()) {
            line.file = argument;
        }
    }
    if (!line.option.empty()) {
        line.action = QuorantCommandLine::Action::BadOption;
        line.file.clear();
    }
    return line;
}

std::string QuorantUsageText()
{
    return std::string("Usage: quorant [OPTION]... [FILE]\n"
                       "Shows a bundle package (.ptz), a transcript (.ptx or .exe) or a portable exhibit (.pex).\n"
                       "A relative FILE is taken from the working folder.\n"
                       "\n"
                       "  -h, --help     print this help and exit\n"
                       "      --version  print the version and exit\n"
                       "\n"
                       "The log is written to ") +
           LogFolderPath() + "/" + kLogFileName + ".\n";
}

std::string QuorantVersionText()
{
    return std::string("quorant (") + kViewerProductTitle + ") " + CViewerAboutBoxDlg::kProgramVersion + "\n";
}

std::string LogFolderPath()
{
    // The result is empty when no state folder can be found; MakeLogFolder refuses an empty path,
    // and the program then runs without a log file.
    std::string state = XdgUserFolder("XDG_STATE_HOME", ".local/state");
    if (state.empty())
        return {};
    if (state.back() != '/')
        state += '/';
    return state + "quovella/quorant/Log";
}

// ---- the real steps -----------------------------------------------------------

// A native exhibit's page drawn by the document viewer, cut to a letter page
// at dpi and written as a JPEG.
static bool WriteNativePageImage(const std::string& guid, int32_t page, int32_t dpi, const std::string& jpegPath)
{
    bnd::CStellentCtlr* viewer = bnd::CStellentCtlr::GetInstance();
    if (viewer == nullptr || !viewer->SetCurrentDocument(guid, bnd::CStellentCtlr::kDocumentDataType, false))
        return false;
    TXGlobalHandle dib = viewer->GetAnnotatedBitmap(page, 0, {}, dpi);
    TXDibHeader header;
    if (!dib || !GetDIBHeaderInfo(dib.get(), header))
        return false;
    // A palette, four bytes a colour, lies between header and pixels only at 8 bits or fewer. With
    // a 40-byte header and 256 colours the pixels start at 40 + 1024 = 1064; at 24 bits they start
    // at 40.
    const size_t colours = header.biBitCount <= 8 ? header.biClrUsed : 0;
    const size_t bitsAt = header.biSize + colours * 4;
    // Stops before a pixel pointer is formed at or past the end of the block.
    if (bitsAt >= dib->Size())
        return false;
    const QImage picture =
        PageImageFromDib(reinterpret_cast<const BITMAPINFO*>(dib->Data()), dib->Data() + bitsAt);
    if (picture.isNull())
        return false;
    // Cuts from the top left corner: 850 by 1100 pixels at 100 dpi, and 637 by 825 at 75 dpi,
    // where the half pixel is dropped. QImage::copy also accepts a rectangle larger than the
    // picture, so a small page still gives a full letter-sized image.
    const QImage letter = picture.copy(0, 0, int(8.5 * dpi), 11 * dpi);
    return letter.save(QString::fromStdString(jpegPath), "JPG");
}

namespace {
CQtTXClipboard g_qtClipboard;
}  // namespace

void CQuorantAppSteps::InitFramework()
{
    InitProgramResources();
    InstallModalReportHook();
    SetTXClipboard(&g_qtClipboard);
}

// Makes the folder and its missing parents, and returns true only if the whole path ends up as a
// directory. An empty path gives false.
bool CQuorantAppSteps::MakeLogFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    // Level by level; a level that exists already is fine (the log folder
    // holds paths and case names: the levels made here are the user's own).
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        // Acts at each slash and at the end: "/a/b" makes "/a" at position 2 and "/a/b" at
        // position 4. Starting at 1 passes over the leading slash, which would give an empty
        // level.
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        std::string level = folder.substr(0, pos);
        // Mode 0700 applies only to levels made here; an existing one keeps its own permissions.
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir reports EEXIST for a plain file too, so the last level is checked to be a directory.
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CQuorantAppSteps::StartLog(const std::string& file)
{
    CSDLogger::InitLoggerWithLogFileName(file, CSDLogger::k_nMaxFileSize, CSDLogger::k_nMaxBackupIndex, false);
}

void CQuorantAppSteps::SetLogLevel(int level)
{
    // InitLogging sets a level even when no log was started, so the logger may be absent here.
    if (CSDLogger* logger = CSDLogger::GetLogger())
        logger->SetLogLevel(level);
}

void CQuorantAppSteps::SetApplicationName(const std::string& name)
{
    QCoreApplication::setApplicationName(QString::fromUtf8(name.c_str()));
}

void CQuorantAppSteps::StartApplicationManager()
{
    StartAppManager();
}

// Hooks the transcript, bundle and viewer libraries up to the program. DestroyBundleManager undoes
// this, except for the transcript library's defaults, which DestroyThemeManager removes. A hook
// added here needs its counterpart there.
void CQuorantAppSteps::StartBundleManager()
{
    InstallTranscriptLibraryDefaults();
    // The transcript library's long jobs show the program's progress window.
    static CProgressWindowFactory progress;
    // The library receives an address, so the factory is static and outlives this call; it is
    // withdrawn with a null pointer at shut-down.
    SetProgressWindowFactory(&progress);
    // The save-as operations ask for targets and show progress here; the
    // older layout draws native documents through the viewer controller.
    InstallSaveAsPrompts();
    // The bundle and package imports show their progress and ask before
    // replacing here.
    InstallBundleImportPrompts();
    SetNativePageWriter(&WriteNativePageImage);
    static const CXdgBundleShellFolders folders;
    // The message sink is attached only when the defaults were installed and a manager exists.
    if (InstallBundleLibraryDefaults(folders)) {
        if (CBundleManager* manager = CBundleManager::ExistingInstance())
            manager->SetMessages(&BundleMessages());
    }
    // A native exhibit's word index repairs the package's page XML with a
    // fresh one from the kit's export (the indexer cannot reach the kit
    // itself).
    SetViewerTechPageXmlWriter(&CViewerTechPageInfo::CreatePageXml);
    // The exporter's viewer controller finds exhibits through the program.
    bnd::CStellentCtlr::SetExhibitPathLookup([](const CContentId& id) {
        // Looks the manager up on every call instead of capturing it, so a manager that has gone
        // gives an empty path, not a stale pointer.
        CBundleManager* manager = CBundleManager::ExistingInstance();
        return manager != nullptr ? manager->GetExhibitFilePath(id) : std::string();
    });
}

void CQuorantAppSteps::StartBundleControllers()
{
    // The program's wiring: the viewer's steps start them.
}

bool CQuorantAppSteps::InitOle()
{
    return true;  // no component runtime to start here
}

// The key passed in is not used. The root becomes kMainProgramSettingsRoot, and one that is
// already set is kept.
void CQuorantAppSteps::SetRegistryKey(const std::string& /*key*/)
{
    if (!SettingsRootKeyPath())
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
}

std::unique_ptr<QWidget> CQuorantAppSteps::CreateMainFrame()
{
    return CreateViewerMainFrame();
}

int CQuorantAppSteps::ReadLogLevel(const std::string& path)
{
    return LogLevelFromFile(path);
}

void CQuorantAppSteps::InstallImageLibrary()
{
    QvImage::InstallImageLibrary();
}

void CQuorantAppSteps::InitPdfKit()
{
    // The PDF kit keeps no process-wide state: each document opens its own
    // context, so there is nothing to start.
}

void CQuorantAppSteps::LoadNoiseWords()
{
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    // A transcript's word index is built on a thread of its own, so a long
    // transcript shows before its index is ready; the engine comes back
    // through the event loop.
    if (manager != nullptr)
        manager->SetPoster([](std::function<void()> task) {
            // The queued call runs the task later in the application object's thread, not in the
            // thread that built the index. Without an application object the task is dropped.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        });
    // If the resource is missing the step ends quietly: the poster above stays installed, but no
    // noise words are loaded.
    std::optional<std::string> words = LoadProgramResource(kResTypeBinInc, kIdrNoiseWords);
    if (!words)
        return;
    if (manager != nullptr)
        manager->LoadNoiseWords(*words);
}

void CQuorantAppSteps::InstallImportServices(QWidget& /*frame*/)
{
    // The program's wiring: the viewer's steps install them.
}

void CQuorantAppSteps::ShowMainFrame(QWidget& frame)
{
    frame.show();
}

bool CQuorantAppSteps::ReadUseReporterSettings()
{
    return ReadUseReporterSettingsOption();
}

void CQuorantAppSteps::OpenViewerFile(QWidget& frame, const std::string& path)
{
    OpenViewerFileInFrame(frame, path);
}

void CQuorantAppSteps::PaintMainFrame(QWidget& frame)
{
    // repaint draws at once, whereas update would wait for the event loop. InitInstance relies on
    // this to have the window drawn before it loads the viewer kit.
    frame.repaint();
}

// The leading colons choose the free function of the same name; without them the method would call
// itself without end. ReleaseViewerTechKit does the same.
void CQuorantAppSteps::LoadViewerTechKit()
{
    ::LoadViewerTechKit();
}

void CQuorantAppSteps::ShowMessage(const std::string& text)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, kMbOk | kMbIconExclamation);
    RunModal(*box);
}

void CQuorantAppSteps::DestroyThemeManager()
{
    // The reader's hook would make a new manager on its next use.
    RemoveTranscriptLibraryDefaults();
    CThemeManager::DestroyInstance(true);
}

void CQuorantAppSteps::DestroyWordIndexManager()
{
    CSimpleWordIndexManager::DestroyInstance();
}

// Empties the hooks that StartBundleManager filled. It runs before DestroyViewerController, so by
// then the viewer controller can no longer ask for an exhibit's path through the program.
void CQuorantAppSteps::DestroyBundleManager()
{
    SetViewerTechPageXmlWriter({});
    bnd::CStellentCtlr::SetExhibitPathLookup({});
    RemoveBundleLibraryDefaults();
    RemoveSaveAsPrompts();
    SetNativePageWriter({});
    SetProgressWindowFactory(nullptr);
}

void CQuorantAppSteps::DestroyTxOpsController()
{
    // The shell makes no transcript operations controller; the viewer's
    // steps end theirs.
}

void CQuorantAppSteps::DestroyPrintUI()
{
    // The services are emptied after the instance has ended, so they are still there while it is
    // being destroyed.
    cui::CPrintUI::DestroyInstance();
    cui::CPrintUI::SetServices({});
}

// The bundle-building controllers are the viewer's steps' to end, as they
// are theirs to start.
void CQuorantAppSteps::DestroyDocUIController() {}

void CQuorantAppSteps::DestroyDocController() {}

void CQuorantAppSteps::DestroyTxController() {}

void CQuorantAppSteps::DestroyOptionsController()
{
    StopOptionsController();
}

void CQuorantAppSteps::DestroyApplicationManager()
{
    StopAppManager();
}

void CQuorantAppSteps::ShutdownImageLibrary()
{
    // FreeImage is a shared library here: it needs no unloading of ours.
    QvImage::ShutdownImageLibrary();
}

void CQuorantAppSteps::DestroyViewerController()
{
    bnd::CStellentCtlr::DestroyInstance();
}

void CQuorantAppSteps::ReleaseViewerTechKit()
{
    ::ReleaseViewerTechKit();
}

void CQuorantAppSteps::DestroyEventBus()
{
    CEventBus::DestroyInstance();
}

void CQuorantAppSteps::CloseLog()
{
    CSDLogger::Destroy();
}

void CQuorantAppSteps::ExitFramework()
{
    // Takes the clipboard out only if it is still the one InitFramework installed; one set by
    // other code stays.
    if (GetTXClipboard() == &g_qtClipboard)
        SetTXClipboard(nullptr);
}

// ---- the application ------------------------------------------------------------

CQuorantApp::CQuorantApp(CQuorantAppSteps* steps) : m_pSteps(steps ? steps : &m_defaultSteps)
{
    // A null steps argument selects the built-in steps. A steps object passed in is held by plain
    // pointer and must outlive the application object.
    m_strProgramFolder = ::GetProgramFolder();
    std::error_code error;
    // The error_code form does not throw if the current folder has been removed. The working
    // folder then stays empty and ResolveAgainst leaves relative names as typed.
    const std::filesystem::path working = std::filesystem::current_path(error);
    if (!error)
        m_strWorkingFolder = working.string();
}

CQuorantApp::~CQuorantApp() = default;

// A folder that cannot be made does not stop the program; it only goes without a log file. Level 1
// holds until SetLogLevel reads the level file later in InitInstance.
void CQuorantApp::InitLogging()
{
    std::string folder = LogFolderPath();
    if (m_pSteps->MakeLogFolder(folder))
        m_pSteps->StartLog(folder + "/" + kLogFileName);
    m_pSteps->SetLogLevel(1);
}

void CQuorantApp::SetLogLevel()
{
    std::string path = m_strProgramFolder;
    if (path.empty() || path.back() != '/')
        path += '/';
    m_pSteps->SetLogLevel(m_pSteps->ReadLogLevel(path + kLogLevelFileName));
}

// Runs the start-up steps in order and returns false only when the OLE step fails or no main
// window is made. A command-line file that cannot be opened brings a message, not a failed start.
bool CQuorantApp::InitInstance()
{
    m_pSteps->InitFramework();
    InitLogging();

    std::string folder = m_strProgramFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    m_strHelpPath = folder + kHelpFileName;

    m_strAppName = kViewerProductTitle;
    m_pSteps->SetApplicationName(m_strAppName);
    m_pSteps->StartApplicationManager();
    m_pSteps->StartBundleManager();
    m_pSteps->StartBundleControllers();

    if (!m_pSteps->InitOle()) {
        m_pSteps->ShowMessage(kOleFailedMessage);
        return false;
    }

    m_strRegistryKey = kProfileRegistryKey;
    // Comes before the window and before the reporter-settings option is read, as the settings are
    // found below this root.
    m_pSteps->SetRegistryKey(m_strRegistryKey);

    m_pMainWnd = m_pSteps->CreateMainFrame();
    if (!m_pMainWnd)
        return false;
    // Needs the finished window, since the services capture a pointer to it.
    InstallPrintServices(m_pMainWnd.get());
    m_pSteps->InstallImportServices(*m_pMainWnd);

    SetLogLevel();
    m_pSteps->InstallImageLibrary();
    m_pSteps->InitPdfKit();
    m_pSteps->LoadNoiseWords();

    m_pSteps->ShowMainFrame(*m_pMainWnd);
    SetUseReporterSettings(m_pSteps->ReadUseReporterSettings());

    // Only the first argument is looked at. With "photo.png" started from "/home/u" the extension
    // is refused, and the message names "/home/u/photo.png".
    if (!m_arguments.empty() && !m_arguments.front().empty()) {
        if (std::optional<std::string> path = CommandLineFileToOpen(m_arguments.front(), m_strWorkingFolder))
            m_pSteps->OpenViewerFile(*m_pMainWnd, *path);
        else  // said, rather than an empty frame
            m_pSteps->ShowMessage(NotOpenedFileText(ResolveAgainst(m_arguments.front(), m_strWorkingFolder)));
    }
    m_pSteps->PaintMainFrame(*m_pMainWnd);
    m_pSteps->LoadViewerTechKit();
    return true;
}

// Also works after InitInstance stopped early, as resetting an empty window pointer does nothing.
// The result is always 0.
int CQuorantApp::ExitInstance()
{
    // The window goes first, while the managers, the options and the event bus that its parts may
    // use still exist.
    m_pMainWnd.reset();

    m_pSteps->DestroyThemeManager();
    m_pSteps->DestroyWordIndexManager();
    m_pSteps->DestroyBundleManager();
    m_pSteps->DestroyTxOpsController();
    m_pSteps->DestroyPrintUI();
    m_pSteps->DestroyDocUIController();
    m_pSteps->DestroyDocController();
    m_pSteps->DestroyTxController();
    m_pSteps->DestroyOptionsController();
    m_pSteps->DestroyApplicationManager();
    m_pSteps->ShutdownImageLibrary();
    m_pSteps->DestroyViewerController();
    m_pSteps->ReleaseViewerTechKit();
    // Follows the controllers, so the bus is still there while they end; the options controller,
    // for one, is an event producer and consumer.
    m_pSteps->DestroyEventBus();
    // Stays behind the other Destroy steps because they may log: the options controller reports
    // here when its records could not be stored.
    m_pSteps->CloseLog();
    m_pSteps->ExitFramework();
    return 0;
}
