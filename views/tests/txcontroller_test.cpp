// The transcript controllers and toolbars: the hooks the program puts into
// the display control (fonts, margin, labels, hits, links, signatures, the
// video highlight), the toolbars' page indicator and zoom steps, and the
// viewer's find and selection announcements. Pixels are sampled from the
// control's rendered frame.
#include "views/txcontroller.h"
#include "views/tests/captureclipboard.h"
#include "views/tests/linkset.h"
#include "txview/txlinks.h"
#include "views/txtoolbar.h"
#include "views/txwnd.h"
#include "txcontrol/txzoombox.h"
#include "views/viewertxui.h"

#include "bundle/translinks.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/tests/reporthook.h"
#include "shell/appmanager.h"
#include "shell/contentfinddlg.h"
#include "shell/contentid.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "shellbase/txoptions.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "transcript/txtext.h"
#include "transcript/txpage.h"
#include "util/tests/settings_fixture.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// Before the suite's QApplication exists: zoom 100 is 16 pixels.
[[maybe_unused]] const int g_controllerDpi = setenv("QT_FONT_DPI", "96", 1);

// Closing only forgets the pointer. The file is a member of the fixture, so a manager that deleted
// it would free memory that was never allocated by itself.
class ControllerSessionMgr : public CTXSessionMgr {
public:
    bool CloseSession(CTXFile*& file) override
    {
        file = nullptr;
        return true;
    }
};

// Answers the control's question for hits from a list the test fills. It reports a hit on the
// lines of its start and end only, so a hit over three lines would be missing on the middle one.
class Hits : public ITranscriptSearchHitProvider {
public:
    bool GetSearchHitsOnLine(int32_t, std::vector<CTranscriptRange>& out, uint32_t page, uint32_t line) override
    {
        for (const CTranscriptRange& hit : hits) {
            // An all-zero start marks a point hit, which has just a place and no length. Its end
            // then stands for both.
            const CTranscriptPoint s = hit.GetStart().GetPacked() == 0 ? hit.GetEnd() : hit.GetStart();
            const CTranscriptPoint e = hit.GetEnd();
            if ((s.GetPage() == page && s.GetLine() == line) || (e.GetPage() == page && e.GetLine() == line))
                out.push_back(hit);
        }
        // True means the question was answered; a line without hits gives true and adds nothing to
        // out.
        return true;
    }
    std::vector<CTranscriptRange> hits;
};

// Keeps each page report, so that a test can read the last one after painting.
class UiCmd : public ITxUiCmd {
public:
    void PageInfoChanged(int a, int b, int c, int d) override { reports.push_back({a, b, c, d}); }
    void TextSelected(const CTranscriptRange&, const CTranscriptPoint&) override {}
    std::vector<std::array<int, 4>> reports;
};

// Records the events of one type with the codes given. Only codes gets an entry for each event.
// The other lists grow with their own kind of event, so their indexes need not agree with those of
// codes.
class Listener : public CEventConsumer {
public:
    Listener(int32_t type, std::vector<int32_t> codes)
    {
        for (int32_t code : codes)
            Subscribe(type, code);
    }
    std::string ConsumerName() const override { return "Listener"; }
    void Consume(CDrxEvent* event) override
    {
        codes.push_back(event->GetCode());
        if (auto* open = dynamic_cast<COpenPaneItemEvent*>(event)) {
            ids.push_back(open->GetContentId().GetIdText());
            types.push_back(open->GetDataType());
        }
        if (auto* zoom = dynamic_cast<CTxZoomEvent*>(event))
            kinds.push_back(zoom->m_kind);
        // The whole event is copied, so a test can look at it after the sender is done with it.
        if (auto* selection = dynamic_cast<CViewerSelectionEvent*>(event))
            selections.push_back(*selection);
    }
    std::vector<int32_t> codes;
    std::vector<std::string> ids;
    std::vector<int32_t> types;
    std::vector<int32_t> kinds;
    std::vector<CViewerSelectionEvent> selections;
};

// Sets up a transcript in memory, a session manager that leaves it alone and a parent window. A
// test adds pages first and then opens a control with Open() or, in ViewerTest, OpenViewer().
class TxControllerTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_previous = SetSessionManager(&manager);
        parent.resize(900, 700);
    }
    void TearDown() override
    {
        // The controls go first, while the file, the parent window and this fixture's session
        // manager are still in place.
        ui.reset();
        viewer.reset();
        SetSessionManager(m_previous);
        // The options are shared by the whole program. Dropping them here keeps a changed setting
        // from reaching the next test.
        COptionsController::DestroyInstance();
        SettingsTest::TearDown();
    }

    // Pages of lines "alpha bravo charlie n" numbered 1..lines, printed
    // numbers from firstNumber.
    void AddPages(int count, int lines, uint32_t firstNumber = 1)
    {
        // A page's index and its printed number differ: AddPages(3, 25, 7) makes the indexes 0 to
        // 2 with the printed numbers 7 to 9.
        for (int p = 0; p < count; ++p) {
            std::vector<std::string> texts;
            for (int i = 1; i <= lines; ++i)
                texts.push_back("alpha bravo charlie " + std::to_string(i));
            file.AddPage(firstNumber + uint32_t(p), texts);
        }
    }

    CBaseTxUI& Open(std::vector<CTxLinkPosition> links = {})
    {
        auto set = qvtest::LinkSetOf(links);
        // The new control is built before the old one is released. The lambda holds the link set
        // by shared pointer, so the set lives as long as the control may ask for it.
        ui = std::make_unique<CBaseTxUI>(options, CContentId(4, "TX-GUID"), &hits, &file, &cmd,
                                         [set](const CContentId&) { return set; });
        ui->Create(&parent, &file, "", QRect(0, 0, 700, 500), 0, 0, 0);
        ui->Show(true);
        return *ui;
    }

    // Makes the control draw now, without an event loop: grab() forces the paint, and the picture
    // returned is the control's own frame.
    QImage Paint(CTranscriptUI& control)
    {
        control.Invalidate(true);
        control.GetClientWidget()->grab();
        return control.GetFrame();
    }

    // Prefers ui and otherwise uses viewer without a check, so one of them must be open before
    // W(), H(), TextX() or RowY() is called.
    const CBaseTxUI& Current() const { return ui ? *ui : *viewer; }
    int W() const { return Current().GetCharWidth(); }
    int H() const { return Current().GetLineHeight(); }
    // Left edge of column 0 of the text.
    int TextX() const { return 8 * W() + 10; }
    // Top of the row of a line on the first page (lines from 1).
    int RowY(int line) const { return (line - 1) * H(); }

    // Declared first, so the variable is set before the options and the controls below are
    // constructed.
    qvtest::ScopedEnv m_xml{"QUOVELLA_XML_DIR", QV_XML_DIR};
    ControllerSessionMgr manager;
    qvtest::CMemoryTXFile file;
    std::shared_ptr<CTXOptions> options = std::make_shared<CTXOptions>();
    Hits hits;
    UiCmd cmd;
    QWidget parent;
    std::unique_ptr<CBaseTxUI> ui;
    std::unique_ptr<CViewerTxUI> viewer;

