/*
 * Asks for the folder of a media file, typed in or picked through a file dialog. Text crosses
 * between the program's code page and Qt's strings on the way in and out. OK and a successful
 * browse both end in accept, which stores the folder and the joined path before the dialog closes;
 * Ask wraps one whole run and returns just the folder.
 */
#include "players/video/ui/finddlg.h"

#include "players/video/ui/playericons.h"
#include "platform/codepage/codepage.h"
#include "adapters/ui/modal.h"
#include "util/nativepath.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

namespace cinaro {

std::optional<std::string> BrowseForFile(const std::string& fileName, const std::string& folder, QWidget* parent)
{
    const QString name = QString::fromStdString(codepage::TextToUtf8(fileName));
    QFileDialog dialog(parent, QString(), QString::fromStdString(NativePath(StoredPath(folder)).native()),
                       QStringLiteral("Video File (%1)").arg(name));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(name);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // The name is cut off by its length below, so a shorter path cannot hold it and counts as no
    // choice.
    if (chosen.size() < name.size())
        return std::nullopt;
    // Only the name is removed, so the folder keeps its trailing separator: /media/Disc/dep1.mpg
    // less the 8 characters of dep1.mpg gives /media/disc/. Callers can append the name directly.
    return codepage::TextFromUtf8(chosen.left(chosen.size() - name.size()).toLower().toStdString());
}

CFindVideoFileDlg::CFindVideoFileDlg(const std::string& mediaLabel, const std::string& startFolder,
                                     const std::string& fileName, QWidget* parent)
    : QDialog(parent), m_strStart(startFolder), m_strFileName(fileName)
{
    setWindowTitle(QStringLiteral("Find Video File"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(WindowIconImage(32)));
    icon->setObjectName(QStringLiteral("icon"));
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Please insert the removable media labeled:"), this), 0, 1, 1, 2);
    m_pLabel = new QLabel(QString::fromStdString(codepage::TextToUtf8(mediaLabel)), this);
    grid->addWidget(m_pLabel, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Installed Location:"), this), 2, 1, 1, 2);
    m_pEdit = new QLineEdit(QString::fromStdString(codepage::TextToUtf8(startFolder)), this);
    grid->addWidget(m_pEdit, 3, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    grid->addWidget(browse, 3, 2);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 4, 1, 1, 2);
    // The lambda calls the virtual accept, so the override runs and the results are stored before
    // the dialog ends.
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
}

void CFindVideoFileDlg::OnBrowse()
{
    // Browsing starts from the folder given at construction, not from what has been typed since.
    // Cancelling it leaves the text and this dialog as they were.
    if (const auto folder = BrowseForFile(m_strFileName, m_strStart, this)) {
        m_pEdit->setText(QString::fromStdString(codepage::TextToUtf8(*folder)));
        accept();
    }
}

// The edit text is taken as it stands, so a folder typed as /media gives /mediadep1.mpg; the
// caller has to test the result. After Cancel both strings stay empty, as nothing else fills them.
void CFindVideoFileDlg::accept()
{
    m_strFolder = codepage::TextFromUtf8(m_pEdit->text().toStdString());
    m_strResult = m_strFolder + m_strFileName;
    QDialog::accept();
}

std::optional<std::string> CFindVideoFileDlg::Ask(const std::string& mediaLabel, const std::string& startFolder,
                                                  const std::string& fileName, QWidget* parent)
{
    CFindVideoFileDlg dialog(mediaLabel, startFolder, fileName, parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The folder is copied into the result before the dialog on the stack is destroyed.
    return dialog.GetFolder();
}

}  // namespace cinaro
