// The load-file pages: kinds and delimiters on the first, mappings that
// exclude each other, the column that starts documents and the checks
// before an import on the second.
#include "contentwizard/ui/contentwizards.h"
#include "contentwizard/ui/loadfilepages.h"
#include "contentwizard/ui/tests/wizardfakes.h"
#include "testsupport/loadfiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace wiztest;

// A wizard opened on a comma-separated load file through a description
// of its columns.
struct LoadFileWizard {
    // Members are destroyed in reverse order, so the wizard goes before the settings and the
    // folder it was opened on.
    ScratchFolder folder;
    FakeSettings settings;
    std::string loadFile;
    std::string description;
    std::unique_ptr<CDataImportWizard> wizard;
    // Pages that belong to the wizard, null until the constructor has opened it; they are not
    // deleted here.
    CLoadFileDelimFieldsPg* delims = nullptr;
    CLoadFileMapFieldsPg* map = nullptr;

    // Rows are written with "\n" and name the scratch files without a folder. The columns go into
    // the description, which stands beside the load file.
    LoadFileWizard(const std::string& rows, const std::vector<qvtest::DescriptionColumn>& columns,
                   bool firstRowNames = false)
    {
        // Rows may name these three files, which lie in the same folder as the load file.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            folder.File(name);
        // Rows end in CR LF, the "{newline}" of load files.
        std::string text;
        // "T1,a.txt\n" is 9 characters here and 10 in the file, since the line feed becomes two.
        for (char c : rows)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        loadFile = folder.File("load.csv", text);
        description = folder.File("d.xml", qvtest::LoadFileDescriptionXml(",", "{none}", "", firstRowNames, columns));
        wizard = std::make_unique<CDataImportWizard>(settings, loadFile.c_str(), description.c_str(), nullptr,
                                                     nullptr, nullptr, false, false);
        // An ASSERT would return from the function, which a constructor does not allow; a failure
        // is recorded here and construction goes on.
        EXPECT_TRUE(wizard->ShowModeless());
        delims = static_cast<CLoadFileDelimFieldsPg*>(wizard->GetDelimitersPage());
        map = static_cast<CLoadFileMapFieldsPg*>(wizard->GetFieldMappingPage());
    }
    // A reference into the live settings, fetched anew at each call, so a test sees what its last
    // step on the page changed.
    std::vector<CLoadFileColumnMapping>& Mappings()
    {
        return wizard->GetLoadFileMgr().GetCurrentSettings().m_columnMappings;
    }
    // Copies the mapped names in column order. Comparing the whole list also catches a change in a
    // column that the step should have left alone.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const CLoadFileColumnMapping& m : Mappings())
            names.push_back(m.m_name);
        return names;
    }
};

using Names = std::vector<std::string>;
// A column the description leaves unmapped; its name reads "[none]" once the wizard is open. The
// flag marks a skipped column, the last text tells how it starts documents.
const qvtest::DescriptionColumn kNone{"", false, ""};

TEST(LoadFileMapFieldsPg, MappingsThatExcludeEachOther)
{
    LoadFileWizard w("T1,1,2,a.txt,x\n", {kNone, kNone, kNone, kNone, kNone});
    ASSERT_EQ(w.wizard->GetActivePage(), w.map);
    // The steps below go up to column 4, so a shorter list must stop the test here.
    ASSERT_EQ(w.Mappings().size(), 5u);
    w.map->SetColumnMapping(1, "Bates Start");
    w.map->SetColumnMapping(2, "Bates End");
    // One number for the document excludes a start and an end: columns 1 and 2 both fall back to
    // "[none]".
    w.map->SetColumnMapping(0, "Bates Number");
    EXPECT_EQ(w.Names(), (Names{"Bates Number", "[none]", "[none]", "[none]", "[none]"}));
    // The exclusion works the other way too: a start in column 1 clears the single number in
    // column 0.
    w.map->SetColumnMapping(1, "Bates Start");
    EXPECT_EQ(w.Names(), (Names{"[none]", "Bates Start", "[none]", "[none]", "[none]"}));
    // File name and file path may stand together, as they are two halves of one location.
    w.map->SetColumnMapping(3, "File Name");
    w.map->SetColumnMapping(4, "File Path");
    EXPECT_EQ(w.Names(), (Names{"[none]", "Bates Start", "[none]", "File Name", "File Path"}));
    // The combined mapping replaces both halves, columns 3 and 4, and leaves the Bates start in
    // column 1 alone.
    w.map->SetColumnMapping(0, "File Path and Name");
    EXPECT_EQ(w.Names(), (Names{"File Path and Name", "Bates Start", "[none]", "[none]", "[none]"}));
    // A name belongs to one column at a time: when column 4 takes "Title", column 2 loses it.
    w.map->SetColumnMapping(2, "Title");
    w.map->SetColumnMapping(4, "Title");
    EXPECT_EQ(w.Names(), (Names{"File Path and Name", "Bates Start", "[none]", "[none]", "Title"}));
    // The preview's header must follow the settings in the column that gained the name and in the
    // one that lost it.
    EXPECT_EQ(w.map->Preview()->headerItem()->text(4), "Title");
    EXPECT_EQ(w.map->Preview()->headerItem()->text(2), "[none]");
}

