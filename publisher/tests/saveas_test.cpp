// Saving in other forms through the program: the start-up that quorant runs
// on the sample package, then File > Save As > Document > Image File... on
// an exhibit (a multi-page TIFF, read back with tiffinfo; a cancel that
// stays silent and a failed save that is told), the tab's Properties (the
// document properties dialog) and File > Save
// As > Bundle > Rariduvuv 4 Bundle... (the older layout's folder, its
// rebuilt exhibits checked with unzip, native documents drawn as letter
// pages by the document viewer, and its bundle.xml checked with xmllint;
// one that cannot be written is told).
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/translinks.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "samples/samplebundle.h"
#include "shell/quorantapp.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

int TiffPages(const std::string& path)
{
    auto text = qvtest::RunToolText({"tiffinfo", path});
    if (!text)
        return -1;
    int n = 0;
    for (size_t at = text->find("TIFF Directory"); at != std::string::npos; at = text->find("TIFF Directory", at + 1))
        ++n;
    return n;
}

constexpr int kCmdSaveDocumentImage = 33023;
constexpr int kCmdSaveOlderBundle = 32879;
constexpr int kCmdProperties = 32845;

TEST(ProgramSaveAs, DocumentAndBundleInOtherForms)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvsaveas-"};

    std::vector<std::string> boxes;
    std::string answer;
    QString title;
    QString preselected;
    QString offeredName;
    QStringList entries;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            title = files->windowTitle();
            preselected = files->selectedNameFilter();
            entries = files->nameFilters();
            if (auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                offeredName = edit->text();
            files->selectFile(QString::fromStdString(answer));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    // The three-page TIFF exhibit, saved as images under a name typed
    // without extension: the preselected TIFF entry gives it ".tif".
    const SampleExhibit& receipts = kSampleExhibits[1];
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Document, CContentId(CPubDataTypes::Document, receipts.guid), false));
    qvtest::Settle(3);
    ASSERT_NE(frame->GetActivePage(), nullptr);
    answer = home.Path() + "/receipts";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveDocumentImage));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(answer + ".tif"));
    EXPECT_EQ(title, "Save As Document");
    // Each image entry shows its patterns once, and the exhibit's title is
    // the name offered.
    EXPECT_EQ(entries.join("|").toStdString(),
              "TIFF File (*.tif *.tiff)|JPEG File (*.jpg *.jpeg *.jpe)|PEX File (*.pex)|PNG File (*.png)");
    EXPECT_EQ(preselected, "TIFF File (*.tif *.tiff)");
    EXPECT_EQ(offeredName.toStdString(), "Delivery Receipts");
    if (qvtest::ToolOrSkip("tiffinfo")) {
        EXPECT_EQ(TiffPages(answer + ".tif"), int(receipts.pages));
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // A save that cannot be written is told; a cancelled dialog is not.
    bool cancel = true;
    CScopedModalHook canceller([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (cancel)
                return QDialog::Rejected;
            title = files->windowTitle();
            preselected = files->selectedNameFilter();
            files->selectFile(QString::fromStdString(answer));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveDocumentImage));
    qvtest::Settle(3);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    cancel = false;
    qvtest::WriteText(home.Path() + "/plain", "a file, not a folder");
    answer = home.Path() + "/plain/receipts.tif";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveDocumentImage));
    qvtest::Settle(3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Failed to save ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find(" to " + answer), std::string::npos) << boxes[0];
    boxes.clear();

    // The tab's Properties command shows the document's properties dialog,
    // read-only in this edition.
    std::vector<std::string> dialogs;
    {
        CScopedModalHook properties([&](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Ok);
            }
            dialogs.push_back(dialog.windowTitle().toStdString());
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdProperties));
        qvtest::Settle(3);
    }
    EXPECT_EQ(dialogs, std::vector<std::string>{"Document Properties (Read-Only)"});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    boxes.clear();

    // The bundle in the older layout.
    answer = home.Path() + "/Older.xml";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveOlderBundle));
    qvtest::Settle(3);
    // The menu bar's short list, at the older layout's entry.
    EXPECT_EQ(title, "Save As Rariduvuv 4 Bundle");
    EXPECT_EQ(preselected, "Rariduvuv 4 Bundle (Bundle.xml) (*.xml)");
    const std::string folder = home.Path() + "/Older/";
    ASSERT_TRUE(qvtest::Exists(folder + "bundle.xml"));
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(qvtest::RunToolText({"xmllint", "--noout", "--nonet", folder + "bundle.xml"}).has_value());
    }
    const std::string bundle = qvtest::ReadText(folder + "bundle.xml");
    for (size_t i = 0; i < std::size(kSampleExhibits); ++i) {
        const SampleExhibit& exhibit = kSampleExhibits[i];
        SCOPED_TRACE(exhibit.file);
        EXPECT_TRUE(qvtest::Exists(folder + "Exhibits/" + exhibit.guid + ".pex"));
        const std::string rebuilt = folder + "Exhibits/V1/" + exhibit.guid + ".pex";
        const std::string name(exhibit.file);
        // TIFF pages suit the older readers as they are.
        const bool converted = !name.ends_with(".tif");
        EXPECT_EQ(qvtest::Exists(rebuilt), converted);
        EXPECT_EQ(bundle.find(std::string("V1\\") + exhibit.guid) != std::string::npos, converted);
        if (converted && qvtest::ToolOrSkip("unzip")) {
            EXPECT_TRUE(qvtest::RunToolText({"unzip", "-tq", rebuilt}).has_value());
        }
        // Native documents come out as letter pages at 150 dots per inch.
        if (i >= kFirstNativeSampleExhibit) {
            std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(rebuilt);
            ASSERT_TRUE(pex);
            EXPECT_TRUE(pex->IsImage());
            std::string page;
            ASSERT_TRUE(pex->GetFile(0, page));
            EXPECT_EQ(QImage(QString::fromStdString(page)).size(), QSize(1275, 1650));
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // An older-layout folder that cannot be made is told, and nothing is
    // left of it: "plain" is a file.
    answer = home.Path() + "/plain.xml";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveOlderBundle));
    qvtest::Settle(3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Unable to save the bundle to " + home.Path() + "/plain/.", 0), 0u) << boxes[0];
    EXPECT_EQ(qvtest::ReadText(home.Path() + "/plain"), "a file, not a folder");

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
