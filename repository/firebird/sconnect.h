// The repository connection records that libqvdb.so exports: where a
// repository database lives (QVDB::SConnectBase) and the account and remote
// access parameters that go with it (QVDB::SConnect). The case library
// builds, copies and clears them through these members and hands them to a
// factory builder, which keeps a copy of its own.
//
// Ownership: plain value records owned by whoever holds them.
// Threads: no shared state; one record belongs to one thread at a time.
// Failure: nothing here fails or throws except std::bad_alloc.
//
// The built-in database account of connect type 0 takes its password from
// the setting QUOVELLA_REPOSITORY_PASSWORD (the environment), or the
// installation default when the setting is unset or empty. The password is
// held enciphered (QVFC::LPassword) and never logged.
#pragma once

#include "foundation/lpassword.h"
#include "foundation/lstring.h"
#include "repository/firebird/qvdb_export.h"

#include <cstdint>
#include <string>
#include <utility>

// What the remote access client of the case library keeps between calls.
// The repository back end only constructs, copies, clears and destroys it;
// the texts are opaque to it.
struct SRASConnectionInfo {
    // Session and login values, copied one to one into the remote access
    // client.
    std::string sessionId;
    std::string location;
    std::string name;
    std::string identity;
    std::string version;
    std::string domain;
    std::string serverDomain;
    std::string domainName;
    std::string extra;
    // Seconds, handed to the remote access client.
    int32_t timeout = kDefaultTimeout;
    // The remote access server: host, path on it, port (0: the scheme's).
    std::string host;
    std::string path;
    uint16_t port = 0;
    // One further value the client copies in; Clear keeps it.
    std::string indexUpdateText;
    // "https://" when true, "http://" when false.
    bool secure = false;

    static constexpr int32_t kDefaultTimeout = 300;

    // Empties everything but indexUpdateText; time-out 300, port 0, not
    // secure.
    void Clear()
    {
        const std::string kept = std::move(indexUpdateText);
        *this = SRASConnectionInfo();
        indexUpdateText = kept;
    }
};

namespace QVDB {

struct QVDB_EXPORT SConnectBase {
    enum EConnectType : int32_t {
        // The built-in database account every repository is installed with.
        eBuiltInAccount = 0,
        // Straight to the repository database.
        eDirect = 1,
        // Through the remote access server.
        eRemoteAccess = 2,
    };

    // The port that is never written out in a formatted host.
    static constexpr uint16_t kDefaultPort = 3050;

    // Type 2.
    SConnectBase();
    explicit SConnectBase(EConnectType type);
    SConnectBase(const SConnectBase& other);
    virtual ~SConnectBase();

    // Type, host, instance, port and database.
    SConnectBase& operator=(const SConnectBase& other);
    void CopyBase(const SConnectBase& other);

    // Host and instance empty (not the default instance), port 3050, the
    // type's database; the type stays.
    virtual void Clear();

    // The host, joined with the instance when withInstance (JoinInstance),
    // then "/" and the port when withPort and the port is not 3050.
    QVFC::LString GetFormattedHost(bool withInstance, bool withPort);
    // Whether the host holds "://": a remote access server's URL.
    bool AppearsURL() const;

    // "DEZIRAZADOVEVU".
    static QVFC::LString DefaultInstance();
    // "VEROZIZIRURIZIZEDEDAD_1".
    static QVFC::LString DefaultDatabase();
    // "QVRepository": the database of the built-in account.
    static QVFC::LString BuiltInDatabase();
    // The host with a default-instance part dropped when it has an instance
    // part that names the default instance; the flags say which held.
    static QVFC::LString NormalizeHost(const QVFC::LString& host, bool* hasInstance, bool* namesDefault);
    // The normalised host, plus "\" and the instance when the host has no
    // instance part, names no default instance and the instance is not empty.
    static QVFC::LString JoinInstance(const QVFC::LString& host, const QVFC::LString& instance);

    EConnectType type;
    QVFC::LString host;
    QVFC::LString instance;
    uint16_t port;
    QVFC::LString database;
};

struct QVDB_EXPORT SConnect : public SConnectBase {
    // Type 2, no account.
    SConnect();
    // Type 0 carries the built-in account; any other type none.
    explicit SConnect(EConnectType type);
    // The password's stored text is carried over, not its cipher state.
    SConnect(const SConnect& other);
    // The base fields only; no account, whatever the base's type.
    explicit SConnect(const SConnectBase& base);
    ~SConnect() override;

    SConnect& operator=(const SConnect& other);
    // CopyBase, then user, password (its stored text, trimmed) and the whole
    // remote access block.
    void Copy(const SConnect& other);

    // The base's Clear; then the account of the type; then the remote access
    // block's Clear.
    void Clear() override;

    // "QUOVELLA".
    static QVFC::LString BuiltInUser();
    // The built-in account's password in clear: the setting, or the
    // installation default. Callers wipe or drop it at once.
    static QVFC::LString BuiltInPassword();

    QVFC::LString user;
    QVFC::LPassword password;
    SRASConnectionInfo ras;

private:
    void SetAccountOfType();
};

}  // namespace QVDB
