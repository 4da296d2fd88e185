// The native document window against a fake viewer: creation, opening and
// loading, file categories, page sizes and drawing, annotations, links,
// paging, selection and page tracking, the command query and the
// content-window operations it does not implement.
#include "docviewer/ui/viewertechwnd.h"

#include "base/caughtexception.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpageinfo.h"
#include "fakeviewer.h"
#include "testsupport/locationstub.h"
#include "testsupport/logwatch.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using fakeviewer::CFakeViewer;
using fakeviewer::SMessage;

// Drives the document window through its public calls and through notifications sent by the fake
// viewer, then compares the messages the fake recorded with those expected. The fake's fields
// (text, pages, annotations, file type, result codes) have to be set before the call that reads
// them, and clearing its messages marks where counting starts. The sink and listener types record
// what the window reports outward. Fixtures build on one another: one creates the window, the next
// adds a page table, and tests of creation itself set up their own window.
struct CWndSink : TnwAx::ITnwAxNotificationSink {
    void OnSelectionMade() override { ++made; }
    void OnSelectionCleared() override { ++cleared; }
    void OnSelectionCopied() override {}
    void OnPageChanged(uint32_t page) override { pages.push_back(page); }
    int made = 0;
    int cleared = 0;
    std::vector<uint32_t> pages;
};

// Keeps each report as text so that a test compares one value. A link becomes "user/data:text", so
// user 9 and data 4 give "9/4:...", and a right-clicked link ends in its point, "@x,y".
struct CWndListener : IViewerTechListener {
    void OnLinkActivated(int32_t user, int32_t data, const std::string& text) override
    {
        links.push_back(std::to_string(user) + "/" + std::to_string(data) + ":" + text);
    }
    void OnLinkRightClicked(int32_t, int32_t data, const std::string& text, int x, int y) override
    {
        rightLinks.push_back(std::to_string(data) + ":" + text + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    void OnUserSelection(uint32_t start, uint32_t end) override { selections.emplace_back(start, end); }
    void OnAnnotationContextMenu(int32_t, int32_t data, int, int) override { menus.push_back("annotation " + std::to_string(data)); }
    void OnSelectionContextMenu(int32_t, int32_t, int, int) override { menus.push_back("selection"); }
    std::vector<std::string> links;
    std::vector<std::string> rightLinks;
    std::vector<std::pair<uint32_t, uint32_t>> selections;
    std::vector<std::string> menus;
};

// Gives each test a created window with no file open.
class CWndFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        wnd = std::make_unique<CViewerTechWnd>();
        ASSERT_TRUE(wnd->Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 640, 480), nullptr, 7));
        // Creation sends messages of its own; dropping them lets a test count from zero.
        fake.ClearMessages();
    }

    // Returns only when the load is over, so it suits a fake that loads by itself. Tests that set
    // autoLoad to false call ViewFile directly and send the notifications themselves.
    void Open(const std::string& path = "/data/exhibit.doc")
    {
        wnd->ViewFile(path);
        wnd->WaitUntilDocumentLoaded();
    }

    // The messages' numbers in order, leaving out the ones tests rarely
    // look at (positions, mappings, comparisons, texts).
    std::vector<uint32_t> Sequence() const
    {
        std::vector<uint32_t> out;
        for (const SMessage& m : fake.messages)
            if (m.message != kVwGetPosition && m.message != kVwMapPosition && m.message != kVwComparePositions &&
                m.message != kVwGetText)
                out.push_back(m.message);
        return out;
    }

    // The window is declared last and so destroyed first, while the fake and the kit folder still
    // exist.
    CVTScopedKitFolder kitFolder{QV_TESTKIT_DIR};
    CFakeViewer fake;
    std::unique_ptr<CViewerTechWnd> wnd;
};

// Calls op and answers the exception's text and details ("" when none).
std::pair<std::string, std::string> Raised(const std::function<void()>& op)
{
    // Exceptions are thrown as pointers, and TakeException turns the pointer into an object that
    // frees it. Types not derived from CSDException pass through to the test framework. An
    // exception whose text and details are both empty would look the same as none.
    try {
        op();
    } catch (CSDException* thrown) {
        const auto e = TakeException(thrown);
        return {e->GetError(), e->GetDetails()};
    }
    return {};
}

TEST(ViewerTechWndCreate, WithoutTheKitShowsTheLoadFailureAndCreatesNothing)
{
    // A folder without the kit's libraries makes loading fail. The folder may remain from an
    // earlier run, which create_directories accepts.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "vtwnd-nokit";
    std::filesystem::create_directories(empty);
    CVTScopedKitFolder folder(empty.string());
    CFakeViewer fake;
    std::vector<std::pair<std::string, unsigned>> reports;
    // Catches the report in place of showing it. The hook refers to the local vector, so the
    // previous hook is put back before the first ASSERT that could leave the test.
    const SDReportHook previous = SetSDReportHook([&](const std::string& text, unsigned style) {
        reports.emplace_back(text, style);
        return 1;
    });
    CViewerTechWnd wnd;
    EXPECT_FALSE(wnd.Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 10, 10), nullptr, 1));
    (void)SetSDReportHook(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, CViewerTechWnd::kLoadFailedText);
    EXPECT_EQ(reports[0].second, 0x30u);
    EXPECT_EQ(wnd.GetViewerWindow(), nullptr);
    // The failure comes before any viewer exists, so not one message was sent.
    EXPECT_TRUE(fake.messages.empty());
}

