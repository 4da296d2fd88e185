#include "foundation/linifile.h"

#include "foundation/lexception.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QVFC {

namespace {

const char* const kHeader[] = {
    "# Quovella INI File Generator, v1.0",
    "#",
    "# This file may be edited by hand and must use the normal INI file",
    "# structure, whereby a section is started by using a string surrounded",
    "# by the '[' & ']' characters, and the section entries are 'name = value'",
    "# pairs.",
    "#",
    "# Comments are recognised by either the '#' or ';' at the beginning",
    "# of a line.",
    "#",
    "# NOTE: If the INI file is automatically regenerated,",
    "#       all comments are LOST!",
    "#",
};

const char kLineEnd[] = "\r\n";
const size_t kReadChunk = 65536;

// isspace of the C locale; a byte with its top bit set is never a blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

LString Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return LString(begin, static_cast<size_t>(end - begin));
}

// Up to the first line end, so that a stored entry is written as one line.
LString UpToLineEnd(const char* text)
{
    return LString(text, std::strcspn(text, "\r\n"));
}

}  // namespace

// ---- LIniSection ----

bool LIniSection::SetValue(const char* key, const char* value)
{
    if (!key)
        return false;
    const LString k = UpToLineEnd(key);
    const LString v = value ? UpToLineEnd(value) : LString();
    m_entries.insert_or_assign(k, v);
    m_unsaved.insert_or_assign(k, v);
    m_changed = true;
    if (m_owner && m_owner->m_writeBack)
        m_owner->Write();
    return true;
}

LString LIniSection::GetValue(const char* key, const char* defaultValue) const
{
    if (key) {
        const auto it = m_entries.find(LString(key));
        if (it != m_entries.end())
            return it->second;
    }
    return LString(defaultValue);
}

// ---- LIniFile ----

LIniFile::LIniFile()
{
    m_fileDate.MakeEmpty();
}

LIniFile::LIniFile(const char* fileName, bool writeBack) : LIniFile()
{
    Open(fileName, writeBack);
}

LIniFile::~LIniFile() = default;

void LIniFile::Open(const char* fileName, bool writeBack)
{
    m_path.SetPath(LString(fileName));
    m_writeBack = writeBack;
    Read();
}

std::vector<LIniFile::Parsed> LIniFile::Parse(const char* text, size_t length)
{
    std::vector<Parsed> sections;
    bool inSection = false;
    size_t place = 0;
    while (place < length) {
        // A line ends at CR or LF (CR LF leaves an empty line between, which
        // is skipped); its content ends at a zero byte, as in a C string.
        const char* line = text + place;
        size_t end = place;
        while (end < length && text[end] != '\n' && text[end] != '\r')
            ++end;
        const char* stop = static_cast<const char*>(std::memchr(line, '\0', end - place));
        const char* lineEnd = stop ? stop : text + end;
        place = end + 1;

        const char* p = line;
        while (p < lineEnd && IsBlank(*p))
            ++p;
        if (p == lineEnd || *p == '#' || *p == ';')
            continue;
        if (*p == '[') {
            ++p;
            while (p < lineEnd && IsBlank(*p))
                ++p;
            const char* close = static_cast<const char*>(std::memchr(p, ']', static_cast<size_t>(lineEnd - p)));
            sections.push_back(Parsed{LString(p, static_cast<size_t>((close ? close : lineEnd) - p)), {}});
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(lineEnd - p)));
        LString key = Trimmed(p, equals ? equals : lineEnd);
        LString value = equals ? Trimmed(equals + 1, lineEnd) : LString();
        sections.back().entries.insert_or_assign(std::move(key), std::move(value));
    }
    return sections;
}

void LIniFile::Merge(std::vector<Parsed>&& parsed)
{
    // Section objects are carried over by name and place (the n-th section
    // of a name), so pointers callers hold stay good across a re-read and
    // unsaved values land where they were set.
    std::vector<std::unique_ptr<LIniSection>> old = std::move(m_sections);
    m_sections.clear();
    auto occurrence = [](const auto& list, size_t index, auto nameOf) {
        size_t n = 0;
        for (size_t i = 0; i < index; ++i)
            if (nameOf(list[i]).CompareNoCase(nameOf(list[index])) == 0)
                ++n;
        return n;
    };
    for (size_t i = 0; i < parsed.size(); ++i) {
        const size_t wanted = occurrence(parsed, i, [](const Parsed& p) -> const LString& { return p.name; });
        std::unique_ptr<LIniSection> section;
        size_t seen = 0;
        for (auto& candidate : old) {
            if (!candidate || candidate->m_name.CompareNoCase(parsed[i].name) != 0)
                continue;
            if (seen++ == wanted) {
                section = std::move(candidate);
                break;
            }
        }
        if (!section)
            section.reset(new LIniSection(this, parsed[i].name));
        section->m_name = std::move(parsed[i].name);
        section->m_entries = std::move(parsed[i].entries);
        // Entries read count as changes, so a Write regenerates the file.
        section->m_changed = !section->m_entries.empty();
        for (const auto& [key, value] : section->m_unsaved) {
            section->m_entries.insert_or_assign(key, value);
            section->m_changed = true;
        }
        m_sections.push_back(std::move(section));
    }
    // A section gone from the file survives only with unsaved values, which
    // are then all it holds.
    for (auto& section : old) {
        if (!section || section->m_unsaved.empty())
            continue;
        section->m_entries = section->m_unsaved;
        section->m_changed = true;
        m_sections.push_back(std::move(section));
    }
}

