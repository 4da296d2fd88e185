#include "platform/jbig2/jb2kit.h"

#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/jb2index.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <jbig2.h>
}

namespace {

std::atomic<size_t> g_memoryLimit{JB2_Default_Memory_Limit};

void* HeapAlloc(size_t size, void*) { return std::malloc(size); }
JB2_Error HeapFree(void* block, void*) {
    if (!block)
        return JB2_Error_Missing_Block;
    std::free(block);
    return JB2_OK;
}

struct Memory {
    JB2_Callback_Alloc alloc = HeapAlloc;
    void* allocUser = nullptr;
    JB2_Callback_Free release = HeapFree;
    void* releaseUser = nullptr;

    void Set(JB2_Callback_Alloc a, void* au, JB2_Callback_Free r, void* ru) {
        if (a && r) {
            alloc = a;
            allocUser = au;
            release = r;
            releaseUser = ru;
        }
    }
};

// A page's decoding runs under a budget of processor time. jbig2dec has no
// way to stop a decode that runs long (a text region of millions of symbol
// instances placed on a small page spins for many seconds without
// allocating), so a timer of the decoding thread's processor time sends it
// a signal whose handler jumps out of jbig2dec, and every block jbig2dec
// held is then freed by the allocator below. While the thread is inside one
// of our callbacks (allocation, messages) the jump waits for its end, so
// no lock of the C library's heap or the log is left held. Outside them
// jbig2dec calls only the memory and string routines and vsnprintf into a
// buffer of its own stack, none of which holds a lock.
struct Watch {
    sigjmp_buf jump;
    volatile sig_atomic_t armed = 0;    // jbig2dec is running: a jump is allowed
    volatile sig_atomic_t inside = 0;   // in one of our callbacks
    volatile sig_atomic_t expired = 0;  // the budget ran out
};

// Initial-exec, so that the signal handler reads it without the dynamic
// TLS path (which may allocate).
thread_local Watch* t_watch __attribute__((tls_model("initial-exec"))) = nullptr;

void OnBudgetSpent(int) {
    Watch* w = t_watch;
    if (!w)
        return;
    w->expired = 1;
    if (w->armed && !w->inside)
        siglongjmp(w->jump, 1);
}

// Marks a callback of ours; its end jumps out when the budget ran out meanwhile.
void EnterCallback() {
    if (Watch* w = t_watch)
        w->inside = w->inside + 1;
}
void LeaveCallback() {
    if (Watch* w = t_watch) {
        w->inside = w->inside - 1;
        if (w->inside == 0 && w->expired && w->armed)
            siglongjmp(w->jump, 1);
    }
}

int BudgetSignal() { return SIGRTMIN + 4; }

// Installs the handler once; false (no budget) when the signal already has
// another owner in this process.
bool BudgetSignalReady() {
    static const bool ready = [] {
        struct sigaction old {};
        if (sigaction(BudgetSignal(), nullptr, &old) != 0)
            return false;
        if ((old.sa_flags & SA_SIGINFO) != 0 || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN))
            return false;
        struct sigaction action {};
        action.sa_handler = OnBudgetSpent;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        return sigaction(BudgetSignal(), &action, nullptr) == 0;
    }();
    return ready;
}

std::atomic<uint64_t> g_baseBudgetMicroseconds{JB2_Default_Time_Budget_Base};
std::atomic<uint64_t> g_budgetPerMegapixel{JB2_Default_Time_Budget_Per_Megapixel};
std::atomic<uint64_t> g_budgetPerKilobyte{JB2_Default_Time_Budget_Per_Kilobyte};

// jbig2dec's allocator: every block through the caller's callbacks, and no
// more than the cap in use at once, so that a page claiming gigapixels or a
// dictionary of millions of symbols fails cleanly instead of exhausting the
// process. The blocks are linked, so that a decode cut short by its budget
// can give every one back.
struct CappedAllocator {
    Jbig2Allocator base;  // first, so jbig2dec's pointer is ours
    Memory memory;
    size_t cap = 0;
    size_t used = 0;
    bool hit = false;