TEST(LoadFileMapFieldsPg, OneColumnMarksNewDocuments)
{
    LoadFileWizard w("D1,a.txt\nD1,b.txt\nD2,c.txt\n", {{"Title", false, ""}, {"File Path and Name", false, ""}});
    // The new-document box acts on the selected column, so the selection has to come before the
    // click.
    w.map->SelectColumn(0);
    w.map->NewDocBox()->click();
    EXPECT_TRUE(w.map->NewDocModeBox()->isEnabled());
    // Mode 0 means that the column starts no documents; a fresh click gives 1, the mode that
    // "NotEmpty" in a description also sets.
    EXPECT_EQ(w.Mappings()[0].m_newDocMode, 1);
    // The box shows the state of the column just selected. Column 1 has mode 0, so the next click
    // ticks the box.
    w.map->SelectColumn(1);
    EXPECT_FALSE(w.map->NewDocBox()->isChecked());
    w.map->NewDocBox()->click();
    // Marking column 1 took the mark from column 0, so at most one of the two starts documents.
    EXPECT_EQ(w.Mappings()[0].m_newDocMode, 0);
    EXPECT_EQ(w.Mappings()[1].m_newDocMode, 1);
    w.map->SelectColumn(0);
    w.map->NewDocBox()->click();
    // Setting the index from code does not emit the combo box's activated signal, so the handler
    // is called directly. The second entry, index 1, is mode 2.
    w.map->NewDocModeBox()->setCurrentIndex(1);
    w.map->OnNewDocModeChosen();
    EXPECT_EQ(w.Mappings()[0].m_newDocMode, 2);
    EXPECT_EQ(w.Mappings()[1].m_newDocMode, 0);

    // The title changes between D1 and D2: two documents, the first of two files.
    w.wizard->button(QWizard::FinishButton)->click();
    // Mode 2 starts a document where the value changes. Mode 1 would give three here, because no
    // title is empty.
    ASSERT_EQ(w.wizard->GetData().size(), 2u);
    EXPECT_EQ(w.wizard->GetData()[0].GetFileNames().size(), 2u);
    EXPECT_EQ(w.wizard->GetData()[0].GetTitle(), "D1");
}

TEST(LoadFileMapFieldsPg, ImportRefusals)
{
    {
        // The first row has no title although a filled title is what starts a document, so the
        // file a.txt would belong to none.
        LoadFileWizard w(",a.txt\nX,b.txt\n",
                         {{"Title", false, "NotEmpty"}, {"File Path and Name", false, ""}});
        // Hooked after the wizard has opened, so the list holds what Finish reports.
        ScopedReports reports;
        w.wizard->button(QWizard::FinishButton)->click();
        // A refused import leaves the wizard open, with its settings as they were.
        EXPECT_FALSE(w.wizard->HasEnded());
        // The message counts columns from 1, so "Field 1" is column 0.
        EXPECT_EQ(reports.texts, std::vector<std::string>{
                                     "Field 1 indicates start of new document and must not be empty in first row."});
        EXPECT_EQ(w.Mappings()[0].m_newDocMode, 1);
    }
    {
        // A skipped column that starts documents still does, as "[NewDoc]".
        LoadFileWizard w("D1,a.txt\nD2,b.txt\n", {{"Title", true, "FieldChanges"}, {"File Path and Name", false, ""}});
        w.wizard->button(QWizard::FinishButton)->click();
        ASSERT_TRUE(w.wizard->HasEnded());
        ASSERT_EQ(w.wizard->GetData().size(), 2u);
        // The skipped column splits the rows into documents, yet its text must not turn up as a
        // title.
        EXPECT_EQ(w.wizard->GetData()[0].GetTitle().find("D1"), std::string::npos);
    }
}

// Cancel on the unattended road still imports what the description maps.
TEST(LoadFileMapFieldsPg, CancelOnTheUnattendedRoadImports)
{
    LoadFileWizard w("D1,a.txt\nD2,b.txt\n", {{"Title", false, ""}, {"File Path and Name", false, ""}});
    w.wizard->button(QWizard::CancelButton)->click();
    // The result is Rejected although the data is filled, so a caller cannot take Rejected to mean
    // that nothing was imported.
    EXPECT_EQ(w.wizard->GetEndResult(), QDialog::Rejected);
    ASSERT_EQ(w.wizard->GetData().size(), 2u);
    EXPECT_EQ(w.wizard->GetData()[1].GetTitle(), "D2");
}

