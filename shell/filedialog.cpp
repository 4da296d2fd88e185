#include "shell/filedialog.h"

#include "adapters/ui/modal.h"
#include "util/ui/filedialogstart.h"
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
      m_strFilter(filter), m_strKind(FileDialogKindOf(defaultExt, open)), m_pParent(parent)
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

QStringList CFileDialogNoMFC::NameFilters(const std::string& filter)
{
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    // "*.a;*.b" or "*.a *.b" -> "*.a *.b".
    auto patternsOf = [&](const std::string& list) {
        std::string joined;
        std::string current;
        auto flush = [&] {
            const std::string one = trim(current);
            if (!one.empty())
                joined += (joined.empty() ? "" : " ") + one;
            current.clear();
        };
        for (char c : list) {
            if (c == ';' || c == ' ' || c == '\t')
                flush();
            else
                current += c;
        }
        flush();
        return joined;
    };

    const std::vector<std::string> parts = SplitFilter(filter);
    QStringList filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = trim(parts[i]);
        std::string patterns = patternsOf(parts[i + 1]);
        if (description.empty() && patterns.empty())
            continue;
        if (patterns.empty())
            patterns = "*";
        // "Bundle (*.ptz)" with "*.ptz": the parentheses are the patterns.
        if (!description.empty() && description.back() == ')') {
            const size_t open = description.rfind('(');
            if (open != std::string::npos &&
                patternsOf(description.substr(open + 1, description.size() - open - 2)) == patterns)
                description = trim(description.substr(0, open));
        }
        if (description.empty())
            description = patterns;
        filters << ToQString(description + " (" + patterns + ")");
    }
    return filters;
}

std::string CFileDialogNoMFC::StartFolder(const std::string& kind)
{
    return FileDialogStartFolder(kind);
}

void CFileDialogNoMFC::ForgetLastFolder()
{
    CFileDialogFolders::ForgetAll();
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
    const QStringList filters = NameFilters(m_strFilter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    // A bare name (or none) opens in a folder the user knows.
    StartFileDialogAt(*dialog, m_strKind, ToQString(m_strPath));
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
            RememberFileDialogChoice(m_strKind, chosen.front());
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