    struct Header {
        size_t size;
        Header* prev;
        Header* next;
        size_t pad;  // keeps the blocks' 16-byte alignment
    };
    static_assert(sizeof(Header) % 16 == 0);
    Header* blocks = nullptr;

    static void* Alloc(Jbig2Allocator* a, size_t size) {
        EnterCallback();
        void* p = AllocBlock(reinterpret_cast<CappedAllocator*>(a), size);
        LeaveCallback();
        return p;
    }
    static void Free(Jbig2Allocator* a, void* p) {
        EnterCallback();
        FreeBlock(reinterpret_cast<CappedAllocator*>(a), p);
        LeaveCallback();
    }
    static void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
        EnterCallback();
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        void* fresh = nullptr;
        if (!p) {
            fresh = AllocBlock(self, size);
        } else {
            const size_t old = HeaderOf(p)->size;
            fresh = AllocBlock(self, size);
            if (fresh) {
                std::memcpy(fresh, p, std::min(old, size));
                FreeBlock(self, p);
            }
        }
        LeaveCallback();
        return fresh;
    }

    static Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<unsigned char*>(p) - sizeof(Header)); }

    static void* AllocBlock(CappedAllocator* self, size_t size) {
        if (size > self->cap - self->used || size > SIZE_MAX - sizeof(Header)) {
            self->hit = true;
            return nullptr;
        }
        auto* h = static_cast<Header*>(self->memory.alloc(size + sizeof(Header), self->memory.allocUser));
        if (!h)
            return nullptr;
        h->size = size;
        h->prev = nullptr;
        h->next = self->blocks;
        if (self->blocks)
            self->blocks->prev = h;
        self->blocks = h;
        self->used += size;
        return h + 1;
    }
    static void FreeBlock(CappedAllocator* self, void* p) {
        if (!p)
            return;
        Header* h = HeaderOf(p);
        if (h->prev)
            h->prev->next = h->next;
        else
            self->blocks = h->next;
        if (h->next)
            h->next->prev = h->prev;
        self->used -= h->size;
        self->memory.release(h, self->memory.releaseUser);
    }
    // Every block still held (a decode abandoned half way).
    void ReleaseAll() {
        while (blocks)
            FreeBlock(this, blocks + 1);
    }

    explicit CappedAllocator(const Memory& m, size_t limit) : memory(m), cap(limit) {
        base.alloc = Alloc;
        base.free = Free;
        base.realloc = Realloc;
    }
};

}  // namespace

struct JB2_Document {
    Memory memory;
    JB2_Callback_Read read = nullptr;
    void* readUser = nullptr;
    JB2_Callback_Message message = nullptr;
    void* messageUser = nullptr;
    std::vector<uint8_t> bytes;  // a document made by compression reads from here
    qvjb2::SegmentIndex index;
    int32_t page = 0;

