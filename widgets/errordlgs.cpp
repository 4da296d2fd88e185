/*
 * Lists error texts in a read-only box and paints pictures through a mask. The list travels as a
 * borrowed pointer: SetErrors stores it, DoModal runs the dialog, and OnInitDialog joins the
 * entries and fills the controls, so SetErrors has to come before the run. The picture box works
 * lazily: SetBitmaps stores two ids, and the next size query or paint loads both images after
 * registering the resources.
 */
#include "widgets/errordlgs.h"

#include "adapters/ui/modal.h"
#include "widgets/resfile.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The dialogs' pictures live in a static library: registering them here
// pulls them into every program that shows one.
static void InitDialogArtQrc()
{
    // The macro declares an external function, so it has to stand in a function outside every
    // namespace.
    Q_INIT_RESOURCE(dialogart);
}

void InitDialogArt()
{
    static const bool registered = [] {
        InitDialogArtQrc();
        return true;
    }();
    (void)registered;
}

// The errors "A" and "B" give "A", CR LF, "--", CR LF, "B", CR LF: the separator stands between
// entries, the line end after each.
std::string JoinErrorLines(const std::vector<std::string>* errors)
{
    std::string text;
    if (!errors)
        return text;
    for (size_t i = 0; i < errors->size(); ++i) {
        if (i > 0)
            text += "--\r\n";
        text += (*errors)[i];
        text += "\r\n";
    }
    return text;
}

// ---- error lists ------------------------------------------------------------

CBundleErrorDialog::CBundleErrorDialog(QWidget* parent) : XDlg(std::string(), kIdd, parent)
{
    setWindowTitle(QStringLiteral("Bundle Errors"));
    m_pHeading = new QLabel(QStringLiteral("The following error(s) were found while importing the bundle:"), this);
    SetControlId(m_pHeading, kIdcHeading);
    m_pHeading->setWordWrap(true);
    m_pEdit = new QPlainTextEdit(this);
    SetControlId(m_pEdit, kIdcErrors);
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pEdit->setMinimumSize(360, 160);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(close, kIdcClose);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { OnOK(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeading);
    layout->addWidget(m_pEdit, 1);
    layout->addLayout(buttons);
}

// Null keeps the text already stored, so a subclass's default survives. An empty string clears it,
// and the constructor's own title or heading then stays.
void CBundleErrorDialog::SetErrors(const std::vector<std::string>* errors, const char* caption, const char* heading)
{
    m_pErrors = errors;
    if (caption)
        m_strCaption = caption;
    if (heading)
        m_strHeading = heading;
}

int CBundleErrorDialog::DoModal()
{
    return RunModal(*this);
}

bool CBundleErrorDialog::OnInitDialog()
{
    XDlg::OnInitDialog();
    if (!m_strCaption.empty())
        setWindowTitle(ToQString(m_strCaption));
    if (!m_strHeading.empty())
        m_pHeading->setText(ToQString(m_strHeading));
    // The edit holds lines, not CR LF pairs: the joined text is kept as it is
    // everywhere else (copies, logs).
    QString text = ToQString(JoinErrorLines(m_pErrors));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pEdit->setPlainText(text);
    return true;
}

CMultipleErrorDialog::CMultipleErrorDialog(QWidget* parent) : CBundleErrorDialog(parent)
{
    // Fills the overrides, not the widgets: OnInitDialog applies them later, so SetErrors can
    // still replace them.
    m_strCaption = "Errors";
    m_strHeading = "The following error(s) were found:";
}

// ---- masked pictures ----------------------------------------------------------

CBmpBox::CBmpBox(QWidget* parent) : QFrame(parent) {}

CBmpBox::~CBmpBox() = default;

void CBmpBox::SetBitmaps(int imageId, int maskId)
{
    m_nImageId = imageId;
    m_nMaskId = maskId;
    // The old images and size stay until the next load. The geometry update makes a layout ask
    // sizeHint again, which loads the new ones.
    m_bLoaded = false;
    updateGeometry();
    update();
}

void CBmpBox::LoadBitmaps()
{
    if (m_bLoaded)
        return;
    // Set before reading, so a picture that fails to load is not tried again at every paint.
    // SetBitmaps clears it.
    m_bLoaded = true;
    InitDialogArt();
    m_image = LoadBitmapResource(m_nImageId).toImage();
    m_mask = LoadBitmapResource(m_nMaskId).toImage();
    m_size = m_image.size();
}

QSize CBmpBox::sizeHint() const
{
    // Layouts ask before the first paint; the pictures are small.
    const_cast<CBmpBox*>(this)->LoadBitmaps();
    return m_size.isEmpty() ? QSize(32, 32) : m_size;
}

void CBmpBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    OnPaintBox(painter);
}

void CBmpBox::OnPaintBox(QPainter& painter)
{
    LoadBitmaps();
    if (!m_image.isNull() && !m_mask.isNull()) {
        const QRect area(QPoint(0, 0), m_size);
        // Mask AND destination, then image XOR destination: the classic
        // transparent blit, pixel for pixel as the pictures were drawn.
        painter.save();
        // Over a destination of 0x336699, a white mask pixel keeps 0x336699 and a black one gives
        // 0. The XOR then puts the image's colour on the 0, and an image pixel that is black under
        // white mask leaves the destination alone.
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(area, m_mask.convertToFormat(QImage::Format_RGB32), area);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.drawImage(area, m_image.convertToFormat(QImage::Format_RGB32), area);
        painter.restore();
    }
    // Runs even when nothing was drawn; a missing image passes 0 by 0.
    OnAfterPaint(painter, m_size.width(), m_size.height());
}

void CBmpBox::OnAfterPaint(QPainter&, int, int) {}

CBmpBox* MakeBmpBox(QWidget* parent, int id, int imageId, int maskId)
{
    auto* box = new CBmpBox(parent);
    SetControlId(box, id);
    box->SetBitmaps(imageId, maskId);
    return box;
}
