/*
 * Runs the wizards' file page: the user builds a list of files, and the list decides which pages
 * follow. m_contentMode and m_loadFileMode say which road the list is on, and both are cleared
 * once UpdateButtons finds the list empty. Handlers change the list or a flag first and then call
 * UpdateButtons, which derives the button states from them. Next or Finish hands the list to the
 * sheet as import data for one document, as a load file, or, in the publisher form's batch mode,
 * as one record per file.
 */
#include "contentwizard/ui/fileselectpages.h"
#include "contentwizard/ui/helptopics.h"

#include "base/sdlogger.h"
#include "contentwizard/ui/filedialogs.h"
#include "contentwizard/ui/wizardui_p.h"
#include "adapters/ui/modal.h"
#include "shellbase/helpers.h"
#include "util/imagekind.h"
#include "util/messagebox.h"
#include "util/process.h"
#include "util/xfilesys.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cctype>

namespace {

// One opener is shared by all pages. It is built on first use, so no start-up order matters, and
// it stays empty until SetViewOpener fills it.
CDataImportFileSelectWizPage::ViewOpener& ViewOpenerSlot()
{
    static CDataImportFileSelectWizPage::ViewOpener opener;
    return opener;
}

std::string KindFiles(const std::string& kind)
{
    return kind + " Files";
}

std::string KindSubtitle(const std::string& kind)
{
    std::string lower = kind;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "Select the " + lower + " files to import";
}

bool MissingOrEmpty(const std::string& path)
{
    return GetFileSizeByName(path) == 0;
}

}  // namespace

// The part starts with a bar and ends without one, so the text before it must not end in a bar and
// the text after it must start with one. A doubled bar would add an empty piece: "A|*.a||B|*.b"
// would pair the empty text with "B" and throw all later pairs out of step.
std::string GetImageFileFilterPart()
{
    std::string part = "|All Image Files(*.tif;*.tiff;*.jfx;*.bmp;*.jpg;*.jpe;*.jpeg;*.gif)|"
                       "*.tif;*.tiff;*.jfx;*.bmp;*.jpg;*.jpe;*.jpeg;*.gif";
    // The order here is the order of the entries in the dialog's type box.
    for (int kind : {kImageKindPdf, kImageKindTiff, kImageKindBmp, kImageKindJpeg, kImageKindGif, kImageKindPng}) {
        // A kind that is not in the table gives a negative index and is left out.
        const int index = FindImageKindIndex(kind);
        if (index >= 0)
            part += std::string("|") + GetImageKindEntry(index).filter;
    }
    return part;
}

namespace {

std::string DocumentPiecesToText()
{
    return "All Document Files (*.*)|*.*" + GetImageFileFilterPart() +
           "|Microsoft Word File(*.doc;*.docx)|*.doc;*.docx"
           "|WordPerfect File(*.wp;*.wpd)|*.wp;*.wpd"
           "|Microsoft Outlook File(*.msg)|*.msg"
           "|Web Page(*.htm;*.html)|*.htm;*.html"
           "|Quovella Document File(*.pex)|*.pex"
           "|Plain Text File(*.txt)|*.txt";
}

}  // namespace

std::string GetDocumentFileFilter()
{
    // The last bar closes the filter text; SplitFilterText makes no pair of it.
    return DocumentPiecesToText() + "|Rich Text Format File(*.rtf)|*.rtf|";
}

std::string GetResearchFileFilter()
{
    // The closing bar moves to the added pair, so that .hsx files follow as the last filter.
    return DocumentPiecesToText() + "|Rich Text Format File(*.rtf)|*.rtf" + "|Harlscope File(*.hsx)|*.hsx|";
}

// ---------------------------------------------------------------- desktop

