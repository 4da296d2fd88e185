// GUIDs: the 128-bit identifiers of transcripts, themes, bundles and
// exports, kept in the Windows layout (a 32-bit, two 16-bit and eight 8-bit
// fields; the three numbers little-endian when the record is stored as 16
// bytes), new ones made with libuuid, and their text form
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case, no braces).
//
// Threads: plain functions; CreateGuid is safe from any thread.
// Failures: ParseGuid answers false for a text of the wrong length; nothing
// throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is stored as 16 bytes");

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}

// The all-zero GUID.
inline constexpr GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// A new random GUID (libuuid), in the same field order as its RFC 4122 text.
GUID CreateGuid();

// The 16 stored bytes in the Windows layout: Data1, Data2, Data3 each
// little-endian, then Data4 as it stands.
void GuidToBytes(const GUID& guid, uint8_t bytes[16]);
GUID GuidFromBytes(const uint8_t bytes[16]);
// From and to the RFC 4122 byte order (every field big-endian), which is
// libuuid's uuid_t.
GUID GuidFromRfcBytes(const uint8_t bytes[16]);
void GuidToRfcBytes(const GUID& guid, uint8_t bytes[16]);

// "%8.8X-%4.4X-%4.4X-%2.2X%2.2X-%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X": 36
// characters, upper case, no braces. The second form writes into a buffer
// of at least 37 bytes (with the NUL).
void FormatGuid(const GUID& guid, std::string& text);
std::string FormatGuid(const GUID& guid);
void FormatGuid(const GUID& guid, char text[37]);

// Whether text is a GUID's 36-character form: hex digits (either case) in
// groups of 8, 4, 4, 4 and 12 joined by hyphens, no braces. ParseGuid takes
// any 36 characters; a GUID text that names a file is checked with this.
bool IsGuidText(const std::string& text);

// The reverse of FormatGuid for a text of exactly 36 characters (either
// case). The separators at 8, 13, 18 and 23 and the digits are not checked:
// a text of the right length but not of the form gives an unspecified GUID.
// False for no text or any other length (braces included), guid untouched.
bool ParseGuid(const char* text, GUID& guid);
