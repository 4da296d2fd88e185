// Test helper: a text enciphered the way stored server logins are written
// by the program that stores them (Blowfish with the mode's key over the
// text padded with zeros to whole blocks, then Base64).
#pragma once

#include "foundation/lblowfish.h"
#include "foundation/lencode.h"
#include "util/db/sqlserverpassword.h"

#include <cstdint>
#include <string>

inline std::string EncipherStoredLogin(const std::string& text, uint32_t mode)
{
    const std::string key = CPasswordManagementBlowfishUser::KeyForMode(mode);
    QVFC::LBlowfish bf;
    bf.SetKey(key.data(), static_cast<int32_t>(key.size()));
    std::string padded = text;
    padded.resize((text.size() + 8) / 8 * 8, '\0');
    bf.Encrypt(padded.data(), static_cast<int64_t>(padded.size()));
    return QVFC::BytesToBase64(padded.data(), static_cast<int32_t>(padded.size()));
}
