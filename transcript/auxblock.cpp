/*
 * Turns the auxiliary data block of a transcript into a CTXAuxData and back. ReadAuxDataBlock
 * reads the version, then ReadGroups takes the groups in stored order, passing one ReadState
 * along; the first group that answers false ends the block, and what was read until then stays in
 * the record. WriteAuxDataBlock writes the groups in one fixed version, so both sides must keep
 * the same order and widths. Themes and print setups go through an ITXThemeHook, the caller's or
 * the process-wide default. FindPageDataCrcField steps through the front groups on its own and
 * must follow any change to them.
 */
#include "transcript/auxblock.h"

#include "base/sdlogger.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/indexlumpfile.h"
#include "transcript/lh5.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themesd.h"
#include "util/guid.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bytes of one signature picture entry of the version 13 list when it holds
// no picture (the storage kind alone).
constexpr uint64_t kMinSigPictureEntry = 4;
// Index entries a reader keeps; the writer never stores any, so only a
// damaged or foreign block holds more.
constexpr size_t kMaxIndexEntries = 65536;
// Room of the theme name read from the block (128 characters).
constexpr size_t kThemeNameRoom = 128;

// ---- reading helpers --------------------------------------------------------

// Decoding an object into memory that grows with the output.
struct GrowingOutput {
    const uint8_t* in;
    uint32_t inLength;
    // Stays at or below inLength, which keeps the subtraction in ReadPacked from wrapping round.
    uint32_t inPos;
    std::vector<uint8_t>* out;
};

uint32_t ReadPacked(void* buffer, uint32_t count, void* context)
{
    auto* g = static_cast<GrowingOutput*>(context);
    // The last piece may be shorter than asked for: with 10 bytes in all and 8 taken, a request
    // for 4 gives 2, and the next one gives 0 as the end of the stream.
    const uint32_t n = std::min(count, g->inLength - g->inPos);
    if (n == 0)
        return 0;  // g->in may be null for an empty stream
    std::memcpy(buffer, g->in + g->inPos, n);
    g->inPos += n;
    return n;
}

