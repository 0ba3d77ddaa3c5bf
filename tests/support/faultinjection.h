#pragma once

#include "db/database.h"

#include <QStringList>

#include <functional>

// Makes the nth statement run through `db` from now on (1 = the next) fail with a DbError, as
// if the engine had refused it; disarmed again when it goes out of scope. Which statements
// count is described in db/database.h, at the friend declaration of this class.
class FaultInjection
{
public:
    FaultInjection(Database &db, int nth);
    // The failure is `kind`, and comes `times` times: the nth statement from now, then the nth
    // after that one, and so on (an action run again meets it again).
    FaultInjection(Database &db, int nth, DbError::Kind kind, int times = 1);
    ~FaultInjection();
    FaultInjection(const FaultInjection &) = delete;
    FaultInjection &operator=(const FaultInjection &) = delete;

    // Whether the armed statement was reached (and failed); how many times it was.
    bool fired() const;
    int firings() const;

private:
    Database &m_db;
};

// Every row of the tables as sorted text, one line per row, with NULL told apart from empty
// text: two snapshots are equal exactly when the tables hold the same rows.
QStringList tableSnapshot(Database &db, const QStringList &tables);

// Proves that an action is done whole or not at all. Runs `action` with its 1st statement
// failing, then its 2nd, and so on, and expects each such run to fail — by a DbError or by
// returning false — leaving `tables` exactly as they were and no transaction open. Ends with the
// first run whose armed statement is never reached, which must succeed (return true); the
// caller then checks its effect. Returns how many statements that run made, or -1 after a
// failure (stopping at the first, so later runs do not start from a damaged database).
int expectAtomic(Database &db, const QStringList &tables, const std::function<bool()> &action);
