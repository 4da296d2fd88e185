// The viewer main frame: opening files from the command line (a table of
// names), the consent screen and the password prompt answered by script,
// the command states of the menus, Close All with a page that refuses,
// pages found again by content id, the damaged-transcript warning, the
// scheduling page's address check and the requests other windows send.
#include "viewertestenv.h"

#include "base/caughtexception.h"
#include "bundle/bundlemanager.h"
#include "bundle/coverpageinfo.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/wndmsg.h"
#include "shell/bundleprops.h"
#include "shell/bundletoolbar.h"
#include "shell/displayoptions.h"
#include "shell/optionpages.h"
#include "shell/navpane.h"
#include "shell/optionscontroller.h"
#include "widgets/progressdlg.h"
#include "shell/quorantapp.h"
#include "shell/tabwnd.h"
#include "shell/txtreeitems.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerpages.h"
#include "viewer/viewerstart.h"
#include "platform/fs/faultfs.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "util/ui/dialoghelpers.h"
#include "transcript/txpoint.h"
#include "views/txitemops.h"
#include "views/txops.h"
#include "txcontrol/txui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include <sys/stat.h>

using namespace viewertest;

namespace {

class ViewerFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->show();  // the navigation pane is made when its dock shows
    }
    void TearDown() override { m_frame.reset(); }

    std::vector<std::string> PageTitles() const
    {
        std::vector<std::string> titles;
        for (CWindow* child : m_frame->GetTabClient()->Children())
            titles.push_back(dynamic_cast<CTabPageWnd*>(child)->GetTitle());
        return titles;
    }
    CContentId FirstTranscriptId() const
    {
        CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
        if (bundle == nullptr || bundle->GetTranscripts().empty())
            return {};
        return CContentId(0, bundle->GetTranscripts().begin()->second.strGuid);
    }
    // The sample bundle's second deposition.
    static CContentId SecondTranscriptId() { return CContentId(0, "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73"); }
    bool Enabled(int id) { return m_frame->Router().UpdateCommand(id).Enabled().value_or(true); }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
};

// Each row: the file the command line names, the script's answers, and
// what must follow.
struct OpenRow {
    const char* name;
    std::string path;
    std::vector<std::string> passwords;
    bool acceptConsent;
    int tabs;           // pages open afterwards
    bool bundleOpened;  // the bundle's transcripts are listed
    const char* box;    // part of the one message shown, or null for none
};

