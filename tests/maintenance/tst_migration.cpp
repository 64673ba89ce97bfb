/*
 * Qt Test cases that copy project trains and their readings from a two-bank or three-bank FROM
 * database into a three-bank TO database, then check what TO holds. MigrationEnv builds a
 * temporary folder holding element tables, units, a FROM file and a blank TO file. Its run() reads
 * both files through tested() and drives a Migration in small batches, with a NullView that keeps
 * each status panel's last text. Later cases drive the same work through the dlgMigrate dialog,
 * the hevrin-migrate command-line tool and program start-up. Each case scripts the prompts it
 * expects and ends by comparing env.prompts.verify() with an empty string.
 */
#include <QDialog>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <optional>
#include <unistd.h>

#include "core/dbversion.h"
#include "core/elementdb.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/ui/corewindows.h"
#include "core/ui/frmmain.h"
#include "core/units.h"
#include "maintenance/migration.h"
#include "maintenance/ui/dlgmigrate.h"
#include "maintenance/ui/migrationwindows.h"
#include "normalization/recalculate.h"
#include "platform/database.h"
#include "support/fitcheck.h"
#include "support/fixtures.h"
#include "support/foreignlock.h"
#include "support/testenv.h"

using namespace hv;

namespace {

// A part of the overwrite question's text. It is handed to prompts.onMessage to script the answer
// to that question, as other cases here also script messages by a part of their text.
const QString OverwriteQuestion = "already exists in the target 3 Bank Project Database!";

// A RunProgress that stores the status texts and has no other effect. The cases read its panels
// after a run to check the summary lines.
struct NullView : RunProgress {
    // Four panels, all empty at first. The cases read indexes 0 to 3, so a run writes panels 1 to
    // 4.
    QStringList panels{"", "", "", ""};
    // Panels are numbered from 1, so panel 1 is stored at index 0. A panel number outside 1 to 4
    // would index past the list.
    void setStatus(int panel, const QString& text) override { panels[panel - 1] = text; }
    void setProgress(double) override {}
    // Returning false means a run using this view is never cancelled; StopView below overrides
    // this to stop or disturb a run.
    bool yieldAndCheckCancel() override { return false; }
};

// Describes a database file the way the migration expects it. UpgradeDatabase fills in the version
// parts and the project and reading counts, and a file it rejects ends the test process through
// qFatal.
MigrationDb tested(Program& p, const QString& path) {
    MigrationDb db;
    db.path = path;
    // The caller's SuppressDbUpgrade value is kept and put back, so that later dialog and start-up
    // checks see the program's flag unchanged.
    const bool saved = p.SuppressDbUpgrade;
    p.SuppressDbUpgrade = true;
    if (!UpgradeDatabase(p, path, db.major, db.minor, db.revision, db.projects, db.readings))
        qFatal("not a database: %s", qPrintable(path));
    p.SuppressDbUpgrade = saved;
    return db;
}

// Each call opens its own Database on the path and returns the query's single value. Cases use it
// to read a file after a run without keeping a connection open.
QVariant cell(const QString& db, const QString& sql, const QVariantList& params = {}) {
    Database d = Database::open(db);
    return d.scalar(sql, params);
}

// A program with its element tables and units, over a temporary folder.
struct MigrationEnv {
    // Owns the temporary folder, the Program and the scripted prompts used by every case.
    test::TestEnv env;
    // Paths of the FROM and TO files. Cases may rename these files or point the fields at other
    // files before calling run().
    QString from, to;
    // AppDataFolder is pointed at the temporary folder, which already holds ostrelmem.mdb, before
    // LoadElementSpecs runs. A failed load ends the process.
    MigrationEnv(bool fromThreeBank = false) {
        test::makeElementDatabase(env.path("ostrelmem.mdb"));
        env.prog().AppDataFolder = env.path("");
        if (!LoadElementSpecs(env.prog())) qFatal("element database");
        InitUnits(env.prog());
        // fromThreeBank picks a blank three-bank FROM (other.hv3.mdb), which makes the run a
        // merge, instead of the two-bank plant.hv.mdb.
        from = fromThreeBank ? test::makeBlankDatabase(env.path("other.hv3.mdb"))
                             : test::makeTwoBankDatabase(env.path("plant.hv.mdb"));
        // TO is always a blank three-bank file named db.hv3.mdb in the data folder.
        to = test::makeBlankDatabase(env.path("db.hv3.mdb"));
    }
    Program& p() { return env.prog(); }
    // Both files are read through tested() on every call, so changes a case made to m.from, m.to
    // or their contents before calling are what the Migration sees.
    MigrationResult run(NullView& view, bool beforeWriting = true) {
        Migration m(p(), tested(p(), from), tested(p(), to), view);
        // Three rows per batch is fewer than several cases insert, so those runs pass through more
        // than one batch.
        m.batches.rows = 3;
        m.batches.millis = 0;
        // beforeWriting is false only in normalizedBeforeWritingAsAfter, which compares the
        // results of both settings.
        m.normalizeBeforeWriting = beforeWriting;
        return m.run();
    }
};

} // namespace

// Each private slot is one test case. The _data slots supply rows, and QtTest runs the matching
// case once per row.
class TestMigration : public QObject {
    Q_OBJECT

private slots:
    // A two-bank project and its readings arrive in the three-bank layout, normalized as
    // a recalculation would, with its settings rows.
    void twoBankProjectAndReadings() {
        // A two-bank FROM and a blank three-bank TO, which is the default MigrationEnv.
        MigrationEnv m;
        // The project's system back pressure is 5 and bank 1's is 0. TO is expected to hold 5 as
        // PermBackPress_1 further down.
        test::insertProjectInfo(m.from, 2, {{"PermBackPress", 5.0}, {"PermBackPress_1", 0.0}});
        // Four readings dated January 2 to 5, with elapsed hours 24.004, 48.004, 72.004 and
        // 96.004. Only the first has a Null SDIRaw, and the note holds an apostrophe so quoting is
        // exercised.
        for (int i = 0; i < 4; ++i)
            test::insertReading(m.from, 2,
                                {{"TheDate", QString("2020-01-0%1 08:00:00").arg(i + 2)},
                                 {"ElapsedTimeHrs", 24.0 * (i + 1) + 0.004},
                                 {"PermBackPress", 1.23456},
                                 {"Temperature", 20.0 + i},
                                 {"SDIRaw", i == 0 ? QVariant() : QVariant(1.0)},
                                 {"Note1", "it's fine"}});
        // An InputOrder row that sets only a few columns. The third-bank columns TO reports
        // further down were never set here.
        test::insertRow(
            m.from, "InputOrder",
            {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"TheDate", 0}, {"PermFlow", 3}, {"ConcFlow", 1}});
        // Labels for user-defined columns of project P1, checked in TO after the run.
        test::insertRow(m.from, "UserDefined",
                        {{"ProjectID", "P1"}, {"TurbidityRaw", "Silt"}, {"ORP", "Redox"}, {"UnitsORP", "V"}});
        NullView view;
        const MigrationResult r = m.run(view);
        QVERIFY(r.completed);
        QCOMPARE(m.env.prompts.verify(), QString());
        // The panels hold the three summary lines. "project" is singular for one project and
        // plural for the totals line.
        QCOMPARE(view.panels[0], QString("Updated 1 project with total 4 records. "));
        QCOMPARE(view.panels[1], QString(" and Bypassed 0 projects with 0 records."));
        QCOMPARE(view.panels[2], QString("Out of total 1 projects with 4 total records."));

        Database to = Database::open(m.to);
        // TO held no project before the run, so the first ProjectInfo row is the migrated one.
        const DbRow project = to.select("SELECT * FROM ProjectInfo").first();
        QCOMPARE(project.toDouble("PermBackPress_1"), 5.0);
        // A two-bank project has no third bank, so every third-bank field arrives as zero.
        for (const QString c : {"Permflow_3", "AreaBank_3", "NumVessels_3", "DeltaPress_3"})
            QCOMPARE(project.toDouble(c), 0.0);
        // Copied as they came.
        for (const QString c : {"AvgConc", "Density"})
            QCOMPARE(project.value(c), cell(m.from, "SELECT " + c + " FROM ProjectInfo"));
        // The test sets no Description, so this text comes from the project row insertProjectInfo
        // writes.
        QCOMPARE(project.toText("Description"), QString("Reference plant"));

