#pragma once

#include "admin/UserAccount.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace data {
class Connection;
class Dataset;
}

namespace catalogue {

using admin::ActionResult;

/// How the parameters grid edits one row.
enum class ParameterEditor { ReadOnly, Text, List, Calculator, Picture };

/// One choice of a list row: what it shows and the letter it stores.
struct ParameterChoice {
    QString caption;
    QString stored;
};

/// One row of the parameters grid: a column of jos_qel_parameters.
struct ParameterRow {
    QString caption;
    QString column;
    ParameterEditor editor = ParameterEditor::Text;
    QString hint;
    int height = 0;  ///< pixels for picture rows; 0 for a plain row
    QList<ParameterChoice> choices;
};

/// The rows of the parameters grid, top to bottom.
const QList<ParameterRow> &parameterRows();

/// The caption a list row shows for a stored letter; the letter itself when
/// it is none of the row's choices.
QString choiceCaption(const ParameterRow &row, const QVariant &stored);
/// The letter a list row stores for a caption (or for a letter); empty when
/// it is neither.
QString choiceLetter(const ParameterRow &row, const QVariant &value);

QString addCustomerQuestion();
QString customerCreatedText();
/// `country_name` of a new customer.
QString newCustomerName();
/// `klantNaam` of a new customer's parameters row.
QString newCustomerParameterName();
/// `category_description` of a new customer's first category.
QString unspecifiedCategoryDescription();

/// What the customer tab writes besides its grids.
class CustomerLogic
{
public:
    explicit CustomerLogic(data::Connection &connection);

    /// Creates a customer with its first category and its parameters row,
    /// all or nothing; its number is its own id. Value is the new id.
    ActionResult addCustomer();

    /// Makes the parameters row of `regionId` the current one; false (the
    /// current row kept) when the region has none.
    static bool focusParameters(data::Dataset &parameters, int regionId);

private:
    data::Connection &m_connection;
};

} // namespace catalogue
