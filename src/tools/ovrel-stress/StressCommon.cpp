/*
 * Holds the plumbing the stress processes share. It builds connection parameters from a Target and
 * opens connections with retries while a server restarts. It installs a scripted answerer for
 * prompts, writes and reads JSON-lines journals, checks the stop file and converts SKU quantities
 * to and from JSON. The answerer keeps its tallies in two file-level globals that
 * unexpectedPrompts and reconnectQuestions read back, so the tallies start only once
 * installHeadlessPerson has run.
 */
#include "StressCommon.h"

#include "platform/Prompt.h"

#include <QDir>
#include <QJsonDocument>
#include <QThread>

#include <unistd.h>

namespace stress {

namespace {
// Filled only by the answerer that installHeadlessPerson installs.
QStringList g_unexpected;
int g_reconnectQuestions = 0;
// Matched by exact text; any other wording of the question lands in the unexpected list instead of
// being counted.
const QString ReconnectQuestion = QStringLiteral("Connection failed. Try to connect?");
} // namespace

data::ConnectionParams connectionParams(const Target &target)
{
    data::ConnectionParams params;
    // A positive port selects TCP on loopback with the target's own login; zero or a negative port
    // falls through to the socket.
    if (target.port > 0) {
        params.host = QStringLiteral("127.0.0.1");
        params.port = target.port;
        params.user = target.user;
        params.password = target.password;
        params.database = target.database;
        return params;
    }
    params.socket = target.socket();
    // On the socket the login comes from the process: root when running as uid 0, otherwise $USER,
    // with root when USER is unset.
    params.user = getuid() == 0 ? QStringLiteral("root") : qEnvironmentVariable("USER", QStringLiteral("root"));
    params.database = target.database;
    return params;
}

bool openConnection(data::Connection &connection, const Target &target)
{
    connection.setParams(connectionParams(target));
    // The server may be restarting right now: try for a while.
    for (int i = 0; i < 100; ++i) {
        if (connection.open())
            return true;
        pause(200);
    }
    return false;
}

void installHeadlessPerson()
{
    platform::setAnswerer([](const platform::Prompt &prompt) {
        if (prompt.text == ReconnectQuestion) {
            ++g_reconnectQuestions;
            pause(250);
            // Choice index 0, which stands for Yes.
            return 0;  // Yes
        }
        g_unexpected.append(prompt.kind + QStringLiteral(": ") + prompt.text);
        // Kind and text are kept so the run can report prompts nobody scripted.
        return prompt.defaultChoice;
    });
}

QStringList unexpectedPrompts() { return g_unexpected; }
int reconnectQuestions() { return g_reconnectQuestions; }

Journal::Journal(const QString &path)
    : m_file(path)
{
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void Journal::write(const QJsonObject &event)
{
    m_file.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
    m_file.write("\n");
    m_file.flush();
}

QList<QJsonObject> readJournal(const QString &path)
{
    QList<QJsonObject> events;
    QFile file(path);
    // A missing or unreadable journal gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // A line that does not parse as a JSON object, such as one cut short when a process was
        // killed, is dropped without notice.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            events.append(doc.object());
    }
    return events;
}

QString stopFile(const Target &target) { return target.workDir + QStringLiteral("/stop"); }

bool stopRequested(const Target &target) { return QFile::exists(stopFile(target)); }

QJsonObject toJson(const QMap<QString, int> &quantities)
{
    QJsonObject out;
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QMap<QString, int> quantitiesFrom(const QJsonObject &object)
{
    QMap<QString, int> out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        out.insert(it.key(), it.value().toInt());
    return out;
}

void pause(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

} // namespace stress
