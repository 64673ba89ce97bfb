/*
 * Runs the program's main window: a header with the logo, the version and labels for the open
 * database, its version and the membrane database, a three-panel status bar, and the menus that
 * open the program's other windows by name through p_.windows. The constructor builds the controls
 * and menus, ties the status panels, the labels and a one-second clock to p_, and then calls
 * Form_Load. On the first load it restores the stored size and position and the current project
 * and train, and then loads the project, asks for a database or starts a migration. Activation and
 * focus refresh the status text only when the focus returns from a window that p_.windows holds.
 * Closing is refused while the menus are disabled or while an open window will not unload;
 * otherwise the window geometry and the project settings are stored.
 */
#include "core/ui/frmmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QLocale>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <cmath>

#include "core/backup.h"
#include "core/datatables.h"
#include "core/dbversion.h"
#include "core/helptargets.h"
#include "core/loadproject.h"
#include "core/mlstring.h"
#include "core/opendatabase.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/ui/frmsplash.h"
#include "core/ui/logo.h"

namespace hv {

namespace {

// The ini section that Form_Load, Form_Unload and mnuSplash_Click all read from and write to.
const QString Section = QStringLiteral("Current Project");
// Stored window sizes and positions are in twips and are converted at a fixed 15 twips per pixel.
// For example, the default width of 11750 twips becomes 11750 / 15 = 783 pixels after integer
// division.
constexpr int TwipsPerPixel = 15;

// Gives the caption shown under the product name, for example the title followed by ": Version "
// and the program's version text.
QString versionCaption() {
    return Title + ": Version " + ProgramVersionText;
}

// The stored value is read as text, trimmed and parsed as an int. " 300 " gives 300, while an
// empty or non-numeric text gives defaultValue.
int storedTwips(const UserStore& store, const QString& key, int defaultValue) {
    bool ok = false;
    const int v = store.value(key, defaultValue).toString().trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

// A train setting that is not a whole number falls back to train 1.
qint16 trainFromSetting(const QString& text) {
    // A missing or unreadable text gives nullopt and so also train 1. The cast to qint16 happens
    // only after the Int16 schema accepts the number.
    const std::optional<double> x = ReadSettingsNumber(text);
    if (!x || !schema::Int16.holdsNumber(*x)) return 1;
    return qint16(*x);
}

} // namespace

// The order matters: the status panels and menus must exist before the signals that update them
// are connected. Form_Load comes last because it may open the database dialog or the migration
// dialog, both of which need the finished window.
frmMain::frmMain(Program& p, QWidget* parent) : QMainWindow(parent), p_(p) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    buildMenus();

    // When panel 2 receives today's date as text, the panel is emptied instead. showStatusPanel
    // then fills the empty panel with the live date on every clock tick, so the date stays correct
    // after midnight.
    connect(&p_.status, &StatusPanels::changed, this, [this](int panel, const QString& text) {
        // A run that ends by writing today's date means the date: the live one, not a copy
        // that stays when the day changes.
        if (panel == 2 && !text.isEmpty() &&
            text == QLocale().toString(p_.system.now().date(), QLocale::ShortFormat)) {
            p_.status.setText(2, QString());
            return;
        }
        showStatusPanel(panel);
    });
    // The wait cursor covers this window only for as long as p_.status reports a busy run.
    connect(&p_.status, &StatusPanels::busyChanged, this, [this](bool busy) {
        if (busy)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
    connect(&p_.mainLabels, &MainLabels::changed, this, &frmMain::showLabels);
    // Disables or enables the Projects, Utility, Graphs and Import/Export menus together; Help is
    // never touched. closeEvent reads the Projects menu's state to detect a whole-database run.
    p_.SetMenusEnabled = [this](bool enabled) {
        for (QMenu* m : {mnuFile, mnuEdit, mnu9, mnuData})
            m->menuAction()->setEnabled(enabled);
    };
    // Records whether the focus window that took over from this one is held by p_.windows. An
    // empty or own window is ignored, so the flag still describes the last other window when
    // changeEvent later sees this window activated.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        // A window closing may leave no window active for a moment; that tells nothing.
        if (!w || w == windowHandle()) return;
        handedBackByOurs_ = ourWindow(w);
    });
    // Each tick redraws the date and time panels. A panel holding text from a run keeps that text,
    // because showStatusPanel prefers stored text.
    clock_.setInterval(1000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        showStatusPanel(2);
        showStatusPanel(3);
    });
    clock_.start();
    // The first fill of all three panels, including the "Status" text that buildControls set
    // before the changed signal was connected.
    for (int panel = 1; panel <= 3; ++panel)
        showStatusPanel(panel);

    Form_Load();
}

// Removes the callback from p_ so that nothing left in p_ still points at this destroyed window.
frmMain::~frmMain() {
    p_.SetMenusEnabled = nullptr;
}

