/*
 * Builds, updates and reads document packages: zip archives that hold an XML description next to
 * page files, optional OCR and PageML members, and attachments. The writer first gives its input
 * entries member names and IDs, records them in the model, writes the model as XML into a
 * temporary folder, and then zips everything or swaps single members. The reader keeps one archive
 * open and finds members by the names the description gives. CPEXFile sits on a reader, opens it
 * on demand and caches the last model read with the mask of its groups; the factory functions
 * open, check and build such files for callers.
 */
#include "bundle/pexfile.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"
#include "util/xerr.h"
#include "util/xfilename.h"
#include "util/xfilesys.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr const char* kPexFileSource = "PEXFile";
constexpr const char* kPexFactorySource = "PEXFileFactory";
// Name of the archive while BuildPackage puts it together. It lies in the same temporary folder as
// the written description, so the two names must differ.
constexpr const char* kArchiveMember = "~ziptemp.zip";
// A zlib level, where 1 is fastest and 9 packs tightest.
constexpr int32_t kPexDeflateLevel = 6;

// Fills in an ID where the caller gave none. An ID already set is kept, so an entry can carry one
// chosen beforehand, as the OCR entry of an image package does with the model's GUID.
void FillId(std::string& id)
{
    if (id.empty())
        MakeGuidText(id);
}

// The format must hold exactly one %s, which takes the path. The line is a parameter because
// __LINE__ expands where it is written: passed in by the caller, it names the place that failed
// and not this helper.
[[noreturn]] void ThrowPex(SDExceptionType type, const char* source, int line, const char* format,
                           const std::string& path)
{
    std::string text;
    FormatSDError(text, format, path.c_str());
    ThrowSDExceptionFn(type, text.c_str(), nullptr, source, static_cast<unsigned long>(line), true);
}

// Frees a list of entries made here.
void FreeEntries(CAddFilePEX* first)
{
    // Next is read before the delete, since the entry is gone afterwards. Entries must come from
    // new; those on the stack or held by a unique_ptr must not be linked into such a list.
    while (first) {
        CAddFilePEX* next = first->Next;
        delete first;
        first = next;
    }
}

}  // namespace

// Goes by the end of the name alone, in any letter case, and does not look into the file:
// "scan.tif" gives "TIF", "a.BMP" matches nothing and gives "IMAGE". TIFF and TIF need a test
// each, because a name ending in ".TIFF" does not end in ".TIF".
std::string PexPageTypeOf(const std::string& name)
{
    if (QVFC::AsciiEndsWithNoCase(name, ".PDF"))
        return "PDF";
    if (QVFC::AsciiEndsWithNoCase(name, ".TIFF") || QVFC::AsciiEndsWithNoCase(name, ".TIF"))
        return "TIF";
    if (QVFC::AsciiEndsWithNoCase(name, ".JB2"))
        return "JBIG2";
    if (QVFC::AsciiEndsWithNoCase(name, ".JPG"))
        return "JPEG";
    if (QVFC::AsciiEndsWithNoCase(name, ".PNG"))
        return "PNG";
    return "IMAGE";
}

// ---------------------------------------------------------------- writer

uint32_t CWriterPEX::PrepareAuxData(CPexAuxData& aux, CAddFilePEX* pages, CAddFilePEX* ocr,
                                    CAddFilePEX* attachments, CAddFilePEX* pageML)
{
    // Runs in two passes: the first completes the entries, the second copies them into the model.
    // The order matters, because the records take the member names and IDs set in the first pass.
    // A null list leaves the model's records of that kind as they are, while a given page or
    // attachment list replaces them.
    uint32_t pageCount = 0;
    // Member names count from 0 while the records' Number counts from 1: the first page is stored
    // as "p0" plus its extension and recorded as number 1. The counter makes page names unique
    // even when two sources share a file name.
    for (CAddFilePEX* page = pages; page; page = page->Next) {
        // The extension of the file's own name: a dot in a folder name is
        // not an extension.
        page->Member = "p" + std::to_string(pageCount++) + XFileName(page->Source).GetExtension();
        FillId(page->ID);
    }
    if (ocr) {
        ocr->Member = kPexOcrMember;
        FillId(ocr->ID);
    }
    if (pageML) {
        pageML->Member = kPexPageMLMember;
        FillId(pageML->ID);
    }
    uint32_t attachmentCount = 0;
    for (CAddFilePEX* file = attachments; file; file = file->Next) {
        // Attachments keep their original name as member name, unlike pages. The name therefore
        // comes from outside, which is why BuildPackage tests it before zipping.
        file->Member = file->Original;
        FillId(file->ID);
        ++attachmentCount;
    }

    if (pages) {
        aux.Pages.clear();
        uint32_t number = 1;
        for (CAddFilePEX* page = pages; page; page = page->Next) {
            auto record = std::make_unique<CPexAuxDataPage>();
            record->Number = number++;
            // The type is taken from the original name, whereas the member's extension came from
            // the source path. IsImage must be set before this point; the factory's Construct
            // functions do so before they build.
            record->Type = aux.IsImage ? PexPageTypeOf(page->Original) : "TEXT";
            record->Original = page->Original;
            record->File = CPexAuxDataFile(page->ID, page->Member);
            record->Pages = page->PageCount;
            aux.Pages.push_back(std::move(record));
        }
        // The old index points at the entries just destroyed.
        aux.RebuildPageIndex();
    }
    if (ocr) {
        const CPexAuxDataFile file(ocr->ID, kPexOcrMember);
        aux.SetOcrFile(&file);
    }
    if (pageML) {
        const CPexAuxDataFile file(pageML->ID, kPexPageMLMember);
        aux.SetPageMLFile(&file);
    }
    if (attachments) {
        aux.Attachments.clear();
        for (CAddFilePEX* file = attachments; file; file = file->Next)
            aux.Attachments.push_back(std::make_unique<CPexAuxDataFile>(file->ID, file->Member));
    }
    // The number of members in the package, the leading 1 being the description itself. Three
    // pages, an OCR file and two attachments without PageML give 1 + 3 + 1 + 2 + 0 = 7.
    return 1 + pageCount + (ocr ? 1 : 0) + attachmentCount + (pageML ? 1 : 0);
}

