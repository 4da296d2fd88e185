/*
 * Checks where connection profiles get their values: from construction, from registry keys, and
 * through Save back into them. The fixture gives the registry a temporary directory of its own and
 * leaves the default server unset, so a test finds just the keys it wrote itself. Put and PutDword
 * write raw values, a profile or profile set loads them, and Stored and KeyExists look at the
 * registry directly, so a fault in Load cannot hide one in Save. Some service options are read
 * during construction, so those keys have to be written before the profile is built.
 */
#include "caselib/realtime/connectprofile.h"

#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reg = platform::registry;

namespace {

// Differs from LConnectProfileSet::kDefaultKey, which the seeding test relies on: values written
// under the default key must not be found here until Load has copied them.
constexpr const char* kGiven = "Software\\Quovella\\Test\\Connect";

class ConnectProfileTest : public testing::Test {
protected:
    // Runs before the members are destroyed, so the stores are closed while the temporary
    // directory still exists, and none stays open into the next test.
    void TearDown() override { reg::CloseStores(); }

    // A null value unsets the setting for the test's duration, whatever the environment of the run
    // holds. InternetValues sets its own value over it.
    qvtest::ScopedEnv m_noServer{kDefaultServerHostSetting, nullptr};

    // Creates the key when it is missing and reopens it otherwise, so several values can be put
    // under one key. A failed ASSERT leaves only this helper; the calling test goes on with the
    // failure recorded.
    static void Put(const std::string& keyPath, const char* name, const std::string& text)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, name, text), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    // Stores a number rather than a text. The type matters: the service options accept only
    // numbers, the profile values are kept as texts.
    static void PutDword(const std::string& keyPath, const char* name, uint32_t value)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetDword(key, name, value), reg::ERROR_SUCCESS);
        reg::CloseKey(key);
    }
    // Opens the key and never creates it, so asking does not change the answer of a later check.
    static bool KeyExists(const std::string& keyPath)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return false;
        reg::CloseKey(key);
        return true;
    }
    // A stored text as the registry holds it, "<missing>" when absent or
    // not a text.
    static std::string Stored(const std::string& keyPath, const char* name)
    {
        reg::HKEY key = nullptr;
        if (reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
            return "<missing>";
        std::vector<uint8_t> data;
        uint32_t type = 0;
        const bool found = reg::QueryValue(key, name, &type, &data) == reg::ERROR_SUCCESS;
        reg::CloseKey(key);
        // A number under the name counts as missing too, so a Save that wrote the wrong type fails
        // the comparison.
        if (!found || type != reg::REG_SZ)
            return "<missing>";
        std::string text(data.begin(), data.end());
        // A stored text may carry its terminating zero in the data; without this, equal texts
        // would compare unequal by length.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }

    // Declared before m_registry, whose initialiser takes its path; in reverse order of
    // destruction the environment is put back before the directory goes.
    qvtest::TempDir m_dir{"qvconnect-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str()};
};

}  // namespace

// With an empty registry, the values checked here are the built-in ones.
TEST_F(ConnectProfileTest, ConstructionValues)
{
    LConnectProfileSet set;
    EXPECT_EQ(set.GetCurrentKind(), LConnectProfile::kInternet);
    EXPECT_EQ(set.GetCurrentProfile(), &set.GetNetProfile());
    EXPECT_EQ(set.GetSerialProfile(), nullptr);
    // Choosing a kind does not create its profile: the current profile stays null until
    // NewSerialProfile, and an unknown kind such as 7 gives null as well, so callers have to
    // check.
    set.SetCurrentKind(LConnectProfile::kSerial);
    EXPECT_EQ(set.GetCurrentProfile(), nullptr);  // no serial profile yet
    set.SetCurrentKind(7);
    EXPECT_EQ(set.GetCurrentProfile(), nullptr);

    LSerialProfile* serial = set.NewSerialProfile();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->GetId(), 1);
    EXPECT_EQ(serial->GetLabel(), "[Serial Port]");
    EXPECT_EQ(serial->m_catSystemId, 7);
    EXPECT_EQ(serial->m_baudRate, 2400);
    EXPECT_EQ(serial->m_linesPerPage, 25);
    EXPECT_EQ(set.NewSerialProfile()->GetId(), 2);  // 1 is taken

    const LNetProfile& net = set.GetNetProfile();
    // The profiles built into the set have negative ids here (-5, -1, -3), while serial profiles
    // are numbered 1, 2 and so on, so the two cannot collide.
    EXPECT_EQ(net.GetId(), -5);
    EXPECT_EQ(net.GetLabel(), "[Internet]");
    // System 2 here and system 1 of the file profile have no catalogue entry, as the Catalogue
    // test shows; looking either up by id gives null.
    EXPECT_EQ(net.m_catSystemId, 2);
    EXPECT_EQ(net.m_server.hostPort, 443);
    EXPECT_FALSE(net.m_saveMessages);
    EXPECT_TRUE(net.m_displayMessages);
    EXPECT_EQ(net.m_msgPadColour.GetValue(), LColor(255, 255, 145).GetValue());
    EXPECT_EQ(set.GetSimProfile().m_filePath, "sim.txt");
    EXPECT_EQ(set.GetSimProfile().GetId(), -1);
    EXPECT_EQ(set.GetFileProfile().GetId(), -3);
    EXPECT_EQ(set.GetFileProfile().m_catSystemId, 1);
    // Reading the options created no key.
    EXPECT_FALSE(KeyExists("Software\\Quovella\\Quovella\\Services\\Messaging"));
}

