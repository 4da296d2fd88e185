#include "platform/registry/registry.h"
#include "platform/registry/registry_testing.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace platform::registry;

namespace {

// Runs a program with an argument vector (no shell) and returns its output;
// exitCode receives its exit status.
std::string RunProgram(const std::vector<std::string>& args, int* exitCode)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; rc == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = -1;
    if (rc == 0)
        waitpid(pid, &status, 0);
    *exitCode = rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string Sqlite3(const std::string& file, const std::string& sql)
{
    int exitCode = -1;
    std::string out = RunProgram({"sqlite3", file, sql}, &exitCode);
    EXPECT_EQ(exitCode, 0) << sql;
    return out;
}

HKEY Create(HKEY parent, std::string_view path, Access access = KEY_ALL_ACCESS)
{
    HKEY key = nullptr;
    EXPECT_EQ(CreateKey(parent, path, access, &key), ERROR_SUCCESS) << path;
    return key;
}

std::string ReadString(HKEY key, std::string_view name)
{
    std::vector<uint8_t> data;
    uint32_t type = 0;
    if (QueryValue(key, name, &type, &data) != ERROR_SUCCESS)
        return "<missing>";
    return std::string(data.begin(), data.end());
}

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; EnumKey(key, i, &name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; EnumValue(key, i, &name, nullptr, nullptr) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    return names;
}

}  // namespace

