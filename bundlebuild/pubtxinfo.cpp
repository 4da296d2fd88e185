/*
 * Holds one transcript's details in memory and converts them to and from two stored forms: the aux
 * data block of a transcript stream and the transcript record of a bundle. The aux block carries
 * the wider set, including witness, attorney, party, volume and case fields. The bundle record
 * carries title, flags, date and GUID, plus a type text that is written but not read back. The
 * packed date in m_dwDate links the two forms, since both directions of both conversions use it.
 * GetTranscriptInfo is the lookup path, going from the current bundle through LoadFromBundle to
 * SetFromBundleRecord.
 */
#include "bundlebuild/pubtxinfo.h"

#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "transcript/stream/auxdata.h"
#include "util/guid.h"

namespace {

constexpr uint32_t kAuxDraft = 0x001;
constexpr uint32_t kAuxSigned = 0x010;
constexpr uint32_t kAuxPlaintiff = 0x100;
constexpr uint32_t kAuxDefense = 0x200;

// Year goes in the high 16 bits, then one byte each for month and day, so 15 March 2024 becomes
// 0x07E8030F. Packed values therefore sort in calendar order.
uint32_t PackDate(int32_t year, int32_t month, int32_t day)
{
    return (uint32_t(year) << 16) | ((uint32_t(month) & 0xFF) << 8) | (uint32_t(day) & 0xFF);
}

// Two null dates match, and two valid ones match on their value. Two invalid dates do not, so an
// info holding one compares unequal even to its own copy.
bool SameRecordDate(const COleDateTime& a, const COleDateTime& b)
{
    if (a.GetStatus() != b.GetStatus())
        return false;
    if (a.GetStatus() == COleDateTime::null)
        return true;
    return a.GetStatus() == COleDateTime::valid && a.GetDate() == b.GetDate();
}

}  // namespace

