// The XML stream: what a handler hears of a small document, where it stops,
// and what it refuses.
#include "util/xmlstream.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Writes down every call as one line.
class StreamRecorder : public XMLStreamHandler {
public:
    void OnStartElement(const std::string& name, const std::vector<XMLStreamAttribute>& attributes) override
    {
        std::string line = "<" + name;
        for (const XMLStreamAttribute& a : attributes)
            line += " " + a.name + "=" + a.value;
        calls.push_back(line);
        if (name == failAt)
            failed = true;
    }
    void OnEndElement(const std::string& name) override { calls.push_back("/" + name); }
    void OnCharacters(std::string_view text) override
    {
        if (!calls.empty() && calls.back().starts_with("'"))
            calls.back() += text;
        else
            calls.push_back("'" + std::string(text));
    }
    bool HasFailed() const override { return failed; }

    std::vector<std::string> calls;
    std::string failAt;
    bool failed = false;
};

class XmlStreamTest : public ::testing::Test {
protected:
    XMLStreamResult Stream(const std::string& xml, StreamRecorder& recorder, std::string* error = nullptr)
    {
        const std::string path = m_dir.Path() + "/doc.xml";
        qvtest::WriteText(path, xml);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const XMLStreamResult result = StreamXMLFile(fd, recorder, error);
        // The descriptor stays the caller's.
        EXPECT_EQ(::close(fd), 0);
        return result;
    }
    qvtest::TempDir m_dir{"xmlstream-"};
};

// Qualified names, attributes and text in document order, as Windows-1252
// (a character the page lacks as '?'); entities and CDATA resolved.
TEST_F(XmlStreamTest, ElementsAttributesAndTextInOrder)
{
    StreamRecorder recorder;
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<w:doc xmlns:w=\"urn:x\"><p offset=\"7\" w:k=\"caf\xC3\xA9\">a&amp;b\xE2\x82\xAC\xE2\x98\x83"
                            "<![CDATA[<c>]]></p></w:doc>";
    ASSERT_EQ(Stream(xml, recorder), XMLStreamResult::Read);
    const std::vector<std::string> expected = {"<w:doc", "<p offset=7 w:k=caf\xE9", "'a&b\x80?<c>", "/p", "/w:doc"};
    EXPECT_EQ(recorder.calls, expected);
}

// A handler that fails is called no more; a broken document says why and
// where; an entity from outside is never fetched.
TEST_F(XmlStreamTest, StopsAtTheHandlerAndRefusesWhatIsNotWellFormed)
{
    StreamRecorder stopped;
    stopped.failAt = "b";
    Stream("<a><b/><c/></a>", stopped);
    EXPECT_EQ(stopped.calls, std::vector<std::string>({"<a", "<b"}));

    StreamRecorder broken;
    std::string error;
    EXPECT_EQ(Stream("<a>\n<b></a>", broken, &error), XMLStreamResult::NotWellFormed);
    EXPECT_NE(error.find("(line 2)"), std::string::npos) << error;

    const std::string secret = m_dir.Path() + "/secret.txt";
    qvtest::WriteText(secret, "SECRET");
    StreamRecorder outside;
    Stream("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>&e;</a>", outside);
    for (const std::string& call : outside.calls)
        EXPECT_EQ(call.find("SECRET"), std::string::npos) << call;
}

}  // namespace
