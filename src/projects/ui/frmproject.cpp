/*
 * A window that lists project trains and lets the user make one current, edit a stored train's
 * reference data, or build a new project step by step. Which of these it does depends on the
 * select, edit and create flags on the Program. The widgets are built in code, and key presses and
 * focus changes of the entry boxes reach per-box handlers through eventFilter. Most logic runs in
 * hv:: functions over a ProjectBoxes snapshot: boxes() reads every control into one, the function
 * changes it, and setBoxes() writes it back. FormProject holds the train being shown or built:
 * ConfigureForm loads it for the listed train, and the wizard, save and create paths fill it from
 * the boxes before storing.
 */
#include "projects/ui/frmproject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include "core/loadproject.h"
#include "core/mlstring.h"
#include "core/numbers.h"
#include "core/program.h"
#include "core/typedinput.h"
#include "core/ui/keyfilter.h"
#include "platform/dberror.h"
#include "projects/elementgrid.h"
#include "projects/formdata.h"
#include "projects/projectdisplay.h"
#include "projects/projectlist.h"
#include "projects/projectstore.h"
#include "projects/projecttext.h"
#include "projects/recalc.h"
#include "projects/referencechecks.h"
#include "projects/ui/dlgunits.h"
#include "projects/unitchoice.h"
#include "projects/unitconversion.h"
#include "projects/wizardtexts.h"

namespace hv {

namespace {

// Shown by refuseWhileCollecting. Data entry is tested first, so when both windows are open only
// this message appears.
const char* const CloseDataEntryFirst = "Please close the data collection form first.";
const char* const CloseImportFirst = "Please close the Import Data window first.";

// Key bases of the element grid boxes in txtFields: a box's key is its row base plus its column (0
// = system, 1 to 3 = banks). For example, 302 is the Flux box of column "B 2", since buildControls
// puts Flux on base 300.
constexpr int GridRows[5] = {100, 200, 300, 400, 500};

// Widths that keep the window within a 1280 x 800 screen.
constexpr int CheckCaptionWidth = 380;
constexpr int MaxWidth = 1260; // and the frame a desktop adds
constexpr int MaxHeight = 760; // a title bar and a panel take the rest of 800
// Also the least width given to each element list by widenToItems in FillComboBoxes.
constexpr int ElementColumnWidth = 150;
constexpr qreal SmallestPointSize = 6; // a font is made no smaller to fit the screen

// A list box wide enough for the longest of its first items, within the bounds.
void widenToItems(QComboBox* box, int items, int least, int most) {
    // Pixel width of the widest of the first `items` entries, in the box's own font. It stays 0
    // when the box is empty.
    int text = 0;
    for (int i = 0; i < std::min(items, box->count()); ++i)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    // The style turns the bare text width into a whole combo box width, adding its frame and
    // drop-down arrow.
    const int wide = box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, 0), box).width();
    // Kept within the bounds. For the element lists the bounds are 150 and MaxWidth / 5 = 252, so
    // a measured 300 gives 252 and a measured 90 gives 150.
    box->setMinimumWidth(std::clamp(wide, least, most));
}

// Room for a Project ID of 50 characters of ordinary text.
int ProjectIdWidth(const QWidget& box) {
    // Measured in the box's own font on a sample of exactly 50 characters, plus 24 pixels for the
    // frame and margins.
    return box.fontMetrics().horizontalAdvance(
               QStringLiteral("North Bay Desalination Plant, Reverse Osmosis 2026")) +
           24;
}

// A check box whose long caption is a word-wrapped label beside it: a click on the label
// toggles the box, and the label greys out with it.
class CaptionLink : public QObject {
public:
    // Parented to the check box, so the link is deleted with it and no one keeps a pointer to it.
    // The caption takes the box's tooltip and enabled state once here; later enabled changes come
    // through eventFilter.
    CaptionLink(QCheckBox* box, QLabel* caption) : QObject(box), box_(box), caption_(caption) {
        caption->setWordWrap(true);
        caption->setToolTip(box->toolTip());
        caption->setEnabled(box->isEnabled());
        // The box itself has no visible text, so its accessible name is taken from the caption.
        box->setAccessibleName(caption->text());
        box->installEventFilter(this);
        caption->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Keeps the caption greyed exactly when the box is disabled, whoever disables it.
        if (watched == box_ && event->type() == QEvent::EnabledChange) {
            caption_->setEnabled(box_->isEnabled());
        } else if (watched == caption_ && event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   caption_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // Focus moves to the box first, as a direct click on it would do, before the click
            // toggles it and emits its signals.
            box_->setFocus(Qt::MouseFocusReason);
            box_->click();
            // The release is consumed only when it falls inside the label. A drag that ends
            // outside does nothing, as with an ordinary button.
            return true;
        }
        // Every other event goes on to its target unchanged.
        return false;
    }

private:
    QCheckBox* box_;
    QLabel* caption_;
};

void linkCaption(QCheckBox* box, QLabel* caption) {
    // No pointer is kept: the link lives exactly as long as the check box that owns it.
    new CaptionLink(box, caption);
}

} // namespace

// The order matters. Controls must exist before handlers connect to them, Form_Load fills the
// lists and loads the listed train through cmdGo_Click, and only then can fitToScreen measure real
// content. WA_DeleteOnClose makes every accepted close also destroy the window.
frmProject::frmProject(Program& p, QWidget* parent) : QWidget(parent, Qt::Window), p_(p) {
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    connectHandlers();
    Form_Load();
    fitToScreen();
}

// Sized again once shown: only then are the fonts and wrapped captions final.
void frmProject::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // fitted_ limits this second fit to the first show; later shows keep whatever size the user
    // gave the window.
    if (fitted_) return;
    fitted_ = true;
    fitToScreen();
}

// Opens at the size its content asks for, within the frame's share of a 1280 x 800 screen.
void frmProject::fitToScreen() {
    // Found by the object name buildControls gives the scroll area.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("scrollContent"));
    QWidget* content = scroll->widget();
    QSize room(MaxWidth, MaxHeight);
    // The room is also bounded by the screen's free area: on a 1024 x 700 desktop it becomes 1024
    // x 700 rather than 1260 x 760.
    if (const QScreen* s = screen()) room = room.boundedTo(s->availableGeometry().size());
    const int sides = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    // A font taller than the window is laid out for (many Japanese ones are) would leave it
    // scrolling on a 1280 x 800 screen: its font is made smaller, half a point at a time, until
    // the content fits.
    setFont(QFont());
    // The font is reset to the default before the loop, so each fit starts again from full size
    // instead of from the last shrunken font.
    int wide = 0, high = 0;
    for (;;) {
        roomForDirections();
        content->adjustSize();
        layout()->activate();
        // The rows above the scrolled part (the list, the buttons) may be the widest.
        wide = std::min(std::max(content->sizeHint().width() + sides, sizeHint().width()), room.width());
        // True when the content can be squeezed to its least width within the room; otherwise a
        // horizontal overflow remains whatever the height.
        const bool narrow =
            std::max(content->minimumSizeHint().width() + sides, minimumSizeHint().width()) <= room.width();
        // Wrapped captions take the height the width they get gives them.
        const auto highAt = [&](int width) {
            int h = content->sizeHint().height();
            if (content->hasHeightForWidth()) h = std::max(h, content->heightForWidth(width));
            // Adds the height the window needs outside the scroll area: the top row of buttons and
            // the margins.
            return h + sizeHint().height() - scroll->sizeHint().height();
        };
        // Measured at the width a scroll bar would leave, so that the height never asks for the
        // bar that narrows it; the content fits when at the whole width it needs no bar.
        high = highAt(wide - sides - bar);
        // Stops once the content fits or the font has reached 6 points. Starting at 10 points, at
        // most eight half-point steps are taken. A font sized in pixels reports a point size of
        // -1, which also ends the loop on its first pass.
        if ((narrow && highAt(wide - sides) <= room.height()) || font().pointSizeF() <= SmallestPointSize)
            break;
        QFont smaller = font();
        smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
        setFont(smaller);
    }
    // A scroll bar's width is added only when the height still overflows, and the result is
    // clipped to the room.
    resize(QSize(wide + (high > room.height() ? bar : 0), high).boundedTo(room));
}

// A window does not grow for wrapped text: room for the longest directions (six lines) in the
// font it has now.
void frmProject::roomForDirections() {
    // For example, a line spacing of 16, a margin of 4 and a frame of 1 give 96 + 8 + 2 = 106
    // pixels.
    lblDirections->setMinimumHeight(lblDirections->fontMetrics().lineSpacing() * 6 +
                                    2 * lblDirections->margin() + 2 * lblDirections->frameWidth());
}

