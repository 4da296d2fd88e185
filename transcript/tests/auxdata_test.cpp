// The auxiliary data record: reset state, the theme setters, pictures,
// template expansion and the embedded objects of loaded theme documents.
#include "transcript/stream/auxdata.h"

#include "testsupport/tool.h"
#include "transcript/tests/tifffixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// The result of strftime is not checked, so a format has to expand to fewer than 64 characters,
// terminator excluded.
std::string Today(const char* format)
{
    const time_t now = std::time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// Month/day/year without leading zeros, as the numeric date forms print.
std::string TodayNumeric(char separator)
{
    const time_t now = std::time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    // tm_mon counts from 0 and tm_year from 1900, so February 8, 2011 is held as 1, 8 and 111 and
    // prints as "2/8/2011". The leading to_string makes each + append to a string; a bare int plus
    // the char separator would add numbers.
    return std::to_string(tm.tm_mon + 1) + separator + std::to_string(tm.tm_mday) + separator +
           std::to_string(tm.tm_year + 1900);
}

// Expands a copy of the text in place and returns what is left in the buffer. The buffer is larger
// than the default limit of 1023, so the tests that pass a small max show the effect of that limit
// alone.
std::string Expand(const CTXAuxData& aux, const std::string& text, uint32_t max = 1023)
{
    CTXText<2048> buffer;
    buffer.Set(text);
    aux.ExpandTemplate(buffer.Get(), max, 0);
    return buffer.Str();
}

std::string BlockText(const CTXTextBlock& block)
{
    // Takes Length bytes instead of stopping at the first null character, so a wrong Length shows
    // up as a mismatch in the comparison.
    return std::string(block.c_str(), block.Length);
}

std::string ObjectText(const CTXObjectEntry* e)
{
    return e ? std::string(e->Data.begin(), e->Data.end()) : "<none>";
}

}  // namespace

// A new record is in the reset state; Reset empties what a transcript
// fills but leaves the header/footer texts and the theme strings.
TEST(AuxData, ResetStateAndWhatResetKeeps)
{
    CTXAuxData aux;
    EXPECT_STREQ(aux.szTitle, "Transcript");
    EXPECT_EQ(aux.TxTime, 0xFFFF);
    EXPECT_EQ(aux.wExtraIndex, -1);
    EXPECT_EQ(aux.dwExtra1, 1u);
    EXPECT_EQ(aux.bHasHdrFtr, 1);
    // A picture that holds nothing has kind -1. StationerySetters below shows the other two
    // values: 0 after SetGlobal and 1 after SetMemory.
    EXPECT_EQ(aux.StationeryPicture->StorageKind, -1);

    // Whatever is checked after Reset first gets a value that differs from its reset state, so a
    // member that Reset skipped would be noticed.
    aux.szTitle.Set("Deposition");
    aux.szCaseNumber.Set("CV-1");
    aux.szPassword.Set("SECRET");
    aux.bHasPassword = 1;
    aux.TxTime = 0x0A1E;
    aux.TxDate = CTXDate::FromU32(0x07DB0208);
    aux.SignatureCount = 2;
    aux.Signatures[0].Page = 4;
    aux.Signatures[0].szText1.Set("signer");
    aux.CoverPageRtf.Assign("{x}", 3);
    aux.CoverPageRtf.FileName.Set("c.rtf");
    aux.AddObject({1, 2}, kTXObjectCoverPage, 0);
    aux.IndexEntries.push_back(std::make_unique<CTXIndexEntry>());
    aux.ExtraTable.push_back({});
    aux.SigPictureCount = 1;
    aux.SigPictures[0].Data = {1};
    aux.HdrFtrTexts.SetLine(0, "L", "C", "R");
    aux.AppliedTheme.Name = "Blue";
    int themeObject = 0;
    // Only the change to null is tested, so any non-null address will do. This one belongs to a
    // local int, so Reset must drop the pointer without following or deleting it.
    aux.AppliedTheme.Theme = reinterpret_cast<CThemeSD*>(&themeObject);

    aux.Reset();
    EXPECT_STREQ(aux.szTitle, "Transcript");
    EXPECT_STREQ(aux.szCaseNumber, "");
    EXPECT_STREQ(aux.szPassword, "");
    EXPECT_EQ(aux.bHasPassword, 0u);
    EXPECT_EQ(aux.TxTime, 0xFFFF);
    EXPECT_FALSE(aux.TxDate.IsSet());
    EXPECT_EQ(aux.SignatureCount, 0);
    EXPECT_EQ(aux.Signatures[0].Page, -1);
    EXPECT_STREQ(aux.Signatures[0].szText1, "");
    EXPECT_FALSE(aux.CoverPageRtf.Present());
    EXPECT_STREQ(aux.CoverPageRtf.FileName, "");
    EXPECT_TRUE(aux.ObjectTable.empty());
    // Reading a transcript again into the record must not double these.
    EXPECT_TRUE(aux.IndexEntries.empty());
    EXPECT_TRUE(aux.ExtraTable.empty());
    EXPECT_EQ(aux.SigPictureCount, 0);
    EXPECT_TRUE(aux.SigPictures[0].Data.empty());
    EXPECT_EQ(aux.AppliedTheme.Theme, nullptr);
    EXPECT_EQ(aux.AppliedTheme.Name, "Blue");
    EXPECT_STREQ(aux.HdrFtrTexts.Get(CTXHdrFtrText::Center, 0), "C");
}

