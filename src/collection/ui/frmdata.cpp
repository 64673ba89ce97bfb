/*
 * The data entry and collection window. It lays out the 25 input rows and the polling controls,
 * then loads the project's interval, user captions, input order, reading history and link rows
 * during construction. A reading is stored along one of two paths: Save runs ValidateData, then
 * SaveAllData, then showSaved, and a due clock tick runs poll(true), then RunPoll, then
 * showPollOutcome. Both paths end in RollOverData and a fresh record count. The busy flags saving_
 * and polling_ and the link hold holdLinks_ with heldUpdates_ are shared between these paths.
 * Message boxes and link waits run nested event loops, so a QPointer to the window and closed_ are
 * checked after each of them.
 */
#include "collection/ui/frmdata.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "collection/entryhistory.h"
#include "collection/readingcheck.h"
#include "collection/ui/frmscadahelp.h"
#include "core/elementdb.h"
#include "core/mlstring.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/refusal.h"
#include "core/settings.h"
#include "core/ui/keyfilter.h"
#include "platform/database.h"
#include "platform/links/linkclient.h"
#include "platform/links/linkerrors.h"

namespace hv {

namespace {

// Every item id in the closed range from item::PermFlow_2 to item::ConcPressure_1 counts as a
// second-bank item. With fewer than two banks, ConfigBoxes leaves such rows' controls in whatever
// enabled state they already had.
bool isBankTwoItem(int i) {
    return i >= item::PermFlow_2 && i <= item::ConcPressure_1;
}

// Clears a busy flag when the work ends, unless the window went away meanwhile.
class BusyGuard {
public:
    // Raises the flag for the guard's whole scope. The flag is a member of the owner, so the
    // destructor writes it back only while the QPointer still sees the owner alive.
    BusyGuard(QObject* owner, bool& flag) : owner_(owner), flag_(flag) { flag_ = true; }
    ~BusyGuard() {
        if (owner_) flag_ = false;
    }

private:
    // Becomes null when the owner is destroyed during a nested event loop, which keeps the
    // destructor from writing into freed memory.
    QPointer<QObject> owner_;
    bool& flag_;
};

// The window's links as a poll's source. Once the rows are fetched, further updates of
// automatic links wait (`hold`) until the poll has shown what it read.
class WindowLinks : public LinkRowSource {
public:
    // alive_ keeps a QPointer to each client, so a client deleted while the fetch waits reads as
    // null instead of dangling.
    WindowLinks(const std::vector<links::LinkClient*>& clients, bool& hold, QObject* owner)
        : clients_(clients), alive_(clients.begin(), clients.end()), hold_(hold), owner_(owner) {}
    // Fetches every linked row and copies each client's text into the row with the same index in
    // `texts`. A failure names the row together with the client's own error text and whether its
    // program was missing. The window or a client going away meanwhile is reported as a closed
    // window.
    RowFetchFailure fetch(const std::vector<RowLink>& rows, std::array<QString, ItemCount>& texts) override {
        // One closed-window answer, returned from each place where the fetch cannot go on.
        RowFetchFailure closed;
        closed.row = 0;
        closed.windowClosed = true;
        // This may wait in the event loop, so the owner and the clients are checked again
        // afterwards.
        const RowLinkFailure f = FetchRowLinks(clients_, rows);
        if (!owner_) return closed;
        if (f) {
            // A negative error, or a failing client that no longer exists, is reported as a closed
            // window rather than as a link failure.
            if (f.error < 0 || !alive_[size_t(f.row)]) return closed;
            const links::LinkClient& l = *alive_[size_t(f.row)];
            return {f.row, f.error, l.lastErrorText(), l.applicationMissing(), false};
        }
        // Bounded by both the link rows and the clients. Rows not marked linked keep whatever text
        // `texts` already held.
        for (size_t k = 0; k < rows.size() && k < alive_.size(); ++k) {
            if (!rows[k].linked) continue;
            if (!alive_[k]) return closed;
            texts[k] = alive_[k]->text();
        }
        // From here on, onLinkText queues newer link texts in heldUpdates_ instead of writing the
        // boxes, until applyHeldUpdates or reportFetchFailure lifts the hold.
        hold_ = true;
        return {};
    }

private:
    std::vector<links::LinkClient*> clients_;
    std::vector<QPointer<links::LinkClient>> alive_;
    bool& hold_;
    QPointer<QObject> owner_;
};

// A poll's turn of the window system after its requests: the updates they brought are
// delivered, and a window closed meanwhile stops the poll.
class WindowPollProgress : public RunProgress {
public:
    // `gone` reports whether the window was deleted or closed. A true answer cancels the poll.
    explicit WindowPollProgress(std::function<bool()> gone) : gone_(std::move(gone)) {}
    bool yieldAndCheckCancel() override {
        // Link updates and timers are delivered, but clicks and keys wait, so the user cannot
        // start a save or a close in the middle of a poll's turn.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return gone_();
    }

private:
    std::function<bool()> gone_;
};

} // namespace

// The order matters. The tick handler is set before the clock is enabled, and Form_Load comes
// last, because it may already store a reading through cmdSave_Click and so needs every control
// and handler in place.
frmData::frmData(Program& p, std::unique_ptr<PollClock> clock, QWidget* parent)
    : EntryForm(p, QStringLiteral("frmData"), QStringLiteral("Data Entry and Collection"), parent),
      clock_(std::move(clock)) {
    // With no clock given, the window makes its own TimerPollClock with 60000. A given clock lets
    // the ticks be driven from outside.
    if (!clock_) clock_ = std::make_unique<TimerPollClock>(60000);
    Timer1 = clock_.get();
    Timer1->onTick = [this] { Timer1_Timer(); };
    Timer1->setEnabled(true);
    buildControls();
    connectHandlers();
    Form_Load();
}

// The clock is destroyed only after this body, when clock_ goes. Clearing onTick keeps a late tick
// from calling into a window whose members are being torn down.
frmData::~frmData() {
    Timer1->onTick = nullptr;
    p_.DataEntryOpen = false;
}

// Row 0 of the grid holds the headings, row 1 the elapsed hours of the value columns, and rows 2
// to 26 the input rows. The Col values are the grid columns.
void frmData::buildControls() {
    buildProjectLine();
    lblDataInfo->setToolTip("Right Click for more information");

    // The rows.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(0);
    enum Col {
        cReqd,
        cItem,
        cUnits,
        cNew,
        cE1,
        cE2,
        cRef,
        cHide,
        cDefault,
        cScada,
        cApp,
        cTopic,
        cTag,
        cHours
    };
    // The header labels are also kept in members (lblReqd, lblField, Label1, lblScada) so the
    // window can reach them after layout.
    lblReqd = label("Req'd", "lblReqd");
    grid->addWidget(lblReqd, 0, cReqd);
    const char* fieldCaptions[6] = {"Field", "Units", "Current Value", "Earlier-1", "Earlier-2", "Reference"};
    for (int i = 0; i < 6; ++i) {
        lblField.push_back(label(fieldCaptions[i], QString("lblField_%1").arg(i)));
        grid->addWidget(lblField.back(), 0, cItem + i);
    }
    const char* flagCaptions[3] = {"S C A D A", "D E F A U L T", "H I D E ?"};
    for (int i = 0; i < 3; ++i) {
        Label1.push_back(label(flagCaptions[i], QString("Label1_%1").arg(i)));
        // The spaced-out headings stand over narrow columns: keep them apart.
        Label1.back()->setContentsMargins(4, 0, 4, 0);
        Label1.back()->setAlignment(Qt::AlignCenter);
    }
    // The flag headings are placed by column, not by array order: index 2 heads the hide column
    // and index 0 heads the link column.
    grid->addWidget(Label1[2], 0, cHide);
    grid->addWidget(Label1[1], 0, cDefault);
    grid->addWidget(Label1[0], 0, cScada);
    const char* scadaCaptions[3] = {"Application", "Topic/Sheet", "Row#Col# / Tag"};
    for (int i = 0; i < 3; ++i) {
        lblScada.push_back(label(scadaCaptions[i], QString("lblScada_%1").arg(i)));
        grid->addWidget(lblScada.back(), 0, cApp + i);
    }
    // lblTime uses key 10 for the row caption, keys 0 to 3 for the hours of the new, Earlier-1,
    // Earlier-2 and reference columns, and key 4 for the unit heading. The caption spans the item
    // and units columns.
    lblTime[10] = label("Elapsed Time", "lblTime_10");
    grid->addWidget(lblTime[10], 1, cItem, 1, 2, Qt::AlignRight);
    for (int i = 0; i < 4; ++i) {
        lblTime[i] = label(QString(), QString("lblTime_%1").arg(i));
        grid->addWidget(lblTime[i], 1, cNew + i);
    }
    lblTime[4] = label("Hours", "lblTime_4");
    grid->addWidget(lblTime[4], 1, cHide, 1, 2);

    // The default tick is the row's keep flag, which RollOverData reads. The four value boxes take
    // columns cNew to cRef. The widths are 112 for each value box, 68 for application and topic,
    // and 85 for the cell box.
    const RowColumns columns{cReqd,  cItem, cUnits, cNew, cDefault, cScada, cApp,
                             cTopic, cTag,  112,    68,   68,       85};
    // buildRow appends row k's controls, so back() is row k. The hide box is appended in the same
    // loop to keep its index equal to the row's.
    for (int k = 0; k < ItemCount; ++k) {
        buildRow(grid, k + 2, k, columns);
        cbItem.back()->setToolTip(
            "Use this control to set the ENTRY ORDER. You must not have duplicates - all the "
            "boxes must be white before you can save or use the configuration.");
        ChkHide.push_back(new QCheckBox(this));
        ChkHide.back()->setObjectName(QString("ChkHide_%1").arg(k));
        grid->addWidget(ChkHide.back(), k + 2, cHide, Qt::AlignHCenter);
    }
    // cHours holds no widget, so giving it the stretch pushes the extra width to the right edge
    // instead of widening the rows.
    grid->setColumnStretch(cHours, 1);
    root_->addLayout(grid);

    buildNotesLine();

    // The alarm lines of the last save: room for all three, so the window keeps its size.
    lblWarnings = label(QString(), "lblWarnings");
    lblWarnings->setStyleSheet("color: #c00000;");
    lblWarnings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWarnings->setWordWrap(true);
    // Three text lines plus 2 pixels. A longer alarm text is cut off rather than growing the
    // window.
    lblWarnings->setFixedHeight(lblWarnings->fontMetrics().lineSpacing() * 3 + 2);
    root_->addWidget(lblWarnings);

    // Buttons and polling controls.
    auto* bottom = new QHBoxLayout;
    auto* left = new QGridLayout;
    left->setVerticalSpacing(2);
    cmdSave = button("Save Data Now", "cmdSave");
    cmdSave->setDefault(true);
    cmdClose = button("Close and Exit", "cmdClose");
    cmdSaveConfig = button("Save Config", "cmdSaveConfig");
    cmdDefault = button("Revert to Default Input Order", "cmdDefault");
    cmdChange = button("Change?", "cmdChange");
    cmdHelp = button("SCADA?", "cmdHelp");
    cmdTestPoll = button("Test/Poll Now", "cmdTestPoll");
    int col = 0;
    for (QPushButton* b : {cmdSave, cmdClose, cmdChange, cmdSaveConfig, cmdDefault, cmdHelp, cmdTestPoll})
        left->addWidget(b, 0, col++);
    auto* polling = new QHBoxLayout;
    // Creates chkUseScada, optScada and txtSaveInterval, which the polling line below places. It
    // must therefore run before that loop.
    buildPollingControls("SCADA - Read Continuously (Auto)", "SCADA - Read at Cycle Rate Below");
    Label2 = label("SCADA Cycle Rate (and Auto Save) - minutes", "Label2");
    chkWarnings = new QCheckBox("Surpress Warnings", this);
    chkWarnings->setObjectName("chkWarnings");
    for (QWidget* w : std::initializer_list<QWidget*>{chkUseScada, optScada[0], optScada[1], Label2,
                                                      txtSaveInterval, chkWarnings})
        polling->addWidget(w);
    polling->addStretch();
    // The polling line sits on row 1 and spans every button column above it.
    left->addLayout(polling, 1, 0, 1, col);
    bottom->addLayout(left);
    bottom->addStretch();
    root_->addLayout(bottom);

    buildStatusBar();

    // One link client per row, owned by the window. Its updates reach onLinkText along with the
    // row index, so a row's text goes to that row's entry box.
    for (int k = 0; k < ItemCount; ++k) {
        auto* link = new links::LinkClient(this);
        link->setObjectName(QString("txtData_%1_link").arg(k));
        connect(link, &links::LinkClient::textChanged, this,
                [this, k](const QString& t) { onLinkText(k, t); });
        ddeLinks.push_back(link);
    }
}

// Runs once, after buildControls, since every connection needs the controls built.
void frmData::connectHandlers() {
    connect(cmdSave, &QPushButton::clicked, this, &frmData::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmData::cmdClose_Click);
    connect(cmdChange, &QPushButton::clicked, this, &frmData::cmdChange_Click);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, cmdClose,
            &QPushButton::click);
    // A check box set from code runs its handler as a click would.
    connect(chkWarnings, &QCheckBox::toggled, this, &frmData::chkWarnings_Click);
    // A check made from code also fires toggled. chkUseScada_Click relies on this when it calls
    // setChecked(false) to switch polling off.
    connect(chkUseScada, &QCheckBox::toggled, this, &frmData::chkUseScada_Click);
    connect(cmdTestPoll, &QPushButton::clicked, this, &frmData::cmdTestPoll_Click);
    connect(cmdSaveConfig, &QPushButton::clicked, this, &frmData::cmdSaveConfig_Click);
    connect(cmdDefault, &QPushButton::clicked, this, &frmData::cmdDefault_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmData::cmdHelp_Click);
    cbEvent->installEventFilter(this);
    // Only the option being turned on runs optScada_Click, so changing the option runs the switch
    // once and not twice.
    for (int i = 0; i < 2; ++i)
        connect(optScada[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) optScada_Click(i);
        });
    for (int k = 0; k < ItemCount; ++k) {
        // Setting a hide box from FillScadaInfo also runs ChkHide_Click, which shows or hides that
        // row's controls.
        connect(ChkHide[size_t(k)], &QCheckBox::toggled, this, [this, k] { ChkHide_Click(k); });
        connect(chkScada[size_t(k)], &QCheckBox::toggled, this, [this, k] { chkScada_Click(k); });
        // Enter in a link cell box moves on to the next row's cell box; see txtScadaItem_KeyPress.
        txtScadaItem[size_t(k)]->installEventFilter(this);
    }
    connectEntryBoxes();
    watchTyping();
    // A value typed after a failed poll makes a reading of the user's own.
    for (int k = 0; k < ItemCount; ++k)
        connect(txtData[k], &QLineEdit::textEdited, cmdSave, [this] { cmdSave->setEnabled(true); });
}

