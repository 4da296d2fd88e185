// What the transcript library needs of the application shell: the
// process-wide session manager, the application's title, the flag that
// takes transcripts' own print setups into their themes, and the file move
// the session manager uses. A deliverable sets these at start-up; the
// library only reads them.
//
// Threads: set at start-up or on the user-interface thread; not locked.
#pragma once

#include "transcript/sessionmgr.h"

#include <string>

class XFileErrObj;

// The application's session manager: it only replaces the destructor,
// which closes all sessions as the base does.
class CBndSessionMgr : public CTXSessionMgr {
public:
    CBndSessionMgr() = default;
    ~CBndSessionMgr() override;
};

// The process-wide session manager, or null when the deliverable set none.
CTXSessionMgr* GetSessionManager();
// Sets it (not owned; null clears it). Returns the one before.
CTXSessionMgr* SetSessionManager(CTXSessionMgr* manager);

// The product title: the one set, else kDefaultPublisherAppName.
inline constexpr char kDefaultPublisherAppName[] = "Quovella";
std::string GetPublisherAppName();
// An empty title goes back to the default.
void SetPublisherAppName(const std::string& title);

// Whether print setups stored in a transcript are taken into its theme.
bool UseTranscriptPrintSetups();
void SetUseTranscriptPrintSetups(bool use);

// Moves a file: copies source to destination without overwriting an
// existing destination, then deletes the source. On failure the file error
// is reported through the error state (on the destination name when access
// was denied, else on the source), a copy already made is removed again,
// and the result is false. status: the object whose name-based reporting is
// used (may be null).
bool CopyFileWithOemName(XFileErrObj* status, const std::string& source, const std::string& destination);
