/*
 * Builds test input for document imports: load file rows, the XML that describes their columns,
 * page files on disk and small TIFF files. The table in LoadFileKinds steers the row writer, the
 * column list and the name of the load file. WriteProduction makes the folders, then the page
 * files, then the text from LoadFileText. BuildTiff stands apart: it reserves the directories of
 * all pages first and appends values and strips behind them, with Writer storing numbers in the
 * chosen byte order.
 */
#include "testsupport/loadfiles.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace qvtest {

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closing flushes the buffer, so a write that fails late still marks the stream before it is
    // tested. A file that could not be opened also ends as false.
    out.close();
    return bool(out);
}

bool MakeFolders(const std::string& path)
{
    // Tries each prefix that ends before a slash, then the whole path: a/b gives a, then a/b.
    // mkdir makes one level at a time, so parents come first. Starting at 1 skips the empty prefix
    // of an absolute path.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            struct stat st {};
            if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0)
                return false;
        }
    }
    return true;
}

std::string Qualified(const LoadFileKind& kind, const std::string& field)
{
    if (kind.textQualifier == 0)
        return field;
    std::string out(1, kind.textQualifier);
    for (char c : field) {
        out += c;
        // Doubling lets a reader tell an inner qualifier from the closing one: with a quote as
        // qualifier, a"b becomes "a""b".
        if (c == kind.textQualifier)
            out += c;
    }
    return out + kind.textQualifier;
}

std::string Row(const LoadFileKind& kind, const std::vector<std::string>& fields)
{
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += kind.fieldDelimiter;
        row += Qualified(kind, fields[i]);
    }
    return row + "\r\n";
}

// IMAGES\0001\00000001.TIF as folder and file.
void SplitStored(const std::string& path, std::string& folder, std::string& file)
{
    const size_t cut = path.rfind('\\');
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    file = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Attribute(const char* name, const std::string& value)
{
    if (value.empty())
        return {};
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        default: escaped += c;
        }
    }
    return std::string(" ") + name + "=\"" + escaped + "\"";
}

// Writes into bytes that already exist: neither method grows the vector or checks the position, so
// the caller resizes first. With big set, 0x0102 is stored as 01 02, otherwise as 02 01.
struct Writer {
    bool big;
    std::vector<uint8_t> bytes;
    void U16At(size_t at, uint32_t v)
    {
        bytes[at + (big ? 0 : 1)] = uint8_t(v >> 8);
        bytes[at + (big ? 1 : 0)] = uint8_t(v);
    }
    void U32At(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(big ? 3 - i : i)] = uint8_t(v >> (8 * i));
    }
};

uint32_t TypeBytes(uint16_t type)
{
    switch (type) {
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 1;
    }
}

}  // namespace

const std::vector<LoadFileKind>& LoadFileKinds()
{
    // Built once and kept until the program ends, so references handed out stay valid. Each marker
    // is held as the byte for the rows and as the text for a description: 0x14 is 20, hence [20].
    static const std::vector<LoadFileKind> kinds = {
        {"CaseCentral", ".txt", '^', 0, false, "^", "{none}"},
        {"Concordance", ".dat", '\x14', '\xfe', false, "[20]", "[254]"},
        {"Custom", ".txt", ' ', '"', false, "{space}", "\""},
        {"Lextranet", ".txt", '|', '^', false, "|", "^"},
        {"Summation", ".txt", ',', '"', false, ",", "\""},
        {"IPRO", ".lfp", ',', 0, true, ",", "{none}"},
        {"Opticon", ".opt", ',', 0, true, ",", "{none}"},
    };
    return kinds;
}

const LoadFileKind& LoadFileKindNamed(const std::string& name)
{
    for (const LoadFileKind& kind : LoadFileKinds())
        if (kind.name == name)
            return kind;
    throw std::invalid_argument(name);
}

