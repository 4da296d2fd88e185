// Settings, the settings root and the text list and the stored window
// placement, over a private registry folder.
#include "util/settings.h"

#include "platform/fs/faultfs.h"

#include "platform/profile/profile.h"
#include "platform/registry/registry_testing.h"
#include "settings_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reg = platform::registry;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A subclass as the program writes them: Load passes each member as default.
class Options : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Options\\General"; }
    bool Save(const char* location = nullptr) override
    {
        (void)CDrxSettings::Save(location);  // the base only keeps the location
        // A plain record: the tests read back what reached the store.
        (void)WriteString("Title", m_title);
        (void)WriteInt("Count", m_count);
        (void)WriteInt("Enabled", m_enabled ? 1 : 0);
        (void)WriteDword("Size", static_cast<uint32_t>(m_size));
        return true;
    }
    bool Load(const char* location = nullptr) override
    {
        CDrxSettings::Load(location);
        GetString("Title", m_title, m_title.c_str(), 256);
        GetInt("Count", m_count, m_count);
        GetBool("Enabled", m_enabled, m_enabled);
        GetLong("Size", m_size, m_size);
        return true;
    }

    std::string m_title = "untitled";
    int32_t m_count = 7;
    bool m_enabled = true;
    int32_t m_size = -3;
};

}  // namespace

TEST_F(SettingsTest, RootKeyPathIsProcessWideAndMayBeUnset)
{
    EXPECT_EQ(SettingsRootKeyPath(), std::optional<std::string>(kRoot));
    SetSettingsRootKeyPath(std::nullopt);
    EXPECT_FALSE(SettingsRootKeyPath().has_value());
    SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
    EXPECT_EQ(*SettingsRootKeyPath(), "SOFTWARE\\Quovella\\Harl Rariduvuv");
}

TEST_F(SettingsTest, WithoutRootNothingIsReadOrWritten)
{
    SetSettingsRootKeyPath(std::nullopt);
    NamedSettings settings("Key");
    EXPECT_EQ(settings.OpenRootKey(), nullptr);
    EXPECT_EQ(settings.OpenKey("Key"), nullptr);
    EXPECT_FALSE(settings.WriteString("a", "b"));
    EXPECT_FALSE(settings.WriteInt("n", 3));
    std::string text;
    settings.GetString("a", text, "fallback");
    EXPECT_EQ(text, "fallback");
    int32_t n = 0;
    settings.GetInt("n", n, 42);
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(settings.DeleteSettingsKey());
    EXPECT_FALSE(KeyExists(kRoot));
}

TEST_F(SettingsTest, ConstructionClearsPlacementAndSelectsRegistry)
{
    NamedSettings settings("Key");
    EXPECT_EQ(settings.GetPlacementRecord().length, 44u);
    EXPECT_EQ(settings.GetPlacementRecord().showCmd, 0u);
    EXPECT_EQ(settings.GetPlacementRecord().rcNormalPosition.right, 0);
    EXPECT_FALSE(settings.IsIniMode());
    EXPECT_STREQ(settings.GetIniPath(), "");
}

TEST_F(SettingsTest, UseIniFileCopiesAtMost259Characters)
{
    NamedSettings settings("Key");
    const std::string longPath(400, 'p');
    settings.UseIniFile(true, longPath.c_str());
    EXPECT_TRUE(settings.IsIniMode());
    EXPECT_EQ(std::string(settings.GetIniPath()), std::string(259, 'p'));
    settings.UseIniFile(true, nullptr);
    EXPECT_FALSE(settings.IsIniMode());
    EXPECT_STREQ(settings.GetIniPath(), "");
    settings.UseIniFile(true, "/x.ini");
    settings.UseIniFile(false, "/y.ini");
    EXPECT_FALSE(settings.IsIniMode());
    EXPECT_STREQ(settings.GetIniPath(), "");
}

TEST_F(SettingsTest, BaseSaveAndLoadCopyTheLocationOnly)
{
    NamedSettings settings("Key");
    EXPECT_TRUE(settings.Save("/some/file.ini"));
    EXPECT_STREQ(settings.GetIniPath(), "/some/file.ini");
    EXPECT_FALSE(settings.IsIniMode());
    EXPECT_TRUE(settings.Load(nullptr));
    EXPECT_STREQ(settings.GetIniPath(), "/some/file.ini");
    EXPECT_TRUE(settings.Load("/other.ini"));
    EXPECT_STREQ(settings.GetIniPath(), "/other.ini");
    EXPECT_FALSE(KeyExists(kRoot));
}

TEST_F(SettingsTest, LoadOfMissingKeyKeepsEveryMember)
{
    Options options;
    options.Load();
    EXPECT_EQ(options.m_title, "untitled");
    EXPECT_EQ(options.m_count, 7);
    EXPECT_TRUE(options.m_enabled);
    EXPECT_EQ(options.m_size, -3);
}

