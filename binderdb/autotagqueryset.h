// The case's auto tags: phrases that belong to a user (AutoTag table).
// Annotations made from one name it in Annotation.AutoTagId.
//
// Ownership and threads: as every case query set (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"

#include <cstdint>
#include <string>

class CAutoTagQuerySet : public CBinderQuerySet {
public:
    explicit CAutoTagQuerySet(CBinderDB* db);

    int32_t GetDataKind() override { return CBinderDataTypes::eAutoTag; }
    void ClearData() override;
    bool LoadCurrentRecord() override;
    // Phrase, then UserId (NULL for 0); the identity is never written.
    bool SetDataToRecordset() override;

    std::string m_strPhrase;
    uint32_t m_nUserId = 0;
};

// The auto tags of one user.
class CAutoTagsByUserIDQuerySet : public CAutoTagQuerySet {
public:
    CAutoTagsByUserIDQuerySet(CBinderDB* db, uint32_t userId);
};

namespace bnd {
// The user's phrases in the sets' order, each followed by one blank; empty
// when the user has none or the set does not open.
std::string GetAutoTagPhrases(CBinderDB* db, uint32_t userId);
}  // namespace bnd
