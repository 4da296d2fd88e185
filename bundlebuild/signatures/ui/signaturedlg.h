// The electronic signature dialogs. CSignatureDlg shows one signature of a
// transcript at a time: who signed, when, for whom, the transcript's id and
// the outcome of the last verification; it steps to the next signature (a
// further dialog over this one), asks the main frame to open the transcript
// at the certificate page (16600, 1) and verifies the signature with the
// certification client (bundlebuild/signatures/sigverify.h). CPubSignatureDlg, the
// viewer's form, shows only the signatures the user confirmed as meant for
// him or her, asking once per transcript (CSigRecipientsDlg).
//
// The fields are filled when the dialog is run (DoModal, or OnInitDialog
// for tests). Message boxes and the next dialog run through the modal hook.
// Settings: "Defaults" below the settings root: "SignServer" (empty: check
// on this computer), "SignAppPath", "SignCertifiers" (the PEM file of the
// certifiers' trusted certificates).
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"
#include "transcript/stream/auxdata.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <QLabel>

#include <cstdint>
#include <memory>
#include <string>

class QPushButton;
class CTXSignature;

inline constexpr int kSignatureDialogId = 3581;
inline constexpr int kSignatureSealId = 1462;
inline constexpr int kSignatureSignedId = 1210;
inline constexpr int kSignatureWhenId = 1211;
inline constexpr int kSignatureForId = 1213;
inline constexpr int kSignatureGuidId = 1227;
inline constexpr int kSignatureNextId = 1228;
inline constexpr int kSignatureVerifyId = IDC_SIGNATURE_VERIFY;
inline constexpr int kSignatureCertificateId = IDC_SIGNATURE_CERTIFICATE;

inline constexpr char kSignatureCaption[] = "Parvex Signature";
inline constexpr char kDefaultSignAppPath[] = "/signatures/api/trancert.dll";
// Where the certifiers' certificates are looked for unless "SignCertifiers"
// names another file.
inline constexpr char kDefaultSignCertifiers[] = "/etc/xdg/quovella/signature-certifiers.pem";
// Texts of the verification.
inline constexpr char kOldBrowserText[] =
    "Internet Explorer 4.0x or later must be installed for this operation to function correctly.";
inline constexpr char kOldBrowserTitle[] = "Newer Internet Explorer version required";
inline constexpr char kConnectFailedTitle[] = "Internet Connection Failed";
inline constexpr char kVerifyFailedTitle[] = "Verification Failed";
inline constexpr char kVerifiedTitle[] = "Signature Successfully Verified";
inline constexpr char kVerifyProgressCaption[] = "Verify transcript signature...";

// The notary seal: the program's seal picture drawn scaled to the box; empty
// when the picture is missing.
class CSealImageBox : public QLabel {
public:
    explicit CSealImageBox(QWidget* parent);
    // False, the box empty, when the picture cannot be had or was loaded.
    bool LoadBitmap();
    bool HasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    bool m_loaded = false;
};

class CSignatureDlg : public CDialog, public CDrxSettings, public CEventProducer {
public:
    // A bundle transcript: its file from the bundle. password: none when
    // null. level: 0 for the first dialog, one more for each next one.
    // fromDisplay: opened from the transcript display (no certificate page).
    CSignatureDlg(const CContentId& id, const char* password, int32_t index, QWidget* parent, int32_t level = 0,
                  int32_t flag1 = 0, int32_t fromDisplay = 0);
    // A transcript file.
    CSignatureDlg(const std::string& path, const char* password, int32_t index, QWidget* parent,
                  int32_t level = 0, int32_t flag1 = 0, int32_t fromDisplay = 0);
    ~CSignatureDlg() override;

    std::string GetKeyName() const override { return "Defaults"; }
    std::string ProducerName() const override { return "CSignatureDlg"; }

    // Fills the fields (once), then runs the dialog through the modal hook.
    int DoModal();
    void OnInitDialog();

    // The signature shown at index, or null.
    virtual const CTXSignature* GetSignature(int index);
    virtual int GetSignatureCount();
    virtual void SelectTranscript(const std::string& guid);
    virtual bool LoadRecipients(const std::string& guid);
    // Next signature: a dialog of the same form over this one.
    virtual void ShowNextSignature();

    void OnCertificatePage();
    void OnVerifySignature();

    int32_t GetIndex() const { return m_index; }
    int32_t GetNextIndex() const { return m_nextIndex; }
    const std::string& GetPath() const { return m_path; }
    const CTXAuxData& GetAuxData() const { return *m_aux; }

    CSealImageBox* SealBox() const { return m_seal; }
    QLabel* SignedField() const { return m_signed; }
    QLabel* WhenField() const { return m_when; }
    QLabel* ForField() const { return m_for; }
    QLabel* GuidField() const { return m_guid; }
    QLabel* StatusField() const { return m_status; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* VerifyButton() const { return m_verify; }
    QPushButton* CertificateButton() const { return m_certificate; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    // A further dialog of this form for index (the next one).
    virtual std::unique_ptr<CSignatureDlg> MakeNext(int32_t index);
    const CContentId& ContentId() const { return m_contentId; }
    int32_t Level() const { return m_level; }
    int32_t Flag1() const { return m_flag1; }
    int32_t FromDisplay() const { return m_fromDisplay; }
    const std::string& Password() const { return m_password; }
    // The index in the auxiliary data of the signature shown (-1: none).
    int AuxIndexOfShown();

private:
    void Build();
    void ShowMessage(const std::string& text, const char* title, unsigned style);

    CSealImageBox* m_seal = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_signed = nullptr;
    QLabel* m_when = nullptr;
    QLabel* m_for = nullptr;
    QLabel* m_guid = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_verify = nullptr;
    QPushButton* m_certificate = nullptr;
    QPushButton* m_close = nullptr;
    std::string m_path;
    std::string m_password;
    int32_t m_index;
    int32_t m_level;
    int32_t m_nextIndex = -1;
    int32_t m_flag1;
    int32_t m_fromDisplay;
    QWidget* m_parent;
    CContentId m_contentId;
    std::unique_ptr<CTXAuxData> m_aux;
    bool m_initialised = false;
};

// The viewer's form: only the confirmed signatures of a bundle transcript.
class CPubSignatureDlg : public CSignatureDlg {
public:
    CPubSignatureDlg(const CContentId& id, const char* password, int32_t index, QWidget* parent, int32_t level = 0,
                     int32_t flag1 = 0, int32_t fromDisplay = 0);

    const CTXSignature* GetSignature(int index) override;
    int GetSignatureCount() override;
    void SelectTranscript(const std::string& guid) override;
    // Asks the user which signatures apply, once per transcript; true when
    // the transcript is in the store afterwards.
    bool LoadRecipients(const std::string& guid) override;

protected:
    std::unique_ptr<CSignatureDlg> MakeNext(int32_t index) override;
};
