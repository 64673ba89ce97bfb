/*
 * Builds the project-creation column list once and looks a column up by name regardless of case.
 */
#include "core/datatables.h"

namespace hv::schema {

const QStringList& ProjectCreationColumns() {
    static const QStringList names = [] {
        const QStringList all = Names(ProjectInfo, [](const Column&) { return true; });
        // DeltaPress_3 stands at 69, so mid(1, 69) keeps positions 1 to 69: every column but ID.
        return all.mid(1, all.indexOf(QLatin1String(ProjectInfoName("DeltaPress_3"))));
    }();
    return names;
}

const Column* Find(const Table& t, const QString& name) {
    for (const Column& c : t.columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

} // namespace hv::schema