private:
    CTXSessionMgr* m_previous = nullptr;
};

// Counts exact matches and leaves alpha out of the comparison. The rectangle is clipped to the
// frame, so one that lies outside counts 0 and does not read beyond the picture.
int CountColour(const QImage& frame, const QRect& rect, QRgb colour)
{
    int count = 0;
    const QRect r = rect.intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((frame.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++count;
    return count;
}

// Counts dark pixels of whatever colour. Smoothed glyph edges are mostly lighter than 100, so the
// result is a measure of how much text there is, not an exact size.
int Ink(const QImage& frame, const QRect& rect)
{
    int count = 0;
    const QRect r = rect.intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(frame.pixel(x, y)) < 100)
                ++count;
    return count;
}

TEST_F(TxControllerTest, LayoutAndFontsFollowTheScreen)
{
    AddPages(2, 25);
    CBaseTxUI& control = Open();
    EXPECT_EQ(QFontInfo(control.GetNormalFont()).pixelSize(), 16);
    EXPECT_EQ(QFontInfo(control.GetNormalFont()).family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(QFontInfo(control.GetBoldFont()).weight(), QFont::Black);
    EXPECT_EQ(QFontInfo(control.GetSlantFont()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(control.GetTextIndentValue(), 10);
    EXPECT_FALSE(control.GetPageSeparator());
    // Timestamps off: five digits of page number, text left at 8 cells.
    EXPECT_EQ(control.GetPageNumberDigits(), 5);
    EXPECT_EQ(control.GetTextLeft(W()), 8 * W());
    control.SetZoom(150);
    EXPECT_EQ(QFontInfo(control.GetNormalFont()).pixelSize(), 24);
    // A zoom of 0 would give a font without height. It is raised to the lowest step, 10, and the
    // line height stays above zero.
    control.SetZoom(0);
    EXPECT_EQ(control.GetZoom(), 10);
    EXPECT_GT(control.GetLineHeight(), 0);
}

TEST_F(TxControllerTest, SettingsComeFromTheDisplayOptions)
{
    AddPages(1, 5);
    CBaseTxUI& control = Open();
    CTranscriptDisplayOptions* display = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    struct Case {
        int32_t stored;
        int expected;
        int32_t storedAfter;
    };
    // The stored modes 0 and 3 change places on the way to the control, while 1, 2 and 4 pass
    // unchanged. An unknown 9 reads as 3, and the stored value is put back to 0.
    for (const Case& c : {Case{3, 0, 3}, Case{0, 3, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{4, 4, 4}, Case{9, 3, 0}}) {
        display->BoldMode = c.stored;
        // The getter has to be called before the stored value is compared, because reading is what
        // repairs an unknown mode.
        EXPECT_EQ(control.GetBolding(), c.expected) << c.stored;
        EXPECT_EQ(display->BoldMode, c.storedAfter) << c.stored;
    }
    // The options are changed while the control is open, so the answers below show that it asks
    // for them each time and keeps no copy from its creation.
    display->IncludePageLine = false;
    display->IncludeCitation = true;
    display->ShowTimeStamps = true;
    EXPECT_EQ(control.GetCopyNums(), 0);
    EXPECT_EQ(control.GetCopyCite(), 1);
    EXPECT_TRUE(control.IsShowTimestamps());
}

// The window's Copy (Edit > Copy, Ctrl+C) ends each copied line with a line
// break, numbered or not; the embedding interface's copy joins the lines
// with a blank as before.
TEST_F(TxControllerTest, CopyCommandKeepsEachLineOnItsOwnLine)
{
    qvtest::CaptureClipboard clipboard;
    // The clipboard is shared by the whole program, so the previous one is kept and put back at
    // the end.
    ITXClipboard* before = SetTXClipboard(&clipboard);
    AddPages(1, 5);
    CBaseTxUI& control = Open();
    CTranscriptDisplayOptions* display = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    display->IncludeCitation = false;
    control.SetSelection(CTranscriptRange(CTranscriptPoint(0, 2, 0), CTranscriptPoint(0, 3, 255)));

    struct Row {
        bool numbers;
        const char* lines;  // what follows the first selected line's text
    };
    for (const Row& row : {Row{true, "alpha bravo charlie 2\r\n 3   alpha bravo charlie 3"},
                           Row{false, "alpha bravo charlie 2\r\nalpha bravo charlie 3"}}) {
        SCOPED_TRACE(row.numbers);
        display->IncludePageLine = row.numbers;
        // Cleared for each row, so that text copied for the row before cannot satisfy the search.
        clipboard.text.clear();
        control.CopySelectionCommand();
        EXPECT_NE(clipboard.text.find(row.lines), std::string::npos) << clipboard.text;
        // A blank after the first line's text would mean that the lines had been joined.
        EXPECT_EQ(clipboard.text.find("charlie 2 "), std::string::npos) << clipboard.text;
    }
    control.CopySelection(false, 0);
    EXPECT_NE(clipboard.text.find("alpha bravo charlie 2 alpha bravo charlie 3"), std::string::npos) << clipboard.text;
    SetTXClipboard(before);
}

TEST_F(TxControllerTest, MarginTintPageLabelAndVisiblePages)
{
    AddPages(3, 25, 7);
    CBaseTxUI& control = Open();
    const QImage frame = Paint(control);
    // The margin is tinted, the text area white.
    EXPECT_EQ(frame.pixel(3, RowY(3) + 2) & 0xFFFFFF, CBaseTxUI::kMarginTint & 0xFFFFFF);
    // The text is 21 cells long, so x = 650 lies well to its right, and only the background is
    // sampled.
    EXPECT_EQ(frame.pixel(650, RowY(3) + 2) & 0xFFFFFF, 0xFFFFFFu);
    // "7:1" on the page's first line reaches further left than the plain "2".
    const QRect firstLabel(0, RowY(1), 5 * W(), H());
    const QRect secondLabel(0, RowY(2), 5 * W(), H());
    EXPECT_GT(Ink(frame, firstLabel), Ink(frame, secondLabel) + 10);
    // The window hears of the printed numbers: first visible, last visible,
    // the transcript's first and last.
    ASSERT_FALSE(cmd.reports.empty());
    // The second entry, the last visible page, is left out because it depends on how many lines
    // fit into the window.
    EXPECT_EQ(cmd.reports.back()[0], 7);
    EXPECT_EQ(cmd.reports.back()[2], 7);
    EXPECT_EQ(cmd.reports.back()[3], 9);
}

// Going to a printed page finds its index the way the page labels name
// it, over a gap in the numbering too (never by counting from the first).
TEST_F(TxControllerTest, GoingToAPrintedPageFindsItsIndex)
{
    // The numbers 3 to 8 are missing, so the printed page 9 has index 2. Counting from the first
    // page would give index 8, past the end of six pages.
    for (uint32_t number : {1u, 2u, 9u, 10u, 11u, 12u})
        file.AddPage(number, std::vector<std::string>(25, "alpha bravo"));
    CBaseTxUI& control = Open();
    struct Row {
        uint32_t number;
        bool found;
        int shown;  // a printed number then on screen
    };
    // The order matters, since each row starts from the view the last one left. Page 5 does not
    // exist, so the next higher one, 9, is shown. Nothing follows 13, so the call fails and page
    // 11 stays on screen.
    for (const Row& row : {Row{9, true, 9}, Row{2, true, 2}, Row{5, true, 9}, Row{11, true, 11}, Row{13, false, 11}}) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(control.GoToPageNumber(TxPageNumber(row.number)), row.found);
        Paint(control);
        int first = 0, last = 0;
        control.GetVisiblePageNumbers(first, last);
        // More than one page can be on screen, so the page wanted has to lie between the first and
        // the last one, not at the top.
        EXPECT_LE(first, row.shown);
        EXPECT_GE(last, row.shown);
    }
}

TEST_F(TxControllerTest, SearchHitsPaintGreyBehindTheirWords)
{
    AddPages(1, 10);
    // A point hit at "bravo" (column 6) of line 2; a range from line 4
    // column 12 to line 5 column 5.
    hits.hits = {CTranscriptRange(CTranscriptPoint(), CTranscriptPoint(0, 2, 6)),
                 CTranscriptRange(CTranscriptPoint(0, 4, 12), CTranscriptPoint(0, 5, 5))};
    CBaseTxUI& control = Open();
    const QImage frame = Paint(control);
    const QRgb grey = 0xC0C0C0;
    // Sampled on the cells' top pixel row, above the glyphs.
    auto greyIn = [&](int line, int firstColumn, int columns) {
        return CountColour(frame, QRect(TextX() + firstColumn * W(), RowY(line), columns * W(), 1), grey);
    };
    // The word "bravo" (columns 6-10) and nothing past it.
    EXPECT_GT(greyIn(2, 6, 5), 0);
    // A point hit gives only the word's first column, so the control finds the end itself: 6 + 5
    // letters puts the last grey cell at column 10.
    EXPECT_GT(greyIn(2, 10, 1), 0);
    EXPECT_EQ(greyIn(2, 11, 8), 0);
    EXPECT_EQ(greyIn(2, 0, 6), 0);
    // The two-line hit on both lines, from its start and up to its end.
    EXPECT_GT(greyIn(4, 12, 4), 0);
    EXPECT_EQ(greyIn(4, 0, 12), 0);
    EXPECT_GT(greyIn(5, 0, 5), 0);
    EXPECT_EQ(greyIn(5, 5, 10), 0);
    EXPECT_EQ(greyIn(3, 0, 20), 0);
}

TEST_F(TxControllerTest, LinksAreUnderlinedAndOpenTheirExhibit)
{
    AddPages(1, 10);
    CBaseTxUI& control = Open({{0, 3, 6, 0, 3, 11, "EX-7"}});
    const QImage frame = Paint(control);
    const QRgb blue = 0x0000FF;
    // The underline takes the last pixel row of the font's height, counted from the top of the
    // link's row.
    const int underline = RowY(3) + control.GetTextMetrics().tmHeight - 1;
    auto blueOn = [&](int row, int firstColumn, int columns) {
        return CountColour(frame, QRect(TextX() + firstColumn * W(), row, columns * W(), 1), blue);
    };
    // The count is exact: five whole cells without a gap. The link's end column 11 is not part of
    // it.
    EXPECT_EQ(blueOn(underline, 6, 5), 5 * W());
    EXPECT_EQ(blueOn(underline, 12, 5), 0);
    EXPECT_EQ(blueOn(underline, 0, 5), 0);
    // The letters are blue as well. The height of H() - 1 leaves the row's last pixel line out.
    EXPECT_GT(CountColour(frame, QRect(TextX() + 6 * W(), RowY(3), 5 * W(), H() - 1), blue), 0);

    Listener opened(25100, {21});
    const int y = RowY(3) + H() / 2;
    // On the link: the exhibit's tab is asked for, no selection starts.
    control.HandleLButtonDown(TextX() + 7 * W() + 2, y, kMkLButton);
    // Capture is taken when a press starts a selection, so its absence shows that the click was
    // used up by the link.
    EXPECT_FALSE(control.HasCapture());
    EXPECT_EQ(opened.ids, std::vector<std::string>{"EX-7"});
    EXPECT_EQ(opened.types, std::vector<int32_t>{1});
    // Just after the end column: an ordinary press.
    control.HandleLButtonDown(TextX() + 12 * W() + 2, y, kMkLButton);
    EXPECT_TRUE(control.HasCapture());
    // Ends the drag the ordinary press began, before the list of opened exhibits is read once
    // more.
    control.OnLButtonUp();
    EXPECT_EQ(opened.ids.size(), 1u);
}

// A link is drawn in its row's own character cells: outside the link's
// cells the row's pixels are those of the row without the link, at every
// zoom (the text after a link is not pushed right, the underline does not
// run past it).
TEST_F(TxControllerTest, LinkedRowsKeepTheirCharacterCells)
{
    AddPages(1, 10);
    // Line 3 "alpha bravo charlie 3", linked from inside "bravo" to inside
    // "charlie": columns 7 to 16, "ravo char".
    const int first = 7, end = 16;
    for (int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        auto paint = [&](std::vector<CTxLinkPosition> links) {
            // Open() replaces ui, so after both calls ui is the linked control, and W(), H() and
            // RowY() below measure that one at this zoom.
            CBaseTxUI& control = Open(std::move(links));
            control.SetZoom(zoom);
            return Paint(control);
        };
        const QImage plain = paint({});
        const QImage linked = paint({{0, 3, first, 0, 3, end, "EX-7"}});
        // The pixels are compared by the same coordinates, so pictures of different sizes would
        // make the loop meaningless.
        ASSERT_EQ(plain.size(), linked.size());
        const QRect row(0, RowY(3), plain.width(), H());
        CBaseTxUI& control = *ui;
        // The left edge is asked of the control, so the sum holds at zoom 150 as well as at 100.
        // TextX() has the indent fixed at 10.
        const int textX = control.GetTextLeft(W()) + control.GetTextIndentValue();
        const int linkLeft = textX + first * W(), linkRight = textX + end * W();
        // Every differing pixel is counted, but only the first three outside the link are reported
        // by place, so one shifted row does not flood the output.
        int differing = 0, inside = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                const bool same = plain.pixel(x, y) == linked.pixel(x, y);
                // The right edge is not part of the link: from column 7 to column 16 there are 9
                // cells.
                if (x >= linkLeft && x < linkRight)
                    inside += same ? 0 : 1;
                else if (!same && ++differing <= 3)
                    ADD_FAILURE() << "pixel differs outside the link at " << x << "," << y;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inside, 0);  // the link itself is drawn
        // The underline fills the link's cells exactly.
        const int underline = RowY(3) + H() - 1;
        EXPECT_EQ(CountColour(linked, QRect(linkLeft, underline, linkRight - linkLeft, 1), 0x0000FF),
                  linkRight - linkLeft);
    }
}

TEST_F(TxControllerTest, RightButtonMenusFollowWhatLiesUnderThePoint)
{
    AddPages(1, 10);
    // The menus the controller would track, in order.
    class MenuUi : public CBaseTxUI {
    public:
        using CBaseTxUI::CBaseTxUI;
        // Takes the place of the real menu, which would wait for the user. The 0 stands for no
        // command chosen, so nothing is run afterwards.
        int TrackContextMenu(int menu, const QPoint&) override
        {
            menus.push_back(menu);
            return 0;
        }
        std::vector<int> menus;
    };
    auto set = qvtest::LinkSetOf({{0, 3, 6, 0, 3, 11, "EX-7"}});
    MenuUi control(options, CContentId(4, "TX-GUID"), &hits, &file, &cmd, [set](const CContentId&) { return set; });
    control.Create(&parent, &file, "", QRect(0, 0, 700, 500), 0, 0, 0);
    control.Show(true);
    QWidget* client = control.GetClientWidget();
    // Sends a real mouse event to the client widget. On a release the set of buttons still held is
    // empty, because Qt describes the state after the event.
    auto click = [client](QEvent::Type type, int x, int y) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, client->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &event);
    };
    // W() and TextX() cannot be used here, since this control is neither ui nor viewer, so its
    // measures are taken directly.
    const int w = control.GetCharWidth(), h = control.GetLineHeight(), textX = 8 * w + 10;
    const int onLink = textX + 7 * w + 2;
    // On a link: the link's menu, on the press and again on the release.
    click(QEvent::MouseButtonPress, onLink, 2 * h + 2);
    click(QEvent::MouseButtonRelease, onLink, 2 * h + 2);
    EXPECT_EQ(control.menus, (std::vector<int>{8147, 8147}));
    // Plain text with nothing selected: no menu.
    control.menus.clear();
    click(QEvent::MouseButtonPress, textX + 2, 5 * h + 2);
    click(QEvent::MouseButtonRelease, textX + 2, 5 * h + 2);
    EXPECT_TRUE(control.menus.empty());
    // Inside the selection: the selected text's menu.
    control.SetSelection(CTranscriptRange(CTranscriptPoint(0, 6, 0), CTranscriptPoint(0, 6, 10)));
    // Only the release is sent, so a single menu is expected, where the link above gave two.
    click(QEvent::MouseButtonRelease, textX + 2 * w + 2, 5 * h + 2);
    EXPECT_EQ(control.menus, (std::vector<int>{8149}));
}

TEST_F(TxControllerTest, MarginClicksSelectNothing)
{
    AddPages(1, 10);
    CBaseTxUI& control = Open();
    // The margin is 8 cells wide, so 2 * W() is inside it. The drag goes down three lines, enough
    // to select something if it had begun in the text.
    control.HandleLButtonDown(2 * W(), RowY(2) + 2, kMkLButton);
    control.OnMouseMove(2 * W(), RowY(5) + 2, kMkLButton);
    control.OnLButtonUp();
    EXPECT_FALSE(control.HasSelection());
    // In the text the same drag selects.
    control.HandleLButtonDown(TextX() + 2, RowY(2) + 2, kMkLButton);
    control.OnMouseMove(TextX() + 40, RowY(5) + 2, kMkLButton);
    control.OnLButtonUp();
    EXPECT_TRUE(control.HasSelection());
}

TEST_F(TxControllerTest, AClickOnASignedPageOpensTheSignatureDialogADragDoesNot)
{
    AddPages(2, 10);
    // Set before the control is opened, so the signature is there whenever the control asks for
    // the extra data.
    file.fillAux = [](CTXAuxData& aux) {
        aux.dwFlags = kTXFlagSigned;
        aux.SignatureCount = 1;
        aux.wExtraIndex = 1;  // the signature's page: the second
    };
    CBaseTxUI& control = Open();
    // The signature dialogs opened, and whether each offered the
    // certificate page (not from the display).
    std::vector<bool> certificatePage;
    // The hook answers each dialog in place of the user, so the click below returns instead of
    // waiting.
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* shown = dynamic_cast<CSignatureDlg*>(&dialog);
        EXPECT_NE(shown, nullptr);
        if (shown != nullptr)
            certificatePage.push_back(shown->CertificateButton()->isEnabled());
        return int(QDialog::Accepted);
    });
    const int onSigned = 10 * H() + 3 * H() + 2;
    control.HandleLButtonDown(TextX() + 5, onSigned, kMkLButton);
    control.OnLButtonUp();
    // One dialog was opened, and its certificate button was disabled.
    EXPECT_EQ(certificatePage, std::vector<bool>{false});

    control.HandleLButtonDown(TextX() + 5, onSigned, kMkLButton);
    // The same press followed by a move is a selection, so the release must not count as a click.
    // The list keeps its one entry.
    control.OnMouseMove(TextX() + 80, onSigned + 2 * H(), kMkLButton);
    control.OnLButtonUp();
    EXPECT_TRUE(control.HasSelection());
    EXPECT_EQ(certificatePage.size(), 1u);
    // The unsigned page: nothing.
    control.HandleLButtonDown(TextX() + 5, RowY(2), kMkLButton);
    control.OnLButtonUp();
    EXPECT_EQ(certificatePage.size(), 1u);
}

