/*
 * Tests the chart gallery. A capture saves a chart picture into one of the numbered slot files
 * under the graph folder and records in the "Current Project" settings each slot's title and the
 * next slot to fill ("Last Tab"). The gallery window shows, clears, moves and prints those
 * pictures. Each test builds a fresh Env. Its capture() gives CaptureGraphToGallery a chart writer
 * that records every legend and writes a test picture. Its prompts are queued before the click
 * that raises them, and each test ends by requiring prompts.verify() to report nothing.
 */
#include <QGuiApplication>
#include <QtTest>

#include "core/settings.h"
#include "graphs/gallery.h"
#include "graphs/ui/dlgprint2.h"
#include "graphs/ui/frmprintgraph.h"
#include "graphs/ui/graphimagewindows.h"
#include "support/files.h"
#include "support/readonlyfile.h"
#include "support/testenv.h"
#include "tst_graphprint_support.h"

using namespace hv;

namespace {

// Settings group that every gallery key below is read from and written to in the ini file.
const QString Section = "Current Project";

// Per-test environment: the constructor registers the gallery windows and points the graph folder
// at a fresh "graphs" folder of the test's own, so slot pictures never mix between tests.
struct Env : test::TestEnv {
    QStringList legends; // every legend the chart was given, and every picture saved
    // When true, the save callback still writes the picture but hands back writerResult(true);
    // unwritableSlot uses this for its "writer fails" row.
    bool failWrites = false;
    Env() {
        RegisterGraphImageWindows(prog());
        prog().GraphPath = path("graphs");
        QDir().mkpath(prog().GraphPath);
    }
    ~Env() {
        // Windows are deleted by name so no gallery form outlives its Env and leaks into the next
        // test.
        for (const QString& name : prog().windows.loadedNames())
            delete prog().windows.find(name);
    }
    QString setting(const QString& key) { return ReadIniValue(Section, key, "<none>", prog().IniFilePath); }
    void set(const QString& key, const QString& value) {
        WriteIniValue(Section, key, prog().IniFilePath, value);
    }
    // Slot n's picture path as the gallery itself builds it; the expectations below show names
    // such as Chart0.svg.
    QString slot(int n) { return GallerySlotPath(prog().GraphPath, n); }
    // Train number 3 is fixed, so titles read "<project part>-3 <title or legend>": "Desalination
    // Plant North" with an empty title gives "Desalination-3 Salt Passage (%)". The first callback
    // logs each legend the chart is given; the second logs the saved file's name, writes a test
    // picture there and returns the configured result.
    GraphCapture capture(const QString& projectId, const QString& title, const QString& legend) {
        return {projectId, 3, title,
                ChartPictureWriter{legend, [this](const QString& l) { legends << l; },
                                   [this](const QString& path) {
                                       // The path received is a temporary beside the slot
                                       // ("Chart0.svg.tmp"), so only its file name is logged.
                                       legends << "saved " + QFileInfo(path).fileName();
                                       test::writeTestSvg(path);
                                       return test::writerResult(failWrites);
                                   }}};
    }
    // Finds the form only if it is already loaded, without showing it; open() instead shows the
    // single instance and runs Form_Activate before the test reads its tabs.
    frmPrintGraph* gallery() { return prog().windows.findAs<frmPrintGraph>("frmPrintGraph"); }
    frmPrintGraph* open() {
        auto* g = qobject_cast<frmPrintGraph*>(prog().windows.showSingle("frmPrintGraph"));
        g->Form_Activate();
        return g;
    }
};

} // namespace