CDataImportFileSelectWizPage::CDataImportFileSelectWizPage(const std::string& kind)
    : CWizardPage(kTemplateId), m_kind(kind)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setTitle(ToQ(KindFiles(kind)));
    setSubTitle(ToQ(KindSubtitle(kind)));
    m_list = new QListWidget(this);
    // Several rows may be selected for View and Remove; Up and Down work on exactly one.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setViewMode(QListView::ListMode);
    PlaceControl(m_list, kIdList, 7, 7, 240, 129);
    m_addButton = MakeButton(this, "&Add...");
    m_loadFileButton = MakeButton(this, "&Load File...");
    m_viewButton = MakeButton(this, "&View...");
    m_removeButton = MakeButton(this, "&Remove");
    m_upButton = MakeButton(this, "&Up");
    m_downButton = MakeButton(this, "&Down");
    // The buttons stand 18 units apart in one column, each 14 high, which leaves gaps of 4.
    PlaceControl(m_addButton, kIdAdd, 255, 7, 55, 14);
    PlaceControl(m_loadFileButton, kIdLoadFile, 255, 25, 55, 14);
    PlaceControl(m_viewButton, kIdView, 255, 43, 55, 14);
    PlaceControl(m_removeButton, kIdRemove, 255, 61, 55, 14);
    PlaceControl(m_upButton, kIdUp, 255, 79, 55, 14);
    PlaceControl(m_downButton, kIdDown, 255, 97, 55, 14);
    connect(m_addButton, &QPushButton::clicked, this, [this] { OnAddButtonClick(); });
    connect(m_loadFileButton, &QPushButton::clicked, this, [this] { OnLoadFileButtonClick(); });
    connect(m_viewButton, &QPushButton::clicked, this, [this] { OnViewButtonClick(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { OnRemoveButtonClick(); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { OnUpButtonClick(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { OnDownButtonClick(); });
    // This signal also comes when code changes the selection, so OnListClick runs in the middle of
    // OnUpButtonClick and OnDownButtonClick. It must therefore work from the list's present state
    // alone.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnListClick(); });
    AnchorControl(m_list, true, true);
    for (QPushButton* b : {m_addButton, m_loadFileButton, m_viewButton, m_removeButton, m_upButton, m_downButton})
        AnchorControl(b, false, false, true);
}

CDataImportFileSelectWizPage::~CDataImportFileSelectWizPage() = default;

// Returns the opener in use before, so that a caller can put it back later.
CDataImportFileSelectWizPage::ViewOpener CDataImportFileSelectWizPage::SetViewOpener(ViewOpener opener)
{
    ViewOpener old = std::move(ViewOpenerSlot());
    ViewOpenerSlot() = std::move(opener);
    return old;
}

std::string CDataImportFileSelectWizPage::GetFileFilter()
{
    return GetDocumentFileFilter();
}

uint32_t CDataImportFileSelectWizPage::GetHelpTopic() const
{
    return kDocumentFilePageHelpTopic;
}

void CDataImportFileSelectWizPage::OnHelp()
{
    ShowHelpTopic(GetHelpTopic());
}

// Tells whether a content file needs no properties page, so that Finish takes the place of Next.
// The extension comes with its dot.
bool CDataImportFileSelectWizPage::FinishesDirectly(const std::string& extension) const
{
    return extension == ".pex";
}

// The rows' texts are the only record of the paths, and their order is the order in which the
// files are handed on.
std::vector<std::string> CDataImportFileSelectWizPage::GetListedFiles() const
{
    std::vector<std::string> files;
    for (int i = 0; i < m_list->count(); ++i)
        files.push_back(FromQPath(m_list->item(i)->text()));
    return files;
}

void CDataImportFileSelectWizPage::AppendFile(const std::string& path)
{
    m_list->addItem(ToQPath(path));
}

int CDataImportFileSelectWizPage::FirstSelected() const
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected())
            return i;
    }
    // Callers rely on -1 for "nothing selected": Up and Down refuse it together with their other
    // bounds.
    return -1;
}

int CDataImportFileSelectWizPage::SelectedCount() const
{
    int count = 0;
    for (int i = 0; i < m_list->count(); ++i)
        count += m_list->item(i)->isSelected() ? 1 : 0;
    return count;
}

// Works from the selection alone. With three rows and only the first selected, Down is on and Up
// is off; with two rows selected both are off, since a move would be ambiguous.
void CDataImportFileSelectWizPage::UpdateSelectionButtons()
{
    const int first = FirstSelected();
    const int selected = SelectedCount();
    if (first >= 0) {
        m_removeButton->setEnabled(true);
        // Only the first selected row decides about View.
        const std::string ext = CWizardSheet::GetFileExtension(FromQPath(m_list->item(first)->text()));
        m_viewButton->setEnabled(ext != ".hsx");
        m_upButton->setEnabled(selected == 1 && first > 0);
        m_downButton->setEnabled(selected == 1 && first < m_list->count() - 1);
    } else {
        m_viewButton->setEnabled(false);
        m_removeButton->setEnabled(false);
        m_upButton->setEnabled(false);
        m_downButton->setEnabled(false);
    }
}

void CDataImportFileSelectWizPage::UpdateButtons()
{
    // In this mode OnInitPage has hidden the Load File button, so its state is left alone below.
    const bool loadFileFixed = GetSheet() != nullptr && GetSheet()->GetFileMode() == CWizardSheet::kFileModeNoLoadFile;
    // An empty list belongs to neither road, so both are opened again. A handler that sets a mode
    // flag must therefore have its file listed before it calls this, or the flag is lost.
    if (m_list->count() == 0) {
        m_contentMode = false;
        m_loadFileMode = false;
        m_addButton->setEnabled(true);
        if (!loadFileFixed)
            m_loadFileButton->setEnabled(true);
    } else {
        if (m_contentMode) {
            // Several single-page images make one document: Add stays for
            // them; a PDF, a multi-page TIFF or a native document is alone.
            const std::string first = FromQPath(m_list->item(0)->text());
            const int kind = GetImageFileKind(first);
            const bool morePages =
                kind != kImageKindNone && kind != kImageKindPdf && !CWizardSheet::IsMpTIF(first);
            m_addButton->setEnabled(morePages);
        } else if (m_loadFileMode) {
            m_addButton->setEnabled(false);
        }
        // Content and load files never share a list: the load-file road opens again only when the
        // list is empty.
        if (!loadFileFixed)
            m_loadFileButton->setEnabled(false);
    }
    UpdateSelectionButtons();
}

void CDataImportFileSelectWizPage::OnAddButtonClick()
{
    SDLogPPDebug("void CDataImportFileSelectWizPage::OnAddButtonClick()");
    // Set before the dialog opens, because AddSelectedFiles ends in UpdateButtons, which reads it.
    // After a cancel with an empty list, UpdateButtons clears it again.
    m_contentMode = true;
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr) {
        // Errors from an earlier attempt would otherwise still be there when the host reads
        // GetErrors.
        sheet->GetErrors().clear();
        sheet->SetupContentAddPages(true);
    }
    CNewContentFileSelectDialog dialog(this, GetFileFilter());
    if (RunModal(dialog) == QDialog::Accepted) {
        AddSelectedFiles(dialog);
    } else {
        SDLOG_DEBUG("Return from CNewContentFileSelectDialog::DoModal() != IDOK");
        SDLogPPDebugF("%d returned from CommDlgExtendedError()", 0);
        // With files listed, a cancel leaves the page as it was.
        if (m_list->count() == 0)
            UpdateButtons();
    }
}

