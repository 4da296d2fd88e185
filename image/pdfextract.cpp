#include "image/pdfextract.h"

#include "base/sdlogger.h"
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "platform/fs/fs.h"
#include "platform/pdf/pdfkit.h"
#include "util/cmdline.h"
#include "util/messagebox.h"
#include "util/process.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xtemp.h"


#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace {

constexpr unsigned kOkCancel = 1;
constexpr int kCancel = 2;

std::string WithoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// An argument the helper could take for an option is made a path of the
// current folder.
std::string PathArgument(const std::string& path)
{
    return QuoteCommandLineArgument(!path.empty() && path[0] == '-' ? "./" + path : path);
}

// The picture number after the title's last '-', or -1 without one.
int PictureNumber(const std::string& title)
{
    size_t dash = title.rfind('-');
    if (dash == std::string::npos || dash + 1 >= title.size()) return -1;
    int number = 0;
    for (size_t i = dash + 1; i < title.size(); ++i) {
        char c = title[i];
        if (c < '0' || c > '9' || number > 100000000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

void RemoveFile(const std::string& path)
{
    if (platform::fs::Current().Remove(path.c_str()) != 0)
        SDLogPPWarnF("Failed to delete %s: %s", path.c_str(), std::strerror(errno));
}

// FreeImage loaded and unloaded around one run, whatever way it ends.
struct FreeImageRun {
    FreeImageRun() { FreeImage_Initialise(FALSE); }
    ~FreeImageRun() { FreeImage_DeInitialise(); }
};

struct Bitmap {
    FIBITMAP* dib = nullptr;
    ~Bitmap() { Reset(); }
    void Reset()
    {
        if (dib) FreeImage_Unload(dib);
        dib = nullptr;
    }
};

// Read through XFile, so FreeImage never sees the name. Pages above the
// pixel ceiling are refused before they are decoded.
FIBITMAP* LoadPicture(const std::string& path, FREE_IMAGE_FORMAT format)
{
    XFile file;
    if (!file.Open(path, kXFileModeRead)) return nullptr;
    return QvImage::LoadWithinCeiling(format, QvImage::XFileIO(), &file, 0);
}

// Written through the file layer's replacement; a failure is logged with its cause.
bool SavePicture(FIBITMAP* dib, FREE_IMAGE_FORMAT format, const std::string& target)
{
    const int error = QvImage::SaveBitmapToFile(format, dib, target, 0);
    if (error) SDLogPPErrorF("Failed to write %s: %s", target.c_str(), std::strerror(error));
    return error == 0;
}

}  // namespace

CDirectoryIterator::CDirectoryIterator(const char* pattern)
{
    std::string text = pattern ? pattern : "";
    if (text.find_first_of("*?") == std::string::npos) text = WithoutTrailingSlashes(text) + "/*";
    size_t slash = text.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (fnmatch(namePattern.c_str(), name.c_str(), FNM_PERIOD) == 0 && IsWanted(folder, name))
                m_names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(m_names.begin(), m_names.end());
}

std::string CDirectoryIterator::GetFileName() const
{
    return IsValid() ? m_names[m_index] : std::string();
}

std::string CDirectoryIterator::GetFileTitle() const
{
    std::string name = GetFileName();
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CDirectoryIterator::GetFileExt() const
{
    std::string name = GetFileName();
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool CDirectoryIterator::IsWanted(const std::string& folder, const std::string& name)
{
    if (name == "." || name == "..") return false;
    struct stat status {};
    if (lstat((folder + "/" + name).c_str(), &status) != 0) return false;
    return !S_ISDIR(status.st_mode);
}

CPDFImageExtractor::CPDFImageExtractor(IPdfExtractorProgress* progress, bool flag)
    : m_flag(flag), m_progress(progress)
{
}

std::string& CPDFImageExtractor::ToolPath()
{
    static std::string path = "/usr/bin/pdfimages";
    return path;
}

bool CPDFImageExtractor::SaveAsImageFiles(int pageCount, const char* pdfPath, const char* outputFolder,
                                          const char* prefix, std::vector<std::string>* outFiles)
{
    SDLOG_DEBUG("CPDFImageExtractor::SaveAsImageFiles");
    m_pageCount = pageCount;
    m_files.clear();
    m_imageCount = 0;
    m_progressIndex = 0;
    if (!pdfPath || !outputFolder || !prefix || !*pdfPath || !*outputFolder || !*prefix ||
        std::strchr(prefix, '/')) {
        return false;
    }
    const std::string folder = WithoutTrailingSlashes(outputFolder);
    const std::string arguments = "-j " + PathArgument(pdfPath) + " " + PathArgument(folder + "/" + prefix);
    FreeImageRun freeImage;

    // No box when the helper fails: the caller falls back to rendering.
    CExecProcess helper(ToolPath(), "PDF image extraction", arguments, nullptr);
    if (!helper.RunAndWait()) {
        SDLogPPDebugF("CPDFImageExtractor: %s did not succeed", helper.GetCommandText().c_str());
        return false;
    }

    CDirectoryIterator files((folder + "/" + prefix + "-*.*").c_str());
    if (!files.IsValid()) return false;

    CStdFolderFileList all;
    all.Collect(folder + "/", "", "*.*");
    m_imageCount = static_cast<int>(all.GetFiles().size());
    m_progressIndex = 0;
    if (m_imageCount > pageCount) {
        SDLogPPInfo("CPDFImageExtractor::SaveAsImageFiles(): PDF image is tiled; number of images exceed number of pages.");
        return false;
    }

    for (; files.IsValid(); files.Next()) {
        if (m_progress) m_progress->OnProgress(m_progressIndex++, m_imageCount);
        const std::string ext = files.GetFileExt();
        bool ok = true;
        if (EqualNoCase(ext, ".ppm"))
            ok = ConvertFile(folder, files, FIF_PPM, FIF_JPEG);
        else if (EqualNoCase(ext, ".pbm"))
            ok = ConvertFile(folder, files, FIF_PBM, FIF_TIFF);
        else if (EqualNoCase(ext, ".jpg"))
            ok = CopyJpegFile(folder, files);
        if (!ok) return false;
    }
    if (outFiles) *outFiles = m_files;
    return true;
}

bool CPDFImageExtractor::ConvertFile(const std::string& folder, const CDirectoryIterator& file, int loadFormat,
                                     int saveFormat)
{
    const std::string source = folder + "/" + file.GetFileName();
    Bitmap image;
    image.dib = LoadPicture(source, static_cast<FREE_IMAGE_FORMAT>(loadFormat));
    m_resolution = image.dib ? static_cast<int>(FreeImage_GetDotsPerMeterX(image.dib) / 39.37007874015748) : 0;
    if (!image.dib) {
        if (MessageBoxTypeF(kOkCancel, "Failed to load image file!\n%s", source.c_str()) == kCancel) return false;
        RemoveFile(source);
        return true;
    }
    const int number = PictureNumber(file.GetFileTitle());
    if (number < 0) {
        if (MessageBoxTypeF(kOkCancel, "Invalid image file name!\n%s", source.c_str()) == kCancel) return false;
        image.Reset();
        RemoveFile(source);
        return true;
    }
    std::string target;
    if (saveFormat == FIF_JPEG)
        target = folder + "/image" + std::to_string(number + 1) + ".jpg";
    else if (saveFormat == FIF_TIFF)
        target = folder + "/image" + std::to_string(number + 1) + ".tif";
    else
        return false;
    if (loadFormat == FIF_PBM && !FreeImage_Invert(image.dib)) {
        MessageBoxF("Failed to invert image file %s", source.c_str());
        return false;
    }
    if (!SavePicture(image.dib, static_cast<FREE_IMAGE_FORMAT>(saveFormat), target)) {
        if (MessageBoxTypeF(kOkCancel, "Failed to save image file!\n%s", target.c_str()) == kCancel) return false;
        // OK: the source stays for another try; the run goes on.
        return true;
    }
    m_files.push_back(target);
    image.Reset();
    RemoveFile(source);
    return true;
}

bool CPDFImageExtractor::CopyJpegFile(const std::string& folder, const CDirectoryIterator& file)
{
    const std::string source = folder + "/" + file.GetFileName();
    const int number = PictureNumber(file.GetFileTitle());
    if (number < 0) {
        if (MessageBoxTypeF(kOkCancel, "Invalid image file name!\n%s", source.c_str()) == kCancel) return false;
        RemoveFile(source);
        return true;
    }
    const std::string target = folder + "/image" + std::to_string(number + 1) + ".jpg";
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    if (int error = platform::fs::ReplaceContentsWithFile(source, target, options)) {
        MessageBoxF("Failed to copy %s to %s\n%s", source.c_str(), target.c_str(), GetSystemErrorText(error).c_str());
        return false;
    }
    m_files.push_back(target);
    RemoveFile(source);
    return true;
}

namespace {

// The kit's boxes grow downward; the margins' test takes page space, y up.
EndorsementBox UpwardBox(const platform::pdf::Box& b)
{
    return EndorsementBox{b.left, -b.bottom, b.right, -b.top};
}

}  // namespace

int PdfHasBodyText(const char* pdfPath, const CEndorsementTextMargins& margins)
{
    SDLOG_DEBUG("PdfHasBodyText");
    std::string error;
    auto doc = pdfPath ? platform::pdf::Document::OpenPath(pdfPath, &error) : nullptr;
    if (!doc) {
        SDLogPPErrorF("Unable to load PDF document: %s", pdfPath ? pdfPath : "");
        return 0;
    }
    const int pages = doc->PageCount();
    std::vector<platform::pdf::PageObject> objects;
    for (int page = 0; page < pages; ++page) {
        platform::pdf::Box box;
        if (!doc->PageObjects(page, &objects, &box)) continue;  // a page that does not open
        // A page without objects has no body text; later pages still count.
        int text = 0, marginText = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            static const char* const kNames[] = {"Text", "Path", "Image", "Shading"};
            SDLogPPDebugF("Object %zu: %s\n", i, kNames[static_cast<int>(objects[i].type)]);
            if (objects[i].type != platform::pdf::ObjectType::Text) continue;
            ++text;
            if (margins.IsMarginText(UpwardBox(box), UpwardBox(objects[i].box)))
                ++marginText;
        }
        if (text > marginText) return 1;
    }
    return 2;
}
