#include "transcript/themes/printsetup.h"

#include "transcript/auxstream.h"
#include "util/nativepath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

uint32_t U(int32_t v)
{
    return static_cast<uint32_t>(v);
}

bool ReadInts(CTXAuxReader& r, std::initializer_list<int32_t*> values)
{
    for (int32_t* v : values) {
        if (!r.ReadI32(*v))
            return false;
    }
    return true;
}

bool WriteInts(CTXAuxWriter& w, std::initializer_list<int32_t> values)
{
    for (int32_t v : values) {
        if (!w.WriteU32(U(v)))
            return false;
    }
    return true;
}

bool ReadFlag(CTXAuxReader& r, bool& flag)
{
    uint8_t byte = 0;
    if (!r.ReadU8(byte))
        return false;
    flag = byte != 0;
    return true;
}

}  // namespace

// ---- adjustments ------------------------------------------------------------

float CDocItemAdjustment::GetUnitFactor() const
{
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

CBasePS::CBasePS(const CBasePS& other) = default;
CBasePS::~CBasePS() = default;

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

bool CBasePS::SetReadOnly(bool readOnly)
{
    bReadOnly = readOnly;
    return bReadOnly;
}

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
    adjustments[CDocItemAdjustment::kNotarySeal] =
        std::make_shared<CNotarySealAdjustment>(h, v, units, adjustText, forceRight);
}

std::shared_ptr<CDocItemAdjustment> CBasePS::GetAdjustment(int itemType) const
{
    const auto it = adjustments.find(itemType);
    return it == adjustments.end() ? nullptr : it->second;
}

void CBasePS::GetFont(const char* name, std::string& font)
{
    const std::string current = font;
    GetString(name, font, current.c_str(), kFontField - 1);
}

bool CBasePS::Save(const char* location)
{
    if (bReadOnly)
        return false;
    CRgsObject::Save(location);
    WriteInt("ExternalBorder", nExternalBorder);
    WriteInt("InternalBorder", nInternalBorder);
    WriteInt("ExternalShadow", nExternalShadow);
    WriteInt("BorderLeft", nBorderLeft);
    WriteInt("BorderRight", nBorderRight);
    WriteInt("BorderTop", nBorderTop);
    WriteInt("BorderBottom", nBorderBottom);
    WriteInt("BorderCover", nBorderCover);
    WriteInt("BorderBody", nBorderBody);
    WriteInt("LeftMargin", nLeftMargin);
    WriteInt("RightMargin", nRightMargin);
    WriteInt("TopMargin", nTopMargin);
    WriteInt("BottomMargin", nBottomMargin);
    WriteString("FullSizedFont", szFullSizedFont);
    WriteInt("FullSizedPitch", nFullSizedPitch);
    WriteInt("FullSizedBold", nFullSizedBold);
    WriteString("WordIndexFont", szWordIndexFont);
    WriteInt("WordIndexPitch", nWordIndexPitch);
    WriteInt("WordIndexBold", nWordIndexBold);
    WriteString("HdrFtrFont", szHdrFtrFont);
    WriteInt("HdrFtrPitch", nHdrFtrPitch);
    WriteInt("HdrFtrBold", nHdrFtrBold);
    WriteInt("HdrFtrPadding", nHdrFtrPadding);
    WriteInt("NoCoverPagePrint", nNoCoverPagePrint);
    WriteInt("BlankDuplexAfterCover", nBlankDuplexAfterCover);
    WriteInt("PageNumSwapDuplex", nPageNumSwapDuplex);
    WriteInt("PageNumPage", nPageNumPage);
    WriteInt("PageNumPos", nPageNumPos);
    WriteInt("PageNumInsideHdrFtr", nPageNumInsideHdrFtr);
    WriteInt("PageNumInMargin", nPageNumInMargin);
    WriteInt("HdrOnCondensedPgs", nHdrOnCondensedPgs);
    WriteInt("PageNumberBrackets", bPageNumberBrackets ? 1 : 0);
    WriteString("PageNumberFont", szPageNumberFont);
    WriteInt("PageNumberPitch", nPageNumberPitch);
    WriteInt("PageNumberBold", nPageNumberBold);
    WriteInt("CondensedPagePos", nCondensedPagePos);
    WriteInt("PageRangePos", nPageRangePos);
    WriteInt("PageOrderPos", nPageOrderPos);
    WriteInt("ZoomPercent", nZoomPercent);
    WriteInt("ZoomScale", nZoomScale);
    WriteInt("IsBestFit", bIsBestFit ? 1 : 0);
    return true;
}

