// The reports as the host makes them: dosselseed lays down a local case
// (transcripts, annotations, issues, key facts, characters, a summary,
// research items with citation flags), the host program opens it through
// the wizard and asks the report controller for each kind in each saved
// form (the citation update through the host's event, as a host sends it), and every file is read back by an
// outside reader: the HTML by xmllint's HTML parser, the web archive by
// Python's MIME parser, the rich text by LibreOffice as plain text, the
// delimited forms by Python's csv module. Each item's fields must appear in
// the order the report gives them.
#include "testsupport/dosselhost/hostkit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dosselhost::RunTool;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Blanks of any run (line ends, indents, tabs) as one space.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    return out;
}

// Where the fields are not found one after another: the first missing one
// and what was left to search; empty when every field followed the last.
std::string OutOfOrder(const std::string& text, const std::vector<std::string>& fields)
{
    size_t at = 0;
    for (const std::string& field : fields) {
        const size_t found = text.find(field, at);
        if (found == std::string::npos)
            return "'" + field + "' not found after offset " + std::to_string(at) + " of:\n" + text;
        at = found + field.size();
    }
    return {};
}

// The body's text as the HTML parser reads it.
std::string HtmlText(const std::string& path)
{
    return RunTool({"xmllint", "--html", "--nonet", "--xpath", "string(//body)", path}).value_or("<not parsed>");
}

// The web archive's HTML part, decoded by the MIME parser, and its text by
// Python's HTML parser.
std::string ArchiveText(const std::string& path)
{
    static const char kScript[] =
        "import email, sys, html.parser\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
        "assert m.get_content_type() == 'multipart/related', m.get_content_type()\n"
        "page = [p for p in m.walk() if p.get_content_type() == 'text/html'][0]\n"
        "raw = page.get_payload(decode=True).decode(page.get_content_charset() or 'latin-1')\n"
        "class Text(html.parser.HTMLParser):\n"
        "    parts = []\n"
        "    def handle_data(self, d): self.parts.append(d)\n"
        "t = Text(); t.feed(raw)\n"
        "print(''.join(t.parts))\n";
    return RunTool({"python3", "-c", kScript, path}).value_or("<not parsed>");
}

// Each record's fields joined by " | ", a record a line.
std::string DelimitedText(const std::string& path, bool tabs)
{
    static const char kScript[] =
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    for row in csv.reader(f, delimiter='\\t' if sys.argv[2] == 'tab' else ','):\n"
        "        print(' | '.join(row))\n";
    return RunTool({"python3", "-c", kScript, path, tabs ? "tab" : "comma"}).value_or("<not parsed>");
}

// The ./ references of a saved page (pictures and backgrounds) whose file
// is missing beside it.
std::vector<std::string> MissingPictures(const std::string& path)
{
    const std::string html = ReadText(path);
    static const std::regex kReference(R"re((?:src="|url\()\./([^")]+))re");
    std::vector<std::string> missing;
    int seen = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kReference); it != std::sregex_iterator(); ++it) {
        ++seen;
        if (!fs::is_regular_file(fs::path(path).parent_path() / (*it)[1].str()))
            missing.push_back((*it)[1].str());
    }
    if (seen == 0)
        missing.push_back("(no ./ reference at all)");
    return missing;
}

// A report kind as the host names it and the fields its items show, in
// order, in the page forms (HTML and web archive); the rich text and the
// CSV sheets give some kinds another order (byForm); the chronology form
// (TMPro) carries the key facts alone. absent: texts no form may show.
struct SKindCase {
    const char* kind;
    std::vector<std::string> fields;
    std::vector<std::string> chronology;
    std::map<std::string, std::vector<std::string>> byForm = {};
    std::vector<std::string> absent = {};
};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<std::string> kArcherAnnotation{"Archer Deposition", "1:3", "Liability; Damages", "jdoe",
                                                 "Archer places the animal at the gate"};
const std::vector<std::string> kTranscripts{"Archer Deposition", "Baker Deposition"};
// The page forms: title, date, description, author, status, issues,
// characters, sources.
const std::vector<std::string> kKeyFacts{"Archer at the gate", "Mar 05, 2024", "Seen by the gatekeeper", "jdoe",
                                         "Undisputed: Yes", "Liability", "Archer, Ann", "Archer Deposition at 1:3",
                                         "Baker left early", "Mar 06, 2024", "Disputed by Archer", "jdoe",
                                         "Undisputed: No", "Baker, Bob"};
