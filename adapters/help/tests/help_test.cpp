#include "adapters/help/help.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace help = platform::help;

namespace {

class HelpFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_dir.Path() + "/Help_for_Bundles";
        ASSERT_EQ(mkdir(m_folder.c_str(), 0700), 0);
        for (const char* name : {"index.html", "104.html"})
            std::ofstream(m_folder + "/" + name) << "<html></html>";
        m_old = help::SetOpener([this](const std::string& page) {
            m_opened.push_back(page);
            return true;
        });
    }
    void TearDown() override { help::SetOpener(m_old); }

    qvtest::TempDir m_dir{"qvhelp-"};
    std::string m_folder;
    std::vector<std::string> m_opened;
    help::Opener m_old;
};

// Both spellings of the help file name find the one folder.
TEST_F(HelpFolder, FileNamesOfEitherCaseResolveToTheFolder)
{
    for (const char* name : {"/HELP_FOR_BUNDLES.CHM", "/Help_for_Bundles.chm", "/Help_for_Bundles"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(help::ResolveHelpFolder(m_dir.Path() + name), m_folder);
    }
    EXPECT_EQ(help::ResolveHelpFolder(m_dir.Path() + "/Other.chm"), "");
    EXPECT_EQ(help::ResolveHelpFolder(""), "");
}

TEST_F(HelpFolder, CommandsOpenTheirPages)
{
    const std::string file = m_dir.Path() + "/HELP_FOR_BUNDLES.CHM";
    EXPECT_NE(help::HtmlHelp(nullptr, file, help::HH_DISPLAY_TOC, 0), 0);
    EXPECT_NE(help::HtmlHelp(nullptr, file, help::HH_HELP_CONTEXT, 104), 0);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_opened[0], m_folder + "/index.html");
    EXPECT_EQ(m_opened[1], m_folder + "/104.html");

    // A topic without a page, an unknown command, a missing folder: nothing opens.
    EXPECT_EQ(help::HtmlHelp(nullptr, file, help::HH_HELP_CONTEXT, 999), 0);
    EXPECT_EQ(help::HtmlHelp(nullptr, file, 7, 0), 0);
    EXPECT_EQ(help::HtmlHelp(nullptr, m_dir.Path() + "/Missing.chm", help::HH_DISPLAY_TOC, 0), 0);
    EXPECT_EQ(m_opened.size(), 2u);

    // A page's name is matched without case, as the folder's is; without a
    // folder there is no page (not one at the root).
    std::ofstream(m_folder + "/105.HTML") << "<html></html>";
    EXPECT_EQ(help::TopicPage(m_folder, help::HH_HELP_CONTEXT, 105), m_folder + "/105.HTML");
    EXPECT_EQ(help::TopicPage("", help::HH_DISPLAY_TOC, 0), "");
}

TEST_F(HelpFolder, RefusedOpenAnswersZero)
{
    help::SetOpener([](const std::string&) { return false; });
    EXPECT_EQ(help::HtmlHelp(nullptr, m_folder, help::HH_DISPLAY_TOC, 0), 0);
}

}  // namespace
