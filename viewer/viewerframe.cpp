/*
 * Runs the viewer's main window: it takes one path, decides by its name what it holds, and ends
 * with a tab page showing it. OpenViewerFile keeps the path and, once OnCreateFrame has finished,
 * LoadViewerFile either has the bundle manager open a package or puts a lone transcript or
 * document into a working bundle. The lone files then go through OpenTabPage, which finds the file
 * by content id in that bundle and has the page kit make the page, so the record must be added
 * first. Menu commands meet the menu bar's handlers before the frame's, and events from other
 * parts of the program arrive in Consume. The frame owns the readable form of a lone transcript,
 * which has to outlive the pages that read it.
 */
#include "viewer/viewerframe.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/coverpageinfo.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/pubtxinfo.h"
#include "bundlebuild/signatures/sigverify.h"
#include "base/lascii.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/wndmsg.h"
#include "print/ui/printui.h"
#include "shell/appmanager.h"
#include "shell/appsteps.h"
#include "shell/bundletoolbar.h"
#include "shell/displayoptions.h"
#include "shell/filedialog.h"
#include "shellbase/helpers.h"
#include "shell/optionscontroller.h"
#include "shellbase/placement.h"
#include "widgets/progressdlg.h"
#include "shell/quorantapp.h"
#include "widgets/resfile.h"
#include "shell/tabwnd.h"
#include "shell/txformats.h"
#include "viewer/viewerpages.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "transcript/ui/txreaderprompt.h"
#include "util/storedpath.h"
#include "util/process.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"
#include "util/xfilesys.h"
#include "views/txops.h"
#include "base/lfiletest.h"
#include "base/lextension.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace {

// Commands of the viewer's menus.
enum : int {
    kCmdFileOpen = ID_QV_FILE_OPEN,
    kCmdSaveParvex = ID_SAVE_BUNDLE_PARVEX,
    kCmdSaveRariduvuv = ID_SAVE_BUNDLE_RARIDUVUV,
    // The one bundle save handled by the frame's message map and not the menu bar's, because it
    // has an enabling rule of its own: exactly one transcript in the bundle.
    kCmdSaveQef = ID_SAVE_BUNDLE_QEF,
    kCmdSaveSbf = ID_SAVE_BUNDLE_SBF,
    kCmdSaveMdb = ID_SAVE_BUNDLE_MDB,
    kCmdSaveToolbar = ID_BUNDLE_SAVE,
    kCmdBundleProperties = ID_BUNDLE_PROPERTIES,
    kCmdFileExit = ID_APP_EXIT,
    kCmdBundleCoverPage = ID_VIEW_BUNDLE_COVERPAGE,
    kCmdToolsOptions = ID_TOOLS_OPTIONS,
    kCmdScheduleReporter = ID_SCHEDULE_REPORTER,
    kCmdHelpContents = ID_HELP_TOPICS,
    kCmdHelpAbout = ID_HELP_ABOUT,
    kCmdFilePrint = ID_FILE_PRINT,  // Ctrl+P
    // The tabs' own full-sized prints.
    kCmdPrintTranscript = ID_TX_PRINT_FULL,
    kCmdPrintDocument = ID_DOC_PRINT_FULL,
};

// Takes what follows the last slash or backslash, so paths of either style work:
// "/cases/Bundle.XML" gives "Bundle.XML". A path with no separator comes back whole, and one that
// ends in a separator gives an empty name.
std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The user's message for a package or bundle document that did not open: a
// file that cannot be read says why, else the manager's reason.
std::string BundleOpenFailureText(const std::string& path, const CBundleManager* manager)
{
    if (const int error = FileReadError(path))
        return FileReadErrorText(path, error);
    // The manager's reason names the file and, where one is at fault, the
    // package's member.
    if (manager != nullptr && !manager->GetLastOpenError().empty())
        return manager->GetLastOpenError();
    // Reached only when the file can be read and the manager has no reason to offer. A .ptz is
    // called a package; anything else, such as a bundle.xml, is just the bundle.
    const std::string what = QVFC::LowerExtensionWithoutDot(path) == "ptz" ? "the bundle package " : "the bundle ";
    return "Unable to open " + what + path + ".";
}

// The consent screen writes on ruled paper: each line of its texts has a
// rule under it, in a gap of its own before the next line, so no rule runs
// through a letter.
constexpr int kRuleGap = 4;
const QColor kRuleColour(0x3A, 0x2E, 0x1C);

// Lays text out word-wrapped in rect's width from its top (a line break in
// the text starts a new line) and, with a painter, draws each line and its
// rule. Answers the y below the last line's rule.
int LayRuledText(QPainter* painter, const QFont& font, const QRect& rect, const QString& text)
{
    // Only the rect's left, top and width matter; its height neither clips nor stops the text, so
    // a long text runs on below it. With a font 15 high the pitch is 15 + 4 = 19.
    const QFontMetrics metrics(font);
    const int pitch = metrics.height() + kRuleGap;
    int y = rect.top();
    QString plain = text;
    // Texts may come with CR LF line ends; with the CR gone, the split at LF alone leaves no stray
    // character at the end of a paragraph.
    plain.remove(QLatin1Char('\r'));
    for (const QString& paragraph : plain.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        // The layout hands out one line at a time, and the width has to be set before the next is
        // asked for, since it decides how much text the line takes. An invalid line means the
        // paragraph is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rect.width());
            // Positions are relative to the paragraph's own origin, and the count is read before
            // the line is pushed, so the first line sits at 0, the second at one pitch, and so on.
            line.setPosition(QPointF(0, double(lines.size()) * pitch));
            lines.push_back(line);
        }
        layout.endLayout();
        // Without a painter everything but the drawing still happens. The constructor of the
        // consent screen measures that way, and gets the same y as the later painting.
        if (painter != nullptr) {
            painter->setPen(Qt::black);
            layout.draw(painter, QPointF(rect.left(), y));
            painter->setPen(QPen(kRuleColour, 1));
            for (size_t i = 0; i < lines.size(); ++i) {
                // The rule lies in the middle of the gap: for a font 15 high, the first line's
                // rule is at y + 15 + 2 = y + 17, and the next line of text starts at y + 19.
                const int rule = y + int(i) * pitch + metrics.height() + kRuleGap / 2;
                // The rule starts 5 pixels left of the text, so a caller needs that much room
                // beside its rect.
                painter->drawLine(rect.left() - 5, rule, rect.right(), rule);
            }
        }
        // Moves on by the whole paragraph, its last gap included, so the next paragraph starts
        // clear of the last rule.
        y += int(lines.size()) * pitch;
    }
    return y;
}

// Puts the name in place of the first "%s" by plain replacement. Nothing is read as a format, so a
// per cent sign in a file name stays as it is; a text without "%s" comes back unchanged.
std::string WithName(const char* format, const std::string& name)
{
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// The one kit of the process, made empty at the first call. SetViewerPageKit replaces it and
// GetViewerPageKit fills it in, so a change reaches every frame at its next page.
CViewerPageKit& PageKit()
{
    static CViewerPageKit kit;
    return kit;
}

// Holds the function that takes the place of the desktop when a scheduling page is opened. It
// starts empty, and OnScheduleReporter then uses the desktop.
CViewerMainFrame::DesktopOpener& Opener()
{
    static CViewerMainFrame::DesktopOpener opener;
    return opener;
}

// Climbs from the widget itself through its parents to the nearest viewer frame. Answers null when
// there is none above it, so a handler that needs the frame has to check.
CViewerMainFrame* MainViewerFrame(QWidget* from)
{
    for (QWidget* w = from; w != nullptr; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CViewerMainFrame*>(w))
            return frame;
    return nullptr;
}

CBundleManager* Bundles()
{
    return CBundleManager::GetInstance();
}

// The current bundle of a manager that already exists; null when there is no manager or no bundle.
// Callers ask again each time and do not keep the pointer, since opening another file changes the
// answer.
CPubBundle* OpenBundle()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager != nullptr ? manager->FindCurrentBundle() : nullptr;
}

