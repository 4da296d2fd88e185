/*
 * Exercises CHtmlWnd as a child window showing local HTML: taking a placeholder's place,
 * navigating, opening links, answering right-clicks, logging selection changes and printing. Most
 * tests write a small page to a temporary directory, create the window, navigate, then act on its
 * inner text browser by signal, sent event or cursor change. Results are read from recorded
 * virtual calls, the document's text or hooks. The link opener, printer probe and report hook are
 * not tied to one window, so a test that sets them puts them back when done.
 */
#include "shell/webhost.h"

#include "base/caughtexception.h"
#include "adapters/ui/modal.h"
#include "print/ui/printui.h"
#include "testsupport/files.h"
#include "util/ui/dialoghelpers.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Records the reactions a subclass sees; may cancel navigations.
class RecordingHtmlWnd : public CHtmlWnd {
public:
    // The base runs first and cancel is assigned afterwards, so cancelAll alone decides the
    // outcome: when it is false, a cancel set by the base is cleared. The entry is recorded either
    // way, so a cancelled navigation still leaves its "before" line.
    void OnBeforeNavigate2(const std::string& url, int32_t flags, const std::string& frame, const std::string& posted,
                           const std::string& headers, bool& cancel) override
    {
        CHtmlWnd::OnBeforeNavigate2(url, flags, frame, posted, headers, cancel);
        events.push_back("before " + url + (posted.empty() ? "" : " posted " + posted));
        cancel = cancelAll;
    }
    void OnNavigateComplete2(const std::string& url) override { events.push_back("navigated " + url); }
    void OnDocumentComplete(const std::string& url) override { events.push_back("complete " + url); }
    void OnTitleChange(const std::string& title) override { events.push_back("title " + title); }
    // Statuses go to their own list, so error codes can be compared without disturbing the event
    // order.
    int OnNavigateError(int32_t status) override
    {
        errors.push_back(status);
        return 0;
    }
    // The base is not called, so no menu pops up to wait for a user. The labels pile up over calls
    // while menus counts the calls; separators are left out because they have no text to compare.
    void ShowBrowserMenu(QMenu& menu, const QPoint&) override
    {
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                menuShown.push_back(action->text().toStdString());
        ++menus;
    }

    std::vector<std::string> events;
    std::vector<int32_t> errors;
    std::vector<std::string> menuShown;
    int menus = 0;
    // Read at each OnBeforeNavigate2, so a test can switch it between two navigations.
    bool cancelAll = false;
};

// A page with a title, text, a link and pictures inside and outside its
// folder.
struct PageFolder {
    // The folder must exist before the files are written into it. outside.png is a real picture
    // one level above the page, so a refusal to load it comes from its place and not from a
    // missing file. EXPECT is used because gtest's ASSERT macros cannot return from a constructor.
    PageFolder()
    {
        EXPECT_EQ(::mkdir((dir.Path() + "/page").c_str(), 0700), 0);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString(dir.Path() + "/page/inside.png"));
        picture.save(QString::fromStdString(dir.Path() + "/outside.png"));
        page = dir.Path() + "/page/cover.html";
        qvtest::WriteText(page,
                          "<html><head><title>Cover Page</title></head><body>"
                          "<p>Jones v. Acme Deposition of Smith</p>"
                          "<p><a href=\"https://example.org/case\">case page</a></p>"
                          "<img src=\"inside.png\"><img src=\"../outside.png\">"
                          "<a name=\"end\">end</a></body></html>");
    }
    qvtest::TempDir dir;
    // Full path of cover.html; the recorded events carry this same string, so tests compare with
    // it unchanged.
    std::string page;
};

