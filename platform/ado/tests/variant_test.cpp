/*
 * Checks the ado building blocks one by one, without opening a connection: values and their
 * conversions, OLE dates, the error list, the SQL text of two dialects, the row store and the
 * parsing of PostgreSQL data sources. The cases share no state and can run in any order. The date
 * 38051.5, derived in the date case, comes back in the dialect case as the value behind the quoted
 * timestamps.
 */
#include "platform/ado/ado.h"
#include "platform/ado/backend.h"
#include "platform/ado/rowstore.h"

#include <gtest/gtest.h>

using namespace ado;

TEST(AdoVariant, TypesAndExactReads) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_TRUE(Variant::Missing().IsMissing());
    // The braces fix the integer width and with it the stored type: the same 7 held as VT_I8 is
    // refused by GetI4 further down.
    EXPECT_EQ(Variant(int32_t{7}).GetI4(), 7);
    EXPECT_EQ(Variant(true).Type(), VT_BOOL);
    EXPECT_TRUE(Variant(true).GetBool());
    EXPECT_EQ(Variant("abc").GetText(), "abc");
    EXPECT_THROW(Variant("7").GetI4(), ComError);
    EXPECT_THROW(Variant(int64_t{7}).GetI4(), ComError);
    // EXPECT_THROW checks only the exception's class, so the error code is read in a catch block.
    try {
        Variant("x").GetI4();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Error(), DB_E_CANTCONVERTVALUE);
    }
}

TEST(AdoVariant, Conversions) {
    EXPECT_EQ(Variant(" 42 ").AsLong(), 42);
    EXPECT_EQ(Variant(2.5).AsLong(), 2);  // banker's rounding
    EXPECT_EQ(Variant(3.5).AsLong(), 4);
    // 2^40 fits the 64-bit read that AsLong starts from; it is the 32-bit range check after it
    // that throws.
    EXPECT_THROW(Variant(int64_t{1} << 40).AsLong(), ComError);
    EXPECT_THROW(Variant::Null().AsLong(), ComError);
    EXPECT_THROW(Variant("abc").AsDouble(), ComError);
    EXPECT_TRUE(Variant("True").AsBool());
    EXPECT_FALSE(Variant(int32_t{0}).AsBool());
    EXPECT_EQ(Variant(true).AsString(), "True");
    EXPECT_EQ(Variant::Null().AsString(), "");
    EXPECT_EQ(Variant(int32_t{-5}).AsString(), "-5");
    EXPECT_EQ(Variant(1.25).AsString(), "1.25");
}

TEST(AdoVariant, Equality) {
    EXPECT_EQ(Variant(int32_t{5}), Variant(int64_t{5}));
    EXPECT_NE(Variant(int32_t{5}), Variant("5"));
    // Unlike SQL, where NULL = NULL is not true, two NULL values compare equal here, while NULL
    // and EMPTY differ by type.
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_NE(Variant::Null(), Variant());
}

TEST(AdoVariant, OleDates) {
    double d = 0;
    ASSERT_TRUE(OleDateFromParts(1899, 12, 30, 0, 0, 0, &d));
    EXPECT_EQ(d, 0.0);
    // 2004-03-05 is day 12482 from 1970-01-01, plus 25569 days back to 1899-12-30 gives 38051;
    // noon adds 0.5.
    ASSERT_TRUE(OleDateFromParts(2004, 3, 5, 12, 0, 0, &d));
    EXPECT_DOUBLE_EQ(d, 38051.5);
    EXPECT_EQ(OleDateToText(d), "2004-03-05 12:00:00");
    EXPECT_FALSE(OleDateFromParts(2003, 2, 29, 0, 0, 0, &d));
    EXPECT_TRUE(OleDateFromParts(2004, 2, 29, 0, 0, 0, &d));
    ASSERT_TRUE(OleDateFromText("1999-12-31T23:59:59", &d));
    EXPECT_EQ(OleDateToText(d), "1999-12-31 23:59:59");
    ASSERT_TRUE(OleDateFromText("2020-01-02", &d));
    EXPECT_EQ(OleDateToText(d), "2020-01-02 00:00:00");
    // Only the year-first form with dashes is read: the scan takes 02, meets a slash where it
    // wants a dash and gives up.
    EXPECT_FALSE(OleDateFromText("02/01/2020", &d));
    // Before 1899-12-30 the time is a positive fraction below a negative day.
    ASSERT_TRUE(OleDateFromParts(1899, 12, 29, 6, 0, 0, &d));
    // The day is -1 and 06:00 is a quarter of a day, so the value is -1 - 0.25, not -0.75.
    EXPECT_DOUBLE_EQ(d, -1.25);
    EXPECT_EQ(OleDateToText(d), "1899-12-29 06:00:00");
    EXPECT_EQ(Variant::Date(38051.5).AsString(), "2004-03-05 12:00:00");
}

