/*
 * Checks that app::Application turns an exception escaping a slot into a single message prompt,
 * and that the event loop keeps running afterwards. Each test installs an answerer that records
 * every prompt and answers 0, and cleanup removes it. The first click on a button throws a
 * DataError, whose text becomes the message; the second click must reach the slot without adding a
 * prompt. A zero-delay timer then throws a std::runtime_error, and a later timer only sets a flag.
 */
#include "app/Application.h"
#include "data/DataError.h"
#include "platform/Prompt.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

/// The program's application object: errors that escape a slot become the
/// program's message, and the program goes on.
class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_prompts.clear();
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
    }
    void cleanup() { platform::setAnswerer({}); }

    void escapedErrorsAreToldAndTheProgramGoesOn()
    {
        QPushButton button(QStringLiteral("List"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&clicks] {
            // Throws on the first click only, so the second click shows whether the button still
            // delivers its signal.
            if (++clicks == 1)
                throw data::DataError(QStringLiteral("qryOrders"), QStringLiteral("Lost connection during query"));
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("message"));
        QCOMPARE(m_prompts.first().text, QStringLiteral("Lost connection during query"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(m_prompts.size(), 1);

        // A timer's slot, as the list's delayed search runs.
        bool after = false;
        QTimer::singleShot(0, this, [] { throw std::runtime_error("out of memory"); });
        // This timer is due after the throwing one, so seeing the flag set proves the loop
        // survived that throw.
        QTimer::singleShot(10, this, [&after] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.last().text, QStringLiteral("out of memory"));
    }

private:
    QList<platform::Prompt> m_prompts;
};

int main(int argc, char *argv[])
{
    // Built before qExec instead of using QTEST_MAIN, so the tests run under the program's own
    // application class.
    app::Application application(argc, argv);
    TestApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
