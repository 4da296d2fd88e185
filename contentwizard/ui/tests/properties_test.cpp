// The properties dialogs of stored items: dates, the OCR choice and its
// question, read-only viewing, required titles, the character road and the
// online research panel.
#include "contentwizard/ui/propertydialogs.h"
#include "contentwizard/ui/tests/wizardfakes.h"
#include "widgets/charnamecombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace wiztest;

// What MakeDialog hands to a dialog, with defaults for an editable, dated letter, so that a test
// sets just the values it is about. It must live as long as the dialog made from it.
struct DocDialogArgs {
    std::string title = "Letter";
    COleDateTime date = COleDateTime(2021, 6, 30, 0, 0, 0);
    int ocr = 0;
    bool ocrApplies = true;
    bool readOnly = false;
    bool ocrEditable = true;
    // A shared pointer, so a test can keep its own FakeGroups and read the recorded calls after
    // the dialog has used it.
    std::shared_ptr<IItemDataGroupDlgFn> groups = std::make_shared<CNoItemDataGroupDlgFn>();
    // Both stay null unless a test takes the character road; CharacterRoad points them at one
    // FakeCharacters.
    ICharacterCache* cache = nullptr;
    ICharacterCtlr* controller = nullptr;
    bool addCharacters = false;
    std::vector<std::string> types{"Memo", "Letter"};
    std::vector<std::string> authors{"Jones"};
    std::vector<std::string> recipients;
};

// The dialog keeps a's lists by pointer: a outlives it.
template <class Dialog = CDocPropDlg>
std::unique_ptr<Dialog> MakeDialog(const DocDialogArgs& a)
{
    // The dialog types used here share this constructor signature, so a pleading can be made from
    // the same arguments as a document. 42 is the item id that later reaches the groups dialog.
    auto dialog = std::make_unique<Dialog>(42, 3579, a.title, "Letter", "A. Writer", "B. Reader", "ACME0001",
                                           "ACME0004", a.date, a.ocr, a.ocrApplies, a.types, a.authors,
                                           a.recipients, a.readOnly, a.ocrEditable, a.groups, a.cache, a.controller,
                                           a.addCharacters);
    // Opening fills the controls without a modal run, so a test can read and click them right
    // after this call.
    dialog->EnsureOpened();
    return dialog;
}