TEST(ViewerTechWndCreate, SetsTheViewOptionsOrThrowsWhenTheViewerFails)
{
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    {
        // Each half has its own block so that its window is destroyed before the use count is
        // checked at the end.
        CFakeViewer fake;
        CViewerTechWnd wnd;
        ASSERT_TRUE(wnd.CreateHidden());
        ASSERT_NE(wnd.GetViewerWindow(), nullptr);
        EXPECT_EQ(fake.viewer->parentWidget(), &wnd);
        EXPECT_EQ(wnd.GetDlgCtrlID(), CViewerTechWnd::kHiddenControlId);
        std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> options;
        for (const SMessage& m : fake.Of(kVwSetOption))
            options.emplace_back(m.a, m.b, m.c);
        // Compared as option, flags and value, in the order sent.
        EXPECT_EQ(options, (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
                               {0x527DE, 2, 1}, {0x52A32, 2, 1}, {0x52782, 2, 1}}));
        // The viewer covers the window whatever its size.
        EXPECT_EQ(fake.viewer->geometry(), QRect(0, 0, 640, 480));
        wnd.Resize(QRect(10, 20, 300, 200));
        // The viewer's rectangle is relative to its parent, so the window's own position of 10, 20
        // does not appear, only its new size.
        EXPECT_EQ(fake.viewer->geometry(), QRect(0, 0, 300, 200));
    }
    {
        CFakeViewer fake;
        // The fake now refuses to create a viewer, and its code has to reach the exception's
        // details as a number.
        fake.createCode = kKitAllocFailed;
        CViewerTechWnd wnd;
        const auto [text, details] = Raised([&] { (void)wnd.CreateHidden(); });
        EXPECT_EQ(text, "Viewer Tech window failed to create");
        EXPECT_NE(details.find("(error code: 13)"), std::string::npos) << details;
    }
    EXPECT_EQ(ViewerKitUseCount(), 0);  // every window gave its use back
}

TEST_F(CWndFixture, TextOptionsAreSetBeforeTheFileOnlyForTxtInAnyCase)
{
    struct SCase {
        const char* path;
        bool text;
    };
    // The last case has ".txt" in a folder's name only, so the test must be on the file's
    // extension and not on the whole path.
    for (const SCase& c : {SCase{"/d/NOTES.TXT", true}, SCase{"/d/notes.txt", true}, SCase{"/d/notes.Txt", true},
                           SCase{"/d/notes.doc", false}, SCase{"/d/a.txt/notes", false}}) {
        fake.ClearMessages();
        Open(c.path);
        std::vector<uint32_t> before;
        // Stops at the view message: an option sent after it would come too late for the file and
        // is not counted.
        for (const SMessage& m : fake.messages) {
            if (m.message == kVwViewFile)
                break;
            if (m.message == kVwSetOption)
                before.push_back(m.a);
        }
        const std::vector<uint32_t> expected = c.text ? std::vector<uint32_t>{0x53BC4, 0x52A36} : std::vector<uint32_t>();
        EXPECT_EQ(before, expected) << c.path;
        ASSERT_EQ(fake.Of(kVwViewFile).size(), 1u);
        EXPECT_EQ(fake.Of(kVwViewFile)[0].a, 296u);
        EXPECT_EQ(fake.Of(kVwViewFile)[0].text, c.path);
    }
}

TEST_F(CWndFixture, KitRefusalsThrowAndLeaveNothingLoading)
{
    // An unsupported format has its own exception type, so that callers can tell it from other
    // failures to open. The catch names that type, and a plain CSDException here would escape and
    // fail the test.
    fake.viewFileCode = kKitFormatNotSupported;
    bool noFilter = false;
    try {
        wnd->ViewFile("/d/strange.bin");
    } catch (CVTNoFilterException* thrown) {
        const auto e = TakeException(thrown);
        noFilter = true;
        EXPECT_EQ(e->GetType(), kSDErrorFile);
        EXPECT_EQ(e->GetError(), "File format not supported.");
    }
    EXPECT_TRUE(noFilter);
    EXPECT_FALSE(wnd->IsBusy());

    fake.viewFileCode = kKitFileOpenFailed;
    try {
        wnd->ViewFile("/d/locked.doc");
        ADD_FAILURE() << "no exception";
    } catch (CSDException* thrown) {
        const auto e = TakeException(thrown);
        // Failing to open the file raises the general type, although the error kind is the same as
        // above.
        EXPECT_EQ(dynamic_cast<CVTNoFilterException*>(e.get()), nullptr);
        EXPECT_EQ(e->GetType(), kSDErrorFile);
    }
    EXPECT_FALSE(wnd->IsBusy());
    // A refused file does not stay behind as the window's path.
    EXPECT_EQ(wnd->GetFilePath(), "");
}

TEST_F(CWndFixture, LoadingFollowsTheKitsNotifications)
{
    fake.text = "the quick brown fox";
    // Without automatic loading the window stays busy until the test sends the notifications
    // itself.
    fake.autoLoad = false;
    wnd->ViewFile("/d/a.doc");
    EXPECT_TRUE(wnd->IsBusy());
    (void)fake.Notify(kVnFileLoading, 0, 7);
    EXPECT_EQ(wnd->GetDocumentEnd(), 7u);  // the part loaded so far, no wait
    (void)fake.Notify(kVnDocumentReady);
    (void)fake.Notify(kVnFileLoading, 0, kVnFileLoadingComplete);
    EXPECT_FALSE(wnd->IsBusy());
    // All 19 characters of the text count now, in place of the 7 reported during loading.
    EXPECT_EQ(wnd->GetDocumentEnd(), 19u);
    uint32_t page = 0;
    wnd->GetCurrentPage(page);
    EXPECT_EQ(page, 1u);

    // An end offset of 0 stands for an end not known.
    fake.autoLoad = true;
    fake.endOffset = 0;
    Open("/d/b.doc");
    EXPECT_EQ(wnd->GetDocumentEnd(), 268435455u);
}