void frmProject::buildControls() {
    // The buttons stay in view; the rest scrolls when the screen is too small for it.
    auto* outer = new QVBoxLayout(this);
    // fitToScreen finds the scroll area by this name.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollContent"));
    // The content widget follows the scroll area's width, so wrapped captions re-wrap when the
    // window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(3);

    auto* top = new QHBoxLayout;
    cbProject = new DropDownCombo(this);
    cbProject->setEditable(true);
    txtNewProject = new QLineEdit(this);
    txtNewProject->setToolTip("Enter the new Project ID here, 50 characters or less.");
    // Wide enough for a 50-character ID; the list beside it is sized in FillComboBoxes.
    txtNewProject->setMinimumWidth(ProjectIdWidth(*txtNewProject));
    cmdGo = new QPushButton("GO", this);
    cmdSelect = new QPushButton("SELECT THIS PROJECT", this);
    cmdEdit = new QPushButton("EDIT REFERENCE DATA", this);
    cmdSave = new QPushButton("SAVE/APPLY", this);
    cmdClose = new QPushButton("Cancel", this);
    top->addWidget(cbProject);
    top->addWidget(txtNewProject);
    for (QWidget* w :
         {static_cast<QWidget*>(cmdGo), static_cast<QWidget*>(cmdSelect), static_cast<QWidget*>(cmdEdit),
          static_cast<QWidget*>(cmdSave), static_cast<QWidget*>(cmdClose)})
        top->addWidget(w);
    top->addStretch();
    outer->addLayout(top);
    outer->addWidget(scroll, 1);

    lblReference = new QLabel("Reference Data - Enter Baseline Performance at Reference START Date or "
                              "Reference Data at defined Elapsed "
                              "Time value. You must enter this information for each TRAIN. Click the Check "
                              "Box to set all Trains the "
                              "Same.  Select a new project from the Dropdown Box",
                              this);
    lblReference->setWordWrap(true);
    root->addWidget(lblReference);
    // The wizard's step text. It is hidden outside project creation, and its height is fixed by
    // roomForDirections so that changing texts do not resize the window.
    lblDirections = new QLabel(this);
    lblDirections->setWordWrap(true);
    lblDirections->setFrameShape(QFrame::StyledPanel);
    lblDirections->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDirections->setMargin(4);
    // The wizard's buttons stand beside its directions.
    auto* directions = new QHBoxLayout;
    directions->addWidget(lblDirections, 1);
    // Filled near the end of buildControls, once the wizard buttons exist.
    auto* wizard = new QGridLayout;
    directions->addLayout(wizard);
    root->addLayout(directions);

    // Bank layout, trains and units.
    auto* setup = new QHBoxLayout;
    auto* banksBox = new QGroupBox(this);
    auto* banks = new QGridLayout(banksBox);
    banks->setVerticalSpacing(2);
    // The index of the chosen button is the bank layout read in wizard step 3: 0 is one bank, 1 is
    // two banks with system data, 2 is two banks with per-bank data, and 3 is three banks.
    const char* bankCaptions[4] = {"1 Bank or TOTAL System data", "2 Banks, enter overall + Bank 2",
                                   "2 Banks, enter data per bank", "3 Banks, enter data PER Bank"};
    for (int i = 0; i < 4; ++i) {
        optBanks.push_back(new QRadioButton(bankCaptions[i], banksBox));
        banks->addWidget(optBanks.back(), i, 0);
    }
    chk2Bank = new QCheckBox(this);
    chk2Bank->setToolTip(
        "If you check this box then you may enter and record data for a tow bank system. Unchecked "
        "and only a full SYSTEM will be considered.");
    chkSystemData = new QCheckBox(this);
    chkSystemData->setToolTip(
        "Check this box IF you have system level data - eg Total Perm flow AND separate data for Bank 2. ");
    // Each check box sits in column 1 and its caption in column 2, both spanning two of the four
    // radio rows: the first pair covers rows 0 to 1 and the second rows 2 to 3.
    const std::pair<QCheckBox*, const char*> wrapped[2] = {
        {chk2Bank, "2 BANKS? Check this box to collect data for TWO banks each time data is "
                   "collected.  UnChecked means that "
                   "the SYSTEM will be treated a single bank. "},
        {chkSystemData, "Check this box if you will have data for the Total SYSTEM AND BANK 2 "
                        "separately.  Unchecked means that you "
                        "have data for Bank 1 and Bank 2 separately available. "}};
    for (int k = 0; k < 2; ++k) {
        auto* caption = new QLabel(wrapped[k].second, banksBox);
        // A fixed width gives each wrapped caption a fixed height, so the group box does not
        // change size with the window.
        caption->setFixedWidth(CheckCaptionWidth);
        linkCaption(wrapped[k].first, caption);
        banks->addWidget(wrapped[k].first, 2 * k, 1, 2, 1, Qt::AlignTop);
        banks->addWidget(caption, 2 * k, 2, 2, 1, Qt::AlignTop);
    }
    setup->addWidget(banksBox);

    auto* trains = new QGridLayout;
    // lblLabels is keyed by number: 1 and 17 here, 0, 2, 100, 101 and 102 for the grid's row
    // labels, and 200 + c and 300 + c for the grid's column headings.
    lblLabels[1] = new QLabel("Number of Trains *", this);
    lblLabels[17] = new QLabel("Train Number", this);
    txtNumTrains = new QLineEdit(this);
    txtTrainNumber = new QLineEdit(this);
    for (QLineEdit* e : {txtNumTrains, txtTrainNumber})
        e->setMaximumWidth(60);
    chkAllTrains = new QCheckBox("All Trains the Same?", this);
    trains->addWidget(lblLabels[1], 0, 0);
    trains->addWidget(txtNumTrains, 0, 1);
    trains->addWidget(lblLabels[17], 1, 0);
    trains->addWidget(txtTrainNumber, 1, 1);
    trains->addWidget(chkAllTrains, 2, 0, 1, 2);
    trains->setRowStretch(3, 1);
    setup->addLayout(trains);

    auto* units = new QGridLayout;
    btnUnitCMH = new QPushButton("CMH Metric", this);
    btnUnitCMH->setToolTip("Deg C, m^3/hr, kg/cm^2");
    btnUnitCMD = new QPushButton("CMD Metric", this);
    btnUnitCMD->setToolTip("Deg C, m^3/day, bar");
    btnUnitUS = new QPushButton("U.S. Units", this);
    btnUnitUS->setToolTip("Deg F, gpm, psi");
    btnUnitCustom = new QPushButton("Custom Units", this);
    btnUnitCustom->setToolTip("Deg C, m^3/hr, kg/cm^2");
    units->addWidget(btnUnitCMH, 0, 0);
    units->addWidget(btnUnitCMD, 0, 1);
    units->addWidget(btnUnitUS, 1, 0);
    units->addWidget(btnUnitCustom, 1, 1);
    // Keys 100 to 103 hold the unit summaries: flow at (2,0), temperature at (2,1), pressure at
    // (3,0) and flux at (3,1). ConfigUnits and ConfigureForm fill them in that order.
    for (int i = 100; i <= 103; ++i) {
        lblUnits[i] = new QLabel(this);
        units->addWidget(lblUnits[i], 2 + (i - 100) / 2, (i - 100) % 2);
    }
    units->setRowStretch(4, 1);
    setup->addLayout(units);
    setup->addStretch();
    root->addLayout(setup);

    // Reference values in two columns.
    auto* data = new QGridLayout;
    data->setVerticalSpacing(2);
    // Boxes 0 to 13 fill the left column on rows 0 to 13; boxes 14 to 26 fill the right one on
    // rows 0 to 12. For example, box 20 lands on row 6 with its caption in grid column 4, its box
    // in column 5 and its unit in column 6.
    for (int i = 0; i < 27; ++i) {
        lblFields[i] = new QLabel(DataBoxCaption(i), this);
        txtData.push_back(new QLineEdit(this));
        txtData.back()->setMinimumWidth(150);
        lblUnits[i] = new QLabel(this);
        const int row = i < 14 ? i : i - 14;
        const int col = i < 14 ? 0 : 4;
        data->addWidget(lblFields[i], row, col);
        data->addWidget(txtData[size_t(i)], row, col + 1);
        data->addWidget(lblUnits[i], row, col + 2);
    }
    // Room for every unit name without squeezing a longer one, such as the date format.
    data->setColumnMinimumWidth(2, 90);
    data->setColumnMinimumWidth(6, 90);
    // Column 3 is the empty gap between the two label-box-unit groups.
    data->setColumnMinimumWidth(3, 12);
    data->setColumnStretch(1, 1);
    data->setColumnStretch(5, 1);
    root->addLayout(data);

    // Element grid: a column per system and bank; the description and the elapsed time beside it.
    auto* lower = new QHBoxLayout;
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    const char* headers[4] = {"Sys", "B 1", "B 2", "B 3"};
    const char* typeCaptions[4] = {"System Element Type", "Element Type - BANK 1", "Element Type - BANK 2",
                                   "Element Type - BANK 3"};
    // Each column c gets its heading on grid row 1, its element list on row 2 and its five boxes
    // on rows 3 to 7, all in grid column 1 + c. Grid column 0 holds the row labels.
    for (int c = 0; c < 4; ++c) {
        // The column's heading and its element caption share a row.
        auto* heading = new QHBoxLayout;
        heading->setSpacing(8);
        lblLabels[300 + c] = new QLabel(headers[c], this);
        lblLabels[200 + c] = new QLabel(typeCaptions[c], this);
        heading->addWidget(lblLabels[300 + c]);
        heading->addWidget(lblLabels[200 + c], 1);
        grid->addLayout(heading, 1, 1 + c);
        cboElements.push_back(new QComboBox(this));
        grid->addWidget(cboElements.back(), 2, 1 + c);
    }
    cboElements[1]->setToolTip("Select Bank 1 element Type");
    const std::pair<int, const char*> rowLabels[5] = {{0, "Number of Vessels"},
                                                      {2, "Elements per Vessel"},
                                                      {100, "Number of Elements"},
                                                      {101, "Area (m^2)"},
                                                      {102, "Flux"}};
    // The txtFields key base of each shown row, in the order of rowLabels: Vessels 400, Elements
    // per Vessel 500, Number of Elements 100, Area 200 and Flux 300.
    const int rowOf[5] = {400, 500, 100, 200, 300};
    for (int r = 0; r < 5; ++r) {
        lblLabels[rowLabels[r].first] = new QLabel(rowLabels[r].second, this);
        grid->addWidget(lblLabels[rowLabels[r].first], 3 + r, 0);
        for (int c = 0; c < 4; ++c) {
            auto* box = new QLineEdit(this);
            box->setMinimumWidth(ElementColumnWidth);
            // txtFields is keyed by base plus column, so the boxes of row 300 are 300 to 303.
            txtFields[rowOf[r] + c] = box;
            grid->addWidget(box, 3 + r, 1 + c);
        }
    }
    for (int c = 1; c <= 4; ++c)
        grid->setColumnStretch(c, 1);
    // The grid takes four parts of the width to the description column's one.
    lower->addLayout(grid, 4);
    lower->addSpacing(12);

    auto* bottom = new QGridLayout;
    bottom->setVerticalSpacing(2);
    txtDescription = new QLineEdit(this);
    lblFields[99] = new QLabel("Enter any Descriptive Information above. (Optional)", this);
    lblFields[99]->setWordWrap(true); // the element grid beside it takes the width it needs
    // The elapsed time starts at the text ValueText gives for 1.0.
    txtElapsedTime = new QLineEdit(ValueText(1.0), this);
    txtElapsedTime->setMaximumWidth(90);
    lblFields[100] = new QLabel("<== Set \"Hours Elapsed Time\" here if not zero at Reference Date", this);
    lblFields[100]->setWordWrap(true);
    bottom->addWidget(txtDescription, 0, 0, 1, 2);
    bottom->addWidget(lblFields[99], 1, 0, 1, 2);
    bottom->setRowMinimumHeight(2, 12);
    bottom->addWidget(txtElapsedTime, 3, 0);
    bottom->addWidget(lblFields[100], 3, 1);
    bottom->setColumnStretch(1, 1);
    bottom->setRowStretch(4, 1);
    lower->addLayout(bottom, 1);
    root->addLayout(lower);

    cmdBack = new QPushButton("<=Back", this);
    cmdNext = new QPushButton("Next =>", this);
    cmdCreate = new QPushButton("Create Project", this);
    cmdCancel = new QPushButton("Cancel New Project Creation", this);
    wizard->addWidget(cmdBack, 0, 0);
    wizard->addWidget(cmdNext, 0, 1);
    wizard->addWidget(cmdCreate, 1, 0, 1, 2);
    wizard->addWidget(cmdCancel, 2, 0, 1, 2);
    wizard->setRowStretch(3, 1);
    root->addStretch();
    scroll->setWidget(content);

    // The wizard buttons appear with the wizard.
    cmdBack->hide();
    cmdNext->hide();
    lblDirections->hide();
    nameControls();
}

