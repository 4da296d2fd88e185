// Commands a reader meets in the program that must do what they say or say
// why not: the start-up that quorant runs, on the sample package; an
// exhibit printed with its page focused (menu and Ctrl+P), its pointer
// tool's arrow apart from the label, Tools >
// Schedule Court Reporter with no page set, File > Open refusing an empty
// document and a damaged transcript with the reason, Edit > Copy with no
// empty first line, the word index printed with its page number clear of
// the frame, Edit > Find's box clear of the menu bar, and the shut-down.
//
// The log's shut-down is final for a process: one test in an executable of
// its own.
#include "bundle/bundlemanager.h"
#include "bundle/coverpageinfo.h"
#include "platform/print/printers.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/modal.h"
#include "print/ui/printengine.h"
#include "print/ui/printui.h"
#include "publisher/tests/programtest.h"
#include "shell/contentfinddlg.h"
#include "shell/quorantapp.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "views/docpage.h"
#include "views/imagecontentui.h"
#include "views/imagetoolbar.h"
#include "views/imageview.h"
#include "views/tabpage.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"
#include "views/viewertxui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ProgramCommands, CommandsDoWhatTheySayOrSayWhyNot)
{
    const std::string package = std::string(QV_SAMPLES_DIR) + "/sample-bundle.ptz";
    ASSERT_TRUE(qvtest::Exists(package)) << "build qvsamples_run first";
    qvprogramtest::CProgramHome home{"qvcommands-"};
    auto before = qvprint::SetPrinterSystem(nullptr);
    CPrintEngine::ResetLastDialog();

    std::vector<std::string> boxes;
    std::string output;
    int printDialogs = 0;
    QRect findBox;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        }
        if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
            ++printDialogs;
            print->PrinterName()->setCurrentText(qvprint::kPdfFilePrinterName);
            print->accept();
            return QDialog::Accepted;
        }
        if (auto* find = dynamic_cast<CContentFindDlg*>(&dialog)) {
            find->show();
            qvtest::Settle(3);
            findBox = find->frameGeometry();
            find->reject();
            return find->result();
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(output));
            return QDialog::Accepted;
        }
        return int(QDialog::Accepted);
    });

    qvprogramtest::CStartedProgram program({package});
    CViewerMainFrame* frame = program.Frame();
    ASSERT_NE(frame, nullptr);
    boxes.clear();

    // Each image exhibit's tab with its page, the image view, focused as a
    // click on the page leaves it: File > Print > Document > Full-sized is
    // enabled and prints, and so does Ctrl+P typed into the page.
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    ASSERT_NE(bundles, nullptr);
    CPubBundle* bundle = bundles->FindCurrentBundle();
    ASSERT_NE(bundle, nullptr);
    int imageExhibits = 0;
    for (const auto& [key, record] : bundle->GetExhibits()) {
        SCOPED_TRACE(record.strExhibitTitle);
        const CContentId exhibit(CPubDataTypes::Document, record.strGuid);
        ASSERT_TRUE(frame->OpenTabPage(CPubDataTypes::Document, exhibit, false));
        qvtest::Settle(3);
        auto* page = dynamic_cast<CDocumentPageWnd*>(frame->GetActivePage());
        ASSERT_NE(page, nullptr);
        if (page->GetImageWnd() == nullptr)
            continue;  // a native document's page
        ++imageExhibits;
        CPubImageView* view = page->GetImageWnd()->GetImageView();
        ASSERT_NE(view, nullptr);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->rect().center());
        qvtest::Settle(3);
        ASSERT_EQ(QApplication::focusWidget(), view);
        const int dialogs = printDialogs;
        output = home.Path() + "/" + record.strGuid + "-menu.pdf";
        ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 32977)) << "Print > Document > Full-sized is disabled";
        qvtest::Settle(3);
        EXPECT_EQ(printDialogs, dialogs + 1);
        EXPECT_TRUE(qvtest::Exists(output));
        output = home.Path() + "/" + record.strGuid + "-key.pdf";
        QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_P));
        qvtest::Settle(3);
        EXPECT_EQ(printDialogs, dialogs + 2);
        EXPECT_TRUE(qvtest::Exists(output));
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    EXPECT_GT(imageExhibits, 0);

    // The last exhibit's pointer tool: the arrow of its menu stands apart
    // from its label, a space's width at least (the arrow is what the
    // button draws more than without its menu).
    {
        auto* page = dynamic_cast<CDocumentPageWnd*>(frame->GetActivePage());
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->GetImageWnd(), nullptr);
        CImageDocumentToolBar* bar = page->GetImageWnd()->GetImageToolBar();
        ASSERT_NE(bar, nullptr);
        QAction* tool = nullptr;
        for (QAction* action : bar->actions())
            if (CommandIdOfAction(action) == CQvImageView::kCmdSelectMode)
                tool = action;
        ASSERT_NE(tool, nullptr);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(tool));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Select Tool"));
        const QImage withArrow = button->grab().toImage();
        QMenu* menu = tool->menu();
        tool->setMenu(nullptr);
        const QImage plain = button->grab().toImage();
        tool->setMenu(menu);
        QRect arrow, label;
        const int background = qGray(plain.pixel(0, plain.height() / 2));
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) {
                if (withArrow.pixel(x, y) != plain.pixel(x, y))
                    arrow |= QRect(x, y, 1, 1);
                if (qGray(plain.pixel(x, y)) < background - 60)
                    label |= QRect(x, y, 1, 1);
            }
        ASSERT_FALSE(arrow.isEmpty() || label.isEmpty());
        EXPECT_GE(arrow.left() - label.right() - 1, button->fontMetrics().horizontalAdvance(QLatin1Char(' ')))
            << "arrow x " << arrow.left() << ", label ends at x " << label.right();
    }

    // Edit > Copy never starts the text with an empty line: not on the
    // title page, which carries no page number, nor after a drag that
    // starts right of a line's text, which takes nothing of that line.
    ASSERT_TRUE(qvprogramtest::OpenFirstTranscript(*frame));
    CTranscriptWnd* window = FindTranscriptWindow(frame->GetActivePage());
    ASSERT_NE(window, nullptr);
    CTranscriptUI* control = window->Control();
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto copied = [&]() -> std::string {
        clipboard->clear();
        if (!qvprogramtest::PickFromMenu(*frame, 57634))
            return "(Copy is disabled)";
        return clipboard->text().toStdString();
    };
    control->SetSelection(CTranscriptRange(CTranscriptPoint(0, 1, 0), CTranscriptPoint(0, 3, 30)));
    const std::string titlePage = copied();
    EXPECT_EQ(titlePage.rfind(" 1   ", 0), 0u) << titlePage;

    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QRect from, to;
    control->GetLineRect(1, 3, from);
    control->GetLineRect(1, 5, to);
    ASSERT_FALSE(from.isEmpty());
    QWidget* viewport = window->viewport();
    const QPoint start(viewport->width() - 4, from.center().y());
    const QPoint end(to.left() + 120, to.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QMouseEvent drag(QEvent::MouseMove, QPointF(end), viewport->mapToGlobal(QPointF(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drag);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    qvtest::Settle(3);
    ASSERT_TRUE(control->HasSelection());
    const std::string dragged = copied();
    const size_t firstBreak = dragged.find("\r\n");
    ASSERT_NE(firstBreak, std::string::npos) << dragged;
    EXPECT_EQ(QString::fromStdString(dragged.substr(0, firstBreak)).trimmed().toStdString(), "2") << dragged;
    EXPECT_EQ(dragged.compare(firstBreak + 2, 5, " 4   "), 0) << dragged;

    // File > Print > Word Index to the PDF file printer: the sheet's page
    // number stands above the frame's top line, not across it (read back
    // with pdftotext's word boxes and pdftoppm's picture of that sheet).
    output = home.Path() + "/wordindex.pdf";
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, ID_TX_PRINT_WORDINDEX));
    qvtest::Settle(3);
    ASSERT_TRUE(qvtest::Exists(output));
    if (qvtest::ToolOrSkip("pdftotext") && qvtest::ToolOrSkip("pdftoppm")) {
        const std::string boxes = qvtest::RunToolText({"pdftotext", "-bbox", output, "-"}).value_or("");
        // The first sheet headed "Page 1": its page in the file and the
        // bottom of the word "Page", in points from the top.
        static const std::regex word(
            R"re(<page |<word xMin="[0-9.]+" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
        int pdfPage = 0, numberPage = 0;
        double numberBottom = 0;
        std::string previous;
        double previousBottom = 0;
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
            if ((*it)[0].str() == "<page ") {
                ++pdfPage;
                previous.clear();
                continue;
            }
            if (previous == "Page" && (*it)[2].str() == "1" && numberPage == 0) {
                numberPage = pdfPage;
                numberBottom = previousBottom;
            }
            previous = (*it)[2].str();
            previousBottom = std::stod((*it)[1].str());
        }
        ASSERT_GT(numberPage, 0) << "no sheet headed Page 1";
        constexpr int kDpi = 144;
        const std::string picture = home.Path() + "/wordindex-sheet";
        ASSERT_TRUE(qvtest::RunToolText({"pdftoppm", "-r", std::to_string(kDpi), "-f", std::to_string(numberPage),
                                         "-l", std::to_string(numberPage), "-singlefile", "-png", output, picture})
                        .has_value());
        const QImage sheet(QString::fromStdString(picture + ".png"));
        ASSERT_FALSE(sheet.isNull());
        // The frame's top line: the first row mostly dark.
        int frameTop = -1;
        for (int y = 0; y < sheet.height() && frameTop < 0; ++y) {
            int dark = 0;
            for (int x = 0; x < sheet.width(); ++x)
                dark += qGray(sheet.pixel(x, y)) < 128;
            if (dark > sheet.width() / 2)
                frameTop = y;
        }
        ASSERT_GE(frameTop, 0) << "no frame drawn";
        EXPECT_GT(frameTop * 72.0 / kDpi, numberBottom) << "the page number runs into the frame's top line";
    }

    // Edit > Find opens its box below the menu bar and tool bar, in the
    // work area.
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, kIdFind));
    ASSERT_FALSE(findBox.isNull());
    auto* menuBar = frame->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_GT(findBox.top(), menuBar->mapToGlobal(QPoint(0, menuBar->height() - 1)).y()) << "over the menu bar";
    ASSERT_NE(frame->centralWidget(), nullptr);
    const QRect work(frame->centralWidget()->mapToGlobal(QPoint(0, 0)), frame->centralWidget()->size());
    EXPECT_TRUE(work.contains(findBox.topLeft())) << "outside the work area";
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Tools > Schedule Court Reporter with no page set in the settings or
    // the package: a box says so.
    ASSERT_TRUE(CCoverPageInfoSettings().SetDefaultSchedulingPage(""));
    boxes.clear();
    ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, 33030));
    qvtest::Settle(3);
    EXPECT_EQ(boxes, std::vector<std::string>{"No scheduling page is set."});

    // File > Open on a document and a transcript that cannot be read: the
    // box says what the reader found, not only that it refused. Last, as
    // opening one closes the package.
    const std::string emptyPex = home.Path() + "/empty.pex";
    qvtest::WriteText(emptyPex, "");
    std::string damaged = qvtest::ReadText(std::string(QV_SAMPLES_DIR) + "/sample-deposition.ptx");
    ASSERT_GT(damaged.size(), 100u);
    damaged[damaged.size() / 2] ^= 0x40;
    const std::string damagedPtx = home.Path() + "/damaged.ptx";
    qvtest::WriteText(damagedPtx, damaged);
    const struct {
        std::string path;
        std::string box;
    } refused[] = {
        {emptyPex, "Unable to open the document " + emptyPex + ": the file is empty."},
        {damagedPtx, "damaged.ptx\n\n is not a valid Parvex.\n\n"
                     "Its contents do not match its stored checksum: the file is damaged or was changed."},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.path);
        boxes.clear();
        output = row.path;
        ASSERT_TRUE(qvprogramtest::PickFromMenu(*frame, ID_QV_FILE_OPEN));
        qvtest::Settle(3);
        EXPECT_EQ(boxes, std::vector<std::string>{row.box});
    }

    const std::string log = home.Path() + "/state/quovella/quorant/Log/quorant.log";
    program.App().DestroyMainWnd();
    EXPECT_EQ(program.App().ExitInstance(), 0);
    qvprint::SetPrinterSystem(before);

    std::istringstream lines(qvtest::ReadText(log));
    std::string errors;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ERROR ") != std::string::npos || line.find(" FATAL ") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

}  // namespace
