// The auxiliary-data block: a full record written and read back, older
// versions built byte by byte, damaged and hostile blocks, and the print
// setups of the theme that follow the block.
#include "transcript/auxblock.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/stream/auxstream.h"
#include "transcript/lh5.h"
#include "transcript/themes/tests/themes_fixture.h"
#include "transcript/themes/themesd.h"
#include "transcript/txdefaults.h"
#include "util/guid.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <filesystem>

namespace {

using qvtest::Bytes;

constexpr uint32_t kSetupMark = 0x5E7A0000;
constexpr uint32_t kUnset = 0xDEADBEEF;

// Stands in for the theme manager: six print setups are one u32 each.
class FakeThemes : public ITXThemeHook {
public:
    bool ReadTheme(CTXAuxReader& r, CTXAuxData& aux, bool allowAdding, bool setupsFollow) override
    {
        ++calls;
        seen = aux.StoredTheme;
        follow = setupsFollow;
        allow = allowAdding;
        if (!setupsFollow)
            return true;
        for (uint32_t i = 0; i < 6; ++i) {
            uint32_t v = 0;
            if (!r.ReadU32(v) || v != kSetupMark + i)
                return r.Fail("not a print setup");
        }
        return !failSetups;
    }
    bool GetThemeHdrFtr(const CTXAuxData&, CTXHdrFtrText& texts) override
    {
        if (!hasTheme)
            return false;
        texts.SetLine(0, "theme left", "theme centre", "theme right");
        return true;
    }
    bool WritePrintSetups(CTXAuxWriter& w, const CTXAuxData&) override
    {
        for (uint32_t i = 0; i < 6; ++i)
            if (!w.WriteU32(kSetupMark + i))
                return false;
        return true;
    }

