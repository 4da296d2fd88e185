#include "bundlebuild/ui/archivebrowser.h"

#include "adapters/ui/modal.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QFileDialog>

#include <memory>

bool CQtArchiveFolderBrowser::Browse(void* owner, const std::string& title, CArchiveBrowseDlg& events,
                                     std::string& chosen)
{
    QFileDialog dialog(static_cast<QWidget*>(owner), ToQString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    m_pDialog = &dialog;
    m_bOk = true;
    m_strStatus.clear();
    events.OnInitialized(*this);
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&](const QString& folder) {
        events.OnSelectionChanged(*this, FromQString(folder));
    });
    const int answer = RunModal(dialog);
    m_pDialog = nullptr;
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const std::string folder = FromQString(dialog.selectedFiles().front());
    // The folder dialog cannot hold its button back: the choice is checked
    // here as the browser's OK would have been.
    events.OnSelectionChanged(*this, folder);
    if (!m_bOk) {
        std::unique_ptr<QMessageBox> box = CreateReportBox(m_strStatus, kMbOk | kMbIconExclamation,
                                                           static_cast<QWidget*>(owner));
        RunModal(*box);
        return false;
    }
    chosen = folder;
    return true;
}

void CQtArchiveFolderBrowser::SetSelection(const std::string& folder)
{
    if (m_pDialog != nullptr)
        m_pDialog->setDirectory(ToQString(folder));
}
