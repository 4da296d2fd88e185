// The transcript properties dialog (witness names, the automatic title, the
// lists' mapping to the record, the status question, read-only showing,
// dates) and the cover-page preview, on the offscreen platform with
// scripted message boxes.
#include "views/coverpagedlg.h"
#include "views/txops.h"
#include "views/txprops.h"

#include "base/sdexception.h"
#include "shellbase/helpers.h"
#include "transcript/stream/auxdata.h"
#include "util/ui/dialoghelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

namespace {

using cui::CPubTranscriptInfo;

// Answers every message box by clicking one button (when it has it) and
// keeps their texts.
struct Boxes {
    // Read when a box is shown, not when Hook() is called, so a test may set it after building the
    // hook. The default suits messages that offer only OK.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<std::string> texts;
    ModalHook Hook()
    {
        // The lambda holds a pointer to this object, so the Boxes must outlive the installed hook.
        // The tests declare it before the CScopedModalHook, which is therefore destroyed first.
        return [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                texts.push_back(box->text().toStdString());
                // button() gives null when the box has no such button. Nothing is clicked then,
                // but the text is already kept and the answer is still returned.
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                return int(answer);
            }
            // Dialogs other than message boxes are turned away without a trace in texts, so its
            // size counts message boxes only.
            return int(QDialog::Rejected);
        };
    }
};

CPubTranscriptInfo Record(int32_t type, const std::string& witness, const std::string& volume,
                          const std::string& title)
{
    CPubTranscriptInfo r;
    r.m_nType = type;
    r.SetWitness(witness);
    r.SetVolume(volume);
    r.SetTitle(title);
    return r;
}

// The dialog gets the record's address and writes into it on OK, so the record must outlive the
// dialog. The dialog is neither shown nor run: the tests call OnOK() or click buttons, then read
// result().
std::unique_ptr<CTranPropertiesDlg> Open(CPubTranscriptInfo& record, bool readOnly = false,
                                         CTXAuxData* aux = nullptr)
{
    return std::make_unique<CTranPropertiesDlg>(CContentId(3, "tx-guid"), "/tmp/tx.ptx", &record, aux, readOnly,
                                                nullptr);
}

// Reads the box, not the record: the record receives the title only when OnOK() succeeds.
std::string Title(const CTranPropertiesDlg& dlg)
{
    return dlg.TitleEdit()->text().toStdString();
}

TEST(TranPropertiesDlg, SplitsWitnessNames)
{
    struct Row {
        const char* witness;
        const char* last;
        const char* first;
    };
    const Row rows[] = {
        {"Smith,John", "Smith", "John"},
        {"Smith, John", "Smith", "John"},
        {"Smith,  John", "Smith", " John"},  // only one blank is skipped
        {"Smith , John", "Smith ", "John"},  // a blank before the comma stays
        {"Smith John", "Smith John", ""},
        {", John", "", "John"},
        {"Smith,", "Smith", ""},
        {"A, B, C", "A", "B, C"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.witness);
        // Both outputs start with junk so that the rows expecting an empty name fail if
        // GetFirstAndLast leaves an argument unwritten.
        std::string last = "x";
        std::string first = "y";
        CTranPropertiesDlg::GetFirstAndLast(row.witness, last, first);
        EXPECT_EQ(last, row.last);
        EXPECT_EQ(first, row.first);
    }
    // Joining is not an exact inverse of splitting. "Smith,John" comes back as "Smith, John" with
    // a blank, and ", John" comes back as "John", which has no comma and would next be split as a
    // last name.
    EXPECT_EQ(CTranPropertiesDlg::JoinWitness("Smith", "John"), "Smith, John");
    EXPECT_EQ(CTranPropertiesDlg::JoinWitness("", "John"), "John");
    EXPECT_EQ(CTranPropertiesDlg::JoinWitness("Smith", ""), "Smith");
}