TEST_F(TxControllerTest, VideoHighlightRange)
{
    AddPages(3, 25);
    CBaseTxUI& control = Open();
    struct Case {
        uint32_t page, line, half;
        CTranscriptPoint start, end;
    };
    const std::vector<Case> cases = {
        {1, 10, 2, {1, 8, 0}, {1, 12, 255}},
        {1, 2, 3, {0, 24, 0}, {1, 5, 255}},     // starts on the page before
        {0, 1, 2, {0, 1, 0}, {0, 3, 255}},      // nothing before the first page
        {1, 24, 3, {1, 21, 0}, {2, 2, 255}},    // runs onto the next page
        {2, 25, 4, {2, 21, 0}, {2, 25, 255}},   // stops at the last line
    };
    for (const Case& c : cases) {
        control.HighlightVideoLines(c.page, c.line, c.half);
        EXPECT_TRUE(control.IsVideoHighlightOn());
        EXPECT_EQ(control.GetVideoHighlight().GetStart(), c.start) << c.page << ":" << c.line;
        EXPECT_EQ(control.GetVideoHighlight().GetEnd(), c.end) << c.page << ":" << c.line;
    }
    control.HighlightVideoLines(0, 0, 0);
    EXPECT_FALSE(control.IsVideoHighlightOn());

    // Drawn over the first line of the range, text left visible.
    control.HighlightVideoLines(0, 3, 0);
    // RowY() counts from the top of the first page, so the view is brought there before the frame
    // is sampled.
    control.GoToPageLine(0, 0, true, true);
    const QImage frame = Paint(control);
    const QRect row(TextX() + 25 * W(), RowY(3) + 2, 10 * W(), H() - 4);
    EXPECT_GT(CountColour(frame, row, CBaseTxUI::kVideoHighlight), 0);
    EXPECT_EQ(CountColour(frame, QRect(TextX() + 25 * W(), RowY(5) + 2, 10 * W(), H() - 4),
                          CBaseTxUI::kVideoHighlight),
              0);
}

