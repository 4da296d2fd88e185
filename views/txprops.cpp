/*
 * Edits one transcript's properties in a modal dialog and writes them to the caller's record on
 * OK. The constructor builds and connects the controls, then fills them from the record;
 * m_bInitialised stays false meanwhile, so the title, date and list handlers ignore the filling.
 * As the user types, a title is composed from type, witness and volume until the title box is
 * edited by hand. OnOK alone stores the fields, so cancelling leaves them as they were. The last
 * function hands this dialog, the cover page dialog and the bundle's save dialog to the operations
 * object as callbacks.
 */
#include "views/txprops.h"
#include "bundlebuild/saveas.h"
#include "bundlebuild/exports/bundlesaveas.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/signatures/ui/signaturedlg.h"
#include "base/lascii.h"
#include "shell/appmanager.h"
#include "shellbase/helpers.h"
#include "transcript/stream/auxdata.h"
#include "util/oledate.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "views/coverpagedlg.h"
#include "views/txops.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kLastLimit = 60;
constexpr int kFirstLimit = 60;
constexpr int kVolumeLimit = 30;
constexpr int kAttorneyLimit = 60;
constexpr int kTitleLimit = 180;
// Measured on the stored form of the text, where a line break takes two characters; see
// StoredLength and LimitComment.
constexpr int kCommentLimit = static_cast<int>(kPubTxMaxComment);

// The picker's value when the record has no date: the zero date.
const QDate kZeroDate(1899, 12, 30);

// Years a stored date may have (those of the date type).
bool IsStorableDate(int year, int month, int day)
{
    // Both tests are needed: QDate accepts the year 99, which the range refuses, while 30 February
    // 2020 is within the range but no date.
    return year >= 100 && year <= 9999 && QDate::isValid(year, month, day);
}

// The comment box shows line feeds; the record keeps CR LF.
QString CommentForBox(const std::string& comment)
{
    QString text = ToQString(comment);
    // Only CR LF pairs are changed. A lone line feed in the record looks the same in the box, so
    // the original line ends cannot be recovered from the box's text.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Turns each line feed into CR LF, so "a", line feed, "b" grows from three characters to four.
std::string CommentForRecord(const QString& text)
{
    QString stored = text;
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return FromQString(stored);
}

// Characters the record keeps for a comment box's text (CR LF counts two).
qsizetype StoredLength(const QString& text)
{
    // For "ab", line feed, "c" this is 4 + 1 = 5.
    return text.size() + text.count(QLatin1Char('\n'));
}

}  // namespace

// The record and the auxiliary data are kept as plain pointers to the caller's objects, which must
// outlive the dialog. Either may be null. BuildControls has to run before OnInitDialog, which
// fills the controls it makes.
CTranPropertiesDlg::CTranPropertiesDlg(const CContentId& id, const std::string& transcriptPath,
                                       cui::CPubTranscriptInfo* record, CTXAuxData* aux, bool readOnly,
                                       QWidget* parent)
    : CDialog(parent),
      m_pRecord(record),
      m_contentId(id),
      m_strTranscriptPath(transcriptPath),
      m_bReadOnly(readOnly),
      m_pAux(aux)
{
    m_bWasDraft = record != nullptr && record->m_bDraft;
    SetDlgCtrlID(kTranPropertiesDialogId);
    setWindowTitle(QStringLiteral("Transcript Properties"));
    setModal(true);
    BuildControls();
    OnInitDialog();
}

CTranPropertiesDlg::~CTranPropertiesDlg() = default;

