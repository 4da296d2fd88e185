// The query sets of the case's characters (Character): the record with its
// sort name, all / active / a data group's active characters, the display
// query of the panes (characters alone or per key fact) and the sorted
// display list.
//
// Threads: a set on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/displayinfolist.h"
#include "binderdb/openqueryset.h"
#include "foundation/lnamewrangler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bndDefines {
// A display query's sort request: kind 1 by title, 5 by type then title.
struct CBinderSorts {
    int32_t m_nSortKind = 1;
    bool m_bAscending = true;
};
}  // namespace bndDefines

// Character states (the Active column); 3 filters for 0 or 2.
enum EDBCharacterState : int32_t {
    eCharacterInactive = 0,
    eCharacterActive = 1,
    eCharacterHidden = 2,
    eCharacterInactiveOrHidden = 3,
};

// A character's record; its display name comes from the name wrangler,
// which logs through the process log at debug level.
class CCharacterBasicInfo : public QVFC::CNameWrangler {
public:
    ~CCharacterBasicInfo() override = default;
    // Type 1: the organisation; else "Last, First" or whichever is set,
    // trimmed.
    std::string GetSortName() const;
    void Log(const std::string& text) const override;

    uint32_t CharacterId = 0xFFFFFFFFu;
    int32_t Type = 0;
    std::string FirstName, LastName, Organization, Role, Phone, Fax, Cell, Email, StreetAddress, City, StateProvince,
        PostalCode, CountryRegion, Comments;
    int32_t Active = 1;
    std::string HomePhone, HomeFax, HomeCell, HomeEmail, HomeStreetAddress, HomeCity, HomeStateProvince,
        HomePostalCode, HomeCountryRegion;
    int32_t FromIndex = 0;
};

class CCharacterQuerySet : public CBinderQuerySet {
public:
    // columnMode 1 selects the short list (such a set cannot save).
    explicit CCharacterQuerySet(CBinderDB* db, int columnMode = 0, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eCharacter; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    void ClearData() override;
    // Every restriction replaced by CharacterId = id; then opened.
    bool OpenForCharacter(uint32_t characterId);
    CCharacterBasicInfo& Info() { return m_info; }

protected:
    CCharacterBasicInfo m_info;
    bool m_bFull;
};

class CActiveCharactersQuerySet : public CCharacterQuerySet {
public:
    explicit CActiveCharactersQuerySet(CBinderDB* db, int columnMode = 0, CSortInfo* sort = nullptr);
};

class CActiveCharactersQuerySetByGroupId : public CActiveCharactersQuerySet {
public:
    CActiveCharactersQuerySetByGroupId(CBinderDB* db, int columnMode, uint32_t groupId, CSortInfo* sort = nullptr);
};

struct CCharacterDisplayInfo {
    CCharacterDisplayInfo() = default;
    explicit CCharacterDisplayInfo(const CCharacterBasicInfo& info)
        : CharacterId(info.CharacterId), Type(info.Type), Title(info.GetSortName()),
          Organization(info.Organization), Role(info.Role) {}
    uint32_t CharacterId = 0xFFFFFFFFu;
    uint32_t KeyFactId = 0;
    int32_t Type = 0;
    std::string Title, Organization, Role;
};

// The panes' character list: characters alone (key-fact id all ones) or
// those of one key fact, or of every key fact.
class CCharacterDisplayQuerySet : public CSimpleQuerySet {
public:
    enum EQueryType { eAllCharacters = 0, eKeyFactCharacters = 1 };
    static constexpr uint32_t kAllKeyFacts = 0xFFFFFFFFu;
    explicit CCharacterDisplayQuerySet(CSandorianDB* db) : CSimpleQuerySet(db) {}
    using CSimpleQuerySet::Open;
    bool Open(const bndDefines::CBinderSorts& sort, EQueryType type, uint32_t keyFactId, int32_t state);
    bool OpenForAllKeyfacts();
    void ReadDisplayInfo(CCharacterDisplayInfo& info) const;
    const std::string& GetLastSQL() const { return m_strSQL; }

private:
    bool OpenText(const std::string& sql, const std::vector<ado::Variant>& params);
    std::string m_strSQL;
};

class CCharacterDisplayInfoVector
    : public bnd::CDisplayInfoList<CCharacterDisplayInfoVector, CCharacterDisplayInfo, &CCharacterDisplayInfo::CharacterId, 1> {
public:
    bool AddCharacter(const CCharacterDisplayInfo* info, bool resort, uint32_t* index = nullptr);
    bool UpdateCharacter(const CCharacterDisplayInfo* info, bool resort, uint32_t* index = nullptr);
    void Sort(int column, bool ascending);
};
