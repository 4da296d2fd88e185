// The bundle's Save As dialog and its seven formats, each of them one of
// the bundle's save or export forms. The file dialog and messages come
// through the save-as prompts (bundlebuild/saveas.h).
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

// The bundle's save formats (kinds 1-7) in the dialog.
namespace BundleSaveKinds {
inline constexpr int32_t kFirst = 1;
inline constexpr int32_t kLast = 7;
inline constexpr int32_t kDisk = 2;
inline constexpr int32_t kOlder = 3;
inline constexpr int32_t kCaseDatabase = 7;
// The full list (all seven) or the short one (kinds 1, 3, 4, 5, 6).
const char* Filter(bool shortList);
const char* DefaultExtension(int32_t kind);
const char* TitleWord(int32_t kind, bool shortList);
// 1-based entry of a kind; 0 when the list lacks it.
int32_t IndexOfKind(int32_t kind, bool shortList);
int32_t KindOfIndex(int32_t index, bool shortList);
}  // namespace BundleSaveKinds

// The Save As dialog of the bundle. DoModal: 1 when confirmed (path,
// title and kind set), 2 otherwise.
class CBundleSaveAsDlgEx {
public:
    CBundleSaveAsDlgEx(int32_t kind, const std::string& defaultName, QWidget* parent, bool shortList);
    int DoModal();
    int32_t GetFormat() const { return m_kind; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetTitle() const { return m_title; }
    // The case name the case-database check uses.
    void SetCaseName(const std::string& name) { m_caseName = name; }

private:
    int32_t m_kind;
    int32_t m_openedKind;
    std::string m_defaultName;
    bool m_shortList;
    std::string m_path;
    std::string m_title;
    std::string m_caseName;
};
