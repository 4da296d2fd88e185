/*
 * Joins the realtime controller to the CAT feeds: it owns the connection profiles and the feed
 * manager, and passes the controller's calls on to the manager or to the current feed. In the
 * other direction, the feeds reach the user through host callbacks, and those still unset are
 * pointed at the controller here. Calls meant for the internet feed look it up afresh each time,
 * and do nothing or answer false while another feed, or none, is current. The profiles must exist
 * before the manager and outlive it.
 */
#include "caselib/realtime/rtcatlink.h"

#include "caselib/realtime/catmgr.h"
#include "caselib/realtime/catsystem.h"
#include "caselib/realtime/connectprofile.h"
#include "caselib/realtime/internetcat.h"
#include "caselib/realtime/rtserver.h"

namespace {

IRealtimeUserInterface::Icon IconOf(CatIcon icon)
{
    switch (icon) {
    case CatIcon::kWarning: return IRealtimeUserInterface::Icon::kWarning;
    case CatIcon::kError: return IRealtimeUserInterface::Icon::kError;
    // Any other value, including one added to CatIcon later, shows as information.
    default: return IRealtimeUserInterface::Icon::kInformation;
    }
}

// The internet feed's status dialog is the controller's: reset and shown
// for each use, closed after it.
class CtlrStatusDialog : public ICatStatusDialog {
public:
    // Borrows the controller's dialog, which must outlive this object. The feed holds the wrapper
    // by unique_ptr, so the dialog closes on whatever path the feed leaves its wait.
    explicit CtlrStatusDialog(IQVRTStatusDlg& dialog) : m_dialog(dialog)
    {
        m_dialog.Reset();
        m_dialog.ShowDialog();
    }
    ~CtlrStatusDialog() override { m_dialog.CloseDialog(); }
    // A copy would close the shared dialog a second time while the other still uses it.
    CtlrStatusDialog(const CtlrStatusDialog&) = delete;
    CtlrStatusDialog& operator=(const CtlrStatusDialog&) = delete;

    void SetText(const std::string& text) override { m_dialog.SetMessage(text); }
    void SetButtonText(const std::string& text) override { m_dialog.SetCancelText(text); }
    void ShowButton(bool show) override { m_dialog.ShowCancelButton(show); }
    void SetProgress(const std::string& title, int32_t range) override { m_dialog.Start(title, range); }
    // The feed asks Cancelled() for the user's cancel, not the step's answer.
    void StepProgress(int32_t amount) override { (void)m_dialog.Advance(amount); }
    bool Cancelled() override { return m_dialog.IsCancelled(); }

private:
    IQVRTStatusDlg& m_dialog;
};

// The feeds' host calls the program has not set go to the controller (and
// the deposition prompt to its connect prompts).
void InstallFeedHost()
{
    // Starts from the host already set and fills just the empty entries, so callbacks the program
    // installed beforehand survive, and building a second connection changes nothing. The lambdas
    // capture nothing and fetch the controller when called, so they stay valid after this
    // connection is gone.
    CatFeedHost host = GetCatFeedHost();
    if (!host.showMessage)
        host.showMessage = [](const std::string& text, CatIcon icon) {
            CQVRealTimeUICtlr::GetInstance()->Tell(text, IconOf(icon));
        };
    if (!host.askYesNo)
        host.askYesNo = [](const std::string& text, CatIcon icon) {
            return CQVRealTimeUICtlr::GetInstance()->Ask(text, false, IconOf(icon));
        };
    if (!host.serverConnect)
        host.serverConnect = [](bool simulated) {
            return CQVRealTimeUICtlr::GetInstance()->GetServerMgr()->Connect(simulated);
        };
    if (!host.serverDisconnect)
        host.serverDisconnect = [](bool) { CQVRealTimeUICtlr::GetInstance()->GetServerMgr()->Disconnect(true); };
    // The feeds are polled by the user-interface thread's timer that the
    // library's entry installs; no host sets one.
    if (!host.startTimer)
        host.startTimer = [](uint32_t ms, std::function<void()> tick) {
            return CQVRealTimeUICtlr::StartUiTimer(ms, std::move(tick));
        };
    if (!host.killTimer)
        host.killTimer = [](uint32_t id) { CQVRealTimeUICtlr::KillUiTimer(id); };
    SetCatFeedHost(host);

    InternetFeedHost net = GetInternetFeedHost();
    if (!net.requestDepositionId)
        net.requestDepositionId = [](std::string& id) {
            IRealtimeConnectPrompts* prompts = CQVRealTimeUICtlr::GetInstance()->GetConnectPrompts();
            // Without prompts the answer is false, which the feed takes as the user cancelling.
            return prompts && prompts->RequestDepositionID(id);
        };
    if (!net.openStatus)
        net.openStatus = []() -> std::unique_ptr<ICatStatusDialog> {
            IQVRTStatusDlg* dialog = CQVRealTimeUICtlr::GetInstance()->GetStatusDialog();
            // Each call makes a new wrapper around the same dialog, so two should not be alive at
            // once: the first to go would close it for both.
            return dialog ? std::make_unique<CtlrStatusDialog>(*dialog) : nullptr;
        };
    if (!net.monitorLink)
        net.monitorLink = [](int32_t state) {
            // A link report that arrives while there is no server manager is dropped.
            if (LServerMgr* road = CQVRealTimeUICtlr::GetInstance()->FindServerMgr())
                (void)road->GetMonitor().LinkState(state);  // the monitor only follows the link
        };
    if (!net.notifyRealtimeChange)
        net.notifyRealtimeChange = [](int32_t code, int32_t kind) {
            CQVRealTimeUICtlr* ctlr = CQVRealTimeUICtlr::GetInstance();
            // Other codes are ignored. The feed sends no transcript with the event, so the
            // controller's current one is supplied.
            if (code == CRealTimeEvent::kChange)
                ctlr->NotifyRealtimeChange(ctlr->GetCurrentTranscript(), kind);
        };
    SetInternetFeedHost(net);
}

// The result belongs to the manager and may be null, so callers test it and use it within the call
// instead of storing it. The ID is compared first, and the cast then confirms the class.
InternetCatSystemClass* InternetFeedOf(CatSystemMgrClass& manager)
{
    LCatSystem* feed = manager.GetCurrent();
    return feed && feed->GetId() == kRtInternetFeed ? dynamic_cast<InternetCatSystemClass*>(feed) : nullptr;
}

}  // namespace

