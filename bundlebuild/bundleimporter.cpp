/*
 * Feeds the transcripts, exhibits, video and link documents of another bundle file to the shared
 * import engine. An entry operation first opens the source and counts its items, narrows those
 * counts by the wizard's choices, and then hands over to the base class, whose phases call back
 * into the virtual operations here. The counts and the offset of the first transcript are the
 * shared state: reading, progress totals and side-document copying rely on them, so they must be
 * settled before the base run starts. Items are read by index, while loose files are copied by
 * folder beside them.
 */
#include "bundlebuild/bundleimporter.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/bundleview.h"
#include "bundle/pubbundle.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

bool Exists(const std::string& path, bool folder)
{
    // An empty path is turned away before the stat, so callers may pass an unresolved locator. A
    // folder does not pass as a file, nor a file as a folder.
    struct stat st {};
    return !path.empty() && pathfs::Stat(StoredPath(path), &st) == 0 &&
           (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

// The format must hold exactly one %s. A text longer than 1023 bytes is cut, not overrun.
std::string WithName(const char* format, const std::string& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

// Replaces the first occurrence of from (compared without case) by to.
std::string ReplaceNoCase(const std::string& text, const std::string& from, const std::string& to)
{
    // The bound is written as a sum because text.size() - from.size() would wrap to a huge number
    // when text is the shorter one. With the sum, such a text skips the loop and comes back
    // unchanged.
    for (size_t at = 0; at + from.size() <= text.size(); ++at)
        if (QVFC::AsciiEqualNoCase(std::string_view(text).substr(at, from.size()), from))
            return text.substr(0, at) + to + text.substr(at + from.size());
    return text;
}

// A source locator as a path below the source folder. Only relative
// locators that stay inside it name a file of the source bundle.
std::string SourceFile(const std::string& path, const std::string& pathType, const CBundle& source)
{
    if (path.empty())
        return {};
    // The type is compared without case, since GetTranscript writes RELATIVE in capitals. Any
    // other type gives an empty path, which callers must treat as no source file.
    if (!QVFC::AsciiEqualNoCase(pathType, "relative")) {
        SDLOG_WARN("Source locator is not relative to its bundle: " + path);
        return {};
    }
    return ResolveBundlePath(path, pathType, &source);
}

std::string FolderOfPath(const std::string& path)
{
    // The separator stays on the result, so folder names can be appended directly: "C:\In\a.x"
    // gives "C:\In\", and a bare "a.x" gives "./". Both slash kinds count.
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string("./") : path.substr(0, sep + 1);
}

}  // namespace

// Keeps transcript files out of the plain folder copy, because they come in through the transcript
// phase, where the user may choose to keep the existing one. A null extension is not skipped.
bool CTxFilesCopy::SkipFile(const char* extension)
{
    return extension != nullptr && QVFC::AsciiEqualNoCase(extension, ".ptx");
}

CBundleImporter::CBundleImporter(bool fixExhibitOcr, QWidget* parent) : CBundleDataUtil(fixExhibitOcr, parent) {}

CBundleImporter::~CBundleImporter() = default;

bool CBundleImporter::OpenSource(const std::string& path)
{
    m_source = std::make_unique<CBundle>(path, true);
    // Set even when loading fails; the answer below, not the folder, tells whether the source is
    // usable.
    m_sourceFolder = FolderOfPath(path);
    return m_source->IsLoaded();
}

bool CBundleImporter::Prepare(CTxImportDataList& items)
{
    if (items.empty())
        return false;
    // Set here, ahead of the base class, because Flags() answers 0 without the list and
    // ApplyOptions would then ignore the user's choices.
    m_items = &items;
    if (!OpenSource(items.front().strSourcePath))
        return false;
    m_transcriptCount = m_source->GetTranscriptCount();
    // Both exhibit kinds share one index range, which GetExhibit splits again.
    m_exhibitCount = m_source->GetExhibitCount() + m_source->GetPortableExhibitCount();
    m_videoCount = 0;
    for (int32_t i = 0; i < m_transcriptCount; ++i)
        if (auto transcript = SourceTranscript(i); transcript && transcript->IsMediaPresent())
            ++m_videoCount;
    return true;
}

std::unique_ptr<CBundleTranscript> CBundleImporter::SourceTranscript(int32_t index) const
{
    // The index counts from the first transcript of this run, not of the source. With
    // m_firstTranscript at 2, index 0 reads the source's third transcript.
    return m_source ? m_source->GetTranscript(m_firstTranscript + index) : nullptr;
}

void CBundleImporter::KeepOnlyTranscript(const std::string& guid)
{
    // An empty GUID, a source of fewer than two transcripts or a GUID that is not found leaves the
    // selection as it was. The search uses source indexes directly, as the offset is what it is
    // finding.
    if (guid.empty() || m_transcriptCount < 2)
        return;
    for (int32_t i = 0; i < m_transcriptCount; ++i) {
        const std::unique_ptr<CBundleTranscript> transcript = m_source->GetTranscript(i);
        if (transcript && QVFC::AsciiEqualNoCase(transcript->GetGuid(), guid)) {
            m_firstTranscript = i;
            m_transcriptCount = 1;
            m_videoCount = transcript->IsMediaPresent() ? 1 : 0;
            return;
        }
    }
}

void CBundleImporter::ApplyOptions()
{
    const uint32_t flags = Flags();
    // Without the apply bit the other two bits have no effect on the counts. Flags 0x11 keep the
    // transcripts and drop the exhibits; 0x10 drops both; 0x01 drops neither.
    if ((flags & kImportRunApplyOptions) == 0)
        return;
    if ((flags & kImportRunTranscripts) == 0)
        m_transcriptCount = 0;
    if ((flags & kImportRunExhibits) == 0)
        m_exhibitCount = 0;
}

bool CBundleImporter::ImportBundle(CTxImportDataList& items, const std::string&)
{
    SDLOG_DEBUG("bool CBundleImporter::ImportBundle(CTxImportDataList&, const std::string&)");
    if (!Prepare(items))
        return false;
    // Must come before the count below: when transcripts are deselected the loop runs zero times,
    // so no video steps enter the progress total.
    ApplyOptions();
    // The media count follows the transcripts that will be imported.
    m_videoCount = 0;
    for (int32_t i = 0; i < m_transcriptCount; ++i)
        if (auto transcript = SourceTranscript(i); transcript && transcript->IsMediaPresent())
            ++m_videoCount;
    // The caller's caption is not passed on; the empty one selects the engine's default title.
    return CBundleDataUtil::ImportBundle(items, {});
}

bool CBundleImporter::UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string&)
{
    SDLOG_DEBUG("bool CBundleImporter::UpdateBundle(CTxImportDataList&, const CContentId&, const std::string&)");
    m_updateId = updateId;
    if (!Prepare(items))
        return false;
    // From a package of several transcripts only the one the wizard took
    // for the updated transcript comes in; the others are not the user's
    // update.
    KeepOnlyTranscript(items.front().strGuid);
    ApplyOptions();
    return CBundleDataUtil::UpdateBundle(items, updateId, {});
}

int32_t CBundleImporter::GetTotalUnits()
{
    // One entry per phase: transcripts, exhibits, video, links. Two transcripts, three exhibits
    // and one video give 2T + 3E + 1T + 2T, plus four folder steps, two from each of the folder
    // copies. A step added to or taken from a phase must be matched here, or the bar ends short or
    // overruns.
    m_phaseUnits[0] = GetTranscriptUnits() * m_transcriptCount;
    m_phaseUnits[1] = GetExhibitUnits() * m_exhibitCount;
    m_phaseUnits[2] = GetTranscriptUnits() * m_videoCount;
    m_phaseUnits[3] = GetTranscriptUnits() * m_transcriptCount;
    return m_phaseUnits[0] + m_phaseUnits[1] + m_phaseUnits[2] + m_phaseUnits[3] + 4 * GetFileStepUnits();
}

bool CBundleImporter::GetTranscript(int32_t index, CPubBundleTranscript& record, std::string& sourcePath)
{
    if (!m_source)
        return false;
    std::unique_ptr<CBundleTranscript> transcript = SourceTranscript(index);
    if (!transcript)
        return false;
    record.strType = transcript->GetType();
    record.strGuid = transcript->GetGuid();
    record.strName = transcript->GetName();
    record.date = transcript->GetDateTime();
    record.bIsDraft = transcript->IsDraft();
    record.bIsSigned = transcript->IsSigned();
    record.bIsMediaPresent = transcript->IsMediaPresent();
    record.nPID = 0;
    // The path the transcript will have in the open bundle, named by its GUID whatever the source
    // file was called. The source's own location goes to sourcePath.
    record.strPath = ".\\Transcripts\\" + record.strGuid + ".ptx";
    record.strPathType = "RELATIVE";
    std::string pathType;
    const std::string path = transcript->GetPath(pathType);
    sourcePath = SourceFile(path, pathType, *m_source);

    // Title and page figures are written back to the caller's record of the same index; a run with
    // fewer records than transcripts leaves the rest unreported. A file that cannot be opened
    // leaves the page figures untouched and does not fail the read.
    if (m_items != nullptr && index < static_cast<int32_t>(m_items->size())) {
        CTxImportData& item = (*m_items)[static_cast<size_t>(index)];
        item.strTitle = record.strName;
        const OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn, sourcePath);
        if (CTXFile* file = reader.File()) {
            item.nPageCount = file->GetPageCount();
            if (CTranscriptPage* page = item.nPageCount > 0 ? file->GetPage(0) : nullptr) {
                item.nLinesPerPage = static_cast<int32_t>(page->GetLineCount());
                // The page is borrowed from the file and must be handed back while the reader is
                // still open.
                file->ReleasePage(page);
            }
        }
    }
    return true;
}

