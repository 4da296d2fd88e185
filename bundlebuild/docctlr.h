// The document controllers of the open bundle.
//
// cui::CPubDocController is the one place through which the program adds,
// changes, reads and removes the bundle's documents (exhibits). A document
// is an exhibit package (.pex) in the bundle's Exhibits folder plus an
// exhibit record in the bundle. The controller writes a document's
// descriptive fields into the package's aux data, but never edits the
// bundle's records itself: it announces each change as a bundle document
// event (type 25300) and the bundle manager, the document tree and the
// document windows act on it.
//
//   10  AddNew  CPubBundleDocumentEvent    insert the exhibit record
//   11  AddNew  CPubBundleAddDocEvent      a document was added (tree item;
//                                          nFlag: select it; furtherItems:
//                                          the transcripts it is linked to)
//   13  Modify  CPubBundleChangeDocEvent   replace the exhibit record
//   28  Delete  CPubBundleCloseDocEvent    about to be removed (before its
//                                          file is touched)
//    9  Delete  CPubBundleDeleteDocEvent   remove the exhibit record
//
// Each event carries the content id (0, GUID) and an exhibit record that
// lives only for the delivery. A change that the bundle could not store
// (bundle.xml could not be written) is reported by the bundle manager; the
// controller then puts back what it had changed (the package's aux data,
// the document's file), sends nothing further and answers false, so the
// bundle and its files stay as they were.
//
// cui::CPubDocUIController carries out the document commands of the
// navigation pane and the document windows: delete, and the properties
// dialog. The dialog and the edition come in as services the program
// installs (SetServices).
//
// Threads: the user-interface thread only.
#pragma once

#include "bundlebuild/contentimport.h"
#include "bundlebuild/docpropreg.h"
#include "contentwizard/core/itemdatagroup.h"
#include "util/eventbus.h"
#include "util/oledate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CContentId;
class CPexAuxData;

namespace cui {

// The fields of one bundle document.
struct CDocumentData {
    // The document's GUID: the base name of its package and the id text of
    // its content id.
    std::string strGuid;
    std::string strTitle;
    std::string strType;
    // Time of day dropped; invalid when the package has no valid date.
    COleDateTime date;
    std::string strAuthor;
    std::string strRecipient;
    std::string strBatesStart;
    std::string strBatesEnd;
    // The page images are to be, or have been, read by OCR.
    bool bOcr = false;
    // The package holds page images (not a native document).
    bool bIsImage = false;
    // GUID texts of the transcripts the document is linked to (imports).
    std::vector<std::string> transcriptLinks;
    int32_t nId = 0;
    uint32_t nPageCount = 0;
};

// Content import (contentimport.h) builds a document's package; Import is
// the importers' door, and AddFromImportData adds what it built.
class CPubDocController : public CContentImportHelper, public CEventProducer, public CEventConsumer {
public:
    // Runs OCR over a document whose OCR choice changed (the OCR front end).
    using OcrRunner = std::function<void(const CContentId& id)>;

    // The process-wide controller, made and initialised on first use.
    static CPubDocController* GetInstance();
    // De-initialises and deletes it; nothing when it was never made.
    static void DestroyInstance();

    // The program's OCR front end; without one a request is only logged
    // (the viewer edition's front end does no more). Kept across instances.
    static void SetOcrRunner(OcrRunner runner);

    CPubDocController(const CPubDocController&) = delete;
    CPubDocController& operator=(const CPubDocController&) = delete;
    ~CPubDocController() override;

    // Log "CPubDocController Initialized" / " DeInitialized"; true.
    bool Initialize();
    bool DeInitialize();

    // "PubDocController"; as a consumer (it subscribes to nothing)
    // "PubDocUIController".
    std::string ProducerName() const override;
    std::string ConsumerName() const override;

    // The package path of the open bundle's document id; false when there
    // is no bundle, no such exhibit or no path.
    bool GetDocumentPath(const CContentId& id, std::string& path);
    // The fields from the package at pexPath; false (a warning logged)
    // when it cannot be opened or read.
    bool GetDocumentData(CDocumentData& data, const std::string& pexPath);
    // Writes the fields into the package's aux data (title also as the
    // description; no valid date removes the date; a clear OCR flag clears
    // the package's, a set one leaves it). False when the package cannot
    // be read or rewritten; it is then as it was.
    bool SetDocumentData(const CDocumentData& data, const std::string& pexPath);
    // GetDocumentPath, then GetDocumentData.
    bool GetDocument(const CContentId& id, CDocumentData& data);
    // The same for data type 1 (document) only; false for any other.
    bool GetDocument(const CContentId& id, int32_t dataType, CDocumentData& data);

