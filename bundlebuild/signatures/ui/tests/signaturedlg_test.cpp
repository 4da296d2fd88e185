/*
 * Runs the signature dialog on transcript files written to a temporary folder and checks its
 * fields, buttons, events and message boxes. The fixture gives each test its own folder, registry
 * store and session manager; MakeTranscript writes a transcript there, signed by a test certifier
 * when one is given. Tests that need settings write them through CDefaults, and those that expect
 * boxes or further dialogs install a SigScript as the modal hook. The hook answers at once, so the
 * records can be checked as soon as a click returns. Settings and hook must be in place before the
 * click.
 */
#include "bundlebuild/signatures/ui/signaturedlg.h"

#include "bundlebuild/signatures/sigverify.h"
#include "bundlebuild/signatures/tests/testcertifier.h"
#include "platform/registry/registry.h"
#include "platform/http/tests/httpstandin.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txdefaults.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace sigdlgtest {

namespace reg = platform::registry;

// FieldsCaptionAndTheChainOfNextSignatures expects this value as lower-case text without braces,
// so the two change together.
constexpr GUID kGuid = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

double OleNow()
{
    // Days since 1 January 1970 plus 25569, the day number of that date, with the time of day as
    // the fraction, in UTC. Second 129600 is 1.5 days, which gives 25570.5.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

// Writes to the same "Defaults" key that the dialog reads, below the root that SetUp sets, so a
// value written here is what the dialog finds.
class CDefaults : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Defaults"; }
};

// Message boxes answered OK and kept (title, text); other dialogs go to
// onDialog.
struct SigScript {
    std::vector<std::pair<std::string, std::string>> boxes;
    std::function<int(QDialog&)> onDialog;

    int operator()(QDialog& dialog)
    {
        // A QMessageBox is a QDialog too, so it is picked out first; otherwise the boxes would go
        // to onDialog.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
            return QMessageBox::Ok;
        }
        // Without an onDialog, a further dialog is turned down instead of blocking the test.
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }
};

class SignatureDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallTranscriptLibraryDefaults();
        m_before = SetSessionManager(&m_sessions);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\Tests"));
    }
    void TearDown() override
    {
        // Sessions are closed and the former manager is put back while m_sessions still exists, as
        // the fixture's members are destroyed after TearDown. The registry stores are closed for
        // the same reason: their folder lies inside m_dir.
        m_sessions.CloseAll();
        SetSessionManager(m_before);
        SetSettingsRootKeyPath(std::nullopt);
        reg::CloseStores();
    }

    // Three pages; text changes the second page's first line.
    bool Write(CTXAuxData& aux, const std::string& text = "Q.  Where were you?")
    {
        // Later calls write the same path again, so no session may stay open on the old file.
        m_sessions.CloseAll();
        const std::string lumps = m_dir.Path() + "/lumps.tmp";
        {
            // The block ends the writer's life before WriteFinalFile takes up the lump file it
            // made.
            CTXWriteFile writer;
            if (!writer.Create(lumps))
                return false;
            for (uint32_t p = 0; p < 3; ++p) {
                CTranscriptPage page(0, 1 + p);
                for (uint8_t n = 1; n <= 25; ++n)
                    page.AddLine(n, p == 1 && n == 1 ? text : "A.  At home on page " + std::to_string(p + 1), "");
                if (!writer.WritePage(page))
                    return false;
            }
        }
        const bool ok = WriteFinalFile(lumps, Path(), false, 1, aux, 0, "", false);
        std::remove(lumps.c_str());
        return ok;
    }

    // count signatures by Ann Reporter and others; the first one certified
    // by signer when given.
    void MakeTranscript(int count, qvtest::TestCertifier* certifier = nullptr,
                        qvtest::TestCertifier::Signer signer = qvtest::TestCertifier::Signer::Issued)
    {
        CTXAuxData aux;
        aux.TxGuid = kGuid;
        aux.szTitle.Set("Deposition of A. Witness");
        aux.SignatureCount = static_cast<uint16_t>(count);
        for (int i = 0; i < count; ++i) {
            CTXSignature& s = aux.Signatures[i];
            s.szText1.Set("R-" + std::to_string(i));
            s.szText2.Set("C-992" + std::to_string(i));
            s.szText3.Set(i == 0 ? "Ann Reporter" : "Signer " + std::to_string(i + 1));
            s.szText4.Set("Springfield");
            s.szText5.Set(i == 0 ? "Counsel for the Plaintiff" : "");
            s.Date = OleNow();
        }
        CTXExtraItem notary;  // the first signature's certificate: page 3, line 7, column 4
        notary.dwValue1 = 2;
        // The column is in the upper 16 bits and the line in the lower: 4 * 65536 + 7 = 262151.
        // The page in dwValue1 counts from 0. CertificatePageSendsTheOpenEvent expects these
        // numbers as the point (2, 7, 4).
        notary.dwValue2 = (uint32_t(4) << 16) | 7;
        notary.Text = "seal picture";
        aux.ExtraItems.push_back(notary);
        ASSERT_TRUE(Write(aux));
        if (certifier == nullptr)
            return;
        // Certifying takes two writes. The first puts the text into a file, from which the header
        // is read back and the record to sign is built; the second stores the signature made over
        // that record. The text is the same both times, so the record still fits the final file.
        CTXFile* file = m_sessions.OpenSession(Path());
        ASSERT_NE(file, nullptr);
        CTXAuxData stored;
        uint16_t option = 0;
        ASSERT_TRUE(file->ReadHeader(stored, option, false));
        CDrxCertifyRequest request;
        ASSERT_TRUE(FillCertifyRequest(stored, 0, *file, request));
        EXPECT_TRUE(m_sessions.CloseSession(file));
        // The notary client sends the sign position and seal digest.
        aux.Signatures[0].Data = certifier->Sign(BuildSignedRecord(request), signer);
        ASSERT_FALSE(aux.Signatures[0].Data.empty());
        ASSERT_TRUE(Write(aux));
    }

    std::string Path() const { return m_dir.Path() + "/signed.ptx"; }

    qvtest::TempDir m_dir{"sigdlg-"};
    // m_dir must be declared before this member, because its path is used here and members are
    // built in the order of their declaration.
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", (m_dir.Path() + "/registry").c_str()};
    CTXSessionMgr m_sessions;
    CTXSessionMgr* m_before = nullptr;
};

