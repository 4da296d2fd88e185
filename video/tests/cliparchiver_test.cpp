// The clip record's location text and the clip store: the key layout read
// back with the registry's own calls and with the sqlite3 tool, gaps,
// ordering, defaults and lengths, refused transcript ids, the changes that
// write only what changed, and writes that fail midway leaving the clips
// that were stored.
#include "video/cliparchiver.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <optional>

namespace reg = platform::registry;

namespace {

constexpr const char* kRoot = "SOFTWARE\\Quovella\\Clip Test";
constexpr const char* kTranscript = "{6A1B0C2D-0000-4000-8000-0000000000C1}";

CTranscriptRange Range(uint32_t p1, uint32_t l1, uint32_t p2, uint32_t l2)
{
    return CTranscriptRange(CTranscriptPoint(p1, l1, 0), CTranscriptPoint(p2, l2, 0));
}

CVideoClipForUI Clip(uint32_t page, uint32_t first, uint32_t last, const std::string& text)
{
    return CVideoClipForUI(Range(page, first, page, last), Range(page + 100, first, page + 100, last), text);
}

std::vector<CVideoClipForUI> Clips(size_t count)
{
    std::vector<CVideoClipForUI> clips;
    for (size_t i = 0; i < count; ++i)
        clips.push_back(Clip(static_cast<uint32_t>(i), 1, 3, "clip " + std::to_string(i)));
    return clips;
}

TEST(ClipLocation, TextOfTheLocationColumn)
{
    const struct {
        const char* name;
        CVideoClipForUI clip;
        const char* text;
    } rows[] = {
        {"clip range, pages counted from 1", CVideoClipForUI(Range(4, 7, 4, 12), {}, "a"), "5:7 - 5:12"},
        {"display range, whatever the clip range",
         CVideoClipForUI(Range(4, 7, 4, 12), Range(143, 7, 143, 12), "b"), "143:7 - 143:12"},
        {"both empty", CVideoClipForUI({}, {}, "c"), ""},
        {"display range alone", CVideoClipForUI({}, Range(9, 1, 10, 2), "d"), "9:1 - 10:2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.clip.GetLocationText(), row.text);
    }
}

class ClipStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string(kRoot));
    }
    void TearDown() override
    {
        reg::testing::FailWriteStatementAfter(-1);
        reg::CloseStores();
        SetSettingsRootKeyPath(m_oldRoot);
        m_env.reset();
    }

    static std::string Key(const std::string& transcript, int n = -1)
    {
        std::string path = std::string(kRoot) + "\\MediaClips\\" + transcript;
        return n < 0 ? path : path + "\\" + std::to_string(n);
    }
    static bool Exists(const std::string& path)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return false;
        reg::CloseKey(key);
        return true;
    }
    static std::optional<std::pair<uint32_t, std::vector<uint8_t>>> Raw(const std::string& path, const char* name)
    {
        reg::UniqueKey key;
        reg::HKEY opened = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &opened) != reg::ERROR_SUCCESS)
            return std::nullopt;
        key.reset(opened);
        uint32_t type = 0;
        std::vector<uint8_t> data;
        if (reg::QueryValue(key.get(), name, &type, &data) != reg::ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, data);
    }
    static std::string Text(const std::string& path, const char* name)
    {
        const auto raw = Raw(path, name);
        if (!raw || raw->first != reg::REG_SZ || raw->second.empty() || raw->second.back() != 0)
            return "<no text>";
        return std::string(raw->second.begin(), raw->second.end() - 1);
    }
    static std::optional<uint32_t> Dword(const std::string& path, const char* name)
    {
        const auto raw = Raw(path, name);
        if (!raw || raw->first != reg::REG_DWORD || raw->second.size() != 4)
            return std::nullopt;
        const auto& b = raw->second;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    static void SetRaw(const std::string& path, const char* name, uint32_t type, const std::vector<uint8_t>& data)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, path, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    static void SetText(const std::string& path, const char* name, const std::string& text)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        SetRaw(path, name, reg::REG_SZ, data);
    }
    static void SetDword(const std::string& path, const char* name, uint32_t value)
    {
        SetRaw(path, name, reg::REG_DWORD,
               {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
    }
    // A clip key as another writer would have left it.
    static void StoreRaw(const std::string& transcript, int n, const CVideoClipForUI& clip)
    {
        const std::string path = Key(transcript, n);
        SetText(path, "ClipComment", clip.GetDescription());
        SetDword(path, "ClipStart", clip.GetClipRange().GetStart());
        SetDword(path, "ClipEnd", clip.GetClipRange().GetEnd());
        SetDword(path, "DisplayStart", clip.GetDisplayRange().GetStart());
        SetDword(path, "DisplayEnd", clip.GetDisplayRange().GetEnd());
    }
    static std::vector<CVideoClipForUI> Load(const std::string& transcript = kTranscript)
    {
        std::vector<CVideoClipForUI> clips;
        EXPECT_TRUE(CVideoClipForUIArchiver().LoadClips(clips, transcript));
        return clips;
    }
    // The numbered keys of a transcript, as the store lists them.
    static std::vector<std::string> Numbers(const std::string& transcript = kTranscript)
    {
        std::vector<std::string> names;
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, Key(transcript), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return names;
        std::string name;
        for (uint32_t i = 0; reg::EnumKey(key, i, &name) == reg::ERROR_SUCCESS; ++i)
            names.push_back(name);
        reg::CloseKey(key);
        return names;
    }

    qvtest::TempDir m_dir{"qvclipstore-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::optional<std::string> m_oldRoot;
};

// What SaveClips writes, read back without the archiver: one numbered key
// per clip with the five values and their types; then the same through the
// sqlite3 tool, from the store's file.
TEST_F(ClipStore, SavedLayoutReadsBackWithoutTheArchiver)
{
    const std::vector<CVideoClipForUI> clips = {
        CVideoClipForUI(Range(4, 7, 4, 12), {}, "New video clip"),
        CVideoClipForUI(Range(142, 7, 142, 12), Range(143, 7, 143, 12), "The witness's answer"),
    };
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(clips, kTranscript));
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Text(Key(kTranscript, 0), "ClipComment"), "New video clip");
    EXPECT_EQ(Dword(Key(kTranscript, 0), "ClipStart"), (4u << 16) | (7u << 8));
    EXPECT_EQ(Dword(Key(kTranscript, 0), "ClipEnd"), (4u << 16) | (12u << 8));
    EXPECT_EQ(Dword(Key(kTranscript, 0), "DisplayStart"), 0u);
    EXPECT_EQ(Dword(Key(kTranscript, 0), "DisplayEnd"), 0u);
    EXPECT_EQ(Text(Key(kTranscript, 1), "ClipComment"), "The witness's answer");
    EXPECT_EQ(Dword(Key(kTranscript, 1), "DisplayStart"), (143u << 16) | (7u << 8));
    EXPECT_EQ(Dword(Key(kTranscript, 1), "DisplayEnd"), (143u << 16) | (12u << 8));
    EXPECT_EQ(Load(), clips);
    EXPECT_EQ(Load()[0].GetLocationText(), "5:7 - 5:12");
    EXPECT_EQ(Load()[1].GetLocationText(), "143:7 - 143:12");

    if (!qvtest::ToolOrSkip("sqlite3"))
        return;
    reg::CloseStores();
    const auto rows = qvtest::RunToolText(
        {"sqlite3", m_dir.Path() + "/HKCU.sqlite",
         "SELECT k.name || ':' || v.name || ':' || v.type || ':' || hex(v.data) FROM vals v"
         " JOIN keys k ON v.key = k.id JOIN keys t ON k.parent = t.id JOIN keys m ON t.parent = m.id"
         " WHERE m.name = 'MediaClips' AND t.name = '" + std::string(kTranscript) + "' ORDER BY k.name, v.id"});
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows,
              "0:ClipComment:1:4E657720766964656F20636C697000\n"
              "0:ClipStart:4:00070400\n0:ClipEnd:4:000C0400\n0:DisplayStart:4:00000000\n0:DisplayEnd:4:00000000\n"
              "1:ClipComment:1:546865207769746E657373277320616E7377657200\n"
              "1:ClipStart:4:00078E00\n1:ClipEnd:4:000C8E00\n1:DisplayStart:4:00078F00\n1:DisplayEnd:4:000C8F00\n");
}

