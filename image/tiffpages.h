// The pages of a TIFF file read with libtiff, for the multi-page image and
// the portable exhibit plug-in. The directory chain is walked once when the
// file opens: each directory's offset, size and tags are kept, so a page is
// reached by its offset, never by walking the chain again.
//
// FreeImage's TIFF reader aborts the process on some combinations of tags,
// so each directory is judged from its tags first and read one of three
// ways: bilevel pages by libtiff's strip and tile decoding; the few kinds
// FreeImage reads soundly (4- and 8-bit grey and palette, 8-bit RGB, CMYK,
// in contiguous strips whose sizes agree with the page) by FreeImage, shown
// only that one directory; everything else libtiff's RGBA reader can read by
// that reader. What none of them reads is refused with a message.
//
// Every page comes back drawable (1, 8 or 24 bits per pixel, see
// MakeDrawable), turned upright as its Orientation tag says, and inverted
// where the inversion rule says so. Threads: the user-interface thread.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <vector>

class XFile;
typedef struct tiff TIFF;

namespace QvImage {

// Directories read of one file at most.
inline constexpr int kMaxTiffDirectories = 1 << 20;

// How a directory's pixels are read.
enum class TiffRoute { kRefused, kBilevel, kFreeImage, kRgba };

struct TiffDirectory {
    uint64_t offset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t orientation = 1;
    bool needsInvert = false;
    TiffRoute route = TiffRoute::kRefused;
    // Why a refused directory cannot be read.
    std::string refusal;
};

class TiffPageReader {
public:
    TiffPageReader() = default;
    ~TiffPageReader() { Close(); }
    TiffPageReader(const TiffPageReader&) = delete;
    TiffPageReader& operator=(const TiffPageReader&) = delete;

    // Walks the directories of the file open in `file`, which must stay
    // open until Close. False when libtiff cannot open it as a TIFF.
    bool Open(XFile& file);
    void Close();
    bool IsOpen() const { return m_tif != nullptr; }
    int Count() const { return int(m_directories.size()); }
    // None outside the file's directories.
    const TiffDirectory* Directory(int index) const;
    // The page at a directory index, drawable and upright; none, with the
    // reason in `why`, when it cannot be read. The caller checks the size
    // against the page ceiling first.
    FIBITMAP* Load(int index, std::string& why);

private:
    FIBITMAP* ReadBilevel(const TiffDirectory& d, std::string& why);
    FIBITMAP* ReadWithFreeImage(const TiffDirectory& d, std::string& why);
    FIBITMAP* ReadRgba(const TiffDirectory& d, std::string& why);

    XFile* m_file = nullptr;
    TIFF* m_tif = nullptr;
    std::vector<TiffDirectory> m_directories;
};

// The inversion rule for the directory libtiff has current: a bilevel
// page, Group 3 or 4 and min-is-black, or PackBits and min-is-white.
// BitsPerSample and Compression take their TIFF defaults when absent.
bool TiffDirectoryNeedsInvert(TIFF* tif);

// Opens the XFile with libtiff for reading (no mapping); none when it is no
// TIFF libtiff reads. The file must outlive the handle.
TIFF* OpenTiffOver(XFile& file);

// A page as the views draw it (consumes its input): 1-bit and 8-bit
// palette or grey and 24-bit pages are kept; 32-bit pages without alpha are
// kept; alpha and transparency are laid over white, as paper; other depths
// and sample types become 8-bit grey or 24-bit colour. None on failure.
FIBITMAP* MakeDrawable(FIBITMAP* bitmap);
// Whether MakeDrawable would keep the bitmap as it is.
bool IsDrawable(FIBITMAP* bitmap);

// Turns a page stored with TIFF orientation 1 to 8 upright (consumes its
// input; answers it or a new bitmap; none on failure).
FIBITMAP* ApplyTiffOrientation(FIBITMAP* bitmap, int orientation);

}  // namespace QvImage
