// The bundle index: numbering on add, update and replacement by path, the
// order of the written items, reading files of every shape (bounded
// numbers included), the refused item, a failed save, and the file checked
// by xmllint.
#include "bundle/bundleindex.h"

#include "bundle/tests/bundletestutil.h"
#include "platform/fs/faultfs.h"
#include "util/xerr.h"

#include <gtest/gtest.h>

#include <optional>

#include <cerrno>

namespace {

using bundletest::Exists;
using bundletest::ReadText;
using bundletest::WriteText;
using bundletest::XmllintValid;

CPubBundleIndexItem MakeItem(const std::string& guid, const std::string& path)
{
    CPubBundleIndexItem item;
    item.strGuid = guid;
    item.strPath = path;
    item.strPathType = "FULL";
    item.strTitle = "Title of " + guid;
    item.strMatterNumber = "M-" + guid;
    item.strClientName = "Client & Co";
    item.strClientReference = "R1";
    item.nFileCount = 12;
    item.nSize = 34567;
    item.dtDate = COleDateTime(2024, 5, 6, 7, 8, 9);
    return item;
}

class BundleIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        XErrClear();
        m_path = m_dir.Path() + "/" + kBundleIndexFileName;
    }

    // The bundle manager's way: a fresh index, named, read.
    std::unique_ptr<CPubBundleIndex> Open() const
    {
        auto index = std::make_unique<CPubBundleIndex>();
        index->SetFileName(m_path);
        index->ReadIndex();
        return index;
    }
    bool Add(CPubBundleIndexItem item) const { return Open()->AddIndexItem(item); }
    // GUID -> number, as the file holds them now.
    std::vector<std::pair<std::string, int32_t>> Numbers() const
    {
        std::vector<std::pair<std::string, int32_t>> out;
        const auto index = Open();
        for (const auto& [guid, item] : index->GetItems())
            out.emplace_back(guid, item.nNumber);
        return out;
    }
    std::string WriteIndex(const std::string& items, const std::string& doctype = "") const
    {
        WriteText(m_path, "<?xml version=\"1.0\"?>\n" + doctype + "<BundleIndex Version=\"2\"><BundleIndexSet>" +
                              items + "</BundleIndexSet></BundleIndex>\n");
        return m_path;
    }

    qvtest::TempDir m_dir{"bundleindex-"};
    bundletest::XmlEnvironment m_env{m_dir.Path() + "/data-home"};
    std::string m_path;
};

using Numbered = std::vector<std::pair<std::string, int32_t>>;

// A missing index is made by the first add; every field travels through the
// file, which is valid against the DTD it embeds.
TEST_F(BundleIndexTest, FirstAddCreatesTheFileAndFieldsRoundTrip)
{
    ASSERT_FALSE(Exists(m_path));
    CPubBundleIndexItem item = MakeItem("g1", "C:\\Bundles\\one.ptz");
    EXPECT_TRUE(Open()->AddIndexItem(item));
    EXPECT_EQ(item.nNumber, 1);
    ASSERT_TRUE(Exists(m_path));
    const std::string text = ReadText(m_path);
    EXPECT_NE(text.find("<!DOCTYPE BundleIndex ["), std::string::npos);
    EXPECT_NE(text.find("ID=\"BI-1\""), std::string::npos);
    EXPECT_NE(text.find("Files=\"12\""), std::string::npos);
    EXPECT_NE(text.find("UpgradeQueried=\"No\""), std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(XmllintValid(m_path)) << text;
    }

    CPubBundleIndexItem back;
    ASSERT_TRUE(Open()->FindItemByGuid("g1", back));
    EXPECT_EQ(back.nNumber, 1);
    EXPECT_EQ(back.strTitle, item.strTitle);
    EXPECT_EQ(back.strMatterNumber, item.strMatterNumber);
    EXPECT_EQ(back.strClientName, "Client & Co");
    EXPECT_EQ(back.strClientReference, "R1");
    EXPECT_EQ(back.strPath, item.strPath);
    EXPECT_EQ(back.strPathType, "FULL");
    EXPECT_EQ(back.nFileCount, 12);
    EXPECT_EQ(back.nSize, 34567);
    EXPECT_EQ(back.dtDate, item.dtDate);
    EXPECT_EQ(back.dtDate.GetStatus(), COleDateTime::valid);
}