TEST_F(SettingsTest, SaveAndLoadRoundTrip)
{
    Options options;
    options.m_title = "Hello";
    options.m_count = -5;
    options.m_enabled = false;
    options.m_size = 123456;
    ASSERT_TRUE(options.Save());

    Options again;
    again.Load();
    EXPECT_EQ(again.m_title, "Hello");
    EXPECT_EQ(again.m_count, -5);
    EXPECT_FALSE(again.m_enabled);
    EXPECT_EQ(again.m_size, 123456);

    const auto title = RawValue(Full("Options\\General"), "Title");
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(title->first, reg::REG_SZ);
    EXPECT_EQ(title->second, (std::vector<uint8_t>{'H', 'e', 'l', 'l', 'o', 0}));
    const auto count = RawValue(Full("Options\\General"), "Count");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->first, reg::REG_DWORD);
    EXPECT_EQ(count->second, (std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SettingsTest, ThreeLevelKeyIsCreatedOnFirstWrite)
{
    NamedSettings settings("One\\Two\\Three");
    EXPECT_FALSE(KeyExists(Full("One")));
    ASSERT_TRUE(settings.WriteString("Name", "value"));
    EXPECT_TRUE(KeyExists(Full("One")));
    EXPECT_TRUE(KeyExists(Full("One\\Two")));
    EXPECT_TRUE(KeyExists(Full("One\\Two\\Three")));
    std::string text;
    settings.GetString("Name", text, "");
    EXPECT_EQ(text, "value");
}

TEST_F(SettingsTest, EmptyPartsOfAKeyPathAreSkipped)
{
    NamedSettings settings("\\A\\\\B\\");
    ASSERT_TRUE(settings.WriteInt("n", 9));
    EXPECT_TRUE(KeyExists(Full("A\\B")));
    NamedSettings plain("A\\B");
    int32_t n = 0;
    plain.GetInt("n", n, 0);
    EXPECT_EQ(n, 9);
}

TEST_F(SettingsTest, EmptyKeyNameIsTheRootItself)
{
    NamedSettings settings("");
    ASSERT_TRUE(settings.WriteInt("AtRoot", 4));
    const auto value = RawValue(kRoot, "AtRoot");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->first, reg::REG_DWORD);
}

