// The transcript windows and the transcript tab page: hits per line, the
// update states of the window's commands, the page's layout and the panes
// it follows, the private copy of the transcript (and a copy that cannot be
// written), and the signature-recipients check scripted through the modal
// hook.
#include "views/txpage.h"
#include "views/txwnd.h"
#include "views/viewertxwnd.h"

#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"
#include "platform/fs/faultfs.h"
#include "ptxfixture.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "shell/appmanager.h"
#include "shell/chrome.h"
#include "shell/optionscontroller.h"
#include "shell/quorantapp.h"
#include "shell/tabwnd.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "transcript/txwriter.h"
#include "video/historicalvideoevents.h"
#include "util/settings.h"
#include "views/txcontroller.h"
#include "views/txops.h"
#include "views/txprops.h"
#include "views/tests/bundletranscripts.h"
#include "views/txtoolbar.h"
#include "views/viewertxui.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

[[maybe_unused]] const int g_txwndDpi = setenv("QT_FONT_DPI", "96", 1);

constexpr char kGuidA[] = "{A0000000-0000-0000-0000-00000000000A}";
constexpr char kGuidB[] = "{B0000000-0000-0000-0000-00000000000B}";

using qvtest::Exists;
using qvtest::ReadText;

void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The answer of the update pass for id on target: enabled or not.
bool Enabled(CCmdTarget& target, int id)
{
    // The first update handler decides; else a command handler enables.
    CCmdUI ui(id);
    if (target.OnCmdMsg(id, &ui) && ui.Enabled().has_value())
        return *ui.Enabled();
    return target.HasCommandHandler(id);
}

CTranscriptPoint P(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column);
}

// ---- the window's hits, without a bundle ----------------------------------

TEST(TranscriptWindowTest, HitsOfALine)
{
    CBaseTranscriptUIWnd wnd;
    // A range over lines 5 to 7 of page 2, a point hit at 12:3:0 and one on
    // the last line number a point can carry.
    const CTranscriptRange span(P(2, 5, 4), P(2, 7, 2));
    ASSERT_TRUE(wnd.SetSearchHits({span}));
    ASSERT_TRUE(wnd.AddSearchHitPoints({P(12, 3, 0), P(4, 255, 3)}, 0));

    struct Case {
        uint32_t page, line;
        size_t hits;
    };
    for (const Case& c : {Case{2, 5, 1}, Case{2, 6, 0}, Case{2, 7, 1}, Case{2, 4, 0}, Case{12, 3, 1},
                          Case{12, 4, 0}, Case{0, 0, 0}, Case{3, 5, 0}, Case{4, 255, 1},
                          Case{5, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.page) + ":" + std::to_string(c.line));
        std::vector<CTranscriptRange> out;
        EXPECT_TRUE(wnd.GetSearchHitsOnLine(0, out, c.page, c.line));
        EXPECT_EQ(out.size(), c.hits);
    }

    // Point hits answer the null start; both kinds are kept in order.
    std::vector<CTranscriptPoint> starts;
    ASSERT_TRUE(wnd.GetSearchHitStarts(starts));
    EXPECT_EQ(starts, (std::vector<CTranscriptPoint>{P(2, 5, 4), CTranscriptPoint(), CTranscriptPoint()}));
    ASSERT_EQ(wnd.GetSearchHits().size(), 3u);
    EXPECT_EQ(wnd.GetSearchHits()[1].GetEnd(), P(12, 3, 0));

    wnd.ClearSearchHits();
    EXPECT_TRUE(wnd.GetSearchHits().empty());
}

// Without a control: a transcript location answers true, any other kind
// false; ShowRange and the zoom events do nothing.
TEST(TranscriptWindowTest, RequestsWithoutAControl)
{
    CBaseTranscriptUIWnd wnd;
    EXPECT_TRUE(wnd.DisplayLocation(1, static_cast<int32_t>(P(7, 12, 0).GetPacked()), 0, 0, 0, 0));
    EXPECT_FALSE(wnd.DisplayLocation(2, 0, 0, 0, 0, 0));
    wnd.ShowRange(CTranscriptRange(P(7, 12, 5), P(7, 12, 5)));
    EXPECT_FALSE(wnd.CreateTranscriptControl());
    EXPECT_EQ(wnd.GetZoom(), 100);
    EXPECT_EQ(wnd.ConsumerName(), "CBaseTranscriptUIWnd");
    CTxZoomEvent in(CTxZoomEvent::kZoomIn);
    wnd.Consume(&in);
    EXPECT_EQ(wnd.GetControl(), nullptr);
}

