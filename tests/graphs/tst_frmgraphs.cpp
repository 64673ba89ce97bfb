/*
 * Tests the graph window against a fresh environment built for each test. That environment holds a
 * blank project database with three project trains and ten daily readings for P1 train 1. Each
 * test opens the window through open(), which fills its lists and draws once, then drives its
 * boxes and buttons as a user would. It then checks the chart model, the "Last Graph" row written
 * to UserGraphs, the style dialog's results and the messages raised. Messages are announced
 * beforehand through env->prompts.onMessage and matched afterwards by verifyPrompts, so an
 * unannounced message, or an announced one never shown, fails the test.
 */
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "core/settings.h"
#include "core/units.h"
#include "graphs/grapher.h"
#include "graphs/graphmanager.h"
#include "graphs/ui/chartview.h"
#include "graphs/ui/dlgprint.h"
#include "graphs/ui/frmgraphconfig.h"
#include "graphs/ui/frmgraphs.h"
#include "graphs/ui/graphimagewindows.h"
#include "graphs/ui/graphwindows.h"
#include "graphtestsupport.h"
#include "support/dialogs.h"
#include "support/files.h"

using namespace hv;
using namespace hv::test;

// QtTest runs each private slot as a test, with init before and cleanup after every one; a slot
// ending in _data supplies the rows that the slot of the same name fetches with QFETCH.
class tst_frmGraphs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Valid only between init and cleanup, because cleanup resets env and so destroys the Program
    // this refers to.
    Program& p() { return env->prog(); }
    QString db() { return p().ProjectDatabasePath; }

    // Opens its own connection on each call, so it sees whatever the window has committed. Tests
    // expect exactly 1 after any number of draws, which shows the window replaces the row rather
    // than adding another.
    int lastGraphRows(const QString& project = "P1", int train = 1) {
        Database d = Database::open(db());
        return d
            .scalar("SELECT COUNT(*) FROM UserGraphs WHERE ProjectID = ? AND TrainNumber = ? AND "
                    "GraphName = 'Last Graph'",
                    {project, train})
            .toInt();
    }
    // With WA_DeleteOnClose off, closing the window (as escapeCloses does) leaves the object
    // alive, so the unique_ptr stays its only owner. Form_Activate fills the project, train and
    // series lists and draws the whole recorded period before the test touches anything.
    std::unique_ptr<frmGraphs> open() {
        auto w = std::make_unique<frmGraphs>(p());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Form_Activate();
        return w;
    }
    void verifyPrompts() {
        // An empty string means the messages shown matched those announced; otherwise the text
        // explains the mismatch and becomes the failure message.
        const QString v = env->prompts.verify();
        QVERIFY2(v.isEmpty(), qPrintable(v));
    }
    // Runs `action` on the style dialog once it is shown modally by `open`.
    void withConfig(frmGraphs& w, const std::function<void(frmGraphConfig&)>& action) {
        // The flag answerDialog returns is true when a dialog of the given type came up and was
        // handed to the action; the refusal tests assert false to show that no name dialog
        // appeared.
        QVERIFY(answerDialog<frmGraphConfig>([&] { w.cmdConfigure->click(); }, action));
    }

