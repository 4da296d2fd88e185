// Electronic signatures of a transcript, apart from their dialogs: the
// open-at-certificate event, the signing time's text, the notary records,
// the validation request and its clients, and the check of a signed record.
//
// A certified signature's data block (CTXSignature::Data) is a DER CMS
// SignedData whose content is the signed record (BuildSignedRecord): the
// signature's texts, the transcript's identity and page count, and the
// SHA-1 digests of its text and of the seal. Validation parses it, checks the
// CMS signature, the signer's certificate against the certifiers' trusted
// certificates (at the time of signing), and compares the record with one
// made from the transcript as it is now.
//
// The clients talk to an ICertificationTransport. The one installed by
// default checks on this computer when the server setting is empty, and
// otherwise posts the validation form to the certification web service over
// HTTP (platform/http): a bare host or "https://host" by https, "http://host"
// by plain http; any other scheme is refused. Another transport (tests) is
// installed with SetCertificationTransportFactory.
//
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "bundle/bundleevents.h"
#include "transcript/txpoint.h"
#include "util/eventbus.h"
#include "util/guid.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTXAuxData;
class CTXFile;
class CTXSignature;

// Ask the main frame to open a transcript at a range (16600, 1); the flag
// is set, the text empty, and the file path rides along.
class CTxCertEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kOpenTranscript;
    static constexpr int32_t kCode = DrxEventCode::kActivate;

    CTxCertEvent(const CContentId& id, const CTranscriptRange& range, bool select, std::string path);
    ~CTxCertEvent() override;

    const CContentId& GetContentId() const { return m_contentId; }
    const CTranscriptRange& GetRange() const { return m_range; }
    bool bSelect;
    std::string strPath;

private:
    CContentId m_contentId;
    CTranscriptRange m_range;
};

// "3/7/2006 at 2:05PM EST": the stored UTC time (an OLE date) in local time
// on a 12-hour clock, followed by the zone's name in force then (nothing when
// the system knows none).
std::string FormatSignatureTime(double oleDateUtc);

// A value for the certification web service's form: ASCII letters, digits
// and "-_.~" as they are, every other byte as %XX (upper-case hex).
std::string FormEscape(const std::string& text);
// The same from a broken-down local time and a zone name.
std::string FormatSignatureTime(const std::tm& local, const std::string& zone);
// OLE date (days since 30 December 1899, UTC) to seconds since 1970.
time_t OleDateToUnixTime(double oleDate);

// A signature's notary record: the placement table's entry of its index
// (page, line, column) and the seal picture kept in the entry's text.
struct TXNotaryRecord {
    bool present = false;  // an entry whose page is not negative
    int32_t page = -1;
    int16_t line = 0;
    int16_t column = 0;
    int16_t signColumn = 0;
    std::string seal;
};
int NotaryRecordCount(const CTXAuxData& aux);
TXNotaryRecord GetNotaryRecord(const CTXAuxData& aux, int index);

// Where a signature's certificate page is: its notary record; else the
// transcript's signature page; else the signature's own page; else the last
// page (pageCount pages). Never past the last page.
CTranscriptPoint CertificatePagePoint(const CTXAuxData& aux, int index, uint32_t pageCount);

inline constexpr size_t kTranscriptSha1Size = 20;
// SHA-1 over the text of every line of every page, in order. False when a
// page cannot be read.
bool ComputeTranscriptSha1(CTXFile& file, uint8_t digest[kTranscriptSha1Size]);
// 40 upper-case hexadecimal digits of the SHA-1 of bytes.
std::string Sha1Hex(const void* bytes, size_t length);

// What the certification service is asked.
struct CDrxCertifyRequest {
    int32_t vendor = 0;
    int32_t application = 0;
    std::string signerId;
    std::string fullName;
    std::string locality;
    std::string commission;
    std::string recipients;
    std::string guid;  // the transcript's GUID text
    std::string title;
    double signedAt = 0.0;
    bool notary = false;  // the sign position and seal digest take part
    int32_t signPage = 0;
    int32_t signLine = 0;
    int32_t signColumn = 0;
    uint16_t pageCount = 0;
    uint8_t textDigest[kTranscriptSha1Size] = {};
    std::string sealDigest;  // 40 hex digits, with a notary record
    std::vector<uint8_t> signedRecord;  // the signature's data block
};