    size_t Read(uint8_t* buffer, uint64_t offset, size_t size) {
        if (read)
            return read(buffer, size_t(offset), size, readUser);
        if (offset >= bytes.size())
            return 0;
        const size_t n = std::min<uint64_t>(size, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    }
    qvjb2::ReadFn Reader() {
        return [this](uint8_t* b, uint64_t o, size_t n) { return Read(b, o, n); };
    }
    void Message(const char* text, int kind) {
        if (message && text && *text)
            message(text, kind, messageUser);
    }
};

struct JB2_Compression {
    Memory memory;
    JB2_Callback_Message message = nullptr;
    void* messageUser = nullptr;
    int32_t width = 0, height = 0, xResolution = 0, yResolution = 0;
    std::unique_ptr<qvjb2::GenericRegionEncoder> encoder;
};

size_t JB2_Set_Memory_Limit(size_t bytes) { return g_memoryLimit.exchange(bytes); }

void JB2_Set_Time_Budget(uint64_t baseMicroseconds, uint64_t perMegapixel, uint64_t perKilobyte) {
    g_baseBudgetMicroseconds = baseMicroseconds;
    g_budgetPerMegapixel = perMegapixel;
    g_budgetPerKilobyte = perKilobyte;
}

JB2_Error JB2_Document_Start(JB2_Handle_Document* document, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Read read,
                             void* readUser, JB2_Callback_Message message, void* messageUser) {
    if (!document || !read)
        return JB2_Error_Invalid_Argument;
    *document = nullptr;
    auto doc = std::unique_ptr<JB2_Document>(new (std::nothrow) JB2_Document);
    if (!doc)
        return JB2_Error_Failed_Allocation;
    doc->memory.Set(alloc, allocUser, release, releaseUser);
    doc->read = read;
    doc->readUser = readUser;
    doc->message = message;
    doc->messageUser = messageUser;
    try {
        uint8_t id[8];
        if (doc->Read(id, 0, 8) != 8 || std::memcmp(id, qvjb2::kFileId, 8) != 0) {
            doc->Message("not a JBIG2 file", JB2_Message_Error);
            return JB2_Error_Not_JBIG2;
        }
        if (!doc->index.Build(doc->Reader())) {
            doc->Message(doc->index.Error().c_str(), JB2_Message_Error);
            return JB2_Error_Damaged_File;
        }
    } catch (const std::bad_alloc&) {
        return JB2_Error_Failed_Allocation;
    }
    *document = doc.release();
    return JB2_OK;
}

JB2_Error JB2_Document_Get_Property(JB2_Handle_Document document, int32_t property, int32_t* value) {
    if (!document || !value)
        return JB2_Error_Invalid_Argument;
    const auto& pages = document->index.Pages();
    if (property == JB2_Property_Number_Of_Pages) {
        *value = int32_t(std::min<size_t>(pages.size(), INT32_MAX));
        return JB2_OK;
    }
    if (document->page < 0 || size_t(document->page) >= pages.size())
        return JB2_Error_Invalid_Page;
    const qvjb2::PageInfo& p = pages[size_t(document->page)];
    uint32_t v;
    switch (property) {
    case JB2_Property_Page_Width: v = p.width; break;
    case JB2_Property_Page_Height: v = p.height; break;
    case JB2_Property_Page_X_Resolution: v = p.xResolution; break;
    case JB2_Property_Page_Y_Resolution: v = p.yResolution; break;
    default: return JB2_Error_Invalid_Property;
    }
    if (v > uint32_t(INT32_MAX))
        return JB2_Error_Damaged_File;
    *value = int32_t(v);
    return JB2_OK;
}

JB2_Error JB2_Document_Set_Page(JB2_Handle_Document document, int32_t page) {
    if (!document)
        return JB2_Error_Invalid_Argument;
    if (page < 0 || size_t(page) >= document->index.Pages().size())
        return JB2_Error_Invalid_Page;
    document->page = page;
    return JB2_OK;
}

namespace {

void DecoderMessage(void* data, const char* msg, Jbig2Severity severity, uint32_t) {
    EnterCallback();
    const int kind = severity == JBIG2_SEVERITY_FATAL     ? JB2_Message_Error
                     : severity == JBIG2_SEVERITY_WARNING ? JB2_Message_Warning
                                                          : JB2_Message_Info;
    static_cast<JB2_Document*>(data)->Message(msg, kind);
    LeaveCallback();
}

uint32_t U32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

// Symbol dictionaries and text regions may promise no more symbols or
// symbol instances than the page has pixels: decoding spends time on each,
// and a few bytes can promise billions. Empty when the page's segments
// keep to that, else why not.
std::string OverPromise(JB2_Document& doc, size_t page) {
    const qvjb2::PageInfo& info = doc.index.Pages()[page];
    const uint64_t pixels = uint64_t(info.width) * std::max<uint32_t>(info.height, 1);
    auto check = [&](size_t i) -> std::string {
        const qvjb2::Segment& s = doc.index.Segments()[i];
        uint8_t d[40] = {};
        const size_t want = size_t(std::min<uint64_t>(s.dataLength, sizeof d));
        if (doc.Read(d, s.dataOffset, want) != want)
            return {};
        uint64_t count = 0;
        const char* what = nullptr;
        if (s.type == 0) {  // symbol dictionary
            const unsigned flags = unsigned(d[0]) << 8 | d[1];
            const bool huffman = flags & 1, refine = flags & 2;
            const unsigned genericTemplate = (flags >> 10) & 3;
            const bool refinementTemplate = (flags >> 12) & 1;
            size_t at = 2 + (huffman ? 0 : genericTemplate == 0 ? 8 : 2) + (refine && !refinementTemplate ? 4 : 0);
            if (at + 8 > want)
                return {};
            count = std::max(U32(d + at), U32(d + at + 4));
            what = "symbol dictionary";
        } else if (s.type == 4 || s.type == 6 || s.type == 7) {  // text region
            const unsigned flags = unsigned(d[17]) << 8 | d[18];
            const bool huffman = flags & 1, refine = flags & 2;
            const bool refinementTemplate = (flags >> 15) & 1;
            size_t at = 19 + (huffman ? 2 : 0) + (refine && !refinementTemplate ? 4 : 0);
            if (at + 4 > want)
                return {};
            count = U32(d + at);
            what = "text region";
        } else {
            return {};
        }
        if (count <= pixels)
            return {};
        return "segment " + std::to_string(s.number) + ": a " + what + " of " + std::to_string(count) +
               (s.type == 0 ? " symbols" : " symbol instances") + " on a page of " + std::to_string(info.width) +
               " x " + std::to_string(info.height) + " pixels";
    };
    for (size_t i : doc.index.GlobalsOf(page))
        if (std::string why = check(i); !why.empty())
            return why;
    for (size_t i : info.segments)
        if (std::string why = check(i); !why.empty())
            return why;
    return {};
}

// Processor time one page may take: a base, and more for larger pages, but
// no more than the page's bytes can ask for.
uint64_t PageBudgetMicroseconds(const qvjb2::PageInfo& info, size_t streamBytes) {
    const uint64_t pixels = uint64_t(info.width) * info.height;
    const uint64_t bySize = pixels / 1000000 * g_budgetPerMegapixel.load();
    const uint64_t byBytes = uint64_t(streamBytes) / 1024 * g_budgetPerKilobyte.load();
    return g_baseBudgetMicroseconds.load() + std::min(bySize, byBytes);
}

struct Decode {
    Jbig2Ctx* ctx = nullptr;
    Jbig2Image* image = nullptr;
    bool inputFailed = false;
};

// One page's run of jbig2dec under the budget. Past the sigsetjmp only
// this record (in memory, its address taken) is used, so no value kept in
// a register can be lost to the jump.
struct Run {
    Watch watch;
    CappedAllocator* allocator = nullptr;
    JB2_Document* document = nullptr;
    const std::vector<uint8_t>* stream = nullptr;
    Decode* out = nullptr;
    timer_t timer{};
    bool timed = false;
    uint64_t budgetMicroseconds = 0;
};

// The part of a run the budget's jump may leave: everything through *run.
bool Decoding(Run* start) {
    Run* volatile run = start;
    t_watch = &run->watch;
    if (sigsetjmp(run->watch.jump, 1) != 0) {
        run->watch.armed = 0;
        if (run->timed)
            timer_delete(run->timer);
        t_watch = nullptr;
        run->allocator->ReleaseAll();
        run->out->ctx = nullptr;
        run->out->image = nullptr;
        return false;
    }
    if (run->timed) {
        struct itimerspec spec {};
        spec.it_value.tv_sec = time_t(run->budgetMicroseconds / 1000000);
        spec.it_value.tv_nsec = long(run->budgetMicroseconds % 1000000 * 1000);
        timer_settime(run->timer, 0, &spec, nullptr);
    }
    run->watch.armed = 1;
    Decode* out = run->out;
    out->ctx = jbig2_ctx_new(&run->allocator->base, JBIG2_OPTIONS_EMBEDDED, nullptr, DecoderMessage, run->document);
    if (out->ctx) {
        if (jbig2_data_in(out->ctx, run->stream->data(), run->stream->size()) < 0) {
            out->inputFailed = true;
        } else {
            out->image = jbig2_page_out(out->ctx);
            if (!out->image && jbig2_complete_page(out->ctx) >= 0)
                out->image = jbig2_page_out(out->ctx);
        }
    }
    run->watch.armed = 0;
    if (run->timed)
        timer_delete(run->timer);
    t_watch = nullptr;
    return true;
}

// jbig2dec over the stream under the budget, its context and page left in
// *out. False when the budget ran out: every block jbig2dec held is then
// already given back, and nothing of it may be touched.
bool RunDecoder(CappedAllocator& allocator, JB2_Document* document, const std::vector<uint8_t>& stream,
                uint64_t budgetMicroseconds, Decode* out) {
    Run run;
    run.allocator = &allocator;
    run.document = document;
    run.stream = &stream;
    run.out = out;
    run.budgetMicroseconds = budgetMicroseconds;
    if (budgetMicroseconds > 0 && BudgetSignalReady()) {
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = BudgetSignal();
        event._sigev_un._tid = gettid();
        run.timed = timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &run.timer) == 0;
    }
    return Decoding(&run);
}

}  // namespace

JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document document, int32_t scaleX, int32_t scaleY,
                                       int32_t left, int32_t top, int32_t width, int32_t height,
                                       JB2_Callback_Row row, void* rowUser) {
    if (!document)
        return JB2_Error_Invalid_Argument;
    if (scaleX != 1 || scaleY != 1 || left || top || width || height)
        return JB2_Error_Invalid_Argument;
    if (!row)
        return JB2_Error_Row_Callback;
    if (size_t(document->page) >= document->index.Pages().size())
        return JB2_Error_Invalid_Page;

    std::vector<uint8_t> stream;
    try {
        if (!document->index.PageStream(document->Reader(), size_t(document->page), stream))
            return JB2_Error_Read;
    } catch (const std::bad_alloc&) {
        return JB2_Error_Failed_Allocation;
    }

    try {
        const std::string why = OverPromise(*document, size_t(document->page));
        if (!why.empty()) {
            document->Message(why.c_str(), JB2_Message_Error);
            return JB2_Error_Damaged_File;
        }
    } catch (const std::bad_alloc&) {
        return JB2_Error_Failed_Allocation;
    }

    CappedAllocator allocator(document->memory, g_memoryLimit.load());
    const uint64_t budget = PageBudgetMicroseconds(document->index.Pages()[size_t(document->page)], stream.size());
    Decode run;
    if (!RunDecoder(allocator, document, stream, budget, &run)) {
        const std::string why = "decoding the page took more than its " + std::to_string(budget / 1000) +
                                " ms of processor time";
        document->Message(why.c_str(), JB2_Message_Error);
        return JB2_Error_Time_Limit;
    }
    Jbig2Ctx* ctx = run.ctx;
    if (!ctx)
        return allocator.hit ? JB2_Error_Memory_Limit : JB2_Error_Failed_Allocation;
    JB2_Error result = JB2_OK;
    Jbig2Image* image = run.image;
    if (run.inputFailed || !image)
        result = JB2_Error_Decoding;
    if (allocator.hit) {
        document->Message("decoding needs more memory than allowed", JB2_Message_Error);
        result = JB2_Error_Memory_Limit;
    }
    if (image && result == JB2_OK) {
        for (uint32_t y = 0; y < image->height; ++y) {
            if (JB2_Error e = row(image->data + size_t(y) * image->stride, y, image->width, 0, rowUser)) {
                result = e;
                break;
            }
        }
    }
    if (image)
        jbig2_release_page(ctx, image);
    jbig2_ctx_free(ctx);
    return result;
}

JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write,
                                       void* writeUser, int32_t format) {
    if (!document || !write)
        return JB2_Error_Invalid_Argument;
    if (format != JB2_Export_Standalone_File)
        return JB2_Error_Invalid_Property;
    constexpr size_t kChunk = 1 << 20;
    std::vector<uint8_t> chunk(kChunk);
    for (size_t offset = 0;; offset += kChunk) {
        const size_t n = document->Read(chunk.data(), offset, kChunk);
        if (n && write(chunk.data(), offset, n, writeUser) != n)
            return JB2_Error_Write;
        if (n < kChunk)
            return JB2_OK;
    }
}

JB2_Error JB2_Document_End(JB2_Handle_Document* document) {
    if (!document)
        return JB2_Error_Invalid_Argument;
    delete *document;
    *document = nullptr;
    return JB2_OK;
}

JB2_Error JB2_Compress_Start(JB2_Handle_Compress* compression, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Message message,
                             void* messageUser) {
    if (!compression)
        return JB2_Error_Invalid_Argument;
    *compression = new (std::nothrow) JB2_Compression;
    if (!*compression)
        return JB2_Error_Failed_Allocation;
    (*compression)->memory.Set(alloc, allocUser, release, releaseUser);
    (*compression)->message = message;
    (*compression)->messageUser = messageUser;
    return JB2_OK;
}