uint32_t WriteGrowing(const void* buffer, uint32_t count, void* context)
{
    auto* g = static_cast<GrowingOutput*>(context);
    // This runs as a callback of the decoder, so lack of memory is answered with 0 bytes written
    // and no exception passes through the engine. ReadCompressed then finds data short of length
    // and drops the object.
    try {
        const auto* p = static_cast<const uint8_t*>(buffer);
        g->out->insert(g->out->end(), p, p + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return count;
}

// Reads compressedLength bytes of a compressed object and decodes them to
// length bytes in data. False only when the bytes are not in the record (the
// reader has failed then); kept says whether data holds the object. An
// object too large for the bounds, or whose stream does not decode, is
// dropped (read past).
bool ReadCompressed(CTXAuxReader& r, uint32_t length, uint32_t compressedLength, std::vector<uint8_t>& data,
                    bool& kept, uint64_t& budget)
{
    // Emptied first, so that a dropped object leaves no bytes of an earlier read in a buffer that
    // belongs to the record.
    data.clear();
    kept = false;
    if (compressedLength > r.Remaining())
        return r.Fail("compressed data of " + std::to_string(compressedLength) + " bytes runs past the record");
    // The budget is shared by the objects of one block. With 100 bytes left, an object of 60 is
    // decoded and leaves 40, one of 50 is then dropped, and a later one of 30 still fits.
    if (length > kTXAuxMaxObjectSize || length > budget) {
        SDLogPPDebug("auxiliary data: an embedded object of " + std::to_string(length) + " bytes is dropped");
        return r.Skip(compressedLength);
    }
    std::vector<uint8_t> packed;
    try {
        packed.resize(compressedLength);
    } catch (const std::bad_alloc&) {
        // Lack of memory costs this object alone: its bytes are passed over and the reader stands
        // at the next field.
        return r.Skip(compressedLength);
    }
    if (!r.ReadBytes(packed.data(), compressedLength))
        return false;
    // An empty object is kept without running the decoder. Its compressed bytes, if there were
    // any, have been read by now.
    if (length == 0) {
        kept = true;
        return true;
    }
    if (compressedLength == 0) {
        // No stream gives no bytes: the object is damaged, as one that does
        // not decode.
        SDLogPPDebug("auxiliary data: an embedded object of " + std::to_string(length) +
                     " bytes has no compressed data; it is dropped");
        return true;
    }
    // The output grows with what really decodes, so a large stored length over a tiny stream does
    // not reserve that much memory up front.
    GrowingOutput g{packed.data(), compressedLength, 0, &data};
    CDecompressionEngine engine;
    if (engine.Decompress(length, ReadPacked, WriteGrowing, &g) != 1 || data.size() != length) {
        SDLogPPDebug("auxiliary data: an embedded object does not decode; it is dropped");
        data.clear();
        data.shrink_to_fit();
        return true;
    }
    // Charged only after a full decode; dropped objects cost nothing. The check against the budget
    // above keeps this from wrapping below zero.
    budget -= length;
    kept = true;
    return true;
}

std::string GuidText(const uint8_t bytes[16])
{
    return FormatGuid(GuidFromBytes(bytes));
}

// Lives for one ReadAuxDataBlock call and refers to that call's reader, record and option. Two
// members carry results between groups: sigPictureSlots goes from ReadSigPictures to
// ReadSigPictureData, and objectBudget shrinks with each object decoded in any group.
struct ReadState {
    CTXAuxReader& r;
    CTXAuxData& aux;
    uint32_t version;
    uint16_t& hdrFtrOption;
    bool allowAdding;
    ITXThemeHook& hook;
    // Stored signature picture entries and where each went (-1: not kept).
    std::vector<int> sigPictureSlots;
    // What the block's objects may still decode to.
    uint64_t objectBudget;
};

// Copied into the ReadState when a block begins, so a change affects the blocks read after it and
// not one in progress.
uint64_t g_blockObjectBudget = kTXAuxMaxBlockObjectBytes;

// Each group answers false when the block ends there (a damaged field or an
// early stop).

bool ReadHeaderFooter(ReadState& s)
{
    s.r.SetField("header/footer texts");
    // Line by line, and within a line column by column; WriteAuxDataBlock nests its loops the same
    // way, and swapping them on one side would exchange the texts.
    for (int line = 0; line < CTXHdrFtrText::kLines; ++line)
        for (int column = 0; column < CTXHdrFtrText::kColumns; ++column)
            if (!s.r.ReadText(s.aux.HdrFtrTexts.Get(column, line), CTXHdrFtrText::kTextSize))
                return false;
    s.r.SetField("header/footer option");
    if (!s.r.ReadU16(s.hdrFtrOption))
        return false;
    s.aux.bHasHdrFtr = s.hdrFtrOption != 0 ? 1 : 0;
    return true;
}

bool ReadIndexEntries(ReadState& s)
{
    CTXAuxReader& r = s.r;
    r.SetField("index entries");
    int16_t groups = 0;
    if (!r.ReadI16(groups))
        return false;
    if (groups < 0)
        return r.Fail("negative index group count");
    // A group is at least its count, an entry at least 11 bytes.
    constexpr uint64_t kMinEntry = 4 + 2 + 2 + 1 + 2;
    if (!r.CheckCount(uint64_t(groups), 2))
        return false;
    for (int g = 0; g < groups; ++g) {
        int16_t n = 0;
        if (!r.ReadI16(n))
            return false;
        if (n < -1)
            return r.Fail("negative index entry count");
        // The stored number is the entry count less one: 0 means one entry, 2 means three, and -1
        // an empty group. It is widened first so that adding one cannot overflow 16 bits.
        const int64_t records = int64_t(n) + 1;
        if (!r.CheckCount(uint64_t(records), kMinEntry))
            return false;
        for (int64_t k = 0; k < records; ++k) {
            uint32_t v1 = 0;
            uint16_t v2 = 0, textLength = 0, v3 = 0;
            if (!r.ReadU32(v1) || !r.ReadU16(v2) || !r.ReadU16(textLength))
                return false;
            char text[256];
            // A text is stored with one more byte after its length. With length 300, 255 bytes are
            // kept and 300 + 1 - 255 = 46 skipped; with length 3, all 3 are kept and 1 is skipped.
            const uint32_t keep = std::min<uint32_t>(textLength, 255);
            if (!r.ReadBytes(text, keep) || !r.Skip(uint64_t(textLength) + 1 - keep) || !r.ReadU16(v3))
                return false;
            text[keep] = '\0';
            // Entries past the limit are still read field by field, because the groups after them
            // can only be found by stepping over each one.
            if (s.aux.IndexEntries.size() >= kMaxIndexEntries)
                continue;
            auto entry = std::make_unique<CTXIndexEntry>();
            // Only the low half of the 32-bit value is kept: 0x00010005 becomes 5.
            entry->wValue1 = uint16_t(v1);
            entry->wValue2 = v2;
            entry->szText1.Set(text);
            entry->wValue3 = v3;
            // Marks where groups begin, since the list itself is flat: a group of two entries
            // followed by a group of one gives 0, 1, 0.
            entry->wValue4 = k == 0 ? 0 : 1;
            s.aux.IndexEntries.push_back(std::move(entry));
        }
    }
    return true;
}

bool ReadVersion3(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("option bits");
    uint16_t bits = 0;
    if (!r.ReadU16(bits))
        return false;
    // The other bits are ignored: 0x0003 turns the splash text on, 0x0001 does not. The writer
    // stores this bit alone.
    a.bShowSplashText = (bits & 0x0002) ? 1 : 0;
    r.SetField("title");
    if (!r.ReadText(a.szTitle, a.szTitle.Capacity))
        return false;
    r.SetField("splash text");
    if (!r.ReadText(a.szSplashText, a.szSplashText.Capacity))
        return false;
    // Taken from the text as kept, so it agrees with szSplashText even if the stored text was
    // longer than its room.
    a.dwSplashTextLen = uint32_t(a.szSplashText.Length());
    r.SetField("transcript date");
    uint32_t date = 0;
    if (!r.ReadU32(date))
        return false;
    a.TxDate = CTXDate::FromU32(date);
    return true;
}

bool ReadVersion5(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("volume");
    if (!r.ReadText(a.szVolume, a.szVolume.Capacity))
        return false;
    r.SetField("free text");
    if (!r.ReadText(a.szFreeText, a.szFreeText.Capacity))
        return false;
    r.SetField("stored values");
    if (!r.ReadU32(a.dwExtra1) || !r.ReadU32(a.dwFlags))
        return false;
    r.SetField("witness and party texts");
    for (CTXText<128>* t : {&a.szWitness, &a.szExaminer, &a.szDeposedBy, &a.szReporter, &a.szCompany})
        if (!r.ReadText(*t, t->Capacity))
            return false;
    r.SetField("transcript time");
    return r.ReadU16(a.TxTime);
}

bool ReadVersion6(ReadState& s)
{
    CTXAuxReader& r = s.r;
    r.SetField("version 6 group");
    std::string skipped;
    // Nothing of this group reaches the record. It is read only to find the start of the next one,
    // and the writer stores it empty.
    for (int i = 0; i < 3; ++i)
        if (!r.ReadText(skipped, 0))
            return false;
    uint32_t length = 0;
    return r.ReadU32(length) && r.Skip(length);
}

bool ReadSignature(CTXAuxReader& r, CTXSignature& sig)
{
    if (!r.ReadText(sig.szText1, sig.szText1.Capacity))
        return false;
    // An empty first text is the whole signature; no further fields are stored for it.
    // WriteSignature stops at the same point.
    if (sig.szText1.Empty())
        return true;
    if (!r.ReadText(sig.szText2, sig.szText2.Capacity) || !r.ReadText(sig.szText3, sig.szText3.Capacity) ||
        !r.ReadText(sig.szText4, sig.szText4.Capacity) || !r.ReadText(sig.szText5, sig.szText5.Capacity))
        return false;
    if (!r.ReadBlob(sig.Data))
        return false;
    uint16_t page = 0, line = 0;
    if (!r.ReadDouble(sig.Date) || !r.ReadU16(page) || !r.ReadU16(line))
        return false;
    sig.Page = int16_t(page);
    sig.Line = int16_t(line);
    return true;
}

bool ReadVersion7(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("transcript GUID");
    uint8_t guid[16];
    if (!r.ReadGuid(guid))
        return false;
    a.TxGuid = GuidFromBytes(guid);

    r.SetField("signatures");
    uint16_t count = 0;
    // The smallest signature takes 2 bytes, the length of an empty first text.
    if (!r.ReadU16(count) || !r.CheckCount(count, 2))
        return false;
    // The record has eight slots; further signatures are read past.
    a.SignatureCount = std::min<uint16_t>(count, CTXAuxData::kMaxSignatures);
    for (uint16_t i = 0; i < count; ++i) {
        CTXSignature spare;
        // Signatures past the last slot go into a throwaway object, so their fields are consumed
        // without touching the array.
        CTXSignature& sig = i < CTXAuxData::kMaxSignatures ? a.Signatures[i] : spare;
        sig.Clear();
        sig.Data.clear();
        if (!ReadSignature(r, sig))
            return false;
    }

    r.SetField("extra index");
    uint16_t extraIndex = 0;
    if (!r.ReadU16(extraIndex))
        return false;
    // Read unsigned and turned back to signed, so a stored 0xFFFF becomes -1.
    a.wExtraIndex = int16_t(extraIndex);

    r.SetField("extra items");
    uint16_t items = 0;
    // An item takes at least 10 bytes: two values of 4 and the 2-byte length of an empty text.
    if (!r.ReadU16(items) || !r.CheckCount(items, 10))
        return false;
    a.ExtraItems.clear();
    for (uint16_t i = 0; i < items; ++i) {
        CTXExtraItem item;
        if (!r.ReadU32(item.dwValue1) || !r.ReadU32(item.dwValue2) || !r.ReadText(item.Text))
            return false;
        a.ExtraItems.push_back(std::move(item));
    }
    r.SetField("extra block");
    if (!r.ReadBlob(a.ExtraBlob))
        return false;
    r.SetField("party texts");
    return r.ReadText(a.szPlaintiff, a.szPlaintiff.Capacity) && r.ReadText(a.szDefendant, a.szDefendant.Capacity) &&
           r.ReadText(a.szCaseNumber, a.szCaseNumber.Capacity);
}

bool ReadTextBlock(CTXAuxReader& r, CTXTextBlock& block)
{
    std::vector<uint8_t> data;
    if (!r.ReadBlob(data))
        return false;
    // The old text is freed only after the new bytes were read, so a failed read leaves the block
    // as it was. If Assign fails, the block ends up empty and reading goes on with the file name.
    block.Free();
    if (!data.empty() && !block.Assign(reinterpret_cast<const char*>(data.data()), uint32_t(data.size())))
        block.Free();
    return r.ReadText(block.FileName, block.FileName.Capacity);
}

bool ReadVersion8(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("case texts");
    if (!r.ReadText(a.szCaseName, a.szCaseName.Capacity) || !r.ReadText(a.szWitnessFirst, a.szWitnessFirst.Capacity) ||
        !r.ReadText(a.szWitnessLast, a.szWitnessLast.Capacity) ||
        !r.ReadText(a.szExpertType, a.szExpertType.Capacity) ||
        !r.ReadText(a.szExpertSubtype, a.szExpertSubtype.Capacity))
        return false;
    r.SetField("cover page");
    if (!ReadTextBlock(r, a.CoverPageRtf))
        return false;
    r.SetField("errata sheet");
    if (!ReadTextBlock(r, a.ErrataSheetRtf))
        return false;
    r.SetField("company texts");
    if (!r.ReadText(a.szExtraText1, a.szExtraText1.Capacity) ||
        !r.ReadText(a.szCompanyEmail, a.szCompanyEmail.Capacity) ||
        !r.ReadText(a.szCompanyFax, a.szCompanyFax.Capacity) ||
        !r.ReadText(a.szCompanyPhone, a.szCompanyPhone.Capacity) ||
        !r.ReadText(a.szCompanyHomePage, a.szCompanyHomePage.Capacity) ||
        !r.ReadText(a.szCompanySchedulePage, a.szCompanySchedulePage.Capacity))
        return false;

    r.SetField("extra table");
    int32_t count = 0;
    if (!r.ReadI32(count))
        return false;
    if (count < 0)
        return r.Fail("negative extra table count");
    // Each entry has at least 12 bytes: the 4-byte length of its data, a 4-byte value and a 4-byte
    // text length.
    if (!r.CheckCount(uint64_t(count), 12))
        return false;
    a.ExtraTable.clear();
    if (count > 0)
        TxAuxLogUnimplemented();
    for (int32_t i = 0; i < count; ++i) {
        CTXExtraTableEntry entry;
        uint32_t textLength = 0;
        if (!r.ReadBlob(entry.Data) || !r.ReadU32(entry.dwValue) || !r.ReadU32(textLength))
            return false;
        // The whole text is kept: cutting its length to 16 bits would read
        // the rest of it as the next fields.
        if (textLength > r.Remaining())
            return r.Fail("an extra table text runs past the record");
        entry.Text.resize(textLength);
        if (!r.ReadBytes(entry.Text.data(), textLength))
            return false;
        a.ExtraTable.push_back(std::move(entry));
    }
    return true;
}

bool ReadVersion9(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("job number");
    if (!r.ReadText(a.szJobNumber, a.szJobNumber.Capacity))
        return false;
    r.SetField("object table");
    uint32_t count = 0;
    if (!r.ReadU32(count) || !r.CheckCount(count, 16))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0, compressedLength = 0, kind = 0, sequence = 0;
        if (!r.ReadU32(length) || !r.ReadU32(compressedLength) || !r.ReadU32(kind) || !r.ReadU32(sequence))
            return false;
        // Sequence numbers must lie below the stored count: in a table of 3, 0 to 2 are accepted
        // and 3 ends the block. The reader itself has not failed here, so ReadAuxDataBlock logs no
        // early end; this message is the only trace.
        if (kind < kTXObjectCoverPage || kind > kTXObjectEmailText || sequence >= count) {
            SDLogPPDebug("auxiliary data: object " + std::to_string(i) + " has kind " + std::to_string(kind) +
                         " and sequence " + std::to_string(sequence) + "; the rest of the block is ignored");
            return false;
        }
        std::vector<uint8_t> data;
        bool kept = false;
        if (!ReadCompressed(r, length, compressedLength, data, kept, s.objectBudget))
            return false;
        // A dropped object is no error: it is missing from the table and the loop goes on with the
        // next entry.
        if (kept)
            a.AddObject(std::move(data), kind, sequence);
    }
    return true;
}

// The data of a picture: u32 length, u32 compressed length, the bytes; into
// a new block of the picture's storage kind.
bool ReadStationery(ReadState& s)
{
    CTXAuxReader& r = s.r;
    // The record must already own a StationeryPicture; it is filled in place and not created here.
    CTXPicture& pic = *s.aux.StationeryPicture;
    r.SetField("stationery picture");
    int32_t kind = 0;
    if (!r.ReadI32(kind))
        return false;
    pic.Free();
    if (kind == CTXPicture::kNone)
        return true;
    // The stored size is not trusted: Size becomes the length of the data.
    uint32_t v1 = 0, v2 = 0, v3 = 0, storedSize = 0, length = 0, compressedLength = 0;
    // The second value is stored before the first. WriteStationery uses the same order.
    if (!r.ReadU32(v2) || !r.ReadU32(v1) || !r.ReadU32(v3) || !r.ReadU32(storedSize) || !r.ReadU32(length) ||
        !r.ReadU32(compressedLength))
        return false;
    if (kind != CTXPicture::kGlobal && kind != CTXPicture::kHeap) {
        SDLogPPDebug("auxiliary data: a stationery picture of storage kind " + std::to_string(kind) + " is dropped");
        // All lengths are known by now, so even a picture of an unknown kind can be passed over
        // and the groups after it are still read.
        return r.Skip(compressedLength);
    }
    std::vector<uint8_t> data;
    bool decoded = false;
    if (!ReadCompressed(r, length, compressedLength, data, decoded, s.objectBudget))
        return false;
    // The compressed bytes are consumed either way, so the picture stays freed and the block goes
    // on.
    if (!decoded)
        return true;
    if (kind == CTXPicture::kGlobal) {
        TXGlobalHandle block = CGlobalBlock::Alloc(data.size());
        if (!block)
            return true;
        if (!data.empty())
            std::memcpy(block->Data(), data.data(), data.size());
        pic.TakeGlobal(std::move(block));
    } else {
        // An empty picture still gets a block of one byte, while the size handed on with it stays
        // 0.
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[data.empty() ? 1 : data.size()]);
        if (!bytes)
            return true;
        if (!data.empty())
            std::memcpy(bytes.get(), data.data(), data.size());
        pic.TakeMemory(std::move(bytes), uint32_t(data.size()));
    }
    // Set last, so a picture that was dropped or found no memory does not receive values without
    // data.
    pic.dwValue1 = v1;
    pic.dwValue2 = v2;
    pic.dwValue3 = v3;
    return true;
}

