/*
 * Keeps a theme's print setups and other parts in step and moves them between the settings, a
 * transcript's record and the theme files. The parts are built once, on construction, and later
 * filled in place by Load, ImportFromAuxData or CopyParts. They share the theme's GUID and parent
 * key, so a change of identity is passed on to them. Flags say which optional parts count:
 * comparing, applying and file writing go by the flag, whatever a switched-off part still holds.
 * ApplyToAuxData hands over documents by file name, so text changed in memory must go through
 * WriteThemeFiles first.
 */
#include "transcript/themes/themesd.h"

#include "base/sdlogger.h"
#include "transcript/stream/auxdata.h"
#include "transcript/themes/stationery.h"
#include "util/guid.h"

// CreateParts picks these by SetupIndex, so the order must follow that enumeration. The texts are
// part of the storage layout: with a changed one, setups stored under the old key are no longer
// found.
const char* const CThemeSD::kSetupSubKeys[kSetupCount] = {
    "FullSizePS",          "CondensedPS",          "WordIndexPS",         "DictionaryPS",
    "CoverPagePS",         "ErrataSheetPS",        "FullSizePleadingPS",  "CondensedPleadingPS",
    "FullSizeDocumentPS",  "CondensedDocumentPS",  "FullSizeResearchPS",  "CondensedResearchPS",
};

// Same index order as kSetupSubKeys: entry 3, for example, is the dictionary in both lists.
const char* const CThemeSD::kSetupFixedKeys[kSetupCount] = {
    CTxPS::kFixedKey,       CTxPS::kCondensedFixedKey,       CWordIndexPS::kFixedKey,
    CDictionaryPS::kFixedKey, CCoverPagePS::kFixedKey,      CErrataSheetPS::kFixedKey,
    CPleadingPS::kFixedKey, CPleadingPS::kCondensedFixedKey, CDocumentPS::kFixedKey,
    CDocumentPS::kCondensedFixedKey, CResearchPS::kFixedKey, CResearchPS::kCondensedFixedKey,
};

namespace {

// Runs while the base class is being initialized, so that the object name is final before
// CreateParts hands it to the parts.
std::string GuidOrNew(const std::string& guid)
{
    return guid.empty() ? FormatGuid(CreateGuid()) : guid;
}

// Each setup by the copy and the comparison of its own kind.
void AssignSetup(CBasePS& target, const CBasePS& source)
{
    // The kind is found at run time because the setups are held as CBasePS pointers. Both sides
    // must match: if just one of them is a CTxPS, the pair goes on to the next test and at last to
    // the base copy.
    auto* tx = dynamic_cast<CTxPS*>(&target);
    const auto* txSource = dynamic_cast<const CTxPS*>(&source);
    if (tx && txSource) {
        tx->Assign(*txSource);
        return;
    }
    auto* wi = dynamic_cast<CWordIndexPS*>(&target);
    const auto* wiSource = dynamic_cast<const CWordIndexPS*>(&source);
    if (wi && wiSource) {
        wi->Assign(*wiSource);
        return;
    }
    target.Assign(source);
}

bool SetupsEqual(const CBasePS& a, const CBasePS& b)
{
    // Tests the kinds in the same order as AssignSetup, so that a pair is compared as the kind it
    // was copied as. A kind given its own branch there needs one here too.
    const auto* txA = dynamic_cast<const CTxPS*>(&a);
    const auto* txB = dynamic_cast<const CTxPS*>(&b);
    if (txA && txB)
        return txA->IsEqual(*txB);
    const auto* wiA = dynamic_cast<const CWordIndexPS*>(&a);
    const auto* wiB = dynamic_cast<const CWordIndexPS*>(&b);
    if (wiA && wiB)
        return wiA->IsEqual(*wiB);
    return a.IsEqual(b);
}

}  // namespace

CThemeSD::CThemeSD(const std::string& parentKey, const std::string& guid, const std::string& name)
    : CRgsObject(parentKey, GuidOrNew(guid), {}), m_themeName(name)
{
    // Needs the finished base class: the parts take their parent key and GUID from m_parentKey and
    // m_name.
    CreateParts();
}

