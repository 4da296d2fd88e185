/*
 * Reads PDF files and pictures with MuPDF and answers their pages' sizes, pixels, drawn objects,
 * text, links and named destinations. A Document owns one MuPDF context, whose allocations are
 * charged to a Budget and whose bytes come through a Source over the caller's BlockReader. The
 * public methods check the page number, call a helper that runs MuPDF inside fz_try, and copy the
 * reason for a failure into m_error. Opening a document also counts its pages, which corrects and
 * regroups the page tree in memory, so later page loads work on that tree. MuPDF reports errors by
 * long jumps, so callbacks that may meet a C++ exception catch it and raise a MuPDF error
 * afterwards.
 */
#include "adapters/pdf/pdfkit.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::pdf {

namespace {

// Every block carries its size in front, so a free can give its room back.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

// used counts the bytes MuPDF asked for, without the headers. It stays at or below cap, so cap -
// used cannot wrap around.
struct Budget {
    size_t used = 0;
    size_t cap = Document::kMemoryCap;
};

void* CappedMalloc(void* user, size_t size) {
    auto* budget = static_cast<Budget*>(user);
    // Compared by subtraction, as used + size could overflow. With a cap of 100 and 90 used, 10
    // bytes are granted and 11 refused. MuPDF takes null as out of memory, empties what it can
    // from its store and tries again before it throws.
    if (size > budget->cap - budget->used) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    // kHeader is at least the strictest alignment, so the address behind it is as well aligned as
    // malloc's own.
    return block + kHeader;
}

// ptr must come from CappedMalloc or CappedRealloc: the size is read from the header in front of
// it.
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
    if (size == 0) {
        CappedFree(user, old);
        return nullptr;
    }
    auto* budget = static_cast<Budget*>(user);
    auto* block = static_cast<unsigned char*>(old) - kHeader;
    size_t oldSize;
    std::memcpy(&oldSize, block, sizeof oldSize);
    // Only growth is charged: going from 100 to 160 bytes needs 60 free. On this refusal, or when
    // realloc fails, the old block and the count stay as they were, as realloc's contract asks.
    if (size > oldSize && size - oldSize > budget->cap - budget->used) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    // The old size is part of used, so taking it off first cannot go below zero.
    budget->used = budget->used - oldSize + size;
    return grown + kHeader;
}

void LogWarning(void*, const char* message) { SDLogPPWarnF("MuPDF: %s", message); }
void LogError(void*, const char* message) { SDLogPPErrorF("MuPDF: %s", message); }

// The document's bytes as MuPDF reads them: a seekable stream over the
// caller's block reader.
struct Source {
    BlockReader reader;
    uint64_t length = 0;
    // The stream's read pointers point into this buffer, so a Source must not move while its
    // stream is open.
    unsigned char buffer[16 * 1024];
};

// MuPDF calls this when the buffer is used up; stm->pos is the file offset just past the buffer's
// last byte. For a source of 20000 bytes the first call reads 16384, the second 3616, and the
// third gets nothing and answers EOF.
int NextBlock(fz_context* ctx, fz_stream* stm, size_t) {
    auto* source = static_cast<Source*>(stm->state);
    uint64_t position = static_cast<uint64_t>(stm->pos);
    int64_t count = 0;
    if (position < source->length) {
        size_t want = sizeof source->buffer;
        if (source->length - position < want) want = static_cast<size_t>(source->length - position);
        bool failed = false;
        // An exception must not unwind through MuPDF's C frames. It is only noted here and thrown
        // as a MuPDF error outside the handler, since a long jump out of a catch block would skip
        // the exception's clean-up.
        try {
            count = source->reader(position, source->buffer, want);
        } catch (...) {
            failed = true;
        }
        // A short read is accepted, but a count above what was asked for is an error, as wp would
        // then point past the buffer.
        if (failed || count < 0 || static_cast<uint64_t>(count) > want) fz_throw(ctx, FZ_ERROR_GENERIC, "read failed");
    }
    stm->rp = source->buffer;
    stm->wp = source->buffer + count;
    stm->pos += count;
    if (count == 0) return EOF;
    // MuPDF expects the first new byte as the answer, already taken from the buffer.
    return *stm->rp++;
}

void SeekBlock(fz_context*, fz_stream* stm, int64_t offset, int whence) {
    auto* source = static_cast<Source*>(stm->state);
    int64_t length = static_cast<int64_t>(source->length);
    // pos belongs to the buffer's end, so the place the reader has really reached is pos less the
    // bytes still unread.
    int64_t base = whence == SEEK_END ? length : whence == SEEK_CUR ? stm->pos - (stm->wp - stm->rp) : 0;
    int64_t target = base + offset;
    if (target < 0) target = 0;
    if (target > length) target = length;
    // A seek into what was read last moves inside the buffer: MuPDF's
    // parser steps back and forth by a few bytes often.
    int64_t bufferStart = stm->pos - (stm->wp - source->buffer);
    // With 16384 bytes buffered from offset 0, a seek to 100 only sets rp to buffer + 100. A
    // target equal to pos is allowed too: rp then meets wp, and the next read fetches a new block.
    if (stm->wp > source->buffer && target >= bufferStart && target <= stm->pos) {
        stm->rp = source->buffer + (target - bufferStart);
        return;
    }
    // An empty buffer makes the next read call NextBlock, which starts at the new pos.
    stm->pos = target;
    stm->rp = stm->wp = source->buffer;
}

void DropSource(fz_context*, void*) {}  // the document's Impl owns it

// Lists what a page draws.
struct ListDevice {
    // Must stay the first member: MuPDF hands the callbacks an fz_device pointer, and Add casts it
    // back to the whole ListDevice.
    fz_device super;
    std::vector<PageObject>* objects;
};

// The corners are not shifted, so page objects share the coordinates of the page box PageObjects
// answers. Text and links are measured from that box's corner instead.
Box ToBox(fz_rect r) { return Box{r.x0, r.y0, r.x1, r.y1}; }

