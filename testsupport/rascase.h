// A case that the remote access stand-in (repository/manager/tests/
// rasstandin.py, fixture ras_standin) serves to a client, and the raw
// requests to the stand-in's control pages. Needs only the standard library
// and libsqlite3, so that a host program's tests can link it beside the
// library they drive.
//
// A served case is a folder: the case database (a copy of the case
// template, its CaseInfo GUID set) and a content folder with the content
// files the stand-in hands out by data type and content id: transcripts as
// Content/Transcripts/<GUID>.ptx, an exhibit package as a folder of its
// members, Content/Exhibits/<GUID>/<member>. Each Add... writes the file and
// the case's row for it. Failures are answers (false and the reason);
// nothing throws but std::bad_alloc. One thread at a time per object.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

// The stand-in's port, read from $QV_TEST_RAS_DIR/port; 0 without the fixture.
uint16_t RASStandinPort();

// One POST to the stand-in on 127.0.0.1: the target (path and query), the
// body; the reply's status and body. False when no reply came within 30
// seconds or the connection failed.
bool RASStandinPost(uint16_t port, const std::string& target, const std::string& body, int& status,
                    std::string& reply);

// One request the stand-in logged for a namespace.
struct RASStandinRequest {
    std::string method;
    std::string path;  // with its query
    std::string agent;
    std::string contentType;
    std::string body;
};

// The namespace's requests in the order they came (empty when the stand-in
// did not answer), and forgetting them (with the namespace's case, queue
// and tasks).
std::vector<RASStandinRequest> RASStandinLog(uint16_t port, const std::string& ns);
bool RASStandinReset(uint16_t port, const std::string& ns);

class RASServedCase {
public:
    // Copies the case template into folder (case.db) and gives CaseInfo
    // the GUID; makes the content folder (Content).
    bool Create(const std::string& folder, const std::string& templatePath, const std::string& guid,
                std::string& error);

    // A transcript: its file and its Transcript row.
    bool AddTranscript(const std::string& guid, const std::string& name, const std::string& bytes,
                       std::string& error);
    // An exhibit package kept member by member (member names may have
    // folders: "Pages/1.jpg") and its Document row.
    bool AddExhibit(const std::string& guid, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& members, std::string& error);
    // Any content file: Content/<folder>/<name>.
    bool AddContentFile(const std::string& folder, const std::string& name, const std::string& bytes,
                        std::string& error);

    // Has the stand-in serve the case in namespace ns (the client's base
    // path) under caseId, the id OpenCase takes. extraJson: more members
    // of the control object, e.g. "\"progress\":[0,50,100]" (see
    // rasstandin.py's /__ctl/case).
    bool Serve(uint16_t port, const std::string& ns, int32_t caseId, std::string& error,
               const std::string& extraJson = {}) const;

    const std::string& Folder() const { return m_folder; }
    const std::string& Database() const { return m_database; }
    const std::string& Content() const { return m_content; }
    const std::string& Guid() const { return m_guid; }
    // The content file's path, e.g. ContentPath("Transcripts", "<GUID>.ptx").
    std::string ContentPath(const std::string& folder, const std::string& name) const;

private:
    bool Run(const std::string& sql, const std::vector<std::string>& values, std::string& error) const;

    std::string m_folder;
    std::string m_database;
    std::string m_content;
    std::string m_guid;
};

// A text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

}  // namespace qvtest
