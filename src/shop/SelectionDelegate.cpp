/*
 * Paints each product row as a card and turns clicks and keys on its parts into signals.
 * geometry() derives every part's rectangle from the card rectangle and the show flags; paint,
 * editorEvent, updateEditorGeometry and pictureArea all apply the same 2-pixel inset to the item
 * rectangle first, so drawing, hit-testing and the editor agree. Card frames come from
 * QPixmapCache, keyed by everything that changes their pixels. SelectionCardView gathers picture
 * boxes in dataChanged when only picture roles change, and paintEvent then redraws just those
 * boxes through paintPictureOnly; a scroll discards them. A quantity typed in the line editor
 * leaves through quantityTyped and never enters the model.
 */
#include "shop/SelectionDelegate.h"

#include "data/Money.h"
#include "shop/SelectionModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace orders {

namespace {

// Pixel sizes shared by geometry() and sizeHint(), so the size hint stays in step with the drawn
// layout when one of them changes.
constexpr int Margin = 6;
constexpr int PictureSide = 110;
constexpr int ButtonSide = 26;
constexpr int RightBlock = 190;

// A fixed English locale makes the grouping separator a comma whatever the system locale is, e.g.
// 1234567 gives "1,234,567".
QString wholeNumber(qint64 v)
{
    // " ,0; -,0": thousands separated, a blank before positive values too.
    return QLocale(QLocale::English).toString(v);
}

// An invalid theme colour means the theme leaves it unset, so the palette colour passed in is used
// instead.
QColor styleColor(const ui::ThemeStyle &style, const QColor &fallback)
{
    const QColor c = style.color.toQColor();
    return c.isValid() ? c : fallback;
}

/// A card's rounded frame, drawn once per size, colour and outline: an
/// antialiased outline as wide as the view costs more than the rest of the
/// card, and the cards of a kind all have the same.
QPixmap cardFrame(const QSize &size, const QColor &base, const QPen &outline, qreal ratio)
{
    // Every input that changes the pixels is in the key, including the device pixel ratio, so a
    // pixmap drawn for a 2x screen is never reused at 1x.
    const QString key = QStringLiteral("ovrel-card/%1x%2/%3/%4/%5/%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(base.rgba(), 0, 16)
                            .arg(outline.color().rgba(), 0, 16)
                            .arg(outline.widthF())
                            .arg(ratio);
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    // The buffer is in device pixels: a 400x128 card at ratio 1.5 gets a 600x192 pixmap, and
    // setDevicePixelRatio makes it draw back at 400x128 logical pixels.
    frame = QPixmap((QSizeF(size) * ratio).toSize());
    frame.setDevicePixelRatio(ratio);
    // Transparent so the corners outside the rounded rectangle show the view behind the card.
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(base);
    p.setPen(outline);
    // The half-pixel inset puts a 1-pixel outline on pixel centres, so the pixmap's edges do not
    // clip it.
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

/// A small shopping cart drawn with lines: the picture of button 2.
void drawCart(QPainter *p, const QRect &r, const QColor &colour)
{
    // Antialiasing, pen and brush all change here, so they are restored for the rest of the card.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.6);
    p->setPen(pen);
    // The larger bottom inset leaves room for the wheels drawn on the box's bottom edge.
    const QRectF b = QRectF(r).adjusted(5, 6, -5, -7);
    QPainterPath path;
    // The path runs from the handle at top left, down the slanted side to the basket floor at
    // three quarters of the height, up the right side and back across the basket's top edge.
    path.moveTo(b.left(), b.top());
    path.lineTo(b.left() + b.width() * 0.2, b.top());
    path.lineTo(b.left() + b.width() * 0.35, b.bottom() - b.height() * 0.25);
    path.lineTo(b.right(), b.bottom() - b.height() * 0.25);
    path.lineTo(b.right(), b.top() + b.height() * 0.2);
    path.lineTo(b.left() + b.width() * 0.25, b.top() + b.height() * 0.2);
    p->drawPath(path);
    p->setBrush(colour);
    p->drawEllipse(QPointF(b.left() + b.width() * 0.42, b.bottom()), 1.6, 1.6);
    p->drawEllipse(QPointF(b.right() - b.width() * 0.08, b.bottom()), 1.6, 1.6);
    p->restore();
}

} // namespace

SelectionDelegate::SelectionDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

CardGeometry SelectionDelegate::geometry(const QRect &card) const
{
    // Parts that are switched off keep null rectangles, and paint's valueRow skips any row whose
    // caption is null.
    CardGeometry g;
    const QRect inner = card.adjusted(Margin, Margin, -Margin, -Margin);
    int x = inner.left();
    if (m_showPictures) {
        // Centred vertically: a 132-high card inset by 2 and then by Margin has a 116-high inner
        // area, so the picture starts (116 - 110) / 2 = 3 pixels down.
        g.picture = QRect(x, inner.top() + (inner.height() - PictureSide) / 2, PictureSide, PictureSide);
        x = g.picture.right() + 1 + Margin * 2;
    }
    // The left edge of the right-hand value block, which the SKU and name must stop short of.
    const int right = inner.right() - RightBlock;
    const int line = 20;
    g.skuCaption = QRect(x, inner.top(), 34, line);
    g.sku = QRect(g.skuCaption.right() + 1, inner.top(), std::max(40, right - g.skuCaption.right() - 8), line);
    // At least 60 wide; m_nameWidth only caps the width when it is positive, e.g. 300 computed
    // with a cap of 200 gives 200, and a cap of 0 leaves 300.
    int nameWidth = std::max(60, right - x - 8);
    if (m_nameWidth > 0)
        nameWidth = std::min(nameWidth, m_nameWidth);
    // Three 16-pixel text lines plus 4 pixels.
    g.name = QRect(x, inner.top() + line + 2, nameWidth, 3 * 16 + 4);

    // Places the 26-high quantity row so its last pixel is inner.bottom().
    const int qy = inner.bottom() - ButtonSide + 1;
    g.quantityCaption = QRect(x, qy, 60, ButtonSide);
    g.quantity = QRect(g.quantityCaption.right() + 1, qy, 64, ButtonSide);
    g.plus = QRect(g.quantity.right() + 3, qy, ButtonSide, ButtonSide);
    g.minus = QRect(g.plus.right() + 3, qy, ButtonSide, ButtonSide);
    // The add button is 8 pixels wider than the others to fit the cart drawing.
    g.add = QRect(g.minus.right() + 3, qy, ButtonSide + 8, ButtonSide);

    // The block is RightBlock wide and ends exactly at inner.right().
    const int rx = inner.right() - RightBlock + 1;
    int y = inner.top();
    // Rows stack 24 pixels apart and hidden rows take no space, so the price moves up when stock
    // or reservation is hidden.
    auto row = [&](QRect &caption, QRect &value) {
        caption = QRect(rx, y, 90, line);
        value = QRect(rx + 90, y, RightBlock - 90, line);
        y += line + 4;
    };
    if (m_showStock)
        row(g.stockCaption, g.stock);
    if (m_showReservation)
        row(g.reservationCaption, g.reservation);
    if (m_showPrice)
        row(g.priceCaption, g.price);
    return g;
}

QRect SelectionDelegate::pictureArea(const QRect &item) const
{
    // The inset must match paint's, or the repainted box would miss the picture actually drawn.
    return geometry(item.adjusted(2, 2, -2, -2)).picture.adjusted(-1, -1, 1, 1);
}

QSize SelectionDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The least room the card's parts need; the view widens the cards to
    // its own width. A hint taken from the item's last width would hold the
    // cards at a width the view once had, beyond its sides.
    const int left = m_showPictures ? Margin + PictureSide + Margin * 2 : Margin;
    // 60 + 64 + 9 + 78 + 8 = 219 for the quantity row and 60 + 8 + 190 = 258 for the text row;
    // with pictures left is 6 + 110 + 12 = 128, so the hint is 128 + 258 + 6 + 4 = 396 wide.
    const int quantityRow = 60 + 64 + 3 * 3 + 3 * ButtonSide + 8;
    const int textRow = 60 + 8 + RightBlock;
    return QSize(left + std::max(quantityRow, textRow) + Margin + 4, CardHeight);
}

void SelectionDelegate::paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                                    int which) const
{
    QStyleOptionButton b;
    b.rect = rect;
    // Always drawn enabled and raised: the cards show no pressed state.
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    b.palette = option.palette;
    if (which == PlusButton)
        b.text = QStringLiteral("+");
    else if (which == MinusButton)
        b.text = QStringLiteral("\u2212");
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
    // The add button carries no text; the cart is drawn on top of the styled button in the
    // button-text colour.
    if (which == AddButton)
        drawCart(painter, rect, option.palette.color(QPalette::ButtonText));
}

