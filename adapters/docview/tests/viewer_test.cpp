// The viewer window through its C calls, as the program drives it: a small
// PDF with a link out, a link to a named destination and that destination,
// shown offscreen.
#include "kittest.h"

#include "docviewer/viewertechpages.h"
#include "adapters/docview/viewerkit.h"
#include "adapters/docview/viewerrecords.h"
#include "adapters/pdf/tests/pdffixture.h"
#include "testsupport/files.h"
#include "testsupport/pdfobjects.h"
#include "testsupport/qtevents.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// ------------------------------------------------------------ fixture PDF

using qvtest::PdfOfObjects;
using qvtest::PdfStreamObject;

// Each BT starts again from the page's origin, so the Td numbers are absolute: baselines stand
// 700, 684, 600 and 580 points above the bottom edge. The link rectangles in LinkedPdf() are laid
// around the last two, so moving a line here means moving its /Rect too.
const char kPage1[] =
    "BT /F1 12 Tf 72 700 Td (The quick brown fox) Tj ET\n"
    "BT /F1 12 Tf 72 684 Td (jumps over the lazy dog.) Tj ET\n"
    "BT /F1 12 Tf 72 600 Td (See the exhibit here.) Tj ET\n"
    "BT /F1 12 Tf 72 580 Td (Go to the second page.) Tj ET\n";
const char kPage2[] = "BT /F1 12 Tf 72 700 Td (Second page text.) Tj ET\n";

// Objects are numbered by their place in the list, from 1: the pages are 3 and 4, the font 5, the
// contents 6 and 7, the links 8 and 9. Putting an object in the middle shifts every later number,
// and the "n 0 R" references must follow.
std::string LinkedPdf()
{
    return PdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(Second) [4 0 R /XYZ 72 720 0]] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 6 0 R /Annots [8 0 R 9 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 7 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        PdfStreamObject(kPage1),
        PdfStreamObject(kPage2),
        "<< /Type /Annot /Subtype /Link /Rect [70 596 400 612] /Border [0 0 0] "
        "/A << /S /URI /URI (copywithreference:Exhibit12) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [70 576 400 592] /Border [0 0 0] /Dest (Second) >>",
    });
}

// ------------------------------------------------------------ the window

struct Note {
    uint32_t notification;
    uintptr_t wParam;
    // For kVnAnnotationEvent this number is a pointer. Tests read the copy in Parent::events and
    // not this value.
    intptr_t lParam;
};

// What the window's parent has been told. The fixture passes its address as the callback context,
// so it has to stay in place for as long as the window can call Notify().
struct Parent {
    std::vector<Note> notes;
    std::vector<SViewerAnnotationEvent> events;
    intptr_t commandAnswer = 0;
};

// Copies the event record while the call is running, because the tests look at it later, when the
// pointer in lParam may no longer hold. The answer matters for kVnCommandQuery, where the test
// chooses it; everything else gets 0.
intptr_t Notify(void* context, uint32_t notification, uintptr_t wParam, intptr_t lParam)
{
    auto* p = static_cast<Parent*>(context);
    p->notes.push_back({notification, wParam, lParam});
    if (notification == kVnAnnotationEvent)
        p->events.push_back(*reinterpret_cast<const SViewerAnnotationEvent*>(lParam));
    return notification == kVnCommandQuery ? p->commandAnswer : 0;
}

// Makes a message record with every field zero and its own size filled in. The size field has to
// be right, since a record that claims to be too short is refused with kKitBadParameter.
template <class Record>
Record Sized()
{
    Record r{};
    r.size = sizeof r;
    return r;
}

