// A transcript saved as text by the program (File > Save As > Transcript >
// ASCII... with the dialog's default options) and then updated from that
// text with "Update Transcript (from file)..." through the real import
// wizard: the new transcript has the old one's pages, lines and words,
// lines printed over several rows included, and the update is not taken
// for a different transcript. The sample's lines are one row each (it is
// laid out as a reporter's transcript), so the test runs on a package of
// its own whose answers run over a further row.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundlebuild/ui/txsaveasdlg.h"
#include "import/converters/tests/txlines.h"
#include "publisher/tests/txupdateprogram.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCmdSaveAsText = 33018;

using txlines::Words;

// Rewrites the transcript file at path, under the same identity, with a
// further row on every answer (the last line of a page too, where the
// reader once took it for the footer). False when it could not.
bool RunAnswersOverTwoRows(const std::string& path)
{
    CTXAuxData aux;
    std::vector<std::unique_ptr<CTranscriptPage>> pages;
    {
        CTXFile file;
        uint16_t option = 0;
        if (!file.Open(path, "") || !file.ReadHeader(aux, option, false))
            return false;
        for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
            CTranscriptPage* page = file.GetPage(i);
            if (page == nullptr)
                return false;
            auto copy = std::make_unique<CTranscriptPage>(page->wPageIndex, page->dwPageNumber);
            copy->SetPageFlags(page->GetPageFlags());
            copy->SetHeaderText(page->GetHeaderView());
            copy->SetFooterText(page->GetFooterView());
            for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
                std::string text(line->GetTextView());
                if (text.rfind("A.  ", 0) == 0)
                    text += "\nas near as I can put it.";
                copy->AddLine(line->bLineNumber, text, line->GetText2View());
            }
            file.ReleasePage(page);
            pages.push_back(std::move(copy));
        }
    }
    const std::string lumps = path + ".lumps";
    bool ok = false;
    {
        CTXWriteFile out;
        ok = out.Create(lumps);
        for (const auto& page : pages)
            ok = ok && out.WritePage(*page);
        ok = ok && out.Finish();
    }
    ok = ok && WriteFinalFile(lumps, path, false, 1, aux, 0, std::string(), false);
    std::remove(lumps.c_str());
    return ok;
}

std::vector<qvprogramtest::SReadLine> Folded(std::vector<qvprogramtest::SReadLine> lines)
{
    for (qvprogramtest::SReadLine& line : lines)
        line.text = Words(line.text);
    return lines;
}

TEST(ProgramTxUpdateRoundTrip, TheProgramsOwnTextComesBackWhole)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdateroundtrip-"};
    bool rewritten = true;
    const std::string package = program.RepackSample("rows", [&](std::string&, const std::string& folder) {
        for (const std::string& name : qvtest::FolderNames(folder + "/Transcripts"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ptx") == 0)
                rewritten = RunAnswersOverTwoRows(folder + "/Transcripts/" + name) && rewritten;
    });
    if (package.empty() || IsSkipped())
        return;
    ASSERT_TRUE(rewritten);
    program.Start(package);
    if (HasFatalFailure())
        return;
    const std::vector<qvprogramtest::SReadLine> before =
        Folded(qvprogramtest::ReadTranscriptLines(program.TargetPath()));
    ASSERT_GT(before.size(), 100u);
    // Lines over several rows, a page's last line among them.
    bool severalRows = false, lastOfPage = false;
    const std::vector<qvprogramtest::SReadLine> read = qvprogramtest::ReadTranscriptLines(program.TargetPath());
    for (size_t i = 0; i < read.size(); ++i) {
        const bool rows = read[i].text.find('\n') != std::string::npos;
        severalRows = severalRows || rows;
        lastOfPage = lastOfPage || (rows && i + 1 < read.size() && read[i + 1].page != read[i].page);
    }
    EXPECT_TRUE(severalRows) << "the fixture has no line over several rows";
    EXPECT_TRUE(lastOfPage) << "no page of the fixture ends in a line over several rows";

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
    qvprogramtest::ExpectSameLinesAndNoLargeDifferences(after, before, program.boxes);
    if (HasFatalFailure())
        return;

    program.Finish();
}

}  // namespace