QColor SelectionDelegate::cardColor(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Row parity picks the colour, starting with row 0 as even: the theme's Even or Odd style when
    // set, else Base or AlternateBase.
    return index.row() % 2 == 0 ? styleColor(m_theme.Even, option.palette.color(QPalette::Base))
                                : styleColor(m_theme.Odd, option.palette.color(QPalette::AlternateBase));
}

void SelectionDelegate::paintPicture(QPainter *painter, const QRect &box, const QColor &text,
                                     const QModelIndex &index) const
{
    const QImage image = index.data(SelectionModel::PictureRole).value<QImage>();
    if (!image.isNull()) {
        // Fitted inside the box and centred, e.g. a 120x80 image in a 110x110 box becomes 110x73,
        // drawn 18 pixels below the box's top.
        const QSize s = image.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(),
                           s.height());
        painter->drawImage(target, image);
    } else if (index.data(SelectionModel::PictureDueRole).toBool()) {
        // Its picture follows in a moment: no placeholder meanwhile.
    } else if (!m_placeholder.isNull()) {
        const QSize s = m_placeholder.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(),
                           s.height());
        painter->drawPixmap(target, m_placeholder);
    } else {
        // With no placeholder a faint empty frame marks the box; the pen goes back to the text
        // colour because the caller draws text next.
        painter->setPen(QColor(0, 0, 0, 70));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        painter->setPen(text);
    }
}

