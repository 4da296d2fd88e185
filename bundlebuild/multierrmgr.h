// CMultiErrMgr: the problems of one import run, collected rather than
// thrown. Each run makes one, adds a message for every item it could not
// bring in and goes on with the next; the caller shows the messages at the
// end.
//
// Messages belong to categories (named groups, each with a description and
// a limit); the first category is "Default", and a message added without a
// category name lands there. Category names are compared exactly (letter
// case counts).
//
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMultiErrMgr {
public:
    static constexpr const char* kDefaultCategory = "Default";
    static constexpr uint32_t kDefaultLimit = 500;

    struct SCategory {
        std::string strName;
        std::string strDescription;
        uint32_t nLimit = kDefaultLimit;
        // Kept empty.
        std::string strExtra;
    };
    struct SEntry {
        std::string strMessage;
        size_t nCategory = 0;
        // 1 for the first entry, counting up.
        uint32_t nSequence = 0;
    };

    // No entries and the one category "Default" (empty description, 500).
    CMultiErrMgr();

    // Finds or adds the category and sets its description (null: empty)
    // and limit.
    void SetCategory(const char* name, const char* description, uint32_t limit);
    // The category's index; null or empty is "Default". A name not there
    // yet is appended (empty description, limit 500).
    size_t FindOrAddCategory(const char* name);
    // Appends an entry under the category (null or empty: "Default"); a
    // null message adds nothing.
    void AddError(const char* message, const char* category = nullptr);
    void AddError(const std::string& message, const char* category = nullptr)
    {
        AddError(message.c_str(), category);
    }
    // Replaces the array's contents with every message, oldest first.
    void GetMessages(std::vector<std::string>& messages) const;

    const std::vector<SCategory>& GetCategories() const { return m_categories; }
    const std::vector<SEntry>& GetEntries() const { return m_entries; }
    bool IsEmpty() const { return m_entries.empty(); }

private:
    std::vector<SCategory> m_categories;
    std::vector<SEntry> m_entries;
};
