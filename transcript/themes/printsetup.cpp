/*
 * Moves print setup values between the setup objects, the settings store and the copy kept inside
 * a transcript. Static tables of rows describe the members, and four walks over them save, load,
 * copy and compare; a derived setup runs the base record first and then its own table. The
 * transcript copy does not use the tables: it is a fixed sequence of unnamed values, so each read
 * sequence must match its write sequence step for step. Constructor values double as the defaults
 * of a later load, and a few members are derived again after loading.
 */
#include "transcript/themes/printsetup.h"

#include "transcript/stream/auxstream.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "base/lascii.h"

#include <cstdio>
#include <cstdlib>

using QVFC::AsciiEqualNoCase;

namespace {

// Keeps the bit pattern for the unsigned writer: -1 goes out as 0xFFFFFFFF. Several members use -1
// as a real value, so negative numbers must survive the trip.
uint32_t U(int32_t v)
{
    return static_cast<uint32_t>(v);
}

// Fills the members in list order and stops at the first failed read, so members before the
// failure already hold new values. A member may be listed twice; the later value then replaces the
// earlier one.
bool ReadInts(CTXAuxReader& r, std::initializer_list<int32_t*> values)
{
    for (int32_t* v : values) {
        if (!r.ReadI32(*v))
            return false;
    }
    return true;
}

// The list order is the order in the stream. Nothing marks where one value ends and the next
// begins, so adding or moving an entry here means doing the same in the matching ReadInts call.
bool WriteInts(CTXAuxWriter& w, std::initializer_list<int32_t> values)
{
    for (int32_t v : values) {
        if (!w.WriteU32(U(v)))
            return false;
    }
    return true;
}

// Flags take one byte here, against four for the numbers. Any value but zero reads as true, and a
// failed read leaves the flag as it was.
bool ReadFlag(CTXAuxReader& r, bool& flag)
{
    uint8_t byte = 0;
    if (!r.ReadU8(byte))
        return false;
    flag = byte != 0;
    return true;
}

// ---- rows of the field tables ----

enum FieldOptions : unsigned {
    // The options are bits to be combined with |. Zero is the ordinary row, both copied and
    // compared, because the bits switch behaviour off; kCaseKey is the one that switches something
    // on.
    kCopiedAndCompared = 0,
    kNotCopied = 1,
    kNotCompared = 2,
    kCaseKey = 4,
};

// Common start of the row builders: every member pointer is null, and the builder then sets the
// one that belongs to its kind. The table walks pick the pointer by kind without testing it, so
// kind and pointer have to agree. A null key means that the member is not kept in the settings
// store.
template <class S>
constexpr PrintSetupField<S> Row(const char* key, PrintSetupFieldKind kind, unsigned options)
{
    return {key,     kind, nullptr, nullptr, nullptr, nullptr, (options & kNotCopied) == 0,
            (options & kNotCompared) == 0, (options & kCaseKey) != 0, nullptr};
}

// olderKey is a second name that LoadFields reads before the present one. SaveFields does not
// write it, so a value found under the older name moves to the new name with the next save.
template <class S>
constexpr PrintSetupField<S> Number(const char* key, int32_t S::*member, unsigned options = kCopiedAndCompared,
                                    const char* olderKey = nullptr)
{
    PrintSetupField<S> row = Row<S>(key, PrintSetupFieldKind::kNumber, options);
    row.number = member;
    row.olderKey = olderKey;
    return row;
}

template <class S>
constexpr PrintSetupField<S> Flag(const char* key, bool S::*member, unsigned options = kCopiedAndCompared)
{
    PrintSetupField<S> row = Row<S>(key, PrintSetupFieldKind::kFlag, options);
    row.flag = member;
    return row;
}

// Uses the same string pointer as Text, but the kind matters: fonts are loaded through GetFont
// with its own length limit and are compared without regard to case.
template <class S>
constexpr PrintSetupField<S> Font(const char* key, std::string S::*member, unsigned options = kCopiedAndCompared)
{
    PrintSetupField<S> row = Row<S>(key, PrintSetupFieldKind::kFont, options);
    row.text = member;
    return row;
}

template <class S>
constexpr PrintSetupField<S> Text(const char* key, std::string S::*member, unsigned options = kCopiedAndCompared)
{
    PrintSetupField<S> row = Row<S>(key, PrintSetupFieldKind::kText, options);
    row.text = member;
    return row;
}

// The options have no default here, so each issue list row has to say whether it is copied,
// compared and kept under the case key.
template <class S>
constexpr PrintSetupField<S> Issues(const char* key, std::vector<int32_t> S::*member, unsigned options)
{
    PrintSetupField<S> row = Row<S>(key, PrintSetupFieldKind::kIssueList, options);
    row.issues = member;
    return row;
}

}  // namespace

// ---- the operations over the tables -------------------------------------------

template <class Setup>
void CBasePS::SaveFields(std::span<const PrintSetupField<Setup>> fields)
{
    // Setup must be the object's own class or one of its bases, since the cast is not checked. The
    // callers keep to this by passing the table of their own class; the dictionary setup passes
    // rows of its base CWordIndexPS.
    Setup& self = static_cast<Setup&>(*this);
    for (const PrintSetupField<Setup>& f : fields) {
        if (f.key == nullptr)
            continue;
        // The override is set for this one row and cleared after it. If it stayed set, the rows
        // that follow would be written to the case's key too, as GetKeyName answers with the
        // override while it is not empty.
        if (f.caseKey)
            szOverrideKeyName = CaseKeyName();
        // The callers' batch answers for these writes at its Commit.
        switch (f.kind) {
        case PrintSetupFieldKind::kNumber: (void)WriteInt(f.key, self.*f.number); break;  // the batch's Commit answers
        // The batch's Commit answers.
        case PrintSetupFieldKind::kFlag: (void)WriteInt(f.key, self.*f.flag ? 1 : 0); break;
        case PrintSetupFieldKind::kFont:
        case PrintSetupFieldKind::kText: (void)WriteString(f.key, self.*f.text); break;  // the batch's Commit answers
        // The batch's Commit answers.
        case PrintSetupFieldKind::kIssueList: (void)WriteString(f.key, CTxPS::FormatIssueList(self.*f.issues)); break;
        }
        if (f.caseKey)
            szOverrideKeyName.clear();
    }
}

