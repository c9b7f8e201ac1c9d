/*
 * Builds and upgrades the PostgreSQL schema through which a shop's tills share their records, and
 * keeps that server's branches, till logins and owner logins. The SQL scripts are steps run in
 * order inside one transaction, the version reached being noted in velastra.meta, so a server at
 * any earlier version is brought up by the steps it lacks. The account functions work on a schema
 * already set up: a till or an owner is a row in a velastra table paired with a PostgreSQL role,
 * and both change in one transaction so that neither is left without the other. State lives on the
 * server alone; callers bring the connection.
 */
#include "server_schema.h"

#include <iterator>
#include <random>
#include <stdexcept>

#include "pg_connection.h"
#include "shared_boxes.h"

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

// Branches. The catalogue and the users are the chain's (branch ''); every other record is
// its branch's. Each till is one login role bound to one till of one branch: the role reads
// the chain's records and its branch's alone (row-level security, also for the tables'
// owner), and writes only through put(), which takes the till and branch from the session's
// role and never from the caller. The owners' role reads every branch, for the chain's
// figures. Sales and expenses carry their local day and a few facts (totals, payment, items),
// sent by the till that wrote them, so that those figures are summed here.
const char* const kVersion3 = R"sql(
CREATE TABLE velastra.branches (
    code text PRIMARY KEY CHECK (code ~ '^[A-Za-z0-9]{1,8}$'),
    name text NOT NULL CHECK (length(name) BETWEEN 1 AND 80)
);
CREATE TABLE velastra.owners (account name PRIMARY KEY);
ALTER TABLE velastra.tills
    ADD COLUMN branch text REFERENCES velastra.branches,
    ADD COLUMN account name UNIQUE,
    ADD COLUMN edits_chain boolean NOT NULL DEFAULT false,
    ALTER COLUMN token DROP NOT NULL,
    ALTER COLUMN claimed_at DROP NOT NULL,
    ALTER COLUMN claimed_at DROP DEFAULT;
-- A shop's server from before branches is the chain's first branch; its tills keep editing
-- the catalogue, as they did, and each account is bound to the till it claims next.
DO $$ BEGIN
    IF EXISTS (SELECT 1 FROM velastra.tills) OR EXISTS (SELECT 1 FROM velastra.records) THEN
        INSERT INTO velastra.branches VALUES ('1', 'Loja');
        UPDATE velastra.tills SET branch = '1', edits_chain = true;
    END IF;
END $$;
ALTER TABLE velastra.records
    ADD COLUMN branch text NOT NULL DEFAULT '',
    ADD COLUMN day date,
    ADD COLUMN facts jsonb;
UPDATE velastra.records SET branch = '1' WHERE box NOT IN ('products', 'users');
ALTER TABLE velastra.records DROP CONSTRAINT records_pkey,
    ADD PRIMARY KEY (box, branch, key);
CREATE INDEX records_by_day ON velastra.records (day, branch) WHERE day IS NOT NULL;

-- The branch of the session's role, when it is one of this chain's tills.
CREATE FUNCTION velastra.session_branch() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT branch FROM velastra.tills WHERE account = session_user
$$;
CREATE FUNCTION velastra.session_is_owner() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT EXISTS (SELECT 1 FROM velastra.owners WHERE account = session_user)
$$;

DO $$ BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velastra_owner') THEN
        CREATE ROLE velastra_owner NOLOGIN;
    END IF;
END $$;
ALTER TABLE velastra.records ENABLE ROW LEVEL SECURITY;
ALTER TABLE velastra.records FORCE ROW LEVEL SECURITY;
-- The subqueries are computed once per statement, not once per row.
CREATE POLICY tills_read ON velastra.records FOR SELECT TO velastra_till
    USING (branch = (SELECT velastra.session_branch())
           OR (branch = '' AND (SELECT velastra.session_branch()) IS NOT NULL));
CREATE POLICY owners_read ON velastra.records FOR SELECT TO velastra_owner
    USING ((SELECT velastra.session_is_owner()));
-- The functions below run as the schema's owner, who is bound by the policies too.
DO $$ BEGIN
    EXECUTE format('CREATE POLICY schema_owner ON velastra.records TO %I USING (true) '
                   'WITH CHECK (true)', current_user);
END $$;

DROP FUNCTION velastra.put(text, text, bytea, bytea, text, smallint);
DROP FUNCTION velastra.claim_till(text, text);