// The print commands reach the print front end and are enabled; a window
// without a controller disables the rest, and the cover-page and errata
// commands of a window without text.
TEST(TranscriptWindowTest, PrintCommandsAreEnabledTheRestNeedAControl)
{
    CBaseTranscriptUIWnd wnd;
    for (int id : {32790, 32791, 32792, 32793, 32814, 32815, 32816, 32797, 32798}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(wnd.HasCommandHandler(id));
        EXPECT_TRUE(Enabled(wnd, id));
    }
    for (int id : {32845, 33047, 32929, 33017, 33018, 33019, 33020, 33037, 33058, 33059, 32880, 33062, 33063,
                   33068, 33069, 33070, 33071}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(wnd.HasCommandHandler(id));
        EXPECT_FALSE(Enabled(wnd, id));
    }
}

// ---- with a bundle -----------------------------------------------------------

class TranscriptPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ASSERT_EQ(::mkdir(Tmp().c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(Data().c_str(), 0700), 0);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\TxWndTest"));
        std::ofstream(Data() + "/BlankLogo.gif") << "GIF89a";
        m_manager = CBundleManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
        m_manager->SetWorkingFolderPath(Data());
        m_folder = m_manager->GetWorkingFolder();
        ASSERT_FALSE(m_folder.empty());
        CPublisherAppManager::GetInstance()->Initialize();
        COptionsController::GetInstance();
        SetTranscriptZoom(100);
    }
    void TearDown() override
    {
        FlushDeletes();
        COptionsController::DestroyInstance();
        CPublisherAppManager::DestroyInstance();
        CBundleManager::DeleteInstance();
        SetSettingsRootKeyPath(std::nullopt);
        platform::registry::CloseStores();
    }

    std::string Tmp() const { return m_dir.Path() + "/tmp"; }
    std::string Data() const { return m_dir.Path() + "/data"; }
    std::string TranscriptPath(const std::string& guid) const { return m_folder + "/Transcripts/" + guid + ".ptx"; }

    // A transcript of three pages in the bundle, named name.
    void AddTranscript(const std::string& guid, const std::string& name, CTXAuxData* aux = nullptr,
                       bool media = false)
    {
        CTXAuxData plain;
        ASSERT_TRUE(qvtest::WriteTestimonyTranscript(Tmp(), TranscriptPath(guid), aux != nullptr ? *aux : plain));
        CPubBundleTranscript record = qvtest::BundleTranscriptRecord(guid, name, media);
        ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));
        ASSERT_TRUE(Exists(m_manager->GetTranscriptNativeFile(CContentId(0, guid)).native()));
    }

    // Opens a viewer page in the client; null when it was refused.
    template <class PageClass = CViewerTranscriptPageWnd>
    PageClass* Open(const std::string& guid)
    {
        auto* page = new PageClass(CContentId(1, guid));
        page->resize(900, 600);
        m_lastOpenCancelled = false;
        if (!page->LoadFrame(CTabPageWnd::kTranscriptIconId, &m_client)) {
            m_lastOpenCancelled = page->OpenCancelledByUser();
            delete page;
            return nullptr;
        }
        return page;
    }
    // The last refused Open was the user's cancel, not a failure.
    bool m_lastOpenCancelled = false;

    qvtest::TempDir m_dir{"txwnd-"};
    qvtest::ScopedEnv m_xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    qvtest::ScopedEnv m_dataHome{"XDG_DATA_HOME", (m_dir.Path() + "/data-home").c_str()};
    qvtest::ScopedEnv m_tmpEnv{"TMPDIR", (m_dir.Path() + "/tmp").c_str()};
    qvtest::ScopedEnv m_registryEnv{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    CBundleManager* m_manager = nullptr;
    std::string m_folder;
    CQvTabWnd m_client;
};

