/*
 * Saves a bundle document to a file the user picks, and exports a transcript's information as XML.
 * For a document, CPubSaveAs::Execute finds the source package, asks for a target through the
 * installed prompts and chooses the way of saving by the target's extension. CPubDocSaveAs
 * supplies the path, title and descriptive data from the document controller and the bundle.
 * m_auxData passes between these steps and is filled from both the bundle and the package, so
 * their order matters. For a transcript, ExportTranscriptInfoXML runs the exporter's steps in a
 * fixed order, and the output file is put in place only by Close.
 */
#include "bundlebuild/saveas.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/docctlr.h"
#include "base/lascii.h"
#include "image/imagemanager.h"
#include "image/pdfexportoptions.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txxml.h"
#include "transcript/txreader.h"
#include "util/dialogfolders.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"
#include "base/lextension.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// Not owned: whoever installs the prompts keeps them alive until they are replaced. While it is
// null, messages go to the log and asking for a path counts as a cancel.
ISaveAsPrompts* g_prompts = nullptr;

void ShowPromptMessage(const std::string& text)
{
    if (g_prompts != nullptr)
        g_prompts->ShowMessage(text);
    else
        SDLogPPWarnF("%s", text.c_str());
}

std::string FolderOf(const std::string& path)
{
    // The separator stays on the result, "out/a.pdf" giving "out/"; a bare file name gives an
    // empty folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path)
{
    // The folder is cut off before the dot is looked for, so dots in folder names do no harm. Only
    // the last extension goes: "scan.v2.tif" gives "scan.v2".
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string FirstPageName(const CPexAuxData& aux)
{
    // An empty result means that there is no first page or that it has no name; GetSaveAsFilter
    // then offers no formats.
    if (aux.Pages.empty() || !aux.Pages.front())
        return {};
    const CPexAuxDataPage& page = *aux.Pages.front();
    return page.File.FileName.empty() ? page.Original : page.File.FileName;
}

// The image formats a page can be saved in: name and extensions, the first
// being the one appended to a name typed without.
struct ImageFormat {
    const char* name;
    const char* extensions;
};
// The first extension also identifies the format when BuildImageSaveFilter looks for repeats, so
// it must differ from row to row.
constexpr ImageFormat kImageFormats[] = {
    {"TIFF", "tif,tiff"}, {"JPEG", "jpg,jpeg,jpe"}, {"PEX", "pex"}, {"PNG", "png"},
    {"BMP", "bmp"},       {"GIF", "gif"},           {"PDF", "pdf"},
};

std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The comparison lets start equal the size, so an empty text gives one empty part and "a,"
    // gives "a" and an empty part.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

const ImageFormat* FormatOfName(const std::string& name)
{
    const std::string ext = QVFC::ToAsciiLower(std::string(QVFC::ExtensionWithDot(name)));
    // No extension, or a dot alone, names no format.
    if (ext.size() < 2)
        return nullptr;
    // The result points into the static table, so callers may keep it and must not free it.
    for (const ImageFormat& format : kImageFormats)
        for (const std::string& e : SplitComma(format.extensions))
            if (ext.substr(1) == e)
                return &format;
    return nullptr;
}

}  // namespace

ISaveAsPrompts* SetSaveAsPrompts(ISaveAsPrompts* prompts)
{
    // The previous prompts are returned so that a caller can put them back afterwards.
    ISaveAsPrompts* before = g_prompts;
    g_prompts = prompts;
    return before;
}

ISaveAsPrompts* GetSaveAsPrompts()
{
    return g_prompts;
}

// ---------------------------------------------------------------- document save as

void BuildImageSaveFilter(const std::vector<std::string>& names, std::string& filter,
                          std::vector<std::string>& extensions)
{
    // The extensions start empty but the filter is appended to, so a caller that wants a fresh
    // filter clears it first.
    extensions.clear();
    for (const std::string& name : names) {
        const ImageFormat* format = FormatOfName(name);
        if (format == nullptr)
            continue;
        const std::vector<std::string> list = SplitComma(format->extensions);
        // Formats are offered once: after ".tif", a page named "scan.tiff" is the same TIFF row
        // and adds nothing.
        if (std::find(extensions.begin(), extensions.end(), list.front()) != extensions.end())
            continue;
        // One extension goes in for each filter entry, so entry n of the dialog, counted from 1,
        // belongs to extensions[n - 1].
        extensions.push_back(list.front());
        // The TIFF row becomes "TIFF File (*.tif;*.tiff)|*.tif;*.tiff|".
        std::string pattern;
        for (const std::string& e : list)
            pattern += (pattern.empty() ? "*." : ";*.") + e;
        filter += std::string(format->name) + " File (" + pattern + ")|" + pattern + "|";
    }
}

CPubSaveAs::CPubSaveAs(const CContentId& id, EPubDocSaveType type) : m_contentId(id), m_saveType(type)
{
    SDLogPPDebug("CPubSaveAs::CPubSaveAs(const CContentId&, EPubDocSaveType)");
}

CPubSaveAs::~CPubSaveAs()
{
    SDLogPPDebug("CPubSaveAs::~CPubSaveAs()");
}

bool CPubSaveAs::Execute(bool report)
{
    SDLogPPDebug("bool CPubSaveAs::Execute(bool)");
    bool result = false;
    // Stands in the failure message when an exception comes before a path was chosen.
    std::string target = "*UNDEFINED*";
    m_cancelled = false;
    try {
        m_sourcePath = GetSourcePexPath();
        // Fills the descriptive fields from the bundle. GetSavePathname then reads the package's
        // stored data into the same member, pages included, which is what the branches below
        // examine.
        FillAuxData(m_auxData);
        target = GetSavePathname();
        if (!target.empty()) {
            const std::string folder = FolderOf(target);
            const std::string base = BaseNameOf(target);
            const std::string extension = std::string(QVFC::ExtensionWithDot(target));
            // Compared in lower case, so "REPORT.PEX" counts as ".pex"; a target shorter than four
            // characters is taken whole.
            const std::string last4 = QVFC::ToAsciiLower(target.size() >= 4 ? target.substr(target.size() - 4) : target);
            // Tested first because a package can be written for images and native documents alike.
            // The bundle's fields are filled in again, since the stored ones replaced them while
            // the filter was built.
            if (last4 == ".pex") {
                FillAuxData(m_auxData);
                result = SaveAsPEX(target);
            } else if (!m_auxData.IsImage) {
                // A native document has no pages to draw here: a copy of
                // its file under an image name would be no image at all.
                const std::string native =
                    QVFC::ToAsciiLower(std::string(QVFC::ExtensionWithDot(FirstPageName(m_auxData))));
                // A document whose own file is a PNG may be saved as one. This return skips the
                // general failure text below, because the user has already been told the reason.
                if (last4 == ".png" && native != ".png") {
                    ShowPromptMessage("Saving a native document as page images is not available in this version.");
                    SDLogPPWarnF("Native document %s not saved as page image %s", m_sourcePath.c_str(),
                                 target.c_str());
                    return false;
                }
                result = SaveAsNative(target);
            } else if (last4 == ".pdf") {
                // The stored file is a PDF only when the pages are: TIFF
                // bytes under a PDF name would open nowhere.
                const bool pdfPages = !m_auxData.Pages.empty() && m_auxData.Pages.front() &&
                                      QVFC::ToAsciiLower(m_auxData.Pages.front()->Type) == "pdf";
                if (pdfPages)
                    result = SaveAsNative(target);
                else
                    SDLogPPWarnF("Image exhibit %s has no PDF to save as %s", m_sourcePath.c_str(), target.c_str());
            } else {
                // The remaining image targets are converted by the image manager according to the
                // extension, and only an answer of 1 counts as success.
                result = QvImage::CImageManager::SavePEXAs(m_sourcePath, folder, base, extension, nullptr,
                                                           nullptr) == 1;
            }
        }
    } catch (CSDException* caught) {
        // The exception was thrown as a pointer; TakeException takes it over, so it is released
        // when e goes out of scope.
        const auto e = TakeException(caught);
        SDLogPPWarnF("Save as failed: %s", e->GetDevString().c_str());
        result = false;
    } catch (const std::exception& e) {
        SDLogPPWarnF("Save as failed: %s", e.what());
        result = false;
    }
    // A cancel is the user's choice, not a failure to tell of.
    if (!result && report && !m_cancelled) {
        // The message is cut to 4095 characters when the two paths are very long.
        char text[4096];
        std::snprintf(text, sizeof text, "Failed to save %s to %s", m_sourcePath.c_str(), target.c_str());
        ShowPromptMessage(text);
    }
    return result;
}

std::string CPubSaveAs::GetSavePathname()
{
    SDLogPPDebug("std::string CPubSaveAs::GetSavePathname()");
    std::string filter;
    std::vector<std::string> extensions;
    GetSaveAsFilter(filter, extensions);
    const std::string title = GetSaveAsTitle();
    SDLogPPDebugF("Using filter %s with title %s", filter.c_str(), title.c_str());
    // The filter is empty when the package could not be read. m_cancelled stays false here, so
    // Execute reports a failure; the two cancel exits below keep it silent.
    if (filter.empty())
        return {};
    if (g_prompts == nullptr) {
        SDLogPPDebug("CFileDialog::DoModal failed");
        m_cancelled = true;
        return {};
    }
    CSaveFileRequest request;
    request.title = "Save As " + title;
    request.filter = filter;
    request.extensions = extensions;
    request.filterIndex = m_defaultFilterIndex;
    // The document's title is the name offered; a dot in it would pass for
    // an extension, so such a title carries the offered entry's.
    request.fileName = SafeFileNameOf(GetOfferedFileTitle());
    // filterIndex counts from 1 and is checked against the list before use. With entry 1 being
    // TIFF, the title "Exhibit 1.2" is offered as "Exhibit 1.2.tif".
    if (request.fileName.find('.') != std::string::npos && request.filterIndex >= 1 &&
        size_t(request.filterIndex) <= extensions.size())
        request.fileName += "." + extensions[size_t(request.filterIndex - 1)];
    CSaveFileChoice choice;
    if (!g_prompts->ChooseSavePath(request, choice) || choice.path.empty()) {
        m_cancelled = true;
        return {};
    }
    SDLogPPDebugF("CFileDialog::DoModal succeeded and returned path %s", choice.path.c_str());
    return choice.path;
}

void CPubSaveAs::GetSaveAsFilter(std::string& filter, std::vector<std::string>& extensions)
{
    SDLogPPDebug("void CPubSaveAs::GetSaveAsFilter(std::string&, std::vector<std::string>&)");
    // Both outputs are cleared first, and the failure exits below return without filling them;
    // GetSavePathname takes the empty filter as the sign that nothing can be saved.
    filter.clear();
    extensions.clear();
    std::string firstPage;
    try {
        std::unique_ptr<CPEXFile> pex = CPEXFileFactory::OpenPEXFile(m_sourcePath);
        if (!pex) {
            SDLogPPDebugF("Unable to open PEX AuxData (%s:%d)", __FILE__, __LINE__);
            return;
        }
        // Reads into m_auxData itself, so a successful read also gives Execute the page list and
        // image flag it decides by.
        if (!pex->ReadAuxData(&m_auxData, 0xFFFFFFFFu)) {
            SDLogPPDebugF("Unable to read PEX AuxData (%s:%d)", __FILE__, __LINE__);
            return;
        }
        if (m_auxData.Pages.empty() || !m_auxData.Pages.front()) {
            SDLogPPDebugF("Unable to open PEX AuxDataPage (%s:%d)", __FILE__, __LINE__);
            return;
        }
        firstPage = FirstPageName(m_auxData);
        if (firstPage.empty()) {
            SDLogPPDebugF("Unable to retrieve page 0 filename from PEX AuxDataPage (%s:%d)", __FILE__, __LINE__);
            return;
        }
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebugF("Unable to open PEX AuxData (%s:%d): %s", __FILE__, __LINE__, e->GetDevString().c_str());
        return;
    }
    if (m_auxData.IsImage) {
        // Four fixed entries, then the first page's own format if it is not among them: "scan.gif"
        // adds a fifth, "scan.jpeg" does not.
        BuildImageSaveFilter({".tif", ".jpg", ".pex", ".png", firstPage}, filter, extensions);
    } else {
        const size_t dot = firstPage.rfind('.');
        const std::string native = dot == std::string::npos ? firstPage : firstPage.substr(dot);
        // The extensions must follow the order of the filter entries. A ".doc" document gives pex,
        // doc, png beside the PEX, Word and PNG entries.
        extensions.push_back("pex");
        const std::string entries = GetNativeFilter(native, extensions);
        extensions.push_back("png");
        filter = "PEX File (*.pex)|*.pex|" + entries + "|" + "PNG File (*.png)|*.png|";
    }
    SetDefaultFilterIndex(firstPage, m_auxData.IsImage);
}

// Appends the extensions and returns the matching filter entries without a closing bar, which the
// caller adds.
std::string CPubSaveAs::GetNativeFilter(const std::string& native, std::vector<std::string>& extensions)
{
    struct Entry {
        const char* match;
        const char* entries;
        const char* extensions;
    };
    // In each row the number of extensions must equal the number of filter entries, or the
    // dialog's index would no longer fit the list. A row can offer more than was matched: ".htm"
    // offers both *.htm and *.html.
    static constexpr Entry kEntries[] = {
        {".rtf", "Rich Text (*.rtf)|*.rtf", "rtf"},
        {".doc", "Microsoft Word (*.doc)|*.doc", "doc"},
        {".wp,.wpd", "WordPerfect File (*.wp)|*.wp|WordPerfect File (*.wpd)|*.wpd", "wp,wpd"},
        {".msg", "Microsoft Outlook File (*.msg)|*.msg", "msg"},
        {".htm,.html", "Web Page (*.htm)|*.htm|Web Page (*.html)|*.html", "htm,html"},
        {".txt", "Plain Text File (*.txt)|*.txt", "txt"},
        {".jpg", "JPEG (*.jpg)|*.jpg", "jpg"},
        {".bmp", "Bitmap (*.bmp)|*.bmp", "bmp"},
        {".tif,.tiff,.jfx",
         "TIFF Document (*.tif)|*.tif|TIFF Document (*.tiff)|*.tiff|TIFF Document (*.jfx)|*.jfx", "tif,tiff,jfx"},
        {".gif", "GIF File (*.gif)|*.gif", "gif"},
        {".pdf", "PDF File (*.pdf)|*.pdf", "pdf"},
        {".png", "PNG File (*.png)|*.png", "png"},
    };
    // Compared with regard to case, as the stored names are.
    for (const Entry& entry : kEntries) {
        const std::vector<std::string> matches = SplitComma(entry.match);
        if (std::find(matches.begin(), matches.end(), native) == matches.end())
            continue;
        for (const std::string& e : SplitComma(entry.extensions))
            extensions.push_back(e);
        return entry.entries;
    }
    // A type not in the table is offered under its own extension: ".xls" gives "(*.xls)|*.xls" and
    // the extension "xls".
    const std::string bare = native.empty() || native[0] != '.' ? native : native.substr(1);
    extensions.push_back(bare);
    return "(*" + native + ")|*" + native;
}

void CPubSaveAs::SetDefaultFilterIndex(const std::string& firstPageName, bool isImage)
{
    const std::string last3 = QVFC::ToAsciiLower(firstPageName.size() >= 3 ? firstPageName.substr(firstPageName.size() - 3)
                                                              : firstPageName);
    // The numbers are positions, counted from 1, in the lists GetSaveAsFilter builds. For images
    // these are TIFF, JPEG, PEX, PNG and then the page's own format; for native documents PEX
    // comes first and the document's type second. A change of order there has to be followed here.
    switch (m_saveType) {
    case eSaveTypeNative:
        if (!isImage)
            m_defaultFilterIndex = 2;
        else if (last3 == "jpg")
            m_defaultFilterIndex = 2;
        else if (last3 == "tif")
            m_defaultFilterIndex = 1;
        else if (last3 == "png")
            m_defaultFilterIndex = 4;
        else {
            // The first page's own format is the fifth entry when it was
            // appended.
            std::string filter;
            std::vector<std::string> extensions;
            BuildImageSaveFilter({".tif", ".jpg", ".pex", ".png", firstPageName}, filter, extensions);
            // The list is built again just to count it: "scan.gif" gives five entries and so 5,
            // while "scan.tiff" gives four and so 1, the TIFF entry.
            m_defaultFilterIndex = extensions.size() >= 5 ? 5 : 1;
        }
        break;
    case eSaveTypeImage:
        m_defaultFilterIndex = 1;
        break;
    case eSaveTypePEX:
    default:
        // PEX is the third entry for images and the first for native documents; a save type
        // without a case of its own is treated the same way.
        m_defaultFilterIndex = isImage ? 3 : 1;
        break;
    }
}

bool CPubSaveAs::SaveAsPEX(const std::string& target)
{
    // The copy is made with m_auxData, which Execute has just refilled, so it carries the title,
    // author and dates the bundle holds now.
    const bool ok = CPEXFileFactory::SavePEXCopy(m_sourcePath, target, &m_auxData, std::string());
    SDLogPPDebugF("Save of PEX %s as PEX %s with AuxData %s", m_sourcePath.c_str(), target.c_str(),
                  ok ? "succeeded" : "failed");
    return ok;
}

// Takes file 0 out of the package and puts its contents at the target unconverted, so the target's
// extension has to suit the stored file; Execute sees to that for PDF and PNG.
bool CPubSaveAs::SaveAsNative(const std::string& target)
{
    std::unique_ptr<CPEXFile> pex;
    try {
        pex = CPEXFileFactory::OpenPEXFile(m_sourcePath);
    } catch (CSDException* caught) {
        // Taking the exception over releases it. pex stays null, and the test below turns that
        // into a plain false.
        const auto e = TakeException(caught);
    }
    SDLogPPDebugF(pex ? "CPEXFileFactory::OpenPEXFile(%s) succeeded" : "CPEXFileFactory::OpenPEXFile(%s) failed",
                  m_sourcePath.c_str());
    if (!pex)
        return false;
    std::string extracted;
    bool ok = false;
    // GetFile answers with the path of an extracted file. It is copied before the package is
    // closed further down.
    if (!pex->GetFile(0, extracted)) {
        SDLogPPDebugF("IPEXFile::GetFile(0) failed (%s:%d)", __FILE__, __LINE__);
    } else {
        platform::fs::FileReplacement::Options options;
        ok = pathfs::ReplaceContentsWithFile(NativePath::FromNative(extracted), StoredPath(target), options) == 0;
    }
    SDLogPPDebugF("Save of input PEX file 0 as %s %s", target.c_str(), ok ? "succeeded" : "failed");
    (void)pex->Close();  // the package was only read
    return ok;
}

CPubDocSaveAs::CPubDocSaveAs(const CContentId& id, int32_t type)
    : CPubSaveAs(id, static_cast<EPubDocSaveType>(type))
{
    SDLogPPDebug("CPubDocSaveAs::CPubDocSaveAs(const CContentId&, EPubDocSaveType)");
}

CPubDocSaveAs::~CPubDocSaveAs()
{
    SDLogPPDebug("CPubDocSaveAs::~CPubDocSaveAs()");
}

std::string CPubDocSaveAs::GetSourcePexPath()
{
    SDLogPPDebug("std::string CPubDocSaveAs::GetSourcePexPath()");
    std::string path;
    cui::CPubDocController::GetInstance()->GetDocumentPath(m_contentId, path);
    return path;
}

std::string CPubDocSaveAs::GetOfferedFileTitle()
{
    // Falls back step by step: the name in the aux data, the exhibit's title in the bundle, the
    // exhibit's name, and at last an empty text.
    if (!m_auxData.Name.empty())
        return m_auxData.Name;
    // A package built without a name in its aux data: the title the bundle
    // shows the document under, so the dialog does not open on an empty name.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    CPubBundleExhibit exhibit;
    if (bundle == nullptr || !bundle->GetExhibit(m_contentId, exhibit))
        return {};
    return !exhibit.strExhibitTitle.empty() ? exhibit.strExhibitTitle : exhibit.strExhibitName;
}

void CPubDocSaveAs::FillAuxData(CPexAuxData& aux)
{
    SDLogPPDebug("void CPubDocSaveAs::FillAuxData(CPexAuxData&)");
    cui::CDocumentData data;
    // A document the controller does not find leaves aux as it was.
    if (!cui::CPubDocController::GetInstance()->GetDocument(m_contentId, data))
        return;
    // Only the descriptive fields are overwritten; the page list stays as read from the package.
    aux.GUID = data.strGuid;
    aux.Name = data.strTitle;
    aux.Type = data.strType;
    // A date that is null or invalid is passed as a null pointer rather than as a date value.
    aux.SetDateTime(data.date.GetStatus() == COleDateTime::valid ? &data.date : nullptr);
    aux.Author = data.strAuthor;
    aux.Recipient = data.strRecipient;
    aux.BatesStart = data.strBatesStart;
    aux.BatesEnd = data.strBatesEnd;
    aux.DataType = kPexDataTypeDocument;
    aux.IsImage = data.bIsImage;
}

// ---------------------------------------------------------------- transcript information

namespace {

constexpr int32_t kHeaderGrowth = 16384;

// The head elements of the bundle's record in place of the transcript's
// own.
class CProjTxToXml : public CTXToXML {
public:
    // Keeps only the record's address, so the record must outlive the converter. WriteTranscript
    // hands in the exporter's own member.
    explicit CProjTxToXml(const CPubBundleTranscript& record) : m_record(&record) {}
    using CTXToXML::WriteInfo;
    // The transcript file is left unused: title, date, draft flag and GUID come from the bundle's
    // record, so changes made in the bundle show in the export.
    bool WriteInfo(CXmlStore& store, int32_t indent, CTXFile&) override
    {
        const CPubBundleTranscript& r = *m_record;
        char date[64];
        // Month and day are not padded: 9 February 2001 is written as 2001-2-9.
        std::snprintf(date, sizeof date, "%lu-%lu-%lu", static_cast<unsigned long>(r.date.GetYear()),
                      static_cast<unsigned long>(r.date.GetMonth()), static_cast<unsigned long>(r.date.GetDay()));
        // Name and GUID go through WriteEscaped, since a title with "&" or "<" would otherwise
        // break the document. The && chains stop at the first write that fails.
        bool ok = WriteIndent(store, indent) && store.WriteText("<Title>") && WriteEscaped(store, r.strName) &&
                  store.WriteText("</Title>\r\n");
        ok = ok && WriteIndent(store, indent) && store.WriteText(std::string("<Date>") + date + "</Date>\r\n");
        ok = ok && WriteIndent(store, indent) &&
             store.WriteText(std::string("<Flags IsDraft=\"") + (r.bIsDraft ? "Yes" : "No") +
                             "\" IsSealed=\"No\"/>\r\n");
        ok = ok && WriteIndent(store, indent) && store.WriteText("<GUID>") && WriteEscaped(store, r.strGuid) &&
             store.WriteText("</GUID>\r\n");
        return ok;
    }

private:
    const CPubBundleTranscript* m_record;
};

}  // namespace

class CTXXMLExporter::Output {
public:
    platform::fs::FileReplacement file;
    // True from a successful Begin until a successful Commit; Close refuses to commit without it.
    bool open = false;
};

// Failures do not throw here but set m_failed, which CreateTXExporter tests before it hands the
// exporter out. The other members may be used only when it is false.
CTXExporter::CTXExporter(const std::string& transcriptPath, const CContentId& id, const std::string& outputPath)
    : m_transcriptPath(transcriptPath), m_outputPath(outputPath), m_contentId(id)
{
    SDLogPPDebug("CTXExporter::CTXExporter(const std::string&, const CContentId&, const std::string&)");
    if (transcriptPath.empty() || outputPath.empty()) {
        m_failed = true;
        return;
    }
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    if (bundle == nullptr || !bundle->GetTranscript(id, m_record)) {
        m_failed = true;
        return;
    }
    // The reader is kept as a member because m_transcript comes from it and is still needed when
    // WriteTranscript runs.
    m_reader = std::make_unique<OpenTranscriptForReading>(OpenTranscriptForReading::Sessions::ProgramOrOwn);
    m_transcript = m_reader->Open(StoredPath(transcriptPath));
    if (m_transcript == nullptr)
        m_failed = true;
}

CTXExporter::~CTXExporter() = default;

CTXXMLExporter::CTXXMLExporter(const std::string& transcriptPath, const CContentId& id,
                               const std::string& outputPath)
    : CTXExporter(transcriptPath, id, outputPath), m_output(std::make_unique<Output>())
{
}

CTXXMLExporter::~CTXXMLExporter() = default;

bool CTXXMLExporter::Open()
{
    // Begins a replacement of the output file; what is written goes to its descriptor and takes
    // the output's place at Commit.
    if (pathfs::Begin(m_output->file, StoredPath(m_outputPath)) != 0)
        return false;
    m_output->open = true;
    return true;
}

bool CTXXMLExporter::WriteHeader()
{
    // The head is collected in memory and reaches the file only in WriteTranscript. This step must
    // run before the sections, which append to m_header and use m_indent.
    m_header = std::make_unique<CBinData>(kHeaderGrowth);
    m_header->SetData("<?xml version=\"1.0\" standalone=\"no\" ?>\r\n", -1);
    m_header->SetData("<!DOCTYPE BinderTranscriptInfo SYSTEM \"bndr2001_02_12.dtd\" >\r\n", -1);
    m_header->SetData("<BinderTranscriptInfo>\r\n", -1);
    m_indent = 2;
    return true;
}

void CTXXMLExporter::AppendSection(const char* name)
{
    // Writes an element with no content. At indent 2, "Issues" gives "  <Issues>" and "
    // </Issues>" on lines of their own.
    const std::string indent(size_t(m_indent), ' ');
    m_header->SetData((indent + "<" + name + ">\r\n").c_str(), -1);
    m_header->SetData((indent + "</" + name + ">\r\n").c_str(), -1);
}

// The argument has no effect on this section or the next two. They appear in the document in the
// order in which the methods are called.
bool CTXXMLExporter::WriteStructureEntries(bool)
{
    AppendSection("StructureEntries");
    return true;
}

bool CTXXMLExporter::WriteIssues(bool)
{
    AppendSection("Issues");
    return true;
}

bool CTXXMLExporter::WriteAnnotations(bool)
{
    AppendSection("Annotations");
    return true;
}

bool CTXXMLExporter::WriteTranscript()
{
    // A failed write must not be put in place as a finished export.
    CBinData transcript(kHeaderGrowth);
    CProjTxToXml converter(m_record);
    // The transcript is converted in memory first, so a failed conversion leaves the output file
    // untouched.
    if (!converter.ConvertToMemory(transcript, m_indent, *m_transcript))
        return false;
    const int fd = m_output->file.Descriptor();
    static constexpr char kEnd[] = "</BinderTranscriptInfo>";
    // Head, transcript and end tag must follow in this order to make one well-formed document. The
    // size less 1 leaves out the terminating zero of kEnd.
    return platform::fs::WriteAll(fd, m_header->GetData(), size_t(m_header->GetLength())) == 0 &&
           platform::fs::WriteAll(fd, transcript.GetData(), size_t(transcript.GetLength())) == 0 &&
           platform::fs::WriteAll(fd, kEnd, sizeof kEnd - 1) == 0;
}

bool CTXXMLExporter::Close()
{
    if (!m_output->open || m_output->file.Commit() != 0)
        return false;
    m_output->open = false;
    // Comes after Commit because it loads the finished export by its path. Its outcome does not
    // change the result: an export without video data still counts as written.
    MergeVideo();
    return true;
}

void CTXXMLExporter::MergeVideo()
{
    // The video data lies beside the transcripts folder of the bundle.
    const std::string lower = QVFC::ToAsciiLower(m_transcriptPath);
    size_t at = std::string::npos;
    // Takes the earliest match of either spelling. Lower-casing ASCII letters keeps the length, so
    // the position also holds in the original path.
    for (const char* marker : {"transcripts/", "transcripts\\"}) {
        const size_t found = lower.find(marker);
        if (found != std::string::npos && (at == std::string::npos || found < at))
            at = found;
    }
    if (at == std::string::npos)
        return;
    // "transcripts" has 11 letters, so this is the separator the path itself uses.
    // "D:\case\Transcripts\a.ptx" leads to "D:\case\Video\" followed by the record's GUID and
    // ".xml".
    const char sep = m_transcriptPath[at + 11];
    const std::string video = m_transcriptPath.substr(0, at) + "Video" + sep + m_record.strGuid + ".xml";
    struct stat st {};
    // No video file is an ordinary case, and the export stays as it was committed.
    if (pathfs::Stat(StoredPath(video), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    XMLDoc output;
    XMLDoc source;
    if (!output.Load(m_outputPath) || !source.Load(video))
        return;
    XMLNodePtr element = source.FindRootChild("VideoEx");
    if (element == nullptr)
        return;
    // The file is saved again only when the element was really appended under the root; a failed
    // save is logged and not passed on.
    if (output.AppendCopy(output.GetRootElement(), element) != nullptr && !output.SaveAs(m_outputPath))
        SDLogPPWarnF("The video data could not be added to %s", m_outputPath.c_str());
}

std::unique_ptr<CTXExporter> CreateTXExporter(int32_t kind, const std::string& transcriptPath, const CContentId& id,
                                              const std::string& outputPath)
{
    // Kind 0, the XML export, is the only one offered. Null is also the answer when the
    // constructor could not find the record or open the transcript, so callers have one test to
    // make.
    if (kind != 0)
        return nullptr;
    auto exporter = std::make_unique<CTXXMLExporter>(transcriptPath, id, outputPath);
    if (exporter->Failed())
        return nullptr;
    return exporter;
}

bool ExportTranscriptInfoXML(const std::string& transcriptPath, const CContentId& id, const std::string& outputPath)
{
    SDLogPPDebug("bool ExportTranscriptInfoXML(const std::string&, const CContentId&, const std::string&)");
    std::unique_ptr<CTXExporter> exporter = CreateTXExporter(0, transcriptPath, id, outputPath);
    if (!exporter)
        return false;
    // The chain stops at the first step that fails. Close is then not called, so nothing is
    // committed and an incomplete export does not take the output's place.
    const bool written = exporter->Open() && exporter->WriteHeader() && exporter->WriteStructureEntries(true) &&
                         exporter->WriteIssues(true) && exporter->WriteAnnotations(true) &&
                         exporter->WriteTranscript();
    return written && exporter->Close();
}
