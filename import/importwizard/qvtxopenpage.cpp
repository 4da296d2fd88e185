/*
 * Lets the user name the files to import and the options to apply, then checks them and starts the
 * import. Typing, browsing, a dropped file or a given path all end in the wizard's list of
 * sources, which OnNext completes from the path box when it is empty and CheckSources works
 * through by kind. The kind found for the path also decides which option boxes can be used and
 * what they start with. The boxes and m_options are two copies of the same values, and UpdateData
 * moves them one way or the other. The option controls must exist before the values can be shown
 * or read.
 */
#include "import/importwizard/qvtxopenpage.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "import/importwizard/helptopics.h"
#include "import/importwizard/timeddelaybutton.h"
#include "import/importwizard/txversionlimit.h"
#include "import/importwizard/txwizard.h"
#include "adapters/ui/modal.h"
#include "widgets/signaturewarning.h"
#include "shellbase/helpers.h"
#include "util/messagebox.h"
#include "util/pathfs.h"
#include "util/ui/qttext.h"
#include "util/xdirectory.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>

#include <cstdlib>

namespace {

constexpr uint32_t kPathChars = 260;
// The name buffer of the file dialog: its room bounds the names it hands
// back, as the one the dialog was given.
constexpr size_t kFileDialogNameRoom = 655359;

// Long steps show the wait cursor for their whole run.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Copying is
    // ruled out because a copy would restore a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

const char* const kQvNotice[4] = {
    "This transcript has not been signed electronically. Harl Quovella cannot verify the authenticity of unsigned "
    "transcripts. Harl Quovella's title bar will indicate the transcript is unsigned. ",
    "Ask your court reporter to authenticate transcripts with Sandorian Parvex Signatures, thereby enabling Harl "
    "Quovella to verify that",
    "the transcript has not been altered in any way since its signing, thus eliminating the need to compare "
    "designations to hardcopy transcript archives.",
    "To learn more about Sandorian Parvex Signatures visit ",
};

// Where the path box starts for a stored (or default) folder: that folder,
// else the nearest folder above it that exists (a folder since removed, a
// documents folder never made), else the home folder; empty stays empty.
std::string ExistingStartFolder(std::string folder)
{
    if (folder.empty())
        return folder;
    while (!folder.empty()) {
        // Trailing separators would make the next cut remove nothing but the separator. A lone one
        // is kept, since it is the root.
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        if (pathfs::FolderExists(StoredPath(folder)))
            return folder;
        const size_t cut = folder.find_last_of("/\\");
        // The root has no parent. Without the size test "/" would be cut to "/" again and the loop
        // would not end.
        if (cut == std::string::npos || folder.size() == 1)
            break;
        // "/home/u/gone/x" becomes "/home/u/gone", then "/home/u". For "/gone" the cut is at 0,
        // and one character is kept so that the root itself is tried.
        folder.erase(cut == 0 ? 1 : cut);
    }
    const char* home = std::getenv("HOME");
    // HOME can be unset, and getenv then returns null; the result is empty, as it is when the home
    // folder does not exist.
    return home != nullptr && pathfs::FolderExists(StoredPath(std::string(home))) ? std::string(home) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- CTxImportFileDlg

CTxImportFileDlg::CTxImportFileDlg(bool update, QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter)
    : CSpecialSelectFileDlg(parent, caption, directory, filter), m_bUpdate(update)
{
}

CTxImportFileDlg::~CTxImportFileDlg() = default;

// Decides from the name now in the dialog whether several files may be chosen; an update run takes
// one file whatever the name.
bool CTxImportFileDlg::AllowMultiSelect()
{
    SDLOG_DEBUG("virtual int __thiscall CTxImportFileDlg::AllowMultiSelect(void)");
    if (m_bUpdate)
        return false;
    QString name;
    // fileNameEdit is the name box of Qt's own dialog. Where that child is not found, as with a
    // native dialog, the first selected file stands in for it.
    if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name = edit->text();
    else if (!selectedFiles().isEmpty())
        name = selectedFiles().front();
    const std::string text = FromQString(name);
    const bool allow = AllowMultiSelectFor(false, text);
    // Searched in the file name and not in the whole path, so that a dot in a folder's name is not
    // taken for an extension. The extension only goes into the log; the answer is already settled.
    const size_t dot = FileNameOfPath(text).rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : FileNameOfPath(text).substr(dot + 1);
    SDLogPPDebugF("Ext: %s\tImportFileDlg %d", QVFC::ToAsciiLower(extension).c_str(), __LINE__);
    SDLogPPDebugF("%s\tImportFileDlg %d", allow ? "Allow MultiSelect" : "*** NO MultiSelect", __LINE__);
    return allow;
}

// ---------------------------------------------------------------- CQvTxOpenPage

CQvTxOpenPage::CQvTxOpenPage(int browseFlag, bool update) : CTXOpenPage(browseFlag, update) {}

CQvTxOpenPage::~CQvTxOpenPage() = default;

// Makes the option controls in both modes and only shows them in an update run, so the rest of the
// page can read and set them without asking for the mode.
void CQvTxOpenPage::CreateOptionControls()
{
    const bool update = m_bUpdate;
    if (update) {
        m_pLine = new QFrame(this);
        m_pLine->setFrameShape(QFrame::HLine);
        m_pLine->setFrameShadow(QFrame::Sunken);
        PlaceControl(m_pLine, 0, 12, 38, 273, 1);
        m_pCaption = new QLabel(QStringLiteral("Update Options "), this);
        PlaceControl(m_pCaption, 0, 12, 34, 52, 8);
        // The caption covers the line where it stands, as a group's title.
        m_pCaption->setAutoFillBackground(true);
        m_pCaption->raise();
    }
    // Template 1468 shows the options in one column; 333 keeps them hidden
    // in two.
    struct Place {
        int x, y, w;
    };
    // Picks one of two positions: the summary box, for example, stands at 22, 110 in an update run
    // and at 137, 104 otherwise.
    auto at = [update](Place shown, Place hidden) { return update ? shown : hidden; };

    m_pReplaceText = new QCheckBox(QStringLiteral("Replace existing text with &new text"), this);
    Place p = at({22, 47, 125}, {22, 78, 125});
    PlaceControl(m_pReplaceText, kIdOpenReplaceText, p.x, p.y, p.w, 10);
    m_pExhibits = new QCheckBox(QStringLiteral("Import e&xhibits"), this);
    p = at({22, 60, 61}, {22, 91, 61});
    PlaceControl(m_pExhibits, kIdOpenExhibits, p.x, p.y, p.w, 10);
    m_pAnnotations = new QCheckBox(QStringLiteral("Import &Annotations"), this);
    p = at({22, 73, 75}, {22, 104, 75});
    PlaceControl(m_pAnnotations, kIdOpenAnnotations, p.x, p.y, p.w, 10);
    m_pAnnotationsAdd = new QRadioButton(QStringLiteral("Add to &existing Annotations"), this);
    p = at({40, 86, 101}, {40, 117, 101});
    PlaceControl(m_pAnnotationsAdd, kIdOpenAnnotationsAdd, p.x, p.y, p.w, 10);
    m_pAnnotationsReplace = new QRadioButton(
        update ? QStringLiteral("&Replace existing Annotations") : QStringLiteral("Repla&ce existing Annotations"), this);
    p = at({40, 98, 107}, {40, 129, 107});
    PlaceControl(m_pAnnotationsReplace, kIdOpenAnnotationsReplace, p.x, p.y, p.w, 10);
    m_pSummary = new QCheckBox(QStringLiteral("Import &Summary"), this);
    p = at({22, 110, 66}, {137, 104, 66});
    PlaceControl(m_pSummary, kIdOpenSummary, p.x, p.y, p.w, 10);
    m_pSummaryAdd = new QRadioButton(QStringLiteral("A&dd to existing Summary"), this);
    p = at({40, 123, 93}, {155, 117, 93});
    PlaceControl(m_pSummaryAdd, kIdOpenSummaryAdd, p.x, p.y, p.w, 10);
    m_pSummaryReplace = new QRadioButton(QStringLiteral("Re&place existing Summary"), this);
    p = at({40, 135, 99}, {155, 129, 99});
    PlaceControl(m_pSummaryReplace, kIdOpenSummaryReplace, p.x, p.y, p.w, 10);

    // Each pair of radios is a group of its own.
    auto* annotations = new QButtonGroup(this);
    // All four radio buttons have the same parent, and Qt would treat them as one exclusive set:
    // choosing a summary mode would clear the annotation mode.
    annotations->addButton(m_pAnnotationsAdd, 0);
    annotations->addButton(m_pAnnotationsReplace, 1);
    auto* summary = new QButtonGroup(this);
    summary->addButton(m_pSummaryAdd, 0);
    summary->addButton(m_pSummaryReplace, 1);

    for (QWidget* option : {static_cast<QWidget*>(m_pReplaceText), static_cast<QWidget*>(m_pExhibits),
                            static_cast<QWidget*>(m_pAnnotations), static_cast<QWidget*>(m_pAnnotationsAdd),
                            static_cast<QWidget*>(m_pAnnotationsReplace), static_cast<QWidget*>(m_pSummary),
                            static_cast<QWidget*>(m_pSummaryAdd), static_cast<QWidget*>(m_pSummaryReplace)})
        option->setVisible(update);

    // textChanged also comes when the program sets the text, textEdited only when the user types.
    // Enabling must follow both, but only typing may throw away the list of sources, or OnBrowse
    // would lose its files on filling the box.
    connect(m_pPath, &QLineEdit::textChanged, this, [this] { UpdateOptionControls(); });
    connect(m_pPath, &QLineEdit::textEdited, this, [this] { OnPathEdited(); });
    // clicked comes from the user and not from setChecked, so code that sets the boxes must call
    // UpdateOptionControls itself, as SetDefaultOptions does.
    connect(m_pAnnotations, &QCheckBox::clicked, this, [this] { OnOptionClicked(); });
    connect(m_pSummary, &QCheckBox::clicked, this, [this] { OnOptionClicked(); });
}

// Gives derived pages access to the controls by their id. The result is null for an unknown id, so
// callers must test it.
QAbstractButton* CQvTxOpenPage::GetOptionControl(int id) const
{
    switch (id) {
    case kIdOpenReplaceText: return m_pReplaceText;
    case kIdOpenExhibits: return m_pExhibits;
    case kIdOpenAnnotations: return m_pAnnotations;
    case kIdOpenAnnotationsAdd: return m_pAnnotationsAdd;
    case kIdOpenAnnotationsReplace: return m_pAnnotationsReplace;
    case kIdOpenSummary: return m_pSummary;
    case kIdOpenSummaryAdd: return m_pSummaryAdd;
    case kIdOpenSummaryReplace: return m_pSummaryReplace;
    default: return nullptr;
    }
}

// With save the boxes are read into m_options, otherwise m_options is shown in the boxes. Before
// the controls are made there is nothing to move, and that counts as success. Disabled and hidden
// boxes are read like the others.
bool CQvTxOpenPage::UpdateData(bool save)
{
    if (!m_pReplaceText)
        return true;
    if (save) {
        m_options.replaceText = m_pReplaceText->isChecked() ? 1 : 0;
        m_options.importExhibits = m_pExhibits->isChecked() ? 1 : 0;
        m_options.importAnnotations = m_pAnnotations->isChecked() ? 1 : 0;
        // Reading the replace button is enough: mode 1 is replace, and 0 stands for add.
        m_options.annotationMode = m_pAnnotationsReplace->isChecked() ? 1 : 0;
        m_options.importSummary = m_pSummary->isChecked() ? 1 : 0;
        m_options.summaryMode = m_pSummaryReplace->isChecked() ? 1 : 0;
    } else {
        m_pReplaceText->setChecked(m_options.replaceText != 0);
        m_pExhibits->setChecked(m_options.importExhibits != 0);
        m_pAnnotations->setChecked(m_options.importAnnotations != 0);
        (m_options.annotationMode ? m_pAnnotationsReplace : m_pAnnotationsAdd)->setChecked(true);
        m_pSummary->setChecked(m_options.importSummary != 0);
        (m_options.summaryMode ? m_pSummaryReplace : m_pSummaryAdd)->setChecked(true);
    }
    return true;
}

bool CQvTxOpenPage::InitPage()
{
    m_nOptionClick = 0;
    UpdateData(false);
    m_pOptions->hide();
    m_pLogging->hide();
    m_pFindSections->hide();

    CTXImportWizard* wizard = GetTxWizard();
    // The index counts from 1, as RunFileDialog expects, so the default is the first file type.
    GetInt("FilterIndex", m_nFilterIndex, 1);
    if (wizard) {
        int32_t keepLog = 0;
        GetInt("KeepLog", keepLog, 0);
        wizard->m_bKeepLog = keepLog != 0;
        // The default log path below is built from the common folders, so they have to be set up
        // first.
        InitCommonFolders();
        const std::string defaultLog = GetCommonFolders().sharedAppData + "ingrelog.log";
        GetString("LogFileName", wizard->m_strLogFile, defaultLog.c_str(), kPathChars);
        // The wizard reaches the page for the notice and the path box.
        QPointer<CQvTxOpenPage> self(this);
        // The wizard keeps these functions and may call them when the page is gone. The guarded
        // pointer is null by then: the notice is skipped, the path reads as empty and a new text
        // is ignored.
        wizard->m_notifyNotSigned = [self](bool& notice) {
            if (self)
                self->ShowUnsignedNotice(notice);
        };
        wizard->SetOpenPagePathAccess([self] { return self ? FromQString(self->m_pPath->text()) : std::string(); },
                                      [self](const std::string& text) {
                                          if (self)
                                              self->m_pPath->setText(ToQString(text));
                                      });
    }
    m_pPath->setFocus();
    return false;
}

// Runs when the wizard comes forward to this page: it drops the previous run's sources, takes over
// a dropped file or else a given path, and fills the path box with the folder used last.
bool CQvTxOpenPage::OnNextEntry()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return false;
    // The clean-up has to come before the clear, while the list still holds the records.
    wizard->CleanUpSources();
    wizard->m_sources.clear();

    if (wizard->HasDroppedFiles()) {
        wizard->UseDroppedFile();
    } else if (!wizard->m_strGivenPath.empty()) {
        STXImportSource given;
        given.strSourcePath = wizard->m_strGivenPath;
        given.strFileName = FileNameOfPath(given.strSourcePath);
        wizard->m_sources.push_back(given);
        wizard->UseGivenPath();
        // A given path is good for one entry; left in place, it would be entered again the next
        // time the page comes up.
        wizard->m_strGivenPath.clear();
    }

    m_nOptionClick = 0;
    if (QWidget* viewAscii = wizard->GetViewAsciiButton())
        viewAscii->hide();
    InitCommonFolders();
    std::string folder;
    GetString("OpenPath", folder, GetCommonFolders().personalDocuments.c_str(), kPathChars);
    // Setting the text in code does not count as typing, so a source entered above stays in the
    // list. The change still reaches UpdateOptionControls.
    m_pPath->setText(ToQString(OpenPathForDisplay(ExistingStartFolder(folder))));
    m_pPath->setCursorPosition(static_cast<int>(m_pPath->text().size()));
    if (CTimedDelayButton* back = wizard->GetBackButton())
        back->Enable(false);
    return true;
}

// Coming back from a later page drops the sources those pages worked on, so the next Next builds
// its list anew from the path box.
bool CQvTxOpenPage::OnBackTo()
{
    if (CTXImportWizard* wizard = GetTxWizard()) {
        wizard->CleanUpSources();
        wizard->m_sources.clear();
        if (QWidget* viewAscii = wizard->GetViewAsciiButton())
            viewAscii->hide();
    }
    return true;
}

bool CQvTxOpenPage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportOpenUpdateHelpTopic : kImportOpenHelpTopic);
    return true;
}