TEST_F(ViewerFrameTest, CommandLineOpeningTable)
{
    const std::string junkExe = m_env.home.Path() + "/notes.exe";
    qvtest::WriteText(junkExe, std::string(400, 'x'));
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(SamplePath("sample-deposition.ptx"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string flipped = m_env.home.Path() + "/flipped.ptx";
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(flipped, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string upper = m_env.home.Path() + "/SAMPLE.PTZ";
    const std::string package = qvtest::ReadText(SamplePath("sample-bundle.ptz"));
    qvtest::WriteText(upper, package);
    // Missing, unreadable and damaged files.
    const std::string missing = m_env.home.Path() + "/does-not-exist.ptx";
    const std::string missingPackage = m_env.home.Path() + "/gone.ptz";
    const std::string folder = m_env.home.Path() + "/folder.ptx";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string empty = m_env.home.Path() + "/empty.ptx";
    qvtest::WriteText(empty, "");
    const std::string notZip = m_env.home.Path() + "/not-a-zip.ptz";
    qvtest::WriteText(notZip, std::string(2000, 'z'));
    const std::string cut = m_env.home.Path() + "/cut-short.ptz";
    qvtest::WriteText(cut, package.substr(0, package.size() / 2));
    const std::string emptyPackage = m_env.home.Path() + "/empty.ptz";
    qvtest::WriteText(emptyPackage, "");
    const std::string changed = m_env.home.Path() + "/changed.ptz";
    std::string changedBytes = package;
    changedBytes[changedBytes.size() / 3] ^= 0x20;
    qvtest::WriteText(changed, changedBytes);
    const std::string changedBox = "Unable to open the bundle package " + changed + ": ";
    // Documents that are no package, each told with what the reader found.
    const std::string emptyPex = m_env.home.Path() + "/empty.pex";
    qvtest::WriteText(emptyPex, "");
    const std::string textPex = m_env.home.Path() + "/text.pex";
    qvtest::WriteText(textPex, std::string(300, 't'));
    const std::string bundleAsPex = m_env.home.Path() + "/bundle.pex";
    qvtest::WriteText(bundleAsPex, package);
    const std::string tiny = m_env.home.Path() + "/tiny.ptx";
    qvtest::WriteText(tiny, "PTX");

    const std::vector<OpenRow> rows = {
        {"package", SamplePath("sample-bundle.ptz"), {}, true, 0, true, nullptr},
        {"package in capitals", upper, {}, true, 0, true, nullptr},
        {"lone transcript, consent given", SamplePath("sample-deposition.ptx"), {}, true, 1, false, nullptr},
        {"lone transcript, consent refused", SamplePath("sample-deposition.ptx"), {}, false, 0, false, nullptr},
        {"protected, right password", SamplePath("sample-deposition-protected.ptx"), {"sample"}, true, 1, false,
         "Passwords will be removed"},
        {"protected, prompt cancelled", SamplePath("sample-deposition-protected.ptx"), {}, true, 0, false,
         "requires a valid password.  Unable to load transcript"},
        {"self-viewing name, no transcript inside", junkExe, {}, true, 0, false, "is not a valid Parvex"},
        {"transcript failing its checksum", flipped, {}, true, 0, false, "is not a valid Parvex"},
        {"other extension", m_env.home.Path() + "/notes.txt", {}, true, 0, false, "is not a file this program opens"},
        {"missing transcript", missing, {}, true, 0, false, nullptr},
        {"missing package", missingPackage, {}, true, 0, false, nullptr},
        {"a folder with a transcript's name", folder, {}, true, 0, false, nullptr},
        {"zero-byte transcript", empty, {}, true, 0, false, "is not a valid Parvex"},
        {"transcript shorter than its checksum", tiny, {}, true, 0, false, "is not a valid Parvex"},
        {"zero-byte document", emptyPex, {}, true, 0, false, nullptr},
        {"document that is no zip archive", textPex, {}, true, 0, false, nullptr},
        {"document without its description", bundleAsPex, {}, true, 0, false, nullptr},
        {"package that is no zip archive", notZip, {}, true, 0, false, nullptr},
        {"package cut short", cut, {}, true, 0, false, nullptr},
        {"zero-byte package", emptyPackage, {}, true, 0, false, nullptr},
        {"package with a changed member", changed, {}, true, 0, false, changedBox.c_str()},
    };
    // The whole message of each failure: the path and the reason.
    const std::map<std::string, std::string> whole = {
        {missing, "Unable to open " + missing + ": No such file or directory."},
        {missingPackage, "Unable to open " + missingPackage + ": No such file or directory."},
        {folder, "Unable to open " + folder + ": Is a directory."},
        {notZip, "Unable to open the bundle package " + notZip +
                     ": it is not a bundle package (no zip archive can be read from it)."},
        {cut, "Unable to open the bundle package " + cut +
                  ": it is not a bundle package (no zip archive can be read from it)."},
        {emptyPackage, "Unable to open the bundle package " + emptyPackage +
                           ": it is not a bundle package (no zip archive can be read from it)."},
        {junkExe, "notes.exe\n\n is not a valid Parvex.\n\nThe file holds no transcript, or its transcript is damaged."},
        {flipped, "flipped.ptx\n\n is not a valid Parvex.\n\n"
                  "Its contents do not match its stored checksum: the file is damaged or was changed."},
        {empty, "empty.ptx\n\n is not a valid Parvex.\n\nThe file is empty."},
        {tiny, "tiny.ptx\n\n is not a valid Parvex.\n\nThe file is too short to be a transcript."},
        {emptyPex, "Unable to open the document " + emptyPex + ": the file is empty."},
        {textPex, "Unable to open the document " + textPex +
                      ": it is not a document package (no zip archive can be read from it)."},
        {bundleAsPex, "Unable to open the document " + bundleAsPex +
                          ": it holds no document description (auxdata.xml)."},
    };
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_frame->CloseAllPages();
        m_env.script.passwords.assign(row.passwords.begin(), row.passwords.end());
        m_env.script.acceptConsent = row.acceptConsent;
        m_env.script.boxes.clear();
        CViewerAppSteps().OpenViewerFile(*m_frame, row.path);
        FlushDeletes();
        EXPECT_EQ(m_frame->GetTabClient()->Children().size(), size_t(row.tabs));
        if (auto expected = whole.find(row.path); expected != whole.end()) {
            EXPECT_EQ(m_env.script.boxes, std::vector<std::string>{expected->second});
        } else if (row.box == nullptr) {
            EXPECT_TRUE(m_env.script.boxes.empty()) << m_env.script.boxes.front();
        } else {
            ASSERT_EQ(m_env.script.boxes.size(), 1u);
            EXPECT_NE(m_env.script.boxes[0].find(row.box), std::string::npos) << m_env.script.boxes[0];
        }
        CTxNavTreeCtrl* tree = TranscriptTree(*m_frame);
        ASSERT_NE(tree, nullptr);
        if (row.bundleOpened) {
            ASSERT_EQ(RootTexts(tree).size(), 2u);
            EXPECT_NE(RootTexts(tree)[0].find("Deposition of Harriet Vell"), std::string::npos) << RootTexts(tree)[0];
            EXPECT_NE(m_frame->windowTitle().toStdString().find("Vell"), std::string::npos);
        }
    }
}

class ActionRecorder : public CEventConsumer {
public:
    ActionRecorder() { Subscribe(CNavPaneActionEvent::kType, CNavPaneActionEvent::kCode); }
    ~ActionRecorder() override { UnsubscribeAll(); }
    std::string ConsumerName() const override { return "ActionRecorder"; }
    void Consume(CDrxEvent* event) override
    {
        if (auto* action = dynamic_cast<CNavPaneActionEvent*>(event))
            actions.emplace_back(action->nPanel, action->nAction);
    }
    std::vector<std::pair<int, int>> actions;
};

// Panel 0 transcripts, 1 documents; action 0 show and activate, 1 hide, 3
// show.
TEST_F(ViewerFrameTest, NavigationPanelsFollowWhatTheBundleHolds)
{
    using Actions = std::vector<std::pair<int, int>>;
    struct Row {
        const char* name;
        std::string path;
        Actions actions;
    } rows[] = {
        {"transcripts and exhibits", SamplePath("sample-bundle.ptz"), {{1, 3}, {0, 3}}},
        {"a package that does not open: nothing", m_env.home.Path() + "/missing.ptz", {{1, 1}, {0, 0}, {0, 1}, {1, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ActionRecorder recorder;
        m_frame->OpenViewerFile(row.path);
        EXPECT_EQ(recorder.actions, row.actions);
    }
}

// A package opens behind the program's progress window over the painted
// frame; its Cancel stops the opening with nothing open, nothing extracted
// and no message, and the frame works again; the next opening goes ahead.
TEST_F(ViewerFrameTest, PackageOpensBehindACancellableProgressWindow)
{
    // Every pump of the progress window's events goes ahead.
    uint64_t now = 0;
    ProgressTickSource before = SetProgressTickSource([&] { return now += 1000; });
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (ControlId(window) != kProgressWindowWithCancel || !window->isVisible())
                continue;
            shown = true;
            watch.stop();
            EXPECT_FALSE(m_frame->isEnabled());
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (ControlId(button) == kIdcProgressCancel)
                    button->click();
        }
    });
    watch.start(0);
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    watch.stop();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(CBundleManager::GetInstance()->IsBundleEmpty());
    EXPECT_FALSE(CBundleManager::GetInstance()->HasBundlePackage());
    EXPECT_TRUE(m_env.script.boxes.empty());
    EXPECT_TRUE(m_frame->isEnabled());
    for (const std::string& name : qvtest::FolderNames(m_env.home.Path()))
        EXPECT_FALSE(qvtest::Exists(m_env.home.Path() + "/" + name + "/bundle.xml")) << name;

    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    SetProgressTickSource(std::move(before));
    EXPECT_TRUE(CBundleManager::GetInstance()->HasBundlePackage());
    EXPECT_TRUE(m_frame->isEnabled());
}

// The package unpacked (by unzip, as a user would): its bundle.xml, named in
// capitals, opens as a bundle; its exhibit alone opens as a document tab.
TEST_F(ViewerFrameTest, LooseBundleDocumentAndLoneExhibit)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    const std::string folder = m_env.home.Path() + "/unpacked";
    ASSERT_TRUE(qvtest::RunTool({"unzip", "-q", SamplePath("sample-bundle.ptz"), "-d", folder}).has_value());
    ASSERT_EQ(std::rename((folder + "/bundle.xml").c_str(), (folder + "/BUNDLE.XML").c_str()), 0);
    m_frame->OpenViewerFile(folder + "/BUNDLE.XML");
    EXPECT_EQ(RootTexts(TranscriptTree(*m_frame)).size(), 2u);
    EXPECT_TRUE(m_frame->GetTabClient()->Children().empty());

    std::string exhibit;
    for (const std::string& name : qvtest::FolderNames(folder + "/Exhibits"))
        exhibit = folder + "/Exhibits/" + name;
    ASSERT_FALSE(exhibit.empty());
    m_env.script.boxes.clear();
    m_frame->OpenViewerFile(exhibit);
    EXPECT_TRUE(m_env.script.boxes.empty()) << m_env.script.boxes.front();
    ASSERT_EQ(m_frame->GetTabClient()->Children().size(), 1u);
    EXPECT_TRUE(m_frame->GetActivePage()->IsDocumentPage());
    EXPECT_FALSE(m_frame->GetActivePage()->GetTitle().empty());
}

TEST_F(ViewerFrameTest, ProtectedTranscriptOpensAPrivateCopyAndThePlainOneItself)
{
    m_env.script.passwords = {"SAMPLE"};
    m_frame->OpenViewerFile(SamplePath("sample-deposition-protected.ptx"));
    const std::string copy = m_frame->GetLoneTranscriptPath();
    EXPECT_NE(copy, SamplePath("sample-deposition-protected.ptx"));
    EXPECT_TRUE(qvtest::Exists(copy));
    EXPECT_EQ(m_env.script.prompts, 1);

    // The next lone transcript replaces the copy; a plain one is read
    // where it is.
    m_frame->OpenViewerFile(SamplePath("sample-deposition.ptx"));
    EXPECT_FALSE(qvtest::Exists(copy));
    EXPECT_EQ(m_frame->GetLoneTranscriptPath(), SamplePath("sample-deposition.ptx"));
    EXPECT_EQ(PageTitles().size(), 1u);
}

TEST_F(ViewerFrameTest, ConsentScreenIsShownForASignedTranscriptAndRefusalClosesPages)
{
    m_frame->OpenViewerFile(SamplePath("sample-deposition.ptx"));
    ASSERT_EQ(m_env.script.consents, 1);
    EXPECT_EQ(PageTitles().size(), 1u);
    // Refused the second time: the page that was open closes too.
    m_env.script.acceptConsent = false;
    m_frame->OpenViewerFile(SamplePath("sample-deposition.ptx"));
    FlushDeletes();
    EXPECT_EQ(m_env.script.consents, 2);
    EXPECT_TRUE(PageTitles().empty());
}

TEST(SignatureConsent, CutAndStatementPlace)
{
    ViewerEnv env;
    struct Row {
        const char* statement;
        uint32_t flags;
        int height;
    } rows[] = {{"", kTXFlagSigned, 299 - 85}, {"Signed by the reporter.", 0, 248}, {"Signed.", kTXFlagSigned, 299}};
    for (const Row& row : rows) {
        CTXAuxData aux;
        aux.SetSplashText(row.statement);
        aux.dwSplashTextLen = static_cast<uint32_t>(std::strlen(row.statement));
        aux.dwFlags = row.flags;
        CSignatureConsentDlg dialog(aux, nullptr);
        EXPECT_EQ(dialog.height(), row.height) << row.statement;
        EXPECT_EQ(dialog.width(), 400);
        if (row.flags == 0)
            EXPECT_EQ(dialog.StatementTop(), 99);  // no consent text above it
        else
            EXPECT_GT(dialog.StatementTop(), 99);
    }
}

// The screen as drawn, read back from its pixels: a rule is a row with a
// long run of dark pixels; it strikes text when a letter's strokes go on
// above and below it in the same column. No rule does, for the consent
// text, a statement of several lines, or both.
TEST(SignatureConsent, RulesRunBetweenAndBelowTheLinesNeverThroughThem)
{
    ViewerEnv env;
    const auto dark = [](QRgb p) { return qGray(p) < 110; };
    const char* statement = "This transcript may not be forwarded\r\nwithout the express consent of:\r\n"
                            "Hall and Vell Court Reporting\r\n(555) 010-4477";
    struct Row {
        const char* name;
        const char* statement;
        uint32_t flags;
    } rows[] = {{"consent text", "", kTXFlagSigned},
                {"statement", statement, 0},
                {"consent text and statement", statement, kTXFlagSigned}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTXAuxData aux;
        aux.SetSplashText(row.statement);
        aux.dwSplashTextLen = static_cast<uint32_t>(std::strlen(row.statement));
        aux.dwFlags = row.flags;
        CSignatureConsentDlg dialog(aux, nullptr);
        const QImage screen = dialog.grab().toImage();
        ASSERT_FALSE(screen.isNull());
        int rules = 0;
        int struck = 0;
        for (int y = 1; y + 1 < screen.height(); ++y) {
            int run = 0, longest = 0;
            for (int x = 0; x < 290; ++x) {
                run = dark(screen.pixel(x, y)) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest < 150)
                continue;
            ++rules;
            // The rule's own thickness: look past its dark rows.
            int above = y - 1, below = y + 1;
            while (above > 0 && dark(screen.pixel(40, above)) && dark(screen.pixel(200, above)))
                --above;
            while (below + 1 < screen.height() && dark(screen.pixel(40, below)) && dark(screen.pixel(200, below)))
                ++below;
            for (int x = 35; x < 280; ++x)
                struck += dark(screen.pixel(x, above)) && dark(screen.pixel(x, below));
        }
        EXPECT_GT(rules, 0) << "the screen is ruled";
        EXPECT_EQ(struck, 0) << "columns where a letter runs through a rule";
    }
}

TEST_F(ViewerFrameTest, CommandStatesFollowTheBundleAndTheStandIns)
{
    // Always there: File > Open, the options, the scheduling page, help
    // and about.
    for (int id : {32869, 32864, 33030, 33050, 33031, 57665})
        EXPECT_TRUE(Enabled(id)) << id;
    // The saves reach parts that do nothing yet; bundle properties wait
    // for a bundle; page commands without a page are disabled.
    for (int id : {32987, 32877, 32879, 32875, 32876, 32880, 32870, 33017, 32816, 57634, 33026, 32846})
        EXPECT_FALSE(Enabled(id)) << id;

    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    EXPECT_EQ(m_env.script.coverPages, 1);  // the package asks for its cover page
    EXPECT_NE(m_env.script.coverText.find("Vell v. Marrow Freight Limited"), std::string::npos)
        << m_env.script.coverText;
    EXPECT_TRUE(Enabled(32846));
    EXPECT_TRUE(Enabled(32870)) << "a bundle with content has properties";
    // A bundle read from a package can be saved; as QEF only while it holds
    // one transcript.
    for (int id : {32987, 32877})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(32880)) << "two transcripts";
    ASSERT_TRUE(CBundleManager::GetInstance()->FindCurrentBundle()->RemoveTranscript(SecondTranscriptId()));
    EXPECT_TRUE(Enabled(32880)) << "one transcript";
    // A save asks for its target with the menu bar's list of the bundle
    // formats: all but the disk form and the case database (cancelled
    // here).
    EXPECT_TRUE(m_frame->Router().RunCommand(32877));
    EXPECT_EQ(m_env.script.fileFilters.size(), 5);
    // Ctrl+P prints the active tab: without one it is disabled and runs
    // nothing.
    EXPECT_FALSE(Enabled(57607));
    EXPECT_FALSE(m_frame->Router().RunCommand(57607));
    // The cover page again, from the View menu.
    EXPECT_TRUE(m_frame->Router().RunCommand(32846));
    EXPECT_EQ(m_env.script.coverPages, 2);
}

