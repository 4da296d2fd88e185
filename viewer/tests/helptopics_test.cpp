// Every help topic the program asks for has its page in the help beside the
// program. The topics are read from the sources (each help-topic constant,
// each ShowHelpTopic call with a number), so that a topic added without a
// page fails here; the constants the program's windows use are checked to be
// among them, so that the reading cannot miss them quietly. Each topic is
// then shown through ShowHelpTopic and lands on its page, and the contents
// list every topic page.
#include "adapters/help/help.h"
#include "adapters/ui/modal.h"
#include "shellbase/helpers.h"
#include "shell/optionpages.h"
#include "testsupport/files.h"
#include "views/txprops.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct SourceTopics {
    std::set<uint32_t> numbers;
    std::set<std::string> names;      // arguments of ShowHelpTopic that are no number
    std::set<std::string> constants;  // the names of the help-topic constants
};

// The sources of the program: every .cpp and .h outside tests and build
// folders.
SourceTopics ReadTopicsFromSources(const fs::path& root)
{
    SourceTopics found;
    const std::regex constant(R"((\w*HelpTopic\w*)\s*=\s*(\d+)\s*;)");
    const std::regex call(R"(ShowHelpTopic\(\s*([^)\s]+)\s*\))");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // The case library's topics are in its host's help file.
            if (name == "tests" || name.rfind("build", 0) == 0 || name[0] == '.' || name == "caselib")
                it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        const std::string text = qvtest::ReadText(it->path().string());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), constant); m != std::sregex_iterator(); ++m) {
            found.constants.insert((*m)[1]);
            found.numbers.insert(uint32_t(std::stoul((*m)[2])));
        }
        for (auto m = std::sregex_iterator(text.begin(), text.end(), call); m != std::sregex_iterator(); ++m) {
            const std::string argument = (*m)[1];
            if (std::isdigit(static_cast<unsigned char>(argument[0])))
                found.numbers.insert(uint32_t(std::stoul(argument)));
            else
                found.names.insert(argument);
        }
    }
    return found;
}

TEST(HelpTopics, EveryTopicTheProgramUsesHasItsPage)
{
    const SourceTopics topics = ReadTopicsFromSources(QV_SOURCE_DIR);
    for (uint32_t used : {uint32_t(1), kTranPropertiesHelpTopic, CTranscriptDisplayOptsPage::kHelpTopic,
                          CWordIndexDisplayOptsPage::kHelpTopic, CPdfOptionsDlg::kHelpTopic})
        EXPECT_EQ(topics.numbers.count(used), 1u) << used << " not found in the sources";
    // Calls by name: a help-topic constant, the option page's or
    // page-setup page's member, which its constructor takes from the pages'
    // constants, or a content wizard page's topic, which answers one of the
    // wizards' constants (all found above by their declarations).
    for (const std::string& name : topics.names)
        EXPECT_TRUE(topics.constants.count(name) == 1 || name == "m_nHelpTopic" || name == "m_helpTopic" ||
                    name == "GetHelpTopic(")
            << name;

    const std::string help = std::string(QV_BUILD_DIR) + "/publisher/HELP_FOR_BUNDLES.CHM";
    const std::string folder = platform::help::ResolveHelpFolder(help);
    ASSERT_FALSE(folder.empty()) << "no help beside the program";
    std::vector<std::string> opened;
    const platform::help::Opener before = platform::help::SetOpener([&](const std::string& page) {
        opened.push_back(page.substr(page.find_last_of('/') + 1));
        return true;
    });
    std::vector<std::string> boxes;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    });
    const std::string helpBefore = GetHelpFilePath();
    SetHelpFilePath(help);
    const std::string contents = qvtest::ReadText(folder + "/index.html");
    for (uint32_t topic : topics.numbers) {
        SCOPED_TRACE(topic);
        opened.clear();
        boxes.clear();
        EXPECT_NE(ShowHelpTopic(topic), 0);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const std::string page = topic == 1 ? "index.html" : std::to_string(topic) + ".html";
        EXPECT_EQ(opened, std::vector<std::string>{page});
        if (topic != 1) {
            EXPECT_NE(contents.find("href=\"" + page + "\""), std::string::npos) << "not in the contents";
            EXPECT_NE(qvtest::ReadText(folder + "/" + page).find("<h1>"), std::string::npos);
        }
    }
    SetHelpFilePath(helpBefore);
    platform::help::SetOpener(before);
}

}  // namespace
