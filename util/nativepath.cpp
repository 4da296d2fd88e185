#include "util/nativepath.h"

#include "base/lascii.h"
#include "platform/codepage/codepage.h"
#include "platform/fs/fs.h"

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

// The names of a folder ("" is the current one); false when it cannot be
// read.
bool ListNames(const std::string& folder, std::vector<std::string>& names) {
    return platform::fs::Current().ListFolder(folder.empty() ? "." : folder.c_str(), names) == 0;
}

// The entry of folder whose name matches name but for case; empty if none.
std::string ReadCaseInsensitive(const std::string& folder, const std::string& name) {
    std::vector<std::string> names;
    if (!ListNames(folder, names)) {
        return {};
    }
    const std::string key = CaseKey(name);
    std::string best;
    for (const std::string& candidate : names) {
        if (CaseKey(candidate) == key && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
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

// The text of a stored path with NativePath's conversions: Windows-1252
// to UTF-8 unless it is UTF-8 already, backslashes to slashes.
std::string NativeText(std::string_view storedPath) {
    std::string text = IsValidUtf8(storedPath)
                           ? std::string(storedPath)
                           : codepage::ToUtf8(codepage::CodePage::Ansi1252, storedPath);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// folder joined with name by one separator.
std::string JoinNative(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    out += name;
    return out;
}

std::string WithoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return std::string(path);
}

}  // namespace

// Per folder (native, without a trailing separator but "/"), the names by
// casing key, each key's names in byte order.
struct NativePathListingCache::Listings {
    using Names = std::unordered_map<std::string, std::set<std::string>>;
    std::unordered_map<std::string, Names> folders;

    // The kept listing of folder, read when not kept yet; none when the
    // folder cannot be read (it may be made later).
    Names* Get(const std::string& folder) {
        auto found = folders.find(folder);
        if (found != folders.end()) {
            return &found->second;
        }
        std::vector<std::string> entries;
        if (!ListNames(folder, entries)) {
            return nullptr;
        }
        Names names;
        for (std::string& entry : entries) {
            std::string key = CaseKey(entry);
            names[std::move(key)].insert(std::move(entry));
        }
        return &folders.emplace(folder, std::move(names)).first->second;
    }

    // The kept listing of the folder of nativePath, with the name in it;
    // null when no listing of that folder is kept.
    Names* KeptFolderOf(std::string_view nativePath, std::string& name) {
        std::string folder;
        if (!SplitNative(nativePath, folder, name)) {
            return nullptr;
        }
        const auto found = folders.find(folder);
        return found == folders.end() ? nullptr : &found->second;
    }
};

NativePathListingCache::NativePathListingCache(const NativePath& folder, bool madeEmpty)
    : m_folder(WithoutTrailingSeparators(folder.native())), m_madeEmpty(madeEmpty), m_listings(std::make_unique<Listings>()) {
    if (m_madeEmpty) {
        m_listings->folders.emplace(m_folder, Listings::Names());
    }
}

NativePathListingCache::NativePathListingCache(const StoredPath& folder, bool madeEmpty)
    : NativePathListingCache(NativePath(folder), madeEmpty)
{
}

NativePathListingCache::~NativePathListingCache() = default;

std::string NativePathListingCache::Resolve(std::string_view storedRelative, bool* known) {
    const std::string text = NativeText(storedRelative);
    std::string out = m_folder;
    bool resolving = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos) {
            slash = text.size();
        }
        const std::string_view name(text.data() + start, slash - start);
        start = slash + 1;
        if (name.empty() || name == ".") {
            continue;
        }
        if (resolving && name != "..") {
            if (Listings::Names* listing = m_listings->Get(out)) {
                const auto found = listing->find(CaseKey(name));
                if (found != listing->end() && !found->second.empty()) {
                    const auto exact = found->second.find(std::string(name));
                    out = JoinNative(out, exact != found->second.end() ? *exact : *found->second.begin());
                    continue;
                }
            }
        }
        resolving = false;
        out = JoinNative(out, name);
    }
    if (!text.empty() && text.back() == '/' && out.back() != '/') {
        out += '/';
    }
    if (known != nullptr) {
        *known = resolving;
    }
    return out;
}

void NativePathListingCache::NoteAdded(std::string_view nativePath, bool madeFolder) {
    std::string name;
    if (Listings::Names* listing = m_listings->KeptFolderOf(nativePath, name)) {
        (*listing)[CaseKey(name)].insert(name);
    }
    if (madeFolder) {
        m_listings->folders.emplace(WithoutTrailingSeparators(nativePath), Listings::Names());
    }
}

void NativePathListingCache::NoteRemoved(std::string_view nativePath) {
    std::string name;
    if (Listings::Names* listing = m_listings->KeptFolderOf(nativePath, name)) {
        const auto key = listing->find(CaseKey(name));
        if (key != listing->end()) {
            key->second.erase(name);
        }
    }
    m_listings->folders.erase(WithoutTrailingSeparators(nativePath));
}

void NativePathListingCache::Forget() {
    m_listings->folders.clear();
    m_madeEmpty = false;
}

bool IsValidUtf8(std::string_view bytes) {
    return codepage::IsWellFormedUtf8(bytes);
}

namespace {

// The names of text (native text, '/'-separated) resolved one by one below
// out (native; "" the current folder): each is kept when it exists as
// written, else the folder's entry that differs only in case; once a name is
// not found the rest is kept as written.
std::string ResolveNames(std::string out, const std::string& text) {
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
    bool resolving = true;
    for (const std::string& name : names) {
        const std::string folder = out;
        if (!out.empty() && out.back() != '/') {
            out += '/';
        }
        if (resolving && name != "." && name != ".." && !Exists(out + name)) {
            std::string found = ReadCaseInsensitive(folder, name);
            if (!found.empty()) {
                out += found;
                continue;
            }
            resolving = false;
        }
        out += name;
    }
    return out;
}

std::string NativeForm(std::string_view storedPath) {
    if (storedPath.empty()) {
        return {};
    }
    std::string text = NativeText(storedPath);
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
    std::string out = ResolveNames(absolute ? "/" : "", text);
    if (trailing && !out.empty() && out.back() != '/') {
        out += '/';
    }
    if (out.empty()) {
        return absolute ? "/" : ".";
    }
    return out;
}

}  // namespace

NativePath::NativePath(const StoredPath& stored) : m_native(NativeForm(stored.text())) {}

NativePath NativePath::Below(std::string_view storedRelative) const {
    std::string text = NativeText(storedRelative);
    const size_t first = text.find_first_not_of('/');
    if (first == std::string::npos) {
        return *this;
    }
    text.erase(0, first);
    const bool trailing = text.back() == '/';
    // The common case, as for a whole path: the name exists as written.
    std::string joined = Child(text).native();
    if (text.find("//") == std::string::npos && Exists(joined)) {
        return FromNative(std::move(joined));
    }
    std::string out = ResolveNames(m_native, text);
    if (trailing && out.back() != '/') {
        out += '/';
    }
    return FromNative(std::move(out));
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

bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}
