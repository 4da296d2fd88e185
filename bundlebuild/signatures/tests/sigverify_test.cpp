#include "bundlebuild/signatures/sigverify.h"
#include "bundlebuild/signatures/tests/testcertifier.h"
#include "platform/http/tests/httpstandin.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "util/oledate.h"

#include "transcript/stream/auxdata.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The present moment as an OLE date in UTC. 25569 is the day number of 1 January 1970 counted from
// 30 December 1899, and the division by 86400.0 keeps the time of day as a fraction: 43200 seconds
// past midnight add 0.5.
double OleNow()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return 25569.0 + static_cast<double>(seconds) / 86400.0;
}

// A request with no signed record yet, since each test signs its own. The record text is made from
// these fields, so a test that compares must start from one copy: a second call may carry a later
// signing time. The line end in the recipients sends the escaping through every signing test.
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
    // The signer's certificate is judged at the time of signing, so this must fall within the
    // validity of the certificate that the test certifier issues. A fixed old date would turn the
    // good case into an untrusted one.
    r.signedAt = OleNow();
    r.pageCount = 12;
    // Gives the bytes 0, 13, 26 up to 19 * 13 = 247. None wraps past 255 and all differ, so a
    // digest with bytes swapped or dropped could not pass for this one.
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
        // std::tm counts years from 1900 and months from 0, so 106 and 2 stand for March 2006.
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
    // The C library rereads TZ here. POSIX zone strings give the offset to be added to local time
    // to reach UTC, so "XYZ-1" lies one hour ahead of UTC, not behind it.
    tzset();
    // 45292 is 1 January 2024 as an OLE date and 0.5 / 24.0 adds half an hour, so 00:30 UTC
    // becomes 1:30 in the zone. The hour has no leading zero, the minutes would.
    EXPECT_EQ(FormatSignatureTime(45292.0 + 0.5 / 24.0), "1/1/2024 at 1:30AM XYZ");
    unsetenv("TZ");
    // Without this second call the library could keep the XYZ zone after the variable is gone, and
    // later tests would format their times with it.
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
    // Built once from the unaltered request. The certifier signs this text in every case, while
    // the check makes its own text from the altered request, and the difference between the two is
    // what the changed cases rely on.
    const std::string record = BuildSignedRecord(signedOne);

    // A change runs after the signing and touches either the transcript's side (digest byte 3 goes
    // from 39 to 38, the pages from 12 to 13) or the block itself. Forty-eight bytes of 7 do not
    // begin with the DER sequence tag 0x30, so they are no signed record. The bit flipped three
    // bytes before the end leaves the structure readable but falsifies the signature, hence a
    // damaged and not an uncertified outcome.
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
        // A fresh copy for each case, so that one case's change does not carry over into the next.
        CDrxCertifyRequest request = signedOne;
        request.signedRecord = certifier.Sign(record, c.signer);
        // Has to come before the change: the damaging one indexes size() - 3, which would wrap
        // round to a huge index on an empty block.
        ASSERT_FALSE(request.signedRecord.empty());
        // An empty std::function tests false, and calling it would throw, so the cases without a
        // change skip the call.
        if (c.change)
            c.change(request);
        const CDrxCertifyReply reply = CheckSignedRecord(request, certifier.TrustFile());
        EXPECT_EQ(reply.outcome, c.expected) << reply.detail;
        // The signer's name is compared for the verified case alone; for the others the test makes
        // no promise about it.
        if (c.expected == SignatureCheck::Verified) {
            EXPECT_EQ(reply.fullName, "Ann Reporter");  // from the certificate
        }
    }
}

