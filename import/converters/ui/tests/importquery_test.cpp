// The import query, offscreen: its lines, its buttons' answers, Escape,
// and Cancel Import.
#include "import/converters/ui/importquery.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the query modally; act runs inside its loop.
int RunQuery(int32_t lastPage, int32_t flags, int32_t& answer, const std::function<void(CImportQuery&)>& act,
             std::string* position = nullptr, std::string* second = nullptr)
{
    CImportQuery query(lastPage, "Page has 22 numbered lines.", flags, &answer);
    QTimer::singleShot(0, &query, [&] {
        if (position != nullptr)
            *position = query.PositionLabel()->text().toStdString();
        if (second != nullptr)
            *second = query.SecondButton()->text().toStdString();
        act(query);
    });
    return query.exec();
}

TEST(ImportQuery, ButtonsAndTheirAnswers)
{
    struct Case {
        const char* name;
        int32_t flags;
        std::function<void(CImportQuery&)> act;
        int result;
        int32_t answer;
    };
    const Case cases[] = {
        {"ignore", 0x22, [](CImportQuery& q) { q.IgnoreButton()->click(); }, 1, 1},
        {"discard", 0x12, [](CImportQuery& q) { q.SecondButton()->click(); }, 2, 2},
        {"override", 0x44, [](CImportQuery& q) { q.SecondButton()->click(); }, 2, 4},
        {"escape", 0x12,
         [](CImportQuery& q) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&q, &key);
         },
         2, 2},
        {"escape offering override", 0x44, [](CImportQuery& q) { q.reject(); }, 2, 4},
        {"cancel import", 0x12, [](CImportQuery& q) { q.CancelImportButton()->click(); }, 3, 7},
    };
    for (const Case& c : cases) {
        int32_t answer = 7;
        EXPECT_EQ(RunQuery(3, c.flags, answer, c.act), c.result) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
    }
}

TEST(ImportQuery, PositionAndSecondButton)
{
    int32_t answer = 1;
    std::string position, second;
    RunQuery(0, 0x22, answer, [](CImportQuery& q) { q.IgnoreButton()->click(); }, &position, &second);
    EXPECT_EQ(position, "On the first page:");
    EXPECT_EQ(second, "&Discard Page");
    RunQuery(12, 0x44, answer, [](CImportQuery& q) { q.IgnoreButton()->click(); }, &position, &second);
    EXPECT_EQ(position, "On the page immediately after the page numbered 12:");
    EXPECT_EQ(second, "&Override");
}

}  // namespace