TEST_F(SettingsTest, TextLongerThanTheBufferReadsAsDefault)
{
    NamedSettings settings("Texts");
    ASSERT_TRUE(settings.WriteString("Long", "0123456789"));
    char buffer[10];
    EXPECT_EQ(settings.GetString("Long", buffer, "dflt", sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "dflt");
    char exact[11];
    EXPECT_EQ(settings.GetString("Long", exact, "dflt", sizeof exact), 10u);
    EXPECT_STREQ(exact, "0123456789");

    std::string text = "old";
    settings.GetString("Long", text, "short", 10);
    EXPECT_EQ(text, "short");
    settings.GetString("Long", text, "short", 11);
    EXPECT_EQ(text, "0123456789");
    // A default that does not fit either is cut, never overflows.
    char tiny[4];
    settings.GetString("Missing", tiny, "abcdefgh", sizeof tiny);
    EXPECT_STREQ(tiny, "abc");
    settings.GetString("Missing", tiny, nullptr, sizeof tiny);
    EXPECT_STREQ(tiny, "");
}

TEST_F(SettingsTest, StoredTypeIsNotCheckedForTexts)
{
    SetRaw(Full("Raw"), "Bytes", reg::REG_BINARY, {'a', 'b', 'c'});
    NamedSettings settings("Raw");
    std::string text;
    settings.GetString("Bytes", text, "x");
    EXPECT_EQ(text, "abc");
}

TEST_F(SettingsTest, MissingTextRemovesTheValueAndMissingNameTheKey)
{
    NamedSettings settings("Gone");
    ASSERT_TRUE(settings.WriteString("A", "1"));
    ASSERT_TRUE(settings.WriteString("B", "2"));
    EXPECT_TRUE(settings.WriteString("A", nullptr));
    EXPECT_FALSE(RawValue(Full("Gone"), "A").has_value());
    EXPECT_TRUE(RawValue(Full("Gone"), "B").has_value());

    EXPECT_TRUE(settings.WriteString(nullptr, nullptr));
    EXPECT_FALSE(KeyExists(Full("Gone")));
    EXPECT_TRUE(KeyExists(kRoot));

    // A key with subkeys stays.
    NamedSettings parent("Parent");
    NamedSettings child("Parent\\Child");
    ASSERT_TRUE(child.WriteInt("x", 1));
    ASSERT_TRUE(parent.WriteInt("y", 1));
    EXPECT_FALSE(parent.WriteString(nullptr, "ignored"));
    EXPECT_TRUE(KeyExists(Full("Parent\\Child")));
}

TEST_F(SettingsTest, BoolsAreNonZeroAndWrittenAsOne)
{
    SetRaw(Full("Flags"), "Two", reg::REG_DWORD, {2, 0, 0, 0});
    NamedSettings settings("Flags");
    bool flag = false;
    settings.GetBool("Two", flag, false);
    EXPECT_TRUE(flag);
    settings.GetBool("Missing", flag, false);
    EXPECT_FALSE(flag);
    settings.GetBool("Missing", flag, true);
    EXPECT_TRUE(flag);

    ASSERT_TRUE(settings.WriteInt("True", true));
    const auto stored = RawValue(Full("Flags"), "True");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->first, reg::REG_DWORD);
    EXPECT_EQ(stored->second, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(SettingsTest, NumbersOfAnotherSizeReadAsDefault)
{
    SetRaw(Full("Nums"), "Eight", reg::REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    NamedSettings settings("Nums");
    int32_t n = 0;
    settings.GetInt("Eight", n, 77);
    EXPECT_EQ(n, 77);
    int32_t l = 0;
    settings.GetLong("Eight", l, -77);
    EXPECT_EQ(l, -77);
    ASSERT_TRUE(settings.WriteDword("Big", 0xFFFFFFFFu));
    settings.GetLong("Big", l, 0);
    EXPECT_EQ(l, -1);
}

TEST_F(SettingsTest, IniModeReadsAndWritesTheSection)
{
    qvtest::TempDir dir("qvini-");
    const std::string file = dir.Path() + "/settings.ini";
    NamedSettings settings("Print\\Page");
    settings.UseIniFile(true, file.c_str());

    ASSERT_TRUE(settings.WriteString("Title", "Hello"));
    ASSERT_TRUE(settings.WriteInt("Count", 5));
    ASSERT_TRUE(settings.WriteDword("Offset", static_cast<uint32_t>(-12)));
    EXPECT_EQ(ReadFile(file).find("[Print\\Page]"), 0u);
    EXPECT_NE(ReadFile(file).find("Offset=-12"), std::string::npos);
    EXPECT_NE(ReadFile(file).find("Count=5"), std::string::npos);

    std::string text;
    EXPECT_EQ(settings.GetString("Title", text, "x"), 5u);
    EXPECT_EQ(text, "Hello");
    int32_t count = 0;
    settings.GetInt("Count", count, 0);
    EXPECT_EQ(count, 5);
    int32_t offset = 0;
    settings.GetLong("Offset", offset, 0);
    EXPECT_EQ(offset, -12);
    settings.GetLong("Missing", offset, -99);
    EXPECT_EQ(offset, -99);
    bool flag = false;
    settings.GetBool("Count", flag, false);
    EXPECT_TRUE(flag);

    // Nothing went to the registry.
    EXPECT_FALSE(KeyExists(kRoot));

    ASSERT_TRUE(settings.WriteString("Title", nullptr));
    settings.GetString("Title", text, "gone");
    EXPECT_EQ(text, "gone");
    ASSERT_TRUE(settings.WriteString(nullptr, nullptr));
    EXPECT_EQ(ReadFile(file).find("[Print\\Page]"), std::string::npos);
}

TEST_F(SettingsTest, IniGetLongOfMinusTwelveAndBack)
{
    qvtest::TempDir dir("qvini-");
    const std::string file = dir.Path() + "/long.ini";
    {
        std::ofstream out(file);
        out << "[Key]\nValue=-12\n";
    }
    NamedSettings settings("Key");
    settings.UseIniFile(true, file.c_str());
    int32_t value = 0;
    settings.GetLong("Value", value, 0);
    EXPECT_EQ(value, -12);
    ASSERT_TRUE(settings.WriteDword("Value", static_cast<uint32_t>(value)));
    // The profile layer writes its lines with CR LF; the entry's text is the same.
    EXPECT_EQ(ReadFile(file), "[Key]\r\nValue=-12\r\n");
}

TEST_F(SettingsTest, DeleteSettingsKeyRemovesNestedTree)
{
    NamedSettings leaf("Tree\\A\\B\\C");
    NamedSettings other("Tree\\D");
    ASSERT_TRUE(leaf.WriteInt("x", 1));
    ASSERT_TRUE(other.WriteInt("y", 2));
    NamedSettings tree("Tree");
    ASSERT_TRUE(tree.WriteInt("z", 3));
    NamedSettings sibling("Sibling");
    ASSERT_TRUE(sibling.WriteInt("s", 4));

    EXPECT_TRUE(tree.DeleteSettingsKey());
    EXPECT_FALSE(KeyExists(Full("Tree")));
    EXPECT_TRUE(KeyExists(Full("Sibling")));

    // Regression: a key name too long for the delete buffer was cut, and the
    // tree at the cut name (another key) was deleted.
    std::string cut;  // exactly what fits, in components of a legal length
    while (cut.size() + 100 < CDrxSettings::kDeleteKeyTreeChars)
        cut += std::string(99, 'k') + "\\";
    cut += std::string(CDrxSettings::kDeleteKeyTreeChars - 1 - cut.size(), 'k');
    NamedSettings cutKey(cut.c_str());
    ASSERT_TRUE(cutKey.WriteInt("c", 5));
    NamedSettings longKey((cut + "\\Deeper").c_str());
    EXPECT_FALSE(longKey.DeleteSettingsKey());
    EXPECT_TRUE(KeyExists(Full(cut)));

    NamedSettings missing("Nowhere");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(missing.DeleteSettingsKey());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Key not found.\n");
}

TEST_F(SettingsTest, DeleteKeyTreeRestoresItsBuffer)
{
    NamedSettings leaf("Buf\\X\\Y");
    ASSERT_TRUE(leaf.WriteInt("x", 1));
    reg::HKEY root = leaf.OpenRootKey();
    ASSERT_NE(root, nullptr);
    char path[CDrxSettings::kDeleteKeyTreeChars] = "Buf";
    EXPECT_TRUE(CDrxSettings::DeleteKeyTree(root, path));
    EXPECT_STREQ(path, "Buf");
    reg::CloseKey(root);
    EXPECT_FALSE(KeyExists(Full("Buf")));
}

// A tree deleted inside a batch that ends without Commit is there again.
TEST_F(SettingsTest, DeleteKeyTreeInARolledBackBatchLeavesTheTree)
{
    NamedSettings leaf("Tree\\X\\Y");
    ASSERT_TRUE(leaf.WriteInt("x", 1));
    reg::HKEY root = leaf.OpenRootKey();
    ASSERT_NE(root, nullptr);
    {
        SettingsBatch batch;
        char path[CDrxSettings::kDeleteKeyTreeChars] = "Tree";
        EXPECT_TRUE(CDrxSettings::DeleteKeyTree(root, path));
    }
    reg::CloseKey(root);
    EXPECT_TRUE(KeyExists(Full("Tree\\X\\Y")));
}

TEST_F(SettingsTest, DeleteKeyTreeFailsRatherThanOverflow)
{
    // A path that fills the buffer: appending a subkey name cannot fit.
    const std::string first(250, 'a');
    const std::string second(250, 'b');
    NamedSettings leaf(first + "\\" + second + "\\" + std::string(40, 'c'));
    ASSERT_TRUE(leaf.WriteInt("x", 1));
    reg::HKEY root = leaf.OpenRootKey();
    ASSERT_NE(root, nullptr);
    char path[CDrxSettings::kDeleteKeyTreeChars] = {};
    std::strcpy(path, first.c_str());
    EXPECT_FALSE(CDrxSettings::DeleteKeyTree(root, path));
    EXPECT_EQ(std::string(path), first);
    reg::CloseKey(root);
    EXPECT_TRUE(KeyExists(Full(first)));
}

TEST_F(SettingsTest, SubkeyNamesAreListed)
{
    NamedSettings a("Parent\\Alpha");
    NamedSettings b("Parent\\Beta");
    ASSERT_TRUE(a.WriteInt("x", 1));
    ASSERT_TRUE(b.WriteInt("x", 1));
    NamedSettings parent("Parent");
    std::vector<std::string> names{"existing"};
    EXPECT_EQ(parent.GetSubkeyNames(names), 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"existing", "Alpha", "Beta"}));
    SetSettingsRootKeyPath(std::nullopt);
    std::vector<std::string> none;
    EXPECT_EQ(parent.GetSubkeyNames(none), 0u);
}

// ---- CDrxRegistry ----------------------------------------------------------

TEST_F(SettingsTest, CopyKeyCopiesTheTree)
{
    NamedSettings old("Themes\\Old");
    NamedSettings oldSub("Themes\\Old\\Print\\Page");
    ASSERT_TRUE(old.WriteString("Name", "Classic"));
    ASSERT_TRUE(old.WriteInt("Size", 12));
    ASSERT_TRUE(oldSub.WriteString("Margin", "10"));

    CDrxRegistry copier(Full("Themes\\New"), {Full("Themes\\Old")}, false);
    EXPECT_EQ(copier.GetKeyName(), Full("Themes\\New"));
    EXPECT_TRUE(copier.Update());
    EXPECT_TRUE(copier.CopyKey(copier.CurrentPath().c_str(), copier.OldPaths()[0].c_str()));

    NamedSettings copied("Themes\\New");
    NamedSettings copiedSub("Themes\\New\\Print\\Page");
    std::string text;
    copied.GetString("Name", text, "");
    EXPECT_EQ(text, "Classic");
    int32_t size = 0;
    copied.GetInt("Size", size, 0);
    EXPECT_EQ(size, 12);
    copiedSub.GetString("Margin", text, "");
    EXPECT_EQ(text, "10");
    // The source stays.
    EXPECT_TRUE(KeyExists(Full("Themes\\Old\\Print\\Page")));
}

TEST_F(SettingsTest, CopyKeyOfMissingSourceFails)
{
    CDrxRegistry copier(Full("Dest"), {}, false);
    EXPECT_FALSE(copier.CopyKey(Full("Dest").c_str(), Full("Missing").c_str()));
}

TEST_F(SettingsTest, CopyKeyTreeSkipsLargeValuesAndStopsAtTheDefaultValue)
{
    SetRaw(Full("Src"), "small", reg::REG_SZ, {'o', 'k', 0});
    SetRaw(Full("Src"), "big", reg::REG_BINARY, std::vector<uint8_t>(300, 7));
    SetRaw(Full("Src"), "after", reg::REG_SZ, {'n', 'o', 0});
    SetRaw(Full("Src2"), "first", reg::REG_DWORD, {1, 0, 0, 0});
    SetRaw(Full("Src2"), "", reg::REG_SZ, {'d', 0});
    SetRaw(Full("Src2"), "later", reg::REG_DWORD, {2, 0, 0, 0});
    SetRaw(Full("Src2"), "empty", reg::REG_BINARY, {});

    CDrxRegistry copier(Full("Dst"), {}, false);
    EXPECT_TRUE(copier.CopyKey(Full("Dst").c_str(), Full("Src").c_str()));
    EXPECT_TRUE(RawValue(Full("Dst"), "small").has_value());
    EXPECT_FALSE(RawValue(Full("Dst"), "big").has_value());
    EXPECT_FALSE(RawValue(Full("Dst"), "after").has_value());

    EXPECT_TRUE(copier.CopyKey(Full("Dst2").c_str(), Full("Src2").c_str()));
    EXPECT_TRUE(RawValue(Full("Dst2"), "first").has_value());
    EXPECT_FALSE(RawValue(Full("Dst2"), "").has_value());
    EXPECT_FALSE(RawValue(Full("Dst2"), "later").has_value());
}

TEST_F(SettingsTest, CopyKeyTreeWithDeleteOldKeysMovesTheSubkeys)
{
    NamedSettings a("From\\A");
    NamedSettings b("From\\B\\Deep");
    ASSERT_TRUE(a.WriteInt("a", 1));
    ASSERT_TRUE(b.WriteInt("b", 2));
    CDrxRegistry mover(Full("To"), {Full("From")}, true);
    EXPECT_TRUE(mover.CopyKey(Full("To").c_str(), Full("From").c_str()));
    EXPECT_TRUE(KeyExists(Full("To\\A")));
    EXPECT_TRUE(KeyExists(Full("To\\B\\Deep")));
    EXPECT_FALSE(KeyExists(Full("From\\A")));
    EXPECT_FALSE(KeyExists(Full("From\\B")));
}

// ---- CStringRegList --------------------------------------------------------

TEST_F(SettingsTest, StringListKeyAndValueNames)
{
    CStringRegList list("FindText", 3);
    EXPECT_EQ(list.GetKeyName(), "FindText\\ListEntries");
    list.Add("  first  ");
    list.Add("second");
    const auto one = RawValue(Full("FindText\\ListEntries"), "1");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(std::string(one->second.begin(), one->second.end()), std::string("second") + '\0');
    const auto two = RawValue(Full("FindText\\ListEntries"), "2");
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(std::string(two->second.begin(), two->second.end()), std::string("first") + '\0');
    EXPECT_FALSE(RawValue(Full("FindText\\ListEntries"), "3").has_value());
}

TEST_F(SettingsTest, StringListAddMovesToFrontAndKeepsTheMaximum)
{
    CStringRegList list("Hist", 3);
    list.Add("a");
    list.Add("b");
    list.Add("c");
    list.Add("");
    list.Add("   ");
    EXPECT_EQ(list.LoadList(), 3u);
    EXPECT_EQ(list.List(), (std::vector<std::string>{"c", "b", "a"}));
    list.Add("a");
    EXPECT_EQ(list.LoadList(), 3u);
    EXPECT_EQ(list.List(), (std::vector<std::string>{"a", "c", "b"}));
    list.Add("d");
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"d", "a", "c"}));
    list.Add("A");  // case-sensitive: a second entry
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"A", "d", "a"}));
}

