/*
 * Drives the maintenance record editors (readings, events, element specs, user-defined captions,
 * projects) and the export, import and rows windows through their buttons and text boxes, then
 * checks the stored rows, the window mode, the status label and the prompts raised. Each test
 * builds a fresh Env, or the Readings fixture derived from it, which holds a temporary blank
 * database and a Program. Before the click that should raise a message, the test queues that
 * message and its answer with ScriptedPrompts::onMessage. Each test ends by requiring verify() to
 * return an empty string, printing that text on failure. Windows come from open(), which runs
 * Form_Load and leaves the test owning the object; tests that change the default QLocale or
 * process limits set them back before returning.
 */
#include <QtTest>
#include <sys/resource.h>

#include "core/elementdb.h"
#include "core/typedinput.h"
#include "maintenance/exchangeexport.h"
#include "maintenance/ui/frmeditdata.h"
#include "maintenance/ui/frmeditproject.h"
#include "maintenance/ui/frmelementspecs.h"
#include "maintenance/ui/frmevent.h"
#include "maintenance/ui/frmexportdata.h"
#include "maintenance/ui/frmimportdata.h"
#include "maintenance/ui/frmuserdefined.h"
#include "maintenance/ui/rows.h"
#include "platform/filelimits.h"
#include "support/fitcheck.h"
#include "support/fixtures.h"
#include "support/foreignlock.h"
#include "support/readonlyfile.h"
#include "support/testenv.h"

using namespace hv;

namespace {

// Per-test fixture. TestEnv supplies the temporary directory, the Program and the scripted
// prompts, and db is a blank database created inside that directory.
struct Env {
    test::TestEnv env;
    // Members initialise in declaration order, so env must stay declared above db: env.path is
    // called while db is built.
    QString db = test::makeBlankDatabase(env.path("db.hv3.mdb"));
    Program& p() { return env.prog(); }
    ScriptedPrompts& prompts() { return env.prompts; }
    // Opens a separate Database handle for each call, so a check reads what reached the file
    // rather than what the window holds in its own objects.
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        Database d = Database::open(db);
        return d.scalar(sql, params);
    }
    QString verify() const { return env.prompts.verify(); }
};

// Form_Load returning false deletes the window and yields nullptr, so callers must test the
// pointer. Delete-on-close is switched off so that close() leaves the object alive for the
// unique_ptr or explicit delete that owns it; otherwise a close followed by that owner's delete
// would free it twice.
template <class W> W* open(Program& p) {
    auto* w = new W(p);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!w->Form_Load()) {
        delete w;
        return nullptr;
    }
    return w;
}

} // namespace

// Each slot ending in _data supplies the rows that QtTest runs its namesake once for, fetched
// there with QFETCH.
class tst_Editors : public QObject {
    Q_OBJECT
private slots:
    void eventAddProposes_data();
    void eventAddProposes();
    void eventDuplicateRefused();
    void elementAddUpdate_data();
    void elementAddUpdate();
    void elementDelete();
    void elementWriteRefusedByTheDatabase();
    void readingsBrowseAndSkip_data();
    void readingsBrowseAndSkip();
    void readingsDelete();
    void readingsSkipOverDeleted_data();
    void readingsSkipOverDeleted();
    void readingsCloseprompt_data();
    void readingsCloseprompt();
    void readingsRefuseBadText_data();
    void readingsRefuseBadText();
    void readingsAfterARefusal_data();
    void readingsAfterARefusal();
    void readingsCancelWhenTheReadFails_data();
    void readingsCancelWhenTheReadFails();
    void closeOverTypedInput_data();
    void closeOverTypedInput();
    void windowsFitTheScreen();
};

// The proposal is one past the highest EventID present, whichever record is shown: with 6, 7 and 8
// present it is 9 from record 1, 2 or 3, and with none inserted it is 6.
void tst_Editors::eventAddProposes_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("shown"); // record shown when Add is pressed
    QTest::addColumn<int>("proposed");
    QTest::newRow("no user types") << QList<int>{} << 0 << 6;
    QTest::newRow("6, 7, 8 with 8 shown") << QList<int>{6, 7, 8} << 3 << 9;
    QTest::newRow("6, 7, 8 with 6 shown") << QList<int>{6, 7, 8} << 1 << 9;
    QTest::newRow("6, 7, 8 with 7 shown") << QList<int>{6, 7, 8} << 2 << 9;
}

