#include "bundlebuild/sigverify.h"
#include "bundlebuild/tests/testcertifier.h"

#include "transcript/auxdata.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

double OleNow()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

CDrxCertifyRequest SampleRequest()
{
    CDrxCertifyRequest r;
    r.signerId = "R-17";
    r.fullName = "Ann Reporter";
    r.locality = "Springfield";
    r.commission = "C-9921";
    r.recipients = "Counsel for the Plaintiff\r\nThe Court";
    r.guid = "6B29FC40-CA47-1067-B31D-00DD010662DA";
    r.title = "Deposition of A. Witness";
    r.signedAt = OleNow();
    r.pageCount = 12;
    for (size_t i = 0; i < kTranscriptSha1Size; ++i)
        r.textDigest[i] = static_cast<uint8_t>(i * 13);
    return r;
}

// The clock and the zone's name: 12-hour clock, "12" after midnight and
// noon, a leading zero below ten minutes, AM below noon.
TEST(SignatureTime, TwelveHourClockWithTheZone)
{
    struct Case {
        int hour, minute;
        const char* zone;
        const char* text;
    } cases[] = {
        {14, 5, "EST", "3/7/2006 at 2:05PM EST"},
        {0, 30, "CET", "3/7/2006 at 12:30AM CET"},
        {12, 0, "", "3/7/2006 at 12:00PM "},
        {11, 59, "GMT", "3/7/2006 at 11:59AM GMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::tm local {};
        local.tm_year = 106;
        local.tm_mon = 2;
        local.tm_mday = 7;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        EXPECT_EQ(FormatSignatureTime(local, c.zone), c.text);
    }
    // The stored time is UTC: 00:30 on 1 January 2024 in a zone one hour
    // ahead is 1:30 AM.
    setenv("TZ", "XYZ-1", 1);
    tzset();
    EXPECT_EQ(FormatSignatureTime(45292.0 + 0.5 / 24.0), "1/1/2024 at 1:30AM XYZ");
    unsetenv("TZ");
    tzset();
}

// A signed record checked against the transcript and the certifiers: each
// way it can go wrong has its own outcome.
TEST(SignedRecord, OutcomesOfTheCheck)
{
    qvtest::TestCertifier certifier;
    ASSERT_TRUE(certifier.Ok()) << "the openssl tool is needed";
    using Signer = qvtest::TestCertifier::Signer;
    const CDrxCertifyRequest signedOne = SampleRequest();
    const std::string record = BuildSignedRecord(signedOne);

    struct Case {
        const char* name;
        Signer signer;
        std::function<void(CDrxCertifyRequest&)> change;
        SignatureCheck expected;
    } cases[] = {
        {"good signature", Signer::Issued, nullptr, SignatureCheck::Verified},
        {"tampered transcript", Signer::Issued, [](CDrxCertifyRequest& r) { r.textDigest[3] ^= 1; },
         SignatureCheck::TranscriptChanged},
        {"a page added", Signer::Issued, [](CDrxCertifyRequest& r) { r.pageCount++; },
         SignatureCheck::DetailsChanged},
        {"recipients widened", Signer::Issued, [](CDrxCertifyRequest& r) { r.recipients.clear(); },
         SignatureCheck::DetailsChanged},
        {"missing certificate", Signer::IssuedWithoutCertificate, nullptr, SignatureCheck::CertificateMissing},
        {"self-issued certificate", Signer::Stranger, nullptr, SignatureCheck::CertificateUntrusted},
        {"no signed record", Signer::Issued,
         [](CDrxCertifyRequest& r) { r.signedRecord.assign(48, 7); }, SignatureCheck::NotCertified},
        {"damaged signature", Signer::Issued,
         [](CDrxCertifyRequest& r) { r.signedRecord[r.signedRecord.size() - 3] ^= 0x40; },
         SignatureCheck::SignatureDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrxCertifyRequest request = signedOne;
        request.signedRecord = certifier.Sign(record, c.signer);
        ASSERT_FALSE(request.signedRecord.empty());
        if (c.change)
            c.change(request);
        const CDrxCertifyReply reply = CheckSignedRecord(request, certifier.TrustFile());
        EXPECT_EQ(reply.outcome, c.expected) << reply.detail;
        if (c.expected == SignatureCheck::Verified) {
            EXPECT_EQ(reply.fullName, "Ann Reporter");  // from the certificate
        }
    }
}

// Without the certifiers' certificates nothing verifies, and the reason
// names the file.
TEST(SignedRecord, NoTrustFileTrustsNothing)
{
    qvtest::TestCertifier certifier;
    ASSERT_TRUE(certifier.Ok());
    CDrxCertifyRequest request = SampleRequest();
    request.signedRecord = certifier.Sign(BuildSignedRecord(request));
    const CDrxCertifyReply reply = CheckSignedRecord(request, "/nonexistent/certifiers.pem");
    EXPECT_EQ(reply.outcome, SignatureCheck::CertificateUntrusted);
    EXPECT_NE(reply.detail.find("/nonexistent/certifiers.pem"), std::string::npos);
}

// The record escapes line ends, so a recipients text cannot forge a field.
TEST(SignedRecord, LineEndsInTextsCannotAddFields)
{
    CDrxCertifyRequest a = SampleRequest();
    a.recipients = "X\ntext-sha1=00";
    const std::string record = BuildSignedRecord(a);
    EXPECT_NE(record.find("recipients=X\\ntext-sha1=00\n"), std::string::npos);
    EXPECT_EQ(record.find("\ntext-sha1=00\n"), std::string::npos);
}

// The certificate page: the notary record, else the transcript's signature
// page, else the signature's own page; never past the last page.
TEST(CertificatePage, WhereItIs)
{
    CTXAuxData aux;
    aux.SignatureCount = 2;
    aux.Signatures[1].Page = 7;
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(7, 0, 0));
    EXPECT_EQ(CertificatePagePoint(aux, 0, 10), CTranscriptPoint(9, 0, 0));  // nothing stored: the last page
    aux.wExtraIndex = 4;
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(4, 0, 0));
    CTXExtraItem item;
    item.dwValue1 = 3;
    item.dwValue2 = (uint32_t(12) << 16) | 5;  // column 12, line 5
    item.Text = "seal";
    aux.ExtraItems.push_back(item);
    EXPECT_EQ(CertificatePagePoint(aux, 0, 10), CTranscriptPoint(3, 5, 12));
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(4, 0, 0));  // no record of its own
    aux.wExtraIndex = 40;
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(9, 0, 0));
    const TXNotaryRecord notary = GetNotaryRecord(aux, 0);
    EXPECT_TRUE(notary.present);
    EXPECT_EQ(notary.seal, "seal");
}

// Seal digests are SHA-1 in upper-case hexadecimal (FIPS 180 "abc").
TEST(SignedRecord, SealDigestIsUpperCaseSha1)
{
    EXPECT_EQ(Sha1Hex("abc", 3), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

}  // namespace
