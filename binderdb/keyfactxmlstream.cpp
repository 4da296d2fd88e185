/*
 * Turns the key facts of a case and their links into one XML text and writes it to a byte stream.
 * The link sets are opened first, then the key-fact set, and one pass over the key facts moves the
 * link cursors along with it, so no query is run per key fact. This works because the sets run in
 * ascending key-fact id; any other order would lose links. The append helpers build the text in a
 * string, which goes through CStreamHelper::Write to the stream, whose failure leaves as an
 * ado::ComError. Two lookups tie content type numbers to names and folder names to those numbers.
 */
#include "binderdb/keyfactxmlstream.h"

#include "base/sdlogger.h"
#include "binderdb/charactersets.h"
#include "binderdb/keyfactsets.h"
#include "platform/ado/comerror.h"
#include "util/xmldoc.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The longest int32_t, -2147483648, takes 11 characters, so to_chars cannot run out of the 16. It
// writes no terminator, hence the append by range.
void AppendNumber(std::string& text, int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// name="value" with a leading blank.
void AppendAttribute(std::string& text, const char* name, int32_t value) {
    // Nothing is escaped here: a number holds no markup characters, and name has to be a plain
    // attribute name.
    text += ' ';
    text += name;
    text += "=\"";
    AppendNumber(text, value);
    text += '"';
}

void AppendDateElement(std::string& text, const std::string& name, const COleDateTime& date) {
    const bool valid = date.GetStatus() == COleDateTime::valid;
    // The parts of a valid date are -1 themselves when they cannot be had.
    text += '<';
    text += name;
    AppendAttribute(text, "Year", valid ? date.GetYear() : -1);
    AppendAttribute(text, "Month", valid ? date.GetMonth() : -1);
    AppendAttribute(text, "Day", valid ? date.GetDay() : -1);
    AppendAttribute(text, "Hour", valid ? date.GetHour() : -1);
    AppendAttribute(text, "Minute", valid ? date.GetMinute() : -1);
    AppendAttribute(text, "Second", valid ? date.GetSecond() : -1);
    text += " />\n";
}

}  // namespace

std::string ESmartBinderDataTypes::ToString(int32_t value) {
    switch (value) {
    case 0: return "Transcript";
    case 3: return "Data Group";
    case 12: return "Document";
    case 16: return "Annotation";
    case 17: return "Issue";
    case 19: return "Pleading";
    case 20: return "Research";
    case 21: return "Key Fact";
    case 22: return "Character";
    case 26: return "Auto Tag";
    case 27: return "Transcript Summary";
    case 30: return "Outline";
    case 32: return "Outline Reference";
    case 33: return "Smart Tag";
    case 34: return "Character Alias";
    default:
        // Numbers without a name, such as the 35 that ContentTypeOfFolder can give, land here.
        SDLogPPErrorF("ESmartBinderDataTypes::ToString does not support value %d", value);
        return "data";
    }
}

// The numbers agree with ESmartBinderDataTypes::ToString: "Exhibits" gives 12, which reads back as
// "Document".
int32_t ContentTypeOfFolder(const std::string& folderName) {
    if (folderName == "Exhibits")
        return 12;
    if (folderName == "Transcripts")
        return 0;
    if (folderName == "Research")
        return 20;
    if (folderName == "Pleadings")
        return 19;
    return 35;
}

void COStreamByteStream::Write(const char* data, size_t size) {
    // The failure state of a standard stream sticks, so a stream that had failed before this call
    // takes no bytes and throws below as well.
    m_out.write(data, static_cast<std::streamsize>(size));
    if (!m_out)
        throw ado::ComError(ado::E_FAIL, "The stream could not be written.");
}

void CStreamHelper::Write(const std::string& text) {
    if (!m_pStream)
        throw ado::ComError(ado::E_POINTER, "No stream to write to.");
    m_pStream->Write(text.data(), text.size());
}

void CStreamHelper::WriteLine(const std::string& text) {
    // Text and line break go out in one Write, so the stream gets the whole line in a single call.
    std::string line;
    line.reserve(text.size() + 1);
    line += text;
    line += '\n';
    Write(line);
}

