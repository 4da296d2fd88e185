// The import query, offscreen: its lines, its buttons' answers, Escape,
// and Cancel Import.
#include "import/converters/ui/importquery.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the query modally; act runs inside its loop.
int RunQuery(int32_t lastPage, int32_t flags, int32_t& answer, const std::function<void(CImportQuery&)>& act,
             std::string* position = nullptr, std::string* second = nullptr)
{
    CImportQuery query(lastPage, "Page has 22 numbered lines.", flags, &answer);
    // exec() blocks, so the work is queued beforehand and runs once the dialog's own event loop
    // turns. The texts are read before act, which normally closes the dialog. With the query as
    // context object, the call is dropped if the query is destroyed first.
    QTimer::singleShot(0, &query, [&] {
        if (position != nullptr)
            *position = query.PositionLabel()->text().toStdString();
        if (second != nullptr)
            *second = query.SecondButton()->text().toStdString();
        act(query);
    });
    return query.exec();
}

TEST(ImportQuery, ButtonsAndTheirAnswers)
{
    // result is what exec() returns, answer is what the caller's variable holds afterwards. They
    // differ for the second button: its result is 2 whatever it offers, while its answer is 2 for
    // Discard Page and 4 for Override.
    struct Case {
        const char* name;
        int32_t flags;
        std::function<void(CImportQuery&)> act;
        int result;
        int32_t answer;
    };
    const Case cases[] = {
        {"ignore", 0x22, [](CImportQuery& q) { q.IgnoreButton()->click(); }, 1, 1},
        {"discard", 0x12, [](CImportQuery& q) { q.SecondButton()->click(); }, 2, 2},
        {"override", 0x44, [](CImportQuery& q) { q.SecondButton()->click(); }, 2, 4},
        {"escape", 0x12,
         [](CImportQuery& q) {
             // sendEvent delivers at once and does not take ownership, so the key event can live
             // on the stack.
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&q, &key);
         },
         2, 2},
        {"escape offering override", 0x44, [](CImportQuery& q) { q.reject(); }, 2, 4},
        {"cancel import", 0x12, [](CImportQuery& q) { q.CancelImportButton()->click(); }, 3, 7},
    };
    for (const Case& c : cases) {
        // 7 is none of the answers the dialog can give, so finding it afterwards proves that
        // Cancel Import stored nothing. It is set again for each case, so no case sees the answer
        // of the one before.
        int32_t answer = 7;
        EXPECT_EQ(RunQuery(3, c.flags, answer, c.act), c.result) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

TEST(ImportQuery, PositionAndSecondButton)
{
    int32_t answer = 1;
    std::string position, second;
    // A last page of 0 means that no numbered page came before, so the position line speaks of the
    // first page instead of quoting a number.
    RunQuery(0, 0x22, answer, [](CImportQuery& q) { q.IgnoreButton()->click(); }, &position, &second);
    EXPECT_EQ(position, "On the first page:");
    EXPECT_EQ(second, "&Discard Page");
    RunQuery(12, 0x44, answer, [](CImportQuery& q) { q.IgnoreButton()->click(); }, &position, &second);
    EXPECT_EQ(position, "On the page immediately after the page numbered 12:");
    EXPECT_EQ(second, "&Override");
}

}  // namespace

#include "import/converters/ui/importprogress.h"
#include "import/converters/ui/textconversionui.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txxml.h"
#include "util/xerr.h"

#include <cstdio>

namespace {

// Builds one page of plain text: numbered lines counting from 1, a blank line, an indented page
// number and a form feed. QueryPage(2, 22) ends its numbered lines at 22 and then prints "Page 2".
// The buffer is reused for the footer, which is why the last piece is appended in the return.
std::string QueryPage(int32_t page, int32_t lines)
{
    std::string out;
    char buffer[96];
    for (int32_t n = 1; n <= lines; ++n) {
        std::snprintf(buffer, sizeof buffer, "%4d  Text %d on page %d.\r\n", n, n, page);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "\r\n                    Page %d\r\n\f", page);
    return out + buffer;
}

// A page of 22 lines when 25 are expected is put to the user; Discard Page
// drops it, Cancel Import ends the conversion as cancelled.
TEST(TextConversionUI, TheQueryDecidesAboutAShortPage)
{
    qvtest::TempDir dir("qvquery-");
    const std::string source = dir.Path() + "/source.txt";
    // The pages either side of the short one are full, so page 2 is the only one whose line count
    // raises a question. Once it is discarded, page 3 comes straight after page 1, which raises
    // the second.
    const std::string text = QueryPage(1, 25) + QueryPage(2, 22) + QueryPage(3, 25);
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    InstallTextConversionUI();
    // The strings are the object names by which the dialog's buttons are found: "2" is the second
    // button, here Discard Page, and "3" is Cancel Import.
    for (const char* button : {"2", "3"}) {
        int asked = 0;
        QTimer poll;
        // Convert() does not return while the query is open, so the click has to come from a timer
        // served by the query's own event loop. The visibility test keeps a query that has already
        // been answered from being clicked and counted again.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* query = qobject_cast<CImportQuery*>(w);
                if (query != nullptr && query->isVisible()) {
                    // The short page, then (after a discard) the page number
                    // that does not follow, which is kept.
                    query->findChild<QPushButton*>(asked++ == 0 ? button : "1")->click();
                }
            }
        });
        poll.start(10);
        QWidget wizard;
        CTextToPvxConverter converter;
        converter.SetWizard(&wizard, 1);
        STXTextLayout layout;
        layout.nPageNumsPresent = 1;
        converter.SetLayout(layout);
        converter.SetSourceFile(source);
        converter.SetOutputFile(dir.Path() + "/~txi.tmp");
        XErrClear();
        const bool ok = converter.Convert();
        poll.stop();
        if (std::string(button) == "2") {
            EXPECT_EQ(asked, 2);
            EXPECT_TRUE(ok);
            EXPECT_EQ(converter.GetPageCount(), 2);  // page 2 discarded
        } else {
            // Cancel Import ends the conversion at the first question, so the page number query
            // never comes up.
            EXPECT_EQ(asked, 1);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(converter.WasCancelled());
        }
    }
    // The installed object is a static that outlives the test, so it is taken out here to keep
    // later tests in the process from getting its dialogs.
    SetTextConversionUI(nullptr);
}

}  // namespace