TEST_F(SettingsTest, StringListLoadSkipsEmptyAndTooLongEntries)
{
    NamedSettings raw("L\\ListEntries");
    ASSERT_TRUE(raw.WriteString("1", "one"));
    ASSERT_TRUE(raw.WriteString("2", ""));
    ASSERT_TRUE(raw.WriteString("3", std::string(300, 'x')));
    ASSERT_TRUE(raw.WriteString("4", "four"));
    ASSERT_TRUE(raw.WriteString("5", "beyond"));
    CStringRegList list("L", 4);
    EXPECT_EQ(list.LoadList(), 2u);
    EXPECT_EQ(list.List(), (std::vector<std::string>{"one", "four"}));
}

TEST_F(SettingsTest, StringListSaveDeletesValuesBeyondTheEnd)
{
    CStringRegList list("S", 4);
    list.List() = {"1st", "2nd", "3rd"};
    ASSERT_TRUE(list.SaveList());
    list.List() = {"only"};
    ASSERT_TRUE(list.SaveList());
    EXPECT_TRUE(RawValue(Full("S\\ListEntries"), "1").has_value());
    EXPECT_FALSE(RawValue(Full("S\\ListEntries"), "2").has_value());
    EXPECT_FALSE(RawValue(Full("S\\ListEntries"), "3").has_value());
}

