// The document tab page over the sample bundle's exhibit, as the viewer's
// frame opens it: the image shown beside a word-index column that follows
// the searchable text, the options and the edition; renames of the
// document; and an exhibit file that no longer loads.
#include "viewertestenv.h"

#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "samples/samplebundle.h"
#include "shell/chrome.h"
#include "shell/optionscontroller.h"
#include "shell/tabwnd.h"
#include "viewer/viewerpages.h"
#include "testsupport/files.h"
#include "views/imagecontentui.h"
#include "views/imageview.h"
#include "views/txpage.h"
#include "views/vtcontentui.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace viewertest;

namespace {

// An image window whose searchable text the test decides.
bool g_hasText = false;

class TextImageWnd : public CDocumentImageWnd {
public:
    using CDocumentImageWnd::CDocumentImageWnd;
    bool QueryHasText() override { return g_hasText; }
};

class TextPage : public CViewerDocPageWnd {
public:
    using CViewerDocPageWnd::CViewerDocPageWnd;
    bool CreateImageWnd() override
    {
        auto* wnd = new TextImageWnd(nullptr);
        if (!wnd->Create(m_pSplitter)) {
            delete wnd;
            return false;
        }
        m_pSplitter->insertWidget(0, wnd);
        return true;
    }
};

class DocumentPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        g_hasText = false;
        COptionsController::GetInstance();  // made at start-up in the program
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(1000, 700);
        m_frame->show();
        m_env.script.coverPages = 0;
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
        ASSERT_NE(bundle, nullptr);
        // The one-page bill of lading.
        m_id = CContentId(0, kSampleExhibits[0].guid);
        ASSERT_TRUE(bundle->GetExhibit(m_id, m_exhibit));
        m_env.script.boxes.clear();
    }
    void TearDown() override
    {
        if (m_frame)
            SetViewerPageKit(std::move(m_kitBefore));
        m_frame.reset();
    }
    // Pages made as TextPage from now on.
    void UseTextPages()
    {
        m_kitBefore = SetViewerPageKit({[](int32_t type, const CContentId& id) -> CTabPageWnd* {
                                            if (type == CPubDataTypes::Document)
                                                return new TextPage(id);
                                            return new CViewerTranscriptPageWnd(id);
                                        },
                                        {}});
    }
    CDocumentPageWnd* OpenExhibit()
    {
        if (!m_frame->OpenTabPage(CPubDataTypes::Document, m_id, false))
            return nullptr;
        return dynamic_cast<CDocumentPageWnd*>(m_frame->GetActivePage());
    }
    void SetDocumentOption(bool on)
    {
        CWordIndexDisplayOptions* options = COptionsController::GetInstance()->GetWordIndexDisplayOptions();
        options->DocumentWIDisplay = on;
        ASSERT_TRUE(options->Save(true));
    }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
    CViewerPageKit m_kitBefore = GetViewerPageKit();
    CPubBundleExhibit m_exhibit;
    CContentId m_id;
};

TEST_F(DocumentPageTest, TheExhibitShowsItsImageUnderA27PixelHeader)
{
    CDocumentPageWnd* page = OpenExhibit();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CViewerDocPageWnd*>(page), nullptr);
    EXPECT_TRUE(m_env.script.boxes.empty());
    ASSERT_NE(page->GetImageWnd(), nullptr);
    EXPECT_TRUE(page->GetImageWnd()->GetImageView()->IsLoaded());
    EXPECT_EQ(page->GetWordIndexWnd()->GetDisplayRequest(), page->GetImageWnd());
    EXPECT_FALSE(page->GetTitle().empty());
    EXPECT_EQ(page->GetHeader()->windowTitle().toStdString(), page->GetTitle());
    for (QSize size : {QSize(800, 600), QSize(333, 201)}) {
        page->resize(size);
        EXPECT_EQ(page->GetHeader()->geometry(), QRect(0, 0, size.width(), 27));
        EXPECT_EQ(page->GetSplitter()->geometry(), QRect(0, 27, size.width(), size.height() - 27));
    }
    // QV_DOCPAGE_SHOT=<file.png> keeps a picture of the page to look at.
    if (const char* shot = std::getenv("QV_DOCPAGE_SHOT")) {
        page->resize(900, 600);
        page->grab().save(QString::fromLatin1(shot));
    }
    // The bill of lading carries OCR text: its word index shows, as the
    // options say by default.
    EXPECT_TRUE(page->IsWordIndexShown());
}

