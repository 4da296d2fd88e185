// The UI controllers offscreen, over a case file: what their edit dialogs
// ask (message boxes answered by the driver) and store (read back with
// sqlite3), and how the controllers follow the project and key-fact events.
#include "caselib/framework/ui/annotuictlr.h"
#include "caselib/framework/ui/binderprojectui.h"
#include "caselib/framework/ui/keyfactuictlr.h"

#include "caselib/caseopen/tests/dialogdriver.h"
#include "caselib/framework/annotctlr.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "caselib/framework/tests/casefixture.h"
#include "repository/manager/caselocations.h"
#include "util/ui/messagebox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using caseopentest::DialogDriver;

// Lets a test raise events itself. The event lives on the test's stack and the expectations follow
// right after Send, so delivery has to be finished when Send returns.
struct Sender : CEventProducer {
    std::string ProducerName() const override { return "UIControllerTest"; }
    void Send(CDrxEvent& event) { Fire(&event); }
};

// The key-fact list events (9500/4) as "id/value/second".
class ListEvents : public CEventConsumer {
public:
    ListEvents() { Subscribe(bnd::CKeyFactCtlrEvent::kType, bnd::CKeyFactCtlrEvent::kListLostKeyFact); }
    std::string ConsumerName() const override { return "ListEvents"; }
    void Consume(CDrxEvent* event) override
    {
        // An event of another class is recorded as "?" instead of being skipped, so it would show
        // up in the comparison. The suffix "+record" tells an event that carries a key fact from
        // one with a null pointer.
        auto* kf = dynamic_cast<bnd::CKeyFactCtlrEvent*>(event);
        seen.push_back(kf ? std::to_string(kf->m_nKeyFactId) + "/" + std::to_string(kf->m_nValue) + "/" +
                                std::to_string(kf->m_nSecondValue) + (kf->m_pKeyFact ? "+record" : "")
                          : "?");
    }
    std::vector<std::string> seen;
};

class UIControllerTest : public casetest::CaseTest {
protected:
    void SetUp() override
    {
        // The base fixture and SeedContent go first, because the statements below build on their
        // rows: the UPDATE needs key fact 2 to exist, and the annotation refers to transcript 2.
        // The tests then name these rows by fixed id: issues 1 and 2, annotation 1 at raw location
        // 100 to 200, key fact 2 titled Meeting.
        CaseTest::SetUp();
        SeedContent();
        Exec({"INSERT INTO Issue (IssueId, Color, Name, Numbering, SortOrder) VALUES (1, 255, 'Liability', '1', "
              "'001'), (2, 65280, 'Damages', '2', '002')",
              "INSERT INTO IssueRelationship (IssueId, ParentIssueId, Rank) VALUES (1, NULL, 1), (2, NULL, 2)",
              "INSERT INTO Annotation (AnnotationId, UserId, TranscriptId, Comments, Attachment, RawLocation1, "
              "RawLocation2, RawLocation3, RawLocation4, RawLocation5, DisplayLocationCache, RepresentativeTextCache, "
              "IsQuickMark, PrimaryIssue) VALUES (1, 1, 2, 'said so', 'the words', 100, 200, 0, 0, 0, 65537, '', 0, "
              "1)",
              "INSERT INTO IssueAnnotation (IssueId, AnnotationId) VALUES (1, 1)",
              "UPDATE KeyFact SET Title = 'Meeting' WHERE KeyFactId = 2"});
        RegisterUser(1, 2);
    }
    void TearDown() override
    {
        // The instances outlive a single test, so a dialog or id list left in one would reach the
        // next. The UI controllers go before the framework controllers they call, and the case
        // goes last.
        bndui::CAnnotUIController::DestroyInstance();
        bndui::CKeyFactUIController::DestroyInstance();
        bndui::CBinderProjectUI::DestroyInstance();
        bnd::CAnnotCtlr::DestroyInstance();
        bnd::CKeyFactCtlr::DestroyInstance();
        CaseTest::TearDown();
    }
    // A failed query becomes plain text, so it shows up as a mismatch in the comparison instead of
    // an exception from an empty optional.
    std::string Rows(const std::string& sql) const { return Sql(sql).value_or("sqlite3 failed"); }

