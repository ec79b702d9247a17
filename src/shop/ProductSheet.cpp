/*
 * Reads one product with its price and picture, and shows it read-only in a modal product sheet.
 * readProductSheet fills a plain ProductSheetData from the connection. pricePerPieceText and
 * shownFreeFields decide what the price label and the free-field grid show.
 * TdlgProductDetail::fill puts all of it into widgets that the constructor created hidden or
 * empty. ShowProductDetail ties these together: it gathers the captions, the user's price option
 * and the placeholder picture, fills and centres the dialog, then either takes a scripted answer
 * or runs it.
 */
#include "shop/ProductSheet.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeRule.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orders {

namespace {

// Counts both the rows of the free-field grid and the Vrijveld1 to Vrijveld8 columns read per
// product; loops run n from 1 to this value and index with n - 1.
constexpr int FreeFieldCount = 8;

QString freeFieldRowName(int n)
{
    // The grid's rows keep the names they have always had.
    static const char *names[FreeFieldCount] = {"GridVrijVeld1", "GridVrijveld2", "GridVrijveld3", "GridVrijveld4",
                                                "GridVrijVeld5", "GridVrijVeld6", "GridVrijVeld7", "GridVrijVeld8"};
    // Expects n from 1 to FreeFieldCount, as every loop in this file passes.
    return QString::fromLatin1(names[n - 1]);
}

} // namespace