// Counterpart of SaveFields over the same rows. A missing value leaves the member with what it
// held before the call, so an object that was just constructed gets its constructor's values as
// defaults.
template <class Setup>
void CBasePS::LoadFields(std::span<const PrintSetupField<Setup>> fields)
{
    Setup& self = static_cast<Setup&>(*this);
    for (const PrintSetupField<Setup>& f : fields) {
        if (f.key == nullptr)
            continue;
        if (f.caseKey)
            szOverrideKeyName = CaseKeyName();
        // The older name goes first so that the present one wins when both exist. With
        // FirstPageFullSize stored as 1 and no StartFullSized, the first pass sets 1 and the
        // second keeps it as its default; with StartFullSized stored as 0, the second pass ends at
        // 0.
        for (const char* name : {f.olderKey, f.key}) {
            if (name == nullptr)
                continue;
            switch (f.kind) {
            case PrintSetupFieldKind::kNumber: GetInt(name, self.*f.number, self.*f.number); break;
            case PrintSetupFieldKind::kFlag: GetBool(name, self.*f.flag, self.*f.flag); break;
            case PrintSetupFieldKind::kFont: GetFont(name, self.*f.text); break;
            case PrintSetupFieldKind::kText: {
                // The member is both the default and the target of the read, so the default is
                // taken from a copy. A pointer into the member itself could dangle as soon as the
                // member is assigned.
                const std::string current = self.*f.text;
                GetString(name, self.*f.text, current.c_str(), 255);
                break;
            }
            case PrintSetupFieldKind::kIssueList: {
                // A missing list reads as "" and so as "all issues".
                std::string text;
                GetString(name, text, "", 255);
                self.*f.issues = CTxPS::ParseIssueList(text);
                break;
            }
            }
        }
        if (f.caseKey)
            szOverrideKeyName.clear();
    }
}

// Looks at the copied option alone, so rows without a key are carried over as well. Members in no
// table, such as the read-only flag, stay as they are in the target.
template <class Setup>
void CBasePS::CopyFields(Setup& target, const Setup& source, std::span<const PrintSetupField<Setup>> fields)
{
    for (const PrintSetupField<Setup>& f : fields) {
        if (!f.copied)
            continue;
        switch (f.kind) {
        case PrintSetupFieldKind::kNumber: target.*f.number = source.*f.number; break;
        case PrintSetupFieldKind::kFlag: target.*f.flag = source.*f.flag; break;
        case PrintSetupFieldKind::kFont:
        case PrintSetupFieldKind::kText: target.*f.text = source.*f.text; break;
        case PrintSetupFieldKind::kIssueList: target.*f.issues = source.*f.issues; break;
        }
    }
}

// True when no compared row differs; the first difference ends the walk. Fonts are matched without
// regard to ASCII case, other texts exactly, and issue lists by value and order, so 3,7 and 7,3
// differ.
template <class Setup>
bool CBasePS::EqualFields(const Setup& a, const Setup& b, std::span<const PrintSetupField<Setup>> fields)
{
    for (const PrintSetupField<Setup>& f : fields) {
        if (!f.compared)
            continue;
        bool equal = true;
        switch (f.kind) {
        case PrintSetupFieldKind::kNumber: equal = a.*f.number == b.*f.number; break;
        case PrintSetupFieldKind::kFlag: equal = a.*f.flag == b.*f.flag; break;
        case PrintSetupFieldKind::kFont: equal = AsciiEqualNoCase(a.*f.text, b.*f.text); break;
        case PrintSetupFieldKind::kText: equal = a.*f.text == b.*f.text; break;
        case PrintSetupFieldKind::kIssueList: equal = a.*f.issues == b.*f.issues; break;
        }
        if (!equal)
            return false;
    }
    return true;
}

// ---- adjustments ------------------------------------------------------------

float CDocItemAdjustment::GetUnitFactor() const
{
    // Multiplier that brings an offset given in the stored unit to one common unit. Code 2 turns
    // 25 into 0.25. The later codes are the fractions 1/25.4, 1/254, 1/72 and 1/1440, and an
    // unknown code leaves the number unscaled.
    switch (m_nUnits) {
    case 1: return 0.1f;
    case 2: return 0.01f;
    case 3: return 0.001f;
    case 4: return 0.03937008f;
    case 5: return static_cast<float>(1.0 / 254.0);
    case 6: return 0.013888889f;
    case 7: return 0.00069444446f;
    default: return 1.0f;
    }
}

// The unit goes to the base class first because GetUnitFactor reads it in the body. The offsets
// are stored already scaled, so code using them must not apply the factor a second time.
CNotarySealAdjustment::CNotarySealAdjustment(float horizontal, float vertical, int units, bool adjustText,
                                             bool forceRight)
    : CDocItemAdjustment(units), m_bForceRight(forceRight), m_bAdjustText(adjustText)
{
    const float factor = GetUnitFactor();
    m_fVertical = vertical * factor;
    m_fHorizontal = horizontal * factor;
}

// ---- CBasePS ----------------------------------------------------------------

CBasePS::CBasePS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CRgsObject(hdrFtr.GetParentKey(), name, subName), m_hdrFtr(hdrFtr)
{
}

// Takes over every member, unlike Assign, which follows the copied option of the rows and leaves
// out the read-only flag. The adjustments are held by shared pointers, so both setups refer to the
// same adjustment objects until one of them loads again.
CBasePS::CBasePS(const CBasePS& other) = default;
CBasePS::~CBasePS() = default;

