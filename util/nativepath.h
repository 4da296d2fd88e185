// The one crossing from a stored path (the text the data carries: Windows
// backslashes, drive letters, share names, relative forms, Windows-1252
// bytes) to a path this system's file calls take. Every piece of code that
// hands a stored path to the file system calls NativePath first.
//
// Threads: reads the file system only; safe on any thread. Failures: none;
// a path that does not exist is converted as far as it can be.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The native form of a stored path:
// - text that is not valid UTF-8 is taken as Windows-1252 and converted;
// - backslashes become slashes; runs of separators become one (a share's
//   leading two included: \\srv\share\x gives /srv/share/x);
// - a drive ("C:") in front is dropped: C:\data\f gives /data/f, and the
//   drive-relative C:f gives f;
// - each name is kept when it exists as written; otherwise a name of the
//   folder that differs only in case (Windows-1252 casing) is used, the
//   first in byte order when several do; once a name is not found the rest
//   is kept as written. The text is never lower-cased as a whole;
// - "." and ".." are kept; a trailing separator is kept.
// Native paths ("/home/x") pass through (with the case resolution).
std::string NativePath(std::string_view storedPath);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A name read from the file system (UTF-8) in the library's text form:
// Windows-1252 when the name fits that page, else the UTF-8 bytes as they
// are (NativePath takes both back).
std::string StoredNameFromNative(std::string_view nativeName);

// folder and name joined with one separator: a backslash when the folder
// holds one (or is a drive, "C:"), else a slash; no separator is doubled.
std::string StoredPathJoin(std::string_view folder, std::string_view name);

// The folder listings NativePath reads to match a name without case, kept
// while the object lives, for a job that makes many names in one folder (an
// archive extracting into it): each name that does not exist yet is then
// looked up in the kept listing instead of the whole folder being read
// again, which would make the job quadratic in its names.
//
// Made on a thread, the cache is the one NativePath consults on that thread
// until it ends (a cache made while another lives stands in for it, which
// comes back after). The job tells it of every file or folder it makes or
// removes (NoteAdded, NoteRemoved, with the path NativePath gave); a change
// made otherwise in a listed folder while the cache lives is not seen, so a
// cache lives no longer than the job. Belongs to its thread.
class NativePathListingCache {
public:
    NativePathListingCache();
    ~NativePathListingCache();
    NativePathListingCache(const NativePathListingCache&) = delete;
    NativePathListingCache& operator=(const NativePathListingCache&) = delete;

    // A file or folder made (or removed) at nativePath: the kept listing of
    // its folder, if any, gains (or loses) the name. Nothing when this
    // thread has no cache.
    static void NoteAdded(std::string_view nativePath);
    static void NoteRemoved(std::string_view nativePath);

    struct Listings;  // the folders read, kept out of this header

private:
    std::unique_ptr<Listings> m_listings;
    Listings* m_previous;  // the cache this one stands in for
};
