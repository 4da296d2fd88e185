/*
 * Runs print, preview and page setup for transcripts, word indexes, exhibits, cover pages and
 * errata sheets. Calls by content id become file paths through the bundle manager, the paths get a
 * print type, and the type selects the handler that the preview window or the printer drives. A
 * transcript job owns a private copy, a word list and a search client, which have to be released
 * in a fixed order. Page setup requests come back later as events, and Consume answers them from
 * what the last preview left in the members.
 */
#include "print/ui/printui.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "base/lascii.h"
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "print/ui/fenbrooktxprinthandler.h"
#include "print/ui/imageprinthandler.h"
#include "print/ui/pagesetupsheet.h"
#include "print/ui/vtprinthandler.h"
#include "print/ui/previewevents.h"
#include "print/ui/previewui.h"
#include "print/ui/printstate.h"
#include "print/ui/pubwiprinthandler.h"
#include "print/ui/rtfprinthandler.h"
#include "search/ui/simplewordlist.h"
#include "search/wordindexmanager.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/thememanager.h"
#include "transcript/themes/themesd.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "transcript/ui/txreaderprompt.h"
#include "util/guid.h"
#include "util/nativepath.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <cstring>


namespace cui {

namespace {

// This slot and the three holders below are function-local statics, so each is built on its first
// use and does not depend on the order in which other files' globals are initialised.
TInstanceSlot<CPrintUI>& Slot()
{
    static TInstanceSlot<CPrintUI> slot;
    return slot;
}

CPrintUI::SServices& Services()
{
    static CPrintUI::SServices services;
    return services;
}

CPrintUI::SheetFactory& Sheets()
{
    static CPrintUI::SheetFactory factory;
    return factory;
}

CPrintUI::VTHandlerFactory& VTHandlers()
{
    static CPrintUI::VTHandlerFactory factory;
    return factory;
}

// A sheet of the program's own behind the front end's view of it.
class CProgramSheet : public IPageSetupSheet {
public:
    explicit CProgramSheet(std::unique_ptr<CTxPageSetupSheet> sheet) : m_sheet(std::move(sheet)) {}
    bool Show(QWidget* parent, bool isSigned, bool alternateForm) override
    {
        return m_sheet->Show(parent, isSigned, alternateForm);
    }
    bool IsVisible() const override { return m_sheet->isVisible(); }

private:
    std::unique_ptr<CTxPageSetupSheet> m_sheet;
};

// An installed factory replaces every kind of sheet and gets the whole request. Otherwise the
// request's kind selects the class, and only the image and native document sheets are given the
// data type.
std::unique_ptr<IPageSetupSheet> MakeSheet(const SPageSetupSheetRequest& request)
{
    if (Sheets())
        return Sheets()(request);
    using Kind = SPageSetupSheetRequest::Kind;
    std::unique_ptr<CTxPageSetupSheet> sheet;
    switch (request.kind) {
    case Kind::Transcript:
        sheet = std::make_unique<CTxPageSetupSheet>(request.parent, request.theme, request.printType,
                                                    request.fromPreview, request.setup, nullptr, false);
        break;
    case Kind::Image:
        sheet = std::make_unique<CImagePageSetupSheet>(request.parent, request.theme, request.printType,
                                                       request.fromPreview, request.setup, nullptr, false,
                                                       request.dataType);
        break;
    case Kind::NativeDocument: {
        auto vt = std::make_unique<CVTPageSetupSheet>(request.parent, request.theme, request.printType,
                                                      request.fromPreview, request.setup, nullptr, false,
                                                      request.dataType);
        vt->SetVTOption(false);
        sheet = std::move(vt);
        break;
    }
    }
    return std::make_unique<CProgramSheet>(std::move(sheet));
}

std::unique_ptr<CPreviewHandler> MakeVTHandler(int dataType, const pathfs::FilePath& path, CBasePS* setup)
{
    if (VTHandlers())
        return VTHandlers()(dataType, path.Native().native(), setup);
    return std::make_unique<CVTPrintHandler>(dataType, path.Native().native(), setup);
}

// The word index of a bundle transcript, as the index builds it.
constexpr uint32_t kWordIndexTranscript = 1;

// The service's answer is final, even a null one. Without the service the first visible
// QMainWindow is taken, so this fallback does not find a main window that is hidden at the moment.
QWidget* MainWindow()
{
    if (Services().mainWindow)
        return Services().mainWindow();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) != nullptr && widget->isVisible())
            return widget;
    return nullptr;
}

// Without the service the program counts as the viewer edition, which turns on the reporter
// settings check and turns off saving an applied page setup back to the transcript.
bool IsViewerEdition()
{
    return Services().isViewerEdition ? Services().isViewerEdition() : true;
}

QIcon ProgramIcon()
{
    return Services().programIcon ? Services().programIcon() : QIcon();
}

int ShowFrontEndBox(QWidget* parent, const std::string& text, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, parent);
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

// The main window is out of the way while a preview covers it.
class CHiddenMainWindow {
public:
    // A window that is already hidden is forgotten here, so the destructor shows again only what
    // this object hid itself.
    CHiddenMainWindow() : m_window(MainWindow())
    {
        if (m_window && m_window->isVisible())
            m_window->hide();
        else
            m_window = nullptr;
    }
    ~CHiddenMainWindow()
    {
        if (m_window)
            m_window->show();
    }
    CHiddenMainWindow(const CHiddenMainWindow&) = delete;
    CHiddenMainWindow& operator=(const CHiddenMainWindow&) = delete;

private:
    // Becomes null if the window is destroyed while the preview's modal loop runs, so the
    // destructor does not touch a dead widget.
    QPointer<QWidget> m_window;
};

}  // namespace

// ---- CDate and the settings checker ----------------------------------------------

CDate::CDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return;
    const int32_t year = date.GetYear();
    const int32_t month = date.GetMonth();
    const int32_t day = date.GetDay();
    if (year < 0 || month < 0 || day < 0)
        return;
    // Year in the upper 16 bits, then month and day in a byte each, so later dates give larger
    // words. 15 March 2021 is 2021 = 0x7E5, 3 and 15 = 0xF, packed as 0x07E5030F.
    m_nWord = (static_cast<uint32_t>(year) << 16) | ((static_cast<uint32_t>(month) & 0xFF) << 8) |
              (static_cast<uint32_t>(day) & 0xFF);
}