TEST_F(DocumentPageTest, TheWordIndexColumnFollowsTextOptionsAndEdition)
{
    UseTextPages();
    // The delivery receipts carry no OCR text.
    m_id = CContentId(0, kSampleExhibits[1].guid);
    CDocumentPageWnd* page = OpenExhibit();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsWordIndexShown());

    // An OCR run finished: the text is asked for again.
    g_hasText = true;
    CDrxEvent ocr(DrxEventType::kOCRUI, CDocumentPageWnd::kOcrFinishedCode);
    m_frame->CEventProducer::Fire(&ocr);
    EXPECT_TRUE(page->IsWordIndexShown());

    // View > Word Index flips the option for every document page.
    EXPECT_TRUE(m_frame->Router().RunCommand(CViewerDocPageWnd::kCmdWordIndex));
    EXPECT_FALSE(page->IsWordIndexShown());
    EXPECT_FALSE(COptionsController::GetInstance()->GetWordIndexDisplayOptions()->DocumentWIDisplay);
    SetDocumentOption(true);
    EXPECT_TRUE(page->IsWordIndexShown());

    // The publisher edition shows it whatever the options say.
    CPublisherAppManager::GetInstance()->SetViewerEdition(false);
    SetDocumentOption(false);
    EXPECT_TRUE(page->IsWordIndexShown());
    CPublisherAppManager::GetInstance()->SetViewerEdition(true);
}

TEST_F(DocumentPageTest, ARenameOfThisDocumentRetitlesThePageAtOnce)
{
    CDocumentPageWnd* page = OpenExhibit();
    ASSERT_NE(page, nullptr);
    const std::string before = page->GetTitle();

    CPubBundleExhibit other = m_exhibit;
    other.strExhibitName = "Someone else's";
    other.strExhibitTitle.clear();
    CPubBundleDocumentEvent elsewhere(DrxEventCode::kChanged, &other, CContentId(0, "another-id"));
    m_frame->CEventProducer::Fire(&elsewhere);
    EXPECT_EQ(page->GetTitle(), before);

    CPubBundleExhibit renamed = m_exhibit;
    renamed.strExhibitName = "Exhibit 7A";
    renamed.strExhibitTitle.clear();
    CPubBundleDocumentEvent changed(DrxEventCode::kChanged, &renamed, m_id);
    m_frame->CEventProducer::Fire(&changed);
    EXPECT_EQ(page->GetTitle(), "Exhibit 7A");
    EXPECT_EQ(page->GetHeader()->windowTitle().toStdString(), "Exhibit 7A");
}

TEST_F(DocumentPageTest, AnExhibitThatNoLongerLoadsLeavesNoTab)
{
    const std::string path = CBundleManager::GetInstance()->GetExhibitNativeFile(m_id).native();
    ASSERT_TRUE(qvtest::Exists(path));
    qvtest::WriteText(path, "no longer an exhibit");
    EXPECT_EQ(OpenExhibit(), nullptr);
    FlushDeletes();
    EXPECT_TRUE(m_frame->GetTabClient()->Children().empty());
    EXPECT_EQ(m_env.script.boxes, std::vector<std::string>{"Could not open content file."});
}

// A native document (not page images): the page shows it in the native
// window (over the test's fake viewer), and the word index as the options
// say (viewer) or always (publisher), for such a document always counts as
// having text.
TEST_F(DocumentPageTest, ANativeDocumentShowsInTheNativeWindowAndAlwaysHasText)
{
    const std::string text = m_env.home.Path() + "/letter.txt";
    qvtest::WriteText(text, "Dear Sir");
    const std::string pex = m_env.home.Path() + "/letter.pex";
    CAddFilePEX member("", "letter.txt", text, 1);
    CPexAuxData aux;
    aux.IsImage = false;
    CWriterPEX writer;
    ASSERT_TRUE(writer.BuildPackage(pex, &aux, &member, nullptr, nullptr, nullptr));
    m_frame->OpenViewerFile(pex);
    auto* page = dynamic_cast<CDocumentPageWnd*>(m_frame->GetActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetImageWnd(), nullptr);
    EXPECT_EQ(page->GetTitle(), "letter.pex");
    ASSERT_NE(page->GetVTWnd(), nullptr);
    EXPECT_TRUE(page->GetVTWnd()->IsDocumentLoaded());
    EXPECT_EQ(m_env.viewer.text, "Dear Sir");
    EXPECT_TRUE(page->IsWordIndexShown());
    SetDocumentOption(false);
    EXPECT_FALSE(page->IsWordIndexShown());
    CPublisherAppManager::GetInstance()->SetViewerEdition(false);
    SetDocumentOption(false);
    EXPECT_TRUE(page->IsWordIndexShown());
    CPublisherAppManager::GetInstance()->SetViewerEdition(true);
}

}  // namespace