// Enter in the event chooser and in a link cell box is taken by the window. The interval box goes
// through the shared input filter. The value boxes go to entryBoxEvent. Every other event goes on
// to QWidget.
bool frmData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbEvent) {
        if (event->type() == QEvent::KeyPress) {
            int key = keyAsciiOf(static_cast<QKeyEvent*>(event));
            // Keys other than Enter keep the chooser's own behaviour, such as arrows and typing.
            if (key != 13) return false;
            cbEvent_KeyPress(key);
            return true;
        }
        // A message box taking the activation is not a leaving. Without this check, a prompt would
        // move the focus to the notes box.
        if (event->type() == QEvent::FocusOut && movesWithinWindow(event)) cbEvent_LostFocus();
        return false;
    }
    for (int k = 0; k < ItemCount; ++k)
        if (watched == txtScadaItem[size_t(k)]) {
            if (event->type() != QEvent::KeyPress) return false;
            int key = keyAsciiOf(static_cast<QKeyEvent*>(event));
            if (key != 13) return false;
            txtScadaItem_KeyPress(k, key);
            // The key is eaten only when the handler cleared it, which it does for every Enter.
            return key == 0;
        }
    if (watched == txtSaveInterval) {
        // Filtered input is consumed here. NumericKeyFilter, called through
        // txtSaveInterval_KeyPress, limits the keys typed into the interval box.
        if (filterBoxInput(txtSaveInterval, event, [this](int& key) { txtSaveInterval_KeyPress(key); }))
            return true;
        if (event->type() == QEvent::FocusOut && movesWithinWindow(event)) txtSaveInterval_LostFocus();
        return false;
    }
    // The value boxes' focus and key events are handled by the shared EntryForm code.
    return entryBoxEvent(watched, event) || QWidget::eventFilter(watched, event);
}

