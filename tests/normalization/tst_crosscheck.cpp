/*
 * Runs a stored plant reading through the normalization and compares what it writes back against
 * fixed expected numbers, once per case and per default locale. The data function adds every case
 * under both en_US and de_DE. Each row carries a ProjectInfo row, the reading's inputs, the Data
 * columns expected afterwards, and the CurrentProject and last-normalized values expected.
 * goldenReading builds the element table and a blank database, writes the project and a reading
 * whose calculated columns hold stale values, loads the project settings, runs the calculation by
 * date, and gathers every mismatch before failing. cleanup puts the default locale back to C after
 * each run.
 */
#include <QtTest>
#include <cmath>

#include "core/currentproject.h"
#include "core/elementdb.h"
#include "normalization/calculate.h"
#include "platform/database.h"
#include "storedreading.h"
#include "support/fixtures.h"
#include "support/testenv.h"

using namespace hv;

// One reading per bank count in project units far from SI, each against a reference
// state it differs from in every measured value, checked column by column against
// numbers computed independently from the formulas (a separate script, not this
// program's code); the multi-bank values that follow from the bank feeds were brought up
// to date when those came to be taken from the rebuilt feed flow. The readings carry stale calculated values,
// so a column the normalization should recompute and does not shows, and a column it must keep shows when it
// is touched.

namespace {

// The catalogue of the element database, then two custom elements: type 12 with its own
// flow exponent (DP4 must not count) and type 13 without one (1.4 applies).
bool loadElements(test::TestEnv& env) {
    // The element database file is written into the test environment first; LoadElementSpecs then
    // runs on the environment's program, and the next lines extend ElementTable as it stands after
    // that call.
    test::makeElementDatabase(env.path("ostrelmem.mdb"));
    // A failed load makes the helper return false, which goldenReading turns into a QVERIFY
    // failure before any project database is built.
    if (!LoadElementSpecs(env.prog())) return false;
    std::vector<ElementSpecRecord>& t = env.prog().ElementTable;
    // Resizing to 14 makes indices 12 and 13 exist whatever size the loaded table had: a shorter
    // table gains default records in between, and a longer one loses its entries past 13. The
    // cases select these two entries through ElementType 12 and 13.
    t.resize(14);
    // Type 12 is the system and bank-2 element of the two-bank case.
    t[12] = test::element(13, {2640, 2830, 3050, 2950, 1.62, 0.25}, true, 37.2);
    // Type 13 serves bank 2 of the three-bank case, and both the system and bank 1 of the one-bank
    // custom case.
    t[13] = test::element(14, {2500, 2750, 2800, 3000, 0, 0.5}, true, 37.2);
    // The model names are assigned after test::element builds the records, so they override any
    // Model the helper may have set.
    t[12].Model = "Custom 12";
    t[13].Model = "Custom 13";
    return true;
}

// Calculated columns as an earlier calculation might have left them.
// clang-format off
QVariantMap staleCalculated() {
    // Each value here differs from the value the cases expect, so a column the normalization
    // leaves untouched shows up as a mismatch. Besides calculated columns, the map also seeds
    // bank-3 and ConcPressure_2 inputs; the one- and two-bank cases expect these cleared to 0,
    // while the three-bank reading overwrites them. In one-bank cases, NormalizedPermFlow_1,
    // NormalizedSaltPassage_1, NormalizedDP_1 and B1DP are expected to keep 91, 0.02, 19 and 21.
    // PermbackPress_3 is spelled as the Data column is named, unlike the record's PermBackPress_3.
    return {{"ActualRejection", 0.5}, {"NormalizedPermFlow", 11.0}, {"NormalizedSaltPassage", 0.3},
            {"NormalizedDP", 12.0}, {"NetTMP", 13.0}, {"ActualFlux", 14.0}, {"NormalizedFlux", 15.0},
            {"SystemRecovery", 0.6}, {"SystemDP", 16.0}, {"B1Recovery", 0.45}, {"B1DP", 21.0},
            {"NormalizedPermFlow_1", 91.0}, {"NormalizedSaltPassage_1", 0.02}, {"NormalizedDP_1", 19.0},
            {"ActualFlux_1", 17.0}, {"NormalizedPermFlow_2", 1.0}, {"NormalizedSaltPassage_2", 0.1},
            {"NormalizedDP_2", 1.0}, {"ActualFlux_2", 3.0}, {"B2DP", 1.0}, {"B2Recovery", 0.3},
            {"SpecFlux", 9.0}, {"SpecFlux_1", 9.0}, {"SpecFlux_2", 9.0}, {"SpecFlux_3", 9.0},
            {"PermFlow_3", 2.5}, {"PermuS_3", 70.0}, {"FeedPressure_3", 120.0}, {"ConcPressure_2", 110.0},
            {"PermbackPress_3", 2.0}, {"NormalizedPermFlow_3", 1.5}, {"NormalizedSaltPassage_3", 0.11},
            {"NormalizedDP_3", 1.25}, {"ActualFlux_3", 3.5}, {"B3DP", 1.75}, {"B3Recovery", 0.21}};
}
// clang-format on

// The reference fields of the current project the normalization reads or changes, and
// the values it leaves behind.
double recordValue(const Program& p, const QString& name) {
    // Only the struct fields go through r; the three last normalized values are read straight from
    // the Program.
    const ProjectInfoRecord& r = p.CurrentProject;
    // Built once, on the first call, as pointers to double members, so a name resolves to its
    // field without one branch per column. Every expected record key must be one of these names or
    // one of the three Last names checked next.
    static const QHash<QString, double ProjectInfoRecord::*> fields = {
        {"FeedTemp", &ProjectInfoRecord::FeedTemp},
        {"FeeduS", &ProjectInfoRecord::FeeduS},
        {"PermuS", &ProjectInfoRecord::PermuS},
        {"PermuS_1", &ProjectInfoRecord::PermuS_1},
        {"PermuS_2", &ProjectInfoRecord::PermuS_2},
        {"PermuS_3", &ProjectInfoRecord::PermuS_3},
        {"FeedFlow", &ProjectInfoRecord::FeedFlow},
        {"ConcFlow", &ProjectInfoRecord::ConcFlow},
        {"PermFlow", &ProjectInfoRecord::PermFlow},
        {"PermFlow_1", &ProjectInfoRecord::PermFlow_1},
        {"PermFlow_2", &ProjectInfoRecord::PermFlow_2},
        {"PermFlow_3", &ProjectInfoRecord::PermFlow_3},
        {"FeedPressure", &ProjectInfoRecord::FeedPressure},
        {"FeedPressure_2", &ProjectInfoRecord::FeedPressure_2},
        {"FeedPressure_3", &ProjectInfoRecord::FeedPressure_3},
        {"ConcPressure", &ProjectInfoRecord::ConcPressure},
        {"ConcPressure_1", &ProjectInfoRecord::ConcPressure_1},
        {"ConcPressure_2", &ProjectInfoRecord::ConcPressure_2},
        {"PermBackPress", &ProjectInfoRecord::PermBackPress},
        {"PermBackPress_1", &ProjectInfoRecord::PermBackPress_1},
        {"PermBackPress_2", &ProjectInfoRecord::PermBackPress_2},
        {"PermBackPress_3", &ProjectInfoRecord::PermBackPress_3},
        {"AreaBank", &ProjectInfoRecord::AreaBank},
        {"AreaBank_1", &ProjectInfoRecord::AreaBank_1},
        {"AreaBank_2", &ProjectInfoRecord::AreaBank_2},
        {"AreaBank_3", &ProjectInfoRecord::AreaBank_3},
        {"ElapsedTimeRef", &ProjectInfoRecord::ElapsedTimeRef},
        {"OverallRecovery", &ProjectInfoRecord::OverallRecovery},
        {"DeltaPress", &ProjectInfoRecord::DeltaPress},
        {"DeltaPress_1", &ProjectInfoRecord::DeltaPress_1},
        {"DeltaPress_2", &ProjectInfoRecord::DeltaPress_2},
        {"DeltaPress_3", &ProjectInfoRecord::DeltaPress_3},
    };
    // These three values live on Program rather than on CurrentProject, so they are answered
    // before the field table is consulted.
    if (name == "LastNormalizedPermFlow") return p.LastNormalizedPermFlow;
    if (name == "LastNormalizedSaltPassage") return p.LastNormalizedSaltPassage;
    if (name == "LastNormalizedDP") return p.LastNormalizedDP;
    // An unknown name aborts the whole test run through qFatal instead of being compared against a
    // default 0, so a misspelled expected key cannot pass by chance.
    if (!fields.contains(name)) qFatal("no record field %s", qPrintable(name));
    // Dereferences the member pointer on the current project record; for example, "DeltaPress"
    // reads r.DeltaPress.
    return r.*fields.value(name);
}

// Relative 1e-9; a zero must come out exactly zero.
QString mismatch(const QString& what, double got, double want) {
    // The tolerance scales with the larger magnitude: want 100 and got 100.00000005 differ by 5e-8
    // against a bound of 1e-7, so they pass. With want 0 the bound is 1e-9 times |got|, which only
    // an exact 0 meets. A NaN on either side makes the comparison false, so it is reported.
    if (std::fabs(got - want) <= 1e-9 * std::max(std::fabs(got), std::fabs(want))) return {};
    // Both numbers are printed with 17 significant digits, so doubles that differ only in their
    // last bits print differently. An empty QString means a match, which the callers test with
    // isEmpty.
    return QString("%1: %2, expected %3").arg(what).arg(got, 0, 'g', 17).arg(want, 0, 'g', 17);
}

} // namespace

