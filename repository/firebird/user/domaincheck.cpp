// The Windows check of a domain password by an NTLM exchange in this process.
#include "repository/firebird/user/domaincheck.h"

#include "foundation/wsspi/sspiclient.h"
#include "foundation/wsspi/sspipackage.h"
#include "foundation/wsspi/sspiserver.h"
#include "foundation/wsspi/wsspi.h"

#include <memory>

namespace QVDB {

namespace {

struct TokenFree {
    void operator()(unsigned char* token) const { wsspi::FreeToken(token); }
};
using Token = std::unique_ptr<unsigned char, TokenFree>;

// More rounds than any NTLM exchange takes (it takes two).
constexpr int kMaxHandshakeRounds = 8;

}  // namespace

bool ProveNtlmPassword(const QVFC::LString& domain, const QVFC::LString& user, const QVFC::LString& password)
{
    try {
        wsspi::SspiServer server{wsspi::SspiPackage("NTLM")};
        wsspi::SspiClient client{wsspi::SspiPackage("NTLM"), nullptr};
        server.Init();
        client.Init(domain.c_str(), user.c_str(), password.c_str());
        Token token(client.Step(nullptr));
        for (int round = 0; round < kMaxHandshakeRounds; ++round) {
            Token reply(server.Accept(token.get()));
            token.reset();
            if (server.GetState() == wsspi::StateComplete)
                return true;
            if (server.GetState() == wsspi::StateDenied)
                return false;
            token.reset(client.Step(reply.get()));
        }
        return false;
    } catch (wsspi::SspiException* e) {
        // Every failure of the exchange is a refused logon.
        delete e;
        return false;
    }
}

}  // namespace QVDB
