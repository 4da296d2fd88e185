/*
 * Turns an exhibit package into a stream of words for the index and can refresh the package's
 * stored page XML first. Open runs FixPEXFile when asked, then opens the package through m_lines
 * and has it cut the body into lines; GetNextWord walks those lines with a cursor of line index,
 * scan position and line within the page. FixPEXFile has a writer produce a new page XML from the
 * extracted document and inserts it only when it differs from the stored one. That writer is the
 * instance's own or the process-wide one.
 */
#include "docviewer/viewertechcontentindexer.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "platform/fs/fs.h"
#include "util/xtemp.h"

#include <exception>
#include <memory>
#include <string_view>

namespace {

constexpr const char* kLogSource = "ViewerTechContentIndexer";
constexpr const char* kWordDelimiters = " \t;:.,\r\n";

// The one process-wide writer, built on the first call. It comes back as a mutable reference, so
// the setter and the getter work on the same object; nothing here locks it.
ViewerTechPageXmlWriter& InstalledWriter()
{
    static ViewerTechPageXmlWriter writer;
    return writer;
}

// Takes the caller's line and a fixed signature, because __LINE__ and __PRETTY_FUNCTION__ used in
// here would name this helper instead of the step of FixPEXFile that failed.
void LogFixError(const std::string& message, int line)
{
    if (SDLoggingAtLevel(3))
        SDLogPPError(SDLocatedText(message, kLogSource, line,
                                   "virtual bool CViewerTechContentIndexer::FixPEXFile(const std::string&, bool&)"));
}

// A new empty file in the folder for the fresh page XML; empty on failure.
std::string MakeScratchFile(const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string path = folder + "/PAGEMLXXXXXX.xml";
    const int fd = platform::fs::Current().MakeTemp(path, 4);
    if (fd < 0)
        return {};
    // the file was made empty and nothing written to it: the kit's export fills it
    (void)platform::fs::Current().Close(fd);
    return path;
}

}  // namespace

void SetViewerTechPageXmlWriter(ViewerTechPageXmlWriter writer)
{
    InstalledWriter() = std::move(writer);
}

const ViewerTechPageXmlWriter& GetViewerTechPageXmlWriter()
{
    return InstalledWriter();
}

CViewerTechContentIndexer::CViewerTechContentIndexer()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
}

CViewerTechContentIndexer::CViewerTechContentIndexer(ViewerTechPageXmlWriter writer)
    : m_writer(std::move(writer)), m_bOwnWriter(true)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
}

// A virtual call in a destructor reaches this class's Close, so a derived class's override does
// not run here.
CViewerTechContentIndexer::~CViewerTechContentIndexer()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    (void)Close();  // a destructor has no one to tell
}

bool CViewerTechContentIndexer::Open(const std::string& path, bool repair)
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    m_lines.Close();
    // The repair runs before m_lines opens the path, so the lines are read from the package as the
    // repair left it. A failed repair does not end Open; its page information is closed so that
    // nothing of it can be looked up.
    if (repair && !FixPEXFile(path, m_bRepaired)) {
        SDLogPPWarnF("Unable to fix the PEX file %s.", path.c_str());
        m_repairedPageInfo.Close();
    }
    if (!m_lines.Open(path)) {
        if (SDLoggingAtLevel(3))
            SDLogPPError(SDLocatedText("Unable to open the PEX file " + path + ".", kLogSource, __LINE__,
                                       __PRETTY_FUNCTION__));
        m_lines.Close();
        return false;
    }
    const CViewerTechPageInfo& pages = m_lines.GetPageInfo();
    return m_lines.ParseParagraphs(pages.GetSmallestBodyOffset(), pages.GetLargestBodyOffset());
}

bool CViewerTechContentIndexer::Close()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    m_lines.Close();
    m_bRepaired = false;
    return true;
}

uint16_t CViewerTechContentIndexer::GetNumPages()
{
    SDLogPPDebug(__PRETTY_FUNCTION__);
    return static_cast<uint16_t>(m_lines.GetPageInfo().GetPageCount());
}

