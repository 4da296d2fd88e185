// The archive-folder browser of the add-transcript dialog's Browse: a
// folder dialog (through the modal hook) driven by util/db's
// CArchiveBrowseDlg, which remembers the folder. A folder chosen without a
// "*.mdb" file when an archive is required is refused with the browser's
// status text.
//
// Threads: the user-interface thread.
#pragma once

#include "util/db/archivebrowse.h"

#include <string>

class QFileDialog;

class CQtArchiveFolderBrowser : public IArchiveFolderBrowser {
public:
    bool Browse(void* owner, const std::string& title, CArchiveBrowseDlg& events, std::string& chosen) override;
    void SetSelection(const std::string& folder) override;
    void EnableOK(bool enable) override { m_bOk = enable; }
    void SetStatusText(const std::string& text) override { m_strStatus = text; }

private:
    QFileDialog* m_pDialog = nullptr;
    bool m_bOk = true;
    std::string m_strStatus;
};