// Makes the controls, lays them out and connects their signals. The connections exist before the
// controls are filled, which is why the handlers need m_bInitialised and the guard flags.
void CTranPropertiesDlg::BuildControls()
{
    auto edit = [this](int id, int limit) {
        auto* box = new QLineEdit(this);
        box->setMaxLength(limit);
        SetControlId(box, id);
        return box;
    };
    auto list = [this](int id, std::initializer_list<const char*> items) {
        auto* box = new QComboBox(this);
        for (const char* item : items)
            box->addItem(QString::fromLatin1(item));
        SetControlId(box, id);
        return box;
    };
    // The buddy is the control that gets the focus when the label's Alt shortcut is pressed.
    // "For:" has no ampersand and therefore no shortcut.
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        return l;
    };

    // The order of the items matters: their positions are compared with kFactWitness, kExpert,
    // kCourtTranscript and kOther. Creation order matters as well, since Qt's default tab order
    // follows it.
    m_type = list(kTranPropTypeId, {"Fact Witness", "Expert", "Court Transcript", "Other"});
    m_status = list(kTranPropStatusId, {"Draft", "Final"});
    m_last = edit(kTranPropLastId, kLastLimit);
    m_volume = edit(kTranPropVolumeId, kVolumeLimit);
    m_first = edit(kTranPropFirstId, kFirstLimit);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    // The picker's range agrees with IsStorableDate. It includes the zero date of 1899, which the
    // picker shows for a record without a date.
    m_date->setMinimumDate(QDate(100, 1, 1));
    m_date->setMaximumDate(QDate(9999, 12, 31));
    SetControlId(m_date, kTranPropDateId);
    m_title = edit(kTranPropTitleId, kTitleLimit);
    m_attorney = edit(kTranPropAttorneyId, kAttorneyLimit);
    m_party = list(kTranPropPartyId, {"Plaintiff", "Defendant"});
    m_comment = new QPlainTextEdit(this);
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of entering a tab character in the comment.
    m_comment->setTabChangesFocus(true);
    SetControlId(m_comment, kTranPropCommentId);
    m_signedText = new QLabel(this);
    SetControlId(m_signedText, kTranPropSignedTextId);
    m_signer = new QLabel(this);
    SetControlId(m_signer, kTranPropSignerId);
    m_signature = new QPushButton(QStringLiteral("Signature..."), this);
    SetControlId(m_signature, kTranPropSignatureId);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(m_ok, 1);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_cancel, 2);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(m_help, kTranPropHelpId);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(m_close, kTranPropCloseId);
    // Hidden until read-only mode shows it in place of OK and Cancel.
    m_close->hide();

    auto* grid = new QGridLayout();
    grid->addWidget(label("&Type:", m_type), 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(label("&Status:", m_status), 0, 2);
    grid->addWidget(m_status, 0, 3);
    grid->addWidget(label("&Last:", m_last), 1, 0);
    grid->addWidget(m_last, 1, 1);
    grid->addWidget(label("&Vol:", m_volume), 1, 2);
    grid->addWidget(m_volume, 1, 3);
    grid->addWidget(label("Fir&st:", m_first), 2, 0);
    grid->addWidget(m_first, 2, 1);
    grid->addWidget(label("Da&te:", m_date), 2, 2);
    grid->addWidget(m_date, 2, 3);
    grid->addWidget(label("T&itle:", m_title), 3, 0);
    grid->addWidget(m_title, 3, 1, 1, 3);
    grid->addWidget(label("Ta&king attorney:", m_attorney), 4, 0);
    grid->addWidget(m_attorney, 4, 1);
    grid->addWidget(label("For:", m_party), 4, 2);
    grid->addWidget(m_party, 4, 3);
    grid->addWidget(label("&Comment:", m_comment), 5, 0, Qt::AlignTop);
    grid->addWidget(m_comment, 5, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Signed:"), this), 6, 0);
    grid->addWidget(m_signedText, 6, 1, 1, 3);
    grid->addWidget(m_signer, 7, 1, 1, 2);
    grid->addWidget(m_signature, 7, 3);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // textChanged also fires for setText, so OnChangeFullTitle needs m_bTitleGuard to tell the
    // program's own text from typing.
    QObject::connect(m_title, &QLineEdit::textChanged, this, [this] { OnChangeFullTitle(); });
    for (QLineEdit* box : {m_volume, m_last, m_first})
        QObject::connect(box, &QLineEdit::textChanged, this, [this] { DoMagicTitleField(); });
    QObject::connect(m_date, &QDateEdit::dateChanged, this, [this] {
        // Setting the date while the dialog is filled also fires this signal. Returning here keeps
        // m_bDateEdited false, on which OnOK relies to leave an unknown date unknown.
        if (!m_bInitialised)
            return;
        m_bDateEdited = true;
        DoMagicTitleField();
    });
    QObject::connect(m_status, &QComboBox::currentIndexChanged, this, [this](int position) {
        OnStatusChanged(position);
    });
    for (QComboBox* box : {m_type, m_party})
        QObject::connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Skips the selections made while the dialog is filled. Later a new type can change
            // both the automatic title and which boxes are enabled, hence the two calls.
            if (!m_bInitialised)
                return;
            DoMagicTitleField();
            UpdateStates();
        });
    QObject::connect(m_comment, &QPlainTextEdit::textChanged, this, [this] { LimitComment(); });
    QObject::connect(m_signature, &QPushButton::clicked, this, [this] { OnSignature(); });
    QObject::connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // Lets eventFilter see the title box lose the focus.
    m_title->installEventFilter(this);
}

