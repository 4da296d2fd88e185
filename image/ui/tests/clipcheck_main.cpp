// The clipboard check's helper: run on a real X server (the test starts
// Xvfb), it opens a page, selects a region, copies it with its citation
// and reads the clipboard back through xclip while it serves the
// selection, as another program pasting would.
//
//   qvimageview_clipcheck <page file> <output>
//
// Writes xclip's text/rtf to <output> and the selection's picture to
// <output>.png; the exit status is xclip's (2 for bad arguments, 3 when
// the page cannot be opened).
#include "image/qvimagefi.h"
#include "image/ui/imagedocview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <memory>

// On a real X server Qt's platform connects to the session bus, and
// libdbus keeps a buffer of the connection for the life of the process:
// its leak, kept out of the leak checker's report; ours stay checked.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    auto image = std::make_shared<CQvImageFIImpl>(true);
    if (image->Load(argv[1], 0) != 1)
        return 3;
    CQvImageDoc doc(image);
    CQvImageView view;
    view.resize(400, 300);
    view.SetDocument(&doc);
    view.show();
    view.OnInitialUpdate();
    view.OnNewSelection(QRect(20, 10, 100, 60));
    view.GetSelectionBitmap().save(QString::fromLocal8Bit(argv[2]) + QStringLiteral(".png"));
    view.CopySelectionToClipboardWithCitation();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), QStringLiteral("text/rtf")});
    QElapsedTimer clock;
    clock.start();
    // The event loop answers xclip's request for the selection.
    while (!xclip.waitForFinished(10) && clock.elapsed() < 20000)
        app.processEvents();
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(xclip.readAllStandardOutput()) < 0)
        return 4;
    return xclip.exitStatus() == QProcess::NormalExit ? xclip.exitCode() : 5;
}
