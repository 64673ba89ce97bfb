/*
 * Turns one checked reading into the values stored in the project's Data table and reports what
 * became of it. ApplyBankBalance fills the bank-1 values and FeedFlow. ReadingColumnValues then
 * rounds each number to the precision it is shown with and lays the values out in ReadingColumns
 * order. StoreReading hands them to a ReadingIntake and, on a normalized outcome, records the last
 * normalized values on Program and builds the alarm lines. After a save, RollOver and
 * StoredRowTexts shift the entry window's history columns, and Earlier-1 can show the reading as
 * it was stored.
 */
#include "collection/reading.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

#include "collection/entryhistory.h"
#include "core/datatables.h"
#include "core/mlstring.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "normalization/bankone.h"
#include "normalization/calcerror.h"
#include "normalization/calculate.h"
#include "normalization/normalize.h"
#include "normalization/referencestate.h"
#include "platform/database.h"

namespace hv {

// All the work is done on the copy b, and r is assigned only at the end. So if calcerr::div
// raises, r keeps the values it came in with.
void ApplyBankBalance(ReadingValues& r, int numBanks, bool systemData) {
    ReadingValues b = r;
    const double pf2 = b[item::PermFlow_2], pus2 = b[item::PermuS_2];
    // Three banks, or two banks entered bank by bank: the entered PermFlow and PermuS are bank 1's
    // own values, and the system values are built from all the banks.
    if (numBanks == 3 || (numBanks == 2 && !systemData)) {
        b.PermFlow_1 = b[item::PermFlow];
        b.PermuS_1 = b[item::PermuS];
        double flow = b.PermFlow_1 + pf2;
        // The system conductivity is the flow-weighted mean of the banks. For example, bank 1 has
        // 10 flow at 20 uS and bank 2 has 5 flow at 50 uS. Then salt = 200 + 250 = 450, flow = 15,
        // and PermuS = 30.
        double salt = b.PermuS_1 * b.PermFlow_1 + pus2 * pf2;
        if (numBanks == 3) {
            flow += b[item::PermFlow_3];
            salt += b[item::PermuS_3] * b[item::PermFlow_3];
        }
        b[item::PermFlow] = flow;
        b[item::PermuS] = calcerr::div(salt, flow);
        b.PermBackPress_1 = b[item::PermBackPress];
    } else if (numBanks == 2) {
        const BankOne one = BankOneOfSystem(numBanks, b[item::PermFlow], b[item::PermuS], pf2, pus2);
        b.PermFlow_1 = one.flow;
        b.PermuS_1 = one.uS();
        b.PermBackPress_1 = b[item::PermBackPress];
    } else if (numBanks == 1) {
        // A single bank has no separate bank-1 back pressure.
        b.PermBackPress_1 = 0;
    }
    // This uses the system PermFlow as it now stands, so in the bank-entry layouts it is the
    // summed flow. For example, 15 + ConcFlow 5 gives FeedFlow 20.
    b.FeedFlow = b[item::PermFlow] + b[item::ConcFlow];
    r = b;
}

QString NoteForStorage(const QString& note) {
    // Blanks alone are no note.
    if (note.trimmed().isEmpty()) return QString();
    // A note of exactly 255 characters is kept whole. One of 300 characters keeps its first 254.
    return note.size() > 255 ? note.left(254) : note;
}

std::vector<EventEntry> ReadEventList(Program& p) {
    // The built-in events have ids 0 to 5. The query takes only EventID above 5, so a database row
    // can never duplicate a built-in entry.
    std::vector<EventEntry> list = {
        {0, GetMlString(579, "None")},
        {1, GetMlString(580, "System Cleaning")},
        {2, GetMlString(613, "Instrument Calibration / Replacement")},
        {3, GetMlString(582, "Pretreatment Event Occurred")},
        {4, GetMlString(583, "Long Shutdown")},
        {5, GetMlString(584, "Membrane Replacement")},
    };
    Database db = Database::open(p.ProjectDatabasePath);
    for (const DbRow& r :
         db.select("SELECT EventID, EventType FROM Events WHERE EventID > 5 ORDER BY EventID"))
        list.push_back({r.toInt32("EventID"), r.value("EventType").toString()});
    return list;
}

namespace {

// The value as stored: to the decimals the value's magnitude shows (three significant digits
// where it shows as a power of ten), taken from its 15 significant digits, halves away from
// zero, as the program shows it.
double stored(double x) {
    // Zero, infinities, NaN and whole numbers have no decimals to round, so they are returned
    // untouched.
    if (x == 0 || !std::isfinite(x) || x == std::floor(x)) return x;
    const SignificantDigits s = Significant15(std::fabs(x));
    const int decimals = FormatValueDecimals(std::fabs(x));
    // keep is the count of significant digits to retain. Suppose x = 12.3456 and
    // FormatValueDecimals gives 2: the exponent is 1, so keep = 1 + 1 + 2 = 4.
    const int keep = decimals < 0 ? 3 : s.exponent + 1 + decimals;
    if (keep >= 15) return x;
    // A negative keep means the value is smaller than the last decimal shown, so it is stored as
    // 0.
    if (keep < 0) return 0;
    uint64_t p = 1;
    for (int i = 0; i < 15 - keep; ++i)
        p *= 10;
    // Continuing the example, digits is 123456000000000 and p = 10^11. Then 123456000000000 / p =
    // 1234 with remainder 56000000000, which is at least p / 2, so q = 1235.
    const uint64_t q = s.digits / p + (s.digits % p >= p / 2 ? 1 : 0);
    // The decimal q x 10^scale to the nearest Double, as a text of digits would read.
    const int scale = s.exponent - 14 + (15 - keep);
    // With scale = 1 - 14 + 11 = -2 the text is "1235e-2", which reads as 12.35. Parsing the text
    // avoids the extra rounding that multiplying q by a power of ten can add.
    const double v = (QByteArray::number(quint64(q)) + 'e' + QByteArray::number(scale)).toDouble();
    return x < 0 ? -v : v;
}

} // namespace

QStringList ReadingColumns() {
    // Only Raw columns are listed. The order of this list is the order ReadingColumnValues must
    // follow.
    return schema::Names(schema::Data, [](const schema::Column& c) { return c.kind == schema::Kind::Raw; });
}

QVariantList ReadingColumnValues(const ProjectInfoRecord& cp, const ReadingValues& r, int eventId,
                                 const QString& note) {
    using namespace item;
    // Every road stores a note by one rule, whatever its window did to the text first.
    const QString storedNote = NoteForStorage(note);
    // In the order of ReadingColumns, the raw columns of the description.
    const auto kept = [&](double x) { return r.asReference ? x : stored(x); };
    // A Null is stored only for an optional item marked empty. A required item is always stored as
    // a number, even when its box was empty.
    const auto value = [&](int k) {
        return r.empty[size_t(k)] && ItemIsOptional(k) ? QVariant() : QVariant(kept(r[k]));
    };
    // The four derived values (PermuS_1, FeedFlow, PermFlow_1, PermBackPress_1), NumBanks and
    // eventId bypass value(), so they are never Null.
    return {
        value(PermFlow),
        value(ConcFlow),
        value(FeedPressure),
        value(ConcPressure),
        value(ConcPressure_1),
        value(PermBackPress),
        value(FeeduS),
        value(PermuS),
        value(pH),
        value(Temperature),
        value(PermFlow_2),
        kept(r.PermuS_1),
        value(PermuS_2),
        value(FeedPressure_2),
        value(PermBackPress_2),
        value(TurbidityFeed),
        value(TurbidityRaw),
        value(ORP),
        value(SDIFeed),
        value(SDIRaw),
        RoundedElapsedHours(r.ElapsedTimeHrs),
        kept(r.FeedFlow),
        kept(r.PermFlow_1),
        kept(r.PermBackPress_1),
        qint64(cp.NumBanks),
        value(PermFlow_3),
        value(PermuS_3),
        value(FeedPressure_3),
        value(ConcPressure_2),
        value(PermBackPress_3),
        qint64(eventId),
        storedNote.isEmpty() ? QVariant() : QVariant(storedNote), // no note given: none stored
    };
}

QString AlarmLines(double npf, double ndp, double nsp, std::optional<double> referenceSaltPassage,
                   std::optional<double> referenceDP, const ProjectInfoRecord& cp) {
    QString lines;
    // Flow is measured against the project's reference PermFlow. For example, a reference of 100
    // and a normalized flow of 85 gives exactly 0.85, which alarms. A zero reference skips the
    // division.
    if (cp.PermFlow != 0 && npf / cp.PermFlow <= 0.85)
        lines +=
            GetMlString(603, "Normalized Permeate Flow is at least 15% below Reference Perm Flow.") + "\r\n";
    if (referenceDP && *referenceDP != 0 && ndp / *referenceDP >= 1.15)
        lines += GetMlString(604, "Normalized DP is at least 15% above Reference DP.") + "\r\n";
    if (referenceSaltPassage && *referenceSaltPassage != 0 && nsp / *referenceSaltPassage >= 1.15)
        lines += GetMlString(605, "Normalized Salt Passage is at least 15% above Reference Salt Passage.");
    return lines;
}

std::optional<QString> MissingElementText(const ProjectInfoRecord& cp,
                                          const std::vector<ElementSpecRecord>& elements) {
    struct Use {
        const char* column;
        qint16 type;
        bool computedWith; // a gap in the IDs there gives values of nothing
    };
    const int banks = cp.NumBanks;
    // The system element is always checked. Bank elements are checked only with two or more banks,
    // and ElementType_3 is checked for a gap only with three banks.
    std::vector<Use> uses{{"ElementType", cp.ElementType, true}};
    if (banks >= 2) {
        uses.push_back({"ElementType_1", cp.ElementType_1, true});
        uses.push_back({"ElementType_2", cp.ElementType_2, true});
        uses.push_back({"ElementType_3", cp.ElementType_3, banks >= 3});
    }
    for (const Use& u : uses) {
        const bool outside = u.type < 0 || size_t(u.type) >= elements.size();
        // An index outside the table is reported for every use. An entry with ID 0 is reported
        // only where the element is computed with. Only the first problem found is returned.
        if (!outside && (!u.computedWith || elements[size_t(u.type)].ID != 0)) continue;
        return "The element of this project (" + QLatin1String(u.column) + " " + QString::number(u.type) +
               ") is not in the element database." + "\r\n\r\n" +
               "The reading was stored without its calculated values.";
    }
    return std::nullopt;
}

SavedReading StoreReading(Program& p, const ProjectInfoRecord& cp, const ReadingValues& r, int eventId,
                          const QString& note) {
    // The intake is built over the project database with the column list that ReadingColumnValues
    // follows. Failure text and stored values are read before commit.
    ReadingIntake intake(p, p.ProjectDatabasePath, cp, ReadingColumns());
    SavedReading out;
    out.outcome = intake.add(r.TheDate, ReadingColumnValues(cp, r, eventId, note));
    out.failure = intake.failureText();
    out.stored = intake.storedValues();
    intake.commit();
    // Program's last normalized values change only on a normalized outcome. Index 0 is perm flow,
    // 1 is salt passage and 2 is DP.
    if (out.outcome == ReadingIntake::Outcome::Normalized) {
        const LastNormalizedValues& last = intake.last();
        p.LastNormalizedPermFlow = last.value[0];
        p.LastNormalizedSaltPassage = last.value[1];
        p.LastNormalizedDP = last.value[2];
        // The normalization has filled the record's reference DP and flows.
        const ProjectInfoRecord& reference = intake.project();
        // The argument order is flow, DP, salt passage, so value[2] comes before value[1] here.
        out.alarms = AlarmLines(last.value[0], last.value[2], last.value[1],
                                ReferenceSaltPassage(reference, p.ElementTable),
                                ReferenceNormalizedDP(reference, p.ElementTable), reference);
    }
    return out;
}

void RollOver(HistoryColumns& h, const std::array<bool, ItemCount>& keep, int dateRow) {
    for (size_t k = 0; k < size_t(ItemCount); ++k) {
        h.earlier2[k] = h.earlier1[k];
        h.earlier1[k] = h.current[k];
        // A row marked keep leaves its text in the entry column while Earlier-1 also receives a
        // copy.
        if (!keep[k]) h.current[k].clear();
    }
    // The date stored is shown as every stored date is, not as it was typed ("16.11.26").
    if (dateRow >= 0 && dateRow < ItemCount)
        if (const std::optional<QDateTime> d = ParseEntryDate(h.earlier1[size_t(dateRow)]))
            h.earlier1[size_t(dateRow)] = ShortDateTimeText(*d);
    // times[0] is left unchanged here.
    h.times[2] = h.times[1];
    h.times[1] = h.times[0];
}

RowTexts StoredRowTexts(const ProjectInfoRecord& cp, const QDateTime& date, const QVariantList& stored,
                        const std::array<int, ItemCount>& order) {
    const QStringList columns = ReadingColumns(), fields = ItemFieldList();
    const bool bankLevel = HasBankLevelEntry(cp);
    const auto valueOf = [&](const QString& column) {
        // Names are matched case-insensitively and only as far as both lists reach, so an empty
        // stored list finds no column and only the date row gets a text.
        for (qsizetype c = 0; c < std::min(columns.size(), stored.size()); ++c)
            if (columns[c].compare(column, Qt::CaseInsensitive) == 0) return std::optional(stored.at(c));
        return std::optional<QVariant>();
    };
    RowTexts out;
    for (size_t k = 0; k < out.size(); ++k) {
        const int i = order[k];
        // Rows without a valid item keep no text.
        if (i < 0 || i >= ItemCount) continue;
        if (i == item::TheDate) {
            out[k] = ShortDateTimeText(date);
            continue;
        }
        QString column = fields[i];
        // With bank-level entry, these two rows stand for bank 1, so they show its stored columns
        // instead of the system ones.
        if (bankLevel && i == item::PermFlow) column = QStringLiteral("PermFlow_1");
        if (bankLevel && i == item::PermuS) column = QStringLiteral("PermuS_1");
        if (const std::optional<QVariant> v = valueOf(column)) out[k] = StoredValueText(*v);
    }
    return out;
}

void RollOver(HistoryColumns& h, const std::array<bool, ItemCount>& keep, int dateRow,
              const RowTexts& stored) {
    RollOver(h, keep, dateRow);
    // The stored text replaces the shifted entry text, including the date row's reformatted date,
    // wherever StoredRowTexts produced one.
    for (size_t k = 0; k < size_t(ItemCount); ++k)
        if (stored[k]) h.earlier1[k] = *stored[k];
}

QString SaveErrorText(const RunError& e) {
    // The number and description come from the RunError and follow the translated texts.
    return GetMlString(696,
                       "Error in saving data. Data may not have been saved. Please check data and retry.") +
           "\r\n\r\n" + GetMlString(545, "Verify the database is not in use by other programs or users.") +
           "\r\n\r\n" + GetMlString(697, "Error number = ") + QString::number(e.number()) +
           GetMlString(546, "  Description: ") + e.description();
}

} // namespace hv
