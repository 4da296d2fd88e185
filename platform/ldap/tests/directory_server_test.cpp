// The directory layer against the test directory the slapd fixture starts
// (see slapd_fixture.sh and data/directory.ldif).
#include "platform/ldap/directory.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace dir = platform::directory;

namespace {

// An unset variable reads as an empty string, because building a std::string from a null pointer
// is undefined.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The reader account of the test directory, bound with a simple bind.
dir::BindSettings Reader() {
    dir::BindSettings settings;
    settings.uri = Env("QV_TEST_LDAP_URI");
    // Forced, so that a Kerberos ticket in the cache of whoever runs the tests cannot turn the
    // bind into GSSAPI.
    settings.mechanism = dir::BindSettings::Mechanism::Simple;
    settings.bindDn = Env("QV_TEST_LDAP_BINDDN");
    settings.password = Env("QV_TEST_LDAP_PASSWORD");
    settings.caCertFile = Env("QV_TEST_LDAP_CACERT");
    settings.timeoutSeconds = 10;
    return settings;
}

// The path names no host, so the server comes from the settings' uri; a test can move to another
// server by changing that field alone.
std::string BasePath() { return "LDAP://" + Env("QV_TEST_LDAP_BASE"); }

// Bytes of alice's SID, S-1-5-21-1004336348-1177238915-682003330-1105.
const std::string kAliceSid("\x01\x05\x00\x00\x00\x00\x00\x05\x15\x00\x00\x00\xdc\xf4\xdc\x3b"
                            "\x83\x3d\x2b\x46\x82\x8b\xa6\x28\x51\x04\x00\x00",
                            28);

// Shared steps for the tests that need the running server. The fixture holds no connection: each
// OpenBase call binds anew, so search preferences set in one test or helper never reach another.
class DirectoryServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a run without the
        // server reports this one cause.
        ASSERT_FALSE(Env("QV_TEST_LDAP_URI").empty()) << "run through slapd_fixture.sh exec";
    }
    // Gives null when the open fails. ASSERT_* cannot be used in a function that returns a value,
    // so the failure is only recorded here and callers must check the pointer.
    std::unique_ptr<dir::DirectoryObject> OpenBase() {
        std::unique_ptr<dir::DirectoryObject> object;
        std::string why;
        EXPECT_EQ(dir::DirectoryObject::Open(BasePath(), Reader(), &object, &why), dir::S_OK) << why;
        return object;
    }
    // The sAMAccountName of every row the filter finds below the base.
    std::set<std::string> Names(const std::string& filter, int32_t pageSize = 0) {
        std::set<std::string> names;
        auto base = OpenBase();
        if (!base)
            return names;
        EXPECT_EQ(base->SetSearchPreference(dir::DirectoryObject::Preference::PageSize, pageSize), dir::S_OK);
        std::unique_ptr<dir::SearchResult> search;
        EXPECT_EQ(base->ExecuteSearch(filter, {"sAMAccountName"}, &search), dir::S_OK) << base->LastDiagnostic();
        if (!search)
            return names;
        // The loop compares with S_OK because S_ADS_NOMORE_ROWS is a positive status: Failed() is
        // false for it and would not end the loop.
        for (dir::HRESULT hr = search->GetFirstRow(); hr == dir::S_OK; hr = search->GetNextRow()) {
            dir::Column column;
            // Spelled in lower case on purpose, unlike the name requested above, to exercise the
            // case-blind match of column names.
            EXPECT_EQ(search->GetColumn("samaccountname", &column), dir::S_OK);
            if (!column.values.empty())
                names.insert(column.values[0]);
        }
        return names;
    }
};

}  // namespace

TEST_F(DirectoryServer, RootEntryNamesTheDomain) {
    std::unique_ptr<dir::DirectoryObject> root;
    ASSERT_EQ(dir::DirectoryObject::Open("LDAP://rootDSE", Reader(), &root), dir::S_OK);
    std::string context;
    EXPECT_EQ(root->Get("defaultNamingContext", &context), dir::S_OK);
    EXPECT_EQ(context, Env("QV_TEST_LDAP_BASE"));
    std::string missing;
    // A missing attribute on a readable entry has a status of its own, distinct from success with
    // an empty text.
    EXPECT_EQ(root->Get("noSuchAttribute", &missing), dir::E_ADS_PROPERTY_NOT_FOUND);
}

