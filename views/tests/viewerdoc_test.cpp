// The viewer's document windows over a lone image package opened by the
// viewer's frame: the hit rows' layout, find in the document's OCR text
// (dialog, hilites, failures told), Find Next / Find Previous past what is
// on display, the commands' states, and View > Word Index kept in the
// settings.
#include "viewertestenv.h"

#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "search/indexfolder.h"
#include "search/searchclient.h"
#include "shell/chrome.h"
#include "shell/contentfinddlg.h"
#include "shell/optionscontroller.h"
#include "shell/tabwnd.h"
#include "viewer/viewerpages.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "views/imagedoc.h"
#include "views/imagetoolbar.h"
#include "views/viewerdocwnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

TEST(ImageHitRowTest, FieldsAreLittleEndianWordsFromByteTen)
{
    SResultSetRow row;
    row.nField[2] = int32_t(0x0003ABCDu);  // bytes 8-9 belong to something else
    row.nField[3] = int32_t(0x00200010u);  // left 16, top 32
    row.nField[4] = int32_t(0xFFFF0040u);  // right 64, bottom 65535
    const SImageHitRow hit = ImageHitFromRow(row);
    EXPECT_EQ(hit.page, 3);
    EXPECT_EQ(hit.left, 16);
    EXPECT_EQ(hit.top, 32);
    EXPECT_EQ(hit.right, 64);
    EXPECT_EQ(hit.bottom, 65535);

    const SResultSetRow back = RowFromImageHit(hit);
    EXPECT_EQ(back.nField[2], int32_t(0x00030000u));
    EXPECT_EQ(back.nField[3], row.nField[3]);
    EXPECT_EQ(back.nField[4], row.nField[4]);
    EXPECT_EQ(back.nField[0], 0);
}

// The engine's own rows of an image document carry the hit as the view
// reads it: its page, then its word's box.
TEST(ImageHitRowTest, EngineRowsReadAsTheViewReadsThem)
{
    qvtest::TempDir dir("imghit-");
    const std::string ocr = dir.Path() + "/ocr.xml";
    qvtest::WriteText(ocr, "<OCR><Page><Word X1='10' Y1='20' X2='60' Y2='28'>Bill</Word></Page>"
                           "<Page><Word X1='100' Y1='200' X2='180' Y2='212'>lading.</Word>"
                           "<Word X1='5' Y1='6' X2='7' Y2='8'>bill</Word></Page></OCR>");
    const std::string base = dir.Path() + "\\index\\";
    ASSERT_TRUE(CCreateSearchFiles::PrepareIndexFolder(base));
    CSearchClient engine;
    ASSERT_EQ(engine.Open(base, false, nullptr), ESCR_OK);
    ASSERT_EQ(engine.BuildDocumentIndex(ocr, 2, nullptr), ESCR_OK);
    engine.SetDocumentType(2);

    TLookupTable<SResultSetRow> results;
    ASSERT_EQ(engine.Search("BILL", results, 0, 0), ESCR_OK);
    std::vector<std::vector<int32_t>> hits;
    for (size_t i = 0; results.Seek(i); ++i) {
        const SImageHitRow hit = ImageHitFromRow(results.Current());
        hits.push_back({hit.page, hit.left, hit.top, hit.right, hit.bottom});
    }
    EXPECT_EQ(hits, (std::vector<std::vector<int32_t>>{{1, 10, 20, 60, 28}, {2, 5, 6, 7, 8}}));
    ASSERT_EQ(engine.Search("lading", results, 0, 0), ESCR_OK);
    ASSERT_EQ(results.GetRowCount(), 1u);
    results.Seek(0);
    EXPECT_EQ(ImageHitFromRow(results.Current()).right, 180);
}

// A search client that answers what the test says.
class FakeSearch : public CSearchSD {
public:
    int32_t Search(const std::string& term, TLookupTable<SResultSetRow>& results, int32_t, int32_t) override
    {
        ++calls;
        lastTerm = term;
        for (const SImageHitRow& h : hits)
            results.Append(RowFromImageHit(h));
        return result;
    }
    int32_t result = ESCR_OK;
    std::vector<SImageHitRow> hits;
    std::string lastTerm;
    int calls = 0;
};

class ViewerDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        COptionsController::GetInstance();
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(1000, 700);
        m_frame->show();
    }

    // A lone package of a 3-page 640 x 480 exhibit, with OCR text or not,
    // opened in a tab.
    CViewerDocPageWnd* OpenPackage(bool withOcr)
    {
        const std::string tif = m_env.home.Path() + "/pages.tif";
        imagetest::WriteBilevelTiff(tif, 640, 480, 3, 0);
        const std::string ocrText = m_env.home.Path() + "/ocr.txt";
        qvtest::WriteText(ocrText, "words");
        const std::string pex = m_env.home.Path() + (withOcr ? "/ocr.pex" : "/plain.pex");
        CAddFilePEX pages("", "pages.tif", tif, 3);
        CAddFilePEX ocr("", "ocr.txt", ocrText, 1);
        CPexAuxData aux;
        aux.IsImage = true;
        CWriterPEX writer;
        if (!writer.BuildPackage(pex, &aux, &pages, withOcr ? &ocr : nullptr, nullptr, nullptr))
            return nullptr;
        m_frame->OpenViewerFile(pex);
        auto* page = dynamic_cast<CViewerDocPageWnd*>(m_frame->GetActivePage());
        if (page == nullptr)
            return nullptr;
        m_wnd = dynamic_cast<CViewerDocumentImageWnd*>(page->GetImageWnd());
        m_view = m_wnd != nullptr ? m_wnd->GetViewerImageView() : nullptr;
        if (m_view == nullptr)
            return nullptr;
        m_view->SetSearchClientSource([this](const std::string& id, int kind) -> std::shared_ptr<CSearchSD> {
            m_askedId = id;
            m_askedKind = kind;
            return m_search;
        });
        m_env.script.boxes.clear();
        return page;
    }
    bool Enabled(int id)
    {
        CCmdUI ui(id);
        m_wnd->OnCmdMsg(id, &ui);
        return ui.Enabled().value_or(false);
    }
    // Search with the dialog answered: the text typed and Find pressed.
    void Find(const std::string& text)
    {
        CScopedModalHook hook([&](QDialog& dialog) {
            if (auto* find = dynamic_cast<CContentFindDlg*>(&dialog)) {
                find->Edit()->setText(QString::fromStdString(text));
                find->OnFind();
                return find->result();
            }
            return m_env.script(dialog);
        });
        m_wnd->OnCmdMsg(CViewerImageView::kCmdSearch, nullptr);
    }
    size_t SearchHilites(int page)
    {
        size_t n = 0;
        CSearchHitHilite prototype(0, -1, {});
        for (const auto& h : m_wnd->GetImageDoc()->Image()->GetPageHilites(page).GetHilites())
            if (h->IsSameKind(prototype)) {
                EXPECT_EQ(h->m_colour, 0x00C0C0C0u);
                EXPECT_FALSE(h->m_active);
                ++n;
            }
        return n;
    }
    int ShownPage() const { return m_wnd->GetImageDoc()->Image()->GetPage(); }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
    CViewerDocumentImageWnd* m_wnd = nullptr;
    CViewerImageView* m_view = nullptr;
    std::shared_ptr<FakeSearch> m_search = std::make_shared<FakeSearch>();
    std::string m_askedId;
    int m_askedKind = 0;
};

TEST_F(ViewerDocTest, WithoutOcrTextTheFindCommandsAreOff)
{
    CViewerDocPageWnd* page = OpenPackage(false);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(m_view->IsLoaded());
    for (int id : {CViewerImageView::kCmdSearch, CViewerImageView::kCmdFindNext, CViewerImageView::kCmdFindPrevious})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(page->IsWordIndexShown());
}