TEST(TranPropertiesDlg, BuildsTheAutomaticTitle)
{
    struct Row {
        // A position in the dialog's type list, not one of the kPubTxType values kept in the
        // record: a later test passes kCourtTranscript to setCurrentIndex and finds
        // kPubTxTypeCourt stored.
        int type;
        const char* last;
        const char* first;
        const char* volume;
        const char* title;
    };
    const Row rows[] = {
        {CTranPropertiesDlg::kFactWitness, "Smith", "", "", "Smith"},
        {CTranPropertiesDlg::kExpert, "Smith", "John", "2", "Smith, John - Vol. 2"},
        {CTranPropertiesDlg::kCourtTranscript, "Smith", "John", "1", "Smith - Vol. 1"},
        {CTranPropertiesDlg::kCourtTranscript, "", "", "3", "Vol. 3"},
        {CTranPropertiesDlg::kOther, "", "", "", ""},
        {CTranPropertiesDlg::kFactWitness, "", "John", "", ", John"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // A court transcript leaves out the first name, and " - " appears only when a name stands
        // before the volume. A first name alone keeps its comma (", John"), unlike JoinWitness,
        // which gives "John".
        EXPECT_EQ(CTranPropertiesDlg::BuildMagicTitle(row.type, row.last, row.first, row.volume), row.title);
    }
}

// The title follows the witness and volume until the user types one; a
// stored title that is not the automatic one (case counts) is the user's.
TEST(TranPropertiesDlg, AutomaticTitleFollowsUntilTheUserTypesOne)
{
    {
        SCOPED_TRACE("stored title equal to the automatic one");
        // The stored title is exactly what BuildMagicTitle makes of Smith, John and 2, so the
        // dialog takes it as automatic and goes on rebuilding it.
        CPubTranscriptInfo r = Record(kPubTxTypeExpertWitness, "Smith, John", "2", "Smith, John - Vol. 2");
        auto dlg = Open(r);
        EXPECT_FALSE(dlg->IsTitleEdited());
        // In Qt, setText() emits textChanged but not textEdited, so this check needs the dialog to
        // react to changes made by code as well as to typing.
        dlg->LastEdit()->setText("Jones");
        EXPECT_EQ(Title(*dlg), "Jones, John - Vol. 2");
        // This second change still moves the title, so the title text the dialog wrote itself a
        // moment ago did not count as the user's edit.
        dlg->VolumeEdit()->clear();
        EXPECT_EQ(Title(*dlg), "Jones, John");
    }
    {
        SCOPED_TRACE("stored title differing only in case");
        // The automatic title would be "Smith". The comparison is exact, so "SMITH" counts as the
        // user's own and survives the change of the last name.
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "SMITH");
        auto dlg = Open(r);
        EXPECT_TRUE(dlg->IsTitleEdited());
        dlg->LastEdit()->setText("Jones");
        EXPECT_EQ(Title(*dlg), "SMITH");
    }
    {
        SCOPED_TRACE("empty stored title");
        // An empty title is not treated as a user's choice: the dialog fills it on opening from
        // the split witness and the volume.
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith, John", "4", "");
        auto dlg = Open(r);
        EXPECT_EQ(Title(*dlg), "Smith, John - Vol. 4");
        EXPECT_FALSE(dlg->IsTitleEdited());
    }
    {
        SCOPED_TRACE("typing stops it, emptying and leaving brings it back");
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "");
        auto dlg = Open(r);
        dlg->TitleEdit()->setText("My own");
        EXPECT_TRUE(dlg->IsTitleEdited());
        dlg->FirstEdit()->setText("Ann");
        EXPECT_EQ(Title(*dlg), "My own");
        dlg->TitleEdit()->clear();
        // Called directly because the dialog is never shown and no real focus change happens. The
        // title is rebuilt from what the boxes hold now, so "Ann", entered while the title was
        // frozen, appears in it.
        dlg->OnTitleFocusLost();
        EXPECT_FALSE(dlg->IsTitleEdited());
        EXPECT_EQ(Title(*dlg), "Smith, Ann");
    }
}

