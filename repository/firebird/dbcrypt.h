// Encipherment of the secrets a repository keeps in its tables (user
// passwords, the domain of domain logon). libqvdb.so exports the pair, and
// the case library's other back ends store the same values in the same form,
// so both directions stay byte-for-byte compatible across the system.
//
// Blowfish in codebook mode over the text padded with blanks to 16 bytes, or
// to the next multiple of 8 above 16, written in one of three text forms.
// The key is the password key of the foundation (QVFC::LPassword's default
// context: the setting QUOVELLA_PASSWORD_KEY, or the built-in key shared by
// every deliverable), so that a password enciphered here in Base64 reads as
// the enciphered text of an in-memory password and the other way round.
//
// Threads: the cipher is keyed once, thread-safely, on first use of either
// function; after that both only read it.
// Failure: never throws except std::bad_alloc. An unknown mode gives an
// empty text; text that is not of the mode's form deciphers to whatever its
// decodable bytes give.
#pragma once

#include "foundation/lstring.h"
#include "repository/firebird/qvdb_export.h"

// The text forms (the mode argument).
enum EDbTextForm : int {
    // Two lower-case hexadecimal digits per byte.
    eDbTextHex = 16,
    // The foundation's 32-symbol form.
    eDbTextCode = 32,
    // Base64, standard alphabet, "=" padding.
    eDbTextBase64 = 64,
};

// The enciphered bytes of the padded text, as text of the given form.
QVDB_EXPORT QVFC::LString db_encrypt(const QVFC::LString& text, int mode);

// The deciphered bytes of the text read in the given form (whole 8-byte
// blocks deciphered; a shorter tail comes back as it was decoded). The blank
// padding is kept: callers that use the secret trim it.
QVDB_EXPORT QVFC::LString db_decrypt(const QVFC::LString& text, int mode);
