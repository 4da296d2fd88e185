// qvsamples: writes the project's sample transcripts into a folder.
//
//   qvsamples <folder>
//
// sample-deposition.ptx            a plain transcript
// sample-deposition-protected.ptx  the same, protected with kSamplePassword
// sample-bundle.ptz                a bundle package holding the transcript
//                                  (its first signature addressed to a
//                                  recipient) and a second, shorter one,
//                                  exhibits of every page kind (see
//                                  samplebundle.cpp), links from the
//                                  transcripts to them and a cover page
//                                  shown on opening; the second
//                                  transcript is filmed
// sample-reyes-video-1.mpg, -2.mpg the second transcript's video, made by
//                                  ffmpeg (see samplebundle.h)
//
// The testimony is made up here from a small fixed vocabulary with a fixed
// seed, and every identity, date and signature is fixed, so the files come
// out the same byte for byte on every run. 300 pages of 25 numbered lines,
// laid out as a court reporter's program lays them out: every printed row is
// a numbered line of its own (an answer of several rows takes as many
// lines); some lines carry a second text (a time code); the auxiliary data
// carries case texts, two signatures with data blocks, a cover page and a
// theme identity.
//
// Exit status 0 on success, 1 with a message on standard error otherwise.

#include "samples/samplebundle.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txdefaults.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "util/xerr.h"
#include "util/xerrtexts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Sample data, not a secret: the protected sample opens with it.
constexpr char kSamplePassword[] = "SAMPLE";
// Pages of the samples; --pages makes short ones (fuzz seeds).
uint32_t kPages = 300;
constexpr uint8_t kLinesPerPage = 25;

// A small linear congruential generator: the same numbers everywhere.
class Draw {
public:
    uint32_t Next(uint32_t bound)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 16) % bound;
    }

private:
    uint32_t m_state = 20240611u;
};

const char* const kQuestions[] = {
    "Where were you on the evening of the fourteenth?",
    "Did you see the truck leave the yard?",
    "How long have you worked at the depot?",
    "Who else was on the loading dock that night?",
    "What did the manifest say about the second pallet?",
    "Had you spoken to Mr. Marrow before that day?",
    "Can you describe the weather at the time?",
    "When did you first notice the seal was broken?",
};

// An answer's rows as the reporter breaks them: each is printed on a
// numbered line of its own.
const char* const kAnswers[] = {
    "I was at the depot until about nine.",
    "Yes. It pulled out just after the shift change.",
    "Eleven years, give or take.",
    "Only Tomas and the night clerk, as far as I recall.",
    "It listed machine parts. Forty crates.",
    "No, never. I knew him by name only.",
    "Raining, and quite hard by then.",
    "When I signed the gate log,\nwhich would have been ten past nine.",
    "I do not remember exactly.\nIt was dark and I was in a hurry.\nI went straight home afterwards.",
};

const char* const kColloquy[] = {
    "MR. OKONJO:  Objection. Form.",
    "MS. PARRISH:  You may answer.",
    "MR. OKONJO:  Could we go off the record for a moment?",
    "THE REPORTER:  We are back on the record.",
};

std::string TimeCode(uint32_t page, uint32_t line)
{
    const uint32_t seconds = 9 * 3600 + page * 95 + line * 4;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text;
}

// Who a sample deposition is of.
struct Witness {
    const char* first;
    const char* last;
    const char* titleLine;  // the title page's, in capitals
    GUID guid;
    uint32_t pages;
};

Witness FirstWitness()
{
    return {"Harriet", "Vell", "DEPOSITION OF HARRIET VELL",
            GUID{0x5A3E11C0, 0x42D7, 0x4B1E, {0x9C, 0x01, 0x7E, 0x55, 0x20, 0x24, 0x06, 0x11}}, kPages};
}

// The bundle's second transcript: a shorter deposition of its own.
Witness SecondWitness()
{
    return {"Tomas", "Reyes", "DEPOSITION OF TOMAS REYES",
            GUID{0x5A3E11C1, 0x42D7, 0x4B1E, {0x9C, 0x01, 0x7E, 0x55, 0x20, 0x24, 0x06, 0x12}},
            kPages < 40 ? kPages : 40};
}

// The testimony page by page, in order: the same pages on every run. An
// answer of several rows runs on to the next page when it meets the end of
// one, as it does on paper.
class Testimony {
public:
    explicit Testimony(const Witness& witness) : m_witness(witness) {}

