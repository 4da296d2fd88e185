/*
 * Edits one key fact in a two-tab dialog and ties that dialog to the life of the open case. The
 * dialog keeps the record as loaded beside the record as edited, plus a changed flag for each id
 * list; Save compares them, asks, validates and lets Store hand the differences to CKeyFactCtlr.
 * The controller owns the dialog and an optional id list, and drops both on project events.
 * CanCloseCase is where the two classes meet: it runs Save on a visible dialog and passes the
 * answer on.
 */
#include "caselib/framework/ui/keyfactuictlr.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/instanceslot.h"
#include "base/sdlogger.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/keyfactctlr.h"
#include "util/ui/messagebox.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {
// The same bits as the int32_t id -1, held unsigned to compare with KeyFactId.
constexpr uint32_t kNewKeyFact = 0xFFFFFFFFu;
// Validate: 1 the title is refused, 2 the dates are.
constexpr int kDateProblem = 2;
}  // namespace

// --- CKeyFactEditDlg -------------------------------------------------------

CKeyFactEditDlg::CKeyFactEditDlg(QWidget* parent) : XDlg("Settings\\KeyFactEditDlg", 0, parent)
{
    setWindowTitle(QStringLiteral("Key Fact"));
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    layout->addWidget(m_pTabs);
    auto* general = new QWidget(m_pTabs);
    auto* generalForm = new QFormLayout(general);
    m_pTitle = new QLineEdit(general);
    generalForm->addRow(QStringLiteral("Title:"), m_pTitle);
    // Tabs are addressed by index, so the order of the addTab calls must match kGeneralPage (0)
    // and kDatesPage (1).
    m_pTabs->addTab(general, QStringLiteral("General"));
    auto* dates = new QWidget(m_pTabs);
    auto* datesForm = new QFormLayout(dates);
    m_pDate = new QLineEdit(dates);
    m_pDate->setReadOnly(true);
    datesForm->addRow(QStringLiteral("Date:"), m_pDate);
    m_pTabs->addTab(dates, QStringLiteral("Dates"));
    // textEdited fires for typing but not for setText, so Edit can fill the field without touching
    // m_edited; code that sets the field itself must set EditedRecord().Title too.
    connect(m_pTitle, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_edited.Title = text.toLatin1().toStdString(); });
}

CKeyFactEditDlg::~CKeyFactEditDlg() = default;

void CKeyFactEditDlg::Edit(const CKeyFactInfo& record, std::vector<int32_t> issues, std::vector<int32_t> sources,
                           std::vector<int32_t> characters)
{
    // Both copies start out equal and the flags go down, so a freshly loaded key fact does not
    // count as changed.
    m_stored = record;
    m_edited = record;
    m_issues = std::move(issues);
    m_sources = std::move(sources);
    m_characters = std::move(characters);
    m_bIssuesChanged = m_bSourcesChanged = m_bCharactersChanged = false;
    m_pTitle->setText(QString::fromLatin1(record.Title.c_str()));
    m_pDate->setText(QString::fromLatin1(record.GetDateRangeText().c_str()));
    m_pTabs->setCurrentIndex(kGeneralPage);
}

void CKeyFactEditDlg::SetIssues(std::vector<int32_t> ids)
{
    m_issues = std::move(ids);
    // Setting a list counts as a change even when the ids are the same as before; nothing compares
    // them.
    m_bIssuesChanged = true;
}

void CKeyFactEditDlg::SetSources(std::vector<int32_t> ids)
{
    m_sources = std::move(ids);
    m_bSourcesChanged = true;
}

void CKeyFactEditDlg::SetCharacters(std::vector<int32_t> ids)
{
    m_characters = std::move(ids);
    m_bCharactersChanged = true;
}

bool CKeyFactEditDlg::IsChanged() const
{
    return !m_edited.IsEqual(m_stored) || m_bIssuesChanged || m_bSourcesChanged || m_bCharactersChanged;
}