-- Where the tills hear of new changes: the chain's records on one channel, each branch's on
-- its own, so that a sale wakes its branch's tills alone.
CREATE FUNCTION velastra.changes_channel(p_branch text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_branch = '' THEN 'velastra_changes' ELSE 'velastra_changes_' || p_branch END
$$;

-- Stores one change of the session's till, as version 2 did, in the record's branch.
-- 'refused': a till that may not edit the chain's catalogue and users sent one of them.
CREATE FUNCTION velastra.put(p_box text, p_key text, p_entry bytea, p_identity bytea,
                             p_stage smallint, p_day date, p_facts jsonb) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    me velastra.tills%ROWTYPE;
    held velastra.records%ROWTYPE;
    target text;
BEGIN
    SELECT * INTO me FROM velastra.tills WHERE account = session_user;
    IF NOT FOUND OR me.token IS NULL THEN
        RAISE EXCEPTION 'the account % is no linked till of this shop', session_user
            USING ERRCODE = '42501';
    END IF;
    IF p_box IN ('products', 'users') THEN
        IF NOT me.edits_chain THEN
            RETURN 'refused';
        END IF;
        target := '';
    ELSIF p_box IN ('kv', 'stock_log', 'sales', 'expenses', 'cash_sessions') THEN
        target := me.branch;
    ELSE
        RAISE EXCEPTION 'no box %', p_box USING ERRCODE = '22023';
    END IF;
    PERFORM pg_advisory_xact_lock(7377001);
    SELECT * INTO held FROM velastra.records
     WHERE box = p_box AND branch = target AND key = p_key FOR UPDATE;
    IF NOT FOUND THEN
        INSERT INTO velastra.records (box, branch, key, entry, identity, till, feed, stage, day,
                                      facts)
            VALUES (p_box, target, p_key, p_entry, p_identity, me.code,
                    nextval('velastra.feed_numbers'), p_stage, p_day, p_facts);
        PERFORM pg_notify(velastra.changes_channel(target), '');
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
       SET entry = p_entry, till = me.code, stage = p_stage, day = p_day, facts = p_facts,
           feed = nextval('velastra.feed_numbers')
     WHERE box = p_box AND branch = target AND key = p_key;
    PERFORM pg_notify(velastra.changes_channel(target), '');
    RETURN 'stored';
END $$;

-- Claims the session's till for the one who holds `p_token`. Gives the till the session's
-- account is bound to, its branch and the branch's name, whether it edits the chain's
-- catalogue and users, and whether the claim holds: false when `p_code` is another till's, or
-- another holds the till's token. An account from before branches is bound to the till whose
-- token it holds.
CREATE FUNCTION velastra.claim_till(p_code text, p_token text)
RETURNS TABLE (code text, branch text, branch_name text, edits_chain boolean, claimed boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM velastra.tills t WHERE t.account = session_user) THEN
        UPDATE velastra.tills t SET account = session_user
         WHERE t.code = p_code AND t.account IS NULL AND t.token = p_token;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'the account % is no till of this shop', session_user
                USING ERRCODE = '42501';
        END IF;
    END IF;
    UPDATE velastra.tills t SET token = p_token, claimed_at = now()
     WHERE t.account = session_user AND t.code = p_code AND t.token IS NULL;
    RETURN QUERY
        SELECT t.code, t.branch, b.name, t.edits_chain,
               t.code = p_code AND t.token = p_token
          FROM velastra.tills t JOIN velastra.branches b ON b.code = t.branch
         WHERE t.account = session_user;
END $$;

-- The figures of a period, of one branch or of all (p_branch null), from the facts of the
-- sales and expenses: voided and removed sales count in nothing.
CREATE FUNCTION velastra.period_figures(p_branch text, p_first date, p_last date)
RETURNS jsonb LANGUAGE sql STABLE SET search_path = pg_catalog, velastra AS $$
WITH sales AS (
    SELECT r.branch, r.day, r.feed, r.facts FROM velastra.records r
     WHERE r.box = 'sales' AND r.day BETWEEN p_first AND p_last AND r.stage = 0
       AND r.entry IS NOT NULL AND (p_branch IS NULL OR r.branch = p_branch)
), expenses AS (
    SELECT r.branch, (r.facts->>'cents')::int8 AS cents FROM velastra.records r
     WHERE r.box = 'expenses' AND r.day BETWEEN p_first AND p_last AND r.entry IS NOT NULL
       AND (p_branch IS NULL OR r.branch = p_branch)
), items AS (
    SELECT i->>'id' AS id, i->>'name' AS name, (i->>'units')::int8 AS units,
           (i->>'cents')::int8 AS cents
      FROM sales s, jsonb_array_elements(s.facts->'items') i
)
SELECT jsonb_build_object(
    'salesCents', (SELECT coalesce(sum((facts->>'cents')::int8), 0) FROM sales),
    'saleCount', (SELECT count(*) FROM sales),
    'expensesCents', (SELECT coalesce(sum(cents), 0) FROM expenses),
    'byPay', (SELECT coalesce(jsonb_agg(jsonb_build_array(pay, cents) ORDER BY first), '[]')
                FROM (SELECT facts->>'pay' AS pay, sum((facts->>'cents')::int8) AS cents,
                             min(feed) AS first
                        FROM sales GROUP BY 1) p),
    'byDay', (SELECT coalesce(jsonb_agg(jsonb_build_array(day, cents) ORDER BY day), '[]')
                FROM (SELECT day, sum((facts->>'cents')::int8) AS cents
                        FROM sales GROUP BY day) d),
    'top', (SELECT coalesce(jsonb_agg(jsonb_build_array(id, name, units, cents)
                                      ORDER BY units DESC, cents DESC, name), '[]')
              FROM (SELECT id, max(name) AS name, sum(units) AS units, sum(cents) AS cents
                      FROM items GROUP BY id
                     ORDER BY sum(units) DESC, sum(cents) DESC, max(name) LIMIT 20) t),
    'branches', (SELECT coalesce(jsonb_agg(jsonb_build_array(b.code, b.name,
                                 coalesce(s.cents, 0), coalesce(s.count, 0),
                                 coalesce(e.cents, 0)) ORDER BY b.code), '[]')
                   FROM velastra.branches b
                   LEFT JOIN (SELECT branch, sum((facts->>'cents')::int8) AS cents,
                                     count(*) AS count
                                FROM sales GROUP BY branch) s ON s.branch = b.code
                   LEFT JOIN (SELECT branch, sum(cents) AS cents
                                FROM expenses GROUP BY branch) e ON e.branch = b.code
                  WHERE p_branch IS NULL OR b.code = p_branch))
$$;

-- Where each till's pushes stand on this server, written in the push's own transaction: a
-- standby promoted after the primary's loss holds exactly the pushes it received, and a till
-- sends again from there what it lacks. The server's copy is named by its timeline, which a
-- promotion or a restored copy changes.
CREATE TABLE velastra.till_marks (
    till text PRIMARY KEY REFERENCES velastra.tills ON DELETE CASCADE,
    marks jsonb NOT NULL,
    serial bigint NOT NULL,
    feed bigint NOT NULL
);
CREATE FUNCTION velastra.server_epoch() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
    SELECT substr(pg_walfile_name(pg_current_wal_lsn()), 1, 8)
$$;
-- Refuses a till that last spoke with another copy of the server ('' is not checked); true
-- otherwise, so that a statement may ask it in its own WHERE.
CREATE FUNCTION velastra.check_epoch(p_epoch text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
BEGIN
    IF p_epoch <> '' AND p_epoch IS DISTINCT FROM velastra.server_epoch() THEN
        RAISE EXCEPTION 'the server is another copy of the shop''s (a standby promoted, or a '
                        'copy restored): the till sends again what it lacks'
            USING ERRCODE = 'VL001';
    END IF;
    RETURN true;
END $$;
CREATE FUNCTION velastra.note_push(p_marks jsonb, p_serial bigint, p_feed bigint) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    INSERT INTO velastra.till_marks (till, marks, serial, feed)
        SELECT code, p_marks, p_serial, p_feed FROM velastra.tills WHERE account = session_user
    ON CONFLICT (till) DO UPDATE
        SET marks = EXCLUDED.marks, serial = EXCLUDED.serial, feed = EXCLUDED.feed
$$;
CREATE FUNCTION velastra.till_state()
RETURNS TABLE (epoch text, marks text, serial bigint, feed bigint)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT velastra.server_epoch(), m.marks::text, m.serial, m.feed
      FROM velastra.tills t LEFT JOIN velastra.till_marks m ON m.till = t.code
     WHERE t.account = session_user
$$;

REVOKE ALL ON velastra.meta, velastra.records, velastra.tills, velastra.branches,
    velastra.owners, velastra.till_marks FROM PUBLIC;
GRANT SELECT ON velastra.branches TO velastra_till, velastra_owner;
GRANT USAGE ON SCHEMA velastra TO velastra_owner;
GRANT SELECT ON velastra.meta, velastra.records TO velastra_owner;
REVOKE ALL ON FUNCTION velastra.put(text, text, bytea, bytea, smallint, date, jsonb),
    velastra.claim_till(text, text), velastra.period_figures(text, date, date),
    velastra.session_branch(), velastra.session_is_owner(), velastra.server_epoch(),
    velastra.check_epoch(text), velastra.note_push(jsonb, bigint, bigint), velastra.till_state()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION velastra.put(text, text, bytea, bytea, smallint, date, jsonb),
    velastra.claim_till(text, text), velastra.session_branch(), velastra.session_is_owner(),
    velastra.check_epoch(text), velastra.note_push(jsonb, bigint, bigint), velastra.till_state()
    TO velastra_till;
GRANT EXECUTE ON FUNCTION velastra.period_figures(text, date, date), velastra.session_branch(),
    velastra.session_is_owner() TO velastra_owner;
UPDATE velastra.meta SET value = '3' WHERE name = 'schema_version';
)sql";

// No lock between tills. A change's place in the feed is the transaction that wrote it:
// `feed` is the transaction's id plus a base, so every row a transaction writes shares one
// number, and a reader is served only the transactions older than the oldest still running
// (the feed's horizon), before which no later commit can come. A push is one statement, so
// a till that stops in the middle of one holds no transaction open across round trips.
//
// The base keeps the feed going forward when the server's transaction ids go back: a copy
// restored from a snapshot or a dump numbers its transactions again from where the copy was
// taken, below what the tills have read since. So the first call after each start of the
// server raises the base by far more than a copy can have lost.
//
// Sales, movements, expenses and the drawer's records are written once: after the first
// write only a raised stage (a sale voided) with the same identity and the same facts is
// taken, never a removal or other bytes. Who wrote and who voided each record, and when, is
// kept beside it. A sale is taken only under the pushing till's own code, with facts that
// hold together. The catalogue, the users and the shop's texts carry a version, raised at
// each change: an edit made on an older version is answered 'stale'.
//
// Users belong where they are managed. A user made at a till of a branch that does not edit
// the chain is that branch's: its record names the branch, and its change carries the branch
// in its facts ({"branch": ...}; none for the chain's users), since the server cannot read
// entries. It is stored in the branch's rows, so that no other branch's till reads it, nor
// its password's digest. A till writes its own branch's users, a till that edits the chain
// the chain's users too, and nobody another branch's. A user's key names one user in the
// whole chain.
//
// A chain user may change their own password at any till: a till that may not edit the
// chain's users may still replace a chain user's Argon2id digest, and nothing else of the
// record, the entry's checksum aside. The server checks this byte for byte against the record
// it holds, the new digest named in the facts ({"digest": ...}).
const char* const kVersion4 = R"sql(
ALTER TABLE velastra.records
    ADD COLUMN written_by text,
    ADD COLUMN written_at timestamptz,
    ADD COLUMN voided_by text,
    ADD COLUMN voided_at timestamptz,
    ADD COLUMN version bigint NOT NULL DEFAULT 1;
UPDATE velastra.records SET written_by = till;
CREATE INDEX records_by_branch_feed ON velastra.records (branch, feed);
-- When each till was last heard of and last pushed: the operator's list of tills.
ALTER TABLE velastra.tills ADD COLUMN last_contact timestamptz;
ALTER TABLE velastra.till_marks ADD COLUMN pushed_at timestamptz;
-- Claims as before, noting the contact (at most once a minute: a till's sessions are many).
CREATE OR REPLACE FUNCTION velastra.claim_till(p_code text, p_token text)
RETURNS TABLE (code text, branch text, branch_name text, edits_chain boolean, claimed boolean)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM velastra.tills t WHERE t.account = session_user) THEN
        UPDATE velastra.tills t SET account = session_user
         WHERE t.code = p_code AND t.account IS NULL AND t.token = p_token;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'the account % is no till of this shop', session_user
                USING ERRCODE = '42501';
        END IF;
    END IF;
    UPDATE velastra.tills t SET token = p_token, claimed_at = now()
     WHERE t.account = session_user AND t.code = p_code AND t.token IS NULL;
    UPDATE velastra.tills t SET last_contact = now()
     WHERE t.account = session_user AND t.code = p_code AND t.token = p_token
       AND (t.last_contact IS NULL OR t.last_contact < now() - interval '1 minute');
    RETURN QUERY
        SELECT t.code, t.branch, b.name, t.edits_chain,
               t.code = p_code AND t.token = p_token
          FROM velastra.tills t JOIN velastra.branches b ON b.code = t.branch
         WHERE t.account = session_user;
END $$;
INSERT INTO velastra.meta VALUES ('feed_base', '0'), ('feed_started', '');

-- The base of the feed's numbers, raised first thing after each start of the server (see
-- above). A standby cannot write: it serves the base it has.
CREATE FUNCTION velastra.feed_base() RETURNS int8
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    started text := extract(epoch FROM pg_postmaster_start_time())::text;
    base int8;
    next_id int8;
    top int8;
BEGIN
    SELECT value::int8 INTO base FROM velastra.meta WHERE name = 'feed_base';
    IF (SELECT value FROM velastra.meta WHERE name = 'feed_started') = started
       OR pg_is_in_recovery() THEN
        RETURN base;
    END IF;
    SELECT value::int8 INTO base FROM velastra.meta WHERE name = 'feed_base' FOR UPDATE;
    IF (SELECT value FROM velastra.meta WHERE name = 'feed_started') = started THEN
        RETURN base;
    END IF;
    next_id := pg_snapshot_xmax(pg_current_snapshot())::text::int8;
    SELECT coalesce(max(r.feed), 0) INTO top FROM velastra.records r;
    base := greatest(base, top + 1 - next_id) + 4294967296;
    UPDATE velastra.meta SET value = base::text WHERE name = 'feed_base';
    UPDATE velastra.meta SET value = started WHERE name = 'feed_started';
    RETURN base;
END $$;

-- The feed's number of what the calling transaction writes.
CREATE FUNCTION velastra.next_feed() RETURNS int8
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT pg_current_xact_id()::text::int8 + velastra.feed_base()
$$;

-- Every feed number below this is final: no transaction still running can write one.
CREATE FUNCTION velastra.feed_horizon() RETURNS int8
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT pg_snapshot_xmin(pg_current_snapshot())::text::int8 + velastra.feed_base()
$$;

-- Whether a JSON value is a whole number within the bounds.
CREATE FUNCTION velastra.whole_within(p_value jsonb, p_low numeric, p_high numeric)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(jsonb_typeof(p_value) = 'number'
                    AND p_value::numeric = trunc(p_value::numeric)
                    AND p_value::numeric BETWEEN p_low AND p_high, false)
$$;

-- The rows a change of till `me` goes to: the chain's ('') or its branch's; NULL when it is
-- not the till's to write.
CREATE FUNCTION velastra.target_branch(me velastra.tills, p_box text, p_facts jsonb)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
        WHEN p_box = 'users' AND jsonb_typeof(p_facts) = 'object' AND p_facts ? 'branch' THEN
            CASE WHEN p_facts->>'branch' = me.branch THEN me.branch END
        WHEN p_box IN ('products', 'users') THEN
            CASE WHEN me.edits_chain THEN '' END
        ELSE me.branch
    END
$$;

-- Whether `p_new` is `p_held` with its one Argon2id digest replaced by `p_digest`, of the same
-- length, the entry's checksum (its last four bytes) aside.
CREATE FUNCTION velastra.only_digest_changed(p_held bytea, p_new bytea, p_digest text)
RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    prefix bytea := convert_to('$argon2id$', 'UTF8');
    digest bytea;
    at int;
    run_end int;
    b int;
