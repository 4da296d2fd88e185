/*
 * Converts one file to PDF by running LibreOffice as a separate program. Convert builds the
 * command line from the Job, lets platform::office run it under the time limit, and then looks for
 * the PDF in the output folder. The remaining calls hand on the profile, its settings and file
 * URLs from platform::office.
 */
#include "adapters/docview/office.h"

#include "base/sdlogger.h"
#include "adapters/docview/docviewkit.h"
#include "adapters/docview/kit.h"
#include "platform/fs/fs.h"
#include "platform/office/officestart.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

namespace docview::office {

namespace {

// Named destinations for bookmarks, and the tagged PDF whose artifacts
// mark headers and footers.
constexpr const char kPdfOptions[] =
    "{\"ExportBookmarksToPDFDestination\":{\"type\":\"boolean\",\"value\":\"true\"},"
    "\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}";

// Calc alone has its own export; HTML and both text imports load as Writer documents.
const char* ExportFilter(Import import)
{
    return import == Import::Calc ? "calc_pdf_Export" : "writer_pdf_Export";
}

// Null for Writer and Calc, so Convert passes no --infilter and LibreOffice detects the format
// itself. Text must name its filter, because the character set travels in it.
const char* InputFilter(Import import)
{
    switch (import) {
    case Import::Html: return "HTML (StarWriter)";
    case Import::TextUtf8: return "Text (encoded):UTF8,CRLF,,,";
    case Import::TextWindows: return "Text (encoded):MS_1252,CRLF,,,";
    default: return nullptr;
    }
}

// The one PDF LibreOffice wrote into the folder.
std::string FindPdf(const std::string& folder)
{
    std::vector<std::string> names;
    if (platform::fs::Current().ListFolder(folder.c_str(), names) != 0)
        return {};
    for (const std::string& name : names) {
        // A file named just .pdf, an empty file or a folder does not count. The first match is
        // returned, so the folder must hold no PDF from before.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
            struct stat st {};
            const std::string path = folder + "/" + name;
            if (platform::fs::Current().Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                return path;
        }
    }
    return {};
}

}  // namespace

std::string FileUrl(const std::string& path)
{
    return platform::office::FileUrl(path);
}

int PrepareProfile(const std::string& folder)
{
    return platform::office::PrepareProfile(folder);
}

uint32_t Convert(const Job& job, std::string* pdf)
{
    std::vector<std::string> args = platform::office::StartArguments(job.program, job.profile);
    if (const char* filter = InputFilter(job.import))
        args.push_back(std::string("--infilter=") + filter);
    args.push_back("--convert-to");
    args.push_back(std::string("pdf:") + ExportFilter(job.import) + ":" + kPdfOptions);
    args.push_back("--outdir");
    args.push_back(job.outdir);
    args.push_back(job.input);

    const platform::office::RunResult run =
        platform::office::Run(args, platform::office::StartOptions(), job.limit);
    // Checked in this order because the exit status says something only when the program started
    // and ended by itself.
    if (run.startError != 0) {
        SDLogPPErrorF("The kit cannot start %s: %s", job.program.c_str(), std::strerror(run.startError));
        return kKitFilterLoadFailed;
    }
    if (run.timedOut) {
        SDLogPPErrorF("LibreOffice did not convert '%s' within %lld ms", job.input.c_str(),
                      static_cast<long long>(job.limit.count()));
        return kKitTimedOut;
    }
    const int status = run.status;
    const std::string& said = run.said;
    const std::string written = FindPdf(job.outdir);
    // Exit code 0 is not enough: without a PDF in the folder this still fails, as does a program
    // ended by a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || written.empty()) {
        SDLogPPErrorF("LibreOffice did not convert '%s' (status %d): %s", job.input.c_str(), status, said.c_str());
        return kKitFilterLoadFailed;
    }
    *pdf = written;
    return kKitOk;
}

}  // namespace docview::office

namespace docview {

const char* OfficeProfileSettings()
{
    return platform::office::ProfileSettings();
}

}  // namespace docview