// Each level of a three-level path is created by one call; the three value
// kinds the settings use come back with their type and exact bytes.
TEST_F(RegistryTest, CreatesNestedKeysAndKeepsValueBytes)
{
    Disposition disposition{};
    HKEY key = nullptr;
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Rariduvuv", KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    UniqueKey root(key);
    EXPECT_EQ(disposition, Disposition::CreatedNewKey);
    UniqueKey deep(Create(root.get(), "One\\Two\\Three"));
    ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Rariduvuv\\One\\Two\\Three", KEY_READ, &key,
                        &disposition),
              ERROR_SUCCESS);
    UniqueKey again(key);
    EXPECT_EQ(disposition, Disposition::OpenedExistingKey);

    ASSERT_EQ(SetString(deep.get(), "Font", "Courier New"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(deep.get(), "Width", 0xFFFFFFF4u), ERROR_SUCCESS);
    const uint8_t rect[16] = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0};
    ASSERT_EQ(SetValue(deep.get(), "FrameRect", REG_BINARY, rect, sizeof rect), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(deep.get(), "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(QueryValue(again.get(), "Font", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("Courier New\0", 12));
    ASSERT_EQ(QueryValue(again.get(), "Width", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, (std::vector<uint8_t>{0xF4, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(QueryValue(again.get(), "FrameRect", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, std::vector<uint8_t>(rect, rect + 16));
    ASSERT_EQ(QueryValue(again.get(), "Empty", &type, &data), ERROR_SUCCESS);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(QueryValue(again.get(), "Missing", &type, &data), ERROR_FILE_NOT_FOUND);
}

// Names match without regard to case (ASCII and Windows-1252 letters) and keep
// the case of their first creation; quotes and SQL in names are plain text.
TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepFirstSpelling)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Themes"));
    UniqueKey theme(Create(root.get(), "BlueTheme\\HdrFtr"));
    UniqueKey accented(Create(root.get(), "Caf\xC9"));  // "CafÉ"
    UniqueKey quoted(Create(root.get(), "O'Brien\"; DROP TABLE keys;--"));

    HKEY key = nullptr;
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "THEMES\\bluetheme\\hdrftr", KEY_READ, &key), ERROR_SUCCESS);
    CloseKey(key);
    EXPECT_EQ(OpenKey(root.get(), "caf\xE9", KEY_READ, &key), ERROR_SUCCESS);  // "café"
    CloseKey(key);
    EXPECT_EQ(OpenKey(root.get(), "o'brien\"; drop table KEYS;--", KEY_READ, &key), ERROR_SUCCESS);
    CloseKey(key);
    EXPECT_EQ(SubkeyNames(root.get()),
              (std::vector<std::string>{"BlueTheme", "Caf\xC9", "O'Brien\"; DROP TABLE keys;--"}));

    ASSERT_EQ(SetString(theme.get(), "ThemeName", "first"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(theme.get(), "THEMENAME", "second"), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(theme.get(), "themename"), std::string("second\0", 7));
    EXPECT_EQ(ValueNames(theme.get()), (std::vector<std::string>{"ThemeName"}));
}

// The buffer rules callers rely on: asking for the size, a buffer too small
// (left alone, size reported), an exact fit, the unnamed default value.
TEST_F(RegistryTest, QueryValueFollowsBufferRules)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Buffers"));
    ASSERT_EQ(SetString(key.get(), "Text", "abcde"), ERROR_SUCCESS);  // 6 bytes stored
    ASSERT_EQ(SetString(key.get(), "", "default value"), ERROR_SUCCESS);

    uint32_t size = 0;
    uint32_t type = 0;
    EXPECT_EQ(QueryValue(key.get(), "Text", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);

    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    size = 5;
    EXPECT_EQ(QueryValue(key.get(), "Text", &type, reinterpret_cast<uint8_t*>(buffer), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffer[0], 'x');
    size = 6;
    EXPECT_EQ(QueryValue(key.get(), "Text", &type, reinterpret_cast<uint8_t*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(QueryValue(key.get(), "Text", &type, reinterpret_cast<uint8_t*>(buffer), nullptr),
              ERROR_INVALID_PARAMETER);

    EXPECT_EQ(ReadString(key.get(), ""), std::string("default value\0", 14));
    EXPECT_EQ(DeleteValue(key.get(), "TEXT"), ERROR_SUCCESS);
    EXPECT_EQ(DeleteValue(key.get(), "Text"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryValue(key.get(), "Text", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

// Subkeys enumerate in name order without case, values in the order first
// set (a replaced value keeps its place); small buffers give ERROR_MORE_DATA
// and the end ERROR_NO_MORE_ITEMS, as copy loops expect.
TEST_F(RegistryTest, EnumerationIsOrderedAndBounded)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Enum"));
    for (const char* name : {"beta", "Alpha", "gamma", "DELTA"})
        CloseKey(Create(key.get(), name));
    EXPECT_EQ(SubkeyNames(key.get()), (std::vector<std::string>{"Alpha", "beta", "DELTA", "gamma"}));

    char name[6];
    uint32_t chars = sizeof name;
    EXPECT_EQ(EnumKey(key.get(), 0, name, &chars), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Alpha");
    EXPECT_EQ(chars, 5u);
    chars = 5;  // no room for the terminating zero
    EXPECT_EQ(EnumKey(key.get(), 0, name, &chars), ERROR_MORE_DATA);
    chars = sizeof name;
    EXPECT_EQ(EnumKey(key.get(), 4, name, &chars), ERROR_NO_MORE_ITEMS);

    ASSERT_EQ(SetDword(key.get(), "z", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.get(), "a", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(key.get(), "big", REG_BINARY, std::string(300, 'b').data(), 300), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key.get(), "Z", 3), ERROR_SUCCESS);  // replaces "z" in place
    EXPECT_EQ(ValueNames(key.get()), (std::vector<std::string>{"z", "a", "big"}));

    uint8_t data[255];
    uint32_t type = 0;
    uint32_t size = sizeof data;
    chars = sizeof name;
    EXPECT_EQ(EnumValue(key.get(), 0, name, &chars, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data[0], 3);
    size = sizeof data;
    chars = sizeof name;
    EXPECT_EQ(EnumValue(key.get(), 2, name, &chars, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 300u);
    chars = sizeof name;
    EXPECT_EQ(EnumValue(key.get(), 3, name, &chars, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// DeleteKey removes only a key without subkeys; DeleteTree removes a whole
// tree, or empties a key; handles to a deleted key say so.
TEST_F(RegistryTest, DeletesKeysAndTrees)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Del"));
    UniqueKey leaf(Create(root.get(), "Tree\\Middle\\Leaf"));
    ASSERT_EQ(SetDword(leaf.get(), "v", 1), ERROR_SUCCESS);

    EXPECT_EQ(DeleteKey(root.get(), "Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root is never deleted
    EXPECT_EQ(DeleteKey(root.get(), "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DeleteTree(root.get(), "Missing"), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(DeleteTree(root.get(), "tree"), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root.get()).empty());
    EXPECT_EQ(SetDword(leaf.get(), "v", 2), ERROR_KEY_DELETED);
    uint32_t size = 0;
    EXPECT_EQ(QueryValue(leaf.get(), "v", nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // A key of the same name made again is a new key: the old handle stays dead.
    UniqueKey remade(Create(root.get(), "Tree\\Middle\\Leaf"));
    EXPECT_EQ(QueryValue(leaf.get(), "v", nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(QueryValue(remade.get(), "v", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    ASSERT_EQ(SetDword(root.get(), "kept?", 1), ERROR_SUCCESS);
    EXPECT_EQ(DeleteTree(root.get(), ""), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root.get()).empty());
    EXPECT_TRUE(ValueNames(root.get()).empty());
    EXPECT_EQ(SetDword(root.get(), "still usable", 1), ERROR_SUCCESS);

    // A leaf goes with DeleteKey, also through its own handle (empty path).
    UniqueKey single(Create(root.get(), "Single"));
    EXPECT_EQ(DeleteKey(single.get(), ""), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root.get()).empty());
}

// Several values written as one: replaced ones keep their place, new ones
// follow in the order given (also past one statement's worth), a name given
// twice keeps the last data, and a failure anywhere stores none of them
// (read back with the sqlite3 tool).
TEST_F(RegistryTest, SetValuesWritesSeveralAsOne)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Many"));
    ASSERT_EQ(SetString(key.get(), "B", "old"), ERROR_SUCCESS);
    const ValueData first[] = {
        {"A", REG_SZ, "1", 2}, {"b", REG_BINARY, "\x01\x02", 2}, {"C", REG_DWORD, "\x03\0\0\0", 4}, {"a", REG_SZ, "2", 2}};
    ASSERT_EQ(SetValues(key.get(), first, std::size(first)), ERROR_SUCCESS);
    std::vector<std::string> names;
    std::vector<ValueData> many;
    for (int i = 0; i < 11; ++i)
        names.push_back("N" + std::to_string(i));
    for (const std::string& name : names)
        many.push_back({name, REG_SZ, name.c_str(), static_cast<uint32_t>(name.size() + 1)});
    ASSERT_EQ(SetValues(key.get(), many.data(), many.size()), ERROR_SUCCESS);
    const std::string stored = "B|3|0102\nA|1|3200\nC|4|03000000\nN0|1|4E3000\nN1|1|4E3100\nN2|1|4E3200\n"
                               "N3|1|4E3300\nN4|1|4E3400\nN5|1|4E3500\nN6|1|4E3600\nN7|1|4E3700\nN8|1|4E3800\n"
                               "N9|1|4E3900\nN10|1|4E313000\n";
    const std::string query = "SELECT v.name, v.type, hex(v.data) FROM vals v JOIN keys k ON k.id = v.key"
                              " WHERE k.name = 'Many' ORDER BY v.id;";
    EXPECT_EQ(Sqlite3(CurrentUserFile(), query), stored);

    // The failures: the first statement, the second of a long call, a bad
    // name, a deleted key; nothing changes.
    for (ValueData& value : many)
        value.data = "xxxx";  // as long as every dataSize
    for (const int failAt : {0, 1}) {
        platform::registry::testing::FailWriteStatementAfter(failAt);
        EXPECT_EQ(SetValues(key.get(), many.data(), many.size()), ERROR_REGISTRY_IO_FAILED) << failAt;
        platform::registry::testing::FailWriteStatementAfter(-1);
    }
    const ValueData bad[] = {{"A", REG_SZ, "z", 2}, {std::string_view("x\0y", 3), REG_SZ, "z", 2}};
    EXPECT_EQ(SetValues(key.get(), bad, std::size(bad)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Sqlite3(CurrentUserFile(), query), stored);
    HKEY reading = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Many", KEY_READ, &reading), ERROR_SUCCESS);
    UniqueKey readingKey(reading);
    EXPECT_EQ(SetValues(reading, first, std::size(first)), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DeleteTree(HKEY_CURRENT_USER, "Many"), ERROR_SUCCESS);
    EXPECT_EQ(SetValues(key.get(), first, std::size(first)), ERROR_KEY_DELETED);
}

// A renamed key keeps its values, subkeys and open handles; a name a
// sibling has (in any case) is refused, and the old name is free again.
TEST_F(RegistryTest, RenamesKeys)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Ren"));
    UniqueKey one(Create(root.get(), "1\\Below"));
    ASSERT_EQ(SetDword(one.get(), "v", 7), ERROR_SUCCESS);
    CloseKey(Create(root.get(), "Other"));

    EXPECT_EQ(RenameKey(root.get(), "1", "OTHER"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RenameKey(root.get(), "Missing", "2"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RenameKey(root.get(), "1", "a\\b"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RenameKey(root.get(), "1", ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RenameKey(HKEY_CURRENT_USER, "", "x"), ERROR_ACCESS_DENIED);

    EXPECT_EQ(RenameKey(root.get(), "1", "0"), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(root.get()), (std::vector<std::string>{"0", "Other"}));
    EXPECT_EQ(SetDword(one.get(), "w", 8), ERROR_SUCCESS) << "an open handle follows its key";
    HKEY moved = nullptr;
    ASSERT_EQ(OpenKey(root.get(), "0\\Below", KEY_READ, &moved), ERROR_SUCCESS);
    UniqueKey movedKey(moved);
    EXPECT_EQ(ValueNames(moved), (std::vector<std::string>{"v", "w"}));
    HKEY gone = nullptr;
    EXPECT_EQ(OpenKey(root.get(), "1", KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    CloseKey(Create(root.get(), "1"));
    EXPECT_EQ(RenameKey(root.get(), "other", "OTHER"), ERROR_SUCCESS) << "a change of case";
    EXPECT_EQ(SubkeyNames(root.get()), (std::vector<std::string>{"0", "1", "OTHER"}));

    HKEY reading = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Ren", KEY_READ, &reading), ERROR_SUCCESS);
    UniqueKey readingKey(reading);
    EXPECT_EQ(RenameKey(reading, "1", "2"), ERROR_ACCESS_DENIED);
}

// A handle opened for reading cannot write or create, but its subkeys may be
// deleted through it (as the theme loader does).
TEST_F(RegistryTest, HandleAccessIsEnforced)
{
    CloseKey(Create(HKEY_CURRENT_USER, "Acc\\Existing"));
    UniqueKey reading;
    {
        HKEY key = nullptr;
        ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Acc", KEY_READ, &key), ERROR_SUCCESS);
        reading.reset(key);
    }
    EXPECT_EQ(SetDword(reading.get(), "v", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteValue(reading.get(), "v"), ERROR_ACCESS_DENIED);
    HKEY key = nullptr;
    EXPECT_EQ(CreateKey(reading.get(), "New", KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(CreateKey(reading.get(), "Existing", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    CloseKey(key);
    EXPECT_EQ(DeleteKey(reading.get(), "Existing"), ERROR_SUCCESS);

    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Acc", KEY_WRITE, &key), ERROR_SUCCESS);
    std::string name;
    EXPECT_EQ(EnumKey(key, 0, &name), ERROR_ACCESS_DENIED);
    CloseKey(key);
    EXPECT_EQ(SetDword(nullptr, "v", 1), ERROR_INVALID_HANDLE);
}

// Path rules: one trailing backslash is fine, an empty path is the key itself,
// a leading or doubled backslash and an over-long name are refused.
TEST_F(RegistryTest, PathRules)
{
    struct Row {
        const char* path;
        Status expected;
    };
    const std::string longName(kMaxKeyNameLength + 1, 'n');
    const Row rows[] = {
        {"A\\B\\", ERROR_SUCCESS},
        {"", ERROR_SUCCESS},
        {"\\A", ERROR_BAD_PATHNAME},
        {"A\\\\B", ERROR_BAD_PATHNAME},
        {longName.c_str(), ERROR_INVALID_PARAMETER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        HKEY key = nullptr;
        EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, row.path, KEY_ALL_ACCESS, &key), row.expected);
        EXPECT_EQ(key != nullptr, row.expected == ERROR_SUCCESS);
        CloseKey(key);
    }
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "a\\b", KEY_READ, &key), ERROR_SUCCESS);
    UniqueKey b(key);
    ASSERT_EQ(OpenKey(b.get(), "", KEY_READ, &key), ERROR_SUCCESS);  // the same key again
    UniqueKey same(key);
    EXPECT_EQ(OpenKey(b.get(), "C", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), (std::vector<std::string>{"A"}));
    EXPECT_EQ(SetString(b.get(), std::string("bad\0name", 8), "x"), ERROR_INVALID_PARAMETER);
}

// HKEY_LOCAL_MACHINE: a missing file is an empty hive; a present one is read
// and never written, whatever the handle asks for.
TEST_F(RegistryTest, LocalMachineIsReadOnly)
{
    HKEY key = nullptr;
    EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    std::string name;
    EXPECT_EQ(EnumKey(HKEY_LOCAL_MACHINE, 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, &key), ERROR_ACCESS_DENIED);

    // Build the machine hive as an administrator would: a store written as a
    // user hive, switched to a rollback journal with the sqlite3 tool.
    {
        UniqueKey login(Create(HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo"));
        ASSERT_EQ(SetString(login.get(), "DBHOST_User", "c2E="), ERROR_SUCCESS);
    }
    CloseStores();
    Sqlite3(CurrentUserFile(), "PRAGMA journal_mode=DELETE;");
    ASSERT_EQ(rename(CurrentUserFile().c_str(), LocalMachineFile().c_str()), 0);

    ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "software\\quovella\\harl quovella\\ssloginINFO", KEY_READ, &key),
              ERROR_SUCCESS);
    UniqueKey login(key);
    EXPECT_EQ(ReadString(login.get(), "dbhost_user"), std::string("c2E=\0", 5));
    EXPECT_EQ(SetString(login.get(), "DBHOST_User", "x"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_WRITE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", KEY_READ, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteKey(login.get(), ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Sqlite3(LocalMachineFile(), "SELECT count(*) FROM vals;"), "1\n");
    // The user hive is a separate file, empty again.
    EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A store of the first layout (vals a rowid table with an index on key and
// fold), as earlier builds left it: SOFTWARE\App with values set Zeta, Other
// (on SOFTWARE), alpha in that order, and a key id 10 once used and deleted.
void WriteLayoutOneStore(const std::string& file, const char* journalMode)
{
    Sqlite3(file, std::string("PRAGMA journal_mode=") + journalMode +
                      ";"
                      "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL,"
                      " fold TEXT NOT NULL);"
                      "CREATE UNIQUE INDEX keys_child ON keys(parent, fold);"
                      "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,"
                      " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
                      "CREATE UNIQUE INDEX vals_name ON vals(key, fold);"
                      "INSERT INTO keys VALUES(1, NULL, '', ''), (2, 1, 'SOFTWARE', 'SOFTWARE'), (3, 2, 'App', 'APP'),"
                      " (10, 3, 'Gone', 'GONE');"
                      "DELETE FROM keys WHERE id = 10;"
                      "INSERT INTO vals VALUES(5, 3, 'Zeta', 'ZETA', 1, CAST('z' AS BLOB)),"
                      " (7, 2, 'Other', 'OTHER', 4, x'01000000'), (9, 3, 'alpha', 'ALPHA', 3, x'00ff');"
                      "PRAGMA user_version = 1;");
}

// A user store of the first layout is brought to the current one when first
// opened: values, types and their order kept, the values keyed by key and
// name alone (one b-tree, no separate index), new values after the old
// ones, and key ids still never reused.
TEST_F(RegistryTest, FirstLayoutStoreIsBroughtOver)
{
    WriteLayoutOneStore(CurrentUserFile(), "WAL");
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\app", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    UniqueKey app(key);
    EXPECT_EQ(ReadString(app.get(), "ZETA"), "z");
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(QueryValue(app.get(), "Alpha", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0xff}));
    EXPECT_EQ(ValueNames(app.get()), (std::vector<std::string>{"Zeta", "alpha"}));
    ASSERT_EQ(SetString(app.get(), "Beta", "b"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(app.get(), "zeta", "y"), ERROR_SUCCESS);  // replaced in its place
    EXPECT_EQ(ValueNames(app.get()), (std::vector<std::string>{"Zeta", "alpha", "Beta"}));
    EXPECT_EQ(ReadString(app.get(), "Zeta"), std::string("y\0", 2));
    UniqueKey made(Create(app.get(), "New"));
    CloseStores();

    const std::string file = CurrentUserFile();
    EXPECT_EQ(Sqlite3(file, "PRAGMA user_version;"), "3\n");
    EXPECT_EQ(Sqlite3(file, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(file, "SELECT name FROM sqlite_master WHERE tbl_name = 'vals' ORDER BY name;"), "vals\n");
    EXPECT_NE(Sqlite3(file, "SELECT sql FROM sqlite_master WHERE name = 'vals';").find("WITHOUT ROWID"),
              std::string::npos);
    EXPECT_EQ(Sqlite3(file, "SELECT k.name, v.name, v.type, hex(v.data) FROM vals v JOIN keys k ON k.id = v.key"
                            " ORDER BY v.key, v.id;"),
              "SOFTWARE|Other|4|01000000\nApp|Zeta|1|7900\nApp|alpha|3|00FF\nApp|Beta|1|6200\n");
    EXPECT_EQ(Sqlite3(file, "SELECT id FROM keys WHERE name = 'New';"), "11\n");
}

// A store of the second layout (keys with AUTOINCREMENT, vals keyed by key
// and fold), as earlier builds left it: the same keys and values, the key
// id 10 once used and deleted, and App\Old with a value.
void WriteLayoutTwoStore(const std::string& file, const char* journalMode)
{
    Sqlite3(file, std::string("PRAGMA journal_mode=") + journalMode +
                      ";"
                      "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name TEXT NOT NULL,"
                      " fold TEXT NOT NULL);"
                      "CREATE UNIQUE INDEX keys_child ON keys(parent, fold);"
                      "CREATE TABLE vals(id INTEGER NOT NULL, key INTEGER NOT NULL, name TEXT NOT NULL,"
                      " fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold))"
                      " WITHOUT ROWID;"
                      "INSERT INTO keys VALUES(1, NULL, '', ''), (2, 1, 'SOFTWARE', 'SOFTWARE'), (3, 2, 'App', 'APP'),"
                      " (4, 3, 'Old', 'OLD'), (10, 3, 'Gone', 'GONE');"
                      "DELETE FROM keys WHERE id = 10;"
                      "INSERT INTO vals VALUES(1, 3, 'Zeta', 'ZETA', 1, CAST('z' AS BLOB)),"
                      " (1, 2, 'Other', 'OTHER', 4, x'01000000'), (2, 3, 'alpha', 'ALPHA', 3, x'00ff'),"
                      " (1, 4, 'v', 'V', 4, x'07000000');"
                      "PRAGMA user_version = 2;");
}

// A user store of the second layout is brought to the current one when
// first opened: keys and their ids, values and their order kept, no
// AUTOINCREMENT left, and the id its sequence last handed out never handed
// out again, also after the key with the highest id is deleted in turn.
TEST_F(RegistryTest, SecondLayoutStoreIsBroughtOver)
{
    WriteLayoutTwoStore(CurrentUserFile(), "WAL");
    HKEY key = nullptr;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\app", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    UniqueKey app(key);
    EXPECT_EQ(ValueNames(app.get()), (std::vector<std::string>{"Zeta", "alpha"}));
    EXPECT_EQ(SubkeyNames(app.get()), (std::vector<std::string>{"Old"}));
    UniqueKey made(Create(app.get(), "New"));
    ASSERT_EQ(SetDword(made.get(), "n", 1), ERROR_SUCCESS);
    const std::string file = CurrentUserFile();
    EXPECT_EQ(Sqlite3(file, "SELECT id FROM keys WHERE name = 'New';"), "11\n");
    // The highest key goes and comes again: a new id, the old handle dead,
    // also for a connection opened afterwards.
    ASSERT_EQ(DeleteTree(app.get(), "New"), ERROR_SUCCESS);
    CloseStores();
    UniqueKey again(Create(app.get(), "New"));
    EXPECT_EQ(QueryValue(made.get(), "n", nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(QueryValue(again.get(), "n", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    UniqueKey old(Create(app.get(), "Old"));
    EXPECT_EQ(ReadString(old.get(), "v"), std::string("\x07\0\0\0", 4));
    CloseStores();

    EXPECT_EQ(Sqlite3(file, "PRAGMA user_version;"), "3\n");
    EXPECT_EQ(Sqlite3(file, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(file, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%';"), "0\n");
    EXPECT_EQ(Sqlite3(file, "SELECT count(*) FROM sqlite_sequence;"), "0\n");
    EXPECT_EQ(Sqlite3(file, "SELECT id, ifnull(parent, '-'), name FROM keys ORDER BY id;"),
              "1|-|\n2|1|SOFTWARE\n3|2|App\n4|3|Old\n12|3|New\n");
    EXPECT_EQ(Sqlite3(file, "SELECT k.name, v.name, v.id FROM vals v JOIN keys k ON k.id = v.key ORDER BY v.key, v.id;"),
              "SOFTWARE|Other|1\nApp|Zeta|1\nApp|alpha|2\nOld|v|1\n");
}

// Key ids are never handed out twice: keys made and deleted in turn, the
// highest of them each time, take ever higher ids and leave at most one
// mark row, which the next key made takes.
TEST_F(RegistryTest, KeyIdsAreNotReused)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Ids"));
    std::vector<std::string> ids;
    for (int pass = 0; pass < 3; ++pass) {
        UniqueKey leaf(Create(root.get(), "Leaf\\Below"));
        ASSERT_EQ(SetDword(leaf.get(), "v", 1), ERROR_SUCCESS);
        ids.push_back(Sqlite3(CurrentUserFile(), "SELECT id FROM keys WHERE name = 'Below';"));
        ASSERT_EQ(DeleteTree(root.get(), "Leaf"), ERROR_SUCCESS);
        EXPECT_EQ(QueryValue(leaf.get(), "v", nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"4\n", "6\n", "8\n"}));
    ASSERT_EQ(DeleteTree(HKEY_CURRENT_USER, ""), ERROR_SUCCESS);
    UniqueKey last(Create(HKEY_CURRENT_USER, "Last"));
    CloseStores();
    EXPECT_EQ(Sqlite3(CurrentUserFile(), "SELECT id, ifnull(parent, '-'), name FROM keys ORDER BY id;"),
              "1|-|\n9|1|Last\n");
}

// A machine store of an earlier layout is read as it is (it is opened
// read-only, so it stays in that layout).
TEST_F(RegistryTest, EarlierLayoutMachineStoreIsRead)
{
    for (const int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        CloseStores();
        std::filesystem::remove(LocalMachineFile());
        if (layout == 1)
            WriteLayoutOneStore(LocalMachineFile(), "DELETE");
        else
            WriteLayoutTwoStore(LocalMachineFile(), "DELETE");
        HKEY key = nullptr;
        ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\App", KEY_READ, &key), ERROR_SUCCESS);
        UniqueKey app(key);
        EXPECT_EQ(ReadString(app.get(), "Zeta"), "z");
        EXPECT_EQ(ValueNames(app.get()), (std::vector<std::string>{"Zeta", "alpha"}));
        EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE), (std::vector<std::string>{"SOFTWARE"}));
        CloseStores();
        EXPECT_EQ(Sqlite3(LocalMachineFile(), "PRAGMA user_version;"), std::to_string(layout) + "\n");
    }
}

// The store is an ordinary SQLite file: the sqlite3 tool reads the keys and
// values, finds it intact and in WAL mode, and the file is private.
TEST_F(RegistryTest, StoreIsAnOrdinarySqliteFile)
{
    {
        UniqueKey key(Create(HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Rariduvuv\\ThemeManager"));
        ASSERT_EQ(SetString(key.get(), "CurrentThemeName", "Default"), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key.get(), "Count", 0x01020304), ERROR_SUCCESS);
    }
    CloseStores();
    const std::string file = CurrentUserFile();
    EXPECT_EQ(Sqlite3(file, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sqlite3(file, "PRAGMA journal_mode;"), "wal\n");
    EXPECT_EQ(Sqlite3(file,
                      "WITH RECURSIVE p(id, path) AS (SELECT id, name FROM keys WHERE parent = 1"
                      " UNION ALL SELECT k.id, p.path || '\\' || k.name FROM keys k JOIN p ON k.parent = p.id)"
                      " SELECT p.path, v.name, v.type, hex(v.data) FROM p JOIN vals v ON v.key = p.id ORDER BY v.id;"),
              "SOFTWARE\\Quovella\\Harl Rariduvuv\\ThemeManager|CurrentThemeName|1|44656661756C7400\n"
              "SOFTWARE\\Quovella\\Harl Rariduvuv\\ThemeManager|Count|4|04030201\n");
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A file that is not a store is reported, never read as an empty hive or
// overwritten.
TEST_F(RegistryTest, ForeignFileIsReportedCorrupt)
{
    {
        std::ofstream out(CurrentUserFile(), std::ios::binary);
        out << std::string(4096, 'j');
    }
    HKEY key = nullptr;
    EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, "A", KEY_ALL_ACCESS, &key), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(std::filesystem::file_size(CurrentUserFile()), 4096u);
}

// Every write is one transaction: a statement failing midway (through the
// injection seam) leaves exactly the earlier content, and the failure is
// reported.
TEST_F(RegistryTest, FailedWriteLeavesEarlierContent)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Atomic"));
    UniqueKey keep(Create(root.get(), "Keep\\Inner"));
    ASSERT_EQ(SetString(keep.get(), "Name", "old"), ERROR_SUCCESS);

    // Creating three levels: the third insert fails, so none of them stays.
    platform::registry::testing::FailWriteStatementAfter(2);
    HKEY key = nullptr;
    EXPECT_EQ(CreateKey(root.get(), "New1\\New2\\New3", KEY_ALL_ACCESS, &key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(OpenKey(root.get(), "New1", KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // Deleting a tree: values go first, then the keys fail; the values are back.
    platform::registry::testing::FailWriteStatementAfter(1);
    EXPECT_EQ(DeleteTree(root.get(), "Keep"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(ReadString(keep.get(), "Name"), std::string("old\0", 4));

    platform::registry::testing::FailWriteStatementAfter(0);
    EXPECT_EQ(SetString(keep.get(), "Name", "new"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(ReadString(keep.get(), "Name"), std::string("old\0", 4));
    platform::registry::testing::FailWriteStatementAfter(0);
    EXPECT_EQ(DeleteValue(keep.get(), "Name"), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(ReadString(keep.get(), "Name"), std::string("old\0", 4));

    // The injection is spent: writes work again.
    EXPECT_EQ(SetString(keep.get(), "Name", "new"), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(keep.get(), "Name"), std::string("new\0", 4));
}

// ---- transactions ---------------------------------------------------------

// Several calls in one Transaction are stored together on Commit, and not at
// all when it ends without one; keys made inside go with it.
TEST_F(RegistryTest, TransactionAppliesAllOrNothing)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Batch"));
    ASSERT_EQ(SetString(key.get(), "A", "old"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.get(), "B", "old"), ERROR_SUCCESS);
    {
        Transaction transaction;
        ASSERT_EQ(transaction.State(), ERROR_SUCCESS);
        EXPECT_EQ(SetString(key.get(), "A", "new"), ERROR_SUCCESS);
        EXPECT_EQ(SetString(key.get(), "B", "new"), ERROR_SUCCESS);
        UniqueKey made(Create(key.get(), "Made"));
        EXPECT_EQ(ReadString(key.get(), "A"), std::string("new\0", 4));  // the pending value
    }
    EXPECT_EQ(ReadString(key.get(), "A"), std::string("old\0", 4));
    EXPECT_EQ(ReadString(key.get(), "B"), std::string("old\0", 4));
    HKEY made = nullptr;
    EXPECT_EQ(OpenKey(key.get(), "Made", KEY_READ, &made), ERROR_FILE_NOT_FOUND);

    Transaction transaction;
    EXPECT_EQ(SetString(key.get(), "A", "new"), ERROR_SUCCESS);
    EXPECT_EQ(DeleteValue(key.get(), "B"), ERROR_SUCCESS);
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(transaction.Commit(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(ReadString(key.get(), "A"), std::string("new\0", 4));
    EXPECT_EQ(QueryValue(key.get(), "B", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

// Inside a Transaction the key ids looked up stay known across deletions
// and renames: a handle below a deleted tree is dead, a renamed key answers
// to its new name alone, and a path made with some of its levels there
// lands below them (the store read back with the sqlite3 tool).
TEST_F(RegistryTest, KeptKeyIdsFollowDeletionsAndRenames)
{
    UniqueKey root(Create(HKEY_CURRENT_USER, "Kept"));
    UniqueKey leaf(Create(root.get(), "Tree\\Middle\\Leaf"));
    UniqueKey sibling(Create(root.get(), "Sibling"));
    UniqueKey one(Create(root.get(), "1"));
    {
        Transaction transaction;
        ASSERT_EQ(DeleteTree(root.get(), "Tree"), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(leaf.get(), "v", 1), ERROR_KEY_DELETED);
        HKEY key = nullptr;
        EXPECT_EQ(OpenKey(root.get(), "Tree\\Middle", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(SetDword(sibling.get(), "v", 2), ERROR_SUCCESS);

        ASSERT_EQ(RenameKey(root.get(), "1", "0"), ERROR_SUCCESS);
        EXPECT_EQ(OpenKey(root.get(), "1", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        UniqueKey renamed(Create(root.get(), "0"));
        EXPECT_EQ(SetDword(renamed.get(), "v", 3), ERROR_SUCCESS);
        UniqueKey again(Create(root.get(), "1"));
        EXPECT_EQ(QueryValue(again.get(), "v", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND) << "a new key";

        UniqueKey deep(Create(root.get(), "Sibling\\A\\B"));
        EXPECT_EQ(SetDword(deep.get(), "v", 4), ERROR_SUCCESS);
        EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    }
    CloseStores();
    EXPECT_EQ(Sqlite3(CurrentUserFile(),
                      "WITH RECURSIVE tree(id, path) AS (SELECT id, name FROM keys WHERE parent = 1 AND name = 'Kept'"
                      " UNION ALL SELECT keys.id, tree.path || '/' || keys.name FROM keys JOIN tree ON keys.parent = tree.id)"
                      " SELECT tree.path, vals.name, hex(vals.data) FROM tree LEFT JOIN vals ON vals.key = tree.id"
                      " ORDER BY tree.path;"),
              "Kept||\n"
              "Kept/0|v|03000000\n"
              "Kept/1||\n"
              "Kept/Sibling|v|02000000\n"
              "Kept/Sibling/A||\n"
              "Kept/Sibling/A/B|v|04000000\n");
}

// A call that fails inside a transaction takes back only its own part; a
// plain answer (a missing value) spoils nothing, and the caller that gives
// up after a failure leaves every value as it was.
TEST_F(RegistryTest, FailedCallInsideATransaction)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Batch"));
    ASSERT_EQ(SetString(key.get(), "A", "old"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key.get(), "B", "old"), ERROR_SUCCESS);
    {
        Transaction transaction;
        platform::registry::testing::FailWriteStatementAfter(1);
        EXPECT_EQ(SetString(key.get(), "A", "new"), ERROR_SUCCESS);
        EXPECT_EQ(SetString(key.get(), "B", "new"), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(ReadString(key.get(), "B"), std::string("old\0", 4));
        EXPECT_EQ(transaction.State(), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadString(key.get(), "A"), std::string("old\0", 4));

    Transaction transaction;
    EXPECT_EQ(DeleteValue(key.get(), "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetString(key.get(), "A", "new"), ERROR_SUCCESS);
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(ReadString(key.get(), "A"), std::string("new\0", 4));
}

// An inner Transaction joins the outer one; ending it without Commit spoils
// the outer one, whose calls and Commit then fail and store nothing.
TEST_F(RegistryTest, InnerTransactionJoinsTheOuterOne)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Batch"));
    ASSERT_EQ(SetString(key.get(), "A", "old"), ERROR_SUCCESS);
    {
        Transaction outer;
        {
            Transaction inner;
            EXPECT_EQ(SetString(key.get(), "A", "inner"), ERROR_SUCCESS);
            EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(ReadString(key.get(), "A"), std::string("inner\0", 6));
        { Transaction abandoned; }
        EXPECT_EQ(outer.State(), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(SetString(key.get(), "A", "later"), ERROR_REGISTRY_IO_FAILED);
        EXPECT_EQ(outer.Commit(), ERROR_REGISTRY_IO_FAILED);
    }
    EXPECT_EQ(ReadString(key.get(), "A"), std::string("old\0", 4));

    Transaction machine(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(machine.State(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.Commit(), ERROR_ACCESS_DENIED);
}

// While a transaction is open, another thread's call on the hive waits for
// it and then sees what was committed, never half of it.
TEST_F(RegistryTest, OtherThreadsWaitForATransaction)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Batch"));
    ASSERT_EQ(SetString(key.get(), "A", "old"), ERROR_SUCCESS);
    auto transaction = std::make_unique<Transaction>();
    ASSERT_EQ(SetString(key.get(), "A", "new"), ERROR_SUCCESS);
    std::promise<std::string> seen;
    std::thread reader([&key, &seen] { seen.set_value(ReadString(key.get(), "A")); });
    std::future<std::string> result = seen.get_future();
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(transaction->Commit(), ERROR_SUCCESS);
    transaction.reset();
    EXPECT_EQ(result.get(), std::string("new\0", 4));
    reader.join();
}

// Tests move the store with the environment; a handle from the old store is
// refused, not applied to whatever key has its number in the new one.
TEST_F(RegistryTest, HandleFromAnotherStoreIsRefused)
{
    UniqueKey key(Create(HKEY_CURRENT_USER, "Here"));
    const std::string other = dir_ + "/other";
    ASSERT_TRUE(std::filesystem::create_directory(other));
    setenv("QUOVELLA_REGISTRY_DIR", other.c_str(), 1);
    EXPECT_EQ(SetDword(key.get(), "v", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), other + "/HKCU.sqlite");
    EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), other + "/HKLM.sqlite");
}

// Without the test variable the hives are where the XDG rules put them.
TEST(RegistryPaths, FollowXdgConfigHome)
{
    unsetenv("QUOVELLA_REGISTRY_DIR");
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig != nullptr ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), "/x/conf/quovella/registry.sqlite");
    if (const char* home = std::getenv("HOME")) {
        setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // relative values are ignored
        EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), std::string(home) + "/.config/quovella/registry.sqlite");
    }
    EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), "/etc/xdg/quovella/registry.sqlite");
    if (savedConfig != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A setting the user's hive holds wins over the machine's; a value of
// another type or a missing one is looked for in the next hive.
TEST_F(RegistryTest, UserOrMachineTextTakesTheUsersFirst)
{
    const char* path = "SOFTWARE\\Quovella\\Harl Rariduvuv\\Directory";
    // The machine hive, made as an administrator would (a user store moved).
    {
        UniqueKey machine(Create(HKEY_CURRENT_USER, path));
        ASSERT_EQ(SetString(machine.get(), "Uri", "ldap://machine.example"), ERROR_SUCCESS);
        ASSERT_EQ(SetString(machine.get(), "BindDN", "cn=reader"), ERROR_SUCCESS);
    }
    CloseStores();
    Sqlite3(CurrentUserFile(), "PRAGMA journal_mode=DELETE;");
    ASSERT_EQ(rename(CurrentUserFile().c_str(), LocalMachineFile().c_str()), 0);
    {
        UniqueKey user(Create(HKEY_CURRENT_USER, path));
        ASSERT_EQ(SetString(user.get(), "Uri", "ldap://user.example"), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(user.get(), "BindDN", 7), ERROR_SUCCESS);
    }

    EXPECT_EQ(QueryUserOrMachineText(path, "Uri"), "ldap://user.example");
    EXPECT_EQ(QueryUserOrMachineText(path, "BindDN"), "cn=reader");
    EXPECT_EQ(QueryUserOrMachineText(path, "Missing"), "");
    EXPECT_EQ(QueryUserOrMachineText("SOFTWARE\\Quovella\\Nowhere", "Uri"), "");
}
