// The properties page: names and title from the auxiliary data and the
// file name, the automatic title, the draft question, picked names, the
// checks of Next and what it writes back, the data groups.
#include "import/importwizard/tests/pagetestwizard.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using pagetest::PageTest;

class FakeNames : public IPersonNameProvider {
public:
    CPersonNameList GetNameList1() override { return {{"Smith, John", 11}}; }
    CPersonNameList GetNameList2() override { return {{"Mary Jones", 21}}; }
    CPersonNameList GetNameList3() override { return {}; }
    CPersonNameList GetNameList4() override { return {{"Brown", 41}}; }
    // The name split is the library's own.
};

class FakeGroups : public IItemDataGroupDlgFn {
public:
    int32_t ShowGroupsDialog(uint32_t, int32_t, const char* title, std::list<uint32_t>& chosen, bool,
                             void*) override
    {
        titles.emplace_back(title);
        chosen = {4, 9};
        return 1;
    }
    bool IsEnabled() override { return true; }
    std::vector<std::string> titles;
};

class PropertiesPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        names = &m_names;
    }
    // The wizard on its properties page, filled from its auxiliary data.
    CQvTxPropertiesPage* Enter(const std::string& sourcePath, int32_t kind = 5)
    {
        Make();
        wizard->m_strSourcePath = sourcePath;
        wizard->m_nRunKind = kind;
        wizard->m_sources.resize(kind == 2 ? 3 : 1);
        CQvTxPropertiesPage* page = wizard->properties.get();
        EXPECT_TRUE(page->CreatePageWindow(wizard.get()));
        page->InitPage();
        EXPECT_TRUE(page->OnNextEntry());
        return page;
    }
    static std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

    FakeNames m_names;
};

// The default title gives way to the file's name, which gives the names.
TEST_F(PropertiesPage, NamesComeFromTheFileName)
{
    CQvTxPropertiesPage* page = Enter(m_dir.Path() + "/jones, mary.txt");
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("jones, mary"));
    EXPECT_EQ(Text(page->GetLastBox()), "jones");
    EXPECT_EQ(Text(page->GetFirstBox()), "mary");
    // The loaded title equals the composed one: it follows the names.
    EXPECT_FALSE(page->IsTitleEdited());
    page->GetVolumeEdit()->setText("2");
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("jones, mary - Vol. 2"));

    // The wizard's title of the file keeps the user's spelling.
    wizard->m_strSourceTitle = "Jones, Mary";
    page->GetVolumeEdit()->setText("");
    page->OnNextEntry();
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("Jones, Mary"));
    EXPECT_EQ(Text(page->GetLastBox()), "Jones");
    EXPECT_EQ(Text(page->GetFirstBox()), "Mary");
}

TEST_F(PropertiesPage, AutomaticTitleUntilTheUserTypesOne)
{
    CQvTxPropertiesPage* page = Enter(m_dir.Path() + "/x.txt");
    page->GetLastBox()->setEditText("Jones");
    page->GetFirstBox()->setEditText("");
    page->GetVolumeEdit()->setText("2");
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("Jones - Vol. 2"));
    page->GetTypeBox()->setCurrentIndex(2);  // Court Transcript
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("Vol. 2"));
    EXPECT_FALSE(page->GetLastBox()->isEnabled());

    page->GetTypeBox()->setCurrentIndex(0);
    page->GetTitleEdit()->setText("My own");
    page->GetVolumeEdit()->setText("3");
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("My own"));
    page->GetTitleEdit()->setText("");
    page->OnTitleKillFocus();
    EXPECT_EQ(page->GetTitleEdit()->text(), QString("Jones - Vol. 3"));
}

