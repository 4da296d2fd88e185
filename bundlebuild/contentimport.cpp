/*
 * Turns one import item into a .pex package and hands it to the bundle. Import makes a fresh GUID,
 * CreateContentFile picks a route from the first file, and that route puts the package at
 * GetPathToContent(guid); AddFromImportData is then asked to add it. GUID, page count and image
 * flag travel as in-out arguments, because a copied package brings its own. Failures mostly become
 * messages in the shared error list with a false result, and a package the bundle did not take is
 * deleted again. The image and viewer routes work in a temporary folder that a guard object
 * removes.
 */
#include "bundlebuild/contentimport.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexauxdoc.h"
#include "bundle/pexfile.h"
#include "docviewer/viewertechpages.h"
#include "docviewer/viewertechwordinfo.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "base/lfiletest.h"
#include "image/pdfexportoptions.h"
#include "image/qvimage.h"
#include "platform/fs/fs.h"
#include "util/guid.h"
#include "util/imagekind.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilename.h"
#include "util/xfilesys.h"

#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

// The static lives inside the function, so it exists on first use even when a factory is installed
// during static initialisation. It starts empty, which HiddenViewer treats as having no viewer.
ContentImportViewerFactory& ViewerFactorySlot()
{
    static ContentImportViewerFactory factory;
    return factory;
}

// Declared apart from the definition to carry the attribute, which lets the compiler check the
// arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A formatting error (negative size) and an empty result both give an empty string. Otherwise
    // the size excludes the terminator: "_2_0" measures 4, and the second pass is allowed 5 bytes,
    // the last being the string's own terminating null.
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

// Lower-case GUID text without braces.
std::string NewGuidText()
{
    return QVFC::ToAsciiLower(FormatGuid(CreateGuid()));
}

bool EndsWithPex(const std::string& name)
{
    return QVFC::AsciiEndsWithNoCase(name, ".pex");
}

void Detail(IPubDataUtilityProgressInterface* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->Update(0, text, std::string());
}

// The files directly inside a folder of ours (stored path with a trailing
// separator) removed.
void EmptyFolder(const std::string& folder)
{
    std::vector<std::string> names;
    const pathfs::FilePath files{StoredPath(folder)};
    // A folder that cannot be listed is left as it is, without a report.
    if (pathfs::ListFolder(files, names) != 0)
        return;
    for (const std::string& name : names) {
        const pathfs::FilePath path = files.Child(name);
        struct stat status {};
        if (pathfs::LinkStat(path, &status) == 0 && !S_ISDIR(status.st_mode))
            (void)pathfs::Remove(path);  // a scratch copy left behind is harmless
    }
}

// An import's own working folder, removed with what it holds once the
// package is built (or not): the converted pages are copies of the user's
// documents and have no use afterwards.
class CImportFolder {
public:
    // The path must end in a separator, since the destructor cuts off its last character.
    // Construct this only after CreateTempDir has answered 1; otherwise it would delete a folder
    // this import did not make.
    explicit CImportFolder(std::string path) : m_path(std::move(path)) {}
    // Not copyable: the first copy destroyed would remove the folder while the other still relies
    // on it.
    CImportFolder(const CImportFolder&) = delete;
    CImportFolder& operator=(const CImportFolder&) = delete;
    ~CImportFolder()
    {
        // The files go first because the folder has to be empty before it can be removed.
        EmptyFolder(m_path);
        (void)pathfs::RemoveFolder(StoredPath(m_path.substr(0, m_path.size() - 1)));  // a destructor has no one to tell
    }

private:
    std::string m_path;
};

COleDateTime InvalidDate()
{
    COleDateTime date(0.0);
    date.SetStatus(COleDateTime::invalid);
    return date;
}

// Gives a package's optional date a value that says "no date" through its status. FillAuxData
// makes the matching test on the way out and writes a date only when its status is valid.
COleDateTime DateOrInvalid(bool present, const COleDateTime& date)
{
    return present ? date : InvalidDate();
}

