/*
 * Gives a cursor over one table's rows, in the manner of a recordset. RecordSet keeps only each
 * row's ID and its kept columns in memory, reads the full row when it becomes current, and buffers
 * edits in changes_. update() checks those edits against the rulebook and, for Data, against the
 * reading key; it then runs beforeUpdate and writes them as one INSERT or UPDATE before rereading
 * the row. Free functions beside it list project trains, propose event IDs, create UserDefined
 * rows, delete rows by ID in batches and refuse a reading at a date its train already holds.
 * Others choose the reading to skip to, let bank 1 follow a system-flow edit and build the
 * RecordSets for a train's readings, its project row and a project's UserDefined row.
 */
#include "maintenance/recordeditor.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/refusal.h"
#include "core/typedinput.h"
#include "normalization/bankone.h"
#include "normalization/intake.h"
#include "platform/sqlite.h"

namespace hv {

namespace {

// Thrown by every move, read or write that finds no row at the requested position.
DbError noCurrentRecord() {
    return DbError(dberr::NoCurrentRecord,
                   "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
                   "requires a current record.");
}

// The declared type is matched by substring after upper-casing. "INTEGER", "BIGINT", "DOUBLE
// PRECISION", "NUMERIC" and "DECIMAL(10,2)" all count as numeric; "TEXT" and an empty declared
// type do not.
bool numericType(const QString& declared) {
    const QString t = declared.toUpper();
    return t.contains("INT") || t.contains("REAL") || t.contains("NUM") || t.contains("DOUB") ||
           t.contains("FLOA") || t.contains("DEC");
}

} // namespace

RecordSet::RecordSet(Database& db, QString table, QStringList wanted, QString where, QVariantList params,
                     QString orderBy, QStringList kept, OrderKey orderKey)
    : db_(db), table_(std::move(table)), wanted_(std::move(wanted)), where_(std::move(where)),
      params_(std::move(params)), orderBy_(std::move(orderBy)), orderKey_(std::move(orderKey)) {
    // Only the table's real columns are read, in the order asked for; the ID is the key.
    QHash<QString, QString> declared;
    // Maps each lower-cased name to the table's own spelling, so wanted names match in any case.
    QHash<QString, QString> spelled;
    for (const DbRow& r : db_.select("SELECT name, type FROM pragma_table_info(?)", {table_})) {
        spelled.insert(r.value(0).toString().toLower(), r.value(0).toString());
        declared.insert(r.value(0).toString().toLower(), r.value(1).toString());
    }
    if (spelled.isEmpty()) db_.columns(table_); // raises the missing table's error
    for (const QString& w : wanted_) {
        const QString key = w.toLower();
        // Wanted names the table lacks, and repeats that differ only in case, are dropped
        // silently. For example, {"TheDate","thedate","Bogus"} yields the single column TheDate.
        if (!spelled.contains(key) || byLower_.contains(key)) continue;
        byLower_.insert(key, int(columns_.size()));
        numeric_.insert(key, numericType(declared.value(key)));
        columns_ << spelled.value(key);
    }
    // The ID is always read, even when not asked for; it is then appended last and treated as
    // numeric.
    if (!byLower_.contains("id")) {
        byLower_.insert("id", int(columns_.size()));
        numeric_.insert("id", true);
        columns_ << spelled.value("id", "ID");
    }
    idCol_ = byLower_.value("id");
    // Kept columns are held in memory for every row. The ID is left out because it is always
    // position 0 of each key, and unknown names are ignored.
    for (const QString& k : kept) {
        const int c = byLower_.value(k.toLower(), -1);
        if (c >= 0 && c != idCol_ && !keptCols_.contains(c)) keptCols_ << c;
    }
    requery();
}

QString RecordSet::selectList(const QList<int>& cols) const {
    QStringList quoted;
    for (int c : cols)
        quoted << quoteIdent(columns_[c]);
    return quoted.join(',');
}

void RecordSet::requery() {
    // Only the keys (and the kept columns) of every row stay in memory; a row's other
    // values are read when it becomes current, so years of readings open at once.
    QString sql = "SELECT " + selectList(QList<int>{idCol_} + keptCols_) + " FROM " + quoteIdent(table_);
    if (!where_.isEmpty()) sql += " WHERE " + where_;
    if (!orderBy_.isEmpty()) sql += " ORDER BY " + orderBy_;
    std::vector<QVariantList> keys;
    db_.forEach(sql, params_, [&keys](const DbRow& r) { keys.push_back(r.values()); });
    // With an orderKey_, a stable sort on the computed key replaces the SQL order. Rows with equal
    // keys keep the order the SQL ORDER BY gave them.
    if (orderKey_) {
        std::vector<std::pair<qint64, size_t>> order(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = {orderKey_(keys[i]), i};
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QVariantList> sorted;
        sorted.reserve(keys.size());
        for (const auto& [key, i] : order)
            sorted.push_back(std::move(keys[i]));
        keys.swap(sorted);
    }
    keys_ = std::move(keys);
    // A requery discards a pending add and every buffered edit, and starts again at row 0.
    adding_ = false;
    changes_.clear();
    pos_ = 0;
    moved();
}

bool RecordSet::hasColumn(const QString& name) const {
    return byLower_.contains(name.toLower());
}
bool RecordSet::isNumeric(const QString& name) const {
    return numeric_.value(name.toLower(), false);
}

int RecordSet::col(const QString& name) const {
    const int i = byLower_.value(name.toLower(), -1);
    if (i < 0)
        throw DbError(
            dberr::ColumnNotFound,
            "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return i;
}

// Returns -2 when the set is empty or the position is before the first row, and -3 when it is past
// the last row. Otherwise it returns the 1-based position, so pos_ 0 gives 1.
int RecordSet::absolutePosition() const {
    if (keys_.empty() || pos_ < 0) return -2;
    if (pos_ >= recordCount()) return -3;
    return pos_ + 1;
}

// The row being added has no stored row yet, so it gets one null per column instead of a read.
// onMoveComplete fires on every move, including one that lands on no row.
void RecordSet::moved() {
    current_.clear();
    if (hasCurrent()) {
        if (adding_ && pos_ == recordCount() - 1) {
            for (int i = 0; i < columns_.size(); ++i)
                current_ << QVariant();
        } else {
            current_ = readRow(keys_[size_t(pos_)].at(0));
        }
    }
    if (onMoveComplete) onMoveComplete();
}

void RecordSet::moveFirst() {
    if (keys_.empty()) throw noCurrentRecord();
    pos_ = 0;
    moved();
}

void RecordSet::moveLast() {
    if (keys_.empty()) throw noCurrentRecord();
    pos_ = recordCount() - 1;
    moved();
}

void RecordSet::moveNext() {
    if (eof()) throw noCurrentRecord();
    ++pos_;
    moved();
}

void RecordSet::movePrevious() {
    if (bof()) throw noCurrentRecord();
    --pos_;
    moved();
}

// Only 0 to recordCount()-1 are accepted; the position is never clamped.
void RecordSet::moveTo(int row) {
    if (row < 0 || row >= recordCount()) throw noCurrentRecord();
    pos_ = row;
    moved();
}

// Also refuses when current_ does not hold one value per column, for example after cancelUpdate
// has cleared it.
void RecordSet::requireCurrent() const {
    if (!hasCurrent() || current_.size() != columns_.size()) throw noCurrentRecord();
}

// A buffered change takes precedence over the value read from the table, so this returns what
// update() would write.
QVariant RecordSet::value(const QString& column) const {
    requireCurrent();
    const int c = col(column);
    if (changes_.contains(c)) return changes_.value(c);
    return current_.at(c);
}

// The ID and the kept columns come from memory without a query, and the current row's other
// columns come through value(), pending changes included. Any other row is read from the table
// again on every call.
QVariant RecordSet::valueAt(int row, const QString& column) const {
    if (row < 0 || row >= recordCount()) throw noCurrentRecord();
    const int c = col(column);
    const QVariantList& key = keys_[size_t(row)];
    if (c == idCol_) return key.at(0);
    const int k = keptCols_.indexOf(c);
    if (k >= 0) return key.at(k + 1);
    if (row == pos_) return value(column);
    return const_cast<RecordSet*>(this)->readRow(key.at(0)).at(c);
}

// Null gives empty text. Doubles use up to 15 significant digits with no group separator, so
// 1234.5 gives "1234.5" and 0.30000000000000004 gives "0.3".
QString RecordSet::textOf(const QVariant& v) {
    if (conv::isNull(v)) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // No group separators: the text goes back into the record as typed.
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v.toDouble(), 'g', 15);
    }
    default:
        return v.toString();
    }
}

