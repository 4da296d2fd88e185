#include "util/textutil.h"

#include "util/xerr.h"

#include <cstdio>
#include <cstring>
#include <new>

std::string FormatZeroPadded(int32_t value, int width)
{
    if (width < 0 || width > 9)
        width = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, static_cast<long>(value));
    return buffer;
}

size_t SafeStrLen(const char* text)
{
    return text ? std::strlen(text) : 0;
}

bool LoadResourceText(std::string& text, const char* name)
{
    const XErrMessageLookup lookup = XErrGetMessageLookup();
    const char* found = (lookup && name) ? lookup(name) : nullptr;
    if (!found) {
        if (!name || std::strcmp(name, "XERR_RESDATA") != 0)
            XErrReport("XERR_RESDATA");
        return false;
    }
    try {
        text = found;
    } catch (const std::bad_alloc&) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    return true;
}

void* XAlloc(size_t size)
{
    return XErrAlloc(size);
}
