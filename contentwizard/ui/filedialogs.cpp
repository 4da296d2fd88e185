/*
 * Parses filter texts into pairs, feeds them to Qt's file dialog, and treats the dialog's
 * file-name box as the record of what is selected. The helpers find Qt's child widgets by object
 * name, so the base constructor has to turn the native dialog off. The new-content dialog
 * validates that text on selection changes and again on accept, and goes back to the last text
 * that passed. The open dialog works out afresh, whenever filter or folder changes, whether
 * several files may be picked.
 */
#include "contentwizard/ui/filedialogs.h"

#include "base/sdlogger.h"
#include "contentwizard/ui/wizardsheet.h"
#include "util/imagekind.h"
#include "util/messagebox.h"
#include "base/lextension.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for negative values, and bytes above 127 are negative
    // where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}


}  // namespace

// Cuts at every bar, then pairs the pieces. "A|*.a|B|*.b|" gives four pieces and so two entries;
// the closing bar adds no fifth, because the loop ends once start reaches the size.
std::vector<CFilterEntry> SplitFilterText(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        size_t bar = filter.find('|', start);
        // A last piece without a closing bar runs to the end of the text.
        if (bar == std::string::npos)
            bar = filter.size();
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<CFilterEntry> entries;
    // A description left over without a pattern is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // Skipped pairs get no number. Filter numbers stay in step with Qt's list because
        // ToQtNameFilters builds that list from these same entries.
        if (parts[i].empty() && parts[i + 1].empty())
            continue;
        entries.push_back({parts[i], parts[i + 1]});
    }
    return entries;
}

QStringList ToQtNameFilters(const std::string& filter)
{
    QStringList out;
    for (const CFilterEntry& entry : SplitFilterText(filter)) {
        std::string patterns = entry.pattern;
        // Qt separates patterns by spaces, so "*.doc;*.docx" becomes "*.doc *.docx".
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        // Qt takes the patterns from the last parentheses of the text.
        out << QString::fromLatin1(entry.description.c_str()) + QStringLiteral(" (") +
                   QString::fromLatin1(patterns.c_str()) + QStringLiteral(")");
    }
    return out;
}

