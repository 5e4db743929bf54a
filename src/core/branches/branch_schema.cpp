#include "core/branches/branch_schema.h"

using namespace Qt::StringLiterals;

namespace {

// Steps from version N-1 to N; each is a list of single statements.
QList<QStringList> steps() {
    return {
        // 1: the first tables.
        {
            uR"(DO $$ BEGIN
                 IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'veltra_branch') THEN
                   CREATE ROLE veltra_branch NOLOGIN;
                 END IF;
                 IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'veltra_owner') THEN
                   CREATE ROLE veltra_owner NOLOGIN;
                 END IF;
               END $$)"_s,
            uR"(CREATE TABLE veltra.branch_logins (
                 login name PRIMARY KEY,
                 branch text NOT NULL UNIQUE CHECK (branch <> ''))
            )"_s,
            uR"(CREATE TABLE veltra.entries (
                 branch text NOT NULL,
                 number bigint NOT NULL CHECK (number > 0),
                 time timestamp NOT NULL,
                 type text NOT NULL,
                 day date NOT NULL,
                 kind text,
                 takings numeric NOT NULL DEFAULT 0,
                 categories jsonb NOT NULL DEFAULT '{}',
                 expected numeric,
                 counted numeric,
                 day_takings numeric,
                 entry jsonb NOT NULL,
                 received timestamptz NOT NULL DEFAULT now(),
                 PRIMARY KEY (branch, number))
            )"_s,
            u"CREATE INDEX entries_closes ON veltra.entries (day, branch) WHERE type = 'close'"_s,
            uR"(CREATE TABLE veltra.daily (
                 day date NOT NULL,
                 branch text NOT NULL,
                 dim text NOT NULL,
                 key text NOT NULL,
                 count bigint NOT NULL,
                 quantity bigint NOT NULL,
                 amount numeric NOT NULL,
                 PRIMARY KEY (day, branch, dim, key))
            )"_s,
            // The branch of the login that opened the session. session_user,
            // not current_user: inside a definer's function current_user is
            // the definer.
            uR"(CREATE FUNCTION veltra.login_branch() RETURNS text
                 LANGUAGE sql STABLE SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$ SELECT branch FROM veltra.branch_logins WHERE login = session_user $$)"_s,
            // The business day runs from close to close: an entry belongs to
            // the day of the first entry after the branch's last close. Rows
            // arrive in number order, so the one before is already here.
            uR"(CREATE FUNCTION veltra.entry_before_insert() RETURNS trigger
                 LANGUAGE plpgsql SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$
                 DECLARE prev record;
                 BEGIN
                   SELECT e.type, e.day INTO prev FROM veltra.entries e
                     WHERE e.branch = NEW.branch AND e.number < NEW.number
                     ORDER BY e.number DESC LIMIT 1;
                   IF NOT FOUND OR prev.type = 'close' THEN
                     NEW.day := NEW.time::date;
                   ELSE
                     NEW.day := prev.day;
                   END IF;
                   IF NEW.type = 'close' THEN
                     SELECT coalesce(sum(e.takings), 0) INTO NEW.day_takings FROM veltra.entries e
                       WHERE e.branch = NEW.branch
                         AND e.number > coalesce((NEW.entry->>'previousClose')::bigint, 0)
                         AND e.number < NEW.number;
                   END IF;
                   NEW.received := now();
                   RETURN NEW;
                 END $$)"_s,
            uR"(CREATE FUNCTION veltra.entry_after_insert() RETURNS trigger
                 LANGUAGE plpgsql SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$
                 DECLARE c record;
                 BEGIN
                   INSERT INTO veltra.daily AS d VALUES
                       (NEW.day, NEW.branch, 'takings', '', 1, 0, NEW.takings)
                     ON CONFLICT (day, branch, dim, key) DO UPDATE
                       SET count = d.count + 1, amount = d.amount + EXCLUDED.amount;
                   IF NEW.kind IS NOT NULL THEN
                     INSERT INTO veltra.daily AS d VALUES
                         (NEW.day, NEW.branch, 'kind', NEW.kind, 1, 0, NEW.takings)
                       ON CONFLICT (day, branch, dim, key) DO UPDATE
                         SET count = d.count + 1, amount = d.amount + EXCLUDED.amount;
                   END IF;
                   FOR c IN SELECT key, value FROM jsonb_each(NEW.categories) LOOP
                     INSERT INTO veltra.daily AS d VALUES
                         (NEW.day, NEW.branch, 'category', c.key, 1,
                          (c.value->>0)::bigint, (c.value->>1)::numeric)
                       ON CONFLICT (day, branch, dim, key) DO UPDATE
                         SET count = d.count + 1, quantity = d.quantity + EXCLUDED.quantity,
                             amount = d.amount + EXCLUDED.amount;
                   END LOOP;
                   RETURN NULL;
                 END $$)"_s,
            uR"(CREATE TRIGGER entries_before_insert BEFORE INSERT ON veltra.entries
                 FOR EACH ROW EXECUTE FUNCTION veltra.entry_before_insert())"_s,
            uR"(CREATE TRIGGER entries_after_insert AFTER INSERT ON veltra.entries
                 FOR EACH ROW EXECUTE FUNCTION veltra.entry_after_insert())"_s,
            u"ALTER TABLE veltra.entries ENABLE ROW LEVEL SECURITY"_s,
            uR"(CREATE POLICY branch_insert ON veltra.entries FOR INSERT TO veltra_branch
                 WITH CHECK (branch = veltra.login_branch()))"_s,
            uR"(CREATE POLICY branch_read ON veltra.entries FOR SELECT TO veltra_branch
                 USING (branch = veltra.login_branch()))"_s,
            u"CREATE POLICY owner_read ON veltra.entries FOR SELECT TO veltra_owner USING (true)"_s,
            u"REVOKE ALL ON ALL TABLES IN SCHEMA veltra FROM PUBLIC"_s,
            u"REVOKE ALL ON ALL FUNCTIONS IN SCHEMA veltra FROM PUBLIC"_s,
            u"GRANT USAGE ON SCHEMA veltra TO veltra_branch, veltra_owner"_s,
            u"GRANT SELECT, INSERT ON veltra.entries TO veltra_branch"_s,
            u"GRANT SELECT ON veltra.meta TO veltra_branch, veltra_owner"_s,
            u"GRANT SELECT ON veltra.entries, veltra.daily, veltra.branch_logins TO veltra_owner"_s,
            u"GRANT EXECUTE ON FUNCTION veltra.login_branch() TO veltra_branch, veltra_owner"_s,
        },
        // 2: rows keyed by the branch's login and their place in the journal's
        // chain. A number held with another hash is a journal that started
        // again, stored beside the first run; the name is the login's, so a
        // renamed branch stays one branch.
        {
            uR"(ALTER TABLE veltra.entries ADD COLUMN login text, ADD COLUMN hash text,
                 ADD COLUMN prev text, ADD COLUMN body text)"_s,
            uR"(UPDATE veltra.entries e SET login = b.login FROM veltra.branch_logins b
                 WHERE b.branch = e.branch)"_s,
            // Rows under a name no login has any more (a branch renamed before
            // this version): where the login's rows hold the same entry, the
            // old name's copy was the same entry sent again and goes; the rest
            // stay, under a login that is the old name in brackets.
            uR"(DELETE FROM veltra.entries o USING veltra.entries n
                 WHERE o.login IS NULL AND n.login IS NOT NULL AND n.number = o.number
                   AND n.time = o.time AND n.entry = o.entry)"_s,
            u"UPDATE veltra.entries SET login = '(' || branch || ')' WHERE login IS NULL"_s,
            u"ALTER TABLE veltra.entries ALTER COLUMN login SET NOT NULL"_s,
            u"ALTER TABLE veltra.entries DROP CONSTRAINT entries_pkey"_s,
            u"CREATE UNIQUE INDEX entries_chain ON veltra.entries (login, hash)"_s,
            uR"(CREATE UNIQUE INDEX entries_unchained ON veltra.entries (login, number)
                 WHERE hash IS NULL)"_s,
            u"CREATE INDEX entries_number ON veltra.entries (login, number)"_s,
            u"CREATE INDEX entries_prev ON veltra.entries (login, prev)"_s,
            // The daily sums by login, made again from the rows.
            u"ALTER TABLE veltra.daily ADD COLUMN login text"_s,
            u"ALTER TABLE veltra.daily DROP CONSTRAINT daily_pkey"_s,
            u"DELETE FROM veltra.daily"_s,
            uR"(INSERT INTO veltra.daily (day, branch, login, dim, key, count, quantity, amount)
                 SELECT day, min(branch), login, 'takings', '', count(*), 0, sum(takings)
                   FROM veltra.entries GROUP BY day, login
                 UNION ALL
                 SELECT day, min(branch), login, 'kind', kind, count(*), 0, sum(takings)
                   FROM veltra.entries WHERE kind IS NOT NULL GROUP BY day, login, kind
                 UNION ALL
                 SELECT e.day, min(e.branch), e.login, 'category', c.key, count(*),
                        sum((c.value->>0)::bigint), sum((c.value->>1)::numeric)
                   FROM veltra.entries e, jsonb_each(e.categories) c
                   GROUP BY e.day, e.login, c.key)"_s,
            u"ALTER TABLE veltra.daily ALTER COLUMN login SET NOT NULL"_s,
            u"ALTER TABLE veltra.daily ADD PRIMARY KEY (day, login, dim, key)"_s,
            // Where a login's chain breaks, noted as rows arrive, so the
            // owner's view never walks the chains: "gap", an entry whose entry
            // before is not here; "again", a second entry after the same one
            // (the journal started again).
            uR"(CREATE TABLE veltra.chain_breaks (
                 login text NOT NULL,
                 number bigint NOT NULL,
                 kind text NOT NULL,
                 noted timestamptz NOT NULL DEFAULT now(),
                 PRIMARY KEY (login, number, kind))
            )"_s,
            u"REVOKE ALL ON veltra.chain_breaks FROM PUBLIC"_s,
            u"GRANT SELECT ON veltra.chain_breaks TO veltra_owner"_s,
            // The business day follows the chain: the entry before is the one
            // whose hash this one names; a close's takings are its day's
            // entries along the chain, not every number in between.
            uR"(CREATE OR REPLACE FUNCTION veltra.entry_before_insert() RETURNS trigger
                 LANGUAGE plpgsql SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$
                 DECLARE prev record;
                         found_prev boolean;
                         since bigint := coalesce((NEW.entry->>'previousClose')::bigint, 0);
                 BEGIN
                   IF NEW.hash IS NOT NULL THEN
                     SELECT e.type, e.day INTO prev FROM veltra.entries e
                       WHERE e.login = NEW.login AND e.hash = NEW.prev;
                     found_prev := FOUND;
                     IF NOT found_prev AND NEW.number > 1 THEN
                       INSERT INTO veltra.chain_breaks (login, number, kind)
                         VALUES (NEW.login, NEW.number, 'gap') ON CONFLICT DO NOTHING;
                     END IF;
                     IF EXISTS (SELECT 1 FROM veltra.entries e
                                WHERE e.login = NEW.login AND e.prev = NEW.prev) THEN
                       INSERT INTO veltra.chain_breaks (login, number, kind)
                         VALUES (NEW.login, NEW.number, 'again') ON CONFLICT DO NOTHING;
                     END IF;
                   ELSE
                     SELECT e.type, e.day INTO prev FROM veltra.entries e
                       WHERE e.login = NEW.login AND e.number < NEW.number
                       ORDER BY e.number DESC LIMIT 1;
                     found_prev := FOUND;
                   END IF;
                   IF NOT found_prev OR prev.type = 'close' THEN
                     NEW.day := NEW.time::date;
                   ELSE
                     NEW.day := prev.day;
                   END IF;
                   IF NEW.type = 'close' AND NEW.hash IS NOT NULL THEN
                     WITH RECURSIVE back AS (
                         SELECT e.hash, e.prev, e.number, e.takings FROM veltra.entries e
                           WHERE e.login = NEW.login AND e.hash = NEW.prev AND e.number > since
                       UNION ALL
                         SELECT e.hash, e.prev, e.number, e.takings
                           FROM veltra.entries e JOIN back b ON e.hash = b.prev
                           WHERE e.login = NEW.login AND e.number > since AND e.number < b.number)
                     SELECT coalesce(sum(takings), 0) INTO NEW.day_takings FROM back;
                   ELSIF NEW.type = 'close' THEN
                     SELECT coalesce(sum(e.takings), 0) INTO NEW.day_takings FROM veltra.entries e
                       WHERE e.login = NEW.login AND e.number > since AND e.number < NEW.number;
                   END IF;
                   NEW.received := now();
                   RETURN NEW;
                 END $$)"_s,
            uR"(CREATE OR REPLACE FUNCTION veltra.entry_after_insert() RETURNS trigger
                 LANGUAGE plpgsql SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$
                 DECLARE c record;
                 BEGIN
                   INSERT INTO veltra.daily AS d (day, branch, login, dim, key, count, quantity,
                                                  amount)
                     VALUES (NEW.day, NEW.branch, NEW.login, 'takings', '', 1, 0, NEW.takings)
                     ON CONFLICT (day, login, dim, key) DO UPDATE
                       SET count = d.count + 1, amount = d.amount + EXCLUDED.amount;
                   IF NEW.kind IS NOT NULL THEN
                     INSERT INTO veltra.daily AS d (day, branch, login, dim, key, count, quantity,
                                                    amount)
                       VALUES (NEW.day, NEW.branch, NEW.login, 'kind', NEW.kind, 1, 0, NEW.takings)
                       ON CONFLICT (day, login, dim, key) DO UPDATE
                         SET count = d.count + 1, amount = d.amount + EXCLUDED.amount;
                   END IF;
                   FOR c IN SELECT key, value FROM jsonb_each(NEW.categories) LOOP
                     INSERT INTO veltra.daily AS d (day, branch, login, dim, key, count, quantity,
                                                    amount)
                       VALUES (NEW.day, NEW.branch, NEW.login, 'category', c.key, 1,
                               (c.value->>0)::bigint, (c.value->>1)::numeric)
                       ON CONFLICT (day, login, dim, key) DO UPDATE
                         SET count = d.count + 1, quantity = d.quantity + EXCLUDED.quantity,
                             amount = d.amount + EXCLUDED.amount;
                   END LOOP;
                   RETURN NULL;
                 END $$)"_s,
            // A branch stores rows through this function only: the login is
            // the session's, whatever a row says. A row already held (same
            // login and hash) is left as it is; a row of the first version
            // (no hash) holding the same entry takes its chain without being
            // counted again; anything else is a new row.
            uR"(CREATE FUNCTION veltra.put_entries(rows jsonb) RETURNS bigint
                 LANGUAGE plpgsql SECURITY DEFINER SET search_path = veltra, pg_temp
                 AS $$
                 DECLARE r jsonb;
                         me text := session_user;
                         name text;
                         stored bigint := 0;
                 BEGIN
                   SELECT b.branch INTO name FROM veltra.branch_logins b WHERE b.login = me;
                   IF name IS NULL THEN
                     RAISE EXCEPTION 'the login % sends for no branch', me
                       USING ERRCODE = 'insufficient_privilege';
                   END IF;
                   FOR r IN SELECT t.r FROM jsonb_array_elements(rows) WITH ORDINALITY AS t(r, i)
                            ORDER BY t.i LOOP
                     IF coalesce(r->>'hash', '') = '' OR r->>'prev' IS NULL OR r->>'body' IS NULL
                     THEN
                       RAISE EXCEPTION 'a row without its place in the chain'
                         USING ERRCODE = 'invalid_parameter_value';
                     END IF;
                     PERFORM 1 FROM veltra.entries e WHERE e.login = me AND e.hash = r->>'hash';
                     CONTINUE WHEN FOUND;
                     UPDATE veltra.entries e
                       SET hash = r->>'hash', prev = r->>'prev', body = r->>'body'
                       WHERE e.login = me AND e.hash IS NULL
                         AND e.number = (r->>'number')::bigint AND e.entry = r->'entry';
                     CONTINUE WHEN FOUND;
                     INSERT INTO veltra.entries (branch, login, number, time, type, kind, takings,
                                                 categories, expected, counted, entry, hash,
                                                 prev, body, day)
                       VALUES (name, me, (r->>'number')::bigint, (r->>'time')::timestamp,
                               r->>'type', r->>'kind', (r->>'takings')::numeric,
                               r->'categories', (r->>'expected')::numeric,
                               (r->>'counted')::numeric, r->'entry', r->>'hash', r->>'prev',
                               r->>'body', (r->>'time')::date);
                     stored := stored + 1;
                   END LOOP;
                   RETURN stored;
                 END $$)"_s,
            u"REVOKE ALL ON FUNCTION veltra.put_entries(jsonb) FROM PUBLIC"_s,
            u"GRANT EXECUTE ON FUNCTION veltra.put_entries(jsonb) TO veltra_branch"_s,
            // Rows only through the function; each branch reads its login's rows.
            u"REVOKE INSERT ON veltra.entries FROM veltra_branch"_s,
            u"DROP POLICY branch_read ON veltra.entries"_s,
            uR"(CREATE POLICY branch_read ON veltra.entries FOR SELECT TO veltra_branch
                 USING (login = session_user::text))"_s,
        },
    };
}