BEGIN
    IF p_held IS NULL OR p_new IS NULL OR p_digest IS NULL
       OR p_digest !~ '^\$argon2id\$[A-Za-z0-9$=,+/]{1,200}$'
       OR length(p_new) <> length(p_held) THEN
        RETURN false;
    END IF;
    digest := convert_to(p_digest, 'UTF8');
    at := position(prefix IN p_held);
    IF at = 0 OR position(prefix IN substr(p_held, at + 1)) > 0 THEN
        RETURN false;
    END IF;
    -- The held digest runs to the first byte that no digest holds: it must be as long as the
    -- new one, so that the new one covers it and nothing else.
    run_end := at;
    LOOP
        EXIT WHEN run_end > length(p_held);
        b := get_byte(p_held, run_end - 1);
        EXIT WHEN NOT (b BETWEEN 48 AND 57 OR b BETWEEN 65 AND 90 OR b BETWEEN 97 AND 122
                       OR b IN (36, 43, 44, 47, 61));
        run_end := run_end + 1;
    END LOOP;
    IF run_end - at <> length(digest) OR at + length(digest) + 4 > length(p_held) THEN
        RETURN false;
    END IF;
    RETURN substr(p_new, 1, length(p_new) - 4)
           = substr(overlay(p_held PLACING digest FROM at), 1, length(p_held) - 4);
END $$;

-- Whether a sale's or an expense's facts hold together: sums in cents within a pharmacy's
-- bounds, a sale's items adding up to its total, what was received less the change being its
-- total, its day within a day of its moment.
CREATE FUNCTION velastra.facts_hold(p_box text, p_day date, p_facts jsonb)
RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    item jsonb;
    items_cents numeric := 0;
BEGIN
    IF p_facts IS NULL THEN
        RETURN p_day IS NULL;
    END IF;
    IF p_box = 'users' THEN
        RETURN p_day IS NULL AND jsonb_typeof(p_facts) = 'object'
               AND p_facts - 'branch' - 'digest' = '{}'::jsonb
               AND coalesce(jsonb_typeof(p_facts->'branch'), 'string') = 'string'
               AND coalesce(jsonb_typeof(p_facts->'digest'), 'string') = 'string';
    END IF;
    IF jsonb_typeof(p_facts) <> 'object'
       OR NOT velastra.whole_within(p_facts->'cents', 0, 1000000000) THEN
        RETURN false;
    END IF;
    IF p_box = 'expenses' THEN
        RETURN true;
    END IF;
    IF p_facts ? 'receiptNo'
       AND NOT velastra.whole_within(p_facts->'receiptNo', 1, 2147483647) THEN
        RETURN false;
    END IF;
    IF jsonb_typeof(p_facts->'items') IS DISTINCT FROM 'array' THEN
        RETURN false;
    END IF;
    FOR item IN SELECT value FROM jsonb_array_elements(p_facts->'items') LOOP
        IF jsonb_typeof(item) <> 'object'
           OR NOT velastra.whole_within(item->'cents', 0, 1000000000)
           OR NOT velastra.whole_within(item->'units', 1, 1000000) THEN
            RETURN false;
        END IF;
        items_cents := items_cents + (item->>'cents')::numeric;
    END LOOP;
    IF items_cents <> (p_facts->>'cents')::numeric THEN
        RETURN false;
    END IF;
    IF p_facts ? 'received' THEN
        IF NOT velastra.whole_within(p_facts->'received', 0, 2000000000)
           OR NOT velastra.whole_within(p_facts->'change', 0, 1000000000)
           OR (p_facts->>'received')::numeric - (p_facts->>'change')::numeric
              <> (p_facts->>'cents')::numeric THEN
            RETURN false;
        END IF;
    END IF;
    IF p_facts ? 'at' THEN
        IF NOT velastra.whole_within(p_facts->'at', 0, 32503680000) OR p_day IS NULL
           OR abs(p_day - (to_timestamp((p_facts->>'at')::numeric) AT TIME ZONE 'UTC')::date) > 1
        THEN
            RETURN false;
        END IF;
    END IF;
    RETURN true;
END $$;

-- Whether a record may be written first by till `p_till`: a sale that names a till only by
-- that till.
CREATE FUNCTION velastra.first_write_allowed(p_box text, p_facts jsonb, p_till text)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT p_box <> 'sales' OR p_facts IS NULL OR NOT (p_facts ? 'till')
           OR p_facts->>'till' = p_till
$$;

