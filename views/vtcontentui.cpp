/*
 * Shows a native document in a content window, with a toolbar above and the viewer control below.
 * Create makes the viewer and registers this window as its listener, so it has to run before Open,
 * which unpacks the document from its package, loads it and relies on OnDocumentLoaded to learn
 * that it arrived. m_nCurrentPage is the page state shared by the buttons, the page box, the Go To
 * dialog and the viewer's scroll events, while m_nDisplayedPage remembers which page the box last
 * showed. The remaining methods forward printing and saving, and cut text around a hit for the
 * word index.
 */
#include "views/vtcontentui.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexauxdoc.h"
#include "bundle/pexfile.h"
#include "docviewer/ui/viewertechapi.h"
#include "docviewer/ui/viewermessages.h"
#include "print/ui/printui.h"
#include "shell/appmanager.h"
#include "shell/optionscontroller.h"
#include "shell/smalldialogs.h"
#include "util/process.h"

#include <QApplication>
#include <QLineEdit>
#include <QResizeEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr char kVTContentSource[] = "VTContentUI";

// One opener serves all the windows. It starts empty, and while it is empty links go to the
// desktop.
CVTContentUI::LinkOpener& Opener()
{
    static CVTContentUI::LinkOpener opener;
    return opener;
}

// The line is passed in by the caller, so the log entry points at the catch block and not at this
// helper.
void LogOpenFailure(const std::string& message, int line)
{
    if (SDLoggingAtLevel(0))
        SDLogPPDebug(SDLocatedText(message, kVTContentSource, line,
                                   "virtual void CVTContentUI::Open(const CString&, const CString&)"));
}

}  // namespace

// ---- toolbar ----------------------------------------------------------------------

CVTDocumentToolBar::CVTDocumentToolBar(const std::string& name, CCmdTarget* owner)
    : CDocumentToolBar(owner), m_strName(name), m_pPageBox(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CVTDocumentToolBar"));
    m_pPageBox->setObjectName(QStringLiteral("qv_page_box"));
}

bool CVTDocumentToolBar::Create(QWidget* parent, bool showSearchButtons)
{
    // When Prepare fails, nothing has been added and the bar is not shown.
    if (!Prepare(parent, kIdToolBar))
        return false;

    AddButton(CVTContentUI::kCmdProperties, QString::fromStdString(m_strName + " Properties"), true, "Properties");
    AddButton(CVTContentUI::kCmdFitHeight, QStringLiteral("Fit Height"), true, "Height");
    AddButton(CVTContentUI::kCmdFitWidth, QStringLiteral("Fit Width"), false, "Width");
    AddButton(CVTContentUI::kCmdNativeSize, QStringLiteral("Native Size"), false, "Native");
    if (showSearchButtons) {
        AddButton(CVTContentUI::kCmdSearch, QStringLiteral("Search"), true, nullptr);
        AddButton(CVTContentUI::kCmdFindPrevious, QStringLiteral("Find Previous"), false, nullptr);
        AddButton(CVTContentUI::kCmdFindNext, QStringLiteral("Find Next"), false, nullptr);
    }
    // Right-aligned: a stretch before the page controls.
    AddStretch();
    AddButton(CVTContentUI::kCmdPrevPage, QStringLiteral("Previous Page"), false, "<");
    m_pPageBox->setFixedWidth(kPageBoxWidth);
    AddControl(m_pPageBox, CVTContentUI::kCmdPageBox);
    AddButton(CVTContentUI::kCmdNextPage, QStringLiteral("Next Page"), false, ">");
    show();
    return true;
}

// Reads the leading digits only: "12a" gives 12, and an empty box gives 0, which OnPageBoxEntered
// refuses as a page.
int32_t CVTDocumentToolBar::GetPageBoxValue() const
{
    const std::string text = m_pPageBox->text().toStdString();
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // The value is capped at each digit, so it is at most INT32_MAX before the next
        // multiplication by ten, which therefore fits in 64 bits. A longer number stays at
        // INT32_MAX and does not wrap round to a valid page.
        value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}