// One signature picture entry (its rendered picture is a cache and is read
// past). slot: where it goes, or null to read past it. kept: it holds a
// picture (its storage kind is not -1).
bool ReadSigPictureEntry(CTXAuxReader& r, CTXSigPicture* slot, bool& kept)
{
    kept = false;
    int32_t kind = 0;
    if (!r.ReadI32(kind))
        return false;
    // An entry without a picture ends after its kind; no other field follows.
    if (kind == -1)
        return true;
    uint32_t v3 = 0, v2 = 0, v1 = 0, v5 = 0, length = 0, compressedLength = 0;
    uint16_t w1 = 0, w2 = 0;
    if (!r.ReadU32(v3) || !r.ReadU32(v2) || !r.ReadU32(v1) || !r.ReadU32(v5) || !r.ReadU16(w1) || !r.ReadU16(w2) ||
        !r.ReadU32(length) || !r.ReadU32(compressedLength) || !r.Skip(compressedLength))
        return false;
    kept = true;
    // The slot is written only after every field was read, so an entry cut off in the middle
    // leaves it unchanged. With a null slot the entry still counts as holding a picture.
    if (slot) {
        *slot = CTXSigPicture();
        slot->StorageKind = kind;
        slot->dwValue1 = v1;
        slot->dwValue2 = v2;
        slot->dwValue3 = v3;
        slot->dwValue5 = v5;
        slot->wValue1 = int16_t(w1);
        slot->wValue2 = int16_t(w2);
    }
    return true;
}