TEST(DocPropDlg, DateAndOcrAsGiven)
{
    DocDialogArgs args;
    // An invalid status is how a COleDateTime says "no date"; the dialog shows it as an unticked
    // box and a disabled date field.
    args.date.SetStatus(COleDateTime::invalid);
    auto undated = MakeDialog(args);
    EXPECT_FALSE(undated->DateCheck()->isChecked());
    EXPECT_FALSE(undated->DateEdit()->isEnabled());
    undated->accept();
    EXPECT_EQ(undated->result(), QDialog::Accepted);
    // Accepting must not turn the disabled field's value into a date: the flag stays 0.
    EXPECT_EQ(undated->m_bDateEnabled, 0);

    struct Row {
        const char* name;
        int ocr;
        bool applies, editable;
        // The expected state of the OCR box for the inputs above.
        bool checked, enabled;
    };
    // The third row is the odd one: OCR is 0 and editable, yet where the choice does not apply the
    // box shows ticked and locked.
    const Row rows[] = {
        {"applies, editable", 0, true, true, false, true},
        {"applies, fixed", 1, true, false, true, false},
        {"does not apply", 0, false, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Arguments and dialog are made anew for each row; the arguments come first, so they are
        // destroyed after the dialog that points into them.
        DocDialogArgs a;
        a.ocr = row.ocr;
        a.ocrApplies = row.applies;
        a.ocrEditable = row.editable;
        auto dialog = MakeDialog(a);
        EXPECT_EQ(dialog->OcrCheck()->isChecked(), row.checked);
        EXPECT_EQ(dialog->OcrCheck()->isEnabled(), row.enabled);
    }
}

TEST(DocPropDlg, RemovingOcrIsAskedOnce)
{
    DocDialogArgs args;
    args.ocr = 1;
    auto dialog = MakeDialog(args);
    ScopedReports reports;
    // The answers are used up in this order; a further question would get the default answer and
    // add a third text.
    reports.answers = {7, 6};  // No, then Yes
    // The click unticks the box and brings the question; No puts the tick back.
    dialog->OcrCheck()->click();
    EXPECT_TRUE(dialog->OcrCheck()->isChecked());
    ASSERT_EQ(reports.texts.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(reports.texts[0].rfind("Removing OCR will remove the document text from the Word Index", 0), 0u);
    // The No did not count as an answer for good: the question comes again, and this time Yes lets
    // the box stay unticked.
    dialog->OcrCheck()->click();
    EXPECT_FALSE(dialog->OcrCheck()->isChecked());
    // Ticking and unticking once more brings no question after the Yes, so two texts remain for
    // four clicks.
    dialog->OcrCheck()->click();
    dialog->OcrCheck()->click();
    EXPECT_FALSE(dialog->OcrCheck()->isChecked());
    EXPECT_EQ(reports.texts.size(), 2u);
}

TEST(DocPropDlg, ReadOnlyShowsCloseAndHelp)
{
    DocDialogArgs args;
    args.readOnly = true;
    auto dialog = MakeDialog(args);
    EXPECT_TRUE(dialog->windowTitle().endsWith(" (Read-Only)"));
    EXPECT_TRUE(dialog->TitleEdit()->isReadOnly());
    EXPECT_FALSE(dialog->TypeBox()->isEnabled());
    // The dialog has not been shown, so isVisible would be false for both buttons; isVisibleTo
    // tells the hidden one from the other.
    EXPECT_FALSE(dialog->OkButton()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->CloseButton()->isVisibleTo(dialog.get()));
    // Close is the way out of a read-only dialog and has to stay enabled while the fields are
    // locked.
    EXPECT_TRUE(dialog->CloseButton()->isEnabled());
    dialog->CloseButton()->click();
    // Viewing ends as Rejected, so a caller that saves on Accepted does nothing.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST(DocPropDlg, TitleRequiredAndGroups)
{
    auto groups = std::make_shared<FakeGroups>();
    DocDialogArgs args;
    args.groups = groups;
    args.title = "";
    auto dialog = MakeDialog(args);
    // Hooked before the click, so that the refusal is recorded and answered without a message box.
    ScopedReports reports;
    dialog->OkButton()->click();
    EXPECT_EQ(reports.texts, std::vector<std::string>{"Title is a required field"});
    // The missing title stops OK, and the dialog can be used further below.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // FakeGroups says that it is enabled, so the button must be there before it can be clicked.
    ASSERT_TRUE(dialog->GroupsButton()->isVisibleTo(dialog.get()));
    dialog->TitleEdit()->setText("Memo");
    dialog->UpdateData(true);
    dialog->GroupsButton()->click();
    // One click makes one call; the ASSERT guards the indexing below.
    ASSERT_EQ(groups->calls.size(), 1u);
    EXPECT_EQ(groups->calls[0].itemId, 42u);
    // The data type depends on the dialog class: 12 for a document, 19 for the pleading below,
    // with the same item id.
    EXPECT_EQ(groups->calls[0].dataType, 12);
    EXPECT_FALSE(groups->calls[0].groupsChosen);

    auto pleading = MakeDialog<CPleadingPropDlg>(args);
    EXPECT_EQ(pleading->windowTitle(), "Pleading Properties");
    // A pleading has no Bates boxes, and the rows below move up into the gap, so its date box sits
    // higher than the document's.
    EXPECT_FALSE(pleading->BatesStartEdit()->isVisibleTo(pleading.get()));
    EXPECT_FALSE(pleading->BatesEndEdit()->isVisibleTo(pleading.get()));
    EXPECT_LT(pleading->DateCheck()->y(), dialog->DateCheck()->y());
    pleading->GroupsButton()->click();
    // Both dialogs share one recorder, so the pleading's call is the last in the list.
    EXPECT_EQ(groups->calls.back().dataType, 19);
}

// Growing: the name boxes widen, the Bates start box to the middle and the
// end box from there, the buttons keep to the bottom-right corner.
TEST(DocPropDlg, GrowsWithItsWindow)
{
    const DocDialogArgs args;  // the dialog keeps its lists by pointer
    auto dialog = MakeDialog(args);
    // Qt delivers a resize event at once to a visible widget and puts it off for a hidden one, so
    // the dialog must be shown before its layout is measured.
    dialog->show();
    const QRect title = dialog->TitleEdit()->geometry();
    const QRect start = dialog->BatesStartEdit()->geometry();
    const QRect end = dialog->BatesEndEdit()->geometry();
    const QPoint ok = dialog->OkButton()->pos();
    dialog->resize(dialog->width() + 80, dialog->height() + 30);
    EXPECT_EQ(dialog->TitleEdit()->width(), title.width() + 80);
    // The two Bates boxes share the gain of 80: the start box gets 40, the end box moves right by
    // 40 and its right edge by 80, which makes it 40 wider too.
    EXPECT_EQ(dialog->BatesStartEdit()->width(), start.width() + 40);
    EXPECT_EQ(dialog->BatesEndEdit()->x(), end.x() + 40);
    EXPECT_EQ(dialog->BatesEndEdit()->geometry().right(), end.right() + 80);
    EXPECT_EQ(dialog->OkButton()->pos(), ok + QPoint(80, 30));
}

// A known person adds nobody; an unknown one is added as parsed.
TEST(DocPropDlg, CharacterRoad)
{
    // One object serves as cache and controller. It is declared before the dialog and so outlives
    // it.
    FakeCharacters people;
    people.known = {{"John", "Smith"}};
    people.map2 = {{"Smith, John", 5}};
    DocDialogArgs args;
    args.cache = &people;
    args.controller = &people;
    args.addCharacters = true;
    auto dialog = MakeDialog(args);
    EXPECT_EQ(dialog->AuthorBox()->count(), 1);
    // With a cache and a controller given, the name boxes are of the character kind, whose SetText
    // is needed here.
    static_cast<CCharacterNameComboBox*>(dialog->AuthorBox())->SetText("Smith, John");
    static_cast<CCharacterNameComboBox*>(dialog->RecipientBox())->SetText("Jane Doe");
    // Accepting is what looks the names up and adds the unknown ones; typing them added nobody.
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // "Smith, John" is read as last name first and matches the known John Smith. "Jane Doe" has no
    // comma, is read as first name first and is added.
    EXPECT_EQ(people.added, (std::vector<std::pair<std::string, std::string>>{{"Jane", "Doe"}}));
    // The member keeps the name in the form it was typed, not the parsed parts.
    EXPECT_EQ(dialog->m_strAuthor, "Smith, John");
}

TEST(ResearchPropertiesDlg, EmptyItemAndDates)
{
    ScopedReports reports;
    CResearchPropertiesDlg empty(0, false, true, true, std::make_shared<CNoItemDataGroupDlgFn>(), nullptr);
    // Called directly, since no modal run does it here; the controls are read after it.
    empty.OnInitDialog();
    EXPECT_TRUE(empty.TitleEdit()->text().isEmpty());
    EXPECT_FALSE(empty.DateCheck()->isChecked());
    empty.accept();
    EXPECT_EQ(reports.texts, std::vector<std::string>{"Title is a required field"});
    EXPECT_NE(empty.result(), QDialog::Accepted);

    COleDateTime none;
    // As in the document dialog, an invalid status stands for a missing date.
    none.SetStatus(COleDateTime::invalid);
    CResearchPropertiesDlg undated(nullptr, 0, 9, "Case law", "Memo", "Clerk", "Torts", none, false, "", {}, {}, {},
                                   0, "2020-01-02", "Event", "DB", "2020-01-01 10:00", false, true,
                                   std::make_shared<CNoItemDataGroupDlgFn>());
    undated.OnInitDialog();
    EXPECT_FALSE(undated.DateCheck()->isChecked());
    EXPECT_FALSE(undated.DateEdit()->isEnabled());
    // With the box unticked the date comes back invalid, so no date goes in and none comes out.
    EXPECT_EQ(undated.GetDate().GetStatus(), COleDateTime::invalid);

    CResearchPropertiesDlg dated(nullptr, 0, 9, "Case law", "Memo", "Clerk", "Torts", COleDateTime(2020, 5, 6, 0, 0, 0),
                                 true, "notes", false, true, true, std::make_shared<CNoItemDataGroupDlgFn>());
    dated.OnInitDialog();
    EXPECT_TRUE(dated.DateCheck()->isChecked());
    // Unticking the box drops the date: GetDate is invalid although the dialog was opened with 6
    // May 2020.
    dated.DateCheck()->setChecked(false);
    EXPECT_EQ(dated.GetDate().GetStatus(), COleDateTime::invalid);
}

TEST(ResearchPropertiesDlg, OnlineResearchPanel)
{
    QPixmap flag(16, 16);
    // The pixmap is filled so that the panel has a real picture to show, which the null check
    // further down relies on.
    flag.fill(Qt::red);
    CResearchPropertiesDlg dialog(nullptr, 0, 9, "Case law", "Memo", "Clerk", "Torts", COleDateTime(2020, 5, 6, 0, 0, 0),
                                  false, "", {"Memo"}, {"Clerk"}, {"Torts"}, 0, "2020-01-02 08:00", "Searched torts",
                                  "ALLCASES", "2020-01-01 10:00", flag, false, true,
                                  std::make_shared<CNoItemDataGroupDlgFn>());
    // Measured before OnInitDialog, which creates the panel and makes the dialog taller to hold
    // it.
    const int before = dialog.height();
    dialog.OnInitDialog();
    CHarlscopeProperties* panel = dialog.GetHarlscopePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsCreated());
    EXPECT_GT(dialog.height(), before);
    const std::pair<int, const char*> texts[] = {{CHarlscopeProperties::kIdUpdated, "2020-01-02 08:00"},
                                                 {CHarlscopeProperties::kIdDatabase, "ALLCASES"},
                                                 {CHarlscopeProperties::kIdRequest, "2020-01-01 10:00"}};
    for (const auto& [id, text] : texts) {
        // The search covers the panel and not the whole dialog. The cast gives null for a control
        // of another class, so the check after it covers both the id and the kind.
        auto* edit = qobject_cast<QLineEdit*>(FindControlIn(panel, id));
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text(), text);
        EXPECT_TRUE(edit->isReadOnly());
    }
    // The event text sits in a multi-line box, which is why it is checked apart from the three
    // single-line ones.
    auto* event = qobject_cast<QPlainTextEdit*>(FindControlIn(panel, CHarlscopeProperties::kIdEvent));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->toPlainText(), "Searched torts");
    auto* picture = qobject_cast<QLabel*>(FindControlIn(panel, CHarlscopeProperties::kIdFlagPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(dialog.OcrCheck()->isChecked());
    EXPECT_FALSE(dialog.OcrCheck()->isEnabled());

    // Growing: the panel takes the height and width gained, its lower rows
    // move down, the buttons keep to the bottom-right corner.
    dialog.show();
    // Sizes are taken after show, when the layout has settled, and before the resize they are
    // compared with.
    const QSize panelSize = panel->size();
    QWidget* request = FindControlIn(panel, CHarlscopeProperties::kIdRequest);
    const QRect requestAt = request->geometry();
    QWidget* ok = FindControlIn(&dialog, CResearchPropertiesDlg::kIdOk);
    const QPoint okAt = ok->pos();
    dialog.resize(dialog.width() + 60, dialog.height() + 40);
    EXPECT_EQ(panel->size(), panelSize + QSize(60, 40));
    // The request row moves down by the 40 gained in height, and its right edge goes out by 60
    // while the left one stays.
    EXPECT_EQ(request->geometry(), requestAt.translated(0, 40).adjusted(0, 0, 60, 0));
    EXPECT_EQ(ok->pos(), okAt + QPoint(60, 40));
}

}  // namespace
