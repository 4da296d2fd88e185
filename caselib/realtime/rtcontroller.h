// The realtime controller: the one object through which the case library
// runs realtime transcription.
//
// CQVRealTimeUICtlr (GetInstance; DestroyInstance at the case library's
// tear-down, after which the next GetInstance makes a new one) announces every realtime
// change as a CRealTimeEvent (source 8800) for the transcript the running
// session writes (the current transcript record), ends sessions and turns
// realtime transcripts into draft transcripts of the case: every transcript
// still marked realtime when a case is opened, and the session's own
// transcript when it ends. It owns the realtime machinery (the CAT
// connection, the server road and its channels), each made on first request
// and deleted by DeInitialize.
//
// The pieces it reaches through small interfaces of its own, installed by
// the program: the CAT connection (IRtCatConnection, made by a factory),
// the user's answers (IRealtimeUserInterface: questions and messages) and
// the realtime session manager (the case framework's session manager when it
// is one, else the one set here).
//
// Threads: the user-interface thread only; nothing is locked. Failures are
// logged (message, tab, source, line, signature) and answered as listed.
#pragma once

#include "caselib/dossel_export.h"
#include "caselib/realtime/rtstatusdlg.h"
#include "caselib/realtime/rtwindow.h"
#include "platform/qvsvrint/qvsvrint.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTranscriptFileQVRT;
class CTranscriptInfo;
class CRTSessionManager;
class LRtMsgMgr;
struct RtServerProfile;
class LServerMgr;
class LRtTransMgr;
class LRtAudioMgr;
struct LRtSession;
using RtSessionList = std::vector<std::unique_ptr<LRtSession>>;

// The transcript a notification is about: its case id and GUID text. An id
// of -1 or 0 names none.
struct RtTranscriptRecord {
    int32_t id = -1;
    std::string guid;
};

// A realtime change of the event bus.
class CRealTimeEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kRealTime;
    static constexpr int32_t kRegistered = DrxEventCode::kRegistered;
    static constexpr int32_t kSessionEnded = DrxEventCode::kSessionEnded;
    static constexpr int32_t kChange = DrxEventCode::kNotify;

    explicit CRealTimeEvent(int32_t code) : CDrxEvent(kType, code) {}

    int32_t m_transcriptId = -1;
    std::string m_text;    // the transcript's GUID
    std::string m_source;  // "Realtime" on change events
    std::vector<uint8_t> m_buffer;
    int32_t m_changeKind = 0;
    int32_t m_value = 0;
};

// Change kinds of code 37.
namespace RtChange {
inline constexpr int32_t kJoined = 4;
inline constexpr int32_t kLine = 5;
inline constexpr int32_t kDisconnecting = 10;
inline constexpr int32_t kConverted = 11;
inline constexpr int32_t kConversionDone = 12;
inline constexpr int32_t kBlock = 17;
}  // namespace RtChange

// The CAT connection the controller drives (the CAT feed manager).
class IRtCatConnection {
public:
    virtual ~IRtCatConnection() = default;
    // Opens the manager; true when it is usable.
    virtual bool Init() = 0;
    virtual void DeInit() = 0;
    virtual bool HasCurrentFeed() = 0;
    // The current feed's kind (2 the internet feed); -1 without one.
    virtual int32_t GetCurrentFeedId() = 0;
    // The current feed's realtime file; null without one.
    virtual CTranscriptFileQVRT* GetCurrentTranscript() = 0;
    virtual void CloseConnection() = 0;
    virtual bool OpenConnection(CTranscriptFileQVRT* file) = 0;
    // The internet feed: its own direct connection, whether it is up, and
    // the transcript lines the server road hands it.
    virtual bool ConnectUDP() { return false; }
    virtual bool IsFeedConnected() { return false; }
    // Whether the profile set names a current profile of a known kind.
    virtual bool HasCurrentProfile() { return true; }
    virtual void ProcessInput(const qvsvr::TranscriptPacket& packet) { (void)packet; }
    // The internet connection profile for the server road; false when the
    // connection keeps none (the road keeps what it was given).
    virtual bool GetServerProfile(RtServerProfile& profile)
    {
        (void)profile;
        return false;
    }
};

// The feed kind of the internet feed.
inline constexpr int32_t kRtInternetFeed = 2;

