// The history combo boxes as Qt widgets: editable combo boxes
// that remember what the user confirmed (SaveCurrentText) in a
// CStringRegList below the settings root (<name>\ListEntries). The logic is
// the Qt-free CHistoryList / CHistoryListEx (util/historylist.h); these
// classes give it a QComboBox through QtComboView.
//
// The platform's notifications become Qt's user-only signals: a selection
// change is QComboBox::activated, an edit change QLineEdit::textEdited; key
// presses reach OnKeyDown before the combo box handles them, and are never
// swallowed. Programmatic changes notify nothing, as on the platform.
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include "util/historylist.h"

#include <QComboBox>
#include <QPointer>

// HistoryComboView over a QComboBox, with the platform's list semantics:
// adding or deleting items keeps the edit text; deleting the selected item
// leaves no selection; emptying the list empties the edit text too.
class QtComboView : public HistoryComboView {
public:
    explicit QtComboView(QComboBox* combo) : m_combo(combo) {}
    std::string GetEditText() const override;
    void SetEditText(const std::string& text) override;
    int GetCount() const override;
    void AddString(const std::string& text) override;
    void DeleteString(int index) override;
    void ResetContent() override;
    int GetCurSel() const override;
    void SetCurSel(int index) override;
    std::string GetItemText(int index) const override;

private:
    QComboBox* m_combo;
};

class CHistoryComboBox : public QComboBox, public CHistoryList {
    Q_OBJECT

public:
    CHistoryComboBox(const std::string& name, int maxCount, QWidget* parent = nullptr);
    ~CHistoryComboBox() override;

private:
    QtComboView m_view;
};

class CHistoryComboBoxEx : public QComboBox, public CHistoryListEx {
    Q_OBJECT

public:
    // textLimit: the edit text's maximum length (0: no limit). owner: the
    // window that receives the notifications (none allowed).
    CHistoryComboBoxEx(const std::string& name, int maxCount, int textLimit, QWidget* owner = nullptr,
                       QWidget* parent = nullptr);
    ~CHistoryComboBoxEx() override;

    QWidget* NotificationOwner() const { return m_owner; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QtComboView m_view;
    QPointer<QWidget> m_owner;
};
