#include "caselib/framework/options.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

}  // namespace

// ---- confirmations ----------------------------------------------------------

CConfirmationOptions::CConfirmationOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kConfirmation, callback)
{
}

OptionFields CConfirmationOptions::Fields()
{
    return {{"DeleteContentType", &DeleteContentType},     {"DeleteContentTypeYes", &DeleteContentTypeYes},
            {"DeleteAnno", &DeleteAnno},                   {"DeleteAnnoYes", &DeleteAnnoYes},
            {"Disconnect", &Disconnect},                   {"DisconnectYes", &DisconnectYes},
            {"PromptOffline", &PromptOffline},             {"PromptOfflineYes", &PromptOfflineYes},
            {"PromptNetwork", &PromptNetwork},             {"PromptNetworkYes", &PromptNetworkYes},
            {"DeleteTxSummaryItem", &DeleteTxSummaryItem}, {"DeleteTxSummaryItemYes", &DeleteTxSummaryItemYes}};
}

bool CConfirmationOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CConfirmationOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    return true;
}

bool CConfirmationOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

// ---- general ----------------------------------------------------------------

CGeneralOptionsCore::CGeneralOptionsCore(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kGeneral, callback)
{
    RememberState();
}

OptionFields CGeneralOptionsCore::Fields()
{
    return {{"ShowTranscriptDate", &ShowTranscriptDate},
            {"ShowDocumentDate", &ShowDocumentDate},
            {"ShowPleadingDate", &ShowPleadingDate},
            {"ShowResearchDate", &ShowResearchDate},
            {"AnnotationColor", SOptionField::Colour{&AnnotationColor}},
            {"QuickMarksColor", SOptionField::Colour{&QuickMarksColor}},
            {"ShowAutoTags", &ShowAutoTags},
            {"ShowAnnotations", &ShowAnnotations},
            {"ShowQuickMarks", &ShowQuickMarks},
            {"ShowMyAnnotOnly", &ShowMyAnnotOnly},
            {"ReportsHitsPerPage", &ReportsHitsPerPage},
            {"IssueNumbering", &IssueNumbering}};
}

void CGeneralOptionsCore::RememberState()
{
    m_last = {AnnotationColor, QuickMarksColor, ShowAutoTags, ShowAnnotations, ShowQuickMarks, ShowMyAnnotOnly};
}

bool CGeneralOptionsCore::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    RememberState();
    ReportsHitsPerPage = Clamp(ReportsHitsPerPage, kMinHitsPerPage, kMaxHitsPerPage);
    return true;
}

int32_t CGeneralOptionsCore::GetChangeMask() const
{
    int32_t mask = 0;
    if (AnnotationColor != m_last.annotationColor || QuickMarksColor != m_last.quickMarksColor)
        mask |= kColourChanged;
    if (ShowAutoTags != m_last.showAutoTags || ShowAnnotations != m_last.showAnnotations ||
        ShowQuickMarks != m_last.showQuickMarks || ShowMyAnnotOnly != m_last.showMyAnnotOnly)
        mask |= kDisplaySwitchChanged;
    return mask;
}

bool CGeneralOptionsCore::SaveAndNotify(bool notify)
{
    const int32_t mask = GetChangeMask();
    ReportsHitsPerPage = Clamp(ReportsHitsPerPage, kMinHitsPerPage, kMaxHitsPerPage);
    if (!WriteFields(Fields()))
        return false;
    RememberState();
    Notify(notify, mask);
    return true;
}

// ---- search -----------------------------------------------------------------

CSearchOptionsCore::CSearchOptionsCore(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kSearch, callback)
{
}

OptionFields CSearchOptionsCore::Fields()
{
    return {{"UpdateIndexAfterImportingFiles", &UpdateIndexAfterImportingFiles},
            {"UpdateIndexAfterUpdatingFiles", &UpdateIndexAfterUpdatingFiles},
            {"UpdateIndexAfterRealtimeDisconnect", &UpdateIndexAfterRealtimeDisconnect},
            {"UpdateIndexBeforeFullTextSearch", &UpdateIndexBeforeFullTextSearch},
            {"UpdateIndexBeforeClosingCase", &UpdateIndexBeforeClosingCase},
            {"AutoConflateReportHits", &AutoConflateReportHits},
            {"AutoConflateSearchHits", &AutoConflateSearchHits},
            {"UpdateIndexDuringRealtime", &UpdateIndexDuringRealtime}};
}

