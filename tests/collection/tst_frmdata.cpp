/*
 * Qt Test suite that drives the data-entry window frmData through the test Plant fixture. Each
 * test builds a plant with a bank count, project settings and sometimes a locale, then stores
 * readings in its database and opens the window. It then works the widgets and checks widget
 * texts, stored Data rows and, in most tests, that pl.problems() is empty. Every message a click
 * is expected to raise must be registered first with pl.env.prompts.onMessage, together with the
 * answer to give. The anonymous helpers build the usual two-reading history and format dates and
 * numbers the way the window shows them.
 */
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

#include "collection/entryhistory.h"
#include "collection/ui/collectionwindows.h"
#include "collection/ui/frmscadahelp.h"
#include "collectiontestsupport.h"
#include "core/settings.h"
#include "core/typedinput.h"
#include "core/units.h"
#include "normalization/recalculate.h"
#include "support/fitcheck.h"
#include "support/foreignlock.h"

using namespace hv;
using test::Plant;

namespace {

// Expected unit label of the flow rows in rowsAndHistory; it is taken from GetUnitName so the
// expectation follows that function instead of a fixed string.
QString flow() {
    return GetUnitName(3, 13);
}
// Expected unit label of the pressure rows in rowsAndHistory, taken from GetUnitName with the
// arguments as they stand.
QString press() {
    return GetUnitName(1, 8);
}

// Two stored readings: the older one day after the reference date, the newer 32 hours later.
void twoReadings(Plant& pl, int banks) {
    // ElapsedTimeHrs agrees with the dates: 2020-01-02 00:00 is 24 h after the 2020-01-01
    // reference date, and 2020-01-03 08:00 is 56 h after it. PermFlow and PermFlow_1 differ, so
    // the PermFlow row shows whether system or bank-1 values were picked.
    pl.reading(banks, {{"TheDate", "2020-01-02 00:00:00"},
                       {"ElapsedTimeHrs", 24.0},
                       {"PermFlow", 50.0},
                       {"PermFlow_1", 30.0},
                       {"ConcFlow", 19.0}});
    // The newest reading: its PermFlow 55 or PermFlow_1 33 fills Earlier-1 and the proposal, and
    // its ConcFlow 21 is the value expected in box 102.
    pl.reading(banks, {{"TheDate", "2020-01-03 08:00:00"},
                       {"ElapsedTimeHrs", 56.0},
                       {"PermFlow", 55.0},
                       {"PermFlow_1", 33.0},
                       {"ConcFlow", 21.0}});
}

// A stored date as data entry shows it: in the computer's own short form.
QString shown(const QString& date) {
    // Adds seconds so that the short text has the stored form used by twoReadings. For example,
    // "2020-01-03 08:00" becomes "2020-01-03 08:00:00", which is parsed and then formatted in the
    // short date-time form.
    return ShortDateTimeText(parseDbDate(date + ":00"));
}

// Number text in the current default locale with up to 15 significant digits and no trailing
// zeros: 60.0 gives "60", and 14.35 gives "14.35" under C and "14,35" under de_DE.
QString local(double x) {
    return QLocale().toString(x, 'g', 15);
}

} // namespace