// Header 27 pixels across the top, the splitter below it, the viewer's
// panes inside; the word index knows the transcript and where to show it.
TEST_F(TranscriptPageTest, LayoutAndPanes)
{
    AddTranscript(kGuidA, "Smith deposition");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    m_client.show();
    page->resize(800, 500);
    QCoreApplication::processEvents();
    const int w = page->width(), h = page->height();
    ASSERT_GT(h, 27);

    EXPECT_EQ(page->GetTitle(), "Smith deposition");
    EXPECT_EQ(page->windowTitle().toStdString(), "Smith deposition");
    ASSERT_NE(page->GetHeader(), nullptr);
    EXPECT_EQ(page->GetHeader()->geometry(), QRect(0, 0, w, 27));
    ASSERT_NE(page->GetSplitter(), nullptr);
    EXPECT_EQ(page->GetSplitter()->geometry(), QRect(0, 27, w, h - 27));
    EXPECT_EQ(page->GetSplitter()->GetDlgCtrlID(), 59648);
    EXPECT_EQ(page->GetSplitter()->GetKeyName(), "TranscriptSplitter");

    auto* wnd = dynamic_cast<CViewerTranscriptUIWnd*>(page->GetTranscriptWnd());
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(page->GetSplitter()->widget(0), wnd);
    ASSERT_NE(wnd->GetControl(), nullptr);
    ASSERT_NE(wnd->GetToolBar(), nullptr);
    auto* index = dynamic_cast<CViewerWordIndexWnd*>(page->GetWordIndexWnd());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetContentId().GetIdText(), kGuidA);
    EXPECT_EQ(index->GetDisplayRequest(), wnd);
    EXPECT_TRUE(page->IsWordIndexShown());

    // Commands reach the transcript pane first.
    EXPECT_TRUE(page->HasCommandHandler(CViewerTranscriptUIWnd::kCmdFind));
    page->DestroyWindow();
}

// View > Word Index hides the column in every open page and is checked
// while shown; "GeneralWIDisplay" off hides it whatever the other says.
TEST_F(TranscriptPageTest, WordIndexColumnFollowsTheOptions)
{
    AddTranscript(kGuidA, "Smith");
    AddTranscript(kGuidB, "Jones");
    CViewerTranscriptPageWnd* a = Open(kGuidA);
    CViewerTranscriptPageWnd* b = Open(kGuidB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CCmdUI ui(CViewerTranscriptPageWnd::kCmdWordIndex);
    ASSERT_TRUE(a->OnCmdMsg(CViewerTranscriptPageWnd::kCmdWordIndex, &ui));
    EXPECT_EQ(ui.Checked(), std::optional<bool>(true));

    ASSERT_TRUE(a->OnCmdMsg(CViewerTranscriptPageWnd::kCmdWordIndex, nullptr));
    EXPECT_FALSE(a->IsWordIndexShown());
    EXPECT_FALSE(b->IsWordIndexShown());
    CCmdUI after(CViewerTranscriptPageWnd::kCmdWordIndex);
    ASSERT_TRUE(b->OnCmdMsg(CViewerTranscriptPageWnd::kCmdWordIndex, &after));
    EXPECT_EQ(after.Checked(), std::optional<bool>(false));

    ASSERT_TRUE(a->OnCmdMsg(CViewerTranscriptPageWnd::kCmdWordIndex, nullptr));
    EXPECT_TRUE(a->IsWordIndexShown());
    EXPECT_TRUE(b->IsWordIndexShown());

    CWordIndexDisplayOptions* options = COptionsController::GetInstance()->GetWordIndexDisplayOptions();
    options->GeneralWIDisplay = false;
    ASSERT_TRUE(options->Save(true));
    EXPECT_FALSE(a->IsWordIndexShown());
    EXPECT_FALSE(b->IsWordIndexShown());
    options->GeneralWIDisplay = true;
    ASSERT_TRUE(options->Save(true));
    a->DestroyWindow();
    b->DestroyWindow();
}

// A rename of the page's transcript retitles page, tab and header; one of
// another transcript leaves them alone.
TEST_F(TranscriptPageTest, RenamesRetitleTheirPageOnly)
{
    AddTranscript(kGuidA, "Smith");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);

    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "Sender"; }
    } sender;
    CPubBundleEvent other(BundleEvent::kSourceBundle, BundleEvent::kTranscriptChanged);
    other.strItemId = kGuidB;
    other.strItemName = "Jones";
    sender.Fire(&other);
    EXPECT_EQ(page->GetTitle(), "Smith");

    CPubBundleEvent renamed(BundleEvent::kSourceBundle, BundleEvent::kTranscriptChanged);
    renamed.nItemNumber = 42;  // the number takes no part
    renamed.strItemId = kGuidA;
    renamed.strItemName = "Smith, volume 2";
    sender.Fire(&renamed);
    EXPECT_EQ(page->GetTitle(), "Smith, volume 2");
    EXPECT_EQ(page->windowTitle().toStdString(), "Smith, volume 2");
    EXPECT_EQ(page->GetHeader()->windowTitle().toStdString(), "Smith, volume 2");
    page->DestroyWindow();
}

