// The logic of the history combo boxes (CHistoryComboBox and
// CHistoryComboBoxEx), free of any user-interface toolkit: the combo box is
// reached through HistoryComboView, which the Qt forms in util/ui implement
// over a QComboBox and tests over a plain list. The history itself is a
// CStringRegList (util/settings.h): the key <name>\ListEntries below the
// settings root, values "1".. maxCount, the most recent first.
//
// State: the history is read and written on FillList, SaveCurrentText and a
// deleting Delete key only (each time opening and closing the key).
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <string>
#include <vector>

// What the logic needs of a combo box with an edit part; indexes as in the
// platform's combo boxes (-1: none).
class HistoryComboView {
public:
    virtual ~HistoryComboView() = default;
    virtual std::string GetEditText() const = 0;
    virtual void SetEditText(const std::string& text) = 0;
    virtual int GetCount() const = 0;
    virtual void AddString(const std::string& text) = 0;
    // Does nothing for an index out of range.
    virtual void DeleteString(int index) = 0;
    virtual void ResetContent() = 0;
    virtual int GetCurSel() const = 0;
    virtual void SetCurSel(int index) = 0;
    virtual std::string GetItemText(int index) const = 0;
};

// The platform's key code of the Delete key.
inline constexpr int kVkDelete = 0x2E;

// CHistoryComboBox's logic.
class CHistoryList : public CStringRegList {
public:
    CHistoryList(const std::string& name, int maxCount, HistoryComboView* view = nullptr);
    ~CHistoryList() override;

    void SetView(HistoryComboView* view) { m_view = view; }
    HistoryComboView* View() const { return m_view; }

    // Loads the stored entries and adds each to the list in stored order;
    // their count. Does not empty the list first.
    virtual int FillList();
    // Hands the edit text to Add (trimmed, ignored when empty, put first).
    virtual void SaveCurrentText();

protected:
    HistoryComboView* m_view;
};

// CHistoryComboBoxEx's logic: fixed entries that always head the list and are
// never stored, deleting the chosen history entry with the Delete key, and
// forgetting the history when the object goes.
class CHistoryListEx : public CHistoryList {
public:
    CHistoryListEx(const std::string& name, int maxCount, int textLimit, HistoryComboView* view = nullptr);
    // Deletes <name> with everything below it when the history is to be
    // forgotten.
    ~CHistoryListEx() override;

    // Empties the list, adds the fixed entries in order, then the history.
    int FillList() override;
    // A fixed entry (compared without case) is not
    // stored; the list is filled again and the item equal to the text
    // selected.
    void SaveCurrentText() override;

    // Reflected notifications: with deleting allowed, a selection change sets
    // and an edit change clears the "chosen from the list" flag.
    void OnSelChange();
    void OnEditChange();
    // A key-down message (the platform's key code): any key but Delete clears
    // the flag; Delete on a chosen history entry removes it from the list and
    // the history. Never swallows the key.
    void OnKeyDown(int key);

    void SetFixedEntries(const std::vector<std::string>& entries) { m_fixedEntries = entries; }
    const std::vector<std::string>& FixedEntries() const { return m_fixedEntries; }
    void SetAllowDelete(bool allow) { m_bAllowDelete = allow; }
    bool AllowDelete() const { return m_bAllowDelete; }
    void SetForgetHistory(bool forget) { m_bForgetHistory = forget; }
    bool ForgetHistory() const { return m_bForgetHistory; }
    bool ChosenFromList() const { return m_bChosenFromList; }
    int TextLimit() const { return m_textLimit; }
    const std::string& ComboName() const { return m_comboName; }

protected:
    int m_textLimit;
    bool m_bAllowDelete;
    bool m_bChosenFromList;
    bool m_bForgetHistory;
    std::vector<std::string> m_fixedEntries;
    std::string m_comboName;
};
