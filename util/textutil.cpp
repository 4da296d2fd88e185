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

char HexDigitChar(unsigned value)
{
    return "0123456789ABCDEF"[value & 0x0F];
}

void ByteToHex(char out[3], uint8_t byte)
{
    out[0] = HexDigitChar(byte >> 4);
    out[1] = HexDigitChar(byte);
    out[2] = 0;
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

bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}
