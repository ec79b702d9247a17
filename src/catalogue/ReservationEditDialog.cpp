/*
 * Builds and runs the stock dialog of one SKU. The constructor copies the rows it was given into
 * two models, then builds two themed widget grids: one for internal regions and one for external
 * stock. Every internal edit, typed or stepped with "+" and "-", goes to ReservationsModel::edit.
 * The model's dataChanged signal then rewrites that row's editors and the totals, while external
 * editors write through setData. Save first pushes any typed text that has not been sent yet, then
 * blocks while the difference is not zero, unless a total change was allowed.
 * EditStockReservations reads the rows, runs the dialog and applies the edited rows as the current
 * user.
 */
#include "catalogue/ReservationEditDialog.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/DialogFrame.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace catalogue {

namespace {

/// Money green to grey, as the dialog was designed.
const QColor gradientStart(0xC0, 0xDC, 0xC0);
const QColor gradientStop(0x80, 0x80, 0x80);

/// Whole numbers with a sign, as many digits as a stock counter takes.
QValidator *wholeNumbers(QObject *parent)
{
    // The pattern also fully matches an empty text and a lone "-", so an editor can finish with
    // either. Nine digits at most keeps the value within 999,999,999, inside a 32-bit int.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), parent);
}

/// A grid of widgets whose rows are painted in the theme's grid colours,
/// the first row as the header. The rows are real widgets, so every editor
/// and button is reachable by keyboard and by accessibility tools.
class RowGrid : public QWidget
{
public:
    // The theme is copied into the member, so painting keeps the colours it had when the grid was
    // built.
    RowGrid(const ui::ThemeValues &theme, QWidget *parent) : QWidget(parent), m_theme(theme)
    {
        m_layout = new QGridLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // Zero spacing lets the painted bands of neighbouring rows touch without gaps.
        m_layout->setHorizontalSpacing(0);
        m_layout->setVerticalSpacing(0);
    }

    QGridLayout *grid() const { return m_layout; }

    /// A cell widget with the row's text colour and some room around it.
    void place(QWidget *cell, int row, int column, Qt::Alignment alignment = {})
    {
        cell->setContentsMargins(4, 2, 4, 2);
        // Row 0 is the header. Data rows pass row - 1, so the first data row is index 0 for
        // gridRowColors.
        const QColor text = row == 0 ? m_theme.Header.textColor.toQColor()
                                     : ui::gridRowColors(m_theme, row - 1).text;
        // An invalid colour leaves the cell's inherited palette as it is.
        if (text.isValid()) {
            QPalette palette = cell->palette();
            palette.setColor(QPalette::WindowText, text);
            cell->setPalette(palette);
        }
        m_layout->addWidget(cell, row, column, alignment);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int columns = m_layout->columnCount();
        for (int row = 0; row < m_layout->rowCount(); ++row) {
            // The band takes its height from the first and last cells of the row and then widens
            // to the full widget width, so the margins are filled too.
            QRect band = m_layout->cellRect(row, 0).united(m_layout->cellRect(row, columns - 1));
            band.setLeft(0);
            band.setRight(width());
            const QColor color = row == 0 ? m_theme.Header.color.toQColor()
                                          : ui::gridRowColors(m_theme, row - 1).background;
            if (color.isValid())
                painter.fillRect(band, color);
        }
    }

private:
    ui::ThemeValues m_theme;
    QGridLayout *m_layout = nullptr;
};

/// A region name that gives way to the stock columns and boxes: cut with
/// "…" when the grid is narrow, whole in its tool tip.
class RegionNameLabel : public QLabel
{
public:
    RegionNameLabel(const QString &text, QWidget *parent) : QLabel(text, parent), m_text(text)
    {
        setToolTip(text);
        setAccessibleName(text);
    }

