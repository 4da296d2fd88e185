// The case's own bookkeeping tables: CaseInfo (one row: version, flags,
// GUID, auto-tag colour, the enciphered status flags), ReplicateInfo (the
// replication monitor's changed items) and CaseEvent (the case's event
// log), and the conversions of the report engine's document types. None of
// these sets sends change events.
//
// The status flags are kept in EncStatus as "<filler>!<flags>!<filler>"
// enciphered with Blowfish (ECB over the whole 8-byte blocks, a shorter tail
// plain) under the status key, then Base64. A save that cannot draw its
// random fillers fails rather than write an empty EncStatus, which would
// read back as status 0 and lose a secure case's flag.
//
// Ownership: the case database is not owned. Threads: as every query set.
#pragma once

#include "binderdb/binderqueryset.h"
#include "foundation/lblowfish.h"
#include "util/oledate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bnd {
// The settings (util/settings.h) of the status key: key "CaseDatabase",
// value "StatusKey", 24 hex digits [the key existing cases use]; any other
// text is logged and the default used.
inline constexpr const char* kCaseSettingsKey = "CaseDatabase";
inline constexpr const char* kStatusKeySetting = "StatusKey";
// The 12-byte Blowfish key of every case's EncStatus.
std::string CaseStatusKey();
// The cryptographic random source of the status fillers: false on failure.
// Replaceable (null restores the system's) so a failing source can be shown.
using StatusRandomSource = bool (*)(uint32_t& value);
void SetStatusRandomSource(StatusRandomSource source);
// The status flags of an EncStatus text (0 when empty or without "!").
uint32_t DecipherStatusFlags(const std::string& encStatus);
}  // namespace bnd

class CCaseQuerySet : public CBinderQuerySet {
public:
    // byCaseId: restricted to the case id the database read when it was
    // opened (caseId); while that is 0, every row, with a log.
    CCaseQuerySet(CBinderDB* db, bool byCaseId, int32_t caseId = 0);

    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    void ClearData() override;
    bool LoadCurrentRecord() override;
    // False (nothing written) when EncStatus cannot be made.
    bool SetDataToRecordset() override;

    // The EncStatus text of m_nStatusFlags; empty when the random source
    // fails.
    std::string GetEncryptedStatusFlags();
    // Throw CSDException (type 3) when the row cannot be read or written.
    void SetFlags(uint32_t bits, const std::string& caller);
    void ClearFlags(uint32_t bits, const std::string& caller);
    bool HasStatusFlags(uint32_t bits) const { return (m_nStatusFlags & bits) != 0; }

    int32_t m_nCaseId = 0;
    int32_t m_nVersion = 0;
    uint32_t m_nFlags = 0;
    std::string m_strGUID;
    int32_t m_nAutoTagColor = 32768;
    uint32_t m_nStatusFlags = 0;
    int32_t m_nMinorVersion = 0;

private:
    void OpenRow(const std::string& caller);
    void WriteRow(const std::string& caller);
};

class CUpdateCaseGuidQuerySet : public CBinderQuerySet {
public:
    CUpdateCaseGuidQuerySet(CBinderDB* db, bool byCaseId, int32_t caseId = 0);

    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // A new GUID for the case; true on success.
    bool DoUpdateGuid();

    std::string m_strGUID;
};

// 1 when the case's status flags share a bit with bits, 0 when not, -1 when
// the CaseInfo row cannot be read; 0 without a database.
int32_t GetCaseStatusFlag(CBinderDB* db, uint32_t bits, int32_t caseId = 0);
int32_t IsSecureCase(CBinderDB* db, int32_t caseId = 0);
int32_t IsLocalCase(CBinderDB* db, int32_t caseId = 0);
int32_t HasCaseStatusFlag1(CBinderDB* db, int32_t caseId = 0);

class CReplicationTblQuerySet : public CBinderQuerySet {
public:
    CReplicationTblQuerySet(CBinderDB* db, bool sorted);

    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    void ClearData() override;
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;

    int32_t m_nReplicateKey = -1;
    int32_t m_nReplicateValueNum = -1;
    int32_t m_nReplicateAuxNum = 0;
    std::string m_strReplicateValueStr;
};

class CReplicationTblByTypeQuerySet : public CReplicationTblQuerySet {
public:
    CReplicationTblByTypeQuerySet(CBinderDB* db, int32_t key);
};

class CReplicationTblByContentQuerySet : public CReplicationTblByTypeQuerySet {
public:
    CReplicationTblByContentQuerySet(CBinderDB* db, int32_t key, int32_t value);
};

// One CaseEvent row's values (EventId and TimeStamp are the set's).
struct SCaseEventData {
    std::string ClientID;
    int32_t EventClass = 0;
    int32_t Event = 0;
    int32_t ObjectId = 0;
    int32_t ContentID = 0;
    int32_t ContentType = 0;
    std::string GUID;
    std::string Text;
    COleDateTime Date;
    int32_t RawLocation1 = 0;
    int32_t RawLocation2 = 0;
    int32_t RawLocation3 = 0;
    int32_t RawLocation4 = 0;
    int32_t DisplayLocation = 0;
    int32_t Color = 0;
    int32_t Flags = 0;
    SCaseEventData() { Date.SetStatus(COleDateTime::null); }
};

class CCaseEventQuerySet : public CBinderQuerySet {
public:
    explicit CCaseEventQuerySet(CBinderDB* db);

    int32_t GetDataKind() override { return CBinderDataTypes::eNone; }
    void ClearData() override;
    bool LoadCurrentRecord() override;
    bool SetDataToRecordset() override;
    // Deletes every event of the class about the object, in one
    // transaction; true on success (also when there was none).
    bool RemoveObjectEvents(int32_t eventClass, int32_t objectId);

    COleDateTime m_TimeStamp{0.0};
    SCaseEventData m_data;
};

// The report engine's document types (NDocumentsTbl::EDocType codes).
int32_t EDocTypeToBinderDataType(int32_t docType);
bool TryEDocTypeToBinderDataType(int32_t docType, int32_t& dataType);
int32_t EDocTypeToNavReportType(int32_t docType);
bool ReportNavTypeToEDocTypes(int32_t reportType, int32_t navType, std::vector<int32_t>& docTypes);
