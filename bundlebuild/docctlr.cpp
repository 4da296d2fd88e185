/*
 * Adds, reads, changes and deletes the open bundle's documents, and runs the commands and
 * properties dialog that lead to those steps. The package file is edited or moved directly here,
 * while the bundle's record changes only through fired events. After an event that should change
 * the record, the code looks the record up again and takes what it finds, not an answer from the
 * event, as the outcome. If the record did not follow, the package fields or the file are put
 * back. The UI controller keeps no document state and passes its work to the document controller.
 */
#include "bundlebuild/docctlr.h"

#include "base/caughtexception.h"
#include "base/instanceslot.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"
#include "base/lascii.h"
#include "foundation/lencode.h"
#include "platform/fs/fs.h"
#include "util/guid.h"
#include "util/nativepath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace cui {

namespace {

// A static inside the function is made on the first call, so code running during program start-up
// can use it whatever the order in which the program's globals are made.
TInstanceSlot<CPubDocController>& DocInstance()
{
    static TInstanceSlot<CPubDocController> slot;
    return slot;
}

TInstanceSlot<CPubDocUIController>& DocUIInstance()
{
    static TInstanceSlot<CPubDocUIController> slot;
    return slot;
}

// The runner lives outside the controller, so DestroyInstance does not drop it. It is empty until
// SetOcrRunner is called, and calling an empty std::function throws, so Modify tests it first.
CPubDocController::OcrRunner& OcrRunnerSlot()
{
    static CPubDocController::OcrRunner runner;
    return runner;
}

CPubDocUIController::SServices& UIServices()
{
    static CPubDocUIController::SServices services;
    return services;
}

constexpr int32_t kDocumentDataType = CPubDataTypes::Document;
constexpr uint32_t kAllAuxGroups = 0xFFFFFFFF;
constexpr char kCannotRemoveText[] =
    "This document can not be removed;\n it is currently open by another user or\n you do not have the required "
    "file permissions.";

// Asks for the existing manager, so a mere lookup does not create one. The pointer is not owned
// and is fetched afresh for each use, because an event fired in between may have changed which
// bundle is current.
CPubBundle* OpenDocBundle()
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager != nullptr ? manager->FindCurrentBundle() : nullptr;
}

// False means either no open bundle or no such record. With no bundle open, the duplicate check in
// AddNew therefore passes, and it is the second lookup, after the insert event, that makes AddNew
// fail.
bool FindExhibit(const std::string& guid, CPubBundleExhibit& exhibit)
{
    const CPubBundle* bundle = OpenDocBundle();
    return bundle != nullptr && bundle->GetExhibit(CContentId(0, guid), exhibit);
}

// The package's aux data, every group; false when it cannot be read.
bool ReadAux(const std::string& pexPath, CPexAuxData& aux)
{
    // A CSDException pointer thrown while opening or reading is not caught here, so each caller
    // wraps the call in its own try block. The unique_ptr still releases the file on that path.
    std::unique_ptr<CPEXFile> file = CPEXFileFactory::OpenPEXFile(pexPath);
    if (!file)
        return false;
    const bool read = file->ReadAuxData(&aux, kAllAuxGroups);
    (void)file->Close();  // the package was only read
    return read;
}

// Copies only year, month and day, so 17 May 2020 14:30 becomes 17 May 2020 with no time. The
// argument must be valid; GetDocumentData checks that before calling.
COleDateTime DateOnly(const COleDateTime& date)
{
    COleDateTime day;
    day.SetDate(date.GetYear(), date.GetMonth(), date.GetDay());
    return day;
}

// The status is compared first and the value only when both dates are valid, so two null dates
// match whatever value they still hold.
bool SameDate(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetStatus() == b.GetStatus() && (a.GetStatus() != COleDateTime::valid || a == b);
}

// The exhibit record's date from a document's: none (zero) unless valid.
COleDateTime ExhibitDate(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? date : COleDateTime();
}

// Whether the bundle's record carries what was sent.
bool HoldsExhibit(const CPubBundleExhibit& sent)
{
    CPubBundleExhibit stored;
    // Compares the four fields that Modify sets on the record. A field added to Modify needs a
    // comparison here too, or a change to it that was not stored would pass as stored.
    return FindExhibit(sent.strGuid, stored) && stored.strExhibitTitle == sent.strExhibitTitle &&
           SameDate(stored.date, sent.date) && stored.IsImage() == sent.IsImage() && stored.bOCR == sent.bOCR;
}

