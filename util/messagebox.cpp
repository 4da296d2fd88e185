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

MessageBoxPresenter g_fallback = nullptr;

int Show(const std::string& text, unsigned type)
{
    if (g_fallback != nullptr && !HasSDReportHook())
        return g_fallback(text, type);
    return SDShowReport(text, type);
}

}  // namespace

void SetMessageBoxFallback(MessageBoxPresenter presenter)
{
    g_fallback = presenter;
}

void MessageBoxF(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatV(fmt, args);
    va_end(args);
    (void)Show(text, kSDMessageBoxOK);  // an OK box has only the one answer
}

int MessageBoxTypeF(unsigned type, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string text = FormatV(fmt, args);
    va_end(args);
    return Show(text, type);
}
