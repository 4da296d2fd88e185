// The case content entities: annotations, issue marks, issues, groups and
// transcripts, with their factories. Their public members are data that the
// Firebird back end neither fills nor reads (bar the owner and case of the
// lockable ones); their operations are mostly stubs there.
#pragma once

#include "foundation/ldate.h"
#include "repository/firebird/idocument.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

// One 32-bit flag word.
class QVDB_EXPORT LFlags {
public:
    LFlags() = default;
    explicit LFlags(uint32_t word) : flags(word) {}
    LFlags(const LFlags&) = default;
    LFlags& operator=(const LFlags&) = default;
    virtual ~LFlags();

    uint32_t flags = 0;
};

class QVDB_EXPORT IAnnotation : public IEntity, public ILockable {
public:
    IAnnotation();
    // 0
    ~IAnnotation() override;
    // 1-4: the entity operations (ientity.h).

    QVFC::LIdent caseUid;
    QVFC::LIdent uid2;
    QVFC::LIdent ownerUid;
    QVFC::LIdent uid4;
    QVFC::LDate date1{0};
    QVFC::LDate date2{0};
    QVFC::LString text;
    int32_t values[4] = {0, 0, 0, 0};
    std::vector<QVFC::LIdent> uids;
};

class QVDB_EXPORT IIssueMark : public IEntity, public ILockable {
public:
    IIssueMark();
    // 0
    ~IIssueMark() override;
    // 1-4: the entity operations (ientity.h).

    QVFC::LIdent ownerUid;
    QVFC::LIdent caseUid;
    QVFC::LIdent uid3;
    int32_t value = 0;
    QVFC::LDate date{0};
    QVFC::LIdent uid5;
};

class QVDB_EXPORT IIssue : public INamedEntity {
public:
    IIssue();
    // 0
    ~IIssue() override;
    // 1-7: the entity operations (ientity.h).
    // 8, 9: stubs that return false.
    virtual bool Reserved8(intptr_t unused) = 0;
    virtual bool Reserved9() = 0;

    QVFC::LIdent otherUid;
    int32_t value = 0;
    QVFC::LDate date{0};
    LFlags flags;
};

class QVDB_EXPORT IGroup : public INamedEntity {
public:
    IGroup();
    // 0
    ~IGroup() override;
    // 1-7: the entity operations (ientity.h).

    QVFC::LIdent uid1;
    QVFC::LIdent uid2;
    std::vector<QVFC::LIdent> uids;
};

class QVDB_EXPORT ITranscript : public INamedEntity {
public:
    ITranscript();
    // 0
    ~ITranscript() override;
    // 1-7: the entity operations (ientity.h).
    // 8-13: stubs in the Firebird back end.
    virtual void Reserved8(intptr_t unused) = 0;
    virtual QVFC::TPtr<IDocument> Reserved9() = 0;
    virtual void Reserved10(intptr_t unused) = 0;
    virtual int32_t Reserved11() = 0;
    virtual void Reserved12(intptr_t unused) = 0;
    virtual void Reserved13(intptr_t unused) = 0;

    QVFC::LDate date{0};
    QVFC::LString text1;
    QVFC::LString text2;
    QVFC::LString text3;
    QVFC::LString text4;
    uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class QVDB_EXPORT IAnnotationFactory : public IFactory {
public:
    IAnnotationFactory();
    // 0
    ~IAnnotationFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3, 4
    virtual QVFC::TPtr<IAnnotation> FindByUID(const QVFC::LIdent& uid) = 0;
    virtual QVFC::LIdent Add(QVFC::TPtr<IAnnotation>& item, const QVFC::LIdent* uid) = 0;
};

class QVDB_EXPORT IIssueMarkFactory : public IFactory {
public:
    IIssueMarkFactory();
    // 0
    ~IIssueMarkFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: a look-up by three arguments.
    virtual QVFC::TPtr<IIssueMark> Reserved3(intptr_t first, intptr_t second, intptr_t third) = 0;
    // 4
    virtual QVFC::LIdent Add(QVFC::TPtr<IIssueMark>& item, const QVFC::LIdent* uid) = 0;
};

class QVDB_EXPORT IIssueFactory : public IFactory {
public:
    IIssueFactory();
    // 0
    ~IIssueFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3, 4
    virtual QVFC::LIdent Add(QVFC::TPtr<IIssue>& item, const QVFC::LIdent* uid) = 0;
    virtual QVFC::TPtr<IIssue> FindByUID(const QVFC::LIdent& uid) = 0;
};

class QVDB_EXPORT IGroupFactory : public IFactory {
public:
    IGroupFactory();
    // 0
    ~IGroupFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3, 4
    virtual QVFC::TPtr<IGroup> FindByUID(const QVFC::LIdent& uid) = 0;
    virtual QVFC::LIdent Add(QVFC::TPtr<IGroup>& item, const QVFC::LIdent* uid) = 0;
};

class QVDB_EXPORT ITranscriptFactory : public IFactory {
public:
    ITranscriptFactory();
    // 0
    ~ITranscriptFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3, 4
    virtual QVFC::LIdent Add(QVFC::TPtr<ITranscript>& item, const QVFC::LIdent* uid) = 0;
    virtual QVFC::TPtr<ITranscript> FindByUID(const QVFC::LIdent& uid) = 0;
};

}  // namespace QVDB