TEST_F(SettingsTest, StringListReplace)
{
    CStringRegList list("R", 5);
    list.Add("x");
    list.Add("y");
    list.Add("z");  // z y x
    EXPECT_TRUE(list.Replace({"y", "new"}, false));
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"y", "new", "z", "x"}));

    NamedSettings extra("R\\ListEntries\\Sub");
    ASSERT_TRUE(extra.WriteInt("n", 1));
    EXPECT_TRUE(list.Replace({"alone"}, true));
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"alone"}));
    EXPECT_FALSE(KeyExists(Full("R\\ListEntries\\Sub")));
}

// ---- window placement ------------------------------------------------------

namespace {

class FakeWindow : public PlacementWindow {
public:
    void GetPlacement(WindowPlacement& placement) const override
    {
        ++reads;
        const uint32_t length = placement.length;
        placement = current;
        placement.length = length;
    }
    void SetPlacement(const WindowPlacement& placement) override
    {
        current = placement;
        ++applied;
    }
    bool IsMaximized() const override { return current.showCmd == kSwShowMaximized; }

    WindowPlacement current{};
    mutable int reads = 0;
    int applied = 0;
};

WindowPlacement Placement(uint32_t showCmd, SettingsRect rect)
{
    WindowPlacement placement{};
    placement.length = 44;
    placement.showCmd = showCmd;
    placement.ptMinPosition = {-1, -2};
    placement.ptMaxPosition = {-3, -4};
    placement.rcNormalPosition = rect;
    return placement;
}

}  // namespace

TEST_F(SettingsTest, SavePlacementWritesTheNineValues)
{
    CWindowPositions positions("Dialogs\\Find");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {10, 20, 310, 220});
    EXPECT_TRUE(positions.SaveWindowPlacement(window));

    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"ShowCmd", 1},     {"MinLeft", -1},     {"MinTop", -2},        {"MaxLeft", -3},         {"MaxTop", -4},
        {"NormalLeft", 10}, {"NormalTop", 20},   {"NormalRight", 310},  {"NormalBottom", 220},
    };
    for (const auto& [name, value] : expected) {
        int32_t stored = 12345;
        positions.GetInt(name, stored, 12345);
        EXPECT_EQ(stored, value) << name;
        const auto raw = RawValue(Full("Dialogs\\Find"), name);
        ASSERT_TRUE(raw.has_value()) << name;
        EXPECT_EQ(raw->first, reg::REG_DWORD);
    }
    EXPECT_EQ(positions.GetPlacementRecord().rcNormalPosition.right, 310);
}

