#pragma once

#include "data/Connection.h"
#include "support/TestDatabase.h"

#include <memory>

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

/// A connection of its own to a test database, open; null when it cannot be opened.
inline std::unique_ptr<data::Connection> openConnection(const TestDatabase &tdb)
{
    auto connection = std::make_unique<data::Connection>();
    if (!connectTo(*connection, tdb))
        return nullptr;
    return connection;
}

} // namespace testing