// Example: the line "Smith, v. Jones" gives "Smith" at index 0 and leaves m_nScan at 6, past the
// comma; the next call skips the blank and gives "v" at 7, the one after it "Jones" at 10. Only
// the listed delimiters end a word, so "well-known" stays whole. At the end the outputs are left
// untouched.
bool CViewerTechContentIndexer::GetNextWord(std::string& word, uint16_t& page, uint32_t& offset, uint8_t& line)
{
    if (!m_lines.IsOpen())
        return false;
    for (;;) {
        const ParagraphLine* current = m_lines.FindLine(m_nLineIndex);
        if (current == nullptr) {
            SDLogPPDebugF("The maximum line has been reached from PEX file %s at line number %d.",
                          m_lines.GetPath().c_str(), static_cast<int>(m_nPageLine));
            return false;
        }
        const std::string_view text(current->text);
        const size_t first = m_nScan < text.size() ? text.find_first_not_of(kWordDelimiters, m_nScan)
                                                   : std::string_view::npos;
        if (current->page != m_nLastPage) {
            m_nLastPage = current->page;
            m_nPageLine = 0;
        }
        if (first != std::string_view::npos) {
            size_t last = text.find_first_of(kWordDelimiters, first);
            if (last == std::string_view::npos)
                last = text.size();
            word.assign(text.substr(first, last - first));
            page = current->page;
            // The index counts characters of the stored text, from which some may have been
            // stripped; OffsetOf adds those back to reach the document's offset.
            offset = current->OffsetOf(first);
            line = static_cast<uint8_t>(m_nPageLine);
            m_nScan = static_cast<uint32_t>(last < text.size() ? last + 1 : last);
            return true;
        }
        // Lines without a word, such as the "\n" lines ParseParagraphs stores, are counted too, so
        // the number is the stored line's place on its page, from 0.
        ++m_nPageLine;
        ++m_nLineIndex;
        m_nScan = 0;
    }
}

bool CViewerTechContentIndexer::FixPEXFile(const std::string& path, bool& repaired)
{
    repaired = false;
    try {
        std::unique_ptr<CPEXFile> pex;
        try {
            pex = CPEXFileFactory::OpenTextPEXFile(path);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            SDLogPPDebug(e->GetDevString());
        }
        if (pex == nullptr) {
            LogFixError("Failed to open pex file :" + path, __LINE__);
            return false;
        }
        std::string document;
        if (!pex->GetFile(document)) {
            LogFixError("Failed to VT file from the pex:" + path, __LINE__);
            return false;
        }
        CPexAuxData aux;
        if (!pex->ReadAuxData(&aux, kPexGroupAll)) {
            LogFixError("Failed to Auxdata from the pex:" + path, __LINE__);
            return false;
        }
        std::string storedPageXml;
        if (!pex->GetPageMLFile(storedPageXml)) {
            LogFixError("Failed to VT file from the pex:" + path, __LINE__);
            return false;
        }
        CAddFilePEX record;
        // The package's id names its page XML file when the aux data has
        // no page XML record of its own.
        record.ID = aux.HasPageML && !aux.PageMLFile.ID.empty() ? aux.PageMLFile.ID : aux.GUID;

        // The fresh page XML goes in a folder of this repair's own, which
        // goes with everything in it however the repair ends.
        const CTempFolder scratch;
        record.Source = MakeScratchFile(scratch.GetPath());
        if (record.Source.empty()) {
            LogFixError("Unable to create a temporary page XML for pex file :" + path, __LINE__);
            return false;
        }
        // The flag, not the writer's emptiness, picks the source: an indexer built with an empty
        // writer fails its repair instead of falling back to the installed one.
        const ViewerTechPageXmlWriter& writer = m_bOwnWriter ? m_writer : GetViewerTechPageXmlWriter();
        if (!writer) {
            LogFixError("No page XML writer for pex file :" + path, __LINE__);
            return false;
        }
        writer(document, record.Source);

        CViewerTechPageInfo stored;
        stored.Open(storedPageXml, false);
        m_repairedPageInfo.Close();
        m_repairedPageInfo.Open(record.Source, false);
        // The package is let go only after the page XML extracted from it has been read, and
        // before InsertPageML updates the file at the same path.
        pex.reset();

        if (m_repairedPageInfo.GetPageCount() == 0) {
            // A page XML without pages would leave the document with none.
            SDLogPPWarnF("Failed to update the zip/PAGEML.xml for pex file : %s", path.c_str());
            return false;
        }
        if (stored.IsEqual(m_repairedPageInfo)) {
            SDLogPPDebugF("Did not required PAGEML.xml updation for pex file : %s", path.c_str());
            return true;
        }
        CWriterPEX packageWriter;
        if (!packageWriter.InsertPageML(path, &aux, &record)) {
            SDLogPPWarnF("Failed to update the zip/PAGEML.xml for pex file : %s", path.c_str());
            return false;
        }
        SDLogPPInfoF("PAGEML.xml updated for pex file : %s", path.c_str());
        // Set only once the package has been updated; a stored page XML that already matches
        // returns true with repaired still false.
        repaired = true;
        return true;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        if (SDLoggingAtLevel(3))
            SDLogPPError(SDLocatedText(e->GetDevString(), kLogSource, __LINE__, __PRETTY_FUNCTION__));
    } catch (const std::exception& e) {
        if (SDLoggingAtLevel(3))
            SDLogPPError(SDLocatedText(e.what(), kLogSource, __LINE__, __PRETTY_FUNCTION__));
    }
    return false;
}