// Used only while loading. The window goes away after the user has read why.
void frmData::showLoadFailure(const QString& text) {
    p_.prompts.message(text, Buttons::OK, Icon::Critical, Title);
    unloadDuringLoad();
}

// Load runs inside the constructor, so the caller still holds the pointer. deleteLater removes the
// window only once the event loop is reached, and unloaded_ tells the caller it is gone.
void frmData::unloadDuringLoad() {
    unloaded_ = true;
    p_.DataEntryOpen = false;
    Timer1->setEnabled(false);
    hide();
    deleteLater();
}

// The interval defaults to "120" when the project's train has no SaveInterval key. The two early
// returns follow a failure that has already unloaded the window.
void frmData::Form_Load() {
    p_.DataEntryOpen = true;
    DdeFailureCount = 0;
    DdeFailed = false;
    try {
        const QString interval = ReadIniValue(
            "Projects",
            TrainSettingKey(p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber, "SaveInterval"),
            "120", p_.IniFilePath);
        p_.SaveIntervalMinutes = IntervalMinutesOf(interval);
        // Shown rounded to a whole number; for example, 45.6 minutes shows as "46".
        const QString intervalText = QString::number(std::nearbyint(p_.SaveIntervalMinutes), 'f', 0);
        txtSaveInterval->setText(intervalText);
        // Captions come before the item lists, because ItemCaptionList builds its captions from
        // UserUnits.
        if (!DefineUserItems()) return;
        DefineListItems();
        if (!Configure_cbItem(p_.CurrentProject.ProjectID)) return;
        ConfigureAll();
        FillScadaInfo(p_.CurrentProject.ProjectID, ToIntegerOrZero(txtTrain->text()));
        const PollingSettings polling =
            ReadPollingSettings(p_, p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber);
        // Set again once the order, rows and link rows are loaded, so the box shows the interval
        // read above, whatever those steps left in it.
        txtSaveInterval->setText(intervalText);
        setStatus(2, GetMlString(502, "SCADA STATUS: ") + GetMlString(652, "Off"));
        // Turning an option on runs optScada_Click and so the switch, which reports Off while
        // polling is still unticked. The tick that follows runs the switch only if it changes the
        // box's state.
        optScada[polling.autoLink ? 0 : 1]->setChecked(true);
        chkUseScada->setChecked(polling.useScada);
        ConfigBoxes();
        // The suppress flag keeps chkWarnings_Click from asking whether to make the loaded value
        // the default.
        tickFromSetting(chkWarnings, SuppressWarningsPrompt, "Manual Data Entry Error Suppress");
    } catch (const RunError& e) {
        // Any database failure during load closes the window after a message, just as a missing
        // project or missing captions do.
        showLoadFailure(failureText("The data entry form cannot open.", e));
        return;
    }
    // ConfigureAll sets FirstUseSave when the history has no readings yet, so the shown values are
    // stored at once.
    if (FirstUseSave) {
        // This reading is the reference state: it is stored as the reference holds it.
        storingReference_ = true;
        cmdSave_Click();
        storingReference_ = false;
        FirstUseSave = false;
    }
}

// With no captions for the project, the window unloads and false stops Form_Load.
bool frmData::DefineUserItems() {
    const std::optional<UserItems> user = ReadUserItems(p_, p_.CurrentProject.ProjectID);
    if (!user) {
        showLoadFailure(
            "The captions of the user-defined data fields cannot be found: table UserDefined has no "
            "row for this project and no 'Default' row.\r\n\r\nThe data entry form will close.");
        return false;
    }
    UserUnits = *user;
    return true;
}

void frmData::DefineListItems() {
    ItemCaptions = ItemCaptionList(UserUnits);
    ItemFields = ItemFieldList();
}

// The event list is cleared first, so a second call, from cmdDefault, does not list the events
// twice. An empty project id is refused before any order is read.
bool frmData::Configure_cbItem(const QString& projectId) {
    cbEvent->clear();
    fillItemChoosers();
    if (projectId.isEmpty()) {
        showLoadFailure(GetMlString(589, "Please use Select to select a project first!"));
        return false;
    }
    showOrder(projectId);
    Events = ReadEventList(p_);
    for (const EventEntry& e : Events)
        cbEvent->addItem(e.text);
    // No event is preselected. pollSetup and SaveAllData then store event id 0.
    cbEvent->setCurrentIndex(-1);
    return true;
}