    // Measures the stored full name, not the possibly elided text, so the layout keeps asking for
    // the whole name after it was cut.
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(m_text) + m.left() + m.right(), QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        // The minimum is a short sample with an ellipsis, or the full name when that is narrower.
        // This lets a long name shrink to a few characters.
        const int cut = fontMetrics().horizontalAdvance(QStringLiteral("Wwww…")) + m.left() + m.right();
        return {std::min(sizeHint().width(), cut), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Elides again from the full stored text on every resize, so widening the grid brings back
        // characters that were cut before.
        setText(fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString m_text;
};

QLabel *headerLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::StyledPanel);
    area->setWidget(content);
    return area;
}

/// Takes a typed text that differs from the shown value.
bool typedDiffers(const QLineEdit *edit, int shown)
{
    // A null editor counts as unchanged. The comparison is on text, so "007" against a stored 7
    // counts as different and is sent on.
    return edit && edit->text() != QString::number(shown);
}

} // namespace

TfrmReservationEdit::TfrmReservationEdit(QWidget *owner, const QString &sku, const QString &productName,
                                         const StockRows &rows, const QString &role)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_sku(sku)
{
    setObjectName(QStringLiteral("frmReservationEdit"));
    setWindowTitle(QStringLiteral("Internal Stock Reservations"));
    resize(DesignWidth, DesignHeight);
    setMinimumSize(640, 420);

    // Both models are filled before the grids are built, because the grid builders read their
    // rows.
    dbReservations = new ReservationsModel(this);
    dbReservations->setObjectName(QStringLiteral("dbReservations"));
    dbReservations->setRows(rows.internal);
    dbExternal = new ExternalStockModel(this);
    dbExternal->setObjectName(QStringLiteral("dbExternal"));
    dbExternal->setRows(rows.external);

    Panel = ui::addFillingPanel(this);
    Panel->setColors(gradientStart, gradientStop);

    lblTitle = new QLabel(windowTitle(), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is bold at one and a half times the inherited point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    lblTitle->setFont(titleFont);

    auto *left = new QVBoxLayout;
    left->addWidget(lblTitle);
    left->addWidget(scrolling(buildInternalGrid(), Panel), 1);

    auto *right = new QVBoxLayout;
    right->addWidget(headerLabel(QStringLiteral("Product details :"), Panel));
    auto *details = new QGridLayout;
    lblSku = new QLabel(sku, Panel);
    lblSku->setObjectName(QStringLiteral("lblSku"));
    lblProductName = new QLabel(productName, Panel);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->setWordWrap(true);
    details->addWidget(new QLabel(QStringLiteral("SKU :"), Panel), 0, 0, Qt::AlignTop);
    details->addWidget(lblSku, 0, 1);
    details->addWidget(new QLabel(QStringLiteral("Productname :"), Panel), 1, 0, Qt::AlignTop);
    details->addWidget(lblProductName, 1, 1);
    details->setColumnStretch(1, 1);
    right->addLayout(details);

    right->addSpacing(8);
    right->addWidget(headerLabel(QStringLiteral("External Stock"), Panel));
    right->addWidget(scrolling(buildExternalGrid(), Panel), 1);

    right->addSpacing(8);
    right->addWidget(headerLabel(QStringLiteral("Internal stock totals :"), Panel));
    auto *totals = new QGridLayout;
    lblCurrentStock = new QLabel(Panel);
    lblCurrentStock->setObjectName(QStringLiteral("lblCurrentStock"));
    lblNewStock = new QLabel(Panel);
    lblNewStock->setObjectName(QStringLiteral("lblNewStock"));
    lblDifference = new QLabel(Panel);
    lblDifference->setObjectName(QStringLiteral("lblDifference"));
    const QList<std::pair<QString, QLabel *>> totalRows = {{QStringLiteral("Current stock :"), lblCurrentStock},
                                                           {QStringLiteral("New stock :"), lblNewStock},
                                                           {QStringLiteral("Difference :"), lblDifference}};
    for (int i = 0; i < totalRows.size(); ++i) {
        totals->addWidget(new QLabel(totalRows.at(i).first, Panel), i, 0);
        totalRows.at(i).second->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(totalRows.at(i).second, i, 1);
    }
    totals->setColumnStretch(2, 1);
    right->addLayout(totals);
    lblRule1 = new QLabel(QStringLiteral("Total amount of stock can not be changed,"), Panel);
    lblRule1->setObjectName(QStringLiteral("lblRule1"));
    lblRule2 = new QLabel(QStringLiteral("so difference must be zero."), Panel);
    lblRule2->setObjectName(QStringLiteral("lblRule2"));
    right->addWidget(lblRule1);
    right->addWidget(lblRule2);

    cxButton1 = new QPushButton(QStringLiteral("Save"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("Cancel"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    btnStockEdit = new QPushButton(QStringLiteral("Allow stock change"), Panel);
    btnStockEdit->setObjectName(QStringLiteral("btnStockEdit"));
    // The button shows only for roles that mayChangeTotal accepts. Without it, m_totalAllowed
    // stays false.
    btnStockEdit->setVisible(mayChangeTotal(role));
    // Enter takes a typed stock; it never saves the dialog by itself.
    for (QPushButton *button : {cxButton1, cxButton2, btnStockEdit})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    right->addLayout(buttons);
    right->addWidget(btnStockEdit);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmReservationEdit::cxButton1Click);
    // Reject leaves exec() returning something other than Accepted, so EditStockReservations
    // stores nothing.
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnStockEdit, &QPushButton::clicked, this, &TfrmReservationEdit::btnStockEditClick);

    auto *columns = new QHBoxLayout(Panel);
    columns->setContentsMargins(12, 12, 12, 12);
    // The region rows need the room: names, two stock boxes with "+" and "-".
    columns->addLayout(left, 2);
    columns->addSpacing(12);
    columns->addLayout(right, 1);

    // Only the row of the first changed index is rewritten, from the model's values rather than
    // the typed text, and then the totals are recomputed.
    connect(dbReservations, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from) {
        showRow(from.row());
        UpdateTotals();
    });
    // The external editor is reset to the model's stored value, so a typed text that the model
    // stored in another form shows that form.
    connect(dbExternal, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from) {
        if (QLineEdit *edit = externalStockEdit(from.row()))
            edit->setText(QString::number(dbExternal->rows().at(from.row()).stock));
    });

    ui::applyTheme(this, ui::currentTheme());
    // Fills the totals once before the first model change arrives.
    UpdateTotals();
}