// --- toolbars ---

class ToolBarCmd : public ITxToolBarCmd, public CCmdTarget {
public:
    // Records the number and does not move anything, so the test sees what the toolbar asked for.
    void GoToPageNumber(TxPageNumber number) override { pages.push_back(number.value); }
    std::vector<uint32_t> pages;
};

class TxToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zoom is shared by the whole program. It is set before and after each test, so the
        // result does not depend on the order in which they run.
        SetTranscriptZoom(100);
        parent.resize(900, 100);
    }
    void TearDown() override { SetTranscriptZoom(100); }
    QWidget parent;
    ToolBarCmd cmd;
};

TEST_F(TxToolBarTest, PageIndicatorAndGoToPage)
{
    CMainTranscriptToolBar bar(&cmd);
    // Without a parent the creation is refused, and the same bar can still be created afterwards.
    EXPECT_FALSE(bar.CreateTranscriptToolBar(nullptr));
    ASSERT_TRUE(bar.CreateTranscriptToolBar(&parent));
    EXPECT_EQ(bar.GetPageButton()->text(), QStringLiteral("Page 0 of 0"));
    // The order is first visible, last visible, first and last of the transcript. The button shows
    // the first visible page and the last one of all, so 13 and 10 do not appear.
    bar.SetPageInfo(12, 13, 10, 40);
    EXPECT_EQ(bar.GetPageButton()->text(), QStringLiteral("Page 12 of 40"));
    EXPECT_EQ(bar.GetPageButton()->toolTip(), QStringLiteral("Go to Specific Page"));

    int shown = 0;
    CScopedModalHook hook([&](QDialog& dialog) {
        // The cast to a reference throws if another dialog comes up, so the hook cannot answer the
        // wrong one.
        auto& goTo = dynamic_cast<CGoToPageDlg&>(dialog);
        EXPECT_EQ(goTo.NumberEdit()->text(), QStringLiteral("12"));
        goTo.NumberEdit()->setText(QStringLiteral("15"));
        goTo.accept();
        ++shown;
        return int(QDialog::Accepted);
    });
    bar.Router().RunCommand(kIdGoToPage);
    EXPECT_EQ(shown, 1);
    // The printed number goes to the window, which finds its page.
    EXPECT_EQ(cmd.pages, std::vector<uint32_t>{15});
}

