/*
 * Wraps a libpq connection so that statements, scripts and notifications go through one object,
 * with failures turned into PgError. Both exec and run send without waiting and then share
 * lastResult, which calls awaitAnswer before it takes each result, so the answer timeout applies
 * to both. A failed result goes to fail, which frees it and throws. An empty SQLSTATE marks a lost
 * connection throughout, and code that builds an error must keep to that. Parameters and results
 * travel in the server's big-endian binary form, built by PgParam::array and read back by
 * PgResult.
 */
#include "pg_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velastra::sync {

// PgConnection's constructor produces both codes itself from libpq's text. A revoked login is
// 28000 and so counts here too; isLoginRevoked tells it apart.
bool PgError::isAuthentication() const {
    return _sqlState == "28P01" || _sqlState == "28000";
}

// The view points into the result's own memory, so it lasts as long as some copy of this PgResult
// does. A NULL gives an empty view, just like an empty value; isNull tells them apart.
std::string_view PgResult::bytes(int row, int column) const {
    return {PQgetvalue(_result.get(), row, column),
            static_cast<std::size_t>(PQgetlength(_result.get(), row, column))};
}

std::int64_t PgResult::number(int row, int column) const {
    const std::string_view raw = bytes(row, column);
    // Most significant byte first: the eight bytes 00 00 00 00 00 00 01 2C give 1 * 256 + 44 =
    // 300. A narrower column is not sign-extended, so a four-byte -1 would read as 4294967295.
    // NULL gives 0.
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
    // Must come before the wider test below: this message also contains "certificate" and would
    // otherwise be reported as Refused.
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
    // libpq reads both arrays up to a null key. The pointers borrow from `options`, which outlives
    // the call.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    _conn = PQconnectdbParams(keys.data(), values.data(), expandDatabaseName ? 1 : 0);
    // Null comes back only when memory runs out; any other failure gives an object whose status is
    // bad, with the message inside it.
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
        // Nor for a server that takes no more connections, which is not out of reach.
        const bool full = text.find("too many clients") != std::string::npos ||
                          text.find("remaining connection slots are reserved") != std::string::npos;
        // Said only after the password was checked: whoever hears it knew the password.
        const bool revoked = text.find("is not permitted to log in") != std::string::npos;
        // The text was copied first, since this frees libpq's message. The destructor does not run
        // when a constructor throws, so the connection has to be closed here.
        PQfinish(_conn);
        _conn = nullptr;
        // With no match the code stays empty, which isConnectionLost takes as worth trying again.
        // "too many clients" gives 53300 and so does not count as lost.
        PgError error(text,
                      refused   ? "28P01"
                      : revoked ? "28000"
                      : full    ? "53300"
                                : "",
                      certificateFailure(text));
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

// Takes over `result`, which may be null. The fields are copied into strings before PQclear,
// because they point into the result.
void PgConnection::fail(PGresult* result) {
    const char* state = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* primary =
        result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string text = primary != nullptr ? std::string(primary) : firstLine(PQerrorMessage(_conn));
    std::string sqlState = state != nullptr ? std::string(state) : std::string();
    if (result != nullptr) {
        PQclear(result);
    }
    // A server that ends the session may still send a code of its own; dropping it makes
    // isConnectionLost true once the connection is gone.
    if (PQstatus(_conn) == CONNECTION_BAD) {
        sqlState.clear();
    }
    throw PgError(text, sqlState);
}

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

}  // namespace

PgParam PgParam::array(const std::vector<std::optional<std::string>>& elements, bool textElements) {
    constexpr std::uint32_t kByteaOid = 17;
    constexpr std::uint32_t kTextOid = 25;
    const bool hasNull = std::any_of(elements.begin(), elements.end(),
                                     [](const auto& element) { return !element.has_value(); });
    // Layout: number of dimensions, null flag, element type, then size and lower bound of the
    // dimension, then each element after its length. For the texts "ab" and NULL: 1, 1, 25, 2, 1,
    // then 2 "ab", then -1, 30 bytes in all. An empty array has 0 dimensions and stops after the
    // type.
    std::string bytes;
    appendBigEndian(bytes, elements.empty() ? 0 : 1);
    appendBigEndian(bytes, hasNull ? 1 : 0);
    appendBigEndian(bytes, textElements ? kTextOid : kByteaOid);
    if (!elements.empty()) {
        appendBigEndian(bytes, static_cast<std::uint32_t>(elements.size()));
        appendBigEndian(bytes, 1);
    }
    for (const std::optional<std::string>& element : elements) {
        if (!element) {
            // A length of -1 means NULL and no bytes follow; a length of 0 is an empty value.
            appendBigEndian(bytes, 0xffffffffu);
            continue;
        }
        appendBigEndian(bytes, static_cast<std::uint32_t>(element->size()));
        bytes += *element;
    }
    return {std::move(bytes), true, false};
}

