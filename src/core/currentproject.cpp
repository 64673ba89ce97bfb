/*
 * Loads a ProjectInfo row into a ProjectInfoRecord column by column, and can say beforehand which
 * column of a row would stop that load. The recordFields table pairs each described column with a
 * record member through a member-pointer variant. readColumn and fieldRefusal both visit that
 * variant, so the check and the load convert with the same member type. ProjectRowRefusal runs the
 * same checks without throwing and, given the element table, loads a record to ask MissingElements
 * whether the banks in use name existing element types.
 */
#include "core/currentproject.h"

#include <type_traits>
#include <variant>

#include "core/datatables.h"
#include "core/program.h"
#include "core/refusal.h"

namespace hv {

namespace {

using R = ProjectInfoRecord;
using Field = std::variant<QString R::*, QDateTime R::*, bool R::*, qint16 R::*, qint32 R::*, double R::*>;
// One described column and the record member its value goes to; the variant's alternative decides
// which conversion as<T> uses.
struct RecordField {
    const schema::Column* column;
    Field field;
};

// The program's 32-bit whole numbers.
constexpr schema::WholeRange Int32{-2147483648LL, 2147483647LL};

// Being consteval over ProjectInfoColumn, a name the description does not spell exactly fails the
// build rather than the load.
consteval const schema::Column& C(const char* name) {
    return schema::ProjectInfoColumn(name);
}

// Read in this order, the record's required columns first; by the column's Null rule a Null
// either stops the load where it stands or reads as 0. A value of another type stops it too.
constexpr RecordField recordFields[] = {
    {&C("DateReference"), &R::DateReference},
    {&C("ProjectID"), &R::ProjectID},
    {&C("NumBanks"), &R::NumBanks},
    {&C("TrainNumber"), &R::TrainNumber},
    {&C("NumTrains"), &R::NumTrains},
    {&C("CapacityM3D"), &R::CapacityM3D},
    {&C("Systemdata"), &R::SystemData},
    {&C("unitFlow"), &R::unitFlow},
    {&C("unitTemp"), &R::unitTemp},
    {&C("unitPress"), &R::unitPress},
    {&C("unitFlux"), &R::unitFlux},
    {&C("ElapsedTimeRef"), &R::ElapsedTimeRef},
    {&C("FeedTemp"), &R::FeedTemp},
    {&C("FeeduS"), &R::FeeduS},
    {&C("PermuS"), &R::PermuS},
    {&C("ConcuS"), &R::ConcuS},
    {&C("FeedFlow"), &R::FeedFlow},
    {&C("ConcFlow"), &R::ConcFlow},
    {&C("PermFlow"), &R::PermFlow},
    {&C("OverallRecovery"), &R::OverallRecovery},
    {&C("FeedPressure"), &R::FeedPressure},
    {&C("ConcPressure"), &R::ConcPressure},
    {&C("DeltaPress"), &R::DeltaPress},
    {&C("PermBackPress"), &R::PermBackPress},
    {&C("ConcPressure_1"), &R::ConcPressure_1},
    {&C("ElementType"), &R::ElementType},
    {&C("NumElementsBank"), &R::NumElementsBank},
    {&C("AreaBank"), &R::AreaBank},
    {&C("PermuS_1"), &R::PermuS_1},
    {&C("PermuS_2"), &R::PermuS_2},
    {&C("PermFlow_1"), &R::PermFlow_1},
    {&C("PermFlow_2"), &R::PermFlow_2},
    {&C("FeedPressure_2"), &R::FeedPressure_2},
    {&C("PermBackPress_1"), &R::PermBackPress_1},
    {&C("PermBackPress_2"), &R::PermBackPress_2},
    {&C("ElementType_1"), &R::ElementType_1},
    {&C("ElementType_2"), &R::ElementType_2},
    {&C("NumElementsBank_1"), &R::NumElementsBank_1},
    {&C("NumElementsBank_2"), &R::NumElementsBank_2},
    {&C("AreaBank_1"), &R::AreaBank_1},
    {&C("AreaBank_2"), &R::AreaBank_2},
    {&C("DeltaPress_1"), &R::DeltaPress_1},
    {&C("DeltaPress_2"), &R::DeltaPress_2},
    {&C("uStoPPM"), &R::uStoPPM},
    {&C("uStoPI_Feed"), &R::uStoPI_Feed},
    {&C("uStoPI_Perm"), &R::uStoPI_Perm},
    {&C("Permflow_3"), &R::PermFlow_3},
    {&C("PermuS_3"), &R::PermuS_3},
    {&C("FeedPressure_3"), &R::FeedPressure_3},
    {&C("ConcPressure_2"), &R::ConcPressure_2},
    {&C("PermbackPress_3"), &R::PermBackPress_3},
    {&C("ElementType_3"), &R::ElementType_3},
    {&C("NumElementsBank_3"), &R::NumElementsBank_3},
    {&C("AreaBank_3"), &R::AreaBank_3},
    {&C("DeltaPress_3"), &R::DeltaPress_3},
    {&C("ElementsPerVessel_1"), &R::ElementsPerVessel_1},
    {&C("numVessels_1"), &R::NumVessels_1},
    {&C("ElementsPerVessel_2"), &R::ElementsPerVessel_2},
    {&C("numVessels_2"), &R::NumVessels_2},
    {&C("ElementsPerVessel_3"), &R::ElementsPerVessel_3},
    {&C("NumVessels_3"), &R::NumVessels_3},
};

// Every column the description requires, or reads a Null of as 0, has its field here, and no
// other column does.
constexpr bool coversTheRules() {
    std::size_t ruled = 0;
    // Columns whose rule is not Kept are counted; each must match exactly one entry by exact
    // spelling, and the count must equal the table's size, so neither a Kept column nor a
    // duplicate can slip in.
    for (const schema::Column& c : schema::ProjectInfo.columns)
        if (c.null != schema::NullRule::Kept) {
            ++ruled;
            std::size_t found = 0;
            for (const RecordField& f : recordFields)
                found += schema::detail::sameName(f.column->name, c.name, false);
            if (found != 1) return false;
        }
    return ruled == std::size(recordFields);
}
// Checked when compiling: a Refused or ReadsZero column added to the description without a field
// here stops the build.
static_assert(coversTheRules());

template <class T> T as(const QVariant& v) {
    if constexpr (std::is_same_v<T, QString>)
        return conv::toText(v);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return conv::toDateTime(v);
    else if constexpr (std::is_same_v<T, bool>)
        return conv::toBool(v);
    else if constexpr (std::is_same_v<T, qint16>)
        return conv::toInt16(v);
    else if constexpr (std::is_same_v<T, qint32>)
        return conv::toInt32(v);
    else
        return conv::toDouble(v);
}

// Names the row for messages; a missing or Null key reads as empty, e.g. " of project  train 1".
QString rowName(const DbRow& rs) {
    const auto text = [&](const char* c) {
        const QVariant v = rs.hasField(QLatin1String(c)) ? rs.value(QLatin1String(c)) : QVariant();
        return conv::isNull(v) ? QString() : v.toString();
    };
    return " of project " + text("ProjectID") + " train " + text("TrainNumber");
}

QString columnWhere(const schema::Column& c, const DbRow& rs) {
    return "Column " + QLatin1String(c.name) + rowName(rs);
}

// Matches by address, which works because C() returns references into the description's own array;
// nullptr for a column the record does not load.
const RecordField* recordField(const schema::Column& c) {
    for (const RecordField& f : recordFields)
        if (f.column == &c) return &f;
    return nullptr;
}

// What the record's field makes of a value its column's rule takes: a date, or a number the
// field's size holds.
std::optional<Refusal> fieldRefusal(const RecordField& f, const QVariant& v, const QString& where) {
    // A Null is left to the column's rule in schema::Check; only non-Null values are tried here.
    if (conv::isNull(v)) return std::nullopt;
    try {
        // The converted value is discarded: only whether the conversion throws matters.
        std::visit([&](auto field) { as<std::remove_reference_t<decltype(ProjectInfoRecord().*field)>>(v); },
                   f.field);
    } catch (const DbError& e) {
        const QString text = conv::toText(v);
        // An overflow reports the field's width: Int16 for a qint16 member, the 32-bit range for
        // any other.
        if (e.number() == dberr::Overflow)
            return Refusal::outOfRange(where, text,
                                       std::holds_alternative<qint16 R::*>(f.field) ? schema::Int16 : Int32);
        if (std::holds_alternative<QDateTime R::*>(f.field)) return Refusal::notADate(where, text);
        return Refusal::notANumber(where, text);
    }
    return std::nullopt;
}

void readColumn(ProjectInfoRecord& r, const DbRow& rs, const RecordField& c) {
    // Taken before the checks so that a Null in a ReadsZero column loads the member's default: 0,
    // false or an empty value.
    const bool nullIsZero = c.column->null == schema::NullRule::ReadsZero;
    const QVariant v = rs.value(QLatin1String(c.column->name));
    const QString where = columnWhere(*c.column, rs);
    // The column's own rule is asked first, so its refusal wins over the field's conversion, in
    // the same order ProjectRowRefusal asks them.
    std::optional<Refusal> refused = schema::Check(*c.column, v, where);
    if (!refused) refused = fieldRefusal(c, v, where);
    if (refused) {
        // Missing becomes InvalidNull, OutOfRange becomes Overflow, any other rule TypeMismatch;
        // the message keeps the refusal's text.
        if (refused->rule == Refusal::Rule::Missing)
            throw DbError(dberr::InvalidNull, "Invalid use of Null: " + refused->text);
        throw DbError(refused->rule == Refusal::Rule::OutOfRange ? dberr::Overflow : dberr::TypeMismatch,
                      refused->text);
    }
    std::visit(
        [&](auto field) {
            using T = std::remove_reference_t<decltype(r.*field)>;
            // Example: numVessels_1 Null in a row stored before the program wrote that column
            // loads 0.
            r.*field = nullIsZero && conv::isNull(v) ? T() : as<T>(v);
        },
        c.field);
}

} // namespace

std::optional<Refusal> ProjectRowRefusal(const DbRow& rs, const std::vector<ElementSpecRecord>* elements) {
    bool whole = true; // every column the record loads is there
    for (const schema::Column& c : schema::ProjectInfo.columns) {
        const QString name = QLatin1String(c.name);
        const RecordField* f = recordField(c);
        // A column the row lacks is not checked; if the record loads it, the row is kept from the
        // element test, which needs every such column.
        if (!rs.hasField(name)) {
            whole = whole && !f;
            continue;
        }
        const QVariant v = rs.value(name);
        // The first refusal in description order is returned.
        if (std::optional<Refusal> refused = schema::Check(c, v, columnWhere(c, rs))) return refused;
        if (f)
            if (std::optional<Refusal> refused = fieldRefusal(*f, v, columnWhere(c, rs))) return refused;
    }
    // Without the table, or with a loaded column absent, the row passes here.
    if (!elements || !whole) return std::nullopt;
    ProjectInfoRecord record;
    // Every loaded column has just passed the same checks readColumn makes, so this load does not
    // stop on them.
    LoadProjectRecord(record, rs);
    const auto missing = MissingElements(record, *elements);
    if (missing.empty()) return std::nullopt;
    // Only the first missing type is reported, its column found again by name for the message.
    const QString column = QLatin1String(missing.front().first);
    return Refusal::notAnElement(columnWhere(*schema::Find(schema::ProjectInfo, column), rs),
                                 QString::number(missing.front().second));
}

std::vector<std::pair<const char*, int>> MissingElements(const ProjectInfoRecord& record,
                                                         const std::vector<ElementSpecRecord>& table) {
    // Each type with the bank count from which the calculation reads it and from which it uses
    // its values; a slot without an element (ID 0) holds none.
    const struct {
        const char* column;
        int type, read, used;
    } types[] = {{"ElementType", record.ElementType, 1, 1},
                 {"ElementType_1", record.ElementType_1, 2, 2},
                 {"ElementType_2", record.ElementType_2, 2, 2},
                 {"ElementType_3", record.ElementType_3, 2, 3}};
    std::vector<std::pair<const char*, int>> missing;
    for (const auto& t : types) {
        // A bank beyond the train's count is not read: with NumBanks 1 only ElementType is asked.
        if (record.NumBanks < t.read) continue;
        // The table is indexed by type number, so a type outside [0, size) counts as missing
        // whenever its bank is read.
        const bool addressable = t.type >= 0 && size_t(t.type) < table.size();
        // Example: NumBanks 2, ElementType_3 = 0 and table[0].ID 0 gives addressable, and 2 < used
        // 3, so not missing; with NumBanks 3 it would be.
        if (!addressable || (record.NumBanks >= t.used && table[size_t(t.type)].ID == 0))
            missing.emplace_back(t.column, t.type);
    }
    return missing;
}

void LoadProjectRecord(ProjectInfoRecord& record, const DbRow& rs) {
    // In recordFields order; a throw leaves the members before it holding this row's values and
    // the rest their old ones.
    for (const RecordField& c : recordFields)
        readColumn(record, rs, c);
}

void LoadProjectSettings(Program& p, const DbRow& rs) {
    LoadProjectRecord(p.CurrentProject, rs);
}

std::optional<ProjectInfoRecord> ReadProjectRecord(Database& db, const QString& projectId, qint16 train) {
    const DbRows rows =
        db.select(QStringLiteral("SELECT * FROM ProjectInfo WHERE (ProjectID = ?) AND (TrainNumber = ?)"),
                  {projectId, qint64(train)});
    // No row for that project and train gives nullopt; of several rows, the first loads, and
    // loading can throw as LoadProjectRecord does.
    if (rows.isEmpty()) return std::nullopt;
    ProjectInfoRecord record;
    LoadProjectRecord(record, rows.first());
    return record;
}

// Only Refused columns are listed; ReadsZero ones load a Null as 0.
QStringList RequiredProjectColumns() {
    return schema::Names(schema::ProjectInfo,
                         [](const schema::Column& c) { return c.null == schema::NullRule::Refused; });
}

} // namespace hv
