/*
 * Exercises the record-editor behaviour shared by the maintenance windows. frmEvent covers button
 * states, navigation keys, beeps and deletion, and frmUserDefined covers creating a project's row
 * from the 'Default' row and its Enter order. The window registry and the free functions
 * SkipToDateIndex and RulebookRefusal are tested as well. EventEditor builds a blank database plus
 * chosen Events rows, opens the window with beeps counted, and reads results back through a fresh
 * connection. Interactive tests script their expected prompts in advance and end by checking that
 * prompts.verify() is empty.
 */
#include <QtTest>

#include "maintenance/recordeditor.h"
#include "maintenance/ui/editorwindows.h"
#include "maintenance/ui/frmevent.h"
#include "maintenance/ui/frmuserdefined.h"
#include "support/fixtures.h"
#include "support/testenv.h"

using namespace hv;

namespace {

QDateTime at(const QString& text) {
    return parseDbDate(text);
}

// The record strip's buttons that are not hidden, by name.
QStringList shownButtons(RecordEditorWindow& w) {
    // Buttons are collected in a fixed order, so the expected name lists in buttonsPerState follow
    // it. Navigation buttons are left out because they are disabled, not hidden.
    QStringList out;
    for (QPushButton* b :
         {w.cmdAdd, w.cmdUpdate, w.cmdEdit, w.cmdCancel, w.cmdDelete, w.cmdRefresh, w.cmdClose})
        if (!b->isHidden()) out << b->objectName();
    return out;
}

struct EventEditor {
    test::TestEnv env;
    std::unique_ptr<frmEvent> w;
    int beeps = 0;
    // Each id becomes an Events row typed "Type <id>". The blank database already holds six Events
    // rows, all with EventID 5 or less, which is why the tests count only EventID > 5.
    explicit EventEditor(const QList<int>& ids) {
        test::makeBlankDatabase(env.path("db.hv3.mdb"));
        for (int id : ids)
            test::insertRow(env.path("db.hv3.mdb"), "Events",
                            {{"EventID", id}, {"EventType", QString("Type %1").arg(id)}});
        w = std::make_unique<frmEvent>(env.prog());
        // With this off, close() in a test only hides the window, and the unique_ptr stays its
        // sole owner.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // The beep is replaced by a counter, so tests can assert how often navigation past an end
        // beeped.
        w->Beep = [this] { ++beeps; };
        // A failed load throws from the constructor, failing the test before any click.
        if (!w->Form_Load()) throw std::runtime_error("not loaded");
    }
    // Opens a new connection per query, reading what the window has stored.
    QVariant scalar(const QString& sql) {
        Database db = Database::open(env.path("db.hv3.mdb"));
        return db.scalar(sql);
    }
};

} // namespace

class tst_RecordEditor : public QObject {
    Q_OBJECT
private slots:
    void buttonsPerState_data();
    void buttonsPerState();
    void navigationAndBeeps();
    void deleteToTheEnd();
    void skipToDate_data();
    void skipToDate();
    void userDefinedRowFromDefault();
    void registration();
    void rulebookRefusal_data();
    void rulebookRefusal();
};

void tst_RecordEditor::buttonsPerState_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("browsing");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rows");
    // While browsing, Add, Edit, Delete, Refresh and Close show; while adding or editing, only
    // Update and Cancel.
    const QStringList browse{"cmdAdd", "cmdEdit", "cmdDelete", "cmdRefresh", "cmdClose"};
    const QStringList edit{"cmdUpdate", "cmdCancel"};
    // rows counts Events with EventID above 5: the three seeded, or four once an Add is saved.
    QTest::newRow("browsing") << QStringList{} << browse << true << "Record: 1" << 3;
    QTest::newRow("adding") << QStringList{"add"} << edit << false << "Add record" << 3;
    QTest::newRow("editing") << QStringList{"edit"} << edit << false << "Edit record" << 3;
    // Cancel goes back to the record Add left (the second one).
    QTest::newRow("add, cancel") << QStringList{"next", "add", "cancel"} << browse << true << "Record: 2"
                                 << 3;
    // Add then Update stores a fourth record and stays on it, hence "Record: 4".
    QTest::newRow("add, update") << QStringList{"add", "type", "update"} << browse << true << "Record: 4"
                                 << 4;
    // Saving an edit of the second record keeps position 2 and stores the typed text.
    QTest::newRow("edit, update") << QStringList{"next", "edit", "type", "update"} << browse << true
                                  << "Record: 2" << 3;
    // Cancel after Edit stays on the record edited, also after an earlier Add.
    QTest::newRow("edit, cancel") << QStringList{"last", "edit", "type", "cancel"} << browse << true
                                  << "Record: 3" << 3;
    QTest::newRow("add, cancel, edit, cancel")
        << QStringList{"next", "add", "cancel", "last", "edit", "type", "cancel"} << browse << true
        << "Record: 3" << 3;
}

