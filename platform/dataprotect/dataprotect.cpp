/*
 * Seals and opens short secrets with OpenSSL, using a key that is read from its file at each call.
 * Protect may create that file through LoadKey; Unprotect only reads it. Both lay the bytes out as
 * nonce, ciphertext, tag, and Base64 and FromBase64 carry them as text behind the prefix. Apart
 * from the key file no state is kept between calls, and file access goes through fs::Current().
 */
#include "platform/dataprotect/dataprotect.h"

#include "platform/fs/fs.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform::dataprotect {

namespace {

constexpr size_t kKeyBytes = 32;
// Twelve bytes is the length GCM expects by default, and no call below sets another.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

// A variable set to an empty text counts as unset. The first one names the folder itself; the
// others get a subfolder appended.
std::string DataFolder()
{
    if (const char* dir = std::getenv("QUOVELLA_DATAPROTECT_DIR"); dir && *dir)
        return dir;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/quovella";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/nonexistent") + "/.local/share/quovella";
}

// Makes the folder and the ones above it (0700 for what is made here).
bool MakeFolders(const std::string& folder)
{
    fs::FileSystem& f = fs::Current();
    struct stat st {};
    if (f.Stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Climbs until a folder exists, then creates on the way back: with only /a present, /a/b/c
    // makes /a/b first. The slash > 0 test ends the climb below the root.
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST means another process made the folder after the Stat above, which is just as good.
    return f.MakeFolder(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool ReadKey(const std::string& path, std::vector<uint8_t>& key)
{
    fs::FileSystem& f = fs::Current();
    const int fd = f.Open(path.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd < 0)
        return false;
    // One byte more than a key, so that a file that is too long shows up as 33 bytes read and is
    // refused like a short one.
    key.assign(kKeyBytes + 1, 0);
    size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = f.Read(fd, key.data() + got, key.size() - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    (void)f.Close(fd);  // the key file was only read
    if (got != kKeyBytes) {
        OPENSSL_cleanse(key.data(), key.size());
        key.clear();
        return false;
    }
    key.resize(kKeyBytes);
    return true;
}

// The user's key, made when create and there is none.
bool LoadKey(bool create, std::vector<uint8_t>& key)
{
    const std::string path = KeyFilePath();
    if (ReadKey(path, key))
        return true;
    // A key file of the wrong length also gets here. It is not replaced: the rename below fails,
    // the last ReadKey fails again, and the caller gets false.
    if (!create || !MakeFolders(DataFolder()))
        return false;
    std::vector<uint8_t> fresh(kKeyBytes);
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return false;
    fs::FileSystem& f = fs::Current();
    std::string temp = DataFolder() + "/.dataprotect-XXXXXX";
    const int fd = f.MakeTemp(temp);
    if (fd < 0)
        return false;
    // The content must be complete and flushed before the rename gives it the key's name.
    const bool written = f.Write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                         f.Flush(fd) == 0;
    // Kept out of the condition above, so that the descriptor is closed even when writing failed.
    const bool closed = f.Close(fd) == 0;
    OPENSSL_cleanse(fresh.data(), fresh.size());
    // Never over a key that exists: sealed values would be lost with it.
    const bool placed = written && closed && f.RenameNoReplace(temp.c_str(), path.c_str()) == 0;
    if (!placed)
        (void)f.Remove(temp.c_str());  // clean-up of a temporary that never became the key; ReadKey below answers
    return ReadKey(path, key);
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    // Four characters for each three bytes begun, plus the zero EVP_EncodeBlock appends: 28 bytes
    // need 41, of which 40 are kept.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

bool FromBase64(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    // Room for the padding too: 40 characters decode to 30 bytes, and two '=' at the end bring
    // that down to 28.
    bytes.assign(text.size() / 4 * 3, 0);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    size_t size = static_cast<size_t>(n);
    // EVP_DecodeBlock counts the padding's bytes too.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i)
        --size;
    bytes.resize(size);
    return true;
}

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

std::string KeyFilePath()
{
    return DataFolder() + "/dataprotect.key";
}

bool IsProtected(const std::string& text)
{
    return text.rfind(kSealedPrefix, 0) == 0;
}

bool Protect(const std::string& clear, const std::string& purpose, std::string& sealed)
{
    std::vector<uint8_t> key;
    if (!LoadKey(true, key))
        return false;
    std::vector<uint8_t> out(kNonceBytes + clear.size() + kTagBytes);
    // GCM must not use a nonce twice under one key, so each seal draws a new one; equal secrets
    // therefore give different sealed texts.
    bool ok = RAND_bytes(out.data(), static_cast<int>(kNonceBytes)) == 1;
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // From here a failed step skips the rest through ok instead of returning, so the key is still
    // wiped below.
    ok = ok && ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1;
    // With no output buffer the purpose is authenticated but not enciphered; it has to go in
    // before the text.
    ok = ok && EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(purpose.data()),
                                 static_cast<int>(purpose.size())) == 1;
    ok = ok && EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &len,
                                 reinterpret_cast<const unsigned char*>(clear.data()),
                                 static_cast<int>(clear.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + len, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                                   out.data() + kNonceBytes + clear.size()) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
        return false;
    sealed = kSealedPrefix + Base64(out);
    return true;
}

bool Unprotect(const std::string& sealed, const std::string& purpose, std::string& clear)
{
    if (!IsProtected(sealed))
        return false;
    std::vector<uint8_t> in;
    // Nonce and tag alone, 28 bytes, are a sealed empty secret; anything shorter would make
    // textBytes wrap around.
    if (!FromBase64(sealed.substr(std::strlen(kSealedPrefix)), in) || in.size() < kNonceBytes + kTagBytes)
        return false;
    std::vector<uint8_t> key;
    // No key is made here, since a new one could not open an existing seal.
    if (!LoadKey(false, key))
        return false;
    const size_t textBytes = in.size() - kNonceBytes - kTagBytes;
    std::string out(textBytes, '\0');
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), in.data()) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(purpose.data()),
                                 static_cast<int>(purpose.size())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                                 in.data() + kNonceBytes, static_cast<int>(textBytes)) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                                   in.data() + kNonceBytes + textBytes) == 1;
    // Only this step checks the tag. Until it succeeds the deciphered text is unverified, so a
    // failure wipes it and leaves clear untouched.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    clear = std::move(out);
    return true;
}

}  // namespace platform::dataprotect
