/*
 * Sets up the PostgreSQL side that the tills share and creates their login accounts. Two SQL
 * scripts build the schema step by step, and velastra.meta records the version reached;
 * createOrUpgradeSchema asks serverSchemaVersion for it and runs just the scripts still needed.
 * Tills may read meta and records but change data through the put and claim_till functions, which
 * run with their owner's rights. The first script also creates the velastra_till role, so the
 * schema has to exist before addTillAccount can make members of it.
 */
#include "server_schema.h"

#include <random>
#include <stdexcept>

#include "pg_connection.h"

namespace velastra::sync {

namespace {

// Every record of every box is one row, its whole entry as the writing till stored it. The
// change feed is `feed`: put() numbers each change under a lock held until its transaction
// ends, so numbers are given in commit order and a reader that has seen a number has seen
// every smaller one.
const char* const kVersion1 = R"sql(
CREATE SCHEMA velastra;
CREATE TABLE velastra.meta (name text PRIMARY KEY, value text NOT NULL);
INSERT INTO velastra.meta VALUES ('schema_version', '1'), ('shop_id', gen_random_uuid()::text);
CREATE TABLE velastra.tills (
    code text PRIMARY KEY CHECK (code ~ '^[A-Za-z0-9]{1,8}$'),
    token text NOT NULL,
    claimed_at timestamptz NOT NULL DEFAULT now()
);
CREATE SEQUENCE velastra.feed_numbers;
CREATE TABLE velastra.records (
    box text NOT NULL,
    key text NOT NULL,
    entry bytea,
    identity bytea,
    till text NOT NULL,
    feed bigint NOT NULL,
    PRIMARY KEY (box, key)
);
CREATE INDEX records_by_feed ON velastra.records (feed);

-- Stores one change. 'same': the server holds these bytes already; 'clash': another record
-- holds the key; 'older': the server's version stands (a removed record stays removed);
-- 'stored' otherwise.
CREATE FUNCTION velastra.put(p_box text, p_key text, p_entry bytea, p_identity bytea,
                             p_till text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    held velastra.records%ROWTYPE;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM velastra.tills WHERE code = p_till) THEN
        RAISE EXCEPTION 'till % is not linked to this shop', p_till USING ERRCODE = '42501';
    END IF;
    PERFORM pg_advisory_xact_lock(7377001);
    SELECT * INTO held FROM velastra.records WHERE box = p_box AND key = p_key FOR UPDATE;
    IF NOT FOUND THEN
        INSERT INTO velastra.records
            VALUES (p_box, p_key, p_entry, p_identity, p_till, nextval('velastra.feed_numbers'));
        PERFORM pg_notify('velastra_changes', '');
        RETURN 'stored';
    END IF;
    IF held.entry IS NOT DISTINCT FROM p_entry THEN
        RETURN 'same';
    END IF;
    IF held.entry IS NULL THEN
        RETURN 'older';
    END IF;
    IF p_entry IS NOT NULL AND held.identity IS DISTINCT FROM p_identity THEN
        RETURN 'clash';
    END IF;
    UPDATE velastra.records
       SET entry = p_entry, till = p_till, feed = nextval('velastra.feed_numbers')
     WHERE box = p_box AND key = p_key;
    PERFORM pg_notify('velastra_changes', '');
    RETURN 'stored';
END $$;

-- Claims a till's code for the one who holds `p_token`; false when another holds it.
CREATE FUNCTION velastra.claim_till(p_code text, p_token text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
BEGIN
    INSERT INTO velastra.tills (code, token) VALUES (p_code, p_token) ON CONFLICT DO NOTHING;
    RETURN EXISTS (SELECT 1 FROM velastra.tills WHERE code = p_code AND token = p_token);
END $$;

DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velastra_till') THEN
        CREATE ROLE velastra_till NOLOGIN;
    END IF;
END $$;
REVOKE ALL ON SCHEMA velastra FROM PUBLIC;
GRANT USAGE ON SCHEMA velastra TO velastra_till;
GRANT SELECT ON velastra.meta, velastra.records TO velastra_till;
REVOKE ALL ON FUNCTION velastra.put(text, text, bytea, bytea, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION velastra.claim_till(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION velastra.put(text, text, bytea, bytea, text) TO velastra_till;
GRANT EXECUTE ON FUNCTION velastra.claim_till(text, text) TO velastra_till;
)sql";

// A record's stage: a sale voided is at stage 1, every other record at 0. A change to an earlier
// stage is refused (a sale sent again as it was sold, after another till voided it, stays
// voided), and so is a second change at a later stage: of two tills that voided one sale
// while offline, the first void to reach the server stands.
const char* const kVersion2 = R"sql(
ALTER TABLE velastra.records ADD COLUMN stage smallint NOT NULL DEFAULT 0;
-- Sales voided already: a voided sale's entry names the field voidedAt.
UPDATE velastra.records SET stage = 1
 WHERE box = 'sales' AND position(convert_to('voidedAt', 'UTF8') IN entry) > 0;
DROP FUNCTION velastra.put(text, text, bytea, bytea, text);
CREATE FUNCTION velastra.put(p_box text, p_key text, p_entry bytea, p_identity bytea,
                             p_till text, p_stage smallint) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    held velastra.records%ROWTYPE;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM velastra.tills WHERE code = p_till) THEN
        RAISE EXCEPTION 'till % is not linked to this shop', p_till USING ERRCODE = '42501';
    END IF;
    PERFORM pg_advisory_xact_lock(7377001);
    SELECT * INTO held FROM velastra.records WHERE box = p_box AND key = p_key FOR UPDATE;
    IF NOT FOUND THEN
        INSERT INTO velastra.records (box, key, entry, identity, till, feed, stage)
            VALUES (p_box, p_key, p_entry, p_identity, p_till,
                    nextval('velastra.feed_numbers'), p_stage);
        PERFORM pg_notify('velastra_changes', '');
        RETURN 'stored';
    END IF;
    IF held.entry IS NOT DISTINCT FROM p_entry THEN
        RETURN 'same';
    END IF;
    IF held.entry IS NULL THEN
        RETURN 'older';
    END IF;
    IF p_entry IS NOT NULL AND held.identity IS DISTINCT FROM p_identity THEN
        RETURN 'clash';
    END IF;
    IF p_stage < held.stage OR (p_stage = held.stage AND held.stage > 0) THEN
        RETURN 'older';
    END IF;
    UPDATE velastra.records
       SET entry = p_entry, till = p_till, stage = p_stage,
           feed = nextval('velastra.feed_numbers')
     WHERE box = p_box AND key = p_key;
    PERFORM pg_notify('velastra_changes', '');
    RETURN 'stored';
END $$;
REVOKE ALL ON FUNCTION velastra.put(text, text, bytea, bytea, text, smallint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION velastra.put(text, text, bytea, bytea, text, smallint) TO velastra_till;
UPDATE velastra.meta SET value = '2' WHERE name = 'schema_version';
)sql";

}  // namespace

// Gives 0 both when the meta table is absent and when it has no schema_version row. It changes
// nothing, so it can be called inside a transaction, as createOrUpgradeSchema does, or outside
// one.
int serverSchemaVersion(PgConnection& connection) {
    // The catalog is asked first because selecting from a table that does not exist is an error,
    // and in PostgreSQL an error inside an open transaction makes every later statement fail until
    // a rollback. On an empty database that would stop the upgrade before its first script.
    const PgResult exists = connection.exec(
        "SELECT 1 FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
        "WHERE n.nspname = 'velastra' AND c.relname = 'meta'");
    if (exists.rows() == 0) {
        return 0;
    }
    // The value column is text, so the server casts it to an integer for number() to read.
    const PgResult version =
        connection.exec("SELECT value::int8 FROM velastra.meta WHERE name = 'schema_version'");
    return version.rows() == 0 ? 0 : static_cast<int>(version.number(0, 0));
}

// Schema changes are transactional in PostgreSQL, so a failure in the second script also undoes
// the first, and the database keeps the version it had. From version 0 both scripts run, from 1
// only the second, and from 2 neither, which leaves an empty transaction to commit.
void createOrUpgradeSchema(PgConnection& connection) {
    connection.run("BEGIN");
    try {
        // This lock mode conflicts with itself, so two programs upgrading at once take turns: the
        // second waits here until the first has ended its transaction. A catalog table is locked
        // because a new database has no velastra table to lock yet. The version must be read after
        // this line, or both could read 0 and both run the first script.
        connection.run("LOCK TABLE pg_catalog.pg_namespace IN SHARE ROW EXCLUSIVE MODE");
        const int version = serverSchemaVersion(connection);
        // Without this test a schema at version 3 would skip both scripts and be committed as if
        // it suited this program. The throw passes through the handler below, which rolls back and
        // so frees the lock.
        if (version > kServerSchemaVersion) {
            throw std::runtime_error("the server's schema (version " + std::to_string(version) +
                                     ") is newer than this program's (version " +
                                     std::to_string(kServerSchemaVersion) + ")");
        }
        // Each script leaves its own number in meta: the first inserts '1' and the second updates
        // it to '2'. A further step needs its own script that records its number, its own test
        // after these, and a matching kServerSchemaVersion.
        if (version < 1) {
            connection.run(kVersion1);
        }
        // The version read before the first script is still the one tested, so 0 passes both
        // tests. The order matters: this script alters the records table and drops the put
        // function that the first one creates.
        if (version < 2) {
            connection.run(kVersion2);
        }
        connection.run("COMMIT");
    } catch (...) {
        // A broken connection cannot carry a ROLLBACK, and the server drops an unfinished
        // transaction when its session ends. Trying anyway could raise a second error in place of
        // the one that explains the failure, which is rethrown below unchanged.
        if (!connection.isBroken()) {
            connection.run("ROLLBACK");
        }
        throw;
    }
}

// The new role gets its rights through membership in velastra_till, with none granted to it
// directly. Roles belong to the whole database server rather than to one database, so a name
// already used for another database there is rejected. The password is returned only after the
// role has been created, and nothing here keeps a copy.
std::string addTillAccount(PgConnection& connection, const std::string& accountName) {
    // Leaves out l, o, I, O, 0 and 1, which are easily mistaken for one another when a password is
    // copied by hand.
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device source;
    // Both bounds are inclusive. The array holds 56 characters and a closing zero, so sizeof is 57
    // and the last usable index is 55; a bound of sizeof - 1 could put the zero into the password.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string password;
    for (int i = 0; i < 24; ++i) {
        password.push_back(kAlphabet[pick(source)]);
    }
    // Role names and passwords cannot be parameters of CREATE ROLE: both are quoted by the
    // server's own functions.
    const PgResult statement = connection.exec(
        "SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE velastra_till', $1::text, "
        "$2::text)",
        {PgParam::text(accountName), PgParam::text(password)});
    connection.run(std::string(statement.bytes(0, 0)));
    return password;
}

}  // namespace velastra::sync
