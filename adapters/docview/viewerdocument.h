// What the viewer window shows, without the window: the open file's text
// stream and PDF, the positions in it, its words, the annotations (the
// document's own links and destinations, the caller's highlights) with their
// styles, and pages drawn into 24-bit pixel rows with those highlights.
//
// Offsets are the text stream's (from 1); a range [start, end) covers the
// characters start .. end - 1, and End() is one past the last character.
// Boxes are in points from the page's top left.
//
// Threads: the user-interface thread only.
#pragma once

#include "adapters/docview/kit.h"
#include "adapters/docview/viewerrecords.h"
#include "adapters/pdf/pdfkit.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace docview {

struct ViewerAnnotation {
    int32_t data = 0;  // the document's own are negative
    uint32_t user = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t style = 0;  // the caller's style id; 0 for the document's own
    uint16_t kind = kVwAnnotationKindHighlight;
    std::string text;  // Windows-1252
    // A link's area, where it is clicked.
    int page = -1;
    platform::pdf::Box box;
    uint64_t serial = 0;  // the order of adding, which breaks ties
};

class ViewerDocument {
public:
    ViewerDocument() = default;
    ~ViewerDocument();
    ViewerDocument(const ViewerDocument&) = delete;
    ViewerDocument& operator=(const ViewerDocument&) = delete;

    // Opens and converts the file (charSet: the kit's input character set
    // option, 0 guesses). A kit code; on failure nothing is open.
    uint32_t Open(const std::string& path, uint32_t charSet);
    void Close();
    bool IsOpen() const { return m_text != nullptr; }
    // Changes with every file opened or closed, so positions of another file
    // are told apart.
    uint32_t Generation() const { return m_generation; }

    const std::string& Path() const { return m_path; }
    const FileKind* Kind() const { return m_kind; }
    const TextStream& Text() const { return *m_text; }
    int PageCount() const { return IsOpen() ? static_cast<int>(m_text->pages.size()) : 0; }
    uint32_t Start() const { return TextStream::kFirstOffset; }
    uint32_t End() const { return IsOpen() ? m_text->EndOffset() : TextStream::kFirstOffset; }

    // Positions: the offset and its page, marked with this file's generation.
    SViewerPosition PositionOf(uint32_t offset) const;
    bool OffsetOf(const SViewerPosition& position, uint32_t* offset) const;
    static SViewerPosition NoPosition();

    // The page holding the offset (the last page for End()), -1 without pages.
    int PageOf(uint32_t offset) const;
    // The word at or after the offset: its first offset, and one past its last.
    uint32_t WordStart(uint32_t offset) const;
    uint32_t WordEnd(uint32_t offset) const;
    // The characters [start, end), Windows-1252.
    std::string TextOf(uint32_t start, uint32_t end) const;
    // Each line's part of [start, end) on the page, as one box a line.
    std::vector<platform::pdf::Box> RangeBoxes(uint32_t start, uint32_t end, int page) const;
    // The character whose box holds the point; false off the text.
    bool CharAt(int page, double x, double y, uint32_t* offset) const;
    // The caret place nearest the point: the character it stands before.
    uint32_t CaretAt(int page, double x, double y) const;

    // Annotations in the order of their start (then end, then adding).
    const std::vector<ViewerAnnotation>& Annotations() const { return m_annotations; }
    void AddHighlight(int32_t data, uint32_t user, uint32_t start, uint32_t end, uint32_t style);
    // Removes every highlight; the document's own annotations stay.
    void RemoveHighlights();
    const ViewerAnnotation* FindAnnotation(int32_t data, uint32_t user) const;
    // What a click at the point hits: a link by its area, else a highlight
    // over the character there.
    const ViewerAnnotation* AnnotationAt(int page, double x, double y) const;
    // The walk of the next-annotation message: the index after the one found
    // last when the reference is that one's start or end, else the first
    // annotation starting after the reference. -1 at the end.
    int NextAnnotationIndex(bool first, uint32_t reference);

    void SetStyle(const SViewerAnnotationStyle& style) { m_styles[style.styleId] = style; }

    // Draws the page at width x height pixels into rows of 3 bytes a pixel
    // (top row at pixels, stride bytes on, negative for bottom-up) with the
    // highlights over it. False when the page cannot be drawn.
    bool Draw(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride, platform::pdf::PixelOrder order,
              bool highlights);
    // Highlights and a tint of the range [start, end) over a drawn page.
    void PaintHighlights(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride,
                         platform::pdf::PixelOrder order) const;
    void Tint(int page, uint32_t start, uint32_t end, uint32_t colour, int width, int height, uint8_t* pixels,
              ptrdiff_t stride, platform::pdf::PixelOrder order) const;

private:
    void ReadOwnAnnotations();
    void Sort();
    void PaintStyled(int page, uint32_t start, uint32_t end, const SViewerAnnotationStyle& style, int width,
                     int height, uint8_t* pixels, ptrdiff_t stride, platform::pdf::PixelOrder order) const;

    DAHandle m_handle = nullptr;
    std::shared_ptr<const TextStream> m_text;
    std::unique_ptr<platform::pdf::Document> m_pdf;
    const FileKind* m_kind = nullptr;
    std::string m_path;
    uint32_t m_generation = 1;
    std::vector<ViewerAnnotation> m_annotations;
    std::map<uint32_t, SViewerAnnotationStyle> m_styles;
    uint64_t m_serial = 0;
    uint64_t m_walkSerial = 0;  // the annotation the walk found last, 0 none
};

// A 0x00BBGGRR colour's channels.
inline uint8_t RedOf(uint32_t c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t GreenOf(uint32_t c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline uint8_t BlueOf(uint32_t c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

}  // namespace docview