TEST_F(CWndFixture, FileCategories)
{
    struct SCase {
        uint32_t type;
        uint32_t category;
        const char* name;
    };
    // The category cannot be read off the leading digits: 4026, 4030, 4038 and 4133 fall into four
    // different ones, and 1170 is indeterminate between two word processing types.
    const SCase cases[] = {
        {1005, 1, "Word Processing"}, {1170, 0, "Indeterminate"}, {1322, 1, "Word Processing"},
        {1225, 2, "Database"},        {1459, 3, "SpreadSheet"},   {4030, 12, "Generic"},
        {4044, 13, "HTML"},           {4038, 13, "HTML"},         {4026, 11, "ASCII"},
        {4133, 0, "Indeterminate"},   {5015, 14, "Bitmap"},       {1700, 6, "MultiMedia"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CViewerTechWnd::CategoryOfFileType(c.type), c.category) << c.type;
        EXPECT_STREQ(CViewerTechWnd::CategoryName(c.category), c.name) << c.type;
    }

    fake.text = "words";
    fake.fileType = 5010;
    Open();
    // A bitmap type counts as a text document here, while the multimedia type 1710 further down
    // does not.
    EXPECT_TRUE(wnd->IsTextDocumentType());
    // Starts at 9 so that the 0 expected below must have been written by the call.
    uint32_t page = 9;
    wnd->GetCurrentPage(page);
    EXPECT_EQ(page, 0u);  // a picture is not paged
    fake.fileType = 1710;
    Open();
    EXPECT_FALSE(wnd->IsTextDocumentType());
    EXPECT_EQ(wnd->GetVTFileType(), 1710u);
    // An indeterminate type leaves the category as it was.
    fake.fileType = 1170;
    Open();
    wnd->DetermineVTFileType();
    // The type itself is still reported as 1170, even though no category follows from it.
    EXPECT_EQ(wnd->GetVTFileType(), 1170u);
}

TEST_F(CWndFixture, PageSizesAreCachedAndAtLastPageIsSuccess)
{
    // The second page is the first one turned on its side, so a mix-up of pages or of width and
    // height shows.
    fake.pages = {{12240, 15840}, {15840, 12240}};
    Open();
    fake.ClearMessages();
    EXPECT_EQ(wnd->GetPageSizeTwips(1), (SViewerTechSize{15840, 12240}));
    EXPECT_EQ(wnd->GetPageSizeTwips(1), (SViewerTechSize{15840, 12240}));
    // Two questions, one message: the second answer comes from the cache.
    EXPECT_EQ(fake.Count(kVwPageInformation), 1);
    // 1440 units to the inch makes the kit's answer twips.
    EXPECT_EQ(fake.Of(kVwPageInformation)[0].b, 1440u);

    // This code arrives with a valid size. Page 0 has not been asked for yet, so the call does
    // reach the viewer.
    fake.codes[kVwPageInformation] = kKitAtLastPage;
    EXPECT_EQ(wnd->GetPageSizeTwips(0), (SViewerTechSize{12240, 15840}));
    fake.codes[kVwPageInformation] = kKitNoSuchPage;
    EXPECT_EQ(wnd->GetPageSizeTwips(5), SViewerTechSize());
    EXPECT_EQ(wnd->GetPageSizeTwips(5), SViewerTechSize());
    // One message for page 1, one for page 0 and two for page 5, whose empty size was asked for
    // again.
    EXPECT_EQ(fake.Count(kVwPageInformation), 4);  // a failure is not cached
}

TEST_F(CWndFixture, DrawingRunsThePagesInSequence)
{
    fake.pages.assign(6, {12240, 15840});
    Open();
    fake.ClearMessages();
    struct SCase {
        uint32_t page;
        std::vector<uint32_t> drawn;
    };
    // The cases depend on their order. Page 3 first draws 0 to 2 as well; going back to 2 draws
    // that page alone; page 5 then continues from 3, after the page drawn last, and not from 4,
    // after the highest page reached.
    for (const SCase& c : {SCase{3, {0, 1, 2, 3}}, SCase{2, {2}}, SCase{5, {3, 4, 5}}}) {
        fake.ClearMessages();
        TXGlobalHandle dib = wnd->DrawPageToBitmap(c.page, 96);
        ASSERT_TRUE(dib) << c.page;
        std::vector<uint32_t> drawn;
        for (const SMessage& m : fake.Of(kVwDrawPage)) {
            drawn.push_back(m.a);
            // Twips to pixels at 96 dots per inch: 12240 x 96 / 1440 = 816 and 15840 x 96 / 1440 =
            // 1056.
            EXPECT_EQ(m.b, 816u);
            EXPECT_EQ(m.c, 1056u);
        }
        EXPECT_EQ(drawn, c.drawn) << c.page;
        TXDibHeader header;
        ASSERT_TRUE(GetDIBHeaderInfo(dib.get(), header));
        EXPECT_EQ(header.biWidth, 816);
        EXPECT_EQ(header.biHeight, 1056);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(DIBBitsAddress(*dib)[0], c.page);   // the last page drawn is the one kept
        EXPECT_EQ(DIBBitsAddress(*dib)[1], 0xFF);     // over white
    }

    // Reaching the last page still gives a bitmap; a real failure gives an empty handle.
    fake.codes[kVwDrawPage] = kKitAtLastPage;
    EXPECT_TRUE(wnd->DrawPageToBitmap(5, 96));
    fake.codes[kVwDrawPage] = kKitFileCorrupt;
    EXPECT_FALSE(wnd->DrawPageToBitmap(5, 96));
}