// Called from inside MuPDF, so a failed push_back is turned into a MuPDF error once the handler
// has ended.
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
    // Without a stroke state the bounds are those of the outline alone; ListStrokePath passes the
    // stroke, so that the line's width is included.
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
// Text used as a clip is listed like drawn text.
void ListClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, nullptr, ctm));
}
void ListClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                        fz_matrix ctm, fz_rect) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, stroke, ctm));
}
// MuPDF sends invisible text here, such as the recognised text laid over a scanned page, so that
// is listed as well.
void ListIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    Add(ctx, dev, ObjectType::Text, fz_bound_text(ctx, text, nullptr, ctm));
}
void ListFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params) {
    Add(ctx, dev, ObjectType::Shading, fz_bound_shade(ctx, shade, ctm));
}
void ListFillImage(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, float, fz_color_params) {
    // An image is drawn into the unit square, which ctm places on the page: a scale of 200 by 100
    // moved to (50, 60) gives the box 50, 60, 250, 160.
    Add(ctx, dev, ObjectType::Image, fz_transform_rect(fz_unit_rect, ctm));
}
void ListFillImageMask(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix ctm, fz_colorspace*, const float*,
                       float, fz_color_params) {
    Add(ctx, dev, ObjectType::Image, fz_transform_rect(fz_unit_rect, ctm));
}


// The MuPDF calls, each inside its own fz_try in a function whose locals
// are plain values, so nothing is left half-made by the long jump. Each
// answers true, or false with MuPDF's reason in *message.

bool OpenPdf(fz_context* ctx, Source* source, const char* pictureKind, fz_document** result, const char** message) {
    // Locals changed inside fz_try and read after a long jump must be volatile, or their values
    // are undefined there. The helpers below follow the same rule.
    fz_stream* volatile stm = nullptr;
    fz_document* volatile doc = nullptr;
    fz_try(ctx) {
        stm = fz_new_stream(ctx, source, NextBlock, DropSource);
        // fz_new_stream sets up reading only, and a PDF is read from its end backwards, so the
        // stream needs a seek function before it is opened.
        stm->seek = SeekBlock;
        if (pictureKind) {
            // The kind given decides the reader; MuPDF's picture reader
            // answers only for picture types.
            fz_register_document_handlers(ctx);
            doc = fz_open_document_with_stream(ctx, pictureKind, stm);
        } else {
            doc = &pdf_open_document_with_stream(ctx, stm)->super;
        }
    }
    // The document holds its own reference to the stream, so this one is given up on success as
    // well as on failure.
    fz_always(ctx) { fz_drop_stream(ctx, stm); }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    *result = doc;
    return true;
}

// One node of the page tree: its object number (0 when direct), and its
// kids when it is a branch (else *kids is null; *isDict tells a page).
bool PageTreeNode(fz_context* ctx, pdf_obj* node, int* number, bool* isDict, pdf_obj** kids, int* length,
                  const char** message) {
    fz_try(ctx) {
        *number = pdf_to_num(ctx, node);
        // The number is taken from the reference before this, as the object it leads to does not
        // carry it.
        pdf_obj* resolved = pdf_resolve_indirect(ctx, node);
        *isDict = pdf_is_dict(ctx, resolved);
        // Borrowed from the node: a caller that keeps the array must take a reference of its own.
        pdf_obj* array = *isDict ? pdf_dict_get(ctx, resolved, PDF_NAME(Kids)) : nullptr;
        *kids = pdf_is_array(ctx, array) ? array : nullptr;
        *length = *kids ? pdf_array_len(ctx, array) : 0;
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

// The nodes of the tree under root (pages and branches, the root left
// out), up to limit, or -1: each object is taken once (a cycle or a node
// shared by two parents adds nothing). A branch counts as one, as it may
// claim a page it does not hold: that page is still counted (and fails to
// load), so that the pages after it keep the numbers the tree gives them.
int CountPageObjects(fz_context* ctx, pdf_obj* root, int limit, const char** message) {
    // The nodes waiting are kept, as a repair of the file while the walk
    // resolves a node may drop the objects it had.
    struct Stack {
        fz_context* ctx;
        std::vector<pdf_obj*> nodes;
        // Gives back the nodes still waiting on every way out: the limit reached, a node that
        // cannot be read, or an exception from a container.
        ~Stack()
        {
            for (pdf_obj* o : nodes) pdf_drop_obj(ctx, o);
        }
    } stack{ctx, {}};
    stack.nodes.push_back(pdf_keep_obj(ctx, root));
    // Object numbers already taken. A direct node has number 0 and cannot be told from another, so
    // it is counted each time it is met.
    std::unordered_set<int> seen;
    int found = 0;
    while (!stack.nodes.empty() && found < limit) {
        pdf_obj* node = stack.nodes.back();
        stack.nodes.pop_back();
        int number = 0, length = 0;
        bool isDict = false;
        pdf_obj* kids = nullptr;
        const bool read = PageTreeNode(ctx, node, &number, &isDict, &kids, &length, message);
        if (read && kids && !(number > 0 && seen.count(number))) {
            // A root holding a branch of two pages and one page beside it gives 4: the branch, its
            // two pages and the last page. CountPages brings that down to the number claimed.
            if (node != root) ++found;
            kids = pdf_keep_obj(ctx, kids);
            // The last kid first, so that the walk takes them in order.
            stack.nodes.reserve(stack.nodes.size() + size_t(length));
            // The room was reserved above, so push_back cannot throw between taking a reference
            // and storing it.
            for (int i = length - 1; i >= 0; --i) stack.nodes.push_back(pdf_keep_obj(ctx, pdf_array_get(ctx, kids, i)));
            pdf_drop_obj(ctx, kids);
        } else if (read && isDict && !(number > 0 && seen.count(number))) {
            // A dictionary without a Kids array is taken for a page, whatever its Type says.
            ++found;
        }
        if (number > 0) seen.insert(number);
        pdf_drop_obj(ctx, node);
        if (!read) return -1;
    }
    return found;
}

// A branch of the page tree holds at most this many kids once regrouped.
constexpr int kPageTreeFanOut = 64;

// MuPDF finds page n by walking the kids before it, reading each; over a
// flat tree of n pages a pass over every page costs n squared. The root's
// kids are regrouped in memory into branches of kPageTreeFanOut (each kid's
// Parent set to its branch, so that inheritance and the reverse look-up
// still climb to the root), level by level, until the root holds no more
// than that: a look-up then reads a few hundred kids. The file is not
// changed: the kit never writes the document back.
bool RegroupRootKids(fz_context* ctx, pdf_document* pdf, pdf_obj* root, const char** message)
{
    pdf_obj* volatile groups = nullptr;
    pdf_obj* volatile branch = nullptr;
    fz_try(ctx) {
        // Each round divides the root's kids by 64, rounded up: 10000 pages become 157 branches,
        // then 3, and the loop ends.
        for (int n = pdf_array_len(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids))); n > kPageTreeFanOut;) {
            pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
            groups = pdf_new_array(ctx, pdf, (n + kPageTreeFanOut - 1) / kPageTreeFanOut);
            for (int start = 0; start < n; start += kPageTreeFanOut) {
                const int end = std::min(n, start + kPageTreeFanOut);
                // The branch is added as a numbered object of its own, so that its kids' Parent
                // entries can refer to it and the next round can give it a new Parent.
                branch = pdf_add_new_dict(ctx, pdf, 4);
                pdf_dict_put(ctx, branch, PDF_NAME(Type), PDF_NAME(Pages));
                pdf_dict_put(ctx, branch, PDF_NAME(Parent), root);
                pdf_obj* held = pdf_dict_put_array(ctx, branch, PDF_NAME(Kids), end - start);
                int count = 0;
                for (int i = start; i < end; ++i) {
                    pdf_obj* kid = pdf_array_get(ctx, kids, i);
                    pdf_array_push(ctx, held, kid);
                    // A kid that is a branch adds the pages it claims, a plain page adds one: two
                    // pages and a branch with a Count of 5 make 7. A negative Count adds nothing.
                    count += pdf_is_array(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Kids)))
                                 ? std::max(0, pdf_dict_get_int(ctx, kid, PDF_NAME(Count)))
                                 : 1;
                    // A null or direct kid is carried over as it is; only a numbered dictionary
                    // gets a new Parent.
                    if (pdf_is_indirect(ctx, kid) && pdf_is_dict(ctx, kid))
                        pdf_dict_put(ctx, kid, PDF_NAME(Parent), branch);
                }
                pdf_dict_put_int(ctx, branch, PDF_NAME(Count), count);
                pdf_array_push(ctx, groups, branch);
                // The array and the document hold the branch now. The pointer is cleared so that
                // fz_always does not drop it a second time.
                pdf_drop_obj(ctx, branch);
                branch = nullptr;
            }
            // The root is switched only once the level's branches are all filled, so an error
            // before this leaves its old list of kids in place.
            pdf_dict_put(ctx, root, PDF_NAME(Kids), groups);
            pdf_drop_obj(ctx, groups);
            groups = nullptr;
            n = (n + kPageTreeFanOut - 1) / kPageTreeFanOut;
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, branch);
        pdf_drop_obj(ctx, groups);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

