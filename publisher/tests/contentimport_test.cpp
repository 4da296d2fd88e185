// Content import through the program's own start-up: quorant's steps on the
// sample package, then a native document read in the hidden viewer the
// program installs (the kit's viewer library beside the program) and a
// page image, each added to the open bundle as a document, and a JBIG2
// file that the viewer does not read as text refused.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/docctlr.h"
#include "docviewer/viewertechkit.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/quorantapp.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "util/process.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QImage>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramContentImport, DocumentsComeIntoTheOpenBundle)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    if (!qvtest::Exists(GetProgramFolder() + "/" + kViewerKitLibraryName))
        GTEST_SKIP() << "no viewer kit beside the program";
    qvprogramtest::CProgramHome home{"qvcontentimport-"};

    std::vector<std::string> boxes;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        return int(QDialog::Accepted);
    });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.GetMainWnd(), nullptr);
    qvtest::Settle(3);
    CPubBundle* bundle = CBundleManager::GetInstance()->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    const size_t before = bundle->GetExhibits().size();

    const std::string memo = home.Path() + "/memo.txt";
    qvtest::WriteText(memo, "Memorandum on the carriage of goods by sea.\n");
    const std::string scan = home.Path() + "/scan.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(QString::fromStdString(scan)));

    cui::CPubDocController* docs = cui::CPubDocController::GetInstance();
    ASSERT_NE(docs, nullptr);
    CMultiErrMgr errors;
    for (const std::string& file : {memo, scan}) {
        CDataImportData item;
        item.AddFileName(file);
        item.SetTitle(file == memo ? "Memorandum" : "Scan", false);
        int32_t newId = -1;
        EXPECT_TRUE(docs->Import(item, newId, errors, nullptr, false)) << file;
    }
    std::vector<std::string> messages;
    errors.GetMessages(messages);
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

    // A JBIG2 file goes the native way and is not a text document.
    const std::string page = home.Path() + "/page.jb2";
    qvtest::WriteText(page, std::string("\x97JB2\r\n\x1a\n\x01\x00\x00\x00\x01", 13));
    CDataImportData jbig2;
    jbig2.AddFileName(page);
    jbig2.SetTitle("Page", false);
    int32_t newId = -1;
    EXPECT_FALSE(docs->Import(jbig2, newId, errors, nullptr, false));
    ASSERT_EQ(errors.GetEntries().size(), 1u);
    EXPECT_EQ(errors.GetEntries()[0].strMessage, "Page (page.jb2)");
    EXPECT_EQ(errors.GetCategories()[errors.GetEntries()[0].nCategory].strName, "VTNoOpenViewCat");

    ASSERT_EQ(bundle->GetExhibits().size(), before + 2);
    int text = 0, images = 0;
    for (const auto& [guid, exhibit] : bundle->GetExhibits()) {
        if (exhibit.strExhibitTitle != "Memorandum" && exhibit.strExhibitTitle != "Scan")
            continue;
        auto pex = CPEXFileFactory::OpenPEXFile(CBundleManager::GetInstance()->GetExhibitFilePath(CContentId(0, guid)));
        ASSERT_TRUE(pex) << guid;
        (pex->IsImage() ? images : text) += 1;
        if (!pex->IsImage()) {
            std::string words;
            EXPECT_TRUE(pex->GetOcrFile(words));
            EXPECT_NE(qvtest::ReadText(words).find("carriage"), std::string::npos);
        }
    }
    EXPECT_EQ(text, 1);
    EXPECT_EQ(images, 1);

    app.DestroyMainWnd();
    EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