QWidget *TfrmReservationEdit::buildInternalGrid()
{
    auto *grid = new RowGrid(ui::currentTheme(), this);
    grid->setObjectName(QStringLiteral("ReservationView"));
    for (int column = 0; column < ReservationsModel::ColumnCount; ++column) {
        auto *header = headerLabel(dbReservations->headerData(column, Qt::Horizontal).toString(), grid);
        // Header cells from CurrentStock onward in the model's column order are right-aligned to
        // sit over the numbers.
        grid->place(header, 0, column, column >= ReservationsModel::CurrentStock ? Qt::AlignRight : Qt::Alignment());
    }
    for (int row = 0; row < dbReservations->rowCount(); ++row) {
        const InternalStockRow &values = dbReservations->rows().at(row);
        auto *published = new QCheckBox(grid);
        published->setObjectName(QStringLiteral("Published%1").arg(row));
        published->setChecked(values.published);
        // The checkbox only displays the read value. It takes no mouse input or focus and is never
        // written back.
        published->setAttribute(Qt::WA_TransparentForMouseEvents);
        published->setFocusPolicy(Qt::NoFocus);
        published->setAccessibleName(QStringLiteral("Published ") + values.countryName);
        grid->place(published, row + 1, ReservationsModel::Published, Qt::AlignCenter);
        grid->place(new RegionNameLabel(values.countryName, grid), row + 1, ReservationsModel::Region);
        auto *current = new QLabel(QString::number(values.oldStock), grid);
        current->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->place(current, row + 1, ReservationsModel::CurrentStock);
        // Both stepperCell calls fill this one struct before it is appended, so the index in
        // m_cells matches the model row.
        InternalCells cells;
        grid->place(stepperCell(row, ReservationsModel::NewStock, cells), row + 1, ReservationsModel::NewStock);
        grid->place(stepperCell(row, ReservationsModel::Difference, cells), row + 1, ReservationsModel::Difference);
        m_cells.append(cells);
        // showRow needs this row's cells already in m_cells, so it runs after the append.
        showRow(row);
    }
    grid->grid()->setColumnStretch(ReservationsModel::Region, 1);
    // Stretching the row after the last one keeps the data rows at the top when the area is taller
    // than the grid.
    grid->grid()->setRowStretch(grid->grid()->rowCount(), 1);
    return grid;
}

