// Saving bundle documents and the bundle in other forms: a document's Save
// As (CPubSaveAs, CPubDocSaveAs), the transcript-information export
// (ExportTranscriptInfoXML) and the older-layout bundle export
// (CPub4BundleExporter).
//
// The library shows no window itself: the save-file dialog, messages and
// the progress dialog come through ISaveAsPrompts, which the program
// installs at start-up (bundlebuild/ui/saveasprompts.h); with none
// installed a dialog answers cancel, messages go to the log and progress is
// not shown. Every file is written through the one file-replacement
// primitive, so a failed write leaves an existing target as it was.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundlebuild/dataprogress.h"
#include "util/bindata.h"
#include "util/xmldoc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class CTXAuxData;
class CTXFile;
class OpenTranscriptForReading;

// ---------------------------------------------------------------- prompts

// One save-file dialog: filter "description|pattern|...|" (a trailing "|"
// allowed), extensions parallel to its entries (no dot), the 1-based entry
// preselected.
struct CSaveFileRequest {
    std::string title;
    std::string filter;
    std::vector<std::string> extensions;
    int32_t filterIndex = 1;
    std::string fileName;
    // Ask before an existing file is replaced.
    bool overwritePrompt = true;
    // A name typed without extension gets the chosen entry's.
    bool appendExtension = true;
};

struct CSaveFileChoice {
    std::string path;
    // The 1-based entry chosen.
    int32_t filterIndex = 0;
};

// A progress dialog with two lines and a cancel button.
class ISaveAsProgress {
public:
    virtual ~ISaveAsProgress() = default;
    virtual void Start(const std::string& caption, int32_t range) = 0;
    // Moves the bar by delta (negative: back). False once the user
    // cancelled.
    virtual bool Step(int32_t delta) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetDetail(const std::string& text) = 0;
};

class ISaveAsPrompts {
public:
    virtual ~ISaveAsPrompts() = default;
    // False for cancel; the choice holds the whole path.
    virtual bool ChooseSavePath(const CSaveFileRequest& request, CSaveFileChoice& choice) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual std::unique_ptr<ISaveAsProgress> CreateProgress() = 0;
};

// Installs the prompts (not owned; null: none). Answers the ones before.
ISaveAsPrompts* SetSaveAsPrompts(ISaveAsPrompts* prompts);
ISaveAsPrompts* GetSaveAsPrompts();

// ---------------------------------------------------------------- document save as

enum EPubDocSaveType : int32_t {
    eSaveTypePEX = 0,
    eSaveTypeNative = 1,
    eSaveTypeImage = 2,
};

// Saves a bundle document outside the bundle: as a package again, as its
// native file, or as page images. Execute asks for the target, copies or
// converts, and answers whether the target was written.
class CPubSaveAs {
public:
    CPubSaveAs(const CContentId& id, EPubDocSaveType type);
    virtual ~CPubSaveAs();

    // report: show "Failed to save %s to %s" when the save fails (a write
    // that failed, an exhibit that cannot be read), never after the user
    // cancelled the dialog. Nothing throws; failures answer false.
    bool Execute(bool report);

    // The dialog; the chosen path or empty text (IsCancelled tells a
    // cancel from an exhibit whose formats could not be read).
    std::string GetSavePathname();
    bool IsCancelled() const { return m_cancelled; }
    // The filter and its extensions from the package's aux data (read
    // into m_auxData); empty when it cannot be read.
    void GetSaveAsFilter(std::string& filter, std::vector<std::string>& extensions);
    [[nodiscard]] bool SaveAsPEX(const std::string& target);
    [[nodiscard]] bool SaveAsNative(const std::string& target);
    // The entries for a native extension (with its dot), no trailing "|";
    // their extensions appended to the list.
    static std::string GetNativeFilter(const std::string& nativeExtension, std::vector<std::string>& extensions);
    void SetDefaultFilterIndex(const std::string& firstPageName, bool isImage);

    int32_t GetDefaultFilterIndex() const { return m_defaultFilterIndex; }
    const CPexAuxData& GetAuxData() const { return m_auxData; }

protected:
    virtual std::string GetSourcePexPath() = 0;
    virtual void FillAuxData(CPexAuxData& auxData) = 0;
    virtual std::string GetSaveAsTitle() = 0;
    // The file title the dialog offers: the aux data's name.
    virtual std::string GetOfferedFileTitle() { return m_auxData.Name; }

