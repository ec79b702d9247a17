/*
 * Drives the two admin grid edits of a stress run through Dataset and UsersLogic. Each edit reads
 * one column of one row, pauses as a user would, writes a new value, and writes one journal entry
 * holding what was read, what was written and how the write ended. nextValue and think share the
 * process's random generator. m_saves makes every written value distinct within a process, so the
 * checks can tell which save left the value now stored.
 */
#include "StressAdmin.h"

#include "admin/UserDetails.h"
#include "admin/UsersLogic.h"
#include "data/ChangedMeanwhile.h"
#include "data/Dataset.h"

namespace stress {

namespace {

/// The shopper whose full name the staff processes edit.
const QString editedLogin = QStringLiteral("shopper1");

} // namespace

AdminStaff::AdminStaff(data::Connection &connection, Journal &journal, QRandomGenerator &random, const QString &login)
    : m_connection(connection)
    , m_journal(journal)
    , m_random(random)
    , m_login(login)
{
}

void AdminStaff::think()
{
    pause(int(m_random.bounded(50, 400)));
}

QString AdminStaff::nextValue(const QString &read, int width)
{
    // A case-only change is chosen only while `read` still has small letters, so it happens at
    // most once per value: "Belgium" may become "BELGIUM", and after that the next call always
    // builds a new value.
    if (read != read.toUpper() && m_random.bounded(100) < 40)
        return read.toUpper();
    // Otherwise the value is the first two letters read, then the login, then the save counter:
    // "Belgium", "staff1" and a first save give "Be staff1 #1", cut to the column's width.
    return QStringLiteral("%1 %2 #%3").arg(read.left(2), m_login).arg(++m_saves).left(width);
}

void AdminStaff::editRegionName()
{
    // The regions grid: the shared dataset's statement, posted on leaving the row.
    data::Dataset regions(&m_connection, QStringLiteral("dbCountry"));
    regions.setSql(QStringLiteral("SELECT * FROM jos_country ORDER BY country_name"));
    regions.setUpdateTable(QStringLiteral("jos_country"));
    QString read;
    try {
        regions.open();
        // A missing Belgium row ends the edit without a journal entry, just as a read error does.
        if (!regions.locate(QStringLiteral("country_id"), Belgium))
            return;
        read = regions.value(QStringLiteral("country_name")).toString();
    } catch (const data::DataError &) {
        return;  // not read: nothing shown, nothing to write
    }
    const QString value = nextValue(read, 25);
    // The pause falls between reading and posting, so the other staff process can post in between
    // and this post meets a changed row.
    think();
    QString status = QStringLiteral("Done");
    QString message;
    try {
        regions.setValue(QStringLiteral("country_name"), value);
        regions.post();
    } catch (const data::DataError &e) {
        message = e.message();
        // A post outside a unit whose reply was lost may have been stored.
        status = message == data::rowChangedText() ? QStringLiteral("ChangedMeanwhile")
                 : message == data::Dataset::rowGoneText() ? QStringLiteral("Refused")
                                                            : QStringLiteral("Unknown");
    }
    // Every edit that got past the read is journaled, refused or not, with the error text when
    // there was one.
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("regionName")},
                     {QStringLiteral("key"), QString::number(Belgium)},
                     {QStringLiteral("read"), read},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("message"), message}});
}

void AdminStaff::editUserName()
{
    // One round trip gives the acting user's own id from the subselect, plus the edited shopper's
    // id and name; no row ends the edit unjournaled.
    auto r = m_connection.run(QStringLiteral("SELECT (SELECT id FROM jos_users WHERE username = :me), id, name "
                                             "FROM jos_users WHERE username = :target"),
                              {{QStringLiteral("me"), m_login}, {QStringLiteral("target"), editedLogin}});
    if (!r.ok || !r.query.next())
        return;
    const int actorId = r.query.value(0).toInt();
    const int targetId = r.query.value(1).toInt();
    const QString read = r.query.value(2).toString();
    const std::optional<admin::UserAccount> actor = admin::loadAccount(m_connection, actorId);
    if (!actor)
        return;
    const QString value = nextValue(read, 255);
    think();
    const admin::UsersLogic logic(m_connection, *actor);
    const admin::ActionResult result =
        admin::changeUserDetail(m_connection, logic, targetId, QStringLiteral("name"), value, QVariant(read));
    // Only the two known texts are told apart here, and any other failure counts as Refused;
    // editRegionName instead counts unknown texts as Unknown.
    const QString status = result.ok ? QStringLiteral("Done")
                           : result.message == admin::userChangedMeanwhileText() ? QStringLiteral("ChangedMeanwhile")
                           : result.message == admin::storingUnknownText()       ? QStringLiteral("Unknown")
                                                                                  : QStringLiteral("Refused");
    m_journal.write({{QStringLiteral("kind"), QStringLiteral("userName")},
                     {QStringLiteral("key"), editedLogin},
                     {QStringLiteral("read"), read},
                     {QStringLiteral("value"), value},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("message"), result.message}});
}

} // namespace stress
