/*
 * Shows one signature of a transcript in a modal box and checks it on request. DoModal first fills
 * the box from the file's auxiliary data through OnInitDialog, then runs it; the buttons open a
 * box for the next signature, fire an event that points at the certificate page, or start a
 * verification. Signatures are fetched through GetSignature and GetSignatureCount, which
 * CPubSignatureDlg answers from a shared recipient store instead of the box's own data. Files are
 * opened in short CSession scopes, and verification reads the file afresh instead of relying on
 * what was loaded for display.
 */
#include "bundlebuild/signatures/ui/signaturedlg.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundlebuild/signatures/sigverify.h"
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"
#include "base/lascii.h"
#include "platform/registry/registry.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txreader.h"
#include "util/guid.h"
#include "util/pathfs.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kNotaryText[] = "DEROD - Notary for Parvex Commission expires 2015";
constexpr char kNotVerifiedText[] = "Not verified yet.";
// Numbers the certification service assigns to this program.
constexpr int32_t kCertifyVendor = 1;
constexpr int32_t kCertifyApplication = 1;
constexpr int kProgressRange = 1500;
constexpr int kProgressStep = 2;
constexpr int kReplyWaitMs = 100;

constexpr char kBrowserKey[] = "Software\\Microsoft\\Internet Explorer";

// One session for a scope: the file is given back at its end.
class CSession : public OpenTranscriptForReading {
public:
    CSession(const std::string& path, const std::string& password)
        : OpenTranscriptForReading(GetSessionManager(), path, CTranscriptKey(password))
    {
    }
};

// The header and footer option comes back through a reference argument that these dialogs have no
// use for, so it is dropped here and callers see only success or failure.
bool ReadAux(CTXFile& file, CTXAuxData& aux)
{
    uint16_t hdrFtrOption = 0;
    return file.ReadHeader(aux, hdrFtrOption, false);
}

// The browser check guards the Windows web stack the service client once
// needed. This system has no such stack to miss: a value that is absent
// asks for nothing, and only an empty value stored by an administrator
// refuses, as it always did.
bool BrowserRefusesVerification()
{
    namespace reg = platform::registry;
    reg::HKEY key = nullptr;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kBrowserKey, reg::KEY_READ, &key) != reg::ERROR_SUCCESS)
        return false;
    // Closes the key on both returns below, so it has to be set up before the value is queried.
    reg::UniqueKey closer(key);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    if (reg::QueryValue(key, "Version", &type, &data) != reg::ERROR_SUCCESS)
        return false;
    // Cuts the stored bytes at the first zero, since registry strings usually carry a terminator.
    // The bytes of "9.0" plus a zero give "9.0" and verification goes on; no bytes, or a lone
    // zero, give an empty version and it is refused.
    const std::string version(data.begin(), std::find(data.begin(), data.end(), uint8_t(0)));
    SDLogPPDebug("Browser version: " + version);
    return version.empty();
}

// Compares by content, because the two records can live in different containers: the one on
// display may come from the recipient store, the other from the file's auxiliary data. A field
// left out here could make two different signatures count as one.
bool SameSignature(const CTXSignature& a, const CTXSignature& b)
{
    return a.Date == b.Date && a.Data == b.Data && a.szText1.Str() == b.szText1.Str() &&
           a.szText2.Str() == b.szText2.Str() && a.szText3.Str() == b.szText3.Str() &&
           a.szText4.Str() == b.szText4.Str() && a.szText5.Str() == b.szText5.Str();
}

