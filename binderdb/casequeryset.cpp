#include "binderdb/casequeryset.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/sandorianqueryset.h"
#include "foundation/lencode.h"
#include "util/bindata.h"
#include "util/settings.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

using namespace bndSchema;

namespace {

bool SystemRandom(uint32_t& value) {
    return getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value);
}

bnd::StatusRandomSource g_random = &SystemRandom;

QVFC::LBlowfish MakeStatusCipher() {
    QVFC::LBlowfish cipher;
    const std::string key = bnd::CaseStatusKey();
    cipher.SetKey(key.data(), static_cast<int32_t>(key.size()));
    return cipher;
}

// Made afresh for each text: the key is a setting.
QVFC::LBlowfish StatusCipher() { return MakeStatusCipher(); }

class CCaseDatabaseSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return bnd::kCaseSettingsKey; }
};

// The key existing cases use.
constexpr const char* kDefaultStatusKeyHex = "5176177354347475359C036B";

// (number AND 15) capital letters; a failed draw gives base + position.
std::string Filler(uint32_t number, char base) {
    std::string filler;
    for (uint32_t i = 0; i < (number & 15); ++i) {
        uint32_t draw = 0;
        filler += g_random(draw) ? static_cast<char>('A' + draw % 26) : static_cast<char>(base + i);
    }
    return filler;
}

void RestrictToCase(CBinderQuerySet& set, CBinderDB* db, bool byCaseId, int32_t caseId, bool error,
                    const char* signature) {
    if (!byCaseId || !db)
        return;
    if (caseId == 0) {
        const std::string text = std::string(signature) + " Unable to open by project id - it has not been read yet.";
        if (error)
            SDLOG_ERROR(text);
        else
            SDLOG_INFO(text);
        return;
    }
    CDataRestriction byId(kCaseInfo, CaseInfo::CaseId, static_cast<long>(caseId));
    set.AddModifier(&byId);
}

}  // namespace

namespace bnd {

std::string CaseStatusKey() {
    CCaseDatabaseSettings settings;
    std::string hex;
    settings.GetString(kStatusKeySetting, hex, "", 64);
    if (!hex.empty() && (hex.size() != 24 || !QVFC::IsHexText(hex.c_str(), hex.size()))) {
        SDLOG_ERROR("The setting StatusKey is not 24 hexadecimal digits; the built-in key is used");
        hex.clear();
    }
    if (hex.empty())
        hex = kDefaultStatusKeyHex;
    const std::vector<uint8_t> bytes = QVFC::HexToBytes(hex.c_str(), hex.size());
    return std::string(bytes.begin(), bytes.end());
}

void SetStatusRandomSource(StatusRandomSource source) { g_random = source ? source : &SystemRandom; }

uint32_t DecipherStatusFlags(const std::string& encStatus) {
    if (encStatus.empty())
        return 0;
    CBinData data;
    if (!data.SetText(encStatus.c_str()) || !data.FromBase64() || data.GetLength() <= 0)
        return 0;
    std::string plain(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetLength()));
    StatusCipher().Decrypt(plain.data(), static_cast<int64_t>(plain.size()));
    plain.resize(std::strlen(plain.c_str()));  // up to the first NUL
    const size_t bang = plain.find('!');
    if (bang == std::string::npos)
        return 0;
    uint32_t flags = 0;
    for (size_t i = bang + 1; i < plain.size() && plain[i] >= '0' && plain[i] <= '9'; ++i)
        flags = flags * 10 + static_cast<uint32_t>(plain[i] - '0');
    return flags;
}

}  // namespace bnd

// --- CCaseQuerySet ---------------------------------------------------------

CCaseQuerySet::CCaseQuerySet(CBinderDB* db, bool byCaseId, int32_t caseId) : CBinderQuerySet(db) {
    for (int c = 0; c < CaseInfo::ColumnCount; ++c)
        AddField(kCaseInfo, c);
    RestrictToCase(*this, db, byCaseId, caseId, false, "CCaseQuerySet::CCaseQuerySet");
}

void CCaseQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nCaseId = m_nVersion = m_nMinorVersion = 0;
    m_nFlags = m_nStatusFlags = 0;
    m_strGUID.clear();
    m_nAutoTagColor = 32768;
}

