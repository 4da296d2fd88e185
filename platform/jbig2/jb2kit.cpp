#include "platform/jbig2/jb2kit.h"

#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/jb2index.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// jbig2dec's allocator: every block through the caller's callbacks, and no
// more than the cap in use at once, so that a page claiming gigapixels or a
// dictionary of millions of symbols fails cleanly instead of exhausting the
// process.
struct CappedAllocator {
    Jbig2Allocator base;  // first, so jbig2dec's pointer is ours
    Memory memory;
    size_t cap = 0;
    size_t used = 0;
    bool hit = false;

    static constexpr size_t kHeader = 16;  // keeps the blocks' alignment

    static void* Alloc(Jbig2Allocator* a, size_t size) {
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        if (size > self->cap - self->used || size > SIZE_MAX - kHeader) {
            self->hit = true;
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(self->memory.alloc(size + kHeader, self->memory.allocUser));
        if (!block)
            return nullptr;
        std::memcpy(block, &size, sizeof size);
        self->used += size;
        return block + kHeader;
    }
    static size_t SizeOf(void* p) {
        size_t size;
        std::memcpy(&size, static_cast<unsigned char*>(p) - kHeader, sizeof size);
        return size;
    }
    static void Free(Jbig2Allocator* a, void* p) {
        if (!p)
            return;
        auto* self = reinterpret_cast<CappedAllocator*>(a);
        self->used -= SizeOf(p);
        self->memory.release(static_cast<unsigned char*>(p) - kHeader, self->memory.releaseUser);
    }
    static void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
        if (!p)
            return Alloc(a, size);
        const size_t old = SizeOf(p);
        void* fresh = Alloc(a, size);
        if (!fresh)
            return nullptr;
        std::memcpy(fresh, p, std::min(old, size));
        Free(a, p);
        return fresh;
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
    const int kind = severity == JBIG2_SEVERITY_FATAL     ? JB2_Message_Error
                     : severity == JBIG2_SEVERITY_WARNING ? JB2_Message_Warning
                                                          : JB2_Message_Info;
    static_cast<JB2_Document*>(data)->Message(msg, kind);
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

    CappedAllocator allocator(document->memory, g_memoryLimit.load());
    Jbig2Ctx* ctx = jbig2_ctx_new(&allocator.base, JBIG2_OPTIONS_EMBEDDED, nullptr, DecoderMessage, document);
    if (!ctx)
        return allocator.hit ? JB2_Error_Memory_Limit : JB2_Error_Failed_Allocation;
    JB2_Error result = JB2_OK;
    Jbig2Image* image = nullptr;
    if (jbig2_data_in(ctx, stream.data(), stream.size()) < 0) {
        result = JB2_Error_Decoding;
    } else {
        image = jbig2_page_out(ctx);
        if (!image && jbig2_complete_page(ctx) >= 0)
            image = jbig2_page_out(ctx);
        if (!image)
            result = JB2_Error_Decoding;
    }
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
