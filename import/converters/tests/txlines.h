// The numbered lines of a transcript as the text tests compare them: page
// number, line number and what the test keeps of the line's first row.
#pragma once

#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace txlines {

struct SLine {
    uint32_t page;
    int line;
    std::string firstRow;
    bool operator==(const SLine&) const = default;
};

inline void PrintTo(const SLine& l, std::ostream* out)
{
    *out << "page " << l.page << " line " << l.line << " \"" << l.firstRow << "\"";
}

// Every row's words, blanks between them folded to one space.
inline std::string Words(std::string_view text)
{
    std::string out;
    bool gap = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

// rowOf: from a line's whole text, the first row as the test compares it.
using RowOf = std::function<std::string(std::string_view)>;

inline std::vector<SLine> ReadLines(CTXFile& file, const RowOf& rowOf)
{
    std::vector<SLine> lines;
    for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
        CTranscriptPage* page = file.GetPage(i);
        if (page == nullptr)
            break;
        for (CNumberedLine* l = page->GetFirstLine(); l != nullptr; l = l->GetNext())
            lines.push_back({page->dwPageNumber, int(l->bLineNumber), rowOf(l->GetTextView())});
        file.ReleasePage(page);
    }
    return lines;
}

inline std::vector<SLine> ReadLines(const std::string& path, const RowOf& rowOf)
{
    CTXSessionMgr sessions;
    CTXFile* file = sessions.OpenSession(path);
    if (file == nullptr)
        return {};
    std::vector<SLine> lines = ReadLines(*file, rowOf);
    (void)sessions.CloseSession(file);
    return lines;
}

}  // namespace txlines