// The PDF files are written once for the whole suite, while each test gets its own window and its
// own Parent. Tests that add files to the shared directory therefore need names of their own.
class Viewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new qvtest::TempDir("qvsccvw-");
        s_pdf = s_dir->Path() + "/linked.pdf";
        qvtest::WriteText(s_pdf, LinkedPdf());
        s_other = s_dir->Path() + "/other.pdf";
        // One page of 300 by 300 points with a single line and no annotations, so that its text,
        // size and empty annotation list tell it apart from linked.pdf.
        qvtest::WriteText(s_other, PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << "
                                        "/F1 4 0 R >> >> /Contents 5 0 R >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                        PdfStreamObject("BT /F1 12 Tf 20 250 Td (Other file.) Tj ET")}));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // The size is set before any file is shown because the hit tests and the paging test depend on
    // what fits in the window. Settle() then lets the events of creation and resizing pass before
    // the test starts.
    void SetUp() override
    {
        ASSERT_EQ(SccVwCreateWindow("SCCVIEWER", nullptr, kSccVwStyleChild | kSccVwStyleVisible, Notify, &m_parent,
                                    &m_window),
                  kKitOk);
        Widget()->resize(800, 600);
        qvtest::Settle();
    }
    void TearDown() override { SccVwDestroyWindow(m_window); }

    QWidget* Widget() { return static_cast<QWidget*>(SccVwWidget(m_window)); }
    QWidget* Display() { return static_cast<QWidget*>(SccVwDisplayWidget(m_window)); }

    // The record's address travels as the integer lParam. Records carry both the question and the
    // answer, so callers read their results from the same object afterwards.
    template <class Record>
    intptr_t Send(uint32_t message, Record* record, uintptr_t wParam = 0)
    {
        return SccVwSendMessage(m_window, message, wParam, reinterpret_cast<intptr_t>(record));
    }
    intptr_t Send(uint32_t message) { return SccVwSendMessage(m_window, message, 0, 0); }

    // The return value is the outcome of loading. Notifications of the load are still waiting when
    // this returns, and a test that wants them must call Settle(). The path is lent for the length
    // of the call.
    intptr_t View(const std::string& path)
    {
        auto r = Sized<SViewerViewFile>();
        r.specType = kDASpecAnsiPath;
        r.spec = path.c_str();
        return Send(kVwViewFile, &r);
    }
    // Shows linked.pdf and drops the notifications of loading, so that a test can compare
    // Notified() with just what it caused itself. A failing ASSERT here leaves this helper, not
    // the test that called it.
    void ViewFixture()
    {
        ASSERT_EQ(View(s_pdf), kKitOk);
        qvtest::Settle();
        m_parent.notes.clear();
    }

    // Turns a text offset into the kit's own position, the form the other messages take. Failure
    // is recorded but the test goes on with whatever the record holds, so pass offsets from 1 up
    // to the document's end.
    SViewerPosition Position(uint32_t offset)
    {
        auto r = Sized<SViewerMapPosition>();
        r.option = kVwMapOffsetToPosition;
        r.offset = offset;
        EXPECT_EQ(Send(kVwMapPosition, &r), kKitOk) << offset;
        return r.position;
    }
    // The way back from a position to an offset. A caller that expects a refusal passes code and
    // checks it; without code any answer other than kKitOk fails the test.
    uint32_t Offset(const SViewerPosition& p, intptr_t* code = nullptr)
    {
        auto r = Sized<SViewerMapPosition>();
        r.option = kVwMapPositionToOffset;
        r.position = p;
        const intptr_t c = Send(kVwMapPosition, &r);
        if (code)
            *code = c;
        else
            EXPECT_EQ(c, kKitOk);
        return r.offset;
    }
    // Asks for a position of the given kind and returns its offset. Since offsets start at 1, the
    // result 0 can stand for both a refused message and a position marked as none; pass code to
    // tell the two apart.
    uint32_t Query(uint32_t kind, const SViewerPosition& from = {}, intptr_t* code = nullptr)
    {
        auto r = Sized<SViewerGetPosition>();
        r.kind = kind;
        r.from = from;
        const intptr_t c = Send(kVwGetPosition, &r);
        if (code)
            *code = c;
        return c == kKitOk && r.position.words[2] != kViewerPositionNone ? Offset(r.position) : 0;
    }
    // The end is exclusive: Text(1, 4) of linked.pdf is "The". The kit hands over the buffer,
    // which must be given back with free() after it has been copied; a null text is read as empty.
    std::string Text(uint32_t start, uint32_t end)
    {
        auto r = Sized<SViewerGetText>();
        r.format = 1;
        r.start = Position(start);
        r.end = Position(end);
        EXPECT_EQ(Send(kVwGetText, &r), kKitOk);
        std::string text = r.text ? r.text : "";
        std::free(r.text);
        return text;
    }
    // The offset where text stands in the document.
    uint32_t Find(const std::string& text)
    {
        // Reads the whole text each time, so offsets found this way belong to the file now shown.
        // The first match wins when the text occurs twice.
        const uint32_t end = Query(kVwPositionEnd);
        const std::string all = Text(1, end);
        const size_t at = all.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        // find() counts from 0 and offsets from 1. When nothing is found the sum wraps round to 0,
        // which is no offset, and the failure above has been recorded already.
        return static_cast<uint32_t>(at) + 1;
    }
    // One annotation as the tests compare it, with its positions already turned into offsets and
    // its data text copied out of the buffer.
    struct Found {
        int32_t data;
        uint32_t user, start, end;
        uint16_t kind;
        std::string text;
    };
    // Walks the annotations with one record that is both question and answer: the first call
    // carries kVwAnnotationFirst, later ones kVwAnnotationNext and the end of the annotation just
    // found. The limit of 100 ends a walk that would otherwise go round for ever, so that the test
    // fails instead of hanging.
    std::vector<Found> Annotations()
    {
        std::vector<Found> all;
        auto r = Sized<SViewerNextAnnotation>();
        r.flags = kVwAnnotationFirst;
        while (Send(kVwNextAnnotation, &r) == kKitOk && all.size() < 100) {
            Found f{r.data, r.user, Offset(r.start), Offset(r.end), 0, {}};
            // Cleared for every annotation, so text left by a longer one cannot show through.
            char buffer[kVwAnnotationDataSize] = {};
            auto d = Sized<SViewerAnnotationData>();
            d.data = r.data;
            d.user = r.user;
            d.bufferSize = sizeof buffer;
            d.buffer = buffer;
            EXPECT_EQ(Send(kVwAnnotationData, &d), kKitOk);
            f.kind = d.kind;
            f.text = buffer;
            all.push_back(f);
            r.flags = kVwAnnotationNext;
            r.reference = r.end;
        }
        return all;
    }
    // A point of the display over the character at offset (found through
    // the kit's own hit test).
    QPoint PointOver(uint32_t offset)
    {
        // Tries every second pixel, row by row from the top, and takes the first hit. The text
        // must be scrolled into view, or no point is found and the test fails with the point (0,
        // 0). Places that hit no character are passed over because the message then does not
        // answer kKitOk.
        for (int y = 0; y < Display()->height(); y += 2)
            for (int x = 0; x < Display()->width(); x += 2) {
                auto r = Sized<SViewerGetPosition>();
                r.kind = kVwPositionAtPoint;
                // For this kind the from field does not hold a position: its first two words are
                // the x and y of the point in the display.
                r.from.words[0] = static_cast<uint32_t>(x);
                r.from.words[1] = static_cast<uint32_t>(y);
                if (Send(kVwGetPosition, &r) == kKitOk && Offset(r.position) == offset)
                    return QPoint(x, y);
            }
        ADD_FAILURE() << "no point over offset " << offset;
        return {};
    }
    // Builds the event the way Qt reports it: button() is the button that changed, none for a
    // move, and buttons() is what is held after the event, none after a release. sendEvent()
    // delivers at once, so whatever is still missing afterwards has been queued by the viewer.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : button;
        QMouseEvent e(type, QPointF(at), QPointF(Display()->mapToGlobal(at)), changed, held, modifiers);
        QApplication::sendEvent(Display(), &e);
    }
    // The notification numbers in the order they came, without their parameters, for comparing a
    // whole sequence at once.
    std::vector<uint32_t> Notified() const
    {
        std::vector<uint32_t> n;
        for (const Note& note : m_parent.notes)
            n.push_back(note.notification);
        return n;
    }

    static qvtest::TempDir* s_dir;
    static std::string s_pdf;
    static std::string s_other;
    Parent m_parent;
    SccVwWindow* m_window = nullptr;
};

qvtest::TempDir* Viewer::s_dir = nullptr;
std::string Viewer::s_pdf;
std::string Viewer::s_other;

// ------------------------------------------------------------ tests

