/*
 * Builds the Refusal values, each pairing a rule with one sentence that names where a value came
 * from and what it held. Alongside them are the schema Check functions that apply a column's null
 * rule and whole-number range to one value. The column Check tests for a null first, then accepts
 * anything when the range allows any value, then requires a number and passes it to the range
 * Check. The quoted value is the caller's shown text when given, otherwise the value's own text.
 */
#include "core/refusal.h"

#include <cmath>

#include "core/mlstring.h"
#include "core/typedinput.h"
#include "platform/database.h"

namespace hv {

Refusal Refusal::alreadyStored(const QString& projectId, qint64 train, const QDateTime& date) {
    // The date is turned into text by ShortDateTimeText, and the sentence is then built by the
    // string overload.
    return alreadyStored(projectId, train, ShortDateTimeText(date));
}

Refusal Refusal::alreadyStored(const QString& projectId, qint64 train, const QString& storedDate) {
    return {Rule::AlreadyStored, "A reading dated " + storedDate + " is already stored for " + projectId +
                                     " train " + QString::number(train) + "."};
}

Refusal Refusal::notANumber(const QString& where, const QString& value) {
    return {Rule::NotANumber, where + " holds \"" + value + "\", which is not a number."};
}

Refusal Refusal::notADate(const QString& where, const QString& value) {
    return {Rule::NotADate, where + " holds \"" + value + "\", which is not a date."};
}

Refusal Refusal::outOfRange(const QString& where, const QString& value, schema::WholeRange range) {
    return {Rule::OutOfRange, where + " holds \"" + value + "\", which is not a whole number from " +
                                  QString::number(range.least) + " to " + QString::number(range.most) + "."};
}

Refusal Refusal::missing(const QString& where) {
    return {Rule::Missing, where + " holds no value, and one is needed."};
}

Refusal Refusal::notAnElement(const QString& where, const QString& value) {
    return {Rule::NotAnElement,
            where + " holds \"" + value + "\", which is not an element type of the element database."};
}

Refusal Refusal::calculationFailed(const QString& failure) {
    // The sentence joins two multilingual strings with a literal "0" between them, followed by the
    // calculation's own failure text.
    return {Rule::CalculationFailed, GetMlString(602, "Calculation or calculated Data Storage Error ") + "0" +
                                         GetMlString(611, " ") + failure};
}

namespace schema {

namespace {
QString textOf(double x) {
    // Uses up to 15 significant digits, so 2.5 gives "2.5" and 1e20 gives "1e+20".
    return QString::number(x, 'g', 15);
}
} // namespace

std::optional<Refusal> Check(WholeRange range, double value, const QString& where, const QString& shown) {
    if (range.holdsNumber(value)) return std::nullopt;
    // Only a null shown string means the caller gave none; an empty but non-null one is quoted as
    // it is.
    return Refusal::outOfRange(where, shown.isNull() ? textOf(value) : shown, range);
}

std::optional<Refusal> Check(const Column& column, const QVariant& value, const QString& where,
                             const QString& shown) {
    if (conv::isNull(value)) {
        // Nulls are judged before the range, so a null in a column that allows it is accepted even
        // when the column has a range.
        if (column.null == NullRule::Refused) return Refusal::missing(where);
        return std::nullopt;
    }
    // A column whose range allows anything skips the number test, so non-numeric text is accepted
    // there.
    if (column.range.any()) return std::nullopt;
    bool number = false;
    const double x = value.toDouble(&number);
    const QString text = !shown.isNull()                                           ? shown
                         : value.typeId() == QMetaType::Double && std::isfinite(x) ? textOf(x)
                                                                                   : value.toString();
    if (!number) return Refusal::notANumber(where, text);
    return Check(column.range, x, where, text);
}

} // namespace schema

} // namespace hv