// The package's properties from the item's fields.
void FillAuxData(CPexAuxData& aux, const CDataImportData& item, const std::string& guid, int32_t dataType,
                 bool isImage)
{
    // The title fills both fields. ImportAsPEX reads them back in the order Name, Description, so
    // the title survives a package being exported and imported again.
    aux.Name = item.GetTitle();
    aux.Description = item.GetTitle();
    aux.Author = item.GetAuthor();
    aux.BatesEnd = item.GetBatesEnd();
    aux.BatesStart = item.GetBatesStart();
    aux.Category = item.GetCategory();
    aux.Recipient = item.GetRecipient();
    const COleDateTime date = item.GetDate();
    if (date.GetStatus() == COleDateTime::valid)
        aux.SetDateTime(&date);
    aux.Type = item.GetType();
    aux.GUID = guid;
    aux.DataType = dataType;
    aux.IsImage = isImage;
}

}  // namespace

// ---------------------------------------------------------------- CContentFileCreator

CContentFileCreator::CContentFileCreator(std::string kindName, int32_t dataType)
    : m_kindName(std::move(kindName)), m_dataType(dataType)
{
}

CContentFileCreator::~CContentFileCreator() = default;

// The previous factory is handed back, so a caller can put it back later. A creator that already
// holds a viewer keeps it; the new factory matters to those that have yet to make one.
ContentImportViewerFactory CContentFileCreator::SetViewerFactory(ContentImportViewerFactory factory)
{
    return std::exchange(ViewerFactorySlot(), std::move(factory));
}

IContentImportViewer* CContentFileCreator::HiddenViewer()
{
    if (!m_bViewerWndCreated) {
        const ContentImportViewerFactory& factory = ViewerFactorySlot();
        std::unique_ptr<IContentImportViewer> viewer = factory ? factory() : nullptr;
        // The flag and the member are set only after Create has succeeded. A failed viewer is
        // destroyed on return, and the next call tries again from the start.
        if (!viewer || !viewer->Create())
            return nullptr;
        m_pViewerWnd = std::move(viewer);
        m_bViewerWndCreated = true;
    }
    return m_pViewerWnd.get();
}

bool CContentFileCreator::CreateContentFile(CDataImportData& item, std::string& guid, uint32_t& pageCount,
                                            bool& isImage, CMultiErrMgr& errors,
                                            IPubDataUtilityProgressInterface* progress)
{
    SDLOG_DEBUG("virtual bool CContentFileCreator::CreateContentFile(CDataImportData&, std::string&, uint32_t&, "
                "bool&, CMultiErrMgr&, IPubDataUtilityProgressInterface*)");
    // The first file alone decides the route; the importer chosen deals with the rest. A TIFF
    // followed by a file of no image kind goes to ImportAsImage, which packages the TIFF and
    // reports the other.
    const std::string first = item.GetFileNames().empty() ? std::string() : item.GetFileNames().front();
    if (EndsWithPex(first))
        return ImportAsPEX(first, item, guid, isImage, pageCount, errors, progress);
    const int kind = GetImageFileKind(first);
    // PDF counts as an image kind here and so becomes an image package, whereas JBIG2 falls
    // through to the viewer route.
    if (kind != kImageKindNone && kind != kImageKindJbig2) {
        isImage = true;
        return ImportAsImage(item, guid, pageCount, errors, progress);
    }
    isImage = false;
    return ImportAsViewerTech(item, guid, pageCount, errors, progress);
}

int CContentFileCreator::CreateTempDir(std::string& path)
{
    SDLOG_DEBUG("virtual int CContentFileCreator::CreateTempDir(std::string&)");
    // The temporary folder's path is joined without a separator, so it has to end in one already.
    // The path is handed back even on failure, because the callers name it in their messages.
    path = Format("%s~QVTEMP%s/", GetTempFolderPath().c_str(), NewGuidText().c_str());
    const pathfs::FilePath native{StoredPath(path.substr(0, path.size() - 1))};
    struct stat status {};
    // Anything already at that path gives 0, not just a folder. Callers compare with 1 and give
    // up, so they neither empty nor delete something they did not create.
    if (pathfs::LinkStat(native, &status) == 0) {
        SDLogPPDebugF("Temp dir %s already exists", path.c_str());
        return 0;
    }
    // Private to the user, as every temporary folder of the program.
    const bool made = pathfs::MakeFolder(native, 0700) == 0;
    SDLogPPDebugF("Creation of temp dir %s %s", path.c_str(), made ? "succeeded" : "failed");
    return made ? 1 : 0;
}

