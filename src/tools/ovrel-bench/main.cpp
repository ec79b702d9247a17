// The benchmark of the order road: the program's own screens and routines,
// driven headless on a tenant of realistic size, each case interleaved with
// its limit, the same rows or statements through the MariaDB C API alone.
// scripts/bench prepares the server, the tenant and the edition settings.

#include "RawClient.h"

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ProgramSession.h"
#include "catalogue/ProductsFrame.h"
#include "catalogue/ProductsModels.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/MainData.h"
#include "shop/CartLogic.h"
#include "orders/OrderListModels.h"
#include "orders/OrderWriting.h"
#include "orders/OrdersFrame.h"
#include "shop/SelectionDelegate.h"
#include "shop/SelectionModel.h"
#include "shop/ShoppingCartFrame.h"
#include "platform/Prompt.h"
#include "reports/ReportOutput.h"
#include "reports/StockListFrame.h"
#include "reports/StockListModel.h"
#include "reports/Top10Frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// Measuring

double msSince(const QElapsedTimer &t)
{
    // nsecsElapsed keeps sub-millisecond precision that elapsed() would round away: 1,234,567 ns
    // gives 1.234567 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

/// Resident memory of this process in MB.
double residentMb()
{
    // Reads Linux's /proc/self/status. It returns -1 when the file or the VmRSS line is missing, a
    // value num() prints as "-".
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double minOf(QList<double> v)
{
    // Returns -1 for an empty list, which num() shows as "-".
    return v.isEmpty() ? -1 : *std::min_element(v.cbegin(), v.cend());
}

double medianOf(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    // Sorts its own copy, since the list is taken by value. {3,1,2} gives 2; {4,1,3,2} gives
    // (2+3)/2 = 2.5.
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

/// The 1, 5 and 15 minute load averages of the machine.
QString loadText()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // /proc/loadavg starts with the three averages separated by spaces; a missing part becomes an
    // empty string.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return QStringList{QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)),
                       QString::fromLatin1(parts.value(2))}
        .join(QLatin1Char(' '));
}

/// One row of the table. program[i] and raw[i] are one pair, run back to
/// back; the verdict comes from the median of the pairs' ratios.
struct Row {
    QString id;
    QString name;
    QString target;           ///< as read in the table
    double limitRatio = 0;    ///< median pair ratio at most this (0: not a ratio)
    double limitAbsolute = 0; ///< or the program's median at most this (ms or MB)
    QString unit = QStringLiteral("ms");
    QList<double> program;
    QList<double> raw;
    qint64 statements = -1;   ///< the program's own count in the timed runs (median)
    qint64 roundTrips = -1;   ///< commands the server received in the timed runs (median)
    qint64 allowedTrips = -1; ///< round trips the routine may take at most
    int minPairs = 9;         ///< pairs a ratio's verdict stands on
    QString withheld;         ///< shown instead of a verdict the run cannot stand behind
    QString loadBefore;
    QString loadAfter;
    QString note;
    QString error;

    // Pairs only as far as both lists reach. A pair whose raw time is not above zero is dropped,
    // so a row can have fewer ratios than runs and fall under minPairs.
    QList<double> ratios() const
    {
        QList<double> r;
        for (qsizetype i = 0; i < std::min(program.size(), raw.size()); ++i)
            if (raw.at(i) > 0)
                r << program.at(i) / raw.at(i);
        return r;
    }
    // Returns -1 when no pair has a raw time; num() prints that as "-".
    double ratioMedian() const { return ratios().isEmpty() ? -1 : medianOf(ratios()); }
    QString ratioRange() const
    {
        const QList<double> r = ratios();
        if (r.isEmpty())
            return QStringLiteral("-");
        return QString::number(minOf(r), 'f', 2) + QStringLiteral("-")
               + QString::number(*std::max_element(r.cbegin(), r.cend()), 'f', 2);
    }
    // The order decides which text shows. A failure wins over everything, and a row with no target
    // shows "-" even when its verdict is withheld. A withheld text comes next, then too few pairs.
    // Only after that is every set limit tested. A ratio median of 1.30 against 1.25 gives MISSED,
    // and so do 320 round trips against 318 allowed, whatever the ratio.
    QString verdict() const
    {
        if (!error.isEmpty() || program.isEmpty())
            return QStringLiteral("FAILED");
        if (limitRatio <= 0 && limitAbsolute <= 0 && allowedTrips < 0)
            return QStringLiteral("-");
        if (!withheld.isEmpty())
            return withheld;
        if (limitRatio > 0 && ratios().size() < minPairs)
            return QStringLiteral("too few pairs");
        bool met = true;
        if (limitRatio > 0)
            met = ratioMedian() >= 0 && ratioMedian() <= limitRatio;
        if (limitAbsolute > 0)
            met = met && medianOf(program) <= limitAbsolute;
        // A roundTrips of -1 (not measured) never exceeds an allowance.
        if (allowedTrips >= 0 && roundTrips > allowedTrips)
            met = false;
        return met ? QStringLiteral("met") : QStringLiteral("MISSED");
    }
};

Row makeRow(const QString &id, const QString &name, const QString &target)
{
    Row r;
    r.id = id;
    r.name = name;
    r.target = target;
    return r;
}

// A negative value means "not measured" throughout the table and the CSV, and prints as "-".
QString num(double v, int decimals = 2)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

// ---------------------------------------------------------------------------
// Statements as the server received them

struct LogEntry {
    QString command;
    QString argument;
};

/// The statements with their values, in order (queries and executed
/// prepared statements).
QStringList statements(const QList<LogEntry> &log)
{
    // Only Query and Execute entries carry statement text with its values; other command types,
    // such as Prepare, are skipped.
    QStringList out;
    for (const LogEntry &e : log)
        if (e.command == u"Query" || e.command == u"Execute")
            out << e.argument;
    return out;
}

/// A picture statement the log shows with its marks (a re-executed
/// statement may be logged so), filled with the SKUs it read.
QString withSkus(QString sql, QStringList &skus, RawClient &raw)
{
    // Each '?' takes the next SKU, quoted as an SQL literal, and takes it off the caller's list,
    // so successive statements use successive SKUs. Once the list is empty, NULL is written. The
    // search resumes after the inserted value, so a '?' inside a SKU is not replaced. "IN (?,?)"
    // with A1 and B2 becomes "IN ('A1','B2')".
    for (qsizetype at = sql.indexOf(QLatin1Char('?')); at >= 0; at = sql.indexOf(QLatin1Char('?'), at)) {
        const QString value = skus.isEmpty() ? QStringLiteral("NULL") : QString::fromUtf8(raw.quoted(skus.takeFirst()));
        sql.replace(at, 1, value);
        at += value.size();
    }
    return sql;
}

/// The shop's selection as it reads without the category links the program
/// reads with it (to count the tree from its rows): the
/// plain statement a screen of cards needs.
QString plainSelection(QString sql)
{
    // The exact text of the program's category-links column; a statement without it is returned
    // unchanged.
    const QString links = QStringLiteral(", GROUP_CONCAT(x.category_id) AS category_ids");
    if (!sql.contains(links))
        return sql;
    sql.remove(links);
    // 9 is the length of "SELECT p.". Adding DISTINCT takes the place of the GROUP BY removed on
    // the next line.
    sql.replace(sql.indexOf(QLatin1String("SELECT p.")), 9, QStringLiteral("SELECT DISTINCT p."));
    sql.remove(QStringLiteral(" GROUP BY p.product_id"));
    return sql;
}

bool isUnitControl(const QString &sql)
{
    // Compared trimmed and upper-cased, so "commit " and "Commit" both match. Replays drop these
    // statements and run their own transaction or none.
    const QString s = sql.trimmed().toUpper();
    return s == u"START TRANSACTION" || s == u"BEGIN" || s == u"COMMIT" || s == u"ROLLBACK"
           || s.startsWith(QLatin1String("SET AUTOCOMMIT"));
}

bool isRead(const QString &sql)
{
    // Leading spaces and case are ignored; a statement that starts with anything other than SELECT
    // does not count as a read.
    return sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------

struct Settings {
    QString socket;
    QString database;
    QString user;
    QString password;
    QString adminUser;
    QString editions;
    // main overwrites login and loginPassword from options that have these same defaults; the
    // staff and stock logins have no option.
    QString login = QStringLiteral("shopper");
    QString loginPassword = QStringLiteral("demo-shopper1");
    QString csv;
    QString machine;
    QString dump;  ///< folder for the statements each case sent
    QStringList only;  ///< case groups to run (shop, search, cart, order, list, start, products, stock, ranking); empty: all
    /// Staff who see the whole catalogue, for the products tab.
    QString staffLogin = QStringLiteral("shopadmin");
    QString staffPassword = QStringLiteral("demo-shopadmin1");
    /// A user of every region, for the stock list's two views.
    QString stockLogin = QStringLiteral("kesto");
    QString stockPassword = QStringLiteral("demo-kesto1");
    // Pairs per case; main forces 1 when quick is set.
    int repeat = 9;
    int lines = 100;
    bool quick = false;
};

/// The sessions started while it lives log in as another user.
class LoginAs
{
public:
    // Swaps the shop login in the shared settings and keeps the old one. startProgram reads
    // m_s.login, so each session started in this object's scope uses the new login. The destructor
    // puts the old one back, also when a case returns early.
    LoginAs(Settings &s, const QString &login, const QString &password)
        : m_s(s)
        , m_login(s.login)
        , m_password(s.loginPassword)
    {
        s.login = login;
        s.loginPassword = password;
    }
    ~LoginAs()
    {
        m_s.login = m_login;
        m_s.loginPassword = m_password;
    }
    LoginAs(const LoginAs &) = delete;
    LoginAs &operator=(const LoginAs &) = delete;

private:
    Settings &m_s;
    QString m_login;
    QString m_password;
};

/// Watches every paint of a card view: whether a paint drew the cards in
/// view complete (with their pictures), as `complete` says at paint time.
class PaintWatch : public QObject
{
public:
    // Set in setUp to visiblePicturesShown; asked once per paint until a paint counts as complete.
    std::function<bool(orders::TfrmShoppingCart *)> complete;
    bool drawn = false;  ///< a paint since reset() drew them complete

    void reset() { drawn = false; }

protected:
    // Installed on the application, this filter sees every paint. Only paints of a widget whose
    // parent is a SelectionCardView count. Once drawn is true it stays so until reset(), and later
    // paints are not checked. It always returns false, so painting goes on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !complete || drawn || !watched->parent()
            || !qobject_cast<orders::SelectionCardView *>(watched->parent()))
            return false;
        // The view's own tab, also while it is still being opened.
        for (QObject *o = watched->parent(); o; o = o->parent())
            if (auto *frame = qobject_cast<orders::TfrmShoppingCart *>(o)) {
                // The filter runs before the widget paints, so the check sees the model as this
                // paint is about to draw it.
                drawn = complete(frame);
                break;
            }
        return false;
    }
};