bool CSearchOptionsCore::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    return true;
}

bool CSearchOptionsCore::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

// ---- video ------------------------------------------------------------------

std::string GetDefaultVideoServer()
{
    const char* setting = std::getenv(kVideoServerSetting);
    return setting ? setting : "";
}

CVideoDataOptions::CVideoDataOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kVideo, callback), VideoURL(GetDefaultVideoServer())
{
}

OptionFields CVideoDataOptions::StoredFields()
{
    return {{"Drives", &Drives, kOptionTextChars},
            {"NumLines", &NumLines},
            {"Volume", &Volume},
            {"Mute", &Mute},
            {"NoHttpsWarning", &NoHttpsWarning}};
}

bool CVideoDataOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CVideoDataOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    OptionFields fields = StoredFields();
    fields.push_back({"EnableContextMenu", &EnableContextMenu});
    fields.push_back({"VideoURL", &VideoURL, kOptionTextChars});
    ReadFields(fields);
    return true;
}

bool CVideoDataOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(StoredFields()))
        return false;
    Notify(notify);
    return true;
}

// ---- transcripts ------------------------------------------------------------

OptionFields CTXOptionsEx::BaseFields()
{
    return {{"UseThemeIfPresent", &UseThemeIfPresent}, {"DrawRules", &DrawRules},
            {"Bolding", &Bolding},                     {"CopyNums", &CopyNums},
            {"CopyCite", &CopyCite},                   {"ShowTimestamps", &ShowTimestamps}};
}

bool CTXOptionsEx::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    OptionFields fields = BaseFields();
    for (auto& field : OwnFields())
        fields.push_back(field);
    return WriteFields(fields);
}

bool CTXOptionsEx::Load(const char* location)
{
    CDrxSettings::Load(location);
    OptionFields base = BaseFields();
    // The transcript library reads UseThemeIfPresent last.
    OptionFields fields(base.begin() + 1, base.end());
    fields.push_back(base.front());
    for (auto& field : OwnFields())
        fields.push_back(field);
    ReadFields(fields);
    return true;
}

OptionFields CBinderTXOpt::OwnFields() { return {{"AnnText", &AnnText}}; }

OptionFields CBinderTXOpt::AllFields()
{
    OptionFields fields = BaseFields();
    for (auto& field : OwnFields())
        fields.push_back(field);
    return fields;
}

bool CBinderTXOpt::SaveAndNotify(bool notify)
{
    if (!Save())
        return false;
    Notify(notify);
    return true;
}

bool CBinderTXOpt::SetIfChanged(CBinderTXOpt& other)
{
    if (SameValues(AllFields(), other.AllFields()))
        return true;
    CopyValues(other.AllFields(), AllFields());
    return SaveAndNotify(true);
}

OptionFields CTxDisplayOptions::Fields()
{
    return {{"BoldMode", &BoldMode},
            {"ShowTimeStamps", &ShowTimeStamps},
            {"RealtimeTextColor", SOptionField::Colour{&RealtimeTextColor}},
            {"TranscriptTextColor", SOptionField::Colour{&TranscriptTextColor}}};
}

bool CTxDisplayOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    if (BoldMode < 0 || BoldMode > kMaxBoldMode)
        BoldMode = kDefaultBoldMode;
    return true;
}

bool CTranscriptDisplayOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

bool CTranscriptDisplayOptions::SetIfChanged(CTranscriptDisplayOptions& other)
{
    if (SameValues(Fields(), other.Fields()))
        return true;
    CopyValues(other.Fields(), Fields());
    return SaveAndNotify(true);
}

// ---- word index, spelling, characters ---------------------------------------

CWordIndexDisplayOptions::CWordIndexDisplayOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kWordIndexDisplay, callback)
{
}

OptionFields CWordIndexDisplayOptions::Fields()
{
    return {{"ShowPreview", &ShowPreview},
            {"PreviewByQA", &PreviewByQA},
            {"NumLines", &NumLines},
            {"TranscriptWIDisplay", &TranscriptWIDisplay},
            {"RealtimeWIDisplay", &RealtimeWIDisplay},
            {"DocumentWIDisplay", &DocumentWIDisplay},
            {"PleadingWIDisplay", &PleadingWIDisplay},
            {"ResearchWIDisplay", &ResearchWIDisplay}};
}

bool CWordIndexDisplayOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    NumLines = Clamp(NumLines, kMinLines, kMaxLines);
    return true;
}

