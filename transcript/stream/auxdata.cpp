/*
 * Keeps the auxiliary data of a transcript: field texts, RTF and e-mail documents, signatures and
 * pictures, and the tag expansion that fills those texts. Loading a document puts the file into a
 * text block, and its embedded object groups then move into ObjectTable, leaving a mark in the
 * text. Expansion walks a text once, replaces tags with field values and dates, and puts the
 * stored objects back at their marks, matched by kind and order of appearance. CopyTo runs the
 * last stage: it copies the templates to a target record and expands them there with the values of
 * this one.
 */
#include "transcript/stream/auxdata.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "foundation/msstrftime.h"
#include "util/xfile.h"

#include <tiffio.h>

#include <algorithm>
#include <ctime>
#include <new>

// ---- CTXTextBlock ---------------------------------------------------------

void CTXTextBlock::Free()
{
    // FileName is not touched here; code that drops the document as a whole clears the name
    // separately.
    Text.reset();
    Capacity = 0;
    Length = 0;
}

// The old text goes first, so a failed call leaves the block empty rather than unchanged. The new
// buffer is zero-filled and Length stays 0 until the caller sets it.
bool CTXTextBlock::Allocate(uint32_t capacity)
{
    Free();
    if (capacity == 0)
        return false;
    Text.reset(new (std::nothrow) char[capacity]());
    if (!Text)
        return false;
    Capacity = capacity;
    return true;
}

// Only ever grows the buffer. The new one is filled before the old one is let go, so a failed
// allocation leaves the text as it was.
bool CTXTextBlock::Reserve(uint32_t capacity)
{
    if (Text && Capacity >= capacity)
        return true;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]());
    if (!grown)
        return false;
    // The whole old capacity is copied, not just Length characters, which brings the terminator
    // along; the added space is already zero.
    if (Text)
        std::memcpy(grown.get(), Text.get(), std::min(Capacity, capacity));
    Text = std::move(grown);
    Capacity = capacity;
    // Keeps Length below Capacity, so that the terminator at Text[Length] stays inside the buffer.
    if (Length >= Capacity)
        Length = Capacity > 0 ? Capacity - 1 : 0;
    return true;
}

// Makes a block that its text fills exactly: 5 characters give Capacity 6 and Length 5, the
// relation LoadThemeDocument tests for. The largest length is refused because adding the
// terminator would wrap to 0. The source must not lie in this block, whose buffer is released
// before the copy.
bool CTXTextBlock::Assign(const char* text, uint32_t length)
{
    if (length == 0xFFFFFFFFu || !Allocate(length + 1))
        return false;
    if (length > 0)
        std::memcpy(Text.get(), text, length);
    Text[length] = '\0';
    Length = length;
    return true;
}

// ---- CTXHdrFtrText --------------------------------------------------------

void CTXHdrFtrText::Recreate()
{
    for (auto& t : Texts)
        t.Clear();
}

void CTXHdrFtrText::Assign(const CTXHdrFtrText& other)
{
    // Without this test, Recreate would wipe the source texts before they are copied.
    if (&other == this)
        return;
    Recreate();
    for (int i = 0; i < kColumns * kLines; ++i)
        Texts[i].Set(other.Texts[i].c_str());
}

void CTXHdrFtrText::SetLine(int line, const char* left, const char* centre, const char* right)
{
    if (line < 0 || line >= kLines)
        return;
    Texts[Left * kLines + line].Set(left);
    Texts[Center * kLines + line].Set(centre);
    Texts[Right * kLines + line].Set(right);
}

// ---- CTXSignature ---------------------------------------------------------

CTXSignature::CTXSignature(const CTXSignature& other)
{
    *this = other;
}

// The copy constructor goes through here too, so a new field has to be added to this list to be
// copied at all.
CTXSignature& CTXSignature::operator=(const CTXSignature& other)
{
    if (&other == this)
        return *this;
    Page = other.Page;
    Line = other.Line;
    szText1.Set(other.szText1);
    szText2.Set(other.szText2);
    szText3.Set(other.szText3);
    szText4.Set(other.szText4);
    szText5.Set(other.szText5);
    Data = other.Data;
    Date = other.Date;
    dwValue = other.dwValue;
    return *this;
}

// Resets position, texts and date, with -1 as the cleared page and line. Data and dwValue keep
// their contents; releasing Data is the work of TxAuxFreeBuffers.
void CTXSignature::Clear()
{
    Page = -1;
    Line = -1;
    szText1.Clear();
    szText2.Clear();
    szText3.Clear();
    szText4.Clear();
    szText5.Clear();
    Date = 0.0;
}

