// The person-name combo box: typed text completed inline from the first
// name that begins with it (case ignored), entries' values kept, a name
// set or typed that is in no entry kept as it is.
#include "widgets/charnamecombo.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(CharacterNameComboBox, CompletesTypedNamesAndKeepsTheirValues)
{
    CCharacterNameComboBox box;
    EXPECT_TRUE(box.isEditable());
    EXPECT_EQ(box.AddName("Smith, John", 11), 0);
    EXPECT_EQ(box.AddName("Smithers, Waylon", 12), 1);
    EXPECT_EQ(box.AddName("M\xfcller, J\xfcrgen", 13), 2);  // Windows-1252
    box.show();
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.lineEdit()->setFocus();

    struct Case {
        const char* typed;
        const char* completed;  // while typing: the typed part as typed
        const char* finished;   // after Enter
    } cases[] = {
        {"smi", "smith, John", "Smith, John"},  // the first that begins so, case ignored
        {"Smithe", "Smithers, Waylon", "Smithers, Waylon"},
        {"Brown", "Brown", "Brown"},  // no name: kept as typed
    };
    for (const Case& c : cases) {
        box.lineEdit()->clear();
        QTest::keyClicks(box.lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box.GetText(), c.completed) << c.typed;
        // The completed part is selected, so typing on replaces it.
        EXPECT_EQ(box.lineEdit()->selectedText().size(), int(std::strlen(c.completed) - std::strlen(c.typed)));
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box.GetText(), c.finished) << c.typed;
        // Enter does not add a typed name to the list.
        EXPECT_EQ(box.count(), 3);
    }

    EXPECT_EQ(box.FindName("m\xfcller, j\xfcrgen"), 2);
    EXPECT_EQ(box.GetNameData(2), 13);
    EXPECT_EQ(box.GetNameData(7), 0);
    box.SetText("M\xfcller, J\xfcrgen");
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.GetText(), "M\xfcller, J\xfcrgen");
    box.SetText("Doe, Jane");
    EXPECT_EQ(box.GetText(), "Doe, Jane");
}