CThemeSD::CThemeSD(const CThemeSD& other)
    : CRgsObject(other),
      m_themeName(other.m_themeName),
      m_themeVersion(other.m_themeVersion),
      m_bLoaded(other.m_bLoaded)
{
    // The parts have a single owner each and cannot be shared with other, so new ones are made
    // first. CopyParts then assigns into them and would dereference null pointers without this
    // call.
    CreateParts();
    CopyParts(other);
}

// Defined here because the header merely declares CStationery, and unique_ptr needs the complete
// type to delete it.
CThemeSD::~CThemeSD() = default;

void CThemeSD::CreateParts()
{
    const std::string& parent = m_parentKey;
    const std::string& guid = m_name;
    // Made before the setups, since the constructor of each setup takes a reference to it.
    m_hdrFtr = std::make_unique<CHdrFtr>(parent, guid, "HdrFtr");
    const CHdrFtr& hf = *m_hdrFtr;
    // The last argument tells the two sizes of a kind apart: false for full size, true for
    // condensed. Slots are filled by enumerator, which GetPrintSetup and the index loops of Save,
    // Load and CopyParts rely on.
    m_setups[kFullSizePS] = std::make_unique<CTxPS>(hf, guid, kSetupSubKeys[kFullSizePS], false);
    m_setups[kCondensedPS] = std::make_unique<CTxPS>(hf, guid, kSetupSubKeys[kCondensedPS], true);
    m_setups[kWordIndexPS] = std::make_unique<CWordIndexPS>(hf, guid, kSetupSubKeys[kWordIndexPS]);
    m_setups[kDictionaryPS] = std::make_unique<CDictionaryPS>(hf, guid, kSetupSubKeys[kDictionaryPS]);
    m_setups[kCoverPagePS] = std::make_unique<CCoverPagePS>(hf, guid, kSetupSubKeys[kCoverPagePS]);
    m_setups[kErrataSheetPS] = std::make_unique<CErrataSheetPS>(hf, guid, kSetupSubKeys[kErrataSheetPS]);
    m_setups[kFullSizePleadingPS] =
        std::make_unique<CPleadingPS>(hf, guid, kSetupSubKeys[kFullSizePleadingPS], false);
    m_setups[kCondensedPleadingPS] =
        std::make_unique<CPleadingPS>(hf, guid, kSetupSubKeys[kCondensedPleadingPS], true);
    m_setups[kFullSizeDocumentPS] =
        std::make_unique<CDocumentPS>(hf, guid, kSetupSubKeys[kFullSizeDocumentPS], false);
    m_setups[kCondensedDocumentPS] =
        std::make_unique<CDocumentPS>(hf, guid, kSetupSubKeys[kCondensedDocumentPS], true);
    m_setups[kFullSizeResearchPS] =
        std::make_unique<CResearchPS>(hf, guid, kSetupSubKeys[kFullSizeResearchPS], false);
    m_setups[kCondensedResearchPS] =
        std::make_unique<CResearchPS>(hf, guid, kSetupSubKeys[kCondensedResearchPS], true);
    m_companyInfo = std::make_unique<CCompanyInfo>(parent, guid, "CompanyInfo");
    m_coverPage = std::make_unique<CRtfRgsObject>(parent, guid, "CoverPage");
    m_emailText = std::make_unique<CRtfRgsObject>(parent, guid, "EmailText");
    m_errataSheet = std::make_unique<CRtfRgsObject>(parent, guid, "ErrataSheet");
    m_splashText = std::make_unique<CSplashText>(parent, guid, "SplashScreen");
    m_stationery = std::make_unique<CStationery>(parent, guid, "Stationery");
}

template <typename F>
void CThemeSD::ForEachPart(F f)
{
    // A new part must be added here as well as in CreateParts, CopyParts, Save and Load. If it
    // were left out here, SetGuid, SetKeyPath and SetParentKeyAll would pass it by and it would
    // keep its old identity.
    for (auto& setup : m_setups)
        f(*setup);
    f(*m_companyInfo);
    f(*m_hdrFtr);
    f(*m_coverPage);
    f(*m_emailText);
    f(*m_errataSheet);
    f(*m_splashText);
    f(*m_stationery);
}