bool CWriterPEX::BuildPackage(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* pages, CAddFilePEX* ocr,
                              CAddFilePEX* attachments, CAddFilePEX* pageML)
{
    SDLOG_DEBUG("");
    // Pages are required, the other lists may be null.
    if (pexPath.empty() || !auxData || !pages)
        return false;
    // A bare file name has no folder part and skips this test. Otherwise the target folder has to
    // open before any work is done, so that a bad path fails early.
    const std::string folder = XFileName(pexPath).GetFolder();
    if (!folder.empty()) {
        XDirectory directory;
        if (!directory.Open(folder, 0x03))
            return false;
    }
    CZipTempDir temp(nullptr, nullptr);
    const std::string tempPath = temp.GetPath();
    if (tempPath.empty())
        return false;
    // The name is appended with nothing in between, so the folder's path must end in a separator.
    const std::string auxPath = tempPath + kPexAuxDataMember;
    const std::string archivePath = tempPath + kArchiveMember;

    // Has to come before the description is written and before the name list is made, since both
    // use the member names and IDs it assigns. The model and the entries are changed from here on,
    // even when a later step answers false.
    const uint32_t count = PrepareAuxData(*auxData, pages, ocr, attachments, pageML);
    // Attachment names are member names; none may reach outside the
    // folder a reader extracts into.
    for (CAddFilePEX* file = attachments; file; file = file->Next)
        if (!IsSafeZipMemberName(file->Member))
            return false;
    if (!CWriterExXml::WriteFile(*auxData, auxPath))
        return false;

    // Two parallel lists: sources[i] is the file stored as names[i], so each pair is pushed
    // together. They hold bare pointers into the entries' strings and into auxPath; none of those
    // strings may be changed or destroyed until CreateArchive has returned.
    std::vector<const char*> sources;
    std::vector<const char*> names;
    sources.reserve(count);
    names.reserve(count);
    // The description goes in as the first member, ahead of the pages.
    sources.push_back(auxPath.c_str());
    names.push_back(kPexAuxDataMember);
    for (CAddFilePEX* page = pages; page; page = page->Next) {
        sources.push_back(page->Source.c_str());
        names.push_back(page->Member.c_str());
    }
    if (ocr) {
        sources.push_back(ocr->Source.c_str());
        names.push_back(ocr->Member.c_str());
    }
    for (CAddFilePEX* file = attachments; file; file = file->Next) {
        sources.push_back(file->Source.c_str());
        names.push_back(file->Member.c_str());
    }
    if (pageML) {
        sources.push_back(pageML->Source.c_str());
        names.push_back(pageML->Member.c_str());
    }
    ZlibEngineEx engine;
    // The archive is built in the temporary folder, so a failure up to here has not touched a
    // package already at the target path.
    if (engine.CreateArchive(static_cast<int32_t>(names.size()), sources.data(), names.data(), archivePath.c_str(),
                             kPexDeflateLevel, nullptr) != kZipOk)
        return false;
    // Copied beside the package and renamed over it.
    return XFileSys::ReplaceContents(archivePath, pexPath) == 0;
}

// Shared end of ReplaceAuxData and the Insert functions: writes the model to a temporary file and
// has it swapped into the package, together with one further member if memberName is given.
// memberSource is the path of the file to store under that name.
bool CWriterPEX::UpdatePackage(const std::string& pexPath, const CPexAuxData& auxData, const char* memberName,
                               const std::string& memberSource)
{
    CZipTempDir temp(nullptr, nullptr);
    const std::string tempPath = temp.GetPath();
    if (tempPath.empty())
        return false;
    const std::string auxPath = tempPath + kPexAuxDataMember;
    if (!CWriterExXml::WriteFile(auxData, auxPath))
        return false;
    const char* names[2] = {kPexAuxDataMember, memberName};
    const char* paths[2] = {auxPath.c_str(), memberSource.c_str()};
    // The count decides how much of the two arrays is used: with a null memberName it is 1 and the
    // second slot, which then holds a null name and an empty path, is left out.
    return temp.Rezip(pexPath.c_str(), memberName ? 2 : 1, names, paths, 0, nullptr);
}

