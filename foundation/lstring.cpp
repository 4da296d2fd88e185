#include "foundation/lstring.h"

#include "base/lascii.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace QVFC {

namespace {

// isspace in the C locale, never true for bytes with the top bit set.
bool IsBlank(unsigned char c)
{
    return c < 0x80 && std::isspace(c);
}

// Rewrites the Windows printf size prefixes into their C99 equivalents so the
// platform's vsnprintf reads the arguments the caller meant.
std::string TranslateFormat(const char* format)
{
    std::string out;
    out.reserve(std::strlen(format) + 8);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        // flags, width, precision
        while (*p && std::strchr("-+ #0", *p))
            out += *p++;
        while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '*'))
            out += *p++;
        if (*p == '.') {
            out += *p++;
            while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '*'))
                out += *p++;
        }
        // size prefixes
        for (;;) {
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                out += "ll";
                p += 3;
            } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
                p += 3;
            } else if (p[0] == 'I') {
                out += 'z';
                p += 1;
            } else if (*p == 'F' || *p == 'N' || *p == 'L') {
                p += 1;
            } else if (*p == 'h' || *p == 'l' || *p == 'j' || *p == 'z' || *p == 't') {
                out += *p++;
            } else {
                break;
            }
        }
        if (*p)
            out += *p++;
    }
    return out;
}

// strcasecmp in the C locale (ASCII case only, base/lascii.h): up to the first zero byte of either text.
int CompareCStringsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int ca = AsciiLower(static_cast<unsigned char>(*a));
        const int cb = AsciiLower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

}  // namespace

LString& LString::TrimLeft()
{
    size_t i = 0;
    while (i < size() && IsBlank(static_cast<unsigned char>((*this)[i])))
        ++i;
    erase(0, i);
    return *this;
}

LString& LString::TrimRight()
{
    size_t n = size();
    while (n > 0 && IsBlank(static_cast<unsigned char>((*this)[n - 1])))
        --n;
    resize(n);
    return *this;
}

void LString::FormatV(const char* format, va_list args)
{
    if (!format) {
        clear();
        return;
    }
    const std::string fmt = TranslateFormat(format);
    va_list sizing;
    va_copy(sizing, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt.c_str(), sizing);
    va_end(sizing);
    if (needed < 0) {
        clear();
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), fmt.c_str(), args);
    assign(buffer.data(), static_cast<size_t>(needed));
}

void LString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

LString LString::MakeFormatted(const char* format, ...)
{
    LString result;
    va_list args;
    va_start(args, format);
    result.FormatV(format, args);
    va_end(args);
    return result;
}

int LString::CompareNoCase(const LString& other) const
{
    if (empty())
        return other.empty() ? 0 : -1;
    if (other.empty())
        return 1;
    const int r = CompareCStringsNoCase(c_str(), other.c_str());
    if (r != 0)
        return r;
    return static_cast<int>(size()) - static_cast<int>(other.size());
}

bool LString::IsEqual(const char* s) const
{
    return s && compare(s) == 0;
}

bool LString::IsDifferent(const LString& other) const
{
    return compare(other) != 0;
}

bool LString::IsDifferent(const char* s) const
{
    return !IsEqual(s);
}

LString& LString::MakeUpper()
{
    for (char& c : *this)
        c = AsciiUpper(c);
    return *this;
}

LString& LString::MakeLower()
{
    for (char& c : *this)
        c = AsciiLower(c);
    return *this;
}

int LString::Tokenize(const char* delimiters, std::list<LString>& pieces) const
{
    pieces.clear();
    const std::string delims = delimiters ? delimiters : "";
    // strtok works on C strings: the text ends at its first zero byte.
    const std::string text(c_str());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(delims, pos);
        if (start == std::string::npos)
            break;
        size_t end = text.find_first_of(delims, start);
        if (end == std::string::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return static_cast<int>(pieces.size());
}

bool LString::ContainsAfterLeading(char ch) const
{
    size_t i = 0;
    while (i < size() && (*this)[i] == ch)
        ++i;
    return find(ch, i) != npos;
}

bool LessNoCase(const LString& a, const LString& b)
{
    return a.CompareNoCase(b) < 0;
}

}  // namespace QVFC