bool ReadVersion12Picture(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("signature picture");
    for (auto& p : a.SigPictures)
        p = CTXSigPicture();
    bool kept = false;
    if (!ReadSigPictureEntry(r, &a.SigPictures[0], kept))
        return false;
    a.SigPictureCount = kept ? 1 : 0;
    if (!kept)
        a.SigPictures[0] = CTXSigPicture();
    // Page count and first and last page: the file's index gives them.
    uint32_t ignored = 0;
    // The three values are read so that the theme hook, which is given the reader next, starts
    // behind them.
    return r.ReadU32(ignored) && r.ReadU32(ignored) && r.ReadU32(ignored);
}

bool ReadSigPictures(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("signature pictures");
    uint16_t count = 0;
    if (!r.ReadU16(count) || !r.CheckCount(count, kMinSigPictureEntry))
        return false;
    for (auto& p : a.SigPictures)
        p = CTXSigPicture();
    a.SigPictureCount = 0;
    // One element for each stored entry, not for each kept picture, because the data records later
    // come in stored order. Entries picture, none, picture give 0, -1, 1 and a SigPictureCount of
    // 2.
    s.sigPictureSlots.assign(count, -1);
    int kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // Pictures beyond the eight slots are read past.
        CTXSigPicture* slot = kept < CTXAuxData::kMaxSigPictures ? &a.SigPictures[kept] : nullptr;
        bool holds = false;
        if (!ReadSigPictureEntry(r, slot, holds))
            return false;
        if (holds && slot) {
            s.sigPictureSlots[i] = kept++;
            a.SigPictureCount = uint16_t(kept);
        }
    }
    return true;
}

