#pragma once

#include "requests/RequestValues.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace data {
class Connection;
}

namespace requests {

/// The decisions that need a comment.
enum class CommentDecision { Hold, Deny, Cancel };

/// What a comment decision says and stores.
struct CommentDecisionTexts {
    QString emptyComment;  ///< the message when the comment row is blank
    QString question;
    QString status;        ///< the request status it stores
};
CommentDecisionTexts commentDecisionTexts(CommentDecision decision);

QString noApprovalRegionText();
QString regionNotFoundText();
QString productsCreatedText();
QString skuExistsText();
/// Refusal of an approval whose category was deleted.
QString requestCategoryGoneText();
/// The request was decided or saved elsewhere since the dialog read it.
QString decidedMeanwhileText();

/// The request as its dialog opened it, and what every decision stores.
struct DecisionBase {
    int requestId = 0;
    QString openedStatus;   ///< 'R' or 'H', as read when the dialog opened
    int handlerId = 0;      ///< the deciding user's id
    QString comment;        ///< the "Request comment" row as it stands
    QString readComment;    ///< the comment as stored when the dialog read it (NULL as empty)
    /// A picture loaded with "Upload Picture" since the dialog opened.
    std::optional<QByteArray> uploadedPicture;
};

struct DecisionOutcome {
    enum class Kind {
        Stored,
        DecidedMeanwhile,  ///< nothing stored: the status is no longer the one read
        Refused,           ///< nothing stored: `message` says why
    };
    Kind kind = Kind::Refused;
    QString message;
    explicit operator bool() const { return kind == Kind::Stored; }
};

/// Put on hold, deny or cancel: the status, handler, `mailsend` 0 and the
/// comment, only while the request still has the status and the comment it
/// was opened with.
DecisionOutcome storeCommentDecision(data::Connection &connection, const DecisionBase &base,
                                     CommentDecision decision);

/// Approval under the accepted SKU: a product row, its price and a category
/// link in every region of `regionIds`, with the values as the dialog shows
/// them, then the request 'A' with the SKU. One unit: every region is
/// checked (found, with a category), the request's category found still
/// there and the SKU found still free before anything stays written.
DecisionOutcome approveRequest(data::Connection &connection, const DecisionBase &base, const QString &sku,
                               const RequestValues &values, const QList<int> &regionIds);

} // namespace requests