bool run(PgSession& s, const QString& sql, const QStringList& params, PgError* error) {
    return s.exec(sql, params, error).has_value();
}

} // namespace

std::optional<int> BranchSchema::version(PgSession& session, PgError* error) {
    const auto exists = session.exec(u"SELECT to_regclass('veltra.meta') IS NOT NULL"_s, {}, error);
    if (!exists)
        return std::nullopt;
    if (exists->value(0).value(0) != u"t"_s)
        return 0;
    const auto rows =
        session.exec(u"SELECT value FROM veltra.meta WHERE key = 'schemaVersion'"_s, {}, error);
    if (!rows)
        return std::nullopt;
    return rows->isEmpty() ? 0 : rows->first().value(0).toInt();
}

bool BranchSchema::migrate(PgSession& admin, PgError* error, int upTo) {
    if (!run(admin, u"BEGIN"_s, {}, error))
        return false;
    auto rollback = [&] {
        PgError ignored;
        admin.exec(u"ROLLBACK"_s, {}, &ignored);
        return false;
    };
    // One migrator at a time, whoever else runs the tool.
    if (!run(admin, u"SELECT pg_advisory_xact_lock(7361001)"_s, {}, error) ||
        !run(admin, u"CREATE SCHEMA IF NOT EXISTS veltra"_s, {}, error) ||
        !run(
            admin,
            u"CREATE TABLE IF NOT EXISTS veltra.meta (key text PRIMARY KEY, value text NOT NULL)"_s,
            {}, error))
        return rollback();
    const std::optional<int> found = version(admin, error);
    if (!found)
        return rollback();
    if (*found > kVersion) {
        if (error)
            *error = PgError{
                PgError::Kind::Schema,
                u"schema version %1 is newer than this program's %2"_s.arg(*found).arg(kVersion),
                {}};
        return rollback();
    }
    const QList<QStringList> all = steps();
    for (int v = *found + 1; v <= std::min(upTo, kVersion); ++v) {
        for (const QString& statement : all.at(v - 1))
            if (!run(admin, statement, {}, error))
                return rollback();
        if (!run(admin,
                 u"INSERT INTO veltra.meta VALUES ('schemaVersion', $1) ON CONFLICT (key) DO "
                 u"UPDATE SET value = EXCLUDED.value"_s,
                 {QString::number(v)}, error))
            return rollback();
        qCInfo(lcBranches).noquote() << u"head office schema now at version %1"_s.arg(v);
    }
    return run(admin, u"COMMIT"_s, {}, error);
}