void tst_RecordEditor::buttonsPerState() {
    QFETCH(QStringList, actions);
    QFETCH(QStringList, shown);
    QFETCH(bool, browsing);
    QFETCH(QString, status);
    QFETCH(int, rows);
    EventEditor e({6, 7, 8});
    frmEvent& w = *e.w;
    // Actions run in order; "type" writes into txtFields[1], the field whose saved text lands in
    // EventType.
    for (const QString& a : actions) {
        if (a == "add")
            w.cmdAdd->click();
        else if (a == "edit")
            w.cmdEdit->click();
        else if (a == "cancel")
            w.cmdCancel->click();
        else if (a == "update")
            w.cmdUpdate->click();
        else if (a == "next")
            w.cmdNext->click();
        else if (a == "last")
            w.cmdLast->click();
        else if (a == "type")
            w.txtFields[1]->setText("Typed");
    }
    QCOMPARE(shownButtons(w), shown);
    // Navigation buttons are enabled only while browsing, and the typed field is read-only exactly
    // then.
    for (QPushButton* b : {w.cmdFirst, w.cmdPrevious, w.cmdNext, w.cmdLast})
        QCOMPARE(b->isEnabled(), browsing);
    QCOMPARE(w.txtFields[1]->isReadOnly(), browsing);
    QCOMPARE(w.lblStatus->text(), status);
    QCOMPARE(e.scalar("SELECT count(*) FROM Events WHERE EventID > 5").toInt(), rows);
    // Typed text reaches the table only when Update ends the sequence; a Cancel after typing
    // leaves no 'Typed' row.
    const bool typed = actions.contains("type") && actions.last() == "update";
    QCOMPARE(e.scalar("SELECT count(*) FROM Events WHERE EventType = 'Typed'").toInt(), typed ? 1 : 0);
    if (typed) QCOMPARE(w.txtFields[1]->text(), QString("Typed"));
    QVERIFY2(e.env.prompts.verify().isEmpty(), qPrintable(e.env.prompts.verify()));
}

