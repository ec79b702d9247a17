#pragma once

#include "StressTenant.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace stress {

/// One invariant: how many things it looked at, and what broke it.
struct Check {
    explicit Check(QString checkName) : name(std::move(checkName)) {}
    QString name;
    qint64 checked = 0;
    QStringList faults;  ///< the first few, for the report
    qint64 faultCount = 0;
    bool holds() const { return faultCount == 0; }
    void fault(const QString &text)
    {
        ++faultCount;
        if (faults.size() < 8)
            faults << text;
    }
};

/// What the run saw while it ran.
struct RunFigures {
    int kills = 0;
    int commitKills = 0;  ///< of which while a COMMIT was on its way
    int restarts = 0;
    int pauses = 0;  ///< times a node was paused and resumed
    int negativeStockSeen = 0;  ///< rows held to stock seen below 0 while running (max of the samples)
    int unfinishedSeen = 0;     ///< headers in 'N' seen by another connection while running (max)
    int samples = 0;
    QStringList processFailures;  ///< workers that did not end with 0
};

struct Report {
    QList<Check> checks;
    QList<std::pair<QString, qint64>> counts;
    bool allHold() const;
    QString text() const;
};

/// Reads the database and the journals and checks every invariant.
Report checkRun(data::Connection &connection, const Tenant &tenant, const QList<QJsonObject> &shopperEvents,
                const QList<QJsonObject> &staffEvents, const RunFigures &figures);

} // namespace stress