// A setup below a theme uses its normal key and ignores the override. Without a parent key the
// override comes first, then the fixed name of the class. CaseKeyName avoids calling this
// function, because an override that is still set would otherwise end up in the new name.
std::string CBasePS::GetKeyName() const
{
    if (!m_parentKey.empty())
        return CRgsObject::GetKeyName();
    if (!szOverrideKeyName.empty())
        return szOverrideKeyName;
    return GetFixedKeyName();
}

std::string CBasePS::CaseKeyName() const
{
    // The key name the setup has without an override; with a parent key the
    // override is not used, so the values stay in the setup's own key.
    return szCasePrefix + (m_parentKey.empty() ? std::string(GetFixedKeyName()) : CRgsObject::GetKeyName());
}

void CBasePS::UpgradeValues() {}

// Returns the state just set, not the previous one. The flag makes Save answer false before it
// writes; loading and assigning do not look at it.
bool CBasePS::SetReadOnly(bool readOnly)
{
    bReadOnly = readOnly;
    return bReadOnly;
}

// Rebuilds the notary seal entry from the store. The offsets are kept as text and text without a
// leading number gives 0. With a vertical text of "50" and the default unit 2, the entry holds
// 0.5.
void CBasePS::LoadAdjustments()
{
    std::string vertical;
    std::string horizontal;
    GetString("VerticalNotarySealAdjustment", vertical, "0", 255);
    GetString("HorizontalNotarySealAdjustment", horizontal, "0", 255);
    bool adjustText = true;
    bool forceRight = true;
    GetBool("NotarySealTextAdjust", adjustText, true);
    GetBool("ForceSealRight", forceRight, true);
    int32_t units = 2;
    GetInt("AdjustmentUnits", units, 2);
    const float v = static_cast<float>(std::strtod(vertical.c_str(), nullptr));
    const float h = static_cast<float>(std::strtod(horizontal.c_str(), nullptr));
    // A new object replaces the entry instead of changing the old one, so a pointer handed out
    // earlier by GetAdjustment keeps its old values. The constructor takes the horizontal offset
    // first, the reverse of the order read above.
    adjustments[CDocItemAdjustment::kNotarySeal] =
        std::make_shared<CNotarySealAdjustment>(h, v, units, adjustText, forceRight);
}

// Null when nothing was entered for the item type, as for the notary seal before LoadAdjustments
// has run. Looking up with find keeps a query from adding an empty entry.
std::shared_ptr<CDocItemAdjustment> CBasePS::GetAdjustment(int itemType) const
{
    const auto it = adjustments.find(itemType);
    return it == adjustments.end() ? nullptr : it->second;
}

// A missing value keeps the present font. The limit of kFontField - 1 characters is the one the
// transcript copy uses, so a name accepted here also fits there.
void CBasePS::GetFont(const char* name, std::string& font)
{
    const std::string current = font;
    GetString(name, font, current.c_str(), kFontField - 1);
}

// The base record. Members not listed are none of these: the read-only
// flag, the adjustments (read by LoadAdjustments), the override key name and
// the two flags.
std::span<const PrintSetupField<CBasePS>> CBasePS::Fields()
{
    using S = CBasePS;
    // One row makes a member take part in saving, loading, copying and comparing at once. Row
    // order has no meaning for the store, which works by name. The transcript record is separate:
    // a member that belongs there must also be added to ReadBaseRecord and WriteBaseRecord.
    // ZoomScale is not copied but is compared, so a setup can differ from its source in that value
    // after Assign.
    static const PrintSetupField<S> kFields[] = {
        Number("ExternalBorder", &S::nExternalBorder),
        Number("InternalBorder", &S::nInternalBorder),
        Number("ExternalShadow", &S::nExternalShadow),
        Number("BorderLeft", &S::nBorderLeft),
        Number("BorderRight", &S::nBorderRight),
        Number("BorderTop", &S::nBorderTop),
        Number("BorderBottom", &S::nBorderBottom),
        Number("BorderCover", &S::nBorderCover),
        Number("BorderBody", &S::nBorderBody),
        Number("LeftMargin", &S::nLeftMargin),
        Number("RightMargin", &S::nRightMargin),
        Number("TopMargin", &S::nTopMargin),
        Number("BottomMargin", &S::nBottomMargin),
        Font("FullSizedFont", &S::szFullSizedFont),
        Number("FullSizedPitch", &S::nFullSizedPitch),
        Number("FullSizedBold", &S::nFullSizedBold),
        Font("WordIndexFont", &S::szWordIndexFont),
        Number("WordIndexPitch", &S::nWordIndexPitch),
        Number("WordIndexBold", &S::nWordIndexBold),
        Font("HdrFtrFont", &S::szHdrFtrFont),
        Number("HdrFtrPitch", &S::nHdrFtrPitch),
        Number("HdrFtrBold", &S::nHdrFtrBold),
        Number("HdrFtrPadding", &S::nHdrFtrPadding),
        Number("NoCoverPagePrint", &S::nNoCoverPagePrint),
        Number("BlankDuplexAfterCover", &S::nBlankDuplexAfterCover),
        Number("PageNumSwapDuplex", &S::nPageNumSwapDuplex),
        Number("PageNumPage", &S::nPageNumPage),
        Number("PageNumPos", &S::nPageNumPos),
        Number("PageNumInsideHdrFtr", &S::nPageNumInsideHdrFtr),
        Number("PageNumInMargin", &S::nPageNumInMargin),
        Number("HdrOnCondensedPgs", &S::nHdrOnCondensedPgs),
        Flag("PageNumberBrackets", &S::bPageNumberBrackets),
        Font("PageNumberFont", &S::szPageNumberFont),
        Number("PageNumberPitch", &S::nPageNumberPitch),
        Number("PageNumberBold", &S::nPageNumberBold),
        Number("CondensedPagePos", &S::nCondensedPagePos),
        Number("PageRangePos", &S::nPageRangePos),
        Number("PageOrderPos", &S::nPageOrderPos),
        Number("ZoomPercent", &S::nZoomPercent),
        // The zoom scale belongs to the view the setup is shown in.
        Number("ZoomScale", &S::nZoomScale, kNotCopied),
        Flag("IsBestFit", &S::bIsBestFit),
        // Kept in memory and in the transcript copy only.
        Number(nullptr, &S::nFurtherValue),
        Number(nullptr, &S::nValue1),
        Number(nullptr, &S::nValue2),
        Number(nullptr, &S::nValue3),
        Number(nullptr, &S::nCondensed),
        Flag(nullptr, &S::bWordIndexUsesFullSizeFont),
        // Where the case-specific values go, not part of the layout.
        Text(nullptr, &S::szCasePrefix, kNotCompared),
    };
    // The table has static storage, so the span stays valid after the return.
    return kFields;
}

