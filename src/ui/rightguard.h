#pragma once

#include "app/rights.h"
#include "list/tablerows.h"

class AppContext;

// The rows, with every write of them (a deletion too) asking for `right` again inside its
// transaction: a user demoted on another workstation since the window opened saves nothing,
// and is told why.
TableRows needingRight(AppContext &ctx, TableRows rows, Guarded right);