TEST(AdoErrors, CollectionAndTexts) {
    Errors errors;
    EXPECT_EQ(errors.Count(), 0);
    errors.Add({DB_E_ERRORSINCOMMAND, "bad", "sqlite", "", 1});
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors.Item(0).description, "bad");
    // Items count from 0, so with one entry index 1 is already out of range.
    EXPECT_THROW(errors.Item(1), ComError);
    errors.Clear();
    EXPECT_EQ(errors.Count(), 0);
    // An empty description is replaced by the standard text for the code; a given one is kept, as
    // the next check shows.
    EXPECT_EQ(ComError(adErrObjectClosed, "").Description(), "Operation is not allowed when the object is closed.");
    EXPECT_EQ(ComError(DB_E_CONCURRENCYVIOLATION, "x").ErrorMessage(), "0x80040E38: x");
}

TEST(AdoDialect, SqliteAndPostgresForms) {
    const Dialect& s = SqliteDialect();
    const Dialect& p = PostgresDialect();
    EXPECT_EQ(s.QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(s.QuoteLiteral("O'Neil"), "'O''Neil'");
    // The backslash stays single because a plain PostgreSQL literal treats it as an ordinary
    // character while standard_conforming_strings is on.
    EXPECT_EQ(p.QuoteLiteral("a\\b"), "'a\\b'");
    EXPECT_EQ(s.Placeholder(2), "?2");
    EXPECT_EQ(p.Placeholder(2), "$2");
    // The stored value of true is -1, yet the literal must be 1, so a dialect cannot simply print
    // the integer.
    EXPECT_EQ(s.Literal(Variant(true)), "1");
    EXPECT_EQ(p.Literal(Variant(true)), "TRUE");
    EXPECT_EQ(s.Literal(Variant::Null()), "NULL");
    EXPECT_EQ(s.Literal(Variant::Date(38051.5)), "'2004-03-05 12:00:00'");
    EXPECT_EQ(p.Literal(Variant::Date(38051.5)), "TIMESTAMP '2004-03-05 12:00:00'");
    EXPECT_EQ(s.Literal(Variant::Bytes(std::string("\x01\xff", 2))), "X'01FF'");
    EXPECT_EQ(p.Literal(Variant::Bytes(std::string("\x01\xff", 2))), "'\\x01ff'::bytea");
    // Both dialect hooks exist for the row limit; SQLite fills the one at the end of the statement
    // and leaves the TOP form empty.
    EXPECT_EQ(s.LimitClause(5), " LIMIT 5");
    EXPECT_EQ(s.TopClause(5), "");
    EXPECT_EQ(s.Concat("a", "b"), "(a || b)");
    EXPECT_EQ(s.ColumnType(kColumnText, 0), "");
    EXPECT_EQ(p.ColumnType(kColumnText, 30), "varchar(30)");
    EXPECT_EQ(p.ColumnType(99, 1), "");
    EXPECT_EQ(s.LastIdentitySql(), "SELECT last_insert_rowid()");
    EXPECT_EQ(p.LastIdentitySql(), "SELECT lastval()");
}

TEST(AdoRowStore, ChunksBigTextsAndErase) {
    RowStore store(3);
    const std::string big(700000, 'x');
    const int rows = 50000;  // 150,000 cells: more than one 2 MB chunk
    for (int r = 0; r < rows; ++r) {
        store.AppendInteger(r, VT_I4);
        const std::string text = "row " + std::to_string(r);
        store.AppendText(text.data(), text.size(), VT_BSTR);
        // Rows 7, 10007, 20007, 30007 and 40007 get the 700,000-byte text; of the others, odd rows
        // get NULL and even rows half their number.
        if (r % 10000 == 7)
            store.Append(Variant(big));
        else if (r % 2)
            store.AppendNull();
        else
            store.AppendDouble(r / 2.0, VT_R8);
        store.EndRow();
    }
    ASSERT_EQ(store.Rows(), rows);
    Variant v;
    // A stride of 997 samples rows all along the store, and the one Variant is reused so that it
    // changes between integer and text on each pass.
    for (int r = 0; r < rows; r += 997) {
        store.Load(r, 0, &v);
        EXPECT_EQ(v.GetI4(), r);
        store.Load(r, 1, &v);
        EXPECT_EQ(v.GetText(), "row " + std::to_string(r));
    }
    EXPECT_EQ(store.Get(10007, 2).GetText(), big);
    EXPECT_TRUE(store.Get(1, 2).IsNull());
    EXPECT_EQ(store.Get(4, 2).AsDouble(), 2.0);
    store.EraseRow(0);
    // Row 0 is already gone, so index 43689 holds the original row 43690. Removing it brings 43691
    // to that index, and the last row, 49999, to index 49997.
    store.EraseRow(43689);  // a row in the second chunk
    EXPECT_EQ(store.Rows(), rows - 2);
    EXPECT_EQ(store.Get(0, 0).GetI4(), 1);
    EXPECT_EQ(store.Get(43689, 0).GetI4(), 43691);
    EXPECT_EQ(store.Get(rows - 3, 1).GetText(), "row " + std::to_string(rows - 1));
    // After the first erase, index 5 holds "row 6", so the new text is longer than the one it
    // replaces.
    store.Set(5, 1, Variant("changed"));
    EXPECT_EQ(store.Get(5, 1).GetText(), "changed");
    // Appending must still work after erasures and a replacement; the new row lands at index
    // 49998. Its cell types differ from those of the same columns above, since a type belongs to
    // the cell.
    store.Append(Variant(int32_t{1}));
    store.Append(Variant(true));
    store.Append(Variant::Date(2.5));
    store.EndRow();
    EXPECT_TRUE(store.Get(rows - 2, 1).GetBool());
    EXPECT_EQ(store.Get(rows - 2, 2).Type(), VT_DATE);
    RowStore moved(std::move(store));
    EXPECT_EQ(moved.Rows(), rows - 1);
    // The store that was moved from must report no rows rather than its old count.
    EXPECT_EQ(store.Rows(), 0);
    moved.Reset(2);
    EXPECT_EQ(moved.Rows(), 0);
}

// PostgreSQL data sources: a socket folder with ",port" is one folder and a
// port, never two hosts; nothing with a comma reaches the client library.
TEST(AdoPgDataSource, HostsFoldersAndPorts) {
    // An accepted text gives a host and a port, either of which may be empty. A colon inside a
    // folder path belongs to the path, and the colons of a bare IPv6 address are not taken for a
    // port. A port must be a number in range: 99999 is above 65535 and refused.
    const struct {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
    } rows[] = {
        {"dbhost", true, "dbhost", ""},
        {"dbhost,1433", true, "dbhost", "1433"},
        {"dbhost:5433", true, "dbhost", "5433"},
        {" dbhost , 5433 ", true, "dbhost", "5433"},
        {"/run/pg sockets,54329", true, "/run/pg sockets", "54329"},
        {"/run/pg", true, "/run/pg", ""},
        {"/run/pg:x", true, "/run/pg:x", ""},
        {"[::1]:5432", true, "::1", "5432"},
        {"::1", true, "::1", ""},
        {"(local)", true, "", ""},
        {".,5432", true, "", "5432"},
        {"", true, "", ""},
        {"/run/a,b", false, "", ""},
        {"/run/a,b,5432", false, "", ""},
        {"dbhost,", false, "", ""},
        {"dbhost:99999", false, "", ""},
        {"hostA,hostB", false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The outputs start as "old" so that a success which forgot to clear an absent host or
        // port would show.
        std::string host = "old", port = "old", error;
        ASSERT_EQ(detail::ParsePgDataSource(row.text, &host, &port, &error), row.ok) << error;
        if (row.ok) {
            EXPECT_EQ(host, row.host);
            EXPECT_EQ(port, row.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}
