// The display fields of one character for the report writers: loaded by
// id over the case database the handler is made with, read back as the
// character's basic information. A load that finds nothing keeps what the
// previous load gave (empty for a handler that never loaded).
//
// Ownership: the handler owns its query set, kept between loads; the case
// database is the caller's. Threads: the case database's.
#pragma once

#include "binderdb/binderdbmanager.h"
#include "binderdb/charactersets.h"
#include "caselib/dossel_export.h"

#include <cstdint>
#include <memory>

class CBinderDB;

class DOSSEL_EXPORT CCharacterDataHandler : public CBinderDBShell {
public:
    explicit CCharacterDataHandler(CBinderDB* db);
    ~CCharacterDataHandler() override;

    // True when the character has a row; its basic information is then the
    // handler's.
    bool SetCharacter(uint32_t characterId);
    // SetCharacter, then a copy of the basic information (also after a
    // failed load).
    CCharacterBasicInfo GetCharacterInfo(uint32_t characterId);
    const CCharacterBasicInfo& GetInfo() const { return m_info; }

private:
    std::unique_ptr<CCharacterQuerySet> m_pQuerySet;
    CCharacterBasicInfo m_info;
};
