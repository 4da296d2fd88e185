/*
 * Runs the wizard: the sheet keeps an ordered set of pages over QWizard, and the pages decide
 * whether a move may happen. A button press asks the active page's handler, then moves or ends the
 * wizard; the page change comes back through OnPageChanged, which initialises and activates the
 * new page. Pages keep their own button word and post it to the sheet, which turns it into visible
 * and enabled buttons. DoModal and ShowModeless build the pages if there are none, run the opening
 * and then show the wizard. The static path helpers at the end sort files by kind.
 */
#include "contentwizard/ui/wizardsheet.h"

#include "base/sdlogger.h"
#include "contentwizard/core/loadfilecontent.h"
#include "contentwizard/core/loadfiledescription.h"
#include "contentwizard/core/tiffpageinfo.h"
#include "contentwizard/ui/loadfilepages.h"
#include "adapters/ui/dialogunits.h"
#include "adapters/ui/modal.h"
#include "widgets/resfile.h"
#include "util/imagekind.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cctype>

// Defined here, not in the header, so that the interfaces' virtual tables have one home in the
// library.
IContentPropertySettings::~IContentPropertySettings() = default;
IWizardFileValidate::~IWizardFileValidate() = default;

// ---------------------------------------------------------------- page

CWizardPage::CWizardPage(int templateId, bool hasHelp) : m_templateId(templateId), m_hasHelp(hasHelp)
{
    // The font comes before the size, because dialog units are converted to pixels with the page's
    // font.
    setFont(DialogFont());
    setMinimumSize(MapDialogRect(QRect(0, 0, kPageWidthDu, kPageHeightDu)).size());
}

CWizardPage::~CWizardPage() = default;

// Null until the page has been added to a sheet, so callers check it; button words set before then
// are only stored in the page.
CWizardSheet* CWizardPage::GetSheet() const
{
    return qobject_cast<CWizardSheet*>(wizard());
}

void CWizardPage::PostButtons()
{
    if (CWizardSheet* sheet = GetSheet())
        sheet->SetWizardButtons(m_buttons);
}

void CWizardPage::ResetButtons()
{
    m_buttons = 0;
    PostButtons();
}

void CWizardPage::EnableNext(bool enable)
{
    if (enable)
        m_buttons |= kButtonNext;
    else
        m_buttons &= ~kButtonNext;
    PostButtons();
    if (CWizardSheet* sheet = GetSheet())
        sheet->SetDefaultButton(QWizard::NextButton);
}

void CWizardPage::EnableBack()
{
    m_buttons |= kButtonBack;
    PostButtons();
}

// Turning Finish off keeps it in view, greyed, only if it was on: word 5 becomes 9, while word 1
// stays 1 and Next keeps its place. A second call with false leaves 9 as it is. Only ResetButtons
// clears the disabled bit without enabling Finish.
void CWizardPage::EnableFinish(bool enable)
{
    if (enable) {
        m_buttons |= kButtonFinish;
        m_buttons &= ~kButtonDisabledFinish;
    } else {
        if (m_buttons & kButtonFinish)
            m_buttons |= kButtonDisabledFinish;
        m_buttons &= ~kButtonFinish;
    }
    PostButtons();
    if (CWizardSheet* sheet = GetSheet())
        sheet->SetDefaultButton(QWizard::FinishButton);
}

void CWizardPage::OnInitPage() {}
bool CWizardPage::OnSetActive() { return true; }
bool CWizardPage::OnKillActive() { return true; }
bool CWizardPage::OnWizardNext() { return true; }
bool CWizardPage::OnWizardBack() { return true; }
bool CWizardPage::OnWizardFinish() { return true; }
void CWizardPage::OnWizardCancel() {}
void CWizardPage::OnHelp() {}

void CWizardPage::ResetLayout()
{
    m_anchors.clear();
}

void CWizardPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set before the call, so that a nested activation during OnInitPage can't run it a second
    // time.
    m_initialised = true;
    OnInitPage();
}