// What the user reads when no certifier file can be read: a signature can
// then be checked only by a certification service, and a fresh computer has
// neither, so the box says which file was looked for, where that is set
// and what the other way is.
std::string NoCertifiersText(const std::string& certifiers)
{
    // Without a settings root the registry path in brackets is left out, and the sentence still
    // reads correctly.
    const std::optional<std::string> root = SettingsRootKeyPath();
    const std::string key = root ? " (HKEY_CURRENT_USER\\" + *root + "\\Defaults)" : std::string();
    // Separates a file that exists but yields no certificate from one that is not there; an empty
    // setting counts as not there and is reported further down as "empty".
    const bool present = !certifiers.empty() && pathfs::PathExists(NativePath::FromNative(certifiers));
    std::string text = present ? "The certifier file " + certifiers + " holds no certificate that can be read,"
                               : std::string("No certifier file is installed,");
    text += " so signatures cannot be verified on this computer.\n\n";
    text += "The setting SignCertifiers" + key + " names the PEM file of the certifiers' certificates; it is " +
            (certifiers.empty() ? std::string("empty") : certifiers) + ".";
    text += " Install the certificates your certification service issues in that file, or name their file in "
            "SignCertifiers. Or name the certification service's host in the setting SignServer, and signatures "
            "are checked there.";
    return text;
}

// Builds a fresh id from the text alone, with 0 as its first argument. The result is an empty path
// while no bundle manager exists, since this asks for the existing instance and does not create
// one.
std::string PathOf(const CContentId& id)
{
    CBundleManager* manager = CBundleManager::ExistingInstance();
    return manager != nullptr ? manager->GetTranscriptFilePath(CContentId(0, id.GetIdText())) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- seal box

CSealImageBox::CSealImageBox(QWidget* parent) : QLabel(parent)
{
    setFixedSize(125, 125);
}

bool CSealImageBox::LoadBitmap()
{
    if (m_loaded)
        return false;
    // Set before the picture is read, so a failed load is not tried again. True is returned once
    // at most, by the call that really loaded the picture.
    m_loaded = true;
    QImage art(QStringLiteral(":/bitmaps/744.png"));
    if (art.isNull())
        return false;
    // White is the picture's transparent colour.
    art = art.convertToFormat(QImage::Format_ARGB32);
    // The conversion to ARGB32 above is what allows each pixel to be read as one QRgb. The mask
    // ignores alpha: 0xFFFFFFFF becomes 0, fully transparent, while a near white such as
    // 0xFFFEFFFF stays as it is.
    for (int y = 0; y < art.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(art.scanLine(y));
        for (int x = 0; x < art.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == 0x00FFFFFF)
                row[x] = 0;
    }
    m_picture = QPixmap::fromImage(art);
    update();
    return true;
}

void CSealImageBox::paintEvent(QPaintEvent*)
{
    // Until a picture has been loaded the box stays blank; afterwards the picture is scaled to the
    // whole widget.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

// ---------------------------------------------------------------- CSignatureDlg

CSignatureDlg::CSignatureDlg(const CContentId& id, const char* password, int32_t index, QWidget* parent,
                             int32_t level, int32_t flag1, int32_t fromDisplay)
    : CSignatureDlg(PathOf(id), password, index, parent, level, flag1, fromDisplay)
{
    // Set only on this route. A dialog opened by path keeps an empty id, and MakeNext tells the
    // two kinds apart by that.
    m_contentId = id;
}

CSignatureDlg::CSignatureDlg(const std::string& path, const char* password, int32_t index, QWidget* parent,
                             int32_t level, int32_t flag1, int32_t fromDisplay)
    : CDialog(parent),
      m_path(path),
      m_password(password != nullptr ? password : ""),
      m_index(index),
      m_level(level),
      m_flag1(flag1),
      m_fromDisplay(fromDisplay),
      m_parent(parent),
      m_aux(std::make_unique<CTXAuxData>())
{
    // Every dialog runs this constructor, including those opened on top of another, so the event
    // is registered only when the bus has no producer for it yet.
    if (!CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(CTxCertEvent::kType, CTxCertEvent::kCode)))
        RegisterEvent(CTxCertEvent::kType, CTxCertEvent::kCode);
    // Only creates the controls. The texts wait for OnInitDialog, because a derived class's
    // GetSignature cannot be reached while the base class is still being constructed.
    Build();
}

CSignatureDlg::~CSignatureDlg() = default;

void CSignatureDlg::Build()
{
    SetDlgCtrlID(kSignatureDialogId);
    setWindowTitle(QString::fromLatin1(kSignatureCaption));
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    m_seal = new CSealImageBox(this);
    SetControlId(m_seal, kSignatureSealId);
    layout->addWidget(m_seal, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout();
    auto* grid = new QGridLayout();
    // Adds one caption and value row and returns the value label, so that the caller can fill it
    // later. An id of 0 means the label gets no control id.
    auto field = [&](int row, const char* caption, int id) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0, Qt::AlignTop);
        auto* value = new QLabel(this);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (id != 0)
            SetControlId(value, id);
        grid->addWidget(value, row, 1);
        return value;
    };
    m_signed = field(0, "Signed:", kSignatureSignedId);
    m_when = field(1, "When:", kSignatureWhenId);
    m_for = field(2, "For:", kSignatureForId);
    m_guid = field(3, "ID:", kSignatureGuidId);
    field(4, "Notary:", 0)->setText(QString::fromLatin1(kNotaryText));
    m_status = field(5, "Status:", 0);
    m_status->setText(QString::fromLatin1(kNotVerifiedText));
    right->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    m_verify = new QPushButton(QStringLiteral("&Verify Signature"), this);
    SetControlId(m_verify, kSignatureVerifyId);
    m_certificate = new QPushButton(QStringLiteral("&Certificate Page"), this);
    SetControlId(m_certificate, kSignatureCertificateId);
    m_next = new QPushButton(QStringLiteral("Signature &2..."), this);
    SetControlId(m_next, kSignatureNextId);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(m_close, 1);
    m_close->setDefault(true);
    buttons->addWidget(m_verify);
    buttons->addWidget(m_certificate);
    buttons->addWidget(m_next);
    buttons->addStretch();
    buttons->addWidget(m_close);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    QObject::connect(m_verify, &QPushButton::clicked, this, [this] { OnVerifySignature(); });
    QObject::connect(m_certificate, &QPushButton::clicked, this, [this] { OnCertificatePage(); });
    QObject::connect(m_next, &QPushButton::clicked, this, [this] { ShowNextSignature(); });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] { accept(); });
}

