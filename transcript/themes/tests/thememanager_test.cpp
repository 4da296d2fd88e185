// The theme manager in both modes: construction on an empty or older
// registry, page-setup events, registration and unique names, working
// copies, and resolving the theme of a transcript being opened.
#include "transcript/stream/auxdata.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/themesd.h"
#include "themes_fixture.h"

#include "platform/registry/registry_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using SingleThemeTest = ThemesTest;

// Serves as the source of the page setup events; the firing itself comes from the base class.
class Announcer : public CEventProducer {
public:
    std::string ProducerName() const override { return "PageSetupSheet"; }
};

TEST_F(SingleThemeTest, EmptyRegistryGivesNoThemeWithDefaultSetups)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsMultiTheme());
    // The mode is decided by the first call. Later calls get the existing manager, and their
    // argument has no effect.
    EXPECT_EQ(CThemeManager::GetInstance(true), manager);  // the mode stays

    CThemeSD* current = manager->GetCurrentTheme();
    EXPECT_EQ(current->GetThemeName(), "[No Theme]");
    // GetName gives the identity, a GUID text, while GetThemeName gives the readable name. "[No
    // Theme]" is known by the null GUID.
    EXPECT_EQ(current->GetName(), CThemeManager::kNullGuidText);
    EXPECT_EQ(manager->GetCompanyTheme(), current);
    auto* tx = dynamic_cast<CTxPS*>(current->GetPrintSetup(0));
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(tx->nLeftMargin, 500);
    EXPECT_EQ(tx->szFullSizedFont, "Courier New");
    EXPECT_EQ(tx->nPageNumInMargin, 0);
    EXPECT_TRUE(KeyExists(Full("ThemeManager")));
    // Single-theme mode makes the manager's own key but leaves "Themes" alone.
    EXPECT_FALSE(KeyExists(Full("Themes")));
}

TEST_F(SingleThemeTest, SetupsComeFromTheFixedKeys)
{
    // The value has to be in the registry before the first GetInstance, because the setups are
    // loaded while the manager is built.
    SetDword("CondensedTranscriptPrintSetup", "TopMargin", 250);
    CThemeManager* manager = CThemeManager::GetInstance(false);
    EXPECT_EQ(manager->GetCurrentTheme()->GetPrintSetup(2)->nTopMargin, 250);
}

TEST_F(SingleThemeTest, PageSetupEventWritesAllTwelveSetupsOnlyForCodes11And13)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    manager->GetCurrentTheme()->GetPrintSetup(3)->nRightMargin = 321;
    Announcer sheet;
    // Code 12 carries no order to save, so the changed margin stays in memory. Code 13 then writes
    // it, although the event type is a different one.
    sheet.FireSimple(14300, 12);
    EXPECT_FALSE(DwordValue("WordIndexPrintSetup", "RightMargin"));
    sheet.FireSimple(14400, 13);  // another type, same meaning
    EXPECT_EQ(DwordValue("WordIndexPrintSetup", "RightMargin"), 321u);
    // One setup was changed, but the event stores the whole set, so every fixed key exists
    // afterwards.
    for (const char* key : CThemeSD::kSetupFixedKeys)
        EXPECT_TRUE(KeyExists(Full(key))) << key;
}

TEST_F(SingleThemeTest, DestroyWithSaveWritesTheSetups)
{
    CThemeManager::GetInstance(false)->GetCurrentTheme()->GetPrintSetup(0)->nBottomMargin = 42;
    CThemeManager::DestroyInstance(true);
    // ExistingInstance reports the lack of a manager, where GetInstance would build a new one and
    // hide whether the old one is gone.
    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
    EXPECT_EQ(DwordValue("TranscriptPrintSetup", "BottomMargin"), 42u);
    // Single-theme mode does not write the identities.
    EXPECT_FALSE(TextValue("ThemeManager", "CurrentThemeName"));
}

