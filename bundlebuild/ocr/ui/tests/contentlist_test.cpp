// The content selection list: the image exhibits of the open bundle as rows
// (texts, order, no text exhibits), a count that reads the bundle again,
// the checks kept in the OCR selection state with the header's state, the
// text cut to the display buffer, and a source that fails while shown.
#include "bundlebuild/ocr/ui/contentlist.h"

#include "base/sdexception.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/modal.h"
#include "testsupport/env.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"

#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

using Source = CImageSelectionListCtrl::CImageContentDataSource;

class ContentListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CBundleManager* manager = CBundleManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        std::string folder;
        ASSERT_TRUE(manager->CreateWorkingFolder(folder));
    }
    void TearDown() override { CBundleManager::DeleteInstance(); }

    static void Add(const std::string& guid, const std::string& name, const std::string& title, bool ocr,
                    bool image = true)
    {
        CPubBundleExhibit exhibit;
        exhibit.strGuid = guid;
        exhibit.strExhibitName = name;
        exhibit.strExhibitTitle = title;
        exhibit.bOCR = ocr;
        exhibit.SetImage(image);
        ASSERT_TRUE(CBundleManager::GetInstance()->GetCurrentBundle()->AddExhibit(exhibit));
    }

    qvtest::TempDir m_dir{"contentlist-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
};

TEST_F(ContentListTest, ImageExhibitsWithTheirTexts)
{
    Add("A1", "Exhibit 1", "Exhibit 1", true);
    Add("A2", "Exhibit 2", "Contract", false);
    Add("A3", "", "Photo", false);
    Add("A4", "Exhibit 4", "Native", true, false);

    COCRSelectionState state;
    COCRContentSelectionListCtrl list(state);
    EXPECT_EQ(list.GetSourceItemCount(), -1);
    EXPECT_EQ(list.GetItemId(0), CContentId(0, std::string()));
    auto source = std::make_unique<Source>();
    ASSERT_EQ(source->Refresh(&state), 3);
    list.SetColumnCaption(1, "Title");
    list.SetDataSource(std::move(source));
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0), "Exhibit 1");
    EXPECT_EQ(list.GetItemText(1), "Exhibit 2 Contract");
    EXPECT_EQ(list.GetItemText(2), " Photo");
    EXPECT_EQ(list.GetItemId(1).GetIdText(), "A2");
    EXPECT_EQ(list.GetItemId(9), CContentId(0, std::string()));
    EXPECT_EQ(list.GetColumnCaption(1), "Title");
    // The sink took the OCR flags as the checks.
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(1));

    // Every count reads the bundle again: a new exhibit is there at the
    // next change notice.
    Add("A0", "Exhibit 0", "New", false);
    EXPECT_EQ(list.GetSourceItemCount(), 4);
    list.OnDataChanged();
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0), "Exhibit 0 New");
}

TEST_F(ContentListTest, ATextOnlyBundleListsNothing)
{
    Add("T1", "Exhibit 1", "Letter", false, false);
    COCRSelectionState state;
    COCRContentSelectionListCtrl list(state);
    list.SetDataSource(std::make_unique<Source>());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSourceItemCount(), 0);
}

// None checked comes first (1), then all (0), else mixed (2); a check
// clicked in the view lands in the state.
TEST_F(ContentListTest, HeaderStateFollowsTheChecks)
{
    Add("A1", "Exhibit 1", "One", false);
    Add("A2", "Exhibit 2", "Two", false);
    COCRSelectionState state;
    COCRContentSelectionListCtrl list(state);
    list.SetDataSource(std::make_unique<Source>());
    EXPECT_EQ(list.GetHeaderCheckState(), 1);
    list.SetCheck(0, true);
    EXPECT_EQ(list.GetHeaderCheckState(), 2);
    EXPECT_TRUE(state.IsChecked(COCRId(CContentId(0, "A1"))));
    list.CheckAll(true);
    EXPECT_EQ(list.GetHeaderCheckState(), 0);
    EXPECT_TRUE(list.GetCheck(1));
    list.model()->setData(list.model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(state.IsChecked(COCRId(CContentId(0, "A2"))));
    EXPECT_EQ(list.GetHeaderCheckState(), 2);
    list.CheckAll(false);
    EXPECT_EQ(list.GetHeaderCheckState(), 1);
}

// A source of our own: long texts, and one that fails.
class CTestSource : public CImageSelectionListCtrl::IDataSource {
public:
    int Refresh() override { return 2; }
    int GetCount() override { return 2; }
    std::string GetItemText(int index) override
    {
        if (fail && index == 1)
            THROW_SD_EXCEPTION(kSDErrorGeneral, "The record is gone.", "CTestSource::GetItemText");
        return std::string(400, 'x');
    }
    CContentId GetItemId(int index) override { return CContentId(0, "R" + std::to_string(index)); }
    bool HasItemColors() override { return true; }
    uint32_t GetItemColor(int, int) override { return 0x0000FF; }
    bool fail = false;
};

TEST_F(ContentListTest, LongTextIsCutAndAFailingSourceEmptiesTheList)
{
    COCRSelectionState state;
    COCRContentSelectionListCtrl list(state);
    auto owned = std::make_unique<CTestSource>();
    CTestSource* source = owned.get();
    list.SetDataSource(std::move(owned));
    EXPECT_EQ(list.GetItemText(0), std::string(kContentListTextChars, 'x'));
    EXPECT_EQ(list.GetItemColor(0, 1), 0x0000FFu);

    std::vector<std::string> boxes;
    CScopedModalHook hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    });
    source->fail = true;
    EXPECT_EQ(list.GetItemText(1), "");
    EXPECT_EQ(list.GetItemText(1), "");  // told once
    qvtest::Settle(3);
    EXPECT_EQ(boxes, std::vector<std::string>{kContentListExceptionText});
    EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