void CStreamHelper::WriteFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up the list it is given, so it works on a copy and args is kept for
    // the formatting pass.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // vsnprintf counts without the terminator: "%d" with 42 gives size 2, and the second pass may
    // write 3 bytes, the last being the zero that std::string keeps behind its text. A format
    // error (negative size) ends like an empty result, as a Write of no bytes.
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    Write(text);
}

void CStreamHelper::WriteDateElement(const std::string& name, const COleDateTime& date) {
    std::string text;
    AppendDateElement(text, name, date);
    Write(text);
}

namespace {

// A link set read in step with the key facts: rows of lower key-fact ids
// (links of key facts that are not written) are passed over; rows of the
// key fact are handed out; higher ones wait.
template <typename Set, typename KeyOf, typename Each>
void LinksOf(Set& set, bool& atRow, uint32_t keyFactId, KeyOf keyOf, Each each) {
    // With link rows for key facts 2, 3 and 5, the call for 2 stops at row 3; the next call, for
    // 5, passes over 3 and hands out 5. The cursor does not go back, so keyFactId must rise from
    // call to call.
    while (atRow && keyOf(set) < keyFactId)
        atRow = set.MoveNext();
    while (atRow && keyOf(set) == keyFactId) {
        each(set);
        atRow = set.MoveNext();
    }
}

}  // namespace

