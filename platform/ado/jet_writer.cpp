// The Jet 4.0 writer: layout of a whole new file.
//
// Decisions where mdbtools' description of the format (HACKING.md) is
// silent:
// - The header page's bytes from 0x18 (128 of them) are scrambled with RC4
//   under the 4-byte key c7 da 39 6b, the key mdbtools unscrambles with: a
//   header scrambled so reads back with database key 0 (no encryption),
//   sort order 0x0409 and code page 1252. The creation date is 0 and the
//   password bytes are zero (no password).
// - Column flags: 0x01 fixed length, 0x02 on every column (not required),
//   0x04 on the auto-increment Long. Text columns carry sort order 0x0409
//   (General, version 0) and the compressed-unicode flag.
// - Index keys: a flag byte 0x7f (0x00 for NULL), then for a Long its four
//   bytes big-endian with the sign bit flipped (so that byte order is
//   numeric order), for a text its sort key (below) ending in 0x00; then the
//   row's page (3 bytes) and row number (1 byte), big-endian. Intermediate
//   entries add the child page, 4 bytes big-endian. No shared prefix.
// - Text sort keys (General, 1033): 0-9 as 0x56-0x5f and letters without
//   regard to case as 0x60-0x79, as HACKING.md gives them; the rest is ours:
//   control characters 0x0f, blank and ASCII punctuation 0x10-0x30 in code
//   order, accented Latin letters the weight of their base letter followed
//   (after a 0x01 once the text ends) by one accent byte per character
//   (0x02 for none, else the character's lower-case Windows-1252 byte), and
//   every other character of Windows-1252 0x55 0x01 and its byte, and a
//   character outside that page 0x55 and its code point in three bytes with
//   the high bit set (never 0x00). Two texts
//   that differ only in letter case have the same key, as the engine's
//   unique indexes compare them.
// - Usage maps are rows of 64 bytes on data pages owned by no table, the
//   global map first on page 1: type 0 (start page and bitmap) while the
//   pages lie within 472 of the first, else type 1 naming map pages (0x05)
//   of 32736 pages each. The free-space maps are empty (every page is
//   written full).
// - Long values: a memo of up to 64 stored bytes stays in its row; longer
//   ones go on long-value pages, one row each (type 1), or a chain of rows
//   (type 2) when longer than a page holds.
// - The catalog holds the containers Tables, Databases and Relationships,
//   the database object MSysDb, MSysObjects itself and the user tables
//   (their Id is their definition page), each user table with its fields'
//   Required and AllowZeroLength properties (LvProp). No other system
//   tables are written.
#include "platform/ado/jet_writer.h"

#include "platform/ado/comerror.h"
#include "platform/codepage/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace ado::jet {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kDataHeader = 14;
constexpr size_t kMaxRowsPerPage = 255;
constexpr size_t kInlineMemo = 64;
constexpr size_t kMapMinimum = 64;
constexpr size_t kIndexEntryStart = 0x1e0;
constexpr size_t kIndexMaskStart = 0x1b;
constexpr int32_t kTablesContainer = 0x0F000001;
constexpr int32_t kDatabasesContainer = 0x0F000002;
constexpr int32_t kRelationshipsContainer = 0x0F000003;
constexpr int32_t kRootParent = 0x0F000000;
constexpr uint32_t kSystemFlags = 0x80000002u;

void Put16(std::string& b, size_t at, uint32_t v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}
uint32_t U16At(const std::string& b, size_t at)
{
    return uint8_t(b[at]) | (uint32_t(uint8_t(b[at + 1])) << 8);
}
void Add16(std::string& b, uint32_t v)
{
    b += char(v & 0xff);
    b += char((v >> 8) & 0xff);
}
void Add32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xff);
}
void AddBig32(std::string& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b += char((v >> (8 * i)) & 0xff);
}

// The characters of a text in the system's form: well-formed UTF-8 as it
// is, anything else as Windows-1252.
std::u32string CodePoints(const std::string& text)
{
    return codepage::DecodeUtf8(codepage::TextToUtf8(text));
}

std::string Ucs2(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            Add16(out, 0xd800 + ((uint32_t(c) - 0x10000) >> 10));
            Add16(out, 0xdc00 + ((uint32_t(c) - 0x10000) & 0x3ff));
        } else {
            Add16(out, uint32_t(c));
        }
    }
    return out;
}

std::string Ucs2(const std::string& text) { return Ucs2(CodePoints(text)); }

bool SameName(const std::string& a, const std::string& b)
{
    return codepage::AnsiUpper(a) == codepage::AnsiUpper(b);
}

[[noreturn]] void Fail(HRESULT code, const std::string& text)
{
    throw ComError(code, text, "Jet");
}

bool IsFixed(ColumnType t)
{
    switch (t) {
    case ColumnType::Boolean:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::Date:
        return true;
    default:
        return false;
    }
}

uint16_t FixedLength(ColumnType t)
{
    switch (t) {
    case ColumnType::Integer: return 2;
    case ColumnType::Long:
    case ColumnType::Single: return 4;
    case ColumnType::Double:
    case ColumnType::Date: return 8;
    default: return 0;  // a Boolean lives in the null mask
    }
}