TEST(HtmlWnd, ReplacesItsPlaceholder)
{
    QWidget dialog;
    dialog.resize(400, 300);
    auto* placeholder = new QLabel(QStringLiteral("preview"), &dialog);
    SetControlId(placeholder, 1234);
    placeholder->setGeometry(10, 20, 300, 200);
    // A QPointer turns null when its object is destroyed, so it proves that the label was deleted
    // and not merely hidden.
    QPointer<QLabel> gone(placeholder);

    // Needs no delete: CreateFromStatic makes dialog the parent, and Qt deletes children with
    // their parent.
    auto* html = new CHtmlWnd;
    // Qt holds back resize events while a widget is not visible, so the dialog is shown before the
    // browser's size is checked.
    dialog.show();
    ASSERT_TRUE(html->CreateFromStatic(1234, &dialog));
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(html->parentWidget(), &dialog);
    EXPECT_EQ(html->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(html->GetDlgCtrlID(), 1234);
    ASSERT_NE(html->Browser(), nullptr);
    EXPECT_EQ(html->Browser()->geometry(), html->rect());
    html->resize(200, 100);
    EXPECT_EQ(html->Browser()->geometry(), QRect(0, 0, 200, 100));

    // In a layout it takes the placeholder's place there.
    QWidget laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    auto* second = new QLabel(&laidOut);
    SetControlId(second, 77);
    layout->addWidget(second);
    // Declared after laidOut so that it is destroyed first and leaves its parent's child list; in
    // the other order laidOut would delete an object on the stack.
    CHtmlWnd inLayout;
    ASSERT_TRUE(inLayout.CreateFromStatic(77, &laidOut));
    // The label was the layout's sole entry, so index 0 means its slot was taken over; indexOf
    // answers -1 for a widget outside the layout.
    EXPECT_EQ(layout->indexOf(&inLayout), 0);

    CHtmlWnd none;
    EXPECT_FALSE(none.CreateFromStatic(999, &dialog));
    bool thrown = false;
    // With no control 999 the window has no browser, and GetDocument reports that by throwing a
    // CSDException pointer instead of returning null. A handler for a reference would not match a
    // pointer.
    try {
        none.GetDocument();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

// A local page loads with its events in order; its folder's pictures load,
// others do not; remote, missing and cancelled navigations are refused.
TEST(HtmlWnd, NavigatesToLocalDocumentsOnly)
{
    PageFolder folder;
    RecordingHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
    ASSERT_TRUE(html.Navigate(folder.page, 0, "", "", "a=1", 0));
    // The fifth argument of Navigate comes back as the posted data. The title arrives before
    // "navigated", so a title handler cannot count on OnNavigateComplete2 having run.
    EXPECT_THAT(html.events, ElementsAre("before " + folder.page + " posted a=1", "title Cover Page",
                                         "navigated " + folder.page, "complete " + folder.page));
    EXPECT_THAT(html.GetDocument()->toPlainText().toStdString(), HasSubstr("Deposition of Smith"));

    QTextBrowser* browser = html.Browser();
    // Calls the loader directly, so the answer does not depend on painting; an invalid QVariant
    // means that nothing was loaded.
    EXPECT_TRUE(browser->loadResource(QTextDocument::ImageResource, QUrl("inside.png")).isValid());
    for (const char* name : {"../outside.png", "file:///etc/passwd", "https://example.org/x.png",
                             "qrc:/bitmaps/744.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl(name)).isValid());
    }

    html.events.clear();
    EXPECT_FALSE(html.Navigate("https://example.org/remote.html"));
    EXPECT_FALSE(html.Navigate(folder.dir.Path() + "/none.html"));
    // A remote address and a missing file both make Navigate answer false; only the status tells
    // them apart, in the order of the calls.
    EXPECT_THAT(html.errors, ElementsAre(CHtmlWnd::kErrorRefused, CHtmlWnd::kErrorNotFound));
    html.cancelAll = true;
    EXPECT_FALSE(html.Navigate("about:blank"));
    // Checked after the refused, the missing and the cancelled navigation, so it shows that none
    // of the three replaced the displayed page. The same blank address then succeeds once
    // cancelAll is off.
    EXPECT_THAT(html.GetDocument()->toPlainText().toStdString(), HasSubstr("Deposition of Smith"));
    html.cancelAll = false;
    EXPECT_TRUE(html.Navigate("about:blank"));
    EXPECT_TRUE(html.GetDocument()->isEmpty());
}

// A page whose name has an accent opens, whether the stored path spells it
// in Windows-1252 or as it is on disk.
TEST(HtmlWnd, NavigatesToAPageWithAnAccentedName)
{
    qvtest::TempDir dir;
    // The literal is split after \xa8 because a hex escape takes in all hex digits that follow,
    // and the c and e of "ce" are such digits.
    qvtest::WriteText(dir.Path() + "/pi\xc3\xa8" "ce.html", "<html><body><p>Exhibit page</p></body></html>");
    // Byte E8 in Windows-1252 and bytes C3 A8 in UTF-8 are the same letter. Only the UTF-8 name is
    // written to disk, so the first round passes only if Navigate converts the name. Each round
    // has a new window, so text from the first cannot satisfy the second.
    for (const std::string name : {"pi\xe8" "ce.html", "pi\xc3\xa8" "ce.html"}) {
        SCOPED_TRACE(name);
        RecordingHtmlWnd html;
        ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
        EXPECT_TRUE(html.Navigate(dir.Path() + "/" + name));
        EXPECT_TRUE(html.errors.empty());
        EXPECT_THAT(html.GetDocument()->toPlainText().toStdString(), HasSubstr("Exhibit page"));
    }
}

// Links from the page open outside only when http or https; a place in the
// page scrolls; a subclass may cancel.
TEST(HtmlWnd, LinksOpenOnlyAsWebAddresses)
{
    PageFolder folder;
    RecordingHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
    ASSERT_TRUE(html.Navigate(folder.page));
    std::vector<std::string> opened;
    // The opener records the address and starts no web browser. It refers to the local vector
    // opened, so the previous opener, returned here, must be put back before the test ends.
    CHtmlWnd::LinkOpener before = CHtmlWnd::SetLinkOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Emitting the signal stands for a click. Of the seven links just the first two reach the
    // opener; the file, script, mail and relative ones do not.
    for (const char* link : {"https://example.org/case", "http://example.org/a?b=1", "file:///etc/passwd",
                             "javascript:alert(1)", "other.html", "#end", "mailto:x@example.org"})
        emit html.Browser()->anchorClicked(QUrl(link));
    EXPECT_THAT(opened, ElementsAre("https://example.org/case", "http://example.org/a?b=1"));
    html.cancelAll = true;
    emit html.Browser()->anchorClicked(QUrl("https://example.org/cancelled"));
    // The address is https and would otherwise be opened, so a count still at 2 shows that the
    // cancel is honoured for links too.
    EXPECT_EQ(opened.size(), 2u);
    CHtmlWnd::SetLinkOpener(std::move(before));
}

TEST(HtmlWnd, ContextMenuAnswers)
{
    // Create is not called: the answers checked here need no browser.
    CHtmlWnd html;
    struct Case {
        const char* name;
        bool documentMode;
        int kind;
        std::optional<CHtmlElement> element;
        CHtmlWnd::EHostAnswer answer;
    };
    using A = CHtmlWnd::EHostAnswer;
    // kDefault lets the browser's own menu appear, kHandled holds it back. The tag names come in
    // both letter cases, and for INPUT the type decides: "text" gets the menu, "checkbox" does
    // not.
    const Case cases[] = {
        {"text area", true, CHtmlWnd::kMenuControl, CHtmlElement{"textarea", "", ""}, A::kDefault},
        {"text input", true, CHtmlWnd::kMenuControl, CHtmlElement{"INPUT", "text", ""}, A::kDefault},
        {"check box", true, CHtmlWnd::kMenuControl, CHtmlElement{"INPUT", "checkbox", ""}, A::kHandled},
        {"other control", true, CHtmlWnd::kMenuControl, CHtmlElement{"SELECT", "", ""}, A::kHandled},
        {"control without element", true, CHtmlWnd::kMenuControl, std::nullopt, A::kHandled},
        {"selection in a document", true, CHtmlWnd::kMenuTextSelect, std::nullopt, A::kDefault},
        {"selection in a dialog", false, CHtmlWnd::kMenuTextSelect, std::nullopt, A::kHandled},
        {"plain text", true, CHtmlWnd::kMenuDefault, std::nullopt, A::kHandled},
        {"link", true, CHtmlWnd::kMenuAnchor, std::nullopt, A::kHandled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves all rows, so the mode is set each time; otherwise the dialog row would
        // carry over into "plain text".
        html.SetDocumentMode(c.documentMode);
        EXPECT_EQ(html.OnShowContextMenu(c.kind, QPoint(), c.element ? &*c.element : nullptr), c.answer);
    }
}

// A right-click on plain text shows nothing; on selected text the browser's
// menu, unless the window hosts a dialog.
TEST(HtmlWnd, RightClicksOnThePage)
{
    PageFolder folder;
    RecordingHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
    html.show();
    ASSERT_TRUE(html.Navigate(folder.page));
    QWidget* viewport = html.Browser()->viewport();
    // A new cursor stands at the start of the document and its rectangle is the thin caret there,
    // in viewport coordinates; 8 pixels to the right the point lies on the text.
    const QPoint onText = html.Browser()->cursorRect(QTextCursor(html.GetDocument())).center() + QPoint(8, 0);
    auto rightClick = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, onText, viewport->mapToGlobal(onText));
        // sendEvent delivers at once, so the counters can be checked straight after the call.
        QApplication::sendEvent(viewport, &event);
    };
    EXPECT_EQ(html.ContextMenuKindAt(onText), CHtmlWnd::kMenuDefault);
    rightClick();
    EXPECT_EQ(html.menus, 0);

    html.Browser()->selectAll();
    // The point is the same as before; only the selection now covering it changes the kind.
    EXPECT_EQ(html.ContextMenuKindAt(onText), CHtmlWnd::kMenuTextSelect);
    rightClick();
    EXPECT_EQ(html.menus, 1);
    EXPECT_THAT(html.menuShown, ElementsAre("&Copy", "Select &All", "&Print..."));
    // The point is kept in the coordinates of the window, not of the viewport the event was sent
    // to.
    EXPECT_EQ(html.LastMousePoint(), html.mapFromGlobal(viewport->mapToGlobal(onText)));

    html.SetDocumentMode(false);
    rightClick();
    // The text is still selected, so the unchanged count is due to the dialog mode alone.
    EXPECT_EQ(html.menus, 1);
}

// Selecting, then clearing the selection gives two log lines; clearing
// again gives none.
TEST(HtmlWnd, SelectionChangesAreLogged)
{
    PageFolder folder;
    CHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
    ASSERT_TRUE(html.Navigate(folder.page));
    qvtest::LogWatch watch(0);
    // Counts over the whole text on each call, so the numbers are running totals: 1 after
    // selecting, 2 after clearing, still 2 after a move without a selection.
    auto count = [&] {
        const std::string text = watch.Text();
        size_t n = 0;
        for (size_t at = text.find("HTML Selection Changed"); at != std::string::npos;
             at = text.find("HTML Selection Changed", at + 1))
            ++n;
        return n;
    };
    html.Browser()->selectAll();
    EXPECT_TRUE(html.SelectionState());
    EXPECT_EQ(count(), 1u);
    QTextCursor cursor = html.Browser()->textCursor();
    cursor.clearSelection();
    // textCursor() gives a copy, so clearing its selection has no effect on the browser until the
    // cursor is set back.
    html.Browser()->setTextCursor(cursor);
    EXPECT_FALSE(html.SelectionState());
    EXPECT_EQ(count(), 2u);
    cursor.movePosition(QTextCursor::Start);
    html.Browser()->setTextCursor(cursor);
    EXPECT_EQ(count(), 2u);
    EXPECT_THAT(watch.Text(), HasSubstr("HTML Selection Changed\tHtmlWnd "));
    EXPECT_THAT(watch.Text(), HasSubstr("CHtmlWnd::OnSelectionChange()"));
}

TEST(HtmlWnd, HostFlags)
{
    CHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 200, 100), 5));
    struct Case {
        bool documentMode, noScroll;
        uint32_t flags;
    } cases[] = {{true, false, 0}, {false, false, CHtmlWnd::kHostFlagDialog}, {true, true, CHtmlWnd::kHostFlagScrollNo},
                 {false, true, CHtmlWnd::kHostFlagDialog | CHtmlWnd::kHostFlagScrollNo}};
    for (const Case& c : cases) {
        html.SetDocumentMode(c.documentMode);
        html.SetNoScroll(c.noScroll);
        // Starts at 0 in each round so that a bit from the row before cannot pass for an answer;
        // the last row must yield both bits together.
        uint32_t flags = 0;
        html.OnGetHostInfo(flags);
        EXPECT_EQ(flags, c.flags);
        // SetNoScroll must reach the existing browser as well as the reported flags, in both
        // directions.
        EXPECT_EQ(html.Browser()->verticalScrollBarPolicy(),
                  c.noScroll ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
}

// File Print: without a printer the message; with one, the document's own
// printing (into a PDF here, read back with pdftotext).
TEST(HtmlWnd, PrintsTheDocument)
{
    PageFolder folder;
    CHtmlWnd html;
    ASSERT_TRUE(html.Create(nullptr, QRect(0, 0, 400, 300), 5));
    ASSERT_TRUE(html.Navigate(folder.page));

    std::vector<std::string> boxes;
    const std::string pdf = folder.dir.Path() + "/printed.pdf";
    // Answers dialogs in place of a user. A message box is noted and closed; a print dialog has
    // its printer turned to PDF output before it is accepted, so the document is printed to a file
    // and no device is needed.
    CScopedModalHook hook([&](QDialog& shown) {
        if (auto* box = qobject_cast<QMessageBox*>(&shown)) {
            boxes.push_back(box->text().toStdString());
            return 1;
        }
        if (auto* print = qobject_cast<QPrintDialog*>(&shown)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(QString::fromStdString(pdf));
            return static_cast<int>(QDialog::Accepted);
        }
        return 0;
    });
    SDReportHook report = InstallModalReportHook();

    CBasePrintHandler::SetPrinterProbeForTest([] { return false; });
    // The command counts as handled even when there is no printer: the answer is true, one message
    // appears and no file is written.
    EXPECT_TRUE(html.OnCmdMsg(CHtmlWnd::kIdFilePrint, nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("There is no default printer."));
    EXPECT_FALSE(qvtest::Exists(pdf));

    CBasePrintHandler::SetPrinterProbeForTest([] { return true; });
    EXPECT_TRUE(html.OnCmdMsg(CHtmlWnd::kIdFilePrint, nullptr));
    // An empty probe ends the override. This and the report hook are put back before the checks
    // below, because a failing ASSERT leaves the test at once.
    CBasePrintHandler::SetPrinterProbeForTest({});
    SetSDReportHook(report);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(qvtest::Exists(pdf));
    if (qvtest::ToolOrSkip("pdftotext")) {
        // The "-" makes pdftotext write to standard output, where the text is read from.
        const auto text = qvtest::RunToolText({"pdftotext", pdf, "-"});
        ASSERT_TRUE(text);
        EXPECT_THAT(*text, HasSubstr("Deposition of Smith"));
    }
}

}  // namespace