// ---------------------------------------------------------------- CPubBundleContentFileCreator

bool CPubBundleContentFileCreator::ImportAsPEX(const std::string& sourcePath, CDataImportData& item,
                                               std::string& guid, bool& isImage, uint32_t& pageCount,
                                               CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress)
{
    SDLOG_DEBUG("virtual bool CPubBundleContentFileCreator::ImportAsPEX(const std::string&, CDataImportData&, "
                "std::string&, bool&, uint32_t&, CMultiErrMgr&, IPubDataUtilityProgressInterface*)");
    // Stays null when opening throws, so the checks below turn the exception into an ordinary
    // message.
    std::unique_ptr<CPEXFile> package;
    try {
        package = CPEXFileFactory::OpenPEXFile(sourcePath);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug(e->GetError());
    }
    // Doubles as the success flag: while it is empty, nothing has gone wrong. The later steps run
    // only if the earlier ones held.
    std::string message;
    CPexAuxData aux;
    if (!package) {
        message = Format("Unable to open input PEX file %s.", sourcePath.c_str());
    } else if (!package->ReadAuxData(&aux, kPexGroupProperties) || !IsGuidText(aux.GUID)) {
        message = Format("Unable to read metadata from input PEX file %s.", sourcePath.c_str());
    } else {
        // The GUID becomes the file name of the target, which is why it is checked to be GUID text
        // before this point.
        const std::string target = GetPathToContent(aux.GUID);
        // Asking first gives the user a precise message for a duplicate. The copy below is
        // exclusive as well, so a file that appears in between is not overwritten.
        if (!target.empty() && pathfs::PathExists(StoredPath(target))) {
            message = Format("%s already exists as %s content and cannot be imported.", sourcePath.c_str(),
                             GetKindName().c_str());
        } else {
            Detail(progress, Format("Adding file %s to current %s", sourcePath.c_str(), QVFC::ToAsciiLower(GetKindName()).c_str()));
            // An empty target means no bundle folder is available; the copy is then not tried and
            // the item ends with the copy message.
            if (target.empty() || XFileSys::CopyFileExclusive(sourcePath, target) != 0)
                message = Format("Copy of PEX %s failed.", sourcePath.c_str());
        }
    }
    // guid, isImage and pageCount are still the caller's here. That matters for a duplicate:
    // Import returns at once on false and never reaches its clean-up, so the package already in
    // the bundle under this GUID stays.
    if (!message.empty()) {
        if (package)
            (void)package->Close();  // the package was only read
        SDLogPPDebug(message);
        errors.AddError(message);
        return false;
    }

    // Replaces the GUID Import made up. Import uses the new value both to add the document and to
    // find the copied file should adding fail.
    guid = aux.GUID;
    isImage = aux.IsImage;
    pageCount = package->GetPageCount();
    (void)package->Close();  // the package was only read

    // From here the package's fields overwrite those the item came with, so AddFromImportData,
    // which gets the same item, sees the package's values.
    item.SetAuthor(aux.Author);
    item.SetBatesEnd(aux.BatesEnd);
    item.SetBatesStart(aux.BatesStart);
    item.SetCategory(aux.Category);
    item.SetComments(aux.Comments);
    item.SetOCR(aux.HasOcr);
    item.SetRecipient(aux.Recipient);
    // The description is the title the package shows.
    item.SetTitle(aux.Name, false);
    item.SetTitle(aux.Description, false);
    item.SetType(aux.Type);
    // A date the package lacks is set as invalid instead of skipped, so a date the item had before
    // does not survive next to the package's other fields.
    COleDateTime date = DateOrInvalid(aux.HasDateTime, aux.DateTime);
    item.SetDate(date);
    item.SetIsHarlscope(aux.IsHarlScope);
    item.SetQuillmarkId(aux.HSQuillmarkId);
    item.SetResearchEvent(aux.HSResearchEvent);
    item.SetDatabase(aux.HSDatabase);
    item.SetResultType(aux.HSResultType);
    item.SetXMLVersion(aux.HSXMLVersion);
    item.SetMatterNumber(aux.HSMatterNumber);
    item.SetCopyWithReferenceTitle(aux.HSCopyWithReferenceTitle);
    item.SetCopyWithReferenceData(aux.HSCopyWithReferenceData);
    item.SetQuillmarkUpdateString(aux.HSQuillmarkUpdateString);
    item.SetPersistentURL(aux.HSPersistentURL);
    item.SetQuillmarkURL(aux.HSQuillmarkURL);
    item.SetRequestDate(DateOrInvalid(aux.HasHSRequestDate, aux.HSRequestDate));
    item.SetQuillmarkUpdateDate(DateOrInvalid(aux.HasHSQuillmarkUpdateDate, aux.HSQuillmarkUpdateDate));
    return true;
}

