/*
 * Checks a typed reading before it is saved and fills ReadingValues from the entry rows.
 * CheckReading first refuses an item order that repeats an item. It then looks for a missing
 * required row, parses every number and the date, and runs the operating rules, including
 * PressureRules, the flow and conductivity limits, a freezing temperature and a future date. Its
 * EntryCheck result is Store, StoreRaw (when errors are ignored) or Refuse, together with messages
 * and the row to focus. Smaller helpers compute elapsed hours, relative-change warnings and the
 * short texts a refusal shows.
 */
#include "collection/readingcheck.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "collection/inputconfig.h"
#include "core/mlstring.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "normalization/bankone.h"
#include "normalization/normalize.h"

namespace hv {

namespace {

// This suffix is appended to each operating rule's default text before the translated string is
// looked up.
const QString OperatingSuffix = QStringLiteral(" Please check you input.");

QString twoDecimals(double x) {
    QString s = QString::number(x, 'f', 2);
    // A small negative value such as -0.001 formats as "-0.00", so the minus is dropped. The point
    // is then replaced by the locale's decimal mark.
    if (s.startsWith('-') && QString::number(-x, 'f', 2) == QStringLiteral("0.00")) s.remove(0, 1);
    s.replace('.', QLocale().decimalPoint());
    return s;
}

} // namespace

double ElapsedHoursAt(const QDateTime& when, const ProjectInfoRecord& cp) {
    // Elapsed hours are computed from the date serials of the reading and of the project's
    // reference date, together with the project's reference elapsed time.
    return ElapsedHours(DateSerial(when), DateSerial(cp.DateReference), cp.ElapsedTimeRef);
}

QString FormatHours(double hours) {
    // The computer's own digits, grouping and decimal mark, which the one number reader
    // reads back; never "-0.00".
    const double shown = std::fabs(hours) < 0.005 ? 0.0 : hours;
    return QLocale().toString(shown, 'f', 2);
}

std::optional<double> ChangeAgainstPrevious(const QString& text, const QString& previous) {
    if (text.isEmpty()) return std::nullopt;
    const double now = ReadNumberText(text).value_or(0), prev = ReadNumberText(previous).value_or(0);
    // An empty or unreadable text reads as 0, and 0 gives no ratio. A sum of zero would divide by
    // zero, so it gives none as well.
    if (now == 0 || prev == 0 || prev + now == 0) return std::nullopt;
    // The change is relative to the mean of the two values. For example, previous 100 and now 120
    // gives 20 / 110, about 0.1818.
    return std::fabs(prev - now) / ((prev + now) / 2);
}

QString ChangeWarningText(double change) {
    // With a change of 0.1818 the text reads "18.18%".
    return "Data is more than " + twoDecimals(change * 100) + "%" +
           " different from previous value! Are you sure?\r\n\r\n"
           "Check the 'Surpress Warnings' box to eliminate this message in the future";
}

// rule returns true when its condition fails, which ends these checks. nb 1 and 2 check the first
// banks. Any other count, three among them, checks the bank-3 pressures and PermFlow_3.
void PressureRules(int nb, const ReadingValues& r, const CheckRule& rule) {
    using namespace item;
    const QString none = QStringLiteral("  None of which is allowed for an OPERATING data point.");
    // One mistake makes one message: the first rule that fails ends the pressure rules.
    if (nb == 1) {
        if (rule(r[FeedPressure] <= 0 || r[FeedPressure] < r[ConcPressure] ||
                     r[FeedPressure] < r[PermBackPress],
                 528,
                 "Feed Pressure is <=0 or less than Concentrate Pressure or less than Permeate Back "
                 "pressure." +
                     none,
                 FeedPressure, {FeedPressure, ConcPressure, PermBackPress}))
            return;
        // Each cause says its own text: a concentrate above the feed is not one of <= 0.
        if (rule(r[ConcPressure] <= 0, 529,
                 "Conc Pressure is <=0 which is not allowed for an OPERATING data point.", FeedPressure,
                 {ConcPressure}))
            return;
        // The last rule for one bank needs no early return, because nothing follows it.
        rule(r[ConcPressure] > r[FeedPressure], 529,
             "Conc Pressure is above Feed Pressure, which is not allowed for an OPERATING data point.",
             FeedPressure, {ConcPressure, FeedPressure});
    } else if (nb == 2) {
        if (rule(r[FeedPressure] <= 0 || r[FeedPressure] < r[ConcPressure_1] ||
                     r[FeedPressure] < r[PermBackPress],
                 530,
                 "Feed Pressure is <=0 or less than Concentrate 1 Pressure or less than Permeate Back "
                 "pressure." +
                     none,
                 FeedPressure, {FeedPressure, ConcPressure_1, PermBackPress}))
            return;
        if (rule(r[ConcPressure] <= 0, 531,
                 "Conc Pressure is <= 0, which is not allowed for an OPERATING data point.", FeedPressure,
                 {ConcPressure}))
            return;
        // With two banks the end concentrate pressure is compared with the feed pressure to bank
        // 2, not with the system feed.
        rule(r[ConcPressure] > r[FeedPressure_2], 531,
             "Conc Pressure is above the feed Pressure to bank 2, which is not allowed for an OPERATING "
             "data point.",
             FeedPressure, {ConcPressure, FeedPressure_2});
    } else {
        // Every branch sets the focus on FeedPressure except the PermFlow_3 rule.
        if (rule(r[FeedPressure_3] <= 0 || r[FeedPressure_3] < r[PermBackPress_3], 530,
                 "Feed Pressure 3 is <=0 or less than Permeate Back pressure 3." + none, FeedPressure,
                 {FeedPressure_3, PermBackPress_3}))
            return;
        if (rule(r[ConcPressure_2] <= 0, 531,
                 "Conc Pressure 2 is <= 0, which is not allowed for an OPERATING data point.", FeedPressure,
                 {ConcPressure_2}))
            return;
        if (rule(r[ConcPressure] > r[FeedPressure_3], 531,
                 "Conc Pressure is above the feed Pressure to bank 3, which is not allowed for an OPERATING "
                 "data point.",
                 FeedPressure, {ConcPressure, FeedPressure_3}))
            return;
        rule(r[PermFlow_3] < 0, 531, "PermFlow 3 is less than 0 (<0).", PermFlow_3, {PermFlow_3});
    }
}

int DateRow(const std::array<int, ItemCount>& order) {
    for (int k = 0; k < ItemCount; ++k)
        if (order[size_t(k)] == item::TheDate) return k;
    // With no date row this returns row 0. CheckReading detects the missing date separately
    // through rowOf.
    return 0;
}

QString MissingFieldText(const QString& caption) {
    return GetMlString(526, "A REQUIRED FIELD, ") + caption + GetMlString(527, " HAS NO DATA. SAVE FAILED!");
}

QString RefusalText(const EntryCheck& check, const std::array<EntryRow, ItemCount>& rows) {
    if (check.missingRow >= 0) return MissingFieldText(rows[size_t(check.missingRow)].caption);
    // Only the first message's first line is kept, so the box values that named appends after a
    // line break are left out. With no messages the result is empty.
    return check.messages.value(0).section(QLatin1Char('\r'), 0, 0);
}

EntryCheck CheckReading(const ProjectInfoRecord& cp, std::array<EntryRow, ItemCount>& rows,
                        const QString& elapsedCaption, bool ignoreErrors, int, ReadingValues& r,
                        const QDateTime& now) {
    EntryCheck res;
    std::array<int, ItemCount> order{};
    for (int k = 0; k < ItemCount; ++k)
        order[size_t(k)] = rows[size_t(k)].item;
    // An item shown twice leaves another without a row, whose value nobody typed.
    if (const std::optional<OrderFault> fault = FindOrderFault(order)) {
        // The focus goes to the last row showing the repeated item. Its caption names it, or the
        // field name when no row shows it.
        int last = -1;
        for (int k = 0; k < ItemCount; ++k)
            if (order[size_t(k)] == fault->item) last = k;
        const QString name = last >= 0 ? rows[size_t(last)].caption : ItemFieldList().value(fault->item);
        res.messages << OrderFaultText(*fault, name, false);
        res.focusRow = last;
        res.outcome = EntryCheck::Refuse;
        return res;
    }
    const int dateRow = DateRow(order);
    auto rowOf = [&](int it) {
        for (int k = 0; k < ItemCount; ++k)
            if (order[size_t(k)] == it) return k;
        return -1;
    };
    // The boxes a failed rule read, with what they hold.
    auto named = [&](const std::vector<int>& boxes) {
        QStringList parts;
        for (int it : boxes) {
            const int k = rowOf(it);
            if (k < 0) continue;
            const EntryRow& row = rows[size_t(k)];
            parts << row.caption + " = " + (row.text.isEmpty() ? QStringLiteral("(no value)") : row.text);
        }
        return parts.isEmpty() ? QString() : "\r\n\r\n" + parts.join("\r\n");
    };

    // The window's own "No Data" and a reference's "N/A" stand for an empty box: a required
    // row holding one has no value, whatever a later rule would make of it.
    const QString noData = GetMlString(595, "No Data");
    const auto placeholder = [&](const QString& text) {
        return text == noData || text == QLatin1String("N/A");
    };
    // The reading at the reference date is the reference state (a train's first reading),
    // which holds no user items: a placeholder there is no missing value.
    const EntryRow& dateBox = rows[size_t(dateRow)];
    // The reference state is recognised only when the date row really holds the date and that date
    // equals the project's reference date.
    const bool referenceState =
        dateBox.item == item::TheDate && ParseEntryDate(dateBox.text) == cp.DateReference;
    for (int k = 0; k < ItemCount; ++k) {
        EntryRow& row = rows[size_t(k)];
        // Rows that are not required, or that hold real text, need nothing more.
        if (!row.required || (!row.text.isEmpty() && !placeholder(row.text))) continue;
        if (referenceState && placeholder(row.text) && ItemIsOptional(row.item)) continue;
        // A kept row with a numeric previous value takes that value in place of the empty box.
        // This changes the caller's rows.
        if (row.keep && k != dateRow && IsNumericText(row.earlier1)) {
            row.text = row.earlier1;
            continue;
        }
        // Only the first missing row is recorded, and the scan stops there.
        res.missingRow = k;
        break;
    }

    const QString noDate =
        GetMlString(525, "Cannot save data without a valid Date and Time! Data will not be saved.");
    // The elapsed hours start from the caption's text. They are recomputed below only when the
    // previous column holds a date.
    r.ElapsedTimeHrs = ReadNumberText(elapsedCaption).value_or(0);
    r.empty = {};
    int badRow = -1; // the first row whose text is not a number
    for (int k = 0; k < ItemCount; ++k) {
        const EntryRow& row = rows[size_t(k)];
        if (row.item < 0 || row.item >= ItemCount) continue;
        if (row.item != item::TheDate) {
            // A placeholder parses as an empty box. Empty counts as Null only for optional items,
            // so a required item's value is stored.
            const NumberField f = ReadNumberField(placeholder(row.text) ? QString() : row.text);
            r[row.item] = f.value;
            r.empty[size_t(row.item)] = f.state == NumberField::Empty && ItemIsOptional(row.item);
            if (f.state == NumberField::Invalid && badRow < 0) badRow = k;
            continue;
        }
        const std::optional<QDateTime> d = ParseEntryDate(row.text);
        if (!d) {
            res.messages << noDate;
            res.dateFailed = true;
            continue;
        }
        r.TheDate = *d;
        if (ParseEntryDate(row.earlier1)) {
            // Hours before the reference are clamped to 0. The caption text is replaced to match.
            r.ElapsedTimeHrs = std::max(0.0, ElapsedHoursAt(*d, cp));
            res.elapsedCaption = FormatHours(r.ElapsedTimeHrs);
        }
    }
    // A row order without a date row fails the same way an unreadable date does.
    if (rowOf(item::TheDate) < 0) {
        res.messages << noDate;
        res.dateFailed = true;
    }

    // A text that is no number is never stored as another number, not even raw.
    if (badRow >= 0 && res.missingRow < 0 && !res.dateFailed) {
        // A bad number is reported only when no required row is missing and the date is valid.
        // Otherwise the outcome below decides.
        const EntryRow& row = rows[size_t(badRow)];
        res.messages << NotANumberText(row.caption, row.text) + " " + GetMlString(601, "Data was not saved.");
        res.focusRow = badRow;
        res.outcome = EntryCheck::Refuse;
        return res;
    }
    if (res.missingRow >= 0 || res.dateFailed) {
        // A missing row takes the focus ahead of the date row.
        res.focusRow = res.missingRow >= 0 ? res.missingRow : dateRow;
        // A reading without a valid date is never stored, not even raw.
        res.outcome = ignoreErrors && !res.dateFailed ? EntryCheck::StoreRaw : EntryCheck::Refuse;
        return res;
    }

    using namespace item;
    bool failed = false;
    // A failing rule always sets the focus and the failed flag. Its message is added only when
    // errors are not ignored, and it ends with the boxes the rule read.
    auto rule = [&](bool fails, long id, const QString& text, int focusItem, const std::vector<int>& boxes) {
        if (!fails) return false;
        if (!ignoreErrors) res.messages << GetMlString(id, text + OperatingSuffix) + named(boxes);
        res.focusRow = rowOf(focusItem);
        failed = true;
        return true;
    };
    const int nb = cp.NumBanks;
    // PressureRules can set failed through rule. Without ignore mode that alone stops every later
    // rule.
    PressureRules(nb, r, rule);
    const QString notAllowed = QStringLiteral(" is <=0 which is not allowed for an OPERATING data point.");
    const bool two = nb == 2;
    // bank 1 is derived here so the two-bank system rules can test its flow and salt. In the chain
    // below, || stops at the first rule that fails.
    const BankOne one = BankOneOfSystem(nb, r[PermFlow], r[PermuS], r[PermFlow_2], r[PermuS_2]);
    // In ignore mode no message is shown, and the rules run on to the 32 F rule.
    const bool stopped =
        (failed && !ignoreErrors) ||
        rule(r[PermFlow] <= 0, 533, "Perm Flow" + notAllowed, PermFlow, {PermFlow}) ||
        rule(r[ConcFlow] <= 0, 532, "Concentrate Flow" + notAllowed, ConcFlow, {ConcFlow}) ||
        rule(r[PermuS] <= 0, 534, "Perm uSiemens" + notAllowed, PermuS, {PermuS}) ||
        rule(r[FeeduS] <= 0, 535, "Feed uSiemens" + notAllowed, FeeduS, {FeeduS}) ||
        rule(two && r[FeedPressure_2] <= 0, 536, "Feed Pressure for Bank 2" + notAllowed, FeedPressure_2,
             {FeedPressure_2}) ||
        rule(two && r[FeedPressure_2] < r[ConcPressure], 537,
             "Feed Pressure for Bank 2 is < End Concentrate Pressure which is not allowed for an OPERATING "
             "two-bank data point.",
             FeedPressure_2, {FeedPressure_2, ConcPressure}) ||
        rule(two && r[PermFlow_2] <= 0, 538, "PermFlow for Bank 2" + notAllowed, PermFlow_2, {PermFlow_2}) ||
        // Entered as the system and bank 2, bank 1 is what bank 2 leaves of the system.
        rule(two && cp.SystemData && one.flow <= 0, 538,
             "Perm Flow of Bank 1 (Perm Flow less PermFlow for Bank 2)" + notAllowed, PermFlow,
             {PermFlow, PermFlow_2}) ||
        rule(two && cp.SystemData && one.salt <= 0, 534,
             "Perm uSiemens of Bank 1 (from Perm uSiemens and Perm uSiemens for Bank 2 by their flows)" +
                 notAllowed,
             PermuS, {PermuS, PermuS_2});
    bool tooCold = false;
    if (!stopped) {
        if (r[Temperature] <= 32 && cp.unitTemp == 0) {
            // Shown in both modes; ignore mode stores the reading raw all the same.
            res.messages << GetMlString(
                                539,
                                "Temperature is <= 32F which is not allowed for an OPERATING two-bank data "
                                "point." +
                                    OperatingSuffix) +
                                named({Temperature});
            res.focusRow = rowOf(Temperature);
            tooCold = true;
        } else if (r.TheDate > now.addSecs(90 * 60)) {
            // In ignore mode no message is shown, but failed is still set, so the reading is
            // stored raw.
            if (!ignoreErrors)
                res.messages << GetMlString(540, "Either the computer system date is incorrect. ") +
                                    now.toString("yyyy-MM-dd HH:mm") +
                                    GetMlString(541,
                                                " or you have entered a date in the future. Please check "
                                                "your input.");
            res.focusRow = dateRow;
            failed = true;
        }
    }
    // A freezing temperature leads to the same outcome as any other failed rule.
    if (tooCold)
        res.outcome = ignoreErrors ? EntryCheck::StoreRaw : EntryCheck::Refuse;
    else if (!failed)
        res.outcome = EntryCheck::Store;
    else
        res.outcome = ignoreErrors ? EntryCheck::StoreRaw : EntryCheck::Refuse;
    // A reading that can be stored has no row to focus.
    if (res.outcome == EntryCheck::Store) res.focusRow = -1;
    return res;
}

} // namespace hv
