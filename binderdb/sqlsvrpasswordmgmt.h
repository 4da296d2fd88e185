// Stored logins of remote access servers, and the writers that encipher a
// text in the store's format (util/db/sqlserverpassword.h tells the format,
// the registry layout and the settings that hold the keys and fallbacks).
//
// The stored format is obfuscation, not protection: the keys are the same
// for every installation, because every program that reads the values
// must know them. The values live in the per-user registry hive (0600).
//
// Every reader and writer is a short-lived local object. Nothing throws but
// std::bad_alloc; one object per thread.
#pragma once

#include "util/db/sqlserverpassword.h"

#include <string>

// Mode 1: remote access server logins.
class CRASServerPasswordReader : public CPasswordManagementReader {
public:
    CRASServerPasswordReader() : CPasswordManagementReader(1) {}

    // The user name stored for the server below "%s\RASLoginInfo", else
    // the remote-access fallback user ("RemoteAccessUser").
    std::string GetUserName(const std::string& server) const;
    // Always the remote-access fallback password ("RemoteAccessPassword"):
    // the store is not consulted for it.
    std::string GetPassword(const std::string& server) const;

    // The reads above through the reader's interface.
    std::string ReadUser(const std::string& server, const std::string& defaultText, const char* keyFormat,
                         bool* usedDefault) const override;
    std::string ReadPassword(const std::string& server, const std::string& defaultText, const char* keyFormat,
                             bool* usedDefault) const override;

    static const char* const kKeyFormat;  // "%s\RASLoginInfo"
};

namespace qv_password_management_writer {

class CPasswordManagementWriter : public CPasswordManagementBlowfishUser {
public:
    explicit CPasswordManagementWriter(uint32_t mode) : CPasswordManagementBlowfishUser(mode) {}

    // The text's bytes enciphered with the mode's key (ECB over the whole
    // 8-byte blocks; a shorter tail unchanged), written as Base64 with CR LF
    // after every 76 characters. The reader gives the text back (up to a
    // zero byte it may hold). True; false only when memory ran out.
    bool Encrypt(const std::string& text, std::string& result) const;
};

// The writer of remote access logins (mode 1).
class CRASServerPasswordWriter : public CPasswordManagementWriter {
public:
    CRASServerPasswordWriter() : CPasswordManagementWriter(1) {}
};

}  // namespace qv_password_management_writer
