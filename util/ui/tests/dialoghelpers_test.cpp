// MarkControlsReadOnly, CopyTextToClipboard and ShowHeldWindow.
#include "util/ui/dialoghelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(MarkControlsReadOnly, DisablesAllButCancelHelpAndLabels)
{
    QDialog dialog;
    dialog.setWindowTitle("Properties");
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("&Name:", &dialog);
    auto* edit = new QLineEdit("value", &dialog);
    auto* editable = new QComboBox(&dialog);
    editable->setEditable(true);
    auto* fixed = new QComboBox(&dialog);
    auto* group = new QGroupBox("Options", &dialog);
    auto* check = new QCheckBox("&Draft", group);
    auto* kept = new QLineEdit(&dialog);
    SetControlId(kept, 1001);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         &dialog);
    auto* cancelById = new QPushButton("Close", &dialog);
    SetControlId(cancelById, 2);
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit),
                            static_cast<QWidget*>(editable), static_cast<QWidget*>(fixed),
                            static_cast<QWidget*>(group), static_cast<QWidget*>(kept),
                            static_cast<QWidget*>(buttons), static_cast<QWidget*>(cancelById)})
        layout->addWidget(widget);

    const std::vector<int> except{1001};
    MarkControlsReadOnly(&dialog, &except);

    EXPECT_TRUE(label->isEnabled());
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(editable->isEnabled());
    EXPECT_FALSE(editable->lineEdit()->isEnabled());
    EXPECT_FALSE(fixed->isEnabled());
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(kept->isEnabled());
    EXPECT_FALSE(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isEnabled());
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Help)->isEnabled());
    EXPECT_TRUE(cancelById->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties (Read-Only)"));

    QDialog plain;
    auto* other = new QLineEdit(&plain);
    SetControlId(other, 1001);
    MarkControlsReadOnly(&plain, nullptr);
    EXPECT_FALSE(other->isEnabled());
    EXPECT_EQ(plain.windowTitle(), QStringLiteral(" (Read-Only)"));
}

TEST(ControlId, ButtonBoxRolesCountAsCancelAndHelp)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    EXPECT_EQ(ControlId(box.button(QDialogButtonBox::Cancel)), 2);
    EXPECT_EQ(ControlId(box.button(QDialogButtonBox::Help)), 9);
    EXPECT_EQ(ControlId(box.button(QDialogButtonBox::Ok)), 0);
    QLineEdit edit;
    EXPECT_EQ(ControlId(&edit), 0);
    SetControlId(&edit, 77);
    EXPECT_EQ(ControlId(&edit), 77);
    EXPECT_EQ(ControlId(nullptr), 0);
}

TEST(CopyTextToClipboard, PutsPlainText)
{
    QWidget window;
    ASSERT_TRUE(CopyTextToClipboard(&window, "Caf\xE9 au lait"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Caf\xC3\xA9 au lait"));
}

TEST(CopyTextToClipboard, EmptyTextIsAnEmptyPlainTextItem)
{
    ASSERT_TRUE(CopyTextToClipboard(nullptr, "something"));
    ASSERT_TRUE(CopyTextToClipboard(nullptr, ""));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain")));
    EXPECT_EQ(data->text(), QString());
}

TEST(ShowHeldWindow, ShowingAVisibleWindowDoesNothing)
{
    QWidget window;
    CWindowHolder holder(&window);
    EXPECT_EQ(holder.ShowHeldWindow(5), 0);  // was hidden
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(holder.ShowHeldWindow(5), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(holder.ShowHeldWindow(0), 1);  // was visible
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(holder.ShowHeldWindow(0), 0);
    EXPECT_EQ(holder.ShowHeldWindow(3), 0);
    EXPECT_TRUE(window.isMaximized());
    CWindowHolder empty;
    EXPECT_EQ(empty.ShowHeldWindow(5), 0);
}
