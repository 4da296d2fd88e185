// UnlockTranscript: the step every operation of the program runs before it
// works on a transcript file named by path (a lone transcript opened from
// the command line or a file dialog, a transcript to save, export or
// print). It checks that the file is a transcript, and when the file is
// password protected it asks the user for the password and writes an
// unprotected copy where the caller says.
//
// Callers open unlockedPath afterwards, never a copy of their own: for a
// transcript without a password it is the transcript itself (a self-viewing
// ".exe" included, which the reader takes by its name, so it is read where
// it is). The transcript file is never modified; envelopes are read, never
// run.
//
// Threads: the user-interface thread (the session manager and the dialogs).
#pragma once

#include "util/pathfs.h"

#include <string>

class OpenTranscriptForReading;
class QWidget;

inline constexpr char kTranscriptPasswordsRemovedText[] =
    "Password-protected transcripts are not permitted in a bundle. Passwords will be removed.";

// transcriptPath: a ".ptx" or a self-viewing ".exe". unlockedPath: for a
// protected transcript, where the unprotected copy (a plain transcript,
// without envelope) goes; it must name another file. Set to transcriptPath
// for an unprotected one. parent: owner of the prompt and the message (the
// active window when null).
//
// True when the caller may go on with unlockedPath; false when the user
// cancelled the password prompt (nothing written). Every other failure
// throws CSDException*: a file that is missing or cannot be read (the path
// and the system's reason, FileReadErrorText), a file that is no transcript or fails its stored
// checksum (the file name, " is not a valid Parvex." and, after a blank
// line, the reason found: empty, no transcript inside, too short, or a
// checksum that does not match), the same file given
// as target ("IsTranscriptUnlocked()", "DecryptPath must differ from
// TranscriptPath"), a transcript whose auxiliary data cannot be read (the
// file name, "Failed to open transcript"), a failed copy ("File Copy
// Error") or rewrite (the path, "Failed to rewrite unencrypted
// transcript"); an existing target is left as it was.
bool UnlockTranscript(const std::string& transcriptPath, std::string& unlockedPath, QWidget* parent);

// The readable form of a transcript named by path, in reader: it runs
// UnlockTranscript with a target in the reader's private folder (removed
// with the reader), named "transcript.ptx" (the copy never carries an
// envelope). reader.Path() is what to open: the transcript itself when it
// has no password, else the unprotected copy (reader.IsCopy()). Nothing is
// opened here. Raises as UnlockTranscript (and when no private folder can
// be made); false on Cancel, with reader.Path() empty. A copy made by an
// earlier call goes first.
bool OpenTranscriptWithPrompt(OpenTranscriptForReading& reader, const std::string& path, QWidget* parent);
// The same on a typed path; the native name is the one shown and kept.
bool OpenTranscriptWithPrompt(OpenTranscriptForReading& reader, const pathfs::FilePath& path, QWidget* parent);
