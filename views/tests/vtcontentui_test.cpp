// The native-document content window as the viewer's frame opens the sample
// bundle's native exhibits, over a fake of the kit's viewer: the document
// shown with its pages and its word index (kind 5), the links it lets the
// desktop open, the pages it follows and goes to, the commands a document
// without pages refuses, find over the word index, and a document the kit
// cannot show.
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "adapters/docview/docviewkit.h"
#include "samples/samplebundle.h"
#include "search/ui/wordindexctl.h"
#include "shell/tabwnd.h"
#include "shell/wordindexhost.h"
#include "testsupport/files.h"
#include "viewer/viewerpages.h"
#include "views/viewervtcontentui.h"
#include "views/wordindexclient.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <set>

using namespace viewertest;

namespace {

const CContentId kAgreement(0, kSampleExhibits[kFirstNativeSampleExhibit].guid);
const CContentId kDecision(0, kSampleExhibits[kFirstNativeSampleExhibit + 1].guid);

std::set<std::string> WordsOf(CSimpleWordIndexControl& control)
{
    std::set<std::string> words;
    const std::shared_ptr<CSimpleWordList>& list = control.GetSimpleWordList();
    for (uint32_t i = 0; list != nullptr && list->GetEntry(i) != nullptr; ++i) {
        CWordListEntry* entry = list->GetEntry(i);
        if (entry->dwKind == WORDLIST_WORD)
            words.insert(entry->pWord->GetText());
    }
    return words;
}

// The sample's text as the kit numbers it: its word-offset XML's lines at
// their offsets.
fakeviewer::SDocument KitText(const CContentId& id)
{
    fakeviewer::SDocument d;
    std::unique_ptr<CPEXFile> pex =
        CPEXFileFactory::OpenTextPEXFile(CBundleManager::GetInstance()->GetExhibitFilePath(id));
    std::string words;
    if (pex == nullptr || !pex->GetOcrFile(words))
        return d;
    std::ifstream in(words, std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    const std::string all = xml.str();
    static const std::regex line("<p offset=\"([0-9]+)\"><r hidden=\"off\">([^<]*)</r></p>");
    static const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (std::sregex_iterator it(all.begin(), all.end(), line), end; it != end; ++it) {
        std::string text = (*it)[2];
        for (const auto& [entity, c] : entities)
            for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
                text.replace(at, entity.size(), c);
        const size_t offset = std::stoul((*it)[1]) - 1;
        if (d.text.size() < offset)
            d.text.resize(offset, ' ');
        d.text.replace(offset, std::min(text.size(), d.text.size() - offset), text);
    }
    return d;
}

fakeviewer::SDocument SampleText(const std::string& path)
{
    const bool html = path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0;
    return KitText(html ? kDecision : kAgreement);
}

bool Enabled(CCmdTarget& target, int id)
{
    CCmdUI ui(id);
    target.OnCmdMsg(id, &ui);
    return ui.Enabled().value_or(true);
}

class VTContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        COptionsController::GetInstance();
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(1000, 700);
        m_frame->show();
        m_env.script.coverPages = 0;
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        ASSERT_NE(CBundleManager::GetInstance()->FindCurrentBundle(), nullptr);
        m_env.script.boxes.clear();
        m_env.viewer.documentFor = SampleText;
    }
    void TearDown() override { m_frame.reset(); }

    CViewerVTContentUI* Open(const CContentId& id)
    {
        if (!m_frame->OpenTabPage(CPubDataTypes::Document, id, false))
            return nullptr;
        m_page = dynamic_cast<CDocumentPageWnd*>(m_frame->GetActivePage());
        return m_page != nullptr ? dynamic_cast<CViewerVTContentUI*>(m_page->GetVTWnd()) : nullptr;
    }

    ViewerEnv m_env;
    std::unique_ptr<CViewerMainFrame> m_frame;
    CDocumentPageWnd* m_page = nullptr;
};