QWidget *TfrmReservationEdit::stepperCell(int row, ReservationsModel::Column column, InternalCells &cells)
{
    const bool newStock = column == ReservationsModel::NewStock;
    const QString name = newStock ? QStringLiteral("NewStock") : QStringLiteral("Difference");
    const QString region = dbReservations->rows().at(row).countryName;
    auto *cell = new QWidget(this);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *edit = new QLineEdit(cell);
    edit->setObjectName(name + QString::number(row));
    edit->setAccessibleName(name + QLatin1Char(' ') + region);
    edit->setValidator(wholeNumbers(edit));
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(64);
    layout->addWidget(edit);
    // Index 0 is "+" and index 1 is "-". That matches the button argument of the click handlers.
    QToolButton *buttons[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const QString caption = i == 0 ? QStringLiteral("+") : QStringLiteral("-");
        auto *button = new QToolButton(cell);
        button->setText(caption);
        button->setObjectName(QStringLiteral("btn%1%2%3").arg(name, i == 0 ? QStringLiteral("Plus") : QStringLiteral("Minus")).arg(row));
        button->setAccessibleName(caption);
        button->setAccessibleDescription(name + QLatin1Char(' ') + region);
        button->setToolTip(name + QLatin1Char(' ') + caption + QLatin1Char(' ') + region);
        layout->addWidget(button);
        buttons[i] = button;
        // The lambda captures the row index, so each button always edits the model row it was
        // built for.
        connect(button, &QToolButton::clicked, this, [this, row, i, newStock] {
            if (newStock)
                ReservationViewNewStockPropertiesButtonClick(row, i);
            else
                ReservationViewDifferencePropertiesButtonClick(row, i);
        });
    }
    // editingFinished fires on Enter or when focus leaves. The text is sent only when it differs
    // from the model, so leaving an untouched editor edits nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, row, edit, newStock] {
        if (newStock && typedDiffers(edit, dbReservations->rows().at(row).newStock))
            ReservationViewNewStockPropertiesValidate(row, edit->text());
        else if (!newStock && typedDiffers(edit, dbReservations->rows().at(row).difference))
            ReservationViewDifferencePropertiesValidate(row, edit->text());
    });
    // Each call fills only its own half of the struct, either new stock or difference.
    if (newStock) {
        cells.newStock = edit;
        cells.newStockPlus = buttons[0];
        cells.newStockMinus = buttons[1];
    } else {
        cells.difference = edit;
        cells.differencePlus = buttons[0];
        cells.differenceMinus = buttons[1];
    }
    return cell;
}