bool CCaseQuerySet::LoadCurrentRecord() {
    m_nCaseId = static_cast<int32_t>(GetFieldLong(kCaseInfo, CaseInfo::CaseId));
    m_nCurrentRowId = static_cast<uint32_t>(m_nCaseId);
    m_nVersion = static_cast<int32_t>(GetFieldLong(kCaseInfo, CaseInfo::Version));
    m_nFlags = static_cast<uint32_t>(GetFieldLong(kCaseInfo, CaseInfo::Flags));
    m_strGUID = GetFieldString(kCaseInfo, CaseInfo::GUID);
    m_nAutoTagColor = static_cast<int32_t>(GetFieldLong(kCaseInfo, CaseInfo::AutoTagColor));
    m_nStatusFlags = bnd::DecipherStatusFlags(GetFieldString(kCaseInfo, CaseInfo::EncStatus));
    m_nMinorVersion = static_cast<int32_t>(GetFieldLong(kCaseInfo, CaseInfo::MinorVersion));
    return true;
}

bool CCaseQuerySet::SetDataToRecordset() {
    const std::string status = GetEncryptedStatusFlags();
    if (status.empty())
        return false;  // an empty EncStatus would read back as status 0
    return SetFieldLong(m_nVersion, kCaseInfo, CaseInfo::Version) &&
           SetFieldLong(static_cast<long>(static_cast<int32_t>(m_nFlags)), kCaseInfo, CaseInfo::Flags) &&
           SetFieldString(m_strGUID, kCaseInfo, CaseInfo::GUID) &&
           SetFieldLong(m_nAutoTagColor, kCaseInfo, CaseInfo::AutoTagColor) &&
           SetFieldString(status, kCaseInfo, CaseInfo::EncStatus) &&
           SetFieldLong(m_nMinorVersion, kCaseInfo, CaseInfo::MinorVersion);
}

std::string CCaseQuerySet::GetEncryptedStatusFlags() {
    uint32_t first = 0;
    uint32_t second = 0;
    if (!g_random(first)) {
        SDLOG_ERROR("CaseTblQuerySet: CCaseQuerySet::GetEncryptedStatusFlags Case Status Not Saved: Random Number "
                    "not generated.");
        return {};
    }
    const std::string head = Filler(first, 'A');
    if (!g_random(second)) {
        SDLOG_ERROR("CaseTblQuerySet: CCaseQuerySet::GetEncryptedStatusFlags Case Status Not Saved: Random Number "
                    "not generated.");
        return {};
    }
    const std::string tail = Filler(second, 'F');
    std::string plain = head + "!" + std::to_string(m_nStatusFlags) + "!" + tail;
    StatusCipher().Encrypt(plain.data(), static_cast<int64_t>(plain.size()));
    CBinData data;
    if (!data.SetData(plain.data(), static_cast<int32_t>(plain.size())) || !data.ToBase64() || !data.GetText())
        return {};
    return data.GetText();
}

void CCaseQuerySet::OpenRow(const std::string& caller) {
    if (!Open() || !MoveFirst())
        THROW_SD_EXCEPTION(3, (caller + " Unable to open destination database.").c_str(), "CaseTblQuerySet");
}

void CCaseQuerySet::WriteRow(const std::string& caller) {
    if (!UpdateCurrentRecord())
        THROW_SD_EXCEPTION(3, (caller + " Unable to write to destination database.").c_str(), "CaseTblQuerySet");
}

void CCaseQuerySet::SetFlags(uint32_t bits, const std::string& caller) {
    OpenRow(caller);
    m_nFlags |= bits;
    WriteRow(caller);
}

void CCaseQuerySet::ClearFlags(uint32_t bits, const std::string& caller) {
    OpenRow(caller);
    if ((m_nFlags & bits) == 0)
        return;
    m_nFlags &= ~bits;
    WriteRow(caller);
}

// --- CUpdateCaseGuidQuerySet -----------------------------------------------

CUpdateCaseGuidQuerySet::CUpdateCaseGuidQuerySet(CBinderDB* db, bool byCaseId, int32_t caseId)
    : CBinderQuerySet(db) {
    AddField(kCaseInfo, CaseInfo::CaseId);
    AddField(kCaseInfo, CaseInfo::GUID);
    RestrictToCase(*this, db, byCaseId, caseId, true,
                   "CUpdateCaseGuidQuerySet::CUpdateCaseGuidQuerySet(CBinderDB*, bool)");
}