QRect CWizardPage::MapDialogRect(const QRect& units) const
{
    // The leading :: is needed: without it the name would find this member, not the global
    // function.
    return ::MapDialogRect(units, font());
}

void CWizardPage::PlaceControl(QWidget* control, int id, int x, int y, int width, int height)
{
    if (control == nullptr)
        return;
    // Reparenting comes before setGeometry, because setParent moves a widget to the new parent's
    // origin.
    if (control->parentWidget() != this)
        control->setParent(this);
    if (id != 0)
        SetControlId(control, id);
    control->setGeometry(MapDialogRect(QRect(x, y, width, height)));
}

QWidget* CWizardPage::GetDlgItem(int id) const
{
    // The search is recursive, so controls nested inside other controls are found too; the first
    // match wins.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}

// Takes the control's present geometry as its starting point, so call it after PlaceControl. The
// pointer is kept without ownership: the control must live as long as its anchor.
void CWizardPage::AnchorControl(QWidget* control, bool widen, bool grow, bool moveRight, bool moveDown,
                                double share)
{
    if (control == nullptr)
        return;
    const QSize templ = MapDialogRect(QRect(0, 0, kPageWidthDu, kPageHeightDu)).size();
    m_anchors.push_back({control, widen, grow, moveRight, moveDown, share, control->geometry(), templ});
}

void CWizardPage::resizeEvent(QResizeEvent* event)
{
    QWizardPage::resizeEvent(event);
    // Each rectangle is worked out from the stored start, not from the last size, so rounding
    // doesn't build up over many resizes. On a page 100 pixels wider than the template, a share of
    // 0.1 gives dx = 10; height is not shared out. A page smaller than the template gives 0, and
    // the controls keep their starting places.
    for (const Anchor& anchor : m_anchors) {
        const int dx = static_cast<int>(std::max(0, width() - anchor.pageStart.width()) * anchor.share);
        const int dy = std::max(0, height() - anchor.pageStart.height());
        QRect r = anchor.start;
        if (anchor.moveRight)
            r.translate(dx, 0);
        if (anchor.moveDown)
            r.translate(0, dy);
        if (anchor.widen)
            r.setWidth(r.width() + dx);
        if (anchor.grow)
            r.setHeight(r.height() + dy);
        anchor.control->setGeometry(r);
    }
}

// ---------------------------------------------------------------- sheet

CWizardSheet::CWizardSheet(CLoadFileContentProcessor& processor, IContentPropertySettings& settings, int fileMode,
                           QWidget* parent)
    : QWizard(parent), m_settings(settings), m_fileMode(fileMode)
{
    SDLogPPDebug("CWizardSheet::CWizardSheet(CLoadFileContentProcessor&, IContentPropertySettings&, int)");
    SDLogPPDebugF("Allow OCR Edit = %d, Default OCR value %d", settings.IsOCREditAllowed() ? 1 : 0,
                  settings.GetDefaultOCR() ? 1 : 0);
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setFont(DialogFont());
    m_headerBitmap = LoadBitmapResource(kHeaderBitmapId);
    if (!m_headerBitmap.isNull())
        setPixmap(QWizard::LogoPixmap, m_headerBitmap);
    m_loadFileMgr.Init(settings.GetLoadFileDataStore(), &processor);

    // The sheet drives its buttons itself: the pages decide what each does.
    const std::pair<QWizard::WizardButton, void (CWizardSheet::*)()> actions[] = {
        {QWizard::BackButton, &CWizardSheet::PressBack},
        {QWizard::NextButton, &CWizardSheet::PressNext},
        {QWizard::FinishButton, &CWizardSheet::PressFinish},
        {QWizard::CancelButton, &CWizardSheet::PressCancel},
    };
    for (const auto& [which, action] : actions) {
        QAbstractButton* b = button(which);
        // Cuts QWizard's own connections to the button; otherwise a click would also move or close
        // the wizard without asking the page.
        QObject::disconnect(b, nullptr, this, nullptr);
        connect(b, &QAbstractButton::clicked, this, action);
    }
    connect(this, &QWizard::helpRequested, this, [this] {
        if (CWizardPage* page = GetActivePage())
            page->OnHelp();
    });
    connect(this, &QWizard::currentIdChanged, this, &CWizardSheet::OnPageChanged);
}

// The pages belong to the unique_ptr members, so they are taken out of the wizard and unparented
// here. Signals are blocked first, so that removing pages can't start OnPageChanged on a sheet
// being torn down.
CWizardSheet::~CWizardSheet()
{
    blockSignals(true);
    m_activePage = nullptr;
    for (int i = GetPageCount() - 1; i >= 0; --i) {
        removePage(m_pageIds[i]);
        m_pageSet[i]->setParent(nullptr);
    }
    m_pageSet.clear();
    m_pageIds.clear();
}

IWizardFileValidate* CWizardSheet::GetFileValidateCallback()
{
    // A cast across to an unrelated interface: null when the host's settings object doesn't
    // implement it.
    return dynamic_cast<IWizardFileValidate*>(&m_settings);
}

void CWizardSheet::ClearAndSetData(CDataImportData& record)
{
    // Copied before the clear, because the record may itself be an element of m_data.
    CDataImportData copy(record);
    m_data.clear();
    m_data.push_back(copy);
}

// Ignores null, so a wizard without some page can pass its empty pointer. Ids only grow, and
// QWizard goes to the next higher id by default, so adding order is page order. With five pages
// from Init (ids 0 to 4), SetupLoadFilePages keeps 0 and adds 5 and 6; Next then leads from 0 to
// 5.
void CWizardSheet::AddPageToSet(CWizardPage* page)
{
    if (page == nullptr)
        return;
    const int id = m_nextPageId++;
    setPage(id, page);
    m_pageSet.push_back(page);
    m_pageIds.push_back(id);
}

// Without all, the page at index 0 stays. Going backwards keeps the remaining indices valid while
// erasing. The active page is forgotten before its removal, so a page change caused by that
// removal doesn't call OnKillActive on it. Unparenting leaves the page to its unique_ptr, ready to
// be added again.
void CWizardSheet::ClearPages(bool all)
{
    const int last = all ? 0 : 1;
    for (int i = GetPageCount() - 1; i >= last; --i) {
        CWizardPage* page = m_pageSet[i];
        page->ResetLayout();
        if (page == m_activePage)
            m_activePage = nullptr;
        removePage(m_pageIds[i]);
        page->setParent(nullptr);
        m_pageSet.erase(m_pageSet.begin() + i);
        m_pageIds.erase(m_pageIds.begin() + i);
    }
    ApplyWizardButtons();
}

void CWizardSheet::SetupContentAddPages(bool withProperties)
{
    ClearPages(false);
    if (withProperties)
        AddPageToSet(m_pPropsPage.get());
    AddPageToSet(m_pTransLinkPage.get());
    ApplyWizardButtons();
}

void CWizardSheet::SetupLoadFilePages()
{
    ClearPages(false);
    AddPageToSet(m_pDelimPage.get());
    AddPageToSet(m_pMapPage.get());
    ApplyWizardButtons();
}

// Puts both roads in place at once; the Setup methods later cut the set down to one. Clearing
// first makes a repeated call start from an empty set.
void CWizardSheet::Init()
{
    if (!m_pDelimPage)
        m_pDelimPage = std::make_unique<CLoadFileDelimFieldsPg>();
    if (!m_pMapPage)
        m_pMapPage = std::make_unique<CLoadFileMapFieldsPg>();
    ClearPages(true);
    AddPageToSet(m_pFilePage.get());
    AddPageToSet(m_pPropsPage.get());
    AddPageToSet(m_pDelimPage.get());
    AddPageToSet(m_pMapPage.get());
    AddPageToSet(m_pTransLinkPage.get());
}

bool CWizardSheet::OnInitDialog()
{
    SDLogPPDebug("BOOL CWizardSheet::OnInitDialog()");
    // Right to left: Cancel, Next with Finish in its place, Back, Help.
    setButtonLayout({QWizard::Stretch, QWizard::HelpButton, QWizard::BackButton, QWizard::NextButton,
                     QWizard::FinishButton, QWizard::CancelButton});
    m_opened = true;
    // Makes the first page active, which SetActivePage below needs as its starting point.
    restart();

    if (m_pAutoAddFiles != nullptr) {
        SDLogPPDebug("Auto add found active.");
        if (!m_pAutoAddFiles->empty()) {
            SDLogPPDebug("Auto add list contains files.");
            // Several files leave the wizard on its first page; a single one goes straight to the
            // properties.
            if (m_pAutoAddFiles->size() == 1) {
                SDLogPPDebug("Auto add of a single file.");
                SetActivePage(m_pPropsPage.get());
            }
        } else {
            SDLOG_DEBUG("No add auto add file content files detected.");
            MessageBoxF("Unable to process auto add file command line import.");
            EndWizard(QDialog::Rejected);
            return false;
        }
    }
    if (m_autoLoadFile != nullptr) {
        SDLogPPDebug("Auto load file found active.");
        if (m_autoLoadDescription != nullptr && IsValidAutoLoadFile(m_autoLoadFile, m_autoLoadDescription) == 1) {
            SDLogPPDebug("Valid auto load file found.");
            if (m_pMapPage) {
                SDLogPPDebug("Setting active page to map fields.");
                SetActivePage(m_pMapPage.get());
            }
        } else {
            MessageBoxF("Unable to process load file command line import.");
            EndWizard(QDialog::Rejected);
            return false;
        }
    }
    return true;
}

// Switches to the load-file pages before looking at the arguments, so the page set changes even
// when the answer is 0. OnInitDialog relies on this to reach the mapping page.
int CWizardSheet::IsValidAutoLoadFile(const char* loadFile, const char* description)
{
    SDLogPPDebugF("int CWizardSheet::IsValidAutoLoadFile(const char* %s, const char* %s)", loadFile ? loadFile : "",
                  description ? description : "");
    SetupLoadFilePages();
    if (loadFile == nullptr || description == nullptr)
        return 0;
    return ApplyLoadFileDescription(m_loadFileMgr, loadFile, description);
}

int CWizardSheet::DoModal()
{
    if (m_pageSet.empty())
        Init();
    // The opening may end the wizard by itself; the stored result is then returned and no modal
    // run takes place.
    if (!OnInitDialog() || m_ended)
        return m_endResult;
    const int result = RunModal(*this);
    // Covers a run that returned without EndWizard, so that HasEnded and GetEndResult still hold.
    if (!m_ended) {
        m_ended = true;
        m_endResult = result;
    }
    return result;
}

bool CWizardSheet::ShowModeless()
{
    if (m_pageSet.empty())
        Init();
    if (!OnInitDialog() || m_ended)
        return false;
    show();
    return true;
}

CWizardPage* CWizardSheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pageSet[index];
}

