#pragma once
#include <QDateTime>

#include "core/program.h"
#include "normalization/calculate.h"
#include "platform/dberror.h"
#include "platform/prompts.h"

namespace hv::test {

// Normalizes one stored reading against CurrentProject over a connection of its own, as the
// runs' calculator does it: id 0 takes the newest reading of the current train at `when`.
// False after a failure, shown unless IgnoreCalcErrors is set; a database failure always.
inline bool CalculateStoredReading(Program& p, const QDateTime& when, qint32 id) {
    const auto shown = [&p](const RunError& e, bool always) {
        if (always || !p.IgnoreCalcErrors) p.prompts.message(FailureText(e), Buttons::OK);
        return false;
    };
    try {
        SqliteConnection db(p.ProjectDatabasePath);
        DataRecordCalculator calc(p, db);
        if (id != 0) return calc.calculateById(id);
        SqliteStatement q(
            db, calc.selectFromData() +
                    "WHERE ProjectID = ? AND TrainNumber = ? AND TheDate = ? ORDER BY ID DESC LIMIT 1");
        q.bindAll({p.CurrentProject.ProjectID, int(p.CurrentProject.TrainNumber), dbDateText(when)});
        if (q.step()) return calc.calculate(q);
        return calc.failWithoutRow(DbError(dberr::NoCurrentRecord,
                                           "Either BOF or EOF is True, or the current record "
                                           "has been deleted."));
    } catch (const DbFailure& e) {
        return shown(e, true);
    } catch (const RunError& e) {
        return shown(e, false);
    }
}

} // namespace hv::test
