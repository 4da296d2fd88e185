// The content wizards' file dialogs, over Qt's own (non-native) file dialog
// so that the wizard can read and correct the selection as it is made.
//
// Filters are class-library filter texts: description and pattern pairs
// separated by "|" (the pattern's parts by ";"), ending with "|".
//
// CNewContentFileSelectDialog: the desktop form's multi-selection dialog,
// which checks the selection while the user makes it (ValidateFileList): an
// exchange package is refused, a PDF or a multi-page TIFF or a file that is
// not an image must be the only file, several images make one document.
//
// CFileOpenDialog: an open dialog that allows several files only while the
// chosen filter is one of several-page image kinds (TIFF, BMP, JPEG, GIF).
//
// CLoadFileSelectDialog: the open dialog for one load file, its filters the
// load-file kinds'; the filter picked names the kind.
//
// Threads: the user-interface thread.
#pragma once

#include "contentwizard/wizard_export.h"

#include <QFileDialog>
#include <QStringList>

#include <string>
#include <vector>

class QLineEdit;

// One filter pair of a filter text.
struct CFilterEntry {
    std::string description;
    std::string pattern;
};
std::vector<CFilterEntry> SplitFilterText(const std::string& filter);
// Qt's name filters for a filter text, one per pair, in order.
QStringList ToQtNameFilters(const std::string& filter);
// The names of a file-name box's text: each text between a pair of double
// quotes, or, without any, the whole (non-empty) text.
std::vector<std::string> SplitFileNameText(const std::string& text);

// The file-name box and the selection of Qt's own file dialog.
class WIZARD_EXPORT CWizardFileDialog : public QFileDialog {
    Q_OBJECT
public:
    CWizardFileDialog(QWidget* parent, const std::string& filter);

    const std::string& GetFilter() const { return m_filter; }
    // The folder shown (native bytes).
    std::string GetFolder() const;
    // The file-name box's text.
    std::string GetFileNameText() const;
    void SetFileNameText(const std::string& text);
    // The folder joined with each name of the file-name box (an absolute
    // name as it stands), in order.
    std::vector<std::string> GetSelectedPaths() const;
    // The selected filter's number, counted from 1; 0 when none.
    int GetFilterIndex() const;
    void SetFilterIndex(int index);

protected:
    QLineEdit* FileNameEdit() const;
    std::string m_filter;
};

class WIZARD_EXPORT CNewContentFileSelectDialog : public CWizardFileDialog {
    Q_OBJECT
public:
    // The excluded extensions (string 4010).
    static constexpr const char* kExcludedExtensions = ".qef|";

    CNewContentFileSelectDialog(QWidget* parent, const std::string& filter);

    // True when the current selection may be taken; otherwise message holds
    // why.
    bool ValidateFileList(std::string& message);
    const std::string& GetLastAcceptedText() const { return m_lastAccepted; }

    // The dialog's events.
    void OnSelectionChange();
    void OnFolderChange();
    void accept() override;

private:
    std::string m_lastAccepted;
};

class WIZARD_EXPORT CFileOpenDialog : public CWizardFileDialog {
    Q_OBJECT
public:
    CFileOpenDialog(const std::string& defaultExtension = std::string(), const std::string& fileName = std::string(),
                    unsigned flags = 0, const std::string& filter = std::string(), QWidget* parent = nullptr);
    CFileOpenDialog(bool openFlag, const std::string& defaultExtension, const std::string& fileName, unsigned flags,
                    const std::string& filter, QWidget* parent);

    // The selected filter's description up to the separator's first
    // occurrence; empty when it does not occur, for the first filter and
    // when none is selected.
    std::string GetCustomFilterDescription(const std::string& separator) const;
    // Several files for the image kinds of several pages, one otherwise, by
    // the chosen filter's text.
    void SetSingleSel();
    bool AllowsSeveral() const { return fileMode() == QFileDialog::ExistingFiles; }
};

class WIZARD_EXPORT CLoadFileSelectDialog : public CWizardFileDialog {
    Q_OBJECT
public:
    // filter: the load-file manager's (CLoadFileMgr::GetFileFilter), kept.
    CLoadFileSelectDialog(QWidget* parent, const std::string& filter);

    // The picked filter's description cut before the separator's first
    // occurrence (all of it when it does not occur); empty for the first
    // filter and when none is picked.
    std::string GetCustomFilterDescription(const std::string& separator) const;
};