std::string LoadFileText(const LoadFileKind& kind, const std::vector<LoadFileDocument>& documents)
{
    std::string text;
    for (const LoadFileDocument& doc : documents) {
        // A document without pages still gets its row here, with an empty path; in the page-row
        // kinds below it yields no row at all.
        if (!kind.pageRows) {
            text += Row(kind, {doc.batesStart, doc.batesEnd, doc.title, doc.author, doc.date,
                               doc.pages.empty() ? std::string() : doc.pages[0]});
            continue;
        }
        for (size_t p = 0; p < doc.pages.size(); ++p) {
            // The page number is appended to the first Bates number, which is not counted up: the
            // second sample document gives ABC0002-1 and ABC0002-2.
            const std::string bates = doc.batesStart + "-" + std::to_string(p + 1);
            if (kind.name == "IPRO") {
                std::string folder, file;
                SplitStored(doc.pages[p], folder, file);
                text += Row(kind, {"IM", bates, p == 0 ? "D" : "", "0", "@VOL001;" + folder + ";" + file + ";2"});
            } else {
                // Opticon paths usually start at the volume's own folder.
                text += Row(kind, {bates, "VOL001", "VOL001\\" + doc.pages[p], p == 0 ? "Y" : "", "", "",
                                   p == 0 ? std::to_string(doc.pages.size()) : ""});
            }
        }
    }
    return text;
}

std::string WriteProduction(const std::string& folder, const LoadFileKind& kind,
                            const std::vector<LoadFileDocument>& documents)
{
    const std::string volume = folder + "/VOL001";
    if (!MakeFolders(volume))
        return {};
    for (const LoadFileDocument& doc : documents) {
        for (const std::string& page : doc.pages) {
            std::string native = page;
            for (char& c : native)
                if (c == '\\')
                    c = '/';
            const size_t cut = native.rfind('/');
            if (cut != std::string::npos && !MakeFolders(volume + "/" + native.substr(0, cut)))
                return {};
            if (!WriteWhole(volume + "/" + native, native))
                return {};
        }
    }
    // The load file comes last, so a non-empty result means its page files were written too. After
    // a failure, files already written stay in place.
    const std::string path = volume + "/" + kind.name + kind.extension;
    return WriteWhole(path, LoadFileText(kind, documents)) ? path : std::string();
}

std::vector<LoadFileDocument> SampleDocuments()
{
    return {
        {"ABC0001", "ABC0001", "Letter to counsel", "Smith, John", "1/15/2004", {"IMAGES\\0001\\ABC0001.TIF"}},
        {"ABC0002", "ABC0003", "Memo \"privileged\"", "Jones", "2/3/2004",
         {"IMAGES\\0001\\ABC0002.TIF", "IMAGES\\0001\\ABC0003.TIF"}},
        {"ABC0004", "ABC0006", "Board minutes, 2004", "Doe, Jane", "3/4/2004",
         {"IMAGES\\0001\\ABC0004.TIF", "IMAGES\\0001\\ABC0005.TIF", "IMAGES\\0001\\ABC0006.TIF"}},
    };
}

// Columns match the rows of LoadFileText by position, so both must change together. An empty entry
// still yields a Column element that holds its place: in Opticon the path is the third field and
// the Y mark the fourth.
std::vector<DescriptionColumn> DescriptionColumnsFor(const LoadFileKind& kind)
{
    if (kind.name == "IPRO")
        return {{}, {}, {"", true, "NotEmpty"}, {}, {"File Path and Name", false, ""}};
    if (kind.name == "Opticon")
        return {{}, {}, {"File Path and Name", false, ""}, {"", false, "NotEmpty"}, {}, {}, {}};
    return {{"Bates Start", false, ""}, {"Bates End", false, ""},         {"Title", false, ""},
            {"Author", false, ""},      {"Date", false, ""},              {"File Path and Name", false, ""}};
}

std::string LoadFileDescriptionXml(const std::string& fieldDelimiter, const std::string& textQualifier,
                                   const std::string& rowDelimiter, bool firstRowHasNames,
                                   const std::vector<DescriptionColumn>& columns)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<LoadFileDescription>\n  <LoadFileConfig";
    xml += Attribute("FieldDelimiter", fieldDelimiter);
    xml += Attribute("TextQualifier", textQualifier);
    xml += Attribute("RowDelimiter", rowDelimiter);
    xml += Attribute("FirstRowContainsFieldNames", firstRowHasNames ? "True" : "False");
    xml += ">\n";
    for (const DescriptionColumn& column : columns) {
        xml += "    <Column";
        xml += Attribute("Type", column.type);
        if (column.doNotImport)
            xml += Attribute("DoNotImport", "true");
        xml += Attribute("FieldIndicatesNewDocWhen", column.newDocWhen);
        xml += "/>\n";
    }
    return xml + "  </LoadFileConfig>\n</LoadFileDescription>\n";
}