bool CBundleImporter::GetExhibit(int32_t index, CPubBundleExhibit& record, std::string& sourcePath)
{
    if (!m_source || index < 0)
        return false;
    // Portable exhibits take the low indexes and the others follow. With four portable ones, index
    // 3 is the last of them and index 5 is the other kind's index 1.
    const int32_t portable = m_source->GetPortableExhibitCount();
    if (index < portable) {
        std::unique_ptr<CBundlePortableExhibit> exhibit = m_source->GetPortableExhibit(index);
        if (!exhibit)
            return false;
        record.strGuid = exhibit->GetGuid();
        record.strExhibitName = exhibit->GetExhibitName();
        record.strExhibitTitle = exhibit->GetExhibitTitle();
        record.strExhibitNum = exhibit->GetExhibitNum();
        record.bOCR = exhibit->IsOCR();
        // The first locator alone is used. Without one the record is still answered as read, with
        // sourcePath unchanged.
        if (auto locator = exhibit->GetLocator(0))
            sourcePath = SourceFile(locator->GetPath(), locator->GetPathType(), *m_source);
        return true;
    }
    std::unique_ptr<CBundleExhibit> exhibit = m_source->GetExhibit(index - portable);
    if (!exhibit)
        return false;
    SDLogPPErrorF("UNIMPLEMENTED CODE section. %s %d %s %s", __FILE__, __LINE__, __DATE__, __TIME__);
    record.strGuid = exhibit->GetGuid();
    record.strExhibitTitle = exhibit->GetName();
    record.strExhibitNum = exhibit->GetNumber();
    record.bOCR = exhibit->IsOCR();
    if (auto locator = exhibit->GetLocator(0))
        sourcePath = SourceFile(locator->GetPath(), locator->GetPathType(), *m_source);
    return true;
}