// What the user is asked and told. Without one, every question takes its
// default answer and messages are only logged.
class IRealtimeUserInterface {
public:
    enum class Icon { kInformation, kQuestion, kWarning, kError };
    virtual ~IRealtimeUserInterface() = default;
    virtual bool AskYesNo(const std::string& text, bool defaultYes, Icon icon) = 0;
    virtual void ShowMessage(const std::string& text, Icon icon) = 0;
    // The application's string resource; empty when it has none.
    virtual std::string LoadString(int32_t id) = 0;
    // The dialogs, made over the main window (null: none is shown). The
    // status dialog is made once, on the controller's first request. The
    // connection-lost dialog's Cancel button runs onCancel.
    virtual std::unique_ptr<IQVRTStatusDlg> NewStatusDialog() { return nullptr; }
    virtual std::unique_ptr<IRtProgressDialog> NewReconnectProgress(std::function<void()> onCancel)
    {
        (void)onCancel;
        return nullptr;
    }
};

// The prompts of a new logon over the server road.
class IRealtimeConnectPrompts {
public:
    virtual ~IRealtimeConnectPrompts() = default;
    virtual bool ConfirmLogon(RtServerProfile& profile, bool flag) = 0;
    // An index into the session list; negative when the user cancelled.
    virtual int32_t ChooseSession() = 0;
    virtual bool RequestDepositionID(std::string& id) = 0;
    // Closes an open prompt (as its Cancel button would).
    virtual void CloseLogonPrompt() {}
    virtual void CloseSessionPrompt() {}
};

// Exported: a host sets its own user interface, main window and runner, and
// its main window hands the server road its messages.
class DOSSEL_EXPORT CQVRealTimeUICtlr : public CEventProducer, public CEventConsumer {
public:
    static constexpr int32_t kCaseEventSource = DrxEventType::kProjectManager;
    static constexpr int32_t kCaseOpened = DrxEventCode::kOpen;

    static CQVRealTimeUICtlr* GetInstance();
    // The controller or none; never makes one.
    static CQVRealTimeUICtlr* ExistingInstance();
    // De-initialises and deletes the controller; nothing without one.
    static void DestroyInstance();

    std::string ProducerName() const override { return "QVRealTimeUICtlr"; }
    std::string ConsumerName() const override { return "QVRealTimeUICtlr"; }

    bool Initialize();
    bool DeInitialize();
    void Consume(CDrxEvent* event) override;

    // ---- events ---------------------------------------------------------
    // Code 37 for the record, only while some transcript is current.
    void NotifyRealtimeChange(const RtTranscriptRecord& record, int32_t kind);
    // Code 34 for the current transcript, which is then cleared.
    void NotifySessionEnded();
    RtTranscriptRecord GetCurrentTranscript() const { return m_current; }
    // Set by whatever starts a live session.
    void SetCurrentTranscript(const RtTranscriptRecord& record) { m_current = record; }

    // ---- sessions -------------------------------------------------------
    // A live session the program starts itself on a realtime path of its
    // choosing (the case's rows stay the program's matter): the session is
    // registered for path with the record's id and held, the record made
    // current and the CAT connection opened on its file. False, with
    // nothing held, when the path is not a realtime path, its session
    // cannot be made or no feed opens.
    bool StartLiveSession(const RtTranscriptRecord& record, const std::string& path);
    // Closes the CAT connection and lets the session's file go (the last
    // holder's release deletes its text file).
    void EndLiveSession(const std::string& path);
    bool DisconnectCurrentRealtimeSession(bool ask, bool defaultYes);
    bool DisconnectQuery(bool ask, bool defaultYes);
    bool DisconnectAndNotify(bool ask, bool defaultYes);
    bool IsConnected();
    void ConvertAllRealtimeTranscripts();
    // 1 when the transcript was saved as a draft and its row updated, else 0.
    // The draft is the ".ptx" beside the ".rtx"; the row is marked draft
    // and no longer realtime. A text file another program holds locked or
    // a failed save leaves the transcript realtime, for the next case open
    // to try again.
    int32_t ConvertRealtimeTranscript(CTranscriptFileQVRT* live, int32_t& transcriptId, const CTranscriptInfo* info);
    void ConvertCurrentTranscript();
    [[nodiscard]] bool CloseRealtimeSession();
    void EndRealtimeSession();

    // ---- owned pieces, made on first request ---------------------------
    IRtCatConnection* GetCatMgr();
    LServerMgr* GetServerMgr();
    // The server connection when there is one (none is made).
    LServerMgr* FindServerMgr() const { return m_serverMgr.get(); }
    LRtTransMgr* GetTransMgr();
    LRtAudioMgr* GetAudioMgr();
    RtSessionList* GetSessionList();
    LRtMsgMgr* GetMsgMgr();
    // The status dialog, made through the user interface; null without one.
    IQVRTStatusDlg* GetStatusDialog();
    // The prompts set, else the installed default's (made again after
    // DeInitialize), else none.
    IRealtimeConnectPrompts* GetConnectPrompts();

