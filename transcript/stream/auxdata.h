// A transcript's auxiliary data (CTXAuxData): the descriptive and
// presentation record carried beside the pages (title, parties, dates,
// flags, header and footer texts, splash text, cover page, errata sheet and
// e-mail texts with their embedded objects, signatures and their pictures,
// the stationery picture, company contact texts, page numbers, the theme
// identity), and the routines that work on it: reset, pictures, the setters
// a theme uses, loading theme documents and the template expansion that
// produces output texts (CopyTo).
//
// Texts are Windows-1252. Text members have a fixed capacity: a text of N
// holds at most N - 1 characters and a terminating zero; every copy into one
// cuts the text.
//
// Ownership: the record owns every block it points to; it is not copyable
// (CopyTo is the one way to fill another record). AppliedTheme.Theme is a
// borrowed pointer.
//
// Threads: a record belongs to one thread at a time; nothing is locked.
#pragma once

#include "picture/imagelib.h"
#include "util/guid.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CThemeSD;

// A text of fixed capacity N: N bytes on the heap, allocated once, holding
// at most N - 1 characters and a zero. Converts to char* for reading and for
// code that fills it in place (which must stay within Capacity).
template <size_t N>
class CTXText {
public:
    static constexpr size_t Capacity = N;
    static constexpr size_t MaxLength = N - 1;

    CTXText() : m_text(new char[N]()) {}
    CTXText(const CTXText&) = delete;
    CTXText& operator=(const CTXText&) = delete;

    // Copies text (null: empty), cut at MaxLength characters.
    void Set(const char* text) { Set(text, text ? std::strlen(text) : 0); }
    void Set(const std::string& text) { Set(text.data(), text.size()); }
    void Set(const char* text, size_t length)
    {
        const size_t n = length < MaxLength ? length : MaxLength;
        if (n > 0 && text != m_text.get())
            std::memmove(m_text.get(), text, n);
        m_text[n] = '\0';
    }
    template <size_t M>
    void Set(const CTXText<M>& other) { Set(other.c_str()); }
    CTXText& operator=(const char* text) { Set(text); return *this; }
    CTXText& operator=(const std::string& text) { Set(text); return *this; }

    void Clear() { m_text[0] = '\0'; }
    bool Empty() const { return m_text[0] == '\0'; }
    size_t Length() const { return std::strlen(m_text.get()); }
    const char* c_str() const { return m_text.get(); }
    char* Get() { return m_text.get(); }
    std::string Str() const { return std::string(m_text.get()); }
    operator char*() { return m_text.get(); }
    operator const char*() const { return m_text.get(); }

private:
    std::unique_ptr<char[]> m_text;
};

// A text block of variable size (the cover page, errata sheet and e-mail
// texts): the bytes with a terminating zero (capacity >= length + 1 while a
// text is held), and the name of the file it came from (without folder).
struct CTXTextBlock {
    std::unique_ptr<char[]> Text;  // null: no text
    uint32_t Capacity = 0;
    uint32_t Length = 0;
    CTXText<256> FileName;

    bool Present() const { return Text != nullptr; }
    const char* c_str() const { return Text ? Text.get() : ""; }
    // Frees the text: no block, capacity and length 0 (the file name stays).
    void Free();
    // A new zero-filled block of capacity bytes replaces the text (length
    // 0). False (and no text) when capacity is 0 or memory cannot be had.
    bool Allocate(uint32_t capacity);
    // Grows the block to at least capacity bytes, keeping its bytes; a
    // block that is already large enough is kept. False when memory cannot
    // be had (the block is then unchanged).
    bool Reserve(uint32_t capacity);
    // Replaces the text with length bytes and a zero (capacity length + 1).
    bool Assign(const char* text, uint32_t length);
};

// The header and footer texts: three columns (left, centre, right) of four
// lines each: top, top 1, bottom, bottom 1.
class CTXHdrFtrText {
public:
    static constexpr int kLines = 4;
    static constexpr int kColumns = 3;
    static constexpr size_t kTextSize = 128;
    enum Column { Left = 0, Center = 1, Right = 2 };

