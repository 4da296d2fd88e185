// The options controller: the one owner of the case library's persisted
// option objects. Each is made on its first request (with the controller's
// callback) and loaded at once, kept until the controller goes (deleted
// without saving), and saved on request; every notifying save becomes an
// options-changed event (9400, 37) with the option kind and a detail word.
//
// It is registered in the application's object registry under
// IOptionsManager (GetOptionsController makes it there on first use). It
// listens for the project manager's case opened (7800, 21: the scripting
// options are emptied and reloaded, the theme manager's print settings
// point at the case) and case closing (7800, 24: the scripting options are
// saved), and for report events (9300, 37) of action 8, whose report kind
// the send-annotation options keep.
//
// Threads: the user-interface thread; events are delivered synchronously
// while the saving caller waits.
#pragma once

#include "base/objectregistry.h"
#include "caselib/framework/launchoptions.h"
#include "caselib/framework/locationoptions.h"
#include "caselib/framework/optionfields.h"
#include "caselib/framework/options.h"
#include "caselib/framework/scriptingoptions.h"
#include "caselib/framework/sendannotoptions.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>

class IOptionsManager : public ObjReg::CRegisteredObjectBase {
public:
    IOptionsManager() { AddType(); }
    ~IOptionsManager() override = default;

    // Saves every option object made so far (see COptionsController).
    virtual void SaveAll(bool notify) = 0;
    virtual CConfirmationOptions* GetConfirmationOptions() = 0;
    virtual CVideoDataOptions* GetVideoDataOptions() = 0;
    virtual CBinderTXOpt* GetTranscriptOptions() = 0;
    virtual CGeneralOptions* GetGeneralOptions() = 0;
    virtual CSearchOptions* GetSearchOptions() = 0;
    virtual CScriptingOptions* GetScriptingOptions() = 0;
    virtual CSendAnnotOptions* GetSendAnnotOptions() = 0;
    virtual CWordIndexDisplayOptions* GetWordIndexDisplayOptions() = 0;
    virtual CTranscriptDisplayOptions* GetTranscriptDisplayOptions() = 0;
    virtual CServerLocationOpts* GetServerLocationOpts() = 0;
    virtual CLocalMachineOpts* GetLocalMachineOpts() = 0;
    virtual CLaunchOptions* GetLaunchOptions() = 0;
    virtual CSpellingOptions* GetSpellingOptions() = 0;
    virtual CCharacterOptions* GetCharacterOptions() = 0;
    virtual CCharacterViewOptions* GetCharacterViewOptions() = 0;
};

class COptionsControllerEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kOptionsController;
    static constexpr int32_t kCode = DrxEventCode::kNotify;

    COptionsControllerEvent(int32_t kind, int32_t detail) : CDrxEvent(kType, kCode), m_nKind(kind), m_nDetail(detail)
    {
    }

    int32_t m_nKind;
    int32_t m_nDetail;
};

// How the controller reads a report event (9300, 37): its action and report
// kind. The reports library installs it; without one report events are
// passed over.
using ReportEventReader = bool (*)(const CDrxEvent& event, int32_t* action, int32_t* reportKind);
void SetReportEventReader(ReportEventReader reader);

class COptionsController : public IOptionsManager,
                           public CEventProducer,
                           public CEventConsumer,
                           public IOptionsControllerCallback {
public:
    // The report event's action whose kind the send-annotation options keep.
    static constexpr int32_t kReportActionCurrentKind = 8;

    COptionsController();
    ~COptionsController() override;

    std::string ProducerName() const override { return "OptionsController"; }
    std::string ConsumerName() const override { return "OptionsController"; }
    void Consume(CDrxEvent* event) override;
    void OnOptionsChanged(int32_t kind, int32_t detail) override;

    // For each object made so far, in this order: confirmation, video,
    // transcript, search, scripting (only while a case is open),
    // send-annotation, general, word-index display, transcript display,
    // launch, spelling, character, character display. Server locations and
    // machine-wide values are never saved.
    void SaveAll(bool notify) override;
    CConfirmationOptions* GetConfirmationOptions() override;
    CVideoDataOptions* GetVideoDataOptions() override;
    CBinderTXOpt* GetTranscriptOptions() override;
    CGeneralOptions* GetGeneralOptions() override;
    CSearchOptions* GetSearchOptions() override;
    // Loaded only when a case is open; else empty until the next case opens.
    CScriptingOptions* GetScriptingOptions() override;
    CSendAnnotOptions* GetSendAnnotOptions() override;
    CWordIndexDisplayOptions* GetWordIndexDisplayOptions() override;
    CTranscriptDisplayOptions* GetTranscriptDisplayOptions() override;
    CServerLocationOpts* GetServerLocationOpts() override;
    CLocalMachineOpts* GetLocalMachineOpts() override;
    CLaunchOptions* GetLaunchOptions() override;
    CSpellingOptions* GetSpellingOptions() override;
    CCharacterOptions* GetCharacterOptions() override;
    CCharacterViewOptions* GetCharacterViewOptions() override;

    // The options that exist already (none before their first request).
    CScriptingOptions* ExistingScriptingOptions() const { return m_pScripting.get(); }
    CGeneralOptions* ExistingGeneralOptions() const { return m_pGeneral.get(); }

private:
    bool IsCaseOpen() const;

    std::unique_ptr<CConfirmationOptions> m_pConfirmation;
    std::unique_ptr<CVideoDataOptions> m_pVideo;
    std::unique_ptr<CBinderTXOpt> m_pTranscript;
    std::unique_ptr<CGeneralOptions> m_pGeneral;
    std::unique_ptr<CSearchOptions> m_pSearch;
    std::unique_ptr<CScriptingOptions> m_pScripting;
    std::unique_ptr<CSendAnnotOptions> m_pSendAnnot;
    std::unique_ptr<CWordIndexDisplayOptions> m_pWordIndexDisplay;
    std::unique_ptr<CTranscriptDisplayOptions> m_pTranscriptDisplay;
    std::unique_ptr<CServerLocationOpts> m_pServerLocations;
    std::unique_ptr<CLocalMachineOpts> m_pLocalMachine;
    std::unique_ptr<CLaunchOptions> m_pLaunch;
    std::unique_ptr<CSpellingOptions> m_pSpelling;
    std::unique_ptr<CCharacterOptions> m_pCharacter;
    std::unique_ptr<CCharacterViewOptions> m_pCharacterView;
};

// The controller registered under IOptionsManager in the application's
// object registry; made and registered there (without a dependency check)
// when there is none.
std::shared_ptr<IOptionsManager> GetOptionsController();
