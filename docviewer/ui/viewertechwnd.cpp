/*
 * Hosts the kit's viewer in a program window: it creates the viewer, loads and closes files, draws
 * pages to bitmaps, reads text and words by character offset, and handles annotations, selection
 * and page movement. ViewFile merely starts a load; the kit then reports back through
 * NotifyTrampoline and the message map, and OnFileLoading fixes the document end, file type and
 * annotations before it clears m_bBusy. Methods that need the document's end may wait for that,
 * while page moves return at once as long as it is set. Callers work in offsets, which are turned
 * into kit positions just before a message is sent. Selections made by the program set bit 0 of
 * m_nInteractionFlags, so that OnSelectionChanged does not take them for the user's.
 */
#include "docviewer/ui/viewertechwnd.h"

#include "base/caughtexception.h"
#include "base/sdlogger.h"
#include "docviewer/ui/viewermessages.h"
#include "docviewer/ui/viewertechapi.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "docviewer/vtdetail_p.h"
#include "docviewer/vterrors.h"
#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "util/ui/dialoghelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr unsigned kExclamationBox = 0x30;
// A twip is 1/1440 inch, so pixels are twips times dots per inch divided by this: 12240 twips at
// 96 dpi are 816 pixels.
constexpr uint32_t kTwipsPerInch = 1440;
constexpr const char* kModule = "viewertechwnd.cpp";

// Values the kit takes as they are: the draw-page format, the display value
// of an added annotation, and the annotation events passed on unread.
constexpr uint32_t kDrawFormat = 10;
constexpr uint32_t kAnnotationDisplay = 15;
enum EAnnotationEvent : uint32_t { kAnnotationEvent4 = 4, kAnnotationEvent8 = 8 };
constexpr uint32_t kHighlightStyleFlags = kVwStyleText | kVwStyleFill;
constexpr uint32_t kUnderlineStyleFlags = kVwStyleUnderline | kVwStyleFrame | kVwStyleBold;

// The program's code page is Windows-1252: a byte above 0x7F is a letter
// when it has another case, a blank or a separator when it is one of the
// spaces, and punctuation otherwise.
bool IsAnsiLetter(unsigned char c)
{
    if (c < 0x80)
        return std::isalpha(c) != 0;
    // Letters that have no other case in this code page cannot be found by comparing the two
    // cases, so they are listed: sharp s, the micro sign, the two ordinal signs and the florin
    // sign.
    return codepage::AnsiUpper(c) != codepage::AnsiLower(c) || c == 0xDF || c == 0xB5 || c == 0xAA || c == 0xBA ||
           c == 0x83;
}

bool IsAnsiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsAnsiPunct(unsigned char c)
{
    if (c < 0x80)
        return std::ispunct(c) != 0;
    // 0xA0 is the no-break space, and the other five listed bytes have no character in
    // Windows-1252. What then remains above 0x7F and is not a letter counts as punctuation, such
    // as the curly quote 0x93.
    return c != 0xA0 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D && !IsAnsiLetter(c);
}

// Punctuation counts as part of a word here, so GetWordsBefore and GetWordsAfter split at blanks
// and control characters alone and keep "end." or "(a)" whole.
bool IsWordChar(unsigned char c)
{
    return IsAnsiLetter(c) || IsAnsiDigit(c) || IsAnsiPunct(c);
}

// The stricter test, without punctuation. It decides where a word's real content starts and ends,
// as in GetRealWord, ReadWordAt and AdjustPageStart.
bool IsAlnum(unsigned char c)
{
    return IsAnsiLetter(c) || IsAnsiDigit(c);
}

[[noreturn]] void ThrowGeneral(const char* text, const char* details)
{
    ThrowSDExceptionFn(kSDErrorGeneral, text, details, kModule, __LINE__);
}

// Title and description are both looked up from the kit's code; type is the caller's choice, a
// file error for a failed ViewFile and a general one for annotations.
[[noreturn]] void ThrowKitError(int type, uint32_t code)
{
    const std::string title = GetViewerTechErrorTitle(code);
    const std::string description = GetViewerTechErrorDescription(code);
    ThrowSDExceptionFn(type, title.c_str(), description.c_str(), kModule, __LINE__);
}

bool HasTxtExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension, while
    // "/a.b/notes.TXT" does and matches, since case is ignored.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    return QVFC::AsciiEqualNoCase(std::string_view(path).substr(dot), ".txt");
}

// Pairs a command of the kit with the number that command filters know it by.
// CommandNumberOfKitCommand answers 0 for a command not listed, so no entry may use 0 as its
// number.
struct SCommandMapping {
    uint32_t kitCommand;
    uint32_t number;
};
constexpr SCommandMapping kCommandMap[] = {
    {0x10020, 8},  {0x10021, 16}, {0x10022, 5},  {0x10023, 9},  {0x10024, 1},  {0x10025, 15}, {0x10026, 17},
    {0x10027, 18}, {0x10028, 3},  {0x1445E, 10}, {0x1002A, 12}, {0x1002B, 20}, {0x1002C, 4},  {0x1002D, 7},
    {0x1002E, 2},  {0x1002F, 13}, {0x10030, 14}, {0x10031, 11}, {0x10032, 19}, {0x10033, 6},
};

// Both first and last belong to the range. Ranges may overlap, as the first match decides.
struct SCategoryRange {
    uint32_t first;
    uint32_t last;
    uint32_t category;
};
// Searched in order: the exceptions and single numbers come before the
// ranges that hold them.
constexpr SCategoryRange kCategoryTable[] = {
    {1170, 1170, CViewerTechWnd::kCategoryNone},
    {1000, 1199, CViewerTechWnd::kCategoryWordProcessing},
    {1300, 1322, CViewerTechWnd::kCategoryWordProcessing},
    {1200, 1225, CViewerTechWnd::kCategoryDatabase},
    {1400, 1459, CViewerTechWnd::kCategorySpreadsheet},
    {1500, 1649, CViewerTechWnd::kCategoryGraphic},
    {1650, 1654, CViewerTechWnd::kCategoryOther},
    {1700, 1725, CViewerTechWnd::kCategoryMultimedia},
    {1800, 1822, CViewerTechWnd::kCategorySpecial},
    {2001, 2099, CViewerTechWnd::kCategoryXml},
    {2990, 2997, CViewerTechWnd::kCategoryReserved},
    {3000, 3999, CViewerTechWnd::kCategoryOem},
    {4000, 4000, CViewerTechWnd::kCategoryAscii},
    {4002, 4002, CViewerTechWnd::kCategoryAscii},
    {4004, 4005, CViewerTechWnd::kCategoryAscii},
    {4007, 4008, CViewerTechWnd::kCategoryAscii},
    {4022, 4022, CViewerTechWnd::kCategoryAscii},
    {4025, 4026, CViewerTechWnd::kCategoryAscii},
    {4038, 4038, CViewerTechWnd::kCategoryHtml},
    {4044, 4044, CViewerTechWnd::kCategoryHtml},
    {4000, 4132, CViewerTechWnd::kCategoryGeneric},
    {5000, 5015, CViewerTechWnd::kCategoryBitmap},
};

}  // namespace

// Kit notifications reach these handlers through NotifyTrampoline, which sends them to this window
// as messages. A notification without an entry here is answered with 0 unless the base class
// handles it.
QV_BEGIN_MESSAGE_MAP(CViewerTechWnd, CWnd)
    QV_ON_MESSAGE(kVnSelectionChanged, OnSelectionChanged)
    QV_ON_MESSAGE(kVnDisplay, OnDisplayNotification)
    QV_ON_MESSAGE(kVnAnnotationEvent, OnAnnotationEvent)
    QV_ON_MESSAGE(kVnRightButton, OnRightButton)
    QV_ON_MESSAGE(kVnDisplayRangeChanged, OnDisplayRangeChanged)
    QV_ON_MESSAGE(kVnFileLoading, OnFileLoading)
    QV_ON_MESSAGE(kVnCommandQuery, OnCommandQuery)
    QV_ON_MESSAGE(kVnDocumentReady, OnDocumentReady)
QV_END_MESSAGE_MAP()

CViewerTechWnd::CViewerTechWnd(QWidget* parent) : CWnd(parent), m_pPages(std::make_unique<CViewerTechPages>())
{
    // Accepts focus by key and by click, so that focusInEvent gets the chance to hand it on to the
    // viewer.
    setFocusPolicy(Qt::StrongFocus);
}

// The order matters. The mouse filter goes while the display still exists, and the annotation
// handler is emptied so that an event sent during closing does nothing. The viewer is destroyed
// before the kit is released, because destroying it still calls the kit.
CViewerTechWnd::~CViewerTechWnd()
{
    m_starAnnotations.clear();
    m_pSubclassed.reset();
    m_annotationHandler = nullptr;
    DestroyViewer();
    if (m_bKitAcquired)
        ReleaseViewerKit();
    m_pPages.reset();
}

void CViewerTechWnd::DestroyViewer()
{
    if (m_hViewer == nullptr)
        return;
    // The file is closed while the window handle still works, since closing is itself a message to
    // that window.
    CloseFile();
    if (const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions())
        kit->destroyWindow(m_hViewer);
    // A null handle makes a second call return at once, and the ViewerMsg wrappers then answer
    // kKitBadParameter without sending.
    m_hViewer = nullptr;
}

// ------------------------------------------------------------ creation

intptr_t CViewerTechWnd::NotifyTrampoline(void* context, uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    // context is the this pointer that Create gave to the kit, so the window must outlive its
    // viewer; the destructor sees to that by calling DestroyViewer.
    auto* window = static_cast<CViewerTechWnd*>(context);
    return SendMessage(window, static_cast<int>(notification), static_cast<intptr_t>(wParam), lParam).value_or(0);
}

