/*
 * Exercises the graph functions against one project database and one settings file, both kept by a
 * single TestEnv for the whole run. initTestCase builds the blank database and three ProjectInfo
 * rows. Each slot then adds the Data, UserDefined, Events or UserGraphs rows it needs, so rows
 * written by one slot stay visible to every later slot, and project IDs are kept apart to avoid
 * clashes. The slots that change the default QLocale, CurrentProject, the database version or the
 * decimal separator put them back before they end, because the environment is shared.
 */
#include <QtTest>

#include "core/settings.h"
#include "core/typedinput.h"
#include "core/units.h"
#include "graphs/chartmodel.h"
#include "graphs/graphmanager.h"
#include "graphs/savedgraphs.h"
#include "graphtestsupport.h"

using namespace hv;
using namespace hv::test;

class tst_GraphManager : public QObject {
    Q_OBJECT

    TestEnv env;
    // Every slot reads and writes this one file, so the rows it inserts add up across slots.
    QString db() { return env.prog().ProjectDatabasePath; }

private slots:
    // Runs once before the slots. The rows go in as P1 train 1, P2 train 1, then P1 train 3, and
    // projectItemsAndTitles expects the item list in exactly that order.
    void initTestCase() {
        makeBlankDatabase(db());
        InitUnits(env.prog());
        insertProjectInfo(db(), 3, {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"NumTrains", 3}});
        insertProjectInfo(db(), 3, {{"ProjectID", "P2"}, {"TrainNumber", 1}, {"NumTrains", 1}});
        insertProjectInfo(db(), 3, {{"ProjectID", "P1"}, {"TrainNumber", 3}, {"NumTrains", 3}});
    }

    // Each tuple gives the current project, its train and the expected selected index. "P1" with
    // train 0 selects item 0, because train 0 is read as train 1. "p1" with train 3 selects item
    // 2, so the project match ignores case. P1 train 2 and P3 have no item and give -1.
    void projectItemsAndTitles() {
        // The item of the current project train is selected; train 0 reads as 1.
        for (const auto& [project, train, selected] :
             std::initializer_list<std::tuple<const char*, int, int>>{
                 {"P1", 0, 0}, {"P1", 1, 0}, {"p1", 3, 2}, {"P1", 2, -1}, {"P3", 1, -1}}) {
            env.prog().CurrentProject.ProjectID = project;
            env.prog().CurrentProject.TrainNumber = qint16(train);
            // Starts at -2, a value LoadProjectItems never returns, so the comparison proves the
            // function wrote the selection.
            int select = -2;
            QCOMPARE(LoadProjectItems(env.prog(), select),
                     (std::vector<ProjectTrainKey>{{"P1", 1}, {"P2", 1}, {"P1", 3}}));
            QCOMPARE(select, selected);
        }
        // Cleared so that the slots which follow start with no current project.
        env.prog().CurrentProject = {};
        // An item is found by its key, whatever its text holds; train 0 is train 1.
        const std::vector<ProjectTrainKey> items{{"Lake", 1}, {"Lake Train:2", 1}, {"Lake", 2}, {"P0", 0}};
        QCOMPARE(ProjectItemIndex(items, "Lake Train:2", 1), 1);
        QCOMPARE(ProjectItemIndex(items, "lake", 2), 2);
        QCOMPARE(ProjectItemIndex(items, "P0", 1), 3);
        QCOMPARE(ProjectItemIndex(items, "Lake", 3), -1);
        // A train-1 title is the bare project ID; any other train adds " Train: n".
        QCOMPARE(ProjectTitle("P1", 1), QString("P1"));
        QCOMPARE(ProjectTitle("P1", 3), QString("P1 Train: 3"));
        // P1's NumTrains is 3 in initTestCase; an unknown project gives an empty optional, not a
        // default.
        QCOMPARE(ReadNumTrains(env.prog(), "P1").value_or(-1), qint16(3));
        QVERIFY(!ReadNumTrains(env.prog(), "None").has_value());
    }

    // For P1 train 2 the oldest reading is 1 Feb 08:00, so that is the start. The newest is 1 Mar
    // 10:30, and the end is one day later, 2 Mar 10:30. The 2023 row belongs to train 1 and plays
    // no part.
    void recordedPeriod() {
        insertGraphRows(db(), {{"P1", 2, at(2024, 3, 1, 10, 30), 12.5, {}},
                               {"P1", 2, at(2024, 2, 1, 8), 4, {}},
                               {"P1", 1, at(2023, 1, 1), 0, {}}});
        const RecordedPeriod r = GetStartDate(env.prog(), "P1", 2);
        QCOMPARE(r.start, at(2024, 2, 1, 8));
        QCOMPARE(r.end, at(2024, 3, 2, 10, 30));
        // The first and last instants, whatever the spelling of their dates; the end never
        // past the last instant a date can hold.
        Database data = Database::open(db());
        // "2021-03-01" with no time is the oldest, at midnight. The end is expected at
        // LastStoredInstant, since a day past 9999-12-31 cannot be held. "2021-03-02 bad" is at
        // neither end, and no error is expected for it.
        for (const char* date : {"2021-03-01 08:00:00", "2021-03-01T06:00:00", "2021-03-01", "2021-03-02 bad",
                                 "9999-12-31T12:00", "9999-12-31 08:00:00"})
            data.exec("INSERT INTO Data (ProjectID, TrainNumber, TheDate) VALUES ('SP', 1, ?)", {date});
        const RecordedPeriod spelled = GetStartDate(env.prog(), "SP", 1);
        QCOMPARE(spelled.start, at(2021, 3, 1));
        QCOMPARE(spelled.end, LastStoredInstant());
        // Once the bare day is gone, 06:00 written with "T" beats 08:00 written with a space. As
        // text the space sorts first, so the comparison has to be by instant.
        data.exec(
            "DELETE FROM Data WHERE ProjectID = 'SP' AND TheDate IN ('2021-03-01', '9999-12-31T12:00')");
        QCOMPARE(GetStartDate(env.prog(), "SP", 1).start, at(2021, 3, 1, 6));
        // Train 9 has no rows, so the period falls back to the seven days ending at the
        // environment's fixed clock.
        const RecordedPeriod none = GetStartDate(env.prog(), "P1", 9);
        QCOMPARE(none.end, env.system.clock);
        QCOMPARE(none.start, env.system.clock.addDays(-7));
        // Comes from P1 train 1's 2023 row, so OldestReading looks at every train, not one train.
        QCOMPARE(OldestReading(env.prog(), "P1").value(), at(2023, 1, 1));
        // The project's oldest by instant, over every train that holds readings.
        data.exec(
            "INSERT INTO Data (ProjectID, TrainNumber, TheDate) VALUES ('SP', 4, '2021-03-01 07:00:00')");
        // The new train-4 row at 07:00 is later than the T06:00 row, so the oldest stays at 06:00.
        QCOMPARE(OldestReading(env.prog(), "SP").value(), at(2021, 3, 1, 6));
        data.exec(
            "INSERT INTO Data (ProjectID, TrainNumber, TheDate) VALUES ('SP', 2.5, '2021-03-01 05:00:00')");
        // A row whose TrainNumber is 2.5 still counts, and its 05:00 becomes the oldest.
        QCOMPARE(OldestReading(env.prog(), "SP").value(), at(2021, 3, 1, 5));
        QVERIFY(!OldestReading(env.prog(), "none").has_value());
    }

    // The window opens, and All Dates starts, at the train's oldest instant whatever the
    // spelling of the dates (the cross-road test holds the others); a date the rule cannot
    // read at either end is named.
    void periodOfSpellings_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("named"); // the unreadable date named, else ""
        // The newest row is written with slashes and a one-digit hour. It still sets the end at 18
        // Jan 08:00, one day past 17 Jan 08:00.
        QTest::newRow("slashes the newest") << QStringList{"2024-01-10 08:00:00", "2024/01/17 8:00"}
                                            << at(2024, 1, 10, 8) << at(2024, 1, 18, 8) << "";
        // A leading blank makes 03:00 sort first as text. It must still be read as the newest,
        // giving an end of 2 Mar 03:00.
        QTest::newRow("a blank before the newest")
            << QStringList{"2021-03-01 00:00:00", "2021-03-01 01:00:00", " 2021-03-01 03:00:00"}
            << at(2021, 3, 1) << at(2021, 3, 2, 3) << "";
        // 30 February is not a real day. With it as the oldest, no period is expected and the
        // error must quote the stored text.
        QTest::newRow("no such day the oldest") << QStringList{"2021-02-30 08:00:00", "2021-03-01 08:00:00"}
                                                << QDateTime() << QDateTime() << "2021-02-30 08:00:00";
        QTest::newRow("no such day the newest") << QStringList{"2021-03-01 08:00:00", "2021/02/31 08:00"}
                                                << QDateTime() << QDateTime() << "2021/02/31 08:00";
        // Hour 24 is refused at the newest end in the same way as an impossible day.
        QTest::newRow("an hour 24 the newest") << QStringList{"2021-03-01 08:00:00", "2021-03-02 24:00:00"}
                                               << QDateTime() << QDateTime() << "2021-03-02 24:00:00";
    }
    void periodOfSpellings() {
        QFETCH(QStringList, stored);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, named);
        // The row tag doubles as the ProjectID, which keeps each row's readings apart in the
        // shared database.
        const QString project = QTest::currentDataTag();
        for (const QString& date : stored)
            Database::open(db()).exec("INSERT INTO Data (ProjectID, TrainNumber, TheDate) VALUES (?, 1, ?)",
                                      {project, date});
        // A row either returns a period, which must match and have no named date, or throws a
        // RunError. The description of that error must quote the stored text exactly.
        try {
            const RecordedPeriod r = GetStartDate(env.prog(), project, 1);
            QCOMPARE(r.start, start);
            QCOMPARE(r.end, end);
            QCOMPARE(OldestReading(env.prog(), project).value_or(QDateTime()), start);
            QVERIFY(named.isEmpty());
        } catch (const RunError& e) {
            QVERIFY2(
                e.description().contains(project + " train 1 holds \"" + named + "\", which is not a date."),
                qPrintable(e.description()));
        }
    }

    void seriesListWithUserCaptions() {
        env.prog().CurrentProject.ProjectID = "P1";
        auto list = LoadSeriesList(env.prog(), "P1");
        QVERIFY(list.has_value());
        // The list has 51 captions for P1. The first is the series with [Order] 1.
        QCOMPARE(list->descriptions.size(), 51);
        QCOMPARE(list->descriptions.value(0), QString("System Normalized Permeate Flow")); // [Order] 1
        const int raw = int(list->columns.indexOf("TurbidityRaw"));
        QVERIFY(raw >= 0);
        QCOMPARE(list->descriptions[raw], QString("Turbidity Raw Water")); // no UserDefined row of P1
        // A UserDefined caption for P1 replaces the stock "Turbidity Raw Water" at the same column
        // index.
        insertRow(db(), "UserDefined", {{"ProjectID", "P1"}, {"TurbidityRaw", "Raw NTU"}});
        list = LoadSeriesList(env.prog(), "P1");
        QCOMPARE(list->descriptions[raw], QString("Raw NTU"));
        // Another project current: the graphed project's captions still, and the current
        // project's never.
        insertRow(db(), "UserDefined", {{"ProjectID", "P2"}, {"TurbidityRaw", "P2 NTU"}});
        // With P2 current, P1's list still shows P1's own caption. P9 has no UserDefined row, so
        // it gets the stock caption and never P2's.
        env.prog().CurrentProject.ProjectID = "P2";
        QCOMPARE(LoadSeriesList(env.prog(), "P1")->descriptions[raw], QString("Raw NTU"));
        QCOMPARE(LoadSeriesList(env.prog(), "P9")->descriptions[raw], QString("Turbidity Raw Water"));
        // Put back, because later slots expect P1 as the current project.
        env.prog().CurrentProject.ProjectID = "P1";
    }

    void eventsListNewestFirst() {
        std::vector<GraphRow> rows;
        for (int i = 0; i < 30; ++i)
            rows.push_back({"P3", 1, at(2024, 5, 1).addSecs(i * 3600), double(i), {}, 1 + i % 6});
        rows.push_back({"P3", 2, at(2024, 5, 1, 12), 1, {}, 1}); // another train
        insertGraphRows(db(), rows);
        insertRow(db(), "Events", {{"EventID", 6}, {"EventType", "Valve swap"}});
        // The German default gives dd.MM.yyyy dates in the list. It is restored right after the
        // call so that other comparisons are not affected.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QStringList l = LoadEventList(env.prog(), "P3", 1, at(2024, 5, 1), at(2024, 5, 3));
        QLocale::setDefault(QLocale::c());
        // There are 30 rows, but the expected first and last are i = 29 and i = 5, so only the 25
        // newest are listed.
        QCOMPARE(l.size(), 25);
        QCOMPARE(l.first(), QString("02.05.2024 05:00 - Valve swap")); // i = 29: event 6
        QCOMPARE(l.last(), QString("01.05.2024 05:00 - Valve swap"));
        QVERIFY(l.contains("01.05.2024 18:00 - System Cleaning"));
        QVERIFY(l.contains("01.05.2024 19:00 - Instrument Calibration / Replacement"));

        // The drawing's own pass gives the same list; an event dated with a "T" or as the day
        // alone at the period's ends is listed by its instant, one past the end is not.
        Database data = Database::open(db());
        // P4 has an event at exactly the end instant written with "T", one on the start day given
        // as a date alone, and one a second past the end. Thirty event-6 rows a minute apart
        // follow.
        for (const char* date : {"2024-05-03T00:00:00", "2024-05-01", "2024-05-03T00:00:01"})
            data.exec(
                "INSERT INTO Data (ProjectID, TrainNumber, TheDate, EventID, Bank) VALUES ('P4', 1, ?, 1, 3)",
                {date});
        for (int i = 0; i < 30; ++i)
            data.exec(
                "INSERT INTO Data (ProjectID, TrainNumber, TheDate, EventID, Bank) VALUES ('P4', 1, ?, 6, 3)",
                {dbDateText(at(2024, 5, 1, 1).addSecs(i * 60))});
        // For each project a grapher is set up with one series and events turned on, then drawn.
        // The events it collects must give the same list as LoadEventList for the same window.
        for (const QString project : {"P3", "P4"}) {
            ChartModel chart;
            clsGrapher g(env.prog());
            g.ProjectID(project);
            g.TrainNumber(1);
            g.Graph(&chart);
            g.SensorCount(1);
            g.SensorCols({"NormalizedPermFlow"});
            g.StartDate(at(2024, 5, 1));
            g.EndDate(at(2024, 5, 3));
            g.ShowEvents(true);
            g.MakeGraph();
            const QStringList listed = LoadEventList(env.prog(), project, 1, at(2024, 5, 1), at(2024, 5, 3));
            QCOMPARE(EventList(env.prog(), g.Events), listed);
            if (project == "P4") {
                // The newest P4 entry listed is the one at the end instant, 3 May 00:00. The row
                // at 00:00:01 is left out.
                QCOMPARE(listed.first(), ShortDateTimeText(at(2024, 5, 3)) + " - System Cleaning");
                QCOMPARE(listed.size(), 25);
            }
        }
    }

    // A typed end time is the end, 00:00 too, and a saved graph brings it back; a date alone
    // keeps its whole day; no end lies past the last instant a date can hold.
    void typedEnd_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("drawnEnd");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shownAgain");
        // A date alone is drawn to the next midnight and stored at its own midnight. When shown
        // again it has no time.
        QTest::newRow("a date alone") << "31/12/2024" << at(2025, 1, 1) << "2024-12-31 00:00:00"
                                      << "31/12/2024";
        // A typed 00:00 is drawn to that midnight itself. It is stored with "T", which is what
        // sets it apart in storage from the date-alone case.
        QTest::newRow("00:00 typed") << "31/12/2024 00:00" << at(2024, 12, 31) << "2024-12-31T00:00:00"
                                     << "31/12/2024 00:00";
        QTest::newRow("08:30 typed") << "31/12/2024 08:30" << at(2024, 12, 31, 8, 30) << "2024-12-31 08:30:00"
                                     << "31/12/2024 08:30";
        // The ISO-like form with a one-digit hour is accepted even under UK settings, and is shown
        // again in UK order.
        QTest::newRow("00:00 typed, plain form")
            << "2024-12-31 0:00" << at(2024, 12, 31) << "2024-12-31T00:00:00"
            << "31/12/2024 00:00";
        // The drawn end cannot go past LastStoredInstant, even though the next midnight would.
        QTest::newRow("31/12/9999") << "31/12/9999" << LastStoredInstant() << "9999-12-31 00:00:00"
                                    << "31/12/9999";
        // An unreadable end draws nothing and is stored as NULL, which COALESCE turns into "".
        QTest::newRow("not a date") << "soon" << QDateTime() << ""
                                    << "";
    }
    void typedEnd() {
        QFETCH(QString, typed);
        QFETCH(QDateTime, drawnEnd);
        QFETCH(QString, stored);
        QFETCH(QString, shownAgain);
        // Typed texts are read in UK day/month order. The C locale is put back only after the
        // saved row has been formatted again.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(DrawnEnd(typed), drawnEnd);
        UserGraphRow row;
        row.ProjectID = "End";
        row.TrainNumber = 1;
        // The row tag names the graph, so each row saves and reloads its own UserGraphs record.
        row.GraphName = QTest::currentDataTag();
        row.EndDate = ParseBoxDate(typed);
        row.EndTimeTyped = EndTextHoldsTime(typed);
        SaveUserGraph(env.prog(), row, true);
        const std::optional<UserGraphRow> again = LoadUserGraph(env.prog(), "End", 1, row.GraphName);
        QVERIFY(again.has_value());
        const QString shown = FormatBoxDate(again->EndDate, again->EndTimeTyped);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(
            Database::open(db())
                .scalar("SELECT COALESCE(EndDate, '') FROM UserGraphs WHERE GraphName = ?", {row.GraphName})
                .toString(),
            stored);
        QCOMPARE(shown, shownAgain);
    }

    void informationLineAndDates() {
        Program& p = env.prog();
        p.CurrentProject.unitFlow = 6;
        p.CurrentProject.unitPress = 0;
        p.CurrentProject.unitFlux = 0;
        p.CurrentProject.unitTemp = 1;
        // Version 1.3.38 is expected in the line both after "Hevrin v:" and after "DB v:".
        p.DbVersionMajor = 1, p.DbVersionMinor = 3, p.DbVersionRevision = 38;
        const QString units = GetUnitName(3, 6) + ", " + GetUnitName(1, 0) + ", " + GetUnitName(4, 0) + ", " +
                              GetUnitName(2, 1);
        // The date in the computer's own short form.
        for (const auto& [locale, date] :
             {std::pair{QLocale::UnitedKingdom, "09/12/2026"}, std::pair{QLocale::Germany, "09.12.2026"}}) {
            QLocale::setDefault(
                QLocale(locale == QLocale::Germany ? QLocale::German : QLocale::English, locale));
            const QString line = InformationLine(p, CurrentUnits(p), QDate(2026, 12, 9));
            QCOMPARE(line, QString(date) + ",  Units: " + units +
                               ", Hevrin v: 1.3.38, DB v: 1.3.38, DB Name: db.hv3.mdb");
        }
        QLocale::setDefault(QLocale::c());
        // Only the file name of the database path is shown. The path is swapped for a moment and
        // then restored.
        const QString saved = p.ProjectDatabasePath;
        p.ProjectDatabasePath = "plain.mdb";
        QVERIFY(InformationLine(p, CurrentUnits(p), QDate(2026, 12, 9)).endsWith("DB Name: plain.mdb"));
        p.ProjectDatabasePath = saved;

        // A graphed project's units are its own, whatever the current project's are.
        insertProjectInfo(p.ProjectDatabasePath, 3, {{"ProjectID", "Metric"}, {"TrainNumber", 2}});
        // Metric train 2 has no unit columns set, yet its units (13, 8, 1) are used instead of the
        // current project's 6 and 0.
        const GraphUnits metric = ReadGraphUnits(p, "Metric", 2);
        QCOMPARE(metric.flow, qint16(13));
        QCOMPARE(metric.press, qint16(8));
        QCOMPARE(metric.temp, qint16(1));
        QVERIFY(
            InformationLine(p, metric, QDate(2026, 12, 9)).contains("Units: " + GetUnitName(3, 13) + ", "));

        // The boxes read and show dates as every typed date is: the computer's own order only.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Under US settings the boxes show month/day/year with no leading zeros and a 24-hour
        // time. Parsing also accepts a 12-hour time with seconds and the ISO form.
        QCOMPARE(FormatBoxDate(at(1998, 5, 23)), QString("5/23/1998"));
        QCOMPARE(FormatBoxDate(at(2024, 3, 1, 14, 5)), QString("3/1/2024 14:05"));
        QCOMPARE(ParseBoxDate("5/23/1998"), at(1998, 5, 23));
        QCOMPARE(ParseBoxDate("3/1/2024 2:05:00 PM"), at(2024, 3, 1, 14, 5));
        QCOMPARE(ParseBoxDate("2024-03-01"), at(2024, 3, 1));
        // There is no month 13, so this is invalid rather than swapped to day/month.
        QVERIFY(!ParseBoxDate("13/45/2024").isValid());
        QVERIFY(!ParseBoxDate("soon").isValid());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Under UK settings 05/11/2026 is 5 November. 11/20/2026 is refused, because 20 is not a
        // month and the other order is never tried.
        QCOMPARE(ParseBoxDate("05/11/2026"), at(2026, 11, 5));
        QCOMPARE(FormatBoxDate(at(2026, 11, 20, 8, 30)), QString("20/11/2026 08:30"));
        QVERIFY(!ParseBoxDate("11/20/2026").isValid());
        QLocale::setDefault(QLocale::c());
    }

    void lastGraphRowAndNamedSave() {
        UserGraphRow row;
        row.ProjectID = "O'Neil"; // a quote is a value like any other
        row.TrainNumber = 2;
        row.StartDate = at(2024, 1, 10);
        row.EndDate = at(2024, 1, 20);
        row.SeriesNames = {"A"};
        row.SensorCount = 1;
        row.Target = 0.2;
        row.Style.Header = QString(60, 'x');
        // Saving the last graph twice must leave one "Last Graph" row. Two non-replacing saves of
        // "Mine" add two rows, and the replacing save keeps the count at two, for three rows in
        // all.
        SaveLastGraph(env.prog(), row);
        SaveLastGraph(env.prog(), row);
        row.GraphName = "Mine";
        SaveUserGraph(env.prog(), row, false);
        SaveUserGraph(env.prog(), row, false);
        SaveUserGraph(env.prog(), row, true); // replaces one of the two
        Database d = Database::open(db());
        const DbRows rows = d.select("SELECT * FROM UserGraphs WHERE ProjectID = ? ORDER BY ID", {"O'Neil"});
        QCOMPARE(rows.count(), 3);
        const DbRow& last = rows.at(0);
        QCOMPARE(last.toText("GraphName"), QString("Last Graph"));
        // The 60-character header comes back cut to 50.
        QCOMPARE(last.toText("Header"), QString(50, 'x'));
        QCOMPARE(last.toText("S1Name"), QString("A"));
        QCOMPARE(last.toText("S2Name"), QString(""));
        QCOMPARE(last.toDouble("Target"), 0.2);
        // YMax was never set, so the style's default of -1000 is stored.
        QCOMPARE(last.toDouble("YMax"), -1000.0);
        QCOMPARE(last.toDateTime("EndDate"), at(2024, 1, 20));
        QCOMPARE(rows.at(1).toText("GraphName"), QString("Mine"));
    }

    void specFluxCheck() {
        Program& p = env.prog();
        ChartModel chart;
        // Group 1 series 1 holds only zeros, series 3 has a single zero, and group 2 series 1
        // holds a non-zero value. These feed every case.
        chart.group(1).series(1).y = {0, 0};
        chart.group(1).series(3).y = {0};
        chart.group(2).series(1).y = {0, 1};
        SpecFluxInput in{
            {"System Specific Flux", "Flow", "Bank 3 Specific Flux", ""}, {true, true, false}, 3};
        const struct {
            int revision;
            bool shown;
            QStringList texts;
            std::vector<bool> ticked;
            qint16 banks;
            bool due;
        } cases[] = {
            {20, false, in.comboTexts, in.enableTicked, 3, true},
            {19, false, in.comboTexts, in.enableTicked, 3, false},
            {21, false, in.comboTexts, in.enableTicked, 3, false},
            {20, true, in.comboTexts, in.enableTicked, 3, false},
            // Series 2 on Y2 with values; series 3 not ticked: nothing to check.
            {20,
             false,
             {"Flow", "Bank 1 Specific Flux", "System Specific Flux", ""},
             {true, false, false},
             3,
             false},
            // Bank 3 all zero, with two banks: no message; with three: the message.
            {20, false, {"Flow", "Flow", "Bank 3 Specific Flux", ""}, {true, true, false}, 2, false},
            {20, false, {"Flow", "Flow", "Bank 3 Specific Flux", ""}, {true, true, false}, 3, true},
            // A series with no points counts as all zero.
            {20, false, {"Flow", "Flow", "Flow", "System Specific Flux"}, {true, true, true}, 3, true},
        };
        // Major and minor stay at 1.3, so only the revision changes between cases.
        p.DbVersionMajor = 1, p.DbVersionMinor = 3;
        for (const auto& c : cases) {
            p.DbVersionRevision = qint16(c.revision);
            p.SpecFluxWarningShown = c.shown;
            QCOMPARE(SpecFluxWarningDue(p, {c.texts, c.ticked, c.banks}, chart), c.due);
        }
        // Reset so that the flag does not carry into another slot.
        p.SpecFluxWarningShown = false;
    }

    void stylesFromSettings() {
        GraphStyle s;
        // Values set beforehand prove that LoadGraphStyles overwrites them with the defaults,
        // since the settings file does not yet exist.
        s.LineColor[0] = 1;
        s.YMax = 5;
        LoadGraphStyles(env.prog(), s); // fresh settings file: the defaults
        const GraphStyle d;
        QCOMPARE(s.LineColor, (std::array<qint32, 4>{32768, 200, 13107200, 0}));
        // The default symbol colours equal a default-built style's line colours, while the loaded
        // line colours get their own default list.
        QCOMPARE(s.SymbolColor, d.LineColor);
        QCOMPARE(s.LineStyle, (std::array<qint16, 4>{2, 2, 2, 2}));
        QCOMPARE(s.SymbolStyle, (std::array<qint16, 4>{1, 1, 1, 1}));
        QCOMPARE(int(s.LineThickness), 2);
        QCOMPARE(int(s.SymbolThickness), 5);
        QCOMPARE(s.YMax, -1000.0);
        // Written and read back, under both decimal separators.
        for (const char* locale : {"en_US", "de_DE"}) {
            QLocale::setDefault(QLocale(locale));
            // The separator is set to match the locale, so a style written with "," under de_DE
            // must still read back 1.5.
            env.prog().DecimalSeparator = QLocale().decimalPoint();
            GraphStyle w;
            w.LineColor = {65535, 0, 33023, 8388672};
            w.SymbolStyle = {11, 10, 9, 8};
            w.YMin = 1.5;
            w.Y2Max = -1000;
            SaveGraphStyles(env.prog(), w);
            for (const QString& key : GraphStyleKeys())
                QVERIFY2(ReadIniValue("Graph Styles", key, "<none>", env.prog().IniFilePath) != "<none>",
                         qPrintable(key));
            GraphStyle r;
            LoadGraphStyles(env.prog(), r);
            QCOMPARE(r.LineColor, w.LineColor);
            QCOMPARE(r.SymbolStyle, w.SymbolStyle);
            QCOMPARE(r.YMin, 1.5);
            QCOMPARE(r.Y2Max, -1000.0);
        }
        QLocale::setDefault(QLocale::c());
        env.prog().DecimalSeparator = ".";
        QCOMPARE(GraphStyleKeys().size(), 22);
        // Removing the settings file means the next run finds no file, as the first checks here
        // expect.
        QFile::remove(env.prog().IniFilePath);
    }

    void colourNames() {
        for (const QString& name : ColorNames())
            QCOMPARE(ColorToName(NameToColor(name)), name);
        QCOMPARE(NameToColor("Purple"), 8388672);
        // Matching is case-exact, so lower-case "green" is not read as any listed name.
        QCOMPARE(NameToColor("green"), 16776960); // names compare exactly
        // A value with no name reads back as "Black".
        QCOMPARE(ColorToName(12345), QString("Black"));
    }
};

// Runs without a GUI application object; these slots create no windows.
QTEST_GUILESS_MAIN(tst_GraphManager)
#include "tst_graphmanager.moc"