bool IsLongValue(ColumnType t) { return t == ColumnType::Memo || t == ColumnType::Ole; }
bool IsTextual(ColumnType t) { return t == ColumnType::Text || t == ColumnType::Memo; }

// The primary weight of a Windows-1252 letter with an accent, or 0.
char AccentBase(unsigned char c)
{
    static const char* const kUpper = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUY";  // 0xC0-0xDD
    if (c >= 0xC0 && c <= 0xDD && c != 0xD7)
        return kUpper[c - 0xC0];
    if (c >= 0xE0 && c <= 0xFD && c != 0xF7)
        return kUpper[c - 0xE0];
    if (c == 0xFF || c == 0x9F)
        return 'Y';
    switch (c) {
    case 0x8A: case 0x9A: return 'S';
    case 0x8C: case 0x9C: return 'O';
    case 0x8E: case 0x9E: return 'Z';
    case 0xDF: return 'S';
    default: return 0;
    }
}

uint8_t LetterWeight(char upper) { return uint8_t(0x60 + (upper - 'A')); }

}  // namespace

namespace detail {

std::string EncodeText(const std::string& text)
{
    const std::u32string chars = CodePoints(text);
    bool narrow = true;
    for (char32_t c : chars)
        if (c >= 0x100)
            narrow = false;
    if (!narrow || chars.size() <= 2)
        return Ucs2(chars);
    std::string out("\xff\xfe", 2);
    for (char32_t c : chars)
        out += char(c);
    return out;
}

std::string TextSortKey(const std::string& text)
{
    std::string primary;
    std::string accents;
    bool accented = false;
    for (char32_t u : CodePoints(text)) {
        const std::optional<uint8_t> byte = codepage::FromUnicode(codepage::CodePage::Ansi1252, u);
        if (!byte) {
            // Outside Windows-1252: after every character of the page, by
            // code point, in three bytes that are never 0.
            primary += '\x55';
            primary += char(0x80 | ((u >> 14) & 0x7f));
            primary += char(0x80 | ((u >> 7) & 0x7f));
            primary += char(0x80 | (u & 0x7f));
            accents += '\x02';
            continue;
        }
        const unsigned char c = *byte;
        if (c >= '0' && c <= '9') {
            primary += char(0x56 + (c - '0'));
            accents += '\x02';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            primary += char(LetterWeight(char(c & ~0x20)));
            accents += '\x02';
        } else if (const char base = AccentBase(c); base != 0) {
            primary += char(LetterWeight(base));
            accents += char(codepage::AnsiLower(c));
            accented = true;
        } else if (c < 0x20) {
            primary += '\x0f';
            accents += '\x02';
        } else if (c < 0x80) {
            // Blank and punctuation in code order: 32 of them below 0x7f.
            static const std::string kPunctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x7f";
            primary += char(0x10 + kPunctuation.find(char(c)));
            accents += '\x02';
        } else {
            primary += '\x55';
            primary += '\x01';
            primary += char(c);
            accents += '\x02';
        }
    }
    if (accented)
        primary += '\x01' + accents;
    return primary + '\0';
}

void Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length)
{
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[size_t(i) % keyLength]) & 0xff;
        std::swap(s[i], s[j]);
    }
    int i = 0, j = 0;
    for (size_t n = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

}  // namespace detail