// Opening selects the lists from the record; OK maps them back.
TEST(TranPropertiesDlg, ListsMapToTheRecord)
{
    struct TypeRow {
        int32_t stored;
        int position;
        int32_t back;
    };
    // List positions do not follow the stored values. A stored type the list does not know, such
    // as 0 or 77, selects position 0, and OK then writes it back as a fact witness, so the record
    // changes even though the user touched nothing.
    const TypeRow types[] = {{kPubTxTypeCourt, 2, kPubTxTypeCourt},
                             {kPubTxTypeExpertWitness, 1, kPubTxTypeExpertWitness},
                             {kPubTxTypeOther, 3, kPubTxTypeOther},
                             {kPubTxTypeFactWitness, 0, kPubTxTypeFactWitness},
                             {0, 0, kPubTxTypeFactWitness},
                             {77, 0, kPubTxTypeFactWitness}};
    for (const TypeRow& row : types) {
        SCOPED_TRACE(row.stored);
        // The title "T" is there so that OnOK() is not refused for an empty title.
        CPubTranscriptInfo r = Record(row.stored, "Smith", "", "T");
        auto dlg = Open(r);
        EXPECT_EQ(dlg->TypeList()->currentIndex(), row.position);
        dlg->OnOK();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(r.m_nType, row.back);
    }
    struct PartyRow {
        const char* stored;
        int position;
        const char* back;
    };
    // The party is matched on the whole word, ignoring case, and written back in the list's
    // spelling. "Defendant" and the empty text match nothing and leave the list at -1; OK then
    // stores "Plaintiff".
    const PartyRow parties[] = {{"PLAINTIFF", 0, "Plaintiff"},
                                {"Defense", 1, "Defense"},
                                {"defense", 1, "Defense"},
                                {"Defendant", -1, "Plaintiff"},
                                {"", -1, "Plaintiff"}};
    for (const PartyRow& row : parties) {
        SCOPED_TRACE(row.stored);
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "T");
        r.SetParty(row.stored);
        auto dlg = Open(r);
        EXPECT_EQ(dlg->PartyList()->currentIndex(), row.position);
        dlg->OnOK();
        EXPECT_EQ(r.GetParty(), row.back);
    }
    {
        SCOPED_TRACE("status");
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "T");
        r.m_bDraft = true;
        auto dlg = Open(r);
        EXPECT_EQ(dlg->StatusList()->currentIndex(), CTranPropertiesDlg::kDraft);
        dlg->StatusList()->setCurrentIndex(CTranPropertiesDlg::kFinal);
        dlg->OnOK();
        EXPECT_FALSE(r.m_bDraft);
    }
}

// OK stores every box; a first name alone is the witness without a comma.
TEST(TranPropertiesDlg, OkStoresTheBoxes)
{
    CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "", "", "");
    r.SetComment("line one\r\nline two");
    const CPubTranscriptInfo before = r;
    auto dlg = Open(r);
    // The record keeps line ends as CR LF while the edit gives a bare line feed, so the dialog
    // converts in both directions; the "x\r\n" check below covers the way back.
    EXPECT_EQ(dlg->CommentEdit()->toPlainText().toStdString(), "line one\nline two");
    dlg->FirstEdit()->setText("John");
    dlg->VolumeEdit()->setText("7");
    dlg->AttorneyEdit()->setText("A. Counsel");
    // The bound applies to the stored form. These 2002 characters become 2003 once the line feed
    // is widened to CR LF, and 1023 are kept: "x\r\n" and 1020 of the c's.
    dlg->CommentEdit()->setPlainText(QString("x\n") + QString(2000, 'c'));
    dlg->OnOK();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(r.GetWitness(), "John");
    EXPECT_EQ(r.GetVolume(), "7");
    EXPECT_EQ(r.GetAttorney(), "A. Counsel");
    // The witness and the title treat a lone first name differently: JoinWitness stores "John",
    // while the automatic title starts with ", John".
    EXPECT_EQ(r.GetTitle(), ", John - Vol. 7");
    EXPECT_EQ(r.GetComment().substr(0, 3), "x\r\n");
    EXPECT_EQ(r.GetComment().size(), 1023u);
    EXPECT_EQ(r.m_date.GetDate(), before.m_date.GetDate());
}

