#include "platform/ado/rowstore.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace ado::detail {

namespace {
constexpr std::size_t kLarge = std::size_t(1) << 20;
constexpr std::size_t kHuge = std::size_t(2) << 20;

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge + kHuge; }

// Blocks given back are kept for the thread's next stores (a recordset
// opened again reuses memory whose pages are already there), up to a limit.
constexpr std::size_t kCacheBytes = std::size_t(64) << 20;
constexpr std::size_t kCacheBlocks = 32;

struct Block {
    std::uintptr_t block;
    std::size_t usable;  // bytes from block to the mapping's end
};

struct BlockCache {
    Block blocks[kCacheBlocks];
    std::size_t count = 0;
    std::size_t bytes = 0;
    ~BlockCache() {
        for (std::size_t i = 0; i < count; ++i)
            Unmap(blocks[i].block);
    }
    static void Unmap(std::uintptr_t block) {
        const std::uintptr_t* header = reinterpret_cast<std::uintptr_t*>(block);
        munmap(reinterpret_cast<void*>(block - header[-1]), header[-2]);
    }
};

thread_local BlockCache t_cache;
}  // namespace

// A large block: mapped with one huge page of slack, used from its first 2 MB
// boundary; the offset back to the mapping is kept just below the block.
void* AllocateRows(std::size_t bytes) {
    if (bytes < kLarge)
        return ::operator new(bytes);
    BlockCache& cache = t_cache;
    std::size_t best = cache.count;
    for (std::size_t i = 0; i < cache.count; ++i)
        if (cache.blocks[i].usable >= bytes && (best == cache.count || cache.blocks[i].usable < cache.blocks[best].usable))
            best = i;
    if (best < cache.count) {
        const Block b = cache.blocks[best];
        cache.blocks[best] = cache.blocks[--cache.count];
        cache.bytes -= b.usable;
        return reinterpret_cast<void*>(b.block);
    }
    const std::size_t size = MappedSize(bytes);
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    auto base = reinterpret_cast<std::uintptr_t>(map);
    std::uintptr_t block = (base + kHuge - 1) / kHuge * kHuge;
    if (block - base < 64)
        block += kHuge;  // room for the offset word (the slack covers it)
    madvise(reinterpret_cast<void*>(block), size - (block - base), MADV_HUGEPAGE);
    reinterpret_cast<std::uintptr_t*>(block)[-1] = block - base;
    reinterpret_cast<std::uintptr_t*>(block)[-2] = size;
    return reinterpret_cast<void*>(block);
}

void FreeRows(void* p, std::size_t bytes) noexcept {
    if (!p)
        return;
    if (bytes < kLarge) {
        ::operator delete(p);
        return;
    }
    const auto block = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t* header = reinterpret_cast<std::uintptr_t*>(block);
    const std::size_t usable = header[-2] - header[-1];
    BlockCache& cache = t_cache;
    if (cache.count == kCacheBlocks || cache.bytes + usable > kCacheBytes) {
        BlockCache::Unmap(block);
        return;
    }
    cache.blocks[cache.count++] = Block{block, usable};
    cache.bytes += usable;
}

}  // namespace ado::detail

