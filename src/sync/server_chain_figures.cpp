/*
 * Answers the reports' questions about the chain by SQL on the till's server, under an owner's
 * login. signIn comes first: it stores the account, password and connection that connection()
 * later reuses or rebuilds. branches and figures hand their query to ask, which obtains the
 * connection, retries once when a kept one was lost, and turns failures into ChainUnavailable. The
 * server does the summing and replies with one JSON object, which parseFigures spreads into
 * ChainFigures.
 */
#include "server_chain_figures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/money.h"
#include "pg_connection.h"
#include "reports/sale_moment.h"
#include "server_link.h"
#include "till_link.h"

namespace velastra::sync {

namespace {

QString noLink() {
    return QString::fromUtf8(kNoServerLink);
}

// A failure as the reports say it: the server out of reach is kNoServerLink.
ChainUnavailable unavailable(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const PgError*>(&error);
        failure != nullptr && failure->isConnectionLost()) {
        return ChainUnavailable(noLink());
    }
    return ChainUnavailable(serverFailureMessage(error));
}

// JSON numbers are read as doubles, exact for whole numbers up to 2^53. A missing or non-numeric
// value gives 0, and a fraction is cut off.
qint64 whole(const QJsonValue& value) {
    return static_cast<qint64>(value.toDouble());
}

// The inner arrays are read by position, so their order must match what the server's function
// writes. Text that is not a JSON object gives zero totals and empty lists rather than an error.
ChainFigures parseFigures(const QByteArray& json, const ReportPeriod& period) {
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    ChainFigures chain;
    PeriodFigures& figures = chain.figures;
    figures.period = period;
    figures.salesCents = whole(object.value("salesCents"));
    figures.saleCount = static_cast<std::size_t>(whole(object.value("saleCount")));
    figures.expensesCents = whole(object.value("expensesCents"));
    for (const QJsonValue& pay : object.value("byPay").toArray()) {
        const QJsonArray pair = pay.toArray();
        figures.byPay.emplace_back(pair.at(0).toString(), money::fromCents(whole(pair.at(1))));
    }
    const qint64 firstDay = dayNumber(period.first);
    // One slot per day of the period, so days the server leaves out stay at 0. The max keeps a
    // negative day count from turning into a huge size.
    figures.centsByDay.assign(static_cast<std::size_t>(std::max<qint64>(period.dayCount(), 0)), 0);
    for (const QJsonValue& entry : object.value("byDay").toArray()) {
        const QJsonArray pair = entry.toArray();
        // The slot is the distance from the period's first day: for a period from 1 March, an
        // entry for 3 March goes to slot 2. Entries that fall outside the period are dropped, and
        // two for the same day add up.
        const qint64 at =
            dayNumber(QDate::fromString(pair.at(0).toString(), Qt::ISODate)) - firstDay;
        if (at >= 0 && at < static_cast<qint64>(figures.centsByDay.size())) {
            figures.centsByDay[static_cast<std::size_t>(at)] += whole(pair.at(1));
        }
    }
    for (const QJsonValue& entry : object.value("top").toArray()) {
        const QJsonArray product = entry.toArray();
        figures.topProducts.push_back({product.at(0).toString(), product.at(1).toString(),
                                       whole(product.at(2)), whole(product.at(3))});
    }
    for (const QJsonValue& entry : object.value("branches").toArray()) {
        const QJsonArray branch = entry.toArray();
        chain.branches.push_back({branch.at(0).toString(), branch.at(1).toString(),
                                  whole(branch.at(2)), whole(branch.at(3)), whole(branch.at(4))});
    }
    return chain;
}

}  // namespace

ServerChainFigures::ServerChainFigures(Shop& shop) : _shop(shop) {}

ServerChainFigures::~ServerChainFigures() = default;

bool ServerChainFigures::isChainTill() const {
    const std::optional<ServerLink> link = readServerLink(_shop);
    return link && !link->branch.isEmpty();
}

// Only the code and the name are filled in; without a link they stay as a new BranchFigures has
// them.
BranchFigures ServerChainFigures::ownBranch() const {
    const std::optional<ServerLink> link = readServerLink(_shop);
    BranchFigures own;
    if (link) {
        own.code = link->branch;
        own.name = link->branchName;
    }
    return own;
}

