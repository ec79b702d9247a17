/*
 * Checks how a SelectionModel over the cart selection dataset gets its cards' pictures: asking a
 * card's data queues its picture, loadPendingPictures reads and decodes what is queued, and
 * PictureRole then gives the image at the size each row expects. Each test builds a ShopFixture
 * tenant, adds products and picture rows keyed by SKU, opens the selection with the standard SQL
 * for region 1, and wraps it in a model that shares the session's picture cache. The calls must
 * come in order: ask a role, optionally call sendPendingAhead, call loadPendingPictures, then read
 * the image. Separate models over one cache stand for a tab opened again.
 */
#include "shop/SelectionModel.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/PictureCache.h"
#include "shop/ShopLogic.h"

#include "ShopFixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives the bytes a picture row would hold: a solid image of the given size saved in the given
// format, such as "JPG" or "PNG".
QByteArray encoded(const QSize &size, const char *format, const QColor &colour = Qt::darkCyan)
{
    // One fill colour over the whole image, so any single pixel read back tells which picture was
    // shown, as the stale-picture test does at (60, 60).
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

/// The cards' pictures: read when a card asks, decoded at the card's size.
class TestSelectionModel : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs the stored bytes with the size the card's image must have once loaded. For
    // example, 480x240 is expected at 120x60, a quarter on each side with the 2:1 shape kept.
    void picturesComeAtCardSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("large photo, wide") << encoded(QSize(480, 240), "JPG") << QSize(120, 60);
        // Reduced by a power of two while decoding, kept as it comes when
        // that lands close under the card's box.
        QTest::newRow("large photo, square") << encoded(QSize(400, 400), "JPG") << QSize(100, 100);
        // A stored size that is not a multiple of the reduction still gives a whole-number size
        // that keeps the 4:3 shape.
        QTest::newRow("photo of an odd size") << encoded(QSize(402, 302), "JPG") << QSize(100, 75);
        QTest::newRow("photo no power of two fits") << encoded(QSize(640, 480), "JPG") << QSize(120, 90);
        QTest::newRow("large PNG, tall") << encoded(QSize(150, 300), "PNG") << QSize(60, 120);
        // A picture already small enough is expected at its stored size and is not enlarged.
        QTest::newRow("small picture stays") << encoded(QSize(64, 48), "JPG") << QSize(64, 48);
        // Bytes that do not decode must leave the card without a picture and give a null image,
        // whose size compares equal to 0x0.
        QTest::newRow("not a picture") << QByteArray("no picture at all") << QSize(0, 0);
    }

    void picturesComeAtCardSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, shown);
        testing::ShopFixture f;
        QVERIFY(f.setUp());
        const int category = f.addCategory(1, QStringLiteral("Pens"));
        f.addProduct({"OV1", "Pen", 1, category});
        // The picture row's sku matches the product added above, which is how the card finds it.
        f.tdb.insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), QStringLiteral("OV1")},
                                                          {QStringLiteral("picture"), bytes}});
        QVERIFY(f.makeUserSelection());
        data::Dataset *selection = f.md->dbCartSelection;
        selection->setSql(orders::ShopLogic::standardSelectionSql());
        // Region 1 is the region the category and the product were added to, so exactly one card
        // is listed.
        selection->setParam(QStringLiteral("region"), 1);
        selection->open();

        orders::SelectionModel model(selection, &f.md->pictures());
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex card = model.index(0);
        // Before any load the card reports no picture; this first ask is what queues it, so one
        // picture is pending next.
        QVERIFY(!card.data(orders::SelectionModel::HasPictureRole).toBool());
        QCOMPARE(model.pendingPictures(), 1);
        model.loadPendingPictures();
        QCOMPARE(model.pendingPictures(), 0);
        // After the load HasPictureRole is true for every decodable row and false only for the row
        // whose expected size is empty.
        QCOMPARE(card.data(orders::SelectionModel::HasPictureRole).toBool(), !shown.isEmpty());
        const QImage image = card.data(orders::SelectionModel::PictureRole).value<QImage>();
        QCOMPARE(image.size(), shown);
        // Not asked for again: a card without a picture keeps its placeholder.
        card.data(orders::SelectionModel::HasPictureRole);
        QCOMPARE(model.pendingPictures(), 0);
    }

    /// The pictures asked for are read ahead while the cards are drawn: one
    /// read, taken when they are loaded; meanwhile the cards show no
    /// placeholder, and each is drawn again once the read is in, also one
    /// without a picture (then with its placeholder). Cached ones are not sent.
    void picturesSentAheadAreReadOnce()
    {
        testing::ShopFixture f;
        QVERIFY(f.setUp());
        const int category = f.addCategory(1, QStringLiteral("Pens"));
        f.addProduct({"OV1", "Pen", 1, category});
        f.addProduct({"OV2", "Pencil", 1, category});
        // OV3 has no picture row, so it covers the card that is redrawn without a picture.
        f.addProduct({"OV3", "Eraser", 1, category});
        for (const char *sku : {"OV1", "OV2"})
            f.tdb.insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), QString::fromLatin1(sku)},
                                                              {QStringLiteral("picture"), encoded(QSize(200, 200), "JPG")}});
        QVERIFY(f.makeUserSelection());
        data::Dataset *selection = f.md->dbCartSelection;
        selection->setSql(orders::ShopLogic::standardSelectionSql());
        selection->setParam(QStringLiteral("region"), 1);
        selection->open();
        data::Connection *connection = f.md->MyConnection;

        // Touching HasPictureRole on every row queues each card's picture, the same way painting
        // the cards does.
        auto askAll = [](orders::SelectionModel &model) {
            for (int row = 0; row < model.rowCount(); ++row)
                model.index(row).data(orders::SelectionModel::HasPictureRole);
        };
        // Counts the cards whose picture has been sent ahead but not yet loaded.
        auto due = [](orders::SelectionModel &model) {
            int n = 0;
            for (int row = 0; row < model.rowCount(); ++row)
                n += model.index(row).data(orders::SelectionModel::PictureDueRole).toBool() ? 1 : 0;
            return n;
        };
        {
            orders::SelectionModel model(selection, &f.md->pictures());
            QCOMPARE(model.rowCount(), 3);
            askAll(model);
            QCOMPARE(due(model), 0);  // asked for, not sent: a card painted now shows its placeholder
            // The statement count before sending, so the statements used by the read ahead and the
            // load can be counted.
            const qint64 before = connection->statementCount();
            // Returns true here because three cards are queued and none is cached yet.
            QVERIFY(model.sendPendingAhead());
            QCOMPARE(due(model), 3);
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            model.loadPendingPictures();
            // All three queued cards are read with one statement, not one statement per card.
            QCOMPARE(connection->statementCount() - before, 1);
            QCOMPARE(due(model), 0);
            QSet<int> redrawn;
            // The first argument of each dataChanged signal is the top-left index; collecting its
            // rows checks that every card was redrawn, OV3 included.
            for (const QList<QVariant> &signal : changed)
                redrawn.insert(signal.at(0).toModelIndex().row());
            QCOMPARE(redrawn, (QSet<int>{0, 1, 2}));
            QVERIFY(model.index(model.rowOfSku(QStringLiteral("OV1"))).data(orders::SelectionModel::HasPictureRole).toBool());
            QVERIFY(!model.index(model.rowOfSku(QStringLiteral("OV3"))).data(orders::SelectionModel::HasPictureRole).toBool());
        }
        {
            // The same cards in a tab opened again: their pictures are cached.
            orders::SelectionModel model(selection, &f.md->pictures());
            askAll(model);
            const qint64 before = connection->statementCount();
            // A second model over the same cache: every asked picture is already cached, so
            // nothing is sent, no card is due, and the load runs no statement.
            QVERIFY(!model.sendPendingAhead());
            QCOMPARE(due(model), 0);
            model.loadPendingPictures();
            QCOMPARE(connection->statementCount(), before);
            QVERIFY(model.index(model.rowOfSku(QStringLiteral("OV2"))).data(orders::SelectionModel::HasPictureRole).toBool());
        }
    }

    /// A tab opened again takes its card images from the session's images;
    /// a picture changed meanwhile shows as it is now.
    void aChangedPictureIsNotShownStale()
    {
        testing::ShopFixture f;
        QVERIFY(f.setUp());
        const int category = f.addCategory(1, QStringLiteral("Pens"));
        f.addProduct({"OV1", "Pen", 1, category});
        f.tdb.insert(QStringLiteral("jos_qel_pictures"),
                     {{QStringLiteral("sku"), QStringLiteral("OV1")},
                      {QStringLiteral("picture"), encoded(QSize(400, 400), "PNG", Qt::red)}});
        QVERIFY(f.makeUserSelection());
        data::Dataset *selection = f.md->dbCartSelection;
        selection->setSql(orders::ShopLogic::standardSelectionSql());
        selection->setParam(QStringLiteral("region"), 1);
        selection->open();
        // Builds a fresh model on each call, like reopening the tab over the same session cache,
        // and returns an invalid QColor when the card has no image.
        auto shown = [&] {
            orders::SelectionModel model(selection, &f.md->pictures());
            model.index(0).data(orders::SelectionModel::HasPictureRole);
            model.loadPendingPictures();
            const QImage image = model.index(0).data(orders::SelectionModel::PictureRole).value<QImage>();
            return image.isNull() ? QColor() : image.pixelColor(60, 60);
        };
        QCOMPARE(shown(), QColor(Qt::red));
        // The second call is served from the cache and must still be red.
        QCOMPARE(shown(), QColor(Qt::red));

        // The stored picture is rewritten in place as a hex blob literal, and then OV1's cache
        // entry is invalidated, after which a new model must show the blue picture.
        f.tdb.exec(QStringLiteral("UPDATE jos_qel_pictures SET picture = X'%1' WHERE sku = 'OV1'")
                       .arg(QString::fromLatin1(encoded(QSize(400, 400), "PNG", Qt::blue).toHex())));
        f.md->pictures().invalidate(QStringLiteral("OV1"));
        QCOMPARE(shown(), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestSelectionModel)
#include "tst_selectionmodel.moc"
