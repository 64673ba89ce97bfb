/*
 * Tests the recalculation that normalizes stored readings again: RecalculateProject for one
 * project train, RecalculateAllProjectsCounted for the whole database, and the two bulk
 * command-line tools. The Db fixture makes a blank database with four element types, inserts
 * projects and dated readings, and records each SetMenusEnabled call; a reading inserted with
 * ConcFlow 0 cannot be calculated. Tests script the prompts a run must show, then check which
 * readings hold a NormalizedPermFlow. Whole-database runs report through StatusPanelsProgress,
 * which lets the event loop run between batches, so handlers on StatusPanels::changed can inject a
 * Cancel, writes from another window, locks or file-size limits in the middle of a run. A finished
 * run adds one Version row, a cancelled or stopped run adds none, and endState checks the flags
 * and menus every run must restore.
 */
#include <QProcess>
#include <QtTest>
#include <bit>
#include <csignal>
#include <future>
#include <thread>

#include "core/currentproject.h"
#include "core/program.h"
#include "normalization/calculate.h"
#include "normalization/recalculate.h"
#include "platform/database.h"
#include "storedreading.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/foreignlock.h"
#include "support/readonlyfile.h"
#include "support/testenv.h"

using namespace hv;

namespace {

// Shown with OK and Cancel: OK carries the run on past failing readings, and Cancel stops it.
const QString CalcErrorPrompt = "A calculation error occurred.";

// Element types 1 to 4, all with the same coefficients, so a project may use any of these types.
std::vector<ElementSpecRecord> elementTable() {
    std::vector<ElementSpecRecord> t;
    for (int i = 0; i < 4; ++i)
        t.push_back(test::element(i + 1, {0.010, 0.009, 0.030, 0.028, 1.45, 0.05}));
    return t;
}

// Zero-padded day of February: dateOf(0) is "2020-02-01 06:00:00" and dateOf(9) is "2020-02-10
// 06:00:00", so the text sorts in date order.
QString dateOf(int i) {
    return QString("2020-02-%1 06:00:00").arg(i + 1, 2, 10, QChar('0'));
}

// Per-test database fixture. The constructor points the program at a fresh file and installs the
// element table and a menu recorder before any run.
struct Db {
    Db() {
        path = test::makeBlankDatabase(env.path("db.hv3.mdb"));
        p().ProjectDatabasePath = path;
        p().ElementTable = elementTable();
        // Every enable or disable is appended to `menus`, which endState checks: the first call
        // must disable and the last must enable.
        p().SetMenusEnabled = [this](bool on) { menus << on; };
    }
    Program& p() { return env.prog(); }
    // The whole-database run as the main window starts it: on its status panels, with the
    // event loop's turn between batches and CancelRecalc.
    RecalcSummary recalculateAll(const RecalcOptions& o = {}) {
        // The progress reads CancelRecalc, so a Cancel queued from a status handler takes effect
        // at the next batch boundary.
        StatusPanelsProgress progress(p().status, &p().CancelRecalc);
        return RecalculateAllProjectsCounted(p(), progress, o);
    }
    // Adds a ProjectInfo row for `id` with `banks` banks; `more` may override any other column.
    void project(const QString& id, int banks, const QVariantMap& more = {}) {
        QVariantMap o = more;
        o["ProjectID"] = id;
        test::insertProjectInfo(path, banks, o);
    }
    // Readings 0 to n-1 of a project, oldest first; `failing` ones cannot be calculated.
    QList<qint64> readings(const QString& id, int banks, int n, const QList<int>& failing = {},
                           int train = 1) {
        // Each reading in `failing` gets ConcFlow 0, which makes its calculation fail with "#11
        // Division by zero".
        QList<qint64> ids;
        for (int i = 0; i < n; ++i) {
            QVariantMap o{{"ProjectID", id}, {"TrainNumber", train}, {"TheDate", dateOf(i)}};
            if (failing.contains(i)) o["ConcFlow"] = 0.0;
            ids << test::insertReading(path, banks, o);
        }
        return ids;
    }
    void loadCurrent(const QString& id) {
        Database d = Database::open(path);
        // Loads the chosen project's row as the windows would before a project run.
        LoadProjectSettings(p(), d.select("SELECT * FROM ProjectInfo WHERE ProjectID = ?", {id}).first());
    }
    double value(qint64 id, const QString& column) {
        Database d = Database::open(path);
        return d.select("SELECT * FROM Data WHERE ID = ?", {id}).first().toDouble(column);
    }
    // Normalized: a result stored; a reading that failed keeps none (Null).
    bool done(qint64 id) {
        Database d = Database::open(path);
        const QVariant v =
            d.select("SELECT NormalizedPermFlow FROM Data WHERE ID = ?", {id}).first().value(0);
        return !conv::isNull(v) && v.toDouble() != 0;
    }
    int versionRows() {
        Database d = Database::open(path);
        return d.scalar("SELECT count(*) FROM Version").toInt();
    }
    QString lastVersion() {
        Database d = Database::open(path);
        return d.scalar("SELECT Version FROM Version ORDER BY ID DESC LIMIT 1").toString();
    }
    // Recalculates every project, where the one project holds `ids`, and says what went
    // otherwise than normalizing them all without a question; empty when nothing did.
    QString recalculateAllOfOneProject(const QList<qint64>& ids) {
        recalculateAll();
        if (!env.prompts.shown().isEmpty()) return "asked " + env.prompts.shown().join(" | ");
        for (qint64 id : ids)
            if (!done(id)) return QString("reading %1 not normalized").arg(id);
        const QString updated = QString("Updated 1 project with total %1 records.").arg(ids.size());
        return p().status.text(1) == updated ? QString() : "status " + p().status.text(1);
    }
    // The run's end as it must always be.
    QString endState() {
        // An empty list means the menus were never touched; a first value of true means the run
        // enabled the menus before disabling them.
        if (menus.isEmpty() || menus.first() || !menus.last()) return "menus not disabled and enabled again";
        if (p().status.busy()) return "hourglass left";
        if (p().RecalcAllRunning) return "RecalcAllRunning left True";
        if (p().CancelRecalc) return "CancelRecalc left True";
        return {};
    }
    test::TestEnv env;
    QString path;
    QList<bool> menus;
};

// A row's values as stored, doubles by their bits.
QStringList bitsOf(const DbRow& row) {
    QStringList out;
    for (const QVariant& v : row.values()) {
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            out << QString::number(std::bit_cast<quint64>(d), 16);
        } else {
            out << v.toString();
        }
    }
    return out;
}

