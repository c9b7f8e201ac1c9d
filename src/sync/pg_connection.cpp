#include "pg_connection.h"

#include <algorithm>
#include <cstring>

namespace velastra::sync {

bool PgError::isAuthentication() const {
    return _sqlState == "28P01" || _sqlState == "28000";
}

std::string_view PgResult::bytes(int row, int column) const {
    return {PQgetvalue(_result.get(), row, column),
            static_cast<std::size_t>(PQgetlength(_result.get(), row, column))};
}

std::int64_t PgResult::number(int row, int column) const {
    const std::string_view raw = bytes(row, column);
    std::uint64_t value = 0;
    for (const char byte : raw.substr(0, 8)) {
        value = (value << 8) | static_cast<unsigned char>(byte);
    }
    return static_cast<std::int64_t>(value);
}

namespace {

// The first line of libpq's message, without the trailing newline.
std::string firstLine(const char* message) {
    std::string text = message == nullptr ? std::string() : std::string(message);
    if (const auto end = text.find('\n'); end != std::string::npos) {
        text.resize(end);
    }
    return text.empty() ? std::string("connection failed") : text;
}

// libpq's own words, in English, for a connection refused over the server's certificate.
PgError::Certificate certificateFailure(const std::string& text) {
    const auto says = [&text](const char* words) { return text.find(words) != std::string::npos; };
    if (says("root certificate file")) {
        return PgError::Certificate::CaUnreadable;
    }
    // "SSL SYSCALL error" is the connection cut in the middle of the handshake.
    if (says("certificate") || says("does not match host name") || says("SSL error") ||
        says("does not support SSL")) {
        return PgError::Certificate::Refused;
    }
    return PgError::Certificate::Fine;
}

}  // namespace

PgConnection::PgConnection(const std::vector<std::pair<std::string, std::string>>& options,
                           bool expandDatabaseName) {
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [key, value] : options) {
        keys.push_back(key.c_str());
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    _conn = PQconnectdbParams(keys.data(), values.data(), expandDatabaseName ? 1 : 0);
    if (_conn == nullptr) {
        throw PgError("out of memory", {});
    }
    // The server's notices (a shutdown under way, say) would go to standard error as they
    // arrive; failures reach the caller as errors instead.
    PQsetNoticeProcessor(
        _conn, [](void*, const char*) {}, nullptr);
    if (PQstatus(_conn) != CONNECTION_OK) {
        const std::string text = firstLine(PQerrorMessage(_conn));
        // libpq gives no SQLSTATE for a refused sign-in before the session starts.
        const bool refused = text.find("password authentication failed") != std::string::npos ||
                             text.find("no password supplied") != std::string::npos ||
                             text.find("no pg_hba.conf entry") != std::string::npos;
        // Said only after the password was checked: whoever hears it knew the password.
        const bool revoked = text.find("is not permitted to log in") != std::string::npos;
        PQfinish(_conn);
        _conn = nullptr;
        PgError error(text, refused ? "28P01" : revoked ? "28000" : "", certificateFailure(text));
        if (revoked) {
            error.setLoginRevoked();
        }
        throw error;
    }
}

PgConnection::~PgConnection() {
    if (_conn != nullptr) {
        PQfinish(_conn);
    }
}

void PgConnection::fail(PGresult* result) {
    const char* state = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* primary =
        result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string text = primary != nullptr ? std::string(primary) : firstLine(PQerrorMessage(_conn));
    std::string sqlState = state != nullptr ? std::string(state) : std::string();
    if (result != nullptr) {
        PQclear(result);
    }
    if (PQstatus(_conn) == CONNECTION_BAD) {
        sqlState.clear();
    }
    throw PgError(text, sqlState);
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& param : params) {
        values.push_back(param.null ? nullptr : param.bytes.data());
        lengths.push_back(static_cast<int>(param.bytes.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    PGresult* result = PQexecParams(_conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                    values.data(), lengths.data(), formats.data(), 1);
    const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(result);
    }
    return PgResult(result);
}

std::vector<PgResult> PgConnection::execMany(const std::string& sql,
                                             const std::vector<std::vector<PgParam>>& rows) {
    constexpr std::size_t kPipelined = 256;
    std::vector<PgResult> results;
    results.reserve(rows.size());
    for (std::size_t first = 0; first < rows.size(); first += kPipelined) {
        const std::size_t last = std::min(rows.size(), first + kPipelined);
        if (PQenterPipelineMode(_conn) == 0) {
            fail(nullptr);
        }
        for (std::size_t i = first; i < last; ++i) {
            std::vector<const char*> values;
            std::vector<int> lengths;
            std::vector<int> formats;
            for (const PgParam& param : rows[i]) {
                values.push_back(param.null ? nullptr : param.bytes.data());
                lengths.push_back(static_cast<int>(param.bytes.size()));
                formats.push_back(param.binary ? 1 : 0);
            }
            if (PQsendQueryParams(_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), lengths.data(), formats.data(), 1) == 0) {
                fail(nullptr);
            }
        }
        if (PQpipelineSync(_conn) == 0) {
            fail(nullptr);
        }
        PGresult* failed = nullptr;
        for (std::size_t i = first; i < last; ++i) {
            PGresult* result = PQgetResult(_conn);
            if (result == nullptr) {
                fail(nullptr);
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
                results.emplace_back(result);
            } else if (failed == nullptr && status != PGRES_PIPELINE_ABORTED) {
                failed = result;
            } else {
                PQclear(result);
            }
            // Each statement's results end with a null.
            while (PGresult* extra = PQgetResult(_conn)) {
                PQclear(extra);
            }
        }
        // The sync's own result, then back out of the pipeline.
        while (PGresult* result = PQgetResult(_conn)) {
            const bool synced = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
            PQclear(result);
            if (synced) {
                break;
            }
        }
        PQexitPipelineMode(_conn);
        if (failed != nullptr) {
            fail(failed);
        }
        if (PQstatus(_conn) == CONNECTION_BAD) {
            fail(nullptr);
        }
    }
    return results;
}

void PgConnection::run(const std::string& sql) {
    PGresult* result = PQexec(_conn, sql.c_str());
    const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(result);
    }
    PQclear(result);
}

int PgConnection::socket() const {
    return PQsocket(_conn);
}

std::vector<std::string> PgConnection::takeNotifications() {
    if (PQconsumeInput(_conn) == 0) {
        throw PgError(firstLine(PQerrorMessage(_conn)), {});
    }
    std::vector<std::string> channels;
    while (PGnotify* notice = PQnotifies(_conn)) {
        channels.emplace_back(notice->relname);
        PQfreemem(notice);
    }
    return channels;
}

bool PgConnection::isBroken() const {
    return PQstatus(_conn) == CONNECTION_BAD;
}

}  // namespace velastra::sync