// A plain transcript window makes no control: the page fails for a
// transcript the bundle holds. One the bundle lacks gives a page without
// header.
TEST_F(TranscriptPageTest, BasePageFailsAndMissingTranscriptGivesABarePage)
{
    AddTranscript(kGuidA, "Smith");
    EXPECT_EQ(Open<CBaseTranscriptPageWnd>(kGuidA), nullptr);

    CBaseTranscriptPageWnd* bare = Open<CBaseTranscriptPageWnd>(kGuidB);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetHeader(), nullptr);
    ASSERT_NE(bare->GetTranscriptWnd(), nullptr);
    EXPECT_EQ(bare->GetTranscriptWnd()->GetControl(), nullptr);
    bare->DestroyWindow();
}

// The control reads a private copy, never the bundle's file; the copy goes
// with the window.
TEST_F(TranscriptPageTest, PrivateCopyIsReadAndDeleted)
{
    AddTranscript(kGuidA, "Smith");
    const std::string original = ReadText(TranscriptPath(kGuidA));
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    CBaseTranscriptUIWnd* wnd = page->GetTranscriptWnd();
    ASSERT_NE(wnd->GetTempCopy(), nullptr);
    const std::string copy = wnd->GetTempCopy()->Path();
    EXPECT_NE(copy, TranscriptPath(kGuidA));
    EXPECT_EQ(ReadText(copy), original);
    ASSERT_NE(wnd->GetControl()->GetTranscript(), nullptr);
    EXPECT_EQ(wnd->GetControl()->GetTranscript()->GetPageCount(), 3);
    EXPECT_EQ(static_cast<CViewerTxUI*>(wnd->GetControl())->GetTranscriptPath(), copy);

    page->DestroyWindow();
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ(ReadText(TranscriptPath(kGuidA)), original);
}

// A self-viewing transcript's private copy keeps its ".exe" name: the reader
// takes an envelope only by that name, so a copy without it would not open.
TEST_F(TranscriptPageTest, PrivateCopyOfASelfViewingTranscriptStaysAnEnvelope)
{
    ptxfixture::Spec spec;
    for (uint32_t n = 1; n <= 3; ++n)
        spec.pages.push_back(ptxfixture::QaPage(n, 6, true));
    spec.envelope = ptxfixture::MinimalPeProgram();
    const std::string path = m_folder + "/Transcripts/" + kGuidA + ".exe";
    ASSERT_TRUE(ptxfixture::WriteFile(path, ptxfixture::Build(spec, Tmp())));
    CPubBundleTranscript record;
    record.strGuid = kGuidA;
    record.strName = "Smith";
    record.strType = "Deposition";
    record.strPath = std::string(".\\Transcripts\\") + kGuidA + ".exe";
    record.strPathType = "RELATIVE";
    ASSERT_TRUE(m_manager->GetCurrentBundle()->AddTranscript(record));

    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    CBaseTranscriptUIWnd* wnd = page->GetTranscriptWnd();
    ASSERT_NE(wnd->GetTempCopy(), nullptr);
    const std::string copy = wnd->GetTempCopy()->Path();
    EXPECT_TRUE(copy.ends_with(".exe")) << copy;
    ASSERT_NE(wnd->GetControl(), nullptr);
    ASSERT_NE(wnd->GetControl()->GetTranscript(), nullptr);
    EXPECT_EQ(wnd->GetControl()->GetTranscript()->GetPageCount(), 3);
    page->DestroyWindow();
    EXPECT_FALSE(Exists(copy));
}

// A copy that cannot be written whole is never opened: the window has no
// control, the page is refused, the bundle's file is untouched.
TEST_F(TranscriptPageTest, FailedCopyRefusesThePage)
{
    AddTranscript(kGuidA, "Smith");
    const std::string original = ReadText(TranscriptPath(kGuidA));
    for (platform::fs::Op op : {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename}) {
        SCOPED_TRACE(platform::fs::OpName(op));
        {
            platform::fs::FaultyFileSystem faults;
            faults.FailNth(op, 1, ENOSPC, "~tt");
            EXPECT_EQ(Open(kGuidA), nullptr);
        }
        EXPECT_EQ(ReadText(TranscriptPath(kGuidA)), original);
    }
    // Once the disk has room again the page opens.
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    page->DestroyWindow();
}