// Rebuilds every row for the order now in the choosers: units, visibility by banks and hide boxes,
// values and history, link rows, and the record count. CheckAllDifferent calls it after each
// chooser change.
void frmData::ConfigureAll() {
    const ProjectInfoRecord& cp = p_.CurrentProject;
    showProjectNotes();
    showUnitLabels([&](int i) { return UnitLabelFor(i, cp, UserUnits); });
    showRowsForBanks([this](int k, bool visible) { ChkHide[size_t(k)]->setVisible(visible); });
    // A ticked hide box hides its row after the bank pass, which may have shown that row again.
    for (int k = 0; k < ItemCount; ++k)
        if (ChkHide[size_t(k)]->isChecked()) showRowControls(k, false);

    // The history is read in the order the rows now show, so each column lines up with its row's
    // item.
    const EntryHistory h = ReadEntryHistory(p_, rowOrder(), IntervalMinutesOf(txtSaveInterval->text()));
    for (int k = 0; k < ItemCount; ++k)
        put(txtData[k], h.current[size_t(k)]);
    showHistory(h);
    if (h.times[0]) lblTime[0]->setText(*h.times[0]);
    if (h.firstUse) FirstUseSave = true;

    FillScadaInfo(cp.ProjectID, cp.TrainNumber);
    setStatus(1, GetMlString(647, "Num Recs: ") +
                     QString::number(CountProjectDataRecords(p_, cp.ProjectID, cp.TrainNumber)));
}

// fillingScada_ keeps each row's link tick from reopening the links while the rows are being
// loaded. If any row's tick differs from its stored row, the switch runs once at the end.
void frmData::FillScadaInfo(const QString& projectId, int trainNumber) {
    const std::vector<ScadaRow> stored = ReadScadaRows(p_, projectId, trainNumber);
    // A changed DDE box relinks; the rows are loaded first and linked once.
    bool relink = false;
    fillingScada_ = true;
    showLinkRows(stored, [&](int k, const ScadaRow& s) {
        const size_t r = size_t(k);
        relink = relink || chkScada[r]->isChecked() != s.useScada;
        ChkHide[r]->setChecked(s.hide);
        if (s.hide)
            ChkHide[r]->setVisible(false);
        else if (!txtData[k]->isHidden())
            ChkHide[r]->setVisible(true); // a row shown again gets its hide box back
    });
    fillingScada_ = false;
    // This reopens or closes the links, and updates the status, for the link rows just loaded.
    if (relink) chkUseScada_Click();
}

// A locked configuration disables every row's order, flag and link controls. Unlocked, a
// second-bank row stays as it was when the project has fewer than two banks.
void frmData::ConfigBoxes() {
    const bool unlocked = p_.DataEntryConfigUnlocked;
    for (int k = 0; k < ItemCount; ++k) {
        const size_t r = size_t(k);
        const std::initializer_list<QWidget*> controls = {cbItem[r],        chkDefault[r],  chkREQD[r],
                                                          chkScada[r],      txtScadaApp[r], txtScadaItem[r],
                                                          txtScadaTopic[r], ChkHide[r]};
        if (!unlocked) {
            for (QWidget* w : controls)
                w->setEnabled(false);
        } else if (!isBankTwoItem(itemOfRow(k)) || p_.CurrentProject.NumBanks >= 2) {
            for (QWidget* w : controls)
                w->setEnabled(true);
            // A row the bank count hides gets no hide box of its own.
            const int i = itemOfRow(k);
            // A row without an item (i < 0), or whose usability by bank count is unknown, keeps
            // its hide box.
            ChkHide[r]->setVisible(i < 0 || ItemUsableForBanks(i, p_.CurrentProject.NumBanks).value_or(true));
        }
    }
    cmdDefault->setEnabled(unlocked);
    cmdSaveConfig->setEnabled(unlocked);
}

// For example, with one bank a second-bank row whose usability is false stays hidden when its hide
// box is cleared. A row with no item, or with unknown usability, is shown again.
void frmData::ChkHide_Click(int Index) {
    const bool hide = ChkHide[size_t(Index)]->isChecked();
    // A row the bank count hides stays hidden when its hide box is cleared.
    const int i = itemOfRow(Index);
    const std::optional<bool> usable =
        i < 0 ? std::nullopt : ItemUsableForBanks(i, p_.CurrentProject.NumBanks);
    if (!hide && usable && !*usable) return;
    showRowControls(Index, !hide);
}

// ---- Input order ----------------------------------------------------------------------

bool frmData::rebuildRows() {
    // The same rebuild as at load, but a database failure only reports here instead of closing the
    // window.
    try {
        ConfigureAll();
        return true;
    } catch (const RunError& e) {
        sayFailure("The rows cannot be rebuilt.", e);
        return false;
    }
}

// The rows are rebuilt even when an item repeats. The return value only says whether the order is
// fit to store.
bool frmData::CheckAllDifferent() {
    const bool result = markRepeatedItems();
    rebuildRows();
    return result;
}

// linkRow reads only the link boxes, so each row's hide flag is added here to store with it.
std::vector<ScadaRow> frmData::scadaRows() const {
    std::vector<ScadaRow> rows;
    for (int k = 0; k < ItemCount; ++k) {
        rows.push_back(linkRow(k));
        rows.back().hide = ChkHide[size_t(k)]->isChecked();
    }
    return rows;
}

// storeOrder refuses an order with a repeated item. Links typed count as stored only after a
// successful store.
void frmData::cmdSaveConfig_Click() {
    const ProjectInfoRecord& cp = p_.CurrentProject;
    // The order and the rows' DDE settings are stored together or not at all.
    if (storeOrder([&] { SaveInputConfig(p_, cp.ProjectID, cp.TrainNumber, rowOrder(), scadaRows()); }))
        linksTyped_ = false;
    // The polling settings are written even when the order was refused.
    saveScadaPollingData();
}

// The program's interval becomes the one that WritePollingSettings returns, not the raw box value.
void frmData::saveScadaPollingData() {
    PollingSettings s;
    s.intervalMinutes = IntervalMinutesOf(txtSaveInterval->text());
    s.useScada = chkUseScada->isChecked();
    s.autoLink = optScada[0]->isChecked();
    p_.SaveIntervalMinutes =
        WritePollingSettings(p_, p_.CurrentProject.ProjectID, p_.CurrentProject.TrainNumber, s);
}

// Cancel changes nothing. OK reads the order stored under the id named by string 654, in place of
// the project's own.
void frmData::cmdDefault_Click() {
    if (p_.prompts.message(GetMlString(504, "Reset to Default Input Order?"), Buttons::OKCancel,
                           Icon::Question, Title) != Answer::OK)
        return;
    try {
        Configure_cbItem(GetMlString(654, "Default"));
    } catch (const RunError& e) {
        sayFailure("The default input order cannot be read.", e);
        return;
    }
    // The boxes' colours follow the order now shown.
    CheckAllDifferent();
}

void frmData::cbEvent_KeyPress(int& KeyAscii) {
    if (KeyAscii != 13) return;
    // Marks the Enter as used, so it does not reach the chooser.
    KeyAscii = 0;
    txtNotes->setFocus();
}

// Leaving the event chooser always goes on to the notes box. The filter calls this only for focus
// moving within the window.
void frmData::cbEvent_LostFocus() {
    txtNotes->setFocus();
}

// ---- Polling --------------------------------------------------------------------------

void frmData::onLinkText(int k, const QString& text) {
    // A save or a poll in progress works on the values it checked; what came meanwhile
    // follows it.
    if (saving_ || holdLinks_)
        heldUpdates_[k] = text;
    else
        txtData[k]->setText(text);
}

