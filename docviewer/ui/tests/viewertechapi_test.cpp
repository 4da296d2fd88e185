// The viewer's message wrappers and the display window's mouse handling,
// against the fake viewer: the annotation walk and its matches, a drag of
// the selected text, right clicks that keep the selection and the context
// menu by what lies under the caret.
#include "docviewer/ui/viewertechapi.h"

#include "docviewer/ui/viewertechwnd.h"
#include "docviewer/viewertechkit.h"
#include "fakeviewer.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fakeviewer::CFakeViewer;

// Sends Qt mouse events to the fake viewer's display widget and checks what the window's filter on
// that widget does with the selection, the drag, the caret and the menus. The fixture opens a file
// and sends the display notification, since the filter is attached only then. Tests plant a
// selection straight into the fake's anchor and selectionEnd and read the same two fields back, so
// a changed value shows that a click moved the selection. Ten pixels of x make one character of
// text: x 300 is offset 30.
struct CApiListener : IViewerTechListener {
    void OnAnnotationContextMenu(int32_t, int32_t data, int, int) override { menus.push_back(std::to_string(data)); }
    void OnSelectionContextMenu(int32_t, int32_t, int, int) override { menus.push_back("selection"); }
    void OnAnnotationActivated(int32_t data) override { activated.push_back(data); }
    std::vector<std::string> menus;
    std::vector<int32_t> activated;
};

// The order in SetUp matters: the window is created, the file loaded and the display announced
// before GetSubclassedWnd has anything to answer.
class CDisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.text = std::string(100, 'm');
        wnd = std::make_unique<CViewerTechWnd>();
        ASSERT_TRUE(wnd->Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 640, 480), nullptr, 3));
        wnd->ViewFile("/d/x.doc");
        wnd->WaitUntilDocumentLoaded();
        (void)fake.Notify(kVnDisplay);
        display = wnd->GetSubclassedWnd();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(display->GetDisplay(), fake.display);
        EXPECT_EQ(display->GetViewerTechWnd(), wnd.get());
        // The drag starter belongs to the class, not to one window, and this one captures the
        // fixture. TearDown puts the previous one back so that no later test calls into a
        // destroyed fixture.
        previous = CViewerTechSubclassedWnd::SetDragStarter(
            [this](QWidget*, const std::string& text) { drags.push_back(text); });
    }
    void TearDown() override { (void)CViewerTechSubclassedWnd::SetDragStarter(previous); }

    void Mouse(QEvent::Type type, Qt::MouseButton button, int x)
    {
        // Follows Qt's own events: a release no longer counts its button as held, and a move names
        // no changed button but still lists the held one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(x, 4), QPointF(x, 4), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(fake.display, &event);
    }
    // Writes the fake's fields without a notification. The first value is the anchor and may be
    // the larger one, as after a backward drag.
    void Select(uint32_t a, uint32_t b)
    {
        fake.anchor = a;
        fake.selectionEnd = b;
    }

    // Members are destroyed in reverse order, so the window goes before the fake it talks to and
    // before the kit folder.
    CVTScopedKitFolder kitFolder{QV_TESTKIT_DIR};
    CFakeViewer fake;
    std::unique_ptr<CViewerTechWnd> wnd;
    CViewerTechSubclassedWnd* display = nullptr;
    CViewerTechSubclassedWnd::DragStarter previous;
    std::vector<std::string> drags;
};

TEST_F(CDisplayFixture, TheWalkPassesOverNegativeDataAndMatchesWithinOneCharacter)
{
    // The first number is the annotation's data, the third and fourth its start and end offsets.
    fake.annotations = {{-1, 0, 10, 20, 0, "a"}, {7, 0, 30, 40, 0, "b"}, {-2, 0, 50, 60, 0, "c"}, {8, 0, 70, 80, 0, "d"}};
    CViewerTechApi api(wnd->GetViewerWindow());
    std::vector<int32_t> walked;
    CViewerTechApi::SEnumeration e(wnd->GetViewerWindow());
    // The call in the loop's first part fetches the first record; done is tested before a record
    // is used, so an empty walk reads nothing.
    for (CViewerTechApi::NextAnnotation(e); !e.done; CViewerTechApi::NextAnnotation(e))
        walked.push_back(e.record.data);
    EXPECT_EQ(walked, (std::vector<int32_t>{7, 8}));

    struct SCase {
        uint32_t a;
        uint32_t b;
        int32_t data;
    };
    // For the annotation 30..40, both ends may be off by one: 29..41 matches in either direction,
    // while 28 or 42 is two away and fails. A bare caret (35, 35) matches nothing, and 10..20 fits
    // only an annotation with negative data.
    for (const SCase& c : {SCase{31, 39, 7}, SCase{29, 41, 7}, SCase{41, 29, 7}, SCase{28, 40, 0}, SCase{30, 42, 0},
                           SCase{35, 35, 0}, SCase{10, 20, 0}}) {
        Select(c.a, c.b);
        EXPECT_EQ(api.FindAnnotationForSelection(), c.data) << c.a << ".." << c.b;
    }

    int32_t data = 0;
    SViewerPosition start{}, end{};
    ASSERT_TRUE(api.FindAnnotationAtOffset(CFakeViewer::Pos(75), data, start, end));
    EXPECT_EQ(data, 8);
    EXPECT_EQ(start.words[0], 70u);
    // Offset 15 lies inside 10..20, but that annotation's data is -1.
    EXPECT_FALSE(api.FindAnnotationAtOffset(CFakeViewer::Pos(15), data, start, end));
}