// ---- content window ---------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CVTContentUI, CContentUICWnd)
    QV_ON_COMMAND_RANGE(kCmdFitHeight, kCmdNativeSize, OnFit)
    QV_ON_COMMAND(kCmdPrevPage, OnPrevPage)
    QV_ON_COMMAND(kCmdNextPage, OnNextPage)
    QV_ON_COMMAND(kCmdGoTo, OnGoTo)
    QV_ON_COMMAND(kCmdProperties, OnProperties)
    QV_ON_COMMAND(kCmdPropertiesMenu, OnProperties)
    QV_ON_COMMAND(kCmdCopy, OnCopy)
    QV_ON_COMMAND_RANGE(kCmdPrintFull, kCmdPrintCondensed, OnPrint)
    QV_ON_COMMAND_RANGE(kCmdPreviewFull, kCmdPreviewCondensed, OnPrintPreview)
    QV_ON_COMMAND_RANGE(kCmdPageSetupFull, kCmdPageSetupCondensed, OnPageSetup)
    QV_ON_COMMAND(kCmdSaveAsPex, OnSaveAsPex)
    QV_ON_COMMAND(kCmdSaveAsNative, OnSaveAsNative)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdFitHeight, kCmdNativeSize, OnUpdateFit)
    QV_ON_UPDATE_COMMAND(kCmdPrevPage, OnUpdatePrevPage)
    QV_ON_UPDATE_COMMAND(kCmdNextPage, OnUpdateNextPage)
    QV_ON_UPDATE_COMMAND(kCmdPageBox, OnUpdatePageBox)
    QV_ON_UPDATE_COMMAND(kCmdCopy, OnUpdateCopy)
    QV_ON_UPDATE_COMMAND_RANGE(kCmdPreviewFull, kCmdPageSetupCondensed, OnUpdatePrint)
    QV_ON_UPDATE_COMMAND(kCmdSaveAsImage, OnUpdateSaveAsImage)
QV_END_MESSAGE_MAP()

CVTContentUI::LinkOpener CVTContentUI::SetLinkOpener(LinkOpener opener)
{
    // The old opener is moved out before the new one replaces it and is handed back, so a caller
    // can restore it later.
    LinkOpener before = std::move(Opener());
    Opener() = std::move(opener);
    return before;
}

bool CVTContentUI::IsOpenableLink(const std::string& target)
{
    return IsWebAddress(target);
}

CVTContentUI::CVTContentUI(QWidget* parent) : CContentUICWnd(parent), m_viewer(this)
{
    m_bChecked = false;
    m_bHasText = false;
    m_bStale = true;
}

CVTContentUI::~CVTContentUI()
{
    SDLogPPDebug("virtual CVTContentUI::~CVTContentUI()");
    UnsubscribeAll();
    // The listeners are removed before CloseFile, so that nothing the viewer reports while closing
    // reaches a window that is being destroyed.
    m_viewer.RemoveListener(this);
    m_viewer.RemoveErrorListener(this);
    // The viewer lets go of the document before its package (and the
    // package's extracted copy) goes.
    m_viewer.CloseFile();
    m_pPexFile.reset();
    // Deleting a Qt child takes it off its parent's list, so the parent's own destructor will not
    // delete it again. Clearing the pointer makes the null checks in the layout and toolbar code
    // hold from here on.
    delete m_pToolBar;
    m_pToolBar = nullptr;
}

bool CVTContentUI::Create(QWidget* parent)
{
    if (parent != nullptr) {
        setParent(parent);
        setGeometry(parent->rect());
    }
    if (!CreateWnd())
        return false;
    // The sizes are raised to at least 1, since the window may still have no width or height at
    // this point. LayoutChildren sets the real geometry below.
    const bool created = m_viewer.Create(nullptr, nullptr, 0x40000000u | 0x10000000u,
                                         QRect(0, 0, std::max(width(), 1), std::max(height(), 1)), this, 0);
    // Registration and layout happen whatever the viewer's Create returned; the caller learns of a
    // failure from the return value. The destructor removes both listeners in either case.
    m_viewer.AddListener(this);
    m_viewer.AddErrorListener(this);
    LayoutChildren();
    return created;
}