bool CBasePS::Load(const char* location)
{
    CRgsObject::Load(location);
    LoadAdjustments();
    GetInt("ExternalBorder", nExternalBorder, nExternalBorder);
    GetInt("InternalBorder", nInternalBorder, nInternalBorder);
    GetInt("ExternalShadow", nExternalShadow, nExternalShadow);
    GetInt("BorderLeft", nBorderLeft, nBorderLeft);
    GetInt("BorderRight", nBorderRight, nBorderRight);
    GetInt("BorderTop", nBorderTop, nBorderTop);
    GetInt("BorderBottom", nBorderBottom, nBorderBottom);
    GetInt("BorderCover", nBorderCover, nBorderCover);
    GetInt("BorderBody", nBorderBody, nBorderBody);
    GetInt("LeftMargin", nLeftMargin, nLeftMargin);
    GetInt("RightMargin", nRightMargin, nRightMargin);
    GetInt("TopMargin", nTopMargin, nTopMargin);
    GetInt("BottomMargin", nBottomMargin, nBottomMargin);
    GetFont("FullSizedFont", szFullSizedFont);
    GetInt("FullSizedPitch", nFullSizedPitch, nFullSizedPitch);
    GetInt("FullSizedBold", nFullSizedBold, nFullSizedBold);
    GetFont("WordIndexFont", szWordIndexFont);
    GetInt("WordIndexPitch", nWordIndexPitch, nWordIndexPitch);
    GetInt("WordIndexBold", nWordIndexBold, nWordIndexBold);
    GetInt("NoCoverPagePrint", nNoCoverPagePrint, nNoCoverPagePrint);
    GetInt("BlankDuplexAfterCover", nBlankDuplexAfterCover, nBlankDuplexAfterCover);
    GetFont("HdrFtrFont", szHdrFtrFont);
    GetInt("HdrFtrPitch", nHdrFtrPitch, nHdrFtrPitch);
    GetInt("HdrFtrBold", nHdrFtrBold, nHdrFtrBold);
    GetInt("HdrFtrPadding", nHdrFtrPadding, nHdrFtrPadding);
    GetInt("PageNumSwapDuplex", nPageNumSwapDuplex, nPageNumSwapDuplex);
    GetInt("PageNumPage", nPageNumPage, nPageNumPage);
    GetInt("PageNumPos", nPageNumPos, nPageNumPos);
    GetInt("PageNumInsideHdrFtr", nPageNumInsideHdrFtr, nPageNumInsideHdrFtr);
    GetInt("PageNumInMargin", nPageNumInMargin, nPageNumInMargin);
    GetInt("HdrOnCondensedPgs", nHdrOnCondensedPgs, nHdrOnCondensedPgs);
    GetInt("CondensedPagePos", nCondensedPagePos, nCondensedPagePos);
    GetInt("PageRangePos", nPageRangePos, nPageRangePos);
    GetInt("PageOrderPos", nPageOrderPos, nPageOrderPos);
    GetBool("PageNumberBrackets", bPageNumberBrackets, bPageNumberBrackets);
    GetFont("PageNumberFont", szPageNumberFont);
    GetInt("PageNumberPitch", nPageNumberPitch, nPageNumberPitch);
    GetInt("PageNumberBold", nPageNumberBold, nPageNumberBold);
    GetInt("ZoomPercent", nZoomPercent, nZoomPercent);
    GetInt("ZoomScale", nZoomScale, nZoomScale);
    GetBool("IsBestFit", bIsBestFit, bIsBestFit);
    return true;
}

