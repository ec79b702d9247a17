#pragma once

#include "data/Connection.h"
#include "support/TestDatabase.h"

namespace testing {

/// Points the program's connection at a test database and opens it.
inline bool connectTo(data::Connection &connection, const TestDatabase &tdb)
{
    data::ConnectionParams params;
    params.socket = TestDatabase::socketPath();
    params.user = TestDatabase::adminUser();
    params.database = tdb.name();
    connection.setParams(params);
    return connection.open();
}

} // namespace testing
