/*
 * Runs a modeless tabbed dialog that edits one print setup and tells listeners about the change.
 * Show builds the pages for the print type, fills them and puts them in tabs; m_pages holds them
 * in tab order, and that position is the index used for tabs, pending marks and PageApplied. For
 * an apply the modified pages are read first, NotifyImminentChange asks the listeners,
 * CollectModifiedPages notes what is pending, and PageApplied calls ApplyOrClose once nothing is.
 * ApplyOrClose stores the modified pages and sends the applied event. The sheets share one counted
 * notifier.
 */
#include "print/ui/pagesetupsheet.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "print/ui/pagesetuppages.h"
#include "print/ui/wipagesetuppages.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/thememanager.h"
#include "transcript/themes/themesd.h"
#include "util/textutil.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"
#include "util/ui/widgetplacement.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWindow>

#include <exception>

namespace {

// One notifier serves the sheets that are alive, and g_holders counts the Acquire calls not yet
// released. Neither is locked, so both must stay on one thread.
CPageSetupNotifier* g_notifier = nullptr;
int g_holders = 0;

bool IsNoTheme(const CThemeSD* theme)
{
    return theme == nullptr || AsciiEqualNoCase(theme->GetThemeName(), CThemeManager::kNoThemeName);
}

// Each full-sized kind has its condensed partner at the next number: 1 and 2, 14 and 15, 16 and
// 17. A kind in neither list gets no font, condensed or advanced page.
bool IsFullSizedKind(int printType)
{
    return printType == 1 || printType == 14 || printType == 16;
}

bool IsCondensedKind(int printType)
{
    return printType == 2 || printType == 15 || printType == 17;
}

bool IsTranscriptKind(int printType)
{
    return IsFullSizedKind(printType) || IsCondensedKind(printType);
}

}  // namespace

// Wider than IsCondensedKind: 9, 11 and 13 also report as condensed here, although they get no
// condensed page. An unlisted number such as 14 falls to the full-size event.
int32_t PageSetupEventType(int printType)
{
    switch (printType) {
    case 2:
    case 9:
    case 11:
    case 13:
    case 15:
    case 17:
        return DrxEventType::kPageSetupCondensed;
    case 3: return DrxEventType::kPageSetupWordIndex;
    case 4: return DrxEventType::kPageSetupWordIndex2;
    case 5: return DrxEventType::kPageSetupDictionary;
    case 6: return DrxEventType::kPageSetupErrataSheet;
    case 7: return DrxEventType::kPageSetupCoverPage;
    default: return DrxEventType::kPageSetupFullSize;
    }
}

// ---- the notifier ---------------------------------------------------------------

CPageSetupNotifier::CPageSetupNotifier()
{
    // Types are registered in steps of 100 from kPageSetupFullSize to kPageSetupCoverPage, so a
    // new type has to fall on such a step within that range to be registered here.
    for (int32_t code : {CTxPageSetupSheet::kEventApplied, CTxPageSetupSheet::kEventClosed})
        for (int32_t type = DrxEventType::kPageSetupFullSize; type <= DrxEventType::kPageSetupCoverPage; type += 100)
            RegisterEvent(type, code);
}

CPageSetupNotifier* CPageSetupNotifier::Acquire()
{
    if (g_notifier == nullptr)
        g_notifier = new CPageSetupNotifier;
    ++g_holders;
    return g_notifier;
}

void CPageSetupNotifier::Release(CPageSetupNotifier*& notifier)
{
    if (notifier == nullptr)
        return;
    // Clearing the holder's pointer makes a second Release with the same variable return early, so
    // one holder cannot lower the count twice.
    notifier = nullptr;
    if (g_holders > 0 && --g_holders == 0) {
        delete g_notifier;
        g_notifier = nullptr;
    }
}

int CPageSetupNotifier::HolderCount()
{
    return g_holders;
}

// ---- the sheet ------------------------------------------------------------------------

