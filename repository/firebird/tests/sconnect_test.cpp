#include "repository/firebird/sconnect.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

using QVDB::SConnect;
using QVDB::SConnectBase;

namespace {

constexpr const char* kInstalledPassword = "tR7#qM2x";

void FillRemoteAccess(SRASConnectionInfo& ras)
{
    ras.sessionId = "s1";
    ras.location = "loc";
    ras.name = "name";
    ras.identity = "id";
    ras.version = "9.1";
    ras.domain = "dom";
    ras.serverDomain = "sdom";
    ras.domainName = "dn";
    ras.extra = "x";
    ras.timeout = 42;
    ras.host = "ras.example";
    ras.path = "hqvras";
    ras.port = 8443;
    ras.indexUpdateText = "updated";
    ras.secure = true;
}

void ExpectRemoteAccessAtDefaults(const SRASConnectionInfo& ras)
{
    for (const std::string* text : {&ras.sessionId, &ras.location, &ras.name, &ras.identity, &ras.version,
                                    &ras.domain, &ras.serverDomain, &ras.domainName, &ras.extra, &ras.host,
                                    &ras.path})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(ras.timeout, 300);
    EXPECT_EQ(ras.port, 0);
    EXPECT_FALSE(ras.secure);
}

}  // namespace

TEST(SConnectBase, ConstructedByType)
{
    const SConnectBase byDefault;
    EXPECT_EQ(byDefault.type, SConnectBase::eRemoteAccess);
    EXPECT_EQ(byDefault.host, "");
    EXPECT_EQ(byDefault.instance, "DEZIRAZADOVEVU");
    EXPECT_EQ(byDefault.port, 3050);
    EXPECT_EQ(byDefault.database, "VEROZIZIRURIZIZEDEDAD_1");

    const SConnectBase builtIn(SConnectBase::eBuiltInAccount);
    EXPECT_EQ(builtIn.database, "QVRepository");
    EXPECT_EQ(SConnectBase(SConnectBase::eDirect).database, "VEROZIZIRURIZIZEDEDAD_1");
}

// Clear empties the instance rather than restoring the default name, and
// keeps the type.
TEST(SConnectBase, ClearKeepsTypeAndEmptiesInstance)
{
    for (auto type : {SConnectBase::eBuiltInAccount, SConnectBase::eDirect, SConnectBase::eRemoteAccess}) {
        SCOPED_TRACE(type);
        SConnectBase record(type);
        record.host = "srv";
        record.port = 3051;
        record.database = "/data/other.fdb";
        record.Clear();
        EXPECT_EQ(record.type, type);
        EXPECT_EQ(record.host, "");
        EXPECT_EQ(record.instance, "");
        EXPECT_EQ(record.port, 3050);
        EXPECT_EQ(record.database, type == SConnectBase::eBuiltInAccount ? "QVRepository" : "VEROZIZIRURIZIZEDEDAD_1");
    }
}

TEST(SConnectBase, CopiesAllFiveFields)
{
    SConnectBase source(SConnectBase::eDirect);
    source.host = "db.example";
    source.instance = "INST";
    source.port = 3999;
    source.database = "/srv/repo.fdb";

    const SConnectBase copied(source);
    SConnectBase assigned;
    assigned = source;
    SConnectBase viaCopyBase(SConnectBase::eBuiltInAccount);
    viaCopyBase.CopyBase(source);
    for (const SConnectBase* record : std::initializer_list<const SConnectBase*>{&copied, &assigned, &viaCopyBase}) {
        EXPECT_EQ(record->type, SConnectBase::eDirect);
        EXPECT_EQ(record->host, "db.example");
        EXPECT_EQ(record->instance, "INST");
        EXPECT_EQ(record->port, 3999);
        EXPECT_EQ(record->database, "/srv/repo.fdb");
    }
}