void CDataImportFileSelectWizPage::AddSelectedFiles(CWizardFileDialog& dialog)
{
    const std::vector<std::string> paths = dialog.GetSelectedPaths();
    // A first file that is not an image replaces the list, while images are added to it as further
    // pages. With a.tif listed, picking b.tif gives two rows, but picking c.doc leaves c.doc
    // alone.
    if (!paths.empty() && !CWizardSheet::IsImageContent(paths.front()))
        m_list->clear();
    for (const std::string& path : paths) {
        // A refused file is reported by name and skipped; the rest of the selection is still
        // added.
        if (MissingOrEmpty(path)) {
            MessageBoxF("The file \"%s\" is empty", FileNameOf(path).c_str());
            continue;
        }
        AppendFile(path);
    }
    // The button states depend on the finished list, so this follows the loop.
    UpdateButtons();
    const std::vector<std::string> listed = GetListedFiles();
    // A .pex file needs no properties, so the wizard can end on this page.
    if (!listed.empty() && CWizardSheet::GetFileExtension(listed.front()) == ".pex") {
        EnableFinish(true);
        EnableNext(false);
    } else {
        EnableFinish(false);
        EnableNext(true);
    }
}

void CDataImportFileSelectWizPage::OnLoadFileButtonClick()
{
    SDLogPPDebug("void CDataImportFileSelectWizPage::OnLoadFileButtonClick()");
    m_loadFileMode = true;
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    // The load-file pages are put in place before the manager's filter text is asked for and the
    // dialog opens.
    sheet->SetupLoadFilePages();
    CLoadFileSelectDialog dialog(this, sheet->GetLoadFileMgr().GetFileFilter());
    if (RunModal(dialog) == QDialog::Accepted) {
        const std::vector<std::string> paths = dialog.GetSelectedPaths();
        // The text before the first space of the chosen filter's description names the kind for
        // SelectLSP. It is empty when the first filter was chosen.
        std::string kindName = dialog.GetCustomFilterDescription(" ");
        sheet->GetLoadFileMgr().SelectLSP(kindName);
        if (!paths.empty()) {
            // The dialog lets the user pick one existing file, so the first path is the whole
            // choice.
            AppendFile(paths.front());
            EnableNext(true);
        }
    }
    // Runs after a cancel too: with nothing listed it takes back m_loadFileMode, set at the top.
    UpdateButtons();
}

