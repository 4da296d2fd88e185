// The Firebird back end's case content entities: annotations, issue marks,
// issues, groups and transcripts, with their factories. They are shells:
// the factories make empty objects bound to the database; annotations and
// issue marks answer the lock question from their owner's case-user state
// (offline owners refuse it); every other operation answers with a fixed
// value or raises the not-implemented repository exception.
//
// Threads and failure: the Lock queries run as every repository operation
// (database.h); the transcript stubs take the transcript's own lock.
#pragma once

#include "foundation/lsync.h"
#include "repository/firebird/database.h"
#include "repository/firebird/icontent.h"

namespace QVDB {

// Why a lock on a piece of case content is refused.
enum EContentLockResult : int32_t {
    eContentLocked = 0,
    // The owner is marked offline for the case.
    eContentOwnerOffline = 1,
};

class LAnnotationImpl : public IAnnotation, public DBImpl {
public:
    explicit LAnnotationImpl(const QVFC::TPtr<IDatabase>& database);
    ~LAnnotationImpl() override;

    bool Store(int32_t option) override;
    bool Delete() override;
    // From the owner's state in the case; the argument is not read.
    int32_t Lock(QVFC::LIdent& user) override;
    bool Unlock(QVFC::LIdent& user) override;
};

class LIssueMarkImpl : public IIssueMark, public DBImpl {
public:
    explicit LIssueMarkImpl(const QVFC::TPtr<IDatabase>& database);
    ~LIssueMarkImpl() override;

    bool Store(int32_t option) override;
    bool Delete() override;
    int32_t Lock(QVFC::LIdent& user) override;
    bool Unlock(QVFC::LIdent& user) override;
};

class LIssueImpl : public IIssue, public DBImpl {
public:
    explicit LIssueImpl(const QVFC::TPtr<IDatabase>& database);
    ~LIssueImpl() override;

    bool Store(int32_t option) override;
    bool Delete() override;
    bool Reserved8(intptr_t unused) override;
    bool Reserved9() override;

    LFlags ownFlags;
};

class LGroupImpl : public IGroup, public DBImpl {
public:
    explicit LGroupImpl(const QVFC::TPtr<IDatabase>& database);
    ~LGroupImpl() override;

    bool Store(int32_t option) override;
    bool Delete() override;
};

class LTranscriptImpl : public ITranscript, public DBImpl {
public:
    explicit LTranscriptImpl(const QVFC::TPtr<IDatabase>& database);
    ~LTranscriptImpl() override;

    bool Store(int32_t option) override;
    bool Delete() override;
    void Reserved8(intptr_t unused) override;
    QVFC::TPtr<IDocument> Reserved9() override;
    void Reserved10(intptr_t unused) override;
    int32_t Reserved11() override;
    void Reserved12(intptr_t unused) override;
    void Reserved13(intptr_t unused) override;

private:
    QVFC::LMutex m_lock;
    // Never set by this back end.
    QVFC::TPtr<IDocument> m_document;
};

class LAnnotationFactoryImpl : public IAnnotationFactory, public DBImpl {
public:
    explicit LAnnotationFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LAnnotationFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // Not implemented: raise.
    QVFC::TPtr<IAnnotation> FindByUID(const QVFC::LIdent& uid) override;
    QVFC::LIdent Add(QVFC::TPtr<IAnnotation>& item, const QVFC::LIdent* uid) override;
};

class LIssueMarkFactoryImpl : public IIssueMarkFactory, public DBImpl {
public:
    explicit LIssueMarkFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LIssueMarkFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // An empty pointer.
    QVFC::TPtr<IIssueMark> Reserved3(intptr_t first, intptr_t second, intptr_t third) override;
    // Not implemented: raises.
    QVFC::LIdent Add(QVFC::TPtr<IIssueMark>& item, const QVFC::LIdent* uid) override;
};

class LIssueFactoryImpl : public IIssueFactory, public DBImpl {
public:
    explicit LIssueFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LIssueFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // Not implemented: raise.
    QVFC::LIdent Add(QVFC::TPtr<IIssue>& item, const QVFC::LIdent* uid) override;
    QVFC::TPtr<IIssue> FindByUID(const QVFC::LIdent& uid) override;
};

class LGroupFactoryImpl : public IGroupFactory, public DBImpl {
public:
    explicit LGroupFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LGroupFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // An empty pointer.
    QVFC::TPtr<IGroup> FindByUID(const QVFC::LIdent& uid) override;
    // Not implemented: raises.
    QVFC::LIdent Add(QVFC::TPtr<IGroup>& item, const QVFC::LIdent* uid) override;
};

class LTranscriptFactoryImpl : public ITranscriptFactory, public DBImpl {
public:
    explicit LTranscriptFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LTranscriptFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // Adds nothing: an empty identifier.
    QVFC::LIdent Add(QVFC::TPtr<ITranscript>& item, const QVFC::LIdent* uid) override;
    // An empty pointer.
    QVFC::TPtr<ITranscript> FindByUID(const QVFC::LIdent& uid) override;
};

}  // namespace QVDB
