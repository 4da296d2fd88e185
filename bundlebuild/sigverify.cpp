/*
 * Turns a transcript's stored signature data into a request, rebuilds from it the text that was
 * signed, and checks that text against the CMS message kept with the signature. FillCertifyRequest
 * gathers the fields and digests, CDrxCertify hands the request to a transport, and the local
 * transport passes it to CheckSignedRecord, whose outcome comes back through GetResult. A client
 * must connect, send and wait before it takes the result. The transport factory and the recipient
 * store sit in process-wide slots that the setters swap.
 */
#include "bundlebuild/sigverify.h"

#include "base/sdlogger.h"
#include "foundation/lascii.h"
#include "foundation/lsha1.h"
#include "transcript/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "txview/txsignatures.h"
#include "util/guid.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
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

// Formats a local time on a 12-hour clock with the zone after it. For example, tm_mon 0, tm_mday
// 5, tm_year 124, 13:05 and zone "EST" give "1/5/2024 at 1:05 PM EST".
std::string FormatSignatureTime(const std::tm& local, const std::string& zone)
{
    // Hours 0 and 12 both leave 0 here and must show as 12; tm_hour < 12 below still tells
    // midnight (AM) from noon (PM).
    int hour = local.tm_hour % 12;
    if (hour == 0)
        hour = 12;
    char text[256];
    std::snprintf(text, sizeof text, "%d/%d/%d at %d:%s%d%s%s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  hour, local.tm_min < 10 ? "0" : "", local.tm_min, local.tm_hour < 12 ? "AM " : "PM ",
                  zone.c_str());
    return text;
}

// Converts a UTC OLE date to the computer's own zone. 25569.5 is 43200 seconds after the epoch,
// noon UTC on 1 January 1970. The result is empty when the system cannot convert the time.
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

// Returns a record with present unset when the signature has no placement, so callers must test
// present before using the other fields.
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
    // The index is not range-checked here: this relies on placed being true only for an index that
    // ExtraItems holds.
    record.seal = aux.ExtraItems[static_cast<size_t>(index)].Text;
    return record;
}

// Finds the page to open for a signature, in falling order of preference: the notary's placement,
// the transcript-wide wExtraIndex, the signature's own Page, then the last page. Only the notary's
// placement supplies a line and column; the others open at the top of the page.
CTranscriptPoint CertificatePagePoint(const CTXAuxData& aux, int index, uint32_t pageCount)
{
    // With no pages this is 0, so the result is still page 0 instead of a wrapped-around number.
    const uint32_t last = pageCount > 0 ? pageCount - 1 : 0;
    uint32_t page = last;
    uint32_t line = 0;
    uint32_t column = 0;
    const TXNotaryRecord notary = GetNotaryRecord(aux, index);
    const auto signatures = aux.GetSignatures();
    if (notary.present) {
        // A negative page becomes a huge unsigned number in this cast, so the check against the
        // last page below catches it too.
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
        page = last;
        line = 0;
        column = 0;
    }
    return CTranscriptPoint(page, std::min<uint32_t>(line, 0xFF), std::min<uint32_t>(column, 0xFF));
}

// ---------------------------------------------------------------- digests

bool ComputeTranscriptSha1(CTXFile& file, uint8_t digest[kTranscriptSha1Size])
{
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    const uint16_t pages = file.GetPageCount();
    for (uint32_t index = 0; index < pages; ++index) {
        CTranscriptPage* page = file.GetPage(index);
        if (page == nullptr)
            return false;
        for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            const std::string_view text = line->GetTextView();
            QVFC::Sha1Update(context, text.data(), text.size());
        }
        // The line views point into the page's data, so the page is released only after its last
        // line has been hashed.
        file.ReleasePage(page);
    }
    QVFC::Sha1End(context, digest);
    return true;
}