TEST(ViewerCreate, OnlyTheViewerClassIsMadeAndItsChildIsTheDisplay)
{
    SccVwWindow* window = nullptr;
    EXPECT_EQ(SccVwCreateWindow("SCCDISPLAY", nullptr, 0, nullptr, nullptr, &window), kKitBadParameter);
    EXPECT_EQ(window, nullptr);
    // The right class name is not enough: without a place for the handle the call is refused as
    // well.
    EXPECT_EQ(SccVwCreateWindow("SCCVIEWER", nullptr, 0, nullptr, nullptr, nullptr), kKitBadParameter);
    ASSERT_EQ(SccVwCreateWindow("SCCVIEWER", nullptr, 0, nullptr, nullptr, &window), kKitOk);
    auto* viewer = static_cast<QWidget*>(SccVwWidget(window));
    auto* display = static_cast<QWidget*>(SccVwDisplayWidget(window));
    ASSERT_TRUE(viewer && display);
    EXPECT_EQ(viewer->objectName(), "SCCVIEWER");
    EXPECT_EQ(display->objectName(), "SCCDISPLAY");
    EXPECT_TRUE(viewer->isAncestorOf(display));
    EXPECT_FALSE(viewer->isVisible());
    // A hidden child stays hidden when its parent shows; a visible one shows with it.
    QWidget parent;
    SccVwWindow* hidden = nullptr;
    SccVwWindow* shown = nullptr;
    ASSERT_EQ(SccVwCreateWindow("SCCVIEWER", &parent, kSccVwStyleChild, nullptr, nullptr, &hidden), kKitOk);
    ASSERT_EQ(SccVwCreateWindow("SCCVIEWER", &parent, kSccVwStyleChild | kSccVwStyleVisible, nullptr, nullptr, &shown),
              kKitOk);
    parent.show();
    EXPECT_FALSE(static_cast<QWidget*>(SccVwWidget(hidden))->isVisible());
    EXPECT_TRUE(static_cast<QWidget*>(SccVwWidget(shown))->isVisible());
    EXPECT_EQ(static_cast<QWidget*>(SccVwWidget(shown))->parentWidget(), &parent);
    SccVwDestroyWindow(hidden);
    // A window whose parent went first answers nothing more, and goes quietly.
    {
        // The inner scope ends the parent's life first. Qt deletes child widgets with their
        // parent, so the viewer's widget goes while the handle is still held.
        QWidget gone;
        SccVwWindow* orphan = nullptr;
        ASSERT_EQ(SccVwCreateWindow("SCCVIEWER", &gone, kSccVwStyleChild, nullptr, nullptr, &orphan), kKitOk);
        SccVwDestroyWindow(shown);
        // Carries the handle out of the scope, so it can be used after its parent is gone. It
        // still has to be destroyed in the end, although its widget no longer exists.
        shown = orphan;
    }
    EXPECT_EQ(SccVwWidget(shown), nullptr);
    EXPECT_EQ(SccVwSendMessage(shown, kVwCloseFile, 0, 0), kKitBadParameter);
    SccVwDestroyWindow(shown);
    // With no file every message that needs one says so.
    auto info = Sized<SViewerFileInformation>();
    EXPECT_EQ(SccVwSendMessage(window, kVwFileInformation, 0, reinterpret_cast<intptr_t>(&info)), kKitNoFile);
    // The window holds no file here either, yet the answer is kKitUnsupportedFeature and not
    // kKitNoFile.
    EXPECT_EQ(SccVwSendMessage(window, 0x7FF, 0, 0), kKitUnsupportedFeature);
    SccVwDestroyWindow(window);
}

TEST_F(Viewer, ShowingAFileAnswersFirstThenReportsTheLoadingInOrder)
{
    ASSERT_EQ(View(s_pdf), kKitOk);
    EXPECT_TRUE(m_parent.notes.empty()) << "nothing is sent inside the message";
    qvtest::Settle();
    const uint32_t end = Query(kVwPositionEnd);
    const std::vector<uint32_t> expected{kVnFileLoading, kVnDocumentReady, kVnFileLoading, kVnDisplay,
                                         kVnDisplayRangeChanged};
    // An ASSERT, because the lines below index into the list. kVnFileLoading comes twice, and its
    // lParam tells the two apart: the first carries the end offset of the text, the second
    // kVnFileLoadingComplete.
    ASSERT_EQ(Notified(), expected);
    EXPECT_EQ(m_parent.notes[0].lParam, static_cast<intptr_t>(end));
    EXPECT_EQ(m_parent.notes[2].lParam, kVnFileLoadingComplete);

    // The display is announced the first time only.
    m_parent.notes.clear();
    ASSERT_EQ(Send(kVwCloseFile), kKitOk);
    ASSERT_EQ(View(s_pdf), kKitOk);
    qvtest::Settle();
    EXPECT_EQ(Notified(), (std::vector<uint32_t>{kVnFileLoading, kVnDocumentReady, kVnFileLoading,
                                                 kVnDisplayRangeChanged}));

    // Notifications of a file closed before they arrive are dropped.
    m_parent.notes.clear();
    // The file is closed before the event queue runs, so its notifications are still waiting at
    // that moment. None of them may reach the parent, who would take them for a file that is still
    // open.
    ASSERT_EQ(View(s_other), kKitOk);
    ASSERT_EQ(Send(kVwCloseFile), kKitOk);
    qvtest::Settle();
    EXPECT_TRUE(m_parent.notes.empty());
}

