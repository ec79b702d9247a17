#pragma once

#include "requests/RequestValues.h"

#include <QByteArray>
#include <QVariantMap>

namespace requests {

class TdlgProductRequestEdit;

/// The request's values from the form's grid (column names as keys).
RequestValues requestValuesFromGrid(const QVariantMap &grid, const QByteArray &picture);

/// Gives the request form its decision and export actions.
void wireRequestDecisions(TdlgProductRequestEdit &dialog);

} // namespace requests
