/*
 * Drives the request decision actions against a test database, with every prompt answered and
 * recorded by PromptLog instead of shown. Each test builds a DecisionContext from a
 * RequestDecisionFixture, calls runCommentDecision, runApproval or runExport, and then checks
 * three things: the returned DecisionEnd, the prompt texts in the order asked, and the stored
 * request row. For approval, ApprovalSteps replaces the SKU proposal, the SKU dialog and the
 * button visibility with lambdas, so their calls can be recorded. A PromptLog must exist before
 * the action runs, because its constructor installs the answerer and its destructor removes it.
 */
#include "requests/RequestDecisionActions.h"

#include "catalogue/ProductsLogic.h"
#include "platform/Prompt.h"
#include "requests/RequestDecisionFixture.h"
#include "requests/RequestWorkbook.h"

#include <QTemporaryDir>
#include <QtTest>

using requests::CommentDecision;
using requests::DecisionEnd;

// Lets DecisionEnd be used as a data column and fetched with QFETCH.
Q_DECLARE_METATYPE(DecisionEnd)

namespace {

/// Answers every prompt and keeps it: "question" with `yes`, the rest with
/// their first choice.
struct PromptLog {
    // Every prompt in the order it was asked, so tests can check its kind, text and default
    // choice.
    QList<platform::Prompt> prompts;
    explicit PromptLog(bool yes = true)
    {
        // The lambda holds this, so the log must stay at one address while its answerer is
        // installed.
        platform::setAnswerer([this, yes](const platform::Prompt &p) {
            prompts << p;
            // Index 0 is the answer for Yes and 1 for No. Messages and every other kind get 0.
            return p.kind == QStringLiteral("question") ? (yes ? 0 : 1) : 0;
        });
    }
    // Puts an empty answerer back, so the lambda holding this pointer is not left installed once
    // the log is gone.
    ~PromptLog() { platform::setAnswerer({}); }
    // Joins each prompt as "kind: text", the form the data rows spell out.
    QStringList texts() const
    {
        QStringList result;
        for (const auto &p : prompts)
            result << p.kind + QStringLiteral(": ") + p.text;
        return result;
    }
};

} // namespace

/// What the decision buttons ask, say and store.
class TestRequestDecisionActions : public QObject
{
    Q_OBJECT

private slots:
    void commentDecisions_data()
    {
        QTest::addColumn<CommentDecision>("decision");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<DecisionEnd>("end");
        QTest::addColumn<QString>("status");

        // Whitespace counts as blank: the action only says so, asks no question, ends on
        // FocusComment and the status stays R.
        QTest::newRow("hold, blank comment") << CommentDecision::Hold << "   " << true
                                             << QStringList{"message: Please fill in a comment for the extra "
                                                            "information requested first."}
                                             << DecisionEnd::FocusComment << "R";
        // Answering No stores nothing and keeps the form open (Stay).
        QTest::newRow("deny, No") << CommentDecision::Deny << "Too dear" << false
                                  << QStringList{"question: OK to DENY this request ?"} << DecisionEnd::Stay << "R";
        QTest::newRow("cancel, Yes") << CommentDecision::Cancel << "Asked twice" << true
                                     << QStringList{"question: OK to CANCEL this request ?"} << DecisionEnd::CloseOk
                                     << "C";
        QTest::newRow("hold, Yes") << CommentDecision::Hold << "Sizes?" << true
                                   << QStringList{"question: OK to Put this request on hold ?"}
                                   << DecisionEnd::CloseOk << "H";
    }

    void commentDecisions()
    {
        QFETCH(CommentDecision, decision);
        QFETCH(QString, comment);
        QFETCH(bool, yes);
        QFETCH(QStringList, prompts);
        QFETCH(DecisionEnd, end);
        QFETCH(QString, status);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        requests::DecisionContext context;
        context.connection = f.connection.get();
        context.base = f.base(comment);
        context.values = f.values();

        PromptLog log(yes);
        QCOMPARE(requests::runCommentDecision(context, decision), end);
        QCOMPARE(log.texts(), prompts);
        for (const auto &p : log.prompts)
            if (p.kind == QStringLiteral("question"))
                QCOMPARE(p.defaultChoice, 1);
        const QVariantMap row = f.request();
        QCOMPARE(row.value("request_status").toString(), status);
        // mailsend stays 1 while the request is undecided and drops to 0 once a decision is
        // stored. The comment is written only together with a decision.
        QCOMPARE(row.value("mailsend").toInt(), status == "R" ? 1 : 0);
        QCOMPARE(row.value("request_comment").toString(), status == "R" ? QString() : comment);
        QCOMPARE(row.value("product_name").toString(), QStringLiteral("Lamp"));  // the edited name is not stored
    }