// Without a record the controls stay empty and m_bInitialised stays false, so the title, date and
// list handlers do nothing and OnOK merely closes the dialog.
void CTranPropertiesDlg::OnInitDialog()
{
    if (m_pRecord == nullptr)
        return;
    const cui::CPubTranscriptInfo& record = *m_pRecord;

    std::string last;
    std::string first;
    GetFirstAndLast(record.GetWitness(), last, first);
    m_last->setText(ToQString(last));
    m_first->setText(ToQString(first));
    m_volume->setText(ToQString(record.GetVolume()));
    m_attorney->setText(ToQString(record.GetAttorney()));
    m_comment->setPlainText(CommentForBox(record.GetComment()));
    // Read back from the box rather than from the record, so that OnOK compares two texts that
    // went through the same conversion and limit.
    m_initialComment = m_comment->toPlainText();
    m_bTitleGuard = true;
    m_title->setText(ToQString(record.GetTitle()));
    m_bTitleGuard = false;

    // The packed date; when its parts are no date, the record's date; when
    // that is not valid either, today.
    QDate date = kZeroDate;
    // The year is in the upper 16 bits, then a byte each for month and day: 0x07E40A0F is 2020,
    // 10, 15. Zero means no date and leaves the zero date in the picker.
    const uint32_t packed = record.m_dwDate;
    if (packed != 0) {
        const int year = int(packed >> 16);
        const int month = int((packed >> 8) & 0xFF);
        const int day = int(packed & 0xFF);
        if (IsStorableDate(year, month, day)) {
            date = QDate(year, month, day);
        } else if (record.m_date.GetStatus() == COleDateTime::valid &&
                   IsStorableDate(record.m_date.GetYear(), record.m_date.GetMonth(), record.m_date.GetDay())) {
            date = QDate(record.m_date.GetYear(), record.m_date.GetMonth(), record.m_date.GetDay());
        } else {
            date = QDate::currentDate();
        }
    }
    m_date->setDate(date);
    m_date->setDisplayFormat(QStringLiteral(" MM / dd / yyyy"));

    // Position -1 selects nothing; it stays when the party is neither of the two words, compared
    // without regard to case.
    int party = -1;
    if (QVFC::AsciiEqualNoCase(record.GetParty(), "plaintiff"))
        party = kPlaintiff;
    else if (QVFC::AsciiEqualNoCase(record.GetParty(), "defense"))
        party = kDefendant;
    m_party->setCurrentIndex(party);
    m_status->setCurrentIndex(record.m_bDraft ? kDraft : kFinal);
    switch (record.m_nType) {
    case kPubTxTypeCourt:
        m_type->setCurrentIndex(kCourtTranscript);
        break;
    case kPubTxTypeExpertWitness:
        m_type->setCurrentIndex(kExpert);
        break;
    case kPubTxTypeOther:
        m_type->setCurrentIndex(kOther);
        break;
    // Types without a case of their own are shown as fact witness.
    default:
        m_type->setCurrentIndex(kFactWitness);
        break;
    }
    m_bWasDraft = record.m_bDraft;

    // Works before m_bInitialised is set, because UpdateStates does not test that flag.
    UpdateStates();

    // A stored title that is not the automatic one (case counts) was typed
    // by the user and stays.
    std::string magic;
    // Computed from the controls, so they must be filled by now. With "Smith", "John" and volume
    // "2" the automatic title is "Smith, John - Vol. 2"; a stored "SMITH, John - Vol. 2" counts as
    // typed.
    GetMagicTitle(magic);
    m_bTitleEdited = !record.GetTitle().empty() && record.GetTitle() != magic;
    m_bInitialised = true;
    // Has to follow the setting of m_bInitialised, or it would return at once. It fills in a title
    // that was stored empty.
    DoMagicTitleField();

    if (m_bReadOnly) {
        // These controls are left out of the read-only marking: Help and Close must work, and a
        // signature can still be looked at.
        const std::vector<int> keep = {kTranPropHelpId, kTranPropCloseId, kTranPropSignatureId};
        MarkControlsReadOnly(this, &keep);
        // The signature button is of use for a signed transcript only, in this mode too.
        m_signature->setEnabled(record.m_bSigned);
        m_ok->hide();
        m_cancel->hide();
        m_close->show();
        m_close->setDefault(true);
        m_help->setEnabled(true);
        m_close->setEnabled(true);
    }
}