// The constructor reads these options, no Load is involved, so the keys are written before net is
// built.
TEST_F(ConnectProfileTest, ServiceOptionsAreReadAsNumbers)
{
    const std::string messaging = "Software\\Quovella\\Quovella\\Services\\Messaging";
    PutDword(messaging, "SaveMessages", 1);
    // The values put here are the opposite of the construction defaults (save off, display on), so
    // a value that was not read would show.
    PutDword(messaging, "DisplayMessages", 0);
    PutDword(messaging, "MsgPadColour", 0x00102030);
    PutDword("Software\\Quovella\\Quovella\\Services\\Audio", "AutoConnect", 1);
    Put("Software\\Quovella\\Quovella\\Services\\Video", "AutoConnect", "1");  // a text is not a number
    LNetProfile net;
    EXPECT_TRUE(net.m_saveMessages);
    EXPECT_FALSE(net.m_displayMessages);
    EXPECT_EQ(net.m_msgPadColour.GetValue(), 0x00102030u);
    EXPECT_TRUE(net.m_audioAutoConnect);
    EXPECT_FALSE(net.m_videoAutoConnect);
}

// The key exists but holds none of the profile's values. The unrelated value is there only to
// create it, so Load opens the key and has to fall back value by value.
TEST_F(ConnectProfileTest, SerialKeyWithoutValuesTakesDefaults)
{
    const std::string key = std::string(kGiven) + "\\Serial";
    Put(key, "Unrelated", "x");
    LSerialProfile serial(1);
    serial.Load(key.c_str());
    EXPECT_EQ(serial.m_catSystemId, 7);
    EXPECT_EQ(serial.m_baudRate, 2400);
    EXPECT_EQ(serial.m_linesPerPage, 25);
    EXPECT_EQ(serial.m_serialPort, "COM1");
    EXPECT_EQ(serial.m_logPath, "C:\\Cat.log");
    EXPECT_FALSE(serial.m_logInput);
}

// Numbers are stored as texts here and parsed in Load. The second half saves to another key, so
// what is compared there can only have come from Save.
TEST_F(ConnectProfileTest, SerialValuesRoundTrip)
{
    const std::string key = std::string(kGiven) + "\\Serial";
    Put(key, "CatSystemID", "14");
    // The whole text has to be a number: 9600x does not count as 9600, and the rate stays at the
    // constructed 2400.
    Put(key, "BaudRate", "9600x");  // not a number: left as it was
    Put(key, "SerialPort", "/dev/ttyUSB0");
    Put(key, "LinesPerPage", "30");
    Put(key, "LogInput", "-2");
    Put(key, "LogPath", "/var/tmp/cat.log");
    LSerialProfile serial(1);
    serial.Load(key.c_str());
    EXPECT_EQ(serial.m_catSystemId, 14);
    EXPECT_EQ(serial.m_baudRate, 2400);
    EXPECT_EQ(serial.m_serialPort, "/dev/ttyUSB0");
    EXPECT_EQ(serial.m_linesPerPage, 30);
    EXPECT_TRUE(serial.m_logInput);  // any number but 0
    EXPECT_EQ(serial.m_logPath, "/var/tmp/cat.log");

    // Redirects Save, which writes to the profile's key path; otherwise the values put above would
    // be found again even if Save wrote nothing.
    serial.SetKeyPath((std::string(kGiven) + "\\Copy").c_str());
    // Loaded as true from -2; changed so that the saved 0 shows the member is written and not the
    // text once read.
    serial.m_logInput = false;
    serial.Save();
    const std::string copy = std::string(kGiven) + "\\Copy";
    EXPECT_EQ(Stored(copy, "CatSystemID"), "14");
    EXPECT_EQ(Stored(copy, "BaudRate"), "2400");
    EXPECT_EQ(Stored(copy, "SerialPort"), "/dev/ttyUSB0");
    EXPECT_EQ(Stored(copy, "LinesPerPage"), "30");
    EXPECT_EQ(Stored(copy, "LogInput"), "0");
    EXPECT_EQ(Stored(copy, "LogPath"), "/var/tmp/cat.log");
}