// The hours of the date row's typed date, for example "12.5" when that date lies 12.5 hours after
// the project's start. With no date row, or a text that is no date, it falls back to the newest
// reading's hours in column 1.
QString frmData::entryElapsedText() const {
    for (int k = 0; k < ItemCount; ++k)
        if (itemOfRow(k) == item::TheDate) {
            if (const std::optional<QDateTime> d = ParseEntryDate(txtData.at(k)->text()))
                return FormatHours(ElapsedHoursAt(*d, p_.CurrentProject));
            break;
        }
    return lblTime.at(1)->text();
}

// Row ticks changed by the user reopen the links at once. FillScadaInfo relinks once itself.
void frmData::chkScada_Click(int Index) {
    (void)Index;
    if (!fillingScada_) chkUseScada_Click();
}

// The one place where polling is switched on or off and where the links are opened. Switching off
// re-enables Save, closes the links, stops the clock and shows the newest reading's hours in the
// entry column. Switching on opens the links, reports failures and schedules the next poll.
void frmData::chkUseScada_Click() {
    const QString waiting = GetMlString(501, "Waiting");
    QString status;
    if (!chkUseScada->isChecked()) {
        status = GetMlString(652, "Off");
        cmdSave->setEnabled(true); // typed readings again
        CloseRowLinks(ddeLinks);
        Timer1->setEnabled(false);
        lblTime[0]->setText(lblTime[1]->text());
    } else {
        // Every poll takes its date from the control system: without the date row's link
        // the first poll would store the proposed date and every later one be refused.
        const int dateRow = DateRow(rowOrder());
        if (itemOfRow(dateRow) == item::TheDate && !chkScada[size_t(dateRow)]->isChecked()) {
            tell(DateRowUnlinkedText(cbItem[size_t(dateRow)]->currentText()), Icon::Warning);
            // Because of the toggled connection, this call runs the switch-off and writes the
            // status. This call returns without writing one of its own.
            chkUseScada->setChecked(false); // runs the switch-off
            return;
        }
        status = GetMlString(648, "Link ");
        // The interval box must be usable while polling runs, since a changed interval reschedules
        // it.
        txtSaveInterval->setEnabled(true);
        const bool automatic = optScada[0]->isChecked();
        status += automatic ? GetMlString(81, "Auto") : GetMlString(650, "Polling");
        // An automatic link that fails at all is a failure; one on request only when its
        // program does not answer (a refused item shows at the request).
        const RowLinkFailure failed = openLinks(ddeLinks, automatic, automatic);
        // The window was closed while the links waited, so no control is touched any more.
        if (closed_) return;
        const int failedRow = failed.row;
        const int error = failed.error;
        // The link layer names the cause: no such program, a topic it does not serve, an
        // answer that is no link message.
        const links::LinkClient* link = failedRow >= 0 ? ddeLinks[size_t(failedRow)] : nullptr;
        // When no row failed, the cause is empty and only the on path's status is written.
        const QString cause =
            !link ? QString()
            : error == links::NoServer
                ? OpenFailedText(link->linkTopic(), link->applicationMissing(), link->lastErrorText())
                : RequestFailedText(error, link->lastErrorText() + " (" +
                                               cbItem[size_t(failedRow)]->currentText() + ", " +
                                               link->linkItem() + ")");
        // Switched on by hand, polling goes off again with the reason; the clock's poll
        // counts the failure and tries again at the next one.
        if (failedRow >= 0 && !automatic && !unattended()) {
            // Only a hand-started on-request switch reaches this message. Polling then goes back
            // off.
            p_.prompts.message(cause + "\r\n\r\n" + PollingSwitchedOffText(), Buttons::OK, Icon::Warning,
                               Title);
            chkUseScada->setChecked(false); // runs the switch-off
            return;
        }
        // From here on the failure is recorded and polling stays on, so the clock tries again at
        // the next due time.
        if (failedRow >= 0) {
            ++DdeFailureCount;
            const QString caption = cbItem[size_t(failedRow)]->currentText();
            const QString count = FailureCountText(DdeFailureCount, caption);
            lblWarnings->setText(cause);
            // A missing program is counted on the status bar only. A refused item is also said
            // while the clock is still off. Any other error is always said.
            if (error == links::NoServer) {
                setStatus(3, count);
            } else if (error == links::ItemRefused) {
                setStatus(3, count);
                if (!Timer1->isEnabled()) tell(count, Icon::Warning);
            } else {
                tell(GetMlString(497, "DDE Failure #") + QString::number(DdeFailureCount) + " " + caption +
                         "\r\n" + cause,
                     Icon::Warning);
            }
            DdeFailed = true;
        }
        Timer1->setEnabled(true);
        const QDateTime now = p_.system.now();
        // For example, a 120-minute interval schedules the next poll 7200 seconds from now.
        NextSaveTime = now.addSecs(qint64(std::llround(IntervalMinutesOf(txtSaveInterval->text()) * 60)));
        if (DdeFailed)
            setStatus(4, GetMlString(498, "Last Save:") + lblTime[1]->text() +
                             GetMlString(499, ", Next Try at: ") + NextSaveTime.toString("HH:mm"));
        else
            setStatus(4, GetMlString(500, "Next Poll/Save at: ") + NextSaveTime.toString("HH:mm"));
        // The entry column's hours read "Waiting" until a poll fills them. ValidateData then takes
        // them from the date row.
        lblTime[0]->setText(waiting);
    }
    // A failure in this switch, or an earlier one not cleared by a poll, shows its time in place
    // of the status.
    if (DdeFailed)
        setStatus(2, GetMlString(653, "DDE Failure @") + p_.system.now().toString("HH:mm"));
    else
        setStatus(2, GetMlString(502, "SCADA STATUS: ") + status);
}

// True only inside a clock tick's poll, where BusyGuard holds clockPoll_ up.
bool frmData::unattended() const {
    return clockPoll_;
}

void frmData::sayUnattended(const QString& text) {
    // Beside the rows and on the status bar, where it stays until the next poll says more.
    lblWarnings->setText(text);
    // Only the first line, up to the first '\r', goes to the status bar. For example, "A\r\nB" at
    // 14:05 shows "Poll at 14:05: A".
    setStatus(4,
              "Poll at " + p_.system.now().toString("HH:mm") + ": " + text.section(QLatin1Char('\r'), 0, 0),
              true);
}

// Every message that a poll can raise goes through here, so a clock poll never stops on a message
// box.
void frmData::tell(const QString& text, Icon icon) {
    if (unattended())
        sayUnattended(text);
    else
        p_.prompts.message(text, Buttons::OK, icon, Title);
}

// Either option re-runs the switch in the new mode. With polling unticked, that only reports Off.
void frmData::optScada_Click(int Index) {
    (void)Index;
    chkUseScada_Click();
}

// Reads and shows the linked values without storing them; Save stores them afterwards.
void frmData::cmdTestPoll_Click() {
    poll(false);
}

// Hidden required boxes do not count in a poll's checks. With no event chosen, the event id is 0.
PollSetup frmData::pollSetup() const {
    PollSetup s;
    s.project = p_.CurrentProject;
    s.rows = entryRows(false);
    s.links = rowLinks();
    const int chosen = cbEvent->currentIndex();
    s.eventId = chosen < 0 ? 0 : Events[size_t(chosen)].id;
    s.note = txtNotes->text();
    s.now = p_.system.now();
    s.decimalCode = p_.DecimalSeparatorCode;
    return s;
}