    // An annotation dialog shown over transcript 2, editing id (-1: new).
    bndui::CAnnotEditDlg* ShowAnnotation(int32_t id)
    {
        auto dialog = std::make_unique<bndui::CAnnotEditDlg>();
        bndui::SAnnotEditData data;
        data.dataType = 0;
        data.contentId = 2;
        data.ownerUserId = id == -1 ? 0 : 1;
        // Deliberately not the 100 to 200 of the seeded annotation: a row read back with 500 must
        // have been written from the dialog's data.
        data.location.m_nRawLocation1 = 500;
        data.location.m_nRawLocation2 = 600;
        data.comment = id == -1 ? "" : "said so";
        // Each pair is an issue id and whether it is ticked. An existing annotation starts with
        // issue 1 ticked and primary, a new one with none ticked and primary -1.
        data.issues = {{1, id != -1}, {2, false}};
        data.primaryIssue = id == -1 ? -1 : 1;
        dialog->Edit(id, data);
        dialog->show();
        // Taken before the move, which leaves dialog empty. The controller owns the dialog from
        // then on and the caller only looks at it.
        bndui::CAnnotEditDlg* shown = dialog.get();
        bndui::CAnnotUIController::GetInstance()->SetEditDialog(std::move(dialog));
        return shown;
    }

    // A key-fact dialog shown over key fact 2 (or a new one).
    CKeyFactEditDlg* ShowKeyFact(bool existing)
    {
        auto dialog = std::make_unique<CKeyFactEditDlg>();
        // Left as constructed for a new key fact, so adding relies on the default KeyFactId being
        // the value the dialog takes for new.
        CKeyFactInfo record;
        if (existing) {
            record.KeyFactId = 2;
            record.Title = "Meeting";
        }
        // The record given here becomes the dialog's stored copy; it is not read from the
        // database, so the title has to repeat the seeded one.
        dialog->Edit(record, {}, {}, {});
        dialog->show();
        CKeyFactEditDlg* shown = dialog.get();
        // A dialog from an earlier call is destroyed at this point, so the pointer returned for it
        // must not be used again.
        bndui::CKeyFactUIController::GetInstance()->SetEditDialog(std::move(dialog));
        return shown;
    }

    Sender m_sender;
};

TEST_F(UIControllerTest, CaseLocationRefusesCaseFilesOnTheNetwork)
{
    std::string folder;
    // Asked for in the same way as CheckCaseLocation does it, so the expected texts hold whatever
    // the default folder is on the machine.
    NGRepos::CCaseLocations().GetCasesFolder(folder);
    const std::string head = "Cases in the local repository should never be located on the network.\n";
    struct Case {
        const char* path;
        bool newCase;
        bool answer;
        std::string message;
    };
    // The rows change one condition at a time: no network prefix, another extension, ".qvp" in a
    // folder name only, then the extension in capitals. The last two are refused and differ in
    // newCase, which picks the message.
    const Case cases[] = {
        {"C:\\Cases\\Smith.qvp", false, true, ""},
        {"/home/cases/Smith.qvp", false, true, ""},
        {"\\\\server\\share\\Smith.txt", false, true, ""},
        {"\\\\server\\cases.qvp\\Smith", false, true, ""},
        {"\\\\server\\share\\Smith.QVP", false, false,
         head + "Local cases located on the network should be copied or moved to a local location such as '" + folder +
             "' before attempting to open them."},
        {"\\\\server\\share\\Smith.qvp", true, false,
         head + "New local cases, including those resulting from an import, should be saved to a local location such "
                "as '" + folder + "'."},
    };
    for (const Case& c : cases) {
        // A fresh driver for each row, so the message count starts at zero and a box from one path
        // is not counted for the next.
        DialogDriver driver;
        EXPECT_EQ(bndui::CBinderProjectUI::GetInstance()->CheckCaseLocation(c.path, c.newCase), c.answer) << c.path;
        if (c.message.empty()) {
            EXPECT_TRUE(driver.messages.empty()) << c.path;
        } else {
            // ASSERT and not EXPECT, because the next lines index the first message and style.
            ASSERT_EQ(driver.messages.size(), 1u) << c.path;
            EXPECT_EQ(driver.messages[0], c.message);
            EXPECT_EQ(driver.styles[0], kMbOk | kMbIconHand);
        }
    }
}

