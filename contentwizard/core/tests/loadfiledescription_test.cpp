// The unattended load-file import's description: markers, fallbacks,
// column mappings padded to the first row, and each refusal with its line.
#include "contentwizard/core/loadfiledescription.h"
#include "contentwizard/core/loadfilemgr.h"

#include "base/sdexception.h"
#include "testsupport/files.h"
#include "testsupport/loadfiles.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

using qvtest::DescriptionColumn;

// Gives each test a temporary folder with a one-row load file of four fields, a manager set up
// from the built-in store, and a report hook that collects messages instead of showing them. Tests
// pass descriptions through Apply and then look at the manager's current settings and at the
// collected texts.
class DescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook captures this fixture, so TearDown has to put the earlier one back before the
        // object is gone.
        hookBefore = SetSDReportHook([this](const std::string& text, unsigned) {
            shown.push_back(text);
            return 1;
        });
        loadFile = dir.Path() + "/load.dat";
        description = dir.Path() + "/load.xml";
        // The literals are split because a hex escape takes every hex digit that follows: unsplit,
        // the letters A to D would become part of the escape before them.
        qvtest::WriteText(loadFile, "\xfe" "A\xfe\x14\xfe" "B\xfe\x14\xfe" "C\xfe\x14\xfe" "D\xfe\r\n");
        CLoadFileDataStore store;
        mgr.Init(store, nullptr);
    }
    void TearDown() override { SetSDReportHook(hookBefore); }

    // Overwrites the description file on each call, so one test can apply several in turn to the
    // same manager. In these tests 1 means applied and 0 refused.
    int Apply(const std::string& xml)
    {
        qvtest::WriteText(description, xml);
        return ApplyLoadFileDescription(mgr, loadFile.c_str(), description.c_str());
    }

    qvtest::TempDir dir;
    std::string loadFile, description;
    CLoadFileMgr mgr;
    std::vector<std::string> shown;
    SDReportHook hookBefore;
};

TEST_F(DescriptionTest, SetsTheCurrentSettings)
{
    // Starts from another kind, so the check for "Custom" below shows that applying a description
    // switches the kind.
    mgr.SelectLSP("Concordance");
    ASSERT_EQ(Apply(qvtest::LoadFileDescriptionXml("[20]", "[254]", "{newline}", true,
                                                   {{"Bates Start", false, ""},
                                                    {"", true, "notempty"},
                                                    {"File Path and Name", false, "FieldChanges"}})),
              1);
    EXPECT_EQ(mgr.GetLoadFilePath(), loadFile);
    EXPECT_EQ(mgr.GetCurrentLSPName(), "Custom");
    const CLoadFileSettings& s = mgr.GetCurrentSettings();
    EXPECT_EQ(s.m_fieldDelimiter.GetValue(), "\x14");
    EXPECT_EQ(s.m_textQualifier.GetValue(), "\xfe");
    EXPECT_EQ(s.m_rowDelimiter.GetValue(), "\r\n");
    EXPECT_TRUE(s.m_firstRowHasNames);
    // Three described columns, padded with "[none]" to the first row's four.
    ASSERT_EQ(s.m_columnMappings.size(), 4u);
    EXPECT_EQ(s.m_columnMappings[0].m_name, "Bates Start");
    EXPECT_EQ(s.m_columnMappings[1].m_name, "[none]");
    EXPECT_TRUE(s.m_columnMappings[1].m_skip);
    // The texts for a new document become numbers: "notempty" gives 1 here and "FieldChanges"
    // gives 2 in the next column.
    EXPECT_EQ(s.m_columnMappings[1].m_newDocMode, 1);
    EXPECT_EQ(s.m_columnMappings[2].m_newDocMode, 2);
    EXPECT_EQ(s.m_columnMappings[3], CLoadFileColumnMapping());
    EXPECT_TRUE(shown.empty());
}

TEST_F(DescriptionTest, FallbacksAndMoreColumnsThanFields)
{
    std::vector<DescriptionColumn> six(6, DescriptionColumn{"Title", false, ""});
    ASSERT_EQ(Apply(qvtest::LoadFileDescriptionXml("", "", "", false, six)), 1);
    const CLoadFileSettings& s = mgr.GetCurrentSettings();
    EXPECT_EQ(s.m_fieldDelimiter.GetDisplayText(), "{space}");
    EXPECT_EQ(s.m_textQualifier.GetDisplayText(), "\"");
    EXPECT_EQ(s.m_rowDelimiter.GetDisplayText(), "{newline}");
    EXPECT_FALSE(s.m_firstRowHasNames);
    // With {space} as delimiter the fixture's row is a single field, as it holds no space. Six
    // columns are described, and none is cut off to match.
    EXPECT_EQ(s.m_columnMappings.size(), 6u);

    // An empty load file is usable too.
    qvtest::WriteText(loadFile, "");
    EXPECT_EQ(Apply(qvtest::LoadFileDescriptionXml(",", "\"", "{newline}", false, {})), 1);
    // Neither a described column nor a first row exists, so there is nothing to pad.
    EXPECT_TRUE(mgr.GetCurrentSettings().m_columnMappings.empty());
}

TEST_F(DescriptionTest, Refusals)
{
    struct Row {
        const char* name;
        std::string xml;
        // Only a part of the log text has to match, which lets the last row leave out what follows
        // the fixed words.
        const char* line;
    } rows[] = {
        {"two ordinary characters", qvtest::LoadFileDescriptionXml("ab", "\"", "", false, {}),
         "Invalid field delimiter ab specified in load file description."},
        {"two groups", qvtest::LoadFileDescriptionXml(",", "[13][10]", "", false, {}),
         "Invalid text qualifier [13][10] specified in load file description."},
        {"row delimiter", qvtest::LoadFileDescriptionXml(",", "\"", "{NewLine}", true, {}),
         "Invalid row delimiter {NewLine} specified in load file description."},
        {"no configuration", "<Root><Other/></Root>", "Unable to locate configuration in load file description."},
        {"not XML", "<Root><LoadFileConfig", "Unable to open load file description file "},
    };
    // All rows share one manager, so settings accepted in one row are still there for the check
    // after the loop.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::LogWatch log(0);
        EXPECT_EQ(Apply(row.xml), 0);
        EXPECT_NE(log.Text().find(row.line), std::string::npos) << log.Text();
    }
    // What was valid before the refusal stays: the field delimiter and the
    // qualifier, and the flag stored before the row delimiter.
    EXPECT_EQ(mgr.GetCurrentSettings().m_fieldDelimiter.GetDisplayText(), ",");
    // Refusals are written to the log only; nothing reaches the report hook.
    EXPECT_TRUE(shown.empty());
}

TEST_F(DescriptionTest, MissingLoadFile)
{
    qvtest::WriteText(description, qvtest::LoadFileDescriptionXml(",", "\"", "", false, {}));
    const std::string missing = dir.Path() + "/missing.dat";
    // Called directly because Apply would pass the fixture's load file, which exists.
    EXPECT_EQ(ApplyLoadFileDescription(mgr, missing.c_str(), description.c_str()), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unable to open Load File " + missing + ". CFile cause 2");
    // The load file is good this time, so the 0 comes from the null description path.
    EXPECT_EQ(ApplyLoadFileDescription(mgr, loadFile.c_str(), nullptr), 0);
}

}  // namespace
