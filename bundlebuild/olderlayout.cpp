// The older-layout bundle export: CPub4BundleExporter.
#include "bundlebuild/saveas.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "base/lascii.h"
#include "image/imagemanager.h"
#include "image/pdfextract.h"
#include "image/pdfexportoptions.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr int32_t kFileUnits = kProgressUnitsTranscript;
constexpr const char* kConverting = "Converting exhibits...";

// An empty folder stays empty: adding the slash would turn it into the root.
std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Every entry below folder (a native path ending in "/"), each folder's
// before what is in it; visit answers whether to go into a folder. Links
// are entries, never walked into; a folder that cannot be read adds nothing.
template <class Visit>
void ListTree(const std::string& folder, Visit visit)
{
    std::vector<std::string> names;
    if (pathfs::ListFolder(NativePath::FromNative(folder), names) != 0)
        return;
    for (const std::string& name : names) {
        const std::string path = folder + name;
        struct stat status {};
        // LinkStat describes a link itself, so a link to a folder does not count as a folder.
        // visit stands first in the next condition, so it sees every entry, files too.
        const bool isFolder = pathfs::LinkStat(NativePath::FromNative(path), &status) == 0 && S_ISDIR(status.st_mode);
        if (visit(path) && isFolder)
            ListTree(path + "/", visit);
    }
}

// A GUID text as older bundles write it: hex digits and hyphens only, of no
// fixed form, so that it is safe as a file name.
bool IsStoredGuidName(const std::string& text)
{
    // Empty text would give the bare name ".xml" or ".pex"; beyond 64 characters nothing is
    // accepted. "3F2504E0-4F89" passes, while braces, dots and slashes fail the loop.
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    return true;
}

std::vector<XMLNodePtr> Elements(const XMLDoc& doc, XMLNodePtr parent, const char* name)
{
    std::vector<XMLNodePtr> found;
    for (int i = 0;; ++i) {
        XMLNodePtr node = doc.FindChildElement(parent, name, i);
        if (node == nullptr)
            break;
        found.push_back(node);
    }
    return found;
}

// Every element of that name below node, in document order.
void Collect(const XMLDoc& doc, XMLNodePtr node, const std::string& name, std::vector<XMLNodePtr>& out)
{
    // Depth first: a match is added before its own descendants, and those are searched as well, so
    // nested elements of the same name are found too.
    for (XMLNodePtr child : doc.GetChildNodes(node)) {
        if (doc.GetNodeName(child) == name)
            out.push_back(child);
        Collect(doc, child, name, out);
    }
}

// The portable exhibits of a bundle document whose locator names a
// package.
std::vector<XMLNodePtr> PortableExhibits(const XMLDoc& doc)
{
    // PathV2 is preferred over Path, as in LocatedPackage, so both judge the same text. Only the
    // endings ".pex" and ".PEX" count. Export uses the number of results to size the progress
    // range, and the conversion and link steps walk the same selection.
    std::vector<XMLNodePtr> all, portable;
    Collect(doc, doc.GetRootElement(), "BundlePortableExhibit", all);
    for (XMLNodePtr exhibit : all) {
        XMLNodePtr locator = doc.FindChildElement(exhibit, "Locator");
        if (locator == nullptr)
            continue;
        XMLNodePtr path = doc.FindChildElement(locator, "PathV2");
        if (path == nullptr)
            path = doc.FindChildElement(locator, "Path");
        const std::string text = path ? doc.GetElementText(path) : std::string();
        if (text.size() >= 4 && (text.compare(text.size() - 4, 4, ".pex") == 0 ||
                                 text.compare(text.size() - 4, 4, ".PEX") == 0))
            portable.push_back(exhibit);
    }
    return portable;
}

