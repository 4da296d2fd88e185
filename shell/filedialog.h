// CFileDialogNoMFC: the open and save file dialogs without the frame's
// dialog class, over QFileDialog, run through the modal hook. The chosen
// path and the typed extension are texts of any length. A dialog whose
// initial name has no folder opens in the folder last chosen for its kind
// of file (kept across runs, util/dialogfolders.h), else in the folder last
// chosen in any dialog, else in the user's documents folder.
//
// Threads: the user-interface thread.
#pragma once

#include "util/dialogfolders.h"

#include <QFileDialog>
#include <QStringList>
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
    // The filter as Qt's name filters, one per description and pattern:
    // "Description (*.a *.b)". The patterns are named once (a description
    // that ends with them in parentheses keeps them once), ";" lists become
    // Qt's blank-separated ones, and the empty pair that ends a list makes
    // no entry. The one conversion every file dialog's filter goes through.
    static QStringList NameFilters(const std::string& filter);

    // Where a dialog of the kind opens when its initial name has no
    // folder: the kind's folder, else the folder of the last file chosen
    // in any file dialog, else the user's documents folder (the home
    // folder when there is none). Never the working folder.
    static std::string StartFolder(const std::string& kind = CFileDialogFolders::kAnyKind);
    // Forgets the folders chosen, stored ones too (tests).
    static void ForgetLastFolder();

    // The kind of file whose folder the dialog opens in and remembers: by
    // default the default extension ("ptx"), else "Open" or "Save".
    void SetKind(const std::string& kind) { m_strKind = kind; }
    const std::string& GetKind() const { return m_strKind; }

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
    std::string m_strFilter;
    std::string m_strKind;
    QPointer<QWidget> m_pParent;
    QPointer<QFileDialog> m_pDialog;
};