TEST_F(Viewer, AFileThatCannotBeShownIsTheAnswerItself)
{
    qvtest::TempDir dir("qvsccvw-fail-");
    const std::string rtf = dir.Path() + "/letter.rtf";
    qvtest::WriteText(rtf, "{\\rtf1\\ansi A letter.\\par}\n");
    const std::string binary = dir.Path() + "/noise.bin";
    // The length is given because the bytes include a zero, at which a plain C string would end
    // after five.
    qvtest::WriteText(binary, std::string("\x01\x02\x03\xff\xfe\x00\x10\x80\x7f\x05", 10));
    // The RTF file needs the office program, so its answers depend on how the fake one behaves: it
    // fails, or it hangs. For the other two files the program is left as it was, since their
    // errors do not come from a conversion.
    struct Case {
        const char* office;  // the stand-in's body, or null
        std::string path;
        uint32_t code;
    } cases[] = {
        {"exit 1", rtf, kKitFilterLoadFailed},
        {"sleep 30 & wait", rtf, kKitTimedOut},
        {nullptr, binary, kKitFormatNotSupported},
        {nullptr, dir.Path() + "/missing.pdf", kKitFileOpenFailed},
    };
    // Short enough for the hanging program to be given up quickly; with the usual limit the 30
    // seconds of sleep would pass first, and no timeout would be seen.
    docview::SetConversionTimeLimit(std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        if (c.office)
            docview::SetOfficeProgram(kittest::FakeOffice(dir, c.office));
        EXPECT_EQ(View(c.path), c.code) << c.path << " " << (c.office ? c.office : "");
        qvtest::Settle();
        // A failed load is told by the return value alone: no notification follows, and the window
        // holds no file afterwards.
        EXPECT_TRUE(m_parent.notes.empty());
        auto info = Sized<SViewerFileInformation>();
        EXPECT_EQ(Send(kVwFileInformation, &info), kKitNoFile);
    }
    // The program and the time limit belong to the process and not to the window, so they must be
    // put back or later tests would run with them. The loop uses EXPECT, so a failing case still
    // comes this way.
    docview::SetOfficeProgram("soffice");
    docview::SetConversionTimeLimit(std::chrono::minutes(2));
}

TEST_F(Viewer, TheCharacterSetOptionReachesTheConversion)
{
    qvtest::TempDir dir("qvsccvw-text-");
    const std::string text = dir.Path() + "/note.txt";
    qvtest::WriteText(text, "Plain words.\n");
    // The fake office program answers every conversion with a copy of other.pdf and leaves its
    // arguments in args.txt, one to a line. That is how the test sees the chosen filter without a
    // real office program.
    docview::SetOfficeProgram(kittest::FakeOffice(dir, kittest::CopyPdf(s_other)));
    struct Case {
        uint32_t value;
        const char* filter;
    } cases[] = {
        {kDACharSetWindows1252, "--infilter=Text (encoded):MS_1252,CRLF,,,"},
        {kDACharSetGuess, "--infilter=Text (encoded):UTF8,CRLF,,,"},
    };
    // Both rounds view the same file and differ in the option alone. The option is set before the
    // file is viewed, as the conversion takes place during the viewing; a result kept from the
    // first round would leave the old filter in args.txt.
    for (const Case& c : cases) {
        auto option = Sized<SViewerSetOption>();
        option.optionId = kVwOptionInputCharSet;
        option.flags = kViewerOptionForFile;
        option.value = c.value;
        ASSERT_EQ(Send(kVwSetOption, &option), kKitOk);
        ASSERT_EQ(View(text), kKitOk) << c.value;
        const auto args = kittest::Lines(dir.Path() + "/args.txt");
        EXPECT_NE(std::find(args.begin(), args.end(), c.filter), args.end()) << c.value;
        EXPECT_EQ(Text(1, 6), "Other");  // the stand-in's PDF
    }
    docview::SetOfficeProgram("soffice");
}

