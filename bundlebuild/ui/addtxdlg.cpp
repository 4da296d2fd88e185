#include "bundlebuild/ui/addtxdlg.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "transcript/ui/txreaderprompt.h"
#include "util/db/archivebrowse.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/settings.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

// The add-transcript dialog's settings.
class CImportWizSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "ImportWiz"; }
};

constexpr int kRoleId = Qt::UserRole;
constexpr int kRoleSigned = Qt::UserRole + 1;

// Columns of the transcripts list.
constexpr int kColImage = 0;
constexpr int kColSigned = 1;
constexpr int kColTitle = 2;
constexpr int kColDate = 3;
constexpr int kColType = 4;
constexpr int kColComment = 5;

// A file name the database gives must name a file of the archive's folder
// itself: no folder part, no way up.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

int ShowMessageBox(const std::string& text, unsigned style, QWidget* parent)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, parent);
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

QDate ParseDate(const QString& text)
{
    return QLocale::c().toDate(text, QStringLiteral("MMM dd, yyyy"));
}

// A transcripts-list row that sorts by the dialog's rules.
class CTranscriptRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : kColTitle;
        if (column == kColImage || column == kColSigned)
            return data(kColSigned, kRoleSigned).toBool() < other.data(kColSigned, kRoleSigned).toBool();
        if (column == kColDate) {
            const QDate a = ParseDate(text(kColDate));
            const QDate b = ParseDate(other.text(kColDate));
            if (a.isValid() && b.isValid())
                return a < b;
        }
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

std::string CAddTranscriptDlg::TypeText(int32_t type)
{
    switch (type) {
    case 1: return "fact witness";
    case 2: return "court transcript";
    case 3: return "expert witness";
    case 4: return "other";
    default: return std::string();
    }
}

CAddTranscriptDlg::CAddTranscriptDlg(bool update, QWidget* parent, SAddTranscriptDlgHooks hooks)
    : CDialog(parent), m_bUpdate(update), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Add Transcript"));
    SetControlId(this, kIdd);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Archive:"), this));
    m_archiveFile = new QLabel(QStringLiteral("archive file"), this);
    SetControlId(m_archiveFile, kIdcArchiveFile);
    top->addWidget(m_archiveFile, 1);
    layout->addLayout(top);

    auto* lists = new QHBoxLayout();
    m_archives = new QTreeWidget(this);
    SetControlId(m_archives, kIdcArchives);
    m_archives->setRootIsDecorated(false);
    m_archives->setHeaderLabels({QStringLiteral("Archives")});
    m_archives->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_archives->setSelectionMode(QAbstractItemView::SingleSelection);
    lists->addWidget(m_archives, 1);

    m_transcripts = new QTreeWidget(this);
    SetControlId(m_transcripts, kIdcTranscripts);
    m_transcripts->setRootIsDecorated(false);
    m_transcripts->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_transcripts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_transcripts->setHeaderLabels({QString(), QString(), QStringLiteral("Title"), QStringLiteral("Date"),
                                    QStringLiteral("Type"), QStringLiteral("Comment")});
    for (auto [column, width] : {std::pair{kColImage, 30}, {kColSigned, 30}, {kColTitle, 200}, {kColDate, 99},
                                 {kColType, 99}, {kColComment, 104}})
        m_transcripts->setColumnWidth(column, width);
    m_transcripts->header()->setSectionsClickable(true);
    lists->addWidget(m_transcripts, 1);
    layout->addLayout(lists, 1);

    m_replace = new QCheckBox(QStringLiteral("Replace existing text with new text"), this);
    SetControlId(m_replace, kIdcReplaceText);
    m_replace->setChecked(true);
    // Shown for an update, where it cannot be changed; its value has no
    // effect.
    m_replace->setEnabled(false);
    m_replace->setVisible(update);
    layout->addWidget(m_replace);

    auto* buttons = new QHBoxLayout();
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    SetControlId(browse, kIdcBrowse);
    m_view = new QPushButton(QStringLiteral("&View..."), this);
    SetControlId(m_view, kIdcView);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    SetControlId(help, kIdcHelp);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(m_ok, 1);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    buttons->addWidget(browse);
    buttons->addWidget(m_view);
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(m_archives, &QTreeWidget::itemSelectionChanged, this, [this] {
        FillTranscripts();
        UpdateButtons();
    });
    connect(m_transcripts, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_transcripts, &QTreeWidget::itemDoubleClicked, this, [this] { OnView(); });
    connect(m_transcripts->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(column); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(m_view, &QPushButton::clicked, this, [this] { OnView(); });
    connect(help, &QPushButton::clicked, this, [this] {
        SDLogPPErrorF("UNIMPLEMENTED CODE section.\nFile: %s\nLine: %d\nDatetime: %d %d", __FILE__, __LINE__, 0, 0);
        if (m_hooks.showHelp)
            m_hooks.showHelp(kHelpTopic);
    });
    connect(m_ok, &QPushButton::clicked, this, &CAddTranscriptDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddTranscriptDlg::reject);
    UpdateButtons();
}

