/*
 * Tests how the quorant viewer starts, opens a named file and shuts down, from small text
 * functions up to full runs of the program. Table tests cover the command line, the log level and
 * the log folder. CRecordingSteps then replaces the virtual steps of CQuorantApp, so a test can
 * compare the noted step names with the expected order, while message boxes still run for real and
 * land in BoxRecorder. The full runs with real steps happen in death-test children, which gather
 * failures through a local check and report them by exit code. The tests on the sample bundle are
 * built when QV_SAMPLES_DIR is defined and skip when the package is absent.
 */
#include "shell/quorantapp.h"

#include "shell/appsteps.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "adapters/ui/modal.h"
#include "bundle/bundleevents.h"
#include "bundle/pubbundle.h"
#include "docviewer/viewertechcontentindexer.h"
#include "samples/samplebundle.h"
#include "search/wordindexmanager.h"
#include "transcript/txpoint.h"
#include "util/xdirectory.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/shellservices.h"
#include "transcript/txtext.h"
#include "transcript/ui/txclipboard_qt.h"

#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <sys/stat.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A relative name is taken from the working folder, as every program here
// takes it.
TEST(QuorantCommandLine, NamesResolveAgainstTheWorkingFolder)
{
    // An expected nullopt means the name is not one to open. The extension is read from the last
    // path component, so "folder.ptz/inside" is refused, while ".ptz" passes although nothing
    // stands before its dot. The folder is joined as text: "../Depo.ptx" keeps its dots, and a
    // folder ending in a slash gains no second one.
    struct Case {
        const char* name;
        const char* folder;
        std::optional<std::string> expected;
    } cases[] = {
        {"bundle.ptz", "/home/u/cases", "/home/u/cases/bundle.ptz"},
        {"bundle.ptz", "/home/u/cases/", "/home/u/cases/bundle.ptz"},
        {"bundle.ptz", "/", "/bundle.ptz"},
        {"sub/one.pex", "/home/u/cases", "/home/u/cases/sub/one.pex"},
        {"../Depo.ptx", "/home/u/cases", "/home/u/cases/../Depo.ptx"},
        {"/data/Depo.PTX", "/home/u/cases", "/data/Depo.PTX"},
        {"/data/viewer.Exe", "/home/u/cases", "/data/viewer.Exe"},
        // No working folder (it was removed): the name as it stands.
        {"bundle.ptz", "", "bundle.ptz"},
        {"notes.txt", "/home/u/cases", std::nullopt},
        {"/data/notes.txt", "/home/u/cases", std::nullopt},
        {"noextension", "/home/u/cases", std::nullopt},
        {"folder.ptz/inside", "/home/u/cases", std::nullopt},
        {".ptz", "/home/u/cases", "/home/u/cases/.ptz"},
        {"", "/home/u/cases", std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the name and folder
    // printed tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineFileToOpen(c.name, c.folder), c.expected) << c.name << " in " << c.folder;
}

// The arguments come without the program's own name, so the first element is already an option or
// a file.
TEST(QuorantCommandLine, OptionsAndTheFile)
{
    using Action = QuorantCommandLine::Action;
    // In these rows file is filled just for Action::Run, and option just for Action::BadOption. A
    // name given beside "--version" or "--bogus" is therefore dropped from the result.
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string file;
        std::string option;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"bundle.ptz"}, Action::Run, "bundle.ptz", ""},
        {{"a.ptz", "b.ptz"}, Action::Run, "a.ptz", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"bundle.ptz", "--version"}, Action::Version, "", ""},
        // Help and version win over an option not understood, wherever it stands.
        {{"--bogus", "--help"}, Action::Help, "", ""},
        {{"--bogus", "bundle.ptz"}, Action::BadOption, "", "--bogus"},
        {{"-x", "-y"}, Action::BadOption, "", "-x"},
        // After "--" everything is a name; "-" alone is a name.
        {{"--", "--help"}, Action::Run, "--help", ""},
        {{"--", "-x.ptz"}, Action::Run, "-x.ptz", ""},
        {{"-"}, Action::Run, "-", ""},
    };
    for (const Case& c : cases) {
        // The whole list has to be read before the action is settled: with {"--bogus", "--help"}
        // the bad option comes first, yet Help is the answer.
        const QuorantCommandLine line = ParseQuorantCommandLine(c.args);
        EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.args);
        // With two names the first is kept: {"a.ptz", "b.ptz"} gives "a.ptz" and no error.
        EXPECT_EQ(line.file, c.file) << testing::PrintToString(c.args);
        // The first option not understood is the one reported, "-x" out of "-x" and "-y"; when
        // Help wins, the field stays empty.
        EXPECT_EQ(line.option, c.option) << testing::PrintToString(c.args);
    }
}

