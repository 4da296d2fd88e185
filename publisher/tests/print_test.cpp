// Printing as a reader meets it in the program: the start-up that quorant
// runs, on the sample package; the transcript's Print Preview from the File
// menu (the modal preview with the sheet drawn, paging and zoom), its Print
// through the print dialog to the PDF file printer (read back with pdfinfo
// and pdftotext), and an exhibit's preview and print; Ctrl+P typed into
// each tab printing it as its Print does; the shut-down with the log free
// of errors.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/translinks.h"
#include "platform/print/printers.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "print/ui/previewui.h"
#include "print/ui/printengine.h"
#include "print/ui/printui.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "publisher/tests/programtest.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// The share of the image's pixels that are not white.
double InkOf(const QImage& image)
{
    int64_t ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++ink;
    return image.isNull() ? 0 : double(ink) / (double(image.width()) * image.height());
}

// What one preview showed.
struct SPreviewSeen {
    int runs = 0;
    int sheets = 0;
    int afterNext = -1;
    std::string status;
    int zoomed = 0;
    double ink = 0;
    bool image = false;
};

// Types Ctrl+P into the widget of the active main window, as a user does,
// and lets the job run; false when the window does not become active.
bool PressCtrlP(QWidget& frame, QWidget* target)
{
    frame.activateWindow();
    if (!QTest::qWaitForWindowActive(&frame) || target == nullptr)
        return false;
    target->setFocus();
    QTest::keySequence(target, QKeySequence(Qt::CTRL | Qt::Key_P));
    qvtest::Settle(3);
    return true;
}

}  // namespace