// A path the user types replaces what a refused Next had put in the list:
// otherwise the list's old records would stand for the new text.
//
// A typed path that names a file of another kind gets that kind's option
// values, as a file chosen with Browse does: otherwise a typed transcript
// of kind 1 leaves every update option off and disabled, and Next can
// only refuse it.
void CQvTxOpenPage::OnPathEdited()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return;
    // The list belongs to the pages after this one once the wizard has
    // moved on: a change to the box out of sight is no choice of the user's.
    if (wizard->GetCurrentPage() != this)
        return;
    wizard->m_sources.clear();
    const std::string text = FromQString(m_pPath->text());
    const int32_t kind = text.empty() ? -1 : wizard->DetectSourceKind(text);
    // Defaults are set only when the kind differs from the last one typed, so the user's own ticks
    // survive while a path of the same kind is being edited. A half-typed path that gives -1 does
    // not reset m_nTypedKind: going from one kind 1 file to another through such text leaves the
    // boxes alone.
    if (kind >= 0 && kind != m_nTypedKind) {
        m_nTypedKind = kind;
        SetDefaultOptions();
    }
}

void CQvTxOpenPage::OnOptionClicked()
{
    m_nOptionClick = 1;
    UpdateOptionControls();
    m_nOptionClick = 0;
}