TEST_F(Viewer, FileAndPageInformation)
{
    ViewFixture();
    auto info = Sized<SViewerFileInformation>();
    ASSERT_EQ(Send(kVwFileInformation, &info), kKitOk);
    // The expected number and name come from the kit's own table, so this test does not need
    // changing when the table does.
    const docview::FileKind* pdf = docview::KindOfMime("application/pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(info.typeNumber, pdf->typeNumber);
    EXPECT_STREQ(info.displayName, pdf->name);
    EXPECT_STREQ(info.formatName, "application/pdf");
    EXPECT_EQ(info.path, s_pdf);

    // Pages count from 0, so 2 is past the end of this file. The size is the points times
    // unitsPerInch / 72: 612 x 1440 / 72 = 12240, and at 72 the points come back unchanged. Zero
    // units per inch is refused.
    struct Case {
        uint32_t page, unitsPerInch;
        intptr_t code;
        int32_t width, height;
    } cases[] = {
        {0, 1440, kKitOk, 12240, 15840},  // twips: points x 20
        {1, 1440, kKitOk, 11900, 16840},
        {1, 72, kKitOk, 595, 842},
        {2, 1440, kKitNoSuchPage, 0, 0},
        {0, 0, kKitBadParameter, 0, 0},
    };
    for (const Case& c : cases) {
        auto r = Sized<SViewerPageInformation>();
        r.page = c.page;
        r.unitsPerInch = c.unitsPerInch;
        EXPECT_EQ(Send(kVwPageInformation, &r), c.code) << c.page;
        if (c.code == kKitOk) {
            EXPECT_EQ(r.width, c.width) << c.page;
            EXPECT_EQ(r.height, c.height) << c.page;
        }
    }
    auto r = Sized<SViewerPageInformation>();
    r.size = 20;  // a record too short for its message
    EXPECT_EQ(Send(kVwPageInformation, &r), kKitBadParameter);
}

TEST_F(Viewer, AHugePageIsShownWithinBounds)
{
    // The largest page a PDF may have, shown at its natural size, would be a
    // picture of 19,200 pixels square: the display draws it smaller.
    const std::string huge = s_dir->Path() + "/huge.pdf";
    qvtest::WriteText(huge, PdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Resources << /Font << "
                                 "/F1 4 0 R >> >> /Contents 5 0 R >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                 PdfStreamObject("BT /F1 400 Tf 100 14000 Td (Huge) Tj ET")}));
    ASSERT_EQ(View(huge), kKitOk);
    qvtest::Settle();
    const QImage shown = Widget()->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // The word stands at the top left, in black on the page.
    int dark = 0;
    // Counts pixels that are nearly black. Letters of 400 points leave well over a thousand of
    // them even when the page is drawn smaller, while an empty page would leave next to none.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 60;
    EXPECT_GT(dark, 1000);
    EXPECT_EQ(Text(1, Query(kVwPositionEnd)), "Huge\n");
    // Drawn whole it would take over a gigabyte.
    struct rusage usage {};
    // ru_maxrss is the highest memory use of the whole process so far, in kilobytes on Linux, so
    // tests that ran earlier count too. The limit is 600 MB; a picture of 19,200 by 19,200 pixels
    // at four bytes each would take about 1.47 GB.
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 600L * 1024) << "kilobytes at the most";
}

TEST_F(Viewer, APictureIsAPageWithoutText)
{
    if (!qvtest::ToolAvailable("mutool"))
        GTEST_SKIP() << "mutool not installed";
    const std::string png = s_dir->Path() + "/picture.png";
    // At 72 dpi a point becomes a pixel, so the page of 300 by 300 points gives a picture of 300
    // by 300 pixels, the size expected below.
    ASSERT_TRUE(qvtest::RunTool({"mutool", "draw", "-r", "72", "-o", png, s_other, "1"}));
    ASSERT_EQ(View(png), kKitOk);
    auto info = Sized<SViewerFileInformation>();
    ASSERT_EQ(Send(kVwFileInformation, &info), kKitOk);
    EXPECT_STREQ(info.formatName, "image/png");
    // The end is the same as the start, offset 1: the text is empty, but both positions still
    // exist.
    EXPECT_EQ(Query(kVwPositionEnd), 1u);
    auto page = Sized<SViewerPageInformation>();
    page.unitsPerInch = 72;
    ASSERT_EQ(Send(kVwPageInformation, &page), kKitOk);
    EXPECT_EQ(page.width, 300);
    EXPECT_EQ(page.height, 300);
    // Drawn as it is: the picture's one line of text is there, dark on white.
    std::vector<uint8_t> bits(static_cast<size_t>(300 * 3) * 300);
    // Three bytes a pixel make rows of 900 bytes, which is a multiple of four already, so the rows
    // need no padding.
    SViewerDrawTarget target{300, 300, 900, 0, bits.data()};
    auto draw = Sized<SViewerDrawPage>();
    draw.outputWidth = draw.outputHeight = 300;
    draw.target = &target;
    // kKitAtLastPage is a success: the page has been drawn and no other follows.
    EXPECT_EQ(Send(kVwDrawPage, &draw), kKitAtLastPage);
    EXPECT_GT(std::count_if(bits.begin(), bits.end(), [](uint8_t b) { return b < 60; }), 100);
    // The buffer starts as zeros, which count as dark, so this is the check that proves something
    // was drawn: more than 200,000 of the 270,000 bytes must have turned white.
    EXPECT_GT(std::count(bits.begin(), bits.end(), uint8_t{255}), 200000);
}

TEST_F(Viewer, PositionsMapToTheOffsetsOfBothExports)
{
    ViewFixture();
    EXPECT_EQ(Query(kVwPositionStart), 1u);
    const uint32_t end = Query(kVwPositionEnd);

    // The exports of the same file, read by the program's readers.
    DAHandle doc = kittest::Open(s_pdf);
    ASSERT_TRUE(doc);
    const std::string pageXml = s_dir->Path() + "/pages.xml", wordXml = s_dir->Path() + "/words.xml";
    ASSERT_EQ(kittest::Export(doc, kEXFormatPageXml, pageXml), kKitOk);
    ASSERT_EQ(kittest::Export(doc, kEXFormatWordOffsetXml, wordXml), kKitOk);
    std::shared_ptr<const docview::TextStream> stream;
    ASSERT_EQ(docview::DocumentText(doc, &stream), kKitOk);
    // The viewer and the exports must agree on the length of the text before single offsets can be
    // compared.
    EXPECT_EQ(end, stream->EndOffset());

    CViewerTechPages pages;
    pages.LoadPageXml(pageXml);
    ASSERT_EQ(pages.GetPageCount(), 2u);
    for (uint32_t ordinal = 1; ordinal <= 2; ++ordinal) {
        // Both offsets are inclusive here, while Text() takes an exclusive end; hence last + 1 in
        // the call and last - first + 1 as the length.
        const uint32_t first = pages.GetPageStartOffset(ordinal), last = pages.GetPageEndOffset(ordinal);
        EXPECT_EQ(Offset(Position(first)), first);
        EXPECT_EQ(Offset(Position(last)), last);
        EXPECT_EQ(Text(first, last + 1), stream->text.substr(first - 1, last - first + 1)) << ordinal;
    }
    // Every paragraph of the word-offset XML stands at its offset.
    const std::string words = qvtest::ReadText(wordXml);
    // Takes the text as it stands in the XML, without turning entities back. That works because
    // linked.pdf has no markup characters in its text; adding an ampersand to the fixture would
    // break the comparison.
    const std::regex paragraph("<p offset=\"([0-9]+)\"><r hidden=\"off\">([^<]*)</r>");
    size_t count = 0;
    for (auto it = std::sregex_iterator(words.begin(), words.end(), paragraph); it != std::sregex_iterator(); ++it) {
        const auto offset = static_cast<uint32_t>(std::stoul((*it)[1]));
        const std::string text = (*it)[2];
        EXPECT_EQ(Offset(Position(offset)), offset);
        EXPECT_EQ(Text(offset, offset + static_cast<uint32_t>(text.size())), text) << offset;
        ++count;
    }
    // Makes sure the loop saw every line. Without it, an expression that matched nothing would
    // pass.
    EXPECT_EQ(count, stream->lines.size());
    DACloseDocument(doc);

    // Offsets outside the text and positions of another file are refused.
    auto r = Sized<SViewerMapPosition>();
    r.option = kVwMapOffsetToPosition;
    // The end itself is a valid offset, being the position after the last character. The first
    // ones outside are 0 and end + 1.
    for (const uint32_t outside : {0u, end + 1}) {
        r.offset = outside;
        EXPECT_EQ(Send(kVwMapPosition, &r), kKitBadParameter) << outside;
    }
    // The same file is viewed again, and still the position taken before is refused: it belongs to
    // one viewing, not to a path. Code that keeps positions must drop them whenever a file is
    // shown.
    const SViewerPosition old = Position(3);
    ASSERT_EQ(View(s_pdf), kKitOk);
    intptr_t code = 0;
    Offset(old, &code);
    EXPECT_EQ(code, kKitBadParameter);
}

TEST_F(Viewer, WordsSelectionComparisonAndCopy)
{
    ViewFixture();
    const uint32_t quick = Find("quick");
    // "The quick" puts the q at offset 5, so the word runs from 5 to 10 with the end exclusive.
    // Offset 8 lies inside it, and offset 4 is the blank before it, which gives 5 and 10 as well.
    struct Case {
        uint32_t from, start, end;
    } cases[] = {
        {quick, quick, quick + 5},      // at the word's start
        {quick + 3, quick, quick + 5},  // inside it
        {quick - 1, quick, quick + 5},  // on the blank before: the word after
        {1, 1, 4},                      // the document's first word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Query(kVwPositionWordStart, Position(c.from)), c.start) << c.from;
        EXPECT_EQ(Query(kVwPositionWordEnd, Position(c.from)), c.end) << c.from;
    }

    // The answer is a sign, not a distance: negative when a comes before b, positive after it,
    // zero when they are equal.
    auto cmp = Sized<SViewerComparePositions>();
    cmp.a = Position(quick);
    cmp.b = Position(quick + 5);
    EXPECT_LT(Send(kVwComparePositions, &cmp), 0);
    std::swap(cmp.a, cmp.b);
    EXPECT_GT(Send(kVwComparePositions, &cmp), 0);
    cmp.b = cmp.a;
    EXPECT_EQ(Send(kVwComparePositions, &cmp), 0);

    // The selection change of the message itself comes during it.
    auto sel = Sized<SViewerSetSelection>();
    // Selects backwards, with the anchor behind the end. The direction is kept, as the two queries
    // below show, while the copied text still reads forwards.
    sel.anchor = Position(quick + 5);
    sel.end = Position(quick);
    ASSERT_EQ(Send(kVwSetSelection, &sel), kKitOk);
    EXPECT_EQ(Notified(), std::vector<uint32_t>{kVnSelectionChanged});
    EXPECT_EQ(Query(kVwPositionSelectionAnchor), quick + 5);
    EXPECT_EQ(Query(kVwPositionSelectionEnd), quick);
    // Emptied first, so that the word cannot be there from something copied earlier.
    QApplication::clipboard()->clear();
    ASSERT_EQ(Send(kVwCopy), kKitOk);
    EXPECT_EQ(QApplication::clipboard()->text(), "quick");
}

TEST_F(Viewer, DrawnPagesMatchMutoolAndShowTheHighlights)
{
    if (!qvtest::ToolAvailable("mutool"))
        GTEST_SKIP() << "mutool not installed";
    ViewFixture();
    // Draws one page into a bitmap and returns it turned into the form the comparison needs. The
    // kit's answer goes out through code, because the callers expect different ones for the last
    // page and past it.
    auto draw = [this](uint32_t page, int width, int height, std::vector<uint8_t>* bits, intptr_t* code) {
        SViewerDrawTarget target{};
        target.width = width;
        target.height = height;
        // Rows are padded to a multiple of four bytes: 2550 pixels take 7650 bytes and get a
        // stride of 7652.
        target.stride = (width * 3 + 3) & ~3;
        bits->assign(static_cast<size_t>(target.stride) * height, 0);
        target.bits = bits->data();
        auto r = Sized<SViewerDrawPage>();
        r.page = page;
        r.format = 10;
        r.unitsPerInch = 1440;
        r.outputWidth = width;
        r.outputHeight = height;
        r.target = &target;
        *code = Send(kVwDrawPage, &r);
        // As an RGB image from the top.
        qvtest::RgbImage image;
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The bitmap starts with the bottom row and stores blue, green, red. Row y from
                // the top is therefore row height - 1 - y in memory, and the first and third bytes
                // change places.
                const uint8_t* p = bits->data() + static_cast<size_t>(height - 1 - y) * target.stride + x * 3;
                uint8_t* q = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
        return image;
    };
    std::vector<uint8_t> bits;
    intptr_t code = -1;
    // The draws below stand between this message and kVwEndPageDraw at the end of the test.
    ASSERT_EQ(Send(kVwBeginPageDraw), kKitOk);
    // 12240 x 15840 twips at 300 dpi, as the window sizes its bitmap.
    const qvtest::RgbImage ours = draw(0, 2550, 3300, &bits, &code);
    EXPECT_EQ(code, kKitOk);
    // Mutool counts pages from 1 and the viewer from 0, so page 1 here is the page drawn above.
    const auto theirs = qvtest::MutoolDraw300(*s_dir, s_pdf, 1);
    ASSERT_TRUE(theirs);
    // Allows half a percent of difference; an exact match is not asked for.
    EXPECT_LT(qvtest::ShareDiffering(ours, *theirs), 0.005);
    // The last page is drawn and said to be the last; past it there is none.
    draw(1, 100, 100, &bits, &code);
    EXPECT_EQ(code, kKitAtLastPage);
    draw(2, 100, 100, &bits, &code);
    EXPECT_EQ(code, kKitNoSuchPage);

    // A red highlight over "quick", at 72 dpi (a point a pixel).
    auto style = Sized<SViewerAnnotationStyle>();
    style.styleId = 1;
    // As the program highlights: the text in black, the paper filled.
    style.flags = kVwStyleText | kVwStyleFill;
    style.textColour = 0;
    // The lowest byte is red, so this value is pure red, which is what redIn() counts.
    style.fillColour = 0x000000FF;
    ASSERT_EQ(Send(kVwAnnotationStyle, &style), kKitOk);
    const uint32_t quick = Find("quick");
    auto add = Sized<SViewerAddAnnotation>();
    add.data = 7;
    add.start = Position(quick);
    add.end = Position(quick + 5);
    add.display = 15;
    // The annotation names its style by the id registered above, and the flag goes with that id.
    // The style has to be sent first.
    add.style = 1 | kVwStyleIdFlag;
    ASSERT_EQ(Send(kVwAddAnnotation, &add, 1), kKitOk);
    auto redIn = [](const qvtest::RgbImage& image, int x0, int y0, int x1, int y1) {
        int red = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = image.At(x, y);
                // The narrow limits count the pure fill and leave out the black letters and the
                // paler mixtures at their edges.
                red += p[0] > 200 && p[1] < 60 && p[2] < 60;
            }
        return red;
    };
    qvtest::RgbImage marked = draw(0, 612, 792, &bits, &code);
    // "The quick" starts at 72 pt on the line whose baseline is 92 pt down.
    EXPECT_GT(redIn(marked, 90, 80, 140, 96), 100);
    // The next line has its baseline at 792 - 684 = 108, so no red below row 100 shows that the
    // highlight stays on its own line.
    EXPECT_EQ(redIn(marked, 0, 100, 612, 792), 0);
    ASSERT_EQ(Send(kVwRemoveAllAnnotations), kKitOk);
    marked = draw(0, 612, 792, &bits, &code);
    EXPECT_EQ(redIn(marked, 0, 0, 612, 792), 0);
    ASSERT_EQ(Send(kVwEndPageDraw), kKitOk);
}

