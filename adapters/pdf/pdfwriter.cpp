/*
 * Builds a PDF in memory: the constructor sets up a MuPDF context and a document writer that fills
 * a buffer, pages are then begun, drawn on and ended one after another, and the finished bytes are
 * copied out at the close. Writer's methods check arguments and call order, then hand plain values
 * to free functions that hold the MuPDF calls and turn its exceptions into false and a message.
 * The state that ties them together is the open page's device, which is null between pages, and
 * the finished flag. Drawing needs an open page, and the bytes are complete only after the
 * document writer is closed.
 */
#include "adapters/pdf/pdfwriter.h"

#include "base/sdlogger.h"

#include <mupdf/fitz.h>

#include <cstring>

namespace platform::pdf {

namespace {

void LogWarning(void*, const char* message) { SDLogPPWarnF("MuPDF writer: %s", message); }
void LogError(void*, const char* message) { SDLogPPErrorF("MuPDF writer: %s", message); }

// The MuPDF calls, each inside its own fz_try in a function whose locals
// are plain values (see pdfkit.cpp). Each answers true, or false with
// MuPDF's reason in *message.

bool StartWriter(fz_context* ctx, fz_buffer** buffer, fz_document_writer** writer, const char** message) {
    // Volatile because these are set inside fz_try and read in fz_catch: MuPDF throws by longjmp,
    // after which a changed ordinary local has no dependable value.
    fz_buffer* volatile buf = nullptr;
    fz_output* volatile out = nullptr;
    fz_try(ctx) {
        buf = fz_new_buffer(ctx, 64 * 1024);
        out = fz_new_output_with_buffer(ctx, buf);
        fz_output* given = out;
        out = nullptr;  // the writer owns it from here, even when it throws
        // Compressed streams; pictures stay as their pixels (flate, lossless).
        *writer = fz_new_pdf_writer_with_output(ctx, given, "compress");
    }
    fz_catch(ctx) {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buf);
        *message = fz_caught_message(ctx);
        return false;
    }
    *buffer = buf;
    // Both results are set only on success, so a failed start leaves the caller's pointers null,
    // which IsValid relies on. The return stands outside fz_try because leaving that block by
    // return would skip MuPDF's own unwinding.
    return true;
}

bool BeginWriterPage(fz_context* ctx, fz_document_writer* writer, fz_rect box, fz_device** device,
                     const char** message) {
    fz_try(ctx) { *device = fz_begin_page(ctx, writer, box); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool EndWriterPage(fz_context* ctx, fz_document_writer* writer, const char** message) {
    fz_try(ctx) { fz_end_page(ctx, writer); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool CloseWriter(fz_context* ctx, fz_document_writer* writer, const char** message) {
    fz_try(ctx) { fz_close_document_writer(ctx, writer); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool DrawText(fz_context* ctx, fz_device* device, const char* fontName, double x, double y, double size,
              const char* utf8, float grey, const char** message) {
    fz_font* volatile font = nullptr;
    fz_text* volatile text = nullptr;
    fz_try(ctx) {
        font = fz_new_base14_font(ctx, fontName);
        // The size scales the font's unit square. At size 24 and (72, 100), a glyph point one unit
        // above the baseline lands at y = 100 - 24 = 76, higher on the page.
        text = fz_new_text(ctx);
        // Glyph space grows upwards, the page downwards.
        const fz_matrix trm = fz_make_matrix(float(size), 0, 0, float(-size), float(x), float(y));
        fz_show_string(ctx, text, font, trm, utf8, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
        const float colour[1] = {grey};
        fz_fill_text(ctx, device, text, fz_identity, fz_device_gray(ctx), colour, 1.0f, fz_default_color_params);
    }
    // Runs after success and after a throw alike. Whatever was not yet created is still null,
    // which the drop functions accept.
    fz_always(ctx) {
        fz_drop_text(ctx, text);
        fz_drop_font(ctx, font);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool DrawRect(fz_context* ctx, fz_device* device, fz_rect box, float grey, const char** message) {
    fz_path* volatile path = nullptr;
    fz_try(ctx) {
        path = fz_new_path(ctx);
        fz_rectto(ctx, path, box.x0, box.y0, box.x1, box.y1);
        const float colour[1] = {grey};
        fz_fill_path(ctx, device, path, 0, fz_identity, fz_device_gray(ctx), colour, 1.0f, fz_default_color_params);
    }
    fz_always(ctx) { fz_drop_path(ctx, path); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool DrawPicture(fz_context* ctx, fz_device* device, fz_rect box, int width, int height, const uint8_t* rgb,
                 size_t stride, const char** message) {
    fz_pixmap* volatile pix = nullptr;
    fz_image* volatile image = nullptr;
    fz_try(ctx) {
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
        // Copied row by row because the two strides may differ. A picture 5 pixels wide has 15
        // bytes of colour a row; with a stride of 16 the last byte of each row is skipped.
        for (int y = 0; y < height; ++y)
            std::memcpy(pix->samples + size_t(y) * size_t(pix->stride), rgb + size_t(y) * stride, size_t(width) * 3);
        image = fz_new_image_from_pixmap(ctx, pix, nullptr);
        // The unit square onto the box, the picture's first row at its top.
        const fz_matrix ctm = fz_make_matrix(box.x1 - box.x0, 0, 0, box.y1 - box.y0, box.x0, box.y0);
        fz_fill_image(ctx, device, image, ctm, 1.0f, fz_default_color_params);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

// Copies the message into a string, since MuPDF's text belongs to the context and a later error
// may overwrite it. A null or empty message gives the fallback.
std::string Reason(const char* message, const char* otherwise) {
    return message && *message ? message : otherwise;
}

fz_rect ToRect(const Box& box) {
    return fz_make_rect(float(box.left), float(box.top), float(box.right), float(box.bottom));
}

}  // namespace

struct Writer::Impl {
    fz_context* ctx = nullptr;
    // A reference of our own, kept so that the bytes can still be read once the writer has been
    // closed.
    fz_buffer* buffer = nullptr;
    fz_document_writer* writer = nullptr;
    fz_device* page = nullptr;  // the open page's device, the writer's
    bool finished = false;

    // The context goes last because the other drops need it. Without a context nothing else was
    // ever created.
    ~Impl() {
        if (ctx) {
            fz_drop_document_writer(ctx, writer);
            fz_drop_buffer(ctx, buffer);
            fz_drop_context(ctx);
        }
    }
};

Writer::Writer() : m_impl(std::make_unique<Impl>()) {
    m_impl->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!m_impl->ctx) {
        m_error = "cannot set up MuPDF";
        return;
    }
    // Set before the writer is started, so that messages from the start reach the log too.
    fz_set_warning_callback(m_impl->ctx, LogWarning, nullptr);
    fz_set_error_callback(m_impl->ctx, LogError, nullptr);
    const char* message = nullptr;
    if (!StartWriter(m_impl->ctx, &m_impl->buffer, &m_impl->writer, &message))
        m_error = Reason(message, "cannot start the PDF writer");
}

Writer::~Writer() = default;

bool Writer::IsValid() const { return m_impl->writer != nullptr; }

// Replaces the earlier reason. Successful calls leave the old one standing, so LastError tells
// something only right after a false.
bool Writer::Fail(const std::string& why) {
    m_error = why;
    return false;
}

bool Writer::BeginPage(double width, double height) {
    if (!IsValid() || m_impl->finished) return Fail("the writer takes no more pages");
    // Written as a negated range so that a NaN, for which every comparison is false, is refused as
    // well.
    if (!(width > 0 && height > 0 && width <= 14400 && height <= 14400)) return Fail("page size out of range");
    if (m_impl->page && !EndPage()) return false;
    const char* message = nullptr;
    fz_device* device = nullptr;
    if (!BeginWriterPage(m_impl->ctx, m_impl->writer, fz_make_rect(0, 0, float(width), float(height)), &device,
                         &message))
        return Fail(Reason(message, "cannot begin a page"));
    m_impl->page = device;
    return true;
}

bool Writer::Text(double x, double y, double size, const std::string& utf8, const char* font, float grey) {
    if (!m_impl->page) return Fail("text outside a page");
    if (!(size > 0)) return Fail("text size out of range");
    const char* message = nullptr;
    // A null font means Helvetica. The text is passed as a C string, so it ends at the first zero
    // byte.
    if (!DrawText(m_impl->ctx, m_impl->page, font ? font : "Helvetica", x, y, size, utf8.c_str(), grey, &message))
        return Fail(Reason(message, "cannot draw text"));
    return true;
}

bool Writer::FillRect(const Box& box, float grey) {
    if (!m_impl->page) return Fail("a rectangle outside a page");
    const char* message = nullptr;
    if (!DrawRect(m_impl->ctx, m_impl->page, ToRect(box), grey, &message))
        return Fail(Reason(message, "cannot draw a rectangle"));
    return true;
}

bool Writer::Picture(const Box& box, int width, int height, const uint8_t* rgb, size_t stride) {
    if (!m_impl->page) return Fail("a picture outside a page");
    // The signs are tested first: a negative width turned into size_t would make the stride
    // comparison meaningless.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000 || !rgb || stride < size_t(width) * 3)
        return Fail("picture size out of range");
    const char* message = nullptr;
    if (!DrawPicture(m_impl->ctx, m_impl->page, ToRect(box), width, height, rgb, stride, &message))
        return Fail(Reason(message, "cannot draw a picture"));
    return true;
}

bool Writer::EndPage() {
    if (!m_impl->page) return Fail("no page open");
    // Cleared before the call so that a page whose end failed is neither drawn on nor ended again.
    // Such a page is not counted.
    m_impl->page = nullptr;  // gone with the page, whatever the end answers
    const char* message = nullptr;
    if (!EndWriterPage(m_impl->ctx, m_impl->writer, &message)) return Fail(Reason(message, "cannot end the page"));
    ++m_pages;
    return true;
}

bool Writer::Finish(std::vector<uint8_t>* bytes) {
    if (!IsValid() || m_impl->finished) return Fail("the document is finished");
    if (m_impl->page && !EndPage()) return false;
    // Checked before the finished flag is set, so a writer refused here can still be given pages
    // and finished later.
    if (m_pages == 0) return Fail("a document without pages");
    // Set before closing, so even a failed close is final: BeginPage and Finish refuse from here
    // on, and the drawing calls fail because no page is open.
    m_impl->finished = true;
    const char* message = nullptr;
    if (!CloseWriter(m_impl->ctx, m_impl->writer, &message)) return Fail(Reason(message, "cannot finish the document"));
    unsigned char* data = nullptr;
    // The storage stays the buffer's, hence the copy. With null bytes the document is finished all
    // the same and its content is not handed over.
    const size_t size = fz_buffer_storage(m_impl->ctx, m_impl->buffer, &data);
    if (bytes) bytes->assign(data, data + size);
    return true;
}

}  // namespace platform::pdf