// The preview's page: the case and the publisher of the bundle.
void ShowCoverPreview(CPubBundle& bundle, QWidget* parent)
{
    // The texts come from the bundle and go into HTML, so they are escaped first: a company called
    // "Vell & Co <East>" would otherwise be read as markup and lose part of its name.
    auto line = [](const std::string& text) { return ToQString(text).toHtmlEscaped() + "<br>"; };
    const CCaseDescriptor& which = bundle.GetCaseDescriptor();
    const CPubBundlePublisher& publisher = bundle.GetPublisher();
    QString html = "<h2>" + ToQString(which.strCaseName).toHtmlEscaped() + "</h2><p>";
    // One named party is enough for the line; it is left out only when both names are empty.
    if (!which.strPlaintiff.empty() || !which.strDefendant.empty())
        html += line(which.strPlaintiff + " v. " + which.strDefendant);
    if (!which.strNumber.empty())
        html += line("Case number " + which.strNumber);
    html += "</p><p>";
    // The order here is the order on the page. Empty fields are skipped, so they leave no blank
    // lines in the address.
    for (const std::string* text : {&publisher.strCompanyName, &publisher.strAddress, &publisher.strCity,
                                    &publisher.strState, &publisher.strZipCode, &publisher.strPhone,
                                    &publisher.strEmail})
        if (!text->empty())
            html += line(*text);
    html += "</p>";
    CCoverPagePreviewDlg dialog(parent);
    dialog.SetCaseTitle(which.strCaseName);
    dialog.SetContent(html);
    dialog.DoModal();
}

}  // namespace

// ---- resources ---------------------------------------------------------------