TEST(QuorantCommandLine, UsageAndVersionTexts)
{
    const std::string usage = QuorantUsageText();
    // Searching backwards from position 0 can match at index 0 alone, so this is a test for the
    // prefix; find would also accept the words further on.
    EXPECT_EQ(usage.rfind("Usage: quorant ", 0), 0u) << usage;
    EXPECT_NE(usage.find("--version"), std::string::npos);
    EXPECT_NE(usage.find("quorant.log"), std::string::npos);
    EXPECT_EQ(usage.back(), '\n');
    // The title is taken from kViewerProductTitle and follows a change there, but the version
    // number is spelled out and has to be changed here together with the program's.
    EXPECT_EQ(QuorantVersionText(), std::string("quorant (") + kViewerProductTitle + ") 5.5.1.149\n");
}

TEST(QuorantLogLevel, LevelsFromTheDocument)
{
    // The names debug, info, warn, error and fatal map to 0 to 4 in any letter case. Whatever else
    // is met gives 3, the level of error: an unknown name, a missing attribute, a document cut
    // short, an empty text. Names are not trimmed, so " warn" gives 3 and not 2. Of two LogLevel
    // elements the first counts, so info before debug gives 1.
    struct Case {
        const char* xml;
        int level;
    } cases[] = {
        {"<Config><LogLevel Level=\"debug\"/></Config>", 0},
        {"<Config><LogLevel Level=\"INFO\"/></Config>", 1},
        {"<Config><LogLevel Level=\"Warn\"/></Config>", 2},
        {"<Config><LogLevel Level=\"error\"/></Config>", 3},
        {"<Config><LogLevel Level=\"fAtAl\"/></Config>", 4},
        {"<Config><LogLevel Level=\"verbose\"/></Config>", 3},
        {"<Config><LogLevel Level=\" warn\"/></Config>", 3},
        {"<Config><LogLevel Level=\"\"/></Config>", 3},
        {"<Config><LogLevel/></Config>", 3},
        {"<Config><Other Level=\"debug\"/></Config>", 3},
        // Only a child of the document element counts.
        {"<Config><Inner><LogLevel Level=\"debug\"/></Inner></Config>", 3},
        {"<Config><LogLevel Level=\"info\"/><LogLevel Level=\"debug\"/></Config>", 1},
        {"<LogLevel Level=\"debug\"/>", 3},
        {"<Config><LogLevel Level=\"debug\">", 3},
        {"", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLevelFromXml(c.xml), c.level) << c.xml;
}

TEST(QuorantLogLevel, MissingFileGivesError)
{
    // The folder starts without the level file, so the first call takes the path of a missing
    // file; the second reads the same path once it has been written.
    qvtest::TempDir dir;
    EXPECT_EQ(LogLevelFromFile(dir.Path() + "/QVLogLevel.xml"), 3);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line reads it. The document element is called Q here and Config above: its name
    // does not matter.
    std::ofstream(dir.Path() + "/QVLogLevel.xml") << "<Q><LogLevel Level=\"Debug\"/></Q>";
    EXPECT_EQ(LogLevelFromFile(dir.Path() + "/QVLogLevel.xml"), 0);
}

TEST(QuorantLogFolder, FollowsTheStateHome)
{
    // The variable has to be set before LogFolderPath is called, since the expected path is built
    // on its value.
    qvtest::ScopedEnv state("XDG_STATE_HOME", "/var/tmp/state");
    EXPECT_EQ(LogFolderPath(), "/var/tmp/state/quovella/quorant/Log");
}

// Records every step instead of taking it; a few answers are settable.
class CRecordingSteps : public CQuorantAppSteps {
public:
    // Step names in the order they ran. A test may clear the list between start-up and shut-down
    // to look at one of them alone.
    std::vector<std::string> calls;
    // One entry for each SetLogLevel, so a test sees the level used early in the start-up as well
    // as the final one.
    std::vector<int> levels;
    std::vector<std::string> opened;
    // When false, InitOle reports failure and InitInstance is expected to stop before a frame is
    // made.
    bool oleWorks = true;
    // When false, CreateMainFrame hands back null, which InitInstance has to treat as a failed
    // start.
    bool frameWorks = true;
    // When false, MakeLogFolder reports failure; the start-up then goes on, but without StartLog.
    bool logFolderWorks = true;
    bool useReporter = true;
    // The answer of ReadLogLevel, given without touching a file. The default 3 equals what
    // LogLevelFromFile gives for a missing file.
    int fileLevel = 3;
    std::string readLevelPath;

    void Note(const char* step) { calls.emplace_back(step); }

    void InitFramework() override { Note("InitFramework"); }
    // The comma operator notes the call first and then yields the settable answer, so a step that
    // fails is still recorded.
    bool MakeLogFolder(const std::string&) override { return Note("MakeLogFolder"), logFolderWorks; }
    void StartLog(const std::string& file) override
    {
        Note("StartLog");
        logFile = file;
    }
    void SetLogLevel(int level) override
    {
        Note("SetLogLevel");
        levels.push_back(level);
    }
    void SetApplicationName(const std::string&) override { Note("SetApplicationName"); }
    void StartApplicationManager() override { Note("StartApplicationManager"); }
    void StartBundleManager() override { Note("StartBundleManager"); }
    void StartBundleControllers() override { Note("StartBundleControllers"); }
    bool InitOle() override { return Note("InitOle"), oleWorks; }
    void SetRegistryKey(const std::string&) override { Note("SetRegistryKey"); }
    // Gives a bare QWidget in place of the viewer's frame, so the app has a window to own without
    // the bundle manager behind it. Ownership passes to the caller.
    std::unique_ptr<QWidget> CreateMainFrame() override
    {
        Note("CreateMainFrame");
        // Keeps the level in force at this moment, because levels alone cannot show whether it was
        // set before or after the frame was made. A value of -1 means no level had been set yet.
        levelWhileFrameMade = levels.empty() ? -1 : levels.back();
        return frameWorks ? std::make_unique<QWidget>() : nullptr;
    }
    int ReadLogLevel(const std::string& path) override
    {
        Note("ReadLogLevel");
        readLevelPath = path;
        return fileLevel;
    }
    void InstallImageLibrary() override { Note("InstallImageLibrary"); }
    void InitPdfKit() override { Note("InitPdfKit"); }
    void LoadNoiseWords() override { Note("LoadNoiseWords"); }
    // The frame is not shown, so the recorded runs put no window on the screen.
    void ShowMainFrame(QWidget&) override { Note("ShowMainFrame"); }
    bool ReadUseReporterSettings() override { return Note("ReadUseReporterSettings"), useReporter; }
    void OpenViewerFile(QWidget&, const std::string& path) override
    {
        Note("OpenViewerFile");
        opened.push_back(path);
    }
    void PaintMainFrame(QWidget&) override { Note("PaintMainFrame"); }
    void LoadViewerTechKit() override { Note("LoadViewerTechKit"); }
    // ShowMessage stays the real one: it runs through the modal hook.

    void DestroyThemeManager() override { Note("DestroyThemeManager"); }
    void DestroyWordIndexManager() override { Note("DestroyWordIndexManager"); }
    void DestroyBundleManager() override { Note("DestroyBundleManager"); }
    void DestroyTxOpsController() override { Note("DestroyTxOpsController"); }
    void DestroyPrintUI() override { Note("DestroyPrintUI"); }
    void DestroyDocUIController() override { Note("DestroyDocUIController"); }
    void DestroyDocController() override { Note("DestroyDocController"); }
    void DestroyTxController() override { Note("DestroyTxController"); }
    void DestroyOptionsController() override { Note("DestroyOptionsController"); }
    void DestroyApplicationManager() override { Note("DestroyApplicationManager"); }
    void ShutdownImageLibrary() override { Note("ShutdownImageLibrary"); }
    void DestroyViewerController() override { Note("DestroyViewerController"); }
    void ReleaseViewerTechKit() override { Note("ReleaseViewerTechKit"); }
    void DestroyEventBus() override { Note("DestroyEventBus"); }
    void CloseLog() override { Note("CloseLog"); }
    void ExitFramework() override { Note("ExitFramework"); }

    std::string logFile;
    // Starts at -2, which CreateMainFrame does not write unless that were a level set, so a frame
    // that was not made differs from one made before a level was set (-1).
    int levelWhileFrameMade = -2;
};

// Counts the message boxes shown and keeps their texts.
struct BoxRecorder {
    // Declared before hook on purpose: members are destroyed in reverse order, so the hook that
    // writes here goes first.
    std::vector<std::string> texts;
    // The lambda holds this, so a recorder must stay where it was built; a copy's hook would still
    // write into the first object.
    CScopedModalHook hook{[this](QDialog& dialog) {
        // Dialogs that are not message boxes get the same answer but leave no text, so texts
        // counts message boxes alone.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            texts.push_back(box->text().toStdString());
        // Stands for the user's answer, so the code that raised the box goes on as if OK had been
        // pressed.
        return static_cast<int>(QMessageBox::Ok);
    }};
};

// Fixes the complete order of both start-up and shut-down. A step added, dropped or moved in
// CQuorantApp fails here, and the lists have to be changed along with it.
TEST(QuorantApp, StartsInOrderAndOpensTheNamedFile)
{
    qvtest::ScopedEnv state("XDG_STATE_HOME", "/var/tmp/qvstate");
    CRecordingSteps steps;
    // The app gets a plain pointer to the steps, which are declared first and so outlive it.
    CQuorantApp app(&steps);
    app.SetProgramFolder("/opt/quorant");
    app.SetWorkingFolder("/home/u/cases");
    app.SetCommandLine({"bundle.ptz"});
    ASSERT_TRUE(app.InitInstance());

    // The order carries dependencies: the log is started before the managers, the frame exists
    // before it is shown, and the file opens after the reporter settings are read. SetLogLevel
    // stands twice, once before the frame is made and once after the level file is read.
    EXPECT_THAT(steps.calls,
                ElementsAreArray<std::string>({"InitFramework", "MakeLogFolder", "StartLog", "SetLogLevel",
                                               "SetApplicationName", "StartApplicationManager",
                                               "StartBundleManager", "StartBundleControllers", "InitOle",
                                               "SetRegistryKey",
                                               "CreateMainFrame", "ReadLogLevel", "SetLogLevel",
                                               "InstallImageLibrary", "InitPdfKit", "LoadNoiseWords",
                                               "ShowMainFrame", "ReadUseReporterSettings", "OpenViewerFile",
                                               "PaintMainFrame", "LoadViewerTechKit"}));
    EXPECT_EQ(steps.logFile, "/var/tmp/qvstate/quovella/quorant/Log/quorant.log");
    // Info while the frame is made, then the file's level (error without one).
    EXPECT_EQ(steps.levelWhileFrameMade, 1);
    // First 1 (info) for the early steps, then 3 from fileLevel, whose default was left alone.
    EXPECT_THAT(steps.levels, ElementsAre(1, 3));
    // The level file is looked for in the program folder, whereas the named bundle is resolved
    // against the working folder.
    EXPECT_EQ(steps.readLevelPath, "/opt/quorant/QVLogLevel.xml");
    EXPECT_THAT(steps.opened, ElementsAre("/home/u/cases/bundle.ptz"));
    EXPECT_EQ(app.GetHelpPath(), "/opt/quorant/HELP_FOR_BUNDLES.CHM");
    EXPECT_EQ(app.GetAppName(), kViewerProductTitle);
    EXPECT_EQ(app.GetRegistryKey(), "Quovella");
    // useReporter is true by default in the steps, and that answer has to reach both the global
    // flag and the print set-ups.
    EXPECT_TRUE(g_bUseReporterSettings);
    EXPECT_TRUE(UseTranscriptPrintSetups());
    // Asserted so that the check for null after ExitInstance shows a change, not a window that was
    // missing all along.
    ASSERT_NE(app.GetMainWnd(), nullptr);

    // Empties the record so the next comparison sees the shut-down steps alone.
    steps.calls.clear();
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    // The log closes after the managers, the image library and the event bus are gone, and the
    // framework is left last.
    EXPECT_THAT(steps.calls,
                ElementsAreArray<std::string>({"DestroyThemeManager", "DestroyWordIndexManager",
                                               "DestroyBundleManager", "DestroyTxOpsController", "DestroyPrintUI",
                                               "DestroyDocUIController", "DestroyDocController", "DestroyTxController",
                                               "DestroyOptionsController", "DestroyApplicationManager",
                                               "ShutdownImageLibrary", "DestroyViewerController",
                                               "ReleaseViewerTechKit", "DestroyEventBus",
                                               "CloseLog", "ExitFramework"}));
    // The reporter flag belongs to the process and not to the app, so it is put back for the tests
    // that follow.
    SetUseReporterSettings(false);
}

// A file of a kind the program does not open is said to be so, with what
// it is when it is a picture, rather than leaving an empty frame.
TEST(QuorantApp, CommandLineEdges)
{
    qvtest::TempDir dir("quorantargs-");
    const std::string picture = dir.Path() + "/scan.png";
    // The pixels are left unset because the kind of file is what counts here, not the picture in
    // it.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(picture)));
    const std::string disguised = dir.Path() + "/scan.dat";  // a picture by its contents
    // The format is named because save otherwise goes by the suffix, and ".dat" stands for no
    // picture format.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(disguised), "PNG"));
    const std::string notes = dir.Path() + "/notes.txt";
    qvtest::WriteText(notes, "minutes");
    const std::string opens =
        "\nOpen a bundle package (.ptz), a transcript (.ptx or .exe) or a portable exhibit (.pex).";
    const std::string isPicture = " is a picture. This program shows pictures as the pages of portable exhibits.";
    const std::string notOpened = " is not a file this program opens.";
    // A row with an argument ends in one of two ways: the path is opened or one box is shown.
    // Without arguments neither happens. "/cases/DEPO.PTX" need not exist, since the step that
    // would read it is replaced by a record.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> opened;
        std::vector<std::string> boxes;
    } cases[] = {
        {{}, {}, {}},
        {{notes}, {}, {notes + notOpened + opens}},
        {{picture}, {}, {picture + isPicture + opens}},
        {{disguised}, {}, {disguised + isPicture + opens}},
        {{dir.Path() + "/gone.txt"}, {}, {dir.Path() + "/gone.txt" + notOpened + opens}},
        {{"/cases/DEPO.PTX"}, {"/cases/DEPO.PTX"}, {}},
        // Only the first argument names a file.
        {{notes, "b.ptz"}, {}, {notes + notOpened + opens}},
    };
    for (const Case& c : cases) {
        // front() must not be called on an empty vector, so the row without arguments gets a label
        // of its own.
        SCOPED_TRACE(c.args.empty() ? std::string("no file") : c.args.front());
        // Steps, boxes and app are made anew for each row, so no record carries over from the row
        // before.
        CRecordingSteps steps;
        BoxRecorder boxes;
        CQuorantApp app(&steps);
        app.SetProgramFolder("/opt/quorant");
        app.SetCommandLine(c.args);
        // A file that is refused does not fail the start: the box is shown and InitInstance still
        // returns true.
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(steps.opened, c.opened);
        EXPECT_EQ(boxes.texts, c.boxes);
        app.ExitInstance();
    }
}