// Splits at the first comma and drops one space after it: "Smith, John" gives "Smith" and "John",
// and "Smith, John, Jr." gives "Smith" and "John, Jr.". Without a comma the whole text is the last
// name.
void CTranPropertiesDlg::GetFirstAndLast(const std::string& witness, std::string& last, std::string& first)
{
    SDLogPPDebugF("CTranPropertiesDlg::GetFirstAndLast(const std::string&, std::string&, std::string&)");
    last.clear();
    first.clear();
    const size_t comma = witness.find(',');
    if (comma == std::string::npos) {
        last = witness;
        return;
    }
    last = witness.substr(0, comma);
    size_t start = comma + 1;
    if (start < witness.size() && witness[start] == ' ')
        ++start;
    first = witness.substr(start);
}

// The counterpart of GetFirstAndLast. The comma is written when both names are there; otherwise
// the one that is present stands alone.
std::string CTranPropertiesDlg::JoinWitness(const std::string& last, const std::string& first)
{
    if (!last.empty() && !first.empty())
        return last + ", " + first;
    return last + first;
}

// Puts the first name in for types listed before the court transcript, that is fact witness and
// expert. "Smith", "John" and "2" give "Smith, John - Vol. 2" for an expert and "Smith - Vol. 2"
// for a court transcript. With no names the dash is left out: "Vol. 2".
std::string CTranPropertiesDlg::BuildMagicTitle(int typePosition, const std::string& last, const std::string& first,
                                                const std::string& volume)
{
    std::string title = last;
    if (typePosition < kCourtTranscript && !first.empty())
        title += ", " + first;
    if (!volume.empty()) {
        if (!title.empty())
            title += " - ";
        title += "Vol. " + volume;
    }
    return title;
}

// Reads the controls and not the record, so the result follows what the user has typed but not yet
// accepted.
void CTranPropertiesDlg::GetMagicTitle(std::string& title) const
{
    SDLogPPDebugF("CTranPropertiesDlg::GetMagicTitle(std::string&) const");
    const int type = m_type->currentIndex();
    title = BuildMagicTitle(type, FromQString(m_last->text()), FromQString(m_first->text()),
                            FromQString(m_volume->text()));
    if (type < kCourtTranscript)
        SDLogPPDebugF("GetMagicTitle: %s", title.c_str());
}

void CTranPropertiesDlg::DoMagicTitleField()
{
    if (!m_bInitialised)
        return;
    SDLogPPDebugF("CTranPropertiesDlg::DoMagicTitleField()");
    // A title typed by the user is not overwritten by later changes to the names, volume or type.
    if (m_bTitleEdited)
        return;
    std::string title;
    GetMagicTitle(title);
    // setText calls OnChangeFullTitle before it returns. Without the guard the automatic title
    // would count as typed and would no longer be updated.
    m_bTitleGuard = true;
    m_title->setText(ToQString(title));
    m_bTitleGuard = false;
    m_bTitleEdited = false;
}

void CTranPropertiesDlg::OnChangeFullTitle()
{
    if (m_bTitleGuard || !m_bInitialised)
        return;
    SDLogPPDebugF("CTranPropertiesDlg::OnChangeFullTitle()");
    m_bTitleEdited = true;
}

// Leaving the box empty brings the automatic title back. This waits for the focus to go, so the
// user can clear the box and type a new title without it being refilled on the way.
void CTranPropertiesDlg::OnTitleFocusLost()
{
    if (!m_bInitialised || !m_title->text().isEmpty())
        return;
    m_bTitleEdited = false;
    DoMagicTitleField();
}

bool CTranPropertiesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::FocusOut)
        OnTitleFocusLost();
    // The event is passed on, not consumed, so the title box still does its own focus handling.
    return CDialog::eventFilter(watched, event);
}

