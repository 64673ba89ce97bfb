/*
 * Builds a window for browsing, correcting and deleting the stored readings of one project train,
 * with one text box per column and the bank 3 values grouped under their own heading. GO loads the
 * train chosen in the project list, moves to the newest reading and presets the date picker 30
 * days earlier. Skip to, Enter in the picker, or a change of its date moves the editor to a
 * reading found by SkipToDateIndex. Delete ALL removes every loaded reading by ID and counts
 * progress in a label row. Stores and deletes record their train in ChangedTrains, and closing the
 * window uses that list to offer a recalculation.
 */
#include "maintenance/ui/frmeditdata.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>

#include "core/mlstring.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "maintenance/exchangefile.h"

namespace hv {

namespace {

// The editor's boxes by index: the key columns, the values of the exchange file's reading lines
// up to TurbidityRaw, the note, the bank 3 values, and the specific-flux columns.
const QStringList& Columns() {
    // Built once, on first call. The constructor and caption rely on this order: boxes 51 and up
    // are the bank 3 and specific-flux ones, and the last four start at index 62.
    static const QStringList names = [] {
        const QStringList file = ExchangeDataColumns(false);
        // note is the position just past TurbidityRaw, so the slice keeps TurbidityRaw. For
        // example, ElapsedTimeHrs at 4 and TurbidityRaw at 30 give note 31 and take the 27 names
        // from 4 to 30; every name from 31 on becomes a bank 3 box.
        const qsizetype from = file.indexOf("ElapsedTimeHrs"), note = file.indexOf("TurbidityRaw") + 1;
        QStringList c = QStringList{"ProjectID", "TrainNumber", "TheDate"} + file.mid(from, note - from);
        c << "Note1";
        for (QString name : file.mid(note)) {
            // The file keeps its writer's spelling; the caption shows the column's own.
            if (name == QLatin1String("PermBackpress_3")) name = QStringLiteral("PermBackPress_3");
            c << name;
        }
        return c + QStringList{"SpecFlux", "SpecFlux_1", "SpecFlux_2", "SpecFlux_3"};
    }();
    return names;
}

QString caption(int index) {
    static const char* SpecFlux[] = {"System Specific Flux", "Bank 1 Specific Flux", "Bank 2 Specific Flux",
                                     "Bank 3 Specific Flux"};
    // Index 63 gives "Bank 1 Specific Flux". Indices 51 to 61 show the bare column name, and index
    // 10 shows Columns()[10] followed by a colon.
    if (index >= 62) return SpecFlux[index - 62];
    if (index >= 51) return Columns()[index];
    return Columns()[index] + ":";
}

const QString RecalcTitle = "RECALCULATION MAY BE REQUIRED";

// The picker shows its date as ShortDateTimeText writes it: the computer's short date form
// with a four-digit year, seconds only where the date has them.
QString pickerForm(bool seconds) {
    // A short format of "M/d/yy" becomes "M/d/yyyy HH:mm", or "M/d/yyyy HH:mm:ss" when seconds are
    // asked for.
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // The check stops an existing "yyyy" from being widened to "yyyyyyyy" by the replace.
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f + (seconds ? QStringLiteral(" HH:mm:ss") : QStringLiteral(" HH:mm"));
}

} // namespace

// Lays out the project row, the Delete ALL row, the direct-edit note and the box grid, then hands
// over to finishForm before connecting the handlers.
frmEditData::frmEditData(Program& p, QWidget* parent) : RecordEditorWindow(p, "Data", parent) {
    recordText_ = "Record: ";
    addText_ = "Add record";

    auto* top = new QHBoxLayout;
    cbProject = new DropDownCombo(this);
    cbProject->setObjectName("cbProject");
    cbProject->setMinimumWidth(240);
    cmdGo = new QPushButton("GO", this);
    cmdGo->setObjectName("cmdGo");
    Label1 = new QLabel("Skip to Date ==>", this);
    Label1->setObjectName("Label1");
    cmdSkip = new QPushButton("Skip to:", this);
    cmdSkip->setObjectName("cmdSkip");
    DTPicker1 = new QDateTimeEdit(this);
    DTPicker1->setObjectName("DTPicker1");
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(pickerForm(false));
    DTPicker1->setToolTip(ShortDateTimeHint());
    cmdDelAll = new QPushButton("Delete ALL DATA Records in Current Project and Train Number", this);
    cmdDelAll->setObjectName("cmdDelAll");
    Command1 = new QPushButton("Close/Exit", this);
    Command1->setObjectName("Command1");
    // Turned off so that pressing Enter in a box or in the picker does not press whichever of
    // these buttons last had focus.
    for (QPushButton* b : {cmdGo, cmdSkip, cmdDelAll, Command1})
        b->setAutoDefault(false);
    top->addWidget(cbProject);
    top->addWidget(cmdGo);
    top->addSpacing(12);
    top->addWidget(Label1);
    top->addWidget(cmdSkip);
    top->addWidget(DTPicker1);
    top->addStretch(1);
    top->addWidget(Command1);
    body_->addLayout(top);

    auto* second = new QHBoxLayout;
    second->addWidget(cmdDelAll);
    // The middle label has no text here; cmdDelAll_Click fills it with "Waiting for OK" and then
    // with the running count.
    const char* del[] = {"Deleting", "", "of"};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(del[i], this);
        l->setObjectName(QString("lblDel_%1").arg(i));
        l->hide();
        second->addWidget(l);
        lblDel.push_back(l);
    }
    second->addStretch(1);
    body_->addLayout(second);