        // Ordered by ID, which is the order the rows were written.
        const DbRows readings = to.select("SELECT * FROM Data ORDER BY ID");
        QCOMPARE(readings.count(), 4);
        QCOMPARE(readings.first().toText("TheDate"), QString("2020-01-05 08:00:00")); // newest first
        for (const DbRow& r : readings) {
            // Each reading's two-bank PermBackPress also fills bank 1's column.
            QCOMPARE(r.toDouble("PermBackPress_1"), r.toDouble("PermBackPress"));
            QCOMPARE(r.toDouble("PermBackPress"), 1.23456); // copied as stored
            QCOMPARE(r.toDouble("Permflow_3"), 0.0);
            QCOMPARE(r.toText("Note1"), QString("it's fine"));
        }
        // A Null stays Null; the normalization does not compute with SDIRaw.
        QVERIFY(readings.at(3).isNull("SDIRaw"));
        QVERIFY(readings.at(3).toDouble("NormalizedPermFlow") > 0);
        // The fourth panel reports the calculation: four readings normalized out of four.
        QCOMPARE(view.panels[3], QString(" Calculated 4 records of 4 "));

        // The stored results are a recalculation's.
        QVariantList before;
        // Collects three result columns for each of the four readings, 12 values in all, exactly
        // as the run stored them.
        for (const DbRow& r : readings)
            before << r.value("NormalizedPermFlow") << r.value("NormalizedSaltPassage")
                   << r.value("NormalizedDP");
        // The program is pointed at TO and P1 train 1 is recalculated there. Equal values
        // afterwards show the run stored what a recalculation produces.
        m.p().ProjectDatabasePath = m.to;
        QVERIFY(RecalculateProject(m.p(), "P1", 1));
        QVariantList after;
        for (const DbRow& r : to.select("SELECT * FROM Data ORDER BY ID"))
            after << r.value("NormalizedPermFlow") << r.value("NormalizedSaltPassage")
                  << r.value("NormalizedDP");
        QCOMPARE(after, before);