// Stored lower-cased, so textFor and valueFromText look date columns up without regard to case.
void RecordSet::setDateColumns(const QStringList& names) {
    dateColumns_.clear();
    for (const QString& n : names)
        dateColumns_ << n.toLower();
}

// A date the stored form cannot be parsed from falls through and is shown as its raw text.
QString RecordSet::textFor(const QString& column) const {
    const QVariant v = value(column);
    if (dateColumns_.contains(column.toLower()) && !conv::isNull(v)) {
        // A stored date is shown in the computer's own short form, as it is typed back.
        const QDateTime dt = parseDbDate(v.toString());
        if (dt.isValid()) return ShortDateTimeText(dt);
    }
    return textOf(v);
}

// In a date column, empty text gives null, unreadable text throws TypeMismatch and anything else
// is stored as dbDateText. A column that is not numeric keeps the text untrimmed. A number without
// a decimal point or an exponent becomes an integer, so "42" gives 42 as qint64, while "42.0" and
// "4e2" stay doubles.
QVariant RecordSet::valueFromText(const QString& column, const QString& text) const {
    const QString t = text.trimmed();
    if (dateColumns_.contains(column.toLower())) {
        if (t.isEmpty()) return QVariant();
        const std::optional<QDateTime> dt = ParseEntryDate(t);
        if (!dt) throw DbError(dberr::TypeMismatch, Refusal::notADate(column, text).text);
        return dbDateText(*dt);
    }
    if (!isNumeric(column)) return text;
    if (t.isEmpty()) return QVariant();
    const std::optional<double> d = ReadNumberText(t);
    if (!d) throw DbError(dberr::TypeMismatch, Refusal::notANumber(column, text).text);
    if (*d == double(qint64(*d)) && !t.contains(QLocale().decimalPoint()) && !t.contains('.') &&
        !t.contains('e', Qt::CaseInsensitive))
        return qint64(*d);
    return *d;
}

