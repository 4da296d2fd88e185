// A stand-in CaseMap for the tests: it owns the bus names of CaseMap's
// classes, creates instances, answers every slot and records each call it
// receives as "Interface.Method arg|arg|..." (interface without the
// "Casemap." prefix). A control object ("/control", interface
// "Casemap.Standin" on the name "Casemap.Standin") reads the record and sets
// the answers.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>

#include <cstdio>

namespace {

struct ClassEntry {
    const char* service;
    const char* interface;
    const char* classId;
    const char* interfaceId;
};

// Read at startup to claim the names, on a reset to claim them again, and on creation to match the
// ids. An entry added here is therefore served without further code, apart from special answers.
const ClassEntry kClasses[] = {
    {"Casemap.VersionInfo", "IVersionInfo", "{87AA549D-9BFD-41F5-AD23-463D2D6307E1}",
     "{AB589029-7E85-47FE-AB46-F8C2E628DCF8}"},
    {"Casemap.LinkedApplication", "ILinkedApplication", "{CE1D1D23-90AA-4167-959A-5C3E0C38A70F}",
     "{7FDEB017-7F36-4C24-A568-758210867D17}"},
    {"Casemap.FileViewerDDE", "IFileViewerDDE", "{263F4E8B-4AF7-44CF-8317-434A7941E0A9}",
     "{48584544-3503-4AF9-8E7F-4ACD52DC2997}"},
    {"Casemap.FileViewerCmdLine", "IFileViewerCmdLine", "{9043938A-E744-4F3D-B2FA-AD2638055ABF}",
     "{AD4AB94A-89CA-4385-84B5-331108351527}"},
    {"Casemap.SourcedFact", "ISourcedFact", "{7E22A478-1635-4047-BE8E-A685F55679B2}",
     "{3A844990-7A6B-4B5D-B252-9730138357DA}"},
    {"Casemap.LinkedObject", "ILinkedObject", "{D7EE95BB-4DA1-4B28-8A96-363495297266}",
     "{E3A547E5-CFB3-48B8-AEC8-5C587B376319}"},
    {"Casemap.App", "IApp", "{124F7BC2-88A4-11D4-A432-0020185289B2}", "{124F7BC1-88A4-11D4-A432-0020185289B2}"},
};

// Puts the argument's type in front of its value, so a test notices a number sent as text: the int
// 7 gives "i:7" and the string "7" gives "s:7". Exact types are compared because QVariant converts
// freely between many of them. Types without a tag of their own get "?:".
QString ArgText(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return QStringLiteral("o:") + qvariant_cast<QDBusObjectPath>(value).path();
    // The wrapper is opened to show the inner value, as in "v:obj14"; the inner type is not
    // recorded.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QStringLiteral("v:") + qvariant_cast<QDBusVariant>(value).variant().toString();
    if (value.metaType() == QMetaType::fromType<QString>())
        return QStringLiteral("s:") + value.toString();
    if (value.metaType() == QMetaType::fromType<int>())
        return QStringLiteral("i:") + QString::number(value.toInt());
    return QStringLiteral("?:") + value.toString();
}

// Answers for all instance paths with one object. No state is kept per instance: a reply depends
// on the method name, its arguments and the settings, not on the path called.
class Standin : public QDBusVirtualObject {
public:
    Standin() { Reset(); }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False tells Qt that the message was not handled here.
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString iface = message.interface();
        const QString member = message.member();
        // Control calls return before the recording step, so reading the record or changing a
        // setting leaves no trace in it.
        if (iface == QStringLiteral("Casemap.Standin")) {
            connection.send(Control(message, connection));
            return true;
        }
        QStringList args;
        for (const QVariant& arg : message.arguments())
            args << ArgText(arg);
        // "Casemap.IApp" becomes "IApp", so a call without arguments is recorded as
        // "IApp.AnyCaseOpen " with its closing blank.
        QString shortIface = iface;
        shortIface.remove(QStringLiteral("Casemap."));
        // Recorded before the answer is worked out, so calls that get an error reply appear too.
        m_record << shortIface + QLatin1Char('.') + member + QLatin1Char(' ') + args.join(QLatin1Char('|'));
        connection.send(Answer(message));
        return true;
    }

private:
    // "nullPointer" and "executeFails" have no default here; once cleared they read as empty and
    // false, which switches them off. The instance count is left running.
    void Reset()
    {
        m_record.clear();
        m_settings.clear();
        m_settings[QStringLiteral("caseOpen")] = true;
        m_settings[QStringLiteral("resultCode")] = 1;
        m_settings[QStringLiteral("version")] = QStringLiteral("7.1 \u00e9");
        m_settings[QStringLiteral("issues")] = QStringLiteral("Damages\tLiability");
        m_settings[QStringLiteral("viewerInsert")] = true;
        m_settings[QStringLiteral("factInsert")] = true;
    }

