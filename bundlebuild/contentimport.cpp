#include "bundlebuild/contentimport.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "foundation/lascii.h"
#include "util/guid.h"
#include "util/imagekind.h"
#include "util/nativepath.h"
#include "util/xfilesys.h"

#include <cstdarg>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

ContentImportViewerFactory& ViewerFactorySlot()
{
    static ContentImportViewerFactory factory;
    return factory;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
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

}  // namespace

// ---------------------------------------------------------------- CContentFileCreator

CContentFileCreator::CContentFileCreator(std::string kindName, int32_t dataType)
    : m_kindName(std::move(kindName)), m_dataType(dataType)
{
}

CContentFileCreator::~CContentFileCreator() = default;

ContentImportViewerFactory CContentFileCreator::SetViewerFactory(ContentImportViewerFactory factory)
{
    return std::exchange(ViewerFactorySlot(), std::move(factory));
}

IContentImportViewer* CContentFileCreator::HiddenViewer()
{
    if (!m_bViewerWndCreated) {
        const ContentImportViewerFactory& factory = ViewerFactorySlot();
        std::unique_ptr<IContentImportViewer> viewer = factory ? factory() : nullptr;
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
    const std::string first = item.GetFileNames().empty() ? std::string() : item.GetFileNames().front();
    if (EndsWithPex(first))
        return ImportAsPEX(first, item, guid, isImage, pageCount, errors, progress);
    const int kind = GetImageFileKind(first);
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
    path = Format("%s~QVTEMP%s/", GetTempFolderPath().c_str(), NewGuidText().c_str());
    const std::string native = NativePath(path.substr(0, path.size() - 1));
    struct stat status {};
    if (::stat(native.c_str(), &status) == 0) {
        SDLogPPDebugF("Temp dir %s already exists", path.c_str());
        return 0;
    }
    // Private to the user, as every temporary folder of the program.
    const bool made = ::mkdir(native.c_str(), 0700) == 0;
    SDLogPPDebugF("Creation of temp dir %s %s", path.c_str(), made ? "succeeded" : "failed");
    return made ? 1 : 0;
}

// ---------------------------------------------------------------- CPubBundleContentFileCreator

bool CPubBundleContentFileCreator::ImportAsPEX(const std::string&, CDataImportData&, std::string&, bool&,
                                               uint32_t&, CMultiErrMgr&, IPubDataUtilityProgressInterface*)
{
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPubBundleContentFileCreator::ImportAsImage(CDataImportData&, const std::string&, uint32_t&, CMultiErrMgr&,
                                                 IPubDataUtilityProgressInterface*)
{
    SDLOG_UNIMPLEMENTED();
    return false;
}

bool CPubBundleContentFileCreator::ImportAsViewerTech(CDataImportData&, const std::string&, uint32_t&,
                                                      CMultiErrMgr&, IPubDataUtilityProgressInterface*)
{
    SDLOG_UNIMPLEMENTED();
    return false;
}

// ---------------------------------------------------------------- CContentImportHelper

std::string CContentImportHelper::GetPathToContent(const std::string& guid)
{
    SDLOG_DEBUG("virtual std::string CContentImportHelper::GetPathToContent(const std::string&)");
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr)
        return std::string();
    const std::string folder = manager->GetExhibitsFolder();
    return folder.empty() ? std::string() : folder + guid + ".pex";
}

bool CContentImportHelper::Import(CDataImportData& item, int32_t& newId, CMultiErrMgr& errors,
                                  IPubDataUtilityProgressInterface* progress, bool select)
{
    SDLOG_DEBUG("virtual bool CContentImportHelper::Import(CDataImportData&, int32_t&, CMultiErrMgr&, "
                "IPubDataUtilityProgressInterface*, bool)");
    newId = 0;
    const char* kind = GetKindName().c_str();
    if (item.GetFileNames().empty()) {
        const std::string message = Format("The %s \"%s\" could not be imported: There is no file to import.",
                                           kind, item.GetTitle().c_str());
        errors.AddError(message);
        SDLogPPError(message);
        return false;
    }
    std::string guid = NewGuidText();
    uint32_t pageCount = 1;
    bool isImage = false;
    if (!CreateContentFile(item, guid, pageCount, isImage, errors, progress))
        return false;
    try {
        return AddFromImportData(newId, item, guid, pageCount, isImage, errors, progress, select);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug(Format("The %s \"%s\" could not be imported: %s", kind, item.GetTitle().c_str(),
                            e->GetError().c_str()));
    } catch (...) {
        // Whatever the bundle's side threw ends this item only.
        const std::string message = Format("The %s \"%s\" could not be imported.", kind, item.GetTitle().c_str());
        SDLogPPErrorF("%s Unexpected exception detected.", message.c_str());
        errors.AddError(message);
    }
    return false;
}