TEST_F(UIControllerTest, WithoutADialogEverythingIsQuiet)
{
    DialogDriver driver;
    auto* annot = bndui::CAnnotUIController::GetInstance();
    auto* keyFacts = bndui::CKeyFactUIController::GetInstance();
    CBndCtrlEvent opened(ProjectEvent::kSource, ProjectEvent::kOpened);
    CBndCtrlEvent closed(ProjectEvent::kSource, ProjectEvent::kClosed);
    // No dialog was set, so the events exercise closing and clearing when there is nothing to
    // close or clear.
    m_sender.Send(opened);
    m_sender.Send(closed);
    EXPECT_TRUE(annot->CanCloseCase());
    EXPECT_TRUE(keyFacts->CanCloseCase());
    // A hidden dialog does not stop the close either.
    ShowAnnotation(1)->hide();
    // The dialog object stays with its controller here; being invisible is enough for CanCloseCase
    // to answer true before it reaches Save.
    ShowKeyFact(true)->hide();
    EXPECT_TRUE(annot->CanCloseCase());
    EXPECT_TRUE(keyFacts->CanCloseCase());
    EXPECT_TRUE(driver.messages.empty());
}

TEST_F(UIControllerTest, ProjectEventsCloseTheDialogs)
{
    for (int32_t code : {ProjectEvent::kOpened, ProjectEvent::kClosed}) {
        // Built anew in each round, since the event of the round before has destroyed both dialogs
        // and dropped the list.
        ShowAnnotation(1);
        ShowKeyFact(true);
        bndui::CKeyFactUIController::GetInstance()->SetKeyFactList({1, 2});
        CBndCtrlEvent event(ProjectEvent::kSource, code);
        m_sender.Send(event);
        EXPECT_EQ(bndui::CAnnotUIController::GetInstance()->GetEditDialog(), nullptr) << code;
        EXPECT_EQ(bndui::CKeyFactUIController::GetInstance()->GetEditDialog(), nullptr) << code;
        // Null and not an empty list: the host has to set its ids again for the next case.
        EXPECT_EQ(bndui::CKeyFactUIController::GetInstance()->GetKeyFactList(), nullptr) << code;
    }
}

TEST_F(UIControllerTest, NewAnnotationIsOfferedAndAddedOnYes)
{
    auto* dialog = ShowAnnotation(-1);
    dialog->CommentEdit()->setPlainText("new note");
    // Items count from 0, so item 1 is issue 2, the one expected below.
    dialog->IssueList()->item(1)->setCheckState(Qt::Checked);
    DialogDriver driver;
    // One answer for each close attempt: Cancel refuses the first and leaves the dialog open with
    // its edit, Yes lets the second store it.
    driver.answers = {kIdCancel, kIdYes};
    EXPECT_FALSE(bndui::CAnnotUIController::GetInstance()->CanCloseCase());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(bndui::CAnnotUIController::GetInstance()->CanCloseCase());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[0],
              "You are already in the process of adding a new annotation. Would you like to add the annotation?");
    EXPECT_EQ(driver.styles[0], kMbYesNoCancel | kMbIconQuestion);
    // The new row gets id 2 after the seeded 1 and belongs to user 1. Its primary issue is 2
    // although the dialog was loaded with -1, because issue 2 is the one ticked. The second query
    // gives the link row for that issue.
    EXPECT_EQ(Rows("SELECT AnnotationId, UserId, TranscriptId, Comments, RawLocation1, PrimaryIssue FROM Annotation "
                   "WHERE AnnotationId <> 1; SELECT IssueId FROM IssueAnnotation WHERE AnnotationId <> 1;"),
              "2|1|2|new note|500|2\n2\n");
    // The dialog can still be read after the close, because it is hidden and not destroyed. It has
    // taken over the id of the stored row.
    EXPECT_EQ(dialog->GetAnnotationId(), 2);
    EXPECT_FALSE(dialog->IsModified());
}