// Copies into fixed-capacity texts cut at capacity less one.
TEST(AuxData, FixedTextsCut)
{
    CTXAuxData aux;
    aux.szCaseNumber.Set(Repeat('9', 40));
    // 32 of the 40 characters remain, so the capacity is 33 with the terminator. The header/footer
    // texts below keep 127 of 200 in the same way, from a capacity of 128.
    EXPECT_EQ(aux.szCaseNumber.Str(), Repeat('9', 32));

    // The null centre text is accepted and stored as an empty string, as the check on Center
    // shows.
    aux.HdrFtrTexts.SetLine(2, Repeat('a', 200).c_str(), nullptr, "r");
    EXPECT_EQ(std::string(aux.HdrFtrTexts.Get(CTXHdrFtrText::Left, 2)), Repeat('a', 127));
    EXPECT_STREQ(aux.HdrFtrTexts.Get(CTXHdrFtrText::Center, 2), "");
    EXPECT_STREQ(aux.HdrFtrTexts.Get(CTXHdrFtrText::Right, 2), "r");
    aux.HdrFtrTexts.SetLine(4, "x", "x", "x");  // no such line: nothing changes
    // Looks through the whole array, because a line number out of range could otherwise spill into
    // the text of another line or position.
    for (const auto& t : aux.HdrFtrTexts.Texts)
        EXPECT_STRNE(t.c_str(), "x");
}

TEST(AuxData, SetSplashText)
{
    CTXAuxData aux;
    // Written directly and not through SetSplashText, so the show flag is still 0 and the refused
    // calls below can be seen to leave both the text and the flag alone.
    aux.szSplashText.Set("old");
    EXPECT_FALSE(aux.SetSplashText(""));
    EXPECT_FALSE(aux.SetSplashText(nullptr));
    EXPECT_STREQ(aux.szSplashText, "old");
    EXPECT_EQ(aux.bShowSplashText, 0u);

    EXPECT_TRUE(aux.SetSplashText(Repeat('s', 600).c_str()));
    EXPECT_EQ(aux.szSplashText.Str(), Repeat('s', 511));
    // The length is that of the stored text after the cut, not the 600 characters passed in.
    EXPECT_EQ(aux.dwSplashTextLen, 511u);
    EXPECT_EQ(aux.bShowSplashText, 1u);
}