namespace {

// Writes two upper-case digits per byte, high half first: 0x3F becomes "3F". The case matters,
// because these strings become part of the signed record, which is compared byte for byte.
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
    if (index < 0 || static_cast<size_t>(index) >= signatures.size())
        return false;
    const CTXSignature& signature = signatures[index];
    request.signerId = signature.szText1.Str();
    request.commission = signature.szText2.Str();
    request.fullName = signature.szText3.Str();
    request.locality = signature.szText4.Str();
    request.recipients = signature.szText5.Str();
    request.signedRecord = signature.Data;
    request.signedAt = signature.Date;
    request.guid = FormatGuid(aux.TxGuid);
    request.title = aux.szTitle.Str();
    request.pageCount = file.GetPageCount();
    const TXNotaryRecord notary = GetNotaryRecord(aux, index);
    // Without a notary placement the sign and seal fields keep whatever they held;
    // BuildSignedRecord reads them only when notary is set.
    request.notary = notary.present;
    if (notary.present) {
        request.signPage = notary.page;
        request.signLine = notary.line;
        request.signColumn = notary.signColumn;
        request.sealDigest = Sha1Hex(notary.seal.data(), notary.seal.size());
    }
    return ComputeTranscriptSha1(file, request.textDigest);
}

namespace {

// The head is part of the signed bytes. If it were changed, records signed earlier would no longer
// match and would be reported as DetailsChanged.
constexpr char kRecordHead[] = "signed-record 1\n";
constexpr char kDigestField[] = "text-sha1";

// Writes one "name=value" line. Line breaks and backslashes in the value are escaped, so a title
// containing a newline stays on one line and cannot start a field of its own.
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
        if (end == std::string::npos)
            end = record.size();
        const std::string line = record.substr(pos, end - pos);
        // Splitting at the first '=' keeps later ones in the value: "title=a=b" gives title and
        // "a=b". Values stay escaped, which is enough for comparing two records built the same
        // way. A repeated name keeps its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return fields;
}

}  // namespace

// Builds the exact text that a signature covers. Field names, their order and the number formats
// are all fixed by the records already signed, since CheckSignedRecord compares the whole string.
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
    // Six decimals are always written, so 45000.5 becomes "45000.500000"; one unit in the last
    // place is under a tenth of a second.
    std::snprintf(number, sizeof number, "%.6f", request.signedAt);
    AddField(record, "signed", number);
    AddField(record, "pages", std::to_string(request.pageCount));
    // These lines are left out entirely, not written empty, when there is no notary, so a request
    // with the flag cleared yields a different record from one with it set.
    if (request.notary) {
        AddField(record, "sign-page", std::to_string(request.signPage));
        AddField(record, "sign-line", std::to_string(request.signLine));
        AddField(record, "sign-column", std::to_string(request.signColumn));
        AddField(record, "seal-sha1", request.sealDigest);
    }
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
// Frees only the stack, not the certificates in it: CMS_get0_signers returns pointers that still
// belong to the CMS message.
struct CertStackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};

// Reads the latest OpenSSL error without removing it from the queue, so callers clear the queue
// afterwards. Gives an empty text when there is no error.
std::string OpenSslError()
{
    const unsigned long code = ERR_peek_last_error();
    char text[256] = "";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    return text;
}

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