// `store` false reads and shows only. `store` true reads, checks and stores through RunPoll. Every
// message box or link wait can close or delete the window, so `self` and closed_ are checked after
// each one.
void frmData::poll(bool store) {
    DdeFailed = false;
    // A clock tick reaches this only with polling ticked, so this message answers the Test/Poll
    // button.
    if (!chkUseScada->isChecked()) {
        p_.prompts.message(GetMlString(505,
                                       "Polling not activated - please set the 'Use Scada Data' Check box "
                                       "to checked."),
                           Buttons::OK, Icon::None, Title);
        return;
    }
    const QPointer<frmData> self(this);
    // The guard holds polling_ up, which makes Timer1_Timer skip ticks and keeps the window's
    // activation from recounting during the poll.
    BusyGuard busy(this, polling_);
    // Save stores only what a poll brought in whole, or what the user types.
    cmdSave->setEnabled(false);
    // The boxes' texts before the poll, shown again if the fetch fails part way.
    const std::array<QString, ItemCount> before = entryTexts();
    // Each poll reopens the links and takes the date-row and failure checks of the switch again.
    chkUseScada_Click();
    // A failed link has been reported; requests without links would only hide that report.
    if (!self || closed_ || DdeFailed || !chkUseScada->isChecked()) return;

    // The source holds holdLinks_, so updates that come after the fetch wait in heldUpdates_.
    WindowLinks source(ddeLinks, holdLinks_, this);
    // Cancels the stored poll once the window is deleted or closed.
    WindowPollProgress progress([self] { return !self || self->closed_; });
    const PollSetup setup = pollSetup();
    if (!store) {
        // Test/Poll Now: the values shown, for Save to store.
        const PolledValues read = PollLinks(setup, source);
        if (!self) return;
        // A fetch failure leaves the polled values unshown and restores the earlier texts.
        if (read.fetch) {
            reportFetchFailure(read.fetch, before);
            return;
        }
        // Lets the fetch's last updates arrive, where they are queued behind the hold, and stops
        // if the window closed meanwhile.
        if (progress.yieldAndCheckCancel()) return;
        showPolled(read);
        // A read that was shown may now be saved by hand.
        cmdSave->setEnabled(true);
        // Newer link texts queued during the poll replace the polled ones, and the hold is lifted.
        applyHeldUpdates();
        return;
    }
    // Fetches, checks and stores in one call, yielding through `progress` between requests.
    const PollOutcome out = RunPoll(p_, setup, source, progress);
    if (!self) return;
    if (out.end == PollOutcome::End::FetchFailed)
        reportFetchFailure(out.read.fetch, before);
    else
        showPollOutcome(out);
    // showPollOutcome may show message boxes, during which the window can go away.
    if (self) applyHeldUpdates();
}

// Lifts the hold, then reports unless the window closed. Request errors go beside the rows. Other
// errors become a message, or the status bar when the clock is polling.
void frmData::reportFetchFailure(const RowFetchFailure& f, const std::array<QString, ItemCount>& before) {
    holdLinks_ = false;
    // A closed window is not told of its own closing. The hold is still lifted first.
    if (f.windowClosed || closed_) return;
    const int k = f.row;
    const int error = f.error;
    // The link layer's own words name the cause: a refused item, a timeout, an answer too
    // long or malformed, a program that closed the link.
    const QString cause =
        f.cause + " (" + cbItem[size_t(k)]->currentText() + ", " + ddeLinks[size_t(k)]->linkItem() + ")";
    // These three errors concern one item's request and are shown beside the rows without a
    // prompt.
    if (error == links::ItemRefused || error == links::Timeout || error == links::NoLink)
        lblWarnings->setText(RequestFailedText(error, cause));
    else
        tell(GetMlString(509, "Failure error:") + QString::number(error) + " " + cause + "\r\n" +
                 GetMlString(508, "The DDE connection may failed. Be sure a DDE Server such "
                                  "as Excel is running and all of your topic, item and "
                                  "application data is correct."),
             Icon::Warning);
    // A poll that failed part way has no reading to save: the boxes show again what they held.
    setEntryTexts(before);
    // Makes the next switch and status report the failure time until a tick or poll clears it.
    DdeFailed = true;
    setStatus(2, GetMlString(653, "DDE Failure @") + p_.system.now().toString("HH:mm"));
}

// The elapsed hours are replaced only when the poll gave them.
void frmData::showPolled(const PolledValues& read) {
    setEntryTexts(read.texts);
    if (read.elapsed) lblTime[0]->setText(*read.elapsed);
}

// Shows the checked values and keeps them as the reading, whether or not they were stored. The
// history rolls over only after a store that showSaved accepts.
void frmData::showPollOutcome(const PollOutcome& out) {
    using End = PollOutcome::End;
    // A stopped poll, or a closed window, shows nothing. A fetch failure has already been reported
    // by poll.
    if (out.end == End::Stopped || out.end == End::FetchFailed || closed_) return;
    // The boxes show what was polled, as checked.
    showPolled(out.read);
    cmdSave->setEnabled(true);
    // Kept even when the checks refused it, so a later Save works on the same values.
    Reading = out.reading;
    if (out.end == End::Refused) {
        const QPointer<frmData> self(this);
        // Each message may raise a message box, after which the window may be gone.
        for (const QString& m : out.check.messages) {
            say(m);
            if (!self) return;
        }
        // With no message of its own, the refusal is explained from the check result and the rows.
        if (out.check.messages.isEmpty()) tell(RefusalText(out.check, entryRows(false)), Icon::Warning);
        return;
    }
    if (out.end == End::SaveFailed) {
        if (out.error) showSaveFailure(*out.error);
        return;
    }
    // A store of an already-stored date, or one whose calculation failed, returns false here and
    // does not roll over.
    if (showSaved(out.saved)) {
        valuesTyped_ = false;
        RollOverData();
        countReadings();
    }
}

// Lifts the hold and writes each queued text to its row's entry box in row order. Only the last
// text per row was kept, since onLinkText overwrites by key.
void frmData::applyHeldUpdates() {
    holdLinks_ = false;
    // A moved-from map is valid but unspecified, so it is cleared before new updates fill it.
    const std::map<int, QString> held = std::move(heldUpdates_);
    heldUpdates_.clear();
    for (const auto& [k, text] : held)
        txtData[k]->setText(text);
}

// Polls and stores once NextSaveTime has passed and polling is ticked. Any link failure is counted
// in DdeFailureCount across ticks.
void frmData::Timer1_Timer() {
    // A tick inside a running poll or save (a link wait, a message box) is skipped; the
    // reading is still due at the next one.
    if (polling_ || saving_) return;
    // Each tick starts without the last failure. A new failure sets DdeFailed again.
    DdeFailed = false;
    // Strictly before now, so a tick at the exact due time waits for the next tick.
    if (chkUseScada->isChecked() && NextSaveTime < p_.system.now()) {
        const QPointer<frmData> self(this);
        // Makes unattended() true, so this poll's messages go to the window without a message box.
        BusyGuard byClock(this, clockPoll_);
        poll(true);
        if (!self) return;
        // For example, the 21st counted failure is said here. The count then starts again from 0,
        // so the warning comes back after another 21 failures.
        if (DdeFailureCount > 20) {
            // Said without a message box, as the polls go on meanwhile.
            sayUnattended(GetMlString(515, "The DDE Polling process is experiencing multiple failures (more "
                                           "than 20).  Please investigate and be sure all of the "
                                           "applications, items and topics are correct.") +
                          "\r\n" +
                          GetMlString(516, "You may want to stop the polling process and restart it."));
            DdeFailureCount = 0;
        }
    }
    // Stops the clock once polling has been switched off, including by a failure during this tick.
    if (!chkUseScada->isChecked()) Timer1->setEnabled(false);
}

