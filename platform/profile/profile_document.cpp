#include "platform/profile/profile_document.h"

#include "platform/codepage/codepage.h"

#include <cstring>

namespace platform::profile {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (codepage::AnsiUpper(static_cast<uint8_t>(a[i])) != codepage::AnsiUpper(static_cast<uint8_t>(b[i])))
            return false;
    return true;
}

// The section name when line is a header.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    const size_t close = text.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return Trim(text.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The entry a line inside a section holds, if any.
std::optional<Entry> EntryOf(std::string_view line)
{
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || HeaderName(text))
        return std::nullopt;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return Entry{text, {}};
    return Entry{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes)
{
    ProfileDocument document;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        document.lines_.emplace_back(line);
        start = end + 1;
    }
    return document;
}

std::string ProfileDocument::Serialize() const
{
    std::string bytes;
    for (const std::string& line : lines_) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<ProfileDocument::Range> ProfileDocument::Sections(std::string_view name) const
{
    std::vector<Range> ranges;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto header = HeaderName(lines_[i]);
        if (!header)
            continue;
        if (!ranges.empty() && ranges.back().end == lines_.size())
            ranges.back().end = i;
        if (SameName(*header, name))
            ranges.push_back({i, lines_.size()});
    }
    return ranges;
}

std::vector<std::string> ProfileDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const std::string& line : lines_)
        if (const auto header = HeaderName(line))
            names.emplace_back(*header);
    return names;
}

std::optional<std::vector<std::string>> ProfileDocument::KeyNames(std::string_view section) const
{
    const std::vector<Range> ranges = Sections(section);
    if (ranges.empty())
        return std::nullopt;
    std::vector<std::string> keys;
    for (size_t i = ranges.front().header + 1; i < ranges.front().end; ++i)
        if (const auto entry = EntryOf(lines_[i]))
            keys.emplace_back(entry->key);
    return keys;
}

std::optional<std::string> ProfileDocument::Value(std::string_view section, std::string_view key) const
{
    const std::vector<Range> ranges = Sections(section);
    if (ranges.empty())
        return std::nullopt;
    for (size_t i = ranges.front().header + 1; i < ranges.front().end; ++i) {
        const auto entry = EntryOf(lines_[i]);
        if (entry && SameName(entry->key, key))
            return std::string(entry->value);
    }
    return std::nullopt;
}

void ProfileDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<Range> ranges = Sections(section);
    if (ranges.empty()) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();  // a blank line before a new section, as editors leave it
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::string(key) + "=" + std::string(value));
        return;
    }
    const Range& range = ranges.front();
    size_t lastEntry = range.header;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const auto entry = EntryOf(lines_[i]);
        if (!entry)
            continue;
        if (SameName(entry->key, key)) {
            // The file's spelling of the key stays.
            lines_[i] = std::string(entry->key) + "=" + std::string(value);
            return;
        }
        lastEntry = i;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                  std::string(key) + "=" + std::string(value));
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key)
{
    bool removed = false;
    const std::vector<Range> ranges = Sections(section);
    // From the back, so earlier ranges keep their indexes.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        for (size_t i = range->end; i-- > range->header + 1;) {
            const auto entry = EntryOf(lines_[i]);
            if (entry && SameName(entry->key, key)) {
                lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
    return removed;
}

bool ProfileDocument::DeleteSection(std::string_view section)
{
    const std::vector<Range> ranges = Sections(section);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
    return !ranges.empty();
}

uint32_t FillString(std::string_view text, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const size_t count = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<uint32_t>(count);
}

uint32_t FillList(const std::vector<std::string>& names, char* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
        if (list.size() >= size)
            break;  // enough to know it does not fit
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && size >= 2)
            buffer[1] = '\0';  // an empty list still reads as one
        return static_cast<uint32_t>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

}  // namespace platform::profile