bool CWriterPEX::ReplaceAuxData(const std::string& pexPath, const CPexAuxData* auxData)
{
    SDLOG_DEBUG("");
    if (pexPath.empty() || !auxData)
        return false;
    // The model is written as it stands: unlike in BuildPackage, no IDs or member names are filled
    // in, so the records must already carry them.
    return UpdatePackage(pexPath, *auxData, nullptr, {});
}

bool CWriterPEX::InsertOcr(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* ocrFile)
{
    SDLOG_DEBUG("");
    if (pexPath.empty() || !auxData || !ocrFile)
        return false;
    // Member name and ID are set before the package is written, because the description must list
    // the new member. The caller's model keeps the OCR record even if the update then fails;
    // SavePEXCopy passes a copy of its model for this reason.
    ocrFile->Member = kPexOcrMember;
    FillId(ocrFile->ID);
    const CPexAuxDataFile file(ocrFile->ID, kPexOcrMember);
    auxData->SetOcrFile(&file);
    return UpdatePackage(pexPath, *auxData, kPexOcrMember, ocrFile->Source);
}

bool CWriterPEX::InsertPageML(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* pageMLFile)
{
    SDLOG_DEBUG("");
    if (pexPath.empty() || !auxData || !pageMLFile)
        return false;
    // Same order as in InsertOcr: the record enters the model first, then description and member
    // go into the package in one update, so that the two agree.
    pageMLFile->Member = kPexPageMLMember;
    FillId(pageMLFile->ID);
    const CPexAuxDataFile file(pageMLFile->ID, kPexPageMLMember);
    auxData->SetPageMLFile(&file);
    return UpdatePackage(pexPath, *auxData, kPexPageMLMember, pageMLFile->Source);
}

// ---------------------------------------------------------------- reader

CReaderPEX::~CReaderPEX()
{
    CloseArchive();
}

// Brings the reader back to its unopened state, so Open can be called again. Does no harm on a
// reader without an archive. The engine is kept for the next archive.
void CReaderPEX::CloseArchive()
{
    // The folder's files are plain copies: it can go before or after the
    // archive.
    m_extractFolder.reset();
    if (m_archive && m_engine) {
        // An entry may still be open from an earlier read; it is closed before the archive it
        // belongs to.
        if (m_archive->openCount)
            // The archive was only read: closing it loses nothing.
            (void)m_engine->CloseEntry(m_archive);
        (void)m_engine->CloseArchive(m_archive);  // only read: closing it loses nothing
    }
    m_archive = nullptr;
    m_auxDataIndex = -1;
    // The remembered indexes are positions in this archive. Kept for the next one, index 3 would
    // bar a quite different member from being loaded.
    m_failedDocuments.clear();
}

// Takes over the archive from both Open functions: it is either kept in m_archive or closed here,
// so the callers have nothing to clean up. An archive without the description is no package and is
// refused. m_engine must exist by now. After a refusal m_archive is still null and another Open
// may be tried.
bool CReaderPEX::Opened(ZipArchive* archive)
{
    if (!archive)
        return false;
    const int32_t index = m_engine->FindEntry(archive, kPexAuxDataMember);
    if (index < 0) {
        (void)m_engine->CloseArchive(archive);  // the archive was only read: closing it loses nothing
        return false;
    }
    m_archive = archive;
    m_auxDataIndex = index;
    m_extractFolder = std::make_unique<CZipTempDir>(m_engine.get(), m_archive);
    return true;
}

bool CReaderPEX::Open(const std::string& path)
{
    // One archive at a time: an open reader answers false instead of switching to the new path.
    if (m_archive || path.empty())
        return false;
    if (!m_engine)
        m_engine = std::make_unique<ZlibEngineEx>();
    return Opened(m_engine->OpenArchive(path.c_str(), "r"));
}

bool CReaderPEX::OpenStream(FILE* stream)
{
    if (m_archive || !stream)
        return false;
    if (!m_engine)
        m_engine = std::make_unique<ZlibEngineEx>();
    return Opened(m_engine->OpenArchiveStream(stream));
}

// A negative answer covers no archive, an empty name and no such member. ReadToBuffer,
// LoadDocument and Extract refuse negative indexes, so the result can be passed on to them
// unchecked.
int32_t CReaderPEX::FindMember(const std::string& name) const
{
    if (!m_archive || name.empty())
        return -1;
    return m_engine->FindEntry(m_archive, name.c_str());
}

bool CReaderPEX::Extract(const std::string& name, std::string& path)
{
    const int32_t index = FindMember(name);
    if (index < 0 || !m_extractFolder)
        return false;
    // The folder refuses member names that would land outside it.
    return m_extractFolder->ExtractEntry(index, path);
}

// With both pointers given, *buffer is set to null before the remaining tests, so a refused call
// leaves no stale pointer there; *size is not set on those early returns. A member of exactly the
// limit is still read, one byte more is refused.
bool CReaderPEX::ReadToBuffer(int32_t index, uint32_t limit, void** buffer, uint32_t* size)
{
    if (!buffer || !size)
        return false;
    *buffer = nullptr;
    if (index < 0 || !m_archive)
        return false;
    // The size is the archive's claim: bounded before a block of it is
    // allocated.
    if (m_engine->GetEntrySize(m_archive, index) > limit)
        return false;
    return m_engine->ReadEntryToBuffer(m_archive, index, buffer, size);
}

