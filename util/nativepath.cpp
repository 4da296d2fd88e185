#include "util/nativepath.h"

#include "foundation/lascii.h"
#include "platform/codepage/codepage.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <unordered_map>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The casing key of a UTF-8 name: Windows-1252 upper case when the name
// fits the page, else ASCII upper case of the bytes.
std::string CaseKey(std::string_view utf8) {
    bool lossy = false;
    std::string ansi = codepage::FromUtf8(codepage::CodePage::Ansi1252, utf8, &lossy);
    if (!lossy) {
        return codepage::AnsiUpper(ansi);
    }
    return "\x01" + QVFC::ToAsciiUpper(std::string(utf8));  // never equal to a key of the other kind
}

// The entry of folder whose name matches name but for case; empty if none.
std::string ReadCaseInsensitive(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    const std::string key = CaseKey(name);
    std::string best;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..") {
            continue;
        }
        if (CaseKey(candidate) == key && (best.empty() || candidate < best)) {
            best = std::string(candidate);
        }
    }
    closedir(dir);
    return best;
}

// The folder path and the name of a native path (trailing separators
// dropped); false when there is no name.
bool SplitNative(std::string_view path, std::string& folder, std::string& name) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        folder.clear();
        name = std::string(path);
    } else {
        folder = slash == 0 ? "/" : std::string(path.substr(0, slash));
        name = std::string(path.substr(slash + 1));
    }
    return !name.empty() && name != "." && name != "..";
}

// The listings of the cache that lives on this thread.
thread_local NativePathListingCache::Listings* t_listings = nullptr;

}  // namespace

// Per folder (as NativePath builds it: "" for the current one, "/" for the
// root), the names by casing key, each key's names in byte order.
struct NativePathListingCache::Listings {
    std::unordered_map<std::string, std::unordered_map<std::string, std::set<std::string>>> folders;

    // The kept listing of folder, read when not kept yet; none when the
    // folder cannot be read (it may be made later).
    std::unordered_map<std::string, std::set<std::string>>* Get(const std::string& folder) {
        auto found = folders.find(folder);
        if (found != folders.end()) {
            return &found->second;
        }
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        if (dir == nullptr) {
            return nullptr;
        }
        std::unordered_map<std::string, std::set<std::string>> names;
        while (dirent* entry = readdir(dir)) {
            std::string_view candidate = entry->d_name;
            if (candidate != "." && candidate != "..") {
                names[CaseKey(candidate)].emplace(candidate);
            }
        }
        closedir(dir);
        return &folders.emplace(folder, std::move(names)).first->second;
    }
};

namespace {

std::string FindCaseInsensitive(const std::string& folder, const std::string& name) {
    if (t_listings == nullptr) {
        return ReadCaseInsensitive(folder, name);
    }
    auto* listing = t_listings->Get(folder);
    if (listing == nullptr) {
        return {};
    }
    const auto found = listing->find(CaseKey(name));
    return found == listing->end() || found->second.empty() ? std::string() : *found->second.begin();
}

}  // namespace

NativePathListingCache::NativePathListingCache()
    : m_listings(std::make_unique<Listings>()), m_previous(t_listings) {
    t_listings = m_listings.get();
}

NativePathListingCache::~NativePathListingCache() {
    t_listings = m_previous;
}

namespace {

// The kept listing of the folder of nativePath, with the name in it; null
// when no listing of that folder is kept.
std::unordered_map<std::string, std::set<std::string>>* KeptListing(
    std::unordered_map<std::string, std::unordered_map<std::string, std::set<std::string>>>* folders,
    std::string_view nativePath, std::string& name) {
    std::string folder;
    if (folders == nullptr || !SplitNative(nativePath, folder, name)) {
        return nullptr;
    }
    const auto found = folders->find(folder);
    return found == folders->end() ? nullptr : &found->second;
}

}  // namespace

void NativePathListingCache::NoteAdded(std::string_view nativePath) {
    std::string name;
    if (auto* listing = KeptListing(t_listings ? &t_listings->folders : nullptr, nativePath, name)) {
        (*listing)[CaseKey(name)].insert(name);
    }
}

void NativePathListingCache::NoteRemoved(std::string_view nativePath) {
    std::string name;
    if (auto* listing = KeptListing(t_listings ? &t_listings->folders : nullptr, nativePath, name)) {
        const auto key = listing->find(CaseKey(name));
        if (key != listing->end()) {
            key->second.erase(name);
        }
    }
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string NativePath(std::string_view storedPath) {
    if (storedPath.empty()) {
        return {};
    }
    std::string text = IsValidUtf8(storedPath)
                           ? std::string(storedPath)
                           : codepage::ToUtf8(codepage::CodePage::Ansi1252, storedPath);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
        text.erase(0, 2);
        if (text.empty()) {
            return "/";
        }
    }

    // The common case: the path exists as written; one look-up suffices.
    if (text.find("//") == std::string::npos && Exists(text)) {
        return text;
    }

    const bool absolute = !text.empty() && text[0] == '/';
    const bool trailing = text.size() > 1 && text.back() == '/';
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) {
            slash = text.size();
        }
        if (slash > start) {
            names.push_back(text.substr(start, slash - start));
        }
        start = slash + 1;
    }

    std::string out = absolute ? "/" : "";
    bool resolving = true;
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        const std::string folder = out;
        if (!out.empty() && out.back() != '/') {
            out += '/';
        }
        if (resolving && name != "." && name != ".." && !Exists(out + name)) {
            std::string found = FindCaseInsensitive(folder, name);
            if (!found.empty()) {
                out += found;
                continue;
            }
            resolving = false;
        }
        out += name;
    }
    if (trailing && !out.empty() && out.back() != '/') {
        out += '/';
    }
    if (out.empty()) {
        return absolute ? "/" : ".";
    }
    return out;
}

std::string StoredNameFromNative(std::string_view nativeName) {
    bool lossy = false;
    std::string ansi = codepage::FromUtf8(codepage::CodePage::Ansi1252, nativeName, &lossy);
    if (lossy || !IsValidUtf8(nativeName)) {
        return std::string(nativeName);
    }
    return ansi;
}

std::string StoredPathJoin(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    const bool backslash = folder.find('\\') != std::string_view::npos ||
                           (folder.size() == 2 && folder[1] == ':');
    std::string out(folder);
    const char last = out.back();
    if (last != '\\' && last != '/') {
        out += backslash ? '\\' : '/';
    }
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
        name.remove_prefix(1);
    }
    out += name;
    return out;
}