// The rich text and CSV forms: title, date, issues, author, description,
// status, sources, characters.
const std::vector<std::string> kKeyFactsListed{"Archer at the gate", "Mar 05, 2024", "Liability", "jdoe",
                                               "Seen by the gatekeeper", "Undisputed", "Archer Deposition at 1:3",
                                               "Archer, Ann", "Baker left early", "Mar 06, 2024", "jdoe",
                                               "Disputed by Archer", "Disputed", "Baker, Bob"};
const std::vector<std::string> kChronology{"05 Mar 2024", "Archer at the gate", "Seen by the gatekeeper",
                                           "Archer Deposition at 1:3", "Archer, Ann", "Liability", "Undisputed",
                                           "06 Mar 2024", "Baker left early", "Disputed by Archer", "Baker, Bob",
                                           "Disputed"};
const std::vector<std::string> kArcher{"Archer, Ann", "Witness", "Archer Holdings", "1 Gate Road", "555-0101",
                                       "555-0199", "ann@archer.example", "Saw the zebracorn"};
const std::vector<std::string> kBaker{"Baker, Bob", "Defendant", "Baker Bakes", "2 Oven Lane", "555-0202",
                                      "555-0299", "bob@baker.example", "Left early"};
const std::vector<std::string> kCharacters = Joined({kArcher, kBaker});
const std::vector<std::string> kHits{"Archer Deposition", "1:3", "zebracorn", "Baker Deposition", "2:3",
                                     "zebracorn"};

std::vector<SKindCase> KindCases()
{
    const std::vector<std::string> characters =
        Joined({kArcher, {"Archer at the gate"}, kBaker, {"Baker left early"}});
    return {
        {"allannotations",
         Joined({kArcherAnnotation, {"Archer Deposition", "2:3", "Damages", "jdoe", "Baker Deposition", "1:4"},
                 {"Archer at the gate", "Mar 05, 2024", "Seen by the gatekeeper"}}),
         {"05 Mar 2024", "Archer at the gate"}},
        {"quickmarks", {"Baker Deposition", "1:4", "jdoe"}, {}},
        // The issues report leaves out automatic tags (the annotation at
        // 2:3 carries Damages but was made by an auto tag).
        {"issues", Joined({{"Damages"}, kArcherAnnotation, {"Liability"}, kArcherAnnotation, {"Archer at the gate"},
                           {"Baker left early"}}),
         kChronology,
         {{"rtf", {"Archer Deposition", "Damages", "1:3", "Archer places the animal at the gate", "Archer Deposition",
                   "Liability", "1:3", "Archer places the animal at the gate", "Archer at the gate", "Liability",
                   "Mar 05, 2024", "Baker left early", "(No Issue)", "Mar 06, 2024"}}},
         {"2:3"}},
        {"fulltext", kHits, {}},
        {"case", Joined({kTranscripts, kKeyFacts, kCharacters}), kChronology,
         {{"rtf", Joined({kTranscripts, kKeyFactsListed, kCharacters})},
          {"csv", Joined({kTranscripts, kKeyFactsListed, kCharacters})}}},
        {"hits", kHits, {}},
        {"autotag", kHits, {}},
        {"keyfactsprint", kKeyFacts, kChronology, {{"rtf", kKeyFactsListed}, {"csv", kKeyFactsListed}}},
        {"summaries",
         {"Archer Deposition", "Ann Archer", "1:1", "1:2", "Arrival", "The witness arrived at the gate at half past nine"},
         {}},
        {"characters", characters, kChronology,
         {{"csv", Joined({{"Archer at the gate"}, kArcher, {"Baker left early"}, kBaker})}}},
        {"keyfacts", kKeyFacts, kChronology, {{"rtf", kKeyFactsListed}, {"csv", kKeyFactsListed}}},
        {"charactersprint", Joined({kTranscripts, kCharacters}), {}},
        {"timeline", Joined({{"Harl Case Timeline"}, kKeyFacts}), kChronology,
         {{"rtf", Joined({{"Harl Case Timeline"}, kKeyFactsListed})}, {"csv", kKeyFactsListed}}},
        // The host's citation-status update changed the first item's flag.
        {"citations",
         {"Gate v Keeper", "Case Law", "Court of Appeal", "Negligence", "Duty at the gate", "Red", "4 / 1 / 2024",
          "Quillmark changed: Yes", "Oven v Baker", "Case Law", "High Court", "Contract", "Leaving early", "Green",
          "4 / 2 / 2024"},
         {},
         {{"csv", {"Gate v Keeper", "11 / 2 / 2023", "Court of Appeal", "Duty at the gate", "Negligence",
                   "Red (changed)", "4 / 1 / 2024", "Oven v Baker", "6 / 15 / 2022", "High Court", "Leaving early",
                   "Contract", "Green", "4 / 2 / 2024"}}}},
    };
}

const char* const kForms[] = {"html", "mht", "rtf", "csv", "tmpro"};

