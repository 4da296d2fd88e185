// UTF-8 from file names and XML reaches the code-page conversions; any bytes
// must decode safely, and every Windows-1252 byte string must survive a
// round trip through UTF-8.
#include "platform/codepage/codepage.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    codepage::DecodeUtf8(bytes);
    bool usedDefault = false;
    codepage::FromUtf8(codepage::CodePage::Oem437, bytes, &usedDefault);
    const std::string ansi = codepage::FromUtf8(codepage::CodePage::Ansi1252, bytes, &usedDefault);
    if (codepage::FromUtf8(codepage::CodePage::Ansi1252, codepage::ToUtf8(codepage::CodePage::Ansi1252, bytes)) !=
        bytes)
        std::abort();
    if (codepage::AnsiUpper(ansi).size() != ansi.size())
        std::abort();
    return 0;
}
