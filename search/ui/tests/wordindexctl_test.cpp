// The word-index control over a word list of a wheel: clicks navigate by
// reference kind and notify the search box and the bus, type-ahead and the
// search box's driver, updates, hover; the search box itself; the tooltip's
// preview, its options and its place.
#include "platform/print/printers.h"
#include "print/ui/pubwiprinthandler.h"
#include "search/ui/tests/wheelfixture.h"
#include "search/ui/wiprinthandler.h"
#include "search/ui/wordindexctl.h"
#include "search/ui/wordindextip.h"
#include "search/ui/wordindexui.h"

#include "search/wordindexmanager.h"
#include "shellbase/txoptions.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "util/tests/settings_fixture.h"
#include "util/ui/historycombobox.h"
#include "util/ui/qttext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using ::testing::ElementsAre;
using wheelfixture::CWheelEngine;
using wheelfixture::ImageRow;
using wheelfixture::SWheelWord;
using wheelfixture::TextRow;
using wheelfixture::PointRow;

namespace {

// Widening to int64_t keeps the sign of the argument's own type, so equal bits can print
// differently: 0xFFFFFFFF gives 4294967295 from a uint32_t but -1 from an int32_t. The positions
// used below are small enough to read the same either way.
std::string Number(int64_t value)
{
    return std::to_string(value);
}

// Records what the control asks of its view.
class CFakeDisplay : public IWordIndexDisplayRequest {
public:
    // Reports success for whatever it is asked. The six numbers are recorded in argument order, so
    // "GoTo 3 1234 1234 0 0 4" means kind 3, a and b 1234, c and d 0, and e 4, the page.
    bool GoTo(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        calls.push_back("GoTo " + Number(kind) + " " + Number(a) + " " + Number(b) + " " + Number(c) + " " +
                        Number(d) + " " + Number(e));
        return true;
    }
    void ClearHighlights() override { calls.push_back("Clear"); }
    void SetTranscriptHighlights(const std::vector<CTranscriptPoint>& points, const std::string& word) override
    {
        std::string call = "Tx";
        for (const CTranscriptPoint& p : points)
            call += " " + Number(p.GetPacked());
        calls.push_back(call + " " + word);
    }
    void GetTranscriptHighlights(std::vector<CTranscriptPoint>&) override {}
    void SetImageHighlights(const std::vector<SWIImageHighlight>& hits, const std::string& word) override
    {
        // One entry is recorded per hit, so a call with no hits leaves no trace; ClearHighlights
        // and SetTranscriptHighlights record one entry per call whatever they are given. The text
        // highlights below work like this one.
        for (const SWIImageHighlight& h : hits)
            calls.push_back("Image " + Number(h.page) + " " + Number(h.left) + " " + Number(h.top) + " " +
                            Number(h.right) + " " + Number(h.bottom) + " " + word);
    }
    void SetTextHighlights(const std::vector<int32_t>& offsets, const std::string& word) override
    {
        for (int32_t o : offsets)
            calls.push_back("Text " + Number(o) + " " + word);
    }
    std::string GetContentFilePath() override { return path; }
    std::string GetSearchFilesFolder() override { return "/nowhere\\SearchFiles"; }

