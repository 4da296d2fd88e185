/*
 * Drives six remote objects, held in m_iface with one entry per Slot. Connect loads the slots in
 * order and raises m_connected only when all have loaded. Transfer then fills the linked
 * application, the script viewer, the linked object and the fact from CMData, handing earlier
 * objects to later ones by path, and has the fact object execute. Loading, releasing and their log
 * lines are driven by the kSlots table. The CMData is borrowed, so it must be filled before
 * Transfer and stay valid through it.
 */
#include "casemapclient/newcmconn.h"

#include "foundation/ltrace.h"

#include <QDBusVariant>

namespace tallis {

namespace {

constexpr const char* kNewClass = "NewCMConn";

// Holds what differs between the slots when load and release run: the class's identity on the bus
// and the log texts. failedIsError picks the log level for Created::Failed alone; releasedTwice
// repeats a log line, not the Release call.
struct SlotInfo {
    bus::ClassInfo info;
    const char* loadName;
    const char* releaseName;
    const char* before;
    const char* failed;
    bool failedIsError;
    const char* loaded;
    const char* loadedAgain;  // a second line after loading, or null
    const char* released;
    bool releasedTwice;
};

// Indexed by Slot, so the entries must stand in the order of that enum: kSourcedFact is 4 and
// finds the fifth entry. A new slot needs its row at the same position.
const SlotInfo kSlots[] = {
    {{"Casemap.VersionInfo", "IVersionInfo", "{87AA549D-9BFD-41F5-AD23-463D2D6307E1}",
      "{AB589029-7E85-47FE-AB46-F8C2E628DCF8}"},
     "loadVersionInfo", "releaseVersionInfo", " - CoCreateInstance() - loading IVersionInfo",
     " - IVersionInfo couldn't be loaded", true, " - successfully loaded IVersionInfo", nullptr,
     " - successfully released IVersionInfo", false},
    {{"Casemap.LinkedApplication", "ILinkedApplication", "{CE1D1D23-90AA-4167-959A-5C3E0C38A70F}",
      "{7FDEB017-7F36-4C24-A568-758210867D17}"},
     "loadLinkedApp", "releaseLinkedApp", " - CoCreateInstance() - loading ILinkedApplication",
     " - ILinkedApplication couldn't be loaded", false, " - successfully loaded ILinkedApplication", nullptr,
     " - successfully released ILinkedApplication", false},
    {{"Casemap.FileViewerDDE", "IFileViewerDDE", "{263F4E8B-4AF7-44CF-8317-434A7941E0A9}",
      "{48584544-3503-4AF9-8E7F-4ACD52DC2997}"},
     "loadFileViewerDDE", "releaseFileViewerDDE", " - CoCreateInstance() - loading IFileViewerDDE",
     " - IFileViewerDDE couldn't be loaded", true, " - successfully loaded IFileViewerDDE", nullptr,
     " - successfully released IFileViewerDDE", false},
    {{"Casemap.FileViewerCmdLine", "IFileViewerCmdLine", "{9043938A-E744-4F3D-B2FA-AD2638055ABF}",
      "{AD4AB94A-89CA-4385-84B5-331108351527}"},
     "loadFileViewerScript", "releaseFileViewerScript", " - CoCreateInstance() - loading IFileViewerScript",
     " - IFileViewerScript couldn't be loaded", true, " - successfully loaded IFileViewerScript",
     " - successfully loaded IFileViewerCmdLine", " - successfully released IFileViewerCmdLine", true},
    {{"Casemap.SourcedFact", "ISourcedFact", "{7E22A478-1635-4047-BE8E-A685F55679B2}",
      "{3A844990-7A6B-4B5D-B252-9730138357DA}"},
     "loadSourcedFact", "releaseSourcedFact", " - CoCreateInstance() - loading ISourcedFact",
     " - ISourcedFact couldn't be loaded", true, " - successfully loaded ISourcedFact", nullptr,
     " - successfully released ISourcedFact", false},
    {{"Casemap.LinkedObject", "ILinkedObject", "{D7EE95BB-4DA1-4B28-8A96-363495297266}",
      "{E3A547E5-CFB3-48B8-AEC8-5C587B376319}"},
     "loadLinkedObj", "releaseLinkedObj", " - CoCreateInstance() - loading ILinkedObject",
     " - ILinkedObject couldn't be loaded", true, " - successfully loaded ILinkedObject", nullptr,
     " - successfully released ILinkedObject", false},
};

}  // namespace

NewCMConn::NewCMConn(CMData* data) : m_data(data) {}

NewCMConn::~NewCMConn()
{
    QVFC::LTrace trace(kNewClass, "~NewCMConn");
    trace.Info(" - disconnecting from CM");
    // Destroying the m_iface pointers would free only the local handles; Disconnect is what sends
    // Release for each object still held.
    Disconnect();
    m_data = nullptr;
}

bool NewCMConn::load(Slot slot)
{
    const SlotInfo& s = kSlots[slot];
    QVFC::LTrace trace(kNewClass, s.loadName);
    // CreateInstance empties the pointer without telling CaseMap, so an instance from an earlier
    // load has to be given back here first.
    release(slot);
    trace.Info("%s", s.before);
    switch (bus::CreateInstance(s.info, m_iface[slot])) {
    case bus::Created::Failed:
        if (s.failedIsError)
            trace.Error("%s", s.failed);
        else
            trace.Info("%s", s.failed);
        // One class that cannot be created ends the whole connection: the setters and
        // queryCMVersion refuse until Connect succeeds again.
        m_connected = 0;
        m_iface[slot].reset();
        return false;
    case bus::Created::NoPointer:
        trace.Error(" - interface pointer is not valid");
        return false;
    case bus::Created::Loaded:
        break;
    }
    trace.Info("%s", s.loaded);
    if (s.loadedAgain)
        trace.Info("%s", s.loadedAgain);
    return true;
}

// Works on an empty slot too, where bus::Release sends nothing; the released line is logged either
// way, so it also appears before a first load.
void NewCMConn::release(Slot slot)
{
    const SlotInfo& s = kSlots[slot];
    QVFC::LTrace trace(kNewClass, s.releaseName);
    bus::Release(m_iface[slot]);
    trace.Info("%s", s.released);
    if (s.releasedTwice)
        trace.Info("%s", s.released);
}

// Tests by doing: CaseMap counts as installed when its service can create a linked application
// object, which is given back at once.
bool NewCMConn::IsInstalled()
{
    if (!load(kLinkedApp))
        return false;
    release(kLinkedApp);
    return true;
}

bool NewCMConn::Connect()
{
    // Stops at the first slot that fails. Objects loaded before it stay in m_iface until
    // Disconnect, the destructor or the next load of their slot releases them.
    for (int slot = kVersion; slot < kSlotCount; ++slot) {
        if (!load(static_cast<Slot>(slot)))
            return false;
    }
    m_connected = 1;
    return true;
}

bool NewCMConn::Disconnect()
{
    QVFC::LTrace trace(kNewClass, "Disconnect");
    trace.Info(" - unloading IVersionInfo");
    m_connected = 0;
    // Releases every slot whatever m_connected was, which also clears up after a Connect that
    // stopped halfway. Empty slots are skipped by bus::Release, so a second Disconnect does no
    // harm.
    for (int slot = kVersion; slot < kSlotCount; ++slot)
        release(static_cast<Slot>(slot));
    return true;
}

bool NewCMConn::setCMApp()
{
    QVFC::LTrace trace(kNewClass, "setCMApp");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't set ILinkedApp");
        return false;
    }
    // The slot is dereferenced on the strength of m_connected, which Connect raises only after
    // every load; the other setters do the same.
    const bus::Instance& app = *m_iface[kLinkedApp];
    // The setting calls' answers are not ours to judge; only the execute decides.
    bus::Call(app, "SetName", {bus::Text(m_data->Get(0))});
    bus::Call(app, "SetIdentifier", {bus::Text(m_data->Get(1))});
    // The slot takes a 32-bit signed integer, so the low 32 bits of the window id are passed with
    // their bit pattern kept: 0x80000001 arrives as -2147483647.
    bus::Call(app, "SetOwnerWindow", {QVariant(static_cast<int32_t>(static_cast<uint32_t>(m_data->GetOwner())))});
    return true;
}

