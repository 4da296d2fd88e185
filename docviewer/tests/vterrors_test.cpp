// The kit's error texts: every title exactly as users see it, the
// descriptions of the common codes, and the defaults for codes the kit does
// not define.
#include "docviewer/vterrors.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace {

struct SText {
    uint32_t code;
    const char* text;
};

const SText kTitles[] = {
    {1, "Error: Invalid File Id."},
    {2, "File format could not be loaded."},
    {3, "File format could not be allocated."},
    {4, "File format not supported."},
    {5, "Error: could not initialize display engine."},
    {6, "Error: could not initialize memory (possible invalid file)."},
    {7, "Error: File Open Failed."},
    {8, "Unknown Error"},
    {9, "Error: Invalid File."},
    {10, "Error: Empty File."},
    {11, "Error: Protected File."},
    {12, "Error: Supplemental File Open Failed."},
    {13, "Error: Memory Allocation"},
    {14, "Error: File in unsupported format."},
    {15, "Bad Parameter"},
    {16, "Error: No File."},
    {17, "Attempt to use unsupported feature failed."},
    {18, "Unknown Error."},
    {19, "Error: could not find display engine."},
    {20, "Canceled"},
    {21, "Error: Not Initialized."},
    {22, "Error: At last page."},
    {23, "Error: Could not find page."},
    {24, "Error: Message Handled."},
    {25, "Error: None Found."},
    {26, "Error: Raw Text Mode Disabled."},
    {27, "File format timed out."},
    {28, "Error: Initialization Failed."},
    {29, "Unknown Printing Error."},
    {30, "Error: Out of Memory"},
    {31, "Unexpected File End Error."},
    {32, "Aborted."},
    {33, "CHAR MAP FAILED"},
    {34, "File Creation Error."},
    {35, "Error: More Data."},
    {36, "Error: Unexpected exit of viewer."},
    {37, "Error: No Item Found."},
    {38, "Error: File Changed."},
    {39, "File format could not be accessed."},
    {40, "File format could not be found."},
    {41, "File format Unknown Error 1."},
    {42, "File format Unknown Error 2."},
    {43, "File format Unknown Error 3."},
    {44, "DATA REMOTE ERROR"},
    {45, "DATA NOT AVAILABLE"},
    {46, "Error: Not enough Memory"},
    {47, "File Write Error."},
    {48, "Error: Memory loss."},
    {50, "Error: Not Handled."},
    {51, "Error: could not find data to display."},
    {128, "System Error."},
    {129, "Process Create Error."},
    {130, "Process Destroy Error."},
    {131, "Process Timeout Error."},
    {132, "Assertion Failed."},
    {133, "Debug Error"},
    {134, "No Charge Error."},
    {135, "Open Display Error."},
    {136, "Data was in the wrong format."},
    {137, "Index out of bounds error."},
    {144, "Process Destroy Error"},
    {145, "Blocking Error."},
    {256, "Error: Memory Full."},
    {257, "Error: Invalid Handle."},
    {258, "Error: Zero Memory"},
    {259, "Error: Locked Memory"},
    {260, "Error: Unlocked Memory"},
    {261, "Error: Null Memory."},
    {270, "Error: Unsupported Compression format failure."},
    {320, "Invalid File Error."},
    {321, "File Open Error."},
    {322, "File Copy Error."},
    {323, "Error: File Not Available."},
    {324, "Record Not Found Error."},
    {325, "Error: Invalid Path."},
    {326, "Error: Invalid Specification."},
    {327, "Error: Invalid Information Id."},
    {328, "Error: Out of range."},
    {329, "Error: Invalid File Name."},
    {336, "Error: External URL Reference."},
    {448, "File format protocol mismatch."},
    {449, "File format mismatch."},
    {450, "File format Unknown Error 4."},
    {451, "File format unexpected end of section."},
    {452, "File format unexpected end of document."},
    {576, "X CH SEQUENTIAL ACCESS VIOLATION"},
    {960, "EXCEPTION"},
    {961, "EXCEPT ACCESS VIOLATION"},
    {962, "EXCEPT BREAKPOINT"},
    {963, "EXCEPT DATA TYPE MISALIGNMENT"},
    {964, "EXCEPT SINGLE STEP"},
    {965, "EXCEPT ARRAY BOUNDS EXCEEDED"},
    {966, "EXCEPT FLT DENORMAL OPERAND"},
    {967, "EXCEPT FLT DIVIDE BY ZERO"},
    {968, "EXCEPT FLT INEXACT RESULT"},
    {969, "EXCEPT FLT INVALID OPERATION"},
    {970, "EXCEPT FLT OVERFLOW"},
    {971, "EXCEPT FLT STACK CHECK"},
    {972, "EXCEPT FLT UNDERFLOW"},
    {973, "EXCEPT INT DIVIDE BY ZERO"},
    {974, "EXCEPT INT OVERFLOW"},
    {975, "EXCEPT PRIV INSTRUCTION"},
    {976, "EXCEPT NON CONTINUABLE"},
    {977, "EXCEPT UNKNOWN"},
    {1024, "TEST NOT AVAILABLE"},
    {1025, "TEST TIMEOUT"},
    {1026, "CREATE BIN FAILED"},
    {1027, "OPEN BIN FAILED"},
    {1028, "WRITE BIN FAILED"},
    {1029, "READ BIN FAILED"},
    {1030, "OPEN DUMP FAILED"},
    {1031, "COMPARE FAILED"},
    {1032, "CHUNKER RUN MISMATCH"},
    {1033, "CHUNKER SIZE MISMATCH"},
    {1034, "CHUNKER FAILED"},
    {1035, "CHUNKER OVER RUN"},
    {1036, "COMPRESSION FAILED"},
    {1037, "STREAM BAIL"},
    {1038, "MISING ELEMENT"},
    {1039, "TEST COMPLETE"},
    {1040, "TEST MODE SWITCH"},
    {1041, "BASELINE FILE NOT FOUND"},
    {1042, "COMPARE FILE NOT FOUND"},
    {1056, "TECH NOT AVAILABLE"},
    {1057, "TEST FILE EMPTY"},
    {1280, "INVALID RESPONSE"},
    {1281, "COMM TIMEOUT"},
    {1282, "COMM UNKNOWN"},
    {1283, "CONNECTION REFUSED"},
    {1284, "COMM FAULT"},
    {1285, "CONNECTION DOWN"},
    {1286, "CONNECTION UNREACHABLE"},
    {1287, "DISCONNECTED"},
    {1288, "SYNCHRONIZE"},
    {1536, "BI GENERAL"},
    {1537, "BI TREE"},
    {1538, "BI INVALID VAL"},
    {1539, "BI NONE"},
    {1540, "BI END MACRO"},
    {1541, "BI START"},
    {1542, "BI EQ"},
    {1543, "BI END"},
    {1544, "BI ACTION"},
    {1545, "BI SECTION"},
    {1546, "BI ELEMENT"},
    {1547, "BI LINK"},
    {1548, "BI TAG"},
    {1549, "BI TEMPLATE"},
    {1550, "BI TYPE"},
    {1551, "BI TYPE NAME"},
    {1552, "BI DEFINE"},
    {1553, "BI DOCUMENT"},
    {1554, "BI GENLINK"},
    {1555, "BI INSERT"},
    {1556, "BI REPEAT"},
    {1557, "BI CHK TRAN"},
    {1558, "BI ALLOC"},
    {1559, "BI INVALID CMD"},
    {1560, "BI INVALID ERR NUM"},
    {1561, "BI HANDLE ELEM"},
    {1562, "BI AS IS OUT TEXT"},
    {1563, "BI OUT TEXT"},
    {1564, "BI NO TEMPLATE"},
    {1565, "BI OUTFILE FAIL"},
    {1566, "NO END REPEAT"},
    {1567, "NO END IF"},
    {1568, "NO END IGNORE"},
    {1569, "NON REPEAT"},
    {1570, "REPEAT END OF INDEX"},
    {1571, "IF END ON INDEX"},
    {1572, "INSERT END ON INDEX"},
    {1573, "NO ELEMENT"},
    {1574, "INVALID TAG"},
    {1575, "NO START MACRO"},
    {1576, "INVALID TYPE"},
    {1577, "NO VALUE"},
    {1578, "NO CONDITION"},
    {1579, "INVALID LINK PARAM"},
    {1580, "NO LINK PARAM"},
    {1581, "BAD COUNT OR VALUE"},
    {1582, "INVALID ELSE"},
    {1583, "INVALID COND"},
    {1584, "TEMPLATE CREATE"},
    {1585, "MAX ELEMS PASSED"},
    {1586, "NO TYPE"},
    {1587, "CUSTOM ELEMENT"},
    {1588, "INVALID ELSE IF"},
    {1589, "BI CSS PRAGMA"},
    {1590, "BI ANCHOR"},
    {1591, "BI LABEL"},
    {1592, "BI DECK SIZE EXCEEDED"},
    {1593, "BI UNSUPPORTED MACRO"},
    {1594, "INTERNAL EXPORT FILTER"},
    {1595, "TEMPLATE PARSE"},
    {1596, "OUTPUT FILE"},
    {1597, "INTERNAL ELEMENT"},
    {1598, "INTERNAL PREVIEW"},
    {1599, "INTERNAL PROCESS"},
    {1600, "TRUNCATION LIMIT REACHED"},
    {1601, "NON BREAKING REPEAT"},
    {1602, "NON BREAKING TEMPLATE"},
    {1603, "INVALID ATTRIBUTE"},
    {1604, "INVALID ATTRIB VALUE"},
    {1605, "MALFORMED UNIT"},
    {1606, "TEXT BUFFER TOO SMALL"},
    {1607, "BUFFER TOO SMALL FOR GRAPHICS"},
    {1608, "INTERNAL EX MU"},
    {1609, "INTERNAL EX LM"},
    {1610, "INTERNAL PARA"},
    {1611, "INTERNAL STYLE"},
    {1612, "INTERNAL TABLE"},
    {1613, "INTERNAL TAGS"},
    {1614, "INTERNAL GRAPHICS"},
    {1615, "GRID CELL LIMIT REACHED"},
    {1616, "INTERNAL TAG ID"},
    {1617, "INTERNAL ALLOCATION ID"},
    {1618, "INTERNAL SS CELL"},
    {1619, "INTERNAL EMPTY SHEET"},
    {1620, "INTERNAL DOCUMENT"},
    {1792, "START PAGE ERROR"},
    {1793, "END PAGE ERROR"},
    {2048, "NODE RELEASED"},
    {2049, "NODE ATTACHED"},
    {2050, "NODE NOT ATTACHED"},
    {2051, "ALL CHILDREN ATTACHED"},
    {2052, "NODE ATTRIBUTES DONE"},
    {2053, "DUPLICATE ID"},
    {2054, "ID ASSIGNED"},
    {2055, "NODE ATTRIBEUTES NOT DONE"},
    {2056, "DIFFERENT TREE"},
};

