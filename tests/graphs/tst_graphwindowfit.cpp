/*
 * Checks that each graph window and dialog, shown at the size it opens with, has no cut-off text.
 * init builds a fresh test environment with a blank database, one project, thirty days of graph
 * readings and one saved graph, then registers the picture windows. Each test opens one window,
 * fills it the way a user would, and passes it to verifyFits, which shows it and fails with the
 * list of cut texts. cleanup deletes every window the registry loaded, then resets the environment
 * and the default locale.
 */
#include <QtTest>

#include "core/settings.h"
#include "core/units.h"
#include "graphs/ui/dlgprint2.h"
#include "graphs/ui/frmeditsavedgraphs.h"
#include "graphs/ui/frmgraphconfig.h"
#include "graphs/ui/frmgraphs.h"
#include "graphs/ui/frmprintgraph.h"
#include "graphs/ui/frmsavegraph.h"
#include "graphs/ui/graphimagewindows.h"
#include "graphtestsupport.h"
#include "support/files.h"
#include "support/fitcheck.h"
#include "tst_graphprint_support.h"

using namespace hv;
using namespace hv::test;

namespace {

// The window at the size it opens with, every text whole on a 1280 x 800 screen.
void verifyFits(QWidget* window) {
    // Showing the window first gives it its opening size and layout, which cutOffTexts then
    // measures.
    window->show();
    const QStringList cut = cutOffTexts(window);
    // The failure names the window by its object name and lists each cut text on its own line,
    // which is why the tests below set object names on the windows they get from the registry.
    QVERIFY2(cut.isEmpty(), qPrintable(window->objectName() + ":\n" + cut.join('\n')));
}

} // namespace

class tst_GraphWindowFit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    Program& p() { return env->prog(); }
    QString db() { return p().ProjectDatabasePath; }

private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the dates typed below
        env = std::make_unique<TestEnv>();
        makeBlankDatabase(db());
        InitUnits(p());
        insertProjectInfo(db(), 3,
                          {{"ProjectID", "Desalination Plant North"}, {"TrainNumber", 1}, {"NumTrains", 12}});
        std::vector<GraphRow> rows;
        // Thirty readings at 10:00 from 1 to 30 January 2024, with hours rising by 24 and flow
        // falling from 50 to 21; the last field is nonzero only on every third day, e.g. d = 9
        // gives 1 + 3 % 5 = 4 and d = 18 gives 1 + 6 % 5 = 2.
        for (int d = 0; d < 30; ++d)
            rows.push_back({"Desalination Plant North",
                            1,
                            at(2024, 1, 1 + d, 10),
                            24.0 * d,
                            {{"NormalizedPermFlow", 50.0 - d}, {"NormalizedSaltPassage", 0.01}},
                            d % 3 == 0 ? 1 + (d / 3) % 5 : 0});
        insertGraphRows(db(), rows);
        insertRow(db(), "UserGraphs",
                  {{"ProjectID", "Desalination Plant North"},
                   {"TrainNumber", 1},
                   {"GraphName", "Normalized flow after the March cleaning"}});
        p().CurrentProject.ProjectID = "Desalination Plant North";
        p().CurrentProject.TrainNumber = 1;
        p().GraphPath = env->path("graphs");
        QDir().mkpath(p().GraphPath);
        RegisterGraphImageWindows(p());
    }
    void cleanup() {
        // The windows are deleted before env is reset, because p() reads through env.
        for (const QString& name : p().windows.loadedNames())
            delete p().windows.find(name);
        env.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The graph window with four series, its own period and the events list.
    void graphWindow() {
        frmGraphs w(p());
        // w lives on the stack, so it must not delete itself when closed.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.Form_Activate();
        for (int k = 0; k < 3; ++k)
            w.chkEnableDropDown[size_t(k)]->setChecked(true);
        // The first three lists get the bank salt passage and the fourth the system permeate flow.
        for (int k = 0; k < 4; ++k)
            w.cboSeries[size_t(k)]->setCurrentIndex(w.cboSeries[size_t(k)]->findText(
                k == 3 ? "System Normalized Permeate Flow" : "Bank 1 Normalized Salt Passage"));
        w.ChkAllDates->setChecked(false);
        // The typed period starts before the first reading and ends long after the last.
        w.txtStartDate->setText("12/28/2023 10:00:00 AM");
        w.txtEndDate->setText("12/30/2024");
        w.chkShowEvents->setChecked(true);
        w.chkShowTarget->setChecked(true);
        w.cmdGraph->click();
        // The events list has to be filled before the fit check so that its entries are measured
        // too.
        QVERIFY(w.lstEvents->count() > 5);
        verifyFits(&w);
    }

    void styleDialog() {
        GraphStyle style;
        LoadGraphStyles(p(), style);
        frmGraphConfig w(p(), style);
        verifyFits(&w);
    }

    void nameDialog() {
        frmSaveGraph w(p(), "Normalized flow after the March cleaning");
        verifyFits(&w);
    }

    void savedGraphBrowser() {
        auto* w = qobject_cast<frmEditSavedGraphs*>(p().windows.showSingle("frmEditSavedGraphs"));
        QVERIFY(w);
        w->setObjectName("frmEditSavedGraphs");
        verifyFits(w);
    }

    // Every tab caption whole at the opening width, also with the longest titles a capture makes,
    // and a graph folder of any length.
    void gallery_data() {
        QTest::addColumn<int>("titled");
        QTest::addColumn<QString>("folder");
        QTest::newRow("every tab empty") << 0 << "graphs";
        QTest::newRow("tab 0 titled") << 1 << "graphs";
        QTest::newRow("every tab titled") << 10 << "graphs";
        // A long relative folder under the test environment, turned into a full path by env->path.
        const QString deep = "home/a.very.long.user.name.of.the.desalination.plant/.local/share/Hevrin/"
                             "graphs of the north plant, kept for the yearly report";
        QTest::newRow("long folder, tab 0 titled") << 1 << deep;
        QTest::newRow("long folder, every tab empty") << 0 << deep;
    }
    void gallery() {
        QFETCH(int, titled);
        QFETCH(QString, folder);
        p().GraphPath = env->path(folder);
        QVERIFY(QDir().mkpath(p().GraphPath));
        const QString title = "Normalized permeate flow after the March 2024 clean"; // 51 characters
        for (int n = 0; n < titled; ++n) {
            // Each titled slot gets a picture file and a composed title under the key Tab n in the
            // INI file.
            writeTestSvg(GallerySlotPath(p().GraphPath, n));
            WriteIniValue("Current Project", QString("Tab%1").arg(n), p().IniFilePath,
                          ComposeSlotTitle("Desalination Plant North", 12, title, ""));
        }
        auto* w = qobject_cast<frmPrintGraph*>(p().windows.showSingle("frmPrintGraph"));
        QVERIFY(w);
        w->setObjectName("frmPrintGraph");
        w->Form_Activate();
        // A titled first tab shows "#0", the project and train count, then the title; an untitled
        // one shows "Tab 0 empty".
        QCOMPARE(w->SSTab1->tabText(0), titled ? "#0 Desalination-12 " + title : QString("Tab 0 empty"));
        verifyFits(w);
    }

    void printDialogs() {
        // Both print dialogs are opened through the registry and checked in turn.
        for (const QString& name : {QString("dlgPrint"), QString("dlgPrint2")}) {
            QWidget* w = p().windows.showSingle(name);
            QVERIFY(w);
            w->setObjectName(name);
            verifyFits(w);
        }
    }
};

HV_FIT_TEST_MAIN(tst_GraphWindowFit)
#include "tst_graphwindowfit.moc"
