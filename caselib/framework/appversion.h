// The application's version text and its four numbers.
#pragma once

#include <string>

namespace bnd {

// The version of the running application; the realtime internet feed sends
// it as its client version too.
inline constexpr const char* kAppVersion = "5.5.1.149";

struct SAppVersionNumbers {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
};

// Splits a dotted version text into its numbers: each field before a dot is
// converted as atoi would, a fifth field and later are dropped, and the
// revision is always the digits after the last dot (0 after a final dot).
SAppVersionNumbers SplitAppVersion(const std::string& text);

}  // namespace bnd
