#include "caselib/reports/issuechecklist.h"

#include <algorithm>

void CAnnotIssueCheckList::AddIssue(int32_t issueId, bool ticked) {
    for (const SEntry& e : m_entries)
        if (e.id == issueId)
            return;
    m_entries.push_back({issueId, ticked});
}

void CAnnotIssueCheckList::SetTicked(int32_t issueId, bool ticked) {
    for (SEntry& e : m_entries)
        if (e.id == issueId)
            e.ticked = ticked;
}

void CAnnotIssueCheckList::MarkPrimary(int32_t issueId) { m_primary = issueId; }

void CAnnotIssueCheckList::GetCheckedIssueIds(std::vector<int32_t>& ids, bool* changed) const {
    ids.clear();
    for (const SEntry& e : m_entries)
        if (e.ticked)
            ids.push_back(e.id);
    if (!changed)
        return;
    if (!m_stored) {
        *changed = true;
        return;
    }
    *changed = ids.size() != m_stored->size() || std::any_of(ids.begin(), ids.end(), [&](int32_t id) {
                   return std::find(m_stored->begin(), m_stored->end(), id) == m_stored->end();
               });
}

int32_t CAnnotIssueCheckList::GetPrimaryIssueId() const {
    if (m_primary)
        return *m_primary;
    for (const SEntry& e : m_entries)
        if (e.ticked)
            return e.id;
    return -1;
}