// Only enables and disables; the ticks stay as they are. It hangs on the path box's changes and
// therefore returns quietly when the controls or the wizard are not there.
void CQvTxOpenPage::UpdateOptionControls()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!m_pReplaceText || !wizard)
        return;
    const std::string text = FromQString(m_pPath->text());
    const int32_t kind = OptionKind(text.empty() ? -1 : wizard->DetectSourceKind(text), m_nFilterIndex);
    const STXOptionEnabling enabling = OptionEnablingForKind(kind);
    // For a kind without known rules the four boxes keep the state they had.
    if (enabling.known) {
        m_pReplaceText->setEnabled(enabling.replaceText);
        m_pExhibits->setEnabled(enabling.importExhibits);
        m_pAnnotations->setEnabled(enabling.importAnnotations);
        m_pSummary->setEnabled(enabling.importSummary);
    }
    // The add and replace buttons follow the tick of their box, so this must run again whenever
    // the tick changes.
    m_pAnnotationsAdd->setEnabled(m_pAnnotations->isChecked());
    m_pAnnotationsReplace->setEnabled(m_pAnnotations->isChecked());
    m_pSummaryAdd->setEnabled(m_pSummary->isChecked());
    m_pSummaryReplace->setEnabled(m_pSummary->isChecked());
}

