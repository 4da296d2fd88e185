// A fresh computer, as the program is installed: no certifier file and no
// certification service set. A transcript whose signature a certifier
// really signed is opened on the command line, and verifying it from its
// properties says that no certifier file is installed, names the setting
// and the file looked for, and points to SignServer; nothing in the test
// replaces the program's own way of checking.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundlebuild/signatures/sigverify.h"
#include "bundlebuild/signatures/tests/testcertifier.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/quorantapp.h"
#include "testsupport/files.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/txprops.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kCmdProperties = 32845;

// Two pages of testimony with one signature, for everyone.
bool WriteTranscript(const std::string& folder, const std::string& path, CTXAuxData& aux)
{
    const std::string lumps = folder + "/lumps.tmp";
    {
        CTXWriteFile writer;
        if (!writer.Create(lumps))
            return false;
        for (uint32_t p = 0; p < 2; ++p) {
            CTranscriptPage page(0, 1 + p);
            for (uint8_t n = 1; n <= 25; ++n)
                page.AddLine(n, "A.  At home on page " + std::to_string(p + 1), "");
            if (!writer.WritePage(page))
                return false;
        }
    }
    const bool ok = WriteFinalFile(lumps, path, false, 1, aux, 0, "", false);
    std::remove(lumps.c_str());
    return ok;
}

TEST(ProgramSignatureCertifiers, AFreshComputerSaysNoCertifierFileIsInstalled)
{
    if (qvtest::Exists(kDefaultSignCertifiers))
        GTEST_SKIP() << "this computer has " << kDefaultSignCertifiers;
    qvtest::TestCertifier certifier;
    ASSERT_TRUE(certifier.Ok()) << "the openssl tool is needed";
    qvprogramtest::CProgramHome home{"qvsigcertifiers-"};

    // The signature's record, signed by the certifier over the file's text.
    const std::string path = home.Path() + "/signed.ptx";
    CTXAuxData aux;
    aux.TxGuid = GUID{0x6B29FC41, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    aux.szTitle.Set("Deposition of A. Witness");
    aux.SignatureCount = 1;
    aux.Signatures[0].szText1.Set("R-1");
    aux.Signatures[0].szText2.Set("C-9921");
    aux.Signatures[0].szText3.Set("Ann Reporter");
    aux.Signatures[0].szText4.Set("Springfield");
    aux.Signatures[0].Date = 45454.5;
    ASSERT_TRUE(WriteTranscript(home.Path(), path, aux));
    {
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(path);
        ASSERT_NE(file, nullptr);
        CTXAuxData stored;
        uint16_t option = 0;
        ASSERT_TRUE(file->ReadHeader(stored, option, false));
        CDrxCertifyRequest request;
        ASSERT_TRUE(FillCertifyRequest(stored, 0, *file, request));
        EXPECT_TRUE(sessions.CloseSession(file));
        aux.Signatures[0].Data = certifier.Sign(BuildSignedRecord(request));
        ASSERT_FALSE(aux.Signatures[0].Data.empty());
    }
    ASSERT_TRUE(WriteTranscript(home.Path(), path, aux));

    std::vector<std::pair<std::string, std::string>> boxes;
    std::string status;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* properties = dynamic_cast<CTranPropertiesDlg*>(&dialog)) {
            properties->SignatureButton()->click();
            return int(QDialog::Rejected);
        }
        if (auto* signature = dynamic_cast<CSignatureDlg*>(&dialog)) {
            boxes.clear();  // what came before the verification
            signature->VerifyButton()->click();
            status = signature->StatusField()->text().toStdString();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({path});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    // A lone file opens in its tab; otherwise open it from the tree.
    QAction* properties = qvprogramtest::MenuAction(*frame, kCmdProperties);
    ASSERT_NE(properties, nullptr);
    if (!properties->isEnabled()) {
        ASSERT_TRUE(qvprogramtest::OpenFirstTranscript(*frame));
    }
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kCmdProperties));
    qvtest::Settle(3);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, kVerifyFailedTitle);
    const std::string& text = boxes[0].second;
    EXPECT_EQ(text.rfind("No certifier file is installed, so signatures cannot be verified on this computer.", 0), 0u)
        << text;
    EXPECT_NE(text.find("The setting SignCertifiers (HKEY_CURRENT_USER\\SOFTWARE\\Quovella\\Harl Rariduvuv\\Defaults) "
                        "names the PEM file of the certifiers' certificates; it is " +
                        std::string(kDefaultSignCertifiers) + "."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("in the setting SignServer"), std::string::npos) << text;
    EXPECT_EQ(status, DescribeSignatureCheck(SignatureCheck::NoCertifiers));

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
}

}  // namespace
