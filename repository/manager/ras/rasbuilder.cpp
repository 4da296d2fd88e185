/*
 * Plugs the remote-access factory builder into the repository's network connections by registering
 * two hooks: one makes a builder for a connection, the other sets session flags through whichever
 * builder it is handed.
 */
#include "repository/manager/ras/rasbuilder.h"

#include "repository/business/iwebsession.h"
#include "repository/manager/networkconnection.h"

namespace NGDBRAS {

bool SetWebSessionFlag(QVDB::IFactoryBuilder& builder, const std::string& sessionId, uint32_t bits)
{
    // Kept in a named pointer so the factory stays referenced while the raw pointer from the cast
    // is used.
    const QVFC::TPtr<QVDB::IFactory> hold = builder.GetFactory(QVDB::eWebSessionFactory);
    auto* sessions = dynamic_cast<QVDB::IWebSessionFactory*>(hold.get());
    if (sessions == nullptr)
        return false;
    sessions->SetFlag(QVFC::LString(sessionId), bits);
    return true;
}

void InstallNetworkFactoryBuilder()
{
    NGRepos::CRepNetwork::SetFactoryBuilderMaker([](const QVDB::SConnect& connect) {
        return QVFC::TPtr<QVDB::IFactoryBuilder>(new LFactoryBuilderRasImpl(&connect, false, false, false));
    });
    NGRepos::CRepNetwork::SetSessionFlagSetter(SetWebSessionFlag);
}

}  // namespace NGDBRAS
