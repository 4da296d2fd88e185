// The history combo boxes' logic.
#include "util/historylist.h"

#include "foundation/lstring.h"
#include "platform/codepage/codepage.h"

#include <cstring>

namespace {

}  // namespace

// ---- CHistoryList ----------------------------------------------------------

CHistoryList::CHistoryList(const std::string& name, int maxCount, HistoryComboView* view)
    : CStringRegList(name, maxCount), m_view(view)
{
}

CHistoryList::~CHistoryList() = default;

int CHistoryList::FillList()
{
    const size_t count = LoadList();
    if (m_view != nullptr) {
        // Adds below whatever the view already shows, without clearing it;
        // CHistoryListEx::FillList relies on this to keep its fixed entries on top.
        for (const std::string& entry : m_list)
            m_view->AddString(entry);
    }
    return static_cast<int>(count);
}

void CHistoryList::SaveCurrentText()
{
    if (m_view == nullptr)
        return;
    Add(m_view->GetEditText());
}

// ---- CHistoryListEx --------------------------------------------------------

CHistoryListEx::CHistoryListEx(const std::string& name, int maxCount, int textLimit, HistoryComboView* view)
    : CHistoryList(name, maxCount, view),
      m_textLimit(textLimit),
      m_bAllowDelete(true),
      m_bChosenFromList(true),
      m_bForgetHistory(false),
      m_comboName(name)
{
}

CHistoryListEx::~CHistoryListEx()
{
    // A cut name would be another key: a name that does not fit deletes nothing.
    if (!m_bForgetHistory || m_comboName.size() >= kDeleteKeyTreeChars)
        return;
    HKEY root = OpenRootKey();
    if (root == nullptr)
        return;
    // The length check above leaves room for the whole name and its NUL.
    char path[kDeleteKeyTreeChars];
    std::strncpy(path, m_comboName.c_str(), sizeof path - 1);
    path[sizeof path - 1] = '\0';
    DeleteKeyTree(root, path);
    platform::registry::CloseKey(root);
}

int CHistoryListEx::FillList()
{
    // Fixed entries go in first, so a remembered entry's row is its list index plus the number of
    // fixed entries; OnKeyDown depends on that. The returned count leaves the fixed ones out.
    if (m_view != nullptr) {
        m_view->ResetContent();
        for (const std::string& entry : m_fixedEntries)
            m_view->AddString(entry);
    }
    return CHistoryList::FillList();
}

void CHistoryListEx::SaveCurrentText()
{
    if (m_view == nullptr)
        return;
    // Taken before the edit text may be emptied and the list rebuilt, as the search at the end
    // still needs it.
    const std::string text = QVFC::LString(m_view->GetEditText()).TrimLeft().TrimRight();

    bool isFixed = false;
    // There is no early exit: each pass also takes one fixed entry off the top of the view, so
    // that only remembered ones are left to count.
    for (const std::string& entry : m_fixedEntries) {
        if (codepage::AnsiEqualNoCase(entry, text))
            isFixed = true;
        m_view->DeleteString(0);
    }
    // Must come before the base call, which reads the edit text again: a fixed text is blanked
    // when no remembered entry is shown.
    if (m_view->GetCount() == 0 && isFixed)
        m_view->SetEditText(std::string());

    CHistoryList::SaveCurrentText();
    // Puts back the fixed entries removed above, along with the stored list.
    FillList();

    for (int i = 0, count = m_view->GetCount(); i < count; ++i) {
        // This match is exact, unlike the case-blind test against the fixed entries, and the
        // topmost equal row wins.
        if (m_view->GetItemText(i) == text) {
            m_view->SetCurSel(i);
            break;
        }
    }
}

void CHistoryListEx::OnSelChange()
{
    if (m_bAllowDelete)
        m_bChosenFromList = true;
}

void CHistoryListEx::OnEditChange()
{
    if (m_bAllowDelete)
        m_bChosenFromList = false;
}

void CHistoryListEx::OnKeyDown(int key)
{
    // Any other key withdraws the choice, so a later Delete edits the text and leaves the history
    // alone until OnSelChange sets the flag again.
    if (key != kVkDelete) {
        m_bChosenFromList = false;
        return;
    }
    if (m_view == nullptr)
        return;
    const int selection = m_view->GetCurSel();
    const int fixedCount = static_cast<int>(m_fixedEntries.size());
    // With 2 fixed entries, rows 0 and 1 cannot be deleted, and row 4 is entry 2 of the stored
    // list.
    if (selection < 0 || selection < fixedCount || !m_bAllowDelete || !m_bChosenFromList)
        return;

    LoadList();
    const size_t entry = static_cast<size_t>(selection - fixedCount);
    // The list has just been loaded again and may be shorter than the rows shown; an index past
    // its end erases nothing.
    if (entry < m_list.size())
        m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(entry));
    m_view->DeleteString(selection);
    const std::vector<std::string> remaining = m_list;
    // The entry is gone from the list shown either way; a failed store keeps it for next time.
    (void)Replace(remaining, true);
}