// A signature copy owns its own data block; Clear keeps the block.
TEST(AuxData, SignatureCopyAndClear)
{
    CTXSignature a;
    a.Page = 3;
    a.Line = 7;
    a.szText3.Set("notary");
    a.Data = {1, 2, 3};
    a.Date = 40000.5;
    CTXSignature b(a);
    // Changing the source after the copy tells a deep copy from a shared block: with a shared one,
    // b.Data would begin with 9.
    a.Data[0] = 9;
    EXPECT_EQ(b.Page, 3);
    EXPECT_STREQ(b.szText3, "notary");
    EXPECT_EQ(b.Data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(b.Date, 40000.5);
    // Self-assignment must not release or empty the data block before copying from it.
    b = b;
    EXPECT_EQ(b.Data.size(), 3u);

    b.Clear();
    EXPECT_EQ(b.Page, -1);
    EXPECT_EQ(b.Line, -1);
    EXPECT_STREQ(b.szText3, "");
    EXPECT_EQ(b.Date, 0.0);
    EXPECT_EQ(b.Data.size(), 3u);
}

TEST(AuxData, StationerySetters)
{
    CTXPicture pic;
    TXGlobalHandle dib = CGlobalBlock::Alloc(100);
    dib->Data()[5] = 42;
    // The three numbers end up in dwValue1, dwValue2 and dwValue3; the size is taken from the
    // block itself.
    pic.SetGlobal(dib.get(), 640, 480, 2);
    ASSERT_NE(pic.GetGlobal(), nullptr);
    EXPECT_NE(pic.GetGlobal(), dib.get());  // a duplicate is kept
    EXPECT_EQ(pic.GetGlobal()->Data()[5], 42);
    EXPECT_EQ(pic.GetMemory(), nullptr);
    EXPECT_EQ(pic.Size, 100u);
    EXPECT_EQ(pic.StorageKind, 0);

    const char rtf[] = "{\\rtf1 x}";
    // The terminator is left out of the size, so 9 bytes are stored. Switching to memory storage
    // releases the global block and replaces only dwValue3, which is why 640 and 480 from the
    // earlier SetGlobal call are still expected below.
    pic.SetMemory(rtf, sizeof rtf - 1, 7);
    EXPECT_EQ(pic.GetGlobal(), nullptr);
    EXPECT_EQ(pic.Global, nullptr);
    ASSERT_NE(pic.GetMemory(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pic.GetMemory()), pic.Size), rtf);
    EXPECT_EQ(pic.StorageKind, 1);
    EXPECT_EQ(pic.dwValue1, 640u);
    EXPECT_EQ(pic.dwValue2, 480u);
    EXPECT_EQ(pic.dwValue3, 7u);

    // A null block empties the picture whichever way it was stored, here dropping the memory copy,
    // and the kind returns to -1.
    pic.SetGlobal(nullptr, 1, 2, 3);
    EXPECT_EQ(pic.StorageKind, -1);
    EXPECT_EQ(pic.GetMemory(), nullptr);
}

// ---- template expansion -----------------------------------------------------

struct ExpandCase {
    // Reported through SCOPED_TRACE, so a failure names its row of the table.
    const char* name;
    const char* text;
    uint32_t flags;
    const char* expected;
};