    int calls = 0;
    bool follow = false;
    bool allow = false;
    bool hasTheme = false;
    bool failSetups = false;
    CTXThemeIdentity seen;
};

// Writes the block into a file and answers its bytes.
Bytes WriteBlock(CTXAuxData& aux, ITXThemeHook& hook, uint16_t option = 1, bool* ok = nullptr)
{
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/block";
    XFile file;
    EXPECT_TRUE(file.Open(path, kXFileModeWrite));
    CTXAuxWriter w(file);
    const bool written = WriteAuxDataBlock(w, aux, option, &hook);
    // A file whose write failed is not put in place: Close answers false.
    const bool closed = file.Close();
    if (ok) {
        *ok = written;
        EXPECT_EQ(closed, written);
    } else {
        EXPECT_TRUE(written);
        EXPECT_TRUE(closed);
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    if (f) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

// Reads a block followed by a 12-byte trailer, as in a file.
bool ReadBlock(const Bytes& block, CTXAuxData& aux, ITXThemeHook& hook, uint16_t* option = nullptr,
               bool trailer = true, std::string* error = nullptr)
{
    Bytes file = block;
    if (trailer)
        file.resize(file.size() + 12, 0);
    CTXMemorySource source(file.data(), file.size());
    CTXAuxReader r(source, 0, file.size());
    uint16_t hdrFtrOption = 0;
    const bool ok = ReadAuxDataBlock(r, aux, hdrFtrOption, true, &hook);
    if (option)
        *option = hdrFtrOption;
    if (error)
        *error = r.Error();
    return ok;
}

Bytes Compressed(const Bytes& data)
{
    CMemoryCompressor c(data.data(), uint32_t(data.size()));
    const uint32_t n = c.Compress();
    return Bytes(c.GetData(), c.GetData() + n);
}

// Builds a block field by field.
struct Builder {
    Bytes b;
    Builder& U8(uint8_t v) { b.push_back(v); return *this; }
    Builder& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Builder& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Builder& Raw(const Bytes& bytes) { b.insert(b.end(), bytes.begin(), bytes.end()); return *this; }
    Builder& Text(const std::string& t) { U16(uint16_t(t.size())); b.insert(b.end(), t.begin(), t.end()); return *this; }
    Builder& Blob(const Bytes& d) { U32(uint32_t(d.size())); return Raw(d); }
    Builder& Zeros(size_t n) { b.resize(b.size() + n, 0); return *this; }
    // An object: length, compressed length, kind, sequence, data.
    Builder& Object(const Bytes& data, uint32_t kind, uint32_t sequence)
    {
        const Bytes packed = Compressed(data);
        return U32(uint32_t(data.size())).U32(uint32_t(packed.size())).U32(kind).U32(sequence).Raw(packed);
    }
};

// Groups of versions 1 to 6 with recognisable values; title "T".
Builder GroupsUpTo6(uint32_t version, uint16_t optionBits = 0)
{
    Builder g;
    g.U32(version);
    for (int i = 0; i < 12; ++i)
        g.Text(i == 4 ? "centre 2" : "");
    g.U16(7);  // header/footer option
    if (version >= 2)
        g.U16(0);  // no index groups
    if (version >= 3)
        g.U16(optionBits).Text("T").Text("splash").U32(0x07DB0208);
    if (version >= 4)
        g.U32(0x12345678);
    if (version >= 5) {
        g.Text("Vol 1").Text("free").U32(5).U32(kTXFlagDraft);
        for (const char* t : {"witness", "examiner", "deposer", "reporter", "company"})
            g.Text(t);
        g.U16(0x0A1E);
    }
    if (version >= 6)
        g.Zeros(10);
    return g;
}

// Version 7: GUID, no signatures, extras, parties.
void Group7(Builder& g, const std::string& caseNumber = "CN")
{
    g.Zeros(16).U16(0).U16(3).U16(0).U32(0).Text("plaintiff").Text("defendant").Text(caseNumber);
}

// Version 8: case texts, no cover page or errata sheet, company texts, no
// extra table.
void Group8(Builder& g)
{
    g.Text("case name").Text("first").Text("last").Text("type").Text("subtype");
    g.U32(0).Text("").U32(0).Text("");
    g.Text("x1").Text("mail").Text("fax").Text("phone").Text("home").Text("sched");
    g.U32(0);
}

// A record with every member the block carries set.
void Fill(CTXAuxData& aux)
{
    aux.szTitle.Set("Deposition of Ann");
    aux.szSplashText.Set("splash <CASENUM>");
    aux.bShowSplashText = 1;
    aux.TxDate = CTXDate::FromU32(0x07DB0208);
    aux.dwPageDataCrc = 0xCAFEF00D;
    aux.szVolume.Set("II");
    aux.szFreeText.Set("free text");
    aux.dwExtra1 = 77;
    aux.dwFlags = kTXFlagSealed | kTXFlagSigned;
    aux.szWitness.Set("Ann");
    aux.szExaminer.Set("Ben");
    aux.szDeposedBy.Set("Cal");
    aux.szReporter.Set("Dee");
    aux.szCompany.Set("Eve Reporting");
    aux.TxTime = 0x0E2D;
    aux.TxGuid = GUID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    aux.SignatureCount = 2;
    aux.Signatures[0].szText1.Set("signer");
    aux.Signatures[0].szText2.Set("t2");
    aux.Signatures[0].szText3.Set("t3");
    aux.Signatures[0].szText4.Set("t4");
    aux.Signatures[0].szText5.Set("t5");
    aux.Signatures[0].Data = {9, 8, 7};
    aux.Signatures[0].Date = 40582.25;
    aux.Signatures[0].Page = 4;
    aux.Signatures[0].Line = 12;
    // The second has an empty first text: stored as 2 bytes.
    aux.wExtraIndex = 3;
    aux.ExtraItems.push_back({1, 2, "item"});
    aux.ExtraBlob = {5, 5};
    aux.szPlaintiff.Set("P");
    aux.szDefendant.Set("D");
    aux.szCaseNumber.Set("CV-1");
    aux.szCaseName.Set("P v. D");
    aux.szWitnessFirst.Set("Ann");
    aux.szWitnessLast.Set("Smith");
    aux.szExpertType.Set("medical");
    aux.szExpertSubtype.Set("surgeon");
    const std::string cover = "{\\rtf1 cover {<OBJECT>}}";
    aux.CoverPageRtf.Assign(cover.c_str(), uint32_t(cover.size()));
    aux.CoverPageRtf.FileName.Set("cover.rtf");
    aux.ErrataSheetRtf.FileName.Set("errata.rtf");  // a name without text
    aux.szExtraText1.Set("e1");
    aux.szCompanyEmail.Set("a@b.example");
    aux.szCompanyFax.Set("fax");
    aux.szCompanyPhone.Set("phone");
    aux.szCompanyHomePage.Set("http://home.example");
    aux.szCompanySchedulePage.Set("http://sched.example");
    // The table's text is longer than a 16-bit length could say.
    aux.ExtraTable.push_back({{1, 2, 3}, 42, std::string(70000, 't')});
    aux.szJobNumber.Set("J-9");
    aux.AddObject(Bytes(3000, 'o'), kTXObjectCoverPage, 0);
    aux.AddObject({'e'}, kTXObjectErrataSheet, 0);  // no errata text: not stored
    aux.AddObject({}, kTXObjectStationery, 0);       // empty but owned
    TXGlobalHandle dib = CGlobalBlock::Alloc(4000);
    dib->Data()[100] = 1;
    aux.StationeryPicture->SetGlobal(dib.get(), 850, 1100, 2);
    aux.szExtraText2.Set("e2");
    aux.SigPictureCount = 2;
    aux.SigPictures[0].Data = Bytes(500, 's');
    aux.SigPictures[0].StorageKind = 1;
    aux.SigPictures[0].dwValue5 = 55;
    aux.SigPictures[0].wValue1 = 11;
    aux.SigPictures[0].wValue2 = 22;
    aux.SigPictures[0].hRenderCache = CGlobalBlock::Alloc(64);
    aux.SigPictures[1].Data = {1, 2};
    aux.SigPictures[1].StorageKind = 0;
    aux.EmailTextBlock.FileName.Set("mail.txt");
    aux.AppliedTheme.Name = "Blue";
    aux.AppliedTheme.Guid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    aux.AppliedTheme.Version = "99999999-8888-7777-6666-555555555555";
    aux.dwExtra4 = 0x44444444;
    aux.szPassword.Set("NEVER");
}

}  // namespace

// Every member the block carries comes back; what it must not carry (the
// password, objects whose owner is missing) does not.
TEST(AuxBlock, RoundTripVersion16)
{
    CTXAuxData aux;
    Fill(aux);
    FakeThemes hook;
    const Bytes block = WriteBlock(aux, hook, 5);
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block[0], 16);
    EXPECT_EQ(std::search(block.begin(), block.end(), std::begin("NEVER"), std::end("NEVER") - 1), block.end());

    CTXAuxData in;
    uint16_t option = 0;
    std::string error;
    ASSERT_TRUE(ReadBlock(block, in, hook, &option, true, &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(option, 5);
    EXPECT_EQ(in.bHasHdrFtr, 1);
    EXPECT_STREQ(in.szTitle, "Deposition of Ann");
    EXPECT_STREQ(in.szSplashText, "splash <CASENUM>");
    EXPECT_EQ(in.dwSplashTextLen, 16u);
    EXPECT_EQ(in.bShowSplashText, 1u);
    EXPECT_EQ(in.TxDate.ToU32(), 0x07DB0208u);
    EXPECT_EQ(in.dwPageDataCrc, 0xCAFEF00Du);
    EXPECT_STREQ(in.szVolume, "II");
    EXPECT_STREQ(in.szFreeText, "free text");
    EXPECT_EQ(in.dwExtra1, 77u);
    EXPECT_EQ(in.dwFlags, kTXFlagSealed | kTXFlagSigned);
    EXPECT_STREQ(in.szCompany, "Eve Reporting");
    EXPECT_EQ(in.TxTime, 0x0E2D);
    EXPECT_EQ(in.TxGuid, aux.TxGuid);
    ASSERT_EQ(in.SignatureCount, 2);
    EXPECT_STREQ(in.Signatures[0].szText5, "t5");
    EXPECT_EQ(in.Signatures[0].Data, (Bytes{9, 8, 7}));
    EXPECT_DOUBLE_EQ(in.Signatures[0].Date, 40582.25);
    EXPECT_EQ(in.Signatures[0].Page, 4);
    EXPECT_EQ(in.Signatures[0].Line, 12);
    EXPECT_STREQ(in.Signatures[1].szText1, "");
    EXPECT_EQ(in.wExtraIndex, 3);
    ASSERT_EQ(in.ExtraItems.size(), 1u);
    EXPECT_EQ(in.ExtraItems[0].Text, "item");
    EXPECT_EQ(in.ExtraBlob, (Bytes{5, 5}));
    EXPECT_STREQ(in.szCaseNumber, "CV-1");
    EXPECT_STREQ(in.szExpertSubtype, "surgeon");
    EXPECT_EQ(std::string(in.CoverPageRtf.c_str()), aux.CoverPageRtf.c_str());
    EXPECT_EQ(in.CoverPageRtf.Length + 1, in.CoverPageRtf.Capacity);
    EXPECT_STREQ(in.CoverPageRtf.FileName, "cover.rtf");
    EXPECT_FALSE(in.ErrataSheetRtf.Present());
    EXPECT_STREQ(in.ErrataSheetRtf.FileName, "errata.rtf");
    EXPECT_STREQ(in.szCompanySchedulePage, "http://sched.example");
    ASSERT_EQ(in.ExtraTable.size(), 1u);
    EXPECT_EQ(in.ExtraTable[0].Text.size(), 70000u);
    EXPECT_EQ(in.ExtraTable[0].dwValue, 42u);
    EXPECT_STREQ(in.szJobNumber, "J-9");
    ASSERT_EQ(in.ObjectTable.size(), 2u);
    ASSERT_NE(in.FindObject(kTXObjectCoverPage, 0), nullptr);
    EXPECT_EQ(in.FindObject(kTXObjectCoverPage, 0)->Data, Bytes(3000, 'o'));
    EXPECT_EQ(in.FindObject(kTXObjectErrataSheet, 0), nullptr);
    ASSERT_NE(in.FindObject(kTXObjectStationery, 0), nullptr);
    ASSERT_NE(in.StationeryPicture->GetGlobal(), nullptr);
    EXPECT_EQ(in.StationeryPicture->Size, 4000u);
    EXPECT_EQ(in.StationeryPicture->GetGlobal()->Data()[100], 1);
    EXPECT_EQ(in.StationeryPicture->dwValue1, 850u);
    EXPECT_EQ(in.StationeryPicture->dwValue2, 1100u);
    EXPECT_EQ(in.StationeryPicture->dwValue3, 2u);
    EXPECT_STREQ(in.szExtraText2, "e2");
    ASSERT_EQ(in.SigPictureCount, 2);
    EXPECT_EQ(in.SigPictures[0].Data, Bytes(500, 's'));
    EXPECT_EQ(in.SigPictures[0].StorageKind, 1);
    EXPECT_EQ(in.SigPictures[0].dwValue5, 55u);
    EXPECT_EQ(in.SigPictures[0].wValue2, 22);
    EXPECT_EQ(in.SigPictures[0].hRenderCache, nullptr);  // a cache is rebuilt, not read
    EXPECT_EQ(in.SigPictures[1].Data, (Bytes{1, 2}));
    EXPECT_STREQ(in.EmailTextBlock.FileName, "mail.txt");
    EXPECT_EQ(in.StoredTheme.Name, "Blue");
    EXPECT_EQ(in.StoredTheme.Guid, aux.AppliedTheme.Guid);
    EXPECT_EQ(in.StoredTheme.Version, aux.AppliedTheme.Version);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_TRUE(hook.follow);
    EXPECT_TRUE(hook.allow);
    EXPECT_EQ(in.dwExtra4, 0x44444444u);
    EXPECT_STREQ(in.szPassword, "");
}

// The header and footer come from the applied theme when there is one.
TEST(AuxBlock, HeaderFooterFromTheTheme)
{
    CTXAuxData aux;
    aux.HdrFtrTexts.SetLine(0, "own left", "own centre", "own right");
    FakeThemes hook;
    for (bool theme : {false, true}) {
        SCOPED_TRACE(theme);
        hook.hasTheme = theme;
        CTXAuxData in;
        ASSERT_TRUE(ReadBlock(WriteBlock(aux, hook), in, hook));
        EXPECT_STREQ(in.HdrFtrTexts.Get(CTXHdrFtrText::Left, 0), theme ? "theme left" : "own left");
        EXPECT_STREQ(in.HdrFtrTexts.Get(CTXHdrFtrText::Right, 0), theme ? "theme right" : "own right");
    }
}

// A block cut anywhere reads as far as it goes and never fails once its
// version is there; a cut before the version fails.
TEST(AuxBlock, CutAnywhere)
{
    CTXAuxData aux;
    Fill(aux);
    aux.ExtraTable.clear();
    FakeThemes hook;
    const Bytes block = WriteBlock(aux, hook);
    for (size_t n = 0; n <= block.size(); n += (n < 200 || block.size() - n < 200) ? 1 : 97) {
        CTXAuxData in;
        in.dwExtra4 = kUnset;
        const Bytes cut(block.begin(), block.begin() + n);
        EXPECT_EQ(ReadBlock(cut, in, hook, nullptr, false), n >= 4) << n;
        if (n >= 4 + 12 * 2 + 2 + 2 + 2 + 2 + 17) {
            EXPECT_STREQ(in.szTitle, "Deposition of Ann") << n;
        }
        if (n < block.size()) {
            EXPECT_EQ(in.dwExtra4, kUnset) << n;
        }
    }
}

struct OptionCase {
    uint16_t bits;
    uint32_t show;
};

// Version 3: only bit 1 of the option bits counts; later groups are not read.
TEST(AuxBlock, Version3OptionBits)
{
    for (const OptionCase c : {OptionCase{0x0002, 1}, OptionCase{0x00FD, 0}, OptionCase{0xFFFF, 1}}) {
        SCOPED_TRACE(c.bits);
        CTXAuxData in;
        in.dwPageDataCrc = kUnset;
        FakeThemes hook;
        uint16_t option = 0;
        ASSERT_TRUE(ReadBlock(GroupsUpTo6(3, c.bits).b, in, hook, &option));
        EXPECT_EQ(in.bShowSplashText, c.show);
        EXPECT_EQ(option, 7);
        EXPECT_STREQ(in.HdrFtrTexts.Get(CTXHdrFtrText::Center, 1), "centre 2");
        EXPECT_STREQ(in.szTitle, "T");
        EXPECT_EQ(in.TxDate.Year, 2011);
        EXPECT_EQ(in.dwPageDataCrc, kUnset);
        // No stored identity: the theme is resolved from nothing, no setups.
        EXPECT_EQ(hook.calls, 1);
        EXPECT_FALSE(hook.follow);
        EXPECT_EQ(hook.seen.Guid, "");
    }
}

// A text longer than its field is cut and the next field read from the
// right place; a signature whose first text is empty is 2 bytes.
TEST(AuxBlock, LongTextsAndEmptySignatures)
{
    Builder g = GroupsUpTo6(8);
    g.Zeros(16).U16(3);
    g.Text("");  // signature 1: 2 bytes
    g.Text("full").Text("b").Text("c").Text("d").Text("e").U32(2).U8(1).U8(2).Zeros(8).U16(9).U16(10);
    g.Text("");
    g.U16(0xFFFE).U16(0).U32(0).Text("plaintiff").Text("defendant").Text(std::string(40, '7'));
    Group8(g);
    CTXAuxData in;
    FakeThemes hook;
    ASSERT_TRUE(ReadBlock(g.b, in, hook));
    EXPECT_EQ(in.SignatureCount, 3);
    EXPECT_STREQ(in.Signatures[0].szText1, "");
    EXPECT_STREQ(in.Signatures[1].szText1, "full");
    EXPECT_EQ(in.Signatures[1].Data, (Bytes{1, 2}));
    EXPECT_EQ(in.Signatures[1].Page, 9);
    EXPECT_EQ(in.wExtraIndex, -2);
    EXPECT_EQ(in.szCaseNumber.Str(), std::string(32, '7'));
    EXPECT_STREQ(in.szCaseName, "case name");
    EXPECT_STREQ(in.szCompanySchedulePage, "sched");
}

// The record has eight signature slots: further signatures are read past.
TEST(AuxBlock, MoreThanEightSignatures)
{
    Builder g = GroupsUpTo6(7);
    g.Zeros(16).U16(10);
    for (int i = 0; i < 10; ++i)
        g.Text("s" + std::to_string(i)).Text("").Text("").Text("").Text("").U32(0).Zeros(8).U16(uint16_t(i)).U16(0);
    g.U16(4).U16(0).U32(0).Text("plaintiff").Text("defendant").Text("CN");
    CTXAuxData in;
    FakeThemes hook;
    ASSERT_TRUE(ReadBlock(g.b, in, hook));
    EXPECT_EQ(in.SignatureCount, 8);
    EXPECT_STREQ(in.Signatures[7].szText1, "s7");
    EXPECT_EQ(in.Signatures[7].Page, 7);
    EXPECT_EQ(in.wExtraIndex, 4);
    EXPECT_STREQ(in.szCaseNumber, "CN");
}

namespace {

// Groups 1 to 11 of a block of the given version with no objects.
Builder GroupsUpTo11(uint32_t version)
{
    Builder g = GroupsUpTo6(version);
    Group7(g);
    Group8(g);
    g.Text("job").U32(0);    // no objects
    g.U32(0xFFFFFFFF);       // no stationery
    g.Text("x2");
    return g;
}

// A signature picture entry of the version 13 list.
void SigPictureEntry(Builder& g, int32_t kind, uint32_t value1 = 0)
{
    g.U32(uint32_t(kind));
    if (kind != -1)
        g.U32(3).U32(2).U32(value1).U32(5).U16(6).U16(7).U32(4).U32(0);  // no rendered picture
}

}  // namespace

// Entries without a picture do not count; the data of the next group goes
// to the kept entries in order; beyond eight are read past.
TEST(AuxBlock, SignaturePictureLists)
{
    Builder g = GroupsUpTo11(15);
    g.U16(11);
    SigPictureEntry(g, -1);
    for (uint32_t i = 0; i < 10; ++i)
        SigPictureEntry(g, 0, 100 + i);
    for (uint32_t i = 0; i < 11; ++i) {
        const Bytes data(5, uint8_t(i));
        const Bytes packed = Compressed(data);
        g.U32(5).U32(uint32_t(packed.size())).Raw(packed);
    }
    g.Text("mail.txt").Zeros(32).U16(4).Raw({'N', 'a', 'm', 'e'});
    CTXAuxData in;
    FakeThemes hook;
    ASSERT_TRUE(ReadBlock(g.b, in, hook));
    EXPECT_EQ(in.SigPictureCount, 8);
    EXPECT_EQ(in.SigPictures[0].dwValue1, 100u);
    EXPECT_EQ(in.SigPictures[0].dwValue3, 3u);
    EXPECT_EQ(in.SigPictures[0].wValue2, 7);
    EXPECT_EQ(in.SigPictures[0].Data, Bytes(5, 1));  // entry 0 had no picture
    EXPECT_EQ(in.SigPictures[7].Data, Bytes(5, 8));
    EXPECT_STREQ(in.EmailTextBlock.FileName, "mail.txt");
    EXPECT_EQ(in.StoredTheme.Name, "Name");
    EXPECT_EQ(in.StoredTheme.Guid, "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(hook.follow);  // only the trailer is left
}

TEST(AuxBlock, Version12SinglePicture)
{
    for (int32_t kind : {0, -1}) {
        SCOPED_TRACE(kind);
        Builder g = GroupsUpTo11(12);
        SigPictureEntry(g, kind, 9);
        g.U32(100).U32(1).U32(100);
        CTXAuxData in;
        in.SigPictureCount = 3;
        FakeThemes hook;
        ASSERT_TRUE(ReadBlock(g.b, in, hook));
        EXPECT_EQ(in.SigPictureCount, kind == -1 ? 0 : 1);
        EXPECT_EQ(in.SigPictures[0].dwValue1, kind == -1 ? 0u : 9u);
        EXPECT_EQ(hook.calls, 1);
    }
}

// Objects: a believable length is decoded; an absurd one or a damaged
// stream drops the object without reading past it wrongly; a bad kind or
// sequence number ends the block there.
TEST(AuxBlock, ObjectTableDefences)
{
    struct Case {
        const char* name;
        std::function<void(Builder&)> objects;
        size_t kept;
        bool restRead;
    };
    const Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Case cases[] = {
        {"plain", [](Builder& g) { g.U32(2).Object({'a'}, 1, 0).Object({'b'}, 2, 1); }, 2, true},
        {"absurd length",
         [](Builder& g) {
             g.U32(2).U32(0xFFFFFF00).U32(4).U32(1).U32(0).Raw({1, 2, 3, 4}).Object({'b'}, 2, 1);
         },
         1, true},
        {"large length from a few bytes",
         [](Builder& g) { g.U32(2).U32(40u << 20).U32(4).U32(1).U32(0).Raw({1, 2, 3, 4}).Object({'b'}, 2, 1); }, 1,
         true},
        {"damaged stream",
         [&garbage](Builder& g) {
             g.U32(2).U32(100).U32(uint32_t(garbage.size())).U32(1).U32(0).Raw(garbage).Object({'b'}, 2, 1);
         },
         1, true},
        {"bad kind", [](Builder& g) { g.U32(3).Object({'a'}, 1, 0).Object({'b'}, 9, 1).Object({'c'}, 1, 2); }, 1,
         false},
        {"kind 0", [](Builder& g) { g.U32(2).Object({'a'}, 0, 0).Object({'b'}, 1, 1); }, 0, false},
        {"sequence not below the count", [](Builder& g) { g.U32(2).Object({'a'}, 1, 0).Object({'b'}, 1, 2); }, 1,
         false},
        {"count beyond the record", [](Builder& g) { g.U32(0x10000000).Object({'a'}, 1, 0); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder g = GroupsUpTo6(11);
        Group7(g);
        Group8(g);
        g.Text("job");
        c.objects(g);
        g.U32(0xFFFFFFFF).Text("after");
        CTXAuxData in;
        FakeThemes hook;
        ASSERT_TRUE(ReadBlock(g.b, in, hook));
        EXPECT_EQ(in.ObjectTable.size(), c.kept);
        EXPECT_STREQ(in.szExtraText2, c.restRead ? "after" : "");
        EXPECT_EQ(hook.calls, c.restRead ? 1 : 0);
    }
}

// Objects whose owner is missing are not stored; nor are those a reader
// would stop at (a sequence number not below the stored count), which would
// cost it the rest of the block.
TEST(AuxBlock, WriterStoresOnlyObjectsAReaderKeeps)
{
    CTXAuxData aux;
    aux.CoverPageRtf.Assign("{<OBJECT>}", 10);
    for (uint32_t i = 0; i < 3; ++i)
        aux.AddObject({'m'}, kTXObjectEmailText, i);  // no e-mail text held
    aux.AddObject({'s'}, kTXObjectCoverPage, 3);
    aux.AddObject({'c'}, kTXObjectCoverPage, 0);
    aux.szExtraText2.Set("after");
    FakeThemes hook;
    CTXAuxData in;
    ASSERT_TRUE(ReadBlock(WriteBlock(aux, hook), in, hook));
    ASSERT_EQ(in.ObjectTable.size(), 1u);
    EXPECT_EQ(in.FindObject(kTXObjectCoverPage, 0)->Data, Bytes{'c'});
    EXPECT_STREQ(in.szExtraText2, "after");
}

// A record read twice holds the block's objects once.
TEST(AuxBlock, ReadingTwiceKeepsTheListsOfOneRead)
{
    CTXAuxData aux;
    aux.CoverPageRtf.Assign("{<OBJECT>}", 10);
    aux.AddObject({'c'}, kTXObjectCoverPage, 0);
    FakeThemes hook;
    const auto block = WriteBlock(aux, hook);
    CTXAuxData in;
    ASSERT_TRUE(ReadBlock(block, in, hook));
    ASSERT_TRUE(ReadBlock(block, in, hook));
    EXPECT_EQ(in.ObjectTable.size(), 1u);
}

// What one block's objects decode to is bounded as a whole: beyond the
// bound, objects are dropped before they are decoded.
TEST(AuxBlock, ObjectBudget)
{
    const uint64_t before = TXAuxSetBlockObjectBudget(2500);
    Builder g = GroupsUpTo6(11);
    Group7(g);
    Group8(g);
    g.Text("job").U32(3).Object(Bytes(1000, 'a'), 1, 0).Object(Bytes(1000, 'b'), 1, 1).Object(Bytes(1000, 'c'), 1, 2);
    const Bytes big(1000, 'd'), packed = Compressed(big);
    g.U32(1).U32(10).U32(20).U32(30).U32(0).U32(1000).U32(uint32_t(packed.size())).Raw(packed);
    g.Text("after");
    CTXAuxData in;
    FakeThemes hook;
    ASSERT_TRUE(ReadBlock(g.b, in, hook));
    TXAuxSetBlockObjectBudget(before);
    EXPECT_EQ(in.ObjectTable.size(), 2u);
    EXPECT_EQ(in.FindObject(1, 2), nullptr);
    EXPECT_EQ(in.StationeryPicture->StorageKind, -1);
    EXPECT_STREQ(in.szExtraText2, "after");
}

// Stationery data: a global block is stored zero-filled and movable, a
// heap block as bytes; an implausible length drops the picture.
TEST(AuxBlock, StationeryKinds)
{
    for (int32_t kind : {0, 1, 7}) {
        SCOPED_TRACE(kind);
        Builder g = GroupsUpTo6(10);
        Group7(g);
        Group8(g);
        const Bytes data = {'{', 'r', '}'};
        const Bytes packed = Compressed(data);
        g.Text("job").U32(0).U32(uint32_t(kind)).U32(20).U32(10).U32(30).U32(999).U32(3).U32(uint32_t(packed.size()));
        g.Raw(packed);
        CTXAuxData in;
        FakeThemes hook;
        ASSERT_TRUE(ReadBlock(g.b, in, hook));
        const CTXPicture& p = *in.StationeryPicture;
        EXPECT_EQ(p.StorageKind, kind == 7 ? -1 : kind);
        if (kind == 7)
            continue;
        EXPECT_EQ(p.Size, 3u);  // the data's size, not the stored 999
        EXPECT_EQ(p.dwValue1, 10u);
        EXPECT_EQ(p.dwValue2, 20u);
        EXPECT_EQ(p.dwValue3, 30u);
        const uint8_t* bytes = kind == 0 ? p.GetGlobal()->Data() : p.GetMemory();
        EXPECT_EQ(Bytes(bytes, bytes + 3), data);
        EXPECT_EQ(hook.calls, 1);
    }
}

// A picture that claims bytes but stores no compressed data is dropped and
// the block goes on; the decoder is never handed the empty (null) stream,
// which the sanitizer build (make asan) reports as a null memcpy source.
// The same input is in fuzz/corpus/aux_block.
TEST(AuxBlock, StationeryWithoutCompressedDataIsDropped)
{
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        Builder g = GroupsUpTo6(11);
        Group7(g);
        Group8(g);
        g.Text("job").U32(0).U32(uint32_t(kind)).U32(0).U32(0).U32(4).U32(9).U32(9).U32(0);
        g.Text("after");
        CTXAuxData in;
        FakeThemes hook;
        ASSERT_TRUE(ReadBlock(g.b, in, hook));
        EXPECT_EQ(in.StationeryPicture->StorageKind, -1);
        EXPECT_STREQ(in.szExtraText2, "after");
    }
}

// Setups follow only when more than the trailer is left after the theme
// identity; one that fails to read ends the block before its last value.
TEST(AuxBlock, PrintSetupsAndLastValue)
{
    CTXAuxData aux;
    aux.dwExtra4 = 0x01020304;
    FakeThemes writeHook;
    const Bytes block = WriteBlock(aux, writeHook);
    const size_t setupsAt = block.size() - 4 - 6 * 4;

    struct Case {
        const char* name;
        size_t keep;
        bool failSetups;
        bool follow;
        uint32_t extra4;
    };
    const Case cases[] = {
        {"whole block", block.size(), false, true, 0x01020304},
        {"no setups", setupsAt, false, false, kUnset},
        {"setups fail", block.size(), true, true, kUnset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeThemes hook;
        hook.failSetups = c.failSetups;
        CTXAuxData in;
        in.dwExtra4 = kUnset;
        ASSERT_TRUE(ReadBlock(Bytes(block.begin(), block.begin() + c.keep), in, hook));
        EXPECT_EQ(hook.follow, c.follow);
        EXPECT_EQ(in.dwExtra4, c.extra4);
    }
}

// A write that fails midway is reported.
TEST(AuxBlock, WriteFailureIsReported)
{
    CTXAuxData aux;
    Fill(aux);
    FakeThemes hook;
    for (int64_t failAt : {0, 100, 2000}) {
        SCOPED_TRACE(failAt);
        platform::fs::FaultScope fault([failAt](platform::fs::Op op, const std::string&, int64_t position, size_t count) {
            return op == platform::fs::Op::Write && position + int64_t(count) > failAt ? ENOSPC : 0;
        });
        bool ok = true;
        WriteBlock(aux, hook, 1, &ok);
        EXPECT_FALSE(ok);
    }
}

// The program's start-up call for one scope.
class ProgramDefaults {
public:
    ProgramDefaults() { InstallTranscriptLibraryDefaults(); }
    ~ProgramDefaults() { RemoveTranscriptLibraryDefaults(); }
};

// The start-up call installs the theme manager's hook as the default and
// the built-in one comes back after; installing twice changes nothing.
TEST(AuxBlockDefaults, StartUpInstallsTheThemeManagersHook)
{
    ITXThemeHook* builtIn = &TXDefaultThemeHook();
    EXPECT_NE(builtIn, &TXThemeManagerHook());
    {
        ProgramDefaults defaults;
        InstallTranscriptLibraryDefaults();
        EXPECT_EQ(&TXDefaultThemeHook(), &TXThemeManagerHook());
    }
    EXPECT_EQ(&TXDefaultThemeHook(), builtIn);
    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
}

// Without the program's defaults a block is written and read without the
// theme manager, and the registry is never opened: the built-in hook writes
// default print setups and reads them past, so the value after them comes
// back, and the stored identity is kept as read.
TEST(AuxBlockDefaults, BuiltInHookNeedsNoThemeManagerOrRegistry)
{
    qvtest::TempDir registry("auxblock-registry-");
    ASSERT_FALSE(registry.Path().empty());
    qvtest::ScopedEnv registryEnv("QUOVELLA_REGISTRY_DIR", registry.Path().c_str());
    ASSERT_EQ(CThemeManager::ExistingInstance(), nullptr);

    CTXAuxData out;
    Fill(out);
    out.AppliedTheme.Theme = nullptr;
    out.AppliedTheme.Name = "Stored Theme";
    out.AppliedTheme.Guid = FormatGuid(CreateGuid());
    out.dwExtra4 = 0x600DF00D;
    qvtest::TempDir dir;
    const std::string path = dir.Path() + "/block";
    {
        XFile file;
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        CTXAuxWriter w(file);
        ASSERT_TRUE(WriteAuxDataBlock(w, out, 1));
        ASSERT_TRUE(w.WriteBytes("\0\0\0\0\0\0\0\0\0\0\0\0", 12));
        ASSERT_TRUE(file.Close());
    }
    XFile file;
    ASSERT_TRUE(file.Open(path, kXFileModeRead));
    Bytes bytes(size_t(file.GetLength()), 0);
    ASSERT_EQ(file.Read(bytes.data(), uint32_t(bytes.size())), int32_t(bytes.size()));
    CTXMemorySource source(bytes.data(), bytes.size());
    CTXAuxReader r(source, 0, bytes.size());
    CTXAuxData in;
    uint16_t option = 0;
    ASSERT_TRUE(ReadAuxDataBlock(r, in, option, true));
    EXPECT_EQ(r.Error(), "");
    EXPECT_EQ(in.dwExtra4, 0x600DF00Du);
    EXPECT_EQ(in.StoredTheme.Name, "Stored Theme");
    EXPECT_EQ(in.AppliedTheme.Theme, nullptr);

    EXPECT_EQ(CThemeManager::ExistingInstance(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(registry.Path()));
}

// With the hook over the process's theme manager: the six setups written
// are the six read, so the value after them comes back.
class AuxBlockThemes : public ThemesTest {
protected:
    // Writes out's block through the default hook and reads it back into
    // in; the theme manager's hook is the default while it runs.
    static void RoundTrip(CTXAuxData& out, CTXAuxData& in, bool allowAdding)
    {
        ProgramDefaults defaults;
        qvtest::TempDir dir;
        const std::string path = dir.Path() + "/block";
        {
            XFile file;
            ASSERT_TRUE(file.Open(path, kXFileModeWrite));
            CTXAuxWriter w(file);
            ASSERT_TRUE(WriteAuxDataBlock(w, out, 1));
            ASSERT_TRUE(w.WriteBytes("\0\0\0\0\0\0\0\0\0\0\0\0", 12));  // the trailer
            ASSERT_TRUE(file.Close());
        }
        XFile file;
        ASSERT_TRUE(file.Open(path, kXFileModeRead));
        const int64_t size = file.GetLength();
        Bytes bytes(size_t(size), 0);
        ASSERT_EQ(file.Read(bytes.data(), uint32_t(size)), int32_t(size));
        CTXMemorySource source(bytes.data(), bytes.size());
        CTXAuxReader r(source, 0, bytes.size());
        uint16_t option = 0;
        ASSERT_TRUE(ReadAuxDataBlock(r, in, option, allowAdding));
        EXPECT_EQ(r.Error(), "");
    }
};

TEST_F(AuxBlockThemes, ThemeManagerHookRoundTrip)
{
    CThemeManager* manager = CThemeManager::GetInstance(false);
    CThemeSD* theme = manager->GetCurrentTheme();
    ASSERT_NE(theme, nullptr);
    theme->GetHdrFtr().SetLine(0, "L", "Page <PAGENUM>", "R");
    CTXAuxData aux;
    aux.AppliedTheme.Theme = theme;
    aux.AppliedTheme.Name = theme->GetThemeName();
    aux.dwExtra4 = 0xABCDEF01;
    aux.szCaseNumber.Set("CN-5");

    CTXAuxData in;
    RoundTrip(aux, in, false);
    EXPECT_EQ(in.dwExtra4, 0xABCDEF01u);
    EXPECT_STREQ(in.szCaseNumber, "CN-5");
    EXPECT_STREQ(in.HdrFtrTexts.Get(CTXHdrFtrText::Center, 0), "Page <PAGENUM>");
    EXPECT_NE(in.AppliedTheme.Theme, nullptr);
    EXPECT_EQ(manager->GetCurrentTheme(), in.AppliedTheme.Theme);
}

// A record read again for another transcript is judged by that
// transcript's copy of the theme, not by the theme applied to it before.
TEST_F(AuxBlockThemes, RecordReadAgainComparesTheNewTranscriptsVersion)
{
    CThemeManager* manager = CThemeManager::GetInstance(true);
    CThemeSD* theme = manager->GetCurrentTheme();
    ASSERT_NE(theme, nullptr);
    theme->GetCompanyInfo().SetCompanyName("Theme Co");

    // A transcript that carries an older copy of the theme.
    CTXAuxData older;
    older.AppliedTheme.Name = theme->GetThemeName();
    older.AppliedTheme.Guid = theme->GetName();
    older.AppliedTheme.Version = FormatGuid(CreateGuid());
    older.szCompany = "Older Co";

    CTXAuxData reused;
    ASSERT_TRUE(theme->ApplyToAuxData(reused));
    ASSERT_EQ(reused.AppliedTheme.Version, theme->GetThemeVersion());
    RoundTrip(older, reused, true);
    EXPECT_EQ(reused.AppliedTheme.Theme, theme);
    // The theme takes the older transcript's presentation rather than
    // covering it.
    EXPECT_STREQ(reused.szCompany, "Older Co");
    EXPECT_EQ(theme->GetCompanyInfo().GetCompanyName(), "Older Co");
}
