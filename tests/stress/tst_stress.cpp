// The stress run's short modes: the order road under several shopper and
// staff processes, killed connections and server restarts, and hostile text
// typed into the real widgets; on a private server of its own (it is
// restarted, so it cannot be the shared test server).

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shortRunKeepsEveryInvariant();
    void hostileInputShortRun();

private:
    QString runTool(const QStringList &args, int *exitCode);

    QTemporaryDir m_dir;
    QString m_server;
    bool m_started = false;
};

QString TestStress::runTool(const QStringList &args, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(OVREL_BINARY_DIR "/src/ovrel-stress"), args);
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

void TestStress::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_server = m_dir.path() + QStringLiteral("/server");
    QProcess db;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVREL_DB_VOLATILE"), QStringLiteral("1"));
    db.setProcessEnvironment(env);
    db.setProcessChannelMode(QProcess::MergedChannels);
    db.start(QStringLiteral("bash"), {QStringLiteral(OVREL_SOURCE_DIR "/scripts/db"), QStringLiteral("start"), m_server});
    QVERIFY(db.waitForFinished(120000));
    QVERIFY2(db.exitCode() == 0, db.readAll().constData());
    m_started = true;
}

void TestStress::cleanupTestCase()
{
    if (!m_started)
        return;
    QProcess db;
    db.start(QStringLiteral("bash"), {QStringLiteral(OVREL_SOURCE_DIR "/scripts/db"), QStringLiteral("stop"), m_server});
    db.waitForFinished(120000);
}

void TestStress::shortRunKeepsEveryInvariant()
{
    int code = 0;
    const QString out = runTool({QStringLiteral("run"), QStringLiteral("--short"), QStringLiteral("--server"), m_server,
                                 QStringLiteral("--seed"), QString::number(QDateTime::currentSecsSinceEpoch() % 100000)},
                                &code);
    qInfo().noquote() << out;
    QVERIFY2(code == 0, "an invariant is broken (see the report above)");
    QVERIFY(out.contains(QLatin1String("All invariants hold.")));
    // The run did what it says: orders stored, connections killed, the server restarted.
    for (const char *figure : {"orders stored:", "connections killed:", "server restarts:"}) {
        const qsizetype at = out.indexOf(QLatin1String(figure));
        QVERIFY2(at >= 0, figure);
        const int value = out.mid(at + qsizetype(strlen(figure))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        QVERIFY2(value > 0, figure);
    }
}

void TestStress::hostileInputShortRun()
{
    int code = 0;
    const QString out = runTool({QStringLiteral("hostile"), QStringLiteral("--short"), QStringLiteral("--server"),
                                 m_server},
                                &code);
    qInfo().noquote() << out;
    QVERIFY2(code == 0, "hostile input broke something (see the report above)");
    // Every widget of the run got its share of the text.
    for (const char *widget : {"shop search", "card quantity", "cart quantity", "checkout", "address editor",
                               "order list search", "users screen"})
        QVERIFY2(out.contains(QStringLiteral("typed into the %1:").arg(QLatin1String(widget))), widget);
    QVERIFY(out.contains(QLatin1String("HOLDS  no crash")));
}

QTEST_GUILESS_MAIN(TestStress)
#include "tst_stress.moc"