TEST_F(ViewerDocTest, FindHilitesEveryHitAndShowsTheFirst)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdSearch));
    m_search->hits = {{2, 100, 100, 140, 120}, {2, 300, 200, 340, 220}, {3, 10, 10, 50, 30}};

    // Cancel runs nothing.
    {
        CScopedModalHook cancel([](QDialog&) { return kIdContentFindCancel; });
        m_wnd->OnCmdMsg(CViewerImageView::kCmdSearch, nullptr);
    }
    EXPECT_EQ(m_search->calls, 0);

    Find("contract");
    EXPECT_EQ(m_search->lastTerm, "contract");
    EXPECT_EQ(m_askedKind, 2);
    EXPECT_EQ(m_askedId, m_wnd->GetImageDoc()->GetContentId().GetIdText());
    EXPECT_TRUE(m_env.script.boxes.empty());
    ASSERT_NE(m_view->GetResults(), nullptr);
    EXPECT_EQ(m_view->GetSearchTerm(), "contract");
    EXPECT_EQ(m_view->GetCurrentHit(), 0);
    EXPECT_EQ(ShownPage(), 1);  // the first hit's page
    EXPECT_EQ(SearchHilites(0), 0u);
    EXPECT_EQ(SearchHilites(1), 2u);
    EXPECT_EQ(SearchHilites(2), 1u);
    const QvImage::RectF first = m_wnd->GetImageDoc()->Image()->GetPageHilites(1).GetHilites().front()->m_rect;
    EXPECT_EQ(first, (QvImage::RectF{100, 100, 40, 20}));

    // A new search replaces the hits rather than adding to them.
    m_search->hits = {{1, 10, 10, 20, 20}};
    Find("other");
    EXPECT_EQ(SearchHilites(1), 0u);
    EXPECT_EQ(SearchHilites(0), 1u);
    EXPECT_EQ(ShownPage(), 0);
}

TEST_F(ViewerDocTest, FailedSearchesAreToldAndLeaveNoTable)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    const struct {
        int32_t result;
        std::string term;
        bool client;
        bool rows;
        const char* box;
    } cases[] = {
        {ESCR_OK, "x", false, true, CViewerImageView::kFindError},
        {ESCR_QUERY_EMPTY, "the of", true, true, CViewerImageView::kAllCommon},
        {ESCR_QUERY_EMPTY, "", true, true, CViewerImageView::kFindError},
        {ESCR_FILE_ERROR, "x", true, true, CViewerImageView::kFindError},
        {ESCR_OK, "absent", true, false, CViewerImageView::kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box + (" / " + c.term));
        // A good search first, so a table exists before the failing one.
        m_search->result = ESCR_OK;
        m_search->hits = {{1, 1, 1, 5, 5}};
        Find("good");
        ASSERT_NE(m_view->GetResults(), nullptr);

        m_env.script.boxes.clear();
        m_search->result = c.result;
        m_search->hits = c.rows ? std::vector<SImageHitRow>{{1, 1, 1, 5, 5}} : std::vector<SImageHitRow>{};
        std::shared_ptr<FakeSearch> keep = m_search;
        if (!c.client)
            m_search.reset();
        Find(c.term);
        m_search = keep;
        EXPECT_EQ(m_env.script.boxes, std::vector<std::string>{c.box});
        if (!c.client) {
            // Nothing was searched: the earlier hits stay.
            EXPECT_NE(m_view->GetResults(), nullptr);
            continue;
        }
        EXPECT_EQ(m_view->GetResults(), nullptr);
        // The good search's hit goes with its table.
        EXPECT_EQ(SearchHilites(0), 0u);
        EXPECT_FALSE(Enabled(CViewerImageView::kCmdFindNext));
        EXPECT_FALSE(Enabled(CViewerImageView::kCmdFindPrevious));
    }
}