// Two kinds of failure are told apart: a kit that cannot be loaded is reported to the user and
// answers false, while a viewer window that cannot be created throws.
bool CViewerTechWnd::Create(const char* /*className*/, const char* /*windowName*/, uint32_t style, const QRect& rect,
                            QWidget* parent, int controlId, void* /*context*/)
{
    if (!m_bKitAcquired) {
        if (!AcquireViewerKit()) {
            (void)SDShowReport(kLoadFailedText, kExclamationBox);  // an OK box: its answer says nothing
            return false;
        }
        // Remembered so that a further Create does not acquire the kit again, and so that the
        // destructor releases it once, and only if it was acquired.
        m_bKitAcquired = true;
    }

    if (parent != nullptr)
        setParent(parent);
    setGeometry(rect);
    SetDlgCtrlID(controlId);
    (void)CreateWnd();  // this window has no creation step of its own, so the base's cannot fail
    if (style & kStyleVisible)
        show();

    const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions();
    // Starts as a failure, so that a missing function table takes the same error path below as a
    // creation the kit refused.
    uint32_t code = kKitNotInitialized;
    if (kit != nullptr)
        code = kit->createWindow(kViewerWindowClass, static_cast<QWidget*>(this), style, &NotifyTrampoline, this,
                                 &m_hViewer);
    if (code != kKitOk || m_hViewer == nullptr) {
        // Cleared before throwing: an object that survives the exception must not send messages to
        // a handle that came with a failure.
        m_hViewer = nullptr;
        std::string details;
        FormatSDError(details, "%s  (error code: %d)", GetViewerTechErrorTitle(code).c_str(), static_cast<int>(code));
        ThrowSDExceptionFn(kSDErrorGeneral, "Viewer Tech window failed to create", details.c_str(), kModule, __LINE__);
    }
    // The viewer covers the whole client area from the start; resizeEvent keeps it that way
    // afterwards.
    if (auto* viewer = static_cast<QWidget*>(kit->widget(m_hViewer)))
        viewer->setGeometry(0, 0, width(), height());
    // an option the kit refuses leaves its default view; nothing is lost
    (void)SetViewerOption(kVwOptionFit, kViewerOptionForFile, 1);
    // an option the kit refuses leaves its default view; nothing is lost
    (void)SetViewerOption(kVwOptionContinuous, kViewerOptionForFile, 1);
    // without annotation events a click on one does nothing; the document still shows
    (void)SetViewerOption(kVwOptionAnnotationEvents, kViewerOptionForFile, 1);
    return true;
}

// Gives 1 on success and 0 when the kit cannot be loaded. A viewer window that cannot be created
// still throws out of Create.
int CViewerTechWnd::CreateHidden()
{
    // No desktop window here: a hidden window without a parent serves.
    return Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 640, 480), nullptr, kHiddenControlId) ? 1 : 0;
}

void CViewerTechWnd::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions();
    // Resize events can arrive before Create has made the viewer, for instance from its own
    // setGeometry call, hence the null test.
    if (m_hViewer != nullptr && kit != nullptr)
        if (auto* viewer = static_cast<QWidget*>(kit->widget(m_hViewer)))
            viewer->setGeometry(0, 0, width(), height());
}

void CViewerTechWnd::focusInEvent(QFocusEvent* event)
{
    CWnd::focusInEvent(event);
    const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions();
    // Focus is passed on so that keys reach the viewer; the reason goes with it, so the viewer can
    // tell a tab from a click.
    if (m_hViewer != nullptr && kit != nullptr)
        if (auto* viewer = static_cast<QWidget*>(kit->widget(m_hViewer)))
            viewer->setFocus(event->reason());
}

intptr_t CViewerTechWnd::SendViewer(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return ViewerMsg::Send(m_hViewer, message, wParam, lParam);
}

uint32_t CViewerTechWnd::SetViewerOption(uint32_t option, uint32_t flags, uint32_t value)
{
    return ViewerMsg::SetOption(m_hViewer, option, flags, value);
}

// ------------------------------------------------------------ files

void CViewerTechWnd::ViewFile(const std::string& path)
{
    // Starts loading and returns; the document is complete only when OnFileLoading has cleared
    // m_bBusy. Code that needs the whole document calls WaitUntilDocumentLoaded or GetDocumentEnd
    // afterwards.
    SDLogPPDebug("CViewerTechWnd::ViewFile");
    // An open file is closed first, so nothing read from it (anchors, star
    // annotations, the extended window's informations) outlives it.
    if (m_bFileOpen)
        CloseFile();

    // Set before the file is opened, because these options are meant for the reading of a plain
    // text file and the load starts with the message below.
    if (m_hViewer != nullptr && HasTxtExtension(path)) {
        // an option the kit refuses leaves it guessing the text's character set
        (void)SetViewerOption(kVwOptionInputCharSet, kViewerOptionForFile, 0);
        // an option the kit refuses leaves long lines unwrapped; nothing is lost
        (void)SetViewerOption(kVwOptionTextWrap, kViewerOptionForFile, 1);
    }
    // Reset before the message is sent, not after: a loading notification that arrives during the
    // call writes the document end and may clear m_bBusy, and a later reset would undo that. Here
    // -1 stands for not known yet.
    m_nDocumentEnd = -1;
    m_nDocumentStart = -1;
    m_bBusy = true;
    m_bDocumentReady = false;
    m_nLastDrawnPage = -1;

    const uint32_t code = ViewerMsg::ViewFile(m_hViewer, path);
    if (code != kKitOk) {
        // Nothing loads now: waiting for it would never end.
        m_bBusy = false;
        // An unsupported format has its own exception class, so callers can tell it from a file
        // that failed for another reason. Like the program's other exceptions it is thrown as a
        // pointer, which the catcher takes over.
        if (code == kKitFormatNotSupported) {
            const std::string title = GetViewerTechErrorTitle(code);
            const std::string description = GetViewerTechErrorDescription(code);
            auto* e = new CVTNoFilterException(title.c_str(), description.c_str(), kModule, __LINE__);
            SDLogPPWarn(e->GetDevString());
            throw e;
        }
        ThrowKitError(kSDErrorFile, code);
    }
    // Recorded only after the kit has accepted the file. After a failure m_bFileOpen stays false,
    // as an earlier file was closed at the top.
    m_filePath = path;
    m_bFileOpen = true;
    // an option the kit refuses leaves its default view; nothing is lost
    (void)SetViewerOption(kVwOptionFit, kViewerOptionForFile, 1);
    // an option the kit refuses leaves its default view; nothing is lost
    (void)SetViewerOption(kVwOptionContinuous, kViewerOptionForFile, 1);
    // Makes the next DrawPageToBitmap send BeginPageDraw again for this file.
    m_bDrawingPrepared = false;
}

// Drops what was read from or registered for the file. With the style ids gone, numbering starts
// at 1 again for the next file.
void CViewerTechWnd::ForgetFileState()
{
    m_starAnnotations.clear();
    m_anchors.clear();
    m_styleIds.clear();
}

void CViewerTechWnd::CloseFile()
{
    // Page drawing must be ended while its file is still open, so this comes before the close
    // message.
    if (m_bDrawingPrepared) {
        (void)ViewerMsg::EndPageDraw(m_hViewer);  // the file is closed next; the drawing state goes with it
        m_bDrawingPrepared = false;
    }
    // the file was only viewed; its state here is dropped whatever the kit answers
    (void)ViewerMsg::CloseFile(m_hViewer);
    ForgetFileState();
    // Back to unknown. With no load running, GetDocumentEnd then answers 0 without waiting, so
    // InRange refuses every offset.
    m_nDocumentEnd = -1;
    m_nDocumentStart = -1;
    m_nFileCategory = kCategoryNone;
    m_nFileTypeId = kNoFileType;
    m_filePath.clear();
    m_bFileOpen = false;
}

intptr_t CViewerTechWnd::OnFileLoading(intptr_t /*wParam*/, intptr_t lParam)
{
    // While loading goes on, lParam is the amount of text available so far. Storing it lets
    // GetDocumentEnd answer without waiting, with an end that grows from one notification to the
    // next.
    if (lParam != kVnFileLoadingComplete) {
        // Work goes on with the part loaded so far.
        m_nDocumentEnd = static_cast<uint32_t>(lParam);
        return 0;
    }
    SViewerPosition end{};
    uint32_t offset = 0;
    // The end is stored before the steps below, with m_bBusy still set. Were it still -1, a
    // GetDocumentEnd call made from one of them would wait for a flag that this very handler
    // clears, until the time limit. An offset of 0 is not taken, so the last progress value stays.
    if (ViewerMsg::GetPosition(m_hViewer, kVwPositionEnd, end) == kKitOk && PositionToOffset(end, offset) &&
        offset != 0)
        m_nDocumentEnd = offset;
    // The type comes first, because whether the document has pages depends on the category it
    // sets, and so do the first page number and the loading of annotations.
    DetermineVTFileType();
    // Pages count from 1; 0 means that the document has no pages to move through.
    m_nCurrentPage = IsPaginatedText() ? 1 : 0;
    if (IsPaginatedText())
        LoadAnnotations();
    // Cleared before OnDocumentLoaded, since code run from there may call SetPageAt or wait for
    // the document, and the one does nothing while busy and the other would stall.
    m_bBusy = false;

    // The final end is asked for once more, this time with a warning for each way it can fail. On
    // failure the value stored earlier stays, and an end that maps to 0 becomes
    // kUnknownDocumentEnd.
    if (ViewerMsg::GetPosition(m_hViewer, kVwPositionEnd, end) != kKitOk)
        SDLogPPWarn("Viewer Tech window unable to determine last internal map position in file loading complete "
                    "handler.");
    else if (!PositionToOffset(end, offset))
        SDLogPPWarn("Viewer Tech window unable to translate internal map position to raw position data in file "
                    "loading complete handler.");
    else
        m_nDocumentEnd = offset != 0 ? offset : kUnknownDocumentEnd;
    OnDocumentLoaded();
    return 0;
}

intptr_t CViewerTechWnd::OnDocumentReady(intptr_t, intptr_t)
{
    // Kept apart from m_bBusy, which the loading-complete notification clears; neither of the two
    // flags stands for the other.
    m_bDocumentReady = true;
    return 0;
}

