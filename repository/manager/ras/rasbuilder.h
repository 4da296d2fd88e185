// NGDBRAS::LFactoryBuilderRasImpl: the factory builder every network
// connection of a repository makes, online and offline. A host that is not
// a URL is connected directly, as the server back end's builder does; a URL
// names a repository behind the remote access server, whose back end is not
// part of this build yet: such a connection fails with a log line.
//
// InstallNetworkFactoryBuilder makes the network connections of the
// repository manager use this builder; the case library calls it at
// start-up.
//
// Ownership: reference counted, as its base. Threads and failure: as its
// base (Connect answers false; what it catches becomes a repository
// exception).
#pragma once

#include "repository/business/builder.h"

namespace NGDBRAS {

class LFactoryBuilderRasImpl : public NGDB::LFactoryBuilderImpl {
public:
    // fallBack: try a host that is not a URL as a remote access server when
    // the direct connection fails. account: hand the record's user and
    // password to the server's logon, which only the remote access back end
    // makes. The repository manager passes both clear.
    LFactoryBuilderRasImpl(const QVDB::SConnect* connect, bool ensureDatabase, bool fallBack, bool account);
    ~LFactoryBuilderRasImpl() override;

    // Directly (connect type 1) for a host that is not a URL; a URL, or the
    // fall-back, needs the remote access back end and fails.
    bool Connect(const QVDB::SConnect* connect) override;
    // Only remote databases are remote; none is made here.
    bool IsRemoteAccess() override { return false; }

private:
    bool m_bFallBack;
};

// Adds flag bits to the web session row of an identifier through the
// builder's web-session factory; false when it serves none.
bool SetWebSessionFlag(QVDB::IFactoryBuilder& builder, const std::string& sessionId, uint32_t bits);

// Makes the network connections use this builder and the web-session
// factory of their builders.
void InstallNetworkFactoryBuilder();

}  // namespace NGDBRAS