bool CUpdateCaseGuidQuerySet::LoadCurrentRecord() {
    m_nCurrentRowId = static_cast<uint32_t>(GetFieldLong(kCaseInfo, CaseInfo::CaseId));
    m_strGUID = GetFieldString(kCaseInfo, CaseInfo::GUID);
    return true;
}

bool CUpdateCaseGuidQuerySet::SetDataToRecordset() { return SetFieldString(m_strGUID, kCaseInfo, CaseInfo::GUID); }

bool CUpdateCaseGuidQuerySet::DoUpdateGuid() {
    if (!Open() || !MoveFirst()) {
        SDLOG_ERROR("CUpdateCaseGuidQuerySet::DoUpdateGuid failed to open query");
        return false;
    }
    bnd::MakeGuidText(m_strGUID);
    if (!UpdateCurrentRecord()) {
        SDLOG_ERROR("CUpdateCaseGuidQuerySet::DoUpdateGuid failed to write query");
        (void)Close();  // always true; the failed write is what is answered
        return false;
    }
    return Close();
}

// --- status tests ----------------------------------------------------------

int32_t GetCaseStatusFlag(CBinderDB* db, uint32_t bits, int32_t caseId) {
    if (!db)
        return 0;
    CCaseQuerySet set(db, true, caseId);
    if (!set.Open() || !set.MoveFirst())
        return -1;
    const int32_t answer = set.HasStatusFlags(bits) ? 1 : 0;
    (void)set.Close();  // a read-only set: nothing to lose
    return answer;
}

int32_t IsSecureCase(CBinderDB* db, int32_t caseId) { return GetCaseStatusFlag(db, 2, caseId); }

int32_t IsLocalCase(CBinderDB* db, int32_t caseId) {
    const int32_t secure = IsSecureCase(db, caseId);
    return secure == -1 ? -1 : !secure;
}

int32_t HasCaseStatusFlag1(CBinderDB* db, int32_t caseId) { return GetCaseStatusFlag(db, 1, caseId); }

// --- CReplicationTblQuerySet -----------------------------------------------

CReplicationTblQuerySet::CReplicationTblQuerySet(CBinderDB* db, bool sorted) : CBinderQuerySet(db) {
    for (int c = 0; c < ReplicateInfo::ColumnCount; ++c)
        AddField(kReplicateInfo, c);
    if (sorted)
        for (int c : {ReplicateInfo::ReplicateKey, ReplicateInfo::ReplicateValueNum, ReplicateInfo::ReplicateAuxNum}) {
            CSortInfo ascending(kReplicateInfo, c, true);
            AddModifier(&ascending);
        }
}

void CReplicationTblQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_nReplicateKey = m_nReplicateValueNum = -1;
    m_nReplicateAuxNum = 0;
    m_strReplicateValueStr.clear();
}

bool CReplicationTblQuerySet::LoadCurrentRecord() {
    m_nReplicateKey = static_cast<int32_t>(GetFieldLong(kReplicateInfo, ReplicateInfo::ReplicateKey));
    m_nReplicateValueNum = static_cast<int32_t>(GetFieldLong(kReplicateInfo, ReplicateInfo::ReplicateValueNum));
    m_nReplicateAuxNum = static_cast<int32_t>(GetFieldLong(kReplicateInfo, ReplicateInfo::ReplicateAuxNum));
    m_strReplicateValueStr = GetFieldString(kReplicateInfo, ReplicateInfo::ReplicateValueStr);
    return true;
}

bool CReplicationTblQuerySet::SetDataToRecordset() {
    return SetFieldLong(m_nReplicateKey, kReplicateInfo, ReplicateInfo::ReplicateKey) &&
           SetFieldLong(m_nReplicateValueNum, kReplicateInfo, ReplicateInfo::ReplicateValueNum) &&
           SetFieldLong(m_nReplicateAuxNum, kReplicateInfo, ReplicateInfo::ReplicateAuxNum) &&
           SetFieldString(m_strReplicateValueStr, kReplicateInfo, ReplicateInfo::ReplicateValueStr);
}

CReplicationTblByTypeQuerySet::CReplicationTblByTypeQuerySet(CBinderDB* db, int32_t key)
    : CReplicationTblQuerySet(db, false) {
    CDataRestriction byKey(kReplicateInfo, ReplicateInfo::ReplicateKey, static_cast<long>(key));
    AddModifier(&byKey);
}