bool ReadSigPictureData(ReadState& s)
{
    CTXAuxReader& r = s.r;
    r.SetField("signature picture data");
    for (int slot : s.sigPictureSlots) {
        uint32_t length = 0, compressedLength = 0;
        if (!r.ReadU32(length) || !r.ReadU32(compressedLength))
            return false;
        // Entries without a slot have a data record too, and it must be passed over to keep the
        // later ones lined up.
        if (slot < 0) {
            if (!r.Skip(compressedLength))
                return false;
            continue;
        }
        bool kept = false;
        // When the data is dropped, the picture keeps its slot and its values but has empty Data.
        if (!ReadCompressed(r, length, compressedLength, s.aux.SigPictures[slot].Data, kept, s.objectBudget))
            return false;
    }
    return true;
}

bool ReadThemeIdentity(ReadState& s)
{
    CTXAuxReader& r = s.r;
    CTXAuxData& a = s.aux;
    r.SetField("e-mail text file name");
    if (!r.ReadText(a.EmailTextBlock.FileName, a.EmailTextBlock.FileName.Capacity))
        return false;
    r.SetField("theme identity");
    uint8_t id[16], version[16];
    int16_t nameLength = 0;
    if (!r.ReadGuid(id) || !r.ReadGuid(version) || !r.ReadI16(nameLength))
        return false;
    if (nameLength < 0)
        return r.Fail("negative theme name length");
    // At most 128 characters are kept and the rest skipped: a length of 200 reads 128 and skips
    // 72.
    std::string name(std::min<size_t>(size_t(nameLength), kThemeNameRoom), '\0');
    if (!r.ReadBytes(name.data(), uint32_t(name.size())) || !r.Skip(size_t(nameLength) - name.size()))
        return false;
    a.StoredTheme.Name = name;
    a.StoredTheme.Guid = GuidText(id);
    a.StoredTheme.Version = GuidText(version);
    // What a record read before had applied says nothing of this transcript:
    // its theme is resolved from the identity just read.
    static_cast<CTXThemeIdentity&>(a.AppliedTheme) = CTXThemeIdentity();
    return true;
}

void ReadGroups(ReadState& s)
{
    // Each test below adds what came with a version; a version above 16 is read like 16 and bytes
    // left over are not looked at. Every early return before the theme part leaves the hook
    // uncalled.
    const uint32_t v = s.version;
    if (!ReadHeaderFooter(s))
        return;
    if (v >= 2 && !ReadIndexEntries(s))
        return;
    if (v >= 3 && !ReadVersion3(s))
        return;
    if (v >= 4) {
        s.r.SetField("page data checksum");
        if (!s.r.ReadU32(s.aux.dwPageDataCrc))
            return;
    }
    if (v >= 5 && !ReadVersion5(s))
        return;
    if (v >= 6 && !ReadVersion6(s))
        return;
    if (v >= 7 && !ReadVersion7(s))
        return;
    if (v >= 8 && !ReadVersion8(s))
        return;
    if (v >= 9 && !ReadVersion9(s))
        return;
    if (v >= 10 && !ReadStationery(s))
        return;
    if (v >= 11) {
        s.r.SetField("extra text 2");
        if (!s.r.ReadText(s.aux.szExtraText2, s.aux.szExtraText2.Capacity))
            return;
    }
    // Exactly 12: from version 13 on, the list read by ReadSigPictures takes the place of this
    // single picture.
    if (v == 12 && !ReadVersion12Picture(s))
        return;
    if (v >= 13 && !ReadSigPictures(s))
        return;
    if (v >= 14 && !ReadSigPictureData(s))
        return;
    if (v < 15) {
        // No stored identity: the theme manager decides from the record.
        s.aux.StoredTheme = CTXThemeIdentity();
        // Assigning through the base type resets the identity members alone; whatever else
        // AppliedTheme holds stays.
        static_cast<CTXThemeIdentity&>(s.aux.AppliedTheme) = CTXThemeIdentity();
        s.hook.ReadTheme(s.r, s.aux, s.allowAdding, false);
        return;
    }
    if (!ReadThemeIdentity(s))
        return;
    // Print setups follow only when more than the trailer is left.
    const bool setupsFollow = s.r.Remaining() > kTranscriptTrailerSize;
    s.r.SetField("print setups");
    // The hook is called even without setups, so that it can act on the stored identity. The value
    // below is read only if the hook took the setups completely, since it comes right after them.
    if (!s.hook.ReadTheme(s.r, s.aux, s.allowAdding, setupsFollow) || !setupsFollow)
        return;
    if (v >= 16) {
        s.r.SetField("extra value 4");
        s.r.ReadU32(s.aux.dwExtra4);
    }
}

// ---- writing helpers --------------------------------------------------------

// u32 length, u32 compressed length, then the compressed bytes; an empty
// object is 0, 0. False when the data cannot be compressed or a write fails.
bool CompressObject(const void* data, size_t length, std::vector<uint8_t>& packed)
{
    packed.clear();
    // Success with no bytes, so the caller stores two zero lengths and ReadCompressed gives back
    // an empty object.
    if (length == 0)
        return true;
    // The block stores lengths in 32 bits; a longer object is refused rather than cut.
    if (length > 0xFFFFFFFFu)
        return false;
    CMemoryCompressor compressor(data, uint32_t(length));
    const uint32_t n = compressor.Compress();
    if (n == 0)
        return false;
    packed.assign(compressor.GetData(), compressor.GetData() + n);
    return true;
}

bool WriteCompressed(CTXAuxWriter& w, const void* data, size_t length)
{
    std::vector<uint8_t> packed;
    if (!CompressObject(data, length, packed)) {
        SDLogPPError("auxiliary data: an embedded object of " + std::to_string(length) +
                     " bytes could not be compressed");
        return false;
    }
    return w.WriteU32(uint32_t(length)) && w.WriteU32(uint32_t(packed.size())) &&
           w.WriteBytes(packed.data(), packed.size());
}