TEST_F(UIControllerTest, EditedAnnotationIsDroppedOnNoAndKeptWhileRequestedAgain)
{
    auto* dialog = ShowAnnotation(1);
    dialog->CommentEdit()->setPlainText("changed");
    DialogDriver driver;
    // Picking the annotation being edited asks nothing.
    EXPECT_FALSE(dialog->FinishWithPrompt(1, false));
    EXPECT_TRUE(driver.messages.empty());
    driver.answers = {kIdNo};
    // An id other than the one being edited brings up the question. After No the caller may go on
    // and the edit is dropped, but the dialog stays visible.
    EXPECT_TRUE(dialog->FinishWithPrompt(7, false));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->IsModified());
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0],
              "You are currently editing an annotation. Would you like to save changes to the annotation?");
    EXPECT_EQ(Rows("SELECT Comments FROM Annotation;"), "said so\n");
    // Unmodified: the close goes through without a question.
    EXPECT_TRUE(bndui::CAnnotUIController::GetInstance()->CanCloseCase());
    EXPECT_EQ(driver.messages.size(), 1u);
}

TEST_F(UIControllerTest, AnnotationDeletedByAnotherUserIsReAddedOnYes)
{
    auto* dialog = ShowAnnotation(1);
    // Plays the other user by removing the rows behind the dialog's back; the dialog still holds
    // annotation 1 as loaded.
    Exec({"DELETE FROM IssueAnnotation", "DELETE FROM Annotation"});
    dialog->CommentEdit()->setPlainText("still mine");
    DialogDriver driver;
    driver.answers = {kIdYes};
    EXPECT_TRUE(dialog->Save());
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0], "This annotation has been deleted by another user. Would you like to re-add it?");
    EXPECT_EQ(driver.styles[0], kMbYesNo | kMbIconQuestion);
    // 500 comes from the dialog, where the deleted row had 100, so the annotation was written
    // again in full and not just its comment.
    EXPECT_EQ(Rows("SELECT Comments, RawLocation1 FROM Annotation;"), "still mine|500\n");
    EXPECT_NE(dialog->GetAnnotationId(), 1);
}

TEST_F(UIControllerTest, RefusedAddIsReportedAndKeepsTheEdit)
{
    // Annotation 1 already lies at this place: the add is refused.
    auto* dialog = ShowAnnotation(-1);
    // Loads the same dialog a second time, now with the location of the seeded annotation, so that
    // the add collides with it.
    bndui::SAnnotEditData data;
    data.contentId = 2;
    data.location.m_nRawLocation1 = 100;
    data.location.m_nRawLocation2 = 200;
    dialog->Edit(-1, data);
    dialog->CommentEdit()->setPlainText("again");
    DialogDriver driver;
    EXPECT_FALSE(dialog->Save());
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0], "An internal error occurred while adding or updating an annotation.");
    // A failed save must not clear the modified state, or the user's text could be dropped later
    // without a question.
    EXPECT_TRUE(dialog->IsModified());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Annotation;"), "1\n");
}