    lblReference = addDirectEditNote();

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    constexpr int PerRow = 4;
    int row = 0;
    // Each box takes two grid columns, a caption and its box, four boxes to a row. Box 9, for
    // example, goes in row 2 at columns 2 and 3, and boxes 0 to 50 fill rows 0 to 12.
    for (int i = 0; i <= 50; ++i)
        addField(grid, i / PerRow, (i % PerRow) * 2, i, Columns()[i], caption(i));
    // Row 13 holds the Bank 3 heading, and the boxes from index 51 on start again at column 0 from
    // row 14.
    row = 50 / PerRow + 1;
    Label2 = new QLabel("Bank 3 Information", this);
    Label2->setObjectName("Label2");
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    grid->addWidget(Label2, row++, 0, 1, 2);
    for (int i = 51; i < int(Columns().size()); ++i) {
        const int k = i - 51;
        addField(grid, row + k / PerRow, (k % PerRow) * 2, i, Columns()[i], caption(i));
    }
    // Only the odd grid columns, which hold the boxes, widen with the window; the caption columns
    // keep their natural width.
    for (int c = 1; c < PerRow * 2; c += 2)
        grid->setColumnStretch(c, 1);
    txtFields[2]->setToolTip(ShortDateTimeHint());
    // A project ID of 20 characters and a date to the second show whole.
    fitBoxTo(txtFields[0], QString(20, QLatin1Char('N')));
    fitBoxTo(txtFields[2], ShortDateTimeText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58))));
    body_->addLayout(grid);
    // Readings are only corrected or deleted here, so the inherited Add button is disabled and
    // hidden.
    cmdAdd->setEnabled(false);
    cmdAdd->hide();
    resize(1240, 700);
    finishForm();

    connect(cmdGo, &QPushButton::clicked, this, &frmEditData::cmdGo_Click);
    connect(cmdSkip, &QPushButton::clicked, this, &frmEditData::cmdSkip_Click);
    connect(cmdDelAll, &QPushButton::clicked, this, &frmEditData::cmdDelAll_Click);
    connect(Command1, &QPushButton::clicked, this, &frmEditData::cmdClose_Click);
    connect(cbProject, &DropDownCombo::dropDown, this, &frmEditData::cbProject_DropDown);
    connect(cbProject, &QComboBox::activated, this, &frmEditData::cbProject_Change);
    connect(DTPicker1, &QDateTimeEdit::dateTimeChanged, this, &frmEditData::DTPicker1_Change);
}