/// Server-wide counters of the commands that wait for an answer.
struct Counters {
    qint64 questions = 0;  ///< queries and executions
    qint64 other = 0;      ///< prepares, resets and fetches
};

class Bench
{
public:
    explicit Bench(const Settings &s) : m_s(s) {}

    int run();

private:
    bool setUp();
    bool startProgram();
    /// A new session of the program, logged in, with no cache or prepared
    /// statement of an earlier one: what a user's first action meets.
    bool freshSession();
    QList<LogEntry> capture(const std::function<void()> &work);
    Counters counters();
    /// Round trips since `before`, without the reading of the counters.
    qint64 tripsSince(const Counters &before);
    /// Writes the statements, each read with its time on the raw side.
    void dump(const QString &name, const QList<LogEntry> &log);
    void closeTabs();
    bool emptyCart();
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    QList<int> visibleRows(orders::TfrmShoppingCart *frame) const;
    bool visiblePicturesShown(orders::TfrmShoppingCart *frame) const;
    /// The cards in view drawn with their pictures and the category tree
    /// built: the shop tab is free for the next action.
    bool shopFree(orders::TfrmShoppingCart *frame) const;
    /// Opens the shop tab and waits until it is free; null when it was not.
    orders::TfrmShoppingCart *openShop();
    /// The visible cards' pictures that this session read from the server.
    int picturesRead(orders::TfrmShoppingCart *frame, const QSet<QString> &before) const;
    QSet<QString> cachedPictures(orders::TfrmShoppingCart *frame) const;
    /// Runs statements on the raw side; their time, -1 on failure.
    double replay(const QStringList &sql, Row &row);
    bool fillCart();
    QString fail(Row &row, const QString &why);
    int pairs() const;

    void caseShop(Row &open, Row &reopen, Row &picture, Row &memory);
    void caseSearch(Row &row);
    void caseCartCheck(Row &row);
    void caseOrderWriting(Row &row);
    void caseOrderList(Row &open, Row &filter, Row &memory);
    void caseStart(Row &row, Row &window);
    void caseProducts(Row &open, Row &search, Row &memory);
    void caseStockList(Row &plain, Row &pivot, Row &xlsx);
    void caseRanking(Row &row);

    void print(const QList<Row> &rows);
    bool writeCsv(const QList<Row> &rows);

    Settings m_s;
    // Kept so caseStart can open new raw connections exactly like m_raw.
    RawClient::Options m_rawOptions;
    // The limit side: same socket, user, compression and found-rows flag as the program's
    // connection.
    RawClient m_raw;
    // Reads the server's log and counters and fills or empties the cart. Its statements never
    // enter a case's captured log, because capture keeps only the program's thread.
    RawClient m_admin;
    std::unique_ptr<app::ProgramSession> m_session;
    // These three point into m_session and are cleared before it is destroyed.
    app::TMainForm *m_form = nullptr;
    data::TMainData *m_md = nullptr;
    data::Connection *m_conn = nullptr;
    int m_userId = 0;
    QString m_role;
    int m_region = 0;
    // The server connection id of the current session; each startProgram sets it anew, and capture
    // filters the log by it.
    QString m_programThread;
    // The selection table is made on m_raw, which outlives every session, so it is made only once.
    bool m_rawSelection = false;
    PaintWatch m_paints;
    QString m_loadStart;
    QList<QStringList> m_cartProducts;  // sku, name, price
};

// Records the error, which makes the verdict FAILED and replaces the note in the table, and tells
// stderr. It returns the text for callers that pass it on.
QString Bench::fail(Row &row, const QString &why)
{
    row.error = why;
    std::fprintf(stderr, "ovrel-bench: %s: %s\n", qPrintable(row.name), qPrintable(why));
    return why;
}

// Pumps events at most 5 ms at a time until done() holds or timeoutMs passes. done() is checked
// before each pass, so a condition already true returns at once without processing events.
bool Bench::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // The program's paints, timers and replies advance only here, since the bench runs them on
        // this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool Bench::setUp()
{
    // The raw connection opens first, then the admin one, and only then the program.
    RawClient::Options o;
    o.socket = m_s.socket;
    o.user = m_s.user;
    o.password = m_s.password;
    o.database = m_s.database;
    // The same link as the program's: compressed, counting matched rows.
    o.compress = true;
    o.foundRows = true;
    m_rawOptions = o;
    if (!m_raw.connect(o)) {
        std::fprintf(stderr, "ovrel-bench: raw connection: %s\n", qPrintable(m_raw.error()));
        return false;
    }
    // The admin user logs in through the socket without a password and without compression.
    RawClient::Options a;
    a.socket = m_s.socket;
    a.user = m_s.adminUser;
    a.database = m_s.database;
    if (!m_admin.connect(a)) {
        std::fprintf(stderr, "ovrel-bench: admin connection: %s\n", qPrintable(m_admin.error()));
        return false;
    }
    // Every paint of a card view, wherever it happens.
    m_paints.complete = [this](orders::TfrmShoppingCart *frame) { return visiblePicturesShown(frame); };
    // Installed before startProgram, so paints of the first session are watched too.
    qApp->installEventFilter(&m_paints);
    return startProgram();
}

bool Bench::startProgram()
{
    // Every question is answered with its default; nothing waits for a person.
    platform::setAnswerer([](const platform::Prompt &p) {
        std::fprintf(stderr, "ovrel-bench: prompt (%s): %s\n", qPrintable(p.kind), qPrintable(p.text));
        return p.defaultChoice;
    });
    // A program asking to end stops the whole process with code 3, apart from run's 0, 1 and 2.
    // _Exit runs no destructors.
    platform::setExitHandler([](int code) {
        std::fprintf(stderr, "ovrel-bench: the program asked to end (%d)\n", code);
        std::_Exit(3);
    });
    // A person at the login form, as the program shows it.
    QTimer person;
    // Each 20 ms tick fills the first visible splash form and clicks Login. It skips a form whose
    // Login is disabled or whose outcome label shows text, so a login in progress or a shown
    // failure is not clicked again. The timer fires only while the session's start processes
    // events.
    QObject::connect(&person, &QTimer::timeout, &person, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != u"SplashForm" || !w->isVisible())
                continue;
            auto *user = w->findChild<QLineEdit *>(QStringLiteral("UserNameEdit"));
            auto *pass = w->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"));
            auto *login = w->findChild<QAbstractButton *>(QStringLiteral("btnLogin"));
            auto *outcome = w->findChild<QLabel *>(QStringLiteral("lblContinue"));
            if (!user || !pass || !login || !outcome || !login->isEnabled() || !outcome->text().isEmpty())
                return;
            user->setText(m_s.login);
            pass->setText(m_s.loginPassword);
            QTest::mouseClick(login, Qt::LeftButton);
            return;
        }
    });
    person.start(20);
    // The program binary is expected beside the bench and is passed as the session's first
    // argument, as argv[0].
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ovrelshop"));
    // The person timer is stopped as soon as construction returns, whether or not the login
    // succeeded.
    m_session = std::make_unique<app::ProgramSession>(QStringList{program, QStringLiteral("NOUPDATE")}, m_s.editions);
    person.stop();
    m_form = &m_session->MainForm();
    m_md = &m_session->MainData();
    m_conn = m_md->MyConnection;
    // An aborted login or a closed connection makes setUp fail, and run returns 2.
    if (m_form->isAborted() || !m_conn->isOpen()) {
        std::fprintf(stderr, "ovrel-bench: the program did not log in\n");
        return false;
    }
    // A fixed window size keeps the number of visible cards the same from run to run.
    m_form->resize(1366, 900);
    m_form->show();
    QCoreApplication::processEvents();
    m_userId = m_md->qryUsers->value(QStringLiteral("id")).toInt();
    m_role = m_md->qryUsers->value(QStringLiteral("function")).toString();
    m_region = m_form->Region();
    // CONNECTION_ID() is the thread_id the general log records, which is what lets capture keep
    // only this session's statements.
    data::StatementResult id = m_conn->run(QStringLiteral("SELECT CONNECTION_ID()"));
    if (!id || !id.query.next())
        return false;
    m_programThread = id.query.value(0).toString();

    // The raw side's own copy of the picked quantities, made as at login.
    if (!m_rawSelection) {
        // The program's selection statements join userselection. These three commands create, fill
        // and zero it on m_raw, so the replays find it. A failure stops setUp.
        for (data::Command *c : {m_md->MYSQLCreateSelection, m_md->MYSQLFillSelection, m_md->MySQLZeroSelection})
            if (m_raw.exec(c->sql()) < 0) {
                std::fprintf(stderr, "ovrel-bench: userselection: %s\n", qPrintable(m_raw.error()));
                return false;
            }
        m_rawSelection = true;
    }
    return true;
}