    QDBusMessage Control(const QDBusMessage& message, const QDBusConnection& connection)
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Wrapped in one QVariant, the list travels as a single argument.
        if (member == QStringLiteral("Recorded"))
            return message.createReply(QVariant(m_record));
        if (member == QStringLiteral("Reset")) {
            Reset();
            // Brings back names a test has unregistered; for a name still held, the request
            // changes nothing.
            for (const ClassEntry& entry : kClasses)
                connection.interface()->registerService(QString::fromLatin1(entry.service));
            return message.createReply();
        }
        if (member == QStringLiteral("Set") && args.size() == 2) {
            // The value comes wrapped because its type differs by setting: a bool, a number or a
            // text. The name is not checked, so a misspelt one is stored without effect.
            m_settings[args[0].toString()] = qvariant_cast<QDBusVariant>(args[1]).variant();
            return message.createReply();
        }
        if (member == QStringLiteral("Unregister") && args.size() == 1) {
            connection.interface()->unregisterService(args[0].toString());
            return message.createReply();
        }
        return message.createErrorReply(QDBusError::UnknownMethod, member);
    }

    // Chosen by method name alone, whatever the interface. Methods not named here, such as the
    // setters, get an empty reply, which counts as success.
    QDBusMessage Answer(const QDBusMessage& message)
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (member == QStringLiteral("CreateInstance")) {
            for (const ClassEntry& entry : kClasses) {
                // Both ids have to belong to the same entry; a known class asked for with another
                // interface ends in the error below.
                if (args.size() == 2 && args[0].toString() == QLatin1String(entry.classId) &&
                    args[1].toString() == QLatin1String(entry.interfaceId)) {
                    const QString iface = QString::fromLatin1(entry.interface);
                    if (m_settings.value(QStringLiteral("nullPointer")).toString() == iface)
                        return message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))));
                    // The count is shared by the classes and raised before use: if the fifth
                    // creation is a sourced fact, its path is "/ISourcedFact/5".
                    const QString path = QStringLiteral("/%1/%2").arg(iface).arg(++m_next);
                    return message.createReply(QVariant::fromValue(QDBusObjectPath(path)));
                }
            }
            return message.createErrorReply(QStringLiteral("Casemap.Error.NoInterface"), QStringLiteral("no such class"));
        }
        if (member == QStringLiteral("GetVersion"))
            return message.createReply(m_settings[QStringLiteral("version")]);
        if (member == QStringLiteral("ExecuteDialog") || member == QStringLiteral("ExecuteSilent")) {
            // Tested first, so a configured result code is not sent while this is on.
            if (m_settings.value(QStringLiteral("executeFails")).toBool())
                return message.createErrorReply(QStringLiteral("Casemap.Error.Failed"), QStringLiteral("failed"));
            // Settings arrive from the tests as variants; the conversion fixes the reply's type on
            // the bus to an integer, as toBool does for the yes-or-no answers below.
            return message.createReply(QVariant(m_settings[QStringLiteral("resultCode")].toInt()));
        }
        if (member == QStringLiteral("AnyCaseOpen"))
            return message.createReply(QVariant(m_settings[QStringLiteral("caseOpen")].toBool()));
        if (member == QStringLiteral("ViewerInsert"))
            return message.createReply(QVariant(m_settings[QStringLiteral("viewerInsert")].toBool()));
        if (member == QStringLiteral("FactInsert"))
            return message.createReply(QVariant(m_settings[QStringLiteral("factInsert")].toBool()));
        if (member == QStringLiteral("IssueList"))
            return message.createReply(m_settings[QStringLiteral("issues")]);
        return message.createReply();
    }

    // Calls in order of arrival since the last reset.
    QStringList m_record;
    QMap<QString, QVariant> m_settings;
    // Instances made during the life of the process; it survives a reset, so paths are not reused.
    int m_next = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "casemap_standin: no session bus\n");
        return 1;
    }
    Standin standin;
    // SubPath covers everything below "/", so instance paths need no registration when they are
    // handed out. The object is registered before the names, so a client that sees a name can
    // already be answered.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &standin, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "casemap_standin: cannot register the objects\n");
        return 1;
    }
    for (const ClassEntry& entry : kClasses)
        bus.registerService(QString::fromLatin1(entry.service));
    // Last: the tests wait for this name before they start.
    bus.registerService(QStringLiteral("Casemap.Standin"));
    return app.exec();
}