// Enter moves to the next row's cell box that is not hidden, searching from Index + 1 to row 24.
// Row 18 goes back to row 0. Rows 19 to 24 keep the focus.
void frmData::txtScadaItem_KeyPress(int Index, int& KeyAscii) {
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    if (Index == 18) {
        txtScadaItem[0]->setFocus();
        return;
    }
    if (Index > 17) return;
    for (int k = Index + 1; k < ItemCount; ++k)
        if (!txtScadaItem[size_t(k)]->isHidden()) {
            txtScadaItem[size_t(k)]->setFocus();
            return;
        }
}

// Not modal and parented to this window, so it goes when the window goes.
void frmData::cmdHelp_Click() {
    auto* help = new frmScadaHelp(this);
    help->show();
}

// ---- Checks ---------------------------------------------------------------------------

int frmData::ValidateData() {
    // Returns -1 when the reading may be stored. Otherwise it returns the row to give the focus
    // to.
    std::array<EntryRow, ItemCount> rows = entryRows(false);
    // Before a poll the entry column's hours read "Waiting"; its date gives them.
    const QString elapsed =
        lblTime[0]->text() == GetMlString(501, "Waiting") ? entryElapsedText() : lblTime[0]->text();
    // The rows are checked and filled in place. The result also gives the reading for SaveAllData
    // through `Reading`.
    const EntryCheck res = CheckReading(p_.CurrentProject, rows, elapsed, false, p_.DecimalSeparatorCode,
                                        Reading, p_.system.now());
    // Required rows the checks filled are written back to the entry boxes.
    takeEntryTexts(rows);
    for (const QString& m : res.messages)
        say(m);
    // The checks may set the entry column's hours caption, in place of "Waiting" or a typed value.
    if (res.elapsedCaption) lblTime[0]->setText(*res.elapsedCaption);
    // Passed means no message stopped the save. Messages already said above do not refuse it by
    // themselves.
    if (res.passed()) return -1;
    // Every refusal names its own cause, in place of whatever an earlier one said.
    setStatus(4, RefusalText(res, rows), true);
    // A failed rule whose item no row shows still stops the save: the focus goes to the
    // date row then.
    return res.focusRow >= 0 ? res.focusRow : DateRow(rowOrder());
}

// Only the 25 entry boxes, keys 0 to 24, are checked when left. History and reference boxes have
// keys of 100 and above.
void frmData::txtData_LostFocus(int Index) {
    // Keys of 25 and above are the history and reference boxes, which take no check here.
    if (Index > 24) return;
    QLineEdit* box = txtData[Index];
    auto backToBox = [box] {
        box->setFocus();
        box->selectAll();
    };
    // A value row is compared with the newest stored reading in the box at key Index + 100.
    if (itemOfRow(Index) != item::TheDate) {
        const std::optional<double> change = ChangeAgainstPrevious(box->text(), txtData[Index + 100]->text());
        // Compares the new value with the previous one. A change of 0.25 or less, no comparable
        // value, or ticked warnings ends here. For example, a change of 0.3 asks.
        if (!change || *change <= 0.25 || chkWarnings->isChecked()) return;
        if (p_.prompts.message(ChangeWarningText(*change), Buttons::OKCancel, Icon::None, Title) ==
            Answer::Cancel) {
            // Cancel puts back what the box held when it got the focus and returns the focus to
            // the box.
            box->setText(LastFieldText);
            backToBox();
        }
        return;
    }
    // An empty date box is left without a check. The checks at save time deal with it.
    if (box->text().isEmpty()) return;
    const DateLeft left =
        leaveDateBox(Index,
                     "Current Date is OLDER than prior Date. Please Verify OK or Cancel to re-enter!"
                     "\r\n\r\nCheck the 'Surpress Warnings' box to eliminate this message in the future",
                     !chkWarnings->isChecked());
    const std::optional<QDateTime> date = left.date;
    // The box keeps the focus for the user to type the date again. The hours are not changed.
    if (left.retype) return;
    // No date was accepted. leaveDateBox has already put back the box's earlier text.
    if (!date) return;
    double hours = ElapsedHoursAt(*date, p_.CurrentProject);
    // A date before the project's start gives negative hours. Whatever the user answers, the hours
    // are set to 0.
    if (hours < 0) {
        QString shown = QString::number(hours, 'f', 1);
        // The number is formatted with '.' and then given the locale's point, so -2.5 shows as
        // "-2,5" in a comma locale.
        shown.replace('.', QLocale().decimalPoint());
        p_.prompts.message(GetMlString(520, "The Date you entered results in an elapsed time of ") + shown +
                               GetMlString(521, ", which is less than zero and not allowed! The elapsed time "
                                                "will be set to zero. You can change the date if needed."),
                           Buttons::OKCancel, Icon::None, Title);
        hours = 0;
    }
    lblTime[0]->setText(FormatHours(hours));
}

// Only numeric keys pass. Enter enforces the 30-minute minimum; for example, "10" becomes "30".
// With polling on, it then reschedules.
void frmData::txtSaveInterval_KeyPress(int& KeyAscii) {
    KeyAscii = NumericKeyFilter(KeyAscii);
    if (KeyAscii != 13) return;
    if (IntervalMinutesOf(txtSaveInterval->text()) < 30) {
        p_.prompts.message(GetMlString(606, "Minimum data automatic collection interval is 30 minutes."),
                           Buttons::OK, Icon::None, Title);
        txtSaveInterval->setText("30");
    }
    // Re-running the switch takes NextSaveTime from the new interval and reopens the links.
    if (chkUseScada->isChecked() && IntervalMinutesOf(txtSaveInterval->text()) > 0) optScada_Click(0);
}

// Leaving the box enforces the same minimum, then always re-runs the switch, even with polling
// off.
void frmData::txtSaveInterval_LostFocus() {
    if (IntervalMinutesOf(txtSaveInterval->text()) < 30) {
        p_.prompts.message(GetMlString(600, "Minimum data automatic collection interval is 30 minutes."),
                           Buttons::OK, Icon::None, Title);
        txtSaveInterval->setText("30");
    }
    optScada_Click(0);
}

// When the load sets the box, offerAsDefault asks nothing. A click by the user asks whether to
// keep it as the default.
void frmData::chkWarnings_Click() {
    offerAsDefault(SuppressWarningsPrompt, "Manual Data Entry Error Suppress", chkWarnings->isChecked());
}

// ---- Saving ---------------------------------------------------------------------------

void frmData::cmdSave_Click() {
    // A second Save from a nested event loop, such as a message box, is ignored while the first
    // still runs.
    if (saving_) return;
    const QPointer<frmData> self(this);
    {
        // This scope ends before the held updates are applied, so saving_ is already false when
        // they are written.
        BusyGuard busy(this, saving_);
        const int focus = ValidateData();
        if (!self) return;
        // A refused reading gives its row the focus. Nothing is stored.
        if (focus != -1) {
            txtData[focus]->setFocus();
        } else if (SaveAllData() && self) {
            valuesTyped_ = false;
            RollOverData();
            countReadings();
        }
    }
    if (!self) return;
    // Link texts that came during the save now reach the boxes, after the roll-over has moved the
    // saved values into history.
    applyHeldUpdates();
}