// Only buffers the value; nothing reaches the table until update().
void RecordSet::setValue(const QString& column, const QVariant& v) {
    requireCurrent();
    changes_.insert(col(column), v);
}

void RecordSet::discardChange(const QString& column) {
    changes_.remove(col(column));
}

// Discards pending edits and any earlier add, then appends an all-null key (the ID and one slot
// per kept column) and makes it current.
void RecordSet::addNew() {
    cancelUpdate();
    QVariantList key;
    for (int i = 0; i <= keptCols_.size(); ++i)
        key << QVariant();
    keys_.push_back(key);
    adding_ = true;
    pos_ = recordCount() - 1;
    moved();
}

// After a failed write, an existing "-journal" file is SQLite's rollback journal, so the
// connection is closed and opened again. A failure of that reopen is swallowed so that the
// original error is the one rethrown.
void RecordSet::write(const QString& sql, const QVariantList& values) {
    try {
        db_.exec(sql, values);
    } catch (const DbFailure&) {
        const QString path = db_.path();
        if (QFile::exists(path + "-journal")) {
            // The close plays the journal back; the window reads on through a new connection.
            db_.close();
            try {
                db_ = Database::open(path);
            } catch (const DbError&) {
            }
        }
        throw;
    }
}

QVariantList RecordSet::readRow(const QVariant& id) {
    QList<int> all;
    for (int i = 0; i < columns_.size(); ++i)
        all << i;
    const DbRows r = db_.select("SELECT " + selectList(all) + " FROM " + quoteIdent(table_) + " WHERE " +
                                    quoteIdent(columns_[idCol_]) + " = ?",
                                {id});
    return r.first().values(); // 3021 when another program deleted it
}

