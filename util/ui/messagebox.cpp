#include "util/ui/messagebox.h"

#include "base/sdlogger.h"
#include "util/ui/dialogfit.h"
#include "util/ui/qttext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <cstdio>

ReportBoxForm ReportBoxFormForStyle(unsigned style)
{
    using B = QMessageBox;
    ReportBoxForm form;
    switch (style & 0x0F) {
    case kMbOkCancel:
        form.buttons = {{B::Ok, kIdOk, nullptr}, {B::Cancel, kIdCancel, nullptr}};
        break;
    case kMbAbortRetryIgnore:
        form.buttons = {{B::Abort, kIdAbort, nullptr}, {B::Retry, kIdRetry, nullptr}, {B::Ignore, kIdIgnore, nullptr}};
        break;
    case kMbYesNoCancel:
        form.buttons = {{B::Yes, kIdYes, nullptr}, {B::No, kIdNo, nullptr}, {B::Cancel, kIdCancel, nullptr}};
        break;
    case kMbYesNo:
        form.buttons = {{B::Yes, kIdYes, nullptr}, {B::No, kIdNo, nullptr}};
        break;
    case kMbRetryCancel:
        form.buttons = {{B::Retry, kIdRetry, nullptr}, {B::Cancel, kIdCancel, nullptr}};
        break;
    case kMbCancelTryContinue:
        form.buttons = {{B::Cancel, kIdCancel, nullptr},
                        {B::Retry, kIdTryAgain, "&Try Again"},
                        {B::Ignore, kIdContinue, "&Continue"}};
        break;
    default:
        form.buttons = {{B::Ok, kIdOk, nullptr}};
        break;
    }
    switch (style & 0xF0) {
    case kMbIconHand:
        form.icon = B::Critical;
        break;
    case kMbIconQuestion:
        form.icon = B::Question;
        break;
    case kMbIconExclamation:
        form.icon = B::Warning;
        break;
    case kMbIconAsterisk:
        form.icon = B::Information;
        break;
    default:
        form.icon = B::NoIcon;
        break;
    }
    const size_t defaultIndex = (style & 0xF00) >> 8;
    form.defaultButton = form.buttons[defaultIndex < form.buttons.size() ? defaultIndex : 0].button;
    return form;
}

std::unique_ptr<QMessageBox> CreateReportBox(const std::string& text, unsigned style, QWidget* parent)
{
    const ReportBoxForm form = ReportBoxFormForStyle(style);
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setText(ToQString(text));
    box->setIcon(form.icon);
    box->setWindowModality(Qt::ApplicationModal);
    for (const ReportButton& button : form.buttons) {
        QAbstractButton* added = box->addButton(button.button);
        if (button.text != nullptr)
            added->setText(QString::fromLatin1(button.text));
    }
    box->setDefaultButton(form.defaultButton);
    return box;
}

int ReportBoxAnswer(const QMessageBox& box, unsigned style)
{
    const ReportBoxForm form = ReportBoxFormForStyle(style);
    if (QAbstractButton* clicked = box.clickedButton()) {
        const QMessageBox::StandardButton standard = box.standardButton(clicked);
        for (const ReportButton& button : form.buttons) {
            if (button.button == standard)
                return button.answer;
        }
    }
    for (const ReportButton& button : form.buttons) {
        if (button.answer == kIdCancel)
            return kIdCancel;
    }
    return form.buttons.front().answer;
}

namespace {

int ShowOnThisThread(const std::string& text, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style, QApplication::activeWindow());
    ExecFittedDialog(*box);
    return ReportBoxAnswer(*box, style);
}

}  // namespace

int ShowReportBox(const std::string& text, unsigned style)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) {
        SDLogPP(3, text);
        std::fprintf(stderr, "%s\n", text.c_str());
        return kIdOk;
    }
    if (QThread::currentThread() == app->thread())
        return ShowOnThisThread(text, style);
    int answer = kIdOk;
    QMetaObject::invokeMethod(
        app, [&answer, &text, style] { answer = ShowOnThisThread(text, style); }, Qt::BlockingQueuedConnection);
    return answer;
}

SDReportHook InstallQtReportHook()
{
    return SetSDReportHook([](const std::string& text, unsigned style) { return ShowReportBox(text, style); });
}