TEST_F(ClipStore, TranscriptWithoutClips)
{
    EXPECT_TRUE(Load().empty());
    StoreRaw(kTranscript, 0, Clip(1, 1, 2, "old"));
    ASSERT_TRUE(Exists(Key(kTranscript)));
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips({}, kTranscript));
    EXPECT_FALSE(Exists(Key(kTranscript))) << "an empty list deletes the transcript's key";
    EXPECT_TRUE(Load().empty());
}

// Keys 0, 1 and 3: the gap at 2 ends the list; the next save writes 0 and 1
// and removes 3.
TEST_F(ClipStore, GapEndsTheListAndTheNextSaveMakesItDense)
{
    for (int n : {0, 1, 3})
        StoreRaw(kTranscript, n, Clip(static_cast<uint32_t>(n), 1, 2, "clip " + std::to_string(n)));
    const std::vector<CVideoClipForUI> loaded = Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].GetDescription(), "clip 1");
    EXPECT_FALSE(CVideoClipForUIArchiver::IsDense(kTranscript, 2)) << "key 3 lies beyond the gap";
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(loaded, kTranscript));
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(CVideoClipForUIArchiver::IsDense(kTranscript, 2));
    EXPECT_TRUE(CVideoClipForUIArchiver::IsDense("{none}", 0));
}