// Tag names match in any letter case and only as a whole, up to the closing mark: <COMPANY> must
// not match the start of <COMPANYEMAIL>, and an unknown or unclosed tag stays as plain text. A
// conditional tag gives the text after its question mark when its flag is set and nothing when it
// is clear.
TEST(AuxDataExpand, Tags)
{
    CTXAuxData aux;
    aux.szCaseNumber.Set("CV-2011-17");
    aux.szCaseName.Set("Smith v. Jones");
    aux.szWitness.Set("Ann Smith");
    aux.szExaminer.Set("Mr. Brown");
    aux.szCompany.Set("Acme Reporting");
    aux.szCompanyEmail.Set("info@acme.example");
    aux.szJobNumber.Set("J-5");
    // The three page numbers differ from one another, so a tag that read the wrong member would
    // give a visibly wrong result.
    aux.dwPageCount = 12;
    aux.dwFirstPage = 3;
    aux.dwLastPage = 14;
    aux.TxDate.Day = 8;
    aux.TxDate.Month = 2;
    aux.TxDate.Year = 2011;

    const ExpandCase cases[] = {
        {"upper case tag", "No. <CASENUM>", 0, "No. CV-2011-17"},
        {"lower case tag", "No. <casenum>", 0, "No. CV-2011-17"},
        {"mixed case", "<CaseName> / <WITNESS>", 0, "Smith v. Jones / Ann Smith"},
        {"interviewer and job", "<INTERVIEWER>, <JOBNUM>", 0, "Mr. Brown, J-5"},
        {"company is not taken for company e-mail", "<COMPANY> <COMPANYEMAIL>", 0,
         "Acme Reporting info@acme.example"},
        {"numbers", "<FIRSTPAGE>-<LASTPAGE> of <PAGECOUNT>", 0, "3-14 of 12"},
        {"transcript date, form 1", "<DATE>", 0, "2/8/2011"},
        {"date text is not taken for date", "<DATETEXT>", 0, "February 8, 2011"},
        {"less-than in running text", "a < b <CASENUM", 0, "a < b <CASENUM"},
        {"unknown tag", "<NOSUCH> x", 0, "<NOSUCH> x"},
        {"draft set", "<DRAFT?DRAFT COPY>!", kTXFlagDraft, "DRAFT COPY!"},
        {"draft clear", "<DRAFT?DRAFT COPY>!", 0, "!"},
        {"sealed and signed", "<SEALED?S><SIGNED?G>", kTXFlagSealed | kTXFlagSigned, "SG"},
        {"empty conditional", "[<DRAFT?>]", kTXFlagDraft, "[]"},
        {"signed without closing mark ends the text", "a<SIGNED?signed by b", kTXFlagSigned, "a"},
        {"object in a fixed text ends it", "x<OBJECT>y", 0, "x"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned and not combined with the old value, so no flag carries over from the case
        // before.
        aux.dwFlags = c.flags;
        EXPECT_EQ(Expand(aux, c.text), c.expected);
    }
}

TEST(AuxDataExpand, TodayForms)
{
    CTXAuxData aux;  // no transcript date: the date tags give today
    EXPECT_EQ(Expand(aux, "<DATE>"), TodayNumeric('/'));
    EXPECT_EQ(Expand(aux, "<TODAY>|<NUMERICDASH>"), TodayNumeric('-') + "|" + TodayNumeric('-'));
    EXPECT_EQ(Expand(aux, "<NUMERICSLASH>"), TodayNumeric('/'));
    // strftime pads %d to two digits; going through stoi drops the zero, so "08" becomes "8" as
    // the long form prints it.
    std::string longText = Today("%A, %B ") + std::to_string(std::stoi(Today("%d"))) + Today(", %Y");
    EXPECT_EQ(Expand(aux, "<DATELONGTEXT>"), longText);
    for (char& c : longText)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The capital form is the long form with its letters raised; digits, commas and spaces are the
    // same in both.
    EXPECT_EQ(Expand(aux, "<DATECAPLONGTEXT>"), longText);
}

// Expansion stops before what does not fit and keeps what it wrote.
TEST(AuxDataExpand, LimitsStopExpansion)
{
    // Running text is cut at the exact character, but the value of a tag is written whole or not
    // at all. A value that does not fit also ends the expansion: with a limit of 7, "cd" would
    // still have fitted after "ab" but is not written.
    CTXAuxData aux;
    aux.szCaseNumber.Set("123456");
    EXPECT_EQ(Expand(aux, "ab<CASENUM>cd", 7), "ab");      // 2 + 6 > 7
    EXPECT_EQ(Expand(aux, "ab<CASENUM>cd", 8), "ab123456");  // full, nothing more
    EXPECT_EQ(Expand(aux, "abcdefgh", 5), "abcde");
    // A date gets its reserved room (10) before it is formatted.
    EXPECT_EQ(Expand(aux, "12345<TODAY>", 14), "12345");
    // A conditional text is not split either: 1 + 9 characters exceed the limit of 5, so neither
    // the text nor the y after it appears.
    aux.dwFlags = kTXFlagDraft;
    EXPECT_EQ(Expand(aux, "x<DRAFT?long text>y", 5), "x");
}

// ---- embedded objects -------------------------------------------------------

namespace {

// Writes text to a file in dir and returns its path.
std::string WriteTextFile(const qvtest::TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.Path() + "/" + name;
    // Binary mode keeps line ends as they are, so the length of a loaded block can be compared
    // with the size of the string written.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

// The object group contains a group of its own, so its end can only be found by counting braces,
// not by taking the first closing one.
const char kOneObject[] =
    "{\\rtf1 before {\\object\\objemb{\\*\\objdata 0102}\\objw10} after}";
// The second group begins with \picture instead of \object and nests two levels deep; both words
// mark a group to be taken out.
const char kTwoObjects[] =
    "{\\rtf1 A{\\object\\objemb{\\*\\objdata 01}}B{\\picture\\w4{\\x{\\y}}}C}";

}  // namespace

// A cover page with one object group keeps a mark in its place and the
// group's content (without its braces) in the table; CopyTo restores it.
TEST(AuxDataObjects, LoadCoverPageCutsAndCopyToRestores)
{
    qvtest::TempDir dir;
    const std::string path = WriteTextFile(dir, "Cover One.rtf", kOneObject);
    CTXAuxData aux;
    ASSERT_TRUE(aux.LoadCoverPage(path.c_str()));
    EXPECT_EQ(BlockText(aux.CoverPageRtf), "{\\rtf1 before {<OBJECT>} after}");
    EXPECT_STREQ(aux.CoverPageRtf.FileName, "Cover One.rtf");
    ASSERT_EQ(aux.ObjectTable.size(), 1u);
    EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectCoverPage, 0)), "\\object\\objemb{\\*\\objdata 0102}\\objw10");

    CTXAuxData out;
    aux.CopyTo(out);
    EXPECT_EQ(BlockText(out.CoverPageRtf), kOneObject);
    // The restored text has exactly the length of the original, without its terminator.
    EXPECT_EQ(out.CoverPageRtf.Length, sizeof kOneObject - 1);

    // Source and target are the same record here, so the expansion must not overwrite text it has
    // yet to read.
    aux.CopyTo(aux);  // in place
    EXPECT_EQ(BlockText(aux.CoverPageRtf), kOneObject);
}

