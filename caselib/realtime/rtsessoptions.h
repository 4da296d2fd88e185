// The user's realtime connection settings (CRTSessOptions): connection kind,
// serial parameters, simulation file and speed, the incoming page layout and
// the realtime password, below the settings root under "RealTimeSettings".
//
// The password is stored sealed for the current user
// (platform/dataprotect), never as clear text; a clear value an earlier
// version stored is read as it stands and sealed at the next save.
//
// Failures: a missing or unreadable value gives its default. Save writes in
// one batch and answers whether it was stored. Threads: the user-interface
// thread (the session manager owns the object).
#pragma once

#include "util/settings.h"

#include <cstdint>
#include <memory>
#include <string>

// Connection kinds with settings of their own.
inline constexpr int32_t kRtConnectionSimulation = 1;
inline constexpr int32_t kRtConnectionSerial = 2;

struct RtSerialParams {
    uint32_t baudRate = 2400;
    uint8_t dataSize = 8;
    uint8_t stopBits = 0;
    uint8_t parity = 0;
};

class CRTSessOptions : public CDrxSettings {
public:
    CRTSessOptions();

    std::string GetKeyName() const override { return GetSection(); }
    std::string GetSection() const { return "RealTimeSettings"; }
    // Reads every value (defaults for those missing). True.
    bool Load(const char* location = nullptr) override;
    // Writes the common values and those of the connection kind; false when
    // they could not be stored (then none of them is).
    [[nodiscard]] bool Save(const char* location = nullptr) override;

    // The simulation file used when none is stored or the stored one is
    // gone: the library's own folder and "/vidizizo.sim", the simulation
    // shipped there.
    static std::string DefaultSimFile();

    int32_t m_savePassword = 0;
    int32_t m_simSpeed = 0;
    uint8_t m_linesPerPage = 25;
    int32_t m_useLinesPerPage = 1;
    int32_t m_connectionType = kRtConnectionSerial;
    int32_t m_streamDataType = 1;
    int32_t m_furtherFlag = 1;  // not stored
    std::unique_ptr<RtSerialParams> m_serial;
    std::string m_commPort = "Auto-Detect";
    std::string m_simFile;
    std::string m_password;
};
