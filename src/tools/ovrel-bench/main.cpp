// The benchmark of the order road: the program's own screens and routines,
// driven headless on a tenant of realistic size, each case interleaved with
// its limit, the same rows or statements through the MariaDB C API alone.
// scripts/bench prepares the server, the tenant and the edition settings.

#include "RawClient.h"

#include "app/MainForm.h"
#include "app/ProgramSession.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/MainData.h"
#include "orders/CartLogic.h"
#include "orders/OrderListModels.h"
#include "orders/OrderWriting.h"
#include "orders/OrdersFrame.h"
#include "orders/SelectionDelegate.h"
#include "orders/SelectionModel.h"
#include "orders/ShoppingCartFrame.h"
#include "platform/Prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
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
    return double(t.nsecsElapsed()) / 1e6;
}

/// Resident memory of this process in MB.
double residentMb()
{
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
    return v.isEmpty() ? -1 : *std::min_element(v.cbegin(), v.cend());
}

double medianOf(QList<double> v)
{
    if (v.isEmpty())
        return -1;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

/// One row of the table.
struct Row {
    QString id;
    QString name;
    QString target;           ///< as read in the table
    double limitRatio = 0;    ///< program / raw at most this (0: not a ratio)
    double limitAbsolute = 0; ///< or the program's median at most this (ms or MB)
    QString unit = QStringLiteral("ms");
    QList<double> program;
    QList<double> raw;
    qint64 statements = -1;   ///< the program's own count per run
    qint64 roundTrips = -1;   ///< commands the server received per run
    qint64 allowedTrips = -1; ///< round trips the routine may take at most
    double rss = -1;
    QString note;
    QString error;

    double ratioMin() const
    {
        return raw.isEmpty() || minOf(raw) <= 0 ? -1 : minOf(program) / minOf(raw);
    }
    double ratioMedian() const
    {
        return raw.isEmpty() || medianOf(raw) <= 0 ? -1 : medianOf(program) / medianOf(raw);
    }
    QString verdict() const
    {
        if (!error.isEmpty() || program.isEmpty())
            return QStringLiteral("FAILED");
        bool met = true;
        if (limitRatio > 0)
            met = ratioMin() >= 0 && ratioMin() <= limitRatio;
        if (limitAbsolute > 0)
            met = met && medianOf(program) <= limitAbsolute;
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

/// Commands that wait for an answer from the server.
qint64 roundTrips(const QList<LogEntry> &log)
{
    static const QStringList silent = {QStringLiteral("Close stmt"), QStringLiteral("Quit"),
                                       QStringLiteral("Long Data"), QStringLiteral("Connect")};
    return std::count_if(log.cbegin(), log.cend(), [](const LogEntry &e) { return !silent.contains(e.command); });
}

/// The statements with their values, in order (queries and executed
/// prepared statements).
QStringList statements(const QList<LogEntry> &log)
{
    QStringList out;
    for (const LogEntry &e : log)
        if (e.command == u"Query" || e.command == u"Execute")
            out << e.argument;
    return out;
}

bool isUnitControl(const QString &sql)
{
    const QString s = sql.trimmed().toUpper();
    return s == u"START TRANSACTION" || s == u"BEGIN" || s == u"COMMIT" || s == u"ROLLBACK"
           || s.startsWith(QLatin1String("SET AUTOCOMMIT"));
}

bool isRead(const QString &sql)
{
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
    QString login = QStringLiteral("shopper");
    QString loginPassword = QStringLiteral("demo-shopper1");
    QString csv;
    QString machine;
    QString dump;  ///< folder for the statements each case sent
    QStringList only;  ///< case groups to run (shop, search, cart, order, list, start); empty: all
    int repeat = 7;
    int lines = 100;
    bool quick = false;
};

class Bench
{
public:
    explicit Bench(const Settings &s) : m_s(s) {}

    int run();

private:
    bool setUp();
    bool startProgram();
    QList<LogEntry> capture(const std::function<void()> &work);
    /// Writes the statements, each read with its time on the raw side.
    void dump(const QString &name, const QList<LogEntry> &log);
    void closeTabs();
    bool waitFor(const std::function<bool()> &done, int timeoutMs);
    QList<int> visibleRows(orders::TfrmShoppingCart *frame) const;
    bool visiblePicturesShown(orders::TfrmShoppingCart *frame) const;
    bool fillCart();
    QString fail(Row &row, const QString &why);

    void caseShop(Row &open, Row &picture, Row &memory);
    void caseSearch(Row &row);
    void caseCartCheck(Row &row);
    void caseOrderWriting(Row &row);
    void caseOrderList(Row &open, Row &filter, Row &memory);
    void caseStart(Row &row);

    void print(const QList<Row> &rows);
    bool writeCsv(const QList<Row> &rows);

    Settings m_s;
    RawClient m_raw;
    RawClient m_admin;
    std::unique_ptr<app::ProgramSession> m_session;
    app::TMainForm *m_form = nullptr;
    data::TMainData *m_md = nullptr;
    data::Connection *m_conn = nullptr;
    int m_userId = 0;
    QString m_role;
    int m_region = 0;
    QString m_programThread;
    QList<QStringList> m_cartProducts;  // sku, name, price
};

QString Bench::fail(Row &row, const QString &why)
{
    row.error = why;
    std::fprintf(stderr, "ovrel-bench: %s: %s\n", qPrintable(row.name), qPrintable(why));
    return why;
}

bool Bench::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool Bench::setUp()
{
    RawClient::Options o;
    o.socket = m_s.socket;
    o.user = m_s.user;
    o.password = m_s.password;
    o.database = m_s.database;
    // The same link as the program's: compressed, counting matched rows.
    o.compress = true;
    o.foundRows = true;
    if (!m_raw.connect(o)) {
        std::fprintf(stderr, "ovrel-bench: raw connection: %s\n", qPrintable(m_raw.error()));
        return false;
    }
    RawClient::Options a;
    a.socket = m_s.socket;
    a.user = m_s.adminUser;
    a.database = m_s.database;
    if (!m_admin.connect(a)) {
        std::fprintf(stderr, "ovrel-bench: admin connection: %s\n", qPrintable(m_admin.error()));
        return false;
    }
    return startProgram();
}

bool Bench::startProgram()
{
    // Every question is answered with its default; nothing waits for a person.
    platform::setAnswerer([](const platform::Prompt &p) {
        std::fprintf(stderr, "ovrel-bench: prompt (%s): %s\n", qPrintable(p.kind), qPrintable(p.text));
        return p.defaultChoice;
    });
    platform::setExitHandler([](int code) {
        std::fprintf(stderr, "ovrel-bench: the program asked to end (%d)\n", code);
        std::_Exit(3);
    });
    // A person at the login form, as the program shows it.
    QTimer person;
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
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ovrelshop"));
    m_session = std::make_unique<app::ProgramSession>(QStringList{program, QStringLiteral("NOUPDATE")}, m_s.editions);
    person.stop();
    m_form = &m_session->MainForm();
    m_md = &m_session->MainData();
    m_conn = m_md->MyConnection;
    if (m_form->isAborted() || !m_conn->isOpen()) {
        std::fprintf(stderr, "ovrel-bench: the program did not log in\n");
        return false;
    }
    m_form->resize(1366, 900);
    m_form->show();
    QCoreApplication::processEvents();
    m_userId = m_md->qryUsers->value(QStringLiteral("id")).toInt();
    m_role = m_md->qryUsers->value(QStringLiteral("function")).toString();
    m_region = m_form->Region();
    data::StatementResult id = m_conn->run(QStringLiteral("SELECT CONNECTION_ID()"));
    if (!id || !id.query.next())
        return false;
    m_programThread = id.query.value(0).toString();

    // The raw side's own copy of the picked quantities, made as at login.
    for (data::Command *c : {m_md->MYSQLCreateSelection, m_md->MYSQLFillSelection, m_md->MySQLZeroSelection})
        if (m_raw.exec(c->sql()) < 0) {
            std::fprintf(stderr, "ovrel-bench: userselection: %s\n", qPrintable(m_raw.error()));
            return false;
        }
    return true;
}

QList<LogEntry> Bench::capture(const std::function<void()> &work)
{
    m_admin.exec(QByteArrayLiteral("SET GLOBAL log_output = 'TABLE'"));
    m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
    m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 1"));
    work();
    m_admin.exec(QByteArrayLiteral("SET GLOBAL general_log = 0"));
    QList<LogEntry> log;
    for (const QStringList &r : m_admin.rows(QStringLiteral("SELECT command_type, CONVERT(argument USING utf8mb4) "
                                                            "FROM mysql.general_log WHERE thread_id = ")
                                             + m_programThread))
        log << LogEntry{r.value(0), r.value(1)};
    m_admin.exec(QByteArrayLiteral("TRUNCATE TABLE mysql.general_log"));
    return log;
}

void Bench::dump(const QString &name, const QList<LogEntry> &log)
{
    if (m_s.dump.isEmpty())
        return;
    QDir().mkpath(m_s.dump);
    QFile f(QDir(m_s.dump).filePath(name + QStringLiteral(".log")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&f);
    for (const LogEntry &e : log) {
        QString ms;
        if ((e.command == u"Execute" || e.command == u"Query") && isRead(e.argument)) {
            QElapsedTimer t;
            t.start();
            if (m_raw.exec(e.argument) >= 0)
                ms = num(msSince(t), 3);
        }
        out << e.command << '\t' << ms << '\t'
            << QString(e.argument).replace(QLatin1Char('\n'), QLatin1Char(' ')).left(2000) << '\n';
    }
}

void Bench::closeTabs()
{
    while (m_form->tabCount() > 0) {
        const int before = m_form->tabCount();
        m_form->Fk5Execute();
        if (m_form->tabCount() == before)
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QList<int> Bench::visibleRows(orders::TfrmShoppingCart *frame) const
{
    QList<int> rows;
    QListView *view = frame->SelectionView;
    const QRect area = view->viewport()->rect();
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
    if (model->rowCount() == 0)
        return true;
    const QList<int> rows = visibleRows(frame);
    if (rows.isEmpty())
        return false;
    for (int r : rows)
        if (!model->index(r).data(orders::SelectionModel::HasPictureRole).toBool())
            return false;
    return model->pendingPictures() == 0;
}

bool Bench::fillCart()
{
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
    QByteArray sql = "INSERT INTO jos_qel_shoppingcart (user_id, sku, description, quantity, item_price, line_price) VALUES ";
    for (int i = 0; i < m_cartProducts.size(); ++i) {
        const QStringList &p = m_cartProducts.at(i);
        sql += (i ? "," : "") + QStringLiteral("(%1,").arg(m_userId).toUtf8() + m_admin.quoted(p.at(0)) + ','
               + m_admin.quoted(p.at(1).left(255)) + ",1," + p.at(2).toUtf8() + ',' + p.at(2).toUtf8() + ')';
    }
    return m_admin.exec(sql) == m_cartProducts.size();
}

// ---- 1, 1b, 7a: the shop tab ------------------------------------------------

void Bench::caseShop(Row &open, Row &picture, Row &memory)
{
    closeTabs();
    // The tab opens on an empty cart, whatever an earlier run left in it
    // (the cart case leaves its 100 lines when run on its own).
    if (m_admin.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = %1").arg(m_userId)) < 0) {
        fail(open, QStringLiteral("the bench user's cart could not be emptied"));
        return;
    }
    orders::TfrmShoppingCart *frame = nullptr;
    qint64 rows = 0;
    int visible = 0;
    auto openShop = [&]() -> bool {
        m_form->openScreen(QStringLiteral("Createnew1"));
        frame = qobject_cast<orders::TfrmShoppingCart *>(m_form->activeFrame());
        return frame && waitFor([&] { return visiblePicturesShown(frame); }, 60000);
    };
    // Once under the server's log: the statements, the round trips and
    // the selection query itself.
    bool opened = false;
    const QList<LogEntry> log = capture([&] { opened = openShop(); });
    if (!opened) {
        fail(open, QStringLiteral("the shop tab did not show its cards"));
        return;
    }
    dump(QStringLiteral("1-open-shop"), log);
    QString selection;
    int pictureReads = 0;
    for (const QString &sql : statements(log)) {
        if (selection.isEmpty() && sql.contains(QLatin1String("JOIN userselection")) && isRead(sql))
            selection = sql;
        if (sql.contains(QLatin1String("jos_qel_pictures")))
            ++pictureReads;
    }
    open.roundTrips = roundTrips(log);
    visible = int(visibleRows(frame).size());
    closeTabs();
    if (selection.isEmpty()) {
        fail(open, QStringLiteral("no selection query was seen"));
        return;
    }

    for (int i = 0; i < m_s.repeat; ++i) {
        const qint64 before = m_conn->statementCount();
        QElapsedTimer t;
        t.start();
        if (!openShop()) {
            fail(open, QStringLiteral("the shop tab did not show its cards"));
            return;
        }
        open.program << msSince(t);
        open.statements = m_conn->statementCount() - before;
        rows = frame->selectionModel()->rowCount();
        memory.program << residentMb();

        // A picture from the cache: what a card costs once its picture was read.
        {
            orders::SelectionModel probe(m_md->dbCartSelection, &m_md->pictures());
            const QList<int> shown = visibleRows(frame);
            for (int r : shown)
                probe.index(r).data(orders::SelectionModel::HasPictureRole);
            QElapsedTimer p;
            p.start();
            probe.loadPendingPictures();
            if (!shown.isEmpty())
                picture.program << msSince(p) / double(shown.size());
        }
        closeTabs();

        QElapsedTimer r;
        r.start();
        const qint64 got = m_raw.exec(selection);
        if (got < 0) {
            fail(open, m_raw.error());
            return;
        }
        open.raw << msSince(r);
    }
    open.note = QStringLiteral("%1 cards, %2 visible, %3 picture reads").arg(rows).arg(visible).arg(pictureReads);
    picture.note = QStringLiteral("per visible card, JPEG from the picture cache to the card's image");
    memory.note = QStringLiteral("resident after the shop tab with %1 cards").arg(rows);
}

// ---- 2: the two-word search ---------------------------------------------------

void Bench::caseSearch(Row &row)
{
    closeTabs();
    m_form->openScreen(QStringLiteral("Createnew1"));
    auto *frame = qobject_cast<orders::TfrmShoppingCart *>(m_form->activeFrame());
    if (!frame) {
        fail(row, QStringLiteral("no shop tab"));
        return;
    }
    QCoreApplication::processEvents();
    // Two words of a product name in the middle of the region's range.
    QString words;
    const QList<QStringList> names = m_admin.rows(
        QStringLiteral("SELECT product_name FROM jos_vm_product WHERE country_id = %1 AND product_publish = 'Y' "
                       "AND product_name LIKE '%% %%' ORDER BY product_sku LIMIT 1 OFFSET 50")
            .arg(m_region));
    if (!names.isEmpty()) {
        const QStringList parts = names.first().first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        words = parts.value(0) + QLatin1Char(' ') + parts.value(parts.size() - 1);
    }
    if (words.trimmed().isEmpty())
        words = QStringLiteral("OV1 OV1");
    auto search = [&](const QString &text) {
        frame->SearchEdit->setText(text);
        frame->TimerSlowSearch->stop();
        frame->TimerSlowSearchTimer();
    };
    const QList<LogEntry> log = capture([&] { search(words); });
    dump(QStringLiteral("2-search"), log);
    search(QString());
    QString filtered;
    for (const QString &sql : statements(log))
        if (sql.contains(QLatin1String("LIKE")) && isRead(sql))
            filtered = sql;
    row.roundTrips = roundTrips(log);
    if (filtered.isEmpty()) {
        fail(row, QStringLiteral("no search statement was seen"));
        return;
    }
    qint64 found = 0;
    for (int i = 0; i < m_s.repeat; ++i) {
        frame->SearchEdit->setText(words);
        frame->TimerSlowSearch->stop();
        const qint64 before = m_conn->statementCount();
        QElapsedTimer t;
        t.start();
        frame->TimerSlowSearchTimer();  // the end of the debounce
        row.program << msSince(t);
        row.statements = m_conn->statementCount() - before;
        found = frame->selectionModel()->rowCount();
        search(QString());
        QCoreApplication::processEvents();

        QElapsedTimer r;
        r.start();
        if (m_raw.exec(filtered) < 0) {
            fail(row, m_raw.error());
            return;
        }
        row.raw << msSince(r);
    }
    row.note = QStringLiteral("\"%1\": %2 cards").arg(words).arg(found);
    closeTabs();
}

// ---- 3: the cart check ----------------------------------------------------------

void Bench::caseCartCheck(Row &row)
{
    if (!fillCart()) {
        fail(row, QStringLiteral("not enough products in stock for a %1-line cart").arg(m_s.lines));
        return;
    }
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
    row.roundTrips = roundTrips(log);
    QStringList reads;
    for (const QString &sql : statements(log))
        if (!isUnitControl(sql))
            reads << sql;
    for (int i = 0; i < m_s.repeat; ++i) {
        const qint64 before = m_conn->statementCount();
        QElapsedTimer t;
        t.start();
        if (!check()) {
            fail(row, QStringLiteral("the cart check did not pass"));
            return;
        }
        row.program << msSince(t);
        row.statements = m_conn->statementCount() - before;

        QElapsedTimer r;
        r.start();
        for (const QString &sql : reads)
            if (m_raw.exec(sql) < 0) {
                fail(row, m_raw.error());
                return;
            }
        row.raw << msSince(r);
    }
    row.note = QStringLiteral("%1 lines, %2 statements replayed").arg(m_s.lines).arg(reads.size());
}

// ---- 4: writing an order ----------------------------------------------------------

void Bench::caseOrderWriting(Row &row)
{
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
    request.shipDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    request.checkReference = false;
    request.customerNote = QStringLiteral("Benchmark order");
    request.deliveryLines = {QStringLiteral("Dock 2"), QString(), QString()};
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
    row.roundTrips = roundTrips(log);
    // What the writing may take: re-reads of the orders (2) and the
    // products (1), n stock changes, the header's insert, read-back, key
    // and fill with its re-read (5), per line a product re-read and the
    // line (2n), the total, history, two addresses with the sender's read,
    // the status (6), the cart's delete and two re-reads (3).
    row.allowedTrips = 3 * qint64(m_s.lines) + 18;
    QStringList replay;
    for (const QString &sql : statements(log))
        if (!isUnitControl(sql))
            replay << sql;

    for (int i = 0; i < m_s.repeat; ++i) {
        if (!fillCart()) {
            fail(row, QStringLiteral("the cart could not be filled"));
            return;
        }
        const qint64 before = m_conn->statementCount();
        QElapsedTimer t;
        t.start();
        error = write();
        row.program << msSince(t);
        row.statements = m_conn->statementCount() - before;
        if (!error.isEmpty()) {
            fail(row, error);
            return;
        }

        if (!fillCart()) {
            fail(row, QStringLiteral("the cart could not be filled"));
            return;
        }
        QElapsedTimer r;
        r.start();
        bool ok = m_raw.exec(QByteArrayLiteral("START TRANSACTION")) >= 0;
        for (const QString &sql : replay)
            ok = ok && m_raw.exec(sql) >= 0;
        ok = ok && m_raw.exec(QByteArrayLiteral("COMMIT")) >= 0;
        row.raw << msSince(r);
        if (!ok) {
            m_raw.exec(QByteArrayLiteral("ROLLBACK"));
            fail(row, QStringLiteral("replay: ") + m_raw.error());
            return;
        }
    }
    m_admin.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = %1").arg(m_userId));
    row.note = QStringLiteral("%1 lines; %2 statements replayed in one transaction; statements the writing may take: %3")
                   .arg(m_s.lines)
                   .arg(replay.size())
                   .arg(row.allowedTrips);
}

// ---- 5, 7b: the order list -----------------------------------------------------

void Bench::caseOrderList(Row &open, Row &filter, Row &memory)
{
    closeTabs();
    const QString city = m_admin.scalar(
        QStringLiteral("SELECT a.city FROM jos_vm_order_user_info a JOIN jos_vm_orders o ON o.order_id = a.order_id "
                       "WHERE o.country_id = %1 AND a.address_type = 'ST' GROUP BY a.city ORDER BY COUNT(*) DESC LIMIT 1")
            .arg(m_region));
    orders::TfrmOrders *frame = nullptr;
    auto openList = [&]() -> bool {
        m_form->openScreen(QStringLiteral("SearchOrders1"));
        frame = qobject_cast<orders::TfrmOrders *>(m_form->activeFrame());
        QCoreApplication::processEvents();
        return frame != nullptr;
    };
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
    const QList<LogEntry> filterLog = capture(filterList);
    dump(QStringLiteral("5a-open-order-list"), openLog);
    dump(QStringLiteral("5b-filter-order-list"), filterLog);
    closeTabs();
    auto listQuery = [](const QList<LogEntry> &log) {
        QString found;
        for (const QString &sql : statements(log))
            if (sql.contains(QLatin1String("LIMIT 20000")) && isRead(sql))
                found = sql;
        return found;
    };
    const QString openSql = listQuery(openLog);
    const QString filterSql = listQuery(filterLog);
    open.roundTrips = roundTrips(openLog);
    filter.roundTrips = roundTrips(filterLog);
    if (openSql.isEmpty() || filterSql.isEmpty()) {
        fail(open, QStringLiteral("no order list query was seen"));
        return;
    }
    qint64 rows = 0;
    qint64 filtered = 0;
    for (int i = 0; i < m_s.repeat; ++i) {
        qint64 before = m_conn->statementCount();
        QElapsedTimer t;
        t.start();
        openList();
        open.program << msSince(t);
        open.statements = m_conn->statementCount() - before;
        rows = frame->orderModel()->rowCount();
        memory.program << residentMb();

        before = m_conn->statementCount();
        t.start();
        filterList();
        filter.program << msSince(t);
        filter.statements = m_conn->statementCount() - before;
        filtered = frame->orderModel()->rowCount();
        closeTabs();

        QElapsedTimer r;
        r.start();
        if (m_raw.exec(openSql) < 0) {
            fail(open, m_raw.error());
            return;
        }
        open.raw << msSince(r);
        r.start();
        if (m_raw.exec(filterSql) < 0) {
            fail(filter, m_raw.error());
            return;
        }
        filter.raw << msSince(r);
    }
    open.note = QStringLiteral("%1 orders listed").arg(rows);
    filter.note = QStringLiteral("address \"%1\": %2 orders").arg(city).arg(filtered);
    memory.note = QStringLiteral("resident after the order list with %1 orders (shop tab closed)").arg(rows);
}

// ---- 6: start to the login form ---------------------------------------------------

/// Milliseconds from starting `program` until Qt draws a window whose line
/// in the widget painting log contains `window`. The log is Qt's own, so the
/// program is run as it ships, untouched; it is stopped once it drew.
double timeToDrawn(const QString &program, const QStringList &arguments, const QString &window, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    double ms = -1;
    QByteArray out;
    while (ms < 0 && (p.waitForReadyRead(30000) || p.bytesAvailable() > 0)) {
        out += p.readAll();
        qsizetype from = 0;
        for (qsizetype nl = out.indexOf('\n'); nl >= 0; nl = out.indexOf('\n', from)) {
            const QByteArray line = out.mid(from, nl - from);
            from = nl + 1;
            if (line.contains("qt.widgets.painting: Drawing") && line.contains(window.toUtf8())) {
                ms = msSince(t);
                break;
            }
        }
        out = out.mid(from);
    }
    if (ms < 0 && error)
        *error = QStringLiteral("%1 did not draw its window").arg(program);
    p.kill();
    p.waitForFinished(5000);
    return ms;
}

void Bench::caseStart(Row &row)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = QDir(dir).filePath(QStringLiteral("ovrelshop"));
    const QString bare = QDir(dir).filePath(QStringLiteral("ovrel-bench-bare"));
    for (int i = 0; i < m_s.repeat; ++i) {
        QString error;
        // NOUPDATE: the update check asks a server on the network.
        const double shown = timeToDrawn(program, {QStringLiteral("NOUPDATE")}, QStringLiteral("SplashForm"), &error);
        const double yardstick = timeToDrawn(bare, {}, QStringLiteral("BareWindow"), &error);
        if (shown < 0 || yardstick < 0) {
            fail(row, error);
            return;
        }
        row.program << shown;
        row.raw << yardstick;
    }
    row.note = QStringLiteral("processes: ovrelshop to its login form drawn, a bare Qt window drawn");
}

// ---- the table ----------------------------------------------------------------------

void Bench::print(const QList<Row> &rows)
{
    QTextStream out(stdout);
    out << "\nOvrelShop benchmark: " << m_s.machine << "\n"
        << "tenant " << m_s.database << ", " << m_s.repeat << " runs per case, interleaved; times in ms\n\n";
    out << "| case | program min | program median | raw min | raw median | ratio (min) | ratio (median) "
           "| target | statements | round trips | verdict | notes |\n"
        << "|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---|---|\n";
    for (const Row &r : rows) {
        const int d = r.unit == u"MB" ? 0 : 2;
        out << "| " << r.id << " " << r.name << (r.unit == u"ms" ? QString() : QStringLiteral(" (%1)").arg(r.unit))
            << " | " << num(minOf(r.program), d) << " | " << num(medianOf(r.program), d) << " | "
            << num(minOf(r.raw), d) << " | " << num(medianOf(r.raw), d) << " | " << num(r.ratioMin()) << " | "
            << num(r.ratioMedian()) << " | " << r.target << " | " << (r.statements < 0 ? QStringLiteral("-") : QString::number(r.statements))
            << " | " << (r.roundTrips < 0 ? QStringLiteral("-") : QString::number(r.roundTrips)) << " | " << r.verdict()
            << " | " << (r.error.isEmpty() ? r.note : r.error) << " |\n";
    }
    out.flush();
}

bool Bench::writeCsv(const QList<Row> &rows)
{
    if (m_s.csv.isEmpty())
        return true;
    QFile f(m_s.csv);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    auto q = [](QString s) { return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    out << "case,name,unit,runs,program_min,program_median,raw_min,raw_median,ratio_min,ratio_median,target,"
           "statements,round_trips,verdict,notes\n";
    for (const Row &r : rows)
        out << r.id << ',' << q(r.name) << ',' << r.unit << ',' << r.program.size() << ',' << num(minOf(r.program), 3)
            << ',' << num(medianOf(r.program), 3) << ',' << num(minOf(r.raw), 3) << ',' << num(medianOf(r.raw), 3) << ','
            << num(r.ratioMin(), 3) << ',' << num(r.ratioMedian(), 3) << ',' << q(r.target) << ',' << r.statements << ','
            << r.roundTrips << ',' << r.verdict() << ',' << q(r.error.isEmpty() ? r.note : r.error) << '\n';
    return out.status() == QTextStream::Ok;
}

int Bench::run()
{
    if (!setUp())
        return 2;
    Row shop = makeRow(QStringLiteral("1"), QStringLiteral("open the shop tab"), QStringLiteral("<= 1.25x"));
    shop.limitRatio = 1.25;
    Row picture = makeRow(QStringLiteral("1b"), QStringLiteral("picture from the cache"), QStringLiteral("<= 1 ms"));
    picture.limitAbsolute = 1.0;
    Row search = makeRow(QStringLiteral("2"), QStringLiteral("two-word search"), QStringLiteral("<= 1.25x"));
    search.limitRatio = 1.25;
    Row cart = makeRow(QStringLiteral("3"), QStringLiteral("cart check, %1 lines").arg(m_s.lines), QStringLiteral("<= 1.25x"));
    cart.limitRatio = 1.25;
    Row writing = makeRow(QStringLiteral("4"), QStringLiteral("write a %1-line order").arg(m_s.lines),
                QStringLiteral("<= 1.5x, round trips <= its statements"));
    writing.limitRatio = 1.5;
    Row list = makeRow(QStringLiteral("5a"), QStringLiteral("open the order list"), QStringLiteral("<= 1.25x"));
    list.limitRatio = 1.25;
    Row filter = makeRow(QStringLiteral("5b"), QStringLiteral("order list filter change"), QStringLiteral("<= 1.25x"));
    filter.limitRatio = 1.25;
    Row start = makeRow(QStringLiteral("6"), QStringLiteral("start to the login form"), QStringLiteral("<= 1.5x"));
    start.limitRatio = 1.5;
    Row shopMemory = makeRow(QStringLiteral("7a"), QStringLiteral("memory, shop tab"), QStringLiteral("< 250 MB"));
    shopMemory.unit = QStringLiteral("MB");
    shopMemory.limitAbsolute = 250;
    Row listMemory = makeRow(QStringLiteral("7b"), QStringLiteral("memory, order list"), QStringLiteral("-"));
    listMemory.unit = QStringLiteral("MB");

    auto wanted = [this](const char *group) { return m_s.only.isEmpty() || m_s.only.contains(QLatin1String(group)); };
    QList<Row *> ran;
    if (wanted("shop")) {
        caseShop(shop, picture, shopMemory);
        ran << &shop << &picture << &shopMemory;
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
    if (wanted("start")) {
        caseStart(start);
        ran << &start;
    }
    closeTabs();

    QList<Row> rows;
    for (const Row *r : {&shop, &picture, &search, &cart, &writing, &list, &filter, &start, &shopMemory, &listMemory})
        if (ran.contains(r))
            rows << *r;
    print(rows);
    if (!writeCsv(rows))
        std::fprintf(stderr, "ovrel-bench: cannot write %s\n", qPrintable(m_s.csv));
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
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    return QStringLiteral("%1, %2 cores (%3), %4").arg(cpu).arg(sysconf(_SC_NPROCESSORS_ONLN)).arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
        {QStringLiteral("repeat"), QStringLiteral("Runs per case (at least 5 unless --quick)."), QStringLiteral("N"),
         QStringLiteral("7")},
        {QStringLiteral("lines"), QStringLiteral("Lines of the cart and the order."), QStringLiteral("N"), QStringLiteral("100")},
        {QStringLiteral("csv"), QStringLiteral("Write the table as CSV to FILE."), QStringLiteral("FILE")},
        {QStringLiteral("quick"), QStringLiteral("One run per case: checks that every case runs.")},
        {QStringLiteral("dump"), QStringLiteral("Write the statements each case sent into DIR."), QStringLiteral("DIR")},
        {QStringLiteral("only"), QStringLiteral("Run only these case groups: shop, search, cart, order, list, start."),
         QStringLiteral("GROUPS")},
    };
    parser.addOptions(options);
    parser.process(app);

    Settings s;
    s.socket = parser.value(QStringLiteral("socket"));
    s.database = parser.value(QStringLiteral("database"));
    s.user = parser.value(QStringLiteral("user"));
    s.adminUser = parser.isSet(QStringLiteral("admin-user")) ? parser.value(QStringLiteral("admin-user"))
                                                             : qEnvironmentVariable("USER");
    s.editions = parser.value(QStringLiteral("editions"));
    s.login = parser.value(QStringLiteral("login"));
    s.loginPassword = parser.value(QStringLiteral("login-password"));
    s.csv = parser.value(QStringLiteral("csv"));
    s.quick = parser.isSet(QStringLiteral("quick"));
    s.dump = parser.value(QStringLiteral("dump"));
    s.only = parser.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    s.repeat = s.quick ? 1 : std::max(5, parser.value(QStringLiteral("repeat")).toInt());
    s.lines = std::max(1, parser.value(QStringLiteral("lines")).toInt());
    s.machine = machineText();
    QFile pw(parser.value(QStringLiteral("password-file")));
    if (pw.open(QIODevice::ReadOnly))
        s.password = QString::fromUtf8(pw.readAll()).trimmed();
    if (s.socket.isEmpty() || s.database.isEmpty() || s.user.isEmpty() || s.editions.isEmpty()) {
        std::fprintf(stderr, "ovrel-bench: --socket, --database, --user and --editions are needed; "
                             "scripts/bench gives them\n");
        return 2;
    }
    return Bench(s).run();
}