    CTXHdrFtrText() = default;
    CTXHdrFtrText(const CTXHdrFtrText&) = delete;
    CTXHdrFtrText& operator=(const CTXHdrFtrText&) = delete;

    // Empties all twelve texts.
    void Recreate();
    // Recreates, then copies all twelve texts of other.
    void Assign(const CTXHdrFtrText& other);
    // Copies the three texts (null: empty) into line 0..3 of the left, the
    // centre and the right column, each cut at 127 characters. Any other
    // line changes nothing.
    void SetLine(int line, const char* left, const char* centre, const char* right);

    // The text of one column and line (index column * 4 + line).
    char* Get(int column, int line) { return Texts[column * kLines + line]; }
    const char* Get(int column, int line) const { return Texts[column * kLines + line]; }

    // Left column's four lines, then the centre's, then the right's.
    CTXText<kTextSize> Texts[kColumns * kLines];
};

// One electronic signature. The meaning of its five texts is the
// signature dialogs' business; this library only keeps and stores them.
class CTXSignature {
public:
    CTXSignature() = default;
    CTXSignature(const CTXSignature& other);
    // Copies page, line, the five texts, a fresh copy of the data block,
    // the date and the value. Self-assignment does nothing.
    CTXSignature& operator=(const CTXSignature& other);

    // Page and line -1, texts empty, date 0.0; the data block stays.
    void Clear();
    // Frees the texts' contents and the data block.
    void TxAuxFreeBuffers();

    int16_t Page = -1;
    int16_t Line = -1;
    CTXText<33> szText1;
    CTXText<33> szText2;
    CTXText<128> szText3;
    CTXText<65> szText4;
    CTXText<128> szText5;
    std::vector<uint8_t> Data;  // the signature's data block (its length is Data.size())
    double Date = 0.0;          // OLE date
    uint32_t dwValue = 1;
};

// One signature picture: TIFF data and the 24-bit bitmap rendered from it
// (a cache, rebuilt on demand by CTXAuxData::GetSignatureDib).
class CTXSigPicture {
public:
    CTXSigPicture() = default;
    CTXSigPicture(CTXSigPicture&&) = default;
    CTXSigPicture& operator=(CTXSigPicture&&) = default;

    std::vector<uint8_t> Data;  // picture data (TIFF); its length is Data.size()
    TXGlobalHandle hRenderCache;
    uint32_t dwValue1 = 0;  // size of the rendered bitmap
    uint32_t dwValue2 = 0;  // its width
    uint32_t dwValue3 = 0;  // its height
    uint32_t dwValue4 = 0;
    uint32_t dwValue5 = 0xFFFFFFFF;
    int16_t wValue1 = -1;
    int16_t wValue2 = -1;
    int32_t StorageKind = -1;
};

// The stationery picture: a global block (a DIB, StorageKind 0) or a heap
// block (RTF bytes, StorageKind 1), or none (-1).
class CTXPicture {
public:
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kGlobal = 0;
    static constexpr int32_t kHeap = 1;

    CTXPicture() = default;
    CTXPicture(const CTXPicture&) = delete;
    CTXPicture& operator=(const CTXPicture&) = delete;

    // Frees the data by its storage kind and empties the holder (StorageKind
    // -1, Size 0); the three values stay.
    void Free();
    // The data when it is a global block (StorageKind 0), else null.
    CGlobalBlock* GetGlobal() const { return StorageKind == kGlobal ? Global.get() : nullptr; }
    // The data when it is a heap block (StorageKind 1), else null.
    const uint8_t* GetMemory() const { return StorageKind == kHeap ? Memory.get() : nullptr; }
    // Frees what is held; then, when a DIB is given, keeps a duplicate of
    // it (StorageKind 0, Size its size, the three values). When the
    // duplicate cannot be made the holder stays empty.
    void SetGlobal(const CGlobalBlock* dib, uint32_t value1, uint32_t value2, uint32_t value3);
    // Frees what is held; then, when bytes are given, keeps a copy of size
    // bytes (StorageKind 1, Size, dwValue3 = value3; dwValue1 and dwValue2
    // keep their values). When memory cannot be had the holder stays empty.
    void SetMemory(const void* bytes, uint32_t size, uint32_t value3);
    // Takes over a block read from a transcript (the reader's form of the
    // two setters): the values are set by the caller.
    void TakeGlobal(TXGlobalHandle block);
    void TakeMemory(std::unique_ptr<uint8_t[]> bytes, uint32_t size);