// Objects are numbered from 0 in text order, separately for each kind of document, so the errata
// sheet and the cover page can both have entries 0 and 1.
TEST(AuxDataObjects, TwoObjectsInTextOrderAndReplacement)
{
    qvtest::TempDir dir;
    CTXAuxData aux;
    ASSERT_TRUE(aux.LoadErrataSheet(WriteTextFile(dir, "e.rtf", kTwoObjects).c_str()));
    EXPECT_EQ(BlockText(aux.ErrataSheetRtf), "{\\rtf1 A{<OBJECT>}B{<OBJECT>}C}");
    EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectErrataSheet, 0)), "\\object\\objemb{\\*\\objdata 01}");
    EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectErrataSheet, 1)), "\\picture\\w4{\\x{\\y}}");
    CTXAuxData out;
    aux.CopyTo(out);
    EXPECT_EQ(BlockText(out.ErrataSheetRtf), kTwoObjects);

    // Cover page: two objects, then a file with one replaces entry 0 and
    // leaves entry 1.
    ASSERT_TRUE(aux.LoadCoverPage(WriteTextFile(dir, "c2.rtf", kTwoObjects).c_str()));
    ASSERT_TRUE(aux.LoadCoverPage(WriteTextFile(dir, "c1.rtf", kOneObject).c_str()));
    EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectCoverPage, 0)), "\\object\\objemb{\\*\\objdata 0102}\\objw10");
    EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectCoverPage, 1)), "\\picture\\w4{\\x{\\y}}");
    // Two entries for the errata sheet and two for the cover page: the second cover page load
    // overwrote entry 0 and did not append a fifth.
    EXPECT_EQ(aux.ObjectTable.size(), 4u);
}

struct ExtractCase {
    const char* name;
    const char* text;
    const char* rewritten;
    // In index order. Where this is empty, the text is expected to come back unchanged.
    std::vector<std::string> objects;
};