// Lays out a grid: the logo fills rows 0 to 2 of column 0, the name, subtitle and version sit in
// column 1, and the three database labels span both columns in rows 3 to 5. Column 1 takes the
// extra width and the empty row 6 takes the extra height, which keeps the content at the top.
void frmMain::buildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    picLogo = new QLabel(central);
    picLogo->setPixmap(HevrinLogo(64));
    lblProductName = new QLabel(Title, central);
    QFont big = lblProductName->font();
    // Makes the product name 1.8 times the default point size and bold, so a 9-point font becomes
    // 16.2 points.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblProductName->setFont(big);
    lblCompanyProduct =
        new QLabel(QStringLiteral("Software for Reverse Osmosis operating data normalization"), central);
    lblVersion = new QLabel(central);
    lblDatabase = new QLabel(central);
    // Allows the user to select and copy the database path with the mouse.
    lblDatabase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDBVersion = new QLabel(central);
    lblMembDB = new QLabel(central);
    grid->addWidget(picLogo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblProductName, 0, 1);
    grid->addWidget(lblCompanyProduct, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    grid->addWidget(lblDatabase, 3, 0, 1, 2);
    grid->addWidget(lblDBVersion, 4, 0, 1, 2);
    grid->addWidget(lblMembDB, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);
    setCentralWidget(central);

    sbStatusBar = new QStatusBar(this);
    // Panel 1 stretches on the left and panels 2 and 3 are permanent widgets on the right.
    // sbPanels holds them in order, so panel n is stored at index n - 1.
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(sbStatusBar);
        panel->setObjectName(QStringLiteral("sbPanel%1").arg(i + 1));
        sbPanels.push_back(panel);
        if (i == 0)
            sbStatusBar->addWidget(panel, 1);
        else
            sbStatusBar->addPermanentWidget(panel);
    }
    setStatusBar(sbStatusBar);
    // Set through p_.status rather than on the label, so that panel 1 has a single source of text;
    // the loop in the constructor later puts it on screen.
    p_.status.setText(1, QStringLiteral("Status"));
}