// Each private slot is a test; a slot named X_data supplies the rows that the slot X reads back
// with QFETCH or QTEST.
class TestFrmData : public QObject {
    Q_OBJECT
private slots:
    // The expected dates of the data tables are made in the form the windows are opened under,
    // whatever the computer's own.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Rows, unit labels with their tags, hidden rows, history, reference and the proposed reading.
    void rowsAndHistory_data() {
        // Each row fixes a bank count and the system-data option and gives every text the window
        // must show for the two-reading history.
        QTest::addColumn<int>("banks");
        QTest::addColumn<bool>("systemData");
        QTest::addColumn<QStringList>("labels"); // rows 1, 2, 3, 5, 7, 10, 14
        QTest::addColumn<QString>("earlier1");   // PermFlow row
        QTest::addColumn<QString>("earlier2");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("dataInfo"); // empty: hidden
        QTest::addColumn<QString>("interval"); // save interval setting, minutes
        QTest::addColumn<QString>("proposed"); // proposed date and its elapsed hours
        // The conductivity label is compared exactly as written, with the same bank or system
        // suffix rules as the flow rows.
        const QString us = "uSiemens";
        // One bank with a 90-minute interval: the proposal is 08:00 + 90 min = 09:30 and 56 + 1.5
        // = 57.50 hours. Labels carry no suffix and the data-info line stays hidden.
        QTest::newRow("one bank") << 1 << true
                                  << QStringList{flow(), flow(), press(), press(), us, flow(), press()}
                                  << "55"
                                  << "50"
                                  << "60"
                                  << ""
                                  << "90" << shown("2020-01-03 09:30") + "|57.50";
        // Two banks with system values and no stored interval, so the default 120 minutes applies:
        // 10:00 and 56 + 2 = 58.00 hours. PermFlow shows the system values 55 and 50.
        QTest::newRow("two banks, system values")
            << 2 << true
            << QStringList{flow() + " System", flow() + " System", press() + " System", press() + " Bank1",
                           us + " System",     flow() + " Bank2",  press() + " Bank1"}
            << "55"
            << "50"
            << "60"
            << "NB: PermFlow and PermuS refer to SYSTEM LEVEL data."
            << "" << shown("2020-01-03 10:00") + "|58.00";
        // Same two banks with bank values: the PermFlow row now shows PermFlow_1, 33 and 30, with
        // a bank-1 reference of 40, and its label gets the Bank1 suffix.
        QTest::newRow("two banks, bank values")
            << 2 << false
            << QStringList{flow() + " Bank1", flow() + " System", press() + " System", press() + " Bank1",
                           us + " Bank1",     flow() + " Bank2",  press() + " Bank1"}
            << "33"
            << "30"
            << "40"
            << "NB: PermFlow and PermuS refer to BANK 1 data (not System)."
            << "" << shown("2020-01-03 10:00") + "|58.00";
        // Three banks with a 240-minute interval: 08:00 + 4 h = 12:00 and 56 + 4 = 60.00 hours.
        // Pressure and conductivity labels carry no suffix, and the bank-1 reference is 36.
        QTest::newRow("three banks, bank values") << 3 << false << QStringList{flow() + " Bank1",
                                                                               flow() + " System",
                                                                               press(),
                                                                               press(),
                                                                               us,
                                                                               flow() + " Bank2",
                                                                               press()}
                                                  << "33"
                                                  << "30"
                                                  << "36"
                                                  << ""
                                                  << "240" << shown("2020-01-03 12:00") + "|60.00";
        // Three banks are entered bank by bank, whatever the data-entry option holds.
        // clang-format off
        QTest::newRow("three banks, system data on") << 3 << true << QStringList{flow() + " Bank1", flow() + " System", press(), press(), us, flow() + " Bank2", press()} << "33" << "30" << "36" << "" << "240" << shown("2020-01-03 12:00") + "|60.00";
        // clang-format on
    }
    // Checks everything the window derives from the stored history right after opening, then a
    // recount on activation and the initial locked, non-polling state.
    void rowsAndHistory() {
        QFETCH(int, banks);
        QFETCH(bool, systemData);
        QFETCH(QStringList, labels);
        QFETCH(QString, earlier1);
        QFETCH(QString, earlier2);
        QFETCH(QString, reference);
        QFETCH(QString, dataInfo);
        QFETCH(QString, interval);
        QFETCH(QString, proposed);
        // Systemdata is stored as -1 for on and 0 for off. refph is set to a null QVariant so that
        // the pH reference falls back to the value checked at box 309.
        Plant pl(banks, {{"Systemdata", systemData ? -1 : 0}, {"refph", QVariant()}});
        twoReadings(pl, banks);
        // The interval is written to the ini file before opening, because the proposal date and
        // txtSaveInterval are read at open; rows with no interval expect the 120-minute default.
        if (!interval.isEmpty())
            WriteIniValue("Projects", "P1.Train1.SaveInterval", pl.p().IniFilePath, interval);
        frmData* w = pl.open();
        QVERIFY(w);
        QCOMPARE(pl.problems(), QString());
        QVERIFY(pl.p().DataEntryOpen);
        // The longest warning line is set before the size check so that the size hint includes it.
        w->lblWarnings->setText("Normalized Salt Passage is at least 15% above Reference Salt Passage.");
        // A hint that boundedTo leaves unchanged is no larger than test::MaxWindowSize in either
        // direction.
        QVERIFY(w->sizeHint().boundedTo(test::MaxWindowSize) == w->sizeHint());

        // Input rows in the same order as the labels column of the data rows.
        const int rows[7] = {1, 2, 3, 5, 7, 10, 14};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(w->lblUnits[size_t(rows[i])]->text(), labels[i]);
        for (int k = 0; k < ItemCount; ++k) {
            // One bank hides rows 10 to 14, and fewer than three banks hide row 20 upward. For
            // example, with two banks row 12 is shown and row 20 is hidden; each value box must
            // match its item list.
            const bool hidden = (banks == 1 && k >= 10 && k <= 14) || (banks < 3 && k >= 20);
            QVERIFY2(w->txtData[k]->isHidden() == hidden && w->cbItem[size_t(k)]->isHidden() == hidden,
                     qPrintable(QString("row %1").arg(k)));
        }
        // Box index k is the entry column, k + 100 Earlier-1, k + 200 Earlier-2 and k + 300 the
        // reference, so 101 is Earlier-1 of the PermFlow row.
        QCOMPARE(w->txtData[101]->text(), earlier1);
        QCOMPARE(w->txtData[201]->text(), earlier2);
        QCOMPARE(w->txtData[301]->text(), reference);
        // The entry column proposes the newest reading's value.
        QCOMPARE(w->txtData[1]->text(), earlier1);
        QCOMPARE(w->txtData[102]->text(), QString("21"));
        QCOMPARE(w->txtData[309]->text(), QString("7")); // no reference pH
        // The reference has no value for item 15, so it shows "N/A" instead of being left empty.
        QCOMPARE(w->txtData[315]->text(), QString("N/A"));
        // Box 100 is the date of Earlier-1, the newest stored reading; box 300 is the reference
        // date.
        QCOMPARE(w->txtData[100]->text(), shown("2020-01-03 08:00"));
        QCOMPARE(w->txtData[300]->text(), shown("2020-01-01 00:00"));
        // The proposed reading is one save interval after the newest.
        QCOMPARE(w->txtData[0]->text() + "|" + w->lblTime[0]->text(), proposed);
        // With no ini value the interval box shows 120, the same default that drove the 10:00
        // proposals.
        QCOMPARE(w->txtSaveInterval->text(), interval.isEmpty() ? QString("120") : interval);
        // lblTime holds the elapsed hours of each column with two decimals: Earlier-1 56,
        // Earlier-2 24.
        QCOMPARE(w->lblTime[1]->text(), QString("56.00"));
        QCOMPARE(w->lblTime[2]->text(), QString("24.00"));
        QCOMPARE(w->lblDataInfo->isHidden(), dataInfo.isEmpty());
        if (!dataInfo.isEmpty()) QCOMPARE(w->lblDataInfo->text(), dataInfo);
        QVERIFY(w->txtTrain->isHidden());
        // The status panel counts the stored readings of the train.
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 2"));
        // A reading another window stores is counted once this one is active again.
        pl.reading(banks, {{"TheDate", "2020-01-04 08:00:00"}});
        QEvent activated(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w, &activated);
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 3"));
        // Polling inactive, the clock running, the configuration locked.
        QCOMPARE(w->panel(2)->text(), QString("SCADA STATUS: Off"));
        QVERIFY(w->optScada[1]->isChecked() && !w->chkUseScada->isChecked());
        QVERIFY(pl.clock->isEnabled());
        // The clock ticks every 60000 ms, once a minute.
        QCOMPARE(pl.clock->interval(), 60000);
        // While the configuration is locked, the item choice, the required box and Save Config are
        // all disabled.
        QVERIFY(!w->cbItem[0]->isEnabled() && !w->chkREQD[0]->isEnabled() && !w->cmdSaveConfig->isEnabled());
    }