// The data function feeds goldenReading one row per locale and case, and the private static
// addCases fills those rows.
class TestCrossCheck : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup after each run of a test function, data rows included, so a de_DE
    // default set by goldenReading does not carry into the next row or into another test function.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Each case is added twice, under en_US and under de_DE, whose decimal separator is a comma.
    // Every expected number must therefore also come out with that default locale in force.
    void goldenReading_data() {
        // The columns are the locale name, the bank count, the ProjectInfo row, the reading's
        // inputs, the Data columns expected afterwards, and the expected CurrentProject and
        // last-normalized values, in the order addCases streams them.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("banks");
        QTest::addColumn<QVariantMap>("project");
        QTest::addColumn<QVariantMap>("reading");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QVariantMap>("record");
        // Golden numbers computed independently from the formulas, not by this program.
        for (const char* locale : {"en_US", "de_DE"})
            addCases(locale);
    }

    // The calculation receives only the program and the reading's date. The locale, element table,
    // database path, ProjectInfo row, reading row and loaded settings therefore all have to be in
    // place before it runs.
    void goldenReading() {
        QFETCH(QString, locale);
        QFETCH(int, banks);
        QFETCH(QVariantMap, project);
        QFETCH(QVariantMap, reading);
        QFETCH(QVariantMap, stored);
        QFETCH(QVariantMap, record);
        // The locale is set before anything is written or parsed, so both the database setup and
        // the calculation see it; cleanup resets it.
        QLocale::setDefault(QLocale(locale));

        // Constructed per row; its path() places this row's files, and its prompts are checked
        // after the calculation.
        test::TestEnv env;
        Program& p = env.prog();
        QVERIFY(loadElements(env));
        // The returned path becomes ProjectDatabasePath, which is how the calculation, given only
        // the program, finds this database.
        const QString db = test::makeBlankDatabase(env.path("db.hv3.mdb"));
        p.ProjectDatabasePath = db;
        // The bank count goes to the helper alongside the row, so the ProjectInfo row is written
        // for that many banks.
        test::insertProjectInfo(db, banks, project);
        // The stale values go in first, and the reading's inputs are laid over them, since
        // QMap::insert of a whole map replaces shared keys. In the first one-bank case, the
        // reading's ActualFlux_1 of 1.234e-06 replaces the stale 17.0 and is expected unchanged
        // afterwards.
        QVariantMap row = staleCalculated();
        row.insert(reading);
        // The row's ID is kept so the same row can be read back after the calculation.
        const qint64 id = test::insertReading(db, banks, row);
        {
            // The handle lives only in this block, so it is out of scope before the calculation
            // runs. LoadProjectSettings takes the first ProjectInfo row, which is the one just
            // inserted into the blank database.
            Database d = Database::open(db);
            LoadProjectSettings(p, d.select("SELECT * FROM ProjectInfo").first());
        }

        // The way the data collection window calls it: by the reading's date.
        QVERIFY(test::CalculateStoredReading(p, parseDbDate(reading.value("TheDate").toString()), 0));
        // Compared against an empty string, so any text the prompt check returns fails the row and
        // is shown as the failure.
        QCOMPARE(env.prompts.verify(), QString());

        // Reopened after the calculation to read what it wrote.
        Database d = Database::open(db);
        const DbRow got = d.select("SELECT * FROM Data WHERE ID = ?", {id}).first();
        QStringList wrong;
        // Only the columns named in the expected map are checked; all other Data columns are
        // ignored.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (const QString m = mismatch(it.key(), got.toDouble(it.key()), it.value().toDouble());
                !m.isEmpty())
                wrong << m;
        // Expected record names are resolved through recordValue, where an unknown name stops the
        // run. The CurrentProject/ prefix marks these entries in the message, including the three
        // Last values that are held on Program.
        for (auto it = record.begin(); it != record.end(); ++it)
            if (const QString m =
                    mismatch("CurrentProject/" + it.key(), recordValue(p, it.key()), it.value().toDouble());
                !m.isEmpty())
                wrong << m;
        // Mismatches from both loops are gathered first, so one failing row reports every wrong
        // column at once, one per line.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
    }

