// The star annotations of a native exhibit (the page marks of the printed
// law reports that its document carries), kept as an XML file among the
// case's content files ("StarAnnotations/<GUID>.xml"): read from that cache
// when it is there, else from a hidden native viewer that loads the
// exhibit's document, and then cached.
//
// The viewer is the user interface's: it comes from the factory the case
// library's user-interface part installs (SetStarAnnotationViewerFactory).
// Without one no cache can be built; an existing cache is still read.
//
// Threads: the user-interface thread (the viewer pumps its events while the
// document loads). Failures: LoadFromFile logs and answers false; only the
// package's own exceptions (CSDException*: a package that is missing,
// unreadable or an image) leave it.
#pragma once

#include "binderdb/contentfiles.h"
#include "docviewer/starannotation.h"

#include <functional>
#include <memory>
#include <string>

// The hidden native viewer the reader asks for a document's star
// annotations.
class IStarAnnotationViewer {
public:
    virtual ~IStarAnnotationViewer() = default;
    // Makes its hidden window; false when it cannot.
    virtual bool CreateHidden() = 0;
    // Shows the file (a second one replaces the first); may throw
    // CSDException* or CException* as the viewer does.
    virtual void ViewFile(const std::string& path) = 0;
    virtual void CloseFile() = 0;
    virtual void WaitUntilDocumentLoaded() = 0;
    virtual const CStarAnnotationList& GetStarAnnotations(bool wait) = 0;
};
using CStarAnnotationViewerFactory = std::function<std::unique_ptr<IStarAnnotationViewer>()>;
// Installed by the user interface at start; none by default.
void SetStarAnnotationViewerFactory(CStarAnnotationViewerFactory factory);

class CStarAnnotationReader {
public:
    // The case's content files (not owned).
    explicit CStarAnnotationReader(CBinderContentFiles* db) : m_pDB(db) {}
    CStarAnnotationReader(const CStarAnnotationReader&) = delete;
    CStarAnnotationReader& operator=(const CStarAnnotationReader&) = delete;
    ~CStarAnnotationReader();

    // The star annotations of the exhibit package at path: from its cache
    // file, or through the viewer into a new cache file.
    bool LoadFromFile(const std::string& pexPath);
    // The package's file title (packages are named by their GUID).
    static std::string ExtractGUID(const std::string& path);
    // After LoadFromFile: the viewer's list when the cache was made now,
    // else the list read from the cache.
    const CStarAnnotationList& GetAnnotations();
    bool CreatedCache() const { return m_bCreatedCache; }

private:
    CBinderContentFiles* m_pDB;
    bool m_bCreatedCache = false;
    std::unique_ptr<IStarAnnotationViewer> m_pViewer;
    CStarAnnotationList m_annotations;
};
