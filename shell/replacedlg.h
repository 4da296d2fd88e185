// A modal dialog of bundle import and transcript adding:
// CConfirmReplaceDlg asks whether an existing bundle, transcript or
// document file is to be replaced by an incoming one, showing both files'
// sizes and modification times. (The signature warning is in
// widgets/signaturewarning.h.)
//
// Texts are Windows-1252. Threads: the user-interface thread. Nothing
// throws except std::bad_alloc.
#pragma once

#include "adapters/ui/modal.h"
#include "util/settings.h"

#include <QLabel>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

class CBmpBox;
class CHyperLink;
class QPushButton;

// The kinds of file the replace dialog knows, by the existing file's
// extension (case ignored): ".xml" a bundle, ".ptx" or ".exe" a transcript,
// anything else a document.
enum class EReplaceFileKind { kBundle, kTranscript, kDocument };
EReplaceFileKind ReplaceFileKindOf(const std::string& path);

// "<size> Bytes\nmodifed: <time>" up to 1024 bytes, else "<size / 1024>
// KB\nmodifed: <time>"; the time in local time as "Friday, March 14, 2025,
// 09:26AM" (English names whatever the locale).
std::string ReplaceFileInfoText(uint64_t size, time_t modified);
// The text for a stored path; empty when its status cannot be read.
std::string ReplaceFileInfoForPath(const std::string& path);

class CConfirmReplaceDlg : public CDialog {
public:
    static constexpr int kIdd = 416;
    static constexpr int kIdcMessage = 2027;
    static constexpr int kIdcQuestionPicture = 2022;
    static constexpr int kIdcExistingPicture = 2023;
    static constexpr int kIdcIncomingPicture = 2024;
    static constexpr int kIdcExistingInfo = 2025;
    static constexpr int kIdcIncomingInfo = 2026;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;
    static constexpr int kIdYesToAll = 2020;
    static constexpr int kIdCancel = 2;

    // name: shown in the message; placeIndex 0 "in the bundle", 1 "in the
    // project" (any other: no place).
    CConfirmReplaceDlg(const std::string& name, const std::string& existingPath, const std::string& incomingPath,
                       QWidget* parent = nullptr, int placeIndex = 0);

    // 6 yes, 7 no, 2020 yes to all, 2 cancel.
    int DoModal() { return RunModal(*this); }
    void reject() override { done(kIdCancel); }

    EReplaceFileKind Kind() const { return m_kind; }
    const std::string& Message() const { return m_strMessage; }
    const std::string& ExistingInfo() const { return m_strExisting; }
    const std::string& IncomingInfo() const { return m_strIncoming; }
    CBmpBox* Picture(int id) const;
    QPushButton* Button(int id) const;

private:
    EReplaceFileKind m_kind;
    std::string m_strMessage;
    std::string m_strExisting;
    std::string m_strIncoming;
    CBmpBox* m_pQuestion;
    CBmpBox* m_pExisting;
    CBmpBox* m_pIncoming;
};
