#pragma once
#include <QString>
#include <QtGlobal>
#include <array>

#include "platform/bulkwork.h"
#include "platform/database.h"

namespace hv {

struct Program;

// The window that stores readings under the current project train while it is open
// ("Data Entry" or "Import Data"); empty when neither is.
QString CollectingWindowOpen(const Program& p);

// The tables a project train's rows are deleted from, in the order they are emptied
// before its ProjectInfo row goes. UserDefined is shared by the project's trains and stays.
enum class DeletedTable { Data, InputOrder, Scada, ScadaImport, UserGraphs };
inline constexpr std::array<const char*, 5> DeletedTableNames = {"Data", "InputOrder", "Scada", "ScadaImport",
                                                                 "UserGraphs"};

struct ProjectDeletion {
    std::array<qint64, 5> counts{}; // rows deleted per table, in DeletedTable order
    qint64 projectRows = 0;         // ProjectInfo rows of the train
};

// Deletes every row of the project train from Data, InputOrder, Scada, ScadaImport and
// UserGraphs, then its ProjectInfo row, in one transaction: a failure leaves every row in
// place and raises its DbError. Keys are compared as stored (project IDs without regard to
// case); a table the database lacks is passed over. After each batch the table's rows deleted
// so far go to the status panel of its DeletedTable number (DeletedCountText) and the window
// system has its turn; the deletion is not stopped halfway.
ProjectDeletion DeleteProjectTrain(Database& db, const QString& projectId, qint16 train,
                                   RunProgress& progress = NoProgress(), int batchSize = 5000);

// The readings stored under the project train.
qint64 ProjectTrainReadingCount(Database& db, const QString& projectId, qint16 train);

// The label text after a table's rows are deleted: "Deleted 17 Data Records".
QString DeletedCountText(DeletedTable table, qint64 count);

} // namespace hv
