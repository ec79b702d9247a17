/*
 * Tests the SKU rename dialog against a test database. The fixture seeds two countries, each with
 * an APPLE product row, plus picture rows for APPLE and MELON, and records every prompt while
 * answering it with 0. Each test builds a shown dialog, drives its widgets with simulated keys and
 * clicks, then checks three things: the recorded prompts, the dialog result, and the product table
 * read back as a country-ordered list. The last test goes through ExecuteChangeSKU instead, using
 * a hook that acts inside the dialog while it runs modally.
 */
#include "catalogue/ChangeSkuDialog.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using catalogue::TdlgChangeSKU;

namespace {

// These ids become country_id in the seeded rows, so products() lists Belgium's row first, as
// "1:…", and Austria's second, as "2:…".
constexpr int Belgium = 1;
constexpr int Austria = 2;

/// APPLE in Belgium and Austria with a picture, MELON's picture without a
/// product, the data module on the tenant and every prompt recorded.
struct Fixture {
    // The database is shared by the seeding in setUp, the dialog's connection and the checks in
    // products().
    testing::TestDatabase tdb;
    // Built in setUp, so each test gets a data module connected to this fixture's database.
    std::unique_ptr<data::TMainData> md;
    // Every prompt shown while the fixture lives, in the order asked.
    QList<platform::Prompt> prompts;

    // Returns false when the database is unusable or the connection fails, which makes SET_UP's
    // QVERIFY stop the test before any row is written.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        // One APPLE product per country, so before any rename products() gives "1:APPLE,2:APPLE".
        for (const auto &[id, name] :
             QList<std::pair<int, QString>>{{Belgium, QStringLiteral("Belgium")}, {Austria, QStringLiteral("Austria")}}) {
            tdb.insert(QStringLiteral("jos_country"),
                       {{QStringLiteral("country_id"), id}, {QStringLiteral("country_name"), name}});
            tdb.insert(QStringLiteral("jos_vm_product"),
                       {{QStringLiteral("product_sku"), QStringLiteral("APPLE")}, {QStringLiteral("country_id"), id}});
        }
        // MELON gets a picture but no product, so renaming APPLE to MELON meets an existing
        // picture key.
        for (const QString &sku : {QStringLiteral("APPLE"), QStringLiteral("MELON")})
            tdb.insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), sku}});
        // Every prompt gets answer 0, whatever its kind.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        return true;
    }
    // Clears the answerer so that no prompt after the fixture is gone reaches a lambda holding its
    // dangling this.
    ~Fixture() { platform::setAnswerer({}); }

    // Austria comes first, so combo index 0 is Austria and index 1 is Belgium in the tests below.
    QList<catalogue::RenameRegion> regions() const
    {
        return {{Austria, QStringLiteral("Austria")}, {Belgium, QStringLiteral("Belgium")}};
    }

    // The dialog is shown so that the tests' visibility and focus checks apply to a live window.
    std::unique_ptr<TdlgChangeSKU> dialog(bool customerAdministration = false)
    {
        auto d = std::make_unique<TdlgChangeSKU>(nullptr, *md->MyConnection, QStringLiteral("APPLE"),
                                                 QStringLiteral("A green apple"), regions(), customerAdministration);
        d->show();
        return d;
    }

    // Example: after renaming only Austria's APPLE to APPLE-AT this gives "1:APPLE,2:APPLE-AT".
    QString products() const
    {
        return tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(country_id, ':', product_sku) "
                                         "ORDER BY country_id) FROM jos_vm_product"))
            .toString();
    }
};

// Declares the fixture, passes its database to OVREL_REQUIRE_DB, then requires setUp to succeed.
#define SET_UP(f) \
    Fixture f; \
    OVREL_REQUIRE_DB(f.tdb); \
    QVERIFY(f.setUp())

} // namespace

class TestChangeSkuDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsTheSkuAndItsScope();
    void choosingARegionClearsAllRegions();
    void blanksAroundTheCodeAreDropped();
    void pictureClashGivesThePlainMessage();
    void customerAdministrationAlwaysNeedsARegion();
    void executeChangeSkuGivesTheNewCode();
};

// A fresh dialog has All regions checked and no region chosen, and then regionId() is 0.
void TestChangeSkuDialog::showsTheSkuAndItsScope()
{
    SET_UP(f);
    auto d = f.dialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Rename SKU"));
    QCOMPARE(d->lblDescription->text(), QStringLiteral("A green apple"));
    QCOMPARE(d->CurrentSKU->text(), QStringLiteral("APPLE"));
    QVERIFY(d->CurrentSKU->isReadOnly());
    QVERIFY(d->chkAllRegions->isVisible());
    QVERIFY(d->chkAllRegions->isChecked());
    QCOMPARE(d->RegionEdit->currentIndex(), -1);
    QCOMPARE(d->regionId(), 0);
    QCOMPARE(d->RegionEdit->itemText(0), QStringLiteral("Austria"));
    // Longer than the picture key holds is never typed.
    QTest::keyClicks(d->NewSKU, QString(60, QLatin1Char('X')));
    // Of the 60 keys typed, only the first 50 are kept.
    QCOMPARE(d->NewSKU->text().size(), 50);
}

