/*
 * Builds the text record of a transcript, checks a stored signature against it, and carries
 * validation and notarisation requests to a local check or to a web service. FillCertifyRequest
 * gathers the signature's fields and the text digest; CDrxCertify hands that request to its
 * transport, where CLocalTransport runs CheckSignedRecord at once and CHttpTransport posts a form
 * and parses the tagged reply. A client connects, sends, waits and then takes the result, and the
 * reason for a failure is left in m_error. Signing times, the page a certificate opens on and the
 * store of signature recipients are handled here too.
 */
#include "bundlebuild/signatures/sigverify.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "foundation/lsha1.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "txview/txsignatures.h"
#include "util/guid.h"
#include "util/oledate.h"
#include "platform/http/drxhttp.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

// ---------------------------------------------------------------- event

CTxCertEvent::CTxCertEvent(const CContentId& id, const CTranscriptRange& range, bool select, std::string path)
    : CDrxEvent(kType, kCode), bSelect(select), strPath(std::move(path)), m_contentId(id), m_range(range)
{
    SetFlag(true);
}

CTxCertEvent::~CTxCertEvent() = default;

// ---------------------------------------------------------------- time

time_t OleDateToUnixTime(double oleDate)
{
    // Day 25569 is 1 January 1970; round to the second the date was kept in.
    return static_cast<time_t>(std::llround((oleDate - 25569.0) * 86400.0));
}

// Builds month/day/year with a 12-hour clock. tm_mon counts from 0 and tm_year from 1900, so month
// 2, day 5, year 124 at 14:07 in zone EST gives "3/5/2024 at 2:07PM EST".
std::string FormatSignatureTime(const std::tm& local, const std::string& zone)
{
    // Hours 0 and 12 both leave 0 here and are shown as 12; the AM or PM further down is chosen
    // from the full hour.
    int hour = local.tm_hour % 12;
    if (hour == 0)
        hour = 12;
    // snprintf cuts the text to this buffer, so a very long zone name is shortened and does not
    // overrun it.
    char text[256];
    std::snprintf(text, sizeof text, "%d/%d/%d at %d:%s%d%s%s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  hour, local.tm_min < 10 ? "0" : "", local.tm_min, local.tm_hour < 12 ? "AM " : "PM ",
                  zone.c_str());
    return text;
}

// Takes a UTC date and shows it in this computer's time zone. The result is empty when the time
// cannot be turned into calendar fields.
std::string FormatSignatureTime(double oleDateUtc)
{
    const time_t when = OleDateToUnixTime(oleDateUtc);
    std::tm local {};
    if (localtime_r(&when, &local) == nullptr)
        return {};
    // The zone's name in force at that time (daylight or standard); none when
    // the system does not know it.
    const std::string zone = local.tm_zone != nullptr ? local.tm_zone : "";
    return FormatSignatureTime(local, zone);
}

// ---------------------------------------------------------------- notary records

int NotaryRecordCount(const CTXAuxData& aux)
{
    return SignaturePlacementCount(aux);
}

// A signature without a placement gives a default record whose present flag was not set here;
// callers test that flag before they use the position or the seal.
TXNotaryRecord GetNotaryRecord(const CTXAuxData& aux, int index)
{
    TXNotaryRecord record;
    const TXSignaturePlacement placement = ReadSignaturePlacement(aux, index);
    if (!placement.placed)
        return record;
    record.present = true;
    record.page = placement.page;
    record.line = placement.line;
    record.column = placement.column;
    record.signColumn = placement.column;
    // Read only after placed was found true, because this access makes no range check of its own
    // on the index.
    record.seal = aux.ExtraItems[static_cast<size_t>(index)].Text;
    return record;
}

// Chooses the page by the first source that has one: the notary placement, then wExtraIndex, then
// the signature's own Page, and failing those the last page. Only the notary placement brings a
// line and a column; the others open at the top of the page.
CTranscriptPoint CertificatePagePoint(const CTXAuxData& aux, int index, uint32_t pageCount)
{
    // Pages count from 0. An empty transcript also gets 0, as subtracting one from an unsigned 0
    // would give a huge page number.
    const uint32_t last = pageCount > 0 ? pageCount - 1 : 0;
    uint32_t page = last;
    uint32_t line = 0;
    uint32_t column = 0;
    const TXNotaryRecord notary = GetNotaryRecord(aux, index);
    const auto signatures = aux.GetSignatures();
    if (notary.present) {
        // A negative page would become a very large unsigned number, which the check against the
        // last page then turns into that last page.
        page = static_cast<uint32_t>(notary.page);
        line = static_cast<uint16_t>(notary.line);
        column = static_cast<uint16_t>(notary.column);
    } else if (aux.wExtraIndex >= 0) {
        page = static_cast<uint32_t>(aux.wExtraIndex);
    } else if (index >= 0 && static_cast<size_t>(index) < signatures.size() && signatures[index].Page >= 0) {
        page = static_cast<uint32_t>(signatures[index].Page);
    }
    // A stored page past the end would open nothing: go to the last one.
    if (page > last) {
        // With 10 pages the last is 9, so a stored page 12 becomes 9. Line and column go back to 0
        // because they belonged to the page that is not there.
        page = last;
        line = 0;
        column = 0;
    }
    return CTranscriptPoint(page, std::min<uint32_t>(line, 0xFF), std::min<uint32_t>(column, 0xFF));
}

// ---------------------------------------------------------------- digests