    std::unique_ptr<CTranscriptPage> MakePage(uint32_t index);

private:
    const Witness& m_witness;
    Draw m_draw;
    std::vector<std::string> m_rows;  // rows of an answer still to print, last first
};

std::unique_ptr<CTranscriptPage> Testimony::MakePage(uint32_t index)
{
    auto page = std::make_unique<CTranscriptPage>(static_cast<uint16_t>(index), index + 1);
    if (index == 0) {
        // A title page: no page number printed.
        page->SetPageFlags(TXPAGE_NO_PAGE_NUMBER);
        const char* const title[] = {"IN THE DISTRICT COURT OF SAMPLE COUNTY", "", "HARRIET VELL,",
                                     "          Plaintiff,", "     v.", "MARROW FREIGHT LIMITED,",
                                     "          Defendant.", "", m_witness.titleLine,
                                     "(sample transcript: a made-up proceeding)"};
        uint8_t n = 1;
        for (const char* text : title)
            page->AddLine(n++, text);
        return page;
    }
    page->SetHeaderText("Vell v. Marrow Freight Limited");
    page->SetFooterText("Sample Reporting Services");
    bool question = m_draw.Next(2) == 0;
    for (uint8_t n = 1; n <= kLinesPerPage; ++n) {
        std::string text;
        if (!m_rows.empty()) {
            text = std::move(m_rows.back());
            m_rows.pop_back();
        } else {
            const uint32_t kind = m_draw.Next(10);
            if (kind == 0) {
                text = kColloquy[m_draw.Next(4)];
            } else if (kind == 1) {
                text = "     and then went on to the office.";  // a continuation
            } else if (question) {
                text = std::string("Q.  ") + kQuestions[m_draw.Next(8)];
                question = false;
            } else {
                const std::string answer = std::string("A.  ") + kAnswers[m_draw.Next(9)];
                size_t at = answer.find('\n');
                text = answer.substr(0, at);
                while (at != std::string::npos) {
                    const size_t next = answer.find('\n', at + 1);
                    m_rows.insert(m_rows.begin(), answer.substr(at + 1, next - at - 1));
                    at = next;
                }
                question = true;
            }
        }
        page->AddLine(n, text, n % 5 == 1 ? TimeCode(index, n) : std::string());
    }
    return page;
}

void FillAuxData(CTXAuxData& aux, bool withRecipient, const Witness& witness)
{
    const std::string name = std::string(witness.first) + " " + witness.last;
    aux.szTitle.Set("Deposition of " + name);
    aux.szVolume.Set("I");
    aux.szWitness.Set(name);
    aux.szWitnessFirst.Set(witness.first);
    aux.szWitnessLast.Set(witness.last);
    aux.szExaminer.Set("Ms. Parrish");
    aux.szDeposedBy.Set("Plaintiff");
    aux.szReporter.Set("A. Sample, CSR");
    aux.szCompany.Set("Sample Reporting Services");
    aux.szPlaintiff.Set("Harriet Vell");
    aux.szDefendant.Set("Marrow Freight Limited");
    aux.szCaseNumber.Set("SC-2024-0117");
    aux.szCaseName.Set("Vell v. Marrow Freight Limited");
    aux.szJobNumber.Set("J-5521");
    aux.szFreeText.Set("Taken at the offices of counsel.");
    aux.TxDate.Day = 11;
    aux.TxDate.Month = 6;
    aux.TxDate.Year = 2024;
    aux.TxTime = (9 << 8) | 30;
    aux.TxGuid = witness.guid;
    aux.bShowSplashText = 1;
    aux.szSplashText.Set("Sample transcript - for testing only.");
    aux.dwSplashTextLen = static_cast<uint32_t>(aux.szSplashText.Length());
    const std::string cover = "{\\rtf1\\ansi Deposition of " + name + "\\par Sample Reporting Services\\par}";
    aux.CoverPageRtf.Assign(cover.data(), static_cast<uint32_t>(cover.size()));
    aux.CoverPageRtf.FileName.Set("Sample Cover Page.rtf");

    // Two signatures, each with a small data block of its own.
    const char* const signers[2][2] = {{"Reporter", "A. Sample"}, {"Witness", name.c_str()}};
    aux.SignatureCount = 2;
    for (int i = 0; i < 2; ++i) {
        CTXSignature& s = aux.Signatures[i];
        s.szText1.Set(signers[i][0]);
        s.szText2.Set(signers[i][1]);
        s.szText3.Set("Signed electronically");
        s.szText4.Set("Certified as a true record of the sample proceeding.");
        for (int k = 0; k < 48; ++k)
            s.Data.push_back(static_cast<uint8_t>(k * 7 + i));
        s.Date = 45454.5 + i;  // 11 June 2024, midday
        s.Page = static_cast<int16_t>(witness.pages - 1);
        s.Line = static_cast<int16_t>(10 + i);
    }
    // The recipients text: the first signature is addressed, the second
    // is for everyone.
    if (withRecipient)
        aux.Signatures[0].szText5.Set(kSampleRecipient);
    aux.dwFlags |= kTXFlagSigned;

    aux.AppliedTheme.Name = "Sample Theme";
    aux.AppliedTheme.Guid = "7D2B9E40-13AF-4C55-8E21-0B5A6D3C9F18";
    aux.AppliedTheme.Version = "0C4F8A12-6E3B-47D9-A1B2-93E5F0C7D864";
}