void CDataImportFileSelectWizPage::OnViewButtonClick()
{
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->isSelected())
            continue;
        const std::string path = FromQPath(m_list->item(i)->text());
        // An installed opener takes the place of the desktop's program for each selected file.
        if (ViewOpenerSlot())
            ViewOpenerSlot()(path);
        else
            OpenWithDesktop(path);
    }
    UpdateButtons();
}

void CDataImportFileSelectWizPage::OnRemoveButtonClick()
{
    // Goes from the last row up, so that a removal does not shift rows still to be visited. With
    // rows 1 and 3 selected, row 3 goes first and row 1 keeps its number.
    for (int i = m_list->count() - 1; i >= 0; --i) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        if (m_list->item(i)->isSelected())
            delete m_list->takeItem(i);
    }
    UpdateButtons();
    if (m_list->count() > 0) {
        EnableNext(true);
    } else {
        // An empty list puts the page back in its starting state. Next is switched off afterwards,
        // because OnSetActive begins by resetting the buttons.
        OnSetActive();
        EnableNext(false);
    }
}

void CDataImportFileSelectWizPage::OnUpButtonClick()
{
    const int i = FirstSelected();
    // Refuses both -1, nothing selected, and 0, already at the top.
    if (i <= 0) {
        SDLogPPWarnF("Invalid Up Button Click - selected index = %d", i);
        return;
    }
    // The two rows swap their texts and the items stay where they are. The selection then follows
    // the file, so repeated clicks keep moving the same one.
    const QString text = m_list->item(i)->text();
    m_list->item(i)->setText(m_list->item(i - 1)->text());
    m_list->item(i - 1)->setText(text);
    m_list->clearSelection();
    m_list->item(i - 1)->setSelected(true);
    // NoUpdate moves the current row without touching the selection just made.
    m_list->setCurrentRow(i - 1, QItemSelectionModel::NoUpdate);
    UpdateButtons();
}

void CDataImportFileSelectWizPage::OnDownButtonClick()
{
    const int i = FirstSelected();
    // The last row has nothing below it: with three rows, row 2 is greater than 1 and is refused.
    if (i < 0 || i > m_list->count() - 2) {
        SDLogPPWarnF("Invalid Down Button Click - selected index = %d", i);
        return;
    }
    const QString text = m_list->item(i)->text();
    m_list->item(i)->setText(m_list->item(i + 1)->text());
    m_list->item(i + 1)->setText(text);
    m_list->clearSelection();
    m_list->item(i + 1)->setSelected(true);
    m_list->setCurrentRow(i + 1, QItemSelectionModel::NoUpdate);
    UpdateButtons();
}