bool CKeyFactEditDlg::Save(bool prompt)
{
    SDLOG_DEBUG("bool CKeyFactEditDlg::Save(bool prompt)");
    if (!IsChanged())
        return true;
    if (prompt) {
        const int choice = SDShowReport(
            "The current key fact has been changed but not saved.\nWould you like to save this data before proceeding?",
            kMbYesNoCancel | kMbIconQuestion);
        // No lets the caller go on but keeps m_edited and the flags, so a later Save(true) asks
        // again.
        if (choice == kIdNo)
            return true;
        if (choice != kIdYes)
            return false;
    }
    std::string message;
    const int problem = m_edited.Validate(message);
    if (problem != 0) {
        SDShowReport(message, kMbOk | kMbIconHand);
        if (problem == kDateProblem) {
            m_pTabs->setCurrentIndex(kDatesPage);
            m_pDate->setFocus();
        } else {
            m_pTabs->setCurrentIndex(kGeneralPage);
            m_pTitle->setFocus();
            m_pTitle->selectAll();
        }
        return false;
    }
    bool ok = false;
    // CSDException and CException arrive as pointers, which the std::exception handler would not
    // catch. Returning from a handler leaves m_stored and the flags alone, so the edit still
    // counts as changed and can be saved again.
    try {
        ok = Store();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        e->ReportError();
        return false;
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        e->ReportError();
        return false;
    } catch (const std::exception& e) {
        SDShowReport(e.what(), kMbOk | kMbIconHand);
        return false;
    }
    if (ok) {
        SDLOG_DEBUG("CKeyFactEditDlg::Save - Key fact db interaction was successful.");
        // An add has put the new id into m_edited; copying it here makes the next Save an update
        // instead of a second add.
        m_stored = m_edited;
        m_bIssuesChanged = m_bSourcesChanged = m_bCharactersChanged = false;
    } else {
        SDLOG_ERROR("CKeyFactEditDlg::Save - Key fact db interaction was unsuccessful.");
    }
    return ok;
}

// The database step of Save: true when the key fact is stored (or the user
// chose not to re-add one another user deleted).
bool CKeyFactEditDlg::Store()
{
    bnd::CKeyFactCtlr* ctlr = bnd::CKeyFactCtlr::GetInstance();
    if (!ctlr)
        return false;
    // Returns the address of the member passed in, not of a copy, so it holds through the call;
    // nullptr marks a list that was left alone.
    auto changed = [](bool flag, const std::vector<int32_t>& ids) { return flag ? &ids : nullptr; };
    if (m_stored.KeyFactId == kNewKeyFact) {
        SDLOG_DEBUG("CKeyFactEditDlg::Save - Request key fact addition...");
        return ctlr->AddKeyFact(m_edited, changed(m_bIssuesChanged, m_issues), changed(m_bSourcesChanged, m_sources),
                                changed(m_bCharactersChanged, m_characters));
    }
    SDLOG_DEBUG("CKeyFactEditDlg::Save - Request key fact modification...");
    const bool recordChanged = !m_edited.IsEqual(m_stored);
    const uint32_t result =
        ctlr->UpdateKeyFact(m_stored, recordChanged ? &m_edited : nullptr, changed(m_bIssuesChanged, m_issues),
                            changed(m_bSourcesChanged, m_sources), changed(m_bCharactersChanged, m_characters));
    // 1 means stored and 2 that the record is gone; other values count as failure.
    if (result == 1)
        return true;
    if (result != 2)
        return false;
    if (SDShowReport("This key fact has been deleted by another user. Would you like to re-add it?",
                     kMbYesNo | kMbIconQuestion) != kIdYes) {
        SDLOG_INFO("User does not want to re-add the key fact");
        return true;
    }
    SDLOG_INFO("User has asked to re-add the key fact");
    // Marks the record as new again. All three lists go along whatever their flags say, since
    // nullptr for an unchanged one would leave it out of the re-added key fact.
    m_edited.KeyFactId = kNewKeyFact;
    return ctlr->AddKeyFact(m_edited, &m_issues, &m_sources, &m_characters);
}