bool ComputeTranscriptSha1(CTXFile& file, uint8_t digest[kTranscriptSha1Size])
{
    // Only the text of the lines goes in, in page order, with nothing put between lines or pages.
    // Adding a separator or changing the order would change the digest, and transcripts already
    // signed would then be reported as changed.
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    const uint16_t pages = file.GetPageCount();
    for (uint32_t index = 0; index < pages; ++index) {
        CTranscriptPage* page = file.GetPage(index);
        // A page that cannot be had fails the whole digest, since hashing the remaining pages
        // would describe a different text. The digest buffer is left unwritten in that case.
        if (page == nullptr)
            return false;
        for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            const std::string_view text = line->GetTextView();
            QVFC::Sha1Update(context, text.data(), text.size());
        }
        // Given back only after its last line was hashed, as the lines are reached through the
        // page.
        file.ReleasePage(page);
    }
    QVFC::Sha1End(context, digest);
    return true;
}

// A value for the form: letters, digits and "-_.~" as they are, every other
// byte (blanks, "&", "=", "%", "+" among them) as %XX, so that no value can
// add or change a field.
std::string FormEscape(const std::string& text)
{
    // The text "A&B 1" comes out as "A%26B%201".
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A plain char may be signed. As unsigned, byte 0xE9 gives the table indexes 14 and 9,
        // where a negative value would index outside kHex.
        const unsigned char u = static_cast<unsigned char>(c);
        // ASCII ranges, not <cctype>: under a single-byte locale that
        // would pass bytes 0x80-0xFF through unescaped.
        const bool letterOrDigit = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (letterOrDigit || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

namespace {

// Two digits a byte, the high half first, so 0x0A gives "0A" with its zero. The upper case matters
// too: these digits go into the signed record, which is compared byte for byte.
std::string Hex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string Sha1Hex(const void* bytes, size_t length)
{
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    QVFC::Sha1Update(context, bytes, length);
    uint8_t digest[QVFC::kSha1DigestLength];
    QVFC::Sha1End(context, digest);
    return Hex(digest, sizeof digest);
}

// ---------------------------------------------------------------- request

bool FillCertifyRequest(const CTXAuxData& aux, int index, CTXFile& file, CDrxCertifyRequest& request)
{
    const auto signatures = aux.GetSignatures();
    // An index out of range returns before the request is touched. A false from the digest at the
    // end, by contrast, leaves the other fields filled in.
    if (index < 0 || static_cast<size_t>(index) >= signatures.size())
        return false;
    const CTXSignature& signature = signatures[index];
    // The signature keeps these as numbered texts, so this mapping is what gives each its meaning.
    // Commission is the second text here but the fourth field of the signed record.
    request.signerId = signature.szText1.Str();
    request.commission = signature.szText2.Str();
    request.fullName = signature.szText3.Str();
    request.locality = signature.szText4.Str();
    request.recipients = signature.szText5.Str();
    request.signedRecord = signature.Data;
    request.signedAt = signature.Date;
    request.guid = FormatGuid(aux.TxGuid);
    request.title = aux.szTitle.Str();
    // The count comes from the file as it is now, so pages added or removed after signing show up
    // as a difference in the record.
    request.pageCount = file.GetPageCount();
    const TXNotaryRecord notary = GetNotaryRecord(aux, index);
    request.notary = notary.present;
    // Without a placement the position and seal fields keep what the request held before;
    // BuildSignedRecord leaves them out because notary is false.
    if (notary.present) {
        request.signPage = notary.page;
        request.signLine = notary.line;
        request.signColumn = notary.signColumn;
        request.sealDigest = Sha1Hex(notary.seal.data(), notary.seal.size());
    }
    return ComputeTranscriptSha1(file, request.textDigest);
}

namespace {

// The head has no "=", which is why Fields skips it without a test of its own. It is part of the
// signed text, so changing it would stop existing records from matching.
constexpr char kRecordHead[] = "signed-record 1\n";
constexpr char kDigestField[] = "text-sha1";

// Writes one name=value line. Line breaks in the value are escaped so that a title of two lines
// cannot start a field of its own, and the backslash is doubled so that a typed backslash and "n"
// stay different from an escaped line break.
void AddField(std::string& record, const char* name, const std::string& value)
{
    record += name;
    record += '=';
    for (char c : value) {
        if (c == '\\')
            record += "\\\\";
        else if (c == '\r')
            record += "\\r";
        else if (c == '\n')
            record += "\\n";
        else
            record += c;
    }
    record += '\n';
}

// The record's fields by name (the head line left out).
std::map<std::string, std::string> Fields(const std::string& record)
{
    std::map<std::string, std::string> fields;
    size_t pos = 0;
    while (pos < record.size()) {
        size_t end = record.find('\n', pos);
        // A last line without a line feed still counts and runs to the end of the text.
        if (end == std::string::npos)
            end = record.size();
        const std::string line = record.substr(pos, end - pos);
        // Split at the first "=", so "title=a=b" gives the name "title" and the value "a=b".
        // Escapes are left in place, as both records are compared in their escaped form. A
        // repeated name keeps its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return fields;
}

}  // namespace

// Produces the exact text a signature covers. CheckSignedRecord rebuilds it from the present
// transcript and compares the two whole, so field names, their order and the number formats must
// stay as they are or earlier signatures stop matching.
std::string BuildSignedRecord(const CDrxCertifyRequest& request)
{
    std::string record = kRecordHead;
    AddField(record, "signer", request.signerId);
    AddField(record, "name", request.fullName);
    AddField(record, "locality", request.locality);
    AddField(record, "commission", request.commission);
    AddField(record, "recipients", request.recipients);
    AddField(record, "guid", request.guid);
    AddField(record, "title", request.title);
    char number[64];
    // A fixed six decimals makes the same date give the same text each time. One step is 0.000001
    // day, about 0.09 seconds, which is finer than the whole seconds a signing time is shown in.
    std::snprintf(number, sizeof number, "%.6f", request.signedAt);
    AddField(record, "signed", number);
    AddField(record, "pages", std::to_string(request.pageCount));
    // These lines are left out altogether, not written empty, when there is no notary placement;
    // an empty line would already make the record differ.
    if (request.notary) {
        AddField(record, "sign-page", std::to_string(request.signPage));
        AddField(record, "sign-line", std::to_string(request.signLine));
        AddField(record, "sign-column", std::to_string(request.signColumn));
        AddField(record, "seal-sha1", request.sealDigest);
    }
    // Fields finds this line again by kDigestField to tell a changed text from changed details.
    AddField(record, kDigestField, Hex(request.textDigest, kTranscriptSha1Size));
    return record;
}

std::string DescribeSignatureCheck(SignatureCheck outcome)
{
    switch (outcome) {
    case SignatureCheck::Verified:
        return "The signature is valid.";
    case SignatureCheck::TranscriptChanged:
        return "The transcript's text has changed since it was signed.";
    case SignatureCheck::DetailsChanged:
        return "The transcript's details or the signature's have changed since it was signed.";
    case SignatureCheck::SignatureDamaged:
        return "The signature's record is damaged: its seal does not match its content.";
    case SignatureCheck::CertificateMissing:
        return "The signature carries no certificate of its signer.";
    case SignatureCheck::CertificateUntrusted:
        return "The signer's certificate was not issued by a trusted certifier, or was not valid when the "
               "transcript was signed.";
    case SignatureCheck::NoCertifiers:
        return "No trusted certifier certificates are installed on this computer, so the signer's certificate "
               "cannot be checked.";
    // Its sentence stands after the switch, where it also answers a value outside the enumeration.
    case SignatureCheck::NotCertified:
        break;
    }
    return "The signature carries no certified record.";
}

// ---------------------------------------------------------------- the check

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct CertStackFree {
    // Frees the stack alone. The certificates in it still belong to the CMS structure, which frees
    // them itself, so releasing them here would free them twice.
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

// Reads the newest entry of OpenSSL's error queue without removing it, so the caller must take the
// text before it clears the queue. An empty queue gives an empty text.
std::string OpenSslError()
{
    const unsigned long code = ERR_peek_last_error();
    char text[256] = "";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    return text;
}

// Returns the subject's common name, cut to 255 characters by the buffer, or an empty text when
// there is no certificate or the subject has no such name.
std::string CommonName(X509* cert)
{
    X509_NAME* name = cert != nullptr ? X509_get_subject_name(cert) : nullptr;
    if (name == nullptr)
        return {};
    char text[256] = "";
    if (X509_NAME_get_text_by_NID(name, NID_commonName, text, sizeof text) < 0)
        return {};
    return text;
}

}  // namespace

// Works in three stages: the signature over its own content, the signer's certificate, then the
// content against the present transcript. The first stage to fail sets the outcome, so a damaged
// record is reported as damaged even when the text has changed as well.
CDrxCertifyReply CheckSignedRecord(const CDrxCertifyRequest& request, const std::string& trustFile)
{
    CDrxCertifyReply reply;
    // OpenSSL keeps one error queue for each thread. Entries from earlier work would otherwise
    // turn up in the detail of this check.
    ERR_clear_error();
    // The memory BIO takes its length as an int, and a negative one would make it measure the data
    // as a C string. Sizes above 0x7FFFFFFF therefore end here along with empty records.
    if (request.signedRecord.empty() || request.signedRecord.size() > 0x7FFFFFFF)
        return reply;
    std::unique_ptr<BIO, BioFree> in(
        BIO_new_mem_buf(request.signedRecord.data(), static_cast<int>(request.signedRecord.size())));
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    // Data that does not parse and data that parses as another CMS type end the same way, with the
    // reply's outcome left at its initial value.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        reply.detail = OpenSslError();
        ERR_clear_error();
        return reply;
    }

    // The signature over the content first, without the certificate chain.
    std::unique_ptr<BIO, BioFree> content(BIO_new(BIO_s_mem()));
    if (!content)
        return reply;
    // No extra certificates are passed, so the signer's own must be inside the record. The signed
    // content is written to the memory BIO, where the last stage reads it.
    if (CMS_verify(cms.get(), nullptr, nullptr, nullptr, content.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // Taken before the queue is cleared, as the outcome below depends on this entry's reason.
        const unsigned long code = ERR_peek_last_error();
        reply.detail = OpenSslError();
        ERR_clear_error();
        reply.outcome = ERR_GET_REASON(code) == CMS_R_SIGNER_CERTIFICATE_NOT_FOUND ? SignatureCheck::CertificateMissing
                                                                                    : SignatureCheck::SignatureDamaged;
        return reply;
    }

    // Then the signer's certificate: issued by a certifier we trust and
    // valid when the transcript was signed.
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    // A certifier file that is unnamed or unreadable gets its own outcome, which keeps an
    // incomplete installation apart from a signer whose certificate was refused.
    if (!store || trustFile.empty() || X509_STORE_load_file(store.get(), trustFile.c_str()) != 1) {
        reply.outcome = SignatureCheck::NoCertifiers;
        reply.detail = "No trusted certifier certificates could be read from " + trustFile + ".";
        ERR_clear_error();
        return reply;
    }
    X509_VERIFY_PARAM* param = X509_STORE_get0_param(store.get());
    // The chain is judged at the signing time, not today. A certificate valid from 2018 to 2020
    // still passes in 2024 for a transcript signed in 2019. The date used here is also a field of
    // the record compared below.
    X509_VERIFY_PARAM_set_time(param, OleDateToUnixTime(request.signedAt));
    // The second pass adds the certificate chain by way of the store. It needs no output, as the
    // first pass has already kept the content.
    if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, nullptr, CMS_BINARY) != 1) {
        reply.outcome = SignatureCheck::CertificateUntrusted;
        reply.detail = OpenSslError();
        ERR_clear_error();
        return reply;
    }
    // OpenSSL allows this call only after a successful CMS_verify. With several signers the name
    // shown is that of the first.
    std::unique_ptr<STACK_OF(X509), CertStackFree> signers(CMS_get0_signers(cms.get()));
    if (signers && sk_X509_num(signers.get()) > 0)
        reply.fullName = CommonName(sk_X509_value(signers.get(), 0));

    // Last, the signed record against the transcript as it is now.
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(content.get(), &bytes);
    // Copied out because the pointer leads into the BIO's own memory. Empty content may give a
    // null pointer, which std::string must not be built from.
    const std::string signedText(bytes != nullptr ? bytes : "", length > 0 ? static_cast<size_t>(length) : 0);
    const std::string now = BuildSignedRecord(request);
    if (signedText == now) {
        reply.outcome = SignatureCheck::Verified;
        // A certificate without a common name falls back to the name in the request, which the
        // matching record has just confirmed as the signed one.
        if (reply.fullName.empty())
            reply.fullName = request.fullName;
        return reply;
    }
    const auto was = Fields(signedText);
    const auto is = Fields(now);
    const auto wasDigest = was.find(kDigestField);
    // A missing or different digest means the text changed; with equal digests the difference lies
    // in another field, such as the title or a page position. The at() call cannot throw, since
    // BuildSignedRecord writes the digest field each time.
    const bool textChanged = wasDigest == was.end() || wasDigest->second != is.at(kDigestField);
    reply.outcome = textChanged ? SignatureCheck::TranscriptChanged : SignatureCheck::DetailsChanged;
    return reply;
}

// ---------------------------------------------------------------- transport and clients

bool ICertificationTransport::SendForm(const std::string&, const std::string&, std::string& error)
{
    // The answer of a transport that has no service to post forms to. CLocalTransport falls back
    // to it as long as no server is connected.
    error = "Notarisation needs the certification service, and no server is set.";
    return false;
}

bool ICertificationTransport::TakeReplyText(std::string&, std::string& error)
{
    error = "Notarisation needs the certification service, and no server is set.";
    return false;
}

namespace {

// Checks on this computer until Connect is given a server name. From then on m_remote exists and
// every call is passed to it.
class CLocalTransport : public ICertificationTransport {
public:
    explicit CLocalTransport(std::string trustFile) : m_trustFile(std::move(trustFile)) {}

    // A named server is the web service's.
    bool Connect(const std::string& server, const std::string& path, std::string& error) override
    {
        // Dropped first, so connecting again with an empty server name returns to the local check.
        m_remote.reset();
        if (server.empty())
            return true;
        // The remote transport stays in place even when its Connect fails, so later calls go to it
        // and do not turn into a local check the user did not choose.
        m_remote = MakeHttpCertificationTransport();
        return m_remote->Connect(server, path, error);
    }
    bool Send(const std::string& query, const CDrxCertifyRequest& request, std::string& error) override
    {
        if (m_remote)
            return m_remote->Send(query, request, error);
        // The whole check runs inside this call. Send returns true even for a bad signature,
        // because true only means that a reply is ready; TakeResult gives the verdict.
        m_reply = CheckSignedRecord(request, m_trustFile);
        m_ready = true;
        return true;
    }
    bool SendForm(const std::string& query, const std::string& body, std::string& error) override
    {
        return m_remote ? m_remote->SendForm(query, body, error)
                        : ICertificationTransport::SendForm(query, body, error);
    }
    bool TakeReplyText(std::string& text, std::string& error) override
    {
        return m_remote ? m_remote->TakeReplyText(text, error) : ICertificationTransport::TakeReplyText(text, error);
    }
    // The local reply is there as soon as Send returns, so the time is ignored and the answer
    // comes at once.
    bool Wait(int milliseconds) override { return m_remote ? m_remote->Wait(milliseconds) : m_ready; }
    void Cancel() override
    {
        if (m_remote)
            m_remote->Cancel();
        // Forgets the local reply, so a TakeResult after this reports that none has come.
        m_ready = false;
    }
    bool TakeResult(CDrxCertifyReply& reply, std::string& error) override
    {
        if (m_remote)
            return m_remote->TakeResult(reply, error);
        if (!m_ready) {
            error = "No reply has come.";
            return false;
        }
        // Filled before the verdict is returned, so the caller has the outcome and the detail on a
        // false as well. The stored reply is kept, and a second call gives the same answer.
        reply = m_reply;
        if (reply.outcome == SignatureCheck::Verified)
            return true;
        error = DescribeSignatureCheck(reply.outcome);
        return false;
    }

private:
    std::string m_trustFile;
    // Null means the check is made locally.
    std::unique_ptr<ICertificationTransport> m_remote;
    CDrxCertifyReply m_reply;
    bool m_ready = false;
};

// ---- the web service

std::string UpperHex(const uint8_t* bytes, size_t count)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

// The transcript's GUID as the service reads it; a text that is no GUID
// goes as an escaped text.
std::string FormGuid(std::string text)
{
    // 38 characters are the 36 of a GUID plus its two braces, which are taken off here.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    GUID guid{};
    // The length and the characters are tested before ParseGuid sees the text. Whatever fails
    // either test or the parsing is sent escaped, so the request still carries the value the
    // transcript holds.
    const bool hexDigits = text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) {
        return c == '-' || std::isxdigit(static_cast<unsigned char>(c));
    });
    if (hexDigits && ParseGuid(text.c_str(), guid))
        return FormatGuid(guid);
    return FormEscape(text);
}

// Rounds to the nearest second, with 86400 to a day, so a time just short of a second is not cut
// to the one before. Negative dates are left alone: their fraction still counts forward in the
// day, -1.25 being 6:00 on 29 December 1899, and rounding would push it the wrong way. A time such
// as 14:07:09 is sent as 14%3A07%3A09.
std::string FormDate(double date)
{
    // Whole seconds, from the value's own calendar fields.
    const double rounded = date < 0 ? date : std::floor(date * 86400.0 + 0.5) / 86400.0;
    return FormEscape(FormatOleDate(rounded, "%Y-%m-%d %H:%M:%S"));
}

// Connect must come first, as it stores the address that SendForm posts to. Wait then collects the
// status and the body into m_reply, and TakeReplyText or TakeResult reads them.
class CHttpTransport : public ICertificationTransport {
public:
    bool Connect(const std::string& server, const std::string& path, std::string& error) override
    {
        std::string host = server;
        // A name without a scheme is taken as https; only an explicit http prefix turns this off.
        // So "server:8080/" gives the host "server:8080" with m_secure true.
        m_secure = true;
        if (QVFC::AsciiStartsWithNoCase(host, "https://")) {
            host = host.substr(8);
        } else if (QVFC::AsciiStartsWithNoCase(host, "http://")) {
            host = host.substr(7);
            m_secure = false;
        } else if (host.find("://") != std::string::npos) {
            error = "The certification service's address " + server + " is not an http or https address.";
            return false;
        }
        // Closing slashes go before the search for a path, which would otherwise refuse a plain
        // host name that merely ends in one.
        while (!host.empty() && host.back() == '/')
            host.pop_back();
        // A path typed into the server setting would otherwise ride in the
        // host text and be refused later as an address that cannot be used;
        // say where it goes instead.
        if (host.find('/') != std::string::npos) {
            error = "The setting SignServer holds \"" + server +
                    "\", which has a path in it. SignServer takes the certification server's host name only "
                    "(with its port, if any); the path belongs in the setting SignAppPath.";
            return false;
        }
        m_host = host;
        m_path = path.empty() ? std::string("/signatures/api/trancert.dll") : path;
        if (!m_http.Register("Mozilla/4.0", nullptr)) {
            error = "CDrxHttp::Register:  ";
            return false;
        }
        return true;
    }
    bool Send(const std::string& query, const CDrxCertifyRequest& request, std::string& error) override
    {
        // The query text itself selects the form: "?ValidateHash2" sends the signing position and
        // the seal digest, any other query the page count.
        return SendForm(query, CDrxCertify::BuildValidateBody(request, query == "?ValidateHash2"), error);
    }
    bool SendForm(const std::string& query, const std::string& body, std::string& error) override
    {
        if (!m_http.BuildRequest(m_host, m_path + query, m_secure, "POST")) {
            error = "CDrxHttp::BuildRequest:  The certification service's address " + m_host + m_path +
                    " cannot be used.";
            return false;
        }
        // Passed as a C string, which ends at the first zero byte. FormEscape writes such a byte
        // as %00, so an escaped value cannot cut the body short.
        if (!m_http.SendRequest(body.c_str())) {
            error = "CDrxHttp::SendRequest:  ";
            return false;
        }
        // Drops the bytes of an earlier reply, so they cannot be taken for the answer to this
        // request.
        m_reply.clear();
        return true;
    }
    bool Wait(int milliseconds) override
    {
        // A negative time counts as 0. Both waits below are given the full time, so a call with
        // 500 milliseconds may last about twice that.
        const uint32_t wait = uint32_t(std::max(milliseconds, 0));
        uint32_t status = 0;
        if (!m_http.WaitForPendingRequest(status, wait))
            return false;
        return m_http.WaitForPendingRead(m_reply, wait);
    }
    void Cancel() override { m_http.Cancel(); }
    bool TakeReplyText(std::string& text, std::string& error) override
    {
        uint32_t status = 0;
        // Asks with no waiting time, as Wait is meant to have finished before. The text comes from
        // m_reply, which only Wait fills.
        if (!m_http.WaitForPendingRequest(status, 0)) {
            error = "WaitForPendingRequest:  Timeout.";
            return false;
        }
        // Any status but 200 is a failure, and its status text becomes the error; the body is not
        // looked at.
        if (status != 200) {
            error = m_http.GetStatusText(status);
            return false;
        }
        text.assign(m_reply.begin(), m_reply.end());
        return true;
    }
    bool TakeResult(CDrxCertifyReply& reply, std::string& error) override
    {
        std::string text;
        if (!TakeReplyText(text, error))
            return false;
        SValidateReply answer;
        CDrxCertify::ParseValidateReply(text, answer);
        // Reset only once a reply text has arrived, so a transport failure above leaves the
        // caller's reply as it was.
        reply = CDrxCertifyReply();
        reply.fullName = answer.FullName;
        // ParseValidateReply sets Text only when something went wrong, so an empty Text is the
        // sign of success.
        if (!answer.Text.empty()) {
            reply.outcome = SignatureCheck::NotCertified;
            reply.detail = answer.Text;
            error = answer.Text;
            return false;
        }
        reply.outcome = SignatureCheck::Verified;
        return true;
    }

private:
    CDrxHttp m_http;
    std::string m_host;
    std::string m_path;
    bool m_secure = true;
    std::vector<uint8_t> m_reply;
};

CertificationTransportFactory& FactorySlot()
{
    // Inside a function, so that it is constructed on first use and is ready even for code that
    // runs during static initialisation. It starts empty, which makes CDrxCertify choose the local
    // transport.
    static CertificationTransportFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<ICertificationTransport> MakeHttpCertificationTransport()
{
    return std::make_unique<CHttpTransport>();
}

// Returns what stands between the first opening and the first closing tag. In "[a]12[/a]" the
// opening tag ends at 3 and the closing one starts at 5, which gives "12".
std::optional<std::string> ExtractTaggedText(const std::string& text, const std::string& openTag,
                                             const std::string& closeTag)
{
    const size_t open = text.find(openTag);
    const size_t close = text.find(closeTag);
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    const size_t start = open + openTag.size();
    // An empty element counts as missing, as does a closing tag that comes before the opening one.
    // The reply parsers rely on this: a text they are given is never empty.
    if (close <= start)
        return std::nullopt;
    return text.substr(start, close - start);
}

// The two forms differ in one place: without a position the page count is sent, with it the
// signing page, line, column and seal digest. Texts are escaped; numbers and digests need no
// escaping.
std::string CDrxCertify::BuildValidateBody(const CDrxCertifyRequest& request, bool withPosition)
{
    std::string body;
    body += "&Signer=" + FormEscape(request.signerId);
    body += "&FullName=" + FormEscape(request.fullName);
    body += "&Locality=" + FormEscape(request.locality);
    body += "&DERODNum=" + FormEscape(request.commission);
    body += "&Recipient=" + FormEscape(request.recipients);
    if (!withPosition)
        body += "&Pages=" + std::to_string(uint32_t(request.pageCount));
    body += "&Guid=" + FormGuid(request.guid);
    body += "&Title=" + FormEscape(request.title);
    if (withPosition) {
        body += "&SignPage=" + std::to_string(uint32_t(request.signPage));
        body += "&SignLine=" + std::to_string(uint32_t(request.signLine));
        body += "&SignColumn=" + std::to_string(uint32_t(request.signColumn));
        // Our own 40 hexadecimal digits go as they are; anything else is
        // escaped like a text.
        const bool hex = std::all_of(request.sealDigest.begin(), request.sealDigest.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        // An empty digest passes the test as well, since all_of is true for no characters, and is
        // sent as an empty field.
        body += "&ImageHash=" + (hex ? request.sealDigest : FormEscape(request.sealDigest));
    }
    body += "&TimeStamp=" + FormDate(request.signedAt);
    body += "&Hash=" + UpperHex(request.textDigest, sizeof request.textDigest);
    body += "&Record=" + UpperHex(request.signedRecord.data(), request.signedRecord.size());
    return body;
}

// Leaves Text alone when the reply is good and does not clear it, so the caller must hand in a
// fresh reply and can then read a non-empty Text as failure. An error element is looked for first
// and wins over a validation element.
void CDrxCertify::ParseValidateReply(const std::string& text, SValidateReply& reply)
{
    constexpr char kInvalid[] = "Parse Error:  Invalid Data.";
    auto inner = [](const std::string& within, const char* name) {
        return ExtractTaggedText(within, std::string("<") + name + ">", std::string("</") + name + ">");
    };
    if (const auto error = inner(text, "DrxError")) {
        const auto version = inner(*error, "Version");
        const auto message = inner(*error, "Text");
        const auto code = inner(*error, "Code");
        if (version && message && code) {
            reply.Version = *version;
            reply.Text = *message;
            // strtol gives 0 for a code that does not begin with a number.
            reply.Code = int32_t(std::strtol(code->c_str(), nullptr, 10));
        } else {
            // An error element with a part missing is still an error: it gets a text of its own,
            // and Code keeps its value.
            reply.Version = version.value_or("1.0");
            reply.Text = kInvalid;
        }
        return;
    }
    if (const auto validate = inner(text, "DrxValidate")) {
        const auto version = inner(*validate, "Version");
        const auto signer = inner(*validate, "Signer");
        const auto answer = inner(*validate, "Return");
        reply.Version = version.value_or("1.0");
        // These three are required. The name, locality and number further down may be missing and
        // are then empty.
        if (!answer || !signer || !version) {
            reply.Text = kInvalid;
            return;
        }
        // Any answer but "OK", in upper or lower case, becomes the error text. The signer's fields
        // are still filled in, so the caller can show whom the refusal concerns.
        if (!QVFC::AsciiEqualNoCase(*answer, "OK"))
            reply.Text = "Validation Error:  " + *answer;
        reply.Signer = *signer;
        reply.FullName = inner(*validate, "FullName").value_or("");
        reply.Locality = inner(*validate, "Locality").value_or("");
        reply.DERODNum = inner(*validate, "DERODNum").value_or("");
        return;
    }
    reply.Text = "Parse Error:  No Data.";
}

// Writes the form shared by CDrxCertify and CDrxCertifyX into the caller's two strings and
// replaces what they held. The flag chooses the query and decides whether the page count or the
// signing position is sent.
void CDrxCertify::NotaryForm(const SNotarizeRequest& request, bool withPosition, std::string& query,
                             std::string& body)
{
    query = withPosition ? "?NotarizeHash2" : "?NotarizeHash";
    // The service reads the position form's first field with the query's
    // own "?" before it; the plain form starts bare.
    body = withPosition ? "?VendorID=" : "VendorID=";
    // Numbers go in as they are, while the texts the user can type, User and Pass among them, are
    // escaped so that an "&" in one cannot begin another field.
    body += std::to_string(request.VendorID);
    body += "&AppID=" + std::to_string(request.AppID);
    body += "&BillingCode=" + FormEscape(request.BillingCode);
    body += "&User=" + FormEscape(request.User);
    body += "&Pass=" + FormEscape(request.Pass);
    body += "&Signer=" + FormEscape(request.Signer);
    body += "&Recipient=" + FormEscape(request.Recipient);
    if (!withPosition)
        body += "&Pages=" + std::to_string(request.Pages);
    body += "&Guid=" + FormatGuid(request.Guid);
    body += "&Title=" + FormEscape(request.Title);
    body += "&Hash=" + UpperHex(request.Hash.data(), request.Hash.size());
    if (withPosition) {
        body += "&SignPage=" + std::to_string(request.SignPage);
        body += "&SignLine=" + std::to_string(request.SignLine);
        body += "&SignColumn=" + std::to_string(request.SignColumn);
    }
}

void CDrxCertify::BuildNotarizeRequest(const SNotarizeRequest& request)
{
    NotaryForm(request, false, m_query, m_body);
}

void CDrxCertifyX::BuildNotarizeRequest(const SNotarizeRequest& request)
{
    // The position form, in which SignPage, SignLine and SignColumn take the place of Pages.
    NotaryForm(request, true, m_query, m_body);
}

void CDrxCertify::ParseNotaryRecord(const std::string& text, SNotaryReply& reply, const char* invalidVersion,
                                    bool withImage)
{
    auto inner = [](const std::string& within, const char* name) {
        return ExtractTaggedText(within, std::string("<") + name + ">", std::string("</") + name + ">");
    };
    if (inner(text, "DrxError")) {
        // The same reading as a validation's error element, "1.0" included.
        ParseValidateReply(text, reply);
        return;
    }
    // Looked for only after the error element, so a reply that holds both is read as an error.
    const auto record = inner(text, "DrxNotaryRecord");
    if (!record) {
        reply.Text = "Parse Error:  No Data.";
        return;
    }
    const auto version = inner(*record, "Version");
    const auto signer = inner(*record, "Signer");
    const auto signedRecord = inner(*record, "SignedRecord");
    const auto timeStamp = inner(*record, "TimeStamp");
    // All four are needed for a usable record. When one is missing, just Version and Text are set,
    // and invalidVersion fills in for a version the reply does not give.
    if (!version || !signer || !signedRecord || !timeStamp) {
        reply.Version = version.value_or(invalidVersion);
        reply.Text = "Parse Error:  Invalid Data.";
        return;
    }
    reply.Version = *version;
    reply.Signer = *signer;
    // These describe the notary but are not required; a missing one becomes empty and does not
    // fail the reply.
    reply.FullName = inner(*record, "FullName").value_or("");
    reply.Locality = inner(*record, "Locality").value_or("");
    reply.DERODNum = inner(*record, "DERODNum").value_or("");
    // A text the user's date order cannot read leaves the date at 0.0.
    (void)OleDateFromText(reply.TimeStamp, timeStamp->c_str());
    reply.SignedRecord = QVFC::Base64ToBytes(signedRecord->data(), signedRecord->size());
    if (withImage)
        if (const auto image = inner(*record, "SignatureImage"))
            reply.SignatureImage = QVFC::Base64ToBytes(image->data(), image->size());
}

void CDrxCertify::ParseNotaryReply(const std::string& text, SNotaryReply& reply) const
{
    ParseNotaryRecord(text, reply, "1.0", false);
}

void CDrxCertifyX::ParseNotaryReply(const std::string& text, SNotaryReply& reply) const
{
    // This variant also reads the signature image and reports "1.1" for an invalid record that
    // names no version.
    ParseNotaryRecord(text, reply, "1.1", true);
}

std::unique_ptr<ICertificationTransport> MakeLocalCertificationTransport(std::string trustFile)
{
    return std::make_unique<CLocalTransport>(std::move(trustFile));
}

// Returns the former factory so that the caller can put it back. The change reaches only
// CDrxCertify objects made afterwards, as each gets its transport in its constructor; an empty
// factory brings the local transport back.
CertificationTransportFactory SetCertificationTransportFactory(CertificationTransportFactory factory)
{
    return std::exchange(FactorySlot(), std::move(factory));
}

// An installed factory takes precedence, and trustFile then goes unused. The methods test
// m_transport before each use, so a factory that returns null makes them return false.
CDrxCertify::CDrxCertify(std::string trustFile)
    : m_transport(FactorySlot() ? FactorySlot()() : MakeLocalCertificationTransport(std::move(trustFile)))
{
}

CDrxCertify::~CDrxCertify() = default;

bool CDrxCertify::Connect(const std::string& server, const std::string& path)
{
    // Cleared at the start, so that the text left behind belongs to this call and not to an
    // earlier one.
    m_error.clear();
    return m_transport && m_transport->Connect(server, path, m_error);
}

bool CDrxCertify::SendRequest(const CDrxCertifyRequest& request)
{
    m_error.clear();
    // Changed on a copy, so the caller's request keeps its notary fields. With notary false,
    // BuildSignedRecord leaves out the position and the seal, and a local check then compares the
    // record without them.
    CDrxCertifyRequest sent = request;
    if (!WithNotary()) {
        sent.notary = false;
        sent.sealDigest.clear();
    }
    return m_transport && m_transport->Send(Query(), sent, m_error);
}

bool CDrxCertify::SendNotarizeRequest(const SNotarizeRequest& request)
{
    m_error.clear();
    // Must come before SendForm, as it fills the m_query and m_body that are sent.
    BuildNotarizeRequest(request);
    return m_transport && m_transport->SendForm(m_query, m_body, m_error);
}

bool CDrxCertify::GetNotaryReply(SNotaryReply& reply)
{
    m_error.clear();
    std::string text;
    if (!m_transport || !m_transport->TakeReplyText(text, m_error))
        return false;
    // Emptied only after a text has arrived, and needed because ParseNotaryReply does not clear an
    // old Text, which would be read below as a failure.
    reply = SNotaryReply();
    ParseNotaryReply(text, reply);
    // The parts that could be read stay in reply even when this returns false.
    if (!reply.Text.empty()) {
        m_error = reply.Text;
        return false;
    }
    return true;
}

// False covers both a reply that has not come yet and a client without a transport. m_error is not
// touched here; the call that takes the result sets the reason.
bool CDrxCertify::WaitForReply(int milliseconds)
{
    return m_transport && m_transport->Wait(milliseconds);
}

void CDrxCertify::Cancel()
{
    if (m_transport)
        m_transport->Cancel();
}

// A false can still leave something useful: both transports in use here fill reply with the
// outcome and the detail before they refuse a signature.
bool CDrxCertify::GetResult(CDrxCertifyReply& reply)
{
    m_error.clear();
    return m_transport && m_transport->TakeResult(reply, m_error);
}

// ---------------------------------------------------------------- recipient store

namespace {

// The store used until the program installs the application manager's.
class COwnRecipientStore : public ISignatureRecipientStore {
public:
    bool HasTranscript(const std::string& key) const override { return m_lists.count(key) != 0; }
    void AddTranscript(const std::string& key, const CTXAuxData& aux) override
    {
        // The first list added for a key stays. Signatures added to the transcript later do not
        // reach the store through a second call.
        if (HasTranscript(key))
            return;
        // Creates the entry even when there are no signatures, so HasTranscript is true from now
        // on for an unsigned transcript too.
        auto& list = m_lists[key];
        for (const CTXSignature& signature : aux.GetSignatures())
            list.push_back(signature);
    }
    void SelectTranscript(const std::string& key) override
    {
        // Emptied before the search, so an unknown key leaves no recipients and not those of the
        // transcript selected before. Entries with a dwValue of 0 are passed over: values 1, 0 and
        // 5 give a current count of 2.
        m_current.clear();
        const auto found = m_lists.find(key);
        if (found == m_lists.end())
            return;
        for (const CTXSignature& signature : found->second)
            if (signature.dwValue != 0)
                m_current.push_back(signature);
    }
    int GetCurrentCount() const override { return static_cast<int>(m_current.size()); }
    // The pointer leads into m_current and is good only until the next SelectTranscript, which
    // refills that vector. An index out of range gives null.
    const CTXSignature* GetCurrent(int n) const override
    {
        return n >= 0 && static_cast<size_t>(n) < m_current.size() ? &m_current[n] : nullptr;
    }

private:
    std::map<std::string, std::vector<CTXSignature>> m_lists;
    // Copies of the selected entries, so a list that is added later does not disturb the
    // selection.
    std::vector<CTXSignature> m_current;
};

// Holds a plain pointer that is not deleted here: whoever installs a store owns it and must take
// it out again before destroying it.
ISignatureRecipientStore*& StoreSlot()
{
    static ISignatureRecipientStore* store = nullptr;
    return store;
}

}  // namespace

// Returns the store installed before, or null if there was none. Passing null brings back the
// built-in one.
ISignatureRecipientStore* SetSignatureRecipientStore(ISignatureRecipientStore* store)
{
    return std::exchange(StoreSlot(), store);
}

ISignatureRecipientStore& GetSignatureRecipientStore()
{
    // Kept for the whole run, so its lists are still there when an installed store is taken out
    // again.
    static COwnRecipientStore own;
    return StoreSlot() != nullptr ? *StoreSlot() : own;
}