// The entries whose owner is present. A reader stops at an entry whose
// sequence number is not below the stored count, losing the rest of the
// block, so entries that would break that rule are left out until none does.
std::vector<const CTXObjectEntry*> ObjectsToStore(const CTXAuxData& a)
{
    std::vector<const CTXObjectEntry*> objects;
    for (const CTXObjectEntry& e : a.ObjectTable)
        if (a.IsObjectOwnerPresent(e.Kind))
            objects.push_back(&e);
    // Dropping an entry lowers the count, which can push out another. Sequences 0, 2, 3 have count
    // 3, so 3 goes; with count 2, 2 goes; 0 stays. Each pass removes something or returns, so the
    // loop ends. The pointers are valid only while ObjectTable is unchanged.
    for (;;) {
        const size_t count = objects.size();
        std::erase_if(objects, [count](const CTXObjectEntry* e) { return e->Sequence >= count; });
        if (objects.size() == count)
            return objects;
    }
}

bool WriteGuidText(CTXAuxWriter& w, const std::string& text)
{
    // Empty text is stored as the null GUID, so the field takes its 16 bytes in every case.
    GUID guid = kNullGuid;
    if (!text.empty())
        ParseGuid(text.c_str(), guid);
    uint8_t bytes[16];
    GuidToBytes(guid, bytes);
    return w.WriteGuid(bytes);
}

bool WriteSignature(CTXAuxWriter& w, const CTXSignature& sig)
{
    if (!w.WriteText(sig.szText1.c_str()))
        return false;
    if (sig.szText1.Empty())
        return true;
    return w.WriteText(sig.szText2.c_str()) && w.WriteText(sig.szText3.c_str()) && w.WriteText(sig.szText4.c_str()) &&
           w.WriteText(sig.szText5.c_str()) &&
           w.WriteBlob(sig.Data.data(), uint32_t(std::min<size_t>(sig.Data.size(), 0xFFFFFFFFu))) &&
           w.WriteDouble(sig.Date) && w.WriteU16(uint16_t(sig.Page)) && w.WriteU16(uint16_t(sig.Line));
}

bool WriteBlockText(CTXAuxWriter& w, const CTXTextBlock& block)
{
    // An absent text is stored with length 0, and the file name follows all the same.
    // ReadTextBlock leaves its block freed for length 0, so a present but empty text comes back as
    // absent.
    const uint32_t length = block.Present() ? block.Length : 0;
    return w.WriteBlob(block.Present() ? block.Text.get() : nullptr, length) &&
           w.WriteText(block.FileName.c_str(), 255);
}

bool WriteStationery(CTXAuxWriter& w, const CTXPicture* pic)
{
    if (!pic || pic->StorageKind == CTXPicture::kNone)
        return w.WriteI32(-1);
    // A picture whose kind is set but which holds no block keeps these values and is stored as an
    // empty object.
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (pic->GetGlobal()) {
        data = pic->GetGlobal()->Data();
        length = pic->GetGlobal()->Size();
    } else if (pic->GetMemory()) {
        data = pic->GetMemory();
        length = pic->Size;
    }
    // The uncompressed length goes out twice, once as the picture's size and once within
    // WriteCompressed. The reader uses only the second.
    return w.WriteI32(pic->StorageKind) && w.WriteU32(pic->dwValue2) && w.WriteU32(pic->dwValue1) &&
           w.WriteU32(pic->dwValue3) && w.WriteU32(uint32_t(length)) && WriteCompressed(w, data, length);
}

}  // namespace

// Returns the previous limit so that a caller can put it back afterwards.
uint64_t TXAuxSetBlockObjectBudget(uint64_t bytes)
{
    const uint64_t before = g_blockObjectBudget;
    g_blockObjectBudget = bytes;
    return before;
}

bool ReadAuxDataBlock(CTXAuxReader& r, CTXAuxData& aux, uint16_t& hdrFtrOption, bool allowAdding,
                      ITXThemeHook* hook)
{
    // Only an unreadable version makes the whole read fail. A block that breaks off later still
    // answers true with the fields it had, so a caller cannot take true to mean that it was
    // complete.
    r.SetField("version");
    uint32_t version = 0;
    if (!r.ReadU32(version))
        return false;
    // The lists are the block's own: a record read twice must not keep the
    // entries of the first read.
    aux.IndexEntries.clear();
    aux.ObjectTable.clear();
    // The initializers follow the member order of ReadState, with the slot list starting empty; a
    // member added to the struct must be added here at the same place.
    ReadState state{r, aux, version, hdrFtrOption, allowAdding, hook ? *hook : TXDefaultThemeHook(), {},
                    g_blockObjectBudget};
    ReadGroups(state);
    if (r.Failed())
        SDLogPPDebug("auxiliary data block of version " + std::to_string(version) + " ends early: " + r.Error());
    return true;
}