CReplicationTblByContentQuerySet::CReplicationTblByContentQuerySet(CBinderDB* db, int32_t key, int32_t value)
    : CReplicationTblByTypeQuerySet(db, key) {
    CDataRestriction byValue(kReplicateInfo, ReplicateInfo::ReplicateValueNum, static_cast<long>(value));
    AddModifier(&byValue);
}

// --- CCaseEventQuerySet ----------------------------------------------------

CCaseEventQuerySet::CCaseEventQuerySet(CBinderDB* db) : CBinderQuerySet(db) {
    for (int c = 0; c < CaseEvent::ColumnCount; ++c)
        AddField(kCaseEvent, c);
}

void CCaseEventQuerySet::ClearData() {
    CBinderQuerySet::ClearData();
    m_TimeStamp = COleDateTime(0.0);
    m_data = SCaseEventData();
}

bool CCaseEventQuerySet::LoadCurrentRecord() {
    auto number = [this](int c) { return static_cast<int32_t>(GetFieldLong(kCaseEvent, c)); };
    m_nCurrentRowId = static_cast<uint32_t>(number(CaseEvent::EventId));
    m_TimeStamp = GetFieldDate(kCaseEvent, CaseEvent::TimeStamp, false);
    m_data.ClientID = GetFieldString(kCaseEvent, CaseEvent::ClientID);
    m_data.EventClass = number(CaseEvent::EventClass);
    m_data.Event = number(CaseEvent::Event);
    m_data.ObjectId = number(CaseEvent::ObjectId);
    m_data.ContentID = number(CaseEvent::ContentID);
    m_data.ContentType = number(CaseEvent::ContentType);
    m_data.GUID = GetFieldString(kCaseEvent, CaseEvent::GUID);
    m_data.Text = GetFieldString(kCaseEvent, CaseEvent::Text);
    m_data.Date = GetFieldDate(kCaseEvent, CaseEvent::Date, false);
    m_data.RawLocation1 = number(CaseEvent::RawLocation1);
    m_data.RawLocation2 = number(CaseEvent::RawLocation2);
    m_data.RawLocation3 = number(CaseEvent::RawLocation3);
    m_data.RawLocation4 = number(CaseEvent::RawLocation4);
    m_data.DisplayLocation = number(CaseEvent::DisplayLocation);
    m_data.Color = number(CaseEvent::Color);
    m_data.Flags = number(CaseEvent::Flags);
    return true;
}

bool CCaseEventQuerySet::SetDataToRecordset() {
    const std::pair<int, int32_t> numbers[] = {
        {CaseEvent::EventClass, m_data.EventClass},     {CaseEvent::Event, m_data.Event},
        {CaseEvent::ObjectId, m_data.ObjectId},         {CaseEvent::ContentID, m_data.ContentID},
        {CaseEvent::ContentType, m_data.ContentType},   {CaseEvent::RawLocation1, m_data.RawLocation1},
        {CaseEvent::RawLocation2, m_data.RawLocation2}, {CaseEvent::RawLocation3, m_data.RawLocation3},
        {CaseEvent::RawLocation4, m_data.RawLocation4}, {CaseEvent::DisplayLocation, m_data.DisplayLocation},
        {CaseEvent::Color, m_data.Color},               {CaseEvent::Flags, m_data.Flags},
    };
    bool ok = SetFieldDate(m_TimeStamp, kCaseEvent, CaseEvent::TimeStamp, false) &&
              SetFieldString(m_data.ClientID, kCaseEvent, CaseEvent::ClientID) &&
              SetFieldString(m_data.GUID, kCaseEvent, CaseEvent::GUID) &&
              SetFieldString(m_data.Text, kCaseEvent, CaseEvent::Text) &&
              SetFieldDate(m_data.Date, kCaseEvent, CaseEvent::Date, false);
    for (const auto& [column, value] : numbers)
        ok = ok && SetFieldLong(value, kCaseEvent, column);
    return ok;
}