void CViewerTechWnd::WaitUntilDocumentLoaded()
{
    SDLogPPDebug("CViewerTechWnd::WaitUntilDocumentLoaded");
    if (m_bBusy) {
        // The kit's notifications arrive from the event loop; a bound keeps
        // a kit that never finishes from holding the program here.
        QElapsedTimer elapsed;
        elapsed.start();
        // A nested loop delivers other events too, such as input and timers, so a caller must
        // expect the window's state to have changed when this returns.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(2);
        // Polled every 2 ms, because the flag is cleared inside a notification handler that has no
        // link to this loop. The lambda's references stay valid, as the loop ends before the
        // locals do.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!m_bBusy || elapsed.hasExpired(kLoadWaitLimitMs))
                loop.quit();
        });
        poll.start();
        loop.exec();
        // After the time limit the method returns normally with m_bBusy still set, so callers
        // cannot take its return as proof that the document is loaded.
        if (m_bBusy)
            SDLogPPWarnF("The viewer kit did not finish loading %s within %d ms.", m_filePath.c_str(),
                         kLoadWaitLimitMs);
    }
    SDLogPPDebugF("Exiting %s, m_bBusy = %d", "CViewerTechWnd::WaitUntilDocumentLoaded", m_bBusy ? 1 : 0);
}

// Waits only while no end is known. During a load it can therefore give the length loaded so far,
// and it gives 0 if the wait ended without an end.
uint32_t CViewerTechWnd::GetDocumentEnd()
{
    if (m_nDocumentEnd < 0)
        WaitUntilDocumentLoaded();
    return m_nDocumentEnd < 0 ? 0 : static_cast<uint32_t>(m_nDocumentEnd);
}

uint32_t CViewerTechWnd::GetDocumentStart()
{
    // Asked once and then remembered. A failed query leaves -1, so the next call asks again, and
    // this call answers 0.
    if (m_nDocumentStart == -1) {
        SViewerPosition start{};
        uint32_t offset = 0;
        if (ViewerMsg::GetPosition(m_hViewer, kVwPositionStart, start) == kKitOk && PositionToOffset(start, offset))
            m_nDocumentStart = offset;
    }
    return m_nDocumentStart < 0 ? 0 : static_cast<uint32_t>(m_nDocumentStart);
}

// The first matching row wins: 1170 gives kCategoryNone although 1000 to 1199 holds it, and 4005
// gives ASCII while 4001, not listed singly, falls through to the generic range. A type in no row
// gives kCategoryNone.
uint32_t CViewerTechWnd::CategoryOfFileType(uint32_t fileType)
{
    for (const SCategoryRange& range : kCategoryTable)
        if (range.first <= fileType && fileType <= range.last)
            return range.category;
    return kCategoryNone;
}

// Names are looked up by category value, so their order must follow the kCategory constants. A
// value past the end gets the first name.
const char* CViewerTechWnd::CategoryName(uint32_t category)
{
    static const char* const names[] = {
        "Indeterminate", "Word Processing", "Database", "SpreadSheet", "Graphic", "Other Type", "MultiMedia",
        "Special",       "XML",             "Reserved", "OEM",         "ASCII",   "Generic",    "HTML",
        "Bitmap",
    };
    return category < std::size(names) ? names[category] : names[0];
}

bool CViewerTechWnd::IsPaginatedCategory(uint32_t category)
{
    return category == kCategoryWordProcessing || category == kCategorySpreadsheet || category == kCategoryAscii ||
           category == kCategoryHtml;
}

// Wider than IsPaginatedCategory: databases, graphics, XML and bitmaps count here too, though they
// have no pages to move through. Generic text counts in neither.
bool CViewerTechWnd::IsTextDocumentType() const
{
    switch (m_nFileCategory) {
    case kCategoryWordProcessing:
    case kCategoryDatabase:
    case kCategorySpreadsheet:
    case kCategoryGraphic:
    case kCategoryXml:
    case kCategoryAscii:
    case kCategoryHtml:
    case kCategoryBitmap:
        return true;
    default:
        return false;
    }
}

void CViewerTechWnd::DetermineVTFileType()
{
    SViewerFileInformation info;
    // On failure both the type number and the category keep the values CloseFile gave them, so the
    // document is treated as one without pages.
    if (ViewerMsg::FileInformation(m_hViewer, info) != kKitOk) {
        SDLOG_ERROR("Could not determine file type of currently displayed document.");
        return;
    }
    SDLogPPInfoF("VT File Type Display Name: %s", info.displayName);
    SDLogPPInfoF("VT File Type Path: %s", info.path);
    SDLogPPInfoF("VT File Type Format Name: %s", info.formatName);
    SDLogPPInfoF("VT File Type Number: %d", static_cast<int>(info.typeNumber));
    m_nFileTypeId = info.typeNumber;
    const uint32_t category = CategoryOfFileType(info.typeNumber);
    // An unknown type still has its number stored, but does not overwrite the category.
    if (category != kCategoryNone)
        m_nFileCategory = category;
    SDLogPPInfoF("VT File Type Name: %s", CategoryName(category));
}

// ------------------------------------------------------------ pages

SViewerTechSize CViewerTechWnd::GetPageSizeTwips(uint32_t page, const void* deviceContext)
{
    // The device context is part of the key because the kit works out the page size for a given
    // device; the same page may measure differently on another.
    const auto key = std::make_pair(page, deviceContext);
    if (auto it = m_pageSizes.find(key); it != m_pageSizes.end())
        return it->second;
    SViewerTechSize size;
    const uint32_t code = ViewerMsg::PageInformation(m_hViewer, page, deviceContext, size.cx, size.cy);
    // kKitAtLastPage is a success as well: the kit still fills in the size and merely adds that no
    // page follows. Failures are not remembered, so the next call asks the kit again.
    if (code == kKitOk || code == kKitAtLastPage) {
        SDLogPPDebugF("VT Page Dimensions - Page %u (%d x %d)", page, size.cx, size.cy);
        m_pageSizes[key] = size;
        return size;
    }
    SD_LOG_LOCATED(3, vtdetail::Format("Could not get page info - Page %u - %s - %s", page,
                                       GetViewerTechErrorTitle(code).c_str(),
                                       GetViewerTechErrorDescription(code).c_str()));
    return SViewerTechSize();
}

// Gives a 24-bit device-independent bitmap, header first and pixels after it, or null when memory,
// the page size or the kit's drawing fails. Pages count from 0 here, unlike m_nCurrentPage.
TXGlobalHandle CViewerTechWnd::DrawPageToBitmap(uint32_t page, uint32_t dpi)
{
    if (!m_bDrawingPrepared) {
        // a kit that is not ready fails each page's draw below, which answers for itself
        (void)ViewerMsg::BeginPageDraw(m_hViewer);
        m_bDrawingPrepared = true;
    }
    // The kit formats pages in sequence: every page from the last one drawn
    // up to the one asked for is drawn in turn.
    uint32_t first = page;
    // With page 3 drawn last, asking for 6 draws 3, 4, 5 and 6, and asking for 2 draws just 2.
    // When nothing has been drawn yet the run starts at 0.
    if (static_cast<int64_t>(page) > m_nLastDrawnPage)
        first = m_nLastDrawnPage < 0 ? 0 : static_cast<uint32_t>(m_nLastDrawnPage);

    TXGlobalHandle bitmap;
    TXDibHeader header;
    for (uint32_t p = first; p <= page; ++p) {
        const SViewerTechSize twips = GetPageSizeTwips(p, nullptr);
        // Computed in floating point and cut, not rounded: 12240 twips at 100 dpi are exactly 850
        // pixels, and 12250 twips, 850.69, also give 850.
        const auto pixelWidth = static_cast<int32_t>(std::trunc(double(twips.cx) * dpi / kTwipsPerInch));
        const auto pixelHeight = static_cast<int32_t>(std::trunc(double(twips.cy) * dpi / kTwipsPerInch));
        // Rows of such a bitmap are padded to a multiple of four bytes: 817 pixels take 2451 bytes
        // and so 2452 in a row. Sizes are kept in 64 bits so that the product with the height does
        // not wrap before it is checked.
        const uint64_t stride = DibRowStride(pixelWidth, 24);
        // One block serves all pages of the run as long as they have the same size; a page of
        // another size gets a new block and header.
        if (!bitmap || header.biWidth != pixelWidth || header.biHeight != pixelHeight) {
            bitmap.reset();
            const uint64_t bytes = kDibInfoHeaderSize + stride * uint64_t(std::max(pixelHeight, 0));
            // A page whose size could not be read has no positive width and height, so nothing is
            // allocated and the call ends with null, as it does for a bitmap above the block
            // limit.
            if (pixelWidth > 0 && pixelHeight > 0 && bytes <= CGlobalBlock::kMaxSize)
                bitmap = CGlobalBlock::Alloc(static_cast<size_t>(bytes));
            if (!bitmap) {
                SDLOG_ERROR("Unable to create bitmap for VT image capture");
                return nullptr;
            }
            header = TXDibHeader();
            header.biWidth = pixelWidth;
            header.biHeight = pixelHeight;
            header.biBitCount = 24;
            header.biSizeImage = static_cast<uint32_t>(stride * uint64_t(pixelHeight));
            WriteDibHeader(bitmap->Data(), header);
        }
        uint8_t* bits = DIBBitsAddress(*bitmap);
        // Painted white for each page. The block is reused, so the page before would otherwise
        // show through wherever the kit draws nothing.
        std::memset(bits, 0xFF, static_cast<size_t>(stride * uint64_t(pixelHeight)));

        // Points the kit straight at the bitmap's pixels, so the page needs no copying afterwards.
        // Both the target and the record live for one pass of the loop.
        SViewerDrawTarget target{};
        target.width = pixelWidth;
        target.height = pixelHeight;
        target.stride = static_cast<int32_t>(stride);
        target.bits = bits;
        SViewerDrawPage record;
        std::memset(&record, 0, sizeof record);
        record.page = p;
        record.format = kDrawFormat;
        record.unitsPerInch = kTwipsPerInch;
        record.pageWidth = twips.cx;
        record.pageHeight = twips.cy;
        record.outputHeight = pixelHeight;
        record.outputWidth = pixelWidth;
        record.target = &target;
        const uint32_t code = ViewerMsg::DrawPage(m_hViewer, record);
        if (code != kKitOk && code != kKitAtLastPage) {
            SD_LOG_LOCATED(3, vtdetail::Format("Could not draw the page - Page %u - %s - %s", p,
                                               GetViewerTechErrorTitle(code).c_str(),
                                               GetViewerTechErrorDescription(code).c_str()));
            // m_nLastDrawnPage is not moved on, so a later call starts again from the same page
            // and the kit's sequence keeps no gap.
            return nullptr;
        }
    }
    // The larger value is kept, so drawing an earlier page again does not make later calls repeat
    // pages already formatted.
    m_nLastDrawnPage = std::max<int32_t>(m_nLastDrawnPage, static_cast<int32_t>(page));
    return bitmap;
}

