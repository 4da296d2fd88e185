/*
 * Fetches what the clip commands need from the open bundle: the text of a clip's lines and the
 * transcript's name. Both go through the bundle manager and cope with there being none, the text
 * by returning nullopt and the name by returning an empty string.
 */
#include "video/ui/clipsave.h"

#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"

std::optional<std::string> ClipLinesText(const SClipPaneContext& context, const CVideoClipForUI& clip,
                                         std::string_view lineEnd)
{
    CBundleManager* bundles = CBundleManager::GetInstance();
    if (bundles == nullptr)
        return std::nullopt;
    // The reader has to live as long as its File() is used, so it stays in scope until the lines
    // have been copied into texts.
    OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn,
                                    bundles->GetTranscriptFilePath(context.transcript));
    if (reader.File() == nullptr)
        return std::nullopt;
    const CTranscriptRange& range = clip.GetClipRange();
    const CTranscriptRange lines(CTranscriptPoint(range.GetStart().GetPage(), range.GetStart().GetLine(), 0),
                                 CTranscriptPoint(range.GetEnd().GetPage(), range.GetEnd().GetLine(), 255));
    std::vector<std::string> texts;
    reader.File()->GetText(lines, texts, "%d:%02d  ");
    std::string text;
    // The last line gets lineEnd as well, so a caller that joins or splits the text must expect
    // one at the end.
    for (const std::string& line : texts) {
        text += line;
        text += lineEnd;
    }
    return text;
}

std::string BundleTranscriptName(const CContentId& transcript)
{
    CBundleManager* bundles = CBundleManager::GetInstance();
    CPubBundle* bundle = bundles != nullptr ? bundles->GetCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle == nullptr || !bundle->GetTranscript(transcript, record))
        return {};
    return record.strName;
}

// RunClipSaveAs is in clipsaveas.cpp.
