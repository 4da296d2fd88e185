// LCaseFactoryImpl: the Firebird back end's case factory (factory
// identifier 3). It makes case objects, empty or loaded from QVCase, inserts
// case rows under identifiers its callers allocated, counts and lists cases.
// Operations hold the database object's lock and join the builder's external
// transaction while it is started; failures are thrown as QVDB::Exception
// naming "ICaseFactory::<operation>".
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/icase.h"

namespace QVDB {

class LCaseFactoryImpl : public ICaseFactory, public DBImpl {
public:
    explicit LCaseFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LCaseFactoryImpl() override;

    // A new case, not stored, its dates the time it was made.
    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    QVFC::TPtr<ICase> FindByUID(const QVFC::LIdent& uid) override;
    void FindByName(QVFC::LString& pattern, std::vector<SCaseEntry>& list) override;
    void FindByMatter(QVFC::LString& pattern, std::vector<SCaseEntry>& list) override;
    void FindByNumber(QVFC::LString& pattern, std::vector<SCaseEntry>& list) override;
    void FindByUser(const QVFC::LIdent& user, std::vector<SCaseEntry>& list) override;
    // An identifier already stored is returned and nothing is written; so is
    // an empty one for a null uid or an empty case pointer.
    QVFC::LIdent Add(QVFC::TPtr<ICase>& item, const QVFC::LIdent* uid) override;
    void GetCases(std::vector<SCaseEntry>& list) override;
    int32_t CountAssociated() override;
    int32_t CountWithState(int32_t mask) override;

private:
    int32_t CountQuery(const char* method, const QVFC::LString& sql);
    void FindByPrefix(const char* method, const char* column, QVFC::LString& pattern, std::vector<SCaseEntry>& list);
    void ListQuery(const char* method, const QVFC::LString& sql, std::vector<SCaseEntry>& list);
};

}  // namespace QVDB