CAddTranscriptDlg::~CAddTranscriptDlg()
{
    m_transcripts->clear();
}

bool CAddTranscriptDlg::InitDialog()
{
    std::string path;
    if (!cui::GetTranscriptManagerDatabasePath(path)) {
        if (ShowMessageBox(kNoDatabaseQuestion, kMbYesNo | kMbIconQuestion, this) != kIdYes)
            return false;
        if (!Browse())
            return false;
    } else {
        OpenArchives(path);
    }
    if (m_transcripts->topLevelItemCount() > 0) {
        SortBy(m_sortColumn);
        m_sortDirection = 1;
        m_transcripts->setCurrentItem(m_transcripts->topLevelItem(0));
    }
    UpdateButtons();
    return true;
}

int CAddTranscriptDlg::DoModal()
{
    if (!InitDialog())
        return QDialog::Rejected;
    return RunModal(*this);
}

bool CAddTranscriptDlg::OpenArchives(const std::string& path)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_transcripts->clear();
    m_archives->clear();
    m_db = std::make_unique<CTxManagerCatalog>();
    m_strDatabasePath = path;
    m_archiveFile->setText(ToQString(path));
    bool any = false;
    if (m_db->Open(StoredPath(path))) {
        for (const STxManagerArchive& archive : m_db->Archives()) {
            auto* row = new QTreeWidgetItem(m_archives, {ToQString(archive.name)});
            row->setData(0, kRoleId, archive.id);
            row->setData(0, Qt::UserRole + 1, ToQString(archive.folder));
        }
        any = m_archives->topLevelItemCount() > 0;
    } else {
        SDLogPPErrorF("The transcript manager's database %s could not be opened", path.c_str());
    }
    QApplication::restoreOverrideCursor();
    if (any)
        m_archives->setCurrentItem(m_archives->topLevelItem(0));
    UpdateButtons();
    return any;
}

int32_t CAddTranscriptDlg::SelectedArchiveId() const
{
    const QList<QTreeWidgetItem*> selected = m_archives->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->data(0, kRoleId).toInt();
}

std::string CAddTranscriptDlg::SelectedArchiveFolder() const
{
    const QList<QTreeWidgetItem*> selected = m_archives->selectedItems();
    return selected.isEmpty() ? std::string() : FromQString(selected.front()->data(0, Qt::UserRole + 1).toString());
}

void CAddTranscriptDlg::FillTranscripts()
{
    m_transcripts->clear();
    const int32_t archive = SelectedArchiveId();
    if (archive < 0 || !m_db)
        return;
    for (const STxManagerTranscript& record : m_db->Transcripts(archive)) {
        auto* row = new CTranscriptRow(m_transcripts);
        row->setText(kColTitle, ToQString(record.title));
        row->setText(kColDate, ToQString(record.dateText));
        row->setText(kColType, ToQString(TypeText(record.type)));
        row->setText(kColSigned, record.isSigned ? QStringLiteral("\u2713") : QString());
        row->setData(kColSigned, kRoleSigned, record.isSigned);
        row->setData(0, kRoleId, record.id);
    }
    if (m_transcripts->topLevelItemCount() > 0)
        m_transcripts->setCurrentItem(m_transcripts->topLevelItem(0));
}

void CAddTranscriptDlg::UpdateButtons()
{
    const int transcripts = int(m_transcripts->selectedItems().size());
    m_view->setEnabled(transcripts == 1);
    m_ok->setEnabled(SelectedArchiveId() >= 0 && transcripts > 0);
}

