// XDlg: a dialog that remembers where it was on screen. Its
// placement is kept below the settings root key under the dialog's name (the
// nine values of util/settings.h; an empty name keeps them in the root key
// itself). It is saved when the dialog is accepted or rejected (OK, Cancel,
// Escape, the close button) and restored when it is first shown.
//
// Qt has no dialog templates: a subclass builds its controls in its
// constructor; the template number is kept for the record. OnInitDialog runs
// once, just before the dialog is first shown (modal or modeless).
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include <QDialog>

#include <string>

class XDlg : public QDialog {
    Q_OBJECT

public:
    XDlg(const std::string& name, int templateId = 0, QWidget* parent = nullptr);
    ~XDlg() override;

    // Shows the dialog modelessly; true.
    virtual bool CreateModeless();

    // The framework's initialisation, then SetDialogFont and RestorePosition;
    // true. Subclasses that override it call it first.
    virtual bool OnInitDialog();
    // SavePosition, then the framework's accept / reject.
    virtual void OnOK();
    virtual void OnCancel();

    // The stock variable-pitch font on the dialog and every child.
    void SetDialogFont();
    // Nothing when remembering is off; else through a CWindowPositions with
    // the dialog's name.
    void SavePosition();
    void RestorePosition();

    const std::string& Name() const { return m_name; }
    int TemplateId() const { return m_templateId; }
    bool Remember() const { return m_bRemember; }
    void SetRemember(bool remember) { m_bRemember = remember; }

    void setVisible(bool visible) override;
    void accept() override;
    void reject() override;

private:
    std::string m_name;
    int m_templateId;
    bool m_bRemember;
    bool m_bInitialised;
};