namespace {

// The message of a package build that did not succeed (logged here), or
// empty for success.
std::string BuildFailureMessage(int32_t result, const std::string& target)
{
    const char* path = target.c_str();
    // An empty answer is the callers' only sign of success, so each failing code has to yield
    // text. An existing file is the one failure that is not logged here.
    switch (result) {
    case kPexBuildOk:
        return std::string();
    case kPexBuildFileExists:
        return Format("File \"%s\" already exists.", path);
    case kPexBuildWriteFailed:
        SDLogPPErrorF("File \"%s\" could not be created due to a permission denied error.", path);
        return Format("Permission to create file \"%s\" was denied.\nEnsure the file is not open in another "
                      "application and try again.",
                      path);
    case kPexBuildMissingArgument:
        SDLogPPErrorF("File \"%s\" could not be created due to an internal error.", path);
        break;
    // An unknown code shares the user's message with the missing argument; the number itself
    // appears only in the log.
    default:
        SDLogPPErrorF("File \"%s\" could not be created due to an unexpected error %d .", path,
                      static_cast<int>(result));
        break;
    }
    return Format("File \"%s\" could not be created.\nEnsure the file is not open in another application and try "
                  "again.",
                  path);
}

struct CQvImageRelease {
    void operator()(CQvImage* image) const { delete image; }
};
using QvImagePtr = std::unique_ptr<CQvImage, CQvImageRelease>;

}  // namespace

