// The DTD catalog of the XML documents (see xmlcatalog.h).
#include "util/xmlcatalog.h"

#include "base/lascii.h"
#include "base/lfiletest.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace {

// The file name of a system id: after the last slash or backslash, with
// %XX escapes undone (libxml2 escapes the URIs it builds).
std::optional<std::string> DefinitionName(std::string_view systemId)
{
    // Both separators count, because a system id may be a URL or a Windows path; an id without one
    // is taken whole.
    const size_t cut = systemId.find_last_of("/\\");
    std::string name(cut == std::string_view::npos ? systemId : systemId.substr(cut + 1));
    if (name.find('%') != std::string::npos) {
        // Unescaping comes after the cut, so an escaped separator can bring a slash back into the
        // name: "a%2Fb.dtd" becomes "a/b.dtd", which the next check refuses.
        char* raw = xmlURIUnescapeString(name.c_str(), static_cast<int>(name.size()), nullptr);
        if (!raw)
            return std::nullopt;
        name = raw;
        xmlFree(raw);
    }
    // The explicit length 3 makes the NUL part of the set; a plain literal would end before it.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    if (!QVFC::AsciiEndsWithNoCase(name, ".dtd") && !QVFC::AsciiEndsWithNoCase(name, ".ent") &&
        !QVFC::AsciiEndsWithNoCase(name, ".mod"))
        return std::nullopt;
    return name;
}

xmlParserInputPtr CatalogLoader(const char* url, const char* /*publicId*/, xmlParserCtxtPtr ctxt)
{
    if (!url)
        return nullptr;
    const std::optional<std::string> path = XMLResolveDefinitionFile(url);
    if (!path)
        return nullptr;
    return xmlNewInputFromFile(ctxt, path->c_str());
}

}  // namespace

std::string XMLProgramFolder()
{
    if (const char* dir = std::getenv("QUOVELLA_XML_DIR"); dir && *dir) {
        std::string folder(dir);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }
    std::string exe(4096, '\0');
    // readlink() neither terminates the text nor reports truncation, so a result that fills the
    // whole buffer counts as cut off and the relative folder "xml" is used instead.
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0 || static_cast<size_t>(n) >= exe.size())
        return "xml";
    exe.resize(static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    const std::string programFolder = slash == std::string::npos ? "." : exe.substr(0, slash);
    const std::string upper = programFolder + "/XML";
    const std::string lower = programFolder + "/xml";
    // The capital folder is taken only where it exists and the lower-case one does not; when
    // neither exists, the lower-case path is returned.
    return !QVFC::FolderExists(lower) && QVFC::FolderExists(upper) ? upper : lower;
}

std::string XMLUserFolder()
{
    const std::string base = XdgUserFolder("XDG_DATA_HOME", ".local/share");
    return base.empty() ? std::string() : base + "/quovella/xml";
}

std::optional<std::string> XMLResolveDefinitionFile(std::string_view systemId)
{
    const std::optional<std::string> name = DefinitionName(systemId);
    if (!name)
        return std::nullopt;
    // The user's folder comes first, so a definition there hides the program's own of the same
    // name.
    for (const std::string& folder : {XMLUserFolder(), XMLProgramFolder()}) {
        // Without a folder there is nothing to look in (not the root).
        if (folder.empty())
            continue;
        // The name is found case-insensitively when the exact one is missing.
        NativePath candidate = NativePath::FromNative(folder).Below(*name);
        if (QVFC::FileExists(candidate.native()))
            return candidate.native();
    }
    return std::nullopt;
}

void XMLInstallCatalog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The library is set up before its loader is replaced; callers that arrive meanwhile wait
        // in call_once until both steps are done.
        xmlInitParser();
        xmlSetExternalEntityLoader(CatalogLoader);
    });
}

int XMLPlaceDefinitionBeside(const std::string& documentPath, const std::string& name, bool& made)
{
    made = false;
    const std::optional<std::string> definition = XMLResolveDefinitionFile(name);
    if (!definition)
        return ENOENT;
    const size_t slash = documentPath.find_last_of('/');
    // The slash is kept: "/docs/a.xml" with "x.dtd" gives "/docs/x.dtd". A path without a slash
    // gives the bare name, relative to the current folder.
    const std::string target = (slash == std::string::npos ? std::string() : documentPath.substr(0, slash + 1)) + name;
    const int e = XFileSys::CopyFileExclusive(*definition, target);
    // A file already there counts as success, but made stays false, so the caller can tell its own
    // copy from one it found.
    if (e == EEXIST)
        return 0;
    made = e == 0;
    return e;
}