// The fields of the shown signature, the caption by index and the next
// button along a chain of three, opened at the second.
TEST_F(SignatureDlgTest, FieldsCaptionAndTheChainOfNextSignatures)
{
    MakeTranscript(3);
    std::vector<std::string> captions;
    std::vector<std::string> nextTexts;
    std::vector<bool> nextShown;
    std::vector<bool> certificateEnabled;
    SigScript script;
    // Each click on the next button runs a further dialog through this same hook before it
    // returns, so the calls nest: signature 2, then 3, then 1. The values are recorded before the
    // click, which keeps the lists in the order of opening.
    script.onDialog = [&](QDialog& dialog) {
        auto* shown = dynamic_cast<CSignatureDlg*>(&dialog);
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr)
            return int(QDialog::Rejected);
        captions.push_back(shown->windowTitle().toStdString());
        nextTexts.push_back(shown->NextButton()->text().toStdString());
        // isHidden reports only a button that was hidden itself. isVisible would be false for any
        // button here, since the hook never shows the dialog.
        nextShown.push_back(!shown->NextButton()->isHidden());
        certificateEnabled.push_back(shown->CertificateButton()->isEnabled());
        if (!shown->NextButton()->isHidden())
            shown->NextButton()->click();
        return int(QDialog::Accepted);
    };
    // std::ref makes the hook call this very script; a copy would collect the boxes where the test
    // cannot see them. The script is declared first so that it outlives the hook.
    CScopedModalHook hook(std::ref(script));

    CSignatureDlg dialog(Path(), nullptr, 1, nullptr);
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    // Index 1 is the second signature: MakeTranscript gives it the name "Signer 2", the text
    // "C-992" with 1 appended, and no recipients.
    EXPECT_EQ(dialog.SignedField()->text(), "Signer 2 (C-9921)");
    EXPECT_EQ(dialog.ForField()->text(), "");
    EXPECT_EQ(dialog.GuidField()->text(), "6b29fc40-ca47-1067-b31d-00dd010662da");
    EXPECT_NE(dialog.WhenField()->text().indexOf(" at "), -1);
    // The caption carries the index plus one in brackets, except at index 0. After the third
    // signature the chain wraps round to the first, which offers no next one because the three
    // have then been shown.
    EXPECT_EQ(captions, (std::vector<std::string>{"Parvex Signature(2)", "Parvex Signature(3)", "Parvex Signature"}));
    EXPECT_EQ(nextTexts[0], "Signature &3...");
    EXPECT_EQ(nextTexts[1], "Signature &1...");
    EXPECT_EQ(nextShown, (std::vector<bool>{true, true, false}));
    // Only the first dialog of a chain goes to the certificate page.
    EXPECT_EQ(certificateEnabled, (std::vector<bool>{true, false, false}));
}