class TestGallery : public QObject {
    Q_OBJECT
private slots:
    // On a fresh settings file the first capture fills slot 0 and opens the gallery on it;
    // the legend is padded only while the picture is saved.
    void firstCapture() {
        // German locale so the "Saved:" label is expected in day.month.year form; the guard puts
        // the C locale back even when a QCOMPARE returns early.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        Env env;
        CaptureGraphToGallery(env.prog(), env.capture("Desalination Plant North", "", "Salt Passage (%)"));
        QVERIFY(QFile::exists(env.slot(0)));
        // During the save the legend is padded with five blanks, then set back to the plain text.
        QCOMPARE(env.legends,
                 QStringList({"Salt Passage (%)     ", "saved Chart0.svg.tmp", "Salt Passage (%)"}));
        // "Last Tab" holds one past the slot just written, that is, the next slot to fill.
        QCOMPARE(env.setting("Last Tab"), QString("1"));
        QCOMPARE(env.setting("Tab0"), QString("Desalination-3 Salt Passage (%)"));
        frmPrintGraph* g = env.gallery();
        QVERIFY(g && g->isVisible());
        QCOMPARE(g->SSTab1->currentIndex(), 0);
        QCOMPARE(g->SSTab1->tabText(0), QString("#0 Desalination-3 Salt Passage (%)"));
        QCOMPARE(g->lblFile[0]->text(), "File Path: " + env.slot(0) + ". Saved: 15.01.2026 10:30");
        QVERIFY(g->Picture1[0]->hasPicture());
        QCOMPARE(g->SSTab1->tabText(1), QString("Tab 1 empty"));
        // An empty tab names the folder rather than a file, with a lowercase "path" and a double
        // blank.
        QCOMPARE(g->lblFile[1]->text(), "File path: " + env.prog().GraphPath + "  ----  No File Found!");

        // A title in the graph window is used instead of the legend.
        CaptureGraphToGallery(env.prog(), env.capture("P1", "Train 3 after cleaning", "Salt Passage (%)"));
        QCOMPARE(env.setting("Tab1"), QString("P1-3 Train 3 after cleaning"));
        QCOMPARE(env.setting("Last Tab"), QString("2"));
        QCOMPARE(g->SSTab1->currentIndex(), 1);
        QCOMPARE(env.prompts.verify(), QString());
    }

    // "Last Tab" picks the slot a capture fills and the tab the gallery opens on.
    void slotChoice_data() {
        QTest::addColumn<QString>("lastTab");
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("opened");
        // With "Last Tab" n from 0 to 9, the capture fills slot n and the gallery opens on the tab
        // before it (0 opens on 9). Empty, 10, above 10, negative and non-numeric values all fill
        // slot 0. Example: "5" opens on 4, fills 5, and leaves "Last Tab" at 6.
        QTest::newRow("fresh") << "" << 0 << 9;
        QTest::newRow("0") << "0" << 0 << 9;
        QTest::newRow("5") << "5" << 5 << 4;
        QTest::newRow("eleventh capture") << "10" << 0 << 9;
        QTest::newRow("above 10") << "12" << 0 << 9;
        QTest::newRow("negative") << "-3" << 0 << 9;
        QTest::newRow("not a number") << "x" << 0 << 9;
    }
    void slotChoice() {
        QFETCH(QString, lastTab);
        QFETCH(int, filled);
        QFETCH(int, opened);
        Env env;
        // The "fresh" row leaves the key absent, so the unset-settings path is taken.
        if (!lastTab.isEmpty()) env.set("Last Tab", lastTab);
        frmPrintGraph* g = env.open();
        QCOMPARE(g->SSTab1->currentIndex(), opened);
        CaptureGraphToGallery(env.prog(), env.capture("P1", "T", "L"));
        QVERIFY(QFile::exists(env.slot(filled)));
        QCOMPARE(env.setting("Last Tab"), QString::number(filled + 1));
        QCOMPARE(g->SSTab1->currentIndex(), filled);
    }

    // Clear Selected deletes one picture and keeps the settings; Clear All deletes every
    // picture and starts again at slot 0; Cancel keeps everything.
    void clearing() {
        Env env;
        // Six captures fill slots 0 to 5 and leave "Last Tab" at 6.
        for (int i = 0; i < 6; ++i)
            CaptureGraphToGallery(env.prog(), env.capture("P1", QString("G%1").arg(i), "L"));
        frmPrintGraph* g = env.open();
        g->SSTab1->setCurrentIndex(4);
        // Cancel must leave the selected slot's file in place.
        env.prompts.onMessage("Clear current tab?", Buttons::OKCancel, "Hevrin", Answer::Cancel);
        QTest::mouseClick(g->cmdClear, Qt::LeftButton);
        QVERIFY(QFile::exists(env.slot(4)));
        env.prompts.onMessage("Clear current tab?", Buttons::OKCancel, "Hevrin", Answer::OK);
        QTest::mouseClick(g->cmdClear, Qt::LeftButton);
        QVERIFY(!QFile::exists(env.slot(4)));
        QVERIFY(QFile::exists(env.slot(3)));
        QCOMPARE(g->SSTab1->tabText(4), QString("Tab 4 empty"));
        QVERIFY(!g->Picture1[4]->hasPicture());
        // Clearing one tab removes only the picture: its title and "Last Tab" stay.
        QCOMPARE(env.setting("Tab4"), QString("P1-3 G4"));
        QCOMPARE(env.setting("Last Tab"), QString("6"));

        env.prompts.onMessage("Clear all tabs?", Buttons::OKCancel, "Hevrin", Answer::Cancel);
        QTest::mouseClick(g->cmdClearAll, Qt::LeftButton);
        QVERIFY(QFile::exists(env.slot(0)));
        env.prompts.onMessage("Clear all tabs?", Buttons::OKCancel, "Hevrin", Answer::OK);
        QTest::mouseClick(g->cmdClearAll, Qt::LeftButton);
        for (int n = 0; n < GallerySlotCount; ++n) {
            QVERIFY(!QFile::exists(env.slot(n)));
            QCOMPARE(g->SSTab1->tabText(n), QString("Tab %1 empty").arg(n));
        }
        QCOMPARE(g->SSTab1->currentIndex(), 0);
        QCOMPARE(env.setting("Last Tab"), QString("0"));
        // Clear All sends "Last Tab" back to 0 but keeps every stored title.
        QCOMPARE(env.setting("Tab2"), QString("P1-3 G2"));
        QCOMPARE(env.prompts.verify(), QString());
    }

