/*
 * Builds a window that shows the ProjectInfo record of one project train for inspection and
 * deletion; new records cannot be added and Edit stays disabled. A compile-time checked table
 * pairs box indices with columns, and the two ticks and four element-model labels are filled from
 * the record in recordShown. GO loads the train chosen in the list. Delete checks that the loaded
 * train matches the list and that no collecting window is open for the current train, then runs
 * DeleteProjectTrain while a label lists the tables emptied. A deletion that removed project rows
 * marks the main program's current train as no longer loaded when it was the deleted one, both at
 * once and again on unload.
 */
#include "maintenance/ui/frmeditproject.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>

#include "core/datatables.h"
#include "core/mlstring.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "maintenance/projectdeletion.h"

namespace hv {

namespace {

// A column of ProjectInfo as the window spells it: a name the table's description lacks
// does not compile.
consteval const char* projectColumn(const char* name) {
    // Throwing inside a consteval function makes the call fail to be a constant expression. A
    // misspelled column is therefore a compile error, not a runtime one.
    if (!schema::IsProjectInfoColumn(name)) throw "not a column of ProjectInfo";
    return name;
}

// Box index and column; there are no boxes 55 and 56.
const std::vector<std::pair<int, const char*>> Fields = {{0, projectColumn("ProjectID")},
                                                         {1, projectColumn("TrainNumber")},
                                                         {2, projectColumn("ConcPressure_1")},
                                                         {3, projectColumn("PermFlow_3")},
                                                         {4, projectColumn("DateReference")},
                                                         {5, projectColumn("ElapsedTimeRef")},
                                                         {6, projectColumn("PermFlow")},
                                                         {7, projectColumn("PermFlow_1")},
                                                         {8, projectColumn("PermFlow_2")},
                                                         {9, projectColumn("PermuS")},
                                                         {10, projectColumn("PermuS_1")},
                                                         {11, projectColumn("PermuS_2")},
                                                         {12, projectColumn("PermBackPress")},
                                                         {13, projectColumn("PermBackPress_1")},
                                                         {14, projectColumn("PermBackPress_2")},
                                                         {15, projectColumn("NumBanks")},
                                                         {16, projectColumn("NumElementsBank")},
                                                         {17, projectColumn("NumElementsBank_1")},
                                                         {18, projectColumn("NumElementsBank_2")},
                                                         {19, projectColumn("NumTrains")},
                                                         {20, projectColumn("AreaBank")},
                                                         {21, projectColumn("AreaBank_1")},
                                                         {22, projectColumn("AreaBank_2")},
                                                         {23, projectColumn("ConcFlow")},
                                                         {24, projectColumn("ConcPressure")},
                                                         {25, projectColumn("ConcuS")},
                                                         {26, projectColumn("FeedFlow")},
                                                         {27, projectColumn("FeedPressure")},
                                                         {28, projectColumn("FeedPressure_2")},
                                                         {29, projectColumn("FeedTemp")},
                                                         {30, projectColumn("FeeduS")},
                                                         {31, projectColumn("unitFlow")},
                                                         {32, projectColumn("unitFlux")},
                                                         {33, projectColumn("unitPress")},
                                                         {34, projectColumn("unitTemp")},
                                                         {35, projectColumn("CapacityM3D")},
                                                         {36, projectColumn("DeltaPress")},
                                                         {37, projectColumn("DeltaPress_1")},
                                                         {38, projectColumn("DeltaPress_2")},
                                                         {39, projectColumn("ElementType")},
                                                         {40, projectColumn("ElementType_1")},
                                                         {41, projectColumn("ElementType_2")},
                                                         {42, projectColumn("Notes1")},
                                                         {43, projectColumn("RefpH")},
                                                         {44, projectColumn("FeedType")},
                                                         {45, projectColumn("PermuS_3")},
                                                         {46, projectColumn("Country")},
                                                         {47, projectColumn("PermBackPress_3")},
                                                         {48, projectColumn("DateInstallation")},
                                                         {49, projectColumn("DateStartUp")},
                                                         {50, projectColumn("DefaultUnits")},
                                                         {51, projectColumn("Density")},
                                                         {52, projectColumn("Description")},
                                                         {53, projectColumn("OverallRecovery")},
                                                         {54, projectColumn("ElementType_3")},
                                                         {57, projectColumn("NumElementsBank_3")},
                                                         {58, projectColumn("AreaBank_3")},
                                                         {59, projectColumn("ConcPressure_2")},
                                                         {60, projectColumn("FeedPressure_3")},
                                                         {61, projectColumn("DeltaPress_3")}};
// The ticks: box index and column.
const std::pair<int, const char*> Checks[] = {{2, projectColumn("TrainsSame")},
                                              {3, projectColumn("SystemData")}};

// The four element-type boxes hold a numeric ID. Their captions say so, while recordShown shows
// the model name in the labels below the grid.
QString caption(int index, const QString& column) {
    switch (index) {
    case 39:
        return "ElementType ID:";
    case 40:
        return "ElementType_1 ID";
    case 41:
        return "ElementType_2 ID";
    case 54:
        return "ElementType_3 ID";
    default:
        return column + ":";
    }
}

// The columns of the record: the boxes' and the ticks', and two the window keeps unseen.
QStringList selectedColumns() {
    // The column order is the Fields entries, then TrainsSame and SystemData, then AvgConc and
    // dataExists: 64 columns in all.
    QStringList out;
    for (const auto& [index, name] : Fields)
        out << name;
    for (const auto& [index, name] : Checks)
        out << name;
    return out << projectColumn("AvgConc") << projectColumn("dataExists");
}

} // namespace

frmEditProject::frmEditProject(Program& p, QWidget* parent) : RecordEditorWindow(p, "ProjectInfo", parent) {
    auto* top = new QHBoxLayout;
    cbProject = new DropDownCombo(this);
    cbProject->setObjectName("cbProject");
    cbProject->setMinimumWidth(260);
    cmdGo = new QPushButton("GO", this);
    cmdGo->setObjectName("cmdGo");
    cmdGo->setAutoDefault(false);
    cmdExit = new QPushButton("Close/Exit", this);
    cmdExit->setObjectName("cmdExit");
    cmdExit->setAutoDefault(false);
    lblDel = new QLabel(this);
    lblDel->setObjectName("lblDel");
    top->addWidget(cbProject);
    top->addWidget(cmdGo);
    top->addWidget(lblDel, 1);
    top->addWidget(cmdExit);
    body_->addLayout(top);
    lblReference = addDirectEditNote();

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    constexpr int PerRow = 4;
    // Grid positions follow the order of Fields, not the box index. Box 57, the 56th entry, takes
    // slot 55 in row 13 at columns 6 and 7.
    int slot = 0;
    // A project ID of 20 characters and the dates to the second show whole.
    const QString date = ShortDateTimeText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    // The 60 boxes fill slots 0 to 59, which is rows 0 to 14.
    for (const auto& [index, column] : Fields) {
        QLineEdit* box =
            addField(grid, slot / PerRow, (slot % PerRow) * 2, index, column, caption(index, column), false);
        if (QLatin1String(column) == QLatin1String("ProjectID")) fitBoxTo(box, QString(20, QLatin1Char('N')));
        if (QLatin1String(column).startsWith(QLatin1String("Date"))) fitBoxTo(box, date);
        ++slot;
    }
    for (const auto& [index, column] : Checks) {
        auto* c = new QCheckBox(column, this);
        c->setObjectName(QString("chkFields_%1").arg(index));
        c->setEnabled(false);
        // The ticks take slots 60 and 61 in row 15. They sit in the box columns 1 and 3 and have
        // no caption of their own, because the checkbox text names the column.
        grid->addWidget(c, slot / PerRow, (slot % PerRow) * 2 + 1);
        chkFields[index] = c;
        ++slot;
    }
    const char* models[] = {"ElementType:", "ElementType_1:", "ElementType_2:", "ElementType_3:"};
    // Rounds up to the first row after the last slot. With 62 slots, (62 + 3) / 4 is 16.
    const int modelRow = (slot + PerRow - 1) / PerRow;
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(models[i], this);
        caption->setObjectName(QString("lblModelCaption_%1").arg(i));
        auto* model = new QLabel(this);
        model->setObjectName(QString("lblElementModel_%1").arg(i));
        grid->addWidget(caption, modelRow, i * 2);
        grid->addWidget(model, modelRow, i * 2 + 1);
        lblElementModel.push_back(model);
    }
    body_->addLayout(grid);
    // Add is hidden and Edit disabled, and the ticks are disabled. The record is only viewed,
    // updated through the base class, or deleted.
    cmdAdd->setEnabled(false);
    cmdAdd->hide();
    cmdEdit->setEnabled(false);
    resize(1180, 640);
    finishForm();

