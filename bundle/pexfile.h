// The portable exhibit package (.pex): a zip archive of one exhibit's page
// images (or its native document), its aux data document "auxdata.xml"
// (bundle/pexauxdoc.h) and optionally "OCR.xml", attachments and
// "PAGEML.xml".
//
// - CPEXFileFactory builds packages and opens them as image or text
//   exhibits (opening throws the application exception, CSDException*);
// - CWriterPEX writes and updates packages;
// - CReaderPEX (behind IPEXReader) reads one open package;
// - CPEXFile (behind IPEXFile) is the open exhibit the program uses: it
//   caches the aux data and hands out copies.
//
// Members are found by name, letter case ignored, inside the archive only.
// Extracted files live in the reader's own temporary folder until the
// reader closes; member names that would land outside it are refused
// (bundle/ziptemp.h). Sizes read from the archive are bounded before a
// member is read whole into memory, and the XML members' nodes before they
// are parsed; a document that did not load is not tried again while the
// package stays open.
//
// Writing: a package or its members are written in a temporary folder and
// the finished archive is copied beside the target and renamed over it, so a
// failed build or update leaves an existing package as it was.
//
// The OCR document "OCR.xml" is made and read by bundle building; the
// package only stores it, extracts it and parses it as a whole XML document.
//
// Threads: one object, one thread. Every open CPEXFile has its own reader,
// engine and extraction folder.
//
// The case library exports the road a host takes to a package of its
// opened case (BUNDLE_EXPORT): OpenPEXFile by path, and the file it gives
// (ReadAuxData, GetFile into a buffer, GetPageFile), whose class and
// interface a host holds and deletes.
#pragma once

#include "bundle/bundle_export.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexauxdoc.h"
#include "bundle/ziptemp.h"
#include "util/pathfs.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Member names of a package.
inline constexpr const char* kPexOcrMember = "OCR.xml";
inline constexpr const char* kPexPageMLMember = "PAGEML.xml";
// The path of a CPEXFile opened over a caller's stream.
inline constexpr const char* kPexOpenedWithHandle = "*OPENED*WITH*HANDLE*";

// Results of the factory's building operations; callers keep and compare
// the numbers.
enum PexBuildResult : int32_t {
    kPexBuildOk = 0,
    kPexBuildMissingArgument = 1000,
    kPexBuildFileExists = 1001,
    kPexBuildWriteFailed = 1002,
};

// The largest member read whole into memory; "auxdata.xml" has its own,
// smaller bound.
inline constexpr uint32_t kPexMaxBufferedMember = 512u * 1024u * 1024u;
inline constexpr uint32_t kPexMaxAuxDataMember = 16u * 1024u * 1024u;
// The XML members parsed as documents ("auxdata.xml", "OCR.xml",
// "PAGEML.xml"): the largest declared size, and the most nodes their text
// may make (CountXmlNodes in bundle/ziptemp.h), counted before the parse;
// both far above what the OCR of a few thousand pages needs.
inline constexpr uint32_t kPexMaxXmlMember = 64u * 1024u * 1024u;
inline constexpr uint64_t kPexMaxXmlNodes = 4'000'000;

// One file to put into a package: an entry of a singly linked list that
// does not own its next entry.
class CAddFilePEX {
public:
    CAddFilePEX() = default;
    CAddFilePEX(std::string id, std::string original, std::string source, uint32_t pageCount = 1)
        : ID(std::move(id)), Original(std::move(original)), Source(std::move(source)), PageCount(pageCount)
    {
    }
    virtual ~CAddFilePEX() = default;

    std::string ID;        // may be empty: the builder makes a GUID text
    std::string Original;  // original file name
    std::string Source;    // the file on disk (stored path)
    std::string Member;    // the member name, filled by the builder
    uint32_t PageCount = 1;
    CAddFilePEX* Next = nullptr;
};

// The page type of an image file by its name's ending: "PDF", "TIF",
// "JBIG2", "JPEG", "PNG", otherwise "IMAGE".
std::string PexPageTypeOf(const std::string& originalName);

