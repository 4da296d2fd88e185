#include "image/pdfextract.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "platform/fs/fs.h"
#include "adapters/pdf/pdfkit.h"
#include "platform/spawn/spawn.h"
#include "util/cmdline.h"
#include "util/messagebox.h"
#include "util/process.h"
#include "util/xerr.h"
#include "util/xfile.h"
#include "util/xtemp.h"


#include <FreeImage.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <set>
#include <sstream>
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
std::string NotAnOption(const std::string& path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

std::string PathArgument(const std::string& path)
{
    return QuoteCommandLineArgument(NotAnOption(path));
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

void RemoveFile(const std::string& path)
{
    if (platform::fs::Current().Remove(path.c_str()) != 0)
        SDLogPPWarnF("Failed to delete %s: %s", path.c_str(), std::strerror(errno));
}

// A listed resolution or object number: a whole number up to 10^8, else 0
// (a picture at a scale no page shows lists one of 30 digits, or 0.000).
int Ppi(const std::string& field)
{
    if (field.empty() || field.size() > 8 || field.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(field.c_str());
}

// What the helper's listing ("-list") says of each picture it numbers: its
// kind ("image", "mask", "smask", "stencil") and its resolution where the
// page places it (the picture's pixels over its placed size), which the
// picture's own file does not carry (PPM and PBM have none).
std::map<int, PdfPicture> ListPictures(const std::string& pdfPath)
{
    std::map<int, PdfPicture> pictures;
    spawn::Options options;
    options.searchPath = false;
    options.out = spawn::Output::Capture;
    options.err = spawn::Output::Discard;
    spawn::Result run = spawn::Run({CPDFImageExtractor::ToolPath(), "-list", NotAnOption(pdfPath)}, options);
    if (!run.ExitedZero()) {
        SDLogPPWarnF("CPDFImageExtractor: no picture listing for %s", pdfPath.c_str());
        return pictures;
    }
    std::istringstream lines(run.captured);
    std::string line;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string field; fields >> field;) f.push_back(field);
        if (f.size() < 14 || f[1].find_first_not_of("0123456789") != std::string::npos || f[1].size() > 9) continue;
        PdfPicture picture;
        picture.kind = f[2];
        picture.xPpi = Ppi(f[12]);
        picture.yPpi = Ppi(f[13]);
        picture.object = Ppi(f[10]);
        picture.page = Ppi(f[0]);
        if (picture.page < 1) continue;  // "-f 0" would be the whole PDF
        pictures[std::atoi(f[1].c_str())] = picture;
    }
    // A picture object placed again is the picture already listed.
    std::set<int> seen;
    for (auto& [number, picture] : pictures)
        picture.repeat = picture.object > 0 && !seen.insert(picture.object).second;
    return pictures;
}

// Masks only say where their picture shows; they are no pictures of their own.
bool IsMask(const PdfPicture& picture)
{
    return picture.kind == "smask" || picture.kind == "mask";
}

// Where a JPEG stream's frame header says how many components it has and
// whether they are named R, G, B (JFIF would make a reader take those as
// YCbCr); false when no frame header is found. An Adobe segment, which
// says the colour transform itself, counts as named.
bool JpegComponents(const std::string& jpeg, int& components, bool& rgbNamed)
{
    size_t at = 2;
    rgbNamed = false;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker == 0xD8) {  // a start of image again (see JoinedTables)
            at += 2;
            continue;
        }
        const size_t length = static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
        if (marker == 0xEE) rgbNamed = true;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 10 > jpeg.size()) return false;
            components = static_cast<uint8_t>(jpeg[at + 9]);
            if (components == 3 && at + 10 + 9 <= jpeg.size() && jpeg[at + 10] == 'R' && jpeg[at + 13] == 'G' &&
                jpeg[at + 16] == 'B')
                rgbNamed = true;
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// Some writers put a stream's tables in front of the whole stream, its own
// start of image included (tiff2pdf with a TIFF's JPEG tables): readers
// refuse a second start of image, so it goes.
void JoinedTables(std::string& jpeg)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        if (marker == 0xD8) {
            jpeg.erase(at, 2);
            return;
        }
        if (marker == 0xDA || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return;  // the frame has begun
        at += 2 + (static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]));
    }
}

bool HasJfif(const std::string& jpeg)
{
    return jpeg.size() >= 18 && std::memcmp(jpeg.data(), "\xFF\xD8\xFF\xE0", 4) == 0 &&
           std::memcmp(jpeg.data() + 6, "JFIF\0", 5) == 0;
}