void LIniFile::Remember(const LFileStamp& stamp)
{
    m_stamp = stamp;
    if (!stamp.valid) {
        m_fileDate.MakeEmpty();
        return;
    }
    const int64_t t = stamp.modifiedSeconds;
    m_fileDate = LDate(t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : static_cast<int32_t>(t));
}

void LIniFile::Read()
{
    if (m_textOnly)
        return;
    const LString& path = m_path.GetPath();
    if (m_path.Exists()) {
        if (!m_sections.empty() && m_stamp.valid && m_stamp == m_path.GetStamp())
            return;
        LFile file;
        if (!m_path.IsRegularFile() || !file.Open(path.c_str(), 0))
            throw LFileException("Unable to open '" + path + "' for reading!");
        // Stamped before reading: a change made while we read shows as a
        // different version at the next look-up.
        const LFileStamp stamp = file.GetStamp();
        std::string content;
        std::string chunk(kReadChunk, '\0');
        for (;;) {
            const int64_t n = file.Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
            if (n < 0)
                throw LFileException("Unable to read '" + path + "': " + std::strerror(errno));
            if (n == 0)
                break;
            content.append(chunk.data(), static_cast<size_t>(n));
        }
        file.Close();
        Merge(Parse(content.data(), content.size()));
        Remember(stamp);
    } else if (!path.empty()) {
        // A missing file is no error: it is created empty. When even that
        // fails, look-ups give their defaults.
        LFile file(path.c_str(), 1);
        if (file.IsOpen())
            Remember(file.GetStamp());
    }
}

LString LIniFile::Render() const
{
    LString out;
    for (const char* line : kHeader) {
        out += line;
        out += kLineEnd;
    }
    out += "# Filename: " + m_path.GetPath() + kLineEnd;
    out += "# Generated: " + LDate().FormatLong() + kLineEnd;
    for (const auto& section : m_sections) {
        out += kLineEnd;
        out += "[" + section->m_name + "]" + kLineEnd;
        for (const auto& [key, value] : section->m_entries) {
            out += key;
            if (!value.empty())
                out += " = " + value;
            out += kLineEnd;
        }
    }
    return out;
}

void LIniFile::Write()
{
    Read();
    if (m_textOnly || m_path.GetPath().empty() || !IsModified())
        return;
    const LFileStamp stamp = ReplaceFile(m_path.GetPath(), Render());
    for (auto& section : m_sections) {
        section->m_changed = false;
        section->m_unsaved.clear();
    }
    Remember(stamp);
}

LIniSection* LIniFile::FindSection(const char* name)
{
    Read();
    if (!name)
        return nullptr;
    const LString wanted(name);
    for (const auto& section : m_sections)
        if (section->m_name.CompareNoCase(wanted) == 0)
            return section.get();
    return nullptr;
}

LString LIniFile::GetString(const char* sectionName, const char* key, const char* defaultValue)
{
    LIniSection* section = FindSection(sectionName);
    if (!section || !key)
        return LString(defaultValue);
    return section->GetValue(key, defaultValue);
}

int32_t LIniFile::GetInt(const char* sectionName, const char* key, int32_t defaultValue)
{
    const LString value = GetString(sectionName, key, "");
    if (value.empty())
        return defaultValue;
    // atoi's reading, without its undefined result on overflow.
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

void LIniFile::ParseText(const char* text, size_t length)
{
    for (auto& parsed : Parse(text ? text : "", text ? length : 0)) {
        std::unique_ptr<LIniSection> section(new LIniSection(this, parsed.name));
        section->m_entries = std::move(parsed.entries);
        section->m_changed = !section->m_entries.empty();
        m_sections.push_back(std::move(section));
    }
    m_textOnly = true;
}

bool LIniFile::IsModified() const
{
    for (const auto& section : m_sections)
        if (section->m_changed)
            return true;
    return false;
}

void LIniFile::Clear()
{
    m_sections.clear();
    m_stamp = LFileStamp();
    m_fileDate.MakeEmpty();
}

LIniSection* LIniFile::GetSection(size_t index) const
{
    return index < m_sections.size() ? m_sections[index].get() : nullptr;
}

}  // namespace QVFC
