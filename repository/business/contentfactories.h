// The transcript, document and quarrel factories of the SQL Server
// repository back end (factory numbers 4, 5 and 6) and the objects they
// make. Transcripts and documents are not kept in this repository: their
// factories make blank objects and find and add nothing. Quarrels are the
// QVQUARREL rows; the implicit quarrel of a case (type 1) is never listed
// and does not count.
//
// Failure: as the other factories (factories.h); a duplicate quarrel name is
// the repository's "exists" exception.
#pragma once

#include "foundation/lsync.h"
#include "repository/business/repdbqueryset.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/idocument.h"
#include "repository/firebird/iquarrel.h"

namespace NGDB {

class LTranscriptImpl : public QVDB::ITranscript, public CRepDBSimpleQuerySet {
public:
    explicit LTranscriptImpl(const QVFC::TPtr<IDatabase>& db);
    ~LTranscriptImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    void Reserved8(intptr_t) override {}
    QVFC::TPtr<QVDB::IDocument> Reserved9() override;
    void Reserved10(intptr_t) override;
    int32_t Reserved11() override;
    void Reserved12(intptr_t) override;
    void Reserved13(intptr_t) override {}

private:
    QVFC::LMutex m_lock;
    QVFC::TPtr<QVDB::IDocument> m_document;
};

class LDocumentImpl : public QVDB::IDocument, public CRepDBSimpleQuerySet {
public:
    explicit LDocumentImpl(const QVFC::TPtr<IDatabase>& db);
    ~LDocumentImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
    // Reads from the document's file at the buffer's offset; size 0 when
    // the file cannot be opened, -1 when reading fails.
    void GetContents(QVDB::SDocBuffer& buffer) override;
};

class LQuarrelImpl : public QVDB::IQuarrel, public CRepDBSimpleQuerySet {
public:
    explicit LQuarrelImpl(const QVFC::TPtr<IDatabase>& db);
    ~LQuarrelImpl() override;

    bool Store(int32_t) override;
    bool Delete() override;
    void GetUsers(std::vector<QVDB::SUserEntry>& list) override;
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;
    void GetCases(std::vector<QVDB::SCaseEntry>& list) override;
    bool AddCase(const QVFC::LIdent& caseUid) override;
    bool RemoveCase(const QVFC::LIdent& caseUid) override;
    void Reserved(intptr_t) override {}
    // The quarrel's users who are members of the business, with their
    // named role there (type 0); nothing without a business.
    void GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* business) override;
    void GetUserRoles(const QVFC::LIdent& user, std::vector<uint32_t>& roles) override;
    // One insertion per role; a failed one does not stop the others.
    void AddUserRoles(const QVFC::LIdent& user, const std::vector<uint32_t>& roles) override;
};

class LTranscriptFactoryImpl : public QVDB::ITranscriptFactory, public CRepDBSimpleQuerySet {
public:
    explicit LTranscriptFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LTranscriptFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::LIdent Add(QVFC::TPtr<QVDB::ITranscript>&, const QVFC::LIdent*) override { return QVFC::LIdent(); }
    QVFC::TPtr<QVDB::ITranscript> FindByUID(const QVFC::LIdent&) override { return nullptr; }
};

class LDocumentFactoryImpl : public QVDB::IDocumentFactory, public CRepDBSimpleQuerySet {
public:
    explicit LDocumentFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LDocumentFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::TPtr<QVDB::IDocument> FindByUID(const QVFC::LIdent&) override { return nullptr; }
    QVFC::TPtr<QVDB::IDocument> Reserved4(intptr_t) override { return nullptr; }
};

class LQuarrelFactoryImpl : public QVDB::IQuarrelFactory, public CRepDBSimpleQuerySet {
public:
    explicit LQuarrelFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LQuarrelFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    // The ordinary quarrels (type 0); -1 when they cannot be counted.
    int32_t Count() override;
    QVFC::TPtr<QVDB::IQuarrel> FindByUID(const QVFC::LIdent& uid) override;
    // Exactly that name, as the database compares texts.
    void FindByName(const QVFC::LString& name, std::vector<QVDB::SQuarrelEntry>& list) override;
    void FindByUser(const QVFC::LIdent& user, std::vector<QVDB::SQuarrelEntry>& list) override;
    // A given identifier that has a row is answered and nothing written;
    // otherwise a new row (its name must not be taken by a listed quarrel),
    // whose identifier the quarrel takes.
    QVFC::LIdent Add(QVFC::TPtr<QVDB::IQuarrel>& item, const QVFC::LIdent* uid) override;
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list) override;

private:
    void ReadEntries(const std::string& sql, const std::vector<ado::Variant>& params, const char* context,
                     std::vector<QVDB::SQuarrelEntry>& list);
    std::string Select() const;
};

}  // namespace NGDB