QString RecordSet::readingKeyRefusal() {
    // A reading stays under a project train, one reading per train and date. The key is asked
    // as it will be stored: a key column the set does not hold keeps its stored value.
    static constexpr const char* Key[] = {schema::DataName("ProjectID"), schema::DataName("TrainNumber"),
                                          schema::DataName("TheDate")};
    // A stored row whose project, train and date are all unchanged needs no key check.
    if (!adding_ &&
        std::none_of(std::begin(Key), std::end(Key), [this](const char* c) { return changed(c); }))
        return {};
    QVariantList key;
    std::optional<DbRow> stored;
    for (const char* c : Key) {
        if (hasColumn(c)) {
            key << value(c);
            continue;
        }
        // The stored row is read at most once, and only for an existing row. In a new row, a key
        // column the set does not hold stays null, which ReadingKeyRefusal refuses as an empty
        // project ID.
        if (!adding_ && !stored)
            stored =
                db_.select(QStringLiteral("SELECT ProjectID, TrainNumber, TheDate FROM Data WHERE ID = ?"),
                           {bookmark()})
                    .first();
        key << (stored ? stored->value(QLatin1String(c)) : QVariant());
    }
    // bookmark() is 0 for the row being added.
    return ReadingKeyRefusal(db_, bookmark(), key[0], key[1], key[2]);
}

// Rereads the written row, so values the database filled in, such as column defaults, appear. The
// in-memory key is refreshed too, but the row keeps its position until the next requery.
void RecordSet::storeCurrent(const QVariant& id) {
    current_ = readRow(id);
    QVariantList key{current_.at(idCol_)};
    for (int c : keptCols_)
        key << current_.at(c);
    keys_[size_t(pos_)] = key;
}

bool RecordSet::changed(const QString& column) const {
    const int c = byLower_.value(column.toLower(), -1);
    return c >= 0 && changes_.contains(c);
}

// The order is fixed: the rulebook check, then the reading-key check (only when rules is
// schema::Data), then beforeUpdate. Values that beforeUpdate sets are therefore not checked by the
// rulebook. An insert leaves out the ID and null values, so those columns take the table's
// defaults.
void RecordSet::update() {
    if (!adding_ && changes_.isEmpty()) return;
    requireCurrent();
    if (rules)
        if (const QString why = RulebookRefusal(*rules, *this); !why.isEmpty())
            throw DbError(dberr::InvalidArgument, why);
    if (rules == &schema::Data)
        if (const QString why = readingKeyRefusal(); !why.isEmpty())
            throw DbError(dberr::InvalidArgument, why);
    if (beforeUpdate) beforeUpdate(*this);
    if (adding_) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
            if (it.key() == idCol_ || conv::isNull(it.value())) continue;
            names << quoteIdent(columns_[it.key()]);
            marks << "?";
            values << it.value();
        }
        const QString sql = names.isEmpty() ? "INSERT INTO " + quoteIdent(table_) + " DEFAULT VALUES"
                                            : "INSERT INTO " + quoteIdent(table_) + " (" + names.join(',') +
                                                  ") VALUES (" + marks.join(',') + ")";
        write(sql, values);
        storeCurrent(db_.lastInsertId());
        adding_ = false;
    } else {
        QStringList sets;
        QVariantList values;
        for (auto it = changes_.cbegin(); it != changes_.cend(); ++it) {
            if (it.key() == idCol_) continue;
            sets << quoteIdent(columns_[it.key()]) + " = ?";
            values << it.value();
        }
        const QVariant id = keys_[size_t(pos_)].at(0);
        // When the only change is to the ID, nothing is written. The change is still cleared and
        // onChanged still fires.
        if (!sets.isEmpty()) {
            values << id;
            write("UPDATE " + quoteIdent(table_) + " SET " + sets.join(',') + " WHERE " +
                      quoteIdent(columns_[idCol_]) + " = ?",
                  values);
            storeCurrent(id);
        }
    }
    changes_.clear();
    if (onChanged) onChanged();
}

