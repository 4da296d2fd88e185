#include "image/jbig2file.h"

#include "image/plugins.h"
#include "platform/fs/fs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace JBIG2 {
namespace {

unsigned DLL_CALLCONV Read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* s = static_cast<MemoryStream*>(handle);
    if (size == 0 || s->position >= s->bytes.size())
        return 0;
    const size_t items = std::min<size_t>(count, (s->bytes.size() - s->position) / size);
    std::memcpy(buffer, s->bytes.data() + s->position, items * size);
    s->position += items * size;
    return unsigned(items);
}

unsigned DLL_CALLCONV Write(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* s = static_cast<MemoryStream*>(handle);
    const size_t n = size_t(size) * count;
    if (s->position + n > s->bytes.size())
        s->bytes.resize(s->position + n);
    std::memcpy(s->bytes.data() + s->position, buffer, n);
    s->position += n;
    return count;
}

int DLL_CALLCONV Seek(fi_handle handle, long offset, int origin) {
    auto* s = static_cast<MemoryStream*>(handle);
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return -1;
    const long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? long(s->position) : long(s->bytes.size());
    if (offset < -base || (offset > 0 && base > LONG_MAX - offset))
        return -1;
    s->position = size_t(base + offset);
    return 0;
}

long DLL_CALLCONV Tell(fi_handle handle) { return long(static_cast<MemoryStream*>(handle)->position); }

}  // namespace

FreeImageIO MemoryStream::IO() { return FreeImageIO{Read, Write, Seek, Tell}; }

int SaveBitmapToFile(FIBITMAP* bitmap, const std::string& path) {
    if (QvImage::g_jbig2Format < 0 || !bitmap)
        return EINVAL;
    MemoryStream stream;
    FreeImageIO io = MemoryStream::IO();
    if (!FreeImage_SaveToHandle(FREE_IMAGE_FORMAT(QvImage::g_jbig2Format), bitmap, &io, stream.Handle(), 0))
        return EINVAL;
    return platform::fs::ReplaceFileContents(path, stream.bytes.data(), stream.bytes.size());
}

}  // namespace JBIG2