// Unpacks and parses one member within the size and node limits. The document returned is released
// to the caller, who must delete it; ReadAuxData does so through a unique_ptr. Null stands for any
// failure, and a negative index from FindMember ends here too.
CZipXmlDoc* CReaderPEX::LoadDocument(int32_t index)
{
    if (index < 0 || !m_archive || m_failedDocuments.count(index) != 0)
        return nullptr;
    // The package does not change while it is open: a document that failed
    // (too large, too many nodes, damaged, not well-formed) fails again, and
    // every query of the aux data would pay for it.
    // A failure of this machine (a temporary file not made) may pass.
    if (m_engine->GetEntrySize(m_archive, index) > kPexMaxXmlMember) {
        m_failedDocuments.insert(index);
        return nullptr;
    }
    if (!m_engine->OpenEntry(m_archive, index)) {
        // Of the failures to open, just bad data is held against the member. After any other
        // result the index is not recorded, and the next call tries again.
        if (m_engine->GetLastResult() == kZipBadData)
            m_failedDocuments.insert(index);
        return nullptr;
    }
    auto doc = std::make_unique<CZipXmlDoc>();
    const int32_t code = doc->LoadFromZipEntry(m_engine.get(), m_archive, kPexMaxXmlMember, kPexMaxXmlNodes);
    // Closed whether or not the load succeeded, as the entry would otherwise stay open on the
    // archive. The result counts as well: a document that parsed but whose entry does not close
    // properly is dropped and its index remembered.
    const int32_t closed = m_engine->CloseEntry(m_archive);
    if (code != 0 || closed != 0) {
        if (closed != 0 || doc->MemberAtFault())
            m_failedDocuments.insert(index);
        return nullptr;
    }
    return doc.release();
}

bool CReaderPEX::ReadPageToBuffer(const CPexAuxDataPage* page, void** buffer, uint32_t* size)
{
    if (!page)
        return false;
    // The record supplies nothing but the member name, which is looked up in the archive now open.
    // An unknown name gives a negative index and so false.
    return ReadToBuffer(FindMember(page->File.FileName), kPexMaxBufferedMember, buffer, size);
}

bool CReaderPEX::ExtractPage(const CPexAuxDataPage* page, std::string& path)
{
    return page && Extract(page->File.FileName, path);
}

bool CReaderPEX::ReadAuxData(CPexAuxData* auxData, uint32_t groups)
{
    if (!auxData || !m_archive)
        return false;
    // The description is loaded anew on each call and freed at the end; nothing parsed is kept
    // here. Keeping the result is the job of CPEXFile's cache.
    std::unique_ptr<CZipXmlDoc> doc(LoadDocument(m_auxDataIndex));
    if (!doc)
        return false;
    return ParseAuxData(*doc, groups, *auxData);
}

bool CReaderPEX::ExtractAttachment(const CPexAuxDataFile* file, std::string& path)
{
    return file && Extract(file->FileName, path);
}

bool CReaderPEX::ExtractOcr(std::string& path)
{
    return Extract(kPexOcrMember, path);
}

CZipXmlDoc* CReaderPEX::LoadOcrDocument()
{
    return LoadDocument(FindMember(kPexOcrMember));
}

bool CReaderPEX::ExtractPageML(std::string& path)
{
    return Extract(kPexPageMLMember, path);
}

CZipXmlDoc* CReaderPEX::LoadPageMLDocument()
{
    return LoadDocument(FindMember(kPexPageMLMember));
}

bool CReaderPEX::ReadAuxDataToBuffer(void** buffer, uint32_t* size)
{
    return ReadToBuffer(m_auxDataIndex, kPexMaxAuxDataMember, buffer, size);
}

// ---------------------------------------------------------------- open file

namespace {
// Null selects the built-in CReaderPEX. The pointer is not owned and not deleted here, so an
// installed factory must live for as long as it is set.
std::atomic<IPEXReaderFactory*> g_readerFactory{nullptr};
}

// Answers the factory set before, so a caller can put it back later.
IPEXReaderFactory* SetPEXReaderFactory(IPEXReaderFactory* factory) { return g_readerFactory.exchange(factory); }
IPEXReaderFactory* GetPEXReaderFactory() { return g_readerFactory.load(); }

// Opens nothing yet. The cache starts as an empty model, so the functions below can use m_cache
// without a null test.
CPEXFile::CPEXFile(std::string path) : m_cache(std::make_unique<CPexAuxData>()), m_path(std::move(path)) {}

CPEXFile::~CPEXFile()
{
    (void)Close();  // a destructor has no one to tell
}