namespace {

// A value as the column stores it: null, or its bytes (a Boolean's bit in
// the first byte).
struct Cell {
    bool null = true;
    std::string bytes;
    std::string text;  // the text itself, for index keys
    int32_t number = 0;
};

struct Table {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
    std::vector<size_t> indexColumn;
    std::vector<std::vector<Cell>> rows;
    std::vector<std::set<std::string>> keys;
    int32_t nextAuto = 1;
    bool system = false;
};

std::string DateToText(double date)
{
    int y, mo, d, h, mi, s;
    if (!OleDateToParts(date, &y, &mo, &d, &h, &mi, &s))
        Fail(DB_E_CANTCONVERTVALUE, "The date cannot be shown as text");
    char out[64];
    if (h == 0 && mi == 0 && s == 0)
        std::snprintf(out, sizeof out, "%d/%d/%04d", mo, d, y);
    else
        std::snprintf(out, sizeof out, "%d/%d/%04d %d:%02d:%02d %s", mo, d, y, h % 12 == 0 ? 12 : h % 12, mi, s,
                      h < 12 ? "AM" : "PM");
    return out;
}

Cell Convert(const ColumnDef& column, const Variant& value)
{
    Cell cell;
    if (value.IsEmptyOrNull() || value.IsMissing()) {
        if (column.type == ColumnType::Boolean)
            cell.null = false, cell.bytes = std::string(1, '\0');
        return cell;
    }
    cell.null = false;
    switch (column.type) {
    case ColumnType::Boolean:
        cell.bytes = std::string(1, value.AsBool() ? '\1' : '\0');
        break;
    case ColumnType::Integer: {
        const int32_t v = value.AsLong();
        if (v < -32768 || v > 32767)
            Fail(DB_E_DATAOVERFLOW, "The value does not fit an Integer field");
        Add16(cell.bytes, uint32_t(v) & 0xffff);
        cell.number = v;
        break;
    }
    case ColumnType::Long:
        cell.number = value.AsLong();
        Add32(cell.bytes, uint32_t(cell.number));
        break;
    case ColumnType::Single: {
        const float f = float(value.AsDouble());
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Add32(cell.bytes, bits);
        break;
    }
    case ColumnType::Double:
    case ColumnType::Date: {
        const double d = column.type == ColumnType::Date ? value.AsDate() : value.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Add32(cell.bytes, uint32_t(bits));
        Add32(cell.bytes, uint32_t(bits >> 32));
        break;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        cell.text = value.Type() == VT_DATE ? DateToText(value.GetDate()) : value.AsString();
        if (column.type == ColumnType::Text && CodePoints(cell.text).size() > size_t(column.size))
            Fail(DB_E_DATAOVERFLOW, "The text is longer than the field " + column.name + " holds");
        cell.bytes = detail::EncodeText(cell.text);
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
        cell.bytes = value.GetText();
        break;
    }
    return cell;
}

std::string IndexKey(const ColumnDef& column, const Cell& cell)
{
    if (cell.null)
        return std::string(1, '\0');
    std::string key(1, '\x7f');
    if (column.type == ColumnType::Long || column.type == ColumnType::Integer)
        AddBig32(key, uint32_t(cell.number) ^ 0x80000000u);
    else if (IsTextual(column.type))
        key += detail::TextSortKey(cell.text);
    else
        key += cell.bytes;
    return key;
}

// The pages of the file being laid out.
class Pages {
public:
    uint32_t Add(std::string page)
    {
        page.resize(kPage, '\0');
        m_pages.push_back(std::move(page));
        return uint32_t(m_pages.size() - 1);
    }
    std::string& operator[](uint32_t n) { return m_pages[n]; }
    uint32_t Count() const { return uint32_t(m_pages.size()); }
    std::string Join() const
    {
        std::string all;
        all.reserve(m_pages.size() * kPage);
        for (const std::string& p : m_pages)
            all += p;
        return all;
    }

private:
    std::vector<std::string> m_pages;
};

// Packs rows onto data pages of one owner; answers each row's pointer.
class RowPacker {
public:
    RowPacker(Pages& pages, uint32_t owner, const char* lval = nullptr) : m_pages(pages), m_owner(owner), m_lval(lval) {}

    static size_t Capacity() { return kPage - kDataHeader - 2; }

    uint32_t Put(const std::string& row)
    {
        if (row.size() > Capacity())
            Fail(E_FAIL, "A record is too large for a page");
        if (m_current == 0 || m_rows >= kMaxRowsPerPage || m_free < row.size() + 2)
            NewPage();
        std::string& page = m_pages[m_current];
        m_end -= row.size();
        std::memcpy(&page[m_end], row.data(), row.size());
        Put16(page, kDataHeader + 2 * m_rows, uint32_t(m_end));
        ++m_rows;
        m_free -= row.size() + 2;
        Put16(page, 12, uint32_t(m_rows));
        Put16(page, 2, uint32_t(m_free));
        return (m_current << 8) | uint32_t(m_rows - 1);
    }
    const std::vector<uint32_t>& Owned() const { return m_owned; }

private:
    void NewPage()
    {
        std::string page(kPage, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        if (m_lval)
            std::memcpy(&page[4], m_lval, 4);
        else
            Put32(page, 4, m_owner);
        m_current = m_pages.Add(page);
        m_owned.push_back(m_current);
        m_rows = 0;
        m_end = kPage;
        m_free = kPage - kDataHeader;
        Put16(m_pages[m_current], 2, uint32_t(m_free));
    }

    Pages& m_pages;
    uint32_t m_owner;
    const char* m_lval;
    uint32_t m_current = 0;
    size_t m_rows = 0;
    size_t m_end = kPage;
    size_t m_free = 0;
    std::vector<uint32_t> m_owned;
};

constexpr uint32_t kType0Pages = uint32_t(kMapMinimum - 5) * 8;
constexpr uint32_t kMapPagePages = uint32_t(kPage - 4) * 8;

// A usage map over the given pages: type 0 (start page and a 64-byte
// bitmap) when they lie within its reach, else type 1, naming map pages
// (type 0x05) of which each covers the next 32736 pages.
std::string UsageMap(Pages& pages, const std::vector<uint32_t>& owned)
{
    std::string map(1, '\0');
    if (owned.empty()) {
        Add32(map, 0);
        map.resize(kMapMinimum, '\0');
        return map;
    }
    const uint32_t first = *std::min_element(owned.begin(), owned.end());
    const uint32_t last = *std::max_element(owned.begin(), owned.end());
    if (last - first < kType0Pages) {
        Add32(map, first);
        map.resize(kMapMinimum, '\0');
        for (uint32_t p : owned)
            map[5 + (p - first) / 8] = char(uint8_t(map[5 + (p - first) / 8]) | (1u << ((p - first) % 8)));
        return map;
    }
    map[0] = 0x01;
    std::vector<uint32_t> windows(last / kMapPagePages + 1, 0);
    if (1 + 4 * windows.size() > kMapMinimum)
        Fail(E_FAIL, "The database is too large for its usage maps");
    for (uint32_t p : owned) {
        uint32_t& window = windows[p / kMapPagePages];
        if (window == 0) {
            std::string page(kPage, '\0');
            page[0] = 0x05;
            page[1] = 0x01;
            window = pages.Add(page);
        }
        const uint32_t bit = p % kMapPagePages;
        std::string& page = pages[window];
        page[4 + bit / 8] = char(uint8_t(page[4 + bit / 8]) | (1u << (bit % 8)));
    }
    for (uint32_t window : windows)
        Add32(map, window);
    map.resize(kMapMinimum, '\0');
    return map;
}

// One stored row of a table.
std::string EncodeRow(const Table& table, const std::vector<Cell>& cells, RowPacker& lval)
{
    const size_t n = table.columns.size();
    std::string fixed;
    std::string var;
    std::vector<uint16_t> varOffsets;
    std::string mask((n + 7) / 8, '\0');
    size_t varCount = 0;
    for (const ColumnDef& c : table.columns)
        if (!IsFixed(c.type))
            ++varCount;
    const size_t start = 2;
    // Fixed values first, then the variable ones behind them.
    for (size_t i = 0; i < n; ++i) {
        const ColumnDef& c = table.columns[i];
        const Cell& cell = cells[i];
        const bool set = c.type == ColumnType::Boolean ? cell.bytes == std::string(1, '\1') : !cell.null;
        if (set)
            mask[i / 8] = char(uint8_t(mask[i / 8]) | (1u << (i % 8)));
        if (IsFixed(c.type) && c.type != ColumnType::Boolean)
            fixed += cell.null ? std::string(FixedLength(c.type), '\0') : cell.bytes;
    }
    for (size_t i = 0; i < n; ++i) {
        const ColumnDef& c = table.columns[i];
        if (IsFixed(c.type))
            continue;
        varOffsets.push_back(uint16_t(start + fixed.size() + var.size()));
        const Cell& cell = cells[i];
        if (cell.null)
            continue;
        if (!IsLongValue(c.type)) {
            var += cell.bytes;
            continue;
        }
        std::string head;
        const size_t length = cell.bytes.size();
        if (length <= kInlineMemo) {
            Add32(head, uint32_t(length) | 0x80000000u);
            Add32(head, 0);
            Add32(head, 0);
            var += head + cell.bytes;
        } else if (length <= RowPacker::Capacity()) {
            Add32(head, uint32_t(length) | 0x40000000u);
            Add32(head, lval.Put(cell.bytes));
            Add32(head, 0);
            var += head;
        } else {
            // A chain: each piece names the next; written from the end.
            const size_t piece = RowPacker::Capacity() - 4;
            std::vector<std::string> parts;
            for (size_t at = 0; at < length; at += piece)
                parts.push_back(cell.bytes.substr(at, piece));
            uint32_t next = 0;
            for (size_t k = parts.size(); k-- > 0;) {
                std::string row;
                Add32(row, next);
                next = lval.Put(row + parts[k]);
            }
            Add32(head, uint32_t(length));
            Add32(head, next);
            Add32(head, 0);
            var += head;
        }
    }
    std::string row;
    Add16(row, uint32_t(n));
    row += fixed;
    row += var;
    if (varCount > 0) {
        Add16(row, uint32_t(start + fixed.size() + var.size()));  // eod
        for (size_t k = varOffsets.size(); k-- > 0;)
            Add16(row, varOffsets[k]);
        Add16(row, uint32_t(varCount));
    }
    row += mask;
    return row;
}

// Index pages, leaves first, up to one root; answers the root and every page.
uint32_t WriteIndexPages(Pages& pages, uint32_t tdefPage, std::vector<std::string> entries,
                         std::vector<uint32_t>& owned)
{
    const size_t capacity = kPage - kIndexEntryStart;
    bool leaf = true;
    for (;;) {
        // Split entries into pages.
        std::vector<std::vector<std::string>> groups(1);
        size_t used = 0;
        for (std::string& e : entries) {
            if (used + e.size() > capacity && !groups.back().empty()) {
                groups.emplace_back();
                used = 0;
            }
            used += e.size();
            groups.back().push_back(std::move(e));
        }
        std::vector<uint32_t> numbers;
        for (size_t g = 0; g < groups.size(); ++g) {
            std::string page(kPage, '\0');
            page[0] = leaf ? 0x04 : 0x03;
            page[1] = 0x01;
            Put32(page, 4, tdefPage);
            size_t at = kIndexEntryStart;
            for (const std::string& e : groups[g]) {
                std::memcpy(&page[at], e.data(), e.size());
                at += e.size();
                const size_t bit = at - kIndexEntryStart;
                page[kIndexMaskStart + bit / 8] = char(uint8_t(page[kIndexMaskStart + bit / 8]) | (1u << (bit % 8)));
            }
            Put16(page, 2, uint32_t(kPage - at));
            numbers.push_back(pages.Add(page));
            owned.push_back(numbers.back());
        }
        for (size_t g = 0; g < numbers.size(); ++g) {
            if (g > 0)
                Put32(pages[numbers[g]], 8, numbers[g - 1]);
            if (g + 1 < numbers.size())
                Put32(pages[numbers[g]], 12, numbers[g + 1]);
        }
        if (groups.size() == 1)
            return numbers[0];
        // The level above: the last entry of each page and the page.
        entries.clear();
        for (size_t g = 0; g < groups.size(); ++g) {
            std::string e = groups[g].back();
            if (!leaf)
                e.resize(e.size() - 4);
            AddBig32(e, numbers[g]);
            entries.push_back(std::move(e));
        }
        leaf = false;
    }
}

}  // namespace

struct Writer::Impl {
    std::vector<Table> tables;

    Table* Find(const std::string& name)
    {
        for (Table& t : tables)
            if (SameName(t.name, name))
                return &t;
        return nullptr;
    }
};

Writer::Writer() : m_impl(std::make_unique<Impl>()) {}
Writer::~Writer() = default;

void Writer::CreateTable(const std::string& name, const std::vector<ColumnDef>& columns,
                         const std::vector<IndexDef>& indexes)
{
    if (name.empty() || name.size() > 64 || m_impl->Find(name) || SameName(name, "MSysObjects"))
        Fail(E_INVALIDARG, "The table name '" + name + "' cannot be used");
    Table table;
    table.name = name;
    for (const ColumnDef& c : columns) {
        if (c.name.empty() || c.name.size() > 64)
            Fail(E_INVALIDARG, "A field of " + name + " has no usable name");
        for (const ColumnDef& d : table.columns)
            if (SameName(c.name, d.name))
                Fail(E_INVALIDARG, "The field " + c.name + " is in " + name + " twice");
        if (c.type == ColumnType::Text && (c.size < 1 || c.size > 255))
            Fail(E_INVALIDARG, "The text field " + c.name + " has a size outside 1-255");
        table.columns.push_back(c);
    }
    if (table.columns.empty())
        Fail(E_INVALIDARG, "The table " + name + " has no fields");
    for (const IndexDef& index : indexes) {
        size_t at = table.columns.size();
        for (size_t i = 0; i < table.columns.size(); ++i)
            if (SameName(table.columns[i].name, index.column))
                at = i;
        if (at == table.columns.size() || index.name.empty())
            Fail(E_INVALIDARG, "The index " + index.name + " names no field of " + name);
        table.indexes.push_back(index);
        table.indexColumn.push_back(at);
    }
    table.keys.resize(table.indexes.size());
    m_impl->tables.push_back(std::move(table));
}

bool Writer::HasTable(const std::string& name) const { return m_impl->Find(name) != nullptr; }

void Writer::AddRow(const std::string& tableName, const std::vector<std::pair<std::string, Variant>>& values)
{
    Table* table = m_impl->Find(tableName);
    if (!table)
        Fail(DB_E_NOTABLE, "The table '" + tableName + "' does not exist");
    std::vector<Variant> given(table->columns.size());
    for (const auto& [column, value] : values) {
        size_t at = table->columns.size();
        for (size_t i = 0; i < table->columns.size(); ++i)
            if (SameName(table->columns[i].name, column))
                at = i;
        if (at == table->columns.size())
            Fail(adErrItemNotFound, "The table " + table->name + " has no field '" + column + "'");
        given[at] = value;
    }
    std::vector<Cell> cells;
    for (size_t i = 0; i < table->columns.size(); ++i) {
        const ColumnDef& c = table->columns[i];
        if (c.autoIncrement && given[i].IsEmptyOrNull())
            given[i] = Variant(table->nextAuto);
        cells.push_back(Convert(c, given[i]));
    }
    std::vector<std::string> keys(table->indexes.size());
    for (size_t k = 0; k < table->indexes.size(); ++k) {
        const IndexDef& index = table->indexes[k];
        const Cell& cell = cells[table->indexColumn[k]];
        if (cell.null && (index.required || index.primary))
            Fail(DB_E_INTEGRITYVIOLATION, "Index or primary key cannot contain a Null value.");
        keys[k] = IndexKey(table->columns[table->indexColumn[k]], cell);
        if ((index.unique || index.primary) && !cell.null && table->keys[k].count(keys[k]))
            throw ComError(DB_E_INTEGRITYVIOLATION,
                           "The changes you requested to the table were not successful because they would create "
                           "duplicate values in the index, primary key, or relationship.",
                           "Jet");
    }
    for (size_t k = 0; k < keys.size(); ++k)
        table->keys[k].insert(keys[k]);
    for (size_t i = 0; i < table->columns.size(); ++i)
        if (table->columns[i].autoIncrement && !cells[i].null)
            table->nextAuto = std::max(table->nextAuto, cells[i].number + 1);
    table->rows.push_back(std::move(cells));
}

int32_t Writer::RowCount(const std::string& name) const
{
    const Table* table = m_impl->Find(name);
    if (!table)
        Fail(DB_E_NOTABLE, "The table '" + name + "' does not exist");
    return int32_t(table->rows.size());
}

namespace {

Table CatalogTable()
{
    Table t;
    t.name = "MSysObjects";
    t.system = true;
    auto col = [&](const char* n, ColumnType type, int32_t size = 0) { t.columns.push_back({n, type, size, false}); };
    col("Id", ColumnType::Long);
    col("ParentId", ColumnType::Long);
    col("Name", ColumnType::Text, 128);
    col("Type", ColumnType::Integer);
    col("DateCreate", ColumnType::Date);
    col("DateUpdate", ColumnType::Date);
    col("Owner", ColumnType::Binary);
    col("Flags", ColumnType::Long);
    col("Database", ColumnType::Memo);
    col("Connect", ColumnType::Memo);
    col("ForeignName", ColumnType::Text, 128);
    col("RmtInfoShort", ColumnType::Binary);
    col("RmtInfoLong", ColumnType::Ole);
    col("Lv", ColumnType::Ole);
    col("LvProp", ColumnType::Ole);
    col("LvModule", ColumnType::Ole);
    col("LvExtra", ColumnType::Ole);
    return t;
}

// The property blob of a table (the catalog's LvProp): "MR2\0", the block
// of property names, then a block per field with its Required and, for a
// Text or Memo, AllowZeroLength (Boolean properties, one byte 0 or 1).
std::string PropertyBlob(const Table& t)
{
    const char* const kNames[] = {"Required", "AllowZeroLength"};
    std::string blob("MR2\0", 4);
    std::string names;
    for (const char* n : kNames) {
        const std::string u = Ucs2(std::string(n));
        Add16(names, uint32_t(u.size()));
        names += u;
    }
    auto block = [&](uint16_t type, const std::string& body) {
        Add32(blob, uint32_t(body.size() + 6));
        Add16(blob, type);
        blob += body;
    };
    block(0x0080, names);
    for (const ColumnDef& c : t.columns) {
        const std::string name = Ucs2(c.name);
        std::string values;
        auto boolean = [&](uint16_t nameIndex, bool value) {
            Add16(values, 9);
            values += '\0';   // not a DDL property
            values += '\x01'; // Boolean
            Add16(values, nameIndex);
            Add16(values, 1);
            values += char(value ? 1 : 0);
        };
        boolean(0, c.required);
        if (IsTextual(c.type))
            boolean(1, c.allowZeroLength);
        std::string body;
        Add32(body, uint32_t(6 + name.size() + values.size()));
        Add16(body, uint32_t(name.size()));
        body += name + values;
        block(0x0001, body);
    }
    return blob;
}

std::vector<Cell> CatalogRow(const Table& catalog, int32_t id, int32_t parent, const std::string& name, int32_t type,
                             uint32_t flags, const std::string& properties = {})
{
    std::vector<Cell> cells;
    for (const ColumnDef& c : catalog.columns) {
        Variant v;
        if (c.name == "Id")
            v = id;
        else if (c.name == "ParentId")
            v = parent;
        else if (c.name == "Name")
            v = name;
        else if (c.name == "Type")
            v = type;
        else if (c.name == "Flags")
            v = int32_t(flags);
        else if (c.name == "DateCreate" || c.name == "DateUpdate")
            v = Variant::Date(0.0);
        else if (c.name == "LvProp" && !properties.empty())
            v = Variant::Bytes(properties);
        cells.push_back(Convert(c, v));
    }
    return cells;
}

// Where each table's pieces went, for its definition page.
struct Placed {
    uint32_t tdefPage = 0;
    std::vector<uint32_t> dataPages;
    std::vector<uint32_t> indexRoots;
    std::vector<std::vector<uint32_t>> indexPages;
    uint32_t usedMap = 0;
    uint32_t freeMap = 0;
    std::vector<uint32_t> indexMaps;
};

std::string TableDefinition(const Table& t, const Placed& placed)
{
    std::string d(8, '\0');
    d[0] = 0x02;
    d[1] = 0x01;
    size_t varCount = 0;
    for (const ColumnDef& c : t.columns)
        if (!IsFixed(c.type))
            ++varCount;
    int32_t autoNumber = 0;
    for (const ColumnDef& c : t.columns)
        if (c.autoIncrement)
            autoNumber = 1;
    int32_t nextAuto = 1;
    for (const auto& row : t.rows)
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (t.columns[i].autoIncrement && !row[i].null)
                nextAuto = std::max(nextAuto, row[i].number + 1);
    Add32(d, 0);  // tdef_len, set below
    Add32(d, 0);
    Add32(d, uint32_t(t.rows.size()));
    // The next number to give, as the format describes it: read as the
    // last one given, it only leaves a gap.
    Add32(d, autoNumber ? uint32_t(nextAuto) : 0);
    d += char(autoNumber ? 1 : 0);
    d += std::string(3, '\0');
    Add32(d, 0);
    d += std::string(8, '\0');
    d += char(t.system ? 0x53 : 0x4e);
    Add16(d, uint32_t(t.columns.size()));
    Add16(d, uint32_t(varCount));
    Add16(d, uint32_t(t.columns.size()));
    Add32(d, uint32_t(t.indexes.size()));
    Add32(d, uint32_t(t.indexes.size()));
    Add32(d, placed.usedMap);
    Add32(d, placed.freeMap);
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        Add32(d, 0);
        Add32(d, uint32_t(t.rows.size()));
        Add32(d, 0);
    }
    uint16_t fixedAt = 0;
    uint16_t varAt = 0;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef& c = t.columns[i];
        d += char(uint8_t(c.type));
        Add32(d, 0);
        Add16(d, uint32_t(i));
        Add16(d, IsFixed(c.type) ? 0 : varAt);
        Add16(d, uint32_t(i));
        Add16(d, IsTextual(c.type) ? 0x0409 : 0);
        Add16(d, 0);
        uint8_t flags = 0x02;
        if (IsFixed(c.type))
            flags |= 0x01;
        if (c.autoIncrement)
            flags |= 0x04;
        d += char(flags);
        d += char(IsTextual(c.type) ? 0x01 : 0x00);
        Add32(d, 0);
        Add16(d, IsFixed(c.type) ? fixedAt : 0);
        uint16_t length = FixedLength(c.type);
        if (c.type == ColumnType::Text)
            length = uint16_t(c.size * 2);
        else if (c.type == ColumnType::Binary)
            length = 255;
        else if (c.type == ColumnType::Boolean)
            length = 1;
        Add16(d, length);
        if (IsFixed(c.type))
            fixedAt = uint16_t(fixedAt + FixedLength(c.type));
        else
            ++varAt;
    }
    for (const ColumnDef& c : t.columns) {
        const std::string name = Ucs2(c.name);
        Add16(d, uint32_t(name.size()));
        d += name;
    }
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        const IndexDef& index = t.indexes[k];
        Add32(d, 0);
        for (int slot = 0; slot < 10; ++slot) {
            Add16(d, slot == 0 ? uint32_t(t.indexColumn[k]) : 0xffff);
            d += char(slot == 0 ? 0x01 : 0x00);
        }
        Add32(d, placed.indexMaps[k]);
        Add32(d, placed.indexRoots[k]);
        uint8_t flags = 0;
        if (index.unique || index.primary)
            flags |= 0x01;
        if (index.required || index.primary)
            flags |= 0x08;
        d += char(flags);
        d += std::string(9, '\0');
    }
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        Add32(d, 0);
        Add32(d, uint32_t(k));
        Add32(d, uint32_t(k));
        d += '\0';
        Add32(d, 0xffffffffu);
        Add32(d, 0);
        d += '\0';
        d += '\0';
        d += char(t.indexes[k].primary ? 0x01 : 0x00);
        Add32(d, 0);  // to the entry's 28 bytes
    }
    for (const IndexDef& index : t.indexes) {
        const std::string name = Ucs2(index.name);
        Add16(d, uint32_t(name.size()));
        d += name;
    }
    Add16(d, 0xffff);
    if (d.size() > kPage)
        Fail(E_FAIL, "The definition of " + t.name + " does not fit a page");
    Put32(d, 8, uint32_t(d.size() - 8));
    Put16(d, 2, uint32_t(d.size() + 8 <= kPage ? kPage - d.size() - 8 : 0));
    return d;
}