TEST_F(VTContentTest, ANativeExhibitShowsWithItsPagesAndWordIndex)
{
    CViewerVTContentUI* vt = Open(kAgreement);
    ASSERT_NE(vt, nullptr);
    EXPECT_TRUE(m_env.script.boxes.empty()) << ::testing::PrintToString(m_env.script.boxes);
    ASSERT_EQ(m_env.viewer.viewed.size(), 1u);
    EXPECT_TRUE(vt->IsDocumentLoaded());
    EXPECT_TRUE(vt->IsPagedDocument());
    EXPECT_EQ(vt->GetCurrentPage(), 1);
    EXPECT_EQ(vt->GetPageCount(), 1);
    // Its own pages are cited under the exhibit's title.
    EXPECT_FALSE(vt->GetViewer().GetCopyWithReference());
    EXPECT_EQ(vt->GetViewer().GetCitationTitle(), m_page->GetTitle());

    // The word index beside it: the native kind, the window's text requests.
    CPubWordIndexWnd* index = m_page->GetWordIndexWnd();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetKind(), CPubWordIndexWnd::kKindNativeDocument);
    ASSERT_NE(index->GetControl(), nullptr);
    EXPECT_EQ(index->GetControl()->GetTextRequest(), static_cast<IWordIndexVTDocumentContentRequest*>(vt));
    const std::set<std::string> words = WordsOf(*index->GetControl());
    for (const char* word : {"carriage", "agreement", "seal", "reyes"})
        EXPECT_EQ(words.count(word), 1u) << word;

    // A research document cites its law reports' star pages.
    CViewerVTContentUI* research = Open(kDecision);
    ASSERT_NE(research, nullptr);
    EXPECT_EQ(research->GetPageCount(), 3);
    EXPECT_TRUE(research->GetViewer().GetCopyWithReference());
    EXPECT_EQ(research->GetViewer().GetCitationTitle(), kSampleResearchTitle);
    EXPECT_EQ(research->GetViewer().GetCitationReference(), kSampleResearchData);
}

