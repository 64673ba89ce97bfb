/*
 * Shows a fixed set of gallery slots as side tabs, each page holding a path label and an SVG
 * picture box scaled to fit. LoadTabs reads every slot's file under the shared Program's GraphPath
 * and sets its caption and label. Form_Activate runs LoadTabs on each new activation and then
 * selects the latest slot. The buttons clear one or all slots, move the gallery to a new folder,
 * or pass the current slot's path to the print window. CaptureGraphToGallery stores a capture in a
 * slot and opens the gallery on that slot.
 */
#include "graphs/ui/frmprintgraph.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>
#include <utility>

#include "core/program.h"
#include "core/typedinput.h"

namespace hv {

// Returns Missing when the path is not a regular file and Unreadable when the renderer cannot
// parse it. In both cases picture_ is left untouched, so an unreadable file keeps the previous
// picture on screen.
PictureBox::Load PictureBox::loadPicture(const QString& path) {
    if (!QFileInfo(path).isFile()) return Load::Missing;
    auto picture = std::make_unique<QSvgRenderer>();
    if (!picture->load(path)) return Load::Unreadable;
    picture_ = std::move(picture);
    update();
    return Load::Loaded;
}

void PictureBox::clear() {
    picture_.reset();
    update();
}

// Fits the picture's own size into the widget, keeping its aspect ratio, and centres it: a 400x200
// picture in a 300x300 box scales to 300x150 at offset (0, 75). A picture with no default size is
// stretched over the whole box.
void PictureBox::paintEvent(QPaintEvent*) {
    if (!picture_) return;
    QSizeF size = picture_->defaultSize();
    if (size.isEmpty()) size = QSizeF(width(), height());
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    QPainter painter(this);
    picture_->render(&painter,
                     QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    // The Ignored horizontal policy lets the layout shrink the label below its text's width, so
    // fitText elides the text rather than widening the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The tooltip always carries the full text, however far the shown text is shortened.
void PathLabel::setWholeText(const QString& text) {
    whole_ = text;
    setToolTip(text);
    fitText();
}

void PathLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fitText();
}

void PathLabel::showEvent(QShowEvent* e) {
    QLabel::showEvent(e);
    fitText();
}

void PathLabel::fitText() {
    // A hidden label has no width of its own yet: it is shortened once it is shown.
    if (!isVisible()) return setText(whole_);
    // A fallback font can draw the shortened text a little wider than the shortening measured it.
    for (int room = contentsRect().width();; room -= 2) {
        // Each pass elides the middle of the full text to the current room, 2 pixels less than the
        // pass before, until the label's size hint fits its width or the room reaches zero.
        setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, room));
        if (room <= 0 || sizeHint().width() <= width()) break;
    }
}

namespace {
// For example, slot 3 gives "Tab 3 empty".
QString emptyCaption(int n) {
    return QStringLiteral("Tab ") + QString::number(n) + QStringLiteral(" empty");
}

// Tabs stacked down the gallery's left side with their captions written across, as on top:
// ten captions with their titles show whole, where one row of them would run past the window.
class SideTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // The size is the caption's unrotated text plus the style's tab spacing, so each side tab is
    // as wide as its caption.
    QSize tabSizeHint(int index) const override {
        const QSize text = fontMetrics().size(Qt::TextShowMnemonic, tabText(index));
        return QSize(text.width() + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this),
                     text.height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, this));
    }
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab tab;
            initStyleOption(&tab, i);
            // The tab shape is drawn with the bar's West shape, and only the label is switched to
            // North.
            painter.drawControl(QStyle::CE_TabBarTabShape, tab);
            tab.shape = QTabBar::RoundedNorth; // the caption reads across
            painter.drawControl(QStyle::CE_TabBarTabLabel, tab);
        }
    }
};