int CSignatureDlg::DoModal()
{
    OnInitDialog();
    return RunModal(*this);
}

void CSignatureDlg::OnInitDialog()
{
    // Keeps a second DoModal on the same object from loading the data and setting up the buttons
    // again.
    if (m_initialised)
        return;
    m_initialised = true;
    m_seal->LoadBitmap();

    CSession session(m_path, m_password);
    // The index counts from 0 and the title from 1: index 1 adds "(2)", while the first signature
    // keeps the plain caption.
    if (m_index != 0)
        setWindowTitle(QString::fromLatin1(kSignatureCaption) + QStringLiteral("(%1)").arg(m_index + 1));
    if (session.File() != nullptr && ReadAux(*session.File(), *m_aux)) {
        m_aux->szPassword.Set(m_password);
        m_aux->bHasPassword = m_password.empty() ? 0 : 1;
    }

    // Fetch the signature before the count: in CPubSignatureDlg it is GetSignature that loads an
    // empty store, and GetSignatureCount only reports what is there.
    const CTXSignature* signature = GetSignature(m_index);
    const int count = GetSignatureCount();
    // The level counts how many boxes are stacked, so the chain ends once each signature has had
    // its turn, whichever came first. With 3 signatures opened at index 1, level 0 leads to index
    // 2, level 1 wraps to index 0, and level 2 is not below 2, so the button is hidden. A count of
    // 0 hides it as well.
    if (m_level < count - 1) {
        m_nextIndex = m_index + 1 >= count ? 0 : m_index + 1;
        m_next->setText(QStringLiteral("Signature &%1...").arg(m_nextIndex + 1));
    } else {
        m_next->setEnabled(false);
        m_next->setVisible(false);
    }
    // Only the first box of a chain offers the certificate page, and only when both flags are
    // zero. OnCertificatePage tests the level again.
    m_certificate->setEnabled(m_level == 0 && m_flag1 == 0 && m_fromDisplay == 0);

    // With no signature to show, the value labels stay empty, but the buttons have already been
    // put in their proper state.
    if (signature == nullptr)
        return;
    m_guid->setText(ToQString(QVFC::ToAsciiLower(FormatGuid(m_aux->TxGuid))));
    m_signed->setText(ToQString(signature->szText3.Str() + " (" + signature->szText2.Str() + ")"));
    m_for->setText(ToQString(signature->szText5.Str()));
    m_when->setText(ToQString(FormatSignatureTime(signature->Date)));
}