const SText kDescriptions[] = {
    {1, "The passed or generated file ID is invalid"},
    {2, "The filter DLL for this file type could not be loaded."},
    {3, "The filter DLL could not allocate enough memory"},
    {4, "No filter available for this file type"},
    {5, "The display window could not be initialized"},
    {6, "The chunker (SCCCH.DLL) could not be initialized"},
    {7, "The file could not be opened"},
    {8, "An unknown error has occurred"},
    {9, "The file is corrupt"},
    {10, "The file is empty"},
    {11, "The file is password protected or encrypted"},
    {12, "The filter could not open additional files needed to view"},
    {13, "Not enough memory for an allocation"},
    {14, "The file is in an unsupported format"},
    {15, "One or more of the passed in parameters is invalid"},
    {16, "No file is currently open"},
    {17, "This feature is not supported in this build"},
    {18, "An unknown error has occurred"},
    {19, "A display engine is not available for this file type"},
    {20, "User cancelled"},
    {21, "Module has not yet been initialized"},
    {22, "Page just drawn is the last in the file"},
    {23, "Requested page doesn't exist or isn't yet available"},
    {24, "Message Handled"},
    {25, "The requested item could not be found"},
    {26, "Raw text is disabled"},
    {27, "Filter timed out"},
    {28, "SCCVW_MACINIT message process failed"},
    {29, "Another print process is already in progress"},
    {30, "Insufficient memory to perform the operation"},
    {31, "Unexpected EOF in file"},
    {32, "User aborted or exception trapped"},
    {33, "Character mapping routines failed"},
    {34, "Error while creating file"},
    {35, "More"},
    {36, "Viewer bailed out"},
    {37, "No Item"},
    {38, "File has changed unexpectedly"},
    {39, "Exception in filter: access violation"},
    {40, "Exception in filter: divide by zero"},
    {41, "Exception in filter: other exception"},
    {42, "Filter failed scramble test"},
    {43, "Bitmap tile size exceeded maximum"},
    {44, "RFA remote data error"},
    {45, "The requested data is not yet available"},
    {46, "The provided buffer is not large enough to contain the result"},
    {47, "Error writing to file"},
    {48, "A memory leak was detected"},
    {50, "The callback function was not handled or does not exist"},
    {51, "No data to render - used by MULTIMEDIA display engine"},
    // shared descriptions
    {256, "No file is currently open"},
    {257, "No file is currently open"},
    {258, "No file is currently open"},
    {259, "No file is currently open"},
    {260, "No file is currently open"},
    {261, "No file is currently open"},
    {321, "The requested record has been deleted"},
    {322, "The requested record has been deleted"},
    {323, "The requested record has been deleted"},
    {324, "The requested record has been deleted"},
    {328, "Processing of archive file entry has resulted in a file whose full name exceeds OS limits."},
    {329, "Processing of archive file entry has resulted in a file whose full name exceeds OS limits."},
};

}  // namespace