// OK without a change gives the record back as it was (the controller
// rewrites the transcript file only when the record differs).
TEST(TranPropertiesDlg, OkWithoutChangesKeepsTheRecordEqual)
{
    // A packed date is year << 16 | month << 8 | day, so 11 June 2024 is 0x07E8060B. Zero means no
    // date, and it too must come through OK unchanged.
    for (uint32_t packed : {0u, (2024u << 16) | (6u << 8) | 11u}) {
        SCOPED_TRACE(packed);
        CPubTranscriptInfo r = Record(kPubTxTypeExpertWitness, "Smith, John", "2", "Smith, John - Vol. 2");
        // The party must be set in the list's own spelling here: an empty one would be stored as
        // "Plaintiff" and the record would no longer match.
        r.SetParty("Defense");
        r.SetAttorney("A. Counsel");
        // The edit shows the lone line feed and the CR LF pair alike, so converting its text back
        // would widen the lone one. The record stays equal only if an untouched comment keeps its
        // stored bytes.
        r.SetComment("lone\nfeed and\r\npair");
        r.m_dwDate = packed;
        r.m_bSigned = true;
        const CPubTranscriptInfo before = r;
        auto dlg = Open(r);
        dlg->OnOK();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_TRUE(r == before);
        EXPECT_EQ(r.GetComment(), before.GetComment());
        EXPECT_EQ(r.m_dwDate, before.m_dwDate);
    }
}

// "Court Transcript" disables the witness boxes and the party, but their
// texts stay and are stored.
TEST(TranPropertiesDlg, CourtTranscriptDisablesWitnessBoxesButKeepsThem)
{
    CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith, John", "1", "");
    r.SetAttorney("Counsel");
    auto dlg = Open(r);
    dlg->TypeList()->setCurrentIndex(CTranPropertiesDlg::kCourtTranscript);
    for (QWidget* box : std::vector<QWidget*>{dlg->LastEdit(), dlg->FirstEdit(), dlg->AttorneyEdit(),
                                              dlg->VolumeEdit(), dlg->PartyList()})
        EXPECT_FALSE(box->isEnabled()) << ControlId(box);
    // Changing the type rebuilds the automatic title at once: the first name drops out, though its
    // box still holds "John".
    EXPECT_EQ(Title(*dlg), "Smith - Vol. 1");
    // OnOK() reads the boxes whether they are enabled or not; skipping the disabled ones would
    // lose the witness and the attorney.
    dlg->OnOK();
    EXPECT_EQ(r.GetWitness(), "Smith, John");
    EXPECT_EQ(r.GetAttorney(), "Counsel");
    EXPECT_EQ(r.m_nType, kPubTxTypeCourt);
}

// An empty title is refused with a message, and the dialog stays open;
// Cancel leaves the record as it was.
TEST(TranPropertiesDlg, EmptyTitleIsRefusedAndCancelTouchesNothing)
{
    Boxes boxes;
    CScopedModalHook hook(boxes.Hook());
    // With no witness and no volume the automatic title is empty as well, so nothing fills the
    // title box before OK.
    CPubTranscriptInfo r = Record(kPubTxTypeOther, "", "", "");
    const CPubTranscriptInfo before = r;
    auto dlg = Open(r);
    EXPECT_EQ(Title(*dlg), "");
    // A fresh QDialog already has result 0, which equals Rejected. Setting -1 first lets the check
    // below tell a dialog that stayed open from one that was closed.
    dlg->setResult(-1);
    dlg->OnOK();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kTranPropEmptyTitleMessage});
    EXPECT_EQ(dlg->result(), -1);
    EXPECT_TRUE(r == before);

    // Gives Cancel a change to discard; otherwise the record would compare equal whatever Cancel
    // did.
    dlg->TitleEdit()->setText("Named");
    dlg->CancelButton()->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(r == before);
}