class CWriterPEX {
public:
    CWriterPEX() = default;
    virtual ~CWriterPEX() = default;

    // Writes the package at pexPath (replacing one that is there): the aux
    // data document, then pages (required), OCR, attachments, PageML, all
    // deflated at level 6. The aux data's page list (and page index),
    // OCR, PageML and attachment records are replaced by the members
    // written; empty IDs get new GUID texts. False when anything failed;
    // the old package then stays.
    bool BuildPackage(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* pages, CAddFilePEX* ocr,
                      CAddFilePEX* attachments, CAddFilePEX* pageML);
    // Replaces "auxdata.xml" of an existing package; every other member
    // keeps its place.
    [[nodiscard]] bool ReplaceAuxData(const std::string& pexPath, const CPexAuxData* auxData);
    // Adds (or replaces) "OCR.xml" from the entry's source together with the
    // aux data, whose OCR member is set to the entry first. False without an
    // entry.
    bool InsertOcr(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* ocrFile);
    // The same for "PAGEML.xml".
    bool InsertPageML(const std::string& pexPath, CPexAuxData* auxData, CAddFilePEX* pageMLFile);

    // Fills member names and IDs and moves them into the aux data; the
    // number of members the package will hold.
    uint32_t PrepareAuxData(CPexAuxData& auxData, CAddFilePEX* pages, CAddFilePEX* ocr, CAddFilePEX* attachments,
                            CAddFilePEX* pageML);

private:
    bool UpdatePackage(const std::string& pexPath, const CPexAuxData& auxData, const char* memberName,
                       const std::string& memberSource);
};

// The reader of one package. Every call answers false (or none) while no
// package is open. Blocks handed out are malloc'ed; the caller frees them.
class IPEXReader {
public:
    virtual bool Open(const std::string& path) = 0;
    // Over a stream the caller opened for binary reading and keeps.
    virtual bool OpenStream(FILE* stream) = 0;
    virtual bool ReadPageToBuffer(const CPexAuxDataPage* page, void** buffer, uint32_t* size) = 0;
    virtual bool ExtractPage(const CPexAuxDataPage* page, std::string& path) = 0;
    virtual bool ReadAuxData(CPexAuxData* auxData, uint32_t groups) = 0;
    virtual bool ExtractAttachment(const CPexAuxDataFile* file, std::string& path) = 0;
    virtual bool ExtractOcr(std::string& path) = 0;
    // A parsed document the caller owns; none on failure.
    virtual CZipXmlDoc* LoadOcrDocument() = 0;
    virtual bool ExtractPageML(std::string& path) = 0;
    virtual CZipXmlDoc* LoadPageMLDocument() = 0;
    virtual ~IPEXReader() = default;
    virtual bool ReadAuxDataToBuffer(void** buffer, uint32_t* size) = 0;
    // Held places; unused.
    virtual void Reserved12() {}
    virtual bool Reserved13() { return false; }
    virtual bool Reserved14() { return false; }
};

class CReaderPEX : public IPEXReader, public CPEXAuxDataParserXML {
public:
    CReaderPEX() = default;
    CReaderPEX(const CReaderPEX&) = delete;
    CReaderPEX& operator=(const CReaderPEX&) = delete;
    // Closes the archive and removes the extraction folder.
    ~CReaderPEX() override;

    // False when a package is already open, the path is empty, the archive
    // does not open or holds no "auxdata.xml" (letter case ignored).
    bool Open(const std::string& path) override;
    bool OpenStream(FILE* stream) override;
    bool ReadPageToBuffer(const CPexAuxDataPage* page, void** buffer, uint32_t* size) override;
    bool ExtractPage(const CPexAuxDataPage* page, std::string& path) override;
    bool ReadAuxData(CPexAuxData* auxData, uint32_t groups) override;
    bool ExtractAttachment(const CPexAuxDataFile* file, std::string& path) override;
    bool ExtractOcr(std::string& path) override;
    CZipXmlDoc* LoadOcrDocument() override;
    bool ExtractPageML(std::string& path) override;
    CZipXmlDoc* LoadPageMLDocument() override;
    bool ReadAuxDataToBuffer(void** buffer, uint32_t* size) override;

