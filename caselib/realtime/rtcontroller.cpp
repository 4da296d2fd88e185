#include "caselib/realtime/rtcontroller.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "binderdb/transcriptsets.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/domainctlrs.h"
#include "caselib/realtime/rtcatlink.h"
#include "caselib/realtime/rtfile.h"
#include "caselib/realtime/rtmsgmgr.h"
#include "caselib/realtime/rtmsgstore.h"
#include "caselib/realtime/rtserver.h"
#include "caselib/realtime/rtsessmgr.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CQVRealTimeUICtlr* g_controller = nullptr;

// Installed from a constructor of the library's entry: a function's own
// object, so that it exists whatever order the constructors run in.
CQVRealTimeUICtlr::UiDefaults& Defaults()
{
    static CQVRealTimeUICtlr::UiDefaults defaults;
    return defaults;
}

bool IsSet(int32_t id) { return id != -1 && id != 0; }

bool RtPathExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The file can be had for writing alone: another holder (an exclusive lock
// of another program) refuses it. Read-only attributes are cleared first.
bool CanOpenExclusively(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        (void)::chmod(path.c_str(), st.st_mode | S_IWUSR);  // the open below answers for it
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

std::string WithExtension(const std::string& path, const char* ext)
{
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return path + "." + ext;
    return path.substr(0, dot + 1) + ext;
}

bool LoadInfo(int32_t id, CTranscriptInfo& info)
{
    if (id <= 0)
        return false;
    bnd::CTxCtlr* tx = bnd::CTxCtlr::GetInstance();
    return tx && tx->GetTranscriptInfo(info, static_cast<uint32_t>(id));
}

}  // namespace

CQVRealTimeUICtlr* CQVRealTimeUICtlr::GetInstance()
{
    if (!g_controller) {
        g_controller = new CQVRealTimeUICtlr();
        (void)g_controller->Initialize();  // always true
    }
    return g_controller;
}

CQVRealTimeUICtlr* CQVRealTimeUICtlr::ExistingInstance() { return g_controller; }

void CQVRealTimeUICtlr::DestroyInstance()
{
    // Cleared first, so that nothing reached from the destructor finds the
    // controller going.
    CQVRealTimeUICtlr* controller = g_controller;
    g_controller = nullptr;
    delete controller;
}

CQVRealTimeUICtlr::CQVRealTimeUICtlr() = default;

// A destructor has no one to tell.
CQVRealTimeUICtlr::~CQVRealTimeUICtlr() { (void)DeInitialize(); }

bool CQVRealTimeUICtlr::Initialize()
{
    SDLogPPInfo("CQVRealTimeUICtlr Initialized");
    for (int32_t code : {CRealTimeEvent::kRegistered, CRealTimeEvent::kSessionEnded, CRealTimeEvent::kChange})
        (void)RegisterEvent(CRealTimeEvent::kType, code);  // always true
    (void)Subscribe(kCaseEventSource, kCaseOpened);  // always true
    return true;
}

bool CQVRealTimeUICtlr::DeInitialize()
{
    SDLogPPInfo("CQVRealTimeUICtlr DeInitialized");
    if (m_catMgr)
        m_catMgr->DeInit();
    m_serverMgr.reset();
    m_catMgr.reset();
    m_transMgr.reset();
    m_sessionList.reset();
    m_msgMgr.reset();
    m_audioMgr.reset();
    m_statusDlg.reset();
    m_prompts.reset();
    return true;
}

void CQVRealTimeUICtlr::Consume(CDrxEvent* event)
{
    if (event && event->GetType() == kCaseEventSource && event->GetCode() == kCaseOpened)
        ConvertAllRealtimeTranscripts();
}

// ---- events -----------------------------------------------------------------

void CQVRealTimeUICtlr::NotifyRealtimeChange(const RtTranscriptRecord& record, int32_t kind)
{
    if (!IsSet(m_current.id))
        return;
    CRealTimeEvent event(CRealTimeEvent::kChange);
    event.m_transcriptId = record.id;
    event.m_text = record.guid;
    event.m_changeKind = kind;
    event.m_source = "Realtime";
    Fire(&event);
}

void CQVRealTimeUICtlr::NotifySessionEnded()
{
    if (!IsSet(m_current.id))
        return;
    CRealTimeEvent event(CRealTimeEvent::kSessionEnded);
    event.m_transcriptId = m_current.id;
    event.m_text = m_current.guid;
    Fire(&event);
    m_current = RtTranscriptRecord();
}

bool CQVRealTimeUICtlr::StartLiveSession(const RtTranscriptRecord& record, const std::string& path)
{
    CRTSessionManager* sessions = GetSessionManager();
    if (!sessions || (!sessions->FindSession(path) && sessions->CreateRtSession(path, record.id) == 0))
        return false;
    CTranscriptFileQVRT* file = sessions->GetRealTimeFile(path);
    if (!file)
        return false;
    SetCurrentTranscript(record);
    IRtCatConnection* cat = GetCatMgr();
    if (!cat || !cat->OpenConnection(file)) {
        m_current = RtTranscriptRecord();
        sessions->ReleaseRealTimeFile(path);
        return false;
    }
    return true;
}

void CQVRealTimeUICtlr::EndLiveSession(const std::string& path)
{
    if (IRtCatConnection* cat = m_catMgr.get())
        cat->CloseConnection();
    m_current = RtTranscriptRecord();
    if (CRTSessionManager* sessions = GetSessionManager())
        sessions->ReleaseRealTimeFile(path);
}

// ---- owned pieces -----------------------------------------------------------

void CQVRealTimeUICtlr::SetCatMgrFactory(std::function<std::unique_ptr<IRtCatConnection>()> factory)
{
    m_catFactory = std::move(factory);
}

IRtCatConnection* CQVRealTimeUICtlr::GetCatMgr()
{
    if (!m_catMgr) {
        m_catMgr = m_catFactory ? m_catFactory() : std::make_unique<CRtCatConnection>();
        if (m_catMgr)
            (void)m_catMgr->Init();  // whoever needs the feeds open asks Init again
    }
    return m_catMgr.get();
}

LServerMgr* CQVRealTimeUICtlr::GetServerMgr()
{
    if (!m_serverMgr)
        m_serverMgr = std::make_unique<LServerMgr>();
    return m_serverMgr.get();
}

LRtTransMgr* CQVRealTimeUICtlr::GetTransMgr()
{
    if (!m_transMgr)
        m_transMgr = std::make_unique<LRtTransMgr>();
    return m_transMgr.get();
}

LRtAudioMgr* CQVRealTimeUICtlr::GetAudioMgr()
{
    if (!m_audioMgr)
        m_audioMgr = std::make_unique<LRtAudioMgr>();
    return m_audioMgr.get();
}

RtSessionList* CQVRealTimeUICtlr::GetSessionList()
{
    if (!m_sessionList)
        m_sessionList = std::make_unique<RtSessionList>();
    return m_sessionList.get();
}

LRtMsgMgr* CQVRealTimeUICtlr::GetMsgMgr()
{
    if (!m_msgMgr)
        m_msgMgr = std::make_unique<LRtMsgMgr>();
    return m_msgMgr.get();
}

IQVRTStatusDlg* CQVRealTimeUICtlr::GetStatusDialog()
{
    if (!m_statusDlg)
        if (IRealtimeUserInterface* ui = GetUserInterface())
            m_statusDlg = ui->NewStatusDialog();
    return m_statusDlg.get();
}

void CQVRealTimeUICtlr::InstallUiDefaults(UiDefaults defaults) { Defaults() = std::move(defaults); }

uint32_t CQVRealTimeUICtlr::StartUiTimer(uint32_t ms, std::function<void()> tick)
{
    return Defaults().startTimer ? Defaults().startTimer(ms, std::move(tick)) : 0;
}

void CQVRealTimeUICtlr::KillUiTimer(uint32_t id)
{
    if (Defaults().killTimer)
        Defaults().killTimer(id);
}

IRealtimeUserInterface* CQVRealTimeUICtlr::GetUserInterface()
{
    if (m_ui)
        return m_ui;
    if (!m_defaultUi && Defaults().makeUserInterface)
        m_defaultUi = Defaults().makeUserInterface();
    return m_defaultUi.get();
}

IRealtimeConnectPrompts* CQVRealTimeUICtlr::GetConnectPrompts()
{
    if (!m_prompts && Defaults().makeConnectPrompts)
        m_prompts = Defaults().makeConnectPrompts();
    return m_prompts.get();
}

IRtWindow* CQVRealTimeUICtlr::GetMainWindow() const
{
    return m_mainWindow ? m_mainWindow : Defaults().mainWindow;
}

const CQVRealTimeUICtlr::UiRunner& CQVRealTimeUICtlr::GetUiRunner() const
{
    if (m_uiRunner)
        return m_uiRunner;
    const UiDefaults& defaults = Defaults();
    if (defaults.uiRunner && (!defaults.uiRunnerReady || defaults.uiRunnerReady()))
        return defaults.uiRunner;
    return m_uiRunner;
}

CRTSessionManager* CQVRealTimeUICtlr::GetSessionManager()
{
    if (m_sessionMgr)
        return m_sessionMgr;
    if (!m_ownSessions) {
        // Made once and kept: the case framework's session manager hands it
        // every realtime path from now on.
        m_ownSessions = std::make_unique<CRTSessionManager>();
        bnd::CBndSessionMgr::SetRealtimeSessions(m_ownSessions.get(), &CRTSessionManager::IsRealtimePath);
    }
    return m_ownSessions.get();
}

void CQVRealTimeUICtlr::InstallFileHooks(CTranscriptFileQVRT& file)
{
    file.SetChangeNotifier([this](int32_t kind) { NotifyRealtimeChange(m_current, kind); });
    file.SetWaitPump([this] {
        if (m_waitPump)
            m_waitPump();
    });
    file.SetMessageContext([this] {
        RtMessageStoreContext context;
        if (CBinderDB* db = GetCurrentBinderDB()) {
            const std::string folder = db->GetProjectFolder();
            if (!folder.empty())
                context.projectFolder = folder + "/";
        }
        if (auto user = GetCurrentUserIdent())
            context.currentUser = *user;
        context.users = &GetMsgMgr()->GetUserList();
        return context;
    });
}

bool CQVRealTimeUICtlr::Ask(const std::string& text, bool defaultYes, IRealtimeUserInterface::Icon icon)
{
    if (IRealtimeUserInterface* ui = GetUserInterface())
        return ui->AskYesNo(text, defaultYes, icon);
    SDLogPPInfoF("Realtime question answered by its default: %s", text.c_str());
    return defaultYes;
}

void CQVRealTimeUICtlr::Tell(const std::string& text, IRealtimeUserInterface::Icon icon)
{
    if (IRealtimeUserInterface* ui = GetUserInterface())
        ui->ShowMessage(text, icon);
    else
        SDLogPPInfoF("Realtime message: %s", text.c_str());
}

std::string CQVRealTimeUICtlr::RealtimePathOf(const std::string& guid)
{
    CBinderDB* db = GetCurrentBinderDB();
    if (!db || guid.empty())
        return {};
    return CBinderContentFiles(db->GetProjectPath()).GetTranscriptPath(guid, true);
}

// ---- sessions ---------------------------------------------------------------

bool CQVRealTimeUICtlr::IsConnected()
{
    IRtCatConnection* cat = GetCatMgr();
    return cat && cat->HasCurrentFeed();
}

bool CQVRealTimeUICtlr::DisconnectQuery(bool ask, bool defaultYes)
{
    if (!ask) {
        SDLogPPInfo("CQVRealTimeUICtlr::DisconnectQuery - User has implicity confirmed he/she wants to disconnect "
                    "from realtime by turning the confirmation dialog off");
        return true;
    }
    IRealtimeUserInterface* ui = GetUserInterface();
    std::string text = ui ? ui->LoadString(11003) : std::string();
    if (text.empty())
        text = "Disconnect from realtime?";
    const bool yes = Ask(text, defaultYes, IRealtimeUserInterface::Icon::kQuestion);
    SDLogPPInfo(yes ? "CQVRealTimeUICtlr::DisconnectQuery - User has explicitly confirmed he/she wants to disconnect "
                      "from realtime by answering the confirmation dialog in the affirmative"
                    : "CQVRealTimeUICtlr::DisconnectQuery - User has explicitly confirmed he/she does not want to "
                      "disconnect from realtime by answering the confirmation dialog in the negative");
    return yes;
}

bool CQVRealTimeUICtlr::DisconnectCurrentRealtimeSession(bool ask, bool defaultYes)
{
    IRtCatConnection* cat = GetCatMgr();
    if (cat && cat->HasCurrentFeed()) {
        if (!DisconnectQuery(ask, defaultYes))
            return false;
        CRealTimeEvent event(CRealTimeEvent::kChange);
        event.m_transcriptId = m_current.id;
        event.m_text = m_current.guid;
        event.m_changeKind = RtChange::kDisconnecting;
        Fire(&event);
        (void)CloseRealtimeSession();  // always true; a failed conversion is logged inside
    } else {
        SDLOG_ERROR("CQVRealTimeUICtlr::DisconnectCurrentRealtimeSession CatMgr does not think we are connected!");
    }
    return true;
}

bool CQVRealTimeUICtlr::DisconnectAndNotify(bool ask, bool defaultYes)
{
    const bool done = DisconnectCurrentRealtimeSession(ask, defaultYes);
    if (done)
        NotifySessionEnded();
    return done;
}

void CQVRealTimeUICtlr::ConvertAllRealtimeTranscripts()
{
    CBinderDB* db = GetCurrentBinderDB();
    CRTSessionManager* sessions = GetSessionManager();
    if (!db || !sessions)
        return;
    CRealtimeTranscriptQuerySet set(db);
    if (!set.Open() || !set.MoveFirst())
        return;
    // The rows first: converting updates the rows the set walks.
    std::vector<int32_t> ids;
    do {
        ids.push_back(static_cast<int32_t>(set.GetCurrentRowId()));
    } while (set.MoveNext());
    (void)set.Close();  // the set was only read

    int32_t converted = 0;
    for (int32_t id : ids) {
        CTranscriptInfo info;
        if (!LoadInfo(id, info))
            continue;
        const std::string path = RealtimePathOf(info.m_strGUID);
        if (path.empty())
            continue;
        if (!sessions->FindSession(path))
            (void)sessions->CreateRtSession(path, id);  // logs its failure; the conversion then finds no session
        int32_t rowId = id;
        converted += ConvertRealtimeTranscript(nullptr, rowId, &info);
    }
    if (converted != static_cast<int32_t>(ids.size()))
        SDLogPPDebug("CQVRealTimeUICtlr::ConvertAllRealtimeTranscripts - Failed to convert realtime transcripts!");
    if (converted > 0)
        NotifyRealtimeChange(m_current, RtChange::kConversionDone);
}

int32_t CQVRealTimeUICtlr::ConvertRealtimeTranscript(CTranscriptFileQVRT* live, int32_t& transcriptId,
                                                     const CTranscriptInfo* info)
{
    if (transcriptId <= 0 || !info)
        return 0;
    CRTSessionManager* sessions = GetSessionManager();
    CBinderDB* db = GetCurrentBinderDB();
    const std::string path = RealtimePathOf(info->m_strGUID);
    if (!sessions || !db || path.empty())
        return 0;
    if (!live && RtPathExists(path) && !CanOpenExclusively(path)) {
        SDLOG_ERROR("The realtime file is held elsewhere: " + path);
        return 0;
    }
    if (!live) {
        live = sessions->GetRealTimeFile(path);
        if (!live)
            return 0;
    } else {
        // The live file's holder gives its reference up below; a file that
        // is not this path's session is left alone.
        CQVRTSession* session = sessions->FindSession(path);
        if (!session || session->m_file.get() != live)
            return 0;
    }
    const bool saved = live->SaveAsTranscript(WithExtension(path, "ptx"));
    sessions->ReleaseRealTimeFile(path, !saved);
    if (!saved) {
        SDLOG_ERROR("The realtime transcript could not be saved: " + path);
        return 0;
    }

    CTranscriptLookupByIdQuerySet set(db, static_cast<uint32_t>(transcriptId));
    if (!set.Open())
        return 0;
    RtTranscriptRecord record;
    if (!set.MoveFirst()) {
        CTranscriptInfo row = *info;
        row.m_bDraft = true;
        row.m_bRealtime = false;
        set.SetTranscriptInfo(row);
        if (!set.AddNewRecord())
            return 0;
        transcriptId = static_cast<int32_t>(set.GetCurrentRowId());
        record = {transcriptId, row.m_strGUID};
    } else {
        CTranscriptInfo row = set.GetTranscriptInfo();
        row.m_bDraft = true;
        row.m_bRealtime = false;
        set.SetTranscriptInfo(row);
        if (!set.UpdateCurrentRecord())
            return 0;
        record = {static_cast<int32_t>(set.GetCurrentRowId()), row.m_strGUID};
    }
    NotifyRealtimeChange(record, RtChange::kConverted);
    return 1;
}

void CQVRealTimeUICtlr::ConvertCurrentTranscript()
{
    CTranscriptInfo info;
    if (!LoadInfo(m_current.id, info))
        return;
    int32_t id = m_current.id;
    (void)ConvertRealtimeTranscript(nullptr, id, &info);  // logs what fails; the row stays realtime
}

bool CQVRealTimeUICtlr::CloseRealtimeSession()
{
    IRtCatConnection* cat = GetCatMgr();
    CTranscriptFileQVRT* live = cat ? cat->GetCurrentTranscript() : nullptr;
    // The feed writes into the live file until its connection is closed, so
    // the session is held over the conversion and released after the close.
    CRTSessionManager* sessions = GetSessionManager();
    CTranscriptInfo info;
    const std::string path = LoadInfo(m_current.id, info) ? RealtimePathOf(info.m_strGUID) : std::string();
    const bool held = live && sessions && !path.empty() && sessions->GetRealTimeFile(path) == live;
    int32_t converted = 0;
    if (live && !path.empty()) {
        int32_t id = m_current.id;
        converted = ConvertRealtimeTranscript(live, id, &info);
    }
    if (cat)
        cat->CloseConnection();
    if (held)
        sessions->ReleaseRealTimeFile(path, converted == 0);
    else if (live && sessions && !path.empty())
        sessions->ReleaseRealTimeFile(path, true);
    if (m_transMgr && !m_transMgr->GetStreams().empty())
        m_transMgr->TransmitDisconnect(m_transMgr->GetStreams().front().id);
    if (m_msgMgr) {
        m_msgMgr->MessagingDisconnect();
        m_msgMgr->ClearUsers();
    }
    NotifyRealtimeChange(m_current, RtChange::kConversionDone);
    return true;
}

void CQVRealTimeUICtlr::EndRealtimeSession()
{
    if (IsConnected())
        (void)CloseRealtimeSession();  // always true; a failed conversion is logged inside
    else
        ConvertCurrentTranscript();
    NotifySessionEnded();
}
