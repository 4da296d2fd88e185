/*
 * Plays a user in front of the modal find dialog and checks the answer code, the search text
 * handed back and the corner where the dialog opens. Each test passes RunDialog a callback that
 * acts while DoModal is running and has to end the dialog itself. Answer and text are checked
 * after DoModal has returned, the position while the dialog is still up.
 */
#include "shell/contentfinddlg.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The hook reads result() as soon as the callback returns, so a callback that neither clicks Find
// nor rejects would hand back a result that was never set.
int RunDialog(CContentFindDlg& dialog, const std::function<void(CContentFindDlg&)>& user)
{
    CScopedModalHook hook([&](QDialog& shown) {
        EXPECT_EQ(&shown, &dialog);
        user(dialog);
        return shown.result();
    });
    return dialog.DoModal();
}

TEST(ContentFindDlg, FindAnswersTheWholeText)
{
    // The parent is declared before the dialog so that it is destroyed after it; the other way
    // round, it would try to delete a child that lives on the stack.
    QWidget frame;
    // A long text with a Windows-1252 letter, searched whole.
    const std::string text = std::string(3000, 'a') + "caf\xe9";
    CContentFindDlg dialog(&frame);
    EXPECT_EQ(dialog.windowTitle(), "Find");
    const int answer = RunDialog(dialog, [&](CContentFindDlg& d) {
        EXPECT_TRUE(d.Edit()->text().isEmpty()) << "a fresh dialog starts empty";
        // 0xE9 is the same letter in Latin-1 and Windows-1252, so the 3000 + 4 bytes must come
        // back unchanged.
        d.Edit()->setText(QString::fromLatin1(text.data(), int(text.size())));
        QTest::mouseClick(d.FindButton(), Qt::LeftButton);
    });
    EXPECT_EQ(answer, kIdContentFind);
    EXPECT_EQ(dialog.GetSearchText(), text);
}

TEST(ContentFindDlg, CancelAndEscapeAnswerTwo)
{
    for (const bool escape : {false, true}) {
        CContentFindDlg dialog(nullptr);
        const int answer = RunDialog(dialog, [&](CContentFindDlg& d) {
            d.Edit()->setText(QStringLiteral("witness"));
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.reject();
        });
        EXPECT_EQ(answer, kIdContentFindCancel);
        // The typed "witness" must not survive a cancelled run.
        EXPECT_EQ(dialog.GetSearchText(), "");
    }
}

TEST(ContentFindDlg, OpensOnTheParentsTopLeftCorner)
{
    QWidget frame;
    frame.setGeometry(240, 180, 800, 600);
    frame.show();
    CContentFindDlg dialog(&frame);
    RunDialog(dialog, [&](CContentFindDlg& d) {
        d.show();
        // pos() of a window counts its frame, hence the comparison with frameGeometry() and not
        // geometry().
        EXPECT_EQ(d.pos(), frame.frameGeometry().topLeft());
        d.reject();
    });
}

// Over a main window the box keeps clear of the menu bar and tool bar: it
// opens on the corner of the work area below them.
TEST(ContentFindDlg, OpensBelowAMainWindowsMenuBar)
{
    QMainWindow frame;
    frame.menuBar()->addMenu(QStringLiteral("&File"));
    frame.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Print"));
    frame.setCentralWidget(new QWidget);
    frame.setGeometry(240, 180, 800, 600);
    frame.show();
    // The menu bar and tool bar must be laid out before the central widget's corner means
    // anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CContentFindDlg dialog(&frame);
    RunDialog(dialog, [&](CContentFindDlg& d) {
        d.show();
        const QRect menu(frame.menuBar()->mapToGlobal(QPoint(0, 0)), frame.menuBar()->size());
        EXPECT_GE(d.frameGeometry().top(), menu.bottom()) << "the box covers the menu bar";
        EXPECT_EQ(d.pos(), frame.centralWidget()->mapToGlobal(QPoint(0, 0)));
        d.reject();
    });
}

}  // namespace
