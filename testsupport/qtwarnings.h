// Qt's warnings while a QtWarnings lives, for tests that show a window and
// must leave Qt nothing to complain of (a painter outside a paint event, a
// negative size). Header only; Qt's own handler still receives each one.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace qvtest {

class QtWarnings {
public:
    QtWarnings()
    {
        Texts().clear();
        Previous() = qInstallMessageHandler(&Record);
    }
    ~QtWarnings() { qInstallMessageHandler(Previous()); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // Warnings and worse, in order.
    const std::vector<std::string>& Seen() const { return Texts(); }
    std::string All() const
    {
        std::string all;
        for (const std::string& text : Texts())
            all += text + "\n";
        return all;
    }

private:
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static QtMessageHandler& Previous()
    {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // The offscreen platform's notes of what it cannot do are its own.
        if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QStringLiteral("This plugin does not support")))
            Texts().push_back(message.toStdString());
        if (Previous() != nullptr)
            Previous()(type, context, message);
    }
};

}  // namespace qvtest