// Sets the signature texts and enables the controls that suit the chosen type. It can be called
// repeatedly, as it derives everything from the record, the auxiliary data and the type list.
void CTranPropertiesDlg::UpdateStates()
{
    if (m_pRecord == nullptr)
        return;
    const bool isSigned = m_pRecord->m_bSigned;
    if (isSigned) {
        // The first signature's signer and signing date; a record that says
        // signed but carries no signature shows no signer line.
        if (m_pAux != nullptr && m_pAux->HasSignatures()) {
            const CTXSignature& signature = m_pAux->GetSignatures().front();
            const double when = signature.Date;
            // The stored number is checked before it is formatted: NaN, infinity and values
            // outside the OLE date range give an empty date text.
            const std::string date = std::isfinite(when) && when >= kOleDateMin && when <= kOleDateMax
                                         ? FormatOleDate(when, "%b %d, %Y")
                                         : std::string();
            m_signer->setText(ToQString(signature.szText3.Str() + " on " + date));
        }
        m_signedText->setText(QStringLiteral("This Parvex is electronically signed."));
    } else {
        m_signedText->setText(QStringLiteral("This transcript is not electronically signed."));
    }
    m_signature->setEnabled(isSigned);
    // Skipped in read-only mode, where enabling the boxes again would undo the marking.
    if (!m_bReadOnly) {
        // For other types the witness boxes are disabled but keep their contents, which OnOK still
        // writes to the record.
        const bool witness = m_type->currentIndex() == kFactWitness || m_type->currentIndex() == kExpert;
        for (QWidget* control : std::initializer_list<QWidget*>{m_last, m_first, m_attorney, m_volume, m_party})
            control->setEnabled(witness);
    }
}

void CTranPropertiesDlg::OnStatusChanged(int position)
{
    if (m_bStatusGuard || !m_bInitialised || m_pRecord == nullptr)
        return;
    // Asks when a signed transcript that was final on opening is about to become a draft.
    // m_bWasDraft keeps the state from the opening, so switching to Final and back to Draft asks
    // again.
    if (m_pRecord->m_bSigned && !m_bWasDraft && position == kDraft) {
        std::unique_ptr<QMessageBox> box = CreateReportBox(kTranPropMakeDraftQuestion, kMbYesNo | kMbIconQuestion, this);
        RunModal(*box);
        if (ReportBoxAnswer(*box, kMbYesNo | kMbIconQuestion) != kIdYes) {
            // Setting the list back fires its signal; the guard keeps that from running this
            // handler a second time.
            m_bStatusGuard = true;
            m_status->setCurrentIndex(kFinal);
            m_bStatusGuard = false;
            return;
        }
    }
    DoMagicTitleField();
    UpdateStates();
}

// Cuts the comment to what the record can hold. It runs on every change of the text, including the
// first filling of the box.
void CTranPropertiesDlg::LimitComment()
{
    if (m_bCommentGuard)
        return;
    const QString text = m_comment->toPlainText();
    if (StoredLength(text) <= kCommentLimit)
        return;
    // One pass to the last character that still fits (a pasted text may be
    // long).
    qsizetype stored = 0;
    qsizetype keep = 0;
    while (keep < text.size()) {
        // With a limit of 5, "ab", line feed, "cd" counts 1, 2, 4, 5 and then 6, so "d" is
        // dropped. A line break that would take the count from 4 to 6 is dropped whole, so no CR
        // LF is split.
        const qsizetype next = stored + (text[keep] == QLatin1Char('\n') ? 2 : 1);
        if (next > kCommentLimit)
            break;
        stored = next;
        ++keep;
    }
    // setPlainText fires textChanged again, hence the guard. It also puts the cursor at the start,
    // so the cursor is moved to the end, where the user was cut off.
    m_bCommentGuard = true;
    m_comment->setPlainText(text.left(keep));
    m_comment->moveCursor(QTextCursor::End);
    m_bCommentGuard = false;
}

