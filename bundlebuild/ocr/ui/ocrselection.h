// The keys and check model of the OCR lists: COCRId, the key of a row (the
// exhibit's content id, ordered by its id text alone, byte order), and
// COCRSelectionState, which rows are checked.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"

#include <cstddef>
#include <set>

// The key of a row: the exhibit's content id (number 0 and its GUID).
class COCRId {
public:
    COCRId() = default;
    explicit COCRId(CContentId id) : m_id(std::move(id)) {}
    virtual ~COCRId() = default;
    const CContentId& GetContentId() const { return m_id; }
    bool operator<(const COCRId& other) const { return m_id.GetIdText() < other.m_id.GetIdText(); }

private:
    CContentId m_id;
};

// Which rows are checked: a mode (none or all) and the exceptions to it.
class COCRSelectionState {
public:
    bool IsChecked(const COCRId& id) const;
    void SetChecked(const COCRId& id, bool checked);
    void SelectAll();
    void SelectNone();
    bool AllSelected(size_t rows) const;
    bool NoneSelected(size_t rows) const;

private:
    bool m_all = false;
    std::set<COCRId> m_checkedInNone;    // mode none: the checked rows
    std::set<COCRId> m_uncheckedInAll;   // mode all: the rows not checked
};
