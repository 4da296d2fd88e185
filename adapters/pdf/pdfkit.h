// The PDF kit: what the image library asks of a PDF renderer, over MuPDF.
//
// A document is read only through a block reader the caller gives (the
// image plug-in's FreeImage I/O functions, a file descriptor, a block of
// memory); the kit never opens a file by name. Pages are counted, measured
// in points, drawn at an exact pixel size over white, and listed as page
// objects (text, path, image, shading) with their boxes.
//
// Failures: every call answers false or -1 and keeps a one-line reason
// (LastError); MuPDF's own exceptions never leave the kit, and its warnings
// and errors go to the log. Each document has its own MuPDF context, whose
// allocations are capped (kMemoryCap), so a hostile file runs out of room
// instead of taking the machine's.
//
// Threads: a document is used by one thread at a time; different documents
// may be used on different threads.
#pragma once

#include "adapters/pdf/pdfkit_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::pdf {

// Reads up to size bytes of the document at position into buffer: the
// count read (0 at the end), or -1 when the read failed.
using BlockReader = std::function<int64_t(uint64_t position, void* buffer, size_t size)>;

// A rectangle in page space, points, y growing downwards from the page's
// top left corner (the page as shown, its rotation applied).
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

enum class ObjectType { Text, Path, Image, Shading };

struct PageObject {
    ObjectType type;
    Box box;
};

// Pixel order of a rendering.
enum class PixelOrder { RGB, BGR };

// Where on its page a piece of text stands: the page's own text, or the
// running header or footer (a tagged PDF's pagination artifacts).
enum class TextGroup : uint8_t { Body, Header, Footer };

// One character of a page's text, as the page draws it.
struct TextChar {
    char32_t code = 0;
    Box box;  // page space, as Box
    TextGroup group = TextGroup::Body;
};

// A line of a page's text: chars [first, first + count) of the page's
// characters; endsBlock marks the last line of a block (a paragraph).
struct TextLine {
    uint32_t first = 0;
    uint32_t count = 0;
    bool endsBlock = false;
};

// A page's text in drawing order, grouped into lines. Ligatures come
// apart into their letters and every kind of horizontal space is a plain
// space. groupsRead is false when the page's marked content could not be
// followed: then all its text is body.
struct PageText {
    std::vector<TextChar> chars;
    std::vector<TextLine> lines;
    bool groupsRead = false;
};

// A link of a page: its area and target. An outside target keeps its URI
// and page -1; a target inside the document is its page (from 0) and the
// point there, page space.
struct Link {
    Box box;
    std::string uri;
    int page = -1;
    double x = 0, y = 0;
};

// A named destination of the document: the name, its page (from 0) and the
// point on it, page space.
struct NamedDestination {
    std::string name;
    int page = 0;
    double x = 0, y = 0;
};

class QVPDF_EXPORT Document {
public:
    // Allocations one document may hold at once.
    static constexpr size_t kMemoryCap = size_t{1} << 30;

    // Opens a PDF of length bytes read through reader, which must stay
    // usable until the document is gone. Null with the reason in *error.
    static std::unique_ptr<Document> Open(uint64_t length, BlockReader reader, std::string* error = nullptr);
    // Opens a PDF held in memory (not copied; it must outlive the document).
    static std::unique_ptr<Document> OpenMemory(const void* data, size_t size, std::string* error = nullptr);
    // Opens the PDF at a native path: the file is opened here and read by
    // descriptor, its name never reaches MuPDF.
    static std::unique_ptr<Document> OpenPath(const std::string& path, std::string* error = nullptr);
    // Opens a picture (PNG, JPEG, GIF, BMP, TIFF ...) at a native path as a
    // document of its pages, read by MuPDF's picture reader; kind is the
    // picture's MIME type ("image/png"), which alone decides the reader.
    static std::unique_ptr<Document> OpenPicturePath(const std::string& path, const std::string& kind,
                                                     std::string* error = nullptr);

    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Number of pages, or -1.
    int PageCount();
    // The page's size in points as shown (rotation applied).
    bool PageSize(int page, double* width, double* height);
    // Draws the page scaled to exactly width x height pixels over white into
    // pixels, the page's top row, each further row stride bytes on (negative
    // for a bottom-up bitmap, whose top row is its last in memory), 3 bytes
    // a pixel in the order asked. The rows are written once: nothing needs
    // clearing before. False (the buffer then undefined) on failure.
    bool Render(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride,
                PixelOrder order = PixelOrder::RGB);
    // The page's objects in drawing order (text that is drawn invisibly, as
    // in scanned pages' OCR layers, counts as text), and the page's box.
    bool PageObjects(int page, std::vector<PageObject>* objects, Box* pageBox);
    // The page's text with character boxes, headers and footers told apart
    // where the page marks them. A picture has no text (true, empty).
    bool Text(int page, PageText* text);
    // The page's links, in the page's own order.
    bool Links(int page, std::vector<Link>* links);
    // Every named destination of the document, by name order of the file.
    bool NamedDestinations(std::vector<NamedDestination>* destinations);

    const std::string& LastError() const { return m_error; }

    struct Impl;

private:
    explicit Document(std::unique_ptr<Impl> impl);
    // Open with MuPDF's PDF parser (no kind) or its picture reader.
    static std::unique_ptr<Document> OpenAs(uint64_t length, BlockReader reader, const char* pictureKind,
                                            std::string* error);
    static std::unique_ptr<Document> OpenFile(const std::string& path, const char* pictureKind,
                                              std::string* error);
    std::unique_ptr<Impl> m_impl;
    std::string m_error;
};

// Pixel size of a page of w x h points at a single-precision scale: each
// product taken in double precision and truncated toward zero, as the
// renderer's callers size their bitmaps (letter at 300/72: 2549 x 3299).
QVPDF_EXPORT void PixelSize(double widthPoints, double heightPoints, float scale, int* width, int* height);

}  // namespace platform::pdf