// A link set that does not open costs its element, not the run: a missing Issues element means the
// issues could not be read, an empty one that there are none. If the key-fact set itself does not
// open, the answer is still true and nothing has been written.
bool CKeyFactXmlStream::WriteToStream(IByteStreamPtr stream, uicore::IProgress* progress, uint32_t keyFactId) {
    SetStream(std::move(stream));
    if (!GetStream())
        return false;
    // Sort kind 1 is KeyFactId ascending, which the reading of the links in step depends on.
    CKeyFactDisplayPaneQuerySet keyFacts(m_pDB, 1);
    CKeyFactIsuueQuerySet issues(m_pDB);
    CKeyFactsAnnotIdsQuerySet annotations(m_pDB);
    CCharacterDisplayQuerySet characters(m_pDB);
    CKeyFactsSourcesAnnotIdsQuerySet sources(m_pDB);

    bool issuesOpen = false, annotationsOpen = false, charactersOpen = false;
    if (keyFactId != 0) {
        issuesOpen = issues.OpenForKeyFact(keyFactId);
        // RestrictToKeyFact does not open the set, so Open has to follow it. For sources that is
        // the Open further down, which serves both branches.
        annotations.RestrictToKeyFact(keyFactId);
        annotationsOpen = annotations.Open();
        charactersOpen = characters.Open(bndDefines::CBinderSorts{1, true}, CCharacterDisplayQuerySet::eKeyFactCharacters,
                                         keyFactId, eCharacterActive);
        sources.RestrictToKeyFact(keyFactId);
    } else {
        issuesOpen = issues.OpenForAll();
        annotationsOpen = annotations.Open();
        charactersOpen = characters.OpenForAllKeyfacts();
    }
    // These flags say whether a cursor stands on a row. A set that is empty or did not open starts
    // as false, and its loops do not run.
    bool issueRow = issuesOpen && issues.MoveFirst();
    bool annotationRow = annotationsOpen && annotations.MoveFirst();
    bool characterRow = charactersOpen && characters.MoveFirst() && !characters.IsEOF();
    const bool sourcesOpen = sources.Open();
    bool sourceRow = sourcesOpen && sources.MoveFirst();
    const bool opened = keyFactId != 0 ? keyFacts.OpenForKeyFact(keyFactId) : keyFacts.Open();
    if (!opened)
        return true;
    const bool withSourceRows = m_pDB->HasStatusFlag1();

    const char* const caption = "Populating key fact display pane...";
    if (progress) {
        progress->Start(caption, static_cast<int32_t>(keyFacts.GetSize()));
        progress->SetMessage(caption);
    }
    WriteLine("<GetKeyFactsOK>");
    CCharacterDisplayInfo character;
    // One key fact's lines are made in memory and written at once.
    std::string text;
    // Without key facts the body does not run and the text is the bare outer element.
    for (bool ok = keyFacts.MoveFirst(); ok; ok = keyFacts.MoveNext()) {
        const uint32_t id = keyFacts.GetKeyFactId();
        const std::string title = keyFacts.GetTitle();
        if (progress)
            progress->SetDetail(title);
        text.clear();
        text += "<KeyFact";
        // Ids are unsigned but written as signed numbers: 0xFFFFFFFF would come out as -1.
        AppendAttribute(text, "ID", static_cast<int32_t>(id));
        text += " Title=\"" + XMLEscape(title) + "\"";
        AppendAttribute(text, "DateTimeFlags", keyFacts.GetDateTimeFlags());
        AppendAttribute(text, "Undisputed", keyFacts.GetIsUndisputed() ? 0 : 1);
        AppendAttribute(text, "UserID", static_cast<int32_t>(keyFacts.GetUserId()));
        text += ">\n<Desc>" + XMLEscape(keyFacts.GetDescription()) + "</Desc>\n";
        AppendDateElement(text, "StartDateTime", keyFacts.GetDate());
        AppendDateElement(text, "EndDateTime", keyFacts.GetEndDate());
        if (issuesOpen) {
            text += "<Issues>\n";
            LinksOf(issues, issueRow, id, [](CKeyFactIsuueQuerySet& s) { return s.GetKeyFactId(); },
                    [&text](CKeyFactIsuueQuerySet& s) {
                        text += "<Issue";
                        AppendAttribute(text, "ID", static_cast<int32_t>(s.GetIssueId()));
                        AppendAttribute(text, "Color", s.GetColor());
                        text += " Number=\"" + XMLEscape(s.GetNumbering()) + "\">" + XMLEscape(s.GetName()) +
                                "</Issue>\n";
                    });
            text += "</Issues>\n";
        }
        auto appendId = [&text](uint32_t annotationId) {
            text += "<ID>";
            AppendNumber(text, static_cast<int32_t>(annotationId));
            text += "</ID>\n";
        };
        if (annotationsOpen) {
            text += "<Sources>\n";
            LinksOf(annotations, annotationRow, id, [](CKeyFactsAnnotIdsQuerySet& s) { return s.m_nKeyFactId; },
                    [&appendId](CKeyFactsAnnotIdsQuerySet& s) { appendId(s.m_nAnnotationId); });
            // Source links join the same element after the annotation links, so an annotation
            // found in both tables is listed twice. The element depends on the annotation set
            // alone; a source set that did not open just adds nothing.
            if (withSourceRows)
                LinksOf(sources, sourceRow, id, [](CKeyFactsSourcesAnnotIdsQuerySet& s) { return s.m_nKeyFactId; },
                        [&appendId](CKeyFactsSourcesAnnotIdsQuerySet& s) { appendId(s.m_nAnnotationId); });
            text += "</Sources>\n";
        }
        if (charactersOpen) {
            text += "<Characters>\n";
            // Asking for the key fills character with the whole row, so the body of the second
            // loop uses the fields of the row just compared.
            auto keyOf = [&character](CCharacterDisplayQuerySet& s) {
                s.ReadDisplayInfo(character);
                return character.KeyFactId;
            };
            // For characters the end of the set is tested besides the result of the move, as for
            // the first row above.
            auto next = [&characters, &characterRow] { characterRow = characters.MoveNext() && !characters.IsEOF(); };
            while (characterRow && keyOf(characters) < id)
                next();
            while (characterRow && keyOf(characters) == id) {
                text += "<Character";
                AppendAttribute(text, "ID", static_cast<int32_t>(character.CharacterId));
                AppendAttribute(text, "Type", character.Type);
                text += ">" + XMLEscape(character.Title) + "</Character>\n";
                next();
            }
            text += "</Characters>\n";
        }
        text += "</KeyFact>\n";
        Write(text);
        if (progress)
            (void)progress->Step(1);  // the stream has no cancel; Step only moves the bar
    }
    // Not reached when a write throws: the text then stays without its closing tag.
    WriteLine("</GetKeyFactsOK>");
    (void)keyFacts.Close();  // the set was only read
    return true;
}
