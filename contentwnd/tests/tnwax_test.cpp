// The content windows' base: window numbers, sizing and hiding through the
// window handle, the sink's release and the not-implemented exception.
#include "contentwnd/tnwax.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A content window that answers nothing but its handle and raises for the
// rest, as a window kind with no use for an operation does.
class CFakeWindow : public TnwAx::ITnwAxWindowBase {
public:
    explicit CFakeWindow(QWidget* window = nullptr) : m_window(window) {}

    QWidget* GetHwnd() override { return m_window; }
    void ScrollToAnnotation(int32_t) override { No("ScrollToAnnotation()"); }
    void ScrollToExhibitLink() override { No("ScrollToExhibitLink()"); }
    void ScrollTo(const std::shared_ptr<IContentLocation>&) override { No("ScrollTo()"); }
    void PrevPage() override { No("PrevPage()"); }
    void NextPage() override { No("NextPage()"); }
    void PrevReportItem() override { No("PrevReportItem()"); }
    void NextReportItem() override { No("NextReportItem()"); }
    void FitToWidth() override { No("FitToWidth()"); }
    void FitToHeight() override { No("FitToHeight()"); }
    void ActualSize() override { No("ActualSize()"); }
    void Zoom(float) override { No("Zoom()"); }
    void GetZoom(float&) override { No("GetZoom()"); }
    bool HasSelection() override { return false; }
    void CopySelectionToClipboard() override { No("CopySelectionToClipboard()"); }
    void CopySelectionToClipboardWithCitation() override { No("CopySelectionToClipboardWithCitation()"); }
    void CopyActiveReportItemToClipboardWithCitation() override
    {
        No("CopyActiveReportItemToClipboardWithCitation()");
    }
    void CopyFullReportToClipboardWithCitation() override { No("CopyFullReportToClipboardWithCitation()"); }
    void GetPageCount(uint32_t&) override { No("GetPageCount()"); }
    void GetCurrentPage(uint32_t&) override { No("GetCurrentPage()"); }
    void SetPageAt(uint32_t) override { No("SetPageAt()"); }
    void GetReportItems(intptr_t) override { No("GetReportItems()"); }
    void GetActiveReportItem(intptr_t) override { No("GetActiveReportItem()"); }
    void SetActiveReportItem(intptr_t) override { No("SetActiveReportItem()"); }

private:
    [[noreturn]] static void No(const char* operation) { RaiseNotImplemented(operation, "FAKE"); }

    QWidget* m_window;
};

struct CSink : TnwAx::ITnwAxNotificationSink {
    void OnSelectionMade() override {}
    void OnSelectionCleared() override {}
    void OnSelectionCopied() override {}
};

// The first windows of a run are 1000, 1001 and 1002, and a window gone
// gives its number to nobody. Checked in a fresh process (the death test's
// re-run of this one test), since every window anywhere takes a number.
TEST(TnwAxWindowBase, FirstWindowsOfARunAreNumberedFrom1000)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto first = std::make_unique<CFakeWindow>();
            CFakeWindow second;
            const uint32_t firstNumber = first->GetWindowNumber();
            first.reset();
            CFakeWindow third;
            const bool ok = firstNumber == 1000u && second.GetWindowNumber() == 1001u &&
                            third.GetWindowNumber() == 1002u;
            std::_Exit(ok ? 0 : 1);  // no static destructors under a live QApplication
        },
        ::testing::ExitedWithCode(0), "");
    CFakeWindow a, b;
    EXPECT_EQ(b.GetWindowNumber(), a.GetWindowNumber() + 1);
}

TEST(TnwAxWindowBase, IdentityIsZeroAndTheSinkGoesWithTheWindow)
{
    auto sink = std::make_shared<CSink>();
    {
        CFakeWindow window;
        const TnwAx::CTnwAxId& id = window.GetId();
        EXPECT_EQ(id.m_dwValue1, 0u);
        EXPECT_EQ(id.m_dwValue2, 0u);
        EXPECT_EQ(id.m_dwValue3, 0u);
        EXPECT_EQ(window.GetNotificationSink(), nullptr);
        window.SetNotificationSink(sink);
        EXPECT_EQ(sink.use_count(), 2);
    }
    EXPECT_EQ(sink.use_count(), 1);
}

// A Win32 rectangle (10, 20, 110, 70): the window goes to (0, 0) at 100 by
// 50, shown, above its siblings; Hide hides it. Without a window neither
// does anything.
TEST(TnwAxWindowBase, ResizePlacesAtTheOriginShowsAndRaisesHideHides)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto* child = new QWidget(&parent);
    child->setGeometry(30, 40, 10, 10);
    child->hide();
    auto* sibling = new QWidget(&parent);
    sibling->show();
    CFakeWindow window(child);
    window.Resize(QRect(10, 20, 110 - 10, 70 - 20));
    EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 50));
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(parent.children().last(), child);
    window.Hide();
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->geometry(), QRect(0, 0, 100, 50));

    CFakeWindow none;
    none.Resize(QRect(0, 0, 5, 5));
    none.Hide();
}

TEST(TnwAxWindowBase, NotImplementedRaisesTheGeneralTypeWithTheOperation)
{
    CFakeWindow window;
    try {
        window.PrevReportItem();
        FAIL() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorGeneral);
        EXPECT_EQ(e->GetError(), "This method is not implemented for this content type.");
        EXPECT_EQ(e->GetDetails(), "PrevReportItem()");
        EXPECT_EQ(e->GetFilename(), "FAKE");
    }
}

}  // namespace