void CQvTxOpenPage::SetDefaultOptions()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return;
    const std::string text = FromQString(m_pPath->text());
    const int32_t kind = OptionKind(text.empty() ? -1 : wizard->DetectSourceKind(text), m_nFilterIndex);
    // The order matters: the defaults go into m_options, then into the boxes, and last the
    // enabling, which reads the ticks just set. Whatever the user had ticked is overwritten.
    SetDefaultOptionsForKind(kind, m_options);
    UpdateData(false);
    UpdateOptionControls();
}

// Shows the dialog and adds the chosen files to paths. filterIndex counts from 1 both ways; on
// cancel neither it nor paths is changed.
bool CQvTxOpenPage::RunFileDialog(const std::string& folder, const std::string& title, const std::string& filter,
                                  int32_t& filterIndex, std::vector<std::string>& paths)
{
    CTXImportWizard* wizard = GetTxWizard();
    CTxImportFileDlg dialog(wizard && wizard->IsUpdateMode(), this, ToQString(title), ToQString(folder),
                            ToQString(FileDialogFilterFrom(filter)));
    // The dialog lists the user's files: it offers no renaming or deleting.
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = dialog.nameFilters();
    // The index comes from the settings and may lie outside the present list of file types; the
    // dialog then keeps its own first choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    dialog.selectFile(QString());
    dialog.SetMultiSelect(dialog.AllowMultiSelect());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    // indexOf gives -1 when the selected type is not in the list, and the old index is then kept.
    filterIndex = chosen >= 0 ? chosen + 1 : filterIndex;
    size_t room = kFileDialogNameRoom;
    for (const QString& file : dialog.selectedFiles()) {
        const std::string path = FromQString(file);
        // Each path takes its length plus one for its end mark. Paths of 99 bytes take 100 each,
        // so 6553 of them fit into 655359. The first one that does not fit ends the list, even if
        // a later one would.
        if (path.size() + 1 > room)
            break;
        room -= path.size() + 1;
        paths.push_back(path);
    }
    return true;
}

