// Closing the program after "Update Transcript (from file)..." on a copy of
// the sample package: the user is asked whether to save; Cancel keeps the
// window and the changes, Save writes them into the package the program
// opened, and the package read afresh holds the new transcript's text.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include "shell/mainframe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string NumberedPage(int page, int lines)
{
    std::string out;
    char buffer[128];
    for (int n = 1; n <= lines; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d      Q.  Closing question %d on page %d?\r\n", n, n, page);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "\r\n                              Page %d\r\n\f", page);
    return out + buffer;
}

// The transcript files (".ptx") anywhere below folder.
std::vector<std::string> TranscriptFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".ptx")
            found.push_back(entry.path().string());
    return found;
}

TEST(ProgramTxUpdateClose, CloseAsksAndSaveWritesThePackage)
{
    if (!qvtest::ToolOrSkip("unzip"))
        return;
    qvprogramtest::CTxUpdateProgram program{"qvtxupdateclose-"};
    const std::string package = program.home.Path() + "/mine.ptz";
    std::filesystem::copy_file(qvprogramtest::SamplePackage(), package);
    const std::string original = qvtest::ReadText(package);
    program.Start(package);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(program.bundle->IsModified());

    const std::string source = program.home.Path() + "/update.txt";
    qvtest::WriteText(source, NumberedPage(1, 25) + NumberedPage(2, 25));
    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(source, true);
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    ASSERT_TRUE(program.bundle->IsModified());
    const std::vector<qvprogramtest::SReadLine> updated = qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native());
    ASSERT_FALSE(updated.empty());

    std::vector<std::string> asked;
    int answer = QMessageBox::Cancel;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            asked.push_back(box->text().toStdString());
            return answer;
        }
        return int(QDialog::Accepted);
    });

    // Cancel: the window and the bundle's changes stay; nothing written.
    program.frame->close();
    qvtest::Settle(3);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Save them before closing?"), std::string::npos) << asked[0];
    EXPECT_TRUE(program.frame->isVisible());
    EXPECT_TRUE(program.bundle->IsModified());
    EXPECT_EQ(qvtest::ReadText(package), original);

    // Save: into the package it came from; the window goes.
    answer = QMessageBox::Save;
    program.frame->close();
    qvtest::Settle(3);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(program.frame->isVisible());
    EXPECT_FALSE(program.bundle->IsModified());
    EXPECT_NE(qvtest::ReadText(package), original);

    // The package read afresh, outside the program: the updated
    // transcript's pages, lines and words.
    const std::string folder = program.home.Path() + "/reopened";
    ASSERT_TRUE(qvtest::RunTool({"unzip", "-q", package, "-d", folder}).has_value());
    const std::string description = qvtest::ReadText(folder + "/bundle.xml");
    EXPECT_NE(description.find(replaced), std::string::npos);
    bool found = false;
    for (const std::string& file : TranscriptFiles(folder)) {
        const std::vector<qvprogramtest::SReadLine> read = qvprogramtest::ReadTranscriptLines(file);
        if (read == updated)
            found = true;
    }
    EXPECT_TRUE(found) << "no transcript in the saved package reads as the update";
    bool hasText = false;
    for (const qvprogramtest::SReadLine& line : updated)
        hasText = hasText || line.text.find("Closing question 7 on page 2?") != std::string::npos;
    EXPECT_TRUE(hasText);

    program.Finish();
}

}  // namespace