// Without the certifiers' certificates nothing verifies, and the reason
// names the file; a block that fails before its certificate is looked at
// keeps its own outcome.
TEST(SignedRecord, NoTrustFileTrustsNothing)
{
    qvtest::TestCertifier certifier;
    ASSERT_TRUE(certifier.Ok());
    qvtest::TempDir dir("notrust-");
    // This file exists and can be read but holds no certificate. It must give the same outcome as
    // a missing one, so opening the file is not enough to count as having certifiers.
    const std::string garbage = dir.Path() + "/certifiers.pem";
    qvtest::WriteText(garbage, "no certificate here\n");
    using Signer = qvtest::TestCertifier::Signer;
    const CDrxCertifyRequest signedOne = SampleRequest();
    // The first three rows carry a good record, so the check gets as far as the certifiers and
    // stops there. The last three fail earlier, and naming a missing trust file shows that the
    // earlier outcome is not replaced by NoCertifiers.
    struct Case {
        const char* name;
        std::string trustFile;
        Signer signer;
        std::function<void(CDrxCertifyRequest&)> change;
        SignatureCheck expected;
    } cases[] = {
        {"missing file", "/nonexistent/certifiers.pem", Signer::Issued, nullptr, SignatureCheck::NoCertifiers},
        {"file without certificates", garbage, Signer::Issued, nullptr, SignatureCheck::NoCertifiers},
        {"no file named", "", Signer::Issued, nullptr, SignatureCheck::NoCertifiers},
        {"no signed record", "/nonexistent/certifiers.pem", Signer::Issued,
         [](CDrxCertifyRequest& r) { r.signedRecord.assign(48, 7); }, SignatureCheck::NotCertified},
        {"damaged signature", "/nonexistent/certifiers.pem", Signer::Issued,
         [](CDrxCertifyRequest& r) { r.signedRecord[r.signedRecord.size() - 3] ^= 0x40; },
         SignatureCheck::SignatureDamaged},
        {"missing certificate", "/nonexistent/certifiers.pem", Signer::IssuedWithoutCertificate, nullptr,
         SignatureCheck::CertificateMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDrxCertifyRequest request = signedOne;
        // The record is built from the request before its data block is filled and before any
        // change, so the signed text matches the request in the rows that only lack certifiers.
        request.signedRecord = certifier.Sign(BuildSignedRecord(request), c.signer);
        ASSERT_FALSE(request.signedRecord.empty());
        if (c.change)
            c.change(request);
        const CDrxCertifyReply reply = CheckSignedRecord(request, c.trustFile);
        EXPECT_EQ(reply.outcome, c.expected) << reply.detail;
        if (c.expected == SignatureCheck::NoCertifiers) {
            // The path must stand in the detail directly followed by a full stop, so rewording
            // that message can break this line even when the outcome is right.
            EXPECT_NE(reply.detail.find(c.trustFile + "."), std::string::npos) << reply.detail;
        }
    }
}

// The record escapes line ends, so a recipients text cannot forge a field.
TEST(SignedRecord, LineEndsInTextsCannotAddFields)
{
    CDrxCertifyRequest a = SampleRequest();
    // Written out unescaped, this would put a line of its own into the record that reads like a
    // digest field.
    a.recipients = "X\ntext-sha1=00";
    const std::string record = BuildSignedRecord(a);
    // In the source "\\n" is a backslash and the letter n, the escaped form, while the last "\n"
    // is the real line end that closes the field. The whole text therefore stays on one line.
    EXPECT_NE(record.find("recipients=X\\ntext-sha1=00\n"), std::string::npos);
    EXPECT_EQ(record.find("\ntext-sha1=00\n"), std::string::npos);
}

// The certificate page: the notary record, else the transcript's signature
// page, else the signature's own page; never past the last page.
TEST(CertificatePage, WhereItIs)
{
    // One object is built up step by step, and each expectation depends on what was stored before
    // it, so the lines cannot be reordered. Pages count from 0: with 10 pages the last one is 9.
    CTXAuxData aux;
    aux.SignatureCount = 2;
    aux.Signatures[1].Page = 7;
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(7, 0, 0));
    EXPECT_EQ(CertificatePagePoint(aux, 0, 10), CTranscriptPoint(9, 0, 0));  // nothing stored: the last page
    aux.wExtraIndex = 4;
    // The transcript's signature page now wins over the signature's own page 7.
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(4, 0, 0));
    CTXExtraItem item;
    item.dwValue1 = 3;
    // The high 16 bits hold the column and the low 16 bits the line: (12 << 16) | 5 is 786437.
    // CTranscriptPoint takes page, line, column, so the point expected below reads 3, 5, 12.
    item.dwValue2 = (uint32_t(12) << 16) | 5;  // column 12, line 5
    item.Text = "seal";
    // A record belongs to the signature with the same index. This first entry serves signature 0,
    // and signature 1 still falls back to the transcript's page 4.
    aux.ExtraItems.push_back(item);
    EXPECT_EQ(CertificatePagePoint(aux, 0, 10), CTranscriptPoint(3, 5, 12));
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(4, 0, 0));  // no record of its own
    aux.wExtraIndex = 40;
    // Page 40 does not exist among 10 pages, so the result is held at 9; the lookup does not go on
    // to the signature's own page 7, which would have fitted.
    EXPECT_EQ(CertificatePagePoint(aux, 1, 10), CTranscriptPoint(9, 0, 0));
    const TXNotaryRecord notary = GetNotaryRecord(aux, 0);
    EXPECT_TRUE(notary.present);
    EXPECT_EQ(notary.seal, "seal");
}