    // Moving the gallery: the same folder or a cancel changes nothing; a new folder becomes the
    // graph folder with every title "Old", optionally after clearing the old one.
    void folderChange() {
        Env env;
        for (int i = 0; i < 3; ++i)
            CaptureGraphToGallery(env.prog(), env.capture("P1", "T", "L"));
        frmPrintGraph* g = env.open();
        const QString old = env.prog().GraphPath;
        // The dialog's file name only picks a folder; no file by this name is ever written.
        const QString proposed = "/MyCharts.will.not.be.saved.svg";

        // An empty answer acts as a cancelled dialog; choosing the current folder next is the
        // other no-change case.
        env.prompts.onSaveFile("");
        QTest::mouseClick(g->cmdPath, Qt::LeftButton);
        env.prompts.onSaveFile(old + proposed);
        QTest::mouseClick(g->cmdPath, Qt::LeftButton);
        QCOMPARE(env.prog().GraphPath, old);
        QCOMPARE(env.setting("Last Tab"), QString("3"));

        const QString moved = env.path("moved");
        QDir().mkpath(moved);
        // A picture already in the new folder's slot 2 must show as "#2 Old" while slot 0 reads
        // empty.
        test::writeTestSvg(moved + "/Chart2.svg");
        env.prompts.onSaveFile(moved + proposed)
            .onMessage("Do you wish to first clear all the graphs in the old directory?", Buttons::YesNo,
                       "Hevrin", Answer::No);
        QTest::mouseClick(g->cmdPath, Qt::LeftButton);
        QCOMPARE(env.prog().GraphPath, moved);
        QCOMPARE(env.setting("GraphPath"), moved);
        QCOMPARE(env.setting("Last Tab"), QString("0"));
        for (int n = 0; n < GallerySlotCount; ++n)
            QCOMPARE(env.setting(QString("Tab%1").arg(n)), QString("Old"));
        // Answering No leaves the old folder's pictures where they were.
        QVERIFY(QFile::exists(old + "/Chart0.svg"));
        QCOMPARE(g->SSTab1->tabText(2), QString("#2 Old"));
        QCOMPARE(g->SSTab1->tabText(0), QString("Tab 0 empty"));
        QCOMPARE(g->SSTab1->currentIndex(), 0);

        // Back again, clearing the folder left behind first.
        env.prompts.onSaveFile(old + proposed)
            .onMessage("Do you wish to first clear all the graphs in the old directory?", Buttons::YesNo,
                       "Hevrin", Answer::Yes)
            .onMessage("Clear all tabs?", Buttons::OKCancel, "Hevrin", Answer::OK);
        QTest::mouseClick(g->cmdPath, Qt::LeftButton);
        QVERIFY(!QFile::exists(moved + "/Chart2.svg"));
        QCOMPARE(env.prog().GraphPath, old);
        QCOMPARE(g->SSTab1->tabText(0), QString("#0 Old"));
        QCOMPARE(env.prompts.verify(), QString());
        // Filters are passed in the pipe-separated "description|pattern" form.
        QCOMPARE(env.prompts.lastFilters.last(), QString("All Files (*.*)|*.*"));
    }