// Returns false when the project list cannot be opened, so the window does not load. Otherwise it
// loads the train the list starts on at once.
bool frmEditData::Form_Load() {
    if (!openProjectList(db_, cbProject)) return false;
    cmdGo_Click();
    return true;
}

// With navigation false, only Delete, Update and Edit change, and the record can still be browsed.
void frmEditData::setRecordButtons(bool enabled, bool navigation) {
    for (QPushButton* b : {cmdDelete, cmdUpdate, cmdEdit})
        b->setEnabled(enabled);
    if (navigation)
        for (QPushButton* b : {cmdNext, cmdFirst, cmdPrevious, cmdLast})
            b->setEnabled(enabled);
}

void frmEditData::cmdGo_Click() {
    // No reload while a record is being edited or added, or while Delete ALL runs. A nullopt from
    // trainToOpen leaves the shown readings as they are.
    if (EditMode || AddMode || busy_) return;
    const std::optional<TrainKey> key = trainToOpen(cbProject);
    if (!key) return;
    // cmdDelete_Click and recordChanged rely on these keys to match the loaded readings, not the
    // list's current entry.
    SelectedProjectID = key->projectId;
    SelectedTrainNumber = key->train;
    const QStringList& columns = Columns();
    try {
        auto rs = TrainReadingRecords(*db_, columns, SelectedProjectID, SelectedTrainNumber);
        // Before the first reading is shown, so that its date is in the computer's form too.
        rs->setDateColumns({"TheDate"});
        bind(std::move(rs));
        // The newest reading first.
        if (adoPrimaryRS->recordCount() > 1) adoPrimaryRS->moveLast();
    } catch (const DbError& e) {
        message(e.description());
        return;
    }
    // An empty train gives an invalid date, and the preset then falls back to the program clock's
    // now.
    const QDateTime shown =
        adoPrimaryRS->hasCurrent() ? parseDbDate(adoPrimaryRS->value("TheDate").toString()) : QDateTime();
    {
        // Presetting the picker is not a jump.
        QSignalBlocker block(DTPicker1);
        // For a reading at 14:05:30, the picker shows the date 30 days earlier at 14:05:30, with
        // seconds. A reading at 14:05:00 shows 14:05 with no seconds.
        const QDateTime preset = (shown.isValid() ? shown : p_.system.now()).addDays(-30);
        DTPicker1->setDisplayFormat(pickerForm(preset.time().second() != 0));
        DTPicker1->setDateTime(preset);
    }
    // Loading succeeded, so editing and navigation are enabled again after cbProject_Change or
    // cbProject_DropDown turned them off.
    setRecordButtons(true, true);

    try {
        // A failure here is reported but keeps the readings that were just loaded. The indices are
        // those of lblLabels, which map to the boxes of the same number.
        const QHash<QString, QString> captions = UserDefinedCaptions(*db_, SelectedProjectID);
        const std::pair<int, const char*> labels[] = {
            {43, "ORP"}, {45, "SDIFeed"}, {46, "SDIRaw"}, {48, "TurbidityFeed"}, {49, "TurbidityRaw"}};
        // A caption the project lacks leaves the label as it was.
        for (const auto& [index, column] : labels)
            if (const auto c = captions.constFind(QLatin1String(column)); c != captions.cend())
                lblLabels[index]->setText(*c);
    } catch (const DbError& e) {
        message(e.description());
    }
}

// Picking another entry leaves the old train's readings browsable but not editable until GO is
// pressed.
void frmEditData::cbProject_Change() {
    setRecordButtons(false, false);
}

// Opening the list also stops navigation. processEvents lets the buttons repaint disabled before
// the list pops up.
void frmEditData::cbProject_DropDown() {
    setRecordButtons(false, true);
    QCoreApplication::processEvents();
}

