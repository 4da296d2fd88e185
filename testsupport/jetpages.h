// A reader of Jet 4.0 table definitions, data rows and index pages for
// tests, written from mdbtools' description of the format (HACKING.md),
// not from our writer: mdbtools here is built without its index reader, so
// nothing else reads the index pages. Header-only; bounds are checked and a
// malformed file gives empty answers, never a crash.
#pragma once

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qvtest::jetpages {

struct Column {
    std::string name;
    uint8_t type = 0;
    uint16_t number = 0;
    uint16_t varIndex = 0;
    uint16_t fixedOffset = 0;
    uint16_t length = 0;
    uint8_t flags = 0;
    uint16_t sortOrder = 0;
};

struct Index {
    std::string name;
    std::vector<uint16_t> columns;  // column numbers
    uint32_t root = 0;
    uint8_t flags = 0;  // 0x01 unique, 0x02 ignore nulls, 0x08 required
    uint8_t kind = 0;   // 0x01 primary
};

struct Table {
    uint32_t rows = 0;
    uint16_t varColumns = 0;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

// One leaf entry: the key bytes (flag byte first) and the row it names.
struct Entry {
    std::string key;
    uint32_t page = 0;
    uint8_t row = 0;
};

class File {
public:
    static constexpr size_t kPage = 4096;

    explicit File(std::string bytes) : m_bytes(std::move(bytes)) {}

    uint32_t PageCount() const { return uint32_t(m_bytes.size() / kPage); }
    uint8_t U8(size_t at) const { return at < m_bytes.size() ? uint8_t(m_bytes[at]) : 0; }
    uint32_t U16(size_t at) const { return U8(at) | (uint32_t(U8(at + 1)) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | (U16(at + 2) << 16); }
    uint32_t Big(size_t at, int n) const
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | U8(at + size_t(i));
        return v;
    }

    // The table definition on a page (one page: ours never continue).
    std::optional<Table> ReadTable(uint32_t page) const
    {
        const size_t p = size_t(page) * kPage;
        if (page >= PageCount() || U8(p) != 0x02)
            return std::nullopt;
        Table t;
        t.rows = U32(p + 16);
        t.varColumns = uint16_t(U16(p + 43));
        const uint32_t ncols = U16(p + 45);
        const uint32_t nidx = U32(p + 47);
        const uint32_t nreal = U32(p + 51);
        if (ncols > 255 || nidx > 64 || nreal > 64)
            return std::nullopt;
        size_t at = p + 63 + 12 * size_t(nreal);
        for (uint32_t i = 0; i < ncols; ++i, at += 25) {
            Column c;
            c.type = U8(at);
            c.number = uint16_t(U16(at + 5));
            c.varIndex = uint16_t(U16(at + 7));
            c.sortOrder = uint16_t(U16(at + 11));
            c.flags = U8(at + 15);
            c.fixedOffset = uint16_t(U16(at + 21));
            c.length = uint16_t(U16(at + 23));
            t.columns.push_back(c);
        }
        for (Column& c : t.columns) {
            c.name = Ucs2(at + 2, U16(at));
            at += 2 + U16(at);
        }
        std::vector<Index> real;
        for (uint32_t i = 0; i < nreal; ++i, at += 52) {
            Index x;
            for (int slot = 0; slot < 10; ++slot) {
                const uint32_t col = U16(at + 4 + 3 * size_t(slot));
                if (col != 0xffff)
                    x.columns.push_back(uint16_t(col));
            }
            x.root = U32(at + 38);
            x.flags = U8(at + 42);
            real.push_back(x);
        }
        for (uint32_t i = 0; i < nidx; ++i, at += 28) {
            const uint32_t backing = U32(at + 8);
            Index x = backing < real.size() ? real[backing] : Index{};
            x.kind = U8(at + 23);  // after 4+4+4+1+4+4+1+1 bytes
            t.indexes.push_back(x);
        }
        for (Index& x : t.indexes) {
            x.name = Ucs2(at + 2, U16(at));
            at += 2 + U16(at);
        }
        return t;
    }

    // Every leaf entry of an index in page order: down the first child of
    // each intermediate page, then along the leaves' next-page links.
    std::vector<Entry> LeafEntries(const Index& index) const
    {
        std::vector<Entry> out;
        uint32_t page = index.root;
        for (int depth = 0; depth < 16 && page < PageCount() && U8(size_t(page) * kPage) == 0x03; ++depth) {
            const auto entries = Entries(page);
            if (entries.empty())
                return out;
            page = Big(size_t(page) * kPage + entries.front().second - 4, 4);
        }
        for (uint32_t guard = 0; page != 0 && page < PageCount() && guard < PageCount(); ++guard) {
            const size_t p = size_t(page) * kPage;
            if (U8(p) != 0x04)
                break;
            for (const auto& [start, end] : Entries(page)) {
                if (end - start < 5)
                    continue;
                Entry e;
                e.key = m_bytes.substr(p + start, end - start - 4);
                e.page = Big(p + end - 4, 3);
                e.row = U8(p + end - 1);
                out.push_back(e);
            }
            page = U32(p + 12);
        }
        return out;
    }

    // A column's stored bytes in a row, or nullopt when NULL (a Boolean:
    // one byte, 1 or 0).
    std::optional<std::string> Field(const Table&, const Column& c, uint32_t page, uint8_t row) const
    {
        const size_t p = size_t(page) * kPage;
        if (page >= PageCount() || U8(p) != 0x01 || row >= U16(p + 12))
            return std::nullopt;
        const size_t start = p + (U16(p + 14 + 2 * size_t(row)) & 0x1fff);
        const size_t end = row == 0 ? p + kPage : p + (U16(p + 14 + 2 * size_t(row - 1)) & 0x1fff);
        const uint32_t ncols = U16(start);
        const size_t mask = (ncols + 7) / 8;
        const bool set = (U8(end - mask + c.number / 8) >> (c.number % 8)) & 1;
        if (c.type == 0x01)
            return std::string(1, set ? '\1' : '\0');
        if (!set)
            return std::nullopt;
        if (c.flags & 0x01)
            return m_bytes.substr(start + 2 + c.fixedOffset, c.length);
        const uint32_t nvar = U16(end - mask - 2);
        auto offset = [&](uint32_t i) { return U16(end - mask - 2 - 2 * (size_t(i) + 1)); };
        const uint32_t from = offset(c.varIndex);
        const uint32_t to = uint32_t(c.varIndex) + 1u < nvar ? offset(c.varIndex + 1u) : U16(end - mask - 2 - 2 * (size_t(nvar) + 1));
        if (to < from)
            return std::nullopt;
        return m_bytes.substr(start + from, to - from);
    }

    // A stored Jet 4 text as Latin-1 bytes (tests use Latin-1 texts).
    static std::string Text(const std::string& stored)
    {
        if (stored.size() >= 2 && uint8_t(stored[0]) == 0xff && uint8_t(stored[1]) == 0xfe)
            return stored.substr(2);
        std::string out;
        for (size_t i = 0; i + 1 < stored.size(); i += 2)
            out += stored[i];
        return out;
    }

private:
    std::string Ucs2(size_t at, uint32_t length) const
    {
        std::string out;
        for (size_t i = 0; i + 1 < length; i += 2)
            out += char(U8(at + i));
        return out;
    }

    // Entry bounds (page-relative) from the bitmask at 0x1b; the first
    // entry starts at 0x1e0.
    std::vector<std::pair<size_t, size_t>> Entries(uint32_t page) const
    {
        const size_t p = size_t(page) * kPage;
        std::vector<std::pair<size_t, size_t>> out;
        size_t start = 0x1e0;
        for (size_t bit = 1; 0x1e0 + bit <= kPage && 0x1b + bit / 8 < 0x1e0; ++bit)
            if ((U8(p + 0x1b + bit / 8) >> (bit % 8)) & 1) {
                out.emplace_back(start, 0x1e0 + bit);
                start = 0x1e0 + bit;
            }
        return out;
    }

    std::string m_bytes;
};

// The key HACKING.md gives for a text of digits and letters (General
// order): 0x7f, 0-9 as 0x56-0x5f, letters without case as 0x60-0x79, 0x00.
inline std::string AlphanumericKey(const std::string& text)
{
    std::string key(1, '\x7f');
    for (char c : text) {
        if (c >= '0' && c <= '9')
            key += char(0x56 + (c - '0'));
        else if (c >= 'a' && c <= 'z')
            key += char(0x60 + (c - 'a'));
        else if (c >= 'A' && c <= 'Z')
            key += char(0x60 + (c - 'A'));
    }
    return key + '\0';
}

// The definition page of a table, from the catalog as mdb-export reads it
// (a table's Id is its page); 0 when it is not there.
inline uint32_t TablePage(const std::string& path, const std::string& table)
{
    const auto rows = qvtest::RunToolText({"mdb-export", "-H", "-Q", "-d", "\t", path, "MSysObjects"});
    if (!rows)
        return 0;
    // Columns in catalog order: Id first, Name third.
    size_t at = 0;
    while (at < rows->size()) {
        const size_t end = rows->find('\n', at);
        const std::string line = rows->substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? rows->size() : end + 1;
        std::vector<std::string> cells;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            cells.push_back(line.substr(from, tab - from));
        cells.push_back(line.substr(from));
        if (cells.size() > 2 && cells[2] == table)
            return uint32_t(std::strtoul(cells[0].c_str(), nullptr, 10)) & 0x00ffffffu;
    }
    return 0;
}

// Whether a file starts as a Jet database does.
inline bool IsJetFile(const std::string& path)
{
    return qvtest::ReadText(path).compare(0, 19, std::string("\0\1\0\0Standard Jet DB", 19)) == 0;
}

// Copies every user table of a Jet file into a new SQLite file with the
// outside tools only (mdb-schema and mdb-export into sqlite3), so that
// tests can query what mdbtools reads. Dates as mdb-export gives them for
// SQLite ("YYYY-MM-DD HH:MM:SS").
inline bool CopyJetToSqlite(const std::string& jet, const std::string& sqlite)
{
    const auto tables = qvtest::RunToolText({"mdb-tables", "-1", jet});
    if (!tables)
        return false;
    std::string script = "BEGIN;\n";
    std::string table;
    for (const char c : *tables) {
        if (c != '\n') {
            table += c;
            continue;
        }
        const auto schema = qvtest::RunToolText({"mdb-schema", "-T", table, jet, "sqlite"});
        const auto rows = qvtest::RunToolText({"mdb-export", "-I", "sqlite", jet, table});
        if (!schema || !rows)
            return false;
        script += *schema + *rows;
        table.clear();
    }
    script += "COMMIT;\n";
    return qvtest::RunToolText({"sqlite3", sqlite}, qvtest::Bytes(script.begin(), script.end())).has_value();
}

}  // namespace qvtest::jetpages