// ------------------------------------------------------------ positions

bool CViewerTechWnd::OffsetToPosition(uint32_t offset, SViewerPosition& position, uint32_t* error)
{
    const uint32_t code = ViewerMsg::OffsetToPosition(m_hViewer, offset, position);
    // The kit's code is handed over on success and failure alike. Callers that chain two
    // conversions with || get the code of the one that failed, since the second is then not run.
    if (error != nullptr)
        *error = code;
    return code == kKitOk;
}

bool CViewerTechWnd::PositionToOffset(const SViewerPosition& position, uint32_t& offset, uint32_t* error)
{
    const uint32_t code = ViewerMsg::PositionToOffset(m_hViewer, position, offset);
    if (error != nullptr)
        *error = code;
    return code == kKitOk;
}

// ------------------------------------------------------------ text and words

bool CViewerTechWnd::InRange(uint32_t offset)
{
    // The end itself is outside: with a document from 0 to 100, offset 99 is in range and 100 is
    // not. The end is asked first, so this can wait for a load.
    return offset < GetDocumentEnd() && offset >= GetDocumentStart();
}

// Takes the text from the word information when there is some, and from the kit otherwise or when
// the former throws. Offsets are checked against the document for paginated types alone; for
// others the kit decides by failing to map them. No text and a failure both give an empty string.
std::string CViewerTechWnd::GetText(uint32_t start, uint32_t end)
{
    if (IsPaginatedText() && (end > GetDocumentEnd() || start < GetDocumentStart()))
        return std::string();
    if (m_pWordInfoRef != nullptr) {
        try {
            std::string text;
            m_pWordInfoRef->GetText(start, end, text, 0, false, false);
            return text;
        } catch (CSDException* caught) {
            // The exception arrives as a raw pointer; taking it over frees it at the end of this
            // block. The code then goes on to read from the kit.
            const auto e = TakeException(caught);
            SDLogPPErrorF("Error caught in GetRealWord. (%s)", e->GetUserString().c_str());
        }
    }
    SViewerPosition a{}, b{};
    if (!OffsetToPosition(start, a) || !OffsetToPosition(end, b))
        return std::string();
    std::string text;
    // a range the kit cannot read leaves the text empty, the answer for no text
    (void)ViewerMsg::GetText(m_hViewer, a, b, text);
    return text;
}

// Skips the word information on purpose of its use: AdjustPageStart counts characters in this text
// and adds them to a kit offset, which needs the kit's own text. The range is checked for every
// document type.
std::string CViewerTechWnd::GetKitText(uint32_t start, uint32_t end)
{
    const uint32_t documentEnd = GetDocumentEnd();
    if (end > documentEnd || start < GetDocumentStart())
        return std::string();
    SViewerPosition a{}, b{};
    if (!OffsetToPosition(start, a) || !OffsetToPosition(end, b))
        return std::string();
    std::string text;
    // a range the kit cannot read leaves the text empty, the answer for no text
    (void)ViewerMsg::GetText(m_hViewer, a, b, text);
    return text;
}

// For a document without pages the offset itself is the answer and the kit is not asked. An offset
// outside a paginated document gives 0, which a caller cannot tell from a word at the very start.
uint32_t CViewerTechWnd::GetWordStart(uint32_t offset)
{
    if (!IsPaginatedText())
        return offset;
    if (!InRange(offset))
        return 0;
    return WordBoundary(offset, kVwPositionWordStart);
}

// Unlike GetWordStart, this asks the kit for documents without pages too; the range test applies
// to paginated ones alone.
uint32_t CViewerTechWnd::GetWordEnd(uint32_t offset)
{
    if (IsPaginatedText() && !InRange(offset))
        return 0;
    return WordBoundary(offset, kVwPositionWordEnd);
}

uint32_t CViewerTechWnd::WordBoundary(uint32_t offset, uint32_t kind)
{
    SViewerPosition position{};
    // An offset the kit cannot map gives 0, the same answer as a boundary it cannot find.
    return OffsetToPosition(offset, position) ? OffsetOfPosition(kind, &position) : 0;
}

// from is needed by the kinds that start from a given place, such as word boundaries; for others,
// like the first displayed position, it is null. A failure in either step gives 0.
uint32_t CViewerTechWnd::OffsetOfPosition(uint32_t kind, const SViewerPosition* from)
{
    SViewerPosition position{};
    uint32_t offset = 0;
    if (ViewerMsg::GetPosition(m_hViewer, kind, position, from) != kKitOk || !PositionToOffset(position, offset))
        return 0;
    return offset;
}

// Gives the part of the word that lies before offset, and GetTextFromPosition the part from offset
// on; joined, they make the word around it.
std::string CViewerTechWnd::GetTextToPosition(uint32_t offset)
{
    if (!InRange(offset))
        return std::string();
    return GetText(GetWordStart(offset), offset);
}

std::string CViewerTechWnd::GetTextFromPosition(uint32_t offset)
{
    if (!InRange(offset))
        return std::string();
    return GetText(offset, GetWordEnd(offset));
}

// A positive n walks back n words from the one at offset, a negative n walks forward, and 0 gives
// the word at offset itself. Words are found by asking the kit for the boundaries around a moving
// point p, which jumps over text outside page bodies. The answer is false for an offset out of
// range or an empty word.
bool CViewerTechWnd::FindWordRange(int32_t n, uint32_t offset, uint32_t& start, uint32_t& end)
{
    if (!InRange(offset))
        return false;
    const uint32_t documentEnd = GetDocumentEnd();
    const uint32_t documentStart = GetDocumentStart();
    // Keeps text outside the page body, such as page headers, from being counted as words. Without
    // page information every offset counts as body.
    auto inBody = [&](uint32_t p) { return m_pPageInfoRef == nullptr || m_pPageInfoRef->IsOffsetInBody(p); };

    const uint32_t wordStart = GetWordStart(offset);
    const uint32_t wordEnd = GetWordEnd(offset);
    uint32_t currentStart = wordStart;
    uint32_t currentEnd = wordEnd;
    const bool forward = n < 0;
    // Widened to 64 bits before the sign is changed, because the lowest 32-bit value has no
    // positive counterpart in 32 bits.
    uint32_t remaining = n < 0 ? uint32_t(-int64_t(n)) : uint32_t(n);

    // Moves p one step at a time in the walking direction until it lies in
    // a page body, or passes the document's bounds.
    auto skipForward = [&](uint32_t p) {
        while (p <= documentEnd && !inBody(p))
            ++p;
        return p;
    };
    auto skipBackward = [&](uint32_t p) {
        // Stops at 0 without going below it; p is unsigned and would wrap to a huge offset.
        while (p > 0 && p >= documentStart && !inBody(p))
            --p;
        return p;
    };

    uint32_t p = 0;
    // Starts just beyond the present word, so that the word at offset is not counted as the first
    // one.
    if (forward)
        p = skipForward(wordEnd + 1);
    else
        p = wordStart == 0 ? 0 : skipBackward(wordStart - 1);

    while (remaining > 0) {
        if (p == 0)
            break;
        // Fewer words than asked for is no error: the last one counted stays the current word.
        if (p < documentStart || (forward && p > documentEnd))
            break;  // no word left to count in that direction
        const uint32_t s = GetWordStart(p);
        const uint32_t e = GetWordEnd(p);
        // The kit can report the same word again for a point between two words. Such a point is
        // stepped over by one character and not counted, otherwise one word could use up several
        // counts.
        if (s == currentStart && e == currentEnd) {
            p = forward ? skipForward(p + 1) : skipBackward(p - 1);
            continue;
        }
        --remaining;
        currentStart = s;
        currentEnd = e;
        if (forward)
            p = skipForward(e + 1);
        else
            p = s == 0 ? 0 : skipBackward(s - 1);
    }
    if (p != 0) {
        start = currentStart;
        end = currentEnd;
    } else {
        start = wordStart;
        end = wordEnd;
    }
    return end != start;
}

// A count of 0 gives the word at offset. An offset equal to the document's end passes the test
// here but is refused by FindWordRange, whose range leaves the end out.
std::string CViewerTechWnd::GetPreviousWordText(uint16_t count, uint32_t offset)
{
    uint32_t start = 0, end = 0;
    if (offset > GetDocumentEnd() || offset < GetDocumentStart() || !FindWordRange(count, offset, start, end))
        return std::string();
    return GetText(start, end);
}

std::string CViewerTechWnd::GetNextWordText(uint16_t count, uint32_t offset)
{
    uint32_t start = 0, end = 0;
    // The minus sign asks FindWordRange to walk forward. A 16-bit count always fits when negated
    // in 32 bits.
    if (offset > GetDocumentEnd() || offset < GetDocumentStart() || !FindWordRange(-int32_t(count), offset, start, end))
        return std::string();
    return GetText(start, end);
}

std::string CViewerTechWnd::GetWordsBefore(uint32_t offset, int32_t n)
{
    if (offset > GetDocumentEnd() || offset < GetDocumentStart())
        return std::string();
    std::string result;
    std::string word;
    if (n < 1)
        return std::string();
    // Reads backwards one character at a time and puts each word in front of the result with a
    // blank before it. In "the old man" with offset 7 and n 1, it collects d, l and o, meets the
    // blank at 3 and gives " old". A run of blanks lowers n once, as only a separator that ends a
    // word counts.
    while (n > 0 && offset > 0) {
        const std::string c = GetText(offset - 1, offset);
        // A character that cannot be read ends the walk, but the word collected so far is kept.
        if (c.empty()) {
            result = " " + word + result;
            break;
        }
        if (IsWordChar(static_cast<unsigned char>(c[0]))) {
            word = c[0] + word;
            --offset;
            continue;
        }
        result = " " + word + result;
        if (!word.empty())
            --n;
        word.clear();
        --offset;
    }
    return result;
}

