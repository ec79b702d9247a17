#pragma once

#include "StressCommon.h"

namespace stress {

/// Grids that post one column of a row, under two users: the regions grid
/// (Belgium's name) and the users grid (a shopper's full name), each read,
/// a pause as a user has, then written. Now and then the change is one of
/// letter case only, which the other process's stale write must not undo.
class AdminStaff
{
public:
    AdminStaff(data::Connection &connection, Journal &journal, QRandomGenerator &random, const QString &login);

    /// One post of Belgium's name in the regions grid.
    void editRegionName();
    /// One post of a shopper's full name in the users grid.
    void editUserName();

private:
    /// The value to write over `read`: its capitals when it has small
    /// letters and the dice say so (once per value, so that every value
    /// written is one of its own), otherwise a new one.
    QString nextValue(const QString &read, int width);
    void think();

    data::Connection &m_connection;
    Journal &m_journal;
    QRandomGenerator &m_random;
    QString m_login;
    int m_saves = 0;
};

} // namespace stress
