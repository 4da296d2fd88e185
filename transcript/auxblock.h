// Reading and writing the auxiliary-data block of a transcript file: a
// versioned record (versions 1 to 16; the writer writes 16) carrying a
// CTXAuxData, followed by the print setups of the transcript's theme.
//
// The reader reads every group whose version is not above the block's, in
// order, and stops quietly where the data ends or is damaged: the members
// read so far are kept. Every length, count and offset from the file is
// bounded by the reader's window before it is used.
//
// The reader's window: start it at the block (B + AuxOffset) and end it at
// the end of the file, less the 16-byte password check block when the file
// is protected. Whether print setups follow is decided by what is left
// before that end (more than the 12-byte trailer), so the end must not be
// the end of the block.
//
// Themes come in through a hook (ITXThemeHook): the caller's, else the
// installed default. The library itself never reaches for the theme
// manager; a program installs the hook over it at start-up
// (InstallTranscriptLibraryDefaults, transcript/txdefaults.h).
//
// Threads: the user-interface thread (the hooks use the theme manager).
#pragma once

#include <cstdint>

class CThemeSD;
class CTXAuxData;
class CTXAuxReader;
class CTXAuxWriter;
class CTXHdrFtrText;
class ITXByteSource;

// The block's own version; the writer writes this one.
inline constexpr uint32_t kTXAuxBlockVersion = 16;

// Bounds on what the embedded objects and pictures of one block decode to:
// each at most kTXAuxMaxObjectSize bytes, all together at most
// kTXAuxMaxBlockObjectBytes. Objects are decoded into memory that grows with
// the output, so a length word alone never makes the reader allocate; an
// object beyond either bound is dropped.
inline constexpr uint32_t kTXAuxMaxObjectSize = 64u << 20;
inline constexpr uint64_t kTXAuxMaxBlockObjectBytes = uint64_t(256) << 20;
// Sets the block-wide bound (kTXAuxMaxBlockObjectBytes by default) for the
// reads that follow and answers the one before; a seam for tests, which
// cannot afford blocks of hundreds of megabytes. User-interface thread.
uint64_t TXAuxSetBlockObjectBudget(uint64_t bytes);

// The print types of the six setups a transcript carries, in stored order:
// full-size and condensed transcript, word index, dictionary, cover page,
// errata sheet.
inline constexpr int kTXStoredPrintTypes[6] = {1, 2, 3, 5, 7, 6};

// What the block needs of the theme manager: resolving the transcript's
// theme when reading and the theme's presentation when writing. The default
// (TXDefaultThemeHook) is installed by the program; tests and callers
// without themes pass their own.
class ITXThemeHook {
public:
    virtual ~ITXThemeHook() = default;

    // Reading. Resolves the transcript's theme from aux.StoredTheme (all
    // empty when the block carries no identity), makes it the current theme
    // and, when setupsFollow, reads the six print setups from reader into
    // the theme or into a working copy that is released afterwards. False
    // when a print setup could not be read (the block then ends).
    virtual bool ReadTheme(CTXAuxReader& reader, CTXAuxData& aux, bool allowAdding, bool setupsFollow) = 0;

    // Writing. The header and footer texts of the record's applied theme
    // into texts; false when the record refers to no theme (the record's
    // own texts are written then).
    virtual bool GetThemeHdrFtr(const CTXAuxData& aux, CTXHdrFtrText& texts) = 0;
    // Writes the six print setups of the record's applied theme (or, when
    // it refers to none, of the current theme). False when a write failed
    // or there is no theme to take them from.
    [[nodiscard]] virtual bool WritePrintSetups(CTXAuxWriter& writer, const CTXAuxData& aux) = 0;

    // The theme a transcript written without one takes (the company
    // theme); none: the writer leaves the record without a theme. Not
    // owned. This default answers none.
    virtual CThemeSD* GetCompanyTheme() { return nullptr; }
    // Whether transcripts carry themes of their own (the applied theme's
    // settings then go into the record written). This default answers no.
    virtual bool IsMultiTheme() { return false; }
};

// The hook used when a call is given none: the installed one, else the
// built-in one, which knows no themes. It resolves nothing when reading (the
// print setups that follow a block are read past and dropped), writes the
// record's own header and footer texts, the setups of the record's applied
// theme or else the default print setups, and offers no company theme.
ITXThemeHook& TXDefaultThemeHook();
// Installs the default hook (not owned; null: the built-in one) and
// answers the one before (null for the built-in one). Start-up or tests.
ITXThemeHook* TXSetDefaultThemeHook(ITXThemeHook* hook);

// What the hooks share. The theme's header and footer texts into texts
// (false, texts untouched, without a theme); the theme's six print setups
// in stored order (false when one could not be written).
bool CopyThemeHdrFtr(const CThemeSD* theme, CTXHdrFtrText& texts);
[[nodiscard]] bool WriteThemePrintSetups(CTXAuxWriter& writer, const CThemeSD& theme);

// Reads a block into aux (the members the block does not carry keep their
// values; call aux.Reset() first for a fresh record). hdrFtrOption receives
// the stored header/footer option. False only when the block cannot be read
// at all (not even its version); an early end is success. The caller then
// sets dwPageCount, dwFirstPage and dwLastPage from the file's index.
// hook null: TXDefaultThemeHook().
bool ReadAuxDataBlock(CTXAuxReader& r, CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding,
                      ITXThemeHook* hook = nullptr);

// Writes the block, version 16, with the print setups of the applied theme.
// aux is not changed. Every write is checked: false when any failed or an object could
// not be compressed (the writer's file then holds a partial block).
[[nodiscard]] bool WriteAuxDataBlock(CTXAuxWriter& w, CTXAuxData& aux, uint16_t hdrFtrOption, ITXThemeHook* hook = nullptr);

// The position of the page-data CRC field (dwPageDataCrc) in a block that
// starts at blockStart and may reach end, found by reading past the groups
// before it without keeping them; 0 when the block is older than version 4
// or cannot be read that far. The field covers the page region as stored,
// from the lump base to the block.
uint64_t FindPageDataCrcField(ITXByteSource& source, uint64_t blockStart, uint64_t end);