TEST_F(SettingsTest, MaximisedWindowStoresThePreviousNormalRectangle)
{
    CWindowPositions positions("Main");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {5, 6, 105, 206});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));

    window.current = Placement(kSwShowMaximized, {0, 0, 1920, 1080});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));
    int32_t right = 0;
    int32_t show = 0;
    positions.GetInt("NormalRight", right, 0);
    positions.GetInt("ShowCmd", show, 0);
    EXPECT_EQ(right, 105);
    EXPECT_EQ(show, 3);

    // Off the screen's corner (left and top negative) counts the same.
    window.current = Placement(kSwShowNormal, {-8, -8, 500, 500});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));
    positions.GetInt("NormalRight", right, 0);
    EXPECT_EQ(right, 105);
}

TEST_F(SettingsTest, FirstSaveWhileMaximisedStoresTheWindowsOwnRectangle)
{
    CWindowPositions positions("Fresh");
    FakeWindow window;
    window.current = Placement(kSwShowMaximized, {1, 2, 801, 602});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));
    int32_t right = 0;
    positions.GetInt("NormalRight", right, 0);
    EXPECT_EQ(right, 801);
}

TEST_F(SettingsTest, RestoreAppliesTheStoredPlacement)
{
    {
        CWindowPositions positions("Restore");
        FakeWindow window;
        window.current = Placement(kSwShowMaximized, {11, 12, 411, 312});
        ASSERT_TRUE(positions.SaveWindowPlacement(window));
    }
    CWindowPositions positions("Restore");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {0, 0, 50, 50});
    EXPECT_TRUE(positions.RestoreWindowPlacement(window));
    EXPECT_EQ(window.applied, 1);
    EXPECT_EQ(window.current.showCmd, 3u);
    EXPECT_EQ(window.current.rcNormalPosition.left, 11);
    EXPECT_EQ(window.current.rcNormalPosition.bottom, 312);
    EXPECT_EQ(window.current.ptMinPosition.x, -1);
    EXPECT_EQ(positions.GetPlacementRecord().rcNormalPosition.right, 411);
}

TEST_F(SettingsTest, MinimisedShowCommandRestoresNormal)
{
    for (uint32_t minimised : {kSwShowMinimized, kSwMinimize}) {
        CWindowPositions positions("Min");
        FakeWindow saved;
        saved.current = Placement(minimised, {1, 1, 100, 100});
        ASSERT_TRUE(positions.SaveWindowPlacement(saved));
        FakeWindow window;
        positions.RestoreWindowPlacement(window);
        EXPECT_EQ(window.applied, 1);
        EXPECT_EQ(window.current.showCmd, kSwRestore);
    }
}

TEST_F(SettingsTest, WindowWithoutStoredValuesIsNotMoved)
{
    CWindowPositions positions("Never");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {1, 2, 3, 4});
    EXPECT_TRUE(positions.RestoreWindowPlacement(window));
    EXPECT_EQ(window.applied, 0);
    EXPECT_EQ(window.current.rcNormalPosition.right, 3);

    // NormalRight stored but NormalBottom 0: still not moved.
    ASSERT_TRUE(positions.WriteInt("NormalRight", 500));
    positions.RestoreWindowPlacement(window);
    EXPECT_EQ(window.applied, 0);
    EXPECT_EQ(positions.GetPlacementRecord().rcNormalPosition.right, 0);
}

TEST_F(SettingsTest, EmptyNamePlacementLivesInTheRootKey)
{
    CWindowPositions positions("");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {1, 2, 3, 4});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));
    EXPECT_TRUE(RawValue(kRoot, "NormalBottom").has_value());
}

// ---- MoveFileByCopy --------------------------------------------------------

TEST_F(SettingsTest, MoveFileByCopyReplacesTheTarget)
{
    qvtest::TempDir dir("qvmove-");
    const std::string source = dir.Path() + "/source.txt";
    const std::string target = dir.Path() + "/target.txt";
    {
        std::ofstream(source) << "new content";
        std::ofstream(target) << "old";
    }
    ::chmod(target.c_str(), 0444);
    ::chmod(source.c_str(), 0444);
    EXPECT_TRUE(MoveFileByCopy(source.c_str(), target.c_str()));
    EXPECT_EQ(ReadFile(target), "new content");
    EXPECT_NE(::access(source.c_str(), F_OK), 0);

    EXPECT_FALSE(MoveFileByCopy(source.c_str(), target.c_str()));  // no source any more
    // A move that cannot copy leaves the existing target as it was.
    EXPECT_EQ(ReadFile(target), "new content");
}

TEST_F(SettingsTest, NullNameIsTheUnnamedDefaultValue)
{
    NamedSettings settings("Default");
    ASSERT_TRUE(settings.WriteDword(nullptr, 17));
    const auto raw = RawValue(Full("Default"), "");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->first, reg::REG_DWORD);
    int32_t value = 0;
    settings.GetInt(nullptr, value, 0);
    EXPECT_EQ(value, 17);
    SetRaw(Full("Default"), "", reg::REG_SZ, {'d', 'f', 0});
    std::string text;
    settings.GetString(nullptr, text, "");
    EXPECT_EQ(text, "df");
}