std::string HeaderPage()
{
    std::string p(kPage, '\0');
    p[1] = 0x01;
    std::memcpy(&p[4], "Standard Jet DB", 15);
    Put32(p, 0x14, 1);  // Jet 4
    Put16(p, 0x3c, 1252);
    Put32(p, 0x3e, 0);  // no encryption
    Put32(p, 0x6e, 0x0409);
    static const uint8_t kKey[4] = {0xc7, 0xda, 0x39, 0x6b};
    detail::Rc4(kKey, 4, reinterpret_cast<uint8_t*>(&p[0x18]), 128);
    return p;
}

}  // namespace

std::string Writer::Build() const
{
    Pages pages;
    pages.Add(HeaderPage());
    pages.Add(std::string());  // usage maps, filled last
    Table catalog = CatalogTable();
    std::vector<const Table*> all = {&catalog};
    for (const Table& t : m_impl->tables)
        all.push_back(&t);
    std::vector<Placed> placed(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        placed[i].tdefPage = pages.Add(std::string());  // MSysObjects on page 2

    catalog.rows.push_back(CatalogRow(catalog, kTablesContainer, kRootParent, "Tables", 3, 0));
    catalog.rows.push_back(CatalogRow(catalog, kDatabasesContainer, kRootParent, "Databases", 3, 0));
    catalog.rows.push_back(CatalogRow(catalog, kRelationshipsContainer, kRootParent, "Relationships", 3, 0));
    catalog.rows.push_back(CatalogRow(catalog, kDatabasesContainer + 0x10, kDatabasesContainer, "MSysDb", 2, 0));
    for (size_t i = 0; i < all.size(); ++i)
        catalog.rows.push_back(CatalogRow(catalog, int32_t(placed[i].tdefPage), kTablesContainer, all[i]->name, 1,
                                          all[i]->system ? kSystemFlags : 0,
                                          all[i]->system ? std::string() : PropertyBlob(*all[i])));

    std::vector<std::string> maps;
    std::vector<uint32_t*> mapPointers;
    for (size_t i = 0; i < all.size(); ++i) {
        const Table& t = *all[i];
        RowPacker data(pages, placed[i].tdefPage);
        RowPacker lval(pages, 0, "LVAL");
        std::vector<uint32_t> pointers;
        for (const auto& row : t.rows)
            pointers.push_back(data.Put(EncodeRow(t, row, lval)));
        placed[i].dataPages = data.Owned();
        placed[i].indexRoots.resize(t.indexes.size());
        placed[i].indexPages.resize(t.indexes.size());
        placed[i].indexMaps.resize(t.indexes.size());
        for (size_t k = 0; k < t.indexes.size(); ++k) {
            std::vector<std::pair<std::string, uint32_t>> keyed;
            for (size_t r = 0; r < t.rows.size(); ++r)
                keyed.emplace_back(IndexKey(t.columns[t.indexColumn[k]], t.rows[r][t.indexColumn[k]]), pointers[r]);
            std::sort(keyed.begin(), keyed.end());
            std::vector<std::string> entries;
            for (const auto& [key, pointer] : keyed) {
                std::string e = key;
                e += char((pointer >> 24) & 0xff);
                e += char((pointer >> 16) & 0xff);
                e += char((pointer >> 8) & 0xff);
                e += char(pointer & 0xff);
                entries.push_back(std::move(e));
            }
            placed[i].indexRoots[k] =
                WriteIndexPages(pages, placed[i].tdefPage, std::move(entries), placed[i].indexPages[k]);
        }
    }
    for (size_t i = 0; i < all.size(); ++i) {
        maps.push_back(UsageMap(pages, placed[i].dataPages));
        mapPointers.push_back(&placed[i].usedMap);
        maps.push_back(UsageMap(pages, {}));
        mapPointers.push_back(&placed[i].freeMap);
        for (size_t k = 0; k < placed[i].indexPages.size(); ++k) {
            maps.push_back(UsageMap(pages, placed[i].indexPages[k]));
            mapPointers.push_back(&placed[i].indexMaps[k]);
        }
    }

    // Page 1 and any further pages of map rows, the global map first; it
    // covers the file's final page count, to which the pages of map rows
    // and the global map's own map pages add.
    const size_t rowsPerPage = std::min(kMaxRowsPerPage, (kPage - kDataHeader) / (kMapMinimum + 2));
    const uint32_t extra = uint32_t((maps.size() + 1 + rowsPerPage - 1) / rowsPerPage - 1);
    uint32_t windows = 0;
    for (;;) {
        const uint32_t total = pages.Count() + extra + windows;
        const uint32_t needed = total <= kType0Pages ? 0 : (total - 1) / kMapPagePages + 1;
        if (needed == windows)
            break;
        windows = needed;
    }
    std::vector<uint32_t> globalWindows;
    for (uint32_t w = 0; w < windows; ++w) {
        std::string page(kPage, '\0');
        page[0] = 0x05;
        page[1] = 0x01;
        globalWindows.push_back(pages.Add(page));
    }
    uint32_t globalPointer = 0;
    {
        // Page 1 first, then pages added at the end.
        std::string& first = pages[1];
        first.assign(kPage, '\0');
        first[0] = 0x01;
        first[1] = 0x01;
        size_t rows = 0, end = kPage, free = kPage - kDataHeader;
        uint32_t current = 1;
        auto put = [&](const std::string& row) -> uint32_t {
            if (rows >= rowsPerPage || free < row.size() + 2) {
                std::string page(kPage, '\0');
                page[0] = 0x01;
                page[1] = 0x01;
                current = pages.Add(page);
                rows = 0, end = kPage, free = kPage - kDataHeader;
            }
            std::string& page = pages[current];
            end -= row.size();
            std::memcpy(&page[end], row.data(), row.size());
            Put16(page, kDataHeader + 2 * rows, uint32_t(end));
            ++rows;
            free -= row.size() + 2;
            Put16(page, 12, uint32_t(rows));
            Put16(page, 2, uint32_t(free));
            return (current << 8) | uint32_t(rows - 1);
        };
        std::string global(kMapMinimum, '\0');
        if (!globalWindows.empty()) {
            global.assign(1, '\x01');
            for (uint32_t w : globalWindows)
                Add32(global, w);
            global.resize(kMapMinimum, '\0');
        }
        globalPointer = put(global);
        for (size_t m = 0; m < maps.size(); ++m)
            *mapPointers[m] = put(maps[m]);
    }
    // Every page is in use: the global map's bits, now that the count is
    // final.
    const uint32_t total = pages.Count();
    for (uint32_t p = 0; p < total; ++p) {
        if (globalWindows.empty()) {
            std::string& page = pages[globalPointer >> 8];
            const size_t row = U16At(page, kDataHeader + 2 * (globalPointer & 0xff));
            page[row + 5 + p / 8] = char(uint8_t(page[row + 5 + p / 8]) | (1u << (p % 8)));
        } else {
            std::string& page = pages[globalWindows[p / kMapPagePages]];
            const uint32_t bit = p % kMapPagePages;
            page[4 + bit / 8] = char(uint8_t(page[4 + bit / 8]) | (1u << (bit % 8)));
        }
    }
    for (size_t i = 0; i < all.size(); ++i)
        pages[placed[i].tdefPage] = TableDefinition(*all[i], placed[i]);
    for (uint32_t p = 0; p < pages.Count(); ++p)
        pages[p].resize(kPage, '\0');
    return pages.Join();
}

}  // namespace ado::jet