std::vector<std::string> SplitFileNameText(const std::string& text)
{
    std::vector<std::string> names;
    // Qt quotes the names only when several are selected, so an unquoted text such as my file.tif
    // is one name, spaces included.
    if (text.find('"') == std::string::npos) {
        if (!text.empty())
            names.push_back(text);
        return names;
    }
    size_t pos = 0;
    while (true) {
        const size_t open = text.find('"', pos);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('"', open + 1);
        // An opening quote without a partner ends the scan: "a.tif" "b.tif with its last quote
        // missing gives a.tif alone.
        if (close == std::string::npos)
            break;
        names.push_back(text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return names;
}

// ---------------------------------------------------------------- base

CWizardFileDialog::CWizardFileDialog(QWidget* parent, const std::string& filter)
    : QFileDialog(parent), m_filter(filter)
{
    // FileNameEdit and the filter box lookups need Qt's own widgets, which a native dialog does
    // not have.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, true);
    // The descriptions carry their patterns already.
    setOption(QFileDialog::HideNameFilterDetails, true);
    // These modes are defaults; derived constructors run later and may replace them.
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = ToQtNameFilters(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
}

QLineEdit* CWizardFileDialog::FileNameEdit() const
{
    // The name is the one Qt gives the widget in its own dialog. Callers test for null in case it
    // is not found.
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

std::string CWizardFileDialog::GetFolder() const
{
    return QFile::encodeName(directory().absolutePath()).toStdString();
}

std::string CWizardFileDialog::GetFileNameText() const
{
    if (QLineEdit* edit = FileNameEdit())
        return QFile::encodeName(edit->text()).toStdString();
    return std::string();
}

void CWizardFileDialog::SetFileNameText(const std::string& text)
{
    if (QLineEdit* edit = FileNameEdit())
        edit->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

// Reads the file-name box rather than Qt's selectedFiles, so typed names count too. With folder
// /data, the text "a.tif" "/tmp/b.tif" gives /data/a.tif and /tmp/b.tif. Whether the files exist
// is not tested here.
std::vector<std::string> CWizardFileDialog::GetSelectedPaths() const
{
    std::vector<std::string> paths;
    const std::string folder = GetFolder();
    for (const std::string& name : SplitFileNameText(GetFileNameText())) {
        if (!name.empty() && name[0] == '/')
            paths.push_back(name);
        else
            paths.push_back(folder + "/" + name);
    }
    return paths;
}

int CWizardFileDialog::GetFilterIndex() const
{
    // The type box shows the descriptions alone: its place is the index.
    if (auto* box = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        return box->currentIndex() < 0 ? 0 : box->currentIndex() + 1;
    // Without the type box the place in the filter list serves; indexOf's -1 for no match becomes
    // 0.
    const int index = nameFilters().indexOf(selectedNameFilter());
    return index < 0 ? 0 : index + 1;
}

// Takes the same numbers as GetFilterIndex, from 1; a number out of range changes nothing.
void CWizardFileDialog::SetFilterIndex(int index)
{
    const QStringList filters = nameFilters();
    if (index < 1 || index > filters.size())
        return;
    selectNameFilter(filters[index - 1]);
    if (auto* box = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        if (box->currentIndex() != index - 1)
            box->setCurrentIndex(index - 1);
    }
    // Qt sends this signal for a user's pick, not for selectNameFilter. Sending it here lets
    // listeners such as SetSingleSel follow a filter set by code.
    emit filterSelected(filters[index - 1]);
}

// ---------------------------------------------------------------- new content

CNewContentFileSelectDialog::CNewContentFileSelectDialog(QWidget* parent, const std::string& filter)
    : CWizardFileDialog(parent, filter)
{
    connect(this, &QFileDialog::currentChanged, this, [this](const QString&) { OnSelectionChange(); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { OnFolderChange(); });
}

// Checks the names in order and stops at the first that fails. An empty message means success so
// far, so it is cleared at the start. With "a.doc" alone all is well; with "a.doc" and "b.tif" the
// first name fails, being no image among two. A text without names passes.
bool CNewContentFileSelectDialog::ValidateFileList(std::string& message)
{
    SDLogPPDebug("BOOL CNewContentFileSelectDialog::ValidateFileList(CString& message)");
    message.clear();
    const std::string folder = GetFolder();
    const std::string text = GetFileNameText();
    SDLogPPDebugF("Path=%s, Name=%s\n", folder.c_str(), text.c_str());
    const std::vector<std::string> names = SplitFileNameText(text);
    std::string failedName;
    for (const std::string& name : names) {
        const std::string ext = Lower(std::string(QVFC::ExtensionWithDot(name)));
        // The added bar makes the whole extension match: ".qe|" is not found in ".qef|".
        if (!ext.empty() && std::string(kExcludedExtensions).find(ext + "|") != std::string::npos) {
            char buffer[512];
            std::snprintf(buffer, sizeof buffer, "The document import wizard does not import %s files.", ext.c_str());
            message = buffer;
        } else if (CWizardSheet::IsImageContent(name)) {
            // The kind comes from the name alone, but counting pages needs the file itself, hence
            // the full path for IsMpTIF, and only for a TIFF among several names.
            const int kind = GetImageFileKind(name);
            if (kind == kImageKindPdf && names.size() > 1)
                message = "If a selected file is a PDF file it must be the only file selected.";
            else if (kind == kImageKindTiff && names.size() > 1 &&
                     CWizardSheet::IsMpTIF(!name.empty() && name[0] == '/' ? name : folder + "/" + name))
                message = "If a selected file is a multipage TIF file it must be the only file selected.";
        } else if (names.size() > 1) {
            message = "If a selected file is not an image it must be the only file selected.";
        }
        if (!message.empty()) {
            failedName = name;
            break;
        }
    }
    if (!message.empty()) {
        if (!failedName.empty())
            message += "\nDetected while analyzing file " + failedName;
        SDLOG_DEBUG(message);
        return false;
    }
    // The text is kept unsplit so that OnSelectionChange can put it back exactly.
    m_lastAccepted = text;
    return true;
}

void CNewContentFileSelectDialog::OnSelectionChange()
{
    std::string message;
    if (ValidateFileList(message))
        return;
    MessageBoxF("%s", message.c_str());
    const std::vector<std::string> keep = SplitFileNameText(m_lastAccepted);
    // Deselect what was not part of the last accepted selection.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // The sidebar lists places, not files, so its selection is left alone.
        QItemSelectionModel* selection = view->selectionModel();
        if (selection == nullptr || view->objectName() == QLatin1String("sidebar"))
            continue;
        for (const QModelIndex& index : selection->selectedRows()) {
            // Names are compared in lower case on both sides, so a difference in case alone does
            // not deselect a row.
            const std::string name = Lower(QFile::encodeName(index.data().toString()).toStdString());
            const bool kept = std::any_of(keep.begin(), keep.end(),
                                          [&](const std::string& k) { return Lower(k) == name; });
            if (!kept)
                selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }
    // This comes after the loop because Qt rewrites the box as rows are deselected.
    SetFileNameText(m_lastAccepted);
}

void CNewContentFileSelectDialog::OnFolderChange()
{
    // The names belong to the folder just left; kept, they would be joined to the new one.
    m_lastAccepted.clear();
    SetFileNameText(std::string());
}

void CNewContentFileSelectDialog::accept()
{
    // Names typed into the box may never have raised a selection change, so the text is checked
    // again.
    std::string message;
    if (!ValidateFileList(message)) {
        MessageBoxF("%s", message.c_str());
        return;
    }
    // Goes past QFileDialog::accept, which would apply its own checks and handle a typed folder by
    // entering it.
    QDialog::accept();
}

// ---------------------------------------------------------------- open

CFileOpenDialog::CFileOpenDialog(const std::string& defaultExtension, const std::string& fileName, unsigned flags,
                                 const std::string& filter, QWidget* parent)
    : CFileOpenDialog(true, defaultExtension, fileName, flags, filter, parent)
{
}

CFileOpenDialog::CFileOpenDialog(bool openFlag, const std::string& defaultExtension, const std::string& fileName,
                                 unsigned flags, const std::string& filter, QWidget* parent)
    : CWizardFileDialog(parent, filter)
{
    (void)flags;
    setAcceptMode(openFlag ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!defaultExtension.empty())
        setDefaultSuffix(QString::fromLatin1(defaultExtension.c_str()));
    if (!fileName.empty())
        selectFile(QFile::decodeName(QByteArray::fromStdString(fileName)));
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) { SetSingleSel(); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { SetSingleSel(); });
    // The signals tell only of later changes, so the first filter needs this call.
    SetSingleSel();
}

std::string CFileOpenDialog::GetCustomFilterDescription(const std::string& separator) const
{
    const int index = GetFilterIndex();
    const std::vector<CFilterEntry> entries = SplitFilterText(m_filter);
    // Numbers count from 1 and the vector from 0. The first filter is left out on purpose along
    // with "none selected".
    if (index <= 1 || index > static_cast<int>(entries.size()))
        return std::string();
    const std::string& description = entries[index - 1].description;
    const size_t pos = description.find(separator);
    if (pos == std::string::npos)
        return std::string();
    return description.substr(0, pos);
}

void CFileOpenDialog::SetSingleSel()
{
    const int index = GetFilterIndex();
    const std::vector<CFilterEntry> entries = SplitFilterText(m_filter);
    std::string text;
    if (index >= 1 && index <= static_cast<int>(entries.size()))
        text = entries[index - 1].pattern;
    // The kind of the text after the type's last dot.
    const size_t dot = text.rfind('.');
    // Only the last pattern counts. "*.tif;*.tiff" leaves ".tiff", and the "x" makes it a file
    // name for GetImageFileKind. A pattern without a dot has no kind and allows one file.
    const int kind = dot == std::string::npos ? kImageKindNone : GetImageFileKind("x" + text.substr(dot));
    const bool several =
        kind == kImageKindTiff || kind == kImageKindBmp || kind == kImageKindJpeg || kind == kImageKindGif;
    setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

// ---------------------------------------------------------------- load file

CLoadFileSelectDialog::CLoadFileSelectDialog(QWidget* parent, const std::string& filter)
    : CWizardFileDialog(parent, filter)
{
    setAcceptMode(QFileDialog::AcceptOpen);
    // One file, which must exist (and so must its folder).
    setFileMode(QFileDialog::ExistingFile);
}

std::string CLoadFileSelectDialog::GetCustomFilterDescription(const std::string& separator) const
{
    SDLogPPDebug("std::string CLoadFileSelectDialog::GetCustomFilterDescription(const std::string& separator)");
    const int index = GetFilterIndex();
    const std::vector<CFilterEntry> entries = SplitFilterText(m_filter);
    if (index <= 1 || index > static_cast<int>(entries.size()))
        return std::string();
    const std::string& description = entries[static_cast<size_t>(index - 1)].description;
    // When the separator does not occur, find gives npos and substr takes the whole text, unlike
    // CFileOpenDialog's version. "Alpha Beta(*.x)" cut at a space gives "Alpha".
    return description.substr(0, description.find(separator));
}
