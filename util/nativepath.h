// The one crossing from a stored path (the text the data carries: Windows
// backslashes, drive letters, share names, relative forms, Windows-1252
// bytes) to a path this system's file calls take. Every piece of code that
// hands a stored path to the file system calls NativePath first.
//
// Threads: reads the file system only; safe on any thread. Failures: none;
// a path that does not exist is converted as far as it can be.
#pragma once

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
