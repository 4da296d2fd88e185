/*
 * Joins two name parts into one display name, trims it, and logs the request before and the result
 * after. When one part is empty, the other is used without a separator, whatever the format.
 */
#include "foundation/lnamewrangler.h"

namespace QVFC {

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

void CNameWrangler::GetNameString(const char* first, const char* last, std::string& out, int32_t format) const {
    // Both parts are copied before out is cleared, so first or last may point into out itself.
    const std::string firstName = first ? first : "";
    const std::string lastName = last ? last : "";
    out.clear();
    Log("GetNameString fmt:" + std::to_string(format) + " first:" + firstName + " last:" + lastName);
    if (firstName.empty())
        out = lastName;
    else if (lastName.empty())
        out = firstName;
    else if (format == kFirstNameFirst)
        out = firstName + " " + lastName;
    else
        out = lastName + ", " + firstName;
    size_t begin = 0, end = out.size();
    while (begin < end && IsAsciiSpace(out[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(out[end - 1]))
        --end;
    out = out.substr(begin, end - begin);
    Log("GetNameString namestring:" + out);
}

}  // namespace QVFC