void CThemeSD::Assign(const CThemeSD& other)
{
    if (&other == this)
        return;
    CRgsObject::Assign(other);
    m_themeName = other.m_themeName;
    m_themeVersion = other.m_themeVersion;
    // The kept key path comes from other as well; SetGuid clears it when the theme is to be stored
    // under a GUID of its own.
    m_keyPath = other.m_keyPath;
    m_bLoaded = other.m_bLoaded;
    CopyParts(other);
}

void CThemeSD::CopyParts(const CThemeSD& other)
{
    // Index i holds the same kind of setup in both themes because CreateParts fills the slots
    // alike, so AssignSetup gets matching pairs.
    for (int i = 0; i < kSetupCount; ++i)
        AssignSetup(*m_setups[i], *other.m_setups[i]);
    m_companyInfo->Assign(*other.m_companyInfo);
    m_hdrFtr->Assign(*other.m_hdrFtr);
    m_coverPage->Assign(*other.m_coverPage);
    m_emailText->Assign(*other.m_emailText);
    m_errataSheet->Assign(*other.m_errataSheet);
    m_splashText->Assign(*other.m_splashText);
    m_stationery->Assign(*other.m_stationery);
    // Contents and flags are copied separately: a part that is switched off in other still brings
    // its content along, and stays switched off here.
    m_bHasHdrFtr = other.m_bHasHdrFtr;
    m_bHasCoverPage = other.m_bHasCoverPage;
    m_bHasSplashScreen = other.m_bHasSplashScreen;
    m_bHasErrataSheet = other.m_bHasErrataSheet;
    m_bHasStationery = other.m_bHasStationery;
    m_bHasEmailText = true;
}

void CThemeSD::SetThemeName(const std::string& name)
{
    m_themeName = MakeFileNameSafe(name);
}

void CThemeSD::SetKeyPath(const std::string& path)
{
    CRgsObject::SetKeyPath(path);
    ForEachPart([&path](CRgsObject& part) { part.SetKeyPath(path); });
}

void CThemeSD::SetGuid(const std::string& guid)
{
    SetName(guid);
    // Drops the kept path of the theme and its parts, so that paths are built from the new name
    // and not from the old GUID.
    SetKeyPath({});
    ForEachPart([&guid](CRgsObject& part) { part.SetName(guid); });
}

void CThemeSD::SetParentKeyAll(const std::string& parentKey)
{
    // This also decides what Save and Load cover, as both test m_parentKey: going from an empty
    // key to a filled one adds six parts.
    SetParentKey(parentKey);
    ForEachPart([&parentKey](CRgsObject& part) { part.SetParentKey(parentKey); });
}

bool CThemeSD::Save(const char*)
{
    // The theme and every part in one batch: a theme is never stored half
    // old, half new.
    SettingsBatch batch;
    // Inside the batch: its Commit answers for every write.
    (void)WriteString("ThemeName", m_themeName);
    (void)WriteString("ThemeVersion", m_themeVersion);  // the batch's Commit answers
    (void)WriteInt("HasHdrFtr", m_bHasHdrFtr ? 1 : 0);  // the batch's Commit answers
    (void)WriteInt("HasCoverPage", m_bHasCoverPage ? 1 : 0);  // the batch's Commit answers
    (void)WriteInt("HasSplashScreen", m_bHasSplashScreen ? 1 : 0);  // the batch's Commit answers
    (void)WriteInt("HasErrataSheet", m_bHasErrataSheet ? 1 : 0);  // the batch's Commit answers
    (void)WriteInt("HasStationery", m_bHasStationery ? 1 : 0);  // the batch's Commit answers
    // A part's writes join this batch, whose Commit answers for them; a
    // part's own answer adds nothing (a read-only setup answers false and
    // writes nothing).
    auto part = [](CDrxSettings& settings) { (void)settings.Save(); };
    for (int i = kFullSizePS; i <= kErrataSheetPS; ++i)
        part(*m_setups[i]);
    part(*m_companyInfo);
    for (int i = kFullSizePleadingPS; i < kSetupCount; ++i)
        part(*m_setups[i]);
    // With an empty parent key, 13 of the 19 parts are stored: the twelve setups and the company
    // information. Load has the same condition and must keep it, or it would look for parts that
    // were not saved.
    if (!m_parentKey.empty()) {
        part(*m_hdrFtr);
        part(*m_coverPage);
        part(*m_emailText);
        part(*m_errataSheet);
        part(*m_splashText);
        part(*m_stationery);
    }
    return batch.Commit();
}

