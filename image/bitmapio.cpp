#include "image/bitmapio.h"

#include "image/plugins.h"
#include "util/xfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace QvImage {
namespace {

unsigned DLL_CALLCONV FileRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0 || count == 0)
        return 0;
    auto* file = static_cast<XFile*>(handle);
    const uint64_t total = uint64_t(size) * count;
    uint64_t done = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < total) {
        const uint32_t step = uint32_t(std::min<uint64_t>(total - done, 1u << 30));
        const int32_t got = file->Read(out + done, step);
        if (got <= 0)
            break;
        done += uint64_t(got);
    }
    return unsigned(done / size);
}

unsigned DLL_CALLCONV FileWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* file = static_cast<XFile*>(handle);
    const uint64_t total = uint64_t(size) * count;
    if (total == 0 || total > 0xFFFFFFFFu)
        return 0;
    return file->Write(buffer, uint32_t(total)) ? count : 0;
}

int DLL_CALLCONV FileSeek(fi_handle handle, long offset, int origin)
{
    auto* file = static_cast<XFile*>(handle);
    const int o = origin == SEEK_SET ? 0 : origin == SEEK_END ? 2 : 1;
    return file->Seek(offset, o) < 0 ? -1 : 0;
}

long DLL_CALLCONV FileTell(fi_handle handle) { return long(static_cast<XFile*>(handle)->GetPosition()); }

unsigned DLL_CALLCONV MemoryRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* s = static_cast<MemoryStream*>(handle);
    if (size == 0 || s->position >= s->bytes.size())
        return 0;
    const size_t items = std::min<size_t>(count, (s->bytes.size() - s->position) / size);
    std::memcpy(buffer, s->bytes.data() + s->position, items * size);
    s->position += items * size;
    return unsigned(items);
}

unsigned DLL_CALLCONV MemoryWrite(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* s = static_cast<MemoryStream*>(handle);
    const size_t n = size_t(size) * count;
    if (s->position + n > s->bytes.size())
        s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, buffer, n);
    s->position += n;
    return count;
}

int DLL_CALLCONV MemorySeek(fi_handle handle, long offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(handle);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return -1;
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(s->position) : long(s->bytes.size());
    if (offset < -base || (offset > 0 && base > LONG_MAX - offset))
        return -1;
    s->position = size_t(base + offset);
    return 0;
}

long DLL_CALLCONV MemoryTell(fi_handle handle) { return long(static_cast<MemoryStream*>(handle)->position); }

}  // namespace

FreeImageIO* XFileIO()
{
    static FreeImageIO io{FileRead, FileWrite, FileSeek, FileTell};
    return &io;
}

FreeImageIO MemoryStream::IO() { return FreeImageIO{MemoryRead, MemoryWrite, MemorySeek, MemoryTell}; }

FIBITMAP* LoadWithinCeiling(FREE_IMAGE_FORMAT format, FreeImageIO* io, fi_handle handle, int flags,
                            PageSize* refused)
{
    auto allowed = [refused](FIBITMAP* b) {
        const uint64_t w = FreeImage_GetWidth(b), h = FreeImage_GetHeight(b);
        if (PagePixelsAllowed(w, h))
            return true;
        if (refused)
            *refused = {w, h};
        return false;
    };
    if (FreeImage_FIFSupportsNoPixels(format)) {
        io->seek_proc(handle, 0, SEEK_SET);
        FIBITMAP* header = FreeImage_LoadFromHandle(format, io, handle, flags | FIF_LOAD_NOPIXELS);
        if (!header)
            return nullptr;
        // Deep pages take more than their pixels say: held to the bytes too.
        const bool ok = allowed(header) &&
                        uint64_t(FreeImage_GetPitch(header)) * FreeImage_GetHeight(header) <= kMaxDecodedBytes;
        if (!ok && refused) *refused = {FreeImage_GetWidth(header), FreeImage_GetHeight(header)};
        FreeImage_Unload(header);
        if (!ok)
            return nullptr;
    }
    io->seek_proc(handle, 0, SEEK_SET);
    FIBITMAP* b = FreeImage_LoadFromHandle(format, io, handle, flags);
    if (b && !allowed(b)) {
        FreeImage_Unload(b);
        return nullptr;
    }
    return b;
}

std::vector<uint8_t> EncodeBitmap(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, int flags)
{
    MemoryStream stream;
    FreeImageIO io = MemoryStream::IO();
    if (!bitmap || !FreeImage_SaveToHandle(format, bitmap, &io, stream.Handle(), flags))
        return {};
    return std::move(stream.bytes);
}

int SaveBitmapToFile(FREE_IMAGE_FORMAT format, FIBITMAP* bitmap, const std::string& path, int flags)
{
    if (!bitmap || format == FIF_UNKNOWN)
        return EINVAL;
    // Encoded in memory first: FreeImage's writers leak what they hold when
    // a write fails under them, and a failed write is then ours alone.
    const std::vector<uint8_t> bytes = EncodeBitmap(format, bitmap, flags);
    if (bytes.empty() || bytes.size() > UINT32_MAX)
        return EINVAL;
    XFile out;
    if (!out.Open(path, kXFileModeWrite))
        return out.GetLastSystemError() ? int(out.GetLastSystemError()) : EIO;
    if (!out.Write(bytes.data(), uint32_t(bytes.size()))) {
        const int error = out.GetLastSystemError() ? int(out.GetLastSystemError()) : EIO;
        out.Abandon();
        return error;
    }
    if (!out.Close())
        return out.GetLastSystemError() ? int(out.GetLastSystemError()) : EIO;
    return 0;
}

}  // namespace QvImage