ProductSheetData readProductSheet(data::TMainData &md, const QString &productId)
{
    ProductSheetData sheet;
    // Starts with eight empty free fields, so a sheet that finds nothing still has one entry per
    // grid row.
    sheet.freeFields = QStringList(FreeFieldCount, QString());
    bool ok = false;
    // Surrounding spaces are dropped, so " 42 " reads as 42. A text such as "4a", or an empty one,
    // fails and returns the empty sheet with found false, without touching the database.
    const qlonglong id = productId.trimmed().toLongLong(&ok);
    if (!ok)
        return sheet;
    // The LEFT JOIN keeps the product when it has no price row; product_price is then null, which
    // pricePerPieceText turns into no price at all.
    data::StatementResult r = md.MyConnection->run(
        QStringLiteral("SELECT p.*, pp.product_price FROM jos_vm_product p "
                       "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                       "WHERE p.product_id = :id"),
        {{QStringLiteral("id"), id}});
    // A failed statement throws, named after the query, rather than returning an empty sheet;
    // ShowProductDetail does not catch it, so the exception reaches that function's caller.
    if (!r)
        throw data::DataError(QStringLiteral("qryProductDetail"), r.error);
    // When there is no such product, found stays false. Only the first row is read, so with
    // several price rows the first one the database returns is used.
    if (!r.query.next())
        return sheet;
    const QSqlRecord rec = r.query.record();
    // Looks each column up by name in the record; the same lookup reads the price and the eight
    // Vrijveld columns below.
    auto text = [&](const char *field) { return r.query.value(rec.indexOf(QString::fromLatin1(field))).toString(); };
    sheet.found = true;
    sheet.sku = text("product_sku");
    sheet.name = text("product_name");
    sheet.shortDescription = text("product_s_desc");
    sheet.longDescription = text("product_desc");
    sheet.price = r.query.value(rec.indexOf(QStringLiteral("product_price")));
    for (int n = 1; n <= FreeFieldCount; ++n)
        sheet.freeFields[n - 1] = r.query.value(rec.indexOf(QStringLiteral("Vrijveld%1").arg(n))).toString();
    // The picture is looked up by the SKU just read, not by the numeric id.
    sheet.picture = md.pictures().picture(sheet.sku);
    return sheet;
}

QString pricePerPieceText(const QVariant &price, bool pricesHidden)
{
    // A price of 12.5 gives "Price per piece : € 12.50". A hidden price, a null from a missing
    // price row, or 0 gives an empty text, which fill uses to hide the label.
    if (pricesHidden || price.isNull())
        return QString();
    const double amount = price.toDouble();
    if (amount == 0.0)
        return QString();
    return QStringLiteral("Price per piece : \u20AC ") + QString::number(amount, 'f', 2);
}

QList<int> shownFreeFields(const QStringList &captions)
{
    QList<int> shown;
    // Stops at whichever is shorter, eight or the caption list. With captions Colour, blank, two
    // spaces and Size, the result is 1 and 4, because blank and whitespace-only captions get no
    // row.
    for (int n = 1; n <= FreeFieldCount && n <= captions.size(); ++n)
        if (!captions.at(n - 1).trimmed().isEmpty())
            shown << n;
    return shown;
}

TdlgProductDetail::TdlgProductDetail(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgProductDetail"));
    setModal(true);
    resize(720, 520);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new ui::GradientPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    outer->addWidget(Panel);

    auto named = [this](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cxLabel1 = named(new QLabel(QStringLiteral("SKU :"), Panel), "cxLabel1");
    cxDBLabel1 = named(new QLabel(Panel), "cxDBLabel1");
    cxDBLabel2 = named(new QLabel(Panel), "cxDBLabel2");
    cxDBLabel2->setWordWrap(true);
    QFont big = cxDBLabel2->font();
    big.setBold(true);
    big.setPixelSize(16);
    cxDBLabel2->setFont(big);
    lblPrice = named(new QLabel(QStringLiteral("Price per piece :"), Panel), "lblPrice");
    // Stays hidden until fill has a non-empty price text.
    lblPrice->hide();
    cxLabel2 = named(new QLabel(QStringLiteral("Short Description"), Panel), "cxLabel2");
    cxDBMemo1 = named(new QPlainTextEdit(Panel), "cxDBMemo1");
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setAccessibleName(QStringLiteral("Short Description"));
    cxMemo1 = named(new QPlainTextEdit(Panel), "cxMemo1");
    // Never shown, though fill still puts the long description in it.
    cxMemo1->hide();
    // Eight rows and one value column. Each header item carries its row name under Qt::UserRole,
    // and every row starts hidden until fill shows the captioned ones.
    cxDBVerticalGrid1 = named(new QTableWidget(FreeFieldCount, 1, Panel), "cxDBVerticalGrid1");
    cxDBVerticalGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBVerticalGrid1->horizontalHeader()->hide();
    cxDBVerticalGrid1->horizontalHeader()->setStretchLastSection(true);
    cxDBVerticalGrid1->verticalHeader()->setFixedWidth(191);
    for (int n = 1; n <= FreeFieldCount; ++n) {
        auto *header = new QTableWidgetItem;
        header->setData(Qt::UserRole, freeFieldRowName(n));
        cxDBVerticalGrid1->setVerticalHeaderItem(n - 1, header);
        cxDBVerticalGrid1->setItem(n - 1, 0, new QTableWidgetItem);
        cxDBVerticalGrid1->setRowHidden(n - 1, true);
    }
    ProductGraphic = named(new QLabel(Panel), "ProductGraphic");
    NoProduct = named(new QLabel(Panel), "NoProduct");
    // The picture and the placeholder share one 240 by 240 place; fill makes exactly one of them
    // visible.
    for (QLabel *picture : {ProductGraphic, NoProduct}) {
        picture->setFixedSize(240, 240);
        picture->setAlignment(Qt::AlignCenter);
    }
    cxButton1 = named(new QPushButton(QStringLiteral("OK"), Panel), "cxButton1");
    cxButton1->setDefault(true);
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(Panel);
    grid->setContentsMargins(16, 16, 16, 16);
    auto *skuRow = new QHBoxLayout;
    skuRow->addWidget(cxLabel1);
    skuRow->addWidget(cxDBLabel1, 1);
    grid->addLayout(skuRow, 0, 0);
    grid->addWidget(cxDBLabel2, 1, 0);
    grid->addWidget(lblPrice, 2, 0);
    grid->addWidget(cxLabel2, 3, 0);
    grid->addWidget(cxDBMemo1, 4, 0);
    grid->addWidget(cxDBVerticalGrid1, 5, 0, 1, 2);
    auto *pictures = new QVBoxLayout;
    pictures->addWidget(ProductGraphic);
    pictures->addWidget(NoProduct);
    // The picture column spans the first five rows beside the texts, while the free-field grid
    // below spans both columns.
    grid->addLayout(pictures, 0, 1, 5, 1, Qt::AlignTop);
    grid->addWidget(cxButton1, 6, 1, Qt::AlignRight);

    // When focus enters either display, eventFilter passes it on to the OK button.
    cxDBMemo1->installEventFilter(this);
    cxDBVerticalGrid1->installEventFilter(this);
}

void TdlgProductDetail::fill(const ProductSheetData &product, const QStringList &captions, bool pricesHidden,
                             const QPixmap &placeholder)
{
    // A null placeholder clears the label's pixmap; any other placeholder is scaled into the 240
    // by 240 label, keeping its aspect ratio.
    NoProduct->setPixmap(placeholder.isNull() ? QPixmap()
                                              : placeholder.scaled(NoProduct->size(), Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation));
    // Every row is hidden first, so a second fill with fewer captions does not leave rows from the
    // first; only the rows shown again get their caption as header text.
    for (int n = 1; n <= FreeFieldCount; ++n)
        cxDBVerticalGrid1->setRowHidden(n - 1, true);
    for (int n : shownFreeFields(captions)) {
        cxDBVerticalGrid1->verticalHeaderItem(n - 1)->setText(captions.at(n - 1));
        cxDBVerticalGrid1->setRowHidden(n - 1, false);
    }
    cxDBLabel1->setText(product.sku);
    cxDBLabel2->setText(product.name);
    cxDBMemo1->setPlainText(product.shortDescription);
    // Values go into all eight rows, hidden or not; value() gives an empty text for any index past
    // the end of freeFields.
    for (int n = 1; n <= FreeFieldCount; ++n)
        cxDBVerticalGrid1->item(n - 1, 0)->setText(product.freeFields.value(n - 1));

    QPixmap picture;
    if (!product.picture.isEmpty())
        picture.loadFromData(product.picture);
    // The choice between picture and placeholder depends on whether the byte array is non-empty;
    // the pixmap itself is set only when the bytes decode.
    const bool hasPicture = !product.picture.isEmpty();
    if (!picture.isNull())
        ProductGraphic->setPixmap(picture.scaled(ProductGraphic->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ProductGraphic->setVisible(hasPicture);
    NoProduct->setVisible(!hasPicture);

    const QString price = pricePerPieceText(product.price, pricesHidden);
    if (!price.isEmpty())
        lblPrice->setText(price);
    lblPrice->setVisible(!price.isEmpty());
    cxMemo1->setPlainText(product.longDescription);
}

bool TdlgProductDetail::eventFilter(QObject *watched, QEvent *event)
{
    // Both are displays only.
    if (event->type() == QEvent::FocusIn && (watched == cxDBMemo1 || watched == cxDBVerticalGrid1))
        cxButton1->setFocus();
    return QDialog::eventFilter(watched, event);
}

void ShowProductDetail(QWidget *owner, const QString &productId)
{
    data::TMainData &md = data::MainData();
    TdlgProductDetail dialog(owner);
    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyTheme(&dialog, theme, ui::GradientKind::Ordinary);

    QPixmap placeholder;
    if (const ui::ScreenHost *host = ui::hostOf(owner))
        placeholder = host->noProductPicture();
    QStringList captions;
    // Captions come from the current row of dbParameters. When that dataset is closed, all eight
    // captions are empty, so shownFreeFields returns nothing and every grid row stays hidden.
    data::Dataset *parameters = md.dbParameters;
    for (int n = 1; n <= FreeFieldCount; ++n)
        captions << (parameters->isOpen() ? parameters->value(QStringLiteral("Vrijveld%1").arg(n)).toString()
                                          : QString());
    const QString opties = md.qryUsers->isOpen() ? md.qryUsers->value(QStringLiteral("opties")).toString() : QString();
    // Prices are hidden when the user's opties text has at least six characters and the sixth is
    // '1'. For example, "000001" hides them, while "00000" or a closed user query shows them.
    const bool pricesHidden = opties.size() >= 6 && opties.at(5) == QLatin1Char('1');
    dialog.fill(readProductSheet(md, productId), captions, pricesHidden, placeholder);
    if (owner) {
        const QRect area = owner->window()->geometry();
        // Moves the dialog's centre onto the centre of the owner's top-level window; without an
        // owner the dialog keeps its default place.
        dialog.move(area.center() - dialog.rect().center());
    }

    platform::Prompt prompt;
    prompt.kind = QStringLiteral("productDetail");
    prompt.text = dialog.cxDBLabel1->text();
    prompt.choices = {dialog.cxButton1->text()};
    // Any scripted answer ends the call here without showing the sheet; the prompt carries only
    // the SKU and the OK caption.
    if (platform::scriptedAnswer(prompt))
        return;
    dialog.exec();
}

} // namespace orders