TEST_F(UIControllerTest, RefusedUpdateKeepsTheEditOpen)
{
    // Hands the annotation to user 5, while the fixture works as user 1; that difference is what
    // gets the update refused.
    Exec({"INSERT INTO QvUser VALUES (5, 5, 'Other', 'An', 'other', 'NOPASSWORD', 'u5')",
          "UPDATE Annotation SET UserId = 5"});
    auto dialog = std::make_unique<bndui::CAnnotEditDlg>();
    bndui::SAnnotEditData data;
    data.contentId = 2;
    data.ownerUserId = 5;
    data.comment = "said so";
    dialog->Edit(1, data);
    dialog->show();
    bndui::CAnnotEditDlg* shown = dialog.get();
    bndui::CAnnotUIController::GetInstance()->SetEditDialog(std::move(dialog));
    shown->CommentEdit()->setPlainText("not theirs");
    DialogDriver driver;
    // Yes answers the question about saving and Ok closes the error box that follows it.
    driver.answers = {kIdYes, kIdOk};
    EXPECT_FALSE(bndui::CAnnotUIController::GetInstance()->CanCloseCase());
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[1], "An internal error occurred while updating an annotation.");
    // The close was refused, so the dialog has to remain open with the text still in it.
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->IsModified());
    EXPECT_EQ(Rows("SELECT Comments FROM Annotation;"), "said so\n");
}

TEST_F(UIControllerTest, KeyFactListFollowsDeletesAndAdds)
{
    auto* ctlr = bndui::CKeyFactUIController::GetInstance();
    ListEvents events;
    bnd::CKeyFactCtlrEvent added(bnd::CKeyFactCtlrEvent::kInserted, 5, nullptr, 0, 0);
    // Sent before the host has set a list: the id is ignored and no list is created for it.
    m_sender.Send(added);
    EXPECT_EQ(ctlr->GetKeyFactList(), nullptr);
    ctlr->SetKeyFactList({1, 2});
    // The list now exists, so it grows from 1, 2 to 1, 2, 5.
    m_sender.Send(added);
    bnd::CKeyFactCtlrEvent unknown(9, 8, nullptr, 0, 0), known(9, 2, nullptr, 0, 0);
    // Key fact 8 is not listed, so the list stays as it is and no list event follows. Key fact 2
    // is listed: it goes, 1 and 5 remain in order, and exactly one event is sent.
    m_sender.Send(unknown);
    EXPECT_TRUE(events.seen.empty());
    m_sender.Send(known);
    ASSERT_NE(ctlr->GetKeyFactList(), nullptr);
    EXPECT_EQ(*ctlr->GetKeyFactList(), (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(events.seen, (std::vector<std::string>{"-1/0/-1"}));
}

TEST_F(UIControllerTest, KeyFactCloseSavesOnYesAfterValidation)
{
    auto* dialog = ShowKeyFact(true);
    // Starts on the other page, so that the jump to the General page after the refused title can
    // be seen.
    dialog->Tabs()->setCurrentIndex(CKeyFactEditDlg::kDatesPage);
    dialog->TitleEdit()->clear();
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral(" "));
    dialog->TitleEdit()->clear();
    // clear on the field does not emit textEdited, so the record still holds the typed blank and
    // has to be emptied by hand.
    dialog->EditedRecord().Title.clear();
    DialogDriver driver;
    // Yes goes to the question about saving, Ok to the box with the validation text.
    driver.answers = {kIdYes, kIdOk};
    EXPECT_FALSE(bndui::CKeyFactUIController::GetInstance()->CanCloseCase());
    ASSERT_EQ(driver.messages.size(), 2u);
    EXPECT_EQ(driver.messages[0],
              "The current key fact has been changed but not saved.\nWould you like to save this data before "
              "proceeding?");
    EXPECT_EQ(driver.messages[1], "The title field must not be empty and must be shorter than 255 characters.");
    EXPECT_EQ(driver.styles[1], kMbOk | kMbIconHand);
    EXPECT_EQ(dialog->Tabs()->currentIndex(), CKeyFactEditDlg::kGeneralPage);
    EXPECT_TRUE(dialog->isVisible());

    // The field is empty at this point, so the typed text becomes the whole title; each key also
    // updates the edited record.
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral("Meeting moved"));
    // Raises the flag for the issue list alone, so title and issues are stored in one save while
    // sources and characters are passed as unchanged.
    dialog->SetIssues({2});
    driver.answers = {kIdYes};
    EXPECT_TRUE(bndui::CKeyFactUIController::GetInstance()->CanCloseCase());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Rows("SELECT Title FROM KeyFact WHERE KeyFactId = 2; SELECT IssueId FROM IssueKeyFacts WHERE KeyFactId "
                   "= 2;"),
              "Meeting moved\n2\n");
    // Save has copied the edited record over the stored one and lowered the flags, so nothing is
    // left to ask about.
    EXPECT_FALSE(dialog->IsChanged());
}

