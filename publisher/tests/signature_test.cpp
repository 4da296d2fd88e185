// The signature dialog as a reader meets it in the program: the start-up
// that quorant runs on the sample package, the transcript opened from the
// tree (the reader confirms one of its two signatures), its properties, the
// viewer's signature dialog with the confirmed signature only, its
// verification (of that signature, not of the first one in the file), and
// the certificate page opened in the transcript's window.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundlebuild/signatures/sigverify.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "publisher/tests/programtest.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/tabpage.h"
#include "views/txprops.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The default transport, with the signer of each request kept.
class CRecordingTransport : public ICertificationTransport {
public:
    explicit CRecordingTransport(std::vector<std::string>* signers)
        : m_signers(signers), m_local(MakeLocalCertificationTransport(std::string()))
    {
    }
    bool Connect(const std::string& server, const std::string& path, std::string& error) override
    {
        return m_local->Connect(server, path, error);
    }
    bool Send(const std::string& query, const CDrxCertifyRequest& request, std::string& error) override
    {
        m_signers->push_back(request.signerId);
        return m_local->Send(query, request, error);
    }
    bool Wait(int milliseconds) override { return m_local->Wait(milliseconds); }
    void Cancel() override { m_local->Cancel(); }
    bool TakeResult(CDrxCertifyReply& reply, std::string& error) override { return m_local->TakeResult(reply, error); }

private:
    std::vector<std::string>* m_signers;
    std::unique_ptr<ICertificationTransport> m_local;
};

CTranscriptUI* ActiveTranscriptControl(CViewerMainFrame& frame)
{
    CTranscriptWnd* window = FindTranscriptWindow(frame.GetActivePage());
    return window != nullptr ? window->Control() : nullptr;
}

TEST(ProgramSignatures, TheSampleTranscriptsSignaturesFromItsProperties)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvsignatures-"};

    // What the dialogs on the way showed.
    int recipientRows = 0;
    int recipientsAsked = 0;
    struct Shown {
        std::string caption, signedBy, forWhom, next, status;
        bool certificate = false;
    };
    std::vector<Shown> signatures;
    std::vector<std::pair<std::string, std::string>> boxes;
    CScopedModalHook answers([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        // The reader is not the named recipient: only "Everyone".
        if (auto* recipients = dynamic_cast<CSigRecipientsDlg*>(&dialog)) {
            ++recipientsAsked;
            recipients->OnInitDialog();
            recipientRows = recipients->List()->count();
            recipients->List()->item(1)->setSelected(true);
            recipients->OnSelectionChanged();
            recipients->OnConfirm();
            return int(QDialog::Accepted);
        }
        if (auto* properties = dynamic_cast<CTranPropertiesDlg*>(&dialog)) {
            properties->SignatureButton()->click();
            return int(QDialog::Rejected);
        }
        if (auto* signature = dynamic_cast<CPubSignatureDlg*>(&dialog)) {
            signature->VerifyButton()->click();
            signatures.push_back({signature->windowTitle().toStdString(),
                                  signature->SignedField()->text().toStdString(),
                                  signature->ForField()->text().toStdString(),
                                  signature->NextButton()->isHidden() ? "" : signature->NextButton()->text().toStdString(),
                                  signature->StatusField()->text().toStdString(),
                                  signature->CertificateButton()->isEnabled()});
            if (signature->CertificateButton()->isEnabled())
                signature->CertificateButton()->click();
            if (!signature->NextButton()->isHidden())
                signature->NextButton()->click();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Accepted);
    });

    std::vector<std::string> verifiedSigners;
    const CertificationTransportFactory transports = SetCertificationTransportFactory(
        [&] { return std::make_unique<CRecordingTransport>(&verifiedSigners); });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    ASSERT_TRUE(qvprogramtest::OpenFirstTranscript(*frame));
    CTranscriptUI* control = ActiveTranscriptControl(*frame);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(recipientRows, 2);
    control->ClearSelection();

    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32845));
    qvtest::Settle(3);

    // The confirmed signature alone (the file's second, for everyone); the
    // sample's records are not certified, so the verification says so.
    ASSERT_EQ(signatures.size(), 1u);
    // The answer given when the transcript opened stands: not asked again.
    EXPECT_EQ(recipientsAsked, 1);
    EXPECT_EQ(signatures[0].caption, "Parvex Signature");
    EXPECT_EQ(signatures[0].forWhom, "");
    EXPECT_EQ(signatures[0].next, "");
    EXPECT_TRUE(signatures[0].certificate);
    EXPECT_EQ(signatures[0].status, "The signature carries no certified record.");
    EXPECT_EQ(verifiedSigners, std::vector<std::string>{"Witness"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "Verification Failed");
    // Its own outcome, though this computer has no certifier file either.
    EXPECT_EQ(boxes[0].second, "The signature carries no certified record.");

    // The certificate page: the transcript's window shows the signature's
    // page (the last).
    control = ActiveTranscriptControl(*frame);
    ASSERT_NE(control, nullptr);
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    CContentId id;
    ASSERT_TRUE(frame->GetActiveTranscriptId(id));
    CTXFile* file = GetSessionManager()->OpenSession(bundles->GetTranscriptNativeFile(id).native());
    ASSERT_NE(file, nullptr);
    const uint32_t pages = file->GetPageCount();
    EXPECT_TRUE(GetSessionManager()->CloseSession(file));
    CTranscriptRange shown;
    control->GetSelection(shown);
    EXPECT_EQ(shown.GetStart().GetPage(), pages - 1);

    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
    SetCertificationTransportFactory(transports);
}

}  // namespace