struct CTxPageSetupSheet::WaitCursor {
    // Qt keeps override cursors on a stack, so every set needs exactly one restore. The destructor
    // does it on each way out of Show; a copy would restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The dialog gets no Qt parent, so deleting the parent window does not delete the sheet; m_parent
// is kept for Show to tie the windows together. A setup passed in wins over the theme's. If
// neither exists, m_setup stays null and Show returns false.
CTxPageSetupSheet::CTxPageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview,
                                     CBasePS* setup, IAnnotationIssueSource* annotationSource, bool noAnnotationPage)
    : CDialog(nullptr),
      m_fromPreview(fromPreview),
      m_noAnnotationPage(noAnnotationPage),
      m_theme(theme),
      m_parent(parent),
      m_printType(printType),
      m_annotationSource(annotationSource),
      m_setup(setup)
{
    m_notifier = CPageSetupNotifier::Acquire();
    if (m_theme == nullptr)
        m_theme = CThemeManager::GetInstance()->CreateNoTheme();
    if (m_setup == nullptr && m_theme != nullptr)
        m_setup = m_theme->GetPrintSetup(printType);
    setWindowTitle(QStringLiteral("Page Setup"));
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}

bool CTxPageSetupSheet::event(QEvent* event)
{
    // The title bar's help button asks for the active page's topic.
    if (event->type() == QEvent::EnterWhatsThisMode) {
        // What's This mode would wait for a click on some control. It is ended at once, and the
        // event goes no further.
        QWhatsThis::leaveWhatsThisMode();
        OnSysCommand(kScContextHelp);
        return true;
    }
    return CDialog::event(event);
}

// Pages in tabs are also Qt children of the tab widget. Deleting them here, before the base
// destructor deletes the children, takes them off Qt's lists, so none is deleted twice.
CTxPageSetupSheet::~CTxPageSetupSheet()
{
    m_pages.clear();
    DeletePages();
    CPageSetupNotifier::Release(m_notifier);
}

void CTxPageSetupSheet::DeletePages()
{
    // The list holds plain pointers, so it is emptied before the pages go. Deleting a page in a
    // tab can make the tab widget announce a new current tab; OnTabChanged then finds no page to
    // call.
    m_pages.clear();
    m_numberingPage.reset();
    m_advancedPage.reset();
    m_condensedPage.reset();
    m_fontPage.reset();
    m_layoutPage.reset();
    m_borderPage.reset();
    m_wordIndexPage.reset();
    m_scalingPage.reset();
    m_annotationPage.reset();
}

// Kinds 3 and 4 share one stored page. For a null name, as with 14 to 17, Load starts at page 0
// and Save writes LastType alone.
const char* CTxPageSetupSheet::PageValueName(int printType)
{
    switch (printType) {
    case 1: return "FsPage";
    case 2: return "ConPage";
    case 3:
    case 4: return "WIPage";
    case 5: return "DictPage";
    case 6: return "ErrataPage";
    case 7: return "CoverPage";
    default: return nullptr;
    }
}

bool CTxPageSetupSheet::Load(const char* location)
{
    CDrxSettings::Load(location);
    int32_t lastType = 0;
    GetInt("LastType", lastType, 0);
    m_startPage = 0;
    // The stored page counts only if the last sheet saved was of the same kind. After a type 2
    // sheet, a type 1 sheet starts at 0 whatever FsPage holds. Show checks the range, since the
    // pages do not exist yet.
    if (lastType == m_printType)
        if (const char* name = PageValueName(m_printType)) {
            int32_t page = 0;
            GetInt(name, page, 0);
            m_startPage = page;
        }
    return true;
}

bool CTxPageSetupSheet::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    SettingsBatch batch;
    bool ok = WriteInt("LastType", m_printType);
    // The call stands left of "&& ok", so the page is written even when LastType failed, and the
    // failure is still reported. The commit below follows the same pattern.
    if (const char* name = PageValueName(m_printType))
        ok = WriteInt(name, GetActiveIndex() < 0 ? 0 : GetActiveIndex()) && ok;
    return batch.Commit() && ok;
}