    connect(cmdGo, &QPushButton::clicked, this, &frmEditProject::cmdGo_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmEditProject::cmdClose_Click);
    connect(cbProject, &DropDownCombo::dropDown, this, &frmEditProject::cbProject_DropDown);
}

// Returns false when the project list cannot be opened. Otherwise it loads the train the list
// starts on.
bool frmEditProject::Form_Load() {
    if (!openProjectList(db_, cbProject)) return false;
    cmdGo_Click();
    return true;
}

// trap keeps a failure while refilling the list from ending the calling handler.
void frmEditProject::FillBox() {
    trap([this] { fillProjectList(cbProject, *db_, false); });
}

void frmEditProject::cmdGo_Click() {
    // Ignored while a deletion runs. A nullopt from trainToOpen keeps the loaded record.
    if (busy_) return;
    const std::optional<TrainKey> key = trainToOpen(cbProject);
    if (!key) return;
    LoadedProjectID = key->projectId;
    LoadedTrainNumber = key->train;
    try {
        auto rs = TrainProjectRecord(*db_, selectedColumns(), LoadedProjectID, LoadedTrainNumber);
        // Before the first record is shown, so that its dates are in the computer's form too.
        rs->setDateColumns({"DateReference", "DateInstallation", "DateStartUp"});
        bind(std::move(rs));
    } catch (const DbError& e) {
        message(e.description());
        return;
    }
    // Delete and Update return after cbProject_DropDown disabled them. Edit stays off because the
    // window does not enter edit mode.
    cmdDelete->setEnabled(true);
    cmdUpdate->setEnabled(true);
    cmdEdit->setEnabled(false);
    lblDel->clear();
    // An empty result means the train was removed elsewhere. The list is refilled and the base
    // refresh updates the view.
    if (!adoPrimaryRS->hasCurrent()) {
        // The project train vanished meanwhile.
        FillBox();
        cmdRefresh_Click();
    }
}

