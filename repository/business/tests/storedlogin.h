// A stored database login of the tests' own, in a registry folder of the
// test's own (QUOVELLA_REGISTRY_DIR) that goes with the object.
#pragma once

#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/db/tests/storedlogin_testing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ngdbtest {

// Gives a test its own registry folder by pointing QUOVELLA_REGISTRY_DIR at a temporary directory
// while the object lives. StoreLogin then puts an enciphered user name and password for one server
// under the current user's key. The stores are closed before the variable changes and again before
// variable and folder go.
class ScopedRegistry {
public:
    ScopedRegistry()
    {
        platform::registry::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    }
    ~ScopedRegistry() { platform::registry::CloseStores(); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;

    void StoreLogin(const std::string& server, const std::string& user, const std::string& password)
    {
        namespace reg = platform::registry;
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        // A failed ASSERT returns from the function at once, so the key gets its owner before the
        // next one.
        reg::UniqueKey closer(key);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", server),
                                 EncipherStoredLogin(user, 0)),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", server),
                                 EncipherStoredLogin(password, 0)),
                  reg::ERROR_SUCCESS);
    }

private:
    qvtest::TempDir m_dir{"ngdb-registry-"};
    // Declared after m_dir so that it is destroyed first: the variable is let go while the folder
    // still exists.
    std::unique_ptr<qvtest::ScopedEnv> m_env;
};

}  // namespace ngdbtest
