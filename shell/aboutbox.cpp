#include "shell/aboutbox.h"

#include "transcript/shellservices.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr char kRightsNotice[] = "Copyright (C) Quovella. All rights reserved.";
constexpr char kMakerName[] = "Quovella";
constexpr char kMakerWeb[] = "https://www.quovella.example";
constexpr char kMakerSupport[] = "Support: +1 555 0100";
constexpr char kIncludes[] = "This product includes software developed by";
constexpr char kCredits[] =
    "The FreeImage project: this software uses the FreeImage open source image library, used under the "
    "FreeImage Public License (FIPL), version 1.0.\r\n"
    "The makers of the document viewer kit: it is based in part on the work of the Independent JPEG Group.\r\n";

}  // namespace

QPixmap CViewerAboutBoxDlg::Picture()
{
    // A bound transcript: pages in a blue cover with ruled lines.
    QPixmap picture(96, 96);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient cover(0, 0, 96, 96);
    cover.setColorAt(0, QColor(32, 72, 140));
    cover.setColorAt(1, QColor(16, 40, 90));
    painter.setBrush(cover);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 6, 72, 84), 6, 6);
    painter.setBrush(QColor(250, 250, 245));
    painter.drawRect(QRectF(20, 14, 60, 70));
    painter.setPen(QPen(QColor(150, 160, 180), 1.5));
    for (int y = 26; y < 80; y += 8)
        painter.drawLine(QPointF(28, y), QPointF(74, y));
    painter.setPen(QPen(QColor(200, 60, 50), 1.5));
    painter.drawLine(QPointF(25, 18), QPointF(25, 80));
    return picture;
}

CViewerAboutBoxDlg::CViewerAboutBoxDlg(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kTemplateId);
    auto* layout = new QGridLayout(this);
    auto* picture = new QLabel(this);
    SetControlId(picture, kIdPicture);
    picture->setPixmap(Picture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(picture, 0, 0, 6, 1);

    m_version = new QLabel(this);
    SetControlId(m_version, kIdVersion);
    m_rights = new QLabel(this);
    SetControlId(m_rights, kIdRights);
    layout->addWidget(m_version, 0, 1);
    layout->addWidget(m_rights, 1, 1);
    int row = 2;
    for (const char* line : {kMakerName, kMakerWeb, kMakerSupport})
        layout->addWidget(new QLabel(QString::fromLatin1(line), this), row++, 1);
    layout->addWidget(new QLabel(QString::fromLatin1(kIncludes), this), row++, 1);
    m_credits = new QPlainTextEdit(this);
    SetControlId(m_credits, kIdCredits);
    m_credits->setReadOnly(true);
    m_credits->setMinimumSize(360, 90);
    layout->addWidget(m_credits, row++, 0, 1, 2);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, kIdOk);
    ok->setDefault(true);
    layout->addWidget(ok, row, 1, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, [this] { done(kIdOk); });
}

int CViewerAboutBoxDlg::DoModal()
{
    if (!m_bInitialised)
        OnInitDialog();
    return CDialog::DoModal();
}

void CViewerAboutBoxDlg::OnInitDialog()
{
    m_bInitialised = true;
    setWindowTitle(ToQString(GetPublisherAppName()));
    m_version->setText(ToQString(std::string("Version: ") + kProgramVersion));
    m_rights->setText(QString::fromLatin1(kRightsNotice));
    // Line breaks as the platform's edit shows them.
    m_credits->setPlainText(QString::fromLatin1(kCredits).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
