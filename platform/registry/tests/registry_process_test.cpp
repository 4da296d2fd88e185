// Several processes on one store at once: writers and readers forked from the
// test, each with its own connection, as separate programs would be.
#include "platform/registry/registry.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform::registry;

namespace {

constexpr int kWriters = 4;
constexpr int kReaders = 2;
constexpr int kValuesPerWriter = 120;

std::string ValueName(int writer, int n)
{
    return "P" + std::to_string(writer) + "_" + std::to_string(n);
}

uint32_t Expected(int writer, int n)
{
    return static_cast<uint32_t>(writer * 100000 + n);
}

uint32_t Dword(const std::vector<uint8_t>& data)
{
    return data.size() != 4 ? 0xFFFFFFFFu
                            : data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
}

// Exit codes of the children: 0 good, else the step that went wrong.
int Writer(int writer)
{
    for (int n = 0; n < kValuesPerWriter; ++n) {
        // Every writer creates the same key path over and over, racing the others.
        HKEY key = nullptr;
        if (CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Shared", KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return 10;
        UniqueKey shared(key);
        if (SetDword(shared.get(), ValueName(writer, n), Expected(writer, n)) != ERROR_SUCCESS)
            return 11;
        if (n % 20 == 0) {
            if (CreateKey(shared.get(), "Proc" + std::to_string(writer) + "\\" + std::to_string(n), KEY_ALL_ACCESS,
                          &key) != ERROR_SUCCESS)
                return 12;
            CloseKey(key);
        }
    }
    return 0;
}

int Reader()
{
    size_t seen = 0;
    for (int round = 0; round < 30; ++round) {
        HKEY key = nullptr;
        const Status status = OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Shared", KEY_READ, &key);
        if (status == ERROR_FILE_NOT_FOUND)
            continue;
        if (status != ERROR_SUCCESS)
            return 20;
        UniqueKey shared(key);
        // Count with one snapshot per call: what was there must stay there,
        // and each value read must be whole.
        size_t count = 0;
        std::string name;
        std::vector<uint8_t> data;
        uint32_t type = 0;
        for (uint32_t i = 0; EnumValue(shared.get(), i, &name, &type, &data) == ERROR_SUCCESS; ++i) {
            int writer = -1;
            int n = -1;
            if (std::sscanf(name.c_str(), "P%d_%d", &writer, &n) != 2 || type != REG_DWORD ||
                Dword(data) != Expected(writer, n))
                return 21;
            ++count;
        }
        if (count < seen)
            return 22;
        seen = count;
    }
    return 0;
}

}  // namespace

// Four writers and two readers at once lose nothing: every value and key
// written is there afterwards with its data, and readers only ever see whole
// values and a growing set.
TEST_F(RegistryTest, ManyProcessesAtOnceLoseNothing)
{
    CloseStores();  // children open their own connections
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters + kReaders; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            _exit(i < kWriters ? Writer(i) : Reader());
        children.push_back(pid);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "child " << i;
    }

    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\shared", KEY_READ, &key), ERROR_SUCCESS);
    UniqueKey shared(key);
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int n = 0; n < kValuesPerWriter; ++n) {
            std::vector<uint8_t> data;
            ASSERT_EQ(QueryValue(shared.get(), ValueName(writer, n), nullptr, &data), ERROR_SUCCESS)
                << ValueName(writer, n);
            EXPECT_EQ(Dword(data), Expected(writer, n));
        }
        for (int n = 0; n < kValuesPerWriter; n += 20) {
            ASSERT_EQ(OpenKey(shared.get(), "Proc" + std::to_string(writer) + "\\" + std::to_string(n), KEY_READ, &key),
                      ERROR_SUCCESS);
            CloseKey(key);
        }
    }
    std::string name;
    EXPECT_EQ(EnumValue(shared.get(), kWriters * kValuesPerWriter, &name, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    std::vector<std::string> subkeys;
    for (uint32_t i = 0; EnumKey(shared.get(), i, &name) == ERROR_SUCCESS; ++i)
        subkeys.push_back(name);
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Proc0", "Proc1", "Proc2", "Proc3"}));
}

// Regression: processes opening a store that does not exist yet all at once
// met in SQLite's deadlock guard while switching it to WAL, and one of them
// failed its very first call.
TEST_F(RegistryTest, ProcessesCreatingTheStoreAtOnceAllSucceed)
{
    constexpr int kRounds = 30;
    constexpr int kProcesses = 12;
    for (int round = 0; round < kRounds; ++round) {
        CloseStores();
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(CurrentUserFile() + suffix);
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(gate[1]);
                char byte;
                (void)!read(gate[0], &byte, 1);  // all start when the gate closes
                HKEY key = nullptr;
                const Status status = CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Race", KEY_ALL_ACCESS, &key);
                if (status == ERROR_SUCCESS)
                    CloseKey(key);
                _exit(status == ERROR_SUCCESS ? 0 : 100 + static_cast<int>(status) % 100);
            }
            children.push_back(pid);
        }
        close(gate[0]);
        close(gate[1]);
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << " (100 + status % 100)";
        }
    }
}

