/*
 * Loads a bundle description and decides whether an import or update may go on, answering with a
 * result, a message for refusals and, for an update, the transcript to take. CheckImportBundle
 * tests in a fixed order: a bundle at all, no old exhibits, the transcript an update means, and no
 * more than one left for an update. The first refusal returns at once, leaving the later fields at
 * their defaults.
 */
#include "import/importwizard/txversionlimit.h"

#include "bundle/bundlexmldoc.h"
#include "base/lascii.h"

#include <cctype>

namespace {

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for negative char values, which accented letters can
    // have. Text of blanks alone gives an empty string.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string NoMatchMessage(const std::string& name)
{
    static const char kFormat[] =
        "Cannot find updated transcript (%s) in the bundle.\n\nPlease verify correct transcript is in the "
        "bundle.\n\nUpdate cancelled.";
    // The name is inserted as plain text and not through a printf call, so a percent sign in it
    // stays as it is.
    const size_t at = std::string(kFormat).find("%s");
    std::string text(kFormat);
    text.replace(at, 2, name);
    return text;
}

}  // namespace

CVersionLimitBundle::CVersionLimitBundle(const std::string& path) : CBundle(path, true) {}

CVersionLimitBundle::~CVersionLimitBundle() = default;

std::string CVersionLimitBundle::FilterDocTypeName(const std::string& docTypeText, const std::string& name)
{
    return BundleFilterOldFormat(docTypeText, name);
}

bool CVersionLimitBundle::IsBundleDocument() const
{
    if (!IsLoaded())
        return false;
    // A declared type other than a bundle's is refused even if the root element is called Bundle.
    if (GetKind() == kBundleDocBundle)
        return true;
    // A description without a document type is judged by its root alone.
    return GetCheckedDocType().empty() && QVFC::AsciiEqualNoCase(GetNodeName(GetRootElement()), "Bundle");
}

std::string CVersionLimitBundle::GetErrorText() const
{
    std::string text = Trimmed(GetLoadRefusal().empty() ? GetLastParseReason() : GetLoadRefusal());
    // The search runs on a lowercase copy, so the reason keeps its own case when shown; on a hit
    // the whole text is replaced, not just the phrase.
    if (QVFC::ToAsciiLower(text).find("the process cannot access the file because it is being used by another process") !=
        std::string::npos)
        text = kBundleLockedText;
    return text;
}

STXBundleCheck CheckImportBundle(const std::string& path, bool update, bool fromPackage,
                                 const std::string& updateGuid, const std::string& updateName)
{
    STXBundleCheck check;
    CVersionLimitBundle bundle(path);
    if (!bundle.IsBundleDocument()) {
        check.result = EBundleCheck::kBadBundle;
        check.message = "Unable to open bundle.";
        const std::string error = bundle.GetErrorText();
        if (!error.empty())
            check.message += "\r\n\r\n" + error;
        return check;
    }
    if (bundle.GetExhibitCount() > 0) {
        check.result = EBundleCheck::kOldExhibits;
        check.message =
            "This bundle is from a Rariduvuv version older than version 3.0,\nand is in an unsupported format. "
            "The bundle cannot be imported.";
        return check;
    }

    int32_t count = bundle.GetTranscriptCount();
    int32_t chosen = 0;
    // A package with a single transcript skips this, so that one is taken without comparing GUID
    // or name and matched stays false.
    if (update && fromPackage && count >= 2) {
        // The GUID names the transcript; its name only when no GUID does.
        // A text the host did not give matches nothing: an empty name
        // would take a transcript that has none.
        chosen = -1;
        // Both loops stop at the first hit, so among duplicates the lowest index wins. If the GUID
        // fits the third transcript, chosen is 2 and the name pass never runs.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            const std::string& wanted = pass == 0 ? updateGuid : updateName;
            for (int32_t i = 0; i < count && chosen < 0 && !wanted.empty(); ++i) {
                const std::unique_ptr<CBundleTranscript> transcript = bundle.GetTranscript(i);
                if (transcript &&
                    QVFC::AsciiEqualNoCase(pass == 0 ? transcript->GetGuid() : transcript->GetName(), wanted))
                    chosen = i;
            }
        }
        if (chosen < 0) {
            check.result = EBundleCheck::kNoMatch;
            check.message = NoMatchMessage(updateName);
            return check;
        }
        check.matched = true;
        // Lets the match pass the limit below, while chosen still indexes the bundle's full list:
        // of three transcripts, count becomes 1 and chosen may be 2.
        count = 1;
    }
    if (update && count >= 2) {
        check.result = EBundleCheck::kTooMany;
        check.message = "You cannot update from a bundle that contains more than one transcript.";
        return check;
    }
    // An import may have any count. An update with no transcripts also ends in kOk, with count 0
    // and an empty path.
    check.transcriptCount = count;
    if (update && count == 1) {
        if (const std::unique_ptr<CBundleTranscript> transcript = bundle.GetTranscript(chosen)) {
            std::string pathType;
            // GetPath must run first, as pathType is handed on to ResolveBundlePath.
            const std::string stored = transcript->GetPath(pathType);
            check.transcriptPath = ResolveBundlePath(stored, pathType, &bundle);
            check.transcriptGuid = transcript->GetGuid();
        }
    }
    check.result = EBundleCheck::kOk;
    return check;
}
