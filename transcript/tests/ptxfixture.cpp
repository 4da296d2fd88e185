/*
 * Turns a Spec into the bytes of a transcript file, and supplies ready-made pages and a program
 * header to put in it. Build lays out the lumps and the index as one region, pads and perhaps
 * enciphers it, and only then takes the checksum that goes into the auxiliary block. The envelope,
 * region, block and trailer are joined last. Offsets inside the region count from its own start,
 * so an envelope in front leaves them unchanged.
 */
#include "ptxfixture.h"

#include "transcript/stream/auxstream.h"
#include "transcript/lh5.h"
#include "transcript/txcipher.h"
#include "transcript/txcrc.h"
#include "util/xfile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace ptxfixture {

void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const Bytes& b, size_t pos)
{
    return static_cast<uint32_t>(b.at(pos)) | static_cast<uint32_t>(b.at(pos + 1)) << 8 |
           static_cast<uint32_t>(b.at(pos + 2)) << 16 | static_cast<uint32_t>(b.at(pos + 3)) << 24;
}

// Overwrites a word already in the buffer, for offsets known only after later parts are laid out;
// at() throws if the four bytes are not there yet.
static void SetU32(Bytes& b, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(pos + i) = static_cast<uint8_t>(v >> (8 * i));
}

// The lengths are stored in 16 bits for text and 8 bits for text2, so text2 must stay within 255
// bytes. A line with text "AB" and no text2 takes 2 + 2 + 2 + 1 = 7 bytes.
Bytes EncodeRecord(const Record& record)
{
    Bytes b;
    PutU16(b, static_cast<uint16_t>(record.lines.size()));
    for (const Line& line : record.lines) {
        PutU16(b, line.number);
        PutU16(b, static_cast<uint16_t>(line.text.size()));
        b.insert(b.end(), line.text.begin(), line.text.end());
        b.push_back(static_cast<uint8_t>(line.text2.size()));
        b.insert(b.end(), line.text2.begin(), line.text2.end());
    }
    // The optional parts build on each other: without the texts, the flags and classes are left
    // out too, whatever withFlags says.
    if (!record.withTexts)
        return b;
    PutU16(b, static_cast<uint16_t>(record.header.size()));
    b.insert(b.end(), record.header.begin(), record.header.end());
    PutU16(b, static_cast<uint16_t>(record.footer.size()));
    b.insert(b.end(), record.footer.begin(), record.footer.end());
    if (!record.withFlags)
        return b;
    PutU32(b, record.flags);
    // No count goes in front of the classes, so there must be none or exactly one per line.
    for (int16_t c : record.classes)
        PutU16(b, static_cast<uint16_t>(c));
    return b;
}

// The extraction test reads the checksum at offset 49 of the block, which holds for the title
// "Fixture" and this field order; a longer title or a new field moves it.
void MinimalAuxBlock(CTXAuxWriter& w, uint32_t pageDataCrc, const std::string& title)
{
    w.WriteU32(4);
    for (int i = 0; i < 12; ++i)
        w.WriteText("");
    w.WriteU16(0);       // header/footer option
    w.WriteI16(0);       // index groups
    w.WriteU16(0);       // option bits
    w.WriteText(title);  // title
    w.WriteText("");     // splash text
    w.WriteU32(0);       // date
    w.WriteU32(pageDataCrc);
}

