// The transcript properties dialog (CTranPropertiesDlg): edits a transcript
// summary record (type, status, witness, volume, date, title, taking
// attorney, party, comment) and shows whether the transcript is
// electronically signed. While the user has not typed a title of their own,
// the title is built from the witness name and the volume (the automatic
// title) and follows them as they change.
//
// The dialog only edits the record in memory, and only on OK; the
// transcript operations controller checks the file before and stores the
// record after. Record and auxiliary data are the caller's and must outlive
// the dialog. Texts are Windows-1252, converted at the widgets.
//
// DoModal runs through the one modal hook (adapters/ui/modal.h); the
// message boxes it asks run through it too. Threads: the user-interface
// thread.
#pragma once

#include "bundlebuild/pubtxinfo.h"
#include "adapters/ui/modal.h"
#include "shell/contentid.h"
#include "util/eventbus.h"

#include <QString>

#include <cstdint>
#include <string>

class CTXAuxData;
namespace cui {
class CTxOpsUI;
}
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Dialog and control ids.
enum TranPropertiesIds : int {
    kTranPropertiesDialogId = 3582,
    kTranPropTitleId = 1001,
    kTranPropLastId = 1005,
    kTranPropAttorneyId = 1006,
    kTranPropFirstId = 1007,
    kTranPropVolumeId = 1011,
    kTranPropCommentId = 1013,
    kTranPropDateId = 1236,
    kTranPropSignatureId = 1259,
    kTranPropTypeId = 1494,
    kTranPropStatusId = 1495,
    kTranPropPartyId = 1497,
    kTranPropHelpId = 25136,
    kTranPropSignedTextId = 25137,
    kTranPropSignerId = 25138,
    kTranPropCloseId = 25259,
};

// Help topic of the dialog.
inline constexpr uint32_t kTranPropertiesHelpTopic = 103;

inline constexpr char kTranPropEmptyTitleMessage[] = "Please enter a name for this transcript.";
inline constexpr char kTranPropMakeDraftQuestion[] =
    "This is an electronically signed transcript. Are you sure you want to make it a draft?";

class CTranPropertiesDlg : public CDialog, public CDocTypes, public CEventProducer {
public:
    // Type list positions.
    enum TypePosition : int { kFactWitness = 0, kExpert = 1, kCourtTranscript = 2, kOther = 3 };
    // Status list positions.
    enum StatusPosition : int { kDraft = 0, kFinal = 1 };
    // Party list positions.
    enum PartyPosition : int { kPlaintiff = 0, kDefendant = 1 };

    // record and aux are not owned (aux may be null: no signature line).
    // The dialog is filled at once.
    CTranPropertiesDlg(const CContentId& id, const std::string& transcriptPath, cui::CPubTranscriptInfo* record,
                       CTXAuxData* aux, bool readOnly, QWidget* parent);
    ~CTranPropertiesDlg() override;

    std::string ProducerName() const override { return "CTranPropertiesDlg"; }

    // Splits a witness name: before the first comma the last name; after
    // it (one blank directly after the comma skipped) the first name.
    // Without a comma all of it is the last name.
    static void GetFirstAndLast(const std::string& witness, std::string& last, std::string& first);
    // Last, ", " and first when both are non-empty, else the two run
    // together.
    static std::string JoinWitness(const std::string& last, const std::string& first);
    // The automatic title of these contents: type positions below 2 take
    // "last, first" (or last alone), the others the last name alone; then
    // " - " (when there is a title so far) and "Vol. <volume>" when the
    // volume is not empty.
    static std::string BuildMagicTitle(int typePosition, const std::string& last, const std::string& first,
                                       const std::string& volume);

    // The automatic title of the dialog's current contents.
    void GetMagicTitle(std::string& title) const;
    // Writes the automatic title into the title box unless the user has
    // typed a title of their own.
    void DoMagicTitleField();
    // The title box changed: unless the dialog wrote it, the title is now
    // the user's.
    void OnChangeFullTitle();
    // The signature lines and which controls are enabled.
    void UpdateStates();
    // The status list changed to position.
    void OnStatusChanged(int position);
    // The title box lost the focus.
    void OnTitleFocusLost();
    // Stores the record and ends with OK; an empty title is refused.
    void OnOK();
    // The signature dialog of the edition, for the content id.
    void OnSignature();
    void OnHelp();

    bool IsTitleEdited() const { return m_bTitleEdited; }
    bool IsReadOnly() const { return m_bReadOnly; }

    QComboBox* TypeList() const { return m_type; }
    QComboBox* StatusList() const { return m_status; }
    QComboBox* PartyList() const { return m_party; }
    QLineEdit* LastEdit() const { return m_last; }
    QLineEdit* FirstEdit() const { return m_first; }
    QLineEdit* VolumeEdit() const { return m_volume; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* AttorneyEdit() const { return m_attorney; }
    QPlainTextEdit* CommentEdit() const { return m_comment; }
    QDateEdit* DateEdit() const { return m_date; }
    QLabel* SignedLabel() const { return m_signedText; }
    QLabel* SignerLabel() const { return m_signer; }
    QPushButton* SignatureButton() const { return m_signature; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* HelpButton() const { return m_help; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void LimitComment();

    cui::CPubTranscriptInfo* m_pRecord;
    CContentId m_contentId;
    std::string m_strTranscriptPath;
    bool m_bTitleEdited = false;
    bool m_bTitleGuard = false;
    bool m_bWasDraft = false;
    bool m_bStatusGuard = false;
    bool m_bReadOnly;
    CTXAuxData* m_pAux;
    // Until the opening has filled the controls, their change
    // notifications do nothing.
    bool m_bInitialised = false;
    // The user changed the date picker (an unknown date is not stored as
    // the picker's starting value).
    bool m_bDateEdited = false;
    bool m_bCommentGuard = false;
    QString m_initialComment;

    QComboBox* m_type = nullptr;
    QComboBox* m_status = nullptr;
    QComboBox* m_party = nullptr;
    QLineEdit* m_last = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_volume = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_attorney = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QDateEdit* m_date = nullptr;
    QLabel* m_signedText = nullptr;
    QLabel* m_signer = nullptr;
    QPushButton* m_signature = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_close = nullptr;
};

// Makes this dialog and the cover-page preview (views/coverpagedlg.h) the
// transcript operations controller's properties and cover-page dialogs.
// The program calls it once the controller exists.
void InstallTranscriptDialogs(cui::CTxOpsUI& ops);
