// Jet 4.0 files made by the writer, read back by mdbtools (the outside
// reader) and by a decoder of the index pages written here from mdbtools'
// description of the format, not from the writer.
#include "platform/ado/jet_writer.h"

#include "platform/ado/comerror.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "testsupport/jetpages.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace ado;
using namespace ado::jet;
namespace jetpages = qvtest::jetpages;

namespace {

std::string WriteFile(const qvtest::TempDir& dir, const Writer& writer, const std::string& name = "t.mdb")
{
    const std::string path = dir.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << writer.Build();
    return path;
}

bool HaveMdbTools()
{
    return qvtest::ToolAvailable("mdb-export") && qvtest::ToolAvailable("mdb-tables") && qvtest::ToolAvailable("mdb-ver");
}

}  // namespace


// Every column type the exports use, NULLs and empty texts, texts that
// compress and texts that cannot (outside Latin-1), memos in the row, on a
// long-value page and chained over several: what mdbtools reads back.
TEST(JetWriter, EveryTypeReadsBackThroughMdbtools)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    w.CreateTable("Main",
                  {{"Index", ColumnType::Long, 0, true},
                   {"TimeCode", ColumnType::Single},
                   {"Text", ColumnType::Text, 255, false, false, true},
                   {"Flag", ColumnType::Boolean},
                   {"When", ColumnType::Date},
                   {"Note", ColumnType::Memo, 0, false, false, true},
                   {"Count", ColumnType::Long}},
                  {{"Index", "Index", true, true, true}});
    const std::string longMemo(9000, 'm');
    w.AddRow("Main", {{"TimeCode", Variant(3723.5)}, {"Text", Variant("caf\xe9 \"x\"")}, {"Flag", Variant("-1")},
                      {"When", Variant::Date(40244.5)}, {"Note", Variant("short")}, {"Count", Variant("42")}});
    w.AddRow("Main", {{"Text", Variant("")}, {"Flag", Variant("0")}, {"Note", Variant(std::string(300, 'n'))}});
    w.AddRow("Main", {{"Text", Variant("\xce\xa9mega")}, {"Note", Variant(longMemo)}, {"Count", Variant(-7)}});
    w.AddRow("Main", {{"Text", Variant("ab")}});
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);

    EXPECT_EQ(qvtest::RunToolText({"mdb-ver", path}).value_or(""), "JET4\n");
    EXPECT_EQ(qvtest::RunToolText({"mdb-tables", "-1", path}).value_or(""), "Main\n");
    const auto exported = qvtest::RunToolText(
        {"mdb-export", "-H", "-d", "|", "-T", "%Y-%m-%d %H:%M:%S", "-b", "strip", path, "Main"});
    ASSERT_TRUE(exported);
    std::vector<std::string> rows;
    for (size_t at = 0, end; (end = exported->find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(exported->substr(at, end - at));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "1|3723.5|\"caf\xc3\xa9 \"\"x\"\"\"|1|\"2010-03-07 12:00:00\"|\"short\"|42");
    // mdb-export shows a zero-length text as it shows NULL: the pages tell.
    EXPECT_TRUE(rows[1] == "2|||0||\"" + std::string(300, 'n') + "\"|") << rows[1].substr(0, 40);
    EXPECT_TRUE(rows[2] == "3||\"\xce\xa9mega\"|0||\"" + longMemo + "\"|-7") << rows[2].substr(0, 40) << " size " << rows[2].size();
    EXPECT_EQ(rows[3], "4||\"ab\"|0|||");
    const jetpages::File file(qvtest::ReadText(path));
    const auto table = file.ReadTable(jetpages::TablePage(path, "Main"));
    ASSERT_TRUE(table);
    const auto entries = file.LeafEntries(table->indexes.at(0));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(file.Field(*table, table->columns[2], entries[1].page, entries[1].row), std::optional<std::string>(""));
    EXPECT_EQ(file.Field(*table, table->columns[2], entries[0].page, entries[0].row),
              std::optional<std::string>("\xff\xfe" "caf\xe9 \"x\""));  // compressed
    EXPECT_EQ(file.Field(*table, table->columns[2], entries[3].page, entries[3].row),
              std::optional<std::string>(std::string("a\0b\0", 4)));  // too short to gain by it
    EXPECT_EQ(file.Field(*table, table->columns[1], entries[1].page, entries[1].row), std::nullopt);
    const auto props = qvtest::RunToolText({"mdb-prop", path, "Main"});
    ASSERT_TRUE(props);
    // Every field not required; the empty text allowed where it was asked.
    EXPECT_EQ(*props, "name: Index\n\tRequired: no\n\nname: TimeCode\n\tRequired: no\n\n"
                      "name: Text\n\tAllowZeroLength: yes\n\tRequired: no\n\nname: Flag\n\tRequired: no\n\n"
                      "name: When\n\tRequired: no\n\nname: Note\n\tAllowZeroLength: yes\n\tRequired: no\n\n"
                      "name: Count\n\tRequired: no\n\n");
    const auto schema = qvtest::RunToolText({"mdb-schema", "-T", "Main", path, "access"});
    ASSERT_TRUE(schema);
    for (const char* column : {"[Index]\t\t\tLong Integer", "[TimeCode]\t\t\tSingle", "[Text]\t\t\tText (255)",
                               "[When]\t\t\tDateTime", "[Note]\t\t\tMemo/Hyperlink"})
        EXPECT_NE(schema->find(column), std::string::npos) << column << "\n" << *schema;
}

