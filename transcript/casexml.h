// CBinderXMLDoc: the XML document through which the suite reads its case
// exchange documents (transcript XML, video information, report results,
// issues, transcript lists, bundles and bundle indexes, exhibit lists,
// summaries). Loading records which kind the document is, from its root
// element; a document whose DOCTYPE names a definition that cannot be read
// is copied into the per-user definition folder with its DOCTYPE line naming
// the current definition file (RewriteDocType) and read again from there, so
// that the load finds the definitions through the catalog
// (util/xmlcatalog.h).
//
// Threads: one document, one thread. Failures: nothing throws (but
// std::bad_alloc); calls answer false.
#pragma once

#include "util/xmldoc.h"

#include <cstdint>
#include <string>

// Document kinds.
enum : uint32_t {
    kBinderDocTranscript = 1,
    kBinderDocTranscriptInfo = 2,
    kBinderDocReportResult = 3,
    kBinderDocIssues = 4,
    kBinderDocTranscripts = 5,
    kBinderDocBundle = 6,
    kBinderDocBundleIndex = 7,
    kBinderDocExhibits = 8,
    kBinderDocSummaries = 9,
};

class CBinderXMLDoc : public XMLDoc {
public:
    // A document of kind 3 (documents read from packages).
    CBinderXMLDoc();
    ~CBinderXMLDoc() override;

    // Loads the file; then sets dwDocKind from the root element's name
    // (compared without regard to case; another name leaves it as it was).
    // The DOCTYPE never sets the kind. False when the load fails or the
    // root is "Deprecated". When the definition the DOCTYPE names does not
    // parse, or is missing while the current one for the document's type is
    // installed, the document is relocated (RewriteDocType) and loaded from
    // the copy, which then is its file.
    bool Load(const std::string& path, bool preserveWhiteSpace = false) override;
    // The folder the rewritten documents go to, with a trailing separator:
    // the per-user definition folder that the catalog searches first. The
    // installed definition folder is never written.
    virtual std::string GetDtdFolder();
    // Copies the loaded file into GetDtdFolder() under its own file name,
    // with the document-type declaration of its first line that holds
    // "DOCTYPE" replaced by the current one for its type (see
    // RewriteDocTypeLine), then remembers the copy as the document's file.
    // An existing copy is replaced whole. False when the document has no
    // file name or a file cannot be read or written (error state set by the
    // file layer); an earlier copy then stays as it was.
    virtual bool RewriteDocType();

    // Replaces, in one line of a document, the declaration that begins with
    // "<!DOCTYPE" by the current one for the type it names; text before and
    // after it on the line is kept, and so is an internal subset ("[" on).
    // False, with the line unchanged, when the line has no declaration that
    // ends on it or names no known type (the type name followed by a blank).
    static bool RewriteDocTypeLine(std::string& line);

    // "<!DOCTYPE root [\n<definitions>]>\n" from the definition resource of
    // that number; empty when there is none or it is empty. Resource 503 is
    // the report results' definition, the installed "result2002_10_23.dtd"
    // of the program's definition folder.
    static std::string GetInlineDoctype(const std::string& rootName, int32_t resourceNumber);
    // The text of a definition resource (as GetInlineDoctype puts it in);
    // empty when there is none.
    static std::string GetDtdResourceText(int32_t resourceNumber);
    // Puts a text in place of a definition resource (an empty text gives
    // the resource back its installed text).
    static void SetDtdResource(int32_t resourceNumber, const std::string& text);

    uint32_t dwDocKind = 0;

protected:
    int32_t LoadFile(const std::string& path) override;
    // Notes a failure that lies in the definition rather than the document
    // (the reason names "Error processing resource" and ".dtd", or the
    // error is in a ".dtd" file), so that the load relocates and retries.
    bool HandleReportError(int32_t line, int32_t linePos, int32_t errorCode, const std::string& url,
                           const std::string& reason) override;

private:
    // Whether the current definition for the loaded document's type is
    // there for a relocated copy to name.
    bool CurrentDtdInstalled() const;

    bool m_bPreserveWhiteSpace = false;
    bool m_bDefinitionFailed = false;
    // Set while a relocated copy is loaded: it is not relocated again.
    bool m_bRelocating = false;
    // Set while the remembered file name is moved to the copy, which holds
    // the same document: nothing is parsed again.
    bool m_bRenameOnly = false;
};
