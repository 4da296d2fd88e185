// The lists a repository user keeps in preferences, as another client may
// have stored them: the first byte picks the list (even: a "MyCases.<n>"
// chunk of the user's case list, odd: a case's current issues), the rest is
// the stored value. Whatever is read must be written back in the form the
// back end writes (chunks under the limit, none empty, as an empty chunk ends
// the list) and read again as the same list.
#include "repository/firebird/user/luserimpl.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void CaseList(const QVFC::LString& chunk)
{
    std::vector<QVFC::LIdent> cases;
    QVDB::ParseMyCasesChunk(chunk, cases);
    for (const QVFC::LIdent& id : cases) {
        if (id.IsEmpty())
            std::abort();
    }
    const std::vector<QVFC::LString> chunks = QVDB::ChunkMyCases(cases);
    if (chunks.empty() != cases.empty())
        std::abort();
    std::vector<QVFC::LIdent> back;
    for (const QVFC::LString& written : chunks) {
        if (written.empty())
            std::abort();
        const size_t before = back.size();
        QVDB::ParseMyCasesChunk(written, back);
        // Only a chunk of one item too long for any chunk may pass the limit.
        if (written.size() >= QVDB::kMyCasesChunkLimit && back.size() - before != 1)
            std::abort();
    }
    if (back != cases)
        std::abort();
}

void CurrentIssues(const QVFC::LString& value)
{
    std::vector<int32_t> issues;
    QVDB::ParseCaseIssues(value, issues);
    if (issues.size() > value.size())
        std::abort();
    std::vector<int32_t> back;
    QVDB::ParseCaseIssues(QVDB::FormatCaseIssues(issues), back);
    if (back != issues)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QVFC::LString text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        CaseList(text);
    else
        CurrentIssues(text);
    return 0;
}