// Dropping a pending add leaves the position at recordCount(), past the last row, with no current
// row.
void RecordSet::cancelUpdate() {
    changes_.clear();
    if (adding_) {
        adding_ = false;
        keys_.pop_back();
        pos_ = recordCount();
        current_.clear();
    }
}

void RecordSet::deleteCurrent() {
    requireCurrent();
    if (adding_) {
        cancelUpdate();
        return;
    }
    const QVariant id = keys_[size_t(pos_)].at(0);
    write("DELETE FROM " + quoteIdent(table_) + " WHERE " + quoteIdent(columns_[idCol_]) + " = ?", {id});
    changes_.clear();
    // The position is kept, so the row after the deleted one becomes current. Deleting the last
    // row leaves the position past the end.
    keys_.erase(keys_.begin() + pos_);
    if (onChanged) onChanged();
    moved();
}

// Returns 0 when there is no current row and for the row being added, which has no ID yet.
qint64 RecordSet::bookmark() const {
    if (!hasCurrent() || (adding_ && pos_ == recordCount() - 1)) return 0;
    return keys_[size_t(pos_)].at(0).toLongLong();
}

// A linear search over the keys in memory; when no row has that ID it returns false and leaves the
// position unchanged.
bool RecordSet::setBookmark(qint64 id) {
    for (int i = 0; i < recordCount(); ++i) {
        if (keys_[size_t(i)].at(0).toLongLong() == id) {
            pos_ = i;
            moved();
            return true;
        }
    }
    return false;
}

// Rows come in ID order. A null project ID becomes empty text and a null train becomes 0.
std::vector<TrainKey> ListProjectTrainKeys(Database& db) {
    std::vector<TrainKey> keys;
    for (const DbRow& r : db.select("SELECT ProjectID, TrainNumber FROM ProjectInfo ORDER BY ID")) {
        TrainKey k;
        k.projectId = r.isNull("ProjectID") ? QString() : r.toText("ProjectID");
        k.train = r.isNull("TrainNumber") ? 0 : r.toInt16("TrainNumber");
        keys.push_back(k);
    }
    return keys;
}

// Only event IDs above 5 are considered, and the result is never below 6. No such event gives 6,
// and a highest ID of 9 gives 10.
qint32 ProposeEventId(Database& db) {
    const QVariant top = db.scalar("SELECT max(EventID) FROM Events WHERE EventID > 5");
    return conv::isNull(top) ? 6 : std::max(6, conv::toInt32(top) + 1);
}

bool EventIdExists(Database& db, qint32 eventId) {
    return db.scalar("SELECT count(*) FROM Events WHERE EventID = ?", {eventId}).toInt() > 0;
}

// Only the project's first UserDefined row is read, and only its non-null captions are returned.
QHash<QString, QString> UserDefinedCaptions(Database& db, const QString& projectId) {
    QHash<QString, QString> out;
    const DbRows rows = db.select("SELECT * FROM UserDefined WHERE ProjectID = ?", {projectId});
    if (rows.isEmpty()) return out;
    const DbRow& r = rows.first();
    for (const schema::UserMeasurement& m : schema::UserMeasurements)
        if (!r.isNull(m.column)) out.insert(m.column, r.toText(m.column));
    return out;
}

