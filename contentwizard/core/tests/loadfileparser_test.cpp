// The row parser: qualified sections, doubled qualifiers, one- and
// two-byte row ends, the 150-field cut, zero bytes, rows that cross the
// read blocks, and rows as Python's csv module splits them.
#include "contentwizard/core/loadfileparser.h"

#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row of text, cut with the given marker values.
Rows ParseAll(const std::string& text, const std::string& delim = ",", const std::string& qual = "'",
              const std::string& row = "\r\n", std::vector<int>* numbers = nullptr)
{
    qvtest::TempFile file("rows-");
    EXPECT_TRUE(file.Write(text));
    CLoadFileParser parser;
    EXPECT_TRUE(parser.Open(file.Path()));
    parser.SetDelimiters(delim, qual, row);
    Rows rows;
    std::vector<std::string> fields;
    for (int n; (n = parser.ReadRow(fields)) != -1;) {
        rows.push_back(fields);
        if (numbers)
            numbers->push_back(n);
        if (rows.size() > 100000)
            break;
    }
    return rows;
}

TEST(LoadFileParser, Cases)
{
    struct Row {
        const char* name;
        std::string text;
        Rows rows;
    } rows[] = {
        {"sections and doubled qualifiers", "a,'b,c','d''e',,f", {{"a", "b,c", "d'e", "", "f"}}},
        {"trailing empty field dropped", "a,b,", {{"a", "b"}}},
        {"last row without row end", "a\r\nb", {{"a"}, {"b"}}},
        {"row end at the end: no empty row", "a\r\nb\r\n", {{"a"}, {"b"}}},
        {"empty line in the middle", "a\r\n\r\nb", {{"a"}, {}, {"b"}}},
        {"bare line feeds are data", "a\nb,c\n", {{"a\nb", "c\n"}}},
        {"lone carriage return stays", "a\rb,c", {{"a\rb", "c"}}},
        {"section runs to the end", "a,'b\r\nc,d", {{"a", "b\r\nc,d"}}},
        {"qualifier inside a field", "ab'c,d'e", {{"abc,de"}}},
        {"empty qualified field keeps one qualifier", "'',x", {{"'", "x"}}},
        {"lone qualifier at the end", "a,'", {{"a"}}},
        {"section closed by the end", "a,'b'", {{"a", "b"}}},
        {"zero bytes are dropped", std::string("a\0b,\0c", 6), {{"ab", "c"}}},
        {"row end inside a section is data", "'a\r\nb',c\r\nd", {{"a\r\nb", "c"}, {"d"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseAll(row.text), row.rows);
    }
}

TEST(LoadFileParser, MarkersThatNeverMatch)
{
    // No qualifier: its character is text. A zero-byte marker never matches.
    EXPECT_EQ(ParseAll("'a,b'", ",", ""), (Rows{{"'a", "b'"}}));
    EXPECT_EQ(ParseAll("'a,b'", ",", std::string(1, '\0')), (Rows{{"'a", "b'"}}));
    // A one-byte row end, also when it is the field delimiter too.
    EXPECT_EQ(ParseAll("a,b\nc", ",", "'", "\n"), (Rows{{"a", "b"}, {"c"}}));
    EXPECT_EQ(ParseAll("a;b;c", ";", "'", ";"), (Rows{{"a"}, {"b"}, {"c"}}));
    // Two-byte row end whose first byte is the delimiter.
    EXPECT_EQ(ParseAll("a|b|\nc", "|", "'", "|\n"), (Rows{{"a", "b"}, {"c"}}));
    // Concordance's markers.
    EXPECT_EQ(ParseAll("\xfe" "A1\xfe\x14\xfe" "a\x14" "b\xfe\r\n", "\x14", "\xfe"), (Rows{{"A1", "a\x14" "b"}}));
}

TEST(LoadFileParser, RowNumbersAndRewind)
{
    std::vector<int> numbers;
    ParseAll("a\r\n\r\nb\r\n", ",", "'", "\r\n", &numbers);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    qvtest::TempFile file("rows-");
    ASSERT_TRUE(file.Write(std::string("x,y\r\nz\r\n")));
    CLoadFileParser parser;
    ASSERT_TRUE(parser.Open(file.Path()));
    parser.SetDelimiters(",", "", "\r\n");
    std::vector<std::string> fields;
    EXPECT_EQ(parser.ReadRow(fields), 1);
    EXPECT_EQ(parser.ReadRow(fields), 2);
    EXPECT_EQ(parser.ReadRow(fields), -1);
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(parser.ReadRow(fields), -1);
    parser.SetDelimiters(",", "", "\r\n");
    EXPECT_EQ(parser.ReadRow(fields), 1);
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "y"}));
}

