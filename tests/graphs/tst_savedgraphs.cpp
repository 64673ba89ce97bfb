/*
 * Tests how the graph window saves named graphs to the UserGraphs table, loads them back, draws
 * the primary graphs, and writes its pictures for a JPEG file, for printing and for the gallery.
 * init gives each test a fresh environment with project P1, two trains and ten daily readings of
 * three normalized values. cleanup deletes the loaded windows before the environment is reset.
 * Helpers open a window as if activated, press Save and act on the name dialog, read rows by name,
 * and pick a saved graph the way a user would. Expected messages are queued on env->prompts before
 * the click that raises them, and verifyPrompts fails unless what was shown matches the queue.
 */
#include <QImageReader>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/settings.h"
#include "core/units.h"
#include "graphs/graphprint.h"
#include "graphs/ui/dlgprint.h"
#include "graphs/ui/frmgraphs.h"
#include "graphs/ui/frmprintgraph.h"
#include "graphs/ui/frmsavegraph.h"
#include "graphs/ui/graphimagewindows.h"
#include "graphtestsupport.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/readonlyfile.h"
#include "tst_graphprint_support.h"

using namespace hv;
using namespace hv::test;

class tst_SavedGraphs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    Program& p() { return env->prog(); }
    QString db() { return p().ProjectDatabasePath; }

    // The returned pointer owns the window, so closing it must not delete it; Form_Activate runs
    // what activation would run, including loading the newest saved graph.
    std::unique_ptr<frmGraphs> open() {
        auto w = std::make_unique<frmGraphs>(p());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->Form_Activate();
        return w;
    }
    // Presses "Save Graph" and runs `action` on the name dialog it shows.
    void save(frmGraphs& w, const std::function<void(frmSaveGraph&)>& action) {
        // answerDialog runs the click and applies action to the frmSaveGraph it raises; a false
        // result fails the test here.
        QVERIFY(answerDialog<frmSaveGraph>([&] { w.cmdSave->click(); }, action));
    }
    DbRows rows(const QString& name) {
        // Rows come oldest first by ID, and the name is bound as a parameter, so a quote in it
        // needs no escaping.
        return Database::open(db()).select("SELECT * FROM UserGraphs WHERE GraphName = ? ORDER BY ID",
                                           {name});
    }
    void select(frmGraphs& w, const QString& name) {
        // The list is reloaded first so that rows inserted straight into the database show up;
        // activated is emitted by hand because setCurrentIndex alone does not emit it.
        w.LoadMyGraphs();
        w.cboMyGraphs->setCurrentIndex(w.cboMyGraphs->findText(name));
        emit w.cboMyGraphs->activated(w.cboMyGraphs->currentIndex());
    }
    // verify returns an empty string when every queued prompt was met, and otherwise a description
    // that QCOMPARE prints.
    void verifyPrompts() { QCOMPARE(env->prompts.verify(), QString()); }
    // The title of an SVG picture as an XML reader reads it; "<not XML>" for a file that is none.
    static QString svgTitle(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return "<no file>";
        QXmlStreamReader xml(&f);
        QString title;
        // Only the first title element counts, and the reader runs to the end so that a fault
        // anywhere in the file shows as "<not XML: ...>".
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title" && title.isNull())
                title = xml.readElementText();
        return xml.hasError() ? "<not XML: " + xml.errorString() + ">" : title;
    }