TEST_F(UIControllerTest, KeyFactDateProblemShowsTheDatesPage)
{
    auto* dialog = ShowKeyFact(true);
    // Set on the record directly, because the date field is read-only. An end without a start is
    // what validation refuses.
    dialog->EditedRecord().EndDate = COleDateTime(2020, 5, 1, 0, 0, 0);
    DialogDriver driver;
    // Without the prompt the validation text is the only box, and Store is not reached, so the
    // column stays NULL.
    EXPECT_FALSE(dialog->Save(false));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0], "End Date cannot be defined without a Start Date. Please try again.");
    EXPECT_EQ(dialog->Tabs()->currentIndex(), CKeyFactEditDlg::kDatesPage);
    EXPECT_EQ(Rows("SELECT EndDate IS NULL FROM KeyFact WHERE KeyFactId = 2;"), "1\n");
}

TEST_F(UIControllerTest, KeyFactPromptAnswers)
{
    auto* dialog = ShowKeyFact(true);
    // setText leaves the cursor at the end, so the typed text is appended to Meeting.
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral(" again"));
    DialogDriver driver;
    driver.answers = {kIdCancel, kIdNo};
    // Cancel stops the caller and No lets it go on, but neither stores anything or resets the
    // edit; that is why the second call asks again.
    EXPECT_FALSE(dialog->Save(true));
    EXPECT_TRUE(dialog->Save(true));
    EXPECT_EQ(Rows("SELECT Title FROM KeyFact WHERE KeyFactId = 2;"), "Meeting\n");
    EXPECT_EQ(driver.messages.size(), 2u);
    // Unchanged: nothing is asked.
    auto* fresh = ShowKeyFact(true);
    // With the record as loaded and no flag raised, Save returns before the question.
    EXPECT_TRUE(fresh->Save(true));
    EXPECT_EQ(driver.messages.size(), 2u);
}

TEST_F(UIControllerTest, NewKeyFactIsAddedAndDeletedOneReAddedOnYes)
{
    auto* dialog = ShowKeyFact(false);
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral("Signed"));
    DialogDriver driver;
    EXPECT_TRUE(dialog->Save(false));
    EXPECT_EQ(Rows("SELECT KeyFactId, Title FROM KeyFact WHERE Title = 'Signed';"), "3|Signed\n");
    // The id must come back from the add: if the stored copy still had the new-record id, the next
    // save would add a second key fact instead of updating this one.
    EXPECT_EQ(dialog->StoredRecord().KeyFactId, 3u);

    // The dialog still holds id 3, so the next save goes out as an update, finds no row and leads
    // to the question about adding it again.
    Exec({"DELETE FROM KeyFact WHERE KeyFactId = 3"});
    QTest::keyClicks(dialog->TitleEdit(), QStringLiteral(" twice"));
    driver.answers = {kIdYes};
    EXPECT_TRUE(dialog->Save(false));
    ASSERT_EQ(driver.messages.size(), 1u);
    EXPECT_EQ(driver.messages[0], "This key fact has been deleted by another user. Would you like to re-add it?");
    // Selects by an id above 2 and not by 3, so the test does not depend on which id the re-added
    // row receives.
    EXPECT_EQ(Rows("SELECT Title FROM KeyFact WHERE KeyFactId > 2;"), "Signed twice\n");
}

}  // namespace
