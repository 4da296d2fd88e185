/*
 * Loads and stores connection settings as named text values in registry keys under the current
 * user, and keeps the table of CAT systems a user can choose from. A profile's Load collects all
 * values of its key and hands them to Read, or calls LoadFailed when the key does not open; Save
 * writes what Write returns inside one transaction. LConnectProfileSet drives the profiles and
 * remembers which kind is current. Its Load runs once, and can fill a key that does not exist yet
 * from the default key. The catalogue at the end is a separate singleton built on first use.
 */
#include "caselib/realtime/connectprofile.h"

#include "base/sdlogger.h"
#include "foundation/regkey/lregkey.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

namespace reg = platform::registry;

namespace {

std::string Decimal(int32_t n)
{
    return std::to_string(n);
}

// Gives the words that LNetProfile::Read compares against, so the flags written here read back
// unchanged.
const char* TrueFalse(bool b)
{
    return b ? "true" : "false";
}

}  // namespace

std::string GetDefaultServerHost()
{
    // getenv returns null for an unset variable, and a std::string must not be built from null, so
    // unset becomes an empty host.
    const char* setting = std::getenv(kDefaultServerHostSetting);
    return setting ? setting : "";
}

// ---- LConnectProfile --------------------------------------------------------

void LConnectProfile::ReadNumber(const Values& values, const char* name, int32_t& out)
{
    // Leaves out untouched unless the whole text is a number that fits, so the caller must put the
    // default into it beforehand.
    auto it = values.find(name);
    if (it == values.end())
        return;
    const std::string& text = it->second;
    int32_t n = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over: "+2400"
    // gives 2400.
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, n);
    // Requiring end == last refuses trailing characters: "2400x" parses as 2400 but stops before
    // the x, so out keeps its old value. Empty text and a number beyond 32 bits come back as an
    // error code and change nothing either.
    if (ec == std::errc() && end != first && end == last)
        out = n;
}

QVFC::LString LConnectProfile::ReadText(const Values& values, const char* name)
{
    // A missing value and a stored empty one both come back as empty text, so callers that have a
    // default test for empty.
    auto it = values.find(name);
    return it == values.end() ? QVFC::LString() : it->second;
}

void LConnectProfile::Load(const char* keyPath)
{
    // The path is kept even when the key does not open, because a later Save writes to it.
    m_keyPath = keyPath ? keyPath : "";
    QVFC::LRegKey key(reg::HKEY_CURRENT_USER, m_keyPath.c_str(), false);
    if (!key.Open(false, true)) {
        LoadFailed();
        return;
    }
    Values values;
    key.ReadAllValues(values);
    (void)key.Close();  // the key was only read
    Read(values);
}

void LConnectProfile::Save()
{
    // One transaction: a profile is stored whole or not at all, never half
    // of the new values over the old ones.
    reg::Transaction transaction(reg::HKEY_CURRENT_USER);
    // Declared after the transaction, so on every return path the key object is destroyed first.
    QVFC::LRegKey key(reg::HKEY_CURRENT_USER, m_keyPath.c_str(), false);
    if (!key.Open(true)) {
        SDLOG_ERROR("Cannot open the connection profile key '" + m_keyPath + "': " + key.GetErrorText());
        return;
    }
    for (const auto& [name, text] : Write()) {
        if (!key.WriteString(name.c_str(), text.c_str())) {
            SDLOG_ERROR("Cannot write the connection profile value " + name + " below '" + m_keyPath + "'");
            (void)key.Close();  // the save already failed and says so; the transaction rolls back
            return;
        }
    }
    (void)key.Close();  // the transaction's Commit answers for every write
    // The writes take effect only here; the early returns above leave the transaction uncommitted.
    if (transaction.Commit() != reg::ERROR_SUCCESS)
        SDLOG_ERROR("Cannot store the connection profile below '" + m_keyPath + "'");
}

// ---- serial -----------------------------------------------------------------