int CVTContentUI::OnCreate()
{
    if (CContentUICWnd::OnCreate() == -1)
        return -1;
    const bool document = GetControllerDataType() == CPubDataTypes::Document;
    CPublisherAppManager* app = CPublisherAppManager::ExistingInstance();
    // The search buttons are shown in the viewer edition and also when no application manager
    // exists.
    const bool viewer = app == nullptr || app->IsViewerEdition();
    m_pToolBar = new CVTDocumentToolBar(document ? "Document" : "Properties", this);
    m_pToolBar->Create(this, viewer);
    // Qt emits textEdited for the user's typing but not for setText, so the handlers below can
    // rewrite the box without calling themselves again.
    QObject::connect(m_pToolBar->PageBox(), &QLineEdit::textEdited, this, [this] { OnPageBoxChanged(); });
    QObject::connect(m_pToolBar->PageBox(), &QLineEdit::returnPressed, this, [this] { OnPageBoxEntered(); });
    return 0;
}

void CVTContentUI::resizeEvent(QResizeEvent* event)
{
    CContentUICWnd::resizeEvent(event);
    LayoutChildren();
}

// The toolbar takes the height it asks for and the viewer gets the rest: in a window 300 high with
// a toolbar of 30, the viewer starts at 30 and is 270 high. A window shorter than the toolbar
// gives the viewer height 0, not a negative one.
void CVTContentUI::LayoutChildren()
{
    int top = 0;
    if (m_pToolBar != nullptr) {
        top = m_pToolBar->sizeHint().height();
        m_pToolBar->setGeometry(0, 0, width(), top);
        m_pToolBar->update();
    }
    m_viewer.setGeometry(0, top, width(), std::max(0, height() - top));
}

