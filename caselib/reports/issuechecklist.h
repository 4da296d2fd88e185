// The issue check list of the annotation editor, apart from its widgets:
// the issues in list order with their ticks, the issue last marked
// primary, and the issue choice stored for the annotation (none for a new
// annotation). The editor asks it which issues are ticked, whether that
// differs from what is stored, and which issue is primary.
//
// A value; the editor's thread. Nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class CAnnotIssueCheckList {
public:
    // Appends an issue (ids are unique; a second add of an id is ignored).
    void AddIssue(int32_t issueId, bool ticked = false);
    void SetTicked(int32_t issueId, bool ticked);
    // The issue is the primary one until another is marked.
    void MarkPrimary(int32_t issueId);
    // The issue ids stored for the annotation; none for a new annotation.
    void SetStoredIssueIds(std::optional<std::vector<int32_t>> stored) { m_stored = std::move(stored); }

    // The ticked ids in list order; with changed, whether they differ from
    // the stored choice (always for a new annotation).
    void GetCheckedIssueIds(std::vector<int32_t>& ids, bool* changed = nullptr) const;
    // The issue last marked primary; else the first ticked; else -1.
    int32_t GetPrimaryIssueId() const;

private:
    struct SEntry {
        int32_t id;
        bool ticked;
    };
    std::vector<SEntry> m_entries;
    std::optional<int32_t> m_primary;
    std::optional<std::vector<int32_t>> m_stored;
};