    std::vector<std::string> calls;
    std::string path = "/nowhere/item.ptx";
};

// A native document's text: each answer names what was asked.
class CFakeText : public IWordIndexVTDocumentContentRequest {
public:
    // Returns the length of the range asked for instead of real text, which lets a test see the
    // end offset that was computed: offsets 1234 to 1237 give "word3".
    std::string GetText(int32_t start, int32_t end) override { return "word" + Number(end - start); }
    // While written is empty the document agrees with the word list and the listed word comes
    // back. Setting it, as with "Dogs" for "dog", shows whether the caller uses the document's
    // form of the word.
    std::string GetWordAt(int32_t, const std::string& word) override { return written.empty() ? word : written; }
    // The index counts away from the word's line, 1 being the nearest, so lines before the word
    // are expected in falling order: before4 down to before1.
    std::string GetLineBefore(int32_t, int32_t i) override { return "before" + Number(i); }
    std::string GetLineAfter(int32_t, int32_t i) override { return "after" + Number(i); }
    std::string GetTextBeforeOnLine(int32_t) override { return "left\t"; }
    // The hex escape ends at the letter r, which is no hex digit, so this is the character 1
    // followed by "right". Together with the tab after "left" it gives the preview one unprintable
    // character on each side to turn into a blank.
    std::string GetTextAfterOnLine(int32_t) override { return "\x01right"; }
    std::string written;
};

class CFakeNotifier : public IWordSelectionNotifier {
public:
    void OnWordSelected(const std::string& text) override { words.push_back(text); }
    std::vector<std::string> words;
};

class CFakeDriver : public IWordDriverMessageInterface {
public:
    void FindWord(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class CClicks : public CEventConsumer {
public:
    // Subscribing happens on construction, so the object has to exist before the click whose event
    // it should see.
    CClicks() { Subscribe(CSimpleWordIndexControlEvent::kSource, CSimpleWordIndexControlEvent::kCode); }
    void Consume(CDrxEvent* event) override
    {
        // Events of another class are ignored. A click is kept as value, local id and item name,
        // such as "-1 42 item-42" for the item that Make creates.
        if (auto* click = dynamic_cast<CSimpleWordIndexControlEvent*>(event))
            seen.push_back(Number(click->m_nValue) + " " + Number(click->m_nLocalId) + " " + click->m_strItemName);
    }
    std::string ConsumerName() const override { return "Clicks"; }
    std::vector<std::string> seen;
};

// The control over a test engine; finds its references on screen.
template <class Base>
class CTestControl : public Base {
public:
    std::shared_ptr<CSearchSD> engine;
    // The control gets its engine through this override. While engine is null Update returns false
    // and the list stays empty, so Make sets it before updating.
    std::shared_ptr<CSearchSD> GetSearchEngine() override { return engine; }

    // A recorded hit test at (x, y): whether it selected a reference.
    bool HitAt(int x, int y)
    {
        // The point must be set before the rows are tested. Because the test is recorded, the
        // selected offset and the hit rectangle stay behind for the caller to read.
        this->SetTestPoint(x, y);
        CWindowDC window(this->GetClientWindow());
        // Both conditions are needed: a word's own line also counts as a hit, but it selects no
        // reference.
        return this->HitTestVisibleRows(window.dc(), true) == CWordIndexUI::EVisibleHit::Hit && this->m_bRefSelected;
    }
    // The first point on screen whose reference has this shown position.
    bool FindReference(uint32_t position, QPoint& at)
    {
        // Scans row by row from the top left, every line but only every second column, which is
        // enough for text several pixels wide. Success returns at once, so the recorded hit is
        // still the found reference, and callers use HitRect and BuildPreview on that basis. On
        // failure the point passed in is left unchanged.
        for (int y = 0; y < ClientHeightForTest(); ++y) {
            for (int x = 0; x < ClientWidthForTest(); x += 2) {
                if (HitAt(x, y) && this->GetSelectedOffset()->row->position == position) {
                    at = QPoint(x, y);
                    return true;
                }
            }
        }
        return false;
    }
    int ClientWidthForTest() const { return this->GetClientWindow()->width(); }
    int ClientHeightForTest() const { return this->GetClientWindow()->height(); }
    // In client coordinates, and returned by reference to the live member: a caller that goes on
    // to move the mouse or test other points must copy it first.
    const SWIRect& HitRect() const { return this->m_rcHit; }
};

class WordIndexControlTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(260, 400);
        m_parent->show();
    }
    void TearDown() override
    {
        // Controls are locals of the test body and are gone by now, so the parent widget goes
        // after them and before the settings fixture is taken down.
        m_parent.reset();
        SettingsTest::TearDown();
    }

    std::vector<SWheelWord> Words()
    {
        return {{"apple", {PointRow(3, 5, 2, 12, 5), PointRow(3, 7)}},
                {"cat", {ImageRow(2, 10, 20, 30, 40)}},
                {"dog", {TextRow(4, 1234, 3), TextRow(4, 1300, 5)}}};
    }

