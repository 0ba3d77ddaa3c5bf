#pragma once

#include "list/listquery.h"
#include "list/tablerows.h"

// The rows of `table` whose key a statement lists, in its order, to edit in place (the
// statement reads that table and its key is the table's key).
TableRows listedRows(const ListStatement &listed, const QString &table);
