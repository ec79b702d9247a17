#pragma once

#include "ui/common/QelFrame.h"

#include <QDialog>
#include <QIdentityProxyModel>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;

namespace data {
class Dataset;
class TMainData;
}

namespace reports {

/// A dataset's grid with the screen's captions: the listed fields in their
/// order, and letter fields shown by their captions while edited as letters.
class CaptionedFields : public QIdentityProxyModel
{
    Q_OBJECT

public:
    struct Field {
        QString name;
        QString caption;
    };

    CaptionedFields(data::Dataset *dataset, QList<Field> fields, QObject *parent = nullptr);

    /// Source columns of the fields, in their order (for showing only those).
    QList<int> sourceColumns() const;
    int columnOf(const QString &field) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    data::Dataset *m_dataset;
    QList<Field> m_fields;
};

/// "Wardex Conversion Table": the four small tables the outside process
/// reads, each edited in place; a row is written when the user leaves it.
class TfrmSKUConversion : public ui::TfrmQelFrame
{
    Q_OBJECT

public:
    static QString key() { return QStringLiteral("SKUConversion"); }
    static QString title() { return QStringLiteral("Wardex Conversion Table"); }

    explicit TfrmSKUConversion(QWidget *parent = nullptr);
    TfrmSKUConversion(data::TMainData &md, QWidget *parent = nullptr);
    ~TfrmSKUConversion() override;

    void Initialize() override;
    /// Posts a row edit still pending on any page; a failed post keeps the tab.
    void TabSheetClosing(QObject *Sender, bool &AllowChange) override;

    QTabWidget *PageControlConversion = nullptr;
    QWidget *TabSKUConversie = nullptr;
    QWidget *TabOrdertype = nullptr;
    QWidget *TabExternal = nullptr;
    QWidget *TabSamengesteld = nullptr;

    QTableView *GridSKUConversie = nullptr;
    QPushButton *btnConversieAdd = nullptr;
    QPushButton *btnConversieSave = nullptr;
    QPushButton *btnConversieDelete = nullptr;

    QTableView *GridWardex = nullptr;
    QPushButton *btnWardexAdd = nullptr;
    QPushButton *btnWardexSave = nullptr;
    QPushButton *btnWardexDelete = nullptr;
    QComboBox *ColourEdit = nullptr;
    QLabel *ColourValue = nullptr;
    QLabel *LogoImage = nullptr;
    QPushButton *btnLoadLogo = nullptr;

    QTableView *GridExternal = nullptr;
    QPushButton *btnAddExternal = nullptr;
    QPushButton *btnRemoveExternal = nullptr;
    QPushButton *btnSaveExternal = nullptr;
    QLineEdit *FilterEdit = nullptr;
    QTimer *FilterTimer = nullptr;

    QTableView *GridBom = nullptr;
    QTableView *GridBomParts = nullptr;
    QComboBox *SamengesteldEdit = nullptr;
    QComboBox *OnderDeelEdit = nullptr;
    QSpinBox *AantalEdit = nullptr;
    QPushButton *btnAddComposite = nullptr;
    QPushButton *btnAddPart = nullptr;
    QPushButton *btnRemovePart = nullptr;
    QPlainTextEdit *BomMemo = nullptr;

    /// The full colour dialog (replaced in tests); an invalid colour cancels.
    std::function<QColor(const QColor &current)> chooseColour;
    /// The logo file's name (replaced in tests); empty cancels.
    std::function<QString()> chooseLogoFile;

    /// The colour box's choice: an entry of the HTML colours, or the dialog.
    void colourChosen(int entry);
    /// Loads the focused order type's logo from a file and writes it at once.
    void loadLogo(const QString &fileName);
    void clearLogo();
    /// The logo shown for the focused order type.
    QByteArray shownLogo() const { return m_logo; }

    void btnAddExternalClick();
    void btnRemoveExternalClick();
    void btnSaveExternalClick();
    void applyFilter();
    void btnAddCompositeClick();
    void btnAddPartClick();
    void btnRemovePartClick();
    /// Entering the composite page reads its two lists again.
    void compositePageEntered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildConversionPage();
    QWidget *buildOrdertypePage();
    QWidget *buildExternalPage();
    QWidget *buildCompositePage();
    QTableView *grid(const QString &name, data::Dataset *dataset, const QList<CaptionedFields::Field> &fields);
    void showWardexRow();
    /// Writes a value of the focused order type at once (its pending edit first) and shows it again.
    void writeOrderType(const std::function<void(const QString &sku)> &write);
    void moveToNext(data::Dataset *dataset);
    void clearFilter();
    void refillSkuBoxes();
    QString chosenSku(QComboBox *box) const;

    data::TMainData &m_md;
    QByteArray m_logo;
    bool m_showingRow = false;
};

/// "New External SKU": adds an outside supplier row, or finds the one that exists.
class TdlgNewExternalSKU : public QDialog
{
    Q_OBJECT

public:
    TdlgNewExternalSKU(data::Dataset &suppliers, QWidget *owner);

    QLineEdit *SKUEdit = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();

private:
    data::Dataset &m_suppliers;
};

/// Shows the new-SKU dialog for the outside suppliers, owned by the frame.
void ExecuteNewExternalSKU(QWidget *owner, data::Dataset &suppliers);

} // namespace reports