QWidget *TfrmReservationEdit::buildExternalGrid()
{
    auto *holder = new QWidget(this);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new RowGrid(ui::currentTheme(), holder);
    grid->setObjectName(QStringLiteral("ExternalView"));
    grid->place(headerLabel(QStringLiteral("Region"), grid), 0, ExternalStockModel::Region);
    grid->place(headerLabel(QStringLiteral("Stock"), grid), 0, ExternalStockModel::Stock, Qt::AlignRight);
    for (int row = 0; row < dbExternal->rowCount(); ++row) {
        const ExternalStockRow &values = dbExternal->rows().at(row);
        grid->place(new RegionNameLabel(values.region, grid), row + 1, ExternalStockModel::Region);
        auto *edit = new QLineEdit(QString::number(values.stock), grid);
        edit->setObjectName(QStringLiteral("ExternalStock%1").arg(row));
        edit->setAccessibleName(QStringLiteral("Stock ") + values.region);
        edit->setValidator(wholeNumbers(edit));
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(80);
        grid->place(edit, row + 1, ExternalStockModel::Stock, Qt::AlignRight);
        m_externalEdits.append(edit);
        // As with internal rows, only a text that differs from the stored stock reaches setData.
        connect(edit, &QLineEdit::editingFinished, this, [this, row, edit] {
            if (typedDiffers(edit, dbExternal->rows().at(row).stock))
                dbExternal->setData(dbExternal->index(row, ExternalStockModel::Stock), edit->text());
        });
    }
    grid->grid()->setColumnStretch(ExternalStockModel::Region, 1);
    layout->addWidget(grid);
    lblNoExternal = new QLabel(QStringLiteral("<No External stock for this product>"), holder);
    lblNoExternal->setObjectName(QStringLiteral("lblNoExternal"));
    lblNoExternal->setAlignment(Qt::AlignCenter);
    // With no external rows, the grid keeps its header and this label shows under it.
    lblNoExternal->setVisible(dbExternal->rowCount() == 0);
    layout->addWidget(lblNoExternal);
    layout->addStretch(1);
    return holder;
}

void TfrmReservationEdit::showRow(int row)
{
    // Guards the index that arrives from dataChanged, which may lie outside the built rows.
    if (row < 0 || row >= m_cells.size())
        return;
    const InternalStockRow &values = dbReservations->rows().at(row);
    m_cells[row].newStock->setText(QString::number(values.newStock));
    m_cells[row].difference->setText(QString::number(values.difference));
}

StockRows TfrmReservationEdit::rows() const
{
    // Returns copies of both models' current rows, which is what EditStockReservations applies.
    return {dbReservations->rows(), dbExternal->rows()};
}

QLineEdit *TfrmReservationEdit::newStockEdit(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row).newStock : nullptr;
}

QLineEdit *TfrmReservationEdit::differenceEdit(int row) const
{
    return row >= 0 && row < m_cells.size() ? m_cells.at(row).difference : nullptr;
}

QToolButton *TfrmReservationEdit::stockButton(int row, ReservationsModel::Column column, bool plus) const
{
    if (row < 0 || row >= m_cells.size())
        return nullptr;
    const InternalCells &cells = m_cells.at(row);
    if (column == ReservationsModel::NewStock)
        return plus ? cells.newStockPlus : cells.newStockMinus;
    if (column == ReservationsModel::Difference)
        return plus ? cells.differencePlus : cells.differenceMinus;
    // Columns other than NewStock and Difference have no buttons.
    return nullptr;
}

QLineEdit *TfrmReservationEdit::externalStockEdit(int row) const
{
    return row >= 0 && row < m_externalEdits.size() ? m_externalEdits.at(row) : nullptr;
}

void TfrmReservationEdit::ReservationViewNewStockPropertiesButtonClick(int row, int button)
{
    // Button 0 maps to NewStockUp and any other value maps to NewStockDown.
    dbReservations->edit(row, button == 0 ? StockEdit::NewStockUp : StockEdit::NewStockDown);
}

void TfrmReservationEdit::ReservationViewNewStockPropertiesValidate(int row, const QString &typed)
{
    dbReservations->edit(row, StockEdit::NewStockTyped, typed);
}

void TfrmReservationEdit::ReservationViewDifferencePropertiesButtonClick(int row, int button)
{
    dbReservations->edit(row, button == 0 ? StockEdit::DifferenceUp : StockEdit::DifferenceDown);
}

void TfrmReservationEdit::ReservationViewDifferencePropertiesValidate(int row, const QString &typed)
{
    dbReservations->edit(row, StockEdit::DifferenceTyped, typed);
}

