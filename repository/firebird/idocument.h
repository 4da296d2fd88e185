// QVDB::IDocument, a document of the repository, its factory, and the
// document-type factory (a catalogue without entity objects).
#pragma once

#include "foundation/ldate.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

// The request and result of IDocument::GetContents.
struct SDocBuffer {
    // In: bytes wanted. Out: bytes read; 0 when the file cannot be opened,
    // -1 when reading fails.
    int32_t size = 0;
    // Where reading starts in the file.
    uint32_t offset = 0;
    // The caller's buffer, at least size bytes.
    uint8_t* data = nullptr;
};

// What every back end's GetContents does with the file at path: fills the
// buffer from its offset (a negative size or no buffer reads nothing);
// false, with size 0, when the file does not open.
QVDB_EXPORT bool ReadDocumentPiece(const char* path, SDocBuffer& buffer);

// One document type of IDocTypeFactory::GetTypes.
struct SDocTypeEntry {
    QVFC::LIdent uid;
    QVFC::LString name;
    QVFC::LString mimeType;
    QVFC::LString ext;
};

class QVDB_EXPORT IDocument : public INamedEntity {
public:
    IDocument();
    // 0
    ~IDocument() override;
    // 1-7: the entity operations (ientity.h).
    // 8: reads a piece of the document's file into the caller's buffer;
    // the outcome is in its size.
    virtual void GetContents(SDocBuffer& buffer) = 0;

    QVFC::LIdent typeUid;
    // The document's file; not stored in the repository.
    QVFC::LString path;
    QVFC::LDate date{0};
    int32_t length = 0;
    QVFC::LString fingerprint;
};

class QVDB_EXPORT IDocumentFactory : public IFactory {
public:
    IDocumentFactory();
    // 0
    ~IDocumentFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: empty when there is none.
    virtual QVFC::TPtr<IDocument> FindByUID(const QVFC::LIdent& uid) = 0;
    // 4: a second look-up that this system does not answer.
    virtual QVFC::TPtr<IDocument> Reserved4(intptr_t unused) = 0;
};

class QVDB_EXPORT IDocTypeFactory : public IFactory {
public:
    IDocTypeFactory();
    // 0
    ~IDocTypeFactory() override;
    // 1, 2: Create gives an empty pointer; Count the number of types.
    // 3
    virtual void GetTypes(std::vector<SDocTypeEntry>& list) = 0;
};

}  // namespace QVDB