// Numbers grow; the same bundle added again with a fresh item is replaced
// and numbered anew; a new GUID with a known package path (other case)
// replaces that item.
TEST_F(BundleIndexTest, NumberingOnAddUpdateAndReplaceByPath)
{
    EXPECT_TRUE(Add(MakeItem("a", "C:\\b\\one.ptz")));
    EXPECT_TRUE(Add(MakeItem("b", "C:\\b\\two.ptz")));
    EXPECT_EQ(Numbers(), (Numbered{{"a", 1}, {"b", 2}}));
    EXPECT_TRUE(Add(MakeItem("a", "C:\\b\\one.ptz")));
    EXPECT_EQ(Numbers(), (Numbered{{"a", 3}, {"b", 2}}));
    // An item that keeps its number keeps it.
    CPubBundleIndexItem numbered = MakeItem("b", "C:\\b\\two.ptz");
    numbered.nNumber = 2;
    numbered.strTitle = "renamed";
    EXPECT_TRUE(Open()->AddIndexItem(numbered));
    EXPECT_EQ(Numbers(), (Numbered{{"a", 3}, {"b", 2}}));

    CPubBundleIndexItem moved = MakeItem("c", "c:\\B\\ONE.PTZ");
    EXPECT_TRUE(Open()->AddIndexItem(moved));
    EXPECT_EQ(moved.nNumber, 3);  // the highest left once "a" is gone, plus one
    EXPECT_EQ(Numbers(), (Numbered{{"b", 2}, {"c", 3}}));
    CPubBundleIndexItem renamed;
    ASSERT_TRUE(Open()->FindItemByGuid("b", renamed));
    EXPECT_EQ(renamed.strTitle, "renamed");
}

// Every item of the package path goes, however many a file holds (a loop,
// not a call per item).
TEST_F(BundleIndexTest, ReplaceByPathRemovesEveryItemOfThatPath)
{
    std::string items;
    for (int i = 0; i < 2000; ++i)
        items += "<BundleIndexItem ID=\"BI-" + std::to_string(i + 1) + "\" GUID=\"g" + std::to_string(10000 + i) +
                 "\"><Locator><Path>C:\\same.ptz</Path></Locator></BundleIndexItem>";
    items += "<BundleIndexItem ID=\"BI-5000\" GUID=\"other\"><Locator><Path>C:\\other.ptz</Path></Locator>"
             "</BundleIndexItem>";
    WriteIndex(items);
    CPubBundleIndexItem item = MakeItem("new", "c:\\SAME.ptz");
    EXPECT_TRUE(Open()->AddIndexItem(item));
    EXPECT_EQ(item.nNumber, 5001);
    EXPECT_EQ(Numbers(), (Numbered{{"new", 5001}, {"other", 5000}}));
}

// Items are written in GUID byte order, not in number order.
TEST_F(BundleIndexTest, ItemsAreWrittenInGuidOrder)
{
    for (const char* guid : {"{A1}", "a1", "{01}", "Z1"})
        EXPECT_TRUE(Add(MakeItem(guid, std::string("C:\\") + guid + ".ptz")));
    const std::string text = ReadText(m_path);
    const size_t z = text.find("GUID=\"Z1\"");
    const size_t a = text.find("GUID=\"a1\"");
    const size_t brace0 = text.find("GUID=\"{01}\"");
    const size_t braceA = text.find("GUID=\"{A1}\"");
    ASSERT_NE(braceA, std::string::npos);
    EXPECT_LT(z, a);
    EXPECT_LT(a, brace0);
    EXPECT_LT(brace0, braceA);
    EXPECT_EQ(Numbers(), (Numbered{{"Z1", 4}, {"a1", 2}, {"{01}", 3}, {"{A1}", 1}}));
}