    // A train without readings stores its reference reading as the first one, once.
    void firstUseSave_data() {
        // Each case runs under C and de_DE so that the number texts in the history are checked in
        // both forms.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("banks");
        QTest::addColumn<bool>("systemData");
        for (const char* locale : {"C", "de_DE"}) {
            QTest::addRow("one bank, %s", locale) << locale << 1 << true;
            QTest::addRow("two banks as bank values, %s", locale) << locale << 2 << false;
            QTest::addRow("three banks, %s", locale) << locale << 3 << false;
            QTest::addRow("three banks, system data on, %s", locale) << locale << 3 << true;
        }
    }
    // A train with no readings gets its reference stored as the first reading while the window
    // opens, which is why one row exists right after open.
    void firstUseSave() {
        QFETCH(QString, locale);
        QFETCH(int, banks);
        QFETCH(bool, systemData);
        // FeeduS has a fraction so that the comparison below covers a non-integer value.
        const QVariantMap project = {{"Systemdata", systemData ? -1 : 0}, {"FeeduS", 1500.25}};
        Plant pl(banks, project, QLocale(locale));
        frmData* w = pl.open();
        QVERIFY(w);
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), 1);
        // The reference values that the first reading must repeat, built the same way the fixture
        // built the project.
        const QVariantMap ref = test::projectInfoRow(banks, project);
        const DbRow row = pl.newest();
        // The first reading carries the reference date, not the time it was saved.
        QCOMPARE(row.toText("TheDate"), QString("2020-01-01 00:00:00"));
        // The reading is the reference state: it holds the reference as the reference does.
        for (const char* c :
             {"PermFlow", "ConcFlow", "FeedPressure", "FeeduS", "PermuS", "PermFlow_2", "Permflow_3"})
            QVERIFY2(qAbs(row.toDouble(c) - ref.value(c).toDouble()) < 1e-9, c);
        // The first reading takes pH 7.2 and computes a positive normalized flow, so it is a full
        // reading and not a raw copy.
        QCOMPARE(row.toDouble("pH"), 7.2);
        QVERIFY(row.isNull("TurbidityFeed")); // an optional item the reference has no value for
        QVERIFY(row.toDouble("NormalizedPermFlow") > 0);
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 1"));
        QCOMPARE(w->lblWarnings->text(), QString());
        // The reference reading moved into Earlier-1; the entry column is free for the next.
        const QString firstFlow = local(banks == 1 ? 60.0 : ref.value("PermFlow_1").toDouble());
        QCOMPARE(w->txtData[101]->text(), firstFlow);
        // With one reading stored, Earlier-2 has nothing to show.
        QCOMPARE(w->txtData[201]->text(), QString("No Data"));
        QCOMPARE(w->txtData[1]->text(), QString());
        // The first reading sits at the reference instant, so its elapsed hours are zero, written
        // with the locale's decimal mark: "0.00" or "0,00".
        QCOMPARE(w->lblTime[1]->text(), "0" + QLocale().decimalPoint() + "00");
    }

    // The reading saved through the window normalizes exactly as the project recalculation does.
    void saveMatchesRecalculation_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("banks");
        QTest::addColumn<bool>("systemData");
        // sv_SE is added so that a third number form goes through typing and saving.
        for (const char* locale : {"C", "de_DE", "sv_SE"}) {
            QTest::addRow("one bank, %s", locale) << locale << 1 << true;
            QTest::addRow("two banks as system values, %s", locale) << locale << 2 << true;
            QTest::addRow("two banks as bank values, %s", locale) << locale << 2 << false;
            QTest::addRow("three banks, %s", locale) << locale << 3 << false;
        }
    }
    // Saves a reading typed in the window and checks that the stored row equals what
    // RecalculateProject later writes for the same row, field by field.
    void saveMatchesRecalculation() {
        QFETCH(QString, locale);
        QFETCH(int, banks);
        QFETCH(bool, systemData);
        Plant pl(banks, {{"Systemdata", systemData ? -1 : 0}}, QLocale(locale));
        // Stores one reading with the fixture's default values, which the entry column then
        // proposes.
        pl.reading(banks, {});
        frmData* w = pl.open();
        QVERIFY(w);
        using namespace item;
        // Each factor moves a proposed value away from the stored one. For example, a proposed
        // PermFlow of 60 becomes 55.8, so the save has to compute new normalized values.
        const QMap<int, double> scale{{PermFlow, 0.93}, {ConcFlow, 1.04},   {FeedPressure, 1.07},
                                      {FeeduS, 1.0005}, {PermuS, 1.21},     {PermFlow_2, 0.9},
                                      {PermuS_2, 1.17}, {PermFlow_3, 0.87}, {PermuS_3, 1.13}};
        for (auto it = scale.begin(); it != scale.end(); ++it)
            test::enter(*w, it.key(), local(QLocale().toDouble(w->txtData[it.key()]->text()) * it.value()));
        // Values with two decimals check that the stored number is the one typed, not a rounded
        // display.
        test::enter(*w, Temperature, local(14.35));
        test::enter(*w, pH, local(7.65));
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), 2);
        const DbRow saved = pl.newest();
        // What data entry stores is the number typed, not the one shown rounded.
        QCOMPARE(saved.toDouble("Temperature"), 14.35);
        QCOMPARE(saved.toDouble("pH"), 7.65);
        // The history shows the reading as stored (1500.75 as 1500.8), in the computer's form.
        QCOMPARE(w->txtData[100 + FeeduS]->text(), StoredValueText(saved.value("FeeduS")));
        QVERIFY(saved.toDouble("NormalizedPermFlow") > 0);
        // Recalculating train 1 of P1 rewrites the normalized fields of the stored rows; if the
        // window computed anything differently, a field below would change.
        QVERIFY(RecalculateProject(pl.p(), "P1", 1));
        const DbRow recalculated = pl.newest();
        // Each field is compared as a QVariant and the message names the field with both values.
        for (int i = 0; i < saved.fieldCount(); ++i)
            QVERIFY2(saved.value(i) == recalculated.value(i),
                     qPrintable(saved.fieldName(i) + ": " + saved.value(i).toString() + " vs " +
                                recalculated.value(i).toString()));
    }

    // Alarm lines of the saved reading against the reference state: a reading equal to it
    // raises none; a fifth less permeate raises the flow line; 15 % more salt in the
    // permeate raises the salt-passage line.
    void alarmsAfterSave_data() {
        // Each row gives the factors applied to proposed values before saving and the warning text
        // expected afterwards.
        QTest::addColumn<int>("banks");
        QTest::addColumn<QVariantMap>("scale"); // item number -> factor on the proposed value
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("whole"); // the label shows exactly these lines
        // The flow line ends in CR LF while the salt line does not, so a label holding only the
        // salt line compares exactly.
        const QString flowLine = "Normalized Permeate Flow is at least 15% below Reference Perm Flow.\r\n";
        const QString saltLine = "Normalized Salt Passage is at least 15% above Reference Salt Passage.";
        // Item numbers become string keys because QVariantMap is keyed by QString; alarmsAfterSave
        // turns them back with toInt.
        const QString pf = QString::number(item::PermFlow), us = QString::number(item::PermuS),
                      us2 = QString::number(item::PermuS_2), us3 = QString::number(item::PermuS_3);
        // Only this row checks a prefix: the flow line must lead, and no salt-passage line may
        // follow.
        QTest::newRow("a fifth less permeate") << 1 << QVariantMap{{pf, 0.8}} << flowLine << false;
        QTest::newRow("reference reading, one bank") << 1 << QVariantMap{} << "" << true;
        QTest::newRow("reference reading, three banks") << 3 << QVariantMap{} << "" << true;
        QTest::newRow("salt passage 15 % above, one bank")
            << 1 << QVariantMap{{us, 1.15}} << saltLine << true;
        QTest::newRow("salt passage 15 % above, two banks")
            << 2 << QVariantMap{{us, 1.15}, {us2, 1.15}} << saltLine << true;
        QTest::newRow("salt passage 15 % above, three banks")
            << 3 << QVariantMap{{us, 1.15}, {us2, 1.15}, {us3, 1.15}} << saltLine << true;
    }
    // Scales the chosen proposed values, saves, and checks the warning label against the data row.
    void alarmsAfterSave() {
        QFETCH(int, banks);
        QFETCH(QVariantMap, scale);
        QFETCH(QString, lines);
        QFETCH(bool, whole);
        // Three banks are entered bank by bank.
        Plant pl(banks, {{"Systemdata", banks == 3 ? 0 : -1}});
        pl.reading(banks, {});
        frmData* w = pl.open();
        QVERIFY(w);
        for (auto it = scale.begin(); it != scale.end(); ++it) {
            const int k = it.key().toInt();
            test::enter(*w, k, local(w->txtData[k]->text().toDouble() * it.value().toDouble()));
        }
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), 2);
        const QString shown = w->lblWarnings->text();
        // whole selects an exact comparison; otherwise the label need only start with the flow
        // line and mention no salt passage.
        if (whole) {
            QCOMPARE(shown, lines);
        } else {
            QVERIFY2(shown.startsWith(lines), qPrintable(shown));
            QVERIFY(!shown.contains("Salt Passage"));
        }
    }

    // A kept required row takes its previous value, and keeps it for the next reading.
    void requiredRowFromEarlier() {
        // One bank over the two-reading history, where ConcFlow was 19 and then 21.
        Plant pl(1);
        twoReadings(pl, 1);
        frmData* w = pl.open();
        QVERIFY(w);
        // With the keep box ticked on ConcFlow, an empty entry is filled from the newest reading
        // instead of being refused or saved empty.
        w->chkDefault[item::ConcFlow]->setChecked(true);
        test::enter(*w, item::ConcFlow, "");
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        // The stored value is 21, the newest reading's ConcFlow.
        QCOMPARE(pl.newest().toDouble("ConcFlow"), 21.0);
        // After the save, the kept row proposes 21 again, Earlier-1 is the new reading and
        // Earlier-2 the former newest, so both show 21.
        QCOMPARE(w->txtData[item::ConcFlow]->text(), QString("21"));
        QCOMPARE(w->txtData[100 + item::ConcFlow]->text(), QString("21"));
        QCOMPARE(w->txtData[200 + item::ConcFlow]->text(), QString("21"));
        // A row without the keep box starts the next reading empty.
        QCOMPARE(w->txtData[item::FeedPressure]->text(), QString());
        // Two stored readings plus the one just saved.
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 3"));
        QCOMPARE(w->panel(4)->text(), QString("Waiting for Manual Data Input"));
        QCOMPARE(w->panel(3)->text(), QString("Data Last Saved OK at: 10:30"));
    }

    // Panel 4 names the cause of the latest refusal; a save that succeeds clears it.
    void panelFourFollowsRefusals() {
        // One bank with one default reading; each save below hits a different refusal or succeeds.
        Plant pl(1);
        pl.reading(1, {});
        frmData* w = pl.open();
        QVERIFY(w);
        const int turbidity = item::TurbidityRaw;
        // An explicit date keeps the refusals below about the item values and not about the date.
        w->txtData[item::TheDate]->setText("2020-01-03 06:00");
        // Turbidity is made required and left empty, so the save is refused and panel 4 names the
        // item by its list text.
        w->chkREQD[size_t(turbidity)]->setChecked(true);
        test::enter(*w, turbidity, "");
        w->cmdSave->click();
        QCOMPARE(w->panel(4)->text(), MissingFieldText(w->cbItem[size_t(turbidity)]->currentText()));
        w->chkREQD[size_t(turbidity)]->setChecked(false);
        // A non-number text is refused with a message box, so its text is registered with an OK
        // answer before the click.
        test::enter(*w, item::ConcFlow, "abc");
        const QString bad = NotANumberText(w->cbItem[item::ConcFlow]->currentText(), "abc");
        pl.env.prompts.onMessage(bad, Buttons::OK, Title, Answer::OK);
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        // The panel starts with the same text the message box showed.
        QVERIFY2(w->panel(4)->text().startsWith(bad), qPrintable(w->panel(4)->text()));
        // A valid value saves, and the panel returns to waiting for input; this shows that a
        // refusal is not carried over.
        test::enter(*w, item::ConcFlow, "20");
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), 2);
        QCOMPARE(w->panel(4)->text(), QString("Waiting for Manual Data Input"));
    }

    // The change warning on leaving a value box.
    void changeWarning_data() {
        // typed is the text left in the ConcFlow box, whose previous value is 100.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("suppressed");
        QTest::addColumn<bool>("warns");
        // 133 differs from 100 by 33 and raises the question; Cancel restores the previous value.
        QTest::newRow("28 % asks") << "133" << false << true;
        // 128 differs from 100 by 28 and raises no question.
        QTest::newRow("25 % or less passes") << "128" << false << false;
        QTest::newRow("suppressed") << "133" << true << false;
        // A typed zero passes without a question.
        QTest::newRow("zero passes") << "0" << false << false;
    }
    // Enters a value between the focus-in and focus-out handlers and checks whether the change
    // question was asked and what the box holds afterwards.
    void changeWarning() {
        QFETCH(QString, typed);
        QFETCH(bool, suppressed);
        QFETCH(bool, warns);
        Plant pl(1);
        pl.reading(1, {{"ConcFlow", 100.0}});
        frmData* w = pl.open();
        QVERIFY(w);
        if (suppressed) {
            // Ticking the suppress box asks whether to save the setting; No keeps the ini file
            // unchanged for this test.
            pl.env.prompts.onMessage("Save this setting as default?", Buttons::YesNo, Title, Answer::No);
            w->chkWarnings->setChecked(true);
        }
        if (warns)
            pl.env.prompts.onMessage("Data is more than 28.33% different from previous value! Are you sure?",
                                     Buttons::OKCancel, Title, Answer::Cancel);
        // Focus-in records the value before the edit, and focus-out compares the new text with it;
        // without the first call there is nothing to compare against.
        w->txtData_GotFocus(item::ConcFlow);
        test::enter(*w, item::ConcFlow, typed);
        w->txtData_LostFocus(item::ConcFlow);
        QCOMPARE(pl.problems(), QString());
        // After a Cancel the box shows the earlier 100; otherwise the typed text stays.
        QCOMPARE(w->txtData[item::ConcFlow]->text(), warns ? QString("100") : typed);
    }

    // A bank 1 without flow is refused naming the two items it is derived from, not as a
    // division that failed in the database.
    void bankBalanceFailureStoresNothing() {
        // Two banks, so bank 1 flow is derived as PermFlow less PermFlow_2.
        Plant pl(2);
        pl.reading(2, {});
        frmData* w = pl.open();
        QVERIFY(w);
        // 20 for the whole equals the proposed bank-2 flow of 20 shown in the message below, so
        // bank 1 gets 20 - 20 = 0.
        test::enter(*w, item::PermFlow, "20"); // all of it from bank 2
        const QString earlier = w->txtData[101]->text();
        const QString refusal = "Perm Flow of Bank 1 (Perm Flow less PermFlow for Bank 2) is <=0";
        pl.env.prompts.onMessage(refusal, Buttons::OK, Title, Answer::OK);
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        // The message lists the two values the failed difference came from.
        QVERIFY(pl.env.prompts.shown().last().contains("PermFlow = 20\r\nPermFlow_2 = 20"));
        // Only the stored reading remains; the refused one was not written.
        QCOMPARE(pl.dataRows(), 1);
        // The panel says what failed, not that a field was empty.
        QVERIFY(w->panel(4)->text().startsWith(refusal));
        // The typed value stays for correcting, and Earlier-1 is unchanged because nothing moved
        // into history.
        QCOMPARE(w->txtData[1]->text(), QString("20"));
        QCOMPARE(w->txtData[101]->text(), earlier);
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 1"));
    }

    // An order that shows an item twice leaves another shown by no row: nothing is stored,
    // whether the order was chosen now or stored so, and the order itself is never stored,
    // not even once "Change?" has enabled "Save Config" again.
    void failedCheckStoresNothing_data() {
        // Each row sets one input row to show an item that another row already shows, either
        // chosen now or taken from a stored InputOrder.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("stored"); // the order comes from InputOrder
        QTest::addColumn<QString>("name");
        // The FeedPressure row set to ConcPressure: ConcPressure is shown twice and FeedPressure
        // by none.
        QTest::newRow("FeedPressure shown by no row")
            << int(item::FeedPressure) << int(item::ConcPressure) << false << "ConcPressure";
        QTest::newRow("no date row") << int(item::TheDate) << int(item::PermFlow) << false << "PermFlow";
        QTest::newRow("pH row showing Temperature")
            << int(item::pH) << int(item::Temperature) << false << "Temperature";
        QTest::newRow("stored order, pH row showing Temperature")
            << int(item::pH) << int(item::Temperature) << true << "Temperature";
    }
    // Shows that a duplicated item blocks both saving a reading and saving the input order, and
    // that the order is only ever stored through its own table.
    void failedCheckStoresNothing() {
        QFETCH(int, row);
        QFETCH(int, item);
        QFETCH(bool, stored);
        QFETCH(QString, name);
        Plant pl(1);
        pl.reading(1, {});
        // The stored case writes an InputOrder row where the column of that row holds the item
        // number. The other case unlocks the configuration so that the item list can be changed.
        if (stored)
            test::insertRow(pl.p().ProjectDatabasePath, "InputOrder",
                            {{"ProjectID", "P1"}, {"TrainNumber", 1}, {ItemFieldList()[row], item}});
        else
            pl.p().DataEntryConfigUnlocked = true;
        frmData* w = pl.open();
        QVERIFY(w);
        if (!stored) {
            // The list index is the item number; the change is applied on focus-out.
            w->cbItem[size_t(row)]->setCurrentIndex(item);
            w->cbItem_LostFocus(row);
        }
        QCOMPARE(w->cbItem[size_t(row)]->currentIndex(), item);
        // Both rows showing the duplicated item get the #ffff00 highlight.
        QVERIFY(w->cbItem[size_t(row)]->styleSheet().contains("#ffff00"));
        QVERIFY(w->cbItem[size_t(item)]->styleSheet().contains("#ffff00"));
        // The duplicate message shares one prefix; what follows names what was not saved, the
        // reading or the order.
        const QString twice = "\"" + name + "\" is chosen in more than one input row. ";
        pl.env.prompts.onMessage(twice + "The reading was not saved.", Buttons::OK, Title, Answer::OK);
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), 1);
        QVERIFY(!w->panel(3)->text().startsWith("Data Last Saved OK"));
        QCOMPARE(w->panel(1)->text(), QString("Num Recs: 1"));

        // Answering Yes to the change question unlocks the configuration and enables Save Config.
        pl.env.prompts.onMessage("Enable Configuration Changes?", Buttons::YesNo, Title, Answer::Yes);
        w->cmdChange->click();
        QVERIFY(w->cmdSaveConfig->isEnabled());
        pl.env.prompts.onMessage(twice + "The input order was not saved.", Buttons::OK, Title, Answer::OK);
        w->cmdSaveConfig->click();
        QCOMPARE(pl.problems(), QString());
        // Save Config is refused: InputOrder keeps only the row the test stored, and stays empty
        // otherwise.
        QCOMPARE(pl.db().scalar("SELECT count(*) FROM InputOrder WHERE ProjectID = 'P1'").toInt(),
                 stored ? 1 : 0);
        QCOMPARE(pl.db().scalar("SELECT count(*) FROM Scada WHERE ProjectID = 'P1'").toInt(), 0);
    }

    // Closing with typed values or links that were not saved asks first: No keeps the window
    // and the input, Yes closes; after a save nothing is asked.
    void closeWithTypedValues() {
        // Covers three closes: with typed values, after a save, and with typed cell links.
        Plant pl(1);
        pl.reading(1, {});
        frmData* w = pl.open();
        QVERIFY(w);
        // The window is shown so that key clicks reach its boxes and count as typing.
        w->show();
        // Clearing first makes the box hold only what is typed, "58".
        w->txtData[item::PermFlow]->clear();
        QTest::keyClicks(w->txtData[item::PermFlow], "58");
        const QString question = "The values you typed have not been saved. Close and lose them?";
        // The close question defaults to No; answering No keeps the window, the open flag and the
        // typed text.
        pl.env.prompts.onMessage(question, Buttons::YesNoDefaultNo, Title, Answer::No);
        w->cmdClose->click();
        QCOMPARE(pl.problems(), QString());
        QVERIFY(pl.window && w->isVisible() && pl.p().DataEntryOpen);
        QCOMPARE(w->txtData[item::PermFlow]->text(), QString("58"));
        pl.env.prompts.onMessage(question, Buttons::YesNoDefaultNo, Title, Answer::Yes);
        w->cmdClose->click();
        QCOMPARE(pl.problems(), QString());
        // The window is deleted later, so deferred deletes are processed before checking that the
        // fixture's window pointer is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!pl.window && !pl.p().DataEntryOpen);

        // Reopens; typing and then saving leaves nothing unsaved, so the close asks no question.
        w = pl.open();
        QVERIFY(w);
        w->show();
        QTest::keyClicks(w->txtData[item::PermFlow], "0");
        test::enter(*w, item::PermFlow, "58");
        w->cmdSave->click();
        QCOMPARE(pl.dataRows(), 2);
        w->cmdClose->click();
        QCOMPARE(pl.problems(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!pl.window);

        // Typed links are input too, as in the import: asked about until they are saved.
        pl.p().DataEntryConfigUnlocked = true;
        w = pl.open();
        QVERIFY(w);
        w->show();
        QTest::keyClicks(w->txtScadaItem[3], "R9C4");
        const QString links = "The cell links you typed have not been saved. Close and lose them?";
        pl.env.prompts.onMessage(links, Buttons::YesNoDefaultNo, Title, Answer::No);
        w->cmdClose->click();
        QCOMPARE(pl.problems(), QString());
        QVERIFY(pl.window && w->isVisible());
        // Save Config confirms with a message; after it the links are saved and closing asks
        // nothing.
        pl.env.prompts.onMessage("Updated OK!", Buttons::OK, Title, Answer::OK);
        w->cmdSaveConfig->click();
        w->cmdClose->click();
        QCOMPARE(pl.problems(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!pl.window);
    }

    // Pasted and dropped text goes in as typing it would: a value box takes a minus, the
    // interval box does not, the date box takes any text and a history box none.
    void pastedTextFilteredAsTyped_data() {
        // Each row names a box by object name, a way of putting in text, and the text the box must
        // end with.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        for (const char* how : {"typed", "pasted", "dropped"}) {
            // From "a-7x5 " a value box keeps digits and the minus, "-75"; the interval box keeps
            // digits only, "75".
            QTest::addRow("value box, %s", how) << "txtData_3" << how << "-75";
            QTest::addRow("interval box, %s", how) << "txtSaveInterval" << how << "75";
        }
        // The date box takes pasted text unchanged, trailing space included.
        QTest::newRow("date box, pasted") << "txtData_0"
                                          << "pasted"
                                          << "a-7x5 ";
        // History boxes take no pasted or dropped text.
        QTest::newRow("history box, pasted") << "txtData_103"
                                             << "pasted"
                                             << "";
        QTest::newRow("history box, dropped") << "txtData_103"
                                              << "dropped"
                                              << "";
    }
    // Puts the same text into a box by typing, pasting or dropping and checks that the result
    // matches what typing gives.
    void pastedTextFilteredAsTyped() {
        QFETCH(QString, box);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        Plant pl(1);
        pl.reading(1, {});
        frmData* w = pl.open();
        QVERIFY(w);
        w->show();
        // Boxes are found by object name, so the names in the data rows must match the window's.
        auto* edit = w->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        edit->clear();
        const QString text = "a-7x5 ";
        if (how == "typed") {
            QTest::keyClicks(edit, text);
        } else if (how == "pasted") {
            // Pasting goes through the system clipboard, which is set just before the paste key
            // sequence.
            QGuiApplication::clipboard()->setText(text);
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            QMimeData dropped;
            dropped.setText(text);
            // A drag-enter event is sent before the drop, in the order a real drag delivers them.
            QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &enter);
            QCoreApplication::sendEvent(edit, &drop);
        }
        QCOMPARE(edit->text(), expected);
        QCOMPARE(pl.problems(), QString());
    }

    // Every box, label, list entry and button shows its text whole, locked and unlocked,
    // for each bank count, and the window fits a 1280 x 800 screen; a row the bank count
    // hides shows no hide box.
    void textsShownWhole_data() {
        // Six rows: one, two and three banks, each locked and unlocked.
        QTest::addColumn<int>("banks");
        QTest::addColumn<bool>("unlocked");
        for (int banks : {1, 2, 3})
            for (bool unlocked : {false, true})
                QTest::addRow("%d banks, %s", banks, unlocked ? "unlocked" : "locked") << banks << unlocked;
    }
    // Shows the window with its longest texts and checks that none is cut off and that every
    // hidden row can be explained.
    void textsShownWhole() {
        QFETCH(int, banks);
        QFETCH(bool, unlocked);
        Plant pl(banks);
        // A reading at 03:45 gives the history a date that is not midnight, checked at box 100.
        pl.reading(banks, {{"TheDate", "2020-01-01 03:45:00"}});
        pl.p().DataEntryConfigUnlocked = unlocked;
        frmData* w = pl.open();
        QVERIFY(w);
        w->show();
        // ConfigBoxes applies the lock state set above before the texts are measured.
        w->ConfigBoxes();
        // The longest panel-4 message is set so that the cut-off check covers it.
        w->panel(4)->setText("A REQUIRED FIELD, PermBackPress_2 HAS NO DATA. SAVE FAILED!");
        // Pending layout events are processed so that widget sizes are final before measuring.
        QCoreApplication::processEvents();
        QCOMPARE(w->txtData[100]->text(), shown("2020-01-01 03:45"));
        // cutOffTexts lists each text that does not fit its widget; the check fails with all of
        // them joined.
        const QStringList cut = test::cutOffTexts(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        // Each row is shown, or hidden by its ticked hide box, or has its hide box hidden as well,
        // so no hide box stands beside a row the bank count removed.
        for (int k = 0; k < ItemCount; ++k)
            QVERIFY2(!w->txtData[k]->isHidden() || w->ChkHide[size_t(k)]->isChecked() ||
                         w->ChkHide[size_t(k)]->isHidden(),
                     qPrintable(QString("row %1").arg(k)));
        QCOMPARE(pl.problems(), QString());
    }

    // The SCADA help the window opens shows its lines whole.
    void scadaHelpShowsWhole() {
        // Three banks, unlocked, so the help button is available and opens frmScadaHelp as a child
        // of the window.
        Plant pl(3);
        pl.p().DataEntryConfigUnlocked = true;
        frmData* w = pl.open();
        QVERIFY(w);
        w->show();
        w->cmdHelp->click();
        auto* help = w->findChild<frmScadaHelp*>();
        QVERIFY(help && help->isVisible());
        const QStringList cut = test::cutOffTexts(help);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
        QCOMPARE(pl.problems(), QString());
    }

    // What a save stores: a reading whose element is missing goes in raw and is said by
    // name; a reading whose calculation fails, or whose date the train holds, is not
    // stored at all, the typed values stay for correcting, and the message says so.
    void saveOutcomes_data() {
        // Each row gives project settings, typed values, whether to save twice, the expected
        // messages, the resulting row count and panel-4 text, and whether a foreign write lock is
        // held.
        QTest::addColumn<QVariantMap>("project");
        QTest::addColumn<QVariantMap>("typed"); // item -> text
        QTest::addColumn<bool>("again");        // the same reading saved a second time
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("panel4");
        QTest::addColumn<bool>("locked"); // another program holds the database's write lock
        // An element type missing from the element database still stores the reading, so two rows,
        // but without calculated values.
        QTest::newRow("element missing from the element database")
            << QVariantMap{{"ElementType", 500}} << QVariantMap() << false
            << QStringList{"The element of this project (ElementType 500) is not in the element database."
                           "\r\n\r\nThe reading was stored without its calculated values."}
            << 2 << "Calculator returned and error. SAVE FAILED!" << false;
        // A reference with zero concentrate flow makes the calculation fail, and nothing is
        // stored.
        QTest::newRow("reference without concentrate flow")
            << QVariantMap{{"ConcFlow", 0.0}} << QVariantMap() << false
            << QStringList{"Calculation or calculated Data Storage Error 0 Calculation run caused an error "
                           "#11"}
            << 1 << "Calculator returned and error. SAVE FAILED!" << false;
        // A feed conductivity large enough to overflow the calculation is refused without storing
        // anything.
        QTest::newRow("feed conductivity the calculation overflows on")
            << QVariantMap() << QVariantMap{{QString::number(item::FeeduS), "99999999999"}} << false
            << QStringList{"Calculation or calculated Data Storage Error 0 Calculation run caused an error"}
            << 1 << "Calculator returned and error. SAVE FAILED!" << false;
        // The first save stores the reading; the second with the same date is refused, so the
        // count stays at 2.
        QTest::newRow("the same reading saved twice")
            << QVariantMap() << QVariantMap() << true
            << QStringList{"A reading dated " + ShortDateTimeText(QDateTime(QDate(2020, 1, 3), QTime(6, 0))) +
                           " is already stored for P1 train 1. Data was not saved."}
            << 2
            << "A reading dated " + ShortDateTimeText(QDateTime(QDate(2020, 1, 3), QTime(6, 0))) +
                   " is already stored for P1 train 1. Data was not saved."
            << false;
        // A lock is no missing field: the panel names the database's own cause.
        QTest::newRow("another program's lock")
            << QVariantMap() << QVariantMap() << false << QStringList{"Error in saving data."} << 1
            << "SAVE FAILED! database is locked" << true;
    }
    // Saves once or twice under each condition and checks the stored rows, panel 4, and whether
    // the entry and history columns moved.
    void saveOutcomes() {
        QFETCH(QVariantMap, project);
        QFETCH(QVariantMap, typed);
        QFETCH(bool, again);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        QFETCH(QString, panel4);
        QFETCH(bool, locked);
        Plant pl(1, project);
        pl.reading(1, {});
        frmData* w = pl.open();
        QVERIFY(w);
        // Typed values are set directly with setText, unlike test::enter in the other tests.
        for (auto it = typed.begin(); it != typed.end(); ++it)
            w->txtData[it.key().toInt()]->setText(it.value().toString());
        // A fixed date makes the duplicate message name 2020-01-03 06:00.
        w->txtData[item::TheDate]->setText("2020-01-03 06:00");
        // A snapshot of the entry column, so the second save can repeat the same input and the
        // checks can compare against it.
        std::array<QString, ItemCount> entry;
        for (int k = 0; k < ItemCount; ++k)
            entry[size_t(k)] = w->txtData[k]->text();
        // A successful save changes the entry column, so the snapshot is written back to save the
        // same reading again.
        if (again) {
            w->cmdSave->click();
            QCOMPARE(pl.dataRows(), 2);
            for (int k = 0; k < ItemCount; ++k)
                w->txtData[k]->setText(entry[size_t(k)]);
        }
        const QString earlier = w->txtData[100 + item::PermFlow]->text();
        for (const QString& m : messages)
            pl.env.prompts.onMessage(m, Buttons::OK, Title, Answer::OK);
        // The lock is held only around the click and released by reset right after it.
        auto held = locked ? std::make_unique<test::ForeignLock>(pl.p().ProjectDatabasePath,
                                                                 test::ForeignLock::Kind::Write)
                           : nullptr;
        w->cmdSave->click();
        held.reset();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.dataRows(), rows);
        QCOMPARE(w->panel(4)->text(), panel4);
        // Only the rows that store a new reading, with no refused second save, move the entry into
        // Earlier-1.
        const bool stored = rows == 2 && !again;
        // A reading not stored leaves its values in the entry column for correcting.
        QCOMPARE(w->txtData[100 + item::PermFlow]->text(), stored ? entry[item::PermFlow] : earlier);
        if (!stored) QCOMPARE(w->txtData[item::PermFlow]->text(), entry[item::PermFlow]);
        // Whatever is stored is whole: a normalized result, or none at all.
        for (const DbRow& r : pl.db().select("SELECT * FROM Data WHERE ID > 1"))
            QVERIFY(r.isNull("NormalizedPermFlow") || r.toDouble("NormalizedPermFlow") != 0 ||
                    project.contains("ElementType"));
    }

    // The chosen event's own EventID and the note as stored.
    void eventAndNote_data() {
        // Each row gives the list index to pick, the note typed, and the EventID and note expected
        // in the saved row.
        QTest::addColumn<int>("listIndex");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("eventId");
        QTest::addColumn<QString>("stored");
        // Index -1 picks nothing: EventID is stored as 0 and the note as Null.
        QTest::newRow("nothing chosen, no note") << -1 << "" << 0 << "";
        // A 300-character note is stored cut to 254 characters.
        QTest::newRow("built-in event, long note") << 5 << QString(300, 'n') << 5 << QString(254, 'n');
        // Index 7 is "Storm", whose EventID is 8, so the stored ID comes from the event's row and
        // not from its position.
        QTest::newRow("user type after a deleted one") << 7 << "it's done" << 8 << "it's done";
    }
    void eventAndNote() {
        QFETCH(int, listIndex);
        QFETCH(QString, note);
        QFETCH(int, eventId);
        QFETCH(QString, stored);
        Plant pl(1);
        pl.reading(1, {});
        // Two user events with IDs 6 and 8; no event with ID 7 is inserted.
        test::insertRow(pl.p().ProjectDatabasePath, "Events", {{"EventID", 6}, {"EventType", "Flood"}});
        test::insertRow(pl.p().ProjectDatabasePath, "Events", {{"EventID", 8}, {"EventType", "Storm"}});
        frmData* w = pl.open();
        QVERIFY(w);
        // Eight entries, with "Storm" last at index 7.
        QCOMPARE(w->cbEvent->count(), 8);
        QCOMPARE(w->cbEvent->itemText(7), QString("Storm"));
        w->cbEvent->setCurrentIndex(listIndex);
        w->txtNotes->setText(note);
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(pl.newest().toInt32("EventID"), eventId);
        // No note typed, none stored.
        QCOMPARE(pl.newest().isNull("Note1") ? QString() : pl.newest().toText("Note1"), stored);
        QCOMPARE(pl.newest().isNull("Note1"), stored.isEmpty());
        // They belong to that reading: the next one starts without them.
        QCOMPARE(w->txtNotes->text(), QString());
        // After the save, the note and event reset for the next reading, with index 0 chosen.
        QCOMPARE(w->cbEvent->currentIndex(), 0);
    }

    // The newest reading is the newest instant, whatever spelling another program stored:
    // its values are proposed and its date is the one the proposal follows.
    void newestByInstant_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::addColumn<QString>("shownNewer");
        // Each row stores the older date with a T separator and the newer one with a space;
        // compared as text, the older would sort after the newer.
        QTest::newRow("T spelling, seconds") << "2024-01-17T06:00:00"
                                             << "2024-01-17 08:00:00"
                                             << "2024-01-17 08:00";
        QTest::newRow("T spelling, no seconds") << "2024-01-17T05:00:00"
                                                << "2024-01-17 06:00"
                                                << "2024-01-17 06:00";
    }
    void newestByInstant() {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        QFETCH(QString, shownNewer);
        // The newer reading is inserted first, so insertion order is not time order either.
        Plant pl(1, {});
        pl.reading(1, {{"TheDate", newer}, {"ElapsedTimeHrs", 2.0}, {"PermFlow", 231.0}, {"ConcFlow", 85.0}});
        pl.reading(1, {{"TheDate", older}, {"ElapsedTimeHrs", 1.0}, {"PermFlow", 229.0}, {"ConcFlow", 90.0}});
        frmData* w = pl.open();
        QVERIFY(w);
        // Earlier-1 holds the newer reading's date and values, Earlier-2 the older ones, and the
        // entry proposes 231.
        QCOMPARE(w->txtData[100]->text(), shown(shownNewer));
        QCOMPARE(w->txtData[101]->text(), QString("231"));
        QCOMPARE(w->txtData[201]->text(), QString("229"));
        QCOMPARE(w->txtData[1]->text(), QString("231"));
        QCOMPARE(w->txtData[102]->text(), QString("85"));
    }

    // Dates are shown and hinted in the computer's own short form: the newest reading, the
    // reference and the proposed reading alike.
    void datesInTheComputersForm_data() {
        // Each locale gives the date hint, the three shown dates and the four hour headings in
        // that locale's form.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("newest");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("hours"); // the hour headings: entry, Earlier-1, Earlier-2, reference
        // Builds one row by putting the locale's date separator into day/month/year patterns.
        const auto row = [](const char* locale, QChar mark, const QString& hours) {
            QTest::newRow(locale) << locale << QString("dd/mm/yyyy hh:mm").replace('/', mark)
                                  << QString("03/01/2020 08:00").replace('/', mark)
                                  << QString("01/01/2020 00:00").replace('/', mark)
                                  << QString("03/01/2020 10:00").replace('/', mark) << hours;
        };
        // Hours after the update at 788: 56 + 1560.5 = 1616.5, 24 + 1560.5 = 1584.5, reference
        // 1200.5, and the proposal 1616.5 + 2 = 1618.5.
        row("en_GB", '/', "1,618.50|1,616.50|1,584.50|1,200.50");
        row("de_DE", '.', "1.618,50|1.616,50|1.584,50|1.200,50");
        // The spaces are replaced with QChar(0x202f) to match the group separator QLocale produces
        // for fr_FR.
        row("fr_FR", '/', QString("1 618,50|1 616,50|1 584,50|1 200,50").replace(' ', QChar(0x202f)));
    }
    void datesInTheComputersForm() {
        QFETCH(QString, locale);
        // A reference of 1200.5 hours puts the reference heading above 1000, so it shows a group
        // separator.
        Plant pl(1, {{"ElapsedTimeRef", 1200.5}}, QLocale(locale));
        twoReadings(pl, 1);
        // Shifting both readings by 1560.5 hours pushes every heading past 1000 while the dates
        // stay the same.
        pl.db().exec("UPDATE Data SET ElapsedTimeHrs = ElapsedTimeHrs + 1560.5");
        frmData* w = pl.open();
        QVERIFY(w);
        // QTEST compares against the data column of the same name; lblUnits[0] carries the date
        // hint.
        QTEST(w->lblUnits[0]->text(), "hint");
        QTEST(w->txtData[100]->text(), "newest");
        QTEST(w->txtData[300]->text(), "reference");
        QTEST(w->txtData[0]->text(), "proposed");
        // The hours in one form, the computer's, in every heading of the row.
        QStringList hours;
        for (int t = 0; t < 4; ++t)
            hours << w->lblTime[t]->text();
        QTEST(hours.join('|'), "hours");
        QCOMPARE(pl.problems(), QString());
    }

    // Reopened over readings without a value, data entry shows none (never "0"), proposes the
    // newest reading's value that there is, and the next save stores Null where there is none.
    void storedNulls_data() {
        // Each row stores an older and a newer value of one column and gives the proposal and the
        // value the next save must store.
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row"); // the input row showing it (bank 1 on the system rows)
        QTest::addColumn<QVariant>("older");
        QTest::addColumn<QVariant>("newer");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QVariant>("saved"); // a null variant: Null
        const QVariant null;
        // Null in the newest reading: the entry proposes the older 30 and the save stores 30.
        QTest::newRow("bank-1 flow missing from the newest")
            << "PermFlow_1" << int(item::PermFlow) << QVariant(30.0) << null << "30" << QVariant(30.0);
        QTest::newRow("concentrate flow missing from the older")
            << "ConcFlow" << int(item::ConcFlow) << null << QVariant(20.0) << "20" << QVariant(20.0);
        QTest::newRow("turbidity missing from the newest")
            << "TurbidityFeed" << int(item::TurbidityFeed) << QVariant(0.1) << null << "0.1" << QVariant(0.1);
        // Never stored: the entry stays empty, and the save stores Null rather than 0.
        QTest::newRow("ORP never measured") << "ORP" << int(item::ORP) << null << null << "" << null;
        QTest::newRow("SDI in the newest only")
            << "SDIRaw" << int(item::SDIRaw) << null << QVariant(4.5) << "4.5" << QVariant(4.5);
    }
    void storedNulls() {
        QFETCH(QString, column);
        QFETCH(int, row);
        QFETCH(QVariant, older);
        QFETCH(QVariant, newer);
        // Two banks with bank values, so the PermFlow row shows PermFlow_1.
        Plant pl(2, {{"Systemdata", 0}});
        pl.reading(2, {{"TheDate", "2020-01-02 00:00:00"}, {column, older}});
        pl.reading(2, {{"TheDate", "2020-01-03 00:00:00"}, {column, newer}});
        frmData* w = pl.open();
        QVERIFY(w);
        QCOMPARE(pl.problems(), QString());
        // Expected history text: empty for Null, otherwise the locale form of the number.
        const auto text = [](const QVariant& v) { return v.isNull() ? QString() : local(v.toDouble()); };
        QCOMPARE(w->txtData[100 + row]->text(), text(newer));
        QCOMPARE(w->txtData[200 + row]->text(), text(older));
        QTEST(w->txtData[row]->text(), "proposed");
        QVERIFY(!w->txtData[300 + row]->text().isEmpty()); // the reference, a value or "N/A"
        // A plant that does not measure the optional items keeps them not required.
        for (int k = item::FirstUser; k <= item::LastUser; ++k)
            w->chkREQD[size_t(k)]->setChecked(false);
        // With the optional items not required, the save goes through even where the proposal is
        // empty.
        w->cmdSave->click();
        QCOMPARE(pl.problems(), QString());
        // Two readings plus the one saved.
        QCOMPARE(pl.dataRows(), 3);
        QFETCH(QVariant, saved);
        const QVariant stored = pl.newest().value(column);
        // conv::isNull decides what counts as Null in the stored value; a non-null value is then
        // compared as a number.
        QVERIFY2(conv::isNull(stored) == saved.isNull(), qPrintable(stored.toString()));
        if (!saved.isNull()) QCOMPARE(stored.toDouble(), saved.toDouble());
    }

    // Only the exact "TRUE" ticks the warnings box at load, and asks nothing.
    void warningsSetting_data() {
        // The ini setting text and whether the suppress box is ticked after opening.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("TRUE") << "TRUE" << true;
        // The lower-case spelling does not tick the box, because the comparison is case-sensitive.
        QTest::newRow("true") << "true" << false;
    }
    void warningsSetting() {
        QFETCH(QString, setting);
        QFETCH(bool, ticked);
        Plant pl(1);
        pl.reading(1, {});
        // The setting is written before opening, because the window reads it at load.
        WriteIniValue("Current Project", "Manual Data Entry Error Suppress", pl.p().IniFilePath, setting);
        frmData* w = pl.open();
        QVERIFY(w);
        QCOMPARE(w->chkWarnings->isChecked(), ticked);
        // Loading the setting must not set the flag that asks about saving it.
        QVERIFY(!w->SuppressWarningsPrompt);
        // Flipping the box by hand asks; Yes writes the new state, so a ticked box writes "FALSE"
        // and an unticked one "TRUE".
        pl.env.prompts.onMessage("Save this setting as default?", Buttons::YesNo, Title, Answer::Yes);
        w->chkWarnings->setChecked(!ticked);
        QCOMPARE(pl.problems(), QString());
        QCOMPARE(ReadIniValue("Current Project", "Manual Data Entry Error Suppress", "", pl.p().IniFilePath),
                 QString(ticked ? "FALSE" : "TRUE"));
    }

    // A window that cannot be set up says why and closes without being shown.
    void loadFailureCloses_data() {
        // Each row breaks one thing the window needs at load and gives the message it must show.
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::newRow("no project") << "project"
                                    << "Please use Select to select a project first!";
        QTest::newRow("no ProjectInfo row") << "train"
                                            << "There is no project information for project P1, train 2.";
        QTest::newRow("no UserDefined row") << "userdefined"
                                            << "table UserDefined has no row for this project";
    }
    void loadFailureCloses() {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        Plant pl(1);
        // Only the part named by the row is broken: the project ID, the train number (no
        // ProjectInfo row exists for train 2), or the UserDefined table.
        if (broken == "project") pl.p().CurrentProject.ProjectID.clear();
        if (broken == "train") pl.p().CurrentProject.TrainNumber = 2;
        if (broken == "userdefined") pl.db().exec("DELETE FROM UserDefined");
        pl.env.prompts.onMessage(message, Buttons::OK, Title, Answer::OK);
        // pl.open returns no window when loading fails, and the open flag stays false.
        QVERIFY(!pl.open());
        QCOMPARE(pl.problems(), QString());
        QVERIFY(!pl.p().DataEntryOpen);
        // Nothing is stored, not even the reference reading that an empty train would otherwise
        // get.
        QCOMPARE(pl.dataRows(), 0);
    }

    // Registered for the main window's menu, which unlocks it through ConfigBoxes; fits the screen.
    void registeredWindow() {
        // Opens the window through the registry the main window uses, not through the fixture.
        Plant pl(1);
        pl.reading(1, {});
        RegisterCollectionWindows(pl.p());
        // The QPointer becomes null once the window is deleted, which the final check relies on.
        QPointer<QWidget> shown = pl.p().windows.showFresh("frmData");
        auto* w = qobject_cast<frmData*>(shown.data());
        QVERIFY(w && w->isVisible());
        QVERIFY(pl.p().DataEntryOpen);
        // The frame fits 1280 x 800, and the window itself is at most 760 high.
        QVERIFY(w->frameGeometry().height() <= 800 && w->height() <= 760 &&
                w->frameGeometry().width() <= 1280);
        pl.p().DataEntryConfigUnlocked = true;
        // ConfigBoxes is called through the meta-object by name, as the menu calls it, so it must
        // stay invokable.
        QVERIFY(QMetaObject::invokeMethod(w, "ConfigBoxes"));
        // With one bank, row 0 and the required box of row 20 unlock, but the bank-2 row 10 stays
        // locked.
        QVERIFY(w->cbItem[0]->isEnabled() && w->chkREQD[20]->isEnabled() && w->cmdSaveConfig->isEnabled());
        QVERIFY(!w->cbItem[10]->isEnabled()); // bank-2 rows stay locked on one bank
        // Answering No to the change question locks again: the flag is cleared and the item list
        // and the default button are disabled.
        pl.env.prompts.onMessage("Enable Configuration Changes?", Buttons::YesNo, Title, Answer::No);
        w->cmdChange->click();
        QVERIFY(!pl.p().DataEntryConfigUnlocked && !w->cbItem[0]->isEnabled() && !w->cmdDefault->isEnabled());
        // Closing clears the open flag at once; the widget itself goes only with the deferred
        // delete.
        w->cmdClose->click();
        QVERIFY(!pl.p().DataEntryOpen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shown);
        QCOMPARE(pl.problems(), QString());
    }
};

// Test entry point for TestFrmData; the moc include below supplies the meta-object code that
// Q_OBJECT needs for a class declared in a .cpp file.
HV_FIT_TEST_MAIN(TestFrmData)
#include "tst_frmdata.moc"