// Every defined code has its title, and the table holds exactly these.
TEST(ViewerTechErrors, EveryTitleExactly)
{
    ASSERT_EQ(ViewerTechErrorCodeCount(), std::size(kTitles));
    for (size_t i = 0; i < std::size(kTitles); ++i) {
        SCOPED_TRACE(kTitles[i].code);
        EXPECT_EQ(ViewerTechErrorCodeAt(i), kTitles[i].code);
        EXPECT_EQ(GetViewerTechErrorTitle(kTitles[i].code), kTitles[i].text);
    }
}

TEST(ViewerTechErrors, DescriptionsOfTheCommonAndSharedCodes)
{
    for (const SText& d : kDescriptions) {
        SCOPED_TRACE(d.code);
        EXPECT_EQ(GetViewerTechErrorDescription(d.code), d.text);
    }
    EXPECT_EQ(GetViewerTechErrorDescription(8), GetViewerTechErrorDescription(18));
}

// The rarer codes explain themselves in one line, not with the default.
TEST(ViewerTechErrors, EveryDefinedCodeHasADescriptionOfItsOwn)
{
    for (size_t i = 0; i < ViewerTechErrorCodeCount(); ++i) {
        const uint32_t code = ViewerTechErrorCodeAt(i);
        SCOPED_TRACE(code);
        const std::string d = GetViewerTechErrorDescription(code);
        EXPECT_FALSE(d.empty());
        EXPECT_NE(d, "Unable to find error code");
        EXPECT_EQ(d.find('\n'), std::string::npos);
    }
}

// Code 0, the gap at 49, codes between and after the runs.
TEST(ViewerTechErrors, UndefinedCodesGiveTheDefaults)
{
    const std::set<uint32_t> defined = [] {
        std::set<uint32_t> s;
        for (const SText& t : kTitles)
            s.insert(t.code);
        return s;
    }();
    for (const uint32_t code : {0u, 49u, 52u, 127u, 138u, 143u, 146u, 262u, 269u, 271u, 319u, 330u, 335u, 337u,
                                447u, 453u, 575u, 577u, 959u, 978u, 1023u, 1043u, 1055u, 1058u, 1279u, 1289u,
                                1535u, 1621u, 1791u, 1794u, 2047u, 2057u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(defined.count(code), 0u);
        EXPECT_EQ(GetViewerTechErrorTitle(code), "Undefined Error.");
        EXPECT_EQ(GetViewerTechErrorDescription(code), "Unable to find error code");
    }
    EXPECT_EQ(GetViewerTechErrorTitle(256), "Error: Memory Full.");
    EXPECT_EQ(GetViewerTechErrorDescription(256), "No file is currently open");
}