TEST_F(SingleThemeTest, ReleaseCloneFreesOnlyWorkingCopies)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    CThemeSD* registered = manager->GetCurrentTheme();
    // ReleaseClone may set the pointer it is given to null, so a second variable is passed and the
    // original kept for comparison.
    CThemeSD* pointer = registered;
    manager->ReleaseClone(pointer);
    EXPECT_EQ(pointer, registered);
    EXPECT_TRUE(manager->IsRegistered(registered));

    CThemeSD* clone = manager->CloneTheme(registered);
    EXPECT_TRUE(clone->IsOwnedCopy());
    EXPECT_FALSE(manager->IsRegistered(clone));
    // A working copy is freed and the caller's pointer becomes null. A registered theme and its
    // pointer were left untouched above, so a caller need not know which of the two it holds.
    manager->ReleaseClone(clone);
    EXPECT_EQ(clone, nullptr);
}

TEST_F(SingleThemeTest, ResolveImportsIntoNoTheme)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    CTXAuxData aux;
    aux.szCompany = "Acme";
    std::string name = "Blue";
    std::string guid = "11111111-2222-3333-4444-555555555555";
    // Starts as true so that the false checked below is known to have been written by the call.
    bool applied = true;
    EXPECT_FALSE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    EXPECT_FALSE(applied);
    // In single-theme mode the transcript's theme name and GUID do not lead to a new theme. Its
    // company data go into "[No Theme]", which remains the one theme registered.
    EXPECT_EQ(aux.AppliedTheme.Theme, manager->CreateNoTheme());
    EXPECT_EQ(manager->CreateNoTheme()->GetCompanyInfo().GetCompanyName(), "Acme");
    EXPECT_EQ(manager->GetThemesByGuid().size(), 1u);
}

// Changing the case first saves the values under the old place and then loads those of the new
// one. The 5 goes to the plain key, the 6 to the key of the case, and leaving the case brings the
// 5 back. In the reverse order the values of one case would be written into the other.
TEST_F(SingleThemeTest, CaseNameMovesTheCaseSpecificValues)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    auto* tx = dynamic_cast<CTxPS*>(manager->GetCurrentTheme()->GetPrintSetup(0));
    tx->selectedIssues = {5};
    manager->SetCaseName("Smith");
    EXPECT_EQ(TextValue("TranscriptPrintSetup", "SelectedIssues"), "5");
    EXPECT_EQ(manager->GetKeyPrefix(), "CasePrintSettings\\Smith");
    EXPECT_EQ(tx->selectedIssues, (std::vector<int32_t>{-1}));  // nothing stored for the case yet
    tx->selectedIssues = {6};
    // A null name means that no case is set, which leads back to the plain keys.
    manager->SetCaseName(nullptr);
    EXPECT_EQ(TextValue("CasePrintSettings\\Smith\\TranscriptPrintSetup", "SelectedIssues"), "6");
    EXPECT_EQ(tx->selectedIssues, (std::vector<int32_t>{5}));
}

// ---- names and registration --------------------------------------------------

TEST_F(SingleThemeTest, MakeUniqueName)
{
    // The method returns a further name even while the given one is free. A number in closing
    // parentheses is counted up, 9 to 10 included. Empty parentheses are part of the name and get
    // "(1)" behind them, while "(x)" is replaced by "(1)".
    CThemeManager* manager = CThemeManager::GetInstance(false);
    struct Row {
        const char* name;
        const char* unique;
    } rows[] = {
        {"Blue", "Blue(1)"},  {"Blue(3)", "Blue(4)"}, {"Blue(9)", "Blue(10)"},
        {"Blue()", "Blue()(1)"}, {"Blue(x)", "Blue(1)"}, {"(7)", "(8)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(manager->MakeUniqueName(row.name), row.unique);
    }
    const std::string longName(126, 'n');
    // The result has 129 characters: the bound of 126 is not applied here but when a theme is
    // registered.
    EXPECT_EQ(manager->MakeUniqueName(longName), longName + "(1)");

    std::string taken = "Blue(1)";
    manager->RegisterTheme(taken, "G1", manager->CreateTheme(taken, "G1"));
    // "Blue(1)" is taken by now, so the count goes on to the next free number.
    EXPECT_EQ(manager->MakeUniqueName("Blue"), "Blue(2)");
}

TEST_F(SingleThemeTest, RegisterThemeCases)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    std::string name = "Blue";
    CThemeSD* blue = manager->CreateTheme(name, "G1");
    // The result tells whether the theme had to be entered under another name. False is the
    // ordinary outcome and no failure.
    EXPECT_FALSE(manager->RegisterTheme(name, "G1", blue));
    EXPECT_EQ(manager->FindTheme("Blue", "G1"), blue);

    // The same name and GUID: the registered theme takes the contents.
    CThemeSD* again = manager->CreateTheme("Blue", "G1");
    again->GetCompanyInfo().SetCompanyName("Newer");
    name = "Blue";
    EXPECT_FALSE(manager->RegisterTheme(name, "G1", again));
    EXPECT_EQ(manager->FindTheme("Blue", "G1"), blue);
    EXPECT_EQ(blue->GetCompanyInfo().GetCompanyName(), "Newer");
    // Two themes are left, "[No Theme]" and "Blue". The second object with the same identity
    // passed on its contents and did not become an entry of its own.
    EXPECT_EQ(manager->GetThemesByGuid().size(), 2u);

    // A taken name with a new GUID: entered under a unique name.
    CThemeSD* other = manager->CreateTheme("Blue", "G2");
    // The name is passed by reference and can come back changed, so it is set anew before each
    // registration.
    name = "Blue";
    EXPECT_TRUE(manager->RegisterTheme(name, "G2", other));
    EXPECT_EQ(name, "Blue(1)");
    EXPECT_EQ(other->GetThemeName(), "Blue(1)");
    EXPECT_EQ(manager->FindTheme("Blue(1)", "G2"), other);
}

