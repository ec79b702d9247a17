#pragma once

#include <QString>

namespace stress {

struct HostileOptions {
    QString serverDir;
    QString sourceDir;
    int count = 10000;  ///< hostile texts typed in all
    quint64 seed = 1;
    bool keep = false;
};

/// Types generated hostile text into the real widgets, headless, and checks
/// that nothing crashed, no raw SQL error was shown, no row of another
/// region or user was shown and nothing longer than its column was stored.
int runHostile(const HostileOptions &options);

} // namespace stress
