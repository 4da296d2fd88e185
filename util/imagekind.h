// The table of image file kinds (kind number, file-dialog filter text and
// extensions), consulted by the image, import and export code to classify a
// file by its name; and a classification by the file's leading bytes for
// callers that have the contents.
//
// Threads: the table is constant; every call is safe from any thread.
// Failures: an unknown name or content is kind 7 (kImageKindNone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kImageKindJpeg = 0;
inline constexpr int kImageKindTiff = 1;
inline constexpr int kImageKindPdf = 2;
inline constexpr int kImageKindBmp = 3;
inline constexpr int kImageKindGif = 4;
inline constexpr int kImageKindJbig2 = 5;
inline constexpr int kImageKindPng = 6;
inline constexpr int kImageKindNone = 7;  // not an image file of a known kind

struct ImageFileKindEntry {
    int kind;
    const char* filter;      // file-dialog filter, "Text(*.x)|*.x"
    const char* extensions;  // separated by "|", lower case, no dots
};

// The table in its fixed order: PDF, TIFF, BMP, JPEG, GIF, JBIG2, PNG.
int GetImageKindCount();
const ImageFileKindEntry& GetImageKindEntry(int index);

// The kind of the first entry whose extensions hold the text after the
// name's last dot (any case); kImageKindNone without a dot or a match.
int GetImageFileKind(std::string_view fileName);
bool IsSupportedImageFile(std::string_view fileName);
bool IsPdfFile(std::string_view fileName);
bool IsJpegFile(std::string_view fileName);
bool IsJbig2File(std::string_view fileName);
// The table index of the kind's entry, or -1.
int FindImageKindIndex(int kind);
// The kind's extension list; empty for a kind not in the table.
std::string GetImageKindExtensions(int kind);

// The kind told by the leading bytes (signatures of PDF, TIFF, BMP, JPEG,
// GIF, JBIG2 files and PNG); kImageKindNone when none matches.
int GetImageKindOfBytes(const void* bytes, size_t count);
// The same for a file's first bytes (a stored path); kImageKindNone when it
// cannot be read.
int GetImageKindOfFile(std::string_view path);