// Ctrl+P (57607) follows the active tab's own Print: a document tab's
// full-sized print runs it, up to the print dialog; a tab whose Print is
// disabled keeps the key disabled.
TEST_F(ViewerFrameTest, CtrlPPrintsTheActiveTab)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_FALSE(bundle->GetExhibits().empty());
    const CContentId exhibit(0, bundle->GetExhibits().begin()->second.strGuid);
    ASSERT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Document, exhibit, false));
    qvtest::Settle(3);
    ASSERT_TRUE(m_frame->GetActivePage()->IsDocumentPage());
    ASSERT_TRUE(Enabled(32977));
    EXPECT_TRUE(Enabled(57607));
    m_env.script.printDialogs = 0;
    EXPECT_TRUE(m_frame->Router().RunCommand(57607));
    EXPECT_EQ(m_env.script.printDialogs, 1);

    // The frame's own transcript stand-in cannot print: nor can Ctrl+P.
    ASSERT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, FirstTranscriptId(), false));
    ASSERT_FALSE(m_frame->GetActivePage()->IsDocumentPage());
    EXPECT_EQ(Enabled(57607), Enabled(32816));
}

// Each bundle save command of the menu bar and the frame opens the save
// dialog at its own format; only the frame's QEF save offers no list.
TEST_F(ViewerFrameTest, BundleSaveCommandsStartAtTheirFormats)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    // The QEF save is for a bundle of one transcript.
    ASSERT_TRUE(CBundleManager::GetInstance()->FindCurrentBundle()->RemoveTranscript(SecondTranscriptId()));
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    ASSERT_NE(ops, nullptr);
    std::vector<std::pair<int32_t, bool>> asked;
    ops->SetBundleSaveDialog([&asked](BundleSaveFormat format, const std::string&, QWidget*, bool offerList,
                                      cui::BundleSaveChoice&) {
        asked.emplace_back(int32_t(format), offerList);
        return false;
    });
    const std::vector<std::pair<int, std::pair<int32_t, bool>>> rows = {
        {32987, {1, true}}, {32877, {1, true}}, {32879, {3, true}},
        {32875, {5, true}}, {32876, {6, true}}, {32880, {4, false}},
    };
    for (const auto& [command, expected] : rows) {
        SCOPED_TRACE(command);
        asked.clear();
        m_frame->Router().RunCommand(command);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], expected);
    }
    ops->SetBundleSaveDialog({});
}