// What another writer may have left: the end before the start, values
// missing, a text too long for the store, other transcripts beside it.
TEST_F(ClipStore, StoredValuesAreReadSafely)
{
    const std::string key = Key(kTranscript, 0);
    SetDword(key, "ClipStart", CTranscriptPoint(9, 12, 0));
    SetDword(key, "ClipEnd", CTranscriptPoint(9, 7, 0));
    SetDword(key, "DisplayStart", CTranscriptPoint(20, 3, 0));
    SetDword(key, "DisplayEnd", CTranscriptPoint(19, 1, 0));
    // Key 1 holds nothing at all, key 2 a comment of 5,000 characters and a
    // start that is no number.
    SetText(Key(kTranscript, 1) + "\\Extra", "x", "a subkey keeps key 1 there");
    SetText(Key(kTranscript, 2), "ClipComment", std::string(5000, 'x'));
    SetText(Key(kTranscript, 2), "ClipStart", "12345678");
    StoreRaw("{other}", 0, Clip(3, 3, 4, "another transcript's"));

    const std::vector<CVideoClipForUI> clips = Load();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].GetClipRange(), Range(9, 7, 9, 12)) << "ordered start before end";
    EXPECT_EQ(clips[0].GetDisplayRange(), Range(19, 1, 20, 3));
    EXPECT_EQ(clips[1], CVideoClipForUI());
    EXPECT_EQ(clips[2].GetDescription(), "") << "a text the store cannot hold reads as the default";
    EXPECT_EQ(clips[2].GetClipRange(), CTranscriptRange());
    ASSERT_EQ(Load("{other}").size(), 1u);
}

// A store that cannot be read is no store without clips: the load fails
// and gives nothing, and once the store reads again the clips are there.
TEST_F(ClipStore, UnreadableStoreFailsTheLoad)
{
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(Clips(2), kTranscript));
    reg::CloseStores();
    const std::string file = m_dir.Path() + "/HKCU.sqlite";
    ASSERT_FALSE(qvtest::Exists(file + "-wal")) << "closing folds the log into the file";
    const std::string good = qvtest::ReadText(file);
    qvtest::WriteText(file, std::string(4096, 'x'));
    std::vector<CVideoClipForUI> clips;
    EXPECT_FALSE(CVideoClipForUIArchiver().LoadClips(clips, kTranscript));
    EXPECT_TRUE(clips.empty());
    reg::CloseStores();
    qvtest::WriteText(file, good);
    EXPECT_EQ(Load(), Clips(2));
}