// Each control gets its member name as its object name. One of a set gets name_index, so txtFields
// box 302 becomes "txtFields_302" and optBanks button 0 becomes "optBanks_0".
void frmProject::nameControls() {
    const std::pair<QWidget*, const char*> single[] = {{cbProject, "cbProject"},
                                                       {cmdGo, "cmdGo"},
                                                       {cmdSelect, "cmdSelect"},
                                                       {cmdEdit, "cmdEdit"},
                                                       {cmdSave, "cmdSave"},
                                                       {cmdClose, "cmdClose"},
                                                       {cmdCreate, "cmdCreate"},
                                                       {cmdCancel, "cmdCancel"},
                                                       {cmdBack, "cmdBack"},
                                                       {cmdNext, "cmdNext"},
                                                       {btnUnitCMH, "btnUnitCMH"},
                                                       {btnUnitCMD, "btnUnitCMD"},
                                                       {btnUnitUS, "btnUnitUS"},
                                                       {btnUnitCustom, "btnUnitCustom"},
                                                       {txtNewProject, "txtNewProject"},
                                                       {txtDescription, "txtDescription"},
                                                       {txtElapsedTime, "txtElapsedTime"},
                                                       {txtNumTrains, "txtNumTrains"},
                                                       {txtTrainNumber, "txtTrainNumber"},
                                                       {chk2Bank, "chk2Bank"},
                                                       {chkSystemData, "chkSystemData"},
                                                       {chkAllTrains, "chkAllTrains"},
                                                       {lblDirections, "lblDirections"},
                                                       {lblReference, "lblReference"}};
    for (const auto& [w, name] : single)
        w->setObjectName(QLatin1String(name));
    // QStringLiteral("%1_%2") with two arg calls fills the name first and then the index.
    auto arrayName = [](const char* name, int index) {
        return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
    };
    for (size_t i = 0; i < optBanks.size(); ++i)
        optBanks[i]->setObjectName(arrayName("optBanks", int(i)));
    for (size_t i = 0; i < txtData.size(); ++i)
        txtData[i]->setObjectName(arrayName("txtData", int(i)));
    for (size_t i = 0; i < cboElements.size(); ++i)
        cboElements[i]->setObjectName(arrayName("cboElements", int(i)));
    for (auto& [i, w] : txtFields)
        w->setObjectName(arrayName("txtFields", i));
    for (auto& [i, w] : lblFields)
        w->setObjectName(arrayName("lblFields", i));
    for (auto& [i, w] : lblUnits)
        w->setObjectName(arrayName("lblUnits", i));
    for (auto& [i, w] : lblLabels)
        w->setObjectName(arrayName("lblLabels", i));
}

void frmProject::connectHandlers() {
    connect(cmdGo, &QPushButton::clicked, this, &frmProject::cmdGo_Click);
    connect(cmdSelect, &QPushButton::clicked, this, &frmProject::cmdSelect_Click);
    connect(cbProject, &DropDownCombo::dropDown, this, &frmProject::cbProject_DropDown);
    connect(cmdEdit, &QPushButton::clicked, this, &frmProject::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmProject::cmdSave_Click);
    connect(cmdCreate, &QPushButton::clicked, this, &frmProject::cmdCreate_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProject::cmdCancel_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmProject::cmdBack_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmProject::cmdNext_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmProject::cmdClose_Click);
    connect(btnUnitCMD, &QPushButton::clicked, this, &frmProject::btnUnitCMD_Click);
    connect(btnUnitCMH, &QPushButton::clicked, this, &frmProject::btnUnitCMH_Click);
    connect(btnUnitUS, &QPushButton::clicked, this, &frmProject::btnUnitUS_Click);
    connect(btnUnitCustom, &QPushButton::clicked, this, &frmProject::btnUnitCustom_Click);
    // Every box named here sends its events through eventFilter. txtDescription is not among them,
    // so it has no key or focus handler.
    for (QLineEdit* e : txtData)
        e->installEventFilter(this);
    for (auto& [i, e] : txtFields)
        e->installEventFilter(this);
    for (QComboBox* c : cboElements)
        c->installEventFilter(this);
    for (QLineEdit* e : {txtElapsedTime, txtNumTrains, txtTrainNumber, txtNewProject})
        e->installEventFilter(this);

    // What the user types into the wizard is asked about before the window closes over it.
    const auto typed = [this] {
        // Only user edits count. textEdited and activated are not emitted for setText or
        // setCurrentIndex, so the form's own filling never marks the wizard as holding unsaved
        // values.
        if (CreatingProject) typedUnsaved_ = true;
    };
    std::vector<QLineEdit*> entries = txtData;
    for (auto& [i, e] : txtFields)
        entries.push_back(e);
    for (QLineEdit* e : {txtElapsedTime, txtNumTrains, txtTrainNumber, txtNewProject, txtDescription})
        entries.push_back(e);
    for (QLineEdit* e : entries)
        connect(e, &QLineEdit::textEdited, this, typed);
    for (QComboBox* c : cboElements)
        connect(c, &QComboBox::activated, this, typed);
    // An edit stores what was typed, even where it equals what was shown over a Null.
    for (size_t i = 0; i < txtData.size(); ++i)
        connect(txtData[i], &QLineEdit::textEdited, this, [this, i] { typedBoxes_.data[i] = true; });
    for (auto& [i, e] : txtFields)
        connect(e, &QLineEdit::textEdited, this, [this, i = i] { typedBoxes_.typeField(i); });
    for (size_t c = 0; c < cboElements.size(); ++c)
        connect(cboElements[c], &QComboBox::activated, this, [this, c] { typedBoxes_.elements[c] = true; });
    connect(txtDescription, &QLineEdit::textEdited, this, [this] { typedBoxes_.description = true; });
}

