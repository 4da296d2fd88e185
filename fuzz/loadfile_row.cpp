// Load-file rows on any bytes: the first byte picks the field delimiter,
// the second the qualifier (0: none), the third and fourth the row end (a
// fourth byte of 0: one byte); the rest is the file. Every row ends, holds
// at most 150 fields without zero bytes, and the rows never hold more bytes
// than the file. Seeds: corpus/loadfile_row (each kind's rows).
#include "contentwizard/core/loadfileparser.h"

#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    static qvfuzz::ScratchFile file("fuzz_loadfile_row");
    file.Write(data + 4, size - 4);
    const std::string delim(1, char(data[0]));
    const std::string qual = data[1] ? std::string(1, char(data[1])) : std::string();
    std::string row(1, char(data[2]));
    if (data[3])
        row += char(data[3]);

    CLoadFileParser parser;
    if (!parser.Open(file.Path()))
        std::abort();
    parser.SetDelimiters(delim, qual, row);
    std::vector<std::string> fields;
    size_t bytes = 0;
    int32_t last = 0;
    for (int32_t n; (n = parser.ReadRow(fields)) != -1;) {
        if (n != last + 1 || fields.size() > CLoadFileParser::kMaxFields)
            std::abort();
        last = n;
        for (const std::string& field : fields) {
            if (field.find('\0') != std::string::npos)
                std::abort();
            bytes += field.size();
        }
        // Each row takes at least one byte of the file.
        if (bytes > size || size_t(last) > size)
            std::abort();
    }
    return 0;
}