// One signature: no next button, the caption unchanged; opened from the
// transcript display, no certificate page; a file that does not open leaves
// the fields empty.
TEST_F(SignatureDlgTest, OneSignatureFromTheDisplayAndAMissingFile)
{
    MakeTranscript(1);
    CSignatureDlg fromDisplay(Path(), nullptr, 0, nullptr, 0, 0, 1);
    // Fills the fields without running the dialog, so this test needs no modal hook.
    fromDisplay.OnInitDialog();
    EXPECT_EQ(fromDisplay.windowTitle(), "Parvex Signature");
    EXPECT_TRUE(fromDisplay.NextButton()->isHidden());
    EXPECT_FALSE(fromDisplay.CertificateButton()->isEnabled());
    EXPECT_EQ(fromDisplay.ForField()->text(), "Counsel for the Plaintiff");

    CSignatureDlg missing(m_dir.Path() + "/none.ptx", nullptr, 0, nullptr);
    missing.OnInitDialog();
    EXPECT_EQ(missing.SignedField()->text(), "");
    EXPECT_TRUE(missing.NextButton()->isHidden());
}

class CertEventListener : public CEventConsumer {
public:
    CertEventListener() { Subscribe(CTxCertEvent::kType, CTxCertEvent::kCode); }
    std::string ConsumerName() const override { return "CertEventListener"; }
    void Consume(CDrxEvent* event) override
    {
        // The values are copied out, so the checks after the click do not depend on the event
        // still existing.
        if (auto* cert = dynamic_cast<CTxCertEvent*>(event)) {
            ids.push_back(cert->GetContentId().GetIdText());
            ranges.push_back(cert->GetRange());
            paths.push_back(cert->strPath);
        }
    }
    std::vector<std::string> ids;
    std::vector<CTranscriptRange> ranges;
    std::vector<std::string> paths;
};

// The transcript's digest is SHA-1 over the line texts in order, as the
// openssl tool computes it.
TEST_F(SignatureDlgTest, TextDigestAgreesWithTheOpensslTool)
{
    MakeTranscript(1);
    std::string text;
    // Nothing is put between lines or pages: the digest covers the bare characters of the 75 lines
    // run together.
    for (uint32_t p = 0; p < 3; ++p)
        for (int n = 1; n <= 25; ++n)
            text += p == 1 && n == 1 ? "Q.  Where were you?" : "A.  At home on page " + std::to_string(p + 1);
    const std::optional<std::string> tool =
        qvtest::RunToolText({"openssl", "dgst", "-sha1", "-r"}, qvtest::Bytes(text.begin(), text.end()));
    ASSERT_TRUE(tool.has_value()) << "the openssl tool is needed";
    CTXFile* file = m_sessions.OpenSession(Path());
    ASSERT_NE(file, nullptr);
    uint8_t digest[kTranscriptSha1Size];
    ASSERT_TRUE(ComputeTranscriptSha1(*file, digest));
    EXPECT_TRUE(m_sessions.CloseSession(file));
    std::string hex;
    // Two digits for each byte, the high half first: 0xAF gives "af". A SHA-1 digest of 20 bytes
    // makes 40 digits, and with -r openssl prints the digest ahead of the file name, so the first
    // 40 characters are compared.
    for (uint8_t b : digest) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    EXPECT_EQ(tool->substr(0, 40), hex);
}