TEST_F(ViewerFrameTest, BundleToolbarAndMenuBarShowTheirCommands)
{
    ASSERT_NE(m_frame->GetMenuBar(), nullptr);
    QStringList menus;
    for (QAction* action : m_frame->GetMenuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
    ASSERT_NE(m_frame->GetBundleToolbar(), nullptr);
    EXPECT_EQ(m_frame->GetBundleToolbar()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    m_frame->GetBundleToolbar()->UpdateButtons();
    for (QAction* action : m_frame->GetBundleToolbar()->actions())
        if (CommandIdOfAction(action) != 0) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
}

// Tools > Options applies the sheet's pages after OK, and nothing after
// Cancel.
TEST_F(ViewerFrameTest, ToolsOptionsAppliesThePagesOnlyAfterOk)
{
    for (const int button : {CDisplayOptionsWizard::kIdCancel, CDisplayOptionsWizard::kIdOk}) {
        int sheets = 0;
        CScopedModalHook hook([&](QDialog& shown) {
            auto* sheet = dynamic_cast<CDisplayOptionsWizard*>(&shown);
            if (sheet == nullptr)
                return m_env.script(shown);
            ++sheets;
            dynamic_cast<QAbstractButton*>(FindChildById(sheet->GetTranscriptPage(), 25256))->click();
            dynamic_cast<QAbstractButton*>(FindChildById(sheet, button))->click();
            return shown.result();
        });
        EXPECT_TRUE(m_frame->Router().RunCommand(32864));
        EXPECT_EQ(sheets, 1);
        EXPECT_EQ(COptionsController::GetInstance()->GetTranscriptDisplayOptions()->IncludeCitation,
                  button == CDisplayOptionsWizard::kIdOk);
    }
}

// Bundle Properties of a package shows its read-only dialog, from the menu
// and the toolbar alike; a bundle without package shows none.
TEST_F(ViewerFrameTest, BundlePropertiesShowThePackagesRecords)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    std::vector<std::string> titles;
    CScopedModalHook hook([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CBundlePropertiesDlg*>(&shown);
        if (dialog == nullptr)
            return m_env.script(shown);
        titles.push_back(dialog->CaseTitle()->text().toStdString());
        EXPECT_TRUE(dialog->windowTitle().endsWith(" (Read-Only)"));
        return int(CBundlePropertiesDlg::kIdCancel);
    });
    EXPECT_TRUE(m_frame->Router().RunCommand(32870));
    m_frame->GetBundleToolbar()->OnBundleProperties();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], CBundleManager::GetInstance()->FindCurrentBundle()->GetCaseDescriptor().strCaseName);

    CBundleManager::GetInstance()->FindCurrentBundle()->SetPTZFileName("");
    m_frame->Router().RunCommand(32870);
    EXPECT_EQ(titles.size(), 2u) << "no dialog without a package";
}

