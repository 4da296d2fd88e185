// A Jet 4.0 database (.mdb) built in memory and written whole.
//
// Tables are described (columns in their ordinal order, indexes over one
// column), rows are added, and Build() lays the file out: the header page,
// usage maps, the system catalog (MSysObjects), one table definition page
// per table, data pages, long-value pages and index pages. Nothing is
// updated in place: a writer is one new file.
//
// Texts are in the system's form (Windows-1252, or UTF-8 for a text that
// page cannot hold) and are stored as Jet 4 does, UCS-2, compressed where
// every character fits a byte. Values of another
// type are converted as the engine converts them ("-1" and "0" into a
// Boolean, numbers into Text); a value that does not convert throws
// ComError(DB_E_CANTCONVERTVALUE). A row that repeats a key of a unique
// index throws ComError(DB_E_INTEGRITYVIOLATION) with kJetDuplicateKey as
// the native number and leaves the table as it was.
//
// Layout choices the published description of the format leaves open are
// stated in jet_writer.cpp.
//
// Threads: one writer belongs to one thread.
#pragma once

#include "platform/ado/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ado::jet {

// The engine's number for "duplicate values in the index".
inline constexpr int32_t kJetDuplicateKey = 3022;

// Column types as the table definition stores them (the DAO numbers).
enum class ColumnType : uint8_t {
    Boolean = 0x01,
    Integer = 0x03,
    Long = 0x04,
    Single = 0x06,
    Double = 0x07,
    Date = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
};

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::Text;
    // Characters for Text (1-255); ignored for the rest.
    int32_t size = 0;
    bool autoIncrement = false;
    // The field's Required and AllowZeroLength properties (the latter
    // written for Text and Memo only).
    bool required = false;
    bool allowZeroLength = false;
};

// An ascending index over one column.
struct IndexDef {
    std::string name;
    std::string column;
    bool primary = false;
    bool unique = false;
    bool required = false;
};

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Throws ComError(E_INVALIDARG) for a name already used, an empty or
    // duplicate column, a Text size outside 1-255, or an index naming no
    // column of the table.
    void CreateTable(const std::string& name, const std::vector<ColumnDef>& columns,
                     const std::vector<IndexDef>& indexes);
    bool HasTable(const std::string& name) const;

    // Adds a row; columns by name without regard to case, the rest NULL
    // (false for a Boolean); an auto-increment column numbers the row.
    // Throws ComError: DB_E_NOTABLE, adErrItemNotFound for an unknown
    // column, DB_E_CANTCONVERTVALUE, DB_E_INTEGRITYVIOLATION.
    void AddRow(const std::string& table, const std::vector<std::pair<std::string, Variant>>& values);
    // Throws ComError(DB_E_NOTABLE).
    int32_t RowCount(const std::string& table) const;

    // The whole file. Throws ComError(E_FAIL) for a row too long for a page.
    std::string Build() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Pieces of the layout, public for the tests that check them.
namespace detail {
// The bytes Jet 4 stores for a text: UCS-2, or 0xFF 0xFE and one byte a
// character when every character is below U+0100 and that is shorter.
std::string EncodeText(const std::string& text);
// The sort key of a text in an index (General order, 1033), without the
// leading flag byte and with its terminating 0x00.
std::string TextSortKey(const std::string& text);
// RC4 over data with key (the header page's scrambling).
void Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length);
}  // namespace detail

}  // namespace ado::jet
