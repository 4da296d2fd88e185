// A Jet (.mdb) file read through mdbtools and loaded into SQLite.
#include "platform/ado/backend.h"

#include "platform/ado/jet_writer.h"
#include "platform/codepage/codepage.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ado::detail {

namespace {

// Names and text values both pass through here, so the loaded database holds Windows-1252 bytes
// rather than the UTF-8 mdbtools hands out. A null pointer gives an empty string.
std::string Ansi(const char* utf8) { return codepage::FromUtf8(codepage::CodePage::Ansi1252, utf8 ? utf8 : ""); }

// Doubling inner quotes keeps a Jet name one SQL identifier whatever it contains: a"b becomes
// "a""b".
std::string Quote(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string SqlType(const MdbColumn* col) {
    switch (col->col_type) {
    case MDB_BOOL:
        return "BOOLEAN";
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return "INTEGER";
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return "REAL";
    case MDB_DATETIME:
        return "DATETIME";
    case MDB_TEXT:
        // A size above 255 is taken as bytes of two-byte characters and halved, so 510 gives
        // VARCHAR(255); 255 stays as it is, and 0 also gives 255. SQLite does not enforce the
        // length, so no value is cut by it.
        return "VARCHAR(" + std::to_string(col->col_size > 0 ? col->col_size / (col->col_size > 255 ? 2 : 1) : 255) + ")";
    case MDB_MEMO:
        return "TEXT";
    case MDB_REPID:
        return "GUID";
    default:
        return "BLOB";
    }
}

// Borrows the connection and never closes it. Exec writes through error on failure, so that
// pointer must not be null.
struct Sqlite {
    sqlite3* db;
    bool Exec(const std::string& sql, std::string* error) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        *error = message ? message : "SQLite failed";
        sqlite3_free(message);
        return false;
    }
};

// Creates the table, then copies its rows through one prepared INSERT. It opens no transaction of
// its own: after a failure the table or some rows may already be written, and LoadJetIntoSqlite's
// ROLLBACK removes them.
bool LoadTable(MdbHandle* mdb, MdbCatalogEntry* entry, sqlite3* db, std::string* error) {
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) {
        *error = std::string("cannot read table ") + entry->object_name;
        return false;
    }
    // A damaged definition gives no column list, or fewer than it counts.
    if (!mdb_read_columns(table) || !table->columns || table->columns->len < table->num_cols) {
        *error = std::string("cannot read the fields of table ") + entry->object_name;
        mdb_free_tabledef(table);
        return false;
    }
    mdb_rewind_table(table);
    const unsigned ncols = table->num_cols;
    const std::string name = Ansi(table->name);
    std::string create = "CREATE TABLE " + Quote(name) + " (";
    // The INSERT names no columns, so its parameters must follow the order of the CREATE. One loop
    // builds both texts to keep them in step.
    std::string insert = "INSERT INTO " + Quote(name) + " VALUES (";
    // mdbtools keeps the addresses bound below and writes to them on each fetch, so neither vector
    // may be resized until the last row has been read.
    std::vector<char*> buffers(ncols);
    std::vector<int> lengths(ncols);
    for (unsigned i = 0; i < ncols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (i) {
            create += ", ";
            insert += ", ";
        }
        create += Quote(Ansi(col->name)) + " " + SqlType(col);
        insert += "?";
        buffers[i] = static_cast<char*>(g_malloc0(MDB_BIND_SIZE));
        mdb_bind_column(table, static_cast<int>(i + 1), buffers[i], &lengths[i]);
    }
    create += ")";
    insert += ")";
    Sqlite s{db};
    bool ok = s.Exec(create, error);
    sqlite3_stmt* st = nullptr;
    if (ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        ok = false;
    }
    std::vector<std::string> dates(ncols);
    while (ok && mdb_fetch_row(table)) {
        // Dates from their stored OLE value (mdbtools's text form fails outside
        // 1900-9999), read before any OLE column moves the page buffer.
        for (unsigned i = 0; i < ncols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            dates[i].clear();
            // A date that is absent or not stored as 8 bytes leaves the slot empty, and the
            // binding pass turns that into NULL.
            if (col->col_type == MDB_DATETIME && lengths[i] > 0 && col->cur_value_len == 8)
                dates[i] = OleDateToText(mdb_get_double(mdb->pg_buf, col->cur_value_start));
        }
        for (unsigned i = 0; i < ncols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            const int p = static_cast<int>(i + 1);
            const char* text = buffers[i];
            if (col->col_type == MDB_BOOL) {
                // Booleans are never NULL in Jet; the bound text is "1" or "0".
                sqlite3_bind_int(st, p, text[0] == '1' ? 1 : 0);
                continue;
            }
            // For these types a length of 0 means NULL. Text and Memo go on to the switch, where
            // an empty Text becomes NULL and a Memo is bound as text.
            if (lengths[i] == 0 && col->col_type != MDB_TEXT && col->col_type != MDB_MEMO) {
                sqlite3_bind_null(st, p);
                continue;
            }
            switch (col->col_type) {
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_COMPLEX:
                sqlite3_bind_int64(st, p, std::strtoll(text, nullptr, 10));
                break;
            case MDB_MONEY:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_NUMERIC:
                sqlite3_bind_double(st, p, std::strtod(text, nullptr));
                break;
            case MDB_DATETIME:
                if (!dates[i].empty())
                    sqlite3_bind_text(st, p, dates[i].data(), static_cast<int>(dates[i].size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(st, p);
                break;
            case MDB_OLE:
            case MDB_BINARY: {
                size_t size = 0;
                // The returned buffer is allocated with malloc and belongs to this code.
                // SQLITE_TRANSIENT makes SQLite copy it, so it can be freed right after the bind;
                // free accepts the null left for a Binary column.
                void* data = col->col_type == MDB_OLE ? mdb_ole_read_full(mdb, col, &size) : nullptr;
                if (col->col_type == MDB_BINARY)
                    sqlite3_bind_blob(st, p, text, lengths[i], SQLITE_TRANSIENT);
                else if (data)
                    sqlite3_bind_blob(st, p, data, static_cast<int>(size), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(st, p);
                std::free(data);
                break;
            }
            default: {
                if (lengths[i] == 0 && col->col_type == MDB_TEXT) {
                    // mdbtools gives no length for a NULL and for an empty text alike.
                    sqlite3_bind_null(st, p);
                    break;
                }
                const std::string value = Ansi(text);
                sqlite3_bind_text(st, p, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            *error = sqlite3_errmsg(db);
            ok = false;
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the next row.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    // Also reached when CREATE or the prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(st);
    for (char* b : buffers)
        g_free(b);
    mdb_free_tabledef(table);
    return ok;
}

// libmdb follows a table's usage maps without checking them and crashes
// on one that names a missing row or page: the maps of a Jet 4 table are
// checked here before libmdb reads the table. bytes: the whole file.
bool UsageMapsHold(const std::string& bytes, uint32_t tdefPage) {
    constexpr size_t kPage = 4096;
    const size_t pages = bytes.size() / kPage;
    // Reads past the end of the file give 0, so a truncated file fails the checks below instead of
    // being read out of bounds. The wider readers are little-endian and build on this one.
    auto u8 = [&](size_t at) { return at < bytes.size() ? uint8_t(bytes[at]) : uint8_t(0); };
    auto u16 = [&](size_t at) { return uint32_t(u8(at)) | (uint32_t(u8(at + 1)) << 8); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (tdefPage == 0 || tdefPage >= pages || u8(tdefPage * kPage) != 0x02)
        return false;
    // Offsets in the definition page of the pointers to the used-pages map and the free-pages map,
    // the two that TableDefinition writes after the index counts.
    for (const size_t field : {size_t(55), size_t(59)}) {
        const uint32_t pointer = u32(tdefPage * kPage + field);
        // The low byte is the row and the upper three the page: 0x00000102 means row 2 of page 1.
        const size_t page = pointer >> 8;
        const uint32_t row = pointer & 0xff;
        if (page == 0 || page >= pages || u8(page * kPage) != 0x01)
            return false;
        const size_t p = page * kPage;
        const uint32_t rows = u16(p + 12);
        if (row >= rows || 14 + 2 * size_t(rows) > kPage)
            return false;
        const size_t start = u16(p + 14 + 2 * size_t(row)) & 0x1fff;
        // Rows fill a page from its end downwards, so a row ends where the one before it starts.
        // With 64-byte rows, row 0 spans 4032 to 4096 and row 1 spans 3968 to 4032. The mask drops
        // flag bits kept above the offset.
        const size_t end = row == 0 ? kPage : u16(p + 14 + 2 * size_t(row - 1)) & 0x1fff;
        // A row may not overlap the offset table and needs at least 5 bytes, the type and one
        // 4-byte field. This also rejects a start beyond the end.
        if (start < 14 + 2 * size_t(rows) || end > kPage || start + 5 > end)
            return false;
        const uint8_t type = u8(p + start);
        if (type == 1) {
            // A zero entry names no map page and is allowed. Only whole entries are read: a
            // 64-byte row holds 15 after its type byte, and the last 3 bytes are ignored.
            for (size_t at = p + start + 1; at + 4 <= p + end; at += 4)
                if (const uint32_t mapPage = u32(at); mapPage != 0 && (mapPage >= pages || u8(mapPage * kPage) != 0x05))
                    return false;
        } else if (type != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// All tables load in one transaction, so a table that fails leaves none of the others behind. The
// connection must not already be in a transaction, since BEGIN would fail.
bool LoadJetIntoSqlite(const std::string& path, sqlite3* db, std::string* error) {
    // Jet 4 files (4 KB pages) have their catalog's and tables' usage maps
    // checked before libmdb follows them.
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The scrambled header runs from 0x18 for 128 bytes, up to 0x98, so the size test keeps the
    // copy below in bounds. A missing file gives no bytes, skips the checks and is reported by
    // mdb_open.
    bool jet4 = bytes.size() > 0x98 && bytes[0x14] != 0;
    if (jet4) {
        // An encrypted file's pages cannot be read here: left to libmdb.
        uint8_t header[128];
        std::memcpy(header, bytes.data() + 0x18, sizeof header);
        static const uint8_t kHeaderKey[4] = {0xc7, 0xda, 0x39, 0x6b};
        // RC4 is its own inverse, so the routine that scrambles the header in HeaderPage
        // unscrambles it here. It works on a copy and leaves bytes as read.
        jet::detail::Rc4(kHeaderKey, 4, header, sizeof header);
        // Offset 0x26 of the copy is 0x3e of the file (0x18 + 0x26), where HeaderPage stores 0 for
        // no encryption.
        const uint32_t databaseKey = uint32_t(header[0x26]) | uint32_t(header[0x27]) << 8 |
                                     uint32_t(header[0x28]) << 16 | uint32_t(header[0x29]) << 24;
        jet4 = databaseKey == 0;
    }
    // Page 2 holds the catalog's definition. It must be checked before mdb_read_catalog follows
    // its maps.
    if (jet4 && !UsageMapsHold(bytes, 2)) {
        *error = "the catalog's page maps are damaged";
        return false;
    }
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        *error = "not a Jet database, or it cannot be read";
        return false;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    // LoadTable tests a Boolean's first character against '1', so it depends on this setting.
    mdb_set_boolean_fmt_numbers(mdb);
    bool ok = mdb_read_catalog(mdb, MDB_TABLE) != nullptr;
    if (!ok)
        *error = "cannot read the catalog";
    Sqlite s{db};
    ok = ok && s.Exec("BEGIN", error);
    for (unsigned i = 0; ok && i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        // Each table is checked just before it is read, because its definition page is known only
        // from the catalog.
        if (jet4 && !UsageMapsHold(bytes, uint32_t(entry->table_pg))) {
            *error = std::string("the page maps of table ") + entry->object_name + " are damaged";
            ok = false;
            break;
        }
        ok = LoadTable(mdb, entry, db, error);
    }
    if (ok)
        ok = s.Exec("COMMIT", error);
    else
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    mdb_close(mdb);
    return ok;
}

}  // namespace ado::detail