TEST_F(TxToolBarTest, ZoomStepsStayWithinBounds)
{
    CMainTranscriptToolBar bar(&cmd);
    ASSERT_TRUE(bar.CreateTranscriptToolBar(&parent));
    // Created after the toolbar, so the list starts with the first step the test makes: kind 1 for
    // zooming in, 2 for zooming out.
    Listener zoom(kTxZoomEventType, {kTxZoomSetCode, kTxZoomStepCode});
    bar.OnZoomIn();
    EXPECT_EQ(GetTranscriptZoom(), 110);
    EXPECT_EQ(bar.GetZoomCombo()->GetZoom(), 110);
    EXPECT_EQ(zoom.kinds, std::vector<int32_t>{1});
    bar.OnZoomOut();
    EXPECT_EQ(GetTranscriptZoom(), 100);
    EXPECT_EQ(zoom.kinds, (std::vector<int32_t>{1, 2}));

    // Never 0 or less, never past 1000.
    bar.GetZoomCombo()->SetZoom(10, true);
    // A step down from 10 would give 0, which no font can be drawn at, so the zoom stays where it
    // is.
    bar.OnZoomOut();
    EXPECT_EQ(GetTranscriptZoom(), 10);
    EXPECT_EQ(bar.GetZoomCombo()->GetZoom(), 10);
    bar.GetZoomCombo()->SetZoom(1000, true);
    bar.OnZoomIn();
    EXPECT_EQ(GetTranscriptZoom(), 1000);
    // The limit holds for a value set directly too, not just for the toolbar's steps.
    SetTranscriptZoom(-5);
    EXPECT_EQ(GetTranscriptZoom(), 10);
}