void CTXSignature::TxAuxFreeBuffers()
{
    szText1.Clear();
    szText2.Clear();
    szText3.Clear();
    szText4.Clear();
    szText5.Clear();
    // clear() alone would keep the vector's storage; shrink_to_fit asks for it to be given back.
    Data.clear();
    Data.shrink_to_fit();
}

// ---- CTXPicture -----------------------------------------------------------

void CTXPicture::Free()
{
    Global.reset();
    Memory.reset();
    Size = 0;
    StorageKind = kNone;
}

// Stores a copy; the caller keeps its block. The current picture is freed before the source is
// read, so dib must not be the block this picture holds. With a null source or a failed copy the
// picture ends up empty, with kind kNone.
void CTXPicture::SetGlobal(const CGlobalBlock* dib, uint32_t value1, uint32_t value2, uint32_t value3)
{
    Free();
    if (!dib)
        return;
    TXGlobalHandle copy = DuplicateGlobalMemory(dib);
    if (!copy)
        return;
    Size = uint32_t(copy->Size());
    Global = std::move(copy);
    dwValue1 = value1;
    dwValue2 = value2;
    dwValue3 = value3;
    StorageKind = kGlobal;
}

void CTXPicture::SetMemory(const void* bytes, uint32_t size, uint32_t value3)
{
    Free();
    if (!bytes)
        return;
    // A size of 0 still allocates one byte, so Memory is not null and the picture counts as
    // stored.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!copy)
        return;
    if (size > 0)
        std::memcpy(copy.get(), bytes, size);
    Memory = std::move(copy);
    Size = size;
    dwValue3 = value3;
    StorageKind = kHeap;
}

// Takes over the block without copying it. Unlike SetGlobal, this leaves the three dwValue fields
// as they were.
void CTXPicture::TakeGlobal(TXGlobalHandle block)
{
    Free();
    if (!block)
        return;
    // The size has to be read before the move, which leaves block empty.
    Size = uint32_t(block->Size());
    Global = std::move(block);
    StorageKind = kGlobal;
}

// Takes ownership of the bytes; size must be their true length, as it is stored unchecked.
void CTXPicture::TakeMemory(std::unique_ptr<uint8_t[]> bytes, uint32_t size)
{
    Free();
    if (!bytes)
        return;
    Memory = std::move(bytes);
    Size = size;
    StorageKind = kHeap;
}

// ---- CTXAuxData: lifetime -------------------------------------------------

CTXAuxData::CTXAuxData() : StationeryPicture(std::make_unique<CTXPicture>())
{
    Reset();
}

CTXAuxData::~CTXAuxData() = default;

// Brings the record to its starting state, both for the constructor and before a record is read
// again.
void CTXAuxData::Reset()
{
    szTitle.Set("Transcript");
    // Get() gives the writable buffer, so a terminator in the first character is enough to empty
    // each text.
    for (char* t : {szVolume.Get(), szFreeText.Get(), szWitness.Get(), szExaminer.Get(), szDeposedBy.Get(),
                    szReporter.Get(), szCompany.Get(), szSplashText.Get(), szPlaintiff.Get(), szDefendant.Get(),
                    szCaseNumber.Get(), szCaseName.Get(), szWitnessFirst.Get(), szWitnessLast.Get(),
                    szExpertType.Get(), szExpertSubtype.Get(), szExtraText1.Get(), szCompanyEmail.Get(),
                    szCompanyFax.Get(), szCompanyPhone.Get(), szCompanyHomePage.Get(),
                    szCompanySchedulePage.Get(), szJobNumber.Get(), szExtraText2.Get(), szPassword.Get()})
        t[0] = '\0';
    dwExtra1 = 1;
    dwFlags = 0;
    for (CTXTextBlock* b : {&CoverPageRtf, &ErrataSheetRtf, &EmailTextBlock}) {
        b->Free();
        b->FileName.Clear();
    }
    ObjectTable.clear();
    // A record read twice must not collect the entries of both reads.
    IndexEntries.clear();
    ExtraTable.clear();
    TxGuid = kNullGuid;
    SignatureCount = 0;
    for (auto& s : Signatures)
        s.Clear();
    wExtraIndex = -1;
    ExtraItems.clear();
    ExtraBlob.clear();
    bShowSplashText = 0;
    dwSplashTextLen = 0;
    dwExtra2 = 0;
    TxDate = CTXDate();
    TxTime = 0xFFFF;
    dwPageDataCrc = 0;
    dwExtra4 = 0;
    SigPictureCount = 0;
    for (auto& p : SigPictures)
        p = CTXSigPicture();
    dwPageCount = dwFirstPage = dwLastPage = 0;
    bHasPassword = 0;
    AppliedTheme.Theme = nullptr;
}