std::string CViewerTechWnd::GetWordsAfter(uint32_t offset, int32_t n)
{
    if (offset > GetDocumentEnd() || offset < GetDocumentStart() || n < 0)
        return std::string();
    std::string result;
    std::string word;
    auto append = [&] { result = result.empty() ? word : result + " " + word; };
    // The test is n >= 0, so one word more than n is read when offset is at a word's start: in
    // "old man ran" from 0 with n 1, "old" lowers n to 0 and "man" to -1, giving "old man". A
    // negative n was refused above.
    while (n >= 0) {
        const std::string c = GetText(offset, offset + 1);
        // No more text: the word being collected still belongs to the result, so it is added
        // before leaving.
        if (c.empty()) {
            append();
            break;
        }
        if (IsWordChar(static_cast<unsigned char>(c[0]))) {
            word += c[0];
            ++offset;
            continue;
        }
        append();
        if (!word.empty())
            --n;
        word.clear();
        ++offset;
    }
    return result;
}

// Recovers a word as it stands in the document, with the punctuation a plain word lacks. The word
// information answers when there is some; otherwise the text is read from the kit and extended to
// the right, so "don" at its offset becomes "don't".
std::string CViewerTechWnd::GetRealWord(uint32_t offset, const std::string& word)
{
    if (offset > GetDocumentEnd() || offset < GetDocumentStart())
        return std::string();
    if (m_pWordInfoRef != nullptr) {
        try {
            std::string real;
            m_pWordInfoRef->GetWord(offset, static_cast<uint32_t>(word.size()), real);
            return real;
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPErrorF("Error in getting real word from Viewer Technology document: %s", e->GetError().c_str());
        }
    }
    std::string text = GetText(offset, offset + static_cast<uint32_t>(word.size()));
    // No text at an offset that should hold a word: the caller's own word is a better answer than
    // an empty one.
    if (!word.empty() && text.empty()) {
        SDLogPPDebugF("Viewer Technology real word search for '%s' failed. This is probably not a word processing "
                      "document. We may be missing punctuation on this word.",
                      word.c_str());
        return word;
    }
    // Punctuation waits here until it is known whether the word goes on. In "don't" the apostrophe
    // is followed by t and both are added; in "end. " the full stop is followed by a blank and is
    // dropped.
    std::string held;
    for (uint32_t p = offset + static_cast<uint32_t>(word.size());; ++p) {
        const std::string c = GetText(p, p + 1);
        if (c.empty()) {
            text += held;  // the document's end keeps what was held
            break;
        }
        const auto ch = static_cast<unsigned char>(c[0]);
        if (IsAnsiPunct(ch)) {
            held += c[0];
        } else if (IsAlnum(ch)) {
            text += held;
            text += c[0];
            held.clear();
        } else {
            break;
        }
    }
    return text;
}

// Reads the word at offset into text and returns the offset where reading stopped, so a caller can
// walk a document by passing the result back in. For "it's so" from 0 it gives "it's" and 4; from
// 4 it steps over the blank and gives "so" and 7. An offset out of range in a paginated document
// comes back unchanged with nothing read.
uint32_t CViewerTechWnd::ReadWordAt(uint32_t offset, std::string& text)
{
    if (IsPaginatedText() && !InRange(offset))
        return offset;
    if (m_pWordInfoRef != nullptr) {
        try {
            m_pWordInfoRef->GetWord(offset, text);
            return offset + static_cast<uint32_t>(text.size());
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPErrorF("Error in getting real word from Viewer Technology document: %s", e->GetError().c_str());
        }
    }
    std::string held;
    bool readAny = false;
    const uint32_t startOffset = offset;
    while (offset < GetDocumentEnd()) {
        const std::string c = GetText(offset, offset + 1);
        // Offsets without text are passed over until a first character has been read; after that,
        // one ends the word, and the held characters are kept.
        if (c.empty()) {
            if (readAny) {
                text += held;
                return offset;
            }
            ++offset;
            continue;
        }
        readAny = true;
        const auto ch = static_cast<unsigned char>(c[0]);
        // strchr also finds the string's closing zero, so a zero byte from the document would pass
        // as a quote or bracket without the second test.
        if (std::strchr("[]\"'()", c[0]) != nullptr && c[0] != '\0') {
            held += c[0];
        } else if (IsAlnum(ch)) {
            text += held;
            text += c[0];
            // Any other character ends the word, except at the first offset. There it is the
            // separator the last call stopped at, and ending on it again would keep a caller's
            // walk from moving on.
            held.clear();
        } else if (offset != startOffset) {
            return offset;
        }
        ++offset;
    }
    return offset;
}

// Goes through GetText, so a selection is read from the word information when there is some. The
// text drag of the mouse filter takes its text from here.
std::string CViewerTechWnd::GetSelectedText()
{
    uint32_t start = 0, end = 0;
    CViewerTechApi(m_hViewer).GetSelectionOffsets(start, end);
    return GetText(start, end);
}

// Start and end are written in both cases; false tells that they are equal, so nothing but a caret
// is there.
bool CViewerTechWnd::GetKitSelection(uint32_t& start, uint32_t& end)
{
    CViewerTechApi(m_hViewer).GetSelectionOffsets(start, end);
    return start != end;
}

// Moves a page's start to its first letter or digit, looking at no more than 80 characters. With a
// page at 500 that begins with a line break of two characters and a tab, the answer is 503. If no
// text can be read, the offset comes back unchanged; other categories are not adjusted.
uint32_t CViewerTechWnd::AdjustPageStart(uint32_t offset)
{
    if (offset < GetDocumentStart() || m_nFileCategory != kCategoryWordProcessing)
        return offset;
    const std::string text = GetKitText(offset, std::min<uint32_t>(offset + 80, GetDocumentEnd()));
    size_t skip = 0;
    while (skip < text.size() && !IsAlnum(static_cast<unsigned char>(text[skip])))
        ++skip;
    return offset + static_cast<uint32_t>(skip);
}

// Gives 0 when the kit has no answer, the same value as a view at the document's start.
uint32_t CViewerTechWnd::GetFirstDisplayedOffset()
{
    return OffsetOfPosition(kVwPositionFirstDisplayed, nullptr);
}

uint32_t CViewerTechWnd::GetLastDisplayedOffset()
{
    return OffsetOfPosition(kVwPositionLastDisplayed, nullptr);
}

// ------------------------------------------------------------ annotations

bool CViewerTechWnd::ReadAnnotationData(int32_t data, int32_t user, uint32_t& kind, std::string& text)
{
    return ViewerMsg::AnnotationData(m_hViewer, data, static_cast<uint32_t>(user), kind, text) == kKitOk;
}

// Builds the anchor table and the star annotations in one walk. Unlike
// CViewerTechApi::NextAnnotation it does not pass over negative data values, as the document's own
// annotations are what is wanted here.
void CViewerTechWnd::LoadAnnotations()
{
    SViewerNextAnnotation record;
    std::memset(&record, 0, sizeof record);
    record.flags = kVwAnnotationFirst;
    while (ViewerMsg::NextAnnotation(m_hViewer, record) == kKitOk) {
        uint32_t start = 0, end = 0;
        // a position the kit cannot map keeps offset 0, the document's start
        (void)PositionToOffset(record.start, start);
        (void)PositionToOffset(record.end, end);  // a position the kit cannot map keeps offset 0, the document's start
        uint32_t kind = 0;
        std::string text;
        // An annotation whose data cannot be read is left out, but the walk goes on to the next.
        if (ReadAnnotationData(record.data, static_cast<int32_t>(record.user), kind, text)) {
            if (kind == kVwAnnotationKindAnchor)
                m_anchors.emplace(text, start);  // the first offset of a name stays
            // false only for an annotation that is not a star link, which is not kept
            (void)AddStarAnnotation(m_starAnnotations, start, end, static_cast<int32_t>(record.user), record.data,
                                    text);
        }
        // Without the change from first to next the kit would give the first annotation again and
        // the loop would not end. The end just read is the point to go on from.
        record.flags = kVwAnnotationNext;
        record.reserved = 0;
        record.reference = record.end;
    }
}

// The list is filled in one go when loading completes, so without wait it can still be empty. The
// reference is to the member itself, which closing the file clears; a caller that needs the
// entries longer must copy them.
const CStarAnnotationList& CViewerTechWnd::GetStarAnnotations(bool wait)
{
    if (wait && m_bBusy)
        WaitUntilDocumentLoaded();
    return m_starAnnotations;
}

