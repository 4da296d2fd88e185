// The query sets of the case's outlines (Outline): the record, the
// updateable set, the display query of the outline lists and the sorted
// list. Outline times are stored in UTC and handed out in local time.
//
// Threads: a set on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"
#include "binderdb/charactersets.h"  // bndDefines::CBinderSorts
#include "binderdb/displayinfolist.h"
#include "binderdb/openqueryset.h"

#include <cstdint>
#include <string>
#include <vector>

struct COutlineData {
    uint32_t OutlineId = 0;
    std::string LastName, FirstName;
    int32_t DeponentType = 0;
    std::string Title;
    int32_t OutlineType = 0;
    std::string Comment;
    COleDateTime Created{0.0};
    COleDateTime Modified{0.0};
    int32_t Author = 0;
    std::string GUID;
};

struct COutlineDisplayInfo {
    COutlineDisplayInfo() = default;
    explicit COutlineDisplayInfo(const COutlineData& d)
        : OutlineId(d.OutlineId), Title(d.Title), GUID(d.GUID), Created(d.Created), Modified(d.Modified),
          DeponentType(d.DeponentType), OutlineType(d.OutlineType) {}
    uint32_t OutlineId = 0;
    std::string Title, GUID;
    COleDateTime Created{0.0};
    COleDateTime Modified{0.0};
    int32_t DeponentType = 0;
    int32_t OutlineType = 0;
};

class COutlineQuerySet : public CBinderQuerySet {
public:
    // outlineId 0: every outline.
    explicit COutlineQuerySet(CBinderDB* db, uint32_t outlineId = 0, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eOutline; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    bool AddNewRecord() override;
    bool GetData(COutlineData& out) const {
        out = m_data;
        return true;
    }
    COutlineData& Data() { return m_data; }

private:
    COutlineData m_data;
};

class COutlineDisplayQuerySet : public CSimpleQuerySet {
public:
    explicit COutlineDisplayQuerySet(CSandorianDB* db) : CSimpleQuerySet(db) {}
    using CSimpleQuerySet::Open;
    // outlineId 0: every outline.
    bool Open(const bndDefines::CBinderSorts& sort, uint32_t outlineId);
    void ReadDisplayInfo(COutlineDisplayInfo& info) const;
    const std::string& GetLastSQL() const { return m_strSQL; }

private:
    std::string m_strSQL;
};

class COutlineDisplayInfoVector
    : public bnd::CDisplayInfoList<COutlineDisplayInfoVector, COutlineDisplayInfo, &COutlineDisplayInfo::OutlineId, 0> {
public:
    bool AddOutlineDisplayData(const COutlineDisplayInfo* info, bool resort, uint32_t* index = nullptr);
    bool UpdateOutlineDisplayData(const COutlineDisplayInfo* info, bool resort, uint32_t* index = nullptr);
    // Column 1 by Created, 2 by Modified, ties and others by Title.
    void Sort(int column, bool ascending);
};