void RegisterViewerMenuResources()
{
    const std::string about = std::string("About ") + kViewerProductTitle + "...";
    // A pattern for the transcript submenus: the texts are fixed and the commands are still 0, to
    // be filled in by five() below.
    const std::vector<MenuItem> fivePrint = {{0, "Full-sized...", {}},
                                             {0, "Condensed...", {}},
                                             {0, "Word Index...", {}},
                                             {0, "Cover Page...", {}},
                                             {0, "Errata Sheet...", {}}};
    // Copies the pattern and gives its items the ids in turn, so the first id goes to
    // "Full-sized..." and the last to "Errata Sheet...". The list must hold five ids in that
    // order: the loop runs over the items and does not check where the ids end.
    auto five = [&](std::initializer_list<int> ids) {
        std::vector<MenuItem> items = fivePrint;
        auto id = ids.begin();
        for (MenuItem& item : items)
            item.command = *id++;
        return items;
    };
    auto two = [](int full, int condensed) {
        return std::vector<MenuItem>{{full, "Full-sized...", {}}, {condensed, "Condensed...", {}}};
    };
    // An entry with command 0 is either a submenu, when it has a text and children, or a
    // separator, when its text is empty. OnCreateFrame loads the menu by this id, so the
    // registration has to come before the window is made; the frame's constructor sees to that.
    RegisterMenuResource(
        kViewerMenuId,
        {{0, "&File",
          {{kCmdFileOpen, "&Open\tCtrl+O", {}},
           // Adding content has no handler in this program: those stay
           // disabled; the updates go to the selected transcript.
           {0, "A&dd",
            {{ID_ADD_TX_FROM_FILE, "Transcript (from file)...", {}},
             {ID_ADD_TX_FROM_MANAGER, "Transcript (from Parvex Manager)...", {}},
             {ID_ADD_DOC_FROM_FILE, "Document (from file)...", {}},
             {ID_ADD_BUNDLE, "Bundle...", {}},
             {ID_ADD_BUNDLE_FROM_QUOVELLA, "Bundle from Harl Quovella", {}},
             {0, "", {}},
             {ID_UPDATE_TX_FROM_MANAGER, "Update Transcript (from Parvex Manager)...", {}},
             {ID_UPDATE_TX_FROM_FILE, "Update Transcript (from file)...", {}}}},
           {0, "Save &As",
            {{0, "Bundle",
              {{kCmdSaveParvex, "Parvex Bundle...", {}},
               {kCmdSaveRariduvuv, "Rariduvuv 4 Bundle...", {}},
               {kCmdSaveQef, "Quovella 10 QEF...", {}},
               {kCmdSaveSbf, "Summation SBF...", {}},
               {kCmdSaveMdb, "Sanction MDB...", {}}}},
             {0, "Transcript",
              {{ID_SAVE_TX_PARVEX, "Parvex...", {}},
               {ID_SAVE_TX_ASCII, "ASCII...", {}},
               {ID_SAVE_TX_RTF, "RTF...", {}},
               {ID_SAVE_TX_XML, "XML...", {}},
               {ID_SAVE_TX_PTF, "PTF...", {}},
               {ID_SAVE_TX_SBF, "Summation SBF...", {}},
               {ID_SAVE_TX_MDB, "Sanction MDB...", {}}}},
             {0, "Document",
              {{ID_SAVE_DOC_PEX, "PEX Document...", {}},
               {ID_SAVE_DOC_NATIVE, "Native File...", {}},
               {ID_SAVE_DOC_IMAGE, "Image File...", {}}}}}},
           {0, "Page Set&up",
            {{0, "Transcript",
              five({ID_TX_PAGESETUP_FULL, ID_TX_PAGESETUP_CONDENSED, ID_TX_PAGESETUP_WORDINDEX, ID_TX_PAGESETUP_COVERPAGE,
                    ID_TX_PAGESETUP_ERRATA})},
             {0, "Document", two(ID_DOC_PAGESETUP_FULL, ID_DOC_PAGESETUP_CONDENSED)}}},
           {0, "Print Pre&view",
            {{0, "Transcript",
              five({ID_TX_PREVIEW_FULL, ID_TX_PREVIEW_CONDENSED, ID_TX_PREVIEW_WORDINDEX, ID_TX_PREVIEW_COVERPAGE,
                    ID_TX_PREVIEW_ERRATA})},
             {0, "Document", two(ID_DOC_PREVIEW_FULL, ID_DOC_PREVIEW_CONDENSED)}}},
           {0, "&Print",
            {{0, "Transcript",
              five({ID_TX_PRINT_FULL, ID_TX_PRINT_CONDENSED, ID_TX_PRINT_WORDINDEX, ID_TX_PRINT_COVERPAGE,
                    ID_TX_PRINT_ERRATA})},
             {0, "Document", two(ID_DOC_PRINT_FULL, ID_DOC_PRINT_CONDENSED)}}},
           {0, "", {}},
           {kCmdBundleProperties, "P&roperties...", {}},
           {0, "", {}},
           {kCmdFileExit, "E&xit", {}}}},
         {0, "&Edit",
          {{ID_EDIT_COPY, "&Copy\tCtrl+C", {}},
           {0, "", {}},
           {ID_FIND, "&Find...\tCtrl+F", {}},
           {ID_FIND_NEXT, "Find &Next\tF3", {}},
           {ID_FIND_PREVIOUS, "Find &Previous\tShift+F3", {}},
           {ID_EDIT_GOTO, "&Go to...\tCtrl+G", {}},
           {0, "", {}},
           {ID_EDIT_PROPERTIES, "P&roperties...\tAlt+Enter", {}}}},
         {0, "&View",
          {{ID_VIEW_WORD_INDEX, "&Word Index", {}},
           {ID_VIDEO_PLAYER, "&Video Player", {}},
           {0, "", {}},
           {kCmdBundleCoverPage, "&Bundle Cover Page...", {}},
           {ID_VIEW_TX_COVERPAGE, "&Transcript Cover Page...", {}},
           {ID_VIEW_ERRATA_SHEET, "&Errata Sheet...", {}},
           {ID_VIEW_SIGNATURE, "&Signature...", {}},
           {0, "", {}},
           {0,
            "&Zoom",
            {{ID_TX_ZOOM_IN, "Zoom &In", {}}, {ID_TX_ZOOM_OUT, "Zoom &Out", {}}, {ID_TX_ZOOM_CUSTOM, "Zoom &Custom", {}}}},
           {0, "Zoom &Image",
            {{ID_IMAGE_BESTFIT, "&Best Fit", {}},
             {ID_IMAGE_FITTOWIDTH, "Fit to &Width", {}},
             {ID_IMAGE_ZOOMIN, "Zoom &In", {}},
             {ID_IMAGE_ZOOMOUT, "Zoom &Out", {}},
             {ID_IMAGE_ZOOM_CUSTOM, "Zoom &Custom...", {}},
             {ID_IMAGE_ACTUAL_SIZE, "&Actual Size", {}}}},
           {0, "&Rotate Image",
            {{ID_IMAGE_ROTATELEFT, "&Left (90 degrees)", {}},
             {ID_IMAGE_ROTATERIGHT, "&Right (90 degrees)", {}},
             {ID_IMAGE_ROTATE180, "&Flip (180 degrees)", {}}}}}},
         {0, "&Tools",
          {{kCmdToolsOptions, "&Options...", {}}, {kCmdScheduleReporter, "&Schedule Court Reporter...", {}}}},
         {0, "&Help", {{kCmdHelpContents, "&Contents...\tF1", {}}, {0, "", {}}, {kCmdHelpAbout, about, {}}}}});

    // The keys are registered apart from the menu texts, so a key named after a tab in a text
    // above has to be changed here as well. A command may have several keys, as Ctrl+C and
    // Ctrl+Insert both copy, and some keys have no menu entry: Ctrl+P runs kCmdFilePrint, which
    // picks the print command of the active tab.
    RegisterAcceleratorResource(kViewerMenuId, {{QKeySequence(Qt::Key_Delete), ID_EDIT_CLEAR},
                                                {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
                                                {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
                                                {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
                                                {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
                                                {QKeySequence(Qt::CTRL | Qt::Key_G), ID_EDIT_GOTO},
                                                {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
                                                {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
                                                {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
                                                {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
                                                {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
                                                {QKeySequence(Qt::CTRL | Qt::Key_O), kCmdFileOpen},
                                                {QKeySequence(Qt::CTRL | Qt::Key_P), kCmdFilePrint},
                                                {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
                                                {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
                                                {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
                                                {QKeySequence(Qt::Key_F1), kCmdHelpContents},
                                                {QKeySequence(Qt::CTRL | Qt::Key_F), ID_FIND},
                                                {QKeySequence(Qt::Key_F3), ID_FIND_NEXT},
                                                {QKeySequence(Qt::SHIFT | Qt::Key_F3), ID_FIND_PREVIOUS},
                                                {QKeySequence(Qt::ALT | Qt::Key_Return), ID_EDIT_PROPERTIES}});
}

// ---- the page kit --------------------------------------------------------------

CViewerPageKit SetViewerPageKit(CViewerPageKit kit)
{
    // Swaps in a kit and hands back the former one, so that a caller can restore it afterwards.
    // The stored kit is moved from and then overwritten at once, so no half-empty kit is left
    // behind. A kit without a create function brings the default back at the next
    // GetViewerPageKit.
    CViewerPageKit before = std::move(PageKit());
    PageKit() = std::move(kit);
    return before;
}

const CViewerPageKit& GetViewerPageKit()
{
    // Only create is tested. When it is empty both functions get their defaults, but a kit that
    // has create and no showRange is left as it is, which is why OpenTranscriptAt tests showRange
    // before calling it.
    if (!PageKit().create) {
        PageKit().create = [](int32_t dataType, const CContentId& id) -> CTabPageWnd* {
            if (dataType == CPubDataTypes::Transcript)
                return new CViewerTxStandInPage(id);
            if (dataType == CPubDataTypes::Document)
                return new CViewerDocPageWnd(id);
            // The default kit knows transcripts and documents; any other data type gets no page.
            return nullptr;
        };
        PageKit().showRange = [](CTabPageWnd& page, const CTranscriptRange& range) {
            auto* standIn = dynamic_cast<CViewerTxStandInPage*>(&page);
            return standIn != nullptr && standIn->ShowRange(range);
        };
    }
    return PageKit();
}

// ---- the consent screen --------------------------------------------------------

int CSignatureConsentDlg::CutHeight(bool hasStatement, bool isSigned)
{
    // How much of the picture's height is not needed. Without a statement 85 goes, signed or not;
    // a statement on an unsigned transcript takes off 51; with both, the whole picture is used.
    // For a picture 299 high the window is 214, 248 or 299 high.
    if (!hasStatement)
        return 85;
    return isSigned ? 0 : 51;
}

// Builds the screen from the transcript's header. The splash text's length serves only to tell
// whether there is a statement; the text itself is read up to its terminating zero. The cut is
// worked out from the header again and not from the other members, so it does not depend on the
// order in which they are declared.
CSignatureConsentDlg::CSignatureConsentDlg(const CTXAuxData& aux, QWidget* parent)
    : CDialog(parent),
      m_bitmap(LoadBitmapResource(kIdbSignatureConsent)),
      m_strStatement(aux.dwSplashTextLen != 0 ? std::string(aux.szSplashText.c_str()) : std::string()),
      m_bSigned((aux.dwFlags & kTXFlagSigned) != 0),
      m_nCut(CutHeight(aux.dwSplashTextLen != 0, (aux.dwFlags & kTXFlagSigned) != 0))
{
    SetDlgCtrlID(kResourceId);
    setWindowTitle(QStringLiteral("Electronic Signature"));
    // Without the picture the screen still works, at 400 by 299 less the cut, with only its texts
    // and buttons.
    const int width = m_bitmap.isNull() ? 400 : m_bitmap.width();
    const int height = (m_bitmap.isNull() ? 299 : m_bitmap.height()) - m_nCut;
    setFixedSize(width, height);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    auto* accept = new QPushButton(QStringLiteral("I Accept"), this);
    accept->setFont(font);
    SetControlId(accept, kAccept);
    // Enter therefore accepts.
    accept->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFont(font);
    // 75 x 23 at (298, 101) and (298, 128), or as large as the font's
    // texts need, the second below the first.
    const QSize button = QSize(75, 23).expandedTo(accept->sizeHint()).expandedTo(cancel->sizeHint());
    // Wide buttons move left to keep 10 pixels free at the edge. In a window 400 wide, a button of
    // 75 gives min(298, 315) = 298, and one of 100 gives min(298, 290) = 290.
    const int left = std::min(298, width - 10 - button.width());
    accept->setGeometry(left, 101, button.width(), button.height());
    // At the usual height of 23 the second button is at max(128, 101 + 23 + 4) = 128; at 30 it
    // moves down to 135, so the two never overlap.
    cancel->setGeometry(left, std::max(128, 101 + button.height() + 4), button.width(), button.height());
    SetControlId(cancel, kCancel);
    // The button's id becomes the dialog's result, which ShowSignatureConsent compares with
    // kAccept.
    connect(accept, &QPushButton::clicked, this, [this] { done(kAccept); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });

    // Where the statement starts: below the consent text when there is one.
    if (m_bSigned) {
        // A measuring pass without a painter. The font, rect and text must be the same as in
        // paintEvent, or the statement would start inside the consent text or too far below it.
        // The 10 is the space between the two.
        m_nStatementTop =
            LayRuledText(nullptr, font, QRect(35, 99, 280 - 35, 204 - 99), QString::fromLatin1(kConsentText)) + 10;
    } else {
        // With no consent text above it, the statement starts at 99, where that text would have
        // started.
        m_nStatementTop = 89 + 10;
    }
    CenterWindowOnScreen(this, parent);
}

void CSignatureConsentDlg::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    QPainter painter(this);
    if (!m_bitmap.isNull()) {
        // The picture is drawn from its top and its lowest part is then drawn again over the
        // window's bottom. With a picture 299 high and a cut of 51 the window is 248 high: the
        // picture's rows 248 to 298 land on 197 to 247, so the rows that belonged there disappear
        // and the bottom edge is kept.
        painter.drawPixmap(0, 0, m_bitmap);
        // The picture's middle band of the cut's height goes.
        if (m_nCut != 0)
            painter.drawPixmap(QRect(0, height() - m_nCut, m_bitmap.width(), m_nCut), m_bitmap,
                               QRect(0, m_bitmap.height() - m_nCut, m_bitmap.width(), m_nCut));
    }
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Has to match the measuring call in the constructor, which placed the statement below this
    // text.
    if (m_bSigned)
        LayRuledText(&painter, font, QRect(35, 99, 280 - 35, 204 - 99), QString::fromLatin1(kConsentText));
    // The statement's column is 225 wide against 245 for the consent text, so it wraps a little
    // earlier.
    if (!m_strStatement.empty())
        LayRuledText(&painter, font, QRect(35, m_nStatementTop, 260 - 35, 103), ToQString(m_strStatement));
}

// ---- the menu bar ----------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CViewerMenuBar, CWindow)
    QV_ON_UPDATE_COMMAND(kCmdFileOpen, OnUpdateFileOpen)
    QV_ON_COMMAND(kCmdFileOpen, OnFileOpen)
    QV_ON_COMMAND_RANGE(kCmdSaveToolbar, kCmdSaveToolbar, OnBundleSave)
    QV_ON_COMMAND_RANGE(kCmdSaveParvex, kCmdSaveParvex, OnBundleSave)
    QV_ON_COMMAND_RANGE(kCmdSaveRariduvuv, kCmdSaveRariduvuv, OnBundleSave)
    QV_ON_COMMAND_RANGE(kCmdSaveSbf, kCmdSaveSbf, OnBundleSave)
    QV_ON_COMMAND_RANGE(kCmdSaveMdb, kCmdSaveMdb, OnBundleSave)
    QV_ON_UPDATE_COMMAND(kCmdSaveToolbar, OnUpdateBundleSave)
    QV_ON_UPDATE_COMMAND(kCmdSaveParvex, OnUpdateBundleSave)
    QV_ON_UPDATE_COMMAND(kCmdSaveRariduvuv, OnUpdateBundleSave)
    QV_ON_UPDATE_COMMAND(kCmdSaveSbf, OnUpdateBundleSave)
    QV_ON_UPDATE_COMMAND(kCmdSaveMdb, OnUpdateBundleSave)
    QV_ON_COMMAND(kCmdScheduleReporter, OnScheduleReporter)
    QV_ON_COMMAND(kCmdBundleProperties, OnBundleProperties)
    QV_ON_UPDATE_COMMAND(kCmdBundleProperties, OnUpdateBundleProperties)
    QV_ON_COMMAND(kCmdToolsOptions, OnToolsOptions)
    QV_ON_COMMAND(kCmdBundleCoverPage, OnViewBundleCoverPage)
    QV_ON_UPDATE_COMMAND(kCmdBundleCoverPage, OnUpdateViewBundleCoverPage)
QV_END_MESSAGE_MAP()

CViewerMenuBar::CViewerMenuBar(QWidget* parent) : TWnd<QMenuBar>(parent)
{
    // A fixed bar: never native, so it is part of the frame everywhere.
    setNativeMenuBar(false);
}

// Opening a file needs no bundle and no page, so the command stays enabled in every state.
void CViewerMenuBar::OnUpdateFileOpen(CCmdUI& ui)
{
    ui.Enable(true);
}

void CViewerMenuBar::OnFileOpen()
{
    if (CViewerMainFrame* frame = MainViewerFrame(this))
        frame->OnFileOpen();
}

// Serves the toolbar's save and four of the menu's formats; the command id alone tells which
// format is meant. An id without a format, or a program without the transcript operations, makes
// it do nothing.
void CViewerMenuBar::OnBundleSave(int id)
{
    const std::optional<BundleSaveFormat> format = BundleSaveFormatOfCommand(id);
    CContentId none;
    cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance();
    if (format && ops != nullptr)
        (void)ops->SaveBundleAs(*format, none, nullptr, true);  // it tells the user itself
}

// These saves need a bundle that came from a package. A current bundle with an empty package name
// keeps them disabled, and so does the absence of the operations object that OnBundleSave calls.
void CViewerMenuBar::OnUpdateBundleSave(CCmdUI& ui)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const bool fromPackage = manager != nullptr && manager->FindCurrentBundle() != nullptr &&
                             !manager->FindCurrentBundle()->GetPTZFileName().empty();
    ui.Enable(fromPackage && cui::CTxOpsUI::GetInstance() != nullptr);
}

void CViewerMenuBar::OnScheduleReporter()
{
    if (CViewerMainFrame* frame = MainViewerFrame(this))
        frame->OnScheduleReporter();
}

void CViewerMenuBar::OnViewBundleCoverPage()
{
    if (CViewerMainFrame* frame = MainViewerFrame(this))
        frame->OnViewBundleCoverPage();
}

// Follows the bundle's own setting: a bundle that does not want its cover page shown has the
// command disabled, as has a frame without a bundle. OpenViewerFile asks the same setting before
// it shows the page by itself.
void CViewerMenuBar::OnUpdateViewBundleCoverPage(CCmdUI& ui)
{
    CPubBundle* bundle = OpenBundle();
    ui.Enable(bundle != nullptr && bundle->GetShowCoverPage());
}

// The window and the rule that enables the command both come from the bundle toolbar's class, so
// the menu has no separate copy of either.
void CViewerMenuBar::OnBundleProperties()
{
    CViewerMainFrame* frame = MainViewerFrame(this);
    CViewerBundleToolbar::ShowBundleProperties(frame, frame);
}

void CViewerMenuBar::OnUpdateBundleProperties(CCmdUI& ui)
{
    ui.Enable(CViewerBundleToolbar::CanShowBundleProperties());
}

void CViewerMenuBar::OnToolsOptions()
{
    if (CViewerMainFrame* frame = MainViewerFrame(this))
        frame->OnToolsOptions();
}

// ---- the frame -----------------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CViewerMainFrame, CBasePubMainFrm)
    QV_ON_UPDATE_COMMAND(kCmdSaveQef, OnUpdateSaveQef)
    QV_ON_COMMAND(kCmdSaveQef, OnSaveQef)
    QV_ON_UPDATE_COMMAND(ID_SAVE_TX_MDB, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_TX_PAGESETUP_FULL, ID_TX_PREVIEW_FULL, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_TX_PREVIEW_CONDENSED, ID_TX_PRINT_FULL, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_TX_PRINT_CONDENSED, ID_TX_PRINT_WORDINDEX, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_DOC_PREVIEW_FULL, ID_DOC_PAGESETUP_CONDENSED, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND_RANGE(ID_TX_ZOOM_IN, ID_TX_ZOOM_CUSTOM, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_CLIP_NEW, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_VIEW_SIGNATURE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_EDIT_PROPERTIES, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_EDIT_COPY, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_VIEW_TX_COVERPAGE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_VIEW_BUNDLE_COVERPAGE, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(ID_VIEW_ERRATA_SHEET, OnUpdateCatchAll)
    QV_ON_UPDATE_COMMAND(kCmdFilePrint, OnUpdateFilePrint)
    QV_ON_COMMAND(kCmdFilePrint, OnFilePrint)
    QV_ON_COMMAND(kCmdHelpAbout, OnHelpAbout)
    QV_ON_COMMAND(kCmdHelpContents, OnHelpContents)
    QV_ON_COMMAND(kCmdFileExit, OnFileExit)
QV_END_MESSAGE_MAP()

CViewerMainFrame::CViewerMainFrame() : m_pAuxData(std::make_unique<CTXAuxData>())
{
    // Has to be done before OnCreateFrame, which looks the menu up by its id.
    RegisterViewerMenuResources();
    // Requests to open a transcript at a place arrive in Consume, which tells them apart by class.
    Subscribe(COpenTxEvent::kType, COpenTxEvent::kCode);
    Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode);
}

// Tears down in a fixed order: pages, then their pending deletions, then the subscriptions; the
// members, the unlocked transcript among them, go after the body. The loop runs over a copy of the
// child list, because destroying a page can change the list itself.
CViewerMainFrame::~CViewerMainFrame()
{
    // The pages go before the unlocked transcript they may read.
    if (GetTabClient() != nullptr)
        for (CWindow* child : std::vector<CWindow*>(GetTabClient()->Children()))
            if (auto* page = dynamic_cast<CTabPageWnd*>(child))
                page->DestroyWindow();
    // Deletions put off to the event loop would run only after the frame's members are gone.
    // Handling them here ends such pages while the transcript they read is still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event may reach Consume once the frame is being taken apart.
    UnsubscribeAll();
}

// Answers the former opener so that a test can put it back. Setting an empty one returns
// OnScheduleReporter to the desktop.
CViewerMainFrame::DesktopOpener CViewerMainFrame::SetDesktopOpenerForTest(DesktopOpener opener)
{
    DesktopOpener before = std::move(Opener());
    Opener() = std::move(opener);
    return before;
}

// The path pages read from, which for a transcript with a password is that of the unprotected copy
// and not the file the user chose. Empty while no lone transcript is held.
std::string CViewerMainFrame::GetLoneTranscriptPath() const
{
    return m_pUnlocked ? m_pUnlocked->Path() : std::string();
}

// The manager supplies the title; before there is one, the product's title stands in. It is called
// when the window is made and at the end of each load, since the title can change with what is
// open.
void CViewerMainFrame::UpdateTitle()
{
    CPublisherAppManager* manager = CPublisherAppManager::ExistingInstance();
    setWindowTitle(ToQString(manager != nullptr ? manager->GetWindowTitle() : std::string(kViewerProductTitle)));
}

// Builds the window in the order base frame, menu bar, toolbar, and answers -1 as soon as one of
// them fails. m_bWindowMade is set only after all of them, so OpenViewerFile does not load into a
// frame that is half made.
int CViewerMainFrame::OnCreateFrame()
{
    if (CBasePubMainFrm::OnCreateFrame() == -1)
        return -1;
    m_pMenuBar = new CViewerMenuBar(this);
    if (!LoadMenuBar(m_pMenuBar, kViewerMenuId, Router())) {
        // The pointer is cleared as well as deleted, because GetCommandRoute puts any menu bar
        // that is not null into the route.
        delete m_pMenuBar;
        m_pMenuBar = nullptr;
        return -1;
    }
    setMenuBar(m_pMenuBar);

    m_pBundleToolbar = new CViewerBundleToolbar(this);
    if (!m_pBundleToolbar->Create())
        return -1;
    m_pBundleToolbar->setWindowTitle(QStringLiteral("Bundle"));
    m_pBundleToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pBundleToolbar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, m_pBundleToolbar);
    AddCommandBar(m_pBundleToolbar);
    // From here on OpenViewerFile loads at once; before this it only remembers the path.
    m_bWindowMade = true;
    UpdateTitle();
    return 0;
}

// The menu bar goes in front of the base class's route, so its handlers come before the frame's
// for a command both maps name, such as the bundle cover page. Until the bar exists the base route
// is used alone.
std::vector<CCmdTarget*> CViewerMainFrame::GetCommandRoute()
{
    std::vector<CCmdTarget*> route = CBasePubMainFrm::GetCommandRoute();
    if (m_pMenuBar != nullptr)
        route.insert(route.begin(), m_pMenuBar);
    return route;
}

// Fills the navigation pane's dock when the docking code asks for its content. It answers 1 when
// it has put a widget in, and 0 for another code or pane, for a dock that already has a widget,
// and once a load has started.
intptr_t CViewerMainFrame::OnDockingPaneNotify(intptr_t code, QDockWidget* pane)
{
    if (code != 1 || m_bLoadStarted || pane == nullptr || pane->widget() != nullptr ||
        ControlId(pane) != kNavigationPaneId)
        return 0;
    CNavigationPane* navigation = GetNavigationPaneWnd();
    // A navigation pane made earlier is put to use again; a new one is made only when the frame
    // has none.
    if (navigation == nullptr) {
        auto* viewerPane = new CViewerNavigationPane(pane);
        if (!viewerPane->Create(pane, this)) {
            // The frame is told of the pane only after Create succeeds, so a failed one can be
            // deleted with nothing pointing to it.
            delete viewerPane;
            return 0;
        }
        navigation = viewerPane;
        SetNavigationPaneWnd(navigation);
    }
    pane->setWidget(navigation);
    return 1;
}

// The entry point for the start-up path and for File Open alike. Without a window it only keeps
// the path. Otherwise it loads, and then shows the cover page if the bundle now open asks for it,
// so the preview appears over a frame that is already filled.
void CViewerMainFrame::OpenViewerFile(const std::string& path)
{
    m_strFileName = path;
    if (!m_bWindowMade)
        return;
    LoadViewerFile();
    CPubBundle* bundle = OpenBundle();
    if (bundle != nullptr && bundle->GetShowCoverPage())
        ShowCoverPage();
}

// The event lives on this call's stack, so a listener may read it while it is being fired but must
// not keep its address.
void CViewerMainFrame::FireNavPaneAction(int32_t panel, int32_t action)
{
    CNavPaneActionEvent event(panel, action);
    event.SetFlag(true);
    Fire(&event);
}

void CViewerMainFrame::LoadViewerFile()
{
    static const char kSignature[] = "void CViewerMainFrame::LoadViewerFile()";
    SDLogPPDebug(kSignature);
    // Set before anything else, as it stops OnDockingPaneNotify from filling a dock from now on.
    m_bLoadStarted = true;
    // The pages show content of the bundle that is about to be replaced, so they go first.
    CloseAllPages();

    const std::string extension = QVFC::LowerExtensionWithoutDot(m_strFileName);
    CBundleManager* manager = Bundles();
    // An unpacked bundle is known by its whole file name, whatever its case: "/cases/Bundle.XML"
    // is taken here, while "/cases/notes.xml" falls through to the message at the end.
    if (extension == "ptz" || QVFC::ToAsciiLower(FileNamePart(m_strFileName)) == "bundle.xml") {
        // Undoes what a lone file left behind: those loaders minimize the navigation pane and pin
        // the workspace, and a bundle needs both back to normal.
        if (GetNavigationPaneWnd() != nullptr && GetNavigationPaneWnd()->IsMinimized())
            OnNavPaneRestore();
        if (GetTabClient() != nullptr)
            GetTabClient()->SetWorkspaceFlags(kWorkspaceFlagsNormal);
        // A large package takes seconds to extract and check: the frame is
        // painted first, and the opening shows its progress; a cancel stops
        // it with nothing open.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // The progress window sets this through the pointer it is given, so the variable has to
        // stay in scope until the window is destroyed.
        int32_t cancelled = 0;
        QDialog* progress = CreateProgressWindow(this, "Opening " + FileNamePart(m_strFileName), &cancelled);
        // Runs inside OpenBundle after each piece of work. Progress is scaled to thousandths, so 3
        // of 12 gives 250, and a total of 0 shows a full bar instead of dividing by zero. Messages
        // are pumped before the flag is read, so that a click on Cancel can set it; answering
        // false stops the opening.
        const auto step = [&](uint64_t done, uint64_t total) {
            ShowProgressWindowStep(progress, total == 0 ? 1000 : int32_t(done * 1000 / total), 1000);
            PumpProgressMessages();
            return cancelled == 0;
        };
        const bool opened = manager != nullptr && manager->OpenBundle(m_strFileName, step);
        // Goes before the report below, so no progress window stands beside a message about a load
        // that has ended.
        DestroyProgressWindow(progress, this);
        // A cancel is the user's own choice and gets no message. Without a manager nothing can
        // have been cancelled, so that case is reported.
        if (!opened && (manager == nullptr || !manager->WasOpenCancelled())) {
            SDLogPPErrorF("Unable to load file %s in CViewerMainFrame::LoadViewerFile() (%s, %d, %s)",
                          m_strFileName.c_str(), "viewerframe", __LINE__, kSignature);
            SDShowReport(BundleOpenFailureText(m_strFileName, manager), kSDMessageBoxOK);
        }
        CPubBundle* bundle = OpenBundle();
        // After a failed or cancelled opening there may be no bundle; it then counts as having
        // neither exhibits nor transcripts, and the panels are still told.
        const bool noExhibits = bundle == nullptr || bundle->GetExhibits().empty();
        const bool noTranscripts = bundle == nullptr || bundle->GetTranscripts().empty();
        // Panel 1 goes with the exhibits and panel 0 with the transcripts, and the exhibits are
        // dealt with first. A bundle with transcripts only fires (1, 1), (0, 0), (0, 3); one with
        // neither fires (1, 1), (0, 0), (0, 1), (1, 0). The later action for a panel follows the
        // earlier, so the two blocks cannot change places freely.
        if (noExhibits) {
            FireNavPaneAction(1, 1);
            FireNavPaneAction(0, 0);
        } else {
            FireNavPaneAction(1, 3);
        }
        if (noTranscripts) {
            FireNavPaneAction(0, 1);
            FireNavPaneAction(1, 0);
        } else {
            FireNavPaneAction(0, 3);
        }
    } else if (extension == "ptx" || extension == "exe" || extension == "pex") {
        std::string folder;
        if (manager != nullptr)
            (void)manager->CloseBundle();  // it always closes
        // The lone file needs a bundle to be listed in, and the old one has just been closed. A
        // failure is logged and the load goes on; the loaders check for a bundle themselves before
        // adding to it.
        if (manager == nullptr || !manager->CreateWorkingFolder(folder))
            SDLogPPErrorF("Unable to load file %s in CViewerMainFrame::LoadViewerFile() (%s, %d, %s)",
                          m_strFileName.c_str(), "viewerframe", __LINE__, kSignature);
        if (extension == "pex")
            LoadDocumentFile();
        else
            LoadTranscriptFile();
    } else if (!m_strFileName.empty()) {
        SDShowReport(NotOpenedFileText(m_strFileName), kSDMessageBoxOK);
    }
    UpdateTitle();
}

// Opens a lone transcript in stages: a readable form, its header, the user's consent where it is
// needed, and then a record in the working bundle and a tab. Each stage can end the load, and the
// bundle is changed only after all the others have passed.
void CViewerMainFrame::LoadTranscriptFile()
{
    // Meant for the opening below only: whether that succeeds, fails or throws, the setting is put
    // back to false before anything else is done with the transcript.
    SetUseReporterSettings(ReadUseReporterSettingsOption());

    // The readable form: the transcript itself, or an unprotected copy in
    // a private folder when it has a password. An earlier one goes first.
    m_pUnlocked.reset();
    // Kept in a local until the opening has succeeded, so after a failure or an exception the
    // member stays empty and GetLoneTranscriptPath answers an empty path.
    auto unlocked = std::make_unique<OpenTranscriptForReading>(GetSessionManager());
    bool opened = false;
    try {
        opened = OpenTranscriptWithPrompt(*unlocked, m_strFileName, this);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDShowReport(e->GetUserString(), kSDMessageBoxOK);
        SetUseReporterSettings(false);
        return;
    }
    // An opening that ends without an exception and without success is reported with the password
    // message, the file's name filled in.
    if (!opened)
        SDShowReport(WithName(kPasswordMessage, m_strFileName), kSDMessageBoxOK);
    SetUseReporterSettings(false);
    if (!opened)
        return;
    m_pUnlocked = std::move(unlocked);

    if (m_pUnlocked->OpenPath() == nullptr)
        return;
    // A new header block each time, so no field of an earlier transcript can show through.
    m_pAuxData = std::make_unique<CTXAuxData>();
    m_pUnlocked->ReadHeader(*m_pAuxData);

    bool openTab = true;
    // Either a splash statement or a signature is reason enough to ask. A transcript with neither
    // opens without the screen.
    if (m_pAuxData->dwSplashTextLen != 0 || (m_pAuxData->dwFlags & kTXFlagSigned) != 0) {
        if (!ShowSignatureConsent(*m_pAuxData)) {
            // A refusal leaves no tab: the flag makes the function return further down, before the
            // transcript is added to the bundle.
            CloseAllPages();
            openTab = false;
        }
    }

    cui::CPubTranscriptInfo info;
    info.SetFromAuxData(*m_pAuxData);
    CPubBundleTranscript record;
    info.CopyToBundleRecord(record, false, true);
    // The header has been read, so the file is closed before the page opens it again by its path.
    // The path and its type are set after the copy from the header, so that they are the values
    // that stay in the record.
    m_pUnlocked->Close();
    record.strPath = m_pUnlocked->Path();
    record.strPathType = "FULL";

    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr || !openTab)
        return;
    // A single transcript leaves little to navigate, so the pane is folded away. LoadViewerFile
    // restores it when a bundle is opened next.
    if (GetNavigationPaneWnd() != nullptr && !GetNavigationPaneWnd()->IsMinimized())
        OnNavPaneMinimize(CNavigationPane::kMinimizedWidth);
    if (GetTabClient() != nullptr)
        GetTabClient()->SetWorkspaceFlags(kWorkspaceFlagsPinned);
    // The record has to be in the bundle before the tab is opened, because OpenTabPage gets the
    // file from the bundle manager by this id.
    bundle->AddTranscript(record);
    OpenTabPage(CPubDataTypes::Transcript, CContentId(0, record.strGuid), false);
    // Listing the file is the viewer's doing and not an edit by the user, so the bundle must not
    // count as changed.
    bundle->SetModified(false);
}

// Reads a lone document's details, describes it as an exhibit of the working bundle and opens its
// tab. Unlike a transcript it needs no readable copy and no consent: the exhibit points straight
// at the chosen file.
void CViewerMainFrame::LoadDocumentFile()
{
    cui::CDocumentData data;
    cui::CPubDocController* documents = cui::CPubDocController::GetInstance();
    if (documents == nullptr || !documents->GetDocumentData(data, m_strFileName)) {
        // The cause is looked for in steps: an error from the file system first, then what the
        // document reader says, and failing both a plain sentence with the name. The reader is
        // asked only when the file itself can be read.
        const int error = FileReadError(m_strFileName);
        // A readable file that is no document says what the reader found.
        const std::string reason = error != 0 ? std::string() : PexReadFailureReason(m_strFileName);
        SDShowReport(error != 0        ? FileReadErrorText(m_strFileName, error)
                     : reason.empty() ? WithName("Unable to open the document %s.", m_strFileName)
                                      : "Unable to open the document " + m_strFileName + ": " + reason + ".",
                     kSDMessageBoxOK);
        return;
    }
    CPubBundleExhibit exhibit;
    // A package without a title is named by its file, so its tab has a name.
    exhibit.strExhibitName = data.strTitle.empty() ? FileNamePart(m_strFileName) : data.strTitle;
    // The title stays empty when the document has none; only the name above falls back to the
    // file's.
    exhibit.strExhibitTitle = data.strTitle;
    exhibit.date = data.date;
    exhibit.SetImage(data.bIsImage);
    // The locator tells the bundle where the exhibit's file is: the path the user chose.
    CPubBundleLocator locator;
    locator.strImageType = "PEX";
    locator.strPath = m_strFileName;
    locator.strPathType = "FULL";
    exhibit.AddLocator(locator);

    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->GetCurrentBundle() : nullptr;
    if (bundle == nullptr)
        return;
    // Comes before OpenTabPage, which can find the file only through an exhibit the bundle already
    // holds. The id is read from the exhibit after this call.
    bundle->AddExhibit(exhibit);
    if (GetNavigationPaneWnd() != nullptr && !GetNavigationPaneWnd()->IsMinimized())
        OnNavPaneMinimize(CNavigationPane::kMinimizedWidth);
    if (GetTabClient() != nullptr)
        GetTabClient()->SetWorkspaceFlags(kWorkspaceFlagsPinned);
    OpenTabPage(CPubDataTypes::Document, CContentId(0, exhibit.strGuid), false);
    bundle->SetModified(false);
}

// Shows a transcript or an exhibit in a tab. Answers true for a new page and also when an open one
// was brought forward; false for an unknown data type, a missing file or a page the frame could
// not take in. A missing file is reported to the user here, so callers need not do it.
bool CViewerMainFrame::OpenTabPage(int32_t dataType, const CContentId& id, bool forceNew)
{
    if (!CPubDataTypes::IsValid(dataType))
        return false;
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const bool transcript = dataType == CPubDataTypes::Transcript;
    NativePath file;
    // Without a manager the path stays empty and the call ends in the message for a missing file.
    if (manager != nullptr)
        file = transcript ? manager->GetTranscriptNativeFile(id) : manager->GetExhibitNativeFile(id);
    const std::string& path = file.native();
    // Tested before the open tabs are searched, so a file that has disappeared is reported even
    // when a tab still shows it.
    if (!QVFC::FileExists(path)) {
        SDShowReport(transcript ? kTranscriptMissingMessage : kDocumentMissingMessage, kSDMessageBoxOK);
        return false;
    }
    // forceNew skips the search and so allows a second tab for the same content.
    if (!forceNew)
        if (IFramePage* open = FindPage(id, dataType)) {
            GetTabClient()->ActivateChild(open->GetPageWindow());
            return true;
        }
    CTabPageWnd* page = GetViewerPageKit().create(dataType, id);
    if (!OpenContent(page))
        return false;
    // Comes after the page is open, since the check writes into the page's header. Damage does not
    // close the page or change the answer.
    if (transcript)
        CheckDamagedTranscript(path, *page);
    return true;
}

std::string CViewerMainFrame::DamagedWarning(const std::string& name, TXFileIntegrity integrity)
{
    return "The transcript file " + name + " is damaged: " + DescribeTranscriptDamage(integrity) + ".";
}

// Starts with a space because it is added directly to the page's title: "Vell" becomes "Vell
// (damaged file: ...)".
std::string CViewerMainFrame::DamagedHeaderNote(TXFileIntegrity integrity)
{
    return " (damaged file: " + DescribeTranscriptDamage(integrity) + ")";
}

// Warns about a transcript whose checksum does not match, in the log, in the tab's header and in a
// message box. A file that cannot be opened for reading gives no warning here.
void CViewerMainFrame::CheckDamagedTranscript(const std::string& path, CTabPageWnd& page)
{
    bool damaged = false;
    TXFileIntegrity integrity{};
    {
        // The block ends the reader before any message box is shown, so the file is not held while
        // the box waits. The two results are copied out for that reason.
        const OpenTranscriptForReading reader(GetSessionManager(), path);
        if (reader.File() == nullptr)
            return;
        damaged = reader.File()->IsDamaged();
        integrity = reader.File()->GetIntegrity();
    }
    if (!damaged)
        return;
    SDLogPPWarn("The transcript file " + path + " fails its checksum; it is shown with a warning.");
    // A page that notes the damage in its header itself keeps its own text.
    if (auto* header = page.findChild<CTabHeaderWnd*>())
        if (QVFC::ToAsciiLower(header->windowTitle().toStdString()).find("damaged") == std::string::npos)
            header->SetTitle(page.GetTitle() + DamagedHeaderNote(integrity));
    // insert tells whether the path is new to the set, so the box appears once per path in the
    // life of the frame. The header note is not limited in this way and goes on each new page.
    if (m_warnedDamaged.insert(path).second)
        SDShowReport(DamagedWarning(page.GetTitle(), integrity), kSDMessageBoxOK);
}

bool CViewerMainFrame::ShowSignatureConsent(const CTXAuxData& aux)
{
    CSignatureConsentDlg dialog(aux, this);
    // Any answer but kAccept is a refusal, whichever way the dialog was ended.
    return dialog.DoModal() == CSignatureConsentDlg::kAccept;
}

// The showing that follows a load. It gives up quietly when the cover page's information cannot be
// written, whereas the menu command goes on to the preview, because there the user has asked for
// it.
void CViewerMainFrame::ShowCoverPage()
{
    CCoverPageInfoFile info;
    CPubBundle* bundle = OpenBundle();
    if (bundle == nullptr || !info.Write(bundle))
        return;
    ShowCoverPreview(*bundle, this);
    // Pairs with Write and has to wait until the modal preview has been closed.
    info.Restore();
}

void CViewerMainFrame::OnViewBundleCoverPage()
{
    CCoverPageInfoFile info;
    CPubBundle* bundle = OpenBundle();
    if (bundle == nullptr)
        return;
    // A failure is logged; the preview then shows the page as it stood.
    (void)info.Write(bundle);
    ShowCoverPreview(*bundle, this);
    info.Restore();
}

// Sorts events by their class, and those of no known class are ignored. Of the option changes only
// kind 8 matters here: it makes the frame read the reporter setting again.
void CViewerMainFrame::Consume(CDrxEvent* event)
{
    if (auto* options = dynamic_cast<COptionsControllerEvent*>(event)) {
        if (options->GetKind() == 8)
            SetUseReporterSettings(ReadUseReporterSettingsOption());
        return;
    }
    if (auto* openTx = dynamic_cast<COpenTxEvent*>(event)) {
        OpenTranscriptAt(openTx->GetContentId(), openTx->GetRange(), openTx->bSelect);
        return;
    }
    if (auto* certificate = dynamic_cast<CTxCertEvent*>(event)) {
        // This event's range is part of the event, so there is always one to show. COpenTxEvent
        // hands over a pointer, which OpenTranscriptAt checks for null.
        OpenTranscriptAt(certificate->GetContentId(), &certificate->GetRange(), certificate->bSelect);
        return;
    }
    if (auto* openItem = dynamic_cast<COpenPaneItemEvent*>(event)) {
        const CContentId id = openItem->GetContentId();
        // Not forced, so choosing an item that is already open brings its tab forward.
        OpenTabPage(openItem->GetDataType(), id, false);
    }
}

// Brings the transcript's tab forward, or has the page kit make one, and then moves it to the
// range. If the frame does not take the new page in, the range is not tried.
void CViewerMainFrame::OpenTranscriptAt(const CContentId& id, const CTranscriptRange* range, bool select)
{
    auto* page = dynamic_cast<CTabPageWnd*>(FindPage(id, CPubDataTypes::Transcript));
    if (page != nullptr) {
        GetTabClient()->ActivateChild(page);
    } else {
        page = GetViewerPageKit().create(CPubDataTypes::Transcript, id);
        if (!OpenContent(page))
            return;
    }
    // Applies to a found page and a new one alike. The kit may have no showRange, and then the
    // page stays where it is.
    if (range != nullptr && GetViewerPageKit().showRange)
        GetViewerPageKit().showRange(*page, *range);
    if (select)
        SDLogPPError("CViewerMainFrame::OpenTranscriptAt - selecting the text is not implemented in this frame.");
}

CTabPageWnd* CViewerMainFrame::GetActivePage() const
{
    return dynamic_cast<CTabPageWnd*>(CBasePubMainFrm::GetActivePage());
}

// Any active page that is not a document page counts as a transcript. When it answers false, id is
// left as the caller had it.
bool CViewerMainFrame::GetActiveTranscriptId(CContentId& id) const
{
    CTabPageWnd* page = GetActivePage();
    if (page == nullptr || page->IsDocumentPage())
        return false;
    id = CContentId(0, page->GetContentIdText());
    return true;
}

// The active tab wins over the navigation pane. With a document in front or no tab at all, the
// pane's selection is used, and when the pane offers none the answer is empty.
std::optional<CContentId> CViewerMainFrame::GetSelectedTranscript()
{
    CContentId active;
    if (GetActiveTranscriptId(active))
        return active;
    auto* pane = dynamic_cast<ISelectedTranscriptSource*>(GetNavigationPaneWnd());
    return pane != nullptr ? pane->GetSelectedTranscript() : std::nullopt;
}

void CViewerMainFrame::OnFileOpen()
{
    CFileDialogNoMFC dialog(true, "", "", 0, kFileFilter, this);
    // A cancelled dialog or an empty path leaves what is open untouched.
    if (dialog.DoModal() == 1 && !dialog.GetPathName().empty())
        OpenViewerFile(dialog.GetPathName());
}

// Finds the address for scheduling a reporter. The default from the settings holds unless the open
// bundle has a better one: for a package the publisher's page, otherwise the page in the first
// transcript's header. An empty value never replaces the default, and the result can still be
// empty.
std::string CViewerMainFrame::GetSchedulingPage()
{
    CCoverPageInfoSettings settings;
    std::string page = settings.GetDefaultSchedulingPage();
    CPubBundle* bundle = OpenBundle();
    if (bundle == nullptr)
        return page;
    if (bundle->GetPTZFileName().empty()) {
        CPubBundleTranscriptSet& set = bundle->GetBundleSet();
        // First has to be called before IsEnd, which then tells whether there was a transcript to
        // return; in an empty set the record means nothing.
        CPubBundleTranscript first = set.First();
        if (!set.IsEnd()) {
            // A session manager for this one reading. It is declared before the reader, which uses
            // it, and so is destroyed after it.
            CBndSessionMgr local;
            CBundleManager* manager = CBundleManager::ExistingInstance();
            const OpenTranscriptForReading reader(
                &local, StoredPath(manager ? manager->GetTranscriptFilePath(CContentId(0, first.strGuid)) : std::string()));
            if (reader.File() != nullptr) {
                CTXAuxData aux;
                reader.ReadHeader(aux);
                // A header without a page leaves the default in place.
                if (aux.szCompanySchedulePage.c_str()[0] != '\0')
                    page = aux.szCompanySchedulePage.c_str();
            }
        }
    } else if (!bundle->GetPublisher().strSchedulingPage.empty()) {
        page = bundle->GetPublisher().strSchedulingPage;
    }
    return page;
}

// Hands on the address only if it is set and is an http or https one; in the other cases the user
// gets a message and nothing is opened.
void CViewerMainFrame::OnScheduleReporter()
{
    const std::string page = GetSchedulingPage();
    // Neither the settings nor the bundle name a page: the command says so
    // rather than doing nothing.
    if (page.empty()) {
        SDShowReport("No scheduling page is set.", kSDMessageBoxOK);
        return;
    }
    // The address comes from the data: only a web address is handed on.
    if (!IsWebAddress(page)) {
        SDLogPPWarn("Schedule Court Reporter: \"" + page + "\" is not an http or https address; not opened.");
        SDShowReport("The scheduling page \"" + page + "\" is not a web address.", kSDMessageBoxOK);
        return;
    }
    // An opener set by a test gets the address in place of the desktop, so no browser starts.
    if (Opener())
        Opener()(page);
    else
        OpenWithDesktop(page);
}

// This format is offered for a bundle with exactly one transcript: none or two keep it disabled,
// and so does a missing operations object.
void CViewerMainFrame::OnUpdateSaveQef(CCmdUI& ui)
{
    CPubBundle* bundle = OpenBundle();
    ui.Enable(bundle != nullptr && bundle->GetTranscripts().size() == 1 && cui::CTxOpsUI::GetInstance() != nullptr);
}

void CViewerMainFrame::OnSaveQef()
{
    CContentId none;
    if (cui::CTxOpsUI* ops = cui::CTxOpsUI::GetInstance())
        (void)ops->SaveBundleAs(BundleSaveFormat::Qef, none, nullptr, false);  // it tells the user itself
}

// Answers the full-sized print command that suits the active tab, or 0 when no tab is open. Both
// handlers below read 0 as nothing to print.
int CViewerMainFrame::GetActivePagePrintCommand() const
{
    CTabPageWnd* page = GetActivePage();
    if (page == nullptr)
        return 0;
    return page->IsDocumentPage() ? kCmdPrintDocument : kCmdPrintTranscript;
}

void CViewerMainFrame::OnUpdateFilePrint(CCmdUI& ui)
{
    // As the tab's own Print says: a page that cannot print yet keeps the
    // key disabled too.
    const int id = GetActivePagePrintCommand();
    // Asks the router for the state of the tab's own command. If nothing has set that state, it
    // counts as disabled.
    ui.Enable(id != 0 && Router().UpdateCommand(id).Enabled().value_or(false));
}

// Runs the tab's command through the router, so Ctrl+P and the menu's full-sized print reach the
// same handler.
void CViewerMainFrame::OnFilePrint()
{
    if (const int id = GetActivePagePrintCommand())
        Router().RunCommand(id);
}

void CViewerMainFrame::OnHelpAbout()
{
    CViewerAboutBoxDlg dialog(this);
    dialog.DoModal();
}

void CViewerMainFrame::OnToolsOptions()
{
    CDisplayOptionsWizard sheet;
    const int answer = sheet.DoModal();
    // The pages are applied only after OK or Finish; any other way out leaves the options as they
    // were.
    if (answer == CDisplayOptionsWizard::kIdOk || answer == CDisplayOptionsWizard::kIdFinish)
        sheet.ApplyPages();
}

void CViewerMainFrame::OnHelpContents()
{
    ShowHelpTopic(1);
}

void CViewerMainFrame::OnFileExit()
{
    // Goes through the window's ordinary close event, as the title bar's button does, so what that
    // event handles also happens for File Exit.
    close();
}
