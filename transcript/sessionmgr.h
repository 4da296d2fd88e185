// The one door to transcript files: CTXSessionMgr shares one open CTXFile
// per path (paths compared without regard to case), deletes it when its
// last user gives it back, deletes and moves transcript files on disk only
// when no user holds them, and answers page counts and page numbers of
// files that are not open. Beside it: the small file tests every subsystem
// runs before opening a transcript, and the extraction of a transcript from
// a self-viewing envelope program.
//
// The manager never prompts: callers test IsTranscriptPasswordProtected,
// obtain the password (PromptTranscriptPassword in transcript/ui), then
// OpenSession. A file already open is returned whatever password is given.
//
// Subclasses (the application's CBndSessionMgr, the case library's
// manager) override the virtual operations below, so their order is kept.
//
// Passwords are upper-cased with the Windows-1252 table before they key a
// cipher or are compared.
//
// One thread (the user-interface thread); the list is not locked. Failures
// on disk go to the error state (util/xerr.h); nothing throws except
// std::bad_alloc.
#pragma once

#include "transcript/txcrc.h"
#include "transcript/txkey.h"
#include "util/pathfs.h"

#include <cstdint>
#include <string>
#include <vector>

class CTXFile;

class CTXSessionMgr {
public:
    CTXSessionMgr();
    CTXSessionMgr(const CTXSessionMgr&) = delete;
    CTXSessionMgr& operator=(const CTXSessionMgr&) = delete;

    // 1. Closes all sessions (CloseAll).
    virtual ~CTXSessionMgr();
    // 2. The shared open file of path (one hold added), or null for an
    // empty path, a missing file or a file that does not open.
    virtual CTXFile* OpenSession(const std::string& path, const CTranscriptKey& password = CTranscriptKey());
    // 3. Gives a file back (one hold dropped; deleted at the last, also
    // when CloseAll has taken it off the list); the caller's pointer is
    // cleared. Always true.
    [[nodiscard]] virtual bool CloseSession(CTXFile*& file);
    // 4. A hook for subclasses; 0 here.
    virtual int32_t SessionHook(void* argument);
    // 5. Deletes every file no longer held; held files are taken off the
    // list, left alive and logged as a warning.
    virtual void CloseAll();
    // 6. A hook for subclasses; nothing here.
    virtual void IdleHook();
    // 7. True when file is null or in the list.
    virtual bool IsOpenSession(const CTXFile* file) const;
    // 8. Deletes the object (when not null) and clears the pointer.
    virtual void DeleteFileObject(CTXFile*& file);
    // 9. Deletes the file on disk. False when a user holds it (nothing
    // changed) or when the removal fails (error state set; accessDenied
    // when the code is XERR_FILEACCESSDENIED). A missing file is true.
    virtual bool DeleteTranscript(const std::string& path, bool& accessDenied);
    // 10. Moves the file on disk (copy without overwriting, then delete
    // the source). False when a user holds the source or the move fails
    // (error state set; accessDenied as for DeleteTranscript).
    virtual bool MoveTranscript(const std::string& source, const std::string& destination, bool& accessDenied);
    // 11. The page count; 0 when the file cannot be opened.
    virtual uint16_t GetPageCount(const std::string& path, const CTranscriptKey& password);
    // 12. The printed page number of a page; 0 when the file cannot be
    // opened or the index is not below the page count.
    virtual uint32_t GetPageNumber(const std::string& path, uint32_t pageIndex, const CTranscriptKey& password);
    // 13. A new file object with 256 cache buckets, opened; null (nothing
    // left behind) when the open fails.
    virtual CTXFile* CreateFileObject(const std::string& path, const CTranscriptKey& password);

    // Remembers the outcome of a checksum check the caller made (see
    // VerifyTranscriptChecksum): a file this manager opens later whose stamp
    // is the same takes it instead of reading the whole file again. The
    // outcomes of its own opens are remembered as well, so a transcript
    // given back and opened again is not read again either. A few of the
    // newest are kept; a check not Made() is ignored.
    void NoteChecksumCheck(const TXChecksumCheck& check);

    // The head of the list of open files (for tests and subclasses).
    CTXFile* GetFirstFile() const { return m_head; }

protected:
    // Unlinks the open file of path (case ignored); with relink puts it
    // back at the head with one hold added; with create opens it when not
    // found. Null for an empty or missing path.
    CTXFile* FindOpenFile(const std::string& path, const CTranscriptKey& password, bool relink, bool create);
    void Unlink(CTXFile* file);
    void PushFront(CTXFile* file);

    CTXFile* m_head = nullptr;
    int32_t m_flag = 1;  // kept for subclasses; not read here

private:
    std::vector<TXChecksumCheck> m_checks;  // oldest first
};

// The u32 at end - 12 is the protect marker. False when the file cannot
// be opened or is shorter than the trailer.
bool IsTranscriptPasswordProtected(const std::string& path);
// The password opens the file's check block. False when the file cannot be
// opened or has no check block.
bool CheckTranscriptPassword(const std::string& path, const CTranscriptKey& password);
// The CRC-32 of the bytes before end - 8 equals the u32 at end - 8. The
// typed form takes a stored path converted once, as the readers do. check
// (may be null) receives the outcome with the file's stamp when the whole
// file was read and did not change meanwhile, for the session manager's
// NoteChecksumCheck.
bool VerifyTranscriptChecksum(const std::string& path, TXChecksumCheck* check = nullptr);
bool VerifyTranscriptChecksum(const pathfs::FilePath& path);
// The file is a program (PE, or NE with an ENVELOPE resident name) and its
// checksum verifies (check as for VerifyTranscriptChecksum).
bool IsTranscriptEnvelope(const std::string& path, TXChecksumCheck* check = nullptr);
// Copies the transcript inside envelope to output as a .ptx. A protected
// envelope needs the right password (else badPassword, the error state
// "INVALIDPWD" and false, no output); with keepEncrypted false its pages and block are decrypted and
// the copy carries a plain trailer (no check block, marker 0). The copy's
// checksum is always recomputed and its lump base is 0; the block's page
// data CRC is recomputed over the decrypted page region. auxOffset
// receives the copy's AuxOffset (still enciphered when the encryption is
// kept). passwordUsed (may be null) receives the upper-cased password when
// the copy is decrypted. The output is written beside its name and renamed
// into place: on any failure no output is left and the error state tells
// why.
bool ExtractTranscriptFromEnvelope(const std::string& output, const std::string& envelope, bool& badPassword,
                                   uint32_t& auxOffset, const CTranscriptKey& password, std::string* passwordUsed,
                                   bool keepEncrypted);