// Unless told otherwise, a relative name is taken from the process's
// working folder, never the program's.
TEST(QuorantApp, RelativeNameFromTheProcessWorkingFolder)
{
    qvtest::TempDir dir("quorantcwd-");
    const std::filesystem::path before = std::filesystem::current_path();
    // The process stands in the temporary folder just while the app is constructed. The result can
    // then hold if the working folder is taken at construction, and not later when the name is
    // resolved.
    std::filesystem::current_path(dir.Path());
    CRecordingSteps steps;
    CQuorantApp app(&steps);
    // Put back before InitInstance, so that later tests, and the removal of the temporary folder,
    // do not find the process still standing in it.
    std::filesystem::current_path(before);
    app.SetProgramFolder("/opt/quorant");
    app.SetCommandLine({"bundle.ptz"});
    ASSERT_TRUE(app.InitInstance());
    // The process's working folder is reported with symbolic links resolved, so the expected path
    // has to be made canonical too; it would differ where the temporary folder is reached through
    // a link.
    EXPECT_THAT(steps.opened, ElementsAre((std::filesystem::canonical(dir.Path()) / "bundle.ptz").string()));
    app.ExitInstance();
}

TEST(QuorantApp, LevelFileAndOptionReachTheLog)
{
    CRecordingSteps steps;
    // Both answers differ from the defaults, so the values found below must have come from the
    // steps.
    steps.fileLevel = 2;
    steps.useReporter = false;
    CQuorantApp app(&steps);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_THAT(steps.levels, ElementsAre(1, 2));
    EXPECT_FALSE(g_bUseReporterSettings);
    EXPECT_FALSE(UseTranscriptPrintSetups());
    app.ExitInstance();
}