CRtCatConnection::CRtCatConnection() : m_profiles(std::make_unique<LConnectProfileSet>())
{
    (void)m_profiles->NewSerialProfile();  // the set owns it
    (void)m_profiles->Load(kRtConnectionKey);  // profiles it cannot read keep their defaults
    // The manager gets a bare pointer to the set, so the set has to be created first.
    m_manager = std::make_unique<CatSystemMgrClass>(m_profiles.get());
    InstallFeedHost();
}

CRtCatConnection::~CRtCatConnection()
{
    // The manager goes first because it still holds the pointer to the profiles. Resetting both by
    // hand keeps this order whatever the order of the members.
    m_manager.reset();
    m_profiles.reset();
}

bool CRtCatConnection::Init() { return m_manager->Init(); }
void CRtCatConnection::DeInit() { m_manager->DeInit(); }
bool CRtCatConnection::HasCurrentFeed() { return m_manager->IsConnected(); }

// -1 stands for no feed, so it must not be used as the ID of one.
int32_t CRtCatConnection::GetCurrentFeedId()
{
    LCatSystem* feed = m_manager->GetCurrent();
    return feed ? feed->GetId() : -1;
}

CTranscriptFileQVRT* CRtCatConnection::GetCurrentTranscript()
{
    LCatSystem* feed = m_manager->GetCurrent();
    return feed ? feed->GetTranscript() : nullptr;
}

void CRtCatConnection::CloseConnection() { m_manager->CloseConnection(); }
bool CRtCatConnection::OpenConnection(CTranscriptFileQVRT* file) { return m_manager->OpenConnection(file); }

bool CRtCatConnection::ConnectUDP()
{
    InternetCatSystemClass* feed = InternetFeedOf(*m_manager);
    // The feed gets a pointer into the profile set, which keeps ownership.
    return feed && feed->ConnectUDP(&m_profiles->GetNetProfile());
}

// Narrower than HasCurrentFeed, which asks the manager: this one is false for any feed but the
// internet one, however well that is connected.
bool CRtCatConnection::IsFeedConnected()
{
    InternetCatSystemClass* feed = InternetFeedOf(*m_manager);
    return feed && feed->IsConnected();
}

bool CRtCatConnection::HasCurrentProfile() { return m_profiles->GetCurrentProfile() != nullptr; }

void CRtCatConnection::ProcessInput(const qvsvr::TranscriptPacket& packet)
{
    InternetCatSystemClass* feed = InternetFeedOf(*m_manager);
    // Text that comes in while another feed is current is discarded, not queued.
    if (!feed)
        return;
    LRtt1Text block;
    block.firstLine = static_cast<int32_t>(packet.firstLine);
    // Goes through a C string, so a line would end at its first zero byte.
    for (const std::string& line : packet.lines)
        block.lines.emplace_back(line.c_str());
    // The block lives on this stack frame, so the feed has to copy whatever it keeps beyond the
    // call.
    feed->ProcessInput(&block);
}

bool CRtCatConnection::GetServerProfile(RtServerProfile& profile)
{
    LConnectProfile* current = m_profiles->GetCurrentProfile();
    // With no profile chosen, the kind comes from the set. The fields below come from the network
    // profile in either case, even when the current profile is of another kind.
    profile.kind = current ? current->GetKind() : m_profiles->GetCurrentKind();
    const LNetProfile& net = m_profiles->GetNetProfile();
    profile.address.host = net.m_server.hostAddress.c_str();
    const int32_t port = net.m_server.hostPort;
    // A port outside 0 to 65535 becomes 0 rather than wrapping to a different, valid-looking one:
    // 70000 would otherwise turn into 4464. The proxy port below follows the same rule.
    profile.address.port = static_cast<uint16_t>(port < 0 || port > 65535 ? 0 : port);
    profile.address.useProxy = net.m_server.useProxy;
    profile.address.proxyHost = net.m_server.proxyAddress.c_str();
    const int32_t proxyPort = net.m_server.proxyPort;
    profile.address.proxyPort = static_cast<uint16_t>(proxyPort < 0 || proxyPort > 65535 ? 0 : proxyPort);
    profile.address.caFile = net.m_caFile.c_str();
    profile.address.plainTcp = net.m_plainTcp;
    profile.user = net.m_login.userName.c_str();
    profile.password = net.m_login.password.c_str();
    profile.useConfigFile = net.m_useConfigFile;
    profile.configFile = net.m_configFile.c_str();
    profile.msgPadColour = net.m_msgPadColour.GetValue();
    profile.audioAutoConnect = net.m_audioAutoConnect;
    return true;
}