// A signed final transcript asks before becoming a draft; No puts Final
// back. An unsigned one is not asked.
TEST_F(PropertiesPage, DraftQuestionForSignedTranscripts)
{
    Make();
    wizard->m_aux.dwFlags = 0x10;
    wizard->m_strSourcePath = m_dir.Path() + "/a.ptx";
    CQvTxPropertiesPage* page = wizard->properties.get();
    ASSERT_TRUE(page->CreatePageWindow(wizard.get()));
    page->InitPage();
    page->OnNextEntry();
    ASSERT_EQ(page->GetStatusBox()->currentText(), QString("Final"));
    answer = 7;  // No
    page->GetStatusBox()->setCurrentIndex(0);
    EXPECT_TRUE(Shown("This is an electronically signed transcript. Are you sure you want to make it a draft?"));
    EXPECT_EQ(page->GetStatusBox()->currentText(), QString("Final"));

    wizard->m_aux.dwFlags = 0;
    page->OnNextEntry();
    messages.clear();
    page->GetStatusBox()->setCurrentIndex(0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(page->GetStatusBox()->currentText(), QString("Draft"));
}

// A picked whole name fills the empty box too, else only its own.
TEST_F(PropertiesPage, PickedNamesAreSplit)
{
    CQvTxPropertiesPage* page = Enter(m_dir.Path() + "/x.txt");
    page->GetFirstBox()->setEditText("");
    const int smith = page->GetLastBox()->findText("Smith, John");
    ASSERT_GE(smith, 0);
    page->GetLastBox()->setCurrentIndex(smith);
    page->OnLastNamePicked();
    EXPECT_EQ(Text(page->GetLastBox()), "Smith");
    EXPECT_EQ(Text(page->GetFirstBox()), "John");

    page->GetFirstBox()->setEditText("Ann");
    page->GetLastBox()->setCurrentIndex(smith);
    page->OnLastNamePicked();
    EXPECT_EQ(Text(page->GetLastBox()), "Smith");
    EXPECT_EQ(Text(page->GetFirstBox()), "Ann");
    // A whole name of the first-name list fills an empty last name.
    page->GetLastBox()->setEditText("");
    page->GetFirstBox()->setCurrentIndex(page->GetFirstBox()->findText("Mary Jones"));
    page->OnFirstNamePicked();
    EXPECT_EQ(Text(page->GetLastBox()), "Jones");
    EXPECT_EQ(Text(page->GetFirstBox()), "Mary");

    // Leaving the box takes its entry as a pick too.
    wizard->ShowPage(2);
    wizard->activateWindow();
    QApplication::setActiveWindow(wizard.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    page->GetFirstBox()->setEditText("");
    page->GetLastBox()->setFocus();
    page->GetLastBox()->setCurrentIndex(smith);
    EXPECT_EQ(Text(page->GetLastBox()), "Smith, John");
    page->GetTitleEdit()->setFocus();
    qvtest::Settle();
    EXPECT_EQ(Text(page->GetLastBox()), "Smith");
    EXPECT_EQ(Text(page->GetFirstBox()), "John");
    // The attorney box has every list, in the order 2, 1, 3, 4.
    EXPECT_EQ(page->GetAttorneyBox()->itemText(0), QString("Mary Jones"));
    EXPECT_EQ(page->GetAttorneyBox()->itemText(2), QString("Brown"));
}

// Next refuses a missing last name and an empty title; Other with no names
// passes and writes ", " as the witness; an unset side is the defendant.
TEST_F(PropertiesPage, NextChecksAndWritesBack)
{
    CQvTxPropertiesPage* page = Enter(m_dir.Path() + "/x.txt");
    page->GetLastBox()->setEditText("");
    page->GetTitleEdit()->setText("Hearing");
    EXPECT_FALSE(page->OnNext());
    EXPECT_TRUE(Shown("Please enter a witness last name."));
    page->GetTypeBox()->setCurrentIndex(3);  // Other
    page->GetTitleEdit()->setText("");
    messages.clear();
    EXPECT_FALSE(page->OnNext());
    EXPECT_TRUE(Shown("Please enter a name for this transcript."));

    page->GetTitleEdit()->setText("Hearing");
    page->GetFirstBox()->setEditText("");
    page->GetCommentEdit()->setPlainText(QString(2000, QLatin1Char('c')));
    page->GetDateEdit()->setDate(QDate(2004, 3, 1));
    ASSERT_TRUE(page->OnNext());
    const CTXAuxData& aux = wizard->m_aux;
    EXPECT_EQ(aux.szWitness.Str(), ", ");
    EXPECT_EQ(aux.szTitle.Str(), "Hearing");
    EXPECT_EQ(aux.dwExtra1, 4u);
    EXPECT_EQ(aux.dwFlags & 0x300, 0x200u);
    EXPECT_EQ(aux.szFreeText.Str().size(), 1023u);
    EXPECT_EQ(aux.TxDate.ToU32(), 2004u * 65536 + 3 * 256 + 1);
    EXPECT_EQ(aux.TxTime, 65535);
    EXPECT_EQ(wizard->m_sources[0].strTitle, "Hearing");
}

// The Groups button shows when the host offers groups; the choice goes to
// the transcript's record (the second for a bundle).
TEST_F(PropertiesPage, DataGroupsReachTheRecord)
{
    auto fake = std::make_shared<FakeGroups>();
    groups = fake;
    CQvTxPropertiesPage* page = Enter(m_dir.Path() + "/bundle.xml", 2);
    EXPECT_TRUE(page->GetGroupsButton()->isVisibleTo(page));
    EXPECT_TRUE(page->GetGroupsButton()->isEnabled());
    page->GetTitleEdit()->setText("Smith day 1");
    page->GetLastBox()->setEditText("Smith");
    page->OnGroups();
    EXPECT_EQ(fake->titles, std::vector<std::string>{"Smith day 1"});
    ASSERT_TRUE(page->OnNext());
    EXPECT_TRUE(wizard->m_sources[1].bDataGroupChoice);
    EXPECT_EQ(wizard->m_sources[1].dataGroups, (std::vector<int32_t>{4, 9}));
    EXPECT_EQ(wizard->m_sources[1].strTitle, "Smith day 1");
    EXPECT_TRUE(wizard->m_sources[0].dataGroups.empty());
}

}  // namespace
