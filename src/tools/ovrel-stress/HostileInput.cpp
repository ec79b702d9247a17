/*
 * Drives the program's real shop, checkout, order list, address editor and users screens headless,
 * typing generated hostile text into their editors and checking what they show and store.
 * runHostile makes a throwaway tenant database and adds countries and categories. It then opens
 * three logged-in Sessions on connections of their own, writes a few orders, and repeats rounds
 * over the widgets until the typed-input budget is spent. Every prompt the program raises goes
 * through the answerer that installObserver sets; it counts the prompt and records a finding when
 * the text looks like a raw database error, labelled with g_where. After the rounds, stored text
 * is checked against column widths, counts and findings are printed, and the database is dropped
 * only when nothing was found and --keep is absent.
 */
#include "HostileInput.h"

#include "StressCommon.h"
#include "StressTenant.h"

#include "admin/UsersFrame.h"
#include "app/ConnectionStep.h"
#include "data/MainData.h"
#include "data/Money.h"
#include "orders/AddressDialogs.h"
#include "orders/AddressLogic.h"
#include "shop/CartLinesModel.h"
#include "shop/CartPanel.h"
#include "orders/CheckOutFrame.h"
#include "orders/OrderListModels.h"
#include "orders/OrdersFrame.h"
#include "orders/OrderWriting.h"
#include "shop/SelectionDelegate.h"
#include "shop/SelectionModel.h"
#include "shop/ShoppingCartFrame.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace stress {

namespace {

// Flushes after every line so progress shows at once, even when stdout is a pipe or a file.
void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

/// Hostile text of every kind a user or a pasted document can bring.
class HostileText
{
public:
    // One generator per run, seeded from the options. The same seed gives the same inputs as long
    // as the widgets ask for values in the same order.
    explicit HostileText(quint64 seed) : m_random(seed) {}