TEST(QuorantApp, OleFailureShowsItsMessageOnceAndEnds)
{
    CRecordingSteps steps;
    steps.oleWorks = false;
    BoxRecorder boxes;
    CQuorantApp app(&steps);
    // Steps already done are not undone by the failure, which is why ExitInstance is still called
    // at the end.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_THAT(boxes.texts, ElementsAre("OLE initialization failed.  Make sure that the OLE libraries are the "
                                         "correct version."));
    // Shows that the start stopped at the failed step and did not merely return false at the end.
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "CreateMainFrame"), 0);
    app.ExitInstance();
}

TEST(QuorantApp, FrameFailureEndsWithoutAMessage)
{
    CRecordingSteps steps;
    steps.frameWorks = false;
    BoxRecorder boxes;
    CQuorantApp app(&steps);
    // A file is named so that the empty opened list below means something: the failed frame, not a
    // missing argument, kept it from opening.
    app.SetCommandLine({"/x/bundle.ptz"});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(steps.opened.empty());
    // No step may follow the failed one, neither reading the level file nor showing the frame.
    EXPECT_EQ(steps.calls.back(), "CreateMainFrame");
    app.ExitInstance();
}

TEST(QuorantApp, WithoutALogFolderTheLogIsNotStarted)
{
    CRecordingSteps steps;
    steps.logFolderWorks = false;
    CQuorantApp app(&steps);
    // A missing log folder costs the log, not the program: the start still succeeds.
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "StartLog"), 0);
    // The levels are set even though no log was started, so these calls must not depend on
    // StartLog having run.
    EXPECT_THAT(steps.levels, ElementsAre(1, 3));
    app.ExitInstance();
}

