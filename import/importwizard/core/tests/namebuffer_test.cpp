// Name splitting (the forms of a name list and their log lines) and the
// whole-file buffer (fixed-size reads, empty and oversized files).
#include "import/importwizard/core/importfilebuffer.h"
#include "foundation/lexception.h"
#include "util/parsenamestring.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(ParseNameString, Forms) {
    struct Row {
        const char* name;
        const char* first;
        const char* last;
    } rows[] = {
        {"Smith, John A.", "John A.", "Smith"},
        {"Smith,John,Jr", "John,Jr", "Smith"},
        {"Smith,,John", "John", "Smith"},  // a run of commas is one cut
        {"John A. Smith", "John A.", "Smith"},
        {"John   Smith", "John", "Smith"},
        {"Cher", "", "Cher"},
        {"  Smith  ,  John  ", "John", "Smith"},
        {"Smith,", "", "Smith"},
        {"van der Berg, Anna", "Anna", "van der Berg"},
        {",,,", "", ""},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QVFC::LString first = "old", last = "old";
        ParseNameString(r.name, first, last, {});
        EXPECT_EQ(first, r.first);
        EXPECT_EQ(last, r.last);
    }
}

TEST(ParseNameString, LogLines) {
    std::vector<std::string> log;
    auto sink = [&](const std::string& line) { log.push_back(line); };
    QVFC::LString first, last;
    ParseNameString("", first, last, sink);
    EXPECT_EQ(log, (std::vector<std::string>{"ParseNameString name:", "ParseNameString first: last:"}));
    log.clear();
    ParseNameString("Smith, John", first, last, sink);
    EXPECT_EQ(log, (std::vector<std::string>{"ParseNameString name:Smith, John", "ParseNameString found comma format",
                                             "ParseNameString first:John last:Smith"}));
    log.clear();
    ParseNameString("John Smith", first, last, sink);
    EXPECT_EQ(log[1], "ParseNameString found space format");
}

class ImportFileBufferTest : public ::testing::Test {
protected:
    std::string Put(const char* name, const std::string& bytes) {
        const std::string path = m_dir.Path() + "/" + name;
        qvtest::WriteText(path, bytes);
        return path;
    }
    qvtest::TempDir m_dir{"filebuffer-"};
};

// Fixed-size records from a 10-byte file; the block ends in 0.
TEST_F(ImportFileBufferTest, ReadsRecordsUpToTheEnd) {
    QVFC::LFile file(Put("ten", "0123456789").c_str(), 0);
    CImportFileBuffer buffer;
    buffer.Load(file);
    ASSERT_TRUE(buffer.HasData());
    EXPECT_EQ(buffer.GetSize(), 10);
    EXPECT_EQ(buffer.GetData()[10], '\0');
    char record[16] = {};
    EXPECT_TRUE(buffer.Read(nullptr, 0));
    EXPECT_FALSE(buffer.Read(nullptr, 1));
    EXPECT_FALSE(buffer.Read(record, -1));
    EXPECT_FALSE(buffer.Read(record, 11));  // more than there is: nothing taken
    ASSERT_TRUE(buffer.Read(record, 4));
    EXPECT_EQ(std::string(record, 4), "0123");
    ASSERT_TRUE(buffer.Read(record, 6));
    EXPECT_EQ(std::string(record, 6), "456789");
    EXPECT_FALSE(buffer.Read(record, 1));
    EXPECT_TRUE(buffer.Read(nullptr, 0));
    EXPECT_TRUE(buffer.Read(record, 0));
    buffer.Release();
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 10);
    EXPECT_FALSE(buffer.Read(record, 1));
}

// The load starts where the file stands; only bytes read are handed out.
TEST_F(ImportFileBufferTest, LoadsFromTheCurrentPosition) {
    QVFC::LFile file(Put("ten", "0123456789").c_str(), 0);
    ASSERT_EQ(file.Seek(6, 0), 6);
    CImportFileBuffer buffer;
    buffer.Load(file);
    EXPECT_EQ(buffer.GetSize(), 4);
    EXPECT_EQ(std::string(buffer.GetData()), "6789");
    char record[8];
    EXPECT_FALSE(buffer.Read(record, 5));
}

// Closed and empty files leave no data; so do files of 2 GiB and more,
// whose size a signed count cannot hold (past 4 GiB it must not read as
// its low 32 bits, which would load the first bytes as the whole file).
TEST_F(ImportFileBufferTest, NoDataFromClosedEmptyOrHugeFiles) {
    char record[4];
    CImportFileBuffer buffer;
    QVFC::LFile closed;
    buffer.Load(closed);
    EXPECT_FALSE(buffer.HasData());
    EXPECT_FALSE(buffer.Read(record, 1));

    QVFC::LFile empty(Put("empty", "").c_str(), 0);
    buffer.Load(empty);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_TRUE(buffer.Read(record, 0));
    EXPECT_FALSE(buffer.Read(record, 1));

    for (const off_t size : {(off_t(1) << 31), (off_t(1) << 32) + 10}) {
        SCOPED_TRACE(size);
        const std::string path = Put("huge", "");
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const int rc = ::ftruncate(fd, size);  // sparse
        ::close(fd);
        if (rc != 0)
            GTEST_SKIP() << "no sparse file of that size here";
        QVFC::LFile huge(path.c_str(), 0);
        ASSERT_TRUE(huge.IsOpen());
        buffer.Load(huge);
        EXPECT_FALSE(buffer.HasData());
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_FALSE(buffer.Read(record, 1));
    }
}

}  // namespace

// The side file's records through the buffer: whole records kept, a short
// last one dropped; another version, an empty file and a file that is not
// open refused with the format message.
TEST_F(ImportFileBufferTest, SideFileRecords) {
    struct Row {
        const char* name;
        const char* bytes;  // none: the file is not open
        std::vector<std::string> records;
        bool refused;
    };
    const Row rows[] = {
        {"short last record dropped", "1.0abcdefghxy", {"abcd", "efgh"}, false},
        {"version only", "1.0", {}, false},
        {"other version", "2.0abcd", {}, true},
        {"empty file", "", {}, true},
        {"not open", nullptr, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVFC::LFile file;
        if (row.bytes != nullptr) {
            ASSERT_TRUE(file.Open(Put("side", row.bytes).c_str(), 0));
        }
        try {
            EXPECT_EQ(ReadSideFileRecords(file, 4), row.records);
            EXPECT_FALSE(row.refused);
        } catch (const QVFC::LFileException& e) {
            EXPECT_TRUE(row.refused);
            EXPECT_EQ(std::string(e.GetText().c_str()), "Incorrect LPX file format");
        }
    }
}
