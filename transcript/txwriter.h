// The transcript writer: pages laid down as compressed lumps in a temporary
// lump file, then the final file assembled from it: an optional
// self-viewing envelope, the lump region (enciphered when the transcript
// has a password), the auxiliary-data block and the trailer.
//
// Layout of a lump file (what CIndexLumpWriteFile writes): u32 IndexOffset,
// u32 0 (the place of AuxOffset), one lump per page (u32 record length and
// the compressed page record; an empty page has no lump and offset 0),
// then the index (u32 count, the lump offsets, the printed page numbers).
//
// Replacing a file: WriteFinalFile never writes into its target. The whole
// final file is assembled in a new file beside the target (same folder),
// flushed, and renamed over the target only when every step succeeded; on
// any failure the target is as it was and the new file is removed. A file
// that the session manager holds open is not written over, except the
// source of a rewrite onto itself, whose open file object is switched to
// the new file (CTXFile::Reopen, with the new password) once the rename
// succeeded; pages its users still hold stay readable. A caller writing a
// file it holds open itself gives its session back first.
//
// Failures: every call answers false (or 0) and leaves the cause in the
// error state (util/xerr.h): file errors as the file layer reports them
// (XERR_FILESHAREVIOLATION for a target a user holds open), and the
// writer's own codes: "INVALIDPWD" (wrong old password), "NOOPENSOURCE",
// "NOPAGE" (a page of the source cannot be read), "BADPAGE" (a page too
// large for a record), "XBADPASSWORD" (a new password over 16
// characters), "XNOENVELOPE", "XNOCOMPRESS", "XBADLUMPFILE" (a damaged
// lump file), "XAUXDATA", "TXTOOLARGE" (offsets past 32 bits, more than
// 65535 pages). Nothing throws but std::bad_alloc.
//
// Threads: the user-interface thread (the session manager, the theme
// manager and the check cipher are process-wide and unlocked).
#pragma once

#include "transcript/txkey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCompressionEngine;
class CTranscriptPage;
class CTXAuxData;
class CTXAuxWriter;
class XFile;
class CTXSignature;

// The filler after an unprotected page region: its first 8 - (length mod 8)
// bytes complete the region to a multiple of 8.
inline constexpr char kTXPageFiller[] = "coovuzf";
// Cipher and envelope alignment.
inline constexpr uint32_t kTXBlockSize = 8;

// The page record of a page (line count, line records, header and footer
// texts, page flags, one speech class per line) into record. A line's text
// is cut to 32767 bytes, its second text to 255, the page texts to 65535.
// False (record empty) when the page has more than 32767 lines.
bool SerializePage(const CTranscriptPage& page, std::vector<uint8_t>& record);

// Writes a lump file. One object per file; reusable after Close.
class CIndexLumpWriteFile {
public:
    CIndexLumpWriteFile();
    virtual ~CIndexLumpWriteFile();
    CIndexLumpWriteFile(const CIndexLumpWriteFile&) = delete;
    CIndexLumpWriteFile& operator=(const CIndexLumpWriteFile&) = delete;

    // Drops any earlier state, creates (replaces) path and writes the two
    // header words. False after a file error.
    bool Create(const std::string& path);
    // Appends a lump for one page: length 0 records offset 0 and writes
    // nothing. 1 on success, 0 after a write or compression failure or for
    // a record above kMaxPageRecordLength ("BADPAGE": the reader would
    // refuse it); the file is then unusable: Finish fails.
    int AddLump(uint32_t pageNumber, const void* data, uint32_t length);
    // Writes the index, patches IndexOffset, flushes and closes. False when
    // no file is open or any write of the file failed.
    bool Finish();
    // Closes without finishing (a file being replaced stays as it was) and
    // frees the tables.
    void Close();

    bool IsOpen() const;
    uint32_t GetLumpCount() const { return static_cast<uint32_t>(m_offsets.size()); }

private:
    static uint32_t ReadSource(void* buffer, uint32_t count, void* context);
    static uint32_t WriteOutput(const void* buffer, uint32_t count, void* context);

    std::unique_ptr<CCompressionEngine> m_engine;
    std::unique_ptr<XFile> m_file;
    std::vector<uint32_t> m_offsets;
    std::vector<uint32_t> m_pageNumbers;
    uint64_t m_position = 0;  // bytes written so far
    bool m_failed = false;
    const uint8_t* m_source = nullptr;  // the lump being compressed
    uint32_t m_sourceLeft = 0;
};