bool CPubBundleContentFileCreator::ImportAsImage(CDataImportData& item, const std::string& guid,
                                                 uint32_t& pageCount, CMultiErrMgr& errors,
                                                 IPubDataUtilityProgressInterface* progress)
{
    SDLOG_DEBUG("virtual bool CPubBundleContentFileCreator::ImportAsImage(CDataImportData&, const std::string&, "
                "uint32_t&, CMultiErrMgr&, IPubDataUtilityProgressInterface*)");
    // The list order is kept through the loop into pages, so it sets the page order of the
    // package.
    const std::vector<std::string> files = item.GetFileNames();
    const std::string title = item.GetTitle();
    const std::string kind = QVFC::ToAsciiLower(GetKindName());

    std::string tempDir;
    if (CreateTempDir(tempDir) != 1) {
        errors.AddError(Format("Unable to create temp directory %s", tempDir.c_str()));
        return false;
    }
    // Needs a name: an unnamed object would be destroyed at the end of this statement and take the
    // folder with it. It has to outlive the package build below, since pages may hold paths inside
    // the folder, and it also clears up when one of the PDF exceptions passes through.
    const CImportFolder removedAtTheEnd(tempDir);
    EmptyFolder(tempDir);
    const int count = static_cast<int>(files.size());
    SDLogPPDebugF("Importing %d files", count);

    std::vector<std::string> pages;
    bool isPdf = false;
    for (int i = 0; i < count; ++i) {
        const std::string& file = files[static_cast<size_t>(i)];
        Detail(progress, Format("Adding %d of %d files to current %s", i + 1, count, kind.c_str()));
        SDLogPPDebugF("Importing file %s", file.c_str());
        // A missing file costs only itself; the loop reports it and goes on with the others.
        if (!pathfs::FileExists(StoredPath(file))) {
            errors.AddError(Format("File %s to be added to document does not exist.", file.c_str()));
            continue;
        }
        const XFileName name(file);
        const int fileKind = GetImageFileKind(file);
        if (fileKind == kImageKindPdf) {
            // Unlike the other problems in this loop, this one ends the whole item. With a TIFF
            // first and a PDF second, the TIFF's converted pages are discarded along with the
            // folder.
            if (count > 1) {
                errors.AddError(Format(
                    "Import file list of size %d contains a PDF. Only one PDF is allowed for import.", count));
                return false;
            }
            isPdf = true;
            pages.push_back(file);
        } else if (QVFC::AsciiEndsWithNoCase(file, ".jpg") || QVFC::AsciiEndsWithNoCase(file, ".png")) {
            // Goes in by its own path; no copy or conversion is made.
            pages.push_back(file);
        } else if (fileKind == kImageKindJpeg) {
            // JPEG data under another extension is copied so that the packaged file is named .jpg.
            // The copy is exclusive, so a name already taken in the folder is reported as a failed
            // copy instead of replacing the earlier page.
            const std::string copy = tempDir + name.GetFileName() + ".jpg";
            const bool copied = XFileSys::CopyFileExclusive(file, copy) == 0;
            const std::string message =
                Format("File %s copy to %s", file.c_str(), copy.c_str()) + (copied ? "" : " failed.");
            SDLogPPDebug(message);
            if (copied)
                pages.push_back(copy);
            else
                errors.AddError(message);
        } else if (fileKind == kImageKindTiff || fileKind == kImageKindBmp || fileKind == kImageKindGif) {
            QvImagePtr image(CreateQvImage(false));
            // A file that does not load has no pages and adds nothing.
            const int pageTotal = image && image->Load(file, 0) == 1 ? image->GetPageCount() : 0;
            for (int p = 0; p < pageTotal; ++p) {
                image->SetPage(p);
                std::string stem = tempDir + name.GetTitle();
                // Both numbers count from 0: the third file with three pages gives stems ending in
                // _2_0, _2_1 and _2_2. The file number keeps apart two multi-page files that share
                // a title.
                if (pageTotal > 1)
                    stem += Format("_%d_%d", i, p);
                // JBIG2 is tried first and JPEG next; each later form is used only when the one
                // before could not be saved.
                std::string saved = stem + ".jb2";
                if (image->Save(saved, false) != 1) {
                    saved = stem + ".jpg";
                    if (image->Save(saved, true) != 1) {
                        // A single-page file can go in unconverted. A multi-page one cannot,
                        // because the original holds the other pages too, so this page is saved
                        // alone under the original extension.
                        if (pageTotal == 1) {
                            saved = file;
                        } else {
                            saved = stem + name.GetExtension();
                            if (image->Save(saved, false) != 1) {
                                errors.AddError(Format("Unable to save file %s to file %s in an acceptable format.",
                                                       file.c_str(), saved.c_str()));
                                // Only this page is dropped; the file's remaining pages are still
                                // tried.
                                continue;
                            }
                        }
                    }
                }
                pages.push_back(saved);
            }
        } else {
            errors.AddError(Format("File %s is not an importable image file.", file.c_str()));
        }
    }
    // With no page left there is nothing to package, so the item fails before a target path is
    // worked out.
    if (pages.empty())
        return false;

    const std::string target = GetPathToContent(guid);
    CPexAuxData aux;
    FillAuxData(aux, item, guid, GetDataType(), true);
    int32_t result = kPexBuildOk;
    // Counted in package entries, as the package itself counts them.
    const uint32_t packaged = static_cast<uint32_t>(pages.size());
    if (isPdf) {
        // Opened here just to learn the number of pages inside, which the package builder is
        // given. The PDF itself is packaged from its original path.
        QvImagePtr pdf(CreateQvImage(true));
        if (!pdf)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Unable to create CQvImage", pages.front().c_str());
        if (pdf->Load(pages.front(), 0) != 1)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "Unable to load CQvImage", pages.front().c_str());
        result = CPEXFileFactory::ConstructImagePEXFileFromFile(target, pages.front(), &aux,
                                                                static_cast<uint32_t>(pdf->GetPageCount()),
                                                                std::string());
    } else {
        result = CPEXFileFactory::ConstructImagePEXFile(target, &pages, &aux, 1, std::string());
    }
    // Without a target the outcome is reported as a missing argument, whatever result holds.
    const std::string failure = target.empty() ? BuildFailureMessage(kPexBuildMissingArgument, target)
                                               : BuildFailureMessage(result, target);
    if (failure.empty()) {
        // Messages for skipped files do not make the item fail: three single-page files with one
        // missing give a count of 2, one message and a true result. A PDF of 12 pages gives 1, as
        // it is a single entry.
        pageCount = packaged;
        return true;
    }
    const std::string message =
        Format("The %s \"%s\" could not be imported: %s", GetKindName().c_str(), title.c_str(), failure.c_str());
    SDLogPPDebug(message);
    errors.AddError(message);
    return false;
}