// A free name with a GUID already in use keeps its name and gets a new GUID. The call answers
// false because the name did not change, so the caller has to ask the theme for its GUID and must
// not go on using the one it passed.
TEST_F(SingleThemeTest, ANewNameWithATakenGuidGetsAGuidOfItsOwn)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    std::string name = "Blue";
    CThemeSD* blue = manager->CreateTheme(name, "G1");
    manager->RegisterTheme(name, "G1", blue);
    CThemeSD* red = manager->CreateTheme("Red", "G1");
    name = "Red";
    EXPECT_FALSE(manager->RegisterTheme(name, "G1", red));
    EXPECT_TRUE(manager->IsRegistered(red));
    EXPECT_NE(red->GetName(), "G1");
    EXPECT_EQ(manager->FindTheme("Blue", "G1"), blue);
    EXPECT_EQ(manager->FindTheme("Red", red->GetName()), red);
}

TEST_F(SingleThemeTest, RegisteredNamesAreCut)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    std::string name(200, 'x');
    manager->RegisterTheme(name, "G", manager->CreateTheme(name, "G"));
    // The caller's text is cut along with the theme's name. A caller that kept the long form would
    // not find the theme by it.
    EXPECT_EQ(name.size(), 126u);
    EXPECT_NE(manager->FindThemeByName(std::string(126, 'x')), nullptr);

    // Names made unique stay within the bound too, under the name the
    // theme answers to.
    for (const char* expected : {"(1)", "(2)"}) {
        std::string again(126, 'x');
        CThemeSD* theme = manager->CreateTheme(again, "");
        EXPECT_TRUE(manager->RegisterTheme(again, theme->GetName(), theme));
        // The name gives up characters to make room for the number: 123 letters and "(1)" make 126
        // again. Cutting after adding the number would remove it and bring back the taken name.
        EXPECT_EQ(again, std::string(126 - std::strlen(expected), 'x') + expected);
        EXPECT_EQ(theme->GetThemeName(), again);
        EXPECT_EQ(manager->FindThemeByName(again), theme);
    }
}

// ---- multi-theme mode ----------------------------------------------------------

class MultiThemeTest : public ThemesTest {
protected:
    // Asks for multi-theme mode, which takes effect if no manager exists yet.
    CThemeManager* Manager() { return CThemeManager::GetInstance(true); }

    // Phone and header line are the same for each call, so two records filled with the same
    // company have the same presentation even under different titles.
    static void FillAux(CTXAuxData& aux, const char* title, const char* company)
    {
        aux.szTitle = title;
        aux.szCompany = company;
        aux.szCompanyPhone = "555";
        aux.HdrFtrTexts.SetLine(0, "", "Deposition of <WITNESS>", "");
    }
};

