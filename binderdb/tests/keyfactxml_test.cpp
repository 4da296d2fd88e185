// The stream holder and the content type names without a database.
#include "binderdb/keyfactxmlstream.h"
#include "platform/ado/comerror.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(KeyFactXml, StreamsAndContentTypes) {
    CStreamHelper none;
    // A helper with no stream set throws on a write rather than dropping the text.
    EXPECT_THROW(none.WriteLine("x"), ado::ComError);
    CKeyFactXmlStream writer(nullptr);
    EXPECT_FALSE(writer.WriteToStream(nullptr, nullptr, 0));
    std::ostringstream failed;
    // With badbit set every insertion fails, so the helper has to turn a failed stream state into
    // ComError.
    failed.setstate(std::ios::badbit);
    CStreamHelper helper;
    helper.SetStream(std::make_shared<COStreamByteStream>(failed));
    EXPECT_THROW(helper.Write("x"), ado::ComError);
    auto memory = std::make_shared<CMemoryByteStream>();
    helper.SetStream(memory);
    COleDateTime date;
    // A null date still gives a whole element, with -1 in its six attributes and a newline at the
    // end; WriteFormat adds no newline.
    date.SetStatus(COleDateTime::null);
    helper.WriteDateElement("D", date);
    helper.WriteFormat("%d-%s", 7, "x");
    EXPECT_EQ(memory->Text(), "<D Year=\"-1\" Month=\"-1\" Day=\"-1\" Hour=\"-1\" Minute=\"-1\" Second=\"-1\" />\n7-x");

    EXPECT_EQ(ESmartBinderDataTypes::ToString(21), "Key Fact");
    EXPECT_EQ(ESmartBinderDataTypes::ToString(34), "Character Alias");
    EXPECT_EQ(ESmartBinderDataTypes::ToString(99), "data");
    EXPECT_EQ(ContentTypeOfFolder("Exhibits"), 12);
    // The folder name is matched with its letter case: "Exhibits" is 12, "exhibits" falls to 35.
    EXPECT_EQ(ContentTypeOfFolder("exhibits"), 35);
    EXPECT_EQ(ContentTypeOfFolder("Pleadings"), 19);
}

}  // namespace