namespace {

// The progress dialog shows while converting; its Cancel stops the
// conversion as cancelled, with nothing shown.
TEST(TextConversionUI, ProgressAndItsCancel)
{
    qvtest::TempDir dir("qvprogress-");
    const std::string source = dir.Path() + "/source.txt";
    std::string text;
    // Forty full pages in sequence raise no query, so nothing but the progress dialog interrupts
    // the conversion, and it lasts long enough for an update to follow the click.
    for (int32_t p = 1; p <= 40; ++p)
        text += QueryPage(p, 25);
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    InstallTextConversionUI();
    QWidget owner;
    owner.show();
    QWidget other;
    other.show();
    for (bool cancel : {false, true}) {
        // Another top-level window is active: only the wizard is disabled.
        other.activateWindow();
        // Activation is granted by the window system some time after the request, so the test
        // waits for it. Otherwise the check that the other window stays enabled could run without
        // that window being the active one.
        ASSERT_TRUE(qvtest::WaitFor([&other] { return QApplication::activeWindow() == &other; }, 5000));
        bool seen = false;
        bool ownerDisabled = false;
        bool otherDisabled = false;
        bool cancelEnabled = false;
        QTimer poll;
        // Samples the state while the conversion runs, since the owner is enabled again by the
        // time Convert() returns. The seen flag limits this to the first sighting, so Cancel is
        // pressed once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<CImportProgress*>(w);
                if (progress != nullptr && progress->isVisible() && !seen) {
                    seen = true;
                    ownerDisabled = !owner.isEnabled();
                    otherDisabled = !other.isEnabled();
                    EXPECT_EQ(progress->parentWidget(), &owner);
                    // The button, as the user presses it: enabled while
                    // its owner, the wizard, is not.
                    auto* button = progress->findChild<QPushButton*>("2");
                    // A child widget reports itself disabled when its window is, so this also
                    // covers the dialog being enabled separately from its disabled owner.
                    cancelEnabled = button != nullptr && button->isEnabled();
                    if (cancel && button != nullptr)
                        button->click();
                }
            }
        });
        // A zero interval fires whenever events are processed, which gives the poll its best
        // chance of catching the dialog during a short conversion.
        poll.start(0);
        CTextToPvxConverter converter;
        converter.SetWizard(&owner, 1);
        STXTextLayout layout;
        layout.nPageNumsPresent = 1;
        converter.SetLayout(layout);
        converter.SetSourceFile(source);
        converter.SetOutputFile(dir.Path() + "/~txi.tmp");
        XErrClear();
        const bool ok = converter.Convert();
        poll.stop();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_FALSE(otherDisabled);
        EXPECT_TRUE(cancelEnabled);
        EXPECT_TRUE(owner.isEnabled());  // enabled again at the end
        EXPECT_EQ(ok, !cancel);
        EXPECT_EQ(converter.WasCancelled(), cancel);
        if (!cancel) {
            EXPECT_EQ(converter.GetPageCount(), 40);
        }
        // The dialog is gone once the conversion ends.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<CImportProgress*>(w) != nullptr && w->isVisible());
        }
    }
    SetTextConversionUI(nullptr);
}

}  // namespace

