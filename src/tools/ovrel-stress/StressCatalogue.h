#pragma once

#include "StressCommon.h"

namespace stress {

/// The administration screens under two users: a staff process edits
/// products in the product editor (its own field, and one field that every
/// staff process edits), and assigns, adds and deletes the categories of
/// Belgium, each with a pause between reading and saving as a user has.
class CatalogueStaff
{
public:
    CatalogueStaff(data::Connection &connection, Journal &journal, QRandomGenerator &random, const QString &login);

    /// One save of the product editor.
    void editProduct();
    /// One assignment, or a delete or add of a category.
    void changeCategories();
    /// The stock dialog typed on the article only the staff move: a few
    /// pieces from Depot to Reserve or back, both processes often on the
    /// same reading.
    void typeStock(int userId);

private:
    void assign(const QList<int> &categories);
    void removeCategory(const QList<int> &categories);
    void addCategory(const QList<int> &categories);
    void think();

    data::Connection &m_connection;
    Journal &m_journal;
    QRandomGenerator &m_random;
    QString m_login;
    QString m_ownColumn;  ///< the field only this process edits
    int m_saves = 0;
};

} // namespace stress