bool CBundleImporter::FolderStep()
{
    Update(GetFileStepUnits(), {}, "Importing additional files...");
    // The folder copies call this before and after their work, so a cancellation is noticed at
    // those two points and not in the middle of a copy.
    return !m_cancelled;
}

bool CBundleImporter::CopyTranscriptFolderFiles()
{
    if (m_sourceFolder.empty())
        return false;
    if (!FolderStep())
        return OnCancel();
    CBundleManager* manager = CBundleManager::GetInstance();
    const std::string source = m_sourceFolder + "transcripts/";
    // A source without this folder is normal, and a partial copy is merely logged; neither fails
    // the phase. False comes from a missing source folder or through OnCancel.
    if (manager != nullptr && Exists(source, true)) {
        CTxFilesCopy copy;
        if (!copy.CopyFolder(source, std::string(), manager->GetTranscriptsFolder()))
            SDLOG_WARN("Not every file of " + source + " was copied");
    }
    if (!FolderStep())
        return OnCancel();
    return true;
}

bool CBundleImporter::CopyExhibitFolders()
{
    if (m_sourceFolder.empty())
        return false;
    if (!FolderStep())
        return OnCancel();
    CBundleManager* manager = CBundleManager::GetInstance();
    const std::string exhibits = m_sourceFolder + "exhibits/";
    if (manager != nullptr) {
        // Older package versions lie in these subfolders, and the copy keeps the subfolder name.
        // OnExhibitAdded looks for the V1 file in the open bundle, so it must already be there by
        // then.
        for (const char* version : {"V1/", "V2/"}) {
            if (!Exists(exhibits + version, true))
                continue;
            CBackupCopy copy;
            if (!copy.CopyFolder(exhibits, version, manager->GetExhibitsFolder()))
                SDLOG_WARN("Not every file of " + exhibits + version + " was copied");
        }
    }
    if (!FolderStep())
        return OnCancel();
    return true;
}