void LSerialProfile::Read(const Values& values)
{
    ReadNumber(values, "CatSystemID", m_catSystemId);
    ReadNumber(values, "BaudRate", m_baudRate);
    m_serialPort = ReadText(values, "SerialPort");
    if (m_serialPort.empty())
        m_serialPort = "COM1";
    ReadNumber(values, "LinesPerPage", m_linesPerPage);
    // The flag's present value serves as the default, so a missing or malformed LogInput keeps it.
    // Any number other than zero turns logging on, and Write stores it back as 1.
    int32_t log = m_logInput ? 1 : 0;
    ReadNumber(values, "LogInput", log);
    m_logInput = log != 0;
    m_logPath = ReadText(values, "LogPath");
    if (m_logPath.empty())
        m_logPath = "C:\\Cat.log";
    SDLOG_INFO("Serial configured from registry as '" + m_serialPort + "'");
}

std::vector<std::pair<std::string, std::string>> LSerialProfile::Write() const
{
    return {{"CatSystemID", Decimal(m_catSystemId)}, {"BaudRate", Decimal(m_baudRate)},
            {"SerialPort", m_serialPort},            {"LinesPerPage", Decimal(m_linesPerPage)},
            {"LogInput", m_logInput ? "1" : "0"},    {"LogPath", m_logPath}};
}

// ---- internet ---------------------------------------------------------------

LNetProfile::LNetProfile() : LConnectProfile(-5, "[Internet]", 2)
{
    // Read only: a missing key keeps the defaults and is not created.
    QVFC::LRegKey messaging(reg::HKEY_CURRENT_USER, "Software\\Quovella\\Quovella\\Services\\Messaging", true,
                            false, true);
    if (messaging.IsOpen()) {
        m_saveMessages = messaging.ReadBool("SaveMessages", false);
        m_displayMessages = messaging.ReadBool("DisplayMessages", true);
        // The colour passes through a signed 32-bit integer and back; both casts keep the bit
        // pattern, so a value with the top bit set survives. The present colour is the default.
        m_msgPadColour = LColor(static_cast<uint32_t>(
            messaging.ReadInt("MsgPadColour", static_cast<int32_t>(m_msgPadColour.GetValue()))));
    }
    QVFC::LRegKey audio(reg::HKEY_CURRENT_USER, "Software\\Quovella\\Quovella\\Services\\Audio", true, false, true);
    if (audio.IsOpen())
        m_audioAutoConnect = audio.ReadBool("AutoConnect", false);
    QVFC::LRegKey video(reg::HKEY_CURRENT_USER, "Software\\Quovella\\Quovella\\Services\\Video", true, false, true);
    if (video.IsOpen())
        m_videoAutoConnect = video.ReadBool("AutoConnect", false);
}

void LNetProfile::LoadFailed()
{
    // Without a stored key the host comes from the environment setting, the same source Read falls
    // back to when HostAddress is empty.
    m_server.hostAddress = GetDefaultServerHost();
    m_server.hostPort = 443;
}

void LNetProfile::Read(const Values& values)
{
    m_server.hostAddress = ReadText(values, "HostAddress");
    if (m_server.hostAddress.empty())
        m_server.hostAddress = GetDefaultServerHost();
    // This one variable serves both ports. With HostPort 8443 and no ProxyPort, ReadNumber leaves
    // 8443 in it and the proxy port becomes 8443; with neither stored, both are 443.
    int32_t port = 443;
    ReadNumber(values, "HostPort", port);
    m_server.hostPort = port;
    m_server.proxyAddress = ReadText(values, "ProxyAddress");
    // A missing proxy port takes the port read just before it.
    ReadNumber(values, "ProxyPort", port);
    m_server.proxyPort = port;
    // A missing value reads as empty text, so the flag is then false.
    m_server.useProxy = ReadText(values, "UseProxy") == "true";
    m_useConfigFile = ReadText(values, "UseConfigFile") == "true";
    m_configFile = ReadText(values, "ConfigFile");
    m_caFile = ReadText(values, "CAFile");
    m_plainTcp = ReadText(values, "PlainTCP") == "true";
}