// Reading files of other shapes: the first of a GUID stays, short or odd
// IDs and empty numbers read as 0, numbers are bounded, a missing DateTime
// is the zero date and an invalid one writes -1 everywhere.
TEST_F(BundleIndexTest, ReadsOddFilesWithinBounds)
{
    WriteIndex("<BundleIndexItem ID=\"BI-4\" GUID=\"dup\"><Title>first</Title></BundleIndexItem>"
               "<BundleIndexItem ID=\"BI-9\" GUID=\"dup\"><Title>second</Title></BundleIndexItem>"
               "<BundleIndexItem ID=\"BI-\" GUID=\"prefix\"><Size Bytes=\"\"/><FileCount Files=\"x\"/></BundleIndexItem>"
               "<BundleIndexItem ID=\"B\" GUID=\"short\"><DateTime Year=\"2004\" Month=\"13\"/></BundleIndexItem>"
               "<BundleIndexItem ID=\"BI--7\" GUID=\"negative\"/>"
               "<BundleIndexItem ID=\"BI-99999999999999\" GUID=\"huge\"><Size Bytes=\"99999999999\"/>"
               "<Locator/></BundleIndexItem>");
    auto index = Open();
    ASSERT_TRUE(index->IsIndexLoaded());
    const auto& items = index->GetItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.at("dup").strTitle, "first");
    EXPECT_EQ(items.at("dup").nNumber, 4);
    EXPECT_EQ(items.at("prefix").nNumber, 0);
    EXPECT_EQ(items.at("prefix").nSize, 0);
    EXPECT_EQ(items.at("prefix").nFileCount, 0);
    EXPECT_EQ(items.at("prefix").dtDate, COleDateTime(0.0));
    EXPECT_EQ(items.at("prefix").dtDate.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(items.at("short").nNumber, 0);
    EXPECT_EQ(items.at("short").dtDate.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(items.at("negative").nNumber, 0);
    EXPECT_EQ(items.at("huge").nNumber, kMaxIndexItemNumber);
    EXPECT_EQ(items.at("huge").nSize, INT32_MAX);
    EXPECT_EQ(items.at("huge").strPath, "");
    EXPECT_EQ(index->GetMaxItemNumber(), kMaxIndexItemNumber);

    // Numbering stops at the highest number instead of running over.
    CPubBundleIndexItem next = MakeItem("next", "C:\\n.ptz");
    EXPECT_TRUE(index->AddIndexItem(next));
    EXPECT_EQ(next.nNumber, kMaxIndexItemNumber);
    EXPECT_EQ(Open()->GetItems().at("next").nNumber, kMaxIndexItemNumber);

    const std::string text = ReadText(m_path);
    EXPECT_EQ(text.find("second"), std::string::npos);
    EXPECT_NE(text.find("Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\""),
              std::string::npos);
    if (qvtest::ToolOrSkip("xmllint")) {
        EXPECT_TRUE(XmllintValid(m_path));
    }
}

// The operations that find nothing say so; an item without GUID is refused
// and the file is not touched.
TEST_F(BundleIndexTest, MissingItemsAndItemsWithoutGuid)
{
    auto index = Open();
    EXPECT_FALSE(index->IsIndexLoaded());
    EXPECT_EQ(index->GetMaxItemNumber(), 0);
    CPubBundleIndexItem item = MakeItem("", "C:\\x.ptz");
    EXPECT_FALSE(index->AddIndexItem(item));
    EXPECT_EQ(item.nNumber, -1);
    EXPECT_FALSE(Exists(m_path));
    item.strGuid = "g";
    EXPECT_FALSE(index->UpdateIndexItem(item));
    EXPECT_FALSE(index->ReplaceIndexItemByPath(item));
    EXPECT_FALSE(index->RemoveIndexItem(item));
    CPubBundleIndexItem found;
    EXPECT_FALSE(index->FindItemByGuid("g", found));
    EXPECT_FALSE(index->FindItemByPath("C:\\x.ptz", found));
    EXPECT_FALSE(Exists(m_path));

    EXPECT_TRUE(index->AddIndexItem(item));
    EXPECT_TRUE(index->FindItemByPath("c:\\X.PTZ", found));
    EXPECT_TRUE(index->RemoveIndexItem(item));
    EXPECT_TRUE(Open()->GetItems().empty());
}

// A save that fails keeps the old index whole and is reported; the add
// itself still succeeds.
TEST_F(BundleIndexTest, FailedSaveKeepsTheOldIndex)
{
    ASSERT_TRUE(Add(MakeItem("a", "C:\\a.ptz")));
    const std::string before = ReadText(m_path);
    XErrClear();
    auto index = Open();
    int calls = 0;
    std::optional<platform::fs::FaultScope> failWrites;
    failWrites.emplace([&calls](platform::fs::Op op, const std::string&, int64_t, size_t) {
        if (op != platform::fs::Op::Write)
            return 0;
        ++calls;
        return EIO;
    });
    CPubBundleIndexItem item = MakeItem("b", "C:\\b.ptz");
    EXPECT_TRUE(index->AddIndexItem(item));
    EXPECT_FALSE(index->SaveIndex());
    failWrites.reset();
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(XErrGetCode().empty());
    EXPECT_EQ(ReadText(m_path), before);
    EXPECT_EQ(Numbers(), (Numbered{{"a", 1}}));
}

// Index files from elsewhere: one whose external DTD the catalog lacks is
// read through the repaired copy, and its save goes back to the index file;
// one of the old format fails to load but its items are kept.
TEST_F(BundleIndexTest, IndexesFromElsewhere)
{
    const char item[] = "<BundleIndexItem ID=\"BI-3\" GUID=\"e\"><Locator><Path Type=\"FULL\">C:\\e.ptz</Path>"
                        "</Locator></BundleIndexItem>";
    {
        WriteIndex(item, "<!DOCTYPE BundleIndex SYSTEM \"missing-index.dtd\">\n");
        auto index = Open();
        ASSERT_EQ(index->GetItems().size(), 1u);
        EXPECT_EQ(index->GetItems().at("e").strPath, "C:\\e.ptz");
        EXPECT_TRUE(index->SaveIndex());
        EXPECT_EQ(index->GetFileName(), m_path);
        EXPECT_NE(ReadText(m_path).find("<!DOCTYPE BundleIndex ["), std::string::npos);
    }
    {
        WriteIndex(item, "<!DOCTYPE BundleIndex SYSTEM \"bundleindex2001_12_11.dtd\">\n");
        auto index = Open();
        EXPECT_FALSE(index->IsIndexLoaded());
        ASSERT_EQ(index->GetItems().size(), 1u);
        EXPECT_EQ(index->GetItems().at("e").nNumber, 3);
    }
}

}  // namespace