    QString next()
    {
        // Built once and shared by every call. It holds quote and wildcard characters, SQL
        // fragments, placeholder-like tokens, control characters, right-to-left and combining
        // text, emoji, out-of-range numbers, whitespace, and short tokens such as ST-A that are
        // also SKUs in this run.
        static const QStringList pieces{
            QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\\'"),
            QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("%_%"), QStringLiteral("[a-z]"),
            QStringLiteral("' OR '1'='1"), QStringLiteral("'; DROP TABLE jos_vm_orders; --"),
            QStringLiteral("\" OR \"\"=\""), QStringLiteral("1; DELETE FROM jos_users"), QStringLiteral("*/ /*"),
            QStringLiteral("UNION SELECT password FROM jos_users"), QStringLiteral("`"), QStringLiteral(":region"),
            QStringLiteral("?"), QStringLiteral("$1"), QStringLiteral("\t"), QStringLiteral("\r\n"),
            QString(QChar(0x01)), QString(QChar(0x1b)), QString(QChar(0x7f)), QString(QChar(0x00)),
            QStringLiteral("\u202Egnp.exe"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
            QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("\U0001F600\U0001F6D2"),
            QStringLiteral("e\u0301"), QStringLiteral("\uFEFF"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
            QStringLiteral("99999999999999999999"), QStringLiteral("-1"), QStringLiteral("-2147483649"),
            QStringLiteral("2147483648"), QStringLiteral("1e309"), QStringLiteral("NaN"), QStringLiteral("0x7fffffff"),
            QStringLiteral("3,5"), QStringLiteral("  "), QStringLiteral("OV"), QStringLiteral("ST-A"),
        };
        // kind falls in 0..99. Values 0 to 2 (3 in 100) give 10,000 letters A, 3 to 5 (3 in 100)
        // give one random piece repeated to that length, and all others give one to four random
        // pieces joined.
        const int kind = int(m_random.bounded(100));
        if (kind < 6) {
            // Very long: one piece repeated, or a mix, to 10,000 characters.
            const QString piece = pieces.at(int(m_random.bounded(pieces.size())));
            QString out;
            while (out.size() < 10000)
                out += kind < 3 ? QStringLiteral("A") : piece;
            // left() trims the last repeat, since a multi-character piece can overshoot. For
            // example, an 11-character piece reaches 10,010 characters before the loop stops.
            return out.left(10000);
        }
        // bounded(4) yields 0..3, so the text has one to four pieces.
        const int parts = 1 + int(m_random.bounded(4));
        QString out;
        for (int i = 0; i < parts; ++i)
            out += pieces.at(int(m_random.bounded(pieces.size())));
        return out;
    }

    // Uses the same generator to pick rows and rounds, so every random choice comes from one
    // seeded sequence.
    int bounded(int n) { return int(m_random.bounded(n)); }

private:
    QRandomGenerator m_random;
};

/// Types a text into an editor as a user would: short text key by key,
/// long text pasted (the editor's own limits apply either way).
void typeInto(QWidget *editor, const QString &text, bool replace = true)
{
    // With replace, the whole content is selected so the typed text overwrites it. Without
    // replace, a line edit's cursor moves to the end so the text is appended. A plain text edit
    // without replace keeps its cursor where it is.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        replace ? line->selectAll() : line->end(false);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor); plain && replace)
        plain->selectAll();
    // 64 characters is the switch. A few joined pieces are typed key by key, while the
    // 10,000-character texts go through the clipboard.
    if (text.size() <= 64) {
        // Key by key, each key carrying its character (any script, emoji
        // as one key); the editor decides what it takes.
        for (const uint point : text.toUcs4()) {
            // Each code point becomes a QString of one or two UTF-16 units, so a character outside
            // the BMP is sent as a single key.
            const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1);
            // The key code is unknown and the character travels as the event text, so any
            // character can be sent without a matching key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
            // sendEvent delivers directly rather than through the event queue, so the text is in
            // the editor when the loop ends.
            QCoreApplication::sendEvent(editor, &press);
            QCoreApplication::sendEvent(editor, &release);
        }
        return;
    }
    // The system clipboard is overwritten with the test text, and Ctrl+V then goes through the
    // editor's own paste handling.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // Without a clipboard the text is inserted as a paste would (the editor's limits still apply).
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->text().isEmpty())
        line->insert(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(editor); plain && plain->toPlainText().isEmpty())
        plain->insertPlainText(text);
}

/// Everything the run looked at and what broke.
struct Findings {
    // Every input sent through runHostile's typed helper counts one; the rounds stop once this
    // reaches the requested count.
    int typed = 0;
    // Counts every prompt raised while g_findings points here, whatever its kind.
    int prompts = 0;
    QStringList faults;
    // At most 40 findings are kept. The 41st becomes a single "..." and later ones are dropped, so
    // the list printed at the end stays short.
    void fault(const QString &text)
    {
        if (faults.size() < 40)
            faults << text;
        else if (faults.size() == 40)
            faults << QStringLiteral("...");
    }
};

// The answerer reads this pointer. It points at runHostile's Findings only from installObserver
// until after the column check, and is null otherwise.
Findings *g_findings = nullptr;
// Names the screen in work; it prefixes each finding and each verbose prompt line, and keys the
// per-screen input counts.
QString g_where;

// A case-insensitive search anywhere in the text for database driver names and typical server
// error phrases. A single hit counts as a raw database error shown to the user.
bool rawSqlText(const QString &text)
{
    static const QRegularExpression sql(
        QStringLiteral("QMYSQL|MariaDB|MySQL|SQL syntax|syntax to use|Unknown column|Duplicate entry|Data too long|"
                       "Incorrect string value|Incorrect integer|Out of range value|doesn't exist|near '|"
                       "Unable to (execute|prepare)|Truncated incorrect"),
        QRegularExpression::CaseInsensitiveOption);
    return sql.match(text).hasMatch();
}

void installObserver()
{
    // Prompt answering is replaced for the whole process and stays installed after the run. Once
    // g_findings is null, prompts are only answered, not counted.
    platform::setAnswerer([](const platform::Prompt &prompt) {
        // OVREL_STRESS_VERBOSE only needs to exist, with any value, for each prompt to be printed
        // with its screen and up to 160 characters.
        if (qEnvironmentVariableIsSet("OVREL_STRESS_VERBOSE"))
            say(QStringLiteral("  [%1] %2: %3").arg(g_where, prompt.kind, prompt.text.left(160)));
        if (g_findings) {
            ++g_findings->prompts;
            if (rawSqlText(prompt.text) || rawSqlText(prompt.title))
                g_findings->fault(g_where + QStringLiteral(": raw database error shown: ") + prompt.text.left(300));
        }
        // Yes / OK / the first choice, so that every path goes on.
        return 0;
    });
}

/// One shopper's or staff member's session: the program's data module on a
/// connection of its own, logged in.
struct Session {
    // The program's own data module. Its MyConnection is opened for this session alone, so the
    // three users' screens do not share a connection.
    data::TMainData md;
    // Held so the connection step lives as long as the session; it is built on md's connection.
    std::unique_ptr<app::ConnectionStep> step;
    int userId = 0;
    QString role;

