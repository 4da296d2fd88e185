// The document controller's reads: cui::CPubDocController answers the
// descriptive fields of a bundle document (an exhibit package in the open
// bundle) from the package's auxiliary data. Its writing operations (add,
// modify, delete, the remembered property lists) and the document UI
// controller's commands are not in this build: they raise the application
// exception naming what is missing.
//
// Threads: the user-interface thread.
#pragma once

#include "util/oledate.h"

#include <cstdint>
#include <string>
#include <vector>

class CContentId;

namespace cui {

// The fields of one bundle document.
struct CDocumentData {
    std::string strGuid;
    std::string strTitle;
    std::string strType;
    // Time of day dropped; invalid when the package has no valid date.
    COleDateTime date;
    std::string strAuthor;
    std::string strRecipient;
    std::string strBatesStart;
    std::string strBatesEnd;
    // The package carries OCR text.
    bool bOcr = false;
    // The package holds page images (not a native document).
    bool bIsImage = false;
    std::vector<std::string> transcriptLinks;
    int32_t nId = 0;
    uint32_t nPageCount = 0;
};

class CPubDocController {
public:
    // The process-wide controller, made on first use.
    static CPubDocController* GetInstance();
    // Deletes it; nothing when it was never made.
    static void DestroyInstance();

    CPubDocController(const CPubDocController&) = delete;
    CPubDocController& operator=(const CPubDocController&) = delete;
    virtual ~CPubDocController();

    bool Initialize();
    bool DeInitialize();

    // The package path of the open bundle's document id; false when there
    // is no bundle, no such exhibit or no path.
    bool GetDocumentPath(const CContentId& id, std::string& path);
    // The fields from the package at pexPath; false (a warning logged)
    // when it cannot be opened or read.
    bool GetDocumentData(CDocumentData& data, const std::string& pexPath);
    // GetDocumentPath, then GetDocumentData.
    bool GetDocument(const CContentId& id, CDocumentData& data);
    // The same for data type 1 (document) only; false for any other.
    bool GetDocument(const CContentId& id, int32_t dataType, CDocumentData& data);

    // Not in this build: each raises the application exception.
    bool SetDocumentData(const CDocumentData& data, const std::string& pexPath);
    bool AddNew(const CContentId& id, const CDocumentData& data, bool select);
    bool Modify(const CContentId& id, const CDocumentData& data, int32_t dataType);
    bool Delete(const CContentId& id, int32_t dataType);

protected:
    CPubDocController();
};

class CPubDocUIController {
public:
    static CPubDocUIController* GetInstance();
    static void DestroyInstance();

    CPubDocUIController(const CPubDocUIController&) = delete;
    CPubDocUIController& operator=(const CPubDocUIController&) = delete;
    virtual ~CPubDocUIController();

    // Not in this build: each raises the application exception.
    void EditProperties(const CContentId& id, int32_t dataType, bool readOnly);
    bool DeleteContent(const CContentId& id, int32_t dataType);

protected:
    CPubDocUIController() = default;
};

}  // namespace cui