void CTranPropertiesDlg::OnOK()
{
    // With no record, or a read-only one, accepting is the same as cancelling.
    if (m_pRecord == nullptr || m_bReadOnly) {
        reject();
        return;
    }
    // Checked before the first field is stored, so the record is unchanged while the dialog stays
    // open for a title.
    if (m_title->text().isEmpty()) {
        std::unique_ptr<QMessageBox> box = CreateReportBox(kTranPropEmptyTitleMessage, kMbOk | kMbIconExclamation, this);
        RunModal(*box);
        m_title->setFocus();
        return;
    }
    cui::CPubTranscriptInfo& record = *m_pRecord;
    record.SetTitle(FromQString(m_title->text()));
    record.SetVolume(FromQString(m_volume->text()));
    // An untouched comment keeps its stored line ends.
    if (m_comment->toPlainText() != m_initialComment)
        record.SetComment(CommentForRecord(m_comment->toPlainText()));
    record.SetWitness(JoinWitness(FromQString(m_last->text()), FromQString(m_first->text())));
    record.SetAttorney(FromQString(m_attorney->text()));
    switch (m_type->currentIndex()) {
    case kExpert:
        record.m_nType = kPubTxTypeExpertWitness;
        break;
    case kCourtTranscript:
        record.m_nType = kPubTxTypeCourt;
        break;
    case kOther:
        record.m_nType = kPubTxTypeOther;
        break;
    // A type list with no selection is stored as fact witness, as is the first item.
    default:
        record.m_nType = kPubTxTypeFactWitness;
        break;
    }
    record.SetParty(m_party->currentIndex() == kDefendant ? kPubTxPartyDefense : kPubTxPartyPlaintiff);
    record.m_bDraft = m_status->currentIndex() != kFinal;
    // An unknown date stays unknown unless the user picked one: the picker's
    // starting value (30 December 1899) is no date of the transcript.
    const bool keepUnknown = record.m_dwDate == 0 && !m_bDateEdited;
    const QDate date = m_date->date();
    if (!keepUnknown) {
        // Packs the date the way OnInitDialog unpacks it: 15 October 2020 becomes 0x07E40A0F.
        record.m_dwDate = date.isValid() ? (uint32_t(date.year()) << 16) | (uint32_t(date.month()) << 8) |
                                               uint32_t(date.day())
                                         : 0;
    }
    done(QDialog::Accepted);
}

void CTranPropertiesDlg::OnSignature()
{
    const CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    // Without an application manager the viewer's signature dialog is used.
    const bool viewer = manager == nullptr || manager->IsViewerEdition();
    try {
        if (viewer) {
            CPubSignatureDlg dialog(m_contentId, nullptr, 0, this, 0, 0, 0);
            dialog.DoModal();
        } else {
            CSignatureDlg dialog(m_contentId, nullptr, 0, this, 0, 0, 0);
            dialog.DoModal();
        }
    } catch (CSDException* caught) {
        // The exception is thrown as a pointer and handed to TakeException. Reporting it here
        // leaves the properties dialog open with the user's edits.
        const auto e = TakeException(caught);
        e->ReportError();
    }
}

void CTranPropertiesDlg::OnHelp()
{
    ShowHelpTopic(kTranPropertiesHelpTopic);
}

// The callbacks capture nothing, and each call makes its own dialog on the stack. The pointers in
// a request are therefore needed by the dialog only until the modal call returns.
void InstallTranscriptDialogs(cui::CTxOpsUI& ops)
{
    ops.SetPropertiesDialog([](cui::TxPropertiesRequest& request) {
        CTranPropertiesDlg dialog(request.contentId, request.transcriptPath, request.info, request.aux,
                                  request.readOnly, request.parent);
        return dialog.DoModal();
    });
    ops.SetCoverPageDialog([](CTXAuxData& aux, int32_t kind, QWidget* parent) {
        CTxCoverPageDlg dialog(&aux, kind, parent);
        return dialog.DoModal();
    });
    // The bundle's Save As dialog: the menu bar's commands pass the short
    // list.
    ops.SetBundleSaveDialog([](BundleSaveFormat format, const std::string& name, QWidget* parent, bool shortList,
                               cui::BundleSaveChoice& out) {
        CBundleSaveAsDlgEx dialog(int32_t(format), name, parent, shortList);
        // Any other result leaves out untouched.
        if (dialog.DoModal() != 1)
            return false;
        out.format = static_cast<BundleSaveFormat>(dialog.GetFormat());
        out.path = dialog.GetPath();
        out.title = dialog.GetTitle();
        // An accepted dialog with an empty path also gives false, although out has been filled by
        // then. The caller has to go by the return value, not by the fields.
        return !out.path.empty();
    });
}
