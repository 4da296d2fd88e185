// CViewerAboutBoxDlg: the about box of Help > About (dialog 8203): the
// product's picture (8204, drawn by the program), its title as the caption,
// the version, the rights notice, the maker's lines and the
// acknowledgements of the libraries the product includes: every library the
// program links, with its licence, as those licences ask.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"

#include <QPixmap>

#include <string>

#include <vector>

class QLabel;
class QPlainTextEdit;

// A library the program links, as its licence asks it to be named: its
// name, the file names it is linked as (prefixes of the shared objects'
// names), its licence and its notice.
struct CLibraryCredit {
    const char* name;
    std::vector<const char*> linkedAs;
    const char* licence;
    const char* notice;
};

class CViewerAboutBoxDlg : public CDialog {
public:
    static constexpr int kTemplateId = 8203;
    static constexpr int kIdPicture = 8204;
    static constexpr int kIdVersion = 6706;
    static constexpr int kIdRights = 6913;
    static constexpr int kIdCredits = 7034;
    static constexpr int kIdOk = 1;
    static constexpr char kProgramVersion[] = "5.5.1.149";

    // parent: none, or the window to centre on.
    explicit CViewerAboutBoxDlg(QWidget* parent = nullptr);

    // Fills the texts, then runs the box.
    int DoModal();
    void OnInitDialog();

    QLabel* Version() const { return m_version; }
    QLabel* Rights() const { return m_rights; }
    QPlainTextEdit* Credits() const { return m_credits; }
    // The product's picture, 96 by 96 pixels.
    static QPixmap Picture();
    // Every library the program links (shared and built in), with its
    // licence and notice.
    static const std::vector<CLibraryCredit>& LibraryCredits();
    // The credits edit's text: the product's acknowledgements, then each
    // library of LibraryCredits, then where the licence texts are.
    static std::string CreditsText();

private:
    QLabel* m_version = nullptr;
    QLabel* m_rights = nullptr;
    QPlainTextEdit* m_credits = nullptr;
    bool m_bInitialised = false;
};
