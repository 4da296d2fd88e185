// Content import: the source files of one import item made into an exhibit
// package (.pex) in the open bundle's Exhibits folder, which the document
// controller then adds to the bundle as a document. The bundle and
// exchange-package importers fill a CDataImportData with the files and the
// fields of one item and call Import on the document controller, which
// derives from these classes:
//
//   CContentFileCreator <- CPubBundleContentFileCreator
//                       <- CContentImportHelper <- cui::CPubDocController
//
// Three kinds of source:
// - a .pex file, copied into the bundle; its own metadata replaces the
//   record's;
// - page images (TIFF, BMP, GIF, JPEG, PNG) or one PDF: an image package,
//   TIFF, BMP and GIF pages converted to JBIG2 where they can be, else JPEG;
// - any other file (a native document): opened in a hidden native-document
//   viewer and packaged as a text package with its page-break and
//   word-offset XML.
//
// Problems are messages in the caller's CMultiErrMgr and the run goes on;
// only a PDF that cannot be loaded and a native document whose word
// offsets cannot be exported raise the application exception
// (CSDException*) out of Import. Pages are converted in a private folder
// of the import's own, removed when its package is built or refused.
//
// The hidden viewer is a window, and this library has none: the program
// installs a factory of viewers (SetViewerFactory) over the document
// viewer's window; without one every native document is refused.
//
// Threads: the user-interface thread only.
#pragma once

#include "bundlebuild/dataprogress.h"
#include "bundlebuild/multierrmgr.h"
#include "contentwizard/dataimportdata.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The hidden native-document viewer content import reads a document with.
class IContentImportViewer {
public:
    virtual ~IContentImportViewer() = default;
    // Makes the hidden window (desktop child, 0, 0, 640 x 480, the first pane
    // id); false when it cannot be made.
    virtual bool Create() = 0;
    // Opens the file and waits until it has loaded; false when the viewer
    // cannot open it at all.
    virtual bool ViewFile(const std::string& path) = 0;
    // The open document is of a kind that reads as text.
    virtual bool IsTextDocumentType() const = 0;
    virtual void CloseFile() = 0;
};
using ContentImportViewerFactory = std::function<std::unique_ptr<IContentImportViewer>()>;

class CContentFileCreator {
public:
    // kindName: used in messages ("Document"); dataType: of the content.
    CContentFileCreator(std::string kindName, int32_t dataType);
    CContentFileCreator(const CContentFileCreator&) = delete;
    CContentFileCreator& operator=(const CContentFileCreator&) = delete;
    virtual ~CContentFileCreator();

    // Installs the factory of hidden viewers for every creator; answers the
    // one before. Kept across instances; the program installs it at start.
    static ContentImportViewerFactory SetViewerFactory(ContentImportViewerFactory factory);

    // Chooses the importer by the item's first file: a name ending in
    // ".pex" (any case) ImportAsPEX, which may replace guid, isImage and
    // pageCount; an image kind other than JBIG2 ImportAsImage; anything
    // else ImportAsViewerTech.
    virtual bool CreateContentFile(CDataImportData& item, std::string& guid, uint32_t& pageCount, bool& isImage,
                                   CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress);
    // Fixed answers; the last tells that the import is available.
    virtual bool SupportsFileImport() const { return true; }
    virtual bool SupportsFolderImport() const { return false; }
    virtual bool SupportsLoadFileImport() const { return false; }
    virtual bool IsImportAvailable() const { return true; }
    // The package path of a document GUID.
    virtual std::string GetPathToContent(const std::string& guid) = 0;
    virtual std::string GetImportFilter() const { return std::string(); }
    virtual std::string GetImportFolder() const { return std::string(); }
    virtual int32_t GetImportGroup() const
    {
        GetDataType();
        return 1;
    }
    // A new folder "~QVTEMP<GUID>/" (mode 0700) directly in the system
    // temporary folder (path ends in a separator): 1 when it was made,
    // else 0 (an existing folder is not taken).
    virtual int CreateTempDir(std::string& path);
    virtual bool ImportAsPEX(const std::string& sourcePath, CDataImportData& item, std::string& guid, bool& isImage,
                             uint32_t& pageCount, CMultiErrMgr& errors,
                             IPubDataUtilityProgressInterface* progress) = 0;
    virtual bool ImportAsImage(CDataImportData& item, const std::string& guid, uint32_t& pageCount,
                               CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress) = 0;
    virtual bool ImportAsViewerTech(CDataImportData& item, const std::string& guid, uint32_t& pageCount,
                                    CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress) = 0;
    virtual int32_t GetDataType() const { return m_dataType; }
    virtual bool Import(CDataImportData& item, int32_t& newId, CMultiErrMgr& errors,
                        IPubDataUtilityProgressInterface* progress, bool select) = 0;
    // Adds the document whose package content import has built.
    virtual bool AddFromImportData(int32_t& newId, const CDataImportData& item, const std::string& guid,
                                   uint32_t pageCount, bool isImage, CMultiErrMgr& errors,
                                   IPubDataUtilityProgressInterface* progress, bool select) = 0;

    const std::string& GetKindName() const { return m_kindName; }

protected:
    // The hidden viewer, made on first use and kept; null when it cannot
    // be made (no factory, or the window failed).
    IContentImportViewer* HiddenViewer();

private:
    std::string m_kindName;
    int32_t m_dataType;
    std::unique_ptr<IContentImportViewer> m_pViewerWnd;
    bool m_bViewerWndCreated = false;
};

class CPubBundleContentFileCreator : public CContentFileCreator {
public:
    using CContentFileCreator::CContentFileCreator;

    // Copies the package into the bundle under its own GUID (refused when
    // that exists) and takes its metadata into the item; guid, isImage
    // and pageCount become the package's.
    bool ImportAsPEX(const std::string& sourcePath, CDataImportData& item, std::string& guid, bool& isImage,
                     uint32_t& pageCount, CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress) override;
    // The item's page images (or its one PDF) as the image package of
    // guid; bad files are reported and skipped. pageCount: the pages
    // packaged. Throws CSDException* when a PDF cannot be loaded.
    bool ImportAsImage(CDataImportData& item, const std::string& guid, uint32_t& pageCount, CMultiErrMgr& errors,
                       IPubDataUtilityProgressInterface* progress) override;
    // The item's one native document as the text package of guid, with
    // its page XML and word-offset XML.
    bool ImportAsViewerTech(CDataImportData& item, const std::string& guid, uint32_t& pageCount,
                            CMultiErrMgr& errors, IPubDataUtilityProgressInterface* progress) override;
};

class CContentImportHelper : public CPubBundleContentFileCreator {
public:
    using CPubBundleContentFileCreator::CPubBundleContentFileCreator;

    // The bundle's Exhibits folder (made when missing) + guid + ".pex";
    // empty when no bundle is open.
    std::string GetPathToContent(const std::string& guid) override;
    // Builds the item's package under a new GUID and adds it through
    // AddFromImportData. newId is set to 0. False, with the reasons in
    // errors, when the item has no file, its package cannot be built or
    // the bundle does not take it; select goes to the added-document
    // event.
    bool Import(CDataImportData& item, int32_t& newId, CMultiErrMgr& errors,
                IPubDataUtilityProgressInterface* progress, bool select) override;
};
