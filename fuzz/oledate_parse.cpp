// The OLE date parser on any text: it either fails with the date 0.0 or
// gives a date in the valid range that formats and parses back to itself
// (to the second).
#include "util/oledate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    double date = 1.0;
    if (!OleDateFromText(date, text.c_str())) {
        if (date != 0.0)
            std::abort();
        return 0;
    }
    OleDateFields fields{};
    if (!OleDateToFields(date, fields))
        std::abort();
    const std::string iso = FormatOleDate(date, "%Y-%m-%d %H:%M:%S");
    double again = 0.0;
    if (fields.year >= 1000 && (!OleDateFromText(again, iso.c_str()) || std::fabs(again - date) > 1e-6))
        std::abort();
    return 0;
}