bool CCaseEventQuerySet::RemoveObjectEvents(int32_t eventClass, int32_t objectId) {
    static const char* const kSignature = "CCaseEventQuerySet::RemoveObjectEvents(int32_t, int32_t)";
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "Failed to remove case events (Event Class %d, ObjectId %d): ", eventClass,
                  objectId);
    try {
        CTransaction transaction(m_pBinderDB);
        ResetModifiers();
        CDataRestriction byClass(kCaseEvent, CaseEvent::EventClass, static_cast<long>(eventClass));
        CDataRestriction byObject(kCaseEvent, CaseEvent::ObjectId, static_cast<long>(objectId));
        AddModifier(&byClass);
        AddModifier(&byObject);
        std::string error;
        if (!RunQueryAsDelete(error)) {
            SDLOG_ERROR(std::string("CaseEventQuerySet: ") + kSignature + " " + prefix + error);
            return false;  // the transaction rolls back
        }
        if (!transaction.Commit()) {
            SDLOG_ERROR(std::string("CaseEventQuerySet: ") + kSignature + " " + prefix + "the commit failed");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        SDLOG_ERROR(std::string("CaseEventQuerySet: ") + kSignature + " " + prefix + e.what());
        return false;
    }
}

// --- document types --------------------------------------------------------

namespace {

struct SDocTypeRow {
    int32_t dataType;  // -1: unsupported
    int32_t navType;   // 0: unsupported
};

// Codes 0 to 30.
constexpr SDocTypeRow kDocTypes[] = {
    {35, 0}, {0, 1},  {12, 2}, {20, 4}, {19, 3}, {12, 2}, {19, 3}, {20, 4}, {16, 8}, {22, 7}, {21, 5},
    {0, 1},  {0, 1},  {12, 2}, {12, 2}, {19, 3}, {20, 4}, {21, 5}, {0, 1},  {12, 2}, {19, 3}, {20, 4},
    {21, 5}, {22, 7}, {0, 9},  {0, 0},  {0, 1},  {12, 2}, {19, 3}, {21, 6}, {21, 5},
};
constexpr int32_t kDocTypeCount = static_cast<int32_t>(sizeof kDocTypes / sizeof kDocTypes[0]);

}  // namespace

int32_t EDocTypeToBinderDataType(int32_t docType) {
    int32_t dataType = -1;
    TryEDocTypeToBinderDataType(docType, dataType);
    return dataType;
}

bool TryEDocTypeToBinderDataType(int32_t docType, int32_t& dataType) {
    if (docType < 0 || docType >= kDocTypeCount) {
        SDLOG_ERROR("eDocType(" + std::to_string(docType) + ") to BinderDataType is not supported.");
        return false;
    }
    dataType = kDocTypes[docType].dataType;
    return true;
}

int32_t EDocTypeToNavReportType(int32_t docType) {
    if (docType < 0 || docType >= kDocTypeCount || kDocTypes[docType].navType == 0) {
        SDLOG_ERROR("EDocType(" + std::to_string(docType) + ") to ENavReportType is not supported");
        return 0;
    }
    return kDocTypes[docType].navType;
}

bool ReportNavTypeToEDocTypes(int32_t reportType, int32_t navType, std::vector<int32_t>& docTypes) {
    struct SRow {
        int32_t nav;
        std::vector<int32_t> docs;
    };
    static const std::vector<SRow> kTranscripts = {{1, {12}}, {2, {14, 13}}, {3, {15}},
                                                   {4, {16}}, {5, {17}},     {6, {29}}};
    static const std::vector<SRow> kDocuments = {{1, {1, 11}}, {2, {2, 5}}, {3, {6, 4}},
                                                 {4, {7, 3}},  {5, {10}},   {8, {8}}};
    static const std::vector<SRow> kFive = {{1, {18}}, {2, {19}}, {3, {20}}, {4, {21}}, {5, {22}}, {7, {23}}};
    static const std::vector<SRow> kEleven = {{1, {26}}, {2, {27}}, {3, {28}}, {6, {29}}, {7, {9}}};
    static const std::vector<SRow> kThirteen = {{5, {10}}};
    const std::vector<SRow>* rows = nullptr;
    switch (reportType) {
    case 1: case 2: case 3: rows = &kTranscripts; break;
    case 4: case 7: case 8: rows = &kDocuments; break;
    case 5: rows = &kFive; break;
    case 10:
        docTypes.insert(docTypes.end(), {1, 24});
        return true;
    case 11: rows = &kEleven; break;
    case 13: rows = &kThirteen; break;
    default: break;
    }
    if (rows)
        for (const SRow& row : *rows)
            if (row.nav == navType) {
                docTypes.insert(docTypes.end(), row.docs.begin(), row.docs.end());
                return true;
            }
    SDLOG_ERROR("EReportType(" + std::to_string(reportType) + ") and NavType(" + std::to_string(navType) +
                ") To EDocType is not supported");
    return false;
}