TEST_F(TxToolBarTest, TheComboSetsEveryToolbarAStepOnlyItsOwn)
{
    CViewerTranscriptToolbar a(&cmd);
    CViewerTranscriptToolbar b(&cmd);
    ASSERT_TRUE(a.CreateTranscriptToolBar(&parent));
    ASSERT_TRUE(b.CreateTranscriptToolBar(&parent));
    EXPECT_EQ(a.ProducerName(), "CViewerTranscriptToolBar");

    // The step leaves the other toolbar at 100, while the combo's command below carries its value
    // to both.
    a.OnZoomIn();
    EXPECT_EQ(a.GetZoomCombo()->GetZoom(), 110);
    EXPECT_EQ(b.GetZoomCombo()->GetZoom(), 100);

    a.GetZoomCombo()->SetZoom(150);
    // Setting the combo's value is not yet a choice. Running its command is what makes 150 the
    // program's zoom and tells the other toolbar.
    a.Router().RunCommand(kIdZoomCombo);
    EXPECT_EQ(GetTranscriptZoom(), 150);
    EXPECT_EQ(b.GetZoomCombo()->GetZoom(), 150);

    // The viewer's buttons, in order.
    std::vector<int> ids;
    // Actions without a command, which give the id 0, are passed over, so the list holds the
    // commands in the order shown.
    for (QAction* action : a.actions())
        if (int id = CommandIdOfAction(action))
            ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{32929, 32845, 32938, 32927, 32956, 32946, 32930, 32931, 32921, 32844}));
}

// --- the viewer's controller ---

