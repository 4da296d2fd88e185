// A Qt generic plug-in that the program benchmarks load into the quorant
// binary as the user runs it (QT_PLUGIN_PATH names this folder's parent of
// "generic/", QT_QPA_GENERIC_PLUGINS=qvfirstpaint): it changes nothing in
// the program and writes one line, "painted <ns> <cpu ns>\n", to the
// descriptor that QV_PROBE_FD names once the main window's first paint is
// done. <ns> is CLOCK_MONOTONIC, so the benchmark that started the program
// reads the time from its own start to a painted window; <cpu ns> is the
// process's CPU time until then (every thread's), which a busy machine
// disturbs less.
//
// With QV_PROBE_OBJECT set, the paint watched is instead the first one of a
// widget of that object name (or of a child of it, such as a scroll area's
// viewport): the benchmark then learns when a view inside the window drew.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(int fd, QString object) : m_fd(fd), m_object(std::move(object))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && object->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(object)->window();
            if (Watched(object) && window->isVisible()) {
                m_seen = true;
                // After the paint in progress: the window's whole paint
                // pass ends before a zero timer runs.
                QTimer::singleShot(0, this, [this] { Report(); });
            }
        }
        return false;
    }

private:
    bool Watched(QObject* object) const
    {
        if (m_object.isEmpty())
            return qobject_cast<QMainWindow*>(static_cast<QWidget*>(object)->window()) != nullptr;
        return object->objectName() == m_object ||
               (object->parent() != nullptr && object->parent()->objectName() == m_object);
    }

    void Report()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        char line[80];
        const int n = std::snprintf(line, sizeof line, "painted %lld %lld\n",
                                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                    static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
        if (n > 0)
            [[maybe_unused]] ssize_t written = ::write(m_fd, line, size_t(n));
    }

    int m_fd;
    QString m_object;
    bool m_seen = false;
};

}  // namespace

class QvFirstPaintPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "firstpaint.json")
public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("qvfirstpaint"), Qt::CaseInsensitive) != 0)
            return nullptr;
        const char* fd = std::getenv("QV_PROBE_FD");
        if (fd == nullptr || QCoreApplication::instance() == nullptr)
            return nullptr;
        const char* object = std::getenv("QV_PROBE_OBJECT");
        return new FirstPaintWatch(std::atoi(fd), object != nullptr ? QString::fromUtf8(object) : QString());
    }
};

#include "firstpaint.moc"