CWizardPage* CWizardSheet::GetActivePage() const
{
    return m_activePage;
}

// Steps with next() directly, so the pages passed are activated but their OnWizardNext is not
// asked. From index 0 to index 2 it steps twice, through OnPageChanged each time. A step that
// leaves the active page unchanged ends the loop with false. Asking for the page already active
// gives true, for an earlier one false.
bool CWizardSheet::SetActivePage(CWizardPage* page)
{
    const auto target = std::find(m_pageSet.begin(), m_pageSet.end(), page);
    if (page == nullptr || target == m_pageSet.end())
        return false;
    const auto current = std::find(m_pageSet.begin(), m_pageSet.end(), m_activePage);
    if (current != m_pageSet.end() && current >= target)
        return current == target;
    while (m_activePage != page) {
        CWizardPage* before = m_activePage;
        next();
        if (m_activePage == before)
            return false;
    }
    return true;
}

// The old page is told first, and its answer is not used: leaving can't be refused here. A page's
// first activation runs OnInitPage before OnSetActive.
void CWizardSheet::OnPageChanged(int id)
{
    CWizardPage* page = qobject_cast<CWizardPage*>(QWizard::page(id));
    if (page == m_activePage)
        return;
    if (m_activePage != nullptr)
        m_activePage->OnKillActive();
    m_activePage = page;
    if (page == nullptr)
        return;
    page->EnsureInitialised();
    if (!page->OnSetActive()) {
        // A page that refuses to be shown hands back to the one before.
        if (visitedIds().size() > 1) {
            // Going back runs this method again for the earlier page, which also sets the buttons,
            // so the outer call just returns.
            back();
            return;
        }
    }
    ApplyWizardButtons();
}