// Each activation of the window recounts this train's readings, except during a save or poll,
// where the activation comes from a message box.
bool frmData::event(QEvent* e) {
    // Back from another window, which may have stored or deleted readings of this train.
    if (e->type() == QEvent::WindowActivate && !saving_ && !polling_) {
        try {
            setStatus(1, GetMlString(647, "Num Recs: ") +
                             QString::number(CountProjectDataRecords(p_, p_.CurrentProject.ProjectID,
                                                                     p_.CurrentProject.TrainNumber)));
        } catch (const DbError&) {
            // The count stays as it was; a save says what is wrong with the database.
        }
    }
    return EntryForm::event(e);
}

// Refreshes the record count after a stored reading. A database failure is reported in the
// database's own words.
void frmData::countReadings() {
    try {
        setStatus(1, GetMlString(647, "Num Recs: ") +
                         QString::number(CountProjectDataRecords(p_, p_.CurrentProject.ProjectID,
                                                                 p_.CurrentProject.TrainNumber)));
    } catch (const DbError& e) {
        sayFailure("The readings cannot be counted.", e);
    }
}

// Stores a copy of the checked reading, bank-balanced and flagged as reference during the first
// save. Reading takes the balanced values only after StoreReading succeeds. showSaved then decides
// whether the history rolls over.
bool frmData::SaveAllData() {
    const ProjectInfoRecord& cp = p_.CurrentProject;
    SavedReading saved;
    try {
        ReadingValues balanced = Reading;
        balanced.asReference = storingReference_;
        // Balancing works on the copy, so a failed store leaves Reading as it was checked.
        ApplyBankBalance(balanced, cp.NumBanks, cp.SystemData);
        const int chosen = cbEvent->currentIndex();
        // A negative index means no event is chosen and gives event id 0.
        const int eventId = chosen < 0 ? 0 : Events[size_t(chosen)].id;
        const QString note = NoteForStorage(txtNotes->text());
        // The notes box shows the note as it will be stored when NoteForStorage changed it.
        if (note != txtNotes->text()) txtNotes->setText(note);
        saved = StoreReading(p_, cp, balanced, eventId, note);
        Reading = balanced;
    } catch (const RunError& e) {
        showSaveFailure(e);
        return false;
    }
    return showSaved(saved);
}

// The message follows tell, so a clock poll shows it without a box. The status bar keeps the
// failure's description.
void frmData::showSaveFailure(const RunError& e) {
    tell(SaveErrorText(e), Icon::Critical);
    setStatus(4, "SAVE FAILED! " + e.description(), true);
}

// True when a reading was stored, either normalized, raw, or raw for lack of an element. The event
// and note are then reset. An already-stored date or a failed calculation returns false and leaves
// both as they were.
bool frmData::showSaved(const SavedReading& saved) {
    const ProjectInfoRecord& cp = p_.CurrentProject;
    // The row just stored, kept for RollOverData's Earlier-1 column.
    storedRow_ = saved.stored;
    using O = ReadingIntake::Outcome;
    switch (saved.outcome) {
    // No new reading is stored for a date already in the table, so no roll-over follows.
    case O::AlreadyStored: {
        const QString text =
            AlreadyStoredText(cp, Reading.TheDate) + " " + GetMlString(601, "Data was not saved.");
        // Polling goes on unattended: a stalled date is only reported.
        tell(text, Icon::Warning);
        setStatus(4, text, true);
        return false;
    }
    // The calculation's refusal text explains what failed. Nothing is stored.
    case O::CalculationFailed:
        tell(Refusal::calculationFailed(saved.failure).text + "\r\n\r\n" +
                 GetMlString(601, "Data was not saved."),
             Icon::Critical);
        setStatus(4, GetMlString(698, "Calculator returned and error. SAVE FAILED!"), true);
        return false;
    // Falls through to the common tail and returns true, because this reading was stored without
    // its calculation.
    case O::NoElement:
        // Stored raw: the message names the missing element and says so.
        if (const std::optional<QString> missing = MissingElementText(cp, p_.ElementTable))
            tell(*missing, Icon::Critical);
        setStatus(4, GetMlString(698, "Calculator returned and error. SAVE FAILED!"), true);
        break;
    // The next save time counts from now with the interval shown. It drives the clock's next poll.
    case O::Normalized:
    case O::Raw: {
        lblWarnings->setText(saved.alarms);
        const double minutes = IntervalMinutesOf(txtSaveInterval->text());
        const QDateTime now = p_.system.now();
        const QDateTime next = now.addSecs(qint64(std::llround(minutes * 60)));
        if (chkUseScada->isChecked())
            setStatus(4, GetMlString(542, "Next Auto Save at: ") + next.toString("HH:mm"));
        else
            setStatus(4, GetMlString(543, "Waiting for Manual Data Input"));
        setStatus(3, GetMlString(544, "Data Last Saved OK at: ") + now.toString("HH:mm"));
        NextSaveTime = next;
        break;
    }
    }
    // The event and the note belong to the reading they were chosen for.
    cbEvent->setCurrentIndex(cbEvent->count() > 0 ? 0 : -1);
    // The notes box is cleared together with the event, for the next reading.
    txtNotes->clear();
    return true;
}

// Rows with a ticked default keep their entry value for the next reading. The others start empty.
// For example, if only row 3 is ticked, only row 3's value remains.
void frmData::RollOverData() {
    std::array<bool, ItemCount> keep{};
    for (int k = 0; k < ItemCount; ++k)
        keep[size_t(k)] = chkDefault[size_t(k)]->isChecked();
    // Earlier-1 takes the texts of the row just stored, not what the boxes held before the checks.
    rollOverHistory(keep, StoredRowTexts(p_.CurrentProject, Reading.TheDate, storedRow_, rowOrder()));
}

// Any answer but Yes locks the configuration, even if it was unlocked before. ConfigBoxes then
// enables or disables the row controls to match.
void frmData::cmdChange_Click() {
    p_.DataEntryConfigUnlocked = p_.prompts.message(GetMlString(503, "Enable Configuration Changes?"),
                                                    Buttons::YesNo, Icon::Question, Title) == Answer::Yes;
    ConfigBoxes();
}

// ---- Closing --------------------------------------------------------------------------

void frmData::cmdClose_Click() {
    // Goes through closeEvent, like the Escape key and the window's own close.
    close();
}

// A close that comes while links are being set up is kept until they are done. Unstored input is
// lost only after the user agrees.
void frmData::closeEvent(QCloseEvent* event) {
    // The close is replayed after the link set-up, and this handler runs again then.
    if (keepCloseForLinks(event)) return;
    if (!mayDiscardTyped()) {
        event->ignore();
        return;
    }
    // Tells a handler still inside a nested event loop that the window has closed.
    closed_ = true;
    p_.DataEntryOpen = false;
    // No tick polls once the window has closed.
    Timer1->setEnabled(false);
    event->accept();
}

} // namespace hv