bool NewCMConn::setCMFileViewerScript()
{
    QVFC::LTrace trace(kNewClass, "setCMFileViewerScript");
    if (!m_connected) {
        trace.Error(" - Not Connected, thus can't set IFileViewerScript");
        return false;
    }
    const bus::Instance& viewer = *m_iface[kViewerScript];
    bus::Call(viewer, "SetName", {bus::Text(m_data->Get(2))});
    bus::Call(viewer, "SetCommand", {bus::Text(m_data->Get(7))});
    bus::Call(viewer, "SetArguments", {bus::Text(m_data->Get(8))});
    bus::Call(viewer, "SetFolder", {bus::Text(m_data->Get(9))});
    return true;
}

bool NewCMConn::setCMObject()
{
    QVFC::LTrace trace(kNewClass, "setCMObject");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't set ILinkedObject");
        return false;
    }
    const bus::Instance& object = *m_iface[kLinkedObj];
    // Viewer and application are passed as object paths, so CaseMap sees the very objects that
    // setCMFileViewerScript and setCMApp have just filled.
    bus::Call(object, "SetFileViewer", {bus::Pointer(m_iface[kViewerScript].get())});
    bus::Call(object, "SetName", {bus::Text(m_data->Get(10))});
    bus::Call(object, "SetLinkedApplication", {bus::Pointer(m_iface[kLinkedApp].get())});
    // The two keys are wrapped in QDBusVariant so that they travel as the D-Bus variant type; a
    // bare QString would go out as a plain string with another signature.
    bus::Call(object, "SetKey1", {QVariant::fromValue(QDBusVariant(bus::ToBus(m_data->Get(14))))});
    bus::Call(object, "SetKey2", {QVariant::fromValue(QDBusVariant(bus::ToBus(m_data->Get(15))))});
    bus::Call(object, "SetDocument", {bus::Text(m_data->Get(13))});
    bus::Call(object, "SetLocation", {bus::Text(m_data->Get(12))});
    bus::Call(object, "SetKind", {QVariant(int32_t{13})});
    bus::Call(object, "SetDescription", {bus::Text(m_data->Get(11))});
    return true;
}

