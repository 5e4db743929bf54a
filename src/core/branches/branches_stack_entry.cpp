// The entry of the library "veltra-branches": libpq, reached by the program
// only once a head-office server is set.
#include "core/branches/branches_stack.h"
#include "core/branches/pq_session.h"

namespace {

PgSession* makeSession() {
    return new PqSession();
}

const BranchesStack::Entry kEntry{BranchesStack::kVersion, makeSession};

} // namespace

extern "C" Q_DECL_EXPORT const BranchesStack::Entry* veltra_branches_stack() {
    return &kEntry;
}