    // The order matters: connect, make the connection strict, let the connection step prepare the
    // user selection, then point the users query at the login. Any failing step returns false.
    // userId and role are read from jos_users, and an unknown login also returns false.
    bool open(const Target &target, const QString &login)
    {
        if (!openConnection(*md.MyConnection, target))
            return false;
        // Strict: a text longer than its column fails loudly instead of being cut.
        if (!md.MyConnection->run(QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'"),
                                  {}, data::StatementKind::Write).ok)
            return false;
        step = std::make_unique<app::ConnectionStep>(*md.MyConnection);
        if (!step->prepareUserSelection())
            return false;
        md.qryUsers->setParamAndRequery(QStringLiteral("username"), login);
        md.dbParameters->open();
        // The function column becomes the role that the order requests and the address scope are
        // given.
        auto r = md.MyConnection->run(QStringLiteral("SELECT id, `function` FROM jos_users WHERE username = :u"),
                                      {{QStringLiteral("u"), login}});
        if (!r.ok || !r.query.next())
            return false;
        userId = r.query.value(0).toInt();
        role = r.query.value(1).toString();
        return true;
    }
};

// The SKUs stored for one region; the shop search check holds every shown card against this set. A
// failed query yields an empty set.
QSet<QString> skusOf(data::Connection &c, int region)
{
    QSet<QString> out;
    auto r = c.run(QStringLiteral("SELECT product_sku FROM jos_vm_product WHERE country_id = :r"),
                   {{QStringLiteral("r"), region}});
    while (r.ok && r.query.next())
        out.insert(r.query.value(0).toString());
    return out;
}

// Writes a cart row straight into the table with quantity 1 and prices of 1.0, so the cart and
// checkout always have a line to work on. The result is not looked at.
void addCartLine(data::Connection &c, int userId, const QString &sku)
{
    c.run(QStringLiteral("INSERT INTO jos_qel_shoppingcart (user_id, sku, description, quantity, item_price, line_price) "
                         "VALUES (:u, :s, 'Hostile line', 1, 1.0, 1.0)"),
          {{QStringLiteral("u"), userId}, {QStringLiteral("s"), sku}}, data::StatementKind::Write);
}

/// The columns whose stored text is longer than the column holds.
void checkColumnLengths(data::Connection &c, Findings &findings, int *columns)
{
    // Lists every char and varchar column of the current database with its declared width; other
    // text types are not examined.
    auto r = c.run(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
                                  "WHERE TABLE_SCHEMA = DATABASE() AND DATA_TYPE IN ('varchar', 'char')"));
    // All columns are collected first and then counted one at a time on the same connection.
    QList<std::tuple<QString, QString, qint64>> all;
    while (r.ok && r.query.next())
        all.append({r.query.value(0).toString(), r.query.value(1).toString(), r.query.value(2).toLongLong()});
    for (const auto &[table, column, width] : all) {
        // Counts every column examined, whether or not its count query succeeds.
        ++*columns;
        // Table and column names come from information_schema and are inserted with backticks,
        // while the width is bound. For example, a varchar(64) column is searched for values of 65
        // characters or more.
        auto n = c.run(QStringLiteral("SELECT COUNT(*) FROM `%1` WHERE CHAR_LENGTH(`%2`) > :w").arg(table, column),
                       {{QStringLiteral("w"), width}});
        if (n.ok && n.query.next() && n.query.value(0).toInt() > 0)
            findings.fault(QStringLiteral("%1.%2 holds text longer than %3").arg(table, column).arg(width));
    }
}

} // namespace