// The page count as the tree's root writes it, held to the nodes the tree
// holds: a few hundred bytes may claim two billion pages, and a pass over
// every page would then run for hours. A flat tree is regrouped
// (RegroupRootKids) so that a pass over every page is not quadratic.
bool CountPages(fz_context* ctx, fz_document* doc, int* count, const char** message) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    // A picture is not a PDF and has no page tree to check, so MuPDF's own count is used as it is.
    if (!pdf) {
        fz_try(ctx) { *count = fz_count_pages(ctx, doc); }
        fz_catch(ctx) {
            *message = fz_caught_message(ctx);
            return false;
        }
        return true;
    }
    pdf_obj* volatile root = nullptr;
    volatile int claimed = 0;
    fz_try(ctx) {
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
        // A negative Count in the file is read as no pages.
        claimed = std::max(0, fz_count_pages(ctx, doc));
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    // One past the claim tells a tree that holds more than it says.
    const int objects = CountPageObjects(ctx, root, claimed == INT_MAX ? claimed : claimed + 1, message);
    if (objects < 0) return false;
    // The smaller number wins: a claim of two billion over 3 nodes gives 3, and a claim of 3 over
    // 4 nodes gives 3, as one of those may be a branch.
    const int pages = std::min(objects, int(claimed));
    if (objects < claimed) {
        // Cut down in the document in memory only: the kit never writes it.
        fz_try(ctx) { pdf_dict_put_int(ctx, pdf_resolve_indirect(ctx, root), PDF_NAME(Count), objects); }
        fz_catch(ctx) {
            *message = fz_caught_message(ctx);
            return false;
        }
    }
    // Only a root of its own object is regrouped (its branches name it as
    // their parent); a tree that fails to regroup is read as it stands.
    const char* ignored = nullptr;
    if (pages > kPageTreeFanOut && pdf_is_indirect(ctx, root)) (void)RegroupRootKids(ctx, pdf, root, &ignored);  // read as it stands when it fails
    *count = pages;
    return true;
}