private slots:
    void init() {
        // Dates are typed in the computer's own form: these tests type them as in the US.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A new environment per test, so no program state, window or file carries over from an
        // earlier test.
        env = std::make_unique<TestEnv>();
        makeBlankDatabase(db());
        InitUnits(p());
        // Three project list items: P1 with two trains and P2 with one; activationAndLists counts
        // exactly these three.
        insertProjectInfo(db(), 3, {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"NumTrains", 2}});
        insertProjectInfo(db(), 3, {{"ProjectID", "P1"}, {"TrainNumber", 2}, {"NumTrains", 2}});
        insertProjectInfo(db(), 3, {{"ProjectID", "P2"}, {"TrainNumber", 1}, {"NumTrains", 1}});
        std::vector<GraphRow> rows;
        // Ten readings one day apart at 10:00 from 1 January 2024, with elapsed hours 0, 24, …,
        // 216 and permeate flow falling from 50 to 41. Only the fifth (d == 4, 5 January) has a
        // last field of 1, which drawing sees as the single event "1/5/2024 10:00 - System
        // Cleaning".
        for (int d = 0; d < 10; ++d)
            rows.push_back({"P1",
                            1,
                            at(2024, 1, 1 + d, 10),
                            24.0 * d,
                            {{"NormalizedPermFlow", 50.0 - d},
                             {"NormalizedSaltPassage", 0.01},
                             {"NormalizedDP", 1.5},
                             {"ActualRejection", 0.99}},
                            d == 4 ? 1 : 0});
        // A single reading so that train 2 of P1 also has data to draw.
        rows.push_back({"P1", 2, at(2024, 2, 1), 0, {{"NormalizedPermFlow", 30.0}}});
        insertGraphRows(db(), rows);
        // Gives P1 its own caption, "Raw NTU", for the TurbidityRaw item; other projects do not
        // show it in their series lists.
        insertRow(db(), "UserDefined", {{"ProjectID", "P1"}, {"TurbidityRaw", "Raw NTU"}});
        // The current project is P1 train 1. Its flow and temperature units are set here so
        // titleAndInformationLine can show the information line uses the drawn train's stored
        // units instead.
        p().CurrentProject.ProjectID = "P1";
        p().CurrentProject.TrainNumber = 1;
        p().CurrentProject.NumBanks = 3;
        p().CurrentProject.unitFlow = 6;
        p().CurrentProject.unitTemp = 1;
        // specFluxWarningOncePerDatabase changes only the revision, to 20 and 21, on top of these
        // values.
        p().DbVersionMajor = 1, p().DbVersionMinor = 3, p().DbVersionRevision = 38;
    }
    void cleanup() {
        // Windows opened by name, such as the print dialog or the window shown by showSingle, are
        // deleted while the Program they were given still exists.
        for (const QString& name : p().windows.loadedNames())
            delete p().windows.find(name);
        env.reset();
        // Restores the C locale so that the US or UK date form set by a test does not leak into
        // the next one.
        QLocale::setDefault(QLocale::c());
    }

    void activationAndLists() {
        auto w = open();
        // One item per project train, with the text "ID Train:n".
        QCOMPARE(w->cbProject->count(), 3);
        QCOMPARE(w->cbProject->itemText(0), QString("P1 Train:1"));
        QCOMPARE(w->cbProject->currentText(), QString("P1 Train:1")); // the train drawn
        QCOMPARE(w->GraphProjectID, QString("P1"));
        // The train comes from the current project, set to 1 in init, and not from the list's
        // first item.
        QCOMPARE(int(w->GraphTrain), 1); // from the current project, not from the list
        QCOMPARE(w->cboTrain->count(), 2);
        QCOMPARE(w->cboTrain->currentText(), QString("1"));
        QCOMPARE(w->lblTitle->text(), QString("P1 Train: 1"));
        for (QComboBox* c : w->cboSeries)
            QCOMPARE(c->count(), 51);
        QCOMPARE(w->cboSeries[0]->currentText(), QString("System Normalized Salt Passage"));
        QVERIFY(w->cboSeries[2]->findText("Raw NTU") >= 0);
        QCOMPARE(w->cboDefaultGraphs->count(), 3);
        // Three default graphs are offered, and none is chosen after activation.
        QCOMPARE(w->cboDefaultGraphs->currentIndex(), -1);
        // The activation drew the whole recorded period.
        QCOMPARE(w->chartModel()->group(1).series(1).pointCount(), 10);
        QCOMPARE(w->lblStartDate->text(), QString("1/1/2024"));
        // The end shown is 11 January, the day after the last reading on the 10th; drawing uses
        // the same day as the x-axis maximum when all dates are drawn.
        QCOMPARE(w->lblEndDate->text(), QString("1/11/2024"));
        QCOMPARE(lastGraphRows(), 1);

        // Coming back reloads nothing while the database and the current project stay.
        w->GraphProjectID = "kept";
        // The database and current project have not changed, so a second activation leaves
        // GraphProjectID untouched; the marker value "kept" proves nothing was reloaded.
        w->Form_Activate();
        QCOMPARE(w->GraphProjectID, QString("kept"));
        // A project picked in the list is graphed; the train list stays.
        w->cbProject->setCurrentIndex(1);
        QCOMPARE(w->GraphProjectID, QString("P1"));
        QCOMPARE(int(w->GraphTrain), 2);
        // Another current project reloads; one without readings says so and draws all the same.
        p().CurrentProject.ProjectID = "P2";
        env->prompts.onMessage("No data in this project to graph. Please select another project.",
                               Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->Form_Activate();
        verifyPrompts();
        QCOMPARE(w->GraphProjectID, QString("P2"));
        QCOMPARE(w->lblTitle->text(), QString("P2 Train: 1"));
        QVERIFY(w->cboSeries[2]->findText("Raw NTU") < 0); // captions of the current project only
        QCOMPARE(lastGraphRows("P2"), 1);
    }

    void dependentSeriesBoxes() {
        auto w = open();
        auto shown = [&](QWidget* x) { return !x->isHidden(); };
        // At first only the first series box and the first check box show; each check box k
        // reveals series box k+1 and check box k+1.
        QVERIFY(!shown(w->cboSeries[1]) && shown(w->chkEnableDropDown[0]) && !shown(w->chkEnableDropDown[1]));
        w->chkEnableDropDown[0]->setChecked(true);
        QVERIFY(shown(w->cboSeries[1]) && shown(w->chkEnableDropDown[1]));
        w->chkEnableDropDown[1]->setChecked(true);
        w->chkEnableDropDown[2]->setChecked(true);
        QVERIFY(shown(w->cboSeries[2]) && shown(w->cboSeries[3]));
        // Unticking the first box hides every later series box and check box and unticks the later
        // check boxes as well.
        w->chkEnableDropDown[0]->setChecked(false);
        for (int k = 1; k <= 3; ++k)
            QVERIFY(!shown(w->cboSeries[size_t(k)]));
        for (int k = 1; k <= 2; ++k)
            QVERIFY(!shown(w->chkEnableDropDown[size_t(k)]) && !w->chkEnableDropDown[size_t(k)]->isChecked());
        // A hidden box that still shows a choice draws nothing.
        w->cmdGraph->click();
        QCOMPARE(int(w->GraphSeriesCount), 1);
    }

    void drawing_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("allDates");
        QTest::addColumn<bool>("elapsed");
        QTest::addColumn<bool>("events");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDateTime>("drawnEnd");
        // A date typed alone is taken to the following midnight. For "1/5/2024" that is 6 January
        // 00:00, so every reading on the 5th is drawn.
        const QDateTime wholeDay = at(2024, 1, 6); // a date alone: drawn to the end of 5 January
        QTest::newRow("1 series, all dates") << 1 << true << false << false << 10 << "" << QDateTime();
        QTest::newRow("2 series, period, events")
            << 2 << false << false << true << 3 << "1/5/2024" << wholeDay;
        QTest::newRow("3 series, elapsed, events") << 3 << true << true << true << 10 << "" << QDateTime();
        QTest::newRow("4 series, period, elapsed")
            << 4 << false << true << false << 3 << "1/5/2024" << wholeDay;
        QTest::newRow("2 series, period to a time of day")
            << 2 << false << false << false << 2 << "1/5/2024 06:00" << at(2024, 1, 5, 6);
    }

    void drawing() {
        QFETCH(int, count);
        QFETCH(bool, allDates);
        QFETCH(bool, elapsed);
        QFETCH(bool, events);
        QFETCH(int, points);
        QFETCH(QString, end);
        QFETCH(QDateTime, drawnEnd);
        auto w = open();
        const QStringList series{"System Normalized Permeate Flow", "System Normalized DP",
                                 "System Rejection", "System Normalized Salt Passage"};
        for (int k = 0; k < count; ++k) {
            // The previous check box must be ticked first, or series box k stays hidden and is not
            // drawn.
            if (k > 0) w->chkEnableDropDown[size_t(k - 1)]->setChecked(true);
            w->cboSeries[size_t(k)]->setCurrentIndex(w->cboSeries[size_t(k)]->findText(series[k]));
        }
        w->ChkAllDates->setChecked(allDates);
        if (!allDates) {
            w->txtStartDate->setText("1/3/2024");
            w->txtEndDate->setText(end);
        }
        // Option1[1] draws against elapsed hours and Option1[0] against dates.
        w->Option1[elapsed ? 1 : 0]->setChecked(true);
        w->chkShowEvents->setChecked(events);
        w->cmdGraph->click();
        verifyPrompts();

        const ChartModel& c = *w->chartModel();
        QCOMPARE(int(w->GraphSeriesCount), count);
        QCOMPARE(c.group(1).series(1).pointCount(), points);
        // A second y-axis appears only for exactly two series. The second series then lies in
        // group 2; otherwise all series share group 1 as series 1 to count.
        QCOMPARE(c.axis(ChartModel::Y2).shown, count == 2);
        if (count == 2)
            QCOMPARE(c.group(2).series(1).pointCount(), points);
        else
            QCOMPARE(c.group(1).series(count).pointCount(), points);
        QCOMPARE(c.footerText, QString(elapsed ? "Elapsed Time Hrs" : ""));
        if (!allDates) {
            QCOMPARE(w->GraphEndDate, drawnEnd);
            QVERIFY(w->lblStartDate->isHidden() && !w->txtStartDate->isHidden());
            for (double x : c.group(1).series(1).x) // nothing after the end
                QVERIFY(FromDateSerial(x) <= drawnEnd);
        }
        // On a date axis the maximum is the start of the end's day. That is 11 January for all
        // dates, 6 January for an end of "1/5/2024" and 5 January for an end of "1/5/2024 06:00".
        if (!elapsed)
            QCOMPARE(c.axis(ChartModel::X).max,
                     ToDateSerial(allDates ? at(2024, 1, 11) : drawnEnd.date().startOfDay()));
        else
            QCOMPARE(c.axis(ChartModel::X).min, allDates ? 0.0 : 48.0);
        // The events series follows the last series in group 1: position 2 when two series split
        // over two groups, count + 1 otherwise.
        const int eventsSeries = count == 2 ? 2 : count + 1;
        if (events) {
            QCOMPARE(c.group(1).label(eventsSeries), QString("Events"));
            QCOMPARE(c.group(1).series(eventsSeries).pointCount(), 1);
            QCOMPARE(w->lstEvents->count(), 1);
            QCOMPARE(w->lstEvents->item(0)->text(), QString("1/5/2024 10:00 - System Cleaning"));
            QVERIFY(!w->lstEvents->isHidden());
        } else {
            QCOMPARE(w->lstEvents->count(), 0);
        }
        QCOMPARE(lastGraphRows(), 1);
        Database d = Database::open(db());
        // The saved row records how many series were drawn and their names; names beyond the count
        // stay empty, so S4Name is filled only for four series.
        const DbRow row = d.select("SELECT * FROM UserGraphs WHERE GraphName = 'Last Graph'").first();
        QCOMPARE(row.toInt16("SensorCount"), qint16(count));
        QCOMPARE(row.toText("S1Name"), series[0]);
        QCOMPARE(row.toText("S4Name"), count == 4 ? series[3] : QString());
    }

    void lastGraphAndStyleZero() {
        auto w = open();
        // A line style of 0 is replaced by 2 before drawing, and 2 is what is kept, saved and
        // drawn.
        w->Style.LineStyle[0] = 0;
        w->cmdGraph->click();
        w->cmdGraph->click();
        // Two draws still leave one "Last Graph" row.
        QCOMPARE(lastGraphRows(), 1);
        QCOMPARE(int(w->Style.LineStyle[0]), 2);
        Database d = Database::open(db());
        QCOMPARE(d.scalar("SELECT S1LineStyle FROM UserGraphs WHERE GraphName = 'Last Graph'").toInt(), 2);
        QCOMPARE(w->chartModel()->group(1).styleOf(1).linePattern, 2);
    }

    void specFluxWarningOncePerDatabase() {
        // Each revision gets a cleared warning flag and a new window. Only revision 20 announces
        // the all-zero message, so at 21 any message fails verifyPrompts.
        for (int revision : {20, 21}) {
            p().DbVersionRevision = qint16(revision);
            p().SpecFluxWarningShown = false;
            auto w = open(); // the activation's drawing has no specific-flux series
            w->cboSeries[0]->setCurrentIndex(w->cboSeries[0]->findText("System Specific Flux"));
            if (revision == 20)
                env->prompts.onMessage("Specific Flux values are all zero.", Buttons::OK, "Hevrin Graphs",
                                       Answer::OK);
            w->cmdGraph->click();
            // The first click set SpecFluxWarningShown, so the second draw must not show the
            // warning again.
            w->cmdGraph->click(); // not again
            verifyPrompts();
            QCOMPARE(p().SpecFluxWarningShown, revision == 20);
        }
    }

    void titleAndInformationLine() {
        auto w = open();
        const ChartModel& c = *w->chartModel();
        // Without a title, the information line is the chart's only label.
        QCOMPARE(c.labels.size(), size_t(1));
        // The units of the project drawn, not of the current project.
        QCOMPARE(c.labels[0].text,
                 InformationLine(p(), ReadGraphUnits(p(), "P1", 1), env->system.clock.date()));
        QVERIFY(c.labels[0].text != InformationLine(p(), CurrentUnits(p()), env->system.clock.date()));
        QVERIFY(c.labels[0].text.endsWith("DB Name: db.hv3.mdb"));
        QCOMPARE(c.headerLayout, 1);

        // The box accepts 51 characters, so 60 typed leave 51 in the header.
        w->txtTitle->setText(QString(60, 't')); // typing stops at 51
        emit w->txtTitle->editingFinished();
        QCOMPARE(c.headerText, QString(51, 't'));
        // With a title the header area is 45 and the plot area 55; without one they are 1 and 30,
        // as checked at the end.
        QCOMPARE(c.headerLayout, 45);
        QCOMPARE(c.plotAreaLayout, 55);
        w->cmdGraph->click(); // the saved title is cut to 50, and so is the window's
        QCOMPARE(w->Style.Header, QString(50, 't'));
        Database d = Database::open(db());
        QCOMPARE(d.scalar("SELECT Header FROM UserGraphs WHERE GraphName = 'Last Graph'").toString(),
                 QString(50, 't'));
        // Picking the drawn series keeps the title; another drops it.
        w->cboSeries[0]->setCurrentIndex(w->cboSeries[0]->currentIndex());
        QCOMPARE(w->Style.Header, QString(50, 't'));
        // Picking another series resets Header to "None" and empties the title box, so the header
        // is drawn empty again.
        w->cboSeries[0]->setCurrentIndex(3);
        QCOMPARE(w->Style.Header, QString("None"));
        QVERIFY(w->txtTitle->text().isEmpty());
        emit w->txtTitle->editingFinished();
        QCOMPARE(c.headerText, QString());
        QCOMPARE(c.headerLayout, 1);
        QCOMPARE(c.plotAreaLayout, 30);
    }

    // A primary graph keeps the custom title only when it draws the very series the title named.
    void primaryGraphTitle_data() {
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<int>("primary");
        QTest::addColumn<QString>("title");
        const QString flow = "System Normalized Permeate Flow", dp = "System Normalized DP";
        QTest::newRow("the same series") << QStringList{flow} << 0 << "Pump A";
        QTest::newRow("its series and one more") << QStringList{flow, dp} << 0 << "";
        // Four series drawn, then the second default graph is picked; the title set after the draw
        // does not survive.
        QTest::newRow("four series") << QStringList{"System Normalized Salt Passage", dp, dp, flow} << 1
                                     << "";
    }
    void primaryGraphTitle() {
        QFETCH(QStringList, drawn);
        QFETCH(int, primary);
        QFETCH(QString, title);
        auto w = open();
        for (int k = 0; k < drawn.size(); ++k) {
            if (k > 0) w->chkEnableDropDown[size_t(k - 1)]->setChecked(true);
            w->cboSeries[size_t(k)]->setCurrentIndex(w->cboSeries[size_t(k)]->findText(drawn[k]));
        }
        // The series are drawn before the title is typed, so the title names exactly the drawn
        // series.
        w->cmdGraph->click();
        w->txtTitle->setText("Pump A");
        emit w->txtTitle->editingFinished();
        w->cboDefaultGraphs->setCurrentIndex(primary);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the test emits it to run the window's handler.
        emit w->cboDefaultGraphs->activated(primary);
        QCOMPARE(w->txtTitle->text(), title);
        QCOMPARE(w->chartModel()->headerText, title);
    }

    void invalidDateBoxes() {
        auto w = open();
        w->ChkAllDates->setChecked(false);
        // ChangedKind counts of ChartModel::changed tell whether anything was redrawn; a count of
        // 0 means nothing was.
        QSignalSpy drawn(w->chartModel(), &ChartModel::changed);
        w->txtStartDate->setText("1/4/2024");
        w->txtEndDate->setText("not a date");
        env->prompts.onMessage("is not a valid date", Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(drawn.count(), 0); // nothing drawn
        // A day the month lacks, the box left for the button: kept, refused and not drawn.
        w->txtEndDate->setText("11/31/2024");
        emit w->txtEndDate->editingFinished();
        QCOMPARE(w->txtEndDate->text(), QString("11/31/2024"));
        env->prompts.onMessage("The end date \"11/31/2024\" is not a valid date.", Buttons::OK,
                               "Hevrin Graphs", Answer::OK);
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(drawn.count(), 0);
        // A cleaning level that is not a number draws nothing and names the box.
        QSignalSpy redrawn(w->chartModel(), &ChartModel::changed);
        w->txtLineValue->setText("4.0.1");
        env->prompts.onMessage("Value indicating cleaning required holds \"4.0.1\", which is not a number.",
                               Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(redrawn.count(), 0);
    }

    // A start box that holds no date is refused as the end box is, by Draw and by Save, kept
    // as typed, with nothing drawn or stored in place of the period typed.
    void refusedStartDate_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("a day the month lacks") << "11/31/2026";
        QTest::newRow("not a date") << "abc";
        QTest::newRow("empty") << "";
    }
    void refusedStartDate() {
        QFETCH(QString, start);
        auto w = open();
        w->ChkAllDates->setChecked(false);
        // One concatenated value over every row's ID and period, so any insert, delete or period
        // change made by Draw or Save shows up as a difference.
        const QString rows = "SELECT group_concat(ID || StartDate || EndDate) FROM UserGraphs";
        const QVariant before = Database::open(db()).scalar(rows);
        QSignalSpy drawn(w->chartModel(), &ChartModel::changed);
        w->txtStartDate->setText(start);
        w->txtEndDate->setText("1/3/2024");
        emit w->txtStartDate->editingFinished();
        QCOMPARE(w->txtStartDate->text(), start);
        const QString refusal = "The start date \"" + start + "\" is not a valid date.";
        // Announced once for Draw and once more for Save, since both must refuse the start date.
        env->prompts.onMessage(refusal, Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdGraph->click();
        env->prompts.onMessage(refusal, Buttons::OK, "Hevrin Graphs", Answer::OK);
        // The name dialog must not appear; if one does, it is rejected and the test fails.
        QVERIFY(!answerDialog<QDialog>([&] { w->cmdSave->click(); }, [](QDialog& d) { d.reject(); }));
        verifyPrompts();
        QCOMPARE(drawn.count(), 0);
        QCOMPARE(Database::open(db()).scalar(rows), before);
    }

    // Escape closes the window, as its close button does.
    void escapeCloses() {
        auto w = open();
        w->show();
        // The window must be shown and exposed for the key press to reach its title box.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::keyClick(w->txtTitle, Qt::Key_Escape);
        // The window is hidden but not deleted, because open() turned off delete-on-close.
        QVERIFY(!w->isVisible());
    }

    // A period whose end lies on a day before its start is refused, by Draw and by Save, with
    // nothing drawn or stored; a start later on the end's own day still draws.
    void reversedPeriod() {
        auto w = open();
        w->ChkAllDates->setChecked(false);
        Database d = Database::open(db());
        const QString lastGraph =
            "SELECT ID, StartDate, EndDate FROM UserGraphs WHERE GraphName = 'Last Graph'";
        // The saved row's ID and period before the refused draw; it must come back unchanged.
        const QVariantList before = d.select(lastGraph).first().values();
        QSignalSpy drawn(w->chartModel(), &ChartModel::changed);
        w->txtStartDate->setText("1/5/2024");
        w->txtEndDate->setText("1/3/2024");
        const QString refusal = "The end date \"1/3/2024\" is before the start date \"1/5/2024\".";
        env->prompts.onMessage(refusal, Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(drawn.count(), 0);
        QCOMPARE(d.select(lastGraph).first().values(), before);

        // Save asks no name for it; a name dialog shown all the same is cancelled here.
        env->prompts.onMessage(refusal, Buttons::OK, "Hevrin Graphs", Answer::OK);
        QVERIFY(!answerDialog<QDialog>([&] { w->cmdSave->click(); }, [](QDialog& d) { d.reject(); }));
        verifyPrompts();
        // Save stored nothing either, so the table still holds only the row written at activation.
        QCOMPARE(d.scalar("SELECT COUNT(*) FROM UserGraphs").toInt(), 1);

        // Start 3 January 09:00 and end "1/3/2024", which runs to the following midnight. Only the
        // 10:00 reading on 3 January falls inside, giving 1 point.
        w->txtStartDate->setText("1/3/2024 9:00:00 AM");
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(w->chartModel()->group(1).series(1).pointCount(), 1);
        const DbRow row = d.select(lastGraph).first();
        // Both stored dates fall on 3 January, even though the start carries a time of day.
        QCOMPARE(row.toText("StartDate").left(10), QString("2024-01-03"));
        QCOMPARE(row.toText("EndDate").left(10), QString("2024-01-03"));
    }

    // The project list names the train drawn: the current project's train when the window
    // opens, and a train chosen in the train box once it is drawn.
    void projectListShowsTrainDrawn() {
        // The window opens on the current project's train, 2, and the list names that train.
        p().CurrentProject.TrainNumber = 2;
        auto w = open();
        QCOMPARE(int(w->GraphTrain), 2);
        QCOMPARE(w->cbProject->currentText(), QString("P1 Train:2"));
        w->cboTrain->setCurrentText("1");
        // setCurrentText does not emit activated, so the test emits it to run the window's train
        // handler.
        emit w->cboTrain->activated(w->cboTrain->currentIndex());
        w->cmdGraph->click();
        QCOMPARE(w->cbProject->currentText(), QString("P1 Train:1"));
        QCOMPARE(w->lblTitle->text(), QString("P1 Train: 1"));
        QCOMPARE(lastGraphRows("P1", 1), 1);
        // A train without a row of its own in the list selects no item rather than another train.
        w->cboTrain->addItem("3");
        w->cboTrain->setCurrentText("3");
        emit w->cboTrain->activated(w->cboTrain->currentIndex());
        w->cmdGraph->click();
        QCOMPARE(w->cbProject->currentIndex(), -1);
        verifyPrompts();
    }

    // The train box takes a train number as the description holds it and passes over any other
    // text without a word: the train stays the one chosen before.
    void typedTrain_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("train");
        QTest::newRow("train 1") << " 1 " << 1;
        // Only " 1 ", trimmed to 1, is accepted. Zero, a negative number, 32768, a fraction,
        // letters and empty text leave the train at 2.
        QTest::newRow("train 0") << "0" << 2;
        QTest::newRow("beyond the range") << "32768" << 2;
        QTest::newRow("negative") << "-1" << 2;
        QTest::newRow("fraction") << "1.5" << 2;
        QTest::newRow("letters") << "one" << 2;
        QTest::newRow("empty") << "" << 2;
    }
    void typedTrain() {
        QFETCH(QString, typed);
        QFETCH(int, train);
        // Starting from train 2 means a refused entry visibly keeps 2, while the accepted entry
        // changes it to 1.
        p().CurrentProject.TrainNumber = 2;
        auto w = open();
        w->cboTrain->setCurrentText(typed);
        emit w->cboTrain->activated(w->cboTrain->currentIndex());
        QCOMPARE(int(w->GraphTrain), train);
        verifyPrompts();
    }

    // A project whose ID holds "Train:" is drawn as itself, not as the project its list text
    // begins with.
    void projectIdHoldingTrain() {
        insertProjectInfo(db(), 3, {{"ProjectID", "Lake"}, {"TrainNumber", 1}, {"NumTrains", 1}});
        insertProjectInfo(db(), 3, {{"ProjectID", "Lake Train:2"}, {"TrainNumber", 1}, {"NumTrains", 1}});
        // Lake has one reading of 11, and "Lake Train:2" has 22 and 23, so the y values show which
        // project was drawn.
        insertGraphRows(db(), {{"Lake", 1, at(2024, 1, 2), 0, {{"NormalizedPermFlow", 11.0}}},
                               {"Lake Train:2", 1, at(2024, 1, 3), 0, {{"NormalizedPermFlow", 22.0}}},
                               {"Lake Train:2", 1, at(2024, 1, 4), 24, {{"NormalizedPermFlow", 23.0}}}});
        auto w = open();
        // The list text is the ID followed by " Train:1". Splitting it at the first "Train:" would
        // give "Lake", the wrong project.
        const int item = w->cbProject->findText("Lake Train:2 Train:1");
        QVERIFY(item >= 0);
        w->cbProject->setCurrentIndex(item);
        QCOMPARE(w->GraphProjectID, QString("Lake Train:2"));
        QCOMPARE(int(w->GraphTrain), 1);
        w->cboSeries[0]->setCurrentIndex(w->cboSeries[0]->findText("System Normalized Permeate Flow"));
        w->cmdGraph->click();
        verifyPrompts();
        // Exactly the two readings of "Lake Train:2", none of Lake's.
        QCOMPARE(w->chartModel()->group(1).series(1).y, (std::vector<double>{22.0, 23.0}));
        QCOMPARE(w->cbProject->currentIndex(), item); // the list names the train drawn
        QCOMPARE(lastGraphRows("Lake Train:2", 1), 1);
        // Nothing was saved under the shorter ID.
        QCOMPARE(lastGraphRows("Lake", 1), 0);
    }

    // Typed dates are read in the computer's own order only: under English (UK) settings the
    // period 05/11/2026 to 20/11/2026 is 5 to 20 November, drawn and stored so.
    void typedPeriodInRegionalForm() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        auto w = open();
        // The placeholder shows the date order the locale expects.
        QCOMPARE(w->txtStartDate->placeholderText(), QString("dd/mm/yyyy"));
        w->ChkAllDates->setChecked(false);
        w->txtStartDate->setText("05/11/2026");
        w->txtEndDate->setText("20/11/2026");
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(w->chartModel()->axis(ChartModel::X).min, ToDateSerial(at(2026, 11, 5)));
        // The end was typed as a date alone, so 20 November is drawn in full and the axis ends at
        // the start of the 21st.
        QCOMPARE(w->chartModel()->axis(ChartModel::X).max, ToDateSerial(at(2026, 11, 21)));
        const DbRow row =
            Database::open(db())
                .select("SELECT StartDate, EndDate FROM UserGraphs WHERE GraphName = 'Last Graph'")
                .first();
        QCOMPARE(row.toText("StartDate").left(10), QString("2026-11-05"));
        QCOMPARE(row.toText("EndDate").left(10), QString("2026-11-20"));
        // A date shown back is in the same form.
        emit w->txtStartDate->editingFinished();
        QCOMPARE(w->GraphStartDate, at(2026, 11, 5));
        w->ChkAllDates->setChecked(true);
        w->cmdGraph->click();
        // With all dates, the start label shows the first reading, 1 January 2024, in the same
        // dd/mm/yyyy form.
        QCOMPARE(w->lblStartDate->text(), QString("01/01/2024"));
    }

    // The picked project train is the one shown, drawn, printed and captured, with its own
    // units, whichever project is current.
    void picturesNameTheGraphedTrain() {
        // Registers the print and picture windows, so the print dialog can later be found by name.
        RegisterGraphImageWindows(p());
        p().GraphPath = env->path("graphs");
        QDir().mkpath(p().GraphPath);
        insertProjectInfo(db(), 3, {{"ProjectID", "Lake Train:2"}, {"TrainNumber", 1}, {"NumTrains", 2}});
        insertProjectInfo(db(), 3, {{"ProjectID", "Lake Train:2"}, {"TrainNumber", 2}, {"NumTrains", 2}});
        insertGraphRows(
            db(),
            {{"Lake Train:2", 2, at(2024, 1, 3), 0, {{"NormalizedPermFlow", 22.0}, {"TurbidityRaw", 0.4}}},
             {"Lake Train:2", 2, at(2024, 1, 4), 24, {{"NormalizedPermFlow", 23.0}, {"TurbidityRaw", 0.5}}}});
        // The user-defined item as the graphed project names it, not as the current P1 does.
        insertRow(db(), "UserDefined", {{"ProjectID", "Lake Train:2"}, {"TurbidityRaw", "Lake NTU"}});
        auto w = open();
        w->cbProject->setCurrentIndex(w->cbProject->findText("Lake Train:2 Train:2"));
        QCOMPARE(w->cboTrain->currentText(), QString("2"));
        // Captions follow the picked project, so P1's "Raw NTU" is not offered.
        QCOMPARE(w->cboSeries[1]->findText("Raw NTU"), -1);
        w->cboSeries[0]->setCurrentIndex(w->cboSeries[0]->findText("System Normalized Permeate Flow"));
        w->chkEnableDropDown[0]->setChecked(true);
        w->cboSeries[1]->setCurrentIndex(w->cboSeries[1]->findText("Lake NTU"));
        QVERIFY(w->cboSeries[1]->currentIndex() >= 0);
        w->cmdGraph->click();
        verifyPrompts();
        QCOMPARE(w->chartModel()->group(1).series(1).y, (std::vector<double>{22.0, 23.0}));
        // Two series are split, so the caption names both group 2's series and the second y-axis.
        QCOMPARE(w->chartModel()->group(2).label(1), QString("Lake NTU"));
        QCOMPARE(w->chartModel()->axis(ChartModel::Y2).title, QString("Lake NTU"));
        // The information line lists the units stored for the graphed train; the expected text is
        // assembled from the same unit-name lookups.
        const QString metric = "Units: " + GetUnitName(3, 13) + ", " + GetUnitName(1, 8) + ", " +
                               GetUnitName(4, 1) + ", " + GetUnitName(2, 1) + ",";
        QVERIFY2(w->chartModel()->labels.at(0).text.contains(metric),
                 qPrintable(w->chartModel()->labels.at(0).text));

        // Print opens dlgPrint, whose header names the graphed project and train, not the current
        // P1.
        w->btnPrint->click();
        verifyPrompts();
        auto* print = qobject_cast<dlgPrint*>(p().windows.find("dlgPrint"));
        QVERIFY(print);
        QVERIFY2(print->HeaderText().startsWith("Lake Train:2, Train:2  Date Printed: "),
                 qPrintable(print->HeaderText()));
        // Display records the tab as "ID-train series" in the ini file and writes Chart0.svg,
        // which must carry the graphed project's caption.
        w->cmdDisplay->click();
        verifyPrompts();
        QCOMPARE(ReadIniValue("Current Project", "Tab0", "", p().IniFilePath),
                 QString("Lake Train:2-2 System Normalized Permeate Flow"));
        const QString svg = svgTextLines(p().GraphPath + "/Chart0.svg").join('\n');
        QVERIFY(svg.contains("Lake NTU") && !svg.contains("Raw NTU"));
        // A picture named .PNG is a PNG picture under that name.
        env->prompts.onSaveFile(p().GraphPath + "/plant.PNG");
        w->btnJPG->click();
        verifyPrompts();
        // The first four bytes are the PNG signature, so the file is a PNG whatever button wrote
        // it.
        QCOMPARE(readFile(p().GraphPath + "/plant.PNG").left(4), QByteArray("\x89PNG"));
    }

    // The series lists are picked from only: a typed letter changes no series and keeps the
    // custom title.
    void typedLetterPicksNoSeries() {
        auto w = open();
        // Ticking all three check boxes shows all four series boxes, so each of them receives the
        // typed keys.
        for (int k = 0; k < 3; ++k)
            w->chkEnableDropDown[size_t(k)]->setChecked(true);
        w->txtTitle->setText("Salt passage since start-up");
        emit w->txtTitle->editingFinished();
        std::vector<int> before;
        for (QComboBox* c : w->cboSeries)
            before.push_back(c->currentIndex());
        for (QComboBox* c : w->cboSeries) {
            // Typing "b" and "S" would let an editable or searchable box jump to a matching item;
            // the indexes checked below prove none moved.
            QTest::keyClick(c, Qt::Key_B);
            QTest::keyClick(c, Qt::Key_S, Qt::ShiftModifier);
        }
        for (size_t k = 0; k < w->cboSeries.size(); ++k)
            QCOMPARE(w->cboSeries[k]->currentIndex(), before[k]);
        QCOMPARE(w->Style.Header, QString("Salt passage since start-up"));
        QCOMPARE(w->txtTitle->text(), QString("Salt passage since start-up"));
    }

    // Each drawing writes "Last Graph" anew under a larger ID, in a blank database and in one
    // whose table was made without counting its IDs.
    void lastGraphIdGrows_data() {
        QTest::addColumn<bool>("counted");
        QTest::newRow("blank database") << true;
        QTest::newRow("table made without AUTOINCREMENT") << false;
    }
    void lastGraphIdGrows() {
        QFETCH(bool, counted);
        // The table is rebuilt from its own CREATE statement with AUTOINCREMENT removed. SQLite
        // then gives a new row one past the largest ID present, so deleting that row and inserting
        // again could reuse its ID.
        if (!counted) {
            Database d = Database::open(db());
            QString sql = d.scalar("SELECT sql FROM sqlite_master WHERE name = 'UserGraphs'").toString();
            d.exec("DROP TABLE UserGraphs");
            d.exec(sql.replace(" AUTOINCREMENT", ""));
            QVERIFY(!d.scalar("SELECT sql FROM sqlite_master WHERE name = 'UserGraphs'")
                         .toString()
                         .contains("AUTOINCREMENT"));
        }
        auto w = open();
        QList<qint64> ids;
        // Three draws, each of which must leave exactly one "Last Graph" row whose ID is larger
        // than the previous one.
        for (int i = 0; i < 3; ++i) {
            w->cmdGraph->click();
            Database d = Database::open(db());
            ids << d.scalar("SELECT ID FROM UserGraphs WHERE GraphName = 'Last Graph'").toLongLong();
            QCOMPARE(lastGraphRows(), 1);
        }
        QVERIFY2(ids[0] < ids[1] && ids[1] < ids[2],
                 qPrintable(QString("%1 %2 %3").arg(ids[0]).arg(ids[1]).arg(ids[2])));
        verifyPrompts();
    }

    void styleDialogCancelAndDefaults() {
        auto w = open();
        // A copy of the style, for checking that Cancel changes nothing.
        const GraphStyle before = w->Style;
        QSignalSpy drawn(w->chartModel(), &ChartModel::changed);
        withConfig(*w, [](frmGraphConfig& d) {
            QCOMPARE(d.cboLineColor[0]->currentText(), QString("Green"));
            QCOMPARE(d.cboLineStyle[0]->currentText(), QString("Solid"));
            QCOMPARE(d.cboSymbolThickness->currentText(), QString("5"));
            QVERIFY(!d.txtYMax->isEnabled());
            d.cboLineColor[0]->setCurrentText("Red");
            d.chkSaveDefault->setChecked(true);
            // Cancel discards the new colour and the save-as-default tick: the style stays as it
            // was, nothing is redrawn and no ini file is written.
            d.cmdCancel->click();
        });
        QCOMPARE(w->Style.LineColor, before.LineColor);
        QCOMPARE(drawn.count(), 0); // not redrawn
        QVERIFY(!QFile::exists(p().IniFilePath));

        // A stored code out of the lists' range selects nothing and so stays as it was.
        w->Style.LineStyle[1] = 6;
        w->Style.SymbolStyle[0] = -1000;
        withConfig(*w, [this](frmGraphConfig& d) {
            QCOMPARE(d.cboLineStyle[1]->currentIndex(), -1);
            QCOMPARE(d.cboSymbolStyle[0]->currentIndex(), -1);
            d.cboLineColor[0]->setCurrentText("Purple");
            // An emptied colour box leaves LineColor[1] at its earlier value, 200.
            d.cboLineColor[1]->setCurrentText("");       // emptied: unchanged
            d.cboSymbolColor[2]->setCurrentText("Teal"); // unknown name
            // List index 2 is stored as style code 3.
            d.cboLineStyle[0]->setCurrentIndex(2);
            d.chkYMax->setChecked(true);
            QVERIFY(d.txtYMax->isEnabled());
            d.chkSaveDefault->setChecked(true);
            // A ticked limit that is not a number keeps the dialog open, naming the box.
            d.txtYMax->setText("8O");
            env->prompts.onMessage("YMax holds \"8O\", which is not a number.", Buttons::OK,
                                   "Configure Graphs", Answer::OK);
            d.cmdOK->click();
            QVERIFY(d.isVisible());
            verifyPrompts();
            d.txtYMax->setText("80");
            // Return accepts the dialog as Ok does.
            QTest::keyClick(&d, Qt::Key_Return); // Enter is Ok
        });
        QCOMPARE(w->Style.LineColor[0], 8388672);
        QCOMPARE(w->Style.LineColor[1], 200);
        QCOMPARE(w->Style.SymbolColor[2], 16776960);
        QCOMPARE(int(w->Style.LineStyle[0]), 3);
        QCOMPARE(int(w->Style.LineStyle[1]), 6);
        QCOMPARE(w->Style.YMax, 80.0);
        QVERIFY(drawn.count() > 0); // redrawn
        QCOMPARE(w->chartModel()->axis(ChartModel::Y).max, 80.0);
        // With "save as default" ticked, every style key is written to the Graph Styles section.
        for (const QString& key : GraphStyleKeys())
            QVERIFY2(ReadIniValue("Graph Styles", key, "<none>", p().IniFilePath) != "<none>",
                     qPrintable(key));
        QCOMPARE(ReadIniValue("Graph Styles", "Line1Color", "", p().IniFilePath), QString("8388672"));
        // An unticked limit is saved as -1000, the value YMax returns to once its box is unticked
        // below.
        QCOMPARE(ReadIniValue("Graph Styles", "YMin", "", p().IniFilePath), QString("-1000"));

        // Unticking a fixed limit makes it automatic again; Escape cancels.
        withConfig(*w, [](frmGraphConfig& d) {
            QVERIFY(d.chkYMax->isChecked());
            QCOMPARE(d.txtYMax->text(), QString("80"));
            d.chkYMax->setChecked(false);
            d.cmdOK->click();
        });
        QCOMPARE(w->Style.YMax, -1000.0);
        // Escape closes the dialog; answerDialog still reports that the dialog came up.
        withConfig(*w, [](frmGraphConfig& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    }

    void registeredAndShownWithGraph() {
        RegisterGraphWindows(p());
        // Registering adds factories for both the graph window and its style dialog.
        QVERIFY(p().windows.hasFactory("frmGraphs"));
        QVERIFY(p().windows.hasFactory("frmGraphConfig"));
        auto* w = qobject_cast<frmGraphs*>(p().windows.showSingle("frmGraphs"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Hevrin Graphs"));
        // The window's minimum size must fit within 1280 by 760.
        QVERIFY(w->minimumSizeHint().width() <= 1280 && w->minimumSizeHint().height() <= 760);
        w->resize(1240, 720);
        w->chkShowEvents->setChecked(true);
        w->chkShowTarget->setChecked(true);
        w->txtLineValue->setText("45");
        w->cmdGraph->click();
        // Lets the chart finish painting before the window is grabbed.
        QApplication::processEvents();
        const QImage shot = w->grab().toImage();
        const QString file = env->path("frmGraphs.png");
        QVERIFY(shot.save(file));
        QCOMPARE(shot.size(), QSize(1240, 720));
        // The chart fills the space right of the controls and shows the graph in its colours.
        QVERIFY(w->Chart2D1->width() > 800 && w->Chart2D1->height() > 550);
        const QImage chart = w->Chart2D1->grab().toImage();
        // Counts strongly green pixels, the default first line colour shown in the style dialog;
        // more than 50 means the line was painted.
        int green = 0;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x) {
                const QColor c = chart.pixelColor(x, y);
                green += c.green() > 90 && c.red() < 80 && c.blue() < 80;
            }
        QVERIFY2(green > 50, qPrintable(QString::number(green)));
        QCOMPARE(w->Chart2D1->graphCount() > 0, true);
        w->close();
        // Runs deletions posted for later while env and its Program still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot of
// tst_frmGraphs.
QTEST_MAIN(tst_frmGraphs)
#include "tst_frmgraphs.moc"