// The library's own reading of a Jet file (the connection, over mdbtools)
// takes back what the writer wrote, in the values' types.
TEST(JetWriter, ReadBackThroughTheConnection)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    w.CreateTable("Info", {{"Index", ColumnType::Long, 0, true}, {"FirstName", ColumnType::Text, 255},
                           {"StartPage", ColumnType::Long}, {"Complete", ColumnType::Boolean}},
                  {{"Index", "Index", true, true, true}});
    w.AddRow("Info", {{"FirstName", Variant("Ann")}, {"StartPage", Variant(int32_t(3))}, {"Complete", Variant(true)}});
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);
    ConnectionPtr connection = Connection::Create();
    connection->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    EXPECT_TRUE(connection->IsJetSnapshot());
    RecordsetPtr rs = connection->Execute("SELECT [Index], FirstName, StartPage, Complete FROM Info");
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetValue(0).AsLong(), 1);
    EXPECT_EQ(rs->GetValue(1).AsString(), "Ann");
    EXPECT_EQ(rs->GetValue(2).AsLong(), 3);
    EXPECT_EQ(rs->GetValue(3).Type(), VT_BOOL);
    EXPECT_TRUE(rs->GetValue(3).GetBool());
    connection->Close();
}

// Enough rows for many data pages and an index of more than one level:
// the index pages, decoded from the format's description, hold one entry
// per row in key order, each naming the row that holds its key.
TEST(JetWriter, ManyRowsSpanPagesAndIndexLevels)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    w.CreateTable("Main", {{"Index", ColumnType::Long, 0, true}, {"Text", ColumnType::Text, 255}},
                  {{"Index", "Index", true, true, true}});
    constexpr int kRows = 3000;
    for (int i = 0; i < kRows; ++i)
        w.AddRow("Main", {{"Text", Variant(std::to_string(i + 1) + "    a line of the transcript")}});
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);
    const auto rows = qvtest::RunToolText({"mdb-export", "-H", "-d", "|", path, "Main"});
    ASSERT_TRUE(rows);
    EXPECT_EQ(size_t(std::count(rows->begin(), rows->end(), '\n')), size_t(kRows));
    EXPECT_NE(rows->find("\n3000|\"3000    a line of the transcript\"\n"), std::string::npos);

    const jetpages::File file(qvtest::ReadText(path));
    const uint32_t page = jetpages::TablePage(path, "Main");
    ASSERT_NE(page, 0u);
    const auto table = file.ReadTable(page);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows, uint32_t(kRows));
    // The definition's autonumber is the next number to give, its flag set.
    EXPECT_EQ(file.U32(size_t(page) * jetpages::File::kPage + 20), uint32_t(kRows + 1));
    EXPECT_EQ(file.U8(size_t(page) * jetpages::File::kPage + 24), 1);
    ASSERT_EQ(table->indexes.size(), 1u);
    const jetpages::Index& index = table->indexes[0];
    EXPECT_EQ(index.name, "Index");
    EXPECT_EQ(index.kind, 0x01);           // primary
    EXPECT_EQ(index.flags & 0x09, 0x09);  // unique, required
    EXPECT_EQ(index.columns, std::vector<uint16_t>{0});
    EXPECT_EQ(file.U8(size_t(index.root) * jetpages::File::kPage), 0x03) << "a root above the leaves";
    const auto entries = file.LeafEntries(index);
    ASSERT_EQ(entries.size(), size_t(kRows));
    for (int i = 0; i < kRows; ++i) {
        const jetpages::Entry& e = entries[size_t(i)];
        // 0x7f, then the value big-endian with its sign bit flipped.
        const uint32_t v = uint32_t(i + 1) ^ 0x80000000u;
        const std::string key = {'\x7f', char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        ASSERT_EQ(e.key, key) << i;
        const auto stored = file.Field(*table, table->columns[0], e.page, e.row);
        ASSERT_TRUE(stored) << i;
        ASSERT_EQ(uint32_t(uint8_t((*stored)[0]) | uint8_t((*stored)[1]) << 8), uint32_t(i + 1)) << i;
    }
}