TEST_F(CDisplayFixture, APressInsideTheSelectionKeepsItAndDragsOnce)
{
    Select(20, 50);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 300);  // offset 30
    // A press outside the selection puts both ends at the pressed offset, so the unchanged 20..50
    // shows that this one did not.
    EXPECT_EQ(fake.anchor, 20u);
    EXPECT_EQ(fake.selectionEnd, 50u);
    EXPECT_TRUE(display->IsDragArmed());
    Mouse(QEvent::MouseMove, Qt::LeftButton, 310);
    Mouse(QEvent::MouseMove, Qt::LeftButton, 320);
    // Two moves give one drag, since the first uses up the armed state. Its text is the 30
    // characters from 20 to 50.
    EXPECT_EQ(drags, std::vector<std::string>{std::string(30, 'm')});

    // Released without moving: the selection stays, the drag is off.
    Select(20, 50);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 300);
    EXPECT_TRUE(display->IsDragArmed());
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 300);
    EXPECT_FALSE(display->IsDragArmed());
    EXPECT_EQ(fake.anchor, 20u);
    EXPECT_EQ(fake.selectionEnd, 50u);

    // Outside the selection the viewer has its way.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 800);
    EXPECT_FALSE(display->IsDragArmed());
    EXPECT_EQ(fake.anchor, 80u);
    EXPECT_EQ(fake.selectionEnd, 80u);
    EXPECT_EQ(drags.size(), 1u);
}

TEST_F(CDisplayFixture, AButtonUpAtTheSamePointIsNoSelection)
{
    // This first click sets the flag although it is released where it was pressed, so the point
    // compared is not the press. The second click, ending where the previous one ended, leaves the
    // flag off.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 100);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 100);
    EXPECT_TRUE(display->GetUserSelection());
    display->SetUserSelection(false);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 100);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 100);
    EXPECT_FALSE(display->GetUserSelection());
}

TEST_F(CDisplayFixture, RightClicksKeepASelectionTheyFallIn)
{
    Select(20, 50);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 300);
    EXPECT_TRUE(display->HasCaret());
    // The caret records the clicked offset even though the selection stays where it is.
    EXPECT_EQ(display->GetCaretPosition().words[0], 30u);
    EXPECT_EQ(fake.anchor, 20u);
    EXPECT_EQ(fake.selectionEnd, 50u);

    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 700);
    EXPECT_EQ(fake.anchor, 70u);
    EXPECT_EQ(fake.selectionEnd, 70u);
}

TEST_F(CDisplayFixture, TheContextMenuAndDoubleClickGoByWhatIsUnderTheCaret)
{
    fake.annotations = {{5, 0, 60, 65, 0, "note"}};
    CApiListener listener;
    wnd->AddListener(&listener);
    struct SCase {
        int x;
        const char* menu;
    };
    Select(20, 50);
    // x 620 is offset 62, inside the annotation 60..65, and x 300 is offset 30, inside the
    // selection only. The selection is planted anew for each case because the annotation click
    // replaces it.
    for (const SCase& c : {SCase{620, "5"}, SCase{300, "selection"}}) {
        Select(20, 50);
        Mouse(QEvent::MouseButtonPress, Qt::RightButton, c.x);
        Mouse(QEvent::MouseButtonRelease, Qt::RightButton, c.x);
        ASSERT_FALSE(listener.menus.empty());
        EXPECT_EQ(listener.menus.back(), c.menu);
    }
    // One menu for each right click: the press and the release do not both report.
    EXPECT_EQ(listener.menus.size(), 2u);
    // The annotation's range became the selection.
    Select(0, 0);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 620);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 620);
    EXPECT_EQ(fake.anchor, 60u);
    EXPECT_EQ(fake.selectionEnd, 65u);

    Select(62, 62);
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, 620);
    EXPECT_EQ(listener.activated, std::vector<int32_t>{5});
    // The listener is local and dies before the fixture's window, so it has to be taken off first.
    wnd->RemoveListener(&listener);
}

}  // namespace
