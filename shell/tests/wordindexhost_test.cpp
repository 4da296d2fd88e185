#include "shell/wordindexhost.h"

#include "search/ui/wordindextip.h"
#include "search/ui/wordindexui.h"
#include "util/tests/settings_fixture.h"
#include "util/ui/historycombobox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

class FakeDocumentRequest : public IWordIndexVTDocumentContentRequest {
public:
    std::string GetText(int32_t, int32_t) override { return {}; }
    std::string GetWordAt(int32_t, const std::string& word) override { return word; }
    std::string GetLineBefore(int32_t, int32_t) override { return {}; }
    std::string GetLineAfter(int32_t, int32_t) override { return {}; }
    std::string GetTextBeforeOnLine(int32_t) override { return {}; }
    std::string GetTextAfterOnLine(int32_t) override { return {}; }
};

class WordIndexHostTest : public SettingsTest {
protected:
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SettingsTest::TearDown();
    }
    static const CContentId& Id()
    {
        static const CContentId id(3, "{7e1c2b9a-0001-4a51-9d3e-5f1a2b3c4d5e}");
        return id;
    }
};

TEST_F(WordIndexHostTest, WithoutContentInfoThereAreNoChildren)
{
    CPubWordIndexWnd host;
    host.resize(200, 300);
    host.show();
    host.resize(150, 100);
    EXPECT_TRUE(host.children().isEmpty());
    EXPECT_EQ(host.GetControl(), nullptr);
}

// Every size lays the three children out again at the full width: the
// search box 20 high, the split bar 7 below it, the control in the rest.
TEST_F(WordIndexHostTest, ChildrenStackAtTheFullWidth)
{
    CPubWordIndexWnd host;
    host.resize(200, 200);
    host.show();  // sizes reach a window once it is shown
    host.SetContentInfo(Id(), CPubWordIndexWnd::kKindTranscript, "Smith deposition", false, nullptr, nullptr);
    ASSERT_NE(host.GetSearchBox(), nullptr);
    ASSERT_NE(host.GetSplitBar(), nullptr);
    ASSERT_NE(host.GetControl(), nullptr);
    ASSERT_NE(host.GetControl()->Window(), nullptr);
    const struct {
        int w, h;
    } sizes[] = {{200, 200}, {320, 480}, {90, 30}, {90, 10}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.w * 1000 + size.h);
        host.resize(size.w, size.h);
        EXPECT_EQ(host.GetSearchBox()->geometry(), QRect(0, 0, size.w, 20));
        EXPECT_EQ(host.GetSplitBar()->geometry(), QRect(0, 20, size.w, 7));
        EXPECT_EQ(host.GetControl()->Window()->geometry(), QRect(0, 27, size.w, std::max(0, size.h - 27)));
    }
    EXPECT_EQ(host.GetSearchBox()->HistoryKey(), "SearchCombo" + Id().GetIdText());
    EXPECT_EQ(host.GetSearchBox()->Combo()->MaxCount(), 10) << "remembers 10 searches";
    EXPECT_EQ(host.GetSearchBox()->Combo()->Name(), host.GetSearchBox()->HistoryKey());
    EXPECT_EQ(host.GetSearchBox()->Combo()->lineEdit()->maxLength(), 100);
    EXPECT_EQ(host.GetControl()->GetContentType(), 1);
    EXPECT_EQ(host.GetControl()->GetItemName(), Id().GetIdText());
    EXPECT_EQ(host.GetControl()->GetLocalId(), Id().GetNumber());
    // The two faces are exchanged: the box drives the list, the list tells
    // the box.
    EXPECT_EQ(host.GetSearchBox()->GetDriver(), host.GetControl());
    EXPECT_EQ(host.GetControl()->GetSelectionNotifier(), host.GetSearchBox());
    // Without a view there is no item file, so no word index.
    EXPECT_EQ(host.GetWordList(), nullptr);
    EXPECT_EQ(host.GetControl()->GetEntryCount(), 0u);
    EXPECT_EQ(dynamic_cast<CTooltipWordIndexControl*>(host.GetControl()), nullptr);
}

// A native document's requests reach the control; an image document's
// never do. The viewer's host makes the tooltip control.
TEST_F(WordIndexHostTest, DocumentRequestsAndTheViewerForm)
{
    FakeDocumentRequest request;
    const struct {
        int32_t kind;
        bool isImage;
        bool handedOn;
    } rows[] = {{CPubWordIndexWnd::kKindNativeDocument, false, true}, {CPubWordIndexWnd::kKindImageDocument, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        CViewerWordIndexWnd host;
        host.SetContentInfo(Id(), row.kind, "Exhibit 4", row.isImage, nullptr, &request);
        ASSERT_NE(host.GetControl(), nullptr);
        EXPECT_NE(dynamic_cast<CTooltipWordIndexControl*>(host.GetControl()), nullptr);
        EXPECT_EQ(host.GetControl()->GetTextRequest(), row.handedOn ? &request : nullptr);
    }
}

// The host's end takes its children with it: the control's window and the
// split bar are destroyed, the control freed.
TEST_F(WordIndexHostTest, DestructionReleasesTheChildren)
{
    QPointer<QWidget> controlWindow;
    QPointer<QWidget> split;
    QPointer<QWidget> search;
    {
        CPubWordIndexWnd host;
        host.SetContentInfo(Id(), 1, "Smith", false, nullptr, nullptr);
        controlWindow = host.GetControl()->Window();
        split = host.GetSplitBar();
        search = host.GetSearchBox();
        ASSERT_TRUE(controlWindow && split && search);
        // A second call replaces the children rather than adding to them.
        host.SetContentInfo(Id(), 1, "Smith", false, nullptr, nullptr);
        EXPECT_TRUE(controlWindow.isNull());
        EXPECT_TRUE(split.isNull());
        EXPECT_TRUE(search.isNull());
        controlWindow = host.GetControl()->Window();
        split = host.GetSplitBar();
    }
    EXPECT_TRUE(controlWindow.isNull());
    EXPECT_TRUE(split.isNull());
}

}  // namespace
