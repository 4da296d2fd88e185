// A transcript saved as text by the program (File > Save As > Transcript >
// ASCII... with the dialog's default options) and then updated from that
// text with "Update Transcript (from file)..." through the real import
// wizard: the new transcript has the old one's pages, lines and words,
// lines printed over several rows included, and the update is not taken
// for a different transcript.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundlebuild/ui/txsaveasdlg.h"
#include "import/converters/tests/txlines.h"
#include "publisher/tests/txupdateprogram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCmdSaveAsText = 33018;

using txlines::Words;

std::vector<qvprogramtest::SReadLine> Folded(std::vector<qvprogramtest::SReadLine> lines)
{
    for (qvprogramtest::SReadLine& line : lines)
        line.text = Words(line.text);
    return lines;
}

TEST(ProgramTxUpdateRoundTrip, TheProgramsOwnTextComesBackWhole)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdateroundtrip-"};
    program.Start();
    if (HasFatalFailure())
        return;
    const std::vector<qvprogramtest::SReadLine> before =
        Folded(qvprogramtest::ReadTranscriptLines(program.TargetPath()));
    ASSERT_GT(before.size(), 100u);
    bool severalRows = false;
    for (const qvprogramtest::SReadLine& line : qvprogramtest::ReadTranscriptLines(program.TargetPath()))
        severalRows = severalRows || line.text.find('\n') != std::string::npos;
    EXPECT_TRUE(severalRows) << "the fixture has no line over several rows";

    // Open the selected transcript and save it as text with the defaults.
    CTxNavTreeCtrl* tree = qvprogramtest::TranscriptTree(*program.frame);
    ASSERT_NE(tree, nullptr);
    HTREEITEM item = tree->GetSelectedItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tree->GetItemObject(item)->OnDoubleClick());
    qvtest::Settle(3);
    const std::string text = program.home.Path() + "/saved.txt";
    {
        CScopedModalHook save([&](QDialog& dialog) -> int {
            if (auto* saveAs = dynamic_cast<CTranscriptSaveAsDlg*>(&dialog)) {
                saveAs->selectFile(QString::fromStdString(text));
                return int(QDialog::Accepted);
            }
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                ADD_FAILURE() << box->text().toStdString();
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(qvprogramtest::PickFromMenu(*program.frame, kCmdSaveAsText));
        qvtest::Settle(3);
    }
    ASSERT_TRUE(qvtest::Exists(text));

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    program.Walk(text, true);
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    const std::vector<qvprogramtest::SReadLine> after = Folded(qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native()));
    ASSERT_EQ(after.size(), before.size());
    int wrong = 0;
    for (size_t i = 0; i < after.size() && wrong < 10; ++i) {
        if (after[i] == before[i])
            continue;
        ++wrong;
        ADD_FAILURE() << i << ": read " << after[i].page << ":" << after[i].line << " \"" << after[i].text
                      << "\", was " << before[i].page << ":" << before[i].line << " \"" << before[i].text << "\"";
    }
    for (const std::string& box : program.boxes)
        EXPECT_EQ(box.find("large differences"), std::string::npos) << box;

    program.Finish();
}

}  // namespace