JB2_Error JB2_Compress_Set_Property(JB2_Handle_Compress c, int32_t property, int32_t value) {
    if (!c)
        return JB2_Error_Invalid_Argument;
    const bool started = c->encoder != nullptr;
    switch (property) {
    case JB2_Property_Page_Width:
    case JB2_Property_Page_Height:
        if (started || value <= 0)
            return JB2_Error_Invalid_Argument;
        (property == JB2_Property_Page_Width ? c->width : c->height) = value;
        return JB2_OK;
    case JB2_Property_Page_X_Resolution:
    case JB2_Property_Page_Y_Resolution:
        if (value < 0)
            return JB2_Error_Invalid_Argument;
        (property == JB2_Property_Page_X_Resolution ? c->xResolution : c->yResolution) = value;
        return JB2_OK;
    // Lossless generic regions are all this encoder writes: it accepts the
    // settings that ask for them (symbol matching finds no lossy match in a
    // generic region) and refuses the rest.
    case JB2_Property_Generic_Coder: return value == JB2_Generic_Coder_Arithmetic ? JB2_OK : JB2_Error_Invalid_Property;
    case JB2_Property_Generic_Template: return value == 0 ? JB2_OK : JB2_Error_Invalid_Property;
    case JB2_Property_Symbol_Template: return value >= 0 && value <= 1 ? JB2_OK : JB2_Error_Invalid_Property;
    case JB2_Property_Symbol_Matching: return value == 0 || value == 1 ? JB2_OK : JB2_Error_Invalid_Property;
    case JB2_Property_Symbol_Matching_Quality: return value >= 0 && value <= 10 ? JB2_OK : JB2_Error_Invalid_Property;
    case JB2_Property_Encoding_Mode: return value == 0 ? JB2_OK : JB2_Error_Invalid_Property;
    default: return JB2_Error_Invalid_Property;
    }
}

JB2_Error JB2_Compress_Line(JB2_Handle_Compress c, const unsigned char* row) {
    if (!c || !row || c->width <= 0 || c->height <= 0)
        return JB2_Error_Invalid_Argument;
    try {
        if (!c->encoder)
            c->encoder = std::make_unique<qvjb2::GenericRegionEncoder>(uint32_t(c->width), uint32_t(c->height));
        if (c->encoder->RowsAdded() >= uint32_t(c->height))
            return JB2_Error_Invalid_Argument;
        c->encoder->AddRow(row);
    } catch (const std::bad_alloc&) {
        return JB2_Error_Failed_Allocation;
    }
    return JB2_OK;
}

JB2_Error JB2_Compress_End(JB2_Handle_Compress* compression, JB2_Handle_Document* document) {
    if (!compression)
        return JB2_Error_Invalid_Argument;
    std::unique_ptr<JB2_Compression> c(*compression);
    *compression = nullptr;
    if (!document)
        return JB2_OK;
    *document = nullptr;
    if (!c || !c->encoder || c->encoder->RowsAdded() != uint32_t(c->height))
        return JB2_Error_Invalid_Argument;
    try {
        qvjb2::EncodedPage page;
        page.width = uint32_t(c->width);
        page.height = uint32_t(c->height);
        page.xResolution = uint32_t(c->xResolution);
        page.yResolution = uint32_t(c->yResolution);
        page.typicalPrediction = c->encoder->TypicalPrediction();
        page.coded = c->encoder->Finish();
        auto doc = std::make_unique<JB2_Document>();
        doc->memory = c->memory;
        doc->message = c->message;
        doc->messageUser = c->messageUser;
        doc->bytes = qvjb2::WriteFile({page});
        if (!doc->index.Build(doc->Reader()))
            return JB2_Error_Damaged_File;
        *document = doc.release();
    } catch (const std::bad_alloc&) {
        return JB2_Error_Failed_Allocation;
    }
    return JB2_OK;
}
