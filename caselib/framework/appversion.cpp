#include "caselib/framework/appversion.h"

#include <cstdlib>

namespace bnd {

SAppVersionNumbers SplitAppVersion(const std::string& text)
{
    SAppVersionNumbers numbers;
    int field = 0;
    std::string number;
    for (char c : text) {
        if (c == '.') {
            const int value = std::atoi(number.c_str());
            switch (field) {
            case 0: numbers.major = value; break;
            case 1: numbers.minor = value; break;
            case 2: numbers.build = value; break;
            case 3: numbers.revision = value; break;
            default: break;
            }
            ++field;
            number.clear();
        } else {
            number += c;
        }
        // Redone after each character, since no dot ends the last field: "149" passes through 1
        // and 14.
        numbers.revision = std::atoi(number.c_str());
    }
    return numbers;
}

}  // namespace bnd
