/*
 * Tests the options controller and its records directly, without any page. The controller is a
 * singleton that loads a record when it is first asked for and then hands out that same object, so
 * tests change it in place. Saving writes the record to the registry and, if asked, sends an event
 * with the record's kind: 2 for video, 7 for word index, 8 for transcript display and 10 for PDF
 * export. Registry contents are checked as raw bytes, so that a mistake shared by Load and Save
 * can't hide.
 */
#include "shell/optionscontroller.h"

#include "image/pdfexportoptions.h"
#include "platform/registry/registry_testing.h"
#include "util/tests/settings_fixture.h"

#include <gtest/gtest.h>

namespace reg = platform::registry;

namespace {

// Records every options-changed event.
class Listener : public CEventConsumer {
public:
    // Events reach the listener only from here on, so a test creates it before the change it wants
    // to see.
    Listener() { Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode); }
    std::string ConsumerName() const override { return "Listener"; }
    void Consume(CDrxEvent* event) override
    {
        auto* changed = dynamic_cast<COptionsControllerEvent*>(event);
        ASSERT_NE(changed, nullptr);
        kinds.push_back(changed->GetKind());
        extras.push_back(changed->GetExtra());
    }
    std::vector<int32_t> kinds;
    std::vector<int32_t> extras;
};

// Gives each test a controller of its own. The singleton is destroyed before the base class tears
// down the settings, and no record loaded by one test is left for the next.
class OptionsController : public SettingsTest {
protected:
    void TearDown() override
    {
        COptionsController::DestroyInstance();
        SettingsTest::TearDown();
    }
    // Reads a stored DWORD byte by byte. A missing value or one that is not four bytes long fails
    // the check and returns a number that the callers don't expect.
    static uint32_t Dword(const std::string& key, const char* name)
    {
        const auto raw = RawValue(Full(key), name);
        EXPECT_TRUE(raw);
        if (!raw || raw->second.size() != 4)
            return 0xDEADBEEF;
        // The lowest byte comes first, so FB FF FF FF gives 0xFFFFFFFB, which is -5 as int32_t.
        // The top byte is widened before the shift, because 255 << 24 does not fit in an int.
        return raw->second[0] | raw->second[1] << 8 | raw->second[2] << 16 | uint32_t(raw->second[3]) << 24;
    }
};

// Nothing has been stored yet, so each value checked here is a default of the record.
TEST_F(OptionsController, FirstRunGivesTheDefaults)
{
    COptionsController* controller = COptionsController::GetInstance();
    EXPECT_EQ(controller, COptionsController::GetInstance());
    EXPECT_TRUE(controller->IsEventRegistered(9400, 37));

    const CVideoDataOptions& video = *controller->GetVideoDataOptions();
    EXPECT_EQ(video.Drives, "CDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(video.NumLines, 0);
    EXPECT_EQ(video.Volume, 75);
    EXPECT_FALSE(video.Mute);
    EXPECT_TRUE(video.NoHttpsWarning);
    EXPECT_TRUE(video.ShowVideoPane);
    EXPECT_FALSE(video.EnableContextMenu);
    // A second request returns the same object, so pointers and references to a record can be kept
    // while the controller lives.
    EXPECT_EQ(controller->GetVideoDataOptions(), &video);

    const CWordIndexDisplayOptions& wi = *controller->GetWordIndexDisplayOptions();
    EXPECT_FALSE(wi.ShowPreview);
    EXPECT_TRUE(wi.PreviewByQA);
    EXPECT_EQ(wi.NumLines, 2);
    EXPECT_TRUE(wi.TranscriptWIDisplay && wi.DocumentWIDisplay && wi.GeneralWIDisplay);

    const CTranscriptDisplayOptions& tx = *controller->GetTranscriptDisplayOptions();
    EXPECT_EQ(tx.BoldMode, 3);
    EXPECT_FALSE(tx.ShowTimeStamps);
    EXPECT_TRUE(tx.UseReporterSettings);
    EXPECT_TRUE(tx.IncludePageLine);
    EXPECT_FALSE(tx.IncludeCitation);
}

// Line counts are limited to 1 to 10, while a bold mode outside 0 to 4 becomes the default 3.
// 0xFFFFFFFF is read as -1, which is why it gives 1 line and not 10.
TEST_F(OptionsController, StoredValuesAreNormalisedWhenRead)
{
    struct Row {
        const char* key;
        const char* name;
        uint32_t stored;
        int32_t expected;
    } rows[] = {
        {"Settings\\WordIndex", "NumLines", 0, 1},
        {"Settings\\WordIndex", "NumLines", 25, 10},
        {"Settings\\WordIndex", "NumLines", 0xFFFFFFFF, 1},
        {"Settings\\TranscriptDisplay", "BoldMode", 7, 3},
        {"Settings\\TranscriptDisplay", "BoldMode", 0xFFFFFFFF, 3},
        {"Settings\\TranscriptDisplay", "BoldMode", 4, 4},
        {"Settings\\TranscriptDisplay", "BoldMode", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.stored));
        SetRaw(Full(row.key), row.name, reg::REG_DWORD,
               {uint8_t(row.stored), uint8_t(row.stored >> 8), uint8_t(row.stored >> 16), uint8_t(row.stored >> 24)});
        // Records made here, apart from the controller, read the registry afresh for each row; the
        // controller would go on returning what it loaded first.
        CWordIndexDisplayOptions wi;
        wi.Load();
        CTranscriptDisplayOptions tx;
        tx.Load();
        EXPECT_EQ(std::string(row.name) == "NumLines" ? wi.NumLines : tx.BoldMode, row.expected);
    }
}

