/*
 * Runs CDgstPrintSettings against registry values, checking its defaults, its choice of key, its
 * round trip and its failures. A typical test sets fields, calls Save, then reads the raw bytes
 * back through Dword or RawValue, so a value name or type that changed in both Save and Load would
 * still be caught. Others plant raw values with SetDword or SetRaw and look at what Load makes of
 * them. The flags on the object select the key, so they have to be set before Save or Load is
 * called.
 */
#include "caselib/reports/dgstprintsettings.h"

#include "platform/registry/registry_testing.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace reg = platform::registry;

namespace {

class DigestSettingsTest : public SettingsTest {
protected:
    static std::optional<uint32_t> Dword(const std::string& key, const std::string& name)
    {
        // A missing value, another type and a wrong size all give nullopt, so a comparison with a
        // number fails for each of them.
        const auto raw = RawValue(Full(key), name);
        if (!raw || raw->first != reg::REG_DWORD || raw->second.size() != 4)
            return std::nullopt;
        const auto& b = raw->second;
        // Bytes are stored lowest first: 7 is 7, 0, 0, 0. The top byte is cast before the shift
        // because a promoted int would run into its sign bit from 0x80 up.
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    static void SetDword(const std::string& key, const std::string& name, uint32_t v)
    {
        SetRaw(Full(key), name, reg::REG_DWORD,
               {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)});
    }
};

TEST_F(DigestSettingsTest, FreshSettingsLoadTheDefaults)
{
    CDgstPrintSettings s;
    s.Load();
    EXPECT_EQ(s.GetName(), "No Theme");
    EXPECT_EQ(s.nReportType, 2);
    EXPECT_TRUE(s.strSearchTerm.empty());
    EXPECT_EQ(s.nSearchQAPairs, 3);
    EXPECT_EQ(s.nSearchLineLimit, 20);
    EXPECT_TRUE(s.bSearchEntireHighlight && s.bSearchUseLineLimit && s.bSearchUseQAPairs && s.bIncludeAnnots);
    EXPECT_FALSE(s.bSearchEntirePage || s.bSearchAdditionalPixels);
    EXPECT_EQ(s.nSearchPixelsX, 4000);
    EXPECT_EQ(s.nSearchPixelsY, 1000);
    EXPECT_EQ(s.nAnnotQAPairs, 1);
    EXPECT_EQ(s.nAnnotLineLimit, 10);
    EXPECT_TRUE(s.bAnnotEntireHighlight && s.bAnnotUseLineLimit && s.bAnnotUseQAPairs);
    EXPECT_FALSE(s.bAnnotEntirePage || s.bAnnotEntirePage2 || s.bAnnotAdditionalPixels || s.bDigestReadOnly);
    EXPECT_EQ(s.nAnnotPixelsX, 4000);
    EXPECT_EQ(s.nAnnotPixelsY, 1000);
    EXPECT_EQ(s.nFollowUp, 0);
    EXPECT_EQ(s.nOnlyNonEmptyNotes, 0);
    EXPECT_EQ(s.nAttachMode, 1);
    EXPECT_EQ(s.nGroupBy, 1);
    EXPECT_EQ(s.nCustomize, 0);
    EXPECT_EQ(s.nDisablePreview, 0);
    EXPECT_EQ(s.nLeftMargin, 500);
}

TEST_F(DigestSettingsTest, TheFlagsChooseTheKey)
{
    CDgstPrintSettings s;
    EXPECT_EQ(s.GetKeyName(), "DigestReportSettings");
    s.bUsers = true;
    EXPECT_EQ(s.GetKeyName(), "DigestReportUsers");
    // bUsers is still true here, so this shows that bCodes takes precedence.
    s.bCodes = true;
    EXPECT_EQ(s.GetKeyName(), "DigestReportCodes");

    s.bCodes = false;
    s.nGroupBy = 4;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(Dword("DigestReportUsers", "GroupBy"), 4u);
    // Tests presence, not the number: a stored 0 would also fail this check.
    EXPECT_FALSE(Dword("DigestReportSettings", "GroupBy"));
    SetDword("DigestReportSettings", "GroupBy", 9);
    CDgstPrintSettings users;
    users.bUsers = true;
    users.Load();
    EXPECT_EQ(users.nGroupBy, 4);
    // The same object loads again from the other key, 9 replacing the 4 it held, so the key is
    // worked out at each Load.
    users.bUsers = false;
    users.Load();
    EXPECT_EQ(users.nGroupBy, 9);
}

TEST_F(DigestSettingsTest, SaveWritesEveryValueAndTheBaseLayoutBesideThem)
{
    CDgstPrintSettings s;
    s.strSearchTerm = "contract";
    s.strCommentText = "see notes";
    s.nSearchLineLimit = 7;
    s.bAnnotEntirePage2 = true;
    s.nAnnotPixelsY = 123;
    s.nLeftMargin = 750;
    ASSERT_TRUE(s.Save());
    const std::string key = "DigestReportSettings";
    EXPECT_EQ(Dword(key, "LineLimit (Search)"), 7u);
    // The two names differ only by a space: the spaced one belongs to bAnnotEntirePage2, the other
    // to bAnnotEntirePage.
    EXPECT_EQ(Dword(key, "Entire Page (Annot)"), 1u);
    EXPECT_EQ(Dword(key, "EntirePage (Annot)"), 0u);
    EXPECT_EQ(Dword(key, "PixelsY (Annot)"), 123u);
    EXPECT_EQ(Dword(key, "ReadOnly"), 0u);
    EXPECT_EQ(Dword(key, "DisablePreview"), 0u);
    const auto term = RawValue(Full(key), "SearchTerm");
    ASSERT_TRUE(term);
    EXPECT_EQ(term->first, reg::REG_SZ);
    // The stored text includes its terminating null, eight letters plus one byte. The explicit
    // length keeps that null in the expected string.
    EXPECT_EQ(std::string(term->second.begin(), term->second.end()), std::string("contract\0", 9));

    CDgstPrintSettings back;
    back.Load();
    EXPECT_EQ(back.strSearchTerm, "contract");
    EXPECT_EQ(back.strCommentText, "see notes");
    EXPECT_EQ(back.nSearchLineLimit, 7);
    EXPECT_TRUE(back.bAnnotEntirePage2);
    EXPECT_EQ(back.nAnnotPixelsY, 123);
    EXPECT_EQ(back.nLeftMargin, 750);
}

TEST_F(DigestSettingsTest, TheTwoEntirePageValuesAreSeparate)
{
    SetDword("DigestReportSettings", "Entire Page (Annot)", 1);
    CDgstPrintSettings a;
    a.Load();
    EXPECT_TRUE(a.bAnnotEntirePage2);
    EXPECT_FALSE(a.bAnnotEntirePage);
    // The first value is cleared so that only the unspaced name can set a flag in the second load.
    SetDword("DigestReportSettings", "Entire Page (Annot)", 0);
    SetDword("DigestReportSettings", "EntirePage (Annot)", 1);
    CDgstPrintSettings b;
    b.Load();
    EXPECT_TRUE(b.bAnnotEntirePage);
    EXPECT_FALSE(b.bAnnotEntirePage2);
}

TEST_F(DigestSettingsTest, LongTextsKeepTheCurrentValue)
{
    // 256 bytes with no terminator; Load leaves the field as it was instead of cutting the text
    // short.
    SetRaw(Full("DigestReportSettings"), "SearchTerm", reg::REG_SZ, std::vector<uint8_t>(256, 'a'));
    CDgstPrintSettings s;
    s.strSearchTerm = "kept";
    s.Load();
    EXPECT_EQ(s.strSearchTerm, "kept");
}

TEST_F(DigestSettingsTest, FailedSaveAnswersFalseAndStoresNothing)
{
    CDgstPrintSettings s;
    s.nGroupBy = 3;
    reg::testing::FailWriteStatementAfter(20);
    const bool saved = s.Save();
    // Reset before the checks, so that the second Save below fails because of bReadOnly and not
    // this hook.
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(saved);
    // Passes if the key is absent or if it exists without LeftMargin; an empty key left behind is
    // accepted.
    EXPECT_FALSE(KeyExists(Full("DigestReportSettings")) && Dword("DigestReportSettings", "LeftMargin"));
    EXPECT_FALSE(Dword("DigestReportSettings", "GroupBy"));

    s.bReadOnly = true;
    EXPECT_FALSE(s.Save());
    EXPECT_FALSE(Dword("DigestReportSettings", "GroupBy"));
}

}  // namespace
