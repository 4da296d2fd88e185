#include "caselib/framework/optionscontroller.h"

#include "base/sdlogger.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "caselib/framework/appmanager.h"
#include "caselib/framework/bndctrlevent.h"
#include "transcript/themes/thememanager.h"

namespace {

ReportEventReader g_reportEventReader = nullptr;

constexpr int32_t kReportEventSource = DrxEventType::kReport;
constexpr int32_t kReportEventCode = DrxEventCode::kNotify;

template <class T, class Make>
T* MadeAndLoaded(std::unique_ptr<T>& slot, Make make)
{
    if (!slot)
        slot = make();
    return slot.get();
}

}  // namespace

void SetReportEventReader(ReportEventReader reader) { g_reportEventReader = reader; }

COptionsController::COptionsController()
{
    RegisterEvent(COptionsControllerEvent::kType, COptionsControllerEvent::kCode);
    Subscribe(ProjectEvent::kSource, ProjectEvent::kOpened);
    Subscribe(ProjectEvent::kSource, ProjectEvent::kClosing);
    Subscribe(kReportEventSource, kReportEventCode);
}

COptionsController::~COptionsController()
{
    SDLOG_DEBUG("COptionsController DeInitialized");
    // The option objects go without a save (the members' destructors).
    UnsubscribeAll();
    UnregisterAll();
}

bool COptionsController::IsCaseOpen() const
{
    CBinderDB* db = GetCurrentBinderDB();
    return db && db->GetConnected() == 1;
}

void COptionsController::OnOptionsChanged(int32_t kind, int32_t detail)
{
    COptionsControllerEvent event(kind, detail);
    Fire(&event);
}

void COptionsController::Consume(CDrxEvent* event)
{
    if (!event)
        return;
    if (event->GetType() == ProjectEvent::kSource && event->GetCode() == ProjectEvent::kClosing) {
        if (m_pScripting)
            (void)m_pScripting->SaveAndNotify(true);  // a failure is logged there
    } else if (event->GetType() == ProjectEvent::kSource && event->GetCode() == ProjectEvent::kOpened) {
        if (m_pScripting) {
            m_pScripting->Clear();
            m_pScripting->Load();
        } else {
            GetScriptingOptions();
        }
        // Every case keeps its own print setups.
        auto* opened = dynamic_cast<CBndCtrlEvent*>(event);
        CThemeManager::GetInstance()->SetCaseName(opened ? opened->m_strGuid.c_str() : nullptr);
    } else if (event->GetType() == kReportEventSource && event->GetCode() == kReportEventCode) {
        int32_t action = 0, kind = 0;
        if (g_reportEventReader && g_reportEventReader(*event, &action, &kind) && action == kReportActionCurrentKind)
            GetSendAnnotOptions()->m_nCurrentReportKind = kind;
    }
}

void COptionsController::SaveAll(bool notify)
{
    // A failed save is logged by the object and leaves its stored values.
    if (m_pConfirmation)
        (void)m_pConfirmation->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pVideo)
        (void)m_pVideo->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pTranscript)
        (void)m_pTranscript->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pSearch)
        (void)m_pSearch->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pScripting && IsCaseOpen())
        (void)m_pScripting->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pSendAnnot)
        (void)m_pSendAnnot->SaveAll();  // logged by the object, which keeps its stored values
    if (m_pGeneral)
        (void)m_pGeneral->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pWordIndexDisplay)
        (void)m_pWordIndexDisplay->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pTranscriptDisplay)
        (void)m_pTranscriptDisplay->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pLaunch)
        (void)m_pLaunch->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pSpelling)
        (void)m_pSpelling->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pCharacter)
        (void)m_pCharacter->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
    if (m_pCharacterView)
        (void)m_pCharacterView->SaveAndNotify(notify);  // logged by the object, which keeps its stored values
}

CConfirmationOptions* COptionsController::GetConfirmationOptions()
{
    return MadeAndLoaded(m_pConfirmation, [this] {
        auto o = std::make_unique<CConfirmationOptions>(this);
        o->Load();
        return o;
    });
}