bool CThemeSD::Load(const char*)
{
    // The present name serves as the default, and m_themeName also receives the result. The copy
    // keeps the default text valid while the member is overwritten; the version below is handled
    // the same way.
    const std::string name = m_themeName;
    GetString("ThemeName", m_themeName, name.c_str(), 255);
    const std::string version = m_themeVersion;
    GetString("ThemeVersion", m_themeVersion, version.c_str(), 255);
    // The flag's present value is its own default, so a missing value leaves it unchanged.
    GetBool("HasHdrFtr", m_bHasHdrFtr, m_bHasHdrFtr);
    GetBool("HasCoverPage", m_bHasCoverPage, m_bHasCoverPage);
    GetBool("HasSplashScreen", m_bHasSplashScreen, m_bHasSplashScreen);
    GetBool("HasErrataSheet", m_bHasErrataSheet, m_bHasErrataSheet);
    GetBool("HasStationery", m_bHasStationery, m_bHasStationery);
    for (int i = kFullSizePS; i <= kErrataSheetPS; ++i)
        m_setups[i]->Load();
    m_companyInfo->Load();
    for (int i = kFullSizePleadingPS; i < kSetupCount; ++i)
        m_setups[i]->Load();
    if (!m_parentKey.empty()) {
        m_hdrFtr->Load();
        m_coverPage->Load();
        m_emailText->Load();
        m_errataSheet->Load();
        m_splashText->Load();
        m_stationery->Load();
        // Set for a filled parent key alone. With an empty one the theme counts as loaded once
        // ImportFromAuxData has run.
        m_bLoaded = true;
    }
    // True even when nothing was stored, so the answer does not show whether the theme exists in
    // the settings.
    return true;
}

CBasePS* CThemeSD::GetPrintSetup(int printType) const
{
    // Print types and setup indexes are numbered differently, so a type must not be used as an
    // index: type 6 is the errata sheet, which sits at index 5, and type 7 the cover page, at
    // index 4. The returned setup still belongs to the theme.
    switch (printType) {
    case ThemePrintType::kCondensedTranscript: return m_setups[kCondensedPS].get();
    case ThemePrintType::kWordIndex:
    case ThemePrintType::kWordIndexAlt: return m_setups[kWordIndexPS].get();
    case ThemePrintType::kDictionary: return m_setups[kDictionaryPS].get();
    case ThemePrintType::kErrataSheet: return m_setups[kErrataSheetPS].get();
    case ThemePrintType::kCoverPage: return m_setups[kCoverPagePS].get();
    case ThemePrintType::kFullSizePleading: return m_setups[kFullSizePleadingPS].get();
    case ThemePrintType::kCondensedPleading: return m_setups[kCondensedPleadingPS].get();
    case ThemePrintType::kFullSizeDocument: return m_setups[kFullSizeDocumentPS].get();
    case ThemePrintType::kCondensedDocument: return m_setups[kCondensedDocumentPS].get();
    case ThemePrintType::kFullSizeResearch: return m_setups[kFullSizeResearchPS].get();
    case ThemePrintType::kCondensedResearch: return m_setups[kCondensedResearchPS].get();
    // Types 0 and 1, the two full-size transcript types, arrive here too, along with unknown
    // numbers. The result is therefore not null.
    default: return m_setups[kFullSizePS].get();
    }
}

