/*
 * Loads the current project's row from the project database and reports, by message box, whatever
 * stops the load. LoadMyProject first turns away databases whose minor version is below 3. It then
 * opens the database through openProjectDatabase, which falls back to the default database on a
 * missing file, and checks the ProjectInfo row for the current project ID and train with
 * ProjectRowRefusal before LoadProjectSettings applies it. Query and load errors go to
 * reportLoadFailure, while a missing or unusable row clears CurrentProjectLoaded and opens the
 * project window in select mode. The status and ini helpers read the Program fields this load
 * sets.
 */
#include "core/loadproject.h"

#include <optional>

#include "core/currentproject.h"
#include "core/dbversion.h"
#include "core/mlstring.h"
#include "core/opendatabase.h"
#include "core/program.h"
#include "core/refusal.h"
#include "core/settings.h"
#include "platform/database.h"

namespace hv {

namespace {

QString defaultDatabasePath(const Program& p) {
    // The same text serves as the prompt's suggestion and as the new ProjectDatabasePath, so the
    // user is shown exactly the path that will be opened.
    return p.AppDataFolder + "/db.hv3.mdb";
}

const QString RepairAdvice = QStringLiteral(
    "Try to fix this problem by opening the <Edit Current Project Information> task under the Projects "
    "menu.\r\nBe sure to click the Edit Reference Data Button, followed by the Save/Apply button "
    "before you enter any further data.");

void reportLoadFailure(Program& p, const RunError& e) {
    const QString number = QString::number(e.number());
    QString text;
    // The damage test comes before the number tests, so a damaged database gets the restore advice
    // whatever its error number is.
    if (SaysDamaged(e)) {
        // Selecting the same path again would meet the same damage.
        text = "The project database\r\n" + p.ProjectDatabasePath + "\r\nis damaged: " + number + " - " +
               e.description() + "\r\n\r\nRestore it from a backup, or select another database.";
    } else if (e.number() == dberr::FileNotFound) {
        text = GetMlString(1125, "Database path error. Try selecting the database again.") + "\r\n" +
               GetMlString(1126, "The current ini file is looking for the database at: ") + "\r\n" +
               p.ProjectDatabasePath + "\r\n\r\n" + number + " - " + e.description();
    } else if (e.number() == dberr::InvalidNull) {
        text =
            number + " - " + e.description() +
            "\r\nInvalid null may mean that your project data has been somehow corrupted.  In any case it is "
            "likely the project information has loaded incorrectly. \r\n" +
            RepairAdvice;
    } else {
        text = GetMlString(1127, "error ") + number + " - " + e.description() +
               "\r\nAn error here unexpected and may mean that your project data has been somehow corrupted. "
               " In "
               "any case it is likely the project information has loaded incorrectly. \r\n" +
               RepairAdvice;
    }
    p.prompts.message(text, Buttons::OK, Icon::None, Title);
}

// The project database, or the default one when the user agrees to it; none once the user
// was told why it cannot be opened.
std::optional<Database> openProjectDatabase(Program& p) {
    // The inner catch handles only FileNotFound from the first open. Its rethrow, and any error
    // from opening the default database, reach the outer catch, so a failing default database is
    // reported once rather than prompting again.
    try {
        try {
            return Database::open(p.ProjectDatabasePath);
        } catch (const DbError& e) {
            if (e.number() != dberr::FileNotFound) throw;
            const Answer a = p.prompts.message(
                GetMlString(1092, "DB file not found! ") + p.ProjectDatabasePath + ".\r\n\r\n" +
                    GetMlString(1093, "Try default database setting? ") + defaultDatabasePath(p),
                Buttons::OKCancel, Icon::None, Title);
            if (a != Answer::OK) {
                // On Cancel the path is emptied, so a later WriteIni would store an empty Database
                // entry.
                p.ProjectDatabasePath.clear();
                return std::nullopt;
            }
            // The path is switched before opening, so it stays on the default database even when
            // that open fails.
            p.ProjectDatabasePath = defaultDatabasePath(p);
            return Database::open(p.ProjectDatabasePath);
        }
    } catch (const DbError& e) {
        const QString head = QString::number(e.number()) + " " + e.description() + "\r\n\r\n";
        if (e.number() == dberr::ColumnNotFound) {
            p.prompts.message(head + GetMlString(1094, "You will need to find and delete the OLD Hevrin "
                                                       "Installation files."),
                              Buttons::OK, Icon::None, Title);
            return std::nullopt;
        }
        // Our databases carry no password, so the old hint about one is left out.
        p.prompts.message(head + GetMlString(1095,
                                             "Database opening caused an error. Please use the Select new "
                                             "database option to navigate to your database."),
                          Buttons::OK, Icon::None, Title);
        // The chooser opens after the message, but this call still returns none, so LoadMyProject
        // loads nothing this time.
        OpenDatabaseCommand(p);
        return std::nullopt;
    }
}

// The project window in select mode.
void chooseAnotherProject(Program& p) {
    p.ProjectCreateMode = false;
    p.ProjectEditMode = false;
    p.ProjectSelectMode = true;
    // An open project window stays; the new one is shown beside it, and stays in front of
    // the main window that start-up shows after this.
    p.windows.showAnother(QStringLiteral("frmProject"));
}

} // namespace

void LoadMyProject(Program& p) {
    // The database is not opened for an old version; each branch returns without touching
    // CurrentProjectLoaded.
    if (p.DbVersionMinor < 3) {
        const Answer a = p.prompts.message("The database is an old (2 banks/2 stages) version not supported "
                                           "for direct opening in Hevrin v1.3.x "
                                           "and above. Select OK to migrate and backup this "
                                           "database.\r\n\r\nSelect Cancel to revert to your last "
                                           "opened database.\r\nYou may also migrate the database manually "
                                           "by using the Projects|Migrate menu.",
                                           Buttons::OKCancel, Icon::None, Title);
        if (a == Answer::OK) {
            p.windows.showModal(QStringLiteral("dlgMigrate"));
        } else if (p.PreviousDatabasePath.size() > 4) {
            p.ProjectDatabasePath = p.PreviousDatabasePath;
        } else {
            OpenDatabaseCommand(p);
        }
        return;
    }

    std::optional<Database> db = openProjectDatabase(p);
    if (!db) return;

    try {
        // The values bind in order: the first ? takes ProjectID and the second takes TrainNumber.
        const DbRows rows =
            db->select("SELECT * FROM ProjectInfo WHERE (ProjectID = ?) AND (TrainNumber = ?)",
                       {p.CurrentProject.ProjectID, p.CurrentProject.TrainNumber});
        // When several rows match, only the first one is checked and loaded.
        if (!rows.isEmpty()) {
            // A Null is mended in the project window: the load below names it and says how.
            const std::optional<Refusal> refused = ProjectRowRefusal(rows.first());
            if (refused && refused->rule != Refusal::Rule::Missing) {
                const QString cause = UnusableTrainCause(rows.first());
                p.CurrentProjectLoaded = false;
                p.status.setText(1, NotFoundText(p.CurrentProject.ProjectID));
                // The database is closed before the modal message and the project window, so it is
                // not held open while the user chooses.
                db->close();
                p.prompts.message(UnusableCurrentTrainText(cause), Buttons::OK, Icon::None, Title);
                chooseAnotherProject(p);
                return;
            }
            // A row that fails to load leaves the previous record whole, not half old, half new.
            const ProjectInfoRecord previous = p.CurrentProject;
            try {
                LoadProjectSettings(p, rows.first());
            } catch (const DbError&) {
                p.CurrentProject = previous;
                throw;
            }
            // The loaded flag is set only after LoadProjectSettings returns, so a throwing load
            // never marks the project as loaded.
            p.CurrentProjectLoaded = true;
            return;
        }
        // No matching row: the status panel gets NotFoundText and the user is sent to select or
        // create a project.
        p.status.setText(1, NotFoundText(p.CurrentProject.ProjectID));
        p.CurrentProjectLoaded = false;
        db->close();
        p.prompts.message("NO CURRENT PROJECT is selected.  Please SELECT or CREATE a project.", Buttons::OK,
                          Icon::None, Title);
        chooseAnotherProject(p);
    } catch (const RunError& e) {
        // reportLoadFailure only shows a message; CurrentProjectLoaded keeps whatever value it had
        // before.
        reportLoadFailure(p, e);
    }
}

QString UnusableCurrentTrainText(const QString& cause) {
    // The cause goes between fixed sentences and gets a period appended, so a cause "x" reads
    // "...project:\r\nx.\r\n\r\nPlease ...".
    return "Hevrin cannot make this train the current project:\r\n" + cause +
           ".\r\n\r\nPlease SELECT or CREATE another project.";
}

QString CurrentProjectStatus(const Program& p) {
    // While not loaded, the panel text depends only on the project ID, giving "NO CURRENT PROJECT"
    // when that ID is empty.
    if (!p.CurrentProjectLoaded) return NotFoundText(p.CurrentProject.ProjectID);
    return "CURRENT PROJECT: " + p.CurrentProject.ProjectID +
           " Train: " + QString::number(p.CurrentProject.TrainNumber);
}

QString NotFoundText(const QString& projectId) {
    // An empty ID gives its own text instead of a bare "NOT FOUND! ".
    if (projectId.isEmpty()) return QStringLiteral("NO CURRENT PROJECT");
    return GetMlString(1098, "NOT FOUND! ") + projectId;
}

void WriteIni(Program& p) {
    // The train is written as decimal text under the key Train, next to Project and Database.
    WriteIniSettings(p, QStringLiteral("Current Project"),
                     {{QStringLiteral("Project"), p.CurrentProject.ProjectID},
                      {QStringLiteral("Train"), QString::number(p.CurrentProject.TrainNumber)},
                      {QStringLiteral("Database"), p.ProjectDatabasePath}});
}

} // namespace hv