TEST(LoadFileDelimFieldsPg, KindsDelimitersAndTitles)
{
    // The description says that the first row holds no names, so "Title,File" counts as data until
    // the box is ticked.
    LoadFileWizard w("Title,File\nD1,a.txt\n", {kNone, kNone});
    // The wizard opens on the mappings, and Back leads to the delimiters page.
    w.wizard->button(QWizard::BackButton)->click();
    ASSERT_EQ(w.wizard->GetActivePage(), w.delims);
    EXPECT_EQ(w.delims->Preview()->topLevelItemCount(), 2);
    w.delims->FirstRowBox()->click();
    EXPECT_TRUE(w.wizard->GetLoadFileMgr().GetCurrentSettings().m_firstRowHasNames);
    // The names row leaves the preview's items, so two rows become one.
    EXPECT_EQ(w.delims->Preview()->topLevelItemCount(), 1);

    // A half-typed marker is flagged and the preview stays; a whole one
    // refreshes it.
    w.delims->FieldDelimBox()->setEditText("[04");
    // isVisibleTo asks whether the mark would show if the page did, which does not depend on the
    // window being on screen.
    EXPECT_TRUE(w.delims->Asterisk(0)->isVisibleTo(w.delims));
    EXPECT_EQ(w.delims->Preview()->topLevelItemCount(), 1);
    // 44 is the comma in ASCII, so the row still falls into two columns.
    w.delims->FieldDelimBox()->setEditText("[044]");
    EXPECT_FALSE(w.delims->Asterisk(0)->isVisibleTo(w.delims));
    EXPECT_EQ(w.delims->Preview()->columnCount(), 2);

    // A kind brings its markers and mappings; "Custom" afterwards keeps them.
    w.delims->OnKindChosen("Concordance");
    // This has to be a copy: choosing "Custom" works on the current settings, and a reference
    // would compare them with themselves.
    const CLoadFileSettings concordance = w.wizard->GetLoadFileMgr().GetCurrentSettings();
    EXPECT_EQ(w.delims->FieldDelimBox()->currentText().toStdString(), concordance.m_fieldDelimiter.GetDisplayText());
    w.delims->OnKindChosen("Custom");
    EXPECT_EQ(w.wizard->GetLoadFileMgr().GetCurrentSettings().m_fieldDelimiter, concordance.m_fieldDelimiter);
    EXPECT_EQ(w.wizard->GetLoadFileMgr().GetCurrentLSPName(), "Custom");
}

}  // namespace

namespace {

// The header marks the selected column and the list scrolls it into view,
// one way and back.
TEST(LoadFileMapFieldsPg, TheSelectedColumnIsMarkedAndInView)
{
    std::string row;
    // The comma goes before each cell but the first, which gives 30 cells and no empty one at the
    // end.
    for (int c = 0; c < 30; ++c)
        row += (c ? "," : "") + std::string("a fairly long cell of column ") + std::to_string(c + 1);
    LoadFileWizard w(row + "\n" + row + "\n", std::vector<qvtest::DescriptionColumn>(30, kNone));
    ASSERT_EQ(w.wizard->GetActivePage(), w.map);
    QTreeWidget* list = w.map->Preview();
    ASSERT_EQ(list->columnCount(), 30);
    // The section's position is relative to the viewport and turns negative once it is scrolled
    // off to the left. One pixel of overhang is tolerated at the right.
    const auto inView = [list](int column) {
        const int left = list->header()->sectionViewportPosition(column);
        return left >= 0 && left + list->header()->sectionSize(column) <= list->viewport()->width() + 1;
    };
    // From the far right to the middle and then the first column, so the list must scroll back as
    // well as forth.
    for (int column : {29, 14, 0}) {
        w.map->SelectColumn(column);
        EXPECT_TRUE(inView(column)) << column;
        // Checking the 30 headers also proves that the column selected before has lost its bold
        // font.
        for (int c = 0; c < 30; ++c)
            EXPECT_EQ(list->headerItem()->font(c).bold(), c == column) << column << " " << c;
    }
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
}

// The asterisks' tooltip gives the invalid-input text on 600 pixels.
TEST(LoadFileDelimFieldsPg, TheAsterisksTooltipIs600PixelsWide)
{
    LoadFileWizard w("T1,a.txt\n", {kNone, kNone});
    QTextDocument tip;
    tip.setHtml(w.delims->Asterisk(0)->toolTip());
    // The ideal width is what the laid-out text takes up, margins included, hence a range and not
    // exactly 600.
    EXPECT_GE(tip.idealWidth(), 600.0);
    EXPECT_LT(tip.idealWidth(), 640.0);
    QString text = tip.toPlainText();
    // Qt's text documents keep a line break within a paragraph as U+2028; the expected text uses
    // line feeds.
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    EXPECT_EQ(text.trimmed().toStdString(), kLoadFileInvalidInputText);
}

}  // namespace