void tst_Editors::eventAddProposes() {
    QFETCH(QList<int>, ids);
    QFETCH(int, shown);
    QFETCH(int, proposed);
    Env e;
    for (int id : ids)
        test::insertRow(e.db, "Events", {{"EventID", id}, {"EventType", "T"}});
    std::unique_ptr<frmEvent> w(open<frmEvent>(e.p()));
    // Record 1 is shown after load, so shown - 1 clicks on Next reach record number shown; rows
    // with shown 0 or 1 make no click.
    for (int i = 1; i < shown; ++i)
        w->cmdNext->click();
    w->cmdAdd->click();
    QCOMPARE(w->txtFields[0]->text(), QString::number(proposed));
    // The proposed ID box is disabled, so the key cannot be typed over before Update.
    QVERIFY(!w->txtFields[0]->isEnabled());
    w->txtFields[1]->setText("Antiscalant change");
    w->cmdUpdate->click();
    QCOMPARE(w->mode(), RecordMode::Browsing);
    QCOMPARE(e.scalar("SELECT EventType FROM Events WHERE EventID = ?", {proposed}).toString(),
             QString("Antiscalant change"));
    // The added record becomes the last one shown: three inserted plus one gives "Record: 4", and
    // none inserted gives "Record: 1".
    QCOMPARE(w->lblStatus->text(), "Record: " + QString::number(ids.size() + 1));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

// The ID is proposed when Add is pressed, but whether it is free is checked again at Update, which
// this test exercises by taking the ID between the two clicks.
void tst_Editors::eventDuplicateRefused() {
    Env e;
    test::insertRow(e.db, "Events", {{"EventID", 6}, {"EventType", "Flush"}});
    std::unique_ptr<frmEvent> w(open<frmEvent>(e.p()));
    w->cmdAdd->click();
    QCOMPARE(w->txtFields[0]->text(), QString("7"));
    // Another program takes 7 meanwhile.
    test::insertRow(e.db, "Events", {{"EventID", 7}, {"EventType", "Other"}});
    w->txtFields[1]->setText("Mine");
    // Queued before the click that raises it; the title and buttons must match too.
    e.prompts().onMessage("Event ID 7 is already in use", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdUpdate->click();
    // The refused add stays in Adding mode, and row 7 keeps the other program's type.
    QCOMPARE(w->mode(), RecordMode::Adding);
    QCOMPARE(e.scalar("SELECT EventType FROM Events WHERE EventID = 7").toString(), QString("Other"));
    w->cmdCancel->click();
    w->cmdAdd->click();
    // After Cancel, a new Add sees 6 and 7 and proposes 8.
    QCOMPARE(w->txtFields[0]->text(), QString("8"));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

void tst_Editors::elementAddUpdate_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("point") << "en_US";
    QTest::newRow("comma") << "de_DE";
}

// Runs once with a point and once with a comma as the decimal separator, so the boxes must show
// numbers in the default locale's form, for example 1.4 as "1,4" under de_DE.
void tst_Editors::elementAddUpdate() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    Env e;
    const QString elements = test::makeElementDatabase(ElementDatabasePath(e.p()));
    // LoadElementSpecs fills ElementTable from the element database; catalogue keeps that size
    // before any custom element is added, for the check after close.
    QVERIFY(LoadElementSpecs(e.p()));
    const size_t catalogue = e.p().ElementTable.size();
    std::unique_ptr<frmElementSpecs> w(open<frmElementSpecs>(e.p()));
    QCOMPARE(w->lblStatus->text(), QString("Record: 0")); // no custom element yet
    w->cmdAdd->click();
    QCOMPARE(w->lblStatus->text(), QString("Add record"));
    // Update right after Add stores the new element's defaults. The row read below has Model
    // 'Custom Element', DP3 1.4, SE 37.2 and 2500 in all four temperature columns.
    w->cmdUpdate->click();
    QCOMPARE(w->mode(), RecordMode::Browsing);
    Database d = Database::open(elements);
    const DbRows rows = d.select("SELECT * FROM ElementSpecs WHERE Model = 'Custom Element'");
    QCOMPARE(rows.count(), 1);
    const DbRow& r = rows.first();
    QCOMPARE(r.toDouble("DP3"), 1.4);
    QCOMPARE(r.toDouble("SE"), 37.2);
    for (const char* c : {"TA(<=25)", "TA(>25)", "TB(<=25)", "TB(>25)"})
        QCOMPARE(r.toDouble(c), 2500.0);
    // Stored doubles are shown back through QLocale, so this compares against the default locale's
    // own rendering of 1.4.
    QCOMPARE(w->txtFields[1]->text(), QLocale().toString(1.4));
    QCOMPARE(w->txtFields[3]->text(), QString("2500"));
    QVERIFY(r.toBool("Custom"));
    // Box 8 shows the stored row's ID, which the close check below uses as an index.
    QCOMPARE(w->txtFields[8]->text(), r.value("ID").toString());

    // The same model again: its message, and the window stays adding with the focus on Model.
    w->show();
    // The window was shown first so that focusWidget reports where the refusal puts the focus.
    // This second Add starts with the same default model name, so its Update hits the
    // duplicate-model check.
    w->cmdAdd->click();
    e.prompts().onMessage("Duplicate element Model. Please change model name. Use EDIT to make changes.",
                          Buttons::OK, "Hevrin", Answer::OK);
    w->cmdUpdate->click();
    QCOMPARE(w->mode(), RecordMode::Adding);
    QCOMPARE(w->focusWidget(), w->txtFields[0]);
    // Renaming the model lets the same add go through; the status then counts two custom records.
    w->txtFields[0]->setText("Plant A spare");
    w->cmdUpdate->click();
    QCOMPARE(w->mode(), RecordMode::Browsing);
    QCOMPARE(w->lblStatus->text(), QString("Record: 2"));

    // Closing reloads the element tables.
    const int id = w->txtFields[8]->text().toInt();
    // close() returning true means the window accepted the close; no prompt is queued for it.
    QVERIFY(w->close());
    // Closing reloads ElementTable, which now has the two custom rows beyond the catalogue size
    // taken earlier.
    QCOMPARE(e.p().ElementTable.size(), catalogue + 2);
    // ElementTable is indexed by ID minus one: the element with ID id sits at position id - 1.
    QCOMPARE(e.p().ElementTable[size_t(id - 1)].Model, QString("Plant A spare"));
    // After the reload, ElementConnection is left unset.
    QVERIFY(!e.p().ElementConnection);
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
    QLocale::setDefault(QLocale::c());
}

// Only custom rows (Custom non-zero) are offered by the window. The first Delete is answered No
// and keeps the row; the second is answered Yes, removes the only custom row, and the window then
// reports that nothing is left.
void tst_Editors::elementDelete() {
    Env e;
    const QString elements = test::makeElementDatabase(ElementDatabasePath(e.p()));
    test::insertRow(elements, "ElementSpecs", {{"Model", "Mine"}, {"Custom", -1}, {"SE", 30.0}});
    std::unique_ptr<frmElementSpecs> w(open<frmElementSpecs>(e.p()));
    QCOMPARE(w->txtFields[0]->text(), QString("Mine"));
    const QString question = "Are you sure you want to delete this element?";
    // The question, buttons and title must match the window's prompt exactly as written here.
    e.prompts().onMessage(question, Buttons::YesNo, "DELETE ELEMEMT", Answer::No);
    w->cmdDelete->click();
    e.prompts().onMessage(question, Buttons::YesNo, "DELETE ELEMEMT", Answer::Yes);
    e.prompts().onMessage("No more records left", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelete->click();
    Database d = Database::open(elements);
    QCOMPARE(d.scalar("SELECT count(*) FROM ElementSpecs WHERE Custom <> 0").toInt(), 0);
    // The total after deletion equals the catalogue that makeElementDatabase created, so no
    // non-custom row was touched.
    QCOMPARE(d.scalar("SELECT count(*) FROM ElementSpecs").toInt(), 12); // the catalogue stays
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

// A write the element database refuses for another reason than a second model of one name says
// what failed, and the window stays editing.
void tst_Editors::elementWriteRefusedByTheDatabase() {
    Env e;
    const QString elements = test::makeElementDatabase(ElementDatabasePath(e.p()));
    test::insertRow(elements, "ElementSpecs", {{"Model", "Mine"}, {"Custom", -1}, {"SE", 30.0}});
    // Kept in an optional so the protection can be lifted with reset() partway through; held()
    // confirms it took effect, without which the refusal below would not be exercised.
    std::optional<test::ReadOnlyFile> readOnly(elements);
    QVERIFY(readOnly->held());
    std::unique_ptr<frmElementSpecs> w(open<frmElementSpecs>(e.p()));
    QVERIFY(w);
    w->cmdEdit->click();
    w->txtFields[0]->setText("Yours");
    // The engine's own error text is passed on to the user.
    e.prompts().onMessage("attempt to write a readonly database", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdUpdate->click();
    readOnly.reset();
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
    // The last prompt shown must not be the duplicate-model message, so this refusal is not
    // reported as a name clash.
    QVERIFY(!e.prompts().shown().last().contains("Duplicate"));
    QCOMPARE(w->mode(), RecordMode::Editing);
    // The window is destroyed before the file is read back, which then still holds the custom row
    // named Mine.
    w.reset();
    QCOMPARE(Database::open(elements).scalar("SELECT Model FROM ElementSpecs WHERE Custom <> 0").toString(),
             QString("Mine"));
}

namespace {

// P1 train 1 with readings on 1, 10 and 20 May; P1 train 2 with two readings.
struct Readings : Env {
    // Readings for train 1 are inserted out of date order, so the window's own ordering by date is
    // what puts 20 May last. The current project is train 1, so the editor opens on it.
    Readings() {
        test::insertProjectInfo(db, 2, {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"NumTrains", 2}});
        test::insertProjectInfo(db, 2, {{"ProjectID", "P1"}, {"TrainNumber", 2}, {"NumTrains", 2}});
        for (const char* d : {"2020-05-10 08:00:00", "2020-05-01 10:00:00", "2020-05-20 10:00:00"})
            test::insertReading(db, 2, {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"TheDate", d}});
        for (const char* d : {"2020-06-01 00:00:00", "2020-06-02 00:00:00"})
            test::insertReading(db, 2, {{"ProjectID", "P1"}, {"TrainNumber", 2}, {"TheDate", d}});
        test::insertRow(db, "UserDefined", {{"ProjectID", "P1"}, {"TurbidityRaw", "NTU raw"}});
        p().CurrentProject.ProjectID = "P1";
        p().CurrentProject.TrainNumber = 1;
        // RecalculateProject is replaced with a recorder that reports success and appends
        // "project/train", for example "P1/1". It captures this, so it must not be called after
        // the fixture is gone.
        p().RecalculateProject = [this](const QString& id, qint16 train) {
            recalculated << id + "/" + QString::number(train);
            return true;
        };
    }
    // Counts the stored P1 readings of one train by opening the file afresh, independent of the
    // window.
    int readings(int train) {
        return scalar("SELECT count(*) FROM Data WHERE ProjectID = 'P1' AND TrainNumber = ?", {train})
            .toInt();
    }
    QStringList recalculated;
};

} // namespace

// The picker starts 30 days before the newest reading, 20 May 10:00, which gives 20 April 10:00,
// written in each locale's short date and time form.
void tst_Editors::readingsBrowseAndSkip_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("picker"); // the Skip-to box's text
    QTest::newRow("English (UK)") << "en_GB"
                                  << "20/04/2020 10:00";
    QTest::newRow("German") << "de_DE"
                            << "20.04.2020 10:00";
}

void tst_Editors::readingsBrowseAndSkip() {
    QFETCH(QString, locale);
    QFETCH(QString, picker);
    QLocale::setDefault(QLocale(locale));
    // Resets the default locale when the function returns by any path, including the early return
    // a failing QCOMPARE makes.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    Readings e;
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    // The Skip-to box shows the computer's own form and names it.
    QCOMPARE(w->DTPicker1->text(), picker);
    QCOMPARE(w->DTPicker1->toolTip(), ShortDateTimeHint());
    // The newest reading first, the picker 30 days before it.
    QCOMPARE(w->lblStatus->text(), QString("Record: 3"));
    // Readings are ordered by date, 1, 10 and 20 May, so record 3 is the newest.
    QCOMPARE(w->txtFields[2]->text(), ShortDateTimeText(parseDbDate("2020-05-20 10:00:00")));
    QCOMPARE(w->DTPicker1->dateTime(), parseDbDate("2020-04-20 10:00:00"));
    // Label 49 takes its caption from P1's UserDefined row, column TurbidityRaw.
    QCOMPARE(w->lblLabels[49]->text(), QString("NTU raw"));
    // Box 4 (PermFlow) is read-only while browsing; only Edit unlocks it.
    QVERIFY(w->txtFields[4]->isReadOnly());
    // A picker change jumps: to the first reading after the target from a later one...
    w->DTPicker1->setDateTime(parseDbDate("2020-05-10 00:00:00"));
    // From 20 May, later than the target of 10 May 00:00, the jump lands on the first reading
    // after the target: 10 May 08:00.
    QCOMPARE(w->txtFields[2]->text(), ShortDateTimeText(parseDbDate("2020-05-10 08:00:00")));
    // ... and to the newest before it from an earlier one.
    w->cmdFirst->click();
    // From 1 May, earlier than the picker's 10 May 00:00, Skip takes the newest reading before the
    // target, which is 1 May itself.
    w->cmdSkip->click();
    QCOMPARE(w->txtFields[2]->text(), ShortDateTimeText(parseDbDate("2020-05-01 10:00:00")));
    w->DTPicker1->setDateTime(parseDbDate("2021-01-01 00:00:00"));
    // A target past every reading lands on the newest, record 3.
    QCOMPARE(w->lblStatus->text(), QString("Record: 3"));
    // Train 2 has no UserDefined row of its own: the caption stays.
    w->cbProject->setCurrentIndex(1);
    w->cmdGo->click();
    // Train 2's two readings are loaded, so the last of them is record 2.
    QCOMPARE(w->lblStatus->text(), QString("Record: 2"));
    QCOMPARE(w->lblLabels[49]->text(), QString("NTU raw"));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

void tst_Editors::readingsDelete() {
    Readings e;
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    // Deleting record 3 leaves two readings on train 1 and shows the one before it, 10 May.
    w->cmdDelete->click(); // the newest
    QCOMPARE(e.readings(1), 2);
    QCOMPARE(w->txtFields[2]->text(), ShortDateTimeText(parseDbDate("2020-05-10 08:00:00")));
    // Another train chosen without GO: nothing is deleted.
    w->cbProject->setCurrentIndex(1);
    e.prompts().onMessage("Please select the 'GO' button first", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelete->click();
    QCOMPARE(e.readings(1), 2);
    // Delete-all works on the readings loaded with GO; Cancel deletes none.
    e.prompts().onMessage("Are you sure?", Buttons::OKCancel, "Hevrin", Answer::Cancel);
    e.prompts().onMessage("Deleted 0 records!", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelAll->click();
    QCOMPARE(e.readings(1), 2);
    // lblDel[2] shows how many readings Delete ALL works through.
    QCOMPARE(w->lblDel[2]->text(), QString("of 2"));
    e.prompts().onMessage("Are you sure?", Buttons::OKCancel, "Hevrin", Answer::OK);
    e.prompts().onMessage("Deleted 2 records!", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelAll->click();
    QCOMPARE(e.readings(1), 0);
    QCOMPARE(e.readings(2), 2);
    // lblDel[1] ends at the number deleted and is then hidden.
    QCOMPARE(w->lblDel[1]->text(), QString("2"));
    QVERIFY(w->lblDel[1]->isHidden());
    // Train 1 now has no readings, so Delete ALL only says so.
    e.prompts().onMessage("No records to delete.", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdDelAll->click();
    e.prompts().onMessage("No more records left", Buttons::OK, "Hevrin", Answer::OK);
    // Back to train 1 without GO; with no reading left, Delete reports that nothing is left.
    w->cbProject->setCurrentIndex(0);
    w->cmdDelete->click();
    // Train 1 was changed by both a single delete and a Delete ALL, yet ChangedTrains holds one
    // entry, so repeated changes to one train are recorded once.
    QCOMPARE(w->ChangedTrains.size(), size_t(1));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

void tst_Editors::readingsSkipOverDeleted_data() {
    QTest::addColumn<bool>("whileDeletingAll"); // else another window deleted them
    QTest::newRow("deleted by another window") << false;
    QTest::newRow("while Delete ALL runs") << true;
}

// A date jump over readings that are gone, or going, does not stop the program: a jump after another
// window deleted them says so, and one while Delete ALL runs waits for it.
void tst_Editors::readingsSkipOverDeleted() {
    // In the Delete ALL row, 1200 hourly readings from 1 January 2019 are added to train 1 in a
    // single transaction, giving 1203 with the fixture's three; the larger delete leaves time for
    // the queued jump to arrive while it runs.
    QFETCH(bool, whileDeletingAll);
    Readings e;
    if (whileDeletingAll) {
        Database d = Database::open(e.db);
        Transaction t(d);
        for (int i = 0; i < 1200; ++i)
            d.exec("INSERT INTO Data (ProjectID, TrainNumber, TheDate) VALUES ('P1', 1, ?)",
                   {dbDateText(QDateTime(QDate(2019, 1, 1), QTime(0, 0)).addSecs(3600LL * i))});
        t.commit();
    }
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    // The reading after the target is among the first Delete ALL removes.
    const auto jump = [&] { w->DTPicker1->setDateTime(parseDbDate("2019-01-01 05:30:00")); };
    if (whileDeletingAll) {
        e.prompts().onMessage("Are you sure?", Buttons::OKCancel, "Hevrin", Answer::OK);
        e.prompts().onMessage("Deleted 1203 records!", Buttons::OK, "Hevrin", Answer::OK);
        // Posted with no delay, the jump runs the next time the event loop turns, which the test
        // expects to happen while Delete ALL is working.
        QTimer::singleShot(0, w.get(), jump);
        w->cmdDelAll->click();
        QCOMPARE(e.readings(1), 0);
    } else {
        // A second connection removes train 1's readings behind the window's back before the jump.
        Database::open(e.db).exec("DELETE FROM Data WHERE TrainNumber = 1");
        e.prompts().onMessage("No more records left", Buttons::OK, "Hevrin", Answer::OK);
        jump();
    }
    // No override cursor may be left set on either path, so the busy cursor is released even when
    // the jump finds nothing.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Train 2's two readings survive both paths.
    QCOMPARE(e.readings(2), 2);
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

// buttons selects the close prompt: 0 expects none, 1 an OK notice (a train other than the current
// one changed), 2 the Yes/No question answered Yes, which recalculates the current train.
void tst_Editors::readingsCloseprompt_data() {
    QTest::addColumn<QList<int>>("edited"); // trains edited, in order
    QTest::addColumn<int>("buttons");       // 0 none, 1 OK, 2 Yes/No
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("recalculated");
    QTest::addColumn<int>("refused"); // the train whose changes the database refuses; 0 none
    QTest::newRow("nothing changed") << QList<int>{} << 0 << "" << QStringList{} << 0;
    QTest::newRow("the current train") << QList<int>{1} << 2 << "" << QStringList{"P1/1"} << 0;
    QTest::newRow("another train only")
        << QList<int>{2} << 1 << "Readings were changed in: P1 Train:2." << QStringList{} << 0;
    // Changed on train 2, then on the current train: the question, naming train 2.
    QTest::newRow("two trains") << QList<int>{2, 1} << 2 << "Readings were changed in: P1 Train:2."
                                << QStringList{"P1/1"} << 0;
    // The current train changed first, another chosen last: still the question.
    QTest::newRow("current first") << QList<int>{1, 2} << 2 << "Readings were changed in: P1 Train:2."
                                   << QStringList{"P1/1"} << 0;
    // A change the database refused is no change: only what was stored is named.
    QTest::newRow("refused on another train") << QList<int>{2, 1} << 2 << "" << QStringList{"P1/1"} << 2;
    // The only edit was refused, so nothing changed: no prompt and no recalculation.
    QTest::newRow("refused on the only train") << QList<int>{1} << 0 << "" << QStringList{} << 1;
}

void tst_Editors::readingsCloseprompt() {
    QFETCH(QList<int>, edited);
    QFETCH(int, buttons);
    QFETCH(QString, note);
    QFETCH(QStringList, recalculated);
    QFETCH(int, refused);
    Readings e;
    // The trigger aborts any update to a reading of the refused train, so that train's Update
    // fails with the RAISE message while the other train's update is stored.
    if (refused)
        Database::open(e.db).exec(
            QString("CREATE TRIGGER Refuse BEFORE UPDATE ON Data WHEN OLD.TrainNumber = "
                    "%1 BEGIN SELECT RAISE(ABORT, 'the change was refused'); END")
                .arg(refused));
    // Delete-on-close is turned back on because close() below destroys the window; it is held by a
    // raw pointer so nothing deletes it a second time.
    auto* w = open<frmEditData>(e.p());
    w->setAttribute(Qt::WA_DeleteOnClose);
    for (int train : edited) {
        // Trains map to combo indices from 0, so train 1 is index 0.
        w->cbProject->setCurrentIndex(train - 1);
        w->cmdGo->click();
        w->cmdEdit->click();
        QVERIFY(!w->txtFields[4]->isReadOnly());
        w->txtFields[4]->setText(QLocale().toString(32.5)); // bank 1 keeps a flow beside bank 2's 20
        if (train == refused)
            e.prompts().onMessage("the change was refused", Buttons::OK, "Hevrin", Answer::OK);
        w->cmdUpdate->click();
        // Exactly one reading of the edited train holds 32.5 when stored, none when refused.
        QCOMPARE(
            e.scalar("SELECT count(*) FROM Data WHERE PermFlow = 32.5 AND TrainNumber = ?", {train}).toInt(),
            train == refused ? 0 : 1);
        // A refused edit stays in Editing mode, so Cancel is needed before the loop can choose
        // another train.
        if (train == refused) w->cmdCancel->click();
    }
    // The OK notice comes when only another train changed; the current train was not changed, so
    // nothing is recalculated.
    if (buttons == 1)
        e.prompts().onMessage("To recalculate your project data, go to", Buttons::OK,
                              "RECALCULATION MAY BE REQUIRED", Answer::OK);
    if (buttons == 2)
        e.prompts().onMessage("Select YES to recalculate immediately", Buttons::YesNo,
                              "RECALCULATION MAY BE REQUIRED", Answer::Yes);
    w->close();
    QCOMPARE(e.recalculated, recalculated);
    const QStringList shown = e.prompts().shown();
    // With no note expected, the last prompt, if any, must not list changed trains.
    if (note.isEmpty())
        QVERIFY(shown.isEmpty() || !shown.last().contains("Readings were changed in"));
    else
        QVERIFY2(!shown.isEmpty() && shown.last().contains(note), qPrintable(shown.join('|')));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

// Box indices follow the queries in the test: 0 is ProjectID, 1 TrainNumber, 2 TheDate, 4
// PermFlow. stored is the TheDate text for box 2, QString::number of PermFlow (empty for NULL) for
// box 4, and the ProjectID/TrainNumber key kept after a refusal for boxes 0 and 1.
void tst_Editors::readingsRefuseBadText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::addColumn<QString>("stored");
    QTest::newRow("a date") << "C" << 2 << "2020-05-21 09:30:00"
                            << ""
                            << "2020-05-21 09:30:00";
    // Under en_GB the day comes first: 01/11/2026 08:00:30 is 1 November, stored to the second.
    QTest::newRow("a UK date to the second") << "en_GB" << 2 << "01/11/2026 08:00:30"
                                             << ""
                                             << "2026-11-01 08:00:30";
    QTest::newRow("not a date") << "C" << 2 << "21st of May"
                                << "TheDate holds \"21st of May\", which is not a date."
                                << "2020-05-20 10:00:00";
    // The date is the reading's key with its project and train.
    QTest::newRow("emptied date") << "C" << 2 << ""
                                  << "TheDate holds no value, and one is needed."
                                  << "2020-05-20 10:00:00";
    QTest::newRow("not a number") << "C" << 4 << "12x"
                                  << "PermFlow holds \"12x\", which is not a number."
                                  << "";
    // A number with a point is accepted under German settings as well as the comma form.
    QTest::newRow("a plain number under German settings") << "de_DE" << 4 << "290.5"
                                                          << ""
                                                          << "290.5";
    // An emptied number is stored as NULL, shown as an empty string.
    QTest::newRow("emptied number") << "C" << 4 << ""
                                    << ""
                                    << "";
    // Two banks: the system flow typed stands, bank 1 follows it (its PermFlow_2 is 20).
    QTest::newRow("two-bank system flow") << "C" << 4 << "70"
                                          << ""
                                          << "70";
    // Bank 2 keeps 20, so a system flow of 15 would leave bank 1 at 15 - 20 = -5 and is refused.
    QTest::newRow("two-bank system flow below bank 2's")
        << "C" << 4 << "15"
        << "PermFlow 15 less PermFlow_2 20 leaves PermFlow_1 no flow."
        << "";
    // Two readings at one date, or a reading under no project train, would be lost to every window.
    QTest::newRow("a date the train holds")
        << "C" << 2 << "2020-05-10 08:00"
        << "A reading dated " + ShortDateTimeText(parseDbDate("2020-05-10 08:00:00"))
        << "2020-05-20 10:00:00";
    // Train 2 has no reading at 20 May 10:00, so the key is free; train 1 is left with two
    // readings.
    QTest::newRow("moved to train 2, free at its date") << "C" << 1 << "2"
                                                        << ""
                                                        << "";
    QTest::newRow("a project that does not exist") << "C" << 0 << "P9"
                                                   << "There is no project P9 train 1"
                                                   << "P1/1";
    QTest::newRow("train 0") << "C" << 1 << "0"
                             << "TrainNumber holds \"0\", which is not a whole number from 1 to 32767."
                             << "P1/1";
    QTest::newRow("no train") << "C" << 1 << ""
                              << "TrainNumber holds no value, and one is needed."
                              << "P1/1";
    QTest::newRow("a train the project lacks") << "C" << 1 << "3"
                                               << "There is no project P1 train 3"
                                               << "P1/1";
}

void tst_Editors::readingsRefuseBadText() {
    QFETCH(QString, locale);
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);
    QLocale::setDefault(QLocale(locale));
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    Readings e;
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    // bookmark gives the ID of the reading shown, the newest of train 1, so later queries follow
    // that row whatever its key becomes.
    const qint64 id = w->adoPrimaryRS->bookmark();
    const QVariant before = e.scalar("SELECT PermFlow FROM Data WHERE ID = ?", {id});
    w->cmdEdit->click();
    w->txtFields[box]->setText(typed);
    if (!refusal.isEmpty()) e.prompts().onMessage(refusal, Buttons::OK, "Hevrin", Answer::OK);
    w->cmdUpdate->click();
    QCOMPARE(w->mode(), refusal.isEmpty() ? RecordMode::Browsing : RecordMode::Editing);
    // For the key boxes the stored project/train is compared: the typed value on success, the
    // fixture's P1/1 when refused.
    if (box == 0 || box == 1) {
        const QString key =
            e.scalar("SELECT ProjectID || '/' || TrainNumber FROM Data WHERE ID = ?", {id}).toString();
        QCOMPARE(key, refusal.isEmpty() ? "P1/" + typed : stored);
        if (refusal.isEmpty()) QCOMPARE(e.readings(1), 2);
    }
    if (box == 2) {
        QCOMPARE(e.scalar("SELECT TheDate FROM Data WHERE ID = ?", {id}).toString(), stored);
        // Shown back in the computer's own form.
        if (refusal.isEmpty()) QCOMPARE(w->txtFields[2]->text(), ShortDateTimeText(parseDbDate(stored)));
    }
    const QVariant flow = e.scalar("SELECT PermFlow FROM Data WHERE ID = ?", {id});
    // When a flow is stored, the two bank flows add up to it: 70 typed gives bank 1 50 beside bank
    // 2's 20.
    if (box == 4 && refusal.isEmpty() && !flow.isNull()) // the bank sum a recalculation takes
        QCOMPARE(e.scalar("SELECT PermFlow_1 + PermFlow_2 FROM Data WHERE ID = ?", {id}).toDouble(),
                 flow.toDouble());
    // An emptied PermFlow row stores NULL, compared as an empty string.
    if (box == 4 && refusal.isEmpty())
        QCOMPARE(flow.isNull() ? QString() : QString::number(flow.toDouble()), stored);
    else
        QCOMPARE(flow, before); // a refused number leaves the stored one
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

void tst_Editors::readingsAfterARefusal_data() {
    QTest::addColumn<bool>("cancel"); // else the date first shown is typed back and Update pressed
    QTest::newRow("the original date typed back") << false;
    QTest::newRow("Cancel") << true;
}

// A refused date does not stay behind the box that showed it: typed back, the other edit is
// stored; Cancel shows the reading that was edited, as stored.
void tst_Editors::readingsAfterARefusal() {
    QFETCH(bool, cancel);
    Readings e;
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    const qint64 id = w->adoPrimaryRS->bookmark();
    // The date and flow first shown are kept to type back and to compare after Cancel.
    const QString date = w->txtFields[2]->text(), flow = w->txtFields[4]->text();
    w->cmdEdit->click();
    // 10 May 08:00 is another reading's date on the same train, so Update is refused with a
    // message about that date.
    w->txtFields[2]->setText("2020-05-10 08:00");
    w->txtFields[4]->setText("290.5");
    e.prompts().onMessage("A reading dated", Buttons::OK, "Hevrin", Answer::OK);
    w->cmdUpdate->click();
    if (cancel) {
        w->cmdCancel->click();
    } else {
        // Typing the original date back clears the clash, so the same Update stores the flow typed
        // with it.
        w->txtFields[2]->setText(date);
        w->cmdUpdate->click();
    }
    QCOMPARE(w->mode(), RecordMode::Browsing);
    QCOMPARE(w->lblStatus->text(), QString("Record: 3"));
    QCOMPARE(w->txtFields[2]->text(), date);
    QCOMPARE(w->txtFields[4]->text(), cancel ? flow : QString("290.5"));
    // The refused date never reached the file on either path.
    QCOMPARE(e.scalar("SELECT TheDate FROM Data WHERE ID = ?", {id}).toString(),
             QString("2020-05-20 10:00:00"));
    // PermFlow is 290.5 only when the edit was retried; Cancel discards it.
    QCOMPARE(e.scalar("SELECT PermFlow = 290.5 FROM Data WHERE ID = ?", {id}).toBool(), !cancel);
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

void tst_Editors::readingsCancelWhenTheReadFails_data() {
    QTest::addColumn<bool>("lock"); // else an Update the file-size limit refused, the limit kept
    QTest::addColumn<QString>("said");
    QTest::newRow("another program's lock") << true << "locked";
    QTest::newRow("after an Update past the file-size limit") << false << "file-size limit";
}

// Cancel reads the edited reading again; when it cannot, it says so, the window stays usable
// and no journal stays beside the database.
void tst_Editors::readingsCancelWhenTheReadFails() {
    QFETCH(bool, lock);
    QFETCH(QString, said);
    Readings e;
    // The edited reading and its index entries in the back half of the file, past the limit.
    {
        // The 2000 notes of 200 characters each grow the file, and the edited reading is given the
        // highest ID, so reading it needs pages from the back half.
        Database d = Database::open(e.db);
        Transaction t(d);
        for (int i = 0; i < 2000; ++i)
            d.exec("INSERT INTO Data (ProjectID, TrainNumber, TheDate, PermFlow, Note1) VALUES ('P1', 2, ?, "
                   "1, ?)",
                   {QDateTime(QDate(2021, 1, 1), QTime()).addSecs(i * 600).toString("yyyy-MM-dd HH:mm:ss"),
                    QString(200, 'n')});
        // The newest train-1 reading is the one the window opens on and edits below.
        d.exec("UPDATE Data SET ID = 1000000 WHERE TrainNumber = 1 AND TheDate = '2020-05-20 10:00:00'");
        t.commit();
    }
    // The previous wait is returned and kept in Restore; a short wait makes a read under another
    // program's lock fail quickly.
    const int wait = Database::setLockWait(100);
    // Puts the lock wait and the file-size limit back on every exit, including an early return
    // from a failing check.
    struct Restore {
        int wait;
        rlimit limit{};
        ~Restore() {
            Database::setLockWait(wait);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    } restore{wait};
    ::getrlimit(RLIMIT_FSIZE, &restore.limit);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; the test needs
    // the process to carry on after the refused write.
    IgnoreFileSizeSignal();
    std::unique_ptr<frmEditData> w(open<frmEditData>(e.p()));
    QCOMPARE(w->lblStatus->text(), QString("Record: 3"));
    const QString flow = w->txtFields[4]->text();
    w->cmdEdit->click();
    w->txtFields[4]->setText("290.5");
    std::optional<test::ForeignLock> held;
    // One message containing said is expected in each row, so any further prompt would leave
    // verify() reporting it.
    e.prompts().onMessage(said, Buttons::OK, "Hevrin", Answer::OK);
    if (lock) {
        // Another connection takes an exclusive lock, so Cancel's re-read cannot get at the file.
        held.emplace(e.db, test::ForeignLock::Kind::Exclusive);
        QVERIFY(held->held());
    } else {
        rlimit low = restore.limit;
        // Half the current size means any write that reaches the back half of the file fails.
        low.rlim_cur = rlim_t(QFileInfo(e.db).size() / 2);
        ::setrlimit(RLIMIT_FSIZE, &low);
        w->cmdUpdate->click();
        QCOMPARE(w->mode(), RecordMode::Editing);
    }
    // Cancel tries to read the reading again, fails, says so and still returns to Browsing.
    w->cmdCancel->click();
    QCOMPARE(w->mode(), RecordMode::Browsing);
    // No rollback journal may be left beside the database after the failed steps.
    QVERIFY(!QFile::exists(e.db + "-journal"));
    // The lock and the limit are lifted before navigating, so the reads below succeed.
    held.reset();
    ::setrlimit(RLIMIT_FSIZE, &restore.limit);
    // First then Last reloads the newest reading, which must still show the original flow.
    w->cmdFirst->click();
    w->cmdLast->click();
    QCOMPARE(w->txtFields[4]->text(), flow);
    QCOMPARE(e.scalar("SELECT count(*) FROM Data WHERE PermFlow = 290.5").toInt(), 0);
    // integrity_check returns the single row "ok" when the file is sound.
    QCOMPARE(e.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

namespace {

// Maps an editor's class name to a newly opened window; any other name gives nullptr, which the
// caller's QVERIFY catches.
RecordEditorWindow* openEditor(const QString& name, Program& p) {
    if (name == "frmEditData") return open<frmEditData>(p);
    if (name == "frmEvent") return open<frmEvent>(p);
    if (name == "frmElementSpecs") return open<frmElementSpecs>(p);
    if (name == "frmUserDefined") return open<frmUserDefined>(p);
    return nullptr;
}

} // namespace

// Box indices are per editor; the close uses the window's close box or the button named Command1.
void tst_Editors::closeOverTypedInput_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("start"); // the button that begins the edit
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");  // empty: nothing typed
    QTest::addColumn<QString>("stored"); // counts the typed value where it would be stored
    QTest::addColumn<bool>("closeBox");  // the window's close box, else its Close/Exit button
    const QString temperature = "SELECT count(*) FROM Data WHERE Temperature = 24.1";
    const QString event = "SELECT count(*) FROM Events WHERE EventType = 'Antiscalant dose change'";
    const QString element = "SELECT count(*) FROM ElementSpecs WHERE Model = 'Plant spare'";
    const QString caption = "SELECT count(*) FROM UserDefined WHERE TurbidityRaw = 'Silt raw'";
    QTest::newRow("reading, Close/Exit") << "frmEditData"
                                         << "cmdEdit" << 11 << "24.1" << temperature << false;
    QTest::newRow("reading, close box") << "frmEditData"
                                        << "cmdEdit" << 11 << "24.1" << temperature << true;
    QTest::newRow("event type, added") << "frmEvent"
                                       << "cmdAdd" << 1 << "Antiscalant dose change" << event << true;
    QTest::newRow("element, edited") << "frmElementSpecs"
                                     << "cmdEdit" << 0 << "Plant spare" << element << true;
    QTest::newRow("user field, edited") << "frmUserDefined"
                                        << "cmdEdit" << 1 << "Silt raw" << caption << true;
    QTest::newRow("reading, nothing typed") << "frmEditData"
                                            << "cmdEdit" << 11 << "" << temperature << false;
    QTest::newRow("event type, nothing typed") << "frmEvent"
                                               << "cmdAdd" << 1 << "" << event << true;
    // The defaults a new element starts with were not typed.
    QTest::newRow("element, defaults only") << "frmElementSpecs"
                                            << "cmdAdd" << 0 << "" << element << true;
}

// Closing over typed, unstored values asks as data entry does; No keeps the window and the values.
void tst_Editors::closeOverTypedInput() {
    QFETCH(QString, editor);
    QFETCH(QString, start);
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, closeBox);
    // The Readings fixture plus a custom element and an event give every editor a record to edit.
    Readings e;
    const QString elements = test::makeElementDatabase(ElementDatabasePath(e.p()));
    test::insertRow(elements, "ElementSpecs", {{"Model", "Mine"}, {"Custom", -1}, {"SE", 30.0}});
    test::insertRow(e.db, "Events", {{"EventID", 6}, {"EventType", "Flush"}});
    std::unique_ptr<RecordEditorWindow> w(openEditor(editor, e.p()));
    QVERIFY(w);
    w->show();
    // The button is looked up by object name, so start must match a QPushButton child's name.
    w->findChild<QPushButton*>(start)->click();
    QLineEdit* field = w->txtFields[box];
    if (!typed.isEmpty()) {
        // Selecting first makes the typed text replace the box's contents instead of adding to
        // them.
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    // The text at close time, compared after the No answer to show that the values were kept.
    const QString held = field->text();
    const auto closeWindow = [&] {
        if (closeBox)
            w->close();
        else
            w->findChild<QPushButton*>("Command1")->click();
    };
    const QString question = "The values you typed have not been saved. Close and lose them?";
    if (!typed.isEmpty()) {
        // The question defaults to No; answering No must cancel the close.
        e.prompts().onMessage(question, Buttons::YesNoDefaultNo, "Hevrin", Answer::No);
        closeWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(field->text(), held);
        // The window stays in its editing or adding mode, not back to browsing.
        QVERIFY(w->mode() != RecordMode::Browsing);
        e.prompts().onMessage(question, Buttons::YesNoDefaultNo, "Hevrin", Answer::Yes);
    }
    // With typed values this close is answered Yes; with nothing typed it closes without any
    // question.
    closeWindow();
    QVERIFY(!w->isVisible());
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
    Database d = Database::open(editor == "frmElementSpecs" ? elements : e.db);
    // Neither close stored the typed value.
    QCOMPARE(d.scalar(stored).toInt(), 0);
}

namespace {

// Shows the window so layout is done, then fails, naming the window title and mode, with every
// text cutOffTexts reports as not shown whole.
void checkWindow(QWidget* w, const QString& mode) {
    w->show();
    const QStringList cut = test::cutOffTexts(w);
    QVERIFY2(cut.isEmpty(), qPrintable(w->windowTitle() + " (" + mode + "):\n" + cut.join('\n')));
}

} // namespace

// Every window fits 1280 x 800 and shows every box's text whole, browsing, editing and adding.
void tst_Editors::windowsFitTheScreen() {
    Readings e;
    test::makeElementDatabase(ElementDatabasePath(e.p()));
    // A long custom model name tests the element window's boxes.
    test::insertRow(ElementDatabasePath(e.p()), "ElementSpecs",
                    {{"Model", "Brackish 8040 high rejection"}, {"Custom", -1}, {"SE", 37.2}});
    QVERIFY(LoadElementSpecs(e.p()));
    const QString longId = "North Bay Desalination Plant Stage 2";
    // A long project ID and a train number of two digits test the project boxes.
    test::insertProjectInfo(e.db, 3, {{"ProjectID", longId}, {"TrainNumber", 12}});
    test::insertReading(e.db, 3, {{"ProjectID", longId}, {"TrainNumber", 12}});
    // The boxes show a project ID of 20 characters and a date to the second whole.
    const QString id20 = "NORTH BAY STAGE 2 RO";
    test::insertProjectInfo(e.db, 3, {{"ProjectID", id20}, {"TrainNumber", 1}});
    // The reading dated to the second checks that the date box shows it whole.
    test::insertReading(e.db, 3, {{"ProjectID", id20}, {"TheDate", "2026-12-28 23:58:58"}});
    e.p().CurrentProject.ProjectID = id20;
    // Marks the project loaded, so windows that depend on a current project open on it.
    e.p().CurrentProjectLoaded = true;
    for (RecordEditorWindow* w : std::initializer_list<RecordEditorWindow*>{
             open<frmEditData>(e.p()), open<frmElementSpecs>(e.p()), open<frmEvent>(e.p()),
             open<frmEditProject>(e.p()), open<frmUserDefined>(e.p())}) {
        QVERIFY(w);
        checkWindow(w, "browsing");
        for (QPushButton* mode : {w->cmdEdit, w->cmdAdd}) {
            // Modes a window hides or disables are skipped.
            if (!mode->isVisible() || !mode->isEnabled()) continue;
            mode->click();
            checkWindow(w, mode == w->cmdEdit ? "editing" : "adding");
            // Cancel returns to browsing before the next mode is tried.
            w->cmdCancel->click();
        }
        // Delete-on-close is off and nothing else owns the window, so it is deleted here.
        delete w;
    }
    // The export window is checked in both text and CSV mode, each after choosing a long file
    // name.
    for (const bool csv : {false, true}) {
        e.p().ExportCsvMode = csv;
        FrmExportData x(e.p());
        x.setAttribute(Qt::WA_DeleteOnClose, false);
        x.CmbProjectId->setCurrentIndex(0);
        // The queued save path is returned to the file dialog the button opens.
        e.prompts().onSaveFile(e.env.path("a long folder name/and a longer export file name.txt"));
        (csv ? x.cmdCSVFile : x.cmdTXTfile)->click();
        checkWindow(&x, csv ? "csv" : "text");
    }
    {
        FrmImportData x(e.p());
        x.setAttribute(Qt::WA_DeleteOnClose, false);
        checkWindow(&x, "opened");
        // A file of the long project, to be added to it.
        QDir().mkpath(e.env.path("a long folder name"));
        const QString file = e.env.path("a long folder name/and a longer import file name.txt");
        {
            e.p().ExportCsvMode = false;
            // The version fields are set before CreateFile writes the file the import window
            // reads.
            e.p().DbVersionNumber = 1003000;
            e.p().DbVersionMinor = 3;
            e.p().DbVersionRevision = 38;
            ExportRequest r{0, longId + " Train:12", {}, {}, true, file, {}};
            // Writes an export of the long project's train 12 to the long path for the import
            // window to read.
            CreateFile(e.p(), r);
        }
        e.prompts().onOpenFile(file);
        // The project already exists; No is the answer given to that question.
        e.prompts().onMessage("This PROJECT exists already", Buttons::YesNoCancel, "Hevrin", Answer::No);
        x.cmdCSVFile->click();
        // Import is enabled only once the file was accepted; on failure every prompt shown is
        // printed.
        QVERIFY2(x.cmdImport->isEnabled(), qPrintable(e.prompts().shown().join("; ")));
        checkWindow(&x, "file chosen");
    }
    {
        rows x(e.p());
        x.setAttribute(Qt::WA_DeleteOnClose, false);
        checkWindow(&x, "view");
    }
    QVERIFY2(e.verify().isEmpty(), qPrintable(e.verify()));
}

HV_FIT_TEST_MAIN(tst_Editors)
#include "tst_editors.moc"
