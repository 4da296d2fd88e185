/*
 * Checks the text that error lists are joined into, the captions and headings of the two error
 * dialogs, and the picture box that paints an image through a mask. The dialogs run through a
 * modal hook that shows and hides them, so no test waits for a user. The picture tests render the
 * box into an image and compare pixels.
 */
#include "widgets/errordlgs.h"

#include "adapters/ui/modal.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The edit lists the errors with a "--" line between two of them; no list
// gives an empty edit.
TEST(ErrorLines, JoinedWithSeparatorLines)
{
    const std::vector<std::string> three = {"First", "Second", "Third"};
    const std::vector<std::string> none;
    // Every error ends its own line, the last one too, while the separator stands only between
    // two: three errors give two "--" lines.
    EXPECT_EQ(JoinErrorLines(&three), "First\r\n--\r\nSecond\r\n--\r\nThird\r\n");
    EXPECT_EQ(JoinErrorLines(&none), "");
    EXPECT_EQ(JoinErrorLines(nullptr), "");
}

// Shows and hides the dialog in place of its modal loop, so its texts can be read afterwards. The
// answer 1 is not used by the tests.
int RunShown(QDialog& dialog)
{
    CScopedModalHook hook([](QDialog& shown) {
        shown.show();
        shown.hide();
        return 1;
    });
    return RunModal(dialog);
}

// Captions and headings: the template's, the multiple-error variant's own,
// and those SetErrors gives; a given empty text leaves what stood.
TEST(ErrorDialogs, CaptionsHeadingsAndTheList)
{
    const std::vector<std::string> errors = {"Missing transcript", "Bad hash"};
    {
        CBundleErrorDialog dialog;
        dialog.SetErrors(&errors);
        RunShown(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Bundle Errors");
        EXPECT_EQ(dialog.Heading()->text(), "The following error(s) were found while importing the bundle:");
        // The joined text has "\r\n", but the edit keeps lines and toPlainText gives them back
        // with "\n" alone.
        EXPECT_EQ(dialog.ErrorEdit()->toPlainText(), "Missing transcript\n--\nBad hash\n");
    }
    {
        CMultipleErrorDialog dialog;
        RunShown(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Errors");
        EXPECT_EQ(dialog.Heading()->text(), "The following error(s) were found:");
        EXPECT_EQ(dialog.ErrorEdit()->toPlainText(), "");
    }
    {
        CMultipleErrorDialog dialog;
        // The empty heading is ignored, and what remains is the long heading of the bundle dialog,
        // not the short one this dialog shows when SetErrors is not called.
        dialog.SetErrors(&errors, "Import Errors", "");
        RunShown(dialog);
        EXPECT_EQ(dialog.windowTitle(), "Import Errors");
        EXPECT_EQ(dialog.Heading()->text(), "The following error(s) were found while importing the bundle:");
    }
}

// Where the mask is white the control's background shows; where it is
// black the image's own colour does. The art's corners are transparent.
TEST(BmpBox, DrawsThroughItsMask)
{
    InitDialogArt();
    struct Pair {
        int image, mask;
    };
    for (Pair pair : {Pair{417, 2004}, Pair{2009, 2010}, Pair{413, 2006}, Pair{418, 2005}, Pair{3530, 3531}}) {
        SCOPED_TRACE(pair.image);
        const QImage image = QImage(QStringLiteral(":/bitmaps/%1.png").arg(pair.image)).convertToFormat(QImage::Format_RGB32);
        const QImage mask = QImage(QStringLiteral(":/bitmaps/%1.png").arg(pair.mask)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), mask.size());

        CBmpBox box;
        box.SetBitmaps(pair.image, pair.mask);
        box.resize(box.sizeHint());
        QPalette palette = box.palette();
        // A colour that is neither black nor white, so background that shows through can be told
        // from the mask's own colours.
        palette.setColor(QPalette::Window, QColor(0x12, 0x80, 0x34));
        box.setPalette(palette);
        box.setAutoFillBackground(true);
        QImage shot(box.size(), QImage::Format_RGB32);
        box.render(&shot);
        EXPECT_EQ(box.ImageSize(), image.size());

        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The mask is grey or black and white, so one channel is enough: red 0 shows the
                // image, red 255 the background.
                const bool shows = qRed(mask.pixel(x, y)) < 128;
                const QRgb want = shows ? image.pixel(x, y) : qRgb(0x12, 0x80, 0x34);
                // The top byte of an RGB32 pixel holds no colour, so it is left out of the
                // comparison.
                ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
                (shows ? opaque : clear)++;
            }
        // A mask all of one colour would pass the loop with one of the two cases never tried.
        EXPECT_GT(opaque, 50);
        EXPECT_GT(clear, 10);
    }
}

// A subclass draws over the picture after it.
TEST(BmpBox, AfterPaintDrawsOnTop)
{
    struct Sealed : CBmpBox {
        void OnAfterPaint(QPainter& painter, int width, int height) override
        {
            seen = QSize(width, height);
            painter.fillRect(0, 0, 4, 4, Qt::red);
        }
        // Stays at QSize's invalid default until the hook has run.
        QSize seen;
    } box;
    box.SetBitmaps(417, 2004);
    box.resize(box.sizeHint());
    QImage shot(box.size(), QImage::Format_RGB32);
    box.render(&shot);
    EXPECT_EQ(box.seen, QSize(32, 32));
    // The pixel lies inside the 4 by 4 square, so red there means that the hook painted after the
    // picture.
    EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
