/*
 * Fills a list with one row per video source and lets the user play a source or point to its
 * folder. The constructor walks the source elements once and stores each element's index and
 * unaltered file name in its row, so the later steps depend neither on the row's position nor on
 * its lower-case text. Play and a double click both end in accept, which turns the stored index
 * into the chosen ID; OnLocation updates the row and the remembered folder together. Text passes
 * between the program's code page and Qt's strings through UTF-8.
 */
#include "players/video/ui/sourcesdlg.h"

#include "players/video/ui/finddlg.h"
#include "players/video/videolocate.h"
#include "platform/codepage/codepage.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace cinaro {

namespace {

QString Lower(const std::string& text)
{
    return QString::fromStdString(codepage::TextToUtf8(text)).toLower();
}

std::string WithBackslash(std::string folder)
{
    // An empty folder becomes a lone backslash, and one ending in a forward slash still gets a
    // backslash added.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

// The line element an offset-range ID names: the text between its first
// and last colon, else the whole ID.
XMLNodePtr LineOf(const CTranscriptVideoXml& doc, const std::string& id)
{
    // "a:b:c" looks up "b". With a single colon first equals last, so the whole ID is looked up,
    // as it is without a colon.
    const size_t first = id.find(':');
    const size_t last = id.rfind(':');
    if (first != std::string::npos && last > first)
        return doc.FindLine(id.substr(first + 1, last - first - 1));
    return doc.FindLine(id);
}

}  // namespace

std::string CVideoSourcesDlg::PageLineRange(const CTranscriptVideoXml& doc, XMLNodePtr source)
{
    // Numbers come from the line and its parent element, as in "12:4 - 14:22". If the end line is
    // not found, the text keeps its dash: "12:4 - ".
    XMLNodePtr offsets = doc.FindChildElement(source, "Offsets");
    std::string text;
    if (XMLNodePtr start = LineOf(doc, doc.GetAttributeValue(offsets, "StartID")))
        text += doc.GetAttributeValue(CTranscriptVideoXml::ParentElement(start), "Number") + ":" +
                doc.GetAttributeValue(start, "Number") + " - ";
    if (XMLNodePtr end = LineOf(doc, doc.GetAttributeValue(offsets, "EndID")))
        text += doc.GetAttributeValue(CTranscriptVideoXml::ParentElement(end), "Number") + ":" +
                doc.GetAttributeValue(end, "Number");
    return text;
}

CVideoSourcesDlg::CVideoSourcesDlg(const CTranscriptVideoXml& doc, std::string projectId, std::string transcript,
                                   XMLNodePtr sources, QWidget* parent)
    : QDialog(parent), m_projectId(std::move(projectId)), m_transcript(std::move(transcript))
{
    setWindowTitle(QStringLiteral("Transcript Video Sources"));
    auto* layout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Page:Line"), QStringLiteral("Location")});
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(this);
    m_pPlay = buttons->addButton(QStringLiteral("&Play"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    m_pLocation = buttons->addButton(QStringLiteral("&Location..."), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    QObject::connect(m_pLocation, &QPushButton::clicked, this, [this] { OnLocation(); });
    QObject::connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshButtons(); });
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    m_pList->header()->setSectionsClickable(true);
    QObject::connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });

    int index = 0;
    // The index counts elements in document order and is advanced with the element, so it stays
    // the source's own number after the rows are sorted.
    for (XMLNodePtr source = CTranscriptVideoXml::FirstElement(sources); source != nullptr;
         source = CTranscriptVideoXml::NextElement(source), ++index) {
        const std::string file = doc.GetAttributeValue(source, "Source");
        const auto folder = LookUpFolder(m_projectId, m_transcript, file);
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, Lower(file));
        item->setText(1, QString::fromStdString(codepage::TextToUtf8(PageLineRange(doc, source))));
        item->setText(2, Lower(WithBackslash(folder.value_or(std::string()))));
        item->setData(0, Qt::UserRole, index);
        // The first column shows the name in lower case; the name as the XML spells it is kept
        // here for looking up and remembering the folder.
        item->setData(0, Qt::UserRole + 1, QString::fromStdString(codepage::TextToUtf8(file)));
    }
    const int quarter = m_pList->header()->width() / 4;
    m_pList->setColumnWidth(0, quarter);
    m_pList->setColumnWidth(1, quarter);
    // Selecting the first row lets Play work at once. With no sources nothing is selected and
    // RefreshButtons disables Play and Location.
    if (m_pList->topLevelItemCount() > 0) {
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
        m_pList->topLevelItem(0)->setSelected(true);
    }
    RefreshButtons();
}

void CVideoSourcesDlg::RefreshButtons()
{
    const bool selected = !m_pList->selectedItems().isEmpty();
    m_pPlay->setEnabled(selected);
    m_pLocation->setEnabled(selected);
}

void CVideoSourcesDlg::accept()
{
    const auto items = m_pList->selectedItems();
    if (items.isEmpty())
        return;
    char id[16];
    // Index 0 gives "vs000", 12 gives "vs012" and 1000 gives "vs1000". The longest 32-bit index
    // has ten digits, which fits the buffer.
    std::snprintf(id, sizeof id, "vs%3.3lu", static_cast<unsigned long>(items.first()->data(0, Qt::UserRole).toUInt()));
    // Set before the dialog ends, so the caller finds it on return; a dialog that is closed
    // without Play leaves it empty.
    m_chosen = id;
    QDialog::accept();
}

void CVideoSourcesDlg::OnLocation()
{
    const auto items = m_pList->selectedItems();
    if (items.isEmpty())
        return;
    QTreeWidgetItem* item = items.first();
    const std::string file = codepage::TextFromUtf8(item->data(0, Qt::UserRole + 1).toString().toStdString());
    // Browsing starts from the folder shown in the row. Without a result neither the row nor the
    // remembered folder changes.
    const auto folder = BrowseForFile(file, codepage::TextFromUtf8(item->text(2).toStdString()), this);
    if (!folder)
        return;
    item->setText(2, QString::fromStdString(codepage::TextToUtf8(*folder)));
    RememberFolder(m_projectId, m_transcript, file, *folder);
}

void CVideoSourcesDlg::SortByColumn(int column)
{
    std::vector<QTreeWidgetItem*> items;
    // takeTopLevelItem hands the item over without deleting it, so the vector holds the rows until
    // they are added back below.
    while (m_pList->topLevelItemCount() > 0)
        items.push_back(m_pList->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [column](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // Descending, by the bytes of the text and not by number: "9:1" comes before "12:4". The
        // stable sort keeps equal rows in their former order, and another click on the column does
        // not reverse it.
        return a->text(column).toLocal8Bit() > b->text(column).toLocal8Bit();
    });
    for (QTreeWidgetItem* item : items)
        m_pList->addTopLevelItem(item);
}

}  // namespace cinaro
