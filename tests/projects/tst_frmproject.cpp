/*
 * Drives the project window through its three modes with simulated clicks and keys: create, which
 * is a ten-step wizard, select and edit. It then checks the widgets, the prompts and the rows
 * stored in the ProjectInfo and Data tables. Each test builds a fresh test environment, seeds rows
 * with the insert helpers and opens the window through openWindow, which sets the three mode
 * flags. Every expected prompt is queued with its answer before the action that raises it, and
 * env.prompts.verify() must come back empty afterwards. Windows that delete themselves are
 * destroyed by settle(), so a QPointer turning null proves the window left. runWizardTo,
 * fillElements and fillReference give one fixed set of wizard inputs whose derived figures several
 * tests check.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>
#include <tuple>

#include "core/currentproject.h"
#include "core/datatables.h"
#include "core/loadproject.h"
#include "core/numbers.h"
#include "core/projecttrainkey.h"
#include "core/settings.h"
#include "core/typedinput.h"
#include "platform/database.h"
#include "projects/elementgrid.h"
#include "projects/projectlist.h"
#include "projects/projecttext.h"
#include "projects/ui/dlgunits.h"
#include "projects/ui/frmproject.h"
#include "projects/unitchoice.h"
#include "projects/wizardtexts.h"
#include "projecttestsupport.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/fitcheck.h"

using namespace hv;

namespace {

// Chooses which of the three mode flags openWindow switches on; the value itself is never passed
// to the window.
enum Mode { Select, Edit, Create };

// Writes all three mode flags on the shared Program before building the window, so a mode left set
// by an earlier window in the same test never combines with the new one. The window is shown at
// once. The caller owns it and either deletes it or lets a self-deleting close clear the QPointer
// that holds it.
frmProject* openWindow(Program& p, Mode m) {
    p.ProjectSelectMode = m == Select;
    p.ProjectEditMode = m == Edit;
    p.ProjectCreateMode = m == Create;
    auto* w = new frmProject(p);
    w->show();
    return w;
}

// Delivers pending deferred deletions now, without running an event loop. A window that scheduled
// its own deletion on closing is then gone before the next check, and w.isNull() sees it.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts ProjectInfo rows in the project database, filtered by an optional WHERE text with bound
// parameters; an empty filter counts every row.
int rowCount(Program& p, const QString& where = {}, const QVariantList& params = {}) {
    return test::rowCount(p.ProjectDatabasePath, "ProjectInfo", where, params);
}

QString iniValue(Program& p, const QString& key) {
    return ReadIniValue("Current Project", key, "<none>", p.IniFilePath);
}

// Reference values for a wizard run, by box, in the units of the preset.
void fillReference(frmProject& w, int layout, bool usUnits) {
    // Box numbers index txtData directly, and which boxes are set depends on the layout. Layout 0
    // is one bank, 1 is two banks with system data, 2 is two banks per bank, and 3 is three banks.
    // Box 9 gets 77 in US units and 25 otherwise, the same temperature, since 25 × 9/5 + 32 = 77.
    auto set = [&](int i, const QString& t) { w.txtData[size_t(i)]->setText(t); };
    set(0, "2026-01-15 10:30:00");
    // The hours live in their own box, not in txtData; the create test expects the 12 back as
    // ElapsedTimeRef.
    w.txtElapsedTime->setText("12");
    set(2, "25");
    set(3, "10");
    set(4, "8");
    set(5, "0.5");
    set(6, "1000");
    set(8, "7");
    set(9, usUnits ? "77" : "25");
    // One bank needs only the system boxes: flow 75 in box 1, and nothing from box 10 on.
    if (layout == 0) {
        set(1, "75");
        set(7, "10");
        return;
    }
    set(1, layout == 1 ? "100" : "60");
    set(7, layout == 1 ? "10" : "5");
    set(10, "40");
    set(11, "20");
    set(12, "9");
    set(13, "0");
    set(21, "9.5");
    // Only the three-bank layout has the boxes from 22 on.
    if (layout == 3) {
        set(22, "20");
        set(23, "40");
        set(24, "8.5");
        set(25, "0");
        set(26, "8.8");
    }
}

// Fills the element grid of step 5: 10, 5 and 2 vessels of 6 elements in banks 1 to 3.
void fillElements(frmProject& w, int layout) {
    // One bank uses the system column: element choice 1 in combo 0, with 10 vessels (field 400) of
    // 6 elements (field 500). That makes the 60 elements the create test expects in
    // NumElementsBank.
    if (layout == 0) {
        w.cboElements[0]->setCurrentIndex(1);
        w.txtFields[400]->setText("10");
        w.txtFields[500]->setText("6");
        return;
    }
    // Bank columns start at 1: field 400 + c holds bank c's vessels and 500 + c its elements per
    // vessel. Element choice 1 goes to bank 1 only and 0 to the others, which is why ElementType
    // is 1 in every layout.
    const int banks = layout == 3 ? 3 : 2;
    // Index 0 is unused so that the array is indexed by bank number. Three banks give 60, 30 and
    // 12 elements.
    const char* vessels[4] = {"", "10", "5", "2"};
    for (int c = 1; c <= banks; ++c) {
        w.cboElements[size_t(c)]->setCurrentIndex(c == 1 ? 1 : 0);
        w.txtFields[400 + c]->setText(vessels[c]);
        w.txtFields[500 + c]->setText("6");
    }
}

// Runs the wizard from step 1 up to the step given (10 = the finish).
void runWizardTo(frmProject& w, int lastStep, int layout, UnitPreset units, const QString& id, int trains) {
    // Each pass fills the boxes of the step the wizard stands on and then clicks Next, so the
    // wizard ends on step lastStep. Passing 11 runs through the finish, after which Create shows.
    // Steps 3, 7 and 10 take no input here. Callers verify the prompts afterwards, so these values
    // must pass every step's checks.
    for (int step = 1; step < lastStep; ++step) {
        switch (step) {
        case 1:
            w.txtNewProject->setText(id);
            break;
        case 2:
            // The layout radio buttons are indexed by the layout number.
            w.optBanks[size_t(layout)]->setChecked(true);
            break;
        case 4:
            // Step 4 picks the units with the preset buttons; CMD is used for any preset other
            // than US and CMH.
            if (units == UnitPreset::US)
                w.btnUnitUS->click();
            else if (units == UnitPreset::CMH)
                w.btnUnitCMH->click();
            else
                w.btnUnitCMD->click();
            break;
        case 5:
            fillElements(w, layout);
            break;
        case 6:
            // The temperature text follows the preset, and only US gets the degrees F figure.
            fillReference(w, layout, units == UnitPreset::US);
            break;
        case 8:
            // Step 8 checks chkAllTrains; the create test then expects TrainsSame true on every
            // stored row.
            w.chkAllTrains->setChecked(true);
            break;
        case 9:
            w.txtNumTrains->setText(QString::number(trains));
            break;
        default:
            break;
        }
        w.cmdNext->click();
    }
}

// Two rows alike: numbers to 1e-12 of their size, everything else exactly.
// The first column where the rows differ, the columns named in skip left out.
QString rowDifference(const DbRow& a, const DbRow& b, const QStringList& skip = {}) {
    // Columns are compared by position. A differing count stops the comparison before any column
    // is looked at.
    const QVariantList x = a.values(), y = b.values();
    if (x.size() != y.size()) return "column counts differ";
    for (qsizetype i = 0; i < x.size(); ++i) {
        // Skipped columns are matched against the first row's field names, ignoring case, since
        // the schema mixes cases such as PermFlow and Permflow_3.
        if (skip.contains(a.fieldName(int(i)), Qt::CaseInsensitive)) continue;
        bool xNumber = false, yNumber = false;
        const double u = x[i].toDouble(&xNumber), v = y[i].toDouble(&yNumber);
        // A numeric comparison needs both values to convert and the first not to be held as text.
        // The values may then differ by 1e-12 times the larger of 1 and |v|: at v = 1000 the slack
        // is 1e-9, and near zero it is 1e-12 absolute. Text, Null and other values must be equal
        // as QVariants.
        const bool same = xNumber && yNumber && x[i].typeId() != QMetaType::QString
                              ? qAbs(u - v) <= 1e-12 * qMax(1.0, qAbs(v))
                              : x[i] == y[i];
        // The message names the column index, the first row's value and then the second's; callers
        // pass the new row first and the stored one second.
        if (!same) return QString("column %1: %2, stored %3").arg(i).arg(x[i].toString(), y[i].toString());
    }
    return {};
}

// Sends Escape to a given child box, so the key starts where a user's focus would be.
void pressEscape(QWidget& w) {
    QTest::keyClick(&w, Qt::Key_Escape);
}

} // namespace

// Each private slot is a test run by QtTest. A slot ending in _data supplies the rows for the slot
// of the same name, which reads them with QFETCH, and init runs before every test function.
class TestFrmProject : public QObject {
    Q_OBJECT
private slots:
    // Several tests change the default locale. Resetting it to C before each function keeps their
    // number and date formats from reaching the next one.
    void init() { QLocale::setDefault(QLocale::c()); }

    // Twelve rows pair every layout with every preset. trains = 1 + (l + u) % 3 spreads the counts
    // from 1 to 3; for example, three banks with CMD (l = 3, u = 2) gives 1 + 5 % 3 = 3.
    void wizardCreatesEveryTrain_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("preset");
        QTest::addColumn<int>("trains");
        const char* layouts[4] = {"1 bank", "2 banks system", "2 banks per bank", "3 banks"};
        const char* presets[3] = {"US", "CMH", "CMD"};
        for (int l = 0; l < 4; ++l)
            for (int u = 0; u < 3; ++u)
                QTest::addRow("%s, %s", layouts[l], presets[u]) << l << u << (1 + (l + u) % 3);
    }

    // Runs the whole wizard for one row, creates the project, and then checks every stored train,
    // the current project and the select window's display of it.
    void wizardCreatesEveryTrain() {
        QFETCH(int, layout);
        QFETCH(int, preset);
        QFETCH(int, trains);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        QCOMPARE(w->windowTitle(), QString("CREATE NEW PROJECT"));
        QCOMPARE(w->cbProject->itemText(0), QString("START NEW PROJECT"));
        // The offered ID joins the test clock's date, in the short date form, and its time; under
        // init's C locale this is the form ShortDateText gives.
        QCOMPARE(w->txtNewProject->text(), "New Project." + ShortDateText(QDate(2026, 1, 15)) + " 10:30:00");
        // In create mode the project list is locked on its "START NEW PROJECT" item.
        QVERIFY(!w->cbProject->isEnabled());

        // The row's preset number converts straight to UnitPreset; the names in the data rows
        // assume the order US, CMH, CMD.
        const auto units = UnitPreset(preset);
        // The apostrophe in the ID has to survive every statement that stores or selects by it.
        const QString id = "Plant's " + QString::number(layout);
        // Running to 11 leaves the wizard past its finish, with Create showing and Next hidden.
        runWizardTo(*w, 11, layout, units, id, trains);
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdCreate->isVisible());
        QVERIFY(w->cmdCreate->isEnabled());
        QVERIFY(!w->cmdNext->isVisible());
        QVERIFY(w->DataValid);
        // What the wizard shows of the derived figures, the project window shows alike.
        QStringList shown;
        // The last bank column shown is 0 for one bank, 2 for two banks and 3 for three, matching
        // what fillElements fills.
        const int lastColumn = layout == 0 ? 0 : layout == 3 ? 3 : 2;
        // Collects boxes 18 and 20 with their unit labels, plus the field row from 300 on. The
        // wizard's derived figures can then be compared with what the select window shows for the
        // stored row.
        const auto derived = [&w, lastColumn] {
            QStringList out;
            for (int i : {18, 20})
                out << w->txtData[size_t(i)]->text() << w->lblUnits[i]->text();
            for (int c = 0; c <= lastColumn; ++c)
                out << w->txtFields[300 + c]->text();
            return out;
        };
        shown = derived();
        QCOMPARE(shown.at(1), QString("% Rec"));

        // Both confirmations are queued before the click. The second names multiple projects
        // whenever more than one train is created.
        env.prompts.onMessage("Data Saved OK!", Buttons::OK, "Hevrin", Answer::OK);
        env.prompts.onMessage(trains < 2 ? "Project Created!" : "Multiple Projects Created!", Buttons::OK,
                              "Hevrin", Answer::OK);
        w->cmdCreate->click();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        // A successful create closes and deletes the window.
        QVERIFY(w.isNull());

        Database db = Database::open(p.ProjectDatabasePath);
        const DbRows rows =
            db.select("SELECT * FROM ProjectInfo WHERE ProjectID = ? ORDER BY TrainNumber", {id});
        QCOMPARE(rows.count(), trains);
        const int banks = layout == 0 ? 1 : layout == 3 ? 3 : 2;
        // The flow unit code stored for each preset: 4 for US, 13 for CMH and 14 for CMD. The
        // units tests read the same codes from FlowUnit.
        const int flowUnit = units == UnitPreset::US ? 4 : units == UnitPreset::CMH ? 13 : 14;
        for (int t = 0; t < trains; ++t) {
            const DbRow& r = rows.at(t);
            QCOMPARE(r.toInt16("TrainNumber"), qint16(t + 1));
            QCOMPARE(r.toInt16("NumTrains"), qint16(trains));
            QCOMPARE(r.toInt16("NumBanks"), qint16(banks));
            QCOMPARE(r.toInt16("unitFlow"), qint16(flowUnit));
            // Systemdata is true only for layout 1, two banks with system data. Layout 0 stores it
            // false here.
            QCOMPARE(r.toBool("Systemdata"), layout == 1);
            QVERIFY(r.toBool("TrainsSame"));
            QCOMPARE(r.toDouble("ElapsedTimeRef"), 12.0);
            QCOMPARE(r.toDateTime("DateReference"), QDateTime(QDate(2026, 1, 15), QTime(10, 30)));
            QCOMPARE(r.toInt16("ElementType"), qint16(1)); // bank 1's choice with banks
            QVERIFY(r.toDouble("AreaBank") > 0);
            QVERIFY(r.toDouble("ConcuS") > 1000);
            // PermFlow is 75 for one bank and 100 for both two-bank layouts: box 1 with system
            // data, or 60 + 40 per bank. Three banks give 60 + 40 + 20 = 120.
            QCOMPARE(r.toDouble("PermFlow"), layout == 0 ? 75.0 : layout == 3 ? 120.0 : 100.0);
            if (banks == 3) {
                // Three banks: 60 elements at 40 plus 42 (30 + 12) at 37.2, that is 2400 + 1562.4
                // = 3962.4. Bank 3 has 2 vessels × 6 = 12 elements.
                QVERIFY(qAbs(r.toDouble("AreaBank") - (60 * 40.0 + (30 + 12) * 37.2)) < 1e-6);
                QCOMPARE(r.toInt16("NumElementsBank_3"), qint16(12));
            }
            if (banks == 1) QCOMPARE(r.toInt16("NumElementsBank"), qint16(60));
        }
        // The first created train becomes current, and it is written to the ini file and to the
        // status bar. The program then returns to select mode.
        QCOMPARE(p.CurrentProject.ProjectID, id);
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(1));
        QVERIFY(p.CurrentProjectLoaded);
        QCOMPARE(iniValue(p, "Project"), id);
        QCOMPARE(iniValue(p, "Train"), QString("1"));
        QCOMPARE(iniValue(p, "Database"), p.ProjectDatabasePath);
        QCOMPARE(p.status.text(1), "Project: " + id + " Train: 1");
        QVERIFY(p.ProjectSelectMode && !p.ProjectCreateMode);

        // Reopening in select mode shows the new train, so its derived figures can be compared
        // with the wizard's.
        w = openWindow(p, Select);
        QCOMPARE(w->cbProject->currentText(), id + " Train:1");
        QCOMPARE(derived(), shown);
        delete w;
    }

    // Walks the wizard by hand on the two-banks-per-bank layout, checking each step's refusals,
    // the Back button and the derived counts and areas.
    void wizardStepsAndChecks() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        // An ID that is empty, too long, has blanks around it or holds what an export cannot
        // carry is reported, and the wizard stays on its step.
        const QString length = "The new ProjectDiagram ID must have at least one character";
        const QString blank = "begins or ends with a blank";
        const QString carried = "holds a \";\" or a line break";
        // An empty ID and one of 51 characters both give the length message, so IDs of 1 to 50
        // characters pass that check.
        const std::pair<QString, QString> refused[] = {
            {QString(), length}, {QString(51, 'x'), length}, {"Plant B ", blank}, {" Lead", blank},
            {"A;B", carried},    {"A\nB", carried},          {"A\r\nB", carried}};
        // Each refused ID leaves the wizard on step 1 with its directions, and keeps the typed
        // text for correcting.
        for (const auto& [id, message] : refused) {
            w->txtNewProject->setText(id);
            env.prompts.onMessage(message, Buttons::OK, "Hevrin", Answer::OK);
            w->cmdNext->click();
            QCOMPARE(env.prompts.verify(), QString());
            QCOMPARE(w->WizardStep, qint16(1));
            QCOMPARE(w->lblDirections->text(), WizardDirections(1));
            QCOMPARE(w->txtNewProject->text(), id);
        }
        w->txtNewProject->setText("Two");
        w->cmdNext->click();
        QCOMPARE(w->WizardStep, qint16(2));
        // At step 2 the Back button is hidden; from step 3 on it shows.
        QVERIFY(w->cmdBack->isHidden());
        w->optBanks[2]->setChecked(true);
        w->cmdNext->click();
        // Layout 2, chosen in step 2, shows at step 3 as chk2Bank checked and locked, with system
        // data unchecked.
        QVERIFY(w->chk2Bank->isChecked());
        QVERIFY(!w->chkSystemData->isChecked());
        QVERIFY(!w->chk2Bank->isEnabled());
        QVERIFY(w->cmdBack->isVisible());
        // Back to the first step keeps the ID typed there; nothing comes before it.
        w->cmdBack->click();
        w->cmdBack->click();
        QCOMPARE(w->WizardStep, qint16(1));
        QCOMPARE(w->lblDirections->text(), WizardDirections(1));
        QCOMPARE(w->txtNewProject->text(), QString("Two"));
        QVERIFY(w->cmdBack->isHidden());
        w->cmdNext->click();
        // The layout chosen earlier survives going back.
        QVERIFY(w->optBanks[2]->isChecked());
        w->cmdNext->click();
        QCOMPARE(w->WizardStep, qint16(3));
        w->cmdNext->click(); // units
        QVERIFY(w->btnUnitCMD->isEnabled());
        w->btnUnitCMD->click();
        // The CMD button relabels the window at once, both the flow caption and the pressure unit.
        QCOMPARE(w->lblUnits[100]->text(), QString("Flow:m3/day"));
        QCOMPARE(w->lblUnits[3]->text(), QString("Bar"));
        w->cmdNext->click(); // element grid
        // With banks, the system element combo is locked and the bank combos are used instead.
        QVERIFY(w->cboElements[1]->isEnabled());
        QVERIFY(!w->cboElements[0]->isEnabled());
        w->cboElements[1]->setCurrentIndex(1);
        w->txtFields[401]->setText("10");
        w->txtFields[501]->setText("6");
        w->txtFields[402]->setText("5");
        w->txtFields[502]->setText("6");
        w->cmdNext->click(); // counts and areas
        // Leaving step 5 derives the counts and areas. Bank 1 has 10 × 6 = 60 elements at 40 each,
        // giving 2400, and bank 2 has 5 × 6 = 30 at 37.2 each, giving 1116. The system totals are
        // 90 elements and 15 vessels.
        QCOMPARE(w->txtFields[101]->text(), QString("60"));
        QCOMPARE(w->txtFields[100]->text(), QString("90"));
        QCOMPARE(w->txtFields[201]->text(), QString("2400"));
        QCOMPARE(w->txtFields[202]->text(), QString("1116"));
        QCOMPARE(w->txtFields[400]->text(), QString("15"));
        // With two banks, bank 2's boxes are open and bank 3's box 22 is not; box 14 is never
        // typed into.
        QVERIFY(w->txtData[13]->isEnabled());
        QVERIFY(!w->txtData[22]->isEnabled());
        QVERIFY(!w->txtData[14]->isEnabled());
        fillReference(*w, 2, false);
        // A feed pressure of 0 must be caught by the checks that Next runs.
        w->txtData[3]->setText("0");
        env.prompts.onMessage("Feed Pressure must > 0", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdNext->click(); // step 7 fails on box 3
        QCOMPARE(env.prompts.verify(), QString());
        // The failed check leaves WizardStep at 7 rather than moving on.
        QCOMPARE(w->WizardStep, qint16(7));
        w->txtData[3]->setText("10");
        w->cmdNext->click(); // the next one moves on without repeating the checks
        QCOMPARE(w->WizardStep, qint16(8));
        w->cmdBack->click(); // back runs step 7's checks again, now passing
        QCOMPARE(w->WizardStep, qint16(7));
        // Once step 7's checks have passed, WizardDone is set and box 14 holds 100.0.
        QVERIFY(w->WizardDone);
        QCOMPARE(w->txtData[14]->text(), QString("100.0"));
        w->cmdNext->click();
        w->cmdNext->click(); // step 9
        // Step 9's hours box is cleared and typed into key by key, so its input filter is
        // exercised as well.
        w->txtElapsedTime->clear();
        QTest::keyClicks(w->txtElapsedTime, "-3"); // the box takes the minus
        QCOMPARE(w->txtElapsedTime->text(), QString("-3"));
        // A negative hours value is questioned rather than refused. Cancel holds the wizard before
        // its finish, leaving Next shown and Create disabled, and OK accepts the value.
        env.prompts.onMessage("Elapsed time is negative?", Buttons::OKCancel, "Hevrin", Answer::Cancel);
        w->cmdNext->click(); // finish stops
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdNext->isVisible());
        QVERIFY(!w->cmdCreate->isEnabled());
        env.prompts.onMessage("Elapsed time is negative?", Buttons::OKCancel, "Hevrin", Answer::OK);
        w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdCreate->isVisible());
        QVERIFY(w->cmdCreate->isEnabled());
        QCOMPARE(w->txtElapsedTime->text(), QString("-3")); // what was accepted stays
        env.prompts.onMessage("Data Saved OK!", Buttons::OK, "Hevrin", Answer::OK);
        env.prompts.onMessage("Project Created!", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w.isNull());
        // The accepted -3 reaches the stored row unchanged.
        QCOMPARE(Database::open(p.ProjectDatabasePath)
                     .scalar("SELECT ElapsedTimeRef FROM ProjectInfo WHERE ProjectID = ?", {"Two"})
                     .toDouble(),
                 -3.0);
        // w is already null here, so this delete does nothing.
        delete w;
    }

    // The layout is fixed once step 3 is passed, and a step-7 value corrected after its
    // check failed reaches the finish.
    void wizardFinishAfterACorrectedStep7() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        // Stops on step 6 of a two-banks-per-bank run in CMH units.
        runWizardTo(*w, 6, 2, UnitPreset::CMH, "Corrected", 1);
        // Once step 3 is passed, no layout radio button can be changed.
        for (QRadioButton* o : w->optBanks)
            QVERIFY(!o->isEnabled());
        fillReference(*w, 2, false);
        // A vessel count that is no whole number is refused naming its box.
        w->txtFields[401]->setText("1.5");
        env.prompts.onMessage(
            "Number of Vessels, B 1 holds \"1.5\", which is not a whole number from 0 to 32767.", Buttons::OK,
            "Hevrin", Answer::OK);
        w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(w->WizardStep, qint16(7));
        w->txtFields[401]->setText("10");
        // Back reruns step 7's checks, now with 10 vessels, before box 1 is zeroed to fail the
        // next check.
        w->cmdBack->click();
        w->txtData[1]->setText("0");
        env.prompts.onMessage("Perm Flow must be > 0", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        w->txtData[1]->setText("60");
        // Three clicks pass steps 8 and 9 and the finish.
        for (int step = 8; step <= 10; ++step)
            w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdCreate->isEnabled());
        env.prompts.onMessage("Data Saved OK!", Buttons::OK, "Hevrin", Answer::OK)
            .onMessage("Project Created!", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        // The row stores the bank flows 60 + 40 = 100 and two banks.
        QCOMPARE(rowCount(p, "ProjectID = 'Corrected' AND PermFlow = 100 AND NumBanks = 2"), 1);
    }

    void createRefusesInvalidOrDuplicateData() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // Train 2 of "Taken" already exists, so creating trains 1 and 2 under that ID collides on
        // train 2.
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "Taken"}, {"TrainNumber", 2}});
        QPointer<frmProject> w = openWindow(p, Create);
        // The wizard itself passes; the collision only shows when Create is clicked.
        runWizardTo(*w, 11, 0, UnitPreset::CMH, "Taken", 2);
        QCOMPARE(env.prompts.verify(), QString());

        // A bad reference date after the finish: refused with the check's message.
        w->txtData[0]->setText("someday");
        env.prompts.onMessage("You need a valid reference date.", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdCreate->isEnabled());
        QCOMPARE(rowCount(p), 1);

        // No elements, or a count that is no whole number: refused naming the box, nothing stored.
        w->txtData[0]->setText("2026-01-15");
        // The count message gives the box label and then the lowest whole number allowed: 0 for
        // vessels, and 1 for the train count and the train number.
        const QString count = "%1 holds \"abc\", which is not a whole number from %2 to 32767.";
        const std::tuple<QLineEdit*, QString, QString> refused[] = {
            {w->txtFields[100], "0", "Number of Elements must be > 0"},
            {w->txtFields[400], "abc", count.arg("Number of Vessels, Sys").arg(0)},
            {w->txtNumTrains, "abc", count.arg("Number of Trains").arg(1)},
            {w->txtTrainNumber, "abc", count.arg("Train Number").arg(1)}};
        // Each bad value is put in and refused at Create with no row added. The kept text is then
        // restored, so the next case meets only its own bad value.
        for (const auto& [box, text, message] : refused) {
            const QString kept = box->text();
            box->setText(text);
            env.prompts.onMessage(message, Buttons::OK, "Hevrin", Answer::OK);
            w->cmdCreate->click();
            QCOMPARE(env.prompts.verify(), QString());
            QCOMPARE(rowCount(p), 1);
            box->setText(kept);
        }
        // Box 100 is set back to 60, the element count of the one-bank run.
        w->txtFields[100]->setText("60");

        // The ID, edited after its step, is checked again.
        w->txtNewProject->setText("Taken ");
        env.prompts.onMessage("begins or ends with a blank", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(rowCount(p), 1);
        w->txtNewProject->setText("Taken");

        // Trains 1 and 2 of "Taken": train 2 exists, so neither is stored.
        env.prompts.onMessage("Project Taken Train: 2 already exists.", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(rowCount(p), 1);
        QVERIFY(!w.isNull());

        // Starting at train 3 creates trains 3 and 4, which do not collide. Three rows of "Taken"
        // then exist, and train 3, the first created, becomes current.
        w->txtTrainNumber->setText("3");
        env.prompts.onMessage("Data Saved OK!", Buttons::OK, "Hevrin", Answer::OK);
        env.prompts.onMessage("Multiple Projects Created!", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(rowCount(p, "ProjectID = 'Taken'"), 3);
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(3));
    }

    // A bad reference date is said once at each step that meets it, naming the box and
    // what it holds; the wizard goes no further with it and nothing is stored.
    void badReferenceDateIsSaidOnce() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        runWizardTo(*w, 6, 0, UnitPreset::CMH, "Dated", 1);
        fillReference(*w, 0, false);
        // The window must be active so that focus changes are real and leaving the date box fires
        // its check.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtData[0]->setFocus();
        w->txtData[0]->clear();
        QTest::keyClicks(w->txtData[0], "someday");
        const QString named = "Reference Date and Time - you entered: someday";
        // Leaving the box asks Retry or Cancel. Cancel lets focus move on with the bad text kept.
        env.prompts.onMessage(named, Buttons::RetryCancel, "Hevrin", Answer::Cancel);
        w->txtData[1]->setFocus();
        QCOMPARE(env.prompts.verify(), QString());

        // Steps 7 to 9 go by without the date being reported again.
        for (int step = 7; step <= 9; ++step)
            w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        env.prompts.onMessage(named, Buttons::OK, "Hevrin", Answer::OK);
        // The finish reports it as a plain OK message, keeps Create disabled and puts focus back
        // in the date box.
        w->cmdNext->click(); // the finish
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(!w->cmdCreate->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w->txtData[0]);

        // A valid date with minutes only lets the finish pass.
        w->txtData[0]->setText("2026-01-15 10:30");
        w->cmdNext->click();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdCreate->isEnabled());
        // Made bad again after the finish, the date is caught by Create, and nothing is stored.
        w->txtData[0]->setText("someday");
        env.prompts.onMessage(named, Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(rowCount(p), 0);
        delete w;
    }

    // "Cancel New Project Creation" at any step stores nothing and, once confirmed, leaves the
    // window without asking again; a fresh window then creates a project as ever.
    void cancelLeavesTheWizard() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // Cancel is tried on steps 2, 6, 7 and 11, one past each listed step, on a three-bank CMD
        // run. From step 7 on, text is also typed into the description.
        for (int step : {1, 5, 6, 10}) {
            QPointer<frmProject> w = openWindow(p, Create);
            runWizardTo(*w, step + 1, 3, UnitPreset::CMD, "Never", 2);
            if (step >= 6) QTest::keyClicks(w->txtDescription, "typed");
            // No keeps the window on its step; the question's default answer is No.
            env.prompts.onMessage("Cancel project creation?", Buttons::YesNoDefaultNo, "Hevrin", Answer::No);
            w->cmdCancel->click();
            settle();
            QVERIFY(!w.isNull() && w->WizardStep > 1);
            // Yes closes and deletes the window without a second question about typed values.
            env.prompts.onMessage("Cancel project creation?", Buttons::YesNoDefaultNo, "Hevrin", Answer::Yes);
            w->cmdCancel->click();
            settle();
            QCOMPARE(env.prompts.verify(), QString());
            QVERIFY2(w.isNull(), qPrintable(QString("step %1").arg(step)));
            QCOMPARE(rowCount(p), 0);
        }
        // A fresh window starts again at step 1, so the cancelled runs left no wizard state
        // behind.
        QPointer<frmProject> w = openWindow(p, Create);
        QCOMPARE(w->WizardStep, qint16(1));
        runWizardTo(*w, 11, 0, UnitPreset::CMH, "After", 1);
        QCOMPARE(env.prompts.verify(), QString());
        env.prompts.onMessage("Data Saved OK!", Buttons::OK, "Hevrin", Answer::OK)
            .onMessage("Project Created!", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdCreate->click();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w.isNull());
        // The one-bank CMH run stores flow code 13 and PermFlow 75, and it is the only row.
        QCOMPARE(rowCount(p, "ProjectID = 'After' AND NumBanks = 1 AND PermFlow = 75 AND unitFlow = 13"), 1);
        QCOMPARE(rowCount(p), 1);
    }

    // The offered ID carries the date in the computer's own short form.
    void offeredProjectIdInTheComputersForm_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("hours");
        // Each row names a locale and the ID and default hours the window must offer under it. The
        // test clock's day and month come out day first in all three forms, and German separates
        // them with dots instead of slashes.
        const QString id = "New Project.10/12/2026 08:05:09";
        QTest::newRow("UK") << "en_GB" << id << "1.0";
        QTest::newRow("German") << "de_DE" << QString(id).replace('/', '.') << "1,0";
        QTest::newRow("French") << "fr_FR" << id << "1,0";
    }

    void offeredProjectIdInTheComputersForm() {
        QFETCH(QString, locale);
        QFETCH(QString, id);
        QFETCH(QString, hours);
        // The default locale is set before the environment and the window are built, so the window
        // formats with it.
        QLocale::setDefault(QLocale(locale));
        test::TestEnv env;
        test::prepare(env);
        env.system.clock = QDateTime(QDate(2026, 12, 10), QTime(8, 5, 9));
        QPointer<frmProject> w = openWindow(env.prog(), Create);
        QCOMPARE(w->txtNewProject->text(), id);
        // The default hours show one decimal with the locale's decimal mark.
        QCOMPARE(w->txtElapsedTime->text(), hours); // the default hours too
        delete w;
    }

    // Closing the wizard over typed values asks first, by the close box and by "Cancel"
    // alike; No keeps them. With nothing typed it closes at once.
    void closingTheWizardOverTypedValues_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("typed");
        // Six rows: the close box, Cancel and Escape, each with and without typed values.
        const char* ways[3] = {"close box", "Cancel", "Escape"};
        for (int how = 0; how < 3; ++how)
            for (bool typed : {true, false})
                QTest::addRow("%s, %s", ways[how], typed ? "typed" : "nothing typed") << how << typed;
    }

    void closingTheWizardOverTypedValues() {
        QFETCH(int, how);
        QFETCH(bool, typed);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        runWizardTo(*w, 6, 0, UnitPreset::CMH, "Typed", 1);
        QCOMPARE(w->WizardStep, qint16(6));
        // Values are typed key by key into four step-6 boxes, the way a user enters them.
        if (typed) {
            QTest::keyClicks(w->txtData[0], "2026-01-15 10:30");
            QTest::keyClicks(w->txtData[2], "25");
            QTest::keyClicks(w->txtData[3], "10");
            QTest::keyClicks(w->txtData[4], "8");
        }
        // All three ways must lead to the same question and the same outcome.
        const auto closeIt = [&] {
            if (how == 0)
                w->close();
            else if (how == 1)
                w->cmdClose->click();
            else
                pressEscape(*w->txtData[3]);
        };
        if (typed) {
            const QString question = "The values you typed have not been saved. Close and lose them?";
            // No keeps the window open on step 6 with the typed values, and Yes is then queued for
            // the second attempt.
            env.prompts.onMessage(question, Buttons::YesNoDefaultNo, "Hevrin", Answer::No);
            closeIt();
            settle();
            QCOMPARE(env.prompts.verify(), QString());
            QVERIFY(!w.isNull() && w->isVisible());
            QCOMPARE(w->txtData[3]->text(), QString("10"));
            QCOMPARE(w->WizardStep, qint16(6));
            env.prompts.onMessage(question, Buttons::YesNoDefaultNo, "Hevrin", Answer::Yes);
        }
        // Without typed values this closes at once with no prompt; with them, it closes after the
        // queued Yes.
        closeIt();
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w.isNull());
        QCOMPARE(rowCount(p), 0);
    }

    void selectModeMakesATrainCurrent() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // P1 is one bank; P2 is three banks stored per bank (Systemdata 0) as train 2.
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "P1"}});
        test::insertProjectInfo(p.ProjectDatabasePath, 3,
                                {{"ProjectID", "P2"}, {"TrainNumber", 2}, {"Systemdata", 0}});
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Select);
        QCOMPARE(w->windowTitle(), QString("SELECT PROJECT"));
        QCOMPARE(w->cbProject->currentText(), QString("P1 Train:1"));
        // The one-bank display hides the bank boxes, box 1 is read-only in select mode, and box
        // 1's label says System.
        QVERIFY(w->txtData[10]->isHidden());
        QVERIFY(w->txtFields[301]->isHidden());
        QVERIFY(!w->txtData[1]->isEnabled());
        QVERIFY(w->optBanks[0]->isChecked());
        QCOMPARE(w->lblFields[1]->text(), QString("Reference Permeate Flow System"));
        QCOMPARE(w->lblUnits[100]->text(), QString("Flow:m3/hr"));
        QCOMPARE(p.FlowUnit, qint16(13));
        // Opening in select mode shows the current project without writing the ini file.
        QCOMPARE(iniValue(p, "Project"), QString("<none>")); // showing is not selecting

        // While data collection is open nothing is selected.
        w->cbProject->setCurrentIndex(1);
        // With data collection open, GO still shows the chosen train but does not make it current.
        p.DataEntryOpen = true;
        env.prompts.onMessage("Please close the data collection form first.", Buttons::OK, "Hevrin",
                              Answer::OK);
        w->cmdGo->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(p.CurrentProject.ProjectID, QString("P1"));
        QCOMPARE(iniValue(p, "Project"), QString("<none>"));
        QVERIFY(w->optBanks[3]->isChecked()); // the display was made

        p.DataEntryOpen = false;
        w->cmdGo->click();
        QCOMPARE(p.CurrentProject.ProjectID, QString("P2"));
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(2));
        QCOMPARE(p.CurrentProject.NumBanks, qint16(3));
        QCOMPARE(iniValue(p, "Project"), QString("P2"));
        QCOMPARE(iniValue(p, "Train"), QString("2"));
        QCOMPARE(iniValue(p, "Database"), p.ProjectDatabasePath);
        QCOMPARE(p.status.text(1), QString("Project: P2 Train: 2"));
        // A successful GO hides the window instead of deleting it, so the later checks can still
        // reach it.
        QVERIFY(w->isHidden());
        QVERIFY(!w.isNull());
        // Three banks per bank shows boxes 21 to 26 and bank 3's flux field, and box 1 is labelled
        // for bank 1.
        for (int i = 21; i <= 26; ++i)
            QVERIFY(!w->txtData[size_t(i)]->isHidden());
        QVERIFY(!w->txtFields[303]->isHidden());
        QCOMPARE(w->lblFields[1]->text(), QString("Reference Permeate Flow Bank 1"));

        // A one-bank train after the three-bank one hides the bank controls again.
        w->cbProject->setCurrentIndex(0);
        w->cmdGo->click();
        QVERIFY(w->txtData[22]->isHidden());
        QVERIFY(w->txtFields[303]->isHidden());
        QCOMPARE(w->lblFields[5]->text(), QString("Ref Permeate BackPressure  (System / Bank 1)"));
        delete w;
        // Selecting writes no rows.
        QCOMPARE(rowCount(p), 2);
    }

    // While data entry or the spreadsheet import is open no path of the window makes another
    // train current, and a creation stores nothing.
    void collectionWindowKeepsTheCurrentProject_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("path");
        // Ten rows pair each blocker with each path: GO in select mode, GO in edit mode, GO then
        // SELECT, a full create, and an edit that is saved.
        for (const char* holder : {"data entry", "import"}) {
            const QStringList paths{"GO select", "GO edit", "SELECT", "Create", "Save"};
            for (const QString& path : paths)
                QTest::addRow("%s, %s", holder, qPrintable(path)) << QString(holder) << path;
        }
    }

    void collectionWindowKeepsTheCurrentProject() {
        QFETCH(QString, holder);
        QFETCH(QString, path);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "P1"}});
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "P2"}, {"TrainNumber", 2}});
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        // Create and GO-select use their own modes; the other three paths need edit mode for
        // SELECT and Save.
        QPointer<frmProject> w = openWindow(p, path == "Create"      ? Create
                                               : path == "GO select" ? Select
                                                                     : Edit);
        const QString refusal = holder == "import" ? "Please close the Import Data window first."
                                                   : "Please close the data collection form first.";
        // Either flag blocks in the same way; only the refusal's text differs.
        if (holder == "import")
            p.ImportWindowOpen = true;
        else
            p.DataEntryOpen = true;
        if (path == "Create") {
            runWizardTo(*w, 11, 0, UnitPreset::CMH, "New", 1);
            env.prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
            w->cmdCreate->click();
            // The create is refused before anything is stored.
            QCOMPARE(rowCount(p, "ProjectID = 'New'"), 0);
        } else if (path == "Save") {
            // The other train, shown all the same, is edited.
            w->cbProject->setCurrentIndex(1);
            env.prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
            w->cmdGo->click();
            env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
            // Edit still opens on the train shown, even though GO refused to make it current.
            w->cmdEdit->click();
            w->txtData[9]->setText("31");
            env.prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
            // Stored into that train; the current one is not recalculated in its place.
            test::insertReading(p.ProjectDatabasePath, 1, {{"ProjectID", "P1"}});
            env.prompts.onMessage("Project P2 Train: 2 is not the current project and was not "
                                  "recalculated.",
                                  Buttons::OK, "Hevrin", Answer::OK);
            w->cmdSave->click();
            // The edit is stored into P2 train 2, while P1 stays current.
            QCOMPARE(rowCount(p, "FeedTemp = 31 AND ProjectID = 'P2' AND TrainNumber = 2"), 1);
            QCOMPARE(test::rowCount(p.ProjectDatabasePath, "Data", "NormalizedPermFlow <> 0"), 0);
        } else {
            w->cbProject->setCurrentIndex(1);
            env.prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
            w->cmdGo->click();
            QCOMPARE(w->txtTrainNumber->text(), QString("2")); // shown all the same
            if (path == "SELECT") {
                env.prompts.onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
                w->cmdSelect->click();
            }
        }
        settle();
        QCOMPARE(env.prompts.verify(), QString());
        // Every path leaves the window open and P1 train 1 current, with nothing written to the
        // ini file.
        QVERIFY(!w.isNull());
        QCOMPARE(p.CurrentProject.ProjectID, QString("P1"));
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(1));
        QCOMPARE(iniValue(p, "Project"), QString("<none>"));
        delete w;
    }

    // The list item carries its project and train: an ID holding "Train:" is itself.
    void projectIdHoldingTrainSelectsItself() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "Lake"}, {"FeedTemp", 20.0}});
        test::insertProjectInfo(p.ProjectDatabasePath, 1,
                                {{"ProjectID", "Lake"}, {"TrainNumber", 2}, {"FeedTemp", 22.0}});
        test::insertProjectInfo(p.ProjectDatabasePath, 1,
                                {{"ProjectID", "Lake Train:2"}, {"FeedTemp", 30.0}});
        p.CurrentProject.ProjectID = "Lake";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Select);
        // The text "Lake Train:2 Train:1" could be read as project "Lake", train 2. The item's
        // data roles must instead give the whole ID and train 1.
        const int item = w->cbProject->findText("Lake Train:2 Train:1");
        QVERIFY(item >= 0);
        QCOMPARE(w->cbProject->itemData(item, ProjectIdRole).toString(), QString("Lake Train:2"));
        QCOMPARE(w->cbProject->itemData(item, TrainNumberRole).toInt(), 1);
        w->cbProject->setCurrentIndex(item);
        w->cmdGo->click();
        QCOMPARE(p.CurrentProject.ProjectID, QString("Lake Train:2"));
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(1));
        // FeedTemp 30 exists only in the intended row; 20 or 22 would mean one of the "Lake"
        // trains was loaded instead.
        QCOMPARE(p.CurrentProject.FeedTemp, 30.0);
        QCOMPARE(iniValue(p, "Project"), QString("Lake Train:2"));
        delete w;

        // Opened again, the list shows that train, and an edit is stored into its row.
        w = openWindow(p, Edit);
        // Edit mode reopens on the same list item, which matches the current project's ID and
        // train.
        QCOMPARE(w->cbProject->currentIndex(), item);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        w->txtData[9]->setText("31");
        env.prompts.onMessage("Updated Project Information!", Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(rowCount(p, "FeedTemp = 31 AND ProjectID = 'Lake Train:2'"), 1);
        // The two "Lake" rows keep their 20 and 22.
        QCOMPARE(rowCount(p, "FeedTemp IN (20, 22)"), 2);
        QCOMPARE(w->cbProject->currentIndex(), item);
        delete w;
    }

    void displayOfATwoBankTrain() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // A two-bank train with DeltaPress 3.25, bank 2's area at 0, and a description over 200
        // characters long.
        test::insertProjectInfo(p.ProjectDatabasePath, 2,
                                {{"ProjectID", "Two"},
                                 {"DeltaPress", 3.25},
                                 {"AreaBank_2", 0},
                                 {"Description", "Brackish RO, 2 banks, " + QString(200, 'x') + " end"}});
        p.CurrentProject.ProjectID = "Two";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Select);
        QVERIFY(w->optBanks[1]->isChecked());
        QVERIFY(w->chk2Bank->isChecked());
        QVERIFY(!w->txtData[21]->isHidden());
        QVERIFY(w->txtData[22]->isHidden());
        QCOMPARE(w->txtData[19]->text(), QString("3.25")); // the stored DP, not a difference
        QCOMPARE(w->txtFields[302]->text(), QString("0")); // no area, no flux
        // The stored description, shown from its start.
        QVERIFY(w->txtDescription->text().startsWith("Brackish RO, 2 banks"));
        // The cursor at 0 shows the start of the long description rather than its end.
        QCOMPARE(w->txtDescription->cursorPosition(), 0);
        QVERIFY(!w->chkAllTrains->isChecked());
        QVERIFY(!w->txtFields[300]->isHidden());
        QVERIFY(!w->cboElements[0]->isEnabled());
        delete w;
    }

    void editModeSavesOrRefuses() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // The apostrophe in "E'1" has to survive every query that selects or updates by that ID.
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "E'1"}});
        test::insertReading(p.ProjectDatabasePath, 1, {{"ProjectID", "E'1"}});
        p.CurrentProject.ProjectID = "E'1";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Edit);
        QCOMPARE(w->windowTitle(), QString("EDIT PROJECT"));
        QVERIFY(w->cmdSelect->isVisible());
        // Save opens only after Edit has been confirmed.
        QVERIFY(!w->cmdSave->isEnabled());

        // Answering No leaves the boxes locked.
        env.prompts.onMessage("Editing an existing project will NOT change", Buttons::YesNo, "Hevrin",
                              Answer::No);
        w->cmdEdit->click();
        QVERIFY(!w->cmdSave->isEnabled());
        QVERIFY(!w->txtData[9]->isEnabled());
        env.prompts.onMessage("Editing an existing project will NOT change", Buttons::YesNo, "Hevrin",
                              Answer::Yes);
        w->cmdEdit->click();
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(w->cmdSave->isEnabled());
        QVERIFY(w->txtData[9]->isEnabled());
        // The layout and element counts stay locked in edit mode, while the vessel count (field
        // 400) stays editable.
        QVERIFY(!w->chk2Bank->isEnabled());
        QVERIFY(!w->txtFields[100]->isEnabled());
        QVERIFY(w->txtFields[400]->isEnabled());

        // A change that fails the checks stores nothing.
        const QString before = Database::open(p.ProjectDatabasePath)
                                   .scalar("SELECT FeedTemp FROM ProjectInfo WHERE ProjectID = ?", {"E'1"})
                                   .toString();
        // pH 2 is outside 3 to 13, so the whole save is refused, including the new temperature in
        // box 9.
        w->txtData[8]->setText("2");
        w->txtData[9]->setText("18");
        env.prompts.onMessage("pH must be >= 3 and <= 13", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(Database::open(p.ProjectDatabasePath)
                     .scalar("SELECT FeedTemp FROM ProjectInfo WHERE ProjectID = ?", {"E'1"})
                     .toString(),
                 before);

        // One that passes: stored, shown again, current, and the recalculation declined.
        w->txtData[8]->setText("7.5");
        // With a valid pH the same two changes are stored, and No declines the recalculation.
        env.prompts.onMessage("Updated Project Information!", Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(p.status.text(1), QString()); // no recalculation reported
        Database db = Database::open(p.ProjectDatabasePath);
        const DbRow row = db.select("SELECT * FROM ProjectInfo WHERE ProjectID = ?", {"E'1"}).first();
        QCOMPARE(row.toDouble("FeedTemp"), 18.0);
        QCOMPARE(row.toDouble("refph"), 7.5);
        QCOMPARE(row.toInt16("TrainNumber"), qint16(1));
        QCOMPARE(p.CurrentProject.FeedTemp, 18.0);
        // The stored train is shown again, with one decimal and the boxes locked.
        QCOMPARE(w->txtData[9]->text(), QString("18.0"));
        QVERIFY(!w->txtData[9]->isEnabled());
        QVERIFY(w->cmdClose->isEnabled());
        // Saving an edit does not write the ini file.
        QCOMPARE(iniValue(p, "Project"), QString("<none>"));

        // Another change, and the recalculation accepted.
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        w->txtData[6]->setText("1200");
        // Yes recalculates the train's single reading, and the status bar reports 1 of 1.
        env.prompts.onMessage("Recalculate the Current Project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(p.status.text(1), QString("E'1: Updated 1 records out of a total 1"));
        QCOMPARE(rowCount(p, "FeeduS = 1200"), 1);
        // The window can always be left.
        QVERIFY(w->cmdClose->isEnabled());
        w->cmdClose->click();
        settle();
        QVERIFY(w.isNull());
    }

    // A train chosen in the list but not shown with "GO" is not the one the edit belongs to.
    void editIsStoredIntoTheShownTrain() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "P"}, {"FeedTemp", 20.0}});
        test::insertProjectInfo(p.ProjectDatabasePath, 1,
                                {{"ProjectID", "P"}, {"TrainNumber", 2}, {"FeedTemp", 22.0}});
        p.CurrentProject.ProjectID = "P";
        p.CurrentProject.TrainNumber = 1;
        Database db = Database::open(p.ProjectDatabasePath);
        // Train 2's full row is kept so the test can later show that the save changed none of its
        // columns.
        const QVariantList train2 =
            db.select("SELECT * FROM ProjectInfo WHERE TrainNumber = 2").first().values();
        QPointer<frmProject> w = openWindow(p, Edit);
        QCOMPARE(w->cbProject->currentText(), QString("P Train:1"));
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        w->txtData[9]->setText("30");
        w->txtDescription->setText("New membranes in 2026");
        // Changing the list without GO does not change which train the open edit belongs to.
        w->cbProject->setCurrentIndex(1);
        env.prompts.onMessage("Updated Project Information!", Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(db.scalar("SELECT FeedTemp FROM ProjectInfo WHERE TrainNumber = 1").toDouble(), 30.0);
        QCOMPARE(db.scalar("SELECT Description FROM ProjectInfo WHERE TrainNumber = 1").toString(),
                 QString("New membranes in 2026"));
        QCOMPARE(db.select("SELECT * FROM ProjectInfo WHERE TrainNumber = 2").first().values(), train2);
        // The saved train is shown again and is the one made current.
        QCOMPARE(w->cbProject->currentText(), QString("P Train:1"));
        QCOMPARE(p.CurrentProject.TrainNumber, qint16(1));
        QCOMPARE(p.CurrentProject.FeedTemp, 30.0);
        delete w;
    }

    // A change of units keeps what the values mean: the reference boxes are converted at once,
    // and saving converts the train's stored readings after a question naming how many.
    void unitChangeConvertsReferenceAndReadings_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<bool>("convert");
        // Rows cover CMD and US with the conversion accepted, and CMD with the conversion question
        // declined.
        QTest::newRow("CMD") << int(UnitPreset::CMD) << true;
        QTest::newRow("US") << int(UnitPreset::US) << true;
        QTest::newRow("CMD declined") << int(UnitPreset::CMD) << false;
    }

    void unitChangeConvertsReferenceAndReadings() {
        QFETCH(int, preset);
        QFETCH(bool, convert);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // m3/hr, deg C, bar, l/m2/hr
        test::insertProjectInfo(p.ProjectDatabasePath, 1);
        // The first reading carries calculated columns; NormalizedDP is Null and must stay Null.
        const QVariantMap calculated = {{"NormalizedPermFlow", 59.0},
                                        {"NetTMP", 9.0},
                                        {"ActualFlux", 20.0},
                                        {"SpecFlux", 2.0},
                                        {"NormalizedDP", QVariant()}};
        test::insertReading(p.ProjectDatabasePath, 1, calculated);
        // A second train-1 reading is added, and one of train 2, which must not be converted.
        test::insertReading(p.ProjectDatabasePath, 1, {{"TheDate", "2020-01-03 00:00:00"}});
        test::insertReading(p.ProjectDatabasePath, 1, {{"TrainNumber", 2}}); // another train's
        Database db = Database::open(p.ProjectDatabasePath);
        const DbRow ref = db.select("SELECT * FROM ProjectInfo").first();
        const DbRow before = db.select("SELECT * FROM Data ORDER BY ID").first();
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        const bool us = UnitPreset(preset) == UnitPreset::US;
        (us ? w->btnUnitUS : w->btnUnitCMD)->click();
        // These are the target codes. The stored row converts from 13 for flow, 8 for pressure,
        // and 1 for temperature and flux.
        const int flow = us ? 4 : 14, press = us ? 0 : 8, temp = us ? 0 : 1, flux = us ? 0 : 2;
        // Converted values may differ by 0.1% of their size, with 1 as the least size.
        const auto near = [](double a, double b) { return qAbs(a - b) <= 1e-3 * qMax(1.0, qAbs(b)); };
        // The unit button converts box 1 at once, before any save.
        QVERIFY(near(ReadNumberText(w->txtData[1]->text()).value(),
                     ConvertFlow(ref.toDouble("PermFlow"), 13, flow)));
        // 20 degrees C shows as 68 in US units, since 20 × 9/5 + 32 = 68.
        QVERIFY(near(ReadNumberText(w->txtData[9]->text()).value(), us ? 68.0 : 20.0));

        // The question counts the two train-1 readings; train 2's reading is not among them.
        env.prompts.onMessage("2 stored readings will be converted", Buttons::YesNo, "Hevrin",
                              convert ? Answer::Yes : Answer::No);
        if (convert)
            env.prompts.onMessage("Updated Project Information!\r\n\r\n2 stored readings were converted",
                                  Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        const DbRow refAfter = db.select("SELECT * FROM ProjectInfo").first();
        const DbRow after = db.select("SELECT * FROM Data ORDER BY ID").first();
        // Train 2's reading is untouched whatever the answer.
        QCOMPARE(db.scalar("SELECT PermFlow FROM Data WHERE TrainNumber = 2").toDouble(),
                 before.toDouble("PermFlow"));
        // When declined, neither the reference nor the readings change, the unit codes included.
        if (!convert) {
            QCOMPARE(refAfter.values(), ref.values());
            QCOMPARE(after.values(), before.values());
            delete w;
            return;
        }
        QCOMPARE(refAfter.toInt16("unitFlow"), qint16(flow));
        QVERIFY(near(refAfter.toDouble("PermFlow"), ConvertFlow(ref.toDouble("PermFlow"), 13, flow)));
        QVERIFY(
            near(refAfter.toDouble("FeedPressure"), ConvertPressure(ref.toDouble("FeedPressure"), 8, press)));
        QVERIFY(near(refAfter.toDouble("FeedTemp"), ConvertTemperature(20, 1, temp)));
        QVERIFY(near(after.toDouble("PermFlow"), ConvertFlow(before.toDouble("PermFlow"), 13, flow)));
        QVERIFY(near(after.toDouble("NormalizedPermFlow"), ConvertFlow(59, 13, flow)));
        QVERIFY(
            near(after.toDouble("ConcPressure"), ConvertPressure(before.toDouble("ConcPressure"), 8, press)));
        QVERIFY(near(after.toDouble("NetTMP"), ConvertPressure(9, 8, press)));
        QVERIFY(near(after.toDouble("Temperature"), ConvertTemperature(20, 1, temp)));
        QVERIFY(near(after.toDouble("ActualFlux"), ConvertFlux(20, 1, flux)));
        // SpecFlux is flux per pressure, so it scales by the flux factor over the pressure factor:
        // 2 × flux(1) / pressure(1).
        QVERIFY(near(after.toDouble("SpecFlux"), 2 * ConvertFlux(1, 1, flux) / ConvertPressure(1, 8, press)));
        QVERIFY(after.isNull("NormalizedDP"));
        // Conductivity takes no unit conversion here and is kept as it was.
        QCOMPARE(after.toDouble("FeeduS"), before.toDouble("FeeduS"));
        // Both train-1 readings carry the converted temperature.
        QCOMPARE(db.scalar("SELECT count(*) FROM Data WHERE TrainNumber = 1 AND Temperature = ?",
                           {after.toDouble("Temperature")})
                     .toInt(),
                 2);
        delete w;
    }

    // A save that changes nothing, and a change of units undone before saving, leave the
    // reference as stored, in every bank layout: an optional column stored Null stays Null, a
    // required one is written with the value shown, so that the record loads again.
    void unchangedSaveKeepsTheReference_data() {
        // banks and systemData shape the seeded row, nulls names the columns stored Null, and
        // unitsThereAndBack clicks US and then CMH before saving.
        QTest::addColumn<int>("banks");
        QTest::addColumn<bool>("systemData");
        QTest::addColumn<bool>("unitsThereAndBack");
        QTest::addColumn<QStringList>("nulls"); // stored Null
        QTest::newRow("1 bank") << 1 << true << false << QStringList();
        QTest::newRow("1 bank, Systemdata 0") << 1 << false << false << QStringList();
        QTest::newRow("2 banks, system") << 2 << true << false << QStringList();
        QTest::newRow("2 banks, per bank") << 2 << false << false << QStringList();
        QTest::newRow("3 banks, system") << 3 << true << false << QStringList();
        QTest::newRow("3 banks, per bank") << 3 << false << false << QStringList();
        QTest::newRow("1 bank, US units and back") << 1 << true << true << QStringList();
        QTest::newRow("3 banks, US units and back") << 3 << true << true << QStringList();
        // Optional columns stored Null must stay Null through a save.
        const QStringList nulls = {"refph", "ElementsPerVessel", "numVessels", "ElapsedTimeRef",
                                   "DeltaPress_1"};
        // A column of a layout the row does not use may be Null too: bank 3's area with one bank,
        // or bank 3's flow with two.
        QTest::newRow("1 bank, Nulls") << 1 << true << false << nulls + QStringList{"AreaBank_3"};
        QTest::newRow("2 banks per bank, Nulls") << 2 << false << false << nulls + QStringList{"Permflow_3"};
        QTest::newRow("3 banks, Nulls") << 3 << true << false << nulls;
        // Required columns the user cannot type here: derived, creation-only or another layout's.
        const QStringList derived = {"CapacityM3D",     "DeltaPress",  "DeltaPress_1", "DeltaPress_2",
                                     "OverallRecovery", "ConcuS",      "FeedFlow",     "NumTrains",
                                     "uStoPPM",         "uStoPI_Feed", "uStoPI_Perm"};
        QTest::newRow("1 bank, required Nulls")
            << 1 << true << false << derived + QStringList{"ConcPressure_1",  "PermFlow_1",    "PermuS_1",
                                                           "PermBackPress_1", "ElementType_1", "AreaBank_2"};
        QTest::newRow("3 banks, required Nulls") << 3 << true << false << derived;
    }

    void unchangedSaveKeepsTheReference() {
        QFETCH(int, banks);
        QFETCH(bool, systemData);
        QFETCH(bool, unitsThereAndBack);
        QFETCH(QStringList, nulls);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        p.ElementList[2].SE = 37.2; // the element the stored areas were made of
        // The units of "CMH Metric", so that its button gives them back.
        QVariantMap values = {{"Systemdata", systemData ? -1 : 0}, {"unitPress", 7}, {"FeedTemp", 21.37}};
        // required collects the Null columns that the schema refuses to leave Null. Only those get
        // written on save, so rowDifference skips them.
        QStringList required;
        for (const QString& column : nulls) {
            values[column] = QVariant();
            if (schema::Find(schema::ProjectInfo, column)->null == schema::NullRule::Refused)
                required << column;
        }
        test::insertProjectInfo(p.ProjectDatabasePath, banks, values);
        test::insertReading(p.ProjectDatabasePath, banks);
        Database db = Database::open(p.ProjectDatabasePath);
        const DbRow ref = db.select("SELECT * FROM ProjectInfo").first();
        const DbRow reading = db.select("SELECT * FROM Data").first();
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        if (unitsThereAndBack) {
            w->btnUnitUS->click();
            w->btnUnitCMH->click();
        }
        env.prompts.onMessage("Updated Project Information!", Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        const DbRow after = db.select("SELECT * FROM ProjectInfo").first();
        QCOMPARE(rowDifference(after, ref, required), QString());
        for (const QString& column : nulls)
            QVERIFY2(after.isNull(column) != required.contains(column), qPrintable(column));
        QVERIFY(ReadProjectRecord(db, "P1", 1).has_value()); // no "Invalid use of Null"
        // The readings are not converted when the units come back to those stored.
        QCOMPARE(db.select("SELECT * FROM Data").first().values(), reading.values());
        delete w;
    }

    // A value typed over a Null is stored, even where it equals what the box showed for the
    // Null, and a required one ends the start's "Invalid use of Null": the repair the start
    // advises works.
    void typingOverANullStoresIt_data() {
        QTest::addColumn<int>("banks");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        // clang-format off
        QTest::newRow("back pressure") << 1 << "PermBackPress" << "txtData_5" << "0" << 0.0;
        QTest::newRow("hours") << 1 << "ElapsedTimeRef" << "txtElapsedTime" << "0" << 0.0;
        QTest::newRow("bank 2 back pressure") << 2 << "PermBackPress_2" << "txtData_13" << "0" << 0.0;
        QTest::newRow("pH, the value shown") << 1 << "refph" << "txtData_8" << "7" << 7.0;
        QTest::newRow("vessels, the value shown") << 2 << "numVessels_1" << "txtFields_401" << "0" << 0.0;
        QTest::newRow("bank 3 flow, the value shown") << 3 << "Permflow_3" << "txtData_22" << "0" << 0.0;
        QTest::newRow("one bank: bank-1 flow, the system's") << 1 << "PermFlow_1" << "txtData_1" << "60" << 60.0;
        // Here 12 is typed but 1.5 is expected in DeltaPress_1; the row checks that stored figure,
        // not the text.
        QTest::newRow("one bank: bank-1 DP, the system's") << 1 << "DeltaPress_1" << "txtData_3" << "12" << 1.5;
        // clang-format on
    }

    void typingOverANullStoresIt() {
        QFETCH(int, banks);
        QFETCH(QString, column);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(double, stored);
        // Whether the column is required decides whether loading fails before the edit.
        const bool required = schema::Find(schema::ProjectInfo, column)->null == schema::NullRule::Refused;
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, banks, {{column, QVariant()}});
        p.DbVersionMajor = 1;
        p.DbVersionMinor = 3;
        p.DbVersionRevision = 38;
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        // A required Null makes loading fail with the error message, followed by a message naming
        // the edit task as the repair, and leaves the project unloaded.
        if (required) {
            env.prompts.onMessage("94 - Invalid use of Null", Buttons::OK, "Hevrin", Answer::OK);
            LoadMyProject(p);
            QCOMPARE(env.prompts.verify(), QString());
            QVERIFY(env.prompts.shown().last().contains(
                "<Edit Current Project Information> task under the Projects menu"));
            QVERIFY(!p.CurrentProjectLoaded);
        }
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        auto* e = w->findChild<QLineEdit*>(box);
        QVERIFY(e);
        // Clearing and typing key by key must count as a change, even where the text equals what
        // the box showed for the Null.
        e->clear();
        QTest::keyClicks(e, text);
        env.prompts.onMessage("Updated Project Information!", Buttons::YesNo, "Hevrin", Answer::No);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        delete w;
        Database db = Database::open(p.ProjectDatabasePath);
        const QVariant v = db.scalar("SELECT " + column + " FROM ProjectInfo");
        QVERIFY(!v.isNull());
        QCOMPARE(v.toDouble(), stored);
        // After the save, loading again raises no message and succeeds.
        p.CurrentProjectLoaded = false;
        const int shown = int(env.prompts.shown().size());
        LoadMyProject(p);
        QCOMPARE(int(env.prompts.shown().size()), shown);
        QVERIFY(p.CurrentProjectLoaded);
    }

    // A box's text is stored as the reader reads it, or refused naming the box with nothing of
    // that save stored: a count holding text, a fraction or a number out of range; an emptied
    // count, area or hours box; a number typed key by key with either decimal mark.
    void boxStoredAsReadOrRefused_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("banks");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");      // key by key, else put in the box
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("stored");
        // This message is expected for an emptied count, area or hours box.
        const QString empty = "You must enter data for every field, even if 0. Please try again";
        // count builds the whole-number refusal, with least as the smallest value allowed: 0 for
        // vessels and elements per vessel, 1 for trains.
        const auto count = [](const QString& box, const QString& text, int least = 0) {
            return QString("%1 holds \"%2\", which is not a whole number from %3 to 32767.")
                .arg(box, text)
                .arg(least);
        };
        // Refused rows store nothing, so their column and stored values stay empty and 0 and are
        // never read.
        const auto refused = [](const char* row, int banks, const char* box, const QString& text, bool typed,
                                const QString& message, const char* locale = "C") {
            QTest::newRow(row) << locale << banks << box << text << typed << message << QString() << 0.0;
        };
        // Stored rows always use one bank and typed text, with an empty message.
        const auto stored = [](const char* row, const char* locale, const char* box, const QString& text,
                               const char* column, double value) {
            QTest::newRow(row) << locale << 1 << box << text << true << QString() << column << value;
        };
        const QString v1 = "Number of Vessels, B 1";
        // Text, a grouped number and a percentage are each refused for a count when put into the
        // box whole.
        for (const char* text : {"abc", "1'500", "50%"})
            refused(qPrintable("vessels, " + QString(text)), 3, "txtFields_401", text, false,
                    count(v1, text));
        refused("vessels, other mark", 3, "txtFields_401", "0,5", true, count(v1, "0,5"));
        refused("vessels, fraction", 2, "txtFields_402", "1.500", true,
                count("Number of Vessels, B 2", "1.500"));
        refused("vessels, emptied", 3, "txtFields_401", "", false, empty);
        refused("per vessel, fraction", 1, "txtFields_500", "2.5", true,
                count("Elements per Vessel, Sys", "2.5"));
        refused("per vessel, too many", 2, "txtFields_501", "40000", true,
                count("Elements per Vessel, B 1", "40000"));
        // 32768 is one past the largest count, 32767.
        refused("vessels, one past the largest", 3, "txtFields_401", "32768", true, count(v1, "32768"));
        refused("trains, fraction", 1, "txtNumTrains", "1.5", true, count("Number of Trains", "1.5", 1));
        refused("area, emptied", 3, "txtFields_201", "", false, empty);
        refused("one-bank area, emptied", 1, "txtFields_200", "", false, empty);
        refused("hours, emptied", 1, "txtElapsedTime", "", false, empty);
        // Under English (UK) a comma is a group mark, so "110,5" is not read as a number, while
        // "1,100" below reads as 1100.
        refused("English (UK), comma", 1, "txtData_6", "110,5", true,
                "Reference Feed uSiemens holds \"110,5\", which is not a number.", "en_GB");
        // Under French both a point and a comma are read as the decimal mark.
        stored("French, point", "fr_FR", "txtData_9", "15.5", "FeedTemp", 15.5);
        stored("French, comma", "fr_FR", "txtData_9", "15,5", "FeedTemp", 15.5);
        stored("German, point", "de_DE", "txtData_8", "7.5", "refph", 7.5);
        stored("English (UK), group", "en_GB", "txtData_6", "1,100", "FeeduS", 1100.0);
        // Exponents with a minus are read. "-5e-1" is read as well, but the back-pressure check
        // refuses it.
        stored("negative exponent", "en_US", "txtData_5", "5e-1", "PermBackPress", 0.5);
        stored("negative exponent, Swedish", "sv_SE", "txtData_5", "1e-3", "PermBackPress", 0.001);
        refused("negative back pressure", 1, "txtData_5", "-5e-1", true, "Permeate Backpressure must >= 0");
    }

    void boxStoredAsReadOrRefused() {
        QFETCH(QString, locale);
        QFETCH(int, banks);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, message);
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(locale));
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, banks, {{"ElapsedTimeRef", 12.0}});
        Database db = Database::open(p.ProjectDatabasePath);
        const QVariantList before = db.select("SELECT * FROM ProjectInfo").first().values();
        p.CurrentProject.ProjectID = "P1";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        auto* e = w->findChild<QLineEdit*>(box);
        QVERIFY(e);
        e->clear();
        // Typed rows go key by key through the box's filter; the other rows set the text directly
        // and bypass it.
        typed ? QTest::keyClicks(e, text) : e->setText(text);
        // The filter must keep every key these rows type.
        QCOMPARE(e->text(), text);
        if (box != "txtData_9") w->txtData[9]->setText("30"); // a change a refusal keeps out too
        env.prompts.onMessage(message.isEmpty() ? QString("Updated Project Information!") : message,
                              message.isEmpty() ? Buttons::YesNo : Buttons::OK, "Hevrin",
                              message.isEmpty() ? Answer::No : Answer::OK);
        w->cmdSave->click();
        QCOMPARE(env.prompts.verify(), QString());
        if (message.isEmpty()) {
            // column and stored are fetched only for rows that store a value.
            QFETCH(QString, column);
            QFETCH(double, stored);
            QCOMPARE(db.scalar("SELECT " + column + " FROM ProjectInfo").toDouble(), stored);
        } else {
            // A refused save leaves every column as it was, including box 9's 30.
            QCOMPARE(db.select("SELECT * FROM ProjectInfo").first().values(), before);
        }
        delete w;
    }

    // A change of units recomputes the one-bank flux from the flow in box 1, now in the new unit.
    void unitChangeRefreshesTheFlux() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "U"}});
        p.CurrentProject.ProjectID = "U";
        p.CurrentProject.TrainNumber = 1;
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        w->txtData[1]->setText("50");
        w->btnUnitCMD->click();
        QCOMPARE(w->txtData[1]->text(), QString("1200.0")); // 50 m3/hr
        // The expected flux is worked from 1200 in flow code 14, the area of the system column's
        // elements, and the program's flux unit.
        const double area = ColumnArea(p, CountBoxValue(w->txtFields[100]->text()).value(),
                                       w->cboElements[0]->currentIndex());
        QVERIFY(area > 0);
        QCOMPARE(w->txtFields[300]->text(), FormatValue(FluxOf(1200, area, 14, p.FluxUnit)));
        QCOMPARE(env.prompts.verify(), QString());
        delete w;
    }

    void closingWithoutSavingStoresNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void closingWithoutSavingStoresNothing() {
        QFETCH(bool, escape);
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 2, {{"ProjectID", "Keep"}});
        p.CurrentProject.ProjectID = "Keep";
        p.CurrentProject.TrainNumber = 1;
        Database db = Database::open(p.ProjectDatabasePath);
        const QVariantList before = db.select("SELECT * FROM ProjectInfo").first().values();
        QPointer<frmProject> w = openWindow(p, Edit);
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        w->txtData[2]->setText("99");
        // A unit change made while editing is dropped along with the other changes.
        w->btnUnitUS->click();
        escape ? pressEscape(*w->txtData[2]) : w->cmdClose->click();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(db.select("SELECT * FROM ProjectInfo").first().values(), before);
        QCOMPARE(p.FlowUnit, qint16(4)); // the unit choice stays program-wide
        QCOMPARE(iniValue(p, "Project"), QString("<none>"));

        // Select mode closes the same way, with nothing written.
        w = openWindow(p, Select);
        escape ? pressEscape(*w->cbProject) : w->cmdClose->click();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(iniValue(p, "Project"), QString("<none>"));
        QCOMPARE(env.prompts.verify(), QString());
    }

    void selectButtonAndDropDown() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "A"}});
        test::insertProjectInfo(p.ProjectDatabasePath, 1, {{"ProjectID", "B"}});
        // A current project that is not in the list falls back to the first item.
        p.CurrentProject.ProjectID = "missing";
        QPointer<frmProject> w = openWindow(p, Edit);
        QCOMPARE(w->cbProject->currentText(), QString("A Train:1"));
        QCOMPARE(p.CurrentProject.ProjectID, QString("A")); // edit mode makes the shown train current
        QVERIFY(w->cmdSelect->isEnabled());
        // Opening the drop-down disables SELECT until GO shows the chosen train.
        w->cbProject_DropDown();
        QVERIFY(!w->cmdSelect->isEnabled());
        w->cbProject->setCurrentIndex(1);
        w->cmdGo->click();
        QVERIFY(w->cmdSelect->isEnabled());
        // SELECT makes B current, writes the ini file and closes the window.
        w->cmdSelect->click();
        settle();
        QVERIFY(w.isNull());
        QCOMPARE(iniValue(p, "Project"), QString("B"));
        QCOMPARE(p.status.text(1), QString("Project: B Train: 1"));
    }

    void emptyDatabaseShowsAnEmptyProject() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Select);
        // An empty database gives one placeholder item, the one-bank display and no derived
        // figures.
        QCOMPARE(w->cbProject->count(), 1);
        QCOMPARE(w->cbProject->currentText(), QString("NO PROJECTS FOUND - CREATE A NEW PROJECT"));
        QVERIFY(w->optBanks[0]->isChecked());
        QCOMPARE(w->txtData[18]->text(), QString()); // no feed flow, no recovery
        delete w;
    }

    void entryBoxesFilterAndMove() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        QPointer<frmProject> w = openWindow(p, Create);
        // Stands on step 7 of a two-banks-per-bank run, where the step-6 boxes and this layout's
        // fields exist.
        runWizardTo(*w, 7, 2, UnitPreset::CMH, "Keys", 1);
        w->txtData[5]->clear();
        // A minus is left to the reader and the checks: never dropped to make a number positive.
        QTest::keyClicks(w->txtData[5], "a-1.5");
        QCOMPARE(w->txtData[5]->text(), QString("-1.5"));
        w->txtData[0]->clear();
        // The date box keeps letters and blanks; its check comes only when the box is left.
        QTest::keyClicks(w->txtData[0], "1/2/2026 x");
        QCOMPARE(w->txtData[0]->text(), QString("1/2/2026 x"));
        w->txtFields[201]->setText("5");
        // Key input leaves the area box unchanged.
        QTest::keyClicks(w->txtFields[201], "7");
        QCOMPARE(w->txtFields[201]->text(), QString("5"));
        // Pasted and dropped text is filtered as typed text is.
        QGuiApplication::clipboard()->setText("-7x");
        w->txtData[3]->clear();
        // The pasted minus stays and the letter is dropped.
        QTest::keySequence(w->txtData[3], QKeySequence::Paste);
        QCOMPARE(w->txtData[3]->text(), QString("-7"));
        QMimeData dropped;
        dropped.setText("a1.5b");
        // An enter event comes before the drop, as in a real drag; the box has to take the enter
        // for the drop to land.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        w->txtData[4]->clear();
        QCoreApplication::sendEvent(w->txtData[4], &enter);
        QCoreApplication::sendEvent(w->txtData[4], &drop);
        QCOMPARE(w->txtData[4]->text(), QString("1.5"));

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Return moves through this layout's boxes: 0 to 13, then 21, then back to 0.
        const int walk[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 0};
        w->txtData[0]->setText("2026-01-02");
        w->txtData[0]->setFocus();
        for (size_t i = 1; i < std::size(walk); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), w->txtData[size_t(walk[i])]);
        }

        // Leaving a bad date asks to retry.
        w->txtData[0]->setText("bad");
        env.prompts.onMessage(
            "Please enter a valid date in the correct format.\r\nReference Date and Time - you entered: bad",
            Buttons::RetryCancel, "Hevrin", Answer::Retry);
        w->txtData[1]->setFocus();
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(QApplication::focusWidget(), w->txtData[0]);
        w->txtData[0]->setText("2026-01-02");

        // A train count of 0 is raised to 1 when the box is left.
        w->txtNumTrains->setText("0");
        w->txtNumTrains_LostFocus();
        QCOMPARE(w->txtNumTrains->text(), QString("1"));
        // 51 characters are cut to 50, with a message.
        w->txtNewProject->setText(QString(51, 'x'));
        env.prompts.onMessage("Project Name too long (50 max).", Buttons::OK, "Hevrin", Answer::OK);
        w->txtNewProject_LostFocus();
        QCOMPARE(w->txtNewProject->text(), QString(50, 'x'));
        QCOMPARE(env.prompts.verify(), QString());

        // Leaving a vessel box recounts the column and the system totals.
        w->txtFields[402]->setText("4");
        // With bank 2 at 4 vessels: 4 × 6 = 24 elements, 24 × 37.2 = 892.8, and the system area
        // becomes 2400 + 892.8 = 3292.8.
        w->txtFields_LostFocus(402);
        QCOMPARE(w->txtFields[102]->text(), QString("24"));
        QCOMPARE(w->txtFields[202]->text(), QString("892.8"));
        QCOMPARE(w->txtFields[200]->text(), QString("3292.8"));
        delete w;
    }

    // Every mode, and every wizard step, fits a 1280 x 800 screen with a desktop's frame and
    // shows every text whole, also in a taller font; the grids follow the window's size; the
    // wrapped check-box captions still work their boxes.
    void windowFitsAScreen() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // A three-bank per-bank train to edit, the layout with the most boxes.
        test::insertProjectInfo(p.ProjectDatabasePath, 3, {{"ProjectID", "Three"}, {"Systemdata", 0}});
        // The longest texts a user may well give: a Project ID of 50 characters, a custom
        // element's name, a late date.
        const QString longId = "North Bay Desalination Plant, Reverse Osmosis 2026";
        QCOMPARE(longId.size(), 50);
        test::insertProjectInfo(
            p.ProjectDatabasePath, 2,
            {{"ProjectID", longId}, {"TrainNumber", 12}, {"DateReference", "2026-11-30 23:45:00"}});
        p.CurrentProject.ProjectID = "Three";
        p.CurrentProject.TrainNumber = 1;
        p.ElementList[1].Model = "HV-BRACKISH 8040-LE-440";
        // cutOffTexts lists the texts not shown whole; any one of them fails the check and is
        // named with the place it was seen.
        auto fits = [](frmProject& w, const QString& where) {
            const QStringList cut = test::cutOffTexts(&w);
            QVERIFY2(cut.isEmpty(), qPrintable(where + ":\n" + cut.join('\n')));
        };
        QPointer<frmProject> w = openWindow(p, Select);
        fits(*w, "select");
        delete w;
        w = openWindow(p, Edit);
        // Index 0 holds the long ID's train, as the check after GO confirms.
        w->cbProject->setCurrentIndex(0);
        w->cmdGo->click();
        QCOMPARE(w->cbProject->currentText(), longId + " Train:12");
        fits(*w, "edit, two banks");
        w->cbProject->setCurrentIndex(1);
        w->cmdGo->click();
        env.prompts.onMessage("Editing an existing project", Buttons::YesNo, "Hevrin", Answer::Yes);
        w->cmdEdit->click();
        QVERIFY(!w->txtFields[303]->isHidden());
        fits(*w, "edit");
        // The bank-3 field widens with the window, which shows the grid following the window's
        // size.
        w->resize(900, 600);
        const int narrow = w->txtFields[303]->width();
        w->resize(test::MaxWindowSize.width(), 600);
        QVERIFY(w->txtFields[303]->width() > narrow);
        delete w;

        // The wizard's buttons keep the places they have at step 3, where all four show, so a
        // click aimed at one never lands on another.
        for (int layout : {0, 3}) {
            std::map<QString, QRect> places;
            // Step 3, where all four buttons show, is visited first, so its places are recorded
            // before any other step is compared.
            for (int step : {3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) {
                w = openWindow(p, Create);
                runWizardTo(*w, step, layout, UnitPreset::US, longId, 12);
                const QString where = QString("layout %1, step %2").arg(layout).arg(step);
                fits(*w, where);
                for (const QPushButton* b : {w->cmdBack, w->cmdNext, w->cmdCreate, w->cmdCancel}) {
                    const QRect place(b->mapTo(w, QPoint()), b->size());
                    if (step == 3) places[b->objectName()] = place;
                    if (b->isVisible())
                        QVERIFY2(place == places[b->objectName()],
                                 qPrintable(where + ": " + b->objectName()));
                }
                delete w;
            }
        }
        {
            // The taller font is held only within this block.
            const test::TallerAppFont taller;
            w = openWindow(p, Create);
            runWizardTo(*w, 10, 3, UnitPreset::US, longId, 12);
            fits(*w, "a taller font");
            delete w;
        }
        w = openWindow(p, Create);
        runWizardTo(*w, 6, 3, UnitPreset::CMD, "Fits", 1); // the longest directions
        QCOMPARE(w->WizardStep, qint16(6));
        QVERIFY(w->optBanks[3]->isChecked());

        QLabel* caption = nullptr;
        // The 2-bank caption is a separate label, found by its text.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().startsWith("2 BANKS? Check this box")) caption = l;
        QVERIFY(caption);
        QVERIFY(!w->chk2Bank->isEnabled());
        // The caption follows the check box's enabled state, and a click on the caption toggles
        // the box.
        QVERIFY(!caption->isEnabled());
        w->chk2Bank->setEnabled(true);
        QVERIFY(caption->isEnabled());
        const bool before = w->chk2Bank->isChecked();
        QTest::mouseClick(caption, Qt::LeftButton);
        QCOMPARE(w->chk2Bank->isChecked(), !before);
        delete w;
        QCOMPARE(env.prompts.verify(), QString());
    }

    void customUnitsDialog() {
        test::TestEnv env;
        test::prepare(env);
        Program& p = env.prog();
        // Starts from the CMH preset: pressure 7, temperature 1, flow 13, flux 1 and mass 0, the
        // list the Escape case expects back.
        ApplyUnitPreset(p, UnitPreset::CMH);
        {
            dlgUnits d(p);
            QCOMPARE(d.windowTitle(), QString("Hevrin(tm) - Units"));
            QCOMPARE(d.cbTempUnits->count(), 2);
            QCOMPARE(d.cbTempUnits->currentText(), QString("Deg C"));
            // The combos offer 2 temperature, 12 pressure and 16 flow units.
            QCOMPARE(d.cbPresUnits->count(), 12);
            QCOMPARE(d.cbFlowUnits->count(), 16);
            // Combo index 8 gives pressure code 7, which is already the CMH value, and Cancel
            // keeps it.
            d.cbPresUnits->setCurrentIndex(8); // Bar
            QCOMPARE(p.PressureUnit, qint16(7));
            d.btnCancel->click();
            QCOMPARE(p.PressureUnit, qint16(7));
        }
        {
            dlgUnits d(p);
            // Metric sets flow code 14 on the program at once, and the flow combo's index matches
            // that code.
            d.btnMetric->click();
            QCOMPARE(p.FlowUnit, qint16(14));
            QCOMPARE(d.cbFlowUnits->currentIndex(), 14);
            // Escape puts every unit back to its value from before the dialog.
            QTest::keyClick(&d, Qt::Key_Escape); // Esc is Cancel
            QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                     QList<int>({7, 1, 13, 1, 0}));
        }
        {
            dlgUnits d(p);
            d.show();
            const QStringList cut = test::cutOffTexts(&d);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
            // Closing by the close box keeps the US preset set by its button.
            d.btnUS->click();
            d.close(); // the close box keeps the preset
            QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                     QList<int>({0, 0, 4, 0, 1}));
        }
        {
            dlgUnits d(p);
            // CGS, then pressure index 0, accepted with OK, gives pressure 0 with temperature,
            // flow, flux and mass at 1, 13, 1 and 0.
            d.btnCGS->click();
            d.cbPresUnits->setCurrentIndex(0);
            d.btnOk->click();
            QCOMPARE(QList<int>({p.PressureUnit, p.TemperatureUnit, p.FlowUnit, p.FluxUnit, p.MassUnit}),
                     QList<int>({0, 1, 13, 1, 0}));
        }

        // From the project window: the dialog's choice relabels the window.
        QPointer<frmProject> w = openWindow(p, Create);
        // Stands on step 5, after the US units chosen in step 4.
        runWizardTo(*w, 5, 0, UnitPreset::US, "Units", 1);
        // The first function clicks the button that opens the dialog, and the second acts on the
        // dialog: it picks flow index 10 and accepts.
        QVERIFY(test::answerDialog<dlgUnits>([&] { w->btnUnitCustom->click(); },
                                             [](dlgUnits& d) {
                                                 d.cbFlowUnits->setCurrentIndex(10); // Liter/min
                                                 d.btnOk->click();
                                             }));
        // The choice reaches the program, the window's project record and both flow labels.
        QCOMPARE(p.FlowUnit, qint16(10));
        QCOMPARE(w->FormProject.unitFlow, qint16(10));
        QCOMPARE(w->lblUnits[1]->text(), QString("Liter/min"));
        QCOMPARE(w->lblUnits[100]->text(), QString("Flow:Liter/min"));
        // Metric followed by Cancel undoes the dialog's change, so the custom flow unit stays.
        QVERIFY(test::answerDialog<dlgUnits>([&] { w->btnUnitCustom->click(); },
                                             [](dlgUnits& d) {
                                                 d.btnMetric->click();
                                                 d.btnCancel->click();
                                             }));
        QCOMPARE(p.FlowUnit, qint16(10));
        QCOMPARE(w->lblUnits[1]->text(), QString("Liter/min"));
        delete w;
    }
};

// The test class is declared with Q_OBJECT in this source file, so its moc output is included
// right after this line.
HV_FIT_TEST_MAIN(TestFrmProject)
#include "tst_frmproject.moc"