void frmEditData::SkipToDate() {
    // While Delete ALL runs the readings go; the jump waits for it.
    if (!adoPrimaryRS || adoPrimaryRS->recordCount() == 0 || EditMode || AddMode || busy_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The reading jumped to may have been deleted meanwhile (another window, another program).
    trap([this] {
        // The dates are gathered for every row of the set. A Null TheDate becomes an invalid
        // QDateTime, so positions still match row indices.
        std::vector<QDateTime> dates;
        dates.reserve(size_t(adoPrimaryRS->recordCount()));
        for (int i = 0; i < adoPrimaryRS->recordCount(); ++i) {
            const QVariant v = adoPrimaryRS->valueAt(i, "TheDate");
            dates.push_back(conv::isNull(v) ? QDateTime() : parseDbDate(v.toString()));
        }
        // The current index is clamped to 0 when there is no current row. A negative target means
        // no reading fits, and the editor stays where it is.
        const int target = SkipToDateIndex(dates, std::max(0, adoPrimaryRS->index()), DTPicker1->dateTime());
        if (target >= 0) adoPrimaryRS->moveTo(target);
    });
    QApplication::restoreOverrideCursor();
}

// Only Return and Enter trigger a jump; eventFilter passes every other key on to the picker.
void frmEditData::DTPicker1_KeyPress(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (!DTPicker1->dateTime().isValid()) {
        message("Not a valid date");
        return;
    }
    SkipToDate();
}

// Every valid change jumps at once, including each step of the picker's arrows. cmdGo_Click blocks
// this signal while presetting the date.
void frmEditData::DTPicker1_Change() {
    if (DTPicker1->dateTime().isValid()) SkipToDate();
}

void frmEditData::cmdDelAll_Click() {
    if (busy_ || EditMode || AddMode) return;
    if (!adoPrimaryRS || adoPrimaryRS->recordCount() == 0) {
        message("No records to delete.");
        return;
    }
    // The labels read, for example, "Deleting / Waiting for OK / of 120" while the confirmation is
    // open, and the middle one then counts upward.
    const int total = adoPrimaryRS->recordCount();
    lblDel[0]->setText("Deleting");
    lblDel[1]->setText("Waiting for OK");
    lblDel[2]->setText("of " + QString::number(total));
    for (QLabel* l : lblDel)
        l->show();
    qint64 deleted = 0;
    if (p_.prompts.message("Are you sure?", Buttons::OKCancel, Icon::None, Title) == Answer::OK) {
        // All IDs are read before any row goes, so the rows to delete are fixed even while the set
        // changes underneath.
        std::vector<qint64> ids;
        ids.reserve(size_t(total));
        for (int i = 0; i < total; ++i)
            ids.push_back(adoPrimaryRS->valueAt(i, "ID").toLongLong());
        // busy_ makes GO, the date jump and a second Delete ALL return early while the callback's
        // processEvents lets clicks through.
        setBusy(true);
        try {
            // The callback receives the running total of deleted rows. The final value it leaves
            // in deleted is what is reported and what decides recordChanged.
            DeleteRowsById(*db_, "Data", ids, [this, &deleted](qint64 n) {
                deleted = n;
                lblDel[1]->setText(QString::number(n));
                QCoreApplication::processEvents();
            });
        } catch (const DbError& e) {
            message(e.description());
        }
        setBusy(false);
        // Only a deletion that removed rows marks the train for the recalculation prompt. A
        // failure part way still counts what was deleted before it.
        if (deleted > 0) recordChanged();
        try {
            adoPrimaryRS->requery();
        } catch (const DbError& e) {
            message(e.description());
        }
    }
    // Also shown after Cancel, then with a count of 0.
    message("Deleted " + QString::number(deleted) + " records!");
    for (QLabel* l : lblDel)
        l->hide();
}

void frmEditData::cmdDelete_Click() {
    // The shown readings must be those of the chosen project train.
    const std::optional<TrainKey> key = chosenTrain(cbProject);
    // When nothing is loaded yet, the base handler decides. Otherwise both the project and the
    // train in the list must equal those GO loaded.
    if (adoPrimaryRS && (!key || key->projectId != SelectedProjectID || key->train != SelectedTrainNumber)) {
        message(GetMlString(788, "Please select the 'GO' button first to validate your selection"));
        return;
    }
    RecordEditorWindow::cmdDelete_Click();
}

void frmEditData::cmdUpdate_Click() {
    // trap covers all three steps, so a failure in FollowSystemFlow stops the record from being
    // stored.
    trap([this] {
        storeBoxes();
        // A system flow typed over a reading's bank sum stands: bank 1 follows it.
        FollowSystemFlow(*db_, rs());
        updateAndBrowse();
    });
}

QString frmEditData::noRecordText() const {
    return GetMlString(789, "No more records left");
}

// Each train is added once however often its readings change. The key is the loaded train, not the
// list's current entry.
void frmEditData::recordChanged() {
    DataChanged = true;
    const TrainKey k{SelectedProjectID, SelectedTrainNumber};
    if (std::find(ChangedTrains.begin(), ChangedTrains.end(), k) == ChangedTrains.end())
        ChangedTrains.push_back(k);
}

void frmEditData::Form_Unload() {
    if (!DataChanged) return;
    const TrainKey current{p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber};
    // Immediate recalculation is offered only when the main program's current train is among the
    // changed ones, because RecalculateProject is called for that train.
    const bool currentChanged =
        std::find(ChangedTrains.begin(), ChangedTrains.end(), current) != ChangedTrains.end();
    QStringList others;
    // The other changed trains are only named in the text, so the user can recalculate them later.
    for (const TrainKey& k : ChangedTrains)
        if (!(k == current)) others << ProjectTrainText(k);
    const QString note =
        others.isEmpty() ? QString() : "\r\n\r\nReadings were changed in: " + others.join(", ") + ".";
    const QString lead =
        "If you changed any raw data that will affect normalization you should recalculate the "
        "project.\r\n\r\n";
    const QString how =
        " go to 'Projects' an the Hevrin main menu and select\r\n'Recalculate the Current Project.' "
        "This process will normalize any changed data in your project.";
    if (!currentChanged) {
        p_.prompts.message(lead + "To recalculate your project data," + how + note, Buttons::OK, Icon::None,
                           RecalcTitle);
    } else {
        const Answer a = p_.prompts.message(
            lead + "To recalculate your project data later," + how + note +
                "\r\n\r\nSelect YES to recalculate immediately, NO to exit without recalculating.",
            Buttons::YesNo, Icon::None, RecalcTitle);
        // The main window is brought forward so that the recalculation runs in front of the user.
        // An unset RecalculateProject is skipped without a message.
        if (a == Answer::Yes) {
            if (QWidget* main = p_.windows.find("frmMain")) {
                main->raise();
                main->activateWindow();
            }
            try {
                if (p_.RecalculateProject) p_.RecalculateProject(current.projectId, current.train);
            } catch (const RunError& e) {
                message("Error #" + QString::number(e.number()) + " " + e.description());
            }
        }
    }
    // Cleared so that a later unload of the same window does not prompt again for the same
    // changes.
    DataChanged = false;
    ChangedTrains.clear();
}

// Handles keys typed into the picker, including its inner editor, which is a child widget and
// holds the focus.
bool frmEditData::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && w && w == QApplication::focusWidget() &&
        (w == DTPicker1 || DTPicker1->isAncestorOf(w))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) return RecordEditorWindow::eventFilter(watched, event);
        DTPicker1_KeyPress(key);
        // QWidget::eventFilter returns false, so the key still reaches the picker after
        // DTPicker1_KeyPress has looked at it.
        return QWidget::eventFilter(watched, event); // the picker keeps its other keys
    }
    return RecordEditorWindow::eventFilter(watched, event);
}

} // namespace hv