void tst_RecordEditor::navigationAndBeeps() {
    EventEditor e({6, 7, 8});
    frmEvent& w = *e.w;
    // Previous on the first record stays put and beeps.
    w.cmdPrevious->click(); // on the first record
    QCOMPARE(e.beeps, 1);
    QCOMPARE(w.lblStatus->text(), QString("Record: 1"));
    // Ctrl+Down jumps to the last record, EventID 8.
    w.Form_KeyDown(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(w.txtFields[0]->text(), QString("8"));
    // Next on the last record beeps, raising the count to 2.
    w.cmdNext->click();
    QCOMPARE(e.beeps, 2);
    QCOMPARE(w.lblStatus->text(), QString("Record: 3"));
    // Ctrl+Shift+Up is a plain Up.
    w.Form_KeyDown(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.lblStatus->text(), QString("Record: 2"));
    w.Form_KeyDown(Qt::Key_Home, Qt::NoModifier);
    QCOMPARE(w.lblStatus->text(), QString("Record: 1"));
    // While editing the keys do nothing, Esc included.
    w.show();
    w.cmdEdit->click();
    w.Form_KeyDown(Qt::Key_End, Qt::NoModifier);
    w.Form_KeyDown(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(w.isVisible());
    QCOMPARE(w.lblStatus->text(), QString("Edit record"));
    w.cmdCancel->click();
    // Back in browse mode, Esc pressed in a text field reaches the window and closes it.
    QTest::keyClick(w.txtFields[1], Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // End and Esc while editing neither moved, closed nor beeped.
    QCOMPARE(e.beeps, 2);
}

void tst_RecordEditor::deleteToTheEnd() {
    EventEditor e({6, 7, 8});
    frmEvent& w = *e.w;
    w.cmdLast->click();
    w.cmdDelete->click(); // the last record: the new last one is shown
    QCOMPARE(w.txtFields[0]->text(), QString("7"));
    QCOMPARE(w.lblStatus->text(), QString("Record: 2"));
    w.cmdDelete->click();
    QCOMPARE(w.txtFields[0]->text(), QString("6"));
    // Only deleting the last remaining record brings this message; verify() fails if the earlier
    // deletes showed it.
    e.env.prompts.onMessage("No more records.", Buttons::OK, "Hevrin", Answer::OK);
    w.cmdDelete->click(); // the only one left
    QCOMPARE(e.scalar("SELECT count(*) FROM Events WHERE EventID > 5").toInt(), 0);
    QCOMPARE(e.scalar("SELECT count(*) FROM Events").toInt(), 6); // the built-in rows stay
    // With no records left, the fields are blank, and Next and Previous neither move nor beep.
    QVERIFY(w.txtFields[0]->text().isEmpty());
    w.cmdNext->click();
    w.cmdPrevious->click();
    QCOMPARE(e.beeps, 0);
    QVERIFY2(e.env.prompts.verify().isEmpty(), qPrintable(e.env.prompts.verify()));
}

void tst_RecordEditor::skipToDate_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("expected");
    // Readings: 0 = 1 May 10:00, 1 = 10 May 08:00, 2 = 20 May 10:00.
    QTest::newRow("between, from the end") << 2 << "2020-05-10 00:00:00" << 1;
    // From before the target, the index steps forward while the next reading is strictly earlier.
    // From 0, reading 1 is already later, so it stays at 0.
    QTest::newRow("between, from the start") << 0 << "2020-05-10 00:00:00" << 0;
    QTest::newRow("between, from the middle") << 1 << "2020-05-15 00:00:00" << 1;
    QTest::newRow("after all, from the start") << 0 << "2020-06-01 00:00:00" << 2;
    QTest::newRow("after all, from the end") << 2 << "2020-06-01 00:00:00" << 2;
    QTest::newRow("before all, from the end") << 2 << "2020-04-01 00:00:00" << 0;
    QTest::newRow("before all, from the middle") << 1 << "2020-04-01 00:00:00" << 0;
    // An equal reading is neither strictly earlier nor strictly later. Stepping back from 2 stops
    // at 2 because reading 1 equals the target, and stepping forward from 0 stays at 0.
    QTest::newRow("exactly on one, from after it") << 2 << "2020-05-10 08:00:00" << 2;
    QTest::newRow("exactly on one, from before it") << 0 << "2020-05-10 08:00:00" << 0;
    QTest::newRow("exactly on the first, nothing before") << 0 << "2020-05-01 10:00:00" << 0;
}

void tst_RecordEditor::skipToDate() {
    QFETCH(int, from);
    QFETCH(QString, target);
    QFETCH(int, expected);
    const std::vector<QDateTime> dates{at("2020-05-01 10:00:00"), at("2020-05-10 08:00:00"),
                                       at("2020-05-20 10:00:00")};
    QCOMPARE(SkipToDateIndex(dates, from, at(target)), expected);
    // An empty list yields -1 whatever the start and the target.
    QCOMPARE(SkipToDateIndex({}, 0, at(target)), -1);
}

void tst_RecordEditor::userDefinedRowFromDefault() {
    test::TestEnv env;
    const QString db = test::makeBlankDatabase(env.path("db.hv3.mdb"));
    {
        Database d = Database::open(db);
        // Two 'Default' values are changed so that the copied row can be told apart from the
        // table's own column defaults.
        d.exec("UPDATE UserDefined SET TurbidityRaw = 'NTU raw', UnitsORP = 'mV ref' WHERE ProjectID = "
               "'Default'");
    }
    // The ID contains an apostrophe, which would break SQL that spliced it into text; the row must
    // still be created under it.
    env.prog().CurrentProject.ProjectID = "O'Hara";
    frmUserDefined w(env.prog());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // With no row for this project, Form_Load creates one from 'Default' and shows it as record 1.
    QVERIFY(w.Form_Load());
    QCOMPARE(w.lblStatus->text(), QString("Record: 1"));
    QCOMPARE(w.txtFields[0]->text(), QString("O'Hara"));
    QVERIFY(!w.txtFields[0]->isEnabled());
    QVERIFY(w.cmdAdd->isHidden());
    // Every value of the 'Default' row, not only the project ID.
    Database d = Database::open(db);
    const DbRows rows = d.select("SELECT * FROM UserDefined WHERE ProjectID = ?", {"O'Hara"});
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.first().toText("TurbidityRaw"), QString("NTU raw"));
    QCOMPARE(rows.first().toText("UnitsORP"), QString("mV ref"));
    // SDIFeed was left unchanged in 'Default', so its blank-database value is copied as well.
    QCOMPARE(rows.first().toText("SDIFeed"), QString("SDIFeed"));
    QCOMPARE(w.txtFields[1]->text(), QString("NTU raw"));

    // Edit stays available after the cancel; Enter walks name 1, unit 1, name 2 ... unit 5, name 1.
    w.cmdEdit->click();
    QVERIFY(w.cmdAdd->isHidden());
    w.txtFields[1]->setFocus();
    QList<int> visited;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        // The number after the first ten characters of the focused field's object name is its
        // txtFields index.
        visited << w.focusWidget()->objectName().mid(10).toInt();
    }
    // Names are fields 1 to 5 and units fields 6 to 10. Enter goes from name i to unit i+5, from
    // unit i+5 to name i+1, and from unit 10 back to name 1.
    QCOMPARE(visited, (QList<int>{6, 2, 7, 3, 8, 4, 9, 5, 10, 1}));
    // Field 6 is unit 1, which is stored in UnitsTRaw.
    w.txtFields[6]->setText("FTU");
    w.cmdUpdate->click();
    QVERIFY(w.cmdAdd->isHidden());
    QCOMPARE(d.scalar("SELECT UnitsTRaw FROM UserDefined WHERE ProjectID = ?", {"O'Hara"}).toString(),
             QString("FTU"));
    QVERIFY2(env.prompts.verify().isEmpty(), qPrintable(env.prompts.verify()));
}