bool WriteSample(const std::string& folder, const std::string& name, const std::string& password,
                 bool withRecipient = false, const Witness& witness = FirstWitness())
{
    const std::string lumps = folder + "/" + name + ".lumps";
    {
        CTXWriteFile file;
        if (!file.Create(lumps))
            return false;
        Testimony testimony(witness);
        for (uint32_t i = 0; i < witness.pages; ++i) {
            auto page = testimony.MakePage(i);
            if (!file.WritePage(*page))
                return false;
        }
        if (!file.Finish())
            return false;
    }
    CTXAuxData aux;
    FillAuxData(aux, withRecipient, witness);
    aux.szPassword.Set(password);
    aux.bHasPassword = password.empty() ? 0 : 1;
    const bool ok = WriteFinalFile(lumps, folder + "/" + name, false, 1, aux, 0, std::string(), false);
    std::remove(lumps.c_str());
    return ok;
}

// The same deposition as a court reporter's software prints it to a text
// file: the number column, the text, the page number under each page, a
// form feed after each page (the plain-text import's source). Every line of
// the sample is one printed row, so every row is numbered.
bool WriteSampleText(const std::string& path, const Witness& witness = FirstWitness())
{
    std::string text;
    Testimony testimony(witness);
    char buffer[64];
    for (uint32_t i = 0; i < witness.pages; ++i) {
        auto page = testimony.MakePage(i);
        for (CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            if (line->GetTextView().find('\n') != std::string_view::npos) {
                std::fprintf(stderr, "qvsamples: line %d of page %u runs over several rows\n",
                             int(line->bLineNumber), unsigned(page->dwPageNumber));
                return false;
            }
            std::snprintf(buffer, sizeof buffer, "%4d  ", int(line->bLineNumber));
            text += buffer;
            text += line->GetTextView();
            text += "\r\n";
        }
        text += "\r\n";
        if (page->dwPageNumber != 0) {
            std::snprintf(buffer, sizeof buffer, "%34sPage %u\r\n", "", unsigned(page->dwPageNumber));
            text += buffer;
        }
        text += "\f";
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    if (argc == 4 && std::string(argv[1]) == "--pages") {
        const long pages = std::strtol(argv[2], nullptr, 10);
        if (pages < 1 || pages > 300) {
            std::fprintf(stderr, "qvsamples: --pages takes 1 to 300\n");
            return 1;
        }
        kPages = static_cast<uint32_t>(pages);
        arg = 3;
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: qvsamples [--pages n] <folder>\n");
        return 1;
    }
    XErrUseBuiltInMessages();
    // The library's start-up call, as every program makes it: the samples
    // take their print setups from the (sealed-off) theme manager.
    InstallTranscriptLibraryDefaults();
    const std::string folder = argv[arg];
    if (!WriteSample(folder, "sample-deposition.ptx", std::string()) ||
        !WriteSample(folder, "sample-deposition-protected.ptx", kSamplePassword) ||
        !WriteSampleText(folder + "/sample-deposition.txt") ||
        !WriteSampleBundle(folder, [](const std::string& transcriptFolder, const std::string& name, int which) {
            return which == 0 ? WriteSample(transcriptFolder, name, std::string(), true)
                              : WriteSample(transcriptFolder, name, std::string(), false, SecondWitness());
        })) {
        const std::string code = XErrGetCode(), message = XErrGetHandler()->GetMessage();
        if (code.empty() && message.empty())
            std::fprintf(stderr, "qvsamples: writing the samples into %s failed\n", folder.c_str());
        else
            std::fprintf(stderr, "qvsamples: %s %s\n", code.c_str(), message.c_str());
        return 1;
    }
    return 0;
}