void CDataImportFileSelectWizPage::OnListClick()
{
    UpdateButtons();
}

// Fills the page from what the sheet already holds. Content files come first and the automatic
// load file last, since the latter decides the road if it is given.
void CDataImportFileSelectWizPage::OnInitPage()
{
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    for (const std::string& path : sheet->GetAddImportData().GetFileNames())
        AppendFile(path);
    // Has to precede UpdateButtons, which picks the state of Add by this flag.
    if (!sheet->GetAddImportData().GetFileNames().empty())
        m_contentMode = true;
    if (sheet->GetFileMode() == CWizardSheet::kFileModeNoLoadFile) {
        // The step is measured from the placed buttons, so it holds at whatever size they were
        // laid out. View moves into the place of the hidden Load File button, and Remove into
        // View's.
        const int step = m_viewButton->geometry().top() - m_loadFileButton->geometry().top();
        m_loadFileButton->hide();
        m_viewButton->move(m_viewButton->x(), m_viewButton->y() - step);
        m_removeButton->move(m_removeButton->x(), m_removeButton->y() - step);
    }
    UpdateButtons();
    // The call to UpdateButtons above clears both flags when the list is empty, so the load-file
    // road is set up after it. The file is listed before the second call for the same reason.
    if (sheet->GetAutoLoadfile() != nullptr) {
        m_loadFileMode = true;
        m_contentMode = false;
        AppendFile(sheet->GetAutoLoadfile());
        UpdateButtons();
    }
}

// Sets the wizard buttons each time the page is shown, from the list as it stands, so coming back
// from a later page gives the same choice as before.
bool CDataImportFileSelectWizPage::OnSetActive()
{
    ResetButtons();
    if (m_list->count() == 0) {
        UpdateButtons();
        return true;
    }
    const std::string ext = CWizardSheet::GetFileExtension(FromQPath(m_list->item(0)->text()));
    // Content mode is tested too, so a load file goes on with Next whatever its extension.
    if (m_contentMode && FinishesDirectly(ext))
        EnableFinish(true);
    else
        EnableNext(true);
    return true;
}

bool CDataImportFileSelectWizPage::OnWizardNext()
{
    CWizardSheet* sheet = GetSheet();
    // Returning false keeps the wizard on this page.
    if (sheet == nullptr || m_list->count() == 0)
        return false;
    if (m_loadFileMode) {
        // The manager may refuse the load file; the page then stays, and another file can be
        // chosen.
        if (!sheet->GetLoadFileMgr().SetLoadFile(FromQPath(m_list->item(0)->text())))
            return false;
    } else if (m_contentMode) {
        // The whole list goes over in its shown order, as the pages of one document.
        sheet->GetAddImportData().SetFileNames(GetListedFiles());
    }
    return true;
}

bool CDataImportFileSelectWizPage::OnWizardFinish()
{
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr || m_list->count() == 0)
        return false;
    const std::string first = FromQPath(m_list->item(0)->text());
    const std::string ext = CWizardSheet::GetFileExtension(first);
    // Other kinds need their properties page first, so Finish is refused for them here.
    if (ext != ".hsx" && ext != ".pex")
        return false;
    // Only the first file is taken. It must be in the import data before ClearAndSetData, which
    // makes the sheet's result from that data.
    sheet->GetAddImportData().SetFileNames({first});
    sheet->ClearAndSetData(sheet->GetAddImportData());
    return true;
}

// ---------------------------------------------------------------- pleadings, research

CPleadingsFileSelectionPage::CPleadingsFileSelectionPage(const std::string& kind)
    : CDataImportFileSelectWizPage(kind)
{
}

uint32_t CPleadingsFileSelectionPage::GetHelpTopic() const
{
    return kPleadingFilePageHelpTopic;
}

CResearchFileSelectWizPage::CResearchFileSelectWizPage(const std::string& kind)
    : CDataImportFileSelectWizPage(kind)
{
}

std::string CResearchFileSelectWizPage::GetFileFilter()
{
    return GetResearchFileFilter();
}