TEST_F(CWndFixture, EndOfDrawingIsSentOnceAndOnlyAfterDrawing)
{
    fake.pages = {{1440, 1440}};
    Open();
    (void)wnd->DrawPageToBitmap(0, 72);
    (void)wnd->DrawPageToBitmap(0, 72);
    wnd->CloseFile();
    wnd->CloseFile();
    // Both drawings share one begin message, and closing a second time sends no further end.
    EXPECT_EQ(fake.Count(kVwBeginPageDraw), 1);
    EXPECT_EQ(fake.Count(kVwEndPageDraw), 1);
    Open("/d/other.doc");
    wnd->CloseFile();
    // Still 1: the second file was opened and closed without drawing, so there was nothing to end.
    EXPECT_EQ(fake.Count(kVwEndPageDraw), 1);
}

TEST_F(CWndFixture, AnnotationsOfTheFileAndASecondViewFile)
{
    fake.text = std::string(200, 'x');
    // The fields are data, user number, start, end, kind and text. Two anchors share a name to
    // show which offset is kept.
    fake.annotations = {
        {-5, 1, 10, 20, kVwAnnotationKindAnchor, "Chapter2"},
        {-6, 2, 30, 40, kVwAnnotationKindLink, "copywithreference:12 A.B. 345*346"},
        {-7, 3, 50, 60, kVwAnnotationKindAnchor, "Chapter2"},
    };
    Open();
    // Only the link can appear in this list; the two anchors go to the named anchors instead.
    EXPECT_EQ(wnd->GetStarAnnotations(true).size(), 1u);
    EXPECT_EQ(wnd->GetStarAnnotations(false)[0]->GetStartPos(), 30u);
    EXPECT_EQ(wnd->GetNamedAnchors().at("Chapter2"), 10u);  // the first offset stays

    // Opening another file without closing: nothing of the first remains.
    fake.annotations.clear();
    fake.ClearMessages();
    Open("/d/second.doc");
    EXPECT_TRUE(wnd->GetStarAnnotations(true).empty());
    EXPECT_TRUE(wnd->GetNamedAnchors().empty());
    const std::vector<uint32_t> order = Sequence();
    ASSERT_GE(order.size(), 2u);
    // Viewing a file while another is open closes the old one before any other message that
    // Sequence keeps.
    EXPECT_EQ(order[0], kVwCloseFile);

    wnd->CloseFile();
    // Closing resets the type, so the closed file's type cannot be taken for the next one's.
    EXPECT_EQ(wnd->GetVTFileType(), CViewerTechWnd::kNoFileType);
}

TEST_F(CWndFixture, AddAnnotationClampsAndSharesStyles)
{
    fake.text = std::string(1000, 'x');
    Open();
    fake.ClearMessages();
    {
        // The block limits the log watch to this one call.
        qvtest::LogWatch log(1);
        wnd->AddAnnotation(1, 2, 0xFF, 0x00FFFF, 500, 200, CViewerTechWnd::kAnnotationHighlight);
        EXPECT_NE(log.Text().find("Annotation was adjusted."), std::string::npos);
    }
    ASSERT_EQ(fake.Count(kVwAddAnnotation), 1);
    // Start 500 and end 200 arrive swapped, as 200 and 500.
    EXPECT_EQ(fake.Of(kVwAddAnnotation)[0].a, 200u);
    EXPECT_EQ(fake.Of(kVwAddAnnotation)[0].b, 500u);
    // The low part is the style's id, 1 for the first style, joined with a flag bit.
    EXPECT_EQ(fake.Of(kVwAddAnnotation)[0].c, 1u | 0x40000000u);

    // The text has 1000 characters, so 1200 and 1300 both clamp to 1000 and the range is empty.
    wnd->AddAnnotation(1, 3, 0x11, 0x00FFFF, 1200, 1300, CViewerTechWnd::kAnnotationHighlight);
    EXPECT_EQ(fake.Count(kVwAddAnnotation), 1);  // both at the end: nothing to add

    // Same second colour and type, another first colour: style 1 redefined.
    wnd->AddAnnotation(1, 4, 0x22, 0x00FFFF, 1, 5, CViewerTechWnd::kAnnotationHighlight);
    // A style is looked up by second colour and type, giving the keys "255:0" and "255:1". Neither
    // has been used before, so they take the next ids, 2 and 3.
    wnd->SetAnnotationStyleID(0, 255, 0);
    wnd->SetAnnotationStyleID(0, 255, 1);
    std::vector<std::pair<uint32_t, uint32_t>> styles;  // id, first colour
    for (const SMessage& m : fake.Of(kVwAnnotationStyle))
        styles.emplace_back(m.a, m.c);
    // Id 1 appears twice because a new first colour redefines the existing style and does not add
    // one.
    EXPECT_EQ(styles, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0xFF}, {1, 0x22}, {2, 0}, {3, 0}}));
    EXPECT_EQ(wnd->GetAnnotationStyles().at("255:0"), 2u);
    EXPECT_EQ(wnd->GetAnnotationStyles().at("255:1"), 3u);
    EXPECT_EQ(fake.Of(kVwAnnotationStyle)[3].b, 28u);

    fake.ClearMessages();
    qvtest::LogWatch log;
    // An unknown type is logged and dropped without an exception, and the kit is sent nothing.
    wnd->SetAnnotationStyleID(0, 255, 2);
    EXPECT_EQ(fake.Count(kVwAnnotationStyle), 0);
    EXPECT_NE(log.Text().find("Received an invalid Annotation type."), std::string::npos);

    // A refusal by the kit, unlike the bad type above, does throw.
    fake.codes[kVwAddAnnotation] = kKitBadParameter;
    const auto [text, details] =
        Raised([&] { wnd->AddAnnotation(1, 2, 0, 255, 1, 9, CViewerTechWnd::kAnnotationHighlight); });
    EXPECT_FALSE(text.empty());
}