private:
    // Defined below; each call appends one row per case for the given locale.
    static void addCases(const char* locale);
};

// Per case: the ProjectInfo row, the reading, the Data columns expected after it, and the
// CurrentProject fields and last normalized values expected. The expected numbers were
// computed independently from the formulas, not by this program.
// clang-format off
void TestCrossCheck::addCases(const char* locale) {
    // One bank in the units the name gives. The expected ElapsedTimeHrs matches ElapsedTimeRef
    // plus the hours since DateReference, to two decimals: 420 days and 6.5 h give 10086.5, plus
    // 120.5 gives 10207. FeedFlow is stored as PermFlow plus ConcFlow, 92.5 + 35.4 = 127.9 instead
    // of the 128 read, and B1Recovery is 92.5 / 127.9. ConcuS follows (1720 × 127.9 − 41.5 × 92.5)
    // / 35.4 = 6105.91. ConcPressure_1 takes ConcPressure, 148.9. The record's FeedFlow becomes
    // 100 + 33.3, OverallRecovery 100 / 133.3, and DeltaPress 180 − 160.
    QTest::addRow("%s, oneBankGpmPsiF", locale) << QString(locale) << 1
        << QVariantMap{
        {"NumBanks", 1}, {"unitFlow", 4}, {"unitTemp", 0}, {"unitPress", 0}, {"unitFlux", 0},
        {"DateReference", QString("2023-01-10 08:00:00")}, {"ElapsedTimeRef", 120.5}, {"FeedTemp", 68.0},
        {"FeeduS", 1500.0}, {"PermuS", 25.0}, {"PermuS_1", 25.0}, {"PermuS_2", 0.0}, {"PermuS_3", 0.0},
        {"FeedFlow", 130.0}, {"ConcFlow", 33.3}, {"PermFlow", 100.0}, {"PermFlow_1", 100.0},
        {"PermFlow_2", 0.0}, {"PermFlow_3", 0.0}, {"FeedPressure", 180.0}, {"FeedPressure_2", 0.0},
        {"FeedPressure_3", 0.0}, {"ConcPressure", 160.0}, {"ConcPressure_1", 160.0}, {"ConcPressure_2", 0.0},
        {"PermBackPress", 5.0}, {"PermBackPress_1", 5.0}, {"PermBackPress_2", 0.0}, {"PermBackPress_3", 0.0},
        {"ElementType", 1}, {"ElementType_1", 1}, {"ElementType_2", 0}, {"ElementType_3", 0},
        {"NumElementsBank", 18}, {"NumElementsBank_1", 18}, {"NumElementsBank_2", 0}, {"NumElementsBank_3", 0},
        {"AreaBank", 610.2}, {"AreaBank_1", 610.2}, {"AreaBank_2", 0.0}, {"AreaBank_3", 0.0},
        {"OverallRecovery", 0.7}, {"DeltaPress", 15.0}, {"DeltaPress_1", 7.0}, {"DeltaPress_2", 3.0},
        {"DeltaPress_3", 2.0}}
        << QVariantMap{
        {"ActualFlux_1", 1.234e-06}, {"TheDate", QString("2024-03-05 14:30:00")}, {"Temperature", 86.0},
        {"FeeduS", 1720.0}, {"PermuS", 41.5}, {"ConcuS", 5000.0}, {"FeedFlow", 128.0}, {"ConcFlow", 35.4},
        {"PermFlow", 92.5}, {"FeedPressure", 171.2}, {"ConcPressure", 148.9}, {"ConcPressure_1", 150.0},
        {"PermBackPress", 7.3}, {"PermBackPress_1", 6.1}, {"PermuS_1", 40.0}, {"PermuS_2", 60.0},
        {"PermFlow_1", 92.0}, {"PermFlow_2", 5.0}, {"FeedPressure_2", 140.0}, {"PermBackPress_2", 3.0}}
        << QVariantMap{
        {"ElapsedTimeHrs", 10207.0}, {"ActualRejection", 0.9887620343359236},
        {"NormalizedPermFlow", 74.77115580541816}, {"NormalizedSaltPassage", 0.008300915569655946},
        {"NormalizedDP", 28.658422826671178}, {"NetTMP", 131.79870055351913},
        {"ActualFlux", 20.27945958750737}, {"NormalizedFlux", 16.392633864510213},
        {"NormalizedPermFlow_1", 91.0}, {"NormalizedSaltPassage_1", 0.02}, {"NormalizedDP_1", 19.0},
        {"ActualFlux_1", 1.234e-06}, {"NormalizedPermFlow_2", 0.0}, {"NormalizedSaltPassage_2", 0.0},
        {"NormalizedDP_2", 0.0}, {"ActualFlux_2", 0.0}, {"B1Recovery", 0.7232212666145426},
        {"B2Recovery", 0.0}, {"B1DP", 21.0}, {"B2DP", 0.0}, {"ConcPressure_1", 148.9},
        {"NormalizedPermFlow_3", 0.0}, {"NormalizedSaltPassage_3", 0.0}, {"NormalizedDP_3", 0.0},
        {"ActualFlux_3", 0.0}, {"B3Recovery", 0.0}, {"B3DP", 0.0}, {"SystemRecovery", 0.7232212666145426},
        {"SystemDP", 22.299999999999983}, {"ConcuS", 6105.911016949153}, {"PermFlow_2", 0.0},
        {"PermuS_2", 0.0}, {"FeedPressure_2", 0.0}, {"PermBackPress_2", 0.0}, {"PermFlow_3", 0.0},
        {"PermuS_3", 0.0}, {"FeedPressure_3", 0.0}, {"ConcPressure_2", 0.0}, {"PermbackPress_3", 0.0},
        {"PermFlow", 92.5}, {"FeedFlow", 127.9}, {"SpecFlux", 0.11216540770527347},
        {"SpecFlux_1", 0.11216540770527347}, {"SpecFlux_2", 0.0}, {"SpecFlux_3", 0.0}, {"PermFlow_1", 92.0},
        {"PermuS_1", 40.0}, {"PermBackPress_1", 6.1}}
        << QVariantMap{
        {"FeedTemp", 68.0}, {"FeeduS", 1500.0}, {"PermuS", 25.0}, {"PermuS_1", 25.0}, {"PermuS_2", 0.0},
        {"PermuS_3", 0.0}, {"FeedFlow", 133.3}, {"ConcFlow", 33.3}, {"PermFlow", 100.0}, {"PermFlow_1", 100.0},
        {"PermFlow_2", 0.0}, {"PermFlow_3", 0.0}, {"FeedPressure", 180.0}, {"FeedPressure_2", 0.0},
        {"FeedPressure_3", 0.0}, {"ConcPressure", 160.0}, {"ConcPressure_1", 160.0}, {"ConcPressure_2", 0.0},
        {"PermBackPress", 5.0}, {"PermBackPress_1", 5.0}, {"PermBackPress_2", 0.0}, {"PermBackPress_3", 0.0},
        {"AreaBank", 610.2}, {"AreaBank_1", 610.2}, {"AreaBank_2", 0.0}, {"AreaBank_3", 0.0},
        {"ElapsedTimeRef", 120.5}, {"OverallRecovery", 0.7501875468867216}, {"DeltaPress", 20.0},
        {"DeltaPress_1", 7.0}, {"DeltaPress_2", 3.0}, {"DeltaPress_3", 2.0},
        {"LastNormalizedPermFlow", 74.77115580541816}, {"LastNormalizedSaltPassage", 0.008300915569655946},
        {"LastNormalizedDP", 28.658422826671178}};
    // Two banks, with element type 12 for the system and bank 2. PermFlow is stored as the bank
    // sum, 29.6 + 14.5 = 44.1, and FeedFlow as 44.1 + 16.4 = 60.5. Bank 2's recovery takes bank
    // 1's concentrate as its feed: 14.5 / (60.5 − 29.6) = 0.4693. B1DP is 15.1 − 14.0 and B2DP is
    // 13.85 − 12.7, and SystemDP is their sum, 2.25, not 15.1 − 12.7. The system
    // NormalizedPermFlow equals the bank values added, 38.809 + 18.054. Elapsed hours, 903 days
    // and 6.753 h from a reference of 0, round to 21678.75.
    QTest::addRow("%s, twoBanksM3hBarC", locale) << QString(locale) << 2
        << QVariantMap{
        {"NumBanks", 2}, {"unitFlow", 13}, {"unitTemp", 1}, {"unitPress", 8}, {"unitFlux", 1},
        {"DateReference", QString("2022-06-01 00:00:00")}, {"ElapsedTimeRef", 0.0}, {"FeedTemp", 25.0},
        {"FeeduS", 2400.0}, {"PermuS", 38.0}, {"PermuS_1", 30.0}, {"PermuS_2", 55.0}, {"PermuS_3", 0.0},
        {"FeedFlow", 60.0}, {"ConcFlow", 15.1}, {"PermFlow", 45.6}, {"PermFlow_1", 30.2}, {"PermFlow_2", 15.3},
        {"PermFlow_3", 0.0}, {"FeedPressure", 13.8}, {"FeedPressure_2", 12.6}, {"FeedPressure_3", 0.0},
        {"ConcPressure", 11.7}, {"ConcPressure_1", 12.9}, {"ConcPressure_2", 0.0}, {"PermBackPress", 0.4},
        {"PermBackPress_1", 0.45}, {"PermBackPress_2", 0.6}, {"PermBackPress_3", 0.0}, {"ElementType", 12},
        {"ElementType_1", 4}, {"ElementType_2", 12}, {"ElementType_3", 0}, {"NumElementsBank", 36},
        {"NumElementsBank_1", 24}, {"NumElementsBank_2", 12}, {"NumElementsBank_3", 0}, {"AreaBank", 1339.2},
        {"AreaBank_1", 892.8}, {"AreaBank_2", 446.4}, {"AreaBank_3", 0.0}, {"OverallRecovery", 0.75},
        {"DeltaPress", 2.0}, {"DeltaPress_1", 0.9}, {"DeltaPress_2", 0.9}, {"DeltaPress_3", 0.7}}
        << QVariantMap{
        {"TheDate", QString("2024-11-20 06:45:10")}, {"Temperature", 14.5}, {"FeeduS", 2650.0},
        {"PermuS", 52.0}, {"ConcuS", 9000.0}, {"FeedFlow", 61.3}, {"ConcFlow", 16.4}, {"PermFlow", 44.0},
        {"FeedPressure", 15.1}, {"ConcPressure", 12.7}, {"ConcPressure_1", 14.0}, {"PermBackPress", 0.55},
        {"PermBackPress_1", 0.9}, {"PermuS_1", 41.0}, {"PermuS_2", 78.0}, {"PermFlow_1", 29.6},
        {"PermFlow_2", 14.5}, {"FeedPressure_2", 13.85}, {"PermBackPress_2", 0.75}}
        << QVariantMap{
        {"ElapsedTimeHrs", 21678.75}, {"ActualRejection", 0.9911461743935324},
        {"NormalizedPermFlow", 56.863591485378066}, {"NormalizedSaltPassage", 0.013123235655250516},
        {"NormalizedDP", 1.7133721612021042}, {"NetTMP", 11.251503047752422},
        {"ActualFlux", 32.93010752688172}, {"NormalizedFlux", 41.851216611434715},
        {"NormalizedPermFlow_1", 38.80926823683501}, {"NormalizedSaltPassage_1", 0.014211789008645065},
        {"NormalizedDP_1", 0.8616359549535818}, {"ActualFlux_1", 33.15412186379928},
        {"NormalizedPermFlow_2", 18.05432324854306}, {"NormalizedSaltPassage_2", 0.01437945450754587},
        {"NormalizedDP_2", 0.8517362062485225}, {"ActualFlux_2", 32.482078853046595},
        {"B1Recovery", 0.4892561983471075}, {"B2Recovery", 0.46925566343042074}, {"B1DP", 1.0999999999999996},
        {"B2DP", 1.1500000000000004}, {"ConcPressure_1", 14.0}, {"NormalizedPermFlow_3", 0.0},
        {"NormalizedSaltPassage_3", 0.0}, {"NormalizedDP_3", 0.0}, {"ActualFlux_3", 0.0}, {"B3Recovery", 0.0},
        {"B3DP", 0.0}, {"SystemRecovery", 0.7289256198347107}, {"SystemDP", 2.25},
        {"ConcuS", 9636.085365853658}, {"PermFlow_2", 14.5}, {"PermuS_2", 78.0}, {"FeedPressure_2", 13.85},
        {"PermBackPress_2", 0.75}, {"PermFlow_3", 0.0}, {"PermuS_3", 0.0}, {"FeedPressure_3", 0.0},
        {"ConcPressure_2", 0.0}, {"PermbackPress_3", 0.0}, {"PermFlow", 44.1}, {"FeedFlow", 60.5},
        {"SpecFlux", 4.0434671034509835}, {"SpecFlux_1", 3.7912804195672924},
        {"SpecFlux_2", 4.644465996967893}, {"SpecFlux_3", 0.0}, {"PermFlow_1", 29.6}, {"PermuS_1", 41.0},
        {"PermBackPress_1", 0.9}}
        << QVariantMap{
        {"FeedTemp", 25.0}, {"FeeduS", 2400.0}, {"PermuS", 38.0}, {"PermuS_1", 30.0}, {"PermuS_2", 55.0},
        {"PermuS_3", 0.0}, {"FeedFlow", 60.7}, {"ConcFlow", 15.1}, {"PermFlow", 45.6}, {"PermFlow_1", 30.2},
        {"PermFlow_2", 15.3}, {"PermFlow_3", 0.0}, {"FeedPressure", 13.8}, {"FeedPressure_2", 12.6},
        {"FeedPressure_3", 0.0}, {"ConcPressure", 11.7}, {"ConcPressure_1", 12.9}, {"ConcPressure_2", 0.0},
        {"PermBackPress", 0.4}, {"PermBackPress_1", 0.45}, {"PermBackPress_2", 0.6}, {"PermBackPress_3", 0.0},
        {"AreaBank", 1339.2}, {"AreaBank_1", 892.8}, {"AreaBank_2", 446.4}, {"AreaBank_3", 0.0},
        {"ElapsedTimeRef", 0.0}, {"OverallRecovery", 0.7512355848434926}, {"DeltaPress", 2.1000000000000014},
        {"DeltaPress_1", 0.9000000000000004}, {"DeltaPress_2", 0.9000000000000004}, {"DeltaPress_3", 0.7},
        {"LastNormalizedPermFlow", 56.863591485378066}, {"LastNormalizedSaltPassage", 0.013123235655250516},
        {"LastNormalizedDP", 1.7133721612021042}};
    // Three banks, with bank 2 on custom type 13. The reading supplies the bank-3 and
    // ConcPressure_2 columns, so these replace the stale ones and are expected as read. Feeds
    // cascade: the permeate sum of 1695 plus 655 gives 2350, bank 2 gets 2350 − 870 = 1480, and
    // bank 3 gets 1480 − 525 = 955, so B3Recovery is 300 / 955. The bank drops of 135, 125 and 125
    // sum to a SystemDP of 385. All four record DeltaPress fields are refreshed: 2900 − 2520, 2900
    // − 2780, 2760 − 2650 and 2630 − 2520.
    QTest::addRow("%s, threeBanksM3dKPaC", locale) << QString(locale) << 3
        << QVariantMap{
        {"NumBanks", 3}, {"unitFlow", 14}, {"unitTemp", 1}, {"unitPress", 9}, {"unitFlux", 2},
        {"DateReference", QString("2021-03-15 12:00:00")}, {"ElapsedTimeRef", 350.25}, {"FeedTemp", 27.0},
        {"FeeduS", 9000.0}, {"PermuS", 180.0}, {"PermuS_1", 120.0}, {"PermuS_2", 210.0}, {"PermuS_3", 420.0},
        {"FeedFlow", 2390.0}, {"ConcFlow", 600.0}, {"PermFlow", 1800.0}, {"PermFlow_1", 900.0},
        {"PermFlow_2", 560.0}, {"PermFlow_3", 340.0}, {"FeedPressure", 2900.0}, {"FeedPressure_2", 2760.0},
        {"FeedPressure_3", 2630.0}, {"ConcPressure", 2520.0}, {"ConcPressure_1", 2780.0},
        {"ConcPressure_2", 2650.0}, {"PermBackPress", 150.0}, {"PermBackPress_1", 155.0},
        {"PermBackPress_2", 120.0}, {"PermBackPress_3", 100.0}, {"ElementType", 8}, {"ElementType_1", 8},
        {"ElementType_2", 13}, {"ElementType_3", 7}, {"NumElementsBank", 84}, {"NumElementsBank_1", 42},
        {"NumElementsBank_2", 24}, {"NumElementsBank_3", 18}, {"AreaBank", 3340.0}, {"AreaBank_1", 1717.8},
        {"AreaBank_2", 981.6}, {"AreaBank_3", 635.4}, {"OverallRecovery", 0.7}, {"DeltaPress", 300.0},
        {"DeltaPress_1", 100.0}, {"DeltaPress_2", 100.0}, {"DeltaPress_3", 100.0}}
        << QVariantMap{
        {"PermFlow_3", 300.0}, {"PermuS_3", 590.0}, {"FeedPressure_3", 2750.0}, {"ConcPressure_2", 2770.0},
        {"PermbackPress_3", 110.0}, {"TheDate", QString("2024-02-29 23:59:59")}, {"Temperature", 31.2},
        {"FeeduS", 9650.0}, {"PermuS", 260.0}, {"ConcuS", 20000.0}, {"FeedFlow", 2362.0}, {"ConcFlow", 655.0},
        {"PermFlow", 1700.0}, {"FeedPressure", 3050.0}, {"ConcPressure", 2625.0}, {"ConcPressure_1", 2915.0},
        {"PermBackPress", 165.0}, {"PermBackPress_1", 180.0}, {"PermuS_1", 170.0}, {"PermuS_2", 300.0},
        {"PermFlow_1", 870.0}, {"PermFlow_2", 525.0}, {"FeedPressure_2", 2895.0}, {"PermBackPress_2", 130.0}}
        << QVariantMap{
        {"ElapsedTimeHrs", 26306.25}, {"ActualRejection", 0.9882365223950053},
        {"NormalizedPermFlow", 1428.584649982775}, {"NormalizedSaltPassage", 0.010457050122395818},
        {"NormalizedDP", 417.06618880122477}, {"NetTMP", 1834.8241644243458},
        {"ActualFlux", 508.27635840230295}, {"NormalizedFlux", 424.1125778017439},
        {"NormalizedPermFlow_1", 737.7917221318112}, {"NormalizedSaltPassage_1", 0.010353544429415017},
        {"NormalizedDP_1", 151.692313016546}, {"ActualFlux_1", 506.4617534055186},
        {"NormalizedPermFlow_2", 445.2111127023718}, {"NormalizedSaltPassage_2", 0.011469624931728593},
        {"NormalizedDP_2", 137.07113792846454}, {"ActualFlux_2", 534.841075794621},
        {"B1Recovery", 0.3702127659574468}, {"B2Recovery", 0.3547297297297297}, {"B1DP", 135.0},
        {"B2DP", 125.0}, {"ConcPressure_1", 2915.0}, {"NormalizedPermFlow_3", 245.58181514859214},
        {"NormalizedSaltPassage_3", 0.01495425431061806}, {"NormalizedDP_3", 128.30273785621426},
        {"ActualFlux_3", 472.14353163361665}, {"B3Recovery", 0.31413612565445026}, {"B3DP", 125.0},
        {"SystemRecovery", 0.7212765957446808}, {"SystemDP", 385.0}, {"ConcuS", 33949.31297709924},
        {"PermFlow_2", 525.0}, {"PermuS_2", 300.0}, {"FeedPressure_2", 2895.0}, {"PermBackPress_2", 130.0},
        {"PermFlow_3", 300.0}, {"PermuS_3", 590.0}, {"FeedPressure_3", 2750.0}, {"ConcPressure_2", 2770.0},
        {"PermbackPress_3", 110.0}, {"PermFlow", 1695.0}, {"FeedFlow", 2350.0},
        {"SpecFlux", 0.24472435028753506}, {"SpecFlux_1", 0.19698136506192246},
        {"SpecFlux_2", 0.2534937042302324}, {"SpecFlux_3", 0.3124867157767991}, {"PermFlow_1", 870.0},
        {"PermuS_1", 170.0}, {"PermBackPress_1", 180.0}}
        << QVariantMap{
        {"FeedTemp", 27.0}, {"FeeduS", 9000.0}, {"PermuS", 180.0}, {"PermuS_1", 120.0}, {"PermuS_2", 210.0},
        {"PermuS_3", 420.0}, {"FeedFlow", 2400.0}, {"ConcFlow", 600.0}, {"PermFlow", 1800.0},
        {"PermFlow_1", 900.0}, {"PermFlow_2", 560.0}, {"PermFlow_3", 340.0}, {"FeedPressure", 2900.0},
        {"FeedPressure_2", 2760.0}, {"FeedPressure_3", 2630.0}, {"ConcPressure", 2520.0},
        {"ConcPressure_1", 2780.0}, {"ConcPressure_2", 2650.0}, {"PermBackPress", 150.0},
        {"PermBackPress_1", 155.0}, {"PermBackPress_2", 120.0}, {"PermBackPress_3", 100.0},
        {"AreaBank", 3340.0}, {"AreaBank_1", 1717.8}, {"AreaBank_2", 981.6}, {"AreaBank_3", 635.4},
        {"ElapsedTimeRef", 350.25}, {"OverallRecovery", 0.75}, {"DeltaPress", 380.0}, {"DeltaPress_1", 120.0},
        {"DeltaPress_2", 110.0}, {"DeltaPress_3", 110.0}, {"LastNormalizedPermFlow", 1428.584649982775},
        {"LastNormalizedSaltPassage", 0.010457050122395818}, {"LastNormalizedDP", 417.06618880122477}};
    // One bank on custom type 13. As in the first case, the stale bank-1 columns and B1DP are
    // kept, and the reading's ActualFlux_1 of 17.3 passes through. FeedFlow becomes 20.6 + 7.8 =
    // 28.4, and ConcPressure_1 takes ConcPressure, 9.05, over the 9.5 read. SystemDP is 10.2 −
    // 9.05 = 1.15. The record gets FeedFlow 22 + 7.5 = 29.5, OverallRecovery 22 / 29.5 = 0.7458
    // and DeltaPress 9.5 − 8.4, while DeltaPress_1 keeps its 1.0. Elapsed hours are 10 plus
    // 737.33.
    QTest::addRow("%s, oneBankCustomM3hBarC", locale) << QString(locale) << 1
        << QVariantMap{
        {"NumBanks", 1}, {"unitFlow", 13}, {"unitTemp", 1}, {"unitPress", 8}, {"unitFlux", 1},
        {"DateReference", QString("2024-01-01 00:00:00")}, {"ElapsedTimeRef", 10.0}, {"FeedTemp", 18.0},
        {"FeeduS", 800.0}, {"PermuS", 12.0}, {"PermuS_1", 12.0}, {"PermuS_2", 0.0}, {"PermuS_3", 0.0},
        {"FeedFlow", 28.0}, {"ConcFlow", 7.5}, {"PermFlow", 22.0}, {"PermFlow_1", 22.0}, {"PermFlow_2", 0.0},
        {"PermFlow_3", 0.0}, {"FeedPressure", 9.5}, {"FeedPressure_2", 0.0}, {"FeedPressure_3", 0.0},
        {"ConcPressure", 8.4}, {"ConcPressure_1", 8.4}, {"ConcPressure_2", 0.0}, {"PermBackPress", 0.2},
        {"PermBackPress_1", 0.2}, {"PermBackPress_2", 0.0}, {"PermBackPress_3", 0.0}, {"ElementType", 13},
        {"ElementType_1", 13}, {"ElementType_2", 0}, {"ElementType_3", 0}, {"NumElementsBank", 12},
        {"NumElementsBank_1", 12}, {"NumElementsBank_2", 0}, {"NumElementsBank_3", 0}, {"AreaBank", 446.4},
        {"AreaBank_1", 446.4}, {"AreaBank_2", 0.0}, {"AreaBank_3", 0.0}, {"OverallRecovery", 0.5},
        {"DeltaPress", 1.0}, {"DeltaPress_1", 1.0}, {"DeltaPress_2", 0.0}, {"DeltaPress_3", 0.0}}
        << QVariantMap{
        {"ActualFlux_1", 17.3}, {"TheDate", QString("2024-01-31 17:20:00")}, {"Temperature", 27.5},
        {"FeeduS", 760.0}, {"PermuS", 15.5}, {"ConcuS", 3000.0}, {"FeedFlow", 29.0}, {"ConcFlow", 7.8},
        {"PermFlow", 20.6}, {"FeedPressure", 10.2}, {"ConcPressure", 9.05}, {"ConcPressure_1", 9.5},
        {"PermBackPress", 0.3}, {"PermBackPress_1", 0.25}, {"PermuS_1", 15.0}, {"PermuS_2", 20.0},
        {"PermFlow_1", 20.0}, {"PermFlow_2", 1.0}, {"FeedPressure_2", 8.0}, {"PermBackPress_2", 0.1}}
        << QVariantMap{
        {"ElapsedTimeHrs", 747.33}, {"ActualRejection", 0.990227681376594},
        {"NormalizedPermFlow", 14.48135320694573}, {"NormalizedSaltPassage", 0.007052187520709155},
        {"NormalizedDP", 1.4678480969832286}, {"NetTMP", 8.699434055774017},
        {"ActualFlux", 46.146953405017925}, {"NormalizedFlux", 32.44030736322968},
        {"NormalizedPermFlow_1", 91.0}, {"NormalizedSaltPassage_1", 0.02}, {"NormalizedDP_1", 19.0},
        {"ActualFlux_1", 17.3}, {"NormalizedPermFlow_2", 0.0}, {"NormalizedSaltPassage_2", 0.0},
        {"NormalizedDP_2", 0.0}, {"ActualFlux_2", 0.0}, {"B1Recovery", 0.7253521126760564},
        {"B2Recovery", 0.0}, {"B1DP", 21.0}, {"B2DP", 0.0}, {"ConcPressure_1", 9.05},
        {"NormalizedPermFlow_3", 0.0}, {"NormalizedSaltPassage_3", 0.0}, {"NormalizedDP_3", 0.0},
        {"ActualFlux_3", 0.0}, {"B3Recovery", 0.0}, {"B3DP", 0.0}, {"SystemRecovery", 0.7253521126760564},
        {"SystemDP", 1.1499999999999986}, {"ConcuS", 2726.24358974359}, {"PermFlow_2", 0.0}, {"PermuS_2", 0.0},
        {"FeedPressure_2", 0.0}, {"PermBackPress_2", 0.0}, {"PermFlow_3", 0.0}, {"PermuS_3", 0.0},
        {"FeedPressure_3", 0.0}, {"ConcPressure_2", 0.0}, {"PermbackPress_3", 0.0}, {"PermFlow", 20.6},
        {"FeedFlow", 28.400000000000002}, {"SpecFlux", 4.015967011399217}, {"SpecFlux_1", 4.015967011399217},
        {"SpecFlux_2", 0.0}, {"SpecFlux_3", 0.0}, {"PermFlow_1", 20.0}, {"PermuS_1", 15.0},
        {"PermBackPress_1", 0.25}}
        << QVariantMap{
        {"FeedTemp", 18.0}, {"FeeduS", 800.0}, {"PermuS", 12.0}, {"PermuS_1", 12.0}, {"PermuS_2", 0.0},
        {"PermuS_3", 0.0}, {"FeedFlow", 29.5}, {"ConcFlow", 7.5}, {"PermFlow", 22.0}, {"PermFlow_1", 22.0},
        {"PermFlow_2", 0.0}, {"PermFlow_3", 0.0}, {"FeedPressure", 9.5}, {"FeedPressure_2", 0.0},
        {"FeedPressure_3", 0.0}, {"ConcPressure", 8.4}, {"ConcPressure_1", 8.4}, {"ConcPressure_2", 0.0},
        {"PermBackPress", 0.2}, {"PermBackPress_1", 0.2}, {"PermBackPress_2", 0.0}, {"PermBackPress_3", 0.0},
        {"AreaBank", 446.4}, {"AreaBank_1", 446.4}, {"AreaBank_2", 0.0}, {"AreaBank_3", 0.0},
        {"ElapsedTimeRef", 10.0}, {"OverallRecovery", 0.7457627118644068}, {"DeltaPress", 1.0999999999999996},
        {"DeltaPress_1", 1.0}, {"DeltaPress_2", 0.0}, {"DeltaPress_3", 0.0},
        {"LastNormalizedPermFlow", 14.48135320694573}, {"LastNormalizedSaltPassage", 0.007052187520709155},
        {"LastNormalizedDP", 1.4678480969832286}};
    // Two banks with no bank-1 permeate: PermFlow_1 and PermuS_1 both read 0. Bank 1's normalized
    // flow, salt passage, flux and recovery come out 0, yet NormalizedDP_1 is still computed, and
    // the system normalized flow equals bank 2's 353.689. PermFlow is rebuilt as 0 + 352 over the
    // 340 read, FeedFlow as 352 + 560 = 912, and B2Recovery is 352 / (912 − 0). B1DP is 16.0 −
    // 15.0 and B2DP is 14.8 − 13.6. The record's OverallRecovery stays 0.7 because 980 / 1400 is
    // already 0.7, and DeltaPress_3 keeps 0.4.
    QTest::addRow("%s, twoBanksNoBankOnePermeate", locale) << QString(locale) << 2
        << QVariantMap{
        {"NumBanks", 2}, {"unitFlow", 10}, {"unitTemp", 0}, {"unitPress", 7}, {"unitFlux", 2},
        {"DateReference", QString("2023-09-01 06:00:00")}, {"ElapsedTimeRef", 48.0}, {"FeedTemp", 72.5},
        {"FeeduS", 3100.0}, {"PermuS", 60.0}, {"PermuS_1", 45.0}, {"PermuS_2", 95.0}, {"PermuS_3", 0.0},
        {"FeedFlow", 1400.0}, {"ConcFlow", 420.0}, {"PermFlow", 980.0}, {"PermFlow_1", 650.0},
        {"PermFlow_2", 330.0}, {"PermFlow_3", 0.0}, {"FeedPressure", 15.2}, {"FeedPressure_2", 14.1},
        {"FeedPressure_3", 0.0}, {"ConcPressure", 13.0}, {"ConcPressure_1", 14.3}, {"ConcPressure_2", 0.0},
        {"PermBackPress", 0.35}, {"PermBackPress_1", 0.35}, {"PermBackPress_2", 0.5}, {"PermBackPress_3", 0.0},
        {"ElementType", 2}, {"ElementType_1", 4}, {"ElementType_2", 8}, {"ElementType_3", 0},
        {"NumElementsBank", 30}, {"NumElementsBank_1", 18}, {"NumElementsBank_2", 12},
        {"NumElementsBank_3", 0}, {"AreaBank", 1116.0}, {"AreaBank_1", 669.6}, {"AreaBank_2", 446.4},
        {"AreaBank_3", 0.0}, {"OverallRecovery", 0.7}, {"DeltaPress", 2.2}, {"DeltaPress_1", 0.9},
        {"DeltaPress_2", 1.1}, {"DeltaPress_3", 0.4}}
        << QVariantMap{
        {"TheDate", QString("2023-12-24 18:05:00")}, {"Temperature", 61.3}, {"FeeduS", 3350.0},
        {"PermuS", 71.0}, {"ConcuS", 8000.0}, {"FeedFlow", 905.0}, {"ConcFlow", 560.0}, {"PermFlow", 340.0},
        {"FeedPressure", 16.0}, {"ConcPressure", 13.6}, {"ConcPressure_1", 15.0}, {"PermBackPress", 0.4},
        {"PermBackPress_1", 0.8}, {"PermuS_1", 0.0}, {"PermuS_2", 102.0}, {"PermFlow_1", 0.0},
        {"PermFlow_2", 352.0}, {"FeedPressure_2", 14.8}, {"PermBackPress_2", 0.55}}
        << QVariantMap{
        {"ElapsedTimeHrs", 2796.08}, {"ActualRejection", 0.984920918436346},
        {"NormalizedPermFlow", 353.68873518174235}, {"NormalizedSaltPassage", 0.009782265328064014},
        {"NormalizedDP", 1.8503592611313968}, {"NetTMP", 12.718306069145227},
        {"ActualFlux", 454.2578544253789}, {"NormalizedFlux", 496.75016806668094},
        {"NormalizedPermFlow_1", 0.0}, {"NormalizedSaltPassage_1", 0.0},
        {"NormalizedDP_1", 1.1104583565453288}, {"ActualFlux_1", 0.0},
        {"NormalizedPermFlow_2", 353.68873518174235}, {"NormalizedSaltPassage_2", 0.02971997016099633},
        {"NormalizedDP_2", 0.739900904586068}, {"ActualFlux_2", 1135.6446360634473}, {"B1Recovery", 0.0},
        {"B2Recovery", 0.38596491228070173}, {"B1DP", 1.0}, {"B2DP", 1.200000000000001},
        {"ConcPressure_1", 15.0}, {"NormalizedPermFlow_3", 0.0}, {"NormalizedSaltPassage_3", 0.0},
        {"NormalizedDP_3", 0.0}, {"ActualFlux_3", 0.0}, {"B3Recovery", 0.0}, {"B3DP", 0.0},
        {"SystemRecovery", 0.38596491228070173}, {"SystemDP", 2.200000000000001},
        {"ConcuS", 5411.085714285714}, {"PermFlow_2", 352.0}, {"PermuS_2", 102.0}, {"FeedPressure_2", 14.8},
        {"PermBackPress_2", 0.55}, {"PermFlow_3", 0.0}, {"PermuS_3", 0.0}, {"FeedPressure_3", 0.0},
        {"ConcPressure_2", 0.0}, {"PermbackPress_3", 0.0}, {"PermFlow", 352.0}, {"FeedFlow", 912.0},
        {"SpecFlux", 43.84808037230854}, {"SpecFlux_1", 0.0}, {"SpecFlux_2", 116.62229398623644},
        {"SpecFlux_3", 0.0}, {"PermFlow_1", 0.0}, {"PermuS_1", 0.0}, {"PermBackPress_1", 0.8}}
        << QVariantMap{
        {"FeedTemp", 72.5}, {"FeeduS", 3100.0}, {"PermuS", 60.0}, {"PermuS_1", 45.0}, {"PermuS_2", 95.0},
        {"PermuS_3", 0.0}, {"FeedFlow", 1400.0}, {"ConcFlow", 420.0}, {"PermFlow", 980.0},
        {"PermFlow_1", 650.0}, {"PermFlow_2", 330.0}, {"PermFlow_3", 0.0}, {"FeedPressure", 15.2},
        {"FeedPressure_2", 14.1}, {"FeedPressure_3", 0.0}, {"ConcPressure", 13.0}, {"ConcPressure_1", 14.3},
        {"ConcPressure_2", 0.0}, {"PermBackPress", 0.35}, {"PermBackPress_1", 0.35}, {"PermBackPress_2", 0.5},
        {"PermBackPress_3", 0.0}, {"AreaBank", 1116.0}, {"AreaBank_1", 669.6}, {"AreaBank_2", 446.4},
        {"AreaBank_3", 0.0}, {"ElapsedTimeRef", 48.0}, {"OverallRecovery", 0.7},
        {"DeltaPress", 2.1999999999999993}, {"DeltaPress_1", 0.8999999999999986},
        {"DeltaPress_2", 1.0999999999999996}, {"DeltaPress_3", 0.4},
        {"LastNormalizedPermFlow", 353.68873518174235}, {"LastNormalizedSaltPassage", 0.009782265328064014},
        {"LastNormalizedDP", 1.8503592611313968}};
}
// clang-format on

QTEST_GUILESS_MAIN(TestCrossCheck)
#include "tst_crosscheck.moc"