void NewCMConn::buildSource()
{
    // Field 19 only decides whether a source is built; its text is not used. With the source name
    // "Smith" the result is "%SN% [Smith]".
    if (!m_data->Get(19).empty())
        m_source = QVFC::LString("%SN% [") + m_data->Get(CMData::kSourceName) + "]";
}

bool NewCMConn::setCMFact()
{
    QVFC::LTrace trace(kNewClass, "setCMFact");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't set ISourcedFact");
        return false;
    }
    // Has to run before the test below, which reads m_source.
    buildSource();
    // With neither source nor fact text nothing is set, yet this counts as success and Transfer
    // goes on to execute.
    if (m_source.empty() && m_data->Get(17).empty())
        return true;
    const bus::Instance& fact = *m_iface[kSourcedFact];
    bus::Call(fact, "SetFileViewer", {bus::Pointer(m_iface[kViewerScript].get())});
    bus::Call(fact, "SetLinkedApplication", {bus::Pointer(m_iface[kLinkedApp].get())});
    bus::Call(fact, "SetLinkedObject", {bus::Pointer(m_iface[kLinkedObj].get())});
    bus::Call(fact, "SetSource", {bus::Text(m_source)});
    bus::Call(fact, "SetFact", {bus::Text(m_data->Get(17))});
    bus::Call(fact, "SetIssues", {bus::Text(m_data->Get(20))});
    return true;
}

bool NewCMConn::Transfer(unsigned char mode)
{
    QVFC::LTrace trace(kNewClass, "Transfer");
    // The order matters: the linked object refers to the application and viewer, and the fact
    // refers to all three. The first false ends the transfer before anything is executed.
    if (!setCMApp() || !setCMFileViewerScript() || !setCMObject() || !setCMFact())
        return false;
    const bus::Instance& fact = *m_iface[kSourcedFact];
    // Starts as a failure value, so a failed call or an answer without arguments logs -1.
    int32_t resultCode = -1;
    QVariantList reply;
    bool called;
    if (mode == 1) {
        // The dialog waits for the user, so this call gets the 24-hour limit; the bus library's
        // default would give up far sooner.
        called = bus::Call(fact, "ExecuteDialog", {}, &reply, bus::kUserTimeoutMs);
        if (called && !reply.isEmpty())
            resultCode = reply.first().toInt();
        trace.Info(" - ExecuteDialog() returned ResultCode(%d)", resultCode);
    } else {
        called = bus::Call(fact, "ExecuteSilent", {QVariant(int32_t{-1})}, &reply, bus::kUserTimeoutMs);
        if (called && !reply.isEmpty())
            resultCode = reply.first().toInt();
        trace.Info(" - ExecuteSilent() returned ResultCode(%d)", resultCode);
    }
    // Only a positive code is success: 1 passes, while 0 and -1 fail even though the call itself
    // was answered.
    return called && resultCode > 0;
}

QVFC::LString NewCMConn::queryCMVersion()
{
    QVFC::LTrace trace(kNewClass, "queryCMVersion");
    if (!m_connected) {
        trace.Error("Not Connected, thus can't get IVersionInfo");
        return {};
    }
    QVariantList reply;
    QVFC::LString version;
    // A failed call or an answer without arguments leaves version empty, the same result as when
    // not connected.
    if (bus::Call(*m_iface[kVersion], "GetVersion", {}, &reply) && !reply.isEmpty())
        version = bus::FromBus(reply.first().toString());
    trace.Info(" - Version of CaseMap is %s", version.c_str());
    return version;
}

}  // namespace tallis