TEST_F(CWndFixture, ALinkClickFollowsTheAnchorAndTellsTheListeners)
{
    fake.text = std::string(300, 'y');
    // The link's text holds the anchor's name after a prefix and before a blank, so both have to
    // be stripped before the name is looked up.
    fake.annotations = {
        {-1, 0, 120, 130, kVwAnnotationKindAnchor, "Chapter2"},
        {4, 9, 10, 20, kVwAnnotationKindLink, "#\\l Chapter2 "},
    };
    Open();
    CWndListener listener;
    wnd->AddListener(&listener);
    fake.ClearMessages();
    // Data 4 and user 9 name the link, which lets the window find its text.
    SViewerAnnotationEvent event{sizeof(SViewerAnnotationEvent), kVwAnnotationEventClick, 4, 9};
    (void)fake.Notify(kVnAnnotationEvent, 0, reinterpret_cast<intptr_t>(&event));
    ASSERT_EQ(fake.Count(kVwSetSelection), 1);
    // Start and end are equal: the jump leaves a caret at the anchor and selects no text.
    EXPECT_EQ(fake.Of(kVwSetSelection)[0].a, 120u);
    EXPECT_EQ(fake.Of(kVwSetSelection)[0].b, 120u);
    ASSERT_EQ(fake.Count(kVwGoToPosition), 1);
    EXPECT_EQ(fake.Of(kVwGoToPosition)[0].b, 120u);
    // Listeners get the link's text as stored, prefix and trailing blank included.
    EXPECT_EQ(listener.links, std::vector<std::string>{"9/4:#\\l Chapter2 "});
    // The window's own selection is not the user's.
    EXPECT_TRUE(listener.selections.empty());
    wnd->RemoveListener(&listener);
}

TEST_F(CWndFixture, RightButtonReportsTheLinkUnderThePointAndKeepsTheSelection)
{
    fake.text = std::string(300, 'z');
    fake.annotations = {{4, 9, 10, 20, kVwAnnotationKindLink, "http://example.org/"}};
    Open();
    CWndListener listener;
    wnd->AddListener(&listener);
    // Planted so that a lookup which moves the selection and does not restore it would show in the
    // checks below.
    fake.anchor = 50;
    fake.selectionEnd = 70;
    // x 150 lies over offset 15, inside the link.
    EXPECT_EQ(fake.Notify(kVnRightButton, 0, (40 << 16) | 150), 1);
    EXPECT_EQ(listener.rightLinks, std::vector<std::string>{"4:http://example.org/@150,40"});
    EXPECT_EQ(fake.anchor, 50u);
    EXPECT_EQ(fake.selectionEnd, 70u);
    listener.rightLinks.clear();
    (void)fake.Notify(kVnRightButton, 0, (40 << 16) | 900);
    // x 900 is offset 90, where there is no link.
    EXPECT_TRUE(listener.rightLinks.empty());
    wnd->RemoveListener(&listener);
}

TEST_F(CWndFixture, CommandQueryAsksEveryFilter)
{
    // Answers the same for every command and keeps the numbers it was asked about, which shows
    // whether a query reached it.
    struct CFilter : IViewerTechCommandFilter {
        explicit CFilter(bool yes) : m_yes(yes) {}
        bool IsCommandAllowed(uint32_t command) override
        {
            asked.push_back(command);
            return m_yes;
        }
        bool m_yes;
        std::vector<uint32_t> asked;
    };
    CFilter yes1(true), yes2(true), no(false);
    EXPECT_EQ(fake.Notify(kVnCommandQuery, 0, 0x10024), 0);  // no filters
    wnd->AddCommandFilter(&yes1);
    wnd->AddCommandFilter(&yes2);
    EXPECT_EQ(fake.Notify(kVnCommandQuery, 0, 0x10029), 0);
    // The answer is 2 only when there are filters and all of them agree; with none, the same query
    // gave 0.
    EXPECT_EQ(fake.Notify(kVnCommandQuery, 0, 0x10024), 2);
    // Only command 1 was asked for, so the earlier query for 0x10029 was answered with 0 without
    // reaching the filters.
    EXPECT_EQ(yes1.asked, std::vector<uint32_t>{1});
    wnd->AddCommandFilter(&no);
    // One refusal is enough, although the two filters added earlier agree.
    EXPECT_EQ(fake.Notify(kVnCommandQuery, 0, 0x1445E), 0);
    EXPECT_EQ(no.asked, std::vector<uint32_t>{10});
    EXPECT_EQ(CViewerTechWnd::CommandNumberOfKitCommand(0x10033), 6u);
}