TEST_F(MultiThemeTest, EmptyRegistryCreatesDefaultAndNoTheme)
{
    CThemeManager* manager = Manager();
    ASSERT_TRUE(manager->IsMultiTheme());
    EXPECT_TRUE(KeyExists(Full("Themes")));
    CThemeSD* def = manager->GetCurrentTheme();
    EXPECT_EQ(def->GetThemeName(), "Default");
    // The default theme gets a GUID of its own, since the null GUID belongs to "[No Theme]". Its
    // registry key is named after that GUID and holds the readable name as a value.
    EXPECT_NE(def->GetName(), CThemeManager::kNullGuidText);
    EXPECT_EQ(manager->GetCompanyTheme(), def);
    CThemeSD* none = manager->FindTheme("[No Theme]", CThemeManager::kNullGuidText);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(TextValue("Themes\\" + def->GetName(), "ThemeName"), "Default");

    const std::string email = DataFolder() + "EmailText/Default.txt";
    EXPECT_EQ(def->GetEmailText().GetFileName(), email);
    // Both themes share one e-mail text file, named after the default theme. It starts as a copy
    // of the built-in text.
    EXPECT_EQ(none->GetEmailText().GetFileName(), email);
    EXPECT_EQ(ReadFile(email), ReadFile(DataFolder() + "EmailText/defaultEmailText.txt"));
    EXPECT_FALSE(ReadFile(email).empty());
}

TEST_F(MultiThemeTest, FirstUseNamesTheDefaultThemeAfterTheStoredCurrentTheme)
{
    struct Row {
        const char* stored;
        const char* name;
    } rows[] = {{"Blue", "Blue"}, {"", "Default"}, {"[No Theme]", "Default"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // Without the "Themes" key each round counts as a first use. The manager is destroyed at
        // the end of the round, or the next GetInstance would return it instead of reading the
        // registry again.
        platform::registry::DeleteTree(platform::registry::HKEY_CURRENT_USER, Full("Themes"));
        SetText("ThemeManager", "CurrentThemeName", row.stored);
        CThemeManager* manager = Manager();
        EXPECT_EQ(manager->GetCurrentTheme()->GetThemeName(), row.name);
        CThemeSD* none = manager->FindThemeByName("[No Theme]");
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->GetName(), CThemeManager::kNullGuidText);
        EXPECT_EQ(manager->GetThemesByGuid().size(), 2u);
        // Destroyed without saving, so the names of this round are not written back.
        CThemeManager::DestroyInstance(false);
    }
}

TEST_F(MultiThemeTest, StoredThemesComeBackAfterSaving)
{
    CThemeManager* manager = Manager();
    const std::string guid = manager->GetCurrentTheme()->GetName();
    manager->GetCurrentTheme()->GetPrintSetup(2)->nTopMargin = 77;
    CThemeManager::DestroyInstance(true);
    EXPECT_EQ(TextValue("ThemeManager", "CurrentThemeGUID"), guid);

    // A stored theme whose name reads empty is dropped with its key.
    SetDword("Themes\\BROKEN", "HasHdrFtr", 1);
    manager = Manager();
    EXPECT_EQ(manager->GetCurrentTheme()->GetName(), guid);
    EXPECT_EQ(manager->GetCurrentTheme()->GetPrintSetup(2)->nTopMargin, 77);
    EXPECT_EQ(manager->GetThemesByGuid().size(), 2u);
    EXPECT_FALSE(KeyExists(Full("Themes\\BROKEN")));
}

// The three theme identities are saved together or not at all.
TEST_F(MultiThemeTest, FailedSaveLeavesEveryIdentityOld)
{
    CThemeManager* manager = Manager();
    ASSERT_TRUE(manager->Save());
    const auto current = TextValue("ThemeManager", "CurrentThemeGUID");
    // The stored text is replaced by one that Save would overwrite. If some writes of the failing
    // Save were kept, this marker would be gone.
    SetText("ThemeManager", "MailboxThemeName", "Old mailbox");
    platform::registry::testing::FailWriteStatementAfter(3);
    EXPECT_FALSE(manager->Save());
    platform::registry::testing::FailWriteStatementAfter(-1);
    EXPECT_EQ(TextValue("ThemeManager", "CurrentThemeGUID"), current);
    EXPECT_EQ(TextValue("ThemeManager", "MailboxThemeName"), "Old mailbox");
    EXPECT_TRUE(manager->Save());
    // Without the failure the marker disappears. This shows that Save does write the value, so its
    // survival above came from undoing the attempt.
    EXPECT_NE(TextValue("ThemeManager", "MailboxThemeName"), "Old mailbox");
}