TEST_F(ViewerFrameTest, HelpAboutShowsTheAboutBox)
{
    int boxes = 0;
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* about = dynamic_cast<CViewerAboutBoxDlg*>(&shown)) {
            ++boxes;
            EXPECT_EQ(about->Version()->text(), "Version: 5.5.1.149");
            return int(CViewerAboutBoxDlg::kIdOk);
        }
        return m_env.script(shown);
    });
    EXPECT_TRUE(m_frame->Router().RunCommand(33031));
    EXPECT_EQ(boxes, 1);
}

TEST_F(ViewerFrameTest, FileOpenOffersNoSelfViewingFilterAndOpensTheChoice)
{
    // Cancelled: nothing opens.
    EXPECT_TRUE(m_frame->Router().RunCommand(32869));
    const std::string offered = m_env.script.fileFilters.join("|").toStdString();
    for (const char* pattern : {"Parvex Bundle (*.ptz)", "Parvex File (*.ptx)", "Portable Exhibit File (*.pex)"})
        EXPECT_NE(offered.find(pattern), std::string::npos) << offered;
    EXPECT_EQ(offered.find("exe"), std::string::npos) << offered;
    EXPECT_EQ(CBundleManager::GetInstance()->FindCurrentBundle() != nullptr &&
                  !CBundleManager::GetInstance()->FindCurrentBundle()->GetTranscripts().empty(),
              false);

    m_env.script.fileToChoose = SamplePath("sample-bundle.ptz");
    EXPECT_TRUE(m_frame->Router().RunCommand(32869));
    CTxNavTreeCtrl* tree = TranscriptTree(*m_frame);
    ASSERT_EQ(RootTexts(tree).size(), 2u);

    // With no page open, the frame answers with the navigation pane's.
    tree->SelectItem(nullptr);
    EXPECT_FALSE(m_frame->GetSelectedTranscript().has_value());
    tree->SelectItem(tree->GetRootItem());
    const std::optional<CContentId> selected = m_frame->GetSelectedTranscript();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->GetIdText(), FirstTranscriptId().GetIdText());
}

