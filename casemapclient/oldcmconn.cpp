/*
 * Drives the automation that works through a single Casemap.App object. Connect loads that object
 * and raises m_connected; Transfer then inserts the file viewer and the fact with one call each,
 * and here the answers to those calls decide the outcome. The queries and both inserts check
 * m_connected and m_app before they use the object. IsInstalled needs no connection, since it
 * reads the registry and the file system only.
 */
#include "casemapclient/oldcmconn.h"

#include "foundation/regkey/lregkey.h"
#include "foundation/ltrace.h"

#include <cstring>
#include <sys/stat.h>

namespace tallis {

namespace {

constexpr const char* kOldClass = "OldCMConn";
// Class label that the release and insert methods give to LTrace; it differs from kOldClass only
// in the case of its first letter.
constexpr const char* kInsertClass = "oldCMConn";

const bus::ClassInfo kApp = {"Casemap.App", "IApp", "{124F7BC2-88A4-11D4-A432-0020185289B2}",
                             "{124F7BC1-88A4-11D4-A432-0020185289B2}"};

// The classes root is the user's classes over the machine's.
QVFC::LString ReadClassesRootDefault(const QVFC::LString& path)
{
    const QVFC::LString full = QVFC::LString("Software\\Classes\\") + path;
    for (auto root : {platform::registry::HKEY_CURRENT_USER, platform::registry::HKEY_LOCAL_MACHINE}) {
        QVFC::LRegKey key(root, full.c_str(), true, false, true);
        QVFC::LString value;
        // The first root with a readable value wins, so a user's entry hides the machine's. When
        // neither has one the result is empty, which the size tests in checkIfExeExists turn into
        // "not installed".
        if (key.IsOpen() && key.ReadString("", value))
            return value;
    }
    return {};
}

}  // namespace

OldCMConn::OldCMConn(CMData* data) : m_data(data) {}

OldCMConn::~OldCMConn()
{
    QVFC::LTrace trace(kOldClass, "~OldCMConn");
    trace.Info(" - disconnecting from CM");
    // Needed because destroying m_app alone would free the handle without sending Release to
    // CaseMap.
    Disconnect();
    m_data = nullptr;
}

bool OldCMConn::IsInstalled()
{
    return checkIfExeExists();
}

// Follows the registry in two steps, from the ProgID to its class id and from there to the server
// program, then asks whether that file exists. CaseMap is not started and no bus call is made.
bool OldCMConn::checkIfExeExists()
{
    const QVFC::LString clsid = ReadClassesRootDefault("Casemap.App\\Clsid");
    // A text of three characters or fewer is treated as no entry, here and for the server path.
    if (clsid.size() <= 3)
        return false;
    const QVFC::LString server = ReadClassesRootDefault(QVFC::LString("CLSID\\") + clsid + "\\LocalServer32");
    if (server.size() <= 3)
        return false;
    // The value as it stands: arguments or quotes name no file.
    struct stat info {};
    // Whatever stat finds under that path passes unless it is a directory; whether it can be
    // executed is not tested.
    return ::stat(server.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void OldCMConn::releaseApp()
{
    QVFC::LTrace trace(kInsertClass, "releaseApp");
    bus::Release(m_app);
    trace.Info(" - successfully released IApp");
}

void OldCMConn::releaseApplication()
{
    QVFC::LTrace trace(kInsertClass, "releaseApplication");
    bus::Release(m_application);
    trace.Info(" - successfully released IApplication");
}

bool OldCMConn::loadApp()
{
    QVFC::LTrace trace(kOldClass, "loadApp");
    // An object from an earlier Connect must be given back first, because CreateInstance clears
    // m_app without sending Release.
    releaseApp();
    trace.Info(" - CoCreateInstance() - loading IApp");
    switch (bus::CreateInstance(kApp, m_app)) {
    case bus::Created::Failed:
        trace.Error(" - IApp couldn't be loaded");
        m_connected = 0;
        return false;
    case bus::Created::NoPointer:
        trace.Error(" - interface pointer is not valid");
        return false;
    case bus::Created::Loaded:
        break;
    }
    trace.Info(" - successfully loaded IApp");
    m_connected = 1;
    return true;
}

bool OldCMConn::Connect()
{
    QVFC::LTrace trace(kOldClass, "Connect");
    // The setters use m_data without a test of their own, so a missing record is refused here,
    // before m_connected can be raised.
    if (!m_data) {
        trace.Error("Internal Error - not a valid handler, aborting transfer");
        return false;
    }
    return loadApp();
}

bool OldCMConn::Disconnect()
{
    QVFC::LTrace trace(kOldClass, "Disconnect");
    trace.Info(" - unloading IApp");
    m_connected = 0;
    // Both releases accept an empty pointer, so Disconnect may run without a Connect or twice in a
    // row, as when the destructor follows an explicit call.
    releaseApplication();
    releaseApp();
    return true;
}

// False also covers a missing connection, a failed call and an empty answer, so it does not prove
// that no case is open.
bool OldCMConn::QueryCMAnyCaseOpen()
{
    if (!m_connected || !m_app)
        return false;
    QVariantList reply;
    if (!bus::Call(*m_app, "AnyCaseOpen", {}, &reply) || reply.isEmpty())
        return false;
    return reply.first().toBool();
}

// Null means not connected. When connected, a failed call or an empty answer still gives an array,
// holding just the terminator, and the caller owns it.
char* OldCMConn::QueryCMIssueList()
{
    if (!m_connected || !m_app)
        return nullptr;
    QVariantList reply;
    QVFC::LString issues;
    if (bus::Call(*m_app, "IssueList", {}, &reply) && !reply.isEmpty())
        issues = bus::FromBus(reply.first().toString());
    // One more than the text for its terminating zero, which memcpy brings along from c_str(): 5
    // characters take 6 bytes. It must be new[], as hosts free such texts with delete[].
    char* out = new char[issues.size() + 1];
    std::memcpy(out, issues.c_str(), issues.size() + 1);
    return out;
}

bool OldCMConn::setCMOldFileViewer()
{
    QVFC::LTrace trace(kInsertClass, "setCMOldFileViewer");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't set FileViewer Info in IApp");
        return false;
    }
    if (!m_app) {
        trace.Error("IApp CaseMap interface is not loaded");
        return false;
    }
    // Field 3 is the program: "view.exe" becomes view.exe "%1", with the quotes as part of the
    // text.
    const QVFC::LString commandLine = m_data->Get(3) + " \"%1\"";
    QVariantList reply;
    // Success takes an answer without error, at least one argument in it, and a first argument
    // that is true; the && order keeps first() off an empty list. FactInsert is judged in the same
    // way.
    const bool ok = bus::Call(*m_app, "ViewerInsert",
                              {QVariant(int32_t{0}), bus::Text(m_data->Get(2)), bus::Text(commandLine), QVariant(int32_t{0}),
                               QVariant(int32_t{0}), QVariant(int32_t{0})},
                              &reply) &&
                    !reply.isEmpty() && reply.first().toBool();
    if (ok)
        trace.Info(" - ViewerInsert() call was successfull");
    else
        trace.Error(" - ViewerInsert() call was unsuccessful");
    return ok;
}

bool OldCMConn::setCMOldFact()
{
    QVFC::LTrace trace(kInsertClass, "setCMOldFact");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't set Fact Info. in IApp");
        return false;
    }
    if (!m_app) {
        trace.Error("IApp CaseMap interface is not loaded");
        return false;
    }
    // Built anew on each call from field 0 and the source name: "Docs" and "Smith" give "Docs
    // [Smith]".
    m_source = m_data->Get(0) + " [" + m_data->Get(CMData::kSourceName) + "]";
    trace.Info(" - calling FactInsert(date(%s), fact(%s), source(%s), issues(%s), description(%s))",
               m_data->Get(18).c_str(), m_data->Get(17).c_str(), m_source.c_str(), m_data->Get(20).c_str(),
               m_data->Get(16).c_str());
    QVariantList reply;
    // The arguments go by position, in the order the log line above names them. The call may wait
    // on the user, hence the long limit that ViewerInsert does without.
    const bool ok = bus::Call(*m_app, "FactInsert",
                              {bus::Text(m_data->Get(18)), bus::Text(m_data->Get(17)), bus::Text(m_source), bus::Text(m_data->Get(20)),
                               bus::Text(m_data->Get(16))},
                              &reply, bus::kUserTimeoutMs) &&
                    !reply.isEmpty() && reply.first().toBool();
    if (ok)
        trace.Info(" - FactInsert() calls was successfull");
    else
        trace.Error(" - FactInsert() call was unsuccessfull");
    return ok;
}

bool OldCMConn::Transfer()
{
    QVFC::LTrace trace(kOldClass, "Transfer");
    // The viewer goes first, and the fact is not tried if that fails. A viewer already inserted is
    // not taken back when the fact is refused.
    if (!setCMOldFileViewer() || !setCMOldFact())
        return false;
    trace.Info(" - Transfer to CaseMap was successfull");
    return true;
}

}  // namespace tallis
