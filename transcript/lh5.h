// The lump codec: the -lh5- method (LZ77 over an 8 KiB dictionary, static
// Huffman codes per block) as a bare bit stream, with no archive header, no
// length and no end marker. The uncompressed length is always kept outside
// the stream and handed to the decoder.
//
// Both engines work through callbacks so that a caller can stream from or
// to a file position:
//   read(buffer, count, context): the bytes put into buffer, 0 at the end;
//   write(buffer, count, context): the bytes taken (fewer fails the call).
// The context is handed through unchanged.
//
// The engines keep their tables between calls (pages are compressed one by
// one). One thread at a time per engine; separate engines are independent.
// Nothing throws except std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

typedef uint32_t (*TXCodecReadFn)(void* buffer, uint32_t count, void* context);
typedef uint32_t (*TXCodecWriteFn)(const void* buffer, uint32_t count, void* context);

// The encoder. Hash chains over three-byte prefixes, longest match with
// one-step lazy evaluation, a block sent whenever its symbol buffer fills.
class CCompressionEngine {
public:
    CCompressionEngine();
    virtual ~CCompressionEngine();
    CCompressionEngine(const CCompressionEngine&) = delete;
    CCompressionEngine& operator=(const CCompressionEngine&) = delete;

    // Encodes everything read delivers until it answers 0. The first read
    // asks for 8448 bytes, later ones for 8192; output goes to write in
    // pieces of at most 1024 bytes. 1 on success; 0 when a write takes
    // fewer bytes than it was given (nothing more is written after that).
    int Compress(TXCodecReadFn read, TXCodecWriteFn write, void* context);

    struct State;

private:
    std::unique_ptr<State> m_state;  // made on first use, kept
};

// The decoder. Table-driven Huffman decoding; never reads or writes outside
// its buffers.
class CDecompressionEngine {
public:
    CDecompressionEngine();
    virtual ~CDecompressionEngine();
    CDecompressionEngine(const CDecompressionEngine&) = delete;
    CDecompressionEngine& operator=(const CDecompressionEngine&) = delete;

    // Decodes exactly length bytes, handed to write in pieces of 8192 bytes
    // and one last smaller piece; input is fetched through read in pieces of
    // at most 1024 bytes. 1 on success; 0 when the stream is damaged (a
    // Huffman table that is no prefix code or names a symbol out of range, a
    // block of no symbols, a match reaching before the start of the output),
    // when the input ends before length bytes are decoded, or when a write
    // takes fewer bytes than given. Never pads a short stream with zeros.
    int Decompress(uint32_t length, TXCodecReadFn read, TXCodecWriteFn write, void* context);

    // The same from a block in memory straight into out (length bytes of
    // room): no callbacks, no copies. 1 on success, 0 as above.
    int DecompressMemory(const void* data, size_t compressedLength, void* out, uint32_t length);

    struct State;

private:
    std::unique_ptr<State> m_state;  // made on first use, kept
};

// Compresses a block in memory. The output grows as needed, so every input
// compresses (an object is never stored without its data).
class CMemoryCompressor {
public:
    // Neither pointer is owned; data must outlive Compress.
    CMemoryCompressor(const void* data, uint32_t length);
    virtual ~CMemoryCompressor();
    CMemoryCompressor(const CMemoryCompressor&) = delete;
    CMemoryCompressor& operator=(const CMemoryCompressor&) = delete;

    // The compressed length (at least 1), 0 on failure.
    uint32_t Compress();
    // The compressed bytes after Compress; owned by this object.
    const uint8_t* GetData() const { return m_output.data(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_output.size()); }

private:
    static uint32_t Read(void* buffer, uint32_t count, void* context);
    static uint32_t Write(const void* buffer, uint32_t count, void* context);

    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_readPos = 0;
    std::vector<uint8_t> m_output;
    CCompressionEngine m_engine;
};

// Decompresses a block in memory into a caller's block of the uncompressed
// length. Neither block is owned.
class CMemoryDecompressor {
public:
    CMemoryDecompressor(const void* data, uint32_t compressedLength, void* out, uint32_t length);
    virtual ~CMemoryDecompressor();
    CMemoryDecompressor(const CMemoryDecompressor&) = delete;
    CMemoryDecompressor& operator=(const CMemoryDecompressor&) = delete;

    // The bytes produced (the length), 0 on failure (a damaged or short
    // stream). A length of 0 produces nothing and answers 0.
    uint32_t Decompress();

private:
    const void* m_data;
    uint32_t m_compressedLength;
    void* m_out;
    uint32_t m_length;
    CDecompressionEngine m_engine;
};