// An index outside the list, negative ones included, gives null, and callers test for that. The
// result points at a record held elsewhere, so it must not be kept after the signatures change.
const CTXSignature* CSignatureDlg::GetSignature(int index)
{
    const auto signatures = m_aux->GetSignatures();
    return index >= 0 && static_cast<size_t>(index) < signatures.size() ? &signatures[index] : nullptr;
}

int CSignatureDlg::GetSignatureCount()
{
    return static_cast<int>(m_aux->GetSignatures().size());
}

// The plain dialog takes its signatures from m_aux and has nothing to select or load;
// CPubSignatureDlg supplies working versions of this and LoadRecipients.
void CSignatureDlg::SelectTranscript(const std::string&) {}

bool CSignatureDlg::LoadRecipients(const std::string&)
{
    return false;
}

// Opens the next box the same way as this one, by id if there is one and otherwise by path. The
// level goes up by one, which is what ends the chain in OnInitDialog.
std::unique_ptr<CSignatureDlg> CSignatureDlg::MakeNext(int32_t index)
{
    std::unique_ptr<CSignatureDlg> next;
    if (!m_contentId.GetIdText().empty())
        next = std::make_unique<CSignatureDlg>(m_contentId, m_password.c_str(), index, this, m_level + 1, m_flag1,
                                               m_fromDisplay);
    else
        next = std::make_unique<CSignatureDlg>(m_path, m_password.c_str(), index, this, m_level + 1, m_flag1,
                                               m_fromDisplay);
    return next;
}

void CSignatureDlg::ShowNextSignature()
{
    if (m_nextIndex < 0)
        return;
    std::unique_ptr<CSignatureDlg> next = MakeNext(m_nextIndex);
    next->DoModal();
}

// Turns the displayed signature into its position in m_aux. The two can differ in
// CPubSignatureDlg, whose index counts within the store's current selection. The address test
// settles records taken from m_aux itself, the content test those from the store; -1 means nothing
// is shown or nothing matches.
int CSignatureDlg::AuxIndexOfShown()
{
    const CTXSignature* shown = GetSignature(m_index);
    if (shown == nullptr)
        return -1;
    const auto signatures = m_aux->GetSignatures();
    for (size_t i = 0; i < signatures.size(); ++i)
        if (&signatures[i] == shown || SameSignature(signatures[i], *shown))
            return static_cast<int>(i);
    return -1;
}

void CSignatureDlg::OnCertificatePage()
{
    if (m_level != 0)
        return;
    uint32_t pages = 0;
    {
        // The inner scope gives the file back before the event is fired. If the file cannot be
        // opened, the page count stays 0.
        CSession session(m_path, m_password);
        if (session.File() != nullptr)
            pages = session.File()->GetPageCount();
    }
    const CTranscriptPoint point = CertificatePagePoint(*m_aux, AuxIndexOfShown(), pages);
    // The path goes along with the id because a dialog opened by path has an empty id.
    CTxCertEvent event(m_contentId, CTranscriptRange(point, point), false, m_path);
    Fire(&event);
}

void CSignatureDlg::ShowMessage(const std::string& text, const char* title, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, kMbOk | style, this);
    box->setWindowTitle(QString::fromLatin1(title));
    RunModal(*box);
}