void CPEXFile::OpenPexFile()
{
    // An installed factory's reader may fetch a package not yet here: a
    // missing file is known missing only after it tried.
    const bool fetching = GetPEXReaderFactory() != nullptr;
    // With a factory, Open is tried first and the existence test decides just which error is
    // reported; without one, a missing file is reported before any attempt to open it.
    if ((fetching && !Open() && !pathfs::FileExists(StoredPath(m_path))) ||
        (!fetching && !pathfs::FileExists(StoredPath(m_path)))) {
        SDLogPPWarnF("CPEXFile::OpenPexFile could not find file '%s'.", m_path.c_str());
        ThrowPex(kSDErrorFile, kPexFileSource, __LINE__, "Could not find PEX file '%s'.", m_path);
    }
    // Answers true at once if the attempt above already set the reader. If a factory's reader
    // failed although the file exists, this is a second try, and its failure is reported as "could
    // not open" instead of "could not find".
    if (!Open()) {
        SDLogPPWarnF("CPEXFile::OpenPexFile could not open file '%s'.", m_path.c_str());
        ThrowPex(kSDErrorFile, kPexFileSource, __LINE__, "Could not open PEX file '%s'.", m_path);
    }
    SDLogPPDebugF("CPEXFile::OpenPexFile successfully opened file '%s'.", m_path.c_str());
}

void CPEXFile::OpenPexFileWithHandle(FILE* stream)
{
    // The marker stands in for a path in log and error texts. The flag stays set: once the reader
    // is gone, Open cannot get it back from a path and answers false.
    m_path = kPexOpenedWithHandle;
    m_openedWithHandle = true;
    (void)Close();  // whatever was open is let go first
    // Held locally until the stream has opened, so m_reader is set just to a working reader and
    // the failed one is freed as the exception leaves.
    auto reader = std::make_unique<CReaderPEX>();
    if (!reader->OpenStream(stream)) {
        SDLogPPDebugF("CPEXFile::OpenPexReaderWithFileHandle could not open PEX file '%s'.", m_path.c_str());
        SDLogPPWarnF("CPEXFile::OpenPexFileWithHandle could not open file '%s'.", m_path.c_str());
        ThrowPex(kSDErrorFile, kPexFileSource, __LINE__, "Could not open PEX file '%s'.", m_path);
    }
    m_reader = std::move(reader);
    SDLogPPDebugF("CPEXFile::OpenPexFileWithHandle successfully opened file '%s'.", m_path.c_str());
}

