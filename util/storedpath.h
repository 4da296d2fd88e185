// The two forms a path takes here, as types of their own so that one never
// passes for the other:
// - StoredPath: the text the data carries (bundle and link documents,
//   databases, settings): backslashes, drives, shares, relative forms, any
//   case, Windows-1252 bytes. Kept byte for byte; it is what gets written
//   back.
// - NativePath: a path this system's file calls take.
// The one crossing is NativePath's constructor from a StoredPath (the
// case-insensitive, component-by-component resolution of nativepath.h),
// made where a stored path reaches the file system; NativePath::Below is
// the same for a stored name below a folder converted once. Neither converts to the
// other, nor from a plain string, implicitly.
//
// Threads: values; the conversion reads the file system only.
#pragma once

#include <string>
#include <string_view>
#include <utility>

class StoredPath {
public:
    StoredPath() = default;
    explicit StoredPath(std::string text) : m_text(std::move(text)) {}
    explicit StoredPath(std::string_view text) : m_text(text) {}
    explicit StoredPath(const char* text) : m_text(text != nullptr ? text : "") {}

    const std::string& text() const { return m_text; }
    bool empty() const { return m_text.empty(); }

    friend bool operator==(const StoredPath&, const StoredPath&) = default;

private:
    std::string m_text;
};

class NativePath {
public:
    NativePath() = default;
    // The conversion (util/nativepath.cpp).
    explicit NativePath(const StoredPath& stored);
    // A path that is native already (from the file system, a dialog, the
    // program's own folders): taken as it is.
    static NativePath FromNative(std::string native) {
        NativePath path;
        path.m_native = std::move(native);
        return path;
    }

    const std::string& native() const { return m_native; }
    const char* c_str() const { return m_native.c_str(); }
    bool empty() const { return m_native.empty(); }

    // A name the file system gave (a listing's entry) or one this program
    // makes, below this folder: joined with one separator, taken as it is.
    NativePath Child(std::string_view nativeName) const {
        std::string joined = m_native;
        if (!joined.empty() && joined.back() != '/') {
            joined += '/';
        }
        joined += nativeName;
        return FromNative(std::move(joined));
    }
    // A stored relative path (a name from data, either separator) below this
    // folder, converted as the conversion converts it: each of its names is
    // matched without case when the exact one does not exist, as it would be
    // below a stored folder. Leading separators are passed over
    // (util/nativepath.cpp).
    NativePath Below(std::string_view storedRelative) const;

    friend bool operator==(const NativePath&, const NativePath&) = default;

private:
    std::string m_native;
};
