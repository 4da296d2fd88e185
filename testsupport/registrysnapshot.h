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

// Runs save with its n-th store statement failing, n = 0, 1, ..., each time
// after restore() has put the earlier values back (with no fault). A run
// that answers false must leave what read() gives as restore() left it; a
// run that answers true (its failing statement was one it may do without,
// or it had none left) must store what a clean save stores. Ends after a
// run of successes, when the statements are used up. save() must store the
// same values each time. Answers how many runs were failed.
inline int FailEachRegistryStatement(const std::function<RegistryTree()>& read, const std::function<void()>& restore,
                                     const std::function<bool()>& save, int limit = 400)
{
    restore();
    const RegistryTree before = read();
    EXPECT_TRUE(save()) << "the save fails without any fault";
    const RegistryTree clean = read();
    EXPECT_NE(clean, before) << "the save changes nothing";
    int failed = 0;
    int successes = 0;
    for (int n = 0; n < limit && successes < 8; ++n) {
        SCOPED_TRACE("store statement " + std::to_string(n) + " fails");
        restore();
        EXPECT_EQ(read(), before) << "restore() does not put the earlier values back";
        platform::registry::testing::FailWriteStatementAfter(n);
        const bool stored = save();
        platform::registry::testing::FailWriteStatementAfter(-1);
        const RegistryTree after = read();
        if (stored) {
            ++successes;
            EXPECT_EQ(after, clean) << "the save answered true but stored only part";
            if (after != clean)
                return failed;
            continue;
        }
        successes = 0;
        ++failed;
        EXPECT_EQ(after, before) << "a failed save changed the store";
        if (after != before)
            return failed;
    }
    EXPECT_EQ(successes, 8) << "the save never ran out of statements to fail";
    return failed;
}

}  // namespace qvtest