class RefusingPage : public CViewerDocPageWnd {
public:
    using CViewerDocPageWnd::CViewerDocPageWnd;
    bool CanClose() override { return false; }
};

TEST_F(ViewerFrameTest, CloseAllAndALoadLeaveOnlyTheRefusingPage)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_FALSE(bundle->GetExhibits().empty());
    const CContentId exhibit(0, bundle->GetExhibits().begin()->second.strGuid);
    CViewerPageKit before = SetViewerPageKit({[](int32_t type, const CContentId& id) -> CTabPageWnd* {
                                                  if (type == CPubDataTypes::Document)
                                                      return new RefusingPage(id);
                                                  return new CViewerTxStandInPage(id);
                                              },
                                              {}});
    EXPECT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, FirstTranscriptId(), false));
    EXPECT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Document, exhibit, false));
    ASSERT_EQ(PageTitles().size(), 2u);
    EXPECT_TRUE(m_frame->RouteCommand(CQvTabWnd::kCloseAllCommand));
    FlushDeletes();
    ASSERT_EQ(PageTitles().size(), 1u);
    EXPECT_TRUE(m_frame->GetActivePage()->IsDocumentPage());

    // Loading a file closes what may close, and no more.
    EXPECT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, FirstTranscriptId(), false));
    m_env.script.coverPages = 0;
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    FlushDeletes();
    EXPECT_EQ(PageTitles().size(), 1u);
    SetViewerPageKit(std::move(before));
}