    CContentId m_contentId;
    std::string m_sourcePath;
    CPexAuxData m_auxData;
    EPubDocSaveType m_saveType;
    int32_t m_defaultFilterIndex = 0;
    bool m_cancelled = false;
};

// The image filter: for each name whose format is known, that format's
// entry once ("%s File (%s)|%s|"), its first extension in the list.
void BuildImageSaveFilter(const std::vector<std::string>& names, std::string& filter,
                          std::vector<std::string>& extensions);

// A document of the open bundle.
class CPubDocSaveAs : public CPubSaveAs {
public:
    CPubDocSaveAs(const CContentId& id, int32_t type);
    ~CPubDocSaveAs() override;
    // The callers' form: flags non-zero asks for the failure message (the
    // program's document commands ask for it).
    bool Execute(int32_t flags) { return CPubSaveAs::Execute(flags != 0); }
    int32_t GetKind() const { return m_saveType; }

protected:
    std::string GetSourcePexPath() override;
    void FillAuxData(CPexAuxData& auxData) override;
    std::string GetSaveAsTitle() override { return "Document"; }
    // The aux data's name, else the document's title in the open bundle.
    std::string GetOfferedFileTitle() override;
};

// ---------------------------------------------------------------- transcript information

// One bundle transcript written as a BinderTranscriptInfo document.
class CTXExporter {
public:
    CTXExporter(const std::string& transcriptPath, const CContentId& id, const std::string& outputPath);
    virtual ~CTXExporter();
    virtual bool Open() = 0;
    [[nodiscard]] virtual bool Close() = 0;
    [[nodiscard]] virtual bool WriteHeader() = 0;
    [[nodiscard]] virtual bool WriteStructureEntries(bool all) = 0;
    [[nodiscard]] virtual bool WriteIssues(bool all) = 0;
    [[nodiscard]] virtual bool WriteAnnotations(bool all) = 0;
    [[nodiscard]] virtual bool WriteTranscript() = 0;

    bool Failed() const { return m_failed; }

protected:
    CPubBundleTranscript m_record;
    std::string m_transcriptPath;
    std::string m_outputPath;
    // The reader's file (null when it did not open).
    CTXFile* m_transcript = nullptr;
    std::unique_ptr<OpenTranscriptForReading> m_reader;
    CContentId m_contentId;
    bool m_failed = false;
};

class CTXXMLExporter : public CTXExporter {
public:
    CTXXMLExporter(const std::string& transcriptPath, const CContentId& id, const std::string& outputPath);
    ~CTXXMLExporter() override;
    bool Open() override;
    // Puts the file in place, then adds the bundle's video data.
    [[nodiscard]] bool Close() override;
    [[nodiscard]] bool WriteHeader() override;
    [[nodiscard]] bool WriteStructureEntries(bool all) override;
    [[nodiscard]] bool WriteIssues(bool all) override;
    [[nodiscard]] bool WriteAnnotations(bool all) override;
    [[nodiscard]] bool WriteTranscript() override;

private:
    void AppendSection(const char* name);
    void MergeVideo();

    class Output;
    std::unique_ptr<Output> m_output;
    int32_t m_indent = 0;
    std::unique_ptr<CBinData> m_header;
};

// Kind 0 (the XML exporter) only; none when construction failed.
std::unique_ptr<CTXExporter> CreateTXExporter(int32_t kind, const std::string& transcriptPath, const CContentId& id,
                                              const std::string& outputPath);
// The whole export. True when the file was written (callers may ignore it).
bool ExportTranscriptInfoXML(const std::string& transcriptPath, const CContentId& id,
                             const std::string& outputPath);

// ---------------------------------------------------------------- older layout

// Writes page (from 0) of the open bundle's native document exhibit, drawn
// at dpi on a letter-size page, as a JPEG file at jpegPath; false when it
// cannot. The program installs one over the document viewer; with none,
// native documents are not rebuilt for the older layout.
using NativePageWriter =
    std::function<bool(const std::string& exhibitGuid, int32_t page, int32_t dpi, const std::string& jpegPath)>;
