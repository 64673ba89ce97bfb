#pragma once
#include <optional>

#include "core/projectrecord.h"
#include "platform/database.h"

namespace hv {

struct Program;
struct Refusal;

// Copies a ProjectInfo row into CurrentProject by the description's Null rules: a Null in a
// required column fails (DbError 94); one in a column whose Null reads as 0 loads 0. Nothing is trapped: a
// failure leaves the fields read before it holding the new row's values.
void LoadProjectSettings(Program& p, const DbRow& rs);
// The same into a record of the caller's. A value its column's rule refuses (schema::Check) fails
// too: DbError 13 for a text where a number is needed, 6 for a number out of range, with the
// refusal's words.
void LoadProjectRecord(ProjectInfoRecord& record, const DbRow& rs);
// The first column of a ProjectInfo row whose rule refuses its value, as every road names it
// ("Column NumBanks of project P1 train 1 holds ..."); nullopt when the row can be loaded by
// the rules. Columns the row lacks are not asked.
std::optional<Refusal> ProjectRowRefusal(const DbRow& rs);
// The record of a project train as the database holds it now; nullopt when it has none.
std::optional<ProjectInfoRecord> ReadProjectRecord(Database& db, const QString& projectId, qint16 train);
// The columns a project record cannot load as Null, as the description spells them.
QStringList RequiredProjectColumns();

} // namespace hv