// Batches of `size` rows. For example, smallBatches(2) over 6 readings stores 2, 4 and then 6, and
// the status "Updating Record 2 of 6" marks the end of the first batch.
RecalcOptions smallBatches(int size) {
    RecalcOptions o;
    o.batches.rows = size;
    o.batches.millis = 0;
    return o;
}

} // namespace

class TestRecalculate : public QObject {
    Q_OBJECT
private slots:
    // A project with no readings returns 0 and says so on panel 1.
    void projectWithoutReadings() {
        Db t;
        t.project("P1", 1);
        t.loadCurrent("P1");
        QCOMPARE(RecalculateProject(t.p(), t.p().CurrentProject), 0);
        QCOMPARE(t.p().status.text(1), QString("No data records to update!"));
    }

    void projectOldestFirstStoppedAtTheFifth_data() {
        QTest::addColumn<int>("batch");
        QTest::newRow("one batch") << 100;
        QTest::newRow("batches of 3") << 3;
    }
    // Ten readings with index 4 failing, run in one batch and in batches of 3. The answer Cancel
    // stops the run after the four older readings, so it returns 4. With batches of 3, reading 3
    // is stored even though it shares a batch with the failing one.
    void projectOldestFirstStoppedAtTheFifth() {
        QFETCH(int, batch);
        Db t;
        t.project("P1", 2);
        t.loadCurrent("P1");
        const QList<qint64> ids = t.readings("P1", 2, 10, {4});
        t.env.prompts
            .onMessage("Calculation run caused an error #11 Division by zero", Buttons::OK, "Hevrin",
                       Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::Cancel)
            .onMessage("Update may not be complete. Updated 4 records out of a total 10", Buttons::OK,
                       "Hevrin", Answer::OK);
        // The run normalizes against its own copy of the record: the windows' is not touched.
        const ProjectInfoRecord before = t.p().CurrentProject;
        QCOMPARE(RecalculateProject(t.p(), t.p().CurrentProject, smallBatches(batch)), 4);
        QCOMPARE(t.p().CurrentProject.FeedFlow, before.FeedFlow);
        QCOMPARE(t.p().CurrentProject.DeltaPress, before.DeltaPress);
        QCOMPARE(t.env.prompts.verify(), QString());
        for (int i = 0; i < 10; ++i)
            QCOMPARE(t.done(ids[i]), i < 4);
        QCOMPARE(t.p().status.text(1), QString("Updating Record 4 of 10"));
        // Cancel does not set IgnoreCalcErrors; only an OK answer does, as
        // projectContinuesPastErrors shows.
        QVERIFY(!t.p().IgnoreCalcErrors);
    }

    // The ID padded with spaces must match its readings exactly as stored. Readings 2 and 6 fail,
    // and an OK answer carries the run on to the end.
    void projectContinuesPastErrors() {
        Db t;
        t.project(" P1 ", 1);
        t.loadCurrent(" P1 ");
        const QList<qint64> ids = t.readings(" P1 ", 1, 10, {2, 6});
        t.env.prompts.onMessage("Calculation run caused an error", Buttons::OK, "Hevrin", Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::OK)
            .onMessage("2 readings could not be calculated", Buttons::OK, "Hevrin", Answer::OK);
        QCOMPARE(RecalculateProject(t.p(), t.p().CurrentProject, smallBatches(4)), 0);
        QCOMPARE(t.env.prompts.verify(), QString());
        // Only the readings whose results were stored count as updated.
        QCOMPARE(t.p().status.text(1),
                 QString("P1: Updated 8 records out of a total 10; 2 readings could not be calculated (the "
                         "first: Calculation run caused an error #11 Division by zero) and keep no results"));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(t.done(ids[i]), i != 2 && i != 6);
        // A reading passed over still gets its elapsed hours.
        QCOMPARE(t.value(ids[6], "ElapsedTimeHrs"), 24.0 * 37 + 6);
        // The choice holds for later project runs of the same program run: nothing is asked
        // or said again, and the panel still counts what failed.
        QVERIFY(t.p().IgnoreCalcErrors);
        // This overload takes the project ID and train and returns whether the run succeeded. It
        // shows no new prompts, so the count stays at the three shown above.
        QCOMPARE(RecalculateProject(t.p(), " P1 ", 1), true);
        QCOMPARE(t.env.prompts.shown().size(), 3);
        QVERIFY(t.p().status.text(1).contains("2 readings could not be calculated"));
    }

    void projectRunRaisesDatabaseFailures() {
        Db t;
        // A database that cannot be opened raises DbError to the caller instead of showing a
        // prompt.
        t.p().ProjectDatabasePath = t.env.path("missing.mdb");
        QVERIFY_THROWS_EXCEPTION(DbError, RecalculateProject(t.p(), t.p().CurrentProject));
    }

