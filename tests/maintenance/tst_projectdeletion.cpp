/*
 * Drives project-train deletion both through the edit-project window and through
 * DeleteProjectTrain directly, against a blank database filled by the helpers below. Plant seeds
 * project P1 with trains 1 and 2 and a project-wide UserDefined row, and marks train 1 as the
 * program's loaded train. Each test scripts the expected prompts before clicking, checks that
 * prompts.verify() reports nothing, then counts rows per table and train. The window tests call
 * Form_Load before any click, and press GO before Delete whenever the list selection differs from
 * the loaded train.
 */
#include <QtTest>

#include "core/typedinput.h"
#include "maintenance/projectdeletion.h"
#include "maintenance/ui/frmeditproject.h"
#include "support/fixtures.h"
#include "support/testenv.h"

using namespace hv;

namespace {

// The tables a train deletion must empty. counts[0] and counts[2] in boundKeysAndOneTransaction
// match Data and Scada, the first and third entries. UserDefined is absent because its row must
// stay.
const QStringList Tables{"Data", "InputOrder", "Scada", "ScadaImport", "UserGraphs", "ProjectInfo"};

// Readings of a project train, inserted in one transaction.
void addReadings(Database& db, const QString& project, int train, int count) {
    // A single transaction makes the 40,000-row case one commit; with count 0 it commits having
    // inserted nothing.
    Transaction t(db);
    auto insert =
        db.prepare("INSERT INTO Data (ProjectID, TrainNumber, TheDate, PermFlow) VALUES (?, ?, ?, ?)");
    // Readings are an hour apart from this start, and PermFlow cycles 50 to 56 through i % 7, so
    // reading 9 gets 52.
    const QDateTime start(QDate(2021, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i)
        insert->exec({project, train, dbDateText(start.addSecs(3600LL * i)), 50.0 + i % 7});
    t.commit();
}

// A project train with its rows in every table the deletion empties.
void addTrain(Database& db, const QString& project, int train, int readings) {
    // DateReference is the value deleteFromWindow expects in txtFields[4].
    db.exec(
        "INSERT INTO ProjectInfo (ProjectID, TrainNumber, NumBanks, NumTrains, ElementType, DateReference) "
        "VALUES (?, ?, 2, 2, 2, '2026-11-15 08:00:00')",
        {project, train});
    addReadings(db, project, train, readings);
    db.exec("INSERT INTO InputOrder (ProjectID, TrainNumber) VALUES (?, ?)", {project, train});
    // Two Scada rows per train: the source of "Deleted 2 Scada config Recs" and of counts[2] == 2.
    for (int i = 0; i < 2; ++i)
        db.exec("INSERT INTO Scada (ProjectID, TrainNumber) VALUES (?, ?)", {project, train});
    db.exec("INSERT INTO ScadaImport (ProjectID, TrainNumber) VALUES (?, ?)", {project, train});
    db.exec("INSERT INTO UserGraphs (ProjectID, TrainNumber, GraphName) VALUES (?, ?, 'Last Graph')",
            {project, train});
}

// UserDefined is counted by project only, and train is ignored for it. The table name is spliced
// into the SQL, so only the fixed names used in this file are passed; the keys go as bound
// parameters.
int rowsOf(Database& db, const QString& table, const QString& project, int train) {
    const QString where = table == "UserDefined" ? "ProjectID = ?" : "ProjectID = ? AND TrainNumber = ?";
    QVariantList params{project};
    if (table != "UserDefined") params << train;
    return db.scalar("SELECT count(*) FROM " + table + " WHERE " + where, params).toInt();
}

// Train 1 holds the parameterised number of readings and train 2 always three. P1's UserDefined
// row belongs to no train, so it must outlive any train deletion.
struct Plant {
    // env is declared before db because db's initializer uses env.path, and members are built in
    // declaration order.
    test::TestEnv env;
    Database db;
    explicit Plant(int readings) : db(Database::open(test::makeBlankDatabase(env.path("db.hv3.mdb")))) {
        addTrain(db, "P1", 1, readings);
        addTrain(db, "P1", 2, 3);
        db.exec("INSERT INTO UserDefined (ProjectID) VALUES ('P1')");
        // Train 1 becomes the loaded current project, so deleting it is expected to clear
        // CurrentProjectLoaded.
        env.prog().CurrentProject.ProjectID = "P1";
        env.prog().CurrentProject.TrainNumber = 1;
        env.prog().CurrentProjectLoaded = true;
    }
};

} // namespace

class tst_ProjectDeletion : public QObject {
    Q_OBJECT
private slots:
    void deleteFromWindow_data();
    void deleteFromWindow();
    void trainMustMatch();
    void onlyTheChosenTrain_data();
    void onlyTheChosenTrain();
    void boundKeysAndOneTransaction();
};

void tst_ProjectDeletion::deleteFromWindow_data() {
    QTest::addColumn<int>("readings");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("goOn"); // GO to the train left before closing
    // The label is one line of lblDel; an empty train reads "-0-" rather than "0".
    QTest::newRow("17 readings") << 17 << "Deleted 17 Data Records" << false;
    QTest::newRow("no readings") << 0 << "Deleted -0- Data Records" << false;
    QTest::newRow("40,000 readings") << 40000 << "Deleted 40000 Data Records" << false;
    QTest::newRow("17 readings, then GO to another train") << 17 << "Deleted 17 Data Records" << true;
}

void tst_ProjectDeletion::deleteFromWindow() {
    QFETCH(int, readings);
    QFETCH(QString, label);
    QFETCH(bool, goOn);
    Plant plant(readings);
    ScriptedPrompts& prompts = plant.env.prompts;
    auto* w = new frmEditProject(plant.env.prog());
    // Form_Load selects the loaded train and fills the fields from its ProjectInfo row.
    QVERIFY(w->Form_Load());
    QCOMPARE(w->cbProject->currentText(), QString("P1 Train:1"));
    QCOMPARE(w->txtFields[0]->text(), QString("P1"));
    // The first record's date in the computer's own form, as every other shows it.
    QCOMPARE(w->txtFields[4]->text(), ShortDateTimeText(parseDbDate("2026-11-15 08:00:00")));
    QCOMPARE(w->lblElementModel[3]->text(), QString("NA"));
    QVERIFY(!w->cmdEdit->isEnabled());
    QVERIFY(w->cmdAdd->isHidden());

    // With no readings, a notice follows the confirmation, and the deletion still goes on, as the
    // label and row checks show.
    prompts.onMessage("This will DELETE all Project Data as well. Continue?", Buttons::OKCancel, "Hevrin",
                      Answer::OK);
    if (readings == 0)
        prompts.onMessage("There is no Project Data to delete.", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelete->click();
    // verify() yields text describing any mismatch between scripted and shown prompts; empty means
    // they matched.
    QVERIFY2(prompts.verify().isEmpty(), qPrintable(prompts.verify()));
    QVERIFY2(w->lblDel->text().split('\n').contains(label), qPrintable(w->lblDel->text()));
    QVERIFY(w->lblDel->text().contains("Deleted 2 Scada config Recs"));
    // Every listed table loses train 1's rows while train 2 keeps its own, so the delete is keyed
    // on train as well as project.
    for (const QString& t : Tables) {
        QCOMPARE(rowsOf(plant.db, t, "P1", 1), 0);
        QVERIFY2(rowsOf(plant.db, t, "P1", 2) > 0, qPrintable(t));
    }
    QCOMPARE(rowsOf(plant.db, "UserDefined", "P1", 0), 1);
    // The list is refilled from what is left.
    QCOMPARE(w->cbProject->count(), 1);
    QCOMPARE(w->cbProject->currentText(), QString("P1 Train:2"));
    // GO on the remaining train fills txtFields[1] with 2; even then, closing leaves
    // CurrentProjectLoaded false.
    if (goOn) {
        w->cmdGo->click();
        QCOMPARE(w->txtFields[1]->text(), QString("2"));
    }
    w->close();
    // The deleted train was the current one: the main window no longer names it as loaded.
    QVERIFY(!plant.env.prog().CurrentProjectLoaded);
}

void tst_ProjectDeletion::trainMustMatch() {
    Plant plant(17);
    ScriptedPrompts& prompts = plant.env.prompts;
    auto* w = new frmEditProject(plant.env.prog());
    QVERIFY(w->Form_Load());
    // Train 2 chosen without GO: the loaded train 1 must not go.
    w->cbProject->setCurrentIndex(1);
    prompts.onMessage("Please select the 'GO' button firt to validate your selection", Buttons::OK, "Hevrin",
                      Answer::OK);
    w->cmdDelete->click();
    QVERIFY2(prompts.verify().isEmpty(), qPrintable(prompts.verify()));
    // Neither the loaded train 1 nor the selected train 2 lost rows.
    QCOMPARE(rowsOf(plant.db, "Data", "P1", 1), 17);
    QCOMPARE(rowsOf(plant.db, "ProjectInfo", "P1", 2), 1);
    // After GO the chosen train is the loaded one; Cancel keeps it.
    w->cmdGo->click();
    QCOMPARE(w->txtFields[1]->text(), QString("2"));
    prompts.onMessage("This will DELETE", Buttons::OKCancel, "Hevrin", Answer::Cancel);
    w->cmdDelete->click();
    QCOMPARE(rowsOf(plant.db, "ProjectInfo", "P1", 2), 1);
    w->close();
    // Nothing was deleted, so the loaded flag stays set.
    QVERIFY(plant.env.prog().CurrentProjectLoaded);
    QVERIFY2(prompts.verify().isEmpty(), qPrintable(prompts.verify()));
}

void tst_ProjectDeletion::onlyTheChosenTrain_data() {
    QTest::addColumn<int>("train");       // chosen in the list, then GO and Delete
    QTest::addColumn<QString>("open");    // the collecting window left open
    QTest::addColumn<QString>("refusal"); // empty: the chosen train goes
    // Train number 0 is a real train: deleting it must leave train 1's rows.
    QTest::newRow("train 0 beside train 1") << 0 << QString() << QString();
    QTest::newRow("current train, data entry open")
        << 1 << "DataEntryOpen"
        << "Data Entry is still open. Please <Close and Exit> Data Entry first";
    QTest::newRow("current train, import open")
        << 1 << "ImportWindowOpen"
        << "Import Data is still open. Please <Close and Exit> Import Data first";
    // An open collecting window only blocks the current train; train 2 still goes.
    QTest::newRow("another train, data entry open") << 2 << "DataEntryOpen" << QString();
}

void tst_ProjectDeletion::onlyTheChosenTrain() {
    QFETCH(int, train);
    QFETCH(QString, open);
    QFETCH(QString, refusal);
    Plant plant(17);
    // P1 now has trains 0, 1 and 2 with 5, 17 and 3 readings, the values in the readings map
    // below.
    addTrain(plant.db, "P1", 0, 5);
    Program& p = plant.env.prog();
    p.DataEntryOpen = open == "DataEntryOpen";
    p.ImportWindowOpen = open == "ImportWindowOpen";
    ScriptedPrompts& prompts = plant.env.prompts;
    auto* w = new frmEditProject(p);
    QVERIFY(w->Form_Load());
    // findText picks the train by its list text, for example "P1 Train:0", whatever the list
    // order.
    w->cbProject->setCurrentIndex(w->cbProject->findText(QString("P1 Train:%1").arg(train)));
    w->cmdGo->click();
    QCOMPARE(w->txtFields[1]->text(), QString::number(train));
    if (refusal.isEmpty())
        prompts.onMessage("This will DELETE all Project Data as well. Continue?", Buttons::OKCancel, "Hevrin",
                          Answer::OK);
    else
        prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelete->click();
    QVERIFY2(prompts.verify().isEmpty(), qPrintable(prompts.verify()));
    const QMap<int, int> readings{{0, 5}, {1, 17}, {2, 3}};
    for (int t : readings.keys()) {
        // For example, train 2 with data entry open expects 0 Data rows for train 2 while trains 0
        // and 1 keep 5 and 17.
        const bool gone = refusal.isEmpty() && t == train;
        QCOMPARE(rowsOf(plant.db, "Data", "P1", t), gone ? 0 : readings[t]);
        QCOMPARE(rowsOf(plant.db, "ProjectInfo", "P1", t), gone ? 0 : 1);
    }
    w->close();
    // False is expected only if train 1 went with no refusal, a case absent from these rows, so
    // every row here expects the flag still set.
    QCOMPARE(p.CurrentProjectLoaded, train != 1 || !refusal.isEmpty());
}

void tst_ProjectDeletion::boundKeysAndOneTransaction() {
    test::TestEnv env;
    Database db = Database::open(test::makeBlankDatabase(env.path("db.hv3.mdb")));
    // The project IDs contain an apostrophe and share a prefix, so a key spliced into SQL text or
    // matched by prefix would fail or touch the wrong project.
    addTrain(db, "O'Hara", 1, 5);
    addTrain(db, "O", 1, 4);
    addTrain(db, "O'Hara", 2, 3);
    // Keeps every text set on the Data panel and ignores the other panels.
    struct DataCounts : RunProgress {
        QStringList shown;
        void setStatus(int panel, const QString& text) override {
            if (panel == int(DeletedTable::Data)) shown << text;
        }
    } progress;
    // Passed 2, the five Data rows of the first project's train 1 must be reported as running
    // totals 2, 4 and 5, as compared below.
    const ProjectDeletion d = DeleteProjectTrain(db, "O'Hara", 1, progress, 2);
    // counts[0] is the five Data rows, counts[2] the two Scada rows, and projectRows the one
    // ProjectInfo row.
    QCOMPARE(d.counts[0], 5);
    QCOMPARE(d.counts[2], 2);
    QCOMPARE(d.projectRows, 1);
    QCOMPARE(progress.shown,
             (QStringList{DeletedCountText(DeletedTable::Data, 2), DeletedCountText(DeletedTable::Data, 4),
                          DeletedCountText(DeletedTable::Data, 5)}));
    // The other project's train 1 and the same project's train 2 are untouched.
    QCOMPARE(rowsOf(db, "Data", "O", 1), 4);
    QCOMPARE(rowsOf(db, "Data", "O'Hara", 2), 3);

    // A refused last step leaves every row of the train in place.
    db.exec(
        "CREATE TRIGGER KeepProject BEFORE DELETE ON ProjectInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // errorOf runs the call and yields its database error code; the trigger's abort surfaces as
    // SqlFailed.
    QCOMPARE(test::errorOf([&] { DeleteProjectTrain(db, "O", 1); }), dberr::SqlFailed);
    // Rows deleted before ProjectInfo's refusal are back, so a train's deletes share one
    // transaction that is undone on failure.
    for (const QString& t : Tables)
        QVERIFY2(rowsOf(db, t, "O", 1) > 0, qPrintable(t));
}

QTEST_MAIN(tst_ProjectDeletion)
#include "tst_projectdeletion.moc"
