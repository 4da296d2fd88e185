/*
 * Opens a PDF with MuPDF through a block reader and answers page counts, page sizes, rendered
 * bitmaps and lists of what a page draws. Data flows from the reader through Source's buffer into
 * a MuPDF stream, and from there into the document held by Impl. MuPDF reports errors by long
 * jump, so each risky call sits in a small helper that turns the jump into false and a message,
 * which the Document methods copy into their error text. Memory for each document is charged to
 * its own Budget. Impl has to stay at one address, because MuPDF holds pointers to its budget and
 * its source.
 */
#include "platform/pdf/pdfkit.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>

namespace platform::pdf {

namespace {

// Every block carries its size in front, so a free can give its room back.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// What one document's MuPDF context has allocated. used counts the sizes asked for, without the
// headers, and stays at or below cap, so cap - used in the checks below cannot wrap around.
struct Budget {
    size_t used = 0;
    size_t cap = Document::kMemoryCap;
};

void* CappedMalloc(void* user, size_t size) {
    auto* budget = static_cast<Budget*>(user);
    // Comparing with the room left, not adding size to used, keeps a huge request from
    // overflowing. Once past this test size is at most cap, so adding kHeader is no risk either.
    // MuPDF takes null as out of memory, may empty its store and retry, and then throws.
    if (size > budget->cap - budget->used) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    // MuPDF sees the address behind the header. kHeader is at least the strictest alignment, so
    // what is stored there stays aligned as malloc promises.
    return block + kHeader;
}

void CappedFree(void* user, void* ptr) {
    if (!ptr) return;
    auto* budget = static_cast<Budget*>(user);
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

void* CappedRealloc(void* user, void* old, size_t size) {
    if (!old) return CappedMalloc(user, size);
    // Size 0 is a free here, so the result of realloc with a zero size, which differs between
    // libraries, does not matter.
    if (size == 0) {
        CappedFree(user, old);
        return nullptr;
    }
    auto* budget = static_cast<Budget*>(user);
    auto* block = static_cast<unsigned char*>(old) - kHeader;
    size_t oldSize;
    std::memcpy(&oldSize, block, sizeof oldSize);
    // Only growth is checked against the cap. With 100 bytes held and 150 asked for, 50 must be
    // left; shrinking passes even when the budget is full. On a refusal the old block is untouched
    // and still counted, as realloc's callers expect.
    if (size > oldSize && size - oldSize > budget->cap - budget->used) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) return nullptr;
    // realloc has carried the old size along in the header. It must be replaced, or a later free
    // would give back the wrong amount.
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - oldSize + size;
    return grown + kHeader;
}

void LogWarning(void*, const char* message) { SDLogPPWarnF("MuPDF: %s", message); }
void LogError(void*, const char* message) { SDLogPPErrorF("MuPDF: %s", message); }

// The document's bytes as MuPDF reads them: a seekable stream over the
// caller's block reader.
struct Source {
    // Called with a position, a buffer and the most bytes wanted. It returns the bytes read, 0 for
    // the end, or a negative number for a failure.
    BlockReader reader;
    uint64_t length = 0;
    unsigned char buffer[16 * 1024];
};

// Refills the buffer when MuPDF has used it up. stm->pos is the document offset of the buffer's
// end (wp), not of the next byte to be read, and SeekBlock relies on that. For a length of 20000
// the first call can read 16384 bytes, the second 3616, and the third finds nothing left and
// returns EOF.
int NextBlock(fz_context* ctx, fz_stream* stm, size_t) {
    auto* source = static_cast<Source*>(stm->state);
    uint64_t position = static_cast<uint64_t>(stm->pos);
    int64_t count = 0;
    if (position < source->length) {
        size_t want = sizeof source->buffer;
        if (source->length - position < want) want = static_cast<size_t>(source->length - position);
        bool failed = false;
        // A C++ exception must not travel through MuPDF's C frames, and a long jump out of the
        // handler would skip the end of the catch. So the failure is only noted here and thrown
        // MuPDF's way afterwards.
        try {
            count = source->reader(position, source->buffer, want);
        } catch (...) {
            failed = true;
        }
        // A count above want would put wp past the end of the buffer, so it is treated as a failed
        // read.
        if (failed || count < 0 || static_cast<uint64_t>(count) > want) fz_throw(ctx, FZ_ERROR_GENERIC, "read failed");
    }
    stm->rp = source->buffer;
    stm->wp = source->buffer + count;
    stm->pos += count;
    if (count == 0) return EOF;
    // The contract of a stream's next function: hand back the first byte and leave rp just behind
    // it.
    return *stm->rp++;
}

void SeekBlock(fz_context*, fz_stream* stm, int64_t offset, int whence) {
    auto* source = static_cast<Source*>(stm->state);
    int64_t length = static_cast<int64_t>(source->length);
    // The current position is pos less what is still unread in the buffer, since pos marks the
    // buffer's end.
    int64_t base = whence == SEEK_END ? length : whence == SEEK_CUR ? stm->pos - (stm->wp - stm->rp) : 0;
    int64_t target = base + offset;
    if (target < 0) target = 0;
    if (target > length) target = length;
    // A seek into what was read last moves inside the buffer: MuPDF's
    // parser steps back and forth by a few bytes often.
    int64_t bufferStart = stm->pos - (stm->wp - source->buffer);
    // With bytes 16384 to 32768 in the buffer, pos is 32768 and bufferStart 16384, so a seek to
    // 20000 only sets rp to buffer + 3616. A target equal to pos is allowed too: it leaves rp at
    // wp, and the next read refills.
    if (stm->wp > source->buffer && target >= bufferStart && target <= stm->pos) {
        stm->rp = source->buffer + (target - bufferStart);
        return;
    }
    stm->pos = target;
    // An empty buffer makes the next read call NextBlock, which reads from the new pos.
    stm->rp = stm->wp = source->buffer;
}

void DropSource(fz_context*, void*) {}  // the document's Impl owns it

// Lists what a page draws.
struct ListDevice {
    // Must stay the first member: MuPDF hands the callbacks an fz_device pointer, and Add casts it
    // back to the whole ListDevice.
    fz_device super;
    // Borrowed from ListPage's caller; dropping the device does not free it.
    std::vector<PageObject>* objects;
};

Box ToBox(fz_rect r) { return Box{r.x0, r.y0, r.x1, r.y1}; }

// Appends one entry, so the list keeps the order in which the page draws. As in NextBlock, a
// failed push_back is caught first and thrown as a MuPDF error after the handler has ended.
void Add(fz_context* ctx, fz_device* dev, ObjectType type, fz_rect r) {
    auto* list = reinterpret_cast<ListDevice*>(dev);
    bool failed = false;
    try {
        list->objects->push_back(PageObject{type, ToBox(r)});
    } catch (...) {
        failed = true;
    }
    if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory listing page objects");
}

void ListFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*,
                  const float*, float, fz_color_params) {
    // Without a stroke state the bound is that of the filled shape; the stroke variants pass
    // theirs, so the line width widens the box.
    Add(ctx, dev, ObjectType::Path, fz_bound_path(ctx, path, nullptr, ctm));
}
void ListStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    Add(ctx, dev, ObjectType::Path, fz_bound_path(ctx, path, stroke, ctm));
}
void ListFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                  const float*, float, fz_color_params) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, nullptr, ctm));
}
void ListStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                    fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, stroke, ctm));
}
// Text used as a clip is listed as text as well, as it may be what shapes a picture or shading
// painted through it.
void ListClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, nullptr, ctm));
}
void ListClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                        fz_matrix ctm, fz_rect) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, stroke, ctm));
}
// Text that the page places without painting it, such as the hidden text layer over a scanned
// page, arrives here and is listed like visible text.
void ListIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, nullptr, ctm));
}
void ListFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params) {
    Add(ctx, dev, ObjectType::Shading, fz_bound_shade(ctx, shade, ctm));
}
void ListFillImage(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
    // An image fills the unit square, which ctm maps onto the page. A matrix that scales by 200
    // and 100 and moves by 50 and 50 gives the box 50, 50, 250, 150.
    Add(ctx, dev, ObjectType::Image, fz_transform_rect(fz_unit_rect, ctm));
}
void ListFillImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*, const float*,
                       float, fz_color_params) {
    Add(ctx, dev, ObjectType::Image, fz_transform_rect(fz_unit_rect, ctm));
}


