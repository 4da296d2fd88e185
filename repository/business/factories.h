// The identifier, business and case factories of the SQL Server repository
// back end (factory numbers 0, 1 and 3). Each embeds one read-only query set
// on the builder's database handle; reads hold the handle's lock, inserts
// and updates do not. Identifiers are assigned by the database when a row is
// inserted, so the identifier factory hands out none.
//
// Failure: a statement that cannot be opened or gives no row is the
// operation's empty answer (-1, no entity, the list as it was); exceptions
// inside a read become repository exceptions naming the operation.
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/iidentfactory.h"
#include "util/oledate.h"

namespace NGRepos {
class CBusinessEntityQuerySet;
class CRepCaseQuerySet;
}  // namespace NGRepos

namespace NGDB {

class LIdentFactoryImpl : public QVDB::IIdentFactory, public CRepDBSimpleQuerySet {
public:
    explicit LIdentFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LIdentFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    int32_t Count() override { return -1; }
    QVFC::LIdent Alloc(int32_t) override { return QVFC::LIdent(); }
};

class LBusinessFactoryImpl : public QVDB::IBusinessFactory, public CRepDBSimpleQuerySet {
public:
    explicit LBusinessFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LBusinessFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override;
    QVFC::TPtr<QVDB::IBusiness> FindByUID(const QVFC::LIdent& uid) override;
    // With uid: that identifier when a row has it, else empty; nothing is
    // written. Without: a new row, and the identifier the database gave it.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::IBusiness>& item, const QVFC::LIdent* uid) override;
    void GetBusinesses(std::vector<QVDB::SBusinessEntry>& list) override;
    // Writes the entity's fields to its row; the identifiers are ignored.
    void Replace(const QVFC::LIdent& oldUid, const QVFC::LIdent& newUid, QVFC::TPtr<QVDB::IBusiness>& item) override;

};

class LCaseFactoryImpl : public QVDB::ICaseFactory, public CRepDBSimpleQuerySet {
public:
    explicit LCaseFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LCaseFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override;
    QVFC::TPtr<QVDB::ICase> FindByUID(const QVFC::LIdent& uid) override;
    void FindByName(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list) override;
    void FindByMatter(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list) override;
    void FindByNumber(QVFC::LString& pattern, std::vector<QVDB::SCaseEntry>& list) override;
    void FindByUser(const QVFC::LIdent& user, std::vector<QVDB::SCaseEntry>& list) override;
    // With uid: as the business factory's. Without: a new row; the case
    // takes the identifier the database gave it.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::ICase>& item, const QVFC::LIdent* uid) override;
    void GetCases(std::vector<QVDB::SCaseEntry>& list) override;
    int32_t CountAssociated() override;
    int32_t CountWithState(int32_t mask) override;

private:
    void FindByPrefix(const char* column, const char* context, QVFC::LString& pattern,
                      std::vector<QVDB::SCaseEntry>& list);
    int32_t ReadCount(const std::string& sql, const std::vector<ado::Variant>& params, const char* context);
};

// The record of a business or case row from the entity (a case's ruid is
// not part of it: it is written by Add only).
void FillBusinessRow(const QVDB::IBusiness& item, NGRepos::CBusinessEntityQuerySet& row);
void FillCaseRow(const QVDB::ICase& item, NGRepos::CRepCaseQuerySet& row);
// A date as the query sets write it; the invalid time -1 is no date (NULL).
COleDateTime OleDate(const QVFC::LDate& date);

}  // namespace NGDB