// Calls ExtractObjects directly on a block, without a file. In the escaped case the depth goes 1,
// 2 at \{, 1 after x and 0 after y, so the group ends at the second closing brace. In the short
// case each 9-character group becomes 10 characters, so the text grows from 18 to 20 and the block
// has to grow with it.
TEST(AuxDataObjects, ExtractCases)
{
    const ExtractCase cases[] = {
        {"no groups", "{\\rtf1 plain {\\b bold}}", "{\\rtf1 plain {\\b bold}}", {}},
        {"the short picture word stays", "{\\pict\\wmetafile8 00}", "{\\pict\\wmetafile8 00}", {}},
        {"upper case stays", "{\\OBJECT x}", "{\\OBJECT x}", {}},
        {"nested object groups belong to the outer", "{\\object a{\\object b}c}", "{<OBJECT>}",
         {"\\object a{\\object b}c"}},
        {"escaped braces are counted too", "{\\object \\{x}y}z", "{<OBJECT>}z", {"\\object \\{x}y"}},
        // Shorter than its mark: the text grows beyond the file's size.
        {"short group", "{\\object}{\\object}", "{<OBJECT>}{<OBJECT>}", {"\\object", "\\object"}},
        // Never closed: left as it was, nothing in the table.
        {"unclosed group", "ab{\\object{x}", "ab{\\object{x}", {}},
        {"group at the very end", "{\\objec", "{\\objec", {}},
    };
    for (const ExtractCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so the table starts empty and its size equals the number of
        // objects found.
        CTXAuxData aux;
        CTXTextBlock& block = aux.CoverPageRtf;
        ASSERT_TRUE(block.Assign(c.text, uint32_t(std::strlen(c.text))));
        const uint32_t n = aux.ExtractObjects(block, kTXObjectCoverPage);
        // The return value is the new length of the text, not the number of objects.
        EXPECT_EQ(n, std::strlen(c.rewritten));
        EXPECT_EQ(BlockText(block), c.rewritten);
        // Length must stay below Capacity to leave room for the terminator checked next.
        EXPECT_LT(block.Length, block.Capacity);
        EXPECT_EQ(block.Text[block.Length], '\0');
        ASSERT_EQ(aux.ObjectTable.size(), c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i)
            EXPECT_EQ(ObjectText(aux.FindObject(kTXObjectCoverPage, uint32_t(i))), c.objects[i]);
    }
}

// More marks than objects: the expansion ends at the first mark without one.
TEST(AuxDataObjects, MissingObjectEndsExpansion)
{
    CTXAuxData aux;
    // The marks carry no number; their position gives it. The first looks up e-mail entry 0 and
    // finds X, the second looks up entry 1, which exists only for the cover page, so the output
    // stops right after "b{" and loses the closing brace as well.
    const std::string text = "a{<OBJECT>}b{<OBJECT>}c";
    aux.EmailTextBlock.Assign(text.c_str(), uint32_t(text.size()));
    aux.AddObject({'X'}, kTXObjectEmailText, 0);
    aux.AddObject({'Y'}, kTXObjectCoverPage, 1);  // another kind does not count
    CTXAuxData out;
    aux.CopyTo(out);
    EXPECT_EQ(BlockText(out.EmailTextBlock), "a{X}b{");
}

// CopyTo copies only the output texts and expands them with the source's
// values; the target's other members stay.
TEST(AuxDataObjects, CopyToCopiesOutputTextsOnly)
{
    CTXAuxData aux;
    aux.szCaseNumber.Set("77");
    aux.szTitle.Set("Source title");
    aux.HdrFtrTexts.SetLine(1, "Case <CASENUM>", "", "");
    aux.szFreeText.Set("free <CASENUM>");
    aux.SetSplashText("splash <CASENUM>");
    aux.szJobNumber.Set("J1");
    const std::string cover = "{<CASENUM>}";
    aux.CoverPageRtf.Assign(cover.c_str(), uint32_t(cover.size()));

    CTXAuxData out;
    out.szTitle.Set("Target title");
    aux.CopyTo(out);
    EXPECT_STREQ(out.HdrFtrTexts.Get(CTXHdrFtrText::Left, 1), "Case 77");
    EXPECT_STREQ(out.szFreeText, "free 77");
    EXPECT_STREQ(out.szSplashText, "splash 77");
    // Counted again after expansion: "splash 77" has 9 characters, the source text with its tag
    // 16.
    EXPECT_EQ(out.dwSplashTextLen, 9u);
    // The job number is among the members copied, while the title and the case number are not,
    // although the case number has been used for the expansion.
    EXPECT_STREQ(out.szJobNumber, "J1");
    EXPECT_EQ(BlockText(out.CoverPageRtf), "{77}");
    // The cover text has 11 characters, so the target block must hold at least 2060 bytes, which
    // leaves room for values longer than their tags.
    EXPECT_GE(out.CoverPageRtf.Capacity, cover.size() + 2049);
    EXPECT_STREQ(out.szTitle, "Target title");
    EXPECT_STREQ(out.szCaseNumber, "");
    EXPECT_FALSE(out.ErrataSheetRtf.Present());
    // The source keeps its tags.
    EXPECT_STREQ(aux.szFreeText, "free <CASENUM>");
}

