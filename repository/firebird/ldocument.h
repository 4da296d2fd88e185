// The Firebird back end's documents and document types: LDocumentImpl (one
// row of QVDocument, which can hand out its file's bytes),
// LDocumentFactoryImpl (finds and counts documents) and LDocTypeFactoryImpl
// (counts and lists QVDocumentType). Nothing here writes to the repository.
//
// Threads and failure: the factories' reads run as every repository
// operation (database.h). GetContents takes no lock and never raises.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/idocument.h"

namespace QVDB {

class LDocumentImpl : public IDocument, public DBImpl {
public:
    explicit LDocumentImpl(const QVFC::TPtr<IDatabase>& database);
    ~LDocumentImpl() override;

    // Neither writes nor deletes anything: false.
    bool Store(int32_t option) override;
    bool Delete() override;
    // Up to buffer.size bytes of the file at path from buffer.offset; size
    // becomes the count read, 0 when the file cannot be opened (logged),
    // -1 when reading fails.
    void GetContents(SDocBuffer& buffer) override;
};

class LDocumentFactoryImpl : public IDocumentFactory, public DBImpl {
public:
    explicit LDocumentFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LDocumentFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // The document with its type, length and fingerprint; its path and date
    // stay empty.
    QVFC::TPtr<IDocument> FindByUID(const QVFC::LIdent& uid) override;
    // Not answered: an empty pointer.
    QVFC::TPtr<IDocument> Reserved4(intptr_t unused) override;
};

class LDocTypeFactoryImpl : public IDocTypeFactory, public DBImpl {
public:
    explicit LDocTypeFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LDocTypeFactoryImpl() override;

    // There are no document-type objects: an empty pointer.
    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    void GetTypes(std::vector<SDocTypeEntry>& list) override;
};

}  // namespace QVDB