    // The template argument is the control class under test, which CTestControl wraps. The
    // fixture's display and notifier are handed over by address; as members of the fixture they
    // outlive the control.
    template <class Control>
    std::unique_ptr<CTestControl<Control>> Make(std::vector<SWheelWord> words, int32_t contentType = 1)
    {
        auto control = std::make_unique<CTestControl<Control>>();
        // Each engine's wheel files of its own: another's stay mapped.
        const std::string folder = m_dir.Path() + "/" + std::to_string(++m_nEngines);
        mkdir(folder.c_str(), 0700);
        control->engine = std::make_shared<CWheelEngine>(folder, words);
        EXPECT_TRUE(control->Create(&m_display, &m_notifier, SWIItem{42, "item-42"}, "title", m_parent.get(),
                                    SWIRect{}, contentType));
        // The size decides which references are on screen, and FindReference can only find those.
        // All words must fit into it without scrolling.
        control->GetWindow()->setGeometry(0, 27, 240, 360);
        control->Show(5);
        EXPECT_TRUE(control->Update(true));
        control->GetOptions()->DisplayExcludeMsg = 0;
        // Handles the events still queued by the geometry change and the show, so that the client
        // area has its final size before a test scans it.
        QApplication::processEvents();
        return control;
    }

    qvtest::TempDir m_dir;
    int m_nEngines = 0;
    std::unique_ptr<QWidget> m_parent;
    CFakeDisplay m_display;
    CFakeNotifier m_notifier;
};

TEST_F(WordIndexControlTest, ClickingAReferenceShowsItsPlace)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    ASSERT_EQ(control->GetEntryCount(), 7u);  // A apple B C cat D dog
    CClicks clicks;
    QPoint at;
    // The same values as apple's first reference in Words. Its position is both what FindReference
    // looks for and the packed point the view is expected to receive.
    const SWordWheelRow row = PointRow(3, 5, 2, 12, 5);
    ASSERT_TRUE(control->FindReference(row.position, at));
    control->OnButtonDown(at.x(), at.y());
    EXPECT_TRUE(control->IsTracking());
    control->OnButtonUp(at.x(), at.y(), false);
    EXPECT_THAT(m_notifier.words, ElementsAre("apple"));
    // The order matters as well as the content: old highlights are cleared, the new ones set, and
    // only then does the view move.
    EXPECT_THAT(m_display.calls, ElementsAre("Clear", "Tx " + Number(row.position) + " apple",
                                             "GoTo 1 " + Number(row.position) + " 0 0 0 0"));
    EXPECT_THAT(clicks.seen, ElementsAre("-1 42 item-42"));

    // The right button gives the press its feedback and nothing else.
    m_display.calls.clear();
    control->OnButtonDown(at.x(), at.y());
    control->OnButtonUp(at.x(), at.y(), true);
    EXPECT_TRUE(m_display.calls.empty());
    EXPECT_EQ(clicks.seen.size(), 1u);

    // A word's own line (apple's, under the heading A) is no target.
    const int line = QFontMetrics(control->GetBoldFont()).height();
    // The heading takes one bold line plus two pixels, so apple's line starts at line + 2, and one
    // more pixel is inside it. With a line of 16 pixels the heading covers 0 to 17 and the point
    // tested is 19.
    EXPECT_FALSE(control->HitAt(2, line + 2 + 1));
    control->OnButtonDown(2, line + 2 + 1);
    EXPECT_FALSE(control->IsTracking());
    // So the cursor is the link over a reference and the arrow there.
    control->OnMouseMove(at.x(), at.y());
    EXPECT_EQ(control->GetClientWindow()->cursor().shape(), control->GetLinkCursor().shape());
    control->OnMouseMove(2, line + 2 + 1);
    EXPECT_EQ(control->GetClientWindow()->cursor().shape(), Qt::ArrowCursor);
}

// dog's two hits are on page 4 of a document: the list shows page 4 once,
// and it leads to the page's first hit.
TEST_F(WordIndexControlTest, ADocumentPageIsOneReferenceForAllItsHits)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    QPoint first, second;
    ASSERT_TRUE(control->FindReference(1234, first));
    // The second hit must not be reachable anywhere in the client area. This scan changes the
    // recorded hit, but the click below passes its own coordinates and does not depend on it.
    EXPECT_FALSE(control->FindReference(1300, second));
    control->OnButtonDown(first.x(), first.y());
    control->OnButtonUp(first.x(), first.y(), false);
    ASSERT_FALSE(m_display.calls.empty());
    // Kind 3, page 4 as the last number. Start and end are equal because no text request is set,
    // so the length of the word in the document is unknown.
    EXPECT_EQ(m_display.calls.back(), "GoTo 3 1234 1234 0 0 4");
}