// The update pass of the viewer window: the selection enables Copy, media
// enables Play Video, the front ends this build lacks stay disabled.
TEST_F(TranscriptPageTest, ViewerCommandStates)
{
    AddTranscript(kGuidA, "Smith", nullptr, false);
    AddTranscript(kGuidB, "Jones", nullptr, true);
    CViewerTranscriptPageWnd* a = Open(kGuidA);
    CViewerTranscriptPageWnd* b = Open(kGuidB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto& wnd = *static_cast<CViewerTranscriptUIWnd*>(a->GetTranscriptWnd());

    struct Case {
        int id;
        bool enabled;
    };
    for (const Case& c : {Case{CViewerTranscriptUIWnd::kCmdCopy, false}, Case{CViewerTranscriptUIWnd::kCmdGoTo, true},
                          Case{CViewerTranscriptUIWnd::kCmdFind, true}, Case{CViewerTranscriptUIWnd::kCmdFindNext, false},
                          Case{CViewerTranscriptUIWnd::kCmdFindPrevious, false},
                          Case{CViewerTranscriptUIWnd::kCmdZoomIn, true}, Case{CViewerTranscriptUIWnd::kCmdZoomOut, true},
                          Case{CViewerTranscriptUIWnd::kCmdPlayVideo, false},
                          Case{CViewerTranscriptUIWnd::kCmdVideoPlayer, false},
                          Case{CViewerTranscriptUIWnd::kCmdSignature, false},
                          Case{CViewerTranscriptUIWnd::kCmdCoverPage, false},
                          Case{CViewerTranscriptUIWnd::kCmdErrataSheet, false},
                          Case{CViewerTranscriptUIWnd::kCmdPrint, true},
                          Case{CViewerTranscriptUIWnd::kCmdPrintPreview, true}, Case{32929, true},
                          Case{32845, true}, Case{32816, true}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Enabled(*a, c.id), c.enabled);
    }
    wnd.GetControl()->SetSelection(CTranscriptRange(P(0, 2, 0), P(0, 3, 10)));
    EXPECT_TRUE(Enabled(*a, CViewerTranscriptUIWnd::kCmdCopy));
    EXPECT_TRUE(Enabled(*b, CViewerTranscriptUIWnd::kCmdPlayVideo));
    a->DestroyWindow();
    b->DestroyWindow();
}

// The window's Save As commands start the transcript save at their format
// with the page's transcript; the View menu's cover page and errata sheet
// show the transcript's own texts through the operations controller.
TEST_F(TranscriptPageTest, SaveAsAndCoverPagesReachTheOperations)
{
    CTXAuxData aux;
    aux.CoverPageRtf.Assign("{\\rtf1 cover}", 13);
    aux.ErrataSheetRtf.Assign("{\\rtf1 errata}", 14);
    AddTranscript(kGuidA, "Smith: Day 1", &aux);
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    ASSERT_NE(ops, nullptr);

    std::vector<std::pair<int32_t, std::string>> saves;
    ops->SetTranscriptSaveDialog([&saves](TxSaveFormat format, const std::string& name, QWidget*, cui::TxSaveChoice&) {
        saves.emplace_back(int32_t(format), name);
        return false;  // cancelled
    });
    std::vector<std::pair<int32_t, std::string>> shown;
    ops->SetCoverPageDialog([&shown](CTXAuxData& text, int32_t kind, QWidget*) {
        shown.emplace_back(kind, kind == 0 ? text.CoverPageRtf.c_str() : text.ErrataSheetRtf.c_str());
        return int(QDialog::Accepted);
    });
    const int commands[] = {32929, 33017, 33018, 33019, 33020, 33037, 33058, 33059};
    for (int id : commands) {
        ASSERT_TRUE(Enabled(*page, id)) << id;
        ASSERT_TRUE(page->OnCmdMsg(id, nullptr)) << id;
    }
    const std::vector<int32_t> formats{1, 1, 2, 4, 5, 6, 7, 8};
    ASSERT_EQ(saves.size(), formats.size());
    for (size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(saves[i].first, formats[i]) << commands[i];
        EXPECT_EQ(saves[i].second, "Smith_ Day 1");
    }

    for (int id : {CViewerTranscriptUIWnd::kCmdCoverPage, CViewerTranscriptUIWnd::kCmdErrataSheet}) {
        ASSERT_TRUE(Enabled(*page, id)) << id;
        ASSERT_TRUE(page->OnCmdMsg(id, nullptr)) << id;
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, std::string>>{{0, "{\\rtf1 cover}"}, {1, "{\\rtf1 errata}"}}));
    page->DestroyWindow();
    cui::CTxOpsUI::DestroyInstance();
}

