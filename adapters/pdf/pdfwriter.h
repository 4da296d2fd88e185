// Writing PDF: pages of text and pictures made through MuPDF's document
// writer, into memory. The bytes are the caller's to store (through the file
// layer's replacement primitive); the writer never opens a file.
//
// Coordinates are points from the page's top left corner, y growing
// downwards, as the kit's Box. Text is set in one of the standard fonts
// ("Helvetica", "Times-Roman", "Courier", ...), which every reader has.
//
// Failures: each call answers false and keeps a one-line reason
// (LastError); MuPDF's exceptions never leave the writer. A call out of
// order (text outside a page, a page after Finish) is a failure too.
//
// Threads: a writer is used by one thread at a time.
#pragma once

#include "adapters/pdf/pdfkit.h"
#include "adapters/pdf/pdfkit_export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::pdf {

class QVPDF_EXPORT Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False when MuPDF could not be set up; every later call then fails.
    bool IsValid() const;

    // Starts a page of width x height points (the page before is ended).
    bool BeginPage(double width, double height);
    // One line of text in font at size points, its baseline starting at
    // (x, y); grey 0 (black) to 1 (white). Characters past Latin-1 are
    // drawn as the font's missing glyph.
    bool Text(double x, double y, double size, const std::string& utf8, const char* font = "Helvetica",
              float grey = 0.0f);
    // A filled rectangle in grey.
    bool FillRect(const Box& box, float grey);
    // A picture of width x height pixels (RGB, 3 bytes a pixel, rows of
    // stride bytes from the top) placed into box; kept losslessly.
    bool Picture(const Box& box, int width, int height, const uint8_t* rgb, size_t stride);
    // Ends the open page.
    bool EndPage();
    // Ends the open page and the document and hands its bytes over. The
    // writer takes nothing more afterwards.
    bool Finish(std::vector<uint8_t>* bytes);

    int PagesWritten() const { return m_pages; }
    const std::string& LastError() const { return m_error; }

    struct Impl;

private:
    bool Fail(const std::string& why);

    std::unique_ptr<Impl> m_impl;
    std::string m_error;
    int m_pages = 0;
};

}  // namespace platform::pdf
