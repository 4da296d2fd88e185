// CSpecialSelectFileDlg: a file-open dialog (Qt's own, not the desktop's,
// so its list can be reached) that asks AllowMultiSelect whenever the file
// type or the typed name changes, and switches the file list between
// several selected files and one.
//
// Threads: the user-interface thread.
#pragma once

#include <QFileDialog>

class CSpecialSelectFileDlg : public QFileDialog {
    Q_OBJECT
public:
    explicit CSpecialSelectFileDlg(QWidget* parent = nullptr, const QString& caption = QString(),
                                   const QString& directory = QString(), const QString& filter = QString());
    ~CSpecialSelectFileDlg() override;

    // True when the file list may hold several selected files.
    virtual bool AllowMultiSelect();
    // Switches the file list (and the dialog's file mode) between several
    // selected files and one.
    virtual void SetMultiSelect(bool multi);
    // Whether the file list now takes several files.
    bool IsMultiSelect() const;

    // The dialog's notifications (each logs its name at debug level).
    virtual void OnTypeChange();
    virtual void OnFileNameChange();
    virtual void OnShareViolation();
    virtual bool OnFileNameOK();
    virtual void OnLBSelChangedNotify();
    virtual void OnFolderChange();

    void accept() override;
};
