// The stationery of a theme: a picture (a packed DIB in a global block) or
// an RTF document printed behind the pages, or nothing.
//
// The registry keeps its numbers and file names ("Length", "Width",
// "Height", "Position", "FileName", "OriginalFileName", "Type"); the content
// lives in the file: a picture in "<file name with .dib>", RTF in the file
// itself. Width, height and position are kept as their producer gave them.
//
// Ownership: the stationery owns its content; the type always says how it
// is held (-1 none, 0 picture, 1 RTF). Threads: the user-interface thread.
// Failures: a file that cannot be read leaves the stationery without
// content; one that cannot be written answers false (the file layer has
// recorded why in the error state). A Save is one settings batch.
#pragma once

#include "picture/imagelib.h"
#include "transcript/themes/rgsobject.h"

#include <cstdint>
#include <memory>
#include <string>

class CTXPicture;

class CStationery : public CRgsObject {
public:
    static constexpr int32_t kTypeNone = -1;
    static constexpr int32_t kTypePicture = 0;
    static constexpr int32_t kTypeRtf = 1;

    CStationery(const std::string& parentKey = {}, const std::string& name = {}, const std::string& subName = {});
    CStationery(const CStationery& other);
    ~CStationery() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    // Copies the stationery's file into <theme data folder>\folder\ unless a
    // file of that name is there; the file name becomes the copy's path.
    std::string CopyFileToFolder(const std::string& folder) override;
    // Picture: a bitmap file (SaveDIBFile); RTF: the bytes; none: nothing,
    // true. The file name becomes path; when the file cannot be written the
    // result is false and the file name stays as it was (a file already at
    // path is left whole).
    [[nodiscard]] bool WriteToFile(const std::string& path) override;

    // Frees the content; keeps a duplicate of dib (type 0). A failed or
    // missing duplicate leaves the stationery empty (type -1).
    void SetPicture(const CGlobalBlock* dib, int32_t width, int32_t height, int32_t position);
    // Frees the content; keeps a copy of length bytes (type 1).
    void SetRtf(const void* bytes, uint32_t length, int32_t position);
    void SetFromAuxData(const CTXPicture& holder);
    // Frees the content; type -1.
    void Free();

    const CGlobalBlock* GetPicture() const { return m_type == kTypePicture ? m_picture.get() : nullptr; }
    const uint8_t* GetRtf() const { return m_type == kTypeRtf ? m_rtf.get() : nullptr; }

    void Assign(const CStationery& other);
    // Numbers, type and both file names (without regard to case); the
    // content is not compared.
    bool IsEqual(const CStationery& other) const;

    uint32_t GetLength() const { return m_length; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetPosition() const { return m_position; }
    int32_t GetType() const { return m_type; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetOriginalFileName() const { return m_originalFileName; }
    void SetFileName(const std::string& name) { m_fileName = name; }
    void SetOriginalFileName(const std::string& name) { m_originalFileName = name; }

private:
    // Reads the RTF file named by the file name (length = its size).
    void ReadRtfFile(int32_t position);

    TXGlobalHandle m_picture;
    std::unique_ptr<uint8_t[]> m_rtf;
    uint32_t m_length = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_position = 0;
    std::string m_fileName;
    std::string m_originalFileName;
    int32_t m_type = kTypeNone;
};

// Reads a whole file (stored path) into a new heap block of size + 1 bytes
// ending in a zero. buffer and size are emptied first; no file name: true
// with nothing read. False when the file cannot be opened or read whole, or
// is larger than kMaxWholeFile.
bool ReadWholeFile(const std::string& fileName, std::unique_ptr<uint8_t[]>& buffer, uint32_t& size);
inline constexpr uint32_t kMaxWholeFile = 256u << 20;
