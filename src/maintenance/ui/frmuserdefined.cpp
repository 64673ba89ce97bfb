/*
 * Edits a project's single row of user defined fields: a caption box and a units box for each of
 * five measurements, plus the project and row IDs. The constructor lays the boxes out by index,
 * Form_Load opens the project database, makes sure the row exists and binds it, and the event
 * filter selects a box's text on focus and moves Enter between caption and units boxes.
 */
#include "maintenance/ui/frmuserdefined.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QTimer>

#include "core/datatables.h"
#include "core/program.h"

namespace hv {

frmUserDefined::frmUserDefined(Program& p, QWidget* parent)
    : RecordEditorWindow(p, "Manage User Defined / Custom Data Fields", parent) {
    auto* grid = new QGridLayout;
    addField(grid, 0, 0, 0, "ProjectID", "ProjectID:", false);
    Label1 = new QLabel("UNITS", this);
    Label1->setObjectName("Label1");
    grid->addWidget(Label1, 1, 3);
    for (int i = 0; i < 5; ++i) {
        const schema::UserMeasurement& m = schema::UserMeasurements[i];
        // Boxes 1 to 5 hold the captions and 6 to 10 their units, so box i and box i + 5 share a
        // row; txtFields_KeyPress relies on this numbering.
        addField(grid, 2 + i, 0, 1 + i, m.column, QString("%1. (def=%2)").arg(i + 1).arg(m.column));
        grid->addWidget(addBox(6 + i, m.units), 2 + i, 3);
    }
    // The ID is bound but not shown.
    addField(grid, 7, 0, 11, "ID", "ID:", false);
    txtFields[11]->hide();
    lblLabels[11]->hide();
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    body_->addLayout(grid);
    body_->addStretch(1);
    cmdAdd->hide();
    resize(620, 300);
    // Called last, as it installs the event filter only on widgets that already exist.
    finishForm();
}

bool frmUserDefined::Form_Load() {
    try {
        db_ = std::make_unique<Database>(Database::open(p_.ProjectDatabasePath));
        EnsureUserDefinedRow(*db_, p_.CurrentProject.ProjectID);
        // The project's row whole: its ID, the captions and their units.
        const QStringList columns =
            schema::Names(schema::UserDefined, [](const schema::Column&) { return true; });
        auto set = UserDefinedRecords(*db_, columns, p_.CurrentProject.ProjectID);
        bind(std::move(set));
        return true;
    } catch (const DbError& e) {
        message(e.description());
        return false;
    }
}

void frmUserDefined::txtFields_GotFocus(int index) {
    QLineEdit* box = txtFields[index];
    box->setSelection(0, int(box->text().size()));
}

bool frmUserDefined::txtFields_KeyPress(int index, int key) {
    // Enter alternates caption and units along the rows: box 3 goes to its units box 8, box 8 to
    // the next caption 4, and box 10 back to box 1. Boxes 0 and 11, and every other key, get the
    // default handling.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    int next = 0;
    if (index >= 1 && index <= 5)
        next = index + 5;
    else if (index >= 6 && index <= 9)
        next = index - 4;
    else if (index == 10)
        next = 1;
    else
        return false;
    txtFields[next]->setFocus();
    return true;
}

bool frmUserDefined::eventFilter(QObject* watched, QEvent* event) {
    for (auto& [index, box] : txtFields) {
        if (box != watched) continue;
        if (event->type() == QEvent::FocusIn) {
            // After the box's own focus handling, which would place the cursor.
            const int i = index;
            QTimer::singleShot(0, this, [this, i] { txtFields_GotFocus(i); });
            txtFields_GotFocus(index);
        } else if (event->type() == QEvent::KeyPress &&
                   txtFields_KeyPress(index, static_cast<QKeyEvent*>(event)->key())) {
            // A handled Enter is consumed, so neither the box nor the base filter sees it.
            return true;
        }
        // Only one box can match the watched object.
        break;
    }
    return RecordEditorWindow::eventFilter(watched, event);
}

} // namespace hv
