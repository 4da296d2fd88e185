#include "util/xfilename.h"

#include "util/nativepath.h"
#include "util/pathfs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <vector>

namespace {

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters and digits of the ANSI page (the Windows-1252 letters included).
bool IsAlnumAnsi(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0) {
        return true;
    }
    if (c >= 0xC0) {
        return c != 0xD7 && c != 0xF7;
    }
    switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
        return true;
    default:
        return false;
    }
}

// The C run time's path split (without drive): directory up to the last
// separator, extension from the last dot of the final piece, title between.
void SplitPlain(std::string_view path, std::string& dir, std::string& title, std::string& ext) {
    size_t slash = path.find_last_of("\\/");
    size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    dir = std::string(path.substr(0, nameStart));
    std::string_view name = path.substr(nameStart);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        title = std::string(name);
        ext.clear();
    } else {
        title = std::string(name.substr(0, dot));
        ext = std::string(name.substr(dot));
    }
}

bool HasDoubledSeparator(const std::string& text) {
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == text[i - 1] && IsSep(text[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool CollapseDoubleBackslashes(std::string& text) {
    if (text.size() <= 2) {
        return false;
    }
    std::string out = text.substr(0, 2);
    for (size_t i = 2; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            out += '/';
            ++i;
        } else {
            out += text[i];
        }
    }
    bool changed = out.size() != text.size();
    text = std::move(out);
    return changed;
}

// ---- XBaseFileName ---------------------------------------------------------

XBaseFileName::XBaseFileName(std::string_view path) {
    SetPath(path);
}

const char* XBaseFileName::GetClassName() const {
    return "XBaseFileName";
}

void XBaseFileName::SetFolder(std::string_view path) {
    m_fullPath = std::string(path);
    CollapseDoubleBackslashes(m_fullPath);
    std::string rest;
    SplitRoot(m_root, rest);
    m_directory = rest;
    m_rebuild = true;
}

void XBaseFileName::SetRoot(std::string_view text) {
    m_root = std::string(text);
    m_rebuild = true;
}

bool XBaseFileName::IsValidRoot() const {
    return true;
}

void XBaseFileName::SplitRoot(std::string& /*root*/, std::string& rest) const {
    rest = m_fullPath;
}

void XBaseFileName::Split() {
    std::string rest;
    SplitRoot(m_root, rest);
    SplitPlain(rest, m_directory, m_title, m_extension);
    if (m_directory.size() > 1 && IsSep(m_directory.back()) && m_directory != "\\\\") {
        m_directory.pop_back();
    }
}

void XBaseFileName::SetPath(std::string_view path) {
    m_fullPath = std::string(path);
    if (m_fullPath.empty()) {
        m_directory.clear();
        m_title.clear();
        m_extension.clear();
        return;
    }
    Split();
}

void XBaseFileName::SetDirectory(std::string_view directory) {
    m_directory = std::string(directory);
    m_rebuild = true;
}

void XBaseFileName::SetTitle(std::string_view title) {
    m_title = std::string(title);
    m_rebuild = true;
}

void XBaseFileName::SetExtension(std::string_view extension) {
    if (extension.empty()) {
        return;
    }
    m_extension = extension[0] == '.' ? std::string(extension) : "." + std::string(extension);
    m_rebuild = true;
}

void XBaseFileName::SetFileName(std::string_view name) {
    std::string dir;
    SplitPlain(name, dir, m_title, m_extension);
    m_rebuild = true;
}

char XBaseFileName::Separator() const {
    auto slashesOnly = [](const std::string& s) {
        return s.find('/') != std::string::npos && s.find('\\') == std::string::npos;
    };
    if (m_rebuild) {
        return slashesOnly(m_root + m_directory) ? '/' : '\\';
    }
    return slashesOnly(m_fullPath) ? '/' : '\\';
}

void XBaseFileName::AppendPath(std::string_view relative) {
    Rebuild();
    if (relative.empty()) {
        return;
    }
    const char sep = Separator();
    std::string d = GetRelativePath();
    if (IsSep(relative[0])) {
        relative.remove_prefix(1);
    }
    if (!IsRootDirectory() && !(d.empty() && m_root.empty())) {
        d += sep;
    }
    std::string path = m_root + d + std::string(relative);
    SetPath(path);
    m_rebuild = true;
}

void XBaseFileName::SetToModulePath() {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    SetPath(n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string());
}

void XBaseFileName::Clear() {
    m_fullPath.clear();
    m_root.clear();
    m_directory.clear();
    m_title.clear();
    m_extension.clear();
    m_rebuild = false;
}

void XBaseFileName::Rebuild() const {
    if (!m_rebuild) {
        return;
    }
    m_fullPath = m_root + GetRelativePath();
    CollapseDoubleBackslashes(m_fullPath);
    m_rebuild = false;
}

const std::string& XBaseFileName::GetFullPath() const {
    Rebuild();
    return m_fullPath;
}

std::string XBaseFileName::GetDirectory() const {
    CollapseDoubleBackslashes(m_directory);
    return m_directory;
}

std::string XBaseFileName::GetFolder() const {
    std::string folder = m_root + m_directory;
    CollapseDoubleBackslashes(folder);
    return folder;
}

std::string XBaseFileName::GetRelativePath() const {
    CollapseDoubleBackslashes(m_directory);
    std::string out = m_directory;
    if (m_title.empty()) {
        return out;
    }
    if (!out.empty() && !IsSep(out.back())) {
        out += Separator();
    }
    return out + m_title + m_extension;
}

std::string XBaseFileName::GetPathWithoutExtension() const {
    Rebuild();
    std::string out = m_root + m_directory;
    if (!m_directory.empty() && !IsSep(m_directory.back())) {
        out += Separator();
    }
    return out + m_title;
}

std::string XBaseFileName::GetComponent(int n) const {
    std::string rel = GetRelativePath();
    size_t pos = !rel.empty() && IsSep(rel[0]) ? 1 : 0;
    std::vector<std::string> pieces;
    for (;;) {
        size_t sep = rel.find_first_of("\\/", pos);
        if (sep == std::string::npos) {
            pieces.push_back(rel.substr(pos));
            break;
        }
        pieces.push_back(rel.substr(pos, sep - pos));
        pos = sep + 1;
    }
    if (n < 0) {
        n = 0;
    }
    size_t index = static_cast<size_t>(n) < pieces.size() ? static_cast<size_t>(n) : pieces.size() - 1;
    return pieces[index];
}

int XBaseFileName::GetDepth() const {
    std::string rel = GetRelativePath();
    if (rel.empty() || (rel.size() == 1 && IsSep(rel[0]))) {
        return 0;
    }
    int depth = 1;
    for (size_t i = 1; i < rel.size(); ++i) {
        if (IsSep(rel[i])) {
            ++depth;
        }
    }
    return depth;
}

bool XBaseFileName::IsRelative() const {
    return m_directory.empty() || !IsSep(m_directory[0]);
}

bool XBaseFileName::IsRootDirectory() const {
    return !IsRelative() && m_directory.size() == 1 && m_title.empty();
}

bool XBaseFileName::IsValid() const {
    std::string rel = GetRelativePath();
    return (!m_root.empty() || !rel.empty()) && !HasDoubledSeparator(rel) && IsValidRoot();
}

bool XBaseFileName::IsValidUNC() const {
    XUNCFileName unc(GetFullPath());
    return unc.IsValid();
}

bool XBaseFileName::IsUNCShareRoot() const {
    return IsValidUNC() && m_directory.empty();
}

bool XBaseFileName::Exists() const {
    struct stat st;
    return pathfs::Stat(StoredPath(GetFullPath()), &st) == 0;
}

bool XBaseFileName::ClearReadOnly() const {
    const pathfs::FilePath path{StoredPath(GetFullPath())};
    struct stat st;
    if (pathfs::Stat(path, &st) != 0) {
        return false;
    }
    return pathfs::ChangeMode(path, (st.st_mode & 07777) | S_IWUSR) == 0;
}

// ---- XDOSFileName ----------------------------------------------------------

XDOSFileName::XDOSFileName(std::string_view path) {
    SetPath(path);
}

const char* XDOSFileName::GetClassName() const {
    return "XDOSFileName";
}

void XDOSFileName::SetRoot(std::string_view text) {
    XBaseFileName::SetRoot(text);
    if (m_root.size() == 1) {
        m_root += ':';
    } else if (m_root.size() > 2) {
        m_root.resize(2);
    }
}

bool XDOSFileName::IsValidRoot() const {
    return m_root.size() == 2 && IsLetter(m_root[0]) && m_root[1] == ':';
}

void XDOSFileName::SplitRoot(std::string& root, std::string& rest) const {
    if (m_fullPath.size() > 1 && m_fullPath[1] == ':') {
        root = m_fullPath.substr(0, 2);
        rest = m_fullPath.substr(2);
    } else {
        rest = m_fullPath;
    }
}

// ---- XUNCFileName ----------------------------------------------------------

XUNCFileName::XUNCFileName(std::string_view path) {
    SetPath(path);
}

const char* XUNCFileName::GetClassName() const {
    return "XUNCFileName";
}

bool XUNCFileName::IsValidRoot() const {
    if (m_root.size() < 5 || m_root[0] != '\\' || m_root[1] != '\\') {
        return false;
    }
    size_t last = m_root.rfind('\\');
    return last >= 3 && last != m_root.size() - 1 && m_root.find(':') == std::string::npos;
}

void XUNCFileName::SplitRoot(std::string& root, std::string& rest) const {
    const std::string& p = m_fullPath;
    root.clear();
    if (p.size() < 5 || p[0] != '\\' || p[1] != '\\') {
        rest = p;
        return;
    }
    root = "\\\\";
    std::string r = p.substr(2);
    size_t i = r.find('\\');
    if (i == std::string::npos || i == r.size() - 1) {
        root = p;
        rest.clear();
        return;
    }
    root += r.substr(0, i + 1);
    r = r.substr(i + 1);
    size_t j = r.find('\\');
    if (j == std::string::npos) {
        root = p;
        rest.clear();
        return;
    }
    root += r.substr(0, j);
    rest = r.substr(j);
}

// ---- XFileName -------------------------------------------------------------

XFileName::XFileName(std::string_view path) {
    SetPath(path);
}

const char* XFileName::GetClassName() const {
    return "XFileName";
}

void XFileName::SetRoot(std::string_view text) {
    XDOSFileName::SetRoot(text);
    if (!XDOSFileName::IsValidRoot()) {
        XBaseFileName::SetRoot(text);
    }
}

bool XFileName::IsValidRoot() const {
    return XDOSFileName::IsValidRoot() || XUNCFileName::IsValidRoot();
}

void XFileName::SplitRoot(std::string& root, std::string& rest) const {
    // The drive parse when it is valid; the rest is taken as it stands, so
    // that a trailing separator of a folder is dropped the same way as in
    // the share parse.
    XDOSFileName dos(m_fullPath);
    if (dos.IsValid()) {
        root = dos.GetRoot();
        rest = m_fullPath.substr(root.size());
        return;
    }
    XUNCFileName unc(m_fullPath);
    root = unc.GetRoot();
    rest = root.size() <= m_fullPath.size() ? m_fullPath.substr(root.size()) : std::string();
}

// ---- text routines ---------------------------------------------------------

void AddTrailingBackslash(std::string& text) {
    if (text.empty() || text.back() != '\\') {
        text += '\\';
    }
}

size_t GetWordLength(std::string_view text, size_t end, size_t start) {
    if (end > text.size()) {
        end = text.size();
    }
    size_t i = start;
    if (i + 1 < end && text[i] == '$' && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0) {
        ++i;
    }
    while (i < end) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            break;
        }
        if (IsAlnumAnsi(c) || (i + 1 < end && IsAlnumAnsi(text[i + 1]))) {
            ++i;
            continue;
        }
        break;
    }
    return i > start ? i - start : 0;
}

std::string GetLine(std::string_view text, int n) {
    if (n < 0) {
        return {};
    }
    size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos) {
            return {};
        }
        pos = lf + 1;
    }
    size_t lf = text.find('\n', pos);
    return std::string(text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
}

void AppendInteger(long long n, std::string& text) {
    text += std::to_string(n);
}

void CollapseWhitespace(std::string& text) {
    std::string out;
    bool pendingBlank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) {
            out += ' ';
            pendingBlank = false;
        }
        out += c;
    }
    text = std::move(out);
}

const std::string& GetInvalidFileNameChars() {
    static const std::string chars = [] {
        std::string s = ":?*/\\\"<>|";
        for (char c : {'\x08', '\x10', '\x11', '\x12', '\x14', '\x15', '\x16', '\x17', '\x18', '\x19'}) {
            s += c;
        }
        return s;
    }();
    return chars;
}

void ReplaceInvalidFileNameChars(std::string& text, char replacement) {
    const std::string& invalid = GetInvalidFileNameChars();
    for (char& c : text) {
        if (invalid.find(c) != std::string::npos) {
            c = replacement;
        }
    }
}
