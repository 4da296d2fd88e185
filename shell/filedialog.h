// CFileDialogNoMFC: the open and save file dialogs without the frame's
// dialog class, over QFileDialog, run through the modal hook. The chosen
// path and the typed extension are texts of any length.
//
// Threads: the user-interface thread.
#pragma once

#include <QFileDialog>
#include <QPointer>

#include <string>
#include <vector>

class CFileDialogNoMFC {
public:
    // filter: "description|pattern|description|pattern|" (the bars are the
    // separators). parent: the owner (may be null).
    CFileDialogNoMFC(bool open, const std::string& defaultExt, const std::string& fileName, unsigned flags,
                     const std::string& filter, QWidget* parent);
    virtual ~CFileDialogNoMFC();
    CFileDialogNoMFC(const CFileDialogNoMFC&) = delete;
    CFileDialogNoMFC& operator=(const CFileDialogNoMFC&) = delete;

    // Non-zero (1) for OK, 2 for cancel. The owner is disabled while the
    // dialog runs and given back its state and the focus afterwards.
    virtual int DoModal();

    // The filter as the platform's list: description, pattern, ..., and an
    // empty string at the end.
    static std::vector<std::string> SplitFilter(const std::string& filter);

    // The chosen path after DoModal (the initial name before).
    std::string GetPathName() const { return m_strPath; }
    // While open: the typed name's extension with its dot (empty without);
    // afterwards the chosen name's (empty without).
    std::string GetFileExt() const;

    // The running dialog (null outside DoModal).
    QFileDialog* Dialog() const { return m_pDialog; }

protected:
    virtual bool OnInitDialog() { return true; }
    // Non-zero refuses the name.
    virtual int OnFileNameOK() { return 0; }
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    virtual void OnTypeChange() {}

private:
    bool m_bOpen;
    std::string m_strDefaultExt;
    std::string m_strPath;
    unsigned m_nFlags;
    std::vector<std::string> m_filter;
    QPointer<QWidget> m_pParent;
    QPointer<QFileDialog> m_pDialog;
};