// Only web addresses go to the desktop; a document's other link targets
// (files, programs, its own schemes) are refused.
TEST_F(VTContentTest, LinksOpenOnlyWhenTheyAreWebAddresses)
{
    CViewerVTContentUI* vt = Open(kAgreement);
    ASSERT_NE(vt, nullptr);
    std::vector<std::string> opened;
    CVTContentUI::LinkOpener before = CVTContentUI::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        const char* target;
        bool opens;
    } cases[] = {
        {"http://example.com/terms", true},
        {"HTTPS://example.com/a?b=c", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"copywithreference:12+A.B.+345,*346", false},
        {"javascript:alert(1)", false},
        {"mailto:clerk@example.com", false},
        {"http:", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        opened.clear();
        EXPECT_EQ(CVTContentUI::IsOpenableLink(c.target), c.opens);
        vt->OnLinkActivated(0, 0, c.target);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
    CVTContentUI::SetLinkOpener(std::move(before));
}

TEST_F(VTContentTest, ThePageFollowsTheViewAndThePageBox)
{
    CViewerVTContentUI* vt = Open(kDecision);
    ASSERT_NE(vt, nullptr);
    const uint32_t second = vt->GetPageTable().GetPageStartOffset(2);
    ASSERT_NE(second, CViewerTechPageEntry::kNoPage);

    vt->OnViewPositionChanged(second + 1, second + 40, 0);
    EXPECT_EQ(vt->GetCurrentPage(), 2);
    // A position on no page makes page 1 current.
    vt->OnViewPositionChanged(0x7FFFFFFF, 0x7FFFFFFF, 0);
    EXPECT_EQ(vt->GetCurrentPage(), 1);

    // Going to a page puts the caret at its start (plain text: no scan).
    vt->GoToPage(2);
    EXPECT_EQ(m_env.viewer.goToOffset, second);
    EXPECT_EQ(m_env.viewer.anchor, second);
    EXPECT_EQ(m_env.viewer.selectionEnd, second);

    QLineEdit* box = vt->GetToolBar()->PageBox();
    struct Step {
        const char* typed;
        bool entered;
        int page;
        const char* shown;
    } steps[] = {
        {"2", true, 2, "2"},
        {"1", false, 2, "1"},  // typed, not entered yet
        {"1x", false, 2, "1"}, // a letter beeps and is taken back
        {"0", true, 2, "2"},   // no page 0: the box shows the page again
        {"9", true, 2, "2"},   // past the last page likewise
        {"1", true, 1, "1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        box->setText(QString::fromLatin1(s.typed));
        vt->OnPageBoxChanged();
        if (s.entered)
            vt->OnPageBoxEntered();
        EXPECT_EQ(vt->GetCurrentPage(), s.page);
        EXPECT_EQ(box->text().toStdString(), s.shown);
    }
}

// The view moving as the kit moves it after a go-to, then telling what it
// shows: an offset sent to the top is the first thing shown; one only
// brought into view lands a third of the way down, under the end of the
// page before.
void ViewMovesAsTheKitMovesIt(fakeviewer::CFakeViewer& viewer)
{
    const uint32_t at = viewer.goToOffset;
    viewer.firstShown = viewer.goToMode == kVwGoToModeTop || at <= viewer.documentStart ? at : at - 1;
    viewer.lastShown = at + 100;
    viewer.Notify(kVnDisplayRangeChanged);
}

// Each press of next or previous page, and a page typed into the box, show
// in the box the page the view is then on.
TEST_F(VTContentTest, ThePageBoxShowsThePageTheViewIsOnAfterEachPress)
{
    CViewerVTContentUI* vt = Open(kDecision);
    ASSERT_NE(vt, nullptr);
    ASSERT_EQ(vt->GetPageCount(), 3);
    QLineEdit* box = vt->GetToolBar()->PageBox();
    const auto press = [&](int command) {
        vt->OnCmdMsg(command, nullptr);
        ViewMovesAsTheKitMovesIt(m_env.viewer);
        return std::to_string(vt->GetCurrentPage()) + " " + box->text().toStdString();
    };
    EXPECT_EQ(press(CVTContentUI::kCmdNextPage), "2 2");
    EXPECT_EQ(press(CVTContentUI::kCmdNextPage), "3 3");
    EXPECT_EQ(press(CVTContentUI::kCmdPrevPage), "2 2");
    EXPECT_EQ(press(CVTContentUI::kCmdPrevPage), "1 1");
    box->setText(QStringLiteral("3"));
    vt->OnPageBoxChanged();
    vt->OnPageBoxEntered();
    ViewMovesAsTheKitMovesIt(m_env.viewer);
    EXPECT_EQ(vt->GetCurrentPage(), 3);
    EXPECT_EQ(box->text().toStdString(), "3");
}

// A word-processing document: page 1 is the document's top; a page that
// starts on blanks and punctuation is entered at its first letter.
TEST_F(VTContentTest, AWordProcessingPageIsEnteredAtItsFirstLetter)
{
    m_env.viewer.documentFor = [](const std::string& path) {
        fakeviewer::SDocument d = SampleText(path);
        d.typeNumber = 1005;
        return d;
    };
    CViewerVTContentUI* vt = Open(kDecision);
    ASSERT_NE(vt, nullptr);
    EXPECT_EQ(vt->GetViewer().GetFileCategory(), CViewerTechWnd::kCategoryWordProcessing);
    const uint32_t second = vt->GetPageTable().GetPageStartOffset(2);
    ASSERT_GT(m_env.viewer.text.size(), second + 4);
    // Page 2's "The judge" becomes " .( judge": blanks and punctuation first.
    m_env.viewer.text.replace(second - 1, 4, " .( ");

    vt->GoToPage(1);
    EXPECT_EQ(m_env.viewer.Count(kVwGoToTop), 1);
    vt->GoToPage(2);
    EXPECT_EQ(m_env.viewer.goToOffset, second + 4);
}

// A picture has no pages: the page commands are off and the box empty;
// printing and saving stay as the program allows them; save as image never.
TEST_F(VTContentTest, ADocumentWithoutPagesOffersNoPageCommands)
{
    m_env.viewer.documentFor = [](const std::string&) {
        fakeviewer::SDocument d;
        d.text = "picture";
        d.typeNumber = 1500;  // a graphic
        return d;
    };
    CViewerVTContentUI* vt = Open(kAgreement);
    ASSERT_NE(vt, nullptr);
    EXPECT_FALSE(vt->IsPagedDocument());
    EXPECT_EQ(vt->GetCurrentPage(), 0);
    for (int id : {CVTContentUI::kCmdFitHeight, CVTContentUI::kCmdFitWidth, CVTContentUI::kCmdNativeSize,
                   CVTContentUI::kCmdPrevPage, CVTContentUI::kCmdNextPage, CVTContentUI::kCmdPageBox,
                   CVTContentUI::kCmdSaveAsImage}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(*vt, id));
    }
    EXPECT_TRUE(vt->GetToolBar()->PageBox()->text().isEmpty());
    for (int id : {CVTContentUI::kCmdProperties, CVTContentUI::kCmdSaveAsPex, CVTContentUI::kCmdSaveAsNative})
        EXPECT_TRUE(Enabled(*vt, id)) << id;
    EXPECT_EQ(Enabled(*vt, CVTContentUI::kCmdPrintFull), cui::CPrintUI::IsAvailable());
}

// Find asks the word index the pane beside the window shows (kind 5), marks
// every hit and goes to the first; a search without hits leaves no table.
TEST_F(VTContentTest, FindGoesThroughTheDocumentsOwnWordIndex)
{
    CViewerVTContentUI* vt = Open(kAgreement);
    ASSERT_NE(vt, nullptr);
    std::vector<std::string> asked;
    vt->SetSearchClientSource([&](const std::string& folder, const std::string& item, int kind, const std::string& path) {
        asked.push_back(folder + "|" + item + "|" + std::to_string(kind));
        return WordIndexSearchClient(folder, item, kind, path);
    });
    vt->SearchFor("carrier");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], vt->GetSearchFilesFolder() + "|" + kAgreement.GetIdText() + "|5");
    ASSERT_NE(vt->GetResults(), nullptr);
    const size_t rows = vt->GetResults()->GetRowCount();
    ASSERT_GE(rows, 2u);
    EXPECT_EQ(m_env.viewer.added.size(), rows);
    ASSERT_TRUE(vt->GetResults()->Seek(0));
    const uint32_t first = vt->GetResults()->Current().position;
    EXPECT_EQ(m_env.viewer.goToOffset, first);
    EXPECT_EQ(m_env.viewer.text.substr(first - 1, 7), "carrier");

    // Hits on screen are not stepped to; with the view on the first only,
    // the next is the second.
    m_env.viewer.firstShown = first;
    m_env.viewer.lastShown = first + 1;
    EXPECT_EQ(vt->NextHit(), 1);
    EXPECT_EQ(vt->PreviousHit(), -1);
    m_env.viewer.lastShown = static_cast<uint32_t>(m_env.viewer.text.size());  // on screen to the end
    EXPECT_EQ(vt->NextHit(), -1);

    // Clearing the hits keeps the user's selection.
    m_env.viewer.anchor = 3;
    m_env.viewer.selectionEnd = 9;
    vt->ClearSearchHits();
    EXPECT_TRUE(m_env.viewer.added.empty());
    EXPECT_EQ(m_env.viewer.anchor, 3u);
    EXPECT_EQ(m_env.viewer.selectionEnd, 9u);

    // A find that finds nothing takes the last find's hits away.
    vt->SearchFor("carrier");
    ASSERT_FALSE(m_env.viewer.added.empty());
    vt->SearchFor("zebra");
    EXPECT_EQ(m_env.script.boxes.back(), CViewerVTContentUI::kNotFound);
    EXPECT_EQ(vt->GetResults(), nullptr);
    EXPECT_TRUE(m_env.viewer.added.empty());

    vt->SetSearchClientSource([](const std::string&, const std::string&, int, const std::string&) {
        return std::shared_ptr<CSearchSD>();
    });
    vt->SearchFor("carrier");
    EXPECT_EQ(m_env.script.boxes.back(), CViewerVTContentUI::kNoSearchClient);
}

// A file the kit has no filter for: the frame says it could not open the
// content, and no tab stays.
TEST_F(VTContentTest, ADocumentTheKitCannotShowLeavesNoTab)
{
    m_env.viewer.documentFor = [](const std::string&) {
        fakeviewer::SDocument d;
        d.viewResult = kKitFormatNotSupported;
        return d;
    };
    EXPECT_EQ(Open(kAgreement), nullptr);
    FlushDeletes();
    EXPECT_TRUE(m_frame->GetTabClient()->Children().empty());
    EXPECT_EQ(m_env.script.boxes, std::vector<std::string>{"Could not open content file."});
}

}  // namespace