class SideTabs : public QTabWidget {
public:
    explicit SideTabs(QWidget* parent) : QTabWidget(parent) {
        auto* bar = new SideTabBar(this);
        // With no eliding and no expanding, captions are never shortened and tabs are not
        // stretched to fill the side.
        bar->setElideMode(Qt::ElideNone);
        bar->setExpanding(false);
        setTabBar(bar);
        setTabPosition(QTabWidget::West);
    }
};
} // namespace

frmPrintGraph::frmPrintGraph(Program& p, QWidget* parent) : QWidget(parent), p_(p) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Graphs"));
    resize(1180, 700);

    auto button = [this](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
    };
    button(cmdGraphs, "cmdGraphs", QStringLiteral("Back to Graphs Manager"));
    button(cmdPrint, "cmdPrint", QStringLiteral("Print Selected Graph"));
    button(cmdPath, "cmdPath", QStringLiteral("Select Path to Store svg files"));
    button(cmdClear, "cmdClear", QStringLiteral("Clear Selected"));
    button(cmdClearAll, "cmdClearAll", QStringLiteral("Clear All"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdGraphs, cmdPrint, cmdPath, cmdClear, cmdClearAll})
        buttons->addWidget(b);
    buttons->addStretch();

    SSTab1 = new SideTabs(this);
    SSTab1->setObjectName("SSTab1");
    // Slot n's tab, lblFile[n] and Picture1[n] share the index n, which LoadTabs and the clear
    // handlers rely on.
    for (int n = 0; n < GallerySlotCount; ++n) {
        auto* page = new QWidget(SSTab1);
        auto* label = new PathLabel(page);
        label->setObjectName(QStringLiteral("lblFile_%1").arg(n));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* picture = new PictureBox(page);
        picture->setObjectName(QStringLiteral("Picture1_%1").arg(n));
        picture->setAutoFillBackground(true);
        picture->setBackgroundRole(QPalette::Base);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(label);
        layout->addWidget(picture, 1);
        lblFile.push_back(label);
        Picture1.push_back(picture);
        SSTab1->addTab(page, emptyCaption(n));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(SSTab1, 1);

    connect(cmdGraphs, &QPushButton::clicked, this, &frmPrintGraph::cmdGraphs_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmPrintGraph::cmdPrint_Click);
    connect(cmdPath, &QPushButton::clicked, this, &frmPrintGraph::cmdPath_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmPrintGraph::cmdClear_Click);
    connect(cmdClearAll, &QPushButton::clicked, this, &frmPrintGraph::cmdClearAll_Click);
}

void frmPrintGraph::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::ActivationChange) return;
    if (!isActiveWindow()) {
        // Records whether the window lost focus to a modal dialog, so the next activation can tell
        // a return from it.
        lostToModal_ = QApplication::activeModalWidget() != nullptr;
        return;
    }
    // Coming back from one of our message boxes is no new visit: the tab the user works on stays.
    if (std::exchange(lostToModal_, false)) return;
    Form_Activate();
}

void frmPrintGraph::keyPressEvent(QKeyEvent* e) {
    // Escape closes the gallery, as its title bar's close does; its pictures stay on disk.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmPrintGraph::LoadTabs() {
    // The "Saved" time is the current time, read once, so every filled slot shows the same time
    // rather than its file's own.
    const QString saved = ShortDateTimeText(p_.system.now());
    for (int n = 0; n < GallerySlotCount; ++n) {
        const QString file = GallerySlotPath(p_.GraphPath, n);
        // An Unreadable file still counts as present here: it gets a titled caption and its path,
        // though its picture is not replaced.
        if (Picture1[n]->loadPicture(file) == PictureBox::Load::Missing) {
            SSTab1->setTabText(n, emptyCaption(n));
            lblFile[n]->setWholeText(QStringLiteral("File path: ") + p_.GraphPath +
                                     QStringLiteral("  ----  No File Found!"));
        } else {
            // A tab caption takes "&" for a shortcut mark: doubled, it shows as typed.
            SSTab1->setTabText(n,
                               QStringLiteral("#") + QString::number(n) + QLatin1Char(' ') +
                                   GallerySlotTitle(p_.IniFilePath, n).replace(u'&', QStringLiteral("&&")));
            lblFile[n]->setWholeText(QStringLiteral("File Path: ") + file + QStringLiteral(". Saved: ") +
                                     saved);
        }
    }
}