void CBasePS::Assign(const CBasePS& other)
{
    // The target keeps its own key.
    if (&other == this)
        return;
    nInternalBorder = other.nInternalBorder;
    nExternalBorder = other.nExternalBorder;
    nExternalShadow = other.nExternalShadow;
    nBorderLeft = other.nBorderLeft;
    nBorderRight = other.nBorderRight;
    nBorderTop = other.nBorderTop;
    nBorderBottom = other.nBorderBottom;
    nBorderCover = other.nBorderCover;
    nBorderBody = other.nBorderBody;
    nLeftMargin = other.nLeftMargin;
    nTopMargin = other.nTopMargin;
    nRightMargin = other.nRightMargin;
    nBottomMargin = other.nBottomMargin;
    nPageNumPos = other.nPageNumPos;
    nCondensedPagePos = other.nCondensedPagePos;
    nPageRangePos = other.nPageRangePos;
    nPageOrderPos = other.nPageOrderPos;
    szFullSizedFont = other.szFullSizedFont;
    nFullSizedPitch = other.nFullSizedPitch;
    nFullSizedBold = other.nFullSizedBold;
    szWordIndexFont = other.szWordIndexFont;
    nWordIndexPitch = other.nWordIndexPitch;
    nWordIndexBold = other.nWordIndexBold;
    szPageNumberFont = other.szPageNumberFont;
    nPageNumberPitch = other.nPageNumberPitch;
    nPageNumberBold = other.nPageNumberBold;
    szHdrFtrFont = other.szHdrFtrFont;
    nHdrFtrPitch = other.nHdrFtrPitch;
    nHdrFtrBold = other.nHdrFtrBold;
    nHdrFtrPadding = other.nHdrFtrPadding;
    nHdrOnCondensedPgs = other.nHdrOnCondensedPgs;
    nNoCoverPagePrint = other.nNoCoverPagePrint;
    nBlankDuplexAfterCover = other.nBlankDuplexAfterCover;
    nPageNumSwapDuplex = other.nPageNumSwapDuplex;
    nPageNumPage = other.nPageNumPage;
    nPageNumInMargin = other.nPageNumInMargin;
    nFurtherValue = other.nFurtherValue;
    nPageNumInsideHdrFtr = other.nPageNumInsideHdrFtr;
    bPageNumberBrackets = other.bPageNumberBrackets;
    m_hdrFtr.Assign(other.m_hdrFtr);
    nValue1 = other.nValue1;
    nValue2 = other.nValue2;
    nValue3 = other.nValue3;
    nCondensed = other.nCondensed;
    bWordIndexUsesFullSizeFont = other.bWordIndexUsesFullSizeFont;
    szCasePrefix = other.szCasePrefix;
    nZoomPercent = other.nZoomPercent;
    bIsBestFit = other.bIsBestFit;
}

bool CBasePS::IsEqual(const CBasePS& other) const
{
    return nInternalBorder == other.nInternalBorder && nExternalBorder == other.nExternalBorder &&
           nExternalShadow == other.nExternalShadow && nBorderLeft == other.nBorderLeft &&
           nBorderRight == other.nBorderRight && nBorderTop == other.nBorderTop &&
           nBorderBottom == other.nBorderBottom && nBorderCover == other.nBorderCover &&
           nBorderBody == other.nBorderBody && nLeftMargin == other.nLeftMargin && nTopMargin == other.nTopMargin &&
           nRightMargin == other.nRightMargin && nBottomMargin == other.nBottomMargin &&
           nPageNumPos == other.nPageNumPos && nCondensedPagePos == other.nCondensedPagePos &&
           nPageRangePos == other.nPageRangePos && nPageOrderPos == other.nPageOrderPos &&
           EqualNoCase(szFullSizedFont, other.szFullSizedFont) && nFullSizedPitch == other.nFullSizedPitch &&
           nFullSizedBold == other.nFullSizedBold && EqualNoCase(szWordIndexFont, other.szWordIndexFont) &&
           nWordIndexPitch == other.nWordIndexPitch && nWordIndexBold == other.nWordIndexBold &&
           EqualNoCase(szPageNumberFont, other.szPageNumberFont) && nPageNumberPitch == other.nPageNumberPitch &&
           nPageNumberBold == other.nPageNumberBold && EqualNoCase(szHdrFtrFont, other.szHdrFtrFont) &&
           nHdrFtrPitch == other.nHdrFtrPitch && nHdrFtrBold == other.nHdrFtrBold &&
           nHdrFtrPadding == other.nHdrFtrPadding && nHdrOnCondensedPgs == other.nHdrOnCondensedPgs &&
           nNoCoverPagePrint == other.nNoCoverPagePrint && nBlankDuplexAfterCover == other.nBlankDuplexAfterCover &&
           nPageNumSwapDuplex == other.nPageNumSwapDuplex && nPageNumPage == other.nPageNumPage &&
           nPageNumInMargin == other.nPageNumInMargin && nFurtherValue == other.nFurtherValue &&
           nPageNumInsideHdrFtr == other.nPageNumInsideHdrFtr && bPageNumberBrackets == other.bPageNumberBrackets &&
           nValue1 == other.nValue1 && nValue2 == other.nValue2 && nValue3 == other.nValue3 &&
           nCondensed == other.nCondensed && bWordIndexUsesFullSizeFont == other.bWordIndexUsesFullSizeFont &&
           nZoomPercent == other.nZoomPercent && nZoomScale == other.nZoomScale && bIsBestFit == other.bIsBestFit &&
           m_hdrFtr.IsSameAs(other.m_hdrFtr);
}

