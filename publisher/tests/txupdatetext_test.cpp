// "Update Transcript (from file)..." with a court reporter's plain text,
// through the program and the real import wizard of libingrel.so: the
// layout found from the numbered lines and the page footers, the short page
// put to the user in the import query over the progress dialog and kept
// (Ignore), the transcript repaginated to 20 lines a page on request (the
// length page's option, then the repagination page's Reformat); the
// converted transcript read back from the bundle has the text's lines on
// pages of 20, numbered on from the first page.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "publisher/tests/txupdateprogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A page as a court reporter's software prints it: the number column, the
// text, a blank line, the page number centred, a form feed.
std::string ReporterPage(int page, int lines)
{
    std::string out;
    char buffer[128];
    for (int n = 1; n <= lines; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d      Q.  Question %d on page %d?\r\n", n, n, page);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "\r\n                              Page %d\r\n\f", page);
    return out + buffer;
}

TEST(ProgramTxUpdateText, AReportersTextQueriedAndRepaginated)
{
    qvprogramtest::CTxUpdateProgram program{"qvtxupdatetext-"};
    program.Start();
    if (HasFatalFailure())
        return;

    // Pages 1, 2 and 4 of 25 lines; page 3 of 22, which the import asks about.
    const std::string source = program.home.Path() + "/deposition.txt";
    const int kLines[] = {25, 25, 22, 25};
    std::string text;
    for (int p = 0; p < 4; ++p)
        text += ReporterPage(p + 1, kLines[p]);
    qvtest::WriteText(source, text);

    program.OpenWizard();
    if (HasFatalFailure())
        return;
    std::vector<std::string> queries;
    bool repaginateTicked = false;
    bool reformatTicked = false;
    qvtest::CIngrelWizardDriver driver;
    // The program's boxes (the question whether a text this different is
    // an update) are answered Yes by the program's hook.
    driver.captureReports = false;
    driver.answerFirst = [&queries, &driver](QWidget* modal) {
        if (modal->windowTitle() != QStringLiteral("Transcript Import Query"))
            return false;
        queries.push_back(driver.dialogs.back());
        // Ignore: the page is kept as it is.
        if (auto* ignore = modal->findChild<QPushButton*>(QStringLiteral("1")))
            ignore->click();
        return true;
    };
    // Before each Next: the options the user ticks on the way.
    auto choose = [&] {
        if (program.front->GetWizard() == 0)
            return true;
        QWidget* window = qvtest::IngrelWizardWindow();
        if (window == nullptr)
            return false;
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
            if (!box->isVisible() || !box->isEnabled() || box->isChecked())
                continue;
            if (box->text() == QStringLiteral("&Repaginate the transcript including New York header options")) {
                box->click();
                repaginateTicked = true;
            } else if (box->text() == QStringLiteral("R&eformat to ")) {
                box->click();
                for (QComboBox* lines : window->findChildren<QComboBox*>())
                    if (lines->isVisible() && lines->property("controlId").toInt() == 1012)
                        lines->setCurrentIndex(lines->findText(QStringLiteral("20")));
                reformatTicked = true;
            }
        }
        return false;
    };
    EXPECT_TRUE(driver.Drive(source, choose, "Replace existing text with &new text"));
    qvtest::Settle(3);
    for (const std::string& dialog : driver.dialogs)
        std::printf("  answered: %.160s\n", dialog.c_str());
    for (const std::string& box : program.boxes)
        std::printf("  box: %.160s\n", box.c_str());
    EXPECT_EQ(program.front->GetWizard(), 0u);
    EXPECT_TRUE(program.frame->isEnabled());
    EXPECT_TRUE(repaginateTicked);
    EXPECT_TRUE(reformatTicked);
    // The short page was asked about once, over the progress dialog.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_NE(queries[0].find("22"), std::string::npos) << queries[0];

    const std::string replaced = program.NewId();
    ASSERT_FALSE(replaced.empty());
    EXPECT_EQ(program.bundle->GetTranscripts().size(), program.transcripts);
    // The user's file is left as it was.
    EXPECT_EQ(qvtest::ReadText(source), text);

    std::vector<int> perPage;
    const std::vector<qvprogramtest::SReadLine> read = qvprogramtest::ReadTranscriptLines(
        program.bundles->GetTranscriptNativeFile(CContentId(0, replaced)).native(), &perPage);
    // Pages of 20 lines numbered 1 to 5, lines 1 to 20 on each. Line one of
    // each source page is taken for a numbered header line (the page's
    // choice left off): the latest one heads each new page, and the other
    // lines follow in the text's order (the last page filled with blanks).
    EXPECT_EQ(perPage, (std::vector<int>{20, 20, 20, 20, 20}));
    ASSERT_EQ(read.size(), 100u);
    std::vector<std::string> body;
    for (int p = 0; p < 4; ++p)
        for (int n = 2; n <= kLines[p]; ++n)
            body.push_back("Question " + std::to_string(n) + " on page " + std::to_string(p + 1) + "?");
    std::vector<std::string> readBody;
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].page, int(i / 20) + 1) << i;
        EXPECT_EQ(read[i].line, int(i % 20) + 1) << i;
        const size_t q = read[i].text.find("Question ");
        const std::string question = q == std::string::npos ? std::string() : read[i].text.substr(q);
        if (i % 20 == 0)
            EXPECT_EQ(question.rfind("Question 1 on page ", 0), 0u) << i << ": " << read[i].text;
        else if (!question.empty())
            readBody.push_back(question);
        else
            EXPECT_GE(i, 18u * 5) << "a blank line inside the text";
    }
    EXPECT_EQ(readBody, body);

    program.Finish();
}

}  // namespace
