/*
 * Checks how CPubTranscriptInfo carries a transcript's details between the auxiliary data of a
 * transcript file and the record a bundle keeps. Most tests fill one side, copy it through the
 * info object and look at the other side, including what the copy must leave alone. The remaining
 * ones cover the type texts and equality. Dates travel in two forms, a packed number and a
 * COleDateTime, and several checks depend on which of the two is used.
 */
#include "bundlebuild/pubtxinfo.h"

#include "bundle/bundleevents.h"
#include "bundle/bundlerecords.h"
#include "transcript/stream/auxdata.h"
#include "util/guid.h"

#include <gtest/gtest.h>

namespace {

using cui::CPubTranscriptInfo;

// Fills the fields with distinct values, so that a mix-up between two of them shows. In the flags,
// 0x001 is draft, 0x010 is signed and 0x200 is the defense as party; the date is given as day,
// month, year.
void FillAux(CTXAuxData& aux)
{
    aux.szTitle.Set("Deposition of Jane Doe");
    aux.szVolume.Set("II");
    aux.szFreeText.Set("A comment");
    aux.dwExtra1 = kPubTxTypeExpertWitness;
    aux.dwFlags = 0x001 | 0x010 | 0x200;
    aux.TxDate = CTXDate{17, 3, 2024};
    aux.TxTime = 0x0E1E;
    aux.szWitness.Set("Doe, Jane");
    aux.szExaminer.Set("A. Counsel");
    aux.szDefendant.Set("Acme Corp.");
    aux.szPlaintiff.Set("John Roe");
    aux.szCaseNumber.Set("2024-CV-0042");
    ParseGuid("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", aux.TxGuid);
}

TEST(PubTranscriptInfo, FilledFromAuxData)
{
    CTXAuxData aux;
    FillAux(aux);
    CPubTranscriptInfo info;
    // Both are set beforehand to show that filling from aux data clears them rather than leaving
    // them as they were.
    info.m_bMediaPresent = true;
    info.m_bReserved = true;
    info.SetFromAuxData(aux);

    EXPECT_EQ(info.GetTitle(), "Deposition of Jane Doe");
    EXPECT_EQ(info.GetVolume(), "II");
    EXPECT_EQ(info.GetComment(), "A comment");
    EXPECT_EQ(info.m_nType, kPubTxTypeExpertWitness);
    EXPECT_EQ(info.GetTypeText(), "expert witness");
    // The date is packed with the year from bit 16, the month from bit 8 and the day lowest: 17
    // March 2024 is 0x07E80311. Packed values therefore sort by date.
    EXPECT_EQ(info.m_dwDate, (2024u << 16) | (3u << 8) | 17u);
    EXPECT_EQ(info.m_wDateExtra, 0x0E1Eu);
    EXPECT_EQ(info.GetWitness(), "Doe, Jane");
    EXPECT_EQ(info.GetAttorney(), "A. Counsel");
    EXPECT_EQ(info.GetParty(), "Defense");
    EXPECT_EQ(info.GetDefendant(), "Acme Corp.");
    EXPECT_EQ(info.GetPlaintiff(), "John Roe");
    EXPECT_EQ(info.GetCaseNumber(), "2024-CV-0042");
    // The info object holds the GUID in lower case, while FormatGuid gives upper case, as the copy
    // back shows. Compare such texts without regard to case.
    EXPECT_EQ(info.GetGuid(), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_TRUE(info.m_bDraft);
    EXPECT_TRUE(info.m_bSigned);
    EXPECT_FALSE(info.m_bMediaPresent);
    EXPECT_FALSE(info.m_bReserved);
}

TEST(PubTranscriptInfo, PartyFromFlagBits)
{
    struct Case {
        uint32_t flags;
        const char* before;
        const char* after;
    };
    // 0x100 stands for the plaintiff and 0x200 for the defense. With both set, the plaintiff wins.
    const Case cases[] = {
        {0x100, "Defense", "Plaintiff"},
        {0x200, "Plaintiff", "Defense"},
        {0x300, "", "Plaintiff"},
        // Neither bit: the party the record had stays.
        {0x000, "Defense", "Defense"},
    };
    for (const Case& c : cases) {
        CTXAuxData aux;
        aux.dwFlags = c.flags;
        CPubTranscriptInfo info;
        info.SetParty(c.before);
        info.SetFromAuxData(aux);
        EXPECT_EQ(info.GetParty(), c.after) << c.flags;
    }
}

TEST(PubTranscriptInfo, CommentsAreCutTo1023)
{
    CTXAuxData aux;
    // The aux field itself holds 1023; a longer set comment is cut too.
    aux.szFreeText.Set(std::string(2000, 'c'));
    CPubTranscriptInfo info;
    info.SetFromAuxData(aux);
    EXPECT_EQ(info.GetComment().size(), 1023u);
    // This cut is made by SetComment itself, as no aux field is involved.
    info.SetComment(std::string(2000, 'd'));
    EXPECT_EQ(info.GetComment(), std::string(1023, 'd'));
}

TEST(PubTranscriptInfo, CopiedBackIntoAuxData)
{
    CTXAuxData source;
    FillAux(source);
    CPubTranscriptInfo info;
    info.SetFromAuxData(source);

    CTXAuxData aux;
    aux.dwFlags = 0x100 | 0x004;  // plaintiff and sealed
    info.SetParty("defense");     // any case
    info.CopyToAuxData(aux);
    EXPECT_STREQ(aux.szTitle.c_str(), "Deposition of Jane Doe");
    // Draft and signed come from the info object, and the party changes from 0x100 to 0x200. The
    // sealed bit 0x004 has no counterpart in the info object and must survive, which gives 0x215
    // in all.
    EXPECT_EQ(aux.dwFlags, 0x001u | 0x004u | 0x010u | 0x200u);
    EXPECT_EQ(aux.dwExtra1, uint32_t(kPubTxTypeExpertWitness));
    EXPECT_EQ(aux.TxDate.ToU32(), source.TxDate.ToU32());
    EXPECT_EQ(aux.TxTime, 0x0E1E);
    EXPECT_STREQ(aux.szExaminer.c_str(), "A. Counsel");
    EXPECT_EQ(FormatGuid(aux.TxGuid), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

    // Texts longer than their aux fields are cut, never overrun.
    info.SetVolume(std::string(80, 'v'));
    info.SetCaseNumber(std::string(80, 'n'));
    info.SetWitness(std::string(300, 'w'));
    info.SetTitle(std::string(400, 't'));
    info.CopyToAuxData(aux);
    // Of 80 characters, 30 stay in the volume and 32 in the case number; of 300, 127 stay in the
    // witness; of 400, 255 stay in the title.
    EXPECT_EQ(aux.szVolume.Length(), 30u);
    EXPECT_EQ(aux.szCaseNumber.Length(), 32u);
    EXPECT_EQ(aux.szWitness.Length(), 127u);
    EXPECT_EQ(aux.szTitle.Length(), 255u);
}

TEST(PubTranscriptInfo, UnsignedClearsTheSignatureCounts)
{
    CTXAuxData aux;
    aux.dwFlags = 0x010;
    aux.SignatureCount = 2;
    aux.SigPictureCount = 1;
    CPubTranscriptInfo info;
    // The third argument is the signed flag. While it is true the count of 2 stays; once it is
    // false, the copy clears bit 0x010 and both counts.
    info.SetFlags(false, false, true, false);
    info.CopyToAuxData(aux);
    EXPECT_EQ(aux.SignatureCount, 2);
    info.SetFlags(false, false, false, false);
    info.CopyToAuxData(aux);
    EXPECT_EQ(aux.dwFlags & 0x010, 0u);
    EXPECT_EQ(aux.SignatureCount, 0);
    EXPECT_EQ(aux.SigPictureCount, 0);
}

TEST(PubTranscriptInfo, TextThatIsNoGuidLeavesTheAuxGuid)
{
    CTXAuxData aux;
    FillAux(aux);
    const GUID before = aux.TxGuid;
    CPubTranscriptInfo info;
    // Besides the empty and the plainly wrong text, there is one of the right length with plus
    // signs for the dashes, and one whose last character is not a hex digit.
    for (const char* text : {"", "not a guid", "0A1B2C3D+4E5F+6071+8293+A4B5C6D7E8F9",
                             "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FZ"}) {
        info.SetGuid(text);
        info.CopyToAuxData(aux);
        // The same aux data is used throughout, so a wrongly accepted text would show here at
        // once.
        EXPECT_EQ(FormatGuid(aux.TxGuid), FormatGuid(before)) << text;
    }
}

TEST(PubTranscriptInfo, BundleRecordRoundTrip)
{
    CPubBundleTranscript record;
    record.strName = "Hearing";
    record.strGuid = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    record.date = COleDateTime(2023, 11, 5, 15, 30, 0);
    record.bIsDraft = true;
    record.bIsSigned = false;
    record.bIsMediaPresent = true;
    record.nPID = 7;

    CPubTranscriptInfo info;
    info.m_bReserved = true;
    info.SetFromBundleRecord(record);
    EXPECT_EQ(info.GetTitle(), "Hearing");
    // Only the day is packed, 0x07E70B05 for 5 November 2023; the time 15:30 lives on in m_date
    // alone.
    EXPECT_EQ(info.m_dwDate, (2023u << 16) | (11u << 8) | 5u);
    EXPECT_TRUE(info.m_date == record.date);
    EXPECT_TRUE(info.m_bDraft);
    EXPECT_TRUE(info.m_bMediaPresent);
    EXPECT_FALSE(info.m_bReserved);
    // Set by hand to show that the copy writes the type into the record as text, not as a number.
    info.m_nType = kPubTxTypeCourt;

    // Into a new record: the date at midnight, order number 0.
    CPubBundleTranscript copy;
    copy.nPID = 9;
    info.CopyToBundleRecord(copy, false, true);
    EXPECT_EQ(copy.nPID, 0);
    EXPECT_EQ(copy.strType, "court transcript");
    EXPECT_EQ(copy.strName, "Hearing");
    EXPECT_EQ(copy.strGuid, record.strGuid);
    EXPECT_TRUE(copy.bIsDraft);
    EXPECT_TRUE(copy.bIsMediaPresent);
    EXPECT_EQ(copy.date.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(copy.date == COleDateTime(2023, 11, 5, 0, 0, 0));

    // Not a new record: the order number stays.
    CPubBundleTranscript kept;
    kept.nPID = 9;
    info.CopyToBundleRecord(kept, false);
    EXPECT_EQ(kept.nPID, 9);

    // A packed date that is no date gives an invalid record date.
    info.m_dwDate = (2023u << 16) | (0u << 8) | 5u;
    // m_date still holds the valid date of the first record, so the invalid result shows that the
    // record's date is built from the packed value.
    info.CopyToBundleRecord(copy, false);
    EXPECT_EQ(copy.date.GetStatus(), COleDateTime::invalid);

    // A record without a valid date gives no packed date.
    record.date.SetStatus(COleDateTime::null);
    info.SetFromBundleRecord(record);
    // The packed date was nonzero before this call, so 0 means it was reset and not merely left
    // alone.
    EXPECT_EQ(info.m_dwDate, 0u);
}

TEST(PubTranscriptInfo, TypeTexts)
{
    // Types outside 1 to 4, negative ones included, give an empty text.
    const std::pair<int32_t, const char*> cases[] = {{0, ""},
                                                     {1, "fact witness"},
                                                     {2, "court transcript"},
                                                     {3, "expert witness"},
                                                     {4, "other"},
                                                     {5, ""},
                                                     {-1, ""}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(CPubTranscriptInfo::TypeText(type), text) << type;
}

TEST(PubTranscriptInfo, Equality)
{
    CTXAuxData aux;
    FillAux(aux);
    CPubTranscriptInfo a;
    a.SetFromAuxData(aux);
    CPubTranscriptInfo b = a;
    EXPECT_TRUE(a == b);

    b.SetTitle("deposition of jane doe");
    EXPECT_FALSE(a == b) << "titles are compared with regard to case";
    // b is made equal to a again before each change, so each check rests on a single difference.
    b = a;
    b.m_bReserved = true;
    EXPECT_FALSE(a == b);
    b = a;
    b.m_wDateExtra = 0xFFFF;
    EXPECT_FALSE(a == b);

    // Record dates: two null dates are equal, two invalid ones are not.
    b = a;
    a.m_date.SetStatus(COleDateTime::null);
    // b gets a real date before it is set to null, which shows that the stored value does not
    // count once both dates are null.
    b.m_date = COleDateTime(2000, 1, 1, 0, 0, 0);
    b.m_date.SetStatus(COleDateTime::null);
    EXPECT_TRUE(a == b);
    a.m_date.SetStatus(COleDateTime::invalid);
    b.m_date = a.m_date;
    // b's date is a plain copy of a's, yet the objects differ. An object with an invalid date is
    // therefore not even equal to its own copy, which matters to code that uses == to detect
    // changes.
    EXPECT_FALSE(a == b);
}

}  // namespace