// ---- the transcript copy ------------------------------------------------------

bool CBasePS::ReadFont(CTXAuxReader& r, std::string& font)
{
    int16_t length = 0;
    if (!r.ReadI16(length))
        return false;
    if (length < 0)
        return r.Fail("negative font name length");
    // The field holds kFontField - 1 characters and its terminating zero;
    // the rest of a longer name is skipped.
    const uint32_t keep = std::min<uint32_t>(static_cast<uint32_t>(length), kFontField - 1);
    char buffer[kFontField] = {};
    if (!r.ReadBytes(buffer, keep) || !r.Skip(static_cast<uint64_t>(length) - keep))
        return false;
    font.assign(buffer, keep);
    const size_t zero = font.find('\0');
    if (zero != std::string::npos)
        font.resize(zero);
    return true;
}

bool CBasePS::WriteFont(CTXAuxWriter& w, const std::string& font)
{
    return w.WriteText(font, kFontField - 1);
}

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
    int32_t usesFullSize = 0;
    if (!r.ReadI32(usesFullSize))
        return false;
    bWordIndexUsesFullSizeFont = usesFullSize != 0;
    return true;
}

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
    nPageNumInMargin = 0;
    nFurtherValue = 1;
    nCondensed = condensed ? 1 : 0;
    nTranscriptColumns = condensed ? 2 : 1;
    nTranscriptRows = condensed ? 2 : 1;
}

CTxPS::CTxPS(const CTxPS& other) = default;
CTxPS::~CTxPS() = default;

void CTxPS::UpgradeValues() {}

