// SLP service replies from the network: the reply reader, then the URL
// parser on every URL it accepts. Seeds: corpus/slp_reply, made by the
// SeedCorpus test of platform/slp/tests/slp_wire_test.cpp.
#include "platform/slp/slp.h"
#include "platform/slp/slp_wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvslp::wire::SrvRply reply;
    if (qvslp::wire::ParseSrvRply(data, size, reply) != qvslp::wire::ReplyParse::Ok)
        return 0;
    for (const auto& entry : reply.entries) {
        qvslp::SrvURL* url = nullptr;
        if (qvslp::ParseSrvURL(entry.url, &url) == qvslp::SLP_OK && url->port > 65535)
            __builtin_trap();
        qvslp::Free(url);
    }
    return 0;
}
