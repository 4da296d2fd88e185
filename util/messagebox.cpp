#include "util/messagebox.h"

#include "base/sdexception.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

std::string FormatV(const char* fmt, va_list args)
{
    if (!fmt)
        return {};
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(size_t(n));
    return text;
}

}  // namespace

void MessageBoxF(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatV(fmt, args);
    va_end(args);
    SDShowReport(text, kSDMessageBoxOK);
}

int MessageBoxTypeF(unsigned type, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatV(fmt, args);
    va_end(args);
    return SDShowReport(text, type);
}