std::string CTxPS::FormatIssueList(const std::vector<int32_t>& issues)
{
    if (issues.empty())
        return "0";
    std::string text;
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

std::vector<int32_t> CTxPS::ParseIssueList(const std::string& text)
{
    std::vector<int32_t> issues;
    bool sawZero = false;
    size_t start = 0;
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
    if (issues.empty() && !sawZero)
        issues.push_back(-1);
    return issues;
}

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

void CTxPS::SaveCaseValues()
{
    szOverrideKeyName = CaseKeyName();
    WriteString("SelectedIssues", FormatIssueList(selectedIssues));
    WriteInt("SelectAllIssues", bSelectAllIssues ? 1 : 0);
    szOverrideKeyName.clear();
}

void CTxPS::LoadCaseValues()
{
    szOverrideKeyName = CaseKeyName();
    std::string text;
    GetString("SelectedIssues", text, "", 255);
    GetBool("SelectAllIssues", bSelectAllIssues, bSelectAllIssues);
    selectedIssues = ParseIssueList(text);
    szOverrideKeyName.clear();
}

bool CTxPS::Save(const char* location)
{
    if (!CBasePS::Save(location))
        return false;
    WriteInt("TranscriptColumns", nTranscriptColumns);
    WriteInt("TranscriptRows", nTranscriptRows);
    WriteInt("RetroSel", nRetroSel);
    WriteInt("PageLayoutOrder", nPageLayoutOrder);
    WriteInt("TimeStampMode", nTimeStampMode);
    WriteInt("MarginTimeStamps", nMarginTimeStamps);
    WriteInt("AppendWordIndex", nAppendWordIndex);
    WriteInt("StartFullSized", nStartFullSized);
    WriteInt("EndFullSized", nEndFullSized);
    WriteInt("NotesMode", nNotesMode);
    WriteInt("CentreNotesColumn", nCentreNotesColumn);
    WriteInt("ExpandBy", nExpandBy);
    WriteInt("UseSpacing", bUseSpacing ? 1 : 0);
    WriteInt("DoubleSpacing", nDoubleSpacing);
    WriteInt("FullPageHeight", nFullPageHeight);
    WriteInt("NoHdrFirstPage", nNoHdrFirstPage);
    WriteInt("MarginLineNums", nMarginLineNums);
    WriteInt("LineToTextSpaces", nLineToTextSpaces);
    WriteInt("PrintPitch", nPrintPitch);
    WriteString("CondensedFont", szCondensedFont);
    WriteInt("CondensedPageNum", nCondensedPageNum);
    WriteInt("CondensedPageRange", nCondensedPageRange);
    WriteInt("TextBold", nTextBold);
    WriteInt("PrintUniqueID", nPrintUniqueID);
    WriteInt("PrintSigDetails", nPrintSigDetails);
    WriteInt("AnnotColorPrint", nAnnotColorPrint);
    WriteInt("ActiveIssuesOnly", nActiveIssuesOnly);
    WriteInt("PrintQuickmarks", nPrintQuickmarks);
    WriteInt("IncludeNoIssues", nIncludeNoIssues);
    WriteInt("AnnotPrintMode", nAnnotPrintMode);
    WriteInt("DisplayAnnotationsInFooter", nDisplayAnnotationsInFooter);
    SaveCaseValues();
    WriteInt("TimestampMode", nTimeStampMode);
    WriteInt("FirstPageLineNumber", nFirstPageLineNumber);
    WriteInt("LastPagesLineNumber", nLastPagesLineNumber);
    WriteInt("LineNumberParens", bLineNumberParens ? 1 : 0);
    WriteInt("SpeakerBolding", bSpeakerBolding ? 1 : 0);
    WriteString("TimeStampFont", szTimeStampFont);
    WriteInt("TimeStampPitch", nTimeStampPitch);
    WriteInt("TimeStampBold", nTimeStampBold);
    WriteString("AlternateFont", szAlternateFont);
    WriteInt("AlternatePitch", nAlternatePitch);
    WriteInt("AlternateBold", nAlternateBold);
    WriteString("LineNumberFont", szLineNumberFont);
    WriteInt("LineNumberPitch", nLineNumberPitch);
    WriteInt("LineNumberBold", nLineNumberBold);
    WriteInt("WhichCondensed", nWhichCondensed);
    WriteInt("PrintSigImage", bPrintSigImage ? 1 : 0);
    WriteInt("PrintSeal", bPrintSeal ? 1 : 0);
    WriteInt("StartAlternate", nStartAlternate);
    WriteInt("EndAlternate", nEndAlternate);
    return true;
}

bool CTxPS::Load(const char* location)
{
    CBasePS::Load(location);
    GetInt("TranscriptColumns", nTranscriptColumns, nTranscriptColumns);
    if (nCondensed) {
        if (nTranscriptColumns < 3)
            nTranscriptColumns = 2;
    } else {
        nTranscriptColumns = 1;
    }
    GetInt("TranscriptRows", nTranscriptRows, nTranscriptRows);
    if (!nCondensed)
        nTranscriptRows = 1;
    GetInt("RetroSel", nRetroSel, nRetroSel);
    GetInt("PageLayoutOrder", nPageLayoutOrder, nPageLayoutOrder);
    GetInt("TimeStampMode", nTimeStampMode, nTimeStampMode);
    nHasTimeStamps = nTimeStampMode != -1 ? 1 : 0;
    GetInt("MarginTimeStamps", nMarginTimeStamps, nMarginTimeStamps);
    GetInt("AppendWordIndex", nAppendWordIndex, nAppendWordIndex);
    GetInt("FirstPageFullSize", nStartFullSized, nStartFullSized);
    GetInt("StartFullSized", nStartFullSized, nStartFullSized);
    GetInt("EndFullSized", nEndFullSized, nEndFullSized);
    GetInt("NotesMode", nNotesMode, nNotesMode);
    GetInt("CentreNotesColumn", nCentreNotesColumn, nCentreNotesColumn);
    GetInt("ExpandBy", nExpandBy, nExpandBy);
    {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(ImportWizardFolder()) / kImportWizardFile, ec))
            nImportWizardSettings = 1;
    }
    GetBool("UseSpacing", bUseSpacing, bUseSpacing);
    GetInt("DoubleSpacing", nDoubleSpacing, nDoubleSpacing);
    GetInt("FullPageHeight", nFullPageHeight, nFullPageHeight);
    GetInt("NoHdrFirstPage", nNoHdrFirstPage, nNoHdrFirstPage);
    GetInt("MarginLineNums", nMarginLineNums, nMarginLineNums);
    GetInt("LineToTextSpaces", nLineToTextSpaces, nLineToTextSpaces);
    GetInt("PrintPitch", nPrintPitch, nPrintPitch);
    GetFont("CondensedFont", szCondensedFont);
    GetInt("CondensedPageNum", nCondensedPageNum, nCondensedPageNum);
    GetInt("CondensedPageRange", nCondensedPageRange, nCondensedPageRange);
    GetInt("TextBold", nTextBold, nTextBold);
    GetInt("PrintUniqueID", nPrintUniqueID, nPrintUniqueID);
    GetInt("PrintSigDetails", nPrintSigDetails, nPrintSigDetails);
    GetInt("AnnotColorPrint", nAnnotColorPrint, nAnnotColorPrint);
    GetInt("ActiveIssuesOnly", nActiveIssuesOnly, nActiveIssuesOnly);
    GetInt("PrintQuickmarks", nPrintQuickmarks, nPrintQuickmarks);
    GetInt("IncludeNoIssues", nIncludeNoIssues, nIncludeNoIssues);
    GetInt("AnnotPrintMode", nAnnotPrintMode, nAnnotPrintMode);
    GetInt("DisplayAnnotationsInFooter", nDisplayAnnotationsInFooter, nDisplayAnnotationsInFooter);
    LoadCaseValues();
    GetInt("TimestampMode", nTimeStampMode, nTimeStampMode);
    GetInt("FirstPageLineNumber", nFirstPageLineNumber, nFirstPageLineNumber);
    GetInt("LastPagesLineNumber", nLastPagesLineNumber, nLastPagesLineNumber);
    GetBool("LineNumberParens", bLineNumberParens, bLineNumberParens);
    GetBool("SpeakerBolding", bSpeakerBolding, bSpeakerBolding);
    GetFont("TimeStampFont", szTimeStampFont);
    GetInt("TimeStampPitch", nTimeStampPitch, nTimeStampPitch);
    GetInt("TimeStampBold", nTimeStampBold, nTimeStampBold);
    GetFont("AlternateFont", szAlternateFont);
    GetInt("AlternatePitch", nAlternatePitch, nAlternatePitch);
    GetInt("AlternateBold", nAlternateBold, nAlternateBold);
    GetFont("LineNumberFont", szLineNumberFont);
    GetInt("LineNumberPitch", nLineNumberPitch, nLineNumberPitch);
    GetInt("LineNumberBold", nLineNumberBold, nLineNumberBold);
    GetInt("WhichCondensed", nWhichCondensed, nWhichCondensed);
    GetBool("PrintSigImage", bPrintSigImage, bPrintSigImage);
    GetBool("PrintSeal", bPrintSeal, bPrintSeal);
    GetInt("StartAlternate", nStartAlternate, nStartAlternate);
    GetInt("EndAlternate", nEndAlternate, nEndAlternate);
    return true;
}