TEST_F(SettingsTest, StringListEntriesAreReadWithRoomFor255)
{
    NamedSettings raw("Edge\\ListEntries");
    ASSERT_TRUE(raw.WriteString("1", std::string(254, 'a')));
    ASSERT_TRUE(raw.WriteString("2", std::string(255, 'b')));
    CStringRegList list("Edge", 2);
    EXPECT_EQ(list.LoadList(), 1u);
    EXPECT_EQ(list.List()[0].size(), 254u);
}

// ---- batches ----------------------------------------------------------------

namespace {

// A settings object whose Save of several values is one batch, as the
// program's are.
class Margins : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Print\\Margins"; }
    bool Save(const char* location = nullptr) override
    {
        SettingsBatch batch;
        (void)CDrxSettings::Save(location);  // the base only keeps the location
        // Inside the batch: its Commit answers for every write.
        (void)WriteInt("Left", left);
        (void)WriteString("Name", name);
        (void)WriteInt("Right", right);
        (void)WriteInt("Zoom", zoom);
        return batch.Commit();
    }
    bool Load(const char* location = nullptr) override
    {
        CDrxSettings::Load(location);
        GetInt("Left", left, left);
        GetString("Name", name, name.c_str(), 256);
        GetInt("Right", right, right);
        GetInt("Zoom", zoom, zoom);
        return true;
    }
    std::vector<std::string> Stored()
    {
        Margins back;
        back.UseIniFile(IsIniMode(), GetIniPath());
        back.Load();
        return {std::to_string(back.left), back.name, std::to_string(back.right), std::to_string(back.zoom)};
    }

    int32_t left = 1;
    std::string name = "old";
    int32_t right = 2;
    int32_t zoom = 3;
};

void Change(Margins& margins)
{
    margins.left = 10;
    margins.name = "new";
    margins.right = 20;
    margins.zoom = 30;
}

}  // namespace

// A registry write that fails midway through a Save leaves every value as it
// was and the Save answers false; without the failure all of them land.
TEST_F(SettingsTest, FailedRegistryWriteLeavesTheWholeSaveOld)
{
    Margins margins;
    ASSERT_TRUE(margins.Save());
    const std::vector<std::string> before = margins.Stored();
    for (int failAfter : {0, 1, 3}) {
        SCOPED_TRACE(failAfter);
        Change(margins);
        reg::testing::FailWriteStatementAfter(failAfter);
        EXPECT_FALSE(margins.Save());
        reg::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(margins.Stored(), before);
    }
    EXPECT_TRUE(margins.Save());
    EXPECT_EQ(margins.Stored(), (std::vector<std::string>{"10", "new", "20", "30"}));
}

// The INI form: the batch's writes wait for Commit and go into the file in
// one replacement; one that the file cannot take, anywhere in the Save,
// leaves the file byte for byte.
TEST_F(SettingsTest, IniSaveIsOneReplacementOfTheFile)
{
    qvtest::TempDir dir("qvini-");
    const std::string file = dir.Path() + "/settings.ini";
    Margins margins;
    margins.UseIniFile(true, file.c_str());
    ASSERT_TRUE(margins.Save());
    const std::string before = ReadFile(file);
    EXPECT_EQ(before, "[Print\\Margins]\r\nLeft=1\r\nName=old\r\nRight=2\r\nZoom=3\r\n");

    Change(margins);
    margins.name = "two\nlines";  // refused by the file, after Left
    EXPECT_FALSE(margins.Save());
    EXPECT_EQ(ReadFile(file), before);

    {
        SettingsBatch batch;
        EXPECT_TRUE(margins.WriteInt("Left", 5));
        EXPECT_EQ(ReadFile(file), before);  // kept until Commit
    }
    EXPECT_EQ(ReadFile(file), before);  // ended without Commit

    // A disk that fills while the file is written: the same.
    margins.name = "new";
    {
        platform::fs::FaultyFileSystem full;
        full.FailNth(platform::fs::Op::Write, 1, ENOSPC);
        EXPECT_FALSE(margins.Save());
    }
    EXPECT_EQ(ReadFile(file), before);

    EXPECT_TRUE(margins.Save());
    EXPECT_EQ(margins.Stored(), (std::vector<std::string>{"10", "new", "20", "30"}));
    EXPECT_FALSE(KeyExists(kRoot));
}

// Batches nest: the inner Commit stores nothing, an inner batch that ends
// without Commit fails the outer one, and deleting what is not there fails
// nothing.
TEST_F(SettingsTest, NestedBatchesCommitOnceAtTheOutside)
{
    Margins margins;
    ASSERT_TRUE(margins.Save());
    {
        SettingsBatch outer;
        Change(margins);
        EXPECT_TRUE(margins.Save());
        EXPECT_FALSE(margins.WriteString("NeverThere", nullptr));  // answers as always...
        EXPECT_TRUE(outer.Commit());                               // ...and fails nothing
    }
    EXPECT_EQ(margins.Stored(), (std::vector<std::string>{"10", "new", "20", "30"}));
    {
        SettingsBatch outer;
        margins.left = 99;
        EXPECT_TRUE(margins.Save());
        { SettingsBatch abandoned; }
        EXPECT_FALSE(outer.Commit());
    }
    EXPECT_EQ(margins.Stored()[0], "10");
}

