// QVFC::LPassword: a password held only in enciphered form (Blowfish in
// codebook mode over the clear text padded with blanks, as Base64 text). The
// clear text exists only while a caller asks for it; the stored text can be
// handed to storage and between objects without deciphering.
//
// Key: a password uses its own cipher context when given a key (UseOwnKey),
// otherwise the process-wide DefaultCipher, keyed on first use from the
// setting QUOVELLA_PASSWORD_KEY (16 hexadecimal digits) or, when that is
// unset or malformed, from the built-in key shared by every deliverable.
//
// Ownership: the password owns its stored text and its own context.
// Threads: one password object belongs to one thread at a time. The default
// context is made thread-safely on first use and only read afterwards.
// Failure: nothing reports failure. A stored text that is not Base64 or was
// enciphered with another key deciphers to whatever the bytes give.
// RandomPrintableText throws LWin32Exception only when the system's random
// source fails.
#pragma once

#include "foundation/lblowfish.h"
#include "foundation/lstring.h"

#include <cstdint>
#include <memory>

namespace QVFC {

class LPassword {
public:
    static constexpr int kKeyLength = 8;
    // Marks where the clear text of a padded password ends.
    static constexpr char kPadMarker = '\x01';

    LPassword();
    // With alreadyEnciphered false the text is the clear text (SetPlainText),
    // otherwise the enciphered text (SetText). An absent text gives an empty
    // password.
    LPassword(const char* text, bool alreadyEnciphered);
    LPassword(const LString& text, bool alreadyEnciphered);
    // Copies take the stored text and a copy of the own context, if any.
    LPassword(const LPassword& other);
    LPassword& operator=(const LPassword& other);
    virtual ~LPassword();

    // Empties the stored text (the own context stays).
    void Clear();

    // The stored text becomes the given enciphered text, trimmed on both
    // sides; an absent C string clears. From another password only its stored
    // text is taken.
    void SetText(const LString& text);
    void SetText(const char* text);
    void SetText(const LPassword& other);
    // The enciphered text, for storing elsewhere.
    const LString& GetText() const { return m_text; }

    // Enciphers and stores the clear text: blanks pad it to 16 bytes, or to
    // the next multiple of 8 above 16. An absent text clears.
    void SetPlainText(const char* text);
    void SetPlainText(const LString& text);
    // The clear text, trimmed on both sides (this drops the blank padding and
    // any white space the password itself began or ended with). Empty when the
    // stored text decodes to no bytes.
    LString GetPlainText() const;

    // Pad appends the marker and random printable characters (to 17
    // characters in all, at least 6 of them random) unless the clear text
    // already holds a marker; Unpad cuts the clear text before its first
    // marker.
    void Pad();
    void Unpad();

    // Gives this password a context of its own keyed with these bytes. The
    // stored text is not re-enciphered.
    void UseOwnKey(const void* key, int32_t length);

    // The process-wide context, keyed on first use with DefaultKey.
    static const LBlowfish& DefaultCipher();
    // The key of the process-wide context: the setting when it is valid, else
    // the built-in key.
    static void DefaultKey(unsigned char key[kKeyLength]);
    // Reads exactly 16 hexadecimal digits (either case) into key; false, with
    // key untouched, for anything else, an absent text included.
    static bool ParseKeyText(const char* text, unsigned char key[kKeyLength]);

private:
    const LBlowfish& Cipher() const;

    LString m_text;
    std::unique_ptr<LBlowfish> m_cipher;
};

// A text of count characters drawn uniformly from the codes 33 to 125, from
// the system's random source. Empty for a count of zero or less.
LString RandomPrintableText(int32_t count);

}  // namespace QVFC
