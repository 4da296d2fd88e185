// The small process-wide controllers of the open case: the transcript
// controller (transcript information and ids by GUID), the case-information
// controller (case name and auto-tag colour follow their events; whether
// the case is secure) and the user controller (stores the opening user in
// the case's user table, watches whether that table is empty).
//
// Each is made by its GetInstance on first use (Initialize after; none when
// it fails) and deleted by DestroyInstance (DeInitialize first). They work
// on the open case of the registry's IBinderDBManager.
//
// Threads: the user-interface thread. Failures: a failed read answers 0,
// -1 or false; UpdateUserEx throws the application exception (type 3) for
// a case whose state is unknown and for a local user on a secure case.
#pragma once

#include "binderdb/binderdbmanager.h"
#include "util/eventbus.h"

#include <cstdint>
#include <optional>
#include <string>

class CBinderDB;
class CTranscriptInfo;
namespace NGRepos {
class CBinderUser;
}

namespace bnd {

class CTxCtlr : public CEventProducer, public CBinderDBShell {
public:
    static constexpr int32_t kEventSource = DrxEventType::kTranscriptController;

    static CTxCtlr* GetInstance();
    static void DestroyInstance();

    std::string ProducerName() const override { return "TxCtlr"; }
    // Registers the producer for 8100: 16, 8, 9, 28, 10, 11.
    bool Initialize();
    bool DeInitialize();

    // The transcript row of the id; false when there is none.
    bool GetTranscriptInfo(CTranscriptInfo& info, uint32_t transcriptId);
    // The id of the transcript of a GUID; 0 when the case has none.
    uint32_t GetTranscriptId(const std::string& guid);

    ~CTxCtlr() override;

private:
    CTxCtlr() = default;
    CBinderDB* CaseDB();
};

// The case-information event (9800, 13): a new case name when it carries
// one (an empty one gives the project file's title).
class CCaseInfoCtlrEvent : public CDrxEvent {
public:
    explicit CCaseInfoCtlrEvent(std::optional<std::string> caseName = std::nullopt)
        : CDrxEvent(DrxEventType::kCaseInformation, DrxEventCode::kChanged), m_caseName(std::move(caseName)) {}
    std::optional<std::string> m_caseName;
};

class CCaseInfoCtlr : public CEventProducer, public CEventConsumer {
public:
    static constexpr int32_t kEventSource = DrxEventType::kCaseInformation;
    static constexpr int32_t kAutoTagSource = DrxEventType::kAutoTag;
    static constexpr int32_t kChanged = DrxEventCode::kChanged;
    static constexpr uint32_t kSecureCaseBit = 2;

    static CCaseInfoCtlr* GetInstance();
    static void DestroyInstance();

    std::string ProducerName() const override { return "CaseInfoCtlr"; }
    std::string ConsumerName() const override { return "CaseInfoCtlr"; }
    bool Initialize();
    bool DeInitialize();
    void Consume(CDrxEvent* event) override;

    // -1 the case row cannot be read; 1 not secure (also without a case);
    // 0 secure.
    int32_t GetLocalCaseState();
    // -1 the case row cannot be read; 1 secure; 0 not secure or no case.
    int32_t GetSecureCaseState();

    ~CCaseInfoCtlr() override;

private:
    CCaseInfoCtlr() = default;
};

class CUserCtlr : public CEventConsumer {
public:
    static CUserCtlr* GetInstance();
    static void DestroyInstance();

    std::string ConsumerName() const override { return "UserCtlr"; }
    // Follows the user table (4600: 11, 9, 16) and the case database
    // (3000: 21 opened, 22 closed).
    bool Initialize();
    bool DeInitialize();
    void Consume(CDrxEvent* event) override;

    // Checks the user against the case's secure state, then UpdateUser.
    bool UpdateUserEx(NGRepos::CBinderUser* user, CBinderDB* db);
    // Updates the user's row, or inserts one (the user then takes the
    // row's id). db none: the open case.
    bool UpdateUser(NGRepos::CBinderUser* user, CBinderDB* db);

    bool IsUserTableEmpty() const { return m_bEmptyUserTable; }

    ~CUserCtlr() override;

private:
    CUserCtlr() = default;
    void RecomputeEmptyUserTable();
    bool m_bEmptyUserTable = false;
};

}  // namespace bnd
