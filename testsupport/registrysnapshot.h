// A registry subtree as plain data, for checks that a failed save left the
// store as it was, and the loop that fails each store statement of a save
// in turn through the registry's fault seam. Header only; the suite links
// the registry layer.
#pragma once

#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// "<key path below the given one>|<value name>" -> type and data; a key
// with no values is there as "<path>|" with type 0xFFFFFFFF.
using RegistryTree = std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>>;

inline void CollectRegistryTree(platform::registry::HKEY key, const std::string& below, RegistryTree& tree)
{
    namespace reg = platform::registry;
    bool any = false;
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; reg::EnumValue(key, i, &name, &type, &data) == reg::ERROR_SUCCESS; ++i) {
        tree[below + "|" + name] = {type, data};
        any = true;
    }
    if (!any)
        tree[below + "|"] = {0xFFFFFFFFu, {}};
    std::vector<std::string> subkeys;
    for (uint32_t i = 0; reg::EnumKey(key, i, &name) == reg::ERROR_SUCCESS; ++i)
        subkeys.push_back(name);
    for (const std::string& sub : subkeys) {
        reg::HKEY child = nullptr;
        if (reg::OpenKey(key, sub, reg::KEY_READ, &child) == reg::ERROR_SUCCESS) {
            CollectRegistryTree(child, below + "\\" + sub, tree);
            reg::CloseKey(child);
        }
    }
}

// The subtree at path below root; empty when the key does not exist.
inline RegistryTree ReadRegistryTree(platform::registry::HKEY root, const std::string& path)
{
    namespace reg = platform::registry;
    RegistryTree tree;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(root, path, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return tree;
    CollectRegistryTree(key, "", tree);
    reg::CloseKey(key);
    return tree;
}

// Runs save with its n-th store statement failing, n = 0, 1, ... until a
// run has no statement left to fail. Every failed run must answer false and
// leave what read() gives as it was before; the run that succeeds must
// answer true and store what a clean second save stores. save() must store
// the same values each time it is called. Answers how many runs were failed.
inline int FailEachRegistryStatement(const std::function<RegistryTree()>& read, const std::function<bool()>& save,
                                     int limit = 200)
{
    const RegistryTree before = read();
    int failed = 0;
    for (int n = 0; n < limit; ++n) {
        SCOPED_TRACE("store statement " + std::to_string(n) + " fails");
        platform::registry::testing::FailWriteStatementAfter(n);
        const bool stored = save();
        platform::registry::testing::FailWriteStatementAfter(-1);
        const RegistryTree after = read();
        if (stored) {
            EXPECT_NE(after, before) << "a save that answered true stored nothing";
            // A failure it swallowed would leave less than a clean save does.
            EXPECT_TRUE(save());
            EXPECT_EQ(read(), after) << "the save answered true but stored only part";
            return failed;
        }
        ++failed;
        EXPECT_EQ(after, before) << "a failed save changed the store";
        if (after != before)
            return failed;
    }
    ADD_FAILURE() << "the save never succeeded";
    return failed;
}

}  // namespace qvtest