TEST(QuorantApp, LogFolderIsMadeLevelByLevel)
{
    qvtest::TempDir dir;
    // The real steps are used here because the folders have to be made on disk; no app is needed
    // for that.
    CQuorantAppSteps steps;
    std::string folder = dir.Path() + "/a/b/Log";
    // Neither "a" nor "b" exists yet, so a single mkdir on the full path would fail; the parents
    // have to be made on the way.
    EXPECT_TRUE(steps.MakeLogFolder(folder));
    EXPECT_TRUE(steps.MakeLogFolder(folder));  // already there
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask leaves out the file type bits that st_mode also holds. 0700 gives access to the
    // owner and to nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(dir.Path() + "/file") << "x";
    // A plain file stands where a parent folder would be needed, so the path cannot be made and
    // false comes back.
    EXPECT_FALSE(steps.MakeLogFolder(dir.Path() + "/file/Log"));
    EXPECT_FALSE(steps.MakeLogFolder(""));
}

// The real steps, start to end. The log's shut-down is final for the
// process, so this runs in a child of its own.
void RealStartAndStop(const std::string& home)
{
    // The variables are set before the app exists, so that what it reads and writes lies under
    // home. They are not restored, as this process ends with the function.
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("QUOVELLA_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    mkdir((home + "/program").c_str(), 0700);
    // Warn is level 2, not the 3 that a missing file gives, so the level check below proves that
    // this file was read.
    std::ofstream(home + "/program/QVLogLevel.xml") << "<Q><LogLevel Level=\"Warn\"/></Q>";

    bool ok = true;
    // A gtest failure inside the child would not reach the parent, so failures are printed to
    // stderr and gathered in ok, which becomes the exit code. A failed check does not stop the
    // run.
    auto check = [&ok](bool passed, const char* what) {
        if (!passed) {
            std::fprintf(stderr, "failed: %s\n", what);
            ok = false;
        }
    };
    {
        // A file the program does not open: the real steps say so.
        std::vector<std::string> boxes;
        // Declared before the app, so it is still there to answer a box while the app is being
        // destroyed.
        CScopedModalHook answer([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        });
        // Made without an argument, the app runs its real steps and not a recorder.
        CQuorantApp app;
        app.SetProgramFolder(home + "/program");
        app.SetCommandLine({"notes.txt"});
        check(app.InitInstance(), "start-up");
        // The relative name is shown with its folder in front, so the text is searched and not
        // compared whole. The size is tested first, as boxes[0] needs an element.
        check(boxes.size() == 1 && boxes[0].find("notes.txt is not a file this program opens") != std::string::npos,
              "a file of another kind is said not to open");
        check(CSDLogger::GetState().nLogLevel == 2, "level from the file");
        check(GetSessionManager() != nullptr, "session manager");
        check(CPublisherAppManager::ExistingInstance() && CPublisherAppManager::ExistingInstance()->IsViewerEdition(),
              "viewer edition");
        check(GetPublisherAppName() == kViewerProductTitle, "product title");
        check(CBundleManager::ExistingInstance() != nullptr, "bundle manager");
        // A native exhibit's index can repair its page XML through the kit.
        check(static_cast<bool>(GetViewerTechPageXmlWriter()), "page XML writer installed");
        // The noise words came from the program's resource.
        check(CSimpleWordIndexManager::GetInstance()->IsNoiseWord("THE"), "noise words");
        check(app.GetMainWnd() && app.GetMainWnd()->isVisible(), "frame shown");
        // Copy commands reach the system clipboard.
        check(dynamic_cast<CQtTXClipboard*>(GetTXClipboard()) != nullptr, "clipboard installed");
        // The real frame is destroyed before ExitInstance starts to take down the managers.
        app.DestroyMainWnd();
        check(app.ExitInstance() == 0, "exit code");
    }
    // From here on the app itself is destroyed too, so these checks see what is left in the
    // process after a complete run.
    check(GetSessionManager() == nullptr, "session manager gone");
    check(CPublisherAppManager::ExistingInstance() == nullptr, "application manager gone");
    check(CBundleManager::ExistingInstance() == nullptr, "bundle manager gone");
    check(!GetViewerTechPageXmlWriter(), "page XML writer removed");
    check(!CSimpleWordIndexManager::HasInstance(), "word index gone");
    check(CSDLogger::GetState().bShutDown, "log closed");
    check(GetTXClipboard() == nullptr, "clipboard removed");
    struct stat st {};
    // The log file has to remain after the log is closed; its path follows from the state folder
    // set at the top.
    check(stat((home + "/state/quovella/quorant/Log/quorant.log").c_str(), &st) == 0, "log file");
    // Straight out: the test environment's QApplication is not ours to end.
    std::fflush(stderr);
    // _exit runs no exit handlers or static destructors and flushes no streams, hence the fflush
    // before it.
    _exit(ok ? 0 : 1);
}

TEST(QuorantAppDeathTest, RealStepsStartAndStopCleanly)
{
    // In this style the child starts the test program afresh and runs this one test, instead of
    // going on from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qvtest::TempDir home;
    // The verdict rests on the exit code: 0 if each check passed, 1 if one failed. What failed is
    // in the child's stderr.
    EXPECT_EXIT(RealStartAndStop(home.Path()), ::testing::ExitedWithCode(0), "");
}

#ifdef QV_SAMPLES_DIR
// The program started on the sample bundle, as `make run` starts it: the
// word index manager the start-up made (with the resource's noise words)
// finds a word of the transcript and of Exhibit 4's OCR text, each through
// its own index in the bundle's search-files folder, gone at exit.
void RealStartFindsInTheSample(const std::string& home, const std::string& package)
{
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    // Temporary files are sent to home as well, in addition to the folders set in
    // RealStartAndStop.
    setenv("TMPDIR", home.c_str(), 1);
    setenv("QUOVELLA_REGISTRY_DIR", (home + "/registry").c_str(), 1);
    setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
    mkdir((home + "/program").c_str(), 0700);

    bool ok = true;
    auto check = [&ok](bool passed, const char* what) {
        if (!passed) {
            std::fprintf(stderr, "failed: %s\n", what);
            ok = false;
        }
    };
    std::string searchFiles;
    {
        CQuorantApp app;
        app.SetProgramFolder(home + "/program");
        app.SetCommandLine({package});
        check(app.InitInstance(), "start-up");
        CBundleManager* bundles = CBundleManager::ExistingInstance();
        // check records a failure and goes on, so each pointer is tested again before it is used.
        const CPubBundle* bundle = bundles ? bundles->FindCurrentBundle() : nullptr;
        check(bundle != nullptr, "the sample bundle is open");
        // HasInstance is asked first, so the manager found here is the one the start-up made.
        CSimpleWordIndexManager* manager =
            CSimpleWordIndexManager::HasInstance() ? CSimpleWordIndexManager::GetInstance() : nullptr;
        check(manager != nullptr, "the start-up made the word index manager");
        if (bundle != nullptr && manager != nullptr) {
            searchFiles = bundles->GetWorkingFolder() + "\\SearchFiles";
            std::string transcript;
            // The index is asked for by guid, but the test knows the transcript by its name, so
            // the guid is looked up here.
            for (const auto& [guid, record] : bundle->GetTranscripts())
                if (record.strName == "Deposition of Harriet Vell")
                    transcript = guid;
            check(!transcript.empty(), "the sample transcript");
            // The 1 passed here is found again as docType in the rows below; the exhibit is asked
            // for with 2 and its rows carry 2.
            std::shared_ptr<CSearchSD> tx = manager->GetSearchClientForItem(
                searchFiles, transcript, 1,
                StoredPath(bundles->GetTranscriptFilePath(CContentId(BundleEvent::kDataTypeTranscript, transcript))));
            check(tx != nullptr, "the transcript's index");
            TLookupTable<SResultSetRow> rows;
            check(tx && tx->Search("Depot", rows, 0, 0) == ESCR_OK && rows.GetRowCount() > 0, "depot in the transcript");
            // Seek moves to the first row and tells whether there is one, so Current is not read
            // from an empty table.
            if (rows.Seek(0))
                check(rows.Current().page == 0 && rows.Current().docType == 1 &&
                          CTranscriptPoint(rows.Current().position).GetLine() >= 1,
                      "a transcript hit is a point");
            // A query made up of noise words has nothing left to look for and is reported as
            // empty, not as a search without hits. Without the noise words this result would not
            // come.
            check(tx && tx->Search("the", rows, 0, 0) == ESCR_QUERY_EMPTY, "the resource's noise words");

            const std::string exhibit = kSampleExhibits[0].guid;  // Exhibit 4, with OCR text
            std::shared_ptr<CSearchSD> image = manager->GetSearchClientForItem(
                searchFiles, exhibit, 2, StoredPath(bundles->GetExhibitFilePath(CContentId(0, exhibit))));
            check(image != nullptr, "the exhibit's index");
            check(image && image->Search("lading", rows, 0, 0) == ESCR_OK && rows.GetRowCount() > 0,
                  "lading in the exhibit's OCR text");
            // A hit in an image carries its place in two positions. The low 16 bits of the second
            // must exceed those of the first: 100 and 200 pass, 100 and 100 would be a box without
            // extent.
            if (rows.Seek(0))
                check(rows.Current().page == 1 && rows.Current().docType == 2 &&
                          (rows.Current().position2 & 0xFFFF) > (rows.Current().position & 0xFFFF),
                      "an image hit is a page and a box");
            check(IsDirectory(searchFiles), "the indexes lie in the search-files folder");
        }
        app.DestroyMainWnd();
        check(app.ExitInstance() == 0, "exit code");
    }
    check(!CSimpleWordIndexManager::HasInstance(), "word index gone");
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

TEST(QuorantAppDeathTest, FindsInTheSampleBundleThroughTheWordIndex)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    // A stream that could not open its file counts as false. The skip leaves the test at once,
    // before a child is started.
    if (!std::ifstream(package))
        GTEST_SKIP() << "no sample package (build qvsamples_run)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qvtest::TempDir home;
    EXPECT_EXIT(RealStartFindsInTheSample(home.Path(), package), ::testing::ExitedWithCode(0), "");
}

TEST(ViewerFrameStandIn, OpensTheSamplePackageIntoItsList)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    if (!std::ifstream(package))
        GTEST_SKIP() << "no sample package (build qvsamples_run)";
    qvtest::TempDir home;
    qvtest::ScopedEnv data("XDG_DATA_HOME", (home.Path() + "/data").c_str());
    qvtest::ScopedEnv tmp("TMPDIR", home.Path().c_str());
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str());
    qvtest::ScopedEnv xml("QUOVELLA_XML_DIR", QV_XML_DIR);
    BoxRecorder boxes;
    // The hook installed before is kept and set again at the end, as this test runs in the shared
    // process and not in a child.
    SDReportHook before = InstallModalReportHook();
    // Just the steps the frame needs are run, directly and without an app; the log is not touched,
    // since closing it would be final for the later tests.
    CQuorantAppSteps steps;
    steps.SetRegistryKey(kProfileRegistryKey);
    steps.StartBundleManager();
    {
        // The inner block destroys the frame before the managers it draws on are taken down.
        std::unique_ptr<QWidget> frame = CreateViewerMainFrame();
        ASSERT_NE(frame, nullptr);
        OpenViewerFileInFrame(*frame, package);
        // The static_cast relies on the frame being a QMainWindow, while qobject_cast gives null
        // if its central widget is not a list, which the next line catches.
        auto* list = qobject_cast<QListWidget*>(static_cast<QMainWindow*>(frame.get())->centralWidget());
        ASSERT_NE(list, nullptr);
        // Asserted, because item gives null for a row that is not there and the next lines follow
        // that pointer.
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "Deposition of Harriet Vell");
        EXPECT_EQ(list->item(1)->text(), "Deposition of Tomas Reyes");

        // A package that is not there is reported, not opened.
        OpenViewerFileInFrame(*frame, home.Path() + "/missing.ptz");
        // One box in total also shows that opening the good package raised none.
        EXPECT_EQ(boxes.texts.size(), 1u);
    }
    steps.DestroyThemeManager();
    steps.DestroyBundleManager();
    SetSDReportHook(before);
}
#endif

}  // namespace
