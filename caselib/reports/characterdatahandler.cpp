/*
 * Reads one character through a query set opened on the main database and keeps a copy of its
 * basic information, so the copy does not depend on the query set, which the next load drops.
 */
#include "caselib/reports/characterdatahandler.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"

CCharacterDataHandler::CCharacterDataHandler(CBinderDB* db) : CBinderDBShell(db) {}

CCharacterDataHandler::~CCharacterDataHandler() = default;

bool CCharacterDataHandler::SetCharacter(uint32_t characterId)
{
    SDLOG_DEBUG("bool CCharacterDataHandler::SetCharacter(uint32_t)");
    m_pQuerySet.reset();
    CBinderDB* db = GetBinderDB(eMainInstance);
    if (db) {
        m_pQuerySet = std::make_unique<CCharacterQuerySet>(db);
        // The row is moved to before it is read, and m_info is assigned only after open, emptiness
        // and move have passed.
        if (m_pQuerySet->OpenForCharacter(characterId) && !m_pQuerySet->IsEmpty() && m_pQuerySet->MoveFirst()) {
            m_info = m_pQuerySet->Info();
            return true;
        }
    }
    SDLogPPError("Error in opening Character QS in CCharacterDataHandler::SetCharacter\tCharacterDataHandler");
    return false;
}

CCharacterBasicInfo CCharacterDataHandler::GetCharacterInfo(uint32_t characterId)
{
    (void)SetCharacter(characterId);  // a character not found is logged inside; the info before it stays
    return m_info;
}