// The package a locator names, inside the bundle folder (native, ending
// with a separator); empty for a path that is absolute or climbs out of it.
std::string LocatedPackage(const XMLDoc& doc, XMLNodePtr exhibit, const std::string& folder)
{
    XMLNodePtr locator = doc.FindChildElement(exhibit, "Locator");
    XMLNodePtr path = locator ? doc.FindChildElement(locator, "PathV2") : nullptr;
    if (path == nullptr && locator != nullptr)
        path = doc.FindChildElement(locator, "Path");
    std::string text = path ? doc.GetElementText(path) : std::string();
    // Stored paths may use backslashes: ".\Exhibits\V1\A.pex" becomes "./Exhibits/V1/A.pex" here
    // and "Exhibits/V1/A.pex" after the loop that strips each leading "./".
    for (char& c : text)
        if (c == '\\')
            c = '/';
    while (text.rfind("./", 0) == 0)
        text.erase(0, 2);
    // A leading slash is absolute, and a colon would admit a drive such as "C:"; both give the
    // empty result that ConvertExhibit takes as no package.
    if (text.empty() || text[0] == '/' || text.find(':') != std::string::npos)
        return {};
    size_t start = 0;
    // Compares each part between slashes with ".." as a whole, so "a/../b.pex" is refused and
    // "a..b/c.pex" is not. With a trailing slash start ends up equal to the length, where substr
    // still yields an empty string.
    while (start <= text.size()) {
        const size_t slash = text.find('/', start);
        if (text.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..")
            return {};
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Each name below the native folder is found without case.
    return NativePath::FromNative(folder).Below(text).native();
}

}  // namespace

CPub4BundleExporter::CPub4BundleExporter(const std::string& chosenPath, QWidget*) : m_chosenPath(chosenPath)
{
    SDLogPPDebug("CPub4BundleExporter::CPub4BundleExporter(const std::string&, QWidget*)");
}

CPub4BundleExporter::~CPub4BundleExporter() = default;

std::string CPub4BundleExporter::TargetFolderOf(const std::string& chosenPath)
{
    // The letter case stays: on this system it names a different folder.
    std::string folder = NativePath(StoredPath(chosenPath)).native();
    // Only a dot after the last slash is an extension: "/out/v1.2/Case.xyz" gives
    // "/out/v1.2/Case/", and "/out/v1.2/Case" keeps the dot of its parent folder.
    const size_t slash = folder.find_last_of('/');
    const size_t dot = folder.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        folder.erase(dot);
    return WithSlash(folder);
}

bool CPub4BundleExporter::Export(const std::string& chosenPath)
{
    m_chosenPath = chosenPath;
    return Export(true);
}

// Copies the working folder into the target, then edits that copy: first the exhibits, then the
// transcript links. The helpers report a failed write through Fail and their return values are not
// looked at, so m_writeFailed decides at the end whether the export succeeded or is rolled back.
// The user learns the reason through a prompt, or the log gets it when there are no prompts.
bool CPub4BundleExporter::Export(bool menuBar)
{
    SDLogPPDebug("bool CPub4BundleExporter::Export(bool)");
    if (m_sourceFolder.empty())
        if (CBundleManager* manager = CBundleManager::ExistingInstance())
            m_sourceFolder = manager->GetWorkingFolder();
    m_sourceFolder = WithSlash(NativePath(StoredPath(m_sourceFolder)).native());
    m_targetFolder = TargetFolderOf(m_chosenPath);
    if (m_sourceFolder == "/" || m_chosenPath.empty())
        return false;
    m_writeFailed = false;
    m_failure.clear();
    m_bundleChanged = false;
    // Has to come before MakeFolder and the copy: whatever is listed now is what RollBack will
    // later leave in place.
    NoteTargetBefore();

    CStdFolderFileList files;
    files.Collect(m_sourceFolder, "", "*.*");
    m_fileCount = int32_t(files.GetFiles().size());
    int32_t exhibits = 0;
    {
        XMLDoc bundle;
        if (bundle.Load(m_sourceFolder + "bundle.xml"))
            exhibits = int32_t(PortableExhibits(bundle).size());
    }
    // Each exhibit is given the room of five files: 40 files and 3 exhibits make (40 + 15) *
    // kFileUnits, or 55 file steps.
    m_range = (m_fileCount + 5 * exhibits) * kFileUnits;
    m_fileNumber = 1;
    char detail[64];
    std::snprintf(detail, sizeof detail, "File %d of %d...", 1, m_fileCount);
    Start(m_range, "Save Rariduvuv 4 Bundle", "Copying bundle files...", detail);

    // A file already in the target is kept: the copy never replaces one.
    class CBundleFolderCopy : public CStdFolderCopy {
    public:
        CBundleFolderCopy(FolderCopyProgress progress, uint32_t context)
            : CStdFolderCopy(false, false, false, progress, context)
        {
        }
        bool CopyOneFile(const std::string& source, const std::string& target) override
        {
            int e = XFileSys::CopyFileExclusive(source, target);
            // The copy makes its folders quietly; the reason a folder is
            // missing is the one worth telling.
            const std::string folder = std::filesystem::path(NativePath(StoredPath(target)).native()).parent_path().string();
            // ENOENT can mean a missing source or a missing target folder, so the folder is looked
            // for before it is made; the copy is then tried once more. s_copying gives this local
            // class the exporter, which it cannot capture.
            if (e == ENOENT && s_copying != nullptr && !pathfs::FolderExists(NativePath::FromNative(folder))) {
                if (!s_copying->MakeFolder(folder))
                    return false;
                e = XFileSys::CopyFileExclusive(source, target);
            }
            if (e != 0 && s_copying != nullptr)
                s_copying->Fail("Unable to copy " + source + " to " + target + ": " + std::strerror(e));
            return e == 0;
        }
    };
    if (MakeFolder(m_targetFolder)) {
        CBundleFolderCopy copy(&CPub4BundleExporter::CopyProgress, 0);
        // CopyProgress and CopyOneFile reach the exporter through this pointer, so it is set just
        // for the time of the copy.
        s_copying = this;
        if (!copy.CopyFolder(m_sourceFolder, "", m_targetFolder))
            Fail("Not every file of " + m_sourceFolder + " could be copied to " + m_targetFolder);
        s_copying = nullptr;
    }

    if (!m_cancelled && !m_writeFailed)
        CheckAndFixPdfExport(m_targetFolder, menuBar);
    if (!m_cancelled && !m_writeFailed)
        FixTranscriptLinks(m_targetFolder);
    // The bar is closed before the prompt below can open. Clearing m_noted makes later Preserve
    // calls do nothing, while m_before and m_kept stay for RollBack.
    End();
    m_noted = false;
    if (!m_writeFailed)
        return true;
    // Half an older bundle would be read as a whole one: take it all back.
    RollBack();
    char text[8192];
    std::snprintf(text, sizeof text, "Unable to save the bundle to %s.\n%s", m_targetFolder.c_str(),
                  m_failure.c_str());
    if (ISaveAsPrompts* prompts = GetSaveAsPrompts())
        prompts->ShowMessage(text);
    else
        SDLogPPWarnF("%s", text);
    return false;
}

void CPub4BundleExporter::Fail(const std::string& why)
{
    SDLogPPErrorF("%s", why.c_str());
    // Each failure is logged, but the prompt shows the first reason alone, so a general message
    // that follows does not hide the specific one.
    if (!m_writeFailed)
        m_failure = why;
    m_writeFailed = true;
}

bool CPub4BundleExporter::EnsureTemp()
{
    if (!m_temp) {
        m_temp = std::make_unique<CTempFolder>();
        m_tempFolder = m_temp->GetPath();
    }
    if (m_tempFolder.empty()) {
        Fail("Unable to make a temporary folder");
        return false;
    }
    return true;
}

bool CPub4BundleExporter::MakeFolder(const std::string& folder)
{
    if (const int e = pathfs::MakeFolders(NativePath::FromNative(folder)); e != 0) {
        Fail("Unable to make the folder " + folder + ": " + std::strerror(e));
        return false;
    }
    return true;
}

// Records what RollBack needs in one of two forms: when the target folder is missing, the
// outermost folder that will be made (m_madeRoot); otherwise a sorted list of everything in it
// (m_before).
void CPub4BundleExporter::NoteTargetBefore()
{
    m_noted = true;
    m_before.clear();
    m_kept.clear();
    m_madeRoot.clear();
    namespace fs = std::filesystem;
    // m_targetFolder ends in a slash, so parent_path only takes that off and gives the folder
    // itself. With "/out" present and the target "/out/a/b/", m_madeRoot is first "/out/a/b" and
    // then "/out/a".
    fs::path folder = fs::path(m_targetFolder).parent_path();
    // The outermost folder that is not there yet goes again as a whole.
    while (!folder.empty() && !pathfs::PathExists(NativePath::FromNative(folder.string()))) {
        m_madeRoot = folder.string();
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    if (!m_madeRoot.empty())
        return;
    ListTree(m_targetFolder, [this](const std::string& path) {
        m_before.push_back(path);
        return true;
    });
    // Preserve and RollBack search this list with binary_search, which needs it sorted.
    std::sort(m_before.begin(), m_before.end());
}

// Must be called before a file in the target is overwritten, and a false answer means it must not
// be. Nothing is copied when the whole target is new, or when the path was not there before,
// because RollBack removes such files anyway.
bool CPub4BundleExporter::Preserve(const std::string& path)
{
    if (!m_noted || !m_madeRoot.empty())
        return true;
    // Brought to the plain form in which ListTree built its entries; a path with "./" or a double
    // slash inside would otherwise not be found.
    const std::string native = std::filesystem::path(NativePath(StoredPath(path)).native()).lexically_normal().string();
    if (!std::binary_search(m_before.begin(), m_before.end(), native))
        return true;
    // One copy per file: a second one would hold contents this export has already changed.
    for (const auto& [original, copy] : m_kept)
        if (original == native)
            return true;
    if (!EnsureTemp())
        return false;
    // The size of m_kept numbers the copies: kept-0, kept-1 and so on. They lie in the temporary
    // folder, which m_temp therefore has to hold until RollBack is done.
    const std::string copy = m_tempFolder + "/kept-" + std::to_string(m_kept.size());
    if (const int e = XFileSys::ReplaceWithCopy(native, copy); e != 0) {
        Fail("Unable to keep a copy of " + native + ": " + std::strerror(e));
        return false;
    }
    m_kept.emplace_back(native, copy);
    return true;
}

// With m_madeRoot set nothing of the target existed, so removing that folder is the whole job.
// Otherwise new entries are removed first and the preserved originals copied back after. Errors
// are only logged and the work goes on, so that one stuck file does not stop the rest.
void CPub4BundleExporter::RollBack()
{
    if (!m_madeRoot.empty()) {
        if (const int e = pathfs::RemoveTree(NativePath::FromNative(m_madeRoot)); e != 0)
            SDLogPPErrorF("Unable to remove %s: %s", m_madeRoot.c_str(), std::strerror(e));
        return;
    }
    std::vector<std::string> made;
    ListTree(m_targetFolder, [this, &made](const std::string& path) {
        if (std::binary_search(m_before.begin(), m_before.end(), path))
            return true;
        made.push_back(path);
        // Everything below a new folder is new too.
        return false;
    });
    for (const std::string& path : made) {
        if (const int e = pathfs::RemoveTree(NativePath::FromNative(path)); e != 0)
            SDLogPPErrorF("Unable to remove %s: %s", path.c_str(), std::strerror(e));
    }
    for (const auto& [original, copy] : m_kept)
        if (const int e = XFileSys::ReplaceWithCopy(copy, original); e != 0)
            SDLogPPErrorF("Unable to put back %s: %s", original.c_str(), std::strerror(e));
    m_kept.clear();
}

// The copy callback gets only a 32-bit context, too small for a pointer on 64-bit systems, so the
// exporter is passed through this static. It holds one exporter at a time.
CPub4BundleExporter* CPub4BundleExporter::s_copying = nullptr;

void CPub4BundleExporter::CopyProgress(const char*, int percent, uint32_t)
{
    CPub4BundleExporter* self = s_copying;
    if (self == nullptr || !self->m_progress)
        return;
    char line[64];
    std::snprintf(line, sizeof line, "File %d of %d...", self->m_fileNumber, self->m_fileCount);
    // Below 100 the call moves nothing but still passes through Update, which notices a cancel. At
    // 100 the finished file adds its units, and its line, formatted before the increment, still
    // shows its own number.
    if (percent != 100) {
        self->Update(0, line, std::string());
    } else {
        ++self->m_fileNumber;
        self->Update(kFileUnits, line, std::string());
    }
}

void CPub4BundleExporter::Start(int32_t range, const std::string& caption, const std::string& message,
                                const std::string& detail)
{
    if (!m_progress)
        if (ISaveAsPrompts* prompts = GetSaveAsPrompts())
            m_progress = prompts->CreateProgress();
    if (!m_progress)
        return;
    m_progress->Start(caption, range);
    m_progress->SetMessage(message);
    m_progress->SetDetail(detail);
}

// Returns true when the run is cancelled, the opposite of Step's answer. An amount of 0 moves
// nothing but asks about a cancel, a negative one gives units back, and an empty text leaves the
// shown one. m_cancelled is not cleared here, so a cancel holds for the calls that follow.
bool CPub4BundleExporter::Update(int32_t amount, const std::string& detail, const std::string& message)
{
    if (!m_progress)
        return m_cancelled;
    const bool going = m_progress->Step(amount);
    if (!detail.empty())
        m_progress->SetDetail(detail);
    if (!message.empty())
        m_progress->SetMessage(message);
    if (!going)
        m_cancelled = true;
    return m_cancelled;
}

void CPub4BundleExporter::End()
{
    m_progress.reset();
}

void CPub4BundleExporter::PageProgress(short page, void* context)
{
    auto* self = static_cast<CPub4BundleExporter*>(context);
    if (self->m_pageCount > 0)
        self->OnPdfPage(page, self->m_pageCount);
}

void CPub4BundleExporter::OnPdfPage(int32_t index, int32_t count)
{
    if (!m_progress || count <= 0)
        return;
    char line[512];
    std::snprintf(line, sizeof line, "%s: Page %d of %d", m_exhibitName.c_str(), index + 1, count);
    // Each page moves its share of the exhibit's units, cut to a whole number, so the pages
    // together may fall a little short of the full amount. ExtractorProgress repeats this formula
    // and the two must stay equal.
    Update(int32_t(1.0 / count * kProgressUnitsExhibit), line, kConverting);
}

// Reports the extractor's pages as the exporter's page progress.
class CPub4BundleExporter::ExtractorProgress : public IPdfExtractorProgress {
public:
    explicit ExtractorProgress(CPub4BundleExporter& exporter) : m_exporter(exporter) {}
    void OnProgress(int index, int total) override
    {
        // Adds up what OnPdfPage is about to move, so that ExtractPdfImages can take the same
        // amount back if the pages must be drawn instead.
        if (total > 0)
            m_advanced += int32_t(1.0 / total * kProgressUnitsExhibit);
        m_exporter.OnPdfPage(index, total);
    }
    int32_t Advanced() const { return m_advanced; }

private:
    CPub4BundleExporter& m_exporter;
    int32_t m_advanced = 0;
};

// Three outcomes: a successful extraction with one file per page fills m_pages and returns true;
// any other number of files leaves m_pages empty and returns true, so the caller draws the pages;
// the right number with a failed extraction returns false. A 5-page PDF that yields 7 pictures is
// drawn. EnsureTemp has to come first, as the files go to m_tempFolder.
bool CPub4BundleExporter::ExtractPdfImages(const std::string& pdf)
{
    SDLogPPInfoF("Attempting to extract raw images from %s", pdf.c_str());
    ExtractorProgress progress(*this);
    CPDFImageExtractor extractor(&progress, false);
    std::vector<std::string> files;
    const bool extracted = extractor.SaveAsImageFiles(m_pageCount, pdf.c_str(), m_tempFolder.c_str(), "p", &files);
    const std::vector<std::string>& produced = extracted ? files : extractor.GetProducedFiles();
    if (int32_t(produced.size()) == m_pageCount && extracted) {
        m_pages = produced;
        return true;
    }
    for (const std::string& file : produced)
        (void)pathfs::Remove(NativePath::FromNative(file));  // a page left behind goes with the temporary folder
    if (int32_t(produced.size()) == m_pageCount) {
        SDLogPPErrorF("Failed to extract images from PDF file. (%s:%d)", __FILE__, __LINE__);
        return false;
    }
    // A picture per page is what the older form needs; anything else is
    // drawn page by page, and the bar gives back what the attempt moved.
    m_pages.clear();
    SDLogPPInfoF("Unable to extract image files from %s; will save using page rendering method.",
                 m_exhibitName.c_str());
    Update(-progress.Advanced(), std::string(), std::string());
    return true;
}

// Marks the link of each packaged exhibit in each transcript's file under Links. A bundle.xml or
// links file that does not load is passed over, not treated as a failure.
bool CPub4BundleExporter::FixTranscriptLinks(const std::string& targetFolder)
{
    SDLogPPDebug("bool CPub4BundleExporter::FixTranscriptLinks(const std::string&)");
    if (Update(0, "Gathering info...", "Fixing transcriptlinks..."))
        return true;
    XMLDoc bundle;
    if (!bundle.Load(targetFolder + "bundle.xml"))
        return true;
    std::vector<std::string> exhibitGuids;
    for (XMLNodePtr exhibit : PortableExhibits(bundle))
        exhibitGuids.push_back(bundle.GetAttributeValue(exhibit, "GUID"));
    std::vector<XMLNodePtr> transcripts;
    Collect(bundle, bundle.GetRootElement(), "BundleTranscript", transcripts);
    bool failed = false;
    for (XMLNodePtr transcript : transcripts) {
        const std::string guid = bundle.GetAttributeValue(transcript, "GUID");
        // The GUID names a file: nothing else may come in through it.
        if (!IsStoredGuidName(guid))
            continue;
        XMLDoc links;
        const std::string path = targetFolder + "Links/" + guid + ".xml";
        if (!links.Load(path))
            continue;
        bool changed = false;
        // The attributes are compared, not put into a query: a quote in a
        // GUID would change what the query selects.
        for (XMLNodePtr tx : Elements(links, links.GetRootElement(), "Transcript")) {
            if (links.GetAttributeValue(tx, "GUID") != guid)
                continue;
            for (const std::string& exhibit : exhibitGuids) {
                SDLogPPDebugF("Query: TranscriptLinkData/Transcript[@GUID=\"%s\"]/TranscriptLink[@ExhibitID=\"%s\"]",
                              guid.c_str(), exhibit.c_str());
                for (XMLNodePtr link : Elements(links, tx, "TranscriptLink"))
                    if (links.GetAttributeValue(link, "ExhibitID") == exhibit) {
                        // The call stands before || so that it runs even when changed is already
                        // true.
                        changed = links.PutAttributeValue(link, "Action", "Marked") || changed;
                        // Just the first link to an exhibit is marked; the outer break likewise
                        // stops after the first Transcript with this GUID.
                        break;
                    }
            }
            break;
        }
        if (changed && (!Preserve(path) || !links.SaveAs(path))) {
            Fail("Unable to save the transcript links " + path);
            failed = true;
        }
    }
    return !failed;
}

// Works on the copied bundle.xml in the target. ConvertExhibit changes the document in memory, and
// it is saved once, after the loop, if at least one exhibit was repointed and no write failed.
bool CPub4BundleExporter::CheckAndFixPdfExport(const std::string& targetFolder, bool menuBar)
{
    SDLogPPDebug("bool CPub4BundleExporter::CheckAndFixPdfExport(const std::string&, bool)");
    if (Update(0, "Gathering info...", kConverting))
        return true;
    XMLDoc bundle;
    const std::string bundlePath = targetFolder + "bundle.xml";
    if (!bundle.Load(bundlePath))
        return true;
    m_menuBar = menuBar;
    bool result = true;
    for (XMLNodePtr exhibit : PortableExhibits(bundle)) {
        if (m_cancelled || m_writeFailed)
            break;
        if (!ConvertExhibit(bundle, exhibit, targetFolder)) {
            result = false;
            break;
        }
    }
    if (m_bundleChanged && !m_writeFailed && (!Preserve(bundlePath) || !bundle.SaveAs(bundlePath)))
        Fail("Unable to save " + bundlePath);
    return result;
}

namespace {

// Points the exhibit's locator at the rebuilt file and keeps the former
// path for readers of the newer layout.
void PointAtRebuilt(XMLDoc& bundle, XMLNodePtr exhibit, const std::string& guid)
{
    // For the GUID "AB-12" Path becomes ".\Exhibits\V1\AB-12.pex" and an added PathV2
    // ".\Exhibits\AB-12.pex". An existing PathV2 is left alone, and since the lookups above prefer
    // PathV2, a later one does not land on the rebuilt file.
    XMLNodePtr locator = bundle.FindChildElement(exhibit, "Locator");
    if (locator == nullptr)
        return;
    if (XMLNodePtr path = bundle.FindChildElement(locator, "Path"))
        bundle.SetNodeText(path, ".\\Exhibits\\V1\\" + guid + ".pex");
    if (bundle.FindChildElement(locator, "PathV2") == nullptr) {
        XMLNodePtr v2 = bundle.AppendElement(locator, "PathV2");
        bundle.SetNodeText(v2, ".\\Exhibits\\" + guid + ".pex");
        bundle.PutAttributeValue(v2, "Type", "RELATIVE");
    }
}

}  // namespace

// Chooses by content: image packages whose first page is PDF, PNG or JBIG2 are rebuilt as an older
// package under V1; other image packages get their auxiliary data rewritten in place; anything
// that is not an image goes to RenderNativeExhibit. Failures found here are recorded through Fail
// while the method still returns true; CheckAndFixPdfExport checks m_writeFailed before the next
// exhibit.
bool CPub4BundleExporter::ConvertExhibit(XMLDoc& bundle, XMLNodePtr exhibit, const std::string& targetFolder)
{
    m_pages.clear();
    const std::string guid = bundle.GetAttributeValue(exhibit, "GUID");
    // The GUID names the rebuilt file: only a GUID text may.
    if (!IsStoredGuidName(guid)) {
        SDLogPPWarnF("Exhibit with the identifier \"%s\" left as it is", guid.c_str());
        return true;
    }
    const std::string pexPath = LocatedPackage(bundle, exhibit, targetFolder);
    if (pexPath.empty()) {
        SDLogPPWarnF("Exhibit %s has no package inside the bundle folder", guid.c_str());
        return true;
    }
    // The rebuilt file goes beside the package, where its reference says.
    const std::string folder = pexPath.substr(0, pexPath.find_last_of('/') + 1);
    CPexAuxData aux;
    std::unique_ptr<CPEXFile> pex;
    try {
        pex = CPEXFileFactory::OpenPEXFile(pexPath);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
    }
    // An exception while opening leaves pex null, so it ends here like a package that cannot be
    // read.
    if (!pex || !pex->ReadAuxData(&aux, 0xFFFFFFFFu)) {
        // Left in its newer form only, an older reader could not show it.
        Fail("Unable to read the package " + pexPath);
        return true;
    }
    const std::string exhibitName = bundle.GetAttributeValue(exhibit, "ExhibitName");
    if (aux.ExhibitNumber.empty())
        aux.ExhibitNumber = exhibitName.empty() ? aux.Name : exhibitName;
    m_pageCount = int32_t(pex->GetPageCount());
    m_exhibitName = aux.Name;
    const std::string type =
        aux.Pages.empty() || !aux.Pages.front() ? std::string() : aux.Pages.front()->Type;
    const std::string upper = QVFC::ToAsciiUpper(type);

    const std::string v1 = folder + "V1";
    const std::string rebuilt = v1 + "/" + guid + ".pex";
    if (aux.IsImage && (upper == "PDF" || upper == "PNG" || upper == "JBIG2")) {
        aux.Type = "Image";
        std::string ocr;
        if (aux.HasOcr)
            pex->GetOcrFile(ocr);
        if (!EnsureTemp())
            return true;
        bool built = false;
        try {
            if (upper == "PDF") {
                std::string pdf;
                if (pex->GetFile(0, pdf)) {
                    pub4compat::CPdfExportOptions options(nullptr, false);
                    options.Load();
                    if (options.PdfMethod == 0 && !ExtractPdfImages(pdf))
                        Fail("Unable to extract the images of " + pexPath);
                    // Starts after the pages already extracted: with 12 of 12 in m_pages the loop
                    // does not run, with none it draws 0 to 11.
                    for (int32_t p = int32_t(m_pages.size()); p < m_pageCount && !m_cancelled; ++p) {
                        OnPdfPage(p, m_pageCount);
                        std::string out;
                        if (QvImage::CImageManager::SavePdfPageBackwardsCompatability(pdf, m_tempFolder, out, p,
                                                                                       options) != 0 &&
                            !out.empty())
                            m_pages.push_back(out);
                    }
                }
            } else {
                // PNG pages go into one multi-page TIFF, JBIG2 pages into one JPEG each, named
                // after the GUID with -1 to -N.
                const std::string extension = upper == "PNG" ? ".tif" : ".jpg";
                if (QvImage::CImageManager::SavePEXAs(pexPath, m_tempFolder, guid, extension,
                                                      &CPub4BundleExporter::PageProgress, this) == 1) {
                    if (upper == "PNG")
                        m_pages.push_back(m_tempFolder + "/" + guid + ".tif");
                    else
                        for (int32_t p = 1; p <= m_pageCount; ++p)
                            m_pages.push_back(m_tempFolder + "/" + guid + "-" + std::to_string(p) + ".jpg");
                } else {
                    Fail("Unable to convert the pages of " + pexPath);
                }
            }
            // One file is enough for PNG; the other types need one per page, and at least one when
            // the count is 0. Eleven files for a 12-page PDF stop the build.
            if (!m_cancelled && !m_writeFailed &&
                m_pages.size() < (upper == "PNG" ? 1u : size_t(std::max(1, m_pageCount)))) {
                // A page that was not made would be missing from the older
                // form.
                Fail("Not every page of " + pexPath + " could be converted");
            }
            if (!m_cancelled && !m_writeFailed && MakeFolder(v1) && Preserve(rebuilt)) {
                // One multi-page TIFF carries every page.
                const uint32_t pagesOfOne = m_pages.size() == 1 ? uint32_t(std::max(1, m_pageCount)) : 1u;
                // A single TIFF of 8 pages is passed with a count of 8; 8 JPEG files are passed
                // with a count of 1 each.
                const PexBuildResult result =
                    CPEXFileFactory::ConstructImagePEXFile(rebuilt, &m_pages, &aux, pagesOfOne, ocr);
                built = result == kPexBuildOk;
                if (!built)
                    Fail("Unable to build " + rebuilt + " (" + std::to_string(int(result)) + ")");
            }
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            const std::string dev = e->GetDevString().empty() ? e->GetError() : e->GetDevString();
            Fail("Converting " + pexPath + " failed: " + dev);
        } catch (const std::exception& e) {
            Fail("Converting " + pexPath + " failed: " + e.what());
        }
        // Runs after success, failure and a caught exception alike, so the temporary folder does
        // not collect the pages of every exhibit.
        for (const std::string& page : m_pages)
            (void)pathfs::Remove(NativePath::FromNative(page));  // a page left behind goes with the temporary folder
        m_pages.clear();
        // bundle.xml names the older form only once it is there.
        if (built) {
            PointAtRebuilt(bundle, exhibit, guid);
            m_bundleChanged = true;
        }
        return true;
    }
    if (!aux.IsImage)
        return RenderNativeExhibit(bundle, exhibit, aux, guid, v1, rebuilt);
    (void)pex->Close();  // the package was only read
    // The package is rewritten where it lies, so Preserve copies it first. The new data carries
    // the ExhibitNumber filled in above when it was empty.
    CWriterPEX writer;
    if (!Preserve(pexPath) || !writer.ReplaceAuxData(pexPath, &aux)) {
        SDLogPPErrorF(" Unable to rewrite auxdata for %s", pexPath.c_str());
        Fail("Unable to rewrite the package " + pexPath);
    }
    Update(kProgressUnitsExhibit, std::string(), std::string());
    return true;
}

namespace {
NativePageWriter& InstalledNativePageWriter()
{
    static NativePageWriter writer;
    return writer;
}
}  // namespace

// Hands back the former writer so that a caller can put it back later. An empty writer takes the
// drawing away again.
NativePageWriter SetNativePageWriter(NativePageWriter writer)
{
    NativePageWriter before = std::move(InstalledNativePageWriter());
    InstalledNativePageWriter() = std::move(writer);
    return before;
}

// Has the installed writer draw the pages as JPEG files and builds an image package from them
// under V1. False comes back only when a page could not be drawn, which ends the loop in
// CheckAndFixPdfExport.
bool CPub4BundleExporter::RenderNativeExhibit(XMLDoc& bundle, XMLNodePtr exhibit, const CPexAuxData& aux,
                                              const std::string& guid, const std::string& v1,
                                              const std::string& rebuilt)
{
    const NativePageWriter& writer = InstalledNativePageWriter();
    if (!writer) {
        // The document viewer draws the pages; without it the exhibit stays
        // in its newer form only.
        SDLogPPErrorF("UNIMPLEMENTED CODE section. %s:%d (%s %s)", __FILE__, __LINE__, __DATE__, __TIME__);
        Update(kProgressUnitsExhibit, std::string(), std::string());
        return true;
    }
    if (!EnsureTemp())
        return true;
    pub4compat::CPdfExportOptions options(nullptr, false);
    options.Load();
    const int32_t dpi = options.PdfImageResolution > 0 ? options.PdfImageResolution : 150;
    bool written = true;
    for (int32_t p = 0; p < m_pageCount; ++p) {
        const std::string page = m_tempFolder + "/page_" + std::to_string(p) + ".jpg";
        // A page that fails is not added to m_pages; the pages drawn before it are, and the
        // cleanup at the end removes them.
        if (!writer(guid, p, dpi, page)) {
            SDLogPPErrorF("Failed to print VT doc to file. (%s:%d)", __FILE__, __LINE__);
            written = false;
            break;
        }
        char line[512];
        std::snprintf(line, sizeof line, "%s: Page %d of %d", aux.Name.c_str(), p + 1, m_pageCount);
        m_pages.push_back(page);
        if (Update(int32_t(1.0 / m_pageCount * kProgressUnitsExhibit), line, kConverting))
            break;
    }
    bool built = false;
    if (!written) {
        Fail("Unable to draw the pages of the document " + aux.Name);
    } else if (!m_pages.empty() && MakeFolder(v1) && Preserve(rebuilt)) {
        // The drawn pages carry neither OCR text nor page markup.
        CPexAuxData copy(aux);
        copy.ClearOcrFile();
        copy.ClearPageMLFile();
        copy.Type = "Image";
        const PexBuildResult result = CPEXFileFactory::ConstructImagePEXFile(rebuilt, &m_pages, &copy, 1, {});
        built = result == kPexBuildOk;
        if (!built)
            Fail("Unable to build " + rebuilt + " (" + std::to_string(int(result)) + ")");
    }
    for (const std::string& page : m_pages)
        (void)pathfs::Remove(NativePath::FromNative(page));  // a page left behind goes with the temporary folder
    m_pages.clear();
    // Only a finished build changes the locator, so a failed one leaves the exhibit's paths as
    // they were.
    if (built) {
        PointAtRebuilt(bundle, exhibit, guid);
        m_bundleChanged = true;
    }
    return written;
}