bool BoundPage(fz_context* ctx, fz_document* doc, int page, fz_rect* bounds, const char** message) {
    fz_page* volatile loaded = nullptr;
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page);
        *bounds = fz_bound_page(ctx, loaded);
    }
    // Runs after an error too; fz_drop_page accepts the null left when the load itself failed.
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
        // Written as a negation so that a NaN is refused as well; the scale below divides by both
        // values.
        if (!(w > 0 && h > 0)) fz_throw(ctx, FZ_ERROR_GENERIC, "page has no area");
        fz_colorspace* space = bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx);
        // The pixmap draws straight into the caller's memory, three bytes a pixel without alpha,
        // and dropping it does not free that memory.
        pix = fz_new_pixmap_with_data(ctx, space, width, height, nullptr, 0, stride, pixels);
        // White paper: most pages do not paint their own background.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // Moves the page box's corner to 0,0 and then scales each axis on its own. With a corner
        // at (10, 20) and a 600x800 page drawn at 300x400, the point (110, 220) lands on (50,
        // 100). Other proportions than the page's stretch the picture.
        fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(width / w, height / h));
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        // The page's own contents, as the renderer's callers ask for (no
        // annotations or form fields drawn over them).
        fz_run_page_contents(ctx, loaded, dev, ctm, nullptr);
        // Closing finishes what the device still holds back, so it belongs inside fz_try; after an
        // error the device is only dropped.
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
        // The derived device starts zeroed, and MuPDF skips a callback that is null. So what has
        // no function set below, such as clip paths, is not listed.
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
        fz_run_page_contents(ctx, loaded, &dev->super, fz_identity, nullptr);
        fz_close_device(ctx, &dev->super);
    }
    fz_always(ctx) {
        if (dev) fz_drop_device(ctx, &dev->super);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

// ------------------------------------------------------------ text

// Follows a page's marked content while MuPDF's run processor draws it into
// a structured-text page, and tags each character with the artifact it was
// drawn in. The run processor's own marked-content operators are wrapped:
// at each boundary the characters drawn since the last one get the tag that
// was in force for them.
enum Mark : uint8_t { kMarkBody = 0, kMarkHeader = 1, kMarkFooter = 2, kMarkArtifact = 3 };

struct ArtifactTracker {
    fz_stext_page* page = nullptr;
    // Keyed by the characters' addresses, so it is of use only while the structured-text page
    // exists. Body characters are not stored; MarkOf reads a missing one as body.
    std::unordered_map<const fz_stext_char*, uint8_t> marks;
    // The last character tagged, and its line and block.
    fz_stext_block* block = nullptr;
    fz_stext_line* line = nullptr;
    fz_stext_char* ch = nullptr;
    std::vector<uint8_t> stack;  // one entry per open marked-content sequence
    bool failed = false;
    // The run processor's own operators, kept by ReadText so that the wrappers can pass each call
    // on.
    void (*bmc)(fz_context*, pdf_processor*, const char*) = nullptr;
    void (*bdc)(fz_context*, pdf_processor*, const char*, pdf_obj*, pdf_obj*) = nullptr;
    void (*emc)(fz_context*, pdf_processor*) = nullptr;

    // The innermost sequence that is an artifact decides, so a plain sequence nested in a header
    // stays header: the stack header, body answers header.
    uint8_t Current() const {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            if (*it != kMarkBody) return *it;
        return kMarkBody;
    }

    // Tags every character added since the last call.
    void Advance(uint8_t mark) {
        // Goes on from the last character tagged. If "ab" was tagged and "cd" has since been added
        // to the same line, the walk starts at c. The position stays on the last block and line,
        // as either may still grow.
        for (;;) {
            if (!block) {
                block = page->first_block;
                line = nullptr;
                ch = nullptr;
                if (!block) return;
            }
            // Other kinds of block, such as images, hold no characters and are stepped over.
            if (block->type == FZ_STEXT_BLOCK_TEXT) {
                for (;;) {
                    if (!line) {
                        line = block->u.t.first_line;
                        ch = nullptr;
                        if (!line) break;
                    }
                    for (fz_stext_char* c = ch ? ch->next : line->first_char; c; c = c->next) {
                        if (mark != kMarkBody) marks[c] = mark;
                        ch = c;
                    }
                    if (!line->next) break;
                    line = line->next;
                    ch = nullptr;
                }
            }
            if (!block->next) return;
            block = block->next;
            line = nullptr;
            ch = nullptr;
        }
    }
};

// One page is read at a time on a thread; the wrapped operators find their
// tracker here.
thread_local ArtifactTracker* t_tracker = nullptr;

// Runs Advance where a C++ failure must not cross MuPDF's long jumps.
void AdvanceOrThrow(fz_context* ctx, ArtifactTracker* tracker, uint8_t mark) {
    bool failed = false;
    try {
        tracker->Advance(mark);
    } catch (...) {
        failed = true;
    }
    if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory reading the page's text");
}

// Every opening operator pushes one entry, even for body, so that each EMC takes off the entry of
// its own sequence.
void PushOrThrow(fz_context* ctx, ArtifactTracker* tracker, uint8_t mark) {
    bool failed = false;
    try {
        tracker->stack.push_back(mark);
    } catch (...) {
        failed = true;
    }
    if (failed) fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory reading the page's text");
}

void TrackBMC(fz_context* ctx, pdf_processor* proc, const char* tag) {
    ArtifactTracker* t = t_tracker;
    // The characters drawn so far belong to the old state, so they are tagged before the stack
    // changes. TrackBDC and TrackEMC keep the same order.
    AdvanceOrThrow(ctx, t, t->Current());
    // BMC carries no properties, so an artifact opened this way cannot say whether it is a header
    // or a footer; CollectText decides by its place.
    PushOrThrow(ctx, t, tag && std::strcmp(tag, "Artifact") == 0 ? kMarkArtifact : kMarkBody);
    if (t->bmc) t->bmc(ctx, proc, tag);
}

void TrackBDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
    ArtifactTracker* t = t_tracker;
    AdvanceOrThrow(ctx, t, t->Current());
    uint8_t mark = kMarkBody;
    if (tag && std::strcmp(tag, "Artifact") == 0) {
        // pdf_to_name answers an empty string when there is no Subtype, so the comparisons below
        // need no null check and the mark becomes a plain artifact.
        const char* subtype = pdf_to_name(ctx, pdf_dict_get(ctx, cooked, PDF_NAME(Subtype)));
        mark = std::strcmp(subtype, "Header") == 0   ? kMarkHeader
               : std::strcmp(subtype, "Footer") == 0 ? kMarkFooter
                                                     : kMarkArtifact;
    }
    PushOrThrow(ctx, t, mark);
    if (t->bdc) t->bdc(ctx, proc, tag, raw, cooked);
}

void TrackEMC(fz_context* ctx, pdf_processor* proc) {
    ArtifactTracker* t = t_tracker;
    AdvanceOrThrow(ctx, t, t->Current());
    // A page may close more sequences than it opened; the surplus is ignored here.
    if (!t->stack.empty()) t->stack.pop_back();
    if (t->emc) t->emc(ctx, proc);
}

// A font's ascent and descent as fractions of its size, from the page's
// font descriptors (the figures other readers use for word boxes), so that
// a character's box spans what the font declares rather than its outlines.
struct FontMetric {
    // Plain arrays and numbers, so a list of these can be filled inside fz_try with nothing to
    // destroy after a long jump.
    char name[128];
    float ascent;
    float descent;
};
// Fonts past this number get no entry, and their characters keep the boxes MuPDF gives them.
constexpr int kMaxFontMetrics = 64;

