// Builds transcript files byte by byte for the reader's tests, fuzz seeds
// and benchmark, straight from the format: page records, lumps through the
// lump codec, the index, the page filler, an auxiliary-data block written
// with CTXAuxWriter, encryption with the transcript cipher, an envelope in
// front and the trailer. Independent of the writer, so that the reader is
// checked against the layout itself. No GoogleTest in here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTXAuxWriter;

namespace ptxfixture {

using Bytes = std::vector<uint8_t>;

struct Line {
    uint16_t number;
    std::string text;
    std::string text2;
};

// A page record: the lines, then (as far as asked) the header and footer
// texts, the page flags and one class per line.
struct Record {
    std::vector<Line> lines;
    bool withTexts = true;
    std::string header;
    std::string footer;
    bool withFlags = true;
    uint32_t flags = 0;
    // Empty: no classes stored (the reader derives them).
    std::vector<int16_t> classes;
};
Bytes EncodeRecord(const Record& record);

struct Page {
    uint32_t pageNumber = 0;
    // The record bytes; empty gives no lump (offset 0).
    Bytes record;
    // Replaces the compressed stream (for damaged lumps); empty: compress.
    Bytes rawStream;
    // Replaces the stored length word (0: the record's length).
    uint32_t lengthOverride = 0;
};

struct Spec {
    std::vector<Page> pages;
    // Empty: unprotected. Otherwise used as given (callers upper-case).
    std::string password;
    // Program bytes put in front (padded with 'X' to a multiple of 8).
    Bytes envelope;
    bool withAux = true;
    // Writes the block (default: MinimalAuxBlock).
    std::function<void(CTXAuxWriter&, uint32_t pageDataCrc)> writeAux;
};

// Version 4: empty header/footer texts, option 0, no index groups, no
// option bits, the title, no splash text, no date, the page-data CRC.
void MinimalAuxBlock(CTXAuxWriter& w, uint32_t pageDataCrc, const std::string& title);

// The whole file. scratchFolder: where the block is written on its way.
Bytes Build(const Spec& spec, const std::string& scratchFolder);
bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// A page with lines "Q.  Question n?" / "A.  Answer n." and so on.
Page QaPage(uint32_t pageNumber, int lines, bool withClasses);

// The smallest program header the envelope test accepts: "MZ", relocation
// offset 64 at 24, e_lfanew at 60 pointing at "PE\0\0"; 128 bytes (or
// more, padded with zeros, when length is larger).
Bytes MinimalPeProgram(size_t length = 128);

// Little-endian helpers.
void PutU16(Bytes& b, uint16_t v);
void PutU32(Bytes& b, uint32_t v);
uint32_t GetU32(const Bytes& b, size_t pos);

}  // namespace ptxfixture