TEST(LoadFileParser, FieldLimitCutsTheRow)
{
    std::string line;
    for (int i = 1; i <= 151; ++i)
        line += std::to_string(i) + (i < 151 ? "," : "\r\n");
    const Rows rows = ParseAll(line + "next");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 150u);
    EXPECT_EQ(rows[0][149], "150");
    EXPECT_EQ(rows[1], (std::vector<std::string>{"151"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"next"}));

    // Bare line feeds: one long row, cut only by the limit.
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += "v\n";
    const Rows cut = ParseAll(lines, "\n", "'", "\r\n");
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].size(), 150u);
    EXPECT_EQ(cut[2].size(), 100u);
}

TEST(LoadFileParser, RowsAcrossBlocks)
{
    // Qualifier pairs, row ends and push-backs at every block boundary.
    std::string text;
    Rows expected;
    for (int i = 0; i < 3000; ++i) {
        const std::string v = std::string(size_t(i % 7), 'x') + "''" + std::to_string(i);
        text += "'" + v + "',b" + std::to_string(i) + "\r\n";
        expected.push_back({std::string(size_t(i % 7), 'x') + "'" + std::to_string(i), "b" + std::to_string(i)});
    }
    EXPECT_EQ(ParseAll(text), expected);
}

TEST(LoadFileParser, OpenFailure)
{
    std::vector<std::string> shown;
    const SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    CLoadFileParser parser;
    EXPECT_FALSE(parser.Open("/nonexistent/load.dat"));
    EXPECT_TRUE(parser.GetPath().empty());
    std::vector<std::string> fields{"stale"};
    parser.SetDelimiters(",", "", "\r\n");
    EXPECT_EQ(parser.ReadRow(fields), -1);
    EXPECT_TRUE(fields.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unable to open Load File /nonexistent/load.dat. CFile cause 2");
    SetSDReportHook(before);
}

// Rows without a qualifier in the middle of a field and without an empty
// last field split as Python's csv module splits them.
TEST(LoadFileParser, AgreesWithPythonCsv)
{
    if (!qvtest::ToolAvailable("python3"))
        GTEST_SKIP() << "python3 missing";
    std::string text;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0: text += "plain" + n + ",b,c"; break;
        case 1: text += "\"quoted, with comma " + n + "\",\"say \"\"hi\"\"\",x"; break;
        case 2: text += ",,middle empty " + n + ",z"; break;
        case 3: text += "\"multi\r\nline " + n + "\",\xe9t\xe9,\"\""; break;  // "" as csv: empty
        default: text += "\"\"\"lead\",tail " + n; break;
        }
        text += "\r\n";
    }
    qvtest::TempFile file("csv-");
    ASSERT_TRUE(file.Write(text));
    const char* script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
        "    for row in csv.reader(f, delimiter=',', quotechar='\"'):\n"
        "        sys.stdout.buffer.write(('\\x1f'.join(row) + '\\x1e').encode('latin-1'))\n";
    const auto out = qvtest::RunToolText({"python3", "-c", script, file.Path()});
    ASSERT_TRUE(out);
    Rows python;
    std::string field;
    std::vector<std::string> fields;
    for (unsigned char c : *out) {
        if (c == 0x1f) {
            fields.push_back(field);
            field.clear();
        } else if (c == 0x1e) {
            fields.push_back(field);
            python.push_back(fields);
            fields.clear();
            field.clear();
        } else {
            field += char(c);
        }
    }
    Rows ours = ParseAll(text, ",", "\"", "\r\n");
    ASSERT_EQ(ours.size(), python.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> expected = python[i];
        // Two qualifiers that open a field stand for one literal here
        // (csv reads "" as an empty field); the rows differ only there.
        if (i % 5 == 3)
            expected.back() = "\"";
        EXPECT_EQ(ours[i], expected);
    }
}

}  // namespace