// The certificate page button asks for the transcript at the signature's
// notary record.
TEST_F(SignatureDlgTest, CertificatePageSendsTheOpenEvent)
{
    MakeTranscript(2);
    // Must subscribe before the click, since the event is expected to have been delivered when
    // click() returns.
    CertEventListener listener;
    CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
    dialog.OnInitDialog();
    ASSERT_TRUE(dialog.CertificateButton()->isEnabled());
    dialog.CertificateButton()->click();
    ASSERT_EQ(listener.ranges.size(), 1u);
    // The range is a single point: both ends are the position of the notary record that
    // MakeTranscript adds.
    EXPECT_EQ(listener.ranges[0], CTranscriptRange(CTranscriptPoint(2, 7, 4), CTranscriptPoint(2, 7, 4)));
    EXPECT_EQ(listener.paths[0], Path());
}

// Verify: the outcomes the user sees, as boxes and in the status line.
TEST_F(SignatureDlgTest, VerifyShowsTheOutcome)
{
    using Signer = qvtest::TestCertifier::Signer;
    // The transcript names its signer "Ann Reporter" in each row, while certifiedName is the name
    // the certifier is created with. A difference in case alone changes nothing; another name
    // still verifies, but the box adds it as "(now Ann Smith)".
    struct Case {
        const char* name;
        const char* certifiedName;
        Signer signer;
        bool tamper;
        const char* title;
        const char* text;  // the start of the box's text
    } cases[] = {
        {"good", "Ann Reporter", Signer::Issued, false, kVerifiedTitle,
         "Verification successful: This transcript was signed by Ann Reporter on "},
        {"case differs only", "ANN REPORTER", Signer::Issued, false, kVerifiedTitle,
         "Verification successful: This transcript was signed by Ann Reporter on "},
        {"renamed since", "Ann Smith", Signer::Issued, false, kVerifiedTitle,
         "Verification successful: This transcript was signed by Ann Reporter (now Ann Smith) on "},
        {"tampered transcript", "Ann Reporter", Signer::Issued, true, kVerifyFailedTitle,
         "The transcript's text has changed since it was signed."},
        {"missing certificate", "Ann Reporter", Signer::IssuedWithoutCertificate, false, kVerifyFailedTitle,
         "The signature carries no certificate of its signer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TestCertifier certifier(c.certifiedName);
        ASSERT_TRUE(certifier.Ok()) << "the openssl tool is needed";
        CDefaults defaults;
        // Each row creates a new certifier, so the setting has to name that certifier's trust file
        // before the dialog verifies.
        ASSERT_TRUE(defaults.WriteString("SignCertifiers", certifier.TrustFile()));
        MakeTranscript(1, &certifier, c.signer);
        if (c.tamper) {
            // The stored header, signature included, is kept and written again with a different
            // first line on page 2. The signed record then no longer matches the text.
            CTXFile* file = m_sessions.OpenSession(Path());
            ASSERT_NE(file, nullptr);
            CTXAuxData aux;
            uint16_t option = 0;
            ASSERT_TRUE(file->ReadHeader(aux, option, false));
            EXPECT_TRUE(m_sessions.CloseSession(file));
            ASSERT_TRUE(Write(aux, "Q.  Where were you not?"));
        }
        SigScript script;
        CScopedModalHook hook(std::ref(script));
        CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
        dialog.OnInitDialog();
        dialog.VerifyButton()->click();
        // An ASSERT, because the next lines read boxes[0].
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].first, c.title);
        // rfind from position 0 can match only there, so this tests how the text begins; the date
        // after it differs from run to run.
        EXPECT_EQ(script.boxes[0].second.rfind(c.text, 0), 0u) << script.boxes[0].second;
        EXPECT_NE(dialog.StatusField()->text().toStdString(), "Not verified yet.");
    }
}

