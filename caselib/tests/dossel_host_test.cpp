// A host that brings its own definition of a member the case library
// exports: the library's calls must still reach its own copy, never the
// host's, or the host would quietly change how the library works.
#include "binderdb/datagroup.h"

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

}  // namespace
