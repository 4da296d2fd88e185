#include "util/ui/xdlg.h"

#include "util/settings.h"
#include "util/ui/widgetplacement.h"

#include <QFontDatabase>

XDlg::XDlg(const std::string& name, int templateId, QWidget* parent)
    : QDialog(parent), m_name(name), m_templateId(templateId), m_bRemember(true), m_bInitialised(false)
{
}

XDlg::~XDlg() = default;

bool XDlg::CreateModeless()
{
    setModal(false);
    show();
    return true;
}

bool XDlg::OnInitDialog()
{
    SetDialogFont();
    RestorePosition();
    return true;
}

void XDlg::OnOK()
{
    SavePosition();
    QDialog::accept();
}

void XDlg::OnCancel()
{
    SavePosition();
    QDialog::reject();
}

void XDlg::SetDialogFont()
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setFont(font);
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            widget->setFont(font);
            widget->update();
        }
    }
    update();
}

void XDlg::SavePosition()
{
    if (!m_bRemember)
        return;
    CWindowPositions positions(m_name);
    // A placement not stored only costs the next opening its place.
    (void)SaveWindowPlacement(positions, static_cast<QWidget*>(this));
}

void XDlg::RestorePosition()
{
    if (!m_bRemember)
        return;
    CWindowPositions positions(m_name);
    RestoreWindowPlacement(positions, static_cast<QWidget*>(this));
}

void XDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void XDlg::accept()
{
    OnOK();
}

void XDlg::reject()
{
    OnCancel();
}