namespace {

bool makeLogin(PgSession& admin, const QString& login, const QString& password, const QString& role,
               PgError* error) {
    const QString name = admin.quoteIdentifier(login);
    const std::optional<QString> verifier = admin.passwordVerifier(login, password);
    if (name.isEmpty() || !verifier) {
        if (error)
            *error = PgError{PgError::Kind::Other, u"cannot quote the login or its password"_s, {}};
        return false;
    }
    const auto exists = admin.exec(u"SELECT 1 FROM pg_roles WHERE rolname = $1"_s, {login}, error);
    if (!exists)
        return false;
    // DDL takes no parameters: the name is quoted by the library, the
    // verifier is a literal of [A-Za-z0-9+/=:$-] only, checked here.
    for (QChar c : *verifier)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("+/=:$-").contains(c)) {
            if (error)
                *error = PgError{PgError::Kind::Other, u"unexpected password verifier"_s, {}};
            return false;
        }
    const QString verb = exists->isEmpty() ? u"CREATE"_s : u"ALTER"_s;
    return run(admin,
               verb + u" ROLE "_s + name +
                   u" LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD '"_s + *verifier + u"'"_s,
               {}, error) &&
           run(admin, u"GRANT "_s + role + u" TO "_s + name, {}, error);
}

} // namespace

bool BranchSchema::addBranch(PgSession& admin, const QString& branch, const QString& login,
                             const QString& password, PgError* error) {
    if (!run(admin, u"BEGIN"_s, {}, error))
        return false;
    const bool ok =
        makeLogin(admin, login, password, branchRole, error) &&
        run(admin,
            u"INSERT INTO veltra.branch_logins VALUES ($1, $2) ON CONFLICT (login) DO UPDATE SET "
            u"branch = EXCLUDED.branch"_s,
            {login, branch}, error);
    PgError ignored;
    admin.exec(ok ? u"COMMIT"_s : u"ROLLBACK"_s, {}, ok ? error : &ignored);
    return ok;
}

bool BranchSchema::addOwner(PgSession& admin, const QString& login, const QString& password,
                            PgError* error) {
    if (!run(admin, u"BEGIN"_s, {}, error))
        return false;
    const bool ok = makeLogin(admin, login, password, ownerRole, error);
    PgError ignored;
    admin.exec(ok ? u"COMMIT"_s : u"ROLLBACK"_s, {}, ok ? error : &ignored);
    return ok;
}