TEST(SConnectBase, FormattedHostTable)
{
    const struct {
        const char* name;
        const char* host;
        const char* instance;
        uint16_t port;
        bool withInstance;
        bool withPort;
        const char* expected;
    } rows[] = {
        {"default port is never written", "srv", "INST", 3050, false, true, "srv"},
        {"other port in Firebird's form", "srv", "INST", 3051, false, true, "srv/3051"},
        {"port not asked for", "srv", "INST", 3051, false, false, "srv"},
        {"instance joined", "srv", "INST", 3050, true, false, "srv\\INST"},
        {"host already has an instance", "srv\\OTHER", "INST", 3050, true, false, "srv\\OTHER"},
        {"empty instance", "srv", "", 3050, true, false, "srv"},
        {"default instance dropped", "srv\\MSSQLSERVER", "INST", 3050, true, false, "srv"},
        {"both", "srv", "INST", 1, true, true, "srv\\INST/1"},
        {"largest port", "srv", "", 65535, false, true, "srv/65535"},
        {"empty host", "", "", 3051, false, true, "/3051"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SConnectBase record(SConnectBase::eDirect);
        record.host = r.host;
        record.instance = r.instance;
        record.port = r.port;
        EXPECT_EQ(record.GetFormattedHost(r.withInstance, r.withPort), r.expected);
        EXPECT_EQ(record.host, r.host);  // the record is left alone
    }
}

TEST(SConnectBase, AppearsURL)
{
    const struct {
        const char* host;
        bool url;
    } rows[] = {
        {"https://ras.example/hqvras", true}, {"http://h", true}, {"x://", true},  {"srv://inside", true},
        {"srv", false},                       {"srv:3050", false}, {"a:/b", false}, {"", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.host);
        SConnectBase record;
        record.host = r.host;
        EXPECT_EQ(record.AppearsURL(), r.url);
    }
}

TEST(SConnectBase, NamesAndServerHelpers)
{
    EXPECT_EQ(SConnectBase::DefaultInstance(), "DEZIRAZADOVEVU");
    EXPECT_EQ(SConnectBase::DefaultDatabase(), "VEROZIZIRURIZIZEDEDAD_1");
    bool hasInstance = false;
    bool namesDefault = false;
    EXPECT_EQ(SConnectBase::NormalizeHost("h\\MSSQLSERVER", &hasInstance, &namesDefault), "h");
    EXPECT_TRUE(hasInstance);
    EXPECT_TRUE(namesDefault);
    EXPECT_EQ(SConnectBase::JoinInstance("h", "I"), "h\\I");
}

TEST(SConnect, BuiltInAccountOfTypeZero)
{
    qvtest::ScopedEnv unset("QUOVELLA_REPOSITORY_PASSWORD", nullptr);
    SConnect record(SConnectBase::eBuiltInAccount);
    EXPECT_EQ(record.user, "QUOVELLA");
    EXPECT_EQ(record.password.GetPlainText(), kInstalledPassword);
    EXPECT_NE(record.password.GetText(), kInstalledPassword);  // held enciphered
    EXPECT_EQ(record.database, "QVRepository");
    ExpectRemoteAccessAtDefaults(record.ras);

    // Clear restores exactly these values.
    record.user = "someone";
    record.password.SetPlainText("other");
    record.database = "elsewhere";
    record.Clear();
    EXPECT_EQ(record.user, "QUOVELLA");
    EXPECT_EQ(record.password.GetPlainText(), kInstalledPassword);
    EXPECT_EQ(record.database, "QVRepository");
}

TEST(SConnect, BuiltInPasswordComesFromTheSetting)
{
    {
        qvtest::ScopedEnv set("QUOVELLA_REPOSITORY_PASSWORD", "n3w-Secret");
        EXPECT_EQ(SConnect(SConnectBase::eBuiltInAccount).password.GetPlainText(), "n3w-Secret");
    }
    qvtest::ScopedEnv empty("QUOVELLA_REPOSITORY_PASSWORD", "");
    EXPECT_EQ(SConnect(SConnectBase::eBuiltInAccount).password.GetPlainText(), kInstalledPassword);
}

TEST(SConnect, OtherTypesHaveNoAccount)
{
    const SConnect byDefault;
    EXPECT_EQ(byDefault.type, SConnectBase::eRemoteAccess);
    EXPECT_EQ(byDefault.user, "");
    EXPECT_EQ(byDefault.password.GetText(), "");
    ExpectRemoteAccessAtDefaults(byDefault.ras);

    SConnect direct(SConnectBase::eDirect);
    EXPECT_EQ(direct.user, "");
    EXPECT_EQ(direct.password.GetText(), "");
    direct.user = "alice";
    direct.password.SetPlainText("pw");
    direct.Clear();
    EXPECT_EQ(direct.user, "");
    EXPECT_EQ(direct.password.GetText(), "");
    EXPECT_EQ(direct.database, "VEROZIZIRURIZIZEDEDAD_1");
}

// A record made from a type-0 base keeps the type and its database but
// gets no account: only the type constructor and Clear write it.
TEST(SConnect, FromBaseHasNoAccount)
{
    const SConnectBase base(SConnectBase::eBuiltInAccount);
    const SConnect record(base);
    EXPECT_EQ(record.type, SConnectBase::eBuiltInAccount);
    EXPECT_EQ(record.database, "QVRepository");
    EXPECT_EQ(record.user, "");
    EXPECT_EQ(record.password.GetText(), "");
    ExpectRemoteAccessAtDefaults(record.ras);
}

TEST(SConnect, CopyCarriesAccountAndRemoteAccessBlock)
{
    SConnect source(SConnectBase::eDirect);
    source.host = "srv";
    source.port = 3051;
    source.user = "alice";
    source.password.SetPlainText("s3cret");
    FillRemoteAccess(source.ras);

    const SConnect copied(source);
    SConnect assigned;
    assigned = source;
    SConnect viaCopy(SConnectBase::eBuiltInAccount);
    viaCopy.Copy(source);
    for (const SConnect* record : std::initializer_list<const SConnect*>{&copied, &assigned, &viaCopy}) {
        EXPECT_EQ(record->type, SConnectBase::eDirect);
        EXPECT_EQ(record->host, "srv");
        EXPECT_EQ(record->port, 3051);
        EXPECT_EQ(record->user, "alice");
        EXPECT_EQ(record->password.GetText(), source.password.GetText());
        EXPECT_EQ(record->password.GetPlainText(), "s3cret");
        EXPECT_EQ(record->ras.sessionId, "s1");
        EXPECT_EQ(record->ras.extra, "x");
        EXPECT_EQ(record->ras.timeout, 42);
        EXPECT_EQ(record->ras.path, "hqvras");
        EXPECT_EQ(record->ras.port, 8443);
        EXPECT_EQ(record->ras.indexUpdateText, "updated");
        EXPECT_TRUE(record->ras.secure);
    }

    viaCopy.Copy(viaCopy);  // copying onto itself changes nothing
    EXPECT_EQ(viaCopy.password.GetPlainText(), "s3cret");
}

// Clear empties the remote access block except its fourteenth value.
TEST(SConnect, ClearKeepsOnlyTheIndexUpdateText)
{
    SConnect record(SConnectBase::eRemoteAccess);
    FillRemoteAccess(record.ras);
    record.Clear();
    ExpectRemoteAccessAtDefaults(record.ras);
    EXPECT_EQ(record.ras.indexUpdateText, "updated");
}

// The records are used through their base by the case library.
TEST(SConnect, ClearIsVirtual)
{
    qvtest::ScopedEnv unset("QUOVELLA_REPOSITORY_PASSWORD", nullptr);
    SConnect record(SConnectBase::eBuiltInAccount);
    record.user.clear();
    SConnectBase& base = record;
    base.Clear();
    EXPECT_EQ(record.user, "QUOVELLA");
}