void PgConnection::setAnswerTimeout(int milliseconds) {
    _answerTimeoutMs = milliseconds;
    // Without non-blocking mode a large statement could block inside the send itself, where the
    // deadline is not looked at.
    if (PQsetnonblocking(_conn, milliseconds > 0 ? 1 : 0) != 0) {
        fail(nullptr);
    }
}

void PgConnection::awaitAnswer() {
    if (_answerTimeoutMs <= 0) {
        return;  // PQgetResult waits
    }
    // One deadline covers both the sending and the wait below, but lastResult calls this for each
    // result, so a script gets the full time again for each statement's answer.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(_answerTimeoutMs);
    const auto wait = [&](short events) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{PQsocket(_conn), events, 0};
        // The time left is worked out afresh on each call. A poll interrupted by a signal returns
        // -1, not 0, and the loops below simply come round again.
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) == 0) {
            // The server or the path to it went silent without closing: what was asked is
            // given up with the connection, which the caller makes again.
            ::shutdown(PQsocket(_conn), SHUT_RDWR);
            // After the shutdown these reads meet the end of the stream instead of waiting, and
            // libpq marks the connection bad, so isBroken then says so.
            while (PGresult* result = PQgetResult(_conn)) {
                PQclear(result);
            }
            throw PgError("the server did not answer within " +
                              std::to_string(_answerTimeoutMs / 1000) + " s",
                          {});
        }
    };
    for (;;) {
        const int flushed = PQflush(_conn);
        if (flushed <= 0) {
            break;
        }
        // Reading is watched as well as writing: a server blocked on sending its own output may
        // stop taking ours, and both sides would wait for each other.
        wait(POLLIN | POLLOUT);
        if (PQconsumeInput(_conn) == 0) {
            return;  // the failure is the next result's
        }
    }
    while (PQisBusy(_conn) != 0) {
        wait(POLLIN);
        if (PQconsumeInput(_conn) == 0) {
            return;
        }
    }
}

PGresult* PgConnection::lastResult() {
    // Each statement's result, the last one kept, the first failure kept over it.
    PGresult* kept = nullptr;
    // Goes on to the null result even after a failure, because libpq accepts no new statement
    // until then.
    for (;;) {
        awaitAnswer();
        PGresult* result = PQgetResult(_conn);
        if (result == nullptr) {
            break;
        }
        const ExecStatusType status = PQresultStatus(result);
        const bool keptFailed = kept != nullptr && PQresultStatus(kept) != PGRES_COMMAND_OK &&
                                PQresultStatus(kept) != PGRES_TUPLES_OK;
        if (keptFailed) {
            PQclear(result);
            continue;
        }
        if (kept != nullptr) {
            PQclear(kept);
        }
        kept = result;
        // During a COPY, PQgetResult keeps returning the same status, so the loop would not end.
        // Callers treat these statuses as failures.
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
            break;
        }
    }
    return kept;
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParam& param : params) {
        // An empty string still passes a non-null pointer, which keeps it distinct from NULL. The
        // pointers borrow from `params`, which must stay unchanged until the send below returns.
        values.push_back(param.null ? nullptr : param.bytes.data());
        lengths.push_back(static_cast<int>(param.bytes.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    // The null types leave the server to infer each parameter's type; the final 1 asks for binary
    // results, which PgResult::number relies on. This protocol takes a single statement per call.
    if (PQsendQueryParams(_conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                          values.data(), lengths.data(), formats.data(), 1) == 0) {
        fail(nullptr);
    }
    PGresult* result = lastResult();
    const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(result);
    }
    return PgResult(result);
}

void PgConnection::run(const std::string& sql) {
    // The simple protocol accepts several statements separated by semicolons and runs them as one
    // transaction unless the script controls transactions itself.
    if (PQsendQuery(_conn, sql.c_str()) == 0) {
        fail(nullptr);
    }
    PGresult* result = lastResult();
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
    // Does not wait for input. The empty code makes a failure here count as a lost connection.
    if (PQconsumeInput(_conn) == 0) {
        throw PgError(firstLine(PQerrorMessage(_conn)), {});
    }
    std::vector<std::string> channels;
    // libpq also queues notifications that arrive while a statement is running, so some may be
    // ready here without the socket becoming readable again. A channel notified twice can appear
    // twice.
    while (PGnotify* notice = PQnotifies(_conn)) {
        channels.emplace_back(notice->relname);
        PQfreemem(notice);
    }
    return channels;
}

bool PgConnection::isBroken() const {
    // This is the state libpq last saw: a connection that dropped silently still looks good until
    // something is sent or read.
    return PQstatus(_conn) == CONNECTION_BAD;
}

}  // namespace velastra::sync
