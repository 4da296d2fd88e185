#include "transcript/ui/txreaderprompt.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "adapters/ui/modal.h"
#include "transcript/stream/auxdata.h"
#include "transcript/indexlumpfile.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcipher.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "transcript/txwriter.h"
#include "transcript/ui/passwordprompt.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "util/xerr.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace {

// The stored checksum and the word before it end every transcript.
constexpr off_t kTranscriptChecksumTrailer = 8;

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The two names reach one file (a link, another spelling of the folder).
bool SameExistingFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return pathfs::Stat(StoredPath(a), &sa) == 0 && pathfs::Stat(StoredPath(b), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The refusal's details with the reason the checks found, so the box says
// more than that the file was refused. The file was readable: what is left
// is its length, the envelope test or the stored checksum.
std::string NotValidText(const std::string& path, bool envelopeFailed)
{
    std::string reason;
    struct stat status {};
    const bool sized = pathfs::Stat(StoredPath(path), &status) == 0;
    if (sized && status.st_size == 0)
        reason = "The file is empty.";
    else if (envelopeFailed)
        reason = "The file holds no transcript, or its transcript is damaged.";
    else if (sized && status.st_size < kTranscriptChecksumTrailer)
        reason = "The file is too short to be a transcript.";
    else
        reason = "Its contents do not match its stored checksum: the file is damaged or was changed.";
    return " is not a valid Parvex.\n\n" + reason;
}

// Opens path through the session manager and reads its auxiliary data.
void ReadAuxData(CTXSessionMgr& manager, const std::string& path, const CTranscriptKey& password,
                 const std::string& name, CTXAuxData& aux, uint16_t& hdrFtrOption)
{
    OpenTranscriptForReading reader(&manager, path, password);
    const bool read = reader.File() != nullptr && reader.File()->ReadHeader(aux, hdrFtrOption, false);
    reader.Close();
    if (!read)
        THROW_SD_EXCEPTION(kSDErrorGeneral, name.c_str(), "Failed to open transcript");
}

// Asks until the password opens the check block; false on Cancel. The
// answer is the prompt's tested password, else what was typed (a scripted
// answer), tested here again.
bool AskPassword(const std::string& path, QWidget* parent, CTranscriptKey& password)
{
    while (!CheckTranscriptPassword(path, password)) {
        CTranscriptPasswordDlg prompt(path, nullptr, parent);
        if (RunModal(prompt) != QDialog::Accepted)
            return false;
        password = prompt.GetKey().Empty() ? CTranscriptKey(FromQString(prompt.PasswordEdit()->text()))
                                           : prompt.GetKey();
    }
    return true;
}

}  // namespace

bool UnlockTranscript(const std::string& transcriptPath, std::string& unlockedPath, QWidget* parent)
{
    SDLOG_DEBUG("bool UnlockTranscript(const std::string&, std::string&, QWidget*)");
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    const std::string name = FileNameOf(transcriptPath);

    // A file that cannot be read at all says why, before the checks that
    // would call it no transcript.
    if (const int error = FileReadError(transcriptPath))
        THROW_SD_EXCEPTION(kSDErrorFile, FileReadErrorText(transcriptPath, error).c_str(), "");

    // The envelope test verifies the checksum itself; the outcome goes on
    // to the session manager, so the open below does not read the file again.
    const bool isExe = TranscriptNameHasEnvelope(transcriptPath);
    TXChecksumCheck check;
    if (!(isExe ? IsTranscriptEnvelope(transcriptPath, &check) : VerifyTranscriptChecksum(transcriptPath, &check)))
        THROW_SD_EXCEPTION(kSDErrorGeneral, name.c_str(), NotValidText(transcriptPath, isExe).c_str());

    CTXSessionMgr ownManager;
    CTXSessionMgr* manager = GetSessionManager();
    if (manager == nullptr)
        manager = &ownManager;
    manager->NoteChecksumCheck(check);

    CTXAuxData aux;
    uint16_t hdrFtrOption = 0;
    if (!IsTranscriptPasswordProtected(transcriptPath)) {
        ReadAuxData(*manager, transcriptPath, std::string(), name, aux, hdrFtrOption);
        unlockedPath = transcriptPath;
        return true;
    }

    // The rewrite must never land on the transcript itself.
    if (QVFC::AsciiEqualNoCase(unlockedPath, transcriptPath) || SameExistingFile(unlockedPath, transcriptPath))
        THROW_SD_EXCEPTION(kSDErrorGeneral, "IsTranscriptUnlocked()", "DecryptPath must differ from TranscriptPath");

    CTranscriptKey password;
    if (!AskPassword(transcriptPath, parent, password))
        return false;

    std::unique_ptr<QMessageBox> box = CreateReportBox(kTranscriptPasswordsRemovedText, kMbOk | kMbIconExclamation,
                                                       parent);
    RunModal(*box);

    // The working copy keeps the transcript's name in a folder of its own,
    // so that an envelope is still read as one (by its ".exe" name).
    CTempFolder folder;
    if (folder.GetPath().empty())
        THROW_SD_EXCEPTION(kSDErrorFile, name.c_str(), "Unable to create a temporary folder");
    const std::string working = folder.GetPath() + "/" + name;
    XFileSys().CopyFile(transcriptPath, working);

    ReadAuxData(*manager, working, password, name, aux, hdrFtrOption);
    if (!RewriteTranscriptFile(working, password, unlockedPath, CTranscriptKey(), false, false, hdrFtrOption, aux, 0,
                               std::string())) {
        SDLOG_WARN("Rewrite of " + transcriptPath + " failed: " + XErrGetCode());
        THROW_SD_EXCEPTION(kSDErrorGeneral, transcriptPath.c_str(), "Failed to rewrite unencrypted transcript");
    }
    return true;
}

bool OpenTranscriptWithPrompt(OpenTranscriptForReading& reader, const pathfs::FilePath& path, QWidget* parent)
{
    return OpenTranscriptWithPrompt(reader, path.Native().native(), parent);
}

bool OpenTranscriptWithPrompt(OpenTranscriptForReading& reader, const std::string& path, QWidget* parent)
{
    reader.Reset();
    const std::string& folder = reader.EnsureCopyFolder();
    if (folder.empty())
        THROW_SD_EXCEPTION(kSDErrorFile, FileNameOf(path).c_str(), "Unable to create a temporary folder");
    // A plain transcript's name: the copy never carries an envelope.
    std::string target = folder + "/transcript.ptx";
    if (!UnlockTranscript(path, target, parent))
        return false;
    if (target != path)
        reader.AdoptPrivateFile(target);
    else
        reader.UseFile(path);
    return true;
}