namespace {

// Calls back for each event of one type that any object of the
// application receives, while it lives.
class EventWatch : public QObject {
public:
    EventWatch(QEvent::Type type, std::function<void(QObject*)> seen) : m_type(type), m_seen(std::move(seen))
    {
        // A filter on the application object sees an event before the object it is meant for does.
        // The callback therefore runs ahead of the receiver's own handling.
        qApp->installEventFilter(this);
    }
    ~EventWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen(object);
        // False lets the event go on to its receiver; true would swallow it, and a watched dialog
        // would miss its own show event.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QObject*)> m_seen;
};

// Our transcript XML of pages of 25 numbered lines.
std::string XmlTranscript(int32_t pages)
{
    // Layout and text are built side by side because the format keeps them apart: each Line in the
    // layout points by IDREF to a Span in the text. The span counter runs on across pages while
    // line numbers restart. The first line of the second page (p = 1, l = 0) gets page Number 2,
    // line Number 1 and Span26.
    std::string layout, spans;
    int span = 0;
    for (int32_t p = 0; p < pages; ++p) {
        layout += "<Page ID=\"Page" + std::to_string(p) + "\" Number=\"" + std::to_string(p + 1) + "\">\n";
        for (int32_t l = 0; l < 25; ++l) {
            layout += "<Line ID=\"" + CTXToXML::LineId(uint32_t(p), l) + "\" Number=\"" + std::to_string(l + 1) +
                      "\"><SpanRef IDREF=\"Span" + std::to_string(++span) + "\"/></Line>\n";
            // Uses the span number already advanced in the Line above, so the two always agree.
            spans += "<Span ID=\"Span" + std::to_string(span) + "\">Line " + std::to_string(l + 1) + "</Span>\n";
        }
        layout += "</Page>\n";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE Transcript SYSTEM \"trnx2001_02_12.dtd\">\n<Transcript>\n"
           "<Head><Title>Progress</Title></Head>\n<Body>\n<Layout>\n" +
           layout + "</Layout>\n<Text>\n" + spans + "</Text>\n</Body>\n</Transcript>\n";
}

// Under a wizard the XML converters show the installed dialog; its Cancel
// ends the conversion as cancelled, the wizard enabled again and the
// output as it was.
TEST(XmlConversionUI, ProgressAndItsCancel)
{
    qvtest::TempDir dir("qvxmlprogress-");
    qvtest::ScopedEnv xmlDir{"QUOVELLA_XML_DIR", QV_XML_DIR};
    const std::string source = dir.Path() + "/source.xml";
    const std::string output = dir.Path() + "/~txi.tmp";
    qvtest::WriteText(source, XmlTranscript(30));
    InstallXmlConversionUI();
    QWidget owner;
    owner.show();
    QWidget other;
    other.show();
    for (bool cancel : {false, true}) {
        // Another top-level window is active: only the wizard is disabled.
        other.activateWindow();
        ASSERT_TRUE(qvtest::WaitFor([&other] { return QApplication::activeWindow() == &other; }, 5000));
        // Written again in each round, because the first round succeeds and replaces the file. The
        // cancelled round then has a known content to find untouched.
        qvtest::WriteText(output, "before");
        bool seen = false;
        bool ownerDisabled = false;
        bool otherDisabled = false;
        std::string file;
        // The dialog as it is shown: the press of its Cancel button is seen
        // by the conversion's next update.
        EventWatch watch(QEvent::Show, [&](QObject* object) {
            auto* progress = qobject_cast<CImportProgress*>(object);
            if (progress == nullptr || seen)
                return;
            seen = true;
            ownerDisabled = !owner.isEnabled();
            otherDisabled = !other.isEnabled();
            EXPECT_EQ(progress->parentWidget(), &owner);
            file = progress->ControlText(CImportProgress::kIdFile);
            if (cancel)
progress->findChild<QPushButton*>("2")->click();
        });
        CTXAuxData aux;
        CTXAnnotationList notes;
        CXMLToPvxConverter converter(&aux, &notes);
        converter.SetWizard(&owner, 1);
        converter.SetSourceFile(source);
        converter.SetOutputFile(output);
        XErrClear();
        const bool ok = converter.Convert();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_FALSE(otherDisabled);
        EXPECT_TRUE(other.isEnabled());
        EXPECT_NE(file.find("source.xml"), std::string::npos) << file;
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_EQ(ok, !cancel);
        EXPECT_EQ(converter.WasCancelled(), cancel);
        if (cancel) {
            // Here the cancelled state stays readable as an error code, unlike the portable
            // transcript conversion, which leaves the code empty after Cancel.
            EXPECT_EQ(XErrGetCode(), "XERR_CANCELLED");
            EXPECT_EQ(qvtest::ReadText(output), "before");
        } else {
            EXPECT_EQ(converter.GetPageCount(), 30);
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<CImportProgress*>(w) != nullptr && w->isVisible());
    }
    // Without a wizard nothing is shown.
    {
        // No SetWizard call is made in this block, although the progress object is still
        // installed. The flag gathers over every show event, so a dialog that appeared only
        // briefly would still be noticed.
        bool shown = false;
        EventWatch watch(QEvent::Show, [&](QObject* object) {
            shown = shown || qobject_cast<CImportProgress*>(object) != nullptr;
        });
        CTXAuxData aux;
        CTXAnnotationList notes;
        CXMLToPvxConverter converter(&aux, &notes);
        converter.SetSourceFile(source);
        converter.SetOutputFile(output);
        EXPECT_TRUE(converter.Convert());
        EXPECT_FALSE(shown);
    }
    SetXmlConversionProgress(nullptr);
}

}  // namespace