// The values stand under the fixed keys before the first manager in multi-theme mode is built. It
// copies them into the new default theme and into "[No Theme]", so the settings in use before are
// not lost.
TEST_F(MultiThemeTest, OlderSettingsAreTakenOver)
{
    SetDword("TranscriptPrintSetup", "LeftMargin", 1234);
    // The registry text holds a backslash and a letter for each control character. Taking it over
    // turns them into a real carriage return and line feed.
    SetText("CompanyInfo", "AboutText", "Line one\\r\\nLine two");
    SetText("CompanyInfo", "CompanyName", "Older Co");
    CThemeManager* manager = Manager();
    CThemeSD* def = manager->GetCurrentTheme();
    EXPECT_EQ(DwordValue("Themes\\" + def->GetName() + "\\FullSizePS", "LeftMargin"), 1234u);
    EXPECT_EQ(def->GetPrintSetup(0)->nLeftMargin, 1234);
    EXPECT_EQ(def->GetCompanyInfo().GetAboutText(), "Line one\r\nLine two");
    CThemeSD* none = manager->CreateNoTheme();
    EXPECT_EQ(none->GetCompanyInfo().GetAboutText(), "Line one\r\nLine two");
    EXPECT_EQ(none->GetPrintSetup(0)->nLeftMargin, 1234);
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Cover Pages/Default.rtf"));
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "Errata Sheets/Default.rtf"));
}

TEST_F(MultiThemeTest, PageSetupEventSavesTheCarriedTheme)
{
    CThemeManager* manager = Manager();
    CThemeSD* def = manager->GetCurrentTheme();
    def->GetPrintSetup(6)->nLeftMargin = 9;
    Announcer sheet;
    // The code asks for saving, but in multi-theme mode the event has to say which theme is meant.
    // Without one nothing is written, and the 500 stored when the theme was made remains.
    CThemeEvent plain(14500, 13);  // carries no theme
    sheet.Fire(&plain);
    EXPECT_EQ(DwordValue("Themes\\" + def->GetName() + "\\ErrataSheetPS", "LeftMargin"), 500u);
    CThemeEvent event(14500, 13, def);
    sheet.Fire(&event);
    EXPECT_EQ(DwordValue("Themes\\" + def->GetName() + "\\ErrataSheetPS", "LeftMargin"), 9u);
}

TEST_F(MultiThemeTest, TranscriptWithoutThemeEqualToNoTheme)
{
    CThemeManager* manager = Manager();
    CTXAuxData aux;
    // "[No Theme]" as a fresh transcript leaves it: nothing to add.
    manager->CreateNoTheme()->ImportFromAuxData(aux);
    std::string name;
    std::string guid;
    // Name and GUID are empty, as for a transcript that knows no theme. Its presentation equals
    // that of "[No Theme]", so that one is used and its name is handed back.
    bool applied = true;
    EXPECT_FALSE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    EXPECT_FALSE(applied);
    EXPECT_EQ(name, "[No Theme]");
    EXPECT_EQ(aux.AppliedTheme.Theme, manager->CreateNoTheme());
}