// A unique text index compares without regard to case, as the engine's
// does: a second "EXHIBIT1" is refused with the engine's duplicate-key
// error and the table keeps its rows; the keys of letters and digits are
// those the format's description gives, in order.
TEST(JetWriter, UniqueTextIndexRefusesDuplicates)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    w.CreateTable("DOCUMENTS", {{"Index", ColumnType::Long, 0, true}, {"ID", ColumnType::Text, 255}},
                  {{"Index", "Index", true, true, true}, {"ID", "ID", false, true, true}});
    for (const char* id : {"Exhibit2", "exhibit10", "Exhibit1", "Caf\xe9", "Cafe", "A-1", "A 1"})
        w.AddRow("DOCUMENTS", {{"ID", Variant(id)}});
    try {
        w.AddRow("DOCUMENTS", {{"ID", Variant("EXHIBIT1")}});
        ADD_FAILURE() << "a duplicate was taken";
    } catch (const ComError& e) {
        EXPECT_EQ(e.Error(), DB_E_INTEGRITYVIOLATION);
    }
    EXPECT_THROW(w.AddRow("DOCUMENTS", {{"Index", Variant(int32_t(9))}}), ComError);  // a required key left NULL
    EXPECT_EQ(w.RowCount("DOCUMENTS"), 7);
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);
    const auto exported = qvtest::RunToolText({"mdb-export", "-H", "-d", "|", path, "DOCUMENTS"});
    EXPECT_EQ(exported.value_or(""), "1|\"Exhibit2\"\n2|\"exhibit10\"\n3|\"Exhibit1\"\n4|\"Caf\xc3\xa9\"\n5|\"Cafe\"\n"
                                     "6|\"A-1\"\n7|\"A 1\"\n");

    const jetpages::File file(qvtest::ReadText(path));
    const auto table = file.ReadTable(jetpages::TablePage(path, "DOCUMENTS"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->indexes.size(), 2u);
    const jetpages::Index& id = table->indexes[1];
    EXPECT_EQ(id.name, "ID");
    EXPECT_EQ(id.kind, 0x00);
    EXPECT_EQ(id.flags & 0x09, 0x09);
    EXPECT_EQ(table->columns[1].sortOrder, 0x0409);
    const auto entries = file.LeafEntries(id);
    ASSERT_EQ(entries.size(), 7u);
    std::vector<std::string> order;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto stored = file.Field(*table, table->columns[1], entries[i].page, entries[i].row);
        ASSERT_TRUE(stored);
        const std::string text = jetpages::File::Text(*stored);
        order.push_back(text);
        if (text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
            std::string::npos) {
            EXPECT_EQ(entries[i].key, jetpages::AlphanumericKey(text)) << text;
        }
        if (i > 0) {
            EXPECT_LT(entries[i - 1].key, entries[i].key);
        }
    }
    // Blank and punctuation before letters and digits; the accented
    // letter beside its base letter, after it.
    EXPECT_EQ(order, (std::vector<std::string>{"A 1", "A-1", "Cafe", "Caf\xe9", "Exhibit1", "exhibit10", "Exhibit2"}));
}

