// CSignatureWarningDlg warns that a transcript is not signed
// electronically and links to a page about transcript signatures (its
// address is a setting). Shown by the bundle import and by the import
// library's transcript sources.
//
// Texts are Windows-1252. Threads: the user-interface thread. Nothing
// throws except std::bad_alloc.
#pragma once

#include "adapters/ui/modal.h"
#include "util/settings.h"

#include <QLabel>

#include <array>
#include <string>

class CBmpBox;
class CHyperLink;

// The page about transcript signatures the warning links to when the
// setting names none.
inline constexpr char kDefaultSignatureInfoAddress[] = "https://www.sandorian.com/parvex-signatures";

// Where the address of the page about transcript signatures is kept:
// "SignatureInfoURL" below "Settings\Signatures" (kDefaultSignatureInfoAddress
// when it is not set; set empty, the dialog shows no link).
class CSignatureInfoSettings : public CDrxSettings {
public:
    std::string GetKeyName() const override { return "Settings\\Signatures"; }
    std::string GetAddress();
    bool SetAddress(const std::string& address);
};

class CSignatureWarningDlg : public CDialog {
public:
    static constexpr int kIdd = 9106;
    static constexpr int kIdcLink = 9076;
    static constexpr int kIdcPicture = 7004;
    static constexpr int kIdcFirstLine = 9172;  // to 9175
    static constexpr int kIdContinue = 1;
    static constexpr int kImageId = 3530;
    static constexpr int kMaskId = 3531;

    explicit CSignatureWarningDlg(QWidget* parent = nullptr);

    // index 0 to 3; an empty text keeps the line's own.
    void SetLineText(int index, const std::string& text);
    int DoModal();

    CHyperLink* Link() const { return m_pLink; }
    CBmpBox* Picture() const { return m_pPicture; }
    QLabel* Line(int index) const { return m_lines.at(static_cast<size_t>(index)); }

    // Runs before the first show (DoModal runs it when the hook shows
    // nothing).
    void OnInitDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CHyperLink* m_pLink;
    CBmpBox* m_pPicture;
    std::array<QLabel*, 4> m_lines{};
    std::array<std::string, 4> m_texts;
    bool m_bInitDone = false;
};