// All the work is done in the constructor, so a caller only declares a local object before it
// starts. Just the last id is remembered: starting from another stored id, working on transcript A
// twice applies the settings once, while A, B, A applies them three times. An edition other than
// the viewer leaves both the settings and the stored id alone.
CPrintSettingsChecker::CPrintSettingsChecker(const CContentId& id)
{
    std::string last;
    GetString("LastGUID", last, "", static_cast<uint32_t>(kMaxGuidChars + 1));
    if (!IsViewerEdition() || id.GetIdText() == last)
        return;
    // Without a question service the answer counts as yes. The id is stored even when there is no
    // service to apply the settings or the answer was no, so the same transcript is not asked
    // about again straight away.
    if (Services().applyReporterSettings)
        Services().applyReporterSettings(Services().useReporterSettings ? Services().useReporterSettings() : true);
    // Unstored, the id only brings the same offer again next time.
    (void)WriteString("LastGUID", id.GetIdText());
}

// ---- lifetime --------------------------------------------------------------------

CPrintUI::SServices CPrintUI::SetServices(SServices services)
{
    return std::exchange(Services(), std::move(services));
}

CPrintUI::SheetFactory CPrintUI::SetSheetFactory(SheetFactory factory)
{
    return std::exchange(Sheets(), std::move(factory));
}

CPrintUI::VTHandlerFactory CPrintUI::SetVTHandlerFactory(VTHandlerFactory factory)
{
    return std::exchange(VTHandlers(), std::move(factory));
}

CPrintUI* CPrintUI::GetInstance()
{
    return Slot().GetOrMake([]() -> std::unique_ptr<CPrintUI> {
        // The word index's controls make their print handler through it.
        InstallPubWIPrintHandler();
        auto made = std::make_unique<CPrintUI>();
        if (!made->Initialize())
            return nullptr;
        return made;
    });
}

void CPrintUI::DestroyInstance()
{
    // Get, not GetInstance: shutting down must not create the object just to end it.
    if (CPrintUI* ui = Slot().Get())
        ui->DeInitialize();
    Slot().Destroy();
}

bool CPrintUI::HasInstance()
{
    return Slot().Get() != nullptr;
}

CPrintUI::CPrintUI() = default;

CPrintUI::~CPrintUI()
{
    // Subscriptions go first, so no page setup event can reach Consume while the job and the
    // sheets are being taken down.
    UnsubscribeAll();
    EndTranscriptJob();
    m_txSheet.reset();
    m_imageSheet.reset();
    m_vtSheet.reset();
}

bool CPrintUI::Initialize()
{
    SDLogPPDebug("CPrintUI Initialized");
    using namespace DrxEventType;
    // The three loops add up to ten subscriptions: each of the five page setup types with both the
    // applied and the request code. Consume sorts them out by the same pairs, so a new type has to
    // be added here and there.
    for (int32_t type : {kPageSetupFullSize, kPageSetupCondensed, kPageSetupWordIndex})
        Subscribe(type, PageSetupEvent::kApplied);
    for (int32_t type : {kPageSetupFullSize, kPageSetupCondensed, kPageSetupWordIndex, kPageSetupErrataSheet,
                         kPageSetupCoverPage})
        Subscribe(type, PageSetupEvent::kRequest);
    for (int32_t type : {kPageSetupErrataSheet, kPageSetupCoverPage})
        Subscribe(type, PageSetupEvent::kApplied);
    m_printDepth = 0;
    // The system's default printer when the program started; printing never
    // changes it, so there is nothing to put back at the end.
    m_savedDefaultPrinter = qvprint::Printers().DefaultPrinter();
    return true;
}

bool CPrintUI::DeInitialize()
{
    SDLogPPDebug("CPrintUI DeInitialized");
    m_savedDefaultPrinter.clear();
    return true;
}

// ---- queries -----------------------------------------------------------------------

int CPrintUI::GetPrintType(int dataType, bool condensed, bool isImage)
{
    // Whatever is not a document counts as a transcript here, and isImage is then ignored. A
    // condensed document that is an image gives kPrintTypeImageCondensed, one that is not gives
    // kPrintTypeVTCondensed. The word index, cover and errata types never come from this method;
    // their callers name them directly.
    if (dataType != CPubDataTypes::Document)
        return condensed ? kPrintTypeCondensed : kPrintTypeFull;
    if (condensed)
        return isImage ? kPrintTypeImageCondensed : kPrintTypeVTCondensed;
    return isImage ? kPrintTypeImage : kPrintTypeVT;
}

// Takes the setup from the no-theme, not from the current theme, so exhibits do not pick up a
// transcript's layout. Null comes back for other data types, without a theme manager, or when the
// setup is not a CTxPS; the exhibit methods test for null before writing nCondensed but still pass
// it on to the handler.
CTxPS* CPrintUI::GetPrintSettings(int dataType, bool condensed)
{
    int type = 0;
    if (dataType == CPubDataTypes::Transcript)
        type = condensed ? ThemePrintType::kCondensedTranscript : ThemePrintType::kFullSizeTranscript;
    else if (dataType == CPubDataTypes::Document)
        type = condensed ? ThemePrintType::kCondensedDocument : ThemePrintType::kFullSizeDocument;
    else
        return nullptr;
    CThemeManager* themes = CThemeManager::GetInstance();
    CThemeSD* noTheme = themes != nullptr ? themes->CreateNoTheme() : nullptr;
    return noTheme != nullptr ? dynamic_cast<CTxPS*>(noTheme->GetPrintSetup(type)) : nullptr;
}

bool CPrintUI::IsImage(const CContentId& id, int dataType)
{
    if (dataType != CPubDataTypes::Document)
        return false;
    CBundleManager* bundles = CBundleManager::GetInstance();
    CPubBundle* bundle = bundles != nullptr ? bundles->GetCurrentBundle() : nullptr;
    CPubBundleExhibit record;
    // The bundle is asked with the number 0 and the id's text alone, since the number of an id can
    // carry the data type, as it does in m_lastContent. A missing bundle or exhibit counts as not
    // an image.
    return bundle != nullptr && bundle->GetExhibit(CContentId(0, id.GetIdText()), record) && record.IsImage();
}