// ---- reading --------------------------------------------------------------

const CGlobalBlock* CTXAuxData::GetSignatureDib(int i)
{
    // The count is held separately from the array, so the index is checked against both the count
    // and the number of slots.
    if (i < 0 || i >= SigPictureCount || i >= kMaxSigPictures)
        return nullptr;
    CTXSigPicture& pic = SigPictures[i];
    // The picture is decoded on first use and then served from the cache. The cache owns the
    // block, so the returned pointer is good only until this entry is replaced, as Reset does.
    if (pic.hRenderCache)
        return pic.hRenderCache.get();
    if (pic.Data.empty())
        return nullptr;
    TIFF* tiff = OpenMemoryTiff(pic.Data.data(), pic.Data.size());
    if (!tiff)
        return nullptr;
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0;
    GetMemoryTiffInfo(tiff, width, height, bits, samples);
    // A signature is small; a damaged header can claim any size.
    constexpr uint64_t kMaxPixels = uint64_t(16) << 20;
    // The product is formed in 64 bits, because 65536 x 65536 would wrap to 0 in 32 and pass. The
    // limit is 16,777,216 pixels: 4096 x 4096 is just accepted, 4096 x 4097 is not.
    if (width == 0 || height == 0 || uint64_t(width) * height > kMaxPixels) {
        TIFFClose(tiff);
        return nullptr;
    }
    std::vector<uint32_t> raster;
    // The exception is caught here so that the TIFF handle is closed and the caller simply gets
    // null.
    try {
        raster.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        TIFFClose(tiff);
        return nullptr;
    }
    // The last argument, 0, lets libtiff carry on after a decoding error, so a damaged picture may
    // still come out in part. Rows arrive bottom row first.
    const int ok = TIFFReadRGBAImage(tiff, width, height, raster.data(), 0);
    TIFFClose(tiff);
    if (!ok)
        return nullptr;
    // Each packed pixel holds R in its low byte; laid out as bytes R, G, B, A
    // in place, whatever the byte order of this machine.
    uint8_t* rgba = reinterpret_cast<uint8_t*>(raster.data());
    for (size_t k = 0; k < raster.size(); ++k) {
        // The pixel is taken out as a whole before its own four bytes are overwritten.
        const uint32_t v = raster[k];
        rgba[4 * k] = uint8_t(TIFFGetR(v));
        rgba[4 * k + 1] = uint8_t(TIFFGetG(v));
        rgba[4 * k + 2] = uint8_t(TIFFGetB(v));
        rgba[4 * k + 3] = uint8_t(TIFFGetA(v));
    }
    pic.hRenderCache = DIBFromRGBARaster(width, height, rgba, raster.size() * 4);
    if (!pic.hRenderCache)
        return nullptr;
    // Records the size of the rendered block and the picture's width and height, next to the cache
    // they describe.
    pic.dwValue1 = uint32_t(pic.hRenderCache->Size());
    pic.dwValue2 = width;
    pic.dwValue3 = height;
    return pic.hRenderCache.get();
}

// Tells whether the part of the record that an object of this kind belongs to has content. For
// signature pictures the first slot alone decides; an unknown kind counts as absent.
bool CTXAuxData::IsObjectOwnerPresent(uint32_t kind) const
{
    switch (kind) {
    case kTXObjectCoverPage:
        return CoverPageRtf.Present();
    case kTXObjectErrataSheet:
        return ErrataSheetRtf.Present();
    case kTXObjectEmailText:
        return EmailTextBlock.Present();
    case kTXObjectStationery:
        return StationeryPicture && StationeryPicture->StorageKind != CTXPicture::kNone;
    case kTXObjectSignaturePictures:
        return !SigPictures[0].Data.empty();
    default:
        return false;
    }
}

// Table entries outlive their block: LoadEmailText without a path frees the text but not its
// objects. Such entries are passed over here, so the result can be less than the table's size.
uint32_t CTXAuxData::CountStoredObjects() const
{
    uint32_t n = 0;
    for (const auto& e : ObjectTable)
        if (IsObjectOwnerPresent(e.Kind))
            ++n;
    return n;
}

// Sequence numbers run from 0 separately for each kind. The pointer leads into ObjectTable and may
// dangle once AddObject appends an entry.
const CTXObjectEntry* CTXAuxData::FindObject(uint32_t kind, uint32_t sequence) const
{
    for (const auto& e : ObjectTable)
        if (e.Kind == kind && e.Sequence == sequence)
            return &e;
    return nullptr;
}

