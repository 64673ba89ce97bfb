/*
 * Deletes one project train's rows from each table of DeletedTableNames in turn, then its
 * ProjectInfo row, inside a single Transaction that is committed only after the last delete. Each
 * table is emptied by repeating a delete of at most batchSize rows, and after every batch the
 * running count goes to that table's status panel and the window system gets a turn. The file also
 * builds the localized count text, counts a train's readings and names the window that collects
 * readings.
 */
#include "maintenance/projectdeletion.h"

#include "core/mlstring.h"
#include "core/program.h"

namespace hv {

namespace {

// Indexed by the DeletedTable value, so the entries must stay in the enum's order.
const char* Suffixes[] = {" Data Records", " Inputorder Recs", " Scada config Recs", " Scada Import Recs",
                          " UserGraphs Recs"};

} // namespace

// Data Entry is checked first, so it is the one named when both windows are open.
QString CollectingWindowOpen(const Program& p) {
    if (p.DataEntryOpen) return QStringLiteral("Data Entry");
    if (p.ImportWindowOpen) return QStringLiteral("Import Data");
    return {};
}

QString DeletedCountText(DeletedTable table, qint64 count) {
    return GetMlString(803, "Deleted ") + QString::number(count) + GetMlString(804, Suffixes[int(table)]);
}

qint64 ProjectTrainReadingCount(Database& db, const QString& projectId, qint16 train) {
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM Data WHERE (ProjectID = ?) AND (TrainNumber = ?)"),
                {projectId, train})
        .toLongLong();
}

ProjectDeletion DeleteProjectTrain(Database& db, const QString& projectId, qint16 train,
                                   RunProgress& progress, int batchSize) {
    ProjectDeletion result;
    Transaction t(db);
    for (int i = 0; i < int(DeletedTableNames.size()); ++i) {
        const QString table = DeletedTableNames[size_t(i)];
        if (!db.hasTable(table)) continue;
        const QString name = quoteIdent(table);
        // Batches keep the window live on a train of many thousand readings.
        const QString sql = "DELETE FROM " + name + " WHERE rowid IN (SELECT rowid FROM " + name +
                            " WHERE (ProjectID = ?) AND (TrainNumber = ?) ORDER BY rowid LIMIT ?)";
        qint64& count = result.counts[size_t(i)];
        // The loop ends on the first statement that deletes nothing. For example, 12000 rows with
        // a batch of 5000 report 5000, 10000 and 12000, and a fourth statement returns 0.
        for (;;) {
            const int n = db.exec(sql, {projectId, train, batchSize});
            if (n <= 0) break;
            count += n;
            progress.setStatus(i, DeletedCountText(DeletedTable(i), count));
            progress.yieldAndCheckCancel();
        }
    }
    // The ProjectInfo row goes last, after every table that refers to the train has been emptied.
    result.projectRows =
        db.exec("DELETE FROM ProjectInfo WHERE (ProjectID = ?) AND (TrainNumber = ?)", {projectId, train});
    t.commit();
    return result;
}

} // namespace hv