class FakeSearch : public CSearchSD {
public:
    // Keeps the term and hands out the prepared rows and result. The rows are added even when the
    // result is a failure, so a test of a failure has to clear them itself.
    int32_t Search(const std::string& term, TLookupTable<SResultSetRow>& results, int32_t, int32_t) override
    {
        terms.push_back(term);
        for (const CTranscriptPoint& p : rows) {
            SResultSetRow row;
            // Page, line and column travel packed into one number, and the viewer has to unpack
            // them to get the same points back.
            row.position = p.GetPacked();
            results.Append(row);
        }
        return result;
    }
    int32_t result = ESCR_OK;
    std::vector<CTranscriptPoint> rows;
    std::vector<std::string> terms;
};

class DisplayRequest : public IBaseContentDisplayRequest {
public:
    const CContentId& GetContentId() const override { return id; }
    bool DisplayLocation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void ClearSearchHits() override { points.clear(); }
    // Adds to the points already there. Those of an earlier find therefore stay until the viewer
    // calls ClearSearchHits(), which is how a test can tell that it did.
    bool AddSearchHitPoints(const std::vector<CTranscriptPoint>& p, int32_t) override
    {
        points.insert(points.end(), p.begin(), p.end());
        ++shown;
        return true;
    }
    CContentId id;
    std::vector<CTranscriptPoint> points;
    int shown = 0;
};

class ViewerTest : public TxControllerTest {
protected:
    // Opens the viewer's control with a search client that the test steers. With false the source
    // gives no client at all, as when the search cannot be opened.
    CViewerTxUI& OpenViewer(bool withClient = true)
    {
        viewer = std::make_unique<CViewerTxUI>(options, CContentId(4, "TX-GUID"), &hits, &file, &display, &cmd,
                                               "/search", [](const CContentId&) { return nullptr; });
        viewer->SetTranscriptPath("/tmp/copy.ptx");
        // Set before a test can search. The checks inside run at each request, so every find also
        // proves which folder, id, kind and path were asked for.
        viewer->SetSearchClientSource(
            [this, withClient](const std::string& folder, const std::string& id, int kind, const std::string& path)
                -> std::shared_ptr<CSearchSD> {
                EXPECT_EQ(folder, "/search");
                EXPECT_EQ(id, "TX-GUID");
                EXPECT_EQ(kind, 1);
                EXPECT_EQ(path, "/tmp/copy.ptx");
                return withClient ? search : nullptr;
            });
        viewer->Create(&parent, &file, "", QRect(0, 0, 700, 500), 0, 0, 0);
        viewer->Show(true);
        // Find Next depends on which hits are on screen, so the control is shown and painted once
        // before a test uses it.
        parent.show();
        Paint(*viewer);
        return *viewer;
    }
    std::shared_ptr<FakeSearch> search = std::make_shared<FakeSearch>();
    DisplayRequest display;
};

TEST_F(ViewerTest, FindFailuresAreTold)
{
    AddPages(2, 25);
    struct Case {
        const char* term;
        int32_t result;
        bool client;
        const char* message;
    };
    // The message follows from the result and the term together. An empty query is blamed on
    // common words only if something was typed; with an empty term it is a plain error, like a
    // failing file or a missing client.
    const std::vector<Case> cases = {
        {"zebra", ESCR_OK, true, "Finished searching the transcript. The search term was not found."},
        {"the of", ESCR_QUERY_EMPTY, true,
         "All of the search terms were common words so the search could not be performed"},
        {"", ESCR_QUERY_EMPTY, true, "Error performing find in transcript"},
        {"word", ESCR_FILE_ERROR, true, "Error performing find in transcript"},
        {"word", ESCR_OK, false, "Error performing find in transcript"},
    };
    for (const Case& c : cases) {
        CViewerTxUI& control = OpenViewer(c.client);
        // The hits of an earlier find are on the pages.
        if (c.client) {
            // A find that succeeds first puts a point on the pages, so that the last check of the
            // loop has something to lose. Without a client no such find is possible.
            search->result = ESCR_OK;
            search->rows = {{0, 2, 6}};
            control.SearchFor("bravo");
            ASSERT_FALSE(display.points.empty());
        }
        search->result = c.result;
        // With no rows left, the result ESCR_OK means that the search ran and found nothing.
        search->rows.clear();
        // Starts recording only after the earlier find, so the one report counted below belongs to
        // the failing one.
        CReportRecorder reports;
        control.SearchFor(c.term);
        ASSERT_EQ(reports.texts.size(), 1u) << c.term;
        EXPECT_EQ(reports.texts[0], c.message) << c.term;
        // No results, and not a set of none: the viewer drops the hits of the earlier find as
        // well.
        EXPECT_EQ(control.GetSearchResults(), nullptr);
        EXPECT_FALSE(control.CanFindNext());
        // A find that found nothing leaves none of them shown.
        EXPECT_TRUE(display.points.empty()) << c.term;
    }
}