TEST(ProgramPrint, PreviewAndPrintTheSampleTranscriptAndExhibit)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvprint-"};
    // The system's printers, whatever queues this machine has: the PDF file
    // printer is always among them.
    auto before = qvprint::SetPrinterSystem(nullptr);
    CPrintEngine::ResetLastDialog();

    std::vector<std::string> boxes;
    std::vector<std::string> printers;
    std::string output;
    SPreviewSeen seen;
    int printDialogs = 0;
    std::string secondId;
    bool secondRefused = false;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* preview = dynamic_cast<CQvPreviewUI*>(&dialog)) {
            ++seen.runs;
            seen.image = dynamic_cast<CQvImagePreviewUI*>(&dialog) != nullptr;
            CNewPreviewUI* window = preview->GetPreview();
            seen.sheets = window->GetSheetCount();
            preview->show();
            qvtest::Settle(3);
            seen.ink = InkOf(window->GetCanvas()->grab().toImage());
            preview->OnCommand(PreviewCmd::kNext);
            seen.afterNext = window->GetCurrentSheet();
            seen.status = preview->GetStatusBar()->GetText();
            QComboBox* zoom = preview->GetToolBar()->ZoomCombo();
            zoom->setCurrentIndex(zoom->findData(100));
            preview->OnCommand(PreviewCmd::kZoom);
            seen.zoomed = window->GetZoomPercent();
            preview->OnCommand(PreviewCmd::kClose);
            return preview->result();
        }
        if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
            ++printDialogs;
            // A second print while this one runs is refused.
            if (!secondId.empty())
                secondRefused = !cui::CPrintUI::GetInstance()->Print(secondId, CPubDataTypes::Transcript,
                                                                     TxPrintLayout::Full, false, nullptr);
            for (int i = 0; i < print->PrinterName()->count(); ++i)
                printers.push_back(print->PrinterName()->itemText(i).toStdString());
            print->PrinterName()->setCurrentText(qvprint::kPdfFilePrinterName);
            print->accept();
            return QDialog::Accepted;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(output));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    // The transcript, opened from the tree.
    ASSERT_TRUE(qvprogramtest::OpenFirstTranscript(*frame));
    CTranscriptWnd* window = FindTranscriptWindow(frame->GetActivePage());
    ASSERT_NE(window, nullptr);
    CContentId transcriptId;
    ASSERT_TRUE(frame->GetActiveTranscriptId(transcriptId));

    // File > Print Preview > Transcript > Full-sized: the sheet is drawn,
    // the next sheet and 100 % are shown, the main window comes back.
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32793));
    qvtest::Settle(3);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_FALSE(seen.image);
    EXPECT_GT(seen.sheets, 1);
    EXPECT_GT(seen.ink, 0.001) << "an empty sheet";
    EXPECT_EQ(seen.afterNext, 1);
    EXPECT_THAT(seen.status, HasSubstr("(2 of " + std::to_string(seen.sheets) + ")"));
    EXPECT_EQ(seen.zoomed, 100);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The word index of the transcript, built for the print.
    const int transcriptSheets = seen.sheets;
    seen = {};
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32815));
    qvtest::Settle(3);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_GE(seen.sheets, 1);
    EXPECT_GT(seen.ink, 0.001) << "an empty word index";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    seen.sheets = transcriptSheets;

    // The transcript's cover page, in its own preview.
    seen = {};
    if (qvprogramtest::PickFromMenu(*frame, 33068)) {
        qvtest::Settle(3);
        EXPECT_EQ(seen.runs, 1);
        EXPECT_GE(seen.sheets, 1);
        EXPECT_GT(seen.ink, 0.001) << "an empty cover page";
    }
    seen.sheets = transcriptSheets;

    // File > Print > Transcript > Full-sized, to the PDF file printer; a
    // second print asked for meanwhile is refused.
    output = home.Path() + "/transcript.pdf";
    secondId = transcriptId.GetIdText();
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32816));
    qvtest::Settle(3);
    secondId.clear();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_TRUE(secondRefused);
    EXPECT_THAT(printers, ::testing::Contains(std::string(qvprint::kPdfFilePrinterName)));
    ASSERT_TRUE(qvtest::Exists(output));
    {
        // Put in place whole, with the mode every saved file gets; no
        // temporary left beside it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        ASSERT_EQ(::stat(output.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
        for (const std::string& name : qvtest::FolderNames(home.Path()))
            EXPECT_EQ(name.find("transcript.pdf."), std::string::npos) << name;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    if (qvtest::ToolOrSkip("pdfinfo") && qvtest::ToolOrSkip("pdftotext")) {
        const std::string info = qvtest::RunToolText({"pdfinfo", output}).value_or("");
        EXPECT_THAT(info, HasSubstr("Pages:           " + std::to_string(seen.sheets) + "\n"));
        // The page's own words: a line of the transcript as the window shows it.
        CTranscriptUI* control = window->Control();
        ASSERT_NE(control, nullptr);
        control->SetSelection(CTranscriptRange(CTranscriptPoint(1, 3, 0), CTranscriptPoint(1, 3, 60)));
        std::string line = control->GetSelectionText(false, false);
        control->ClearSelection();
        std::istringstream words(line);
        std::string longest;
        for (std::string word; words >> word;)
            if (word.size() > longest.size())
                longest = word;
        ASSERT_GE(longest.size(), 4u) << line;
        const std::string text = qvtest::RunToolText({"pdftotext", output, "-"}).value_or("");
        EXPECT_THAT(text, HasSubstr(longest));
    }

    // Ctrl+P, typed into the transcript's window, prints the transcript as
    // its Print does: the print dialog, then the file.
    output = home.Path() + "/transcript-key.pdf";
    ASSERT_TRUE(PressCtrlP(*frame, window));
    EXPECT_EQ(printDialogs, 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(qvtest::Exists(output));
    if (qvtest::ToolOrSkip("pdfinfo")) {
        EXPECT_THAT(qvtest::RunToolText({"pdfinfo", output}).value_or(""),
                    HasSubstr("Pages:           " + std::to_string(seen.sheets) + "\n"));
    }

    // An exhibit of the transcript's links: previewed in the image preview
    // and printed to the PDF file printer.
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    std::shared_ptr<CTranscriptLinks> links = bundles->GetTranscriptLinks(transcriptId);
    ASSERT_NE(links, nullptr);
    ASSERT_GT(links->GetLinkCount(), 0);
    const std::string exhibit = links->GetLink(0)->GetExhibitId();
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Document, CContentId(CPubDataTypes::Document, exhibit), false));
    qvtest::Settle(3);
    ASSERT_NE(frame->GetActivePage(), nullptr);
    EXPECT_EQ(frame->GetActivePage()->GetContentIdText(), exhibit);
    seen = {};
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32975));
    qvtest::Settle(3);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_TRUE(seen.image);
    EXPECT_GE(seen.sheets, 1);
    EXPECT_GT(seen.ink, 0.001) << "an empty sheet";
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    output = home.Path() + "/exhibit.pdf";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32977));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(output));
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const std::string info = qvtest::RunToolText({"pdfinfo", output}).value_or("");
        EXPECT_THAT(info, HasSubstr("Pages:           " + std::to_string(seen.sheets) + "\n"));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // And Ctrl+P in the exhibit's tab prints the exhibit.
    output = home.Path() + "/exhibit-key.pdf";
    ASSERT_TRUE(PressCtrlP(*frame, frame->GetActivePage()));
    EXPECT_EQ(printDialogs, 4);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(qvtest::Exists(output));
    if (qvtest::ToolOrSkip("pdfinfo") && qvtest::ToolOrSkip("pdftotext")) {
        EXPECT_THAT(qvtest::RunToolText({"pdfinfo", output}).value_or(""),
                    HasSubstr("Pages:           " + std::to_string(seen.sheets) + "\n"));
        EXPECT_THAT(qvtest::RunToolText({"pdftotext", output, "-"}).value_or(""), HasSubstr("Page 1"));
    }

    const std::string log = home.Path() + "/state/quovella/quorant/Log/quorant.log";
    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
    qvprint::SetPrinterSystem(before);

    std::istringstream lines(qvtest::ReadText(log));
    std::string errors;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}
