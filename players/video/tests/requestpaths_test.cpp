/*
 * Checks the stored paths built for a project's and a standalone request's video XML, by text
 * alone and without touching a disk.
 */
#include "players/video/requestpaths.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestPathsTest, ProjectXml)
{
    EXPECT_EQ(cinaro::ProjectXmlPath("D:\\Cases\\smith.pxl", "dep1"), "D:\\Cases\\smith.dir\\video\\dep1.xml");
    // Folder names ending in .pxl change too, not just the file's extension.
    EXPECT_EQ(cinaro::ProjectXmlPath("D:\\a.pxl\\b.pxl", "t"), "D:\\a.dir\\b.dir\\video\\t.xml");
}

TEST(RequestPathsTest, StandaloneXml)
{
    // With D:\smith.ptx no folder lies above the file's, so the base is empty and the first path
    // begins at the separator, while the second still finds the drive. A bare file name has no
    // root either, so both come out alike.
    const struct {
        const char* transcript;
        const char* first;
        const char* second;
    } cases[] = {
        {"D:\\Transcripts\\smith.ptx", "D:\\Video\\smith.xml", "D:\\Video\\smith.xml"},
        {"D:\\smith.ptx", "\\Video\\smith.xml", "D:\\Video\\smith.xml"},
        {"D:\\Cases\\Jones\\Transcripts\\smith.ptx", "D:\\Cases\\Jones\\Video\\smith.xml", "D:\\Video\\smith.xml"},
        {"\\\\srv\\share\\Tx\\\\smith.ptx", "\\\\srv\\share\\Video\\smith.xml", "\\\\srv\\share\\Video\\smith.xml"},
        {"smith.ptx", "\\Video\\smith.xml", "\\Video\\smith.xml"},
    };
    for (const auto& c : cases) {
        const auto [first, second] = cinaro::StandaloneXmlPaths(c.transcript, "smith");
        EXPECT_EQ(first, c.first) << c.transcript;
        EXPECT_EQ(second, c.second) << c.transcript;
    }
}

}  // namespace