// Returns the Model of the ElementTable entry at the column's value, or an empty string.
QString frmEditProject::elementModel(const char* column) const {
    // A Null or unknown element type shows nothing rather than stopping the window.
    const QVariant v = adoPrimaryRS->hasColumn(column) ? adoPrimaryRS->value(column) : QVariant();
    if (conv::isNull(v)) return QString();
    bool ok = false;
    const int index = v.toInt(&ok);
    // Indices run from 0 to size minus 1. With three entries, the value 2 gives the third model,
    // and 3, -1 or a non-number give nothing.
    if (!ok || index < 0 || size_t(index) >= p_.ElementTable.size()) return QString();
    return p_.ElementTable[size_t(index)].Model;
}

void frmEditProject::recordShown() {
    for (auto& [index, box] : chkFields) {
        // The ticks are keyed 2 and 3, as in Checks. Any other key reads SystemData.
        const char* column = index == 2 ? "TrainsSame" : "SystemData";
        bool on = false;
        if (adoPrimaryRS && adoPrimaryRS->rowRead() && adoPrimaryRS->hasColumn(column)) {
            const QVariant v = adoPrimaryRS->value(column);
            // A tick is on only for a non-Null, non-zero value.
            on = !conv::isNull(v) && v.toDouble() != 0;
        }
        box->setChecked(on);
    }
    // With no row read, the model labels are emptied; the ticks were already cleared just above.
    if (!adoPrimaryRS || !adoPrimaryRS->rowRead()) {
        for (QLabel* l : lblElementModel)
            l->clear();
        return;
    }
    const QVariant banks = adoPrimaryRS->value("NumBanks");
    // A Null NumBanks counts as one bank.
    const int numBanks = conv::isNull(banks) ? 1 : banks.toInt();
    lblElementModel[0]->setText(elementModel("ElementType"));
    // With one bank, only the first model is shown and the other three read "NA".
    if (numBanks == 1) {
        for (int i = 1; i <= 3; ++i)
            lblElementModel[size_t(i)]->setText("NA");
        return;
    }
    lblElementModel[1]->setText(elementModel("ElementType_1"));
    lblElementModel[2]->setText(elementModel("ElementType_2"));
    // NumBanks 2 shows models 0 to 2 and "NA" for bank 3. Only NumBanks 3 looks up ElementType_3.
    lblElementModel[3]->setText(numBanks == 3 ? elementModel("ElementType_3") : QString("NA"));
}

