/*
 * Exercises the project window's logic without a GUI: it lists project trains, turns the window's
 * text boxes (ProjectBoxes) into a FormProjectRecord, and validates them for one, two and three
 * banks. It also computes element areas and fluxes, stores and reads trains in the project
 * database, and formats units, numbers and dates for a locale. Each slot builds its own
 * test::TestEnv and works on env.prog(). Slots that touch the database or element models first
 * call test::prepare. A prompt a call should raise is queued on env.prompts before that call, and
 * an empty string from env.prompts.verify() confirms it was shown as queued. The builders below
 * stack one, two and three banks, so the same worked figures carry from test to test.
 */
#include <QtTest>

#include "core/datatables.h"
#include "core/numbers.h"
#include "core/typedinput.h"
#include "platform/database.h"
#include "projects/elementgrid.h"
#include "projects/formdata.h"
#include "projects/projectdisplay.h"
#include "projects/projectlist.h"
#include "projects/projectstore.h"
#include "projects/projecttext.h"
#include "projects/referencechecks.h"
#include "projects/unitchoice.h"
#include "projecttestsupport.h"

using namespace hv;

namespace {

// Boxes of a valid one-bank train (m3/hr, deg C, bar).
ProjectBoxes oneBank() {
    ProjectBoxes b;
    b.txtData[0] = "2026-01-15 10:30:00";
    // Box 1 is permeate flow 75 and box 2 concentrate flow 25, so feed is 100 and recovery 75%.
    // Boxes 3 and 4 are feed and concentrate pressure (10 and 8, a drop of 2). Box 5 is permeate
    // back pressure, boxes 6 and 7 feed and permeate conductivity, box 8 pH and box 9 temperature,
    // as the validation messages below name them.
    const char* v[10] = {"", "75", "25", "10", "8", "0.5", "1000", "10", "7", "25"};
    // The loop starts at 1 because slot 0 already holds the date; v[0] is never read.
    for (int i = 1; i < 10; ++i)
        b.txtData[size_t(i)] = v[i];
    // Ten vessels (field 400) of six elements each (field 500) give the 60 elements in field 100.
    // The area 2232 is what 60 elements of list 0 get in gridAreasAndFluxes, 37.2 each.
    b.field(400) = "10";
    b.field(500) = "6";
    b.field(100) = "60";
    b.field(200) = "2232";
    return b;
}

// With systemData, boxes 1 and 7 hold the system totals (flow 100, 10 uS) and bank 1 is derived
// from them. Without it they hold bank 1's own 60 and 5. Bank 2 is boxes 10 to 13: flow 40, 20 uS,
// feed pressure 9 and back pressure 0. Box 21 is bank 1's concentrate pressure 9.5. Bank 1 has 7 ×
// 6 = 42 elements and bank 2 has 3 × 6 = 18, with areas 42 × 37.2 = 1562.4 and 18 × 37.2 = 669.6.
ProjectBoxes twoBanks(bool systemData) {
    ProjectBoxes b = oneBank();
    b.chkSystemData = systemData;
    b.chk2Bank = true;
    b.txtData[1] = systemData ? "100" : "60";
    b.txtData[7] = systemData ? "10" : "5";
    b.txtData[10] = "40";
    b.txtData[11] = "20";
    b.txtData[12] = "9";
    b.txtData[13] = "0";
    b.txtData[14] = "100";
    b.txtData[21] = "9.5";
    b.field(401) = "7";
    b.field(501) = "6";
    b.field(101) = "42";
    b.field(402) = "3";
    b.field(502) = "6";
    b.field(102) = "18";
    b.field(201) = "1562.4";
    b.field(202) = "669.6";
    return b;
}

// Bank 3 is boxes 22 to 25: flow 20, 40 uS, feed pressure 8.5 and back pressure 0. Box 26 is bank
// 2's concentrate pressure 8.8. Bank 3 has 2 × 6 = 12 elements and 12 × 37.2 = 446.4 of area. Box
// 14 keeps the two-bank total 100.
ProjectBoxes threeBanks() {
    ProjectBoxes b = twoBanks(false);
    b.chk2Bank = false; // the wizard leaves it unticked for three banks
    b.txtData[22] = "20";
    b.txtData[23] = "40";
    b.txtData[24] = "8.5";
    b.txtData[25] = "0";
    b.txtData[26] = "8.8";
    b.field(403) = "2";
    b.field(503) = "6";
    b.field(103) = "12";
    b.field(203) = "446.4";
    return b;
}

// The bank count is read from the record, not from chk2Bank, as threeBanks leaving chk2Bank
// unticked shows.
FormProjectRecord withBanks(int n) {
    FormProjectRecord f;
    f.NumBanks = qint16(n);
    return f;
}

} // namespace

