// The program's own resources, kept as Qt resources under ":/":
// binary resources by type and id ("BINFILE", "BININC"), bitmaps and
// cursors by id or name. CResFile writes a "BINFILE" resource to a file.
//
// Threads: the user-interface thread. Failures are results.
#pragma once

#include <QCursor>
#include <QPixmap>

#include <optional>
#include <string>

inline constexpr char kResTypeBinFile[] = "BINFILE";
inline constexpr char kResTypeBinInc[] = "BININC";

// Bitmaps and cursors of the program.
inline constexpr int kIdbSignatureConsent = 8177;  // 400 x 299
inline constexpr int kIdbSeal = 744;
inline constexpr int kIdcSignature = 679;
inline constexpr int kIdcMargin = 680;
inline constexpr int kIdbTabStrip = 8131;

// Registers the program's resources (once; the loaders below call it too).
// Windows outside the shell read them by path: ":/bitmaps/<id>.png",
// ":/cursors/<id>.png", ":/bininc/<id>".
void InitProgramResources();

// The bytes of a binary resource; nothing when the program has none.
std::optional<std::string> LoadProgramResource(const char* type, int id);
// A bitmap by id or by name ("IDB_EXPLORERTABSELECTED"); null when missing.
QPixmap LoadBitmapResource(int id);
QPixmap LoadBitmapResource(const char* name);
// A cursor; nothing when missing (callers fall back to a standard one).
std::optional<QCursor> LoadCursorResource(int id);

class CResFile {
public:
    explicit CResFile(int id) : m_nId(id) {}
    // Deletes the file extracted last.
    virtual ~CResFile();
    CResFile(const CResFile&) = delete;
    CResFile& operator=(const CResFile&) = delete;

    // Writes every byte of the resource to path (created or replaced);
    // false for a missing resource or a failed write.
    bool Extract(const std::string& path);
    // Extracts into a new file "ppt..." of the temporary folder and
    // remembers it; empty (no file left behind) on failure.
    std::string ExtractToTemp();

    const std::string& GetExtractedPath() const { return m_strPath; }

private:
    int m_nId;
    std::string m_strPath;
};
