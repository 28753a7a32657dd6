#pragma once

#include <QString>

namespace qen {

class TConnection;
class TTransaction;

// How many triggers of the database's own (not the engine's) a table has. A
// deletion from such a table may do more than remove its row, so work that
// reaches the same result by other steps than the operator's cannot rely on
// it. Starts the transaction if needed; engine failures throw qen::Error.
int userTriggerCount(TConnection& connection, TTransaction& transaction, const QString& table);

} // namespace qen