// Makes the pages but puts none in a tab; Show picks from them with AddPage. A page made and not
// added, such as the scaling page for kind 6, stays out of m_pages, so the sheet neither fills nor
// stores it.
void CTxPageSetupSheet::MakePages(bool alternateForm)
{
    DeletePages();
    Load();
    if (IsTranscriptKind(m_printType)) {
        if (alternateForm && !m_noAnnotationPage)
            m_annotationPage = std::make_unique<CAnnotationPage>(m_setup, this, alternateForm,
                                                                 IsExhibitAnnotationForm(), m_annotationSource);
        m_advancedPage = std::make_unique<CAdvancedPage>(m_setup, this, alternateForm);
        m_fontPage = std::make_unique<CFontPage>(m_setup, this);
        if (IsCondensedKind(m_printType))
            m_condensedPage = std::make_unique<CCondensedPage>(m_setup, this, m_printType);
        m_numberingPage = std::make_unique<CNumberingPage>(m_setup, this, m_printType);
    }
    m_layoutPage = std::make_unique<CPageSetupPage>(m_setup, this, m_printType, alternateForm);
    m_borderPage = std::make_unique<CBorderPage>(m_setup, this, m_printType);
    if (m_printType >= 3 && m_printType <= 5) {
        m_numberingPage = std::make_unique<CWINumberingPage>(m_setup, this, m_printType);
        m_wordIndexPage = std::make_unique<CWordIndexPage>(m_setup, this, m_printType, alternateForm);
    }
    m_scalingPage = std::make_unique<CScalingPage>(m_setup, this);
}

void CTxPageSetupSheet::AddPage(CTxSetupPage* page)
{
    if (page == nullptr)
        return;
    // The size before the push is the page's own position: the third page added gets 2. Pages must
    // therefore be added in tab order.
    page->SetPageIndex(static_cast<int>(m_pages.size()));
    m_pages.push_back(page);
}

std::string CTxPageSetupSheet::CaptionTitle() const
{
    std::string word = TitleWord();
    if (m_printType >= 3 && m_printType <= 4)
        word = "Word Index";
    else if (m_printType == 5)
        word = "Dictionary Report";
    else if (m_printType == 6)
        word = "Eratta";
    else if (m_printType == 7)
        word = "Cover Page";
    if (IsFullSizedKind(m_printType))
        return "Full-sized " + word;
    if (IsCondensedKind(m_printType))
        return "Condensed " + word;
    return word;
}

