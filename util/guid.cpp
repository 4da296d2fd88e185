/*
 * Converts GUIDs between their fields, two 16-byte orders and text. Both byte orders keep Data4
 * unchanged from offset 8 and differ only in the first eight bytes, so bytes written by one pair
 * of functions must be read back by the same pair. The text functions work on the fields and print
 * each number with its high digits first. The functions share no state.
 */
#include "util/guid.h"

#include "foundation/lbyteorder.h"
#include "foundation/lencode.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Big-endian number from the hexadecimal pairs at text[at], digits read
// with the buffer's hexadecimal rule.
uint32_t HexNumber(const char* text, size_t at, size_t digits)
{
    // digits counts characters, not bytes: "1A2B" gives 0x1A and 0x2B, which the loop joins to
    // 0x1A2B. Eight digits fill the 32-bit result; more would push the leading ones out.
    const std::vector<uint8_t> bytes = QVFC::HexToBytes(text + at, digits);
    uint32_t value = 0;
    for (uint8_t b : bytes)
        value = (value << 8) | b;
    return value;
}

}  // namespace

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

GUID CreateGuid()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // libuuid fills uuid in big-endian field order; GuidFromBytes would reverse the bytes of the
    // first three fields.
    return GuidFromRfcBytes(uuid);
}

void GuidToBytes(const GUID& guid, uint8_t bytes[16])
{
    // Data1 0x01020304 is stored as 04 03 02 01 here, but as 01 02 03 04 by GuidToRfcBytes.
    QVFC::StoreLE32(bytes, guid.Data1);
    QVFC::StoreLE16(bytes + 4, guid.Data2);
    QVFC::StoreLE16(bytes + 6, guid.Data3);
    std::memcpy(bytes + 8, guid.Data4, 8);
}

GUID GuidFromBytes(const uint8_t bytes[16])
{
    GUID guid;
    guid.Data1 = QVFC::LoadLE32(bytes);
    guid.Data2 = QVFC::LoadLE16(bytes + 4);
    guid.Data3 = QVFC::LoadLE16(bytes + 6);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

GUID GuidFromRfcBytes(const uint8_t bytes[16])
{
    GUID guid;
    // Each byte is widened to uint32_t before the shift, since a plain uint8_t becomes a signed
    // int and 0x80 or more shifted by 24 would reach its sign bit.
    guid.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                 uint32_t(bytes[3]);
    guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

void GuidToRfcBytes(const GUID& guid, uint8_t bytes[16])
{
    // The shifts run 24, 16, 8, 0, and the cast keeps the low byte of each result.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(guid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
    bytes[5] = static_cast<uint8_t>(guid.Data2);
    bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
    bytes[7] = static_cast<uint8_t>(guid.Data3);
    std::memcpy(bytes + 8, guid.Data4, 8);
}

void FormatGuid(const GUID& guid, char text[37])
{
    // 32 digits, 4 hyphens and the NUL make exactly 37 characters.
    std::snprintf(text, 37, "%8.8X-%4.4X-%4.4X-%2.2X%2.2X-%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X",
                  static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2),
                  static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

void FormatGuid(const GUID& guid, std::string& text)
{
    char buffer[37];
    FormatGuid(guid, buffer);
    // The count of 36 leaves the NUL out of the string.
    text.assign(buffer, 36);
}

std::string FormatGuid(const GUID& guid)
{
    std::string text;
    FormatGuid(guid, text);
    return text;
}

bool IsGuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4 and 4 digits, each followed by one hyphen, put the hyphens at these
        // indexes.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : QVFC::HexDigitValue(text[i]) < 0)
            return false;
    }
    return true;
}

bool ParseGuid(const char* text, GUID& guid)
{
    // The length is settled before guid is written, and it keeps every offset below inside the
    // text: the last group runs from 24 to 35.
    if (!text || std::strlen(text) != 36)
        return false;
    guid.Data1 = HexNumber(text, 0, 8);
    guid.Data2 = static_cast<uint16_t>(HexNumber(text, 9, 4));
    guid.Data3 = static_cast<uint16_t>(HexNumber(text, 14, 4));
    // The last two groups are read apart because the hyphen at 23 lies between them; their 2 and 6
    // bytes fill Data4 in text order.
    const std::vector<uint8_t> head = QVFC::HexToBytes(text + 19, 4);
    const std::vector<uint8_t> tail = QVFC::HexToBytes(text + 24, 12);
    std::memcpy(guid.Data4, head.data(), 2);
    std::memcpy(guid.Data4 + 2, tail.data(), 6);
    return true;
}
