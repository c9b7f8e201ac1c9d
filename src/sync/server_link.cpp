#include "server_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

#include "common/record_access.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra::sync {

namespace {

const char* const kFields[] = {"host",  "port", "database", "user",       "till",
                               "token", "shop", "branch",   "branchName", "editsChain"};
// Stored only when set, so that a link without them stays as it was stored before.
const char* const kCaField = "ca";
const char* const kStandbyHostField = "standbyHost";
const char* const kStandbyPortField = "standbyPort";

// A field of a password file line: ':' and '\' are escaped there.
QString passFileField(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char(':'), QLatin1String("\\:"));
    return escaped;
}

// Writes `bytes` to `path`, readable and writable by the user alone before anything is in it
// (libpq refuses a password file that others can read).
void writePrivateFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(ss(file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        throw std::runtime_error(ss(file.errorString()));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ServerLink::connectionOptions(
    const QString& passwordFile) const {
    const bool withStandby = !standbyHost.isEmpty();
    std::vector<std::pair<std::string, std::string>> options{
        {"host", withStandby ? ss(host) + "," + ss(standbyHost) : ss(host)},
        {"port", withStandby ? std::to_string(port) + "," + std::to_string(standbyPort)
                             : std::to_string(port)},
        {"dbname", ss(database)},
        {"user", ss(user)},
        {"passfile", ss(passwordFile)},
        {"connect_timeout", "5"},
        {"application_name", "velastra-" + ss(tillCode)},
        {"keepalives_idle", "10"},
        {"keepalives_interval", "5"},
        {"keepalives_count", "3"},
    };
    if (withStandby) {
        // The one of the two that is the primary now: a standby not yet promoted only reads.
        options.emplace_back("target_session_attrs", "read-write");
    }
    if (caFile.isEmpty()) {
        // Without the CA the server cannot be verified, and such a link is for this machine or
        // the local network alone (said so on the screen); it is still encrypted whenever the
        // server offers it, never plain by choice.
        options.emplace_back("sslmode", "prefer");
    } else {
        options.emplace_back("sslmode", "verify-full");
        options.emplace_back("sslrootcert", ss(caFile));
    }
    return options;
}

std::vector<std::pair<std::string, std::string>> ServerLink::linkingOptions(
    const QString& password) const {
    auto options = connectionOptions(QString());
    // The typed password is checked before it is kept: it goes to libpq alone.
    std::erase_if(options, [](const auto& option) { return option.first == "passfile"; });
    options.emplace_back("password", ss(password));
    return options;
}

namespace {

std::optional<ServerLink> readLinkAt(Shop& shop, const char* key) {
    const std::optional<Record> stored = asRecord(shop.box(settings::kBox)->read(key));
    if (!stored) {
        return std::nullopt;
    }
    ServerLink link;
    link.host = fieldText(*stored, "host");
    link.port = static_cast<int>(fieldWhole(*stored, "port", 5432));
    link.database = fieldText(*stored, "database");
    link.user = fieldText(*stored, "user");
    link.tillCode = fieldText(*stored, "till");
    link.token = fieldText(*stored, "token");
    link.shopId = fieldText(*stored, "shop");
    link.branch = fieldText(*stored, "branch");
    link.branchName = fieldText(*stored, "branchName");
    if (const Value* edits = stored->get("editsChain"); edits != nullptr && edits->isBool()) {
        link.editsChain = edits->boolean();
    }
    link.caFile = fieldText(*stored, kCaField);
    link.standbyHost = fieldText(*stored, kStandbyHostField);
    link.standbyPort = static_cast<int>(fieldWhole(*stored, kStandbyPortField, 5432));
    return link;
}

}  // namespace

std::optional<ServerLink> readServerLink(Shop& shop) {
    return readLinkAt(shop, settings::kServerLink);
}

std::optional<ServerLink> readKeptServerLink(Shop& shop) {
    return readLinkAt(shop, settings::kServerLinkKept);
}

void writeServerLink(Shop& shop, const ServerLink& link) {
    Record stored{
        {Value(kFields[0]), textValue(link.host)},
        {Value(kFields[1]), Value(static_cast<std::int64_t>(link.port))},
        {Value(kFields[2]), textValue(link.database)},
        {Value(kFields[3]), textValue(link.user)},
        {Value(kFields[4]), textValue(link.tillCode)},
        {Value(kFields[5]), textValue(link.token)},
        {Value(kFields[6]), textValue(link.shopId)},
    };
    // A link made before branches is stored as it was.
    if (!link.branch.isEmpty()) {
        stored.set(kFields[7], textValue(link.branch));
        stored.set(kFields[8], textValue(link.branchName));
        stored.set(kFields[9], Value(link.editsChain));
    }
    if (!link.caFile.isEmpty()) {
        stored.set(kCaField, textValue(link.caFile));
    }
    if (!link.standbyHost.isEmpty()) {
        stored.set(kStandbyHostField, textValue(link.standbyHost));
        stored.set(kStandbyPortField, Value(static_cast<std::int64_t>(link.standbyPort)));
    }
    shop.box(settings::kBox)->write(settings::kServerLink, Value(std::move(stored)));
}

std::optional<std::pair<QString, int>> readServerAddress(const QString& typed, int defaultPort) {
    QString host = typed;
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        const QString rest = host.mid(close + 1);
        host = host.mid(1, close - 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            port = rest.mid(1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        port = host.section(QLatin1Char(':'), 1);
        host = host.section(QLatin1Char(':'), 0, 0);
    }
    int number = defaultPort;
    if (!port.isNull()) {
        bool read = false;
        number = port.toInt(&read);
        if (!read || number < 1 || number > 65535 || host.isEmpty()) {
            return std::nullopt;
        }
    }
    return std::pair{host, number};
}

bool isValidTillCode(const QString& code) {
    if (code.isEmpty() || code.size() > 8) {
        return false;
    }
    for (const QChar c : code) {
        if (c.unicode() > 127 || !c.isLetterOrNumber()) {
            return false;
        }
    }
    return true;
}

QString defaultPasswordFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QStringLiteral("server.pgpass"));
}

void storeServerPassword(const QString& path, const ServerLink& link, const QString& password) {
    // One line per server the till may reach: libpq looks the password up by host and port.
    const auto line = [&](const QString& host, int port) {
        return passFileField(host) + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') +
               passFileField(link.database) + QLatin1Char(':') + passFileField(link.user) +
               QLatin1Char(':') + passFileField(password) + QLatin1Char('\n');
    };
    QString lines = line(link.host, link.port);
    if (!link.standbyHost.isEmpty()) {
        lines += line(link.standbyHost, link.standbyPort);
    }
    writePrivateFile(path, lines.toUtf8());
}

QString serverCaCopy(const QString& passwordFile) {
    return QFileInfo(passwordFile).dir().filePath(QStringLiteral("server-ca.pem"));
}

void storeServerCa(const QString& from, const QString& to) {
    QFile original(from);
    if (!original.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(ss(original.errorString()));
    }
    // Read whole before writing: relinking may name the copy itself.
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError) {
        throw std::runtime_error(ss(original.errorString()));
    }
    original.close();
    writePrivateFile(to, bytes);
}

}  // namespace velastra::sync
