// The JBIG2 kit's wrappers for the image plug-in: a decompressor that reads
// one page from a source into a destination, a compressor that writes one
// bitmap from a source into a destination, and the FreeImage-side sources
// and destinations. Both operations raise the application exception
// (CSDException*, source "JB2Common") on the first failure and leave
// nothing of the kit open behind them.
#pragma once

#include "platform/jbig2/jb2kit.h"

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace JBIG2 {

class CDecompressorSource {
public:
    virtual size_t Read(unsigned char* buffer, size_t offset, size_t size) = 0;

protected:
    ~CDecompressorSource() = default;
};

class CDecompressorDestination {
public:
    virtual void BeginPage(JB2_Handle_Document document) = 0;
    virtual void WriteLine(const unsigned char* row, size_t rowIndex, size_t width, int32_t unused) = 0;

protected:
    ~CDecompressorDestination() = default;
};

class CDecompressor {
public:
    virtual ~CDecompressor();
    virtual void Decompress(CDecompressorSource& source, int page, CDecompressorDestination& destination);

private:
    JB2_Handle_Document m_document = nullptr;
};

class CCompressorSource {
public:
    virtual ~CCompressorSource() = default;
    // Raises for anything but a two-colour 1-bit image.
    virtual void Validate();
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual size_t GetLineSize() = 0;
    virtual int GetDotsPerMeterX() = 0;
    virtual int GetDotsPerMeterY() = 0;
    virtual int GetBPP() = 0;
    virtual int GetColorsUsed() = 0;
    virtual int GetColorType() = 0;
    virtual void GetLine(unsigned char* buffer, size_t byteCount, int rowIndex) = 0;
};

class CCompressorDestination {
public:
    virtual ~CCompressorDestination() = default;
    virtual size_t Write(const unsigned char* buffer, size_t offset, size_t size) = 0;
};

class CCompressor {
public:
    virtual ~CCompressor();
    virtual void Compress(CCompressorSource& source, CCompressorDestination& destination);
    virtual void SetProperties(CCompressorSource& source);
    virtual void CompressLines(CCompressorSource& source);

    int32_t m_genericCoder = JB2_Generic_Coder_Arithmetic;
    int32_t m_genericTemplate = 0;
    int32_t m_symbolMatching = 1;
    int32_t m_symbolTemplate = 0;
    int32_t m_symbolMatchingQuality = 5;
    int32_t m_encodingMode = 0;
    int32_t m_exportFormat = JB2_Export_Standalone_File;

private:
    JB2_Handle_Compress m_compression = nullptr;
    JB2_Handle_Document m_document = nullptr;
};

// Raises the JBIG2 error "JBIG2 <operation> error[ code]<step><detail>.".
[[noreturn]] void RaiseError(const char* operation, JB2_Error code, const char* step, const char* detail = "");

}  // namespace JBIG2

class CFIJB2DecompressorSource : public JBIG2::CDecompressorSource {
public:
    CFIJB2DecompressorSource(FreeImageIO* io, fi_handle handle) : m_io(io), m_handle(handle) {}
    virtual ~CFIJB2DecompressorSource() = default;
    size_t Read(unsigned char* buffer, size_t offset, size_t size) override;

private:
    FreeImageIO* m_io;
    fi_handle m_handle;
};

class CFIBitmapJB2DecompressorDestination : public JBIG2::CDecompressorDestination {
public:
    CFIBitmapJB2DecompressorDestination() = default;
    virtual ~CFIBitmapJB2DecompressorDestination();
    void BeginPage(JB2_Handle_Document document) override;
    void WriteLine(const unsigned char* row, size_t rowIndex, size_t width, int32_t unused) override;
    // Hands the page over; the destination then owns nothing.
    FIBITMAP* TakeBitmap();

private:
    FIBITMAP* m_bitmap = nullptr;
};

class CFIBitmapJB2CompressorSource : public JBIG2::CCompressorSource {
public:
    explicit CFIBitmapJB2CompressorSource(FIBITMAP* bitmap) : m_bitmap(bitmap) {}
    int GetWidth() override;
    int GetHeight() override;
    size_t GetLineSize() override;
    int GetDotsPerMeterX() override;
    int GetDotsPerMeterY() override;
    int GetBPP() override;
    int GetColorsUsed() override;
    int GetColorType() override;
    void GetLine(unsigned char* buffer, size_t byteCount, int rowIndex) override;

private:
    FIBITMAP* m_bitmap;
};

class CFIJB2CompressorDestination : public JBIG2::CCompressorDestination {
public:
    CFIJB2CompressorDestination(FreeImageIO* io, fi_handle handle) : m_io(io), m_handle(handle) {}
    size_t Write(const unsigned char* buffer, size_t offset, size_t size) override;

private:
    FreeImageIO* m_io;
    fi_handle m_handle;
};