bool CBasePS::Save(const char* location)
{
    // Tested before the batch is opened, so a read-only setup writes nothing. The derived Save
    // functions call this one first and thereby refuse as well.
    if (bReadOnly)
        return false;
    SettingsBatch batch;
    (void)CRgsObject::Save(location);  // its writes join the batch
    SaveFields(Fields());
    // The results of the single writes are dropped above; this answer is where a failed write
    // shows. The texts in m_hdrFtr are not written by the table walk.
    return batch.Commit();
}

// Answers true even when nothing is stored, since missing values fall back to defaults. The
// location is passed to the base class alone; the reads after it carry none, so that call stays
// first.
bool CBasePS::Load(const char* location)
{
    CRgsObject::Load(location);
    LoadAdjustments();
    LoadFields(Fields());
    return true;
}

void CBasePS::Assign(const CBasePS& other)
{
    // The target keeps its own key.
    if (&other == this)
        return;
    // The table copy leaves the adjustments and the read-only flag of the target alone. The header
    // and footer texts are in no row and need the separate call below.
    CopyFields(*this, other, Fields());
    m_hdrFtr.Assign(other.m_hdrFtr);
}

// The header and footer must share their key identity as well as their texts, so setups with equal
// values can still compare unequal when their headers belong to different keys.
bool CBasePS::IsEqual(const CBasePS& other) const
{
    return EqualFields(*this, other, Fields()) && m_hdrFtr.IsSameAs(other.m_hdrFtr);
}

// ---- the transcript copy ------------------------------------------------------

bool CBasePS::ReadFont(CTXAuxReader& r, std::string& font)
{
    // The name is stored as a signed 16-bit length followed by its bytes. A negative length is
    // refused before the casts below, where it would turn into a huge count.
    int16_t length = 0;
    if (!r.ReadI16(length))
        return false;
    if (length < 0)
        return r.Fail("negative font name length");
    // The field holds kFontField - 1 characters and its terminating zero;
    // the rest of a longer name is skipped.
    const uint32_t keep = std::min<uint32_t>(static_cast<uint32_t>(length), kFontField - 1);
    // Reading stops at what the field can hold, but the rest has to be skipped, or the next number
    // would be read from the middle of the name. If kFontField were 32, a length of 40 would read
    // 31 bytes and skip 9. The font itself is untouched when either step fails.
    char buffer[kFontField] = {};
    if (!r.ReadBytes(buffer, keep) || !r.Skip(static_cast<uint64_t>(length) - keep))
        return false;
    font.assign(buffer, keep);
    // The counted bytes may include a terminating zero or padding. Cutting at the first zero keeps
    // those bytes out of the string, where they would spoil later comparisons.
    const size_t zero = font.find('\0');
    if (zero != std::string::npos)
        font.resize(zero);
    return true;
}

// Cuts at the same length that ReadFont keeps, so reading back loses nothing more.
bool CBasePS::WriteFont(CTXAuxWriter& w, const std::string& font)
{
    return w.WriteText(font, kFontField - 1);
}

// Reads the part shared by all setups, in exactly the order of WriteBaseRecord. That order differs
// from the table: the internal border comes before the external one, and the top margin before the
// right. The zoom values, nPageNumPos and the case prefix are not in the record and keep what they
// held. After a false answer the members read so far are already changed.
bool CBasePS::ReadBaseRecord(CTXAuxReader& r)
{
    r.SetField("print setup borders");
    if (!ReadInts(r, {&nInternalBorder, &nExternalBorder, &nExternalShadow, &nBorderLeft, &nBorderRight, &nBorderTop,
                      &nBorderBottom, &nBorderCover, &nBorderBody}))
        return false;
    r.SetField("print setup margins");
    if (!ReadInts(r, {&nLeftMargin, &nTopMargin, &nRightMargin, &nBottomMargin}) ||
        !ReadInts(r, {&nCondensedPagePos, &nPageRangePos, &nPageOrderPos}))
        return false;
    r.SetField("print setup fonts");
    if (!ReadFont(r, szFullSizedFont) || !ReadInts(r, {&nFullSizedPitch, &nFullSizedBold}) ||
        !ReadFont(r, szWordIndexFont) || !ReadInts(r, {&nWordIndexPitch, &nWordIndexBold}) ||
        !ReadFont(r, szPageNumberFont) || !ReadInts(r, {&nPageNumberPitch, &nPageNumberBold}) ||
        !ReadFont(r, szHdrFtrFont))
        return false;
    r.SetField("print setup page numbers");
    if (!ReadInts(r, {&nHdrFtrPitch, &nHdrFtrBold, &nHdrFtrPadding, &nHdrOnCondensedPgs, &nNoCoverPagePrint,
                      &nBlankDuplexAfterCover, &nPageNumSwapDuplex, &nPageNumPage, &nPageNumInMargin, &nFurtherValue,
                      &nPageNumInsideHdrFtr}) ||
        !ReadFlag(r, bPageNumberBrackets) || !ReadInts(r, {&nValue1, &nValue2, &nValue3, &nCondensed}))
        return false;
    // This flag fills a whole 32-bit value, unlike the one-byte bPageNumberBrackets, so ReadFlag
    // would leave three bytes behind for the next read.
    int32_t usesFullSize = 0;
    if (!r.ReadI32(usesFullSize))
        return false;
    bWordIndexUsesFullSizeFont = usesFullSize != 0;
    return true;
}