    // An empty database still counts as a finished run and gets a Version row. IgnoreCalcErrors is
    // set first, so clearing it is checked.
    void databaseWithoutProjects() {
        Db t;
        const int before = t.versionRows();
        t.p().IgnoreCalcErrors = true;
        t.recalculateAll();
        QCOMPARE(t.versionRows(), before + 1);
        QCOMPARE(t.lastVersion(), QString("1.3.38"));
        QVERIFY(!t.p().IgnoreCalcErrors);
        QCOMPARE(t.p().status.text(1), QString("Updated 0 projects with total 0 records."));
        QCOMPARE(t.endState(), QString());
        QVERIFY(!t.p().DbIsOlder);
    }

    // Two projects with different bank and train counts. CurrentProject is filled with values that
    // match neither project, to show that the run neither reads nor changes it.
    void everyProjectAgainstItsOwnReference() {
        Db t;
        t.project("Alpha", 1);
        t.project("A project with a long name", 3, {{"TrainNumber", 2}});
        const QList<qint64> a = t.readings("Alpha", 1, 3);
        const QList<qint64> b = t.readings("A project with a long name", 3, 2, {}, 2);
        // The caller's current project, as the main window holds it.
        t.p().CurrentProject.ProjectID = "Alpha";
        t.p().CurrentProject.FeedFlow = 1.5;
        QStringList panel1, panel2;
        connect(&t.p().status, &StatusPanels::changed,
                [&](int panel, const QString& text) { (panel == 1 ? panel1 : panel2) << text; });
        const int before = t.versionRows();
        t.recalculateAll();
        QCOMPARE(t.env.prompts.verify(), QString());
        for (qint64 id : a + b)
            QVERIFY(t.done(id));
        // Each reading at its own project's reference state.
        for (qint64 id : a + b)
            QVERIFY(qAbs(t.value(id, "NormalizedPermFlow") - t.value(id, "PermFlow")) < 1e-9);
        QCOMPARE(t.versionRows(), before + 1);
        // The status cuts the project ID to its first 20 characters ("A project with a lon") and
        // puts "Train:" directly after it, then the train and the "n of m" count.
        QVERIFY(panel1.contains("Updated A project with a lonTrain: 2 2 of 2"));
        QVERIFY(panel1.contains("Updated AlphaTrain: 1 3 of 3"));
        QCOMPARE(panel1.last(), QString("Updated 2 projects with total 5 records."));
        // Panel 2 ends with the test clock's date in the locale's short format.
        QCOMPARE(panel2.last(), QLocale().toString(t.env.system.clock.date(), QLocale::ShortFormat));
        QCOMPARE(t.endState(), QString());
        QCOMPARE(t.p().CurrentProject.ProjectID, QString("Alpha"));
        QCOMPARE(t.p().CurrentProject.FeedFlow, 1.5);
    }

    void oneProjectSingular() {
        Db t;
        t.project("P1", 2);
        t.readings("P1", 2, 3);
        t.recalculateAll();
        QCOMPARE(t.p().status.text(1), QString("Updated 1 project with total 3 records."));
    }