// Definitions and values the writer refuses, each with its own code.
TEST(JetWriter, RefusesBadDefinitionsAndValues)
{
    Writer w;
    w.CreateTable("T", {{"Index", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 5}, {"N", ColumnType::Long}}, {});
    struct Case {
        const char* name;
        std::function<void()> call;
        HRESULT code;
    } cases[] = {
        {"table twice", [&] { w.CreateTable("t", {{"A", ColumnType::Long}}, {}); }, E_INVALIDARG},
        {"text size 0", [&] { w.CreateTable("U", {{"A", ColumnType::Text, 0}}, {}); }, E_INVALIDARG},
        {"field twice", [&] { w.CreateTable("V", {{"A", ColumnType::Long}, {"a", ColumnType::Text, 9}}, {}); }, E_INVALIDARG},
        {"index on nothing", [&] { w.CreateTable("W", {{"A", ColumnType::Long}}, {{"B", "B"}}); }, E_INVALIDARG},
        {"unknown table", [&] { w.AddRow("X", {}); }, DB_E_NOTABLE},
        {"unknown field", [&] { w.AddRow("T", {{"Nope", Variant(1)}}); }, adErrItemNotFound},
        {"text into Long", [&] { w.AddRow("T", {{"N", Variant("abc")}}); }, DB_E_CANTCONVERTVALUE},
        {"text too long", [&] { w.AddRow("T", {{"Name", Variant("123456")}}); }, DB_E_DATAOVERFLOW},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "accepted";
        } catch (const ComError& e) {
            EXPECT_EQ(e.Error(), row.code) << e.Description();
        }
    }
    EXPECT_EQ(w.RowCount("T"), 0);
    w.AddRow("T", {{"Name", Variant("12345")}, {"N", Variant(2.0)}});
    EXPECT_EQ(w.RowCount("T"), 1);
}

// A table of more pages than a 64-byte bitmap reaches: its usage map names
// map pages instead, and mdbtools finds every row through it.
TEST(JetWriter, LargeTableUsesMapPages)
{
    if (!HaveMdbTools())
        GTEST_SKIP() << "mdbtools programs missing";
    Writer w;
    std::vector<ColumnDef> columns = {{"Index", ColumnType::Long, 0, true}};
    for (int c = 0; c < 15; ++c)
        columns.push_back({"T" + std::to_string(c), ColumnType::Text, 255});
    w.CreateTable("Wide", columns, {{"Index", "Index", true, true, true}});
    constexpr int kRows = 600;  // one a page
    for (int r = 0; r < kRows; ++r) {
        std::vector<std::pair<std::string, Variant>> row;
        for (int c = 0; c < 15; ++c)
            row.emplace_back("T" + std::to_string(c), Variant(std::string(250, char('a' + c)) + std::to_string(r)));
        w.AddRow("Wide", row);
    }
    qvtest::TempDir dir("jetw-");
    const std::string path = WriteFile(dir, w);
    const jetpages::File file(qvtest::ReadText(path));
    EXPECT_GT(file.PageCount(), 600u);
    const auto exported = qvtest::RunToolText({"mdb-export", "-H", path, "Wide"});
    ASSERT_TRUE(exported);
    EXPECT_EQ(size_t(std::count(exported->begin(), exported->end(), '\n')), size_t(kRows));
    EXPECT_NE(exported->find("\n600,\"" + std::string(250, 'a') + "599\""), std::string::npos);
    // The table's map row is of type 1.
    const uint32_t tdef = jetpages::TablePage(path, "Wide");
    const uint32_t pointer = file.U32(size_t(tdef) * jetpages::File::kPage + 55);
    const size_t mapPage = size_t(pointer >> 8) * jetpages::File::kPage;
    const size_t row = file.U16(mapPage + 14 + 2 * (pointer & 0xff));
    EXPECT_EQ(file.U8(mapPage + row), 0x01);
    EXPECT_EQ(file.U8(size_t(file.U32(mapPage + row + 1)) * jetpages::File::kPage), 0x05);
}

// A file whose catalog or table names a usage map that is not there (the
// fuzzer's find: libmdb follows such a map into a crash) is refused by the
// connection with an error.
TEST(JetWriter, DamagedUsageMapsAreRefused)
{
    Writer w;
    w.CreateTable("Main", {{"Index", ColumnType::Long, 0, true}}, {{"Index", "Index", true, true, true}});
    w.AddRow("Main", {});
    const std::string good = w.Build();
    qvtest::TempDir dir("jetw-");
    struct Case {
        const char* name;
        size_t at;
        char byte;
    } cases[] = {
        {"map page not a data page", 1 * 4096, '\0'},
        {"map row past the page's rows", 1 * 4096 + 12, '\0'},
        {"catalog's map on page 0", 2 * 4096 + 56, '\0'},
        {"table's map past the file", 3 * 4096 + 57, '\x7f'},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::string bad = good;
        bad[row.at] = row.byte;
        const std::string path = dir.Path() + "/bad.mdb";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
        ConnectionPtr connection = Connection::Create();
        EXPECT_THROW(connection->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path), ComError);
    }
}
