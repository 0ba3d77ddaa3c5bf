/*
 * Wraps the rows' after-write hook so every write first rechecks the right against the context's
 * current right, throwing DbError on refusal.
 */
#include "ui/rightguard.h"

#include "app/appcontext.h"
#include "db/dberror.h"

TableRows needingRight(AppContext &ctx, TableRows rows, Guarded right)
{
    rows.afterWrite = [&ctx, right, after = std::move(rows.afterWrite)](Database &db) {
        if (const std::optional<Refusal> refusal = checkRight(right, ctx.currentRight()))
            throw DbError(refusal->message);
        if (after)
            after(db);
    };
    return rows;
}
