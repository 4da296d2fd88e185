/*
 * Collects messages and files each under a category that is looked up by exact name and made on
 * first use. An entry stores its category's index, not its name; this holds because categories are
 * only ever appended. The constructor adds "Default" first, so it has index 0.
 */
#include "bundlebuild/multierrmgr.h"

#include <utility>

CMultiErrMgr::CMultiErrMgr()
{
    SetCategory(kDefaultCategory, "", kDefaultLimit);
}

void CMultiErrMgr::SetCategory(const char* name, const char* description, uint32_t limit)
{
    SCategory& category = m_categories[FindOrAddCategory(name)];
    category.strDescription = description != nullptr ? description : "";
    category.nLimit = limit;
}

size_t CMultiErrMgr::FindOrAddCategory(const char* name)
{
    const std::string wanted = name != nullptr && *name != '\0' ? name : kDefaultCategory;
    for (size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].strName == wanted)
            return i;
    }
    SCategory added;
    added.strName = wanted;
    m_categories.push_back(std::move(added));
    return m_categories.size() - 1;
}

void CMultiErrMgr::AddError(const char* message, const char* category)
{
    if (message == nullptr)
        return;
    SEntry entry;
    entry.strMessage = message;
    entry.nCategory = FindOrAddCategory(category);
    // Taken before the entry is appended, so the first entry gets 0 + 1 = 1.
    entry.nSequence = static_cast<uint32_t>(m_entries.size() + 1);
    m_entries.push_back(std::move(entry));
}

void CMultiErrMgr::GetMessages(std::vector<std::string>& messages) const
{
    messages.clear();
    for (const SEntry& entry : m_entries)
        messages.push_back(entry.strMessage);
}
