// Loads arbitrary bytes as a transcript's video XML and walks the offset
// cursor as the player does: whatever it places stays on offsets of the
// document, and every step, rewind, seek and change of source ends.
#include "players/video/videoxml.h"

#include "fuzz/scratch_file.h"
#include "fuzz/xml_environment.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckOffset(const cinaro::CTranscriptVideoXml& doc, XMLNodePtr node)
{
    if (node == nullptr)
        return;
    XMLNodePtr parent = cinaro::CTranscriptVideoXml::ParentElement(node);
    if (parent == nullptr || doc.GetNodeName(parent) != "Offsets")
        std::abort();
}

void Walk(const cinaro::CTranscriptVideoXml& doc, cinaro::COffsetCursor& cursor)
{
    int32_t page = 0;
    int32_t line = 0;
    for (int tick = 0; tick < 64; ++tick) {
        (void)cursor.Advance(doc, tick * 0.5);
        CheckOffset(doc, cursor.current);
        CheckOffset(doc, cursor.next);
        (void)cinaro::ParseOffsetLine(doc.GetAttributeValue(cursor.current, "ID"), page, line);
    }
    (void)cursor.Reposition(doc, 3.0);
    CheckOffset(doc, cursor.current);
    (void)cursor.NextSource();
    CheckOffset(doc, cursor.current);
    (void)cursor.Rewind();
    CheckOffset(doc, cursor.current);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvfuzz::UseProgramXmlFilesOnly();
    static const qvfuzz::ScratchFile file("fuzz_transcript_video_xml");
    file.Write(data, size);

    cinaro::CTranscriptVideoXml doc;
    if (!doc.Load(file.Path()))
        return 0;
    cinaro::COffsetCursor cursor;
    const cinaro::CLineRange ranges[] = {{0, 5, 0, 9}, {12, 4, 14, 22}, {-1, -5, 0, 0}, {2147483647, 2147483647, 0, 1}};
    for (const auto& range : ranges)
        if (cursor.Place(doc, range) == cinaro::COffsetCursor::PlaceResult::Placed) {
            CheckOffset(doc, cursor.current);
            CheckOffset(doc, cursor.end);
            Walk(doc, cursor);
        }
    for (XMLNodePtr source = cinaro::CTranscriptVideoXml::FirstElement(doc.GetVideoSources()); source != nullptr;
         source = cinaro::CTranscriptVideoXml::NextElement(source))
        if (cursor.PlaceSource(doc, source))
            Walk(doc, cursor);
    (void)cinaro::CleanMediaLabel(doc.GetNodeText(doc.GetRootElement()));
    return 0;
}