// The request for signature index of aux over the open transcript; false
// when the index is out of range or the text cannot be read.
bool FillCertifyRequest(const CTXAuxData& aux, int index, CTXFile& file, CDrxCertifyRequest& request);

// The text a certifier signs for a request: one "name=value" line per
// field (CR, LF and backslash escaped), texts as their bytes.
std::string BuildSignedRecord(const CDrxCertifyRequest& request);

enum class SignatureCheck {
    Verified,
    TranscriptChanged,     // the text digest differs from the signed one
    DetailsChanged,        // another field differs from the signed one
    SignatureDamaged,      // the CMS signature does not match its content
    CertificateMissing,    // no signer certificate in the record
    CertificateUntrusted,  // not issued by a trusted certifier, or not valid when signed
    NoCertifiers,          // the certifiers' certificates cannot be read, so nothing is trusted
    NotCertified,          // the data block is no signed record
};
// The user's text of an outcome.
std::string DescribeSignatureCheck(SignatureCheck outcome);

// What the service answers.
struct CDrxCertifyReply {
    SignatureCheck outcome = SignatureCheck::NotCertified;
    std::string fullName;  // the signer's name as the certifier knows it now
    std::string detail;
};

// Checks the request's signed record on this computer against the trusted
// certifier certificates in the PEM file trustFile. The record and its seal
// are checked before the certifiers are read, so a block that is no signed
// record, is damaged or lacks its certificate keeps that outcome when
// trustFile cannot be read; otherwise that gives NoCertifiers.
CDrxCertifyReply CheckSignedRecord(const CDrxCertifyRequest& request, const std::string& trustFile);

// The way to the certification service.
class ICertificationTransport {
public:
    virtual ~ICertificationTransport() = default;
    virtual bool Connect(const std::string& server, const std::string& path, std::string& error) = 0;
    // query: "?ValidateHash" or "?ValidateHash2".
    virtual bool Send(const std::string& query, const CDrxCertifyRequest& request, std::string& error) = 0;
    // True once the reply is there (waits at most milliseconds).
    virtual bool Wait(int milliseconds) = 0;
    virtual void Cancel() = 0;
    // False (error set) when the service answered with an error.
    virtual bool TakeResult(CDrxCertifyReply& reply, std::string& error) = 0;
    // A form of the client's own making posted to the service (query
    // "?NotarizeHash" or "?NotarizeHash2"); answered by Wait, then
    // TakeReplyText. A way without the web service refuses both.
    virtual bool SendForm(const std::string& query, const std::string& body, std::string& error);
    // The reply's text; false (error set) for a status other than 200.
    virtual bool TakeReplyText(std::string& text, std::string& error);
};
using CertificationTransportFactory = std::function<std::unique_ptr<ICertificationTransport>()>;
// Installs the factory (empty: the default); returns the one before.
CertificationTransportFactory SetCertificationTransportFactory(CertificationTransportFactory factory);

// The default transport: with an empty server the check runs here against
// trustFile; a named server is asked over HTTP
// (MakeHttpCertificationTransport).
std::unique_ptr<ICertificationTransport> MakeLocalCertificationTransport(std::string trustFile);

// The web service's transport: Connect takes the server setting (see the
// top of this file) and the application path ("": the service's default,
// "/signatures/api/trancert.dll"); a server text with a path after its host
// is refused there, with a reason that sends the path to SignAppPath.
// Nothing of the request or reply is logged.
std::unique_ptr<ICertificationTransport> MakeHttpCertificationTransport();

// What the web service answers to a validation.
struct SValidateReply {
    std::string Version;
    int32_t Code = 0;
    std::string Text;  // empty: valid
    std::string Signer;
    std::string FullName;
    std::string Locality;
    std::string DERODNum;
};

// What the notarisation operation sends. The sign position goes with
// CDrxCertifyX only.
struct SNotarizeRequest {
    uint32_t VendorID = 0;
    uint32_t AppID = 0;
    std::string BillingCode;
    std::string User;
    std::string Pass;  // sent in the form, never logged
    std::string Signer;
    std::string Recipient;
    uint32_t Pages = 0;
    GUID Guid{};
    std::string Title;
    uint32_t SignLine = 0;
    uint32_t SignColumn = 0;
    uint32_t SignPage = 0;
    std::vector<uint8_t> Hash;
};