    void decidedMeanwhileIsTold()
    {
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // Another decider's D is already stored before the hold runs.
        QCOMPARE(f.tdb->exec("UPDATE jos_qel_productrequests SET request_status = 'D'"), QString());
        requests::DecisionContext context;
        context.connection = f.connection.get();
        context.base = f.base("Sizes?");
        PromptLog log;
        // The stale hold ends on CloseStale, tells the user last, and leaves the stored D as it
        // is.
        QCOMPARE(requests::runCommentDecision(context, CommentDecision::Hold), DecisionEnd::CloseStale);
        QCOMPARE(log.texts().last(), "message: " + requests::decidedMeanwhileText());
        QCOMPARE(f.request().value("request_status").toString(), QStringLiteral("D"));
    }

    void approval_data()
    {
        QTest::addColumn<QList<int>>("regions");
        QTest::addColumn<QString>("accepted");  // the new-SKU dialog's answer; empty: cancelled
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<DecisionEnd>("end");
        QTest::addColumn<QList<bool>>("buttons");  // what the buttons were told, in order
        QTest::addColumn<int>("products");

        // With no region, no SKU is offered, so acceptSku is never called and offered stays empty
        // (checked below).
        QTest::newRow("no region") << QList<int>{} << "Z00042"
                                   << QStringList{"message: Please select at least one region for this new product."}
                                   << DecisionEnd::Stay << QList<bool>{} << 0;
        // An empty answer from acceptSku means the dialog was cancelled: nothing is said or
        // stored.
        QTest::newRow("SKU dialog cancelled") << QList<int>{1} << "" << QStringList{} << DecisionEnd::Stay
                                              << QList<bool>{} << 0;
        // On success the buttons are told once, false, and are not shown again.
        QTest::newRow("two regions") << QList<int>{1, 2} << "Z00042"
                                     << QStringList{"message: Product(s) have been created."} << DecisionEnd::CloseOk
                                     << QList<bool>{false} << 2;
        // This refusal comes after the buttons were hidden, so they are shown again ({false,
        // true}) and nothing is created.
        QTest::newRow("a region without categories") << QList<int>{1, 3} << "Z00042"
                                                     << QStringList{"message: " + catalogue::noCategoryText("Denmark")}
                                                     << DecisionEnd::Stay << QList<bool>{false, true} << 0;
    }

    void approval()
    {
        QFETCH(QList<int>, regions);
        QFETCH(QString, accepted);
        QFETCH(QStringList, prompts);
        QFETCH(DecisionEnd, end);
        QFETCH(QList<bool>, buttons);
        QFETCH(int, products);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        requests::DecisionContext context;
        context.connection = f.connection.get();
        context.base = f.base(QString());
        context.values = f.values();
        context.regionIds = regions;
        QString offered;
        QList<bool> told;
        requests::ApprovalSteps steps;
        steps.proposeSku = [] { return QStringLiteral("Z00042"); };
        steps.acceptSku = [&](QWidget *, const QString &proposal) {
            offered = proposal;
            return accepted;
        };
        steps.showDecisionButtons = [&](bool visible) { told << visible; };

        PromptLog log;
        QCOMPARE(requests::runApproval(context, steps, nullptr), end);
        QCOMPARE(log.texts(), prompts);
        QCOMPARE(told, buttons);
        // The proposal reaches acceptSku only when at least one region is chosen.
        QCOMPARE(offered, regions.isEmpty() ? QString() : QStringLiteral("Z00042"));
        QCOMPARE(f.products(), products);
        // The request becomes A exactly when products were created; otherwise it stays R.
        QCOMPARE(f.request().value("request_status").toString(), products ? QStringLiteral("A") : QStringLiteral("R"));
    }

    void exportSaysWhereItWrote()
    {
        QTemporaryDir dir;
        // The chooser answers with a path that has no extension; the action adds .xls, as the
        // expected message and file show.
        requests::setRequestWorkbookChooser([&](QWidget *, const QString &) { return dir.filePath("offer"); });
        PromptLog log;
        requests::RequestValues values;
        values.productName = "Lamp";
        requests::runExport(nullptr, values);
        // Reset before the checks, because a failing QCOMPARE returns at once and would leave this
        // chooser installed for later tests.
        requests::setRequestWorkbookChooser({});
        QCOMPARE(log.texts(), QStringList{"message: " + dir.filePath("offer.xls") + " has been created"});
        QVERIFY(QFile::exists(dir.filePath("offer.xls")));
    }
};

QTEST_GUILESS_MAIN(TestRequestDecisionActions)
#include "tst_requestdecisionactions.moc"
