// QVFC::CNameWrangler: turns a person's first and last name into the name
// shown in lists of case characters. The derived record supplies the log
// through which it reports each call. No state; nothing throws but
// std::bad_alloc; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace QVFC {

class CNameWrangler {
public:
    // The name formats.
    static constexpr int32_t kLastNameFirst = 1;  // "Lee, Ann" (also every format but 2)
    static constexpr int32_t kFirstNameFirst = 2;  // "Ann Lee"

    CNameWrangler() = default;
    virtual ~CNameWrangler() = default;

    // The log hook: the derived class writes the text to its log.
    virtual void Log(const std::string& text) const = 0;

    // The display name of first and last (null counts as empty) in the
    // format, with ASCII white space trimmed at both ends. A name of only
    // blanks counts as given. Logs the request and the result.
    void GetNameString(const char* first, const char* last, std::string& out, int32_t format) const;
};

}  // namespace QVFC
