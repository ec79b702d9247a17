#pragma once

#include "data/Connection.h"

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace stress {

/// The tenant's regions: shoppers held to stock buy in Belgium and send
/// some orders to the outside warehouse Depot; the shopper without stock
/// checks buys in School only, so that only School may go below zero.
constexpr int Belgium = 3;
constexpr int School = 5;
constexpr int Depot = 9;
/// A region no shopper buys in: the staff type the stock of one article
/// there and in Depot, so that only their logged moves change it.
constexpr int Reserve = 11;
inline constexpr char TypedStockSku[] = "XS-1";
constexpr int TypedStockStart = 40;

/// Where the stress database lives and who the process is.
struct Target {
    QString serverDir;  ///< the scripts/db folder (socket, pid file)
    QString database;
    QString workDir;    ///< journals and the stop file
    /// A loopback TCP port instead of the server's socket (the run's load
    /// balancer in front of a cluster), with the login that port wants.
    int port = 0;
    QString user;
    QString password;
    QString socket() const { return serverDir + QStringLiteral("/mysqld.sock"); }
};

/// The connection parameters of the target: the administrator on the
/// private server's socket, or the given login on its TCP port.
data::ConnectionParams connectionParams(const Target &target);

/// Opens a connection of the program's own kind, answering the "try to
/// connect again" question with yes after a short wait, as a patient user
/// would; counts the questions.
bool openConnection(data::Connection &connection, const Target &target);

/// Installs the scripted person for a headless process: the reconnect
/// question is answered yes after a pause; every other prompt is recorded
/// and answered with its default choice.
void installHeadlessPerson();
/// Prompts other than the reconnect question seen so far.
QStringList unexpectedPrompts();
/// Times the reconnect question was asked.
int reconnectQuestions();

/// One line per event, flushed at once, so a killed process loses nothing.
class Journal
{
public:
    explicit Journal(const QString &path);
    void write(const QJsonObject &event);

private:
    QFile m_file;
};

/// Every event of a journal file.
QList<QJsonObject> readJournal(const QString &path);

/// True once the coordinator asks the workers to stop.
bool stopRequested(const Target &target);
QString stopFile(const Target &target);

/// SKU -> quantity, as a JSON object and back.
QJsonObject toJson(const QMap<QString, int> &quantities);
QMap<QString, int> quantitiesFrom(const QJsonObject &object);

/// Sleeps for a while without busy waiting.
void pause(int milliseconds);

} // namespace stress
