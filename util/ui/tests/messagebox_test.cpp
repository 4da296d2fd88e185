// The report hook's QMessageBox form.
#include "util/ui/messagebox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Clicks the button of the next report box that shows up.
void AnswerNextBox(QMessageBox::StandardButton button, std::string* seenText = nullptr,
                   QString* seenTitle = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button, seenText, seenTitle] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        if (seenText != nullptr)
            *seenText = box->text().toStdString();
        if (seenTitle != nullptr)
            *seenTitle = box->windowTitle();
        timer->stop();
        timer->deleteLater();
        box->button(button)->click();
    });
    timer->start();
}

class HookGuard {
public:
    HookGuard() : m_old(InstallQtReportHook()) {}
    ~HookGuard() { SetSDReportHook(m_old); }

private:
    SDReportHook m_old;
};

}  // namespace

TEST(ReportBoxForm, ButtonSets)
{
    using B = QMessageBox;
    auto buttons = [](unsigned style) {
        std::vector<QMessageBox::StandardButton> result;
        for (const ReportButton& button : ReportBoxFormForStyle(style).buttons)
            result.push_back(button.button);
        return result;
    };
    using V = std::vector<QMessageBox::StandardButton>;
    EXPECT_EQ(buttons(kMbOk), (V{B::Ok}));
    EXPECT_EQ(buttons(kMbOkCancel), (V{B::Ok, B::Cancel}));
    EXPECT_EQ(buttons(kMbAbortRetryIgnore), (V{B::Abort, B::Retry, B::Ignore}));
    EXPECT_EQ(buttons(kMbYesNoCancel), (V{B::Yes, B::No, B::Cancel}));
    EXPECT_EQ(buttons(kMbYesNo), (V{B::Yes, B::No}));
    EXPECT_EQ(buttons(kMbRetryCancel), (V{B::Retry, B::Cancel}));
    EXPECT_EQ(buttons(kMbCancelTryContinue), (V{B::Cancel, B::Retry, B::Ignore}));
    EXPECT_EQ(buttons(0x0F), (V{B::Ok}));
    const ReportBoxForm tryContinue = ReportBoxFormForStyle(kMbCancelTryContinue);
    EXPECT_EQ(tryContinue.buttons[1].answer, kIdTryAgain);
    EXPECT_EQ(tryContinue.buttons[2].answer, kIdContinue);
}