// The standard fonts carry no descriptor: their published metrics.
bool StandardMetric(const char* name, float* ascent, float* descent) {
    struct Family {
        const char* prefix;
        float ascent, descent;
    } families[] = {{"Helvetica", 0.718f, -0.207f}, {"Times-", 0.683f, -0.217f}, {"Courier", 0.629f, -0.157f}};
    for (const Family& f : families) {
        // A prefix covers the whole family, so Helvetica-Bold takes Helvetica's figures. When no
        // family matches, the outputs are left alone and the caller's defaults stand.
        if (std::strncmp(name, f.prefix, std::strlen(f.prefix)) == 0) {
            *ascent = f.ascent;
            *descent = f.descent;
            return true;
        }
    }
    return false;
}

int ReadFontMetrics(fz_context* ctx, pdf_obj* resources, FontMetric* out) {
    volatile int count = 0;
    fz_try(ctx) {
        pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
        int n = pdf_dict_len(ctx, fonts);
        for (int i = 0; i < n && count < kMaxFontMetrics; ++i) {
            pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
            const char* base = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
            // A name that is empty or does not fit is skipped, since a shortened one could not be
            // matched in FindMetric.
            if (!*base || std::strlen(base) >= sizeof out->name) continue;
            pdf_obj* described = font;
            // A composite font keeps its descriptor in its one descendant font, not in its own
            // dictionary.
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0)))
                described = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3))) continue;
            pdf_obj* descriptor = pdf_dict_get(ctx, described, PDF_NAME(FontDescriptor));
            float ascent = 0.95f, descent = -0.35f;
            if (descriptor) {
                // Negative ascents, positive descents, zeros and absurd
                // sizes are known faults of writers.
                float a = std::fabs(pdf_dict_get_real(ctx, descriptor, PDF_NAME(Ascent))) * 0.001f;
                float d = -std::fabs(pdf_dict_get_real(ctx, descriptor, PDF_NAME(Descent))) * 0.001f;
                // Descriptors count in thousandths of the font size: an Ascent of -905 is read as
                // 0.905 and a Descent of 212 as -0.212. Zero, or an ascent of 3000 and more,
                // leaves the default.
                if (a != 0 && a < 3) ascent = a;
                if (d != 0 && d > -3) descent = d;
            } else {
                // An embedded subset puts a tag and a plus sign before the name; ABCDEF+Courier is
                // looked up as Courier.
                const char* plain = std::strchr(base, '+') ? std::strchr(base, '+') + 1 : base;
                StandardMetric(plain, &ascent, &descent);
            }
            FontMetric& m = out[count];
            std::snprintf(m.name, sizeof m.name, "%s", base);
            m.ascent = ascent;
            m.descent = descent;
            // Raised only when the entry is complete, so an error on a later font still leaves a
            // usable list, which fz_catch answers. A bad font therefore does not stop the page's
            // text from being read.
            count = count + 1;
        }
    }
    fz_catch(ctx) { return count; }
    return count;
}

const FontMetric* FindMetric(fz_context* ctx, fz_font* font, const FontMetric* metrics, int count) {
    if (!font) return nullptr;
    const char* name = fz_font_name(ctx, font);
    if (!name) return nullptr;
    for (int i = 0; i < count; ++i) {
        const char* full = metrics[i].name;
        const char* plain = std::strchr(full, '+') ? std::strchr(full, '+') + 1 : full;
        // The loaded font may carry its name with or without the subset tag, so both forms are
        // tried.
        if (std::strcmp(name, full) == 0 || std::strcmp(name, plain) == 0) return &metrics[i];
    }
    return nullptr;
}

// The page's text as a structured-text page; with a tracker, through the
// run processor with its marked content followed.
bool ReadText(fz_context* ctx, fz_document* doc, int page, ArtifactTracker* tracker, fz_stext_page** result,
              fz_rect* bounds, FontMetric* metrics, int* metricCount, const char** message) {
    fz_page* volatile loaded = nullptr;
    fz_stext_page* volatile text = nullptr;
    fz_device* volatile dev = nullptr;
    pdf_processor* volatile proc = nullptr;
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page);
        *bounds = fz_bound_page(ctx, loaded);
        text = fz_new_stext_page(ctx, *bounds);
        fz_stext_options options{};
        dev = fz_new_stext_device(ctx, text, &options);
        pdf_document* pdf = pdf_specifics(ctx, doc);
        *metricCount = 0;
        if (pdf) *metricCount = ReadFontMetrics(ctx, pdf_page_resources(ctx, pdf_page_from_fz_page(ctx, loaded)), metrics);
        if (tracker && pdf) {
            pdf_page* pdfPage = pdf_page_from_fz_page(ctx, loaded);
            fz_rect mediabox;
            fz_matrix ctm;
            // The run processor is driven directly here, so the page's transform into MuPDF's
            // coordinates (origin at the top, y downwards) has to be given to it;
            // fz_run_page_contents in the other branch applies it by itself.
            pdf_page_transform(ctx, pdfPage, &mediabox, &ctm);
            proc = pdf_new_run_processor(ctx, dev, ctm, "View", nullptr, nullptr, nullptr);
            tracker->page = text;
            // The original operators must be saved before the next lines replace them, or the
            // wrappers would have nothing to pass on to.
            tracker->bmc = proc->op_BMC;
            tracker->bdc = proc->op_BDC;
            tracker->emc = proc->op_EMC;
            proc->op_BMC = TrackBMC;
            proc->op_BDC = TrackBDC;
            proc->op_EMC = TrackEMC;
            t_tracker = tracker;
            pdf_process_contents(ctx, proc, pdf, pdf_page_resources(ctx, pdfPage), pdf_page_contents(ctx, pdfPage),
                                 nullptr);
            pdf_close_processor(ctx, proc);
            // Tags the characters drawn after the last boundary. A sequence the page left open
            // still counts for them.
            AdvanceOrThrow(ctx, tracker, tracker->Current());
        } else {
            fz_run_page_contents(ctx, loaded, dev, fz_identity, nullptr);
        }
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        // Cleared on both ways out, as the tracker belongs to the caller and ends soon after.
        t_tracker = nullptr;
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) {
        // Only a failure drops the text page here; on success it passes to the caller, who must
        // drop it.
        fz_drop_stext_page(ctx, text);
        *message = fz_caught_message(ctx);
        return false;
    }
    *result = text;
    return true;
}

uint8_t MarkOf(const ArtifactTracker* tracker, const fz_stext_char* c) {
    if (!tracker) return kMarkBody;
    auto it = tracker->marks.find(c);
    return it == tracker->marks.end() ? static_cast<uint8_t>(kMarkBody) : it->second;
}

