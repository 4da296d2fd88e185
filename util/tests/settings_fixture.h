// A private registry and settings root per test: QUOVELLA_REGISTRY_DIR points
// at a fresh temporary folder and the settings root key path is set; both are
// put back afterwards.
#pragma once

#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SettingsTest : public ::testing::Test {
protected:
    static constexpr const char* kRoot = "SOFTWARE\\Quovella\\Test Root";

    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string(kRoot));
    }
    void TearDown() override
    {
        platform::registry::CloseStores();
        SetSettingsRootKeyPath(m_oldRoot);
        m_env.reset();
    }

    // The full path below HKEY_CURRENT_USER of a key below the root.
    static std::string Full(const std::string& keyPath)
    {
        return keyPath.empty() ? std::string(kRoot) : std::string(kRoot) + "\\" + keyPath;
    }

    static bool KeyExists(const std::string& fullPath)
    {
        platform::registry::HKEY key = nullptr;
        if (platform::registry::OpenKey(platform::registry::HKEY_CURRENT_USER, fullPath, platform::registry::KEY_READ,
                                        &key) != platform::registry::ERROR_SUCCESS)
            return false;
        platform::registry::CloseKey(key);
        return true;
    }

    // The raw value below HKEY_CURRENT_USER; nullopt when missing.
    static std::optional<std::pair<uint32_t, std::vector<uint8_t>>> RawValue(const std::string& fullPath,
                                                                           const std::string& name)
    {
        platform::registry::HKEY key = nullptr;
        if (platform::registry::OpenKey(platform::registry::HKEY_CURRENT_USER, fullPath, platform::registry::KEY_READ,
                                        &key) != platform::registry::ERROR_SUCCESS)
            return std::nullopt;
        uint32_t type = 0;
        std::vector<uint8_t> data;
        const auto status = platform::registry::QueryValue(key, name, &type, &data);
        platform::registry::CloseKey(key);
        if (status != platform::registry::ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, data);
    }

    static void SetRaw(const std::string& fullPath, const std::string& name, uint32_t type,
                       const std::vector<uint8_t>& data)
    {
        platform::registry::HKEY key = nullptr;
        ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CURRENT_USER, fullPath,
                                                platform::registry::KEY_ALL_ACCESS, &key),
                  platform::registry::ERROR_SUCCESS);
        ASSERT_EQ(platform::registry::SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())),
                  platform::registry::ERROR_SUCCESS);
        platform::registry::CloseKey(key);
    }

    qvtest::TempDir m_dir{"qvsettings-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    std::optional<std::string> m_oldRoot;
};

// A settings object over a given key name.
class NamedSettings : public CDrxSettings {
public:
    explicit NamedSettings(std::string keyName) : m_keyName(std::move(keyName)) {}
    std::string GetKeyName() const override { return m_keyName; }

private:
    std::string m_keyName;
};
