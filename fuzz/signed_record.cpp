// A signature's data block as a transcript carries it: parsed as a signed
// record and checked against a fixed request (no trusted certifiers, so
// nothing verifies). The check must never crash, and a block that verifies
// cannot come from here. Seeds: corpus/signed_record, made with
//   openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ...
//   openssl cms -sign -binary -nodetach [-nocerts] -outform DER -in record ...
// over a three-field record (with and without the certificate), the first
// 100 bytes of the first, and the sample transcript's 48-byte block.
#include "bundlebuild/signatures/sigverify.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDrxCertifyRequest request;
    request.fullName = "Ann Reporter";
    request.guid = "6B29FC40-CA47-1067-B31D-00DD010662DA";
    request.signedAt = 45454.5;
    request.signedRecord.assign(data, data + size);
    const CDrxCertifyReply reply = CheckSignedRecord(request, std::string());
    if (reply.outcome == SignatureCheck::Verified)
        std::abort();
    return 0;
}