    TXGlobalHandle Global;            // data when StorageKind is 0
    std::unique_ptr<uint8_t[]> Memory;  // data when StorageKind is 1
    uint32_t Size = 0;
    uint32_t dwValue1 = 0;  // a theme keeps width, height and position here
    uint32_t dwValue2 = 0;
    uint32_t dwValue3 = 0;
    int32_t StorageKind = kNone;
};

// One index entry. The reader fills szText1, wValue1..wValue3 and puts the
// entry's level (0 top, 1 second level) into wValue4.
struct CTXIndexEntry {
    CTXText<256> szText1;
    CTXText<256> szText2;
    uint16_t wValue1 = 0;
    uint16_t wValue2 = 0;
    uint16_t wValue3 = 0;
    uint16_t wValue4 = 0;
    uint32_t dwValue1 = 0;
    uint32_t dwValue2 = 0;
    uint32_t dwValue3 = 0;
    uint32_t dwValue4 = 0;
};

// Kinds of embedded objects.
enum : uint32_t {
    kTXObjectCoverPage = 1,
    kTXObjectErrataSheet = 2,
    kTXObjectStationery = 3,
    kTXObjectSignaturePictures = 4,
    kTXObjectEmailText = 5,
};

// One embedded object: its bytes, a stored value, its kind and its
// sequence number within the kind.
struct CTXObjectEntry {
    std::vector<uint8_t> Data;
    uint32_t dwValue = 0;
    uint32_t Kind = 0;
    uint32_t Sequence = 0;
};

// Items stored with the signatures; only kept and stored by this library.
struct CTXExtraItem {
    uint32_t dwValue1 = 0;
    uint32_t dwValue2 = 0;
    std::string Text;
};

// Entries of the stored extra table; only kept and stored by this library.
struct CTXExtraTableEntry {
    std::vector<uint8_t> Data;
    uint32_t dwValue = 0;
    std::string Text;
};

// Day, month 1-12, year; all zero means no date. 4 bytes in this order.
struct CTXDate {
    uint8_t Day = 0;
    uint8_t Month = 0;
    uint16_t Year = 0;

    bool IsSet() const { return Day != 0 || Month != 0 || Year != 0; }
    // The stored u32: day in the low byte, then month, then the year.
    uint32_t ToU32() const { return uint32_t(Day) | (uint32_t(Month) << 8) | (uint32_t(Year) << 16); }
    static CTXDate FromU32(uint32_t v)
    {
        CTXDate d;
        d.Day = uint8_t(v & 0xFF);
        d.Month = uint8_t((v >> 8) & 0xFF);
        d.Year = uint16_t(v >> 16);
        return d;
    }
};

// A theme identity as text: name, GUID text, version (a GUID text).
struct CTXThemeIdentity {
    std::string Name;
    std::string Guid;
    std::string Version;
};

// The theme a record refers to: its identity and, once resolved, the theme
// object (borrowed, never owned here).
struct CTXAppliedTheme : CTXThemeIdentity {
    CThemeSD* Theme = nullptr;
};

// Status flags in dwFlags.
enum : uint32_t {
    kTXFlagDraft = 0x01,
    kTXFlagSealed = 0x04,
    kTXFlagSigned = 0x10,
};

class CTXAuxData {
public:
    static constexpr int kMaxSignatures = 8;
    static constexpr int kMaxSigPictures = 8;