// Covers the fallbacks between values and the two spellings of a switch: only lower-case true
// turns UseProxy, UseConfigFile or PlainTCP on.
TEST_F(ConnectProfileTest, InternetValues)
{
    qvtest::ScopedEnv server{kDefaultServerHostSetting, "rt.example.org"};
    const std::string key = std::string(kGiven) + "\\Internet";
    Put(key, "HostPort", "8080");
    Put(key, "UseProxy", "True");
    Put(key, "UseConfigFile", "true");
    Put(key, "ConfigFile", "settings.ini");
    Put(key, "CAFile", "/etc/quovella/realtime-ca.pem");
    Put(key, "PlainTCP", "TRUE");
    LNetProfile net;
    net.Load(key.c_str());
    EXPECT_EQ(net.m_caFile, "/etc/quovella/realtime-ca.pem");
    EXPECT_FALSE(net.m_plainTcp);  // TLS unless exactly "true"
    EXPECT_EQ(net.m_server.hostAddress, "rt.example.org");  // empty: the default server
    EXPECT_EQ(net.m_server.hostPort, 8080);
    // HostPort has to be read before ProxyPort, since a missing proxy port takes over the 8080
    // just read.
    EXPECT_EQ(net.m_server.proxyPort, 8080);  // missing: the port read before it
    EXPECT_FALSE(net.m_server.useProxy);      // only the exact "true"
    EXPECT_TRUE(net.m_useConfigFile);
    EXPECT_EQ(net.m_configFile, "settings.ini");

    net.m_server.useProxy = true;
    // Save writes the values as resolved, to the key Load was given. The default server and the
    // derived proxy port, absent from the key before, are stored there from now on.
    net.Save();
    EXPECT_EQ(Stored(key, "UseProxy"), "true");
    EXPECT_EQ(Stored(key, "UseConfigFile"), "true");
    EXPECT_EQ(Stored(key, "HostAddress"), "rt.example.org");
    EXPECT_EQ(Stored(key, "ProxyPort"), "8080");

    // A key that cannot be opened: the default server on 443.
    LNetProfile other;
    // A value no default would give, so the 443 below shows that a failed open resets the port.
    other.m_server.hostPort = 1;
    other.Load("Software\\Quovella\\Test\\Nowhere");
    EXPECT_EQ(other.m_server.hostAddress, "rt.example.org");
    EXPECT_EQ(other.m_server.hostPort, 443);
    EXPECT_FALSE(KeyExists("Software\\Quovella\\Test\\Nowhere"));
}

// A missing host port is reset to 443 and does not keep the 77 set before, unlike the malformed
// baud rate of a serial profile. The proxy port then follows it.
TEST_F(ConnectProfileTest, MissingHostPortGives443)
{
    const std::string key = std::string(kGiven) + "\\Internet";
    Put(key, "HostAddress", "10.1.2.3");
    LNetProfile net;
    net.m_server.hostPort = 77;
    net.Load(key.c_str());
    EXPECT_EQ(net.m_server.hostAddress, "10.1.2.3");
    EXPECT_EQ(net.m_server.hostPort, 443);
    EXPECT_EQ(net.m_server.proxyPort, 443);
}

TEST_F(ConnectProfileTest, CurrentKindIsCaseExact)
{
    struct Case {
        const char* text;
        int32_t kind;
    };
    // Whatever is not exactly one of the four names gives Internet (1), including a name with a
    // trailing blank.
    const Case cases[] = {{"Serial", 0}, {"Internet", 1}, {"Simulation", 2}, {"File", 3},
                          {"serial", 1}, {"FILE", 1},     {"", 1},           {"File ", 1}};
    for (const Case& c : cases) {
        Put(kGiven, "Current", c.text);
        // A new set for each text, because a set that is loaded already ignores a further Load.
        LConnectProfileSet set;
        EXPECT_TRUE(set.Load(kGiven));
        EXPECT_EQ(set.GetCurrentKind(), c.kind) << '"' << c.text << '"';
    }
}

