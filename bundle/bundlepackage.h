// The bundle package (.ptz): one zip archive carrying a bundle's working
// folder, with "sign.xml" first, a digest over every other member that
// proves the package whole when it is opened.
// - CWriterPTZ: working folder -> package;
// - CAddFilePTZ: the list of files to pack;
// - CHashPTZ: the package digest and "sign.xml";
// - CReaderPTZ: package -> folder, with the digest check.
//
// The digest: RIPEMD-160's compression function, started on a 64-byte
// signing block, fed every member after "sign.xml" in archive order in
// 64-byte blocks through one shared block buffer (a short last block only
// overwrites the start of it), finished with a block of 0x80 and zeros, and
// written as the five chaining words in upper-case hexadecimal. The signing
// block acts as the program's key: it is read from the settings
// (CPackageSigningSettings) and defaults to the program's own block.
//
// Writing replaces an existing package only when the new one is complete
// (copied beside it and renamed over). Reading treats the package as outside
// input: member names that would leave the folder and damaged members fail
// the open. Nothing is shown or logged; the results tell. Threads: each
// object belongs to one thread.
#pragma once

#include "bundle/zipengine.h"
#include "bundle/ziptemp.h"
#include "util/ripemd160.h"
#include "util/settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Results of CWriterPTZ::WritePackage.
enum PtzWriteResult : int32_t {
    kPtzWritten = 0,
    kPtzNoBundleDocument = 1,
    kPtzSignFileFailed = 2,
    kPtzArchiveFailed = 3,
};

// Results of CReaderPTZ::Open.
enum PtzOpenResult : int32_t {
    kPtzOpened = 0,
    kPtzNoPackage = 1,
    kPtzNotArchive = 2,
    kPtzExtractFailed = 3,
    kPtzSignatureFailed = 4,
    kPtzCancelled = 5,  // the progress callback asked to stop
};

// How far an open has come: the uncompressed bytes of the members done and
// of all of them. Answers false to stop the open (kPtzCancelled).
using PtzOpenProgress = std::function<bool(uint64_t done, uint64_t total)>;

inline constexpr size_t kPtzDigestChars = 40;
// The largest "sign.xml" a package may declare (the one written holds 53
// bytes); a larger one fails the open with kPtzSignatureFailed.
inline constexpr uint32_t kPtzMaxSignFileSize = 4096;

// The XML members, read whole as documents (every member whose name ends
// with ".xml": bundle.xml, the link documents, the cover-page information,
// the video documents), hold at most BundleMaxXmlBytes() bytes
// (bundle/bundlexmldoc.h): a member that declares more is refused before
// any of it is inflated, and the bytes are counted as they are inflated.
bool IsPtzXmlMember(const std::string& memberName);

// Where the package signing block lives: value "SigningBlock" (128
// hexadecimal digits) of key "Packages" below the settings root. Missing or
// malformed: the program's default block.
class CPackageSigningSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Packages"; }
    // The 64 bytes in use.
    void GetSigningBlock(uint8_t block[kRipemd160BlockSize]);
    // Stores a block (as hexadecimal); false when the write fails.
    bool SetSigningBlock(const uint8_t block[kRipemd160BlockSize]);
    // The program's own block.
    static void GetDefaultBlock(uint8_t block[kRipemd160BlockSize]);
};

// One file to pack; the list is singly linked and an entry deletes the
// entries after it.
class CAddFilePTZ {
public:
    CAddFilePTZ(std::string path, std::string memberName, bool stored, CAddFilePTZ* next)
        : m_path(std::move(path)), m_memberName(std::move(memberName)), m_stored(stored), m_next(next)
    {
    }
    ~CAddFilePTZ();
    CAddFilePTZ(const CAddFilePTZ&) = delete;
    CAddFilePTZ& operator=(const CAddFilePTZ&) = delete;

    std::string m_path;        // the file in the working folder
    std::string m_memberName;  // its name in the package
    bool m_stored;             // true: packed without compression
    CAddFilePTZ* m_next;
};

class CHashPTZ {
public:
    // Starts a digest: initial chaining words, the signing block compressed
    // and copied into the shared block buffer.
    static void Begin(Ripemd160State& state, uint8_t blockBuffer[kRipemd160BlockSize]);
    // Feeds bytes in 64-byte blocks (see above); a count that is not a
    // multiple of 64 must be the member's last.
    static void Feed(Ripemd160State& state, uint8_t blockBuffer[kRipemd160BlockSize], const uint8_t* data,
                     size_t count);
    // The closing block and the 40-character text.
    static std::string End(Ripemd160State& state);

    // The digest over the files of the list in list order; a file that
    // cannot be opened contributes nothing.
    static void HashFileList(const CAddFilePTZ* first, std::string& digestText);
    // Writes "<Sign>", the digest text and "</Sign>" (no declaration, no
    // line end); true when written.
    [[nodiscard]] static bool WriteSignFile(const std::string& path, const std::string& digestText);
};

class CWriterPTZ {
public:
    // Packs the working folder (given without a trailing separator) into
    // packagePath: kPtzWritten, or kPtzNoBundleDocument (no bundle.xml),
    // kPtzSignFileFailed, kPtzArchiveFailed (an existing package is then
    // left as it was).
    [[nodiscard]] static PtzWriteResult WritePackage(const std::string& packagePath, const std::string& workingFolder);
    // The list of files WritePackage packs, in package order (after
    // "sign.xml"); null when the folder has nothing. The caller deletes it.
    static CAddFilePTZ* BuildFileList(const std::string& workingFolder);
};

class CReaderPTZ {
public:
    CReaderPTZ() = default;
    CReaderPTZ(const CReaderPTZ&) = delete;
    CReaderPTZ& operator=(const CReaderPTZ&) = delete;
    // Removes a temporary extraction folder the reader made.
    ~CReaderPTZ();

    // Extracts the package into folder (in and out): a given folder (ending
    // with a separator) is used and left in place; an empty one gets a new
    // temporary folder, returned with its trailing "/", which the reader
    // owns until it is destroyed or opens another package. documentOnly
    // extracts bundle.xml alone, without the digest check. kPtzOpened or
    // one of the kPtz* read results.
    // progress (may be empty) is told after every member of a full open;
    // when it answers false the open stops as any failure does (nothing
    // kept) with kPtzCancelled.
    PtzOpenResult Open(const std::string& packagePath, std::string& folder, bool documentOnly,
                       const PtzOpenProgress& progress = {});
    PtzOpenResult OpenBundleDocument(const std::string& packagePath, std::string& folder)
    {
        return Open(packagePath, folder, true);
    }

    // After an open that answered kPtzExtractFailed: the member that could
    // not be extracted (its name as the archive holds it) and why; empty
    // and None after any other answer, and for a document-only open of a
    // package without bundle.xml.
    const std::string& FailedMember() const { return m_failedMember; }
    ZipExtractFailure MemberFailure() const { return m_memberFailure; }

private:
    void Reset();
    PtzOpenResult Fail(PtzOpenResult result);
    // Extracts member index (with the digest when state is given), bounding
    // an XML member; on failure keeps the member's name and reason.
    bool Extract(int32_t index, Ripemd160State* state, uint8_t* block, std::string* path = nullptr);
    std::string m_failedMember;
    ZipExtractFailure m_memberFailure = ZipExtractFailure::None;

    std::unique_ptr<ZlibEngineEx> m_engine;
    ZipArchive* m_archive = nullptr;
    std::unique_ptr<CZipTempDirEx> m_folder;
};