// The reference shows the printed page and line (the fourth value) and
// navigates to the shown point (the third); documents show their page.
TEST_F(WordIndexControlTest, RowsReadByKind)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    const struct {
        SWordWheelRow row;
        int32_t kind;
        uint32_t page;
        int line;
    } rows[] = {
        {PointRow(3, 5, 2, 12, 5), 1, 12, 5},  {ImageRow(2, 10, 20, 30, 40), 2, 2, -1},
        {TextRow(4, 9, 3), 3, 4, -1},       {TextRow(4, 9, 4), 4, 4, -1},
        {TextRow(6, 9, 5), 5, 6, -1},       {ImageRow(7, 1, 0xFFFE, 3, 9), 2, 7, -1},
    };
    // Only the point row has a line; the other kinds report -1. The point row must give its
    // printed page 12 rather than the page 3 it navigates to, and the last row's large top value
    // must not disturb its kind 2 or page 7.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(WIReferenceKind(r.row), r.kind);
        SWIReference reference;
        reference.row = &r.row;
        uint32_t page = 0;
        int line = 0;
        ASSERT_TRUE(control->ReadPageAndLine(&reference, page, line));
        EXPECT_EQ(page, r.page);
        EXPECT_EQ(line, r.line);
    }
    SWIReference none;
    uint32_t page = 0;
    int line = 0;
    // A reference without a row and a null reference are both refused with false instead of being
    // read.
    EXPECT_FALSE(control->ReadPageAndLine(&none, page, line));
    EXPECT_FALSE(control->ReadPageAndLine(nullptr, page, line));
}

TEST_F(WordIndexControlTest, NavigationByKind)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    CFakeText text;
    text.written = "Dogs";
    const SWordWheelRow image = ImageRow(2, 10, 20, 30, 40);
    control->NavigateToReference(image, "cat", true);
    // The highlight takes the rectangle as left, top, right, bottom, while GoTo takes top, bottom,
    // left, right and then the page: 10 20 30 40 becomes 20 40 10 30 2.
    EXPECT_THAT(m_display.calls, ElementsAre("Clear", "Image 2 10 20 30 40 cat", "GoTo 2 20 40 10 30 2"));

    // Without the document's text requests the word is not known.
    m_display.calls.clear();
    control->NavigateToReference(TextRow(4, 1234, 3), "dog", true);
    // The blank at the end of "Text 1234 " is the separator before an empty word.
    EXPECT_THAT(m_display.calls, ElementsAre("Clear", "Text 1234 ", "GoTo 3 1234 1234 0 0 4"));
    m_display.calls.clear();
    control->SetTextRequest(&text);
    control->NavigateToReference(TextRow(4, 1300, 5), "dog", false);
    // The end offset is the start plus the length of the word as the document has it: 1300 + 4 for
    // "Dogs" is 1304, where "dog" would give 1303. The last argument is false here, so no "Clear"
    // comes first.
    EXPECT_THAT(m_display.calls, ElementsAre("Text 1300 Dogs", "GoTo 5 1300 1304 0 0 4"));

    // No view: nothing, and no crash.
    CSimpleWordIndexControl lone;
    // This control was never created, so it has no display to call.
    lone.NavigateToReference(image, "cat", true);
}