void CollectText(fz_context* ctx, const fz_stext_page* text, fz_rect bounds, const ArtifactTracker* tracker,
                 const FontMetric* metrics, int metricCount, PageText* out) {
    // Runs parallel to out->chars, one mark for each character, so out must be empty on entry;
    // Document::Text clears it.
    std::vector<uint8_t> marks;
    for (const fz_stext_block* b = text->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
        size_t last = SIZE_MAX;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            TextLine line;
            line.first = static_cast<uint32_t>(out->chars.size());
            // Ascent and descent only describe a height on level text. Vertical or turned lines
            // keep the box MuPDF gives.
            const bool horizontal = l->wmode == 0 && std::fabs(l->dir.x - 1) < 1e-3f && std::fabs(l->dir.y) < 1e-3f;
            for (const fz_stext_char* c = l->first_char; c; c = c->next) {
                fz_rect r = fz_rect_from_quad(c->quad);
                if (horizontal) {
                    if (const FontMetric* m = FindMetric(ctx, c->font, metrics, metricCount)) {
                        // y grows downwards, so the ascent is taken off the baseline. At baseline
                        // 700 and size 10, an ascent of 0.718 and a descent of -0.207 give a box
                        // from 692.82 to 702.07.
                        r.y0 = c->origin.y - m->ascent * c->size;
                        r.y1 = c->origin.y - m->descent * c->size;
                    }
                }
                TextChar tc;
                tc.code = static_cast<char32_t>(c->c);
                tc.box = Box{static_cast<double>(r.x0) - bounds.x0, static_cast<double>(r.y0) - bounds.y0,
                             static_cast<double>(r.x1) - bounds.x0, static_cast<double>(r.y1) - bounds.y0};
                out->chars.push_back(tc);
                marks.push_back(MarkOf(tracker, c));
            }
            line.count = static_cast<uint32_t>(out->chars.size()) - line.first;
            // A line without characters is not stored, and so cannot be the one that ends the
            // block.
            if (line.count == 0) continue;
            out->lines.push_back(line);
            last = out->lines.size() - 1;
        }
        if (last != SIZE_MAX) out->lines[last].endsBlock = true;
    }

    // An artifact that does not say what it is counts as the header when its
    // middle stands above all of the page's own text, as the footer below
    // it, and as body otherwise (the page's half decides on a page of
    // artifacts alone).
    double bodyTop = 1e300, bodyBottom = -1e300;
    for (size_t i = 0; i < out->chars.size(); ++i) {
        if (marks[i] != kMarkBody) continue;
        bodyTop = std::min(bodyTop, out->chars[i].box.top);
        bodyBottom = std::max(bodyBottom, out->chars[i].box.bottom);
    }
    // Without any body character the starting values are untouched and the top stays above the
    // bottom in number, which makes this false.
    const bool haveBody = bodyTop <= bodyBottom;
    const double half = (static_cast<double>(bounds.y1) - bounds.y0) / 2;
    for (size_t i = 0; i < out->chars.size(); ++i) {
        TextChar& tc = out->chars[i];
        switch (marks[i]) {
        case kMarkHeader: tc.group = TextGroup::Header; break;
        case kMarkFooter: tc.group = TextGroup::Footer; break;
        // With body text from 100 to 700, an artifact whose middle is at 50 becomes header, one at
        // 750 footer, and one at 400 body.
        case kMarkArtifact:
            if (!haveBody)
                tc.group = (tc.box.top + tc.box.bottom) / 2 < half ? TextGroup::Header : TextGroup::Footer;
            else if ((tc.box.top + tc.box.bottom) / 2 < bodyTop)
                tc.group = TextGroup::Header;
            else if ((tc.box.top + tc.box.bottom) / 2 > bodyBottom)
                tc.group = TextGroup::Footer;
            else
                tc.group = TextGroup::Body;
            break;
        default: tc.group = TextGroup::Body; break;
        }
    }
}

// An inside link's page and point; false when MuPDF cannot resolve it.
bool ResolveTarget(fz_context* ctx, fz_document* doc, const char* uri, int* page, float* x, float* y) {
    fz_try(ctx) {
        fz_location where = fz_resolve_link(ctx, doc, uri, x, y);
        *page = fz_page_number_from_location(ctx, doc, where);
    }
    // A target that cannot be resolved is no error for the page: ReadLinks keeps the link with its
    // URI alone.
    fz_catch(ctx) { return false; }
    return true;
}

bool LoadLinks(fz_context* ctx, fz_document* doc, int page, fz_page** loaded, fz_link** list, fz_rect* bounds,
               const char** message) {
    fz_page* volatile p = nullptr;
    fz_try(ctx) {
        p = fz_load_page(ctx, doc, page);
        *bounds = fz_bound_page(ctx, p);
        *list = fz_load_links(ctx, p);
    }
    fz_catch(ctx) {
        // On success the page and the list pass to the caller, so only a failure drops the page
        // here.
        fz_drop_page(ctx, p);
        *message = fz_caught_message(ctx);
        return false;
    }
    *loaded = p;
    return true;
}

bool ReadLinks(fz_context* ctx, fz_document* doc, int page, std::vector<Link>* links, const char** message) {
    fz_page* loaded = nullptr;
    fz_link* list = nullptr;
    fz_rect bounds{};
    if (!LoadLinks(ctx, doc, page, &loaded, &list, &bounds, message)) return false;
    bool ok = true;
    try {
        for (fz_link* l = list; l; l = l->next) {
            Link link;
            link.box = Box{static_cast<double>(l->rect.x0) - bounds.x0, static_cast<double>(l->rect.y0) - bounds.y0,
                           static_cast<double>(l->rect.x1) - bounds.x0, static_cast<double>(l->rect.y1) - bounds.y0};
            const char* uri = l->uri ? l->uri : "";
            link.uri = uri;
            float x = 0, y = 0;
            int target = -1;
            // Only links within the document are resolved; an external one keeps its URI, and its
            // page and point stay as Link sets them.
            if (*uri && !fz_is_external_link(ctx, uri) && ResolveTarget(ctx, doc, uri, &target, &x, &y)) {
                link.page = target;
                link.x = x;
                link.y = y;
            }
            links->push_back(std::move(link));
        }
    } catch (...) {
        ok = false;
        *message = "out of memory listing links";
    }
    // The handler above swallows the exception, so the list and the page are released on both
    // ways.
    fz_drop_link(ctx, list);
    fz_drop_page(ctx, loaded);
    return ok;
}

