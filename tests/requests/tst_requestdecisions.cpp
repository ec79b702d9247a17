/*
 * Checks the request decision logic directly against the database, with no dialogs or prompts.
 * storeCommentDecision and approveRequest take a connection and a DecisionBase from the fixture;
 * approval also takes a SKU, the edited values and region ids. Each returns a DecisionOutcome
 * whose bool tells whether anything was stored, with a kind and a message for refusals. The tests
 * cover blank comments, a status or comment changed on another connection since the read, refused
 * approvals, a category deleted meanwhile, a failing insert that must roll back, and two
 * concurrent approvals. Several tests also check that the connection is left outside any
 * transaction.
 */
#include "requests/RequestDecisionLogic.h"

#include "catalogue/CategoriesLogic.h"
#include "catalogue/ProductsLogic.h"
#include "data/Connection.h"
#include "requests/RequestDecisionFixture.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using requests::CommentDecision;
using requests::DecisionBase;
using requests::DecisionOutcome;
using requests::RequestValues;

/// What the request decisions store.
class TestRequestDecisions : public QObject
{
    Q_OBJECT

private slots:
    void commentDecisions_data()
    {
        QTest::addColumn<CommentDecision>("decision");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("status");  // empty: refused
        QTest::addColumn<QString>("message");

        // Spaces and a tab count as blank. Each decision has its own refusal text and stores
        // nothing.
        QTest::newRow("hold, blank comment") << CommentDecision::Hold << "  \t "
                                             << "" << "Please fill in a comment for the extra information requested first.";
        QTest::newRow("deny, blank comment") << CommentDecision::Deny << ""
                                             << "" << "Please fill in a comment for the denial first.";
        QTest::newRow("cancel, blank comment") << CommentDecision::Cancel << " "
                                               << "" << "Please fill in a comment for the cancellation first.";
        QTest::newRow("hold") << CommentDecision::Hold << "Which colours?" << "H" << "";
        QTest::newRow("deny") << CommentDecision::Deny << "Too dear" << "D" << "";
        QTest::newRow("cancel") << CommentDecision::Cancel << "Asked twice" << "C" << "";
    }

    void commentDecisions()
    {
        QFETCH(CommentDecision, decision);
        QFETCH(QString, comment);
        QFETCH(QString, status);
        QFETCH(QString, message);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());

