// A location the case database made, handed to the native document window
// as the frame hands one: the window reads its native span and selects it.
#include "binderdb/contentlocation.h"
#include "docviewer/ui/tests/fakeviewer.h"
#include "docviewer/ui/viewertechwnd.h"

#include "base/caughtexception.h"

#include <QRect>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(CaseLocationScroll, TheNativeWindowSelectsTheLocationsSpan) {
    fakeviewer::CFakeKitViewer viewer{QV_TESTKIT_DIR};
    viewer.documentFor = [](const std::string&) {
        fakeviewer::SDocument document;
        document.text = std::string(100, 'r');
        return document;
    };
    CViewerTechWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 640, 480), nullptr, 7));
    wnd.ViewFile("/data/exhibit.doc");
    wnd.WaitUntilDocumentLoaded();

    auto location = std::make_shared<CContentLocation>();
    ASSERT_TRUE(location->FromText("0000000a-00000014-00000000-00000000-00000000"));
    wnd.ScrollTo(location);
    EXPECT_EQ(viewer.anchor, 10u);
    EXPECT_EQ(viewer.selectionEnd, 20u);

    // Past the document's end: refused, nothing selected anew.
    location->m_nRawLocation2 = 101;
    try {
        wnd.ScrollTo(location);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* thrown) {
        EXPECT_EQ(TakeException(thrown)->GetError(), "Invalid location information.");
    }
    EXPECT_EQ(viewer.selectionEnd, 20u);
}

}  // namespace