void tst_RecordEditor::registration() {
    test::TestEnv env;
    // Registers a factory per window name on the program's window registry.
    RegisterEditorWindows(env.prog());
    for (const char* name :
         {"frmEditProject", "frmEvent", "frmElementSpecs", "frmUserDefined", "frmEditData"})
        QVERIFY2(env.prog().windows.hasFactory(name), name);
    // Without a database the window says why and is not shown.
    env.prompts.onMessage("Could not find file", Buttons::OK, "Hevrin", Answer::OK);
    QVERIFY(!env.prog().windows.showSingle("frmEvent"));
    QVERIFY2(env.prompts.verify().isEmpty(), qPrintable(env.prompts.verify()));
    // With a database each opens once, modeless.
    test::makeBlankDatabase(env.path("db.hv3.mdb"));
    test::makeElementDatabase(env.path("ostrelmem.mdb"));
    // Gives P1 train 1, set as current below, a ProjectInfo row.
    test::insertProjectInfo(env.path("db.hv3.mdb"), 2);
    env.prog().CurrentProject.ProjectID = "P1";
    env.prog().CurrentProject.TrainNumber = 1;
    for (const char* name :
         {"frmEditProject", "frmEvent", "frmElementSpecs", "frmUserDefined", "frmEditData"}) {
        QWidget* w = env.prog().windows.showSingle(name);
        QVERIFY2(w && w->isVisible(), name);
        // A second showSingle returns the same widget instead of opening another.
        QCOMPARE(env.prog().windows.showSingle(name), w);
    }
    // unloadAll must succeed with all five windows open.
    QVERIFY(env.prog().windows.unloadAll());
    QVERIFY2(env.prompts.verify().isEmpty(), qPrintable(env.prompts.verify()));
}

void tst_RecordEditor::rulebookRefusal_data() {
    // true edits the ProjectInfo row, false the single Data reading.
    QTest::addColumn<bool>("project"); // ProjectInfo's row, else a reading
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refusal");    // empty: stored
    // When nonzero, bankOneFlow is the PermFlow_1 expected after saving.
    QTest::addColumn<double>("bankOneFlow"); // PermFlow_1 stored; 0: not asked
    // EventID allows up to 32767, so 32768 is the first refused value.
    QTest::newRow("EventID 32767") << false << "EventID" << QVariant(32767) << "" << 0.0;
    QTest::newRow("EventID 32768") << false << "EventID" << QVariant(32768)
                                   << "EventID holds \"32768\", which is not a whole number from 0 to 32767."
                                   << 0.0;
    QTest::newRow("Bank 0") << false << "Bank" << QVariant(0)
                            << "Bank holds \"0\", which is not a whole number from 1 to 3." << 0.0;
    // The expected text formats 1.5 with the current locale, as the refusal must.
    QTest::newRow("a fractional train") << false << "TrainNumber" << QVariant(1.5)
                                        << "TrainNumber holds \"" + QLocale().toString(1.5) +
                                               "\", which is not a whole number from 1 to 32767."
                                        << 0.0;
    // pH may be left empty, while TheDate may not.
    QTest::newRow("pH emptied") << false << "pH" << QVariant() << "" << 0.0;
    QTest::newRow("TheDate emptied") << false << "TheDate" << QVariant()
                                     << "TheDate holds no value, and one is needed." << 0.0;
    QTest::newRow("NumBanks 4") << true << "NumBanks" << QVariant(4)
                                << "NumBanks holds \"4\", which is not a whole number from 1 to 3." << 0.0;
    QTest::newRow("NumBanks emptied")
        << true << "NumBanks" << QVariant() << "NumBanks holds no value, and one is needed." << 0.0;
    QTest::newRow("NumBanks 3") << true << "NumBanks" << QVariant(3) << "" << 0.0;
    // The reading's system and other banks kept, bank 1 follows: 60 = 36 + 16 + 8 at 33.2 uS.
    QTest::newRow("system flow, three banks") << false << "PermFlow" << QVariant(70.0) << "" << 46.0;
    // Entered bank by bank, a three-bank train keeps its bank 1 and sums the system anew.
    QTest::newRow("bank 3's flow, three banks") << false << "Permflow_3" << QVariant(12.0) << "" << 36.0;
    // 24 less the other banks' 16 and 8 leaves bank 1 with zero. RulebookRefusal passes this
    // value, so the text comes from FollowSystemFlow's error.
    QTest::newRow("no flow left for bank 1")
        << false << "PermFlow" << QVariant(24.0)
        << "PermFlow 24 less PermFlow_2 16 less PermFlow_3 8 leaves PermFlow_1 no flow. Change PermFlow_1 "
           "or the other banks' flows."
        << 0.0;
    // Only the ending is given because the refusal first names values not fixed here.
    QTest::newRow("no salt left for bank 1")
        << false << "PermuS" << QVariant(10.0)
        << "leaves PermuS_1 no conductivity. Change PermuS_1 or the other banks' values." << 0.0;
}