// A JPEG's JFIF header says the resolution: dots per inch, both ways. A
// stream without one (tiff2pdf writes none) gets one after its start of
// image when JFIF can describe it: one component, or three not named RGB.
// False when the stream is left without the resolution.
bool SetJfifResolution(std::string& jpeg, int xPpi, int yPpi)
{
    if (jpeg.size() < 4 || std::memcmp(jpeg.data(), "\xFF\xD8", 2) != 0) return false;
    if (!HasJfif(jpeg)) {
        JoinedTables(jpeg);
        int components = 0;
        bool rgbNamed = false;
        if (!JpegComponents(jpeg, components, rgbNamed) || rgbNamed || (components != 1 && components != 3))
            return false;
        static const char kApp0[18] = {'\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        jpeg.insert(2, kApp0, sizeof kApp0);
    }
    jpeg[13] = 1;
    jpeg[14] = static_cast<char>(xPpi >> 8);
    jpeg[15] = static_cast<char>(xPpi & 0xFF);
    jpeg[16] = static_cast<char>(yPpi >> 8);
    jpeg[17] = static_cast<char>(yPpi & 0xFF);
    return true;
}

// A stream JFIF cannot describe, decoded and encoded again with the
// resolution (at the best quality); empty when it does not decode.
std::string EncodedWithResolution(const std::string& jpeg, int xPpi, int yPpi)
{
    QvImage::MemoryStream in;
    in.bytes.assign(jpeg.begin(), jpeg.end());
    FreeImageIO io = QvImage::MemoryStream::IO();
    FIBITMAP* dib = QvImage::LoadWithinCeiling(FIF_JPEG, &io, in.Handle(), 0);
    if (!dib) return {};
    FreeImage_SetDotsPerMeterX(dib, static_cast<unsigned>(std::lround(xPpi / 0.0254)));
    FreeImage_SetDotsPerMeterY(dib, static_cast<unsigned>(std::lround(yPpi / 0.0254)));
    const std::vector<uint8_t> out = QvImage::EncodeBitmap(FIF_JPEG, dib, JPEG_QUALITYSUPERB);
    FreeImage_Unload(dib);
    return std::string(out.begin(), out.end());
}

bool ReadWhole(const std::string& path, std::string& bytes, int& error)
{
    XFile file;
    if (!file.Open(path, kXFileModeRead)) {
        error = static_cast<int>(file.GetLastSystemError());
        return false;
    }
    const int64_t length = file.GetLength();
    if (length < 0 || length > 0x7fffffff) {
        error = EFBIG;
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    if (length > 0 && file.Read(bytes.data(), static_cast<uint32_t>(length)) != static_cast<int32_t>(length)) {
        error = file.GetLastSystemError() ? static_cast<int>(file.GetLastSystemError()) : EIO;
        return false;
    }
    return true;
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
    m_strPdfPath = pdfPath != nullptr ? pdfPath : "";
    m_files.clear();
    m_pictures.clear();
    m_imageCount = 0;
    m_progressIndex = 0;
    if (!pdfPath || !outputFolder || !prefix || !*pdfPath || !*outputFolder || !*prefix ||
        std::strchr(prefix, '/')) {
        return false;
    }
    const std::string folder = WithoutTrailingSlashes(outputFolder);
    const std::string pattern = folder + "/" + prefix + "-*.*";
    FreeImageRun freeImage;

    // Nothing the helper writes stays, whichever way the run ends: the files
    // of its names that were not there before go at the end.
    struct HelperFiles {
        std::string folder, pattern;
        std::set<std::string> before;
        ~HelperFiles()
        {
            for (CDirectoryIterator it(pattern.c_str()); it.IsValid(); it.Next())
                if (!before.count(it.GetFileName())) RemoveFile(folder + "/" + it.GetFileName());
        }
    } helperFiles{folder, pattern, {}};
    for (CDirectoryIterator it(pattern.c_str()); it.IsValid(); it.Next()) helperFiles.before.insert(it.GetFileName());

    // The listing first: a page that places more distinct pictures than
    // there are pages is tiled, and the helper need write none of them.
    m_pictures = ListPictures(pdfPath);
    const auto distinct = std::count_if(m_pictures.begin(), m_pictures.end(), [](const auto& entry) {
        return !IsMask(entry.second) && !entry.second.repeat;
    });
    if (distinct > pageCount) {
        m_imageCount = static_cast<int>(distinct);
        SDLogPPInfo("CPDFImageExtractor::SaveAsImageFiles(): PDF image is tiled; number of images exceed number of pages.");
        return false;
    }

    if (m_pictures.empty()) {
        SDLogPPInfoF("CPDFImageExtractor: %s lists no pictures in %s", ToolPath().c_str(), pdfPath);
        return false;
    }
    // A page placing a picture thousands of times would have the helper
    // write a file for each: refused before it writes any.
    std::map<int, int> placements;  // by page
    for (const auto& [number, picture] : m_pictures) ++placements[picture.page];
    for (const auto& [number, picture] : m_pictures) {
        if (IsMask(picture) || picture.repeat || placements[picture.page] <= kMostPlacementsPerPage) continue;
        SDLogPPWarnF("CPDFImageExtractor: page %d of %s places %d pictures, more than one picture a page allows; "
                     "its pictures are not extracted",
                     picture.page, pdfPath, placements[picture.page]);
        return false;
    }

    // No box when the helper fails: the caller falls back to rendering.
    if (!ExtractPages(folder, prefix)) return false;

    CDirectoryIterator files(pattern.c_str());
    if (!files.IsValid()) {
        SDLogPPInfoF("CPDFImageExtractor: %s wrote no pictures of %s (%zu listed)", ToolPath().c_str(), pdfPath,
                     m_pictures.size());
        return false;
    }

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
        if (QVFC::AsciiEqualNoCase(ext, ".ppm"))
            ok = ConvertFile(folder, files, FIF_PPM, FIF_JPEG);
        else if (QVFC::AsciiEqualNoCase(ext, ".pbm"))
            ok = ConvertFile(folder, files, FIF_PBM, FIF_TIFF);
        else if (QVFC::AsciiEqualNoCase(ext, ".jpg"))
            ok = CopyJpegFile(folder, files);
        if (!ok) return false;
    }
    if (outFiles) *outFiles = m_files;
    return true;
}

bool CPDFImageExtractor::ExtractPages(const std::string& folder, const std::string& prefix)
{
    // Each page's run numbers its pictures from 0, so it writes into a
    // folder of its own, emptied after each page.
    struct Scratch {
        std::string path;
        void Empty() const
        {
            for (CDirectoryIterator it(path.c_str()); it.IsValid(); it.Next()) RemoveFile(path + "/" + it.GetFileName());
        }
        ~Scratch()
        {
            if (path.empty()) return;
            Empty();
            if (platform::fs::Current().RemoveFolder(path.c_str()) != 0)
                SDLogPPWarnF("Failed to delete %s: %s", path.c_str(), std::strerror(errno));
        }
    } scratch;
    std::string made = folder + "/.pdfimages-XXXXXX";
    if (platform::fs::Current().MakeTempFolder(made) != 0) {
        SDLogPPErrorF("CPDFImageExtractor: cannot make a folder in %s: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    scratch.path = made;

    std::map<int, std::vector<int>> onPage;  // the page's picture numbers, in the helper's order
    std::set<int> pages;                     // the pages to run on
    for (const auto& [number, picture] : m_pictures) {
        onPage[picture.page].push_back(number);
        if (!IsMask(picture) && !picture.repeat) pages.insert(picture.page);
    }
    for (const int page : pages) {
        const std::string number = std::to_string(page);
        const std::string arguments = "-j -f " + number + " -l " + number + " " + PathArgument(m_strPdfPath) + " " +
                                      PathArgument(scratch.path + "/p");
        CExecProcess helper(ToolPath(), "PDF image extraction", arguments, nullptr);
        if (!helper.RunAndWait()) {
            SDLogPPDebugF("CPDFImageExtractor: %s did not succeed", helper.GetCommandText().c_str());
            return false;
        }
        const std::vector<int>& numbers = onPage[page];
        for (CDirectoryIterator it(scratch.path.c_str()); it.IsValid(); it.Next()) {
            const int local = PictureNumber(it.GetFileTitle());
            if (local < 0 || static_cast<size_t>(local) >= numbers.size()) continue;  // not listed: it goes
            const PdfPicture& picture = m_pictures[numbers[static_cast<size_t>(local)]];
            if (IsMask(picture) || picture.repeat) continue;
            char name[32];
            std::snprintf(name, sizeof name, "-%03d", numbers[static_cast<size_t>(local)]);
            const std::string from = scratch.path + "/" + it.GetFileName();
            const std::string to = folder + "/" + prefix + name + it.GetFileExt();
            if (platform::fs::Current().Rename(from.c_str(), to.c_str()) != 0) {
                SDLogPPErrorF("Failed to move %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
                return false;
            }
        }
        scratch.Empty();
    }
    return true;
}

bool CPDFImageExtractor::ConvertFile(const std::string& folder, const CDirectoryIterator& file, int loadFormat,
                                     int saveFormat)
{
    const std::string source = folder + "/" + file.GetFileName();
    Bitmap image;
    image.dib = LoadPicture(source, static_cast<FREE_IMAGE_FORMAT>(loadFormat));
    const PdfPicture* placed = Placed(file.GetFileTitle());
    if (image.dib && !placed && m_pictures.count(PictureNumber(file.GetFileTitle())))
        SDLogPPInfoF("CPDFImageExtractor: %s keeps its own resolution: the page places it at a scale no page shows",
                     source.c_str());
    if (image.dib && placed) {
        FreeImage_SetDotsPerMeterX(image.dib, static_cast<unsigned>(std::lround(placed->xPpi / 0.0254)));
        FreeImage_SetDotsPerMeterY(image.dib, static_cast<unsigned>(std::lround(placed->yPpi / 0.0254)));
    }
    m_resolution = !image.dib ? 0
                   : placed   ? placed->xPpi
                              : static_cast<int>(FreeImage_GetDotsPerMeterX(image.dib) / 39.37007874015748);
    if (!image.dib) {
        if (MessageBoxTypeF(kOkCancel, "Failed to load image file!\n%s", PictureInPdf(file.GetFileTitle()).c_str()) ==
            kCancel)
            return false;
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
        MessageBoxF("Failed to invert image file %s", PictureInPdf(file.GetFileTitle()).c_str());
        return false;
    }
    if (!SavePicture(image.dib, static_cast<FREE_IMAGE_FORMAT>(saveFormat), target)) {
        if (MessageBoxTypeF(kOkCancel, "Failed to save image file!\n%s", target.c_str()) == kCancel) return false;
        // OK: the run goes on without this picture (its source goes with the
        // rest of the helper's files).
        return true;
    }
    m_files.push_back(target);
    image.Reset();
    RemoveFile(source);
    return true;
}

std::string CPDFImageExtractor::PictureInPdf(const std::string& title) const
{
    const int number = PictureNumber(title);
    return number >= 0 ? m_strPdfPath + ", picture " + std::to_string(number + 1) : m_strPdfPath;
}

const PdfPicture* CPDFImageExtractor::Placed(const std::string& title) const
{
    auto found = m_pictures.find(PictureNumber(title));
    if (found == m_pictures.end() || found->second.xPpi <= 0 || found->second.yPpi <= 0 ||
        found->second.xPpi > 65535 || found->second.yPpi > 65535)
        return nullptr;
    return &found->second;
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
    // The stream as the PDF holds it, saying the resolution the page gives it.
    std::string jpeg;
    int error = 0;
    if (!ReadWhole(source, jpeg, error)) {
        if (!error) error = EIO;
    } else {
        if (!HasJfif(jpeg)) JoinedTables(jpeg);  // readable, whatever else the stream lacks
        if (const PdfPicture* placed = Placed(file.GetFileTitle()); placed &&
            !SetJfifResolution(jpeg, placed->xPpi, placed->yPpi)) {
            int components = 0;
            bool rgbNamed = false;
            if (JpegComponents(jpeg, components, rgbNamed) && components == 3) {
                std::string encoded = EncodedWithResolution(jpeg, placed->xPpi, placed->yPpi);
                if (!encoded.empty()) jpeg.swap(encoded);
            } else {
                SDLogPPDebugF("CPDFImageExtractor: %s keeps no resolution (%d components)", source.c_str(),
                              components);
            }
        }
        error = platform::fs::ReplaceFileContents(target, jpeg.data(), jpeg.size(), options);
    }
    if (error) {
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

int PdfHasBodyText(const char* pdfPath, const CEndorsementTextMargins& margins, const std::atomic<bool>* cancel)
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
        if (cancel && cancel->load()) {
            SDLogPPInfoF("PdfHasBodyText: cancelled before page %d of %s", page + 1, pdfPath);
            return 0;
        }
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
