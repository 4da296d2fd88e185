// A private store folder per test: QUOVELLA_REGISTRY_DIR points at a fresh
// temporary folder, removed afterwards.
#pragma once

#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvreg.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        setenv("QUOVELLA_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        platform::registry::CloseStores();
        unsetenv("QUOVELLA_REGISTRY_DIR");
        std::filesystem::remove_all(dir_);
    }

    std::string CurrentUserFile() const { return dir_ + "/HKCU.sqlite"; }
    std::string LocalMachineFile() const { return dir_ + "/HKLM.sqlite"; }

    std::string dir_;
};
