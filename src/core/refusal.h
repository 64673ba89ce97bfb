#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "core/datatables.h"

namespace hv {

// A value a road will not store, and the one sentence every road says for it. `where` names
// where the value came from as that road knows it: a box ("Number of Vessels, B 1"), a sheet
// cell, a file's line and field, a stored reading or project row.
struct Refusal {
    enum class Rule {
        AlreadyStored,
        NotANumber,
        NotADate,
        OutOfRange,
        Missing,
        NotAnElement,
        CalculationFailed
    };
    Rule rule;
    QString text;

    static Refusal alreadyStored(const QString& projectId, qint64 train, const QDateTime& date);
    // The same, for a stored date the date rule cannot read, named as it is stored.
    static Refusal alreadyStored(const QString& projectId, qint64 train, const QString& storedDate);
    static Refusal notANumber(const QString& where, const QString& value);
    static Refusal notADate(const QString& where, const QString& value);
    static Refusal outOfRange(const QString& where, const QString& value, schema::WholeRange range);
    static Refusal missing(const QString& where);
    // An element type the element database does not hold, where a calculation needs its values.
    static Refusal notAnElement(const QString& where, const QString& value);
    // A reading whose normalization failed, with the calculation's own words.
    static Refusal calculationFailed(const QString& failure);
};

namespace schema {

// The rule of a column asked of one value, the one check every road that stores, loads or
// writes a value calls: the column's Null rule (a Null where it is Refused is missing), then,
// where the column has a whole-number range, a number (else not a number) that is whole and
// inside it (else out of range). `shown` is the value as the road names it when not its own
// text (a box's text, a file's field). A road that may not take a Null the rule keeps (a new
// reading's item, whose column is Stored) says so itself.
std::optional<Refusal> Check(const Column& column, const QVariant& value, const QString& where,
                             const QString& shown = {});
// The same for a number read against a range, for a box or a field whose range is a column's.
std::optional<Refusal> Check(WholeRange range, double value, const QString& where, const QString& shown = {});

} // namespace schema

} // namespace hv
