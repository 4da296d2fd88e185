// Markers (texts to bytes, what a delimiter box accepts), the built-in
// store and the manager's kinds, lists and file filter.
#include "contentwizard/core/loadfiledatastore.h"
#include "contentwizard/core/loadfilemarker.h"
#include "contentwizard/core/loadfilemgr.h"

#include "base/sdexception.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

// Runs the conversion from marker text to bytes over names, bracketed numbers and malformed texts.
// A bracketed number gives one byte, so [300] becomes 300 - 256 = 44, the comma, and [-1] becomes
// 255. Text that does not parse as a whole stands for itself.
TEST(LoadFileMarker, TextToBytes)
{
    struct Row {
        const char* text;
        // A std::string rather than a C string, since "[0]" gives one zero byte and "{none}" gives
        // no byte at all; a C string could not tell the two apart.
        std::string value;
    } rows[] = {
        {"{space}", " "},
        {"{tab}", "\t"},
        {"{none}", ""},
        {"{newline}", "\r\n"},
        {"[9]", "\t"},
        {"[20]", "\x14"},
        {"[254]", "\xfe"},
        {"[0]", std::string(1, '\0')},  // a zero byte: never matches in the parser
        {"[300]", ","},                 // low eight bits
        {"[ 44]", ","},                 // blanks before the number, as atoi
        {"[-1]", "\xff"},
        {"[x]", std::string(1, '\0')},  // no digits count as 0
        {"[13][10]", "\r\n"},           // two groups from a list or a kind
        {"[]", "[]"},                   // malformed: the text itself
        {"[x", "[x"},
        {"[13]x", "[13]x"},
        {"[13][10]x", "[13][10]x"},
        {"[", "["},
        {"|", "|"},
        {"ab", "ab"},
        {"{Space}", "{Space}"},  // names are exact
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CLoadFileMarker marker(row.text);
        EXPECT_EQ(marker.GetValue(), row.value);
        // The display text stays as it was typed, even where the value was reduced to eight bits.
        EXPECT_EQ(marker.GetDisplayText(), row.text);
    }
}

// A malformed bracket text is still usable as a literal, but it leaves a warning in the log that
// quotes the whole text.
TEST(LoadFileMarker, MalformedBracketWarns)
{
    qvtest::LogWatch log(2);
    EXPECT_EQ(CLoadFileMarker("[]").GetValue(), "[]");
    EXPECT_EQ(CLoadFileMarker("[5]junk").GetValue(), "[5]junk");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Unexpected error parsing marker: []"), std::string::npos) << text;
    EXPECT_NE(text.find("Unexpected error parsing marker: [5]junk"), std::string::npos) << text;
}

// The check for a box is stricter than the conversion: "[13][10]" converts to two bytes and a
// number after a blank converts too, yet both forms are refused here. "{none}" is accepted
// although its value is empty, while an empty text is not.
TEST(LoadFileMarker, WhatABoxAccepts)
{
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"", false},         {",", true},        {"{tab}", true},      {"{none}", true},   {"{newline}", true},
        {"[9]", true},       {"[20]", true},     {"[254]", true},      {"[1000]", false},  {"[]", false},
        {"[2", false},       {"[a]", false},     {"ab", false},        {"{Space}", false}, {"[13][10]", false},
        {"[ 9]", false},     {"\xfe", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CLoadFileMarker::IsValid(row.text), row.valid);
    }
}

TEST(LoadFileDataStore, BuiltInKinds)
{
    CLoadFileDataStore store;
    // Starts with two entries to show that the call replaces the contents; appending would give
    // nine.
    std::vector<CLSPDataStore> kinds(2);
    store.GetLSPData(kinds);
    // An assertion that stops the test, because the loop below indexes seven entries.
    ASSERT_EQ(kinds.size(), 7u);
    ASSERT_EQ(CLoadFileDataStore::k_arrLSPDataStoreSize, 7);
    const char* names[] = {"CaseCentral", "Concordance", "Custom", "Lextranet", "Summation", "IPRO", "Opticon"};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(kinds[i].m_name, names[i]);
        EXPECT_EQ(kinds[i].m_rowDelim, "{newline}");
        EXPECT_EQ(kinds[i].m_firstRowHasNames, 0);
        // The file page tells the kind from the filter's first word.
        if (kinds[i].m_name != "Custom") {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            EXPECT_EQ(kinds[i].m_fileFilter.rfind(kinds[i].m_name + " ", 0), 0u);
        }
    }
    EXPECT_EQ(kinds[1].m_fieldDelim, "[20]");
    EXPECT_EQ(kinds[1].m_textQual, "[254]");
    EXPECT_EQ(kinds[5].m_columnMappings, "[none],[none],%[none],[none],File Path and Name");
    EXPECT_EQ(store.AddCustomFieldDelim("#"), "");

    const CLSPDataStore fresh;
    EXPECT_EQ(fresh.m_fieldDelim, ",");
    EXPECT_EQ(fresh.m_textQual, "{none}");
    EXPECT_EQ(fresh.m_fileFilter, "All Files (*.*)|*.*");
}