// Whether a document's file may be written: opened for writing and locked
// exclusively (a reader of ours holding it shared, or a writer, refuses).
// The owner's write permission is put back first, as clearing a read-only
// mark would; someone else's file stays as it is.
bool MayWrite(const std::string& native)
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat st {};
    // Masking with 07777 drops the file type bits and keeps the permission bits: mode 0444 becomes
    // 0644. The result of the mode change is not checked, because the open that follows decides.
    if (fs.Stat(native.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) == 0)
        fs.SetPathMode(native.c_str(), (st.st_mode & 07777) | S_IWUSR);
    // Opened without O_CREAT or O_TRUNC, so a missing file gives false instead of being created
    // and an existing one keeps its contents.
    const int fd = fs.Open(native.c_str(), O_WRONLY, 0);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock fail at once; without it the user-interface thread would wait
    // until the other holder let go. The lock is only a probe and is released before returning.
    const bool locked = fs.Lock(fd, LOCK_EX | LOCK_NB) == 0;
    if (locked)
        fs.Lock(fd, LOCK_UN);
    (void)fs.Close(fd);  // nothing was written through it
    return locked;
}

// A free name beside native to move the file to while its removal is
// announced; empty when none is found.
std::string AsideName(const std::string& native)
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    for (int i = 0; i < 100; ++i) {
        // For a file G.pex and process 4321 the first name tried is G.pex.removing-4321-0. Staying
        // in the same folder keeps the later move a plain rename within one directory.
        std::string aside = native + ".removing-" + std::to_string(::getpid()) + "-" + std::to_string(i);
        struct stat st {};
        // LinkStat looks at the name itself, so a symbolic link with a missing target counts as
        // taken. Only ENOENT means free; after any other error the next number is tried.
        if (fs.LinkStat(aside.c_str(), &st) != 0 && errno == ENOENT)
            return aside;
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- documents

CPubDocController::CPubDocController() : CContentImportHelper("Document", kDocumentDataType)
{
    for (int32_t code : {BundleEvent::kDocAdded, BundleEvent::kDocChanged, BundleEvent::kDocRemoved,
                         BundleEvent::kDocClosed})
        RegisterEvent(BundleEvent::kSourceDocuments, code);
}

CPubDocController::~CPubDocController() = default;

CPubDocController* CPubDocController::GetInstance()
{
    // The constructor is protected, so the object is made with new inside this member function;
    // std::make_unique could not reach it. If Initialize answered false the result would be null,
    // which is why callers test the pointer.
    return DocInstance().GetOrMake([] {
        std::unique_ptr<CPubDocController> made(new CPubDocController());
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CPubDocController::DestroyInstance()
{
    // Uses Get, not GetInstance, so that shutting down does not first create a controller.
    // DeInitialize runs while the object is still whole.
    if (CPubDocController* instance = DocInstance().Get()) {
        instance->DeInitialize();
        DocInstance().Destroy();
    }
}

void CPubDocController::SetOcrRunner(OcrRunner runner)
{
    OcrRunnerSlot() = std::move(runner);
}

bool CPubDocController::Initialize()
{
    SDLOG_DEBUG("CPubDocController Initialized");
    return true;
}

bool CPubDocController::DeInitialize()
{
    SDLOG_DEBUG("CPubDocController DeInitialized");
    return true;
}

std::string CPubDocController::ProducerName() const
{
    return "PubDocController";
}

std::string CPubDocController::ConsumerName() const
{
    return "PubDocUIController";
}

bool CPubDocController::GetDocumentPath(const CContentId& id, std::string& path)
{
    SDLOG_DEBUG("bool cui::CPubDocController::GetDocumentPath(const CContentId&, std::string&)");
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const CPubBundle* bundle = manager ? manager->FindCurrentBundle() : nullptr;
    CPubBundleExhibit exhibit;
    if (bundle == nullptr || !bundle->GetExhibit(id, exhibit))
        return false;
    // The record is checked before the path is asked for. The caller's path may have been
    // overwritten even when the answer is false, so use it only after true.
    path = manager->GetExhibitFilePath(id);
    return !path.empty();
}

bool CPubDocController::GetDocumentData(CDocumentData& data, const std::string& pexPath)
{
    SDLOG_DEBUG("bool cui::CPubDocController::GetDocumentData(CDocumentData&, const std::string&)");
    try {
        CPexAuxData aux;
        if (!ReadAux(pexPath, aux))
            return false;
        // Nothing in data is touched until the read has succeeded. The transcript links and page
        // count are not filled here and keep whatever the caller had in them.
        data.strGuid = aux.GUID;
        data.strTitle = aux.Name;
        data.strType = aux.Type;
        data.strAuthor = aux.Author;
        data.strRecipient = aux.Recipient;
        data.strBatesStart = aux.BatesStart;
        data.strBatesEnd = aux.BatesEnd;
        data.bOcr = aux.HasOcr;
        data.bIsImage = aux.IsImage;
        data.nId = 0;
        if (aux.HasDateTime && aux.DateTime.GetStatus() == COleDateTime::valid) {
            data.date = DateOnly(aux.DateTime);
        } else {
            // The explicit invalid status is what later code tests: ExhibitDate and
            // SetDocumentData both treat any status other than valid as no date.
            COleDateTime invalid;
            invalid.SetDate(-1, -1, -1);
            invalid.SetStatus(COleDateTime::invalid);
            data.date = invalid;
        }
        return true;
    } catch (CSDException* caught) {
        // Only CSDException pointers are turned into false; an exception of another type passes on
        // to the caller.
        const auto e = TakeException(caught);
        SDLOG_WARN(e->GetError() +
                   " in bool cui::CPubDocController::GetDocumentData(CDocumentData&, const std::string&)");
        return false;
    }
}

bool CPubDocController::SetDocumentData(const CDocumentData& data, const std::string& pexPath)
{
    SDLOG_DEBUG("bool cui::CPubDocController::SetDocumentData(const CDocumentData&, const std::string&)");
    try {
        CPexAuxData aux;
        // The whole aux data is read first and then written back, so fields not assigned below go
        // back as they were read instead of being reset to defaults.
        if (!ReadAux(pexPath, aux))
            return false;
        aux.Name = data.strTitle;
        aux.Description = data.strTitle;
        aux.Type = data.strType;
        aux.Author = data.strAuthor;
        aux.Recipient = data.strRecipient;
        aux.BatesStart = data.strBatesStart;
        aux.BatesEnd = data.strBatesEnd;
        // The GUID and every text field are overwritten, even with empty values. Callers should
        // therefore start from data filled by GetDocument, as EditDocumentProperties does, and
        // change only what they mean to.
        aux.GUID = data.strGuid;
        if (data.date.GetStatus() == COleDateTime::valid)
            aux.SetDateTime(&data.date);
        else
            aux.SetDateTime(nullptr);
        // Clearing is the user's choice; setting waits for an OCR run.
        if (!data.bOcr)
            aux.ClearOcrFile();
        return CWriterPEX().ReplaceAuxData(pexPath, &aux);
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLOG_WARN(e->GetError() +
                   " in bool cui::CPubDocController::SetDocumentData(const CDocumentData&, const std::string&)");
        return false;
    }
}

bool CPubDocController::GetDocument(const CContentId& id, CDocumentData& data)
{
    SDLOG_DEBUG("bool cui::CPubDocController::GetDocument(const CContentId&, CDocumentData&)");
    std::string path;
    return GetDocumentPath(id, path) && GetDocumentData(data, path);
}

bool CPubDocController::GetDocument(const CContentId& id, int32_t dataType, CDocumentData& data)
{
    SDLOG_DEBUG("bool cui::CPubDocController::GetDocument(const CContentId&, int32_t, CDocumentData&)");
    return dataType == kDocumentDataType && GetDocument(id, data);
}

bool CPubDocController::AddNew(const CContentId& id, const CDocumentData& data, bool select)
{
    SDLOG_DEBUG("bool cui::CPubDocController::AddNew(const CContentId&, const CDocumentData&, bool)");
    SDLogPPDebugF("AddNew id:%d guid:%s", id.GetNumber(), id.GetIdText().c_str());
    // The text becomes part of the locator path below, so anything but a GUID, such as a text with
    // a path separator, must stop here. The id argument only goes to the log; the record is kept
    // under data.strGuid.
    if (!IsGuidText(data.strGuid)) {
        SDLOG_WARN("Not a document GUID: " + data.strGuid);
        return false;
    }
    CPubBundleExhibit existing;
    if (FindExhibit(data.strGuid, existing)) {
        SDLOG_WARN("The bundle holds the document " + data.strGuid + " already");
        return false;
    }

    CPubBundleExhibit exhibit;
    exhibit.strGuid = data.strGuid;
    exhibit.strExhibitTitle = data.strTitle;
    exhibit.date = ExhibitDate(data.date);
    exhibit.SetImage(data.bIsImage);
    exhibit.bOCR = data.bOcr;
    CPubBundleLocator locator;
    locator.strPathType = "RELATIVE";
    // For GUID G this gives \Exhibits\G.pex, relative to the bundle. Whether the package is there
    // is not checked, so it must be in place before the call.
    locator.strPath = "\\Exhibits\\" + data.strGuid + ".pex";
    locator.strImageType = "PEX";
    locator.strGuid = data.strGuid;
    exhibit.AddLocator(locator);

    const CContentId documentId(0, data.strGuid);
    CPubBundleDocumentEvent insert(BundleEvent::kDocExhibitAdded, &exhibit, documentId);
    // The event points at the local exhibit, and the lookup below expects the bundle to have acted
    // already, so delivery has to finish before Fire returns.
    Fire(&insert);
    // The tree must not show a document the bundle could not store.
    if (!FindExhibit(data.strGuid, existing))
        return false;

    CPubBundleAddDocEvent added(&exhibit, documentId);
    for (const std::string& link : data.transcriptLinks)
        added.furtherItems.emplace_back(0, link);
    added.nFlag = select ? 1 : 0;
    // No lookup follows this event. The record is already stored, so the document counts as added
    // whatever the receivers do with the notice.
    Fire(&added);

    // Reached only after success, so values from a refused document do not enter the remembered
    // lists.
    RememberDocumentProperties(data.strType, data.strAuthor, data.strRecipient);
    return true;
}

bool CPubDocController::AddNew(const CContentId& id, const CDocumentData& data, int32_t dataType, bool select)
{
    SDLOG_DEBUG("bool cui::CPubDocController::AddNew(const CContentId&, const CDocumentData&, int32_t, bool)");
    return dataType == kDocumentDataType && AddNew(id, data, select);
}

bool CPubDocController::AddFromImportData(int32_t&, const CDataImportData& item, const std::string& guid,
                                          uint32_t pageCount, bool isImage, CMultiErrMgr& errors,
                                          IPubDataUtilityProgressInterface*, bool select)
{
    SDLOG_DEBUG("virtual bool cui::CPubDocController::AddFromImportData(int32_t&, const CDataImportData&, "
                "const std::string&, uint32_t, bool, CMultiErrMgr&, IPubDataUtilityProgressInterface*, bool)");
    CDocumentData data;
    data.strGuid = guid;
    data.strTitle = item.GetTitle();
    data.strType = item.GetType();
    data.date = item.GetDate();
    data.strAuthor = item.GetAuthor();
    data.strRecipient = item.GetRecipient();
    data.strBatesStart = item.GetBatesStart();
    data.strBatesEnd = item.GetBatesEnd();
    data.bOcr = item.GetOCR();
    data.transcriptLinks = item.GetTranscriptLinkIDs();
    data.nPageCount = pageCount;
    data.bIsImage = isImage;
    // A malformed GUID, a duplicate and a bundle that did not store the record all come back as
    // false and give the same message; the log tells the first two apart.
    if (AddNew(CContentId(0, guid), data, kDocumentDataType, select))
        return true;
    errors.AddError("The " + GetKindName() + " \"" + item.GetTitle() + "\" could not be added to the bundle.");
    return false;
}

bool CPubDocController::Modify(const CContentId& id, const CDocumentData& data, int32_t)
{
    SDLOG_DEBUG("bool cui::CPubDocController::Modify(const CContentId&, const CDocumentData&, int32_t)");
    std::string path;
    CPexAuxData before;
    if (!GetDocumentPath(id, path))
        return false;
    try {
        // These fields are the way back if the bundle refuses the change, so they must be read
        // before SetDocumentData rewrites the package.
        if (!ReadAux(path, before))
            return false;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLOG_WARN(e->GetError() + " in cui::CPubDocController::Modify");
        return false;
    }
    // The package is written before the event goes out. A failure here has changed no record and
    // told no receiver, so there is nothing to undo.
    if (!SetDocumentData(data, path))
        return false;

    // The record is the bundle's, found by the id it is kept under.
    CPubBundleExhibit record;
    // Starting from the stored record keeps what is not set below, such as its locators. A record
    // built afresh would lose them when the event replaces the stored one.
    FindExhibit(id.GetIdText(), record);
    // Must come before record.bOCR is overwritten below, or the two would always be equal and OCR
    // would never start.
    const bool ocrChanged = data.bOcr != record.bOCR;
    record.strExhibitTitle = data.strTitle;
    record.date = ExhibitDate(data.date);
    record.SetImage(data.bIsImage);
    record.bOCR = data.bOcr;

    CPubBundleChangeDocEvent changed(&record, CContentId(0, record.strGuid));
    Fire(&changed);
    if (!HoldsExhibit(record)) {
        // The bundle kept its record: the package goes back to match it.
        if (!CWriterPEX().ReplaceAuxData(path, &before))
            SDLOG_ERROR("The fields of " + path + " could not be put back after a failed change");
        return false;
    }

    // A switch in either direction calls the runner: record on and data off counts as changed just
    // as off to on does. The runner gets only the id, so it must look up the new choice itself,
    // which is stored by now.
    if (ocrChanged && data.bIsImage) {
        if (OcrRunnerSlot())
            OcrRunnerSlot()(CContentId(0, record.strGuid));
        else
            SDLOG_DEBUG("cui::CBaseOCRUIManager::RunOCR: no OCR in this edition");
    }
    RememberDocumentProperties(data.strType, data.strAuthor, data.strRecipient);
    return true;
}

bool CPubDocController::Delete(const CContentId& id, int32_t)
{
    SDLOG_DEBUG("bool cui::CPubDocController::Delete(const CContentId&, int32_t)");
    std::string path;
    CDocumentData data;
    // The fields are read before anything is sent, because both events below carry a record built
    // from them. An unreadable package ends the deletion here with nobody told.
    if (!GetDocumentPath(id, path) || !GetDocumentData(data, path))
        return false;

    CPubBundleExhibit record;
    record.strGuid = id.GetIdText();
    record.strExhibitTitle = data.strTitle;
    record.SetImage(data.bIsImage);
    record.bOCR = data.bOcr;
    const CContentId documentId(0, id.GetIdText());
    CPubBundleCloseDocEvent closing(documentId, &record);
    // Goes out before the file is tested, so that document windows can let go of the package. One
    // still holding it locked would make MayWrite refuse.
    Fire(&closing);

    // A path from the bundle's records is removed only inside the bundle's
    // folder; a package elsewhere (one the user opened) stays.
    const CPubBundle* bundle = OpenDocBundle();
    // Looked up after the closing event. If no bundle is open by then, inside is false and the
    // file is left alone.
    const bool inside = bundle != nullptr && bundle->IsInsideBundleFolder(path);
    // The name the file system gives the same path, moved aside and back.
    const std::string native = CBundleManager::ExistingInstance()->GetExhibitNativeFile(id).native();
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat st {};
    // A file that is already gone is no error: aside stays empty, and only the record is removed.
    const bool exists = fs.Stat(native.c_str(), &st) == 0;
    std::string aside;
    if (exists && inside) {
        // This refusal is thrown, not returned, so the caller receives a text for the user.
        // Nothing has been moved yet and the removal event has not been sent.
        if (!MayWrite(native))
            THROW_SD_EXCEPTION(kSDErrorFile, kCannotRemoveText, path.c_str());
        // Moved aside, not deleted, until the bundle has dropped its record:
        // a bundle that cannot write its change gets the file back.
        aside = AsideName(native);
        // RenameNoReplace fails if another file took the name after AsideName tested it, instead
        // of overwriting that file.
        if (aside.empty() || fs.RenameNoReplace(native.c_str(), aside.c_str()) != 0) {
            SDLOG_WARN("The document " + path + " could not be removed: " + std::strerror(errno));
            return false;
        }
    } else if (exists) {
        SDLOG_WARN("Document file outside the bundle folder left in place: " + path);
    }

    CPubBundleDeleteDocEvent removed(documentId, &record);
    Fire(&removed);
    CPubBundleExhibit still;
    // A record that is still there means the bundle kept the document, so the file returns to its
    // old name. That move does not replace either, so a file that has appeared there meanwhile
    // survives.
    if (FindExhibit(id.GetIdText(), still)) {
        if (!aside.empty() && fs.RenameNoReplace(aside.c_str(), native.c_str()) != 0)
            SDLOG_ERROR("The document " + path + " could not be put back: " + std::strerror(errno));
        return false;
    }
    // The record is gone, so the deletion has succeeded for the user. A leftover aside file is
    // only logged, and true is still returned.
    if (!aside.empty() && fs.Remove(aside.c_str()) != 0)
        SDLOG_WARN("The removed document's file " + aside + " could not be deleted: " + std::strerror(errno));
    return true;
}

void CPubDocController::GetPropertyValues(std::vector<std::string>& values, DocPropertyKind kind)
{
    SDLOG_DEBUG("void cui::CPubDocController::GetPropertyValues(std::vector<std::string>&, DocPropertyKind)");
    m_propertyReg.GetValues(values, kind);
}

void CPubDocController::RememberDocumentProperties(const std::string& type, const std::string& author,
                                                   const std::string& recipient)
{
    SDLOG_DEBUG("void cui::CPubDocController::RememberDocumentProperties(const std::string&, const std::string&, "
                "const std::string&)");
    // The chain stops at the first value that is not taken, and the later ones are then not tried.
    // It is only logged, because the document itself is already stored.
    if (!m_propertyReg.AddValue(type, DocPropertyKind::Type) ||
        !m_propertyReg.AddValue(author, DocPropertyKind::Author) ||
        !m_propertyReg.AddValue(recipient, DocPropertyKind::Recipient))
        SDLOG_WARN("The document properties could not all be remembered");
}

// ---------------------------------------------------------------- document UI

CPubDocUIController::~CPubDocUIController() = default;

void CPubDocUIController::SetServices(SServices services)
{
    // Replaces the whole set. A member left empty in the new services clears the earlier one, so
    // pass all of them together.
    UIServices() = std::move(services);
}

CPubDocUIController* CPubDocUIController::GetInstance()
{
    return DocUIInstance().GetOrMake([] {
        std::unique_ptr<CPubDocUIController> made(new CPubDocUIController());
        if (!made->Initialize())
            made.reset();
        return made;
    });
}

void CPubDocUIController::DestroyInstance()
{
    if (CPubDocUIController* instance = DocUIInstance().Get()) {
        instance->DeInitialize();
        DocUIInstance().Destroy();
    }
}

bool CPubDocUIController::Initialize()
{
    SDLOG_DEBUG("CPubDocUIController Initialized");
    return true;
}

bool CPubDocUIController::DeInitialize()
{
    SDLOG_DEBUG("CPubDocUIController DeInitialized");
    return true;
}

bool CPubDocUIController::DeleteContent(const CContentId& id, int32_t dataType)
{
    SDLOG_DEBUG("bool cui::CPubDocUIController::DeleteContent(const CContentId&, int32_t)");
    // The type is tested first, so another kind of content does not even create the document
    // controller.
    return dataType == kDocumentDataType && DeleteDocument(id);
}

bool CPubDocUIController::DeleteDocument(const CContentId& id)
{
    SDLOG_DEBUG("bool cui::CPubDocUIController::DeleteDocument(const CContentId&)");
    CPubDocController* documents = CPubDocController::GetInstance();
    return documents != nullptr && documents->Delete(id, kDocumentDataType);
}

void CPubDocUIController::EditProperties(const CContentId& id, int32_t dataType, bool readOnly)
{
    SDLOG_DEBUG("void cui::CPubDocUIController::EditProperties(const CContentId&, int32_t, bool)");
    if (dataType == kDocumentDataType)
        EditDocumentProperties(id, readOnly);
}

void CPubDocUIController::EditDocumentProperties(const CContentId& id, bool readOnly)
{
    SDLOG_DEBUG("void cui::CPubDocUIController::EditDocumentProperties(const CContentId&, bool)");
    CPubDocController* documents = CPubDocController::GetInstance();
    CDocumentData data;
    // Comes before the dialog check, so the missing-dialog exception is raised only for a document
    // that could be read.
    if (documents == nullptr || !documents->GetDocument(id, kDocumentDataType, data))
        return;
    const SServices& services = UIServices();
    if (!services.propertiesDialog)
        RaiseNotInThisBuild("The document properties dialog", "cui::CPubDocUIController::EditDocumentProperties");

    CDocPropDlgRequest request;
    request.nDataType = kDocumentDataType;
    request.nIcon = kDocumentIcon;
    request.strTitle = data.strTitle;
    request.strType = data.strType;
    request.strAuthor = data.strAuthor;
    request.strRecipient = data.strRecipient;
    request.strBatesStart = data.strBatesStart;
    request.strBatesEnd = data.strBatesEnd;
    request.date = data.date;
    // An invalid date from the package is turned into null, the one status the dialog takes as no
    // date.
    if (request.date.GetStatus() != COleDateTime::valid)
        request.date.SetStatus(COleDateTime::null);
    request.nOcr = data.bOcr ? 1 : 0;
    request.bIsImage = data.bIsImage;
    // Remembered types go in first, so they stay ahead of the defaults appended below.
    documents->GetPropertyValues(request.types, DocPropertyKind::Type);
    // With defaults "Letter;;memo" and a remembered "Memo", the loop cuts at 0-6, 7-7 and 8-12,
    // then stops with start at 13. The empty entry is skipped and "memo" matches "Memo" without
    // regard to case, so the list is Memo, Letter.
    for (size_t start = 0; start < services.defaultTypes.size();) {
        size_t end = services.defaultTypes.find(';', start);
        if (end == std::string::npos)
            end = services.defaultTypes.size();
        const std::string entry = services.defaultTypes.substr(start, end - start);
        start = end + 1;
        // Searches the list as it grows, so a default named twice is also added only once.
        const bool known = std::any_of(request.types.begin(), request.types.end(),
                                       [&](const std::string& t) { return QVFC::AsciiEqualNoCase(t, entry); });
        if (!entry.empty() && !known)
            request.types.push_back(entry);
    }
    documents->GetPropertyValues(request.authors, DocPropertyKind::Author);
    documents->GetPropertyValues(request.recipients, DocPropertyKind::Recipient);
    request.bReadOnly = readOnly;
    request.bOfferOcr = services.isViewerEdition && !services.isViewerEdition();
    request.dataGroups = std::make_shared<CNoItemDataGroupDlgFn>();

    CDocPropDlgResult result;
    // The dialog runs before readOnly is looked at, so a read-only document is still shown, and
    // its result is dropped even after OK.
    if (!services.propertiesDialog(request, result) || readOnly)
        return;
    SDLOG_DEBUG("Updating Document properties");
    // Only the dialog's fields are replaced. The GUID and image flag keep the values read above,
    // and Modify writes both back.
    data.strTitle = result.strTitle;
    data.strType = result.strType;
    data.strAuthor = result.strAuthor;
    data.strRecipient = result.strRecipient;
    data.strBatesStart = result.strBatesStart;
    data.strBatesEnd = result.strBatesEnd;
    // Only 1 counts as on. Any other value makes bOcr false, and SetDocumentData then clears the
    // OCR data in the package.
    data.bOcr = result.nOcr == 1;
    if (result.bDateOn && result.date.GetStatus() == COleDateTime::valid) {
        data.date = result.date;
    } else {
        data.date = COleDateTime();
        // The null status is what makes SetDocumentData remove the package's date and ExhibitDate
        // give the record an empty one. A valid date with bDateOn off ends here too.
        data.date.SetStatus(COleDateTime::null);
    }
    documents->Modify(id, data, kDocumentDataType);
}

}  // namespace cui