// Escape does what "Cancel" does: closes, asking first over typed values.
void frmProject::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape does this; with Shift, Ctrl or another modifier the key goes to the
    // default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdClose_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmProject::closeEvent(QCloseEvent* event) {
    // Asks only while a project is being created and the user has typed something. cmdCancel_Click
    // and SaveNewProject clear typedUnsaved_ first, so those paths close without asking again.
    if (CreatingProject && typedUnsaved_ &&
        p_.prompts.message("The values you typed have not been saved. Close and lose them?",
                           Buttons::YesNoDefaultNo, Icon::Question) != Answer::Yes) {
        // An ignored close keeps the window open, and because WA_DeleteOnClose acts only on an
        // accepted close, the window is not deleted either.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// A linear search through the 27 data boxes; -1 means the object is not one of them.
int frmProject::dataIndexOf(const QObject* w) const {
    for (size_t i = 0; i < txtData.size(); ++i)
        if (txtData[i] == w) return int(i);
    return -1;
}

// Returns the grid key (such as 302) rather than a position, or -1 for any other object.
int frmProject::fieldIndexOf(const QObject* w) const {
    for (auto& [i, e] : txtFields)
        if (e == w) return i;
    return -1;
}

bool frmProject::hasKeyFilter(const QWidget* w) const {
    // txtNewProject and txtDescription are not in this list, so any key reaches them unfiltered.
    return dataIndexOf(w) >= 0 || fieldIndexOf(w) >= 0 || w == txtElapsedTime || w == txtNumTrains ||
           w == txtTrainNumber;
}

// The key handler of an entry box; false for a box without one.
bool frmProject::keyPressFor(QWidget* w, int& key) {
    // The first matching kind of box wins. A data box and a grid box are looked up by index, and
    // the three single boxes by pointer.
    if (int i = dataIndexOf(w); i >= 0)
        txtData_KeyPress(i, key);
    else if (int f = fieldIndexOf(w); f >= 0)
        txtFields_KeyPress(f, key);
    else if (w == txtElapsedTime)
        txtElapsedTime_KeyPress(key);
    else if (w == txtNumTrains)
        txtNumTrains_KeyPress(key);
    else if (w == txtTrainNumber)
        txtTrainNumber_KeyPress(key);
    else
        return false;
    return true;
}

// Key presses and focus changes of the entry boxes go to their handlers.
bool frmProject::eventFilter(QObject* watched, QEvent* event) {
    // Only widgets are handled; any other watched object gets the base handling.
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return QWidget::eventFilter(watched, event);
    auto dataIndex = [&] { return dataIndexOf(w); };
    auto fieldIndex = [&] { return fieldIndexOf(w); };
    // filterBoxInput is given the box's key handler as a callback. When it reports the event as
    // handled, the event goes no further and the box never sees the key.
    if (auto* e = qobject_cast<QLineEdit*>(w);
        e && hasKeyFilter(e) && filterBoxInput(e, event, [this, e](int& key) { keyPressFor(e, key); }))
        return true;
    if (event->type() == QEvent::FocusIn) {
        // Only grid boxes react to gaining focus, by selecting their text; other focus-ins pass
        // straight through.
        if (int f = fieldIndex(); f >= 0) txtFields_GotFocus(f);
        return false;
    }
    if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window counts as leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A switch to another window, a popup such as a menu, a disabled box or a hidden form
        // skips the handlers. Their checks and messages then run only when focus really moves
        // between this window's controls.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !w->isEnabled() ||
            !isVisible())
            return false;
        // The per-box handler runs first; a focus-out on an element list goes to
        // cboElements_LostFocus.
        if (int i = dataIndex(); i >= 0)
            txtData_LostFocus(i);
        else if (int f = fieldIndex(); f >= 0)
            txtFields_LostFocus(f);
        else if (w == txtNumTrains)
            txtNumTrains_LostFocus();
        else if (w == txtTrainNumber)
            txtTrainNumber_LostFocus();
        else if (w == txtNewProject)
            txtNewProject_LostFocus();
        else
            for (size_t c = 0; c < cboElements.size(); ++c)
                if (cboElements[c] == w) cboElements_LostFocus(int(c));
        // Returning false lets the box also get the focus event, so its caret and selection update
        // as usual.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The boxes for the logic ----

ProjectBoxes frmProject::boxes() const {
    // Reads the fixed counts buildControls made (27 data boxes and 4 element lists), along with
    // every grid box by key. The held_ flags travel with the snapshot, so the logic can read and
    // change them with the rest.
    ProjectBoxes b;
    for (size_t i = 0; i < 27; ++i)
        b.txtData[i] = txtData[i]->text();
    for (auto& [i, e] : txtFields)
        b.field(i) = e->text();
    for (size_t c = 0; c < 4; ++c)
        b.cboElements[c] = cboElements[c]->currentIndex();
    b.chkSystemData = chkSystemData->isChecked();
    b.chk2Bank = chk2Bank->isChecked();
    b.chkAllTrains = chkAllTrains->isChecked();
    b.txtNumTrains = txtNumTrains->text();
    b.txtTrainNumber = txtTrainNumber->text();
    b.txtElapsedTime = txtElapsedTime->text();
    b.txtNewProject = txtNewProject->text();
    b.txtDescription = txtDescription->text();
    b.dataHeld = held_.dataHeld;
    b.gridHeld = held_.gridHeld;
    b.elapsedHeld = held_.elapsedHeld;
    return b;
}

void frmProject::setBoxes(const ProjectBoxes& b) {
    // A text put into a box shows from its start, not scrolled to its end.
    auto put = [](QLineEdit* e, const QString& t) {
        // An unchanged text is left alone, so the cursor and selection of a box the user is in do
        // not jump.
        if (e->text() == t) return;
        e->setText(t);
        e->setCursorPosition(0);
    };
    for (size_t i = 0; i < 27; ++i)
        put(txtData[i], b.txtData[i]);
    for (auto& [i, e] : txtFields)
        put(e, b.field(i));
    // Lists are set only when they differ, which avoids redundant index changes.
    for (size_t c = 0; c < 4; ++c)
        if (cboElements[c]->currentIndex() != b.cboElements[c])
            cboElements[c]->setCurrentIndex(b.cboElements[c]);
    chkSystemData->setChecked(b.chkSystemData);
    chk2Bank->setChecked(b.chk2Bank);
    chkAllTrains->setChecked(b.chkAllTrains);
    put(txtNumTrains, b.txtNumTrains);
    put(txtTrainNumber, b.txtTrainNumber);
    put(txtElapsedTime, b.txtElapsedTime);
    put(txtNewProject, b.txtNewProject);
    put(txtDescription, b.txtDescription);
    // The held_ flags come back from the snapshot, so any change the logic made to them is kept.
    held_.dataHeld = b.dataHeld;
    held_.gridHeld = b.gridHeld;
    held_.elapsedHeld = b.elapsedHeld;
}

void frmProject::focusOn(const FocusTarget& t) {
    switch (t.kind) {
    case FocusTarget::Data:
        // Data targets are indexed 0 to 26. Field targets use at(), which checks that the grid key
        // exists.
        txtData[size_t(t.index)]->setFocus();
        break;
    case FocusTarget::Field:
        txtFields.at(t.index)->setFocus();
        break;
    case FocusTarget::ElapsedTime:
        txtElapsedTime->setFocus();
        break;
    case FocusTarget::NewProject:
        txtNewProject->setFocus();
        break;
    case FocusTarget::NumTrains:
        txtNumTrains->setFocus();
        break;
    case FocusTarget::TrainNumber:
        txtTrainNumber->setFocus();
        break;
    case FocusTarget::None:
        break;
    }
}

void frmProject::reportDbError(const RunError& e) {
    // The text from GetMlString id 1127, then the error's number, " - " and its description.
    p_.prompts.message(GetMlString(1127, "error ") + QString::number(e.number()) + " - " + e.description(),
                       Buttons::OK, Icon::Critical);
}

int frmProject::bankCount() const {
    // Keeps the bank count within 1 to 3 for the grid code: a stored 0 counts as 1 bank and a 5 as
    // 3 banks.
    return std::clamp<int>(FormProject.NumBanks, 1, 3);
}

// ---- Start-up and the project list ----

void frmProject::Form_Load() {
    // SelectReady is false for the first cmdGo_Click, so opening the window only loads the listed
    // train and never makes it current. In select mode it is set true afterwards, so the next GO
    // does make the listed train current.
    CreatingProject = false;
    typedUnsaved_ = false;
    FillComboBoxes();
    InitializeForm();
    SelectReady = false;
    cmdGo_Click();
    if (p_.ProjectSelectMode) SelectReady = true;
}

void frmProject::InitializeForm() {
    // The held_ flags start cleared for a new form.
    held_ = ProjectBoxes{};
    txtDescription->clear();
    for (int i = 0; i < 27; ++i) {
        txtData[size_t(i)]->clear();
        // Each data row's unit label starts with the plain "Units" text; ConfigUnits or
        // ConfigureForm fills the real units later.
        lblUnits[i]->setText(GetMlString(173, "Units"));
    }
    for (int i = 100; i <= 103; ++i)
        lblUnits[i]->clear();
    // The Vessels, Number of Elements, Area and Flux boxes start at "0"; the Elements per Vessel
    // row (base 500) is not set here.
    for (int row : {100, 200, 300, 400})
        for (int c = 0; c < 4; ++c)
            txtFields[row + c]->setText("0");
    txtNumTrains->setText("1");
    txtTrainNumber->setText("1");
    chk2Bank->setChecked(false);
    chk2Bank->setEnabled(true);
    chkAllTrains->setChecked(true);
    chkSystemData->setEnabled(true);
    chkSystemData->setChecked(true);
    optBanks[0]->setChecked(true);
    // Select and Edit stay disabled until ConfigureForm enables them for its mode.
    cmdSelect->setEnabled(false);
    cmdEdit->setEnabled(false);
    txtNewProject->hide();
    cmdCreate->hide();
}

void frmProject::FillComboBoxes() {
    // Both lists are emptied first, so calling this again, as cmdCreate_Click does, lists each
    // item only once.
    cbProject->clear();
    for (QComboBox* c : cboElements)
        c->clear();
    try {
        const ProjectListing list = ListProjectTrains(p_, p_.ProjectCreateMode);
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            cbProject->addItem(list.items[i]);
            const auto& key = list.keys[size_t(i)];
            if (!key) continue; // a placeholder names no train
            // A null ID is stored as an empty string so that the item still carries valid data.
            // listedTrain and cmdSave_Click tell real trains from placeholders by whether that
            // data is valid.
            cbProject->setItemData(int(i), key->projectId.isNull() ? QString("") : key->projectId,
                                   ProjectIdRole);
            cbProject->setItemData(int(i), key->train, TrainNumberRole);
        }
        // The listing picks the item to show.
        cbProject->setCurrentIndex(list.selected);
    } catch (const RunError& e) {
        reportDbError(e);
        // When the listing fails in create mode and nothing was listed, the list still offers the
        // item for starting a new project.
        if (p_.ProjectCreateMode && cbProject->count() == 0) cbProject->addItem(StartNewProjectItem);
    }
    const QStringList models = ElementModels(p_);
    for (QComboBox* c : cboElements) {
        c->addItems(models);
        // The first model is chosen when there are any; with no models, index -1 leaves the list
        // blank.
        c->setCurrentIndex(models.isEmpty() ? -1 : 0);
        widenToItems(c, c->count(), ElementColumnWidth, MaxWidth / 5);
    }
    // The list shows the longest train's item, up to a Project ID of 50 characters; while a
    // project is created it shows its first item only, beside the new ID.
    widenToItems(cbProject, p_.ProjectCreateMode ? 1 : cbProject->count(), 0,
                 ProjectIdWidth(*cbProject) + 120);
}