// Making a signed final transcript a draft asks first; No puts "Final"
// back. A draft when opened, or an unsigned one, is never asked about.
TEST(TranPropertiesDlg, SignedFinalAsksBeforeBecomingDraft)
{
    struct Row {
        const char* name;
        bool isSigned;
        bool draft;
        QMessageBox::StandardButton answer;
        int asked;
        int status;
    };
    const Row rows[] = {
        {"signed final, No", true, false, QMessageBox::No, 1, CTranPropertiesDlg::kFinal},
        {"signed final, Yes", true, false, QMessageBox::Yes, 1, CTranPropertiesDlg::kDraft},
        {"signed draft", true, true, QMessageBox::No, 0, CTranPropertiesDlg::kDraft},
        {"unsigned", false, false, QMessageBox::No, 0, CTranPropertiesDlg::kDraft},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Boxes boxes;
        boxes.answer = row.answer;
        CScopedModalHook hook(boxes.Hook());
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "");
        r.m_bSigned = row.isSigned;
        r.m_bDraft = row.draft;
        auto dlg = Open(r);
        if (row.draft)  // away and back, so that the change is a change
            dlg->StatusList()->setCurrentIndex(CTranPropertiesDlg::kFinal);
        // The question is asked and answered inside this call. On No the dialog moves the list
        // back to kFinal itself, and that move must not ask again, hence a count of exactly 1.
        dlg->StatusList()->setCurrentIndex(CTranPropertiesDlg::kDraft);
        EXPECT_EQ(int(boxes.texts.size()), row.asked);
        if (row.asked) {
            EXPECT_EQ(boxes.texts[0], kTranPropMakeDraftQuestion);
        }
        EXPECT_EQ(dlg->StatusList()->currentIndex(), row.status);
    }
}

TEST(TranPropertiesDlg, SignatureLines)
{
    CTXAuxData aux;
    aux.SignatureCount = 1;
    aux.Signatures[0].szText3.Set("Ann Reporter");
    // An OLE date counts days from 30 December 1899 with the time as the fraction. Day 45454 is 11
    // June 2024 and .5 is noon; the label shows the day only.
    aux.Signatures[0].Date = 45454.5;  // 11 June 2024
    CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "");
    r.m_bSigned = true;
    auto dlg = Open(r, false, &aux);
    EXPECT_EQ(dlg->SignedLabel()->text().toStdString(), "This Parvex is electronically signed.");
    EXPECT_EQ(dlg->SignerLabel()->text().toStdString(), "Ann Reporter on Jun 11, 2024");
    EXPECT_TRUE(dlg->SignatureButton()->isEnabled());

    // The same auxiliary data with its signature is passed again, but the record is not marked
    // signed. The record's flag decides, so the signer line stays empty and the button is
    // disabled.
    CPubTranscriptInfo unsignedRecord = Record(kPubTxTypeFactWitness, "Smith", "", "");
    auto plain = Open(unsignedRecord, false, &aux);
    EXPECT_EQ(plain->SignedLabel()->text().toStdString(), "This transcript is not electronically signed.");
    EXPECT_TRUE(plain->SignerLabel()->text().isEmpty());
    EXPECT_FALSE(plain->SignatureButton()->isEnabled());

    // A record marked signed whose auxiliary data holds no signature shows
    // no signer line (not an empty name on the zero date).
    CTXAuxData none;
    CPubTranscriptInfo marked = Record(kPubTxTypeFactWitness, "Smith", "", "");
    marked.m_bSigned = true;
    auto empty = Open(marked, false, &none);
    EXPECT_EQ(empty->SignedLabel()->text().toStdString(), "This Parvex is electronically signed.");
    EXPECT_TRUE(empty->SignerLabel()->text().isEmpty());
}

