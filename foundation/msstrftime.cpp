#include "foundation/msstrftime.h"

#include <clocale>
#include <cstring>
#include <locale.h>
#include <time.h>
#include <vector>

namespace QVFC {

namespace {

constexpr size_t kMaxResult = size_t(1) << 20;

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsNumericConversion(char c)
{
    return c != '\0' && std::strchr("dHIjmMSUwWyY", c) != nullptr;
}

// Rewrites the Windows "#" forms into plain glibc conversions.
std::string Translate(const char* pattern)
{
    std::string out;
    const char* p = pattern;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        std::string flags;
        while (*p && std::strchr("_-0^#", *p))
            flags += *p++;
        const char* widthStart = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == 'E' || *p == 'O')
            ++p;
        const std::string widthAndModifier(widthStart, p);
        const char conversion = *p;
        if (conversion == '\0') {
            out.append(start, p);
            break;
        }
        ++p;
        if (flags.find('#') == std::string::npos) {
            out.append(start, p);
            continue;
        }
        std::string rest;
        for (char f : flags)
            if (f != '#')
                rest += f;
        if (conversion == 'c') {
            out += "%A, %B %d, %Y, %H:%M:%S";
        } else if (conversion == 'x') {
            out += "%A, %B %d, %Y";
        } else if (IsNumericConversion(conversion)) {
            // glibc's "-" flag: no padding at all.
            out += "%-";
            for (char f : rest)
                if (f != '-' && f != '0' && f != '_')
                    out += f;
            out += widthAndModifier;
            out += conversion;
        } else {
            out += '%';
            out += rest;
            out += widthAndModifier;
            out += conversion;
        }
    }
    return out;
}

}  // namespace

LString MsStrftime(const char* pattern, const struct tm& time)
{
    if (!pattern || !*pattern)
        return LString();
    // strftime returns 0 both for an empty result and for a full buffer; a
    // leading marker character tells them apart.
    const std::string format = "x" + Translate(pattern);
    const locale_t c = CLocale();
    std::vector<char> buffer(256);
    while (buffer.size() <= kMaxResult + 1) {
        const size_t n = c ? strftime_l(buffer.data(), buffer.size(), format.c_str(), &time, c)
                           : strftime(buffer.data(), buffer.size(), format.c_str(), &time);
        if (n > 0)
            return LString(buffer.data() + 1, n - 1);
        buffer.resize(buffer.size() * 2);
    }
    return LString();
}

}  // namespace QVFC