// A fresh computer has no certifier file: a certified signature's box says
// so, names SignCertifiers with the file it looked for and points to
// SignServer; a signature that fails before its certificate is looked at
// keeps its own outcome.
TEST_F(SignatureDlgTest, WithoutACertifierFileTheBoxSaysWhereToGetOne)
{
    qvtest::TestCertifier certifier;
    ASSERT_TRUE(certifier.Ok()) << "the openssl tool is needed";
    const std::string missing = m_dir.Path() + "/missing.pem";
    const std::string garbage = m_dir.Path() + "/garbage.pem";
    qvtest::WriteText(garbage, "no certificate here\n");
    struct Case {
        const char* name;
        const char* setting;  // SignCertifiers; null: not set
        bool certified;
        std::string start;  // the box's text starts so
        std::string file;   // the file the box names; empty: none named
    } cases[] = {
        {"the default file", nullptr, true, "No certifier file is installed, so signatures cannot be verified",
         kDefaultSignCertifiers},
        {"a missing file", missing.c_str(), true, "No certifier file is installed,", missing},
        {"a file without certificates", garbage.c_str(), true,
         "The certifier file " + garbage + " holds no certificate that can be read,", garbage},
        {"no certified record", missing.c_str(), false, "The signature carries no certified record.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a computer with an installed default file the box would be a different one, so the
        // row is passed over.
        if (c.setting == nullptr && qvtest::Exists(kDefaultSignCertifiers))
            continue;  // this computer has one installed
        CDefaults defaults;
        if (c.setting != nullptr) {  // the default's row comes first, with nothing set
            ASSERT_TRUE(defaults.WriteString("SignCertifiers", c.setting));
        }
        ASSERT_TRUE(defaults.WriteString("SignServer", ""));
        MakeTranscript(1, c.certified ? &certifier : nullptr);
        SigScript script;
        CScopedModalHook hook(std::ref(script));
        CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
        dialog.OnInitDialog();
        dialog.VerifyButton()->click();
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].first, kVerifyFailedTitle);
        const std::string& text = script.boxes[0].second;
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        if (c.file.empty()) {
            EXPECT_EQ(text.find("SignCertifiers"), std::string::npos) << text;
            continue;
        }
        // The key named in the text is the root from SetUp followed by the key name "Defaults";
        // changing either changes this text.
        EXPECT_NE(text.find("The setting SignCertifiers (HKEY_CURRENT_USER\\SOFTWARE\\Quovella\\Tests\\Defaults) "
                            "names the PEM file of the certifiers' certificates; it is " + c.file + "."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("in the setting SignServer"), std::string::npos) << text;
        EXPECT_EQ(dialog.StatusField()->text().toStdString(), DescribeSignatureCheck(SignatureCheck::NoCertifiers));
    }
}

// A path typed into SignServer is refused before anything is asked, and the
// box says that it belongs in SignAppPath.
TEST_F(SignatureDlgTest, APathInSignServerIsRefusedUpFront)
{
    MakeTranscript(1);
    CDefaults defaults;
    ASSERT_TRUE(defaults.WriteString("SignServer", "certify.example.org/signatures/api/trancert.dll"));
    SigScript script;
    CScopedModalHook hook(std::ref(script));
    CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
    dialog.OnInitDialog();
    dialog.VerifyButton()->click();
    ASSERT_EQ(script.boxes.size(), 1u);
    // The title says that the connection failed, not the signature. No verdict was reached, so the
    // status line keeps its first text.
    EXPECT_EQ(script.boxes[0].first, kConnectFailedTitle);
    EXPECT_EQ(script.boxes[0].second,
              "The setting SignServer holds \"certify.example.org/signatures/api/trancert.dll\", which has a path in "
              "it. SignServer takes the certification server's host name only (with its port, if any); the path "
              "belongs in the setting SignAppPath.");
    EXPECT_EQ(dialog.StatusField()->text().toStdString(), "Not verified yet.");
}

// A named certification server is asked over HTTP: the stand-in service
// confirms the record; an address of another scheme is refused at once.
TEST_F(SignatureDlgTest, ANamedServerIsAskedOverHttp)
{
    MakeTranscript(1);
    // Lets requests to the local service go past a proxy that the environment may name.
    qvtest::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    httptest::CHttpStandIn service([](const httptest::Request&) {
        httptest::Response response;
        // This transcript has no certified record, which a check on this computer would refuse, so
        // the success below can only come from the service's OK.
        response.body = "<DrxValidate><Version>2.0</Version><Signer>R-1</Signer><Return>OK</Return></DrxValidate>";
        return response;
    });
    CDefaults defaults;
    ASSERT_TRUE(defaults.WriteString("SignServer", "http://" + service.Server()));
    {
        // The block ends the first dialog, hook and script before the second half installs its
        // own.
        SigScript script;
        CScopedModalHook hook(std::ref(script));
        CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
        dialog.OnInitDialog();
        dialog.VerifyButton()->click();
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].second.rfind("Verification successful", 0), 0u) << script.boxes[0].second;
        ASSERT_EQ(service.Requests().size(), 1u);
        EXPECT_EQ(service.Requests()[0].body.rfind("&Signer=", 0), 0u);
    }

    // What follows the scheme is a plain host name without a path, so the refusal rests on "ftp"
    // alone.
    ASSERT_TRUE(defaults.WriteString("SignServer", "ftp://certify.example.org"));
    SigScript script;
    CScopedModalHook hook(std::ref(script));
    CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
    dialog.OnInitDialog();
    dialog.VerifyButton()->click();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, kConnectFailedTitle);
    EXPECT_NE(script.boxes[0].second.find("not an http or https address"), std::string::npos);
}

