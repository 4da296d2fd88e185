// The one crossing from a stored path (the text the data carries: Windows
// backslashes, drive letters, share names, relative forms, Windows-1252
// bytes) to a path this system's file calls take: NativePath's constructor
// from a StoredPath (util/storedpath.h). The file layer (XFile, XFileSys,
// XDirectory, XMLDoc, ...) takes a StoredPath and converts inside, so only
// readers that open a file by other means convert by hand.
//
// Threads: reads the file system only; safe on any thread. Failures: none;
// a path that does not exist is converted as far as it can be.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/storedpath.h"

// The native form of a stored path, as NativePath's constructor makes it:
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
// (NativePath::NativePath(const StoredPath&), util/storedpath.h.)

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

// The names below one folder that its owner fills with many of them (an
// archive extracting into its folder), kept so that each new name costs no
// reading of the folder and no walk from the root: NativePath would look up
// every component of a path that does not exist yet and read the folder to
// match its last name without case, which makes such a job quadratic in its
// names and costs a score of look-ups a name.
//
// Resolve answers for a stored path relative to the folder what NativePath
// answers for the folder joined with it, as long as the owner tells the
// cache of every file or folder it makes or removes there (NoteAdded,
// NoteRemoved, with the path Resolve gave): the text is converted the same
// way and each name is matched, exactly or else without case (the first in
// byte order), against the listing of its folder, read once, when first
// needed, through the file layer (platform/fs ListFolder). A folder the
// owner has just made is known empty and never read. A change made below
// the folder by anyone else is not seen until Forget.
//
// Belongs to its owner's thread; failures: none (a listing that cannot be
// read matches nothing).
class NativePathListingCache {
public:
    // folder: a trailing "/" or not. madeEmpty: the owner has just made it,
    // so there is nothing to read.
    NativePathListingCache(const NativePath& folder, bool madeEmpty);
    // A stored folder, converted here.
    NativePathListingCache(const StoredPath& folder, bool madeEmpty);
    ~NativePathListingCache();
    NativePathListingCache(const NativePathListingCache&) = delete;
    NativePathListingCache& operator=(const NativePathListingCache&) = delete;

    // The folder, without a trailing separator (but "/").
    const std::string& Folder() const { return m_folder; }
    // The native path of storedRelative below the folder. known (may be
    // null) tells whether the listings hold every name of it, so that it
    // names a file or folder as far as the cache knows. "." names are
    // passed over; a ".." name and everything after it are kept as written
    // and never known.
    std::string Resolve(std::string_view storedRelative, bool* known = nullptr);
    // A file, or a folder (then known empty when madeFolder), made at
    // nativePath, or what was there removed. Paths outside the kept
    // listings change nothing.
    void NoteAdded(std::string_view nativePath, bool madeFolder = false);
    void NoteRemoved(std::string_view nativePath);
    // Drops every listing: each is read again when next needed.
    void Forget();

    struct Listings;  // the folders read, kept out of this header

private:
    std::string m_folder;
    bool m_madeEmpty;
    std::unique_ptr<Listings> m_listings;
};

// Whether a path names a parent folder: a component that is exactly "..",
// with "/" and "\" both taken as separators (stored paths keep backslashes).
// Names that merely hold dots ("x.", "a..b", "...") are names, not parents.
bool HasParentComponent(std::string_view path);