-- The boxes written once; the others (the chain's catalogue and users, the shop's texts)
-- converge by the latest change. Made again from the till's own list at every setup (see
-- writtenOnceFunction), so that one list says which boxes travel and how.
CREATE FUNCTION velastra.written_once(p_box text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT p_box IN ('stock_log', 'sales', 'expenses', 'cash_sessions')
$$;

DROP FUNCTION velastra.put(text, text, bytea, bytea, smallint, date, jsonb);
DROP FUNCTION velastra.note_push(jsonb, bigint, bigint);

-- Stores one change of till `me` as part of a push. Answers: 'stored'; 'same' (the server
-- holds these bytes); 'older' (the server's version stands: a removal, or other bytes, of a
-- record written once, or a stage not above the server's); 'clash' (another record holds the
-- key); 'refused' (not this till's to write: the chain's catalogue and users without the
-- right, a sale under another till's code, facts that do not hold); 'stale' (an edit made on
-- an older version than the server's).
CREATE FUNCTION velastra.put_one(me velastra.tills, p_feed int8, p_box text,
                                            p_key text, p_entry bytea, p_identity bytea,
                                            p_stage smallint, p_day date, p_facts jsonb,
                                            p_base bigint) RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog, velastra AS $$
DECLARE
    held velastra.records%ROWTYPE;
    target text;
BEGIN
    IF p_box NOT IN ('kv', 'products', 'users') AND NOT velastra.written_once(p_box) THEN
        RAISE EXCEPTION 'no box %', p_box USING ERRCODE = '22023';
    END IF;
    IF p_entry IS NOT NULL AND NOT velastra.facts_hold(p_box, p_day, p_facts) THEN
        RETURN 'refused';
    END IF;
    target := velastra.target_branch(me, p_box, p_facts);
    IF target IS NULL THEN
        IF p_box = 'users' AND p_facts ? 'digest' AND NOT p_facts ? 'branch' THEN
            SELECT * INTO held FROM velastra.records
             WHERE box = 'users' AND branch = '' AND key = p_key FOR UPDATE;
            IF FOUND AND held.entry IS NOT DISTINCT FROM p_entry THEN
                RETURN 'same';
            END IF;
            IF FOUND AND velastra.only_digest_changed(held.entry, p_entry, p_facts->>'digest')
            THEN
                IF p_base IS NOT NULL AND p_base <> held.version THEN
                    RETURN 'stale';
                END IF;
                UPDATE velastra.records
                   SET entry = p_entry, till = me.code, facts = p_facts, feed = p_feed,
                       version = held.version + 1, written_by = me.code, written_at = now()
                 WHERE box = 'users' AND branch = '' AND key = p_key;
                RETURN 'stored';
            END IF;
        END IF;
        RETURN 'refused';
    END IF;
    IF p_box = 'users' AND p_entry IS NOT NULL
       AND EXISTS (SELECT 1 FROM velastra.records r
                    WHERE r.box = 'users' AND r.key = p_key AND r.branch <> target) THEN
        RETURN 'clash';
    END IF;
    SELECT * INTO held FROM velastra.records
     WHERE box = p_box AND branch = target AND key = p_key FOR UPDATE;
    IF NOT FOUND THEN
        IF p_entry IS NULL AND velastra.written_once(p_box) THEN
            RETURN 'older';
        END IF;
        IF NOT velastra.first_write_allowed(p_box, p_facts, me.code) THEN
            RETURN 'refused';
        END IF;
        INSERT INTO velastra.records (box, branch, key, entry, identity, till, feed, stage, day,
                                      facts, written_by, written_at)
            VALUES (p_box, target, p_key, p_entry, p_identity, me.code, p_feed, p_stage, p_day,
                    p_facts, me.code, now());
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
    IF velastra.written_once(p_box) THEN
        -- A void keeps the sale's sums: the facts it was first written with stand.
        IF p_entry IS NULL OR p_stage <= held.stage
           OR (held.facts IS NOT NULL
               AND (p_facts->'cents' IS DISTINCT FROM held.facts->'cents'
                    OR (held.facts ? 'till' AND p_facts->'till' IS DISTINCT FROM held.facts->'till')
                    OR (held.facts ? 'receiptNo'
                        AND p_facts->'receiptNo' IS DISTINCT FROM held.facts->'receiptNo'))) THEN
            RETURN 'older';
        END IF;
        UPDATE velastra.records
           SET entry = p_entry, stage = p_stage, feed = p_feed, voided_by = me.code,
               voided_at = now()
         WHERE box = p_box AND branch = target AND key = p_key;
        RETURN 'stored';
    END IF;
    IF p_base IS NOT NULL AND p_base <> held.version THEN
        RETURN 'stale';
    END IF;
    UPDATE velastra.records
       SET entry = p_entry, till = me.code, stage = p_stage, day = p_day, facts = p_facts,
           feed = p_feed, version = held.version + 1, written_by = me.code, written_at = now()
     WHERE box = p_box AND branch = target AND key = p_key;
    RETURN 'stored';
END $$;

-- A till's push, in one statement: the changes, one per element of the lists (stages, days,
-- facts and the versions edits were made on as text), then where the till's boxes stand.
-- Gives each change's answer and, for the boxes that converge, the version it left.
CREATE FUNCTION velastra.push(p_epoch text, p_boxes text[], p_keys text[], p_entries bytea[],
                              p_identities bytea[], p_stages text[], p_days text[],
                              p_facts text[], p_bases text[], p_marks jsonb, p_serial int8,
                              p_read int8)
RETURNS TABLE (answer text, version int8)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    me velastra.tills%ROWTYPE;
    feed_number int8;
    n int := coalesce(array_length(p_keys, 1), 0);
    answers text[];
    versions int8[];
    fresh int[];
    woken text[] := '{}';
    target text;
BEGIN
    PERFORM velastra.check_epoch(p_epoch);
    SELECT * INTO me FROM velastra.tills WHERE account = session_user;
    IF NOT FOUND OR me.token IS NULL THEN
        RAISE EXCEPTION 'the account % is no linked till of this shop', session_user
            USING ERRCODE = '42501';
    END IF;
    IF coalesce(array_length(p_boxes, 1), 0) <> n
       OR coalesce(array_length(p_entries, 1), 0) <> n
       OR coalesce(array_length(p_identities, 1), 0) <> n
       OR coalesce(array_length(p_stages, 1), 0) <> n
       OR coalesce(array_length(p_days, 1), 0) <> n
       OR coalesce(array_length(p_facts, 1), 0) <> n
       OR coalesce(array_length(p_bases, 1), 0) <> n THEN
        RAISE EXCEPTION 'the lists of a push differ in length' USING ERRCODE = '22023';
    END IF;
    feed_number := velastra.next_feed();
    answers := array_fill(NULL::text, ARRAY[n]);
    versions := array_fill(NULL::int8, ARRAY[n]);
    -- Records new to the server, each key once in the push, are checked and stored at once;
    -- the others one by one, in their order.
    WITH incoming AS (
        SELECT pos, p_boxes[pos] AS box, p_keys[pos] AS key, p_entries[pos] AS entry,
               p_identities[pos] AS identity, p_stages[pos]::smallint AS stage,
               p_days[pos]::date AS day, p_facts[pos]::jsonb AS facts,
               velastra.target_branch(me, p_boxes[pos], p_facts[pos]::jsonb) AS into_branch,
               count(*) OVER (PARTITION BY p_boxes[pos], p_keys[pos]) AS times
          FROM generate_subscripts(p_keys, 1) AS pos
    ), stored AS (
        INSERT INTO velastra.records AS r (box, branch, key, entry, identity, till, feed, stage,
                                           day, facts, written_by, written_at)
        SELECT c.box, c.into_branch, c.key, c.entry, c.identity, me.code, feed_number, c.stage,
               c.day, c.facts, me.code, now()
          FROM incoming c
         WHERE c.times = 1 AND c.entry IS NOT NULL AND c.into_branch IS NOT NULL
           AND (velastra.written_once(c.box) OR c.box IN ('kv', 'products', 'users'))
           AND (c.box <> 'users'
                OR NOT EXISTS (SELECT 1 FROM velastra.records o
                                WHERE o.box = 'users' AND o.key = c.key))
           AND velastra.facts_hold(c.box, c.day, c.facts)
           AND velastra.first_write_allowed(c.box, c.facts, me.code)
        ON CONFLICT (box, branch, key) DO NOTHING
        RETURNING r.box, r.key
    )
    SELECT coalesce(array_agg(c.pos), '{}') INTO fresh
      FROM incoming c JOIN stored s ON s.box = c.box AND s.key = c.key;
    FOR i IN 1 .. coalesce(array_length(fresh, 1), 0) LOOP
        answers[fresh[i]] := 'stored';
        versions[fresh[i]] := CASE WHEN velastra.written_once(p_boxes[fresh[i]]) THEN NULL
                                   ELSE 1 END;
    END LOOP;
    FOR i IN 1 .. n LOOP
        -- A chain user's own new password, from a till of a branch, is stored in the chain's.
        target := coalesce(velastra.target_branch(me, p_boxes[i], p_facts[i]::jsonb),
                           CASE WHEN p_boxes[i] IN ('products', 'users') THEN '' END);
        IF answers[i] IS NULL THEN
            answers[i] := velastra.put_one(me, feed_number, p_boxes[i], p_keys[i], p_entries[i],
                                           p_identities[i], p_stages[i]::smallint,
                                           p_days[i]::date, p_facts[i]::jsonb,
                                           p_bases[i]::bigint);
            IF NOT velastra.written_once(p_boxes[i]) THEN
                versions[i] := (SELECT r.version FROM velastra.records r
                                 WHERE r.box = p_boxes[i] AND r.branch = target
                                   AND r.key = p_keys[i]);
            END IF;
        END IF;
        IF answers[i] = 'stored' AND NOT velastra.changes_channel(target) = ANY (woken) THEN
            woken := woken || velastra.changes_channel(target);
        END IF;
    END LOOP;
    IF p_marks IS NOT NULL THEN
        INSERT INTO velastra.till_marks (till, marks, serial, feed, pushed_at)
            VALUES (me.code, p_marks, p_serial, p_read, now())
        ON CONFLICT (till) DO UPDATE
            SET marks = EXCLUDED.marks, serial = EXCLUDED.serial, feed = EXCLUDED.feed,
                pushed_at = EXCLUDED.pushed_at;
    END IF;
    UPDATE velastra.tills t SET last_contact = now() WHERE t.code = me.code;
    FOR i IN 1 .. coalesce(array_length(woken, 1), 0) LOOP
        PERFORM pg_notify(woken[i], '');
    END LOOP;
    RETURN QUERY SELECT a.answer, a.version FROM unnest(answers, versions) AS a(answer, version);
END $$;

-- Up to about `p_limit` changes of the feed after `p_after` that the session's till reads
-- (its branch's and the chain's), whole transactions only (one larger than the limit comes
-- whole), in the feed's order, none beyond the horizon. Then a last row of nothing but its
-- key when the till is to ask again: 'more' (the limit stopped the reading), or 'held'
-- (changes committed beyond the horizon wait for an older transaction). Refused as push is
-- when `p_epoch` names another copy of the server.
CREATE FUNCTION velastra.fetch(p_epoch text, p_after int8, p_limit int)
RETURNS TABLE (box text, key text, entry bytea, till text, feed int8, facts text, version int8)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    mine text := velastra.session_branch();
    horizon int8;
    first_feed int8;
    last_feed int8;
    counted int;
BEGIN
    PERFORM velastra.check_epoch(p_epoch);
    IF mine IS NULL THEN
        RAISE EXCEPTION 'the account % is no till of this shop', session_user
            USING ERRCODE = '42501';
    END IF;
    horizon := velastra.feed_horizon();
    -- The branch's rows and the chain's, each read along its own index, merged.
    SELECT min(s.f), max(s.f), count(*) INTO first_feed, last_feed, counted
      FROM ((SELECT r.feed AS f FROM velastra.records r
              WHERE r.branch = '' AND r.feed > p_after AND r.feed < horizon
              ORDER BY r.feed LIMIT p_limit)
            UNION ALL
            (SELECT r.feed FROM velastra.records r
              WHERE r.branch = mine AND r.feed > p_after AND r.feed < horizon
              ORDER BY r.feed LIMIT p_limit)
            ORDER BY 1 LIMIT p_limit) s;
    IF counted > 0 THEN
        IF counted = p_limit AND last_feed > first_feed THEN
            -- The last transaction read may go on beyond the limit: it comes next time.
            SELECT max(s.f) INTO last_feed
              FROM ((SELECT r.feed AS f FROM velastra.records r
                      WHERE r.branch = '' AND r.feed > p_after AND r.feed < last_feed
                      ORDER BY r.feed DESC LIMIT 1)
                    UNION ALL
                    (SELECT r.feed FROM velastra.records r
                      WHERE r.branch = mine AND r.feed > p_after AND r.feed < last_feed
                      ORDER BY r.feed DESC LIMIT 1)) s;
        END IF;
        RETURN QUERY
            -- The till that wrote this version: who voided it, for a voided record.
            SELECT r.box, r.key, r.entry, coalesce(r.voided_by, r.till), r.feed, r.facts::text,
                   r.version
              FROM velastra.records r
             WHERE r.branch IN ('', mine) AND r.feed > p_after AND r.feed <= last_feed
             ORDER BY r.feed, r.box, r.key;
    END IF;
    IF counted = p_limit THEN
        RETURN QUERY SELECT NULL::text, 'more'::text, NULL::bytea, NULL::text, NULL::int8,
                            NULL::text, NULL::int8;
    ELSIF EXISTS (SELECT 1 FROM velastra.records r
                   WHERE r.branch IN ('', mine) AND r.feed >= horizon) THEN
        RETURN QUERY SELECT NULL::text, 'held'::text, NULL::bytea, NULL::text, NULL::int8,
                            NULL::text, NULL::int8;
    END IF;
END $$;

-- A login bounded: a session left in a transaction, a lock waited for or a statement running
-- too long is ended, and a peer gone without closing its connection is noticed within about a
-- minute, so that no till holds what the others need.
CREATE FUNCTION velastra.bound_login(p_account name) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('ALTER ROLE %I SET idle_in_transaction_session_timeout = %L', p_account, '5s');
    EXECUTE format('ALTER ROLE %I SET lock_timeout = %L', p_account, '5s');
    EXECUTE format('ALTER ROLE %I SET statement_timeout = %L', p_account, '30s');
    EXECUTE format('ALTER ROLE %I SET tcp_keepalives_idle = 30', p_account);
    EXECUTE format('ALTER ROLE %I SET tcp_keepalives_interval = 10', p_account);
    EXECUTE format('ALTER ROLE %I SET tcp_keepalives_count = 3', p_account);
END $$;
REVOKE ALL ON FUNCTION velastra.bound_login(name) FROM PUBLIC;
DO $$ DECLARE login name; BEGIN
    FOR login IN SELECT t.account FROM velastra.tills t WHERE t.account IS NOT NULL
                 UNION SELECT o.account FROM velastra.owners o LOOP
        IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = login) THEN
            PERFORM velastra.bound_login(login);
        END IF;
    END LOOP;
END $$;

-- Where the server stands with the session's till, as before, and its feed's horizon: asked
-- first thing by every session, it also raises the feed's base after a start of the server
-- before the session pushes anything.
DROP FUNCTION velastra.till_state();
CREATE FUNCTION velastra.till_state()
RETURNS TABLE (epoch text, marks text, serial bigint, feed bigint, horizon bigint)
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
    SELECT velastra.server_epoch(), m.marks::text, m.serial, m.feed, velastra.feed_horizon()
      FROM velastra.tills t LEFT JOIN velastra.till_marks m ON m.till = t.code
     WHERE t.account = session_user
$$;

REVOKE ALL ON FUNCTION velastra.feed_base(), velastra.next_feed(), velastra.feed_horizon(),
    velastra.put_one(velastra.tills, int8, text, text, bytea, bytea, smallint, date, jsonb,
                     bigint),
    velastra.push(text, text[], text[], bytea[], bytea[], text[], text[], text[], text[], jsonb,
                  int8, int8),
    velastra.fetch(text, int8, int), velastra.till_state() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    velastra.push(text, text[], text[], bytea[], bytea[], text[], text[], text[], text[], jsonb,
                  int8, int8),
    velastra.fetch(text, int8, int), velastra.till_state() TO velastra_till;
REVOKE ALL ON FUNCTION velastra.target_branch(velastra.tills, text, jsonb),
    velastra.only_digest_changed(bytea, bytea, text) FROM PUBLIC;
UPDATE velastra.meta SET value = '4' WHERE name = 'schema_version';
)sql";

// Version 5: a push stores its new records in one statement that reads the lists once and
// checks the facts in it; the index on the feed alone is gone; a chain user's own password
// set at a till of a branch is taken only with the proof of the password held.
const char* const kVersion5 = R"sql(
-- The verifiers of the chain users' passwords: the SHA-256 of a key stretched from each
-- password, sent by a till that may change the chain's users when it sets one. A till that
-- may not gives the key of the password held here (its proof) to set a chain user's own new
-- password. No till reads them.
CREATE TABLE velastra.user_verifiers (key text PRIMARY KEY, verifier bytea NOT NULL);

