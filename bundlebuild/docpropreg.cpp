/*
 * Keeps each most-recently-used list as numbered string settings. GetValues makes the requested
 * kind current, which decides the key that GetKeyName returns, and reads up to the first empty
 * slot. AddValue calls it first, reorders the list in memory and then rewrites all fifteen slots,
 * so both work on the same key.
 */
#include "bundlebuild/docpropreg.h"

#include "base/lascii.h"

#include <algorithm>

namespace cui {

void CPropertyReg::GetValues(std::vector<std::string>& values, DocPropertyKind kind)
{
    m_kind = kind;
    UseIniFile(false, nullptr);
    for (int32_t i = 0; i < kListLength; ++i) {
        std::string value;
        GetString(std::to_string(i).c_str(), value, "", kMaxValueLength + 1);
        if (value.empty())
            break;
        values.push_back(value);
    }
}

bool CPropertyReg::AddValue(const std::string& value, DocPropertyKind kind)
{
    // A longer value would not fit the reading buffer and would read as
    // empty, ending the list and hiding every entry after it.
    const std::string entry = value.substr(0, kMaxValueLength);
    std::vector<std::string> values;
    GetValues(values, kind);
    // Stored "Brief" is dropped when "BRIEF" is added, so the list holds the spelling entered
    // last.
    auto same = std::find_if(values.begin(), values.end(),
                             [&](const std::string& v) { return QVFC::AsciiEqualNoCase(v, entry); });
    if (same != values.end())
        values.erase(same);
    if (values.empty() || entry.empty())
        values.push_back(entry);
    else
        values.insert(values.begin(), entry);

    bool written = true;
    for (int32_t i = 0; i < kListLength; ++i) {
        const std::string name = std::to_string(i);
        const char* text = size_t(i) < values.size() ? values[size_t(i)].c_str() : nullptr;
        // Slots past the end of the list get null, and a failure there does not count as a failed
        // write.
        if (!WriteString(name.c_str(), text) && text != nullptr)
            written = false;
    }
    return written;
}

std::string CDocPropReg::GetKeyName() const
{
    switch (m_kind) {
    case DocPropertyKind::Author: return "DocPropertyAuthor";
    case DocPropertyKind::Recipient: return "DocPropertyRecipient";
    case DocPropertyKind::Type: break;
    }
    return "DocPropertyType";
}

}  // namespace cui