bool CThemeSD::IsEqual(const CThemeSD& other) const
{
    if (!m_companyInfo->IsEqual(*other.m_companyInfo))
        return false;
    // The flags must agree, and the content matters just when both are set. Two themes with
    // headers switched off are equal here even if their stored texts differ; the optional parts
    // below follow the same rule.
    if (m_bHasHdrFtr != other.m_bHasHdrFtr || (m_bHasHdrFtr && !m_hdrFtr->IsEqual(*other.m_hdrFtr)))
        return false;
    if (m_bHasCoverPage != other.m_bHasCoverPage ||
        (m_bHasCoverPage && !m_coverPage->IsSameText(*other.m_coverPage)))
        return false;
    if (m_bHasErrataSheet != other.m_bHasErrataSheet ||
        (m_bHasErrataSheet && !m_errataSheet->IsSameText(*other.m_errataSheet)))
        return false;
    if (m_bHasSplashScreen != other.m_bHasSplashScreen ||
        (m_bHasSplashScreen && !m_splashText->IsEqual(*other.m_splashText)))
        return false;
    if (m_bHasStationery != other.m_bHasStationery ||
        (m_bHasStationery && !m_stationery->IsEqual(*other.m_stationery)))
        return false;
    // Six of the twelve setups count. Themes that differ just in a pleading, document or research
    // setup, in the e-mail text, or in name or version are equal.
    for (int i : {kFullSizePS, kCondensedPS, kWordIndexPS, kCoverPagePS, kErrataSheetPS, kDictionaryPS}) {
        if (!SetupsEqual(*m_setups[i], *other.m_setups[i]))
            return false;
    }
    return true;
}

bool CThemeSD::ImportFromAuxData(const CTXAuxData& aux)
{
    CCompanyInfo& company = *m_companyInfo;
    // The company fields are overwritten even by empty texts, so nothing of the theme's earlier
    // company remains. The print setups and the theme's name and GUID are not touched by the
    // import.
    company.SetCompanyName(aux.szCompany.Str());
    company.SetEmail(aux.szCompanyEmail.Str());
    company.SetFax(aux.szCompanyFax.Str());
    company.SetPhone(aux.szCompanyPhone.Str());
    company.SetHomePage(aux.szCompanyHomePage.Str());
    company.SetSchedulingPage(aux.szCompanySchedulePage.Str());

    std::vector<std::string> texts;
    for (const auto& text : aux.HdrFtrTexts.Texts)
        texts.push_back(text.Str());
    m_hdrFtr->SetFromArray(texts);

    // The theme keeps whole documents: the objects a transcript holds apart
    // go back into the text, or the theme's files would lose them.
    auto importDocument = [&aux](CRtfRgsObject& document, const CTXTextBlock& block, uint32_t kind) {
        // An absent block leaves the document's text as it was, and the flags below go by the text
        // then held. The file name is taken separately, since a block may carry a name without
        // text.
        if (block.Present())
            document.SetText(aux.RestoreObjects(block, kind));
        if (!block.FileName.Empty())
            document.SetFileName(block.FileName.Str());
    };
    importDocument(*m_coverPage, aux.CoverPageRtf, kTXObjectCoverPage);
    importDocument(*m_emailText, aux.EmailTextBlock, kTXObjectEmailText);
    importDocument(*m_errataSheet, aux.ErrataSheetRtf, kTXObjectErrataSheet);

    if (aux.bShowSplashText)
        m_splashText->SetText(aux.szSplashText.Str());
    // Without a picture in the record, the stationery is emptied so that an earlier one does not
    // stay in the theme.
    if (aux.StationeryPicture)
        m_stationery->SetFromAuxData(*aux.StationeryPicture);
    else
        m_stationery->Free();

    m_bLoaded = true;
    // The flags are worked out last because they read the parts just filled.
    m_bHasHdrFtr = !m_hdrFtr->IsEmpty();
    m_bHasCoverPage = !m_coverPage->GetText().empty();
    m_bHasErrataSheet = !m_errataSheet->GetText().empty();
    m_bHasEmailText = true;
    m_bHasSplashScreen = aux.bShowSplashText != 0;
    // Goes by the type and not by the presence of a picture object: ApplyToAuxData leaves an
    // object in the record even for a theme without stationery.
    m_bHasStationery = m_stationery->GetType() != CStationery::kTypeNone;
    return true;
}