-- Whether a chain user's change carries the proof of the password the server holds.
CREATE FUNCTION velastra.proves_password(p_key text, p_facts jsonb)
RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT p_facts ? 'proof' AND p_facts ? 'verifier'
           AND EXISTS (SELECT 1 FROM velastra.user_verifiers v
                        WHERE v.key = p_key
                          AND v.verifier = sha256(decode(p_facts->>'proof', 'hex')))
$$;

-- The verifier a stored change leaves for its key: a chain user's, when one came with it.
CREATE FUNCTION velastra.verifier_of(p_box text, p_branch text, p_facts jsonb)
RETURNS bytea LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_box = 'users' AND p_branch = '' AND p_facts ? 'verifier'
                THEN decode(p_facts->>'verifier', 'hex') END
$$;

-- A change's facts as the records keep them: without the proof and the verifier.
CREATE FUNCTION velastra.kept_facts(p_facts jsonb)
RETURNS jsonb LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN jsonb_typeof(p_facts) = 'object' THEN p_facts - 'proof' - 'verifier'
                ELSE p_facts END
$$;

-- A sale's lines as the facts give them: whether each is a line of whole cents and units
-- within bounds, and the cents they add up to. Read in the statement that checks them.
CREATE FUNCTION velastra.item_figures(p_items jsonb)
RETURNS TABLE (fine boolean, cents numeric) LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(bool_and(jsonb_typeof(i) = 'object'
                             AND velastra.whole_within(i->'cents', 0, 1000000000)
                             AND velastra.whole_within(i->'units', 1, 1000000)), true)
           AND jsonb_typeof(p_items) = 'array',
           coalesce(sum(CASE WHEN jsonb_typeof(i->'cents') = 'number'
                             THEN (i->>'cents')::numeric END), 0)
      FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_items) = 'array' THEN p_items
                                     ELSE '[]'::jsonb END) AS i
$$;

-- facts_hold with the lines' figures (item_figures) already read: one expression, which the
-- server writes into the statement that calls it.
CREATE FUNCTION velastra.facts_hold_with(p_box text, p_day date, p_facts jsonb,
                                         p_items_fine boolean, p_items_cents numeric)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
        WHEN p_facts IS NULL THEN p_day IS NULL
        WHEN p_box = 'users' THEN
            p_day IS NULL AND jsonb_typeof(p_facts) = 'object'
            AND p_facts - 'branch' - 'digest' - 'proof' - 'verifier' = '{}'::jsonb
            AND coalesce(jsonb_typeof(p_facts->'branch'), 'string') = 'string'
            AND coalesce(jsonb_typeof(p_facts->'digest'), 'string') = 'string'
            AND coalesce(p_facts->>'proof', repeat('0', 64)) ~ '^[0-9a-f]{64}$'
            AND coalesce(p_facts->>'verifier', repeat('0', 64)) ~ '^[0-9a-f]{64}$'
        WHEN jsonb_typeof(p_facts) <> 'object'
             OR NOT velastra.whole_within(p_facts->'cents', 0, 1000000000) THEN false
        WHEN p_box = 'expenses' THEN true
        WHEN p_facts ? 'receiptNo'
             AND NOT velastra.whole_within(p_facts->'receiptNo', 1, 2147483647) THEN false
        WHEN NOT p_items_fine OR p_items_cents <> (p_facts->>'cents')::numeric THEN false
        WHEN p_facts ? 'received'
             AND (NOT velastra.whole_within(p_facts->'received', 0, 2000000000)
                  OR NOT velastra.whole_within(p_facts->'change', 0, 1000000000)) THEN false
        WHEN p_facts ? 'received'
             AND (p_facts->>'received')::numeric - (p_facts->>'change')::numeric
                 <> (p_facts->>'cents')::numeric THEN false
        WHEN p_facts ? 'at'
             AND (NOT velastra.whole_within(p_facts->'at', 0, 32503680000)
                  OR p_day IS NULL) THEN false
        ELSE NOT p_facts ? 'at'
             OR abs(p_day - (to_timestamp((p_facts->>'at')::numeric) AT TIME ZONE 'UTC')::date)
                <= 1
    END
$$;

CREATE OR REPLACE FUNCTION velastra.facts_hold(p_box text, p_day date, p_facts jsonb)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT velastra.facts_hold_with(p_box, p_day, p_facts, f.fine, f.cents)
      FROM velastra.item_figures(p_facts->'items') AS f
$$;

-- As before; a chain user's own new password from a till that may not change the chain's
-- users is taken only with the proof of the one held, and the facts are kept without the
-- proof and the verifier.
CREATE OR REPLACE FUNCTION velastra.put_one(me velastra.tills, p_feed int8, p_box text,
                                            p_key text, p_entry bytea, p_identity bytea,
                                            p_stage smallint, p_day date, p_facts jsonb,
                                            p_base bigint) RETURNS text
LANGUAGE plpgsql SET search_path = pg_catalog, velastra AS $$
DECLARE
    held velastra.records%ROWTYPE;
    target text;
BEGIN
    IF p_box NOT IN ('kv', 'products', 'users') AND NOT velastra.written_once(p_box) THEN
        RAISE EXCEPTION 'no box %', p_box USING ERRCODE = '22023';
    END IF;
    IF p_entry IS NOT NULL AND NOT velastra.facts_hold(p_box, p_day, p_facts) THEN
        RETURN 'refused';
    END IF;
    target := velastra.target_branch(me, p_box, p_facts);
    IF target IS NULL THEN
        IF p_box = 'users' AND p_facts ? 'digest' AND NOT p_facts ? 'branch' THEN
            SELECT * INTO held FROM velastra.records
             WHERE box = 'users' AND branch = '' AND key = p_key FOR UPDATE;
            IF FOUND AND held.entry IS NOT DISTINCT FROM p_entry THEN
                RETURN 'same';
            END IF;
            IF FOUND AND velastra.only_digest_changed(held.entry, p_entry, p_facts->>'digest')
               AND velastra.proves_password(p_key, p_facts) THEN
                IF p_base IS NOT NULL AND p_base <> held.version THEN
                    RETURN 'stale';
                END IF;
                UPDATE velastra.records
                   SET entry = p_entry, till = me.code, facts = velastra.kept_facts(p_facts),
                       feed = p_feed,
                       version = held.version + 1, written_by = me.code, written_at = now()
                 WHERE box = 'users' AND branch = '' AND key = p_key;
                RETURN 'stored';
            END IF;
        END IF;
        RETURN 'refused';
    END IF;
    IF p_box = 'users' AND p_entry IS NOT NULL
       AND EXISTS (SELECT 1 FROM velastra.records r
                    WHERE r.box = 'users' AND r.key = p_key AND r.branch <> target) THEN
        RETURN 'clash';
    END IF;
    SELECT * INTO held FROM velastra.records
     WHERE box = p_box AND branch = target AND key = p_key FOR UPDATE;
    IF NOT FOUND THEN
        IF p_entry IS NULL AND velastra.written_once(p_box) THEN
            RETURN 'older';
        END IF;
        IF NOT velastra.first_write_allowed(p_box, p_facts, me.code) THEN
            RETURN 'refused';
        END IF;
        INSERT INTO velastra.records (box, branch, key, entry, identity, till, feed, stage, day,
                                      facts, written_by, written_at)
            VALUES (p_box, target, p_key, p_entry, p_identity, me.code, p_feed, p_stage, p_day,
                    velastra.kept_facts(p_facts), me.code, now());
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
    IF velastra.written_once(p_box) THEN
        -- A void keeps the sale's sums: the facts it was first written with stand.
        IF p_entry IS NULL OR p_stage <= held.stage
           OR (held.facts IS NOT NULL
               AND (p_facts->'cents' IS DISTINCT FROM held.facts->'cents'
                    OR (held.facts ? 'till' AND p_facts->'till' IS DISTINCT FROM held.facts->'till')
                    OR (held.facts ? 'receiptNo'
                        AND p_facts->'receiptNo' IS DISTINCT FROM held.facts->'receiptNo'))) THEN
            RETURN 'older';
        END IF;
        UPDATE velastra.records
           SET entry = p_entry, stage = p_stage, feed = p_feed, voided_by = me.code,
               voided_at = now()
         WHERE box = p_box AND branch = target AND key = p_key;
        RETURN 'stored';
    END IF;
    IF p_base IS NOT NULL AND p_base <> held.version THEN
        RETURN 'stale';
    END IF;
    UPDATE velastra.records
       SET entry = p_entry, till = me.code, stage = p_stage, day = p_day,
           facts = velastra.kept_facts(p_facts),
           feed = p_feed, version = held.version + 1, written_by = me.code, written_at = now()
     WHERE box = p_box AND branch = target AND key = p_key;
    RETURN 'stored';
END $$;

CREATE OR REPLACE FUNCTION velastra.push(p_epoch text, p_boxes text[], p_keys text[],
                                         p_entries bytea[], p_identities bytea[],
                                         p_stages text[], p_days text[], p_facts text[],
                                         p_bases text[], p_marks jsonb, p_serial int8,
                                         p_read int8)
RETURNS TABLE (answer text, version int8)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    me velastra.tills%ROWTYPE;
    feed_number int8;
    n int := coalesce(array_length(p_keys, 1), 0);
    answers text[];
    versions int8[];
    others int[];
    woken text[];
    target text;
    i int;