// A lump file of transcript pages: each page is classified (speech flags
// carried from page to page), serialised and added as a lump.
class CTXWriteFile : private CIndexLumpWriteFile {
public:
    CTXWriteFile() = default;
    // Finishes a file still open, then closes.
    ~CTXWriteFile() override;

    // Resets the carried speech state, then creates the lump file.
    bool Create(const std::string& path);
    // Classifies the page's lines (stored in the lines), serialises the page
    // and adds its lump under its printed page number.
    [[nodiscard]] bool WritePage(CTranscriptPage& page);
    // A page without a record (no lump, offset 0) under its page number.
    [[nodiscard]] bool WriteEmptyPage(uint32_t pageNumber);
    // Sets every line's speech flags, going on from the previous page's
    // last state.
    virtual void ClassifyPage(CTranscriptPage& page);
    bool Finish();

    using CIndexLumpWriteFile::Close;
    using CIndexLumpWriteFile::GetLumpCount;
    using CIndexLumpWriteFile::IsOpen;

private:
    uint32_t m_speechState = 0;
};

// Re-saves the transcript at sourcePath as outputPath (which may be the
// source itself) with newPassword (empty: unprotected), inside an envelope
// when envelopeWanted. With
// readHeaderFirst the source's auxiliary data is read into aux first;
// hdrFtrOption is what the block carries. Every page must be read: a page
// that cannot be read fails the rewrite ("NOPAGE"); a page without a
// record is kept as one. The temporary lump file is removed and the source
// given back on every path.
bool RewriteTranscriptFile(const std::string& sourcePath, const CTranscriptKey& oldPassword,
                           const std::string& outputPath, const CTranscriptKey& newPassword,
                           bool envelopeWanted, bool readHeaderFirst, uint16_t hdrFtrOption,
                           CTXAuxData& aux, uint32_t envelopeResourceId,
                           const std::string& envelopeFilePath);

// Assembles the final file at outputPath from the lump file at tempPath
// (see Replacing a file above). The password comes from aux (bHasPassword,
// szPassword, upper-cased in place); newIdentity gives aux a new TxGuid;
// aux without a theme gets the theme manager's company theme; aux's
// dwPageDataCrc is set. The envelope comes from envelopeFilePath; a
// resource identifier alone has no envelope to give ("XNOENVELOPE").
[[nodiscard]] bool WriteFinalFile(const std::string& tempPath, const std::string& outputPath, bool envelopeWanted,
                    uint16_t hdrFtrOption, CTXAuxData& aux, uint32_t envelopeResourceId,
                    const std::string& envelopeFilePath, bool newIdentity);

// The steps of the final file, each working on the file being assembled
// (WriteFinalFile hands them the new file beside its target; called on
// their own they write where they are told).

// Creates outputPath holding the envelope program, padded with 'X' to a
// multiple of 8.
[[nodiscard]] bool WriteEnvelope(const std::string& outputPath, uint32_t resourceId, const std::string& envelopeFilePath);
// Appends the lump region of tempPath (created first when createOutput),
// with AuxOffset patched in and the region completed to a multiple of 8,
// enciphered with password when it is not empty. lumpBase receives where
// the region starts, pageDataCrc the CRC-32 of the region as stored.
bool CopyLumpRegion(const std::string& outputPath, const std::string& tempPath, bool createOutput,
                    uint32_t& lumpBase, const CTranscriptKey& password, uint32_t& pageDataCrc);
// Appends the auxiliary-data block (Version 16), enciphered with aux's
// password when it has one; in multi-theme mode aux's theme writes itself
// into aux first.
[[nodiscard]] bool WriteAuxData(const std::string& outputPath, CTXAuxData& aux, uint16_t hdrFtrOption);
// One signature record of the auxiliary-data block.
[[nodiscard]] bool WriteSignatureRecord(CTXAuxWriter& writer, const CTXSignature& signature);
// Appends the trailer: the check block when password is not empty, the
// protect marker, the CRC-32 of every byte before it and lumpBase.
[[nodiscard]] bool WriteTrailer(const std::string& outputPath, uint32_t lumpBase, const CTranscriptKey& password);

// The key that aux's password state gives: szPassword when bHasPassword is
// set and the text is not empty, else none.
CTranscriptKey TXAuxPassword(const CTXAuxData& aux);
