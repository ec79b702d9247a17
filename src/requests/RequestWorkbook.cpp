/*
 * Writes a request's values to a one-sheet .xls workbook and lets the user choose where to save
 * it. exportRequestWorkbook proposes a name from the product name, asks through
 * chooseRequestWorkbookFile, adds the extension when it is missing and passes the result to
 * writeRequestWorkbook. The chooser tries, in turn, a replacement function held in a
 * function-local static, a scripted prompt answer and a save dialog. setRequestWorkbookChooser
 * swaps that static for all later exports.
 */
#include "requests/RequestWorkbook.h"

#include "data/Money.h"
#include "platform/Prompt.h"
#include "platform/XlsWorkbook.h"

#include <QFileDialog>

namespace requests {

namespace {

RequestWorkbookChooser &chooser()
{
    // Created empty on first use; while it stays empty, the scripted prompt and the save dialog
    // are used.
    static RequestWorkbookChooser instance;
    return instance;
}

// The SKU placeholder: a SKU that trims to this text leaves the SKU cell blank.
const QString tbd = QStringLiteral("T.B.D.");

/// A number cell, or a text cell when the value is no number.
void putNumber(platform::XlsSheet &sheet, int row, const QVariant &value, const QString &format = QString())
{
    // Numbers, and text that parses as one, become number cells in the given format, so "3.5"
    // becomes 3.5. Other text such as "abc" becomes a text cell, whitespace-only text becomes an
    // empty text cell, and a null value leaves the cell untouched.
    if (const auto number = numberValue(value))
        sheet.setNumber(row, 1, *number, format);
    else if (!value.isNull())
        sheet.setText(row, 1, value.toString().trimmed().isEmpty() ? QString() : value.toString());
}

} // namespace

QString proposedWorkbookName(const QString &productName)
{
    // Control characters and \/:*?"<>| become underscores, so "Box 5/6" gives "Box 5_6.xls"; an
    // empty product name gives ".xls".
    QString name = productName;
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name + QStringLiteral(".xls");
}

QString workbookFileName(const QString &chosen)
{
    // "a.XLS" is kept as it is, while "a.xlsx" becomes "a.xlsx.xls".
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xls");
}

bool writeRequestWorkbook(const RequestValues &values, const QString &fileName, QString *error)
{
    platform::XlsWorkbook book;
    platform::XlsSheet &sheet = book.addSheet(QStringLiteral("Product Request"));
    const QStringList labels = {
        QStringLiteral("Product_SKU"),
        QStringLiteral("Product_Name"),
        QStringLiteral("HS_code"),
        QStringLiteral("Product_weight"),
        QStringLiteral("Price"),
        QStringLiteral("Minimum order quantity"),
        QStringLiteral("Country of Production"),
        QStringLiteral("Supplier & Contact details"),
        QStringLiteral("Total ordered quantity"),
        QStringLiteral("Production Time"),
        QStringLiteral("Delivery Time"),
        QStringLiteral("Product Unit"),
        QStringLiteral("Size Cardboard box"),
        QStringLiteral("Quantity per Cardboard box"),
        QStringLiteral("Weight per Cardboard box"),
        QStringLiteral("Quantity per pallet"),
        QStringLiteral("Size Pallet"),
        QStringLiteral("Weight Pallet"),
        QStringLiteral("Specifications/Content/Details"),
    };
    // The row indices below follow this list's order, so adding or moving a label means shifting
    // every row number after it.
    for (int row = 0; row < labels.size(); ++row)
        sheet.setText(row, 0, labels.at(row));

    if (values.sku.trimmed() != tbd)
        sheet.setText(0, 1, values.sku);
    sheet.setText(1, 1, values.productName);
    sheet.setText(2, 1, values.hsCode);
    putNumber(sheet, 3, values.weight);
    putNumber(sheet, 4, values.price, data::priceNumberFormat());
    sheet.setText(5, 1, values.minimumQuantity);
    sheet.setText(6, 1, values.countryOfProduction);
    sheet.setText(7, 1, values.supplier);
    putNumber(sheet, 8, values.quantityOrdered);
    sheet.setText(9, 1, values.productionTime);
    sheet.setText(10, 1, values.deliveryTime);
    // The product unit is always written as PIECE, whatever the request holds.
    sheet.setText(11, 1, QStringLiteral("PIECE"));
    sheet.setText(12, 1, values.cardboxSize);
    sheet.setText(13, 1, values.cardboxQuantity);
    sheet.setText(14, 1, values.cardboxWeight);
    sheet.setText(15, 1, values.palletQuantity);
    sheet.setText(16, 1, values.palletSize);
    putNumber(sheet, 17, values.palletWeight);
    sheet.setText(18, 1, values.specifications);

    sheet.setColumnWidth(0, 30);
    sheet.setColumnWidth(1, 100);
    sheet.setRowHeight(18, 30);
    // The picture below is anchored at C1, the same cell selected here; with no picture bytes, no
    // picture is added.
    sheet.selectCell(0, 2);
    // A stored picture that no longer decodes leaves the sheet without one.
    if (!values.picture.isEmpty())
        sheet.addPicture(0, 2, values.picture);
    // The error text, if any, comes from the workbook's save.
    return book.save(fileName, error);
}

QString chooseRequestWorkbookFile(QWidget *parent, const QString &proposed)
{
    // A replacement chooser takes precedence over both scripted answers and the dialog.
    if (chooser())
        return chooser()(parent, proposed);
    platform::Prompt prompt;
    prompt.kind = QStringLiteral("saveFile");
    prompt.text = proposed;
    prompt.choices = {proposed};
    // A scripted answer of 0 takes the proposal; any other answer returns an empty text, which
    // callers read as cancel.
    if (const auto answer = platform::scriptedAnswer(prompt))
        return *answer == 0 ? proposed : QString();

    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel (*.xls)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // With no selected file, value(0) gives an empty text, which is also treated as cancelled.
    return dialog.selectedFiles().value(0);
}

void setRequestWorkbookChooser(RequestWorkbookChooser newChooser)
{
    chooser() = std::move(newChooser);
}

RequestExportResult exportRequestWorkbook(QWidget *parent, const RequestValues &values)
{
    RequestExportResult result;
    const QString chosen = chooseRequestWorkbookFile(parent, proposedWorkbookName(values.productName));
    if (chosen.isEmpty()) {
        result.cancelled = true;
        return result;
    }
    // fileName is set before writing, so a failed result still names the file that was tried; a
    // failure without a reason gets a generic message.
    result.fileName = workbookFileName(chosen);
    if (!writeRequestWorkbook(values, result.fileName, &result.error) && result.error.isEmpty())
        result.error = QStringLiteral("The file could not be written.");
    return result;
}

} // namespace requests
