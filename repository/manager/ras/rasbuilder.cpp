#include "repository/manager/ras/rasbuilder.h"

#include "base/sdlogger.h"
#include "repository/business/iwebsession.h"
#include "repository/manager/networkconnection.h"

namespace NGDBRAS {

LFactoryBuilderRasImpl::LFactoryBuilderRasImpl(const QVDB::SConnect* connect, bool ensureDatabase, bool fallBack,
                                               bool /*account*/)
    : NGDB::LFactoryBuilderImpl(connect, ensureDatabase), m_bFallBack(fallBack)
{
}

LFactoryBuilderRasImpl::~LFactoryBuilderRasImpl()
{
    SDLOG_DEBUG("LFactoryBuilderRasImpl::~LFactoryBuilderRasImpl");
    SDLogPPDebugF("Destroying builder implementation @ 0x%08lx", static_cast<unsigned long>(
                                                                      reinterpret_cast<uintptr_t>(this)));
}

bool LFactoryBuilderRasImpl::Connect(const QVDB::SConnect* connect)
{
    SDLOG_DEBUG("LFactoryBuilderRasImpl::Connect");
    if (!TestSConnect(connect))
        return false;
    QVDB::SConnect* record = GetConnect();
    if (!record->AppearsURL()) {
        record->type = QVDB::SConnectBase::eDirect;
        if (ConnectLocal())
            return true;
        if (!m_bFallBack) {
            SDLOG_DEBUG("Failed opening repository");
            return false;
        }
        SDLOG_DEBUG("Appears not to be a local Repository DB, trying RAS");
    }
    SDLogPPErrorF("LFactoryBuilderRasImpl::Connect - the remote access back end is not available; "
                  "the repository at %s cannot be reached",
                  record->host.c_str());
    return false;
}

bool SetWebSessionFlag(QVDB::IFactoryBuilder& builder, const std::string& sessionId, uint32_t bits)
{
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
