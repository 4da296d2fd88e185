// The plain option classes: defaults written on a first save and read back
// through the registry calls, values brought into range on load, the change
// mask of the general options, SetIfChanged, and saves that fail.
#include "caselib/framework/options.h"

#include "caselib/framework/tests/frameworkfixture.h"
#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace fwtest;

// Keeps each notification as a (kind, detail) pair in call order, so a test can check both how
// many came and what they said.
class RecordingCallback : public IOptionsControllerCallback {
public:
    void OnOptionsChanged(int32_t kind, int32_t detail) override { calls.emplace_back(kind, detail); }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

using OptionsTest = FrameworkTest;

// One expected number in the registry after the save: its key, its value name and what must be
// stored there.
struct StoredDefault {
    const char* key;
    const char* value;
    uint32_t expected;
};

TEST_F(OptionsTest, EmptyRegistryLoadsDefaultsThatASaveWrites)
{
    CGeneralOptionsCore general;
    CSearchOptions search;
    CVideoDataOptions video;
    CBinderTXOpt transcript;
    CTranscriptDisplayOptions display;
    CWordIndexDisplayOptions wordIndex;
    CSpellingOptions spelling;
    CCharacterOptions characters;
    CCharacterViewOptions characterView;
    CConfirmationOptions confirmation;
    CBinderQuickSearchOpt quick;
    // With nothing stored, each load has to leave the built-in defaults in place, and the saves
    // below then write them out.
    general.Load();
    search.Load();
    video.Load();
    transcript.Load();
    display.Load();
    wordIndex.Load();
    spelling.LoadSpelling();
    characters.Load();
    characterView.Load();
    confirmation.Load();
    quick.Load();
    ASSERT_TRUE(general.SaveAndNotify(false));
    ASSERT_TRUE(search.SaveAndNotify(false));
    ASSERT_TRUE(video.SaveAndNotify(false));
    ASSERT_TRUE(transcript.SaveAndNotify(false));
    ASSERT_TRUE(display.SaveAndNotify(false));
    ASSERT_TRUE(wordIndex.SaveAndNotify(false));
    ASSERT_TRUE(spelling.SaveAndNotify(false));
    ASSERT_TRUE(characters.SaveAndNotify(false));
    ASSERT_TRUE(characterView.SaveAndNotify(false));
    ASSERT_TRUE(confirmation.SaveAndNotify(false));
    ASSERT_TRUE(quick.Save());

    // This is a sample of the values, not the full set; the ValueCount checks further down cover
    // the rest by number.
    const StoredDefault table[] = {
        {"\\Settings\\General", "ReportsHitsPerPage", 10},
        {"\\Settings\\General", "AnnotationColor", 65535},
        {"\\Settings\\General", "QuickMarksColor", 65535},
        {"\\Settings\\General", "ShowMyAnnotOnly", 0},
        {"\\Settings\\General", "ShowResearchDate", 1},
        {"\\Settings\\SearchOpts", "UpdateIndexBeforeFullTextSearch", 0},
        {"\\Settings\\SearchOpts", "UpdateIndexDuringRealtime", 1},
        {"\\Settings\\Video", "Volume", 75},
        {"\\Settings\\Video", "NoHttpsWarning", 1},
        {"TranscriptOpt", "UseThemeIfPresent", 1},
        {"TranscriptOpt", "CopyNums", 1},
        {"TranscriptOpt", "AnnText", 1},
        {"\\Settings\\TranscriptDisplay", "BoldMode", 3},
        {"\\Settings\\TranscriptDisplay", "RealtimeTextColor", 0x800000},
        {"\\Settings\\WordIndex", "NumLines", 2},
        {"\\Settings\\Spelling", "ReportDoubled", 0},
        {"\\Settings\\Character", "CreateNewCharactersFromOutlines", 1},
        {"\\Settings\\Character", "CreateNewCharactersFromFullText", 0},
        {"\\Settings\\CharacterDisplay", "DisplaySmartTagsForOCRPleadings", 1},
        {"\\Settings\\Confirmation", "PromptOffline", 0},
        {"\\Settings\\Confirmation", "DeleteTxSummaryItemYes", 1},
        {"QuickSearch Options", "Lines", 25},
        {"QuickSearch Options", "ExhibitPixelsY", 40},
    };
    // StoredDword gives an optional, so a value that was never written fails the comparison just
    // as a wrong one does. The streamed names tell which row it was.
    for (const auto& row : table)
        EXPECT_EQ(StoredDword(row.key, row.value), row.expected) << row.key << " " << row.value;
    EXPECT_EQ(StoredString("\\Settings\\Video", "Drives"), "CDEFGHIJKLMNOPQRSTUVWXYZ");
    // Read-only values are never written.
    EXPECT_FALSE(StoredDword("\\Settings\\Video", "EnableContextMenu"));
    // VideoURL can be loaded from the registry but is not written back, so a save leaves no trace
    // of the default in use.
    EXPECT_FALSE(StoredString("\\Settings\\Video", "VideoURL"));
    // The table checks five values under this key, but twelve must be stored. A value added to or
    // dropped from the save therefore shows up here even without a table row.
    EXPECT_EQ(ValueCount("\\Settings\\General"), 12);
    EXPECT_EQ(ValueCount("\\Settings\\Confirmation"), 12);
    EXPECT_EQ(ValueCount("TranscriptOpt"), 7);
}

TEST_F(OptionsTest, StoredValuesOutOfRangeAreBroughtBackOnLoad)
{
    struct Row {
        const char* key;
        const char* value;
        uint32_t stored;
        // A function rather than a number, because the options object must be made and loaded
        // after the row's value has been stored.
        std::function<int32_t()> loaded;
        int32_t expected;
    };
    // Out-of-range values are treated in two ways. ReportsHitsPerPage and NumLines move to the
    // nearest limit: 0 becomes 1, 40 becomes 25 and 12 becomes 10. BoldMode falls back to its
    // default instead, so both 7 and 0xFFFFFFFF give 3, and VeltorConfidenceLevel turns 5 into 0.
    const Row rows[] = {
        {"\\Settings\\General", "ReportsHitsPerPage", 0, [] { CGeneralOptionsCore o; o.Load(); return o.ReportsHitsPerPage; }, 1},
        {"\\Settings\\General", "ReportsHitsPerPage", 40, [] { CGeneralOptionsCore o; o.Load(); return o.ReportsHitsPerPage; }, 25},
        {"\\Settings\\WordIndex", "NumLines", 12, [] { CWordIndexDisplayOptions o; o.Load(); return o.NumLines; }, 10},
        {"\\Settings\\WordIndex", "NumLines", 0, [] { CWordIndexDisplayOptions o; o.Load(); return o.NumLines; }, 1},
        {"\\Settings\\TranscriptDisplay", "BoldMode", 7, [] { CTranscriptDisplayOptions o; o.Load(); return o.BoldMode; }, 3},
        {"\\Settings\\TranscriptDisplay", "BoldMode", 2, [] { CTranscriptDisplayOptions o; o.Load(); return o.BoldMode; }, 2},
        {"\\Settings\\TranscriptDisplay", "BoldMode", 0xFFFFFFFF, [] { CTranscriptDisplayOptions o; o.Load(); return o.BoldMode; }, 3},
        {"\\Settings\\Character", "VeltorConfidenceLevel", 5, [] { CCharacterOptions o; o.Load(); return o.VeltorConfidenceLevel; }, 0},
        {"\\Settings\\Character", "VeltorConfidenceLevel", 2, [] { CCharacterOptions o; o.Load(); return o.VeltorConfidenceLevel; }, 2},
    };
    for (const auto& row : rows) {
        // Rows share one registry and often one value name, so each overwrites the value right
        // before its own load; their order does not matter.
        PutDword(row.key, row.value, row.stored);
        EXPECT_EQ(row.loaded(), row.expected) << row.value << " stored as " << row.stored;
    }
}

TEST_F(OptionsTest, StoredValuesReplaceDefaultsAndTextsAreCut)
{
    PutDword("\\Settings\\General", "AnnotationColor", 0x00123456);
    PutDword("\\Settings\\General", "ShowAnnotations", 0);
    PutString("\\Settings\\Video", "VideoURL", "video.example.net");
    PutString("\\Settings\\Video", "Drives", std::string(300, 'D'));
    CGeneralOptionsCore general;
    general.Load();
    EXPECT_EQ(general.AnnotationColor, 0x00123456u);
    EXPECT_FALSE(general.ShowAnnotations);
    // The mask compares with what was loaded, not with the defaults. Both values above differ from
    // the defaults, yet nothing counts as changed.
    EXPECT_EQ(general.GetChangeMask(), 0);
    CVideoDataOptions video;
    video.Load();
    EXPECT_EQ(video.VideoURL, "video.example.net");
    // A text that does not fit its room keeps the default.
    EXPECT_EQ(video.Drives, "CDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The video server is a deployment setting with no built-in value: the
// default of VideoURL comes from the environment, and a stored URL wins.
TEST_F(OptionsTest, TheDefaultVideoServerIsTheDeploymentsSetting)
{
    {
        // A null value removes the variable for the length of this block, so a setting in the
        // environment the tests run in cannot leak into the result.
        qvtest::ScopedEnv unset{kVideoServerSetting, nullptr};
        CVideoDataOptions video;
        video.Load();
        EXPECT_EQ(video.VideoURL, "");
    }
    qvtest::ScopedEnv server{kVideoServerSetting, "media.example.org"};
    CVideoDataOptions video;
    video.Load();
    EXPECT_EQ(video.VideoURL, "media.example.org");
    // The environment variable is still set here, which is what shows that the stored URL takes
    // precedence.
    PutString("\\Settings\\Video", "VideoURL", "video.example.net");
    CVideoDataOptions stored;
    stored.Load();
    EXPECT_EQ(stored.VideoURL, "video.example.net");
}

TEST_F(OptionsTest, GeneralChangeMaskTellsColoursFromSwitches)
{
    // Declared before the options object, which keeps a pointer to it, so that it is also
    // destroyed after it.
    RecordingCallback callback;
    CGeneralOptionsCore general(&callback);
    // The load sets the values that later changes are measured against; each successful save then
    // moves that baseline forward.
    general.Load();

    general.QuickMarksColor = 0xFF;
    ASSERT_TRUE(general.SaveAndNotify(true));
    general.ShowAnnotations = false;
    ASSERT_TRUE(general.SaveAndNotify(true));
    general.ShowMyAnnotOnly = true;
    ASSERT_TRUE(general.SaveAndNotify(true));
    // Nothing changed since the last save, but the callback is still called, with detail 0.
    ASSERT_TRUE(general.SaveAndNotify(true));
    // A colour and a switch changed together give both bits: 2 + 1 = 3.
    general.AnnotationColor = 1;
    general.ShowAutoTags = false;
    ASSERT_TRUE(general.SaveAndNotify(true));
    ASSERT_TRUE(general.SaveAndNotify(false));

    // Six saves but five calls, since the last one asked for no notification. Each detail covers
    // only its own save: the colour bit of the first does not return in the second.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 2}, {4, 1}, {4, 1}, {4, 0}, {4, 3}};
    EXPECT_EQ(callback.calls, expected);
    EXPECT_EQ(StoredDword("\\Settings\\General", "QuickMarksColor"), 0xFFu);
}

TEST_F(OptionsTest, IssueNumberingIsBitZero)
{
    CGeneralOptionsCore general;
    // 2 is binary 10, so bit 0 is clear and numbering is off; 3 is binary 11 and turns it on. A
    // test for nonzero would get the first case wrong.
    general.IssueNumbering = 2;
    EXPECT_FALSE(general.IsIssueNumberingOn());
    general.IssueNumbering = 3;
    EXPECT_TRUE(general.IsIssueNumberingOn());
}

TEST_F(OptionsTest, SetIfChangedSavesAndNotifiesOnlyForADifference)
{
    RecordingCallback mine, theirs;
    CTranscriptDisplayOptions display(&mine);
    display.Load();
    // Never loaded, so it holds the constructor's defaults. These equal what display loaded from
    // the empty registry.
    CTranscriptDisplayOptions other(&theirs);
    // True also means "nothing to do", so the result alone does not tell whether a save took
    // place. The empty call list and the value count of 0 do.
    EXPECT_TRUE(display.SetIfChanged(other));
    EXPECT_TRUE(mine.calls.empty());
    EXPECT_EQ(ValueCount("\\Settings\\TranscriptDisplay"), 0);

    other.TranscriptTextColor = 0x0000FF;
    EXPECT_TRUE(display.SetIfChanged(other));
    ASSERT_EQ(mine.calls.size(), 1u);
    EXPECT_EQ(mine.calls[0], std::make_pair(8, 0));
    // The values are taken over from the other object but not its callback: only the object being
    // changed notifies.
    EXPECT_TRUE(theirs.calls.empty());
    EXPECT_EQ(display.TranscriptTextColor, 0x0000FFu);
    EXPECT_EQ(StoredDword("\\Settings\\TranscriptDisplay", "TranscriptTextColor"), 0x0000FFu);

    CBinderTXOpt transcript(&mine);
    CBinderTXOpt changed;
    changed.AnnText = false;
    EXPECT_TRUE(transcript.SetIfChanged(changed));
    // The callback is shared with display, so the latest call is checked; the kind, 3 here against
    // 8 above, tells the two option classes apart.
    EXPECT_EQ(mine.calls.back(), std::make_pair(3, 0));
    EXPECT_EQ(StoredDword("TranscriptOpt", "AnnText"), 0u);
}

TEST_F(OptionsTest, FailedSaveKeepsStoredValuesAndSendsNoNotification)
{
    RecordingCallback callback;
    CGeneralOptionsCore general(&callback);
    general.Load();
    ASSERT_TRUE(general.SaveAndNotify(false));
    general.ReportsHitsPerPage = 20;
    general.AnnotationColor = 0x11;
    // Makes writing fail part of the way through the save, so that some values may already have
    // been written when it stops.
    reg::testing::FailWriteStatementAfter(2);
    EXPECT_FALSE(general.SaveAndNotify(true));
    // The switch is global to the registry layer, so it is turned off before anything else is
    // checked.
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_TRUE(callback.calls.empty());
    // Both values are the old ones, so a save is all or nothing: no part of the failed one stays
    // behind.
    EXPECT_EQ(StoredDword("\\Settings\\General", "ReportsHitsPerPage"), 10u);
    EXPECT_EQ(StoredDword("\\Settings\\General", "AnnotationColor"), 0xFFFFu);
    // Not stored, so still a change for the next save.
    EXPECT_EQ(general.GetChangeMask(), 2);
}

}  // namespace
