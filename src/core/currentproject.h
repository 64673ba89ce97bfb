#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "core/elementrecord.h"
#include "core/projectrecord.h"
#include "platform/database.h"

namespace hv {

struct Program;
struct Refusal;

// Copies a ProjectInfo row into CurrentProject by the description's Null rules: a Null in a
// required column fails (DbError 94); one in a column whose Null reads as 0 loads 0. Nothing is trapped: a
// failure leaves the fields read before it holding the new row's values.
void LoadProjectSettings(Program& p, const DbRow& rs);
// The same into a record of the caller's. A value ProjectRowRefusal refuses fails too, with the
// refusal's words: DbError 94 for a Null, 13 for a text where a number or a date is needed, 6
// for a number out of range.
void LoadProjectRecord(ProjectInfoRecord& record, const DbRow& rs);
// The first column of a ProjectInfo row whose value the record cannot load, as every road names
// it ("Column NumBanks of project P1 train 1 holds ..."): its column's rule refuses it
// (schema::Check), or the record's field cannot hold it (a date, a number of the field's size).
// nullopt when the row can be loaded. Columns the row lacks are not asked. Given the element
// table, an element type the calculation of the train's readings needs must be in it too.
std::optional<Refusal> ProjectRowRefusal(const DbRow& rs,
                                         const std::vector<ElementSpecRecord>* elements = nullptr);
// The element-type columns of a record whose type the calculation of its readings needs and
// `table` lacks, each with that type; a two-bank train's third type need only be addressable.
std::vector<std::pair<const char*, int>> MissingElements(const ProjectInfoRecord& record,
                                                         const std::vector<ElementSpecRecord>& table);
// The record of a project train as the database holds it now; nullopt when it has none.
std::optional<ProjectInfoRecord> ReadProjectRecord(Database& db, const QString& projectId, qint16 train);
// The columns a project record cannot load as Null, as the description spells them.
QStringList RequiredProjectColumns();

} // namespace hv