void CTxPS::Assign(const CTxPS& other)
{
    if (&other == this)
        return;
    CBasePS::Assign(other);
    nCondensed = other.nCondensed;
    nTranscriptColumns = other.nTranscriptColumns;
    nTranscriptRows = other.nTranscriptRows;
    nRetroSel = other.nRetroSel;
    nPageLayoutOrder = other.nPageLayoutOrder;
    nHasTimeStamps = other.nHasTimeStamps;
    nTimeStampMode = other.nTimeStampMode;
    nMarginTimeStamps = other.nMarginTimeStamps;
    nAppendWordIndex = other.nAppendWordIndex;
    nLineToTextSpaces = other.nLineToTextSpaces;
    nWhichCondensed = other.nWhichCondensed;
    nStartFullSized = other.nStartFullSized;
    nEndFullSized = other.nEndFullSized;
    nNotesMode = other.nNotesMode;
    nCentreNotesColumn = other.nCentreNotesColumn;
    nImportWizardSettings = other.nImportWizardSettings;
    nExpandBy = other.nExpandBy;
    nDoubleSpacing = other.nDoubleSpacing;
    nFullPageHeight = other.nFullPageHeight;
    bUseSpacing = other.bUseSpacing;
    nNoHdrFirstPage = other.nNoHdrFirstPage;
    nMarginLineNums = other.nMarginLineNums;
    nFirstPageLineNumber = other.nFirstPageLineNumber;
    nLastPagesLineNumber = other.nLastPagesLineNumber;
    bLineNumberParens = other.bLineNumberParens;
    bSpeakerBolding = other.bSpeakerBolding;
    nPrintPitch = other.nPrintPitch;
    szCondensedFont = other.szCondensedFont;
    szTimeStampFont = other.szTimeStampFont;
    nTimeStampPitch = other.nTimeStampPitch;
    nTimeStampBold = other.nTimeStampBold;
    szAlternateFont = other.szAlternateFont;
    nAlternatePitch = other.nAlternatePitch;
    nAlternateBold = other.nAlternateBold;
    szLineNumberFont = other.szLineNumberFont;
    nLineNumberPitch = other.nLineNumberPitch;
    nLineNumberBold = other.nLineNumberBold;
    nStartAlternate = other.nStartAlternate;
    nEndAlternate = other.nEndAlternate;
    nCondensedPageNum = other.nCondensedPageNum;
    nCondensedPageRange = other.nCondensedPageRange;
    nTextBold = other.nTextBold;
    nPrintUniqueID = other.nPrintUniqueID;
    nPrintSigDetails = other.nPrintSigDetails;
    bPrintSigImage = other.bPrintSigImage;
    bPrintSeal = other.bPrintSeal;
    nAnnotColorPrint = other.nAnnotColorPrint;
    nActiveIssuesOnly = other.nActiveIssuesOnly;
}