// The longest description is kept whole; a longer one is cut to it, so that
// what is written reads back.
TEST_F(ClipStore, DescriptionLengths)
{
    std::vector<CVideoClipForUI> clips = {Clip(0, 1, 2, std::string(4096, 'a')), Clip(1, 1, 2, std::string(4097, 'b'))};
    ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(clips, kTranscript));
    const std::vector<CVideoClipForUI> loaded = Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].GetDescription(), std::string(4096, 'a'));
    EXPECT_EQ(loaded[1].GetDescription(), std::string(4096, 'b'));
    clips[0].SetDescription(std::string(6000, 'c'));
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreDescriptions(clips, kTranscript, {0}));
    EXPECT_EQ(Load()[0].GetDescription(), std::string(4096, 'c'));
}

// An id that would name another key is refused: nothing is read or
// written, and the clips of the transcript it points into stay.
TEST_F(ClipStore, TranscriptIdsThatNameOtherKeysAreRefused)
{
    StoreRaw(kTranscript, 0, Clip(1, 1, 2, "kept"));
    for (const std::string& id :
         {std::string(), std::string(kTranscript) + "\\0", std::string("..\\") + kTranscript, std::string(256, 'x'),
          std::string(kTranscript) + std::string(1, '\0')}) {
        SCOPED_TRACE(id);
        CVideoClipForUIArchiver archiver;
        std::vector<CVideoClipForUI> clips;
        EXPECT_FALSE(archiver.LoadClips(clips, id));
        EXPECT_TRUE(clips.empty());
        EXPECT_FALSE(archiver.SaveClips({}, id));
        EXPECT_FALSE(archiver.StoreRows(Clips(2), id, 0, 0));
        EXPECT_FALSE(archiver.StoreDescriptions(Clips(1), id, {0}));
    }
    ASSERT_EQ(Load().size(), 1u);
    EXPECT_EQ(Load()[0].GetDescription(), "kept");
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(CVideoClipForUIArchiver::IsStorableTranscriptId(std::string(255, 'x')));
}