// Marks a range with a highlight or an underline. Offsets are brought into the document and into
// order first, so callers may pass the ends either way round. A range that cannot be mapped, or an
// annotation the kit refuses, throws; an empty range does nothing.
void CViewerTechWnd::AddAnnotation(int32_t user, int32_t data, uint32_t firstColour, uint32_t secondColour,
                                   uint32_t start, uint32_t end, EAnnotationType type)
{
    const uint32_t documentEnd = GetDocumentEnd();
    uint32_t s = start, e = end;
    if (e > documentEnd)
        e = documentEnd;
    if (s > documentEnd)
        s = documentEnd;
    // The ends are clamped before they are swapped: in a document ending at 100, a start of 120
    // and an end of 90 become 100 and 90, and then 90 and 100.
    if (s >= e)
        std::swap(s, e);
    if (s != start || e != end)
        SDLogPPInfoF("Annotation was adjusted. Passed Start:%d Passed End:%d Calc Start:%d Calc End:%d Doc End:%d",
                     int(start), int(end), int(s), int(e), int(documentEnd));

    SViewerPosition a{}, b{};
    uint32_t code = kKitOk;
    // If the first conversion fails the second is not run, so code holds the answer of the failure
    // that is thrown.
    if (!OffsetToPosition(s, a, &code) || !OffsetToPosition(e, b, &code))
        ThrowKitError(kSDErrorGeneral, code);
    // Compared as positions and not as offsets, because the kit decides whether anything lies
    // between the two.
    if (ViewerMsg::ComparePositions(m_hViewer, a, b) == 0)
        return;

    // Registers the style before it is looked up. For an invalid type nothing is registered, so
    // the lookup finds nothing and the method ends without adding.
    SetAnnotationStyleID(firstColour, secondColour, type);
    const std::string styleText = vtdetail::Format("%d:%d", int(secondColour), int(type));
    const auto style = m_styleIds.find(styleText);
    if (style == m_styleIds.end())
        return;

    SViewerAddAnnotation record;
    std::memset(&record, 0, sizeof record);
    record.data = data;
    record.start = a;
    record.end = b;
    record.display = kAnnotationDisplay;
    record.user = static_cast<uint32_t>(user);
    // The flag marks the number as the id of a registered style, which must have been sent to the
    // kit beforehand.
    record.style = style->second | kVwStyleIdFlag;
    code = ViewerMsg::AddAnnotation(m_hViewer, record);
    if (code != kKitOk)
        ThrowKitError(kSDErrorGeneral, code);
    if (const SViewerKitWindowFunctions* kit = GetViewerKitWindowFunctions())
        if (auto* viewer = static_cast<QWidget*>(kit->widget(m_hViewer)))
            viewer->repaint();
}

// Gives each pair of second colour and type one id and sends the kit the style under it. A known
// pair keeps its id and has its style sent again, so the kit holds the latest values.
void CViewerTechWnd::SetAnnotationStyleID(uint32_t firstColour, uint32_t secondColour, uint32_t type)
{
    const std::string styleText = vtdetail::Format("%d:%d", int(secondColour), int(type));
    if (type != kAnnotationHighlight && type != kAnnotationUnderline) {
        SDLOG_ERROR("Received an invalid Annotation type.");
        return;
    }
    auto it = m_styleIds.find(styleText);
    if (it == m_styleIds.end())
        it = m_styleIds.emplace(styleText, static_cast<uint32_t>(m_styleIds.size() + 1)).first;

    SViewerAnnotationStyle record;
    std::memset(&record, 0, sizeof record);
    record.styleId = it->second;
    record.flags = type == kAnnotationHighlight ? kHighlightStyleFlags : kUnderlineStyleFlags;
    // Keeps the three colour bytes and clears the top one, which carries no colour.
    record.textColour = firstColour & 0xFFFFFF;
    record.fillColour = secondColour & 0xFFFFFF;
    if (type == kAnnotationUnderline) {
        record.lineWidth = 0x2000;
        record.lineHeight = 0x2000;
        record.lineColour = secondColour & 0xFFFFFF;
    }
    if (ViewerMsg::AnnotationStyle(m_hViewer, record) != kKitOk)
        SDLOG_ERROR("Received an invalid Annotation type.");
}

// Removes the marks from the view alone: the star annotations, the anchors and the style ids kept
// here stay as they are, so later annotations go on using the ids already given.
void CViewerTechWnd::ClearAnnotations()
{
    (void)ViewerMsg::RemoveAllAnnotations(m_hViewer);  // the annotations belong to the view only; none is stored
}

intptr_t CViewerTechWnd::OnAnnotationEvent(intptr_t wParam, intptr_t lParam)
{
    SDLogPPDebug("CViewerTechWnd::OnAnnotationEvent");
    // The same kit event can mean a left or a right click; the handler set at the moment decides
    // which. OnRightButton swaps it for the length of one call, and the destructor empties it.
    if (m_annotationHandler == nullptr)
        return 0;
    return (this->*m_annotationHandler)(wParam, lParam);
}

// Reads the annotation's kind and text first and ignores an event whose data cannot be read. A
// click is then reported by kind, as link, anchor or plain annotation; events 4 and 8 are passed
// on whatever the kind.
intptr_t CViewerTechWnd::OnLeftClickAnnotationEvent(intptr_t, intptr_t lParam)
{
    const auto* event = reinterpret_cast<const SViewerAnnotationEvent*>(lParam);
    if (event == nullptr)
        return 0;
    SDLogPPDebug("CViewerTechWnd::OnLeftClickAnnotationEvent");
    SDLogPPDebugF("OnLeftClickAnnotationEvent %d\n", int(event->event));
    const int32_t data = event->data;
    const auto user = static_cast<int32_t>(event->user);
    uint32_t kind = 0;
    std::string text;
    if (!ReadAnnotationData(data, user, kind, text))
        return 0;
    if (event->event == kVwAnnotationEventClick) {
        if (kind == kVwAnnotationKindLink) {
            // A link that begins with this mark leads to an anchor in the same document. Each mark
            // becomes a blank and the blanks around the name are cut: "#\lSection 2" turns into "
            // Section 2" and then "Section 2", the name looked up among the anchors.
            if (text.compare(0, 3, "#\\l") == 0) {
                std::string name = text;
                for (size_t at = name.find("#\\l"); at != std::string::npos; at = name.find("#\\l", at + 1))
                    name.replace(at, 3, " ");
                const size_t first = name.find_first_not_of(' ');
                const size_t last = name.find_last_not_of(' ');
                FollowLink(first == std::string::npos ? std::string() : name.substr(first, last - first + 1));
            }
            // Listeners hear of every link, also one that was just followed within the document,
            // and by then the view has already moved.
            NotifyLinkClicked(user, data);
        } else if (kind == kVwAnnotationKindAnchor) {
            NotifyAnchorClicked(user, data);
        } else {
            NotifyAnnotationClicked(user, data);
        }
    } else if (event->event == kAnnotationEvent4) {
        NotifyAnnotationEvent4(user, data);
    } else if (event->event == kAnnotationEvent8) {
        NotifyAnnotationEvent8(user, data);
    }
    return 0;
}

// Right clicks are reported for links and anchors; on any other annotation nothing is sent. The
// event comes from OnRightButton, which builds the record itself.
intptr_t CViewerTechWnd::OnRightClickAnnotationEvent(intptr_t, intptr_t lParam)
{
    const auto* event = reinterpret_cast<const SViewerAnnotationEvent*>(lParam);
    if (event == nullptr)
        return 0;
    SDLogPPDebugF("CViewerTechWnd::OnRightClickAnnotationEvent %d\n", int(event->event));
    const int32_t data = event->data;
    const auto user = static_cast<int32_t>(event->user);
    uint32_t kind = 0;
    std::string text;
    if (!ReadAnnotationData(data, user, kind, text))
        return 0;
    if (event->event == kVwAnnotationEventClick) {
        if (kind == kVwAnnotationKindLink)
            NotifyLinkRightClicked(user, data);
        else if (kind == kVwAnnotationKindAnchor)
            NotifyAnchorRightClicked(user, data);
    }
    // Event 8 asked for one more click on Windows; the hit test here needs none.
    return 0;
}

// A name without an anchor does nothing. The anchor's offset is selected as an empty range, which
// puts the caret there, and then scrolled into view.
void CViewerTechWnd::FollowLink(const std::string& name)
{
    const auto it = m_anchors.find(name);
    if (it == m_anchors.end())
        return;
    SelectRange(it->second, it->second);
    ScrollToOffset(it->second);
}

// ------------------------------------------------------------ selection and scrolling

void CViewerTechWnd::SelectRange(uint32_t start, uint32_t end)
{
    SViewerPosition a{}, b{};
    if (!OffsetToPosition(start, a) || !OffsetToPosition(end, b))
        return;
    // Bit 0 tells OnSelectionChanged that the program is selecting, so the change is not reported
    // as the user's. It has to be cleared straight after, or real selections would be ignored from
    // then on.
    m_nInteractionFlags |= 1u;
    CViewerTechApi(m_hViewer).Select(a, b);
    m_nInteractionFlags &= ~1u;
}

// Asks for the document's end and so may wait for a load. An offset past the end, or one the kit
// cannot map, leaves the view alone.
void CViewerTechWnd::ScrollToOffset(uint32_t offset)
{
    if (offset > GetDocumentEnd())
        return;
    SViewerPosition position{};
    if (!OffsetToPosition(offset, position))
        return;
    // a scroll the kit refuses leaves the view where it was
    (void)ViewerMsg::GoToPosition(m_hViewer, kVwGoToModeShow, position);
}

// Does not ask for the document's end and so cannot wait for a load; the kit refuses an offset it
// cannot map. The position goes to the top of the view, which is what a page move needs.
void CViewerTechWnd::ScrollToOffsetNoWait(uint32_t offset)
{
    SViewerPosition position{};
    if (!OffsetToPosition(offset, position))
        return;
    // a scroll the kit refuses leaves the view where it was
    (void)ViewerMsg::GoToPosition(m_hViewer, kVwGoToModeTop, position);
}

// ------------------------------------------------------------ listeners