int runHostile(const HostileOptions &options)
{
    Target target;
    target.serverDir = options.serverDir;
    // The database is named after the process id and the seed, so pid 4242 with seed 1 gives
    // hostile_4242_1 and parallel runs get separate databases.
    target.database = QStringLiteral("hostile_%1_%2").arg(QCoreApplication::applicationPid()).arg(options.seed);
    Tenant tenant;
    QString error;
    say(QStringLiteral("ovrel-stress hostile: %1 inputs, seed %2, database %3")
            .arg(options.count).arg(options.seed).arg(target.database));
    // On failure whatever was made is dropped and 2 is returned. This keeps setup trouble apart
    // from found faults, which return 1.
    if (!createTenant(target, options.sourceDir, 3, 1, tenant, &error)) {
        say(QStringLiteral("The tenant could not be made: ") + error);
        dropTenant(target);
        return 2;
    }
    {
        // The shop shows products of a category only, and the address editor
        // offers the countries of the look-up table.
        data::Connection setup;
        // The open's result is not checked; a failed open shows up as the first statement failing.
        openConnection(setup, target);
        // Two countries are added, then one category per country_id found among the products, then
        // every product is linked to the category of its own country_id.
        for (const char *sql :
             {"INSERT INTO jos_vm_country (country_name, country_3_code) VALUES "
              "('Belgium', 'BEL'), ('Netherlands', 'NLD')",
              "INSERT INTO jos_vm_category (category_name, category_publish, list_order, country_id, parent_id) "
              "SELECT DISTINCT CONCAT('Articles ', country_id), 'Y', 1, country_id, 0 FROM jos_vm_product",
              "INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) "
              "SELECT c.category_id, p.product_id, 1 FROM jos_vm_product p "
              "JOIN jos_vm_category c ON c.country_id = p.country_id"}) {
            // Any failing statement drops the database and ends the run with 2.
            if (!setup.run(QString::fromLatin1(sql), {}, data::StatementKind::Write).ok) {
                say(QStringLiteral("The tenant could not be made: ") + setup.lastError().text());
                dropTenant(target);
                return 2;
            }
        }
    }
    // findings lives until runHostile returns, which outlasts g_findings pointing at it.
    Findings findings;
    g_findings = &findings;
    installObserver();

    Session shopper;   // shopper1, Belgium: shop, cart, checkout, addresses
    Session limited;   // the "Shopper NoStock" of School: the order list shows only their own orders
    Session staff;     // staff1, Kesto Management: the users screen
    // An empty login (value(0) on an empty list) finds no jos_users row, so open fails and the run
    // ends with 2.
    if (!shopper.open(target, tenant.shoppers.value(0)) || !limited.open(target, tenant.noStockShopper)
        || !staff.open(target, tenant.staff.value(0))) {
        say(QStringLiteral("The sessions could not be opened"));
        dropTenant(target);
        return 2;
    }
    // Orders of several users and regions, so that the order list has rows to keep out.
    for (const Session *s : {&shopper, &limited}) {
        // Each session gets three orders, each made of a cart line with a SKU of its own region
        // followed by DoShip. The shopper's three are subtracted later when counting orders stored
        // by the checkout.
        for (int i = 0; i < 3; ++i) {
            addCartLine(*s->md.MyConnection, s->userId, s == &shopper ? QStringLiteral("ST-A") : QStringLiteral("SC-1"));
            orders::OrderRequest request;
            request.userId = s->userId;
            request.role = s->role;
            request.region = s == &shopper ? Belgium : School;
            // The userInfoId is "st-" plus the login, the same form the checkout is given as its
            // delivery address.
            request.userInfoId = QStringLiteral("st-") + (s == &shopper ? tenant.shoppers.value(0) : tenant.noStockShopper);
            // The ship date is today at midnight.
            request.shipDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            orders::OrderWriting(*s->md.MyConnection).DoShip(request);
        }
    }
    // Read once after seeding. The rounds reset Belgian stock but add no products, so the set
    // still holds at every check.
    const QSet<QString> belgiumSkus = skusOf(*shopper.md.MyConnection, Belgium);

    HostileText hostile(options.seed);

    // The shop tab, shown, with its cards and cart column.
    auto shop = std::make_unique<orders::TfrmShoppingCart>(shopper.md);
    // The shop is shown and made active so that focus and key clicks reach its widgets. If it is
    // not active within 3 seconds, the run only says so and goes on.
    shop->setRegion(Belgium);
    shop->setCompact(false);
    shop->Initialize();
    shop->resize(1280, 730);
    shop->show();
    QApplication::setActiveWindow(shop.get());
    if (!QTest::qWaitForWindowActive(shop.get(), 3000))
        say(QStringLiteral("  (the shop window did not become active)"));

    // The checkout with the shopper's own address.
    auto checkout = std::make_unique<orders::TfrmCheckOut>(shopper.md);
    orders::CheckOutSession checkoutSession;
    checkoutSession.region = Belgium;
    checkoutSession.regionText = QStringLiteral("Belgium");
    checkout->setSession(checkoutSession);
    // Uses the same "st-" form as the orders seeded above.
    checkout->setDeliveryAddress(QStringLiteral("st-") + tenant.shoppers.value(0));
    checkout->Initialize();

    // The order list of the limited shopper.
    auto orderList = std::make_unique<orders::TfrmOrders>(limited.md);
    orders::OrdersSession ordersSession;
    // Fixed callbacks for the test: School as region, the current time, the program's money text,
    // and 0 for external stock.
    ordersSession.region = [] { return orders::RegionChoice{School, false}; };
    ordersSession.now = [] { return QDateTime::currentDateTime(); };
    ordersSession.money = [](double v) { return data::moneyText(v); };
    ordersSession.checkExternalStock = [](int) { return 0; };
    orderList->setSession(ordersSession);
    orderList->Initialize();

    auto users = std::make_unique<admin::TfrmUsers>(staff.md);
    users->Initialize();
    users->resize(1200, 700);
    users->show();

    // The address editor saves through this logic, scoped by the shopper's role, Belgium and the
    // shopper's id.
    orders::AddressLogic addressLogic(*shopper.md.MyConnection,
                                      orders::AddressScope::forRole(shopper.role, Belgium, shopper.userId), shopper.role);

    int round = 0;
    int ordersWritten = 0;
    int rowsChecked = 0;
    int addressesSaved = 0;
    // The budget counts typed inputs, not rounds, and is checked only between steps. A step such
    // as the checkout's seven fields can carry findings.typed a little past the count.
    auto budgetLeft = [&] { return findings.typed < options.count; };
    QMap<QString, int> typedBy;
    // Every hostile input goes through here, so it is counted in total and under the current
    // g_where.
    auto typed = [&](QWidget *editor, const QString &text, bool replace = true) {
        typeInto(editor, text, replace);
        ++findings.typed;
        ++typedBy[g_where];
    };
    while (budgetLeft()) {
        ++round;
        // Shop search: only the region's cards may show.
        g_where = QStringLiteral("shop search");
        orders::SelectionModel *cards = shop->selectionModel();
        // Every shown card's SKU must be among the Belgian SKUs read at the start.
        auto checkCards = [&] {
            for (int row = 0; row < cards->rowCount(); ++row) {
                const QString sku = cards->index(row).data(orders::SelectionModel::SkuRole).toString();
                ++rowsChecked;
                if (!belgiumSkus.contains(sku))
                    findings.fault(QStringLiteral("shop search shows %1 of another region").arg(sku));
            }
        };
        typed(shop->SearchEdit, hostile.next());
        // The slow-search timer's slot is called directly so the filter applies at once, with no
        // timer delay.
        shop->TimerSlowSearchTimer();
        checkCards();
        // The cleared search is checked too, so the unfiltered card list must also stay within the
        // region.
        shop->SearchEditClear();
        shop->TimerSlowSearchTimer();
        checkCards();

        // A card's quantity editor, typed on the card.
        g_where = QStringLiteral("card quantity");
        if (cards->rowCount() > 0) {
            // A random shown card. Pressing 1 on it may open the card's quantity editor as an
            // index widget; only if one appears is it typed into and confirmed with Return.
            const QModelIndex card = cards->index(hostile.bounded(cards->rowCount()));
            shop->SelectionView->setFocus();
            shop->SelectionView->setCurrentIndex(card);
            QTest::keyClick(shop->SelectionView, Qt::Key_1);
            if (auto *editor = qobject_cast<QLineEdit *>(shop->SelectionView->indexWidget(card))) {
                typed(editor, hostile.next());
                QTest::keyClick(editor, Qt::Key_Return);
            }
            QCoreApplication::processEvents();
            // About one round in three also presses the card's add button, so the typed quantity
            // is acted on.
            if (hostile.bounded(3) == 0)
                shop->SelectionViewQuantityButtonClick(card.row(), orders::SelectionDelegate::AddButton);
        }

        // A cart line's quantity editor.
        g_where = QStringLiteral("cart quantity");
        // An empty cart gets an ST-B line, and the panel is reloaded so that row 0 has a quantity
        // editor.
        if (shop->cartPanel()->cartModel()->rowCount() == 0)
            addCartLine(*shopper.md.MyConnection, shopper.userId, QStringLiteral("ST-B"));
        shop->cartPanel()->Initialize();
        if (orders::CartQuantityEditor *line = shop->cartPanel()->quantityEditor(0)) {
            typed(line->edit, hostile.next());
            QTest::keyClick(line->edit, Qt::Key_Return);
            QCoreApplication::processEvents();
        }

        // The checkout's fields, then "Ship order".
        g_where = QStringLiteral("checkout");
        // Each checkout adds an ST-A line first so the order has something to ship, then types
        // into all seven fields.
        if (budgetLeft()) {
            addCartLine(*shopper.md.MyConnection, shopper.userId, QStringLiteral("ST-A"));
            for (QWidget *field : std::initializer_list<QWidget *>{checkout->RefEdit, checkout->customernote,
                                                                   checkout->DeliveryEdit1, checkout->DeliveryEdit2,
                                                                   checkout->DeliveryEdit3, checkout->SenderComment,
                                                                   checkout->PersonalMSG})
                typed(field, hostile.next());
            checkout->btnShip->click();
            QCoreApplication::processEvents();
            // This counts presses, not stored orders; the stored count is read from the database
            // at the end.
            ++ordersWritten;
            // Stock for the next rounds.
            shopper.md.MyConnection->run(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 50 "
                                                        "WHERE country_id = :r"),
                                         {{QStringLiteral("r"), Belgium}}, data::StatementKind::Write);
        }

        // The address editor: a new delivery address, saved.
        g_where = QStringLiteral("address editor");
        // Runs every second round. The lambda is queued before EditDeliveryAddress opens its modal
        // dialog; it fires inside the dialog's own event loop and finds the dialog as the active
        // modal widget.
        if (budgetLeft() && round % 2 == 0) {
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<orders::TdlgNewAddress *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // Every other address passes the checks: the fields they test
                // hold plausible text with hostile text after it.
                const bool passable = round % 4 == 0;
                const QHash<QLineEdit *, QString> plausible{
                    {dialog->GridCompany, QStringLiteral("Firm ")}, {dialog->GridLastName, QStringLiteral("Peeters ")},
                    {dialog->GridAddress1, QStringLiteral("Dok Noord 4 ")}, {dialog->GridZip, QStringLiteral("9000")},
                    {dialog->GridCity, QStringLiteral("Gent ")}, {dialog->GridPhone, QStringLiteral("09 123 45 67")},
                    {dialog->GridEmail, QStringLiteral("ann@example.test")}};
                for (QLineEdit *line : dialog->findChildren<QLineEdit *>()) {
                    if (!line->isEnabled() || line->isReadOnly())
                        continue;
                    // Plausible text is set first and hostile text is appended after it (replace
                    // false). E-mail, zip and phone keep only their plausible text.
                    if (passable && plausible.contains(line)) {
                        line->setText(plausible.value(line));
                        if (line != dialog->GridEmail && line != dialog->GridZip && line != dialog->GridPhone)
                            typed(line, hostile.next(), false);
                    } else {
                        typed(line, hostile.next());
                    }
                }
                // Picks the second entry when the combo has more than one.
                if (passable && dialog->GridCountry->count() > 1)
                    dialog->GridCountry->setCurrentIndex(1);
                typed(dialog->GridSenderComment, hostile.next());
                // cxButton1 tries to save, and a dialog that is no longer visible afterwards
                // counts as saved.
                dialog->cxButton1->click();
                if (!dialog->isVisible()) {
                    ++addressesSaved;
                    return;
                }
                // Refused (a message said why): leave it.
                QPointer<orders::TdlgNewAddress> guard(dialog);
                dialog->cxButton2->click();
                QTimer::singleShot(50, [guard] {
                    if (guard && guard->isVisible())
                        guard->reject();
                });
            });
            // Opens the editor modally; the queued lambda above does the typing and closes it.
            orders::EditDeliveryAddress(nullptr, addressLogic, shopper.md, 1);
        }

        // The order list's searches: only the limited shopper's own orders of School.
        g_where = QStringLiteral("order list search");
        if (budgetLeft()) {
            typed(orderList->OrderDetailFilter, hostile.next());
            typed(orderList->AddressFilter, hostile.next());
            // Both filter slots are called directly rather than waiting for the search timer.
            orderList->AddressFilterChange();
            orderList->OrderDetailFilterChange();  // what the search timer runs
            QCoreApplication::processEvents();
            // Order ids are copied out of the shown dataset first, then each is looked up on the
            // limited session's connection. An order of another user or country is recorded; an id
            // not found is not.
            auto checkOrders = [&] {
                QStringList ids;
                data::Dataset *shown = orderList->orderModel()->dataset();
                const int idField = shown->fieldIndex(QStringLiteral("order_id"));
                for (int row = 0; row < shown->rowCount(); ++row)
                    ids << shown->value(row, idField).toString();
                for (const QString &id : std::as_const(ids)) {
                    ++rowsChecked;
                    auto r = limited.md.MyConnection->run(
                        QStringLiteral("SELECT user_id, country_id FROM jos_vm_orders WHERE order_id = :id"),
                        {{QStringLiteral("id"), id.toInt()}});
                    if (r.ok && r.query.next()
                        && (r.query.value(0).toInt() != limited.userId || r.query.value(1).toInt() != School))
                        findings.fault(QStringLiteral("order list shows order %1 of another user or region").arg(id));
                }
            };
            checkOrders();
            // The list with cleared filters is checked as well, so the full list must also hold
            // only the limited user's School orders.
            orderList->btnClearFiltersClick();
            checkOrders();
        }

        // The users screen: its search, and the cells of the first user typed over.
        g_where = QStringLiteral("users screen");
        if (budgetLeft()) {
            typed(users->SearchEdit, hostile.next());
            users->SlowSearchTimerTimer();
            users->SearchEdit->clear();
            users->SlowSearchTimerTimer();
            // UserGrid walks its rows by round number, so with 3 users round 7 edits row 1;
            // AddressGrid always edits its first row.
            for (QTableView *grid : {users->UserGrid, users->AddressGrid}) {
                QAbstractItemModel *model = grid->model();
                if (!model || model->rowCount() == 0)
                    continue;
                const int row = grid == users->UserGrid ? round % model->rowCount() : 0;
                for (int column = 0; column < model->columnCount() && budgetLeft(); ++column) {
                    const QModelIndex cell = model->index(row, column);
                    grid->setCurrentIndex(cell);  // the user in focus decides what may be edited
                    if (!(model->flags(cell) & Qt::ItemIsEditable))
                        continue;
                    // Editors closed before are gone first, so the one found is this cell's.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    // edit() opens the delegate's editor, and the last QLineEdit under the
                    // viewport is taken to be that editor.
                    grid->edit(cell);
                    const QList<QLineEdit *> editors = grid->viewport()->findChildren<QLineEdit *>();
                    if (editors.isEmpty())
                        continue;
                    typed(editors.last(), hostile.next());
                    QTest::keyClick(editors.last(), Qt::Key_Return);
                    QCoreApplication::processEvents();
                }
            }
        }
        // Prints progress every 20 rounds.
        if (round % 20 == 0)
            say(QStringLiteral("  %1 inputs typed, %2 prompts, %3 faults").arg(findings.typed).arg(findings.prompts)
                    .arg(findings.faults.size()));
    }

    g_where = QStringLiteral("after the run");
    int columns = 0;
    // Runs on the staff connection once every widget is done.
    checkColumnLengths(*staff.md.MyConnection, findings, &columns);
    // Cleared before printing, so prompts raised afterwards, for instance while the screens are
    // destroyed, are not counted.
    g_findings = nullptr;

    say(QStringLiteral("Counts"));
    say(QStringLiteral("  hostile inputs typed:                        %1").arg(findings.typed));
    say(QStringLiteral("  rounds over the widgets:                     %1").arg(round));
    int ordersStored = 0;
    {
        // The three orders seeded for the shopper are subtracted, leaving only those stored
        // through the checkout; other users' orders are not counted.
        auto r = staff.md.MyConnection->run(QStringLiteral("SELECT COUNT(*) - 3 FROM jos_vm_orders WHERE user_id = :u"),
                                            {{QStringLiteral("u"), shopper.userId}});
        if (r.ok && r.query.next())
            ordersStored = r.query.value(0).toInt();
    }
    say(QStringLiteral("  \"Ship order\" pressed in the checkout:        %1").arg(ordersWritten));
    say(QStringLiteral("  orders stored from the checkout:             %1").arg(ordersStored));
    say(QStringLiteral("  shown rows checked for region and user:      %1").arg(rowsChecked));
    say(QStringLiteral("  addresses saved from the editor:             %1").arg(addressesSaved));
    say(QStringLiteral("  messages shown:                              %1").arg(findings.prompts));
    say(QStringLiteral("  text columns checked for their length:       %1").arg(columns));
    for (auto it = typedBy.cbegin(); it != typedBy.cend(); ++it)
        say(QStringLiteral("    typed into the %1").arg(it.key() + QLatin1Char(':'), -33) + QString::number(it.value()));
    say(QStringLiteral("Invariants"));
    say(findings.faults.isEmpty()
            ? QStringLiteral("  HOLDS  no crash, no raw SQL error shown, no row of another region or user shown, "
                             "nothing longer than its column stored")
            : QStringLiteral("  BROKEN:"));
    for (const QString &f : std::as_const(findings.faults))
        say(QStringLiteral("      - ") + f);

    // The screens are destroyed first, while the sessions they were built on still exist.
    shop.reset();
    checkout.reset();
    orderList.reset();
    users.reset();
    // The database is dropped only after a run with no findings and without --keep; otherwise its
    // name is printed so the data can be looked at.
    if (findings.faults.isEmpty() && !options.keep)
        dropTenant(target);
    else
        say(QStringLiteral("Kept for inspection: database ") + target.database);
    // Returns 0 when nothing was found and 1 otherwise; setup trouble already returned 2 earlier.
    return findings.faults.isEmpty() ? 0 : 1;
}

} // namespace stress