void CSignatureDlg::OnVerifySignature()
{
    // This session stays open to the end of the function; FillCertifyRequest below still reads the
    // transcript from it.
    CSession session(m_path, m_password);
    if (session.File() == nullptr)
        return;
    CTXAuxData aux;
    if (!ReadAux(*session.File(), aux))
        return;
    // The position is looked up in m_aux but used on the freshly read aux, so it is checked
    // against the new list in case the file now holds fewer signatures.
    const int index = AuxIndexOfShown();
    if (index < 0 || index >= static_cast<int>(aux.GetSignatures().size()))
        return;

    if (BrowserRefusesVerification()) {
        ShowMessage(kOldBrowserText, kOldBrowserTitle, kMbIconAsterisk);
        return;
    }
    std::string server;
    std::string appPath;
    std::string certifiers;
    GetString("SignServer", server, "", 260);
    GetString("SignAppPath", appPath, kDefaultSignAppPath, 260);
    GetString("SignCertifiers", certifiers, kDefaultSignCertifiers, 4096);

    CDrxCertifyRequest request;
    request.vendor = kCertifyVendor;
    request.application = kCertifyApplication;
    // Has to come before the client is created, since the choice of client below depends on the
    // request's notary field.
    if (!FillCertifyRequest(aux, index, *session.File(), request)) {
        ShowMessage("The transcript's text could not be read.", kVerifyFailedTitle, kMbIconExclamation);
        return;
    }
    std::unique_ptr<CDrxCertify> client;
    if (request.notary)
        client = std::make_unique<CDrxCertifyX>(certifiers);
    else
        client = std::make_unique<CDrxCertify>(certifiers);
    if (!client->Connect(server, appPath)) {
        ShowMessage(client->GetLastError(), kConnectFailedTitle, kMbIconExclamation);
        return;
    }

    // The parent is disabled during the wait and enabled again only if it was enabled before, so a
    // parent that something else had disabled stays that way.
    const bool parentWasEnabled = m_parent != nullptr && m_parent->isEnabled();
    if (parentWasEnabled)
        m_parent->setEnabled(false);
    // Declared before the progress box so that it outlives it: the box's canceled signal writes to
    // this local through a reference.
    bool cancelled = false;
    auto progress = std::make_unique<QProgressDialog>(QString::fromLatin1(kVerifyProgressCaption),
                                                      QStringLiteral("Cancel"), 0, kProgressRange, this);
    progress->setWindowTitle(QString::fromLatin1(kVerifyProgressCaption));
    // Shows the box without Qt's usual delay of some seconds.
    progress->setMinimumDuration(0);
    QObject::connect(progress.get(), &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    // Every way out from here on must run this first, or the parent would stay disabled.
    auto finish = [&] {
        if (parentWasEnabled)
            m_parent->setEnabled(true);
        progress.reset();
    };

    if (!client->SendRequest(request)) {
        finish();
        ShowMessage(client->GetLastError(), kVerifyFailedTitle, kMbIconExclamation);
        return;
    }
    int position = 0;
    // Each round waits briefly for the reply and then lets Qt handle pending events; without that
    // the Cancel button would not respond. The loop ends only with a reply or a cancel.
    while (!client->WaitForReply(kReplyWaitMs)) {
        QCoreApplication::processEvents();
        if (cancelled || progress->wasCanceled()) {
            client->Cancel();
            finish();
            return;
        }
        // The bar measures waiting time, not real progress. At 2 steps a round it takes 750 rounds
        // to reach 1500, about 75 seconds if each wait lasts its full 100 ms, and it is capped
        // there.
        position = std::min(position + kProgressStep, kProgressRange);
        progress->setValue(position);
    }
    progress->setValue(kProgressRange);
    finish();

    CDrxCertifyReply reply;
    const bool verified = client->GetResult(reply);
    // Written for success and failure alike and before any message box, so the outcome can still
    // be read in the dialog after the message is closed.
    m_status->setText(ToQString(DescribeSignatureCheck(reply.outcome)));
    if (!verified) {
        // Only the check on this computer reads the certifier file.
        const bool noCertifiers = server.empty() && reply.outcome == SignatureCheck::NoCertifiers;
        ShowMessage(noCertifiers ? NoCertifiersText(certifiers) : client->GetLastError(), kVerifyFailedTitle,
                    kMbIconExclamation);
        return;
    }
    const CTXSignature& signature = aux.GetSignatures()[index];
    const std::string name = signature.szText3.Str();
    std::string text = "Verification successful: This transcript was signed by " + name;
    // The certificate's name is added only when it differs from the signed one by more than ASCII
    // case. For a signer "Ann Reporter", a reply of "ANN REPORTER" adds nothing, while "Ann Lee"
    // adds " (now Ann Lee)".
    if (!reply.fullName.empty() && !QVFC::AsciiEqualNoCase(reply.fullName, name))
        text += " (now " + reply.fullName + ")";
    text += " on " + FormatSignatureTime(signature.Date);
    ShowMessage(text, kVerifiedTitle, kMbIconAsterisk);
}

// ---------------------------------------------------------------- CPubSignatureDlg

CPubSignatureDlg::CPubSignatureDlg(const CContentId& id, const char* password, int32_t index, QWidget* parent,
                                   int32_t level, int32_t flag1, int32_t fromDisplay)
    : CSignatureDlg(id, password, index, parent, level, flag1, fromDisplay)
{
    // Runs after the base constructor, so the recipients box, which takes this dialog as its
    // parent, can already appear during construction.
    SelectTranscript(id.GetIdText());
}

void CPubSignatureDlg::SelectTranscript(const std::string& guid)
{
    LoadRecipients(guid);
    GetSignatureRecipientStore().SelectTranscript(guid);
}

const CTXSignature* CPubSignatureDlg::GetSignature(int index)
{
    ISignatureRecipientStore& store = GetSignatureRecipientStore();
    // An empty selection sets off another load, so this getter may open the recipients box, for
    // instance after the user cancelled it during construction.
    if (store.GetCurrentCount() == 0)
        SelectTranscript(ContentId().GetIdText());
    return store.GetCurrent(index);
}

int CPubSignatureDlg::GetSignatureCount()
{
    return GetSignatureRecipientStore().GetCurrentCount();
}

bool CPubSignatureDlg::LoadRecipients(const std::string& guid)
{
    ISignatureRecipientStore& store = GetSignatureRecipientStore();
    // A transcript already in the store is not read again, which also spares the user the
    // recipients question in each further box of the chain.
    if (store.HasTranscript(guid))
        return true;
    CTXAuxData aux;
    {
        CSession session(PathOf(CContentId(0, guid)), std::string());
        if (session.File() == nullptr || !ReadAux(*session.File(), aux))
            return false;
    }
    const auto signatures = aux.GetSignatures();
    if (signatures.empty())
        return false;
    // The recipients question makes sense only if at least one signature carries the text shown
    // under "For:"; otherwise the signatures are stored without asking.
    const bool addressed = std::any_of(signatures.begin(), signatures.end(),
                                       [](const CTXSignature& s) { return !s.szText5.Empty(); });
    if (addressed) {
        CSigRecipientsDlg dialog(&aux, this);
        // Cancelling stores nothing, so HasTranscript stays false and a later load asks again.
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
    }
    store.AddTranscript(guid, aux);
    return true;
}

// Overridden so that the following box also reads from the recipient store; the base version would
// create a plain CSignatureDlg, whose indexes refer to the file's full list.
std::unique_ptr<CSignatureDlg> CPubSignatureDlg::MakeNext(int32_t index)
{
    return std::make_unique<CPubSignatureDlg>(ContentId(), Password().c_str(), index, this, Level() + 1, Flag1(),
                                              FromDisplay());
}