// The MuPDF calls, each inside its own fz_try in a function whose locals
// are plain values, so nothing is left half-made by the long jump. Each
// answers true, or false with MuPDF's reason in *message.

bool OpenPdf(fz_context* ctx, Source* source, pdf_document** result, const char** message) {
    // Volatile, here and in the helpers below, because a local changed inside fz_try has no
    // defined value after the long jump unless it is.
    fz_stream* volatile stm = nullptr;
    pdf_document* volatile doc = nullptr;
    fz_try(ctx) {
        stm = fz_new_stream(ctx, source, NextBlock, DropSource);
        // Set before opening: the parser starts near the end of the document, at the
        // cross-reference table, and a stream without a seek function cannot go there.
        stm->seek = SeekBlock;
        doc = pdf_open_document_with_stream(ctx, stm);
    }
    // Drops this function's reference only. An opened document holds one of its own, and after a
    // failure this frees the stream.
    fz_always(ctx) { fz_drop_stream(ctx, stm); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    *result = doc;
    return true;
}

bool CountPages(fz_context* ctx, fz_document* doc, int* count, const char** message) {
    fz_try(ctx) { *count = fz_count_pages(ctx, doc); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool BoundPage(fz_context* ctx, fz_document* doc, int page, fz_rect* bounds, const char** message) {
    fz_page* volatile loaded = nullptr;
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page);
        *bounds = fz_bound_page(ctx, loaded);
    }
    fz_always(ctx) { fz_drop_page(ctx, loaded); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool RenderPage(fz_context* ctx, fz_document* doc, int page, int width, int height, unsigned char* pixels,
                int stride, bool bgr, const char** message) {
    fz_page* volatile loaded = nullptr;
    fz_pixmap* volatile pix = nullptr;
    fz_device* volatile dev = nullptr;
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page);
        fz_rect bounds = fz_bound_page(ctx, loaded);
        float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
        // Written as a negation so that a NaN size is refused too, before it becomes a divisor
        // below. The throw still passes through fz_always, which drops the page.
        if (!(w > 0 && h > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "page has no area");
        fz_colorspace* space = bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx);
        // The pixmap draws straight into the caller's memory and does not own it, so dropping it
        // leaves the pixels in place. It has no alpha channel, hence three bytes a pixel.
        pix = fz_new_pixmap_with_data(ctx, space, width, height, nullptr, 0, stride, pixels);
        // A page paints no paper of its own; without this the caller's old pixels would show
        // between its marks.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // Moves the page's corner to 0, 0 and then stretches each axis on its own. A page of 612
        // by 792 drawn at 1224 by 1584 is scaled by 2 both ways; other proportions distort the
        // page to fill the bitmap.
        fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(width / w, height / h));
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        // The page's own contents, as the renderer's callers ask for (no
        // annotations or form fields drawn over them).
        fz_run_page_contents(ctx, loaded, dev, ctm, nullptr);
        // Closing finishes pending drawing and may throw, so it belongs inside the try; dropping
        // alone is not enough.
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool ListPage(fz_context* ctx, fz_document* doc, int page, std::vector<PageObject>* objects, fz_rect* bounds,
              const char** message) {
    fz_page* volatile loaded = nullptr;
    ListDevice* volatile dev = nullptr;
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page);
        *bounds = fz_bound_page(ctx, loaded);
        // Allocated zeroed by MuPDF, which skips device calls that have no function. Path clips
        // therefore leave no entry, and the listed boxes are not cut down to them.
        dev = fz_new_derived_device(ctx, ListDevice);
        dev->objects = objects;
        dev->super.fill_path = ListFillPath;
        dev->super.stroke_path = ListStrokePath;
        dev->super.fill_text = ListFillText;
        dev->super.stroke_text = ListStrokeText;
        dev->super.clip_text = ListClipText;
        dev->super.clip_stroke_text = ListClipStrokeText;
        dev->super.ignore_text = ListIgnoreText;
        dev->super.fill_shade = ListFillShade;
        dev->super.fill_image = ListFillImage;
        dev->super.fill_image_mask = ListFillImageMask;
        // The identity matrix leaves the boxes in the page's own units, the same space as *bounds.
        fz_run_page_contents(ctx, loaded, &dev->super, fz_identity, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx) {
        // The test is needed because loading the page can fail before the device exists.
        if (dev) fz_drop_device(ctx, &dev->super);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

// Copies the message into a string. The pointer leads into the MuPDF context, where a later error
// overwrites it and dropping the context frees it.
std::string Reason(const char* message, const char* otherwise) {
    return message && *message ? message : otherwise;
}

}  // namespace

// Everything that lives as long as the open document. The destructor's body runs before the
// members go, so MuPDF can still use the budget and the source while it lets go of the document
// and the context. The file is closed last because the reader may read from it until then.
struct Document::Impl {
    Budget budget;
    fz_alloc_context alloc{};
    fz_context* ctx = nullptr;
    // Null until Open has succeeded in opening it; dropping null does nothing, so a half-opened
    // Impl can be destroyed.
    fz_document* doc = nullptr;
    Source source;
    int fd = -1;  // OpenPath's file, closed with the document
    int pageCount = -2;  // -2: not asked yet

    ~Impl() {
        if (ctx) {
            fz_drop_document(ctx, doc);
            fz_drop_context(ctx);
        }
        if (fd >= 0) platform::fs::Current().Close(fd);
    }
};

Document::Document(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::Open(uint64_t length, BlockReader reader, std::string* error) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<Document> {
        if (error) *error = why;
        return nullptr;
    };
    if (!reader) return fail("no block reader");
    // MuPDF's stream offsets are signed 64-bit, and SeekBlock casts the length to that type.
    if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fail("document too long");

    auto impl = std::make_unique<Impl>();
    impl->source.reader = std::move(reader);
    impl->source.length = length;
    impl->alloc = fz_alloc_context{&impl->budget, CappedMalloc, CappedRealloc, CappedFree};
    // No lock functions are given, so the context, and with it the Document, must not be used by
    // two threads at once.
    impl->ctx = fz_new_context(&impl->alloc, nullptr, FZ_STORE_DEFAULT);
    if (!impl->ctx) return fail("cannot make a PDF context");
    fz_context* ctx = impl->ctx;
    fz_set_warning_callback(ctx, LogWarning, nullptr);
    fz_set_error_callback(ctx, LogError, nullptr);

    pdf_document* doc = nullptr;
    const char* message = nullptr;
    // The reason is copied before the return destroys impl and, with it, the context that holds
    // the message.
    if (!OpenPdf(ctx, &impl->source, &doc, &message) || !doc)
        return fail(Reason(message, "cannot open the PDF document"));
    // From here Impl owns the document. super is the first member of pdf_document, so dropping it
    // drops the whole PDF document.
    impl->doc = &doc->super;

    // A document whose page tree cannot be read is damaged, not a PDF we
    // can show: find out now, while the caller can still say so.
    std::unique_ptr<Document> document(new Document(std::move(impl)));
    if (document->PageCount() < 0) return fail(document->LastError());
    return document;
}

// The bytes are not copied: data must stay valid and unchanged for as long as the Document lives.
// Reads are cut at the end, so with a size of 100 a request at position 90 returns 10 bytes.
std::unique_ptr<Document> Document::OpenMemory(const void* data, size_t size, std::string* error) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return Open(size,
                [bytes, size](uint64_t position, void* buffer, size_t count) -> int64_t {
                    if (position >= size) return 0;
                    size_t n = std::min<uint64_t>(count, size - position);
                    std::memcpy(buffer, bytes + position, n);
                    return static_cast<int64_t>(n);
                },
                error);
}

std::unique_ptr<Document> Document::OpenPath(const std::string& path, std::string* error) {
    auto& fs = platform::fs::Current();
    int fd = fs.Open(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        if (error) *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    // The length must be known and reads go to arbitrary positions, which a pipe or a directory
    // cannot offer. The size is taken once, so bytes appended later are not seen.
    if (fs.FileStat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        fs.Close(fd);
        if (error) *error = "not a regular file";
        return nullptr;
    }
    auto document = Open(static_cast<uint64_t>(status.st_size),
                         [fd](uint64_t position, void* buffer, size_t count) -> int64_t {
                             ssize_t n;
                             // A read interrupted by a signal is repeated. Any other failure goes
                             // on as a negative count, which NextBlock turns into a MuPDF error.
                             do {
                                 n = platform::fs::Current().ReadAt(fd, buffer, count, static_cast<off_t>(position));
                             } while (n < 0 && errno == EINTR);
                             return n;
                         },
                         error);
    // A failed Open has not been given the descriptor, so it is closed here. On success it passes
    // to Impl, which closes it; doing both would close it twice.
    if (!document) {
        fs.Close(fd);
        return nullptr;
    }
    document->m_impl->fd = fd;
    return document;
}

// Counts once and keeps the answer, a failure (-1) included, so a damaged page tree is not walked
// again. Open makes the first call.
int Document::PageCount() {
    if (m_impl->pageCount != -2) return m_impl->pageCount;
    int count = -1;
    const char* message = nullptr;
    if (!CountPages(m_impl->ctx, m_impl->doc, &count, &message)) {
        m_error = Reason(message, "cannot count the pages");
        count = -1;
    }
    m_impl->pageCount = count;
    return count;
}

namespace {

// Pages count from 0: for page 3 of a three-page document the error reads "no page 3 in a document
// of 3".
bool PageInRange(Document& document, int page, std::string& error) {
    int count = document.PageCount();
    if (count < 0) return false;
    if (page < 0 || page >= count) {
        error = "no page " + std::to_string(page) + " in a document of " + std::to_string(count);
        return false;
    }
    return true;
}

}  // namespace

// The size is in PDF points, 72 to the inch before any scaling. On failure width and height keep
// their old values and m_error holds the reason.
bool Document::PageSize(int page, double* width, double* height) {
    if (!PageInRange(*this, page, m_error)) return false;
    fz_rect bounds{};
    const char* message = nullptr;
    if (!BoundPage(m_impl->ctx, m_impl->doc, page, &bounds, &message)) {
        m_error = Reason(message, "cannot load the page");
        return false;
    }
    *width = static_cast<double>(bounds.x1) - bounds.x0;
    *height = static_cast<double>(bounds.y1) - bounds.y0;
    return true;
}

bool Document::Render(int page, int width, int height, uint8_t* pixels, ptrdiff_t stride, PixelOrder order) {
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 3;
    // A row may be padded but not shorter than its pixels, in either direction. For a width of
    // 100, strides of 304 and -304 pass and 200 does not; a negative one puts each next row
    // earlier in memory. MuPDF takes the stride as an int, hence the two limits.
    if (width <= 0 || height <= 0 || !pixels || (stride < rowBytes && stride > -rowBytes) ||
        stride > std::numeric_limits<int>::max() || stride < -std::numeric_limits<int>::max()) {
        m_error = "bad bitmap for rendering";
        return false;
    }
    if (!PageInRange(*this, page, m_error)) return false;
    const char* message = nullptr;
    if (!RenderPage(m_impl->ctx, m_impl->doc, page, width, height, pixels, static_cast<int>(stride),
                    order == PixelOrder::BGR, &message)) {
        m_error = Reason(message, "cannot render the page");
        return false;
    }
    return true;
}

bool Document::PageObjects(int page, std::vector<PageObject>* objects, Box* pageBox) {
    objects->clear();
    if (!PageInRange(*this, page, m_error)) return false;
    fz_rect bounds{};
    const char* message = nullptr;
    if (!ListPage(m_impl->ctx, m_impl->doc, page, objects, &bounds, &message)) {
        m_error = Reason(message, "cannot read the page");
        // An error halfway leaves the objects found so far in the list; the caller gets all of
        // them or none.
        objects->clear();
        return false;
    }
    *pageBox = ToBox(bounds);
    return true;
}

// Rounds down: 595.28 points at scale 2 are 1190.56 and give 1190 pixels.
void PixelSize(double widthPoints, double heightPoints, float scale, int* width, int* height) {
    auto pixels = [scale](double points) {
        double p = points * static_cast<double>(scale);
        // The negated test catches NaN along with negative sizes. These and sizes too large for an
        // int become 0, which Render refuses.
        if (!(p >= 0) || p >= static_cast<double>(std::numeric_limits<int>::max())) return 0;
        return static_cast<int>(p);
    };
    *width = pixels(widthPoints);
    *height = pixels(heightPoints);
}

}  // namespace platform::pdf
