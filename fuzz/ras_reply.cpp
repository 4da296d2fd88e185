// Feeds arbitrary bytes to the remote access client's readers of server
// replies: the binary result-set stream, and the split excerpt reply (a
// length, the file part, the XML part) delivered in uneven blocks.
#include "repository/manager/httptransfer.h"
#include "repository/manager/rasclient.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    ado::RecordsetPtr rs;
    std::string reason;
    if (ReadRASRecordset(bytes, rs, reason)) {
        if (!rs)
            std::abort();
        for (; !rs->IsEOF(); rs->MoveNext())
            for (int32_t i = 0; i < rs->FieldCount(); ++i)
                (void)rs->GetValue(i);
    } else if (reason.empty()) {
        std::abort();
    }

    NGRepos::CWebFileWriteEx split;
    if (!split.Open("/dev/null"))
        return 0;
    size_t block = 1;
    for (size_t at = 0; at < size; at += block, block = block * 3 % 17 + 1)
        if (split.Write(data + at, uint32_t(std::min(block, size - at))) != std::min(block, size - at))
            std::abort();
    if (size >= 4 && split.GetFileLength() < size - 4 && split.GetText().size() != size - 4 - split.GetFileLength())
        std::abort();
    return 0;
}