// The && chain fixes the order and stops at the first failed write, so what was written before the
// failure is left in the stream. Any change here needs the same change in ReadBaseRecord.
bool CBasePS::WriteBaseRecord(CTXAuxWriter& w) const
{
    return WriteInts(w, {nInternalBorder, nExternalBorder, nExternalShadow, nBorderLeft, nBorderRight, nBorderTop,
                         nBorderBottom, nBorderCover, nBorderBody}) &&
           WriteInts(w, {nLeftMargin, nTopMargin, nRightMargin, nBottomMargin}) &&
           WriteInts(w, {nCondensedPagePos, nPageRangePos, nPageOrderPos}) && WriteFont(w, szFullSizedFont) &&
           WriteInts(w, {nFullSizedPitch, nFullSizedBold}) && WriteFont(w, szWordIndexFont) &&
           WriteInts(w, {nWordIndexPitch, nWordIndexBold}) && WriteFont(w, szPageNumberFont) &&
           WriteInts(w, {nPageNumberPitch, nPageNumberBold}) && WriteFont(w, szHdrFtrFont) &&
           WriteInts(w, {nHdrFtrPitch, nHdrFtrBold, nHdrFtrPadding, nHdrOnCondensedPgs, nNoCoverPagePrint,
                         nBlankDuplexAfterCover, nPageNumSwapDuplex, nPageNumPage, nPageNumInMargin, nFurtherValue,
                         nPageNumInsideHdrFtr}) &&
           w.WriteU8(bPageNumberBrackets ? 1 : 0) && WriteInts(w, {nValue1, nValue2, nValue3, nCondensed}) &&
           w.WriteU32(bWordIndexUsesFullSizeFont ? 1 : 0);
}

// For setups that add nothing of their own to the record. Classes with further values read the
// base record first and then continue in the same stream.
bool CBasePS::ReadFromTranscript(CTXAuxReader& reader)
{
    return ReadBaseRecord(reader);
}

bool CBasePS::WriteToTranscript(CTXAuxWriter& writer) const
{
    return WriteBaseRecord(writer);
}

// ---- cover page and errata sheet --------------------------------------------

CCoverPagePS::CCoverPagePS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CBasePS(hdrFtr, name, subName)
{
    // As a constructor value this is also the default for a missing InternalBorder when the setup
    // is loaded; a stored value replaces it.
    nInternalBorder = 0;
}
CCoverPagePS::~CCoverPagePS() = default;

CErrataSheetPS::CErrataSheetPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CBasePS(hdrFtr, name, subName)
{
    nInternalBorder = 0;
}
CErrataSheetPS::~CErrataSheetPS() = default;

// ---- CTxPS ------------------------------------------------------------------

CTxPS::CTxPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName, bool condensed)
    : CBasePS(hdrFtr, name, subName)
{
    // Starting values that also act as load defaults. nFurtherValue and nCondensed have no key in
    // the store, so loading leaves them as set here. The condensed flag later decides in Load how
    // many columns and rows are allowed.
    nPageNumInMargin = 0;
    nFurtherValue = 1;
    nCondensed = condensed ? 1 : 0;
    nTranscriptColumns = condensed ? 2 : 1;
    nTranscriptRows = condensed ? 2 : 1;
}

// Also takes over the annotation choices and selected issues, which Assign leaves out.
CTxPS::CTxPS(const CTxPS& other) = default;
CTxPS::~CTxPS() = default;

void CTxPS::UpgradeValues() {}

std::string CTxPS::FormatIssueList(const std::vector<int32_t>& issues)
{
    // An empty list needs a text of its own, because ParseIssueList reads an empty text as -1 for
    // all issues. "0" comes back as an empty list.
    if (issues.empty())
        return "0";
    std::string text;
    // Large enough for the longest piece: a comma, a minus sign, ten digits and the terminating
    // zero make 13 characters.
    char number[16];
    for (size_t i = 0; i < issues.size(); ++i) {
        std::snprintf(number, sizeof number, i == 0 ? "%d" : ",%d", issues[i]);
        // The stored text stays below 4096 characters; what does not fit is
        // left out with everything after it.
        if (text.size() + std::char_traits<char>::length(number) >= 4096)
            break;
        text += number;
    }
    return text;
}

// Splits at commas and drops empty pieces and zeros: "3,,7" gives 3 and 7, "0" gives an empty
// list, "0,5" gives 5, and an empty text gives -1. A piece that does not start with a number
// counts as zero.
std::vector<int32_t> CTxPS::ParseIssueList(const std::string& text)
{
    std::vector<int32_t> issues;
    bool sawZero = false;
    size_t start = 0;
    // The end position itself is allowed so that an empty text and a trailing comma still get one
    // pass with an empty piece, which substr permits at that position.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) {
            const long value = std::strtol(piece.c_str(), nullptr, 10);
            if (value != 0)
                issues.push_back(static_cast<int32_t>(value));
            else
                sawZero = true;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // A zero says that no issue was chosen, so it must not turn into -1. Without the flag, "0" and
    // an empty text would look alike here, as both leave the list empty.
    if (issues.empty() && !sawZero)
        issues.push_back(-1);
    return issues;
}