// Checks what the manager derives from the built-in store. Names and markers come out in byte
// order whatever the store's order, so IPRO moves ahead of Lextranet and "{tab}" stands before
// "|".
TEST(LoadFileMgr, BuiltInLists)
{
    CLoadFileDataStore store;
    CLoadFileMgr mgr;
    mgr.Init(store, nullptr);
    std::vector<std::string> list;
    mgr.GetLSPNames(list);
    EXPECT_EQ(list, (std::vector<std::string>{"CaseCentral", "Concordance", "Custom", "IPRO", "Lextranet",
                                              "Opticon", "Summation"}));
    // Without any selection the current kind is the first of the sorted names.
    EXPECT_EQ(mgr.GetCurrentLSPName(), "CaseCentral");
    mgr.GetFieldDelims(list);
    EXPECT_EQ(list, (std::vector<std::string>{",", ";", "{space}", "{tab}", "|"}));
    mgr.GetTextQuals(list);
    EXPECT_EQ(list, (std::vector<std::string>{"\"", "'", "{none}"}));
    mgr.GetRowDelims(list);
    EXPECT_EQ(list, (std::vector<std::string>{"{newline}"}));
    EXPECT_EQ(mgr.GetFieldMappingNames().size(), 12u);
    EXPECT_EQ(mgr.GetFieldMappingNames()[9], "File Path and Name");
    // The entry for all files leads, outside the name order, and Custom has no entry under its own
    // name. Every pair ends with a bar, the last one too.
    EXPECT_EQ(mgr.GetFileFilter(),
              "All Files (*.*)|*.*|CaseCentral ASCII Load File(*.txt)|*.txt|Concordance ASCII Load File(*.dat)|*.dat|"
              "IPRO ASCII Load File(*.lfp)|*.lfp|Lextranet ASCII Load File(*.txt)|*.txt|"
              "Opticon ASCII Load File(*.opt)|*.opt|Summation ASCII Load File(*.txt)|*.txt|");

    CLoadFileSettings ipro;
    ASSERT_TRUE(mgr.GetLSPSettings("IPRO", ipro));
    ASSERT_EQ(ipro.m_columnMappings.size(), 5u);
    // The third mapping of this kind is written "%[none]": the percent sign is taken off the name
    // and sets the mode to 1.
    EXPECT_EQ(ipro.m_columnMappings[2].m_newDocMode, 1);
    EXPECT_EQ(ipro.m_columnMappings[2].m_name, "[none]");
    EXPECT_EQ(ipro.m_columnMappings[4].m_name, "File Path and Name");
    CLoadFileSettings concordance;
    ASSERT_TRUE(mgr.GetLSPSettings("Concordance", concordance));
    EXPECT_EQ(concordance.m_fieldDelimiter.GetValue(), "\x14");
    EXPECT_EQ(concordance.m_textQualifier.GetValue(), "\xfe");
    EXPECT_FALSE(mgr.GetLSPSettings("Ringtail", concordance));

    mgr.SelectLSP("Opticon");
    EXPECT_EQ(mgr.GetCurrentLSPName(), "Opticon");
    // An empty name selects Custom; it does not keep Opticon.
    mgr.SelectLSP("");
    EXPECT_EQ(mgr.GetCurrentLSPName(), "Custom");
}

