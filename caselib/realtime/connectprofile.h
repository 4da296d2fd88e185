// Connection profiles: how the case library reaches a court reporter's
// realtime text (a serial line, the internet service, a simulation file or a
// text file another workstation writes), and the CAT system catalogue that
// serial and file profiles name their parser from.
//
// Profiles live below the current user's hive, one key per kind; every value
// is stored as a registry text. Loading a key that cannot be opened changes
// nothing (the internet profile then falls back to the default server).
//
// Threads: the user-interface thread only. Nothing throws but std::bad_alloc.
#pragma once

#include "foundation/lcolor.h"
#include "foundation/lstring.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The default realtime server host: a setting of the deployment without a
// built-in value (QUOVELLA_REALTIME_SERVER, read when a profile loads;
// unset: empty, and the internet profile then names no server).
inline constexpr const char* kDefaultServerHostSetting = "QUOVELLA_REALTIME_SERVER";
std::string GetDefaultServerHost();

class LConnectProfile {
public:
    enum Kind : int32_t { kSerial = 0, kInternet = 1, kSimulation = 2, kTextFile = 3 };

    LConnectProfile(int32_t id, const char* label, int32_t catSystemId)
        : m_catSystemId(catSystemId), m_id(id), m_label(label)
    {
    }
    virtual ~LConnectProfile() = default;

    virtual int32_t GetKind() const = 0;
    // Reads the key below the current user's hive (not created).
    virtual void Load(const char* keyPath);
    // Writes every value as a text below the key path (created).
    virtual void Save();

    int32_t GetId() const { return m_id; }
    const QVFC::LString& GetLabel() const { return m_label; }
    const QVFC::LString& GetKeyPath() const { return m_keyPath; }
    void SetKeyPath(const char* path) { m_keyPath = path; }

    int32_t m_catSystemId;
    int32_t m_linesPerPage = 25;

protected:
    using Values = std::map<QVFC::LString, QVFC::LString>;
    // Takes the profile's values from those stored.
    virtual void Read(const Values& values) = 0;
    // The values to store, in writing order.
    virtual std::vector<std::pair<std::string, std::string>> Write() const = 0;
    // Opening the key failed.
    virtual void LoadFailed() {}

    // A stored decimal number; a missing or non-numeric text leaves out.
    static void ReadNumber(const Values& values, const char* name, int32_t& out);
    static QVFC::LString ReadText(const Values& values, const char* name);

    int32_t m_id;
    QVFC::LString m_label;
    QVFC::LString m_keyPath;
};

class LSerialProfile : public LConnectProfile {
public:
    explicit LSerialProfile(int32_t id) : LConnectProfile(id, "[Serial Port]", 7) {}
    int32_t GetKind() const override { return kSerial; }

    int32_t m_baudRate = 2400;
    QVFC::LString m_serialPort;
    // Never stored: every serial feed runs 8N1.
    uint8_t m_dataBits = 8;
    uint8_t m_stopBits = 1;
    uint8_t m_parity = 0;
    bool m_logInput = false;
    QVFC::LString m_logPath;

protected:
    void Read(const Values& values) override;
    std::vector<std::pair<std::string, std::string>> Write() const override;
};

// The realtime server's address as the server road uses it.
struct LServerAddress {
    QVFC::LString hostAddress;
    int32_t hostPort = 443;
    bool useProxy = false;
    QVFC::LString proxyAddress;
    int32_t proxyPort = 0;
    // Filled by the server road from its configuration file.
    std::vector<QVFC::LString> extraHeaders;
};

// The realtime server login; the server road fills it.
struct LServerLogin {
    QVFC::LString userName;
    QVFC::LString password;
};

class LNetProfile : public LConnectProfile {
public:
    // Reads the messaging, audio and video options.
    LNetProfile();
    int32_t GetKind() const override { return kInternet; }

    LServerAddress m_server;
    LServerLogin m_login;
    bool m_saveMessages = false;
    bool m_displayMessages = true;
    LColor m_msgPadColour = LColor(255, 255, 145);
    bool m_audioAutoConnect = false;
    bool m_videoAutoConnect = false;
    bool m_useConfigFile = false;
    QVFC::LString m_configFile;
    // The server road's TLS: the certificate authorities' PEM file ("CAFile";
    // empty: the system's trust store) and plain TCP for a server without
    // TLS ("PlainTCP" "true"). Read only, never written back.
    QVFC::LString m_caFile;
    bool m_plainTcp = false;

protected:
    void Read(const Values& values) override;
    std::vector<std::pair<std::string, std::string>> Write() const override;
    void LoadFailed() override;
};

class LSimProfile : public LConnectProfile {
public:
    LSimProfile() : LConnectProfile(-1, "[Simulation]", 1) {}
    int32_t GetKind() const override { return kSimulation; }

    QVFC::LString m_filePath = "sim.txt";

protected:
    void Read(const Values& values) override;
    std::vector<std::pair<std::string, std::string>> Write() const override;
};

class LFileProfile : public LConnectProfile {
public:
    LFileProfile() : LConnectProfile(-3, "[File]", 1) {}
    int32_t GetKind() const override { return kTextFile; }

    QVFC::LString m_filePath;

protected:
    void Read(const Values& values) override;
    std::vector<std::pair<std::string, std::string>> Write() const override;
};

class LConnectProfileSet {
public:
    static constexpr const char* kDefaultKey = "SOFTWARE\\Quovella\\Quovella\\Settings\\Connect";

    LConnectProfileSet() = default;
    LConnectProfileSet(const LConnectProfileSet&) = delete;
    LConnectProfileSet& operator=(const LConnectProfileSet&) = delete;
    ~LConnectProfileSet();

    // A serial profile with the smallest unused id from 1; it becomes the
    // set's serial profile.
    LSerialProfile* NewSerialProfile();
    // Reads the set once (later calls answer true at once). A given key that
    // does not exist is seeded from the default key, and then written.
    bool Load(const char* keyPath);
    bool LoadCurrentKind();
    void SaveCurrentKind();
    // Null for an unknown kind or a missing serial profile.
    LConnectProfile* GetCurrentProfile();

    int32_t GetCurrentKind() const { return m_currentKind; }
    void SetCurrentKind(int32_t kind) { m_currentKind = kind; }
    bool IsLoaded() const { return m_loaded != 0; }
    const QVFC::LString& GetKeyPath() const { return m_keyPath; }
    LSerialProfile* GetSerialProfile() { return m_serial; }
    LNetProfile& GetNetProfile() { return m_net; }
    LSimProfile& GetSimProfile() { return m_sim; }
    LFileProfile& GetFileProfile() { return m_file; }

private:
    uint8_t m_loaded = 0;
    QVFC::LString m_keyPath;
    LSerialProfile* m_serial = nullptr;
    LNetProfile m_net;
    LSimProfile m_sim;
    LFileProfile m_file;
    int32_t m_currentKind = LConnectProfile::kInternet;
};

// One CAT system a serial or file profile can name.
struct LCatEntry {
    char name[16];
    uint16_t id;
    uint16_t defaultBaudRate;
};

class LCatEntryMgr {
public:
    // Created on first call; null when memory runs out.
    static LCatEntryMgr* GetInstance();
    // Deletes the singleton (the CAT feed manager's destructor does).
    static void DeleteInstance();

    virtual ~LCatEntryMgr() = default;

    const LCatEntry* FindById(uint16_t id) const;
    // Exact name, case counting.
    const LCatEntry* FindByName(const char* name) const;
    const std::vector<LCatEntry>& GetEntries() const { return m_entries; }

private:
    LCatEntryMgr();
    std::vector<LCatEntry> m_entries;
};