void CTxPageSetupSheet::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QDialogButtonBox::Ok);
    m_cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_applyButton = buttons->addButton(QDialogButtonBox::Apply);
    m_applyButton->setText(QStringLiteral("&Apply"));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    SetControlId(m_okButton, kIdOk);
    SetControlId(m_cancelButton, kIdCancel);
    SetControlId(m_applyButton, kIdApply);
    SetControlId(help, kIdHelp);
    m_okButton->setAutoDefault(false);
    m_okButton->setDefault(true);
    layout->addWidget(buttons);
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { OnApplyNow(); });
    connect(help, &QPushButton::clicked, this, [this] { OnSysCommand(kScContextHelp); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] { OnSysCommand(kScContextHelp); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    m_applyButton->setEnabled(false);
}

bool CTxPageSetupSheet::Show(QWidget* parent, bool isSigned, bool alternateForm)
{
    WaitCursor wait;
    m_isSigned = isSigned;
    // Nothing to edit: nothing is shown.
    if (m_setup == nullptr)
        return false;
    // A sheet already built is only brought forward: its pages and their edits stay, and the
    // alternateForm given this time is not used.
    if (m_created) {
        show();
        raise();
        activateWindow();
        return true;
    }
    if (m_tabs == nullptr)
        BuildWindow();
    // Removing tabs changes the current one, and OnTabChanged would try to read the page being
    // left. removeTab does not delete the pages; MakePages does.
    m_switchingTab = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_switchingTab = false;
    m_alternateForm = alternateForm;
    MakePages(alternateForm);

    if (IsTranscriptKind(m_printType)) {
        AddPage(m_layoutPage.get());
        AddPage(m_borderPage.get());
        if (!OmitFontPage())
            AddPage(m_fontPage.get());
        AddPage(m_numberingPage.get());
        if (IsCondensedKind(m_printType))
            AddPage(m_condensedPage.get());
        if (!OmitAdvancedPage())
            AddPage(m_advancedPage.get());
        if (alternateForm && !OmitAnnotationPage())
            AddPage(m_annotationPage.get());
        if (!OmitScalingPage())
            AddPage(m_scalingPage.get());
    } else if (m_printType >= 3 && m_printType <= 5) {
        AddPage(m_layoutPage.get());
        AddPage(m_borderPage.get());
        AddPage(m_wordIndexPage.get());
        AddPage(m_numberingPage.get());
    } else if (m_printType == 6 || m_printType == 7) {
        AddPage(m_layoutPage.get());
        AddPage(m_borderPage.get());
    }
    m_pageModified.assign(m_pages.size(), false);

    // Every page is filled now, so that an apply sees the copies of pages
    // never shown as they were loaded.
    m_switchingTab = true;
    for (CTxSetupPage* page : m_pages) {
        page->EnsureInitialised();
        m_tabs->addTab(page, ToQString(page->GetTitle()));
    }
    m_switchingTab = false;

    if (parent == nullptr)
        parent = m_parent;
    if (parent != nullptr && parent->window() != nullptr) {
        // windowHandle is null until a native window exists, and winId forces one. The transient
        // parent stands in for the missing Qt parent.
        winId();
        if (QWindow* own = windowHandle())
            own->setTransientParent(parent->window()->windowHandle());
    }
    setWindowTitle(ToQString("Page Setup - " + CaptionTitle()));
    ::RestoreWindowPlacement(*this, this);
    m_created = true;
    show();
    // The remembered page may not exist this time: a stored 7 with six tabs opens page 0.
    const int start = m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0;
    // With -1 there is no page to leave, so the first switch reads nothing. Qt sends no
    // currentChanged when the wanted tab is already current, so m_currentTab is also set by hand
    // afterwards.
    m_currentTab = -1;
    SetActivePage(start);
    m_currentTab = GetActiveIndex();
    UpdateApplyButton();
    return true;
}

CTxSetupPage* CTxPageSetupSheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CTxPageSetupSheet::GetActiveIndex() const
{
    return m_tabs != nullptr ? m_tabs->currentIndex() : -1;
}

CTxSetupPage* CTxPageSetupSheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

bool CTxPageSetupSheet::SetActivePage(int index)
{
    if (m_tabs == nullptr || index < 0 || index >= m_tabs->count())
        return false;
    m_tabs->setCurrentIndex(index);
    // OnTabChanged runs inside setCurrentIndex and puts the old tab back when a value is refused;
    // the comparison reports that as false.
    return m_tabs->currentIndex() == index;
}

// Gives the page only when it has a tab; one that MakePages built but Show left out counts as
// absent.
CAnnotationPage* CTxPageSetupSheet::GetAnnotationPage() const
{
    for (CTxSetupPage* page : m_pages)
        if (page == m_annotationPage.get())
            return m_annotationPage.get();
    return nullptr;
}

void CTxPageSetupSheet::OnTabChanged(int index)
{
    if (m_switchingTab || index == m_currentTab)
        return;
    // The tab widget has already switched by now, so the page being left comes from m_currentTab,
    // not from GetActivePage.
    CTxSetupPage* leaving = GetPage(m_currentTab);
    if (leaving != nullptr && !leaving->OnKillActive()) {
        // A refused value keeps its page in front.
        m_switchingTab = true;
        m_tabs->setCurrentIndex(m_currentTab);
        m_switchingTab = false;
        return;
    }
    m_currentTab = index;
}

void CTxPageSetupSheet::OnSysCommand(int command)
{
    if (command != kScContextHelp)
        return;
    if (CTxSetupPage* page = GetActivePage())
        page->OnHelp();
}

// ---- the apply protocol ------------------------------------------------------------

void CTxPageSetupSheet::MarkDirty()
{
    // A new edit makes the listeners' last answer stale, so the next NotifyImminentChange asks
    // again.
    m_notified = false;
    m_dirty = true;
    m_anyModified = true;
}

void CTxPageSetupSheet::SendThemeEvent(int32_t code, bool imminent)
{
    CThemeEvent event(GetEventType(), code, m_theme);
    event.SetThemeFlag(CThemeEvent::kFromPreviewFlag, m_fromPreview);
    event.SetThemeFlag(CThemeEvent::kImminentChangeFlag, imminent);
    if (m_notifier != nullptr)
        m_notifier->Fire(&event);
}

bool CTxPageSetupSheet::NotifyImminentChange()
{
    // Once the notice is out, further calls get its stored answer. A refusal stands too, until
    // MarkDirty clears m_notified.
    if (m_notified || !m_dirty)
        return m_notifyOk;
    // In these cases the change is allowed without advance notice, but ApplyOrClose still sends
    // the applied event.
    if (m_fromPreview || IsNoTheme(m_theme))
        return true;
    m_notified = true;
    bool failed = false;
    try {
        SendThemeEvent(kEventApplied, true);
    } catch (CSDException* caught) {
        LOG_SD_EXCEPTION(TakeException(caught).release());
        failed = true;
    } catch (const std::exception& exception) {
        SDLOG_ERROR(std::string("CTxPageSetupSheet::NotifyImminentChange: ") + exception.what());
        failed = true;
    }
    // A receiver that throws refuses the change; the caller cancels.
    m_notifyOk = !failed;
    return m_notifyOk;
}

void CTxPageSetupSheet::CollectModifiedPages()
{
    // The snapshot is kept while m_applying is set. A page that has reported still counts as
    // modified until ApplyOrClose resets it, so a second snapshot would make it pending again and
    // the round could not finish.
    if (m_applying)
        return;
    bool any = false;
    m_pageModified.assign(m_pages.size(), false);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pageModified[i] = m_pages[i]->IsModified();
        any = any || m_pageModified[i];
    }
    m_anyModified = any;
    m_applying = true;
}

