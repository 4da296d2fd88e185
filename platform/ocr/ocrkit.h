// The OCR engine: one page image in, its words out, each with its box in
// the image's pixels and the engine's confidence, in reading order.
//
// An Engine is made for one language ("eng" by default) and keeps its
// models loaded between pages, so a run over many pages opens it once.
// Pages are handed over as pixel rows (8-bit grey, 24-bit R G B bytes, or
// 32-bit 0xXXRRGGBB words as a QImage of Format_RGB32 holds them) or as an image file that the engine
// reads itself (PNG, TIFF, JPEG, BMP, PNM, GIF; see CanReadFile).
//
// Cancellation: a run checks its own stop flag between pages; Recognize
// takes an optional flag that it polls while a page is read, so a long page
// can end early (the page then answers kCancelled).
//
// Threads: one Engine belongs to one thread at a time; engines on different
// threads are independent. Failures are results; nothing throws but
// std::bad_alloc.
#pragma once

#include "platform/ocr/ocrkit_export.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ocr {

struct Word {
    std::string text;  // UTF-8
    int32_t x1 = 0;    // left, top, right, bottom in image pixels
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    float confidence = 0.0f;  // 0 to 100
};

// Pixel rows of one page, top row first; not owned.
struct PageImage {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0;
    int32_t bitsPerPixel = 8;  // 8, 24 (R G B) or 32 (0xXXRRGGBB)
    int32_t dpi = 300;         // 0: unknown (the engine assumes 300)
};

// A page's text as the engine read it, one string with a box for each
// character: words separated by a blank, each line ended by a line feed.
// The blanks and line feeds are the engine's own and have no box.
class QVOCR_EXPORT IPlainText {
public:
    enum class Edge { Left, Top, Right, Bottom };

    virtual ~IPlainText() = default;
    // The text (code points); a negative status when it cannot be had.
    virtual int32_t GetText(std::wstring& text) const = 0;
    // Its length in characters; a negative status when it cannot be had.
    virtual int32_t GetLength(int32_t& length) const = 0;
    // One edge of the box of character index, in pixels of the image, origin
    // at its top left corner; a negative status for an index outside the
    // text or a character without a box.
    virtual int32_t GetCharEdge(int32_t index, Edge edge, int32_t& value) const = 0;
    // Lets go of the text and the boxes; reads fail afterwards.
    virtual void Release() = 0;
};

enum class Result : int32_t {
    kOk = 0,
    kNotOpen = 1,       // no engine: the language data did not load
    kBadImage = 2,      // no pixels, a size or depth the engine takes not
    kUnreadable = 3,    // the file could not be read as an image
    kFailed = 4,        // the engine could not analyse the page
    kCancelled = 5,
};

class QVOCR_EXPORT Engine {
public:
    // Loads the language's data from dataPath (empty: the engine's own
    // place, or $TESSDATA_PREFIX). IsOpen says whether it worked.
    explicit Engine(const std::string& language = "eng", const std::string& dataPath = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool IsOpen() const;
    const std::string& Language() const { return m_language; }

    // The words of the page, replacing what words held.
    Result Recognize(const PageImage& page, std::vector<Word>& words, const std::atomic<bool>* cancel = nullptr);
    // The same for an image file (native path).
    Result RecognizeFile(const std::string& path, std::vector<Word>& words,
                         const std::atomic<bool>* cancel = nullptr);

    // The page of an image file as one text with character boxes.
    Result RecognizeFileAsPlainText(const std::string& path, std::unique_ptr<IPlainText>& text,
                                    const std::atomic<bool>* cancel = nullptr);

    // Whether RecognizeFile reads files with this name's extension.
    static bool CanReadFile(const std::string& path);
    // Whether the language's data can be found (without loading it).
    static bool HasLanguage(const std::string& language, const std::string& dataPath = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_language;
};

}  // namespace platform::ocr