// What the service answers to a notarisation: the validation reply's
// fields, the time it notarised (an OLE date, read from the service's text
// in the user's date order), the signed record, and with CDrxCertifyX the
// signature picture when the service sends one.
struct SNotaryReply : SValidateReply {
    double TimeStamp = 0.0;
    std::vector<uint8_t> SignedRecord;
    std::vector<uint8_t> SignatureImage;
};

// The text between the first opening tag and the first closing tag of
// text; none when either is missing or nothing lies between them.
std::optional<std::string> ExtractTaggedText(const std::string& text, const std::string& openTag,
                                             const std::string& closeTag);

// The certification client; CDrxCertifyX sends the sign position and the
// seal digest as well.
class CDrxCertify {
public:
    explicit CDrxCertify(std::string trustFile);
    virtual ~CDrxCertify();
    bool Connect(const std::string& server, const std::string& path);
    bool SendRequest(const CDrxCertifyRequest& request);
    bool WaitForReply(int milliseconds);
    void Cancel();
    bool GetResult(CDrxCertifyReply& reply);
    const std::string& GetLastError() const { return m_error; }

    // The service's validation form: "&Signer=..." with every text value
    // escaped (only letters, digits and "-_.~" stay as they are), the GUID
    // in upper-case hexadecimal, the date as "%Y-%m-%d %H:%M:%S", the
    // digests as upper-case hexadecimal; withPosition gives the form with
    // the sign position and the seal digest.
    static std::string BuildValidateBody(const CDrxCertifyRequest& request, bool withPosition);
    static void ParseValidateReply(const std::string& text, SValidateReply& reply);

    // Notarisation, which nothing in the program asks for: the notary form
    // (BuildNotarizeRequest) posted to the service after Connect, polled
    // with WaitForReply, and its reply read by GetNotaryReply
    // (ParseNotaryReply). False with the reason in GetLastError: the HTTP
    // client's failure, the status text, the service's or the parser's.
    bool SendNotarizeRequest(const SNotarizeRequest& request);
    bool GetNotaryReply(SNotaryReply& reply);
    // The query word and the body of the notary form, kept for the send.
    virtual void BuildNotarizeRequest(const SNotarizeRequest& request);
    virtual void ParseNotaryReply(const std::string& text, SNotaryReply& reply) const;
    const std::string& GetRequestQuery() const { return m_query; }
    const std::string& GetRequestBody() const { return m_body; }

protected:
    // The notary form's fields in order; the query word and the body.
    static void NotaryForm(const SNotarizeRequest& request, bool withPosition, std::string& query, std::string& body);
    // A notary reply: the error element, else the notary record (invalid
    // ones get invalidVersion unless they name one), else no data.
    static void ParseNotaryRecord(const std::string& text, SNotaryReply& reply, const char* invalidVersion,
                                  bool withImage);
    std::string m_query;
    std::string m_body;

    virtual const char* Query() const { return "?ValidateHash"; }
    virtual bool WithNotary() const { return false; }

private:
    std::unique_ptr<ICertificationTransport> m_transport;
    std::string m_error;
};

class CDrxCertifyX : public CDrxCertify {
public:
    using CDrxCertify::CDrxCertify;

    // The form with the sign position ("?VendorID=" first, no Pages).
    void BuildNotarizeRequest(const SNotarizeRequest& request) override;
    // As the base's, with the signature picture, and "1.1" for a record it
    // cannot read.
    void ParseNotaryReply(const std::string& text, SNotaryReply& reply) const override;

protected:
    const char* Query() const override { return "?ValidateHash2"; }
    bool WithNotary() const override { return true; }
};

// The store of the signatures each transcript's user confirmed (kept by
// the application manager; the program installs it at start-up).
class ISignatureRecipientStore {
public:
    virtual ~ISignatureRecipientStore() = default;
    virtual bool HasTranscript(const std::string& key) const = 0;
    // Keeps the signatures of aux with their valid flags (once per key).
    virtual void AddTranscript(const std::string& key, const CTXAuxData& aux) = 0;
    // The confirmed signatures of key become the current list.
    virtual void SelectTranscript(const std::string& key) = 0;
    virtual int GetCurrentCount() const = 0;
    // The n-th signature of the current list, or null.
    virtual const CTXSignature* GetCurrent(int n) const = 0;
};
// Installs the store (not owned; null: a store of this library's own).
ISignatureRecipientStore* SetSignatureRecipientStore(ISignatureRecipientStore* store);
ISignatureRecipientStore& GetSignatureRecipientStore();