// ---- loading theme documents ----------------------------------------------

TEST(AuxDataLoad, PlainFileAndPaths)
{
    qvtest::TempDir dir;
    CTXAuxData aux;
    // Loading leaves tags as they are; they are replaced only when CopyTo expands the text. Braces
    // without an object or picture word are ordinary text.
    const std::string text = "Dear <WITNESS>,\nplain text { with braces }\n";
    ASSERT_TRUE(aux.LoadEmailText(WriteTextFile(dir, "mail.txt", text).c_str()));
    EXPECT_EQ(BlockText(aux.EmailTextBlock), text);
    EXPECT_EQ(aux.EmailTextBlock.Length, text.size());
    // A freshly loaded block has no spare room beyond the terminator.
    // MissingFileKeepsTranscriptText depends on this: length + 1 equal to the capacity is what
    // marks a text as complete.
    EXPECT_EQ(aux.EmailTextBlock.Capacity, text.size() + 1);
    EXPECT_STREQ(aux.EmailTextBlock.FileName, "mail.txt");

    // A stored (Windows) path: the name after the last backslash.
    ASSERT_TRUE(aux.LoadCoverPage((dir.Path() + "\\mail.txt").c_str()));
    EXPECT_STREQ(aux.CoverPageRtf.FileName, "mail.txt");

    // A null path empties the block and its file name. For the e-mail text this counts as a
    // failure, while LoadCoverPage below returns true for null and false for an empty path.
    EXPECT_FALSE(aux.LoadEmailText(nullptr));
    EXPECT_FALSE(aux.EmailTextBlock.Present());
    EXPECT_STREQ(aux.EmailTextBlock.FileName, "");

    EXPECT_TRUE(aux.LoadCoverPage(nullptr));
    EXPECT_FALSE(aux.CoverPageRtf.Present());
    // This text begins with a brace and fills its block, yet the empty path still clears it: the
    // rule that keeps a text applies to a named file that cannot be found.
    aux.CoverPageRtf.Assign("{x}", 3);
    EXPECT_FALSE(aux.LoadCoverPage(""));
    EXPECT_FALSE(aux.CoverPageRtf.Present());
}

// A missing file keeps a complete text read from a transcript (starts with
// "{" and fills its block); an incomplete one is emptied.
TEST(AuxDataLoad, MissingFileKeepsTranscriptText)
{
    qvtest::TempDir dir;
    const std::string missing = dir.Path() + "/gone.rtf";
    CTXAuxData aux;
    aux.CoverPageRtf.Assign("{\\rtf1 kept}", 12);
    aux.CoverPageRtf.FileName.Set("gone.rtf");
    // Returns true because a usable text is present, even though nothing was read from disk.
    EXPECT_TRUE(aux.LoadCoverPage(missing.c_str()));
    EXPECT_EQ(BlockText(aux.CoverPageRtf), "{\\rtf1 kept}");
    EXPECT_STREQ(aux.CoverPageRtf.FileName, "gone.rtf");

    aux.CoverPageRtf.Assign("not rtf", 7);
    EXPECT_FALSE(aux.LoadCoverPage(missing.c_str()));
    EXPECT_FALSE(aux.CoverPageRtf.Present());

    // Grown for output (capacity beyond length + 1): not a transcript's text.
    aux.ErrataSheetRtf.Assign("{x}", 3);
    // The text needs 4 bytes with its terminator; raising the capacity to 100 alone makes the
    // block count as incomplete, although it begins with a brace.
    aux.ErrataSheetRtf.Reserve(100);
    EXPECT_FALSE(aux.LoadErrataSheet(missing.c_str()));

    // The e-mail text need not begin with a brace.
    aux.EmailTextBlock.Assign("hello", 5);
    EXPECT_TRUE(aux.LoadEmailText(missing.c_str()));
    EXPECT_EQ(BlockText(aux.EmailTextBlock), "hello");
}

// ---- signature pictures -----------------------------------------------------