void CVTContentUI::Open(const pathfs::FilePath& path, const std::string& title)
{
    SDLogPPDebug("virtual void CVTContentUI::Open(const CString&, const CString&)");
    // Cleared before loading, since only OnDocumentLoaded sets it again. A flag left over from an
    // earlier document would hide a failure of this one.
    m_bDocumentLoaded = false;
    const std::string& native = path.Native().native();
    CContentUI::Open(path, title);
    try {
        m_pPexFile = CPEXFileFactory::OpenTextPEXFile(native);
        if (m_pPexFile) {
            // A research document cites its law reports' star pages; any
            // other cites its own pages under the exhibit's title.
            CPexAuxData aux;
            if (m_pPexFile->ReadAuxData(&aux, kPexGroupAll) && aux.IsHarlScope) {
                m_viewer.SetCopyWithReference(true);
                m_viewer.SetCitationTitle(aux.HSCopyWithReferenceTitle);
                m_viewer.SetCitationReference(aux.HSCopyWithReferenceData);
            } else {
                m_viewer.SetCopyWithReference(false);
                m_viewer.SetCitationTitle(title);
                m_viewer.SetCitationReference({});
            }
            std::string document;
            if (m_pPexFile->GetFile(document)) {
                m_viewer.ViewFile(document);
                // The wait lets the load finish before the flag is tested at the end of this
                // method.
                m_viewer.WaitUntilDocumentLoaded();
            }
            std::string pageXml;
            if (m_pPexFile->GetPageMLFile(pageXml))
                m_pages.LoadPageXml(pageXml);
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        LogOpenFailure(e->GetError(), __LINE__);
    } catch (...) {
        // Reported below as the content-open exception.
        LogOpenFailure("Unexpected exception detected.", __LINE__);
    }
    // This one test covers a package that did not open, a package without a document, an exception
    // before the load, and a viewer that never reported one. An exception after the load, such as
    // one from the page XML, is only logged and the document stays open. The exception is thrown
    // as a pointer, the way the catch clauses here expect it.
    if (!m_bDocumentLoaded)
        throw new CPubContentOpenException(GetContentId().GetNumber(), GetContentDataType(),
                                           static_cast<int32_t>(ContentOpenReason::CouldNotOpen));
    RefreshToolBar();
}

bool CVTContentUI::IsPagedDocument() const
{
    return m_viewer.IsPaginatedText();
}

// Page 0 stands for a document without pages, and a paged one starts at page 1. The return value
// tells the two apart.
bool CVTContentUI::OnDocumentLoaded()
{
    m_bDocumentLoaded = true;
    m_nCurrentPage = IsPagedDocument() ? 1 : 0;
    return m_nCurrentPage == 1;
}

// Only the second argument is used, as a character offset. Selecting the empty range from offset
// to offset puts the position there without marking any text.
bool CVTContentUI::DisplayLocation(int32_t, int32_t a, int32_t, int32_t, int32_t, int32_t)
{
    const auto offset = static_cast<uint32_t>(a);
    m_viewer.ScrollToOffset(offset);
    m_viewer.SelectRange(offset, offset);
    return true;
}

void CVTContentUI::ClearSearchHits()
{
    // The user's selection outlives the hits.
    uint32_t start = 0, end = 0;
    // The window is tested first, because both the selection query and the API object below need
    // it.
    const bool selected = m_viewer.GetViewerWindow() != nullptr && m_viewer.HasSelection();
    if (selected)
        CViewerTechApi(m_viewer.GetViewerWindow()).GetSelectionOffsets(start, end);
    m_viewer.ClearAnnotations();
    if (selected)
        m_viewer.SelectRange(start, end);
}

// Adds to the highlights already shown and does not clear them. Each one spans the length of the
// word: a five-letter word at offset 120 is marked from 120 to 125. The result is false whether or
// not hits were placed.
bool CVTContentUI::ShowTextHits(const std::vector<int32_t>& offsets, const std::string& word)
{
    for (int32_t at : offsets) {
        const auto start = static_cast<uint32_t>(at);
        try {
            m_viewer.AddAnnotation(0, 0, 0, kSearchHitColour, start, start + static_cast<uint32_t>(word.size()),
                                   CViewerTechWnd::kAnnotationHighlight);
        } catch (CSDException* caught) {
            // A hit the kit cannot place is left out; the others show.
            const auto e = TakeException(caught);
            SDLogPPWarn(e->GetError());
        }
    }
    return false;
}

void CVTContentUI::OnLinkActivated(int32_t, int32_t, const std::string& text)
{
    // Checked before either opener is chosen, so one installed through SetLinkOpener also receives
    // only targets that pass this test.
    if (!IsOpenableLink(text)) {
        SDLogPPWarn("A link that is not a web address was not followed: " + text);
        return;
    }
    const bool opened = Opener() ? Opener()(text) : OpenWithDesktop(text);
    if (!opened)
        SDLogPPWarn("The link could not be opened: " + text);
}

void CVTContentUI::RefreshToolBar()
{
    if (m_pToolBar == nullptr)
        return;
    m_pToolBar->UpdateButtons();
    // The page box is a control, not a button: its update runs here.
    CCmdUI box(kCmdPageBox);
    OnUpdatePageBox(box);
    // An update handler that sets no state leaves the box enabled.
    m_pToolBar->PageBox()->setEnabled(box.Enabled().value_or(true));
}

void CVTContentUI::OnViewPositionChanged(uint32_t first, uint32_t, intptr_t)
{
    // Until the document has loaded, and for one without pages, only the toolbar is refreshed and
    // the page number is left alone.
    if (m_bDocumentLoaded && IsPagedDocument()) {
        const CViewerTechPageEntry& entry = m_pages.FindPageByOffset(first);
        // Headers and footers belong to no page of their own.
        if (entry.IsInSecondGroup(first) || entry.IsInThirdGroup(first))
            return;
        const uint32_t page = entry.ordinal;
        // An ordinal outside 1 to the page count falls back to page 1, so the page box never shows
        // a number the page table lacks.
        m_nCurrentPage = page >= 1 && page <= m_pages.GetPageCount() ? static_cast<int32_t>(page) : 1;
    }
    RefreshToolBar();
}

// Moves the view but does not set m_nCurrentPage; the callers here set it first, and
// RefreshToolBar then shows it.
void CVTContentUI::GoToPage(int32_t n)
{
    if (!m_bDocumentLoaded || !IsPagedDocument())
        return;
    const bool wordProcessing = m_viewer.GetFileCategory() == CViewerTechWnd::kCategoryWordProcessing;
    if (n == 1 && wordProcessing) {
        (void)ViewerMsg::GoToTop(m_viewer.GetViewerWindow());  // a scroll the kit refuses leaves the view where it was
    } else {
        uint32_t offset = m_pages.GetPageStartOffset(static_cast<uint32_t>(n));
        // A page missing from the table has no start to adjust, and a start before the document's
        // first offset is not scanned.
        if (wordProcessing && offset != CViewerTechPageEntry::kNoPage && offset >= m_viewer.GetDocumentStart()) {
            // The sum is made in 64 bits so that it cannot wrap near the top of the 32-bit range,
            // and is then cut to the document's end.
            const uint32_t end = std::min<uint64_t>(uint64_t(offset) + kPageStartScan, m_viewer.GetDocumentEnd());
            const std::string text = m_viewer.GetText(offset, end);
            // Moves past blanks and marks ahead of the page's first letter or digit: with two line
            // breaks and two spaces at 500, the offset becomes 504. The cast is needed because
            // isalnum is undefined for negative char values.
            for (char c : text) {
                if (std::isalnum(static_cast<unsigned char>(c)))
                    break;
                ++offset;
            }
        }
        m_viewer.SelectRange(offset, offset);
        // The page's start at the top of the view: shown a third of the way
        // down, the end of the page before would be the first thing in view,
        // and the page that follows the view would be that one.
        m_viewer.ScrollToOffsetNoWait(offset);
    }
    RefreshToolBar();
}

// ---- page box ---------------------------------------------------------------------

void CVTContentUI::OnPageBoxChanged()
{
    if (m_pToolBar == nullptr)
        return;
    QLineEdit* box = m_pToolBar->PageBox();
    const QString text = box->text();
    for (QChar c : text) {
        // QChar::isDigit also accepts digits of other scripts, so the second test keeps only ASCII
        // ones, which GetPageBoxValue can read. One bad character puts back the whole last
        // accepted text, even after a paste.
        if (!c.isDigit() || c.unicode() > 0x7F) {
            QApplication::beep();
            box->setText(QString::fromStdString(m_strPageText));
            return;
        }
    }
    m_strPageText = text.toStdString();
}

void CVTContentUI::OnPageBoxEntered()
{
    if (m_pToolBar == nullptr)
        return;
    const int32_t n = m_pToolBar->GetPageBoxValue();
    // On page 3 of 10, entering 7 moves to page 7, while 12 or an empty box is refused and the box
    // shows 3 again. GoToPage runs in each case, so entering the current number brings the view
    // back to that page's start.
    if (n != m_nCurrentPage) {
        if (n > 0 && n <= GetPageCount())
            m_nCurrentPage = n;
        m_strPageText = std::to_string(m_nCurrentPage);
        // Marked as displayed already, so the toolbar refresh inside GoToPage finds nothing to
        // rewrite.
        m_nDisplayedPage = m_nCurrentPage;
        m_pToolBar->PageBox()->setText(QString::fromStdString(m_strPageText));
    }
    GoToPage(m_nCurrentPage);
}

void CVTContentUI::OnUpdatePageBox(CCmdUI& ui)
{
    if (m_pToolBar == nullptr)
        return;
    QLineEdit* box = m_pToolBar->PageBox();
    const bool paged = m_bDocumentLoaded && IsPagedDocument();
    ui.Enable(paged);
    if (!paged) {
        if (!box->text().isEmpty())
            box->clear();
        return;
    }
    // The box is written only when the page has changed or the box is empty. Updates that come
    // while the user is typing therefore leave a half-entered number alone.
    if (m_nCurrentPage != m_nDisplayedPage || box->text().isEmpty()) {
        m_nDisplayedPage = m_nCurrentPage;
        m_strPageText = std::to_string(m_nCurrentPage);
        box->setText(QString::fromStdString(m_strPageText));
    }
}

// ---- commands ---------------------------------------------------------------------

void CVTContentUI::OnFit(int id)
{
    if (id == kCmdFitHeight)
        m_viewer.FitToHeight();
    else if (id == kCmdFitWidth)
        m_viewer.FitToWidth();
    else
        m_viewer.ActualSize();
}

void CVTContentUI::OnPrevPage()
{
    // A document without pages has page 0 and so stops here as well.
    if (m_nCurrentPage <= 1)
        return;
    m_nCurrentPage -= 1;
    GoToPage(m_nCurrentPage);
}

void CVTContentUI::OnNextPage()
{
    if (m_nCurrentPage >= GetPageCount())
        return;
    m_nCurrentPage += 1;
    GoToPage(m_nCurrentPage);
}

void CVTContentUI::OnGoTo()
{
    CGoToPageDlg dialog(this);
    // Starts at the current page and offers 1 up to the page count. Cancelling changes neither the
    // page nor the view.
    dialog.SetRange(m_nCurrentPage, 1, GetPageCount());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    m_nCurrentPage = dialog.GetPage();
    GoToPage(m_nCurrentPage);
}

void CVTContentUI::OnProperties()
{
    if (IContentCtrl* c = GetContentCtrl())
        c->OnProperties();
}

// Copy follows the user's "include citation" choice, as the other content
// windows' copies do.
void CVTContentUI::OnCopy()
{
    COptionsController* controller = COptionsController::ExistingInstance();
    const CTranscriptDisplayOptions* options =
        controller != nullptr ? controller->GetTranscriptDisplayOptions() : nullptr;
    // With no options controller, or no options record in it, the copy is made without a citation.
    if (options != nullptr && options->IncludeCitation)
        m_viewer.CopySelectionToClipboardWithCitation();
    else
        m_viewer.CopySelectionToClipboard();
}

void CVTContentUI::OnPrint(int id)
{
    // The print front end is given the content's id and data type, not the viewer's text. Every id
    // other than the condensed one counts as full; preview and page setup follow the same rule.
    cui::CPrintUI::GetInstance()->Print(GetContentId().GetIdText(), GetControllerDataType(),
                                        FullOrCondensed(id != kCmdPrintCondensed), false, nullptr);
}

void CVTContentUI::OnPrintPreview(int id)
{
    cui::CPrintUI::GetInstance()->PrintPreview(GetContentId().GetIdText(), GetControllerDataType(),
                                               FullOrCondensed(id != kCmdPreviewCondensed), false, nullptr);
}

void CVTContentUI::OnPageSetup(int id)
{
    cui::CPrintUI::GetInstance()->PageSetup(GetContentId().GetIdText(), GetControllerDataType(),
                                            FullOrCondensed(id != kCmdPageSetupCondensed), nullptr);
}

void CVTContentUI::OnSaveAsPex()
{
    // The save commands act for a document controller only; for other data types they do nothing.
    if (GetControllerDataType() == CPubDataTypes::Document)
        if (IContentCtrl* c = GetContentCtrl())
            c->OnSaveAsPex();
}

void CVTContentUI::OnSaveAsNative()
{
    if (GetControllerDataType() == CPubDataTypes::Document)
        if (IContentCtrl* c = GetContentCtrl())
            c->OnSaveAsNative();
}

void CVTContentUI::OnUpdateFit(CCmdUI& ui)
{
    ui.Enable(IsPagedDocument());
}

void CVTContentUI::OnUpdatePrevPage(CCmdUI& ui)
{
    // The loaded flag is tested too, because page numbers mean nothing until OnDocumentLoaded has
    // set them.
    ui.Enable(m_bDocumentLoaded && IsPagedDocument() && m_nCurrentPage > 1);
}

void CVTContentUI::OnUpdateNextPage(CCmdUI& ui)
{
    ui.Enable(m_bDocumentLoaded && IsPagedDocument() && m_nCurrentPage < GetPageCount());
}

void CVTContentUI::OnUpdateCopy(CCmdUI& ui)
{
    ui.Enable(m_viewer.GetViewerWindow() != nullptr && m_viewer.HasSelection());
}

// While the print front end cannot print, its commands stay disabled
// rather than do nothing.
void CVTContentUI::OnUpdatePrint(CCmdUI& ui)
{
    ui.Enable(cui::CPrintUI::IsAvailable());
}

void CVTContentUI::OnUpdateSaveAsImage(CCmdUI& ui)
{
    ui.Enable(false);
}

// ---- the word index's text requests -------------------------------------------------

std::string CVTContentUI::GetText(int32_t start, int32_t end)
{
    return m_viewer.GetText(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
}

std::string CVTContentUI::GetWordAt(int32_t offset, const std::string& word)
{
    const std::string written = m_viewer.GetRealWord(static_cast<uint32_t>(offset), word);
    // When the viewer finds no written form at the offset, the caller gets back the word it asked
    // about, not an empty string.
    return written.empty() ? word : written;
}

std::string CVTContentUI::LineOfWords(uint32_t offset, int32_t i)
{
    // Line i covers the words from half a line plus i - 1 lines away up to
    // half a line plus i lines away, on the side i names.
    const int32_t half = kWordsPerLine / 2;
    const int32_t nearWords = half + (std::abs(i) - 1) * kWordsPerLine + 1;
    const int32_t farWords = half + std::abs(i) * kWordsPerLine;
    // FindWordRange walks backward for a positive count, forward for a
    // negative one.
    const int32_t sign = i < 0 ? 1 : -1;
    uint32_t nearStart = 0, nearEnd = 0, farStart = 0, farEnd = 0;
    if (!m_viewer.FindWordRange(sign * nearWords, offset, nearStart, nearEnd) ||
        !m_viewer.FindWordRange(sign * farWords, offset, farStart, farEnd))
        return {};
    // The far word comes first in the text when walking backward and last when walking forward, so
    // taking the minimum and maximum gives the right order for both sides.
    const uint32_t from = std::min(nearStart, farStart);
    const uint32_t to = std::max(nearEnd, farEnd);
    // Walks that ran out of words come back to the hit's own word.
    if (i < 0 ? to > offset : from <= offset)
        return {};
    return m_viewer.GetText(from, to);
}

std::string CVTContentUI::GetLineBefore(int32_t offset, int32_t i)
{
    // Callers count lines away from the hit as positive numbers; the negated value selects the
    // side before it.
    return LineOfWords(static_cast<uint32_t>(offset), -i);
}

std::string CVTContentUI::GetLineAfter(int32_t offset, int32_t i)
{
    return LineOfWords(static_cast<uint32_t>(offset), i);
}

std::string CVTContentUI::GetTextBeforeOnLine(int32_t offset)
{
    return m_viewer.GetWordsBefore(static_cast<uint32_t>(offset), kWordsPerLine / 2);
}

std::string CVTContentUI::GetTextAfterOnLine(int32_t offset)
{
    return m_viewer.GetWordsAfter(static_cast<uint32_t>(offset), kWordsPerLine / 2);
}

// ---- document page flavour ----------------------------------------------------------

bool CDocumentVTWnd::Create(QWidget* parent)
{
    // Set before the window is made, since OnCreate names the toolbar by the controller's data
    // type.
    SetContentCtrl(std::make_unique<CDocumentContentCtrl>(this));
    return CVTContentUI::Create(parent);
}
