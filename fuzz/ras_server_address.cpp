// Feeds arbitrary text to the online report controller as the server
// address an online case's connection record holds (then, after a zero
// byte, the record's port as decimal text): taken apart into scheme, host,
// port and base path. The parts must hold no separator of the address (an
// IPv6 literal keeps its brackets and colons), and
// the address written again from them must give the same parts.
#include "binderdb/rasclient.h"
#include "caselib/reports/qvrasreportctlr.h"
#include "repository/firebird/sconnect.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    CRASConnectionInfo info;
    info.strServerAddress = input.substr(0, zero);
    if (zero != std::string::npos)
        info.nPort = std::atoi(input.c_str() + zero + 1);
    const SRASConnectionInfo parts = bnd::RASClientSettingsOf(info);
    // A colon only inside a bracketed IPv6 literal, which is the whole host.
    const bool literal = parts.host.starts_with('[') && parts.host.find(']') == parts.host.size() - 1;
    if (parts.host.find('/') != std::string::npos || (parts.host.find(':') != std::string::npos && !literal))
        std::abort();

    CRASConnectionInfo again;
    again.strServerAddress =
        std::string(parts.secure ? "https://" : "http://") + parts.host + ":" + std::to_string(parts.port) + "/" + parts.path;
    const SRASConnectionInfo reread = bnd::RASClientSettingsOf(again);
    if (reread.host != parts.host || reread.port != parts.port || reread.path != parts.path ||
        reread.secure != parts.secure)
        std::abort();
    return 0;
}