bool CTxPS::IsEqual(const CTxPS& other) const
{
    return CBasePS::IsEqual(other) && nTranscriptColumns == other.nTranscriptColumns &&
           nTranscriptRows == other.nTranscriptRows && nPageLayoutOrder == other.nPageLayoutOrder &&
           nHasTimeStamps == other.nHasTimeStamps && nTimeStampMode == other.nTimeStampMode &&
           nMarginTimeStamps == other.nMarginTimeStamps && nAppendWordIndex == other.nAppendWordIndex &&
           nLineToTextSpaces == other.nLineToTextSpaces && nWhichCondensed == other.nWhichCondensed &&
           nStartFullSized == other.nStartFullSized && nEndFullSized == other.nEndFullSized &&
           nNotesMode == other.nNotesMode && nCentreNotesColumn == other.nCentreNotesColumn &&
           nImportWizardSettings == other.nImportWizardSettings && nExpandBy == other.nExpandBy &&
           nDoubleSpacing == other.nDoubleSpacing && nFullPageHeight == other.nFullPageHeight &&
           bUseSpacing == other.bUseSpacing && nNoHdrFirstPage == other.nNoHdrFirstPage &&
           nMarginLineNums == other.nMarginLineNums && nFirstPageLineNumber == other.nFirstPageLineNumber &&
           nLastPagesLineNumber == other.nLastPagesLineNumber && bLineNumberParens == other.bLineNumberParens &&
           bSpeakerBolding == other.bSpeakerBolding && nPrintPitch == other.nPrintPitch &&
           EqualNoCase(szCondensedFont, other.szCondensedFont) && EqualNoCase(szTimeStampFont, other.szTimeStampFont) &&
           nTimeStampPitch == other.nTimeStampPitch && nTimeStampBold == other.nTimeStampBold &&
           EqualNoCase(szAlternateFont, other.szAlternateFont) && nAlternatePitch == other.nAlternatePitch &&
           nAlternateBold == other.nAlternateBold && EqualNoCase(szLineNumberFont, other.szLineNumberFont) &&
           nLineNumberPitch == other.nLineNumberPitch && nLineNumberBold == other.nLineNumberBold &&
           nStartAlternate == other.nStartAlternate && nEndAlternate == other.nEndAlternate &&
           nCondensedPageNum == other.nCondensedPageNum && nCondensedPageRange == other.nCondensedPageRange &&
           nTextBold == other.nTextBold && nPrintUniqueID == other.nPrintUniqueID &&
           nPrintSigDetails == other.nPrintSigDetails && bPrintSigImage == other.bPrintSigImage &&
           bPrintSeal == other.bPrintSeal && nAnnotColorPrint == other.nAnnotColorPrint &&
           nActiveIssuesOnly == other.nActiveIssuesOnly;
}

