#include "util/imagekind.h"

#include "base/lascii.h"
#include "util/pathfs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr ImageFileKindEntry kTable[] = {
    {kImageKindPdf, "PDF File(*.pdf)|*.pdf", "pdf"},
    {kImageKindTiff, "TIFF Document(*.tif;*.tiff;*.jfx)|*.tif;*.tiff;*.jfx", "tif|tiff|jfx"},
    {kImageKindBmp, "Bitmap Image(*.bmp)|*.bmp", "bmp"},
    {kImageKindJpeg, "JPG File(*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg", "jpg|jpe|jpeg"},
    {kImageKindGif, "GIF File(*.gif)|*.gif", "gif"},
    {kImageKindJbig2, "JBIG2 File(*.jb2;*.jbig2;*.jbg2)|*.jb2;*.jbig2;*.jbg2", "jb2|jbig2|jbg2"},
    {kImageKindPng, "PNG File(*.png)|*.png", "png"},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

// Whether the "|"-separated list holds the extension, ignoring case.
bool ListHolds(const char* list, std::string_view extension)
{
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        const std::string_view item = rest.substr(0, bar);
        if (QVFC::AsciiEqualNoCase(item, extension))
            return true;
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    return false;
}

struct Signature {
    int kind;
    const char* bytes;
    size_t length;
};

constexpr Signature kSignatures[] = {
    {kImageKindPdf, "%PDF-", 5},
    {kImageKindTiff, "II*\0", 4},
    {kImageKindTiff, "MM\0*", 4},
    {kImageKindBmp, "BM", 2},
    {kImageKindJpeg, "\xFF\xD8\xFF", 3},
    {kImageKindGif, "GIF87a", 6},
    {kImageKindGif, "GIF89a", 6},
    {kImageKindJbig2, "\x97JB2\r\n\x1A\n", 8},
    {kImageKindPng, "\x89PNG\r\n\x1A\n", 8},
};

constexpr size_t kLongestSignature = 8;

}  // namespace

int GetImageKindCount()
{
    return kTableSize;
}

const ImageFileKindEntry& GetImageKindEntry(int index)
{
    return kTable[index];
}

int GetImageFileKind(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return kImageKindNone;
    const std::string_view extension = fileName.substr(dot + 1);
    for (const ImageFileKindEntry& entry : kTable)
        if (ListHolds(entry.extensions, extension))
            return entry.kind;
    return kImageKindNone;
}

bool IsSupportedImageFile(std::string_view fileName)
{
    return GetImageFileKind(fileName) != kImageKindNone;
}

bool IsPdfFile(std::string_view fileName)
{
    return GetImageFileKind(fileName) == kImageKindPdf;
}

bool IsJpegFile(std::string_view fileName)
{
    return GetImageFileKind(fileName) == kImageKindJpeg;
}

bool IsJbig2File(std::string_view fileName)
{
    return GetImageFileKind(fileName) == kImageKindJbig2;
}

int FindImageKindIndex(int kind)
{
    for (int i = 0; i < kTableSize; ++i)
        if (kTable[i].kind == kind)
            return i;
    return -1;
}

std::string GetImageKindExtensions(int kind)
{
    const int index = FindImageKindIndex(kind);
    return index < 0 ? std::string() : std::string(kTable[index].extensions);
}

int GetImageKindOfBytes(const void* bytes, size_t count)
{
    if (!bytes)
        return kImageKindNone;
    for (const Signature& signature : kSignatures)
        if (count >= signature.length && std::memcmp(bytes, signature.bytes, signature.length) == 0)
            return signature.kind;
    return kImageKindNone;
}

int GetImageKindOfFile(std::string_view path)
{
    std::FILE* file = pathfs::OpenStream(StoredPath(path), "rb");
    if (!file)
        return kImageKindNone;
    unsigned char head[kLongestSignature];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return GetImageKindOfBytes(head, got);
}