// Stored modes 0 and 3 swap places in the control's codes, while 1, 2 and 4 stay as they are.
TEST_F(OptionsController, DisplayBoldModeMapsToTheControlsCodes)
{
    struct Row {
        int32_t stored;
        int32_t code;
        int32_t storedAfter;
    } rows[] = {{3, 0, 3}, {1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {0, 3, 0}, {9, 3, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        CTranscriptDisplayOptions tx;
        tx.BoldMode = row.stored;
        EXPECT_EQ(tx.GetDisplayBoldMode(), row.code);
        // The getter can change the record: an unknown mode such as 9 is set to 0 and so gives
        // code 3. Load treats the same value differently and turns it into 3, which would give
        // code 0.
        EXPECT_EQ(tx.BoldMode, row.storedAfter);
    }
}

TEST_F(OptionsController, SaveWithNotifyFiresOneEventOfItsKind)
{
    Listener listener;
    COptionsController* controller = COptionsController::GetInstance();
    CVideoDataOptions* video = controller->GetVideoDataOptions();
    // A negative volume is saved as it is, which shows that the signed value survives the unsigned
    // DWORD.
    video->Volume = -5;
    video->Mute = true;
    ASSERT_TRUE(video->Save(true));
    EXPECT_EQ(listener.kinds, std::vector<int32_t>{2});
    EXPECT_EQ(listener.extras, std::vector<int32_t>{0});
    EXPECT_EQ(int32_t(Dword("Settings\\Video", "Volume")), -5);
    EXPECT_EQ(Dword("Settings\\Video", "Mute"), 1u);
    // Read-only values are never written.
    EXPECT_FALSE(RawValue(Full("Settings\\Video"), "EnableContextMenu"));
    EXPECT_FALSE(RawValue(Full("Settings\\Video"), "VideoURL"));

    // The count stays at 1, so a save without notification writes silently.
    ASSERT_TRUE(video->Save(false));
    EXPECT_EQ(listener.kinds.size(), 1u);
    // The virtual save notifies.
    EXPECT_TRUE(controller->GetTranscriptDisplayOptions()->Save());
    EXPECT_TRUE(controller->GetPdfExportOptions(true)->SaveAndNotify(true));
    // The list is not cleared between the saves, so it also shows the order in which the events
    // arrived.
    EXPECT_EQ(listener.kinds, (std::vector<int32_t>{2, 8, 10}));
}

TEST_F(OptionsController, SetIfChangedStoresAndAnnouncesOnlyChanges)
{
    Listener listener;
    COptionsController* controller = COptionsController::GetInstance();
    // A copy, as an options page holds one: editing it leaves the controller's record alone until
    // SetIfChanged compares the two.
    CWordIndexDisplayOptions page = *controller->GetWordIndexDisplayOptions();
    controller->GetWordIndexDisplayOptions()->SetIfChanged(page);
    EXPECT_TRUE(listener.kinds.empty());
    EXPECT_FALSE(RawValue(Full("Settings\\WordIndex"), "ShowPreview"));

    page.ShowPreview = true;
    // Beyond the limit of 10 on purpose. The value is limited on its way to the registry, where 10
    // is expected below.
    page.NumLines = 40;
    controller->GetWordIndexDisplayOptions()->SetIfChanged(page);
    EXPECT_EQ(listener.kinds, std::vector<int32_t>{7});
    EXPECT_TRUE(controller->GetWordIndexDisplayOptions()->ShowPreview);
    EXPECT_EQ(Dword("Settings\\WordIndex", "NumLines"), 10u);
    // The first change creates every value of the key.
    for (const char* name :
         {"ShowPreview", "PreviewByQA", "NumLines", "TranscriptWIDisplay", "DocumentWIDisplay", "GeneralWIDisplay"})
        EXPECT_TRUE(RawValue(Full("Settings\\WordIndex"), name)) << name;

    // Changing the transcript record adds only its own kind, 8; the word-index record is not
    // announced again.
    CTranscriptDisplayOptions txPage = *controller->GetTranscriptDisplayOptions();
    txPage.IncludeCitation = true;
    controller->GetTranscriptDisplayOptions()->SetIfChanged(txPage);
    EXPECT_EQ(listener.kinds, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(Dword("Settings\\TranscriptDisplay", "IncludeCitation"), 1u);
}

TEST_F(OptionsController, EnableContextMenuIsReadAgainOnRequest)
{
    CVideoDataOptions* video = COptionsController::GetInstance()->GetVideoDataOptions();
    // Written after the record was loaded with its default of false. Passing false therefore still
    // answers from memory, and only true goes back to the registry and finds the 1.
    SetRaw(Full("Settings\\Video"), "EnableContextMenu", reg::REG_DWORD, {1, 0, 0, 0});
    EXPECT_FALSE(video->GetEnableContextMenu(false));
    EXPECT_TRUE(video->GetEnableContextMenu(true));
}

// A run that only read the records still writes them back at shut-down,
// without events.
TEST_F(OptionsController, DeInitializeWritesEveryLoadedRecordSilently)
{
    Listener listener;
    COptionsController* controller = COptionsController::GetInstance();
    // Asking for a record is enough to load it. These two are written at shut-down with their
    // defaults, volume 75 and bold mode 3, while the word-index key is not even created.
    controller->GetVideoDataOptions();
    controller->GetTranscriptDisplayOptions();
    controller->DeInitialize();
    COptionsController::DestroyInstance();
    EXPECT_TRUE(listener.kinds.empty());
    EXPECT_EQ(Dword("Settings\\Video", "Volume"), 75u);
    EXPECT_EQ(Dword("Settings\\TranscriptDisplay", "BoldMode"), 3u);
    // Never loaded, never written.
    EXPECT_FALSE(KeyExists(Full("Settings\\WordIndex")));
    EXPECT_EQ(COptionsController::ExistingInstance(), nullptr);
}

// A failed store keeps the values stored before; the user's change stays
// in memory and is still announced; nothing is shown.
TEST_F(OptionsController, FailedSaveKeepsTheEarlierValues)
{
    Listener listener;
    CTranscriptDisplayOptions* tx = COptionsController::GetInstance()->GetTranscriptDisplayOptions();
    tx->BoldMode = 1;
    // Sets up the earlier state that must survive: bold mode 1 and time stamps off. It is saved
    // without notification, so the one event expected later comes from the failing save.
    ASSERT_TRUE(tx->Save(false));
    tx->BoldMode = 2;
    tx->ShowTimeStamps = true;
    reg::testing::FailWriteStatementAfter(1);
    // The result is kept and checked only after the failure is switched off again with -1, so the
    // simulated fault is limited to this one save.
    const bool stored = tx->Save(true);
    reg::testing::FailWriteStatementAfter(-1);
    EXPECT_FALSE(stored);
    EXPECT_EQ(listener.kinds, std::vector<int32_t>{8});
    EXPECT_EQ(tx->BoldMode, 2);
    EXPECT_EQ(Dword("Settings\\TranscriptDisplay", "BoldMode"), 1u);
    // Both changed values must still be the old ones. A save that stopped halfway with some values
    // already written would fail one of these two checks.
    EXPECT_EQ(Dword("Settings\\TranscriptDisplay", "ShowTimeStamps"), 0u);
}

// The free function returns the controller's own record and not a copy, so a change made through
// either is seen by both.
TEST_F(OptionsController, VideoOptionsThroughTheFreeFunction)
{
    EXPECT_EQ(BnxGetVideoDataOpts(), COptionsController::GetInstance()->GetVideoDataOptions());
}

}  // namespace