TEST_F(MultiThemeTest, TranscriptWithoutThemeMakesOneNamedAfterIt)
{
    CThemeManager* manager = Manager();
    const size_t before = manager->GetThemesByGuid().size();
    CTXAuxData aux;
    FillAux(aux, "Deposition of Smith", "Smith & Jones/West");
    std::string name;
    std::string guid;
    bool applied = false;
    // True means that a theme was added. Name and GUID went in empty and come back as those of the
    // new theme, so that the caller can look it up.
    EXPECT_TRUE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    EXPECT_EQ(name, "Deposition of Smith");
    EXPECT_EQ(manager->GetThemesByGuid().size(), before + 1);
    CThemeSD* made = manager->FindTheme(name, guid);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(aux.AppliedTheme.Theme, made);
    EXPECT_EQ(aux.AppliedTheme.Guid, guid);
    // The company name keeps its slash in the theme's data; it is replaced just where a name is
    // derived from it.
    EXPECT_EQ(made->GetCompanyInfo().GetCompanyName(), "Smith & Jones/West");
    // The new theme is already in the registry at this point, although nobody called Save on the
    // manager.
    EXPECT_EQ(TextValue("Themes\\" + guid, "ThemeName"), "Deposition of Smith");
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "EmailText/Deposition of Smith.txt"));

    // The same presentation again finds it.
    CTXAuxData second;
    // Just the title differs, and the title is no part of the presentation. The theme made for the
    // first transcript is therefore found and applied instead of a second one being made.
    FillAux(second, "Another title", "Smith & Jones/West");
    name.clear();
    guid.clear();
    EXPECT_FALSE(manager->ResolveTranscriptTheme(second, name, guid, true, applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(second.AppliedTheme.Theme, made);
    EXPECT_EQ(manager->GetThemesByGuid().size(), before + 1);
}

TEST_F(MultiThemeTest, ThemeNamedAfterALongTitleIsFoundByItsOwnName)
{
    CThemeManager* manager = Manager();
    CTXAuxData aux;
    FillAux(aux, std::string(200, 't').c_str(), "Long Title Reporters");
    std::string name;
    std::string guid;
    bool applied = false;
    ASSERT_TRUE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    // The title of 200 characters is cut to the bound of 126, and both the caller's text and the
    // theme carry the cut form. If they differed, looking the theme up by its own name would fail.
    EXPECT_EQ(name, std::string(126, 't'));
    CThemeSD* made = aux.AppliedTheme.Theme;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetThemeName(), name);
    EXPECT_EQ(manager->FindTheme(made->GetThemeName(), made->GetName()), made);
    manager->SetCurrentTheme(made);
    EXPECT_EQ(manager->GetCurrentTheme(), made);
}

// The title comes first as a source for the name, then the company with its slash replaced, and at
// last a fixed text when both are empty.
TEST_F(MultiThemeTest, NamesFromTheCompanyOrAFixedText)
{
    CThemeManager* manager = Manager();
    struct Row {
        const char* title;
        const char* company;
        const char* name;
    } rows[] = {{"", "Court/Reporters", "Court_Reporters"}, {"", "", "New Theme"}};
    int phone = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTXAuxData aux;
        FillAux(aux, row.title, row.company);
        aux.szCompanyPhone = std::to_string(++phone);  // each presentation new
        std::string name;
        std::string guid;
        bool applied = false;
        EXPECT_TRUE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
        EXPECT_EQ(name, row.name);
    }
}

TEST_F(MultiThemeTest, UnknownThemeWithoutAddingGivesNoTheme)
{
    CThemeManager* manager = Manager();
    const size_t before = manager->GetThemesByGuid().size();
    CTXAuxData aux;
    FillAux(aux, "T", "C");
    std::string name = "Blue";
    std::string guid = "11111111-2222-3333-4444-555555555555";
    bool applied = true;
    // With adding switched off an unknown theme is not made. The record is tied to "[No Theme]"
    // and the caller gets false in both answers.
    EXPECT_FALSE(manager->ResolveTranscriptTheme(aux, name, guid, false, applied));
    EXPECT_FALSE(applied);
    EXPECT_EQ(aux.AppliedTheme.Theme, manager->CreateNoTheme());
    EXPECT_EQ(manager->GetThemesByGuid().size(), before);
}

TEST_F(MultiThemeTest, KnownThemeAppliesWhenTheVersionMatches)
{
    CThemeManager* manager = Manager();
    CThemeSD* def = manager->GetCurrentTheme();
    def->GetCompanyInfo().SetCompanyName("Theme Co");
    CTXAuxData aux;
    FillAux(aux, "T", "Transcript Co");
    // Equal versions mean that the theme is the valid source, so its data replace those of the
    // record: "Transcript Co" becomes "Theme Co".
    aux.AppliedTheme.Version = def->GetThemeVersion();
    std::string name = def->GetThemeName();
    std::string guid = def->GetName();
    bool applied = false;
    EXPECT_FALSE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    EXPECT_TRUE(applied);
    EXPECT_STREQ(aux.szCompany.c_str(), "Theme Co");

    // A record just read carries the version as stored.
    CTXAuxData read;
    FillAux(read, "T", "Transcript Co");
    // The version stands in StoredTheme here while AppliedTheme is left as it was created. Either
    // place is enough for the theme to apply.
    read.StoredTheme.Version = def->GetThemeVersion();
    EXPECT_FALSE(manager->ResolveTranscriptTheme(read, name, guid, true, applied));
    EXPECT_TRUE(applied);
    EXPECT_EQ(def->GetCompanyInfo().GetCompanyName(), "Theme Co");

    // Another version: the theme takes the transcript's presentation.
    aux.AppliedTheme.Version = "other";
    aux.szCompany = "Changed Co";
    EXPECT_FALSE(manager->ResolveTranscriptTheme(aux, name, guid, true, applied));
    // With a different version the data flow the other way, from the transcript into the
    // registered theme. The flag is false because the theme was not applied to the record, yet the
    // record is still tied to it.
    EXPECT_FALSE(applied);
    EXPECT_EQ(def->GetCompanyInfo().GetCompanyName(), "Changed Co");
    EXPECT_EQ(aux.AppliedTheme.Theme, def);
}