std::vector<std::pair<std::string, std::string>> LNetProfile::Write() const
{
    return {{"HostAddress", m_server.hostAddress},
            {"HostPort", Decimal(m_server.hostPort)},
            {"ProxyAddress", m_server.proxyAddress},
            {"ProxyPort", Decimal(m_server.proxyPort)},
            {"UseProxy", TrueFalse(m_server.useProxy)},
            {"ConfigFile", m_configFile},
            {"UseConfigFile", TrueFalse(m_useConfigFile)}};
}

// ---- simulation and text file -------------------------------------------------

void LSimProfile::Read(const Values& values)
{
    m_filePath = ReadText(values, "FilePath");
}

std::vector<std::pair<std::string, std::string>> LSimProfile::Write() const
{
    return {{"FilePath", m_filePath}};
}

void LFileProfile::Read(const Values& values)
{
    ReadNumber(values, "CatSystemID", m_catSystemId);
    ReadNumber(values, "LinesPerPage", m_linesPerPage);
    m_filePath = ReadText(values, "FilePath");
}

std::vector<std::pair<std::string, std::string>> LFileProfile::Write() const
{
    return {{"CatSystemID", Decimal(m_catSystemId)},
            {"LinesPerPage", Decimal(m_linesPerPage)},
            {"FilePath", m_filePath}};
}

// ---- the set ------------------------------------------------------------------

LConnectProfileSet::~LConnectProfileSet()
{
    delete m_serial;
}

LSerialProfile* LConnectProfileSet::NewSerialProfile()
{
    // The set holds one serial profile; its id is the smallest unused one.
    int32_t id = 1;
    // With one profile held, the loop takes at most one step: no profile or id 2 gives 1, and id 1
    // gives 2. A replacement therefore never shares the id of the profile it replaces.
    while (m_serial && m_serial->GetId() == id)
        ++id;
    auto* profile = new LSerialProfile(id);
    // The old profile goes only after the new one exists, so a failed allocation leaves the set as
    // it was. Pointers to the old profile, including one from GetCurrentProfile, are invalid from
    // here on.
    delete m_serial;
    m_serial = profile;
    return profile;
}

// The result tells whether the key opened, not whether a kind was found. A missing or unknown
// "Current" keeps the present kind and still returns true, so Load does not seed over an existing
// key.
bool LConnectProfileSet::LoadCurrentKind()
{
    QVFC::LRegKey key(reg::HKEY_CURRENT_USER, m_keyPath.c_str(), false);
    if (!key.Open(false, true))
        return false;
    QVFC::LString text;
    key.ReadString("Current", text, "");
    (void)key.Close();  // the key was only read
    if (text == "Serial")
        m_currentKind = LConnectProfile::kSerial;
    else if (text == "Internet")
        m_currentKind = LConnectProfile::kInternet;
    else if (text == "Simulation")
        m_currentKind = LConnectProfile::kSimulation;
    else if (text == "File")
        m_currentKind = LConnectProfile::kTextFile;
    return true;
}

void LConnectProfileSet::SaveCurrentKind()
{
    const char* text = nullptr;
    switch (m_currentKind) {
    case LConnectProfile::kSerial: text = "Serial"; break;
    case LConnectProfile::kInternet: text = "Internet"; break;
    case LConnectProfile::kSimulation: text = "Simulation"; break;
    case LConnectProfile::kTextFile: text = "File"; break;
    // A kind without a stored name writes nothing, leaving the earlier value in place.
    default: return;
    }
    QVFC::LRegKey key(reg::HKEY_CURRENT_USER, m_keyPath.c_str(), false);
    if (!key.WriteString("Current", text))
        SDLOG_ERROR("Cannot write the current connection kind below '" + m_keyPath + "'");
}