    // Adds a document whose package is in place as Exhibits\<GUID>.pex:
    // sends 10 and, once the bundle holds the record, 11; remembers type,
    // author and recipient. False, nothing sent, for a GUID that is not a
    // GUID text (it names the file) or one the bundle has already.
    bool AddNew(const CContentId& id, const CDocumentData& data, bool select);
    // For data type 1 only.
    bool AddNew(const CContentId& id, const CDocumentData& data, int32_t dataType, bool select);
    // After content import built the package of guid: the document's
    // record from the item's fields (title, type, date, author, recipient,
    // Bates range, OCR, transcript links) with the page count and image
    // flag, added through AddNew with content id (0, guid). newId is left
    // as it was. A bundle that does not take it adds a message to errors.
    bool AddFromImportData(int32_t& newId, const CDataImportData& item, const std::string& guid, uint32_t pageCount,
                           bool isImage, CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress,
                           bool select) override;
    // Writes the fields into the document's package, sends 13 with the
    // updated record, starts OCR when an image document's OCR choice
    // changed and remembers type, author and recipient. False, nothing
    // sent, when the document is not in the bundle or its package cannot
    // be read or written. The data type is not examined.
    bool Modify(const CContentId& id, const CDocumentData& data, int32_t dataType);
    // Sends 28, removes the document's file and sends 9. False, nothing
    // removed, when the document or its fields cannot be read or the file
    // cannot be removed. Throws CSDException* (kSDErrorFile) after 28 when
    // the file may not be written (another program holds it, or the
    // permissions forbid it); the record and file then stay.
    bool Delete(const CContentId& id, int32_t dataType);

    // The remembered values of a kind, most recent first.
    void GetPropertyValues(std::vector<std::string>& values, DocPropertyKind kind);
    // Records the three as the most recent of their lists.
    void RememberDocumentProperties(const std::string& type, const std::string& author,
                                    const std::string& recipient);

protected:
    CPubDocController();

private:
    CDocPropReg m_propertyReg;
};

// The properties dialog's data-group callback; bundles have none.
using ::CNoItemDataGroupDlgFn;
using ::IItemDataGroupDlgFn;

// What the document properties dialog is given.
struct CDocPropDlgRequest {
    int32_t nDataType = 1;
    int32_t nIcon = 0;
    std::string strTitle;
    std::string strType;
    std::string strAuthor;
    std::string strRecipient;
    std::string strBatesStart;
    std::string strBatesEnd;
    // Null status: no date.
    COleDateTime date;
    int32_t nOcr = 0;
    bool bIsImage = false;
    std::vector<std::string> types;
    std::vector<std::string> authors;
    std::vector<std::string> recipients;
    bool bReadOnly = false;
    // Whether OCR may be chosen.
    bool bOfferOcr = false;
    std::shared_ptr<CNoItemDataGroupDlgFn> dataGroups;
};

// What it gives back after OK.
struct CDocPropDlgResult {
    std::string strTitle;
    std::string strType;
    std::string strAuthor;
    std::string strRecipient;
    std::string strBatesStart;
    std::string strBatesEnd;
    int32_t nOcr = 0;  // 1: on
    bool bDateOn = false;
    COleDateTime date;
};

class CPubDocUIController {
public:
    static constexpr int32_t kDocumentIcon = 3579;

    struct SServices {
        // Runs the dialog modally; true when it ended with OK (result
        // filled). None: the dialog is not in this build.
        std::function<bool(const CDocPropDlgRequest&, CDocPropDlgResult&)> propertiesDialog;
        // Whether the program runs as the bundle viewer (no OCR choice).
        // None counts as the viewer.
        std::function<bool()> isViewerEdition;
        // The default document types, ";"-separated (none in the main
        // program).
        std::string defaultTypes;
    };
    // Kept across instances; the program installs them at start-up.
    static void SetServices(SServices services);

    static CPubDocUIController* GetInstance();
    static void DestroyInstance();

    CPubDocUIController(const CPubDocUIController&) = delete;
    CPubDocUIController& operator=(const CPubDocUIController&) = delete;
    virtual ~CPubDocUIController();

    bool Initialize();
    bool DeInitialize();

    // DeleteDocument for data type 1; false for any other.
    bool DeleteContent(const CContentId& id, int32_t dataType);
    // The document controller's Delete; its exception passes to the caller.
    bool DeleteDocument(const CContentId& id);
    // EditDocumentProperties for data type 1; nothing for any other.
    void EditProperties(const CContentId& id, int32_t dataType, bool readOnly);
    // Shows the document's properties and, after OK unless read-only,
    // stores the changes through the document controller's Modify. Nothing
    // when the document cannot be read. Raises the application exception
    // when no dialog is installed.
    void EditDocumentProperties(const CContentId& id, bool readOnly);

protected:
    CPubDocUIController() = default;
};

}  // namespace cui
