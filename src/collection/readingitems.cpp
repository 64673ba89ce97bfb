/*
 * Describes each of the 25 reading items in one compile-time table and derives from it everything
 * the entry windows ask about an item. Each entry holds a text id, a list text, a column, a unit
 * kind, the least bank count and a reference kind. An item's number is its index in that table.
 * ReadUserItems supplies the captions and units of the five user items from the project's
 * UserDefined row. The other functions combine the table with the project record to produce
 * caption and field lists, unit labels with bank or system tags, optionality and whether an item
 * fits the bank count.
 */
#include "collection/readingitems.h"

#include "core/clsconnection.h"
#include "core/datatables.h"
#include "core/mlstring.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "core/units.h"

#include <algorithm>

namespace hv {

// Returns the one static table, so every caller sees the same entries in item order.
const std::array<ReadingItem, ItemCount>& ReadingItems() {
    using U = UnitKind;
    using R = ReferenceKind;
    // Entries with textId 0 have no translated text, so ItemCaptionList shows their listText as it
    // stands.
    static constexpr std::array<ReadingItem, ItemCount> items = {{
        {560, "TheDate", "TheDate", U::Date, 1, R::Date},
        {561, "PermFlow", "PermFlow", U::Flow, 1, R::Column},
        {562, "ConcFlow", "ConcFlow", U::Flow, 1, R::Column},
        {596, "FeedPressure", "FeedPressure", U::Pressure, 1, R::Column},
        {597, "ConcPressure", "ConcPressure", U::Pressure, 1, R::Column},
        {565, "PermBackPress", "PermBackPress", U::Pressure, 1, R::Column},
        {566, "FeeduS", "FeeduS", U::Conductivity, 1, R::Column},
        {598, "PermUs", "PermUs", U::Conductivity, 1, R::Column},
        {1395, "Temperature", "Temperature", U::Temperature, 1, R::FeedTemp},
        {568, "pH", "pH", U::PH, 1, R::RefPH},
        {569, "PermFlow_2", "PermFlow_2", U::Flow, 2, R::Column},
        {570, "PermuS_2", "PermuS_2", U::Conductivity, 2, R::Column},
        {571, "FeedPressure_2", "FeedPressure_2", U::Pressure, 2, R::Column},
        {572, "PermBackPress_2", "PermBackPress_2", U::Pressure, 2, R::Column},
        {599, "ConcPressure_1", "ConcPressure_1", U::Pressure, 2, R::Column},
        {573, "TurbidityFeed", "TurbidityFeed", U::User, 1, R::None},
        {574, "TurbidityRaw", "TurbidityRaw", U::User, 1, R::None},
        {575, "ORP", "ORP", U::User, 1, R::None},
        {576, "SDIFeed", "SDIFeed", U::User, 1, R::None},
        {1394, "SDIRaw", "SDIRaw", U::User, 1, R::None},
        {0, "Permflow_3", "Permflow_3", U::Flow, 3, R::Column},
        {0, "PermuS_3", "PermuS_3", U::Conductivity, 3, R::Column},
        {0, "FeedPressure_3", "FeedPressure_3", U::Pressure, 3, R::Column},
        {0, "ConcPressure_2", "ConcPressure_2", U::Pressure, 3, R::Column},
        {0, "PermbackPress_3", "PermbackPress_3", U::Pressure, 3, R::Column},
    }};
    // The history reads an item's Data column, the reference its ProjectInfo column.
    static_assert(std::all_of(items.begin(), items.end(), [](const ReadingItem& it) {
        // Checked by the compiler, so a table entry naming an unknown column stops the build
        // rather than failing a lookup at run time.
        return schema::IsDataColumn(it.column) &&
               (it.reference != ReferenceKind::Column || schema::IsProjectInfoColumn(it.column));
    }));
    return items;
}

bool ItemIsOptional(int item) {
    // An out-of-range item number, such as -1 from an empty chooser, counts as not optional rather
    // than indexing past the table.
    if (item < 0 || item >= ItemCount) return false;
    // The item is optional exactly when its Data column's Null rule is Kept; the static_assert
    // above guarantees the column is a Data column.
    return schema::DataColumnNamed(ReadingItems()[size_t(item)].column)->null == schema::NullRule::Kept;
}

std::optional<UserItems> ReadUserItems(Program& p, const QString& projectId) {
    clsConnection cn;
    cn.DatabasePath(p.ProjectDatabasePath);
    DbRows rs = cn.SelectQuery("SELECT * FROM UserDefined WHERE ProjectID = ?", {projectId});
    // A project without its own row falls back to the shared 'Default' row.
    if (rs.isEmpty()) rs = cn.SelectQuery("SELECT * FROM UserDefined WHERE ProjectID = 'Default'");
    if (rs.isEmpty()) return std::nullopt;
    // Only the first matching row is used.
    const DbRow& r = rs.first();
    UserItems u;
    // The five slots follow item order 15 to 19; each slot finds its measurement by column name. A
    // slot with no matching measurement keeps an empty caption and unit.
    for (size_t i = 0; i < u.captions.size(); ++i) {
        // The window's order of the items; the measurement's columns are the description's.
        const char* column = ReadingItems()[item::FirstUser + i].column;
        for (const schema::UserMeasurement& m : schema::UserMeasurements)
            if (qstrcmp(m.column, column) == 0) {
                // A Null caption or unit shows as an empty text rather than failing the window.
                u.captions[i] = r.value(m.column).toString();
                u.units[i] = r.value(m.units).toString();
            }
    }
    return u;
}

QStringList ItemCaptionList(const UserItems& user) {
    QStringList list;
    for (int i = 0; i < ItemCount; ++i) {
        const ReadingItem& it = ReadingItems()[size_t(i)];
        // User items take the captions read from UserDefined; the rest use the translated text for
        // their id, with the English list text as fallback.
        if (i >= item::FirstUser && i <= item::LastUser)
            list << user.captions[size_t(i - item::FirstUser)];
        else if (it.textId)
            list << GetMlString(it.textId, QLatin1String(it.listText));
        else
            list << QLatin1String(it.listText);
    }
    return list;
}

QStringList ItemFieldList() {
    QStringList list;
    for (const ReadingItem& it : ReadingItems())
        list << QLatin1String(it.column);
    return list;
}

bool HasBankLevelEntry(const ProjectInfoRecord& cp) {
    // With two banks it is true only when data is entered bank by bank (SystemData false); with
    // three banks it is always true.
    return cp.NumBanks == 3 || (!cp.SystemData && cp.NumBanks == 2);
}

// Green defaults to true and is cleared for pH, for user items and for bank-2 items when the
// project has one bank. Example: PermFlow with two banks and SystemData set gives the flow unit
// plus " System"; with three banks it gives the flow unit plus " Bank1".
UnitLabel UnitLabelFor(int i, const ProjectInfoRecord& cp, const UserItems& user) {
    const int nb = cp.NumBanks;
    const QString flow = GetUnitName(3, cp.unitFlow);
    const QString press = GetUnitName(1, cp.unitPress);
    const QString siemens = GetMlString(592, "uSiemens");
    const QString bank1 = " Bank1", bank2 = " Bank2", system = " System";
    UnitLabel l;
    l.green = true;
    switch (i) {
    case item::TheDate:
        l.text = ShortDateTimeHint();
        l.serifFont = true;
        break;
    case item::PermFlow:
        l.text = flow;
        if (HasBankLevelEntry(cp)) l.text += GetMlString(623, bank1);
        // Reached only at two banks with system-level entry, where HasBankLevelEntry is false, so
        // at most one tag is appended.
        if (cp.SystemData && nb == 2) l.text += GetMlString(623, system);
        break;
    case item::ConcFlow:
        l.text = flow;
        if (nb >= 2) l.text += GetMlString(623, system);
        break;
    case item::PermFlow_2:
        l.text = flow;
        l.green = nb != 1;
        if (nb != 1) l.text += bank2;
        break;
    case item::PermFlow_3:
        l.text = flow;
        break;
    case item::FeedPressure:
    case item::ConcPressure:
        l.text = press;
        if (nb == 2) l.text += system;
        break;
    case item::PermBackPress:
    case item::ConcPressure_1:
        l.text = press;
        if (nb == 2) l.text += bank1;
        break;
    case item::FeedPressure_2:
    case item::PermBackPress_2:
        l.text = press;
        l.green = nb != 1;
        if (nb == 2) l.text += bank2;
        break;
    case item::FeedPressure_3:
    case item::ConcPressure_2:
    case item::PermBackPress_3:
        l.text = press;
        break;
    case item::FeeduS:
    case item::PermuS_3:
        l.text = siemens;
        break;
    case item::PermuS:
        l.text = siemens;
        // At two banks the tag follows the entry mode; at three banks PermuS carries no tag.
        if (nb == 2) l.text += cp.SystemData ? system : bank1;
        break;
    case item::PermuS_2:
        l.text = siemens;
        l.green = nb != 1;
        if (nb == 2) l.text += bank2;
        break;
    case item::Temperature:
        l.text = GetUnitName(2, cp.unitTemp);
        break;
    case item::pH:
        l.text = GetMlString(594, "pH Units");
        l.green = false;
        break;
    default:
        // The cases above cover all 20 fixed items, so only the user items 15 to 19 arrive here.
        l.text = user.units[size_t(i - item::FirstUser)];
        l.green = false;
        break;
    }
    return l;
}

std::optional<bool> ItemUsableForBanks(int i, int numBanks) {
    if (numBanks > 3) return std::nullopt;
    // A bank count of 0 counts as one. Example: PermFlow_2 (least banks 2) with one bank gives 2
    // <= 1, false.
    return ReadingItems()[size_t(i)].banks <= std::max(numBanks, 1);
}

} // namespace hv
