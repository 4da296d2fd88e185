// The factory builder every network connection of a repository makes,
// online and offline: NGDBRAS::LFactoryBuilderRasImpl of the business
// layer's remote back end (repository/business/rasbackend.h). A host that
// is not a URL is connected directly, a URL through the remote access
// server.
//
// InstallNetworkFactoryBuilder makes the network connections of the
// repository manager use this builder; the case library calls it at
// start-up.
#pragma once

#include "repository/business/rasbackend.h"

#include <cstdint>
#include <string>

namespace NGDBRAS {

// Adds flag bits to the web session row of an identifier through the
// builder's web-session factory; false when it serves none.
bool SetWebSessionFlag(QVDB::IFactoryBuilder& builder, const std::string& sessionId, uint32_t bits);

// Makes the network connections use this builder and the web-session
// factory of their builders.
void InstallNetworkFactoryBuilder();

}  // namespace NGDBRAS