// A destination's page and point, the point in page space; false for one
// that names no page of the document.
bool ResolveDestination(fz_context* ctx, pdf_document* pdf, pdf_obj* dest, int* page, float* px, float* py) {
    pdf_page* volatile loaded = nullptr;
    volatile bool found = false;
    fz_try(ctx) {
        // A destination is either the array itself or a dictionary holding it under D.
        pdf_obj* array = pdf_is_dict(ctx, dest) ? pdf_dict_get(ctx, dest, PDF_NAME(D)) : dest;
        if (pdf_is_array(ctx, array)) {
            int number = pdf_lookup_page_number(ctx, pdf, pdf_array_get(ctx, array, 0));
            if (number >= 0) {
                float x = 0, y = 0;
                // Of the kinds of destination, only XYZ is read for a point here; the others name
                // just their page.
                if (pdf_name_eq(ctx, pdf_array_get(ctx, array, 1), PDF_NAME(XYZ))) {
                    x = pdf_array_get_real(ctx, array, 2);
                    y = pdf_array_get_real(ctx, array, 3);
                }
                loaded = pdf_load_page(ctx, pdf, number);
                fz_rect mediabox;
                fz_matrix ctm;
                pdf_page_transform(ctx, loaded, &mediabox, &ctm);
                // Turns the file's coordinates, which grow upwards, into page space: on an
                // unrotated page 792 high with its corner at 0,0, a y of 700 becomes 92.
                fz_point p = fz_transform_point_xy(x, y, ctm);
                *page = number;
                *px = p.x;
                *py = p.y;
                found = true;
            }
        }
    }
    fz_always(ctx) {
        if (loaded) fz_drop_page(ctx, &loaded->super);
    }
    fz_catch(ctx) { return false; }
    return found;
}

void AddDestinations(fz_context* ctx, pdf_document* pdf, pdf_obj* dict, std::vector<NamedDestination>* out) {
    int n = pdf_dict_len(ctx, dict);
    for (int i = 0; i < n; ++i) {
        pdf_obj* key = pdf_dict_get_key(ctx, dict, i);
        const char* name = pdf_is_name(ctx, key) ? pdf_to_name(ctx, key) : pdf_to_str_buf(ctx, key);
        int page = 0;
        float x = 0, y = 0;
        // A destination that names no page is left out, and the rest are still listed.
        if (!ResolveDestination(ctx, pdf, pdf_dict_get_val(ctx, dict, i), &page, &x, &y)) continue;
        NamedDestination dest;
        dest.name = name;
        dest.page = page;
        dest.x = x;
        dest.y = y;
        out->push_back(std::move(dest));
    }
}

bool LoadDestinationTree(fz_context* ctx, pdf_document* pdf, pdf_obj** tree, pdf_obj** old, const char** message) {
    fz_try(ctx) {
        *tree = pdf_load_name_tree(ctx, pdf, PDF_NAME(Dests));
        // The older form: a dictionary in the catalogue.
        *old = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Dests");
    }
    fz_catch(ctx) {
        *message = fz_caught_message(ctx);
        return false;
    }
    return true;
}

bool ReadDestinations(fz_context* ctx, fz_document* doc, std::vector<NamedDestination>* out, const char** message) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    // A picture has no named destinations: that is success with an empty list.
    if (!pdf) return true;
    pdf_obj* tree = nullptr;
    pdf_obj* old = nullptr;
    if (!LoadDestinationTree(ctx, pdf, &tree, &old, message)) return false;
    bool ok = true;
    try {
        AddDestinations(ctx, pdf, tree, out);
        AddDestinations(ctx, pdf, old, out);
    } catch (...) {
        ok = false;
        *message = "out of memory listing destinations";
    }
    // Only the tree was built for this call. The older dictionary is borrowed from the document
    // and must not be dropped.
    pdf_drop_obj(ctx, tree);
    return ok;
}

std::string Reason(const char* message, const char* otherwise) {
    return message && *message ? message : otherwise;
}

}  // namespace

struct Document::Impl {
    // The context's allocator points at this budget and the stream at source, so an Impl must stay
    // at one address; it is made on the heap and only its pointer is moved.
    Budget budget;
    fz_alloc_context alloc{};
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    Source source;
    int fd = -1;  // OpenPath's file, closed with the document
    // -1 is kept as well, so a count that failed is not tried again.
    int pageCount = -2;  // -2: not asked yet

    ~Impl() {
        if (ctx) {
            // The document goes before the context that allocated it, and the file is closed last,
            // as the stream reads through it.
            fz_drop_document(ctx, doc);
            fz_drop_context(ctx);
        }
        if (fd >= 0) (void)platform::fs::Current().Close(fd);  // nothing was written through it
    }
};

Document::Document(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Document::~Document() = default;

std::unique_ptr<Document> Document::Open(uint64_t length, BlockReader reader, std::string* error) {
    return OpenAs(length, std::move(reader), nullptr, error);
}

std::unique_ptr<Document> Document::OpenAs(uint64_t length, BlockReader reader, const char* pictureKind,
                                           std::string* error) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<Document> {
        if (error) *error = why;
        return nullptr;
    };
    if (!reader) return fail("no block reader");
    // MuPDF's stream offsets are signed 64-bit numbers, and SeekBlock converts the length to one.
    if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return fail("document too long");

    auto impl = std::make_unique<Impl>();
    impl->source.reader = std::move(reader);
    impl->source.length = length;
    impl->alloc = fz_alloc_context{&impl->budget, CappedMalloc, CappedRealloc, CappedFree};
    impl->ctx = fz_new_context(&impl->alloc, nullptr, FZ_STORE_DEFAULT);
    if (!impl->ctx) return fail("cannot make a PDF context");
    fz_context* ctx = impl->ctx;
    fz_set_warning_callback(ctx, LogWarning, nullptr);
    fz_set_error_callback(ctx, LogError, nullptr);

    fz_document* doc = nullptr;
    const char* message = nullptr;
    // The message lies in the context's memory. Reason copies it into a string before impl, and
    // the context with it, is destroyed on return.
    if (!OpenPdf(ctx, &impl->source, pictureKind, &doc, &message) || !doc)
        return fail(Reason(message, pictureKind ? "cannot open the picture" : "cannot open the PDF document"));
    impl->doc = doc;

    // A document whose page tree cannot be read is damaged, not a PDF we
    // can show: find out now, while the caller can still say so.
    std::unique_ptr<Document> document(new Document(std::move(impl)));
    if (document->PageCount() < 0) return fail(document->LastError());
    return document;
}