// The buttons return on the next GO. processEvents repaints them before the list opens.
void frmEditProject::cbProject_DropDown() {
    cmdDelete->setEnabled(false);
    cmdUpdate->setEnabled(false);
    cmdEdit->setEnabled(false);
    QCoreApplication::processEvents();
}

// Losing the current record means the train vanished, so the list is refilled quietly. Any other
// database error is shown.
void frmEditProject::reportError(const DbError& e) {
    if (e.number() == dberr::NoCurrentRecord)
        FillBox();
    else
        message(e.description());
}

void frmEditProject::cmdDelete_Click() {
    if (busy_) return;
    // The train must match too: the list may show another train of the loaded project.
    const std::optional<TrainKey> key = chosenTrain(cbProject);
    // The loaded set must exist, and both keys must equal those GO loaded. The same project in the
    // list with another train is refused.
    if (!key || key->projectId != LoadedProjectID || key->train != LoadedTrainNumber || !adoPrimaryRS) {
        message(GetMlString(798, "Please select the 'GO' button firt to validate your selection"));
        return;
    }
    // Data entry and the spreadsheet import store under the current train until they close.
    if (LoadedProjectID == p_.CurrentProject.ProjectID &&
        LoadedTrainNumber == p_.CurrentProject.TrainNumber) {
        const QString window = CollectingWindowOpen(p_);
        if (!window.isEmpty()) {
            message(window + " is still open. Please <Close and Exit> " + window + " first");
            return;
        }
    }
    if (p_.prompts.message(GetMlString(799, "This will DELETE all Project Data as well. Continue?"),
                           Buttons::OKCancel, Icon::None, Title) != Answer::OK)
        return;
    setBusy(true);
    try {
        // Counted before deletion, so that zero readings can be told apart from a table that
        // reports no count.
        const qint64 readings = ProjectTrainReadingCount(*db_, LoadedProjectID, LoadedTrainNumber);
        QStringList done;
        // done then starts with the "-0-" line, and the progress label keeps it above each status
        // text.
        if (readings == 0) {
            message(GetMlString(801,
                                "There is no Project Data to delete. The project information only will be "
                                "deleted."));
            done << GetMlString(802, "Deleted -0- Data Records");
            lblDel->setText(done.first());
        }
        // The label shows the table being emptied below the lines already done.
        struct Shown : RunProgress {
            QLabel* label;
            const QStringList& done;
            Shown(QLabel* l, const QStringList& d) : label(l), done(d) {}
            void setStatus(int, const QString& text) override {
                label->setText((done + QStringList{text}).join('\n'));
            }
            // Keeps the window responsive and never asks for cancellation.
            bool yieldAndCheckCancel() override {
                QCoreApplication::processEvents();
                return false;
            }
        } shown(lblDel, done);
        const ProjectDeletion result = DeleteProjectTrain(*db_, LoadedProjectID, LoadedTrainNumber, shown);
        // A table is listed when rows were deleted from it. Table 0 is also listed with a zero
        // count when readings were counted beforehand.
        for (size_t i = 0; i < result.counts.size(); ++i)
            if (result.counts[i] > 0 || (i == 0 && readings > 0))
                done << DeletedCountText(DeletedTable(i), result.counts[i]);
        if (!done.isEmpty()) lblDel->setText(done.join('\n'));
        // DataChanged is set only when project rows went, and Form_Unload then checks it again.
        if (result.projectRows > 0) DataChanged = true;
        // Whatever the window shows next, the main window no longer has the deleted train loaded.
        if (LoadedProjectID == p_.CurrentProject.ProjectID &&
            LoadedTrainNumber == p_.CurrentProject.TrainNumber)
            p_.CurrentProjectLoaded = false;
    } catch (const DbError& e) {
        // busy_ is released before the message, so the window works again once it is closed.
        setBusy(false);
        message(e.description());
        return;
    }
    setBusy(false);
    // The requery runs after busy_ is released. trap keeps a failure, or a set left with no
    // current record, from ending the handler.
    trap([this] {
        adoPrimaryRS->requery();
        if (!adoPrimaryRS->hasCurrent()) adoPrimaryRS->moveLast(); // 3021: the list is refilled
    });
}

// Repeats the unload of the current train in case the main program's current train was set after
// the deletion. DataChanged is reset in every case.
void frmEditProject::Form_Unload() {
    if (DataChanged && LoadedProjectID == p_.CurrentProject.ProjectID &&
        LoadedTrainNumber == p_.CurrentProject.TrainNumber)
        p_.CurrentProjectLoaded = false;
    DataChanged = false;
}

} // namespace hv
