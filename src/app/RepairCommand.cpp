/*
 * Runs the contact and price repair as one transaction and shows its outcome to the user.
 * repairPricesAndContacts does the work and throws on any data failure, and RepopulateContacts
 * turns that failure, or the count of price rows added, into messages.
 */
#include "app/RepairCommand.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/Prompt.h"

namespace app {

int repairPricesAndContacts(data::TMainData &md)
{
    data::Dataset &prices = *md.dbProductPrice;
    try {
        // The transaction is declared inside the try, so its lifetime ends before the catch block
        // runs.
        data::Transaction unit(*md.MyConnection);
        md.RepopulateContactScript1->execute();
        md.RepopulateContactScript2->execute();
        md.qryPriceless->requery();
        // qryPriceless is requeried after the contact scripts; its row count is the number of
        // price rows appended.
        const int added = md.qryPriceless->rowCount();
        if (!prices.isOpen())
            prices.open();
        for (int row = 0; row < added; ++row) {
            prices.append();
            prices.setValue(QStringLiteral("product_id"), md.qryPriceless->value(row, 0));
            prices.setValue(QStringLiteral("product_price"), 0);
            prices.post();
        }
        // A commit with an unknown or failed outcome is thrown, so it reaches the same catch as
        // any other data error.
        switch (unit.commit()) {
        case data::CommitOutcome::Stored:
            break;
        case data::CommitOutcome::Unknown:
            throw data::DataError(QStringLiteral("RepopulateContacts1"),
                                  QStringLiteral("the connection broke while the repair was being stored; "
                                                 "it may or may not have been stored"));
        case data::CommitOutcome::NotStored:
            throw data::DataError(QStringLiteral("RepopulateContacts1"), QStringLiteral("the repair was not stored"),
                                  md.MyConnection->lastError());
        }
        return added;
    } catch (const data::DataError &) {
        // The rows appended in memory were rolled back on the server.
        if (prices.isOpen()) {
            // A failed refresh is swallowed so that the original error is the one rethrown.
            try {
                prices.refresh();
            } catch (const data::DataError &) {
            }
        }
        throw;
    }
}

void RepopulateContacts(data::TMainData &md)
{
    int added = 0;
    try {
        added = repairPricesAndContacts(md);
    } catch (const data::DataError &e) {
        platform::plainMessage(e.message());
        return;
    }
    // The price count is reported only when it is non-zero; the contacts message is shown in
    // either case.
    if (added != 0)
        platform::plainMessage(QString::number(added) + QStringLiteral(" prijzen toegevoegd...."));
    platform::plainMessage(QStringLiteral("Contacts are repopulated"));
}

} // namespace app