bool CBundleImporter::OnExhibitAdded(int32_t index)
{
    if (!m_source)
        return false;
    std::unique_ptr<CBundlePortableExhibit> exhibit = m_source->GetPortableExhibit(index);
    if (!exhibit)
        return false;
    const std::string guid = exhibit->GetGuid();
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager != nullptr ? manager->GetCurrentBundle() : nullptr;
    // From here on true means there was nothing to adjust, not that a path was changed. The GUID
    // form is checked before the text becomes part of a file name.
    if (bundle == nullptr || !IsImportGuidText(guid))
        return true;
    CPubBundleExhibit record;
    if (!Exists(manager->GetExhibitsFolder() + "V1/" + guid + ".pex", false) ||
        !bundle->GetExhibit(CContentId(0, guid), record) || record.GetLocatorCount() < 1)
        return true;

    // The older version stays the exhibit's first path, the new package
    // its second.
    XMLNodePtr locator = nullptr;
    // The document is searched directly because the locator element itself is edited, which the
    // record read above does not give access to. The GUID comparison here is case-sensitive.
    for (XMLNodePtr element : bundle->SelectNodes(bundle->GetRootElement(), ".//BundlePortableExhibit"))
        if (bundle->GetAttributeValue(element, "GUID") == guid) {
            locator = bundle->FindChildElement(element, "Locator");
            break;
        }
    if (locator == nullptr)
        return true;
    XMLNodePtr path = bundle->FindChildElement(locator, "Path");
    if (path == nullptr)
        path = bundle->AppendElement(locator, "Path");
    bundle->SetNodeText(path, ".\\Exhibits\\V1\\" + guid + ".pex");
    // An existing PathV2 is left alone, so repeating the call neither adds a second element nor
    // changes the newer path. Path, in contrast, is rewritten each time.
    if (bundle->FindChildElement(locator, "PathV2") == nullptr) {
        XMLNodePtr v2 = bundle->AppendElement(locator, "PathV2");
        bundle->SetNodeText(v2, ".\\Exhibits\\" + guid + ".pex");
        bundle->PutAttributeValue(v2, "Type", "RELATIVE");
    }
    bundle->SetModified(true);
    if (!bundle->Save())
        SDLOG_WARN("Unable to save the bundle document after pointing " + guid + " at its older version");
    return true;
}