bool LConnectProfileSet::Load(const char* keyPath)
{
    // Later calls do nothing, even with another path.
    if (m_loaded)
        return true;
    const QVFC::LString given = keyPath ? keyPath : "";
    m_keyPath = given;
    QVFC::LString source = given;
    // Becomes true only when the given key does not open but the default key does. The settings
    // are then read from the default key and copied to the given one.
    bool seeded = false;
    if (!LoadCurrentKind()) {
        // LoadCurrentKind and SaveCurrentKind both work on m_keyPath, so it points at the default
        // key just for this attempt and must be restored before the kind is saved.
        m_keyPath = kDefaultKey;
        if (LoadCurrentKind()) {
            source = kDefaultKey;
            seeded = true;
        }
        m_keyPath = given;
        if (seeded)
            SaveCurrentKind();
    }
    auto loadOne = [&](LConnectProfile& profile, const char* subKey) {
        // Reading uses source, while the path set next uses given. When seeding, Internet settings
        // come from the default key's "\Internet" and the Save below puts them under the given
        // key; without seeding the two paths are equal.
        profile.Load((source + subKey).c_str());
        profile.SetKeyPath((given + subKey).c_str());
        if (seeded)
            profile.Save();
    };
    // A serial profile takes part only if NewSerialProfile was called before Load.
    if (m_serial)
        loadOne(*m_serial, "\\Serial");
    loadOne(m_net, "\\Internet");
    loadOne(m_sim, "\\Simulation");
    loadOne(m_file, "\\File");
    m_loaded = 1;
    return true;
}

// Returns a pointer the set still owns. It is null for an unknown kind, and for the serial kind
// while no serial profile has been created.
LConnectProfile* LConnectProfileSet::GetCurrentProfile()
{
    switch (m_currentKind) {
    case LConnectProfile::kSerial: return m_serial;
    case LConnectProfile::kInternet: return &m_net;
    case LConnectProfile::kSimulation: return &m_sim;
    case LConnectProfile::kTextFile: return &m_file;
    default: return nullptr;
    }
}

// ---- the catalogue ------------------------------------------------------------

namespace {

// Returns a reference to the pointer itself, so GetInstance and DeleteInstance can both replace
// the one stored value.
LCatEntryMgr*& CatalogueSlot()
{
    static LCatEntryMgr* instance = nullptr;
    return instance;
}

}  // namespace

LCatEntryMgr::LCatEntryMgr()
{
    struct Row {
        const char* name;
        uint16_t id;
        uint16_t baud;
    };
    // The ids must equal what GetId returns in the matching parser class of catsystem.h, since
    // MakeLocalCatSystem picks a feed by the same numbers. Id 1, which that function also accepts,
    // has no row here and FindById does not find it.
    static const Row kRows[] = {
        {"AdvoCAT", 3, 2400},    {"AristoCAT", 4, 2400}, {"ASCII", 5, 2400},     {"ASCII Wrap", 6, 2400},
        {"VidiZizo", 7, 2400},   {"CIC Bolt", 8, 2400},  {"Eclipse", 9, 2400},   {"GlobalCAT", 10, 9600},
        {"OmniCAT", 11, 2400},   {"Palantype", 12, 2400}, {"ProCAT", 13, 9600},   {"Rapidtext", 14, 9600},
        {"SCAT", 15, 2400},      {"StenoCAT", 16, 9600}, {"TomCAT", 17, 2400},   {"TurboCAT", 18, 2400},
        {"XEC-2001", 19, 2400},
    };
    for (const Row& row : kRows) {
        LCatEntry entry{};
        // snprintf cuts a name too long for the fixed array and still terminates it, which the
        // strcmp in FindByName relies on.
        std::snprintf(entry.name, sizeof entry.name, "%s", row.name);
        entry.id = row.id;
        entry.defaultBaudRate = row.baud;
        m_entries.push_back(entry);
    }
}

LCatEntryMgr* LCatEntryMgr::GetInstance()
{
    LCatEntryMgr*& slot = CatalogueSlot();
    if (!slot)
        slot = new (std::nothrow) LCatEntryMgr();
    return slot;
}

void LCatEntryMgr::DeleteInstance()
{
    LCatEntryMgr*& slot = CatalogueSlot();
    delete slot;
    // Clearing the slot lets a later GetInstance build a fresh catalogue. Entry pointers from
    // FindById and FindByName point into the deleted object and must not be used afterwards.
    slot = nullptr;
}

const LCatEntry* LCatEntryMgr::FindById(uint16_t id) const
{
    for (const LCatEntry& entry : m_entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const LCatEntry* LCatEntryMgr::FindByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (const LCatEntry& entry : m_entries) {
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}