        // A stored decision carries an empty message; a refusal carries the text and converts to
        // false.
        const DecisionOutcome outcome = requests::storeCommentDecision(*f.connection, f.base(comment), decision);
        QCOMPARE(outcome.message, message);
        QCOMPARE(bool(outcome), !status.isEmpty());
        const QVariantMap row = f.request();
        if (status.isEmpty()) {
            QCOMPARE(row.value("request_status").toString(), QStringLiteral("R"));
            // A refusal leaves the row untouched: no handler and mailsend still 1.
            QVERIFY(row.value("request_handledby").isNull());
            QCOMPARE(row.value("mailsend").toInt(), 1);
            return;
        }
        QCOMPARE(row.value("request_status").toString(), status);
        QCOMPARE(row.value("request_handledby").toInt(), 62);
        QCOMPARE(row.value("mailsend").toInt(), 0);
        // Only the status, handler, mailsend and comment change. The stored name and picture stay,
        // and no product is created.
        QCOMPARE(row.value("request_comment").toString(), comment);
        QCOMPARE(row.value("product_name").toString(), QStringLiteral("Lamp"));
        QCOMPARE(row.value("image").toByteArray(), QByteArray("stored picture"));
        QCOMPARE(f.products(), 0);
    }

    /// The status read at opening decides; a request on hold can be held again.
    void decidedMeanwhile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("storedNow");
        QTest::newRow("approved elsewhere") << "A" << "R" << false;
        QTest::newRow("put on hold elsewhere") << "H" << "R" << false;
        // The status comparison is case-sensitive: a stored "r" differs from the "R" read at
        // opening.
        QTest::newRow("lower case letter is another status") << "r" << "R" << false;
        // Stored and opened statuses match and the comment is unchanged, so the hold goes through.
        QTest::newRow("on hold, held again with the same comment") << "H" << "H" << true;
    }

    void decidedMeanwhile()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(bool, storedNow);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // Sets the row as if a decision had been stored after the form read the opened status.
        QCOMPARE(f.tdb->exec("UPDATE jos_qel_productrequests SET request_status = ?, request_handledby = 62, "
                             "mailsend = 0, request_comment = 'Sizes?'",
                             {stored}),
                 QString());
        DecisionBase base = f.base("Sizes?");
        base.openedStatus = opened;
        base.readComment = "Sizes?";

        const DecisionOutcome outcome = requests::storeCommentDecision(*f.connection, base, CommentDecision::Hold);
        QCOMPARE(bool(outcome), storedNow);
        if (!storedNow) {
            QCOMPARE(outcome.kind, DecisionOutcome::Kind::DecidedMeanwhile);
            QCOMPARE(f.request().value("request_status").toString(), stored);
        }
        // Approval follows the same rule. After the stored hold the status is still H, matching
        // the opened H, so approval creates one product.
        const DecisionOutcome approval =
            requests::approveRequest(*f.connection, base, "Z00042", f.values(), {1});
        QCOMPARE(bool(approval), storedNow);
        QCOMPARE(f.products(), storedNow ? 1 : 0);
    }

    /// Another decider saved a comment after this dialog read the request
    /// (the status stays): a decision would overwrite that comment, so it is
    /// refused and nothing is stored; with the comment as read it stands.
    void commentSavedMeanwhile_data()
    {
        QTest::addColumn<QVariant>("readComment");      // as the dialog read it (NULL: none)
        QTest::addColumn<QVariant>("storedMeanwhile");  // invalid: nobody saved
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("stored");

        QTest::newRow("hold after a comment was saved") << QVariant(QStringLiteral("Old note")) << QVariant("Ask for sizes")
                                                        << false << false;
        // A NULL read followed by a comment now present counts as a change.
        QTest::newRow("hold after a comment was added") << QVariant() << QVariant("Ask for sizes") << false << false;
        // The comment comparison is case-sensitive, so a case-only edit also refuses.
        QTest::newRow("hold after a case change of the comment") << QVariant(QStringLiteral("old note"))
                                                                 << QVariant("Old note") << false << false;
        QTest::newRow("approval after a comment was saved") << QVariant(QStringLiteral("Old note"))
                                                            << QVariant("Ask for sizes") << true << false;
        QTest::newRow("hold, comment as read") << QVariant(QStringLiteral("Old note")) << QVariant() << false << true;
        // A NULL stored comment matches the empty string that a null QVariant's toString gives.
        QTest::newRow("hold, no comment read or stored") << QVariant() << QVariant() << false << true;
        QTest::newRow("approval, comment as read") << QVariant(QStringLiteral("Old note")) << QVariant() << true << true;
    }

    void commentSavedMeanwhile()
    {
        QFETCH(QVariant, readComment);
        QFETCH(QVariant, storedMeanwhile);
        QFETCH(bool, approve);
        QFETCH(bool, stored);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // A null QVariant binds as NULL, so the rows with nothing read start without a comment.
        QCOMPARE(f.tdb->exec("UPDATE jos_qel_productrequests SET request_comment = ?", {readComment}), QString());
        DecisionBase base = f.base("Hold: which sizes?");
        base.readComment = readComment.toString();
        // The other decider's save commits after this dialog read the request.
        if (storedMeanwhile.isValid()) {
            testing::withOwnConnection(*f.tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                q.prepare("UPDATE jos_qel_productrequests SET request_comment = ? WHERE id = ?");
                q.addBindValue(storedMeanwhile);
                q.addBindValue(f.requestId);
                q.exec();
            });
        }

        const DecisionOutcome outcome =
            approve ? requests::approveRequest(*f.connection, base, "Z00042", f.values(), {1})
                    : requests::storeCommentDecision(*f.connection, base, CommentDecision::Hold);
        QCOMPARE(bool(outcome), stored);
        const QVariantMap row = f.request();
        if (!stored) {
            QCOMPARE(outcome.kind, DecisionOutcome::Kind::DecidedMeanwhile);
            QCOMPARE(outcome.message, requests::decidedMeanwhileText());
            // The other connection's comment survives, and neither the status nor the handler
            // moves.
            QCOMPARE(row.value("request_comment"), storedMeanwhile);
            QCOMPARE(row.value("request_status").toString(), QStringLiteral("R"));
            QVERIFY(row.value("request_handledby").isNull());
        } else {
            QCOMPARE(row.value("request_comment").toString(), QStringLiteral("Hold: which sizes?"));
            QCOMPARE(row.value("request_status").toString(), approve ? QStringLiteral("A") : QStringLiteral("H"));
        }
        QCOMPARE(f.products(), stored && approve ? 1 : 0);
        // Both paths must end the transaction they used, whether they stored or refused.
        QVERIFY(!f.connection->inTransaction());
    }

    void approvalInTwoRegions()
    {
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        DecisionBase base = f.base(QString());
        // The uploaded picture replaces the request's image but adds no row to jos_qel_pictures
        // (checked below).
        base.uploadedPicture = QByteArray("new picture");

        // The spaces around the SKU are trimmed, so the stored SKU is Z00042.
        const DecisionOutcome outcome = requests::approveRequest(*f.connection, base, " Z00042 ", f.values(), {1, 2});
        QVERIFY2(outcome, qPrintable(outcome.message));

        QSqlQuery q(f.tdb->db());
        QVERIFY(q.exec("SELECT p.country_id, p.product_sku, p.product_publish, p.product_in_stock, p.vendor_id, "
                       "p.product_s_desc, p.product_desc, p.product_weight, p.product_name, p.product_unit, "
                       "p.product_packaging, p.ean, p.product_weight_uom, p.product_lwh_uom, p.location, p.attribute, "
                       "p.custom_attribute, p.hs_code, p.product_url, p.product_special, p.product_thumb_image, "
                       "CONCAT_WS('|', p.Vrijveld1, p.Vrijveld2, p.Vrijveld3, p.Vrijveld4, p.Vrijveld5, p.Vrijveld6, "
                       "p.Vrijveld7, p.Vrijveld8), "
                       "CONCAT_WS('|', p.AdminVeld1, p.AdminVeld2, p.AdminVeld3, p.AdminVeld4, p.AdminVeld5), "
                       "pr.product_price, pr.product_currency, pr.shopper_group_id, x.category_id, x.product_list, "
                       "p.cdate = pr.cdate AND p.cdate > 0 "
                       "FROM jos_vm_product p JOIN jos_vm_product_price pr ON pr.product_id = p.product_id "
                       "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id ORDER BY p.country_id"));
        // Expected values in the order of the selected columns after country_id. The NULL is
        // product_thumb_image, and the last three are price, currency and shopper group.
        const QVariantList common = {"Z00042", "Y", 0, 1, "Brass, 230 V", " ", 1.25, "Lamp (edited)", "", "1", "", "",
                                     "0", "-", "", "", "9405.20", "", "N", QVariant(),
                                     "19.5|PIECE|12|15 kg|40x30x30|480|600|120x80",
                                     "Light & Co|500|China|6 weeks|8 weeks", 19.5, "EUR", 5};
        // Rows come ordered by country_id: region 1 links to belgiumShoes and region 2 to
        // austriaTools.
        for (const auto &[region, category] : {std::pair{1, f.belgiumShoes}, std::pair{2, f.austriaTools}}) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), region);
            for (int i = 0; i < common.size(); ++i) {
                const QVariant expected = common.at(i);
                // A null expectation demands SQL NULL. Doubles compare as numbers and everything
                // else as text.
                if (expected.isNull())
                    QVERIFY2(q.value(i + 1).isNull(), qPrintable(QString::number(i + 1)));
                else if (expected.typeId() == QMetaType::Double)
                    QCOMPARE(q.value(i + 1).toDouble(), expected.toDouble());
                else
                    QCOMPARE(q.value(i + 1).toString(), expected.toString());
            }
            // After the shared columns come the region's category, product_list 1, and 1 where
            // product and price carry the same non-zero cdate.
            QCOMPARE(q.value(int(common.size()) + 1).toInt(), category);
            QCOMPARE(q.value(int(common.size()) + 2).toInt(), 1);
            QCOMPARE(q.value(int(common.size()) + 3).toInt(), 1);
        }
        QVERIFY(!q.next());
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_qel_pictures"), 0);

        const QVariantMap row = f.request();
        QCOMPARE(row.value("request_status").toString(), QStringLiteral("A"));
        QCOMPARE(row.value("product_sku").toString(), QStringLiteral("Z00042"));
        QCOMPARE(row.value("request_handledby").toInt(), 62);
        QCOMPARE(row.value("mailsend").toInt(), 0);
        // The comment is empty because the base was built with an empty one. The request's
        // product_name keeps "Lamp" while the products get the edited name.
        QCOMPARE(row.value("request_comment").toString(), QString());
        QCOMPARE(row.value("product_name").toString(), QStringLiteral("Lamp"));
        QCOMPARE(row.value("image").toByteArray(), QByteArray("new picture"));
    }

    /// Refusals found before anything stays written.
    void approvalRefused_data()
    {
        QTest::addColumn<QList<int>>("regions");
        QTest::addColumn<QString>("existingSku");
        QTest::addColumn<QString>("message");
        QTest::newRow("no region") << QList<int>{} << "" << "Please select at least one region for this new product.";
        // Region 4 no longer exists; region 3 exists but has no categories.
        QTest::newRow("a region no longer there") << QList<int>{1, 4} << ""
                                                  << "Country could not be found, please contact support.";
        QTest::newRow("a region without categories") << QList<int>{1, 3} << "" << catalogue::noCategoryText("Denmark");
        // The SKU is stored in another country, which is enough to refuse.
        QTest::newRow("SKU created meanwhile") << QList<int>{1} << "Z00042" << "Sorry that SKU already exists...";
    }

    void approvalRefused()
    {
        QFETCH(QList<int>, regions);
        QFETCH(QString, existingSku);
        QFETCH(QString, message);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        if (!existingSku.isEmpty())
            f.tdb->insert("jos_vm_product", {{"product_sku", existingSku}, {"country_id", 2}});
        const int before = f.products();

        const DecisionOutcome outcome = requests::approveRequest(*f.connection, f.base(), "Z00042", f.values(), regions);
        QCOMPARE(outcome.kind, DecisionOutcome::Kind::Refused);
        QCOMPARE(outcome.message, message);
        // Refusals come before any write: no product, no price, no status change and no open
        // transaction.
        QCOMPARE(f.products(), before);
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_vm_product_price"), 0);
        QCOMPARE(f.request().value("request_status").toString(), QStringLiteral("R"));
        QVERIFY(!f.connection->inTransaction());
    }

    /// The approver's dialog read the request (category "Shoes" of the
    /// Netherlands) before another user deleted that category for "Boots".
    /// The delete carries "Boots" into the request; the stale approval is
    /// refused plainly, and one from the request as it is now links Belgium
    /// to its own "Boots".
    void approvalAfterTheCategoryWasDeleted_data()
    {
        QTest::addColumn<bool>("deleteWaiting");  // the delete is not yet committed when the approval comes
        QTest::newRow("deleted before the approval") << false;
        QTest::newRow("delete committing while the approval waits") << true;
    }

    void approvalAfterTheCategoryWasDeleted()
    {
        QFETCH(bool, deleteWaiting);
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // A Boots category in country 5 to receive the request, and one in country 1 that the
        // later approval must find by name.
        const int netherlandsBoots = int(f.tdb->insert(
            "jos_vm_category", {{"category_name", "Boots"}, {"country_id", 5}, {"list_order", 2}}));
        const int belgiumBoots = int(
            f.tdb->insert("jos_vm_category", {{"category_name", "Boots"}, {"country_id", 1}, {"list_order", 3}}));
        // Values read before the delete, so they still carry the old category.
        const RequestValues read = f.values();

        catalogue::CategoriesLogic categories(*f.connection);
        // The delete runs in an uncommitted transaction on the fixture's connection, so its row
        // locks hold until commit.
        auto unit = std::make_unique<data::Transaction>(*f.connection);
        // Removes the request's category; the check below shows the request moved to
        // netherlandsBoots.
        QVERIFY(categories.remove(f.requestCategory, netherlandsBoots).ok());
        DecisionOutcome stale;
        if (deleteWaiting) {
            std::atomic<bool> finished = false;
            // The approver uses its own connection so it can run while the fixture's connection
            // holds the open transaction.
            std::thread approver([&] {
                if (auto connection = testing::openConnection(*f.tdb))
                    stale = requests::approveRequest(*connection, f.base(), "Z00042", read, {1});
                finished = true;
            });
            // Waits until one session is blocked, or until the approver has finished without
            // blocking. The commit then releases it.
            const bool waiting = f.tdb->waitForBlockedSessions(1, [&] { return finished.load(); });
            QVERIFY(unit->commit() == data::CommitOutcome::Stored);
            approver.join();
            // Checked only after join, because returning from the test with a joinable std::thread
            // would terminate the program.
            QVERIFY(waiting);
        } else {
            QVERIFY(unit->commit() == data::CommitOutcome::Stored);
            stale = requests::approveRequest(*f.connection, f.base(), "Z00042", read, {1});
        }

        // Either way, the approval built from the old values is refused with its own text, not a
        // database error.
        QCOMPARE(stale.kind, DecisionOutcome::Kind::Refused);
        QCOMPARE(stale.message, requests::requestCategoryGoneText());
        QCOMPARE(f.products(), 0);
        QCOMPARE(f.request().value("request_status").toString(), QStringLiteral("R"));
        // f.count returns the first column as a number, here the request's category id.
        QCOMPARE(f.count(QStringLiteral("SELECT category_id FROM jos_qel_productrequests WHERE id = %1").arg(f.requestId)),
                 netherlandsBoots);

        RequestValues again = read;
        // From the request as it now is, the region 1 product links to Belgium's category of the
        // same name.
        again.categoryId = netherlandsBoots;
        const DecisionOutcome approved = requests::approveRequest(*f.connection, f.base(), "Z00042", again, {1});
        QVERIFY2(approved, qPrintable(approved.message));
        QCOMPARE(f.count("SELECT x.category_id FROM jos_vm_product_category_xref x JOIN jos_vm_product p "
                         "ON p.product_id = x.product_id WHERE p.product_sku = 'Z00042'"),
                 belgiumBoots);
    }

    void failureAtTheSecondLinkLeavesNothing()
    {
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // The trigger refuses only the link to austriaTools, region 2's category, so the approval
        // fails after the region 1 rows.
        QCOMPARE(f.tdb->exec(QStringLiteral("CREATE TRIGGER refuse_link BEFORE INSERT ON jos_vm_product_category_xref "
                                            "FOR EACH ROW BEGIN IF NEW.category_id = %1 THEN "
                                            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'link refused'; END IF; END")
                                 .arg(f.austriaTools)),
                 QString());

        const DecisionOutcome outcome = requests::approveRequest(*f.connection, f.base(), "Z00042", f.values(), {1, 2});
        QVERIFY(!outcome);
        QVERIFY2(outcome.message.contains(" (code 1644)") && !outcome.message.contains("link refused"),
                 qPrintable(outcome.message));  // plain words and the number, not the server's sentence
        // Every product, price and link is rolled back, and the request stays R.
        QCOMPARE(f.products(), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_vm_product_price"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_vm_product_category_xref"), 0);
        QCOMPARE(f.request().value("request_status").toString(), QStringLiteral("R"));
    }

    /// Two deciders approve the same request at once: the other one has
    /// stored its approval but not yet committed, so this one waits, then
    /// finds the request approved and creates nothing.
    void twoConnectionsApproveOneRequest()
    {
        testing::RequestDecisionFixture f;
        QVERIFY(f.setUp());
        // This connection's server session id, which the other thread uses to see when the
        // approval is blocked.
        auto id = f.connection->run(QStringLiteral("SELECT CONNECTION_ID()"));
        QVERIFY(id.ok && id.query.next());
        const qulonglong session = id.query.value(0).toULongLong();
        QSemaphore updated;
        bool otherStored = false;
        int waiting = 0;
        std::thread other([&] {
            testing::withOwnConnection(*f.tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                // The other decider's transaction stays open, so its lock on the request row
                // holds.
                q.exec("START TRANSACTION");
                // BINARY makes the match on R case-sensitive, so only an undecided request is
                // switched.
                q.exec(QStringLiteral("UPDATE jos_qel_productrequests SET request_status = 'A', product_sku = 'Z00043' "
                                      "WHERE id = %1 AND request_status = BINARY 'R'")
                           .arg(f.requestId));
                otherStored = q.numRowsAffected() == 1;
                q.exec("INSERT INTO jos_vm_product (product_sku, country_id, product_publish) VALUES ('Z00043', 1, 'Y')");
                // Lets the main thread approve only after the row is updated and locked.
                updated.release();
                // Commits once this side's approval has been waiting for the request row.
                for (int tries = 0; tries < 400 && waiting < 1; ++tries) {
                    QThread::msleep(25);
                    q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                          "WHERE ID = %1 AND COMMAND IN ('Query', 'Execute') AND TIME_MS >= 200")
                               .arg(session));
                    waiting = q.next() ? q.value(0).toInt() : 0;
                }
                // Commits even when no wait was seen; the check on waiting below then fails.
                q.exec("COMMIT");
            });
        });
        updated.acquire();
        // Blocks on the locked row until the other side commits, then finds status A.
        const DecisionOutcome outcome = requests::approveRequest(*f.connection, f.base(), "Z00042", f.values(), {1, 2});
        other.join();

        QVERIFY(otherStored);
        // Proves that the approval really waited for the row.
        QCOMPARE(waiting, 1);
        QCOMPARE(outcome.kind, DecisionOutcome::Kind::DecidedMeanwhile);
        QCOMPARE(outcome.message, requests::decidedMeanwhileText());
        // Only the other side's product exists. This approval wrote no Z00042 product and no
        // price, and the request keeps Z00043 with no handler.
        QCOMPARE(f.products(), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'Z00042'"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM jos_vm_product_price"), 0);
        QCOMPARE(f.request().value("product_sku").toString(), QStringLiteral("Z00043"));
        QVERIFY(f.request().value("request_handledby").isNull());
    }
};

QTEST_GUILESS_MAIN(TestRequestDecisions)
#include "tst_requestdecisions.moc"