// Returns false when the project already has a row. Otherwise it copies the captions of the first
// 'Default' row, or inserts a bare row when there is none, and both steps share one transaction.
bool EnsureUserDefinedRow(Database& db, const QString& projectId) {
    if (db.scalar("SELECT count(*) FROM UserDefined WHERE ProjectID = ?", {projectId}).toInt() > 0)
        return false;
    static const QString Values = schema::UserMeasurementColumns().join(',');
    Transaction t(db);
    const int copied = db.exec(QString("INSERT INTO UserDefined (ProjectID,%1) SELECT ?,%1 FROM UserDefined "
                                       "WHERE ProjectID = 'Default' ORDER BY ID LIMIT 1")
                                   .arg(Values),
                               {projectId});
    if (copied <= 0) db.exec("INSERT INTO UserDefined (ProjectID) VALUES (?)", {projectId});
    t.commit();
    return true;
}

// Each batch commits in its own transaction, so a failure keeps the batches already deleted. For
// example, 12000 IDs with a batch of 5000 take three statements, reporting 5000, 10000 and 12000.
qint64 DeleteRowsById(Database& db, const QString& table, const std::vector<qint64>& ids,
                      const std::function<void(qint64)>& progress, int batchSize) {
    const QString name = quoteIdent(table);
    qint64 deleted = 0;
    for (size_t start = 0; start < ids.size(); start += size_t(batchSize)) {
        const size_t end = std::min(ids.size(), start + size_t(batchSize));
        QStringList marks;
        QVariantList values;
        for (size_t i = start; i < end; ++i) {
            marks << "?";
            values << ids[i];
        }
        Transaction t(db);
        deleted += db.exec("DELETE FROM " + name + " WHERE ID IN (" + marks.join(',') + ")", values);
        t.commit();
        if (progress) progress(deleted);
    }
    return deleted;
}

// Only changed columns are checked, a column the rulebook does not know passes, and the first
// refusal found is returned.
QString RulebookRefusal(const schema::Table& table, const RecordSet& r) {
    for (const QString& name : r.columns()) {
        if (!r.changed(name)) continue;
        const schema::Column* c = schema::Find(table, name);
        if (!c) continue;
        const QVariant v = r.value(name);
        if (const std::optional<Refusal> refused =
                schema::Check(*c, v, name, conv::isNull(v) ? QString() : RecordSet::textOf(v)))
            return refused->text;
    }
    return {};
}

// The checks run in a fixed order: the project is not empty, the train passes its column rule and
// exists in ProjectInfo, and the date passes its rule and can be read. After that, no other
// reading of the train may hold the same instant.
QString ReadingKeyRefusal(Database& db, qint64 id, const QVariant& projectId, const QVariant& train,
                          const QVariant& date) {
    const QString project = conv::isNull(projectId) ? QString() : projectId.toString();
    if (project.trimmed().isEmpty())
        return QStringLiteral("A reading is kept under a project ID: it may not be empty.");
    if (const std::optional<Refusal> r =
            schema::Check(schema::DataColumn("TrainNumber"), train, "TrainNumber"))
        return r->text;
    // The train is read as a double and truncated, so 2.0 and "2" both name train 2.
    const qint64 n = qint64(train.toDouble());
    if (db.scalar("SELECT count(*) FROM ProjectInfo WHERE ProjectID = ? AND TrainNumber = ?", {project, n})
            .toInt() == 0)
        return "There is no project " + project + " train " + QString::number(n) +
               " in this database: a reading is kept under one of its project trains.";
    if (const std::optional<Refusal> r = schema::Check(schema::DataColumn("TheDate"), date, "TheDate"))
        return r->text;
    // The same reading date is the same instant, whatever spelling the stored date has; a
    // date the rule cannot read is named rather than taken as another instant.
    const QString text = date.toString();
    const std::optional<qint64> key = ReadingDateKey(text);
    if (!key) return Refusal::notADate("TheDate", text).text;
    // Stored dates are stepped one at a time through a raw statement on the same database.
    SqliteConnection fast(db);
    SqliteStatement q(fast,
                      QStringLiteral("SELECT TheDate FROM Data WHERE ProjectID = ? AND TrainNumber = ? AND "
                                     "ID <> ? AND TheDate IS NOT NULL"));
    q.bind(0, project);
    q.bind(1, n);
    q.bind(2, id);
    while (q.step()) {
        int length = 0;
        const char* t = q.text(0, &length);
        const std::optional<qint64> stored = t ? ReadingDateKey(t, length) : std::nullopt;
        // Whether a date in another spelling the rule cannot read is this instant cannot be
        // told; one in the stored form names none, as the intake reads it.
        if (!stored && !(t && IsStoredDateText(t, length)))
            return StoredDateStopsText(project, n, q.value(0).toString());
        if (!stored) continue;
        if (*stored == *key)
            return Refusal::alreadyStored(project, n, parseDbDate(StoredDateText(*key))).text;
    }
    return {};
}