// ---- Buttons ----

void frmProject::makeCurrent() {
    // Copies FormProject into the current project, saves the settings through WriteIni, and puts
    // "Project: <id> Train: <n>" into the first status field.
    LoadMyProject();
    WriteIni(p_);
    p_.status.setText(1, "Project: " + p_.CurrentProject.ProjectID +
                             " Train: " + QString::number(p_.CurrentProject.TrainNumber));
    // Lets the status text and the main window repaint before the caller goes on, for example
    // before hide().
    QCoreApplication::processEvents();
    if (QWidget* main = p_.windows.find("frmMain")) main->update();
}

// Data entry and the spreadsheet import store readings under the current project: while
// one of them is open no other train becomes current.
bool frmProject::refuseWhileCollecting() {
    // Returns true, after showing its message, while either window that stores readings is open;
    // the caller then stops.
    if (p_.DataEntryOpen)
        p_.prompts.message(CloseDataEntryFirst);
    else if (p_.ImportWindowOpen)
        p_.prompts.message(CloseImportFirst);
    else
        return false;
    return true;
}

void frmProject::cmdGo_Click() {
    // Reloads the listed train into the form. In create mode, ConfigureForm starts the wizard
    // instead.
    ConfigureForm();
    // A new GO starts any wizard run afresh: step 10 can only be reached after step 9 sets this
    // flag again.
    WizardDone = false;
    if (SelectReady) {
        if (refuseWhileCollecting()) return;
        makeCurrent();
        // In select mode the window only hides after making the train current; it is not closed or
        // deleted here.
        if (p_.ProjectSelectMode) hide();
    } else if (p_.ProjectEditMode) {
        // The current train shown again is no change of project.
        const bool current = shownKey_.projectId == p_.CurrentProject.ProjectID &&
                             shownKey_.train == p_.CurrentProject.TrainNumber;
        if (!current && refuseWhileCollecting()) return;
        // In edit mode GO copies the shown train into the current project without the settings
        // write or status text that makeCurrent adds.
        LoadMyProject();
    }
}

void frmProject::cmdSelect_Click() {
    if (refuseWhileCollecting()) return;
    makeCurrent();
    close();
}

void frmProject::cbProject_DropDown() {
    // Opening the list disables Select until GO or a mode change enables it again, so Select
    // cannot act on a train that has not been loaded.
    cmdSelect->setEnabled(false);
}

void frmProject::cmdEdit_Click() {
    const Answer a = p_.prompts.message("Editing an existing project will NOT change any NORMALIZED data "
                                        "previously entered. It will only change "
                                        "data going forward.\r\n\r\nDo you want to continue? You will will "
                                        "have final opportunity to save or cancel.",
                                        Buttons::YesNo, Icon::Question);
    if (a != Answer::Yes) {
        // A No keeps Save disabled and leaves the other controls as they were.
        cmdSave->setEnabled(false);
        return;
    }
    cmdSave->setEnabled(true);
    // All entry controls are enabled first; ConfigElements then narrows the element grid to the
    // columns the train's bank count shows.
    EnableControls();
    cmdClose->setEnabled(true);
    ConfigElements();
    // The bank layout of a stored train cannot be changed by editing: these three boxes stay
    // locked.
    chk2Bank->setEnabled(false);
    chkSystemData->setEnabled(false);
    chkAllTrains->setEnabled(false);
}

void frmProject::cmdSave_Click() {
    // Sets DataValid, and may correct boxes or move focus to the first bad one.
    ValidatenewData();
    if (!DataValid) {
        // The check has said what is wrong and where.
        cmdSave->setEnabled(true);
        return;
    }
    // Fills FormProject from the boxes before UpdateProject stores it under shownKey_.
    GetFormData();
    if (!UpdateProject()) return;
    // Show again, and offer to recalculate, the train that was saved.
    if (!(listedTrain() == shownKey_)) {
        int found = -1;
        for (int i = 0; i < cbProject->count() && found < 0; ++i)
            if (cbProject->itemData(i, ProjectIdRole).isValid() &&
                ProjectTrainOf(cbProject->itemData(i, ProjectIdRole),
                               cbProject->itemData(i, TrainNumberRole)) == shownKey_)
                found = i;
        if (found >= 0)
            cbProject->setCurrentIndex(found);
        else
            cbProject->setEditText(shownKey_.projectId); // an ID typed into the list
    }
    // Data entry or the import keeps another train current: a recalculation would run that
    // one, not the train saved.
    const bool keptFromCurrent =
        (p_.DataEntryOpen || p_.ImportWindowOpen) && !(shownKey_.projectId == p_.CurrentProject.ProjectID &&
                                                       shownKey_.train == p_.CurrentProject.TrainNumber);
    cmdGo_Click();
    if (keptFromCurrent) {
        p_.prompts.message("Updated Project Information!\r\n\r\nProject " + shownKey_.projectId +
                               " Train: " + QString::number(shownKey_.train) +
                               " is not the current project and was not recalculated. If you changed any "
                               "essential project reference data, select it and recalculate it once data "
                               "entry and the import are closed.",
                           Buttons::OK, Icon::Information);
        return;
    }
    // Filled only when UpdateProject converted stored readings; for example, 12 gives "12 stored
    // readings were converted to the new units."
    const QString converted = convertedReadings_ > 0 ? QString::number(convertedReadings_) +
                                                           " stored readings were converted to the new "
                                                           "units.\r\n\r\n"
                                                     : QString();
    const Answer a = p_.prompts.message(
        "Updated Project Information!\r\n\r\n" + converted +
            "If you changed any essential project reference data you should recalculate the project.\r\n\r\n"
            "This will change ALL of your data. If unsure, please Export your project first using the Export "
            "HV "
            "Project "
            "function as a backup.\r\n\r\n"
            "If this change represents a change in the system configuration for data going forward only then "
            "select "
            "NO.\r\n\r\n"
            "Recalculate the Current Project displayed in the Project drop down box?",
        Buttons::YesNo, Icon::Question);
    if (a != Answer::Yes) return;
    // The main window is brought forward before the recalculation runs.
    if (QWidget* main = p_.windows.find("frmMain")) {
        main->raise();
        main->activateWindow();
    }
    try {
        // Any database error in the recalculation is reported, and the window stays open.
        RecalculateCurrentProject(p_);
    } catch (const RunError& e) {
        reportDbError(e);
    }
}

void frmProject::cmdCreate_Click() {
    if (refuseWhileCollecting()) return;
    // The ID stays editable after its step.
    if (const QString fault = ProjectIdFault(txtNewProject->text()); !fault.isEmpty()) {
        p_.prompts.message(fault, Buttons::OK, Icon::None);
        txtNewProject->setFocus();
        return;
    }
    // The finish shows this button whatever its checks found: nothing is stored unless
    // the data pass them now.
    ValidatenewData();
    if (!DataValid) {
        // The check has said what is wrong and where.
        cmdCreate->setEnabled(true);
        return;
    }
    // SaveNewProject reports its own failures; nothing below runs unless the trains were stored.
    if (!SaveNewProject()) return;
    // One message for a single train and another when NumTrains is 2 or more.
    if (FormProject.NumTrains < 2)
        p_.prompts.message(
            "Project Created! Project is selected for use. Use the EDIT CURRENT PROJECT INFORMATION "
            "feature to make changes.");
    else
        p_.prompts.message(
            "Multiple Projects Created! Project and first train is selected. Use the EDIT CURRENT "
            "PROJECT INFORMATION feature to make changes.");
    // The window leaves create mode for select mode, so the cmdGo_Click below reloads the listed
    // train as a selection.
    p_.ProjectCreateMode = false;
    p_.ProjectSelectMode = true;
    p_.ProjectEditMode = false;
    txtNewProject->hide();
    CreatingProject = false;
    cmdCreate->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdSelect->setEnabled(true);
    cbProject->setEnabled(true);
    cmdBack->hide();
    cmdNext->hide();
    // The list is rebuilt so that it holds the new project's trains.
    FillComboBoxes();
    ConfigElements();
    cmdGo_Click();
    // Makes the listed train current and closes the window, unless data entry or the import is
    // open.
    cmdSelect_Click();
}

// Abandons the wizard and leaves the window: nothing of the run is stored, and the question
// just answered is not asked again by the close.
void frmProject::cmdCancel_Click() {
    if (p_.prompts.message("Cancel project creation?", Buttons::YesNoDefaultNo, Icon::Question) !=
        Answer::Yes)
        return;
    // Cleared before close() so that closeEvent does not ask a second time.
    typedUnsaved_ = false;
    close();
}

void frmProject::cmdBack_Click() {
    // Each Back or Next moves the wizard one step; -100 is kept for a restart.
    CreateNewProject(-1);
}
void frmProject::cmdNext_Click() {
    CreateNewProject(1);
}
void frmProject::cmdClose_Click() {
    close();
}

// ---- Units ----

void frmProject::btnUnitCMD_Click() {
    // ConfigUnits reads the chosen units from p_ and converts the shown values.
    ApplyUnitPreset(p_, UnitPreset::CMD);
    ConfigUnits();
}

void frmProject::btnUnitCMH_Click() {
    ApplyUnitPreset(p_, UnitPreset::CMH);
    ConfigUnits();
}

void frmProject::btnUnitUS_Click() {
    ApplyUnitPreset(p_, UnitPreset::US);
    ConfigUnits();
}