    CTXAuxData();
    ~CTXAuxData();
    CTXAuxData(const CTXAuxData&) = delete;
    CTXAuxData& operator=(const CTXAuxData&) = delete;

    // Back to the empty state: title "Transcript", texts empty, blocks,
    // object table, signatures, pictures and extras freed, TxTime 0xFFFF,
    // wExtraIndex -1, dwExtra1 1, password emptied, theme pointer null. The
    // header/footer texts, the stationery picture and the theme strings
    // are left as they are.
    void Reset();

    // --- Reading

    // The 24-bit bitmap of signature picture i, decoded from its TIFF data
    // on the first call and cached (hRenderCache, dwValue1..3); null when i
    // is not below SigPictureCount or the data cannot be decoded. The block
    // stays owned by the record.
    const CGlobalBlock* GetSignatureDib(int i);
    // Whether the owner of an object of this kind is present: the text
    // block for kinds 1, 2 and 5, the stationery for 3, data in the first
    // signature picture for 4.
    bool IsObjectOwnerPresent(uint32_t kind) const;
    // Number of object entries whose owner is present (what a writer stores,
    // less entries whose sequence number a reader would refuse).
    uint32_t CountStoredObjects() const;
    // The entry of this kind and sequence number, or null.
    const CTXObjectEntry* FindObject(uint32_t kind, uint32_t sequence) const;
    // The electronic signatures the record carries: the first
    // SignatureCount entries, held to the array. The properties and the
    // opening of a transcript both judge its signatures here, so that they
    // tell one story.
    std::span<const CTXSignature> GetSignatures() const;
    // Electronically signed: the record carries at least one signature.
    bool HasSignatures() const { return !GetSignatures().empty(); }

    // --- Setting from a theme

    // Null or empty: nothing changes, false. Otherwise at most 511
    // characters become the splash text, its length is set and the show
    // flag becomes 1; true.
    bool SetSplashText(const char* text);
    // Load a theme document into the cover page (kind 1), errata sheet
    // (kind 2) or e-mail text (kind 5). path null means "no path". A missing
    // file keeps a complete text read from a transcript (true). See
    // LoadTextFile for the rest.
    bool LoadCoverPage(const char* path);
    bool LoadErrataSheet(const char* path);
    bool LoadEmailText(const char* path);
    // Frees the block and its file name; no path: true. Otherwise reads the
    // whole file (stored path) into the block, keeps the name after the last
    // backslash (or slash) as the file name and cuts the embedded objects out
    // (ExtractObjects). False when the file cannot be opened, its size had,
    // or it read whole; the block is then without text and its file name
    // empty.
    bool LoadTextFile(const char* path, CTXTextBlock& block, uint32_t kind);
    // Cuts each "{\object..." or "{\picture..." group of the block's text
    // into the object table under kind (sequence 0, 1, ... in text order),
    // leaving "{<OBJECT>}" in its place; rewrites the block (growing it when
    // the result is longer) and answers the new length. A group still open
    // at the end of the text is left in the text as it was.
    uint32_t ExtractObjects(CTXTextBlock& block, uint32_t kind);
    // An entry of kind and sequence replaces that entry's data, else it is
    // appended. The table takes over the data.
    void AddObject(std::vector<uint8_t> data, uint32_t kind, uint32_t sequence);

    // --- Template expansion