TEST_F(ViewerDocTest, FindNextSkipsHitsAlreadyInViewAndFindPreviousComesBack)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    // Zoomed in so that only the page's top-left corner shows.
    m_view->SetZoomScale(4.0f);
    m_search->hits = {{1, 10, 10, 30, 20},     // 0: top left, in view
                      {1, 40, 30, 60, 40},     // 1: also in view
                      {1, 600, 440, 630, 470}, // 2: bottom right, out of view
                      {2, 10, 10, 30, 20}};    // 3: the next page
    Find("term");
    ASSERT_EQ(m_view->GetCurrentHit(), 0);
    EXPECT_EQ(m_view->GetScrollPosition(), QPoint(0, 0));
    EXPECT_FALSE(Enabled(CViewerImageView::kCmdFindPrevious));
    EXPECT_EQ(m_view->NextHit(), 2);

    m_wnd->OnCmdMsg(CViewerImageView::kCmdFindNext, nullptr);
    EXPECT_EQ(m_view->GetCurrentHit(), 2);
    EXPECT_EQ(ShownPage(), 0);
    EXPECT_NE(m_view->GetScrollPosition(), QPoint(0, 0));
    // Added again, not added twice.
    EXPECT_EQ(SearchHilites(0), 3u);

    m_wnd->OnCmdMsg(CViewerImageView::kCmdFindNext, nullptr);
    EXPECT_EQ(m_view->GetCurrentHit(), 3);
    EXPECT_EQ(ShownPage(), 1);
    EXPECT_FALSE(Enabled(CViewerImageView::kCmdFindNext));  // the last row

    // Back: the row before lies on another page than the one shown.
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdFindPrevious));
    m_wnd->OnCmdMsg(CViewerImageView::kCmdFindPrevious, nullptr);
    EXPECT_EQ(m_view->GetCurrentHit(), 2);
    EXPECT_EQ(ShownPage(), 0);
    EXPECT_EQ(SearchHilites(0), 3u);
    EXPECT_EQ(SearchHilites(1), 1u);
}

TEST_F(ViewerDocTest, FindNextIsOffWhenEveryLaterHitIsInView)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    m_wnd->OnCmdMsg(CQvImageView::kCmdFitHeight, nullptr);  // the whole page shows
    m_search->hits = {{1, 10, 10, 30, 20}, {1, 600, 440, 630, 470}};
    Find("term");
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdSearch));
    EXPECT_EQ(m_view->NextHit(), -1);
    EXPECT_FALSE(Enabled(CViewerImageView::kCmdFindNext));
    m_wnd->OnCmdMsg(CViewerImageView::kCmdFindNext, nullptr);
    EXPECT_EQ(m_view->GetCurrentHit(), 0);
}

// Rows come from the index: one naming no page of the document is kept
// but neither hilited nor shown.
TEST_F(ViewerDocTest, RowsOutsideTheDocumentAreNotHilitedOrShown)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    m_search->hits = {{0, 1, 1, 5, 5}, {99, 1, 1, 5, 5}, {3, 50, 40, 10, 20}};
    Find("term");
    ASSERT_NE(m_view->GetResults(), nullptr);
    EXPECT_EQ(m_view->GetResults()->GetRowCount(), 3u);
    EXPECT_EQ(ShownPage(), 0);  // row 0 names no page: nothing moved
    EXPECT_EQ(SearchHilites(0) + SearchHilites(1), 0u);
    // A reversed rectangle hilites as an empty one, not a negative one.
    ASSERT_EQ(SearchHilites(2), 1u);
    const QvImage::RectF r = m_wnd->GetImageDoc()->Image()->GetPageHilites(2).GetHilites().front()->m_rect;
    EXPECT_EQ(r.Width, 0.0f);
    EXPECT_EQ(r.Height, 0.0f);
    m_view->ShowHit(1);
    m_view->ShowHit(7);
    EXPECT_EQ(ShownPage(), 0);
    m_view->ShowHit(2);
    EXPECT_EQ(ShownPage(), 2);
}

TEST_F(ViewerDocTest, TheToolbarsFindButtonsFollowTheView)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    m_view->SetZoomScale(4.0f);
    m_search->hits = {{1, 10, 10, 30, 20}, {2, 10, 10, 30, 20}};
    Find("term");
    CImageDocumentToolBar* bar = m_wnd->GetImageToolBar();
    bar->UpdateButtons();
    EXPECT_TRUE(bar->FindAction(CViewerImageView::kCmdSearch)->isEnabled());
    EXPECT_TRUE(bar->FindAction(CViewerImageView::kCmdFindNext)->isEnabled());
    EXPECT_FALSE(bar->FindAction(CViewerImageView::kCmdFindPrevious)->isEnabled());
    bar->FindAction(CViewerImageView::kCmdFindNext)->trigger();
    EXPECT_EQ(m_view->GetCurrentHit(), 1);
    bar->UpdateButtons();
    EXPECT_FALSE(bar->FindAction(CViewerImageView::kCmdFindNext)->isEnabled());
    EXPECT_TRUE(bar->FindAction(CViewerImageView::kCmdFindPrevious)->isEnabled());
}