// Each change writes only what changed. Before each change every stored
// description is replaced, behind the archiver's back, by a sentinel; the
// keys that still hold it afterwards were left alone: an add touches only
// the new key, an edit only the one description (not the range beside it),
// a removal only the rows from the removed one on (renumbered) and the last
// key, which goes.
TEST_F(ClipStore, ChangesWriteOnlyWhatChanged)
{
    constexpr const char* kSentinel = "left alone";
    std::vector<CVideoClipForUI> clips;
    auto prepare = [&](size_t count) {
        clips = Clips(count);
        ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(clips, kTranscript));
        for (size_t n = 0; n < count; ++n)
            SetText(Key(kTranscript, static_cast<int>(n)), "ClipComment", kSentinel);
    };
    auto untouched = [&] {
        std::string text;
        for (const std::string& number : Numbers())
            text += Text(Key(kTranscript) + "\\" + number, "ClipComment") == kSentinel ? 'u' : 'w';
        return text;
    };

    prepare(4);
    clips.push_back(Clip(8, 4, 5, "added"));
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreRows(clips, kTranscript, 4, 4));
    EXPECT_EQ(untouched(), "uuuuw");
    EXPECT_EQ(Load()[4], clips[4]);

    prepare(4);
    // A start that only the raw store has: the edit must not write it back.
    SetDword(Key(kTranscript, 2), "ClipStart", 77);
    clips[2].SetDescription("edited");
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreDescriptions(clips, kTranscript, {2}));
    EXPECT_EQ(untouched(), "uuwu");
    EXPECT_EQ(Text(Key(kTranscript, 2), "ClipComment"), "edited");
    EXPECT_EQ(Dword(Key(kTranscript, 2), "ClipStart"), 77u);

    prepare(5);
    clips.erase(clips.begin() + 1);
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreRows(clips, kTranscript, 1, 5));
    EXPECT_EQ(untouched(), "uwww") << "row 0 left alone, the rows after the removed one renumbered, key 4 gone";
    const std::vector<CVideoClipForUI> loaded = Load();
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(std::vector<CVideoClipForUI>(loaded.begin() + 1, loaded.end()),
              std::vector<CVideoClipForUI>(clips.begin() + 1, clips.end()));

    // A removal by renaming writes no value: every kept clip keeps its own
    // (the sentinel) under its new number, and the numbers are dense.
    prepare(6);
    SetText(Key(kTranscript, 4), "ClipComment", "fourth");
    ASSERT_TRUE(CVideoClipForUIArchiver().StoreRemovals(kTranscript, {1, 3}, 6));
    EXPECT_EQ(untouched(), "uuwu");
    EXPECT_EQ(Text(Key(kTranscript, 2), "ClipComment"), "fourth") << "clip 4 is now the third";
    EXPECT_EQ(Numbers(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FALSE(CVideoClipForUIArchiver().StoreRemovals(kTranscript, {2, 1}, 4)) << "out of order";
    EXPECT_FALSE(CVideoClipForUIArchiver().StoreRemovals(kTranscript, {4}, 4)) << "past the stored clips";
    EXPECT_EQ(Numbers().size(), 4u);
}

// A write that fails at any one of a change's statements leaves the store
// with the clips it had and the change answers false; a change that answers
// true is stored whole.
TEST_F(ClipStore, FailedWritesKeepTheStoredClips)
{
    const std::vector<CVideoClipForUI> before = Clips(3);
    std::vector<CVideoClipForUI> removed = before;
    removed.erase(removed.begin());
    std::vector<CVideoClipForUI> added = before;
    added.push_back(Clip(9, 1, 9, "added"));
    std::vector<CVideoClipForUI> edited = before;
    edited[0].SetDescription("edited");
    edited[2].SetDescription("edited too");

    const struct {
        const char* name;
        std::function<bool()> change;
        std::vector<CVideoClipForUI> after;
    } changes[] = {
        {"remove the first", [&] { return CVideoClipForUIArchiver().StoreRows(removed, kTranscript, 0, 3); }, removed},
        {"remove the first by renaming",
         [&] { return CVideoClipForUIArchiver().StoreRemovals(kTranscript, {0}, 3); }, removed},
        {"remove the first and the last",
         [&] { return CVideoClipForUIArchiver().StoreRemovals(kTranscript, {0, 2}, 3); }, {before[1]}},
        {"add", [&] { return CVideoClipForUIArchiver().StoreRows(added, kTranscript, 3, 3); }, added},
        {"edit two", [&] { return CVideoClipForUIArchiver().StoreDescriptions(edited, kTranscript, {0, 2}); }, edited},
        {"save the whole list", [&] { return CVideoClipForUIArchiver().SaveClips(removed, kTranscript); }, removed},
    };
    // More statements than any of the changes makes.
    constexpr int kStatements = 60;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        int failed = 0;
        for (int failAfter = 0; failAfter < kStatements; ++failAfter) {
            ASSERT_TRUE(CVideoClipForUIArchiver().SaveClips(before, kTranscript));
            reg::testing::FailWriteStatementAfter(failAfter);
            const bool stored = change.change();
            reg::testing::FailWriteStatementAfter(-1);
            failed += stored ? 0 : 1;
            ASSERT_EQ(Load(), stored ? change.after : before) << "failing after " << failAfter << " statements";
        }
        EXPECT_GT(failed, 0);
        EXPECT_LT(failed, kStatements) << "the change never got through";
    }
}

}  // namespace
