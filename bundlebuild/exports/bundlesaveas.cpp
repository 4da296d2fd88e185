/*
 * Turns a choice in the Save As dialog into a path, a title and a format kind. The functions of
 * BundleSaveKinds translate between kinds and the 1-based entries of the full or short filter
 * list, and DoModal uses them to fill the request and to read the answer. It then derives the
 * title from the chosen path, and for the case database it repeats the question until the record
 * fits or the user cancels.
 */
#include "bundlebuild/exports/bundlesaveas.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/exports/caseexportmdb.h"
#include "bundlebuild/saveas.h"

namespace BundleSaveKinds {

namespace {
// Both tables are indexed by kind - 1, so their order must follow the kind numbers 1 to 7.
constexpr const char* kExtensions[] = {"ptz", "ptz", "xml", "qef", "sbf", "mdb", "mdb"};
constexpr const char* kTitles[] = {"Parvex Bundle", "Parvex Bundle Disk", "Rariduvuv 4 Bundle", "Quovella",
                                   "Summation",     "Sanction",           "Sanction Case"};
}  // namespace

const char* Filter(bool shortList)
{
    // The order of the entries here must agree with IndexOfKind and KindOfIndex, which turn a
    // position in this list into a kind and back.
    return shortList ? "Parvex Bundle (*.ptz)|*.ptz|Rariduvuv 4 Bundle (Bundle.xml)|*.xml|Quovella 10 QEF "
                       "(*.qef)|*.qef|Summation SBF (*.sbf)|*.sbf|Sanction MDB (*.mdb)|*.mdb||"
                     : "Parvex Bundle (*.ptz)|*.ptz|Parvex Bundle Disk (*.ptz, viewer.exe)|*.ptz|Rariduvuv 4 "
                       "Bundle (Bundle.xml)|*.xml|Quovella 10 QEF (*.qef)|*.qef|Summation SBF (*.sbf)|*.sbf|"
                       "Sanction MDB (*.mdb)|*.mdb|Sanction Case MDB (*.mdb)|*.mdb||";
}

const char* DefaultExtension(int32_t kind)
{
    return kind >= kFirst && kind <= kLast ? kExtensions[kind - 1] : kExtensions[0];
}

const char* TitleWord(int32_t kind, bool shortList)
{
    if (kind < kFirst || kind > kLast)
        return kTitles[0];
    if (shortList && kind == kDisk)
        return kTitles[0];
    return kTitles[kind - 1];
}

int32_t IndexOfKind(int32_t kind, bool shortList)
{
    if (!shortList)
        return kind >= kFirst && kind <= kLast ? kind : 0;
    switch (kind) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return 0;
    }
}

int32_t KindOfIndex(int32_t index, bool shortList)
{
    if (!shortList)
        return index;
    // The short list lacks kind 2, so entries after the first are shifted by one: entry 2 is kind
    // 3 and entry 5 is kind 6.
    return index <= 1 ? 1 : index + 1;
}

}  // namespace BundleSaveKinds

CBundleSaveAsDlgEx::CBundleSaveAsDlgEx(int32_t kind, const std::string& defaultName, QWidget*, bool shortList)
    : m_kind(kind), m_openedKind(kind), m_defaultName(defaultName), m_shortList(shortList)
{
    // Without a manager or a current bundle the case name stays empty until SetCaseName gives one.
    if (CBundleManager* manager = CBundleManager::ExistingInstance())
        if (const CPubBundle* bundle = manager->FindCurrentBundle())
            m_caseName = bundle->GetCaseDescriptor().strCaseName;
}

int CBundleSaveAsDlgEx::DoModal()
{
    SDLogPPDebug("int CBundleSaveAsDlgEx::DoModal()");
    ISaveAsPrompts* prompts = GetSaveAsPrompts();
    if (prompts == nullptr)
        return 2;
    CSaveFileRequest request;
    request.title = std::string("Save As ") + BundleSaveKinds::TitleWord(m_openedKind, m_shortList);
    request.filter = BundleSaveKinds::Filter(m_shortList);
    for (int32_t index = 1;; ++index) {
        const int32_t kind = BundleSaveKinds::KindOfIndex(index, m_shortList);
        if (kind > BundleSaveKinds::kLast)
            break;
        request.extensions.push_back(BundleSaveKinds::DefaultExtension(kind));
    }
    request.filterIndex = BundleSaveKinds::IndexOfKind(m_openedKind, m_shortList);
    request.fileName = m_defaultName;
    // The disk form writes a folder beside the package: nothing to ask.
    request.overwritePrompt = m_openedKind != BundleSaveKinds::kDisk;
    for (;;) {
        CSaveFileChoice choice;
        if (!prompts->ChooseSavePath(request, choice) || choice.path.empty())
            return 2;
        // Path, title and kind are stored before the length check, so after a return of 2 they can
        // still hold a choice that was refused.
        m_path = choice.path;
        const size_t slash = m_path.find_last_of("/\\");
        std::string title = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        // Only the last extension goes: "Smith.v2.ptz" gives "Smith.v2", while a name such as
        // ".ptz", whose one dot comes first, is kept whole.
        const size_t dot = title.rfind('.');
        if (dot != std::string::npos && dot != 0)
            title.erase(dot);
        if (m_openedKind != BundleSaveKinds::kCaseDatabase)
            while (!title.empty() && (title.back() == '.' || title.back() == ' '))
                title.pop_back();
        m_title = title;
        m_kind = BundleSaveKinds::KindOfIndex(choice.filterIndex, m_shortList);
        if (m_kind != BundleSaveKinds::kCaseDatabase)
            return 1;
        // A case whose General row would be too long for the presentation
        // program's database is refused here, and the name asked again.
        const std::string folder = slash == std::string::npos ? std::string(".") : m_path.substr(0, slash);
        const int32_t excess = CPubCaseExportMDB::GetRecordLengthExcess(folder + "/" + title, m_caseName);
        if (excess <= 0)
            return 1;
        CDBPathTooLong(folder, title, excess, nullptr).DoModal();
        // The refused name is offered again, so the user can shorten it.
        request.fileName = title;
    }
}