// An exhibit tab left alone reads no file: the update passes of the frame's
// and the tab's toolbars (ten a second each) answer from what the view
// holds. The exhibit's record is read again only after a change of it.
TEST_F(ViewerDocTest, AnIdleExhibitTabOpensNoFile)
{
    ASSERT_NE(OpenPackage(true), nullptr);
    m_frame->Router().UpdateCommand(CViewerImageView::kCmdSearch);
    platform::fs::FaultyFileSystem fs;  // goes ahead with every step, counting
    const auto opened = [&] {
        size_t n = 0;
        for (const platform::fs::Call& call : fs.Calls())
            n += call.op == platform::fs::Op::Open || call.op == platform::fs::Op::Create;
        return n;
    };
    for (int pass = 0; pass < 20; ++pass)
        for (CToolBar* bar : m_frame->findChildren<CToolBar*>())
            bar->UpdateButtons();
    // And the idle timers themselves, a few times over.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 3 * CToolBar::kIdleUpdateMs + 50)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(opened(), 0u);
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdSearch));
    EXPECT_EQ(opened(), 0u);

    // A change of the exhibit in the bundle: its record is read once more.
    CPubBundleExhibit record;
    ASSERT_TRUE(CBundleManager::GetInstance()->FindCurrentBundle()->GetExhibit(m_wnd->GetContentId(), record));
    CPubBundleDocumentEvent changed(DrxEventCode::kChanged, &record, m_wnd->GetContentId());
    m_wnd->Consume(&changed);
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdSearch));
    const size_t reread = opened();
    EXPECT_GT(reread, 0u);
    EXPECT_TRUE(Enabled(CViewerImageView::kCmdSearch));
    EXPECT_EQ(opened(), reread);
}

// A page whose left pane is no image window fails to build and leaves no
// tab behind.
class NotAnImagePage : public CViewerDocPageWnd {
public:
    using CViewerDocPageWnd::CViewerDocPageWnd;
    bool CreateImageWnd() override
    {
        m_pSplitter->insertWidget(0, new QWidget(m_pSplitter));
        return true;
    }
};

TEST_F(ViewerDocTest, APaneThatIsNoImageWindowFailsThePage)
{
    CViewerPageKit before = SetViewerPageKit({[](int32_t type, const CContentId& id) -> CTabPageWnd* {
                                                 if (type == CPubDataTypes::Document)
                                                     return new NotAnImagePage(id);
                                                 return nullptr;
                                             },
                                             {}});
    EXPECT_EQ(OpenPackage(true), nullptr);
    SetViewerPageKit(std::move(before));
    FlushDeletes();
    EXPECT_TRUE(m_frame->GetTabClient()->Children().empty());
}

TEST_F(ViewerDocTest, WordIndexCommandIsKeptInTheSettings)
{
    CViewerDocPageWnd* page = OpenPackage(true);
    ASSERT_NE(page, nullptr);
    CWordIndexDisplayOptions* options = COptionsController::GetInstance()->GetWordIndexDisplayOptions();
    ASSERT_NE(options, nullptr);
    const bool before = options->DocumentWIDisplay;
    EXPECT_EQ(page->IsWordIndexShown(), before && options->GeneralWIDisplay);

    CCmdUI ui(CViewerDocPageWnd::kCmdWordIndex);
    page->OnCmdMsg(CViewerDocPageWnd::kCmdWordIndex, &ui);
    EXPECT_TRUE(ui.Enabled().value_or(false));
    EXPECT_EQ(ui.Checked(), std::optional<bool>(before));

    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerDocPageWnd::kCmdWordIndex));
    EXPECT_EQ(options->DocumentWIDisplay, !before);
    EXPECT_EQ(page->IsWordIndexShown(), !before && options->GeneralWIDisplay);

    // Read back from the settings by a fresh controller.
    m_frame.reset();
    CQuorantAppSteps().DestroyOptionsController();
    EXPECT_EQ(COptionsController::GetInstance()->GetWordIndexDisplayOptions()->DocumentWIDisplay, !before);
}

}  // namespace