// The first variable that is set and not empty decides. The first one is used as it stands, while
// XDG_CONFIG_HOME gets the program's subfolder: "/cfg" becomes "/cfg/quovella". Without either,
// the folder lies in .config below HOME. The result has no trailing slash; the caller adds it.
std::string CTxPS::ImportWizardFolder()
{
    if (const char* dir = std::getenv("QUOVELLA_WINDOWS_DIR"); dir && *dir)
        return dir;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::string(config) + "/quovella";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/quovella";
}

std::span<const PrintSetupField<CTxPS>> CTxPS::Fields()
{
    using S = CTxPS;
    // Holds the rows of this class alone; the base members go through CBasePS::Fields, so a member
    // belongs in one of the two tables. Rows with kNotCopied and kNotCompared together are saved
    // and loaded but ignored by Assign and IsEqual.
    static const PrintSetupField<S> kFields[] = {
        Number("TranscriptColumns", &S::nTranscriptColumns),
        Number("TranscriptRows", &S::nTranscriptRows),
        // The last retrospective choice is remembered, but two setups that
        // differ only in it look the same.
        Number("RetroSel", &S::nRetroSel, kNotCompared),
        Number("PageLayoutOrder", &S::nPageLayoutOrder),
        // Also stored as "TimestampMode" once, the same value to the store,
        // which matches names without regard to case.
        Number("TimeStampMode", &S::nTimeStampMode),
        Number("MarginTimeStamps", &S::nMarginTimeStamps),
        Number("AppendWordIndex", &S::nAppendWordIndex),
        Number("StartFullSized", &S::nStartFullSized, kCopiedAndCompared, "FirstPageFullSize"),
        Number("EndFullSized", &S::nEndFullSized),
        Number("NotesMode", &S::nNotesMode),
        Number("CentreNotesColumn", &S::nCentreNotesColumn),
        Number("ExpandBy", &S::nExpandBy),
        Flag("UseSpacing", &S::bUseSpacing),
        Number("DoubleSpacing", &S::nDoubleSpacing),
        Number("FullPageHeight", &S::nFullPageHeight),
        Number("NoHdrFirstPage", &S::nNoHdrFirstPage),
        Number("MarginLineNums", &S::nMarginLineNums),
        Number("LineToTextSpaces", &S::nLineToTextSpaces),
        Number("PrintPitch", &S::nPrintPitch),
        Font("CondensedFont", &S::szCondensedFont),
        Number("CondensedPageNum", &S::nCondensedPageNum),
        Number("CondensedPageRange", &S::nCondensedPageRange),
        Number("TextBold", &S::nTextBold),
        Number("PrintUniqueID", &S::nPrintUniqueID),
        Number("PrintSigDetails", &S::nPrintSigDetails),
        Number("AnnotColorPrint", &S::nAnnotColorPrint),
        Number("ActiveIssuesOnly", &S::nActiveIssuesOnly),
        // The annotation choices of one printout: stored, never carried to
        // another setup nor part of its look.
        Number("PrintQuickmarks", &S::nPrintQuickmarks, kNotCopied | kNotCompared),
        Number("IncludeNoIssues", &S::nIncludeNoIssues, kNotCopied | kNotCompared),
        Number("AnnotPrintMode", &S::nAnnotPrintMode, kNotCopied | kNotCompared),
        Number("DisplayAnnotationsInFooter", &S::nDisplayAnnotationsInFooter, kNotCopied | kNotCompared),
        Issues("SelectedIssues", &S::selectedIssues, kNotCopied | kNotCompared | kCaseKey),
        Flag("SelectAllIssues", &S::bSelectAllIssues, kNotCopied | kNotCompared | kCaseKey),
        Number("FirstPageLineNumber", &S::nFirstPageLineNumber),
        Number("LastPagesLineNumber", &S::nLastPagesLineNumber),
        Flag("LineNumberParens", &S::bLineNumberParens),
        Flag("SpeakerBolding", &S::bSpeakerBolding),
        Font("TimeStampFont", &S::szTimeStampFont),
        Number("TimeStampPitch", &S::nTimeStampPitch),
        Number("TimeStampBold", &S::nTimeStampBold),
        Font("AlternateFont", &S::szAlternateFont),
        Number("AlternatePitch", &S::nAlternatePitch),
        Number("AlternateBold", &S::nAlternateBold),
        Font("LineNumberFont", &S::szLineNumberFont),
        Number("LineNumberPitch", &S::nLineNumberPitch),
        Number("LineNumberBold", &S::nLineNumberBold),
        Number("WhichCondensed", &S::nWhichCondensed),
        Flag("PrintSigImage", &S::bPrintSigImage),
        Flag("PrintSeal", &S::bPrintSeal),
        Number("StartAlternate", &S::nStartAlternate),
        Number("EndAlternate", &S::nEndAlternate),
        // Derived when loading (from the mode, from the import wizard's
        // file); carried in the transcript copy.
        Number(nullptr, &S::nHasTimeStamps),
        Number(nullptr, &S::nImportWizardSettings),
    };
    return kFields;
}

bool CTxPS::Save(const char* location)
{
    // Opened before the base class saves, so that base values and transcript values form one unit.
    // When the base answers false, for instance for a read-only setup, the function leaves without
    // a commit.
    SettingsBatch batch;
    if (!CBasePS::Save(location))
        return false;
    SaveFields(Fields());
    return batch.Commit();
}