void TestChangeSkuDialog::choosingARegionClearsAllRegions()
{
    SET_UP(f);
    auto d = f.dialog();
    // Index 1 is Belgium. Picking it unchecks All regions, and checking the box again afterwards
    // leaves regionId() at Belgium's id.
    d->RegionEdit->setCurrentIndex(1);
    QVERIFY(!d->chkAllRegions->isChecked());
    QCOMPARE(d->regionId(), Belgium);
    d->chkAllRegions->setChecked(true);
    QCOMPARE(d->regionId(), Belgium);

    // Closing the list puts the focus on the new code.
    d->RegionEdit->setFocus();
    d->RegionEdit->showPopup();
    d->RegionEdit->hidePopup();
    // QTRY_COMPARE is used because the focus move may only arrive through the event loop.
    QTRY_COMPARE(d->focusWidget(), static_cast<QWidget *>(d->NewSKU));
}

void TestChangeSkuDialog::blanksAroundTheCodeAreDropped()
{
    SET_UP(f);
    auto d = f.dialog();
    d->RegionEdit->setCurrentIndex(0);  // Austria only
    // The blanks are typed on both sides of the code.
    QTest::keyClicks(d->NewSKU, QStringLiteral("  APPLE-AT  "));
    QTest::mouseClick(d->btnRename, Qt::LeftButton);
    QVERIFY(f.prompts.isEmpty());
    QCOMPARE(d->NewSKU->text(), QStringLiteral("APPLE-AT"));
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->newSku(), QStringLiteral("APPLE-AT"));
    // Only Austria's row (country 2) is renamed, and Belgium's APPLE stays.
    QCOMPARE(f.products(), QStringLiteral("1:APPLE,2:APPLE-AT"));
}

void TestChangeSkuDialog::pictureClashGivesThePlainMessage()
{
    SET_UP(f);
    auto d = f.dialog();
    // No region is chosen and All regions is on, so both products are renamed.
    QTest::keyClicks(d->NewSKU, QStringLiteral("MELON"));
    QTest::mouseClick(d->btnRename, Qt::LeftButton);
    QCOMPARE(f.prompts.size(), 1);
    // The picture clash is reported as one plain prompt, but the rename is still accepted and
    // written.
    QCOMPARE(f.prompts.at(0).kind, QStringLiteral("plain"));
    QCOMPARE(f.prompts.at(0).text, QStringLiteral("Plaatje niet vervangen er bestond al een plaatje voor die SKU"));
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(f.products(), QStringLiteral("1:MELON,2:MELON"));
}

void TestChangeSkuDialog::customerAdministrationAlwaysNeedsARegion()
{
    SET_UP(f);
    // In customer administration the All regions box is hidden and unchecked, so a region has to
    // be picked.
    auto d = f.dialog(true);
    QVERIFY(!d->chkAllRegions->isVisible());
    QVERIFY(!d->chkAllRegions->isChecked());
    QTest::keyClicks(d->NewSKU, QStringLiteral("FRUIT"));
    QTest::mouseClick(d->btnRename, Qt::LeftButton);
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.at(0).kind, QStringLiteral("message"));
    QCOMPARE(f.prompts.at(0).text, QStringLiteral("Please choose a Region/Customer first"));
    // Without a region the dialog stays open with the focus on the region list, and no row
    // changes.
    QVERIFY(d->isVisible());
    QCOMPARE(d->focusWidget(), static_cast<QWidget *>(d->RegionEdit));
    QCOMPARE(f.products(), QStringLiteral("1:APPLE,2:APPLE"));

    // Once Belgium is picked, only country 1's product is renamed.
    d->RegionEdit->setCurrentIndex(1);
    QTest::mouseClick(d->btnRename, Qt::LeftButton);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(f.products(), QStringLiteral("1:FRUIT,2:APPLE"));
}

void TestChangeSkuDialog::executeChangeSkuGivesTheNewCode()
{
    SET_UP(f);
    testing::ModalGuard guard;
    // Refused first (same code), then renamed.
    testing::whenModalShows([](QWidget *modal) {
        auto *d = qobject_cast<TdlgChangeSKU *>(modal);
        if (!d)
            return;
        d->NewSKU->setText(QStringLiteral("APPLE"));
        d->btnRename->click();
        d->NewSKU->setText(QStringLiteral("PEAR"));
        d->btnRename->click();
    });
    QCOMPARE(catalogue::ExecuteChangeSKU(nullptr, QStringLiteral("APPLE"), QStringLiteral("A green apple"), false),
             QStringLiteral("PEAR"));
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.at(0).text, QStringLiteral("SKU is the same as before, consider it done...... ;)"));
    QCOMPARE(f.products(), QStringLiteral("1:PEAR,2:PEAR"));

    testing::whenModalShows([](QWidget *modal) {
        if (auto *d = qobject_cast<TdlgChangeSKU *>(modal))
            d->btnCancel->click();
    });
    // Cancel makes ExecuteChangeSKU return an empty string.
    QCOMPARE(catalogue::ExecuteChangeSKU(nullptr, QStringLiteral("PEAR"), QString(), false), QString());
}

QTEST_MAIN(TestChangeSkuDialog)
#include "tst_changeskudialog.moc"
