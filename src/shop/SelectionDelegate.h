#pragma once

#include "ui/common/ThemeValues.h"

#include <QListView>
#include <QPixmap>
#include <QRegion>
#include <QStyledItemDelegate>

namespace orders {

/// Where the parts of one card go.
struct CardGeometry {
    QRect picture;
    QRect skuCaption, sku;
    QRect name;
    QRect stockCaption, stock;
    QRect reservationCaption, reservation;
    QRect priceCaption, price;
    QRect quantityCaption, quantity;
    QRect plus, minus, add;  ///< buttons 0, 1 and 2 of the quantity
};

/// Paints a selection card (SKU, name, stock, reserved stock, picture,
/// quantity with its three buttons, price) and turns clicks on its parts
/// into signals; only the quantity gets a real editor, and only while it is
/// edited.
class SelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Button { PlusButton = 0, MinusButton = 1, AddButton = 2 };
    static constexpr int CardHeight = 132;

    explicit SelectionDelegate(QObject *parent = nullptr);

    void setTheme(const ui::ThemeValues &theme) { m_theme = theme; }
    void setShowStock(bool on) { m_showStock = on; }
    bool showStock() const { return m_showStock; }
    bool showReservation() const { return m_showReservation; }
    bool showPrice() const { return m_showPrice; }
    bool showPictures() const { return m_showPictures; }
    void setShowReservation(bool on) { m_showReservation = on; }
    void setShowPrice(bool on) { m_showPrice = on; }
    void setShowPictures(bool on) { m_showPictures = on; }
    void setPlaceholder(const QPixmap &pixmap) { m_placeholder = pixmap; }
    /// "AV Stock " or its alternate caption "Stock".
    void setStockCaption(const QString &caption) { m_stockCaption = caption; }
    /// Money as the card shows it.
    void setMoneyFormat(std::function<QString(double)> format) { m_money = std::move(format); }
    /// Compact cards keep the name narrower.
    void setNameWidth(int width) { m_nameWidth = width; }

    CardGeometry geometry(const QRect &card) const;
    /// Where a card drawn in the view's item rectangle shows its picture:
    /// the picture box and the pixel around it that a centred picture reaches.
    QRect pictureArea(const QRect &item) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// Only the card's picture box, on the card's colour: a picture that
    /// came, the rest of the card drawn before.
    void paintPictureOnly(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    /// Never writes the model: the typed text goes to quantityTyped.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void buttonClicked(const QModelIndex &index, int button);
    void quantityTyped(const QModelIndex &index, const QString &text) const;
    /// A click on the picture or the name.
    void sheetRequested(const QModelIndex &index);
    /// A click on the quantity.
    void editRequested(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QColor cardColor(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintPicture(QPainter *painter, const QRect &box, const QColor &text, const QModelIndex &index) const;
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect, int which) const;

    ui::ThemeValues m_theme;
    bool m_showStock = true;
    bool m_showReservation = false;
    bool m_showPrice = true;
    bool m_showPictures = true;
    int m_nameWidth = 0;
    QPixmap m_placeholder;
    QString m_stockCaption = QStringLiteral("AV Stock ");
    std::function<QString(double)> m_money;
};

/// The card view: one column of cards; the keyboard works the focused card
/// like the mouse does (+ and - the buttons, Ctrl+Enter adds it to the
/// cart, digits or Enter type a quantity).
class SelectionCardView : public QListView
{
    Q_OBJECT

public:
    explicit SelectionCardView(QWidget *parent = nullptr);

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    /// The cards the next paint shows, with the pending layout done first;
    /// none while the view is hidden.
    QModelIndexList cardsInView();

signals:
    void buttonKey(const QModelIndex &index, int button);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// A picture that came draws only its card's picture box again.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRegion m_pictureBoxes;  ///< picture boxes to draw again, nothing else of their cards
};

} // namespace orders