bool CTxPS::ReadFromTranscript(CTXAuxReader& r)
{
    // The stored condensed flag is read past: the flag names the key the
    // setup saves under, so a copy marked the other way would overwrite the
    // other transcript setup of the theme.
    const int32_t condensed = nCondensed;
    const bool read = ReadBaseRecord(r);
    nCondensed = condensed;
    if (!read)
        return false;
    r.SetField("transcript print setup");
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
    nHasTimeStamps = nTimeStampMode != -1 ? 1 : 0;
    return true;
}

bool CTxPS::WriteToTranscript(CTXAuxWriter& w) const
{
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
    nPageNumPos = -1;
}

// ---- word index setups ------------------------------------------------------

CWordIndexPS::CWordIndexPS(const CHdrFtr& hdrFtr, const std::string& name, const std::string& subName)
    : CBasePS(hdrFtr, name, subName)
{
    bWordIndexUsesFullSizeFont = true;
}

CWordIndexPS::~CWordIndexPS() = default;

bool CWordIndexPS::Save(const char* location)
{
    if (!CBasePS::Save(location))
        return false;
    WriteInt("WordIndexColumnCount", nColumns);
    WriteInt("WordIndexPageNumbering", nPageNumbering);
    WriteInt("WordIndexIncludeHits", bIncludeHits ? 1 : 0);
    WriteInt("WordIndexWordsSeparate", bWordsSeparate ? 1 : 0);
    return true;
}

bool CWordIndexPS::Load(const char* location)
{
    CBasePS::Load(location);
    GetInt("WordIndexColumnCount", nColumns, nColumns);
    GetInt("WordIndexPageNumbering", nPageNumbering, nPageNumbering);
    GetBool("WordIndexIncludeHits", bIncludeHits, bIncludeHits);
    GetBool("WordIndexWordsSeparate", bWordsSeparate, bWordsSeparate);
    return true;
}

void CWordIndexPS::Assign(const CWordIndexPS& other)
{
    if (&other == this)
        return;
    CBasePS::Assign(other);
    nColumns = other.nColumns;
    nPageNumbering = other.nPageNumbering;
    bIncludeHits = other.bIncludeHits;
    bWordsSeparate = other.bWordsSeparate;
    bWordIndexUsesFullSizeFont = other.bWordIndexUsesFullSizeFont;
}

bool CWordIndexPS::IsEqual(const CWordIndexPS& other) const
{
    return CBasePS::IsEqual(other) && bIncludeHits == other.bIncludeHits && bWordsSeparate == other.bWordsSeparate &&
           nColumns == other.nColumns && nPageNumbering == other.nPageNumbering;
}

bool CWordIndexPS::ReadFromTranscript(CTXAuxReader& r)
{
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
    szFullSizedFont = "Times New Roman";
    nFullSizedPitch = 10;
}

CDictionaryPS::~CDictionaryPS() = default;

bool CDictionaryPS::Save(const char* location)
{
    if (!CBasePS::Save(location))
        return false;
    WriteInt("DictionaryColumnCount", nColumns);
    WriteInt("DictionaryPageNumbering", nPageNumbering);
    return true;
}

bool CDictionaryPS::Load(const char* location)
{
    CBasePS::Load(location);
    GetInt("DictionaryColumnCount", nColumns, nColumns);
    GetInt("DictionaryPageNumbering", nPageNumbering, nPageNumbering);
    return true;
}