bool CTxPS::Load(const char* location)
{
    CBasePS::Load(location);
    LoadFields(Fields());
    // A full-size setup prints one page per sheet; a condensed one at least
    // two columns.
    if (nCondensed) {
        // Raises 0, 1 or 2 to 2 and keeps larger counts: a stored 4 stays 4. The row count of a
        // condensed setup is left as loaded.
        if (nTranscriptColumns < 3)
            nTranscriptColumns = 2;
    } else {
        // Replaces whatever the store held, so stored counts have no effect on a full-size setup.
        nTranscriptColumns = 1;
        nTranscriptRows = 1;
    }
    // Follows from the mode, where -1 alone means no time stamps. It has to come after LoadFields,
    // which brings in the mode.
    nHasTimeStamps = nTimeStampMode != -1 ? 1 : 0;
    // The presence of the file sets the mark. When the file is absent the member keeps its earlier
    // value, such as one read from a transcript copy.
    if (pathfs::PathExists(NativePath::FromNative(ImportWizardFolder() + "/" + kImportWizardFile)))
        nImportWizardSettings = 1;
    return true;
}

void CTxPS::Assign(const CTxPS& other)
{
    if (&other == this)
        return;
    // The base part runs first and brings the header and footer texts along; the copy below then
    // handles this class's rows. The target keeps its own annotation choices and selected issues.
    CBasePS::Assign(other);
    CopyFields(*this, other, Fields());
}

bool CTxPS::IsEqual(const CTxPS& other) const
{
    return CBasePS::IsEqual(other) && EqualFields(*this, other, Fields());
}

bool CTxPS::ReadFromTranscript(CTXAuxReader& r)
{
    // The stored condensed flag is read past: the flag names the key the
    // setup saves under, so a copy marked the other way would overwrite the
    // other transcript setup of the theme.
    const int32_t condensed = nCondensed;
    const bool read = ReadBaseRecord(r);
    // Put back before the result is tested, so that a read that fails halfway cannot leave the
    // foreign flag behind either.
    nCondensed = condensed;
    if (!read)
        return false;
    r.SetField("transcript print setup");
    // The sequence must mirror WriteToTranscript, including the one-byte flags between the
    // numbers. nRetroSel, the annotation choices and the selected issues are not part of it and
    // keep their values.
    if (!ReadInts(r, {&nTranscriptColumns, &nTranscriptRows}) ||
        !ReadInts(r, {&nPageLayoutOrder, &nHasTimeStamps, &nTimeStampMode, &nMarginTimeStamps, &nAppendWordIndex,
                      &nLineToTextSpaces, &nWhichCondensed, &nStartFullSized, &nEndFullSized, &nNotesMode,
                      &nCentreNotesColumn, &nImportWizardSettings, &nExpandBy, &nDoubleSpacing, &nFullPageHeight}) ||
        !ReadFlag(r, bUseSpacing) ||
        !ReadInts(r, {&nNoHdrFirstPage, &nMarginLineNums, &nFirstPageLineNumber, &nLastPagesLineNumber}) ||
        !ReadFlag(r, bLineNumberParens) || !ReadFlag(r, bSpeakerBolding) || !ReadInts(r, {&nPrintPitch}))
        return false;
    r.SetField("transcript print setup fonts");
    if (!ReadFont(r, szCondensedFont) || !ReadFont(r, szTimeStampFont) ||
        !ReadInts(r, {&nTimeStampPitch, &nTimeStampBold}) || !ReadFont(r, szAlternateFont) ||
        !ReadInts(r, {&nAlternatePitch, &nAlternateBold}) || !ReadFont(r, szLineNumberFont) ||
        !ReadInts(r, {&nLineNumberPitch, &nLineNumberBold}))
        return false;
    r.SetField("transcript print setup pages");
    if (!ReadInts(r, {&nStartAlternate, &nEndAlternate}) ||
        !ReadInts(r, {&nCondensedPageNum, &nCondensedPageRange, &nTextBold}))
        return false;
    // The same two members stored again: the last copies win, as they always
    // held the same values.
    if (!ReadInts(r, {&nCondensedPageNum, &nCondensedPageRange, &nCondensedPageNum, &nCondensedPageRange,
                      &nCondensedPageNum}))
        return false;
    r.SetField("transcript print setup signatures");
    if (!ReadInts(r, {&nPrintUniqueID, &nPrintSigDetails}) || !ReadFlag(r, bPrintSigImage) ||
        !ReadFlag(r, bPrintSeal) || !ReadInts(r, {&nAnnotColorPrint, &nActiveIssuesOnly}))
        return false;
    // The stored mark was read to move past its place in the stream; the mode decides, as it does
    // in Load. A copy holding a mark of 1 with a mode of -1 ends up with 0.
    nHasTimeStamps = nTimeStampMode != -1 ? 1 : 0;
    return true;
}

bool CTxPS::WriteToTranscript(CTXAuxWriter& w) const
{
    // Worked out from the mode because the member may be out of date when the mode was changed
    // after loading, and this const function cannot refresh it.
    const int32_t hasTimeStamps = nTimeStampMode != -1 ? 1 : 0;
    return WriteBaseRecord(w) && WriteInts(w, {nTranscriptColumns, nTranscriptRows}) &&
           WriteInts(w, {nPageLayoutOrder, hasTimeStamps, nTimeStampMode, nMarginTimeStamps, nAppendWordIndex,
                         nLineToTextSpaces, nWhichCondensed, nStartFullSized, nEndFullSized, nNotesMode,
                         nCentreNotesColumn, nImportWizardSettings, nExpandBy, nDoubleSpacing, nFullPageHeight}) &&
           w.WriteU8(bUseSpacing ? 1 : 0) &&
           WriteInts(w, {nNoHdrFirstPage, nMarginLineNums, nFirstPageLineNumber, nLastPagesLineNumber}) &&
           w.WriteU8(bLineNumberParens ? 1 : 0) && w.WriteU8(bSpeakerBolding ? 1 : 0) &&
           WriteInts(w, {nPrintPitch}) && WriteFont(w, szCondensedFont) && WriteFont(w, szTimeStampFont) &&
           WriteInts(w, {nTimeStampPitch, nTimeStampBold}) && WriteFont(w, szAlternateFont) &&
           WriteInts(w, {nAlternatePitch, nAlternateBold}) && WriteFont(w, szLineNumberFont) &&
           WriteInts(w, {nLineNumberPitch, nLineNumberBold}) && WriteInts(w, {nStartAlternate, nEndAlternate}) &&
           WriteInts(w, {nCondensedPageNum, nCondensedPageRange, nTextBold}) &&
           WriteInts(w, {nCondensedPageNum, nCondensedPageRange, nCondensedPageNum, nCondensedPageRange,
                         nCondensedPageNum}) &&
           WriteInts(w, {nPrintUniqueID, nPrintSigDetails}) && w.WriteU8(bPrintSigImage ? 1 : 0) &&
           w.WriteU8(bPrintSeal ? 1 : 0) && WriteInts(w, {nAnnotColorPrint, nActiveIssuesOnly});
}