TEST_F(WordIndexControlTest, TypeAheadAndTheSearchBoxDriver)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    control->OnChar('d');
    // Row 6 is dog itself; type-ahead passes over the heading D in row 5.
    EXPECT_EQ(control->GetTopRow(), 6u);
    control->OnChar('\b');
    EXPECT_EQ(control->GetPrefix(), "");
    // Backspacing to nothing goes to the top through GoToWord.
    EXPECT_EQ(control->GetTopRow(), 0u);
    control->OnChar('\b');
    EXPECT_EQ(control->GetPrefix(), "");
    for (int i = 0; i < 33; ++i)
        control->OnChar('c');
    // The prefix is kept in capitals and stops at 32 characters, so the 33rd key is dropped.
    EXPECT_EQ(control->GetPrefix(), std::string(32, 'C'));

    control->FindWord("ca");
    EXPECT_EQ(control->GetTopRow(), 4u);
    control->FindWord("b");
    // No word starts with b. The list goes to row 3, the heading C, and not to the heading B in
    // row 2.
    EXPECT_EQ(control->GetTopRow(), 3u) << "the heading after B's first letter";
    control->FindWord("");
    EXPECT_EQ(control->GetTopRow(), 0u);
    control->FindWord("zebra");
    EXPECT_EQ(control->GetTopRow(), 0u) << "nothing sorts after it: the list stays";
}

TEST_F(WordIndexControlTest, UpdatesShowTheFirstRowAndNeedAnEngine)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    // Scrolls away from the top first, otherwise the return to row 0 after the update would show
    // nothing.
    control->FindWord("dog");
    ASSERT_NE(control->GetTopRow(), 0u);
    EXPECT_TRUE(control->Update(true));
    EXPECT_EQ(control->GetTopRow(), 0u);
    // The bar counts rows, not pixels. Seven entries give a maximum of 6, so even the last row can
    // be scrolled to the top.
    EXPECT_EQ(control->GetWindow()->verticalScrollBar()->maximum(), 6);

    // The print handler takes the list, rebuilt for print (type 18), once
    // printing has installed its factory.
    EXPECT_EQ(std::unique_ptr<cui::CPubWIPrintHandler>(control->CreatePrintHandler(nullptr)), nullptr);
    // Setting a printer system returns the one it replaces, which is kept here to be put back.
    const auto printers = qvprint::SetPrinterSystem(std::make_shared<qvprint::CPdfPrinters>(
        std::vector<qvprint::CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    cui::InstallPubWIPrintHandler();
    std::unique_ptr<cui::CPubWIPrintHandler> print(control->CreatePrintHandler(nullptr));
    // The factory and the printer system are global. Both are reset before the first ASSERT below,
    // because a failing ASSERT leaves the test at once and would carry them into later tests.
    wiprint::SetPrintHandlerFactory({});
    qvprint::SetPrinterSystem(printers);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->GetDocumentTitle(), "Word Index");
    EXPECT_EQ(print->GetWordList(), control->GetWordList());
    auto* engine = dynamic_cast<CWheelEngine*>(control->engine.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->lastDocType, 18);
    EXPECT_EQ(engine->lastLocalId, 42u);
    EXPECT_EQ(control->GetEntryCount(), 7u);
    // Ends the shared manager instance here, so that none of its state reaches the tests that
    // follow.
    CSimpleWordIndexManager::DestroyInstance();

    CTestControl<CSimpleWordIndexControl> empty;
    ASSERT_TRUE(empty.Create(&m_display, nullptr, SWIItem{1, "none"}, "", m_parent.get(), SWIRect{}, 1));
    // This control has no engine and was created without a notifier. The update fails and leaves
    // no entries, yet the fonts can still be asked for.
    EXPECT_FALSE(empty.Update(true));
    EXPECT_EQ(empty.GetEntryCount(), 0u);
    EXPECT_EQ(empty.GetHeaderFont().family(), "Liberation Sans");
    EXPECT_EQ(empty.GetHoverFont().family(), "Liberation Mono");
}

// The mouse over a reference: the next move paints it as the hover; leaving
// the window clears it.
TEST_F(WordIndexControlTest, HoverFollowsTheMouse)
{
    auto control = Make<CSimpleWordIndexControl>(Words());
    QPoint at;
    ASSERT_TRUE(control->FindReference(PointRow(3, 7).position, at));
    // Copied by value right after the search, because the mouse moves below run hit tests of their
    // own and may overwrite the recorded rectangle.
    const SWIRect reference = control->HitRect();
    QWidget* client = control->GetClientWindow();
    // Two equal moves are needed: the first only makes the reference the pending hover, the second
    // paints it.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), client->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &move);
    }
    EXPECT_EQ(control->GetPaintedHover(), reference);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(client, &leave);
    EXPECT_TRUE(control->GetPaintedHover().IsEmpty());
    EXPECT_TRUE(control->GetPendingHover().IsEmpty());
}