void TfrmReservationEdit::UpdateTotals()
{
    // The totals come only from the internal rows. External stock never affects the difference.
    const StockTotals totals = stockTotals(dbReservations->rows());
    lblCurrentStock->setText(totalText(totals.oldTotal));
    lblNewStock->setText(totalText(totals.newTotal));
    lblDifference->setText(totalText(totals.difference()));
    QPalette palette = lblDifference->palette();
    // A non-zero difference shows in red. For example, a current total of 10 and a new total of 12
    // shows 2 in red.
    palette.setColor(QPalette::WindowText,
                     totals.difference() == 0 ? QWidget::palette().color(QPalette::WindowText) : QColor(Qt::red));
    lblDifference->setPalette(palette);
}

void TfrmReservationEdit::btnStockEditClick()
{
    // Once set, the flag stays set for the dialog's life, and the hidden rule text does not come
    // back.
    m_totalAllowed = true;
    lblRule1->hide();
    lblRule2->hide();
}

void TfrmReservationEdit::cxButton1Click()
{
    // A value typed without leaving its editor counts too.
    for (int row = 0; row < m_cells.size(); ++row) {
        // Each send goes through the model, whose dataChanged refreshes lblDifference before the
        // check below reads it.
        if (typedDiffers(m_cells.at(row).newStock, dbReservations->rows().at(row).newStock))
            ReservationViewNewStockPropertiesValidate(row, m_cells.at(row).newStock->text());
        if (typedDiffers(m_cells.at(row).difference, dbReservations->rows().at(row).difference))
            ReservationViewDifferencePropertiesValidate(row, m_cells.at(row).difference->text());
    }
    for (int row = 0; row < m_externalEdits.size(); ++row) {
        if (typedDiffers(m_externalEdits.at(row), dbExternal->rows().at(row).stock))
            dbExternal->setData(dbExternal->index(row, ExternalStockModel::Stock), m_externalEdits.at(row)->text());
    }
    // The check reads the label that UpdateTotals wrote, not the model, so it depends on the flush
    // above having refreshed it.
    if (lblDifference->text().trimmed() != QLatin1String("0") && !m_totalAllowed) {
        ui::ShowMessageDialog(this, totalUnchangedText());
        return;
    }
    accept();
}

void TfrmReservationEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring runs after the base show, when the dialog has its final size.
    ui::centreOnOwner(this, m_owner);
}

bool EditStockReservations(QWidget *owner, const QString &sku, const QString &productName)
{
    data::TMainData &md = *data::TMainData::instance();
    QString role;
    int userId = 0;
    // The role and user id are read only when the users query is open and on a record. Otherwise
    // the role is empty and the id is 0.
    if (md.qryUsers->isOpen() && md.qryUsers->recNo() >= 0) {
        role = md.qryUsers->value(QStringLiteral("function")).toString();
        userId = md.qryUsers->value(QStringLiteral("id")).toInt();
    }
    StockReservationLogic logic(*md.MyConnection);
    StockRows rows;
    try {
        rows = logic.read(sku);
    } catch (const data::DataError &error) {
        ui::ShowMessageDialog(owner, QStringLiteral("The stock of %1 could not be read: %2").arg(sku, error.message()));
        return false;
    }
    TfrmReservationEdit dialog(owner, sku, productName, rows, role);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an accepted dialog gets here. The edited rows and the allow flag both go to apply.
    const ActionResult result = logic.apply(sku, dialog.rows(), userId, dialog.totalChangeAllowed());
    if (!result) {
        ui::ShowMessageDialog(owner, result.message);
        return false;
    }
    // A successful apply may still carry a message, which is shown before returning.
    if (!result.message.isEmpty())
        ui::ShowMessageDialog(owner, result.message);
    // Only a positive value counts as stored. A successful apply with value 0 returns false.
    return result.value > 0;
}

} // namespace catalogue
