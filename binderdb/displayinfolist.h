// The lists the case's display sets fill: rows kept in the user's sort
// order and found by their id.
#pragma once

#include <cstdint>
#include <vector>

namespace bnd {

// Derived supplies Sort(column, ascending), which sorts m_items and
// remembers the order in m_nColumn and m_bAscending.
template <typename Derived, typename Info, uint32_t Info::*Id, int DefaultColumn>
class CDisplayInfoList {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    uint32_t FindIndex(uint32_t id) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].*Id == id)
                return static_cast<uint32_t>(i);
        return kNotFound;
    }
    bool Remove(uint32_t id)
    {
        const uint32_t at = FindIndex(id);
        if (at == kNotFound)
            return false;
        m_items.erase(m_items.begin() + at);
        return true;
    }
    size_t size() const { return m_items.size(); }
    // Null out of range.
    const Info* At(size_t index) const { return index < m_items.size() ? &m_items[index] : nullptr; }

protected:
    bool AddItem(const Info& info, bool resort, uint32_t* index)
    {
        m_items.push_back(info);
        return Placed(info, resort, index);
    }
    // False when no row has the id.
    bool UpdateItem(const Info& info, bool resort, uint32_t* index)
    {
        const uint32_t at = FindIndex(info.*Id);
        if (at == kNotFound)
            return false;
        m_items[at] = info;
        return Placed(info, resort, index);
    }

    std::vector<Info> m_items;
    int m_nColumn = DefaultColumn;
    bool m_bAscending = true;

private:
    bool Placed(const Info& info, bool resort, uint32_t* index)
    {
        if (resort)
            static_cast<Derived*>(this)->Sort(m_nColumn, m_bAscending);
        if (index)
            *index = FindIndex(info.*Id);
        return true;
    }
};

}  // namespace bnd