namespace ado {

RowStore::~RowStore() { Free(); }

RowStore::RowStore(RowStore&& other) noexcept
    : m_columns(other.m_columns), m_rows(other.m_rows), m_count(other.m_count),
      m_cellChunks(std::move(other.m_cellChunks)), m_textChunks(std::move(other.m_textChunks)),
      m_bigTexts(std::move(other.m_bigTexts)), m_textUsed(other.m_textUsed) {
    other.m_cellChunks.clear();
    other.m_textChunks.clear();
    other.m_bigTexts.clear();
    other.m_rows = 0;
    other.m_count = 0;
    other.m_textUsed = 0;
}

RowStore& RowStore::operator=(RowStore&& other) noexcept {
    if (this != &other) {
        Free();
        m_columns = other.m_columns;
        m_rows = other.m_rows;
        m_count = other.m_count;
        m_cellChunks = std::move(other.m_cellChunks);
        m_textChunks = std::move(other.m_textChunks);
        m_bigTexts = std::move(other.m_bigTexts);
        m_textUsed = other.m_textUsed;
        other.m_cellChunks.clear();
        other.m_textChunks.clear();
        other.m_bigTexts.clear();
        other.m_rows = 0;
        other.m_count = 0;
        other.m_textUsed = 0;
    }
    return *this;
}

void RowStore::Free() {
    for (Cell* chunk : m_cellChunks)
        detail::FreeRows(chunk, kChunkBytes);
    for (const TextChunk& chunk : m_textChunks)
        detail::FreeRows(chunk.data, chunk.size);
    for (const TextChunk& chunk : m_bigTexts)
        detail::FreeRows(chunk.data, chunk.size);
    m_cellChunks.clear();
    m_textChunks.clear();
    m_bigTexts.clear();
    m_count = 0;
    m_textUsed = 0;
    m_rows = 0;
}

void RowStore::Reset(std::size_t columns) {
    Free();
    m_columns = columns;
}

void RowStore::NewCellChunk() { m_cellChunks.push_back(static_cast<Cell*>(detail::AllocateRows(kChunkBytes))); }

const char* RowStore::StoreText(const char* data, std::size_t size) {
    if (size == 0)
        return nullptr;
    if (size > kChunkBytes / 4) {
        // A big text has a block of its own.
        char* own = static_cast<char*>(detail::AllocateRows(size));
        std::memcpy(own, data, size);
        m_bigTexts.push_back(TextChunk{own, size});
        return own;
    }
    if (m_textChunks.empty() || m_textUsed + size > kChunkBytes) {
        m_textChunks.push_back(TextChunk{static_cast<char*>(detail::AllocateRows(kChunkBytes)), kChunkBytes});
        m_textUsed = 0;
    }
    char* at = m_textChunks.back().data + m_textUsed;
    std::memcpy(at, data, size);
    m_textUsed += size;
    return at;
}

void RowStore::AppendDouble(double value, VarType vt) {
    Cell c{vt, 0, {0}};
    c.d = value;
    Push(c);
}

void RowStore::AppendText(const char* data, std::size_t size, VarType vt) {
    Cell c{vt, static_cast<uint32_t>(size), {0}};
    c.text = StoreText(data, size);
    Push(c);
}

RowStore::Cell RowStore::Make(const Variant& value) {
    Cell c{value.Type(), 0, {0}};
    switch (value.Type()) {
    case VT_BSTR:
    case VT_ARRAY_UI1: {
        const std::string& text = value.GetText();
        c.size = static_cast<uint32_t>(text.size());
        c.text = StoreText(text.data(), text.size());
        break;
    }
    case VT_R4:
    case VT_R8:
        c.d = value.AsDouble();
        break;
    case VT_DATE:
        c.d = value.GetDate();
        break;
    case VT_BOOL:
        c.i = value.GetBool() ? -1 : 0;
        break;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
        break;
    default:
        c.i = value.AsInt64();
        break;
    }
    return c;
}

void RowStore::Append(const Variant& value) { Push(Make(value)); }

void RowStore::Load(int64_t row, std::size_t column, Variant* out) const {
    const Cell& c = At(static_cast<std::size_t>(row) * m_columns + column);
    const auto vt = static_cast<VarType>(c.vt);
    switch (vt) {
    case VT_BSTR:
    case VT_ARRAY_UI1:
        out->AssignText(c.text, c.size, vt);
        break;
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        out->AssignDouble(c.d, vt);
        break;
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
        out->AssignInteger(0, vt);
        break;
    default:
        out->AssignInteger(c.i, vt);
        break;
    }
}

Variant RowStore::Get(int64_t row, std::size_t column) const {
    Variant v;
    Load(row, column, &v);
    return v;
}

void RowStore::Set(int64_t row, std::size_t column, const Variant& value) {
    // The old text stays in its chunk unused until the store is reset.
    At(static_cast<std::size_t>(row) * m_columns + column) = Make(value);
}

void RowStore::EraseRow(int64_t row) {
    const std::size_t first = static_cast<std::size_t>(row) * m_columns;
    for (std::size_t k = first; k + m_columns < m_count; ++k)
        At(k) = At(k + m_columns);
    m_count -= m_columns;
    --m_rows;
}

}  // namespace ado
