#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velastra::sync {

// A failure reported by the server or the connection. `sqlState` is the server's five-letter
// code, empty when the connection itself failed; the text is the server's, in English.
class PgError : public std::runtime_error {
public:
    // What was wrong with the server's certificate when a connection could not be made.
    enum class Certificate { Fine, Refused, CaUnreadable };

    PgError(const std::string& text, std::string sqlState,
            Certificate certificate = Certificate::Fine)
        : std::runtime_error(text), _sqlState(std::move(sqlState)), _certificate(certificate) {}
    const std::string& sqlState() const { return _sqlState; }
    // The server refused the user name or password (28P01, 28000).
    bool isAuthentication() const;
    // The password was right but the account may not sign in (ALTER ROLE ... NOLOGIN).
    bool isLoginRevoked() const { return _loginRevoked; }
    void setLoginRevoked() { _loginRevoked = true; }
    // The connection is gone or could not be made: try again later.
    bool isConnectionLost() const { return _sqlState.empty() || _sqlState.starts_with("08"); }
    // The connection was refused because the server's certificate was not accepted (or the
    // server offered none), or because the CA file could not be read.
    bool isCertificateRefused() const { return _certificate == Certificate::Refused; }
    bool isCaUnreadable() const { return _certificate == Certificate::CaUnreadable; }

private:
    std::string _sqlState;
    Certificate _certificate = Certificate::Fine;
    bool _loginRevoked = false;
};

// One parameter of a statement: a text, or bytes sent as they are (bytea).
struct PgParam {
    std::string bytes;
    bool binary = false;
    bool null = false;

    static PgParam text(std::string_view value) { return {std::string(value), false, false}; }
    static PgParam raw(std::string_view value) { return {std::string(value), true, false}; }
    static PgParam number(std::int64_t value) { return text(std::to_string(value)); }
    static PgParam none() { return {{}, false, true}; }
    // A one-dimensional array in the server's binary form, of bytea (`textElements` false) or
    // text elements; an absent element is NULL.
    static PgParam array(const std::vector<std::optional<std::string>>& elements,
                         bool textElements);
};

// The rows of a statement, every column in the server's binary form.
class PgResult {
public:
    explicit PgResult(PGresult* result) : _result(result, &PQclear) {}
    int rows() const { return PQntuples(_result.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(_result.get(), row, column) != 0; }
    std::string_view bytes(int row, int column) const;
    // An int8 column.
    std::int64_t number(int row, int column) const;

private:
    std::shared_ptr<PGresult> _result;
};

// One connection to the shop's server, used by one thread at a time. Every failure throws
// PgError; the connection string and the password never appear in its text.
class PgConnection {
public:
    // Connects at once. `options` are libpq's keyword/value pairs, each taken as it is; with
    // `expandDatabaseName` a "dbname" holding a whole connection string is read as one (for
    // the command line, never for what a screen typed).
    explicit PgConnection(const std::vector<std::pair<std::string, std::string>>& options,
                          bool expandDatabaseName = false);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // How long a statement may wait for the server's answer before the connection is given up
    // as silent (PgError, connection lost); 0, the default, waits as long as it takes. A
    // path that stops forwarding without closing is otherwise noticed only after hours.
    void setAnswerTimeout(int milliseconds);

    // Runs one statement with its parameters; results come in binary form.
    PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
    // Runs statements without parameters (a script), results ignored.
    void run(const std::string& sql);

    // The socket to wait on for notifications, or -1.
    int socket() const;
    // Reads what has arrived and gives the channels of the notifications received.
    std::vector<std::string> takeNotifications();
    bool isBroken() const;

private:
    [[noreturn]] void fail(PGresult* result);
    // Sends what is queued and waits until an answer can be read, within the answer timeout.
    void awaitAnswer();
    // The answer to what was sent: the last statement's result, or the first failure.
    PGresult* lastResult();

    PGconn* _conn = nullptr;
    int _answerTimeoutMs = 0;
};

}  // namespace velastra::sync