void CViewerTechWnd::AddListener(IViewerTechListener* listener)
{
    // A listener is held once however often it is added, so one RemoveListener is enough. The list
    // holds plain pointers and owns nothing: a listener must be removed before it is destroyed.
    if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

// A listener that is not in the list is no error. One removed while a notification is under way is
// still called in that round if its turn has not come, so it must live until the round ends.
void CViewerTechWnd::RemoveListener(IViewerTechListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CViewerTechWnd::AddCommandFilter(IViewerTechCommandFilter* filter)
{
    // Same rules as for listeners: null is ignored, a filter is held once, and it must be removed
    // before it is destroyed.
    if (filter != nullptr && std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end())
        m_filters.push_back(filter);
}

void CViewerTechWnd::RemoveCommandFilter(IViewerTechCommandFilter* filter)
{
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}

// Listeners are called over a copy of the list: one that removes itself
// while it is told does not disturb the walk.
#define VT_FOR_EACH_LISTENER(call)                                   \
    do {                                                             \
        const std::vector<IViewerTechListener*> listeners = m_listeners; \
        for (IViewerTechListener* listener : listeners)              \
            listener->call;                                          \
    } while (0)

void CViewerTechWnd::NotifyListeners(intptr_t value1, intptr_t value2)
{
    VT_FOR_EACH_LISTENER(OnViewerNotify(value1, value2));
}

// Reads the annotation's text once for all listeners and then picks the call by number: 2 and 3
// are a link's left and right click, 4 and 5 an anchor's. If the text cannot be read no listener
// is told. The point is that of the last OnRightButton.
void CViewerTechWnd::NotifyWithText(int which, int32_t user, int32_t data)
{
    uint32_t kind = 0;
    std::string text;
    if (!ReadAnnotationData(data, user, kind, text))
        return;
    const int x = m_rightClickX;
    const int y = m_rightClickY;
    switch (which) {
    case 2:
        VT_FOR_EACH_LISTENER(OnLinkActivated(user, data, text));
        break;
    case 3:
        VT_FOR_EACH_LISTENER(OnLinkRightClicked(user, data, text, x, y));
        break;
    case 4:
        VT_FOR_EACH_LISTENER(OnAnchorClicked(user, data, text));
        break;
    default:
        VT_FOR_EACH_LISTENER(OnAnchorRightClicked(user, data, text, x, y));
        break;
    }
}

void CViewerTechWnd::NotifyLinkClicked(int32_t user, int32_t data)
{
    NotifyWithText(2, user, data);
}

void CViewerTechWnd::NotifyLinkRightClicked(int32_t user, int32_t data)
{
    NotifyWithText(3, user, data);
}

void CViewerTechWnd::NotifyAnchorClicked(int32_t user, int32_t data)
{
    NotifyWithText(4, user, data);
}

void CViewerTechWnd::NotifyAnchorRightClicked(int32_t user, int32_t data)
{
    NotifyWithText(5, user, data);
}

void CViewerTechWnd::NotifyAnnotationClicked(int32_t user, int32_t data)
{
    VT_FOR_EACH_LISTENER(OnAnnotationClicked(user, data));
}

void CViewerTechWnd::NotifyAnnotationContextMenu(int32_t zero, int32_t data, int screenX, int screenY)
{
    VT_FOR_EACH_LISTENER(OnAnnotationContextMenu(zero, data, screenX, screenY));
}

// The notification sink, which may be absent, is told after the listeners that a selection was
// made.
void CViewerTechWnd::NotifyAnnotationActivated(int32_t data)
{
    VT_FOR_EACH_LISTENER(OnAnnotationActivated(data));
    if (const auto& sink = GetNotificationSink())
        sink->OnSelectionMade();
}

void CViewerTechWnd::NotifyAnnotationEvent4(int32_t user, int32_t data)
{
    VT_FOR_EACH_LISTENER(OnAnnotationEvent4(user, data));
}

void CViewerTechWnd::NotifyAnnotationEvent8(int32_t user, int32_t data)
{
    VT_FOR_EACH_LISTENER(OnAnnotationEvent8(user, data));
}

void CViewerTechWnd::NotifySelectionContextMenu(int32_t zero, int32_t data, int screenX, int screenY)
{
    VT_FOR_EACH_LISTENER(OnSelectionContextMenu(zero, data, screenX, screenY));
}

void CViewerTechWnd::NotifyUserSelection(uint32_t start, uint32_t end)
{
    VT_FOR_EACH_LISTENER(OnUserSelection(start, end));
}

void CViewerTechWnd::NotifyDisplayRangeChanged(uint32_t first, uint32_t last, intptr_t value)
{
    // Listeners hear of the new range before the page number changes, so GetCurrentPage called
    // from one of them can still give the former page.
    VT_FOR_EACH_LISTENER(OnViewPositionChanged(first, last, value));
    TrackCurrentPage(first);
}

#undef VT_FOR_EACH_LISTENER

// Works out the current page from the first displayed offset and tells the sink only when the
// number changes, so scrolling within a page sends nothing.
void CViewerTechWnd::TrackCurrentPage(uint32_t first)
{
    if (m_bBusy || !IsPaginatedText())
        return;
    const CViewerTechPageEntry& entry = m_pPages->FindPageByOffset(first);
    // An offset in the entry's second or third group says nothing reliable about the page for this
    // purpose, so the number stays as it was.
    if (entry.IsInSecondGroup(first) || entry.IsInThirdGroup(first))
        return;
    const uint32_t p = entry.ordinal;
    const uint32_t count = m_pPages->GetPageCount();
    // An ordinal outside 1 to the page count falls back to page 1, so the stored number is one
    // that SetPageAt can work from.
    uint32_t page = 1;
    if (p >= 1 && p <= count)
        page = p;
    if (page != m_nCurrentPage) {
        m_nCurrentPage = page;
        if (const auto& sink = GetNotificationSink())
            sink->OnPageChanged(page);
    }
}

// ------------------------------------------------------------ the kit's notifications

intptr_t CViewerTechWnd::OnSelectionChanged(intptr_t, intptr_t)
{
    SDLogPPDebug("CViewerTechWnd::OnSelectionChanged");
    bool userSelection = false;
    // The flag is read and cleared together, before any early return, so one mouse gesture is
    // reported at most once and does not mark a later change as the user's.
    if (m_pSubclassed != nullptr) {
        userSelection = m_pSubclassed->GetUserSelection();
        m_pSubclassed->SetUserSelection(false);
    }
    // While the left button is down the selection is still being drawn out, and bit 0 marks one
    // made by the program; neither is reported.
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) || (m_nInteractionFlags & 1u))
        return 0;
    CViewerTechApi api(m_hViewer);
    SViewerPosition a{}, b{};
    api.GetSelection(a, b);
    if (api.Compare(a, b) == 0) {
        // A caret left by the user's own click means that the former selection is gone, so the
        // sink can drop what depended on it.
        if (userSelection)
            if (const auto& sink = GetNotificationSink())
                sink->OnSelectionCleared();
        return 0;
    }
    uint32_t start = 0, end = 0;
    if (!PositionToOffset(a, start) || !PositionToOffset(b, end))
        return 0;
    if (userSelection) {
        // The kit's ends follow the direction of the drag; listeners get them as start <= end.
        if (start > end)
            std::swap(start, end);
        NotifyUserSelection(start, end);
        if (const auto& sink = GetNotificationSink())
            sink->OnSelectionMade();
    }
    return 0;
}

intptr_t CViewerTechWnd::OnDisplayNotification(intptr_t wParam, intptr_t)
{
    // The mouse filter is set up on the first display notification and kept; later ones find it in
    // place.
    if (m_pSubclassed == nullptr) {
        m_pSubclassed = std::make_unique<CViewerTechSubclassedWnd>();
        m_pSubclassed->SubclassDisplay(m_hViewer);
    }
    // For spreadsheets this notification also serves as the report of a changed display range.
    if (m_nFileCategory == kCategorySpreadsheet)
        return OnDisplayRangeChanged(wParam, 0);
    return 0;
}

intptr_t CViewerTechWnd::OnRightButton(intptr_t, intptr_t lParam)
{
    // The point is packed as x in the low and y in the high 16 bits. The signed casts keep
    // coordinates left of or above the viewer negative: 0xFFFF becomes -1, not 65535.
    m_rightClickX = static_cast<int16_t>(lParam & 0xFFFF);
    m_rightClickY = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    // The selection is noted first and put back at the end, so a right click leaves it as the user
    // made it.
    CViewerTechApi api(m_hViewer);
    SViewerPosition a{}, b{};
    api.GetSelection(a, b);

    // The annotation under the point is found by asking the viewer what lies
    // there (no synthesised click), and reported as a right click on it.
    SViewerPosition point{};
    // For this kind of query the input position carries the point, x in the first word and y in
    // the second.
    point.words[0] = static_cast<uint32_t>(int32_t(m_rightClickX));
    point.words[1] = static_cast<uint32_t>(int32_t(m_rightClickY));
    SViewerPosition at{};
    if (ViewerMsg::GetPosition(m_hViewer, kVwPositionAtPoint, at, &point) == kKitOk) {
        const uint32_t offset = api.MapToOffset(at);
        CViewerTechApi::SEnumeration e(m_hViewer);
        for (CViewerTechApi::NextAnnotation(e); !e.done; CViewerTechApi::NextAnnotation(e)) {
            if (api.MapToOffset(e.record.start) <= offset && offset <= api.MapToOffset(e.record.end)) {
                SViewerAnnotationEvent event{sizeof(SViewerAnnotationEvent), kVwAnnotationEventClick, e.record.data,
                                             e.record.user};
                // Exchanged for this one call, so that OnAnnotationEvent treats the record as a
                // right click. The left-click handler must be put back, or the next left click on
                // an annotation would be reported as a right one.
                m_annotationHandler = &CViewerTechWnd::OnRightClickAnnotationEvent;
                // the click's answer goes back to the kit only; a right click has none to give
                (void)OnAnnotationEvent(0, reinterpret_cast<intptr_t>(&event));
                m_annotationHandler = &CViewerTechWnd::OnLeftClickAnnotationEvent;
                // The first annotation over the point is the one reported; others that overlap it
                // are not.
                break;
            }
        }
    }
    m_nInteractionFlags |= 1u;
    api.Select(a, b);
    m_nInteractionFlags &= ~1u;
    setFocus();
    return 1;
}

intptr_t CViewerTechWnd::OnDisplayRangeChanged(intptr_t, intptr_t lParam)
{
    // During a load the pages and the document's end are not settled, so display changes are not
    // passed on.
    if (m_bBusy)
        return 0;
    SViewerPosition position{};
    // The kit can answer with success and still have no position, shown by the third word; there
    // is then no range to report.
    if (ViewerMsg::GetPosition(m_hViewer, kVwPositionFirstDisplayed, position) != kKitOk ||
        position.words[2] == kViewerPositionNone)
        return 0;
    uint32_t first = 0, last = 0;
    if (!PositionToOffset(position, first))
        return 0;
    if (ViewerMsg::GetPosition(m_hViewer, kVwPositionLastDisplayed, position) != kKitOk ||
        !PositionToOffset(position, last))
        return 0;
    // Reached when both ends are known, so listeners do not get a range with one end missing.
    NotifyDisplayRangeChanged(first, last, lParam);
    return 0;
}

