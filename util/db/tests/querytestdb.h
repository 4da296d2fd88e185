// A small schema for the query-set tests: two tables, TA (alias A) and TB
// (alias B), created on a real engine by CreateTables.
#pragma once

#include "util/db/queryset.h"
#include "util/db/sandoriandb.h"

#include <string>
#include <vector>

namespace qvdbtest {

enum { kTA = 0, kTB = 1 };
// TA columns.
enum { kId = 0, kX = 1, kY = 2, kC = 3, kName = 4, kFlags = 5, kU = 6, kStamp = 7, kDone = 8 };
// TB columns.
enum { kBY = 0, kBV = 1, kLabel = 2 };

class QueryTestDB : public CSandorianDB {
public:
    std::string GetTableAlias(int table) override { return table == kTA ? "A" : table == kTB ? "B" : ""; }
    std::string GetTableName(int table) override { return table == kTA ? "TA" : table == kTB ? "TB" : ""; }
    std::string GetFieldName(int table, int field) override {
        static const char* const ta[] = {"id", "x", "y", "c", "name", "flags", "u", "stamp", "done"};
        static const char* const tb[] = {"y", "v", "label"};
        if (table == kTA && field >= 0 && field < 9)
            return ta[field];
        if (table == kTB && field >= 0 && field < 3)
            return tb[field];
        return "";
    }
    int GetFieldSize(int table, int field) override { return table == kTA && field == kName ? 8 : 0; }
    int GetFieldType(int table, int field) override {
        return table == kTA && field == kDone ? ado::kColumnBit : table == kTA && field == kName ? ado::kColumnText : 0;
    }

    // Creates TA and TB in the engine's types and fills them with rows:
    // TA (id, x, y, c, name, flags, u, stamp, done): ids 1..n; done is
    // true for odd ids.
    bool CreateTables(std::string* error);
    bool InsertA(int id, int x, int y, const char* c, const char* name, int flags, int u);
    bool InsertB(int y, int v, const char* label);
};

// A plain read-only set over TA with the given columns.
class ASet : public CSandorianQuerySet {
public:
    explicit ASet(CSandorianDB* db, std::vector<int> columns = {kId, kX, kY, kName}) : CSandorianQuerySet(db) {
        for (int c : columns)
            AddField(kTA, c);
    }
};

// The updateable form with a record of (x, name).
class AUpdSet : public CSandorianUpdateableQuerySet {
public:
    explicit AUpdSet(CSandorianDB* db) : CSandorianUpdateableQuerySet(db) {
        AddField(kTA, kId);
        AddField(kTA, kX);
        AddField(kTA, kName);
        AddField(kTA, kStamp);
    }
    bool LoadCurrentRecord() override {
        m_x = GetFieldLong(kTA, kX);
        m_name = GetFieldString(kTA, kName);
        return true;
    }
    bool SetDataToRecordset() override { return SetFieldLong(m_x, kTA, kX) && SetFieldString(m_name, kTA, kName); }
    long m_x = 0;
    std::string m_name;
};

// The rows of the set from the current one on, column `field` of TA as text.
std::vector<std::string> Column(CSandorianQuerySet& set, int field, int table = kTA);

}  // namespace qvdbtest