bool WriteAuxDataBlock(CTXAuxWriter& w, CTXAuxData& aux, uint16_t hdrFtrOption, ITXThemeHook* hook)
{
    ITXThemeHook& themes = hook ? *hook : TXDefaultThemeHook();
    const CTXAuxData& a = aux;
    // Every later step begins with ok, so nothing more is written after the first failure. The
    // fields carry no tags, which means a value left out would shift all that follow.
    bool ok = w.WriteU32(kTXAuxBlockVersion);

    // Header and footer: the applied theme's, else the record's own.
    CTXHdrFtrText themeTexts;
    // A reference to one of the two and no copy, so themeTexts has to live until the texts are
    // written. When the hook answers false, its contents are not used.
    const CTXHdrFtrText& texts = themes.GetThemeHdrFtr(a, themeTexts) ? themeTexts : a.HdrFtrTexts;
    for (int line = 0; line < CTXHdrFtrText::kLines; ++line)
        for (int column = 0; column < CTXHdrFtrText::kColumns; ++column)
            ok = ok && w.WriteText(texts.Get(column, line), 127);
    ok = ok && w.WriteU16(hdrFtrOption);
    ok = ok && w.WriteI16(0);  // no index entries
    ok = ok && w.WriteU16(a.bShowSplashText ? 0x0002 : 0);
    ok = ok && w.WriteText(a.szTitle.c_str(), 255) && w.WriteText(a.szSplashText.c_str(), 511);
    ok = ok && w.WriteU32(a.TxDate.ToU32());
    ok = ok && w.WriteU32(a.dwPageDataCrc);

    ok = ok && w.WriteText(a.szVolume.c_str(), 30) && w.WriteText(a.szFreeText.c_str(), 1023);
    ok = ok && w.WriteU32(a.dwExtra1) && w.WriteU32(a.dwFlags);
    // The same five texts in the same order as in ReadVersion5; the limit is one below the 128 of
    // their type.
    for (const CTXText<128>* t : {&a.szWitness, &a.szExaminer, &a.szDeposedBy, &a.szReporter, &a.szCompany})
        ok = ok && w.WriteText(t->c_str(), 127);
    ok = ok && w.WriteU16(a.TxTime);

    // The version 6 group, empty: three texts and a block.
    static const uint8_t kEmptyGroup[10] = {};
    // Three empty texts of 2 bytes each and a 4-byte block length of 0 make 3 * 2 + 4 = 10 bytes.
    ok = ok && w.WriteBytes(kEmptyGroup, sizeof kEmptyGroup);

    uint8_t guid[16];
    GuidToBytes(a.TxGuid, guid);
    ok = ok && w.WriteGuid(guid);
    // Capped at the number of slots, so the loop stays inside the array even if SignatureCount is
    // larger.
    const uint16_t signatures = std::min<uint16_t>(a.SignatureCount, CTXAuxData::kMaxSignatures);
    ok = ok && w.WriteU16(signatures);
    for (uint16_t i = 0; i < signatures; ++i)
        ok = ok && WriteSignature(w, a.Signatures[i]);
    ok = ok && w.WriteU16(uint16_t(a.wExtraIndex));
    // The count has 16 bits on disk. Of 70000 items the first 65535 are written, and the loop uses
    // the same capped number so that count and items agree.
    const size_t items = std::min<size_t>(a.ExtraItems.size(), 0xFFFF);
    ok = ok && w.WriteU16(uint16_t(items));
    for (size_t i = 0; i < items; ++i)
        ok = ok && w.WriteU32(a.ExtraItems[i].dwValue1) && w.WriteU32(a.ExtraItems[i].dwValue2) &&
             w.WriteText(a.ExtraItems[i].Text);
    ok = ok && w.WriteBlob(a.ExtraBlob.data(), uint32_t(a.ExtraBlob.size()));
    ok = ok && w.WriteText(a.szPlaintiff.c_str(), 127) && w.WriteText(a.szDefendant.c_str(), 127) &&
         w.WriteText(a.szCaseNumber.c_str(), 32);

    ok = ok && w.WriteText(a.szCaseName.c_str(), 255) && w.WriteText(a.szWitnessFirst.c_str(), 127) &&
         w.WriteText(a.szWitnessLast.c_str(), 127) && w.WriteText(a.szExpertType.c_str(), 64) &&
         w.WriteText(a.szExpertSubtype.c_str(), 64);
    ok = ok && WriteBlockText(w, a.CoverPageRtf) && WriteBlockText(w, a.ErrataSheetRtf);
    ok = ok && w.WriteText(a.szExtraText1.c_str(), 127) && w.WriteText(a.szCompanyEmail.c_str(), 64) &&
         w.WriteText(a.szCompanyFax.c_str(), 32) && w.WriteText(a.szCompanyPhone.c_str(), 32) &&
         w.WriteText(a.szCompanyHomePage.c_str(), 255) && w.WriteText(a.szCompanySchedulePage.c_str(), 255);
    const size_t tableEntries = std::min<size_t>(a.ExtraTable.size(), 0x7FFFFFFF);
    ok = ok && w.WriteI32(int32_t(tableEntries));
    for (size_t i = 0; i < tableEntries; ++i) {
        const CTXExtraTableEntry& e = a.ExtraTable[i];
        ok = ok && w.WriteBlob(e.Data.data(), uint32_t(e.Data.size())) && w.WriteU32(e.dwValue) &&
             w.WriteU32(uint32_t(e.Text.size())) && w.WriteBytes(e.Text.data(), e.Text.size());
    }

    ok = ok && w.WriteText(a.szJobNumber.c_str(), 127);
    const std::vector<const CTXObjectEntry*> objects = ObjectsToStore(a);
    // The count of the filtered list, not of ObjectTable: the reader checks every sequence number
    // against this value.
    ok = ok && w.WriteU32(uint32_t(objects.size()));
    for (const CTXObjectEntry* entry : objects) {
        if (!ok)
            break;
        const CTXObjectEntry& e = *entry;
        std::vector<uint8_t> packed;
        // Compressed before anything of the entry is written, because the compressed length stands
        // ahead of the bytes.
        if (!CompressObject(e.Data.data(), e.Data.size(), packed)) {
            SDLogPPError("auxiliary data: embedded object " + std::to_string(e.Sequence) + " of kind " +
                         std::to_string(e.Kind) + " could not be compressed");
            ok = false;
            break;
        }
        ok = w.WriteU32(uint32_t(e.Data.size())) && w.WriteU32(uint32_t(packed.size())) && w.WriteU32(e.Kind) &&
             w.WriteU32(e.Sequence) && w.WriteBytes(packed.data(), packed.size());
    }
    ok = ok && WriteStationery(w, a.StationeryPicture.get());
    ok = ok && w.WriteText(a.szExtraText2.c_str(), 255);

    const uint16_t pictures = std::min<uint16_t>(a.SigPictureCount, CTXAuxData::kMaxSigPictures);
    ok = ok && w.WriteU16(pictures);
    for (uint16_t i = 0; i < pictures && ok; ++i) {
        const CTXSigPicture& p = a.SigPictures[i];
        ok = w.WriteI32(p.StorageKind);
        if (ok && p.StorageKind != -1) {
            const CGlobalBlock* cache = p.hRenderCache.get();
            // Values go out as 3, 2, 1, 5, the order ReadSigPictureEntry takes them in. The cached
            // rendering closes the entry; without one, two zero lengths are stored.
            ok = w.WriteU32(p.dwValue3) && w.WriteU32(p.dwValue2) && w.WriteU32(p.dwValue1) &&
                 w.WriteU32(p.dwValue5) && w.WriteU16(uint16_t(p.wValue1)) && w.WriteU16(uint16_t(p.wValue2)) &&
                 WriteCompressed(w, cache ? cache->Data() : nullptr, cache ? cache->Size() : 0);
        }
    }
    // A separate pass after all entries. It also writes a record for entries of kind -1, since
    // ReadSigPictureData expects one for each stored entry.
    for (uint16_t i = 0; i < pictures && ok; ++i)
        ok = WriteCompressed(w, a.SigPictures[i].Data.data(), a.SigPictures[i].Data.size());

    ok = ok && w.WriteText(a.EmailTextBlock.FileName.c_str(), 255);
    // The applied theme's identity is written, and a later read puts it into StoredTheme.
    ok = ok && WriteGuidText(w, a.AppliedTheme.Guid) && WriteGuidText(w, a.AppliedTheme.Version);
    const size_t nameLength = std::min<size_t>(a.AppliedTheme.Name.size(), 127);
    // The name is written without a terminator; its length alone says where it ends.
    ok = ok && w.WriteI16(int16_t(nameLength)) && w.WriteBytes(a.AppliedTheme.Name.data(), nameLength);
    ok = ok && themes.WritePrintSetups(w, a);
    ok = ok && w.WriteU32(a.dwExtra4);
    return ok && w.Ok();
}