BEGIN
    PERFORM velastra.check_epoch(p_epoch);
    SELECT * INTO me FROM velastra.tills WHERE account = session_user;
    IF NOT FOUND OR me.token IS NULL THEN
        RAISE EXCEPTION 'the account % is no linked till of this shop', session_user
            USING ERRCODE = '42501';
    END IF;
    IF coalesce(array_length(p_boxes, 1), 0) <> n
       OR coalesce(array_length(p_entries, 1), 0) <> n
       OR coalesce(array_length(p_identities, 1), 0) <> n
       OR coalesce(array_length(p_stages, 1), 0) <> n
       OR coalesce(array_length(p_days, 1), 0) <> n
       OR coalesce(array_length(p_facts, 1), 0) <> n
       OR coalesce(array_length(p_bases, 1), 0) <> n THEN
        RAISE EXCEPTION 'the lists of a push differ in length' USING ERRCODE = '22023';
    END IF;
    feed_number := velastra.next_feed();
    -- Records new to the server, each key once in the push, are checked and stored by one
    -- statement (the lists read once, in order); the others one by one, in their order.
    WITH incoming AS (
        SELECT u.pos, u.box, u.key, u.entry, u.identity, u.stage::smallint AS stage,
               u.day::date AS day, u.facts::jsonb AS facts,
               velastra.target_branch(me, u.box, u.facts::jsonb) AS into_branch,
               count(*) OVER (PARTITION BY u.box, u.key) AS times
          FROM unnest(p_boxes, p_keys, p_entries, p_identities, p_stages, p_days, p_facts)
               WITH ORDINALITY AS u(box, key, entry, identity, stage, day, facts, pos)
    ), stored AS (
        INSERT INTO velastra.records AS r (box, branch, key, entry, identity, till, feed, stage,
                                           day, facts, written_by, written_at)
        SELECT c.box, c.into_branch, c.key, c.entry, c.identity, me.code, feed_number, c.stage,
               c.day, velastra.kept_facts(c.facts), me.code, now()
          FROM incoming c CROSS JOIN LATERAL velastra.item_figures(c.facts->'items') AS f
         WHERE c.times = 1 AND c.entry IS NOT NULL AND c.into_branch IS NOT NULL
           AND (velastra.written_once(c.box) OR c.box IN ('kv', 'products', 'users'))
           AND (c.box <> 'users'
                OR NOT EXISTS (SELECT 1 FROM velastra.records o
                                WHERE o.box = 'users' AND o.key = c.key))
           AND velastra.facts_hold_with(c.box, c.day, c.facts, f.fine, f.cents)
           AND velastra.first_write_allowed(c.box, c.facts, me.code)
        ON CONFLICT (box, branch, key) DO NOTHING
        RETURNING r.box, r.branch, r.key
    ), answered AS (
        SELECT c.pos, c.box, c.key, c.facts, s.branch
          FROM incoming c LEFT JOIN stored s ON s.box = c.box AND s.key = c.key
    ), verified AS (
        INSERT INTO velastra.user_verifiers AS v (key, verifier)
        SELECT a.key, velastra.verifier_of(a.box, a.branch, a.facts) FROM answered a
         WHERE velastra.verifier_of(a.box, a.branch, a.facts) IS NOT NULL
        ON CONFLICT (key) DO UPDATE SET verifier = EXCLUDED.verifier
    )
    SELECT array_agg(CASE WHEN a.branch IS NOT NULL THEN 'stored' END ORDER BY a.pos),
           array_agg(CASE WHEN a.branch IS NOT NULL AND NOT velastra.written_once(a.box)
                          THEN 1 END ORDER BY a.pos),
           coalesce(array_agg(a.pos ORDER BY a.pos) FILTER (WHERE a.branch IS NULL), '{}'),
           coalesce(array_agg(DISTINCT velastra.changes_channel(a.branch))
                        FILTER (WHERE a.branch IS NOT NULL), '{}')
      INTO answers, versions, others, woken
      FROM answered a;
    FOREACH i IN ARRAY others LOOP
        -- A chain user's own new password, from a till of a branch, is stored in the chain's.
        target := coalesce(velastra.target_branch(me, p_boxes[i], p_facts[i]::jsonb),
                           CASE WHEN p_boxes[i] IN ('products', 'users') THEN '' END);
        answers[i] := velastra.put_one(me, feed_number, p_boxes[i], p_keys[i], p_entries[i],
                                       p_identities[i], p_stages[i]::smallint, p_days[i]::date,
                                       p_facts[i]::jsonb, p_bases[i]::bigint);
        IF NOT velastra.written_once(p_boxes[i]) THEN
            versions[i] := (SELECT r.version FROM velastra.records r
                             WHERE r.box = p_boxes[i] AND r.branch = target
                               AND r.key = p_keys[i]);
        END IF;
        -- A till that edits the chain may give the verifier of a password it did not change
        -- (one set before the link): the record comes back the same.
        IF (answers[i] = 'stored' OR (answers[i] = 'same' AND me.edits_chain))
           AND velastra.verifier_of(p_boxes[i], target, p_facts[i]::jsonb) IS NOT NULL THEN
            INSERT INTO velastra.user_verifiers AS v (key, verifier)
                VALUES (p_keys[i], velastra.verifier_of(p_boxes[i], target, p_facts[i]::jsonb))
            ON CONFLICT (key) DO UPDATE SET verifier = EXCLUDED.verifier;
        END IF;
        IF answers[i] = 'stored' AND NOT velastra.changes_channel(target) = ANY (woken) THEN
            woken := woken || velastra.changes_channel(target);
        END IF;
    END LOOP;
    IF p_marks IS NOT NULL THEN
        INSERT INTO velastra.till_marks (till, marks, serial, feed, pushed_at)
            VALUES (me.code, p_marks, p_serial, p_read, now())
        ON CONFLICT (till) DO UPDATE
            SET marks = EXCLUDED.marks, serial = EXCLUDED.serial, feed = EXCLUDED.feed,
                pushed_at = EXCLUDED.pushed_at;
    END IF;
    UPDATE velastra.tills t SET last_contact = now() WHERE t.code = me.code;
    FOREACH target IN ARRAY woken LOOP
        PERFORM pg_notify(target, '');
    END LOOP;
    RETURN QUERY SELECT a.answer, a.version FROM unnest(answers, versions) AS a(answer, version);
END $$;

-- As before, the feed's highest number read along the index on (branch, feed), one branch
-- after another, so that the index on the feed alone can go: one index less to write for
-- every record stored.
CREATE OR REPLACE FUNCTION velastra.feed_base() RETURNS int8
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, velastra AS $$
DECLARE
    started text := extract(epoch FROM pg_postmaster_start_time())::text;
    base int8;
    next_id int8;
    top int8;
BEGIN
    SELECT value::int8 INTO base FROM velastra.meta WHERE name = 'feed_base';
    IF (SELECT value FROM velastra.meta WHERE name = 'feed_started') = started
       OR pg_is_in_recovery() THEN
        RETURN base;
    END IF;
    SELECT value::int8 INTO base FROM velastra.meta WHERE name = 'feed_base' FOR UPDATE;
    IF (SELECT value FROM velastra.meta WHERE name = 'feed_started') = started THEN
        RETURN base;
    END IF;
    next_id := pg_snapshot_xmax(pg_current_snapshot())::text::int8;
    SELECT coalesce(max(m.feed), 0) INTO top
      FROM (SELECT '' AS code UNION ALL SELECT b.code FROM velastra.branches b) AS b,
           LATERAL (SELECT max(r.feed) AS feed FROM velastra.records r
                     WHERE r.branch = b.code) AS m;
    base := greatest(base, top + 1 - next_id) + 4294967296;
    UPDATE velastra.meta SET value = base::text WHERE name = 'feed_base';
    UPDATE velastra.meta SET value = started WHERE name = 'feed_started';
    RETURN base;
END $$;
DROP INDEX velastra.records_by_feed;

REVOKE ALL ON FUNCTION velastra.item_figures(jsonb),
    velastra.facts_hold_with(text, date, jsonb, boolean, numeric),
    velastra.proves_password(text, jsonb), velastra.verifier_of(text, text, jsonb),
    velastra.kept_facts(jsonb) FROM PUBLIC;
REVOKE ALL ON velastra.user_verifiers FROM PUBLIC;
UPDATE velastra.meta SET value = '5' WHERE name = 'schema_version';
)sql";

// The server's velastra.written_once() from the till's list of the boxes that travel.
std::string writtenOnceFunction() {
    // The quoted names, a comma before each but the first: with two appended boxes called sales
    // and expenses this grows from 'sales' to 'sales', 'expenses'. An empty string here marks that
    // no name has been added yet.
    std::string names;
    // Boxes shared in another way are passed over because the SQL names them itself: put_one() and
    // push() take a box that is kv, products or users, or for which written_once() is true, and
    // put_one() raises 'no box' for the rest. So a new appended box reaches a server when setup is
    // run again, while a new converging box needs a schema step that adds its name there.
    for (const SharedBox& shared : sharedBoxes()) {
        // Being in this list changes how the server treats a box. For a listed one, a second write
        // is taken only when its stage rises (a sale voided goes from 0 to 1), a removal is
        // answered 'older', and push() gives no version. For the others a later change replaces
        // the record and raises its version by one. Moving a box from one kind to the other
        // therefore changes which pushes are refused.
        if (shared.sharing == Sharing::Appended) {
            // Box names are plain words: nothing to quote but the quotes.
            names += (names.empty() ? "'" : ", '") + std::string(shared.name) + "'";
        }
    }
    // Replaces the function version 4 made with a fixed list. The name, the argument's name and
    // type and the result must stay as they are there, since PostgreSQL refuses to replace a
    // function under another result type or argument name, and push() and put_one() call it by
    // this signature. At least one box must be appended: an empty IN () is no valid SQL, and setup
    // would fail and be rolled back.
    return "CREATE OR REPLACE FUNCTION velastra.written_once(p_box text) RETURNS boolean "
           "LANGUAGE sql IMMUTABLE AS $$ SELECT p_box IN (" +
           names + ") $$";
}

}  // namespace

// Gives the version noted in velastra.meta, or 0 for a database where no step has run. It only
// reads, so it can be asked outside a transaction as well as inside the one createOrUpgradeSchema
// holds; in the latter the answer stays true until the commit because of the lock taken before it.
int serverSchemaVersion(PgConnection& connection) {
    // The catalogue is asked first because selecting from a table that does not exist is an error,
    // and inside a transaction PostgreSQL then refuses every further statement until a rollback.
    // The upgrade of an empty database would end right here. Looking for the name in pg_class
    // gives no row instead of an error.
    const PgResult exists = connection.exec(
        "SELECT 1 FROM pg_namespace n JOIN pg_class c ON c.relnamespace = n.oid "
        "WHERE n.nspname = 'velastra' AND c.relname = 'meta'");
    // A schema called velastra that has no table meta counts as no version too. The upgrade then
    // starts at the first step, whose CREATE SCHEMA fails on the existing name, and the rollback
    // leaves that schema untouched.
    if (exists.rows() == 0) {
        return 0;
    }
    // The value is stored as text, like every setting in meta, and cast on the server so that it
    // arrives as an 8-byte integer, the form number() is used for here. A value that is no whole
    // number makes the cast fail, and the error goes to the caller instead of passing for version
    // 0.
    const PgResult version =
        connection.exec("SELECT value::int8 FROM velastra.meta WHERE name = 'schema_version'");
    // A meta table without its schema_version row is read as version 0 as well. Step 1 inserts
    // that row in the same transaction that creates the table, and later steps only update it.
    return version.rows() == 0 ? 0 : static_cast<int>(version.number(0, 0));
}