TEST_F(Viewer, TheDocumentsLinksAndDestinationsAreAnnotations)
{
    ViewFixture();
    const uint32_t second = Find("Second page");
    auto all = Annotations();
    const Found* out = nullptr;
    const Found* inside = nullptr;
    for (const Found& f : all) {
        EXPECT_LT(f.data, 0) << f.text;  // the document's own
        if (f.kind == kVwAnnotationKindLink && f.text == "copywithreference:Exhibit12")
            out = &f;
        // The backslash is escaped, so the prefix is three characters long: a hash, a backslash
        // and an l. The name of the destination follows at once, which is why substr(3) below
        // yields "Second".
        if (f.kind == kVwAnnotationKindLink && f.text.rfind("#\\l", 0) == 0)
            inside = &f;
    }
    ASSERT_TRUE(out && inside);
    // Copied now because out and inside point into all. The vector is assigned anew further down,
    // after which neither pointer may be used.
    const int32_t outData = out->data;
    // The link is known to the PDF as a rectangle; the kit reports it as the text inside, here the
    // line with its baseline at 600 between the edges 596 and 612.
    EXPECT_EQ(Text(out->start, out->end), "See the exhibit here.");
    // The inside link names the destination it goes to, an anchor that
    // stands on the second page.
    const std::string name = inside->text.substr(3);
    EXPECT_EQ(name, "Second");
    bool anchored = false;
    // The destination lies at 720 points on page 2, just above the line at 700, so its anchor is
    // expected on the first character of that line.
    for (const Found& f : all)
        anchored = anchored || (f.kind == kVwAnnotationKindAnchor && f.text == name && f.start == second);
    EXPECT_TRUE(anchored) << name;

    // Highlights join the walk in the order of their start; removing them
    // leaves the document's own.
    const uint32_t quick = Find("quick");
    // The later highlight is added first on purpose: data 3 starts at "quick" and data 4 at offset
    // 1. The walk must give 4 before 3, so the order comes from the start and not from the time of
    // adding.
    for (const auto& [data, start] : {std::pair{3, quick}, std::pair{4, 1u}}) {
        auto add = Sized<SViewerAddAnnotation>();
        add.data = data;
        add.user = 9;
        add.start = Position(start);
        add.end = Position(start + 3);
        ASSERT_EQ(Send(kVwAddAnnotation, &add, 1), kKitOk);
    }
    all = Annotations();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0].data, 4);
    EXPECT_EQ(all[1].data, 3);
    EXPECT_EQ(all[1].user, 9u);
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].start, all[i].start);
    // The caller's data values are not negative.
    auto bad = Sized<SViewerAddAnnotation>();
    bad.data = -5;
    bad.start = Position(1);
    bad.end = Position(2);
    EXPECT_EQ(Send(kVwAddAnnotation, &bad, 1), kKitBadParameter);
    ASSERT_EQ(Send(kVwRemoveAllAnnotations), kKitOk);
    // Only the two highlights go; the links and anchors of the document cannot be removed this
    // way.
    EXPECT_EQ(Annotations().size(), all.size() - 2);

    // Annotation data fits the buffer given.
    char small[8];
    auto d = Sized<SViewerAnnotationData>();
    d.data = outData;
    d.bufferSize = sizeof small;
    d.buffer = small;
    ASSERT_EQ(Send(kVwAnnotationData, &d), kKitOk);
    // Eight bytes hold seven characters and the closing zero. Text that is too long is cut, and
    // the answer is still kKitOk.
    EXPECT_STREQ(small, "copywit");
    d.data = 12345;
    EXPECT_EQ(Send(kVwAnnotationData, &d), kKitNoneFound);

    // A second file without closing the first: nothing of the first stays.
    auto add = Sized<SViewerAddAnnotation>();
    add.data = 1;
    add.start = Position(1);
    add.end = Position(3);
    ASSERT_EQ(Send(kVwAddAnnotation, &add, 1), kKitOk);
    ASSERT_EQ(View(s_other), kKitOk);
    // other.pdf has no annotations of its own, so one found here could have come only from the
    // first file.
    EXPECT_TRUE(Annotations().empty());
}