// Say pages 1 and 3 of four are modified. The reports of 0, 1 and 2 leave a pending mark; that of
// 3 clears the last one and starts the single apply. With nothing modified it returns true and
// stores nothing.
bool CTxPageSetupSheet::PageApplied(int pageIndex, bool success)
{
    if (!success) {
        m_applying = false;
        return false;
    }
    if (pageIndex >= 0 && static_cast<size_t>(pageIndex) < m_pageModified.size())
        m_pageModified[static_cast<size_t>(pageIndex)] = false;
    // ApplyOrClose returns early while m_applied is set, so the mark of the previous apply must go
    // first.
    m_applied = false;
    if (CTxSetupPage* page = GetPage(pageIndex))
        page->SetModifiedState(false);
    for (bool pending : m_pageModified)
        if (pending)
            return true;
    if (!m_anyModified)
        return true;
    ApplyOrClose(true);
    m_applied = true;
    return true;
}

// Applying writes the modified pages' copies to the setup; closing writes nothing there, so edits
// not yet applied do not reach it.
void CTxPageSetupSheet::ApplyOrClose(bool apply)
{
    // Only remembers the active page for the next opening; without it the
    // sheet opens at its first page.
    (void)Save();
    if (m_created)
        (void)::SaveWindowPlacement(*this, this);  // only where the sheet opens next time
    if (apply) {
        if (m_applied || !m_anyModified)
            return;
        m_applying = true;
        // All stores run before any reset, because ResetModified clears the flag that selects the
        // pages. The event comes last, so a listener reading the setup finds the new values.
        for (CTxSetupPage* page : m_pages)
            if (page->IsModified())
                page->Store();
        for (CTxSetupPage* page : m_pages)
            page->ResetModified();
        m_dirty = false;
        UpdateApplyButton();
        SendThemeEvent(kEventApplied, false);
        m_applying = false;
        return;
    }
    m_closing = true;
    SendThemeEvent(kEventClosed, false);
    m_closing = false;
    m_applying = false;
}

