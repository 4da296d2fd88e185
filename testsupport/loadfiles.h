// Load files of the seven kinds the content wizards import (CaseCentral,
// Concordance, Custom, Lextranet, Summation, IPRO, Opticon), their
// descriptions for the unattended import, and small TIFF files built byte
// by byte, for the wizard library's tests, fuzz seeds and benchmarks.
// Written from the formats' published layouts, never by the code under
// test. Paths are native; files are written whole or the call fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

// One document of a production: its Bates range, title, author, date text
// and its page files as the load file names them (stored form, backslashes,
// relative to the volume folder).
struct LoadFileDocument {
    std::string batesStart;
    std::string batesEnd;
    std::string title;
    std::string author;
    std::string date;
    std::vector<std::string> pages;
};

// How a kind writes its rows.
struct LoadFileKind {
    std::string name;        // the wizard's kind name
    std::string extension;   // ".dat", ".lfp", ...
    char fieldDelimiter;
    char textQualifier;      // 0: fields are not qualified
    bool pageRows;           // one row per page (IPRO, Opticon), else per document
    // The markers as a description writes them ("[20]", "{none}", ...).
    std::string fieldDelimiterText;
    std::string textQualifierText;
};
const std::vector<LoadFileKind>& LoadFileKinds();
const LoadFileKind& LoadFileKindNamed(const std::string& name);

// The rows of a document-per-row kind: Bates start, Bates end, title,
// author, date, the first page's path; qualified when the kind qualifies
// (a qualifier inside doubled). Page-per-row kinds: IPRO
// "IM,<bates>,<D or blank>,0,@VOL001;<folder>;<file>;2" and Opticon
// "<bates>,VOL001,VOL001\<path>,<Y or blank>,,,<pages>", one row a page.
std::string LoadFileText(const LoadFileKind& kind, const std::vector<LoadFileDocument>& documents);

// A production below folder: folder/VOL001/<the pages' paths> made as
// small files (each holding its own name) and folder/VOL001/<kind><ext>
// with the kind's rows. Result the load file's path; empty on failure.
std::string WriteProduction(const std::string& folder, const LoadFileKind& kind,
                            const std::vector<LoadFileDocument>& documents);

// Three documents of one, two and three pages under IMAGES\0001.
std::vector<LoadFileDocument> SampleDocuments();

// A column of a description.
struct DescriptionColumn {
    std::string type;        // "" leaves the attribute out
    bool doNotImport = false;
    std::string newDocWhen;  // "", "NotEmpty", "FieldChanges"
};
// What each column of LoadFileText's rows holds, as a description gives
// it: Bates start and end, title, author, date and the path; IPRO's and
// Opticon's page columns with their document-break column (not empty: a
// new document).
std::vector<DescriptionColumn> DescriptionColumnsFor(const LoadFileKind& kind);

// The description XML: a root "LoadFileDescription" holding one
// "LoadFileConfig" with the attributes given (an empty text leaves the
// attribute out) and its columns.
std::string LoadFileDescriptionXml(const std::string& fieldDelimiter, const std::string& textQualifier,
                                   const std::string& rowDelimiter, bool firstRowHasNames,
                                   const std::vector<DescriptionColumn>& columns);

// A TIFF file laid out by hand: pages in order, each a directory of the
// given entries; values that do not fit in four bytes are placed after the
// directories. Options break the chain on purpose.
struct TiffEntry {
    uint16_t tag;
    uint16_t type;      // 3 SHORT, 4 LONG, 5 RATIONAL
    uint32_t count;
    std::vector<uint32_t> values;  // SHORT/LONG values, or numerator and denominator pairs
};
struct TiffLayout {
    bool bigEndian = false;
    std::vector<std::vector<TiffEntry>> pages;
    // The last directory points back at this page's directory (-1: none).
    int loopToPage = -1;
    // The last directory's next offset, when not 0 (beyond the end, ...).
    uint32_t lastNextOffset = 0;
};
std::vector<uint8_t> BuildTiff(const TiffLayout& layout);

// Entries of a usual bilevel page of 8 x 8 pixels: 1 bit, the photometric
// interpretation, the compression, one strip (a StripOffsets entry is
// pointed at 8 blank bytes of its own), the resolution and its unit.
std::vector<TiffEntry> BilevelPage(uint32_t xDpi, uint32_t yDpi, uint16_t unit, uint16_t photometric = 0,
                                   uint16_t compression = 32773);

}  // namespace qvtest