// Zoom In changes the process-wide zoom: a tab opened later starts there.
TEST_F(TranscriptPageTest, ZoomInReachesLaterTabs)
{
    AddTranscript(kGuidA, "Smith");
    AddTranscript(kGuidB, "Jones");
    CViewerTranscriptPageWnd* a = Open(kGuidA);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->OnCmdMsg(CViewerTranscriptUIWnd::kCmdZoomIn, nullptr));
    EXPECT_EQ(GetTranscriptZoom(), 110);
    EXPECT_EQ(a->GetTranscriptWnd()->GetControl()->GetZoom(), 110);
    CViewerTranscriptPageWnd* b = Open(kGuidB);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetTranscriptWnd()->GetControl()->GetZoom(), 110);
    a->DestroyWindow();
    b->DestroyWindow();
}

// ShowRange of an empty range selects the rest of its line.
TEST_F(TranscriptPageTest, ShowRangeSelectsTheRestOfTheLine)
{
    AddTranscript(kGuidA, "Smith");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    CBaseTranscriptUIWnd* wnd = page->GetTranscriptWnd();
    wnd->ShowRange(CTranscriptRange(P(2, 12, 5), P(2, 12, 5)));
    CTranscriptRange selected;
    wnd->GetControl()->GetSelection(selected);
    EXPECT_EQ(selected.GetStart(), P(2, 12, 5));
    EXPECT_EQ(selected.GetEnd(), P(2, 12, 255));
    page->DestroyWindow();
}

// A transcript-display options change reaches the window (the reporter's
// settings flag follows); a word-index one does not.
TEST_F(TranscriptPageTest, TranscriptDisplayOptionsReachTheWindow)
{
    AddTranscript(kGuidA, "Smith");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    CTranscriptDisplayOptions* display = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    display->UseReporterSettings = false;
    SetUseReporterSettings(true);
    COptionsController::GetInstance()->FireOptionsChanged(kOptionsKindWordIndexDisplay, 0);
    EXPECT_TRUE(g_bUseReporterSettings);
    ASSERT_TRUE(display->Save(true));
    EXPECT_FALSE(g_bUseReporterSettings);
    display->UseReporterSettings = true;
    ASSERT_TRUE(display->Save(true));
    EXPECT_TRUE(g_bUseReporterSettings);
    page->DestroyWindow();
}

// A transcript location moves the view there; another kind is refused.
TEST_F(TranscriptPageTest, DisplayLocationMovesTheView)
{
    AddTranscript(kGuidA, "Smith");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    m_client.show();
    QCoreApplication::processEvents();
    CBaseTranscriptUIWnd* wnd = page->GetTranscriptWnd();
    uint16_t top = 0;
    int offset = 0;
    EXPECT_FALSE(wnd->DisplayLocation(3, static_cast<int32_t>(P(2, 20, 0).GetPacked()), 0, 0, 0, 0));
    wnd->GetControl()->GetTopPosition(top, offset);
    EXPECT_EQ(top, 0);
    EXPECT_TRUE(wnd->DisplayLocation(1, static_cast<int32_t>(P(2, 20, 0).GetPacked()), 0, 0, 0, 0));
    wnd->GetControl()->GetTopPosition(top, offset);
    EXPECT_GE(top, 1);
    page->DestroyWindow();
}

// A playing video marks its lines in its own transcript only; a chosen
// clip selects its range.
TEST_F(TranscriptPageTest, VideoEventsReachTheControl)
{
    AddTranscript(kGuidA, "Smith");
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    CBaseTxUI* control = page->GetTranscriptWnd()->GetControl();
    struct Sender : CEventProducer {
        std::string ProducerName() const override { return "Video"; }
    } sender;

    CQvHistoricalVideoLocationChangeEvent elsewhere(1, 1, 10, -1, kGuidB);
    sender.Fire(&elsewhere);
    EXPECT_FALSE(control->IsVideoHighlightOn());
    CQvHistoricalVideoLocationChangeEvent here(1, 1, 10, -1, kGuidA);
    sender.Fire(&here);
    EXPECT_TRUE(control->IsVideoHighlightOn());

    CQvVideoClipSelectionEvent clip(kGuidA, CTranscriptRange(P(1, 4, 0), P(1, 6, 20)));
    sender.Fire(&clip);
    CTranscriptRange selected;
    control->GetSelection(selected);
    EXPECT_EQ(selected, CTranscriptRange(P(1, 4, 0), P(1, 6, 20)));
    page->DestroyWindow();
}