// Read-only: Close in place of OK and Cancel, Help usable, "Signature..."
// only for a signed transcript, the edits disabled, the caption marked.
TEST(TranPropertiesDlg, ReadOnlyShowsOnly)
{
    for (bool isSigned : {true, false}) {
        SCOPED_TRACE(isSigned);
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "Smith");
        r.m_bSigned = isSigned;
        const CPubTranscriptInfo before = r;
        auto dlg = Open(r, true);
        // isHidden() rather than isVisible(): the dialog is never shown, so isVisible() would be
        // false for each of its buttons, hidden or not.
        EXPECT_TRUE(dlg->OkButton()->isHidden());
        EXPECT_TRUE(dlg->CancelButton()->isHidden());
        EXPECT_FALSE(dlg->CloseButton()->isHidden());
        EXPECT_TRUE(dlg->CloseButton()->isEnabled());
        EXPECT_TRUE(dlg->HelpButton()->isEnabled());
        EXPECT_EQ(dlg->SignatureButton()->isEnabled(), isSigned);
        EXPECT_FALSE(dlg->TitleEdit()->isEnabled());
        EXPECT_FALSE(dlg->TypeList()->isEnabled());
        EXPECT_TRUE(dlg->windowTitle().endsWith(" (Read-Only)"));
        {
            // Help answers even read-only (here: its file is missing).
            Boxes boxes;
            CScopedModalHook hook(boxes.Hook());
            // The help path outlives the dialog, so the old one is put back right after the click,
            // before the ASSERT that could leave the test early.
            const std::string oldHelp = GetHelpFilePath();
            SetHelpFilePath("/nonexistent/HELP_FOR_BUNDLES.CHM");
            dlg->HelpButton()->click();
            SetHelpFilePath(oldHelp);
            ASSERT_EQ(boxes.texts.size(), 1u);
            // The folder named in the message is the help file's path without its ".CHM" ending.
            EXPECT_EQ(boxes.texts[0], "Failed to locate help file /nonexistent/HELP_FOR_BUNDLES.CHM\nThe help is not "
                                      "installed: there is no folder /nonexistent/HELP_FOR_BUNDLES of help pages.");
        }
        dlg->OnOK();  // not reachable by the user; stores nothing all the same
        dlg->CloseButton()->click();
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_TRUE(r == before);
    }
}

TEST(TranPropertiesDlg, Dates)
{
    struct Row {
        const char* name;
        uint32_t packed;
        COleDateTime recordDate;
        QDate shown;
    };
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // The rows follow the order in which dates are tried: the packed date, then the record's
    // m_date, then today. A packed 0 does not fall through: it shows the zero date even though
    // m_date holds 2 January 2001. Month 13 with day 40 does fall through.
    const Row rows[] = {
        {"packed date", (2024u << 16) | (6u << 8) | 11u, COleDateTime(2001, 1, 2, 0, 0, 0), QDate(2024, 6, 11)},
        {"no date shows the zero date", 0, COleDateTime(2001, 1, 2, 0, 0, 0), QDate(1899, 12, 30)},
        {"parts that are no date take the record date", (2024u << 16) | (13u << 8) | 40u,
         COleDateTime(2001, 1, 2, 0, 0, 0), QDate(2001, 1, 2)},
        {"neither is a date: today", 0xFFFFFFFFu, invalid, QDate::currentDate()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "");
        r.m_dwDate = row.packed;
        r.m_date = row.recordDate;
        auto dlg = Open(r);
        EXPECT_EQ(dlg->DateEdit()->date(), row.shown);
        EXPECT_EQ(dlg->DateEdit()->displayFormat(), QString(" MM / dd / yyyy"));
    }
}

// Regression: OK on a transcript without a date stored the picker's
// starting value (30 December 1899) as its date. It stays unknown unless
// the user picks one.
TEST(TranPropertiesDlg, UnknownDateStaysUnknownUnlessPicked)
{
    CPubTranscriptInfo r = Record(kPubTxTypeFactWitness, "Smith", "", "Smith");
    auto dlg = Open(r);
    dlg->OnOK();
    EXPECT_EQ(r.m_dwDate, 0u);

    // A second dialog on the same record, which still has no date. Setting a date other than the
    // one shown counts as picking, and 4 March 2023 is stored as 0x07E70304.
    auto again = Open(r);
    again->DateEdit()->setDate(QDate(2023, 3, 4));
    again->OnOK();
    EXPECT_EQ(r.m_dwDate, (2023u << 16) | (3u << 8) | 4u);
}