TEST_F(ViewerFrameTest, PagesAreFoundAgainByContentIdAndMissingFilesReported)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    const CContentId id = FirstTranscriptId();
    ASSERT_FALSE(id.GetIdText().empty());
    // Through the open-pane-item request, as the navigation pane sends it.
    COpenPaneItemEvent open(CContentId(7, id.GetIdText()), CPubDataTypes::Transcript);
    m_frame->CEventProducer::Fire(&open);
    ASSERT_EQ(PageTitles(), std::vector<std::string>{"Deposition of Harriet Vell"});
    CTabPageWnd* first = m_frame->GetActivePage();
    m_frame->CEventProducer::Fire(&open);
    EXPECT_EQ(PageTitles().size(), 1u);
    EXPECT_EQ(m_frame->GetActivePage(), first);
    // Forced: a second page.
    EXPECT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, id, true));
    EXPECT_EQ(PageTitles().size(), 2u);

    // The frame names the active transcript, number 0.
    const std::optional<CContentId> selected = m_frame->GetSelectedTranscript();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->GetIdText(), id.GetIdText());
    EXPECT_EQ(selected->GetNumber(), 0);

    // Unknown ids and data types.
    m_env.script.boxes.clear();
    EXPECT_FALSE(m_frame->OpenTabPage(CPubDataTypes::Transcript, CContentId(0, "no-such-id"), false));
    EXPECT_FALSE(m_frame->OpenTabPage(CPubDataTypes::Document, CContentId(0, "no-such-id"), false));
    EXPECT_FALSE(m_frame->OpenTabPage(5, id, false));
    EXPECT_EQ(m_env.script.boxes, (std::vector<std::string>{CViewerMainFrame::kTranscriptMissingMessage,
                                                            CViewerMainFrame::kDocumentMissingMessage}));
}

TEST_F(ViewerFrameTest, OpenTranscriptRequestShowsTheRange)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    const CContentId id = FirstTranscriptId();
    const CTranscriptRange range(CTranscriptPoint(4, 3, 0), CTranscriptPoint(4, 5, 10));
    COpenTxEvent open(id, &range);
    m_frame->CEventProducer::Fire(&open);
    auto* page = dynamic_cast<CViewerTxStandInPage*>(m_frame->GetActivePage());
    ASSERT_NE(page, nullptr);
    CTranscriptRange shown;
    page->GetControl()->GetSelection(shown);
    EXPECT_EQ(shown.GetStart().GetPacked(), range.GetStart().GetPacked());
    EXPECT_EQ(shown.GetEnd().GetPacked(), range.GetEnd().GetPacked());
}

TEST_F(ViewerFrameTest, OptionsChangeOfTheTranscriptDisplayIsCopied)
{
    CTranscriptDisplayOptions* display = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    ASSERT_NE(display, nullptr);
    for (bool use : {false, true}) {
        display->UseReporterSettings = use;
        COptionsControllerEvent changed(8, 0);
        m_frame->CEventProducer::Fire(&changed);
        EXPECT_EQ(g_bUseReporterSettings, use);
        // Other kinds leave it.
        display->UseReporterSettings = !use;
        COptionsControllerEvent other(7, 0);
        m_frame->CEventProducer::Fire(&other);
        EXPECT_EQ(g_bUseReporterSettings, use);
    }
}

// A file the user may not read: the system's reason, not a foreign file.
TEST_F(ViewerFrameTest, AnUnreadableFileSaysWhy)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    const std::string locked = m_env.home.Path() + "/locked.ptx";
    qvtest::WriteText(locked, qvtest::ReadText(SamplePath("sample-deposition.ptx")));
    m_env.script.boxes.clear();
    {
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& call) {
            return call.op == platform::fs::Op::Open && call.path == locked ? platform::fs::Fault::Error(EACCES)
                                                                             : platform::fs::Fault::None();
        });
        m_frame->OpenViewerFile(locked);
    }
    EXPECT_EQ(m_env.script.boxes, std::vector<std::string>{"Unable to open " + locked + ": Permission denied."});
    EXPECT_TRUE(m_frame->GetTabClient()->Children().empty());
}

TEST_F(ViewerFrameTest, DamagedTranscriptOfABundleOpensWithOneWarningAndANote)
{
    m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
    const CContentId id = FirstTranscriptId();
    const std::string path = CBundleManager::GetInstance()->GetTranscriptNativeFile(id).native();
    ASSERT_TRUE(qvtest::Exists(path)) << path;
    // The stored file checksum: the pages are as written, the damage lies
    // outside them, and the warning says so.
    std::string bytes = qvtest::ReadText(path);
    bytes[bytes.size() - 8] ^= 0x01;
    qvtest::WriteText(path, bytes);
    const std::string note = CViewerMainFrame::DamagedHeaderNote(TXFileIntegrity::DamagedOutsidePages);

    m_env.script.boxes.clear();
    ASSERT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, id, false));
    ASSERT_EQ(m_env.script.boxes.size(), 1u);
    EXPECT_EQ(m_env.script.boxes[0],
              CViewerMainFrame::DamagedWarning(m_frame->GetActivePage()->GetTitle(), TXFileIntegrity::DamagedOutsidePages));
    EXPECT_NE(m_env.script.boxes[0].find("pages are intact"), std::string::npos) << m_env.script.boxes[0];
    EXPECT_EQ(m_env.script.boxes[0].find("text may be"), std::string::npos) << m_env.script.boxes[0];
    auto* header = m_frame->GetActivePage()->findChild<CTabHeaderWnd*>();
    ASSERT_NE(header, nullptr);
    EXPECT_NE(header->windowTitle().toStdString().find(note), std::string::npos);

    // Opened again: the note, not the box.
    m_frame->CloseAllPages();
    FlushDeletes();
    ASSERT_TRUE(m_frame->OpenTabPage(CPubDataTypes::Transcript, id, false));
    EXPECT_EQ(m_env.script.boxes.size(), 1u);
    header = m_frame->GetActivePage()->findChild<CTabHeaderWnd*>();
    EXPECT_NE(header->windowTitle().toStdString().find(note), std::string::npos);
}