// Answers the writer before.
NativePageWriter SetNativePageWriter(NativePageWriter writer);

// Saves the open bundle as an unpacked folder of the older layout: the
// working folder copied, every package also rebuilt as the older image
// exhibit in Exhibits/V1 and named by bundle.xml, every transcript link to
// a package marked.
class CPub4BundleExporter : public IPubDataUtilityProgressInterface {
public:
    // chosenPath: the "Bundle.xml" the dialog gave; the folder is it
    // without its extension.
    explicit CPub4BundleExporter(const std::string& chosenPath = std::string(), QWidget* parent = nullptr);
    ~CPub4BundleExporter() override;

    // False when a file of the target could not be written or an exhibit
    // could not be rebuilt: the user is told why ("Unable to save the bundle
    // to %s." and the reason, through the prompts' message) and the target
    // is as it was before, so nothing half made is left. A cancel answers
    // true, with the target as far as it was written.
    bool Export(bool menuBar = true);
    // The callers' form: the path given here.
    bool Export(const std::string& chosenPath);

    void Start(int32_t range, const std::string& caption, const std::string& message,
               const std::string& detail) override;
    bool Update(int32_t amount, const std::string& detail, const std::string& message) override;
    void End() override;

    // False only when a native document page could not be written.
    bool CheckAndFixPdfExport(const std::string& targetFolder, bool menuBar);
    // False when a link document could not be saved (it keeps its old
    // contents).
    bool FixTranscriptLinks(const std::string& targetFolder);

    // The folder the chosen path names (its extension dropped; the letter
    // case kept), with a trailing separator.
    static std::string TargetFolderOf(const std::string& chosenPath);
    int32_t GetRange() const { return m_range; }
    bool IsCancelled() const { return m_cancelled; }

    // The source folder (tests; the bundle's working folder otherwise).
    void SetSourceFolder(const std::string& folder) { m_sourceFolder = folder; }

private:
    static void CopyProgress(const char* path, int percent, uint32_t context);
    static void PageProgress(short page, void* context);
    void OnPdfPage(int32_t index, int32_t count);
    // The PDF's own pictures as the pages; false when the pictures came out
    // page for page but a file failed.
    bool ExtractPdfImages(const std::string& pdf);
    class ExtractorProgress;
    bool ConvertExhibit(XMLDoc& bundle, XMLNodePtr element, const std::string& targetFolder);
    bool RenderNativeExhibit(XMLDoc& bundle, XMLNodePtr exhibit, const CPexAuxData& aux, const std::string& guid,
                             const std::string& v1, const std::string& rebuilt);
    // Marks the export failed; the first reason is the one shown.
    void Fail(const std::string& why);
    // Keeps a copy of a file the target held before the export, ahead of
    // its first rewrite; false (after Fail) when no copy could be made.
    bool Preserve(const std::string& path);
    // Notes what the target holds before anything is written.
    void NoteTargetBefore();
    // Takes away what the export wrote and puts back what it rewrote.
    void RollBack();
    bool MakeFolder(const std::string& folder);
    bool EnsureTemp();

    std::string m_chosenPath;
    std::string m_sourceFolder;
    std::string m_targetFolder;
    std::unique_ptr<ISaveAsProgress> m_progress;
    int32_t m_range = 0;
    int32_t m_fileNumber = 1;
    int32_t m_fileCount = 0;
    int32_t m_pageCount = 0;
    std::string m_exhibitName;
    std::vector<std::string> m_pages;
    std::unique_ptr<class CTempFolder> m_temp;
    std::string m_tempFolder;
    bool m_cancelled = false;
    bool m_menuBar = true;
    bool m_bundleChanged = false;
    bool m_writeFailed = false;
    std::string m_failure;
    // What the target held before this export (native paths), the first
    // folder the export made, and the copies of rewritten files.
    bool m_noted = false;
    std::vector<std::string> m_before;
    std::string m_madeRoot;
    std::vector<std::pair<std::string, std::string>> m_kept;
    // The exporter whose folder copy runs (the copy's context is a number).
    static CPub4BundleExporter* s_copying;
};
