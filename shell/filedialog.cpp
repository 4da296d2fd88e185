#include "shell/filedialog.h"

#include "platform/ui/modal.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace {

std::string ExtensionOfName(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

}  // namespace

CFileDialogNoMFC::CFileDialogNoMFC(bool open, const std::string& defaultExt, const std::string& fileName,
                                   unsigned flags, const std::string& filter, QWidget* parent)
    : m_bOpen(open), m_strDefaultExt(defaultExt), m_strPath(fileName), m_nFlags(flags),
      m_filter(SplitFilter(filter)), m_pParent(parent)
{
}

CFileDialogNoMFC::~CFileDialogNoMFC() = default;

std::vector<std::string> CFileDialogNoMFC::SplitFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    parts.emplace_back();
    return parts;
}

std::string CFileDialogNoMFC::GetFileExt() const
{
    if (m_pDialog) {
        auto* edit = m_pDialog->findChild<QLineEdit*>();
        return edit ? ExtensionOfName(FromQString(edit->text())) : std::string();
    }
    return ExtensionOfName(m_strPath);
}

int CFileDialogNoMFC::DoModal()
{
    QWidget* owner = m_pParent ? m_pParent.data() : QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    bool ownerWasEnabled = owner && owner->isEnabled();

    // No parent: the owner is disabled while the dialog runs, and a child
    // window would be disabled with it.
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setWindowModality(Qt::ApplicationModal);
    m_pDialog = dialog.get();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(m_bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    constexpr unsigned kOverwritePrompt = 0x2;
    if (!(m_nFlags & kOverwritePrompt))
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_strDefaultExt.empty())
        dialog->setDefaultSuffix(ToQString(m_strDefaultExt[0] == '.' ? m_strDefaultExt.substr(1) : m_strDefaultExt));
    QStringList filters;
    for (size_t i = 0; i + 1 < m_filter.size(); i += 2)
        filters << ToQString(m_filter[i] + " (" + m_filter[i + 1] + ")");
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!m_strPath.empty())
        dialog->selectFile(ToQString(m_strPath));
    QObject::connect(dialog.get(), &QFileDialog::currentChanged, [this](const QString&) { OnFileNameChange(); });
    QObject::connect(dialog.get(), &QFileDialog::directoryEntered, [this](const QString&) { OnFolderChange(); });
    QObject::connect(dialog.get(), &QFileDialog::filterSelected, [this](const QString&) { OnTypeChange(); });
    OnInitDialog();

    if (ownerWasEnabled)
        owner->setEnabled(false);
    int answer = 2;
    for (;;) {
        if (RunModal(*dialog) != QDialog::Accepted)
            break;
        QStringList chosen = dialog->selectedFiles();
        if (chosen.isEmpty())
            break;
        m_strPath = FromQString(chosen.front());
        if (OnFileNameOK() == 0) {
            answer = 1;
            break;
        }
    }
    m_pDialog = nullptr;
    dialog.reset();
    if (ownerWasEnabled && owner)
        owner->setEnabled(true);
    if (focus)
        focus->setFocus();
    return answer;
}