// When the given key is missing, Load takes the values from the default key and writes them under
// the given one, which is the key used from then on.
TEST_F(ConnectProfileTest, MissingKeyIsSeededFromTheDefaultKey)
{
    const std::string def = LConnectProfileSet::kDefaultKey;
    Put(def, "Current", "File");
    Put(def + "\\File", "FilePath", "/srv/feed.txt");
    Put(def + "\\File", "CatSystemID", "5");
    Put(def + "\\Serial", "SerialPort", "COM3");
    Put(def + "\\Simulation", "FilePath", "demo.txt");

    LConnectProfileSet set;
    // A set starts without a serial profile; one is added before Load to take the Serial values,
    // which are then expected in the copy.
    set.NewSerialProfile();
    ASSERT_TRUE(set.Load(kGiven));
    EXPECT_EQ(set.GetCurrentKind(), LConnectProfile::kTextFile);
    EXPECT_EQ(set.GetCurrentProfile(), &set.GetFileProfile());
    EXPECT_EQ(set.GetFileProfile().m_filePath, "/srv/feed.txt");
    // The profile points at the copy and not at the default key it was read from, so a later Save
    // leaves the defaults alone.
    EXPECT_EQ(set.GetFileProfile().GetKeyPath(), std::string(kGiven) + "\\File");

    const std::string given = kGiven;
    EXPECT_EQ(Stored(given, "Current"), "File");
    EXPECT_EQ(Stored(given + "\\File", "FilePath"), "/srv/feed.txt");
    EXPECT_EQ(Stored(given + "\\File", "CatSystemID"), "5");
    EXPECT_EQ(Stored(given + "\\Serial", "SerialPort"), "COM3");
    EXPECT_EQ(Stored(given + "\\Simulation", "FilePath"), "demo.txt");
    // The default key had no Internet part; seeding writes the built-in values for it too.
    EXPECT_EQ(Stored(given + "\\Internet", "HostPort"), "443");

    // Loaded already: a second Load reads nothing.
    Put(given, "Current", "Simulation");
    EXPECT_TRUE(set.Load(kGiven));
    EXPECT_EQ(set.GetCurrentKind(), LConnectProfile::kTextFile);

    // A new set reads the given key itself now.
    LConnectProfileSet again;
    ASSERT_TRUE(again.Load(kGiven));
    EXPECT_EQ(again.GetCurrentKind(), LConnectProfile::kSimulation);
    EXPECT_EQ(again.GetSimProfile().m_filePath, "demo.txt");
}

// Nothing to read is still a successful load. The profiles keep their built-in values but already
// have their paths under the given key, ready for a Save.
TEST_F(ConnectProfileTest, NeitherKeyExists)
{
    LConnectProfileSet set;
    ASSERT_TRUE(set.Load(kGiven));
    EXPECT_TRUE(set.IsLoaded());
    EXPECT_EQ(set.GetCurrentKind(), LConnectProfile::kInternet);
    EXPECT_EQ(set.GetSimProfile().m_filePath, "sim.txt");
    EXPECT_FALSE(KeyExists(kGiven));  // nothing was seeded
    EXPECT_EQ(set.GetNetProfile().GetKeyPath(), std::string(kGiven) + "\\Internet");
}

TEST_F(ConnectProfileTest, Catalogue)
{
    LCatEntryMgr* cat = LCatEntryMgr::GetInstance();
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(LCatEntryMgr::GetInstance(), cat);
    EXPECT_EQ(cat->GetEntries().size(), 17u);
    // Names are matched by exact case.
    EXPECT_EQ(cat->FindByName("ascii"), nullptr);
    ASSERT_NE(cat->FindByName("ASCII Wrap"), nullptr);
    EXPECT_EQ(cat->FindByName("ASCII Wrap")->id, 6);
    const LCatEntry* rapid = cat->FindById(14);
    ASSERT_NE(rapid, nullptr);
    EXPECT_STREQ(rapid->name, "Rapidtext");
    EXPECT_EQ(rapid->defaultBaudRate, 9600);
    EXPECT_EQ(cat->FindById(1), nullptr);
    EXPECT_EQ(cat->FindById(2), nullptr);
    EXPECT_EQ(cat->FindById(20), nullptr);
    EXPECT_STREQ(cat->FindById(19)->name, "XEC-2001");
    // Comes last: cat points to the shared instance and must not be used after this.
    LCatEntryMgr::DeleteInstance();
}