void SelectionDelegate::paintPictureOnly(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // Hidden pictures leave geometry's picture rectangle null, so there is nothing to draw.
    if (!m_showPictures)
        return;
    painter->save();
    // The card's own colour under the picture, as its frame lays it.
    painter->fillRect(pictureArea(option.rect), cardColor(option, index));
    paintPicture(painter, geometry(option.rect.adjusted(2, 2, -2, -2)).picture, option.palette.color(QPalette::Text),
                 index);
    painter->restore();
}

void SelectionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    // The 2-pixel inset leaves a gap between neighbouring cards.
    const QRect card = option.rect.adjusted(2, 2, -2, -2);
    const QColor base = cardColor(option, index);
    // Focus and selection both get the 2-pixel highlight outline.
    const bool current = option.state.testFlag(QStyle::State_HasFocus)
                         || option.state.testFlag(QStyle::State_Selected);
    const QPen outline =
        current ? QPen(option.palette.color(QPalette::Highlight), 2) : QPen(QColor(0, 0, 0, 60), 1);
    // The painter device's pixel ratio keeps the cached frame sharp on high-DPI screens.
    painter->drawPixmap(card.topLeft(), cardFrame(card.size(), base, outline, painter->device()->devicePixelRatioF()));

    const CardGeometry g = geometry(card);
    const QColor text = option.palette.color(QPalette::Text);
    painter->setPen(text);
    QFont plain = option.font;
    QFont bold = plain;
    bold.setBold(true);

    if (m_showPictures)
        paintPicture(painter, g.picture, text, index);

    painter->setFont(plain);
    painter->drawText(g.skuCaption, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SKU"));
    painter->setFont(bold);
    painter->drawText(g.sku, Qt::AlignLeft | Qt::AlignVCenter, index.data(SelectionModel::SkuRole).toString());
    painter->setFont(plain);
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                      index.data(SelectionModel::NameRole).toString());

    auto valueRow = [&](const QRect &caption, const QRect &value, const QString &label, const QString &shown) {
        if (caption.isNull())
            return;
        painter->setFont(plain);
        painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, label);
        painter->setFont(bold);
        painter->drawText(value, Qt::AlignRight | Qt::AlignVCenter, shown);
    };
    valueRow(g.stockCaption, g.stock, m_stockCaption,
             wholeNumber(index.data(SelectionModel::StockRole).toLongLong()));
    valueRow(g.reservationCaption, g.reservation, QStringLiteral("RES Stock"),
             wholeNumber(index.data(SelectionModel::ReservationRole).toLongLong()));
    const QVariant price = index.data(SelectionModel::PriceRole);
    valueRow(g.priceCaption, g.price, QStringLiteral("Price"),
             price.isNull() ? QString() : (m_money ? m_money(price.toDouble()) : data::moneyText(price.toDouble())));

    painter->setFont(plain);
    painter->drawText(g.quantityCaption, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quantity"));
    painter->setPen(QColor(0, 0, 0, 110));
    painter->setBrush(option.palette.color(QPalette::Base));
    // The quantity box is filled with the Base colour so it reads as an input field.
    painter->drawRect(g.quantity.adjusted(0, 0, -1, -1));
    painter->setPen(text);
    painter->setFont(bold);
    painter->drawText(g.quantity, Qt::AlignCenter,
                      QString::number(index.data(SelectionModel::QuantityRole).toLongLong()));
    painter->setFont(plain);
    paintButton(painter, option, g.plus, PlusButton);
    paintButton(painter, option, g.minus, MinusButton);
    paintButton(painter, option, g.add, AddButton);
    painter->restore();
}

