/*
 * Copies project trains from a FROM SQLite database into a TO database: each ProjectInfo row, its
 * settings tables and its readings, turning two-bank rows into the three-bank layout and
 * normalizing each reading as it is written. Migration::run opens both connections and maps each
 * reading slot to a FROM column in readingPos_. It prepares the reading insert once, then refuses,
 * bypasses or migrates each project row in ProjectID and TrainNumber order. Migrate2BankProject
 * opens the per-train transaction train_, which run commits after copyReadings has stored the
 * train's readings through COPY2BANKto3BANK. A DbError drops the connections and the open train,
 * and the program stays on its previous database. The free functions turn a MigrationResult into
 * the summary's sentences.
 */
#include "maintenance/migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/currentproject.h"
#include "core/datatables.h"
#include "core/dbversion.h"
#include "core/inputordercolumns.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/refusal.h"
#include "normalization/calculate.h"
#include "normalization/intake.h"
#include "normalization/normalize.h"
#include "platform/filelimits.h"
#include "platform/sqlite.h"

namespace hv {

namespace {

// The raw columns of a reading, in the order the copy writes them.
struct ReadingColumn {
    const char* source; // column of the FROM Data row
    const char* target; // column of the TO Data row
    // Date is rewritten in the stored date form. Elapsed turns a Null into 0. Bank3 is bound 0
    // from a two-bank database. Number and Plain are copied as stored; Plain marks a key or a
    // column that is not Real.
    enum Kind { Date, Number, Elapsed, Plain, Bank3 } kind;
};

// The raw columns of Data, copied in the description's order; the calculated ones are written
// by the normalization.
constexpr bool isCopied(const schema::Column& c) {
    // The ID column is matched by address, so only that entry of schema::Data is left out. TO
    // assigns the ID on insert, and COPY2BANKto3BANK reads it back through lastInsertId.
    return c.kind != schema::Kind::Calculated && &c != &schema::DataColumn("ID");
}

constexpr int ReadingColumnCount = int(std::count_if(schema::Data.columns.begin(), schema::Data.columns.end(),
                                                     [](const schema::Column& c) { return isCopied(c); }));
// The slot arrays, the INSERT and the select of copyReadings are all sized by this count, so a
// schema change that adds or drops a copied column stops the build here and is not caught later at
// run time.
static_assert(ReadingColumnCount == 35);

// Built at compile time with one entry per copied column in schema order. Entry i is bind position
// i of the reading INSERT and column i of the select that copyReadings builds.
constexpr std::array<ReadingColumn, ReadingColumnCount> ReadingColumns = [] {
    std::array<ReadingColumn, ReadingColumnCount> out{};
    size_t i = 0;
    for (const schema::Column& c : schema::Data.columns) {
        if (!isCopied(c)) continue;
        // The order of the tests decides the kind. A Date column is always Date. A Real bank-3
        // column is Bank3 rather than Number. Only a key or a non-Real column that is none of the
        // earlier kinds becomes Plain.
        ReadingColumn::Kind kind = ReadingColumn::Number;
        if (c.kind == schema::Kind::Date)
            kind = ReadingColumn::Date;
        else if (&c == &schema::DataColumn("ElapsedTimeHrs"))
            kind = ReadingColumn::Elapsed;
        else if (schema::BroughtBy(c, schema::ThreeBanks))
            kind = ReadingColumn::Bank3;
        else if (c.kind == schema::Kind::Key || c.type != schema::SqlType::Real)
            kind = ReadingColumn::Plain;
        // A two-bank reading never had bank 1's own back pressure: it takes the system value.
        const char* source =
            &c == &schema::DataColumn("PermBackPress_1") ? schema::DataName("PermBackPress") : c.name;
        // Source and target differ only for PermBackPress_1. run reads that column itself when
        // FROM is three-bank, so this mapping applies to two-bank databases.
        out[i++] = {source, c.name, kind};
    }
    return out;
}();

// Counts the copied columns that come before the named one, so a copied column gets its index in
// ReadingColumns and in the INSERT. For example, a name preceded by two copied columns gives 2.
// Being consteval, each slot below is fixed at compile time.
consteval int slotOf(const char* name) {
    int i = 0;
    for (const schema::Column& c : schema::Data.columns) {
        if (&c == &schema::DataColumn(name)) return i;
        if (isCopied(c)) ++i;
    }
    return -1;
}

// Position in the INSERT of the project's key, which comes from the project record.
constexpr int ProjectIdSlot = slotOf("ProjectID");
// TrainNumber, like ProjectID, is bound once per train in copyReadings, and COPY2BANKto3BANK skips
// both slots.
constexpr int TrainSlot = slotOf("TrainNumber");
// Rebound by COPY2BANKto3BANK when the calculation before writing changes the elapsed hours.
constexpr int ElapsedSlot = slotOf("ElapsedTimeHrs");
// Lets run switch this slot's source to FROM's own PermBackPress_1 when FROM has three banks.
constexpr int PermBackPress1Slot = slotOf("PermBackPress_1");

// The columns of ProjectInfo a project record reads as 0 when they are Null or, in a two-bank
// database, absent.
const QStringList& optionalProjectColumns() {
    // Built once, on the first call, from the ProjectInfo columns whose null rule is ReadsZero.
    // projectSelect adds a "0 AS" column for each of them that FROM lacks.
    static const QStringList names = schema::Names(
        schema::ProjectInfo, [](const schema::Column& c) { return c.null == schema::NullRule::ReadsZero; });
    return names;
}

// Why the project row cannot be migrated, in the sentence every road says; empty when it can:
// a column the project record cannot do without holds Null (or the row lacks it), or a count
// is not a whole number its column's range holds.
QString projectRefusal(const DbRow& row) {
    // A ProjectID or TrainNumber that is absent or Null shows as empty text, so a row without an
    // ID still yields a sentence such as " of project  train 3".
    const QString where = [&] {
        const auto text = [&](const char* c) {
            const QString name = QString::fromLatin1(c);
            return row.hasField(name) && !conv::isNull(row.value(name)) ? row.value(name).toString()
                                                                        : QString();
        };
        return " of project " + text("ProjectID") + " train " + text("TrainNumber");
    }();
    // A column the row lacks holds nothing.
    for (const schema::Column& c : schema::ProjectInfo.columns) {
        const QString name = QString::fromLatin1(c.name);
        // Columns are checked in schema order and the first refusal is returned. A column the row
        // lacks is checked as an empty QVariant, so a required column that is missing is refused
        // as if it held Null.
        if (const std::optional<Refusal> r =
                schema::Check(c, row.hasField(name) ? row.value(name) : QVariant(), "Column " + name + where))
            return r->text;
    }
    return {};
}

// The same order serves both the select and the insert of copyRows, so each FROM value binds to
// its own column.
const char* const ScadaImportColumns[] = {"ProjectID", "TrainNumber", "FieldValue",
                                          "UseScada",  "Application", "Topic",
                                          "Item",      "Required",    "UseDefaultValues"};
// UserDefined: a project's captions of the optional readings, which the table names by their
// Data columns, and their units.
const QStringList& userDefinedColumns() {
    // ProjectID first, then every Real Data column whose Nulls are kept, then the five unit
    // columns. The select and the insert of copyRows use this one list in this order.
    static const QStringList names = [] {
        QStringList out{QStringLiteral("ProjectID")};
        out << schema::Names(schema::Data, [](const schema::Column& c) {
            return c.type == schema::SqlType::Real && c.null == schema::NullRule::Kept;
        });
        for (const char* units : {"UnitsTRaw", "UnitsTFeed", "UnitsSDIRaw", "UnitsSDIFeed", "UnitsORP"})
            out << QLatin1String(units);
        return out;
    }();
    return names;
}
// MigrateSettings relies on this order: indexes 5 to 8 are S1Name to S4Name, the four series names
// it translates.
const char* const UserGraphColumns[] = {
    "ProjectID",     "TrainNumber",   "GraphName",     "StartDate",     "EndDate",       "S1Name",
    "S2Name",        "S3Name",        "S4Name",        "YMax",          "Y2Max",         "YMin",
    "Y2Min",         "SensorCount",   "Target",        "S1LineStyle",   "S2LineStyle",   "S3LineStyle",
    "S4LineStyle",   "S1LineColor",   "S2LineColor",   "S3LineColor",   "S4LineColor",   "S1SymbolStyle",
    "S2SymbolStyle", "S3SymbolStyle", "S4SymbolStyle", "S1SymbolColor", "S2SymbolColor", "S3SymbolColor",
    "S4SymbolColor", "LineSize",      "SymbolSize",    "Header"};

// Gives n comma-separated marks, such as "?,?,?" for 3, and an empty string for 0.
QString placeholders(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// Joins with commas and no spaces. The names are Latin-1 C strings.
template <typename Names> QString joined(const Names& names) {
    QStringList l;
    for (const char* n : names)
        l << QString::fromLatin1(n);
    return l.join(',');
}

// SQLite column names ignore case, so a lookup here ignores case too.
bool hasColumn(const QStringList& columns, const QString& name) {
    return columns.contains(name, Qt::CaseInsensitive);
}

// Binds each value to the position of its index from 0. Every caller passes its values in the
// order of the statement's placeholders.
void bindAll(SqliteStatement& st, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        st.bind(i, values[i]);
}

// Runs a statement that returns no rows.
void execute(SqliteConnection& db, const QString& sql, const QVariantList& values) {
    SqliteStatement st(db, sql);
    bindAll(st, values);
    // A single step runs an INSERT, UPDATE or DELETE to its end.
    st.step();
}

// The rows of a select as the query layer gives them.
std::vector<DbRow> rowsOf(SqliteConnection& db, const QString& sql, const QVariantList& values) {
    SqliteStatement st(db, sql);
    bindAll(st, values);
    std::vector<DbRow> out;
    // Every row is held in memory. This serves the settings tables, the counts and the catalogue
    // lookups, which are small next to Data.
    while (st.step())
        out.push_back(st.row());
    return out;
}

// The date rule's key of a stored date; nothing for a text it cannot read or another type.
std::optional<qint64> storedDateKey(const SqliteStatement& q, int column) {
    // Only a Text value has a key. A Null, number or blob gives nothing, and callers then treat
    // the reading's date as unreadable.
    if (q.type(column) != SqliteStatement::Type::Text) return std::nullopt;
    int length = 0;
    const char* t = q.text(column, &length);
    return t ? ReadingDateKey(t, length) : std::nullopt;
}

} // namespace

// Asks the file system first. Only when it cannot tell are canonical paths compared. A path that
// does not exist has an empty canonical path, so its cleaned absolute path stands in. An empty
// path is never the same as another.
bool SameDatabaseFile(const QString& a, const QString& b) {
    bool known = false;
    const bool same = SameFileOnDisk(a, b, known);
    if (known) return same;
    const auto canonical = [](const QString& path) {
        const QFileInfo f(path);
        const QString c = f.canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : c;
    };
    return !a.isEmpty() && !b.isEmpty() && canonical(a) == canonical(b);
}

// For example, failed = 1 gives "1 reading could not be calculated and keeps no calculated values;
// the first: " followed by the first failure's text.
QString MigrationFailuresText(const MigrationResult& r) {
    if (r.failed == 0) return {};
    return QString::number(r.failed) +
           (r.failed == 1 ? " reading could not be calculated and keeps"
                          : " readings could not be calculated and keep") +
           " no calculated values; the first: " + r.firstFailure;
}

// Each cause present adds one sentence, and the sentences are joined with ". " and closed with a
// full stop. Readings left out for a date already held come first; the causes that leave readings
// in FROM follow.
QString MigrationLeftOutText(const MigrationResult& r) {
    QStringList said;
    if (r.sameDate > 0)
        said << QString::number(r.sameDate) +
                    (r.sameDate == 1
                         ? " reading was left out: its project train already held a reading"
                         : " readings were left out: their project train already held a reading") +
                    " at that date and time, and a train keeps one reading per date";
    if (r.orphaned > 0)
        said << QString::number(r.orphaned) +
                    (r.orphaned == 1 ? " reading was left in the FROM database: it names"
                                     : " readings were left in the FROM database: they name") +
                    " a project train that has no project row there (" + r.orphanTrains.join(", ") + ")";
    // The named causes are sentences of their own.
    const auto causes = [](const QStringList& sentences) { return sentences.join(' ').chopped(1); };
    if (r.unreadable > 0)
        said << QString::number(r.unreadable) +
                    (r.unreadable == 1
                         ? " reading was left in the FROM database: its date cannot be read"
                         : " readings were left in the FROM database: their dates cannot be read") +
                    (r.unreadable > r.unreadableDates.size() ? ". The first: " : ". ") +
                    causes(r.unreadableDates);
    if (r.valueRefused > 0)
        said << QString::number(r.valueRefused) +
                    (r.valueRefused == 1
                         ? " reading was left in the FROM database: a value of it is refused"
                         : " readings were left in the FROM database: a value of each is refused") +
                    (r.valueRefused > r.valueRefusals.size() ? ". The first: " : ". ") +
                    causes(r.valueRefusals);
    if (!r.refused.isEmpty())
        said << QString::number(r.refused.size()) +
                    (r.refused.size() == 1
                         ? " project train was left in the FROM database with its readings. "
                         : " project trains were left in the FROM database with their readings. ") +
                    causes(r.refused);
    return said.isEmpty() ? QString() : said.join(". ") + ".";
}

// Reports only the causes that leave readings in the FROM database. Readings left out because
// their date was already held are not among them.
bool MigrationLeftReadingsBehind(const MigrationResult& r) {
    return r.orphaned > 0 || r.unreadable > 0 || r.valueRefused > 0 || !r.refused.isEmpty();
}

QString MigrationStopText(const MigrationResult& r, const QString& toPath) {
    // stoppedAt is empty when the stop came after the last train, for example while orphaned
    // readings were being counted.
    const QString where = r.stoppedAt.isEmpty() ? QString() : " while migrating " + r.stoppedAt;
    // copiedWhole lists the trains whose transactions were committed. The train under way when the
    // error came is not in it, because its transaction was dropped.
    const QString kept = r.copiedWhole.isEmpty()
                             ? "No project train was copied; " + toPath + " is as it was before."
                             : "Copied whole to " + toPath + ": " + r.copiedWhole.join(", ") +
                                   ". Every other project train of it is as it was before.";
    return "The migration stopped" + where + ".\r\n" + r.failure + "\r\n" + kept;
}

QString MigrationBackupName(const QString& toPath, const QDateTime& when) {
    // Takes the file name after the last '/' and then after the last '\\', so both separators work
    // whatever the platform.
    QString name = toPath.mid(toPath.lastIndexOf('/') + 1);
    name = name.mid(name.lastIndexOf('\\') + 1);
    // Drops the last four characters as the extension and appends a stamp in the yyyyMMMdd-hhmmss
    // pattern and ".mdb". A name shorter than four characters gives no backup name.
    if (name.size() < 4) return {};
    // QLocale::c() keeps the month abbreviation in English whatever the user's locale.
    return name.left(name.size() - 4) + "." +
           QLocale::c().toString(when, QStringLiteral("yyyyMMMdd-hhmmss")) + ".mdb";
}

// Holds references to the Program and to the progress panels, so both must outlive the Migration.
Migration::Migration(Program& p, MigrationDb from, MigrationDb to, RunProgress& progress)
    : p_(p), from_(std::move(from)), to_(std::move(to)), progress_(progress) {}

Migration::~Migration() = default;

// A two-bank FROM lacks the bank-3 columns of ProjectInfo, so each missing optional column is
// selected as 0, and the row then loads like a three-bank one. The ordering fixes the order in
// which trains are migrated.
QString Migration::projectSelect() {
    // A two-bank database has no bank-3 columns; the project record reads them as 0.
    const QStringList have = fromDb_->columns(QStringLiteral("ProjectInfo"));
    QString extra;
    for (const QString& c : optionalProjectColumns())
        if (!hasColumn(have, c)) extra += QStringLiteral(", 0 AS ") + c;
    return "SELECT *" + extra + " FROM ProjectInfo ORDER BY ProjectID, TrainNumber";
}

// Returns false only when the train exists in TO and the user does not answer Yes. In that case
// nothing in TO has changed, because the transaction is opened after the question. projectKey is
// FROM's own value, passed on with its stored type.
bool Migration::Migrate2BankProject(const DbRow& row, const QVariant& projectKey) {
    // The train's own record: CurrentProject stays the windows'.
    project_ = ProjectInfoRecord();
    LoadProjectRecord(project_, row);
    ProjectInfoRecord& c = project_;
    if (!from_.threeBank()) {
        // A two-bank record has no bank-3 items, so they are written as 0 rather than whatever
        // LoadProjectRecord left.
        c.PermFlow_3 = c.PermuS_3 = c.FeedPressure_3 = c.ConcPressure_2 = c.PermBackPress_3 = 0;
        c.ElementType_3 = 0;
        c.NumElementsBank_3 = 0;
        c.AreaBank_3 = c.DeltaPress_3 = 0;
        c.ElementsPerVessel_3 = c.NumVessels_3 = 0;
    }
    // The same rule as the reading side: for example, a two-bank, two-bank-count train with
    // PermBackPress 1.5 and PermBackPress_1 0 is stored with PermBackPress_1 1.5.
    if (!from_.threeBank() && c.NumBanks == 2 && c.PermBackPress > 0 && c.PermBackPress_1 == 0)
        c.PermBackPress_1 = c.PermBackPress;

    const QVariantList key{projectKey, c.TrainNumber};
    bool exists = false;
    {
        // Scoped so that the lookup statement is finished before the train's transaction begins.
        SqliteStatement st(
            *toDb_, QStringLiteral("SELECT ID FROM ProjectInfo WHERE ProjectID = ? AND TrainNumber = ?"));
        bindAll(st, key);
        exists = st.step();
    }
    if (exists) {
        const Answer a = p_.prompts.message(
            "The Project ID " + c.ProjectID + ", Train # " + QString::number(c.TrainNumber) +
                " already exists in the target 3 Bank Project Database!\r\n\r\n"
                "Overwrite existing project and any data associated with it?",
            Buttons::YesNoCancel, Icon::None, Title);
        // No and Cancel both bypass the train. run counts it as bypassed and moves on to the next
        // project row.
        if (a != Answer::Yes) return false;
    }

    const auto fromValue = [&row](const char* column) {
        return row.hasField(QString::fromLatin1(column)) ? row.value(QString::fromLatin1(column))
                                                         : QVariant();
    };
    const auto orDefault = [&](const char* column, const QVariant& fallback) {
        const QVariant v = fromValue(column);
        return conv::isNull(v) ? fallback : v;
    };

    // The train's writes, from the replacement of what it had to its last reading, are one
    // transaction: the caller commits it once the readings are in.
    train_.emplace(*toDb_);
    // Tells copyReadings that TO's readings of this train were deleted, so there are no held dates
    // to load before checking for repeats.
    trainReplaced_ = exists;
    if (exists) {
        // "Any data associated with it": the TO readings go too, or the FROM readings would
        // be added beside them.
        execute(*toDb_, QStringLiteral("DELETE FROM ProjectInfo WHERE ProjectID = ? AND TrainNumber = ?"),
                key);
        execute(*toDb_, QStringLiteral("DELETE FROM Data WHERE ProjectID = ? AND TrainNumber = ?"), key);
    }
    // The values must follow schema::ProjectCreationColumns position by position. Items outside
    // the record come straight from the row, as Null when absent (fromValue) or with a fallback
    // when Null (orDefault). SystemData is stored as -1 for true and 0 for false.
    const QVariantList values{
        StoredDateText(c.DateReference),
        projectKey,
        c.NumBanks,
        c.TrainNumber,
        c.NumTrains,
        orDefault("TrainsSame", 0),
        orDefault("Description", QString()),
        orDefault("DefaultUnits", 0),
        c.CapacityM3D,
        c.SystemData ? -1 : 0,
        c.unitFlow,
        c.unitTemp,
        c.unitPress,
        c.unitFlux,
        c.ElapsedTimeRef,
        c.FeedTemp,
        c.FeeduS,
        c.PermuS,
        c.ConcuS,
        c.FeedFlow,
        c.ConcFlow,
        c.PermFlow,
        c.OverallRecovery,
        c.FeedPressure,
        c.ConcPressure,
        c.DeltaPress,
        c.PermBackPress,
        c.ElementType,
        c.NumElementsBank,
        c.AreaBank,
        c.PermuS_1,
        c.PermuS_2,
        c.PermFlow_1,
        c.PermFlow_2,
        c.FeedPressure_2,
        c.PermBackPress_1,
        c.PermBackPress_2,
        c.ElementType_1,
        c.ElementType_2,
        c.NumElementsBank_1,
        c.NumElementsBank_2,
        c.AreaBank_1,
        c.AreaBank_2,
        c.DeltaPress_1,
        c.DeltaPress_2,
        c.uStoPPM,
        c.uStoPI_Feed,
        c.uStoPI_Perm,
        fromValue("AvgConc"),
        fromValue("Density"),
        fromValue("RefpH"),
        c.ConcPressure_1,
        fromValue("NumVessels"),
        c.NumVessels_1,
        c.NumVessels_2,
        fromValue("ElementsPerVessel"),
        c.ElementsPerVessel_1,
        c.ElementsPerVessel_2,
        c.ElementType_3,
        c.NumElementsBank_3,
        c.ElementsPerVessel_3,
        c.NumVessels_3,
        c.AreaBank_3,
        c.PermFlow_3,
        c.PermuS_3,
        c.FeedPressure_3,
        c.ConcPressure_2,
        c.PermBackPress_3,
        c.DeltaPress_3,
    };
    // The column list and the number of marks both come from the same lists, so a length mismatch
    // between values and ProjectCreationColumns fails here as a database error, and run reports
    // it.
    execute(*toDb_,
            "INSERT INTO ProjectInfo (" + schema::ProjectCreationColumns().join(',') + ") VALUES (" +
                placeholders(int(values.size())) + ")",
            values);
    // The settings are written inside the same train transaction, so a later failure takes them
    // back too.
    MigrateSettings(projectKey);
    return true;
}

// Each settings table of the train is replaced only when FROM has rows for it, so a TO train keeps
// settings that FROM lacks. UserDefined is keyed by ProjectID alone, so the project's trains share
// it.
void Migration::MigrateSettings(const QVariant& projectKey) {
    const ProjectInfoRecord& c = project_;
    const QVariantList key{projectKey, c.TrainNumber};
    const QString byTrain = QStringLiteral(" WHERE ProjectID = ? AND TrainNumber = ?");

    // Input order: a two-bank order places the bank-3 items after the other twenty.
    {
        QStringList items;
        // Twenty items are read from a two-bank order and twenty-five from a three-bank one. For
        // example, a two-bank row's 20 values, then orders 20 to 24, then the key and the train
        // make the 27 values of the insert.
        for (int i = 0; i < (from_.threeBank() ? 25 : 20); ++i)
            items << QString::fromLatin1(InputOrderColumns[size_t(i)]);
        const auto rows = rowsOf(*fromDb_, "SELECT " + items.join(',') + " FROM InputOrder" + byTrain, key);
        if (!rows.empty()) {
            execute(*toDb_, "DELETE FROM InputOrder" + byTrain, key);
            // Only the first InputOrder row of the train is copied.
            QVariantList values = rows.front().values();
            for (int i = 20; !from_.threeBank() && i < 25; ++i)
                values << i;
            values << projectKey << c.TrainNumber;
            execute(*toDb_,
                    "INSERT INTO InputOrder (" + joined(InputOrderColumns) +
                        ",ProjectID,TrainNumber) VALUES (" + placeholders(27) + ")",
                    values);
        }
    }
    // Panel 2 names the train. Panel 3 reports each settings table as it is done.
    progress_.setStatus(2, "Migrating Project " + c.ProjectID + " Trn: " + QString::number(c.TrainNumber));
    progress_.setStatus(3, QStringLiteral("Input Order migrated"));

    // The existence check reads sqlite_master without regard to case, matching how SQLite treats
    // table names. One prepared insert is reused for every row and reset after each step.
    const auto copyRows = [&](const QString& table, const QString& where, const QVariantList& whereValues,
                              const QString& columns, int count) {
        // A database older than the spreadsheet import has no such table: nothing to copy.
        if (rowsOf(*fromDb_,
                   QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                                  "COLLATE NOCASE"),
                   {table})
                .empty())
            return;
        const auto rows = rowsOf(*fromDb_, "SELECT " + columns + " FROM " + table + where, whereValues);
        if (rows.empty()) return;
        execute(*toDb_, "DELETE FROM " + table + where, whereValues);
        SqliteStatement insert(*toDb_, "INSERT INTO " + table + " (" + columns + ") VALUES (" +
                                           placeholders(count) + ")");
        for (const DbRow& r : rows) {
            bindAll(insert, r.values());
            insert.step();
            insert.reset();
        }
    };
    copyRows(QStringLiteral("ScadaImport"), byTrain, key, joined(ScadaImportColumns),
             int(std::size(ScadaImportColumns)));
    progress_.setStatus(3, QStringLiteral("Scada Import info migrated"));
    copyRows(QStringLiteral("UserDefined"), QStringLiteral(" WHERE ProjectID = ?"), {projectKey},
             userDefinedColumns().join(','), int(userDefinedColumns().size()));
    progress_.setStatus(3, QStringLiteral("User Defined migrated"));