bool CWordIndexDisplayOptions::SaveAndNotify(bool notify)
{
    NumLines = Clamp(NumLines, kMinLines, kMaxLines);
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

CSpellingOptions::CSpellingOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kSpelling, callback)
{
}

OptionFields CSpellingOptions::Fields()
{
    return {{"IgnoreUpper", &IgnoreUpper},
            {"IgnoreNumber", &IgnoreNumber},
            {"IgnoreMixed", &IgnoreMixed},
            {"IgnoreInternet", &IgnoreInternet},
            {"ReportDoubled", &ReportDoubled}};
}

bool CSpellingOptions::LoadSpelling()
{
    ReadFields(Fields());
    return true;
}

bool CSpellingOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

CCharacterOptions::CCharacterOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kCharacter, callback)
{
}

OptionFields CCharacterOptions::Fields()
{
    return {{"UpdateSmartTagsAfterImportingFiles", &UpdateSmartTagsAfterImportingFiles},
            {"UpdateSmartTagsAfterUpdatingFiles", &UpdateSmartTagsAfterUpdatingFiles},
            {"UpdateSmartTagsAfterRealtimeDisconnect", &UpdateSmartTagsAfterRealtimeDisconnect},
            {"UpdateSmartTagsBeforeFullTextSearch", &UpdateSmartTagsBeforeFullTextSearch},
            {"UpdateSmartTagsBeforeClosingCase", &UpdateSmartTagsBeforeClosingCase},
            {"VeltorConfidenceLevel", &VeltorConfidenceLevel},
            {"CreateNewCharactersFromFullText", &CreateNewCharactersFromFullText},
            {"CreateNewCharactersFromTranscripts", &CreateNewCharactersFromTranscripts},
            {"CreateNewCharactersFromDocuments", &CreateNewCharactersFromDocuments},
            {"CreateNewCharactersFromPleadings", &CreateNewCharactersFromPleadings},
            {"CreateNewCharactersFromOutlines", &CreateNewCharactersFromOutlines}};
}

bool CCharacterOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CCharacterOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    if (VeltorConfidenceLevel < 0 || VeltorConfidenceLevel > 2)
        VeltorConfidenceLevel = 0;
    return true;
}

bool CCharacterOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

CCharacterViewOptions::CCharacterViewOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kCharacterDisplay, callback)
{
}

OptionFields CCharacterViewOptions::Fields()
{
    return {{"DisplaySmartTagsForTranscript", &DisplaySmartTagsForTranscript},
            {"DisplaySmartTagsForNativeDocuments", &DisplaySmartTagsForNativeDocuments},
            {"DisplaySmartTagsForOCRDocuments", &DisplaySmartTagsForOCRDocuments},
            {"DisplaySmartTagsForNativePleadings", &DisplaySmartTagsForNativePleadings},
            {"DisplaySmartTagsForOCRPleadings", &DisplaySmartTagsForOCRPleadings}};
}

bool CCharacterViewOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CCharacterViewOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields(Fields());
    return true;
}

bool CCharacterViewOptions::SaveAndNotify(bool notify)
{
    if (!WriteFields(Fields()))
        return false;
    Notify(notify);
    return true;
}

// ---- quick search -----------------------------------------------------------

bool CBinderQuickSearchOpt::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return WriteFields({{"QAPairs", &QAPairs},
                        {"Lines", &Lines},
                        {"UseQA", &UseQA},
                        {"UseLineLimit", &UseLineLimit},
                        {"EntireHighlight", &EntireHighlight},
                        {"ExhibitPixels", &ExhibitPixels},
                        {"ExhibitPixelsX", &ExhibitPixelsX},
                        {"ExhibitPixelsY", &ExhibitPixelsY},
                        {"ExhibitIncludeAnnots", &ExhibitIncludeAnnots}});
}

bool CBinderQuickSearchOpt::Load(const char* location)
{
    CDrxSettings::Load(location);
    ReadFields({{"QAPairs", &QAPairs},
                {"Lines", &Lines},
                {"UseLineLimit", &UseLineLimit},
                {"UseQA", &UseQA},
                {"EntireHighlight", &EntireHighlight},
                {"ExhibitPixels", &ExhibitPixels},
                {"ExhibitPixelsX", &ExhibitPixelsX},
                {"ExhibitPixelsY", &ExhibitPixelsY},
                {"ExhibitIncludeAnnots", &ExhibitIncludeAnnots}});
    return true;
}
