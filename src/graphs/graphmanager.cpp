/*
 * Reads and writes the project database for the graph manager: the project and train list, the
 * recorded period of a train, the series list, saved graph names, events, units and bank counts,
 * and saved graphs in UserGraphs. Each function opens its own Database on p.ProjectDatabasePath,
 * so none shares state with another. The first and last instants of readings are found through the
 * date index with text ranges (dayRange, trainExtreme), and each stored text is then read by
 * ReadingDateKey, so the instant decides and not the spelling. The date boxes' texts are checked
 * and widened here too (ParseBoxDate, DrawnEnd, PeriodRefusal), and SpecFluxWarningDue decides
 * whether to warn.
 */
#include "graphs/graphmanager.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/mlstring.h"
#include "core/program.h"
#include "core/refusal.h"
#include "core/typedinput.h"
#include "core/units.h"
#include "graphs/chartmodel.h"
#include "normalization/intake.h"
#include "platform/database.h"

namespace hv {

// The items come in ProjectInfo ID order, and a Null train is kept as 0; `select` receives the
// index of the current project and train, or -1 when it is not listed.
std::vector<ProjectTrainKey> LoadProjectItems(Program& p, int& select) {
    Database db = Database::open(p.ProjectDatabasePath);
    std::vector<ProjectTrainKey> items;
    for (const DbRow& r : db.select("SELECT ProjectID, TrainNumber FROM ProjectInfo ORDER BY ID"))
        items.push_back(
            {r.toText("ProjectID"), r.isNull("TrainNumber") ? qint16(0) : r.toInt16("TrainNumber")});
    // A current train of 0 is looked up as train 1, the same way GraphedTrain maps an item, so a
    // project stored without a train number is still found.
    const qint16 train = p.CurrentProject.TrainNumber == 0 ? qint16(1) : p.CurrentProject.TrainNumber;
    select = ProjectItemIndex(items, p.CurrentProject.ProjectID, train);
    return items;
}

ProjectTrainKey GraphedTrain(const ProjectTrainKey& item) {
    return {item.projectId, item.train == 0 ? qint16(1) : item.train};
}

// Both sides go through GraphedTrain, and the project is compared without case; with duplicates
// the first item wins.
int ProjectItemIndex(const std::vector<ProjectTrainKey>& items, const QString& project, qint16 train) {
    for (size_t i = 0; i < items.size(); ++i) {
        const ProjectTrainKey k = GraphedTrain(items[i]);
        if (k.train == train && k.projectId.compare(project, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

QString ProjectTitle(const QString& project, qint16 train) {
    // Train 1 is titled by the project alone; for example ("P", 3) gives "P Train: 3".
    return train == 1 ? project : project + " Train: " + QString::number(train);
}

std::optional<qint16> ReadNumTrains(Program& p, const QString& project) {
    Database db = Database::open(p.ProjectDatabasePath);
    const DbRows rows =
        db.select("SELECT NumTrains FROM ProjectInfo WHERE ProjectID = ? ORDER BY ID", {project});
    // No row for the project gives nullopt, while a Null NumTrains gives 0; with several rows, the
    // lowest ID decides.
    if (rows.isEmpty()) return std::nullopt;
    return rows.first().isNull("NumTrains") ? qint16(0) : rows.first().toInt16("NumTrains");
}

namespace {

// The text range of the spellings of a day's dates: the day alone sorts first, "yyyy-mm-ddU"
// after the same day with a time, whether " " or "T" stands before it.
QVariantList dayRange(const QDate& d) {
    // For a day spelled yyyy-mm-dd, the range is [yyyy-mm-dd, yyyy-mm-ddU). The upper bound is
    // exclusive, and a blank and a "T" both sort below "U".
    const QString day = QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
    return {day, day + 'U'};
}

// The first or last instant the train's dates name, found through the date index. A date
// with blanks before it sorts below "0": those few are read each. The others begin with the
// year, and the first (last) year holds the first (last) instant; within it each separator's
// dates sort by their day, and every spelling of a day lies from the day alone to "<day>U" (a
// blank and a "T" come before "U"). A date the rule cannot read, met on the way, is named:
// whether it is the first or the last cannot be told.
std::optional<qint64> trainExtreme(Database& db, const QString& project, qint16 train, bool first) {
    std::optional<qint64> best;
    // With no best yet, any key wins; `first` looks for the smaller key, and otherwise the larger.
    const auto better = [first](qint64 k, const std::optional<qint64>& than) {
        return !than || (first ? k < *than : k > *than);
    };
    const auto named = [&](const QString& text) {
        return DbError(dberr::TypeMismatch, StoredDateRefusal(project, train, text).text);
    };
    const QVariantList key{project, int(train)};
    const QString of =
        QStringLiteral("SELECT TheDate FROM Data WHERE ProjectID = ? AND TrainNumber = ? AND ");
    // A text below '0' is not placed by its index position, so each one is read and compared by
    // its key.
    for (const DbRow& r : db.select(of + "TheDate < '0'", key)) {
        const QString text = r.value("TheDate").toString();
        const std::optional<qint64> k = ReadingDateKey(text);
        if (!k) throw named(text);
        if (better(*k, best)) best = k;
    }
    // The first (last) text in [from, to), by the index.
    const auto edge = [&](const QString& from, const QString& to) -> std::optional<QString> {
        const DbRows r = db.select(of + "TheDate >= ? AND TheDate < ? ORDER BY TheDate " +
                                       (first ? "ASC" : "DESC") + " LIMIT 1",
                                   key + QVariantList{from, to});
        if (r.isEmpty()) return std::nullopt;
        return r.first().toText("TheDate");
    };
    // [ "0", ":" ) takes every text that begins with a digit, because ':' follows '9'. The first
    // (or last) of these gives the extreme year.
    const std::optional<QString> outer = edge(QStringLiteral("0"), QStringLiteral(":"));
    if (!outer) return best;
    const QString year = outer->left(4);
    bool inYear = false;
    for (const QChar separator : {QLatin1Char('-'), QLatin1Char('/')}) {
        // The separator's next character closes the range: [yyyy-, yyyy.) and [yyyy/, yyyy0) hold
        // that year's dates with each separator.
        const std::optional<QString> text = edge(year + separator, year + QChar(separator.unicode() + 1));
        if (!text) continue;
        inYear = true;
        // Times and blanks may make a day's spellings sort out of instant order. So every row of
        // the edge day is read, and the best key among them is kept.
        const QString day = text->left(10);
        std::optional<qint64> ofDay;
        // When the day alone does not read as a date, no row is read, ofDay stays empty, and the
        // edge text is named below.
        if (ReadingDateKey(day))
            for (const DbRow& r :
                 db.select(of + "TheDate >= ? AND TheDate < ?", key + QVariantList{day, day + 'U'}))
                if (const std::optional<qint64> k = ReadingDateKey(r.toText("TheDate"));
                    k && better(*k, ofDay))
                    ofDay = k;
        // The index edge held rows but none read as an instant, and a wrong first or last cannot
        // be ruled out, so the read stops here.
        if (!ofDay) throw named(*text);
        if (better(*ofDay, best)) best = ofDay;
    }
    // The year came from a text that begins with a digit but uses neither separator, so it cannot
    // be placed.
    if (!inYear) throw named(*outer);
    return best;
}

} // namespace

std::optional<QDateTime> OldestReading(Program& p, const QString& project) {
    Database db = Database::open(p.ProjectDatabasePath);
    // The first instant of each train that holds readings, trains and days found through the
    // date index: ordering the whole project's readings by their text would read every one.
    std::optional<QDateTime> oldest;
    // The walk starts below every integer train and then steps to the next stored train one query
    // at a time (LIMIT 1). The correlated MIN gives that train's lowest date text.
    QVariant after = std::numeric_limits<qint64>::min(); // the train before, as stored
    for (;;) {
        const DbRows next = db.select("SELECT TrainNumber, (SELECT MIN(TheDate) FROM Data AS d WHERE "
                                      "d.ProjectID = Data.ProjectID AND d.TrainNumber = Data.TrainNumber) "
                                      "AS first FROM Data WHERE ProjectID = ? AND TrainNumber > ? "
                                      "ORDER BY TrainNumber LIMIT 1",
                                      {project, after});
        if (next.isEmpty()) break;
        const DbRow& r = next.first();
        after = r.value("TrainNumber");
        // A train whose dates are all Null has no MIN, and it is skipped.
        if (r.isNull("first")) continue;
        // When schema::Check yields nothing for the stored train value, the train's first instant
        // is searched through trainExtreme. Otherwise only the MIN text is read.
        const std::optional<qint64> ofTrain = !schema::Check(schema::DataColumn("TrainNumber"), after, {})
                                                  ? trainExtreme(db, project, qint16(after.toDouble()), true)
                                                  : ReadingDateKey(r.toText("first"));
        // A key that names no instant leaves `first` invalid, so that train does not count toward
        // the oldest.
        const QDateTime first = ofTrain ? DateTimeOfKey(*ofTrain) : QDateTime();
        if (first.isValid() && (!oldest || first < *oldest)) oldest = first;
    }
    return oldest;
}

RecordedPeriod GetStartDate(Program& p, const QString& project, qint16 train) {
    Database db = Database::open(p.ProjectDatabasePath);
    RecordedPeriod out;
    // The period runs from the first instant to the day after the last, capped at
    // LastStoredInstant. A train without readings gets the seven days up to now instead.
    if (const std::optional<qint64> first = trainExtreme(db, project, train, true)) {
        out.start = DateTimeOfKey(*first);
        out.end = std::min(DateTimeOfKey(trainExtreme(db, project, train, false).value_or(*first)).addDays(1),
                           LastStoredInstant());
    } else {
        const QDateTime now = p.system.now();
        out.start = now.addDays(-7);
        out.end = now;
    }
    return out;
}

std::optional<SeriesList> LoadSeriesList(Program& p, const QString& graphProject) {
    Database db = Database::open(p.ProjectDatabasePath);
    const DbRows sensors = db.select("SELECT Description, ColumnHeader, \"Order\" FROM GraphSensors "
                                     "WHERE (ProjectID = ? OR ProjectID = 'ALL') ORDER BY \"Order\", ID",
                                     {graphProject});
    // The captions are the graphed project's own, whichever project is current.
    const DbRows user = db.select("SELECT * FROM UserDefined WHERE ProjectID = ?", {graphProject});
    // Sensors are those of the project and of 'ALL', ordered by "Order" and then ID; none gives
    // nullopt.
    if (sensors.isEmpty()) return std::nullopt;
    SeriesList out;
    for (const DbRow& r : sensors) {
        const QString column = r.isNull("ColumnHeader") ? QString() : r.toText("ColumnHeader");
        QString desc = r.isNull("Description") ? QString() : r.toText("Description");
        if (!user.isEmpty()) {
            // The first UserDefined row replaces a description when its column matches a user
            // measurement (case aside) and holds a non-Null caption there; a later match
            // overwrites an earlier one.
            for (const schema::UserMeasurement& m : schema::UserMeasurements)
                if (column.compare(m.column, Qt::CaseInsensitive) == 0 && !user.first().isNull(m.column))
                    desc = user.first().toText(m.column);
        }
        out.descriptions << desc;
        out.columns << column;
    }
    return out;
}

QStringList LoadMyGraphNames(Program& p, const QString& project, qint16 train) {
    Database db = Database::open(p.ProjectDatabasePath);
    QStringList names;
    for (const DbRow& r :
         db.select("SELECT GraphName FROM UserGraphs WHERE ProjectID = ? AND TrainNumber = ? ORDER BY ID",
                   {project, int(train)}))
        names << (r.isNull("GraphName") ? QString() : r.toText("GraphName"));
    return names;
}

QStringList EventList(Program& p, std::vector<GraphEvent> events) {
    // Being static, the captions are fetched by GetMlString once, on the first call, and kept for
    // the rest of the program.
    static const QString builtIn[] = {
        GetMlString(580, "System Cleaning"), GetMlString(613, "Instrument Calibration / Replacement"),
        GetMlString(582, "Pretreatment Event Occurred"), GetMlString(583, "Long Shutdown"),
        GetMlString(584, "Membrane Replacement")};
    QStringList out;
    if (events.empty()) return out;
    // An event is listed under a type the Events table holds.
    Database db = Database::open(p.ProjectDatabasePath);
    QHash<int, QString> types;
    for (const DbRow& r : db.select("SELECT EventID, EventType FROM Events WHERE EventID IS NOT NULL"))
        types.insert(r.value("EventID").toInt(), r.isNull("EventType") ? QString() : r.toText("EventType"));
    // Events are sorted newest first, and the stable sort keeps the order of events with the same
    // date. The list is a copy, so the caller's order is untouched.
    std::stable_sort(events.begin(), events.end(),
                     [](const GraphEvent& a, const GraphEvent& b) { return a.dateKey > b.dateKey; });
    for (const GraphEvent& e : events) {
        if (out.size() == 25) break;
        const auto type = types.constFind(e.eventId);
        // An event whose ID the Events table does not hold is left out and takes no place among
        // the 25.
        if (type == types.constEnd()) continue;
        // IDs 1 to 5 get the built-in captions; any other ID gets the table's EventType.
        const QString label = e.eventId >= 1 && e.eventId <= 5 ? builtIn[e.eventId - 1] : *type;
        out << ShortDateTimeText(DateTimeOfKey(e.dateKey)) + " - " + label;
    }
    return out;
}

QStringList LoadEventList(Program& p, const QString& project, qint16 train, const QDateTime& start,
                          const QDateTime& end) {
    // Both ends become keys, and the end is first capped at LastStoredInstant, so a later end
    // still yields a key.
    const qint64 from = DateKeyOf(start), to = DateKeyOf(std::min(end, LastStoredInstant()));
    std::vector<GraphEvent> events;
    {
        Database db = Database::open(p.ProjectDatabasePath);
        // The text range runs from the first spelling of the start day to past every spelling of
        // the end day, so the index bounds the rows. The keys then keep only instants from `from`
        // to `to`, both included.
        for (const DbRow& r :
             db.select("SELECT TheDate, EventID FROM Data WHERE ProjectID = ? AND TrainNumber = ? "
                       "AND EventID > 0 AND TheDate >= ? AND TheDate < ?",
                       {project, int(train), dayRange(start.date()).at(0),
                        dayRange(std::min(end, LastStoredInstant()).date()).at(1)})) {
            const std::optional<qint64> k =
                ReadingDateKey(r.isNull("TheDate") ? QString() : r.toText("TheDate"));
            // Rows are skipped when their text is unreadable, when the instant is outside the
            // period, or when the key names no instant (NaN serial).
            if (!k || *k < from || *k > to || std::isnan(DateSerialOfKey(*k))) continue;
            events.push_back({*k, DateSerialOfKey(*k), 0, r.value("EventID").toInt()});
        }
    }
    return EventList(p, std::move(events));
}

GraphUnits CurrentUnits(const Program& p) {
    const ProjectInfoRecord& c = p.CurrentProject;
    return {c.unitFlow, c.unitPress, c.unitFlux, c.unitTemp};
}

GraphUnits ReadGraphUnits(Program& p, const QString& project, qint16 train) {
    Database db = Database::open(p.ProjectDatabasePath);
    // The row of the requested train is taken first, with a Null train counted as 0; otherwise the
    // project's first row by ID. No row at all falls back to the current project's units.
    const DbRows rows = db.select("SELECT unitFlow, unitPress, unitFlux, unitTemp FROM ProjectInfo WHERE "
                                  "ProjectID = ? ORDER BY (COALESCE(TrainNumber, 0) = ?) DESC, ID LIMIT 1",
                                  {project, int(train)});
    if (rows.isEmpty()) return CurrentUnits(p);
    const DbRow& r = rows.first();
    // A Null unit column reads as 0.
    auto unit = [&r](const char* col) { return r.isNull(col) ? qint16(0) : r.toInt16(col); };
    return {unit("unitFlow"), unit("unitPress"), unit("unitFlux"), unit("unitTemp")};
}

qint16 ReadGraphNumBanks(Program& p, const QString& project, qint16 train) {
    Database db = Database::open(p.ProjectDatabasePath);
    const DbRows rows = db.select("SELECT NumBanks FROM ProjectInfo WHERE ProjectID = ? ORDER BY "
                                  "(COALESCE(TrainNumber, 0) = ?) DESC, ID LIMIT 1",
                                  {project, int(train)});
    // A missing row or a Null NumBanks falls back to the current project's bank count.
    if (rows.isEmpty() || rows.first().isNull("NumBanks")) return p.CurrentProject.NumBanks;
    return rows.first().toInt16("NumBanks");
}

QString InformationLine(const Program& p, const GraphUnits& units, const QDate& today) {
    QString path = p.ProjectDatabasePath;
    // The file name follows the last '\\' or '/'; a path with neither is used whole.
    const int cut = int(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')));
    const QString dbName = cut >= 0 ? path.mid(cut + 1) : path;
    return ShortDateText(today) + ",  Units: " + GetUnitName(3, units.flow) + ", " +
           GetUnitName(1, units.press) + ", " + GetUnitName(4, units.flux) + ", " +
           GetUnitName(2, units.temp) + ", Hevrin v: " + ProgramVersionText + ", DB v: " +
           QString("%1.%2.%3").arg(p.DbVersionMajor).arg(p.DbVersionMinor).arg(p.DbVersionRevision) +
           ", DB Name: " + dbName;
}

QString FormatBoxDate(const QDateTime& dt, bool withTime) {
    if (!dt.isValid()) return QString();
    // An invalid date shows as an empty box. Midnight without `withTime` shows the date alone.
    return dt.time() == QTime(0, 0) && !withTime ? ShortDateText(dt.date()) : ShortDateTimeText(dt);
}

QDateTime ParseBoxDate(const QString& text) {
    return ParseEntryDate(text).value_or(QDateTime());
}

bool EndTextHoldsTime(const QString& text) {
    // The one date reader decides: a date alone still reads with a time after it, a text
    // that holds one already does not.
    return ParseEntryDate(text).has_value() &&
           !ParseEntryDate(text.simplified() + QStringLiteral(" 1:02:03"));
}

QDateTime DrawnEnd(const QString& endText) {
    const QDateTime end = ParseBoxDate(endText);
    if (!end.isValid()) return end;
    // An end without a typed time is moved to the next midnight so that its whole day draws, then
    // capped at LastStoredInstant; an unreadable end is returned invalid.
    return std::min(EndTextHoldsTime(endText) ? end : end.addDays(1), LastStoredInstant());
}

std::optional<QString> PeriodRefusal(const QString& startText, const QString& endText) {
    // Neither box is ever read as some other date in place of what was typed.
    const QDateTime start = ParseBoxDate(startText);
    if (!start.isValid()) return "The start date \"" + startText + "\" is not a valid date.";
    const QDateTime end = ParseBoxDate(endText);
    if (!end.isValid()) return "The end date \"" + endText + "\" is not a valid date.";
    // An end day without a time is drawn whole, so a start later on that same day still draws.
    const bool endDayWhole = end.time() == QTime(0, 0);
    if (endDayWhole ? start.date() > end.date() : start > end)
        return "The end date \"" + endText + "\" is before the start date \"" + startText + "\".";
    return std::nullopt;
}

namespace {

QVariant nullableDate(const QDateTime& d) {
    // An invalid date is stored as Null rather than as text.
    return d.isValid() ? QVariant(dbDateText(d)) : QVariant();
}

// Texts are stored as text, an empty one as '' and never as Null.
QString text(const QString& s) {
    return s.isNull() ? QString("") : s;
}

// The ID of a new saved graph: above every ID the table holds and, where the table counts its
// IDs itself, above every one it has handed out. Taken before a row is replaced, so that the
// new row never takes back the ID of the row it replaces, even in databases whose table was
// made without counting its IDs.
qint64 nextUserGraphId(Database& db) {
    // COALESCE gives 0 for an empty table, so the first ID is 1. sqlite_sequence exists only once
    // some table counts its IDs itself.
    qint64 used = db.scalar("SELECT COALESCE(MAX(ID), 0) FROM UserGraphs").toLongLong();
    if (db.hasTable("sqlite_sequence"))
        used = std::max(used, db.scalar("SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = "
                                        "'UserGraphs' COLLATE NOCASE")
                                  .toLongLong());
    return used + 1;
}

void insertUserGraph(Database& db, const UserGraphRow& row, qint64 id) {
    const GraphStyle& s = row.Style;
    QVariant end = nullableDate(row.EndDate);
    // An end typed as midnight gets 'T' in place of the character after the day. SavedEndHoldsTime
    // can then tell it from an end stored without a time.
    if (row.EndTimeTyped && row.EndDate.isValid() && row.EndDate.time() == QTime(0, 0))
        end = end.toString().replace(10, 1, QLatin1Char('T'));
    QVariantList v{
        id, text(row.ProjectID), int(row.TrainNumber), text(row.GraphName), nullableDate(row.StartDate), end};
    // Four name slots are always written, and slots at or past SensorCount are stored as "". The
    // values must keep the order of the column list below, because each '?' is matched by
    // position.
    for (int k = 0; k < 4; ++k)
        v << (k < row.SensorCount ? text(row.SeriesNames.value(k)) : QString(""));
    v << int(row.SensorCount) << row.Target << s.YMax << s.Y2Max << s.YMin << s.Y2Min;
    for (int k = 0; k < 4; ++k)
        v << int(s.LineStyle[k]);
    for (int k = 0; k < 4; ++k)
        v << s.LineColor[k];
    for (int k = 0; k < 4; ++k)
        v << int(s.SymbolStyle[k]);
    for (int k = 0; k < 4; ++k)
        v << s.SymbolColor[k];
    // The header is stored cut to its first 50 characters.
    v << int(s.LineThickness) << int(s.SymbolThickness) << text(s.Header.left(50));
    QStringList marks;
    for (int i = 0; i < v.size(); ++i)
        marks << "?";
    db.exec(
        "INSERT INTO UserGraphs (ID, ProjectID, TrainNumber, GraphName, StartDate, EndDate, S1Name, S2Name, "
        "S3Name, S4Name, SensorCount, Target, YMax, Y2Max, YMin, Y2Min, S1LineStyle, S2LineStyle, "
        "S3LineStyle, S4LineStyle, S1LineColor, S2LineColor, S3LineColor, S4LineColor, S1SymbolStyle, "
        "S2SymbolStyle, S3SymbolStyle, S4SymbolStyle, S1SymbolColor, S2SymbolColor, S3SymbolColor, "
        "S4SymbolColor, LineSize, SymbolSize, Header) VALUES (" +
            marks.join(", ") + ")",
        v);
}

} // namespace

bool SavedEndHoldsTime(const QString& storedText) {
    const std::optional<qint64> key = ReadingDateKey(storedText.trimmed());
    // Either the time part of the key (its last six digits, hhmmss) is not zero, or 'T' stands
    // right after the day. For example, a key ending 120000 gives 120000 % 1000000 != 0, so true.
    return key && (*key % 1000000 != 0 || storedText.trimmed().indexOf(QLatin1Char('T')) == 10);
}

void SaveUserGraph(Program& p, const UserGraphRow& row, bool overwrite) {
    Database db = Database::open(p.ProjectDatabasePath);
    Transaction tx(db);
    // The ID is taken before the delete, so a replacing row never reuses the ID of the row it
    // replaces.
    const qint64 id = nextUserGraphId(db);
    // Overwriting deletes only the lowest-ID row with that project, train and name. Without
    // `overwrite`, a second row with the same name is added.
    if (overwrite)
        db.exec("DELETE FROM UserGraphs WHERE ID = (SELECT ID FROM UserGraphs WHERE ProjectID = ? AND "
                "TrainNumber = ? AND GraphName = ? ORDER BY ID LIMIT 1)",
                {row.ProjectID, int(row.TrainNumber), row.GraphName});
    insertUserGraph(db, row, id);
    tx.commit();
}

void SaveLastGraph(Program& p, const UserGraphRow& row) {
    Database db = Database::open(p.ProjectDatabasePath);
    Transaction tx(db); // the old row goes only when the new one is written
    const qint64 id = nextUserGraphId(db);
    // Every "Last Graph" row of the project and train goes, and the one written below takes their
    // place.
    db.exec("DELETE FROM UserGraphs WHERE ProjectID = ? AND TrainNumber = ? AND GraphName = 'Last Graph'",
            {row.ProjectID, int(row.TrainNumber)});
    UserGraphRow last = row;
    last.GraphName = "Last Graph";
    insertUserGraph(db, last, id);
    tx.commit();
}

bool SpecFluxWarningDue(const Program& p, const SpecFluxInput& in, const ChartModel& chart) {
    // The warning is due at most while p.SpecFluxWarningShown is false, and only for database
    // version 1.3.20.
    if (p.SpecFluxWarningShown || p.DbVersionMajor != 1 || p.DbVersionMinor != 3 || p.DbVersionRevision != 20)
        return false;
    auto ticked = [&](int i) {
        return i >= 0 && i < int(in.enableTicked.size()) && in.enableTicked[size_t(i)];
    };
    int found = -1;
    for (int k = 0; k < 4 && found < 0; ++k)
        if ((k == 0 || ticked(k - 1)) && in.comboTexts.value(k).contains("Specific Flux")) found = k;
    if (found < 0) return false;
    int group = 1, series = found + 1;
    // When box 1 is found but enableTicked[1] is clear, the series is read as series 1 of chart
    // group 2. Otherwise box k is series k + 1 of group 1.
    if (found == 1 && !ticked(1)) group = 2, series = 1;
    const ChartGroup& g = chart.group(group);
    double sum = 0;
    if (series <= g.seriesCount())
        for (double y : g.series(series).y) {
            if (!std::isnan(y)) sum += y;
            // NaN points are skipped, and the first point that brings the running sum above 0
            // means the series was drawn, so no warning is due.
            if (sum > 0) return false;
        }
    const QString text = in.comboTexts.value(found);
    // Digits from the sixth character on form a number; for example, "12" there with numBanks 2
    // means no warning.
    if (text.size() > 5 && text[5].isDigit()) {
        int n = 0;
        for (int i = 5; i < text.size() && text[i].isDigit(); ++i)
            n = n * 10 + text[i].digitValue();
        if (n > in.numBanks) return false;
    }
    return true;
}

} // namespace hv