private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the dates the boxes show
        env = std::make_unique<TestEnv>();
        makeBlankDatabase(db());
        InitUnits(p());
        insertProjectInfo(db(), 3, {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"NumTrains", 2}});
        std::vector<GraphRow> data;
        // Ten readings at 10:00 on 1 to 10 January 2024, with flow falling from 50 and DP rising
        // from 1.5.
        for (int d = 0; d < 10; ++d)
            data.push_back({"P1",
                            1,
                            at(2024, 1, 1 + d, 10),
                            24.0 * d,
                            {{"NormalizedPermFlow", 50.0 - d},
                             {"NormalizedSaltPassage", 0.01},
                             {"NormalizedDP", 1.5 + d}}});
        insertGraphRows(db(), data);
        p().CurrentProject.ProjectID = "P1";
        p().CurrentProject.TrainNumber = 1;
        p().GraphPath = env->path("graphs");
        QDir().mkpath(p().GraphPath);
    }
    void cleanup() {
        for (const QString& name : p().windows.loadedNames())
            delete p().windows.find(name);
        env.reset();
        QLocale::setDefault(QLocale::c());
    }

    // A named save writes the window's state, bound (a quote in the name), cuts the title
    // to 50, reads the level as a percentage and comes back selected and drawn.
    // A typed end time is saved and comes back: the reading after it stays out.
    void namedSaveAndOverwrite_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("end"); // typed, or the whole period
        // The C and German locales check that "20%" is read and shown with the locale's decimal
        // sign, "0.2" or "0,2".
        QTest::newRow("point") << "C" << QString();
        QTest::newRow("comma") << "de_DE" << QString();
        // With readings at 10:00 each day, an end at 08:00 on 5 January leaves the 5 January
        // reading out.
        QTest::newRow("end at a time of day") << "en_US" << QString("1/5/2024 08:00");
    }
    void namedSaveAndOverwrite() {
        QFETCH(QString, locale);
        QFETCH(QString, end);
        QLocale::setDefault(QLocale(locale));
        auto w = open();
        w->cboSeries[0]->setCurrentIndex(w->FindSeriesIndex("System Normalized Permeate Flow"));
        if (!end.isEmpty()) {
            w->ChkAllDates->setChecked(false);
            w->txtStartDate->setText("1/1/2024");
            w->txtEndDate->setText(end);
        }
        w->cmdGraph->click();
        // "20%" has to be stored as 0.2.
        w->txtLineValue->setText("20%");
        // A 60-character header, to be cut to 50 on save.
        w->Style.Header = QString(60, 't');
        save(*w, [](frmSaveGraph& d) {
            QVERIFY(d.txtGraphName->text().isEmpty());
            d.txtGraphName->setText("Bob's graph");
            d.cmdSave->click();
        });
        verifyPrompts();
        DbRows saved = rows("Bob's graph");
        QCOMPARE(saved.count(), 1);
        const DbRow& r = saved.first();
        QCOMPARE(r.toText("S1Name"), QString("System Normalized Permeate Flow"));
        // The unused series are stored as empty text, not NULL.
        for (const char* c : {"S2Name", "S3Name", "S4Name"})
            QVERIFY(!r.isNull(c) && r.toText(c).isEmpty());
        QCOMPARE(r.toInt16("SensorCount"), qint16(1));
        QCOMPARE(r.toDouble("Target"), 0.2);
        QCOMPARE(r.toText("Header"), QString(50, 't'));
        QCOMPARE(r.toText("StartDate").left(10), QString("2024-01-01"));
        if (!end.isEmpty()) QCOMPARE(r.toText("EndDate"), QString("2024-01-05 08:00:00"));
        QCOMPARE(w->Style.Header, QString(50, 't'));
        // Reloaded: the new name selected, loaded and drawn.
        QCOMPARE(w->cboMyGraphs->currentText(), QString("Bob's graph"));
        if (!end.isEmpty()) {
            QCOMPARE(w->txtEndDate->text(), end);
            // The readings of 1, 2, 3 and 4 January at 10:00 fall before 5 January 08:00, which
            // gives four points.
            QCOMPARE(w->chartModel()->group(1).series(1).pointCount(), 4);
            w->ChkAllDates->setChecked(true); // the rows below hold no dates
        }
        // The level comes back in the current locale's format, "0.2" or "0,2".
        QCOMPARE(w->txtLineValue->text(), QLocale().toString(0.2));
        QCOMPARE(w->chartModel()->headerText, QString(50, 't'));

        // An existing name asks; No keeps the dialog, Yes replaces the one row.
        const qint64 oldId = r.value("ID").toLongLong();
        save(*w, [this](frmSaveGraph& d) {
            QCOMPARE(d.txtGraphName->text(), QString("Bob's graph")); // the list's text is proposed
            // The prompt is queued before the click; the No answer must leave the dialog open with
            // DialogResult 0.
            env->prompts.onMessage("Graph name already exists. Overwrite?", Buttons::YesNo, "Hevrin",
                                   Answer::No);
            d.cmdSave->click();
            QVERIFY(d.isVisible() && d.DialogResult == 0);
            env->prompts.onMessage("Graph name already exists. Overwrite?", Buttons::YesNo, "Hevrin",
                                   Answer::Yes);
            d.cmdSave->click();
        });
        verifyPrompts();
        QVERIFY(!w->OverwriteGraph);
        saved = rows("Bob's graph");
        QCOMPARE(saved.count(), 1);
        // One row with a higher ID shows that the row was replaced by a new one, not updated in
        // place.
        QVERIFY(saved.first().value("ID").toLongLong() > oldId);

        // Of two rows of the name in this train one goes; in another train none goes.
        insertRow(db(), "UserGraphs",
                  {{"ProjectID", "P1"}, {"TrainNumber", 1}, {"GraphName", "Bob's graph"}});
        insertRow(db(), "UserGraphs", {{"ProjectID", "P1"}, {"TrainNumber", 2}, {"GraphName", "Other"}});
        // A Yes answer is queued before each save.
        for (const QString& name : {QString("Bob's graph"), QString("Other")}) {
            env->prompts.onMessage("Graph name already exists. Overwrite?", Buttons::YesNo, "Hevrin",
                                   Answer::Yes);
            save(*w, [&](frmSaveGraph& d) {
                d.txtGraphName->setText(name);
                d.cmdSave->click();
            });
        }
        verifyPrompts();
        // Bob's graph had two rows, one went and one was added, which leaves two; for Other the
        // train 2 row stays beside the new one, which also leaves two.
        QCOMPARE(rows("Bob's graph").count(), 2);
        QCOMPARE(rows("Other").count(), 2);
        // Cancel and Escape save nothing.
        save(*w, [](frmSaveGraph& d) { d.cmdCancel->click(); });
        save(*w, [](frmSaveGraph& d) { QTest::keyClick(&d, Qt::Key_Escape); });
        // Five rows: two of Bob's graph, two of Other and "Last Graph".
        QCOMPARE(Database::open(db()).scalar("SELECT COUNT(*) FROM UserGraphs").toInt(), 5);
    }

    // A save without a drawing or without a first series is refused; a name whose row went
    // meanwhile loads nothing.
    void refusedSaveAndMissingRow() {
        auto w = open();
        // With no first series the graph has nothing to draw.
        w->cboSeries[0]->setCurrentIndex(-1);
        w->cmdGraph->click(); // nothing to draw
        // Queued before Save: saving before any drawing is refused with this message.
        env->prompts.onMessage("draw the graph before saving", Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdSave->click();
        // Draw with a series, then clear the first list, so the next save is refused for the
        // missing first series.
        w->cboSeries[0]->setCurrentIndex(2);
        w->cmdGraph->click();
        w->cboSeries[0]->setCurrentIndex(-1);
        env->prompts.onMessage("in the first list", Buttons::OK, "Hevrin Graphs", Answer::OK);
        w->cmdSave->click();
        verifyPrompts();
        QCOMPARE(Database::open(db()).scalar("SELECT COUNT(*) FROM UserGraphs").toInt(), 1); // "Last Graph"

        // "Gone" is in the list but has no row in the database.
        w->cboMyGraphs->addItem("Gone");
        w->cboMyGraphs->setCurrentIndex(w->cboMyGraphs->count() - 1);
        const QString start = w->txtStartDate->text();
        QSignalSpy drawn(w->chartModel(), &ChartModel::changed);
        // The change handler is called directly; nothing may be drawn or set, as shown by no
        // changed signal and by the start date and first series left as they were.
        w->cboMyGraphs_Change();
        QVERIFY(drawn.isEmpty() && w->txtStartDate->text() == start && w->cboSeries[0]->currentIndex() == -1);
    }

    // A name that is empty or only blanks is refused and the dialog stays for another name.
    void emptyNameRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        // A name of blanks only counts as empty.
        QTest::newRow("blanks") << "   ";
    }
    void emptyNameRefused() {
        QFETCH(QString, name);
        auto w = open();
        w->cmdGraph->click();
        save(*w, [&](frmSaveGraph& d) {
            d.txtGraphName->setText(name);
            env->prompts.onMessage("Please enter a name for the graph.", Buttons::OK, "Save Graph",
                                   Answer::OK);
            d.cmdSave->click();
            // After the refusal the dialog stays open with DialogResult 0, and is then cancelled.
            QVERIFY(d.isVisible() && d.DialogResult == 0);
            d.cmdCancel->click();
        });
        // The message is shown exactly once.
        QCOMPARE(env->prompts.shown().count("Please enter a name for the graph."), 1);
        QCOMPARE(Database::open(db())
                     .scalar("SELECT COUNT(*) FROM UserGraphs WHERE GraphName <> 'Last Graph'")
                     .toInt(),
                 0);
        // The refused name is not added to the list of saved graphs.
        QCOMPARE(w->cboMyGraphs->findText(name), -1);
    }

    // Every box and style comes back; "Last Graph" is moved to end today.
    void loadSavedGraph() {
        // A saved row with a series name the lists no longer hold, an empty fourth series, three
        // sensors, and -1000 for the second axis limits.
        QVariantMap row{{"ProjectID", "P1"},
                        {"TrainNumber", 1},
                        {"GraphName", "Three"},
                        {"StartDate", "2024-01-02 00:00:00"},
                        {"EndDate", "2024-01-06 00:00:00"},
                        {"S1Name", "System Normalized DP"},
                        {"S2Name", "no longer listed"},
                        {"S3Name", "System Normalized Permeate Flow"},
                        {"S4Name", ""},
                        {"SensorCount", 3},
                        {"Target", 0.35},
                        {"YMax", 90},
                        {"Y2Max", -1000},
                        {"YMin", 1},
                        {"Y2Min", -1000},
                        {"LineSize", 3},
                        {"SymbolSize", 7},
                        {"Header", "Hdr"}};
        // For series k the styles are k + 1, 1000 k, k + 5 and 2000 k, e.g. series 2 gets line
        // style 3 and symbol color 4000.
        for (int k = 1; k <= 4; ++k) {
            row[QString("S%1LineStyle").arg(k)] = k + 1;
            row[QString("S%1LineColor").arg(k)] = 1000 * k;
            row[QString("S%1SymbolStyle").arg(k)] = k + 5;
            row[QString("S%1SymbolColor").arg(k)] = 2000 * k;
        }
        insertRow(db(), "UserGraphs", row);
        auto w = open(); // the newest saved graph is loaded on activation
        QCOMPARE(w->cboMyGraphs->currentText(), QString("Three"));
        QCOMPARE(w->Style.Header, QString("Hdr"));
        w->ChkAllDates->setChecked(false);
        select(*w, "Three");
        QCOMPARE(w->txtStartDate->text(), QString("1/2/2024"));
        QCOMPARE(w->txtEndDate->text(), QString("1/6/2024"));
        QCOMPARE(w->cboSeries[0]->currentText(), QString("System Normalized DP"));
        // The name that is no longer listed selects nothing.
        QCOMPARE(w->cboSeries[1]->currentIndex(), -1);
        QCOMPARE(w->cboSeries[2]->currentText(), QString("System Normalized Permeate Flow"));
        QVERIFY(w->chkEnableDropDown[0]->isChecked() && w->chkEnableDropDown[1]->isChecked());
        QVERIFY(!w->chkEnableDropDown[2]->isHidden() && !w->chkEnableDropDown[2]->isChecked());
        QVERIFY(!w->cboSeries[2]->isHidden() && w->cboSeries[3]->isHidden());
        QCOMPARE(w->txtLineValue->text(), QString("0.35"));
        const GraphStyle& s = w->Style;
        // A stored -1000 comes back as AutoLimit.
        QVERIFY(s.YMax == 90 && s.YMin == 1 && s.Y2Max == AutoLimit && s.Header == "Hdr");
        QVERIFY(s.LineThickness == 3 && s.SymbolThickness == 7);
        QCOMPARE(s.LineStyle, (std::array<qint16, 4>{2, 3, 4, 5}));
        QCOMPARE(s.LineColor, (std::array<qint32, 4>{1000, 2000, 3000, 4000}));
        QCOMPARE(s.SymbolStyle, (std::array<qint16, 4>{6, 7, 8, 9}));
        QCOMPARE(s.SymbolColor, (std::array<qint32, 4>{2000, 4000, 6000, 8000}));
        // Drawn as loaded: two series (the missing one is left out), five days, the styles.
        const ChartModel& c = *w->chartModel();
        // Two series are drawn, the DP and the permeate flow. The five points are 2 to 6 January
        // at 10:00, so an end at midnight takes in its whole day, unlike the 08:00 end in
        // namedSaveAndOverwrite.
        QVERIFY(w->GraphSeriesCount == 2 && c.group(1).series(1).pointCount() == 5);
        QVERIFY(c.group(1).styleOf(1).lineColor == 1000 && c.axis(ChartModel::Y).max == 90);
        QCOMPARE(c.headerText, QString("Hdr"));

        // "Last Graph" of 10 to 20 January loaded on 7 December.
        Database::open(db()).exec("UPDATE UserGraphs SET StartDate = '2024-01-10 00:00:00', "
                                  "EndDate = '2024-01-20 00:00:00' WHERE GraphName = 'Last Graph'");
        // With the clock fixed, the ten-day saved period keeps its length and is moved to end on 7
        // December, so it starts on 27 November.
        env->system.clock = QDateTime(QDate(2024, 12, 7), QTime(15, 0));
        select(*w, "Last Graph");
        QCOMPARE(w->txtStartDate->text(), QString("11/27/2024"));
        QCOMPARE(w->txtEndDate->text(), QString("12/7/2024"));
        verifyPrompts();
    }

    // A primary graph draws its one series with automatic limits, whatever was set before.
    void primaryGraphs() {
        auto w = open();
        const QStringList series{"System Normalized Permeate Flow", "System Normalized Salt Passage",
                                 "System Normalized DP"};
        for (int i = 0; i < 3; ++i) {
            // Both first boxes are checked and all four limits set to 5 before each pick, so the
            // checks show that the primary graph undoes them.
            w->chkEnableDropDown[0]->setChecked(true);
            w->chkEnableDropDown[1]->setChecked(true);
            w->Style.YMax = w->Style.YMin = w->Style.Y2Max = w->Style.Y2Min = 5;
            w->cboDefaultGraphs->setCurrentIndex(i);
            emit w->cboDefaultGraphs->activated(i);
            QCOMPARE(w->cboSeries[0]->currentText(), series[i]);
            QCOMPARE(int(w->GraphSeriesCount), 1);
            QVERIFY(w->cboSeries[1]->isHidden() && w->chkEnableDropDown[1]->isHidden());
            QVERIFY(!w->chkEnableDropDown[0]->isHidden() && !w->chkEnableDropDown[0]->isChecked());
            for (double limit : {w->Style.YMax, w->Style.YMin, w->Style.Y2Max, w->Style.Y2Min})
                QCOMPARE(limit, AutoLimit);
            // The drawn axis does not keep the limit of 5.
            QVERIFY(w->chartModel()->axis(ChartModel::Y).max != 5.0);
        }
        // Typed letters select nothing.
        QTest::keyClick(w->cboDefaultGraphs, Qt::Key_N);
        QCOMPARE(w->cboDefaultGraphs->currentIndex(), 2);
    }

    // The picture buttons reach the JPEG file, the print dialog, the printed page and the
    // gallery, whatever the title holds; the pictures carry the title as typed.
    void pictureButtons_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain title") << "After cleaning";
        QTest::newRow("title with & and <") << "Feed & permeate <2>";
    }
    void pictureButtons() {
        QFETCH(QString, title);
        RegisterGraphImageWindows(p());
        auto w = open();
        // The series label is taken before the title changes, to show that the title leaves it
        // alone.
        const QString legend = w->chartModel()->group(1).label(1);
        w->txtTitle->setText(title);
        // setText does not emit editingFinished, so it is emitted by hand for the window to take
        // the title.
        emit w->txtTitle->editingFinished();
        // The save-file prompt is answered with a name without an extension, and the JPEG lands at
        // plant.jpg; QImageReader checks that its contents are JPEG.
        env->prompts.onSaveFile(env->path("graphs/plant"));
        w->btnJPG->click();
        QCOMPARE(QImageReader(env->path("graphs/plant.jpg")).format(), QByteArray("jpeg"));

        w->btnPrint->click();
        verifyPrompts();
        // Printing writes Chartx.svg in the environment folder and opens dlgPrint.
        QCOMPARE(p().PrintFilePath, env->path("Chartx.svg"));
        // A title with & and < must come back as typed through an XML reader.
        QCOMPARE(svgTitle(p().PrintFilePath), title);
        auto* print = qobject_cast<dlgPrint*>(p().windows.find("dlgPrint"));
        QVERIFY(print);
        // The page is printed only when the chosen printer is the PDF target, which depends on the
        // printers present.
        if (print->cbPrinters->currentText() == PrintToPdf) {
            env->prompts.onSaveFile(env->path("page.pdf"))
                .onMessage("The graph was printed to " + env->path("page.pdf") + ".", Buttons::OK, "Hevrin",
                           Answer::OK);
            print->btnOk_Click();
            verifyPrompts();
            QVERIFY(readFile(env->path("page.pdf")).startsWith("%PDF"));
        }

        // The gallery button writes Chart0.svg, stores "P1-1 " and the title under Tab0, and shows
        // the picture in the first slot.
        w->cmdDisplay->click();
        verifyPrompts();
        QCOMPARE(svgTitle(env->path("graphs/Chart0.svg")), title);
        QCOMPARE(ReadIniValue("Current Project", "Tab0", "", p().IniFilePath), "P1-1 " + title);
        auto* gallery = qobject_cast<frmPrintGraph*>(p().windows.find("frmPrintGraph"));
        QVERIFY(gallery && gallery->Picture1[0]->hasPicture());
        // The caption as a tab shows it: "&&" is one "&", a lone "&" only marks a shortcut.
        QString shown = gallery->SSTab1->tabText(0);
        // "&(.)" keeps the character after each "&": "&&" becomes "&" and "&F" becomes "F".
        shown.replace(QRegularExpression("&(.)"), "\\1");
        QCOMPARE(shown, "#0 P1-1 " + title);
        QCOMPARE(w->chartModel()->group(1).label(1), legend);
    }

    // The picture buttons on a picture that cannot be written, through the window's own chart
    // writers: each says why, the older file stays, nothing is offered for printing, and the
    // gallery keeps its slot and keys.
    void pictureButtonsOnUnwritableFiles_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // the system's words; for a read-only file, the guard's
        // For a full disk the reason is the file-size limit text followed by the system's words
        // for EFBIG.
        const QString full = "the file reached this process's file-size limit of 4096 bytes (ulimit -f) (" +
                             systemWords(EFBIG) + ")";
        QTest::newRow("print, picture unchangeable") << "btnPrint"
                                                     << "read-only"
                                                     << "";
        QTest::newRow("print, disk full") << "btnPrint"
                                          << "full" << full;
        QTest::newRow("gallery, picture unchangeable") << "cmdDisplay"
                                                       << "read-only"
                                                       << "";
        QTest::newRow("gallery, disk full") << "cmdDisplay"
                                            << "full" << full;
        QTest::newRow("jpg, disk full") << "btnJPG"
                                        << "full" << full;
    }
    void pictureButtonsOnUnwritableFiles() {
        QFETCH(QString, button);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        RegisterGraphImageWindows(p());
        auto w = open();
        // The file each button writes: the print picture, gallery slot 4, or the JPEG name given
        // to the save prompt.
        const QString file = button == "btnPrint"     ? env->path("Chartx.svg")
                             : button == "cmdDisplay" ? env->path("graphs/Chart4.svg")
                                                      : env->path("graphs/plant.jpg");
        {
            QFile old(file);
            // An older picture is written first, to show that it survives the failure.
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the picture of an earlier graph");
        }
        // The gallery's last tab and the title of slot 4, both of which must be unchanged
        // afterwards.
        WriteIniValue("Current Project", "Last Tab", p().IniFilePath, "4");
        WriteIniValue("Current Project", "Tab4", p().IniFilePath, "P1-1 Earlier");
        std::optional<ReadOnlyFile> locked;
        if (fault == "read-only") {
            locked.emplace(file);
            QVERIFY(locked->held());
            // For a read-only file the reason is Qt's refusal text, taken from the guard.
            reason = locked->qtRefusal();
        }
        // Only the JPEG button asks for a file name.
        if (button == "btnJPG") env->prompts.onSaveFile(file);
        env->prompts.onMessage("The graph image could not be saved as " + file + ": " + reason, Buttons::OK,
                               "Hevrin", Answer::OK);
        {
            // The 4096-byte limit lasts only for the click and ends with this scope, before the
            // files are read back.
            std::optional<FileSizeLimit> full;
            if (fault == "full") full.emplace(4096);
            w->findChild<QPushButton*>(button)->click();
        }
        verifyPrompts();
        // The older contents are unchanged byte for byte.
        QCOMPARE(readFile(file), QByteArray("the picture of an earlier graph"));
        // Nothing written part-way is left beside it, under any name.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + "*"}, QDir::Files),
                 QStringList{QFileInfo(file).fileName()});
        // Windows closed with deleteLater are destroyed here, before the registry is asked whether
        // they remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!p().windows.find("dlgPrint"));
        QVERIFY(!p().windows.find("frmPrintGraph"));
        QCOMPARE(ReadIniValue("Current Project", "Last Tab", "", p().IniFilePath), QString("4"));
        QCOMPARE(ReadIniValue("Current Project", "Tab4", "", p().IniFilePath), QString("P1-1 Earlier"));
    }
};

QTEST_MAIN(tst_SavedGraphs)
#include "tst_savedgraphs.moc"
