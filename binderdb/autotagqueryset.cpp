#include "binderdb/autotagqueryset.h"

#include "binderdb/binderschema.h"

using namespace bndSchema;

CAutoTagQuerySet::CAutoTagQuerySet(CBinderDB* db) : CBinderQuerySet(db) {
    AddField(kAutoTag, AutoTag::AutoTagId);
    AddField(kAutoTag, AutoTag::Phrase);
    AddField(kAutoTag, AutoTag::UserId);
    SetSortOrder(kAutoTag, AutoTag::Phrase);
}

void CAutoTagQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_strPhrase.clear();
    m_nUserId = 0;
}

bool CAutoTagQuerySet::LoadCurrentRecord() {
    unsigned long id = 0;
    unsigned long user = 0;
    if (!GetFieldULong(&id, kAutoTag, AutoTag::AutoTagId))
        return false;
    m_nCurrentRowId = static_cast<uint32_t>(id);
    m_strPhrase = GetFieldString(kAutoTag, AutoTag::Phrase);
    m_nUserId = IsFieldNull(kAutoTag, AutoTag::UserId) || !GetFieldULong(&user, kAutoTag, AutoTag::UserId)
                    ? 0
                    : static_cast<uint32_t>(user);
    return true;
}

bool CAutoTagQuerySet::SetDataToRecordset() {
    const long user = static_cast<long>(m_nUserId);
    return SetFieldString(m_strPhrase, kAutoTag, AutoTag::Phrase) &&
           SetFieldLongOrNull(m_nUserId == 0 ? nullptr : &user, kAutoTag, AutoTag::UserId);
}

CAutoTagsByUserIDQuerySet::CAutoTagsByUserIDQuerySet(CBinderDB* db, uint32_t userId) : CAutoTagQuerySet(db) {
    CDataRestriction byUser(kAutoTag, AutoTag::UserId, static_cast<long>(userId));
    AddModifier(&byUser);
}

namespace bnd {

std::string GetAutoTagPhrases(CBinderDB* db, uint32_t userId) {
    std::string phrases;
    CAutoTagsByUserIDQuerySet set(db, userId);
    if (!set.Open())
        return phrases;
    for (bool more = set.MoveFirst(); more; more = set.MoveNext())
        phrases += set.m_strPhrase + " ";
    return phrases;
}

}  // namespace bnd