namespace bndui {

namespace {
TInstanceSlot<CKeyFactUIController>& KeyFactSlot()
{
    static TInstanceSlot<CKeyFactUIController> slot;
    return slot;
}
}  // namespace

CKeyFactUIController* CKeyFactUIController::GetInstance()
{
    return KeyFactSlot().GetOrMake([] {
        std::unique_ptr<CKeyFactUIController> made(new CKeyFactUIController);
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CKeyFactUIController::DestroyInstance()
{
    if (CKeyFactUIController* instance = KeyFactSlot().Get()) {
        instance->DeInitialize();
        KeyFactSlot().Destroy();
    }
}

CKeyFactUIController::CKeyFactUIController()
{
    // Consume acts on these four type and code pairs; a further code handled there needs its own
    // Subscribe here.
    Subscribe(ProjectEvent::kSource, ProjectEvent::kOpened);
    Subscribe(ProjectEvent::kSource, ProjectEvent::kClosed);
    Subscribe(bnd::CKeyFactCtlrEvent::kType, DrxEventCode::kDeleted);
    Subscribe(bnd::CKeyFactCtlrEvent::kType, bnd::CKeyFactCtlrEvent::kInserted);
}

CKeyFactUIController::~CKeyFactUIController() = default;

bool CKeyFactUIController::Initialize()
{
    SDLOG_DEBUG("CKeyFactUIController Initialized");
    m_pKeyFacts.reset();
    return true;
}

bool CKeyFactUIController::DeInitialize()
{
    SDLOG_DEBUG("CKeyFactUIController DeInitialized");
    CloseDialog();
    m_pKeyFacts.reset();
    return true;
}

void CKeyFactUIController::SetEditDialog(std::unique_ptr<CKeyFactEditDlg> dialog)
{
    // The old dialog is hidden and destroyed before the new one moves in, so pointers taken from
    // GetEditDialog end here.
    CloseDialog();
    m_pDialog = std::move(dialog);
}

void CKeyFactUIController::CloseDialog()
{
    if (m_pDialog) {
        m_pDialog->hide();
        m_pDialog.reset();
    }
}

void CKeyFactUIController::SetKeyFactList(std::vector<int32_t> ids)
{
    // A null list means the host lists nothing, which differs from an empty one: inserted ids are
    // taken in only once a list exists.
    m_pKeyFacts = std::make_unique<std::vector<int32_t>>(std::move(ids));
}

void CKeyFactUIController::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    if (event->GetType() == ProjectEvent::kSource) {
        if (event->GetCode() == ProjectEvent::kOpened || event->GetCode() == ProjectEvent::kClosed) {
            CloseDialog();
            m_pKeyFacts.reset();
        }
        return;
    }
    auto* keyFact = dynamic_cast<bnd::CKeyFactCtlrEvent*>(event);
    if (!keyFact || !m_pKeyFacts)
        return;
    if (event->GetCode() == DrxEventCode::kDeleted) {
        auto found = std::find(m_pKeyFacts->begin(), m_pKeyFacts->end(), keyFact->m_nKeyFactId);
        if (found == m_pKeyFacts->end())
            return;
        // Erased before the event goes out, so a listener that reads the list finds the id gone.
        // The controller is not subscribed to kListLostKeyFact, so its own event does not come
        // back to it.
        m_pKeyFacts->erase(found);
        bnd::CKeyFactCtlr::GetInstance()->SendKeyFactEvent(-1, bnd::CKeyFactCtlrEvent::kListLostKeyFact, nullptr, 0,
                                                           -1);
    } else if (event->GetCode() == bnd::CKeyFactCtlrEvent::kInserted) {
        m_pKeyFacts->push_back(keyFact->m_nKeyFactId);
    }
}

bool CKeyFactUIController::CanCloseCase()
{
    SDLOG_DEBUG("bool bndui::CKeyFactUIController::CanCloseCase()");
    // A hidden dialog is not asked, even if it holds changes.
    if (!m_pDialog || !m_pDialog->isVisible())
        return true;
    const bool saved = m_pDialog->Save(true);
    // Reached after No as well, which drops the edit from view. done hides the dialog, while
    // m_pDialog keeps owning it until CloseDialog runs.
    if (saved)
        m_pDialog->done(QDialog::Accepted);
    return saved;
}

}  // namespace bndui