    // ---- installed by the program --------------------------------------
    // Unset: the CAT feed manager over the stored connection profiles
    // (CRtCatConnection).
    void SetCatMgrFactory(std::function<std::unique_ptr<IRtCatConnection>()> factory);
    // Null: the installed default's (below), else none.
    void SetUserInterface(IRealtimeUserInterface* ui) { m_ui = ui; }
    IRealtimeUserInterface* GetUserInterface();
    // The application's main window, to which the server road posts its
    // messages 2026, 2028 and 2032 (not owned; null: the installed
    // default's; none at all: they are dropped).
    void SetMainWindow(IRtWindow* window) { m_mainWindow = window; }
    IRtWindow* GetMainWindow() const;
    void SetConnectPrompts(std::unique_ptr<IRealtimeConnectPrompts> prompts) { m_prompts = std::move(prompts); }
    // The realtime session manager: the one set here (not owned), else one
    // of the controller's own, made on first request and handed every
    // realtime path by the case framework's session manager.
    void SetSessionManager(CRTSessionManager* manager) { m_sessionMgr = manager; }
    CRTSessionManager* GetSessionManager();
    // The user-interface thread's event pump, run while a line replacement
    // waits for the realtime mutex.
    void SetWaitPump(std::function<void()> pump) { m_waitPump = std::move(pump); }
    // Runs work on the user-interface thread (the main window's posted
    // messages); without one (nor a default) the server road queues it for
    // ProcessPosted. Any thread may ask for it.
    using UiRunner = std::function<void(std::function<void()>)>;
    void SetUiRunner(UiRunner runner) { m_uiRunner = std::move(runner); }
    const UiRunner& GetUiRunner() const;

    // What the program's user-interface layer provides where the program
    // sets nothing of its own, installed when the library is loaded (before
    // any controller exists, and before the application object may). The
    // user interface is made when first needed; a maker that answers null
    // (no application yet) is asked again the next time; the runner is used
    // only while uiRunnerReady holds (unset: always). The main window is not
    // owned and outlives the controller's use of it.
    struct UiDefaults {
        std::function<std::unique_ptr<IRealtimeUserInterface>()> makeUserInterface;
        // Made, as the user interface, when first needed.
        std::function<std::unique_ptr<IRealtimeConnectPrompts>()> makeConnectPrompts;
        UiRunner uiRunner;
        std::function<bool()> uiRunnerReady;
        IRtWindow* mainWindow = nullptr;
        // The user-interface thread's timer that polls the CAT feeds: its
        // id (0 when none could be started) and killing it, after which no
        // tick of it runs.
        std::function<uint32_t(uint32_t ms, std::function<void()> tick)> startTimer;
        std::function<void(uint32_t id)> killTimer;
    };
    static void InstallUiDefaults(UiDefaults defaults);
    // The installed default timer (0 and nothing without one).
    static uint32_t StartUiTimer(uint32_t ms, std::function<void()> tick);
    static void KillUiTimer(uint32_t id);
    // Hands a new session's file the controller's hooks: its changes, the
    // wait pump and where its messages are stored.
    void InstallFileHooks(CTranscriptFileQVRT& file);

    // Asks the user when there is an interface, else takes the default.
    bool Ask(const std::string& text, bool defaultYes, IRealtimeUserInterface::Icon icon);
    void Tell(const std::string& text, IRealtimeUserInterface::Icon icon);

    // The realtime path of a GUID in the open case ("" without a case or
    // for an unsafe GUID).
    static std::string RealtimePathOf(const std::string& guid);

    ~CQVRealTimeUICtlr() override;

private:
    CQVRealTimeUICtlr();

    std::unique_ptr<LServerMgr> m_serverMgr;
    std::unique_ptr<IRtCatConnection> m_catMgr;
    std::unique_ptr<LRtTransMgr> m_transMgr;
    std::unique_ptr<LRtAudioMgr> m_audioMgr;
    std::unique_ptr<RtSessionList> m_sessionList;
    std::unique_ptr<LRtMsgMgr> m_msgMgr;
    std::unique_ptr<IQVRTStatusDlg> m_statusDlg;
    std::unique_ptr<IRealtimeConnectPrompts> m_prompts;
    RtTranscriptRecord m_current;

    std::function<std::unique_ptr<IRtCatConnection>()> m_catFactory;
    IRealtimeUserInterface* m_ui = nullptr;
    std::unique_ptr<IRealtimeUserInterface> m_defaultUi;
    IRtWindow* m_mainWindow = nullptr;
    CRTSessionManager* m_sessionMgr = nullptr;
    std::unique_ptr<CRTSessionManager> m_ownSessions;
    std::function<void()> m_waitPump;
    UiRunner m_uiRunner;
};