void CQvTxOpenPage::OnBrowse()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return;
    // Cleared before the dialog opens, so after a cancel the list is empty and Next goes by the
    // text in the path box.
    wizard->m_sources.clear();
    std::string start;
    std::string title;
    std::string filter;
    int32_t filterIndex = 1;
    {
        // The block ends the wait cursor before the dialog comes up.
        WaitCursor wait;
        start = BrowseStartText(FromQString(m_pPath->text()));
        // The start folder: the text itself when it names a folder, else its
        // folder part; the dialog starts without a name.
        if (start.empty() || !IsDirectory(start)) {
            // "/home/u/a.ptx" gives "/home/u/" with its separator kept; a bare name has no folder
            // part and gives an empty start.
            const size_t last = start.find_last_of("\\/");
            start = last == std::string::npos ? std::string() : start.substr(0, last + 1);
        }
        title = std::string("Browse for Transcript File") + "s";
        filter = wizard->GetFileFilter();
        GetInt("FilterIndex", filterIndex, 1);
    }
    std::vector<std::string> paths;
    if (!RunFileDialog(start, title, filter, filterIndex, paths) || paths.empty())
        return;
    for (const std::string& path : paths) {
        STXImportSource source;
        source.strSourcePath = path;
        source.strFileName = FileNameOfPath(path);
        wizard->m_sources.push_back(source);
    }
    // The box and the filter index are both set before SetDefaultOptions, which works out the kind
    // from them. The list filled above stays, since this is not typing.
    m_pPath->setText(ToQString(PathBoxTextFor(wizard->m_sources)));
    m_nFilterIndex = filterIndex;
    // A failed write only costs the remembered file type, so the files chosen are still used.
    if (!WriteInt("FilterIndex", filterIndex))
        MessageBoxF("The file type chosen could not be remembered: the settings could not be written.");
    SetDefaultOptions();
}

