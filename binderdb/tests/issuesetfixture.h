// Issue rows (IssueId, Color, Name) of a new case as a writable query set,
// for the engine tests of the sets' write strategies.
#pragma once

#include "binderdb/binderschema.h"
#include "util/db/queryset.h"

#include <string>

namespace bindertest {

class IssueSet : public CSandorianUpdateableQuerySet {
public:
    // withKey false leaves out the key column.
    explicit IssueSet(CSandorianDB* db, bool withKey = true) : CSandorianUpdateableQuerySet(db) {
        if (withKey)
            AddField(bndSchema::kIssue, bndSchema::Issue::IssueId);
        AddField(bndSchema::kIssue, bndSchema::Issue::Color);
        AddField(bndSchema::kIssue, bndSchema::Issue::Name);
    }
    bool LoadCurrentRecord() override {
        m_name = GetFieldString(bndSchema::kIssue, bndSchema::Issue::Name);
        return true;
    }
    bool SetDataToRecordset() override {
        return SetFieldLong(m_color, bndSchema::kIssue, bndSchema::Issue::Color) &&
               SetFieldString(m_name, bndSchema::kIssue, bndSchema::Issue::Name);
    }
    bool GoToName(const std::string& name) {
        for (bool ok = MoveFirst(); ok; ok = MoveNext())
            if (GetFieldString(bndSchema::kIssue, bndSchema::Issue::Name) == name)
                return true;
        return false;
    }
    long m_color = 0;
    std::string m_name;
};

}  // namespace bindertest