uint32_t CResearchFileSelectWizPage::GetHelpTopic() const
{
    return kResearchFilePageHelpTopic;
}

bool CResearchFileSelectWizPage::FinishesDirectly(const std::string& extension) const
{
    // Besides .pex, research items may also come as .hsx files, which end the wizard on this page.
    return extension == ".pex" || extension == ".hsx";
}

void CResearchFileSelectWizPage::AddSelectedFiles(CWizardFileDialog& dialog)
{
    // The base version turns Next on and Finish off for an .hsx file, so the correction below must
    // come after it.
    CDataImportFileSelectWizPage::AddSelectedFiles(dialog);
    const std::vector<std::string> listed = GetListedFiles();
    if (!listed.empty() && CWizardSheet::GetFileExtension(listed.front()) == ".hsx") {
        EnableFinish(true);
        EnableNext(false);
    }
}

// ---------------------------------------------------------------- publisher form

CPubDataImportFileSelectWizPage::CPubDataImportFileSelectWizPage(const std::string& kind, bool batchRequested,
                                                                 bool batchDecided)
    : CDataImportFileSelectWizPage(kind), m_batchRequested(batchRequested), m_batchMode(batchDecided)
{
    m_batchBox = new QCheckBox(QStringLiteral("Batch Import, each file is separate document"), this);
    // The list is 13 units shorter than in the base page: it ends at 7 + 116 = 123, which leaves
    // room for the batch box at 127.
    m_list->setGeometry(MapDialogRect(QRect(7, 7, 240, 116)));
    PlaceControl(m_batchBox, kIdBatch, 7, 127, 240, 10);
    m_batchBox->hide();
    // The base constructor anchored the controls with the list at its old size, so the layout is
    // reset and every control is anchored again.
    ResetLayout();
    AnchorControl(m_list, true, true);
    AnchorControl(m_batchBox, true, false, false, true);
    for (QPushButton* b : {m_addButton, m_loadFileButton, m_viewButton, m_removeButton, m_upButton, m_downButton})
        AnchorControl(b, false, false, true);
    // Uses clicked, which setChecked does not send. UpdateButtons can then tick or clear the box
    // without flipping m_batchRequested.
    connect(m_batchBox, &QCheckBox::clicked, this, [this] { OnBatchClick(); });
}

uint32_t CPubDataImportFileSelectWizPage::GetHelpTopic() const
{
    // This page serves documents and pleadings alike, so the kind's text picks the help topic.
    return m_kind == "Pleading" ? kPleadingFilePageHelpTopic : kDocumentFilePageHelpTopic;
}