bool CPubBundleContentFileCreator::ImportAsViewerTech(CDataImportData& item, const std::string& guid,
                                                      uint32_t& pageCount, CMultiErrMgr& errors,
                                                      IPubDataUtilityProgressInterface* progress)
{
    SDLOG_DEBUG("virtual bool CPubBundleContentFileCreator::ImportAsViewerTech(CDataImportData&, const "
                "std::string&, uint32_t&, CMultiErrMgr&, IPubDataUtilityProgressInterface*)");
    // The pointer stays good for the whole call because GetKindName returns a reference to the
    // member, not a copy.
    const char* kind = GetKindName().c_str();
    const std::string title = item.GetTitle();
    // Asked for before the temporary folder is made, so a refusal here leaves nothing to clear up.
    IContentImportViewer* viewer = HiddenViewer();
    if (viewer == nullptr) {
        SDLogPPErrorF("The %s \"%s\" import could not take place due to an internal Text document initialization "
                      "error.",
                      kind, title.c_str());
        errors.AddError(Format("The %s \"%s\" could not be imported. It is not in the required format.", kind,
                               title.c_str()));
        return false;
    }
    const std::vector<std::string>& files = item.GetFileNames();
    // The route was chosen by the first file, so the rest of the list has not been looked at yet.
    // Nothing is packaged unless the list holds exactly one file.
    if (files.size() != 1) {
        errors.AddError(Format("Import file list of size %d contains a Viewer Tech file. Only one Viewer Tech file "
                               "is allowed for import.",
                               static_cast<int>(files.size())));
        return false;
    }
    const std::string file = files.front();
    std::string tempDir;
    if (CreateTempDir(tempDir) != 1) {
        errors.AddError(Format("Unable to create temp directory %s", tempDir.c_str()));
        return false;
    }
    const CImportFolder removedAtTheEnd(tempDir);
    EmptyFolder(tempDir);
    Detail(progress, Format("Adding file %s to current %s", file.c_str(), QVFC::ToAsciiLower(GetKindName()).c_str()));

    const std::string fileName = XFileName(file).GetFileName();
    const std::string pageXml = Format("%s%s.xml", tempDir.c_str(), fileName.c_str());
    // Tested before the viewer sees the file, so that an unreadable file gets its own message and
    // not the one for an unacceptable format.
    if (FileReadError(file) != 0) {
        errors.AddError(Format("The %s \"%s\" could not be imported. File \"%s\" is not accessible.", kind,
                               title.c_str(), file.c_str()));
        return false;
    }
    // The viewer serves only as a check that the file opens and reads as text; the page and word
    // data below are made from the file's path. It is kept for later items, so both outcomes close
    // the file.
    if (!viewer->ViewFile(file) || !viewer->IsTextDocumentType()) {
        viewer->CloseFile();
        SDLogPPDebugF("The %s \"%s\" could not be imported: File \"%s\" is not in an acceptable format.", kind,
                      title.c_str(), file.c_str());
        errors.AddError(Format("%s (%s)", title.c_str(), fileName.c_str()), "VTNoOpenViewCat");
        return false;
    }
    viewer->CloseFile();

    CViewerTechPages pageTable;
    pageTable.Open(file, pageXml);
    pageTable.LoadPageXml(pageXml);
    // The count is read after the page XML has been loaded. It goes into the package and, on
    // success, back to the caller.
    const uint32_t pages = pageTable.GetPageCount();

    // Shares the folder with the page XML. For a file name N the two are N.xml and
    // NWordOffset.xml, so they do not overwrite each other.
    const std::string wordXml = Format("%s%sWordOffset.xml", tempDir.c_str(), fileName.c_str());
    CViewerTechWordInfoCreator::CreateWordOffsetXml(file, wordXml);

    const std::string target = GetPathToContent(guid);
    CPexAuxData aux;
    FillAuxData(aux, item, guid, GetDataType(), false);
    // With no target the builder is not called at all. The build has to finish before this method
    // returns, since both XML files disappear with the temporary folder.
    const int32_t result =
        target.empty() ? int32_t(kPexBuildMissingArgument)
                       : CPEXFileFactory::ConstructStellantPEXFile(target, file, pages, &aux, pageXml, wordXml);
    const std::string failure = BuildFailureMessage(result, target);
    if (failure.empty()) {
        pageCount = pages;
        return true;
    }
    const std::string message = Format("The %s \"%s\" could not be imported: %s", kind, title.c_str(), failure.c_str());
    SDLogPPDebug(message);
    errors.AddError(message);
    return false;
}