// ---------------------------------------------------------------------------
// The search box

class SearchBoxTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(240, 100);
        m_parent->show();
    }
    void TearDown() override
    {
        m_parent.reset();
        SettingsTest::TearDown();
    }
    // The caller owns the box and deletes it within the test, before TearDown destroys the parent
    // widget.
    CWISearchComboBox* Make(const std::string& item)
    {
        auto* box = new CWISearchComboBox(item);
        EXPECT_TRUE(box->CreateSearchBox(m_parent.get(), QRect(0, 0, 240, 20), &m_driver));
        box->show();
        return box;
    }
    static void Type(CWISearchComboBox* box, int key, const QString& text)
    {
        // A press without a release is enough. The event goes to the line edit, which holds the
        // text, and sendEvent returns only after it has been handled, so results can be checked at
        // once.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box->Combo()->lineEdit(), &press);
    }

    std::unique_ptr<QWidget> m_parent;
    CFakeDriver m_driver;
};

TEST_F(SearchBoxTest, EachCharacterSearchesOnceItIsInTheBox)
{
    CWISearchComboBox* box = Make("item-1");
    EXPECT_EQ(box->HistoryKey(), "SearchComboitem-1");
    Type(box, Qt::Key_C, "c");
    Type(box, Qt::Key_A, "a");
    Type(box, Qt::Key_T, "t");
    Type(box, Qt::Key_Backspace, "\b");
    Type(box, Qt::Key_Backspace, "\b");
    Type(box, Qt::Key_Backspace, "\b");
    // Each search carries the text after the key took effect, not before. Emptying the box
    // searches too; the control answers an empty text by going back to its first row.
    EXPECT_THAT(m_driver.texts, ElementsAre("c", "ca", "cat", "ca", "c", ""));

    // Hidden, the box searches nothing.
    m_driver.texts.clear();
    box->hide();
    Type(box, Qt::Key_X, "x");
    EXPECT_TRUE(m_driver.texts.empty());
    delete box;
}

// A word clicked in the list is shown and remembered, without a search; the
// history is the item's and survives the box.
TEST_F(SearchBoxTest, ClickedWordsJoinTheItemsHistory)
{
    CWISearchComboBox* box = Make("item-2");
    for (int i = 0; i < 12; ++i)
        box->OnWordSelected("word" + std::to_string(i));
    EXPECT_EQ(FromQString(box->Combo()->currentText()), "word11");
    EXPECT_TRUE(m_driver.texts.empty());
    delete box;

    CWISearchComboBox* again = Make("item-2");
    // Twelve words were added but ten are kept, newest first: word11 down to word2.
    ASSERT_EQ(again->Combo()->count(), 10);
    EXPECT_EQ(FromQString(again->Combo()->itemText(0)), "word11");
    EXPECT_EQ(FromQString(again->Combo()->currentText()), "word11");
    // Choosing an entry searches for it.
    again->Combo()->setCurrentIndex(3);
    // Setting the index from code does not make a combo box emit activated, which stands for a
    // choice by the user, so the test emits it. Entry 3 counted from word11 is word8.
    emit again->Combo()->activated(3);
    EXPECT_THAT(m_driver.texts, ElementsAre("word8"));
    delete again;

    CWISearchComboBox* other = Make("item-3");
    EXPECT_EQ(other->Combo()->count(), 0);
    EXPECT_EQ(other->Combo()->lineEdit()->maxLength(), 100);
    delete other;
}

// ---------------------------------------------------------------------------
// The tooltip

class CMemorySessions : public CTXSessionMgr {
public:
    // Every opening hands out the same in-memory file, which this object owns. The caller gets a
    // borrowed pointer, and CloseSession clears it and counts, so a test can match openings with
    // closings.
    CTXFile* OpenSession(const std::string& path, const CTranscriptKey&) override
    {
        opened.push_back(path);
        return &file;
    }
    bool CloseSession(CTXFile*& f) override
    {
        ++closed;
        f = nullptr;
        return true;
    }
    qvtest::CMemoryTXFile file;
    std::vector<std::string> opened;
    int closed = 0;
};