bool SelectionDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only mouse presses, releases and double-clicks are handled here; every other event goes to
    // the base class.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Other mouse buttons return false, leaving them to the view's own handling.
    if (mouse->button() != Qt::LeftButton)
        return false;
    const CardGeometry g = geometry(option.rect.adjusted(2, 2, -2, -2));
    const QPoint at = mouse->position().toPoint();
    int button = -1;
    if (g.plus.contains(at))
        button = PlusButton;
    else if (g.minus.contains(at))
        button = MinusButton;
    else if (g.add.contains(at))
        button = AddButton;
    const bool onQuantity = g.quantity.contains(at);
    const bool onSheet = g.name.contains(at) || (m_showPictures && g.picture.contains(at));
    // Clicks elsewhere on the card return false, so the view selects the card as usual.
    if (button < 0 && !onQuantity && !onSheet)
        return false;
    // The press only makes the card current; the release acts.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The buttons are checked first, then the quantity, and anything left is the name or the
        // picture.
        if (button >= 0)
            emit buttonClicked(index, button);
        else if (onQuantity)
            emit editRequested(index);
        else
            emit sheetRequested(index);
    }
    // A press returns false so the view still makes the card current; releases and double-clicks
    // are reported as handled.
    return event->type() != QEvent::MouseButtonPress;
}

QWidget *SelectionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("SelectionViewQuantity"));
    edit->setAccessibleName(QStringLiteral("Quantity"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setMaxLength(10);
    // An optional minus sign and at most 9 digits, so "-123456789" is the longest text, which the
    // maximum length of 10 allows.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), edit));
    return edit;
}

void SelectionDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *edit = static_cast<QLineEdit *>(editor);
    // A modified editor already holds a digit seeded by keyPressEvent, which the model's quantity
    // must not overwrite.
    if (edit->isModified())
        return;
    const qint64 q = index.data(SelectionModel::QuantityRole).toLongLong();
    // Typing starts afresh on a card without a quantity.
    edit->setText(q == 0 ? QString() : QString::number(q));
    // Selecting all lets the first keystroke replace the shown quantity.
    edit->selectAll();
}

void SelectionDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *edit = static_cast<QLineEdit *>(editor);
    // The raw text goes out as typed, so receivers may see an empty string or a lone "-".
    emit quantityTyped(index, edit->text());
}

void SelectionDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    editor->setGeometry(geometry(option.rect.adjusted(2, 2, -2, -2)).quantity);
}

SelectionCardView::SelectionCardView(QWidget *parent)
    : QListView(parent)
{
    // Every card has the same hint, so the view sizes all items from one sizeHint call.
    setUniformItemSizes(true);
    // Cards of one size lay out in one pass in well under a millisecond,
    // so the cards in view are known as soon as the rows are read.
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only through explicit edit() calls, such as keyPressEvent's.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(false);
}