    bool IsOpen() const { return m_archive != nullptr; }

private:
    bool Opened(ZipArchive* archive);
    void CloseArchive();
    int32_t FindMember(const std::string& name) const;
    bool Extract(const std::string& name, std::string& path);
    bool ReadToBuffer(int32_t index, uint32_t limit, void** buffer, uint32_t* size);
    CZipXmlDoc* LoadDocument(int32_t index);

    int32_t m_auxDataIndex = -1;
    // Members whose document did not load: answered at once from then on.
    std::set<int32_t> m_failedDocuments;
    std::unique_ptr<ZlibEngineEx> m_engine;
    ZipArchive* m_archive = nullptr;
    std::unique_ptr<CZipTempDir> m_extractFolder;
};

// Makes the reader of each package a CPEXFile opens by its path. One
// process-wide factory may be installed (not owned: its owner uninstalls it
// before deleting it); with none, packages are read by CReaderPEX. Opening
// over a stream always uses CReaderPEX.
class IPEXReaderFactory {
public:
    virtual ~IPEXReaderFactory() = default;
    virtual std::unique_ptr<IPEXReader> CreateReader() = 0;
};
// Installs factory (null: none) and answers the one it replaces.
IPEXReaderFactory* SetPEXReaderFactory(IPEXReaderFactory* factory);
IPEXReaderFactory* GetPEXReaderFactory();

// The open exhibit. Queries read the groups of the aux data they need into
// the cache once; the cache survives Close().
class BUNDLE_EXPORT IPEXFile {
public:
    virtual ~IPEXFile() = default;
    virtual bool Open() = 0;
    [[nodiscard]] virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string GetGUID() = 0;
    virtual std::string GetName() = 0;
    virtual bool IsImage() = 0;
    virtual int32_t GetDataType() = 0;
    virtual uint32_t GetPageCount() = 0;
    // The first page entry's member extracted.
    virtual bool GetFile(std::string& path) = 0;
    virtual bool GetFile(uint32_t index, void** buffer, uint32_t* size) = 0;
    virtual bool GetFile(uint32_t index, std::string& path) = 0;
    // Copies of the requested groups into the caller's object.
    virtual bool ReadAuxData(CPexAuxData* auxData, uint32_t groups) = 0;
    virtual bool ReadAuxDataToBuffer(void** buffer, uint32_t* size) = 0;
    virtual bool GetPageFile(const CPexAuxDataPage* page, std::string& path) = 0;
    virtual bool GetAttachmentFile(const CPexAuxDataFile* file, std::string& path) = 0;
    virtual bool GetOcrFile(std::string& path) = 0;
    virtual CZipXmlDoc* GetOcr() = 0;
    virtual bool GetPageMLFile(std::string& path) = 0;
    virtual CZipXmlDoc* GetPageML() = 0;
    // Held places; unused.
    virtual void Reserved20() = 0;
    virtual bool Reserved21() = 0;
    virtual bool Reserved22() { return false; }
};

class BUNDLE_EXPORT CPEXFile : public IPEXFile {
public:
    explicit CPEXFile(std::string path);
    CPEXFile(const CPEXFile&) = delete;
    CPEXFile& operator=(const CPEXFile&) = delete;
    ~CPEXFile() override;

    // Opens the package at the path; throws CSDException* of type
    // kSDErrorFile when there is no file or it does not open.
    void OpenPexFile();
    // The same over the caller's stream (path "*OPENED*WITH*HANDLE*"). Such
    // a file does not open again once closed.
    void OpenPexFileWithHandle(FILE* stream);