        // SQLite's || gives Null when any operand is Null, so this single compare also shows that
        // none of the four columns is Null. SDIFeed holds "SDIFeed" although the FROM row set no
        // such column.
        QCOMPARE(
            to.scalar("SELECT TurbidityRaw || ORP || UnitsORP || SDIFeed FROM UserDefined WHERE ProjectID "
                      "= 'P1'"),
            QVariant("SiltRedoxVSDIFeed"));
        // The InputOrder row keeps the PermFlow position that FROM gave it.
        const DbRow order = to.select("SELECT * FROM InputOrder WHERE ProjectID = 'P1'").first();
        QCOMPARE(order.toInt32("PermFlow"), 3);
        // The positions the FROM row left unset count on from 20 in this order: PermFlow_3 is 20,
        // PermuS_3 21, FeedPressure_3 22, PermBackPress_3 23 and ConcPressure_2 24.
        for (const QString c :
             {"PermFlow_3", "PermuS_3", "FeedPressure_3", "PermBackPress_3", "ConcPressure_2"})
            QCOMPARE(order.toInt32(c), 20 + QStringList({"PermFlow_3", "PermuS_3", "FeedPressure_3",
                                                         "PermBackPress_3", "ConcPressure_2"})
                                                .indexOf(c));
        // The program's state after the run and the recalculation: still on TO, with calculation
        // errors ignored and no recalculate-all marked as running.
        QCOMPARE(m.p().ProjectDatabasePath, m.to);
        QVERIFY(m.p().IgnoreCalcErrors);
        QVERIFY(!m.p().RecalcAllRunning);
    }

    // The overwrite question: No keeps the TO project train and copies none of its
    // readings; Yes replaces it without keeping the old readings beside the new ones.
    void overwriteQuestion_data() {
        // Answer is stored as an int in the data table and converted back with Answer(answer) in
        // the case.
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Answer::No);
        // Cancel is expected to behave like No for this train, and the run still completes.
        QTest::newRow("cancel") << int(Answer::Cancel);
        QTest::newRow("yes") << int(Answer::Yes);
    }
    // FROM and TO both hold the fixture's default project, with FeedTemp 11 in FROM and 22 in TO.
    // FROM has three readings, and TO has two marked "kept".
    void overwriteQuestion() {
        QFETCH(int, answer);
        MigrationEnv m;
        test::insertProjectInfo(m.from, 2, {{"FeedTemp", 11.0}});
        for (int i = 0; i < 3; ++i)
            test::insertReading(m.from, 2, {{"TheDate", QString("2021-01-0%1 00:00:00").arg(i + 1)}});
        test::insertProjectInfo(m.to, 3, {{"FeedTemp", 22.0}});
        test::insertReading(m.to, 3, {{"Note1", "kept"}});
        test::insertReading(m.to, 3, {{"Note1", "kept"}});
        // The overwrite question is asked once, for the single train both files hold.
        m.env.prompts.onMessage(OverwriteQuestion, Buttons::YesNoCancel, Title, Answer(answer));
        NullView view;
        QVERIFY(m.run(view).completed);
        QCOMPARE(m.env.prompts.verify(), QString());
        // With Yes, TO ends with FROM's FeedTemp 11 and exactly FROM's three readings. With No or
        // Cancel it keeps FeedTemp 22 and its two kept readings.
        const bool yes = Answer(answer) == Answer::Yes;
        QCOMPARE(cell(m.to, "SELECT FeedTemp FROM ProjectInfo").toDouble(), yes ? 11.0 : 22.0);
        // One project row either way, so Yes replaces the row and does not add a second one.
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM ProjectInfo").toInt(), 1);
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data").toInt(), yes ? 3 : 2);
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data WHERE Note1 = 'kept'").toInt(), yes ? 0 : 2);
        // A declined train counts as bypassed, together with the three FROM readings it would have
        // brought.
        QCOMPARE(view.panels[1], yes ? QString(" and Bypassed 0 projects with 0 records.")
                                     : QString(" and Bypassed 1 project with 3 records."));
    }

    // A FROM train whose project row cannot be read (a bank count outside 1 to 3, a Null where
    // the project record needs a value) is left where it is, named with its column, and
    // replaces nothing in TO; the other trains are copied, and the tool fails naming it.
    void unusableProjectRowRefused_data() {
        // The FROM column to spoil in train B.
        QTest::addColumn<QString>("column");
        // The value written into that column. An empty QVariant writes Null.
        QTest::addColumn<QVariant>("value");
        // The exact explanation the run must give for refusing train B.
        QTest::addColumn<QString>("why");
        // Builds the message for a NumBanks value outside 1 to 3. For example, 4 gives "...holds
        // \"4\", which is not a whole number from 1 to 3."
        const auto range = [](int banks) {
            return "Column NumBanks of project B train 1 holds \"" + QString::number(banks) +
                   "\", which is not a whole number from 1 to 3.";
        };
        QTest::newRow("no banks") << "NumBanks" << QVariant(0) << range(0);
        QTest::newRow("four banks") << "NumBanks" << QVariant(4) << range(4);
        // Each of these columns is set to Null in its own row, and each row's name is the column
        // followed by " Null".
        for (const char* c : {"PermBackPress", "CapacityM3D", "uStoPPM", "ConcPressure_1", "FeedTemp",
                              "DeltaPress_1", "NumBanks"})
            QTest::addRow("%s Null", c)
                << c << QVariant()
                << "Column " + QString(c) + " of project B train 1 holds no value, and one is needed.";
    }
    // Trains A and B each have three readings in FROM. TO already holds train B with FeedTemp 22,
    // NumBanks 3 and one reading marked "kept".
    void unusableProjectRowRefused() {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, why);
        MigrationEnv m;
        for (const char* id : {"A", "B"}) {
            test::insertProjectInfo(m.from, 2, {{"ProjectID", id}});
            for (int i = 0; i < 3; ++i)
                test::insertReading(
                    m.from, 2, {{"ProjectID", id}, {"TheDate", QString("2021-01-0%1 00:00:00").arg(i + 1)}});
        }
        test::insertProjectInfo(m.to, 3, {{"ProjectID", "B"}, {"FeedTemp", 22.0}});
        test::insertReading(m.to, 3, {{"ProjectID", "B"}, {"Note1", "kept"}});
        // An untouched copy of TO, taken before the run, for the command-line tool to work on
        // further down.
        const QString toCopy = m.env.path("copy.hv3.mdb");
        QVERIFY(QFile::copy(m.to, toCopy));
        NullView view;
        // Changed after the dialog tested the database, which may refuse such a file whole.
        Migration run(m.p(), tested(m.p(), m.from), tested(m.p(), m.to), view);
        // The column name is pasted into the SQL, while the value is passed as a bound parameter
        // so that Null can be written.
        Database::open(m.from).exec("UPDATE ProjectInfo SET " + column + " = ? WHERE ProjectID = 'B'",
                                    {value});
        const MigrationResult r = run.run();
        QVERIFY(r.completed);
        QCOMPARE(m.env.prompts.verify(), QString()); // no question over the TO train
        // Only train B is refused, and the reason is reported word for word.
        QCOMPARE(r.refused, QStringList{why});
        const QString leftOut = MigrationLeftOutText(r);
        // The left-out text starts with the count of trains left in FROM, then gives each reason.
        QCOMPARE(leftOut, "1 project train was left in the FROM database with its readings. " + why);
        // A refused train is not counted as bypassed, unlike a train the user declined to
        // overwrite.
        QCOMPARE(view.panels[1], QString(" and Bypassed 0 projects with 0 records."));
        // Train A is copied whole even though train B was refused.
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data WHERE ProjectID = 'A'").toInt(), 3);
        // TO's own reading for B is the only one left, so group_concat returns just "kept".
        QCOMPARE(cell(m.to, "SELECT group_concat(Note1) FROM Data WHERE ProjectID = 'B'").toString(),
                 QString("kept"));
        // TO's project row for B is unchanged. FeedTemp concatenates as the real "22.0" and
        // NumBanks as "3".
        QCOMPARE(cell(m.to, "SELECT FeedTemp || '/' || NumBanks FROM ProjectInfo WHERE ProjectID = 'B'"),
                 QVariant("22.0/3"));

        // The tool, as the run: the train named, the others copied, and a failure.
        const QString path = QCoreApplication::applicationDirPath() + "/hevrin-migrate";
        // QSKIP ends the case here, after the checks on the in-process run have already passed.
        if (!QFile::exists(path)) QSKIP("built without the bulk tools");
        QProcess tool;
        // The tool runs on the copy of TO taken before the run, so it meets the same starting
        // state.
        tool.start(path, {"--from", m.from, "--to", toCopy, "--elements", m.env.path("ostrelmem.mdb")});
        // Allows the tool up to 60 seconds to finish.
        QVERIFY(tool.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(tool.readAllStandardError());
        // The tool must exit with a nonzero code and name the same reason on standard error. On
        // failure, the text it printed is shown.
        QVERIFY2(tool.exitCode() != 0 && said.contains(why), qPrintable(said));
        // The tool leaves the copy of TO in the same state the in-process run left TO in.
        QCOMPARE(cell(toCopy, "SELECT COUNT(*) FROM Data WHERE ProjectID = 'A'").toInt(), 3);
        QCOMPARE(cell(toCopy, "SELECT group_concat(Note1) FROM Data WHERE ProjectID = 'B'").toString(),
                 QString("kept"));
    }

    // Saved graphs name their series by description, translated through both catalogues.
    void savedGraphSeriesNames() {
        // One project with no readings. Only the graph tables matter in this case.
        MigrationEnv m;
        test::insertProjectInfo(m.from, 2);
        Database from = Database::open(m.from);
        Database to = Database::open(m.to);
        // A sensor with column OldCol that only FROM knows, so TO has no entry for it.
        from.exec("INSERT INTO GraphSensors (ProjectID, Description, ColumnHeader) VALUES ('ALL', 'Old "
                  "only', 'OldCol')");
        // TO's description of the Temperature column is changed, so a name taken from TO can be
        // told apart from FROM's.
        to.exec("UPDATE GraphSensors SET Description = 'Feed temperature (new name)' WHERE ColumnHeader = "
                "'Temperature'");
        // FROM's descriptions of Temperature and PermFlow, and TO's description of PermFlow. Graph
        // series are saved under these descriptions.
        const QString fromTemp =
            from.scalar("SELECT Description FROM GraphSensors WHERE ColumnHeader = 'Temperature'").toString();
        const QString fromPerm =
            from.scalar("SELECT Description FROM GraphSensors WHERE ColumnHeader = 'PermFlow'").toString();
        const QString toPerm =
            to.scalar("SELECT Description FROM GraphSensors WHERE ColumnHeader = 'PermFlow'").toString();
        // Four series: two names neither catalogue knows, the FROM-only sensor, and FROM's
        // Temperature description. The graph name has apostrophes to exercise quoting.
        test::insertRow(m.from, "UserGraphs",
                        {{"ProjectID", "P1"},
                         {"TrainNumber", 1},
                         {"GraphName", "O'Brien's graph"},
                         {"S1Name", "Not a series"},
                         {"S2Name", "Nor this"},
                         {"S3Name", "Old only"},
                         {"S4Name", fromTemp},
                         {"YMax", 2.5},
                         {"SensorCount", 4}});
        // A second graph with only one series, used to show that the first graph's S3Name does not
        // carry over to it.
        test::insertRow(m.from, "UserGraphs",
                        {{"ProjectID", "P1"},
                         {"TrainNumber", 1},
                         {"GraphName", "second"},
                         {"S1Name", fromPerm},
                         {"SensorCount", 1}});
        NullView view;
        QVERIFY(m.run(view).completed);
        const DbRows g = to.select("SELECT * FROM UserGraphs ORDER BY ID");
        QCOMPARE(g.count(), 2);
        QCOMPARE(g.at(0).toText("GraphName"), QString("O'Brien's graph"));
        QCOMPARE(g.at(0).toText("S1Name"), QString("Not a series")); // series 1 keeps an unknown name
        QCOMPARE(g.at(0).toText("S2Name"), QString());               // the others lose it
        QCOMPARE(g.at(0).toText("S3Name"), QString("Old only"));     // no TO column: the FROM description
        // Matched through the Temperature column header, the series takes TO's new description.
        QCOMPARE(g.at(0).toText("S4Name"), QString("Feed temperature (new name)"));
        QCOMPARE(g.at(0).toDouble("YMax"), 2.5);
        // FROM's PermFlow description is replaced by TO's description of the same column.
        QCOMPARE(g.at(1).toText("S1Name"), toPerm);
        QCOMPARE(g.at(1).toText("S3Name"), QString()); // nothing leaks from the graph before
        // The project counts even though it has no readings.
        QCOMPARE(view.panels[2], QString("Out of total 1 projects with 0 total records."));
    }

    // Readings with a Null in measurements the normalization does not compute with are
    // normalized, migrated or merged; the summary counts as calculated only the readings
    // whose results were stored.
    void nullMeasurementsNormalizedAndCounted_data() {
        // merge selects a three-bank FROM, so the same readings go through a merge rather than a
        // two-bank migration.
        QTest::addColumn<bool>("merge");
        QTest::newRow("two-bank") << false;
        QTest::newRow("merge") << true;
    }
    void nullMeasurementsNormalizedAndCounted() {
        QFETCH(bool, merge);
        MigrationEnv m(merge);
        const int banks = merge ? 3 : 2;
        test::insertProjectInfo(m.from, banks);
        // Four readings: Nulls in ORP and SDIRaw, Nulls in pH, TurbidityRaw and EventID, a zero
        // ConcFlow, and one with nothing changed.
        QList<QVariantMap> readings{
            {{"ORP", QVariant()}, {"SDIRaw", QVariant()}},
            {{"pH", QVariant()}, {"TurbidityRaw", QVariant()}, {"EventID", QVariant()}},
            {{"ConcFlow", 0.0}}, // fails: division by zero
            {},
        };
        // Dates March 1 to 4 are given in list order, so ordering TO by TheDate later matches the
        // list's indexes.
        for (int i = 0; i < readings.size(); ++i) {
            readings[i]["TheDate"] = QString("2021-03-0%1 00:00:00").arg(i + 1);
            test::insertReading(m.from, banks, readings[i]);
        }
        NullView view;
        const MigrationResult r = m.run(view);
        QVERIFY(r.completed);
        QCOMPARE(m.env.prompts.verify(), QString());
        // All four readings are copied. Three are normalized, and the one with a zero ConcFlow
        // fails.
        QCOMPARE(r.copied, 4);
        QCOMPARE(r.normalized, 3);
        QCOMPARE(r.failed, 1);
        // Only the start of the first failure's text is checked.
        QVERIFY2(r.firstFailure.startsWith("Calculation run caused an error #11"),
                 qPrintable(r.firstFailure));
        QCOMPARE(view.panels[0], QString("Updated 1 project with total 4 records. "));
        // The fourth panel adds how many readings could not be calculated.
        QCOMPARE(view.panels[3], QString(" Calculated 3 records of 4 1 could not be calculated. "));
        const DbRows stored = Database::open(m.to).select("SELECT * FROM Data ORDER BY TheDate");
        QCOMPARE(stored.count(), 4);
        // The Nulls are stored as Null, not replaced by zero.
        QVERIFY(stored.at(0).isNull("ORP") && stored.at(0).isNull("SDIRaw"));
        QVERIFY(stored.at(1).isNull("pH") && stored.at(1).isNull("EventID"));
        // Readings 0, 1 and 3 were normalized in spite of their Nulls.
        for (int i : {0, 1, 3})
            QVERIFY(stored.at(i).toDouble("NormalizedPermFlow") > 0);
        // The reading that could not be calculated keeps no results.
        QVERIFY(stored.at(2).isNull("NormalizedPermFlow"));
        QVERIFY(stored.at(2).isNull("NormalizedDP"));
    }

    // A train keeps one reading per date, to the second, whatever form its dates were stored in:
    // the first stored of a date is copied, and the run says how many it left out and why, and
    // how many readings of no project train it left behind. A Null reference stays Null.
    void oneReadingPerTrainAndDate_data() {
        // merge selects a three-bank FROM.
        QTest::addColumn<bool>("merge");
        // Empty means TO holds nothing of the train. "replaced" means TO holds the project row and
        // a reading, and the overwrite is answered Yes. "kept" means TO holds a reading with no
        // project row.
        QTest::addColumn<QString>("to"); // what TO holds of the train
        // The Note1 values TO must hold afterwards, in date order.
        QTest::addColumn<QStringList>("notes");
        // For each date, the first reading stored is the one expected: "first" for March 1,
        // "short" for March 2 and "alone" for March 3.
        const QStringList three{"first", "short", "alone"};
        QTest::newRow("two-bank") << false << "" << three;
        QTest::newRow("merge") << true << "" << three;
        QTest::newRow("merge over the TO train") << true << "replaced" << three;
        // Readings TO holds without their project row count as the train's.
        QTest::newRow("merge beside TO readings of no project row")
            << true << "kept" << QStringList{"first", "short", "kept"};
    }
    void oneReadingPerTrainAndDate() {
        QFETCH(bool, merge);
        QFETCH(QString, to);
        QFETCH(QStringList, notes);
        MigrationEnv m(merge);
        const int banks = merge ? 3 : 2;
        // Null AvgConc and Density in the project row, checked further down to stay Null in TO.
        test::insertProjectInfo(m.from, banks, {{"AvgConc", QVariant()}, {"Density", QVariant()}});
        // March 1 is stored twice with the same text. March 2 is stored three times, in three
        // spellings of 00:45. March 3 is stored once.
        const QList<std::pair<QString, QString>> readings{
            {"2021-03-01 00:45:00", "first"}, {"2021-03-01 00:45:00", "twice"},
            {"2021-03-02 00:45", "short"},    {"2021-03-02 00:45:00", "long"},
            {"2021-03-02T00:45:00", "tee"},   {"2021-03-03 00:45:00", "alone"}};
        for (const auto& [date, note] : readings)
            test::insertReading(m.from, banks, {{"TheDate", date}, {"Note1", note}});
        // Readings of no project train of FROM.
        test::insertReading(m.from, banks, {{"ProjectID", "Gone"}, {"TheDate", "2021-03-01 00:00:00"}});
        test::insertReading(m.from, banks, {{"TrainNumber", 2}, {"TheDate", "2021-03-01 00:00:00"}});
        // The TO reading is dated March 3 00:45 without seconds, so it clashes with FROM's "alone"
        // only once dates are compared by the instant they name.
        if (!to.isEmpty()) {
            if (to == "replaced") {
                test::insertProjectInfo(m.to, 3);
                // The train also exists in TO, so the overwrite question is asked and answered
                // Yes. TO's reading then goes with the replaced train.
                m.env.prompts.onMessage(OverwriteQuestion, Buttons::YesNoCancel, Title, Answer::Yes);
            }
            test::insertReading(m.to, 3, {{"TheDate", "2021-03-03 00:45"}, {"Note1", to}});
        }
        NullView view;
        const MigrationResult r = m.run(view);
        QVERIFY(r.completed);
        QCOMPARE(m.env.prompts.verify(), QString());
        // Worked through for "kept": 3 − 1 = 2 readings copied and 3 + 1 = 4 left out ("twice",
        // "long", "tee" and "alone"). Otherwise 3 are copied and 3 left out.
        const int kept = to == "kept" ? 1 : 0;
        QCOMPARE(r.copied, 3 - kept);
        QCOMPARE(r.sameDate, 3 + kept);
        // The orphan count is the same in every row: the Gone reading and the train 2 reading.
        QCOMPARE(r.orphaned, 2);
        QCOMPARE(
            MigrationLeftOutText(r),
            QString::number(3 + kept) +
                QString(" readings were left out: their project train already held a reading at that date "
                        "and time, and a train keeps one reading per date. 2 readings were left in the FROM "
                        "database: they name a project train that has no project row there (Gone train 1: "
                        "1, P1 train 2: 1)."));
        const DbRows stored = Database::open(m.to).select("SELECT * FROM Data ORDER BY TheDate");
        QStringList storedNotes;
        for (const DbRow& row : stored)
            storedNotes << row.toText("Note1");
        QCOMPARE(storedNotes, notes);
        // The March 2 reading copied as "2021-03-02 00:45" is stored in the full form with
        // seconds.
        QCOMPARE(stored.at(1).toText("TheDate"), QString("2021-03-02 00:45:00"));
        const DbRow project = Database::open(m.to).select("SELECT * FROM ProjectInfo").first();
        // Null project values stay Null; they are not filled with zero or a default.
        QVERIFY(project.isNull("AvgConc"));
        QVERIFY(project.isNull("Density"));
    }

    // A date another program stored in a spelling the date rule reads is the instant it names:
    // the reading is left out as the same date, in FROM or held by TO, and the copy is stored
    // in the stored form. One the rule cannot read is named with its train and left in FROM;
    // in TO it stops the run, named.
    void datesOfOtherPrograms_data() {
        // The TheDate text of the extra reading.
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("inTo"); // TO holds the spelling; FROM the stored form
        QTest::addColumn<int>("same");  // 1 left out as the same date, 0 named as unreadable
        // Adds one data row. A nullptr spelling becomes a null QString, which the case stores as a
        // Null date.
        const auto row = [](const char* name, const char* spelling, bool inTo, int same) {
            QTest::newRow(name) << spelling << inTo << same;
        };
        // Spellings from here to the "slashes, held by TO" row name the instant January 2 2020
        // 01:00:00 and are expected to match the "first" reading.
        row("a fraction of zeros", "2020-01-02 01:00:00.000", false, 1);
        row("slashes", "2020/01/02 01:00:00", false, 1);
        row("a one-digit hour", "2020-01-02 1:00:00", false, 1);
        row("a trailing blank", "2020-01-02 01:00:00 ", false, 1);
        row("slashes, held by TO", "2020/01/02 1:00:00", true, 1);
        // These spellings cannot be read as dates, or name no real day, so they are expected to be
        // named as unreadable.
        row("a fraction not zero", "2020-01-02 01:00:00.500", false, 0);
        row("the day first", "10/01/2020 08:00", false, 0);
        row("no such day", "2020-02-30 01:00:00", false, 0);
        row("the day first, held by TO", "10/01/2020 08:00", true, 0);
        row("no date (Null)", nullptr, false, 0);
    }
    // TO has no project row, so a reading it holds (inTo) counts toward the train, as it does in
    // oneReadingPerTrainAndDate.
    void datesOfOtherPrograms() {
        QFETCH(QString, spelling);
        QFETCH(bool, inTo);
        QFETCH(int, same);
        MigrationEnv m(true);
        test::insertProjectInfo(m.from, 3);
        // "first" is in the stored form at the same instant the readable spellings name. "third"
        // has a date of its own.
        test::insertReading(m.from, 3, {{"TheDate", "2020-01-02 01:00:00"}, {"Note1", "first"}});
        test::insertReading(m.from, 3, {{"TheDate", "2020-01-03 01:00:00"}, {"Note1", "third"}});
        if (inTo)
            test::insertReading(m.to, 3, {{"TheDate", spelling}, {"Note1", "held"}});
        else
            test::insertReading(
                m.from, 3, {{"TheDate", spelling.isNull() ? QVariant() : spelling}, {"Note1", "second"}});
        NullView view;
        // Only an unreadable date that TO already holds stops the run with a message. One in FROM
        // is only named and left behind.
        if (inTo && !same)
            m.env.prompts.onMessage("A reading the TO database holds for P1 train 1 holds \"" + spelling +
                                        "\", which is not a date.",
                                    Buttons::OK, Title, Answer::OK);
        const MigrationResult r = m.run(view);
        QCOMPARE(m.env.prompts.verify(), QString());
        if (inTo && !same) {
            QVERIFY(!r.completed);
            // The run stopped with TO unchanged, still holding only its "held" reading.
            QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data").toInt(), 1);
            return;
        }
        QVERIFY(r.completed);
        QCOMPARE(r.sameDate, same);
        // Each reading is counted either as the same date or as unreadable. For example, slashes
        // give sameDate 1 and unreadable 0.
        QCOMPARE(r.unreadable, 1 - same);
        // For a Null date the spelling is empty, so the message holds a pair of empty quotes.
        const QString named = "A reading of P1 train 1 holds \"" + spelling + "\", which is not a date.";
        QCOMPARE(r.unreadableDates, same ? QStringList() : QStringList{named});
        if (!same)
            QCOMPARE(MigrationLeftOutText(r),
                     "1 reading was left in the FROM database: its date cannot be read. " + named);
        // TO's "held" reading is left out of the concatenation. When TO holds the readable
        // spelling, "first" gives way to it and only "third" is copied.
        QCOMPARE(cell(m.to,
                      "SELECT group_concat(Note1 || ' ' || TheDate, ', ') FROM (SELECT * FROM Data WHERE "
                      "Note1 <> 'held' ORDER BY TheDate)")
                     .toString(),
                 QString(inTo ? "" : "first 2020-01-02 01:00:00, ") + "third 2020-01-03 01:00:00");
        QCOMPARE(view.panels[1], QString(" and Bypassed 0 projects with 0 records."));
    }

    // A reading normalized before it is written is stored as the same reading written
    // first and normalized as stored, whatever its values: texts, Nulls, failures.
    void normalizedBeforeWritingAsAfter_data() {
        // merge selects a three-bank FROM.
        QTest::addColumn<bool>("merge");
        QTest::newRow("two-bank") << false;
        QTest::newRow("merge") << true;
    }
    void normalizedBeforeWritingAsAfter() {
        QFETCH(bool, merge);
        MigrationEnv m(merge);
        const int banks = merge ? 3 : 2;
        test::insertProjectInfo(m.from, banks);
        // Ten readings mixing the plain case, Nulls, a zero flow, numbers stored as text, an
        // unreadable text, a Null date, texts in numeric fields, and very small and very large
        // flows.
        const QList<QVariantMap> readings{
            {},
            {{"ORP", QVariant()}, {"SDIRaw", QVariant()}},
            {{"ConcFlow", 0.0}},
            {{"pH", "7.1"}, {"FeedPressure", "12.345678"}},
            {{"pH", "abc"}},
            {{"TheDate", QVariant()}},
            {{"EventID", "3"}, {"Note1", "text"}},
            {{"Temperature", QVariant()}},
            {{"ElapsedTimeHrs", "n/a"}},
            {{"PermFlow", 1e-9}, {"ConcFlow", 123456789.123}},
        };
        for (int i = 0; i < readings.size(); ++i) {
            QVariantMap r = readings[i];
            // Readings without a TheDate key get March 10 onward by index. The reading whose date
            // was set to Null keeps it.
            if (!r.contains("TheDate")) r["TheDate"] = QString("2021-03-%1 06:00:00").arg(i + 10);
            test::insertReading(m.from, banks, r);
        }
        // Two copies of the blank TO. "once" is written with normalizing before writing, and
        // "twice" with normalizing after.
        const QString once = m.env.path("once.hv3.mdb"), twice = m.env.path("twice.hv3.mdb");
        QVERIFY(QFile::copy(m.to, once) && QFile::copy(m.to, twice));
        // Indexed by the bool: normalized[1] is the count from normalizing before writing and
        // normalized[0] from normalizing after.
        qint32 normalized[2] = {};
        for (bool before : {true, false}) {
            // m.to is switched so each setting writes to its own copy.
            m.to = before ? once : twice;
            NullView view;
            const MigrationResult r = m.run(view, before);
            QVERIFY(r.completed);
            QCOMPARE(r.copied, int(readings.size()) - 1); // the Null date stays in FROM
            normalized[before] = r.normalized;
        }
        QCOMPARE(normalized[1], normalized[0]);
        // Five of the nine copied readings give results. Those that get none have a zero ConcFlow,
        // pH "abc", a Null Temperature or ElapsedTimeHrs "n/a".
        QCOMPARE(normalized[1], 5); // the first, second, fourth, seventh and tenth
        const DbRows a = Database::open(once).select("SELECT * FROM Data ORDER BY ID");
        const DbRows b = Database::open(twice).select("SELECT * FROM Data ORDER BY ID");
        QCOMPARE(a.count(), b.count());
        // Newest first: the last reading written to FROM is the first copied.
        for (int i = 0; i < a.count(); ++i)
            QCOMPARE(!a.at(a.count() - 1 - i).isNull("NormalizedPermFlow"),
                     QList<int>({0, 1, 3, 5, 8}).contains(i));
        // Every column of every row pair is compared, including ID. The failure message names the
        // first difference.
        const QStringList columns = Database::open(once).columns("Data");
        for (int i = 0; i < a.count(); ++i)
            for (const QString& c : columns)
                if (a.at(i).value(c) != b.at(i).value(c))
                    QFAIL(qPrintable(QString("reading %1, %2: %3 against %4")
                                         .arg(i)
                                         .arg(c, a.at(i).value(c).toString(), b.at(i).value(c).toString())));
    }

    // One file under two spellings is one database: the run refuses it before it asks
    // to overwrite anything, and every reading stays.
    void sameFileUnderTwoNamesRefused_data() {
        // How the second name of the same file is made: a symlinked folder, a path relative to the
        // current directory, or a hard link.
        QTest::addColumn<QString>("spelling");
        QTest::newRow("symlinked folder") << "link";
        QTest::newRow("relative") << "relative";
        QTest::newRow("hard link") << "hard";
    }
    void sameFileUnderTwoNamesRefused() {
        QFETCH(QString, spelling);
        // A three-bank FROM with one project and five readings, moved into real/ so that another
        // name can point at it.
        MigrationEnv m(true);
        test::insertProjectInfo(m.from, 3);
        for (int i = 0; i < 5; ++i)
            test::insertReading(m.from, 3, {{"TheDate", QString("2021-01-0%1 00:00:00").arg(i + 1)}});
        QDir().mkpath(m.env.path("real"));
        const QString real = m.env.path("real/x.hv3.mdb");
        QVERIFY(QFile::rename(m.from, real));
        QString other;
        // The working directory is changed only in the relative case and is put back after the
        // run.
        const QString savedCwd = QDir::currentPath();
        if (spelling == "link") {
            QVERIFY(QFile::link(m.env.path("real"), m.env.path("alias")));
            other = m.env.path("alias/x.hv3.mdb");
        } else if (spelling == "relative") {
            QDir::setCurrent(m.env.path("real"));
            other = "./x.hv3.mdb";
        } else {
            // POSIX link() creates a hard link and returns 0 on success, giving a second directory
            // entry for the same file.
            QCOMPARE(::link(QFile::encodeName(real).constData(),
                            QFile::encodeName(m.env.path("x2.hv3.mdb")).constData()),
                     0);
            other = m.env.path("x2.hv3.mdb");
        }
        // The two paths differ as text but name one file, so a comparison of the text alone would
        // not catch it.
        QVERIFY(other != real);
        QVERIFY(SameDatabaseFile(other, real));
        QVERIFY(!SameDatabaseFile(m.to, real));
        // FROM is the other name and TO is the real path, so the run would otherwise read from and
        // write to one file.
        m.from = other;
        m.to = real;
        m.env.prompts.onMessage("Both databases are the same.", Buttons::OK, Title, Answer::OK);
        NullView view;
        const MigrationResult r = m.run(view);
        // Restored before the checks below, because a failed QVERIFY returns from the case and
        // would leave the process in the temporary folder.
        QDir::setCurrent(savedCwd);
        QVERIFY(!r.completed);
        QCOMPARE(m.env.prompts.verify(), QString());
        // The five readings and the project row are still in place, so the refusal came before any
        // deletion or overwrite.
        QCOMPARE(cell(real, "SELECT COUNT(*) FROM Data").toInt(), 5);
        QCOMPARE(cell(real, "SELECT COUNT(*) FROM ProjectInfo").toInt(), 1);
    }

    // The dialog: a FROM chosen as the TO file under another name is reported, the start
    // stays disabled, and a start anyway deletes nothing.
    void dialogRefusesSameFileUnderAnotherName() {
        // TO holds a project and four readings, which must survive.
        MigrationEnv m(true);
        test::insertProjectInfo(m.to, 3);
        for (int i = 0; i < 4; ++i)
            test::insertReading(m.to, 3, {{"TheDate", QString("2021-01-0%1 00:00:00").arg(i + 1)}});
        // "alias" is a symlink to the whole temporary folder, so alias/db.hv3.mdb is TO under
        // another name.
        QVERIFY(QFile::link(m.env.path(""), m.env.path("alias")));
        Program& p = m.p();
        p.ProjectDatabasePath = m.to;
        dlgMigrate d(p);
        // Form_Load takes the database the program has open as TO.
        d.Form_Load();
        QCOMPARE(d.To.path, m.to);
        // Choosing FROM asks whether to merge a three-bank database and then reports that the
        // databases are the same. Both prompts are answered OK.
        m.env.prompts.onOpenFile(m.env.path("alias/db.hv3.mdb"))
            .onMessage("Continue with this three bank database and merge", Buttons::OKCancel, Title,
                       Answer::OK)
            .onMessage("Both databases are the same.", Buttons::OK, Title, Answer::OK);
        d.cmdSelect2DB->click();
        QCOMPARE(m.env.prompts.verify(), QString());
        // The chosen path is kept as typed, and the start button stays disabled.
        QCOMPARE(d.From.path, m.env.path("alias/db.hv3.mdb"));
        QVERIFY(!d.cmdMigrate->isEnabled());
        m.env.prompts.onMessage("Both databases are the same.", Buttons::OK, Title, Answer::OK);
        // Calling the click handler directly, past the disabled button, repeats the refusal and
        // writes nothing.
        d.cmdMigrate_Click();
        QCOMPARE(m.env.prompts.verify(), QString());
        QVERIFY(d.lblDone->text().isEmpty());
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data").toInt(), 4);
    }

    // Opened after a two-bank database was chosen, with the three-bank one open before as
    // TO: both paths and every status text can be read, before and after the run, and the
    // run writes to the database the TO box names.
    void dialogShowsWholePathsAndWritesWhereItSays() {
        // The default two-bank FROM and blank TO, moved into long nested folders below.
        MigrationEnv m;
        // Deep folders with long names, so full paths are long enough to test whether the dialog
        // cuts texts off.
        const QString fromFolder =
            m.env.path("Plant operations archive/North bay desalination/2019 commissioning");
        const QString toFolder =
            m.env.path("Plant operations archive/Consolidated records of all trains/current");
        QDir().mkpath(fromFolder);
        QDir().mkpath(toFolder);
        const QString from = fromFolder + "/northbay-train-records-2019.hv.mdb";
        const QString to = toFolder + "/consolidated-plant-records.hv3.mdb";
        QVERIFY(QFile::rename(m.from, from));
        QVERIFY(QFile::rename(m.to, to));
        // A new blank file at the data folder's default TO name. The run must not write to it,
        // since the dialog names the moved file.
        test::makeBlankDatabase(m.env.path("db.hv3.mdb")); // the data folder's own stays untouched
        test::insertProjectInfo(from, 2, {{"ProjectID", "North Bay Desal T1"}});
        for (int i = 0; i < 3; ++i)
            test::insertReading(from, 2,
                                {{"ProjectID", "North Bay Desal T1"},
                                 {"TheDate", QString("2021-01-0%1 00:00:00").arg(i + 1)},
                                 {"ConcFlow", i == 1 ? 0.0 : 20.0}}); // the second cannot be calculated
        Program& p = m.p();
        // The open database is the two-bank FROM and the one open before it is the three-bank TO,
        // which the dialog proposes as its two sides.
        p.ProjectDatabasePath = from;
        p.PreviousDatabasePath = to;
        dlgMigrate d(p);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCoreApplication::processEvents();
        QCOMPARE(d.txt2BankDB->text(), from);
        QCOMPARE(d.txt3BankDB->text(), to);
        QCOMPARE(d.lblDB3Info->text(), QString("MIGRATE TO this 3 Bank DB"));
        // cutOffTexts lists texts the dialog cannot show whole. An empty join means none.
        QCOMPARE(test::cutOffTexts(&d).join('\n'), QString());

        // The closing message reports one reading not calculated and the first failure. Its title
        // is "Hevrin".
        m.env.prompts.onMessage(
            "The migration copied every project train, but 1 reading could not be "
            "calculated and keeps no calculated values; the first: Calculation run caused "
            "an error #11",
            Buttons::OK, "Hevrin", Answer::OK);
        d.cmdMigrate->click();
        QCoreApplication::processEvents();
        QCOMPARE(m.env.prompts.verify(), QString());
        QCOMPARE(d.lblDone->text(), QString("MIGRATION COMPLETE, 1 NOT CALCULATED"));
        QCOMPARE(d.StatusBar1[2]->text(), QString("Out of total 1 projects with 3 total records."));
        QCOMPARE(test::cutOffTexts(&d).join('\n'), QString());
        // After a completed run the program is on the database the TO box names.
        QCOMPARE(p.ProjectDatabasePath, d.txt3BankDB->text());
        QCOMPARE(
            cell(d.txt3BankDB->text(), "SELECT COUNT(*) FROM Data WHERE ProjectID = 'North Bay Desal T1'")
                .toInt(),
            3);
        // The data folder's own db.hv3.mdb still has no readings.
        QCOMPARE(cell(m.env.path("db.hv3.mdb"), "SELECT COUNT(*) FROM Data").toInt(), 0);

        // A second run that the database stops does not keep the first run's word.
        Database::open(to).exec("CREATE TRIGGER refuse BEFORE INSERT ON ProjectInfo BEGIN SELECT "
                                "RAISE(ABORT, 'refused by the test'); END");
        // The train is already in TO now, so the overwrite question comes first. The database's
        // refusal is then shown.
        m.env.prompts.onMessage(OverwriteQuestion, Buttons::YesNoCancel, Title, Answer::Yes)
            .onMessage("refused by the test", Buttons::OK, Title, Answer::OK);
        d.cmdMigrate->click();
        QCOMPARE(m.env.prompts.verify(), QString());
        // The first run's "complete" label is cleared once the second run stops.
        QCOMPARE(d.lblDone->text(), QString());
        QVERIFY(d.StatusBar1[0]->text().startsWith("Migration stopped"));
        // The three readings the first run copied are still there after the refused replacement.
        QCOMPARE(cell(to, "SELECT COUNT(*) FROM Data").toInt(), 3);
        d.hide();
    }

    // The sample database shipped for new users migrates whole.
    void shippedSample() {
        MigrationEnv m;
        QFile::remove(m.from);
        // HEVRIN_TEMPLATE_DIR is a build-time macro. The sample file sits in its parent folder and
        // takes the place of the fixture FROM.
        QVERIFY(QFile::copy(QString(HEVRIN_TEMPLATE_DIR) + "/../sample.hv.mdb", m.from));
        NullView view;
        QVERIFY(m.run(view).completed);
        QCOMPARE(view.panels[0], QString("Updated 1 project with total 90 records. "));
        // All 90 readings get a positive normalized permeate flow.
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM Data WHERE NormalizedPermFlow > 0").toInt(), 90);
    }

    // A three-bank database merged into another keeps every raw value as stored: no rounding,
    // no system flow derived again from the banks, bank 1's own back pressure.
    void mergeThreeBank() {
        MigrationEnv m(true);
        // A three-bank FROM project with bank 1 back pressure 0.7, which TO must keep.
        test::insertProjectInfo(m.from, 3, {{"ProjectID", "M3"}, {"PermBackPress_1", 0.7}});
        // The three bank flows add up to 380.603, not the stored 380.6, so a system flow worked
        // out again from the banks would fail the compare. The other values have enough digits to
        // show any rounding.
        const QVariantMap raw{{"ProjectID", "M3"},         {"PermBackPress", 0.5}, {"PermBackPress_1", 0.2},
                              {"FeedPressure", 79.175658}, {"FeeduS", 123456.789}, {"SDIRaw", 0.000123456},
                              {"PermFlow_1", 100.2},       {"PermFlow_2", 140.2},  {"Permflow_3", 140.203},
                              {"PermFlow", 380.6}};
        test::insertReading(m.from, 3, raw);
        NullView view;
        QVERIFY(m.run(view).completed);
        const DbRow r = Database::open(m.to).select("SELECT * FROM Data").first();
        // Every raw column is compared as a QVariant, so the stored value must equal the inserted
        // one exactly.
        for (auto it = raw.begin(); it != raw.end(); ++it)
            QCOMPARE(r.value(it.key()), it.value());
        QVERIFY(!r.isNull("NormalizedPermFlow"));
        QCOMPARE(cell(m.to, "SELECT PermBackPress_1 FROM ProjectInfo").toDouble(), 0.7);
    }

    // A run that stops while it copies project train B (a full disk, a refused insert, another
    // program's lock, the user's stop) keeps A, copied whole before it, and leaves B and every
    // later train of TO as they were, replaced or new; the message names what was copied whole.
    // The program stays on the database it was on.
    void stopLeavesUnfinishedTrainsAsTheyWere_data() {
        // How the run is disturbed: full, refused, lock, stop, locked or "no Data".
        QTest::addColumn<QString>("how");
        // Whether TO already holds train B, in which case the overwrite is answered Yes.
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("words"); // the failure's own words
        // The trains the stop message must report as copied whole. Empty means none.
        QTest::addColumn<QString>("copiedWhole");
        QTest::newRow("full disk, overwrite") << "full" << true << "disk I/O error"
                                              << "A Train # 1";
        QTest::newRow("full disk, new train") << "full" << false << "disk I/O error"
                                              << "A Train # 1";
        QTest::newRow("refused insert, new train") << "refused" << false << "refused by the test"
                                                   << "A Train # 1";
        QTest::newRow("lock, overwrite") << "lock" << true << "database is locked"
                                         << "A Train # 1";
        QTest::newRow("user's stop, overwrite") << "stop" << true << "The migration was stopped by the user."
                                                << "A Train # 1";
        // Locked from the start: the lock is named as a lock, not as a file of another kind.
        QTest::newRow("TO locked from the start") << "locked" << false << "database is locked"
                                                  << "";
        QTest::newRow("FROM without its Data table") << "no Data" << false << "no table or view named 'Data'"
                                                     << "";
    }
    void stopLeavesUnfinishedTrainsAsTheyWere() {
        QFETCH(QString, how);
        QFETCH(bool, overwrite);
        QFETCH(QString, words);
        QFETCH(QString, copiedWhole);
        MigrationEnv m;
        // Train B gets 30 readings an hour apart, so the disturbance happens partway through it.
        // Trains A and C get three each.
        const int inB = 30;
        for (const char* id : {"A", "B", "C"}) {
            test::insertProjectInfo(m.from, 2, {{"ProjectID", id}, {"FeedTemp", 11.0}});
            // Reading 15 of B is marked "boom", the row the refused-insert trigger aborts.
            for (int i = 0; i < (QByteArray(id) == "B" ? inB : 3); ++i)
                test::insertReading(m.from, 2,
                                    {{"ProjectID", id},
                                     {"TheDate", QDateTime(QDate(2021, 1, 1), QTime(0, 0))
                                                     .addSecs(3600 * i)
                                                     .toString("yyyy-MM-dd hh:mm:ss")},
                                     {"Note1", i == inB / 2 ? "boom" : "ok"}});
        }
        // B's user-defined row in FROM. When B is overwritten, TO's "kept" row must survive the
        // stop.
        test::insertRow(m.from, "UserDefined", {{"ProjectID", "B"}, {"ORP", "from"}});
        // In the overwrite rows TO holds B with five readings and its own UserDefined row, and the
        // overwrite is answered Yes.
        if (overwrite) {
            test::insertProjectInfo(m.to, 3, {{"ProjectID", "B"}, {"FeedTemp", 22.0}});
            for (int i = 0; i < 5; ++i)
                test::insertReading(m.to, 3, {{"ProjectID", "B"}, {"Note1", "kept"}});
            test::insertRow(m.to, "UserDefined", {{"ProjectID", "B"}, {"ORP", "kept"}});
            m.env.prompts.onMessage(OverwriteQuestion, Buttons::YesNoCancel, Title, Answer::Yes);
        }
        if (how == "refused")
            Database::open(m.to).exec("CREATE TRIGGER refuse BEFORE INSERT ON Data WHEN NEW.Note1 = 'boom' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        // Lists, as text, every row of the four tables in TO that does not belong to A. Comparing
        // the list before and after shows that B and C were left exactly as they were.
        const auto trainsOtherThanA = [&] {
            QStringList rows;
            Database db = Database::open(m.to);
            for (const QString table : {"ProjectInfo", "Data", "UserDefined", "InputOrder"})
                for (const DbRow& r :
                     db.select("SELECT * FROM " + table + " WHERE ProjectID <> 'A' ORDER BY ID")) {
                    QStringList values;
                    for (const QVariant& v : r.values())
                        values << v.toString();
                    rows << table + ": " + values.join('|');
                }
            return rows;
        };
        const QStringList before = trainsOtherThanA();

        struct StopView : NullView {
            QString how, to;
            std::optional<test::FileSizeLimit> limit;
            std::optional<test::ForeignLock> other;
            // Reacts only once the third panel's status mentions " in B,", which is partway
            // through train B. Each optional is set only once, so the size limit and the read lock
            // are taken a single time.
            bool yieldAndCheckCancel() override {
                if (!panels[2].contains(" in B,")) return false;
                // Caps the TO file at its size at that moment plus 1024 bytes, so the following
                // writes run out of room.
                if (how == "full" && !limit) limit.emplace(QFileInfo(to).size() + 1024);
                // Another program reads the database and keeps its read open.
                if (how == "lock" && !other) other.emplace(to, test::ForeignLock::Kind::Read);
                // True only for "stop", where it cancels as a user would.
                return how == "stop";
            }
        } view;
        view.how = how;
        view.to = m.to;
        // Built directly, not through MigrationEnv::run, so the case can use StopView.
        Migration run(m.p(), tested(m.p(), m.from), tested(m.p(), m.to), view);
        run.batches.rows = 3;
        run.batches.millis = 0;
        std::optional<test::ForeignLock> holder;
        // FROM's Data table is renamed after tested() has read the file, so the run meets the
        // missing table while copying.
        if (how == "no Data") Database::open(m.from).exec("ALTER TABLE Data RENAME TO Readings");
        if (how == "locked") {
            // An exclusive lock on TO, taken before the run and checked to be held.
            holder.emplace(m.to, test::ForeignLock::Kind::Exclusive);
            QVERIFY(holder->held());
        }
        // Program state the run must leave as it found it after stopping.
        m.p().ProjectDatabasePath = m.from;
        m.p().CurrentProject.ProjectID = "Before";
        m.p().IgnoreCalcErrors = false;
        // The stop is reported in the failure's own words, with an OK button.
        m.env.prompts.onMessage(words, Buttons::OK, Title, Answer::OK);
        const MigrationResult r = run.run();
        // Locks and the size cap are released before TO is read again.
        view.limit.reset();
        view.other.reset();
        holder.reset();
        QCOMPARE(m.env.prompts.verify(), QString());
        // The last prompt shown, which is the stop message.
        const QString said = m.env.prompts.shown().last();
        QVERIFY2(!said.contains("Unrecognized database format"), qPrintable(said));
        // The message either says nothing was copied or names TO's path and the trains copied
        // whole, such as "A Train # 1".
        QVERIFY2(copiedWhole.isEmpty() ? said.contains("No project train was copied")
                                       : said.contains("Copied whole to " + m.to + ": " + copiedWhole + "."),
                 qPrintable(said));
        QVERIFY(!r.completed);
        // The tool says what the window says.
        QVERIFY2(said.startsWith(MigrationStopText(r, m.to)), qPrintable(MigrationStopText(r, m.to)));
        QCOMPARE(r.copiedWhole.join(", "), copiedWhole);
        QCOMPARE(m.p().ProjectDatabasePath, m.from);
        QCOMPARE(m.p().CurrentProject.ProjectID, QString("Before"));
        QVERIFY(!m.p().IgnoreCalcErrors);
        QVERIFY(!m.p().RecalcAllRunning);
        // B and C, or TO's own B, are exactly as they were before the run.
        QCOMPARE(trainsOtherThanA(), before);
        // A's three readings when A was copied whole, otherwise none. a / 3 gives the count of A's
        // project rows, 1 or 0.
        const int a = copiedWhole.isEmpty() ? 0 : 3;
        QCOMPARE(r.copied, a);
        QCOMPARE(r.normalized, a);
        QCOMPARE(cell(m.to, "SELECT COUNT(*) FROM ProjectInfo WHERE ProjectID = 'A'").toInt(), a / 3);
        QCOMPARE(
            cell(m.to, "SELECT COUNT(*) FROM Data WHERE ProjectID = 'A' AND NormalizedPermFlow > 0").toInt(),
            a);
    }

    void backupName() {
        const QDateTime when(QDate(2014, 2, 24), QTime(15, 30, 12));
        // The time is put between the name and ".mdb": db.hv3 with 2014-02-24 15:30:12 becomes
        // db.hv3.2014Feb24-153012.mdb.
        QCOMPARE(MigrationBackupName("/data/db.hv3.mdb", when), QString("db.hv3.2014Feb24-153012.mdb"));
        QCOMPARE(MigrationBackupName("/data/plant.hv3.mdb", when), QString("plant.hv3.2014Feb24-153012.mdb"));
        // For "/data/a.b" the result is an empty name.
        QCOMPARE(MigrationBackupName("/data/a.b", when), QString());
    }

    // The dialog: proposals on opening, start only with two tested databases, Cancel in
    // the backup copies nothing, the close question before a run.
    void dialogChoicesAndClose() {
        MigrationEnv m;
        test::insertProjectInfo(m.from, 2);
        Program& p = m.p();
        // TO is the three-bank file the program has open.
        p.ProjectDatabasePath = m.to; // three-bank open: TO is it, FROM the default two-bank file
        // A copy of FROM under the default two-bank name DB.hv.mdb in the data folder, which
        // Form_Load proposes as FROM.
        QFile::copy(m.from, m.env.path("DB.hv.mdb"));
        dlgMigrate d(p);
        d.Form_Load();
        QCOMPARE(d.txt2BankDB->text(), m.env.path("DB.hv.mdb"));
        QCOMPARE(d.lblDB2Info->text(), QString("Migrate FROM Default 2 Bank DB"));
        QCOMPARE(d.lblDB3Info->text(), QString("MIGRATE TO Default 3 Bank DB"));
        // The version the two-bank fixture file reports.
        QCOMPARE(d.lblVer2->text(), QString("v. 1.2.7"));
        QVERIFY(d.cmdMigrate->isEnabled());

        // A two-bank TO is refused and the TO side stays.
        m.env.prompts.onOpenFile(m.from).onMessage("is a 2 bank version. v1.2.7", Buttons::OK, Title,
                                                   Answer::OK);
        d.cmdSelect3DB->click();
        QCOMPARE(d.To.path, m.to);

        // FROM equal to TO: the start button waits for another choice.
        m.env.prompts.onOpenFile(m.to)
            .onMessage("is already a 3 bank database version. 1. >3< .38", Buttons::OKCancel, Title,
                       Answer::OK)
            .onMessage("Both databases are the same.", Buttons::OK, Title, Answer::OK);
        d.cmdSelect2DB->click();
        QVERIFY(!d.cmdMigrate->isEnabled());
        // Testing the chosen files leaves SuppressDbUpgrade off afterwards.
        QVERIFY(!p.SuppressDbUpgrade);

        // Backup: Cancel copies nothing; a chosen name gets a whole copy.
        m.env.prompts.onSaveFile("");
        d.cmdBackUp->click();
        QCOMPARE(QDir(m.env.path("")).entryList({"*.2014*"}).size(), 0);
        // A fixed clock so the proposed backup name is predictable.
        d.now = [] { return QDateTime(QDate(2014, 2, 24), QTime(15, 30, 12)); };
        m.env.prompts.onSaveFile(m.env.path("db.hv3.2014Feb24-153012.mdb"));
        d.cmdBackUp->click();
        QCOMPARE(d.StatusBar1[2]->text(), QString("Backed Up OK!"));
        QVERIFY(QFileInfo::exists(m.env.path("db.hv3.2014Feb24-153012.mdb")));

        // Closing without a run under way asks nothing, and neither does the program's exit,
        // which closes the dialog again.
        d.show();
        d.cmdexit->click();
        QVERIFY(!d.isVisible());
        // A second dialog registered with the program's window list. It is closed with its own
        // button, then unloadAll closes it again and no question may be asked.
        auto* loaded = new dlgMigrate(p);
        p.windows.add("dlgMigrate", loaded);
        loaded->show();
        loaded->cmdexit->click();
        QVERIFY(!loaded->isVisible());
        QCOMPARE(m.env.prompts.verify(), QString());
        QVERIFY(p.windows.unloadAll());
        QVERIFY(!p.windows.isLoaded("dlgMigrate"));
        QCOMPARE(m.env.prompts.verify(), QString());
    }

    // Closing while a run is under way asks; Cancel lets the run finish where it was.
    void closeQuestionWhileRunning() {
        MigrationEnv m;
        test::insertProjectInfo(m.from, 2);
        // One project with one reading, so the run has something to do when the close arrives.
        test::insertReading(m.from, 2);
        Program& p = m.p();
        p.ProjectDatabasePath = m.from;
        p.PreviousDatabasePath = m.to;
        dlgMigrate d(p);
        d.show();
        QVERIFY(d.cmdMigrate->isEnabled());
        // A queued close, delivered when the event loop next runs. The case expects that to happen
        // during the run started below, since the close question is scripted.
        QTimer::singleShot(0, &d, [&d] { d.close(); });
        m.env.prompts.onMessage("Calculations and Migraton not complete!  Quit anyway?", Buttons::OKCancel,
                                Title, Answer::Cancel);
        d.cmdMigrate->click();
        QCOMPARE(m.env.prompts.verify(), QString());
        QVERIFY(d.isVisible());
        QCOMPARE(d.lblDone->text(), QString("MIGRATION COMPLETE"));
        // Once the run is complete, closing asks nothing.
        d.cmdexit->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(m.env.prompts.verify(), QString());
    }

    // Start-up on a two-bank current database leads through the dialog to a main window
    // on the migrated database.
    void startupOnTwoBankDatabase() {
        // An environment without MigrationEnv. Start-up finds its templates in the program folder.
        test::TestEnv env;
        const QString templates = env.system.programDir + "/templates";
        QDir().mkpath(templates);
        test::makeBlankDatabase(templates + "/db.hv3.mdb");
        test::makeElementDatabase(templates + "/ostrelmem.mdb");
        Program& p = env.prog();
        RegisterCoreWindows(p);
        RegisterMigrationWindows(p);
        // A no-op EndProgram, so that start-up cannot end the test process.
        p.EndProgram = [](int) {};
        const QString data = env.path("user/Hevrin");
        QDir().mkpath(data);
        const QString old = test::makeTwoBankDatabase(data + "/plant.hv.mdb");
        test::insertProjectInfo(old, 2);
        test::insertReading(old, 2);
        // A second reading on another date, so both readings survive the one-reading-per-date
        // rule.
        test::insertReading(old, 2, {{"TheDate", "2020-01-03 00:00:00"}});
        // The settings file makes start-up skip the splash and open project P1 on the two-bank
        // database.
        WriteIniValue("Current Project", "ShowSplash", data + "/hevrin.ini", "No");
        WriteIniValue("Current Project", "Project", data + "/hevrin.ini", "P1");
        WriteIniValue("Current Project", "Database", data + "/hevrin.ini", old);

        env.prompts.onMessage("You are starting Hevrin with an old, two bank database.", Buttons::OK, Title,
                              Answer::OK);
        // Set only once the poll below has driven the dialog to the end.
        bool drove = false;
        QTimer poll;
        poll.setInterval(5);
        // Every 5 ms, checks whether the migration dialog is the active modal window. It then
        // stops polling, checks the proposed FROM and TO, runs the migration and closes the
        // dialog.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = p.windows.findAs<dlgMigrate>("dlgMigrate");
            if (!d || QApplication::activeModalWidget() != d) return;
            poll.stop();
            QCOMPARE(d->From.path, old);
            QCOMPARE(d->To.path, data + "/db.hv3.mdb");
            d->cmdMigrate->click();
            QCOMPARE(d->lblDone->text(), QString("MIGRATION COMPLETE"));
            d->cmdexit->click();
            drove = true;
        });
        poll.start();
        // Main runs start-up, including the modal dialog the poll drives, and must not end the
        // program.
        QVERIFY(!Main(p).endProgram);
        QVERIFY(drove);
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(p.ProjectDatabasePath, data + "/db.hv3.mdb");
        // The version number stored for the migrated database.
        QCOMPARE(p.DbVersionNumber, 1003000); // an export names the migrated database's version
        QVERIFY(p.CurrentProjectLoaded);
        QCOMPARE(p.status.text(1), QString("Current Project: P1 Train: 1"));
        QCOMPARE(p.mainLabels.lblDatabase(), "Database: " + data + "/db.hv3.mdb");
        // Both old readings arrived in the database start-up now has open.
        QCOMPARE(cell(p.ProjectDatabasePath, "SELECT COUNT(*) FROM Data").toInt(), 2);
        // Deletes the windows start-up loaded, so none outlive the case.
        for (const QString& name : p.windows.loadedNames())
            delete p.windows.find(name);
    }
};

HV_FIT_TEST_MAIN(TestMigration)
#include "tst_migration.moc"