void frmPrintGraph::Form_Activate() {
    LoadTabs();
    QCoreApplication::processEvents();
    // When no latest tab is recorded, the last slot, GallerySlotCount - 1, is selected.
    SSTab1->setCurrentIndex(LatestGalleryTab(p_.IniFilePath).value_or(GallerySlotCount - 1));
}

void frmPrintGraph::cmdClear_Click() {
    if (p_.prompts.message(QStringLiteral("Clear current tab?"), Buttons::OKCancel, Icon::Question, Title) !=
        Answer::OK)
        return;
    const int n = SSTab1->currentIndex();
    // The file is deleted and the picture and caption reset, but the label keeps its old text
    // until the next LoadTabs.
    DeleteGallerySlot(p_.GraphPath, n);
    Picture1[n]->clear();
    SSTab1->setTabText(n, emptyCaption(n));
    QCoreApplication::processEvents();
    update();
}

void frmPrintGraph::cmdClearAll_Click() {
    if (p_.prompts.message(QStringLiteral("Clear all tabs?"), Buttons::OKCancel, Icon::Question, Title) !=
        Answer::OK)
        return;
    for (int n = 0; n < GallerySlotCount; ++n) {
        DeleteGallerySlot(p_.GraphPath, n);
        Picture1[n]->clear();
        SSTab1->setTabText(n, emptyCaption(n));
    }
    SSTab1->setCurrentIndex(0);
    // Only after every slot file is deleted is the slot record under IniFilePath reset.
    ResetGallerySlots(p_.IniFilePath);
    update();
}

void frmPrintGraph::cmdPath_Click() {
    const QString chosen =
        p_.prompts.saveFile(QStringLiteral("SAVE to capture path!"), QStringLiteral("All Files (*.*)|*.*"),
                            p_.GraphPath + QStringLiteral("/MyCharts.will.not.be.saved.svg"));
    // When no folder comes back from the chosen path, the gallery and its settings stay as they
    // were.
    const std::optional<QString> folder = ChosenGalleryFolder(chosen, p_.GraphPath);
    if (!folder) return;
    if (p_.prompts.message(
            QStringLiteral("This will become effective with future graph selections. Do you wish to "
                           "first clear all the graphs in the old directory?"),
            Buttons::YesNo, Icon::Question, Title) == Answer::Yes)
        cmdClearAll_Click();
    MoveGallery(p_, *folder);
    // LoadTabs reads slot files from whatever p_.GraphPath holds after the move.
    LoadTabs();
    SSTab1->setCurrentIndex(0);
    QCoreApplication::processEvents();
}

void frmPrintGraph::cmdPrint_Click() {
    // The current slot's path is stored whether or not that slot holds a file.
    p_.PrintFilePath = GallerySlotPath(p_.GraphPath, SSTab1->currentIndex());
    p_.windows.showSingle(QStringLiteral("dlgPrint2"));
}

void frmPrintGraph::cmdGraphs_Click() {
    p_.windows.showSingle(QStringLiteral("frmGraphs"));
}

// Reloads every tab so the new capture's caption and picture show, then selects its slot.
void frmPrintGraph::ShowCapture(const CapturedSlot& slot) {
    LoadTabs();
    SSTab1->setCurrentIndex(slot.slot);
    QCoreApplication::processEvents();
}

void CaptureGraphToGallery(Program& p, const GraphCapture& capture) {
    // When the capture yields no slot, the gallery is not opened. When showSingle returns
    // something other than a frmPrintGraph, the window may open but no slot is selected.
    const std::optional<CapturedSlot> slot = CaptureGraph(p, capture);
    if (!slot) return;
    if (auto* gallery = qobject_cast<frmPrintGraph*>(p.windows.showSingle(QStringLiteral("frmPrintGraph"))))
        gallery->ShowCapture(*slot);
}

} // namespace hv