namespace cui {

CPubTranscriptInfo::CPubTranscriptInfo() = default;
CPubTranscriptInfo::~CPubTranscriptInfo() = default;

// An unknown code yields an empty string rather than an error.
std::string CPubTranscriptInfo::TypeText(int32_t type)
{
    switch (type) {
        case kPubTxTypeFactWitness: return "fact witness";
        case kPubTxTypeCourt: return "court transcript";
        case kPubTxTypeExpertWitness: return "expert witness";
        case kPubTxTypeOther: return "other";
        default: return {};
    }
}

// Text beyond kPubTxMaxComment characters is dropped; shorter or empty text is kept whole.
void CPubTranscriptInfo::SetComment(const std::string& text)
{
    m_strComment = text.substr(0, kPubTxMaxComment);
}

void CPubTranscriptInfo::SetFlags(bool reserved, bool draft, bool isSigned, bool mediaPresent)
{
    m_bReserved = reserved;
    m_bDraft = draft;
    m_bSigned = isSigned;
    m_bMediaPresent = mediaPresent;
}

void CPubTranscriptInfo::SetFromAuxData(const CTXAuxData& aux)
{
    m_strTitle = aux.szTitle.Str();
    m_bDraft = (aux.dwFlags & kAuxDraft) != 0;
    m_bSigned = (aux.dwFlags & kAuxSigned) != 0;
    // The block's flags read here have no bit for reserved or media, so both are reset rather than
    // left over from an earlier load.
    m_bReserved = false;
    m_bMediaPresent = false;
    // The block keeps the type code in the word after the free text.
    m_nType = int32_t(aux.dwExtra1);
    m_dwDate = aux.TxDate.ToU32();
    m_wDateExtra = aux.TxTime;
    SetComment(aux.szFreeText.Str());
    m_strWitness = aux.szWitness.Str();
    m_strAttorney = aux.szExaminer.Str();
    // Plaintiff wins if both party bits are set.
    if (aux.dwFlags & kAuxPlaintiff)
        m_strParty = kPubTxPartyPlaintiff;
    else if (aux.dwFlags & kAuxDefense)
        m_strParty = kPubTxPartyDefense;
    m_strVolume = aux.szVolume.Str();
    m_strDefendant = aux.szDefendant.Str();
    m_strPlaintiff = aux.szPlaintiff.Str();
    m_strCaseNumber = aux.szCaseNumber.Str();
    // IsEqual compares GUID text exactly, so letter case has to be uniform here.
    m_strGuid = QVFC::ToAsciiLower(FormatGuid(aux.TxGuid));
}

// Flags are changed bit by bit, so bits in the block that this class does not handle survive the
// copy.
void CPubTranscriptInfo::CopyToAuxData(CTXAuxData& aux) const
{
    aux.szTitle.Set(m_strTitle);
    aux.dwFlags = m_bDraft ? (aux.dwFlags | kAuxDraft) : (aux.dwFlags & ~kAuxDraft);
    if (m_bSigned) {
        aux.dwFlags |= kAuxSigned;
    } else {
        aux.dwFlags &= ~kAuxSigned;
        // An unsigned transcript must not keep counts of signatures or signature pictures from the
        // block's earlier state.
        aux.SignatureCount = 0;
        aux.SigPictureCount = 0;
    }
    aux.dwExtra1 = uint32_t(m_nType);
    aux.TxDate = CTXDate::FromU32(m_dwDate);
    aux.TxTime = uint16_t(m_wDateExtra);
    aux.szFreeText.Set(m_strComment);
    aux.szWitness.Set(m_strWitness);
    aux.szExaminer.Set(m_strAttorney);
    // Both party bits are cleared first, so at most one is set afterwards. A party text matching
    // neither name, ignoring case, leaves both clear.
    aux.dwFlags &= ~(kAuxPlaintiff | kAuxDefense);
    if (QVFC::AsciiEqualNoCase(m_strParty, kPubTxPartyPlaintiff))
        aux.dwFlags |= kAuxPlaintiff;
    else if (QVFC::AsciiEqualNoCase(m_strParty, kPubTxPartyDefense))
        aux.dwFlags |= kAuxDefense;
    aux.szVolume.Set(m_strVolume);
    aux.szDefendant.Set(m_strDefendant);
    aux.szPlaintiff.Set(m_strPlaintiff);
    aux.szCaseNumber.Set(m_strCaseNumber);
    GUID guid;
    // Text that does not parse leaves the block's existing GUID in place.
    if (IsGuidText(m_strGuid) && ParseGuid(m_strGuid.c_str(), guid))
        aux.TxGuid = guid;
}

// Fields the record does not supply, such as witness or case number, keep their present values.
void CPubTranscriptInfo::SetFromBundleRecord(const CPubBundleTranscript& record)
{
    m_strTitle = record.strName;
    m_bReserved = false;
    m_bDraft = record.bIsDraft;
    m_bSigned = record.bIsSigned;
    m_bMediaPresent = record.bIsMediaPresent;
    m_date = record.date;
    // Year, month and day are read only from a valid date; a null or invalid one packs to 0.
    m_dwDate = record.date.GetStatus() == COleDateTime::valid
                   ? PackDate(record.date.GetYear(), record.date.GetMonth(), record.date.GetDay())
                   : 0;
    m_strGuid = record.strGuid;
}

void CPubTranscriptInfo::CopyToBundleRecord(CPubBundleTranscript& record, bool useCurrentTime, bool newRecord) const
{
    record.strType = GetTypeText();
    record.strName = m_strTitle;
    record.bIsDraft = m_bDraft;
    record.bIsSigned = m_bSigned;
    record.bIsMediaPresent = m_bMediaPresent;
    record.strGuid = m_strGuid;
    if (useCurrentTime) {
        record.date = COleDateTime::GetCurrentTime();
    } else {
        const CTXDate d = CTXDate::FromU32(m_dwDate);
        COleDateTime date;
        // SetDate returns nonzero when the parts form no real date, and the record then carries an
        // explicitly invalid date.
        if (date.SetDate(d.Year, d.Month, d.Day) != 0)
            date.SetStatus(COleDateTime::invalid);
        record.date = date;
    }
    // Otherwise the record keeps the nPID the caller passed in.
    if (newRecord)
        record.nPID = 0;
}

// Reads into a local record first, so a failed lookup returns false with this object unchanged.
bool CPubTranscriptInfo::LoadFromBundle(const CPubBundle& bundle, const CContentId& id)
{
    CPubBundleTranscript record;
    if (!bundle.GetTranscript(id, record))
        return false;
    SetFromBundleRecord(record);
    return true;
}

bool CPubTranscriptInfo::IsEqual(const CPubTranscriptInfo& o) const
{
    return m_dwDate == o.m_dwDate && m_wDateExtra == o.m_wDateExtra && m_nType == o.m_nType &&
           m_strTitle == o.m_strTitle && m_strComment == o.m_strComment && m_strWitness == o.m_strWitness &&
           m_strAttorney == o.m_strAttorney && m_strParty == o.m_strParty && m_strVolume == o.m_strVolume &&
           m_strDefendant == o.m_strDefendant && m_strPlaintiff == o.m_strPlaintiff &&
           m_strCaseNumber == o.m_strCaseNumber && m_strGuid == o.m_strGuid && SameRecordDate(m_date, o.m_date) &&
           m_bDraft == o.m_bDraft && m_bReserved == o.m_bReserved && m_bMediaPresent == o.m_bMediaPresent &&
           m_bSigned == o.m_bSigned;
}

// Uses only an already existing manager and does not create one. With no manager, no current
// bundle or no matching transcript it returns false and leaves info as it was.
bool GetTranscriptInfo(const CContentId& id, CPubTranscriptInfo& info)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    return bundle != nullptr && info.LoadFromBundle(*bundle, id);
}

}  // namespace cui
