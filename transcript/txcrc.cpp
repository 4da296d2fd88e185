#include "transcript/txcrc.h"

#include "platform/fs/fs.h"
#include "util/xfile.h"

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <memory>

#include <sys/stat.h>
#include <time.h>

// libdeflate (as zlib, whose value it gives) keeps the finished value
// between calls; our register is its complement, so every step converts at
// the boundary. libdeflate's carry-less multiply takes the bulk of a file.

uint32_t TXCrcStart() {
    return 0xFFFFFFFFu;
}

uint32_t TXCrcUpdate(uint32_t reg, uint32_t count, const void* bytes) {
    if (count == 0 || bytes == nullptr)
        return reg;
    return ~libdeflate_crc32(~reg, bytes, count);
}

uint32_t TXCrcFinish(uint32_t reg) {
    return ~reg;
}

uint32_t TXCrc32(const void* bytes, size_t length) {
    uint32_t reg = TXCrcStart();
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(length, UINT32_MAX));
        reg = TXCrcUpdate(reg, piece, p);
        p += piece;
        length -= piece;
    }
    return TXCrcFinish(reg);
}

bool ComputeFileCrc(XFile& file, int64_t start, int64_t end, uint32_t& crc) {
    if (start >= end) {
        crc = 0;
        return true;
    }
    if (start < 0 || file.Seek(start, 0) != start)
        return false;
    // Large pieces: a whole-file check spends its time in the reads, not
    // in the CRC, and each read has its cost.
    constexpr uint32_t kPiece = 256 * 1024;
    const std::unique_ptr<uint8_t[]> storage(new uint8_t[kPiece]);
    uint8_t* const buffer = storage.get();
    uint32_t reg = TXCrcStart();
    int64_t left = end - start;
    while (left > 0) {
        const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(left, kPiece));
        const int32_t got = file.Read(buffer, want);
        if (got <= 0)
            return false;  // a read error or the file ended inside the range
        reg = TXCrcUpdate(reg, static_cast<uint32_t>(got), buffer);
        left -= got;
    }
    crc = TXCrcFinish(reg);
    return true;
}

bool StampOpenFile(int fd, TXFileStamp& stamp) {
    struct stat st {};
    if (fd < 0 || platform::fs::Current().FileStat(fd, &st) != 0)
        return false;
    timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    const int64_t modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const int64_t changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // Times ahead of the clock (another machine's) settle nothing either.
    if (nowNs - std::max(modifiedNs, changedNs) < kTXStampSettleNs)
        return false;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedNs = modifiedNs;
    stamp.changedNs = changedNs;
    return true;
}