TEST(AuxDataPictures, SignatureDibDecodesOnceAndCaches)
{
    // 3 x 2: top row red, green, blue; bottom row white, black, grey.
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    CTXAuxData aux;
    aux.SigPictureCount = 1;
    aux.SigPictures[0].Data = txtest::MakeRgbTiff(3, 2, rgb);

    EXPECT_EQ(aux.GetSignatureDib(1), nullptr);  // index equal to the count
    EXPECT_EQ(aux.GetSignatureDib(-1), nullptr);
    const CGlobalBlock* dib = aux.GetSignatureDib(0);
    ASSERT_NE(dib, nullptr);
    TXDibHeader h;
    ASSERT_TRUE(GetDIBHeaderInfo(dib, h));
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 24);
    // Decoding also fills the three values of the picture entry: the size of the bitmap block in
    // bytes, its width and its height.
    EXPECT_EQ(aux.SigPictures[0].dwValue1, dib->Size());
    EXPECT_EQ(aux.SigPictures[0].dwValue2, 3u);
    EXPECT_EQ(aux.SigPictures[0].dwValue3, 2u);
    // Bottom-up rows of 12 bytes (9 padded to 4), pixels as B, G, R.
    ASSERT_EQ(dib->Size(), 40u + 2 * 12);
    // The pixels follow the 40-byte header directly, as a 24-bit bitmap has no colour table. The
    // first stored row is the bottom one; the top row starts at byte 12, after 9 bytes of pixels
    // and 3 of padding.
    const uint8_t* bits = dib->Data() + 40;
    const std::vector<uint8_t> bottom(bits, bits + 9), top(bits + 12, bits + 21);
    EXPECT_EQ(bottom, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 128, 128, 128}));
    EXPECT_EQ(top, (std::vector<uint8_t>{0, 0, 255, 0, 255, 0, 255, 0, 0}));

    aux.SigPictures[0].Data.assign(10, 0);  // no longer decodable: the cache answers
    // The same pointer comes back, so the block stays with the record and the caller must not
    // release it. Replacing Data alone does not refresh a picture that has already been decoded.
    EXPECT_EQ(aux.GetSignatureDib(0), dib);
}

TEST(AuxDataPictures, UndecodableSignatureGivesNull)
{
    CTXAuxData aux;
    aux.SigPictureCount = 2;
    // Begins like a little-endian TIFF but has only 7 bytes, one short of the 8-byte header, so
    // decoding fails after the signature has matched.
    aux.SigPictures[1].Data = {'I', 'I', 42, 0, 1, 2, 3};
    EXPECT_EQ(aux.GetSignatureDib(0), nullptr);  // no data
    EXPECT_EQ(aux.GetSignatureDib(1), nullptr);
    // A failed decode leaves the cache empty, so no partly built bitmap can be returned by a later
    // call.
    EXPECT_EQ(aux.SigPictures[1].hRenderCache, nullptr);
}

// An entry is identified by its kind and index together: five kinds with index 0 give five
// entries, and adding kind 1, index 0 again replaces its data.
TEST(AuxData, ObjectOwnersAndStoredCount)
{
    CTXAuxData aux;
    for (uint32_t kind = 1; kind <= 5; ++kind)
        aux.AddObject({uint8_t(kind)}, kind, 0);
    aux.AddObject({9, 9}, 1, 0);  // replaces
    EXPECT_EQ(aux.ObjectTable.size(), 5u);
    EXPECT_EQ(ObjectText(aux.FindObject(1, 0)), "\x09\x09");
    // The count does not look at ObjectTable, which holds five entries at this point.
    EXPECT_EQ(aux.CountStoredObjects(), 0u);
    // A cover page assigned with length 0 still counts as stored. With the stationery and one
    // signature picture that makes 3, and the picture counts by its data, since SigPictureCount is
    // still 0.
    aux.CoverPageRtf.Assign("", 0);
    aux.StationeryPicture->SetMemory("x", 1, 0);
    aux.SigPictures[0].Data = {1};
    EXPECT_EQ(aux.CountStoredObjects(), 3u);
    aux.ErrataSheetRtf.Assign("e", 1);
    aux.EmailTextBlock.Assign("m", 1);
    EXPECT_EQ(aux.CountStoredObjects(), 5u);
}
