/*
 * Moves the realtime settings between the members of CRTSessOptions and the settings store. Load
 * fills every stored member, putting a default where a value is missing, and replaces a simulation
 * file that cannot be found. Save seals the password first, then writes the common values and
 * those of the current connection kind within one batch. The password is held in clear in
 * m_password between the two, so sealing and opening happen only at the store.
 */
#include "caselib/realtime/rtsessoptions.h"

#include "base/sdlogger.h"
#include "platform/dataprotect/dataprotect.h"
#include "util/xfile.h"
#include "util/xfilesys.h"

#include <dlfcn.h>

namespace {

constexpr uint32_t kTextChars = 255;
// Names the stored value and is also handed to both Protect and Unprotect, so the uses have to
// change together. Under a new name, a password stored under the old one would no longer be read.
constexpr const char* kPasswordKey = "RealTimePwd";
// Shipped beside the library (caselib/realtime/data).
constexpr const char* kSimFileName = "vidizizo.sim";

}  // namespace

CRTSessOptions::CRTSessOptions() : m_serial(std::make_unique<RtSerialParams>()) {}

std::string CRTSessOptions::DefaultSimFile()
{
    std::string folder;
    Dl_info info{};
    // Asks the loader which module holds this very function, so the folder follows the library and
    // not the working directory: "/opt/app/libx.so" gives "/opt/app/vidizizo.sim".
    if (dladdr(reinterpret_cast<void*>(&CRTSessOptions::DefaultSimFile), &info) != 0 && info.dli_fname) {
        folder = info.dli_fname;
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    // This system's separator: the stored value names a file of this machine.
    return folder + "/" + kSimFileName;
}

bool CRTSessOptions::Load(const char* location)
{
    UseIniFile(false, nullptr);  // the "Registry" location
    CDrxSettings::Load(location);
    UseIniFile(false, nullptr);
    auto number = [this](const char* name, int32_t fallback) {
        int32_t v = fallback;
        GetInt(name, v, fallback);
        return v;
    };
    m_connectionType = number("ConnectionType", kRtConnectionSerial);
    m_streamDataType = number("StreamDataType", 1);
    m_linesPerPage = static_cast<uint8_t>(number("LinesPerPage", 25));
    m_useLinesPerPage = number("UseLinesPerPage", 1);

    std::string stored;
    GetString(kPasswordKey, stored, "", kTextChars + 1);
    m_password.clear();
    // A sealed value that cannot be opened leaves the password empty with a warning, and Load
    // carries on with the remaining settings.
    if (platform::dataprotect::IsProtected(stored)) {
        if (!platform::dataprotect::Unprotect(stored, kPasswordKey, m_password)) {
            m_password.clear();
            SDLOG_WARN("The stored realtime password cannot be opened by this user");
        }
    } else {
        m_password = stored;  // an earlier version's clear value; sealed at the next save
    }

    m_serial->baudRate = static_cast<uint32_t>(number("BaudRate", 2400));
    m_serial->dataSize = static_cast<uint8_t>(number("DataSize", 8));
    m_serial->parity = static_cast<uint8_t>(number("Parity", 0));
    m_serial->stopBits = static_cast<uint8_t>(number("StopBits", 0));
    m_simSpeed = number("SimSpeed", 0);
    m_savePassword = number("SavePwd", 0);
    GetString("CommPort", m_commPort, "Auto-Detect", kTextChars + 1);

    const std::string fallback = DefaultSimFile();
    GetString("SimFile", m_simFile, fallback.c_str(), kTextChars + 1);
    XFileStatus status;
    // Only the success of the call matters; the status itself is not used. The replacement is made
    // in memory, and reaches the store only if Save runs with the simulation kind chosen.
    if (!XFileSys().GetFileStatus(m_simFile, status))
        m_simFile = fallback;
    return true;
}

bool CRTSessOptions::Save(const char* location)
{
    UseIniFile(false, nullptr);
    (void)CDrxSettings::Save(location);  // the base only notes the location; the batch below answers
    UseIniFile(false, nullptr);

    std::string sealed;
    // Sealing comes before the batch is opened, so a failure returns with no value written. An
    // empty password skips the seal and is stored as an empty string.
    if (!m_password.empty() && !platform::dataprotect::Protect(m_password, kPasswordKey, sealed)) {
        // Never stored in clear: without a seal nothing is saved.
        SDLOG_ERROR("The realtime password could not be sealed; the settings were not saved");
        return false;
    }
    SettingsBatch batch;
    bool ok = WriteInt("ConnectionType", m_connectionType);
    // The write stands to the left of && so that it still runs after an earlier one has failed; ok
    // only gathers the results.
    ok = WriteInt("StreamDataType", m_streamDataType) && ok;
    ok = WriteInt("LinesPerPage", m_linesPerPage) && ok;
    ok = WriteInt("UseLinesPerPage", m_useLinesPerPage) && ok;
    ok = WriteString(kPasswordKey, sealed) && ok;
    ok = WriteInt("SavePwd", m_savePassword) && ok;
    // Values of the kind not in use are left as stored: saving a serial connection does not touch
    // SimFile or SimSpeed, and the next Load still reads them.
    if (m_connectionType == kRtConnectionSimulation) {
        ok = WriteString("SimFile", m_simFile) && ok;
        ok = WriteInt("SimSpeed", m_simSpeed) && ok;
    } else if (m_connectionType == kRtConnectionSerial) {
        ok = WriteString("CommPort", m_commPort) && ok;
        ok = WriteInt("BaudRate", static_cast<int32_t>(m_serial->baudRate)) && ok;
        ok = WriteInt("DataSize", m_serial->dataSize) && ok;
        ok = WriteInt("Parity", m_serial->parity) && ok;
        ok = WriteInt("StopBits", m_serial->stopBits) && ok;
    }
    return batch.Commit() && ok;
}