    // A capture whose picture cannot be written says why, keeps the slot's picture, its title
    // and "Last Tab", and the next capture after the cause is gone fills that same slot.
    void unwritableSlot_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // the system's words; for a read-only file, the guard's
        // The read-only row's reason is filled in later from the lock itself.
        QTest::newRow("picture unchangeable") << "read-only"
                                              << "";
        QTest::newRow("folder in its place") << "folder" << test::systemWords(EISDIR);
        QTest::newRow("writer fails") << "writer"
                                      << "the picture was not written";
    }
    void unwritableSlot() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Env env;
        for (int i = 0; i < 3; ++i)
            CaptureGraphToGallery(env.prog(), env.capture("P1", QString("G%1").arg(i), "L"));
        // Forcing "Last Tab" to 1 aims the next capture at slot 1, which already holds G1.
        env.set("Last Tab", "1");
        const QString slot = env.slot(1);
        // Holds slot 1 read-only until reset; the expected message uses its qtRefusal() words.
        std::optional<test::ReadOnlyFile> locked;
        if (fault == "read-only") {
            test::writeTestSvg(slot, Qt::blue);
            locked.emplace(slot);
            QVERIFY(locked->held());
            reason = locked->qtRefusal();
        } else if (fault == "folder") {
            QVERIFY(QFile::remove(slot));
            QVERIFY(QDir().mkdir(slot));
        } else {
            test::writeTestSvg(slot, Qt::blue);
            env.failWrites = true;
        }
        // Kept to prove the failed capture left the slot's bytes unchanged.
        const QByteArray before = test::readFile(slot);
        env.legends.clear();
        env.prompts.onMessage("The graph image could not be saved as " + slot + ": " + reason, Buttons::OK,
                              "Hevrin", Answer::OK);
        CaptureGraphToGallery(env.prog(), env.capture("P1", "New", "L"));
        QCOMPARE(env.prompts.verify(), QString());
        QCOMPARE(test::readFile(slot), before);
        // A failed save must not leave its temporary file behind.
        QVERIFY(!QFile::exists(slot + ".tmp"));
        QCOMPARE(env.setting("Tab1"), QString("P1-3 G1"));
        QCOMPARE(env.setting("Last Tab"), QString("1"));
        QCOMPARE(env.legends.last(), QString("L")); // the chart's legend is back

        // Each cause is removed so the retry can write slot 1 and move "Last Tab" on to 2.
        locked.reset();
        env.failWrites = false;
        if (fault == "folder") QVERIFY(QDir().rmdir(slot));
        CaptureGraphToGallery(env.prog(), env.capture("P1", "New", "L"));
        QCOMPARE(env.prompts.verify(), QString());
        QVERIFY(test::readFile(slot) != before);
        QCOMPARE(env.setting("Tab1"), QString("P1-3 New"));
        QCOMPARE(env.setting("Last Tab"), QString("2"));
        QCOMPARE(env.gallery()->SSTab1->currentIndex(), 1);
    }

    // Escape closes the gallery from whichever of its controls has the focus; the pictures stay.
    void escapeCloses() {
        Env env;
        CaptureGraphToGallery(env.prog(), env.capture("P1", "T", "L"));
        frmPrintGraph* g = env.gallery();
        QVERIFY(g && g->isVisible());
        // Escape goes to the tab bar, not the form, to show it works from an inner control.
        QTest::keyClick(g->SSTab1->tabBar(), Qt::Key_Escape);
        QVERIFY(!g->isVisible());
        QVERIFY(QFile::exists(env.slot(0)));
        QCOMPARE(env.prompts.verify(), QString());
    }

    // Printing a tab whose picture was deleted says so and leaves the normal cursor.
    void printDeletedTab() {
        Env env;
        CaptureGraphToGallery(env.prog(), env.capture("P1", "T", "L"));
        frmPrintGraph* g = env.open();
        // The picture is removed after the gallery has loaded it, so tab 0 still looks filled.
        QFile::remove(env.slot(0));
        g->SSTab1->setCurrentIndex(0);
        QTest::mouseClick(g->cmdPrint, Qt::LeftButton);
        // The print path is set to the selected slot even though its file is gone.
        QCOMPARE(env.prog().PrintFilePath, env.slot(0));
        auto* dlg = env.prog().windows.findAs<dlgPrint2>("dlgPrint2");
        QVERIFY(dlg && dlg->isVisible());
        // The PDF entry, needed to print without a printer, is offered only when the list has no
        // installed printers.
        if (dlg->cbPrinters->findText(PrintToPdf) < 0)
            QSKIP("printers are installed here; the PDF entry is not offered");
        env.prompts.onSaveFile(env.path("tab0.pdf"))
            .onMessage("There is no file to print, please select a tab with a graph in it.", Buttons::OK,
                       "Hevrin", Answer::OK);
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        QCOMPARE(env.prompts.verify(), QString());
        // No busy cursor may be left behind after the refusal.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!QFile::exists(env.path("tab0.pdf")));
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