// Seal digests are SHA-1 in upper-case hexadecimal (FIPS 180 "abc").
TEST(SignedRecord, SealDigestIsUpperCaseSha1)
{
    // The length 3 leaves out the literal's terminating zero, which would change the digest.
    EXPECT_EQ(Sha1Hex("abc", 3), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

}  // namespace

// ---- the certification web service over HTTP ------------------------------------

namespace {

// A request whose values test the form. The signing time stays 0.0, so two calls give the same
// form text and a sent body can be compared with a newly built one. Vendor and application are set
// so that their absence from the validation form means something, and the full name is left empty
// to show that the field is still sent.
CDrxCertifyRequest ServiceRequest()
{
    CDrxCertifyRequest request;
    request.vendor = 7;
    request.application = 9;
    request.signerId = "R-1234";
    request.locality = "Cook County, IL";
    request.commission = "A&B=1";
    request.recipients = "Counsel for the Plaintiff";
    request.guid = "{00000000-0000-0000-0000-000000000000}";
    request.title = "Smith v. Jones";
    request.pageCount = 12;
    // 0x0A shows that a leading zero is kept and 0xFF that the digits are upper-case; the other 18
    // bytes stay zero and must still be written out.
    request.textDigest[0] = 0x0A;
    request.textDigest[1] = 0xFF;
    request.signedRecord = {0x0A, 0xFF, 0x00};
    return request;
}

// The stand-in of the service: records what it is sent, answers with reply.
struct Service {
    // The handler outlives this constructor's arguments, so it takes the reply and the status by
    // value. It gives the same answer to every request, whatever the path or body.
    explicit Service(std::string reply, int status = 200)
        : server([this, reply, status](const httptest::Request&) {
              httptest::Response response;
              response.status = status;
              response.reason = status == 200 ? "OK" : "Error";
              response.body = reply;
              return response;
          })
    {
    }
    httptest::CHttpStandIn server;
};

// Sends the request to the stand-in and waits for the answer.
bool Certify(CDrxCertify& client, Service& service, const CDrxCertifyRequest& request, CDrxCertifyReply& reply)
{
    // The empty path selects the service's default application path, which the tests then look for
    // in the recorded target.
    if (!client.Connect("http://" + service.server.Server(), ""))
        return false;
    if (!client.SendRequest(request))
        return false;
    // Waits at most 100 times 100 milliseconds, about ten seconds, so a silent service cannot hang
    // the run. Running out is not reported here; GetResult is asked either way and decides.
    for (int i = 0; i < 100 && !client.WaitForReply(100); ++i) {
    }
    return client.GetResult(reply);
}

}  // namespace

TEST(CertificationForm, FieldsInOrderAndEscaped)
{
    CDrxCertifyRequest request = ServiceRequest();
    const std::string body = CDrxCertify::BuildValidateBody(request, false);
    // rfind with position 0 can match only at the start, so a result of 0 means that the body
    // begins with this text. It stops at the time stamp. The GUID has lost its braces, and "A&B=1"
    // has become A%26B%3D1.
    EXPECT_EQ(body.rfind("&Signer=R-1234&FullName=&Locality=Cook%20County%2C%20IL&DERODNum=A%26B%3D1"
                         "&Recipient=Counsel%20for%20the%20Plaintiff&Pages=12"
                         "&Guid=00000000-0000-0000-0000-000000000000&Title=Smith%20v.%20Jones&TimeStamp=",
                         0),
              0u)
        << body;
    EXPECT_EQ(body.find("VendorID"), std::string::npos);
    EXPECT_EQ(body.find("AppID"), std::string::npos);
    EXPECT_NE(body.find("&Hash=0AFF000000000000000000000000000000000000&Record=0AFF00"), std::string::npos);
    // The expected text is 14 characters long, 8 for "&Record=" and 6 hex digits, so this proves
    // that the record is the last field.
    EXPECT_EQ(body.substr(body.size() - 14), "&Record=0AFF00");

    request.signPage = 3;
    request.signLine = 4;
    request.signColumn = 5;
    request.sealDigest = std::string(40, 'A');
    // The position form drops the page count and puts the position and the seal digest between the
    // title and the time stamp.
    const std::string withPosition = CDrxCertify::BuildValidateBody(request, true);
    EXPECT_EQ(withPosition.find("&Pages="), std::string::npos);
    EXPECT_NE(withPosition.find("&Title=Smith%20v.%20Jones&SignPage=3&SignLine=4&SignColumn=5&ImageHash=" +
                                std::string(40, 'A') + "&TimeStamp="),
              std::string::npos);
    // A value cannot add a field of its own.
    request.title = "x&Signer=forged";
    // The title goes out as x%26Signer%3Dforged. The search includes the forged value because the
    // form has a genuine Signer field.
    EXPECT_EQ(CDrxCertify::BuildValidateBody(request, false).find("&Signer=forged"), std::string::npos);
}

TEST(CertificationForm, Replies)
{
    // An empty expected text means that the reply counts as valid. An error element that lacks its
    // fields gets version 1.0, while a text with neither known element leaves the version empty,
    // which tells a broken answer from a foreign page.
    struct Row {
        const char* name;
        const char* text;
        std::string expectText;
        std::string expectVersion;
    } rows[] = {
        {"ok in any case", "<DrxValidate><Version>2.0</Version><Signer>R-1</Signer><Return>ok</Return></DrxValidate>",
         "", "2.0"},
        {"refused", "<DrxValidate><Version>2.0</Version><Signer>R-1</Signer><Return>Revoked</Return></DrxValidate>",
         "Validation Error:  Revoked", "2.0"},
        {"no signer", "<DrxValidate><Version>2.0</Version><Return>OK</Return></DrxValidate>",
         "Parse Error:  Invalid Data.", "2.0"},
        {"empty signer counts as missing",
         "<DrxValidate><Version>2.0</Version><Signer></Signer><Return>OK</Return></DrxValidate>",
         "Parse Error:  Invalid Data.", "2.0"},
        {"service error", "<DrxError><Version>1.2</Version><Text>Unknown record</Text><Code>-7x</Code></DrxError>",
         "Unknown record", "1.2"},
        {"service error incomplete", "<DrxError><Text>Busy</Text></DrxError>", "Parse Error:  Invalid Data.", "1.0"},
        {"a proxy's page", "<html><body>Welcome</body></html>", "Parse Error:  No Data.", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SValidateReply reply;
        CDrxCertify::ParseValidateReply(row.text, reply);
        EXPECT_EQ(reply.Text, row.expectText);
        EXPECT_EQ(reply.Version, row.expectVersion);
    }
    SValidateReply error;
    CDrxCertify::ParseValidateReply(
        "<DrxError><Version>1.2</Version><Text>Unknown record</Text><Code>-7x</Code></DrxError>", error);
    // The code "-7x" gives -7: the number is read up to the first character that does not belong
    // to it, and the rest is ignored.
    EXPECT_EQ(error.Code, -7);
}

// The client through the service over HTTP: a valid record, a refused
// one, an error status and an address of another scheme.
TEST(CertificationService, OverHttp)
{
    qvtest::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    {
        Service service("<DrxValidate><Version>2.0</Version><Signer>R-1234</Signer><FullName>Ann Reporter"
                        "</FullName><Return>OK</Return></DrxValidate>");
        CDrxCertify client("");
        CDrxCertifyReply reply;
        EXPECT_TRUE(Certify(client, service, ServiceRequest(), reply)) << client.GetLastError();
        EXPECT_EQ(reply.outcome, SignatureCheck::Verified);
        EXPECT_EQ(reply.fullName, "Ann Reporter");
        const auto seen = service.server.Requests();
        // Exactly one request may arrive; the assertion also guards the seen[0] below.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].target, "/signatures/api/trancert.dll?ValidateHash");
        EXPECT_EQ(seen[0].body, CDrxCertify::BuildValidateBody(ServiceRequest(), false));
        EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0");
    }
    {
        Service service("<DrxValidate><Version>2.0</Version><Signer>R-1234</Signer><Return>Revoked</Return>"
                        "</DrxValidate>");
        // The helper takes the base class, so the virtual query word alone turns the same calls
        // into "?ValidateHash2" here.
        CDrxCertifyX client("");
        CDrxCertifyReply reply;
        EXPECT_FALSE(Certify(client, service, ServiceRequest(), reply));
        EXPECT_EQ(client.GetLastError(), "Validation Error:  Revoked");
        EXPECT_EQ(service.server.Requests().at(0).target, "/signatures/api/trancert.dll?ValidateHash2");
    }
    {
        Service service("oops", 500);
        CDrxCertify client("");
        CDrxCertifyReply reply;
        EXPECT_FALSE(Certify(client, service, ServiceRequest(), reply));
        // For an error status the client reports the status's own text, and the body "oops" does
        // not appear in it.
        EXPECT_EQ(client.GetLastError(),
                  "The server encountered an unexpected condition that prevented it from fulfilling the request.");
    }
    CDrxCertify client("");
    EXPECT_FALSE(client.Connect("ftp://certify.example.org", ""));
    EXPECT_NE(client.GetLastError().find("not an http or https address"), std::string::npos);
    EXPECT_TRUE(client.Connect("bad host.example.org", ""));  // a host is checked when sent
    // Connect accepted the host with a space in it, so the failure shows up only when the request
    // is built; the prefix checked next names that step.
    EXPECT_FALSE(client.SendRequest(ServiceRequest()));
    EXPECT_EQ(client.GetLastError().rfind("CDrxHttp::BuildRequest:  ", 0), 0u);
    EXPECT_TRUE(client.Connect("https://certify.example.org:8443/", ""));  // a slash after the host is no path

    // A path typed into SignServer is refused before anything is sent, with
    // the setting it belongs in.
    for (const char* server : {"certify.example.org/signatures/api/trancert.dll", "https://certify.example.org/x",
                               "http://127.0.0.1:8080/signatures", "file.example.org/../x"}) {
        SCOPED_TRACE(server);
        // A new client for each address, so an error text left by the previous refusal cannot
        // satisfy the checks.
        CDrxCertify refused("");
        EXPECT_FALSE(refused.Connect(server, ""));
        const std::string& error = refused.GetLastError();
        EXPECT_NE(error.find(std::string("SignServer holds \"") + server + "\""), std::string::npos) << error;
        EXPECT_NE(error.find("the path belongs in the setting SignAppPath"), std::string::npos) << error;
    }
}

// ---- notarisation -----------------------------------------------------------------

namespace {

// A notary form whose values test the escaping: the password would add a field of its own if "&"
// and "=" went out as they are. The GUID stays zero. The position is filled in for both clients,
// though the plain form has to leave it out.
SNotarizeRequest NotaryRequest()
{
    SNotarizeRequest r;
    r.VendorID = 7;
    r.AppID = 9;
    r.BillingCode = "B 12";
    r.User = "ann";
    r.Pass = "p&ss=1";
    r.Signer = "R-1234";
    r.Recipient = "";
    r.Pages = 12;
    r.Title = "Smith v. Jones";
    r.SignPage = 3;
    r.SignLine = 4;
    r.SignColumn = 5;
    r.Hash = {0x0A, 0xFF, 0x00};
    return r;
}

}  // namespace

// The two notary forms word for word: the plain one starts bare, the
// position form with "?" and without Pages, its position last; an empty
// text leaves nothing after "="; a zero GUID in full; bytes in upper-case
// hexadecimal; a value cannot add a field.
TEST(NotaryForm, BothFormsWordForWord)
{
    const std::string common = "&AppID=9&BillingCode=B%2012&User=ann&Pass=p%26ss%3D1&Signer=R-1234&Recipient=";
    const std::string guid = "&Guid=00000000-0000-0000-0000-000000000000&Title=Smith%20v.%20Jones";
    struct Row {
        const char* name;
        std::unique_ptr<CDrxCertify> client;
        std::string query;
        std::string body;
    };
    // The rows hold a unique_ptr and cannot be copied, and a vector's initializer list copies its
    // elements, so they are moved in one at a time.
    std::vector<Row> rows;
    rows.push_back({"plain", std::make_unique<CDrxCertify>(""), "?NotarizeHash",
                    "VendorID=7" + common + "&Pages=12" + guid + "&Hash=0AFF00"});
    rows.push_back({"with position", std::make_unique<CDrxCertifyX>(""), "?NotarizeHash2",
                    "?VendorID=7" + common + guid + "&Hash=0AFF00&SignPage=3&SignLine=4&SignColumn=5"});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.client->BuildNotarizeRequest(NotaryRequest());
        EXPECT_EQ(row.client->GetRequestQuery(), row.query);
        EXPECT_EQ(row.client->GetRequestBody(), row.body);
        // A second request through the same client: the new query and body must replace the first
        // ones, not be added to them.
        SNotarizeRequest odd = NotaryRequest();
        odd.Hash.clear();
        odd.Title = "x&Pages=99";
        ASSERT_TRUE(ParseGuid("6b29fc40-ca47-1067-b31d-00dd010662da", odd.Guid));
        row.client->BuildNotarizeRequest(odd);
        // Refers to the string kept in the client, so it is taken after the rebuild; another
        // BuildNotarizeRequest would change the text behind it.
        const std::string& body = row.client->GetRequestBody();
        EXPECT_NE(body.find("&Guid=6B29FC40-CA47-1067-B31D-00DD010662DA&"), std::string::npos) << body;
        // No bytes: nothing after "=".
        const bool hashEmpty = body.find("&Hash=&SignPage=") != std::string::npos ||
                               body.compare(body.size() - 6, 6, "&Hash=") == 0;
        // Two shapes are accepted because the hash ends the plain form, where the last 6
        // characters must be "&Hash=", but is followed by the sign position in the other.
        EXPECT_TRUE(hashEmpty) << body;
        // The title's "&" goes out as %26. The plain form's genuine field reads "&Pages=12", so it
        // does not match this search.
        EXPECT_EQ(body.find("&Pages=99"), std::string::npos) << body;
    }
}

// The notary replies of both clients: a record, its date in the user's
// order, Base64 fields, the picture only for the position client, the
// versions an unreadable record gets, the error element and no data.
TEST(NotaryReply, RecordsErrorsAndMissingFields)
{
    SetOleDateOrder(OleDateOrder::DayMonthYear);
    // The destructor puts the date order back however the test is left, even by a failed assertion
    // that returns early.
    struct ResetOrder {
        ~ResetOrder() { SetOleDateOrder(std::nullopt); }
    } reset;
    // With the day first, 3/4/2024 is 3 April, which tells the two date orders apart. The Base64
    // text AAr/AA== stands for the bytes 00 0A FF 00, whose zeros would cut the record short if it
    // were handled as a C string, and UE5H stands for "PNG".
    const std::string record =
        "<DrxNotaryRecord><Version>2.1</Version><Signer>R-1234</Signer><FullName>Ann Reporter</FullName>"
        "<Locality>Cook County</Locality><TimeStamp>3/4/2024 10:20:30</TimeStamp>"
        "<SignedRecord>AAr/AA==</SignedRecord><SignatureImage>UE5H</SignatureImage></DrxNotaryRecord>";
    const CDrxCertify plain("");
    const CDrxCertifyX withPosition("");
    for (const CDrxCertify* client : std::vector<const CDrxCertify*>{&plain, &withPosition}) {
        const bool x = client == &withPosition;
        SCOPED_TRACE(x ? "with position" : "plain");
        SNotaryReply reply;
        client->ParseNotaryReply(record, reply);
        EXPECT_EQ(reply.Text, "");
        EXPECT_EQ(reply.Version, "2.1");
        EXPECT_EQ(reply.Signer, "R-1234");
        EXPECT_EQ(reply.FullName, "Ann Reporter");
        EXPECT_EQ(reply.Locality, "Cook County");
        EXPECT_EQ(reply.DERODNum, "");
        EXPECT_DOUBLE_EQ(reply.TimeStamp, COleDateTime(2024, 4, 3, 10, 20, 30).GetDate());
        EXPECT_EQ(reply.SignedRecord, (std::vector<uint8_t>{0x00, 0x0A, 0xFF, 0x00}));
        // Both clients read the same record with a picture in it; the plain one must leave the
        // field empty, not report an error.
        const std::vector<uint8_t> picture = x ? std::vector<uint8_t>{'P', 'N', 'G'} : std::vector<uint8_t>();
        EXPECT_EQ(reply.SignatureImage, picture);
    }

    // The two versions differ only where a notary record cannot be used and names no version
    // itself: 1.0 from the plain client and 1.1 from the position client. A version given in the
    // reply is kept, and the missing fields of an error element give 1.0 for both.
    struct Row {
        const char* name;
        std::string text;
        std::string plainVersion;
        std::string xVersion;
        std::string expectText;
    } rows[] = {
        {"no signed record",
         "<DrxNotaryRecord><Signer>R-1</Signer><TimeStamp>1/2/2024</TimeStamp></DrxNotaryRecord>", "1.0", "1.1",
         "Parse Error:  Invalid Data."},
        {"no time stamp, version kept",
         "<DrxNotaryRecord><Version>3.0</Version><Signer>R-1</Signer><SignedRecord>AA==</SignedRecord>"
         "</DrxNotaryRecord>",
         "3.0", "3.0", "Parse Error:  Invalid Data."},
        {"empty signer counts as missing",
         "<DrxNotaryRecord><Version>3.0</Version><Signer></Signer><TimeStamp>1/2/2024</TimeStamp>"
         "<SignedRecord>AA==</SignedRecord></DrxNotaryRecord>",
         "3.0", "3.0", "Parse Error:  Invalid Data."},
        {"no picture is fine",
         "<DrxNotaryRecord><Version>3.0</Version><Signer>R-1</Signer><TimeStamp>1/2/2024</TimeStamp>"
         "<SignedRecord>AA==</SignedRecord></DrxNotaryRecord>",
         "3.0", "3.0", ""},
        {"service error keeps its version",
         "<DrxError><Version>1.2</Version><Text>Bad billing code</Text><Code>12</Code></DrxError>", "1.2", "1.2",
         "Bad billing code"},
        {"incomplete service error is 1.0 for both", "<DrxError><Text>Busy</Text></DrxError>", "1.0", "1.0",
         "Parse Error:  Invalid Data."},
        {"a proxy's page", "<html><body>Welcome</body></html>", "", "", "Parse Error:  No Data."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SNotaryReply a, b;
        plain.ParseNotaryReply(row.text, a);
        withPosition.ParseNotaryReply(row.text, b);
        EXPECT_EQ(a.Text, row.expectText);
        EXPECT_EQ(b.Text, row.expectText);
        EXPECT_EQ(a.Version, row.plainVersion);
        EXPECT_EQ(b.Version, row.xVersion);
    }
}

// Notarisation through the service over HTTP, as validation goes: the
// form posted to the notary query, the record read back; a service error
// and a status other than 200 fail with their texts; without a server
// there is nobody to notarise.
TEST(NotaryService, OverHttp)
{
    qvtest::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    // Takes the base class so that both clients go through the same steps. The || stops at the
    // first failure, so nothing is sent after a refused Connect, and the reason stays in the
    // client for the caller to read.
    auto notarise = [](CDrxCertify& client, Service& service, SNotaryReply& reply) {
        if (!client.Connect("http://" + service.server.Server(), "") || !client.SendNotarizeRequest(NotaryRequest()))
            return false;
        for (int i = 0; i < 100 && !client.WaitForReply(100); ++i) {
        }
        return client.GetNotaryReply(reply);
    };
    {
        Service service("<DrxNotaryRecord><Version>2.1</Version><Signer>R-1234</Signer><TimeStamp>2024-03-04 "
                        "10:20:30</TimeStamp><SignedRecord>AAr/AA==</SignedRecord><SignatureImage>UE5H"
                        "</SignatureImage></DrxNotaryRecord>");
        CDrxCertifyX client("");
        SNotaryReply reply;
        EXPECT_TRUE(notarise(client, service, reply)) << client.GetLastError();
        EXPECT_EQ(reply.SignedRecord, (std::vector<uint8_t>{0x00, 0x0A, 0xFF, 0x00}));
        EXPECT_EQ(reply.SignatureImage, (std::vector<uint8_t>{'P', 'N', 'G'}));
        // The year comes first in this time stamp, so it is read as 4 March, with no date order
        // set by this test.
        EXPECT_DOUBLE_EQ(reply.TimeStamp, COleDateTime(2024, 3, 4, 10, 20, 30).GetDate());
        const auto seen = service.server.Requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].target, "/signatures/api/trancert.dll?NotarizeHash2");
        // The client keeps its body after sending, so what was posted can be compared with what
        // was built. The leading "?" belongs to the body and comes on top of the query in the
        // target.
        EXPECT_EQ(seen[0].body, client.GetRequestBody());
        EXPECT_EQ(seen[0].body.rfind("?VendorID=7&", 0), 0u);
        EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/4.0");
    }
    {
        Service service("<DrxError><Version>1.0</Version><Text>Unknown user</Text><Code>3</Code></DrxError>");
        CDrxCertify client("");
        SNotaryReply reply;
        EXPECT_FALSE(notarise(client, service, reply));
        EXPECT_EQ(client.GetLastError(), "Unknown user");
        // The call fails, yet the reply is filled in, so a caller can still read the service's
        // code.
        EXPECT_EQ(reply.Code, 3);
        EXPECT_EQ(service.server.Requests().at(0).target, "/signatures/api/trancert.dll?NotarizeHash");
    }
    {
        Service service("oops", 500);
        CDrxCertify client("");
        SNotaryReply reply;
        EXPECT_FALSE(notarise(client, service, reply));
        EXPECT_EQ(client.GetLastError(),
                  "The server encountered an unexpected condition that prevented it from fulfilling the request.");
    }
    CDrxCertify local("");
    // An empty server is accepted, because validation can then run on this computer. Notarising
    // needs the service, so the refusal comes at the send.
    ASSERT_TRUE(local.Connect("", ""));
    EXPECT_FALSE(local.SendNotarizeRequest(NotaryRequest()));
    EXPECT_NE(local.GetLastError().find("no server is set"), std::string::npos);
}

// Bytes above 0x7F are escaped whatever the locale calls letters; ASCII
// letters, digits and "-_.~" stay as they are.
TEST(CertificationForm, EscapesEveryByteAboveAscii)
{
    // The first three bytes are negative where char is signed, so they must be taken as unsigned
    // to give two hex digits. A space becomes %20, not the "+" that some form encodings use.
    const struct {
        std::string in;
        const char* out;
    } rows[] = {
        {"\x80", "%80"},
        {"\xE9", "%E9"},
        {"\xFF", "%FF"},
        {"Az09-_.~", "Az09-_.~"},
        {"a b&c", "a%20b%26c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.out);
        EXPECT_EQ(FormEscape(row.in), row.out);
    }
}