std::span<const CTXSignature> CTXAuxData::GetSignatures() const
{
    // SignatureCount may be larger than the array, so the span is cut to the slots that exist.
    return {Signatures, std::min<size_t>(SignatureCount, kMaxSignatures)};
}

// ---- setting from a theme -------------------------------------------------

bool CTXAuxData::SetSplashText(const char* text)
{
    // A null or empty text is refused and leaves the present splash text and its flag alone.
    if (!text || !*text)
        return false;
    szSplashText.Set(text);
    // Measured on the stored text, not the argument, since the field has a fixed maximum length.
    dwSplashTextLen = uint32_t(szSplashText.Length());
    bShowSplashText = 1;
    return true;
}

// Gives the text block for a kind, or null for kinds that are not kept as text, such as stationery
// and signature pictures.
CTXTextBlock* CTXAuxData::BlockOfKind(uint32_t kind)
{
    switch (kind) {
    case kTXObjectCoverPage:
        return &CoverPageRtf;
    case kTXObjectErrataSheet:
        return &ErrataSheetRtf;
    case kTXObjectEmailText:
        return &EmailTextBlock;
    default:
        return nullptr;
    }
}

// Prefers the theme's file, but keeps the text already in the block when that file does not exist
// and the text looks whole. In all other cases LoadTextFile runs, and it empties the block even if
// the file then cannot be opened. With needsBrace the text must begin with '{', as RTF does.
bool CTXAuxData::LoadThemeDocument(const char* path, CTXTextBlock& block, uint32_t kind, bool needsBrace)
{
    if (path && *path) {
        uint8_t attributes = 0;
        const bool exists = XFile::GetAttributes(path, &attributes) == 0;
        // A text read from a transcript fills its block exactly.
        const bool complete = block.Present() && block.Text[0] != '\0' && (!needsBrace || block.Text[0] == '{') &&
                              block.Length + 1 == block.Capacity;
        if (!exists && complete)
            return true;
    }
    return LoadTextFile(path, block, kind);
}

bool CTXAuxData::LoadCoverPage(const char* path)
{
    return LoadThemeDocument(path, CoverPageRtf, kTXObjectCoverPage, true);
}

bool CTXAuxData::LoadErrataSheet(const char* path)
{
    return LoadThemeDocument(path, ErrataSheetRtf, kTXObjectErrataSheet, true);
}

// Without a path the e-mail text is dropped and the answer is false, whereas a null path for a
// cover page or errata sheet empties the block and answers true. Plain text is accepted, so no
// opening brace is asked for.
bool CTXAuxData::LoadEmailText(const char* path)
{
    if (!path || !*path) {
        EmailTextBlock.Free();
        EmailTextBlock.FileName.Clear();
        return false;
    }
    return LoadThemeDocument(path, EmailTextBlock, kTXObjectEmailText, false);
}

namespace {
// Theme documents are small; a larger file is refused rather than read.
constexpr int64_t kMaxDocumentSize = int64_t(256) << 20;
}  // namespace