CVideoDataOptions* COptionsController::GetVideoDataOptions()
{
    return MadeAndLoaded(m_pVideo, [this] {
        auto o = std::make_unique<CVideoDataOptions>(this);
        o->Load();
        return o;
    });
}

CBinderTXOpt* COptionsController::GetTranscriptOptions()
{
    return MadeAndLoaded(m_pTranscript, [this] {
        auto o = std::make_unique<CBinderTXOpt>(this);
        o->Load();
        return o;
    });
}

CGeneralOptions* COptionsController::GetGeneralOptions()
{
    return MadeAndLoaded(m_pGeneral, [this] {
        auto o = std::make_unique<CGeneralOptions>(::GetObjectRegistry(), this);
        o->Load();
        return o;
    });
}

CSearchOptions* COptionsController::GetSearchOptions()
{
    return MadeAndLoaded(m_pSearch, [this] {
        auto o = std::make_unique<CSearchOptions>(this);
        o->Load();
        return o;
    });
}

CScriptingOptions* COptionsController::GetScriptingOptions()
{
    return MadeAndLoaded(m_pScripting, [this] {
        auto registry = IOptionsManager::GetObjectRegistry();
        auto o = std::make_unique<CScriptingOptions>(registry ? registry : ::GetObjectRegistry(), this);
        if (IsCaseOpen())
            o->Load();
        return o;
    });
}

CSendAnnotOptions* COptionsController::GetSendAnnotOptions()
{
    return MadeAndLoaded(m_pSendAnnot, [] {
        auto o = std::make_unique<CSendAnnotOptions>();
        o->LoadAll();
        return o;
    });
}

CWordIndexDisplayOptions* COptionsController::GetWordIndexDisplayOptions()
{
    return MadeAndLoaded(m_pWordIndexDisplay, [this] {
        auto o = std::make_unique<CWordIndexDisplayOptions>(this);
        o->Load();
        return o;
    });
}

CTranscriptDisplayOptions* COptionsController::GetTranscriptDisplayOptions()
{
    return MadeAndLoaded(m_pTranscriptDisplay, [this] {
        auto o = std::make_unique<CTranscriptDisplayOptions>(this);
        o->Load();
        return o;
    });
}

CServerLocationOpts* COptionsController::GetServerLocationOpts()
{
    return MadeAndLoaded(m_pServerLocations, [] {
        auto o = std::make_unique<CServerLocationOpts>();
        o->Load();
        return o;
    });
}

CLocalMachineOpts* COptionsController::GetLocalMachineOpts()
{
    return MadeAndLoaded(m_pLocalMachine, [] {
        auto o = std::make_unique<CLocalMachineOpts>();
        o->Load();
        return o;
    });
}

CLaunchOptions* COptionsController::GetLaunchOptions()
{
    return MadeAndLoaded(m_pLaunch, [this] {
        auto o = std::make_unique<CLaunchOptions>(this);
        o->Load();
        return o;
    });
}

CSpellingOptions* COptionsController::GetSpellingOptions()
{
    return MadeAndLoaded(m_pSpelling, [this] {
        auto o = std::make_unique<CSpellingOptions>(this);
        o->LoadSpelling();
        return o;
    });
}

CCharacterOptions* COptionsController::GetCharacterOptions()
{
    return MadeAndLoaded(m_pCharacter, [this] {
        auto o = std::make_unique<CCharacterOptions>(this);
        o->Load();
        return o;
    });
}

CCharacterViewOptions* COptionsController::GetCharacterViewOptions()
{
    return MadeAndLoaded(m_pCharacterView, [this] {
        auto o = std::make_unique<CCharacterViewOptions>(this);
        o->Load();
        return o;
    });
}

std::shared_ptr<IOptionsManager> GetOptionsController()
{
    auto registry = ::GetObjectRegistry();
    auto found = std::dynamic_pointer_cast<IOptionsManager>(
        registry->GetRegisteredObject(ObjReg::TypeId(typeid(IOptionsManager))));
    if (found)
        return found;
    auto controller = std::make_shared<COptionsController>();
    registry->Register(controller, false);
    return controller;
}