bool Bench::freshSession()
{
    // Tabs are closed and the raw pointers cleared before the session is destroyed; then deferred
    // deletes are flushed, so deleteLater'd objects of the old session go now.
    if (m_session) {
        closeTabs();
        m_form = nullptr;
        m_md = nullptr;
        m_conn = nullptr;
        m_session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The decoded card images are kept in a static cache that outlives sessions. It is cleared so
    // a fresh session reads and decodes its pictures again.
    orders::SelectionModel::forgetCardImages();
    return startProgram();
}

int Bench::pairs() const
{
    return m_s.repeat;
}

Counters Bench::counters()
{
    Counters c;
    // Questions counts queries and executions. The three Com_stmt counters are summed as other
    // commands that wait for an answer; the name match ignores case.
    for (const QStringList &r : m_admin.rows(QStringLiteral(
             "SHOW GLOBAL STATUS WHERE Variable_name IN ('Questions', 'Com_stmt_prepare', 'Com_stmt_reset', "
             "'Com_stmt_fetch')"))) {
        if (r.value(0).compare(QLatin1String("Questions"), Qt::CaseInsensitive) == 0)
            c.questions = r.value(1).toLongLong();
        else
            c.other += r.value(1).toLongLong();
    }
    return c;
}

// Before 100 questions and 10 others, after 107 and 12: 107 - 100 - 1 + 12 - 10 = 8 round trips.
qint64 Bench::tripsSince(const Counters &before)
{
    const Counters after = counters();
    // The reading of the counters is a question itself.
    return after.questions - before.questions - 1 + after.other - before.other;
}

double Bench::replay(const QStringList &sql, Row &row)
{
    // One span for the whole list, including the client reading every row of each result.
    QElapsedTimer r;
    r.start();
    for (const QString &statement : sql)
        if (m_raw.exec(statement) < 0) {
            fail(row, m_raw.error());
            return -1;
        }
    return msSince(r);
}

bool Bench::emptyCart()
{
    // Goes through the admin connection, by the user id of the current session.
    return m_admin.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = %1").arg(m_userId)) >= 0;
}

bool Bench::shopFree(orders::TfrmShoppingCart *frame) const
{
    // Free means a complete paint was seen since the last reset, the category tree is shown, and
    // the visible cards are still complete now.
    return m_paints.drawn && !frame->CategoryView->isHidden() && visiblePicturesShown(frame);
}

orders::TfrmShoppingCart *Bench::openShop()
{
    // Reset before opening, so a complete paint of an earlier tab cannot count for this one.
    m_paints.reset();
    m_form->openScreen(QStringLiteral("Createnew1"));
    auto *frame = qobject_cast<orders::TfrmShoppingCart *>(m_form->activeFrame());
    if (!frame)
        return nullptr;
    // Gives up after 60 s and returns null, as for a tab that did not open.
    return waitFor([&] { return shopFree(frame); }, 60000) ? frame : nullptr;
}

QSet<QString> Bench::cachedPictures(orders::TfrmShoppingCart *frame) const
{
    QSet<QString> skus;
    // Only cards in view are checked, against the current session's picture store.
    for (int r : visibleRows(frame)) {
        const QString sku = frame->selectionModel()->index(r).data(orders::SelectionModel::SkuRole).toString();
        if (m_md->pictures().isCached(sku))
            skus.insert(sku);
    }
    return skus;
}

int Bench::picturesRead(orders::TfrmShoppingCart *frame, const QSet<QString> &before) const
{
    // Pictures cached now but not in before. With an empty before, every visible cached picture
    // counts.
    return int((cachedPictures(frame) - before).size());
}

QList<LogEntry> Bench::capture(const std::function<void()> &work)
{
    // The log is written to a table so it can be read back with SELECT, and is truncated so only
    // the work's statements remain. general_log is global: every connection is logged and filtered
    // by thread when read.
    m_admin.exec(QByteArrayLiteral("SET GLOBAL log_output = 'TABLE'"));
    m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
    m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 1"));
    work();
    m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 0"));
    QList<LogEntry> log;
    // Keeps the program's thread only, so the admin's and the raw side's statements are left out.
    for (const QStringList &r : m_admin.rows(QStringLiteral("SELECT command_type, CONVERT(argument USING utf8mb4) "
                                                            "FROM mysql.general_log WHERE thread_id = ")
                                             + m_programThread))
        log << LogEntry{r.value(0), r.value(1)};
    // Truncated after reading, so the table does not grow between cases.
    m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
    return log;
}

void Bench::dump(const QString &name, const QList<LogEntry> &log)
{
    // Nothing is written unless --dump names a folder.
    if (m_s.dump.isEmpty())
        return;
    QDir().mkpath(m_s.dump);
    QFile f(QDir(m_s.dump).filePath(name + QStringLiteral(".log")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&f);
    for (const LogEntry &e : log) {
        QString ms;
        // Each read is run again on m_raw and timed; this sends it to the server once more before
        // the timed pairs. Writes are only listed, never re-run.
        if ((e.command == u"Execute" || e.command == u"Query") && isRead(e.argument)) {
            QElapsedTimer t;
            t.start();
            if (m_raw.exec(e.argument) >= 0)
                ms = num(msSince(t), 3);
        }
        // One line per entry: command, milliseconds (empty for non-reads or a failed run), and the
        // statement on one line, cut to 2000 characters.
        out << e.command << '\t' << ms << '\t'
            << QString(e.argument).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(2000) << '\n';
    }
}

void Bench::closeTabs()
{
    if (!m_form)
        return;
    // Stops as soon as a call leaves the tab count unchanged, so a tab that stays open cannot loop
    // forever.
    while (m_form->tabCount() > 0) {
        const int before = m_form->tabCount();
        m_form->Fk5Execute();
        if (m_form->tabCount() == before)
            break;
    }
    // Deferred deletes are flushed so closed frames are gone before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QList<int> Bench::visibleRows(orders::TfrmShoppingCart *frame) const
{
    QList<int> rows;
    QListView *view = frame->SelectionView;
    const QRect area = view->viewport()->rect();
    // The point lies just inside the viewport's top-left corner. From that card on, rows are taken
    // in model order until one's rectangle leaves the viewport, which assumes cards are laid out
    // in row order.
    const QModelIndex first = view->indexAt(area.topLeft() + QPoint(2, 2));
    if (!first.isValid())
        return rows;
    for (int r = first.row(); r < view->model()->rowCount(); ++r) {
        const QRect rect = view->visualRect(view->model()->index(r, 0));
        if (!rect.intersects(area))
            break;
        rows << r;
    }
    return rows;
}

bool Bench::visiblePicturesShown(orders::TfrmShoppingCart *frame) const
{
    orders::SelectionModel *model = frame->selectionModel();
    // An empty model has nothing to draw and counts as shown, as after a search with no result.
    if (model->rowCount() == 0)
        return true;
    const QList<int> rows = visibleRows(frame);
    // Rows exist but none is placed in view yet: not laid out, so not shown.
    if (rows.isEmpty())
        return false;
    for (int r : rows)
        if (!model->index(r).data(orders::SelectionModel::HasPictureRole).toBool())
            return false;
    // Besides every visible card having its picture, no picture request may still be pending.
    return model->pendingPictures() == 0;
}

bool Bench::fillCart()
{
    // Read once by the admin connection and kept for every later fill. The products are published
    // and active, with at least 50 in stock, one row per SKU in SKU order, up to the line count.
    // With fewer than that, the first fill fails.
    if (m_cartProducts.isEmpty()) {
        // Products that stay in stock through every run.
        m_cartProducts = m_admin.rows(
            QStringLiteral("SELECT p.product_sku, p.product_name, COALESCE(pp.product_price, 0) FROM jos_vm_product p "
                           "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                           "WHERE p.country_id = %1 AND p.product_publish = 'Y' AND p.active = 1 "
                           "AND p.product_in_stock >= 50 GROUP BY p.product_sku ORDER BY p.product_sku LIMIT %2")
                .arg(m_region)
                .arg(m_s.lines));
        if (m_cartProducts.size() < m_s.lines)
            return false;
    }
    if (m_admin.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = %1").arg(m_userId)) < 0)
        return false;
    // One multi-row INSERT with quantity 1, item price equal to line price, and the name cut to
    // 255 characters.
    QByteArray sql = "INSERT INTO jos_qel_shoppingcart (user_id, sku, description, quantity, item_price, line_price) VALUES ";
    for (int i = 0; i < m_cartProducts.size(); ++i) {
        const QStringList &p = m_cartProducts.at(i);
        sql += (i ? "," : "") + QStringLiteral("(%1,").arg(m_userId).toUtf8() + m_admin.quoted(p.at(0)) + ','
               + m_admin.quoted(p.at(1).left(255)) + ",1," + p.at(2).toUtf8() + ',' + p.at(2).toUtf8() + ')';
    }
    // exec returns the affected rows, which equal the line count only when every line went in: 100
    // lines give 100.
    return m_admin.exec(sql) == m_cartProducts.size();
}

// ---- 1, 1r, 1b, 7a: the shop tab ------------------------------------------------

void Bench::caseShop(Row &open, Row &reopen, Row &picture, Row &memory)
{
    // The load is read before the case so the table can show what the machine did around it.
    open.loadBefore = loadText();
    // The tab opens on an empty cart, whatever an earlier run left in it
    // (the cart case leaves its 100 lines when run on its own).
    if (!freshSession() || !emptyCart()) {
        fail(open, QStringLiteral("no fresh session with an empty cart"));
        return;
    }
    // Once under the server's log, in a session of its own: the statements
    // the screen needs, replayed as its limit.
    orders::TfrmShoppingCart *frame = nullptr;
    // The first open runs under the server's log, and its statements become the limit for every
    // pair.
    const QList<LogEntry> log = capture([&] { frame = openShop(); });
    if (!frame) {
        fail(open, QStringLiteral("the shop tab did not show its cards"));
        return;
    }
    // The pictures this open read. Set order is arbitrary, so the SKUs fill the marks in no set
    // order, but the same pictures are read.
    QStringList readSkus = QStringList(cachedPictures(frame).values());
    dump(QStringLiteral("1-open-shop"), log);
    QString selection;
    QString counts;
    QStringList pictures;
    // Writes are skipped. The first read joining userselection is the selection, each pictures
    // read is kept with its marks filled, and a grouped read of the category links is the counts.
    for (const QString &sql : statements(log)) {
        if (!isRead(sql))
            continue;
        if (selection.isEmpty() && sql.contains(QLatin1String("JOIN userselection")))
            selection = sql;
        else if (sql.contains(QLatin1String("jos_qel_pictures")))
            pictures << withSkus(sql, readSkus, m_admin);
        else if (sql.contains(QLatin1String("jos_vm_product_category_xref")) && sql.contains(QLatin1String("GROUP BY")))
            counts = sql;
    }
    // Whether the tab shows only products in stock, read from the switch button's text.
    const bool onlyInStock = frame->btnSwitchOutOfStockView->text() == orders::TfrmShoppingCart::showWithoutStockText();
    if (counts.isEmpty())  // counted from the rows the tab holds: the statement is still what the tree needs
        counts = orders::ShopLogic::categoryCountSql(onlyInStock).replace(QStringLiteral(":region"),
                                                                           QString::number(m_region));
    const int visible = int(visibleRows(frame).size());
    if (selection.isEmpty()) {
        fail(open, QStringLiteral("no selection query was seen"));
        return;
    }
    // The limit is run back to back on m_raw: plain selection, category counts, then the pictures.
    const QStringList limit = QStringList{plainSelection(selection), counts} + pictures;

    // 1b: a visible card's picture decoded at the card's size.
    QList<QByteArray> bytes;
    {
        QStringList skus;
        for (int r : visibleRows(frame))
            skus << frame->selectionModel()->index(r).data(orders::SelectionModel::SkuRole).toString();
        const QHash<QString, QByteArray> read = m_md->pictures().fetchMany(skus);
        for (const QByteArray &b : read)
            if (!b.isEmpty())
                bytes << b;
    }

    qint64 rows = 0;
    QList<double> statementsRun, trips, reads, reopenStatements, reopenTrips;
    for (int i = 0; i < pairs(); ++i) {
        if (!freshSession()) {
            fail(open, QStringLiteral("no fresh session"));
            return;
        }
        // Counts and server counters are read before the clock starts, so their cost is not timed.
        const qint64 before = m_conn->statementCount();
        const Counters server = counters();
        QElapsedTimer t;
        t.start();
        frame = openShop();
        const double ms = msSince(t);
        if (!frame) {
            fail(open, QStringLiteral("the shop tab did not show its cards"));
            return;
        }
        // Round trips cover everything the program sent while the tab opened.
        trips << double(tripsSince(server));
        statementsRun << double(m_conn->statementCount() - before);
        // In a fresh session each visible cached picture was read by this open.
        reads << double(picturesRead(frame, {}));
        rows = frame->selectionModel()->rowCount();
        // Resident memory right after the open and before the replay: row 7a.
        memory.program << residentMb();
        // The raw run follows the program run at once, making one pair.
        const double raw = replay(limit, open);
        if (raw < 0)
            return;
        open.program << ms;
        open.raw << raw;

        // Opened again in the same session.
        closeTabs();
        const qint64 again = m_conn->statementCount();
        const Counters serverAgain = counters();
        t.start();
        frame = openShop();
        const double reopenMs = msSince(t);
        reopenTrips << double(tripsSince(serverAgain));
        if (!frame) {
            fail(reopen, QStringLiteral("the shop tab did not show its cards again"));
            return;
        }
        reopenStatements << double(m_conn->statementCount() - again);
        const double rawAgain = replay(limit, reopen);
        if (rawAgain < 0)
            return;
        reopen.program << reopenMs;
        reopen.raw << rawAgain;

        // Each picture is decoded once per pair: 12 visible pictures give 12 times per pair, 108
        // over 9 pairs, with their median held to 1 ms.
        for (const QByteArray &b : std::as_const(bytes)) {
            QElapsedTimer d;
            d.start();
            const QImage image = orders::SelectionModel::decodeCardImage(b);
            const double decodeMs = msSince(d);
            if (image.isNull()) {
                fail(picture, QStringLiteral("a picture could not be decoded"));
                return;
            }
            picture.program << decodeMs;
        }
        closeTabs();
    }
    // Each count is the median over the pairs.
    open.statements = qint64(medianOf(statementsRun));
    open.roundTrips = qint64(medianOf(trips));
    reopen.statements = qint64(medianOf(reopenStatements));
    reopen.roundTrips = qint64(medianOf(reopenTrips));
    reopen.loadBefore = open.loadBefore;
    open.note = QStringLiteral("fresh session each run, to the cards in view drawn with their pictures and the category "
                               "tree built; %1 cards, %2 visible, %3 pictures read; limit: the selection, the "
                               "category counts and %4 picture statements, the selection without the category links")
                    .arg(rows)
                    .arg(visible)
                    .arg(medianOf(reads))
                    .arg(pictures.size());
    reopen.note = QStringLiteral("the tab closed and opened again in the same session (pictures cached); same limit");
    // The average size in whole KB: the sum of bytes over the count, divided by 1024.
    picture.note = QStringLiteral("one visible card's JPEG (%1 KB on average) decoded at the card's size")
                       .arg(bytes.isEmpty() ? 0 : std::accumulate(bytes.cbegin(), bytes.cend(), qsizetype(0),
                                                                  [](qsizetype a, const QByteArray &b) { return a + b.size(); })
                                                      / bytes.size() / 1024);
    memory.note = QStringLiteral("resident after the shop tab with %1 cards").arg(rows);
    open.loadAfter = reopen.loadAfter = loadText();
}

// ---- 2: the two-word search ---------------------------------------------------

void Bench::caseSearch(Row &row)
{
    row.loadBefore = loadText();
    // Two words of a product name in the middle of the region's range.
    QString words;
    // The 51st product name in SKU order that has a space, in the region. Its first and last words
    // are taken: "Red Cotton Towel" gives "Red Towel".
    const QList<QStringList> names = m_admin.rows(
        QStringLiteral("SELECT product_name FROM jos_vm_product WHERE country_id = %1 AND product_publish = 'Y' "
                       "AND product_name LIKE '%% %%' ORDER BY product_sku LIMIT 1 OFFSET 50")
            .arg(m_region));
    if (!names.isEmpty()) {
        const QStringList parts = names.first().first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words = parts.value(0) + QLatin1Char(' ') + parts.value(parts.size() - 1);
    }
    // A fixed pair of words is used when no such name exists.
    if (words.trimmed().isEmpty())
        words = QStringLiteral("OV1 OV1");
    // A fresh session with the shop tab open and free; the words typed and
    // the debounce over: the timed part is what follows.
    orders::TfrmShoppingCart *frame = nullptr;
    // Each preparation starts a fresh session with an empty cart and opens the shop. It types the
    // words, stops the debounce timer so the search does not start by itself, and waits its
    // interval while events run. Paints are reset last, so only paints after the search count.
    auto prepare = [&]() -> bool {
        if (!freshSession() || !emptyCart())
            return false;
        frame = openShop();
        if (!frame)
            return false;
        frame->SearchEdit->setText(words);
        frame->TimerSlowSearch->stop();
        // The debounce, with the search held for the clock: what the opening
        // and the typing left to draw (the category tree, the typed words)
        // is drawn while it runs, as in a user's hands.
        QElapsedTimer debounce;
        debounce.start();
        const int interval = frame->TimerSlowSearch->interval();
        // The wait ends once the interval has passed; the extra second only bounds it.
        waitFor([&] { return debounce.elapsed() >= interval; }, interval + 1000);
        m_paints.reset();
        return true;
    };
    // Calls the timer's slot directly, as the debounce would at its end, then waits up to 60 s for
    // a complete paint with the pictures shown.
    auto search = [&]() -> bool {
        frame->TimerSlowSearchTimer();  // the end of the debounce
        return waitFor([&] { return m_paints.drawn && visiblePicturesShown(frame); }, 60000);
    };
    if (!prepare()) {
        fail(row, QStringLiteral("no shop tab in a fresh session"));
        return;
    }
    bool ok = false;
    // The pictures cached before the search are kept, so readSkus holds only those the search
    // read.
    const QSet<QString> cachedBefore = cachedPictures(frame);
    const QList<LogEntry> log = capture([&] { ok = search(); });
    QStringList readSkus = ok ? QStringList((cachedPictures(frame) - cachedBefore).values()) : QStringList();
    dump(QStringLiteral("2-search"), log);
    QString filtered;
    QStringList pictures;
    for (const QString &sql : statements(log)) {
        if (!isRead(sql))
            continue;
        // The search statement is a read with LIKE that joins userselection; the last such read is
        // kept.
        if (sql.contains(QLatin1String("LIKE")) && sql.contains(QLatin1String("JOIN userselection")))
            filtered = sql;
        else if (sql.contains(QLatin1String("jos_qel_pictures")))
            pictures << withSkus(sql, readSkus, m_admin);
    }
    // Fails when the search never drew or no search statement was logged.
    if (!ok || filtered.isEmpty()) {
        fail(row, QStringLiteral("no search statement was seen"));
        return;
    }
    const QStringList limit = QStringList{plainSelection(filtered)} + pictures;
    qint64 found = 0;
    QList<double> statementsRun, trips, reads;
    for (int i = 0; i < pairs(); ++i) {
        if (!prepare()) {
            fail(row, QStringLiteral("no shop tab in a fresh session"));
            return;
        }
        const QSet<QString> cached = cachedPictures(frame);
        const qint64 before = m_conn->statementCount();
        const Counters server = counters();
        QElapsedTimer t;
        t.start();
        if (!search()) {
            fail(row, QStringLiteral("the result cards were not drawn"));
            return;
        }
        const double ms = msSince(t);
        trips << double(tripsSince(server));
        statementsRun << double(m_conn->statementCount() - before);
        // Counts only the pictures this search read.
        reads << double(picturesRead(frame, cached));
        found = frame->selectionModel()->rowCount();
        const double raw = replay(limit, row);
        if (raw < 0)
            return;
        row.program << ms;
        row.raw << raw;
    }
    closeTabs();
    row.statements = qint64(medianOf(statementsRun));
    row.roundTrips = qint64(medianOf(trips));
    row.note = QStringLiteral("fresh session with the shop tab open; from the end of the debounce to the visible result "
                              "cards drawn with their pictures; \"%1\": %2 cards, %3 pictures read; limit: the search "
                              "without the category links and %4 picture statements")
                   .arg(words)
                   .arg(found)
                   .arg(medianOf(reads))
                   .arg(pictures.size());
    row.loadAfter = loadText();
}

// ---- 3: the cart check ----------------------------------------------------------

void Bench::caseCartCheck(Row &row)
{
    row.loadBefore = loadText();
    if (!freshSession()) {
        fail(row, QStringLiteral("no fresh session"));
        return;
    }
    if (!fillCart()) {
        fail(row, QStringLiteral("not enough products in stock for a %1-line cart").arg(m_s.lines));
        return;
    }
    // Builds the cart logic on the program's connection and answers any shortage with
    // CancelStockAnswer. The check passes when it is done and the cart is not empty.
    auto check = [&]() -> bool {
        orders::CartLogic logic(*m_conn, m_userId, m_role);
        const orders::CartCheck c =
            logic.checkShoppingCart(m_region, [](const QList<orders::ShortLine> &) { return orders::CancelStockAnswer; });
        return c.outcome.done() && !c.cartEmpty;
    };
    bool ok = false;
    const QList<LogEntry> log = capture([&] { ok = check(); });
    if (!ok) {
        fail(row, QStringLiteral("the cart check did not pass"));
        return;
    }
    dump(QStringLiteral("3-cart-check"), log);
    QStringList reads;
    // Everything but transaction control is replayed, writes included, with no transaction around
    // it.
    for (const QString &sql : statements(log))
        if (!isUnitControl(sql))
            reads << sql;
    QList<double> statementsRun, trips;
    for (int i = 0; i < pairs(); ++i) {
        // Each pair runs in a fresh session, so the check meets a user's first action.
        if (!freshSession()) {
            fail(row, QStringLiteral("no fresh session"));
            return;
        }
        const qint64 before = m_conn->statementCount();
        const Counters server = counters();
        QElapsedTimer t;
        t.start();
        if (!check()) {
            fail(row, QStringLiteral("the cart check did not pass"));
            return;
        }
        const double ms = msSince(t);
        trips << double(tripsSince(server));
        statementsRun << double(m_conn->statementCount() - before);
        const double raw = replay(reads, row);
        if (raw < 0)
            return;
        row.program << ms;
        row.raw << raw;
    }
    row.statements = qint64(medianOf(statementsRun));
    row.roundTrips = qint64(medianOf(trips));
    row.note = QStringLiteral("fresh session each run; %1 lines, %2 statements replayed").arg(m_s.lines).arg(reads.size());
    row.loadAfter = loadText();
}

// ---- 4: writing an order ----------------------------------------------------------

void Bench::caseOrderWriting(Row &row)
{
    row.loadBefore = loadText();
    if (!freshSession()) {
        fail(row, QStringLiteral("no fresh session"));
        return;
    }
    // The region's first shipping address by id whose extra_field_5 is not 'Y' (NULL counts as
    // 'N').
    const QString address = m_admin.scalar(
        QStringLiteral("SELECT user_info_id FROM jos_vm_user_info WHERE address_type = 'ST' AND country_id = %1 "
                       "AND COALESCE(extra_field_5, 'N') <> 'Y' ORDER BY user_info_id LIMIT 1")
            .arg(m_region));
    if (address.isEmpty()) {
        fail(row, QStringLiteral("no delivery address in the region"));
        return;
    }
    orders::OrderRequest request;
    request.userId = m_userId;
    request.role = m_role;
    request.region = m_region;
    request.shopRegion = m_region;
    request.userInfoId = address;
    // Ship date is today at midnight; the reference check is turned off.
    request.shipDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    request.checkReference = false;
    request.customerNote = QStringLiteral("Benchmark order");
    request.deliveryLines = {QStringLiteral("Dock 2"), QString(), QString()};
    // Writes through the program's connection; returns empty text when the order was written, else
    // the reason.
    auto write = [&]() -> QString {
        orders::OrderWriting writing(*m_conn);
        const orders::ShipOutcome out = writing.DoShip(request);
        return out.result == orders::ShipResult::Written ? QString() : QStringLiteral("not written: ") + out.message;
    };
    if (!fillCart()) {
        fail(row, QStringLiteral("not enough products in stock for a %1-line order").arg(m_s.lines));
        return;
    }
    QString error;
    const QList<LogEntry> log = capture([&] { error = write(); });
    if (!error.isEmpty()) {
        fail(row, error);
        return;
    }
    dump(QStringLiteral("4-order-writing"), log);
    // What the writing may take: re-reads of the orders (2) and the
    // products (1), n stock changes, the header's insert, read-back, key
    // and fill with its re-read (5), per line a product re-read and the
    // line (2n), the total, history, two addresses with the sender's read,
    // the status (6), the cart's delete and two re-reads (3).
    row.allowedTrips = 3 * qint64(m_s.lines) + 18;
    QStringList replay;
    // The replay comes from the first write without its transaction control, since the raw side
    // wraps its own.
    for (const QString &sql : statements(log))
        if (!isUnitControl(sql))
            replay << sql;

    QList<double> statementsRun, trips;
    for (int i = 0; i < pairs(); ++i) {
        // The cart is refilled by the admin before each write, and the fresh session starts after
        // the fill.
        if (!fillCart() || !freshSession()) {
            fail(row, QStringLiteral("the cart could not be filled"));
            return;
        }
        const qint64 before = m_conn->statementCount();
        const Counters server = counters();
        QElapsedTimer t;
        t.start();
        error = write();
        const double ms = msSince(t);
        trips << double(tripsSince(server));
        statementsRun << double(m_conn->statementCount() - before);
        if (!error.isEmpty()) {
            fail(row, error);
            return;
        }

        // Refilled again, so the raw replay runs on a cart as full as the program's was.
        if (!fillCart()) {
            fail(row, QStringLiteral("the cart could not be filled"));
            return;
        }
        QElapsedTimer r;
        r.start();
        // One transaction. After the first failure ok is false and the remaining statements are
        // skipped; then the work is rolled back and the row fails.
        bool ok = m_raw.exec(QByteArrayLiteral("START TRANSACTION")) >= 0;
        for (const QString &sql : replay)
            ok = ok && m_raw.exec(sql) >= 0;
        ok = ok && m_raw.exec(QByteArrayLiteral("COMMIT")) >= 0;
        const double raw = msSince(r);
        if (!ok) {
            m_raw.exec(QByteArrayLiteral("ROLLBACK"));
            fail(row, QStringLiteral("replay: ") + m_raw.error());
            return;
        }
        row.program << ms;
        row.raw << raw;
    }
    row.statements = qint64(medianOf(statementsRun));
    row.roundTrips = qint64(medianOf(trips));
    // Leaves the user's cart empty after the case.
    emptyCart();
    row.loadAfter = loadText();
    row.note = QStringLiteral("fresh session each run; %1 lines; %2 statements replayed in one transaction; round trips "
                              "the writing may take: %3")
                   .arg(m_s.lines)
                   .arg(replay.size())
                   .arg(row.allowedTrips);
}

// ---- 5, 7b: the order list -----------------------------------------------------

void Bench::caseOrderList(Row &open, Row &filter, Row &memory)
{
    open.loadBefore = loadText();
    if (!freshSession()) {
        fail(open, QStringLiteral("no fresh session"));
        return;
    }
    // The most frequent shipping city among the region's orders, used as the filter text.
    const QString city = m_admin.scalar(
        QStringLiteral("SELECT a.city FROM jos_vm_order_user_info a JOIN jos_vm_orders o ON o.order_id = a.order_id "
                       "WHERE o.country_id = %1 AND a.address_type = 'ST' GROUP BY a.city ORDER BY COUNT(*) DESC LIMIT 1")
            .arg(m_region));
    orders::TfrmOrders *frame = nullptr;
    // The open is timed until openScreen returns plus one event pass; it does not wait for a
    // paint.
    auto openList = [&]() -> bool {
        m_form->openScreen(QStringLiteral("SearchOrders1"));
        frame = qobject_cast<orders::TfrmOrders *>(m_form->activeFrame());
        QCoreApplication::processEvents();
        return frame != nullptr;
    };
    // Sets the address, stops the debounce timer and calls the filter's change slot directly.
    auto filterList = [&] {
        frame->AddressFilter->setText(city);
        frame->TimerSlowSearch->stop();
        frame->OrderDetailFilterChange();
    };
    bool ok = false;
    const QList<LogEntry> openLog = capture([&] { ok = openList(); });
    if (!ok) {
        fail(open, QStringLiteral("the orders tab did not open"));
        return;
    }
    // The filter is captured right after the open, in the same session, as the next action.
    const QList<LogEntry> filterLog = capture(filterList);
    dump(QStringLiteral("5a-open-order-list"), openLog);
    dump(QStringLiteral("5b-filter-order-list"), filterLog);
    closeTabs();
    // The limit: every read each action sent (for the opening, beside the
    // list query, the users and regions of its filters and the focused
    // order's lines).
    auto reads = [](const QList<LogEntry> &log) {
        QStringList out;
        for (const QString &sql : statements(log))
            if (isRead(sql) && !isUnitControl(sql))
                out << sql;
        return out;
    };
    // The list query is recognized by its "LIMIT 20000".
    auto hasListQuery = [](const QStringList &sql) {
        return std::any_of(sql.cbegin(), sql.cend(),
                           [](const QString &s) { return s.contains(QLatin1String("LIMIT 20000")); });
    };
    const QStringList openSql = reads(openLog);
    const QStringList filterSql = reads(filterLog);
    if (!hasListQuery(openSql) || !hasListQuery(filterSql)) {
        fail(open, QStringLiteral("no order list query was seen"));
        return;
    }
    qint64 rows = 0;
    qint64 filtered = 0;
    QList<double> openStatements, openTrips, filterStatements, filterTrips;
    for (int i = 0; i < pairs(); ++i) {
        if (!freshSession()) {
            fail(open, QStringLiteral("no fresh session"));
            return;
        }
        qint64 before = m_conn->statementCount();
        Counters server = counters();
        QElapsedTimer t;
        t.start();
        openList();
        const double openMs = msSince(t);
        openTrips << double(tripsSince(server));
        openStatements << double(m_conn->statementCount() - before);
        rows = frame->orderModel()->rowCount();
        // Resident memory right after the list opened: row 7b.
        memory.program << residentMb();
        const double openRaw = replay(openSql, open);
        if (openRaw < 0)
            return;
        open.program << openMs;
        open.raw << openRaw;

        // The filter is timed in the same session, straight after the open.
        before = m_conn->statementCount();
        server = counters();
        t.start();
        filterList();
        const double filterMs = msSince(t);
        filterTrips << double(tripsSince(server));
        filterStatements << double(m_conn->statementCount() - before);
        filtered = frame->orderModel()->rowCount();
        const double filterRaw = replay(filterSql, filter);
        if (filterRaw < 0)
            return;
        filter.program << filterMs;
        filter.raw << filterRaw;
        closeTabs();
    }
    open.statements = qint64(medianOf(openStatements));
    open.roundTrips = qint64(medianOf(openTrips));
    filter.statements = qint64(medianOf(filterStatements));
    filter.roundTrips = qint64(medianOf(filterTrips));
    open.note = QStringLiteral("fresh session each run; %1 orders listed").arg(rows);
    filter.note = QStringLiteral("the next action after 5a; address \"%1\": %2 orders").arg(city).arg(filtered);
    open.loadAfter = filter.loadAfter = loadText();
    filter.loadBefore = open.loadBefore;
    memory.note = QStringLiteral("resident after the order list with %1 orders (shop tab closed)").arg(rows);
}

// ---- 8: the products tab -------------------------------------------------------

void Bench::caseProducts(Row &open, Row &search, Row &memory)
{
    open.loadBefore = loadText();
    // Staff see every SKU of every region: the case logs in as one.
    const LoginAs staff(m_s, m_s.staffLogin, m_s.staffPassword);

    // Two words of a product name in the middle of the catalogue.
    QString words;
    // Taken from the whole catalogue, with no region filter, since staff see every SKU.
    const QList<QStringList> names = m_admin.rows(
        QStringLiteral("SELECT product_name FROM jos_vm_product WHERE product_name LIKE '%% %%' "
                       "ORDER BY product_sku LIMIT 1 OFFSET 50"));
    if (!names.isEmpty()) {
        const QStringList parts = names.first().first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words = parts.value(0) + QLatin1Char(' ') + parts.value(parts.size() - 1);
    }
    if (words.trimmed().isEmpty())
        words = QStringLiteral("OV1 OV1");

    catalogue::TfrmProducts *frame = nullptr;
    // Succeeds only when the list has rows.
    auto openTab = [&]() -> bool {
        m_form->openScreen(QStringLiteral("Products1"));
        frame = qobject_cast<catalogue::TfrmProducts *>(m_form->activeFrame());
        QCoreApplication::processEvents();  // the list drawn
        return frame && frame->listModel()->rowCount() > 0;
    };
    // The words typed and the debounce over, with the search held for the
    // clock: what the opening and the typing left to draw is drawn while it
    // runs, as in a user's hands.
    auto typeWords = [&] {
        frame->SearchEdit->setText(words);
        // The debounce timer is stopped and its interval waited out, so the search starts only
        // when the timed part calls it.
        frame->Timer1->stop();
        QElapsedTimer debounce;
        debounce.start();
        const int interval = frame->Timer1->interval();
        waitFor([&] { return debounce.elapsed() >= interval; }, interval + 1000);
    };
    // The timed part: from the end of the debounce until the list is drawn
    // and the panel shows the focused row (its status, details and picture).
    auto searchTab = [&] {
        // Calls the timer's slot, then waits up to 60 s until the follow timer is idle and the
        // panel shows the focused SKU.
        frame->Timer1Timer();
        waitFor([&] { return !frame->FollowTimer->isActive() && frame->followedSku() == frame->focusedSku(); },
                60000);
        QCoreApplication::processEvents();
    };
    if (!freshSession()) {
        fail(open, QStringLiteral("no fresh session"));
        return;
    }
    bool ok = false;
    // The open and the search are captured apart; the typing between them is not.
    const QList<LogEntry> openLog = capture([&] { ok = openTab(); });
    if (!ok) {
        fail(open, QStringLiteral("the products tab did not open with its list"));
        return;
    }
    typeWords();
    const QList<LogEntry> searchLog = capture(searchTab);
    dump(QStringLiteral("8a-open-products"), openLog);
    dump(QStringLiteral("8b-search-products"), searchLog);
    closeTabs();
    auto reads = [](const QList<LogEntry> &log) {
        QStringList out;
        for (const QString &sql : statements(log))
            if (isRead(sql) && !isUnitControl(sql))
                out << sql;
        return out;
    };
    const QStringList openSql = reads(openLog);
    const QStringList searchSql = reads(searchLog);
    // Each action must have logged at least one read.
    if (openSql.isEmpty() || searchSql.isEmpty()) {
        fail(open, QStringLiteral("no products statement was seen"));
        return;
    }
    qint64 listed = 0;
    qint64 found = 0;
    QList<double> openStatements, openTrips, searchStatements, searchTrips;
    for (int i = 0; i < pairs(); ++i) {
        if (!freshSession()) {
            fail(open, QStringLiteral("no fresh session"));
            return;
        }
        qint64 before = m_conn->statementCount();
        Counters server = counters();
        QElapsedTimer t;
        t.start();
        if (!openTab()) {
            fail(open, QStringLiteral("the products tab did not open with its list"));
            return;
        }
        const double openMs = msSince(t);
        openTrips << double(tripsSince(server));
        openStatements << double(m_conn->statementCount() - before);
        listed = frame->listModel()->rowCount();
        // Resident memory after the products tab opened: row 7c.
        memory.program << residentMb();
        const double openRaw = replay(openSql, open);
        if (openRaw < 0)
            return;
        open.program << openMs;
        open.raw << openRaw;

        // Typing and debounce run before the clock starts.
        typeWords();
        before = m_conn->statementCount();
        server = counters();
        t.start();
        searchTab();
        const double searchMs = msSince(t);
        searchTrips << double(tripsSince(server));
        searchStatements << double(m_conn->statementCount() - before);
        found = frame->listModel()->rowCount();
        const double searchRaw = replay(searchSql, search);
        if (searchRaw < 0)
            return;
        search.program << searchMs;
        search.raw << searchRaw;
        closeTabs();
    }
    open.statements = qint64(medianOf(openStatements));
    open.roundTrips = qint64(medianOf(openTrips));
    search.statements = qint64(medianOf(searchStatements));
    search.roundTrips = qint64(medianOf(searchTrips));
    open.note = QStringLiteral("fresh session each run as %1; to the list drawn with the first SKU's status, details "
                               "and picture; %2 SKUs listed; limit: its %3 statements")
                    .arg(m_s.staffLogin)
                    .arg(listed)
                    .arg(openSql.size());
    search.note = QStringLiteral("the next action after 8a, from the end of the debounce to the list drawn and the "
                                 "panel showing the focused row; \"%1\": %2 SKUs; limit: its %3 statement(s)")
                      .arg(words)
                      .arg(found)
                      .arg(searchSql.size());
    memory.note = QStringLiteral("resident after the products tab as %1 with %2 SKUs").arg(m_s.staffLogin).arg(listed);
    open.loadAfter = search.loadAfter = loadText();
    search.loadBefore = open.loadBefore;
}

// ---- 10: the product ranking --------------------------------------------------------

void Bench::caseRanking(Row &row)
{
    row.loadBefore = loadText();
    if (!freshSession()) {
        fail(row, QStringLiteral("no fresh session"));
        return;
    }
    reports::TfrmTop10 *frame = nullptr;
    // Timed until openScreen returns plus one event pass.
    auto openRanking = [&]() -> bool {
        m_form->openScreen(QStringLiteral("Top10products1"));
        frame = qobject_cast<reports::TfrmTop10 *>(m_form->activeFrame());
        QCoreApplication::processEvents();
        return frame != nullptr;
    };
    bool ok = false;
    const QList<LogEntry> log = capture([&] { ok = openRanking(); });
    if (!ok) {
        fail(row, QStringLiteral("the ranking tab did not open"));
        return;
    }
    dump(QStringLiteral("10-open-ranking"), log);
    closeTabs();
    // The limit: every read the opening sent (regions, the ranking, the
    // focused row's picture).
    QStringList reads;
    for (const QString &sql : statements(log))
        if (isRead(sql) && !isUnitControl(sql))
            reads << sql;
    // The ranking statement is recognized by the order item table.
    if (!std::any_of(reads.cbegin(), reads.cend(),
                     [](const QString &sql) { return sql.contains(QLatin1String("jos_vm_order_item")); })) {
        fail(row, QStringLiteral("no ranking statement was seen"));
        return;
    }
    int rows = 0;
    QList<double> statementsSent, trips;
    for (int i = 0; i < pairs(); ++i) {
        if (!freshSession()) {
            fail(row, QStringLiteral("no fresh session"));
            return;
        }
        const qint64 before = m_conn->statementCount();
        const Counters server = counters();
        QElapsedTimer t;
        t.start();
        openRanking();
        const double ms = msSince(t);
        trips << double(tripsSince(server));
        statementsSent << double(m_conn->statementCount() - before);
        // With no frame, 0 rows are reported.
        rows = frame ? frame->model()->rowCount() : 0;
        const double raw = replay(reads, row);
        if (raw < 0)
            return;
        row.program << ms;
        row.raw << raw;
        closeTabs();
    }
    row.statements = qint64(medianOf(statementsSent));
    row.roundTrips = qint64(medianOf(trips));
    row.note = QStringLiteral("fresh session each run, to the list drawn; last 30 days of shipped lines, %1 SKUs "
                              "ranked; limit: %2 read statements")
                   .arg(rows)
                   .arg(reads.size());
    row.loadAfter = loadText();
}

// ---- 6: start to the login form ---------------------------------------------------

/// Milliseconds from starting `program` until its window is ready: the end
/// of the first drawing (the flush to the screen, in Qt's own widget
/// painting log, so the program runs as it ships) that drew `widget`. The
/// program is stopped afterwards.
double timeToDrawn(const QString &program, const QStringList &arguments, const QString &widget, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns on Qt's widget painting log, whose lines come out in the process's output merged with
    // stderr.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    p.setProcessEnvironment(env);
    // The widget's object name as the Drawing lines show it, for example name="BareForm".
    const QByteArray drawn = "name=\"" + widget.toUtf8() + '"';
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    double done = -1;
    bool seen = false;
    QByteArray out;
    // The loop ends after 30 s in all, or when no data arrives for 30 s.
    while (done < 0 && t.elapsed() < 30000) {
        if (!p.waitForReadyRead(30000) && p.bytesAvailable() == 0)
            break;
        // The time is taken when a chunk arrives, before parsing, so every line in one chunk
        // shares it.
        const double now = msSince(t);
        out += p.readAll();
        qsizetype from = 0;
        // Only complete lines are read; a partial line stays in out for the next chunk.
        for (qsizetype nl = out.indexOf('\n'); nl >= 0 && done < 0; nl = out.indexOf('\n', from)) {
            const QByteArray line = out.mid(from, nl - from);
            from = nl + 1;
            if (!line.contains("qt.widgets.painting:"))
                continue;
            // A Drawing line naming the widget arms the check, and the first Flushing line after
            // it ends the measurement; flushes before it are ignored.
            if (line.contains(": Drawing") && line.contains(drawn))
                seen = true;
            else if (seen && line.contains(": Flushing"))
                done = now;
        }
        out = out.mid(from);
    }
    if (done < 0 && error)
        *error = QStringLiteral("%1 did not draw %2").arg(program, widget);
    // The process is always killed. With no such flush the result is -1, and error is set.
    p.kill();
    p.waitForFinished(5000);
    return done;
}

void Bench::caseStart(Row &row, Row &window)
{
    row.loadBefore = loadText();
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = QDir(dir).filePath(QStringLiteral("ovrelshop"));
    const QString bare = QDir(dir).filePath(QStringLiteral("ovrel-bench-bare"));
    // NOUPDATE: the update check asks a server on the network. The login
    // options appear once the connection is made: a user can log in.
    const QStringList arguments{QStringLiteral("NOUPDATE")};
    const QString options = QStringLiteral("chkAutoLogin");

    // The connection's own work, from the server's log of one start: its
    // statements up to the picked quantities' table, which comes after the
    // options are drawn.
    QString error;
    // The bench's own three connections are excluded, so the log shows the new process's
    // statements and those of any other client.
    const QString others = QStringList{m_programThread, m_raw.scalar(QStringLiteral("SELECT CONNECTION_ID()")),
                                       m_admin.scalar(QStringLiteral("SELECT CONNECTION_ID()"))}
                               .join(QLatin1Char(','));
    QList<LogEntry> log;
    {
        m_admin.exec(QByteArrayLiteral("SET GLOBAL log_output = 'TABLE'"));
        m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
        m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 1"));
        // One start runs under the log; only its error is used, not its time.
        timeToDrawn(program, arguments, options, &error);
        m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 0"));
        for (const QStringList &r : m_admin.rows(QStringLiteral("SELECT command_type, CONVERT(argument USING utf8mb4) "
                                                                "FROM mysql.general_log WHERE thread_id NOT IN (%1)")
                                                     .arg(others)))
            log << LogEntry{r.value(0), r.value(1)};
        m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
    }
    if (!error.isEmpty()) {
        fail(row, error);
        return;
    }
    dump(QStringLiteral("6-start"), log);
    QStringList connecting;
    // Keeps statements up to the first that mentions userselection, in any case; that one and
    // later ones are left out.
    for (const QString &sql : statements(log)) {
        if (sql.contains(QLatin1String("userselection"), Qt::CaseInsensitive))
            break;
        connecting << sql;
    }

    for (int i = 0; i < pairs(); ++i) {
        // Three processes per pair, in this order: the program, the bare form, the bare window.
        const double shown = timeToDrawn(program, arguments, options, &error);
        const double form = timeToDrawn(bare, {QStringLiteral("form")}, QStringLiteral("BareForm"), &error);
        const double plain = timeToDrawn(bare, {}, QStringLiteral("BareWindow"), &error);
        if (shown < 0 || form < 0 || plain < 0) {
            fail(row, error);
            return;
        }
        // The connection as the program makes it, and its statements.
        RawClient link;
        QElapsedTimer c;
        c.start();
        bool ok = link.connect(m_rawOptions);
        for (const QString &sql : std::as_const(connecting))
            ok = ok && link.exec(sql) >= 0;
        const double connectMs = msSince(c);
        if (!ok) {
            fail(row, QStringLiteral("raw connection: ") + link.error());
            return;
        }
        row.program << shown;
        // The raw side is the bare form's time plus the connection's: 180 + 12 = 192 ms against
        // the program's 230 gives a ratio of 1.20.
        row.raw << form + connectMs;
        window.program << shown;
        // Row 6w has no target, so its verdict is "-".
        window.raw << plain;
    }
    row.note = QStringLiteral("processes, each to the flush of its first drawing of the form a user logs in on: "
                              "ovrelshop's login form with its options (drawn once connected) against a bare form "
                              "with a label, two line edits and two buttons plus the connection's own work (connect "
                              "and %1 statement(s), replayed)")
                   .arg(connecting.size());
    window.note = QStringLiteral("the same program start against a bare window that draws no text (not a verdict)");
    row.loadAfter = window.loadAfter = loadText();
    window.loadBefore = row.loadBefore;
}

// ---- the table ----------------------------------------------------------------------

void Bench::print(const QList<Row> &rows)
{
    QTextStream out(stdout);
    out << "\nOvrelShop benchmark: " << m_s.machine << "\n"
        << "tenant " << m_s.database << "; " << m_s.repeat
        << " pairs per case, the program and its limit back to back; times in ms\n"
        << "load average (1, 5, 15 min): " << m_loadStart << " at the start, " << loadText() << " at the end\n\n";
    out << "| case | pairs | program median | raw median | ratio (median of pairs) | ratio range "
           "| target | statements | round trips | load | verdict | notes |\n"
        << "|---|---:|---:|---:|---:|---|---|---:|---:|---|---|---|\n";
    for (const Row &r : rows) {
        // Memory rows print without decimals, and times with two.
        const int d = r.unit == u"MB" ? 0 : 2;
        // Non-ms units are named after the case. The load column shows the first (1-minute)
        // average before and after, and an error replaces the note.
        out << "| " << r.id << " " << r.name << (r.unit == u"ms" ? QString() : QStringLiteral(" (%1)").arg(r.unit))
            << " | " << r.program.size() << " | " << num(medianOf(r.program), d) << " | " << num(medianOf(r.raw), d)
            << " | " << num(r.ratioMedian()) << " | " << r.ratioRange() << " | " << r.target << " | "
            << (r.statements < 0 ? QStringLiteral("-") : QString::number(r.statements)) << " | "
            << (r.roundTrips < 0 ? QStringLiteral("-") : QString::number(r.roundTrips)) << " | "
            << (r.loadBefore.isEmpty() ? QStringLiteral("-")
                                       : r.loadBefore.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" to ")
                                             + r.loadAfter.section(QLatin1Char(' '), 0, 0))
            << " | " << r.verdict() << " | " << (r.error.isEmpty() ? r.note : r.error) << " |\n";
    }
    out.flush();
}

bool Bench::writeCsv(const QList<Row> &rows)
{
    // No path asked for counts as success.
    if (m_s.csv.isEmpty())
        return true;
    QFile f(m_s.csv);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    // Wraps text in quotes and doubles any inner quote: a"b becomes "a""b".
    auto q = [](QString s) { return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    out << "case,name,unit,pairs,program_min,program_median,raw_min,raw_median,ratio_median,ratio_range,target,"
           "statements,round_trips,load_before,load_after,verdict,notes\n";
    for (const Row &r : rows)
        out << r.id << ',' << q(r.name) << ',' << r.unit << ',' << r.program.size() << ',' << num(minOf(r.program), 3)
            << ',' << num(medianOf(r.program), 3) << ',' << num(minOf(r.raw), 3) << ',' << num(medianOf(r.raw), 3) << ','
            << num(r.ratioMedian(), 3) << ',' << q(r.ratioRange()) << ',' << q(r.target) << ',' << r.statements << ','
            << r.roundTrips << ',' << q(r.loadBefore) << ',' << q(r.loadAfter) << ',' << r.verdict() << ','
            << q(r.error.isEmpty() ? r.note : r.error) << '\n';
    return out.status() == QTextStream::Ok;
}

// ---- 9: the stock list ---------------------------------------------------------

/// Opens the stock list of a user of every region in the plain view and in
/// the region pivot, each in a fresh session, until its grid is drawn with
/// the pictures of the rows in view; then writes the plain list as XLSX.
void Bench::caseStockList(Row &plain, Row &pivot, Row &xlsx)
{
    plain.loadBefore = loadText();
    // A user of every region, so that both views can be chosen: the
    // sessions log in as one.
    const LoginAs allRegions(m_s, m_s.stockLogin, m_s.stockPassword);
    std::unique_ptr<reports::TfrmStockList> frame;
    // Builds a new frame on the current session's MainData for the chosen view. The old frame is
    // destroyed first. The wait lasts up to 60 s, until a row is in view and the model holds the
    // pictures of the visible range.
    auto openList = [&](bool pivotView) -> bool {
        frame.reset();
        frame = std::make_unique<reports::TfrmStockList>(*m_md);
        frame->setSessionSource([pivotView] { return reports::StockListSession{0, pivotView, false}; });
        frame->resize(1366, 800);
        frame->show();
        frame->Initialize();
        const bool free = waitFor([&] {
            const auto [first, last] = frame->visibleRows();
            return first >= 0 && frame->model()->picturesHeld(first, last);
        }, 60000);
        QCoreApplication::processEvents();  // the pictures drawn
        return free;
    };
    // SKUs of the visible rows; none when the first visible row is -1.
    auto visibleSkus = [&] {
        QStringList skus;
        const auto [first, last] = frame->visibleRows();
        for (int r = first; r >= 0 && r <= last; ++r)
            skus << frame->model()->sku(r);
        return skus;
    };
    // The plain view and then the pivot, each with its own capture, limit and pairs.
    for (Row *row : {&plain, &pivot}) {
        const bool pivotView = row == &pivot;
        // The statements of one opening, as the server received them.
        if (!freshSession()) {
            fail(*row, QStringLiteral("no fresh session"));
            return;
        }
        bool ok = false;
        const QList<LogEntry> log = capture([&] { ok = openList(pivotView); });
        if (!ok) {
            fail(*row, QStringLiteral("the stock list was not free"));
            return;
        }
        dump(pivotView ? QStringLiteral("9b-stock-list-pivot") : QStringLiteral("9a-stock-list"), log);
        QStringList skus = visibleSkus();
        QStringList sql;
        // Reads only; picture statements get the visible SKUs, in view order.
        for (const QString &statement : statements(log))
            if (isRead(statement))
                sql << (statement.contains(QLatin1String("jos_qel_pictures")) ? withSkus(statement, skus, m_raw)
                                                                              : statement);
        // The frame is destroyed before fresh sessions, since it holds MainData of the session
        // about to end.
        frame.reset();

        QList<double> trips, counted;
        qint64 rows = 0;
        for (int i = 0; i < pairs(); ++i) {
            if (!freshSession()) {
                fail(*row, QStringLiteral("no fresh session"));
                return;
            }
            const qint64 before = m_conn->statementCount();
            const Counters server = counters();
            QElapsedTimer t;
            t.start();
            if (!openList(pivotView)) {
                fail(*row, QStringLiteral("the stock list was not free"));
                return;
            }
            const double ms = msSince(t);
            trips << double(tripsSince(server));
            counted << double(m_conn->statementCount() - before);
            rows = frame->model()->rowCount();
            const double raw = replay(sql, *row);
            if (raw < 0)
                return;
            row->program << ms;
            row->raw << raw;
            // XLSX is written only on the first plain pair, while its frame is open: min(pairs, 3)
            // writes and at least one, so 9 pairs give 3 and a quick run 1.
            if (!pivotView && i == 0) {
                const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("ovrel-bench-stock.xlsx"));
                for (int x = 0; x < std::max(1, std::min(pairs(), 3)); ++x) {
                    QElapsedTimer w;
                    w.start();
                    const ui::XlsxExportResult written = frame->output()->writeXlsx(file, ui::XlsxValues::Native);
                    // A failed write fails 9c and stops the writes; the plain view goes on.
                    if (!written) {
                        fail(xlsx, written.error);
                        break;
                    }
                    xlsx.program << msSince(w);
                }
                QFile::remove(file);
                xlsx.note = QStringLiteral("%1 rows with native values").arg(rows);
            }
            // The frame is released each pair, before the next fresh session.
            frame.reset();
        }
        row->statements = qint64(medianOf(counted));
        row->roundTrips = qint64(medianOf(trips));
        row->note = QStringLiteral("fresh session each run; %1 SKUs listed, pictures of the rows in view").arg(rows);
    }
    plain.loadAfter = pivot.loadAfter = xlsx.loadAfter = loadText();
    pivot.loadBefore = xlsx.loadBefore = plain.loadBefore;
}

int Bench::run()
{
    m_loadStart = loadText();
    if (!setUp())
        return 2;
    // The target text follows the limit: 1.25 gives "<= 1.25x".
    auto ratioRow = [](const QString &id, const QString &name, double limit) {
        Row r = makeRow(id, name, QStringLiteral("<= %1x").arg(limit));
        r.limitRatio = limit;
        return r;
    };
    Row shop = ratioRow(QStringLiteral("1"), QStringLiteral("open the shop tab, first time"), 1.25);
    Row shopAgain = ratioRow(QStringLiteral("1r"), QStringLiteral("open the shop tab again"), 1.25);
    Row picture = makeRow(QStringLiteral("1b"), QStringLiteral("picture decoded at card size"), QStringLiteral("<= 1 ms"));
    // Row 1b compares the program's median with 1 ms and has no raw side.
    picture.limitAbsolute = 1.0;
    Row search = ratioRow(QStringLiteral("2"), QStringLiteral("two-word search"), 1.25);
    Row cart = ratioRow(QStringLiteral("3"), QStringLiteral("cart check, %1 lines").arg(m_s.lines), 1.25);
    // Writing allows 1.5x, and the case adds a round-trip allowance.
    Row writing = ratioRow(QStringLiteral("4"), QStringLiteral("write a %1-line order").arg(m_s.lines), 1.5);
    writing.target = QStringLiteral("<= 1.5x, round trips <= its statements");
    Row list = ratioRow(QStringLiteral("5a"), QStringLiteral("open the order list"), 1.25);
    Row filter = ratioRow(QStringLiteral("5b"), QStringLiteral("order list filter change"), 1.25);
    Row start = ratioRow(QStringLiteral("6"), QStringLiteral("start to the login form"), 1.25);
    Row products = ratioRow(QStringLiteral("8a"), QStringLiteral("open the products tab"), 1.25);
    Row productSearch = ratioRow(QStringLiteral("8b"), QStringLiteral("products two-word search"), 1.25);
    Row ranking = ratioRow(QStringLiteral("10"), QStringLiteral("open the product ranking"), 1.25);
    Row startWindow = makeRow(QStringLiteral("6w"), QStringLiteral("start, against a bare window"), QStringLiteral("-"));
    Row shopMemory = makeRow(QStringLiteral("7a"), QStringLiteral("memory, shop tab"), QStringLiteral("< 250 MB"));
    shopMemory.unit = QStringLiteral("MB");
    // Row 7a is held to 250 MB; rows 7b and 7c have no target, so their verdict is "-".
    shopMemory.limitAbsolute = 250;
    Row listMemory = makeRow(QStringLiteral("7b"), QStringLiteral("memory, order list"), QStringLiteral("-"));
    listMemory.unit = QStringLiteral("MB");
    Row productsMemory = makeRow(QStringLiteral("7c"), QStringLiteral("memory, products tab"), QStringLiteral("-"));
    productsMemory.unit = QStringLiteral("MB");
    // The stock list.
    Row stockPlain = ratioRow(QStringLiteral("9a"), QStringLiteral("open the stock list, plain view"), 1.25);
    Row stockPivot = ratioRow(QStringLiteral("9b"), QStringLiteral("open the stock list, region pivot"), 1.25);
    Row stockXlsx = makeRow(QStringLiteral("9c"), QStringLiteral("stock list to XLSX"), QStringLiteral("-"));

    // An empty --only runs every group; names must match exactly.
    auto wanted = [this](const char *group) { return m_s.only.isEmpty() || m_s.only.contains(QLatin1String(group)); };
    QList<Row *> ran;
    if (wanted("shop")) {
        caseShop(shop, shopAgain, picture, shopMemory);
        ran << &shop << &shopAgain << &picture << &shopMemory;
    }
    if (wanted("search")) {
        caseSearch(search);
        ran << &search;
    }
    if (wanted("cart")) {
        caseCartCheck(cart);
        ran << &cart;
    }
    if (wanted("list")) {
        caseOrderList(list, filter, listMemory);
        ran << &list << &filter << &listMemory;
    }
    if (wanted("order")) {
        caseOrderWriting(writing);
        ran << &writing;
    }
    if (wanted("products")) {
        caseProducts(products, productSearch, productsMemory);
        ran << &products << &productSearch << &productsMemory;
    }
    if (wanted("ranking")) {
        caseRanking(ranking);
        ran << &ranking;
    }
    if (wanted("start")) {
        caseStart(start, startWindow);
        ran << &start << &startWindow;
    }
    if (wanted("stock")) {
        caseStockList(stockPlain, stockPivot, stockXlsx);
        ran << &stockPlain << &stockPivot << &stockXlsx;
    }
    closeTabs();

    QList<Row> rows;
    // The table keeps this fixed order whatever order the cases ran in, and includes only rows of
    // cases that ran.
    for (Row *r : {&shop, &shopAgain, &picture, &search, &cart, &writing, &list, &filter, &products,
                         &productSearch, &start, &startWindow, &shopMemory, &listMemory, &productsMemory, &stockPlain, &stockPivot,
                         &stockXlsx, &ranking})
        if (ran.contains(r)) {
            // A quick run only shows that every case runs: one pair on a
            // small tenant says nothing of the targets.
            if (m_s.quick)
                r->withheld = QStringLiteral("(quick: no verdict)");
            else if (m_s.repeat < 9)
                r->withheld = QStringLiteral("too few pairs");
            rows << *r;
        }
    print(rows);
    if (!writeCsv(rows))
        std::fprintf(stderr, "ovrel-bench: cannot write %s\n", qPrintable(m_s.csv));
    // Exit code 0 only when every row has no error and has program times, and every ratio row has
    // raw times; otherwise 1. A failed setUp gives 2 and a program that asks to end gives 3.
    bool complete = true;
    for (const Row &r : rows)
        if (!r.error.isEmpty() || r.program.isEmpty() || (r.limitRatio > 0 && r.raw.isEmpty()))
            complete = false;
    m_session.reset();
    return complete ? 0 : 1;
}

QString machineText()
{
    QString cpu;
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("model name")) {
                // The text after the colon of the first "model name" line; empty when none is
                // found.
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    // Online processors from sysconf, with the system name and kernel version.
    return QStringLiteral("%1, %2 cores (%3), %4").arg(cpu).arg(sysconf(_SC_NPROCESSORS_ONLN)).arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own guard: an error escaping a slot is told, as in the program.
    app::Application application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the order road against the database's own time."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options{
        {QStringLiteral("socket"), QStringLiteral("Server socket."), QStringLiteral("PATH")},
        {QStringLiteral("database"), QStringLiteral("Tenant database."), QStringLiteral("NAME")},
        {QStringLiteral("user"), QStringLiteral("The program's database user."), QStringLiteral("NAME")},
        {QStringLiteral("password-file"), QStringLiteral("File holding that user's password."), QStringLiteral("FILE")},
        {QStringLiteral("admin-user"), QStringLiteral("User with rights on the server's log (socket login)."),
         QStringLiteral("NAME")},
        {QStringLiteral("editions"), QStringLiteral("Edition settings the program starts with."), QStringLiteral("FILE")},
        {QStringLiteral("login"), QStringLiteral("Login of the shopper."), QStringLiteral("NAME"), QStringLiteral("shopper")},
        {QStringLiteral("login-password"), QStringLiteral("Password of the shopper."), QStringLiteral("TEXT"),
         QStringLiteral("demo-shopper1")},
        {QStringLiteral("repeat"), QStringLiteral("Pairs per case (a verdict needs 9; fewer to try a change)."), QStringLiteral("N"),
         QStringLiteral("9")},
        {QStringLiteral("lines"), QStringLiteral("Lines of the cart and the order."), QStringLiteral("N"), QStringLiteral("100")},
        {QStringLiteral("csv"), QStringLiteral("Write the table as CSV to FILE."), QStringLiteral("FILE")},
        {QStringLiteral("quick"), QStringLiteral("One run per case: checks that every case runs; no verdicts.")},
        {QStringLiteral("dump"), QStringLiteral("Write the statements each case sent into DIR."), QStringLiteral("DIR")},
        {QStringLiteral("only"), QStringLiteral("Run only these case groups: shop, search, cart, order, list, products, start, stock, ranking."),
         QStringLiteral("GROUPS")},
    };
    parser.addOptions(options);
    parser.process(application);

    Settings s;
    s.socket = parser.value(QStringLiteral("socket"));
    s.database = parser.value(QStringLiteral("database"));
    s.user = parser.value(QStringLiteral("user"));
    // The admin user defaults to $USER, who logs in through the socket.
    s.adminUser = parser.isSet(QStringLiteral("admin-user")) ? parser.value(QStringLiteral("admin-user"))
                                                             : qEnvironmentVariable("USER");
    s.editions = parser.value(QStringLiteral("editions"));
    s.login = parser.value(QStringLiteral("login"));
    s.loginPassword = parser.value(QStringLiteral("login-password"));
    s.csv = parser.value(QStringLiteral("csv"));
    s.quick = parser.isSet(QStringLiteral("quick"));
    s.dump = parser.value(QStringLiteral("dump"));
    s.only = parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Quick forces one pair. Otherwise at least 1, so a value that is not a number, which reads as
    // 0, gives 1.
    s.repeat = s.quick ? 1 : std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    s.lines = std::max(1, parser.value(QStringLiteral("lines")).toInt());
    s.machine = machineText();
    QFile pw(parser.value(QStringLiteral("password-file")));
    // The password file is trimmed, so a trailing newline is dropped; a missing file leaves the
    // password empty.
    if (pw.open(QIODevice::ReadOnly))
        s.password = QString::fromUtf8(pw.readAll()).trimmed();
    // The same exit code 2 as a failed setUp.
    if (s.socket.isEmpty() || s.database.isEmpty() || s.user.isEmpty() || s.editions.isEmpty()) {
        std::fprintf(stderr, "ovrel-bench: --socket, --database, --user and --editions are needed; "
                             "scripts/bench gives them\n");
        return 2;
    }
    return Bench(s).run();
}