// Works in three steps: the page's buttons and the batch box from the list and the flags, then
// m_batchMode from the box, and last the sheet's pages and the Next and Finish buttons from
// m_batchMode. Each step reads what the one before has set, so their order matters.
void CPubDataImportFileSelectWizPage::UpdateButtons()
{
    CWizardSheet* sheet = GetSheet();
    const bool loadFileFixed = sheet != nullptr && sheet->GetFileMode() == CWizardSheet::kFileModeNoLoadFile;
    if (m_list->count() == 0) {
        m_contentMode = false;
        m_loadFileMode = false;
        m_addButton->setEnabled(true);
        if (!loadFileFixed)
            m_loadFileButton->setEnabled(true);
        m_batchBox->setEnabled(false);
        // Only the box is cleared. m_batchRequested keeps the user's wish, which returns with the
        // next images.
        m_batchBox->setChecked(false);
    } else {
        if (!loadFileFixed)
            m_loadFileButton->setEnabled(false);
        if (m_contentMode) {
            // Add stays on for content here, since further files can become documents of their
            // own.
            m_addButton->setEnabled(true);
            // One file that cannot be a page among others makes the whole list a batch. With a.tif
            // and b.doc listed, the box is ticked and locked; with a.tif and a single-page b.tif,
            // the user's own choice counts.
            bool alone = false;
            for (const std::string& path : GetListedFiles()) {
                if (!CWizardSheet::IsImageContent(path) || CWizardSheet::IsMpTIF(path) ||
                    GetImageFileKind(path) == kImageKindPdf)
                    alone = true;
            }
            if (alone) {
                m_batchBox->setChecked(true);
                m_batchBox->setEnabled(false);
            } else {
                m_batchBox->setEnabled(true);
                m_batchBox->setChecked(m_batchRequested);
            }
        } else if (m_loadFileMode) {
            m_addButton->setEnabled(false);
        }
    }
    UpdateSelectionButtons();

    const std::vector<std::string> listed = GetListedFiles();
    const std::string firstExt = listed.empty() ? std::string() : CWizardSheet::GetFileExtension(listed.front());
    // A ticked box alone is not enough: a single .doc ticks it but still takes the road of one
    // document. A .pex or .hsx file in first place counts as batch even by itself, and can so
    // finish without a properties page.
    m_batchMode = (m_batchBox->isChecked() && listed.size() > 1) || firstExt == ".pex" || firstExt == ".hsx";
    if (sheet == nullptr)
        return;
    if (m_contentMode && m_batchMode) {
        sheet->SetupContentAddPages(false);
        // In batch mode the transcript page is the one page that can follow; without it the wizard
        // ends here.
        if (sheet->IsUsingTranscriptPage()) {
            EnableFinish(false);
            EnableNext(true);
        } else {
            EnableNext(false);
            EnableFinish(true);
        }
        return;
    }
    // Puts back the pages for one document, which an earlier batch state may have changed.
    if (m_contentMode)
        sheet->SetupContentAddPages(true);
    else if (m_loadFileMode)
        m_batchMode = true;
    // Reached for everything but batch content, where more pages must follow before the wizard can
    // finish.
    EnableFinish(false);
    if (!listed.empty())
        EnableNext(true);
}

void CPubDataImportFileSelectWizPage::OnAddButtonClick()
{
    SDLogPPDebug("void CDataImportFileSelectWizPage::OnAddButtonClick()");
    m_contentMode = true;
    if (CWizardSheet* sheet = GetSheet())
        sheet->GetErrors().clear();
    // The plain dialog does not check the selection as it is made, because mixed kinds are allowed
    // here and become separate documents.
    CWizardFileDialog dialog(this, GetFileFilter());
    if (RunModal(dialog) == QDialog::Accepted) {
        AddSelectedFiles(dialog);
    } else {
        SDLOG_DEBUG("Return from CFileDialog::DoModal() != IDOK");
        SDLogPPDebugF("%d returned from CommDlgExtendedError()", 0);
        if (m_list->count() == 0)
            UpdateButtons();
    }
}

// Does not call the base version, which would empty the list for a file that is not an image.
void CPubDataImportFileSelectWizPage::AddSelectedFiles(CWizardFileDialog& dialog)
{
    AddDialogFiles(dialog);
}

void CPubDataImportFileSelectWizPage::AddDialogFiles(CWizardFileDialog& dialog)
{
    for (const std::string& path : dialog.GetSelectedPaths()) {
        // The list is read again for each path, so a file named twice in one selection is also
        // caught. Paths are compared exactly as text.
        const std::vector<std::string> now = GetListedFiles();
        if (std::find(now.begin(), now.end(), path) != now.end())
            continue;
        // Comes after the duplicate test, so the host's callback is not asked again about a listed
        // file.
        if (CheckFile(path))
            AppendFile(path);
    }
    UpdateButtons();
}

// Size comes first, then the host's own check, if it has set one. Without a callback any file that
// is not empty is accepted.
bool CPubDataImportFileSelectWizPage::CheckFile(const std::string& path)
{
    if (MissingOrEmpty(path)) {
        MessageBoxF("The file \"%s\" is empty", FileNameOf(path).c_str());
        return false;
    }
    CWizardSheet* sheet = GetSheet();
    IWizardFileValidate* validate = sheet != nullptr ? sheet->GetFileValidateCallback() : nullptr;
    if (validate != nullptr)
        return validate->ValidateFile(path, window());
    return true;
}