    // The failing reading is P1's third, so P1's first two readings are stored. Cancel ends the
    // whole database run, so P2 is never reached and no Version row is written.
    void cancelAtAnErrorWritesNoVersion() {
        Db t;
        t.project("P1", 1);
        t.project("P2", 1);
        // Table order: the two readings before the failing one are stored.
        const QList<qint64> ids = t.readings("P1", 1, 3, {2});
        const QList<qint64> other = t.readings("P2", 1, 2);
        t.p().CurrentProject.ProjectID = "P2";
        // Set to show that a whole-database run clears the earlier choice and asks again.
        t.p().IgnoreCalcErrors = true; // a whole-database run asks afresh
        t.env.prompts.onMessage("Calculation run caused an error #11", Buttons::OK, "Hevrin", Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::Cancel)
            .onMessage("Calc Err. Updated only 2 records out of a total 3", Buttons::OK, "Hevrin",
                       Answer::OK);
        const int before = t.versionRows();
        t.recalculateAll();
        QCOMPARE(t.env.prompts.verify(), QString());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t.done(ids[i]), i < 2);
        for (qint64 id : other)
            QVERIFY(!t.done(id));
        QCOMPARE(t.versionRows(), before);
        QCOMPARE(t.endState(), QString());
        QCOMPARE(t.p().CurrentProject.ProjectID, QString("P2"));
    }

    // Three failing readings over two projects. The single OK answer covers the rest of the run,
    // and the closing prompt counts all three.
    void errorAnsweredOkCoversTheRun() {
        Db t;
        t.project("P1", 1);
        t.project("P2", 2);
        const QList<qint64> a = t.readings("P1", 1, 3, {1});
        const QList<qint64> b = t.readings("P2", 2, 3, {0, 2});
        t.env.prompts.onMessage("Calculation run caused an error", Buttons::OK, "Hevrin", Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::OK)
            .onMessage("3 readings could not be calculated", Buttons::OK, "Hevrin", Answer::OK);
        const int before = t.versionRows();
        const RecalcSummary sum = t.recalculateAll();
        QCOMPARE(sum.failed, 3); // what the bulk tool reports, and exits non-zero for
        QCOMPARE(t.env.prompts.verify(), QString());
        QVERIFY(t.p().IgnoreCalcErrors);
        QVERIFY(t.done(a[0]) && !t.done(a[1]) && t.done(a[2]));
        QVERIFY(!t.done(b[0]) && t.done(b[1]) && !t.done(b[2]));
        QCOMPARE(t.versionRows(), before + 1);
        // Six readings with 3 failed leaves 3 updated records, and the message names the first
        // failure.
        QCOMPARE(
            t.p().status.text(1),
            QString("Updated 2 projects with total 3 records; 3 readings could not be calculated (the first: "
                    "Calculation run caused an error #11 Division by zero) and keep no results."));
    }

    // A stored reading a column's range refuses fails as a calculation does, named with the
    // rule, and keeps its raw values; the others are recalculated.
    void readingOutsideItsRange_data() {
        // Each row puts one value outside its column's range into the second reading, which is
        // dated 2020-02-02. Bank must lie from 1 to 3 even in a one-bank project.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("said");
        QTest::newRow("event below 0")
            << "EventID" << QVariant(-5)
            << "#6 Column EventID of the reading of P1 train 1 dated 2020-02-02 06:00:00 holds \"-5\", which "
               "is not a whole number from 0 to 32767";
        QTest::newRow("event past 16 bits")
            << "EventID" << QVariant(40000)
            << "#6 Column EventID of the reading of P1 train 1 dated 2020-02-02 06:00:00 holds \"40000\"";
        QTest::newRow("bank 7") << "Bank" << QVariant(7)
                                << "#6 Column Bank of the reading of P1 train 1 dated 2020-02-02 06:00:00 "
                                   "holds \"7\", which is not a whole number from 1 to 3";
    }
    void readingOutsideItsRange() {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, said);
        Db t;
        t.project("P1", 1);
        const QList<qint64> ids = t.readings("P1", 1, 3);
        // Written directly with SQL, because the fixture's insert would not store such values.
        Database::open(t.path).exec("UPDATE Data SET " + column + " = ? WHERE ID = ?", {value, ids[1]});
        t.env.prompts.onMessage("Calculation run caused an error " + said, Buttons::OK, "Hevrin", Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::OK)
            .onMessage("1 reading could not be calculated", Buttons::OK, "Hevrin", Answer::OK);
        const RecalcSummary sum = t.recalculateAll();
        QCOMPARE(t.env.prompts.verify(), QString());
        QCOMPARE(sum.failed, 1);
        QVERIFY(t.done(ids[0]) && !t.done(ids[1]) && t.done(ids[2]));
        // The refused reading keeps the raw value that was written into it.
        QCOMPARE(t.value(ids[1], column), value.toDouble());
        // The run of the train alone.
        t.loadCurrent("P1");
        t.p().IgnoreCalcErrors = false;
        t.env.prompts.onMessage(said, Buttons::OK, "Hevrin", Answer::OK)
            .onMessage(CalcErrorPrompt, Buttons::OKCancel, "Hevrin", Answer::Cancel)
            .onMessage("Update may not be complete", Buttons::OK, "Hevrin", Answer::OK);
        // Cancel at the failing second reading leaves only the first stored, so the project run
        // returns 1.
        QCOMPARE(RecalculateProject(t.p(), t.p().CurrentProject), 1);
        QCOMPARE(t.env.prompts.verify(), QString());
    }

    // A Null where the normalization reads a measurement it never computes with is no
    // failure: such readings are normalized, keep their Null and are counted.
    void nullUnusedMeasurementsAreNormalized() {
        // Two readings get Nulls in different measurement columns; the third stays as inserted.
        Db t;
        t.project("P1", 2);
        const QList<qint64> ids = t.readings("P1", 2, 3);
        {
            Database d = Database::open(t.path);
            d.exec("UPDATE Data SET ORP = NULL, SDIRaw = NULL WHERE ID = ?", {ids[0]});
            d.exec("UPDATE Data SET pH = NULL, TurbidityRaw = NULL, TurbidityFeed = NULL, SDIFeed = NULL, "
                   "EventID = NULL WHERE ID = ?",
                   {ids[1]});
        }
        QCOMPARE(t.recalculateAllOfOneProject(ids), QString());
        Database d = Database::open(t.path);
        QVERIFY(d.select("SELECT * FROM Data WHERE ID = ?", {ids[0]}).first().isNull("ORP"));
        QVERIFY(d.select("SELECT * FROM Data WHERE ID = ?", {ids[1]}).first().isNull("EventID"));
    }

    // Cancel is queued when panel 1 shows "Updating Record 2 of 7" (5 + 2 readings, batches of 2).
    // It is therefore handled while the event loop runs after the first batch, so only a[0] and
    // a[1] are stored. No prompt appears and no Version row is written.
    void userCancelStopsAtABatch() {
        Db t;
        t.project("P1", 1);
        t.project("P2", 1);
        const QList<qint64> a = t.readings("P1", 1, 5);
        const QList<qint64> b = t.readings("P2", 1, 2);
        connect(&t.p().status, &StatusPanels::changed, [&](int panel, const QString& text) {
            // The user's Cancel arrives while the window system has its turn.
            if (panel == 1 && text == "Updating Record 2 of 7")
                QMetaObject::invokeMethod(
                    &t.p().status, [&] { t.p().CancelRecalc = true; }, Qt::QueuedConnection);
        });
        const int before = t.versionRows();
        t.recalculateAll(smallBatches(2));
        // The first batch is stored, the rest left as they were.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(t.done(a[i]), i < 2);
        for (qint64 id : b)
            QVERIFY(!t.done(id));
        QCOMPARE(t.versionRows(), before);
        QCOMPARE(t.endState(), QString());
        QCOMPARE(t.env.prompts.shown(), QStringList());
    }

    // Each "Updating Record" status queues an insert for another project. Six readings in batches
    // of 2 give three such statuses and so three inserts. Their success within 4 seconds shows the
    // run held no write lock while the event loop ran.
    void otherWindowsWriteBetweenBatches() {
        Db t;
        t.project("P1", 1);
        const QList<qint64> a = t.readings("P1", 1, 6);
        int written = 0;
        QString failure;
        connect(&t.p().status, &StatusPanels::changed, [&](int panel, const QString& text) {
            if (panel != 1 || !text.startsWith("Updating Record ")) return;
            // A reading saved by another window while the run lets the event loop run.
            QMetaObject::invokeMethod(
                &t.p().status,
                [&] {
                    try {
                        test::insertReading(t.path, 1, {{"ProjectID", "P9"}});
                        ++written;
                    } catch (const DbError& e) {
                        failure = e.description();
                    }
                },
                Qt::QueuedConnection);
        });
        QElapsedTimer timer;
        timer.start();
        t.recalculateAll(smallBatches(2));
        QCOMPARE(failure, QString());
        QCOMPARE(written, 3);
        QVERIFY(timer.elapsed() < 4000); // nobody waited for a lock
        for (qint64 id : a)
            QVERIFY(t.done(id));
    }

    // The promise makes sure the other thread holds the write lock before the run starts. The lock
    // is held for 700 ms, which is shorter than the default busy timeout.
    void waitsForAShortWriteLock() {
        Db t;
        t.project("P1", 1);
        const QList<qint64> ids = t.readings("P1", 1, 6);
        std::promise<void> locked;
        std::thread other([&] {
            test::ForeignLock lock(t.path, test::ForeignLock::Kind::Write);
            locked.set_value();
            // Held well within the busy timeout; the run must wait for it, not skip readings.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        });
        locked.get_future().wait();
        const int before = t.versionRows();
        t.recalculateAll(smallBatches(2));
        other.join();
        QCOMPARE(t.env.prompts.shown(), QStringList());
        for (qint64 id : ids)
            QVERIFY(t.done(id));
        QCOMPARE(t.versionRows(), before + 1);
        QCOMPARE(t.p().status.text(1), QString("Updated 1 project with total 6 records."));
    }

    // Either a lock held from the start, a read-only file, or a lock or file-size limit that
    // arrives after the first batch of 2.
    void databaseFailuresStopTheRun_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("midRun");
        QTest::addColumn<bool>("sizeLimit");
        QTest::addColumn<QString>("error");
        QTest::newRow("locked past the busy timeout") << false << false << false << "database is locked";
        QTest::newRow("read-only file") << true << false << false << "attempt to write a readonly database";
        QTest::newRow("locked after the first batch") << false << true << false << "database is locked";
        QTest::newRow("file-size limit after the first batch")
            << false << true << true
            << "disk I/O error: the file reached this process's file-size limit of 1024 bytes (ulimit -f)";
    }
    void databaseFailuresStopTheRun() {
        QFETCH(bool, readOnly);
        QFETCH(bool, midRun);
        QFETCH(bool, sizeLimit);
        QFETCH(QString, error);
        Db t;
        t.project("P1", 1);
        t.project("P2", 2);
        QList<qint64> ids = t.readings("P1", 1, 3);
        ids += t.readings("P2", 2, 3);
        const int before = t.versionRows();
        std::unique_ptr<test::ForeignLock> lock;
        std::unique_ptr<test::FileSizeLimit> full;
        std::optional<test::ReadOnlyFile> readOnlyFile;
        if (readOnly) {
            readOnlyFile.emplace(t.path);
            QVERIFY(readOnlyFile->held());
        } else if (!midRun) {
            lock = std::make_unique<test::ForeignLock>(t.path, test::ForeignLock::Kind::Write);
            QVERIFY(lock->held());
        } else {
            // Another program takes the lock, or the disk fills, while the run lets the window
            // system run.
            connect(&t.p().status, &StatusPanels::changed, [&](int panel, const QString& text) {
                if (panel != 1 || text != "Updating Record 2 of 6" || lock || full) return;
                if (sizeLimit)
                    full = std::make_unique<test::FileSizeLimit>(1024);
                else
                    lock = std::make_unique<test::ForeignLock>(t.path, test::ForeignLock::Kind::Write);
            });
        }
        // A failure after the first batch leaves 2 readings stored; a failure at the start leaves
        // 0.
        const int done = midRun ? 2 : 0;
        t.env.prompts.onMessage("Error #-2147467259 " + error +
                                    QString(". The recalculation stopped: only %1 of 6 readings were "
                                            "recalculated. Run the recalculation again.")
                                        .arg(done),
                                Buttons::OK, "Hevrin", Answer::OK);
        RecalcOptions o = smallBatches(2);
        // A short busy timeout makes a held lock fail at once, unlike the wait in
        // waitsForAShortWriteLock.
        o.batches.busyTimeoutMs = 50;
        const RecalcSummary sum = t.recalculateAll(o);
        // The lock, limit and read-only state are released before the checks so the database can
        // be opened and read.
        lock.reset();
        full.reset();
        readOnlyFile.reset();
        // Reported once, with the database's own words; nothing claims success, no journal is
        // left beside the file, and the counts are those of the readings kept.
        QCOMPARE(t.env.prompts.verify(), QString());
        QVERIFY(sum.stopped);
        QVERIFY(!QFile::exists(t.path + "-journal"));
        QCOMPARE(sum.readings, qint64(done));
        QVERIFY2(!t.p().status.text(1).startsWith("Updated"), qPrintable(t.p().status.text(1)));
        QVERIFY(t.p().status.text(1).contains(error));
        QVERIFY(t.p().status.text(1).contains(QString("only %1 of 6 readings").arg(done)));
        QCOMPARE(t.versionRows(), before);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(t.done(ids[i]), i < done);
        QCOMPARE(t.endState(), QString());
        // The project run raises it to its caller, saying how far it got.
        if (!readOnly && !sizeLimit) {
            test::ForeignLock again(t.path, test::ForeignLock::Kind::Write);
            t.loadCurrent("P2");
            try {
                RecalculateProject(t.p(), t.p().CurrentProject, o);
                QFAIL("no failure raised");
            } catch (const DbFailure& e) {
                QVERIFY2(e.description().contains("only 0 of 3 readings"), qPrintable(e.description()));
            }
        }
    }

    // The same bytes are written into both tables, so the run must match the project to its
    // readings by the stored value.
    void projectIdThatIsNotUtf8() {
        Db t;
        t.project("P1", 1);
        const QList<qint64> ids = t.readings("P1", 1, 3);
        {
            // Latin-1 bytes stored by another program.
            Database d = Database::open(t.path);
            d.exec("UPDATE ProjectInfo SET ProjectID = CAST(X'506CE46E74' AS TEXT)");
            d.exec("UPDATE Data SET ProjectID = CAST(X'506CE46E74' AS TEXT)");
        }
        QCOMPARE(t.recalculateAllOfOneProject(ids), QString());
        // The project run of the project as the windows hold it.
        Database d = Database::open(t.path);
        // Resetting every result to 0 makes done() false again, so the project run below has to
        // store them anew.
        d.exec("UPDATE Data SET NormalizedPermFlow = 0");
        LoadProjectSettings(t.p(), d.select("SELECT * FROM ProjectInfo").first());
        QCOMPARE(RecalculateProject(t.p(), t.p().CurrentProject), 0);
        for (qint64 id : ids)
            QVERIFY(t.done(id));
    }

    // A whole-database run copies PermBackPress into PermBackPress_1 only for a two-bank project
    // whose PermBackPress_1 is 0. P2 keeps its 2.0, and the one-bank P3 keeps its 0.
    void twoBankBackPressureFixUp() {
        Db t;
        t.project("P1", 2, {{"PermBackPress", 5.0}, {"PermBackPress_1", 0.0}});
        t.project("P2", 2, {{"PermBackPress", 5.0}, {"PermBackPress_1", 2.0}});
        t.project("P3", 1, {{"PermBackPress", 5.0}, {"PermBackPress_1", 0.0}});
        t.recalculateAll();
        Database d = Database::open(t.path);
        auto back1 = [&](const QString& id) {
            return d.select("SELECT PermBackPress_1 FROM ProjectInfo WHERE ProjectID = ?", {id})
                .first()
                .toDouble("PermBackPress_1");
        };
        QCOMPARE(back1("P1"), 5.0);
        QCOMPARE(back1("P2"), 2.0);
        QCOMPARE(back1("P3"), 0.0);
    }

    // A train whose row the calculation cannot load is named with its column, and keeps its
    // values; the other trains are recalculated and the run ends as any other.
    void trainTheCalculationCannotLoadIsLeft_data() {
        // Each row gives one P2 project column a value the load cannot take, together with the
        // words the prompt must contain.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("said");
        QTest::newRow("no value") << "FeedTemp" << QVariant() << "holds no value, and one is needed";
        QTest::newRow("a word for a number")
            << "FeedTemp" << QVariant("warm") << "\"warm\", which is not a number";
        QTest::newRow("a number in another form")
            << "FeedTemp" << QVariant("25,5") << "\"25,5\", which is not a number";
        QTest::newRow("no such day") << "DateReference" << QVariant("2021-02-30 08:00:00")
                                     << "which is not a date";
        QTest::newRow("an element the database lacks")
            << "ElementType" << QVariant(9) << "\"9\", which is not an element type";
        QTest::newRow("an element type past 16 bits")
            << "ElementType" << QVariant(40000) << "\"40000\", which is not a whole number";
    }
    void trainTheCalculationCannotLoadIsLeft() {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, said);
        Db t;
        t.project("P1", 1);
        t.project("P2", 1, {{column, value}});
        const QList<qint64> a = t.readings("P1", 1, 2);
        const QList<qint64> b = t.readings("P2", 1, 2);
        t.p().CurrentProject.ProjectID = "Mine";
        // Also checked against panel 1, so the refusal is both shown in the prompt and left on the
        // status.
        const QString named = "1 project train was not recalculated and keeps its values: Column " + column +
                              " of project P2 train 1 holds ";
        t.env.prompts.onMessage(named, Buttons::OK, "Hevrin", Answer::OK);
        const int before = t.versionRows();
        const RecalcSummary sum = t.recalculateAll();
        QCOMPARE(t.env.prompts.verify(), QString());
        QVERIFY2(t.env.prompts.shown().first().contains(said), qPrintable(t.env.prompts.shown().first()));
        QVERIFY(t.p().status.text(1).contains(named));
        QCOMPARE(sum.refused.size(), 1);
        for (qint64 id : a)
            QVERIFY(t.done(id));
        for (qint64 id : b)
            QVERIFY(!t.done(id));
        QCOMPARE(t.versionRows(), before + 1);
        QCOMPARE(t.endState(), QString());
        QCOMPARE(t.p().CurrentProject.ProjectID, QString("Mine"));
        // The menu's run of that train alone says the same.
        t.env.prompts.onMessage("Column " + column + " of project P2 train 1 holds", Buttons::OK, "Hevrin",
                                Answer::OK);
        // The same bad row makes the single-train run return false, after one prompt naming the
        // column.
        QVERIFY(!RecalculateProject(t.p(), "P2", 1));
        QCOMPARE(t.env.prompts.verify(), QString());
    }

    // The one-pass run against what the project-by-project run stored: each project row in
    // order, its train's readings newest first, each through its own calculation.
    void sameValuesAsProjectByProject_data() {
        // Systemdata -1 and 0, with the second row also switching the flow, temperature, pressure
        // and flux units.
        QTest::addColumn<int>("systemData");
        QTest::addColumn<bool>("usUnits");
        QTest::newRow("system data, metric") << -1 << false;
        QTest::newRow("bank data, US units") << 0 << true;
    }
    void sameValuesAsProjectByProject() {
        QFETCH(int, systemData);
        QFETCH(bool, usUnits);
        // Two identical databases: `one` goes through the whole-database run, and `old` is
        // calculated one project row at a time.
        Db one, old;
        const QVariantMap units = usUnits ? QVariantMap{{"unitFlow", 4},
                                                        {"unitTemp", 0},
                                                        {"unitPress", 0},
                                                        {"unitFlux", 0},
                                                        {"FeedTemp", 68.0}}
                                          : QVariantMap{};
        for (Db* t : {&one, &old}) {
            QVariantMap o = units;
            o["Systemdata"] = systemData;
            t->project("Alpha", 1, o);
            t->project("Beta", 2, o);
            o["TrainNumber"] = 2;
            t->project("Beta", 3, o);
            // Interleaved as trains logging side by side store them; one train has no
            // project row, and one project's readings carry its ID in other letter case.
            for (int i = 0; i < 5; ++i) {
                // Odd passes store "alpha" in lower case. Those readings still get results, so
                // project IDs match regardless of letter case.
                t->readings(i % 2 ? "alpha" : "Alpha", 1, 1);
                t->readings("Beta", 2, 1);
                t->readings("Beta", 3, 1, {}, 2);
                t->readings("Orphan", 1, 1);
            }
            Database d = Database::open(t->path);
            // Makes the readings differ by ID, so each one normalizes to different values. Hours
            // come from ID % 10 and seconds are 10 + 2 × ID.
            d.exec(
                "UPDATE Data SET Temperature = Temperature + ID % 7, ConcFlow = ConcFlow * (1 + ID / 50.0), "
                "FeeduS = FeeduS + 10 * ID, TheDate = '2020-01-02 0' || (ID % 10) || ':00:' || (10 + ID * "
                "2)");
        }
        const DbRows before = Database::open(one.path).select("SELECT * FROM Data ORDER BY ID");
        one.recalculateAll(smallBatches(3));
        QCOMPARE(one.env.prompts.shown(), QStringList());
        // For each project row in order, loads its settings and calculates its train's readings
        // one by one, newest first.
        const auto projectByProject = [&] {
            Database d = Database::open(old.path);
            for (const DbRow& row : d.select("SELECT * FROM ProjectInfo ORDER BY ProjectID, ID")) {
                LoadProjectSettings(old.p(), row);
                for (const DbRow& r : d.select("SELECT ID FROM Data WHERE ProjectID = ? AND TrainNumber = ? "
                                               "ORDER BY ID DESC",
                                               {row.value("ProjectID"), row.value("TrainNumber")}))
                    QVERIFY(test::CalculateStoredReading(old.p(), QDateTime(), r.toInt32("ID")));
            }
        };
        projectByProject();
        const DbRows x = Database::open(one.path).select("SELECT * FROM Data ORDER BY ID");
        const DbRows y = Database::open(old.path).select("SELECT * FROM Data ORDER BY ID");
        // Twenty readings: five from each of Alpha, Beta train 1, Beta train 2 and Orphan. The 15
        // that belong to a project row are updated, and the Orphan readings stay exactly as they
        // were.
        QCOMPARE(x.count(), 20);
        for (int i = 0; i < x.count(); ++i) {
            const bool orphan = x.at(i).toText("ProjectID") == "Orphan";
            QCOMPARE(x.at(i).toDouble("NormalizedPermFlow") != 0, !orphan);
            QCOMPARE(x.at(i).values(), y.at(i).values());
            if (orphan) QCOMPARE(x.at(i).values(), before.at(i).values());
        }
        // The run leaves the same last normalized values as the one-by-one calculation.
        QCOMPARE(one.p().LastNormalizedPermFlow, old.p().LastNormalizedPermFlow);
        QCOMPARE(one.p().LastNormalizedSaltPassage, old.p().LastNormalizedSaltPassage);
        QCOMPARE(one.p().LastNormalizedDP, old.p().LastNormalizedDP);
        QVERIFY(one.p().LastNormalizedPermFlow != 0);
        QCOMPARE(one.p().status.text(1), QString("Updated 3 projects with total 15 records."));

        // The first run rewrote the flows from the banks; a second one, reading them back,
        // stores every value as it was, and so does the single reading's calculation.
        one.recalculateAll(smallBatches(3));
        const DbRows again = Database::open(one.path).select("SELECT * FROM Data ORDER BY ID");
        for (int i = 0; i < x.count(); ++i)
            QCOMPARE(bitsOf(again.at(i)), bitsOf(x.at(i)));
        projectByProject();
        const DbRows single = Database::open(old.path).select("SELECT * FROM Data ORDER BY ID");
        for (int i = 0; i < y.count(); ++i)
            QCOMPARE(bitsOf(single.at(i)), bitsOf(y.at(i)));
    }

    // The bench generator on a full disk says why, fails, and leaves no partial database.
    void benchGeneratorOnAFullDisk() {
        // Skipped when the tool is not built next to the test.
        const QString tool = QCoreApplication::applicationDirPath() + "/hevrin-bench-gen";
        if (!QFile::exists(tool)) QSKIP("the bulk tools are not built");
        test::TestEnv env;
        const QString templ = test::makeBlankDatabase(env.path("blank.mdb"));
        const QString out = env.path("bench.mdb");
        QProcess gen;
        {
            // Inherited by the tool, with SIGXFSZ ignored: its writes past the limit fail.
            test::FileSizeLimit full(QFileInfo(templ).size() + 64 * 1024);
            // The limit is set in this process, so the child inherits it: 64 KiB past the
            // template's size cannot hold 20000 readings.
            gen.start(tool, {"--readings", "20000", "--out", out, "--template", templ});
            QVERIFY(gen.waitForFinished(60000));
        }
        QCOMPARE(gen.exitStatus(), QProcess::NormalExit);
        QVERIFY(gen.exitCode() != 0);
        const QString said = QString::fromLocal8Bit(gen.readAllStandardError());
        QVERIFY2(said.contains("disk") || said.contains("too large") || said.contains("I/O"),
                 qPrintable(said));
        // The pattern also matches a journal or any other file starting with the output name.
        QCOMPARE(QDir(env.path("")).entryList({"bench.mdb*"}, QDir::Files), QStringList());
    }

    // The recalculation tool refuses a batch size it cannot use, and a file-size limit, met
    // copying the element database or writing the results, ends it with that cause named and
    // a failure, never by the signal, and without a journal left behind.
    void recalcToolNamesWhatStopsIt_data() {
        QTest::addColumn<QStringList>("more");
        // room -1 puts the limit one byte below the element database's size, so copying it fails.
        QTest::addColumn<int>("room"); // bytes the limit leaves above the element database; 0 no limit
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("failing"); // the first readings cannot be calculated
        QTest::newRow("batch 0") << QStringList{"--batch", "0"} << 0 << "--batch" << false;
        QTest::newRow("batch abc") << QStringList{"--batch", "abc"} << 0 << "--batch" << false;
        QTest::newRow("limit met by the results")
            << QStringList{} << 64 * 1024 << "file-size limit of" << false;
        QTest::newRow("limit met by the element copy")
            << QStringList{} << -1 << "file-size limit of" << false;
        QTest::newRow("limit met after failed calculations")
            << QStringList{} << 64 * 1024 << "file-size limit of" << true;
    }
    void recalcToolNamesWhatStopsIt() {
        QFETCH(QStringList, more);
        QFETCH(int, room);
        QFETCH(QString, said);
        QFETCH(bool, failing);
        const QString bin = QCoreApplication::applicationDirPath();
        if (!QFile::exists(bin + "/hevrin-recalc") || !QFile::exists(bin + "/hevrin-bench-gen"))
            QSKIP("the bulk tools are not built");
        test::TestEnv env;
        const QString templ = test::makeBlankDatabase(env.path("blank.mdb"));
        const QString elements = test::makeElementDatabase(env.path("ostrelmem.mdb"));
        const QString db = env.path("bench.mdb");
        QProcess gen;
        gen.start(bin + "/hevrin-bench-gen", {"--readings", "3000", "--out", db, "--template", templ});
        QVERIFY(gen.waitForFinished(60000));
        QCOMPARE(gen.exitCode(), 0);
        if (failing) Database::open(db).exec("UPDATE Data SET ConcFlow = 0 WHERE ID <= 3");
        const QByteArray before = test::readFile(db);
        QProcess run;
        {
            std::optional<test::FileSizeLimit> limit;
            // After failed calculations the limit lies below the database's end, past its first pages.
            if (room != 0)
                limit.emplace(failing ? QFileInfo(db).size() - room : QFileInfo(elements).size() + room);
            // The tool must keep itself alive: it does not inherit the test's ignored signal.
            std::signal(SIGXFSZ, SIG_DFL);
            run.start(bin + "/hevrin-recalc", QStringList{"--database", db, "--elements", elements} + more);
            const bool finished = run.waitForFinished(60000);
            // Restores the ignored disposition for the test process itself, which runs under the
            // limit until it is released.
            std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(finished);
        }
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY(run.exitCode() != 0);
        const QString out = QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError());
        QVERIFY2(out.contains(said), qPrintable(out));
        // Only a failed reading's emptied results were stored before the limit.
        QVERIFY2(!out.contains("readings,") || out.contains(failing ? "\n1 readings," : "\n0 readings,"),
                 qPrintable(out));
        QVERIFY(!QFile::exists(db + "-journal"));
        // With no failed readings nothing may be written, so the database bytes must equal those
        // taken before the run.
        if (!failing) QCOMPARE(test::readFile(db), before);
    }

    // `full` is recalculated completely; `run` is cancelled on the status "Updating Record 10 of
    // 12" with batches of 5. Readings go through in ID order across both projects, so the first
    // ten rows by ID match `full` and the last two match their values from before the run.
    void cancelLeavesEveryReadingOldOrNew() {
        Db run, full;
        for (Db* t : {&run, &full}) {
            t->project("P1", 1);
            t->project("P2", 3);
            for (int i = 0; i < 6; ++i) {
                t->readings("P1", 1, 1);
                t->readings("P2", 3, 1);
            }
            Database d = Database::open(t->path);
            // ElapsedTimeHrs is reset to 0 so that a recalculated row shows a different value from
            // one that was not recalculated.
            d.exec("UPDATE Data SET Temperature = Temperature + ID, ElapsedTimeHrs = 0");
        }
        const DbRows before = Database::open(run.path).select("SELECT * FROM Data ORDER BY ID");
        full.recalculateAll();
        connect(&run.p().status, &StatusPanels::changed, [&](int panel, const QString& text) {
            if (panel == 1 && text == "Updating Record 10 of 12")
                QMetaObject::invokeMethod(
                    &run.p().status, [&] { run.p().CancelRecalc = true; }, Qt::QueuedConnection);
        });
        const int versions = run.versionRows();
        run.recalculateAll(smallBatches(5));
        QCOMPARE(run.versionRows(), versions);
        const DbRows after = Database::open(run.path).select("SELECT * FROM Data ORDER BY ID");
        const DbRows done = Database::open(full.path).select("SELECT * FROM Data ORDER BY ID");
        for (int i = 0; i < after.count(); ++i)
            QCOMPARE(after.at(i).values(), (i < 10 ? done : before).at(i).values());
        QCOMPARE(run.p().status.text(1), QString("Updated 2 projects with total 10 records."));
    }
};

QTEST_GUILESS_MAIN(TestRecalculate)
#include "tst_recalculate.moc"
