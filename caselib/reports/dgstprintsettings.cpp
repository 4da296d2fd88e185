#include "caselib/reports/dgstprintsettings.h"

#include <array>

namespace {

using S = CDgstPrintSettings;

// One stored value: a number, a flag or a text member.
struct DigestValue {
    const char* key;
    int32_t S::*number;
    bool S::*flag;
    std::string S::*text;
};

constexpr DigestValue Num(const char* key, int32_t S::*m) { return {key, m, nullptr, nullptr}; }
constexpr DigestValue Flag(const char* key, bool S::*m) { return {key, nullptr, m, nullptr}; }
constexpr DigestValue Text(const char* key, std::string S::*m) { return {key, nullptr, nullptr, m}; }

// In the order Save writes them.
const std::array<DigestValue, 30> kValues = {{
    Num("OnlyNonEmptyNotes", &S::nOnlyNonEmptyNotes),
    Text("CommentText", &S::strCommentText),
    Num("AttachMode", &S::nAttachMode),
    Num("GroupBy", &S::nGroupBy),
    Num("ReportType", &S::nReportType),
    Text("SearchTerm", &S::strSearchTerm),
    Num("Customize", &S::nCustomize),
    Num("DisablePreview", &S::nDisablePreview),
    Num("QAPairs (Search)", &S::nSearchQAPairs),
    Num("LineLimit (Search)", &S::nSearchLineLimit),
    Flag("EntireHighlight (Search)", &S::bSearchEntireHighlight),
    Flag("UseLineLimit (Search)", &S::bSearchUseLineLimit),
    Flag("UseQAPairs (Search)", &S::bSearchUseQAPairs),
    Flag("EntirePage (Search)", &S::bSearchEntirePage),
    Flag("Include Annots (Search)", &S::bIncludeAnnots),
    Num("QAPairs (Annot)", &S::nAnnotQAPairs),
    Num("LineLimit (Annot)", &S::nAnnotLineLimit),
    Flag("EntireHighlight (Annot)", &S::bAnnotEntireHighlight),
    Flag("UseLineLimit (Annot)", &S::bAnnotUseLineLimit),
    Flag("UseQAPairs (Annot)", &S::bAnnotUseQAPairs),
    Flag("EntirePage (Annot)", &S::bAnnotEntirePage),
    Flag("Entire Page (Annot)", &S::bAnnotEntirePage2),
    Flag("ReadOnly", &S::bDigestReadOnly),
    Num("FollowUp", &S::nFollowUp),
    Flag("Additional Pixels (Search)", &S::bSearchAdditionalPixels),
    Num("PixelsX (Search)", &S::nSearchPixelsX),
    Num("PixelsY (Search)", &S::nSearchPixelsY),
    Flag("Additional Pixels (Annot)", &S::bAnnotAdditionalPixels),
    Num("PixelsX (Annot)", &S::nAnnotPixelsX),
    Num("PixelsY (Annot)", &S::nAnnotPixelsY),
}};

}  // namespace

CDgstPrintSettings::CDgstPrintSettings() : CBasePS(CHdrFtr(), kThemeName, kThemeGuid) {}

CDgstPrintSettings::CDgstPrintSettings(const CDgstPrintSettings& other) = default;

CDgstPrintSettings::~CDgstPrintSettings() = default;

std::string CDgstPrintSettings::GetKeyName() const
{
    if (bCodes)
        return "DigestReportCodes";
    if (bUsers)
        return "DigestReportUsers";
    return "DigestReportSettings";
}

bool CDgstPrintSettings::Save(const char* location)
{
    SettingsBatch batch;
    // The base's writes join the batch; a read-only setup stores nothing.
    if (!CBasePS::Save(location))
        return false;
    for (const DigestValue& v : kValues) {
        if (v.number != nullptr)
            (void)WriteInt(v.key, this->*v.number);  // the batch's Commit answers for every write
        else if (v.flag != nullptr)
            (void)WriteInt(v.key, this->*v.flag ? 1 : 0);  // the batch's Commit answers for every write
        else
            (void)WriteString(v.key, this->*v.text);  // the batch's Commit answers for every write
    }
    return batch.Commit();
}

bool CDgstPrintSettings::Load(const char* location)
{
    CBasePS::Load(location);
    for (const DigestValue& v : kValues) {
        if (v.number != nullptr) {
            GetLong(v.key, this->*v.number, this->*v.number);
        } else if (v.flag != nullptr) {
            GetBool(v.key, this->*v.flag, this->*v.flag);
        } else {
            const std::string current = this->*v.text;
            GetString(v.key, this->*v.text, current.c_str(), kTextChars);
        }
    }
    return true;
}
