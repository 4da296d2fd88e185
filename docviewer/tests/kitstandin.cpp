/*
 * Implements the kit's C entry points over one shared script, call record and open-document count,
 * which Reset replaces together. Control runs from opening a document, through its options, to
 * opening, running and closing an export, then closing the document. An export keeps a plain
 * pointer to its document, so the document must stay open until EXRunExport has returned.
 */
#include "kitstandin.h"

#include "docviewer/vterrors.h"
#include "adapters/docview/docviewkit.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/stat.h>

struct DADocument {
    std::string path;
    uint32_t charSet = kDACharSetGuess;
};

struct EXExport {
    DADocument* document;
    uint32_t format;
    std::string path;
};

namespace kitstandin {
namespace {

SScript g_script;
std::vector<std::string> g_calls;
int g_open = 0;

// Leaves *code alone unless the names match; an empty failCall matches no call, so every call then
// takes its normal path.
bool Fails(const char* call, uint32_t* code)
{
    if (g_script.failCall != call)
        return false;
    *code = g_script.failCode;
    return true;
}

}  // namespace

// Handles still open are not freed here, and closing one afterwards would take the count to -1.
void Reset(const SScript& script)
{
    g_script = script;
    g_calls.clear();
    g_open = 0;
}

const std::vector<std::string>& Calls()
{
    return g_calls;
}

int OpenDocuments()
{
    return g_open;
}

}  // namespace kitstandin

using namespace kitstandin;

extern "C" {

uint32_t DAInit()
{
    return kKitOk;
}

uint32_t DADeInit()
{
    return kKitOk;
}

uint32_t DAOpenDocument(DAHandle* document, uint32_t specType, const char* path, uint32_t flags)
{
    // Recorded before the scripted failure is tested, so a failed open still shows in Calls() but
    // adds nothing to the count.
    g_calls.push_back(std::string("DAOpenDocument ") + path);
    uint32_t code = 0;
    if (Fails("DAOpenDocument", &code))
        return code;
    struct stat st {};
    if (specType != kDASpecAnsiPath || flags != 0 || ::stat(path, &st) != 0)
        return kKitFileOpenFailed;
    *document = new DADocument{path};
    ++g_open;
    return kKitOk;
}

uint32_t DASetOption(DAHandle document, uint32_t optionId, const void* value, uint32_t size)
{
    if (!document || size != 4)
        return kKitBadParameter;
    // Copied bytewise, so value need not be aligned for a uint32_t.
    uint32_t v = 0;
    std::memcpy(&v, value, 4);
    g_calls.push_back("DASetOption " + std::to_string(optionId) + "=" + std::to_string(v));
    if (optionId == kDAOptionInputCharSet)
        document->charSet = v;
    return kKitOk;
}

uint32_t DACloseDocument(DAHandle document)
{
    g_calls.push_back("DACloseDocument");
    delete document;
    --g_open;
    return kKitOk;
}

uint32_t DAGetErrorString(uint32_t code, char* buffer, uint32_t size)
{
    const std::string text = GetViewerTechErrorTitle(code);
    // A title longer than size - 1 characters is cut and still terminated; size 0 leaves the
    // buffer untouched.
    if (size)
        std::snprintf(buffer, size, "%s", text.c_str());
    return kKitOk;
}

uint32_t EXOpenExport(DAHandle document, uint32_t outputFormat, uint32_t specType, const char* outputPath,
                      uint32_t flags, uint32_t reserved, EXCallback callback, void* callbackData,
                      EXHandle* exportHandle)
{
    g_calls.push_back("EXOpenExport " + std::to_string(outputFormat) + " " + outputPath);
    uint32_t code = 0;
    if (Fails("EXOpenExport", &code))
        return code;
    if (!document || specType != kDASpecAnsiPath || flags || reserved || callback || callbackData)
        return kKitBadParameter;
    *exportHandle = new EXExport{document, outputFormat, outputPath};
    return kKitOk;
}

uint32_t EXRunExport(EXHandle exportHandle)
{
    g_calls.push_back("EXRunExport");
    // The output is created before the scripted failure is tested, so that a failed run can leave
    // its fragment behind.
    std::ofstream out(exportHandle->path, std::ios::binary | std::ios::trunc);
    if (!out)
        return kKitFileCreateFailed;
    uint32_t code = 0;
    if (Fails("EXRunExport", &code)) {
        out << "<partial";  // a failed run may leave part of a file
        return code;
    }
    if (exportHandle->format == kEXFormatPageXml) {
        out << g_script.pageXml;
    } else {
        // A character set without its own entry gets the kDACharSetGuess text; if that is absent
        // too, operator[] adds an empty entry and nothing is written.
        const auto it = g_script.wordXml.find(exportHandle->document->charSet);
        out << (it != g_script.wordXml.end() ? it->second : g_script.wordXml[kDACharSetGuess]);
    }
    return out ? kKitOk : kKitFileWriteFailed;
}

uint32_t EXCloseExport(EXHandle exportHandle)
{
    g_calls.push_back("EXCloseExport");
    // Freed before the scripted failure is tested, so the handle is gone even when an error code
    // comes back.
    delete exportHandle;
    uint32_t code = 0;
    if (Fails("EXCloseExport", &code))
        return code;
    return kKitOk;
}

}  // extern "C"