CPleadingPS::CPleadingPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName, bool condensed)
    : CTxPS(hdrFtr, name, subName, condensed)
{
}

CDocumentPS::CDocumentPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName, bool condensed)
    : CTxPS(hdrFtr, name, subName, condensed)
{
}

CResearchPS::CResearchPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName, bool condensed)
    : CTxPS(hdrFtr, name, subName, condensed)
{
    // Default for a missing PageNumPos. The value is not in the transcript record, so reading a
    // copy leaves it at -1 as well.
    nPageNumPos = -1;
}

// ---- word index setups ------------------------------------------------------

CWordIndexPS::CWordIndexPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CBasePS(hdrFtr, name, subName)
{
    // Has no key in the store, so loading from there keeps it true; the base record of a
    // transcript copy can change it.
    bWordIndexUsesFullSizeFont = true;
}

CWordIndexPS::~CWordIndexPS() = default;

std::span<const PrintSetupField<CWordIndexPS>> CWordIndexPS::Fields()
{
    using S = CWordIndexPS;
    // The dictionary setup fills the same members under other key names, so a change to the
    // members here usually concerns CDictionaryPS::Fields too.
    static const PrintSetupField<S> kFields[] = {
        Number("WordIndexColumnCount", &S::nColumns),
        Number("WordIndexPageNumbering", &S::nPageNumbering),
        Flag("WordIndexIncludeHits", &S::bIncludeHits),
        Flag("WordIndexWordsSeparate", &S::bWordsSeparate),
        // Only what a transcript's copy says of itself.
        Flag(nullptr, &S::bTranscriptFlag, kNotCopied | kNotCompared),
    };
    return kFields;
}

bool CWordIndexPS::Save(const char* location)
{
    // The outer batch joins the base values and the word index values, so that they are kept or
    // dropped together.
    SettingsBatch batch;
    if (!CBasePS::Save(location))
        return false;
    SaveFields(Fields());
    return batch.Commit();
}

bool CWordIndexPS::Load(const char* location)
{
    CBasePS::Load(location);
    LoadFields(Fields());
    return true;
}

void CWordIndexPS::Assign(const CWordIndexPS& other)
{
    if (&other == this)
        return;
    CBasePS::Assign(other);
    CopyFields(*this, other, Fields());
}

bool CWordIndexPS::IsEqual(const CWordIndexPS& other) const
{
    return CBasePS::IsEqual(other) && EqualFields(*this, other, Fields());
}

bool CWordIndexPS::ReadFromTranscript(CTXAuxReader& r)
{
    // The three flags follow the two numbers as single bytes. bTranscriptFlag comes last and
    // reaches the object by this way, since it has no key and Assign skips it.
    if (!ReadBaseRecord(r))
        return false;
    r.SetField("word index print setup");
    return ReadInts(r, {&nColumns, &nPageNumbering}) && ReadFlag(r, bIncludeHits) && ReadFlag(r, bWordsSeparate) &&
           ReadFlag(r, bTranscriptFlag);
}

bool CWordIndexPS::WriteToTranscript(CTXAuxWriter& w) const
{
    return WriteBaseRecord(w) && WriteInts(w, {nColumns, nPageNumbering}) && w.WriteU8(bIncludeHits ? 1 : 0) &&
           w.WriteU8(bWordsSeparate ? 1 : 0) && w.WriteU8(bTranscriptFlag ? 1 : 0);
}

CDictionaryPS::CDictionaryPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CWordIndexPS(hdrFtr, name, subName)
{
    // Defaults for a dictionary with no stored font; the shared keys FullSizedFont and
    // FullSizedPitch replace them when present.
    szFullSizedFont = "Times New Roman";
    nFullSizedPitch = 10;
}

CDictionaryPS::~CDictionaryPS() = default;

std::span<const PrintSetupField<CWordIndexPS>> CDictionaryPS::Fields()
{
    using S = CWordIndexPS;
    // Column count and page numbering use names of their own. The two word index choices have no
    // key here, so they are neither saved nor loaded and keep the values they have in memory.
    static const PrintSetupField<S> kFields[] = {
        Number("DictionaryColumnCount", &S::nColumns),
        Number("DictionaryPageNumbering", &S::nPageNumbering),
        Flag(nullptr, &S::bIncludeHits),
        Flag(nullptr, &S::bWordsSeparate),
        Flag(nullptr, &S::bTranscriptFlag, kNotCopied | kNotCompared),
    };
    return kFields;
}

bool CDictionaryPS::Save(const char* location)
{
    SettingsBatch batch;
    // Calls CBasePS directly and passes over CWordIndexPS::Save, which would write the WordIndex
    // names as well. Load skips that class in the same way, so the two stay in step.
    if (!CBasePS::Save(location))
        return false;
    SaveFields(Fields());
    return batch.Commit();
}

bool CDictionaryPS::Load(const char* location)
{
    CBasePS::Load(location);
    LoadFields(Fields());
    return true;
}