TEST_F(MultiThemeTest, ChangedPresentationUnderAKnownNameMakesANumberedCopy)
{
    CThemeManager* manager = Manager();
    CTXAuxData first;
    FillAux(first, "Blue", "Blue Co");
    std::string name = "Blue";
    std::string guid = "11111111-2222-3333-4444-555555555555";
    bool applied = false;
    ASSERT_TRUE(manager->ResolveTranscriptTheme(first, name, guid, true, applied));
    CThemeSD* blue = manager->FindThemeByName("Blue");
    ASSERT_NE(blue, nullptr);
    // The GUID brought by the transcript was free, so the new theme takes it over. The same
    // transcript can be matched to it later.
    EXPECT_EQ(blue->GetName(), "11111111-2222-3333-4444-555555555555");

    // The same name with a GUID the manager does not know and a changed
    // presentation.
    CTXAuxData second;
    FillAux(second, "Blue", "Blue Co");
    second.szCompanyPhone = "999";
    name = "Blue";
    guid = "99999999-2222-3333-4444-555555555555";
    EXPECT_TRUE(manager->ResolveTranscriptTheme(second, name, guid, true, applied));
    // A known name alone does not let a transcript change the theme of that name. As the GUID is
    // unknown and the phone number differs, it gets a numbered theme of its own, and "Blue" keeps
    // its 555.
    EXPECT_EQ(name, "Blue(1)");
    CThemeSD* copy = manager->FindThemeByName("Blue(1)");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(second.AppliedTheme.Theme, copy);
    EXPECT_EQ(copy->GetCompanyInfo().GetPhone(), "999");
    EXPECT_EQ(blue->GetCompanyInfo().GetPhone(), "555");
}

TEST_F(MultiThemeTest, AddThemeCopyWritesFilesAndKey)
{
    CThemeManager* manager = Manager();
    CThemeSD source("Themes", "", "Green");
    source.SetHasCoverPage(true);
    source.GetCoverPage().SetText("{\\rtf1 green}");
    // The empty name stands for the source's own theme name, which the call hands back through
    // this text.
    std::string name;
    CThemeSD* copy = manager->AddThemeCopy(&source, name, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(name, "Green");
    EXPECT_NE(copy->GetName(), source.GetName());
    // The result belongs to the manager and is not a working copy, so ReleaseClone would leave it
    // alone. It has a GUID of its own, and its cover page is written to a file whose path goes
    // into the registry.
    EXPECT_FALSE(copy->IsOwnedCopy());
    EXPECT_TRUE(manager->IsRegistered(copy));
    EXPECT_EQ(ReadFile(DataFolder() + "Cover Pages/Green.rtf"), "{\\rtf1 green}");
    EXPECT_EQ(TextValue("Themes\\" + copy->GetName() + "\\CoverPage", "FileName"),
              DataFolder() + "Cover Pages/Green.rtf");
}

// The manager is the user-interface thread's; asking for it
// from a second thread stops the program.
TEST_F(SingleThemeTest, GetInstanceFromASecondThreadStopsTheProgram)
{
    // In this style the death test starts the test program anew for the child instead of going on
    // in a forked copy, which matters for code that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. Its first call makes the manager on the main thread,
    // and the call from the second thread then has to end the process with a message containing
    // "second thread".
    EXPECT_DEATH(
        {
            CThemeManager::GetInstance(false);
            std::thread([] { CThemeManager::GetInstance(false); }).join();
        },
        "second thread");
}

}  // namespace