// Opens on first need and is cheap to repeat: an open reader is kept. The functions below call it
// before they use m_reader, which is what lets a file be closed and used again by path.
bool CPEXFile::Open()
{
    if (m_reader)
        return true;
    // The marker path of a stream names no file: never look it up.
    if (m_openedWithHandle)
        return false;
    IPEXReaderFactory* factory = GetPEXReaderFactory();
    std::unique_ptr<IPEXReader> reader = factory ? factory->CreateReader() : std::make_unique<CReaderPEX>();
    // A factory that hands out no reader counts as a failed open.
    if (!reader || !reader->Open(m_path)) {
        SDLogPPDebugF("CPEXFile::Open could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    m_reader = std::move(reader);
    return true;
}

bool CPEXFile::Close()
{
    // Lets go of the reader, and with it the archive, but not of the cached model: properties or
    // pages already read can still be answered without opening the package again.
    m_reader.reset();
    return true;
}

bool CPEXFile::LocalReadAuxData(uint32_t groups)
{
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::LocalReadAuxData could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    // Reads into a fresh model, because the parser refuses a requested list that finds records in
    // it. The old model is destroyed here, and with it the pages earlier handed out by PageAt. The
    // new cache holds the groups of this call alone; nothing is merged.
    m_cache = std::make_unique<CPexAuxData>();
    if (!m_reader->ReadAuxData(m_cache.get(), groups)) {
        SDLogPPDebugF("CPEXFile::LocalReadAuxData could not read aux data from '%s'.", m_path.c_str());
        return false;
    }
    m_groups = groups;
    return true;
}

bool CPEXFile::HaveGroups(uint32_t needed)
{
    // True when all needed bits are in the cache, otherwise reads them. With 0x05 cached, a need
    // of 0x01 is met: 0x05 & 0x01 = 0x01. With 0x01 cached, a need of 0x05 leaves 0x01, which
    // differs, so the description is read again with mask 0x05.
    return (m_groups & needed) == needed || LocalReadAuxData(needed);
}

// An empty answer can mean a failed read as well as a description without a GUID; the log entry is
// what tells them apart.
std::string CPEXFile::GetGUID()
{
    if (!HaveGroups(kPexGroupProperties)) {
        SDLogPPErrorF("CPEXFile::GetGUID could not read aux data from PEX file '%s'. Returning zero-length string.",
                      m_path.c_str());
        return {};
    }
    return m_cache->GUID;
}

std::string CPEXFile::GetName()
{
    if (!HaveGroups(kPexGroupProperties)) {
        SDLogPPErrorF("CPEXFile::GetName could not read aux data from PEX file '%s'. Returning zero-length string.",
                      m_path.c_str());
        return {};
    }
    return m_cache->Name;
}

bool CPEXFile::IsImage()
{
    if (!HaveGroups(kPexGroupProperties)) {
        SDLogPPErrorF("CPEXFile::IsImage could not read aux data from PEX file '%s'. Returning false.",
                      m_path.c_str());
        return false;
    }
    return m_cache->IsImage;
}

int32_t CPEXFile::GetDataType()
{
    if (!HaveGroups(kPexGroupProperties)) {
        SDLogPPErrorF("CPEXFile::GetDataType could not read aux data from PEX file '%s'. Returning document type as "
                      "default.",
                      m_path.c_str());
        return kPexDataTypeDocument;
    }
    return m_cache->DataType;
}

uint32_t CPEXFile::GetPageCount()
{
    // Asks for the properties too, although just the pages are counted. The cache is replaced by
    // each read, so a read of pages alone would drop the properties and make the next IsImage or
    // GetName read the description again.
    if (!HaveGroups(kPexGroupProperties | kPexGroupPages)) {
        SDLogPPErrorF("CPEXFile::GetPageCount could not read aux data from PEX file '%s'. Returning zero.",
                      m_path.c_str());
        return 0;
    }
    return static_cast<uint32_t>(m_cache->Pages.size());
}

// Finds a page by its position, counted from 0, and makes sure a reader is open, so callers may
// use m_reader directly once they get a page. The page belongs to the cache and is valid until the
// next read replaces it; it is not for keeping.
const CPexAuxDataPage* CPEXFile::PageAt(uint32_t index)
{
    if (!HaveGroups(kPexGroupProperties | kPexGroupPages)) {
        SDLogPPErrorF("CPEXFile::GetFile could not read aux data from PEX file '%s'. Returning false.",
                      m_path.c_str());
        return nullptr;
    }
    if (index >= m_cache->Pages.size()) {
        SDLogPPWarnF("CPEXFile::GetFile called with invalid dwFileNum (%d) for PEX file '%s'. Returning false.",
                     static_cast<int>(index), m_path.c_str());
        return nullptr;
    }
    const CPexAuxDataPage* page = m_cache->Pages[index].get();
    if (!page) {
        SDLogPPDebugF("CPEXFile::GetFile could not get page for PEX file '%s'. Returning false.", m_path.c_str());
        return nullptr;
    }
    // Needed even though the page was found: the cache may have answered after Close, when there
    // is no reader.
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetFile could not open PEX file '%s'.", m_path.c_str());
        return nullptr;
    }
    return page;
}

bool CPEXFile::GetFile(std::string& path)
{
    if (!HaveGroups(kPexGroupProperties | kPexGroupPages)) {
        SDLogPPErrorF("CPEXFile::GetFile could not read aux data from PEX file '%s'. Returning false.",
                      m_path.c_str());
        return false;
    }
    // Tested here so that a package without pages is logged as such; PageAt would call index 0
    // invalid.
    if (m_cache->Pages.empty()) {
        SDLogPPWarnF("CPEXFile::GetFile called for PEX file '%s' that has zero files. Returning false.",
                     m_path.c_str());
        return false;
    }
    return GetFile(0u, path);
}

bool CPEXFile::GetFile(uint32_t index, void** buffer, uint32_t* size)
{
    const CPexAuxDataPage* page = PageAt(index);
    return page && m_reader->ReadPageToBuffer(page, buffer, size);
}

bool CPEXFile::GetFile(uint32_t index, std::string& path)
{
    const CPexAuxDataPage* page = PageAt(index);
    return page && m_reader->ExtractPage(page, path);
}

// Copies from the cache where it can. The masks must be equal for a plain copy, so that the caller
// gets the groups asked for and no others. With 0x05 cached, a request for 0x01 copies just the
// properties and keeps the larger cache, while 0x04 reads the description again and leaves just
// the pages cached.
bool CPEXFile::ReadAuxData(CPexAuxData* auxData, uint32_t groups)
{
    if (!auxData) {
        SDLOG_DEBUG("CPEXFile::ReadAuxData called with NULL pData.");
        return false;
    }
    if (groups == m_groups) {
        *auxData = *m_cache;
        return true;
    }
    if (groups == kPexGroupProperties && (m_groups & kPexGroupProperties)) {
        auxData->CopyProperties(*m_cache);
        return true;
    }
    if (!LocalReadAuxData(groups))
        return false;
    *auxData = *m_cache;
    return true;
}

// Uses the reader as it is and does not open one: false unless an earlier call has opened the
// package.
bool CPEXFile::ReadAuxDataToBuffer(void** buffer, uint32_t* size)
{
    return m_reader && m_reader->ReadAuxDataToBuffer(buffer, size);
}

// The page may come from a model the caller got through ReadAuxData, as its member name is all
// that is used. The cache is not consulted and no range is checked.
bool CPEXFile::GetPageFile(const CPexAuxDataPage* page, std::string& path)
{
    if (!page) {
        SDLOG_DEBUG("CPEXFile::GetPageFile called with NULL pPage.");
        return false;
    }
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetPageFile could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    return m_reader->ExtractPage(page, path);
}

bool CPEXFile::GetAttachmentFile(const CPexAuxDataFile* file, std::string& path)
{
    if (!file) {
        SDLOG_DEBUG("CPEXFile::GetAttachmentFile called with NULL pAttach.");
        return false;
    }
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetAttachmentFile could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    return m_reader->ExtractAttachment(file, path);
}

bool CPEXFile::GetOcrFile(std::string& path)
{
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetOcrFile could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    return m_reader->ExtractOcr(path);
}

// A document from CReaderPEX belongs to the caller, who must delete it. Null covers a package that
// did not open, one without OCR and an OCR document that could not be loaded.
CZipXmlDoc* CPEXFile::GetOcr()
{
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetOcrFile could not open PEX file '%s'.", m_path.c_str());
        return nullptr;
    }
    return m_reader->LoadOcrDocument();
}

