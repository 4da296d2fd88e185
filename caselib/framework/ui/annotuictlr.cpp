/*
 * Keeps at most one annotation edit dialog open and brings its content into the case through the
 * annotation controller. The host fills a dialog with Edit and hands it to the UI controller,
 * which owns it from then on. User changes set a modified flag; FinishWithPrompt reads it to
 * decide whether to ask, and Save writes and clears it. A project event closes the dialog without
 * asking, so CanCloseCase has to be called before the case is closed if the user is to be offered
 * a save.
 */
#include "caselib/framework/ui/annotuictlr.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "caselib/framework/annotctlr.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/projectmanager.h"
#include "util/ui/messagebox.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace bndui {

namespace {
// The slot is a local static, so it is built on first use and does not depend on the order in
// which other static objects are set up.
TInstanceSlot<CAnnotUIController>& AnnotSlot()
{
    static TInstanceSlot<CAnnotUIController> slot;
    return slot;
}

constexpr const char* kInternalError = "An internal error occurred while adding or updating an annotation.";
}  // namespace

// --- CAnnotEditDlg ---------------------------------------------------------

CAnnotEditDlg::CAnnotEditDlg(QWidget* parent) : XDlg("Settings\\AnnotEditDlg", 0, parent)
{
    setWindowTitle(QStringLiteral("Annotation"));
    auto* layout = new QVBoxLayout(this);
    m_pComment = new QPlainTextEdit(this);
    m_pIssues = new QListWidget(this);
    layout->addWidget(m_pComment);
    layout->addWidget(m_pIssues);
    // textChanged also fires when Edit sets the text by program, so the loading flag decides
    // whether a change counts as the user's.
    connect(m_pComment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bLoading)
            m_bModified = true;
    });
    connect(m_pIssues, &QListWidget::itemChanged, this, &CAnnotEditDlg::OnIssueChanged);
}

CAnnotEditDlg::~CAnnotEditDlg() = default;

