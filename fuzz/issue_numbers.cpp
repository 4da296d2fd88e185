// Issue numbers on any bytes: ParseNumberList (at ".", "," and the first
// byte as delimiters) never hands out a 0 and reads what a clean list of
// its own numbers says; GetSortKey is always nine base-36 digits, and the
// key of a number list made from the parse is the key of the input.
#include "binderdb/issuesets.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (char delimiter : {'.', ',', size ? text[0] : ';'}) {
        CIssueIDList ids;
        ParseNumberList(text, delimiter, ids);
        std::string again;
        for (uint32_t id : ids) {
            if (id == 0)
                std::abort();
            again += std::to_string(id) + delimiter;
        }
        CIssueIDList back;
        ParseNumberList(again, delimiter, back);
        if (delimiter < '0' || delimiter > '9')
            if (back != ids)
                std::abort();
    }
    const std::string key = GetSortKey(text);
    if (key.size() != 9)
        std::abort();
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            std::abort();
    CIssueIDList groups;
    ParseNumberList(text, '.', groups);
    std::string clean;
    for (uint32_t g : groups)
        clean += std::to_string(g) + ".";
    if (GetSortKey(clean) != key)
        std::abort();
    return 0;
}