// Key ids and statements are kept between calls: when another process
// deletes a key and makes one of the same name again in between, the old
// handle answers ERROR_KEY_DELETED, and opening the path again (through the
// kept ids of its parents) finds the new key, its values and its subkeys.
TEST_F(RegistryTest, KeptKeyIdsFollowAnotherProcessRemakingAKey)
{
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    UniqueKey old(key);
    ASSERT_EQ(SetDword(old.get(), "A", 1), ERROR_SUCCESS);
    std::vector<uint8_t> data;
    ASSERT_EQ(QueryValue(old.get(), "A", nullptr, &data), ERROR_SUCCESS);
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf", KEY_READ, &key), ERROR_SUCCESS);
    CloseKey(key);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const uint32_t value = 10 + static_cast<uint32_t>(round);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY made = nullptr;
            if (DeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\Kept") != ERROR_SUCCESS ||
                CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf\\Sub", KEY_ALL_ACCESS, &made) != ERROR_SUCCESS)
                _exit(1);
            CloseKey(made);
            if (CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf", KEY_ALL_ACCESS, &made) != ERROR_SUCCESS ||
                SetDword(made, "A", value) != ERROR_SUCCESS)
                _exit(2);
            CloseKey(made);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);

        // The path first, while the kept ids are all this process has seen.
        ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        UniqueKey remade(key);
        ASSERT_EQ(QueryValue(remade.get(), "A", nullptr, &data), ERROR_SUCCESS);
        EXPECT_EQ(Dword(data), value);
        EXPECT_EQ(OpenKey(remade.get(), "Sub", KEY_READ, &key), ERROR_SUCCESS);
        CloseKey(key);

        EXPECT_EQ(QueryValue(old.get(), "A", nullptr, &data), ERROR_KEY_DELETED);
        EXPECT_EQ(QueryValue(old.get(), "Missing", nullptr, &data), ERROR_KEY_DELETED);
        EXPECT_EQ(SetDword(old.get(), "A", 99), ERROR_KEY_DELETED);
        EXPECT_EQ(DeleteValue(old.get(), "A"), ERROR_KEY_DELETED);
        EXPECT_EQ(SetDword(remade.get(), "B", value), ERROR_SUCCESS);
        old = std::move(remade);
    }
    // What this process wrote last landed in the key the child made, as a
    // fresh connection sees it.
    CloseStores();
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Kept\\Leaf", KEY_READ, &key), ERROR_SUCCESS);
    UniqueKey fresh(key);
    std::string name;
    std::vector<std::string> names;
    for (uint32_t i = 0; EnumValue(fresh.get(), i, &name, nullptr, &data) == ERROR_SUCCESS; ++i)
        names.push_back(name + "=" + std::to_string(Dword(data)));
    EXPECT_EQ(names, (std::vector<std::string>{"A=11", "B=11"}));
}
