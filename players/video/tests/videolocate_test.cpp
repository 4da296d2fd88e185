#include "players/video/videolocate.h"

#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

using cinaro::CVideoLocator;

class VideoLocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CVideoLocator::ResetLastFileFound();
        m_locator.SetDrives({});
        mkdir(Folder("a").c_str(), 0700);
        mkdir(Folder("b").c_str(), 0700);
        qvtest::WriteText(Folder("a") + "dep1.mpg", "x");
        qvtest::WriteText(Folder("b") + "dep2.mpg", "x");
    }
    std::string Folder(const std::string& name) const { return m_dir.Path() + "/" + name + "/"; }

    qvtest::TempDir m_dir{"cinaro-locate-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    CVideoLocator m_locator;
    std::vector<std::string> m_asked;
};

// The remembered folder first; one that no longer holds the file falls
// through, is kept until a later step succeeds and is then rewritten.
TEST_F(VideoLocateTest, RememberedThenDefaultLocation)
{
    cinaro::RememberFolder("P1", "smith", "dep1.mpg", Folder("a"));
    EXPECT_EQ(m_locator.Locate("P1", "smith", "dep1.mpg", "Disc"), Folder("a") + "dep1.mpg");

    cinaro::RememberFolder("P1", "smith", "dep2.mpg", Folder("a"));
    cinaro::SetDefaultLocation(Folder("b"));
    EXPECT_EQ(m_locator.Locate("P1", "smith", "dep2.mpg", "Disc"), Folder("b") + "dep2.mpg");
    EXPECT_EQ(cinaro::LookUpFolder("P1", "smith", "dep2.mpg"), Folder("b"));
}

// The last file's folder is remembered under the request's own project.
TEST_F(VideoLocateTest, LastFolderFound)
{
    cinaro::RememberFolder("P1", "smith", "dep1.mpg", Folder("a"));
    ASSERT_FALSE(m_locator.Locate("P1", "smith", "dep1.mpg", "").empty());
    qvtest::WriteText(Folder("a") + "dep3.mpg", "x");
    EXPECT_EQ(m_locator.Locate("P2", "jones", "dep3.mpg", ""), Folder("a") + "dep3.mpg");
    EXPECT_EQ(cinaro::LookUpFolder("P2", "jones", "dep3.mpg"), Folder("a"));
}

// A folder typed without its separator is not usable: the dialog shows
// again with its first values; Cancel gives up.
TEST_F(VideoLocateTest, AskUntilUsableOrCancelled)
{
    std::vector<std::optional<std::string>> answers{m_dir.Path() + "/a", Folder("a")};
    m_locator.SetAsk([&](const std::string& label, const std::string& start, const std::string& file) {
        m_asked.push_back(label + "|" + start + "|" + file);
        auto answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    EXPECT_EQ(m_locator.Locate("00000000-0000-0000-0000-000000000000", "smith",
                               "dep1.mpg", "Disc 1"),
              Folder("a") + "dep1.mpg");
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[0], "Disc 1|/|dep1.mpg") << "the root volume stands for drive C";
    EXPECT_EQ(m_asked[0], m_asked[1]);
    EXPECT_EQ(cinaro::LookUpFolder("00000000-0000-0000-0000-000000000000", "smith", "dep1.mpg"), Folder("a"));

    CVideoLocator::ResetLastFileFound();
    m_locator.SetAsk([](const std::string&, const std::string&, const std::string&) { return std::nullopt; });
    EXPECT_EQ(m_locator.Locate("P1", "smith", "missing.mpg", "Disc 1"), "");
}

// The scan tries every volume in order; an optical disc on the way becomes
// the default location and the dialog's starting folder, and the volume
// that holds the file is remembered as its folder.
TEST_F(VideoLocateTest, TheDriveScanTriesEveryVolume)
{
    mkdir(Folder("disc").c_str(), 0700);
    mkdir(Folder("usb").c_str(), 0700);
    m_locator.SetDrives({{"/", false}, {Folder("disc"), true}, {Folder("usb"), false}});
    qvtest::WriteText(Folder("usb") + "dep4.mpg", "x");
    EXPECT_EQ(m_locator.Locate("P1", "smith", "dep4.mpg", "Disc 2"), Folder("usb") + "dep4.mpg");
    EXPECT_EQ(cinaro::LookUpFolder("P1", "smith", "dep4.mpg"), Folder("usb"));
    EXPECT_EQ(cinaro::DefaultLocation(), Folder("disc"));

    // Nowhere: the user is asked, starting at the disc.
    CVideoLocator::ResetLastFileFound();
    m_locator.SetAsk([&](const std::string&, const std::string& start, const std::string&) {
        m_asked.push_back(start);
        return std::nullopt;
    });
    EXPECT_EQ(m_locator.Locate("P1", "smith", "dep5.mpg", "Disc 2"), "");
    EXPECT_EQ(m_asked, std::vector<std::string>{Folder("disc")});
}

// The mount table as the scan reads it.
TEST(MountedVolumes, TheMountTableGivesTheVolumesThatHoldFiles)
{
    const char* table = "overlay / overlay rw,relatime 0 0\n"
                        "proc /proc proc rw 0 0\n"
                        "sysfs /sys sysfs ro 0 0\n"
                        "tmpfs /dev tmpfs rw 0 0\n"
                        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                        "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                        "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                        "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                        "/dev/sda2 /home ext4 rw 0 0\n"
                        "server:/export /mnt/share nfs4 rw 0 0\n"
                        "/dev/loop3 /mnt/image udf ro 0 0\n"
                        "/dev/sda3 /home ext4 rw 0 0\n"
                        "short line\n";
    const std::vector<cinaro::CDrive> expected{
        {"/", false},           {"/home/", false},      {"/media/cdrom/", true},
        {"/media/usb stick/", false}, {"/mnt/image/", true}, {"/mnt/share/", false},
    };
    EXPECT_EQ(cinaro::ParseMounts(table), expected);
    // Without a root entry the root still comes first.
    EXPECT_EQ(cinaro::ParseMounts(""), (std::vector<cinaro::CDrive>{{"/", false}}));

    const std::vector<cinaro::CDrive> mounted = cinaro::MountedDrives();
    ASSERT_FALSE(mounted.empty());
    EXPECT_EQ(mounted.front().root, "/");
}

TEST_F(VideoLocateTest, FoldersAreNotUsable)
{
    EXPECT_FALSE(cinaro::IsUsablePath(m_dir.Path()));
    EXPECT_FALSE(cinaro::IsUsablePath(""));
    EXPECT_TRUE(cinaro::IsUsablePath(Folder("a") + "dep1.mpg"));
}

}  // namespace