    // Saved graphs name their series by description: through the FROM catalogue to the
    // column, and back to the TO catalogue's description of that column.
    const auto graphs =
        rowsOf(*fromDb_, "SELECT " + joined(UserGraphColumns) + " FROM UserGraphs" + byTrain, key);
    // The TO graphs of the train are deleted only when FROM has graphs to put in their place.
    if (!graphs.empty()) {
        execute(*toDb_, "DELETE FROM UserGraphs" + byTrain, key);
        // Both catalogues are read once per train in ID order, so when a description or header
        // appears twice, which entry is chosen depends on that order.
        const auto fromSensors = rowsOf(
            *fromDb_, QStringLiteral("SELECT Description, ColumnHeader FROM GraphSensors ORDER BY ID"), {});
        const auto toSensors = rowsOf(
            *toDb_, QStringLiteral("SELECT Description, ColumnHeader FROM GraphSensors ORDER BY ID"), {});
        SqliteStatement insert(*toDb_, "INSERT INTO UserGraphs (" + joined(UserGraphColumns) + ") VALUES (" +
                                           placeholders(int(std::size(UserGraphColumns))) + ")");
        for (const DbRow& g : graphs) {
            QVariantList values = g.values();
            for (int s = 0; s < 4; ++s) {
                // values[5 + s] are S1Name to S4Name, by the order of UserGraphColumns.
                const QVariant name = values[5 + s];
                QString header;
                bool found = false;
                QString translated;
                for (const DbRow& f : fromSensors) {
                    // The first FROM entry with the same description wins. A Null name never
                    // matches, so it is treated as a name the catalogue does not know.
                    if (!conv::isNull(name) && f.value(0).toString() == name.toString()) {
                        header = f.value(1).toString();
                        translated = f.value(0).toString();
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    // Series 1 keeps a name the catalogue does not know; the others are dropped.
                    translated = s == 0 ? name.toString() : QString();
                } else {
                    // No break here, so the last TO entry with the header wins. A header TO lacks
                    // keeps FROM's description. For example, a FROM description A with header H
                    // becomes the TO description of H.
                    for (const DbRow& t : toSensors)
                        if (t.value(1).toString() == header) translated = t.value(0).toString();
                }
                values[5 + s] = translated;
            }
            bindAll(insert, values);
            insert.step();
            insert.reset();
        }
    }
    progress_.setStatus(3, QStringLiteral("User Graphs Migrated"));
}

// Stores one reading and returns whether its calculated values were stored. When pendingPossible_
// holds and every value reads as a number, the reading is calculated before the single insert.
// Otherwise it is inserted with the calculated columns at their defaults and then normalized by
// its ID.
bool Migration::COPY2BANKto3BANK(const SqliteStatement& reading, DataRecordCalculator& calc) {
    // The project's key and, from a two-bank database, the bank-3 zeros stay bound from
    // copyReadings; the reading's own values go straight from row to row as they are stored,
    // and are kept for the normalization before the row is written.
    SqliteStatement& ins = *insertReading_;
    PendingReading pending;
    std::array<double, ReadingColumnCount> number{};
    std::array<PendingReading::State, ReadingColumnCount> state{};
    // Starts true only when prepareInsert allowed calculating before writing. A text in a slot the
    // calculation reads as a number turns it off, because SQLite may store that text differently
    // from how it was read here.
    bool asStored = pendingPossible_; // every value read as it will be stored
    const auto keep = [&](int i, double x) {
        number[size_t(i)] = x;
        state[size_t(i)] = PendingReading::Number;
    };
    const auto keepNull = [&](int i) { state[size_t(i)] = PendingReading::Null; };
    // A text where a number is read: the stored value decides, through the row written.
    const auto keepOther = [&](int i) {
        if (numberSlot_[size_t(i)]) asStored = false;
        state[size_t(i)] = PendingReading::Number;
    };
    using Type = SqliteStatement::Type;
    for (int i = 0; i < ReadingColumnCount; ++i) {
        // These two slots are bound once per train by copyReadings.
        if (i == ProjectIdSlot || i == TrainSlot) continue;
        const ReadingColumn& col = ReadingColumns[i];
        // The zero is already bound by copyReadings for a two-bank database, so it is only kept
        // here for the calculation.
        if (col.kind == ReadingColumn::Bank3 && !from_.threeBank()) {
            keep(i, 0.0);
            continue;
        }
        const int pos = readingPos_[size_t(i)];
        if (pos < 0) {
            ins.bindNull(i);
            keepNull(i);
            continue;
        }
        const Type type = reading.type(pos);
        switch (col.kind) {
        case ReadingColumn::Date:
            if (type == Type::Null) {
                ins.bindNull(i);
            } else if (const std::optional<qint64> key = storedDateKey(reading, pos)) {
                // Written in the stored form, whatever spelling FROM holds.
                const QString text = StoredDateText(*key);
                ins.bind(i, text);
                // The serial is taken from the stored text, so the calculation sees exactly the
                // date that is written.
                pending.date = DateSerialOf(QVariant(text));
                pending.dateKnown = true;
            } else {
                // Not reached: copyReadings leaves such a reading in FROM.
                ins.bindColumn(i, reading, pos);
            }
            break;
        case ReadingColumn::Elapsed:
            // Recomputed from the date by the normalization; a Null is read as none yet.
            if (type == Type::Null) {
                ins.bind(i, 0.0);
                keep(i, 0.0);
                break;
            }
            [[fallthrough]];
        case ReadingColumn::Number:
        case ReadingColumn::Bank3:
        case ReadingColumn::Plain:
            // Copied exactly as stored.
            ins.bindColumn(i, reading, pos);
            // An integer is read as a double for the calculation. The bound value stays the stored
            // one through bindColumn.
            if (type == Type::Float || type == Type::Integer)
                keep(i, reading.real(pos));
            else if (type == Type::Null)
                keepNull(i);
            else
                keepOther(i);
            break;
        }
    }

    PendingResult result;
    if (asStored) {
        // Each read column of the calculation takes its value from its raw slot, or else from TO's
        // column default, as if the insert left it out.
        for (int k = 0; k < ReadColumnCount; ++k) {
            const int from = readSource_[size_t(k)];
            if (from >= 0) {
                pending.state[size_t(k)] = state[size_t(from)];
                pending.value[size_t(k)] = number[size_t(from)];
            } else {
                pending.state[size_t(k)] = readDefault_[size_t(k)].first;
                pending.value[size_t(k)] = readDefault_[size_t(k)].second;
            }
        }
        result = calc.calculatePending(pending);
        if (result.elapsedChanged) ins.bind(ElapsedSlot, result.elapsed);
    }
    // Slots below ReadingColumnCount are the reading's own raw columns. In a three-bank reading
    // they keep FROM's values, and only the extra calculated slots are bound. A two-bank reading
    // takes the calculated values in both.
    if (result.normalized) {
        for (int k = 0; k < StoredColumnCount; ++k) {
            const int slot = storedSlot_[size_t(k)];
            // A three-bank reading keeps its own values: only a two-bank one is converted.
            if (slot < ReadingColumnCount && from_.threeBank()) continue;
            ins.bind(slot, result.stored[size_t(k)]);
        }
        for (int j = 0; j < 4; ++j)
            if (specFluxSlot_[size_t(j)] >= 0) ins.bind(specFluxSlot_[size_t(j)], result.specFlux[size_t(j)]);
    } else {
        // The columns the calculation writes take their defaults, as if left out; the
        // normalization of the stored row below names the cause and empties its results.
        for (const auto& [slot, value] : extraDefaults_) {
            if (value)
                ins.bind(slot, *value);
            else
                ins.bindNull(slot);
        }
    }
    // Resetting keeps the bindings, which is what keeps the project key, the train and the bank-3
    // zeros bound for the next reading.
    ins.step();
    ins.reset();
    if (asStored && result.normalized) return true;
    // Normalized as stored: a failure empties the results and names its cause.
    const qint64 id = toDb_->lastInsertId();
    const bool normalized = calc.calculateById(id);
    // Only when the calculation by ID succeeded on a three-bank reading. The UPDATE's marks are
    // the restore slots in order, then the ID.
    if (normalized && from_.threeBank() && restoreRaw_) {
        // The calculation wrote its own system and bank values over the reading's.
        SqliteStatement& u = *restoreRaw_;
        for (size_t k = 0; k < restoreSlots_.size(); ++k)
            u.bindColumn(int(k), reading, readingPos_[size_t(restoreSlots_[k])]);
        u.bind(int(restoreSlots_.size()), id);
        u.step();
        u.reset();
    }
    return normalized;
}

// Must run after readingPos_ holds FROM's column positions, because the restore statement takes
// only raw columns that FROM has. Its results, the slot maps and the two statements, are used for
// every train of the run.
void Migration::prepareInsert() {
    // The raw columns of a reading, then those the calculation writes that are not among
    // them: a reading normalized before it is written is written once.
    QStringList targets;
    for (const ReadingColumn& col : ReadingColumns)
        targets << QString::fromLatin1(col.target);
    const auto rawSlotOf = [&](const char* name) {
        for (int i = 0; i < ReadingColumnCount; ++i)
            if (targets[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    std::map<QString, std::optional<double>> defaults; // by lower-case name; absent: no such column
    bool plainDefaults = true;
    {
        SqliteStatement info(*toDb_,
                             QStringLiteral("SELECT name, dflt_value FROM pragma_table_info('Data')"));
        while (info.step()) {
            const QVariant d = info.value(1);
            std::optional<double> value;
            if (!conv::isNull(d)) {
                bool ok = false;
                value = d.toString().toDouble(&ok);
                // A default that is not a plain number, such as a text or an expression, turns off
                // calculation before writing for the whole run.
                if (!ok) plainDefaults = false;
            }
            // Keyed by lower-case name, because SQLite names ignore case. A column with no default
            // maps to no value, while a name missing from the map means TO has no such column.
            defaults[info.value(0).toString().toLower()] = value;
        }
    }
    DataRecordCalculator calc(p_, *toDb_);
    // Calculation before writing needs the normalizeBeforeWriting switch, plain defaults, a
    // calculator able to work on a pending reading, and IgnoreCalcErrors set, which run does
    // before calling this.
    pendingPossible_ =
        normalizeBeforeWriting && plainDefaults && calc.canCalculatePending() && p_.IgnoreCalcErrors;
    extraDefaults_.clear();
    if (pendingPossible_) {
        // Appends a target after the raw columns and records its default, for binding when a
        // reading is not calculated before writing. For example, with 35 raw columns, the first
        // extra column gets slot 35.
        const auto addExtra = [&](const char* name) {
            const int slot = int(targets.size());
            targets << QString::fromLatin1(name);
            extraDefaults_.emplace_back(slot, defaults[QString::fromLatin1(name).toLower()]);
            return slot;
        };
        // A calculated column that is also a raw column of the reading writes into that raw slot,
        // and only the others get extra slots.
        for (int k = 0; k < StoredColumnCount; ++k) {
            const int slot = rawSlotOf(StoredColumns[size_t(k)].name);
            storedSlot_[size_t(k)] = slot >= 0 ? slot : addExtra(StoredColumns[size_t(k)].name);
        }
        for (int j = 0; j < 4; ++j)
            specFluxSlot_[size_t(j)] =
                calc.specFluxColumns()[size_t(j)] ? addExtra(SpecFluxColumns[size_t(j)].name) : -1;
        // A read column that is not a raw column takes TO's default: Absent when TO lacks the
        // column, Null when it has no default, and otherwise the number.
        for (int k = 0; k < ReadColumnCount; ++k) {
            const char* name = ReadColumns[size_t(k)].name;
            const int slot = rawSlotOf(name);
            readSource_[size_t(k)] = slot;
            if (slot >= 0) continue;
            const auto d = defaults.find(QString::fromLatin1(name).toLower());
            if (d == defaults.end())
                readDefault_[size_t(k)] = {PendingReading::Absent, 0.0};
            else if (!d->second)
                readDefault_[size_t(k)] = {PendingReading::Null, 0.0};
            else
                readDefault_[size_t(k)] = {PendingReading::Number, *d->second};
        }
        // Marks the raw slots the calculation reads as numbers, the slots where a text in
        // COPY2BANKto3BANK forces the route by ID. NullableText read columns are not among them.
        numberSlot_.fill(false);
        for (int k = 0; k < ReadColumnCount; ++k)
            if (readSource_[size_t(k)] >= 0 && ReadColumns[size_t(k)].kind != ReadKind::NullableText)
                numberSlot_[size_t(readSource_[size_t(k)])] = true;
    }
    insertReading_ =
        std::make_unique<SqliteStatement>(*toDb_, "INSERT INTO Data (" + targets.join(", ") + ") VALUES (" +
                                                      placeholders(int(targets.size())) + ")");
    // The raw columns the calculation also writes, put back after a normalization of the
    // stored row.
    restoreSlots_.clear();
    restoreRaw_.reset();
    QStringList sets;
    // The raw columns that the calculation also writes, and that FROM holds, are the ones put back
    // after a calculation by ID.
    for (int k = 0; k < StoredColumnCount; ++k) {
        const int slot = rawSlotOf(StoredColumns[size_t(k)].name);
        if (slot < 0 || readingPos_[size_t(slot)] < 0) continue;
        restoreSlots_.push_back(slot);
        sets << targets[slot] + " = ?";
    }
    if (!sets.isEmpty())
        restoreRaw_ =
            std::make_unique<SqliteStatement>(*toDb_, "UPDATE Data SET " + sets.join(", ") + " WHERE ID = ?");
}

// Reads FROM's IDs, dates and ruled values for one train and sorts each reading into copied,
// repeated, unreadable or refused. It then streams the readings to copy in chunks by ID, newest
// first, storing each through COPY2BANKto3BANK. The counts go to the caller's variables, which run
// adds to the result only after the commit.
void Migration::copyReadings(const QVariant& projectKey, const QVariant& train, const MigrationResult& r,
                             qint32& copied, qint32& normalized, qint32& sameDate, qint32& unreadable,
                             QStringList& unreadableNamed, qint32& valueRefused, QStringList& valueRefusals) {
    const ProjectInfoRecord& c = project_;
    QStringList select;
    for (int i = 0; i < ReadingColumnCount; ++i) {
        const int pos = readingPos_[size_t(i)];
        // A slot FROM cannot supply is selected as NULL, so column i of the select is always slot
        // i.
        select << (pos < 0 ? QStringLiteral("NULL") : fromDataColumns_[pos]);
    }
    // The train's readings newest first: their IDs from the project index, then the rows
    // by ID a chunk at a time, rather than sorting whole rows.
    std::vector<qint64> ids;
    {
        // One reading per train and date, to the second: of readings at one date the first
        // stored is copied, and a date the TO train already holds is not copied again.
        // A date the rule cannot read is named and its reading left in FROM: whether it is
        // the date of another reading cannot be told.
        const QString trainName = c.ProjectID + " train " + QString::number(c.TrainNumber);
        // Holds the date keys TO already has for the train, unless the train was just replaced,
        // since its readings were then deleted.
        std::unordered_set<qint64> dates;
        if (!trainReplaced_) {
            SqliteStatement held(
                *toDb_, QStringLiteral("SELECT TheDate FROM Data WHERE ProjectID = ? AND TrainNumber = ? "
                                       "AND TheDate IS NOT NULL"));
            bindAll(held, {projectKey, train});
            while (held.step()) {
                const std::optional<qint64> key = storedDateKey(held, 0);
                // A stored TO date that cannot be read throws and so stops the whole run. run
                // drops this train's transaction and reports the text.
                if (!key)
                    throw DbError(dberr::TypeMismatch,
                                  Refusal::notADate("A reading the TO database holds for " + trainName,
                                                    held.value(0).toString())
                                          .text +
                                      " Mend that date before the train is migrated.");
                dates.insert(*key);
            }
        }
        // A value the column's rule refuses (an event or a bank out of range) is named and its
        // reading left in FROM, as the exchange file's line with it is refused.
        std::vector<const schema::Column*> ruled;
        QString ruledColumns;
        // Only columns with a restricted range, that are not keys and that FROM has, are selected
        // and checked.
        for (const schema::Column& col : schema::Data.columns)
            if (!col.range.any() && col.kind != schema::Kind::Key &&
                hasColumn(fromDataColumns_, QLatin1String(col.name))) {
                ruled.push_back(&col);
                ruledColumns += QStringLiteral(", ") + QLatin1String(col.name);
            }
        constexpr qint64 Unreadable = -1;
        std::vector<std::pair<qint64, qint64>> rows;
        std::unordered_map<qint64, QString> unreadableTexts; // by ID
        std::unordered_map<qint64, QString> refusals;        // by ID
        SqliteStatement q(*fromDb_, "SELECT ID, TheDate" + ruledColumns +
                                        " FROM Data WHERE ProjectID = ? AND TrainNumber = ?");
        bindAll(q, {projectKey, train});
        while (q.step()) {
            const qint64 id = q.int64(0);
            // A Null date is no date, as an empty one is.
            if (const std::optional<qint64> key = storedDateKey(q, 1)) {
                rows.emplace_back(id, *key);
                for (size_t k = 0; k < ruled.size(); ++k) {
                    const QVariant v = q.value(int(k) + 2);
                    // The first check only tests the value. The named refusal text is built only
                    // for a failing value, and only the first failing column of a reading is kept.
                    if (!schema::Check(*ruled[k], v, {})) continue;
                    refusals.emplace(id, schema::Check(*ruled[k], v,
                                                       "Column " + QLatin1String(ruled[k]->name) +
                                                           " of the reading of " + trainName + " dated " +
                                                           StoredDateText(*key))
                                             ->text);
                    break;
                }
            } else {
                rows.emplace_back(id, Unreadable);
                unreadableTexts.emplace(id, q.value(1).toString());
            }
        }
        // Ascending IDs make the first stored reading of a date the one that is copied. For
        // example, IDs 4 and 10 with one date copy 4 and count 10 as a repeat.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        dates.reserve(dates.size() + rows.size());
        ids.reserve(rows.size());
        for (const auto& [id, date] : rows) {
            if (date == Unreadable) {
                // Every unreadable date is counted, but only the first
                // MigrationResult::NamedUnreadable of the train are named. Refused values follow
                // the same rule below.
                if (unreadable++ < MigrationResult::NamedUnreadable)
                    unreadableNamed
                        << Refusal::notADate("A reading of " + trainName, unreadableTexts[id]).text;
            } else if (const auto refused = refusals.find(id); refused != refusals.end()) {
                if (valueRefused++ < MigrationResult::NamedUnreadable) valueRefusals << refused->second;
            } else if (dates.insert(date).second) {
                ids.push_back(id);
            } else {
                ++sameDate;
            }
        }
    }
    // Newest first, as the select of each chunk also orders.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    const qint32 projectCount = qint32(ids.size());
    // The statement always has 256 marks, so the last chunk repeats its last ID, which IN ignores.
    // For example, 300 IDs bind IDs 0 to 255, then IDs 256 to 299 with ID 299 filling marks 44 to
    // 255.
    constexpr int Chunk = 256;
    QString marks = QStringLiteral("?");
    for (int k = 1; k < Chunk; ++k)
        marks += QStringLiteral(",?");
    SqliteStatement readings(*fromDb_, "SELECT " + select.join(',') + " FROM Data WHERE ID IN (" + marks +
                                           ") ORDER BY ID DESC");
    size_t nextChunk = 0;
    bool chunkOpen = false;
    // Steps the open chunk. When the chunk runs out, it resets and binds the next chunk, and it
    // returns false once every ID has been read.
    const auto nextReading = [&] {
        for (;;) {
            if (!chunkOpen) {
                if (nextChunk >= ids.size()) return false;
                const size_t end = std::min(ids.size(), nextChunk + Chunk);
                for (size_t k = 0; k < size_t(Chunk); ++k)
                    readings.bind(int(k), ids[std::min(nextChunk + k, end - 1)]);
                nextChunk = end;
                chunkOpen = true;
            }
            if (readings.step()) return true;
            readings.reset();
            chunkOpen = false;
        }
    };
    // The readings' own positions are the select's positions from here on.
    std::vector<int> saved = readingPos_;
    for (int i = 0; i < ReadingColumnCount; ++i)
        readingPos_[size_t(i)] = saved[size_t(i)] < 0 ? -1 : i;
    struct Restore {
        std::vector<int>& pos;
        std::vector<int>& saved;
        ~Restore() { pos = saved; }
    } restore{readingPos_, saved};

    // Bound once per train. The bindings outlast each reset, so every reading of the train carries
    // this key.
    insertReading_->bind(ProjectIdSlot, QVariant(c.ProjectID));
    insertReading_->bind(TrainSlot, qint64(c.TrainNumber));
    for (int i = 0; i < ReadingColumnCount; ++i)
        if (ReadingColumns[i].kind == ReadingColumn::Bank3 && !from_.threeBank())
            insertReading_->bind(i, 0.0);

    // One calculator per train, set to this train's record rather than CurrentProject.
    DataRecordCalculator calc(p_, *toDb_);
    calc.useReference(project_);
    // Panel 3 counts this train's readings, and panel 4 and the bar count the whole run against
    // FROM's total. With no readings in FROM the bar shows 100, and it is capped at 100 in any
    // case.
    const auto showProgress = [&](qint32 normalized) {
        progress_.setStatus(3, " Calc'd " + QString::number(normalized) + " records of " +
                                   QString::number(projectCount) + " in " + c.ProjectID + ", Trn " +
                                   QString::number(c.TrainNumber) + " ");
        progress_.setStatus(4, " Calc'd " + QString::number(r.normalized + normalized) + " records of " +
                                   QString::number(from_.readings) + " ");
        progress_.setProgress(
            from_.readings > 0 ? std::min(100.0, (r.copied + copied) * 100.0 / from_.readings) : 100.0);
    };
    copied = 0;
    normalized = 0;
    bool more = nextReading();
    // tick() ends a batch. The inner loop stores at least one reading before it asks.
    BatchClock batch(batches);
    while (more) {
        // The other windows get a turn, and the user the chance to stop, after each batch; the
        // train's transaction stays open until its last reading is in.
        do {
            if (COPY2BANKto3BANK(readings, calc)) ++normalized;
            ++copied;
            more = nextReading();
        } while (more && !batch.tick());
        // The run keeps the first failure of the first train whose calculation failed.
        if (firstFailure_.isEmpty() && calc.failures > 0) firstFailure_ = calc.lastFailureFirst;
        showProgress(normalized);
        // A cancel throws a DbError numbered 0, so run reports the description without an "Error
        // n:" prefix and drops this train's uncommitted writes.
        if (progress_.yieldAndCheckCancel())
            throw DbError(0, QStringLiteral("The migration was stopped by the user."));
    }
}

// Returns a result with completed set only when every train was handled. On a DbError it shows the
// stop text, leaves ProjectDatabasePath unchanged and returns what had been committed by then.
MigrationResult Migration::run() {
    // Each project train is normalized against its own record, passed to the calculation;
    // the program moves to the TO database only once the run has completed.
    MigrationResult r;
    firstFailure_.clear();
    const QString previousDb = p_.ProjectDatabasePath;
    const bool savedIgnore = p_.IgnoreCalcErrors;

    // Checked before any connection is opened. The result carries only the failure text.
    if (SameDatabaseFile(from_.path, to_.path)) {
        // Replacing a project train of the file being read would delete the readings to copy.
        r.failure = SameDatabasesText;
        p_.prompts.message(SameDatabasesText, Buttons::OK, Icon::None, Title);
        return r;
    }
    progress_.setStatus(1, "Migrating " + QString::number(from_.projects) + " projects with " +
                               QString::number(from_.readings) + " total data sets.");
    // Set before prepareInsert, which requires it for calculation before writing. The catch path
    // puts the saved value back.
    p_.IgnoreCalcErrors = true;
    qint16 fromProjectRows = 0;
    QString current;
    try {
        fromDb_ = std::make_unique<SqliteConnection>(from_.path, batches.busyTimeoutMs);
        // Each project train's readings are read by the index, and trains that logged
        // together share pages: mapped, such a page is read from the file once.
        fromDb_->exec(QStringLiteral("PRAGMA mmap_size = 2147418112"));
        // TO keeps SQLite's own page cache: each reading is normalized as it is written, so a
        // large cache buys nothing, and one of 128 MB made the run slower.
        toDb_ = std::make_unique<SqliteConnection>(to_.path, batches.busyTimeoutMs);

        fromDataColumns_ = fromDb_->columns(QStringLiteral("Data"));
        // A slot left at -1 is one filled from the record or with bank-3 zeros. Every other slot
        // must find its column in FROM, or the run stops before anything is written.
        readingPos_.assign(ReadingColumnCount, -1);
        for (int i = 0; i < ReadingColumnCount; ++i) {
            const ReadingColumn& col = ReadingColumns[i];
            if (i == ProjectIdSlot || i == TrainSlot) continue;
            if (col.kind == ReadingColumn::Bank3 && !from_.threeBank()) continue;
            // A three-bank FROM has PermBackPress_1 of its own, while a two-bank FROM supplies
            // PermBackPress for it.
            const char* source =
                i == PermBackPress1Slot && from_.threeBank() ? "PermBackPress_1" : col.source;
            for (int k = 0; k < fromDataColumns_.size(); ++k)
                if (fromDataColumns_[k].compare(QLatin1String(source), Qt::CaseInsensitive) == 0)
                    readingPos_[size_t(i)] = k;
            if (readingPos_[size_t(i)] < 0)
                throw DbError(dberr::ColumnNotFound,
                              QStringLiteral("Item cannot be found in the collection corresponding to the "
                                             "requested name or ordinal: Data.") +
                                  QLatin1String(source));
        }
        prepareInsert();

        // All project rows are read before any train is migrated. projectKey is the ProjectID
        // value as FROM stores it, found by name on the first row.
        std::vector<std::pair<DbRow, QVariant>> projects;
        {
            SqliteStatement st(*fromDb_, projectSelect());
            int idCol = -1;
            while (st.step()) {
                if (idCol < 0)
                    for (int k = 0; k < st.columnCount(); ++k)
                        if (st.columnName(k).compare(QLatin1String("ProjectID"), Qt::CaseInsensitive) == 0)
                            idCol = k;
                projects.emplace_back(st.row(), st.value(idCol));
            }
        }
        fromProjectRows = qint16(projects.size());
        // Stays set while trains are migrated. Both finish and the catch path clear it.
        if (!projects.empty()) p_.RecalcAllRunning = true;
        for (const auto& [row, projectKey] : projects) {
            const QVariant train = row.value(QStringLiteral("TrainNumber"));
            current = row.value(QStringLiteral("ProjectID")).toString() + " Train # " + train.toString();
            // A row the project record cannot be read from is refused with the column named: the
            // train stays in FROM and what TO holds of it stays.
            if (const QString why = projectRefusal(row); !why.isEmpty()) {
                r.refused << why;
                r.refusedReadings +=
                    qint32(rowsOf(*fromDb_,
                                  QStringLiteral(
                                      "SELECT COUNT(*) FROM Data WHERE ProjectID IS ? AND TrainNumber IS ?"),
                                  {projectKey, train})
                               .front()
                               .value(0)
                               .toLongLong());
                progress_.setStatus(4, "Refused " + current + "  ");
                continue;
            }
            if (!Migrate2BankProject(row, projectKey)) {
                progress_.setStatus(4, "Bypassed " + current + "  ");
                ++r.bypassed;
                continue;
            }
            progress_.setStatus(2, "Proj #: " + QString::number(r.accepted + 1) + ": " + current + "  ");
            qint32 copied = 0, normalized = 0, sameDate = 0, unreadable = 0, valueRefused = 0;
            QStringList unreadableNamed, valueRefusals;
            copyReadings(projectKey, train, r, copied, normalized, sameDate, unreadable, unreadableNamed,
                         valueRefused, valueRefusals);
            // The commit follows the train's last reading. The counts are added only after it, so
            // a throw during copyReadings leaves this train out of the result.
            train_->commit();
            train_.reset();
            // Only what the commit stored is counted.
            ++r.accepted;
            r.copied += copied;
            r.normalized += normalized;
            // Every copied reading that was not normalized counts as a failure.
            r.failed += copied - normalized;
            r.sameDate += sameDate;
            r.unreadable += unreadable;
            for (const QString& n : unreadableNamed)
                if (r.unreadableDates.size() < MigrationResult::NamedUnreadable) r.unreadableDates << n;
            r.valueRefused += valueRefused;
            for (const QString& n : valueRefusals)
                if (r.valueRefusals.size() < MigrationResult::NamedUnreadable) r.valueRefusals << n;
            if (r.failed > 0 && r.firstFailure.isEmpty()) r.firstFailure = firstFailure_;
            r.copiedWhole << current;
            progress_.setStatus(4, " Calc'd " + QString::number(r.normalized) + " records of " +
                                       QString::number(from_.readings) + " ");
        }
        current.clear();
        // Runs once after every train, so it is inside the try and a database error here also
        // stops the run.
        countOrphans(r);
    } catch (const DbError& e) {
        // The train under way goes back to what TO held before it.
        train_.reset();
        insertReading_.reset();
        fromDb_.reset();
        toDb_.reset();
        p_.IgnoreCalcErrors = savedIgnore;
        p_.RecalcAllRunning = false;
        r.failure =
            e.number() ? "Error " + QString::number(e.number()) + ": " + e.description() : e.description();
        const QString where = current.isEmpty() ? QString() : " while migrating " + current;
        progress_.setStatus(1, "Migration stopped" + where + ".");
        r.stoppedAt = current;
        p_.prompts.message(MigrationStopText(r, to_.path) + " The program stays on " +
                               (previousDb.isEmpty() ? QStringLiteral("no database") : previousDb) + ".",
                           Buttons::OK, Icon::Critical, Title);
        return r;
    }
    // The connections are closed before the program moves to the TO path and finish reopens it.
    insertReading_.reset();
    fromDb_.reset();
    toDb_.reset();
    p_.ProjectDatabasePath = to_.path;
    finish(r, fromProjectRows);
    return r;
}

// A Null ProjectID or TrainNumber never equals a project row's, so such readings are always
// orphans. They are named "no project ID" or train "none".
void Migration::countOrphans(MigrationResult& r) {
    SqliteStatement q(*fromDb_,
                      QStringLiteral("SELECT ProjectID, TrainNumber, count(*) FROM Data d WHERE NOT EXISTS "
                                     "(SELECT 1 FROM ProjectInfo p WHERE p.ProjectID = d.ProjectID AND "
                                     "p.TrainNumber = d.TrainNumber) GROUP BY ProjectID, TrainNumber"));
    while (q.step()) {
        const qint32 n = qint32(q.int64(2));
        r.orphaned += n;
        r.orphanTrains << (q.isNull(0) ? QStringLiteral("no project ID") : q.value(0).toString()) +
                              " train " + (q.isNull(1) ? QStringLiteral("none") : q.value(1).toString()) +
                              ": " + QString::number(n);
    }
}

// Reports the run on the four panels, marks the database current, reopens the TO database as the
// program's one, and reloads CurrentProject from it.
void Migration::finish(MigrationResult& r, qint16 fromProjectRows) {
    // The readings left out or left behind were not bypassed with a project.
    const qint32 bypassedReadings = from_.readings - r.copied - r.sameDate - r.unreadable - r.valueRefused -
                                    r.orphaned - r.refusedReadings;
    p_.RecalcAllRunning = false;
    progress_.setStatus(1, "Updated " + QString::number(r.accepted) +
                               (r.accepted == 1 ? " project" : " projects") + " with total " +
                               QString::number(r.copied) + " records. ");
    progress_.setStatus(2, " and Bypassed " + QString::number(r.bypassed) +
                               (r.bypassed == 1 ? " project" : " projects") + " with " +
                               QString::number(bypassedReadings) + " records.");
    progress_.setStatus(3, "Out of total " + QString::number(fromProjectRows) + " projects with " +
                               QString::number(from_.readings) + " total records.");
    progress_.setStatus(
        4, " Calculated " + QString::number(r.normalized) + " records of " + QString::number(from_.readings) +
               " " + (r.failed > 0 ? QString::number(r.failed) + " could not be calculated. " : QString()));
    p_.DbIsOlder = false;
    r.completed = true;

    // The TO database is opened again as the program's database, so the version labels below show
    // what it holds.
    p_.DbValid = UpgradeOpenDatabase(p_);
    p_.mainLabels.setDatabase("Database: " + p_.ProjectDatabasePath);
    p_.mainLabels.setDBVersion("DB Version: " + QString::number(p_.DbVersionMajor) + "." +
                               QString::number(p_.DbVersionMinor) + "." +
                               QString::number(p_.DbVersionRevision));

    // The current project is looked up again in the TO database. When it is missing there or
    // cannot be read, it is marked not loaded and the status says NOT FOUND.
    const QString id = p_.CurrentProject.ProjectID;
    const qint16 train = p_.CurrentProject.TrainNumber;
    try {
        Database db = Database::open(p_.ProjectDatabasePath);
        const DbRows rows = db.select(
            QStringLiteral("SELECT * FROM ProjectInfo WHERE ProjectID = ? AND TrainNumber = ?"), {id, train});
        if (rows.isEmpty()) {
            p_.CurrentProjectLoaded = false;
            p_.status.setText(1, "NOT FOUND: " + id + " Train: " + QString::number(train));
        } else {
            LoadProjectSettings(p_, rows.first());
            p_.CurrentProjectLoaded = true;
            p_.status.setText(1, "Current Project: " + id + " Train: " + QString::number(train));
        }
    } catch (const DbError& e) {
        p_.CurrentProjectLoaded = false;
        p_.status.setText(1, "NOT FOUND: " + id + " Train: " + QString::number(train));
        p_.prompts.message("Error " + QString::number(e.number()) + ": " + e.description(), Buttons::OK,
                           Icon::Critical, Title);
    }
}

} // namespace hv