// The item helper adds an action, stores it in the member passed by reference, gives it the same
// object name and connects its triggered signal to a member handler.
void frmMain::buildMenus() {
    auto item = [this](QMenu* menu, QAction*& action, const QString& name, const QString& caption,
                       void (frmMain::*handler)()) {
        action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
    };
    // Items whose window comes with a later part of the program wait for its factory.
    auto waits = [this](QAction* action, const QString& window) {
        // Pairs the action with a window name; enableWindowItems enables the action only while
        // p_.windows has a factory for that name.
        windowItems_.emplace_back(action, window);
    };

    // Object names match the member names, so each menu and action can be found by name.
    mnuFile = menuBar()->addMenu(QStringLiteral("&Projects"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    item(mnuFile, mnuDataEntry, "mnuDataEntry", "&Data Entry", &frmMain::mnuDataEntry_Click);
    waits(mnuDataEntry, "frmData");
    item(mnuFile, mnuProjectSelect, "mnuProjectSelect", "Change Current Selected Project",
         &frmMain::mnuProjectSelect_Click);
    mnuFile->addSeparator();
    item(mnuFile, mnuProjectCreate, "mnuProjectCreate", "&CREATE New Project",
         &frmMain::mnuProjectCreate_Click);
    item(mnuFile, MnuProjectEdit, "MnuProjectEdit", "&EDIT Current Project Information",
         &frmMain::MnuProjectEdit_Click);
    item(mnuFile, mnuRecalc, "mnuRecalc", "&Recalculate Current Project", &frmMain::mnuRecalc_Click);
    item(mnuFile, mnuRecalcAll, "mnuRecalcAll", "Recalculate &ALL Projects in current Database",
         &frmMain::mnuRecalcAll_Click);
    mnuFile->addSeparator();
    item(mnuFile, mnuEditProjectInformation, "mnuEditProjectInformation", "Delete Project",
         &frmMain::mnuEditProjectInformation_Click);
    waits(mnuEditProjectInformation, "frmEditProject");
    item(mnuFile, mnuEditRaw, "mnuEditRaw", "Record Editor", &frmMain::mnuEditRaw_Click);
    waits(mnuEditRaw, "frmEditData");
    mnuFile->addSeparator();
    item(mnuFile, mnuFileOpenDatabase, "mnuFileOpenDatabase", "Change Current Selected Database",
         &frmMain::mnuFileOpenDatabase_Click);
    item(mnuFile, mnuBackup, "mnuBackup", "Backup/Save Database", &frmMain::mnuBackup_Click);
    item(mnuFile, mnuProjectsMigrate, "mnuProjectsMigrate", "Migrate/Merge Databases - 2/3 to 3 bank",
         &frmMain::mnuProjectsMigrate_Click);
    waits(mnuProjectsMigrate, "dlgMigrate");
    mnuFile->addSeparator();
    item(mnuFile, mnuFileExit, "mnuFileExit", "E&xit", &frmMain::mnuFileExit_Click);

    mnuEdit = menuBar()->addMenu(QStringLiteral("&Utility"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    item(mnuEdit, mnuEditLock, "mnuEditLock", "&Unlock / Lock Data Entry Configuration",
         &frmMain::mnuEditLock_Click);
    item(mnuEdit, mnuEditEvent, "mnuEditEvent", "Manage Event &Types", &frmMain::mnuEditEvent_Click);
    waits(mnuEditEvent, "frmEvent");
    item(mnuEdit, mnuEditCustom, "mnuEditCustom", "Manage Custom Elements", &frmMain::mnuEditCustom_Click);
    waits(mnuEditCustom, "frmElementSpecs");
    item(mnuEdit, mnuEditDataFields, "mnuEditDataFields", "Manage Custom Data Fields",
         &frmMain::mnuEditDataFields_Click);
    waits(mnuEditDataFields, "frmUserDefined");
    mnuEdit->addSeparator();
    item(mnuEdit, mnuRealTimeTest, "mnuRealTimeTest", "Test &Scada Communications",
         &frmMain::mnuRealTimeTest_Click);
    item(mnuEdit, mnuDataView, "mnuDataView", "Tabular Data View", &frmMain::mnuDataView_Click);
    // Tabular Data View waits for the "rows" factory, which mnuDataView_Click uses to create a new
    // view on every click.
    waits(mnuDataView, "rows");

    mnu9 = menuBar()->addMenu(QStringLiteral("&Graphs"));
    mnu9->setObjectName(QStringLiteral("mnu9"));
    item(mnu9, mnuViewgraphs, "mnuViewgraphs", "Graph Manager", &frmMain::mnuViewgraphs_Click);
    waits(mnuViewgraphs, "frmGraphs");
    item(mnu9, mnuDisplayGraphs, "mnuDisplayGraphs", "&Display Graph Images (svg files)",
         &frmMain::mnuDisplayGraphs_Click);
    waits(mnuDisplayGraphs, "frmPrintGraph");
    item(mnu9, mnugraphDelete, "mnugraphDelete", "Delete Saved Graphs", &frmMain::mnugraphDelete_Click);
    waits(mnugraphDelete, "frmEditSavedGraphs");

    mnuData = menuBar()->addMenu(QStringLiteral("&Import/Export"));
    mnuData->setObjectName(QStringLiteral("mnuData"));
    item(mnuData, mnuExportProjectData, "mnuExportProjectData",
         "Export HV Project (User  Selects Data  Range)", &frmMain::mnuExportProjectData_Click);
    // Both export items wait for the same window; their handlers set ExportCsvMode differently
    // before showing it.
    waits(mnuExportProjectData, "FrmExportData");
    mnuData->addSeparator();
    item(mnuData, mnuExportCSV, "mnuExportCSV", "Export HV Project and Data to a CSV file for Excel",
         &frmMain::mnuExportCSV_Click);
    waits(mnuExportCSV, "FrmExportData");
    mnuData->addSeparator();
    item(mnuData, mnuImportProjectData, "mnuImportProjectData", "Import HV project and data",
         &frmMain::mnuImportProjectData_Click);
    waits(mnuImportProjectData, "FrmImportData");
    mnuData->addSeparator();
    item(mnuData, mnuImportExcelData, "mnuImportExcelData", "Import Data (Data Collected Outside of HV)",
         &frmMain::mnuImportExcelData_Click);
    waits(mnuImportExcelData, "frmImportExcel");

    // Help is not in windowItems_ and is not refreshed on aboutToShow, so all of its items stay
    // enabled.
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    item(mnuHelp, mnuHelpUser, "mnuHelpUser", "&On-Line Documentation", &frmMain::mnuHelpUser_Click);
    item(mnuHelp, mnuHelpEmail, "mnuHelpEmail", "&Send Email to Hevrin Support",
         &frmMain::mnuHelpEmail_Click);
    item(mnuHelp, mnuHelpAbout, "mnuHelpAbout", "&About ", &frmMain::mnuHelpAbout_Click);
    item(mnuHelp, mnuContact, "mnuContact", "&Contact us", &frmMain::mnuContact_Click);
    item(mnuHelp, mnuLicense, "mnuLicense", "&License Agreement", &frmMain::mnuLicense_Click);
    item(mnuHelp, mnuSplash, "mnuSplash", "S&how Splash Screen at Startup", &frmMain::mnuSplash_Click);
    item(mnuHelp, mnuRealHelp, "mnuRealHelp", "&News/Updates", &frmMain::mnuRealHelp_Click);

    // Refreshing on every menu opening lets a factory registered after startup enable its items
    // the next time a menu opens; the call below sets their state for the start.
    for (QMenu* m : {mnuFile, mnuEdit, mnu9, mnuData})
        connect(m, &QMenu::aboutToShow, this, &frmMain::enableWindowItems);
    enableWindowItems();
}

// Each action follows hasFactory for its window name, checked again each time this runs.
void frmMain::enableWindowItems() {
    for (const auto& [action, window] : windowItems_)
        action->setEnabled(p_.windows.hasFactory(window));
}

// Panel numbers outside 1 to 3 are ignored. Stored text always wins; only an empty panel 2 or 3
// falls back to the date or time, and an empty panel 1 stays blank.
void frmMain::showStatusPanel(int panel) {
    if (panel < 1 || panel > 3) return;
    QString text = p_.status.text(panel);
    // Panels 2 and 3 show the date and the time unless a run writes its own text there.
    if (text.isEmpty() && panel == 2) text = QLocale().toString(p_.system.now().date(), QLocale::ShortFormat);
    if (text.isEmpty() && panel == 3) text = QLocale().toString(p_.system.now().time(), QLocale::ShortFormat);
    // Panel 3, for example, is written to sbPanels[2].
    sbPanels[size_t(panel - 1)]->setText(text);
}

// Copies both texts from p_.mainLabels; this runs whenever they change and at the end of
// Form_Load.
void frmMain::showLabels() {
    lblDatabase->setText(p_.mainLabels.lblDatabase());
    lblDBVersion->setText(p_.mainLabels.lblDBVersion());
}

// The version caption is set on every call. The block guarded by MainWindowInitialized runs once
// per Program, since the flag is kept in p_ rather than in this window.
void frmMain::Form_Load() {
    lblVersion->setText(versionCaption());
    if (!p_.MainWindowInitialized) {
        leftTwips_ = storedTwips(p_.userStore, "MainLeft", 200);
        topTwips_ = storedTwips(p_.userStore, "MainTop", 200);
        widthTwips_ = storedTwips(p_.userStore, "MainWidth", 11750);
        heightTwips_ = storedTwips(p_.userStore, "MainHeight", 3250);
        // With the defaults, the window becomes 11750 / 15 = 783 by 3250 / 15 = 216 pixels.
        resize(widthTwips_ / TwipsPerPixel, heightTwips_ / TwipsPerPixel);

        // A fresh data folder has no current project yet: none is named.
        p_.CurrentProject.ProjectID = ReadIniValue(Section, "Project", "", p_.IniFilePath);
        p_.CurrentProject.TrainNumber = trainFromSetting(ReadIniValue(Section, "Train", "1", p_.IniFilePath));
        // Produces text such as "Current Project: ABC Train: 1". Form_Activate and Form_GotFocus
        // later replace it with their upper-case form.
        p_.status.setText(1, "Current Project: " + p_.CurrentProject.ProjectID +
                                 " Train: " + QString::number(p_.CurrentProject.TrainNumber));
        p_.MainWindowInitialized = true;
        // Format 'g' with 15 significant digits drops trailing zeros, so 3.50 is shown as "3.5".
        lblMembDB->setText("Membrane DB Ver: " + QString::number(p_.ElementDbVersion, 'g', 15));

        const QString version =
            DbVersionCaption(true, p_.DbVersionMajor, p_.DbVersionMinor, p_.DbVersionRevision);
        // There are three cases. A valid, current database loads the project. An invalid one asks
        // for a database at once. A valid but older one needs migration, and only a minor version
        // below 3 shows the two-bank message and opens the migration dialog; otherwise the labels
        // are the only sign.
        if (p_.DbValid && !p_.DbIsOlder) {
            hv::LoadMyProject(p_);
            p_.mainLabels.setDatabase("Database: " + p_.ProjectDatabasePath);
            p_.mainLabels.setDBVersion(
                DbVersionCaption(true, p_.DbVersionMajor, p_.DbVersionMinor, p_.DbVersionRevision));
        } else if (!p_.DbValid) {
            p_.mainLabels.setDatabase("PLEASE SELECT A VALID DATABASE TO CONTINUE!");
            p_.mainLabels.setDBVersion("DB Version: Not Valid");
            mnuFileOpenDatabase_Click();
        } else {
            p_.mainLabels.setDatabase("DATABASE MIGRATION REQUIRED");
            p_.mainLabels.setDBVersion(version);
            if (p_.DbVersionMinor < 3) {
                p_.prompts.message(
                    "You are starting Hevrin with an old, two bank database.  \r\n\r\n" +
                        p_.ProjectDatabasePath +
                        "\r\n\r\nThis needs migration to the three bank version.\r\nYou may exit "
                        "from the migration dialog and select another database if you wish",
                    Buttons::OK, Icon::None, Title);
                p_.windows.showModal("dlgMigrate");
            }
        }
        // A stored graph path that is empty falls back to the application data folder, just like a
        // missing one.
        const QString graphPath = ReadIniValue(Section, "GraphPath", p_.AppDataFolder, p_.IniFilePath);
        p_.GraphPath = graphPath.isEmpty() ? p_.AppDataFolder : graphPath;
    }
    // Shows whatever the branches above put into p_.mainLabels.
    showLabels();

    // A window left on a screen that is gone comes back into view.
    if (leftTwips_ < 0 || leftTwips_ > 10000) leftTwips_ = 200;
    // The left position is reset outside 0 to 10000 twips and the top outside 0 to 5000 twips. The
    // value 200 twips places the window 200 / 15 = 13 pixels from the screen edge.
    if (topTwips_ < 0 || topTwips_ > 5000) topTwips_ = 200;
    move(leftTwips_ / TwipsPerPixel, topTwips_ / TwipsPerPixel);
}

// Finds the top-level widget, other than this one, that owns w, and asks p_.windows whether it
// holds that widget. A null w or a window that belongs to no top-level widget gives false.
bool frmMain::ourWindow(const QWindow* w) const {
    if (!w) return false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != this && top->windowHandle() == w) return p_.windows.holds(top);
    return false;
}

// The first activation after a whole-database run shows the current project and clears
// RecalcAllRunning. After that, an unloaded project shows the not-found text in place of the
// project line.
void frmMain::Form_Activate() {
    const QString current = "CURRENT PROJECT: " + p_.CurrentProject.ProjectID +
                            " Train: " + QString::number(p_.CurrentProject.TrainNumber);
    if (p_.RecalcAllRunning) {
        p_.status.setText(1, current);
        p_.RecalcAllRunning = false;
    } else if (p_.CurrentProjectLoaded) {
        p_.status.setText(1, current);
    } else {
        p_.status.setText(1, NotFoundText(p_.CurrentProject.ProjectID));
    }
}

// Does nothing during a whole-database run, so the run's own status text is not overwritten while
// it is still going.
void frmMain::Form_GotFocus() {
    if (p_.RecalcAllRunning) return;
    p_.status.setText(1, "CURRENT PROJECT: " + p_.CurrentProject.ProjectID +
                             " Train: " + QString::number(p_.CurrentProject.TrainNumber));
}

// Every window held by p_.windows is unloaded first. Geometry is saved only when the window is not
// minimized, because a minimized window's size and position are not worth restoring.
bool frmMain::Form_Unload() {
    // A window that still holds what the user typed may refuse to close: then the program stays.
    if (!p_.windows.unloadAll(this)) return false;
    if (!isMinimized()) {
        // A pixel value still equal to the loaded twips divided by 15 keeps the loaded twips,
        // which stops rounding drift. A width loaded as 11750 is 783 pixels and is saved again as
        // 11750, not as 783 * 15 = 11745.
        auto twips = [](int pixels, int loaded) {
            return QString::number(pixels == loaded / TwipsPerPixel ? loaded : pixels * TwipsPerPixel);
        };
        p_.userStore.setValue("MainLeft", twips(x(), leftTwips_));
        p_.userStore.setValue("MainTop", twips(y(), topTwips_));
        p_.userStore.setValue("MainWidth", twips(width(), widthTwips_));
        p_.userStore.setValue("MainHeight", twips(height(), heightTwips_));
        p_.userStore.sync();
    }
    // Written even when the window is minimized, so the current project, train, database and graph
    // path reach the ini file on every accepted close.
    WriteIniSettings(p_, Section,
                     {{"Project", p_.CurrentProject.ProjectID},
                      {"Train", QString::number(p_.CurrentProject.TrainNumber)},
                      {"Database", p_.ProjectDatabasePath},
                      {"Graphpath", p_.GraphPath}});
    return true;
}

// Leaving activation clears the focus flag. On activation, the result from focusWindowChanged is
// copied for focusInEvent and then reset, so each handed-back activation refreshes the status only
// once.
void frmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::ActivationChange) return;
    if (!isActiveWindow()) {
        focusHandedBack_ = false;
        return;
    }
    // Closing a message box or a dialog also gives the activation and the focus back: that
    // must not overwrite the status text the user was meant to read.
    focusHandedBack_ = handedBackByOurs_;
    if (handedBackByOurs_) Form_Activate();
    handedBackByOurs_ = false;
    // The block below runs only on the first activation of this window.
    if (activatedBefore_) return;
    activatedBefore_ = true;
    // A project window opened while this window loaded stays in front of it.
    for (QWidget* w : p_.windows.findAll("frmProject"))
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

// The flag is used once: a later focus change inside this window does not rewrite panel 1.
void frmMain::focusInEvent(QFocusEvent* e) {
    QMainWindow::focusInEvent(e);
    if (focusHandedBack_) Form_GotFocus();
    focusHandedBack_ = false;
}

// Disabled Projects menus mark a whole-database run; in that case, and when Form_Unload refuses,
// the close is ignored and the program keeps running.
void frmMain::closeEvent(QCloseEvent* e) {
    // A whole-database run holds the menus and loads each project in turn as the current one:
    // closing now would store that project as the user's and leave the run going unseen.
    if (!mnuFile->menuAction()->isEnabled()) {
        e->ignore();
        return;
    }
    if (!Form_Unload()) {
        e->ignore();
        return;
    }
    e->accept();
}

void frmMain::LoadMyProject() {
    hv::LoadMyProject(p_);
}
void frmMain::WriteIni() {
    hv::WriteIni(p_);
}
// A file URL or a text without a scheme is treated as a local path and checked for existence.
// Other schemes, such as a mailto link, give an empty path and go straight to the desktop.
void frmMain::Navigate(const QString& target) {
    const QUrl url(target);
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.scheme().isEmpty() ? target : QString();
    if (!local.isEmpty() && !QFileInfo::exists(local)) {
        p_.prompts.message("Hevrin could not find:\r\n" + local, Buttons::OK, Icon::Information, Title);
        return;
    }
    if (p_.system.openDocument(target)) return;
    p_.prompts.message("Hevrin could not open:\r\n" + target +
                           "\r\n\r\nThis desktop has no program set up to open it.",
                       Buttons::OK, Icon::Information, Title);
}

// Returns true only when the database path is set, the project and train exist and nothing marks
// the train as unusable. With no path it returns false without any message.
bool frmMain::projectAvailable() {
    if (p_.ProjectDatabasePath.isEmpty()) return false;
    QString cause, unusable;
    if (ProjectTrainExists(p_, p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber, &cause,
                           &unusable)) {
        if (unusable.isEmpty()) return true;
        // Start-up's check: a window must not take readings under a train the record cannot load.
        p_.status.setText(1, NotFoundText(p_.CurrentProject.ProjectID));
        p_.prompts.message(UnusableCurrentTrainText(unusable), Buttons::OK, Icon::None, Title);
        return false;
    }
    // The project was not found and ProjectTrainExists gave no cause, so only the status line
    // reports it.
    if (cause.isEmpty()) {
        p_.status.setText(1, "No valid project selected. Please select a new project");
        return false;
    }
    // The project may well be there: what keeps the database from being read is said instead.
    p_.status.setText(1, "The project database cannot be used now");
    p_.prompts.message(UnusableDatabaseText(p_.ProjectDatabasePath, cause), Buttons::OK, Icon::Warning,
                       Title);
    return false;
}

// Returns true when it has refused: the path is empty or no file exists at it.
bool frmMain::refuseWithoutDatabase() {
    if (!p_.ProjectDatabasePath.isEmpty() && QFileInfo::exists(p_.ProjectDatabasePath)) return false;
    p_.prompts.message("No project database is open. Please open a database first with Projects | Change "
                       "Current Selected Database.",
                       Buttons::OK, Icon::Information, Title);
    return true;
}

// Data entry and the spreadsheet import store readings under the current project of the
// open database: neither may change while one of them is open.
bool frmMain::refuseWhileCollecting() {
    // Data Entry is checked before the import, so when both are open only Data Entry is named in
    // the message.
    QString window;
    if (p_.DataEntryOpen)
        window = QStringLiteral("Data Entry");
    else if (p_.ImportWindowOpen)
        window = QStringLiteral("Import Data");
    else
        return false;
    p_.prompts.message(window + " is still open. Please <Close and Exit> " + window + " first", Buttons::OK,
                       Icon::Information, Title);
    return true;
}

// Refusals are checked first, then the existing project window is unloaded. The mode flags change
// only after that succeeds, so a window that stays open never sees its mode switched under it.
void frmMain::showProjectWindow(bool select, bool create, bool edit) {
    if (refuseWhileCollecting() || refuseWithoutDatabase()) return;
    // A project window that keeps what the user typed stays, and keeps its mode.
    if (!p_.windows.unload("frmProject")) return;
    p_.ProjectSelectMode = select;
    p_.ProjectCreateMode = create;
    p_.ProjectEditMode = edit;
    p_.windows.showFresh("frmProject");
    // Lets the new project window process its pending events before the menu handler returns.
    QCoreApplication::processEvents();
}

void frmMain::mnuDataEntry_Click() {
    if (!projectAvailable()) return;
    // Each visible project window is handled in turn. Cancel or a refused close stops the whole
    // command, and data entry is not opened.
    for (QWidget* project : p_.windows.findAll("frmProject")) {
        if (!project->isVisible()) continue;
        const Answer a = p_.prompts.message("Project Edit or Project Select or Create Project is still open. "
                                            "Hevrin needs to close the Project "
                                            "form before data collection can commence.\r\n\r\nSelect <OK> "
                                            "for Hevrin to close it for you.  Any "
                                            "unsaved data will be lost.  <Cancel> to close it yourself.",
                                            Buttons::OKCancel, Icon::None, Title);
        if (a != Answer::OK) return;
        // Only this one: another project window is asked about in its turn.
        QPointer<QWidget> guard(project);
        if (!project->close()) return;
        // The QPointer becomes null if closing already destroyed the window, and deleting a null
        // pointer does nothing.
        delete guard.data();
    }
    // An existing data entry window is shown and raised rather than replaced, so whatever it holds
    // is kept.
    if (QWidget* data = p_.windows.find("frmData")) {
        data->show();
        data->raise();
    } else {
        p_.windows.showFresh("frmData");
    }
}

void frmMain::mnuProjectSelect_Click() {
    showProjectWindow(true, false, false);
}
void frmMain::mnuProjectCreate_Click() {
    showProjectWindow(false, true, false);
}
void frmMain::MnuProjectEdit_Click() {
    showProjectWindow(false, false, true);
}

void frmMain::mnuRecalc_Click() {
    QString text = "This will recalculate project " + p_.CurrentProject.ProjectID + " Train " +
                   QString::number(p_.CurrentProject.TrainNumber) + ".";
    // The extra note appears only when the project has two or more trains, since only the current
    // train is recalculated.
    if (p_.CurrentProject.NumTrains >= 2)
        text += "\r\nThis project may contain multiple trains. You must recalculate each train individually, "
                "or use "
                "the Recalcuate All Projects option.";
    if (p_.prompts.message(text, Buttons::OKCancel, Icon::None, Title) != Answer::OK) return;
    // No recalculation function is set: the confirmed command does nothing.
    if (!p_.RecalculateProject) return;
    try {
        p_.RecalculateProject(p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber);
    } catch (const RunError& e) {
        // The project run reports nothing of its own; a failure must not end the program.
        p_.prompts.message("Error #" + QString::number(e.number()) + " " + e.description(), Buttons::OK,
                           Icon::Critical, Title);
    }
}

void frmMain::mnuRecalcAll_Click() {
    const Answer a = p_.prompts.message(
        "This will recalculate all projects in this database using the current project reference information "
        "\r\nand any changes made to the data records since the last recalculation.\r\n\r\nThis may take few "
        "moments depending on how many records exist in the project.",
        Buttons::OKCancel, Icon::None, Title);
    // Runs only after OK and only when p_ provides the function.
    if (a == Answer::OK && p_.RecalculateAllProjects) p_.RecalculateAllProjects();
}

void frmMain::mnuEditProjectInformation_Click() {
    // The delete-project window opens only after the user confirms.
    if (p_.prompts.message(
            "This utility can be used to completely delete a project. Do you want to continue?",
            Buttons::OKCancel, Icon::None, Title) == Answer::OK)
        p_.windows.showSingle("frmEditProject");
}

void frmMain::mnuEditRaw_Click() {
    if (p_.prompts.message(
            "This utility can be used to directly change data in your database without "
            "recalculating and no error checking. Please use care when changing or editing records. "
            "Do you want to continue?",
            Buttons::OKCancel, Icon::None, Title) == Answer::OK)
        p_.windows.showSingle("frmEditData");
}

// Refused while data entry or the import is open; OpenDatabaseCommand does the rest with p_.
void frmMain::mnuFileOpenDatabase_Click() {
    if (refuseWhileCollecting()) return;
    OpenDatabaseCommand(p_);
}

void frmMain::mnuBackup_Click() {
    const Answer a = p_.prompts.message(
        "Create a back up of your database? The default action will create a backup in the existing Hevrin "
        "application directory - \r\n\r\n" +
            p_.AppDataFolder +
            "\r\n\r\nHowever, you may select any directory and name for your backup copy. \r\n\r\nFor VISTA "
            "users, "
            "you may need to adjust your Windows Explorer settings under TOOLS | FOLDER OPTIONS | VIEW. Set "
            "the "
            "<Show Hidden Files and Folders> check box to Checked and the AppData directory will appear "
            "under your "
            "VISTA Computer user name",
        Buttons::OKCancel, Icon::None, "BACKUP DATABASE?");
    if (a != Answer::OK) return;
    p_.status.setText(1, "Backing up database");
    // A result that starts with "Err" is treated as the failure text and shown to the user; any
    // other result is the backup's location.
    const QString result = BackupDatabase(p_, false);
    if (!result.startsWith("Err")) {
        p_.status.setText(1, "Backed up to: " + result);
    } else {
        p_.status.setText(1, "Database Backup Failed");
        p_.prompts.message(result, Buttons::OK, Icon::None, Title);
    }
}

void frmMain::mnuProjectsMigrate_Click() {
    // A migration ends on its TO database, and merging changes the open one.
    if (refuseWhileCollecting()) return;
    // The database open before the migration is kept in p_ before the modal dialog runs.
    p_.PreviousDatabasePath = p_.ProjectDatabasePath;
    p_.windows.showModal("dlgMigrate");
}

void frmMain::mnuFileExit_Click() {
    close();
}

void frmMain::mnuEditLock_Click() {
    if (!p_.DataEntryOpen) {
        p_.prompts.message(GetMlString(1072, "The data entry form is not open."), Buttons::OK, Icon::None,
                           Title);
        return;
    }
    // Looked up before the question, so the method below is called only on a data entry window
    // that exists.
    QWidget* data = p_.windows.find("frmData");
    const Answer a = p_.prompts.message(
        GetMlString(1071, "Allow configuration changes to the data entry/collection form?"), Buttons::YesNo,
        Icon::None, Title);
    p_.DataEntryConfigUnlocked = a == Answer::Yes;
    // The call goes by name through Qt's meta-object system, so frmData has to expose ConfigBoxes
    // as a slot or invokable method to receive it.
    if (data) QMetaObject::invokeMethod(data, "ConfigBoxes");
    QCoreApplication::processEvents();
}

void frmMain::mnuEditEvent_Click() {
    p_.windows.showSingle("frmEvent");
}

void frmMain::mnuEditCustom_Click() {
    // Element specs cannot be opened while data entry is open.
    if (p_.DataEntryOpen) {
        p_.prompts.message(GetMlString(1070,
                                       "Please close all other forms before updating or adding elements. "
                                       "Custom Elements apply to ALL projects.  Once you add or modify "
                                       "elements, your changes will not take effect until all open forms "
                                       "have been closed and re-opened."),
                           Buttons::OK, Icon::None, Title);
        return;
    }
    p_.windows.showSingle("frmElementSpecs");
}

void frmMain::mnuEditDataFields_Click() {
    // Custom data fields belong to the current project, so that project must pass projectAvailable
    // first.
    if (projectAvailable()) p_.windows.showSingle("frmUserDefined");
}

void frmMain::mnuRealTimeTest_Click() {
    // The application data folder is tried before the program folder; the message appears only
    // when neither launch succeeds.
    if (p_.system.launch(p_.AppDataFolder + "/ddetest")) return;
    if (p_.system.launch(p_.system.programFolder() + "/ddetest")) return;
    p_.prompts.message("File DDEtest.exe not found", Buttons::OK, Icon::None, Title);
}

void frmMain::mnuDataView_Click() {
    // A new view at every use; earlier ones stay open.
    if (QWidget* w = p_.windows.create("rows")) {
        w->show();
        w->raise();
    }
}

void frmMain::mnuViewgraphs_Click() {
    p_.windows.showSingle("frmGraphs");
}
void frmMain::mnuDisplayGraphs_Click() {
    p_.windows.showSingle("frmPrintGraph");
}
void frmMain::mnugraphDelete_Click() {
    p_.windows.showSingle("frmEditSavedGraphs");
}

void frmMain::mnuExportProjectData_Click() {
    // Both flags are set before the window is shown, so it starts in full-project mode rather than
    // CSV mode.
    p_.ProjectInfoOnlyMode = false;
    p_.ExportCsvMode = false;
    p_.windows.showSingle("FrmExportData");
}

void frmMain::mnuExportCSV_Click() {
    p_.ProjectInfoOnlyMode = false;
    // Same window as the project export, opened in CSV mode.
    p_.ExportCsvMode = true;
    p_.windows.showSingle("FrmExportData");
}

void frmMain::mnuImportProjectData_Click() {
    p_.ProjectInfoOnlyMode = false;
    p_.windows.showSingle("FrmImportData");
}

void frmMain::mnuImportExcelData_Click() {
    if (!projectAvailable()) return;
    // Depending on the state windowState returns, the window is either reused or rebuilt. States 0
    // and 2 bring the existing window forward and keep it. State 1 unloads it and shows a fresh
    // one, and any other state shows a fresh one directly.
    switch (p_.windows.windowState("frmImportExcel")) {
    case 0:
    case 2:
        if (QWidget* w = p_.windows.find("frmImportExcel")) {
            w->showNormal();
            w->raise();
            w->activateWindow();
        }
        return;
    case 1:
        p_.windows.unload("frmImportExcel");
        break;
    default:
        break;
    }
    p_.windows.showFresh("frmImportExcel");
}

void frmMain::mnuHelpUser_Click() {
    Navigate(p_.system.programFolder() + "/" + helptargets::HelpPage);
}

void frmMain::mnuHelpEmail_Click() {
    // The address comes from helptargets. Once confirmed, it becomes a mailto link carrying the
    // subject, which Navigate hands to the desktop.
    const QString address = QString::fromLatin1(helptargets::SupportMailAddress);
    if (p_.prompts.message("Send email questions and comments to Hevrin support: " + address,
                           Buttons::OKCancel, Icon::Question, Title) == Answer::OK)
        Navigate("mailto:" + address + "?" + "subject=" + helptargets::SupportMailSubject);
}

void frmMain::mnuHelpAbout_Click() {
    auto* splash = qobject_cast<frmSplash*>(p_.windows.showSingle("frmSplash"));
    // Ticks Check1 on the splash window when it opens as the About box.
    if (splash) splash->Check1->setChecked(true);
    QCoreApplication::processEvents();
}

void frmMain::mnuContact_Click() {
    p_.windows.showSingle("frmContact");
}

void frmMain::mnuLicense_Click() {
    Navigate(p_.system.programFolder() + "/" + helptargets::LicenceDocument);
}

void frmMain::mnuSplash_Click() {
    const Answer a = p_.prompts.message(GetMlString(1088, "Splash Screen - show at start up?"),
                                        Buttons::YesNo, Icon::Question, Title);
    // Stores "yes" or "no" under ShowSplash in the same ini section as the project settings.
    WriteIniSettings(p_, Section, {{"ShowSplash", a == Answer::Yes ? "yes" : "no"}});
}

void frmMain::mnuRealHelp_Click() {
    // The fragment is added to a local file URL. Navigate checks only the file path, because
    // toLocalFile leaves the fragment out.
    QUrl url = QUrl::fromLocalFile(p_.system.programFolder() + "/" + helptargets::HelpPage);
    url.setFragment(QString::fromLatin1(helptargets::NewsFragment));
    Navigate(url.toString());
}

} // namespace hv