std::vector<std::string> Lines(const SWIPreview& preview)
{
    std::vector<std::string> lines;
    for (const auto& line : preview.lines) {
        std::string text;
        // Bold pieces are put in brackets, so a plain string comparison checks the text and the
        // extent of the highlighted word together.
        for (const SWIPreviewPiece& piece : line)
            text += piece.bold ? "[" + piece.text + "]" : piece.text;
        lines.push_back(text);
    }
    return lines;
}

class TooltipTest : public WordIndexControlTest {
protected:
    std::unique_ptr<CTestControl<CTooltipWordIndexControl>> MakeTip(int32_t contentType, SWIPreviewOptions options)
    {
        auto control = Make<CTooltipWordIndexControl>(Words(), contentType);
        // The source reads m_options each time it is asked, so a test changes the options of a
        // living control by assigning the member. They are shared by all controls of the test.
        control->SetPreviewOptionsSource([this] { return m_options; });
        m_options = options;
        return control;
    }
    SWIPreviewOptions m_options;
};

TEST_F(TooltipTest, NativeDocumentLinesRoundTheWord)
{
    auto control = MakeTip(kWIContentNative, {true, false, 1});
    QPoint at;
    ASSERT_TRUE(control->FindReference(1234, at));
    // The preview is built for the reference selected by the last recorded hit, which is why
    // FindReference comes first. Without a text request there is nothing to quote.
    EXPECT_THAT(Lines(control->BuildPreview()), ElementsAre("[Text Unavailable]"));

    CFakeText text;
    control->SetTextRequest(&text);
    // Blanks for what is neither a letter, a punctuation mark nor a digit.
    EXPECT_THAT(Lines(control->BuildPreview()), ElementsAre("left [word3] right"));
    m_options.numLines = 10;
    // Of ten lines, four come before the word's line and five after it; the transcript preview in
    // the next test divides them the other way round.
    EXPECT_THAT(Lines(control->BuildPreview()),
                ElementsAre("before4", "before3", "before2", "before1", "left [word3] right", "after1", "after2",
                            "after3", "after4", "after5"));
}

TEST_F(TooltipTest, ImagesAndTranscripts)
{
    auto image = MakeTip(kWIContentImage, {true, false, 3});
    QPoint at;
    ASSERT_TRUE(image->FindReference(ImageRow(2, 10, 20, 30, 40).position, at));
    EXPECT_THAT(Lines(image->BuildPreview()), ElementsAre("[Image]"));

    CMemorySessions sessions;
    for (uint32_t p = 0; p < 4; ++p) {
        std::vector<std::string> lines;
        for (int n = 1; n <= 9; ++n)
            lines.push_back("p" + std::to_string(p) + "l" + std::to_string(n) + " apple pie");
        // The point's page counts from 0, so page 3 is the fourth page added and its texts start
        // with p3.
        sessions.file.AddPage(p + 1, lines);
    }
    CTXSessionMgr* before = SetSessionManager(&sessions);
    auto transcript = MakeTip(kWIContentTranscript, {true, false, 10});
    ASSERT_TRUE(transcript->FindReference(PointRow(3, 5, 2, 12, 5).position, at));
    // Ten lines: five before the point's line, four after, the word bold
    // from the point's column.
    EXPECT_THAT(Lines(transcript->BuildPreview()),
                ElementsAre("p2l9 apple pie", "p3l1 apple pie", "p3l2 apple pie", "p3l3 apple pie", "p3l4 apple pie",
                            "p3[l5 ap]ple pie", "p3l6 apple pie", "p3l7 apple pie", "p3l8 apple pie",
                            "p3l9 apple pie"));
    EXPECT_THAT(sessions.opened, ElementsAre(m_display.path));
    EXPECT_EQ(sessions.closed, 1);
    // The manager set above is a local of this test, so the global pointer must be put back before
    // it goes out of scope.
    SetSessionManager(before);
}

