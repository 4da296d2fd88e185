// The outputs that finish a transformed report: a delimited output
// appended to the user's file, an HTML report saved elsewhere with its
// pictures, and the single-file web archive of an HTML report.
#include "caselib/reports/reportengineex.h"

#include "base/sdlogger.h"
#include "util/bindata.h"
#include "util/xfile.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

const char kMhtBoundary[] = "----=_NextPart_000_0000_01C8CC72.474150A0";

// The folder part of a path: up to and including its last separator.
std::string FolderPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The picture reference of the tag at tagStart (an img tag's quoted src, or
// the text of a background url); false when it has none.
bool PictureReference(const std::string& line, size_t tagStart, bool isImg, std::string& reference) {
    if (isImg) {
        const size_t src = line.find("src=", tagStart);
        if (src == std::string::npos)
            return false;
        const size_t open = line.find('"', src + 4);
        if (open == std::string::npos)
            return false;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        reference = line.substr(open + 1, close - open - 1);
        return true;
    }
    static const std::string kUrl = "background:url(";
    const size_t from = tagStart + kUrl.size();
    const size_t close = line.find(");", from);
    if (close == std::string::npos)
        return false;
    reference = line.substr(from, close - from);
    return true;
}

}  // namespace

bool CReportEngineEx::AppendReportOutput(const std::string& destination, const std::string& source) {
    {
        XFile existing;
        if (!existing.Open(destination, kXFileReadWrite | kXFileShareExclusive)) {
            SDLogPPErrorF("Unable to open file for append - %s in CReportEngineEx::SaveCSVReport",
                          destination.c_str());
            return false;
        }
        (void)existing.Close();  // opened only to prove it can be had; the replacement below writes it
    }
    // The destination is replaced by its bytes and the source's, so that a
    // failed append leaves it as it was.
    XFile out;
    XFileSys files;
    const bool ok = out.Open(destination, kXFileModeWrite) && files.CopyFileTo(destination, out) &&
                    files.CopyFileTo(source, out) && out.Close();
    if (!ok) {
        out.Abandon();
        SDLogPPErrorF("Unable to append to file %s in CReportEngineEx::SaveCSVReport", destination.c_str());
        return false;
    }
    return true;
}

bool CReportEngineEx::HandleHTMLSaveAs(const std::string& targetHtml, std::string& imagesFolder,
                                       std::string& imagesFolder2) {
    const std::string reportFolder = GetReportFolder();
    std::string target = FolderPart(targetHtml);
    if (target == FolderPart(reportFolder))
        return true;
    // A bare file name lies in the current folder.
    if (target.empty())
        target = "./";
    imagesFolder = imagesFolder2 = target + "TempImages/";
    CStdFolderCopy copier(true, false, false);
    std::error_code ec;
    for (const char* folder : {"Images", "TempImages"}) {
        // A report without pictures of a kind has nothing to copy.
        if (!std::filesystem::is_directory(reportFolder + folder, ec))
            continue;
        if (!copier.CopyFolder(reportFolder, std::string(folder) + "/", target)) {
            std::string text = "Unable to copy the report's " + std::string(folder) + " folder to " + target;
            SDLOG_ERROR(text.substr(0, 200));
            return false;
        }
    }
    return true;
}

bool CReportEngineEx::CreateMHTFromHtml(const std::string& htmlPath, const std::string& archivePath) {
    CBinData html;
    if (!html.LoadFile(htmlPath, false)) {
        SDLOG_ERROR("Unable to open HTML file in CReportEngineEx::CreateMHTFromHtml");
        return false;
    }
    XFile archive;
    if (!archive.Open(archivePath, kXFileModeWrite)) {
        SDLOG_ERROR("Unable to open MHT file in CReportEngineEx::CreateMHTFromHtml");
        return false;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[80] = {};
    std::strftime(date, sizeof date, "%a, %d %b %Y %I:%M:%S %z", &local);

    std::string text;
    text += "From: \"Harl Quovella Report Engine\"\n";
    text += "Subject: Harl Quovella Report Output\n";
    text += std::string("Date: ") + date + "\n";
    text += "MIME-Version: 1.0\n";
    text += "Content-Type: multipart/related;\n";
    // The parameters are separated by ";", so that a MIME reader finds the
    // boundary.
    text += std::string("  boundary=\"") + kMhtBoundary + "\";\n";
    text += "  type=\"text/html\";\n";
    text += "\nThis is a multi-part message in MIME format.\n\n";
    text += std::string("--") + kMhtBoundary + "\n";
    text += "Content-Type: text/html;\n";
    text += "  charset=\"utf-8\"\n";
    text += "Content-Transfer-Encoding: quoted-printable\n";
    text += "Content-Location: about:internet\n\n";

    const std::string folder = FolderPart(htmlPath);
    std::vector<std::string> pictures;
    const std::string_view body = html.View();
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line(body.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (size_t scan = 0;;) {
            // The earliest picture reference from the scan position on.
            const size_t img = std::min(line.find("<img", scan), line.find("<IMG", scan));
            const size_t background = line.find("background:url(", scan);
            const bool isImg = img <= background;
            const size_t tag = isImg ? img : background;
            if (tag == std::string::npos)
                break;
            std::string reference;
            if (PictureReference(line, tag, isImg, reference) && reference.rfind("./", 0) == 0) {
                // Report pictures are relative to the HTML file's folder.
                const std::string path = folder + reference.substr(2);
                ReplaceAll(line, reference, FileNamePart(path));
                if (std::find(pictures.begin(), pictures.end(), path) == pictures.end())
                    pictures.push_back(path);
            }
            scan = tag + 1;
        }
        ReplaceAll(line, "=", "=3d");
        while (line.size() > 75) {
            size_t cut = 75;
            if (line.compare(73, 3, "=3d") == 0)
                cut = 73;
            else if (line.size() >= 77 && line.compare(74, 3, "=3d") == 0)
                cut = 74;
            while (cut > 2 && line[cut - 1] == '=')
                --cut;
            text += line.substr(0, cut) + "=\n";
            line.erase(0, cut);
        }
        text += line + "\n";
    }

    for (const std::string& path : pictures) {
        CBinData picture;
        if (!picture.LoadFile(path, false) || !picture.ToBase64())
            continue;
        const std::string name = FileNamePart(path);
        const size_t dot = name.find_last_of('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        const char* type = extension == ".bmp" ? "image/x-ms-bmp" : extension == ".jpg" ? "image/jpeg" : "";
        text += std::string("\n\r--") + kMhtBoundary + "\n";
        text += std::string("Content-Type: ") + type + "\n";
        text += "Content-Transfer-Encoding: base64\n";
        text += "Content-Location: about:" + name + "\n\n";
        text += picture.GetText();
        text += "\n";
    }
    text += std::string("\r\n--") + kMhtBoundary + "--\n";

    // Written as text: a line feed of its own becomes CR LF (the encoder's
    // CR LF stays as it is).
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    if (!archive.Write(out.data(), static_cast<uint32_t>(out.size())) || !archive.Close()) {
        archive.Abandon();
        SDLOG_ERROR("Unable to write MHT file in CReportEngineEx::CreateMHTFromHtml");
        return false;
    }
    return true;
}
