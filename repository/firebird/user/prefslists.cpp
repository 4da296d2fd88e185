// The text forms of the lists a repository user keeps in preferences.
#include "repository/firebird/user/prefslists.h"

#include <cctype>
#include <list>

namespace QVDB {

// Turns lists into the text of preference values and back. The Chunk and Format functions write,
// and the Parse functions append what they read to the caller's vector without clearing it. The
// readers take more forms than the writers produce, so a change to a written form must still be
// readable here.
QVFC::LString MyCasesKey(int32_t chunk)
{
    return QVFC::LString::MakeFormatted("MyCases.%d", chunk);
}

std::vector<QVFC::LString> ChunkMyCases(const std::vector<QVFC::LIdent>& cases)
{
    std::vector<QVFC::LString> chunks;
    QVFC::LString chunk;
    for (const QVFC::LIdent& id : cases) {
        // With 32 symbols and a blank an item has 33 characters, so a chunk holds 15: the
        // sixteenth would make 495 + 33 = 528, which is over 512, and starts the next chunk.
        const QVFC::LString item = id.ToCode() + " ";
        // An item too long for any chunk gets one of its own: an empty
        // chunk before it would end the list.
        if (!chunk.empty() && item.size() + chunk.size() >= kMyCasesChunkLimit) {
            chunks.push_back(chunk);
            chunk.clear();
        }
        chunk += item;
    }
    // An empty list gives no chunk at all, not one empty chunk.
    if (!chunk.empty())
        chunks.push_back(chunk);
    return chunks;
}

void ParseMyCasesChunk(const QVFC::LString& chunk, std::vector<QVFC::LIdent>& cases)
{
    std::list<QVFC::LString> tokens;
    chunk.Tokenize(" |,.;:", tokens);
    for (const QVFC::LString& token : tokens) {
        QVFC::LIdent id;
        id.SetFromCode(token);
        if (!id.IsEmpty())
            cases.push_back(id);
    }
}

QVFC::LString CaseIssuePrefix(const QVFC::LIdent& caseUid)
{
    return "Case.0x" + caseUid.ToHex();
}

QVFC::LString CaseIssuesKey(const QVFC::LIdent& caseUid)
{
    return CaseIssuePrefix(caseUid) + ".CurrentIssues";
}

QVFC::LString FormatCaseIssues(const std::vector<int32_t>& issues)
{
    QVFC::LString value;
    for (size_t i = 0; i < issues.size(); ++i) {
        QVFC::LIdent id;
        // The casts keep negative numbers: -1 is written as 4294967295 in hexadecimal, and
        // ParseCaseIssues casts it back to -1.
        id.SetNumber(static_cast<uint32_t>(issues[i]));
        if (i > 0)
            value += ", ";
        value += "0x" + id.ToHex();
    }
    // Written for an empty list too; ParseCaseIssues stops at once on a lone ";" and reads no
    // issue.
    value += ";";
    return value;
}

void ParseCaseIssues(const QVFC::LString& value, std::vector<int32_t>& issues)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0;
    const size_t n = value.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(value[i])))
            ++i;
        // Reading ends at the first item that does not begin with a decimal digit. In "0x5, abc,
        // 0x6" the skip below stops at the "a", which is a hexadecimal digit, so only 5 is read.
        if (i >= n || !std::isdigit(static_cast<unsigned char>(value[i])))
            break;
        if (i + 1 < n && value[i + 1] == 'x') {
            size_t end = i + 2;
            while (end < n && isHex(value[end]))
                ++end;
            QVFC::LIdent id;
            id.SetFromHex(value.substr(i + 2, end - i - 2));
            issues.push_back(static_cast<int32_t>(id.AsNumber()));
            i = end;
        } else {
            // A digit without "x" is never written; step over it so that
            // reading always moves on.
            ++i;
        }
        while (i < n && !isHex(value[i]))
            ++i;
    }
}

QVFC::LString FormatActiveIssues(const std::vector<bool>& active)
{
    QVFC::LString value;
    for (size_t i = 0; i < active.size(); ++i) {
        if (i > 0)
            value += ", ";
        value += active[i] ? "A" : "I";
    }
    value += ";";
    return value;
}

void ParseActiveIssues(const QVFC::LString& value, std::vector<bool>& active)
{
    std::list<QVFC::LString> tokens;
    value.Tokenize(", ;", tokens);
    for (const QVFC::LString& token : tokens) {
        if (token.empty())
            break;
        // An unknown token still adds a flag, so the flags after it keep their places beside the
        // issues.
        active.push_back(token == "A");
    }
}

}  // namespace QVDB