TEST_F(ViewerTest, FindShowsHitsAndStepsPastThoseOnScreen)
{
    AddPages(60, 25);
    CViewerTxUI& control = OpenViewer();
    // The first two hits are on the page shown at the start. The third is on the page with index
    // 40, far outside the view.
    search->rows = {{0, 2, 6}, {0, 5, 0}, {40, 3, 0}};
    // The dialog's Find answer runs the search with its text.
    CScopedModalHook hook([](QDialog& dialog) {
        auto& find = dynamic_cast<CContentFindDlg&>(dialog);
        find.Edit()->setText(QStringLiteral("bravo"));
        // Runs the dialog's own Find step, so the text typed is taken over before the hook gives
        // the dialog's answer.
        find.OnFind();
        return kIdContentFind;
    });
    control.OnSearch();
    EXPECT_EQ(search->terms, std::vector<std::string>{"bravo"});
    EXPECT_EQ(control.GetSearchTerm(), "bravo");
    EXPECT_EQ(display.points, search->rows);
    EXPECT_EQ(control.GetCurrentHit(), 0u);

    // The second hit is on screen: Find Next goes to the third.
    EXPECT_TRUE(control.CanFindNext());
    // Goes from hit 0 to hit 2, because stepping to a hit already on screen would move nothing.
    control.FindNext();
    EXPECT_EQ(control.GetCurrentHit(), 2u);
    // The third hit is the last, so there is nothing to go on to.
    EXPECT_FALSE(control.CanFindNext());
    uint16_t top = 0;
    int offset = 0;
    control.GetTopPosition(top, offset);
    // The hit may be shown some way down the window, so the page before it, 39, is accepted at the
    // top.
    EXPECT_GE(top, 39);
    // Back: the second is off screen now.
    ASSERT_TRUE(control.CanFindPrevious());
    control.FindPrevious();
    EXPECT_EQ(control.GetCurrentHit(), 1u);
}

TEST_F(ViewerTest, FindNextWaitsForHitsToLeaveTheScreen)
{
    AddPages(60, 25);
    CViewerTxUI& control = OpenViewer();
    search->rows = {{0, 2, 6}, {0, 5, 0}};
    control.SearchFor("bravo");
    EXPECT_FALSE(control.CanFindNext());
    // Both hits now lie above the view, yet Find Next is offered. What counts is that the next hit
    // is off screen, not that it lies further down.
    control.GoToPageLine(30, 1, true, true);
    EXPECT_TRUE(control.CanFindNext());
}

TEST_F(ViewerTest, MouseSelectionsAreAnnounced)
{
    AddPages(2, 25, 31);
    CViewerTxUI& control = OpenViewer();
    EXPECT_TRUE(control.IsEventRegistered(25800, 2));
    // Created after the viewer is open, so only the events of the two mouse actions below are
    // recorded.
    Listener listener(kViewerSelectionEvent, {kViewerTextSelected, kViewerSelectionCleared});
    control.HandleLButtonDown(TextX() + 2, RowY(2) + 2, kMkLButton);
    control.OnMouseMove(TextX() + 5 * W() + 2, RowY(4) + 2, kMkLButton);
    control.OnLButtonUp();
    ASSERT_EQ(listener.codes, std::vector<int32_t>{2});
    const CViewerSelectionEvent& selected = listener.selections[0];
    EXPECT_EQ(selected.m_start, CTranscriptPoint(0, 2, 0));
    EXPECT_EQ(selected.m_end, CTranscriptPoint(0, 4, 5));
    // The event carries the place twice: by page index (0) and by printed number (31).
    EXPECT_EQ(selected.m_startNumbered, CTranscriptPoint(31, 2, 0));
    EXPECT_EQ(selected.m_transcript, &file);
    EXPECT_EQ(selected.m_strContentId, "TX-GUID") << "the clip pane takes only its transcript's";

    // A click without a drag takes the selection away. It is announced as code 3 with an empty
    // start, but still names its transcript.
    control.HandleLButtonDown(TextX() + 2, RowY(6) + 2, kMkLButton);
    control.OnLButtonUp();
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(listener.selections[1].m_start, CTranscriptPoint());
    EXPECT_EQ(listener.selections[1].m_strContentId, "TX-GUID");
}

TEST_F(ViewerTest, OnlyTheChosenSignaturesAreShownAndClicked)
{
    CPublisherAppManager* apps = CPublisherAppManager::GetInstance();
    // Set again once the app manager exists, so that the fixture's manager is the one in force
    // whatever its creation has set.
    SetSessionManager(&manager);
    CTXAuxData chosen;
    chosen.SignatureCount = 4;
    chosen.Signatures[0].dwValue = 0;
    chosen.Signatures[1].dwValue = 1;
    chosen.Signatures[2].dwValue = 0;
    chosen.Signatures[3].dwValue = 1;
    // Stored under the id the viewer is opened with, and before it is opened. Of the four
    // signatures those with the indexes 1 and 3 are chosen.
    apps->StoreSignatureSelection("TX-GUID", chosen);
    AddPages(2, 10);
    CViewerTxUI& control = OpenViewer();
    EXPECT_FALSE(control.IsSignatureShown(0));
    EXPECT_TRUE(control.IsSignatureShown(1));
    EXPECT_FALSE(control.IsSignatureShown(2));
    EXPECT_TRUE(control.IsSignatureShown(3));
    // Index 4 is past the count of four and is answered with false.
    EXPECT_FALSE(control.IsSignatureShown(4));
    // The viewer's signature dialog opens at the clicked signature's place
    // among the confirmed ones, without the certificate page.
    std::vector<int32_t> opened;
    CScopedModalHook hook([&](QDialog& dialog) {
        auto* shown = dynamic_cast<CPubSignatureDlg*>(&dialog);
        EXPECT_NE(shown, nullptr);
        if (shown != nullptr) {
            opened.push_back(shown->GetIndex());
            EXPECT_FALSE(shown->CertificateButton()->isEnabled());
        }
        return int(QDialog::Accepted);
    });
    control.OnSignatureClicked(1);
    control.OnSignatureClicked(3);
    // Signatures 1 and 3 are the chosen ones, so they open at the places 0 and 1 in the dialog,
    // not at their indexes in the transcript.
    EXPECT_EQ(opened, (std::vector<int32_t>{0, 1}));
    // The viewer goes before the app manager whose selection it asks for. Dropping that manager
    // also keeps the stored selection out of later tests.
    viewer.reset();
    CPublisherAppManager::DestroyInstance();
}

}  // namespace