    // Prepares target for output with this record's values: copies (when
    // target is another record) the header/footer texts, szFreeText,
    // szSplashText with its length, the three blocks and szJobNumber, then
    // expands the tags of each of them with this record's values. target
    // may be this record.
    void CopyTo(CTXAuxData& target) const;
    // Expands a fixed-capacity text in place with at most max characters
    // (max < the text's room). "<OBJECT>" tags end the expansion: a fixed
    // text cannot take objects. Result the expanded length.
    uint32_t ExpandTemplate(char* text, uint32_t max, uint32_t kind) const;
    // Expands a block in place with at most its capacity less one
    // characters; "<OBJECT>" tags insert the entries of kind (growing the
    // block). Result the expanded length, also put in block.Length.
    uint32_t ExpandTemplate(CTXTextBlock& block, uint32_t kind) const;
    // The expansion itself: text expanded within max characters (grown by
    // the objects inserted when objects is true).
    std::string ExpandTemplateText(const char* text, size_t max, uint32_t kind, bool objects) const;
    // The date of form 0..5 (see the template tags): the transcript's date
    // when useTxDate and it has one, else today (local time).
    std::string TxAuxFormatDate(int form, bool useTxDate) const;
    // The text of a block with each object mark replaced by its object again
    // (a mark without an object stays), for keeping the document elsewhere.
    std::string RestoreObjects(const CTXTextBlock& block, uint32_t kind) const;

    // --- Members

    CTXText<256> szTitle;
    CTXText<31> szVolume;
    CTXText<1024> szFreeText;
    uint32_t dwExtra1 = 1;
    uint32_t dwFlags = 0;
    CTXText<128> szWitness;
    CTXText<128> szExaminer;
    CTXText<128> szDeposedBy;
    std::vector<std::unique_ptr<CTXIndexEntry>> IndexEntries;
    CTXHdrFtrText HdrFtrTexts;
    uint8_t bHasHdrFtr = 1;
    CTXText<128> szReporter;
    CTXText<128> szCompany;
    uint32_t bShowSplashText = 0;
    CTXText<512> szSplashText;
    uint32_t dwSplashTextLen = 0;
    uint32_t dwExtra2 = 0;
    CTXDate TxDate;
    uint16_t TxTime = 0xFFFF;  // hour in the high byte, minute in the low
    GUID TxGuid = kNullGuid;
    uint16_t SignatureCount = 0;
    CTXSignature Signatures[kMaxSignatures];
    int16_t wExtraIndex = -1;
    std::vector<CTXExtraItem> ExtraItems;
    std::vector<uint8_t> ExtraBlob;
    CTXText<128> szPlaintiff;
    CTXText<128> szDefendant;
    CTXText<33> szCaseNumber;
    CTXText<256> szCaseName;
    CTXText<128> szWitnessFirst;
    CTXText<128> szWitnessLast;
    CTXText<65> szExpertType;
    CTXText<65> szExpertSubtype;
    CTXTextBlock CoverPageRtf;    // object kind 1
    CTXTextBlock ErrataSheetRtf;  // object kind 2
    CTXText<128> szExtraText1;
    CTXText<65> szCompanyEmail;
    CTXText<33> szCompanyFax;
    CTXText<33> szCompanyPhone;
    CTXText<256> szCompanyHomePage;
    CTXText<256> szCompanySchedulePage;
    std::vector<CTXExtraTableEntry> ExtraTable;
    CTXText<128> szJobNumber;
    std::vector<CTXObjectEntry> ObjectTable;
    std::unique_ptr<CTXPicture> StationeryPicture;
    CTXText<256> szExtraText2;
    uint16_t SigPictureCount = 0;
    CTXSigPicture SigPictures[kMaxSigPictures];
    CTXAppliedTheme AppliedTheme;
    CTXThemeIdentity StoredTheme;
    CTXTextBlock EmailTextBlock;  // object kind 5
    uint32_t dwPageCount = 0;
    uint32_t dwFirstPage = 0;
    uint32_t dwLastPage = 0;
    uint32_t dwPageDataCrc = 0;
    uint32_t dwExtra4 = 0;
    uint32_t bHasPassword = 0;
    CTXText<17> szPassword;  // never stored in the auxiliary-data block

private:
    CTXTextBlock* BlockOfKind(uint32_t kind);
    bool LoadThemeDocument(const char* path, CTXTextBlock& block, uint32_t kind, bool needsBrace);
};

// Logs that the reader met a stored table it does not interpret.
void TxAuxLogUnimplemented();