// A host's store: custom lists that repeat defaults, a kind given twice
// with both new-document prefixes, or no kinds at all.
class HostStore : public CLoadFileDataStore {
public:
    // Set by the test to make the next Init find an empty list of kinds.
    bool noKinds = false;
    // Uneven blanks separate the entries, and the comma repeats a default, so both splitting and
    // duplicates are exercised.
    std::string GetCustomFieldDelims() override { return "  #  ,  [13][10] "; }
    std::string GetCustomTextQuals() override { return "~ "; }
    // The empty pieces at both ends and in the middle must not turn into names.
    std::string GetFieldMappings() override { return ",Title,,Author,"; }
    void GetLSPData(std::vector<CLSPDataStore>& kinds) override
    {
        kinds.clear();
        if (noKinds)
            return;
        kinds.emplace_back("Mine", ",", "\"", "{newline}", "Mine Load File(*.mine)|*.mine", 0, "Title,%Author");
        // The same name again with other markers: the later markers and flag win, while the
        // mappings of both entries are kept.
        kinds.emplace_back("Mine", "|", "^", "[13]", "Mine Load File(*.mine)|*.mine", 1, "*Date,%*Type");
    }
};

TEST(LoadFileMgr, HostStore)
{
    HostStore store;
    CLoadFileMgr mgr;
    mgr.Init(store, nullptr);
    std::vector<std::string> list;
    mgr.GetFieldDelims(list);
    // "," once; the two-group text is listed, though no box accepts it.
    EXPECT_EQ(list, (std::vector<std::string>{"#", ",", ";", "[13][10]", "{space}", "{tab}", "|"}));
    mgr.GetTextQuals(list);
    EXPECT_EQ(list, (std::vector<std::string>{"\"", "'", "{none}", "~"}));
    // The host's names replace the twelve built-in ones and keep the order given, unlike the
    // marker lists.
    EXPECT_EQ(mgr.GetFieldMappingNames(), (std::vector<std::string>{"Title", "Author"}));

    mgr.GetLSPNames(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Mine"}));
    CLoadFileSettings mine;
    ASSERT_TRUE(mgr.GetLSPSettings("Mine", mine));
    EXPECT_EQ(mine.m_fieldDelimiter.GetDisplayText(), "|");
    EXPECT_EQ(mine.m_rowDelimiter.GetValue(), "\r");
    EXPECT_TRUE(mine.m_firstRowHasNames);
    ASSERT_EQ(mine.m_columnMappings.size(), 4u);
    // The two mapping texts are joined in order. No prefix gives 0, a percent sign 1 and a star 2;
    // with both, as in "%*Type", the star decides.
    const std::pair<const char*, int> expected[] = {{"Title", 0}, {"Author", 1}, {"Date", 2}, {"Type", 2}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mine.m_columnMappings[i].m_name, expected[i].first);
        EXPECT_EQ(mine.m_columnMappings[i].m_newDocMode, expected[i].second);
    }
    // The kind was given twice, yet its filter appears once.
    EXPECT_EQ(mgr.GetFileFilter(), "Mine Load File(*.mine)|*.mine|");

    store.noKinds = true;
    // A second Init on the same manager must drop the earlier kind; with none supplied, Custom
    // alone stands in, along with the filter for all files.
    mgr.Init(store, nullptr);
    mgr.GetLSPNames(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Custom"}));
    EXPECT_EQ(mgr.GetCurrentLSPName(), "Custom");
    EXPECT_EQ(mgr.GetFileFilter(), "All Files (*.*)|*.*|");
}

// Setting the load file works here on a manager that was never given a store. A failure leaves the
// path empty and reports one message through the hook.
TEST(LoadFileMgr, SetLoadFile)
{
    std::vector<std::string> shown;
    const SDReportHook before = SetSDReportHook([&](const std::string& text, unsigned) {
        shown.push_back(text);
        return 1;
    });
    qvtest::TempDir dir;
    CLoadFileMgr mgr;
    const std::string missing = dir.Path() + "/none.dat";
    EXPECT_FALSE(mgr.SetLoadFile(missing));
    EXPECT_TRUE(mgr.GetLoadFilePath().empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Unable to open Load File " + missing + ". CFile cause 2");
    // A folder is not a load file.
    EXPECT_FALSE(mgr.SetLoadFile(dir.Path()));
    EXPECT_EQ(shown.back(), "Unable to open Load File " + dir.Path() + ". CFile cause 5");

    qvtest::TempFile file("load-", dir.Path());
    ASSERT_TRUE(file.Write(std::string("a,b\r\n")));
    EXPECT_TRUE(mgr.SetLoadFile(file.Path()));
    EXPECT_EQ(mgr.GetLoadFilePath(), file.Path());
    // Still the two messages of the failed attempts, so the successful call reported nothing.
    EXPECT_EQ(shown.size(), 2u);
    // The hook refers to the local vector, so it must be replaced before that goes out of scope.
    SetSDReportHook(before);
}

}  // namespace
