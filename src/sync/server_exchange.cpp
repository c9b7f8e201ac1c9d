/*
 * Runs a till's statements on its server over one borrowed connection and turns the rows into the
 * program's own types. A session opens with startSession, which checks the schema before it claims
 * the till. tillState then tells where the server stands, push sends the outbox and fetch reads
 * the feed; both of these pass an epoch, by which the server can refuse a till that last spoke
 * with another copy. The connection is the only thing kept between calls, so positions and epochs
 * are the caller's to hold.
 */
#include "server_exchange.h"

#include <algorithm>
#include <cctype>

#include "pg_connection.h"
#include "server_schema.h"

namespace velastra::sync {

void ServerExchange::checkSchema() {
    const int version = serverSchemaVersion(_db);
    // Tested before the comparisons below: 0 means there is no schema at all, and would otherwise
    // be reported as an old version.
    if (version == 0) {
        throw ServerRefusal("The server's database has no Velastra schema.",
                            "A base de dados do servidor não foi preparada para o Velastra.");
    }
    if (version > kServerSchemaVersion) {
        throw ServerRefusal("The server's schema (version " + std::to_string(version) +
                                ") is newer than this program's (version " +
                                std::to_string(kServerSchemaVersion) + "): nothing was sent.",
                            "O servidor usa uma versão mais recente do Velastra. Atualize o "
                            "programa desta caixa.");
    }
    if (version < kServerSchemaVersion) {
        throw ServerRefusal("The server's schema (version " + std::to_string(version) +
                                ") is older than this program's (version " +
                                std::to_string(kServerSchemaVersion) +
                                "): run velastra-server setup on the server.",
                            "O servidor usa uma versão antiga do Velastra. Atualize o servidor "
                            "(velastra-server setup).");
    }
}

// An empty text stands for a meta table without that row.
std::string ServerExchange::shopId() {
    const PgResult result = _db.exec("SELECT value FROM velastra.meta WHERE name = 'shop_id'");
    return result.rows() == 0 ? std::string() : std::string(result.bytes(0, 0));
}

bool ServerExchange::holdsRecords() {
    return _db.exec("SELECT 1 FROM velastra.records LIMIT 1").rows() > 0;
}

// The chain's own records carry an empty branch, which is what the filter leaves out.
bool ServerExchange::holdsBranchRecords() {
    return _db.exec("SELECT 1 FROM velastra.records WHERE branch <> '' LIMIT 1").rows() > 0;
}

// Costs one round trip per record and stops at the first one found; an empty list gives false
// without asking the server.
bool ServerExchange::holdsAnyOf(const std::vector<std::pair<std::string, std::string>>& records) {
    for (const auto& [box, key] : records) {
        if (_db.exec("SELECT 1 FROM velastra.records WHERE box = $1 AND key = $2",
                     {PgParam::text(box), PgParam::text(key)})
                .rows() > 0) {
            return true;
        }
    }
    return false;
}

std::set<std::string> ServerExchange::heldKeys(const std::string& box,
                                               const std::vector<std::string>& keys) {
    // The keys travel as one array, so a single statement answers for the whole list. The flag
    // beside an array is true for text[] and false for bytea[], as push also uses it.
    std::vector<std::optional<std::string>> asked(keys.begin(), keys.end());
    const PgResult result =
        _db.exec("SELECT key FROM velastra.records WHERE box = $1 AND key = ANY ($2::text[])",
                 {PgParam::text(box), PgParam::array(asked, true)});
    std::set<std::string> held;
    for (int row = 0; row < result.rows(); ++row) {
        held.emplace(result.bytes(row, 0));
    }
    return held;
}

TillClaim ServerExchange::claimTill(const std::string& code, const std::string& token) {
    const PgResult result = _db.exec(
        "SELECT code, branch, branch_name, edits_chain, claimed "
        "FROM velastra.claim_till($1, $2)",
        {PgParam::text(code), PgParam::text(token)});
    TillClaim claim;
    // Without exactly one row the claim keeps its defaults, and claimed stays false, which
    // startSession refuses.
    if (result.rows() == 1) {
        claim.code = std::string(result.bytes(0, 0));
        claim.branch = std::string(result.bytes(0, 1));
        claim.branchName = std::string(result.bytes(0, 2));
        claim.editsChain = result.bytes(0, 3) == std::string_view("\x01", 1);
        claim.claimed = result.bytes(0, 4) == std::string_view("\x01", 1);
    }
    return claim;
}

TillClaim ServerExchange::startSession(const std::string& code, const std::string& token) {
    // Comes first because claim_till is itself part of the schema: on a server without it, the
    // user gets the refusal's sentence instead of an SQL error.
    checkSchema();
    const TillClaim claim = claimTill(code, token);
    // The returned code tells the two refusals apart. Asking for A with an account bound to B
    // returns B, so the account is the wrong one; when the codes match, another till's token holds
    // the claim.
    if (!claim.claimed) {
        throw ServerRefusal(
            claim.code != code
                ? "This server account is till " + claim.code + "'s, not " + code + "'s."
                : "Till " + code + " is claimed by another till.",
            claim.code != code ? "A conta do servidor é a da caixa " + claim.code + "."
                               : "O código da caixa " + code + " já é usado por outra caixa.");
    }
    return claim;
}

namespace {

PushAnswer answerOf(std::string_view text) {
    if (text == "same") {
        return PushAnswer::Same;
    }
    if (text == "older") {
        return PushAnswer::Older;
    }
    if (text == "clash") {
        return PushAnswer::Clash;
    }
    if (text == "refused") {
        return PushAnswer::Refused;
    }
    if (text == "stale") {
        return PushAnswer::Stale;
    }
    // Any text not named above counts as Stored, so a new kind of answer from the server has to be
    // added here to be noticed.
    return PushAnswer::Stored;
}

}  // namespace

ServerTillState ServerExchange::tillState() {
    const PgResult result =
        _db.exec("SELECT epoch, marks, serial, feed FROM velastra.till_state()");
    ServerTillState state;
    if (result.rows() == 1) {
        state.epoch = std::string(result.bytes(0, 0));
        // The serial and the feed are read only when marks is not NULL; otherwise just the epoch
        // is filled in and the rest keeps its defaults.
        if (!result.isNull(0, 1)) {
            state.marks = parseServerMarks(result.bytes(0, 1));
            state.serial = result.number(0, 2);
            state.feed = result.number(0, 3);
        }
    }
    return state;
}

PushReply ServerExchange::push(const Outbox& outbox) {
    std::vector<std::optional<std::string>> boxes, keys, entries, identities, stages, days, facts,
        bases;
    // The arrays run in parallel: position i in each of them describes change i. A value that is
    // absent is therefore pushed as NULL, never skipped, or the later changes would be paired with
    // the wrong fields.
    for (const OutgoingChange& change : outbox.changes) {
        boxes.emplace_back(change.box);
        keys.emplace_back(change.key);
        entries.push_back(change.entry);
        identities.push_back(change.identity);
        stages.emplace_back(std::to_string(change.stage));
        days.push_back(change.day.empty() ? std::nullopt : std::optional(change.day));
        facts.push_back(change.facts.empty() ? std::nullopt : std::optional(change.facts));
        // A base of 0 is sent as "0" and stays distinct from no base, which is sent as NULL.
        bases.push_back(change.base ? std::optional(std::to_string(*change.base)) : std::nullopt);
    }
    // One statement, its own transaction: nothing is held on the server between round trips.
    const PgResult result = _db.exec(
        "SELECT answer, version FROM velastra.push($1, $2::text[], $3::text[], $4::bytea[], "
        "$5::bytea[], $6::text[], $7::text[], $8::text[], $9::text[], $10::jsonb, $11::int8, "
        "$12::int8)",
        {PgParam::text(outbox.epoch), PgParam::array(boxes, true), PgParam::array(keys, true),
         PgParam::array(entries, false), PgParam::array(identities, false),
         PgParam::array(stages, true), PgParam::array(days, true), PgParam::array(facts, true),
         PgParam::array(bases, true),
         outbox.marksAfter.empty() ? PgParam::none() : PgParam::text(marksJson(outbox)),
         PgParam::number(outbox.serial), PgParam::number(outbox.feed)});
    PushReply reply;
    reply.answers.reserve(static_cast<std::size_t>(result.rows()));
    reply.versions.reserve(static_cast<std::size_t>(result.rows()));
    // Both lists grow by one per row, so answers[i] and versions[i] belong together. A NULL
    // version is given as 0.
    for (int row = 0; row < result.rows(); ++row) {
        reply.answers.push_back(answerOf(result.bytes(row, 0)));
        reply.versions.push_back(result.isNull(row, 1) ? 0 : result.number(row, 1));
    }
    return reply;
}

FetchedBatch ServerExchange::fetch(std::int64_t feed, int limit, const std::string& epoch) {
    const PgResult result = _db.exec(
        "SELECT box, key, entry, till, feed, facts, version FROM velastra.fetch($1, $2::int8, "
        "$3::int4)",
        {PgParam::text(epoch), PgParam::number(feed), PgParam::number(limit)});
    FetchedBatch batch;
    std::vector<IncomingChange>& changes = batch.changes;
    changes.reserve(static_cast<std::size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row) {
        // A row without a box is not a change but the state of the reading, with its word in the
        // key column. Two changes followed by (NULL, "more") give two entries in changes and more
        // set to true.
        if (result.isNull(row, 0)) {
            batch.more = result.bytes(row, 1) == "more";
            batch.heldBack = result.bytes(row, 1) == "held";
            continue;
        }
        IncomingChange change;
        change.box = std::string(result.bytes(row, 0));
        change.key = std::string(result.bytes(row, 1));
        if (!result.isNull(row, 2)) {
            change.entry = std::string(result.bytes(row, 2));
        }
        change.till = std::string(result.bytes(row, 3));
        change.feed = result.number(row, 4);
        if (!result.isNull(row, 5)) {
            change.facts = std::string(result.bytes(row, 5));
        }
        change.version = result.number(row, 6);
        changes.push_back(std::move(change));
    }
    return batch;
}

void ServerExchange::listen(const std::string& branch) {
    _db.run("LISTEN velastra_changes");
    // A branch's code is letters and digits (the server's check, and the link's).
    if (!branch.empty() && std::all_of(branch.begin(), branch.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        })) {
        // LISTEN takes no parameters, so the code is put into the statement itself, which is why
        // its characters are checked first. The quotes keep capitals that PostgreSQL would
        // otherwise fold: branch B2 listens on velastra_changes_B2. With an empty code, or one
        // holding other characters, only the common channel is heard.
        _db.run("LISTEN \"velastra_changes_" + branch + "\"");
    }
}

}  // namespace velastra::sync