// ---- the default hooks ------------------------------------------------------

namespace {

// No themes: what a block says of its theme is read and dropped, and what a
// written block needs of one comes from a theme of default setups. Nothing
// here reads or writes the registry.
class CNoThemeHook : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader& reader, CTXAuxData&, bool, bool setupsFollow) override
    {
        if (!setupsFollow)
            return true;
        // Read into a theme of our own so that the value after the setups
        // is read from its place.
        CThemeSD scratch;
        // Setups carry no type of their own here, so this loop and WriteThemePrintSetups must run
        // over the same list in the same order. A false answer keeps ReadGroups from reading the
        // value after them.
        for (int type : kTXStoredPrintTypes) {
            CBasePS* setup = scratch.GetPrintSetup(type);
            if (!setup || !setup->ReadFromTranscript(reader))
                return false;
        }
        return true;
    }

    bool GetThemeHdrFtr(const CTXAuxData& aux, CTXHdrFtrText& texts) override
    {
        return CopyThemeHdrFtr(aux.AppliedTheme.Theme, texts);
    }

    bool WritePrintSetups(CTXAuxWriter& writer, const CTXAuxData& aux) override
    {
        // A block needs its setups even without a theme, so those of a fresh CThemeSD fill the
        // place.
        if (aux.AppliedTheme.Theme)
            return WriteThemePrintSetups(writer, *aux.AppliedTheme.Theme);
        const CThemeSD defaults;
        return WriteThemePrintSetups(writer, defaults);
    }
};

// Not owned: whoever sets a hook keeps it alive until it is replaced. Null selects the built-in
// one.
ITXThemeHook* g_defaultThemeHook = nullptr;

}  // namespace

bool CopyThemeHdrFtr(const CThemeSD* theme, CTXHdrFtrText& texts)
{
    // Without a theme the texts are left untouched, and the false answer makes WriteAuxDataBlock
    // use the record's own.
    if (!theme)
        return false;
    const CHdrFtr& hdrFtr = theme->GetHdrFtr();
    texts.Recreate();
    for (int line = 0; line < CTXHdrFtrText::kLines; ++line)
        texts.SetLine(line, hdrFtr.GetLeft(line).c_str(), hdrFtr.GetCenter(line).c_str(),
                      hdrFtr.GetRight(line).c_str());
    return true;
}

bool WriteThemePrintSetups(CTXAuxWriter& writer, const CThemeSD& theme)
{
    for (int type : kTXStoredPrintTypes) {
        const CBasePS* setup = theme.GetPrintSetup(type);
        // A missing setup fails the write instead of being passed over, as the reader would take
        // the next setup for it.
        if (!setup || !setup->WriteToTranscript(writer))
            return false;
    }
    return true;
}

ITXThemeHook& TXDefaultThemeHook()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static CNoThemeHook builtIn;
    return g_defaultThemeHook ? *g_defaultThemeHook : builtIn;
}

ITXThemeHook* TXSetDefaultThemeHook(ITXThemeHook* hook)
{
    // The previous pointer is returned for a later restore; it is null if the built-in hook was in
    // use.
    ITXThemeHook* before = g_defaultThemeHook;
    g_defaultThemeHook = hook;
    return before;
}

uint64_t FindPageDataCrcField(ITXByteSource& source, uint64_t blockStart, uint64_t end)
{
    CTXAuxReader r(source, blockStart, end);
    uint32_t version = 0;
    // The checksum came with version 4. The answer 0 stands for no such field.
    if (!r.ReadU32(version) || version < 4)
        return 0;
    std::string skipped;
    // The count must equal kLines times kColumns, the texts ReadHeaderFooter reads. Single results
    // are not tested here; Failed() decides at the end.
    for (int i = 0; i < 12; ++i)
        r.ReadText(skipped, 0);
    uint16_t option = 0;
    r.ReadU16(option);
    int16_t groups = 0;
    r.ReadI16(groups);
    // Both loops also stop on a failed reader, so a cut block does not keep them running through
    // the stored counts.
    for (int16_t g = 0; g < groups && !r.Failed(); ++g) {
        int16_t n = 0;
        r.ReadI16(n);
        if (n < 0 || !r.CheckCount(static_cast<uint64_t>(n) + 1, 11))
            return 0;
        for (int32_t k = 0; k <= n && !r.Failed(); ++k) {
            uint32_t u32 = 0;
            uint16_t u16 = 0;
            uint16_t length = 0;
            r.ReadU32(u32);
            r.ReadU16(u16);
            r.ReadU16(length);
            r.Skip(static_cast<uint64_t>(length) + 1);
            r.ReadU16(u16);
        }
    }
    // From here on the layout is that of ReadVersion3: option bits, title, splash text and date,
    // with the checksum right behind them. The variable is reused only to move the reader forward.
    r.ReadU16(option);
    r.ReadText(skipped, 0);
    r.ReadText(skipped, 0);
    uint32_t date = 0;
    r.ReadU32(date);
    // Four bytes must be left for the checksum itself, so a position is returned only if the whole
    // field lies inside the block.
    if (r.Failed() || r.Remaining() < 4)
        return 0;
    return r.Position();
}
