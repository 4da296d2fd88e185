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
// Threads: the user-interface thread (the theme manager is used).
#pragma once

#include <cstdint>

class CTXAuxData;
class CTXAuxReader;
class CTXAuxWriter;
class CTXHdrFtrText;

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

// What the block needs of the theme manager: resolving the transcript's
// theme when reading and the theme's presentation when writing. The default
// (TXDefaultThemeHook) uses the process's theme manager; tests and callers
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
    virtual bool WritePrintSetups(CTXAuxWriter& writer, const CTXAuxData& aux) = 0;
};

// The hook over the process's theme manager.
ITXThemeHook& TXDefaultThemeHook();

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
bool WriteAuxDataBlock(CTXAuxWriter& w, CTXAuxData& aux, uint16_t hdrFtrOption, ITXThemeHook* hook = nullptr);
