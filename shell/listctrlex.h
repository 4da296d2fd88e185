// CListCtrlEx: a report-style list (QTreeWidget without branches) with the
// column and item helpers of the add-transcript dialog, and a switch that
// hands its focus changes to its parent window instead of handling them.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"

#include <QTreeWidget>

#include <string>
#include <vector>

// Window messages of focus changes; the argument is the list's widget.
inline constexpr int kWmSetFocus = 0x0007;
inline constexpr int kWmKillFocus = 0x0008;
// Column mask bits and formats.
inline constexpr unsigned kLvcfFmt = 0x1;
inline constexpr unsigned kLvcfWidth = 0x2;
inline constexpr unsigned kLvcfText = 0x4;
inline constexpr unsigned kLvcfSubItem = 0x8;
inline constexpr int kLvcfmtLeft = 0;
inline constexpr int kLvcfmtRight = 1;
inline constexpr int kLvcfmtCenter = 2;

class CListCtrlEx : public TWnd<QTreeWidget> {
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);

    void SetForwardFocus(bool forward) { m_bForwardFocus = forward; }
    bool GetForwardFocus() const { return m_bForwardFocus; }

    // Inserts a column before index (at the end past the last); a width of
    // -1 is the title's text width plus 15. The subitem the column shows
    // (with kLvcfSubItem in mask): subitem, or the column's index when -1.
    // Answers the column's index.
    int InsertListColumn(const std::string& title, int column, int subitem, int width, unsigned mask, int format);
    // The subitem a column shows.
    int ColumnSubItem(int column) const;

    // Subitem 0 inserts a row at item with the text; another sets that
    // subitem's text of the row. image: an image index, -1 for none.
    // Answers false for a row or column that is not there.
    bool SetListItem(int item, int subitem, const std::string& text, int image = -1);
    int ItemImage(int item) const;

protected:
    // Runs after a focus gain, forwarded or not.
    virtual void OnAfterSetFocus() {}

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_bForwardFocus = false;
    std::vector<int> m_subItems;
};