void CAddTranscriptDlg::SortBy(int column)
{
    m_sortColumn = column;
    m_transcripts->sortItems(column, m_sortDirection > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortDirection = -m_sortDirection;
}

bool CAddTranscriptDlg::Browse()
{
    std::string folder;
    if (!CArchiveBrowseDlg::BrowseForArchiveFolder(this, folder, true))
        return false;
    // The first database file of the folder.
    std::vector<std::string> found;
    if (DIR* dir = pathfs::OpenFolderListing(StoredPath(folder))) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            const std::string lower = QVFC::ToAsciiLower(name);
            if (lower.size() > 4 && lower.ends_with(".mdb"))
                found.push_back(StoredNameFromNative(name));
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    if (!found.empty())
        OpenArchives(StoredPathJoin(folder, found.front()));
    if (m_transcripts->topLevelItemCount() > 0)
        m_transcripts->setCurrentItem(m_transcripts->topLevelItem(0));
    return true;
}

void CAddTranscriptDlg::OnView()
{
    const QList<QTreeWidgetItem*> selected = m_transcripts->selectedItems();
    if (selected.isEmpty() || !m_db)
        return;
    const std::optional<STxManagerTranscript> record =
        m_db->Transcript(SelectedArchiveId(), selected.front()->data(0, kRoleId).toInt());
    const std::string path = record && IsPlainFileName(record->fileName)
                                 ? StoredPathJoin(SelectedArchiveFolder(), record->fileName)
                                 : std::string();
    if (path.empty() || !pathfs::FileExistsThroughSeam(StoredPath(path))) {
        ShowMessageBox(kCannotView, kMbOk, this);
        return;
    }
    const QString viewer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorant"));
    if (!QProcess::startDetached(viewer, {ToQFileName(StoredPath(path))}))
        ShowMessageBox(kCannotView, kMbOk, this);
}

void CAddTranscriptDlg::accept()
{
    CImportWizSettings settings;
    int32_t notify = 1;
    settings.GetInt("NotifyNotSigned", notify, 1);

    m_selection.clear();
    const std::string folder = SelectedArchiveFolder();
    int unsignedCount = 0;
    int protectedCount = 0;
    // In the list's order, so that the first row shown is the first pick.
    for (int i = 0; i < m_transcripts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_transcripts->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const std::optional<STxManagerTranscript> record =
            m_db->Transcript(SelectedArchiveId(), row->data(0, kRoleId).toInt());
        if (!record)
            continue;
        if (!IsPlainFileName(record->fileName)) {
            SDLogPPWarnF("The transcript manager names no plain file for \"%s\": %s", record->title.c_str(),
                         record->fileName.c_str());
            continue;
        }
        cui::CAddTranscriptPick pick;
        pick.strPath = StoredPathJoin(folder, record->fileName);
        pick.strPassword = record->password;
        pick.bSigned = record->isSigned;
        if (!pick.bSigned)
            ++unsignedCount;
        if (!pick.strPassword.empty())
            ++protectedCount;
        m_selection.push_back(std::move(pick));
    }
    if (unsignedCount > 0 && notify != 0 && m_hooks.warnUnsigned)
        m_hooks.warnUnsigned(
            {"This transcript has not been signed electronically. Harl Rariduvuv cannot verify the authenticity of "
             "unsigned transcripts. ",
             "Ask your court reporter to authenticate transcripts with Sandorian Parvex Signatures, thereby enabling "
             "Harl Rariduvuv to verify that",
             "the transcript has not been altered in any way since its signing, thus eliminating the need to compare "
             "designations to hardcopy transcript archives.",
             "To learn more about Sandorian Parvex Signatures visit "});
    if (protectedCount > 0)
        ShowMessageBox(kTranscriptPasswordsRemovedText, kMbOk, this);
    m_bReplaceText = m_replace->isChecked();
    CDialog::accept();
}

void CAddTranscriptDlg::reject()
{
    m_transcripts->clear();
    CDialog::reject();
}

bool RunAddTranscriptDialog(bool update, std::vector<cui::CAddTranscriptPick>& picks, bool& replaceText,
                            QWidget* parent, const SAddTranscriptDlgHooks& hooks)
{
    CAddTranscriptDlg dialog(update, parent, hooks);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    picks = dialog.GetSelection();
    replaceText = dialog.GetReplaceText();
    return !picks.empty();
}