bool CPEXFile::GetPageMLFile(std::string& path)
{
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetPageMLFile could not open PEX file '%s'.", m_path.c_str());
        return false;
    }
    return m_reader->ExtractPageML(path);
}

CZipXmlDoc* CPEXFile::GetPageML()
{
    if (!Open()) {
        SDLogPPDebugF("CPEXFile::GetPageML could not open PEX file '%s'.", m_path.c_str());
        return nullptr;
    }
    return m_reader->LoadPageMLDocument();
}

// ---------------------------------------------------------------- factory

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenPEXFile(const std::string& path)
{
    auto file = std::make_unique<CPEXFile>(path);
    file->OpenPexFile();  // throws; the new file goes with the exception
    return file;
}

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenPEXFile(const pathfs::FilePath& path)
{
    return OpenPEXFile(path.Native().native());
}

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenPEXFileFromStream(FILE* stream)
{
    auto file = std::make_unique<CPEXFile>(kPexOpenedWithHandle);
    file->OpenPexFileWithHandle(stream);
    return file;
}

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenImagePEXFile(const std::string& path)
{
    auto file = OpenPEXFile(path);
    if (!file->IsImage()) {
        // The package is let go before the exception is raised, so it is no longer held open while
        // the error is reported.
        file.reset();
        ThrowPex(kSDErrorInvalidData, kPexFactorySource, __LINE__,
                 "Could not open PEX file '%s'. It did not contain an image.", path);
    }
    return file;
}

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenImagePEXFileFromStream(FILE* stream)
{
    // The same check as for a path, with a text of its own because a stream has no path to name.
    auto file = OpenPEXFileFromStream(stream);
    if (!file->IsImage()) {
        file.reset();
        ThrowSDExceptionFn(kSDErrorInvalidData,
                           "Could not open PEX file with input handle. It did not contain an image.", nullptr,
                           kPexFactorySource, __LINE__, true);
    }
    return file;
}

std::unique_ptr<CPEXFile> CPEXFileFactory::OpenTextPEXFile(const std::string& path)
{
    auto file = OpenPEXFile(path);
    if (file->IsImage()) {
        file.reset();
        ThrowPex(kSDErrorInvalidData, kPexFactorySource, __LINE__,
                 "Could not open PEX file '%s'. It did not contain an valid text file.", path);
    }
    return file;
}

// Builds a package in which each image file is one page entry, in the order of the list. An
// existing file at pexPath is not replaced but answered with kPexBuildFileExists, although
// BuildPackage itself would replace it.
PexBuildResult CPEXFileFactory::ConstructImagePEXFile(const std::string& pexPath,
                                                      const std::vector<std::string>* imagePaths,
                                                      CPexAuxData* auxData, uint32_t pagesOfSingleImage,
                                                      const std::string& ocrPath)
{
    SDLOG_DEBUG("");
    if (!imagePaths || !auxData || pexPath.empty()) {
        SDLogPPWarnF("CPEXFileFactory::ConstructImagePEXFile Construction of PEX File '%s' failed due to a critical "
                     "argument being NULL.",
                     pexPath.c_str());
        return kPexBuildMissingArgument;
    }
    if (pathfs::FileExists(StoredPath(pexPath)))
        return kPexBuildFileExists;
    if (imagePaths->empty()) {
        SDLogPPWarnF("CPEXFileFactory::ConstructImagePEXFile Construction of PEX File '%s' failed due to a zero "
                     "length image list.",
                     pexPath.c_str());
        return kPexBuildMissingArgument;
    }
    // Set before building, because the pages' type is chosen by it when the records are made.
    auxData->IsImage = true;
    CAddFilePEX* first = nullptr;
    CAddFilePEX** tail = &first;
    // pagesOfSingleImage counts for a list of one: a single file with 12 pages is recorded with
    // 12. With three files the argument is ignored and each is recorded with 1.
    const bool single = imagePaths->size() == 1;
    for (const std::string& path : *imagePaths) {
        *tail = new CAddFilePEX({}, XFileName(path).GetFileName(), path, single ? pagesOfSingleImage : 1);
        // tail points at the link to fill next, first the list head and then the last entry's
        // Next, so the order is kept without a special case for the first image.
        tail = &(*tail)->Next;
    }
    std::unique_ptr<CAddFilePEX> ocr;
    // The OCR entry takes the model's GUID as its ID; if that is empty, a new one is made later. A
    // path that names no file is passed over and the package is built without OCR.
    if (!ocrPath.empty() && pathfs::FileExists(StoredPath(ocrPath)))
        ocr = std::make_unique<CAddFilePEX>(auxData->GUID, std::string(), ocrPath);
    CWriterPEX writer;
    const bool built = writer.BuildPackage(pexPath, auxData, first, ocr.get(), nullptr, nullptr);
    // Freed before the result is looked at, so both outcomes release the entries. The OCR entry is
    // not in this list and has its own owner.
    FreeEntries(first);
    if (!built)
        return kPexBuildWriteFailed;
    XErrClear();
    return kPexBuildOk;
}

