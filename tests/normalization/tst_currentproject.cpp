/*
 * Tests that LoadProjectSettings copies one ProjectInfo row into the program's CurrentProject
 * record. Each case makes a blank database in a test environment, inserts one project row with
 * chosen column overrides, and loads that row. Loaded::load turns a DbError into its number, so
 * every case compares a code, with 0 meaning the load went through. The cases cover which fields
 * come from the row and which keep their values, half-to-even rounding of whole-number columns and
 * their range checks, Nulls accepted as zero in bank-three and vessel columns, and the half-loaded
 * record left when a required column is Null.
 */
#include <QtTest>

#include "core/currentproject.h"
#include "core/program.h"
#include "support/fixtures.h"
#include "support/testenv.h"

using namespace hv;

namespace {

// Owns the test environment and the database path. The constructor makes the database and inserts
// one project row with `banks` banks before any call to row or load.
struct Loaded {
    explicit Loaded(const QVariantMap& overrides, int banks = 3) {
        db = test::makeBlankDatabase(env.path("db.hv3.mdb"));
        test::insertProjectInfo(db, banks, overrides);
    }
    // Reopens the database on each call and takes the first ProjectInfo row, which is the only one
    // the constructor inserted.
    DbRow row() {
        Database d = Database::open(db);
        return d.select("SELECT * FROM ProjectInfo").first();
    }
    // Returns the DbError's number instead of letting it escape, so a failing load is a value a
    // case can compare; success gives 0.
    long load() {
        try {
            LoadProjectSettings(env.prog(), row());
        } catch (const DbError& e) {
            return e.number();
        }
        return 0;
    }
    test::TestEnv env;
    QString db;
};

// Column names as they are spelled in the table. Each one is set to Null in
// bankThreeAndVesselNullsLoadAsZero, and the load must still succeed.
const QStringList nullableColumns = {"Permflow_3",        "PermuS_3",
                                     "FeedPressure_3",    "ConcPressure_2",
                                     "PermbackPress_3",   "ElementType_3",
                                     "NumElementsBank_3", "AreaBank_3",
                                     "DeltaPress_3",      "ElementsPerVessel_1",
                                     "NumVessels_1",      "ElementsPerVessel_2",
                                     "NumVessels_2",      "ElementsPerVessel_3",
                                     "NumVessels_3"};

} // namespace

