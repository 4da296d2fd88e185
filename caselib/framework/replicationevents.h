// The change events of the host's own controllers that the replication
// monitor records and the word index follows: their sources are produced
// outside the case library, so only what the library reads of them is
// declared here.
#pragma once

#include "util/eventbus.h"

#include <cstdint>
#include <utility>
#include <vector>

// Data-utility changes (3900): an item of the given data type added (11) or
// changed (13), or several items added at once (41). The items list every
// item of the event, the one of an 11 or 13 as well.
class CBinderDataUtilityEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kDataUtility;
    static constexpr int32_t kSeveralAdded = DrxEventCode::kSeveralAdded;
    struct SItem {
        int32_t dataType;
        int32_t id;
    };
    CBinderDataUtilityEvent(int32_t code, int32_t dataType, int32_t id)
        : CDrxEvent(kType, code), m_nDataType(dataType), m_nId(id), m_items{{dataType, id}} {}
    // Several items (41): the first also in the single item's fields.
    CBinderDataUtilityEvent(int32_t code, std::vector<SItem> items)
        : CDrxEvent(kType, code), m_nDataType(items.empty() ? -1 : items.front().dataType),
          m_nId(items.empty() ? 0 : items.front().id), m_items(std::move(items)) {}
    int32_t m_nDataType;
    int32_t m_nId;
    std::vector<SItem> m_items;
};

// The document controller (8200): a document about to be deleted (8),
// deleted (9), added (11) or changed (13). The two state flags are the
// document's: whether it is an image (first) and whether the image has OCR
// text (second).
class CBinderDocumentCtrlEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kDocumentController;
    CBinderDocumentCtrlEvent(int32_t code, int32_t documentId, bool first = false, bool second = false)
        : CDrxEvent(kType, code), m_nDocumentId(documentId), m_bFirstState(first), m_bSecondState(second) {}
    int32_t m_nDocumentId;
    bool m_bFirstState;
    bool m_bSecondState;
};

// The character controller (9700): 11 added, 13 changed.
class CCharacterCtlrEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kCharacterController;
    CCharacterCtlrEvent(int32_t code, int32_t characterId) : CDrxEvent(kType, code), m_nCharacterId(characterId) {}
    int32_t m_nCharacterId;
};

// Transcript summaries (10500): 11 added, 13 changed, 9 deleted.
class CQvSummaryCtlrEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kSummaryController;
    CQvSummaryCtlrEvent(int32_t code, int32_t summaryId) : CDrxEvent(kType, code), m_nSummaryId(summaryId) {}
    int32_t m_nSummaryId;
};

// Smart tags (10900): 41 added, 39 removed, 9 deleted, each for a list.
class CSmartTagEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kSmartTag;
    CSmartTagEvent(int32_t code, std::vector<int32_t> ids) : CDrxEvent(kType, code), m_ids(std::move(ids)) {}
    std::vector<int32_t> m_ids;
};

// Character aliases (11000): 11 added, 13 changed.
class CCharacterAliasEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kCharacterAlias;
    CCharacterAliasEvent(int32_t code, int32_t aliasId) : CDrxEvent(kType, code), m_nAliasId(aliasId) {}
    int32_t m_nAliasId;
};

// Auto tags (17400): 11 added, 13 changed, 9 deleted.
class CAutoTagEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kAutoTag;
    CAutoTagEvent(int32_t code, int32_t autoTagId) : CDrxEvent(kType, code), m_nAutoTagId(autoTagId) {}
    int32_t m_nAutoTagId;
};