PexBuildResult CPEXFileFactory::ConstructImagePEXFileFromFile(const std::string& pexPath,
                                                              const std::string& imagePath, CPexAuxData* auxData,
                                                              uint32_t pageCount, const std::string& ocrPath)
{
    const std::vector<std::string> images{imagePath};
    return ConstructImagePEXFile(pexPath, &images, auxData, pageCount, ocrPath);
}

// Builds a package around one native file, whose page is recorded as "TEXT" with the given page
// count. Optional files that do not exist are passed over without failing the build.
PexBuildResult CPEXFileFactory::ConstructStellantPEXFile(const std::string& pexPath, const std::string& nativePath,
                                                         uint32_t pageCount, CPexAuxData* auxData,
                                                         const std::string& pageMLPath, const std::string& ocrPath)
{
    SDLOG_DEBUG("");
    if (!auxData || pexPath.empty()) {
        SDLogPPWarnF("CPEXFileFactory::ConstructStellantPEXFile Construction of PEX File '%s' failed due to a critical "
                     "argument being NULL.",
                     pexPath.c_str());
        return kPexBuildMissingArgument;
    }
    auxData->IsImage = false;
    // A list of one entry on the stack, so it must not go to FreeEntries.
    CAddFilePEX page({}, XFileName(nativePath).GetFileName(), nativePath, pageCount);
    if (pathfs::FileExists(StoredPath(pexPath)))
        return kPexBuildFileExists;
    std::unique_ptr<CAddFilePEX> ocr;
    if (!ocrPath.empty() && pathfs::FileExists(StoredPath(ocrPath)))
        ocr = std::make_unique<CAddFilePEX>(std::string(), std::string(), ocrPath);
    std::unique_ptr<CAddFilePEX> pageML;
    if (!pageMLPath.empty() && pathfs::FileExists(StoredPath(pageMLPath)))
        pageML = std::make_unique<CAddFilePEX>(std::string(), std::string(), pageMLPath);
    CWriterPEX writer;
    if (!writer.BuildPackage(pexPath, auxData, &page, ocr.get(), nullptr, pageML.get()))
        return kPexBuildWriteFailed;
    XErrClear();
    return kPexBuildOk;
}

// Copies a package and gives the copy a new description and, if asked, new OCR. The OCR is not
// essential: if its file is missing or cannot be inserted, that is logged and the copy is still
// put in place, so true does not prove that the OCR went in.
bool CPEXFileFactory::SavePEXCopy(const std::string& sourcePath, const std::string& targetPath,
                                  const CPexAuxData* auxData, const std::string& ocrPath)
{
    SDLOG_DEBUG("");
    if (sourcePath.empty() || targetPath.empty() || !auxData)
        return false;
    // The copy is finished in a folder of its own and only then put over
    // the target: a failure on the way leaves an existing target alone.
    CZipTempDir temp(nullptr, nullptr);
    const std::string folder = temp.GetPath();
    if (folder.empty())
        return false;
    const std::string work = folder + "copy.pex";
    if (XFileSys::ReplaceWithCopy(sourcePath, work) != 0)
        return false;
    CWriterPEX writer;
    if (!writer.ReplaceAuxData(work, auxData))
        return false;
    if (!ocrPath.empty()) {
        if (pathfs::FileExists(StoredPath(ocrPath))) {
            // InsertOcr writes the OCR record into the model it gets; the copy keeps the caller's
            // model unchanged.
            CPexAuxData copy(*auxData);
            CAddFilePEX ocr(auxData->GUID, std::string(), ocrPath);
            if (!writer.InsertOcr(work, &copy, &ocr))
                SDLogPPErrorF("Failed to insert OCR into PEX file %s", targetPath.c_str());
        } else {
            SDLogPPErrorF("OCR file not found %s", ocrPath.c_str());
        }
    }
    return XFileSys::ReplaceContents(work, targetPath) == 0;
}

// Finds out afterwards why a package could not be read, testing from the plainest cause to the
// most special: an empty file, no zip archive, no description, an unreadable description. An empty
// answer means that every step worked this time.
std::string PexReadFailureReason(const std::string& path)
{
    struct stat status {};
    if (pathfs::Stat(StoredPath(path), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0)
        return "the file is empty";
    // Looks with an engine of its own, because CReaderPEX::Open answers the same false for a file
    // that is no archive and for an archive without the description.
    ZlibEngineEx engine;
    ZipArchive* archive = engine.OpenArchive(path.c_str(), "r");
    if (archive == nullptr)
        return "it is not a document package (no zip archive can be read from it)";
    const bool described = engine.FindEntry(archive, kPexAuxDataMember) >= 0;
    (void)engine.CloseArchive(archive);  // only read: closing loses nothing
    if (!described)
        return std::string("it holds no document description (") + kPexAuxDataMember + ")";
    CReaderPEX reader;
    CPexAuxData aux;
    // All groups are requested, so a fault in any list the parser requires shows up here, even if
    // the caller's own read had asked for fewer.
    if (!reader.Open(path) || !reader.ReadAuxData(&aux, 0xFFFFFFFFu))
        return std::string("its document description (") + kPexAuxDataMember + ") cannot be read";
    return {};
}
