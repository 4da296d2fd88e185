// Case exports through the program: the start-up that quorant runs on the
// sample package, then File > Save As > Transcript > PTF... on the open
// deposition and, with the bundle down to that one transcript, File > Save
// As > Bundle > Quovella 10 QEF... (the package's header, its archive
// checked with unzip, the exhibit list naming the linked exhibit).
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "samples/samplebundle.h"
#include "shell/contentid.h"
#include "shell/quorantapp.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QFileDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kCmdSavePtf = 33037;
constexpr int kCmdSaveQef = 32880;
constexpr char kDeposition[] = "6b1f0c2e-5d7a-4e93-8a41-2f0b9c7d3e15";
constexpr char kSecond[] = "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73";

TEST(ProgramCaseExport, PortableTranscriptAndExchangePackageFromTheMenu)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvcaseexport-"};

    std::vector<std::string> boxes;
    std::string answer;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(answer));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    // The open deposition as a portable transcript.
    ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Transcript, CContentId(CPubDataTypes::Transcript, kDeposition),
                                   false));
    qvtest::Settle(3);
    answer = home.Path() + "/deposition.ptf";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSavePtf));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(answer)) << (boxes.empty() ? "" : boxes.front());
    const std::string ptf = qvtest::ReadText(answer);
    EXPECT_EQ(ptf.rfind("begin=Head\r\ntype=ptf\r\nversion=1.3\r\nend=Head\r\nbegin=CaseInfo\r\npath=\r\n", 0), 0u);
    EXPECT_NE(ptf.find("\r\nname=Deposition of Harriet Vell\r\n"), std::string::npos);
    EXPECT_NE(ptf.find("\r\nend=Text\r\n"), std::string::npos);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The package takes a bundle of one transcript.
    CBundleManager* manager = CBundleManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->GetCurrentBundle()->RemoveTranscript(CContentId(CPubDataTypes::Transcript, kSecond)));
    qvtest::Settle(3);
    answer = home.Path() + "/deposition.qef";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdSaveQef));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(answer)) << (boxes.empty() ? "" : boxes.front());
    const std::string bytes = qvtest::ReadText(answer);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<QEFInfo>\n  <Version>1.1</Version>\n", 0),
              0u);
    const size_t mark = bytes.find("</QEFInfo>\n\x1APK\x03\x04");
    ASSERT_NE(mark, std::string::npos);
    const std::string zip = home.Path() + "/archive.zip";
    qvtest::WriteText(zip, bytes.substr(mark + 12));
    if (qvtest::ToolOrSkip("unzip")) {
        EXPECT_TRUE(qvtest::RunToolText({"unzip", "-tq", zip}).has_value());
        const auto list = qvtest::RunToolText({"unzip", "-p", zip, "transcript.exh"});
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->rfind("\\{=e\r\n\\r=", 0), 0u);
        EXPECT_NE(list->find(".tif\r\n"), std::string::npos) << *list;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
