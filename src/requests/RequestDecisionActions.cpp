/*
 * Turns the decision logic's outcomes into messages and into a DecisionEnd that tells the request
 * dialog what to do next. Each decision action checks what it can before storing (comment filled,
 * regions chosen, SKU accepted), asks or prompts through the ui helpers, and calls the storing
 * function once. Its outcome is then mapped through afterStoring. Approval also points the shared
 * product data sets at the new SKU. Export only reports its result.
 */
#include "requests/RequestDecisionActions.h"

#include "data/Dataset.h"
#include "data/MainData.h"
#include "requests/RequestWorkbook.h"
#include "ui/common/Dialogs.h"

namespace requests {

namespace {

DecisionEnd afterStoring(const DecisionContext &context, const DecisionOutcome &outcome)
{
    // Stored closes without a message. DecidedMeanwhile shows its message and closes so the list
    // is re-read. A refusal shows its message and keeps the dialog open.
    switch (outcome.kind) {
    case DecisionOutcome::Kind::Stored:
        return DecisionEnd::CloseOk;
    case DecisionOutcome::Kind::DecidedMeanwhile:
        ui::ShowMessageDialog(context.owner, outcome.message);
        return DecisionEnd::CloseStale;
    case DecisionOutcome::Kind::Refused:
        break;
    }
    ui::ShowMessageDialog(context.owner, outcome.message);
    return DecisionEnd::Stay;
}

/// Later screens find the new product where the approval leaves it.
void pointProductDataAt(data::TMainData *mainData, const QString &sku)
{
    // Without main data there is nothing to point at the SKU; the approval itself is already
    // stored by then.
    if (!mainData)
        return;
    mainData->dbFullProduct->setParam(QStringLiteral("sku"), sku);
    // dbFullProduct is refreshed only when it is open and has an active parameter. dbPictures only
    // gets the new SKU parameter, with no refresh.
    if (mainData->dbFullProduct->isOpen() && mainData->dbFullProduct->params().contains(QStringLiteral("active")))
        mainData->dbFullProduct->refresh();
    mainData->dbPictures->setParam(QStringLiteral("sku"), sku);
}

} // namespace

DecisionEnd runCommentDecision(const DecisionContext &context, CommentDecision decision)
{
    const CommentDecisionTexts texts = commentDecisionTexts(decision);
    // A blank or whitespace-only comment stops before the question and sends the focus to the
    // comment row.
    if (context.base.comment.trimmed().isEmpty()) {
        ui::ShowMessageDialog(context.owner, texts.emptyComment);
        return DecisionEnd::FocusComment;
    }
    if (!ui::AskYesNo(context.owner, texts.question, 1))
        return DecisionEnd::Stay;
    return afterStoring(context, storeCommentDecision(*context.connection, context.base, decision));
}

DecisionEnd runApproval(const DecisionContext &context, const ApprovalSteps &steps, data::TMainData *mainData)
{
    if (context.regionIds.isEmpty()) {
        ui::ShowMessageDialog(context.owner, noApprovalRegionText());
        return DecisionEnd::Stay;
    }
    // A missing or empty proposal, and a missing, cancelled or blank accepted SKU, all end quietly
    // with Stay and no message.
    const QString proposal = steps.proposeSku ? steps.proposeSku() : QString();
    if (proposal.isEmpty())
        return DecisionEnd::Stay;
    const QString sku = steps.acceptSku ? steps.acceptSku(context.owner, proposal).trimmed() : QString();
    if (sku.isEmpty())
        return DecisionEnd::Stay;

    // The decision buttons are hidden while storing. After a refusal nothing was written, so they
    // come back. After a decided-meanwhile they stay hidden, because the dialog closes.
    if (steps.showDecisionButtons)
        steps.showDecisionButtons(false);
    const DecisionOutcome outcome = approveRequest(*context.connection, context.base, sku, context.values,
                                                   context.regionIds);
    if (!outcome) {
        // Nothing was written: the request can still be decided.
        if (steps.showDecisionButtons && outcome.kind == DecisionOutcome::Kind::Refused)
            steps.showDecisionButtons(true);
        return afterStoring(context, outcome);
    }
    // The product data sets are pointed at the SKU only after the approval was stored.
    pointProductDataAt(mainData, sku);
    ui::ShowMessageDialog(context.owner, productsCreatedText());
    return DecisionEnd::CloseOk;
}

void runExport(QWidget *owner, const RequestValues &values)
{
    const RequestExportResult result = exportRequestWorkbook(owner, values);
    // A cancelled save dialog ends without any message.
    if (result.cancelled)
        return;
    if (!result.error.isEmpty()) {
        ui::ShowMessageDialog(owner, QStringLiteral("%1 could not be created: %2").arg(result.fileName, result.error));
        return;
    }
    ui::ShowMessageDialog(owner, result.fileName + QStringLiteral(" has been created"));
}

} // namespace requests