// Only a web address is opened; anything else, or no page at all, is said
// in a box rather than passed over in silence.
TEST_F(ViewerFrameTest, SchedulingPageOpensOnlyWebAddresses)
{
    std::vector<std::string> opened;
    CViewerMainFrame::DesktopOpener before = CViewerMainFrame::SetDesktopOpenerForTest([&](std::string_view target) {
        opened.emplace_back(target);
        return true;
    });
    struct Row {
        const char* address;
        bool opens;
        const char* box;
    } rows[] = {{"https://schedule.example.com/book", true, nullptr},
                {"HTTP://schedule.example.com", true, nullptr},
                {"file:///etc/passwd", false, "is not a web address."},
                {"/usr/bin/xterm", false, "is not a web address."},
                {"javascript:alert(1)", false, "is not a web address."},
                {"xterm -e sh", false, "is not a web address."},
                {"", false, "No scheduling page is set."}};
    CCoverPageInfoSettings settings;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        opened.clear();
        m_env.script.boxes.clear();
        ASSERT_TRUE(settings.SetDefaultSchedulingPage(row.address));
        EXPECT_TRUE(m_frame->Router().RunCommand(33030));
        EXPECT_EQ(opened, row.opens ? std::vector<std::string>{row.address} : std::vector<std::string>{});
        if (row.box == nullptr) {
            EXPECT_TRUE(m_env.script.boxes.empty()) << m_env.script.boxes.front();
        } else {
            ASSERT_EQ(m_env.script.boxes.size(), 1u);
            EXPECT_NE(m_env.script.boxes[0].find(row.box), std::string::npos) << m_env.script.boxes[0];
        }
    }
    CViewerMainFrame::SetDesktopOpenerForTest(std::move(before));
}

// What the start-up steps install for the whole process (the page kit of
// views/, the transcript tree's operations and their controller), put back
// as it was when a start-up test ends: the tests after it in this process
// start from what they would find alone.
class CStartUpInstalls {
public:
    CStartUpInstalls()
        : m_pages(GetViewerPageKit()),
          m_operations(NavTreeItems::SetTxItemOperations(nullptr)),
          m_hadTxOps(cui::CTxOpsUI::ExistingInstance() != nullptr)
    {
        NavTreeItems::SetTxItemOperations(m_operations);
    }
    ~CStartUpInstalls()
    {
        SetViewerPageKit(m_pages);
        NavTreeItems::SetTxItemOperations(m_operations);
        if (!m_hadTxOps)
            cui::CTxOpsUI::DestroyInstance();
    }
    CStartUpInstalls(const CStartUpInstalls&) = delete;
    CStartUpInstalls& operator=(const CStartUpInstalls&) = delete;

private:
    CViewerPageKit m_pages;
    NavTreeItems::ITxItemOperations* m_operations;
    bool m_hadTxOps;
};

TEST(ViewerStartUp, StepsMakeTheViewerFrameWithItsProfile)
{
    ViewerEnv env;
    CStartUpInstalls installs;
    CViewerAppSteps steps;
    std::unique_ptr<QWidget> frame = steps.CreateMainFrame();
    ASSERT_NE(dynamic_cast<CViewerMainFrame*>(frame.get()), nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), kViewerProductTitle);
    // The placement goes into the profile when the frame goes.
    frame.reset();
    EXPECT_TRUE(GetProfileBinary("PersistentFrameWnd", "FrameRect").has_value());
}

// The transcript tree reaches the program's operations only once the
// viewer's start-up has installed them; its shut-down step takes them away
// with the operations controller.
TEST(ViewerStartUp, StepsInstallAndEndTheTranscriptTreeOperations)
{
    using NavTreeItems::ITxItemOperations;
    ViewerEnv env;
    CStartUpInstalls installs;
    CViewerAppSteps steps;
    std::unique_ptr<QWidget> frame = steps.CreateMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(&NavTreeItems::TxItemOperations(), &ProgramTxItemOperations());
    EXPECT_TRUE(NavTreeItems::TxItemOperations().IsAvailable(ITxItemOperations::Group::Properties));
    EXPECT_NE(cui::CTxOpsUI::ExistingInstance(), nullptr);
    frame.reset();

    steps.DestroyTxOpsController();
    EXPECT_EQ(cui::CTxOpsUI::ExistingInstance(), nullptr);
    EXPECT_FALSE(NavTreeItems::TxItemOperations().IsAvailable(ITxItemOperations::Group::Properties));
    EXPECT_FALSE(NavTreeItems::TxItemOperations().IsAvailable(ITxItemOperations::Group::SaveTranscript));
    // A command reached from elsewhere says what is missing.
    bool raised = false;
    try {
        NavTreeItems::TxItemOperations().ShowProperties(CContentId(0, "T-1"), nullptr, true);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        raised = std::string(e->GetError()).find("not available") != std::string::npos;
    }
    EXPECT_TRUE(raised);
}

}  // namespace
