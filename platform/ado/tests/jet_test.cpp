// Jet files loaded read-only through mdbtools, compared with what mdb-export
// prints for the same files.
#include "platform/ado/ado.h"

#include "platform/codepage/codepage.h"
#include "testsupport/tool.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace ado;

namespace {

// The Jet files made by other programs (testsupport/data/jet).
const std::string kJetFolder = QV_JET_TEST_DATA "/";

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == sep) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

class JetTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string source = kJetFolder + GetParam();
        m_original = qvtest::ReadText(source);
        ASSERT_FALSE(m_original.empty()) << "test file missing: " << source;
        m_path = m_dir.Path() + "/" + GetParam();
        std::ofstream(m_path, std::ios::binary) << m_original;
    }

    qvtest::TempDir m_dir{"jettest-"};
    std::string m_path;
    std::string m_original;
};

}  // namespace

TEST_P(JetTest, TablesMatchMdbExport) {
    if (!qvtest::ToolAvailable("mdb-export") || !qvtest::ToolAvailable("mdb-tables"))
        GTEST_SKIP() << "mdbtools programs missing";
    auto conn = Connection::Create();
    conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_path + ";User Id=admin;Password=");
    EXPECT_TRUE(conn->IsJetSnapshot());

    auto tables = qvtest::RunToolText({"mdb-tables", "-1", m_path});
    ASSERT_TRUE(tables);
    std::vector<std::string> expected;
    for (const auto& line : Split(*tables, '\n'))
        if (!line.empty())
            expected.push_back(line);
    RecordsetPtr list = conn->Execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> loaded;
    for (; !list->IsEOF(); list->MoveNext())
        loaded.push_back(codepage::ToUtf8(codepage::CodePage::Ansi1252, list->GetValue(0).GetText()));
    ASSERT_EQ(loaded, expected);

    size_t compared = 0;
    for (const std::string& table : expected) {
        auto exported = qvtest::RunToolText(
            {"mdb-export", "-H", "-Q", "-d", "\x1f", "-R", "\x1e", "-T", "%Y-%m-%d %H:%M:%S", "-b", "strip", m_path, table});
        ASSERT_TRUE(exported) << table;
        std::vector<std::string> rows = Split(*exported, '\x1e');
        if (!rows.empty() && rows.back().empty())
            rows.pop_back();
        const std::string ansiTable = codepage::FromUtf8(codepage::CodePage::Ansi1252, table);
        RecordsetPtr rs = Recordset::Create();
        rs->Open("SELECT * FROM " + conn->GetDialect().QuoteIdentifier(ansiTable) + " ORDER BY rowid", conn);
        ASSERT_EQ(static_cast<size_t>(rs->GetRecordCount()), rows.size()) << table;
        for (size_t r = 0; r < rows.size(); ++r, rs->MoveNext()) {
            const std::vector<std::string> fields = Split(rows[r], '\x1f');
            ASSERT_EQ(fields.size(), static_cast<size_t>(rs->FieldCount())) << table << " row " << r;
            for (int32_t c = 0; c < rs->FieldCount(); ++c) {
                const FieldInfo& info = rs->GetFieldInfo(c);
                const Variant& v = rs->GetValue(c);
                const std::string& text = fields[static_cast<size_t>(c)];
                const std::string where = table + " row " + std::to_string(r) + " column " + info.name;
                if (info.type == adLongVarBinary)
                    continue;  // exported stripped
                ++compared;
                if (v.IsNull()) {
                    EXPECT_EQ(text, "") << where;
                } else if (info.type == adBoolean) {
                    EXPECT_EQ(text, v.GetBool() ? "1" : "0") << where;
                } else if (info.type == adInteger) {
                    EXPECT_EQ(text, v.AsString()) << where;
                } else if (info.type == adDouble) {
                    const double e = std::strtod(text.c_str(), nullptr);
                    EXPECT_NEAR(v.AsDouble(), e, 1e-9 * std::max(1.0, std::fabs(e))) << where;
                } else if (info.type == adDate) {
                    ASSERT_EQ(v.Type(), VT_DATE) << where;
                    double d = 0;
                    // mdb-export's text form breaks outside 1900..9999 ("1900-01-00").
                    if (OleDateFromText(text, &d)) {
                        EXPECT_EQ(text, v.AsString()) << where;
                    }
                } else {
                    EXPECT_EQ(text, codepage::ToUtf8(codepage::CodePage::Ansi1252, v.AsString())) << where;
                }
            }
        }
    }
    EXPECT_GT(compared, 0u);
    conn->Close();
}

TEST_P(JetTest, FileIsNeverWritten) {
    auto conn = Connection::Create();
    conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_path);
    RecordsetPtr list = conn->Execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid LIMIT 1");
    const std::string table = conn->GetDialect().QuoteIdentifier(list->GetValue(0).GetText());
    // A write is refused, never answered with success and then lost.
    EXPECT_THROW(conn->Execute("DELETE FROM " + table, nullptr, adExecuteNoRecords), ComError);
    conn->Close();
    EXPECT_EQ(qvtest::ReadText(m_path), m_original);
    conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + m_path);
    EXPECT_GT(conn->Execute("SELECT count(*) FROM " + table)->GetValue(0).GetI4(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, JetTest, ::testing::Values("nwind.mdb", "DateTestDatabase.mdb"),
                         [](const auto& info) { return info.param == "nwind.mdb" ? "Jet3" : "Jet4"; });

TEST(JetFormat, DetectedByHeader) {
    EXPECT_EQ(DetectFileFormat(kJetFolder + "nwind.mdb"), "Jet3");
    EXPECT_EQ(DetectFileFormat(kJetFolder + "DateTestDatabase.mdb"), "Jet4");
    EXPECT_EQ(DetectFileFormat("/nonexistent"), "");
}

TEST(JetFormat, DatesOutsideMdbExportsRangeAreRead) {
    const std::string original = qvtest::ReadText(kJetFolder + "DateTestDatabase.mdb");
    ASSERT_FALSE(original.empty()) << "test file missing";
    qvtest::TempDir dir("jettest-");
    const std::string path = dir.Path() + "/d.mdb";
    std::ofstream(path, std::ios::binary) << original;
    auto conn = Connection::Create();
    conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    RecordsetPtr rs = conn->Execute("SELECT DateTimeCol, ShortTextCol FROM DateTest WHERE IDCol = 2");
    ASSERT_EQ(rs->GetRecordCount(), 1);
    EXPECT_EQ(rs->GetValue(0).Type(), VT_DATE);
    EXPECT_EQ(rs->GetValue(0).AsString().substr(0, 4), "9999");
}
