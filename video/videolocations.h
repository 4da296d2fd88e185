// CVideoLocationDoc: the video-folder memory, a small XML file that keeps,
// per transcript id, the folder where its video files were last found
// ("VideoLocations.xml" in the bundle data folder). Its own format:
//
//   <?xml version="1.0" standalone="no" ?>CR LF
//   <VideoLocations>CR LF
//   <VideoLocation GUID="id">folder</VideoLocation>CR LF   (one per entry)
//   </VideoLocations>
//
// Texts are Windows-1252; the id and the folder are escaped as XML
// character data.
//
// Writing: a dirty document is written when it is destroyed (or earlier by
// WriteLocations). The whole file is built first and then given to the file
// layer's replacement primitive, so a failed write leaves the file that was
// there intact; the failure is logged (and answered by WriteLocations),
// never thrown.
//
// Threads: one document, one thread.
#pragma once

#include "bundle/bundlexmldoc.h"

#include <map>
#include <string>

inline constexpr char kVideoLocationsFile[] = "VideoLocations.xml";

class CVideoLocationDoc : public CBundleXMLDoc {
public:
    // The text of a document without entries.
    static constexpr const char* kEmptyDocument =
        "<?xml version=\"1.0\" standalone=\"no\" ?>\r\n<VideoLocations>\r\n</VideoLocations>";

    // Loads the file at path (a stored path); a file that is missing or does
    // not load is taken as empty. Every VideoLocations/VideoLocation element
    // becomes an entry (GUID attribute, element text); the first element of
    // an id wins.
    explicit CVideoLocationDoc(const std::string& path);
    // Writes the file when dirty; a failure is logged.
    ~CVideoLocationDoc() override;

    // The folder stored for the id, or empty.
    std::string GetLocation(const std::string& id) const;
    // Stores (or replaces) the id's folder; marks the document dirty.
    void SetLocation(const std::string& id, const std::string& folder);

    bool IsDirty() const { return m_bDirty; }
    // A clean document is not written when destroyed.
    void SetDirty(bool dirty) { m_bDirty = dirty; }
    const std::string& GetPath() const { return m_path; }
    const std::map<std::string, std::string>& GetEntries() const { return m_locations; }

    // Writes the file now and clears the dirty flag; false (logged, still
    // dirty, the old file intact) when the write failed.
    [[nodiscard]] bool WriteLocations();
    // The file's text for the entries.
    static std::string BuildText(const std::map<std::string, std::string>& locations);

private:
    std::string m_path;
    bool m_bDirty = false;
    std::map<std::string, std::string> m_locations;
};