class TestCurrentProject : public QObject {
    Q_OBJECT
private slots:
    void loadsTheRow() {
        // The quotes in ProjectID check that the text arrives unchanged. 32767 is the top of the
        // 16-bit range, which NumElementsBank_3 must hold.
        Loaded t({{"ProjectID", "Plant 'A'"}, {"TrainNumber", 2}, {"NumElementsBank_3", 32767}});
        ProjectInfoRecord& r = t.env.prog().CurrentProject;
        // These three fields are set before the load so the checks after it can show that they
        // kept their values.
        r.TrainsSame = true;
        r.Description = "kept";
        r.DefaultUnits = 3;
        QCOMPARE(t.load(), 0L);
        QCOMPARE(r.ProjectID, QString("Plant 'A'"));
        QCOMPARE(r.TrainNumber, qint16(2));
        QCOMPARE(r.NumBanks, qint16(3));
        QCOMPARE(r.DateReference, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        QVERIFY(r.SystemData);
        QCOMPARE(r.unitFlow, qint16(13));
        QCOMPARE(r.FeedTemp, 20.0);
        QCOMPARE(r.PermFlow_3, 8.0);
        QCOMPARE(r.ConcPressure_2, 11.2);
        QCOMPARE(r.NumElementsBank_3, 32767); // a Long, unlike the other counts
        QCOMPARE(r.ElementType_3, qint16(2));
        // Not read from the row.
        QVERIFY(r.TrainsSame);
        QCOMPARE(r.Description, QString("kept"));
        QCOMPARE(r.DefaultUnits, qint16(3));
    }

    void wholeNumbersRoundHalfToEven() {
        // Half-to-even rounding: 24.5 becomes 24, 25.5 becomes 26, and 1.5 becomes 2. Systemdata 0
        // loads as false.
        Loaded t({{"ElementType_1", 24.5}, {"unitFlow", 25.5}, {"ElementType", 1.5}, {"Systemdata", 0}});
        QCOMPARE(t.load(), 0L);
        const ProjectInfoRecord& r = t.env.prog().CurrentProject;
        QCOMPARE(r.ElementType_1, qint16(24));
        QCOMPARE(r.unitFlow, qint16(26));
        QCOMPARE(r.ElementType, qint16(2));
        QVERIFY(!r.SystemData);
        // A count is a whole number its column's range holds, whatever its field's width.
        for (const QVariantMap& count : {QVariantMap{{"NumElementsBank_2", 40000}},
                                         {{"NumElementsBank_3", 40000}},
                                         {{"NumElementsBank", 24.5}},
                                         {{"NumTrains", 0}}})
            QCOMPARE(Loaded(count).load(), 6L);
    }

    // Each field is preset to 9, so reading 0 afterwards proves the Null was written as zero and
    // not skipped.
    void bankThreeAndVesselNullsLoadAsZero() {
        QVariantMap nulls;
        for (const QString& c : nullableColumns)
            nulls[c] = QVariant();
        Loaded t(nulls);
        ProjectInfoRecord& r = t.env.prog().CurrentProject;
        r.PermFlow_3 = r.PermuS_3 = r.FeedPressure_3 = r.ConcPressure_2 = r.PermBackPress_3 = 9;
        r.AreaBank_3 = r.DeltaPress_3 = 9;
        r.ElementType_3 = r.ElementsPerVessel_1 = r.NumVessels_1 = r.ElementsPerVessel_2 = r.NumVessels_2 = 9;
        r.ElementsPerVessel_3 = r.NumVessels_3 = 9;
        r.NumElementsBank_3 = 9;
        QCOMPARE(t.load(), 0L);
        for (double v : {r.PermFlow_3, r.PermuS_3, r.FeedPressure_3, r.ConcPressure_2, r.PermBackPress_3,
                         r.AreaBank_3, r.DeltaPress_3})
            QCOMPARE(v, 0.0);
        for (qint16 v : {r.ElementType_3, r.ElementsPerVessel_1, r.NumVessels_1, r.ElementsPerVessel_2,
                         r.NumVessels_2, r.ElementsPerVessel_3, r.NumVessels_3})
            QCOMPARE(v, qint16(0));
        QCOMPARE(r.NumElementsBank_3, 0);
    }

    // Each row names one required column that is set to Null.
    void nullInTheFirstColumnsFails_data() {
        QTest::addColumn<QString>("column");
        for (const char* c : {"DateReference", "ProjectID", "NumBanks", "Systemdata", "FeedTemp",
                              "feedPressure_2", "ConcPressure_1", "DeltaPress_2", "uStoPI_Perm"})
            QTest::newRow(c) << c;
    }
    void nullInTheFirstColumnsFails() {
        QFETCH(QString, column);
        // ProjectID is "New" in every row except the ProjectID row itself. Fields read before the
        // failing column then show "New", and the others show the markers set below.
        Loaded t({{column, QVariant()}, {"ProjectID", column == "ProjectID" ? QVariant() : QVariant("New")}});
        ProjectInfoRecord& r = t.env.prog().CurrentProject;
        r.ProjectID = "Old";
        r.FeeduS = 1;
        r.uStoPI_Perm = 7;
        r.PermFlow_3 = 5;
        // Every required Null gives error 94. uStoPI_Perm and PermFlow_3 keep their markers, so
        // the load stopped before reaching them.
        QCOMPARE(t.load(), 94L);
        // The fields read before the failing column hold the new row's values, the rest the old.
        if (column == "FeedTemp") {
            QCOMPARE(r.ProjectID, QString("New"));
            QCOMPARE(r.ElapsedTimeRef, 0.0);
            QCOMPARE(r.FeeduS, 1.0);
        }
        // DateReference is read before ProjectID, so a Null there leaves ProjectID at "Old".
        if (column == "DateReference") QCOMPARE(r.ProjectID, QString("Old"));
        QCOMPARE(r.uStoPI_Perm, 7.0);
        QCOMPARE(r.PermFlow_3, 5.0);
    }
};

QTEST_GUILESS_MAIN(TestCurrentProject)
#include "tst_currentproject.moc"