// Checks in stages, and the first that fails decides the outcome: the message must parse as signed
// data, its signature must fit its content, the signer's certificate must chain to trustFile, and
// the content must equal the record rebuilt from request. A missing or unparsable record leaves
// reply with its default outcome.
CDrxCertifyReply CheckSignedRecord(const CDrxCertifyRequest& request, const std::string& trustFile)
{
    CDrxCertifyReply reply;
    // Errors left by earlier OpenSSL calls on this thread would otherwise turn up in reply.detail.
    ERR_clear_error();
    // BIO_new_mem_buf takes its length as an int, hence the upper limit.
    if (request.signedRecord.empty() || request.signedRecord.size() > 0x7FFFFFFF)
        return reply;
    // The BIO reads straight from request.signedRecord without copying it, so that buffer must
    // stay unchanged while the BIO is in use.
    std::unique_ptr<BIO, BioFree> in(
        BIO_new_mem_buf(request.signedRecord.data(), static_cast<int>(request.signedRecord.size())));
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(in ? d2i_CMS_bio(in.get(), nullptr) : nullptr);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        reply.detail = OpenSslError();
        ERR_clear_error();
        return reply;
    }

    // The signature over the content first, without the certificate chain.
    std::unique_ptr<BIO, BioFree> content(BIO_new(BIO_s_mem()));
    if (!content)
        return reply;
    // Leaving the chain out here lets a damaged signature be told apart from a certificate
    // problem. The signed content is written to the content BIO for the comparison at the end, and
    // CMS_BINARY keeps its line ends as they are.
    if (CMS_verify(cms.get(), nullptr, nullptr, nullptr, content.get(), CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1) {
        // The code must be read before the queue is cleared, as it decides between a missing
        // certificate and a damaged signature.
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
    if (!store || trustFile.empty() || X509_STORE_load_file(store.get(), trustFile.c_str()) != 1) {
        reply.outcome = SignatureCheck::CertificateUntrusted;
        reply.detail = "No trusted certifier certificates could be read from " + trustFile + ".";
        ERR_clear_error();
        return reply;
    }
    X509_VERIFY_PARAM* param = X509_STORE_get0_param(store.get());
    // Without this OpenSSL would check validity at the present moment, and a signature would stop
    // passing once its certificate expired. The parameter object belongs to the store and must not
    // be freed here.
    X509_VERIFY_PARAM_set_time(param, OleDateToUnixTime(request.signedAt));
    // Verifies again, now with the chain; the content is already held, so no output is asked for.
    if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, nullptr, CMS_BINARY) != 1) {
        reply.outcome = SignatureCheck::CertificateUntrusted;
        reply.detail = OpenSslError();
        ERR_clear_error();
        return reply;
    }
    // The signers are known to the message only after a successful CMS_verify, so this must follow
    // the calls above.
    std::unique_ptr<STACK_OF(X509), CertStackFree> signers(CMS_get0_signers(cms.get()));
    if (signers && sk_X509_num(signers.get()) > 0)
        reply.fullName = CommonName(sk_X509_value(signers.get(), 0));

    // Last, the signed record against the transcript as it is now.
    char* bytes = nullptr;
    // The bytes belong to the BIO and are copied into signedText; an empty BIO gives an empty
    // text.
    const long length = BIO_get_mem_data(content.get(), &bytes);
    const std::string signedText(bytes != nullptr ? bytes : "", length > 0 ? static_cast<size_t>(length) : 0);
    const std::string now = BuildSignedRecord(request);
    if (signedText == now) {
        reply.outcome = SignatureCheck::Verified;
        if (reply.fullName.empty())
            reply.fullName = request.fullName;
        return reply;
    }
    const auto was = Fields(signedText);
    const auto is = Fields(now);
    const auto wasDigest = was.find(kDigestField);
    // A signed record without a digest counts as changed text. If only the title differs, the
    // digests agree and the outcome is DetailsChanged; if both differ, the text change is the one
    // reported. The at() call cannot throw, because BuildSignedRecord writes this field every
    // time.
    const bool textChanged = wasDigest == was.end() || wasDigest->second != is.at(kDigestField);
    reply.outcome = textChanged ? SignatureCheck::TranscriptChanged : SignatureCheck::DetailsChanged;
    return reply;
}

// ---------------------------------------------------------------- transport and clients

namespace {

// Does the check on this computer, inside Send, so the reply is ready when Send returns and Wait
// does not block. Any non-empty server name is refused in Connect.
class CLocalTransport : public ICertificationTransport {
public:
    explicit CLocalTransport(std::string trustFile) : m_trustFile(std::move(trustFile)) {}

