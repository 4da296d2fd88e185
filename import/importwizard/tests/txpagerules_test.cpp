// The window-free rules of the open, properties and summary pages: option
// tables, path texts, titles and names, the summary's columns and the
// messages for refused sources.
#include "import/importwizard/txpagerules.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

STXImportSource Source(const std::string& fileName, const std::string& status = {})
{
    STXImportSource source;
    source.strSourcePath = "/Data/" + fileName;
    source.strFileName = fileName;
    source.strStatus = status;
    return source;
}

// The kind's enabling of the four boxes; an unknown path falls back on
// the filter index (index 3 is kind 2).
TEST(OpenPageRulesTest, OptionEnablingFollowsTheKind)
{
    struct Row {
        int32_t kind;
        bool known, replace, exhibits, annotations, summary;
    };
    const Row rows[] = {
        {0, true, true, true, true, false},    {1, true, false, false, false, false},
        {5, true, false, false, false, false}, {8, true, false, false, false, false},
        {2, true, true, true, false, true},    {3, true, true, true, false, true},
        {16, true, true, true, false, true},   {4, true, true, false, true, false},
        {7, true, true, false, true, false},   {6, true, true, false, true, true},
        {9, false, false, false, false, false}, {-1, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const STXOptionEnabling e = OptionEnablingForKind(row.kind);
        EXPECT_EQ(e.known, row.known);
        EXPECT_EQ(e.replaceText, row.replace);
        EXPECT_EQ(e.importExhibits, row.exhibits);
        EXPECT_EQ(e.importAnnotations, row.annotations);
        EXPECT_EQ(e.importSummary, row.summary);
    }
    EXPECT_EQ(OptionKind(-1, 3), 2);
    EXPECT_EQ(OptionKind(4, 3), 4);
    EXPECT_EQ(OptionKind(-1, 0), -1);
}

TEST(OpenPageRulesTest, DefaultOptionsPerKind)
{
    struct Row {
        int32_t kind;
        STXOpenOptions expected;
    };
    const Row rows[] = {
        {0, {1, 1, 1, 0, 0, 0}}, {1, {1, 0, 0, 0, 0, 0}}, {5, {1, 0, 0, 0, 0, 0}}, {2, {1, 1, 0, 1, 1, 1}},
        {16, {1, 1, 0, 1, 1, 1}}, {4, {1, 0, 1, 0, 0, 0}}, {6, {1, 0, 1, 1, 1, 1}}, {7, {1, 0, 1, 1, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        STXOpenOptions options{0, 1, 0, 0, 0, 0};
        ASSERT_TRUE(SetDefaultOptionsForKind(row.kind, options));
        EXPECT_EQ(options.replaceText, row.expected.replaceText);
        EXPECT_EQ(options.importExhibits, row.expected.importExhibits);
        EXPECT_EQ(options.importAnnotations, row.expected.importAnnotations);
        EXPECT_EQ(options.annotationMode, row.expected.annotationMode);
        EXPECT_EQ(options.importSummary, row.expected.importSummary);
        EXPECT_EQ(options.summaryMode, row.expected.summaryMode);
    }
    STXOpenOptions kept{0, 1, 0, 1, 0, 1};
    EXPECT_FALSE(SetDefaultOptionsForKind(12, kept));
    EXPECT_EQ(kept.importExhibits, 1);
    EXPECT_EQ(kept.annotationMode, 1);
}

// Import sets the four import bits; an update takes what is ticked and
// needs one of text, exhibits or annotations.
TEST(OpenPageRulesTest, OptionFlagsOfTheFirstRecord)
{
    uint32_t flags = kTxImportUpdateMode | kTxImportKeepAnnotations;
    ASSERT_TRUE(OptionFlagsFor(false, {}, flags));
    EXPECT_EQ(flags, kTxImportReplaceText | kTxImportExhibits | kTxImportAnnotations | kTxImportSummary);

    flags = 0;
    ASSERT_TRUE(OptionFlagsFor(true, {0, 0, 1, 0, 1, 1}, flags));
    EXPECT_EQ(flags, kTxImportUpdateMode | kTxImportAnnotations | kTxImportKeepAnnotations | kTxImportSummary);

    flags = 0;
    EXPECT_FALSE(OptionFlagsFor(true, {0, 0, 0, 0, 1, 0}, flags));
}

TEST(OpenPageRulesTest, PathTexts)
{
    struct Row {
        const char* text;
        const char* browse;
    };
    const Row rows[] = {
        {"C:\\", "C:\\"},           {"C:\\data\\", "C:\\data"},  {"/", "/"},
        {"/home/u/docs/", "/home/u/docs"}, {"\"a.ptx\" \"b.ptx\" ", ""}, {"C:\\a.ptx;C:\\b.ptx", "C:\\a.ptx"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BrowseStartText(row.text), row.browse) << row.text;

    EXPECT_EQ(OpenPathForDisplay(""), "");
    EXPECT_EQ(OpenPathForDisplay("C:\\Data"), "C:\\Data\\");
    EXPECT_EQ(OpenPathForDisplay("/home/u/Docs"), "/home/u/Docs/");
    EXPECT_EQ(OpenPathForDisplay("/home/u/Docs/"), "/home/u/Docs/");

    EXPECT_EQ(OpenPathFolderOf("C:\\Data\\\\Sub\\a.ptx"), "C:\\Data\\Sub");
    EXPECT_EQ(OpenPathFolderOf("C:\\a.ptx"), "C:\\");
    EXPECT_EQ(OpenPathFolderOf("/home/u/a.ptx"), "/home/u");
    EXPECT_EQ(OpenPathFolderOf("/a.ptx"), "/");

    std::vector<STXImportSource> three{Source("One.PTX"), Source("two.ptx"), Source("Three.ptf")};
    EXPECT_EQ(PathBoxTextFor(three), "\"One.PTX\" \"two.ptx\" \"Three.ptf\" ");
    EXPECT_EQ(PathBoxTextFor({Source("One.PTX")}), "/Data/One.PTX");
}

// The wizard's filters in the dialog's form, every case of a pattern.
TEST(OpenPageRulesTest, FileDialogFilters)
{
    EXPECT_EQ(FileDialogFilterFrom("Parvex Files (*.exe;*.ptx)|*.exe;*.ptx|Rariduvuv Bundle (Bundle.xml)|Bundle.xml|"
                                   "All Files (*.*)|*.*||"),
              "Parvex Files (*.exe *.EXE *.ptx *.PTX);;Rariduvuv Bundle (Bundle.xml bundle.xml BUNDLE.XML);;"
              "All Files (*)");
    EXPECT_EQ(FileDialogFilterFrom(""), "");
    EXPECT_EQ(FileDialogFilterFrom("Odd|"), "Odd ()");
}

TEST(OpenPageRulesTest, MultipleSelectionByExtension)
{
    EXPECT_TRUE(AllowMultiSelectFor(false, "a.PTX"));
    EXPECT_TRUE(AllowMultiSelectFor(false, ""));
    EXPECT_TRUE(AllowMultiSelectFor(false, "/home/u.v/name"));
    EXPECT_TRUE(AllowMultiSelectFor(false, "x.xml"));
    EXPECT_FALSE(AllowMultiSelectFor(false, "a.txt"));
    EXPECT_FALSE(AllowMultiSelectFor(true, "a.ptx"));
    EXPECT_FALSE(AllowMultiSelectFor(true, ""));
}

TEST(OpenPageRulesTest, InvalidSourceSaysWhy)
{
    qvtest::TempDir dir("rules-");
    qvtest::WriteText(dir.Path() + "/x.bin", std::string("\x01\x02", 2));
    EXPECT_EQ(InvalidSourceText(dir.Path(), "dir"), "The filename entered is a directory");
    EXPECT_EQ(InvalidSourceText(dir.Path() + "/none.ptx", "none.ptx"), "The file does not exist");
    EXPECT_EQ(InvalidSourceText("", ""), "The file does not exist");
    EXPECT_EQ(InvalidSourceText(dir.Path() + "/x.bin", "x.bin"), "The file x.bin is not a valid transcript file.");
}

TEST(PropertiesRulesTest, ComposedTitle)
{
    EXPECT_EQ(ComposeTitle(EWitnessType::kFact, "Jones", "", "2"), "Jones - Vol. 2");
    EXPECT_EQ(ComposeTitle(EWitnessType::kCourt, "Jones", "", "2"), "Vol. 2");
    EXPECT_EQ(ComposeTitle(EWitnessType::kExpert, "Jones", "Mary", ""), "Jones, Mary");
    EXPECT_EQ(ComposeTitle(EWitnessType::kOther, "Jones", "Mary", ""), "");
}

TEST(PropertiesRulesTest, NamesFromTheTitle)
{
    struct Row {
        const char* title;
        const char* last;
        const char* first;
        const char* expectLast;
        const char* expectFirst;
    };
    const Row rows[] = {
        {"Jones, Mary", "", "", "Jones", " Mary"},
        {",,Jones,,Mary", "", "", "Jones", "Mary"},
        {"Jones, Mary", "", "Ann", "Jones", "Ann"},
        {"Jones, Mary", "Smith", "", "Smith", ""},
        {"Transcript", "", "", "", ""},
        {"x", "TRANSCRIPT", "", "", ""},
        {",,,", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        std::string last = row.last;
        std::string first = row.first;
        NamesFromTitle(row.title, last, first);
        EXPECT_EQ(last, row.expectLast);
        EXPECT_EQ(first, row.expectFirst);
    }
}

TEST(PropertiesRulesTest, TypeCodes)
{
    for (EWitnessType type : {EWitnessType::kFact, EWitnessType::kExpert, EWitnessType::kCourt, EWitnessType::kOther})
        EXPECT_EQ(WitnessTypeFromCode(WitnessTypeCode(type)), type);
    EXPECT_EQ(WitnessTypeCode(EWitnessType::kExpert), 3u);
    EXPECT_EQ(WitnessTypeFromCode(0), EWitnessType::kFact);
    EXPECT_EQ(WitnessTypeFromCode(77), EWitnessType::kFact);
    EXPECT_EQ(PackDate(2004, 3, 1), 2004u * 65536u + 3u * 256u + 1u);
}

TEST(SummaryRulesTest, ColumnsFillTheWidth)
{
    const STXSummaryColumns c = SummaryColumnsFor(400);
    EXPECT_EQ(c.file, 190);
    EXPECT_EQ(c.firstPage, 66);
    EXPECT_EQ(c.pages, 51);
    EXPECT_EQ(c.linesPerPage, 93);
    for (int w : {0, 1, 7, 255, 401, 1000}) {
        const STXSummaryColumns x = SummaryColumnsFor(w);
        EXPECT_EQ(x.file + x.firstPage + x.pages + x.linesPerPage, w) << w;
    }
}

// Records that already exist share one message; every other refusal names
// its file and status (a busy case and an unwritten transcript are not
// reported as existing).
TEST(SummaryRulesTest, RefusalMessages)
{
    using Messages = std::vector<std::string>;
    EXPECT_EQ(SummaryRefusalMessages({Source("a.ptx", "ADDITEMEXISTS"), Source("b.ptx"), Source("c.ptx", "ADDITEMEXISTS")},
                                     false, true),
              Messages{"The files a.ptx, c.ptx already exist in the case and cannot be imported again."});
    EXPECT_EQ(SummaryRefusalMessages({Source("a.ptx", "ADDITEMEXISTS")}, false, true),
              Messages{"The file a.ptx already exists in the case and cannot be imported again."});
    EXPECT_EQ(SummaryRefusalMessages({Source("a.ptx", "Operation canceled"), Source("b.ptx", "ADDITEMEXISTS")}, false,
                                     false),
              Messages{"The operation was canceled."});
    EXPECT_EQ(SummaryRefusalMessages({Source("a.ptx", "The transcript is in use.")}, true, false),
              Messages{"The transcript is in use."});
    EXPECT_TRUE(SummaryRefusalMessages({Source("a.ptx"), Source("b.ptx")}, false, true).empty());
    EXPECT_TRUE(SummaryRefusalMessages({}, false, false).empty());

    const Messages mixed = SummaryRefusalMessages(
        {Source("a.ptx", "XERR_DBBUSY"), Source("b.ptx", "ADDITEMEXISTS"), Source("c.ptx", "XERR_FILEGENERIC")}, false,
        true);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0], "The file b.ptx already exists in the case and cannot be imported again.");
    EXPECT_NE(mixed[1].find("a.ptx"), std::string::npos);
    EXPECT_NE(mixed[1].find("XERR_DBBUSY"), std::string::npos);
    EXPECT_EQ(mixed[1].find("already exist"), std::string::npos);
    EXPECT_NE(mixed[2].find("c.ptx"), std::string::npos);
    EXPECT_NE(mixed[2].find("could not be written"), std::string::npos);
}

}  // namespace