void frmProject::btnUnitCustom_Click() {
    {
        // The dialog is scoped so that it is gone before ConfigUnits reads the units it may have
        // set.
        dlgUnits dialog(p_, this);
        dialog.exec();
    }
    ConfigUnits();
}

void frmProject::showRowUnits(int flowUnit, int pressUnit, int tempUnit) {
    // Rows for which RowUnitCaption gives no caption keep their current unit text. Note the order
    // of the arguments: flow, then pressure, then temperature.
    for (int i = 0; i < 27; ++i)
        if (auto caption = RowUnitCaption(i, flowUnit, pressUnit, tempUnit)) lblUnits[i]->setText(*caption);
}

void frmProject::ConfigUnits() {
    // A stored project's boxes hold values in the units it had: they keep what they mean.
    const ProjectUnits shown = UnitsOf(FormProject);
    // Built as flow, temperature, pressure, flux, the same order UnitsOf uses for the shown
    // record.
    const ProjectUnits chosen{p_.FlowUnit, p_.TemperatureUnit, p_.PressureUnit, p_.FluxUnit};
    // A stored train's boxes are converted to the newly chosen units. During creation the typed
    // values are taken as already in the chosen units and are left unchanged.
    if (!CreatingProject && !(shown == chosen)) {
        ProjectBoxes b = boxes();
        ConvertReferenceBoxes(b, shown, chosen);
        setBoxes(b);
    }
    // Once FormProject records the chosen units, a second click on the same preset compares equal
    // and converts nothing.
    FormProject.unitFlow = p_.FlowUnit;
    FormProject.unitTemp = p_.TemperatureUnit;
    FormProject.unitPress = p_.PressureUnit;
    FormProject.unitFlux = p_.FluxUnit;
    lblUnits[100]->setText(FlowSummary(p_.FlowUnit));
    lblUnits[101]->setText(TemperatureSummary(p_.TemperatureUnit));
    lblUnits[102]->setText(PressureSummary(p_.PressureUnit));
    lblUnits[103]->setText(FluxSummary(p_.FluxUnit));
    showRowUnits(p_.FlowUnit, p_.PressureUnit, p_.TemperatureUnit);
    // The fluxes follow the new units.
    ProjectBoxes b = boxes();
    // Recomputes from the boxes using the bank count and the new flow unit.
    UnitChangeRefresh(p_, b, FormProject.NumBanks, FormProject.unitFlow);
    setBoxes(b);
}

// ---- Display ----

void frmProject::ConfigureForm() {
    // Only one mode applies, in priority order: select, then edit, then create. With none of the
    // flags set, none of the branches runs.
    const bool select = p_.ProjectSelectMode, edit = !select && p_.ProjectEditMode,
               create = !select && !edit && p_.ProjectCreateMode;
    if (select) {
        setWindowTitle("SELECT PROJECT");
        cmdSelect->setEnabled(true);
        cmdSelect->hide();
        cmdEdit->setEnabled(false);
        cmdCreate->hide();
        lblDirections->hide();
    } else if (edit) {
        setWindowTitle("EDIT PROJECT");
        cmdSelect->setEnabled(true);
        cmdSelect->show();
        cmdEdit->setEnabled(true);
        cmdCreate->hide();
        lblDirections->hide();
    } else if (create) {
        setWindowTitle("CREATE NEW PROJECT");
        cmdSelect->setEnabled(false);
        cmdEdit->setEnabled(false);
        cmdCreate->show();
        cmdCreate->setEnabled(false);
        lblDirections->show();
    }
    // Save stays disabled until a passed validation enables it.
    cmdSave->setEnabled(false);
    cmdCancel->setVisible(create);
    // The wizard's buttons keep their places from step to step: a click aimed at one that has
    // gone must not land on the one that would move up into its place.
    for (QPushButton* b : {cmdBack, cmdNext}) {
        QSizePolicy kept = b->sizePolicy();
        kept.setRetainSizeWhenHidden(create);
        b->setSizePolicy(kept);
    }
    // CreatingProject changes what ConfigUnits, ValidatenewData and the typed-value tracking do.
    CreatingProject = create;
    lblReference->hide();
    for (QRadioButton* o : optBanks)
        o->setEnabled(create);
    if (create) {
        // Creation starts the wizard from step 1; no stored train is loaded.
        CreateNewProject(-100);
        return;
    }

    try {
        // A failed read is reported, and the form goes on to show whatever FormProject holds.
        GetRSData();
    } catch (const RunError& e) {
        reportDbError(e);
    }
    ProjectBoxes b = boxes();
    // Fills the boxes from the loaded record.
    ShowProjectBoxes(p_, FormProject, b);
    setBoxes(b);

    // One bank first; the bank controls appear for the banks the train has.
    optBanks[0]->setChecked(true);
    // Rows used only by two or three banks are hidden first, then shown again for the train's bank
    // count.
    for (int i : {10, 11, 12, 13, 21, 22, 23, 24, 25, 26}) {
        txtData[size_t(i)]->hide();
        lblFields[i]->hide();
        lblUnits[i]->hide();
    }
    lblFields[1]->setText("Reference Permeate Flow System");
    lblFields[7]->setText("Reference Permeate uSiemens System");
    lblFields[5]->setText(DataBoxCaption(5));
    // For example, two banks with per-bank data show rows 10 to 13 and 21, choose the "enter data
    // per bank" layout and relabel rows 1, 5 and 7 for Bank 1.
    if (FormProject.NumBanks >= 2) {
        for (int i : {10, 11, 12, 13, 21}) {
            txtData[size_t(i)]->show();
            lblFields[i]->show();
            lblUnits[i]->show();
        }
        if (!FormProject.SystemData) {
            optBanks[2]->setChecked(true);
            lblFields[1]->setText("Reference Permeate Flow Bank 1");
            lblFields[7]->setText("Reference Permeate uSiemens Bank 1");
            lblFields[5]->setText("Reference Permeate Back Pressure Bank 1");
        } else {
            optBanks[1]->setChecked(true);
            lblFields[5]->setText("Reference Permeate Back Pressure System");
        }
    }
    if (FormProject.NumBanks == 3) {
        // Radio buttons in one group are exclusive, so for three banks this choice replaces the
        // two-bank one made above.
        optBanks[3]->setChecked(true);
        for (int i = 21; i <= 26; ++i) {
            txtData[size_t(i)]->show();
            lblFields[i]->show();
            lblUnits[i]->show();
        }
    }
    ConfigElements();

    lblUnits[100]->setText(FlowSummary(FormProject.unitFlow));
    lblUnits[101]->setText(TemperatureSummary(FormProject.unitTemp));
    lblUnits[102]->setText(PressureSummary(FormProject.unitPress));
    lblUnits[103]->setText(FluxSummary(FormProject.unitFlux));
    // The Program's units follow the shown train, so a later ConfigUnits compares the choice
    // against this train's own units.
    p_.FlowUnit = FormProject.unitFlow;
    p_.TemperatureUnit = FormProject.unitTemp;
    p_.PressureUnit = FormProject.unitPress;
    p_.FluxUnit = FormProject.unitFlux;
    showRowUnits(FormProject.unitFlow, FormProject.unitPress, FormProject.unitTemp);
    // A loaded train is read-only until EDIT REFERENCE DATA is accepted.
    DisableControls();
    // shownRecord_ is the record as the boxes show it, read back through the same GetFormData the
    // save uses, and typedBoxes_ starts empty. UpdateProjectRow gets both along with the edited
    // record.
    shownRecord_ = FormProject;
    hv::GetFormData(p_, boxes(), shownRecord_);
    typedBoxes_ = TypedBoxes{};
}

// The train the list names: the chosen item's key. Text typed into the list is a project
// ID whose train is the one in the train number box.
ProjectTrainKey frmProject::listedTrain() const {
    const QString text = cbProject->currentText();
    int i = cbProject->currentIndex();
    // When the text no longer matches the chosen item, an item with exactly that text is looked
    // for, with case counted.
    if (i < 0 || cbProject->itemText(i) != text)
        i = cbProject->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0 && cbProject->itemData(i, ProjectIdRole).isValid())
        return ProjectTrainOf(cbProject->itemData(i, ProjectIdRole), cbProject->itemData(i, TrainNumberRole));
    // Typed text names a new ID, paired with the train number box. For example, "Plant A" with "2"
    // in that box gives {"Plant A", 2}, and an unreadable train number gives 0.
    return {text, qint16(CountBoxValue(txtTrainNumber->text(), schema::TrainNumbers).value_or(0))};
}

void frmProject::GetRSData() {
    // shownKey_ is set before the read, so it names the listed train even when the read throws.
    shownKey_ = listedTrain();
    ReadProjectTrain(p_, shownKey_.projectId, shownKey_.train, FormProject);
}

// ---- Storing ----

void frmProject::GetFormData() {
    hv::GetFormData(p_, boxes(), FormProject);
}

bool frmProject::SaveNewProject() {
    GetFormData();
    // The insert can leave TrainNumber at another train. The first train is made current with
    // LoadMyProject, then the value the insert left is put back.
    const qint16 first = FormProject.TrainNumber;
    try {
        if (!InsertProjectTrains(p_, FormProject)) return false;
    } catch (const RunError& e) {
        reportDbError(e);
        return false;
    }
    // The typed values count as saved only after the insert succeeded.
    typedUnsaved_ = false;
    const qint16 last = FormProject.TrainNumber;
    FormProject.TrainNumber = first;
    LoadMyProject();
    FormProject.TrainNumber = last;
    p_.prompts.message(GetMlString(1250, "Data Saved OK!"));
    return true;
}