TEST_F(DirectoryServer, SubtreeSearchReadsTheBinarySid) {
    auto base = OpenBase();
    ASSERT_TRUE(base);
    ASSERT_EQ(base->SetSearchPreference(dir::DirectoryObject::Preference::SearchScope,
                                        dir::DirectoryObject::kScopeSubtree),
              dir::S_OK);
    // Far more than the single row expected, so this covers a paged search that ends within its
    // first page.
    ASSERT_EQ(base->SetSearchPreference(dir::DirectoryObject::Preference::PageSize, 500), dir::S_OK);
    std::unique_ptr<dir::SearchResult> search;
    // The account is stored as "alice"; the upper-case value also shows that the server compares
    // this attribute without regard to case.
    ASSERT_EQ(base->ExecuteSearch("(&(objectClass=user)(sAMAccountName=ALICE))", {"objectSid"}, &search),
              dir::S_OK);
    ASSERT_EQ(search->GetFirstRow(), dir::S_OK);
    dir::Column sid;
    ASSERT_EQ(search->GetColumn("objectSid", &sid), dir::S_OK);
    ASSERT_EQ(sid.values.size(), 1u);
    // The value contains NUL bytes, so both sides must be compared by length; text cut at the
    // first NUL would keep 2 of the 28 bytes.
    EXPECT_EQ(sid.values[0], kAliceSid);
    dir::Column other;
    EXPECT_EQ(search->GetColumn("cn", &other), dir::E_ADS_COLUMN_NOT_SET);  // not asked for
    EXPECT_EQ(search->GetNextRow(), dir::S_ADS_NOMORE_ROWS);
}

// Seven accounts read two to a page come out whole, once each, and
// GetFirstRow starts the search again after the last page.
TEST_F(DirectoryServer, PagedSearchReadsEveryPage) {
    const std::set<std::string> all = {"reader", "alice", "bob", "ann*(dev)", "carol", "j\xc3\xbcrgen", "ws01$"};
    // Seven rows at two to a page take four pages of 2, 2, 2 and 1, so the last one is only partly
    // filled.
    EXPECT_EQ(Names("(objectClass=user)", 2), all);
    EXPECT_EQ(Names("(objectClass=user)", 0), all);

    auto base = OpenBase();
    ASSERT_TRUE(base);
    ASSERT_EQ(base->SetSearchPreference(dir::DirectoryObject::Preference::PageSize, 3), dir::S_OK);
    std::unique_ptr<dir::SearchResult> search;
    ASSERT_EQ(base->ExecuteSearch("(objectClass=user)", {"cn"}, &search), dir::S_OK);
    // Rows are counted here because the set built by Names would hide a row delivered twice.
    int first = 0, second = 0;
    for (dir::HRESULT hr = search->GetFirstRow(); hr == dir::S_OK; hr = search->GetNextRow())
        ++first;
    // The same search object is used again after it has run out, so GetFirstRow has to go back
    // from the last page to the first.
    for (dir::HRESULT hr = search->GetFirstRow(); hr == dir::S_OK; hr = search->GetNextRow())
        ++second;
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 7);
}

