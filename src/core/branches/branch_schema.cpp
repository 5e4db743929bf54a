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

bool BranchSchema::migrate(PgSession& admin, PgError* error) {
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
    for (int v = *found + 1; v <= kVersion; ++v) {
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