bool CThemeSD::ApplyToAuxData(CTXAuxData& aux)
{
    // The record borrows this pointer, so the theme must outlive its use there. GetName below
    // gives the GUID, not the theme's display name.
    aux.AppliedTheme.Theme = this;
    aux.AppliedTheme.Name = m_themeName;
    aux.AppliedTheme.Guid = GetName();
    aux.AppliedTheme.Version = m_themeVersion;

    const CCompanyInfo& company = *m_companyInfo;
    aux.szCompany = company.GetCompanyName();
    aux.szCompanyEmail = company.GetEmail();
    aux.szCompanyFax = company.GetFax();
    aux.szCompanyPhone = company.GetPhone();
    aux.szCompanyHomePage = company.GetHomePage();
    aux.szCompanySchedulePage = company.GetSchedulingPage();

    for (int line = 0; line < CHdrFtr::kPositions; ++line) {
        if (m_bHasHdrFtr) {
            aux.HdrFtrTexts.SetLine(line, m_hdrFtr->GetLeft(line).c_str(), m_hdrFtr->GetCenter(line).c_str(),
                                    m_hdrFtr->GetRight(line).c_str());
        } else {
            // Positions are blanked rather than skipped, or header lines from an earlier theme
            // would stay in the record.
            aux.HdrFtrTexts.SetLine(line, "", "", "");
        }
    }

    if (m_bHasCoverPage) {
        const std::string fileName = m_coverPage->GetFileName();
        aux.CoverPageRtf.FileName = fileName;
        // The record receives the file name, not the text that the part holds in memory.
        aux.LoadCoverPage(fileName.c_str());
    } else {
        aux.CoverPageRtf.Free();
        // The name is cleared along with the text because ImportFromAuxData accepts a file name by
        // itself and would carry the old one into a theme.
        aux.CoverPageRtf.FileName.Clear();
    }

    // No flag is tested, as the e-mail text counts as present in every theme.
    const std::string emailFile = m_emailText->GetFileName();
    aux.LoadEmailText(emailFile.c_str());
    aux.EmailTextBlock.FileName = emailFile;

    if (m_bHasErrataSheet) {
        const std::string fileName = m_errataSheet->GetFileName();
        aux.LoadErrataSheet(fileName.c_str());
        aux.ErrataSheetRtf.FileName = fileName;
    } else {
        aux.ErrataSheetRtf.Free();
        aux.ErrataSheetRtf.FileName.Clear();
    }

    aux.SetSplashText(m_bHasSplashScreen ? m_splashText->GetText().c_str() : "");

    // Made even if the theme has no stationery, so that both branches below have an object to fill
    // or to free.
    if (!aux.StationeryPicture)
        aux.StationeryPicture = std::make_unique<CTXPicture>();
    CTXPicture& picture = *aux.StationeryPicture;
    if (m_bHasStationery) {
        const CStationery& st = *m_stationery;
        // RTF stationery is passed as bytes with their length, a picture as a handle with its
        // width and height; both carry the position.
        if (st.GetType() == CStationery::kTypeRtf) {
            picture.SetMemory(st.GetRtf(), st.GetLength(), static_cast<uint32_t>(st.GetPosition()));
        } else if (st.GetType() == CStationery::kTypePicture) {
            picture.SetGlobal(st.GetPicture(), static_cast<uint32_t>(st.GetWidth()),
                              static_cast<uint32_t>(st.GetHeight()), static_cast<uint32_t>(st.GetPosition()));
        }
    } else {
        picture.Free();
    }
    return true;
}

bool CThemeSD::WriteThemeFiles()
{
    // Every part is tried, so that one bad file does not keep the others
    // old; each failure is logged with its part and path (the file layer has
    // put the cause in the error state).
    bool ok = true;
    auto write = [this, &ok](CRgsObject& part, const char* what, const char* folder, const char* extension) {
        const std::string path = GetThemeFilePath(*this, folder, nullptr, extension, false);
        if (part.WriteToFile(path))
            return;
        // Goes from true to false and not back, so a later success cannot hide an earlier failure.
        ok = false;
        SDLogPPErrorF("Theme %s: the %s could not be written to %s", GetName().c_str(), what, path.c_str());
    };
    // Switched-off documents are skipped; a file written for one earlier is left as it is.
    if (m_bHasCoverPage)
        write(*m_coverPage, "cover page", "Cover Pages", ".rtf");
    if (m_bHasErrataSheet)
        write(*m_errataSheet, "errata sheet", "Errata Sheets", ".rtf");
    write(*m_emailText, "e-mail text", "EmailText", ".txt");
    // The extension follows the type, .dib for a picture and .rtf otherwise, so changing the type
    // also changes the path written to.
    if (m_bHasStationery)
        write(*m_stationery, "stationery", "Stationery",
              m_stationery->GetType() == CStationery::kTypePicture ? ".dib" : ".rtf");
    return ok;
}