std::string CQvTxOpenPage::NoticeText(int index) const
{
    // An index outside 0 to 3 gives an empty text and no read past the array.
    return index >= 0 && index < 4 ? kQvNotice[index] : std::string();
}

void CQvTxOpenPage::ShowUnsignedNotice(bool& notice)
{
    CSignatureWarningDlg dialog(this);
    for (int i = 0; i < 4; ++i)
        dialog.SetLineText(i, NoticeText(i));
    dialog.DoModal();
    // Turned off through the caller's reference, so that one Next shows the notice once at most,
    // however many steps ask for it.
    notice = false;
}

void CQvTxOpenPage::ShowPendingError() { XErrShowMessage(); }

bool CQvTxOpenPage::OnNext()
{
    CTXImportWizard* wizard = GetTxWizard();
    if (!wizard)
        return false;
    WaitCursor wait;
    // The boxes must be read first, because CheckSources takes the update flags from m_options.
    UpdateData(true);
    CTxImportDataList& sources = wizard->m_sources;
    // Files from Browse, a drop or a given path are already listed and are used as they stand.
    // Otherwise the text becomes the one source, even when it is empty, so CheckSources can count
    // on a first record.
    if (sources.empty()) {
        STXImportSource typed;
        typed.strSourcePath = FromQString(m_pPath->text());
        typed.strFileName = FileNameOfPath(typed.strSourcePath);
        sources.push_back(typed);
    }
    wizard->m_bMultipleFiles = sources.size() != 1;
    return CheckSources();
}