bool frmProject::UpdateProject() {
    convertedReadings_ = 0;
    try {
        // The row to update comes from shownKey_, the train that was loaded, even if the list text
        // has changed since.
        FormProject.ProjectID = shownKey_.projectId;
        FormProject.TrainNumber = shownKey_.train;
        // A change of units converts the train's stored readings with the reference.
        const std::optional<ProjectUnits> stored = StoredUnits(p_, shownKey_.projectId, shownKey_.train);
        const ProjectUnits wanted = UnitsOf(FormProject);
        std::optional<ProjectUnits> convertFrom;
        // A train with no stored units, or with unchanged units, is saved without converting
        // anything.
        if (stored && !(*stored == wanted)) {
            const int readings = CountTrainReadings(p_, shownKey_.projectId, shownKey_.train);
            // With no stored readings there is nothing to convert, so no question is asked.
            if (readings > 0) {
                const bool current = shownKey_.projectId == p_.CurrentProject.ProjectID &&
                                     shownKey_.train == p_.CurrentProject.TrainNumber;
                // The current train's units cannot change while readings are being stored into it;
                // the save is refused before anything is written.
                if (current && (p_.DataEntryOpen || p_.ImportWindowOpen)) {
                    p_.prompts.message("The units of Project " + shownKey_.projectId +
                                           " Train: " + QString::number(shownKey_.train) +
                                           " cannot change while data entry or the import stores readings "
                                           "in them. Close them first; nothing was saved.",
                                       Buttons::OK, Icon::Warning);
                    return false;
                }
                const Answer a = p_.prompts.message(
                    "The units of Project " + shownKey_.projectId +
                        " Train: " + QString::number(shownKey_.train) + " change from " + UnitsText(*stored) +
                        " to " + UnitsText(wanted) + ".\r\n\r\n" + QString::number(readings) +
                        (readings == 1 ? " stored reading" : " stored readings") +
                        " will be converted to the new units, with the reference values.\r\n\r\n"
                        "Convert them and save?",
                    Buttons::YesNo, Icon::Question);
                // Declining stops the save entirely, so neither the reference data nor the units
                // are stored.
                if (a != Answer::Yes) return false;
                convertFrom = *stored;
            }
        }
        // A null pointer means no conversion. The value returned is the number of readings
        // converted, shown later by cmdSave_Click.
        convertedReadings_ = UpdateProjectRow(p_, FormProject, convertFrom ? &*convertFrom : nullptr,
                                              &shownRecord_, typedBoxes_);
    } catch (const RunError& e) {
        reportDbError(e);
        return false;
    }
    return true;
}

void frmProject::LoadMyProject() {
    // Copies the form's record into the Program's current project.
    CopyToCurrentProject(p_, FormProject);
}

// ---- Checks ----

void frmProject::ValidatenewData() {
    ProjectBoxes b = boxes();
    // The check may correct boxes in the snapshot; they are written back right away.
    const ValidationResult r = hv::ValidatenewData(p_, b, FormProject);
    setBoxes(b);
    DataValid = r.dataValid;
    focusOn(r.focus);
    // A stopped check has already dealt with the buttons or its message, so they are left as they
    // are.
    if (r.stopped) return;
    if (DataValid) {
        // A pass enables only the button of the current task: Create while creating, Save
        // otherwise.
        if (CreatingProject)
            cmdCreate->setEnabled(true);
        else
            cmdSave->setEnabled(true);
    } else {
        cmdCreate->setEnabled(false);
        cmdSave->setEnabled(false);
    }
}

// ---- Wizard ----

void frmProject::CreateNewProject(int direction) {
    // -100 restarts at step 1; otherwise direction is -1 for Back or 1 for Next.
    CreatingProject = true;
    if (direction == -100) {
        WizardStep = 0;
        direction = 1;
    }
    // Entering from step 0 locks the form and the project list, leaving only the wizard controls.
    if (WizardStep == 0) {
        DisableControls();
        cbProject->setEnabled(false);
        cmdNext->show();
        lblDirections->show();
    }
    // The test runs on the step being left, so the move from step 2 to step 3 is the first that
    // shows Back.
    if (WizardStep > 1) cmdBack->show();
    WizardStep = qint16(WizardStep + direction);
    // Step 10, the finish, can be reached only after step 9 has set WizardDone; until then Next
    // from step 9 runs step 9 again.
    if (WizardStep == 10 && !WizardDone) WizardStep = 9;

    switch (WizardStep) {
    case 1:
        lblDirections->setText(WizardDirections(1));
        cmdBack->hide();          // nothing comes before the ID
        if (direction < 0) break; // back from step 2: what was typed stays
        txtNumTrains->setText("1");
        txtTrainNumber->setText("1");
        txtNewProject->show();
        {
            // The date in the computer's own form; the seconds keep two offers apart.
            const QDateTime now = p_.system.now();
            // The suggested ID joins the GetMlString text id 1178, the short date and the time
            // with seconds.
            txtNewProject->setText(GetMlString(1178, "New Project.") + ShortDateText(now.date()) + ' ' +
                                   now.time().toString(QStringLiteral("HH:mm:ss")));
        }
        break;
    case 2:
        if (const QString fault = ProjectIdFault(txtNewProject->text()); !fault.isEmpty()) {
            p_.prompts.message(fault, Buttons::OK, Icon::None);
            txtNewProject->setFocus();
            WizardStep = 1; // a project needs its ID before anything else
            return;
        }
        lblDirections->setText(WizardDirections(2));
        // The layout is chosen here, and only here: coming back to this step frees it again.
        for (QRadioButton* o : optBanks)
            o->setEnabled(true);
        optBanks[0]->setFocus();
        break;
    case 3: {
        int layout = 0;
        for (int i = 0; i < 4; ++i)
            if (optBanks[size_t(i)]->isChecked()) layout = i;
        // Layout 0 gives one bank, layout 3 gives three, and layouts 1 and 2 give two banks. Only
        // layout 1 records system data.
        FormProject.NumBanks = qint16(layout == 0 ? 1 : layout == 3 ? 3 : 2);
        chk2Bank->setEnabled(true);
        chkSystemData->setEnabled(true);
        // The check boxes are enabled just long enough to be set to match the layout, then locked
        // again.
        chk2Bank->setChecked(layout == 1 || layout == 2);
        chkSystemData->setChecked(layout == 1);
        FormProject.SystemData = layout == 1;
        chk2Bank->setEnabled(false);
        chkSystemData->setEnabled(false);
        // Later steps are laid out for this bank count; a change needs step 2 again.
        for (QRadioButton* o : optBanks)
            o->setEnabled(false);
        lblDirections->setText(
            WizardDirections(FormProject.NumBanks == 2 && chkSystemData->isChecked() ? 31 : 3));
        break;
    }
    case 4:
        if (chkSystemData->isChecked()) {
            lblFields[1]->setText("Reference Permeate Flow System");
            lblFields[7]->setText("Reference Permeate uSiemens System");
        } else {
            lblFields[1]->setText("Reference Permeate Flow Bank_1");
            lblFields[7]->setText("Reference Permeate uSiemens Bank _1");
        }
        lblDirections->setText(WizardDirections(4));
        // Units can be chosen from this step on.
        for (QPushButton* b : {btnUnitCMD, btnUnitCMH, btnUnitUS, btnUnitCustom})
            b->setEnabled(true);
        break;
    case 5: {
        const int banks = bankCount();
        // All columns up to the bank count are disabled first. Then one bank enables only column 0
        // (system), and two or three banks enable columns 1 to the bank count, with the system
        // column left off.
        for (int c = 0; c <= banks; ++c) {
            cboElements[size_t(c)]->setEnabled(false);
            for (int row : GridRows)
                txtFields[row + c]->setEnabled(false);
        }
        const int from = banks == 1 ? 0 : 1, to = banks == 1 ? 0 : banks;
        for (int c = from; c <= to; ++c) {
            cboElements[size_t(c)]->setEnabled(true);
            for (int row : GridRows)
                txtFields[row + c]->setEnabled(true);
        }
        cboElements[size_t(from)]->setFocus();
        lblDirections->setText(WizardDirections(5));
        break;
    }
    case 6: {
        ProjectBoxes b = boxes();
        // Fills the element count boxes from the grid before the reference values are entered.
        WizardElementCounts(p_, b, FormProject);
        setBoxes(b);
        lblDirections->setText(WizardDirections(6));
        const int banks = bankCount();
        // Rows 1 to 9 are always enabled; rows 10 to 13 and 21 for two or more banks; rows 21 to
        // 26 for three. Rows 14 to 20 stay disabled at this step. For example, two banks enable 1
        // to 13 and 21.
        for (int i = 1; i <= 26; ++i) {
            bool on = i <= 9;
            if (banks >= 2 && (i <= 13 || i == 21)) on = true;
            if (banks == 3 && i >= 21) on = true;
            if (i >= 14 && i <= 20) on = false;
            txtData[size_t(i)]->setEnabled(on);
        }
        txtElapsedTime->setEnabled(true);
        txtData[0]->setEnabled(true);
        txtData[0]->setFocus();
        break;
    }
    case 7: {
        lblDirections->setText(WizardDirections(7));
        ProjectBoxes b = boxes();
        // A stop returns here, with WizardStep already at 7 and focus on the box to fix; the
        // finish runs these checks again.
        const CheckResult r = WizardStep7Checks(p_, b, FormProject, WizardDone);
        setBoxes(b);
        if (r.stopped) {
            focusOn(r.focus);
            return;
        }
        // Fluxes are computed only after the step-7 checks passed.
        CalcFlux();
        break;
    }
    case 8:
        lblDirections->setText(WizardDirections(8));
        chkAllTrains->setEnabled(true);
        chkAllTrains->setFocus();
        break;
    case 9:
        lblDirections->setText(WizardDirections(9));
        txtNumTrains->setEnabled(true);
        txtNumTrains->setFocus();
        WizardDone = true;
        break;
    default:
        break;
    }
    // Steps 1 to 9 end here; only step 10 goes on to the finish checks.
    if (WizardStep <= 9) return;

    // Values corrected after a failed step-7 check must reach the derived boxes the finish reads.
    ProjectBoxes b = boxes();
    const CheckResult derived = WizardStep7Checks(p_, b, FormProject, WizardDone);
    setBoxes(b);
    if (derived.stopped) {
        focusOn(derived.focus);
        return;
    }
    CalcFlux();
    b = boxes();
    // Checks made only at the finish; they may correct boxes and choose where focus goes.
    const CheckResult r = WizardFinishChecks(p_, b, FormProject);
    setBoxes(b);
    focusOn(r.focus);
    if (r.stopped) return;
    // A last full validation, which enables Create when it passes.
    ValidatenewData();
    lblDirections->setText(GetMlString(1236, "Use the 'CREATE PROJECT' Button to create your project."));
    cmdCreate->show();
    cmdCreate->setEnabled(true);
    // The wizard's work is done: only Create and Cancel remain.
    cmdBack->hide();
    cmdNext->hide();
}

