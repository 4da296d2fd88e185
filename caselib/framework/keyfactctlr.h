// The key-fact controller of the open case: adds and updates key facts
// through the case's key-fact batches and announces each change, and each
// change of the links between an annotation and key facts, as a key-fact
// event (9500) on the bus.
//
// Made by GetInstance on first use (Initialize after; none when it fails)
// and kept to the end of the process (DestroyInstance is for tests and the
// library's tear-down). It works on the open case (GetCurrentBinderDB).
//
// Threads: the user-interface thread. Failures: a refused permission is
// logged and answered false or 0; a failed insert throws the application
// exception (type 7); a failed update answers 0.
#pragma once

#include "binderdb/keyfactsets.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bnd {

class CKeyFactCtlrEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kKeyFactController;
    enum : int32_t {
        kListLostKeyFact = 4,
        kBeforeInsert = 10,
        kInserted = DrxEventCode::kAdded,
        kBeforeUpdate = 12,
        kUpdated = DrxEventCode::kChanged,
        kAnnotationLink = 37,
    };
    // Values of a link event.
    enum : int32_t { kLinkAdded = 1, kLinkRemoved = 2 };

    // The record is copied when given.
    CKeyFactCtlrEvent(int32_t code, int32_t keyFactId, const CKeyFactInfo* record, int32_t value,
                      int32_t secondValue);

    int32_t m_nKeyFactId;
    int32_t m_nValue;
    std::unique_ptr<CKeyFactInfo> m_pKeyFact;
    int32_t m_nSecondValue;
};

class CKeyFactCtlr : public CEventProducer, public CEventConsumer {
public:
    static CKeyFactCtlr* GetInstance();
    static void DestroyInstance();

    std::string ProducerName() const override { return "KeyFactCtlr"; }
    std::string ConsumerName() const override { return "KeyFactCtlr"; }
    // Registers the producer for 9500: 1, 2, 10, 11, 12, 13, 8, 9.
    bool Initialize();
    void Consume(CDrxEvent*) override {}

    void SendKeyFactEvent(int32_t keyFactId, int32_t code, const CKeyFactInfo* record, int32_t value,
                          int32_t secondValue);
    // Needs permission level 2. The batch stores the new id in the record;
    // events 10 before and 11 after (with the record).
    bool AddKeyFact(CKeyFactInfo& record, const std::vector<int32_t>* issues, const std::vector<int32_t>* sources,
                    const std::vector<int32_t>* characters);
    // 1 updated (event 13 with the new record, none when only the lists
    // changed), 2 deleted by another user, 0 not updated. newRecord none:
    // only the given lists are written.
    uint32_t UpdateKeyFact(const CKeyFactRequiredInfo& oldRecord, const CKeyFactInfo* newRecord,
                           const std::vector<int32_t>* issues, const std::vector<int32_t>* sources,
                           const std::vector<int32_t>* characters);
    // Announces the links that went (value 2) and came (value 1), in list
    // order; the links themselves are written by the annotation batches.
    void UpdateAnnotKeyFactAssociations(uint32_t annotationId, const std::vector<int32_t>& oldIds,
                                        const std::vector<int32_t>& newIds);

    ~CKeyFactCtlr() override;

private:
    CKeyFactCtlr() = default;
};

}  // namespace bnd