// An editor stores what the table's description allows, and says the common refusal otherwise;
// a reading's bank 1 follows its system and other banks as data entry derives it.
void tst_RecordEditor::rulebookRefusal() {
    QFETCH(bool, project);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, refusal);
    QFETCH(double, bankOneFlow);
    test::TestEnv env;
    const QString path = test::makeBlankDatabase(env.path("db.hv3.mdb"));
    // Gives P1 train 1 a ProjectInfo row and one Data reading, the only row the final SELECT
    // reads.
    test::insertProjectInfo(path, 3);
    test::insertReading(path, 3);
    Database db = Database::open(path);
    const QStringList balance{"ProjectID", "TrainNumber", "PermFlow", "PermuS",     "PermFlow_1",
                              "PermuS_1",  "PermFlow_2",  "PermuS_2", "Permflow_3", "PermuS_3"};
    // A reading record also loads the balance columns, so FollowSystemFlow has the system and bank
    // values at hand.
    const std::unique_ptr<RecordSet> r =
        project ? TrainProjectRecord(db, {"ID", column}, "P1", 1)
                : TrainReadingRecords(db, QStringList{"ID", column} + balance, "P1", 1);
    QVERIFY(r->hasCurrent());
    // The stored row passes as it is, so any refusal below comes from the new value.
    QCOMPARE(RulebookRefusal(project ? schema::ProjectInfo : schema::Data, *r), QString()); // nothing changed
    r->setValue(column, value);
    QString said = RulebookRefusal(project ? schema::ProjectInfo : schema::Data, *r);
    // Only readings that pass the column rules go on to the bank 1 derivation and the save; a
    // DbError from either becomes the refusal text.
    if (!project && said.isEmpty()) {
        try {
            FollowSystemFlow(db, *r);
            r->update();
        } catch (const DbError& e) {
            said = e.description();
        }
        // Stored, the banks make up the system's flow and salt where bank 1 follows; a train
        // entered bank by bank keeps its bank 1, and the calculation sums the flows anew.
        const DbRow row =
            db.select(
                  "SELECT PermFlow_1, PermFlow_1 + PermFlow_2 + Permflow_3 - PermFlow AS flow, PermuS_1 * "
                  "PermFlow_1 + PermuS_2 * PermFlow_2 + PermuS_3 * Permflow_3 - PermuS * "
                  "PermFlow AS salt FROM Data")
                .first();
        // The balance check is skipped for a bank 3 change, where bank 1 is kept rather than
        // derived.
        if (column != "Permflow_3")
            QVERIFY(qAbs(row.toDouble("flow")) < 1e-9 && qAbs(row.toDouble("salt")) < 1e-9);
        if (bankOneFlow != 0) QCOMPARE(row.toDouble("PermFlow_1"), bankOneFlow);
    }
    // A refusal is matched on its ending, since its text may begin with values not fixed in the
    // data rows.
    QVERIFY2(refusal.isEmpty() ? said.isEmpty() : said.endsWith(refusal), qPrintable(said));
}

QTEST_MAIN(tst_RecordEditor)
#include "tst_recordeditor.moc"