std::unique_ptr<PgConnection> ServerChainFigures::connect(const QString& account,
                                                          const QString& password) const {
    const std::optional<ServerLink> link = readServerLink(_shop);
    if (!link) {
        throw ChainUnavailable(noLink());
    }
    // The till's server and its way there, with the owner's login in place of the till's.
    auto options = link->connectionOptions(QString());
    // The till's own user and password file are taken out before the owner's login is added, so
    // that the options carry that login alone.
    std::erase_if(options, [](const auto& option) {
        return option.first == "passfile" || option.first == "user";
    });
    options.emplace_back("user", account.toStdString());
    options.emplace_back("password", password.toStdString());
    return std::make_unique<PgConnection>(options);
}

void ServerChainFigures::signIn(const QString& account, const QString& password) {
    try {
        auto made = connect(account, password);
        const PgResult owner = made->exec("SELECT velastra.session_is_owner()");
        // Booleans arrive in binary form, where true is the single byte 1.
        if (owner.rows() != 1 || owner.bytes(0, 0) != std::string_view("\x01", 1)) {
            throw ChainUnavailable(
                QStringLiteral("Esta conta não é a de um proprietário da cadeia."));
        }
        // Kept only once the server has confirmed an owner, so a failed sign-in leaves an earlier
        // one and its connection as they were.
        _connection = std::move(made);
        _account = account;
        _password = password;
    } catch (const ChainUnavailable&) {
        // connect's missing link and the refusal above already carry the user's sentence, so they
        // pass unchanged.
        throw;
    } catch (const PgError& error) {
        // A login without the owners' rights may not even call the question.
        if (error.sqlState() == "42501") {
            throw ChainUnavailable(
                QStringLiteral("Esta conta não é a de um proprietário da cadeia."));
        }
        throw unavailable(error);
    }
}

// Rebuilds a dropped or broken connection from the login signIn kept. When connect throws, no
// connection is left and the next call tries again.
PgConnection& ServerChainFigures::connection() {
    if (_connection && _connection->isBroken()) {
        _connection.reset();
    }
    if (!_connection) {
        _connection = connect(_account, _password);
    }
    return *_connection;
}

// The question can run twice, so it must be one that bears repeating, as the two SELECTs below do.
template <typename Question>
auto ServerChainFigures::ask(Question question) {
    for (int attempt = 0;; ++attempt) {
        // Read before connection() can make a new one: a connection first made in this attempt
        // does not count as kept, and its failure is reported at once.
        const bool kept = _connection != nullptr;
        try {
            return question(connection());
        } catch (const ChainUnavailable&) {
            throw;
        } catch (const PgError& error) {
            _connection.reset();
            // After a server restart, attempt 0 fails with kept true and the loop goes round;
            // attempt 1 starts without a connection, so kept is false and a second failure is
            // thrown. An SQL error is not retried, though it too drops the connection.
            if (!(kept && attempt == 0 && error.isConnectionLost())) {
                throw unavailable(error);
            }
        } catch (const std::exception& error) {
            _connection.reset();
            throw unavailable(error);
        }
    }
}

std::vector<BranchFigures> ServerChainFigures::branches() {
    return ask([](PgConnection& db) {
        const PgResult result = db.exec("SELECT code, name FROM velastra.branches ORDER BY code");
        std::vector<BranchFigures> all;
        for (int row = 0; row < result.rows(); ++row) {
            all.push_back(
                {QString::fromUtf8(result.bytes(row, 0)), QString::fromUtf8(result.bytes(row, 1))});
        }
        return all;
    });
}

ChainFigures ServerChainFigures::figures(const std::optional<QString>& branch,
                                         const ReportPeriod& period) {
    return ask([&](PgConnection& db) {
        // No branch travels as NULL. The cast to text makes the reply's bytes plain JSON, which
        // parseFigures needs.
        const PgResult result =
            db.exec("SELECT velastra.period_figures($1, $2::date, $3::date)::text",
                    {branch ? PgParam::text(branch->toStdString()) : PgParam::none(),
                     PgParam::text(period.first.toString(Qt::ISODate).toStdString()),
                     PgParam::text(period.last.toString(Qt::ISODate).toStdString())});
        const std::string_view json = result.bytes(0, 0);
        return parseFigures(QByteArray(json.data(), static_cast<qsizetype>(json.size())), period);
    });
}

}  // namespace velastra::sync