TEST(ReportBoxForm, IconsAndDefaults)
{
    EXPECT_EQ(ReportBoxFormForStyle(kMbIconHand).icon, QMessageBox::Critical);
    EXPECT_EQ(ReportBoxFormForStyle(kMbIconQuestion).icon, QMessageBox::Question);
    EXPECT_EQ(ReportBoxFormForStyle(kMbIconExclamation).icon, QMessageBox::Warning);
    EXPECT_EQ(ReportBoxFormForStyle(kMbIconAsterisk).icon, QMessageBox::Information);
    EXPECT_EQ(ReportBoxFormForStyle(kSDMessageBoxIconInformation).icon, QMessageBox::Information);
    EXPECT_EQ(ReportBoxFormForStyle(kMbOk).icon, QMessageBox::NoIcon);

    EXPECT_EQ(ReportBoxFormForStyle(kMbYesNoCancel).defaultButton, QMessageBox::Yes);
    EXPECT_EQ(ReportBoxFormForStyle(kMbYesNoCancel | kMbDefButton2).defaultButton, QMessageBox::No);
    EXPECT_EQ(ReportBoxFormForStyle(kMbYesNoCancel | kMbDefButton3).defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(ReportBoxFormForStyle(kMbYesNo | kMbDefButton4).defaultButton, QMessageBox::Yes);
}

TEST(ReportBox, BoxCarriesTextTitleAndButtons)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox("Caf\xE9 closed", kMbCancelTryContinue | kMbIconExclamation);
    EXPECT_EQ(box->text(), QString::fromUtf8("Caf\xC3\xA9 closed"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quovella Test"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->button(QMessageBox::Retry)->text(), QStringLiteral("&Try Again"));
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
    // Closed without a click: Cancel when there is one, else the first.
    EXPECT_EQ(ReportBoxAnswer(*box, kMbCancelTryContinue), kIdCancel);
    std::unique_ptr<QMessageBox> yesNo = CreateReportBox("?", kMbYesNo);
    EXPECT_EQ(ReportBoxAnswer(*yesNo, kMbYesNo), kIdYes);
}

TEST(ReportHook, SDShowReportShowsABoxAndReturnsTheAnswer)
{
    HookGuard guard;
    std::string text;
    QString title;
    AnswerNextBox(QMessageBox::No, &text, &title);
    EXPECT_EQ(SDShowReport("Save changes?", kMbYesNoCancel | kMbIconQuestion), kIdNo);
    EXPECT_EQ(text, "Save changes?");
    EXPECT_EQ(title, QStringLiteral("Quovella Test"));

    AnswerNextBox(QMessageBox::Retry);
    EXPECT_EQ(SDShowReport("Try", kMbCancelTryContinue), kIdTryAgain);
    AnswerNextBox(QMessageBox::Ok);
    EXPECT_EQ(SDShowReport("Plain", kMbOk), kIdOk);
}

TEST(ReportHook, ExceptionReportsGoThroughTheBox)
{
    HookGuard guard;
    std::string text;
    AnswerNextBox(QMessageBox::Ok, &text);
    CSDException exception(1, "Disk full", "while saving", "file.cpp", 10);
    EXPECT_EQ(ReportSDException(&exception, nullptr, false), kIdOk);
    EXPECT_NE(text.find("Disk full"), std::string::npos);
}

TEST(ReportHook, ReportFromAnotherThreadWaitsForTheAnswer)
{
    HookGuard guard;
    AnswerNextBox(QMessageBox::Yes);
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = SDShowReport("From a worker", kMbYesNo);
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    worker.join();
    EXPECT_EQ(answer.load(), kIdYes);
}

TEST(ReportHook, InstallReturnsThePreviousHook)
{
    int calls = 0;
    SDReportHook old = SetSDReportHook([&calls](const std::string&, unsigned) {
        ++calls;
        return 42;
    });
    SDReportHook mine = InstallQtReportHook();
    ASSERT_TRUE(static_cast<bool>(mine));
    EXPECT_EQ(mine("x", 0), 42);
    EXPECT_EQ(calls, 1);
    SetSDReportHook(old);
}

// The button shown focused is the one Enter presses, and it is the style's
// default: a box whose default is No must not look as if Enter said Yes.
TEST(ReportBox, EnterPressesTheDefaultButtonWhichHasTheFocus)
{
    struct Row {
        const char* name;
        unsigned style;
        int answer;  // what Enter answers
    };
    const Row rows[] = {
        {"OK alone", kMbOk, kIdOk},
        {"OK Cancel, first", kMbOkCancel, kIdOk},
        {"OK Cancel, second", kMbOkCancel | kMbDefButton2, kIdCancel},
        {"Yes No, first", kMbYesNo | kMbIconQuestion, kIdYes},
        {"Yes No, second", kMbYesNo | kMbIconQuestion | kMbDefButton2, kIdNo},
        {"Yes No Cancel, third", kMbYesNoCancel | kMbDefButton3, kIdCancel},
        {"Abort Retry Ignore, second", kMbAbortRetryIgnore | kMbDefButton2, kIdRetry},
        {"Cancel Try Continue, third", kMbCancelTryContinue | kMbDefButton3, kIdContinue},
        {"default beyond the buttons", kMbRetryCancel | kMbDefButton4, kIdRetry},
    };
    HookGuard guard;
    // Another window active with a focused field, as the wizard is when
    // the program asks.
    QWidget owner;
    auto* field = new QPushButton(QStringLiteral("Field"), &owner);
    owner.show();
    owner.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString focused, expected;
        bool seen = false;
        auto* timer = new QTimer;
        timer->setInterval(5);
        QElapsedTimer shown;
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            // The box takes the focus when the window system activates it,
            // a moment after it shows: look then, or after two seconds.
            if (!shown.isValid())
                shown.start();
            QWidget* focus = QApplication::focusWidget();
            if ((focus == nullptr || focus->window() != box) && shown.elapsed() < 2000)
                return;
            timer->stop();
            timer->deleteLater();
            seen = true;
            auto* button = qobject_cast<QAbstractButton*>(focus);
            focused = button != nullptr ? button->text() : QStringLiteral("(no button)");
            expected = box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
            QWidget* target = focus != nullptr ? focus : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
            // A box Enter did not end must not hang the test.
            QTimer::singleShot(2000, box, [box] { box->reject(); });
        });
        timer->start();
        EXPECT_EQ(SDShowReport("Enter?", row.style), row.answer);
        EXPECT_TRUE(seen);
        EXPECT_EQ(focused.toStdString(), expected.toStdString());
    }
}