// A history list is saved whole or not at all: a failure midway keeps the
// stored list, also when the whole key was to be replaced.
TEST_F(SettingsTest, StringListSaveIsAllOrNothing)
{
    CStringRegList list("H", 5);
    list.List() = {"a", "b", "c"};
    ASSERT_TRUE(list.SaveList());
    list.List() = {"x", "y"};
    reg::testing::FailWriteStatementAfter(1);
    EXPECT_FALSE(list.SaveList());
    reg::testing::FailWriteStatementAfter(-1);
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"a", "b", "c"}));

    reg::testing::FailWriteStatementAfter(3);  // the deletion goes through, the new list does not
    EXPECT_FALSE(list.Replace({"alone"}, true));
    reg::testing::FailWriteStatementAfter(-1);
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(list.Add("d"));
    list.LoadList();
    EXPECT_EQ(list.List(), (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST_F(SettingsTest, FailedPlacementSaveAnswersFalseAndKeepsTheOldValues)
{
    CWindowPositions positions("Dialogs\\Find");
    FakeWindow window;
    window.current = Placement(kSwShowNormal, {10, 20, 310, 220});
    ASSERT_TRUE(positions.SaveWindowPlacement(window));
    window.current = Placement(kSwShowNormal, {11, 21, 311, 221});
    reg::testing::FailWriteStatementAfter(4);
    EXPECT_FALSE(positions.SaveWindowPlacement(window));
    reg::testing::FailWriteStatementAfter(-1);
    int32_t left = 0;
    int32_t bottom = 0;
    positions.GetInt("NormalLeft", left, 0);
    positions.GetInt("NormalBottom", bottom, 0);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(bottom, 220);
}

namespace {

// Deletes the key top with its tree and, with remake, makes leaf (below it)
// again holding A = 2: in a child process (its own connection) or in this
// one (the connection the settings use). True when it was done.
bool Remake(const std::string& top, const std::string& leaf, bool inChild, bool remake)
{
    const auto work = [&] {
        if (reg::DeleteTree(reg::HKEY_CURRENT_USER, top) != reg::ERROR_SUCCESS)
            return false;
        if (!remake)
            return true;
        reg::HKEY key = nullptr;
        if (reg::CreateKey(reg::HKEY_CURRENT_USER, leaf, reg::KEY_ALL_ACCESS, &key) !=
            reg::ERROR_SUCCESS)
            return false;
        const bool set = reg::SetDword(key, "A", 2) == reg::ERROR_SUCCESS;
        reg::CloseKey(key);
        return set;
    };
    if (!inChild)
        return work();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The settings keep their key open between calls; when the key is deleted
// and made again between two calls, by another process or through the
// registry in this one, the next read sees the new key's values and the next
// write lands in it. Deleted and not made again, reads give the default and a
// write makes the key anew.
TEST_F(SettingsTest, KeptKeyFollowsTheKeyDeletedAndMadeAgain)
{
    for (const bool inChild : {true, false}) {
        SCOPED_TRACE(inChild ? "another process" : "this process");
        NamedSettings settings("Kept\\Leaf");
        ASSERT_TRUE(settings.WriteInt("A", 1));
        int32_t value = 0;
        settings.GetInt("A", value, -1);
        ASSERT_EQ(value, 1);

        ASSERT_TRUE(Remake(Full("Kept"), Full("Kept\\Leaf"), inChild, true));
        settings.GetInt("A", value, -1);
        EXPECT_EQ(value, 2);
        std::string text;
        settings.GetString("Missing", text, "default");
        EXPECT_EQ(text, "default");
        EXPECT_TRUE(settings.WriteInt("B", 3));
        EXPECT_EQ(RawValue(Full("Kept\\Leaf"), "B"),
                  std::make_pair(reg::REG_DWORD, std::vector<uint8_t>{3, 0, 0, 0}));

        ASSERT_TRUE(Remake(Full("Kept"), Full("Kept\\Leaf"), inChild, false));
        settings.GetInt("B", value, -1);
        EXPECT_EQ(value, -1);
        EXPECT_TRUE(settings.WriteString("C", "text"));
        EXPECT_TRUE(RawValue(Full("Kept\\Leaf"), "C").has_value());
        EXPECT_FALSE(RawValue(Full("Kept\\Leaf"), "A").has_value());
    }
}

// A key deleted and made again inside a batch that is then rolled back is
// the old key again; the keys made afterwards (which may get the ids the
// rolled-back ones had) are told apart from it.
TEST_F(SettingsTest, KeyRemadeInARolledBackBatchIsTheOldOneAgain)
{
    NamedSettings first("Kept\\First");
    ASSERT_TRUE(first.WriteInt("A", 1));
    {
        SettingsBatch batch;
        EXPECT_TRUE(first.DeleteSettingsKey());
        EXPECT_TRUE(first.WriteInt("A", 5));
        int32_t inside = 0;
        first.GetInt("A", inside, -1);
        EXPECT_EQ(inside, 5);
    }
    NamedSettings second("Kept\\Second\\Below");
    ASSERT_TRUE(second.WriteInt("A", 7));
    int32_t value = 0;
    first.GetInt("A", value, -1);
    EXPECT_EQ(value, 1);
    second.GetInt("A", value, -1);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(first.WriteInt("B", 8));
    EXPECT_EQ(RawValue(Full("Kept\\First"), "B"), std::make_pair(reg::REG_DWORD, std::vector<uint8_t>{8, 0, 0, 0}));
    EXPECT_FALSE(RawValue(Full("Kept\\Second\\Below"), "B").has_value());
}