bool CPrintUI::IsTranscriptSigned(const std::string& path)
{
    // Cleared before the file is opened, so a file that cannot be read counts as unsigned instead
    // of keeping the answer for the previous transcript. The callers here ignore the return value
    // and rely on this member, which is passed to the page setup sheets later.
    m_isSigned = false;
    OpenTranscriptForReading reader(GetSessionManager(), StoredPath(path));
    if (reader.File() == nullptr)
        return false;
    CTXAuxData aux;
    if (reader.ReadHeader(aux))
        m_isSigned = (aux.dwFlags & kTXFlagSigned) != 0;
    return m_isSigned;
}

// ---- by content id ---------------------------------------------------------------

bool CPrintUI::Print(const std::string& contentId, int32_t dataType, TxPrintLayout layout, bool isImage,
                     QWidget* parent)
{
    const bool condensed = layout != TxPrintLayout::Full;
    SDLogPPDebug("bool cui::CPrintUI::Print(const CContentId&, int, bool, bool, HWND)");
    // Printing shows dialogs that let window events run, so a second print command can arrive
    // while the first is still inside this method. It is refused with false, and a visible window
    // titled exactly Print is raised if there is one.
    if (m_printDepth != 0) {
        // One print at a time: the running one's dialog comes to the front.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle().left(100) == QStringLiteral("Print")) {
                widget->activateWindow();
                widget->setFocus();
                break;
            }
        return false;
    }
    const CContentId id(0, contentId);
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    // Counts down in its destructor, so the guard opens again on every way out, including an
    // exception. Without that, one failed job would block printing until the program ends.
    struct SDepth {
        int& depth;
        explicit SDepth(int& d) : depth(d) { ++depth; }
        ~SDepth() { --depth; }
    };
    if (dataType == CPubDataTypes::Transcript) {
        CPrintSettingsChecker check(id);
        SDepth depth(m_printDepth);
        return PrintPath(bundles->GetTranscriptFilePath(id), CPubDataTypes::Transcript, condensed, false, parent);
    }
    if (dataType == CPubDataTypes::Document) {
        SDepth depth(m_printDepth);
        return PrintPath(bundles->GetExhibitFilePath(id), CPubDataTypes::Document, condensed,
                         isImage || IsImage(id, dataType), parent);
    }
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPrintUI::PrintPreview(const std::string& contentId, int32_t dataType, TxPrintLayout layout, bool isImage,
                            QWidget* parent)
{
    const bool condensed = layout != TxPrintLayout::Full;
    SDLogPPDebug("bool cui::CPrintUI::PrintPreview(const CContentId&, int, bool, bool, HWND)");
    const CContentId id(0, contentId);
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    if (dataType == CPubDataTypes::Transcript) {
        CPrintSettingsChecker check(id);
        // The number of this id carries the data type. OnPageSetupApplied tests it to see whether
        // a transcript was the last thing worked on, then rebuilds the id with 0 for the bundle.
        m_lastContent = CContentId(CPubDataTypes::Transcript, contentId);
        return PrintPreviewPath(bundles->GetTranscriptFilePath(id), CPubDataTypes::Transcript, condensed, false,
                                parent);
    }
    if (dataType == CPubDataTypes::Document)
        return PrintPreviewPath(bundles->GetExhibitFilePath(id), CPubDataTypes::Document, condensed,
                                isImage || IsImage(id, dataType), parent);
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPrintUI::PageSetup(const std::string& contentId, int32_t dataType, TxPrintLayout layout, QWidget* parent)
{
    const bool condensed = layout != TxPrintLayout::Full;
    SDLogPPDebug("bool cui::CPrintUI::PageSetup(const CContentId&, int, bool, HWND)");
    const CContentId id(0, contentId);
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    if (dataType == CPubDataTypes::Transcript) {
        CPrintSettingsChecker check(id);
        m_lastContent = CContentId(CPubDataTypes::Transcript, contentId);
        return PageSetupPath(bundles->GetTranscriptFilePath(id), CPubDataTypes::Transcript, condensed, false,
                             parent != nullptr ? parent : MainWindow());
    }
    if (dataType == CPubDataTypes::Document)
        return PageSetupPath(bundles->GetExhibitFilePath(id), CPubDataTypes::Document, condensed, IsImage(id, dataType),
                             parent != nullptr ? parent : MainWindow());
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPrintUI::PageSetupWordIndexForContent(const std::string& contentId, int)
{
    SDLogPPDebug("bool cui::CPrintUI::PageSetupWordIndexForContent(const CContentId&, HWND)");
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    const CContentId id(0, contentId);
    CPrintSettingsChecker check(id);
    return PageSetupWordIndex(bundles->GetTranscriptFilePath(id), nullptr);
}

bool CPrintUI::PreviewWordIndexForContent(const std::string& contentId, int)
{
    SDLogPPDebug("bool cui::CPrintUI::PreviewWordIndexForContent(const CContentId&, HWND)");
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    return PreviewWordIndex(bundles->GetTranscriptFilePath(CContentId(0, contentId)), nullptr);
}

bool CPrintUI::PrintWordIndexForContent(const std::string& contentId, int)
{
    SDLogPPDebug("bool cui::CPrintUI::PrintWordIndexForContent(const CContentId&, HWND)");
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return false;
    return PrintWordIndex(bundles->GetTranscriptFilePath(CContentId(0, contentId)), nullptr);
}

// ---- by path -----------------------------------------------------------------------

void CPrintUI::ReportJobException(CaughtException<CSDException> e)
{
    // The message for a missing default printer is exchanged for the front end's own text; any
    // other error is shown as it stands. The text must be copied before the release below, because
    // logging deletes the exception.
    const bool noPrinter = e->GetError() == kNoDefaultPrinterMessage;
    const std::string text = noPrinter ? std::string(kNoDefaultPrinterText) : e->GetError();
    LOG_SD_EXCEPTION(e.release());  // deletes it
    ShowFrontEndBox(nullptr, text, kMbOk);
    EndTranscriptJob();
}

// The dispatch has three outcomes: true or false is the finished answer and is returned as it is,
// while nullopt means no case took the print type and is logged as unimplemented. Transcript
// prints and previews catch their own CSDException, so those caught here come from exhibits and
// page setup.
bool CPrintUI::RunForPath(const std::string& path, const std::function<std::optional<bool>()>& dispatch)
{
    if (path.empty()) {
        // Not in the bundle (or no bundle): nothing to print.
        SDLogPPError("CPrintUI: no file for the content asked for.");
        return false;
    }
    try {
        if (const std::optional<bool> done = dispatch())
            return *done;
    } catch (CSDException* caught) {
        ReportJobException(TakeException(caught));
        return false;
    }
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPrintUI::PrintPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent)
{
    SDLogPPDebug("bool cui::CPrintUI::Print(LPCTSTR, int, bool, bool, HWND)");
    return RunForPath(path, [&]() -> std::optional<bool> {
        switch (GetPrintType(dataType, condensed, isImage)) {
        case kPrintTypeFull: return PrintTranscript(path, TxPrintLayout::Full, parent);
        case kPrintTypeCondensed: return PrintTranscript(path, TxPrintLayout::Condensed, parent);
        case kPrintTypeImage: return PrintImage(path, dataType, false);
        case kPrintTypeImageCondensed: return PrintImage(path, dataType, true);
        case kPrintTypeVT: return PrintVT(path, dataType, false);
        case kPrintTypeVTCondensed: return PrintVT(path, dataType, true);
        default: return std::nullopt;
        }
    });
}

bool CPrintUI::PrintPreviewPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent)
{
    SDLogPPDebug("bool cui::CPrintUI::PrintPreview(LPCTSTR, int, bool, bool, HWND)");
    return RunForPath(path, [&]() -> std::optional<bool> {
        switch (GetPrintType(dataType, condensed, isImage)) {
        case kPrintTypeFull: return PreviewTxFullsized(path, parent);
        case kPrintTypeCondensed: return PreviewTxCondensed(path, parent);
        case kPrintTypeImage: return PreviewImage(path, dataType, false);
        case kPrintTypeImageCondensed: return PreviewImage(path, dataType, true);
        case kPrintTypeVT: return PreviewVT(path, dataType, false);
        case kPrintTypeVTCondensed: return PreviewVT(path, dataType, true);
        default: return std::nullopt;
        }
    });
}

bool CPrintUI::PageSetupPath(const std::string& path, int dataType, bool condensed, bool isImage, QWidget* parent)
{
    SDLogPPDebug("bool cui::CPrintUI::PageSetup(LPCTSTR, int, bool, bool, HWND)");
    return RunForPath(path, [&]() -> std::optional<bool> {
        // A refusal returns false and not nullopt, so it counts as handled and no unimplemented
        // entry is logged. The check has to come before the reset, which would otherwise close a
        // sheet the user still has open.
        if (!OneTranscriptSheet())
            return false;
        m_txSheet.reset();
        switch (GetPrintType(dataType, condensed, isImage)) {
        case kPrintTypeFull: return PageSetupTxFullsized(path, parent);
        case kPrintTypeCondensed: return PageSetupTxCondensed(path, parent);
        case kPrintTypeImage: return PageSetupImage(path, dataType, false, false);
        case kPrintTypeImageCondensed: return PageSetupImage(path, dataType, true, false);
        case kPrintTypeVT: return PageSetupVT(path, dataType, false, false);
        case kPrintTypeVTCondensed: return PageSetupVT(path, dataType, true, false);
        default: return std::nullopt;
        }
    });
}

bool CPrintUI::PrintTxFullsized(const std::string& path, QWidget* parent)
{
    return PrintTranscript(path, TxPrintLayout::Full, parent);
}

bool CPrintUI::PrintTxCondensed(const std::string& path, QWidget* parent)
{
    return PrintTranscript(path, TxPrintLayout::Condensed, parent);
}

bool CPrintUI::PrintWordIndex(const std::string& path, QWidget* parent)
{
    return PrintTranscript(path, TxPrintLayout::WordIndex, parent);
}

bool CPrintUI::PreviewTxFullsized(const std::string& path, QWidget* parent)
{
    return PreviewTranscript(path, TxPrintLayout::Full, parent);
}

bool CPrintUI::PreviewTxCondensed(const std::string& path, QWidget* parent)
{
    return PreviewTranscript(path, TxPrintLayout::Condensed, parent);
}

bool CPrintUI::PreviewWordIndex(const std::string& path, QWidget* parent)
{
    return PreviewTranscript(path, TxPrintLayout::WordIndex, parent);
}

// ---- the transcript job ------------------------------------------------------------

bool CPrintUI::MakeJobCopy(const std::string& path)
{
    if (!m_job)
        m_job = std::make_unique<OpenTranscriptForReading>(GetSessionManager());
    // A job that reads its copy already goes on reading it.
    if (m_job->File() != nullptr)
        return true;
    // The reader takes a self-viewing transcript by its ".exe" name.
    const pathfs::FilePath source = m_job->Path().empty() ? pathfs::FilePath(StoredPath(path))
                                                          : pathfs::FilePath(NativePath::FromNative(m_job->Path()));
    if (!m_job->MakePrivateCopy(source, OpenTranscriptForReading::CopyNameFor("~pr", source.Native().native()))) {
        // An empty copy folder after a failure means the folder itself was not there to copy into;
        // with a folder, the file copy failed and CopyError holds the error number that strerror
        // turns into text.
        if (m_job->CopyFolder().empty())
            SDLogPPErrorF("No folder for printing %s.", path.c_str());
        else
            SDLogPPErrorF("The transcript %s could not be copied for printing: %s", path.c_str(),
                          std::strerror(m_job->CopyError()));
        m_tempCopyPath.clear();
        return false;
    }
    m_tempCopyPath = m_job->Path();
    return true;
}

bool CPrintUI::OpenJobCopy()
{
    return m_job && m_job->OpenPath() != nullptr;
}

void CPrintUI::LoadWordList(const CPubBundleTranscript& record)
{
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    if (manager == nullptr || !m_job || m_job->CopyFolder().empty())
        return;
    const std::string folder = m_job->CopyFolder();
    // An item of the job's own: the tab's index of the same transcript is
    // left alone when the job lets go of this one.
    m_searchItem = "~pr" + record.strGuid + folder;
    // The item name is set before this call, so ReleasePrintJob gives the item back to the manager
    // even when getting the client throws.
    try {
        m_searchClient =
            manager->GetSearchClientForItem(folder, m_searchItem, kWordIndexTranscript,
                                            NativePath::FromNative(m_tempCopyPath));
    } catch (CSDException* caught) {
        // A transcript prints without its word index.
        LOG_SD_EXCEPTION(TakeException(caught).release());  // deletes it
        m_searchClient.reset();
    }
    // The list object is made even when the client failed. It then stays unloaded, and the handler
    // gets an unloaded list instead of a null one.
    m_wordList = std::make_unique<CSimpleWordList>(m_searchClient);
    if (m_searchClient && !m_wordList->LoadWords(false, kWordIndexTranscript, static_cast<uint32_t>(record.nPID)) &&
        !m_wordList->IsLoaded())
        SDLogPPDebug("CPrintUI: the transcript's word list did not load.");
    if (m_wordList->IsLoaded())
        m_wordList->LoadRest();
}

// The GUID comes from the transcript's own header, so the record is found by what the file says
// and not by its path. False means no bundle or no match, and both handler makers go on without a
// record in that case.
bool CPrintUI::FindBundleTranscript(const GUID& guid, CPubBundleTranscript& record)
{
    CBundleManager* bundles = CBundleManager::GetInstance();
    CPubBundle* bundle = bundles != nullptr ? bundles->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return false;
    // The bundle keeps its transcript ids in lower case; an id in upper
    // case is looked for as well.
    std::string text = FormatGuid(guid);
    for (char& c : text)
        c = QVFC::AsciiLower(c);
    if (bundle->GetTranscript(CContentId(0, text), record))
        return true;
    for (char& c : text)
        c = QVFC::AsciiUpper(c);
    return bundle->GetTranscript(CContentId(0, text), record);
}

// Builds the whole transcript job in order: copy, header, theme, bundle record, word list,
// handler. Steps feed later ones, as the GUID needed for the record comes out of the header and
// the word list needs the copy's folder. On null the caller still has to call EndTranscriptJob,
// since a half-built job stays in the members.
std::unique_ptr<CPreviewHandler> CPrintUI::GetPreviewHandler(const std::string& path, bool condensed)
{
    if (!MakeJobCopy(path) || !OpenJobCopy())
        return nullptr;
    m_auxData = std::make_unique<CTXAuxData>();
    uint16_t option = 0;
    m_job->File()->ReadHeader(*m_auxData, option, false);
    printstate::SetPrintTheme(m_auxData->AppliedTheme.Theme);
    CPubBundleTranscript record;
    FindBundleTranscript(m_auxData->TxGuid, record);
    LoadWordList(record);
    auto index = std::make_unique<CPubWIPrintHandler>(m_job->File(), SharedWordList(), false);
    // The word index handler is owned by the transcript handler, which is only lent the file and
    // the header data. Those two stay in m_job and m_auxData and must not be replaced while the
    // handler lives.
    return std::make_unique<CFenbrookTXPrintHandler>(m_job->File(), m_auxData.get(), 0, nullptr, condensed,
                                                     std::move(index));
}

std::unique_ptr<CPreviewHandler> CPrintUI::GetWordIndexHandler(const std::string& path)
{
    if (!MakeJobCopy(path) || !OpenJobCopy())
        return nullptr;
    m_auxData = std::make_unique<CTXAuxData>();
    uint16_t option = 0;
    m_job->File()->ReadHeader(*m_auxData, option, false);
    printstate::SetPrintTheme(m_auxData->AppliedTheme.Theme);
    CPubBundleTranscript record;
    if (FindBundleTranscript(m_auxData->TxGuid, record)) {
        // The bundle's date takes the place of the one from the header, so this has to follow
        // ReadHeader. An invalid date in the bundle leaves the header's date standing.
        const CDate date(record.date);
        if (date.GetWord() != CDate::kInvalid)
            m_auxData->TxDate = CTXDate::FromU32(date.GetWord());
    }
    LoadWordList(record);
    return std::make_unique<CPubWIPrintHandler>(m_job->File(), SharedWordList(), true);
}

std::shared_ptr<IWIWordList> CPrintUI::SharedWordList()
{
    // The handler reads the list the job owns; it never outlives the job.
    if (!m_wordList)
        return nullptr;
    // The shared pointer has an address but no owner: built from an empty one, it deletes nothing
    // when dropped and keeps nothing alive. ReleasePrintJob must therefore destroy the handler
    // before it resets m_wordList.
    return std::shared_ptr<IWIWordList>(std::shared_ptr<void>(), static_cast<IWIWordList*>(m_wordList.get()));
}

void CPrintUI::ReleasePrintJob(std::unique_ptr<CPreviewHandler> handler)
{
    // The order follows who reads whom: the handler reads the word list, the list was built on the
    // search client, and the manager lets go of the item after both. A caller must move its
    // handler in here instead of keeping it past this call.
    handler.reset();
    m_wordList.reset();
    m_searchClient.reset();
    if (!m_searchItem.empty())
        if (CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance())
            manager->ReleaseSearchClientForItem(m_searchItem);
    m_searchItem.clear();
}

// Can be called more than once, because each step accepts an empty member. Jobs call it at the
// start to clear what an earlier one left and again at the end. The header data in m_auxData is
// kept until the next handler replaces it.
void CPrintUI::EndTranscriptJob()
{
    ReleasePrintJob(nullptr);
    // The session goes first, then the copies with their folder.
    m_tempCopyPath.clear();
    m_job.reset();
}

bool CPrintUI::RunPreview(CPreviewHandler& handler, bool image)
{
    // Fetched before the window is hidden, since MainWindow's fallback looks at visible windows
    // only.
    QWidget* owner = MainWindow();
    std::unique_ptr<CQvPreviewUI> dialog = image ? std::make_unique<CQvImagePreviewUI>(&handler, ProgramIcon(), owner)
                                                 : std::make_unique<CQvPreviewUI>(&handler, ProgramIcon(), owner);
    // Lets SheetParent put a page setup sheet over the preview when Consume gets a request from
    // it, because the main window is hidden for as long as the modal loop runs.
    m_preview = dialog.get();
    {
        CHiddenMainWindow hidden;
        dialog->DoModal();
    }
    m_preview = nullptr;
    return true;
}

bool CPrintUI::RunPrint(CPreviewHandler& handler)
{
    CNewPreviewUI printer(nullptr, nullptr);
    return printer.Print(&handler, CNewPreviewUI::kDialogRange, CNewPreviewUI::kDialogRange, true, false, nullptr);
}

bool CPrintUI::PreviewTranscript(const std::string& path, TxPrintLayout kind, QWidget* parent)
{
    // Every way to a transcript job says what went wrong, none throws on.
    try {
        return PreviewTranscriptJob(path, kind, parent);
    } catch (CSDException* caught) {
        ReportJobException(TakeException(caught));
        return false;
    }
}

bool CPrintUI::PreviewTranscriptJob(const std::string& path, TxPrintLayout kind, QWidget*)
{
    // Whatever an earlier job left is dropped first, as MakeJobCopy would otherwise go on with the
    // old job's reader and show the wrong transcript.
    EndTranscriptJob();
    IsTranscriptSigned(path);
    // Has to be set before the preview opens: Consume compares this type with the request coming
    // from the preview to choose the sheet.
    m_pageSetupType = kind == TxPrintLayout::Full        ? kPrintTypeFull
                      : kind == TxPrintLayout::Condensed ? kPrintTypeCondensed
                                                         : kPrintTypeWordIndex;
    std::unique_ptr<CPreviewHandler> handler =
        kind == TxPrintLayout::WordIndex ? GetWordIndexHandler(path)
                                         : GetPreviewHandler(path, kind == TxPrintLayout::Condensed);
    if (!handler) {
        EndTranscriptJob();
        return false;
    }
    RunPreview(*handler, false);
    // The handler is released through the job and not left to the end of the scope, because
    // EndTranscriptJob destroys the word list the handler still points at.
    ReleasePrintJob(std::move(handler));
    EndTranscriptJob();
    return true;
}

bool CPrintUI::PrintTranscript(const std::string& path, TxPrintLayout kind, QWidget* parent)
{
    // Every way to a transcript job says what went wrong, none throws on.
    try {
        return PrintTranscriptJob(path, kind, parent);
    } catch (CSDException* caught) {
        ReportJobException(TakeException(caught));
        return false;
    }
}

bool CPrintUI::PrintTranscriptJob(const std::string& path, TxPrintLayout kind, QWidget* parent)
{
    EndTranscriptJob();
    // A protected transcript is printed from an unprotected copy of the
    // job's own: the file itself is never the target.
    auto unlocked = std::make_unique<OpenTranscriptForReading>(GetSessionManager());
    // A refused prompt or a file that does not open ends the job here. Nothing needs clearing,
    // since the reader is still local and the old job is already gone.
    if (!OpenTranscriptWithPrompt(*unlocked, StoredPath(path), parent))
        return false;
    // Handed over before the handler is made, so that MakeJobCopy works from this unlocked reader
    // and does not start a new one.
    m_job = std::move(unlocked);
    std::unique_ptr<CPreviewHandler> handler =
        kind == TxPrintLayout::WordIndex ? GetWordIndexHandler(path)
                                         : GetPreviewHandler(path, kind == TxPrintLayout::Condensed);
    if (!handler) {
        EndTranscriptJob();
        return false;
    }
    const bool printed = RunPrint(*handler);
    ReleasePrintJob(std::move(handler));
    EndTranscriptJob();
    return printed;
}

// ---- exhibits ----------------------------------------------------------------------

bool CPrintUI::PreviewImage(const std::string& path, int dataType, bool condensed)
{
    CTxPS* setup = GetPrintSettings(dataType, condensed);
    if (setup != nullptr)
        setup->nCondensed = condensed ? 1 : 0;
    // Replaces the theme of the last transcript, which printstate would otherwise go on using, and
    // does so before the handler is made. Without a theme manager the theme set last stays in
    // force.
    if (CThemeManager* themes = CThemeManager::GetInstance())
        printstate::SetPrintTheme(themes->CreateNoTheme());
    m_pageSetupType = condensed ? kPrintTypeImageCondensed : kPrintTypeImage;
    CQvImagePrintHandler handler(dataType, StoredPath(path), setup);
    return RunPreview(handler, true);
}

bool CPrintUI::PrintImage(const std::string& path, int dataType, bool condensed)
{
    CTxPS* setup = GetPrintSettings(dataType, condensed);
    if (setup != nullptr)
        setup->nCondensed = condensed ? 1 : 0;
    if (CThemeManager* themes = CThemeManager::GetInstance())
        printstate::SetPrintTheme(themes->CreateNoTheme());
    CQvImagePrintHandler handler(dataType, StoredPath(path), setup);
    return RunPrint(handler);
}

bool CPrintUI::PreviewVT(const std::string& path, int dataType, bool condensed)
{
    CTxPS* setup = GetPrintSettings(dataType, condensed);
    if (setup != nullptr)
        setup->nCondensed = condensed ? 1 : 0;
    if (CThemeManager* themes = CThemeManager::GetInstance())
        printstate::SetPrintTheme(themes->CreateNoTheme());
    m_pageSetupType = condensed ? kPrintTypeVTCondensed : kPrintTypeVT;
    // Kept for Consume, which passes it to PageSetupVT when the preview asks for its page setup.
    m_lastVTPath = path;
    std::unique_ptr<CPreviewHandler> handler = MakeVTHandler(dataType, StoredPath(path), setup);
    return handler != nullptr && RunPreview(*handler, false);
}

bool CPrintUI::PrintVT(const std::string& path, int dataType, bool condensed)
{
    CTxPS* setup = GetPrintSettings(dataType, condensed);
    if (setup != nullptr)
        setup->nCondensed = condensed ? 1 : 0;
    if (CThemeManager* themes = CThemeManager::GetInstance())
        printstate::SetPrintTheme(themes->CreateNoTheme());
    std::unique_ptr<CPreviewHandler> handler = MakeVTHandler(dataType, StoredPath(path), setup);
    return handler != nullptr && RunPrint(*handler);
}

// ---- page setup ----------------------------------------------------------------------

QWidget* CPrintUI::SheetParent(bool fromPreview) const
{
    if (fromPreview && m_preview != nullptr)
        return m_preview;
    return MainWindow();
}

bool CPrintUI::OneTranscriptSheet()
{
    if (!m_txSheet || !m_txSheet->IsVisible())
        return true;
    ShowFrontEndBox(SheetParent(false), kCloseSheetText, kMbOk | kMbIconAsterisk);
    // Looked at again because the message box runs an event loop in which the sheet can be closed
    // or released. If it is still open, Show is called on that same sheet and no new one is made.
    if (m_txSheet && m_txSheet->IsVisible())
        m_txSheet->Show(SheetParent(false), m_isSigned, false);
    return false;
}

bool CPrintUI::OpenTranscriptSheet(int printType, bool fromPreview)
{
    // The old sheet is destroyed before the new one is made. The new one is held in the member
    // because it can stay open after this method returns, which is what OneTranscriptSheet looks
    // for.
    m_txSheet.reset();
    SPageSetupSheetRequest request;
    request.kind = SPageSetupSheetRequest::Kind::Transcript;
    request.parent = SheetParent(fromPreview);
    request.theme = CThemeManager::GetInstance() != nullptr ? CThemeManager::GetInstance()->GetCurrentTheme() : nullptr;
    request.printType = printType;
    request.fromPreview = false;
    m_txSheet = MakeSheet(request);
    // The last argument asks for the alternate form, which is wanted for the word index only.
    return m_txSheet != nullptr && m_txSheet->Show(request.parent, m_isSigned, printType == kPrintTypeWordIndex);
}

bool CPrintUI::OpenExhibitSheet(SPageSetupSheetRequest::Kind kind, const std::string&, int dataType, bool condensed,
                                bool fromPreview)
{
    // A reference to the member itself, so the code below works on the right slot. Image and
    // native document sheets have a slot each, and a second one of the same kind replaces the
    // first without asking.
    std::unique_ptr<IPageSetupSheet>& sheet =
        kind == SPageSetupSheetRequest::Kind::Image ? m_imageSheet : m_vtSheet;
    sheet.reset();
    SPageSetupSheetRequest request;
    request.kind = kind;
    request.parent = SheetParent(fromPreview);
    request.theme = CThemeManager::GetInstance() != nullptr ? CThemeManager::GetInstance()->GetCurrentTheme() : nullptr;
    const bool image = kind == SPageSetupSheetRequest::Kind::Image;
    request.printType = image ? (condensed ? kPrintTypeImageCondensed : kPrintTypeImage)
                              : (condensed ? kPrintTypeVTCondensed : kPrintTypeVT);
    request.fromPreview = fromPreview;
    request.setup = GetPrintSettings(dataType, condensed);
    request.dataType = dataType;
    sheet = MakeSheet(request);
    // The image sheet is never shown as a signed document's.
    return sheet != nullptr && sheet->Show(request.parent, image ? false : m_isSigned, false);
}

bool CPrintUI::PageSetupTxFullsized(const std::string& path, QWidget*)
{
    // Called for its side effect on m_isSigned, which OpenTranscriptSheet passes to the sheet;
    // leaving it out would show the sheet with the signed state of an earlier transcript.
    IsTranscriptSigned(path);
    return OpenTranscriptSheet(kPrintTypeFull, false);
}

bool CPrintUI::PageSetupTxCondensed(const std::string& path, QWidget*)
{
    IsTranscriptSigned(path);
    return OpenTranscriptSheet(kPrintTypeCondensed, false);
}

bool CPrintUI::PageSetupWordIndex(const std::string& path, QWidget*)
{
    // PageSetupPath makes this check for the other layouts; the word index does not go through it
    // and has to ask here.
    if (!OneTranscriptSheet())
        return false;
    IsTranscriptSigned(path);
    return OpenTranscriptSheet(kPrintTypeWordIndex, false);
}

bool CPrintUI::PageSetupImage(const std::string& path, int dataType, bool condensed, bool fromPreview)
{
    return OpenExhibitSheet(SPageSetupSheetRequest::Kind::Image, path, dataType, condensed, fromPreview);
}

bool CPrintUI::PageSetupVT(const std::string& path, int dataType, bool condensed, bool fromPreview)
{
    return OpenExhibitSheet(SPageSetupSheetRequest::Kind::NativeDocument, path, dataType, condensed, fromPreview);
}

// ---- cover page and errata sheet -----------------------------------------------------

std::unique_ptr<CRTFPrintHandler> CPrintUI::CreateRtfSheetHandler(CTXAuxData& aux, int printType)
{
    // This has to come before SetRichTextSetup below, because setting the theme also resets the
    // rich-text setup to the cover page's. In the other order an errata sheet would be left with
    // the cover page setup.
    printstate::SetPrintTheme(aux.AppliedTheme.Theme);
    auto handler = std::make_unique<CRTFPrintHandler>();
    if (printType != kPrintTypeCover && printType != kPrintTypeErrata)
        return handler;
    const CTXTextBlock& text = printType == kPrintTypeCover ? aux.CoverPageRtf : aux.ErrataSheetRtf;
    handler->SetRTF(text.c_str(), text.Length);
    handler->SetStoredPrintType(printType);
    printstate::SetRichTextSetup(printstate::GetThemeSetup(printType));
    return handler;
}

bool CPrintUI::PreviewAuxPage(CTXAuxData& aux, const std::string& contentId, int printType)
{
    m_lastContent = CContentId(CPubDataTypes::Transcript, contentId);
    // OpenTranscriptSheet takes its theme from the theme manager, so this makes a sheet opened
    // from the preview work on this transcript's theme. PrintAuxPage opens no sheet and leaves the
    // current theme alone.
    if (CThemeManager* themes = CThemeManager::GetInstance())
        themes->SetCurrentTheme(aux.AppliedTheme.Theme);
    std::unique_ptr<CRTFPrintHandler> handler = CreateRtfSheetHandler(aux, printType);
    if (!handler)
        return false;
    return RunPreview(*handler, false);
}

bool CPrintUI::PrintAuxPage(CTXAuxData& aux, const std::string& contentId, int printType)
{
    m_lastContent = CContentId(CPubDataTypes::Transcript, contentId);
    std::unique_ptr<CRTFPrintHandler> handler = CreateRtfSheetHandler(aux, printType);
    if (!handler)
        return false;
    // A cancelled or failed print is no success.
    return RunPrint(*handler);
}

bool CPrintUI::PageSetupAuxPage(CTXAuxData& aux, const std::string& contentId, int printType)
{
    m_lastContent = CContentId(CPubDataTypes::Transcript, contentId);
    if (CThemeManager* themes = CThemeManager::GetInstance())
        themes->SetCurrentTheme(aux.AppliedTheme.Theme);
    return OpenTranscriptSheet(printType, false);
}

bool CPrintUI::PreviewCoverPage(CTXAuxData& aux, const std::string& contentId)
{
    return PreviewAuxPage(aux, contentId, kPrintTypeCover);
}

bool CPrintUI::PreviewErrataSheet(CTXAuxData& aux, const std::string& contentId)
{
    return PreviewAuxPage(aux, contentId, kPrintTypeErrata);
}

bool CPrintUI::PrintCoverPage(CTXAuxData& aux, const std::string& contentId)
{
    return PrintAuxPage(aux, contentId, kPrintTypeCover);
}

bool CPrintUI::PrintErrataSheet(CTXAuxData& aux, const std::string& contentId)
{
    return PrintAuxPage(aux, contentId, kPrintTypeErrata);
}

bool CPrintUI::PageSetupCoverPage(CTXAuxData& aux, const std::string& contentId)
{
    return PageSetupAuxPage(aux, contentId, kPrintTypeCover);
}

bool CPrintUI::PageSetupErrataSheet(CTXAuxData& aux, const std::string& contentId)
{
    return PageSetupAuxPage(aux, contentId, kPrintTypeErrata);
}

// ---- events ------------------------------------------------------------------------

void CPrintUI::OnPageSetupApplied()
{
    // Saving needs three things: an edition other than the viewer, a transcript as the last
    // content, and a service that does the writing. If one is missing, nothing is written to the
    // transcript.
    if (IsViewerEdition() || m_lastContent.GetNumber() != CPubDataTypes::Transcript || !Services().updateTranscriptTheme)
        return;
    CBundleManager* bundles = CBundleManager::GetInstance();
    const std::string path = bundles != nullptr ? bundles->GetTranscriptFilePath(CContentId(0, m_lastContent.GetIdText()))
                                                : std::string();
    if (!path.empty() && !Services().updateTranscriptTheme(path))
        SDLogPPErrorF("The page setup could not be saved with the transcript %s.", path.c_str());
}

void CPrintUI::Consume(CDrxEvent* event)
{
    if (event == nullptr)
        return;
    const int32_t type = event->GetType();
    const int32_t code = event->GetCode();
    using namespace DrxEventType;
    if (code == PageSetupEvent::kApplied) {
        // The notice before the pages store their values: nothing to save yet.
        if (auto* theme = dynamic_cast<CThemeEvent*>(event); theme != nullptr && theme->IsImminentChange())
            return;
        if (type == kPageSetupFullSize || type == kPageSetupCondensed || type == kPageSetupWordIndex ||
            type == kPageSetupErrataSheet || type == kPageSetupCoverPage)
            OnPageSetupApplied();
        return;
    }
    if (code != PageSetupEvent::kRequest)
        return;
    // Either cast may give null: the request when the event is of another class, the image handler
    // when the preview shows something else. The data type then falls back to Document.
    auto* request = dynamic_cast<CPageSetupEvent*>(event);
    auto* image = request != nullptr ? dynamic_cast<CQvImagePrintHandler*>(request->GetHandler()) : nullptr;
    switch (type) {
    case kPageSetupFullSize:
    case kPageSetupCondensed: {
        const bool condensed = type == kPageSetupCondensed;
        // The request names only full size or condensed; what is being previewed decides the rest.
        // With kPageSetupCondensed, a transcript preview left kPrintTypeCondensed and opens the
        // transcript sheet, an image preview left kPrintTypeImageCondensed and opens the image
        // sheet, and a native document goes to PageSetupVT. A type of the other size matches no
        // branch and is logged as unimplemented.
        const int wanted = m_pageSetupType;
        if (wanted == (condensed ? kPrintTypeCondensed : kPrintTypeFull)) {
            if (condensed && !OneTranscriptSheet())
                return;
            OpenTranscriptSheet(wanted, true);
        } else if (wanted == (condensed ? kPrintTypeImageCondensed : kPrintTypeImage)) {
            PageSetupImage({}, image != nullptr ? image->GetDataType() : CPubDataTypes::Document, condensed, true);
        } else if (wanted == (condensed ? kPrintTypeVTCondensed : kPrintTypeVT)) {
            PageSetupVT(m_lastVTPath, CPubDataTypes::Document, condensed, true);
        } else {
            SDLOG_UNIMPLEMENTED();
        }
        return;
    }
    case kPageSetupWordIndex:
        if (OneTranscriptSheet())
            OpenTranscriptSheet(kPrintTypeWordIndex, true);
        return;
    case kPageSetupErrataSheet: OpenTranscriptSheet(kPrintTypeErrata, true); return;
    case kPageSetupCoverPage: OpenTranscriptSheet(kPrintTypeCover, true); return;
    default: return;
    }
}

}  // namespace cui

// Places the popup directly beside the button without overlap. QRect counts its last pixel as
// inside, so bottomLeft and topRight still lie on the button and need the extra 1: for a button at
// (10, 20), 30 wide and 16 high, placement 2 gives (10, 36) and any other value gives (40, 20).
QPoint CQvXTPPopupBar::PopupPosition(const QRect& button) const
{
    // 2: below the button, its left edges aligned; otherwise to the right.
    if (m_nPlacement == 2)
        return button.bottomLeft() + QPoint(0, 1);
    return button.topRight() + QPoint(1, 0);
}
