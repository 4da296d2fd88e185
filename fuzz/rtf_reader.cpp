// Cover pages and errata sheets come from transcript files as RTF; any bytes
// must read within the limits, and the document adapter must take whatever
// the parser hands it.
#include "platform/rtf/rtfdocument.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class CountingSink : public rtf::ISink {
public:
    void Text(std::u32string_view text, const rtf::TextStyle& style) override
    {
        if (text.empty() || style.halfPoints < 2 || style.halfPoints > 3276)
            std::abort();
        chars += text.size();
    }
    void ParagraphEnd(const rtf::ParagraphStyle&) override { ++paragraphs; }
    void Finish(const rtf::ParagraphStyle&) override { ++finishes; }

    size_t chars = 0;
    size_t paragraphs = 0;
    int finishes = 0;
};

// Made once and never destroyed: tearing a QGuiApplication down among the
// exit handlers crashes.
void EnsureApplication()
{
    static QGuiApplication* app = nullptr;
    if (app == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf_reader";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    rtf::Limits limits;
    limits.maxText = 1u << 16;
    limits.maxDepth = 40;
    CountingSink sink;
    rtf::Parse(bytes, sink, limits);
    if (sink.chars > limits.maxText || sink.finishes != 1)
        std::abort();

    EnsureApplication();
    QTextDocument document;
    rtf::ReadIntoDocument(bytes, document, limits);
    return 0;
}