// Every kind in every form from a seeded case, through the host program
// with nothing but the library; each file read by its outside reader.
TEST(DosselHostReports, EachKindInEachFormFromASeededCase)
{
    dosselhost::TempDir dir("dosselhost-reports-");
    // A home without a documents folder: the word index's build must not
    // depend on one.
    fs::create_directories(dir.Path() + "/home");
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", (dir.Path() + "/home").c_str(), 1);
    // The road's log of its own, read below.
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string savedState = oldState ? oldState : "";
    setenv("XDG_STATE_HOME", (dir.Path() + "/state").c_str(), 1);

    const auto seeded = RunTool({"timeout", "60", QV_DOSSELSEED, "local", QV_CASE_TEMPLATE, dir.Path() + "/case", "Smith"});
    ASSERT_TRUE(seeded.has_value()) << "dosselseed failed or took over 60 seconds";
    const std::string out = dir.Path() + "/out";
    // The road's lines are kept whatever its end, with its exit status last.
    const auto printed = RunTool({"sh", "-c", "timeout 300 \"$0\" \"$@\"; echo \"exit $?\"", QV_DOSSELHOST,
                                  "--reports", dir.Path() + "/case/Smith.qvp", out});
    setenv("HOME", savedHome.c_str(), 1);
    if (oldState != nullptr)
        setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(printed.has_value());
    ASSERT_NE(printed->find("\nexit 0\n"), std::string::npos)
        << "the host's report road failed (exit 124: it took over 300 seconds):\n" << *printed;
    // The wizard finds the transcript link DTD among the library's files.
    const std::string log = ReadText(dir.Path() + "/state/quovella/QVlog.txt");
    EXPECT_FALSE(log.empty()) << "the road wrote no log";
    EXPECT_EQ(log.find("failed to copy transcript link DTD"), std::string::npos) << log;

    // "report <kind> <form> <rows> <path>", one a file; "excerpt <text>".
    std::map<std::string, std::string> files;
    std::string excerpt;
    std::istringstream lines(*printed);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, kind, form, rows, path;
        if (line.rfind("excerpt ", 0) == 0)
            excerpt = line.substr(8);
        else if (words >> word >> kind >> form >> rows >> path && word == "report")
            files[kind + "." + form] = path;
    }
    // The annotation's line and the line before it that the report's
    // context adds, found through the case's own word index.
    EXPECT_EQ(OutOfOrder(excerpt, {"At the office", "I saw the zebracorn"}), "");

    // The rich text read back by LibreOffice, all files in one start.
    const bool haveSoffice = RunTool({"sh", "-c", "command -v soffice"}).has_value();
    std::vector<std::string> convert{"timeout", "300", "soffice", "-env:UserInstallation=file://" + dir.Path() + "/lo",
                                     "--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                                     dir.Path() + "/rtftext"};
    for (const auto& [name, path] : files)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rtf") == 0)
            convert.push_back(path);
    const bool converted = haveSoffice && RunTool(convert).has_value();

    for (const SKindCase& c : KindCases()) {
        for (const char* form : kForms) {
            SCOPED_TRACE(std::string(c.kind) + " as " + form);
            const auto file = files.find(std::string(c.kind) + "." + form);
            ASSERT_NE(file, files.end()) << "the host made no file:\n" << *printed;
            const std::string& path = file->second;
            const std::string f = form;
            std::string text;
            if (f == "html") {
                text = HtmlText(path);
                EXPECT_EQ(MissingPictures(path), std::vector<std::string>{});
            } else if (f == "mht") {
                text = ArchiveText(path);
            } else if (f == "rtf") {
                if (!haveSoffice) {
                    std::printf("soffice is not installed: the rich text of %s is not read back\n", c.kind);
                    continue;
                }
                ASSERT_TRUE(converted) << "LibreOffice did not convert the rich text";
                text = ReadText(dir.Path() + "/rtftext/" + fs::path(path).stem().string() + ".txt");
            } else if (f == "csv") {
                text = DelimitedText(path, false);
            } else {
                text = DelimitedText(path, true);
                EXPECT_NE(text, "<not parsed>");
                EXPECT_EQ(OutOfOrder(Squeezed(text), c.chronology), "");
                continue;
            }
            EXPECT_NE(text, "<not parsed>");
            const auto own = c.byForm.find(f);
            EXPECT_EQ(OutOfOrder(Squeezed(text), own == c.byForm.end() ? c.fields : own->second), "");
            for (const std::string& absent : c.absent)
                EXPECT_EQ(text.find(absent), std::string::npos) << "'" << absent << "' shown in:\n" << text;
        }
    }
}

}  // namespace
