/*
 * Drives a DatasetModel over two datasets and checks that it mirrors them. One dataset reads a
 * test database table through SQL and goes through a filter, edits, appends, a cancel, a delete
 * and a post that fails. The other is held in memory with a key field and no connection. Each
 * dataset is built first, the model wraps it before open, and a QAbstractItemModelTester watches
 * the model so every signal that a dataset change provokes is checked for consistency. After each
 * dataset call the test compares the model's row count, a cell or an emitted signal.
 */
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using data::Dataset;
using data::DatasetModel;

/// The data source a grid binds to: consistent under every change of its
/// dataset, and in step with the dataset's current row.
class TestDatasetModel : public QObject
{
    Q_OBJECT

private slots:
    // The three inserted names sort as Alpha, Beta, Gamma, so row 1 reads Beta after open and
    // Gamma once the filter removes Beta.
    void staysConsistentThroughEveryChange()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"Alpha", "Beta", "Gamma"})
            tdb.insert(QStringLiteral("jos_country"), {{"country_name", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT country_id, country_name from jos_country order by country_name"));
        countries.setUpdateTable(QStringLiteral("jos_country"));
        // The model exists before open, so open and every later change can reach it only through
        // the dataset, not through an initial copy.
        DatasetModel model(&countries);
        // In QtTest reporting mode any inconsistent index or signal sequence the model produces
        // fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model's name is expected to follow the dataset's, with dbCountry becoming dsCountry.
        QCOMPARE(model.objectName(), QStringLiteral("dsCountry"));

        countries.open();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("country_name"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Beta"));

        // The named parameter n is bound to Beta, so two of the three rows remain and the model
        // shrinks from 3 to 2.
        countries.setFilter(QStringLiteral("country_name <> :n"), {{QStringLiteral("n"), QStringLiteral("Beta")}});
        QCOMPARE(model.rowCount(), 2);

        // A grid edit changes the row's buffer; the screen posts.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // setData only changes the row's buffer and puts the dataset into Edit; nothing reaches
        // the table until post, which the COUNT query then confirms as exactly one row.
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Gamma 2")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(countries.state(), Dataset::State::Edit);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Gamma 2"));
        countries.post();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country WHERE country_name = 'Gamma 2'")).toInt(), 1);

        countries.append();
        QCOMPARE(model.rowCount(), 3);
        // Cancel drops the appended, unposted row, so the count returns from 3 to 2 without any
        // database write.
        countries.cancel();
        QCOMPARE(model.rowCount(), 2);
        countries.append();
        countries.setValue(QStringLiteral("country_name"), QStringLiteral("Delta"));
        countries.post();
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!model.index(2, 0).data().isNull());  // the new id shows
        // Deleting the current record takes the count back to 2, and refreshRecord must still
        // succeed on the row that is current afterwards.
        countries.deleteRecord();
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(countries.refreshRecord());

        // A post that fails while the grid moves is told, not swallowed.
        QSignalSpy failed(&model, &DatasetModel::editFailed);
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Gamma 3")));
        // The edited row is deleted behind the dataset's back; exec returns an empty string when
        // no error occurred. Moving the grid to row 0 then forces the pending post, which must
        // fail.
        QCOMPARE(tdb.exec(QStringLiteral("DELETE FROM jos_country WHERE country_name = 'Gamma 2'")), QString());
        model.setCurrentRow(0);
        QCOMPARE(failed.count(), 1);
        // The failure reaches editFailed with the dataset's row-gone text, and the vanished row
        // leaves the model, taking it from 2 rows to 1.
        QCOMPARE(failed.first().at(0).toString(), Dataset::rowGoneText());
        QCOMPARE(model.rowCount(), 1);
        // Closing the dataset leaves the model with no rows.
        countries.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void followsTheCurrentRow()
    {
        // An in-memory dataset with a 64-character SKU key and an Int column; rows appended as C,
        // A, B are expected back in key order, so row 0 is A and row 2 is C.
        Dataset table(QStringLiteral("OutOfStock"),
                      {{QStringLiteral("SKU"), QMetaType::QString, 64}, {QStringLiteral("Requested"), QMetaType::Int}},
                      {QStringLiteral("SKU")});
        DatasetModel model(&table);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.open();
        for (const char *sku : {"C", "A", "B"}) {
            table.append();
            table.setValue(QStringLiteral("SKU"), QString::fromLatin1(sku));
            table.post();
        }
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("A"));
        QSignalSpy moved(&model, &DatasetModel::currentRowChanged);
        // first and next each move the current row, so two currentRowChanged signals arrive and
        // the last one carries row 1.
        table.first();
        table.next();
        QCOMPARE(moved.count(), 2);
        QCOMPARE(moved.last().at(0).toInt(), 1);
        QCOMPARE(model.currentRow(), 1);
        model.setCurrentRow(2);  // a grid's selection moves the dataset
        QCOMPARE(table.recNo(), 2);
        QCOMPARE(table.value(QStringLiteral("SKU")).toString(), QStringLiteral("C"));
        QCOMPARE(moved.last().at(0).toInt(), 2);
        // Once the dataset is read-only, cells lose the editable flag and setData refuses the
        // change.
        table.setReadOnly(true);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("X")));
    }
};

// Creates only a core application object, which is enough for a model without widgets.
QTEST_GUILESS_MAIN(TestDatasetModel)
#include "tst_datasetmodel.moc"
