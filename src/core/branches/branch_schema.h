#pragma once

#include "core/branches/pg_session.h"

#include <QString>

// The head office's tables in the schema "veltra", created and brought
// forward by a login that may create roles (the server's administrator, run
// from the tool veltra-branches). The version is kept in veltra.meta under
// "schemaVersion"; each step runs once, in one transaction, under a lock, so
// two tools started together do not both migrate.
//
//   entries   one row per journal entry of a branch, keyed by the branch's
//             login and the entry's hash (its place in the journal's chain:
//             "prev" is the hash before it, "body" the text the hash covers,
//             so the branch can take the entry back and verify it); the
//             entry's JSON form (jsonb) and the few columns the
//             owner's figures read (time, type, business day, takings, kind,
//             categories, a close's cash). Entry types added later need no
//             new column: the branch computes the columns, the JSON keeps
//             the rest.
//   daily     sums per login, business day and dimension ("takings",
//             "kind", "category"), kept by a trigger as rows arrive, so the
//             owner's month reads a few thousand rows, not the journals.
//   branch_logins  which login sends for which branch.
//
// Roles: "veltra_branch" (each branch's login is a member) stores rows
// through veltra.put_entries only, under its own login whatever the rows
// say, and reads its own login's rows only, by row-level security;
// "veltra_owner" reads everything. Nobody but the schema's owner updates or
// deletes. A branch's identity is its login; its name is the one
// branch_logins gives it now (add-branch again renames it).
class BranchSchema {
public:
    static constexpr int kVersion = 2;
    static inline const QString branchRole = QStringLiteral("veltra_branch");
    static inline const QString ownerRole = QStringLiteral("veltra_owner");

    // Creates or migrates to kVersion (to `upTo`, for a test of the steps
    // from an older server); false with the reason when it cannot.
    static bool migrate(PgSession& admin, PgError* error, int upTo = kVersion);
    // The version found (0: no tables yet); nullopt when it cannot be read.
    static std::optional<int> version(PgSession& session, PgError* error);

    // Makes (or updates) `login` with `password` the sending login of
    // `branch`. The password reaches the server as a SCRAM verifier only.
    static bool addBranch(PgSession& admin, const QString& branch, const QString& login,
                          const QString& password, PgError* error);
    // Makes (or updates) `login` a reader of every branch.
    static bool addOwner(PgSession& admin, const QString& login, const QString& password,
                         PgError* error);
};
