// Feeds arbitrary bytes to the certification service's reply parser as the
// reply body: whatever comes, the reply says valid only with a signer.
#include "bundlebuild/signatures/sigverify.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SValidateReply reply;
    CDrxCertify::ParseValidateReply(text, reply);
    if (reply.Text.empty() && reply.Signer.empty())
        std::abort();
    (void)ExtractTaggedText(text, "<Version>", "</Version>");
    return 0;
}
