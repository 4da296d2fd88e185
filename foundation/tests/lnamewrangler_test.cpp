#include "foundation/lnamewrangler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class RecordingWrangler : public QVFC::CNameWrangler {
public:
    void Log(const std::string& text) const override { lines.push_back(text); }
    mutable std::vector<std::string> lines;
};

}  // namespace

TEST(CNameWrangler, BuildsTheDisplayNameInEitherFormat) {
    struct Row {
        const char* first;
        const char* last;
        int32_t format;
        const char* expected;
    } rows[] = {
        {"Ann", "Lee", 2, "Ann Lee"},
        {"Ann", "Lee", 1, "Lee, Ann"},
        {"Ann", "Lee", 7, "Lee, Ann"},  // every format but 2 puts the last name first
        {"Ann", "", 1, "Ann"},
        {"Ann", nullptr, 2, "Ann"},
        {"", "Lee", 2, "Lee"},
        {nullptr, "Lee", 1, "Lee"},
        {"", "", 1, ""},
        {"   ", "Lee", 1, "Lee,"},  // blanks count as a first name, then are trimmed
        {" Ann\t", " Lee ", 2, "Ann\t  Lee"},  // only the ends are trimmed
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.first ? r.first : "(null)") + "|" + (r.last ? r.last : "(null)") + "|" +
                     std::to_string(r.format));
        RecordingWrangler w;
        std::string out = "stale";
        w.GetNameString(r.first, r.last, out, r.format);
        EXPECT_EQ(out, r.expected);
    }
}

TEST(CNameWrangler, LogsTheRequestAndTheResult) {
    RecordingWrangler w;
    std::string out;
    w.GetNameString("Ann", "Lee", out, 1);
    ASSERT_EQ(w.lines.size(), 2u);
    EXPECT_EQ(w.lines[0], "GetNameString fmt:1 first:Ann last:Lee");
    EXPECT_EQ(w.lines[1], "GetNameString namestring:Lee, Ann");
}
