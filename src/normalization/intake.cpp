/*
 * Stores new readings in Data, using one transaction per batch and a savepoint per normalized
 * reading, and tallies what became of each. The constructors fix the project record and its
 * missing element types, then prepare() builds the insert, the read-back through the calculator's
 * select and the date lookups. The first add() of a batch opens the transaction and reads the
 * train's dates stored in other spellings, along with whether the train holds any reading. Later
 * duplicate checks within the batch answer from those and from the keys added. commit() moves the
 * batch tally into the committed one, which takeCommitted() hands out; rollback() or a throwing
 * add() drops the batch.
 */
#include "normalization/intake.h"

#include "core/currentproject.h"
#include "core/program.h"
#include "core/refusal.h"
#include "core/typedinput.h"
#include "platform/database.h"

#include <cstdio>

namespace hv {

namespace {

const char* const ReadingPoint = "reading";

// A column the normalization computes: a value given for it stands only beside the raw values
// it was computed from, by this program.
bool isCalculated(const QString& column) {
    // The match is case-insensitive, as SQLite column names are; any Result read column or any
    // specific flux column counts.
    for (const ReadColumn& c : ReadColumns)
        if (c.kind == ReadKind::Result && column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return true;
    for (const StoredColumn& c : SpecFluxColumns)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// Several columns can miss the same type, so each type is listed once, in the order first met.
QList<int> MissingElementTypes(const ProjectInfoRecord& cp, const std::vector<ElementSpecRecord>& table) {
    QList<int> missing;
    for (const auto& [column, type] : MissingElements(cp, table))
        if (!missing.contains(type)) missing << type;
    return missing;
}

// The wording follows the counts: "element type" versus "element types", and "reading was" versus
// "readings were".
QString MissingElementText(const ProjectInfoRecord& cp, const QList<int>& types, int readings) {
    QStringList names;
    for (int t : types)
        names << QString::number(t);
    return "The membrane element of project " + cp.ProjectID + " train " + QString::number(cp.TrainNumber) +
           (types.size() == 1 ? " (element type " : " (element types ") + names.join(", ") +
           ") is not in the element database. " + QString::number(readings) +
           (readings == 1 ? " reading was" : " readings were") + " stored without calculated values.";
}

QString AlreadyStoredText(const ProjectInfoRecord& cp, const QDateTime& date) {
    return Refusal::alreadyStored(cp.ProjectID, cp.TrainNumber, date).text;
}

Refusal StoredDateRefusal(const QString& projectId, qint64 train, const QString& storedDate) {
    return Refusal::notADate("A stored reading of " + projectId + " train " + QString::number(train),
                             storedDate);
}

QString StoredDateStopsText(const QString& projectId, qint64 train, const QString& storedDate) {
    return StoredDateRefusal(projectId, train, storedDate).text +
           " Mend that date before another reading of the train is stored.";
}

QStringList ReadingDateSpellings(qint64 key) {
    const QString stored = StoredDateText(key);
    // Character 10 separates the date from the time and is left out of every piece.
    const QString d = stored.left(10), hm = stored.mid(11, 5), hms = stored.mid(11);
    QStringList s{stored, d + 'T' + hms};
    // A key that is a multiple of 100 adds two minute-precision forms, and a multiple of 1000000
    // also adds the bare date.
    if (key % 100 == 0) s << d + ' ' + hm << d + 'T' + hm;
    if (key % 1000000 == 0) s << d;
    // Padding repeats the stored text so the IN list always has five binds. For example, a key
    // with neither multiple gives 2 spellings plus 3 copies of the first.
    while (s.size() < ReadingDateSpellingCount)
        s << s.first();
    return s;
}

QString ReadingDateCondition() {
    return QStringLiteral("TheDate IN (?, ?, ?, ?, ?)");
}

QStringList ReadingDateLookup(const QString& dateText) {
    // A text the date rule cannot read is bound five times as it stands, so only that exact text
    // matches.
    if (const auto key = ReadingDateKey(dateText)) return ReadingDateSpellings(*key);
    QStringList s;
    while (s.size() < ReadingDateSpellingCount)
        s << dateText;
    return s;
}

ReadingIntake::Tally& ReadingIntake::Tally::operator+=(const Tally& t) {
    normalized += t.normalized;
    raw += t.raw;
    noElement += t.noElement;
    alreadyStored += t.alreadyStored;
    // firstFailure is taken from t only while this tally has no failure yet, so the earliest cause
    // survives merging.
    if (failed == 0 && t.failed > 0) firstFailure = t.firstFailure;
    failed += t.failed;
    return *this;
}

void ReadingIntake::Tally::count(Outcome o, const QString& failure) {
    switch (o) {
    case Outcome::Normalized:
        ++normalized;
        break;
    case Outcome::Raw:
        ++raw;
        break;
    case Outcome::NoElement:
        ++noElement;
        break;
    case Outcome::AlreadyStored:
        ++alreadyStored;
        break;
    case Outcome::CalculationFailed:
        // Only the first failure's text is kept; later ones only raise the count.
        if (failed++ == 0) firstFailure = failure;
        break;
    }
}

// owned_ is declared before db_, so it is built first and db_ can bind to it.
ReadingIntake::ReadingIntake(Program& p, const QString& databasePath, const ProjectInfoRecord& project,
                             const QStringList& columns, int busyTimeoutMs)
    : p_(p), project_(project), missing_(MissingElementTypes(project, p.ElementTable)),
      owned_(std::make_unique<SqliteConnection>(databasePath, busyTimeoutMs)), db_(*owned_) {
    prepare(columns);
}

ReadingIntake::ReadingIntake(Program& p, SqliteConnection& db, const ProjectInfoRecord& project,
                             const QStringList& columns)
    : p_(p), project_(project), missing_(MissingElementTypes(project, p.ElementTable)), db_(db) {
    prepare(columns);
}

void ReadingIntake::prepare(const QStringList& columns) {
    // The reference side is prepared only when no element type is missing; otherwise add() never
    // normalizes, so side_ is never read.
    if (missing_.isEmpty()) PrepareReference(side_, project_, p_.ElementTable);
    calc_ = std::make_unique<DataRecordCalculator>(p_, db_);
    // A failure is only counted and kept in lastFailure; add() undoes the reading through its
    // savepoint.
    calc_->reportFailures = false;
    // The insert's first three binds are always date, project and train. The caller's columns
    // therefore start at position 3, and calculatedPos_ records positions on that scale.
    QStringList names{QStringLiteral("TheDate"), QStringLiteral("ProjectID"), QStringLiteral("TrainNumber")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    for (const QString& c : columns) {
        if (isCalculated(c)) calculatedPos_.push_back(int(names.size()));
        names << quoteIdent(c);
        marks << QStringLiteral("?");
    }
    insert_ = std::make_unique<SqliteStatement>(db_, "INSERT INTO Data (" + names.join(", ") + ") VALUES (" +
                                                         marks.join(", ") + ")");
    // Selects ID plus the caller's columns (names without the first three), which is why
    // storedValues starts at index 1.
    storedRow_ = std::make_unique<SqliteStatement>(
        db_, "SELECT " + (QStringList{"ID"} + names.mid(3)).join(", ") + " FROM Data WHERE ID = ?");
    readBack_ = std::make_unique<SqliteStatement>(db_, calc_->selectFromData() + "WHERE ID = ?");
    storedExactly_ = std::make_unique<SqliteStatement>(
        db_,
        QStringLiteral("SELECT 1 FROM Data WHERE ProjectID = ? AND TrainNumber = ? AND TheDate = ? LIMIT 1"));
    anyStored_ = std::make_unique<SqliteStatement>(
        db_, QStringLiteral("SELECT 1 FROM Data WHERE ProjectID = ? AND TrainNumber = ? LIMIT 1"));
    // Returns only dates not in the stored shape; dates in the stored shape are found through
    // storedExactly_ instead.
    otherDates_ = std::make_unique<SqliteStatement>(
        db_, "SELECT TheDate FROM Data WHERE ProjectID = ? AND TrainNumber = ? AND TheDate IS NOT NULL AND "
             "NOT " +
                 StoredDateShapeCondition());
}

std::unordered_set<qint64> ReadingIntake::otherSpellings() {
    std::unordered_set<qint64> keys;
    SqliteStatement& q = *otherDates_;
    q.reset();
    q.bind(0, project_.ProjectID);
    q.bind(1, qint64(project_.TrainNumber));
    while (q.step()) {
        int length = 0;
        // A non-text value, or a text the date rule cannot read, stops the whole lookup. The
        // statement is reset before the throw.
        const char* t = q.type(0) == SqliteStatement::Type::Text ? q.text(0, &length) : nullptr;
        const std::optional<qint64> key = t ? ReadingDateKey(t, length) : std::nullopt;
        if (!key) {
            const QString text = q.value(0).toString();
            q.reset();
            throw DbError(dberr::TypeMismatch,
                          StoredDateStopsText(project_.ProjectID, project_.TrainNumber, text));
        }
        keys.insert(*key);
    }
    q.reset(); // no read stays open
    return keys;
}

ReadingIntake::~ReadingIntake() = default;

bool ReadingIntake::isStored(const QDateTime& date) {
    return isStoredAt(StoredDateText(date));
}

namespace {

qint64 keyOfGiven(const QString& dateText) {
    if (const std::optional<qint64> key = ReadingDateKey(dateText)) return *key;
    throw DbError(dberr::TypeMismatch, Refusal::notADate(QStringLiteral("The reading"), dateText).text);
}

} // namespace

bool ReadingIntake::isStoredAt(const QString& dateText) {
    const qint64 key = keyOfGiven(dateText);
    return storedAtKey(key, StoredDateText(key));
}

bool ReadingIntake::storedAtKey(qint64 key, const QString& stored) {
    // Inside a batch on a train that was empty when the batch opened, only this batch's keys can
    // match, so no query runs.
    if (tx_ && !trainHeld_) return addedKeys_.count(key) > 0;
    // The stored form through the date index; the other spellings by their keys, read once
    // while this intake's transaction keeps every other writer out.
    SqliteStatement& q = *storedExactly_;
    q.reset();
    q.bind(0, project_.ProjectID);
    q.bind(1, qint64(project_.TrainNumber));
    q.bind(2, stored);
    const bool found = q.step();
    q.reset(); // no read stays open
    if (found) return true;
    // Inside a batch the other-spelling keys read at its opening stand; outside one they are read
    // afresh on each call.
    return tx_ ? otherKeys_.count(key) > 0 : otherSpellings().count(key) > 0;
}

ReadingIntake::Outcome ReadingIntake::add(const QDateTime& date, const QVariantList& values, bool raw) {
    return add(
        StoredDateText(date),
        [&](SqliteStatement& ins, int first) {
            for (int i = 0; i < values.size(); ++i)
                ins.bind(i + first, values[i]);
        },
        raw);
}

ReadingIntake::Outcome ReadingIntake::add(const QString& dateText, const Binder& bind, bool raw) {
    failure_.clear();
    lastStored_ = 0;
    const qint64 key = keyOfGiven(dateText);
    const QString stored = StoredDateText(key);
    // If either opening read throws, the transaction is dropped, so the next add() starts the
    // batch over.
    if (!tx_) {
        tx_ = std::make_unique<SqliteTransaction>(db_);
        pending_ = 0;
        addedKeys_.clear();
        try {
            otherKeys_ = otherSpellings();
            SqliteStatement& q = *anyStored_;
            q.reset();
            q.bind(0, project_.ProjectID);
            q.bind(1, qint64(project_.TrainNumber));
            trainHeld_ = q.step();
            q.reset();
        } catch (...) {
            tx_.reset();
            throw;
        }
    }
    // A duplicate is counted, but it is neither stored nor added to pending_.
    if (storedAtKey(key, stored)) {
        pendingTally_.count(Outcome::AlreadyStored);
        return Outcome::AlreadyStored;
    }
    // A raw reading has nothing to undo on its own: a failed insert takes the whole batch.
    if (!raw) db_.savepoint(ReadingPoint);
    try {
        SqliteStatement& ins = *insert_;
        // Positions 0 to 2 are the intake's own; the binder fills from 3 on.
        ins.bind(0, stored);
        ins.bind(1, project_.ProjectID);
        ins.bind(2, qint64(project_.TrainNumber));
        bind(ins, 3);
        // Without the element nothing here can back the calculated values a caller brings.
        if (!raw && !missing_.isEmpty())
            for (const int pos : calculatedPos_)
                ins.bindNull(pos);
        ins.step();
        ins.reset();
        const qint64 id = db_.lastInsertId();
        SqliteStatement& row = *readBack_;
        row.reset();
        row.bind(0, id);
        // A raw reading skips the read-back. A normalized reading whose row cannot be read back
        // goes to failWithoutRow.
        const bool returned = raw || row.step();
        ++pending_; // lost with the batch if it fails

        Outcome o = Outcome::Normalized;
        if (raw) {
            ins.reset();
            o = Outcome::Raw;
        } else {
            // Without the element the reading is not normalized, but it is held to what its
            // normalization needs, as it would be with the element.
            const bool normalize = missing_.isEmpty();
            o = normalize ? Outcome::Normalized : Outcome::NoElement;
            // Cleared before each normalized reading, so the new reading's ID can set every value:
            // set() refuses a slot already held by another ID.
            if (normalize) last_ = {};
            bool ok = false;
            try {
                ok = !returned ? calc_->failWithoutRow(
                                     DbError(dberr::NoCurrentRecord, "The reading just stored is gone."))
                     : normalize ? calc_->calculate(row, project_, side_, &last_)
                                 : calc_->readsRaw(row);
            } catch (...) {
                // The read-back is reset so no read stays open; the outer catch then drops the
                // batch.
                row.reset();
                throw;
            }
            row.reset();
            if (!ok) {
                failure_ = calc_->lastFailure;
                // Only this reading is undone and pending_ steps back; the batch's earlier
                // readings stay.
                db_.rollbackTo(ReadingPoint);
                --pending_;
                pendingTally_.count(Outcome::CalculationFailed, failure_);
                return Outcome::CalculationFailed;
            }
        }
        if (!raw) db_.release(ReadingPoint);
        // A train that held no reading when the batch began holds only this batch's.
        if (!trainHeld_) addedKeys_.insert(key);
        pendingTally_.count(o);
        // Set only on success, so storedValues() returns empty after a duplicate or a failed
        // reading.
        lastStored_ = id;
        return o;
    } catch (...) {
        // The batch goes whole: the transaction guard rolls it back. pending() still tells
        // the caller how many readings it lost.
        tx_.reset();
        // The batch's tally goes with it; committed_ is untouched.
        pendingTally_ = {};
        throw;
    }
}

QVariantList ReadingIntake::storedValues() {
    QVariantList values;
    // A value of 0 means the last add() stored nothing.
    if (lastStored_ <= 0) return values;
    SqliteStatement& q = *storedRow_;
    q.reset();
    q.bind(0, lastStored_);
    if (q.step())
        for (int i = 1; i < q.columnCount(); ++i)
            values << q.value(i);
    q.reset();
    return values;
}

void ReadingIntake::commit() {
    if (!tx_) return;
    // A failed commit leaves the transaction to the guard, which rolls it back.
    std::unique_ptr<SqliteTransaction> tx = std::move(tx_);
    tx->commit();
    // The tally moves only after commit() returns, so a throwing commit leaves it pending.
    committed_ += pendingTally_;
    pendingTally_ = {};
    pending_ = 0;
}

void ReadingIntake::rollback() {
    tx_.reset();
    pendingTally_ = {};
    pending_ = 0;
}

ReadingIntake::Tally ReadingIntake::takeCommitted() {
    // Hands out the tally and leaves an empty one in its place.
    return std::exchange(committed_, {});
}

} // namespace hv
