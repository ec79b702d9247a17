#pragma once

#include "requests/RequestDecisionLogic.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace data {
class Connection;
class TMainData;
}

namespace requests {

/// What the request dialog does after a button's action.
enum class DecisionEnd {
    Stay,          ///< nothing stored; the dialog stays as it is
    FocusComment,  ///< nothing stored; the comment row gets the focus
    CloseOk,       ///< stored: focus the comment row and close with OK
    CloseStale,    ///< decided elsewhere meanwhile: close, the list is re-read
};

/// The dialog's request as it stands, for one decision.
struct DecisionContext {
    QWidget *owner = nullptr;
    data::Connection *connection = nullptr;
    DecisionBase base;
    RequestValues values;
    QList<int> regionIds;  ///< the checked regions, in list order
};

/// "Put on Hold", "Deny Request", "Cancel Request": the comment check, the
/// question (No first) and the stored decision.
DecisionEnd runCommentDecision(const DecisionContext &context, CommentDecision decision);

/// What approval calls outside this room: the automatic SKU proposal (which
/// stores the counter), the new-SKU dialog (empty when cancelled), and the
/// dialog's decision buttons.
struct ApprovalSteps {
    std::function<QString()> proposeSku;
    std::function<QString(QWidget *owner, const QString &proposal)> acceptSku;
    std::function<void(bool visible)> showDecisionButtons;
};

/// "Approve Request": regions checked, a SKU proposed and accepted, the
/// products created, the shared product data sets pointed at the new SKU.
DecisionEnd runApproval(const DecisionContext &context, const ApprovalSteps &steps, data::TMainData *mainData);

/// "Export Product": the save dialog and the workbook, then the message.
/// The dialog stays open.
void runExport(QWidget *owner, const RequestValues &values);

} // namespace requests