// A page table of four pages of 100 offsets each, page 3 with a header.
std::string FourPages()
{
    // End offsets are inclusive: page 1 ends at 99 and page 2 starts at 100. Page 3's body starts
    // at 210 because its header takes 200 to 209.
    return "<pages>"
           "<page ordinal=\"1\"><body><r startoffset=\"0\" endoffset=\"99\"/></body></page>"
           "<page ordinal=\"2\"><body><r startoffset=\"100\" endoffset=\"199\"/></body></page>"
           "<page ordinal=\"3\"><body><r startoffset=\"210\" endoffset=\"299\"/></body>"
           "<header><r startoffset=\"200\" endoffset=\"209\"/></header></page>"
           "<page ordinal=\"4\"><body><r startoffset=\"300\" endoffset=\"399\"/></body></page>"
           "</pages>";
}

// Adds the page table to the created window before any file is opened; the tests rely on it
// staying in place when files are opened afterwards.
class CPagedFixture : public CWndFixture {
protected:
    void SetUp() override
    {
        CWndFixture::SetUp();
        // One name per process: ctest runs the fixture's tests side by side.
        const std::filesystem::path xml =
            std::filesystem::temp_directory_path() / ("vtwnd-pages-" + std::to_string(::getpid()) + ".xml");
        {
            // The inner block closes the stream, so the whole table is on disk before it is
            // loaded.
            std::ofstream out(xml);
            out << FourPages();
        }
        wnd->GetPages().LoadPageXml(xml.string());
        std::filesystem::remove(xml);
        // As long as the table's four pages together. The replacement below puts four characters
        // over four, so no offset moves; page 2 then starts with a line end, two blanks and a
        // digit at 103.
        fake.text = std::string(400, 'w');
        fake.text.replace(100, 4, "\n  1");
    }
};