// Brings the server from whatever version it has up to `upTo`, or leaves it entirely as it was:
// PostgreSQL's CREATE, ALTER, GRANT and CREATE ROLE all belong to the transaction and are undone
// with it. `upTo` may stop short of the newest version, which gives a server as an earlier step
// left it, but must not be above kServerSchemaVersion, the number of steps there are. Running it
// on a server already up to date applies no step and still renews written_once() and asks for the
// feed's base.
void createOrUpgradeSchema(PgConnection& connection, int upTo) {
    // Opened before the version is read, so that reading it, choosing the steps and running them
    // are one unit. The connection must not be in a transaction already: PostgreSQL answers a
    // second BEGIN with a mere warning, and the COMMIT below would then end the caller's
    // transaction too.
    connection.run("BEGIN");
    try {
        // Two setups started at once are put one after the other. The lock mode conflicts with
        // itself and is held until the transaction ends, while plain reads of the catalogue go on.
        // A system table is locked because on a new database the schema has no table of its own
        // yet. Without this both could read version 0, and the second would fail at CREATE SCHEMA.
        connection.run("LOCK TABLE pg_catalog.pg_namespace IN SHARE ROW EXCLUSIVE MODE");
        // Read after the lock, never before: a setup that had to wait then sees what the one
        // before it committed, since under PostgreSQL's default isolation each statement sees the
        // latest commits. It finds, say, version 5 instead of 0 and has no step left to run.
        const int version = serverSchemaVersion(connection);
        // A server ahead of this program is refused before anything is written. The loop below
        // would do nothing on it, but the function made after the loop would still put this
        // program's list of written-once boxes over the newer one, and boxes known only to the
        // newer program would be turned away as 'no box'.
        if (version > kServerSchemaVersion) {
            // Thrown inside the try, so the handler below rolls the transaction back and with it
            // frees the lock on pg_namespace before the message reaches the caller.
            throw std::runtime_error("the server's schema (version " + std::to_string(version) +
                                     ") is newer than this program's (version " +
                                     std::to_string(kServerSchemaVersion) + ")");
        }
        // Step n takes a server from version n - 1 to n and stands at index n - 1. A server that
        // has run a step does not run it again, so editing the text of one changes new servers
        // alone; a change meant for existing ones goes into a further step, as version 5 does when
        // it replaces put_one() and push() of version 4. Each step must end by noting its own
        // number in meta, or the next setup would run it a second time.
        const char* const steps[] = {kVersion1, kVersion2, kVersion3, kVersion4, kVersion5};
        // Keeps the list and the declared version together at compile time. Adding a script
        // without raising kServerSchemaVersion, or raising it without a script, does not build;
        // otherwise the loop could read past the array or a finished step would never be applied.
        static_assert(std::size(steps) == kServerSchemaVersion);
        // Starts at the first step the server lacks: from version 3 with `upTo` 5, `next` is 4 and
        // then 5, and steps[3] and steps[4] run. From version 5 the first `next` is 6 and the body
        // is skipped. An `upTo` below the server's version skips it too, so nothing is ever taken
        // back to an earlier version.
        for (int next = version + 1; next <= upTo; ++next) {
            // A step is a whole script of many statements. Its order matters, as later statements
            // lean on earlier ones: version 3 gives existing records their branch before the
            // branch joins the primary key, and version 4 drops the old put() before it makes
            // put_one(). An error in any statement ends the script and leads to the rollback of
            // this step and of those run before it.
            connection.run(steps[next - 1]);
        }
        // written_once() first exists in version 4. After the loop the server stands at `upTo` or
        // above, so this test is enough to know that the callers of the function are there. An
        // `upTo` of 3 leaves the function out, as a server of that version had none.
        if (upTo >= 4) {
            // Done at every setup, not only when a step ran, so that a program with a changed list
            // of boxes updates a server whose version number is already current. It comes before
            // the COMMIT, so no till meets the new steps with the old list.
            connection.run(writtenOnceFunction());
        }
        // From here the new version is visible to others, and the lock is gone. Until this moment
        // sessions of tills went on seeing the former functions and tables, or waited where a step
        // had locked a table they use.
        connection.run("COMMIT");
        // Runs in a transaction of its own. On a new server with base 0, no records and next
        // transaction id 800, feed_base() takes the greater of 0 and 0 + 1 - 800, which is 0, and
        // adds 4294967296; transaction 800 then writes under feed number 4294968096. Asked again
        // before the server restarts, it returns the same base, since the start time noted in meta
        // still matches. Should it fail, the schema stays upgraded, as the commit is already done.
        if (upTo >= 4) {
            // The feed's base for this start of the server, before any till asks.
            connection.exec("SELECT velastra.feed_base()");
        }
    } catch (...) {
        // With the connection gone there is nothing to send the rollback over, and the server
        // itself drops the transaction of a session that has ended. Trying all the same could
        // replace the error that matters with one about the connection.
        if (!connection.isBroken()) {
            // Needed because a failed statement leaves the transaction open but refusing
            // everything else: without it the caller's next use of the connection would fail too.
            // When the error came after the COMMIT there is no transaction left, and PostgreSQL
            // answers this with a warning, not an error.
            connection.run("ROLLBACK");
        }
        // Passed on unchanged, so the caller sees the server's own message or the one about the
        // newer schema, whichever ended the upgrade.
        throw;
    }
}

namespace {

// Makes a password of 24 characters drawn independently from 56, about 139 bits (24 times log2 of
// 56, which is 5.8). It is made for a person to read off and type in once, hence letters and
// digits alone; the characters also mean nothing special to a connection string or a password
// file.
std::string newPassword() {
    static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // Asked directly for every character and not used as the seed of a generator: a generator
    // seeded with one 32-bit number could yield no more than about four thousand million different
    // passwords, however long they were.
    std::random_device source;
    // Both bounds belong to the range. The array is 57 bytes long with its closing zero, so the
    // last letter stands at index 55, which is sizeof - 2; with sizeof - 1 the zero byte could be
    // drawn into a password. The distribution also spreads the 56 choices evenly, which a plain
    // remainder of the random number would not quite do.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string password;
    for (int i = 0; i < 24; ++i) {
        password.push_back(kAlphabet[pick(source)]);
    }
    return password;
}

// Creates a login role, a member of `group`, with a new password, and gives the password.
// Role names and passwords cannot be parameters of CREATE ROLE: both are quoted by the
// server's own functions.
std::string createLogin(PgConnection& connection, const std::string& account, const char* group) {
    // Made anew for every login and given back to the caller; it is not written to any velastra
    // table. A forgotten one can therefore not be looked up through these functions.
    const std::string password = newPassword();
    const PgResult statement = connection.exec(
        "SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', $1::text, $2::text, "
        "$3::text)",
        {PgParam::text(account), PgParam::text(password), PgParam::text(group)});
    // The text comes back as the one field of the one row format() gives. IN ROLE in the statement
    // makes the new login a member of the group at once, and through it the login gets the rights
    // granted to the group, so no grant is made per account. A role of that name anywhere on the
    // database server makes this fail, as roles are shared by all its databases.
    connection.run(std::string(statement.bytes(0, 0)));
    return password;
}

// Runs `steps` between BEGIN and COMMIT and gives back what it returned; an exception from it, or
// from the COMMIT, undoes everything it did on the server. `steps` must return a value, as a void
// result cannot be held in `result`. Calls must not be nested: the inner BEGIN would only bring a
// warning, and the inner COMMIT would make the outer half-done work permanent.
template <typename Steps>
auto inTransaction(PgConnection& connection, Steps steps) {
    connection.run("BEGIN");
    try {
        // Held back until the commit has gone through. So a password reaches the caller only when
        // the role it belongs to really exists, and never for one that a failed commit undid.
        auto result = steps();
        connection.run("COMMIT");
        return result;
    } catch (...) {
        // As in createOrUpgradeSchema, a lost connection gets no ROLLBACK, the server ending that
        // transaction by itself; a live one does, so that it can be used again after the error.
        if (!connection.isBroken()) {
            connection.run("ROLLBACK");
        }
        // The first error goes on to the caller, for example the server's complaint about a code
        // used twice. What was done in this program's own variables inside `steps` is not undone,
        // only what was done on the server.
        throw;
    }
}

}  // namespace

// Adds a branch to the chain. The table's own checks bound the input: a code of 1 to 8 ASCII
// letters or digits, used once in the chain, and a name of 1 to 80 characters; anything else the
// server refuses. A branch must be there before its first till, since a till's row refers to it. A
// server that had tills or records before version 3 starts with branch '1' already; a new one
// starts with none.
void addBranch(PgConnection& connection, const std::string& code, const std::string& name) {
    // A single statement is a transaction by itself, so no BEGIN is needed here. Code and name go
    // as parameters and need no quoting, which role names and passwords cannot have.
    connection.exec("INSERT INTO velastra.branches (code, name) VALUES ($1, $2)",
                    {PgParam::text(code), PgParam::text(name)});
}

// Makes a till in an existing branch: its row, its login role and that role's limits, together or
// not at all. The connection needs a role that may create roles and write velastra.tills, which
// the grants give to neither the tills nor the owners. `editsChain` decides whether the till's
// changes to products and chain users are taken or answered 'refused'. The password is in the
// result and cannot be asked for later.
TillAccount addTill(PgConnection& connection, const std::string& branch, const std::string& code,
                    bool editsChain) {
    // The row and the role are useless apart. A role without a row has no branch, so
    // session_branch() is null and fetch() refuses it; a row without a role is a code that is
    // taken and that nobody can sign in to. Creating a role is part of the transaction in
    // PostgreSQL, so a failure at any step leaves neither.
    return inTransaction(connection, [&] {
        TillAccount till;
        // Roles belong to the whole database server and not to one database, so the database's
        // name is put before the code: till A1 of database shop1 becomes shop1_a1, and till A1 of
        // another shop on the same server gets another name. It is put in small letters, so that
        // it can be typed without quotes in SQL.
        const PgResult account = connection.exec(
            "SELECT lower(current_database() || '_' || $1::text)", {PgParam::text(code)});
        till.account = std::string(account.bytes(0, 0));
        // The row goes in first, so a code already used, an unknown branch or a malformed code
        // stops the work before any role is made. Codes A1 and a1 differ as codes but give the
        // same account, and the unique account column refuses the second. The token is left null:
        // the first claim_till() from this account that names this code stores its own token
        // there. The flag travels as text and is cast on the server.
        connection.exec(
            "INSERT INTO velastra.tills (code, branch, account, edits_chain) "
            "VALUES ($1, $2, $3, $4::text::boolean)",
            {PgParam::text(code), PgParam::text(branch), PgParam::text(till.account),
             PgParam::text(editsChain ? "true" : "false")});
        // Membership in the tills' group brings the right to call push(), fetch() and
        // claim_till(). Which branch the session then reads and writes comes from the row above,
        // found by the session's role name, which is why the account in the row and the role
        // created here must be the same text.
        till.password = createLogin(connection, till.account, kTillRole);
        // Has to follow the creation of the role, as ALTER ROLE needs one that exists. It sets
        // what version 4 set for the logins of its time: 5 seconds for an idle transaction or a
        // wait for a lock, 30 seconds for a statement, and probes that notice a vanished peer
        // after about 30 + 3 times 10 seconds. PostgreSQL applies such settings when a session
        // starts, so they are in force from the till's first sign-in.
        connection.exec("SELECT velastra.bound_login($1)", {PgParam::text(till.account)});
        return till;
    });
}