void CAnnotEditDlg::Edit(int32_t annotationId, const SAnnotEditData& data)
{
    // Filling the widgets raises the same signals as user input. Without this flag each
    // setCheckState below would run OnIssueChanged and a freshly loaded annotation would already
    // count as modified.
    m_bLoading = true;
    m_nAnnotationId = annotationId;
    m_data = data;
    // The dialog can be loaded again for another annotation, so the check list starts afresh and
    // no ticks carry over.
    m_checkList = CAnnotIssueCheckList();
    std::vector<int32_t> stored;
    m_pIssues->clear();
    for (const auto& [id, ticked] : data.issues) {
        m_checkList.AddIssue(id, ticked);
        if (ticked)
            stored.push_back(id);
        auto* item = new QListWidgetItem(QString::number(id), m_pIssues);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Only an existing annotation has stored issues. With issues (3, ticked) and (5, unticked), an
    // existing annotation records 3 as stored; for a new one the tick on 3 is merely a preset.
    if (annotationId != -1)
        m_checkList.SetStoredIssueIds(stored);
    if (data.primaryIssue != -1)
        m_checkList.MarkPrimary(data.primaryIssue);
    m_pComment->setPlainText(QString::fromLatin1(data.comment.c_str()));
    // The flag is cleared while loading is still on; the signals are delivered directly, so none
    // arrives later to set it again.
    m_bModified = false;
    m_bLoading = false;
}

void CAnnotEditDlg::OnIssueChanged(QListWidgetItem* item)
{
    if (m_bLoading || !item)
        return;
    // The id is taken from the item's user data, so the displayed text can change without breaking
    // the link to the issue.
    m_checkList.SetTicked(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    m_bModified = true;
}

bool CAnnotEditDlg::FinishWithPrompt(std::optional<int32_t> requested, bool finish)
{
    SDLOG_DEBUG("bool bndui::CAnnotEditDlg::FinishWithPrompt(std::optional<int32_t> requested, bool finish)");
    // A hidden dialog never holds up the caller, even if its edit is marked modified; it neither
    // asks nor saves.
    if (!isVisible())
        return true;
    // The annotation asked for is already being edited, so the caller must not load it again over
    // the user's changes. This also holds for two new ones: a request for -1 while -1 is open
    // gives false.
    if (requested && *requested == m_nAnnotationId)
        return false;
    bool answer = true;
    if (m_bModified) {
        const char* question =
            m_nAnnotationId == -1
                ? "You are already in the process of adding a new annotation. Would you like to add the annotation?"
                : "You are currently editing an annotation. Would you like to save changes to the annotation?";
        const int choice = SDShowReport(question, kMbYesNoCancel | kMbIconQuestion);
        if (choice == kIdYes) {
            // A failed save becomes the answer, so the dialog stays open with the text. No drops
            // only the modified mark, and Cancel stops the caller.
            answer = Save();
        } else if (choice == kIdNo) {
            m_bModified = false;
        } else {
            answer = false;
        }
    }
    if (answer && finish)
        done(QDialog::Accepted);
    return answer;
}

bool CAnnotEditDlg::Save()
{
    SDLOG_DEBUG("bool bndui::CAnnotEditDlg::Save()");
    if (!m_bModified)
        return true;
    try {
        std::vector<int32_t> issues;
        m_checkList.GetCheckedIssueIds(issues);
        const int32_t primary = m_checkList.GetPrimaryIssueId();
        const std::string comment = m_pComment->toPlainText().toLatin1().toStdString();
        bnd::CAnnotCtlr* ctlr = bnd::CAnnotCtlr::GetInstance();
        // The throw is caught further down in this same method, so a missing controller ends in
        // the general error message and a false result.
        if (!ctlr)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "The annotation controller is not available.", nullptr);
        const auto currentUser = static_cast<uint32_t>(GetCurrentUserId());
        // Shared by a new annotation and by the re-adding of a deleted one. Both make the current
        // user the owner, whoever owned the annotation before.
        auto add = [&] {
            return ctlr->AddAnnotation(m_data.dataType, m_data.contentId, currentUser, comment, issues, primary,
                                       m_data.location, m_data.keyFactIds, m_data.attachment, false, false, false);
        };
        if (m_nAnnotationId == -1) {
            // The new id is kept, so a further Save of the same dialog modifies this annotation
            // and does not add a second one.
            m_nAnnotationId = static_cast<int32_t>(add());
            m_data.ownerUserId = currentUser;
        } else {
            bool deleted = false;
            const bool modified =
                ctlr->ModifyAnnotation(m_data.dataType, m_data.contentId, static_cast<uint32_t>(m_nAnnotationId),
                                       m_data.ownerUserId, comment, issues, primary, deleted, m_data.keyFactIds, m_data.attachment);
            // The controller answers an annotation another user deleted
            // through the flag, whatever it returns.
            if (deleted) {
                // Yes stores the edit under a new id. No also goes on to the common ending: the
                // edit counts as finished and the method returns true.
                if (SDShowReport("This annotation has been deleted by another user. Would you like to re-add it?",
                                 kMbYesNo | kMbIconQuestion) == kIdYes) {
                    m_nAnnotationId = static_cast<int32_t>(add());
                    m_data.ownerUserId = currentUser;
                }
            } else if (!modified) {
                // The edit stays open and modified: a failed save is no
                // reason to drop what the user wrote.
                SDShowReport("An internal error occurred while updating an annotation.", kMbOk | kMbIconHand);
                return false;
            }
        }
        m_data.comment = comment;
        m_bModified = false;
        return true;
    } catch (CSDException* caught) {
        // These exceptions are thrown as pointers, so both pointer branches pass them to
        // TakeException, even where the result is not used.
        const auto e = TakeException(caught);
        SDLOG_ERROR("Annotation save failed: " + e->GetError());
    } catch (CException* caught) {
        TakeException(caught);
        SDLOG_ERROR("Annotation save failed.");
    } catch (const std::exception& e) {
        SDLOG_ERROR(std::string("Annotation save failed: ") + e.what());
    }
    // The exception branches all end here. They leave the modified flag set, so the user can try
    // to save again.
    SDShowReport(kInternalError, kMbOk | kMbIconHand);
    return false;
}

// --- CAnnotUIController ----------------------------------------------------

CAnnotUIController* CAnnotUIController::GetInstance()
{
    return AnnotSlot().GetOrMake([] {
        // The constructor is private, so the object is made with new and not make_unique. If
        // Initialize failed, the slot would be given an empty pointer.
        std::unique_ptr<CAnnotUIController> made(new CAnnotUIController);
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CAnnotUIController::DestroyInstance()
{
    // Get does not create anything, so destroying a controller that was never used has no effect.
    // DeInitialize runs first, while the object is still whole, to close the dialog.
    if (CAnnotUIController* instance = AnnotSlot().Get()) {
        instance->DeInitialize();
        AnnotSlot().Destroy();
    }
}

CAnnotUIController::CAnnotUIController()
{
    Subscribe(ProjectEvent::kSource, ProjectEvent::kOpened);
    Subscribe(ProjectEvent::kSource, ProjectEvent::kClosed);
}

CAnnotUIController::~CAnnotUIController() = default;

bool CAnnotUIController::Initialize()
{
    SDLOG_DEBUG("CAnnotUIController Initialized");
    m_pDialog.reset();
    return true;
}

bool CAnnotUIController::DeInitialize()
{
    SDLOG_DEBUG("CAnnotUIController DeInitialized");
    CloseDialog();
    return true;
}

void CAnnotUIController::SetEditDialog(std::unique_ptr<CAnnotEditDlg> dialog)
{
    // The old dialog is closed without a prompt. A caller that wants to offer saving has to call
    // FinishWithPrompt on it first.
    CloseDialog();
    m_pDialog = std::move(dialog);
}

void CAnnotUIController::CloseDialog()
{
    if (m_pDialog) {
        m_pDialog->hide();
        m_pDialog.reset();
    }
}

void CAnnotUIController::Consume(CDrxEvent* event)
{
    // Checks the same source and codes the constructor subscribed to; a new subscription there
    // needs its case here. A null event is ignored.
    if (event && event->GetType() == ProjectEvent::kSource &&
        (event->GetCode() == ProjectEvent::kOpened || event->GetCode() == ProjectEvent::kClosed))
        CloseDialog();
}

bool CAnnotUIController::CanCloseCase()
{
    SDLOG_DEBUG("bool bndui::CAnnotUIController::CanCloseCase()");
    // No particular annotation is requested here, so the check for the same id is skipped. Cancel
    // or a failed save gives false and the dialog stays; otherwise it is ended.
    if (m_pDialog && m_pDialog->isVisible())
        return m_pDialog->FinishWithPrompt(std::nullopt, true);
    return true;
}

}  // namespace bndui