// An escaped value matches only the account of exactly that name; the
// same texts unescaped would match every account.
TEST_F(DirectoryServer, EscapedValuesCannotWidenTheFilter) {
    // Each value is given as a user might type it, with the accounts it may find. Only the first
    // is a real account name; the others contain wildcards, brackets that would close the
    // comparison, or a final backslash that would run into the closing bracket.
    const struct {
        const char* value;
        std::set<std::string> found;
    } rows[] = {
        {"ann*(dev)", {"ann*(dev)"}},
        {"*", {}},
        {"a*", {}},
        {"x)(|(sAMAccountName=*", {}},
        {"*)(objectClass=*", {}},
        {"alice\\", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // For "ann*(dev)" the comparison sent is (sAMAccountName=ann\2a\28dev\29), which the
        // server reads back as the literal name.
        EXPECT_EQ(Names("(&(objectClass=user)(sAMAccountName=" + dir::EscapeFilterValue(row.value) + "))"), row.found);
    }
    // The counterpart to the "a*" row: unescaped, the star does work as a wildcard and finds two
    // accounts, so the empty result above comes from the escaping and not from missing data.
    EXPECT_EQ(Names("(&(objectClass=user)(sAMAccountName=a*))"), (std::set<std::string>{"alice", "ann*(dev)"}));
}

TEST_F(DirectoryServer, FailuresNameTheirCause) {
    std::unique_ptr<dir::DirectoryObject> object;
    dir::BindSettings wrong = Reader();
    wrong.password = "not the password";
    EXPECT_EQ(dir::DirectoryObject::Open(BasePath(), wrong, &object), dir::HRESULT_LOGON_FAILURE);
    dir::BindSettings nobody = Reader();
    // An unknown bind DN gives the same status as a wrong password, so a caller cannot tell the
    // two apart.
    nobody.bindDn = "cn=nobody,ou=Users," + Env("QV_TEST_LDAP_BASE");
    EXPECT_EQ(dir::DirectoryObject::Open(BasePath(), nobody, &object), dir::HRESULT_LOGON_FAILURE);
    // The credentials are right here, so the bind succeeds and it is the reading of the entry that
    // fails.
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://ou=Nowhere," + Env("QV_TEST_LDAP_BASE"), Reader(), &object),
              dir::HRESULT_DS_NO_SUCH_OBJECT);
    // One pointer served all three failed opens; none of them may leave an object in it.
    EXPECT_FALSE(object);

    auto base = OpenBase();
    ASSERT_TRUE(base);
    std::unique_ptr<dir::SearchResult> search;
    // The closing bracket is missing. The connection itself is good, so the status concerns the
    // filter alone, and no search object is handed out.
    EXPECT_EQ(base->ExecuteSearch("(sAMAccountName=alice", {}, &search), dir::E_ADS_INVALID_FILTER);
    EXPECT_FALSE(search);
    // The scopes run from 0 to 2, so 7 is out of range.
    EXPECT_EQ(base->SetSearchPreference(dir::DirectoryObject::Preference::SearchScope, 7), dir::E_ADS_BAD_PARAMETER);
}

// The server's host and port in the path stand in for the settings' server.
TEST_F(DirectoryServer, HostInThePathIsUsed) {
    std::string hostPort = Env("QV_TEST_LDAP_URI").substr(std::string("ldap://").size());
    dir::BindSettings settings = Reader();
    // Points away from the test directory, so the open below can succeed only through the host in
    // the path.
    settings.uri = "ldap://127.0.0.1:1";
    std::unique_ptr<dir::DirectoryObject> object;
    EXPECT_EQ(dir::DirectoryObject::Open("LDAP://" + hostPort + "/" + Env("QV_TEST_LDAP_BASE"), settings, &object),
              dir::S_OK);
    ASSERT_TRUE(object);
    // The host and port are not part of the name.
    EXPECT_EQ(object->DistinguishedName(), Env("QV_TEST_LDAP_BASE"));
}

// The password travels only inside TLS: a server whose certificate is not
// the trusted one gets no bind at all.
TEST_F(DirectoryServer, SimpleBindNeedsATrustedTlsChannel) {
    dir::BindSettings untrusted = Reader();
    // Only the certificate differs from Reader(); DN and password stay right, so a refusal can
    // come only from the channel.
    untrusted.caCertFile = Env("QV_TEST_LDAP_OTHERCERT");
    std::unique_ptr<dir::DirectoryObject> object;
    std::string why;
    EXPECT_EQ(dir::DirectoryObject::Open(BasePath(), untrusted, &object, &why),
              dir::HRESULT_DS_CONFIDENTIALITY_REQUIRED);
    EXPECT_FALSE(object);
    // The diagnostic must name the step that failed, yet never repeat the password.
    EXPECT_NE(why.find("StartTLS"), std::string::npos) << why;
    EXPECT_EQ(why.find(Env("QV_TEST_LDAP_PASSWORD")), std::string::npos);
}

// A local socket is a protected channel of its own: no TLS, no CA needed.
TEST_F(DirectoryServer, SimpleBindOverTheLocalSocketNeedsNoTls) {
    dir::BindSettings local = Reader();
    local.uri = Env("QV_TEST_LDAP_SOCKET_URI");
    // The certificate that made the previous test fail. Success with it shows that no certificate
    // check takes part on the socket.
    local.caCertFile = Env("QV_TEST_LDAP_OTHERCERT");
    std::unique_ptr<dir::DirectoryObject> object;
    std::string why;
    EXPECT_EQ(dir::DirectoryObject::Open(BasePath(), local, &object, &why), dir::S_OK) << why;
}