void CPubDataImportFileSelectWizPage::OnBatchClick()
{
    // The flag is the record of the user's choice and the box follows it. UpdateButtons may still
    // overrule the box for this list, but leaves the flag as it is.
    m_batchRequested = !m_batchRequested;
    m_batchBox->setChecked(m_batchRequested);
    UpdateButtons();
}

// Does what Add does, without a dialog, for files the host supplied; they are listed in the order
// given.
void CPubDataImportFileSelectWizPage::AutoAddFiles(const std::vector<std::string>& files)
{
    SDLogPPDebug("void CPubDataImportFileSelectWizPage::AutoAddFiles(const std::vector<CString>&)");
    if (files.empty()) {
        SDLogPPDebug("No auto add files in list.");
        return;
    }
    m_contentMode = true;
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr) {
        sheet->GetErrors().clear();
        sheet->SetupContentAddPages(true);
    }
    for (const std::string& path : files)
        AppendFile(path);
    // Several files given at once are taken as separate documents. The flag must be set before
    // UpdateButtons, which writes the box from it when all files are single-page images.
    if (files.size() > 1) {
        m_batchRequested = true;
        m_batchBox->setChecked(true);
    }
    UpdateButtons();
    if (files.size() == 1) {
        SDLogPPDebug("Only one auto add file in list.");
        // Stores the single file in the sheet just as Next would; the result is not needed.
        OnWizardNext();
    }
}

void CPubDataImportFileSelectWizPage::OnInitPage()
{
    // The base fills the list and sets the buttons first, so that the host's files are added to a
    // page that is ready.
    CDataImportFileSelectWizPage::OnInitPage();
    m_batchBox->show();
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr && sheet->GetAutoAddFileList() != nullptr)
        AutoAddFiles(*sheet->GetAutoAddFileList());
}

bool CPubDataImportFileSelectWizPage::OnSetActive()
{
    CDataImportFileSelectWizPage::OnSetActive();
    // Must follow the base version, which knows nothing of batch mode and would leave its own
    // choice of Next or Finish standing.
    UpdateButtons();
    return true;
}

// Makes one record with one file for each row and puts them straight into the sheet's result.
void CPubDataImportFileSelectWizPage::MakeBatchRecords(bool withExtension)
{
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    // Cleared first, so that going back and pressing Next again does not add the same documents
    // twice.
    sheet->GetData().clear();
    for (const std::string& path : GetListedFiles()) {
        CDataImportData record;
        record.AddFileName(path);
        // Next uses the file name as the title and Finish uses FileTitleOf; the flag goes to
        // SetTitle as well.
        record.SetTitle(withExtension ? FileNameOf(path) : FileTitleOf(path), withExtension);
        sheet->GetData().push_back(record);
    }
}

bool CPubDataImportFileSelectWizPage::OnWizardNext()
{
    if (m_list->count() == 0)
        return false;
    // Both flags are needed: UpdateButtons also sets m_batchMode for a load file, which has to go
    // on to the base version.
    if (m_batchMode && m_contentMode) {
        MakeBatchRecords(true);
        return true;
    }
    return CDataImportFileSelectWizPage::OnWizardNext();
}

bool CPubDataImportFileSelectWizPage::OnWizardFinish()
{
    if (GetSheet() == nullptr || m_list->count() == 0)
        return false;
    // UpdateButtons turns Finish on only for batch content with no transcript page. The base
    // version, which accepts just .hsx and .pex, is therefore not used.
    MakeBatchRecords(false);
    return true;
}

CResearchBatchFileSelectWizPage::CResearchBatchFileSelectWizPage(const std::string& kind, bool batchRequested,
                                                                 bool batchDecided)
    : CPubDataImportFileSelectWizPage(kind, batchRequested, batchDecided)
{
}

std::string CResearchBatchFileSelectWizPage::GetFileFilter()
{
    // Batch behaviour comes unchanged from the publisher page; research differs in offering .hsx
    // files as well.
    return GetResearchFileFilter();
}

uint32_t CResearchBatchFileSelectWizPage::GetHelpTopic() const
{
    return kResearchFilePageHelpTopic;
}