std::string CBundleImporter::SideDocumentPath(int32_t index, const char* folder, std::string& guid,
                                              std::string& name, bool& hasMedia) const
{
    std::unique_ptr<CBundleTranscript> transcript = SourceTranscript(index);
    if (!transcript)
        return {};
    guid = transcript->GetGuid();
    name = transcript->GetName();
    hasMedia = transcript->IsMediaPresent();
    std::string pathType;
    // Derives the side document from the transcript's locator: for the folder "video",
    // ".\Transcripts\A.ptx" becomes ".\video\A.ptx" and then ".\video\A.xml". The backslashes
    // around the folder name keep a file or folder that merely contains the word from matching.
    std::string path =
        ReplaceNoCase(transcript->GetPath(pathType), "\\transcripts\\", std::string("\\") + folder + "\\");
    if (QVFC::AsciiEndsWithNoCase(path, ".ptx"))
        path = path.substr(0, path.size() - 4) + ".xml";
    return SourceFile(path, pathType, *m_source);
}

bool CBundleImporter::CopySideDocuments(const char* folder, const char* message, bool mediaOnly)
{
    CBundleManager* manager = CBundleManager::GetInstance();
    for (int32_t index = 0; index < m_transcriptCount; ++index) {
        std::string guid, name;
        bool hasMedia = false;
        const std::string source = SideDocumentPath(index, folder, guid, name, hasMedia);
        // The run's total counts a video step only for transcripts with media.
        if (mediaOnly && !hasMedia)
            continue;
        // The step is taken before the skip tests below, so transcripts that are passed over still
        // move the bar by the share GetTotalUnits counted for them.
        Update(GetTranscriptUnits(), name, message);
        if (m_cancelled)
            return OnCancel();
        if (m_skippedIds.count(guid) != 0 || m_failedIds.count(guid) != 0)
            continue;
        // Having no links document is ordinary and passes silently. For video the transcript
        // claims media, so a missing source goes on to the copy instead of being passed over here.
        if (!mediaOnly && !Exists(source, false))
            continue;
        try {
            // Thrown inside the try on purpose, so that an unusable source or GUID takes the same
            // path as a failed copy: logged, added to the run's errors, and the loop goes on.
            if (manager == nullptr || !IsImportGuidText(guid) || source.empty())
                ThrowSDExceptionFn(kSDErrorFile, "File Copy Error", ("No source for " + guid).c_str(), __FILE__,
                                   __LINE__, false);
            // The target is named by GUID, not by the source file's name, so it matches the
            // transcript's own file name in the open bundle.
            const std::string target =
                (mediaOnly ? manager->GetVideoFolder() : manager->GetLinksFolder()) + guid + ".xml";
            XFileSys files;
            files.CopyFile(source, target);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            // The log gets the developer text when there is one, while the user's message names
            // just the transcript.
            const std::string dev = e->GetDevString().empty() ? e->GetError() : e->GetDevString();
            if (mediaOnly) {
                SDLogPPWarnF("Exception copying video during bundle import: %s", dev.c_str());
                AddError(WithName("Error importing video for %s", name));
            } else {
                SDLogPPWarnF("Exception adding links during bundle import: %s", dev.c_str());
                AddError(WithName("Error importing links for %s", name));
            }
        }
    }
    // Reached with failed copies too; these show in the collected errors, so the next phase still
    // runs.
    return true;
}

bool CBundleImporter::AddVideo()
{
    SDLOG_DEBUG("bool CBundleImporter::AddVideo()");
    return CopySideDocuments("video", "Importing video information...", true);
}

bool CBundleImporter::AddLinks()
{
    SDLOG_DEBUG("bool CBundleImporter::AddLinks()");
    return CopySideDocuments("links", "Importing exhibit links...", false);
}
