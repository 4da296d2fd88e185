// A registry of the test's own (QUOVELLA_REGISTRY_DIR) with the case
// library's settings root, and readers of what was stored there that go
// through the registry calls, not through the settings classes under test.
#pragma once

#include "caselib/framework/appmanager.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/env.h"
#include "testsupport/tool.h"
#include "util/eventbus.h"
#include "util/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {

namespace reg = platform::registry;

// The full key path below HKEY_CURRENT_USER of a key name below the root.
inline std::string FullKey(const std::string& keyName)
{
    std::string path = bnd::kCaseLibrarySettingsRoot;
    if (keyName.empty())
        return path;
    // Both spellings give the same path: "CDefaultSorter" gets a backslash put in front,
    // "\Settings\Launch" already has one. An empty name has returned above, so looking at the
    // first character is valid.
    if (keyName[0] != '\\')
        path += '\\';
    return path + keyName;
}

// Missing key, missing value, wrong type and wrong size all give nullopt, so comparing the result
// with a number fails for each of them.
inline std::optional<uint32_t> StoredDword(const std::string& keyName, const std::string& value)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return std::nullopt;
    // Made once the open has succeeded; from here on each return closes the key.
    reg::UniqueKey closer(key);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The size check is what keeps the four-byte copy below within the data.
    if (reg::QueryValue(key, value, &type, &data) != reg::ERROR_SUCCESS || type != reg::REG_DWORD || data.size() != 4)
        return std::nullopt;
    uint32_t n = 0;
    std::memcpy(&n, data.data(), 4);
    return n;
}

inline std::optional<std::string> StoredString(const std::string& keyName, const std::string& value)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return std::nullopt;
    reg::UniqueKey closer(key);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (reg::QueryValue(key, value, &type, &data) != reg::ERROR_SUCCESS || type != reg::REG_SZ)
        return std::nullopt;
    std::string text(data.begin(), data.end());
    // The terminator may be stored with the text: the bytes of "abc" plus a NUL give "abc". NULs
    // inside the text stay.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// Any failure to open counts as missing, not just an absent key.
inline bool KeyExists(const std::string& keyName)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return false;
    reg::CloseKey(key);
    return true;
}

// A missing key and one without subkeys both give an empty list; use KeyExists to tell them apart.
inline std::vector<std::string> SubkeyNames(const std::string& keyName)
{
    std::vector<std::string> names;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return names;
    reg::UniqueKey closer(key);
    std::string name;
    // Stops at the first answer that is not success, so a read error would shorten the list
    // without a sign.
    for (uint32_t i = 0; reg::EnumKey(key, i, &name) == reg::ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

// How many values the key holds (0 when it is missing).
inline int ValueCount(const std::string& keyName)
{
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return 0;
    reg::UniqueKey closer(key);
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    int n = 0;
    // n is both the next index and the count: with six values, indexes 0 to 5 succeed, index 6
    // fails, and n stays 6.
    while (reg::EnumValue(key, static_cast<uint32_t>(n), &name, &type, &data) == reg::ERROR_SUCCESS)
        ++n;
    return n;
}

// Creates the key when needed. It returns nothing because the ASSERT macros demand that; a failure
// ends this helper while the calling test carries on.
inline void PutDword(const std::string& keyName, const std::string& value, uint32_t n)
{
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
    reg::UniqueKey closer(key);
    ASSERT_EQ(reg::SetDword(key, value, n), reg::ERROR_SUCCESS);
}

inline void PutString(const std::string& keyName, const std::string& value, const std::string& text)
{
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
    reg::UniqueKey closer(key);
    ASSERT_EQ(reg::SetString(key, value, text), reg::ERROR_SUCCESS);
}

// For a key that has to exist without values, which KeyExists sees and ValueCount reports as 0.
inline void MakeKey(const std::string& keyName)
{
    reg::HKEY key = nullptr;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, FullKey(keyName), reg::KEY_ALL_ACCESS, &key), reg::ERROR_SUCCESS);
    reg::CloseKey(key);
}

// Every event of the subscribed (source, code) pairs seen on the bus.
class EventRecorder : public CEventConsumer {
public:
    // A copy of what the event said, since the event itself belongs to its sender and may be gone
    // once Consume returns.
    struct Seen {
        int32_t source;
        int32_t code;
        std::vector<int32_t> words;  // filled by the test's own extractor
        std::string text;
    };
    using Extractor = std::function<std::vector<int32_t>(CDrxEvent&)>;

    // One recorder listens to a single source with several codes. Without an extractor, words
    // stays empty in each entry.
    EventRecorder(int32_t source, std::vector<int32_t> codes, Extractor extract = {})
        : m_extract(std::move(extract))
    {
        for (int32_t code : codes)
            Subscribe(source, code);
    }
    std::string ConsumerName() const override { return "FrameworkTestRecorder"; }
    void Consume(CDrxEvent* event) override
    {
        if (!event)
            return;
        // The extractor is tested first because calling an empty std::function throws.
        seen.push_back({event->GetType(), event->GetCode(), m_extract ? m_extract(*event) : std::vector<int32_t>{},
                        event->GetText()});
    }

    // In order of arrival; it grows until the test clears it.
    std::vector<Seen> seen;

private:
    Extractor m_extract;
};

// A fresh registry folder and settings root for each test; the process-wide
// framework objects are torn down after it.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Closed before the variable changes, so that no store opened under an earlier folder
        // stays in use.
        reg::CloseStores();
        m_env = std::make_unique<qvtest::ScopedEnv>("QUOVELLA_REGISTRY_DIR", m_dir.Path().c_str());
        // Saved before the root is replaced, so TearDown can put it back.
        m_oldRoot = SettingsRootKeyPath();
        SetSettingsRootKeyPath(std::string(bnd::kCaseLibrarySettingsRoot));
    }
    void TearDown() override
    {
        // The framework objects go while the test's root and folder are still in force, so
        // whatever they store on the way out lands there. The stores are closed last, before the
        // members below remove the folder.
        bnd::CBinderAppManager::DestroyInstance();
        ReleaseObjectRegistry();
        SetSettingsRootKeyPath(m_oldRoot);
        reg::CloseStores();
    }

    // Declared before m_env and so destroyed after it: the variable is restored before the folder
    // it names goes away.
    qvtest::TempDir m_dir{"framework-"};
    std::unique_ptr<qvtest::ScopedEnv> m_env;
    // Empty when no settings root had been set; that state is restored too.
    std::optional<std::string> m_oldRoot;
};

}  // namespace fwtest