// The bytes are not copied: data must stay valid and unchanged for as long as the document is
// used.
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
    return OpenFile(path, nullptr, error);
}

std::unique_ptr<Document> Document::OpenPicturePath(const std::string& path, const std::string& kind,
                                                    std::string* error) {
    // Keeps other document types out, as the kind decides which of MuPDF's readers opens the file.
    if (kind.compare(0, 6, "image/") != 0 || kind.size() > 64) {
        if (error) *error = "not a picture type: " + kind;
        return nullptr;
    }
    return OpenFile(path, kind.c_str(), error);
}

std::unique_ptr<Document> Document::OpenFile(const std::string& path, const char* pictureKind, std::string* error) {
    auto& fs = platform::fs::Current();
    int fd = fs.Open(path.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        if (error) *error = std::string("cannot open the file: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // is read.
    if (fs.FileStat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        (void)fs.Close(fd);  // the failure above is the one answered
        if (error) *error = "not a regular file";
        return nullptr;
    }
    auto document = OpenAs(static_cast<uint64_t>(status.st_size),
                         [fd](uint64_t position, void* buffer, size_t count) -> int64_t {
                             ssize_t n;
                             do {
                                 // Reads at a given position, so the descriptor's own offset plays
                                 // no part. A call interrupted by a signal is repeated; another
                                 // failure goes back as -1, which NextBlock turns into a read
                                 // error.
                                 n = platform::fs::Current().ReadAt(fd, buffer, count, static_cast<off_t>(position));
                             } while (n < 0 && errno == EINTR);
                             return n;
                         },
                         pictureKind, error);
    if (!document) {
        (void)fs.Close(fd);  // the failure above is the one answered
        return nullptr;
    }
    // From here the document closes the file. Until now its fd was -1, so a failed open is closed
    // exactly once, by the branch above.
    document->m_impl->fd = fd;
    return document;
}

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

// When the count itself failed, error is left as it is, since PageCount has put its own reason
// there.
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
    // Widened before the multiplication, as three times a large int width could overflow.
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 3;
    // A row of 100 pixels needs a stride of at least 300 either way. A negative stride is allowed:
    // pixels then points at the top row, and the later rows lie before it in memory. MuPDF takes
    // the stride as an int, hence the outer limits.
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
        // The device may have listed some objects before the error, and a partial list is not
        // handed out.
        objects->clear();
        return false;
    }
    *pageBox = ToBox(bounds);
    return true;
}

bool Document::Text(int page, PageText* text) {
    text->chars.clear();
    text->lines.clear();
    text->groupsRead = false;
    if (!PageInRange(*this, page, m_error)) return false;
    fz_context* ctx = m_impl->ctx;
    fz_stext_page* stext = nullptr;
    fz_rect bounds{};
    const char* message = nullptr;
    bool ok = false;
    FontMetric metrics[kMaxFontMetrics];
    int metricCount = 0;
    {
        // In a block of its own, so the marks, whose keys point into the text page, are gone
        // before the page is read a second time.
        ArtifactTracker tracker;
        if (ReadText(ctx, m_impl->doc, page, &tracker, &stext, &bounds, metrics, &metricCount, &message)) {
            try {
                CollectText(ctx, stext, bounds, &tracker, metrics, metricCount, text);
                text->groupsRead = true;
                ok = true;
            } catch (...) {
                text->chars.clear();
                text->lines.clear();
            }
            fz_drop_stext_page(ctx, stext);
            stext = nullptr;
        }
    }
    if (!ok) {
        // Where the marked content cannot be followed, the page is read as
        // MuPDF reads it and all its text is body.
        SDLogPPWarnF("MuPDF: page %d read without its headers and footers: %s", page + 1,
                     message ? message : "out of memory");
        // Cleared so that a failure of the second reading gives its own reason. groupsRead stays
        // false on this path, which tells the caller that the groups were not looked for.
        message = nullptr;
        if (!ReadText(ctx, m_impl->doc, page, nullptr, &stext, &bounds, metrics, &metricCount, &message)) {
            m_error = Reason(message, "cannot read the page's text");
            return false;
        }
        try {
            CollectText(ctx, stext, bounds, nullptr, metrics, metricCount, text);
        } catch (...) {
            fz_drop_stext_page(ctx, stext);
            text->chars.clear();
            text->lines.clear();
            m_error = "out of memory reading the page's text";
            return false;
        }
        fz_drop_stext_page(ctx, stext);
    }
    return true;
}

bool Document::Links(int page, std::vector<Link>* links) {
    links->clear();
    if (!PageInRange(*this, page, m_error)) return false;
    const char* message = nullptr;
    if (!ReadLinks(m_impl->ctx, m_impl->doc, page, links, &message)) {
        links->clear();
        m_error = Reason(message, "cannot read the page's links");
        return false;
    }
    return true;
}

bool Document::NamedDestinations(std::vector<NamedDestination>* destinations) {
    destinations->clear();
    const char* message = nullptr;
    if (!ReadDestinations(m_impl->ctx, m_impl->doc, destinations, &message)) {
        destinations->clear();
        m_error = Reason(message, "cannot read the named destinations");
        return false;
    }
    return true;
}

void PixelSize(double widthPoints, double heightPoints, float scale, int* width, int* height) {
    auto pixels = [scale](double points) {
        double p = points * static_cast<double>(scale);
        // Negative sizes, NaN and anything too large for an int become 0, which Render refuses.
        // Other sizes are cut to whole pixels: 595.3 points at scale 1 give 595.
        if (!(p >= 0) || p >= static_cast<double>(std::numeric_limits<int>::max())) return 0;
        return static_cast<int>(p);
    };
    *width = pixels(widthPoints);
    *height = pixels(heightPoints);
}

}  // namespace platform::pdf