// ---- cover-page preview ----

const char kCover[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\qc\\b Cover of <PLAINTIFF>\\b0\\par"
                      "{\\pict\\pngblip 89504e47}second\\par}";
const char kErrata[] = "{\\rtf1 Errata for <CASENUM>\\par}";

TEST(TxCoverPageDlg, ShowsTheKindsBlockWithTagsFilledAndLeavesTheRecord)
{
    CTXAuxData aux;
    aux.szPlaintiff.Set("Harriet Vell");
    aux.szCaseNumber.Set("SC-1");
    // sizeof counts the literal's closing zero byte, so 1 is taken off to pass the RTF text alone.
    aux.CoverPageRtf.Assign(kCover, sizeof kCover - 1);
    aux.ErrataSheetRtf.Assign(kErrata, sizeof kErrata - 1);

    CTxCoverPageDlg cover(&aux, CTxCoverPageDlg::kCoverPage, nullptr);
    EXPECT_EQ(cover.windowTitle().toStdString(), "Transcript Cover Page");
    const QTextDocument* doc = cover.TextControl()->document();
    EXPECT_EQ(doc->begin().text().toStdString(), "Cover of Harriet Vell");
    // The alignment may also carry vertical flags; the mask leaves the horizontal part, which \qc
    // sets to centred.
    EXPECT_EQ(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc->begin().next().text().toStdString(), "second");  // the picture left out
    EXPECT_TRUE(cover.TextControl()->isReadOnly());
    EXPECT_EQ(ControlId(cover.TextControl()), kCoverPageTextId);
    // The caller's record keeps its tags.
    EXPECT_STREQ(aux.CoverPageRtf.c_str(), kCover);

    CTxCoverPageDlg errata(&aux, CTxCoverPageDlg::kErrataSheet, nullptr);
    EXPECT_EQ(errata.windowTitle().toStdString(), "Transcript Errata Sheet");
    EXPECT_EQ(errata.TextControl()->document()->begin().text().toStdString(), "Errata for SC-1");
}

TEST(TxCoverPageDlg, MissingOrDamagedBlocksGiveWhatCanBeRead)
{
    {
        SCOPED_TRACE("no block, no record");
        CTXAuxData aux;
        CTxCoverPageDlg dlg(&aux, CTxCoverPageDlg::kErrataSheet, nullptr);
        EXPECT_TRUE(dlg.TextControl()->document()->isEmpty());
        CTxCoverPageDlg none(nullptr, CTxCoverPageDlg::kCoverPage, nullptr);
        EXPECT_TRUE(none.TextControl()->document()->isEmpty());
    }
    {
        SCOPED_TRACE("a zero byte ends the text; an unclosed group is read up to the end");
        CTXAuxData aux;
        // The array goes on after the embedded zero and sizeof counts all of it, so "hidden" does
        // reach the dialog and stopping at the zero is the reader's work. The blank after \b only
        // ends the control word, hence "keptbold" without a gap.
        const char bytes[] = "{\\rtf1 kept{\\b bold\0hidden";
        aux.CoverPageRtf.Assign(bytes, sizeof bytes - 1);
        CTxCoverPageDlg dlg(&aux, CTxCoverPageDlg::kCoverPage, nullptr);
        EXPECT_EQ(dlg.TextControl()->toPlainText().toStdString(), "keptbold");
        // issues is a set of bits, so it is tested with & and other reported issues would not
        // disturb the check.
        EXPECT_TRUE(dlg.GetReadReport().issues & rtf::kIssueUnclosedGroups);
    }
}

// A text cut at a bound of the reader is shown as far as it was read, and
// the user is told why it ends early; a whole one says nothing.
TEST(TxCoverPageDlg, TellsWhyATextEndsEarly)
{
    std::vector<std::string> shown;
    // The hook refers to the local list shown, so the previous hook is kept and put back at the
    // end of the test.
    SDReportHook old = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return kSDAnswerOK;
    });
    CTXAuxData aux;
    std::string rtf = "{\\rtf1 first";
    // 30000 paragraph ends go well past the bound of 20000. The 20000 that are read each open a
    // new block after the one holding "first", which gives 20001 blocks.
    for (int i = 0; i < 30000; ++i)
        rtf += "\\par";
    rtf += " never shown}";
    aux.ErrataSheetRtf.Assign(rtf.data(), uint32_t(rtf.size()));
    aux.CoverPageRtf.Assign(kErrata, uint32_t(sizeof kErrata - 1));
    {
        CTxCoverPageDlg errata(&aux, CTxCoverPageDlg::kErrataSheet, nullptr);
        EXPECT_EQ(errata.TextControl()->document()->blockCount(), 20001);
        EXPECT_EQ(errata.TextControl()->document()->begin().text().toStdString(), "first");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "Only the first part of this transcript's errata sheet is shown: it holds more than "
                            "20000 paragraphs and line breaks.");
    }
    CTxCoverPageDlg cover(&aux, CTxCoverPageDlg::kCoverPage, nullptr);
    // The count is still 1 from the errata sheet: the short cover page was read whole and added no
    // message.
    EXPECT_EQ(shown.size(), 1u);
    SetSDReportHook(old);
}