// Two signatures, one addressed: the dialog comes on the first open only;
// a cancel refuses the page and asks again next time.
TEST_F(TranscriptPageTest, SignatureRecipientsAreConfirmedOnce)
{
    CTXAuxData aux;
    aux.SignatureCount = 2;
    aux.Signatures[0].szText1.Set("Reporter");
    aux.Signatures[0].Page = 1;
    aux.Signatures[0].Line = 3;
    aux.Signatures[1].szText1.Set("Witness");
    aux.Signatures[1].szText5.Set("Counsel for the plaintiff");
    aux.Signatures[1].Page = 2;
    aux.Signatures[1].Line = 3;
    AddTranscript(kGuidA, "Signed", &aux);

    int shown = 0;
    bool accept = false;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* recipients = dynamic_cast<CSigRecipientsDlg*>(&dialog);
        EXPECT_NE(recipients, nullptr);
        if (recipients == nullptr)
            return 0;
        ++shown;
        recipients->OnInitDialog();
        if (!accept)
            return static_cast<int>(QDialog::Rejected);
        recipients->List()->item(1)->setSelected(true);
        recipients->OnSelectionChanged();
        recipients->OnConfirm();
        return static_cast<int>(QDialog::Accepted);
    });

    EXPECT_EQ(Open(kGuidA), nullptr);
    EXPECT_EQ(shown, 1);
    // A cancel, which the frame does not report as a failure to open.
    EXPECT_TRUE(m_lastOpenCancelled);
    EXPECT_FALSE(CPublisherAppManager::GetInstance()->HasSignatureSelection(kGuidA));

    accept = true;
    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shown, 2);
    CPublisherAppManager* app = CPublisherAppManager::GetInstance();
    EXPECT_TRUE(app->HasSignatureSelection(kGuidA));
    EXPECT_FALSE(app->IsSignatureSelected(kGuidA, 0));
    EXPECT_TRUE(app->IsSignatureSelected(kGuidA, 1));
    EXPECT_TRUE(Enabled(*page, CViewerTranscriptUIWnd::kCmdSignature));
    page->DestroyWindow();
    FlushDeletes();

    CViewerTranscriptPageWnd* again = Open(kGuidA);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(shown, 2);
    again->DestroyWindow();
}

// The properties and the opening judge a transcript's signatures by what
// its file carries: with two signatures (and neither the bundle's record
// nor the flag word saying so) the properties say signed and offer
// Signature..., and the opening asks about both recipients.
TEST_F(TranscriptPageTest, PropertiesAndOpeningAgreeOnTheSignatures)
{
    CTXAuxData aux;
    aux.dwFlags &= ~uint32_t(kTXFlagSigned);
    aux.SignatureCount = 2;
    const char* const signers[] = {"Ann Reporter", "Harriet Vell"};
    const char* const recipients[] = {"Counsel for the plaintiff", "Counsel for the defense"};
    for (int i = 0; i < 2; ++i) {
        aux.Signatures[i].szText1.Set(i == 0 ? "Reporter" : "Witness");
        aux.Signatures[i].szText3.Set(signers[i]);
        aux.Signatures[i].szText5.Set(recipients[i]);
        aux.Signatures[i].Date = 45454.5;  // 11 June 2024
        aux.Signatures[i].Page = 2;
        aux.Signatures[i].Line = int16_t(3 + i);
    }
    AddTranscript(kGuidA, "Signed", &aux);
    CPubBundleTranscript record;
    ASSERT_TRUE(m_manager->GetCurrentBundle()->GetTranscript(CContentId(0, kGuidA), record));
    ASSERT_FALSE(record.bIsSigned);

    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    ASSERT_NE(ops, nullptr);
    std::string signedText, signer;
    bool offered = false;
    ops->SetPropertiesDialog([&](cui::TxPropertiesRequest& request) {
        CTranPropertiesDlg dialog(request.contentId, request.transcriptPath, request.info, request.aux,
                                  request.readOnly, request.parent);
        signedText = dialog.SignedLabel()->text().toStdString();
        signer = dialog.SignerLabel()->text().toStdString();
        offered = dialog.SignatureButton()->isEnabled();
        return int(QDialog::Rejected);
    });
    ops->TranscriptProperties(CContentId(0, kGuidA), nullptr, true);
    EXPECT_EQ(signedText, "This Parvex is electronically signed.");
    EXPECT_EQ(signer, "Ann Reporter on Jun 11, 2024");
    EXPECT_TRUE(offered);

    std::vector<std::string> rows;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* asked = dynamic_cast<CSigRecipientsDlg*>(&dialog);
        EXPECT_NE(asked, nullptr);
        if (asked == nullptr)
            return 0;
        asked->OnInitDialog();
        for (int row = 0; row < asked->List()->count(); ++row)
            rows.push_back(asked->List()->item(row)->text().toStdString());
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(Open(kGuidA), nullptr);
    EXPECT_EQ(rows, (std::vector<std::string>{recipients[0], recipients[1]}));
    cui::CTxOpsUI::DestroyInstance();
}