TEST_F(TooltipTest, ShownBesideTheReferenceOnlyWhenThePreviewIsOn)
{
    auto control = MakeTip(kWIContentImage, {false, false, 2});
    QPoint at;
    ASSERT_TRUE(control->FindReference(ImageRow(2, 10, 20, 30, 40).position, at));
    QWidget* client = control->GetClientWindow();
    const QPoint screen = client->mapToGlobal(at);
    // A fixed work area makes the placement independent of the screen the test runs on.
    control->workArea = [] { return QRect(0, 0, 4000, 3000); };
    control->ShowTipAt(screen.x(), screen.y());
    EXPECT_FALSE(control->GetTipWindow()->IsShown());

    m_options.showPreview = true;
    control->ShowTipAt(screen.x(), screen.y());
    ASSERT_TRUE(control->GetTipWindow()->IsShown());
    QWidget* tip = control->GetTipWindow()->GetTip();
    const SWIRect hit = control->HitRect();
    const QPoint hitTopLeft = client->mapToGlobal(QPoint(hit.left, hit.top));
    // The tip stands two pixels right of the reference, level with its top.
    EXPECT_EQ(tip->pos(), QPoint(hitTopLeft.x() + hit.Width() + 2, hitTopLeft.y()));
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(tip->testAttribute(Qt::WA_ShowWithoutActivating));

    // Near the right edge of the work area it goes to the reference's left.
    control->workArea = [&] { return QRect(0, 0, hitTopLeft.x() + hit.Width() + 10, 3000); };
    // Only ten pixels remain to the right of the reference, eight after the gap, which is too
    // little for the tip. It flips over, and its right edge then ends two pixels before the
    // reference.
    control->ShowTipAt(screen.x(), screen.y());
    tip = control->GetTipWindow()->GetTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->x() + tip->width(), hitTopLeft.x() - 2);

    // A key hides it at once.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(control->GetWindow(), &key);
    EXPECT_FALSE(control->GetTipWindow()->IsShown());
}

// The record's timers: a rest shows after the delay; while shown or just
// after, the next reference shows at once; leaving the control hides.
TEST_F(TooltipTest, TheRecordsTimers)
{
    struct CHandler : CTipHandler {
        int shows = 0;
        CTipWindow* record = nullptr;
        void ShowTipAt(int x, int y) override
        {
            ++shows;
            // The area is ten pixels square around the mouse: at (100, 100) it covers 95 to 104 in
            // both directions. Moving outside it ends the current tip.
            record->Show("", nullptr, x, y, QRect(x - 5, y - 5, 10, 10));
        }
        void PaintTip(QWidget*, QPainter&) override {}
        void MeasureTip(QWidget*) override {}
        void PlaceTip(QWidget*) override {}
    } handler;
    CTipWindow record(nullptr);
    // Handler and record need each other, so the link back is set once both exist and before any
    // event can ask for a tip.
    handler.record = &record;
    bool over = true;
    record.ownerActive = [] { return true; };
    // Captured by reference, so assigning over later decides what the record believes is under the
    // mouse.
    record.controlUnder = [&](const QPoint&) { return over; };
    QWidget control;
    record.Attach(&handler, &control);

    record.OnMouseMove(QPoint(100, 100));
    EXPECT_TRUE(record.IsTimerRunning(CTipWindow::kShowTimer));
    EXPECT_FALSE(record.IsShown());
    // The timer is fired by hand, so the test neither waits for the delay nor depends on an event
    // loop.
    record.OnTimer(CTipWindow::kShowTimer);
    EXPECT_TRUE(record.IsShown());
    EXPECT_EQ(handler.shows, 1);
    // Out of the area: gone, and the next place shows at once.
    record.OnMouseMove(QPoint(200, 100));
    EXPECT_TRUE(record.IsShown());
    EXPECT_EQ(handler.shows, 2);
    EXPECT_EQ(record.GetArea(), QRect(195, 95, 10, 10));
    over = false;
    record.OnMouseMove(QPoint(300, 100));
    EXPECT_FALSE(record.IsShown());
    // Leaving the control also ends the recently shown state, in which the next reference would
    // have its tip at once.
    EXPECT_FALSE(record.IsRecentlyShown());
}

}  // namespace
