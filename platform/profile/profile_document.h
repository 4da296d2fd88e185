// The text of one profile (INI) file, parsed by the rules of the Windows
// private-profile functions and kept line by line, so that a change rewrites
// only the lines it must and the rest of the file (comments, blank lines,
// spacing, lines it does not understand) stays as it was.
//
// Rules: bytes are Windows-1252 and never converted. Lines end in CR LF or
// LF; Serialize writes CR LF. A line whose first non-blank character is '['
// and which holds a ']' is a section header, its name the trimmed text up to
// the last ']'. A line whose first non-blank character is ';' is a comment.
// Any other non-blank line inside a section is an entry: its key is the
// trimmed text before the first '=' (the whole trimmed line when there is
// none), its value the trimmed text after it. Lines before the first header
// belong to no section and are kept but never found. Section and key names
// match without regard to case (ASCII and Windows-1252 letters); when a name
// occurs twice, lookups take the first.
//
// Pure data: no files, no globals; one object per thread. Nothing throws
// except std::bad_alloc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile {

class ProfileDocument {
public:
    ProfileDocument() = default;
    virtual ~ProfileDocument() = default;

    static ProfileDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    // Every section header's name, in file order (a repeated name repeats).
    std::vector<std::string> SectionNames() const;
    // The keys of the first section of that name, in file order; none when
    // there is no such section.
    std::optional<std::vector<std::string>> KeyNames(std::string_view section) const;
    // The trimmed value (quotes not yet removed); none when missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Replaces the first entry of the key in the first such section in place,
    // or adds it after the section's last entry, or adds the section at the
    // end. The caller checks that no name or value holds a line break.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Remove every entry of the key in every section of that name, or every
    // section of that name with all its lines. Result: whether anything went.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

private:
    struct Range {
        size_t header;  // index of the header line
        size_t end;     // one past the section's last line
    };
    std::vector<Range> Sections(std::string_view name) const;

    std::vector<std::string> lines_;  // without their line ends
};

// Copies text into a caller's buffer of size characters by the Windows rule:
// cut to size - 1 characters, always terminated; the result is the count
// copied without the terminator (0 and nothing written when size is 0).
uint32_t FillString(std::string_view text, char* buffer, uint32_t size);

// Copies names as a list, each ended by a zero and the list by one more.
// When the list does not fit, it is cut so that it still ends in two zeros
// and the result is size - 2; otherwise the result is the list's length
// without its final zero.
uint32_t FillList(const std::vector<std::string>& names, char* buffer, uint32_t size);

}  // namespace platform::profile
