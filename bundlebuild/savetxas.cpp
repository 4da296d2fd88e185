/*
 * Keeps one process-wide set of plain-text export options, moves it between the settings and
 * memory, and supplies seven fixed style presets. One table pairs each setting name with its
 * struct member, and Load and Save both walk it over the storage that Values() returns. Each calls
 * the base class first, so the location is set before a value is read or written.
 */
#include "bundlebuild/savetxas.h"

namespace {

struct Field {
    const char* name;
    // A pointer to member, so that one loop can reach a different int32_t of the values on each
    // turn.
    int32_t SSaveTXAsValues::*member;
};

// Each value once: Load and Save both walk this table.
constexpr Field kFields[] = {
    {"Preset", &SSaveTXAsValues::Preset},
    {"ZeroPad", &SSaveTXAsValues::ZeroPad},
    {"ZeroPadSize", &SSaveTXAsValues::ZeroPadSize},
    {"PageLocation", &SSaveTXAsValues::PageLocation},
    {"DoubleSpace", &SSaveTXAsValues::DoubleSpace},
    {"PageBreak", &SSaveTXAsValues::PageBreak},
    {"Timestamps", &SSaveTXAsValues::Timestamps},
    {"TimestampLeft", &SSaveTXAsValues::TimestampLeft},
    {"LeftMargin", &SSaveTXAsValues::LeftMargin},
    {"TextLeader", &SSaveTXAsValues::TextLeader},
    {"HdrFtr", &SSaveTXAsValues::HdrFtr},
    {"ForceNums", &SSaveTXAsValues::ForceNums},
};

// Values in the order ZeroPad, ZeroPadSize, PageLocation, DoubleSpace,
// PageBreak, Timestamps, TimestampLeft, LeftMargin, TextLeader, HdrFtr,
// ForceNums.
constexpr SSaveTXAsValues Row(int32_t index, int32_t zeroPad, int32_t zeroPadSize, int32_t location,
                              int32_t doubleSpace, int32_t pageBreak, int32_t timestamps, int32_t left,
                              int32_t margin, int32_t leader, int32_t hdrFtr, int32_t forceNums)
{
    // Filled by position: the order must follow the member order of SSaveTXAsValues. All are
    // int32_t, so two swapped arguments would still compile.
    return {index, zeroPad, zeroPadSize, location, doubleSpace, pageBreak, timestamps, left, margin, leader,
            hdrFtr, forceNums};
}

}  // namespace

const std::array<SSaveTXAsPreset, 7>& SaveTXAsPresets()
{
    static const std::array<SSaveTXAsPreset, 7> presets = {{
        {"Amicus", Row(0, 1, 4, 0, 0, 0, 0, 1, 0, 3, 0, 1)},
        {"Page Image", Row(1, 0, 4, 1, 1, 1, 1, 1, 9, 3, 1, 0)},
        {"Page Image - no timestamps", Row(2, 0, 4, 1, 1, 1, 0, 1, 9, 3, 1, 0)},
        {"Page Image - wide", Row(3, 0, 4, 1, 1, 1, 1, 1, 12, 4, 1, 0)},
        {"Summation", Row(4, 1, 5, 0, 0, 0, 0, 1, 1, 3, 0, 1)},
        {"Summation - with page breaks", Row(5, 1, 5, 0, 0, 1, 0, 1, 1, 3, 0, 1)},
        {"Custom...", SSaveTXAsValues{}},
    }};
    return presets;
}

SSaveTXAsValues& CSaveTXAsSettings::Values()
{
    static SSaveTXAsValues values;
    return values;
}

bool CSaveTXAsSettings::Load(const char* location)
{
    CDrxSettings::Load(location);
    SSaveTXAsValues& values = Values();
    // What the member already holds is passed along as the fallback.
    for (const Field& field : kFields)
        GetInt(field.name, values.*field.member, values.*field.member);
    return true;
}

bool CSaveTXAsSettings::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only keeps the location
    // WriteInt stands left of the &&, so one failed write does not stop the later ones but still
    // makes the result false.
    bool written = true;
    const SSaveTXAsValues& values = Values();
    for (const Field& field : kFields)
        written = WriteInt(field.name, values.*field.member) && written;
    return written;
}
