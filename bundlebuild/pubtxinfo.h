// The transcript summary record CPubTranscriptInfo: the value that the
// transcript windows, the properties dialog and the import steps fill from
// a transcript's auxiliary data or from the bundle's transcript record, edit
// and copy back. Plain value; copyable and compared field by field.
//
// Texts are Windows-1252. Copies into the auxiliary data are cut to the
// capacity of each field there.
//
// It lives in namespace cui: the transcript library keeps a smaller record
// of the same name for its XML export (transcript/bundleservices.h), and
// the two must stay distinct types.
//
// Threads: a record belongs to one thread at a time.
#pragma once

#include "util/oledate.h"

#include <cstdint>
#include <string>

class CContentId;
class CPubBundle;
class CPubBundleTranscript;
class CTXAuxData;

// Transcript type codes.
enum PubTranscriptType : int32_t {
    kPubTxTypeNone = 0,
    kPubTxTypeFactWitness = 1,
    kPubTxTypeCourt = 2,
    kPubTxTypeExpertWitness = 3,
    kPubTxTypeOther = 4,
};

// Party texts.
inline constexpr char kPubTxPartyPlaintiff[] = "Plaintiff";
inline constexpr char kPubTxPartyDefense[] = "Defense";

// The longest comment the record keeps.
inline constexpr size_t kPubTxMaxComment = 1023;

namespace cui {

class CPubTranscriptInfo {
public:
    CPubTranscriptInfo();
    CPubTranscriptInfo(const CPubTranscriptInfo&) = default;
    CPubTranscriptInfo& operator=(const CPubTranscriptInfo&) = default;
    virtual ~CPubTranscriptInfo();

    // The type's text: "fact witness", "court transcript", "expert
    // witness", "other"; empty outside 1 to 4.
    static std::string TypeText(int32_t type);
    std::string GetTypeText() const { return TypeText(m_nType); }

    // From the auxiliary data: title; draft (flag bit 0) and signed (bit 4),
    // reserved and media-present cleared; type; packed date and the time
    // word; comment (first 1023 characters); witness; taking attorney;
    // party from bits 8 / 9 (both clear: kept); volume, defendant,
    // plaintiff, case number; the GUID as lower-case text.
    void SetFromAuxData(const CTXAuxData& aux);
    // The reverse: texts cut to the aux fields; flag bits 0 and 4 from draft
    // and signed (not signed: the signature counts reset); bits 8 and 9 from
    // the party; the GUID parsed from its text (a text that is no GUID
    // leaves the aux GUID as it was).
    void CopyToAuxData(CTXAuxData& aux) const;
    // From a bundle record: title from its name; draft, signed and media
    // present from its flags, reserved cleared; the record date with its
    // status; the packed date from the record date (0 when that is not
    // valid); the GUID text.
    void SetFromBundleRecord(const CPubBundleTranscript& record);
    // Into a bundle record: type text, name, the three flags, GUID, and the
    // date built from the packed date at midnight (invalid when the packed
    // date is no date), or the current time with useCurrentTime. newRecord
    // sets the order number to 0, so that the bundle appends the record.
    void CopyToBundleRecord(CPubBundleTranscript& record, bool useCurrentTime, bool newRecord = false) const;
    // SetFromBundleRecord of the bundle's transcript record of id; false
    // (nothing changed) when the bundle has none.
    bool LoadFromBundle(const CPubBundle& bundle, const CContentId& id);

    // Every field compared exactly (texts with regard to case); record
    // dates equal when their statuses are and both are null or both valid
    // and equal (two invalid dates differ).
    bool IsEqual(const CPubTranscriptInfo& other) const;
    bool operator==(const CPubTranscriptInfo& other) const { return IsEqual(other); }
    bool operator!=(const CPubTranscriptInfo& other) const { return !IsEqual(other); }

    void SetFlags(bool reserved, bool draft, bool isSigned, bool mediaPresent);

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& text) { m_strTitle = text; }
    const std::string& GetVolume() const { return m_strVolume; }
    void SetVolume(const std::string& text) { m_strVolume = text; }
    const std::string& GetComment() const { return m_strComment; }
    // Cut to 1023 characters.
    void SetComment(const std::string& text);
    const std::string& GetWitness() const { return m_strWitness; }
    void SetWitness(const std::string& text) { m_strWitness = text; }
    const std::string& GetAttorney() const { return m_strAttorney; }
    void SetAttorney(const std::string& text) { m_strAttorney = text; }
    const std::string& GetParty() const { return m_strParty; }
    void SetParty(const std::string& text) { m_strParty = text; }
    const std::string& GetDefendant() const { return m_strDefendant; }
    void SetDefendant(const std::string& text) { m_strDefendant = text; }
    const std::string& GetPlaintiff() const { return m_strPlaintiff; }
    void SetPlaintiff(const std::string& text) { m_strPlaintiff = text; }
    const std::string& GetCaseNumber() const { return m_strCaseNumber; }
    void SetCaseNumber(const std::string& text) { m_strCaseNumber = text; }
    const std::string& GetGuid() const { return m_strGuid; }
    void SetGuid(const std::string& text) { m_strGuid = text; }

    // Day in bits 0-7, month in bits 8-15, year in bits 16-31; 0 unknown.
    uint32_t m_dwDate = 0;
    // The time word beside the packed date in the auxiliary data (hour in
    // the high byte, minute in the low; 0xFFFF none), carried unchanged.
    uint32_t m_wDateExtra = 0xFFFF;
    int32_t m_nType = kPubTxTypeNone;
    std::string m_strTitle;
    std::string m_strComment;
    std::string m_strWitness;
    std::string m_strAttorney;
    std::string m_strParty;
    std::string m_strVolume;
    std::string m_strDefendant;
    std::string m_strPlaintiff;
    std::string m_strCaseNumber;
    std::string m_strGuid;
    COleDateTime m_date;
    bool m_bDraft = false;
    bool m_bReserved = false;
    bool m_bSigned = false;
    bool m_bMediaPresent = false;
};

// The summary of the open bundle's transcript id (LoadFromBundle on the
// bundle manager's current bundle); false when no bundle is open or the
// transcript is not in it.
bool GetTranscriptInfo(const CContentId& id, CPubTranscriptInfo& info);

}  // namespace cui