// ---------------------------------------------------------------- CContentImportHelper

std::string CContentImportHelper::GetPathToContent(const std::string& guid)
{
    SDLOG_DEBUG("virtual std::string CContentImportHelper::GetPathToContent(const std::string&)");
    // Asks for a manager that already exists and does not bring one into being. Callers must
    // expect an empty path and treat it as "no target".
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr)
        return std::string();
    // The GUID is appended directly, so the folder has to come with its trailing separator.
    const std::string folder = manager->GetExhibitsFolder();
    return folder.empty() ? std::string() : folder + guid + ".pex";
}

bool CContentImportHelper::Import(CDataImportData& item, int32_t& newId, CMultiErrMgr& errors,
                                  IPubDataUtilityProgressInterface* progress, bool select)
{
    SDLOG_DEBUG("virtual bool CContentImportHelper::Import(CDataImportData&, int32_t&, CMultiErrMgr&, "
                "IPubDataUtilityProgressInterface*, bool)");
    // Cleared first, so that every early return leaves 0 and no number from an earlier item.
    newId = 0;
    const char* kind = GetKindName().c_str();
    if (item.GetFileNames().empty()) {
        const std::string message = Format("The %s \"%s\" could not be imported: There is no file to import.",
                                           kind, item.GetTitle().c_str());
        errors.AddError(message);
        SDLogPPError(message);
        return false;
    }
    // A starting value: the image and viewer routes build under it, while ImportAsPEX replaces it
    // with the package's own GUID.
    std::string guid = NewGuidText();
    uint32_t pageCount = 1;
    bool isImage = false;
    // Stands outside the try block, so an exception raised while the package is being built
    // reaches Import's caller. The return on false also skips the removal below, which is meant
    // for packages this call has put in place.
    if (!CreateContentFile(item, guid, pageCount, isImage, errors, progress))
        return false;
    bool added = false;
    // Here exceptions are held back: one that is thrown while adding leaves added false, and
    // control goes on to the removal below.
    try {
        added = AddFromImportData(newId, item, guid, pageCount, isImage, errors, progress, select);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        // Collected as well as logged: the list is all the user is shown.
        const std::string message = Format("The %s \"%s\" could not be imported: %s", kind,
                                           item.GetTitle().c_str(), e->GetError().c_str());
        SDLogPPDebug(message);
        errors.AddError(message);
    } catch (...) {
        // Whatever the bundle's side threw ends this item only.
        const std::string message = Format("The %s \"%s\" could not be imported.", kind, item.GetTitle().c_str());
        SDLogPPErrorF("%s Unexpected exception detected.", message.c_str());
        errors.AddError(message);
    }
    if (!added) {
        // The package was made by this import alone (every importer refuses
        // an existing one); left behind, it would block the next attempt.
        const std::string built = GetPathToContent(guid);
        // guid is by now the one the package was stored under, so for a copied .pex this removes
        // the copy in the bundle and not the user's source file. An empty path means there is no
        // bundle folder left to look in.
        if (!built.empty())
            // The item's failure is already in the list the user is shown.
            (void)pathfs::Remove(StoredPath(built));
    }
    return added;
}