void CWizardSheet::SetWizardButtons(uint32_t word)
{
    m_buttonWord = word;
    ApplyWizardButtons();
}

// Word 3 shows Back and Next; word 5 shows Back and Finish with Next hidden; word 9 shows the same
// pair with Finish greyed. With word 0 Back and Next stay visible but disabled.
void CWizardSheet::ApplyWizardButtons()
{
    const uint32_t word = m_buttonWord;
    QAbstractButton* backButton = button(QWizard::BackButton);
    QAbstractButton* nextButton = button(QWizard::NextButton);
    QAbstractButton* finish = button(QWizard::FinishButton);
    backButton->setVisible(true);
    backButton->setEnabled((word & CWizardPage::kButtonBack) != 0);
    const bool finishShown = (word & (CWizardPage::kButtonFinish | CWizardPage::kButtonDisabledFinish)) != 0;
    finish->setVisible(finishShown);
    finish->setEnabled((word & CWizardPage::kButtonFinish) != 0);
    nextButton->setVisible(!finishShown);
    nextButton->setEnabled(!finishShown && (word & CWizardPage::kButtonNext) != 0);
}

void CWizardSheet::SetDefaultButton(QWizard::WizardButton which)
{
    if (auto* push = qobject_cast<QPushButton*>(button(which)))
        push->setDefault(true);
}

void CWizardSheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    // Applied after the base class, so that the page's word has the last say over the button
    // states QWizard sets.
    ApplyWizardButtons();
}

void CWizardSheet::PressBack()
{
    CWizardPage* page = m_activePage;
    if (page != nullptr && !page->OnWizardBack())
        return;
    back();
}

// The handler runs before next(), so a page may still swap the page set and have the move follow
// the new one.
void CWizardSheet::PressNext()
{
    CWizardPage* page = m_activePage;
    if (page != nullptr && !page->OnWizardNext())
        return;
    next();
}

void CWizardSheet::PressFinish()
{
    CWizardPage* page = m_activePage;
    if (page != nullptr && !page->OnWizardFinish())
        return;
    EndWizard(QDialog::Accepted);
}

// Unlike the other handlers, OnWizardCancel returns nothing and so can't keep the wizard open.
void CWizardSheet::PressCancel()
{
    if (m_activePage != nullptr)
        m_activePage->OnWizardCancel();
    EndWizard(QDialog::Rejected);
}

// The result is stored first, so that slots run by done already see it. Calling QDialog::done by
// name passes over QWizard's override.
void CWizardSheet::EndWizard(int result)
{
    m_ended = true;
    m_endResult = result;
    QDialog::done(result);
}

// ---------------------------------------------------------------- paths

std::string CWizardSheet::GetFileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only within the file name: "/a.b/readme" has its dot at 2 but its name starts
    // at 5, so the answer is empty. "/x/Scan.TIF" gives ".tif", dot included.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool CWizardSheet::IsImageContent(const std::string& path)
{
    return GetImageFileKind(path) != kImageKindNone;
}

// Whatever is not recognised as an image counts here, unknown kinds included.
bool CWizardSheet::IsVTContent(const std::string& path)
{
    return !IsImageContent(path);
}

bool CWizardSheet::IsMpTIF(const std::string& path)
{
    // The kind is tested first, so the page reader runs only on TIFF files; a single page gives
    // false.
    if (GetImageFileKind(path) != kImageKindTiff)
        return false;
    CTiffPageInfo info;
    info.Read(path.c_str(), false);
    return info.m_pageCount > 1;
}
