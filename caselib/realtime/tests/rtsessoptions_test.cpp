/*
 * Checks how CRTSessOptions loads its fields from the registry and saves them back, under a root
 * key that just these tests use. The fixture points the registry and the password keys at a
 * temporary directory. Its static helpers write and read raw values beside the class, so Load is
 * tested against planted values and Save against the stored bytes. A test plants values, loads or
 * sets the fields, saves, and then looks into the store.
 */
#include "caselib/realtime/rtsessoptions.h"

#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace reg = platform::registry;

namespace {

constexpr const char* kRoot = "SOFTWARE\\Quovella\\Realtime Test";
// Has to stay kRoot plus the name GetSection returns; otherwise the helpers would work on another
// key than the class does.
constexpr const char* kSection = "SOFTWARE\\Quovella\\Realtime Test\\RealTimeSettings";

class RtSessOptionsTest : public testing::Test {
protected:
    void SetUp() override { SetSettingsRootKeyPath(std::string(kRoot)); }
    void TearDown() override
    {
        // Both steps undo process-wide state. They run here, before the fixture's members go, so
        // the stores are closed while the temporary directory still exists.
        SetSettingsRootKeyPath(std::nullopt);
        reg::CloseStores();
    }

    // Straight into and out of the store, past the settings layer.
    static void PutDword(const char* name, uint32_t value)
    {
        // The first Put in a test also creates the section, as the directory starts empty. A
        // failed ASSERT leaves just this helper, and the test itself goes on.
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, kSection, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetDword(key, name, value), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    static void PutString(const char* name, const std::string& text)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, kSection, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, name, text), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    // A missing section and a missing value both give nullopt. The value's type is read but not
    // passed on, so a caller has to know whether it asked for text or a number.
    static std::optional<std::vector<uint8_t>> Stored(const char* name)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, kSection, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return std::nullopt;
        std::vector<uint8_t> data;
        uint32_t type = 0;
        const bool found = reg::QueryValue(key, name, &type, &data) == reg::ERROR_SUCCESS;
        reg::CloseKey(key);
        if (!found)
            return std::nullopt;
        return data;
    }
    static std::string StoredText(const char* name)
    {
        const auto data = Stored(name);
        if (!data)
            return "<missing>";
        std::string text(data->begin(), data->end());
        // Drops trailing zero bytes, so the comparison holds whether or not the store keeps a
        // string's terminator.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    static uint32_t StoredDword(const char* name)
    {
        const auto data = Stored(name);
        // A missing value, or one that is not four bytes long, gives a marker that none of the
        // tests expects, so the comparison fails visibly.
        if (!data || data->size() != 4)
            return 0xDEADBEEF;
        // Low byte first: 19200 is stored as 00 4B 00 00, and 0x4B << 8 is 19200 again. The top
        // byte is widened before its shift because a byte of 0x80 or more would not fit a signed
        // int.
        return (*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16) | (static_cast<uint32_t>((*data)[3]) << 24);
    }
    static bool EndsWith(const std::string& s, const std::string& tail)
    {
        // The size test comes first, as the subtraction would wrap round for a tail longer than s.
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    // Declared before the two settings that use its path, and therefore destroyed after them.
    qvtest::TempDir m_dir{"qvrtopt-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
    qvtest::ScopedEnv m_keys{"QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/keys").c_str()};
};

}  // namespace

// Without the section every field has its construction value, and the
// simulation file is the default one.
TEST_F(RtSessOptionsTest, MissingSectionLoadsDefaults)
{
    CRTSessOptions o;
    EXPECT_TRUE(o.Load());
    EXPECT_EQ(o.m_connectionType, kRtConnectionSerial);
    EXPECT_EQ(o.m_streamDataType, 1);
    EXPECT_EQ(o.m_linesPerPage, 25);
    EXPECT_EQ(o.m_useLinesPerPage, 1);
    EXPECT_EQ(o.m_serial->baudRate, 2400u);
    EXPECT_EQ(o.m_serial->dataSize, 8);
    EXPECT_EQ(o.m_serial->parity, 0);
    EXPECT_EQ(o.m_serial->stopBits, 0);
    EXPECT_EQ(o.m_commPort, "Auto-Detect");
    EXPECT_EQ(o.m_password, "");
    EXPECT_EQ(o.m_savePassword, 0);
    EXPECT_TRUE(EndsWith(o.m_simFile, "/vidizizo.sim")) << o.m_simFile;
    EXPECT_EQ(o.m_simFile.find('\\'), std::string::npos) << o.m_simFile;
    EXPECT_TRUE(qvtest::Exists(o.m_simFile)) << "not shipped beside the program: " << o.m_simFile;
    EXPECT_EQ(o.GetSection(), "RealTimeSettings");
}

// Stored values are read back; lines per page keeps its low 8 bits; a
// simulation file that is gone gives the default.
TEST_F(RtSessOptionsTest, StoredValuesAndTheirLimits)
{
    const std::string sim = m_dir.Path() + "/feed.sim";
    qvtest::WriteText(sim, "x");
    // 300 is 0x12C; its low byte 0x2C is the 44 expected below.
    PutDword("LinesPerPage", 300);
    PutDword("ConnectionType", 1);
    PutDword("BaudRate", 9600);
    PutString("CommPort", "COM3");
    PutString("SimFile", sim);
    CRTSessOptions o;
    o.Load();
    EXPECT_EQ(o.m_linesPerPage, 44);
    EXPECT_EQ(o.m_connectionType, 1);
    EXPECT_EQ(o.m_serial->baudRate, 9600u);
    EXPECT_EQ(o.m_commPort, "COM3");
    EXPECT_EQ(o.m_simFile, sim);

    // The store still names the file, so the second Load can fall back to the default only by
    // looking at the disk.
    std::remove(sim.c_str());
    CRTSessOptions again;
    again.Load();
    EXPECT_TRUE(EndsWith(again.m_simFile, "/vidizizo.sim")) << again.m_simFile;
}

// A simulation connection saves its own values and leaves the serial ones
// as they were; a serial one the other way round.
TEST_F(RtSessOptionsTest, SaveWritesTheConnectionKindsValues)
{
    PutString("CommPort", "COM9");
    PutDword("BaudRate", 19200);
    CRTSessOptions o;
    o.Load();
    o.m_connectionType = kRtConnectionSimulation;
    o.m_simFile = "C:\\feeds\\depo.sim";
    o.m_simSpeed = 4;
    // Both serial fields now differ from what is stored, so a serial write during the simulation
    // save would show.
    o.m_commPort = "COM1";
    o.m_serial->baudRate = 1200;
    ASSERT_TRUE(o.Save());
    EXPECT_EQ(StoredDword("ConnectionType"), 1u);
    EXPECT_EQ(StoredText("SimFile"), "C:\\feeds\\depo.sim");
    EXPECT_EQ(StoredDword("SimSpeed"), 4u);
    EXPECT_EQ(StoredText("CommPort"), "COM9");
    EXPECT_EQ(StoredDword("BaudRate"), 19200u);
    // DataSize was not planted, so its absence shows that the save did not create it either.
    EXPECT_EQ(Stored("DataSize"), std::nullopt);

    o.m_connectionType = kRtConnectionSerial;
    o.m_simSpeed = 8;
    ASSERT_TRUE(o.Save());
    // COM1 and 1200 were set before the first save and stayed in the object until this one, while
    // the new speed 8 must not replace the stored 4.
    EXPECT_EQ(StoredText("CommPort"), "COM1");
    EXPECT_EQ(StoredDword("BaudRate"), 1200u);
    EXPECT_EQ(StoredDword("DataSize"), 8u);
    EXPECT_EQ(StoredDword("SimSpeed"), 4u);
}

// The password is stored sealed and opens for the same user only; a clear
// value of an earlier version is read as it is and sealed at the next save.
TEST_F(RtSessOptionsTest, PasswordIsStoredSealed)
{
    PutString("RealTimePwd", "old-clear");
    CRTSessOptions o;
    o.Load();
    EXPECT_EQ(o.m_password, "old-clear");
    ASSERT_TRUE(o.Save());
    const std::string stored = StoredText("RealTimePwd");
    // A search from the end limited to position 0 can match only at the start, so 0 means that the
    // text begins with the prefix.
    EXPECT_EQ(stored.rfind("QVDP1:", 0), 0u) << stored;
    EXPECT_EQ(stored.find("old-clear"), std::string::npos);

    CRTSessOptions back;
    back.Load();
    EXPECT_EQ(back.m_password, "old-clear");

    // Another user's key does not open it.
    qvtest::ScopedEnv other("QUOVELLA_DATAPROTECT_DIR", (m_dir.Path() + "/elsewhere").c_str());
    CRTSessOptions foreign;
    foreign.Load();
    EXPECT_EQ(foreign.m_password, "");
}

// When the password cannot be sealed nothing is saved, and Save says so.
TEST_F(RtSessOptionsTest, UnsealablePasswordSavesNothing)
{
    // A plain file stands where a directory is needed, so no key directory can be made below it.
    const std::string blocker = m_dir.Path() + "/file";
    qvtest::WriteText(blocker, "");
    qvtest::ScopedEnv broken("QUOVELLA_DATAPROTECT_DIR", (blocker + "/keys").c_str());
    // Differs from the 1 set in the object; finding 2 afterwards shows that no connection type was
    // written before the sealing failed.
    PutDword("ConnectionType", 2);
    CRTSessOptions o;
    o.m_connectionType = 1;
    o.m_password = "secret";
    EXPECT_FALSE(o.Save());
    EXPECT_EQ(StoredDword("ConnectionType"), 2u);
    EXPECT_EQ(Stored("RealTimePwd"), std::nullopt);
}
