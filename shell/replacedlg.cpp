/*
 * Turns two stored paths into a question about overwriting a file. The extension of the existing
 * path alone picks a table row, which gives the message wording and the picture shown beside both
 * files; the incoming path supplies only its size and time. The dialog's constructor does nearly
 * all the work: it computes the texts first, then makes the controls that show them, and adds the
 * button row last. Each button ends the dialog with its own id, and that id is the answer DoModal
 * returns.
 */
#include "shell/replacedlg.h"

#include "base/lascii.h"
#include "shell/smalldialogs.h"

#include "platform/fs/fs.h"
#include "widgets/errordlgs.h"
#include "shellbase/hyperlink.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kQuestionImage = 417;
constexpr int kQuestionMask = 2004;

struct KindArt {
    EReplaceFileKind kind;
    const char* message;  // %s: the name; then the place suffix
    bool placeSuffix;
    int image;
    int mask;
};
// A row with placeSuffix set leaves its sentence open, since the suffix brings the full stop with
// it.
constexpr KindArt kKinds[] = {
    {EReplaceFileKind::kBundle, "The bundle '%s' already exists.", false, 2009, 2010},
    {EReplaceFileKind::kTranscript, "The transcript '%s' already exists", true, 413, 2006},
    {EReplaceFileKind::kDocument, "The document file '%s' already exists", true, 418, 2005},
};
constexpr const char* kPlaceSuffixes[] = {" in the bundle.", " in the project."};

const KindArt& ArtFor(EReplaceFileKind kind)
{
    for (const KindArt& art : kKinds)
        if (art.kind == kind)
            return art;
    // Index 2 is the document row, matching the fallback of ReplaceFileKindOf. A row inserted
    // before it would need this index changed.
    return kKinds[2];
}

std::string FormatName(const char* format, const std::string& name)
{
    // The name goes in as plain text, not through printf, and only the first "%s" is looked for. A
    // name that itself contains "%s" is therefore shown as it is.
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// "%A, %B %d, %Y, %I:%M%p" in English, whatever locale the program runs in.
std::string FormatFileTime(time_t when)
{
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    // A time that localtime_r cannot break down gives an empty string; the info text then ends
    // right after its "modifed: " label.
    struct tm local {};
    if (!localtime_r(&when, &local))
        return std::string();
    // Twelve-hour clock: hour 0 gives 12 (AM), 9 gives 9, 12 gives 12 (PM) and 13 gives 1 (PM).
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[96];
    std::snprintf(text, sizeof text, "%s, %s %02d, %d, %02d:%02d%s", kDays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, hour12, local.tm_min,
                  local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

}  // namespace

EReplaceFileKind ReplaceFileKindOf(const std::string& path)
{
    if (QVFC::AsciiEndsWithNoCase(path, ".xml"))
        return EReplaceFileKind::kBundle;
    if (QVFC::AsciiEndsWithNoCase(path, ".ptx") || QVFC::AsciiEndsWithNoCase(path, ".exe"))
        return EReplaceFileKind::kTranscript;
    return EReplaceFileKind::kDocument;
}

// The division drops the remainder: 1024 gives "1024 Bytes", 1025 gives "1 KB" and 2047 still
// gives "1 KB".
std::string ReplaceFileInfoText(uint64_t size, time_t modified)
{
    // "modifed" is how the dialog has always spelt it.
    const std::string amount = size <= 1024 ? std::to_string(size) + " Bytes" : std::to_string(size / 1024) + " KB";
    return amount + "\nmodifed: " + FormatFileTime(modified);
}

// A path that cannot be read does not stop the dialog: its info label stays blank and the question
// is still asked.
std::string ReplaceFileInfoForPath(const std::string& path)
{
    // The size in full: files above 4 GB are not cut to 32 bits here.
    struct stat status {};
    if (path.empty() || pathfs::Stat(StoredPath(path), &status) != 0)
        return std::string();
    return ReplaceFileInfoText(static_cast<uint64_t>(status.st_size), status.st_mtime);
}

// ---- confirm replace -----------------------------------------------------------------------

CConfirmReplaceDlg::CConfirmReplaceDlg(const std::string& name, const std::string& existingPath,
                                       const std::string& incomingPath, QWidget* parent, int placeIndex)
    : CDialog(parent), m_kind(ReplaceFileKindOf(existingPath))
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Confirm File Replace"));
    m_strExisting = ReplaceFileInfoForPath(existingPath);
    m_strIncoming = ReplaceFileInfoForPath(incomingPath);
    const KindArt& art = ArtFor(m_kind);
    m_strMessage = FormatName(art.message, name);
    // The index is checked at both ends before it reaches the table. For "a.ptx" and placeIndex 0
    // the message becomes "The transcript 'a.ptx' already exists in the bundle."
    if (art.placeSuffix && placeIndex >= 0 && placeIndex < static_cast<int>(std::size(kPlaceSuffixes)))
        m_strMessage += kPlaceSuffixes[placeIndex];

    m_pQuestion = MakeBmpBox(this, kIdcQuestionPicture, kQuestionImage, kQuestionMask);
    // Both files get the picture of the existing file's kind, even when the incoming path has
    // another extension.
    m_pExisting = MakeBmpBox(this, kIdcExistingPicture, art.image, art.mask);
    m_pIncoming = MakeBmpBox(this, kIdcIncomingPicture, art.image, art.mask);
    // Id 0 marks fixed wording that nobody looks up later, so no control id is set for it.
    auto label = [this](const std::string& text, int id) {
        auto* l = new QLabel(ToQString(text), this);
        if (id)
            SetControlId(l, id);
        return l;
    };
    auto* message = label(m_strMessage, kIdcMessage);
    message->setWordWrap(true);

    auto* grid = new QGridLayout;
    grid->addWidget(m_pQuestion, 0, 0, Qt::AlignTop);
    grid->addWidget(message, 0, 1);
    grid->addWidget(label("Would you like to replace the existing file", 0), 1, 1);
    grid->addWidget(m_pExisting, 2, 0, Qt::AlignTop);
    grid->addWidget(label(m_strExisting, kIdcExistingInfo), 2, 1);
    grid->addWidget(label("with this one?", 0), 3, 1);
    grid->addWidget(m_pIncoming, 4, 0, Qt::AlignTop);
    grid->addWidget(label(m_strIncoming, kIdcIncomingInfo), 4, 1);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // "Yes" comes first and so is the default button. "Cancel" ends with the same id as reject(),
    // so the button and the Escape key give the caller one answer.
    AddDialogButtonRow(this, layout,
                       {{kIdYes, "&Yes"}, {kIdYesToAll, "Yes to All"}, {kIdNo, "&No"}, {kIdCancel, "Cancel"}});
}

// The cast away from const is there only for the lookup. An id that belongs to another type of
// control gives null, as it does in Button below.
CBmpBox* CConfirmReplaceDlg::Picture(int id) const
{
    return dynamic_cast<CBmpBox*>(FindChildById(const_cast<CConfirmReplaceDlg*>(this), id));
}

QPushButton* CConfirmReplaceDlg::Button(int id) const
{
    return qobject_cast<QPushButton*>(FindChildById(const_cast<CConfirmReplaceDlg*>(this), id));
}