std::vector<uint8_t> BuildTiff(const TiffLayout& layout)
{
    Writer w{layout.bigEndian, std::vector<uint8_t>(8)};
    w.bytes[0] = w.bytes[1] = layout.bigEndian ? 'M' : 'I';
    w.U16At(2, 42);
    // Directories first, one after another; values that do not fit after
    // all of them.
    std::vector<size_t> dirAt;
    size_t at = 8;
    // A directory takes 2 bytes for its entry count, 12 for each entry and 4 for the next offset.
    // The 11 entries of BilevelPage make 138, so with the first page at 8 the second starts at
    // 146.
    for (const auto& page : layout.pages) {
        dirAt.push_back(at);
        at += 2 + page.size() * 12 + 4;
    }
    w.bytes.resize(at);
    w.U32At(4, layout.pages.empty() ? 0 : uint32_t(dirAt[0]));
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        const auto& page = layout.pages[p];
        size_t e = dirAt[p];
        w.U16At(e, uint32_t(page.size()));
        e += 2;
        for (const TiffEntry& entry : page) {
            w.U16At(e, entry.tag);
            w.U16At(e + 2, entry.type);
            w.U32At(e + 4, entry.count);
            // The count may claim more than the values given (a lying
            // file): only the values are stored.
            const uint64_t size = uint64_t(TypeBytes(entry.type)) * entry.count;
            // The claimed size decides between inline and offset, but only given values take up
            // room: a LONG entry with count 1000 and two values claims 4000 bytes, gets an offset
            // and adds 8.
            const size_t stored = entry.values.size() * (entry.type == 3 ? 2 : 4);
            size_t valueAt = e + 8;
            if (size > 4) {
                valueAt = w.bytes.size();
                w.bytes.resize(w.bytes.size() + ((stored + 1) & ~size_t(1)));
                w.U32At(e + 8, uint32_t(valueAt));
            }
            std::vector<uint32_t> values = entry.values;
            // The given value is replaced, as the strip's place is known only now. With a single
            // BilevelPage the directory ends at 146, so the strip takes bytes 146 to 153 and the
            // horizontal resolution starts at 154.
            if (entry.tag == 273) {
                // StripOffsets: one strip of eight blank rows of eight pixels.
                values.assign(1, uint32_t(w.bytes.size()));
                w.bytes.resize(w.bytes.size() + 8);
            }
            for (size_t v = 0; v < values.size(); ++v) {
                if (entry.type == 3)
                    w.U16At(valueAt + 2 * v, values[v]);
                else
                    w.U32At(valueAt + 4 * v, values[v]);
            }
            e += 12;
        }
        uint32_t next = 0;
        // Only the last directory uses the layout's options. loopToPage wins over lastNextOffset
        // and must be the index of an existing page; 0 writes offset 8, where the first directory
        // stands.
        if (p + 1 < layout.pages.size())
            next = uint32_t(dirAt[p + 1]);
        else if (layout.loopToPage >= 0)
            next = uint32_t(dirAt[size_t(layout.loopToPage)]);
        else
            next = layout.lastNextOffset;
        w.U32At(e, next);
    }
    return w.bytes;
}

std::vector<TiffEntry> BilevelPage(uint32_t xDpi, uint32_t yDpi, uint16_t unit, uint16_t photometric,
                                   uint16_t compression)
{
    // Tags rise from entry to entry, as TIFF requires, because BuildTiff keeps the order given. A
    // row of eight one-bit pixels is one byte, so eight rows make the strip length of 8.
    return {
        {256, 3, 1, {8}},
        {257, 3, 1, {8}},
        {258, 3, 1, {1}},
        {259, 3, 1, {compression}},
        {262, 3, 1, {photometric}},
        {273, 4, 1, {0}},
        {278, 3, 1, {8}},
        {279, 4, 1, {8}},
        {282, 5, 1, {xDpi, 1}},
        {283, 5, 1, {yDpi, 1}},
        {296, 3, 1, {unit}},
    };
}

}  // namespace qvtest