// Each slot makes its own environment, so the only state shared between slots is QLocale's
// default.
class TestProjectLogic : public QObject {
    Q_OBJECT
private slots:
    // Data-driven rows switch the default locale; resetting it to C before and after every slot
    // keeps number and date reading fixed for the other slots.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void projectListSelectsTheCurrentTrain() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // With no rows, the list holds only placeholder texts with null keys, so neither can be
        // taken for a real train. The true flag adds the "START NEW PROJECT" entry at index 0.
        ProjectListing l = ListProjectTrains(p, true);
        QCOMPARE(l.items, QStringList({"START NEW PROJECT", "NO PROJECTS FOUND - CREATE A NEW PROJECT"}));
        QVERIFY(!l.keys.at(0) && !l.keys.at(1));
        QCOMPARE(l.selected, 0);
        const QString db = p.ProjectDatabasePath;
        test::insertProjectInfo(db, 1, {{"ProjectID", "Beta"}, {"TrainNumber", 1}});
        test::insertProjectInfo(db, 1, {{"ProjectID", "Alpha"}, {"TrainNumber", 2}});
        test::insertProjectInfo(db, 1, {{"ProjectID", "Alpha"}, {"TrainNumber", 1}});
        p.CurrentProject.ProjectID = "Alpha";
        p.CurrentProject.TrainNumber = 2;
        // This ID reads like Alpha's train 2 once " Train:1" is appended. Items sort by ID and
        // then by train number, and only the keys tell the two rows apart.
        test::insertProjectInfo(db, 1, {{"ProjectID", "Alpha Train:2"}, {"TrainNumber", 1}});
        l = ListProjectTrains(p, false);
        QCOMPARE(l.items,
                 QStringList({"Alpha Train:1", "Alpha Train:2", "Alpha Train:2 Train:1", "Beta Train:1"}));
        // Alpha train 2 is the current project, so index 1 is selected.
        QCOMPARE(l.selected, 1);
        // Each item carries its own key, whatever its ID holds.
        QCOMPARE(l.keys.size(), size_t(4));
        QCOMPARE(*l.keys.at(2), (ProjectTrainKey{"Alpha Train:2", 1}));
        QCOMPARE(*l.keys.at(1), (ProjectTrainKey{"Alpha", 2}));
        p.CurrentProject.ProjectID = "alpha"; // the list compares case-sensitively
        // Without a case-sensitive match nothing is selected, so the index falls back to 0 whether
        // or not the start entry is listed.
        QCOMPARE(ListProjectTrains(p, false).selected, 0);
        QCOMPARE(ListProjectTrains(p, true).selected, 0);
        // The three element models are those test::prepare puts in place.
        QCOMPARE(ElementModels(p), QStringList({"HV-TEST A", "HV-TEST B", "HV-TEST C"}));
    }

    void formDataOneBank() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ApplyUnitPreset(p, UnitPreset::CMH);
        ProjectBoxes b = oneBank();
        b.txtData[14] = "1";
        b.txtNewProject = "Plant 'A'";
        b.txtNumTrains = "3";
        b.txtTrainNumber = "2";
        b.cboElements = {1, 0, 0, 0};
        FormProjectRecord f = withBanks(1);
        // Feed is 75 + 25 = 100. Concentrate conductivity comes from the salt balance (1000 × 100
        // − 10 × 75) / 25 = 3970, and the average of 1000 and 3970 is 2485. Capacity follows box
        // 14 (1 m3/hr × 24 = 24 m3/day), not the 75 in box 1.
        GetFormData(p, b, f);
        QCOMPARE(f.ProjectID, QString("Plant 'A'"));
        QCOMPARE(f.NumTrains, qint16(3));
        QCOMPARE(f.TrainNumber, qint16(2));
        QCOMPARE(f.DateReference, QDateTime(QDate(2026, 1, 15), QTime(10, 30)));
        QCOMPARE(f.FeedFlow, 100.0);
        QCOMPARE(f.ConcuS, 3970.0);
        QCOMPARE(f.OverallRecovery, 0.75);
        QCOMPARE(f.AvgConc, 2485.0);
        QVERIFY(qAbs(f.CapacityM3D - 24) < 0.01);
        QCOMPARE(f.DeltaPress, 2.0);
        QCOMPARE(f.ElementType, qint16(1));
        QCOMPARE(f.NumElementsBank, qint16(60));
        QCOMPARE(f.AreaBank, 2232.0);
        // The unit codes come from the CMH preset applied above: flow 13, pressure 7.
        QCOMPARE(f.unitFlow, qint16(13));
        QCOMPARE(f.unitPress, qint16(7));
        QCOMPARE(f.uStoPPM, 0.5);
        QCOMPARE(f.Density, 1.0);
        b.txtData[3] = "5"; // feed below concentrate
        GetFormData(p, b, f);
        // A negative system drop is held at 0, unlike bank 3's drop in formDataThreeBanks, which
        // may go below 0.
        QCOMPARE(f.DeltaPress, 0.0);
        b.txtData[2] = "0"; // no concentrate flow: no conductivity rather than a division by zero
        GetFormData(p, b, f);
        QCOMPARE(f.ConcuS, 0.0);
    }

    void formDataTwoBanks() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ProjectBoxes b = twoBanks(true);
        b.cboElements = {2, 1, 0, 0};
        FormProjectRecord f = withBanks(2);
        // Bank 1's flow is what bank 2 leaves of the system: 100 − 40 = 60. Its conductivity is
        // the leftover salt over that flow: (100 × 10 − 40 × 20) / 60 = 200 / 60. Feed adds the 25
        // of concentrate to the 100 of permeate.
        GetFormData(p, b, f);
        QCOMPARE(f.PermFlow_1, 60.0);
        QVERIFY(qAbs(f.PermuS_1 - 200.0 / 60) < 1e-9);
        QCOMPARE(f.FeedFlow, 125.0);
        QCOMPARE(f.ElementType, qint16(1)); // bank 1's, not list 0's
        QCOMPARE(f.NumElementsBank, qint16(60));
        // Elements come from field 100, while the area is the sum of the bank areas.
        QCOMPARE(f.AreaBank, 1562.4 + 669.6);
        // Bank 1's drop is its feed 10 less its concentrate 9.5 from box 21. Bank 2's drop is its
        // feed 9 less the final concentrate 8. The system drop is their sum, 1.5, not 10 − 8.
        QCOMPARE(f.DeltaPress_1, 0.5);
        QCOMPARE(f.DeltaPress_2, 1.0);
        QCOMPARE(f.DeltaPress, 1.5);
        QCOMPARE(f.PermBackPress_1, 0.5);

        b = twoBanks(false);
        // Without system data the totals are built up: flow 60 + 40 = 100 and conductivity (60 × 5
        // + 40 × 20) / 100 = 11.
        GetFormData(p, b, f);
        QCOMPARE(f.PermFlow, 100.0);
        QCOMPARE(f.PermuS, 11.0);
        QCOMPARE(f.FeedFlow, 125.0);
        QCOMPARE(f.PermFlow_1, 60.0);
    }

    void formDataThreeBanks() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ApplyUnitPreset(p, UnitPreset::CMH);
        ProjectBoxes b = threeBanks();
        b.txtData[14] = "100"; // banks 1 and 2 only, as an earlier display may have left it
        b.cboElements = {0, 2, 1, 1};
        FormProjectRecord f = withBanks(3);
        // Permeate flow adds bank 3's 20 to 60 + 40, and feed is 120 + 25. Conductivity weights 5,
        // 20 and 40 by flows 60, 40 and 20. Elements are 60 + 12 = 72, and capacity uses 120 even
        // though box 14 held 100.
        GetFormData(p, b, f);
        QCOMPARE(f.PermFlow, 120.0);
        QCOMPARE(f.FeedFlow, 145.0);
        QCOMPARE(f.PermuS, (5 * 60 + 20 * 40 + 40 * 20) / 120.0);
        QCOMPARE(f.ElementType, qint16(2)); // ElementType_1, never the disabled list 0
        QCOMPARE(f.ElementType_3, qint16(1));
        QCOMPARE(f.NumElementsBank, qint16(72));
        QVERIFY(qAbs(f.AreaBank - (1562.4 + 669.6 + 446.4)) < 1e-9);
        QVERIFY(qAbs(f.CapacityM3D - 120 * 24) < 0.1); // bank 3 included
        // Bank 2's drop now ends at the concentrate pressure 8.8 in box 26, so 9 − 8.8 = 0.2. Bank
        // 3 runs from its feed 8.5 down to the final 8.
        QCOMPARE(f.DeltaPress_2, 0.2);
        QVERIFY(qAbs(f.DeltaPress_3 - 0.5) < 1e-9);
        b.txtData[24] = "7"; // bank 3 feed below the final concentrate: negative, not limited
        GetFormData(p, b, f);
        QCOMPARE(f.DeltaPress_3, -1.0);

        // System data: the typed system values stand, bank 1 is what banks 2 and 3 leave.
        b = threeBanks();
        b.chkSystemData = true;
        b.txtData[1] = "100";
        b.txtData[7] = "30";
        b.txtData[14] = "100";
        f = withBanks(3);
        // Bank 1 gets 100 − 40 − 20 = 40 of the flow and (100 × 30 − 40 × 20 − 20 × 40) / 40 = 35
        // uS.
        GetFormData(p, b, f);
        QCOMPARE(f.PermFlow, 100.0);
        QCOMPARE(f.PermFlow_1, 40.0);
        QCOMPARE(f.FeedFlow, 125.0);
        QCOMPARE(f.PermuS, 30.0);
        QCOMPARE(f.PermuS_1, (3000 - 40 * 20 - 20 * 40) / 40.0);
        QVERIFY(qAbs(f.CapacityM3D - 100 * 24) < 0.1);
    }

    void validationLimits_data() {
        // Each row gives the default locale, which oneBank data box to overwrite and its text, the
        // temperature unit (0 reads as deg F, 1 as deg C in the messages), and the exact message
        // expected, empty when the data passes.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tempUnit");
        QTest::addColumn<QString>("message");
        const QString c = "C";
        // The pH limits 3 and 13 are both accepted.
        QTest::newRow("pH 3") << c << 8 << "3" << 1 << "";
        QTest::newRow("pH 13") << c << 8 << "13" << 1 << "";
        QTest::newRow("pH 2.9") << c << 8 << "2.9" << 1 << "pH must be >= 3 and <= 13";
        QTest::newRow("pH 13.1") << c << 8 << "13.1" << 1 << "pH must be >= 3 and <= 13";
        // 32 is refused in deg F but passes in deg C, where the floor is anything above 0.
        QTest::newRow("32 F") << c << 9 << "32" << 0 << "Feed Temp (deg F) must > 32";
        QTest::newRow("32 C") << c << 9 << "32" << 1 << "";
        QTest::newRow("0 C") << c << 9 << "0" << 1 << "Feed Temp must > 0";
        // A back pressure of exactly 0 passes; only a value below 0 is refused.
        QTest::newRow("back pressure 0") << c << 5 << "0" << 1 << "";
        QTest::newRow("back pressure -0.1") << c << 5 << "-0.1" << 1 << "Permeate Backpressure must >= 0";
        // A single space reaches the range check as a value, while an empty box gets the
        // fill-every-field message instead.
        QTest::newRow("space") << c << 2 << " " << 1 << "Concentrate Flow must > 0";
        QTest::newRow("empty") << c << 5 << "" << 1
                               << "You must enter data for every field, even if 0. Please try again";
        // Feed 8 against concentrate 8 is a zero drop, which already counts as negative.
        QTest::newRow("DP 0") << c << 3 << "8" << 1 << "System DP is negative!";
        // Feed 10 uS equals the permeate's 10, and the feed must be strictly greater.
        QTest::newRow("feed uS") << c << 6 << "10" << 1 << "Feed uSiemens must > Permeate uS";
        QTest::newRow("no perm flow") << c << 1 << "0" << 1 << "Perm Flow must be > 0";
        // A text the number reader refuses is named with its box, never read as 0.
        const QString back = "Ref Permeate BackPressure  (System / Bank 1) holds ";
        // en_GB takes only a point as the decimal mark, so a word or a comma number is refused.
        // de_DE accepts both "25.5" and "0,5" but refuses trailing units.
        QTest::newRow("UK word") << "en_GB" << 5 << "abc" << 1 << back + "\"abc\", which is not a number.";
        QTest::newRow("UK comma") << "en_GB" << 5 << "0,5" << 1 << back + "\"0,5\", which is not a number.";
        QTest::newRow("UK comma flow")
            << "en_GB" << 1 << "2,5" << 1
            << "Reference Permeate Flow (System / Bank 1) holds \"2,5\", which is not a number.";
        QTest::newRow("German point") << "de_DE" << 2 << "25.5" << 1 << "";
        QTest::newRow("German comma") << "de_DE" << 5 << "0,5" << 1 << "";
        QTest::newRow("German word")
            << "de_DE" << 2 << "25 m3" << 1
            << "Reference Concentrate Flow (System) holds \"25 m3\", which is not a number.";
    }

    void validationLimits() {
        QFETCH(QString, locale);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(int, tempUnit);
        QFETCH(QString, message);
        // The locale is set before the environment is built so that preparation and reading both
        // see it.
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(locale));
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        p.TemperatureUnit = qint16(tempUnit);
        ProjectBoxes b = oneBank();
        b.txtData[size_t(box)] = text;
        FormProjectRecord f = withBanks(1);
        // The expected prompt is queued before the call. verify() returns an empty string only
        // when the queued prompt was raised with that text, button set and title.
        if (!message.isEmpty()) env.prompts.onMessage(message, Buttons::OK, "Hevrin", Answer::OK);
        const ValidationResult r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        // Every failing row both invalidates and stops the validation.
        QCOMPARE(r.dataValid, message.isEmpty());
        QCOMPARE(r.stopped, !message.isEmpty());
        // The zero-drop row has no box focus to compare.
        if (!message.isEmpty() && !message.startsWith("System DP"))
            QCOMPARE(r.focus, FocusTarget::data(box == 1 ? 1 : box));
        // Only rows refused as unreadable numbers go on to show that WizardStep7Checks raises the
        // same message and focuses the same box.
        if (!message.endsWith("which is not a number.")) return;
        // The wizard refuses it alike.
        b = oneBank();
        b.txtData[size_t(box)] = text;
        bool done = false;
        env.prompts.onMessage(message, Buttons::OK, "Hevrin", Answer::OK);
        QCOMPARE(WizardStep7Checks(p, b, f, done).focus, FocusTarget::data(box));
        QCOMPARE(env.prompts.verify(), QString());
    }

    void validationFillsTheDerivedBoxes() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ProjectBoxes b = oneBank();
        b.txtData[2] = "50%"; // a percent sign divides by 100
        FormProjectRecord f = withBanks(1);
        ValidationResult r = ValidatenewData(p, b, f);
        QVERIFY(r.dataValid);
        QCOMPARE(f.ConcFlow, 0.5);
        // The derived boxes are 14 (total permeate 75), 16 (feed 75 + 0.5) and 19 (drop 10 − 8).
        // Field 300 also receives a flux.
        QCOMPARE(b.txtData[14], FormatValue(75.0));
        QCOMPARE(b.txtData[16], FormatValue(75.5));
        QCOMPARE(b.txtData[19], FormatValue(2.0));
        QVERIFY(!b.field(300).isEmpty() && b.field(300) != "0");

        // Only the date bad: one message naming the box and what it holds.
        b = oneBank();
        b.txtData[0] = "not a date";
        env.prompts.onMessage(
            "You need a valid reference date.\r\nReference Date and Time - you entered: not a date",
            Buttons::OK, "Hevrin", Answer::OK);
        r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(!r.dataValid);
        QCOMPARE(r.focus, FocusTarget::data(0));

        b = oneBank();
        // A train count of 0 is raised to 1 by validation, while the negative elapsed time is left
        // as typed.
        b.txtNumTrains = "0";
        b.txtElapsedTime = "-5";
        ValidatenewData(p, b, f);
        QCOMPARE(b.txtNumTrains, QString("1"));
        QCOMPARE(b.txtElapsedTime, QString("-5")); // the wizard asked about it; the answer stands

        b = oneBank();
        // Elapsed time must read as a number: a unit suffix makes validation fail with the focus
        // on that box.
        b.txtElapsedTime = "12 h";
        env.prompts.onMessage("Hours Elapsed Time holds \"12 h\", which is not a number.", Buttons::OK,
                              "Hevrin", Answer::OK);
        r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(!r.dataValid);
        QCOMPARE(r.focus.kind, FocusTarget::ElapsedTime);
    }

    void validationByBankLayout() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // System plus bank 2: a bank-2 flow equal to the system flow leaves bank 1 nothing.
        ProjectBoxes b = twoBanks(true);
        b.txtData[10] = "100";
        FormProjectRecord f = withBanks(2);
        env.prompts.onMessage("Perm Flow 1 must > 0", Buttons::OK, "Hevrin", Answer::OK);
        ValidationResult r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(r.stopped);
        QCOMPARE(r.focus, FocusTarget::data(1));
        // Box 15 shows bank 1's derived flow, 0 here, even though the check fails.
        QCOMPARE(b.txtData[15], FormatValue(0.0));
        // Nor bank 2's salt the system's: both reference roads store through this check.
        b = twoBanks(true);
        // Bank 2's salt 40 × 30 = 1200 exceeds the system's 100 × 10 = 1000, so bank 1's
        // conductivity would be negative. The focus goes to the system uS box 7.
        b.txtData[11] = "30";
        env.prompts.onMessage(
            "Perm uS 1 must > 0\r\n\r\nReference Permeate uSiemens = 10\r\nReference Bank 2 "
            "Permeate uSiemens = 30",
            Buttons::OK, "Hevrin", Answer::OK);
        QCOMPARE(ValidatenewData(p, b, f).focus, FocusTarget::data(7));
        QCOMPARE(env.prompts.verify(), QString());

        b = twoBanks(false);
        r = ValidatenewData(p, b, f);
        QVERIFY(r.dataValid);
        // Box 19 holds the sum of the bank drops, 0.5 + 1.0, as in formDataTwoBanks.
        QCOMPARE(b.txtData[14], FormatValue(100.0));
        QCOMPARE(f.PermuS, 11.0);
        QCOMPARE(b.txtData[19], FormatValue(1.5));

        // Three banks: bank 3 is part of the system's flow, recovery and rejection.
        b = threeBanks();
        f = withBanks(3);
        r = ValidatenewData(p, b, f);
        QVERIFY(r.dataValid);
        // Recovery box 18 is the 120 of permeate out of 145 of feed, as a percentage (about
        // 82.76).
        QCOMPARE(b.txtData[14], FormatValue(120.0));
        QCOMPARE(b.txtData[18], FormatValue(120 * 100 / 145.0));
        QCOMPARE(f.PermuS, (5 * 60 + 20 * 40 + 40 * 20) / 120.0);

        b.chkSystemData = true;
        b.txtData[1] = "100";
        b.txtData[7] = "30"; // above the banks' salt by their flows, which leaves bank 1 some
        r = ValidatenewData(p, b, f);
        QVERIFY(r.dataValid);
        QCOMPARE(b.txtData[15], FormatValue(40.0)); // what banks 2 and 3 leave of the system
        b = threeBanks();
        b.txtData[22] = "0";
        // A zero bank-3 flow stops the validation on its own box 22.
        env.prompts.onMessage("Perm Flow Bank 3 must > 0", Buttons::OK, "Hevrin", Answer::OK);
        r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(r.focus, FocusTarget::data(22));

        // Element counts of every bank in use, bank 3 too.
        b = threeBanks();
        // A zero element count in bank 3 fails the data without stopping the validation. The focus
        // goes to bank 3's vessel box 403, not to the count in 103.
        b.field(103) = "0";
        env.prompts.onMessage("Number of Elements must be > 0. please check", Buttons::OK, "Hevrin",
                              Answer::OK);
        r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(!r.dataValid);
        QVERIFY(!r.stopped);
        QCOMPARE(r.focus, FocusTarget::field(403));
    }

    void wizardChecks() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ProjectBoxes b = threeBanks();
        b.txtData[26] = "0"; // the wizard wants an interstage pressure above 0 here
        FormProjectRecord f = withBanks(3);
        bool done = false;
        env.prompts.onMessage("Conc pressure Bank 2 must > 0", Buttons::OK, "Hevrin", Answer::OK);
        // The done flag is set by the call itself, as the banks-1-and-2 assertion below shows.
        CheckResult r = WizardStep7Checks(p, b, f, done);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(r.stopped);
        QVERIFY(done); // banks 1 and 2 passed before bank 3's checks
        QCOMPARE(r.focus, FocusTarget::data(26));

        b = threeBanks();
        done = false;
        r = WizardStep7Checks(p, b, f, done);
        QVERIFY(!r.stopped);
        // Passing checks fill box 14 with the three-bank total 60 + 40 + 20.
        QCOMPARE(b.txtData[14], FormatValue(120.0));

        // Finish with data per bank: the system conductivity is the flow-weighted mean.
        b = twoBanks(false);
        b.txtData[7] = "100";
        b.txtData[11] = "300";
        b.txtData[15] = "30";
        b.txtData[10] = "10";
        b.txtData[14] = "40";
        b.txtData[16] = "65";
        f = withBanks(2);
        f.unitTemp = 1;
        // Finishing takes box 15 (30), not box 1, as bank 1's flow: (30 × 100 + 10 × 300) / 40 =
        // 150. The reference date is also read from box 0.
        r = WizardFinishChecks(p, b, f);
        QVERIFY(!r.stopped);
        QCOMPARE(f.PermuS, 150.0);
        QCOMPARE(f.DateReference, QDateTime(QDate(2026, 1, 15), QTime(10, 30)));

        b.txtElapsedTime = "-1";
        // A negative elapsed time raises an OK/Cancel question. Answering Cancel stops the checks
        // and focuses the elapsed-time box.
        env.prompts.onMessage("Elapsed time is negative?", Buttons::OKCancel, "Hevrin", Answer::Cancel);
        r = WizardFinishChecks(p, b, f);
        QVERIFY(r.stopped);
        QCOMPARE(r.focus.kind, FocusTarget::ElapsedTime);

        b.txtElapsedTime = "1";
        b.txtData[12] = "7"; // bank 2 feed below the final concentrate
        // A bank feed pressure below the final concentrate pressure only warns: after OK the
        // checks continue.
        env.prompts.onMessage("Feed Pressure for Bank 2 is < End Concentrate Pressure", Buttons::OK, "Hevrin",
                              Answer::OK);
        r = WizardFinishChecks(p, b, f);
        QVERIFY(!r.stopped);
        QCOMPARE(env.prompts.verify(), QString());
    }

    void gridAreasAndFluxes() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        p.FluxUnit = 3;
        ProjectBoxes b;
        b.field(400) = "10";
        b.field(500) = "6";
        // Leaving the vessel box multiplies field 400 by field 500 into field 100: 10 × 6 = 60.
        VesselBoxLeft(b, 400);
        QCOMPARE(b.field(100), QString("60"));
        b.txtData[14] = "100";
        // With one bank and flow unit 12, 60 elements of list 0 give 2232. Flux unit 3 is then
        // plain flow over area, as FluxOf(1, 1, 12, 3) = 1 in fluxInEachUnit confirms.
        CalcFlux(p, b, 1, 12);
        QCOMPARE(b.field(200), FormatValue(2232.0));
        QCOMPARE(b.field(300), FormatValue(100 / 2232.0)); // by magnitude, as every flux is shown

        // Clearing the vessels: count 0, the old area and flux stay.
        b.field(400) = "";
        VesselBoxLeft(b, 400);
        CalcFlux(p, b, 1, 12);
        QCOMPARE(b.field(100), QString("0"));
        QCOMPARE(b.field(200), FormatValue(2232.0));
        b.field(400) = "200";
        b.field(500) = "200";
        VesselBoxLeft(b, 400); // beyond a 16-bit count: shown, for the checks to refuse
        QCOMPARE(b.field(100), QString("40000"));

        // Two and three banks: the system column holds the sum of the bank areas.
        b = ProjectBoxes();
        b.cboElements = {0, 0, 1, 2};
        b.field(101) = "10";
        b.field(102) = "5";
        b.field(103) = "10";
        b.txtData[14] = "100";
        b.txtData[15] = "60";
        b.txtData[10] = "40";
        b.txtData[22] = "20";
        p.FluxUnit = 1;
        // Bank 1 is 10 elements of list 0, 10 × 37.2 = 372. Bank 2 is 5 elements of list 1, giving
        // 200 (40 each). Field 200 is their sum, 572, and the system flux uses the total flow from
        // box 14.
        CalcFlux(p, b, 2, 13);
        QCOMPARE(b.field(201), FormatValue(372.0));
        QCOMPARE(b.field(202), FormatValue(200.0));
        QCOMPARE(b.field(200), FormatValue(572.0));
        QCOMPARE(b.field(300), FormatValue(FluxOf(100, 572, 13, 1)));
        QCOMPARE(b.field(203), QString()); // bank 3 is not part of two banks
        // Leaving bank 3's list adds its 10 elements of list 2 (79, 7.9 each) and raises the
        // system sum to 651.
        ElementListLeft(p, b, 3, 3, 13);
        QCOMPARE(b.field(203), FormatValue(79.0));
        QCOMPARE(b.field(200), FormatValue(651.0));

        // An element list without a choice has no area: the column keeps its boxes.
        b.cboElements[1] = -1;
        b.field(201) = "keep";
        CalcFlux(p, b, 2, 13);
        QCOMPARE(b.field(201), QString("keep"));
    }

    void fluxInEachUnit() {
        // 1 m3/hr over 1 m2 is 1000 l/m2/hr and about 589 gal/ft2/day; 1 m3/day is 1000 l/m2/day.
        QVERIFY(qAbs(FluxOf(1, 1, 13, 1) - 1000) < 1);
        // Flow unit 14 with flux unit 2 is the daily form of the same ratio.
        QVERIFY(qAbs(FluxOf(1, 1, 14, 2) - 1000) < 1);
        QVERIFY(qAbs(FluxOf(1, 1, 13, 0) - 589.0) < 1);
        // Flow unit 12 with flux unit 3 gives the plain ratio, with no conversion.
        QCOMPARE(FluxOf(1, 1, 12, 3), 1.0);
        // 100 gpm over 10 000 ft2 (929.03 m2) is 14.4 gal/ft2/day.
        QVERIFY(qAbs(FluxOf(100, 929.03, 4, 0) - 14.4) < 0.05);
    }

    void wizardElementCounts() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ProjectBoxes b;
        for (int i : {100, 200, 300, 400, 101, 201, 301, 401, 102, 202, 302, 402, 103, 203, 303, 403})
            b.field(i) = "0";
        // Only bank 1's list is chosen (list 1); bank 2's boxes stay at 0.
        b.cboElements = {0, 1, 0, 0};
        b.field(401) = "10";
        b.field(501) = "6";
        FormProjectRecord f = withBanks(2);
        // Bank 1 is 10 vessels × 6 = 60 elements of list 1, 60 × 40 = 2400. The system count and
        // vessel boxes follow bank 1, and bank 2's count in the record comes out 0 from its zero
        // boxes.
        WizardElementCounts(p, b, f);
        QCOMPARE(b.field(101), QString("60"));
        QCOMPARE(b.field(100), QString("60"));
        QCOMPARE(b.field(201), GeneralNumber(2400));
        QCOMPARE(b.field(400), QString("10"));
        QCOMPARE(f.AreaBank, 2400.0);
        QCOMPARE(f.NumElementsBank_2, qint16(0));
    }

    void storeCreatesReadsAndUpdates() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ApplyUnitPreset(p, UnitPreset::CMD);
        ProjectBoxes b = twoBanks(true);
        b.txtNewProject = "O'Brien's plant";
        b.txtDescription = "first";
        b.txtNumTrains = "3";
        b.txtTrainNumber = "2";
        FormProjectRecord f = withBanks(2);
        GetFormData(p, b, f);
        // Three trains starting at number 2 are written as 2, 3 and 4, and the record is left on
        // the last one.
        QVERIFY(InsertProjectTrains(p, f));
        QCOMPARE(f.TrainNumber, qint16(4));
        Database db = Database::open(p.ProjectDatabasePath);
        const DbRows rows =
            db.select("SELECT TrainNumber, NumTrains, Systemdata, refph FROM ProjectInfo WHERE "
                      "ProjectID = ? ORDER BY TrainNumber",
                      {"O'Brien's plant"});
        QCOMPARE(rows.count(), 3);
        QCOMPARE(rows.at(0).toInt16("TrainNumber"), qint16(2));
        QCOMPARE(rows.at(2).toInt16("TrainNumber"), qint16(4));
        // The system-data flag is stored as -1 for true.
        QCOMPARE(rows.at(1).value("Systemdata").toInt(), -1);

        // A train that exists refuses the whole creation.
        FormProjectRecord again = f;
        again.ProjectID = "o'brien's PLANT"; // IDs compare without regard to case
        again.TrainNumber = 4;
        again.NumTrains = 2;
        env.prompts.onMessage("already exists", Buttons::OK, "Hevrin", Answer::OK);
        // This asks for trains 4 and 5. Train 4 exists, so nothing is written and the row count
        // stays at 3.
        QVERIFY(!InsertProjectTrains(p, again));
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ProjectInfo").toInt(), 3);
        // Trains numbered past the largest refuse it too, naming the range.
        FormProjectRecord far = f;
        far.ProjectID = "Far";
        far.TrainNumber = 32766;
        far.NumTrains = 2;
        // Trains 32766 and 32767 both fit a 16-bit number. Starting from 32767, the second train
        // would be 32768, so the whole creation is refused and the message names that number.
        QVERIFY(InsertProjectTrains(p, far));
        far.ProjectID = "Farther";
        far.TrainNumber = 32767;
        env.prompts.onMessage("holds \"32768\", which is not a whole number from 1 to 32767.", Buttons::OK,
                              "Hevrin", Answer::OK);
        QVERIFY(!InsertProjectTrains(p, far));
        QCOMPARE(env.prompts.verify(), QString());
        // The count is the first project's 3 rows plus the 2 rows of "Far".
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ProjectInfo").toInt(), 5);
        // The creating insert writes the description's columns in its order.
        QCOMPARE(ProjectInfoColumns(), schema::ProjectCreationColumns());

        FormProjectRecord read;
        read.Description = "kept";
        read.TrainsSame = true;
        // Reading fills the record from the stored row. The description replaces "kept",
        // TrainsSame is left true, and units are as the CMD preset stored them (flow 14).
        QVERIFY(ReadProjectTrain(p, "O'Brien's plant", 3, read));
        QCOMPARE(read.TrainNumber, qint16(3));
        QCOMPARE(read.NumTrains, qint16(3));
        QCOMPARE(read.PermFlow_1, 60.0);
        QCOMPARE(read.unitFlow, qint16(14));
        QCOMPARE(read.DateReference, QDateTime(QDate(2026, 1, 15), QTime(10, 30)));
        QCOMPARE(read.Description, QString("first")); // the description is read and saved with the rest
        QVERIFY(read.TrainsSame);

        // An edit rewrites the reference data and leaves the creation-only columns.
        read.FeedTemp = 18;
        read.NumTrains = 9;
        read.Description = "changed";
        read.AvgConc = 1;
        // An edit writes FeedTemp and Description to the keyed train only. NumTrains and AvgConc
        // keep their stored values.
        UpdateProjectRow(p, read);
        const DbRow row = db.select("SELECT * FROM ProjectInfo WHERE ProjectID = ? AND TrainNumber = 3",
                                    {"O'Brien's plant"})
                              .first();
        QCOMPARE(row.toDouble("FeedTemp"), 18.0);
        QCOMPARE(row.toInt16("NumTrains"), qint16(3));
        QCOMPARE(row.toText("Description"), QString("changed"));
        QVERIFY(row.toDouble("AvgConc") != 1);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM ProjectInfo WHERE FeedTemp = 18").toInt(), 1);

        // Updating a train that has no row raises DbError with NoCurrentRecord rather than
        // inserting one.
        read.TrainNumber = 7;
        try {
            UpdateProjectRow(p, read);
            QFAIL("a missing row was updated");
        } catch (const DbError& e) {
            QCOMPARE(e.number(), dberr::NoCurrentRecord);
        }
    }

    void readingNullsAndMissingRows() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertRow(p.ProjectDatabasePath, "ProjectInfo", {{"ProjectID", "Bare"}, {"TrainNumber", 1}});
        FormProjectRecord f;
        f.NumVessels_3 = 9;
        // A row holding only its key reads as defaults: 25 degrees, pH 7, system data on, flow
        // unit 4, vessel counts 0 (the 9 is overwritten) and ZeroDate().
        QVERIFY(ReadProjectTrain(p, "Bare", 1, f));
        QCOMPARE(f.FeedTemp, 25.0);
        QCOMPARE(f.RefpH, 7.0);
        QVERIFY(f.SystemData);
        QCOMPARE(f.unitFlow, qint16(4));
        QCOMPARE(f.NumVessels_3, qint16(0));
        QCOMPARE(f.DateReference, ZeroDate());
        f.ProjectID = "x";
        // The placeholder list text matches no train. The read fails and clears the record, which
        // is left with one bank.
        QVERIFY(!ReadProjectTrain(p, "NO PROJECTS FOUND - CREATE A NEW PROJECT", 1, f));
        QCOMPARE(f.ProjectID, QString());
        QCOMPARE(f.NumBanks, qint16(1));
    }

    void copyToCurrentProject() {
        test::TestEnv env;
        Program& p = env.prog();
        FormProjectRecord f;
        f.ProjectID = "P";
        f.TrainNumber = 2;
        f.NumElementsBank_3 = 300;
        f.DateReference = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7));
        f.PermBackPress_3 = 1.5;
        f.RefpH = 8;
        p.CurrentProject.Description = "untouched";
        // Copying marks the current project loaded and takes the key, counts, date and reference
        // values, but leaves Description as it was.
        CopyToCurrentProject(p, f);
        QVERIFY(p.CurrentProjectLoaded);
        QCOMPARE(p.CurrentProject.ProjectID, QString("P"));
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(2));
        QCOMPARE(p.CurrentProject.NumElementsBank_3, 300);
        QCOMPARE(p.CurrentProject.DateReference, f.DateReference);
        QCOMPARE(p.CurrentProject.PermBackPress_3, 1.5);
        QCOMPARE(p.CurrentProject.Description, QString("untouched"));
    }

    void unitPresetsAndRowCaptions() {
        test::TestEnv env;
        Program& p = env.prog();
        InitUnits(p);
        ApplyUnitPreset(p, UnitPreset::US);
        // Codes are listed in the order pressure, temperature, flow, flux, mass.
        QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                 QList<int>({0, 0, 4, 0, 1}));
        ApplyUnitPreset(p, UnitPreset::CMH);
        QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                 QList<int>({7, 1, 13, 1, 0}));
        ApplyUnitPreset(p, UnitPreset::CMD);
        QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                 QList<int>({8, 1, 14, 2, 0}));
        // RowUnitCaption takes a row, then the flow, pressure and temperature codes, and returns
        // an optional caption: row 22 follows the flow unit, row 19 the pressure unit and row 9
        // the temperature unit.
        QCOMPARE(*RowUnitCaption(22, 14, 8, 1), QString("m3/day"));
        QCOMPARE(*RowUnitCaption(19, 14, 8, 1), QString("Bar"));
        QCOMPARE(*RowUnitCaption(23, 14, 8, 1), QString("uSiemens"));
        QCOMPARE(*RowUnitCaption(9, 14, 8, 1), QString("Deg C"));
        QCOMPARE(*RowUnitCaption(18, 14, 8, 1), QString("% Rec"));
        QCOMPARE(FlowSummary(13), QString("Flow:m3/hr"));
        QCOMPARE(FluxSummary(99), QString("Flux:")); // a bad stored code does not fail the display
    }

    void commaLocale() {
        test::TestEnv env;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        test::prepare(env);
        Program& p = env.prog();
        // 44 is the character code of the comma, taken from the German default set before prepare.
        QCOMPARE(p.DecimalSeparatorCode, qint16(44));
        ProjectBoxes b = oneBank();
        b.txtData[5] = "0,5";
        b.txtData[2] = "25,5";
        FormProjectRecord f = withBanks(1);
        const ValidationResult r = ValidatenewData(p, b, f);
        QVERIFY(r.dataValid);
        QCOMPARE(f.PermBackPress, 0.5);
        // Feed is 75 + 25.5 = 100.5, written back with the locale's comma.
        QCOMPARE(b.txtData[16], FormatValue(100.5));
        QVERIFY(b.txtData[16].contains(','));
        p.FluxUnit = 3;
        b.field(100) = "60";
        b.txtData[14] = "100";
        CalcFlux(p, b, 1, 12);
        // The flux 100 / 2232 is shown to six places with a comma.
        QCOMPARE(b.field(300), QString("0,044803"));
    }

    // Figures the window shows carry the computer's digit grouping; a box still showing one
    // stands for the number at full precision, and the text reads back as what it shows.
    void shownFiguresAreGrouped_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Values of a thousand or more get the locale's grouping and one decimal; a very small
        // value switches to scientific form.
        QTest::newRow("US thousands") << "en_US" << 12345.678 << "12,345.7";
        QTest::newRow("US millions, negative") << "en_US" << -1234567.0 << "-1,234,567.0";
        QTest::newRow("US hundreds") << "en_US" << 999.5 << "999.5";
        QTest::newRow("US scientific") << "en_US" << 1.5e-7 << "1.50E-07";
        QTest::newRow("German thousands") << "de_DE" << 12345.678 << "12.345,7";
        QTest::newRow("C, no grouping") << "C" << 12345.678 << "12345.7";
    }
    void shownFiguresAreGrouped() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(locale));
        QCOMPARE(ValueText(value), text);
        ProjectBoxes b;
        // ShowDataNumber keeps the full value in dataHeld beside the rounded text, so DataBoxValue
        // returns exactly value. Once dataHeld is reset, DataBoxValue reads the shown text
        // instead.
        ShowDataNumber(b, 16, value);
        QCOMPARE(b.txtData[16], text);
        QCOMPARE(DataBoxValue(b, 16), std::optional<double>(value));
        b.dataHeld[16].reset();
        QCOMPARE(DataBoxValue(b, 16), ReadNumberText(text));
        QVERIFY(DataBoxValue(b, 16).has_value());
    }

    // The reference date is read in the computer's own order only, shown back in its short
    // form, and the box's caption names that form.
    void referenceDates_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused
        // A default QDateTime is invalid and marks a row that validation must refuse.
        const QDateTime refused;
        QTest::newRow("UK day first") << "en_GB"
                                      << "01/11/2026 08:00" << QDateTime(QDate(2026, 11, 1), QTime(8, 0));
        QTest::newRow("UK 13th") << "en_GB"
                                 << "13/11/2026" << QDateTime(QDate(2026, 11, 13), QTime(0, 0));
        // en_GB reads the day first, so a 13 in the month place is refused. en_US reads the month
        // first, which is why its 13th month is refused.
        QTest::newRow("UK month first") << "en_GB"
                                        << "11/13/2026" << refused;
        QTest::newRow("US month first") << "en_US"
                                        << "01/11/2026 08:00" << QDateTime(QDate(2026, 1, 11), QTime(8, 0));
        QTest::newRow("US 13th month") << "en_US"
                                       << "13/11/2026" << refused;
        // In the C locale only the ISO form with seconds is read; slashes are refused.
        QTest::newRow("C ISO seconds")
            << "C"
            << "2026-12-07 23:01:24" << QDateTime(QDate(2026, 12, 7), QTime(23, 1, 24));
        QTest::newRow("C slashes") << "C"
                                   << "12/7/2026" << refused;
        QTest::newRow("empty") << "en_GB"
                               << "" << refused;
    }

    void referenceDates() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDateTime, stored);
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(locale));
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        ProjectBoxes b = oneBank();
        b.txtData[0] = typed;
        FormProjectRecord f = withBanks(1);
        // Refused rows expect the date message, which quotes the text as typed.
        if (!stored.isValid())
            env.prompts.onMessage(
                "You need a valid reference date.\r\nReference Date and Time - you entered: " + typed,
                Buttons::OK, "Hevrin", Answer::OK);
        const ValidationResult r = ValidatenewData(p, b, f);
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(r.dataValid, stored.isValid());
        // The caption of row 0 names the short date-time form whatever is typed.
        QCOMPARE(*RowUnitCaption(0, 14, 8, 1), ShortDateTimeHint());
        if (!stored.isValid()) return;
        GetFormData(p, b, f);
        QCOMPARE(f.DateReference, stored);
        ProjectBoxes shown;
        // ShowProjectBoxes writes the date in its short form, and ParseEntryDate reads that text
        // back to the same stored time.
        ShowProjectBoxes(p, f, shown);
        QCOMPARE(shown.txtData[0], ShortDateTimeText(stored));
        QCOMPARE(ParseEntryDate(shown.txtData[0]), stored);
    }
};

// Runs the slots without creating a GUI application. The moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestProjectLogic)
#include "tst_projectlogic.moc"
