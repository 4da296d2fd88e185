// Per-user data protection: a secret sealed so that only the same user can
// open it again, in place of the platform's per-user data protection.
//
// The secret is enciphered with AES-256-GCM under a key of the user's own:
// 32 random bytes in "dataprotect.key" in the user's data folder
// ($QUOVELLA_DATAPROTECT_DIR, else $XDG_DATA_HOME/quovella, else
// ~/.local/share/quovella), folder 0700 and file 0600, made at the first
// seal. Two processes making it at once agree on one key: the first to put
// its file in place wins, the other reads it. A purpose text (for example
// the value's name) is bound into the seal: a sealed value moved to another
// purpose does not open.
//
// Sealed form: "QVDP1:" and the Base64 of the 12-byte nonce, the
// ciphertext and the 16-byte tag, so that it fits a registry text.
//
// Failures answer false, with nothing half done: no key file (or one that
// cannot be made), a seal that does not open (another user's, damaged, or
// another purpose). Secrets are never logged. Threads: any; the key is read
// from its file at every call.
#pragma once

#include <string>

namespace platform::dataprotect {

inline constexpr const char* kSealedPrefix = "QVDP1:";

// Seals clear for the current user.
bool Protect(const std::string& clear, const std::string& purpose, std::string& sealed);
// Opens a sealed value; false when it does not open.
bool Unprotect(const std::string& sealed, const std::string& purpose, std::string& clear);
// Whether text has the sealed form (its prefix).
bool IsProtected(const std::string& text);
// The key file's path.
std::string KeyFilePath();

}  // namespace platform::dataprotect