    bool Connect(const std::string& server, const std::string&, std::string& error) override
    {
        if (server.empty())
            return true;
        error = "The certification service at " + server +
                " cannot be reached from this version of the program. Clear the \"SignServer\" setting to check "
                "signatures on this computer against the certifiers' certificates installed here.";
        return false;
    }
    bool Send(const std::string&, const CDrxCertifyRequest& request, std::string&) override
    {
        m_reply = CheckSignedRecord(request, m_trustFile);
        m_ready = true;
        return true;
    }
    bool Wait(int) override { return m_ready; }
    // Only withdraws the reply; a later Send makes a new one available.
    void Cancel() override { m_ready = false; }
    bool TakeResult(CDrxCertifyReply& reply, std::string& error) override
    {
        if (!m_ready) {
            error = "No reply has come.";
            return false;
        }
        // The reply is handed over before the outcome is judged, so a caller that gets false can
        // still read its outcome and detail. It stays ready and can be taken again.
        reply = m_reply;
        if (reply.outcome == SignatureCheck::Verified)
            return true;
        error = DescribeSignatureCheck(reply.outcome);
        return false;
    }

private:
    std::string m_trustFile;
    CDrxCertifyReply m_reply;
    bool m_ready = false;
};

// A static inside the function is built on first use, so the slot works even when called during
// the start-up of other static objects.
CertificationTransportFactory& FactorySlot()
{
    static CertificationTransportFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<ICertificationTransport> MakeLocalCertificationTransport(std::string trustFile)
{
    return std::make_unique<CLocalTransport>(std::move(trustFile));
}

// Returns the factory that was installed before, so a caller can put it back. Clients already
// built keep the transport they have.
CertificationTransportFactory SetCertificationTransportFactory(CertificationTransportFactory factory)
{
    return std::exchange(FactorySlot(), std::move(factory));
}

// An installed factory takes precedence, and trustFile then goes unused. A factory may return
// null; the methods below therefore test m_transport and answer false without it.
CDrxCertify::CDrxCertify(std::string trustFile)
    : m_transport(FactorySlot() ? FactorySlot()() : MakeLocalCertificationTransport(std::move(trustFile)))
{
}

CDrxCertify::~CDrxCertify() = default;

bool CDrxCertify::Connect(const std::string& server, const std::string& path)
{
    m_error.clear();
    return m_transport && m_transport->Connect(server, path, m_error);
}

bool CDrxCertify::SendRequest(const CDrxCertifyRequest& request)
{
    m_error.clear();
    // Works on a copy, so the caller's request keeps its notary data when this kind of client
    // leaves it out.
    CDrxCertifyRequest sent = request;
    if (!WithNotary()) {
        sent.notary = false;
        sent.sealDigest.clear();
    }
    return m_transport && m_transport->Send(Query(), sent, m_error);
}

bool CDrxCertify::WaitForReply(int milliseconds)
{
    return m_transport && m_transport->Wait(milliseconds);
}

void CDrxCertify::Cancel()
{
    if (m_transport)
        m_transport->Cancel();
}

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
    // Tells whether the key was added, even if its transcript had no signatures: AddTranscript
    // creates the entry before filling it.
    bool HasTranscript(const std::string& key) const override { return m_lists.count(key) != 0; }
    void AddTranscript(const std::string& key, const CTXAuxData& aux) override
    {
        // The first list stored for a key stays; adding the same key again does not refresh it.
        if (HasTranscript(key))
            return;
        auto& list = m_lists[key];
        for (const CTXSignature& signature : aux.GetSignatures())
            list.push_back(signature);
    }
    void SelectTranscript(const std::string& key) override
    {
        // Clearing first means an unknown key leaves an empty selection, not the previous
        // transcript's.
        m_current.clear();
        const auto found = m_lists.find(key);
        if (found == m_lists.end())
            return;
        for (const CTXSignature& signature : found->second)
            if (signature.dwValue != 0)
                m_current.push_back(signature);
    }
    int GetCurrentCount() const override { return static_cast<int>(m_current.size()); }
    const CTXSignature* GetCurrent(int n) const override
    {
        // The pointer refers into m_current and is valid only until the next SelectTranscript; n
        // out of range gives null.
        return n >= 0 && static_cast<size_t>(n) < m_current.size() ? &m_current[n] : nullptr;
    }

private:
    std::map<std::string, std::vector<CTXSignature>> m_lists;
    std::vector<CTXSignature> m_current;
};

ISignatureRecipientStore*& StoreSlot()
{
    static ISignatureRecipientStore* store = nullptr;
    return store;
}

}  // namespace

// The slot holds a plain pointer and does not take ownership: the installed store must outlive its
// use here. Passing null brings back the built-in store, with the lists it already had.
ISignatureRecipientStore* SetSignatureRecipientStore(ISignatureRecipientStore* store)
{
    return std::exchange(StoreSlot(), store);
}

ISignatureRecipientStore& GetSignatureRecipientStore()
{
    static COwnRecipientStore own;
    return StoreSlot() != nullptr ? *StoreSlot() : own;
}