// Expects dates in ascending order and returns -1 when there are none. From a reading at or before
// the target, it returns the last reading strictly before the target. From a reading after it, it
// returns the first reading after it. With dates 1, 3, 5, 7 and target 5, a current index of 0
// gives 1 and a current index of 3 gives 3; target 8 gives 3, and target 0 from index 3 gives 0.
int SkipToDateIndex(const std::vector<QDateTime>& dates, int current, const QDateTime& target) {
    const int n = int(dates.size());
    if (n == 0) return -1;
    current = std::clamp(current, 0, n - 1);
    if (dates[size_t(current)] <= target) {
        int i = n - 1;
        if (dates[size_t(i)] < target) return i;
        while (i > 0 && dates[size_t(i)] >= target)
            --i;
        return i; // the first reading when none lies before the target
    }
    int i = 0;
    if (dates[0] > target) return 0;
    while (i < n - 1 && dates[size_t(i)] <= target)
        ++i;
    return i;
}

// Recomputes PermFlow_1, and PermuS_1 when it follows, from the system values less banks 2 and 3,
// but only when a system or bank 2/3 value changed and PermFlow_1 did not. It returns quietly when
// the set lacks a needed column, the system flow is null, or the train is unknown or has fewer
// than 2 banks. More than 3 banks are treated as 3.
void FollowSystemFlow(Database& db, RecordSet& r) {
    const QStringList measured{"PermFlow", "PermuS", "PermFlow_2", "PermuS_2", "PermFlow_3", "PermuS_3"};
    if (r.changed("PermFlow_1") ||
        std::none_of(measured.begin(), measured.end(), [&](const QString& c) { return r.changed(c); }))
        return;
    for (const char* c : {"ProjectID", "TrainNumber", "PermFlow", "PermuS", "PermFlow_1", "PermuS_1",
                          "PermFlow_2", "PermuS_2"})
        if (!r.hasColumn(QLatin1String(c))) return;
    const QVariant flow = r.value("PermFlow"), salt = r.value("PermuS");
    if (conv::isNull(flow)) return;
    const DbRows trains = db.select("SELECT NumBanks, Systemdata FROM ProjectInfo WHERE ProjectID = ? AND "
                                    "TrainNumber = ? ORDER BY ID LIMIT 1",
                                    {r.value("ProjectID"), r.value("TrainNumber")});
    if (trains.isEmpty() || trains.first().isNull("NumBanks") || trains.first().toInt32("NumBanks") < 2)
        return;
    const int banks = std::min(trains.first().toInt32("NumBanks"), 3);
    // Bank 1 is measured where the train is entered bank by bank: another bank's edit leaves it,
    // and the calculation makes the system their sum again.
    const bool derived =
        banks == 2 && !trains.first().isNull("Systemdata") && trains.first().toInt32("Systemdata") != 0;
    if (!derived && !r.changed("PermFlow") && !r.changed("PermuS")) return;
    if (banks == 3 && !(r.hasColumn("PermFlow_3") && r.hasColumn("PermuS_3"))) return;
    const auto value = [&](const QString& c, int bank) { return r.value(c + QString("_%1").arg(bank)); };
    const auto number = [](const QVariant& v) { return conv::isNull(v) ? 0.0 : conv::toDouble(v); };
    // Values missing from the reading count as 0, and banks beyond the train's count are passed as
    // 0.
    const BankOne one = BankOneOfSystem(
        banks, conv::toDouble(flow), number(salt), number(value("PermFlow", 2)), number(value("PermuS", 2)),
        banks == 3 ? number(value("PermFlow", 3)) : 0.0, banks == 3 ? number(value("PermuS", 3)) : 0.0);
    const QString train = "The %1 of a reading of a " + QString::number(banks) + "-bank train is %2: ";
    if (one.flow <= 0) {
        QString named = "PermFlow " + RecordSet::textOf(flow);
        for (int b = 2; b <= banks; ++b)
            named += QString(" less PermFlow_%1 ").arg(b) + RecordSet::textOf(value("PermFlow", b));
        throw DbError(dberr::InvalidArgument,
                      train.arg("PermFlow", "the sum of its bank flows") + named +
                          " leaves PermFlow_1 no flow. Change PermFlow_1 or the other banks' flows.");
    }
    // Without a system conductivity, or with bank 1's given, only the flow follows.
    const bool saltFollows = !conv::isNull(salt) && !r.changed("PermuS_1");
    if (saltFollows && one.salt <= 0) {
        QString named = "PermuS " + RecordSet::textOf(salt) + " by PermFlow " + RecordSet::textOf(flow);
        for (int b = 2; b <= banks; ++b)
            named += QString(" less PermuS_%1 ").arg(b) + RecordSet::textOf(value("PermuS", b)) +
                     QString(" by PermFlow_%1 ").arg(b) + RecordSet::textOf(value("PermFlow", b));
        throw DbError(dberr::InvalidArgument,
                      train.arg("PermuS", "its banks' conductivities by their flows") + named +
                          " leaves PermuS_1 no conductivity. Change PermuS_1 or the other banks' values.");
    }
    if (saltFollows) {
        try {
            r.setValue("PermuS_1", one.uS());
        } catch (const CalcError& e) {
            throw DbError(e.number(), e.description());
        }
    }
    // The flow is set after the conductivity, so a refused conductivity leaves both values unset.
    r.setValue("PermFlow_1", one.flow);
}

} // namespace hv