TEST_F(CPagedFixture, PagingThrowsAtTheEndsAndScrollsToPageStarts)
{
    Open();
    // A freshly loaded document stands on page 1, so there is nothing before it.
    EXPECT_EQ(Raised([&] { wnd->PrevPage(); }).first, "Cannot move to previous page, current page is 1.");
    // The two numbers just outside the valid range of 1 to 4.
    for (uint32_t bad : {0u, 5u})
        EXPECT_EQ(Raised([&] { wnd->SetPageAt(bad); }),
                  (std::pair<std::string, std::string>{"Invalid page number.", "SetPageAt()"}));

    fake.ClearMessages();
    wnd->SetPageAt(1);
    // Page 1 of a word processing document goes to the very top and not to an offset.
    EXPECT_EQ(fake.Count(kVwGoToTop), 1);
    wnd->SetPageAt(2);
    ASSERT_EQ(fake.Count(kVwGoToPosition), 1);
    EXPECT_EQ(fake.Of(kVwGoToPosition)[0].a, 1u);
    EXPECT_EQ(fake.Of(kVwGoToPosition)[0].b, 103u);  // past the line end and blanks, at the digit
    wnd->SetPageAt(4);
    // Page 4 is the last one in the table.
    EXPECT_EQ(Raised([&] { wnd->NextPage(); }).first, "There are no more pages to view.");

    // A spreadsheet scrolls to page 1's start (the page table makes 0 a 1).
    fake.fileType = 1400;
    Open();
    fake.ClearMessages();
    wnd->SetPageAt(1);
    EXPECT_EQ(fake.Count(kVwGoToTop), 0);
    ASSERT_EQ(fake.Count(kVwGoToPosition), 1);
    EXPECT_EQ(fake.Of(kVwGoToPosition)[0].b, 1u);

    // A picture, or a document still loading: nothing, and nothing thrown.
    fake.fileType = 1500;
    Open();
    // Page 9 would be refused for a paged document, so the empty result shows that the type is
    // checked before the number.
    EXPECT_EQ(Raised([&] { wnd->SetPageAt(9); }).first, "");
    fake.fileType = 1005;
    fake.autoLoad = false;
    wnd->ViewFile("/d/slow.doc");
    // Cleared after ViewFile, so that the empty list at the end speaks for the two page calls
    // alone.
    fake.ClearMessages();
    EXPECT_EQ(Raised([&] { wnd->SetPageAt(9); }).first, "");
    wnd->SetPageAt(2);
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(CPagedFixture, TheCurrentPageFollowsTheShownRange)
{
    Open();
    auto sink = std::make_shared<CWndSink>();
    wnd->SetNotificationSink(sink);
    struct SStep {
        uint32_t first;
        uint32_t page;
    };
    // Page 4, within page 4, a header of page 3 (kept), page 3, no page.
    for (const SStep& s : {SStep{310, 4}, SStep{350, 4}, SStep{205, 4}, SStep{250, 3}, SStep{5000, 1}}) {
        // The fake answers the window's question about the shown range from these two fields; the
        // notification only says that the range changed.
        fake.firstShown = s.first;
        fake.lastShown = s.first + 10;
        (void)fake.Notify(kVnDisplayRangeChanged, 0, 0);
        uint32_t page = 0;
        wnd->GetCurrentPage(page);
        EXPECT_EQ(page, s.page) << s.first;
    }
    // Five notifications but three reports: moving within page 4 and onto page 3's header changes
    // nothing, so the sink is not called.
    EXPECT_EQ(sink->pages, (std::vector<uint32_t>{4, 3, 1}));
}

TEST_F(CWndFixture, UserSelectionsAreReportedOnceAndOwnSelectionsNot)
{
    fake.text = std::string(100, 'q');
    Open();
    CWndListener listener;
    wnd->AddListener(&listener);
    auto sink = std::make_shared<CWndSink>();
    wnd->SetNotificationSink(sink);
    (void)fake.Notify(kVnDisplay);  // the display is filtered from now on
    ASSERT_NE(wnd->GetSubclassedWnd(), nullptr);

    // A drag from 60 to 20: press, then the viewer's selection, then release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(600, 5), QPointF(600, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(fake.display, &press);
    // Stands in for the viewer's own work during the drag. The press at x 600 has already put the
    // anchor at 60.
    fake.selectionEnd = 20;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 5), QPointF(200, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(fake.display, &release);
    (void)fake.Notify(kVnSelectionChanged);
    (void)fake.Notify(kVnSelectionChanged);
    // A backward drag is reported with the smaller offset first, and the repeated notification
    // adds no second report.
    EXPECT_EQ(listener.selections, (std::vector<std::pair<uint32_t, uint32_t>>{{20, 60}}));
    EXPECT_EQ(sink->made, 1);

    // The window's own call sets this selection, so the notification after it must not reach the
    // listener as the user's.
    wnd->SelectRange(5, 9);
    (void)fake.Notify(kVnSelectionChanged);
    EXPECT_EQ(listener.selections.size(), 1u);

    // A click that leaves only a caret after the user's selection clears it.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(300, 5), QPointF(300, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(fake.display, &click);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(300, 5), QPointF(300, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(fake.display, &up);
    (void)fake.Notify(kVnSelectionChanged);
    // The sink hears of the clearing because a user's selection had been reported to it before.
    EXPECT_EQ(sink->cleared, 1);
    wnd->RemoveListener(&listener);
}

TEST_F(CWndFixture, ContentOperationsTheWindowHasNoUseFor)
{
    // The details are the expected method name, so a call that ends up in the wrong method fails
    // its case.
    struct SCase {
        const char* details;
        std::function<void(CViewerTechWnd&)> op;
    };
    float zoom = 0;
    const SCase cases[] = {
        {"ScrollToExhibitLink()", [](CViewerTechWnd& w) { w.ScrollToExhibitLink(); }},
        {"PrevReportItem()", [](CViewerTechWnd& w) { w.PrevReportItem(); }},
        {"NextReportItem()", [](CViewerTechWnd& w) { w.NextReportItem(); }},
        {"Zoom()", [](CViewerTechWnd& w) { w.Zoom(2); }},
        {"GetZoom()", [&](CViewerTechWnd& w) { w.GetZoom(zoom); }},
        {"CopyActiveReportItemToClipboardWithCitation()",
         [](CViewerTechWnd& w) { w.CopyActiveReportItemToClipboardWithCitation(); }},
        {"CopyFullReportToClipboardWithCitation()", [](CViewerTechWnd& w) { w.CopyFullReportToClipboardWithCitation(); }},
        {"GetReportItems()", [](CViewerTechWnd& w) { w.GetReportItems(0); }},
        {"GetActiveReportItem()", [](CViewerTechWnd& w) { w.GetActiveReportItem(0); }},
        {"SetActiveReportItem()", [](CViewerTechWnd& w) { w.SetActiveReportItem(0); }},
    };
    // The cases run on the same window with no file open, since these operations throw whatever
    // the window's state.
    for (const SCase& c : cases)
        EXPECT_EQ(Raised([&] { c.op(*wnd); }),
                  (std::pair<std::string, std::string>{TnwAx::ITnwAxWindowBase::kNotImplemented, c.details}));
    // This one has a different text: it is left to derived classes, while those above are not
    // implemented at all.
    EXPECT_EQ(Raised([&] { wnd->CopySelectionToClipboardWithCitation(); }),
              (std::pair<std::string, std::string>{"This method must be implemented by a derived class.",
                                                   "CViewerTechWnd::CopySelectionToClipboardWithCitation()"}));

    fake.ClearMessages();
    wnd->FitToWidth();
    wnd->FitToHeight();
    wnd->ActualSize();
    std::vector<std::pair<uint32_t, uint32_t>> fits;  // flags, value
    for (const SMessage& m : fake.Of(kVwSetOption))
        fits.emplace_back(m.b, m.c);
    // The three calls set the same option flags and differ only in the value.
    EXPECT_EQ(fits, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 4}, {3, 2}, {3, 1}}));
}

TEST_F(CWndFixture, ScrollToLocationsAndAnnotations)
{
    // A location that also carries native offsets. The plain stub used first has none, and
    // scrolling to it does nothing.
    struct CNative : qvtest::LocationStub, INativeLocation {
        CNative(uint32_t s, uint32_t e) : start(s), end(e) {}
        uint32_t GetStart() const override { return start; }
        uint32_t GetEnd() const override { return end; }
        uint32_t start, end;
    };
    fake.text = std::string(100, 'r');
    fake.annotations = {{-3, 0, 1, 2, 0, "theirs"}, {42, 0, 30, 35, 0, "ours"}};
    Open();
    fake.ClearMessages();
    wnd->ScrollTo(std::make_shared<qvtest::LocationStub>());
    EXPECT_TRUE(fake.messages.empty());
    // The end offset 101 is one past the text's length of 100, so the location is refused as a
    // whole and not clamped.
    EXPECT_EQ(Raised([&] { wnd->ScrollTo(std::make_shared<CNative>(10, 101)); }),
              (std::pair<std::string, std::string>{"Invalid location information.", ""}));
    wnd->ScrollTo(std::make_shared<CNative>(10, 20));
    ASSERT_EQ(fake.Count(kVwSetSelection), 1);
    EXPECT_EQ(fake.anchor, 10u);
    EXPECT_EQ(fake.selectionEnd, 20u);

    // Found by its data, 42, and its range 30..35 becomes the selection.
    wnd->ScrollToAnnotation(42);
    EXPECT_EQ(fake.anchor, 30u);
    EXPECT_EQ(fake.selectionEnd, 35u);
    // An annotation with data -3 exists, but negative data is not found by this call.
    EXPECT_EQ(Raised([&] { wnd->ScrollToAnnotation(-3); }),
              (std::pair<std::string, std::string>{"Annotation not found.", "CViewerTechWnd::ScrollToAnnotation()"}));
}