// The text opens at the top with the caret at the start.
TEST(TxCoverPageDlg, OpensAtTheTop)
{
    CTXAuxData aux;
    std::string rtf = "{\\rtf1 ";
    // 300 lines are meant to overfill the view, so that a scroll position of 0 says something.
    for (int i = 0; i < 300; ++i)
        rtf += "line " + std::to_string(i) + "\\par ";
    rtf += "}";
    aux.CoverPageRtf.Assign(rtf.data(), uint32_t(rtf.size()));
    CTxCoverPageDlg dlg(&aux, CTxCoverPageDlg::kCoverPage, nullptr);
    // The caret is moved to the end first, so the zeros checked after show() come from the opening
    // itself and not from a caret that never moved.
    dlg.TextControl()->moveCursor(QTextCursor::End);
    dlg.show();
    EXPECT_EQ(dlg.TextControl()->textCursor().position(), 0);
    EXPECT_EQ(dlg.TextControl()->verticalScrollBar()->value(), 0);
    dlg.hide();
}

// The operations controller shows these dialogs once they are installed:
// its cover-page and errata commands reach the preview of the right kind.
TEST(TxCoverPageDlg, InstalledAsTheControllersPreview)
{
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    ASSERT_NE(ops, nullptr);
    InstallTranscriptDialogs(*ops);
    EXPECT_TRUE(ops->CanShowCoverPages());
    CTXAuxData aux;
    aux.szCaseNumber.Set("SC-9");
    aux.ErrataSheetRtf.Assign(kErrata, sizeof kErrata - 1);
    std::vector<std::string> shown;
    // The hook sees each modal dialog, and the cast picks out the previews, so shown proves that
    // the installed dialogs were reached. Title and text are read here, while the dialog exists.
    CScopedModalHook hook([&shown](QDialog& dialog) {
        if (auto* preview = dynamic_cast<CTxCoverPageDlg*>(&dialog))
            shown.push_back(preview->windowTitle().toStdString() + ": " +
                            preview->TextControl()->toPlainText().toStdString());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ops->ShowErrataSheet(aux));
    EXPECT_FALSE(ops->ShowCoverPage(aux));
    // The errata text ends in a line feed because its \par opens an empty second paragraph. The
    // cover page has no block, yet its preview is still opened, with an empty text.
    EXPECT_EQ(shown, (std::vector<std::string>{"Transcript Errata Sheet: Errata for SC-9\n", "Transcript Cover Page: "}));
    // The controller is a single shared instance; destroying it keeps the dialogs installed here
    // from reaching other tests.
    cui::CTxOpsUI::DestroyInstance();
}

}  // namespace