uint32_t CViewerTechWnd::CommandNumberOfKitCommand(uint32_t kitCommand)
{
    for (const SCommandMapping& m : kCommandMap)
        if (m.kitCommand == kitCommand)
            return m.number;
    return 0;
}

intptr_t CViewerTechWnd::OnCommandQuery(intptr_t, intptr_t lParam)
{
    const uint32_t number = CommandNumberOfKitCommand(static_cast<uint32_t>(lParam));
    // A command without a number, or a window without filters, is answered with 0, the same as a
    // refusal.
    if (number == 0 || m_filters.empty())
        return 0;
    // One refusal decides. The walk is over the list itself and not a copy, so a filter must not
    // add or remove filters while it is asked.
    for (IViewerTechCommandFilter* filter : m_filters)
        if (!filter->IsCommandAllowed(number))
            return 0;
    // Any allowed command gets a value other than 0, as the list was found not to be empty.
    return static_cast<intptr_t>(m_filters.size());
}

// Opens one of three menus for the place of the right click, which the mouse filter noted on
// button down. An annotation there comes first, even inside a selection, then the selection, then
// the default menu. Without a noted caret nothing opens.
void CViewerTechWnd::OnContextMenu(int screenX, int screenY)
{
    if (m_pSubclassed == nullptr || !m_pSubclassed->HasCaret())
        return;
    CViewerTechApi api(m_hViewer);
    const SViewerPosition& caret = m_pSubclassed->GetCaretPosition();
    int32_t data = 0;
    SViewerPosition start{}, end{};
    if (api.FindAnnotationAtOffset(caret, data, start, end)) {
        // The whole annotation is selected before its menu opens, so the menu's commands act on
        // it; bit 0 keeps this from being taken for the user's selection.
        m_nInteractionFlags |= 1u;
        api.Select(start, end);
        m_nInteractionFlags &= ~1u;
        NotifyAnnotationContextMenu(0, data, screenX, screenY);
    } else if (api.IsPositionInSelection(caret)) {
        NotifySelectionContextMenu(0, 0, screenX, screenY);
    } else {
        OnDefaultContextMenu(screenX, screenY);
    }
}

void CViewerTechWnd::OnDisplayDoubleClick()
{
    CViewerTechApi api(m_hViewer);
    int32_t data = 0;
    SViewerPosition start{}, end{};
    // With a caret noted by the mouse filter, the annotation under it is selected and activated,
    // and the selection is not looked at even if there is no annotation.
    if (m_pSubclassed != nullptr && m_pSubclassed->HasCaret()) {
        if (api.FindAnnotationAtOffset(m_pSubclassed->GetCaretPosition(), data, start, end)) {
            m_nInteractionFlags |= 1u;
            api.Select(start, end);
            m_nInteractionFlags &= ~1u;
            NotifyAnnotationActivated(data);
        }
        return;
    }
    SViewerPosition a{}, b{};
    api.GetSelection(a, b);
    if (api.Compare(a, b) == 0)
        return;
    // Sorted so that a is the lower end, from which the annotation is looked up below.
    if (api.Compare(a, b) > 0)
        std::swap(a, b);
    // Without a caret the selection must cover the annotation exactly, at both ends; one that
    // merely touches or overlaps it activates nothing.
    if (api.FindAnnotationAtOffset(a, data, start, end) && api.MapToOffset(start) == api.MapToOffset(a) &&
        api.MapToOffset(end) == api.MapToOffset(b))
        NotifyAnnotationActivated(data);
}

// ------------------------------------------------------------ content-window operations

void CViewerTechWnd::ScrollToAnnotation(int32_t data)
{
    // Looks for the first annotation with this data value. Negative values are passed over by the
    // walk, so asking for one ends in the exception, as does a value that is not there.
    CViewerTechApi::SEnumeration e(m_hViewer);
    for (CViewerTechApi::NextAnnotation(e); !e.done; CViewerTechApi::NextAnnotation(e)) {
        if (e.record.data != data)
            continue;
        // a scroll the kit refuses leaves the view where it was; the selection follows
        (void)ViewerMsg::GoToPosition(m_hViewer, kVwGoToModeShow, e.record.start);
        m_nInteractionFlags |= 1u;
        CViewerTechApi(m_hViewer).Select(e.record.start, e.record.end);
        m_nInteractionFlags &= ~1u;
        return;
    }
    ThrowGeneral("Annotation not found.", "CViewerTechWnd::ScrollToAnnotation()");
}

void CViewerTechWnd::ScrollToExhibitLink()
{
    RaiseNotImplemented("ScrollToExhibitLink()", kModule);
}

void CViewerTechWnd::ScrollTo(const std::shared_ptr<IContentLocation>& location)
{
    // The cast gives null both for an empty location and for one of another kind; either is
    // ignored without an error.
    const auto* native = dynamic_cast<const INativeLocation*>(location.get());
    if (native == nullptr)
        return;
    const uint32_t start = native->GetStart();
    const uint32_t end = native->GetEnd();
    const uint32_t documentStart = GetDocumentStart();
    const uint32_t documentEnd = GetDocumentEnd();
    // The document's end is allowed for both offsets, so a location may reach up to the last
    // character. Anything outside throws before the view has moved.
    if (start < documentStart || start > documentEnd || end < documentStart || end > documentEnd)
        ThrowGeneral("Invalid location information.", "");
    ScrollToOffset(start);
    SelectRange(start, end);
}

void CViewerTechWnd::PrevPage()
{
    // Also refuses 0, the value for a document without pages, and so keeps the subtraction from
    // going below page 1.
    if (m_nCurrentPage < 2)
        ThrowGeneral("Cannot move to previous page, current page is 1.", "PrevPage()");
    SetPageAt(m_nCurrentPage - 1);
}

void CViewerTechWnd::NextPage()
{
    // Compared with >= so that a document without pages, with a count of 0, ends here as well.
    if (m_nCurrentPage >= m_pPages->GetPageCount())
        ThrowGeneral("There are no more pages to view.", "NextPage()");
    SetPageAt(m_nCurrentPage + 1);
}

void CViewerTechWnd::PrevReportItem()
{
    RaiseNotImplemented("PrevReportItem()", kModule);
}

void CViewerTechWnd::NextReportItem()
{
    RaiseNotImplemented("NextReportItem()", kModule);
}

void CViewerTechWnd::FitToWidth()
{
    // a fit the kit refuses leaves the view as it was
    (void)SetViewerOption(kVwOptionFit, kViewerOptionNow, kVwFitWidth);
}

void CViewerTechWnd::FitToHeight()
{
    // a fit the kit refuses leaves the view as it was
    (void)SetViewerOption(kVwOptionFit, kViewerOptionNow, kVwFitHeight);
}

void CViewerTechWnd::ActualSize()
{
    // a fit the kit refuses leaves the view as it was
    (void)SetViewerOption(kVwOptionFit, kViewerOptionNow, kVwFitActualSize);
}

void CViewerTechWnd::Zoom(float)
{
    RaiseNotImplemented("Zoom()", kModule);
}

void CViewerTechWnd::GetZoom(float&)
{
    RaiseNotImplemented("GetZoom()", kModule);
}

bool CViewerTechWnd::HasSelection()
{
    CViewerTechApi api(m_hViewer);
    SViewerPosition a{}, b{};
    api.GetSelection(a, b);
    return api.Compare(a, b) != 0;
}

void CViewerTechWnd::CopySelectionToClipboard()
{
    // the kit's copy leaves the clipboard as it was when it fails; nothing else is touched
    (void)ViewerMsg::Copy(m_hViewer);
}

void CViewerTechWnd::CopySelectionToClipboardWithCitation()
{
    // Here for derived classes to replace; calling it on this class throws.
    ThrowGeneral("This method must be implemented by a derived class.",
                 "CViewerTechWnd::CopySelectionToClipboardWithCitation()");
}

void CViewerTechWnd::CopyActiveReportItemToClipboardWithCitation()
{
    RaiseNotImplemented("CopyActiveReportItemToClipboardWithCitation()", kModule);
}

void CViewerTechWnd::CopyFullReportToClipboardWithCitation()
{
    RaiseNotImplemented("CopyFullReportToClipboardWithCitation()", kModule);
}

void CViewerTechWnd::GetPageCount(uint32_t& count)
{
    count = m_pPages->GetPageCount();
}

void CViewerTechWnd::GetCurrentPage(uint32_t& page)
{
    page = m_nCurrentPage;
}

// Moves to a page counted from 1. While a file loads, or for a document without pages, the call
// does nothing; a number outside the page count throws.
void CViewerTechWnd::SetPageAt(uint32_t page)
{
    if (m_bBusy || !IsPaginatedText())
        return;
    if (page > m_pPages->GetPageCount() || page < 1)
        ThrowGeneral("Invalid page number.", "SetPageAt()");
    // The first page of a word-processing document goes to the very top. The way below would move
    // on to the first letter or digit and could leave the opening lines out of view.
    if (page == 1 && m_nFileCategory == kCategoryWordProcessing) {
        (void)ViewerMsg::GoToTop(m_hViewer);  // a scroll the kit refuses leaves the view where it was
        m_nCurrentPage = 1;
        return;
    }
    // A start of 0 is taken as no start known: neither the view nor the current page number
    // changes.
    const uint32_t start = m_pPages->GetPageStartOffset(page);
    if (start == 0)
        return;
    // The variant without a wait is enough, as m_bBusy was found clear above, and it puts the
    // page's start at the top of the view. The page number is set here directly, with no call to
    // the notification sink.
    ScrollToOffsetNoWait(AdjustPageStart(start));
    m_nCurrentPage = page;
}

void CViewerTechWnd::GetReportItems(intptr_t)
{
    RaiseNotImplemented("GetReportItems()", kModule);
}

void CViewerTechWnd::GetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("GetActiveReportItem()", kModule);
}

void CViewerTechWnd::SetActiveReportItem(intptr_t)
{
    RaiseNotImplemented("SetActiveReportItem()", kModule);
}
