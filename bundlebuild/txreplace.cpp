// The replacement of a bundle transcript by its new version: validation
// through the comparer, the copy into the bundle, the links and video line
// ids carried over, the records swapped, and the way back when a step
// fails.
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/pubtxinfo.h"
#include "bundlebuild/saveas.h"
#include "bundlebuild/txctlr.h"
#include "bundlebuild/tximportui.h"
#include "bundlebuild/txreplace_p.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "transcript/stream/auxdata.h"
#include "transcript/casexml.h"
#include "transcript/shellservices.h"
#include "transcript/txcompare.h"
#include "transcript/txfile.h"
#include "transcript/txwriter.h"
#include "transcript/txreader.h"
#include "util/guid.h"
#include "util/messagebox.h"
#include "util/nativepath.h"
#include "util/transcripttext.h"
#include "util/xerr.h"
#include "util/xfilesys.h"
#include "util/xmlcatalog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <tuple>

namespace cui {

namespace {

// Message-box styles and the answer the question needs.
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbIconQuestion = 0x20;
// Of the Yes and No buttons the second is No, so pressing Enter does not accept a poor match.
constexpr unsigned kMbDefButton2 = 0x100;
constexpr int kIdYes = 6;

constexpr char kVideoDtd[] = "bndr2001_02_12.dtd";

// The format must take two unsigned longs and an int, in that order; the parameter types convert
// narrower arguments to match. Text beyond 63 characters would be cut off.
std::string Format(const char* format, unsigned long a, unsigned long b, int c)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The name is a transcript id or a temporary GUID: re-mapped links can wait under a GUID until
// they are merged into the document named after the transcript.
std::string LinksDocument(CBundleManager& manager, const std::string& name)
{
    return StoredPathJoin(manager.GetLinksFolder(), name + ".xml");
}

// The transcript's record as the bundle keeps it at the transcript's place.
CPubBundleTranscript RecordFor(const CPubTranscriptInfo& info)
{
    CPubBundleTranscript record;
    info.CopyToBundleRecord(record, true, true);
    // Set after CopyToBundleRecord so that it has the last word on the path. It must name the same
    // file the callers copy the transcript to, the GUID plus .ptx in the transcripts folder.
    record.strPath = ".\\Transcripts\\" + info.GetGuid() + ".ptx";
    record.strPathType = "RELATIVE";
    return record;
}

// Gives the new version its own GUID when it would share one with a
// transcript of the bundle; the source is rewritten into the backup's
// folder, never in place. False when the rewrite failed.
bool TakeFreshGuid(std::string& newPath, CTXAuxData& aux, CTxUpdateBackup& backup, CContentId& newId)
{
    const std::string guid = txreplace::NewGuidText();
    GUID parsed{};
    if (!ParseGuid(guid.c_str(), parsed))
        return false;
    // aux has the new GUID even when the rewrite below fails, so a caller must give up on false.
    // newPath and newId change only on success and then agree with aux.
    aux.TxGuid = parsed;
    const std::string copy = backup.GetFolder() + guid + ".ptx";
    if (!txreplace::RewriteWithAux(newPath, std::string(), copy, aux))
        return false;
    newPath = copy;
    newId = CContentId(0, guid);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- helpers

namespace txreplace {

// Writes source to target with the caller's aux data instead of the stored data. The password
// opens the source only; the target is written with a default key.
bool RewriteWithAux(const std::string& source, const std::string& password, const std::string& target,
                    CTXAuxData& aux)
{
    CTXAuxData stored;
    uint16_t hdrFtrOption = 0;
    {
        // The header is read for its header and footer option, which the rewrite must pass on; the
        // aux data that comes with it is not used. The inner scope closes the reader before the
        // source is opened again for the rewrite.
        const OpenTranscriptForReading reader(GetSessionManager(), source, CTranscriptKey(password));
        reader.ReadHeader(stored, &hdrFtrOption, true);
    }
    if (!RewriteTranscriptFile(source, CTranscriptKey(password), target, CTranscriptKey(), false, false, hdrFtrOption,
                               aux, 0, std::string())) {
        SDLogPPErrorF("The transcript %s could not be rewritten to %s: %s", source.c_str(), target.c_str(),
                      XErrGetCode().c_str());
        return false;
    }
    return true;
}

SSideFile SideFileOf(const CTxImportData& record)
{
    SSideFile side;
    const std::string lower = LowerAscii(record.strVideoPath);
    side.isVid = lower.ends_with(".vid");
    side.isXml = lower.ends_with(".xml");
    // Only an .xml path is checked on disk. A missing Depo.XML gives present and isXml false and
    // an empty path, while Depo.vid counts as present without a check. Other extensions are
    // present with both marks false.
    side.present = !record.strVideoPath.empty() && !(side.isXml && !Exists(record.strVideoPath));
    if (!side.present)
        side.isXml = false;
    side.path = side.present ? record.strVideoPath : std::string();
    return side;
}

}  // namespace txreplace

using txreplace::Exists;

// ---------------------------------------------------------------- validation

bool CTxImportUI::ValidateUpdate(void*, const std::string& newPath, CTXAuxData*)
{
    // The comparer outlives this call on purpose: RemapLinks and TranslateVideoLineId later map
    // old positions to new ones through it.
    m_pComparer = std::make_unique<cu::CSyncTran>();
    CBundleManager* manager = CBundleManager::ExistingInstance();
    const std::string oldPath = manager != nullptr ? manager->GetTranscriptFilePath(m_target) : std::string();
    // No current manager gives an empty old path, which counts as a failed comparison. Dropping
    // the comparer then makes UpdateTranscripts return at its first test.
    if (oldPath.empty() || !m_pComparer->CompareFiles(oldPath, newPath)) {
        SDLogPPErrorF("The transcripts %s and %s could not be compared", oldPath.c_str(), newPath.c_str());
        m_pComparer.reset();
        return false;
    }
    // The question is asked only below the low-match limit, and every answer other than Yes
    // refuses the update.
    if (m_pComparer->GetMatchPercentage() < cu::CSyncTran::kLowMatchPercentage &&
        MessageBoxTypeF(kMbYesNo | kMbIconQuestion | kMbDefButton2, "%s", cu::CSyncTran::kLowMatchQuestion) !=
            kIdYes)
        return false;
    return true;
}

// ---------------------------------------------------------------- the way back

void CTxImportUI::Undo(CTxUpdateBackup& backup, const std::vector<std::string>& written, const CContentId& added)
{
    // An empty id text means no record was added yet. The record goes first, then the files
    // written for it, and the restore comes last so that it decides the content of any path both
    // have touched.
    if (!added.GetIdText().empty())
        if (CTxCtlr* controller = CTxCtlr::GetInstance())
            controller->Delete(added);
    for (const std::string& path : written)
        txreplace::Remove(path);
    if (!backup.Restore())
        SDLogPPError("The transcript's files could not all be put back after a failed update");
}

// ---------------------------------------------------------------- from the wizard

int32_t CTxImportUI::UpdateTranscripts(void* window, CTxImportDataList& records)
{
    // ValidateUpdate must have run and kept its comparer; without it no link or video line could
    // be mapped.
    if (!m_pComparer || records.empty())
        return 0;
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CTxCtlr* controller = CTxCtlr::GetInstance();
    if (bundle == nullptr || controller == nullptr)
        return 0;
    CTxImportData& first = records[0];
    const int32_t kind = first.nKind;
    // Packaged sources are brought in by their own importers below, so the checks on a converted
    // output file do not apply to them.
    const bool packaged = kind == kTxSourceBundleXml || kind == kTxSourceOtherBundle || kind == kTxSourceExchangePackage;
    // For a case database with several records, the second one carries the converted file and the
    // side file. Kind, flags and GUID are still taken from the first.
    CTxImportData& item = kind == kTxSourceCaseDatabase && records.size() > 1 ? records[1] : first;
    // A source the wizard marked (its transcript was not written) keeps
    // its status, and nothing of the bundle changes.
    if (!packaged && !item.strStatus.empty())
        return 0;
    if (!packaged && item.strOutputPath.empty()) {
        item.strStatus = "XERR_FILEGENERIC";
        return 0;
    }
    if (!Exists(manager->GetTranscriptFilePath(m_target))) {
        first.strStatus = kFileGone;
        return 0;
    }
    CPubBundleTranscript oldRecord;
    bundle->GetTranscript(m_target, oldRecord);
    // Taken before anything in the bundle changes, since Undo depends on it. Its folder also
    // serves as work space for a transcript rewritten with a fresh GUID and for the video
    // document.
    CTxUpdateBackup backup(*manager, m_target);
    if (!backup.IsValid()) {
        first.strStatus = "The transcript could not be backed up before the update.";
        return 0;
    }
    CContentId newId(0, first.strGuid);
    // A temporary name for the re-mapped links. The new version may bring a links document under
    // its own id, and the two must stay apart until the merge near the end.
    const std::string g1 = txreplace::NewGuidText();

    std::string converted = item.strOutputPath;
    const txreplace::SSideFile side = txreplace::SideFileOf(item);
    CTXAuxData aux;
    txreplace::ReadAuxData(converted, std::string(), aux, true);

    bool keepSameId = false;
    if (packaged) {
        // A package can carry the very transcript being replaced. Old and new then share one
        // record, and the delete step near the end must be skipped or it would remove the new
        // version.
        keepSameId = m_target.GetIdText() == newId.GetIdText();
    } else {
        // One id for the record, the links and the video: the converted
        // file's own, or a fresh one when the bundle holds it already.
        newId = CContentId(0, txreplace::LowerAscii(FormatGuid(aux.TxGuid)));
        CPubBundleTranscript existing;
        if (bundle->GetTranscript(newId, existing) && !TakeFreshGuid(converted, aux, backup, newId)) {
            first.strStatus = "The new transcript could not be given an identity of its own.";
            return 0;
        }
    }

    const bool replaceText = (first.dwFlags & kTxImportReplaceText) != 0;
    std::vector<std::string> written;
    // This has to happen while the old links document is still there, because RemapLinks removes
    // it after writing the new one. A later failure therefore has to bring it back from the
    // backup.
    if (replaceText && RemapLinks(m_target.GetIdText(), newId.GetIdText(), g1))
        written.push_back(LinksDocument(*manager, g1));

    int32_t result = 0;
    // Stands for "no record added"; Undo deletes a record only when this id has text.
    CContentId added(-1, "");
    try {
        if (kind == kTxSourceBundleXml || kind == kTxSourceOtherBundle) {
            result = ImportBundle(records, window, true) ? 1 : 0;
        } else if (kind == kTxSourceExchangePackage) {
            result = ImportExchangePackage(records, window, true) ? 1 : 0;
        } else if (replaceText) {
            CPubTranscriptInfo info;
            info.SetFromAuxData(aux);
            info.SetGuid(newId.GetIdText());
            info.m_bMediaPresent = side.present || side.isVid;
            const std::string target = StoredPathJoin(manager->GetTranscriptsFolder(), info.GetGuid() + ".ptx");
            // The file is copied before the record is added, so the bundle does not get a record
            // whose transcript file is still to come.
            XFileSys().CopyFile(converted, target);
            written.push_back(target);
            result = controller->Add(RecordFor(info)) ? 1 : 0;
            if (result != 0)
                added = CContentId(0, info.GetGuid());
            keepSameId = false;
            // The old video follows once the new record is there to
            // describe it.
            if (result != 0 && oldRecord.bIsMediaPresent && !side.isXml && !side.isVid &&
                SyncVideo(target, m_target, newId, backup.GetFolder()))
                bundle->SetTranscriptMediaPresent(newId);
            // A side file other than .vid is copied as it is to the new id's video path, whereas a
            // .vid is converted. The old video was carried over above only when the new version
            // brings neither an .xml nor a .vid.
            if (result != 0 && side.present && !side.isVid) {
                const std::string video = manager->GetTranscriptVideoPath(newId);
                XFileSys().CopyFile(side.path, video);
            } else if (result != 0 && item.HasVideoData() && side.isVid) {
                // A failed conversion sets the result to 0 and so undoes the whole update, unlike
                // a failed SyncVideo, which only leaves the media mark unset.
                result = ConvertVidSideFile(side.path, newId) ? 1 : 0;
            }
        } else {
            // Only the new media go to the transcript as it is.
            CPubTranscriptInfo info;
            info.SetFromBundleRecord(oldRecord);
            if (side.present || side.isVid)
                info.m_bMediaPresent = true;
            // Starting from the old record keeps the values of fields that CopyToBundleRecord does
            // not write.
            CPubBundleTranscript record = oldRecord;
            info.CopyToBundleRecord(record, false);
            if (bundle->UpdateTranscript(record)) {
                if (side.present && !side.isVid)
                    XFileSys().CopyFile(side.path, manager->GetTranscriptVideoPath(m_target));
                else if (item.HasVideoData() && side.isVid)
                    ConvertVidSideFile(side.path, m_target);
                bundle->SetTranscriptMediaPresent(m_target);
            }
            // The link merge and the record swap below belong to replaced text only; here the id
            // stays and no links were re-mapped.
            return 0;
        }
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        // The exception ends here, and the zero result sends control to the same way back as a
        // step that reported failure.
        result = 0;
    }

    if (result == 0) {
        // A plain replacement is undone in full. After a packaged import only the link move is
        // reversed, and without replaced text no links were moved, so there is nothing to put
        // back.
        if (replaceText && !packaged) {
            Undo(backup, written, added);
        } else if (replaceText) {
            // What the importer did is its own; the links we moved go back.
            for (const std::string& path : written)
                txreplace::Remove(path);
            backup.RestoreLinkDocument();
        }
        return 0;
    }

    // The re-mapped links join whatever links the new id has already.
    const std::string p1 = LinksDocument(*manager, g1);
    const std::string p2 = LinksDocument(*manager, newId.GetIdText());
    const std::string p3 = LinksDocument(*manager, txreplace::NewGuidText());
    // Frees the final name before the merge. With new id B, temporary name T and fresh name F, an
    // existing B.xml is copied to F.xml and removed; then T.xml and F.xml are merged into a new
    // B.xml. Without a B.xml there is no F.xml either, and the merge passes over it.
    if (Exists(p2) && XFileSys::ReplaceWithCopy(p2, p3) == 0)
        txreplace::Remove(p2);
    MergeLinkDocuments(p1, p3, p2, newId.GetIdText());

    // From here the old version goes. Up to this point its record is still in the bundle, which is
    // what lets the failures above be taken back.
    if (!keepSameId && replaceText) {
        if (!controller->Delete(m_target)) {
            // The old record stayed: the two may not both be in the bundle.
            Undo(backup, written, added);
            first.strStatus = "The old transcript could not be removed from the bundle.";
            return 0;
        }
        // Only after the old record is gone, and with no Undo after it, since the originals are
        // what a way back would need in place.
        backup.DeleteOriginals();
    }
    CPubBundleTranscript newRecord;
    bundle->GetTranscript(newId, newRecord);
    SendEvent(CBndCtrlEvent::kSelectAndOpen, 0, -1, newId.GetIdText(), std::string(), std::string());
    return 1;
}

// ---------------------------------------------------------------- from one file

bool CTxImportUI::UpdateTranscriptFromFile(const std::string& newPathIn, CTXAuxData& aux, bool)
{
    // This path does its own validation, so callers need not run ValidateUpdate first; it also
    // creates the comparer that the link and video steps use.
    if (!ValidateUpdate(nullptr, newPathIn, &aux) || !m_pComparer)
        return false;
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CTxCtlr* controller = CTxCtlr::GetInstance();
    if (bundle == nullptr || controller == nullptr)
        return false;
    const std::string oldPath = manager->GetTranscriptFilePath(m_target);
    if (!Exists(oldPath))
        return false;
    CPubBundleTranscript oldRecord;
    bundle->GetTranscript(m_target, oldRecord);
    SendEvent(CBndCtrlEvent::kCode28, m_target.GetNumber(), 0, m_target.GetIdText(), oldPath, std::string());
    CTxUpdateBackup backup(*manager, m_target);
    if (!backup.IsValid()) {
        MessageBoxF("The transcript could not be backed up; it was not updated.");
        return false;
    }

    // A local copy, because TakeFreshGuid may point it at a rewritten file in the backup's folder.
    // The copy into the bundle must use that file, whose inner GUID matches the new record.
    std::string newPath = newPathIn;
    CContentId newId(0, txreplace::LowerAscii(FormatGuid(aux.TxGuid)));
    CPubBundleTranscript existing;
    // The same GUID as the old one, or as any other transcript of the
    // bundle: the two records would share an id.
    if ((newId.GetIdText() == m_target.GetIdText() || bundle->GetTranscript(newId, existing)) &&
        !TakeFreshGuid(newPath, aux, backup, newId)) {
        MessageBoxF("The new transcript could not be given an identity of its own; it was not updated.");
        return false;
    }

    std::vector<std::string> written;
    CContentId added(-1, "");
    try {
        // The empty name writes the links straight under the new id. No temporary document or
        // merge is needed, as this path has no importer that could bring links of its own.
        if (RemapLinks(m_target.GetIdText(), newId.GetIdText(), std::string()))
            written.push_back(LinksDocument(*manager, newId.GetIdText()));
        CPubTranscriptInfo info;
        info.SetFromAuxData(aux);
        info.SetGuid(newId.GetIdText());
        // Starts without media; the mark is set further down, once SyncVideo has put a video
        // document in place.
        info.m_bMediaPresent = false;
        const std::string target = StoredPathJoin(manager->GetTranscriptsFolder(), info.GetGuid() + ".ptx");
        XFileSys().CopyFile(newPath, target);
        written.push_back(target);
        if (!controller->Add(RecordFor(info))) {
            Undo(backup, written, added);
            return false;
        }
        // Set only after Add succeeded, so that an earlier Undo does not try to delete a record
        // that was not added.
        added = newId;
        // The old video follows once the new record is there to describe
        // it; a video that cannot follow does not stop the update.
        if (oldRecord.bIsMediaPresent && SyncVideo(target, m_target, newId, backup.GetFolder()))
            bundle->SetTranscriptMediaPresent(newId);
        // The old record goes last: SyncVideo reads the old transcript's video through its id, and
        // until now each failure could still return to the old version.
        if (!controller->Delete(m_target)) {
            Undo(backup, written, added);
            return false;
        }
        backup.DeleteOriginals();
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
        Undo(backup, written, added);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- links

bool CTxImportUI::RemapLinks(const std::string& oldId, const std::string& newId, const std::string& outputName)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (!m_pComparer || manager == nullptr)
        return false;
    const std::string source = LinksDocument(*manager, oldId);
    const std::string output = LinksDocument(*manager, outputName.empty() ? newId : outputName);
    // No links document means nothing to carry over. The callers take false as "nothing written"
    // and go on with the update.
    if (!Exists(source))
        return false;

    {
        // The inner scope closes both link documents before the old file is removed below.
        CTranscriptLinkList input(source);
        std::unique_ptr<CTranscriptLinks> links = input.IsValid() ? input.GetTranscriptLinks(oldId) : nullptr;
        if (links) {
            CTranscriptLinkList out;
            CTranscriptLinks moved;
            // The links are filed under the new id even when the file has a temporary name.
            // MergeLinkDocuments looks them up by that id and would find nothing under another.
            moved.SetGuid(newId);
            for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
                std::unique_ptr<CTranscriptLink> link = links->GetLink(i);
                if (!link)
                    continue;
                SDLogPPDebugF("Starting Link %d:%d:%d to %d:%d:%d", link->GetStartPage(), link->GetStartLine(),
                              link->GetStartPos(), link->GetEndPage(), link->GetEndLine(), link->GetEndPos());
                // A link whose text is gone from the new version is dropped.
                if (!m_pComparer->MapLink(*link))
                    continue;
                // MapLink changes the link itself, so the same getters now give the position in
                // the new version.
                SDLogPPDebugF("Ending Link %d:%d:%d to %d:%d:%d", link->GetStartPage(), link->GetStartLine(),
                              link->GetStartPos(), link->GetEndPage(), link->GetEndLine(), link->GetEndPos());
                moved.AddLink(*link);
            }
            // The old document goes only once the new one is written.
            if (!out.AddLinks(moved) || !out.SaveAs(output)) {
                SDLogPPErrorF("The re-mapped links could not be written to %s", output.c_str());
                return false;
            }
        }
    }
    // A leftover old document is reported but does not fail the call, because the new one is
    // already written. errno is read at once, before another call can change it.
    if (!txreplace::Remove(source)) {
        const std::string number = std::to_string(errno);
        XErrReport("XERR_FILEDELETE", number.c_str(), source.c_str());
    }
    return true;
}

// Merges both documents into output and then removes them, so output must be a different path from
// either input. Returns 1 when the merged document was saved, otherwise 0 with the inputs left in
// place.
int32_t CTxImportUI::MergeLinkDocuments(const std::string& first, const std::string& second,
                                        const std::string& output, const std::string& newId)
{
    CTranscriptLinkList out;
    CTranscriptLinks merged;
    merged.SetGuid(newId);
    // A link both documents hold (the re-mapped one and the one the new
    // version brings) is kept once.
    using LinkKey = std::tuple<std::string, std::string, uint32_t, uint32_t>;
    // Two links are the same when exhibit, action, start and end all agree. Two links to one
    // exhibit with different end points are both kept. The first document is read first, so its
    // copy is the one that stays.
    std::set<LinkKey> seen;
    for (const std::string* input : {&first, &second}) {
        // An input that is missing, not valid or without links for this id adds nothing and does
        // not stop the merge.
        if (!Exists(*input))
            continue;
        CTranscriptLinkList document(*input);
        std::unique_ptr<CTranscriptLinks> links = document.IsValid() ? document.GetTranscriptLinks(newId) : nullptr;
        if (!links)
            continue;
        for (int32_t i = 0; i < links->GetLinkCount(); ++i) {
            std::unique_ptr<CTranscriptLink> link = links->GetLink(i);
            if (!link)
                continue;
            LinkKey key(link->GetExhibitId(), link->GetAction(), link->GetStartPoint().GetPacked(),
                        link->GetEndPoint().GetPacked());
            if (seen.insert(std::move(key)).second)
                merged.AddLink(*link);
        }
    }
    if (!out.AddLinks(merged) || !out.SaveAs(output)) {
        SDLogPPErrorF("The merged links could not be written to %s", output.c_str());
        return 0;
    }
    // Removed only after the save, so a failed write does not lose the links.
    txreplace::Remove(first);
    txreplace::Remove(second);
    return 1;
}

// ---------------------------------------------------------------- video

bool CTxImportUI::SyncVideo(const std::string& newPath, const CContentId& oldId, const CContentId& newId,
                            const std::string& workFolder)
{
    SDLogPPDebug("bool cui::CTxImportUI::SyncVideo(const std::string&, const CContentId&, const CContentId&, "
                 "const std::string&)");
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr)
        return false;
    // The document is built in the work folder and copied to the bundle's video folder only when
    // complete, so a failure halfway leaves no partial video there.
    const std::string outXml = workFolder + newId.GetIdText() + ".xml";
    const std::string dtdTarget = workFolder + kVideoDtd;
    // The DTD has to lie beside the working document before _SyncVideo exports and loads it; if it
    // cannot be placed, no sync is tried.
    const std::optional<std::string> dtd = XMLResolveDefinitionFile(kVideoDtd);
    if (!dtd || XFileSys::ReplaceWithCopy(*dtd, dtdTarget) != 0) {
        SDLogPPErrorF("Unable to copy Video xml DTD: %s", dtdTarget.c_str());
        return false;
    }
    const bool ok = _SyncVideo(newPath, oldId, newId, outXml);
    if (ok) {
        const std::string video = StoredPathJoin(manager->GetVideoFolder(), newId.GetIdText() + ".xml");
        if (XFileSys::ReplaceWithCopy(outXml, video) != 0) {
            SDLogPPErrorF("Unable to copy updated Video Sync information: %s", video.c_str());
            return false;
        }
        // The old video document goes with the old transcript.
    }
    return ok;
}

// Exports the new transcript's information to outXml, loads it back, swaps in the old video node
// and moves its line ids to the new text. SyncVideo must have prepared the folder of outXml.
bool CTxImportUI::_SyncVideo(const std::string& newPath, const CContentId& oldId, const CContentId& newId,
                             const std::string& outXml)
{
    SDLogPPDebug("bool cui::CTxImportUI::_SyncVideo(const std::string&, const CContentId&, const CContentId&, "
                 "const std::string&)");
    CBundleManager* manager = CBundleManager::ExistingInstance();
    if (manager == nullptr || !ExportTranscriptInfoXML(newPath, newId, outXml))
        return false;
    CBinderXMLDoc output;
    if (!output.Load(outXml)) {
        SDLogPPErrorF("Unable to open new Video xml: %s", outXml.c_str());
        return false;
    }
    const std::string oldVideo = manager->GetTranscriptVideoPath(oldId);
    CBinderXMLDoc input;
    if (oldVideo.empty() || !input.Load(oldVideo)) {
        SDLogPPErrorF("Unable to open old Video xml: %s", oldVideo.c_str());
        return false;
    }
    if (input.GetRootElement() == nullptr) {
        SDLOG_ERROR("Unable to find root of input Video XML document");
        return false;
    }
    XMLNodePtr video = input.FindRootChild("VideoEx");
    if (video == nullptr) {
        SDLOG_ERROR("No VideoEx node in existing transcript video XML");
        return false;
    }
    XMLNodePtr root = output.GetRootElement();
    if (root == nullptr) {
        SDLOG_ERROR("Failed to find root of output Video XML");
        return false;
    }
    // The export may have brought the video of an earlier transcript under
    // this id: the old transcript's is the one to keep.
    while (XMLNodePtr stale = output.FindRootChild("VideoEx"))
        output.RemoveNode(stale);
    // From here the work is on the copy inside output. The old video document is only read, so it
    // stays as it was if a later step fails.
    if (output.AppendCopy(root, video) == nullptr)
        return false;

    for (XMLNodePtr offsets : output.SelectNodes(root, "VideoEx/VideoSources/VideoSource/Offsets")) {
        std::string start = output.GetAttributeValue(offsets, "StartID");
        std::string end = output.GetAttributeValue(offsets, "EndID");
        // Both ends are translated in local strings and stored together. If either line has no
        // counterpart, both old ids stay, so the pair does not mix old and new positions.
        if (TranslateVideoLineId(start, 0) && TranslateVideoLineId(end, 0)) {
            output.PutAttributeValue(offsets, "StartID", start);
            output.PutAttributeValue(offsets, "EndID", end);
        }
        // Two offsets that land on one line are told apart by the index.
        std::set<std::string> used;
        // Ids are kept unique within one Offsets node; the set starts empty for the next node.
        for (XMLNodePtr offset : output.SelectNodes(offsets, "Offset")) {
            const std::string original = output.GetAttributeValue(offset, "ID");
            // When two old lines map to the same new one, the first takes the id ending in -0; the
            // second finds it used and takes -1. An id that cannot be translated, or finds no free
            // index in 1000 tries, is left as it was.
            for (int32_t index = 0; index < 1000; ++index) {
                std::string id = original;
                if (!TranslateVideoLineId(id, index)) {
                    SDLogPPDebugF("Failed to translate %s", original.c_str());
                    break;
                }
                SDLogPPDebugF("Translated %s to %s", original.c_str(), id.c_str());
                if (used.insert(id).second) {
                    output.PutAttributeValue(offset, "ID", id);
                    break;
                }
            }
        }
    }
    if (!output.SaveAs(outXml)) {
        SDLogPPErrorF("The video data could not be written to %s", outXml.c_str());
        return false;
    }
    return true;
}

// Changes id only when it returns true, which lets callers keep the old id on failure. The eight
// characters required are the length of the "Off-Line" prefix.
bool CTxImportUI::TranslateVideoLineId(std::string& id, int32_t index)
{
    if (!m_pComparer || m_pComparer->GetDirtyFile() == nullptr || id.size() < 8)
        return false;
    const CTranscriptPoint point(ParseOffLineTag(id));
    const uint32_t page = point.GetPage();
    // Tags count lines from 0 and transcript points from 1, so one is added here and taken off
    // again when the new tag is written.
    const uint32_t line = point.GetLine() + 1;
    std::string text;
    m_pComparer->GetDirtyFile()->GetRangeText(text, CTranscriptPoint(page, line, 0), CTranscriptPoint(page, line, 255),
                                              false);
    // The range spans the whole line, because the mapping needs the text and a tag names only its
    // line. A line of 40 characters gives positions 0 to 40; longer lines stop at 255.
    CTranscriptRange range(CTranscriptPoint(page, line, 0),
                           CTranscriptPoint(page, line, uint32_t(std::min<size_t>(text.size(), 255))));
    if (!m_pComparer->MapRange(range))
        return false;
    const CTranscriptPoint& mapped = range.GetStart();
    if (mapped.GetLine() == 0)
        return false;
    id = Format("Off-Line%01lu%02lu-%d", mapped.GetPage(), mapped.GetLine() - 1, index);
    return true;
}

}  // namespace cui