namespace hv {

// The kept column TheDate makes each key (ID, date), which the instant reads at index 1.
std::unique_ptr<RecordSet> TrainReadingRecords(Database& db, const QStringList& columns,
                                               const QString& projectId, qint16 train) {
    // Oldest to newest by the instant each date names; a date that names none stays first,
    // as a date without a value does.
    const auto instant = [](const QVariantList& idAndDate) {
        const QVariant& d = idAndDate.value(1);
        // A null date sorts first, and an unreadable date sorts just after it at min+1, ahead of
        // every readable date.
        if (conv::isNull(d)) return std::numeric_limits<qint64>::min();
        return ReadingDateKey(d.toString()).value_or(std::numeric_limits<qint64>::min() + 1);
    };
    auto rs = std::make_unique<RecordSet>(db, "Data", columns, "(ProjectID = ?) AND (TrainNumber = ?)",
                                          QVariantList{projectId, train}, "TheDate ASC, ID ASC",
                                          QStringList{"TheDate"}, instant);
    rs->rules = &schema::Data;
    return rs;
}

std::unique_ptr<RecordSet> TrainProjectRecord(Database& db, const QStringList& columns,
                                              const QString& projectId, qint16 train) {
    // Has no ordering key, so rows keep the database's order.
    auto rs = std::make_unique<RecordSet>(db, "ProjectInfo", columns, "(ProjectID = ?) AND (TrainNumber = ?)",
                                          QVariantList{projectId, train});
    rs->rules = &schema::ProjectInfo;
    return rs;
}

std::unique_ptr<RecordSet> UserDefinedRecords(Database& db, const QStringList& columns,
                                              const QString& projectId) {
    return std::make_unique<RecordSet>(db, "UserDefined", columns, "ProjectID = ?", QVariantList{projectId});
}

} // namespace hv