void CTxPageSetupSheet::AnnotationPageChanged()
{
    for (CTxSetupPage* page : m_pages)
        if (page != m_annotationPage.get())
            page->OnAnnotationPageChanged();
}

void CTxPageSetupSheet::UpdateApplyButton()
{
    if (m_applyButton == nullptr)
        return;
    bool any = false;
    for (CTxSetupPage* page : m_pages)
        any = any || page->GetModifiedState();
    m_applyButton->setEnabled(any);
}

// Reads the modified pages before OnApply runs on any, so a refused value on a page behind the
// front one stops the round before anything is stored.
bool CTxPageSetupSheet::ReadModifiedPages()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        CTxSetupPage* page = m_pages[static_cast<size_t>(i)];
        if (page->IsModified() && !page->OnKillActive()) {
            // Unguarded, OnTabChanged would read the page being left and might switch back. As it
            // is silenced, m_currentTab is set here.
            m_switchingTab = true;
            SetActivePage(i);
            m_currentTab = i;
            m_switchingTab = false;
            return false;
        }
    }
    return true;
}

void CTxPageSetupSheet::OnApplyNow()
{
    if (CTxSetupPage* active = GetActivePage(); active != nullptr && !active->OnKillActive())
        return;
    if (!ReadModifiedPages())
        return;
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (!m_pages[i]->OnApply())
            break;
}

void CTxPageSetupSheet::OnOK()
{
    if (CTxSetupPage* active = GetActivePage(); active != nullptr && !active->OnKillActive())
        return;
    if (!ReadModifiedPages())
        return;
    // Set on all pages before the first OnApply, so that whichever page completes the round can
    // see it.
    for (CTxSetupPage* page : m_pages)
        page->SetOkPressed(true);
    for (CTxSetupPage* page : m_pages)
        if (!page->OnApply())
            break;
    // The press belongs to this round only: a later Apply must not hide
    // the sheet.
    for (CTxSetupPage* page : m_pages)
        page->SetOkPressed(false);
    // Print types such as 8 get no pages, so no page is there to hide the sheet.
    if (m_pages.empty())
        hide();
}

void CTxPageSetupSheet::OnCancel()
{
    // One close per Cancel, through the page in front.
    if (CTxSetupPage* page = GetActivePage()) {
        page->OnCancel();
        return;
    }
    ApplyOrClose(false);
    hide();
}

void CTxPageSetupSheet::reject()
{
    // QDialog sends Escape to reject, so this path closes the sheet the same way as the Cancel
    // button.
    OnCancel();
}

// ---- the exhibit sheets ----------------------------------------------------------------

CImagePageSetupSheet::CImagePageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview,
                                           CBasePS* setup, IAnnotationIssueSource* annotationSource,
                                           bool noAnnotationPage, int dataType)
    : CTxPageSetupSheet(parent, theme, printType, fromPreview, setup, annotationSource, noAnnotationPage),
      m_dataType(dataType)
{
}

// Adds nothing to the image sheet; dataType ends up in that class's m_dataType.
CVTPageSetupSheet::CVTPageSetupSheet(QWidget* parent, CThemeSD* theme, int printType, bool fromPreview,
                                     CBasePS* setup, IAnnotationIssueSource* annotationSource, bool noAnnotationPage,
                                     int dataType)
    : CImagePageSetupSheet(parent, theme, printType, fromPreview, setup, annotationSource, noAnnotationPage, dataType)
{
}
