// The case's users (QvUser) with the built-in local user, and the
// documents a transcript's exhibit links point to, written as the exhibit
// navigation XML.
//
// Threads: a set or stream on its database's thread (binderqueryset.h).
#pragma once

#include "binderdb/binderqueryset.h"

#include <cstdint>
#include <ostream>
#include <string>

// ---- users ----------------------------------------------------------------------

// A case user; constructed as the built-in local user (no repository
// logon).
class CBinderUserBase {
public:
    // The password of a user without one.
    static constexpr const char* kNoPassword = "NOPASSWORD";
    CBinderUserBase() = default;
    virtual ~CBinderUserBase() = default;
    int32_t GetUserType() const { return m_nUserType; }
    void SetUserType(int32_t type) { m_nUserType = type; }
    // Roles 1 to 6 give types 5 to 0; any other role keeps the type.
    int32_t SetUserTypeFromRole(int32_t role);

    uint32_t m_nUserId = 1;
    uint32_t m_nRepUserId = 1;
    bool m_bLocal = true;
    std::string m_strFirstName = "Local";
    std::string m_strLastName = "User";
    std::string m_strDisplayName = "LocalUser";
    std::string m_strPassword = kNoPassword;
    std::string m_strUserName = "LocalUser";
    std::string m_strGUID;

private:
    int32_t m_nUserType = 5;
};

class CUserQuerySet : public CBinderQuerySet {
public:
    explicit CUserQuerySet(CBinderDB* db, CSortInfo* sort = nullptr);
    int32_t GetDataKind() override { return CBinderDataTypes::eUser; }
    bool LoadCurrentRecord() override;
    // A user without a GUID is given a new one.
    bool SetDataToRecordset() override;
    void ClearData() override;

    uint32_t m_nRepUserId = 0;
    std::string m_strLastName, m_strFirstName, m_strPassword, m_strUserName, m_strGUID;
    std::string m_strDisplayName;
};

class CUserByIdQuerySet : public CUserQuerySet {
public:
    CUserByIdQuerySet(CBinderDB* db, uint32_t userId, CSortInfo* sort = nullptr);
    void SetFromUser(const CBinderUserBase& user);
};

// "First Last", or whichever of the two is set.
std::string UserDisplayName(const std::string& first, const std::string& last);

// ---- linked documents -----------------------------------------------------------

// The number of a transcript's entries pointing at the outer query's
// document; only the subquery of CBasicTxLinkedDocListQuerySet.
class CTxLinkedDocCount : public CBinderQuerySet {
public:
    CTxLinkedDocCount(CBinderDB* db, uint32_t transcriptId);
    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
};

// Read-only: each document linked from a transcript once, with its link
// count (-1 until read).
class CBasicTxLinkedDocListQuerySet : public CBinderQuerySet {
public:
    CBasicTxLinkedDocListQuerySet(CBinderDB* db, uint32_t transcriptId);
    int32_t GetDataKind() override { return CBinderDataTypes::eDocument; }
    bool LoadCurrentRecord() override;

    uint32_t m_nDocumentId = 0;
    std::string m_strName;
    std::string m_strGUID;
    int32_t m_nLinkCount = -1;

protected:
    void BuildSelectList(std::string& text) override;

private:
    uint32_t m_nTranscriptId;
};

// Read-only: the links of a transcript to one document.
class CQuickTxDocRefQuerySet : public CBinderQuerySet {
public:
    CQuickTxDocRefQuerySet(CBinderDB* db, uint32_t transcriptId, uint32_t documentId);
    int32_t GetDataKind() override { return CBinderDataTypes::eStructure; }
    bool LoadCurrentRecord() override;
    uint32_t m_nTopPos = 0;
    uint32_t m_nBottomPos = 0;
    uint32_t m_nDisplayPosition = 0;
    uint32_t m_nStructureId = 0;
};

// The text of one transcript line (the transcript file's range from column
// 0 to 255 of it); the caller's file adapter.
class ITxLineText {
public:
    virtual ~ITxLineText() = default;
    virtual std::string GetLineText(uint32_t page, uint32_t line) = 0;
};

// The exhibit navigation XML of a transcript: its linked documents, each
// with its links and the text of the line each starts at.
class CTxExhibitLinkStream {
public:
    explicit CTxExhibitLinkStream(CBinderDB* db) : m_pDB(db) {}
    [[nodiscard]] bool Write(std::ostream& out, uint32_t transcriptId, ITxLineText* file);
    [[nodiscard]] bool WriteXml(uint32_t transcriptId, ITxLineText* file);
    void WriteExhibitLinks(uint32_t transcriptId, uint32_t documentId, ITxLineText* file);

private:
    void WriteLine(const std::string& text) { *m_pOut << text << '\n'; }
    CBinderDB* m_pDB;
    std::ostream* m_pOut = nullptr;
};
