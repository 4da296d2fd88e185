/*
 * Runs the two window-owned option records against the settings store of the shared fixture. The
 * tests save with one instance and load into a fresh one, so that the values compared come from
 * the store and not from memory. Some go below the records to check the stored types, to plant
 * unusual values or to make writes fail.
 */
#include "shellbase/txoptions.h"

#include "platform/registry/registry_testing.h"
#include "shell/tests/logwatch.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

namespace reg = platform::registry;

namespace {

using WindowOptions = SettingsTest;

TEST_F(WindowOptions, FirstRunGivesTheDefaults)
{
    // With nothing stored, Load leaves the members as their initialisers set them.
    CTXOptions tx;
    tx.Load();
    EXPECT_TRUE(tx.UseThemeIfPresent);
    EXPECT_EQ(tx.DrawRules, 0);
    EXPECT_EQ(tx.Bolding, 0);
    EXPECT_EQ(tx.CopyNums, 1);
    EXPECT_EQ(tx.CopyCite, 0);
    EXPECT_EQ(tx.ShowTimestamps, 1);
    EXPECT_EQ(tx.UnsavedFlag1, 1);
    EXPECT_EQ(tx.UnsavedFlag2, 1);
    EXPECT_EQ(tx.ColloquyBold, 0);

    CWIOptions wi;
    wi.Load();
    EXPECT_EQ(wi.AutoExclude, 0);
    EXPECT_EQ(wi.DisplayExcludeMsg, 1);
    EXPECT_EQ(wi.DisplayLeft, 0);
    EXPECT_EQ(wi.ExcludeCommon, 1);
    EXPECT_EQ(wi.CommonPath, "");
}

TEST_F(WindowOptions, SaveWritesEveryValueAsItsTypeAndLoadReadsThemBack)
{
    CTXOptions tx;
    // Every value here differs from its default, so one that was not written or not read back
    // would show.
    tx.UseThemeIfPresent = false;
    tx.DrawRules = 1;
    tx.Bolding = 4;
    tx.CopyNums = 0;
    tx.CopyCite = 1;
    tx.ShowTimestamps = 0;
    tx.ColloquyBold = 1;
    ASSERT_TRUE(tx.Save());
    for (const char* name : {"UseThemeIfPresent", "DrawRules", "Bolding", "CopyNums", "CopyCite", "ShowTimestamps"}) {
        SCOPED_TRACE(name);
        const auto raw = RawValue(Full("TranscriptOpt"), name);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->first, reg::REG_DWORD);
    }
    // The unsaved flag is not stored.
    EXPECT_FALSE(RawValue(Full("TranscriptOpt"), "ColloquyBold"));

    CTXOptions back;
    back.Load();
    EXPECT_FALSE(back.UseThemeIfPresent);
    EXPECT_EQ(back.DrawRules, 1);
    EXPECT_EQ(back.Bolding, 4);
    EXPECT_EQ(back.CopyNums, 0);
    EXPECT_EQ(back.CopyCite, 1);
    EXPECT_EQ(back.ShowTimestamps, 0);
    // The saved record held 1; the fresh one keeps its default 0 because this member never reaches
    // the store.
    EXPECT_EQ(back.ColloquyBold, 0);

    CWIOptions wi;
    wi.AutoExclude = 1;
    wi.CommonPath = "/data/common words.txt";
    ASSERT_TRUE(wi.Save());
    EXPECT_EQ(RawValue(Full("WordIndexOpt"), "CommonPath")->first, reg::REG_SZ);
    CWIOptions wiBack;
    wiBack.Load();
    EXPECT_EQ(wiBack.AutoExclude, 1);
    EXPECT_EQ(wiBack.CommonPath, "/data/common words.txt");
}

// A missing value keeps the member; a text too long for its field keeps the
// member too instead of arriving cut.
TEST_F(WindowOptions, MissingOrOverlongValuesKeepTheMember)
{
    {
        NamedSettings probe("WordIndexOpt");
        // 300 characters exceed the field's limit of 260 (kCommonPathChars).
        probe.WriteString("CommonPath", std::string(300, 'x'));
        probe.WriteInt("DisplayLeft", 7);
    }
    CWIOptions wi;
    wi.CommonPath = "kept";
    wi.Load();
    EXPECT_EQ(wi.CommonPath, "kept");
    // An integer is taken as stored, not reduced to 0 or 1. ExcludeCommon, never written here,
    // keeps its default.
    EXPECT_EQ(wi.DisplayLeft, 7);
    EXPECT_EQ(wi.ExcludeCommon, 1);
}

TEST_F(WindowOptions, SetFromTakesTheDisplaySettings)
{
    CTXOptions tx;
    // Null must leave the record untouched, so the default is still there.
    tx.SetFrom(nullptr);
    EXPECT_EQ(tx.Bolding, 0);
    CTXDisplaySettings settings;
    settings.boldingMode = 2;
    settings.showTimestamps = 0;
    settings.colloquyBold = 1;
    settings.flag1 = 0;
    // The largest byte shows that widening to 32 bits keeps it at 255 and does not turn it into
    // -1.
    settings.flag2 = 255;
    tx.SetFrom(&settings);
    EXPECT_EQ(tx.Bolding, 2);
    EXPECT_EQ(tx.ShowTimestamps, 0);
    EXPECT_EQ(tx.ColloquyBold, 1);
    EXPECT_EQ(tx.UnsavedFlag1, 0);
    EXPECT_EQ(tx.UnsavedFlag2, 255);
}

// A write that fails midway keeps every value stored before, and the save
// answers false (it is logged, never shown).
TEST_F(WindowOptions, FailedSaveKeepsTheEarlierValues)
{
    CTXOptions tx;
    tx.DrawRules = 1;
    tx.Bolding = 2;
    ASSERT_TRUE(tx.Save());

    tx.DrawRules = 5;
    tx.Bolding = 6;
    tx.CopyCite = 1;
    // The write breaks at the first statement, or after one or three have gone through. The old
    // values must survive each time, so a save is all or nothing.
    for (int failAfter : {0, 1, 3}) {
        SCOPED_TRACE(failAfter);
        // A new watch per pass ties the message to this pass's save.
        shelltest::LogWatch log;
        reg::testing::FailWriteStatementAfter(failAfter);
        const bool saved = tx.Save();
        // Failing is switched off before any check, so the load below and the next pass start from
        // a working store.
        reg::testing::FailWriteStatementAfter(-1);
        EXPECT_FALSE(saved);
        EXPECT_NE(log.Text().find("Failed to store the settings \"TranscriptOpt\""), std::string::npos);
        CTXOptions back;
        back.Load();
        // The record tx still holds 5 and 6; only the store has the earlier values.
        EXPECT_EQ(back.DrawRules, 1);
        EXPECT_EQ(back.Bolding, 2);
        EXPECT_EQ(back.CopyCite, 0);
    }
}

}  // namespace
