#include "shop/SelectionModel.h"

#include "data/Dataset.h"
#include "data/PictureCache.h"
#include "shop/ShopLogic.h"

#include "ShopFixture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

QByteArray encoded(const QSize &size, const char *format, const QColor &colour = Qt::darkCyan)
{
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
    void picturesComeAtCardSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("large photo, wide") << encoded(QSize(480, 240), "JPG") << QSize(120, 60);
        // Reduced by a power of two while decoding, kept as it comes when
        // that lands close under the card's box.
        QTest::newRow("large photo, square") << encoded(QSize(400, 400), "JPG") << QSize(100, 100);
        QTest::newRow("photo of an odd size") << encoded(QSize(402, 302), "JPG") << QSize(100, 75);
        QTest::newRow("photo no power of two fits") << encoded(QSize(640, 480), "JPG") << QSize(120, 90);
        QTest::newRow("large PNG, tall") << encoded(QSize(150, 300), "PNG") << QSize(60, 120);
        QTest::newRow("small picture stays") << encoded(QSize(64, 48), "JPG") << QSize(64, 48);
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
        f.tdb.insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), QStringLiteral("OV1")},
                                                          {QStringLiteral("picture"), bytes}});
        QVERIFY(f.makeUserSelection());
        data::Dataset *selection = f.md->dbCartSelection;
        selection->setSql(orders::ShopLogic::standardSelectionSql());
        selection->setParam(QStringLiteral("region"), 1);
        selection->open();

        orders::SelectionModel model(selection, &f.md->pictures());
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex card = model.index(0);
        QVERIFY(!card.data(orders::SelectionModel::HasPictureRole).toBool());
        QCOMPARE(model.pendingPictures(), 1);
        model.loadPendingPictures();
        QCOMPARE(model.pendingPictures(), 0);
        QCOMPARE(card.data(orders::SelectionModel::HasPictureRole).toBool(), !shown.isEmpty());
        const QImage image = card.data(orders::SelectionModel::PictureRole).value<QImage>();
        QCOMPARE(image.size(), shown);
        // Not asked for again: a card without a picture keeps its placeholder.
        card.data(orders::SelectionModel::HasPictureRole);
        QCOMPARE(model.pendingPictures(), 0);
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
        auto shown = [&] {
            orders::SelectionModel model(selection, &f.md->pictures());
            model.index(0).data(orders::SelectionModel::HasPictureRole);
            model.loadPendingPictures();
            const QImage image = model.index(0).data(orders::SelectionModel::PictureRole).value<QImage>();
            return image.isNull() ? QColor() : image.pixelColor(60, 60);
        };
        QCOMPARE(shown(), QColor(Qt::red));
        QCOMPARE(shown(), QColor(Qt::red));

        f.tdb.exec(QStringLiteral("UPDATE jos_qel_pictures SET picture = X'%1' WHERE sku = 'OV1'")
                       .arg(QString::fromLatin1(encoded(QSize(400, 400), "PNG", Qt::blue).toHex())));
        f.md->pictures().invalidate(QStringLiteral("OV1"));
        QCOMPARE(shown(), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestSelectionModel)
#include "tst_selectionmodel.moc"
