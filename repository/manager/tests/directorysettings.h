// The directory settings of the tests' own, in a registry folder of the
// test's own (QUOVELLA_REGISTRY_DIR) that goes with the object, and no
// Kerberos ticket of whoever runs the tests.
#pragma once

#include "foundation/lpassword.h"
#include "platform/registry/registry.h"
#include "repository/manager/activedirectory.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace adtest {

class DirectoryRegistry {
public:
    DirectoryRegistry()
    {
        platform::registry::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
    }
    ~DirectoryRegistry() { platform::registry::CloseStores(); }
    DirectoryRegistry(const DirectoryRegistry&) = delete;
    DirectoryRegistry& operator=(const DirectoryRegistry&) = delete;

    // The password is stored enciphered, as the settings keep it.
    void Store(const std::string& uri, const std::string& bindDn, const std::string& password,
               const std::string& caCertFile = {})
    {
        namespace reg = platform::registry;
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, ActiveDirectory::kSettingsKey, reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        QVFC::LPassword stored;
        stored.SetPlainText(password);
        ASSERT_EQ(reg::SetString(key, ActiveDirectory::kUriValue, uri), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, ActiveDirectory::kBindDnValue, bindDn), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, ActiveDirectory::kBindPasswordValue, stored.GetText()), reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key, ActiveDirectory::kCACertFileValue, caCertFile), reg::ERROR_SUCCESS);
    }

private:
    qvtest::TempDir m_dir{"ad-registry-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    qvtest::ScopedEnv m_noTicket{"KRB5CCNAME", "FILE:/nonexistent/qv-no-ticket"};
};

// How often text occurs in a log excerpt.
inline int Occurrences(const std::string& log, const std::string& text)
{
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

}  // namespace adtest
