// A private registry, settings root and theme data folder per test, and the
// theme manager and event bus torn down afterwards so that each test starts
// from nothing.
#pragma once

#include "transcript/themes/rgsobject.h"
#include "transcript/themes/thememanager.h"
#include "util/eventbus.h"
#include "util/tests/settings_fixture.h"

#include <fstream>
#include <iterator>
#include <sstream>

class ThemesTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, so its setup surrounds the theme
        // data folder and the environment override.
        SettingsTest::SetUp();
        // A fatal failure here ends SetUp and gtest skips the test body, but TearDown still runs;
        // resetting the still empty m_dataEnv is then harmless.
        ASSERT_FALSE(m_data.Path().empty());
        m_dataEnv = std::make_unique<qvtest::ScopedEnv>("XDG_DATA_HOME", m_data.Path().c_str());
    }
    void TearDown() override
    {
        // The manager goes before the event bus, and both go while XDG_DATA_HOME still points to
        // the folder of this test.
        CThemeManager::DestroyInstance(false);
        CEventBus::DestroyInstance();
        m_dataEnv.reset();
        SettingsTest::TearDown();
    }

    // The theme data folder of this test, ending with "/".
    std::string DataFolder() const { return m_data.Path() + "/quovella/"; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing file and an empty
        // one look the same to the caller.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // A text value below HKEY_CURRENT_USER, or nullopt.
    static std::optional<std::string> TextValue(const std::string& keyPath, const std::string& name)
    {
        auto raw = RawValue(Full(keyPath), name);
        if (!raw)
            return std::nullopt;
        std::string text(raw->second.begin(), raw->second.end());
        // Stored text carries its terminator, as SetText writes it: the bytes of "Blue" plus a
        // zero come back as "Blue".
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }
    static std::optional<uint32_t> DwordValue(const std::string& keyPath, const std::string& name)
    {
        auto raw = RawValue(Full(keyPath), name);
        // A missing value or a wrong size gives nullopt, not 0, so comparing with 0u also proves
        // that the value exists.
        if (!raw || raw->second.size() != 4)
            return std::nullopt;
        const auto& b = raw->second;
        // The lowest byte comes first, so 07 00 00 00 reads as 7. Each byte is widened before the
        // shift, which keeps a high bit in b[3] out of a signed int.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    static void SetText(const std::string& keyPath, const std::string& name, const std::string& text)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.push_back(0);
        SetRaw(Full(keyPath), name, platform::registry::REG_SZ, data);
    }
    static void SetDword(const std::string& keyPath, const std::string& name, uint32_t value)
    {
        SetRaw(Full(keyPath), name, platform::registry::REG_DWORD,
               {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
    }

    // Declared before m_dataEnv and therefore destroyed after it, so the folder object outlives
    // the override that names its path.
    qvtest::TempDir m_data{"qvthemes-"};
    std::unique_ptr<qvtest::ScopedEnv> m_dataEnv;
};
