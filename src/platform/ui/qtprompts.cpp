/*
 * Shows the program's prompts as modal Qt dialogs parented to the active window: message boxes, a
 * line of text input, file and folder pickers and the print dialog. Each call blocks until its
 * dialog closes and turns the outcome into the prompt layer's own values: an Answer, an empty
 * optional, or an empty path when the user backs out. saveFile builds on message, asking its own
 * replace question when the chosen filter changed the typed name.
 */
#include "platform/ui/qtprompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace hv {

Answer QtPrompts::message(const QString& text, Buttons buttons, Icon icon, const QString& title) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    // Texts are written with \r\n breaks, as saveFile's question is; each pair becomes one \n so
    // the box shows a single line break rather than two.
    box.setText(QString(text).replace("\r\n", "\n"));
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    switch (buttons) {
    case Buttons::OK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter then picks No, so a stray keypress does not confirm the question.
        box.setDefaultButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Buttons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    case Buttons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    }
    // exec blocks until a button is pressed or the box is closed; the result is one of the
    // standard buttons set above.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::OK;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Retry:
        return Answer::Retry;
    case QMessageBox::Abort:
        return Answer::Abort;
    case QMessageBox::Ignore:
        return Answer::Ignore;
    default:
        // Cancel and a box closed without a button both land here: an OK-only box still answers
        // OK, every other kind answers Cancel.
        return buttons == Buttons::OK ? Answer::OK : Answer::Cancel;
    }
}

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title,
                                        const QString& defaultText) {
    bool ok = false;
    const QString s = QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal,
                                            defaultText, &ok);
    // A cancelled dialog gives nullopt, so an empty text the user confirmed stays distinct from
    // backing out.
    if (!ok) return std::nullopt;
    return s;
}

QString QtPrompts::openFile(const QString& title, const QString& filter, const QString& initialPath) {
    // An empty path means the user cancelled.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, initialPath, toQtFilter(filter));
}

QString QtPrompts::saveFile(const QString& title, const QString& filter, const QString& initialPath) {
    const QString filters = toQtFilter(filter);
    // The first filter is preselected; the dialog writes back the one the user ended on, which
    // WithFilterExtension then applies to the typed name.
    QString chosen = filters.section(QStringLiteral(";;"), 0, 0);
    const QString typed =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), title, initialPath, filters, &chosen);
    const QString path = WithFilterExtension(typed, chosen);
    // The dialog asked about replacing the name as typed, not the one it becomes.
    if (path != typed && QFileInfo::exists(path) &&
        message(QFileInfo(path).fileName() + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                Buttons::YesNo, Icon::Warning, title) != Answer::Yes)
        return {};
    return path;
}

QString QtPrompts::chooseFolder(const QString& title, const QString& initialPath) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialPath);
}

bool QtPrompts::choosePrinter(QPrinter& printer) {
    QPrintDialog dlg(&printer, QApplication::activeWindow());
    // True only when the user accepted; the dialog then writes the chosen settings into printer.
    return dlg.exec() == QDialog::Accepted;
}

} // namespace hv