// Replaces the block with the file's content. A null path means there is nothing to load and
// counts as success, with the block left empty.
bool CTXAuxData::LoadTextFile(const char* path, CTXTextBlock& block, uint32_t kind)
{
    block.Free();
    block.FileName.Clear();
    if (!path)
        return true;
    XFile file;
    if (!file.Open(path, kXFileModeRead))
        return false;
    const int64_t size = file.GetLength();
    // The size limit also keeps the cast to 32 bits, and the extra byte for the terminator, from
    // overflowing.
    if (size < 0 || size > kMaxDocumentSize || !block.Allocate(uint32_t(size) + 1)) {
        return false;
    }
    int64_t got = 0;
    // One read may return less than was asked for, so reading goes on until the full size has
    // arrived or a read gives nothing.
    while (got < size) {
        const int32_t n = file.Read(block.Text.get() + got, uint32_t(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    if (got < size) {
        // Never leave a partly read, unterminated text behind.
        block.Free();
        return false;
    }
    block.Text[size] = '\0';
    block.Length = uint32_t(size);
    const std::string p(path);
    // Both separators are recognised: "C:\docs\cover.rtf" is stored as "cover.rtf", and a path
    // with neither is stored whole.
    const size_t slash = p.find_last_of("\\/");
    block.FileName.Set(slash == std::string::npos ? p : p.substr(slash + 1));
    // Must come after the terminator and Length are set, because the scan relies on Length.
    ExtractObjects(block, kind);
    return true;
}

// Moves each closed \object or \picture group into ObjectTable and leaves a mark. "a{\object X}b"
// becomes "a{<OBJECT>}b", with "\object X" stored: the outer braces stay in the text, so putting
// the content back at the mark rebuilds the group. The result is the new text length.
uint32_t CTXAuxData::ExtractObjects(CTXTextBlock& block, uint32_t kind)
{
    if (!block.Present())
        return 0;
    const char* text = block.Text.get();
    const size_t length = std::min<size_t>(block.Length, block.Capacity > 0 ? block.Capacity - 1 : 0);
    std::string out;
    out.reserve(length + 1);
    std::vector<uint8_t> content;
    uint32_t sequence = 0;
    int64_t depth = 0;
    size_t groupStart = 0;  // where the open group began in the text
    size_t outAtGroup = 0;  // and in the output

    // The length test comes first, so the comparison cannot run past the end of the text.
    auto startsWith = [&](size_t at, const char* word) {
        const size_t n = std::strlen(word);
        return at + n <= length && std::memcmp(text + at, word, n) == 0;
    };

    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        // depth counts braces only from the start of an object group. Ordinary groups are copied
        // through at depth 0, and braces nested inside an object become part of its content.
        if (depth == 0) {
            if (c == '{' && (startsWith(i + 1, "\\object") || startsWith(i + 1, "\\picture"))) {
                groupStart = i;
                outAtGroup = out.size();
                out += "{<OBJECT>";
                depth = 1;
                content.clear();
                content.reserve(65536);
            } else {
                out += c;
            }
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            content.shrink_to_fit();
            // Numbers follow the order in the text. Expansion and RestoreObjects count the marks
            // the same way, which is all that links a mark to its object.
            AddObject(std::move(content), kind, sequence++);
            // Gives the moved-from vector a known empty state for the next group.
            content = {};
            out += '}';
            continue;
        }
        content.push_back(uint8_t(c));
    }
    if (depth > 0) {
        // The last group never closes: it stays in the text as it was.
        out.resize(outAtGroup);
        out.append(text + groupStart, length - groupStart);
    }
    // A group shorter than its mark makes the text longer than the file's.
    if (out.size() + 1 > block.Capacity && !block.Reserve(uint32_t(out.size() + 1)))
        out.resize(block.Capacity - 1);
    std::memcpy(block.Text.get(), out.data(), out.size());
    block.Text[out.size()] = '\0';
    block.Length = uint32_t(out.size());
    return block.Length;
}

// An entry with the same kind and sequence is overwritten, so loading a document again does not
// store its objects twice.
void CTXAuxData::AddObject(std::vector<uint8_t> data, uint32_t kind, uint32_t sequence)
{
    for (auto& e : ObjectTable) {
        if (e.Kind == kind && e.Sequence == sequence) {
            e.Data = std::move(data);
            return;
        }
    }
    CTXObjectEntry entry;
    entry.Data = std::move(data);
    entry.Kind = kind;
    entry.Sequence = sequence;
    ObjectTable.push_back(std::move(entry));
}

// ---- template expansion ---------------------------------------------------

namespace {

// Only the text is folded, so name must be given in upper case. A text that ends early fails at
// its terminator, and nothing beyond it is read.
bool MatchesNoCase(const char* text, const char* name)
{
    for (; *name; ++name, ++text)
        if (QVFC::AsciiUpper(*text) != *name)
            return false;
    return true;
}

// Decides how ExpandTemplateText treats a tag: Value and Date insert text, Conditional keeps or
// drops its own body, and Object inserts the next stored object.
enum class TagKind { Value, Date, Conditional, Object };

// The name leaves out the opening '<' but includes the closing '>' or '?'. That is why COMPANY>
// cannot match the start of COMPANYFAX>, and why the order of the table does not matter.
struct Tag {
    const char* name;
    TagKind kind;
    int arg;  // value index, date form, or flag bit
};

// Links a table row to a case in the value lambda of ExpandTemplateText. An index without a case
// there would expand to nothing.
enum ValueIndex {
    vCaseNum,
    vCaseName,
    vCompany,
    vCompanyEmail,
    vCompanyFax,
    vCompanyPhone,
    vCompanyHomePage,
    vCompanySchedulePage,
    vDefendant,
    vDeposer,
    vExpertSubtype,
    vExpertType,
    vInterviewer,
    vJobNum,
    vPlaintiff,
    vPageCount,
    vFirstPage,
    vLastPage,
    vReporter,
    vTitle,
    vVolume,
    vWitness,
    vWitnessFirst,
    vWitnessLast,
};

// Date forms above 5 stand for the transcript's own date: form - 10.
constexpr int kTxDateForm = 10;

// DATE> carries 11, which means the transcript's date in form 1; TODAY> carries 0, which means the
// current date in form 0.
const Tag kTags[] = {
    {"CASENUM>", TagKind::Value, vCaseNum},
    {"CASENAME>", TagKind::Value, vCaseName},
    {"COMPANY>", TagKind::Value, vCompany},
    {"COMPANYEMAIL>", TagKind::Value, vCompanyEmail},
    {"COMPANYFAX>", TagKind::Value, vCompanyFax},
    {"COMPANYPHONE>", TagKind::Value, vCompanyPhone},
    {"COMPANYHOMEPAGE>", TagKind::Value, vCompanyHomePage},
    {"COMPANYSCHEDULEPAGE>", TagKind::Value, vCompanySchedulePage},
    {"DATE>", TagKind::Date, kTxDateForm + 1},
    {"DATETEXT>", TagKind::Date, kTxDateForm + 2},
    {"DEFENDANT>", TagKind::Value, vDefendant},
    {"DEPOSER>", TagKind::Value, vDeposer},
    {"DRAFT?", TagKind::Conditional, int(kTXFlagDraft)},
    {"EXPERTSUBTYPE>", TagKind::Value, vExpertSubtype},
    {"EXPERTTYPE>", TagKind::Value, vExpertType},
    {"INTERVIEWER>", TagKind::Value, vInterviewer},
    {"JOBNUM>", TagKind::Value, vJobNum},
    {"PLAINTIFF>", TagKind::Value, vPlaintiff},
    {"PAGECOUNT>", TagKind::Value, vPageCount},
    {"FIRSTPAGE>", TagKind::Value, vFirstPage},
    {"LASTPAGE>", TagKind::Value, vLastPage},
    {"NUMERICDASH>", TagKind::Date, 0},
    {"NUMERICSLASH>", TagKind::Date, 1},
    {"DATECAPTEXT>", TagKind::Date, 3},
    {"DATELONGTEXT>", TagKind::Date, 4},
    {"DATECAPLONGTEXT>", TagKind::Date, 5},
    {"REPORTER>", TagKind::Value, vReporter},
    {"SEALED?", TagKind::Conditional, int(kTXFlagSealed)},
    {"SIGNED?", TagKind::Conditional, int(kTXFlagSigned)},
    {"TITLE>", TagKind::Value, vTitle},
    {"TODAY>", TagKind::Date, 0},
    {"TODAYTEXT>", TagKind::Date, 2},
    {"VOLUME>", TagKind::Value, vVolume},
    {"WITNESS>", TagKind::Value, vWitness},
    {"WITNESSFIRST>", TagKind::Value, vWitnessFirst},
    {"WITNESSLAST>", TagKind::Value, vWitnessLast},
    {"OBJECT>", TagKind::Object, 0},
};

// Space a date form is given before it is formatted.
size_t ReservedForDate(int form)
{
    // Upper estimates: "12-31-2024" takes 10 characters, and "Wednesday, September 30, 2026" takes
    // 29 of the 32.
    return form == 2 || form == 3 || form == 4 || form == 5 ? 32 : 10;
}

}  // namespace

// Formats the transcript's date, or today's when that is not wanted or not set. For 5 March 2024,
// form 0 gives "3-5-2024", form 1 "3/5/2024", form 3 "MARCH 5, 2024" and form 4 "Tuesday, March 5,
// 2024". An unknown form is treated as 0.
std::string CTXAuxData::TxAuxFormatDate(int form, bool useTxDate) const
{
    struct tm tm = {};
    if (useTxDate && TxDate.IsSet()) {
        tm.tm_mday = TxDate.Day;
        // struct tm counts months from 0 and years from 1900, so March 2024 becomes 2 and 124.
        tm.tm_mon = int(TxDate.Month) - 1;
        tm.tm_year = int(TxDate.Year) - 1900;
        // Noon keeps a daylight-saving shift from moving the date to another day, and -1 leaves it
        // to the library to work out whether such time applies.
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        std::mktime(&tm);  // fills in the weekday
    } else {
        const time_t now = std::time(nullptr);
        localtime_r(&now, &tm);
    }
    const char* pattern = "%#m-%#d-%Y";
    bool upper = false;
    switch (form) {
    case 1:
        pattern = "%#m/%#d/%Y";
        break;
    case 2:
        pattern = "%B %#d, %Y";
        break;
    case 3:
        pattern = "%B %#d, %Y";
        upper = true;
        break;
    case 4:
        pattern = "%A, %B %#d, %Y";
        break;
    case 5:
        pattern = "%A, %B %#d, %Y";
        upper = true;
        break;
    default:
        break;
    }
    std::string text = QVFC::MsStrftime(pattern, tm);
    if (upper)
        text = QVFC::ToAsciiUpper(std::move(text));
    return text;
}

// Copies the text in one pass and replaces tags as it meets them; inserted text is not scanned
// again. An insertion that would pass max ends the output there and drops the rest: with max 10,
// "Vol <VOLUME>" and an eight-character volume yield just "Vol ".
std::string CTXAuxData::ExpandTemplateText(const char* text, size_t max, uint32_t kind, bool objects) const
{
    std::string out;
    if (!text)
        return out;
    uint32_t nextObject = 0;
    auto value = [this](int index) -> std::string {
        switch (index) {
        case vCaseNum: return szCaseNumber.Str();
        case vCaseName: return szCaseName.Str();
        case vCompany: return szCompany.Str();
        case vCompanyEmail: return szCompanyEmail.Str();
        case vCompanyFax: return szCompanyFax.Str();
        case vCompanyPhone: return szCompanyPhone.Str();
        case vCompanyHomePage: return szCompanyHomePage.Str();
        case vCompanySchedulePage: return szCompanySchedulePage.Str();
        case vDefendant: return szDefendant.Str();
        case vDeposer: return szDeposedBy.Str();
        case vExpertSubtype: return szExpertSubtype.Str();
        case vExpertType: return szExpertType.Str();
        case vInterviewer: return szExaminer.Str();
        case vJobNum: return szJobNumber.Str();
        case vPlaintiff: return szPlaintiff.Str();
        case vPageCount: return std::to_string(dwPageCount);
        case vFirstPage: return std::to_string(dwFirstPage);
        case vLastPage: return std::to_string(dwLastPage);
        case vReporter: return szReporter.Str();
        case vTitle: return szTitle.Str();
        case vVolume: return szVolume.Str();
        case vWitness: return szWitness.Str();
        case vWitnessFirst: return szWitnessFirst.Str();
        case vWitnessLast: return szWitnessLast.Str();
        default: return {};
        }
    };

    const char* p = text;
    while (*p && out.size() < max) {
        if (*p != '<') {
            out += *p++;
            continue;
        }
        const Tag* tag = nullptr;
        for (const Tag& t : kTags) {
            if (MatchesNoCase(p + 1, t.name)) {
                tag = &t;
                break;
            }
        }
        // A '<' that begins no known tag is ordinary text.
        if (!tag) {
            out += *p++;
            continue;
        }
        const char* after = p + 1 + std::strlen(tag->name);
        switch (tag->kind) {
        case TagKind::Value: {
            const std::string v = value(tag->arg);
            if (out.size() + v.size() > max)
                return out;
            out += v;
            break;
        }
        case TagKind::Date: {
            const bool txDate = tag->arg >= kTxDateForm;
            const int form = txDate ? tag->arg - kTxDateForm : tag->arg;
            // The estimate is tested before the date is made, so a long form needs 32 free
            // characters even if the date turns out as short as "May 5, 2024". The actual length
            // is tested again afterwards.
            if (out.size() + ReservedForDate(form) > max)
                return out;
            const std::string v = TxAuxFormatDate(form, txDate);
            if (out.size() + v.size() > max)
                return out;
            out += v;
            break;
        }
        case TagKind::Conditional: {
            // The body runs to the first '>' and is copied as it stands, so it cannot hold a tag.
            // "<DRAFT?Rough copy>" gives "Rough copy" when the draft flag is set and nothing
            // otherwise.
            const char* close = std::strchr(after, '>');
            if (!close)
                return out;  // the rest of the text is dropped
            if (dwFlags & uint32_t(tag->arg)) {
                const size_t n = size_t(close - after);
                if (out.size() + n > max)
                    return out;
                out.append(after, n);
            }
            after = close + 1;
            break;
        }
        case TagKind::Object: {
            // The output ends at the mark when no object with the next number is stored, or when
            // the caller allows none.
            const CTXObjectEntry* e = objects ? FindObject(kind, nextObject) : nullptr;
            if (!e)
                return out;
            ++nextObject;
            // The limit grows with each object, so its bytes do not use up the room meant for the
            // text around it.
            max += e->Data.size() + 1;
            out.append(reinterpret_cast<const char*>(e->Data.data()), e->Data.size());
            break;
        }
        }
        p = after;
    }
    return out;
}

// Expands a plain buffer in place, by way of a separate string because a value may be longer than
// its tag. The buffer needs max + 1 bytes, the last for the terminator. Objects are not allowed
// here, so kind has no effect.
uint32_t CTXAuxData::ExpandTemplate(char* text, uint32_t max, uint32_t kind) const
{
    if (!text)
        return 0;
    const std::string r = ExpandTemplateText(text, max, kind, false);
    std::memcpy(text, r.data(), r.size());
    text[r.size()] = '\0';
    return uint32_t(r.size());
}

// Also inserts stored objects, which can make the text outgrow the block. The block is then
// enlarged; if that fails, the text is cut to what fits with its terminator.
uint32_t CTXAuxData::ExpandTemplate(CTXTextBlock& block, uint32_t kind) const
{
    if (!block.Present() || block.Capacity == 0)
        return 0;
    std::string r = ExpandTemplateText(block.Text.get(), block.Capacity - 1, kind, true);
    if (r.size() >= 0xFFFFFFFFu || !block.Reserve(uint32_t(r.size() + 1)))
        r.resize(block.Capacity - 1);
    std::memcpy(block.Text.get(), r.data(), r.size());
    block.Text[r.size()] = '\0';
    block.Length = uint32_t(r.size());
    return block.Length;
}

// Undoes ExtractObjects in a new string and leaves the block unchanged. Other tags are kept, and
// so is a mark with no stored object, where expansion would stop.
std::string CTXAuxData::RestoreObjects(const CTXTextBlock& block, uint32_t kind) const
{
    std::string out;
    if (!block.Present())
        return out;
    const char* text = block.Text.get();
    const size_t length = std::min<size_t>(block.Length, block.Capacity > 0 ? block.Capacity - 1 : 0);
    constexpr size_t kMarkLength = 8;  // "<OBJECT>"
    uint32_t next = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '<' && i + kMarkLength <= length && MatchesNoCase(text + i + 1, "OBJECT>")) {
            if (const CTXObjectEntry* e = FindObject(kind, next)) {
                ++next;
                out.append(reinterpret_cast<const char*>(e->Data.data()), e->Data.size());
                // Skips 7 of the mark's 8 characters; the loop's own step takes the last.
                i += kMarkLength - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Copies the templates to target and expands them there. Tags take their values and objects from
// this record, not from target. When target is this record, the copying is skipped and the texts
// are expanded in place.
void CTXAuxData::CopyTo(CTXAuxData& target) const
{
    const CTXTextBlock* mine[3] = {&CoverPageRtf, &ErrataSheetRtf, &EmailTextBlock};
    CTXTextBlock* theirs[3] = {&target.CoverPageRtf, &target.ErrataSheetRtf, &target.EmailTextBlock};
    const uint32_t kinds[3] = {kTXObjectCoverPage, kTXObjectErrataSheet, kTXObjectEmailText};
    // Room for what the tags add.
    constexpr uint32_t kHeadroom = 2049;
    for (int b = 0; b < 3; ++b)
        if (mine[b]->Present() && mine[b]->Length <= 0xFFFFFFFFu - kHeadroom)
            theirs[b]->Reserve(mine[b]->Length + kHeadroom);

    if (&target != this) {
        target.HdrFtrTexts.Assign(HdrFtrTexts);
        target.szFreeText.Set(szFreeText);
        target.szSplashText.Set(szSplashText);
        target.dwSplashTextLen = dwSplashTextLen;
        for (int b = 0; b < 3; ++b) {
            CTXTextBlock& t = *theirs[b];
            if (!t.Present())
                continue;
            // If the enlargement failed, the text is cut to the room there is. A source block
            // without text gives 0, which empties the target's old text.
            const uint32_t n = std::min(mine[b]->Length, t.Capacity - 1);
            if (n > 0)
                std::memcpy(t.Text.get(), mine[b]->Text.get(), n);
            t.Text[n] = '\0';
            t.Length = n;
        }
        target.szJobNumber.Set(szJobNumber);
    }

    // Kind 0 is only a filler, as these plain buffers take no objects.
    for (auto& line : target.HdrFtrTexts.Texts)
        ExpandTemplate(line.Get(), uint32_t(line.MaxLength), 0);
    ExpandTemplate(target.szFreeText.Get(), uint32_t(target.szFreeText.MaxLength), 0);
    // The copied length described the unexpanded text, so it is replaced by the length after
    // expansion.
    target.dwSplashTextLen = ExpandTemplate(target.szSplashText.Get(), uint32_t(target.szSplashText.MaxLength), 0);
    for (int b = 0; b < 3; ++b)
        ExpandTemplate(*theirs[b], kinds[b]);
}

void TxAuxLogUnimplemented()
{
    // __DATE__ and __TIME__ give the moment this source was compiled, not the moment of the call.
    SDLogPP(3, std::string("UNIMPLEMENTED CODE section.\nFile: .\\txaux\nLine: 1123\nDatetime: ") + __DATE__ + " " +
                   __TIME__);
}