TEST_F(CWndFixture, WordsAroundAnOffset)
{
    struct SCase {
        const char* text;
        std::function<std::string(CViewerTechWnd&)> op;
        const char* expected;
    };
    // In "the quick brown fox" the words start at 0, 4, 10 and 16, and ends are exclusive: 4 to 9
    // is "quick". Two words before 15 include the blank at 3. One word after 4 means the word at 4
    // and the next, with the blanks between them kept. An end of 20 passes the length of 19 and
    // gives no text. In "(word) next" the closing bracket is left out of the word, yet the
    // returned offset 6 lies behind it.
    const SCase cases[] = {
        {"the quick brown fox", [](CViewerTechWnd& w) { return w.GetWordsBefore(15, 2); }, " quick brown"},
        {"the quick brown fox", [](CViewerTechWnd& w) { return w.GetWordsAfter(4, 1); }, "quick brown"},
        {"the quick  brown fox", [](CViewerTechWnd& w) { return w.GetWordsAfter(4, 1); }, "quick  brown"},
        {"so don't. yes", [](CViewerTechWnd& w) { return w.GetRealWord(3, "dont"); }, "don't"},
        {"so don't.", [](CViewerTechWnd& w) { return w.GetRealWord(3, "dont"); }, "don't."},
        {"(word) next",
         [](CViewerTechWnd& w) {
             std::string text;
             const uint32_t after = w.ReadWordAt(0, text);
             return text + "|" + std::to_string(after);
         },
         "(word|6"},
        {"the quick brown fox", [](CViewerTechWnd& w) { return w.GetText(4, 9); }, "quick"},
        {"the quick brown fox", [](CViewerTechWnd& w) { return w.GetText(4, 20); }, ""},
        {"the quick brown fox", [](CViewerTechWnd& w) { return w.GetNextWordText(1, 5); }, "brown"},
    };
    for (const SCase& c : cases) {
        fake.text = c.text;
        // Opened anew for each case, so that the document's end belongs to the text just set.
        Open();
        EXPECT_EQ(c.op(*wnd), c.expected) << c.text;
    }
    // A picture's text is not range-checked.
    fake.text = "the quick brown fox";
    fake.fileType = 1500;
    Open();
    fake.ClearMessages();
    (void)wnd->GetText(4, 20);
    // The same range gave an empty text above; here the request goes through to the viewer.
    EXPECT_EQ(fake.Count(kVwGetText), 1);
}

// A window whose page information the test gives, as the extended window
// gives its own.
class CInfoWnd : public CViewerTechWnd {
public:
    using CViewerTechWnd::SetInformation;
};

// Offsets 6 to 10 lie outside the page bodies (a header).
struct CHeaderPages : IViewerTechPageInfo {
    uint16_t GetPage(uint32_t) override { return 1; }
    // In "alpha HEAD beta gamma" this covers HEAD, at 6 to 9, and the blank after it.
    bool IsOffsetInBody(uint32_t offset) override { return offset < 6 || offset > 10; }
    uint32_t GetPageCount() override { return 1; }
};

TEST(ViewerTechWndWords, WordWalksSkipTextOutsideThePageBodies)
{
    CVTScopedKitFolder folder(QV_TESTKIT_DIR);
    CFakeViewer fake;
    fake.text = "alpha HEAD beta gamma";
    CInfoWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    wnd.ViewFile("/d/w.doc");
    wnd.WaitUntilDocumentLoaded();
    CHeaderPages pages;
    struct SCase {
        bool withPages;
        int32_t n;
        uint32_t offset;
        uint32_t start;
        uint32_t end;
    };
    // Here 0 is the word at the offset and negative numbers count forward. From offset 2, -1 gives
    // "beta" (11 to 15) with the page information and "HEAD" (6 to 10) without it; -2 gives
    // "gamma" (16 to 21).
    for (const SCase& c : {SCase{true, 0, 2, 0, 5}, SCase{true, -1, 2, 11, 15}, SCase{false, -1, 2, 6, 10},
                           SCase{true, -2, 2, 16, 21}}) {
        wnd.SetInformation(nullptr, c.withPages ? &pages : nullptr);
        uint32_t start = 0, end = 0;
        EXPECT_TRUE(wnd.FindWordRange(c.n, c.offset, start, end)) << c.n;
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.start, c.end)) << c.n << " " << c.withPages;
    }
    wnd.SetInformation(nullptr, &pages);
    // GetNextWordText counts forward with positive numbers, the opposite sign to FindWordRange.
    EXPECT_EQ(wnd.GetNextWordText(1, 2), "beta");
    EXPECT_EQ(wnd.GetNextWordText(2, 2), "gamma");
    // The page information is declared after the window and destroyed before it, so it is detached
    // first.
    wnd.SetInformation(nullptr, nullptr);
}

}  // namespace