// ---- Element grid ----

void frmProject::ConfigElements() {
    // Every column is hidden first, so a change from three banks to one leaves no stale columns.
    for (int c = 0; c < 4; ++c) {
        for (int row : GridRows)
            txtFields[row + c]->hide();
        lblLabels[200 + c]->hide();
        lblLabels[300 + c]->hide();
        cboElements[size_t(c)]->hide();
    }
    const int banks = bankCount();
    // One bank shows only column 0; two or three banks show column 0 plus one column per bank, so
    // two banks show columns 0 to 2.
    const int last = banks == 1 ? 0 : banks;
    for (int c = 0; c <= last; ++c) {
        for (int row : GridRows)
            txtFields[row + c]->show();
        lblLabels[200 + c]->show();
        lblLabels[300 + c]->show();
        cboElements[size_t(c)]->show();
        cboElements[size_t(c)]->setEnabled(true);
        // Number of Elements (row 100) is never editable here; it is set from the other boxes.
        txtFields[100 + c]->setEnabled(false);
    }
    // With two or more banks the system column is shown read-only, its list included.
    if (banks == 1) return;
    for (int row : GridRows)
        txtFields[row]->setEnabled(false);
    cboElements[0]->setEnabled(false);
}

void frmProject::CalcFlux() {
    ProjectBoxes b = boxes();
    // Uses the record's bank count and flow unit, not the Program's current choice.
    hv::CalcFlux(p_, b, FormProject.NumBanks, FormProject.unitFlow);
    setBoxes(b);
}

void frmProject::txtFields_GotFocus(int Index) {
    txtFields.at(Index)->selectAll();
}

void frmProject::txtFields_KeyPress(int Index, int& KeyAscii) {
    // The row base of the key: 302 gives row 3.
    const int row = Index / 100;
    // Area (row 200) and Flux (row 300) get 0 for every key, as the Enter handling below does
    // after moving focus.
    if (row == 2 || row == 3) {
        KeyAscii = 0;
        return;
    }
    // The reader and the checks judge a minus ("5e-1" is a number; "-5" is named and refused).
    KeyAscii = NumericKeyFilter(KeyAscii, MinusKey::Allowed);
    // 13 is the carriage return that Enter sends; any other key that passed the filter is typed as
    // usual.
    if (KeyAscii != 13) return;
    // Enter in a Vessels box of column 0 or 1 moves to Elements per Vessel in the same column. In
    // every other grid box Enter is only swallowed.
    if (Index == 400)
        txtFields[500]->setFocus();
    else if (Index == 401)
        txtFields[501]->setFocus();
    KeyAscii = 0;
}

void frmProject::txtFields_LostFocus(int Index) {
    ProjectBoxes b = boxes();
    // Adjusts the snapshot for the box just left, then recomputes the fluxes with the record's
    // bank count and flow unit.
    VesselBoxLeft(b, Index);
    hv::CalcFlux(p_, b, FormProject.NumBanks, FormProject.unitFlow);
    setBoxes(b);
}

void frmProject::cboElements_LostFocus(int Index) {
    ProjectBoxes b = boxes();
    // The element list's change is worked out with the record's bank count and flow unit.
    ElementListLeft(p_, b, Index, FormProject.NumBanks, FormProject.unitFlow);
    setBoxes(b);
}

// ---- Entry boxes ----

void frmProject::txtData_KeyPress(int Index, int& KeyAscii) {
    // Box 0 holds the reference date, so its keys are not put through the numeric filter.
    if (Index >= 1) KeyAscii = NumericKeyFilter(KeyAscii, MinusKey::Allowed);
    if (KeyAscii != 13) return;
    KeyAscii = 0;
    const int banks = FormProject.NumBanks;
    int next = -1;
    // Enter moves on in reading order. For example, with two banks: 9 to 10, 13 to 21, and 21 back
    // to 0; with one bank, 9 to 1; with three banks, 25 to 26 and 26 to 0. Boxes 14 to 20 keep the
    // focus.
    if (Index == 0) {
        // When box 1 is not enabled yet, Enter in the date box moves to Next.
        if (!txtData[1]->isEnabled()) {
            cmdNext->setFocus();
            return;
        }
        next = 1;
    } else if (Index <= 8 || (Index >= 10 && Index <= 12)) {
        next = Index + 1;
    } else if (Index == 9) {
        next = banks >= 2 ? 10 : 1;
    } else if (Index == 13) {
        next = 21;
    } else if (Index >= 21 && Index <= 25) {
        next = banks == 3 ? Index + 1 : 0;
    } else if (Index == 26) {
        next = 0;
    }
    if (next >= 0) txtData[size_t(next)]->setFocus();
}

void frmProject::txtData_LostFocus(int Index) {
    // Only the date box is checked, and a date that parses needs no message.
    if (Index != 0 || ParseEntryDate(txtData[0]->text())) return;
    // A button that checks the whole input, or drops it, says what it finds itself: one
    // mistake, one message.
    const QWidget* next = QApplication::focusWidget();
    for (const QWidget* b : {cmdNext, cmdCreate, cmdSave, cmdCancel, cmdClose})
        if (next == b) return;
    const Answer a = p_.prompts.message("Please enter a valid date in the correct format.\r\n" +
                                            ReferenceDateNamed(txtData[0]->text()),
                                        Buttons::RetryCancel, Icon::None);
    // Retry puts focus back in the date box; Cancel leaves the text as it is for a later check.
    if (a == Answer::Retry) txtData[0]->setFocus();
}

void frmProject::txtElapsedTime_KeyPress(int& KeyAscii) {
    KeyAscii = NumericKeyFilter(KeyAscii, MinusKey::Allowed);
}

void frmProject::txtNumTrains_KeyPress(int& KeyAscii) {
    KeyAscii = NumericKeyFilter(KeyAscii, MinusKey::Allowed);
}

void frmProject::txtTrainNumber_KeyPress(int& KeyAscii) {
    KeyAscii = NumericKeyFilter(KeyAscii, MinusKey::Allowed);
}

void frmProject::txtNumTrains_LostFocus() {
    // The box's text is replaced by what TrainBoxText makes of it.
    txtNumTrains->setText(TrainBoxText(txtNumTrains->text()));
}

void frmProject::txtTrainNumber_LostFocus() {
    txtTrainNumber->setText(TrainBoxText(txtTrainNumber->text()));
}

void frmProject::txtNewProject_LostFocus() {
    // The limit counts QString characters. For example, a 53-character name keeps its first 50,
    // and a message says so.
    if (txtNewProject->text().size() <= 50) return;
    txtNewProject->setText(txtNewProject->text().left(50));
    p_.prompts.message("Project Name too long (50 max). It has been shortened to fit.", Buttons::OK,
                       Icon::None);
}

void frmProject::DisableControls() {
    txtElapsedTime->setEnabled(false);
    for (QLineEdit* e : txtData)
        e->setEnabled(false);
    // The Number of Elements, Vessels and Elements per Vessel rows are disabled. Area and Flux are
    // left as they are, since their key handler takes no keys.
    for (int c = 0; c < 4; ++c)
        for (int row : {100, 400, 500})
            txtFields[row + c]->setEnabled(false);
    for (QComboBox* c : cboElements)
        c->setEnabled(false);
    for (QPushButton* b : {btnUnitCMD, btnUnitCMH, btnUnitUS, btnUnitCustom})
        b->setEnabled(false);
    txtNumTrains->setEnabled(false);
    for (QCheckBox* c : {chkAllTrains, chk2Bank, chkSystemData})
        c->setEnabled(false);
}

void frmProject::EnableControls() {
    txtElapsedTime->setEnabled(true);
    for (QLineEdit* e : txtData)
        e->setEnabled(true);
    // Columns 0 up to the bank count (at most 3) get all five rows enabled. For example, two banks
    // enable columns 0 to 2.
    for (int c = 0; c <= std::min<int>(FormProject.NumBanks, 3); ++c)
        for (int row : {100, 300, 200, 400, 500})
            txtFields[row + c]->setEnabled(true);
    // Element list 0 is not enabled here; only lists 1 to 3 are.
    for (size_t c = 1; c < 4; ++c)
        cboElements[c]->setEnabled(true);
    for (QPushButton* b : {btnUnitCMD, btnUnitCMH, btnUnitUS, btnUnitCustom})
        b->setEnabled(true);
    txtNumTrains->setEnabled(true);
    for (QCheckBox* c : {chkAllTrains, chk2Bank, chkSystemData})
        c->setEnabled(true);
}

} // namespace hv