QModelIndexList SelectionCardView::cardsInView()
{
    QModelIndexList cards;
    if (!isVisible() || !model())
        return cards;
    // A tab just shown may not have its geometry or its cards laid out yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Forces the item layout so visualRect returns current rectangles.
    doItemsLayout();
    const QRect area = viewport()->rect();
    // Starts at the card under the viewport's top-left corner, or at row 0 when there is none.
    QModelIndex at = indexAt(area.topLeft());
    for (int row = at.isValid() ? at.row() : 0; row < model()->rowCount(); ++row) {
        const QModelIndex card = model()->index(row, 0);
        const QRect rect = visualRect(card);
        // The cards run top to bottom in one column, so the first card below the viewport ends the
        // scan.
        if (rect.top() > area.bottom())
            break;
        if (rect.intersects(area))
            cards << card;
    }
    return cards;
}

void SelectionCardView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    const auto *cards = qobject_cast<SelectionDelegate *>(itemDelegate());
    // An empty role list means everything changed, so it never counts as picture-only.
    const bool pictureOnly = !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
        return role == SelectionModel::PictureRole || role == SelectionModel::HasPictureRole;
    });
    // A full update is used unless a SelectionDelegate shows pictures and only picture roles of
    // top-level rows changed outside editing.
    if (!cards || !cards->showPictures() || !pictureOnly || !topLeft.isValid() || topLeft.parent().isValid()
        || state() == QAbstractItemView::EditingState) {
        QListView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect area = viewport()->rect();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QRect card = visualRect(model()->index(row, 0));
        if (!card.intersects(area))
            continue;
        const QRect box = cards->pictureArea(card);
        m_pictureBoxes += box;
        viewport()->update(box);
    }
}

void SelectionCardView::scrollContentsBy(int dx, int dy)
{
    // After a scroll the stored boxes point at old positions, so the next paint redraws
    // everything.
    m_pictureBoxes = QRegion();  // they moved
    QListView::scrollContentsBy(dx, dy);
}

void SelectionCardView::paintEvent(QPaintEvent *event)
{
    // The boxes are taken and cleared, so they shape one paint only.
    const QRegion boxes = std::exchange(m_pictureBoxes, QRegion());
    const auto *cards = qobject_cast<SelectionDelegate *>(itemDelegate());
    // If any part of the update region lies outside the boxes, another update was merged in and
    // the whole view is painted.
    if (!cards || boxes.isEmpty() || !(event->region() - boxes).isEmpty()) {
        QListView::paintEvent(event);
        return;
    }
    // Only pictures that came: each card's picture box, the rest of the
    // card stays as it was drawn.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);  // as the list view draws its items
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // indexAt gives an invalid index, row -1, where no card lies, hence the clamp to row 0.
    for (int row = qMax(0, indexAt(area.topLeft()).row()); row < model()->rowCount(); ++row) {
        const QModelIndex card = model()->index(row, 0);
        option.rect = visualRect(card);
        if (option.rect.top() > area.bottom())
            break;
        if (option.rect.intersects(area))
            cards->paintPictureOnly(&painter, option, card);
    }
}

void SelectionCardView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // While editing, keys belong to the line editor, so none of these shortcuts apply.
    if (current.isValid() && state() != QAbstractItemView::EditingState) {
        const int key = event->key();
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        if (key == Qt::Key_Plus) {
            emit buttonKey(current, SelectionDelegate::PlusButton);
            return;
        }
        if (key == Qt::Key_Minus) {
            emit buttonKey(current, SelectionDelegate::MinusButton);
            return;
        }
        // Checked before plain Enter, which would otherwise catch Ctrl+Enter too.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) {
            emit buttonKey(current, SelectionDelegate::AddButton);
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            edit(current);
            return;
        }
        if (key >= Qt::Key_0 && key <= Qt::Key_9 && !ctrl) {
            edit(current);
            if (auto *editor = qobject_cast<QLineEdit *>(indexWidget(current))) {
                // The editor starts with the typed digit, and setModified stops setEditorData from
                // replacing it with the stored quantity.
                editor->setText(event->text());
                editor->setModified(true);
                return;
            }
        }
    }
    // Every other key, such as the arrows and paging, keeps the list view's behaviour.
    QListView::keyPressEvent(event);
}

} // namespace orders