namespace {

// The login of the till `code` of `branch`, its row locked until the transaction ends;
// nothing for a till of a server from before branches whose login has not claimed it yet.
std::optional<std::string> tillAccount(PgConnection& connection, const std::string& branch,
                                       const std::string& code) {
    // Must be called inside a transaction, or the lock taken by FOR UPDATE ends with this
    // statement. Held, it makes a claim_till() that wants to write the same row, or another call
    // that frees or revokes this till, wait until the caller commits. Otherwise a claim could slip
    // in between reading the account and clearing the token.
    const PgResult found = connection.exec(
        "SELECT account FROM velastra.tills WHERE branch = $1 AND code = $2 FOR UPDATE",
        {PgParam::text(branch), PgParam::text(code)});
    // Codes are unique in the whole chain, so the branch is not needed to find the till; it is a
    // check on the request. A code that exists in another branch gives no row and is reported as
    // missing here, before anything of that other till is changed.
    if (found.rows() == 0) {
        throw std::runtime_error("branch " + branch + " has no till " + code);
    }
    // Tills from before version 3 have no account of their own until claim_till() binds the
    // signed-in role to the row whose token it holds. The callers take the empty result to mean
    // that there is no role to change.
    if (found.isNull(0, 0)) {
        return std::nullopt;
    }
    return std::string(found.bytes(0, 0));
}

// Ends the present claim on a till's code. With the token null, push() refuses the till as not
// linked until a claim_till() from the till's account stores a new token; with a token present, a
// claim under another one is answered with claimed false and changes nothing. The till's records
// and its row in till_marks are left as they are.
void clearToken(PgConnection& connection, const std::string& code) {
    // The code alone picks the row, as it is the table's primary key. Whether it belongs to the
    // branch that was named is checked by tillAccount, which the callers run first in the same
    // transaction.
    connection.exec("UPDATE velastra.tills SET token = NULL, claimed_at = NULL WHERE code = $1",
                    {PgParam::text(code)});
}

}  // namespace

// Lets a till's code be linked again, for instance from a new machine. A password is returned only
// when the login had been closed by revokeTill and is opened again here; otherwise the result is
// empty and the password in use goes on being valid. A branch or code that does not match throws
// and changes nothing.
std::optional<std::string> freeTill(PgConnection& connection, const std::string& branch,
                                    const std::string& code) {
    // The return type is written out because the paths return two different types, std::nullopt
    // and a string, from which the compiler could not deduce one.
    return inTransaction(connection, [&]() -> std::optional<std::string> {
        const std::optional<std::string> account = tillAccount(connection, branch, code);
        // Done for a till with or without an account, and before the login is looked at, so the
        // code is released whichever of the returns below is taken; each of them is followed by
        // the commit.
        clearToken(connection, code);
        // No role is known for such a till, so there is no login to open and no password to give.
        if (!account) {
            return std::nullopt;
        }
        // Asks PostgreSQL's own list of roles instead of a mark kept in velastra.tills: NOLOGIN on
        // the role is the one place where a revocation is recorded, so there is no second copy
        // that could disagree with it.
        const PgResult login =
            connection.exec("SELECT rolcanlogin FROM pg_catalog.pg_roles WHERE rolname = $1",
                            {PgParam::text(*account)});
        // Results are read in binary form, where a boolean is one byte, 0 for false and 1 for
        // true. The length is given because a view made from the bare literal would stop at the
        // zero byte and be empty, and would never match. A role that no longer exists gives no
        // row, and then nothing is altered.
        if (login.rows() == 1 && login.bytes(0, 0) == std::string_view("\x00", 1)) {
            // Revoked: whoever knew the old password may not come back with it.
            const std::string password = newPassword();
            // LOGIN and the new password are set by one statement, so the account is at no moment
            // open under the former one. The quoting is again left to the server's format(), as in
            // createLogin.
            const PgResult statement = connection.exec(
                "SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', $1::text, $2::text)",
                {PgParam::text(*account), PgParam::text(password)});
            // Still inside the transaction: should this fail, the token is not cleared either, and
            // the login stays closed with the password it had. The role's group and its limits
            // need no repeating, since NOLOGIN took neither away.
            connection.run(std::string(statement.bytes(0, 0)));
            // Like the one from addTill, this password is handed out once. The till must be linked
            // with it, as any password file made before the revocation no longer lets it in.
            return password;
        }
        // Reached when the login was never closed, so that freeing a till whose machine is merely
        // replaced leaves its password as it was, or when the role itself is missing from the
        // server.
        return std::nullopt;
    });
}

// Shuts a till out: its claim is cleared, its login closed, and its open sessions are ended. The
// row, the role and the records it wrote stay, so the history keeps its author and freeTill can
// open the same account later. Revoking twice does no harm, as each of the steps may be repeated.
void revokeTill(PgConnection& connection, const std::string& branch, const std::string& code) {
    // The account comes out of the transaction because it is needed after the commit, to find the
    // sessions still open.
    const std::optional<std::string> account = inTransaction(connection, [&] {
        std::optional<std::string> login = tillAccount(connection, branch, code);
        // From the commit on, push() refuses this till even over a session that is still open, as
        // it asks for a token in the till's row at each call.
        clearToken(connection, code);
        // A till not yet bound to an account loses its token alone; there is no role of its own to
        // close.
        if (login) {
            // NOLOGIN turns away new connections and leaves the role's password, group and
            // settings in place. Sessions already signed in are not touched by it, which is why
            // they are ended separately below.
            const PgResult statement = connection.exec(
                "SELECT format('ALTER ROLE %I NOLOGIN', $1::text)", {PgParam::text(*login)});
            connection.run(std::string(statement.bytes(0, 0)));
        }
        return login;
    });
    // The order matters: ended before the commit, a till that reconnects by itself could sign in
    // again while the role still allowed it. If ending the sessions fails, for want of the right
    // to do so, the revocation already stands and the error tells the caller. A till that is not
    // connected matches no session, and the statement then does nothing.
    if (account) {
        // Once the refusal is committed, so that an ended session cannot sign in again.
        connection.exec(
            "SELECT pg_terminate_backend(pid) FROM pg_catalog.pg_stat_activity WHERE usename = $1",
            {PgParam::text(*account)});
    }
}

// Lists the chain's tills by branch and code, with how each stands: whether it is claimed, whether
// its login is open, and when it was last heard of. It needs a schema of version 4, which brought
// the two times. The rows are a snapshot of one statement, taken without locks, so a till may be
// claimed or revoked right after.
std::vector<TillListing> listTills(PgConnection& connection) {
    // Both joins are outer ones, so a till whose role is missing or that has never pushed is
    // listed all the same. A missing role reads as a login that is closed, a time never noted as
    // empty text, and a push number never noted as 0. The times are written in the time zone of
    // this connection's session, with its offset at the end, so two connections may show one
    // moment differently.
    const PgResult rows = connection.exec(
        "SELECT t.branch, t.code, t.account, t.token IS NOT NULL, coalesce(r.rolcanlogin, false), "
        "       coalesce(to_char(t.last_contact, 'YYYY-MM-DD HH24:MI:SSOF'), ''), "
        "       coalesce(to_char(m.pushed_at, 'YYYY-MM-DD HH24:MI:SSOF'), ''), "
        "       coalesce(m.serial, 0) "
        "  FROM velastra.tills t "
        "  LEFT JOIN pg_catalog.pg_roles r ON r.rolname = t.account "
        "  LEFT JOIN velastra.till_marks m ON m.till = t.code "
        " ORDER BY t.branch, t.code");
    std::vector<TillListing> tills;
    for (int row = 0; row < rows.rows(); ++row) {
        TillListing till;
        // The two columns that may be null and are not replaced in the query are tested here, and
        // null becomes empty text. For the account this is the till of an older server that has
        // not signed in since version 3. The code is the table's key and cannot be null.
        till.branch = rows.isNull(row, 0) ? std::string() : std::string(rows.bytes(row, 0));
        till.code = std::string(rows.bytes(row, 1));
        till.account = rows.isNull(row, 2) ? std::string() : std::string(rows.bytes(row, 2));
        // True when a token is held. One byte is compared, as in freeTill. Together with the next
        // field it tells the states apart: claimed with an open login is a till at work, unclaimed
        // with an open login waits for its first link or was freed, and unclaimed with a closed
        // login was revoked.
        till.claimed = rows.bytes(row, 3) == std::string_view("\x01", 1);
        till.canLogin = rows.bytes(row, 4) == std::string_view("\x01", 1);
        // Noted by push() at each push and by claim_till() at most once a minute, so between
        // pushes this may lag behind the till's last sign-in by up to a minute.
        till.lastContact = std::string(rows.bytes(row, 5));
        // Empty also for a till whose mark was written before version 4 added the column and that
        // has not pushed since, although its push number below may then be above 0.
        till.lastPush = std::string(rows.bytes(row, 6));
        // The serial that came with the last push that carried marks, as the till itself numbered
        // it. The server stores it and does not count, so it is not the number of rows or changes
        // received.
        till.pushes = rows.number(row, 7);
        tills.push_back(std::move(till));
    }
    return tills;
}

// Makes a login that reads every branch's records and the chain's figures, and gives its password,
// which is not kept anywhere to be read again. The account's name is the caller's own choice and
// is used as it is, neither put in small letters nor given the database's name, so it must not be
// the name of any role already on the database server.
std::string addOwner(PgConnection& connection, const std::string& account) {
    // As with a till, the row and the role come together. If the role's name is taken, the row in
    // velastra.owners goes away with the rollback, and an existing role of that name is not turned
    // into an owner by the failed attempt.
    return inTransaction(connection, [&] {
        // This row is what opens the records: the row policy for owners asks session_is_owner(),
        // which looks the session's role up in this table. Membership in the group gives the right
        // to select, but without the row the policy would let through no record. A name already
        // listed is refused here, before any role is made.
        connection.exec("INSERT INTO velastra.owners (account) VALUES ($1)",
                        {PgParam::text(account)});
        // The group differs from the tills' one: velastra_owner was granted the reading of the
        // records and period_figures(), and neither push() nor fetch().
        std::string password = createLogin(connection, account, kOwnerRole);
        // An owner's session gets the same limits as a till's, so a query over a long period is
        // ended after 30 seconds too.
        connection.exec("SELECT velastra.bound_login($1)", {PgParam::text(account)});
        return password;
    });
}

}  // namespace velastra::sync
