// The kept rows of a recordset, stored compactly: one 16-byte cell per
// value and the texts (and bytes) in shared chunks, so that loading 100,000
// rows makes no allocation per value. Chunks come straight from mmap, 2 MB
// aligned and marked for transparent huge pages (on some virtual machines a
// page fault costs tens of microseconds; a huge page takes one fault per
// 2 MB), and chunks given back are kept for the thread's next stores.
// A value type; one thread.
#pragma once

#include "platform/ado/variant.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace ado {

namespace detail {
void* AllocateRows(std::size_t bytes);
void FreeRows(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// Cells and texts live in chunks of 2 MB that never move, so growing the
// store copies nothing and touches only the memory it fills.
class RowStore {
public:
    explicit RowStore(std::size_t columns = 0) : m_columns(columns) {}
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;

    void Reset(std::size_t columns);
    std::size_t Columns() const { return m_columns; }
    // The memory one value takes, besides its text.
    static constexpr std::size_t CellBytes() { return sizeof(Cell); }
    int64_t Rows() const { return m_rows; }

    // Appending: the values of one row, then EndRow.
    void AppendNull() { Push(Cell{VT_NULL, 0, {0}}); }
    void AppendInteger(int64_t value, VarType vt) { Push(Cell{vt, 0, {value}}); }
    void AppendDouble(double value, VarType vt);
    // vt VT_BSTR or VT_ARRAY_UI1.
    void AppendText(const char* data, std::size_t size, VarType vt);
    void Append(const Variant& value);
    void EndRow() { ++m_rows; }

    // The value at (row, column) into out (its text buffer is reused).
    void Load(int64_t row, std::size_t column, Variant* out) const;
    Variant Get(int64_t row, std::size_t column) const;
    // The value at (row, column) in place; its text points into the store
    // and stays good until the store is reset or destroyed.
    VariantView View(int64_t row, std::size_t column) const {
        const Cell& c = At(static_cast<std::size_t>(row) * m_columns + column);
        VariantView v;
        v.vt = static_cast<VarType>(c.vt);
        switch (v.vt) {
        case VT_BSTR:
        case VT_ARRAY_UI1:
            v.text = std::string_view(c.size ? c.text : "", c.size);
            break;
        case VT_R4:
        case VT_R8:
        case VT_DATE:
            v.d = c.d;
            break;
        case VT_EMPTY:
        case VT_NULL:
            break;
        case VT_ERROR:
            v.i = DISP_E_PARAMNOTFOUND;
            break;
        default:
            v.i = c.i;
            break;
        }
        return v;
    }
    void Set(int64_t row, std::size_t column, const Variant& value);
    void EraseRow(int64_t row);

private:
    struct Cell {
        uint16_t vt;
        uint32_t size;
        union {
            int64_t i;
            double d;
            const char* text;
        };
    };
    static constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
    static constexpr std::size_t kChunkCells = kChunkBytes / sizeof(Cell);

    Cell Make(const Variant& value);
    const char* StoreText(const char* data, std::size_t size);
    void Push(const Cell& cell) {
        if (m_count % kChunkCells == 0 && m_count / kChunkCells == m_cellChunks.size())
            NewCellChunk();
        m_cellChunks[m_count / kChunkCells][m_count % kChunkCells] = cell;
        ++m_count;
    }
    void NewCellChunk();
    Cell& At(std::size_t k) { return m_cellChunks[k / kChunkCells][k % kChunkCells]; }
    const Cell& At(std::size_t k) const { return m_cellChunks[k / kChunkCells][k % kChunkCells]; }
    void Free();

    std::size_t m_columns;
    int64_t m_rows = 0;
    std::size_t m_count = 0;            // cells in use
    std::vector<Cell*> m_cellChunks;    // kChunkBytes each
    struct TextChunk {
        char* data;
        std::size_t size;
    };
    std::vector<TextChunk> m_textChunks;  // kChunkBytes each, the last one being filled
    std::vector<TextChunk> m_bigTexts;    // texts over a quarter chunk, one block each
    std::size_t m_textUsed = 0;         // bytes used of the last text chunk
};

}  // namespace ado