// A transport that never answers until the progress window is cancelled.
class CSilentTransport : public ICertificationTransport {
public:
    // waits is the test's own counter and must outlive the transport.
    explicit CSilentTransport(int* waits) : m_waits(waits) {}
    bool Connect(const std::string&, const std::string&, std::string&) override { return true; }
    bool Send(const std::string& query, const CDrxCertifyRequest& request, std::string&) override
    {
        queries.push_back(query + (request.notary ? " notary" : ""));
        return true;
    }
    bool Wait(int) override
    {
        // The test holds no pointer to the progress window, so it is looked up among the top-level
        // widgets. Comparing with 3 lets two waits pass unanswered and then cancels just once.
        if (++*m_waits == 3)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(w))
                    progress->cancel();
        return false;
    }
    void Cancel() override { cancelled = true; }
    bool TakeResult(CDrxCertifyReply&, std::string&) override { return false; }
    // Static, because the factory gives the transport away and it may be gone by the time the test
    // reads these.
    static inline std::vector<std::string> queries;
    static inline bool cancelled = false;

private:
    int* m_waits;
};

// Cancelling the wait shows nothing; a signature with a notary record goes
// to the service as "?ValidateHash2" with its position.
TEST_F(SignatureDlgTest, ACancelledVerificationShowsNothing)
{
    MakeTranscript(1);
    int waits = 0;
    const CertificationTransportFactory before =
        SetCertificationTransportFactory([&] { return std::make_unique<CSilentTransport>(&waits); });
    SigScript script;
    CScopedModalHook hook(std::ref(script));
    CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
    dialog.OnInitDialog();
    dialog.VerifyButton()->click();
    // The factory refers to the local waits, so the former one is put back before that goes out of
    // scope. Doing it ahead of the checks means that no failing check can leave this factory in
    // place for other tests.
    SetCertificationTransportFactory(before);
    EXPECT_TRUE(script.boxes.empty());
    EXPECT_TRUE(CSilentTransport::cancelled);
    // The notary record added by MakeTranscript belongs to the first signature, hence the "
    // notary" that Send appends.
    EXPECT_EQ(CSilentTransport::queries, (std::vector<std::string>{"?ValidateHash2 notary"}));
}

// The browser's version (HKEY_LOCAL_MACHINE): absent, nothing is missing on
// this system; stored empty by an administrator, verification is refused.
TEST_F(SignatureDlgTest, AnEmptyBrowserVersionRefusesVerification)
{
    MakeTranscript(1);
    // The key is made below HKEY_CURRENT_USER and that store's file is then copied as HKLM.sqlite,
    // so the same key and value appear below HKEY_LOCAL_MACHINE.
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer", reg::KEY_ALL_ACCESS,
                             &key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::SetString(key, "Version", ""), reg::ERROR_SUCCESS);
    reg::CloseKey(key);
    // The stores are closed before the copy, so that the file is complete on disk and the dialog's
    // later read opens the copied one.
    reg::CloseStores();
    {
        const std::string folder = m_dir.Path() + "/registry/";
        std::ifstream in(folder + "HKCU.sqlite", std::ios::binary);
        // The output stream is a temporary, so the copy is written out and closed at the end of
        // this statement, before the dialog reads it.
        std::ofstream(folder + "HKLM.sqlite", std::ios::binary) << in.rdbuf();
    }
    SigScript script;
    CScopedModalHook hook(std::ref(script));
    CSignatureDlg dialog(Path(), nullptr, 0, nullptr);
    dialog.OnInitDialog();
    dialog.VerifyButton()->click();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, kOldBrowserTitle);
    EXPECT_EQ(script.boxes[0].second, kOldBrowserText);
}

}  // namespace sigdlgtest