// Checks the first source, and for a single one also runs the import step its kind needs. True
// lets the wizard go on; on false the page stays. When several files were chosen, the others are
// not looked at here.
bool CQvTxOpenPage::CheckSources()
{
    CTXImportWizard* wizard = GetTxWizard();
    CTxImportDataList& sources = wizard->m_sources;
    const bool several = wizard->m_bMultipleFiles;
    const bool update = wizard->IsUpdateMode();
    bool notice = true;
    GetBool("NotifyNotSigned", notice, true);
    auto showNotice = [this, &notice] {
        if (notice)
            ShowUnsignedNotice(notice);
    };
    // A read step's refusal is in the error state.
    auto read = [this](bool ok) {
        // Passes the result through, so that a step can be run, its error shown and its answer
        // returned in one expression.
        if (!ok)
            ShowPendingError();
        return ok;
    };

    // A copy and not a reference: opening a package or resizing the list below can replace the
    // first record or move the whole list, and the path is still needed afterwards.
    const std::string path = sources[0].strSourcePath;
    int32_t kind = wizard->DetectSourceKind(path);
    sources[0].nKind = kind;
    wizard->m_nRunKind = kind;
    if (kind == -1) {
        XErrSetError("WZM_INVALIDENVELOPE", InvalidSourceText(path, sources[0].strFileName).c_str());
        ShowPendingError();
        return false;
    }
    {
        XFile file;
        if (!file.Open(path, kXFileModeRead | kXFileShareDenyWrite)) {
            ShowPendingError();
            return false;
        }
        (void)file.Close();  // opened only to see that it can be read; nothing was written
    }
    // Reached only when the file could be opened, so the folder of an unreadable file is not
    // remembered. Unlike the file type in OnBrowse, a failed write here refuses the Next.
    if (!WriteString("OpenPath", OpenPathFolderOf(path))) {
        MessageBoxF("The folder %s could not be remembered: the settings could not be written.",
                    OpenPathFolderOf(path).c_str());
        return false;
    }
    if (kind == 14) {
        XErrSetError("WZM_INVALIDENVELOPE", kPcfRefusalText);
        ShowPendingError();
        return false;
    }
    uint32_t flags = sources[0].dwFlags;
    // The flags are worked on in a local and stored before the result is tested, so the record has
    // them even when the choice is refused.
    const bool optionsOk = OptionFlagsFor(update, m_options, flags);
    sources[0].dwFlags = flags;
    if (!optionsOk) {
        MessageBoxF("%s", kNoUpdateOptionText);
        return false;
    }

    bool fromPackage = false;
    if (kind == 3) {
        fromPackage = true;
        std::string package = path;
        // The package is opened into the same list, so after this call the first record is
        // whatever the package put there. That is why the list is tested for being empty next.
        if (!wizard->OpenBundlePackage(package, sources))
            return read(false);
        if (sources.empty()) {
            XErrSetError("WZM_INVALIDENVELOPE", ("The file " + FileNameOfPath(path) + " holds no bundle.").c_str());
            return read(false);
        }
        // From here on the package counts as kind 16. The local, the run's kind and the record are
        // changed together, and the bundle check below then applies to it.
        kind = 16;
        wizard->m_nRunKind = 16;
        sources[0].nKind = 16;
    }

    if (kind == 2 || kind == 16) {
        const STXBundleCheck check = CheckImportBundle(sources[0].strSourcePath, update, fromPackage,
                                                       wizard->m_strUpdateGuid, wizard->m_strUpdateName);
        switch (check.result) {
        case EBundleCheck::kBadBundle:
        case EBundleCheck::kOldExhibits:
            sources[0].strStatus = "BADBUNDLE";
            MessageBoxF("%s", check.message.c_str());
            return false;
        case EBundleCheck::kNoMatch: {
            MessageBoxF("%s", check.message.c_str());
            // Posted: the wizard closes after this Next has returned.
            QPointer<CTXImportWizard> target(wizard);
            QTimer::singleShot(0, wizard, [target] {
                if (target)
                    target->SendCommand(kIdWizCancel);
            });
            return false;
        }
        case EBundleCheck::kTooMany:
            MessageBoxF("%s", check.message.c_str());
            return false;
        case EBundleCheck::kOk: break;
        }
        // The first record stays the bundle itself and each transcript gets one after it: one
        // record and three transcripts make four. The new records are empty; only the single
        // transcript of an update run is filled in here.
        sources.resize(sources.size() + static_cast<size_t>(check.transcriptCount));
        if (update && check.transcriptCount == 1) {
            // The run's kind now differs from the record's, which stays 2 or 16; the test for the
            // notice just below relies on this.
            if (check.matched)
                wizard->m_nRunKind = 3;
            sources[1].strSourcePath = check.transcriptPath;
            sources[1].strFileName = FileNameOfPath(check.transcriptPath);
            sources[0].strGuid = check.transcriptGuid;
            sources[1].strGuid = check.transcriptGuid;
            if (wizard->m_nRunKind == 3)
                showNotice();
            return read(wizard->ImportSource(sources[1], notice, false));
        }
    }

    // With several files no import step runs here; the notice depends on the kind of the first
    // file alone.
    if (several) {
        if (kind == 5)
            showNotice();
        return true;
    }
    switch (kind) {
    // No notice is shown beforehand; whether it is still due goes along to ImportSource.
    case 1: return read(wizard->ImportSource(sources[0], notice, false));
    case 4:
    case 6: showNotice(); return read(wizard->ImportSource(sources[0], notice, false));
    case 15:
        // Here the notice waits until the import has succeeded, while kinds 4 and 6 show it first.
        if (!read(wizard->ImportSource(sources[0], notice, false)))
            return false;
        showNotice();
        return true;
    case 7: showNotice(); return read(wizard->PrepareTrnTranscript(sources[0]));
    case 0: {
        std::string package = path;
        if (!wizard->ImportExchangeFile(package, sources))
            return read(false);
        // An exchange file can turn out to hold a kind 7 transcript. This must be settled before
        // the test for a second record, because that kind is prepared from the first one.
        if (sources[0].nKind == 7) {
            wizard->m_nRunKind = 7;
            showNotice();
            return read(wizard->PrepareTrnTranscript(sources[0]));
        }
        if (!sources[0].bElectronicTranscript)
            showNotice();
        // Otherwise the first record is the package and the second its transcript, so the second
        // must exist before anything below touches it.
        if (sources.size() < 2) {
            XErrSetError("WZM_INVALIDENVELOPE", ("The file " + sources[0].strFileName +
                                                 " holds no transcript to import.").c_str());
            return read(false);
        }
        // Text of kind 5 has to be parsed once before it can be imported.
        if (sources[1].nKind == 5 && !wizard->PreParseText(sources[1].strSourcePath))
            return false;
        if (!read(wizard->ImportSource(sources[1], notice, false)))
            return false;
        // The transcript's title fills in for a package without one. This comes after the import,
        // so a title set by that step is taken too.
        if (sources[0].strTitle.empty())
            sources[0].strTitle = sources[1].strTitle;
        return true;
    }
    // The remaining kinds go on to the next page without an import here. Kind 5 gets the notice at
    // this point; a bundle that was not imported above also ends up here.
    default:
        if (kind == 5)
            showNotice();
        return true;
    }
}