// Without signatures no dialog is shown and nothing is recorded; with
// signatures addressed to nobody they are recorded without asking.
TEST_F(TranscriptPageTest, UnaddressedSignaturesNeedNoDialog)
{
    CTXAuxData aux;
    aux.SignatureCount = 1;
    aux.Signatures[0].szText1.Set("Reporter");
    aux.Signatures[0].Page = 1;
    aux.Signatures[0].Line = 3;
    AddTranscript(kGuidA, "Plain");
    AddTranscript(kGuidB, "Reporter signed", &aux);
    int shown = 0;
    CScopedModalHook hook([&](QDialog&) {
        ++shown;
        return 0;
    });
    CViewerTranscriptPageWnd* a = Open(kGuidA);
    CViewerTranscriptPageWnd* b = Open(kGuidB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(CPublisherAppManager::GetInstance()->HasSignatureSelection(kGuidA));
    EXPECT_TRUE(CPublisherAppManager::GetInstance()->HasSignatureSelection(kGuidB));
    a->DestroyWindow();
    b->DestroyWindow();
}

// A transcript whose checksum fails still opens, and its header says the
// text may be damaged.
TEST_F(TranscriptPageTest, DamagedTranscriptIsMarkedInItsHeader)
{
    AddTranscript(kGuidA, "Smith");
    const std::string path = TranscriptPath(kGuidA);
    std::string bytes = ReadText(path);
    ASSERT_GT(bytes.size(), 8u);
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x01);  // the stored checksum
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    CViewerTranscriptPageWnd* page = Open(kGuidA);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetTranscriptWnd()->GetControl(), nullptr);
    ASSERT_TRUE(page->GetTranscriptWnd()->GetControl()->GetTranscript()->IsDamaged());
    EXPECT_EQ(page->GetTitle(), "Smith");
    const TXFileIntegrity integrity = page->GetTranscriptWnd()->GetControl()->GetTranscript()->GetIntegrity();
    EXPECT_EQ(integrity, TXFileIntegrity::DamagedOutsidePages);
    EXPECT_EQ(page->GetHeader()->windowTitle().toStdString(), CBaseTranscriptPageWnd::HeaderText("Smith", integrity));
    page->DestroyWindow();
}

// The header says what is damaged: the pages' text, or only the data
// outside them.
TEST(TranscriptPageHeader, SaysWhatIsDamaged)
{
    EXPECT_EQ(CBaseTranscriptPageWnd::HeaderText("Smith", TXFileIntegrity::Intact), "Smith");
    const std::string outside = CBaseTranscriptPageWnd::HeaderText("Smith", TXFileIntegrity::DamagedOutsidePages);
    EXPECT_EQ(outside.rfind("Smith  (damaged file: ", 0), 0u) << outside;
    EXPECT_NE(outside.find("pages are intact"), std::string::npos) << outside;
    EXPECT_NE(outside.find("cover page"), std::string::npos) << outside;
    EXPECT_EQ(outside.find("text may be damaged"), std::string::npos) << outside;
    for (TXFileIntegrity pages : {TXFileIntegrity::PagesDamaged, TXFileIntegrity::Unknown}) {
        const std::string header = CBaseTranscriptPageWnd::HeaderText("Smith", pages);
        EXPECT_NE(header.find("its text may be damaged"), std::string::npos) << header;
    }
}

}  // namespace
