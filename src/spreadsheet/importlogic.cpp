/*
 * Helpers for the spreadsheet import that work on R<row>C<rest> cell references, balance an
 * imported reading across its banks, pick unit labels, fill the entry column and store a train's
 * links. AdvanceCellReference moves a reference down one row, and CopyRowPart gives every
 * reference the first one's row. BalanceImportedReading runs just before a reading is stored.
 * SaveImportLinks replaces all of a project train's stored links in one transaction.
 */
#include "spreadsheet/importlogic.h"

#include <QRegularExpression>

#include "collection/readingcheck.h"
#include "core/numbers.h"
#include "core/program.h"
#include "platform/database.h"

namespace hv {

namespace {

// "R<row>C<rest>": the row number and the text from the "C" on.
std::optional<std::pair<int, QString>> splitReference(const QString& ref) {
    // The test ignores case, so "r6c2" and "R6C2" are both read; empty text is refused before
    // at(0) is reached.
    if (ref.isEmpty() || ref.at(0).toLower() != QLatin1Char('r')) return std::nullopt;
    const qsizetype c = ref.toLower().indexOf(QLatin1Char('c'));
    // A "c" at index 1 ("RC5") leaves no row digits, and -1 means there is no "c"; both are
    // refused. For "R6C2", c is 2, the row part is "6", and the result is (6, "C2").
    if (c < 2) return std::nullopt;
    const QString rowPart = ref.mid(1, c - 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Only plain digits get through, so "6x" or "-1" is refused here; toInt can still fail on a
    // digit string too long for an int.
    if (!digits.match(rowPart).hasMatch()) return std::nullopt;
    bool ok = false;
    const int row = rowPart.toInt(&ok);
    if (!ok) return std::nullopt;
    return std::make_pair(row, ref.mid(c));
}

} // namespace

std::optional<AdvancedReference> AdvanceCellReference(const QString& ref) {
    const auto parts = splitReference(ref);
    // A row of 32767 or more is never advanced, so the moved row stays at or below 32767.
    if (!parts || parts->first >= 32767) return std::nullopt;
    // "r6c2" becomes "R7C2" with previousRow 6: the "R" is always upper case, and the rest keeps
    // the case it had.
    return AdvancedReference{"R" + QString::number(parts->first + 1) + parts->second, parts->first};
}

// Example: refs[0] = "R12C3" and refs[1] = "R6C25" give refs[1] = "R12C25". A reference with no
// "c" is left as it is, and nothing changes when refs[0] has no "c".
void CopyRowPart(std::array<QString, ItemCount>& refs) {
    const qsizetype c0 = refs[0].indexOf(QLatin1Char('c'), 0, Qt::CaseInsensitive);
    if (c0 < 0) return;
    const QString rowPart = refs[0].left(c0);
    for (size_t k = 1; k < refs.size(); ++k) {
        const qsizetype c = refs[k].indexOf(QLatin1Char('c'), 0, Qt::CaseInsensitive);
        if (c >= 0) refs[k] = rowPart + refs[k].mid(c);
    }
}

void BalanceImportedReading(ReadingValues& r, int numBanks, bool systemData, bool ignoreErrors) {
    using namespace item;
    // This is cleared first, so only the two shortcut cases below give it a value.
    r.PermBackPress_1 = 0;
    // Two banks entered as system data, with the total permeate flow equal to bank 2's: bank 1
    // gets no flow, and feed is permeate plus concentrate.
    if (ignoreErrors && numBanks == 2 && systemData && r[PermFlow] - r[PermFlow_2] == 0) {
        r.PermFlow_1 = 0;
        r.PermuS_1 = 0;
        r.PermBackPress_1 = r[PermBackPress];
        r.FeedFlow = r[PermFlow] + r[ConcFlow];
        return;
    }
    // Three banks whose permeate flows add up to zero: the total's flow and conductivity move into
    // the bank-1 fields, and feed equals concentrate.
    if (ignoreErrors && numBanks == 3 && r[PermFlow] + r[PermFlow_2] + r[PermFlow_3] == 0) {
        r.PermFlow_1 = r[PermFlow];
        r.PermuS_1 = r[PermuS];
        r[PermFlow] = 0;
        r[PermuS] = 0;
        r.PermBackPress_1 = r[PermBackPress];
        r.FeedFlow = r[ConcFlow];
        return;
    }
    ApplyBankBalance(r, numBanks, systemData);
}

UnitLabel ImportUnitLabel(int i, const ProjectInfoRecord& cp, const UserItems& user) {
    if (cp.NumBanks < 3) return UnitLabelFor(i, cp, user);
    // Three banks are entered bank by bank, whatever the data-entry option holds.
    ProjectInfoRecord two = cp;
    two.NumBanks = 2;
    two.SystemData = false;
    return UnitLabelFor(i, two, user);
}

std::array<std::optional<QString>, ItemCount> ImportEntryColumn(const EntryHistory& h,
                                                                const std::array<int, ItemCount>& order) {
    std::array<std::optional<QString>, ItemCount> entry;
    const int dateRow = DateRow(order);
    for (size_t k = 0; k < entry.size(); ++k) {
        // On first use each row takes the reference value, or an empty string where there is none.
        // Otherwise every ordered row except the date row takes the newest reading's value, and
        // the rest take the current text.
        if (h.firstUse)
            entry[k] = h.reference[k].value_or(QString());
        else if (order[k] >= 0 && (int(k) != dateRow || order[k] != item::TheDate))
            entry[k] = h.earlier1[k]; // the newest reading's values
        else
            entry[k] = h.current[k];
    }
    return entry;
}

void SaveImportLinks(Program& p, const QString& projectId, int train, std::vector<ScadaRow>& links) {
    Database db = Database::open(p.ProjectDatabasePath);
    Transaction t(db);
    // The delete and every insert commit together, so the train's old links are replaced as a
    // whole.
    db.exec("DELETE FROM ScadaImport WHERE ProjectID = ? AND TrainNumber = ?", {projectId, qint64(train)});
    for (ScadaRow& l : links) {
        // The caller's vector is changed as well: an item that does not start with "r" is stored,
        // and kept, as "R6C6".
        if (l.item.isEmpty() || l.item.at(0).toLower() != QLatin1Char('r')) l.item = QStringLiteral("R6C6");
        // Flags are stored as -1 for true and 0 for false.
        db.exec("INSERT INTO ScadaImport (ProjectID, TrainNumber, FieldValue, UseScada, Application, Topic, "
                "Item, Required, UseDefaultValues) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {projectId, qint64(train), l.field, qint64(l.useScada ? -1 : 0), l.application, l.topic,
                 l.item, qint64(l.required ? -1 : 0), qint64(l.useDefault ? -1 : 0)});
    }
    t.commit();
}

} // namespace hv