    bool Open() override;
    [[nodiscard]] bool Close() override;
    bool IsOpen() const override { return m_reader != nullptr; }
    std::string GetGUID() override;
    std::string GetName() override;
    bool IsImage() override;
    int32_t GetDataType() override;
    uint32_t GetPageCount() override;
    bool GetFile(std::string& path) override;
    bool GetFile(uint32_t index, void** buffer, uint32_t* size) override;
    bool GetFile(uint32_t index, std::string& path) override;
    bool ReadAuxData(CPexAuxData* auxData, uint32_t groups) override;
    bool ReadAuxDataToBuffer(void** buffer, uint32_t* size) override;
    bool GetPageFile(const CPexAuxDataPage* page, std::string& path) override;
    bool GetAttachmentFile(const CPexAuxDataFile* file, std::string& path) override;
    bool GetOcrFile(std::string& path) override;
    CZipXmlDoc* GetOcr() override;
    bool GetPageMLFile(std::string& path) override;
    CZipXmlDoc* GetPageML() override;
    void Reserved20() override { Open(); }
    bool Reserved21() override
    {
        Open();
        return false;
    }

    const std::string& GetPath() const { return m_path; }
    // The groups last read into the cache.
    uint32_t GetCachedGroups() const { return m_groups; }

private:
    bool LocalReadAuxData(uint32_t groups);
    // Groups `needed` in the cache, read when missing.
    bool HaveGroups(uint32_t needed);
    // Page entry index with the package open; none, after a log line, when
    // the pages cannot be read, the index is out of range or the package
    // does not open.
    const CPexAuxDataPage* PageAt(uint32_t index);

    std::unique_ptr<CPexAuxData> m_cache;
    uint32_t m_groups = 0;
    std::string m_path;
    std::unique_ptr<IPEXReader> m_reader;
    bool m_openedWithHandle = false;
};

class CPEXFileFactory {
public:
    // Open packages, owned by the caller. Throw CSDException* (kSDErrorFile:
    // no file or not a package; kSDErrorInvalidData: not the kind of exhibit
    // asked for). By path, the reader is the installed factory's.
    BUNDLE_EXPORT static std::unique_ptr<CPEXFile> OpenPEXFile(const std::string& path);
    // A stored path is converted here; the package keeps the native name.
    static std::unique_ptr<CPEXFile> OpenPEXFile(const pathfs::FilePath& path);
    static std::unique_ptr<CPEXFile> OpenPEXFileFromStream(FILE* stream);
    static std::unique_ptr<CPEXFile> OpenImagePEXFile(const std::string& path);
    static std::unique_ptr<CPEXFile> OpenImagePEXFileFromStream(FILE* stream);
    static std::unique_ptr<CPEXFile> OpenTextPEXFile(const std::string& path);

    // Build results: kPexBuildOk, kPexBuildMissingArgument (also for an
    // empty image list), kPexBuildFileExists (a file, not a folder, is at
    // pexPath; it is kept), kPexBuildWriteFailed. An empty ocrPath or
    // pageMLPath means none.
    static PexBuildResult ConstructImagePEXFile(const std::string& pexPath,
                                                const std::vector<std::string>* imagePaths, CPexAuxData* auxData,
                                                uint32_t pagesOfSingleImage, const std::string& ocrPath);
    static PexBuildResult ConstructImagePEXFileFromFile(const std::string& pexPath, const std::string& imagePath,
                                                        CPexAuxData* auxData, uint32_t pageCount,
                                                        const std::string& ocrPath);
    // A text exhibit carrying a native document.
    static PexBuildResult ConstructStellantPEXFile(const std::string& pexPath, const std::string& nativePath,
                                                   uint32_t pageCount, CPexAuxData* auxData,
                                                   const std::string& pageMLPath, const std::string& ocrPath);
    // The source package copied to targetPath with the aux data replaced
    // (and the OCR file inserted when one is given and exists; its failure
    // is logged, not answered). The copy is finished before it replaces
    // targetPath, so a failure leaves an existing target as it was.
    [[nodiscard]] static bool SavePEXCopy(const std::string& sourcePath, const std::string& targetPath,
                            const CPexAuxData* auxData, const std::string& ocrPath);
};

// Why the package at path cannot be read as a document, in words that
// follow "Unable to open the document <path>: " (no capital, no full
// stop): an empty file, no zip archive, no description member, or a
// description that does not parse. Empty when the package reads. Used after
// a failed open, to tell the user; reads the file again.
BUNDLE_EXPORT std::string PexReadFailureReason(const std::string& path);