TEST_F(Viewer, AClickOnALinkIsAnAnnotationEvent)
{
    ViewFixture();
    const uint32_t exhibit = Find("exhibit");
    // Zero serves as "not found", because the document's own annotations carry negative values.
    int32_t data = 0;
    for (const Found& f : Annotations())
        if (f.text == "copywithreference:Exhibit12")
            data = f.data;
    ASSERT_NE(data, 0);
    const QPoint at = PointOver(exhibit);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // It takes press and release at the same point to make the click. The event is queued, so it
    // reaches the parent after Settle(), when the mouse handling is over.
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    EXPECT_TRUE(m_parent.events.empty()) << "queued, not sent inside the click";
    qvtest::Settle();
    ASSERT_EQ(m_parent.events.size(), 1u);
    EXPECT_EQ(m_parent.events[0].size, sizeof(SViewerAnnotationEvent));
    EXPECT_EQ(m_parent.events[0].event, kVwAnnotationEventClick);
    EXPECT_EQ(m_parent.events[0].data, data);

    // With annotation events off the click is a click only.
    m_parent.events.clear();
    auto option = Sized<SViewerSetOption>();
    option.optionId = kVwOptionAnnotationEvents;
    // The option acts on the file already shown: the same click at the same point now brings no
    // event.
    option.flags = kViewerOptionForFile;
    option.value = 0;
    ASSERT_EQ(Send(kVwSetOption, &option), kKitOk);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton);
    qvtest::Settle();
    EXPECT_TRUE(m_parent.events.empty());
}

