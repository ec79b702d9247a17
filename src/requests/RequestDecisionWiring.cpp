/*
 * Connects the request form's hold, deny, cancel, approve and export hooks to the shared decision
 * and export routines. Each decision hook commits the form's pending edits and builds a
 * DecisionContext from the form: the request id, the status it was opened with, the handling user,
 * the typed and read comment, the grid values, the picture and the checked regions. It then runs
 * the decision and passes the resulting DecisionEnd to finish, which leaves the form open, focuses
 * the comment or closes the form. Approval also passes callbacks that propose a SKU, let the user
 * accept it, and show or hide the decision buttons.
 */
#include "requests/RequestDecisionWiring.h"

#include "catalogue/NewSkuDialog.h"
#include "data/MainData.h"
#include "requests/ProductRequestDialog.h"
#include "requests/ProductRequestGrid.h"
#include "requests/RequestDecisionActions.h"
#include "ui/common/Dialogs.h"

#include <QPushButton>

namespace requests {

namespace {

// The grid column that supplies both the typed and the read comment, and the field that gets focus
// after a decision.
const QString commentField = QStringLiteral("request_comment");

QString text(const QVariantMap &grid, const QString &field)
{
    // A field missing from the grid map yields an invalid QVariant, and so an empty string.
    return grid.value(field).toString();
}

DecisionContext contextOf(TdlgProductRequestEdit &dialog)
{
    // Edits are committed first so that gridValues, and every value built from it, includes what
    // the user typed last.
    dialog.commitEdits();
    const QVariantMap grid = dialog.gridValues();
    DecisionContext context;
    context.owner = &dialog;
    context.connection = dialog.mainData().MyConnection;
    context.base.requestId = dialog.requestId();
    context.base.openedStatus = dialog.openedStatus();
    context.base.handlerId = dialog.session().userId;
    context.base.comment = text(grid, commentField);
    // comment holds the text now in the grid and readComment the value the form read, so both
    // versions reach the decision.
    context.base.readComment = dialog.readValue(commentField).toString();
    // uploadedPicture is set only when the picture was changed, while values below always carry
    // the current picture bytes.
    if (dialog.pictureChanged())
        context.base.uploadedPicture = dialog.pictureBytes();
    context.values = requestValuesFromGrid(grid, dialog.pictureBytes());
    for (const RequestRegion &region : dialog.checkedRegions())
        context.regionIds << region.id;
    return context;
}

void finish(TdlgProductRequestEdit &dialog, DecisionEnd end)
{
    switch (end) {
    case DecisionEnd::Stay:
        return;
    case DecisionEnd::FocusComment:
        dialog.EditGrid->focusField(commentField);
        return;
    case DecisionEnd::CloseOk:
        dialog.EditGrid->focusField(commentField);
        dialog.closeDone();
        return;
    case DecisionEnd::CloseStale:
        // The caller re-reads the list when the form closes.
        dialog.closeDone();
        return;
    }
}

void decide(TdlgProductRequestEdit &dialog, CommentDecision decision)
{
    finish(dialog, runCommentDecision(contextOf(dialog), decision));
}

void approve(TdlgProductRequestEdit &dialog)
{
    const DecisionContext context = contextOf(dialog);
    data::TMainData &md = dialog.mainData();
    ApprovalSteps steps;
    // The parameter record's ID is used only when that dataset is open and on a record (recNo 0 or
    // more); otherwise 0 goes to NextAutoSku. On failure the message is shown and the proposal's
    // sku is still returned.
    steps.proposeSku = [&dialog, &md] {
        const data::Dataset *parameters = md.dbParameters;
        const int id = parameters->isOpen() && parameters->recNo() >= 0
                           ? parameters->value(QStringLiteral("ID")).toInt()
                           : 0;
        const catalogue::AutoSku proposal = catalogue::NextAutoSku(*md.MyConnection, id);
        if (!proposal.ok())
            ui::ShowMessageDialog(&dialog, proposal.message);
        return proposal.sku;
    };
    steps.acceptSku = [&md](QWidget *owner, const QString &proposal) {
        return catalogue::ExecuteNewSKU(owner, *md.MyConnection, proposal);
    };
    // The approve, deny and cancel buttons are always shown or hidden together.
    steps.showDecisionButtons = [&dialog](bool visible) {
        for (QPushButton *button : {dialog.btnAprove, dialog.btnDeny, dialog.btnCancelRequest})
            button->setVisible(visible);
    };
    finish(dialog, runApproval(context, steps, &md));
}

} // namespace

// Weight, price, ordered quantity and pallet weight stay QVariants so that numbers remain numbers
// for the workbook. The category becomes an int, which is 0 when the value is absent or not
// numeric. Every other field is read as text, and the picture comes in separately because it is
// not a grid column.
RequestValues requestValuesFromGrid(const QVariantMap &grid, const QByteArray &picture)
{
    RequestValues v;
    v.sku = text(grid, QStringLiteral("product_sku"));
    v.productName = text(grid, QStringLiteral("product_name"));
    v.hsCode = text(grid, QStringLiteral("hs_code"));
    v.categoryId = grid.value(QStringLiteral("category_id")).toInt();
    v.weight = grid.value(QStringLiteral("product_weight"));
    v.price = grid.value(QStringLiteral("product_price"));
    v.minimumQuantity = text(grid, QStringLiteral("minimum_quantity"));
    v.countryOfProduction = text(grid, QStringLiteral("countryoforigin"));
    v.supplier = text(grid, QStringLiteral("supplier"));
    v.quantityOrdered = grid.value(QStringLiteral("quantity_ordered"));
    v.productionTime = text(grid, QStringLiteral("productiontime"));
    v.deliveryTime = text(grid, QStringLiteral("deliverytime"));
    v.cardboxSize = text(grid, QStringLiteral("cardbox_size"));
    v.cardboxQuantity = text(grid, QStringLiteral("cardbox_quantity"));
    v.cardboxWeight = text(grid, QStringLiteral("cardbox_weight"));
    v.palletQuantity = text(grid, QStringLiteral("pallet_quantity"));
    v.palletSize = text(grid, QStringLiteral("pallet_size"));
    v.palletWeight = grid.value(QStringLiteral("pallet_weight"));
    v.specifications = text(grid, QStringLiteral("specifications"));
    v.picture = picture;
    return v;
}

// The hooks hold a pointer to the form, so they may only run while the form exists.
void wireRequestDecisions(TdlgProductRequestEdit &dialog)
{
    TdlgProductRequestEdit *form = &dialog;
    dialog.holdAction = [form] { decide(*form, CommentDecision::Hold); };
    dialog.denyAction = [form] { decide(*form, CommentDecision::Deny); };
    dialog.cancelRequestAction = [form] { decide(*form, CommentDecision::Cancel); };
    dialog.approveAction = [form] { approve(*form); };
    // Export also commits pending edits but builds no DecisionContext: it takes only the grid
    // values and the picture bytes.
    dialog.exportAction = [form] {
        form->commitEdits();
        runExport(form, requestValuesFromGrid(form->gridValues(), form->pictureBytes()));
    };
}

} // namespace requests