Bytes Build(const Spec& spec, const std::string& scratchFolder)
{
    // The lump region, relative to its base.
    Bytes region(8, 0);
    // The 8 bytes reserved above put the first lump at offset 8, which leaves 0 free to mean "no
    // lump". With a 20-byte stream the next lump starts at 8 + 4 + 20 = 32.
    std::vector<uint32_t> offsets;
    for (const Page& page : spec.pages) {
        if (page.record.empty() && page.rawStream.empty()) {
            offsets.push_back(0);
            continue;
        }
        offsets.push_back(static_cast<uint32_t>(region.size()));
        // This is the length of the record before compression, not of the stream that follows.
        PutU32(region, page.lengthOverride ? page.lengthOverride : static_cast<uint32_t>(page.record.size()));
        if (!page.rawStream.empty()) {
            region.insert(region.end(), page.rawStream.begin(), page.rawStream.end());
        } else {
            CMemoryCompressor compressor(page.record.data(), static_cast<uint32_t>(page.record.size()));
            const uint32_t n = compressor.Compress();
            if (n == 0)
                throw std::runtime_error("page does not compress");
            region.insert(region.end(), compressor.GetData(), compressor.GetData() + n);
        }
    }
    // Word 0 locates the index, so it is set when the lumps are complete and before the index is
    // appended: the page count, all offsets, then all page numbers.
    SetU32(region, 0, static_cast<uint32_t>(region.size()));
    PutU32(region, static_cast<uint32_t>(spec.pages.size()));
    for (uint32_t o : offsets)
        PutU32(region, o);
    for (const Page& page : spec.pages)
        PutU32(region, page.pageNumber);

    const bool protect = !spec.password.empty();
    static const char kFiller[] = "coovuzf";
    // The cipher works on 8-byte blocks, but a plain region is padded as well. A region of 45
    // bytes gets 3 more; the pad is at most 7, the length of the filler text.
    if (region.size() % 8) {
        const size_t pad = 8 - region.size() % 8;
        for (size_t i = 0; i < pad; ++i)
            region.push_back(protect ? 'X' : static_cast<uint8_t>(kFiller[i]));
    }
    // The block follows the padded region directly, so this must come after the padding and before
    // the encryption; without a block the word stays 0.
    if (spec.withAux)
        SetU32(region, 4, static_cast<uint32_t>(region.size()));

    CBlowfishClient cipher;
    if (protect) {
        cipher.SetKey(spec.password);
        cipher.EncryptBuffer(region.data(), region.size());
    }
    // Taken after the encryption, so it covers the region as it stands in the file.
    const uint32_t pageDataCrc = TXCrc32(region.data(), region.size());

    Bytes aux;
    if (spec.withAux) {
        // The name is fixed and the file is removed afterwards, so builds running at the same time
        // need separate scratch folders.
        const std::string path = scratchFolder + "/aux-block.bin";
        {
            XFile file;
            if (!file.Open(path, kXFileModeWrite))
                throw std::runtime_error("cannot write " + path);
            CTXAuxWriter writer(file);
            if (spec.writeAux)
                spec.writeAux(writer, pageDataCrc);
            else
                MinimalAuxBlock(writer, pageDataCrc, "Fixture");
            if (!file.Close())
                throw std::runtime_error("cannot write " + path);
        }
        aux = ReadFile(path);
        ::unlink(path.c_str());
        // Padded and enciphered apart from the region, and only under a password; a plain block
        // keeps its own length.
        if (protect) {
            while (aux.size() % 8)
                aux.push_back('X');
            cipher.EncryptBuffer(aux.data(), aux.size());
        }
    }

    // An envelope of 1001 bytes is padded to 1008, which becomes the lump base; without an
    // envelope the base is 0.
    Bytes file = spec.envelope;
    while (file.size() % 8)
        file.push_back('X');
    const uint32_t lumpBase = static_cast<uint32_t>(file.size());
    file.insert(file.end(), region.begin(), region.end());
    file.insert(file.end(), aux.begin(), aux.end());
    if (protect) {
        uint8_t block[16];
        MakePasswordCheckBlock(spec.password, block);
        file.insert(file.end(), block, block + 16);
        PutU32(file, 0xE79A45C9u);
    } else {
        PutU32(file, 0);
    }
    // The checksum is computed before its own word is appended, so it covers everything in front
    // of it but neither itself nor the lump base.
    PutU32(file, TXCrc32(file.data(), file.size()));
    PutU32(file, lumpBase);
    return file;
}

// A failed open also gives false, since the stream then stays in its failed state.
bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A missing file gives the same empty result as an empty one.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Page QaPage(uint32_t pageNumber, int lines, bool withClasses)
{
    Record record;
    for (int i = 0; i < lines; ++i) {
        const uint16_t number = static_cast<uint16_t>(i + 1);
        std::string text;
        switch (i % 4) {
        case 0: text = "Q.  Did you see the document on page " + std::to_string(pageNumber) + "?"; break;
        case 1: text = "    the one marked as an exhibit"; break;
        case 2: text = "A.  Yes, I saw it on line " + std::to_string(number) + "."; break;
        default: text = "    MR. SMITH:  Objection, form."; break;
        }
        record.lines.push_back({number, text, {}});
        if (withClasses)
            record.classes.push_back(static_cast<int16_t>(i % 4 == 2 ? 0x1004 : 0x1002));
    }
    record.header = "Header " + std::to_string(pageNumber);
    Page page;
    page.pageNumber = pageNumber;
    page.record = EncodeRecord(record);
    return page;
}

Bytes MinimalPeProgram(size_t length)
{
    // The zero fill supplies the upper bytes of both offsets and the two zeros after "PE"; a
    // length below 128 is raised to 128.
    Bytes b(std::max<size_t>(length, 128), 0);
    b[0] = 'M';
    b[1] = 'Z';
    b[24] = 64;  // relocation table offset
    b[60] = 64;  // e_lfanew
    b[64] = 'P';
    b[65] = 'E';
    return b;
}

}  // namespace ptxfixture