TEST_F(Viewer, TheMouseSelectsAndTheRightButtonIsReported)
{
    ViewFixture();
    const uint32_t quick = Find("quick"), brown = Find("brown");
    // brown + 4 is the last letter of the word, so the drag covers "quick brown" within a single
    // line.
    const QPoint a = PointOver(quick), b = PointOver(brown + 4);
    // Press and drag: one change, reported after the release.
    Mouse(QEvent::MouseButtonPress, a, Qt::LeftButton);
    Mouse(QEvent::MouseMove, b, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton);
    qvtest::Settle();
    // The press and the move change the selection too, but the parent hears of it once.
    EXPECT_EQ(Notified(), std::vector<uint32_t>{kVnSelectionChanged});
    EXPECT_EQ(Query(kVwPositionSelectionAnchor), quick);
    // The character under the point counts by its half the point is on.
    const uint32_t selected = Query(kVwPositionSelectionEnd);
    EXPECT_TRUE(selected == brown + 4 || selected == brown + 5) << selected;

    // Shift extends from the same anchor; a double click takes a word.
    Mouse(QEvent::MouseButtonPress, PointOver(quick + 10), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, PointOver(quick + 10), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Query(kVwPositionSelectionAnchor), quick);
    const QPoint fox = PointOver(Find("fox") + 1);
    // The sequence Qt sends for a double click: press, release, double click, release. The plain
    // click first makes its own selection, which the double click then replaces with the word.
    Mouse(QEvent::MouseButtonPress, fox, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, fox, Qt::LeftButton);
    Mouse(QEvent::MouseButtonDblClick, fox, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, fox, Qt::LeftButton);
    EXPECT_EQ(Text(Query(kVwPositionSelectionAnchor), Query(kVwPositionSelectionEnd)), "fox");

    // The right button leaves the selection and reports its point.
    qvtest::Settle();
    m_parent.notes.clear();
    Mouse(QEvent::MouseButtonPress, a, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, a, Qt::RightButton);
    qvtest::Settle();
    ASSERT_EQ(Notified(), std::vector<uint32_t>{kVnRightButton});
    // The point is packed into lParam: x in the lower 16 bits, y in the next 16, both measured in
    // the display.
    EXPECT_EQ(m_parent.notes[0].lParam & 0xFFFF, a.x());
    EXPECT_EQ((m_parent.notes[0].lParam >> 16) & 0xFFFF, a.y());
    EXPECT_EQ(Text(Query(kVwPositionSelectionAnchor), Query(kVwPositionSelectionEnd)), "fox");
}

TEST_F(Viewer, PagingMovesTheDisplayedRange)
{
    ViewFixture();
    EXPECT_EQ(Query(kVwPositionFirstDisplayed), 1u);
    const uint32_t second = Find("Second page");
    // At its natural size the first page is 792 x 96 / 72 = 1056 pixels high and the window 600,
    // so the second page cannot be in view yet.
    EXPECT_LT(Query(kVwPositionLastDisplayed), second) << "the first page fills the window";

    auto go = Sized<SViewerGoToPosition>();
    go.mode = kVwGoToModeTop;
    go.position = Position(second);
    ASSERT_EQ(Send(kVwGoToPosition, &go), kKitOk);
    qvtest::Settle();
    EXPECT_EQ(Query(kVwPositionFirstDisplayed), second);
    EXPECT_EQ(Notified(), std::vector<uint32_t>{kVnDisplayRangeChanged});

    // The query that follows is right without Settle(): the display has moved by the time the
    // message returns, and just the notification is queued.
    ASSERT_EQ(SccVwSendMessage(m_window, kVwGoToTop, 1, 0), kKitOk);
    EXPECT_EQ(Query(kVwPositionFirstDisplayed), 1u);
    auto* bar = static_cast<QAbstractScrollArea*>(Widget())->verticalScrollBar();
    const int before = bar->value();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // Keys go to the viewer widget itself, unlike mouse events, which Mouse() sends to the display
    // inside it.
    QApplication::sendEvent(Widget(), &down);
    EXPECT_GT(bar->value(), before);

    // Fitting the width draws the pages larger than their natural size.
    auto fit = Sized<SViewerSetOption>();
    fit.optionId = kVwOptionFit;
    fit.flags = kViewerOptionNow;
    fit.value = kVwFitWidth;
    ASSERT_EQ(Send(kVwSetOption, &fit), kKitOk);
    // A value that is no way of fitting is refused instead of being taken for a near one.
    fit.value = 3;
    EXPECT_EQ(Send(kVwSetOption, &fit), kKitBadParameter);
}

TEST_F(Viewer, CopyAndSelectAllKeysAskTheParentFirst)
{
    ViewFixture();
    auto sel = Sized<SViewerSetSelection>();
    sel.anchor = Position(1);
    sel.end = Position(4);
    ASSERT_EQ(Send(kVwSetSelection, &sel), kKitOk);
    // An answer of 1 means the parent has dealt with the command, so the viewer leaves the
    // clipboard alone. With 0 the viewer copies by itself, and offsets 1 to 4 give "The".
    struct Case {
        intptr_t answer;
        QString clipboard;
    } cases[] = {{1, "before"}, {0, "The"}};
    for (const Case& c : cases) {
        m_parent.notes.clear();
        m_parent.commandAnswer = c.answer;
        // Set again in every round, so the clipboard shows what this key press did and not the one
        // before.
        QApplication::clipboard()->setText("before");
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(Widget(), &copy);
        ASSERT_FALSE(m_parent.notes.empty());
        EXPECT_EQ(m_parent.notes[0].notification, kVnCommandQuery);
        EXPECT_EQ(m_parent.notes[0].lParam, static_cast<intptr_t>(kVwCommandCopy));
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << c.answer;
    }
    // Back to 0, so that the viewer carries out Ctrl+A itself whatever the last case left behind.
    m_parent.commandAnswer = 0;
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(Widget(), &all);
    EXPECT_EQ(Query(kVwPositionSelectionAnchor), 1u);
    // Select all runs from offset 1 to the end position, which lies after the last character, so
    // the final line break is selected too.
    EXPECT_EQ(Query(kVwPositionSelectionEnd), Query(kVwPositionEnd));
}

}  // namespace
