// A host that brings its own definition of a member the case library
// exports: the library's calls must still reach its own copy, never the
// host's, or the host would quietly change how the library works.
#include "binderdb/datagroup.h"
#include "caselib/realtime/rtcontroller.h"

#include <gtest/gtest.h>

namespace {
int g_hostClears = 0;
}  // namespace

// The host's copy of the name (a different body on purpose).
void CGroupContentSet::Clear() { ++g_hostClears; }

namespace {

TEST(DosselHost, TheLibraryKeepsToItsOwnCopyOfAnExportedMember)
{
    CDataGroup group("Host");
    // The group clears the set itself: with the library's copy the set no
    // longer takes every transcript.
    group.SelectAll(EGroupCategory::eTranscripts, false);
    EXPECT_FALSE(group.GetContentSet(EGroupCategory::eTranscripts)->GetAllFlag());
    EXPECT_EQ(g_hostClears, 0);
    // The host's own calls do reach its own definition.
    CGroupContentSet own;
    own.Clear();
    EXPECT_EQ(g_hostClears, 1);
}

// A host without a widget application (a console program): the library's
// dialogs wait for one, so questions take their defaults and the server
// road keeps its posted work for its own queue instead of losing it.
TEST(DosselHost, WithoutAnApplicationTheRealtimeQuestionsTakeTheirDefaults)
{
    CQVRealTimeUICtlr* ctlr = CQVRealTimeUICtlr::GetInstance();
    EXPECT_EQ(ctlr->GetUserInterface(), nullptr);
    EXPECT_FALSE(ctlr->GetUiRunner());
    EXPECT_TRUE(ctlr->Ask("Reconnect?", true, IRealtimeUserInterface::Icon::kQuestion));
    EXPECT_FALSE(ctlr->Ask("Reconnect?", false, IRealtimeUserInterface::Icon::kQuestion));
    EXPECT_EQ(ctlr->GetStatusDialog(), nullptr);
    EXPECT_EQ(ctlr->GetConnectPrompts(), nullptr);
}

}  // namespace
