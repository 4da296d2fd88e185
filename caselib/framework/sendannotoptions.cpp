/*
 * Loads and stores named yes/no and text values for each annotation target. Each target's
 * constructor hands its key and a table of names and defaults to CSection, whose LoadSection and
 * SaveSection walk that table, so a new value needs only a table entry. LoadAll and SaveAll run
 * over the list from Sections, and a save is committed only after each section has been written.
 */
#include "caselib/framework/sendannotoptions.h"

#include "base/sdlogger.h"
#include "util/xfilesys.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kPathChars = 261;  // 260 characters and the zero
const char* const kBase = "\\Settings\\AnnotSend\\";

std::string SectionKey(const char* name) { return std::string(kBase) + name; }

}  // namespace

CSendAnnotOptions::CSection::CSection(std::string key, std::vector<SValue> values, std::vector<STextValue> texts)
    : Values(std::move(values)), Texts(std::move(texts)), m_key(std::move(key))
{
    // The defaults replace the third member given in the tables below, so a section that has not
    // been loaded already answers with them, such as "QV" for PrefixID.
    for (SValue& value : Values)
        value.yes = value.defaultYes;
    for (STextValue& text : Texts)
        text.text = text.defaultText;
}

void CSendAnnotOptions::CSection::LoadSection()
{
    for (SValue& value : Values)
        GetBool(value.name, value.yes, value.defaultYes);
    for (STextValue& text : Texts)
        GetString(text.name, text.text, text.defaultText, kPathChars);
}

bool CSendAnnotOptions::CSection::SaveSection()
{
    bool written = true;
    // The write stands before "&& written" so that it runs even after an earlier failure; the
    // other way round, the first failed value would skip the rest.
    for (const SValue& value : Values)
        written = WriteInt(value.name, value.yes ? 1 : 0) && written;
    for (const STextValue& text : Texts)
        written = WriteString(text.name, text.text) && written;
    return written;
}

// An unknown name gives the same false as a value that is off, and case matters. Enabled()
// therefore relies on each table holding "Enabled".
bool CSendAnnotOptions::CSection::Get(const char* name) const
{
    for (const SValue& value : Values)
        if (std::strcmp(value.name, name) == 0)
            return value.yes;
    return false;
}

void CSendAnnotOptions::CSection::Set(const char* name, bool yes)
{
    for (SValue& value : Values)
        if (std::strcmp(value.name, name) == 0)
            value.yes = yes;
}

CSendAnnotOptions::CTrialDirector::CTrialDirector()
    : CSection(SectionKey("TrialDirector"), {{"Enabled", true, true}, {"Present", true, true}})
{
}

CSendAnnotOptions::CCaseMap::CCaseMap()
    : CSection(SectionKey("CaseMap"), {{"Enabled", true, true},
                                       {"Note", true, true},
                                       {"PageLine", true, true},
                                       {"Date", true, true},
                                       {"Text", true, true},
                                       {"EnableDialogs", true, true}})
{
}

void CSendAnnotOptions::CCaseMap::LoadSection()
{
    CSection::LoadSection();
    m_bTransient = false;
    // Cut to 260 characters, the limit for the stored texts as well. The path is fetched at each
    // load and is not in the section's tables, so SaveSection does not write it.
    m_strHostProgram = GetModulePath().substr(0, kPathChars - 1);
}

CSendAnnotOptions::CJFS::CJFS()
    : CSection(SectionKey("JFS"), {{"Enabled", true, true}}, {{"JFSPath", "C:\\Notes\\mw.exe", {}}})
{
}

CSendAnnotOptions::CSanction::CSanction()
    : CSection(SectionKey("Sanction"),
               {{"Enabled", true, true},
                {"PageLine", true, true},
                {"TextClipPresent", false, false},
                {"TextClipStudio", false, false},
                {"VideoClipPresent", false, false},
                {"VideoClipStudio", false, false},
                {"Prefix", false, false},
                {"ShortPrefix", false, false}},
               {{"PrefixID", "QV", {}}})
{
}

CSendAnnotOptions::CSynWin::CSynWin() : CSection(SectionKey("Synthetix"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::CVideoFile::CVideoFile() : CSection(SectionKey("Video"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::CPowerPoint::CPowerPoint() : CSection(SectionKey("PowerPoint"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::CWord::CWord() : CSection(SectionKey("Word"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::CWordPerfect::CWordPerfect() : CSection(SectionKey("WordPerfect"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::CRealtimeChat::CRealtimeChat()
    : CSection(SectionKey("RealtimeChat"), {{"Enabled", false, false}})
{
}
CSendAnnotOptions::COutline::COutline() : CSection(SectionKey("Outline"), {{"Enabled", true, true}}) {}
CSendAnnotOptions::COutlineQOnly::COutlineQOnly() : CSection(SectionKey("OutlineQOnly"), {{"Enabled", true, true}})
{
}
CSendAnnotOptions::CTimeline::CTimeline() : CSection(SectionKey("Timeline"), {{"Enabled", true, true}}) {}

// A section missing from this list would be neither loaded nor saved by the two functions below.
// The pointers refer to members of this object and must not outlive it.
std::vector<CSendAnnotOptions::CSection*> CSendAnnotOptions::Sections()
{
    return {&TrialDirector, &CaseMap, &JFS,   &Sanction,     &SynWin,  &VideoFile,   &PowerPoint,
            &Word,          &WordPerfect, &RealtimeChat, &Outline, &OutlineQOnly, &Timeline};
}

void CSendAnnotOptions::LoadAll()
{
    for (CSection* section : Sections())
        section->LoadSection();
}

bool CSendAnnotOptions::SaveAll()
{
    // Opened before the first section writes, so that the writes of all sections belong to it.
    SettingsBatch batch;
    bool written = true;
    for (CSection* section : Sections())
        written = section->SaveSection() && written;
    // One failed write in any section is enough to leave the batch uncommitted.
    const bool stored = written && batch.Commit();
    if (!stored)
        SDLOG_ERROR("The send-annotation options could not be stored.");
    return stored;
}
