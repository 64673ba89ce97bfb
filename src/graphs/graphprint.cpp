/*
 * Saves the graph window's chart as picture files and prints it on one landscape page. Every
 * picture goes through WritePictureFile. It writes into a side file, which is the path with ".tmp"
 * appended. It moves that file over the target only when the writer reported success and left a
 * non-empty file, so a failed save leaves the old file alone. SavePictureWithPaddedLegend adds the
 * legend padding and a read-back check as SVG. WriteCurrentGraphPicture uses it to prepare the
 * file that the print job reads. PrintGraphPage checks that file, opens the printer and leaves the
 * drawing to DrawGraphPage. The other functions build the printer list, the headers and the
 * messages shown to the user.
 */
#include "graphs/graphprint.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgRenderer>
#include <filesystem>
#include <system_error>

#include "core/mlstring.h"
#include "core/program.h"
#include "core/typedinput.h"

namespace hv {

// The single entry offered when no printer is installed.
const QString PrintToPdf = QStringLiteral("Print to PDF");

std::optional<QString> WritePictureFile(const QString& path, const PictureFileWriter& write) {
    // The side file sits next to the target so that the final rename stays within one folder.
    const QString temporary = path + QStringLiteral(".tmp");
    {
        // Opened here first so that a folder or file that refuses the write is named in the
        // system's words; the writer itself only says yes or no.
        QFile probe(temporary);
        // Opening with Truncate also empties a side file left behind by an earlier run, so stale
        // bytes cannot pass the size check below.
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return probe.errorString();
    }
    // A missing writer counts as a failure, so nothing is renamed over the target.
    std::optional<QString> failure =
        write ? write(temporary) : std::optional<QString>(QStringLiteral("the picture was not written"));
    // The probe above has already created the side file, so a writer that reports success but
    // writes nothing would otherwise move an empty file over the picture.
    if (!failure && QFileInfo(temporary).size() <= 0) failure = QStringLiteral("the picture was not written");
    if (failure) {
        QFile::remove(temporary);
        return failure;
    }
    // The error_code overload reports a failed rename here instead of throwing.
    std::error_code error;
    // Both names are converted with Qt's file-name encoding, so non-ASCII paths reach the file
    // system as Qt itself would write them.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporary).toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        QFile::remove(temporary);
        return QString::fromLocal8Bit(error.message());
    }
    return std::nullopt;
}

QString PictureFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("The graph image could not be saved as ") + path + QStringLiteral(": ") + reason;
}

std::optional<QString> SavePictureWithPaddedLegend(const ChartPictureWriter& chart, const QString& path) {
    // The padding is set before writing, and the original text is put back afterwards whether the
    // write succeeded or failed. For example, a legend "Flow" is saved as "Flow" followed by five
    // spaces and then restored to "Flow".
    if (chart.setLegend) chart.setLegend(chart.legend + QStringLiteral("     "));
    const std::optional<QString> failure =
        WritePictureFile(path, [&chart](const QString& file) -> std::optional<QString> {
            // The lambda's result becomes the writer result of WritePictureFile, so any failure
            // here also deletes the side file.
            if (!chart.savePicture) return QStringLiteral("the picture was not written");
            if (std::optional<QString> failure = chart.savePicture(file)) return failure;
            // What the print job and the gallery cannot read back is no picture for them.
            if (!QSvgRenderer().load(file))
                return QStringLiteral("the picture written is not a readable SVG file");
            return std::nullopt;
        });
    // chart.legend still holds the text from before the padding, so this restores the original.
    if (chart.setLegend) chart.setLegend(chart.legend);
    return failure;
}

QString JpegFileName(const QString& chosen) {
    // The test is case-insensitive: "a.JPG" is kept as it is, while "a.jpeg" becomes "a.jpeg.jpg"
    // and "a" becomes "a.jpg".
    if (chosen.right(4).toLower() == QLatin1String(".jpg")) return chosen;
    return chosen + QStringLiteral(".jpg");
}

PictureFile ChosenPictureFile(const QString& chosen) {
    // A PNG name is the user's choice of form, never a JPEG hidden under "x.png.jpg".
    if (chosen.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return {chosen, PictureKind::Png};
    // For example, "Plot.PNG" stays as a PNG under that name, and "plot" becomes "plot.jpg" in
    // JPEG form.
    return {JpegFileName(chosen), PictureKind::Jpeg};
}

void SaveGraphJpeg(Program& p, const PictureFileWriter& saveJpeg, const PictureFileWriter& savePng) {
    const QString chosen = p.prompts.saveFile(
        QStringLiteral("Open"), QStringLiteral("JPG Files (*.jpg)|*.jpg|All Files (*.*)|*.*"), p.GraphPath);
    // An empty name means the dialog was cancelled, and nothing is written.
    if (chosen.isEmpty()) return;
    const PictureFile file = ChosenPictureFile(chosen);
    // A picture the user believes saved but that is not there would be found missing too late.
    if (const std::optional<QString> failure =
            WritePictureFile(file.path, file.kind == PictureKind::Png ? savePng : saveJpeg))
        p.prompts.message(PictureFailureText(file.path, *failure), Buttons::OK, Icon::Critical, Title);
}

bool WriteCurrentGraphPicture(Program& p, const ChartPictureWriter& chart) {
    // The same name is reused on every call, so each print overwrites the previous picture.
    // WritePictureFile keeps the old one if the new write fails.
    const QString path = p.AppDataFolder + QStringLiteral("/Chartx.svg");
    if (const std::optional<QString> failure = SavePictureWithPaddedLegend(chart, path)) {
        p.prompts.message(PictureFailureText(path, *failure), Buttons::OK, Icon::Critical, Title);
        return false;
    }
    // Set only after a successful write, so the print job never points at a file that was not
    // written.
    p.PrintFilePath = path;
    return true;
}

QString CurrentGraphHeader(const QString& projectId, int train, const QDate& printed) {
    return projectId + GetMlString(473, QStringLiteral(", Train:")) + QString::number(train) +
           GetMlString(472, QStringLiteral("  Date Printed: ")) + ShortDateText(printed);
}

QString GalleryHeader(const QString& note, const QDate& printed) {
    return note + GetMlString(478, QStringLiteral("   ...Graph printed on: ")) + ShortDateText(printed);
}

PrinterChoices ListPrinters(const QStringList& installed, const QString& defaultName) {
    if (installed.isEmpty()) return {{PrintToPdf}, 0};
    // indexOf returns -1 when the default name is empty or not among the installed printers.
    PrinterChoices c{installed, int(installed.indexOf(defaultName))};
    // A system without a default printer still gets one preselected.
    if (c.current < 0) c.current = 0;
    return c;
}

PrinterChoices InstalledPrinters() {
    return ListPrinters(QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
}

std::optional<PrintFailure> PrintGraphPage(QPrinter& printer, const QString& header,
                                           const QString& picturePath) {
    // Both checks come before painter.begin, so a missing or unreadable picture never starts a job
    // or ejects a blank page.
    if (!QFileInfo(picturePath).isFile())
        return PrintFailure{printerr::FileNotFound, QStringLiteral("File not found")};
    QSvgRenderer picture;
    if (!picture.load(picturePath))
        return PrintFailure{printerr::InvalidPicture, QStringLiteral("Invalid picture: ") + picturePath};

    printer.setPageOrientation(QPageLayout::Landscape);
    // The device is named only for the failure messages: the output file when printing to PDF,
    // otherwise the printer.
    const QString device =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintFailure{printerr::PrinterError,
                            QStringLiteral("Printer error: cannot print to ") + device};

    DrawGraphPage(painter, header, picture);
    // end() finishes the job. A printer already in the Error state also counts as a failure, even
    // when end() reported success.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return PrintFailure{printerr::PrinterError,
                            QStringLiteral("Printer error: the page did not reach ") + device};
    return std::nullopt;
}

void DrawGraphPage(QPainter& painter, const QString& header, QSvgRenderer& picture) {
    QPaintDevice* page = painter.device();
    // The layout is given in twips, which are 1/1440 inch, so these are device pixels per twip.
    // For example, at 600 dpi the factor is about 0.4167, and the 360-twip offset becomes 150
    // pixels.
    const double dpiX = page->logicalDpiX() / 1440.0;
    const double dpiY = page->logicalDpiY() / 1440.0;
    painter.translate(360 * dpiX, 720 * dpiY);
    // The picture's texts name their family and size but take every other property of a font
    // from the painter: the header's typewriter hint would have them fall back to other faces
    // than the ones the picture was laid out with.
    painter.save();
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font, page);
    // The baseline sits at the ascent, so the top of the header text lines up with the translated
    // origin.
    painter.drawText(QPointF(0, metrics.ascent()), QStringLiteral("      ") + header);
    painter.restore();
    // The target rectangle is in twips scaled to the device. It is measured from the translated
    // origin, not from the page corner.
    picture.render(&painter, QRectF(500 * dpiX, 500 * dpiY, 12400 * dpiX, 9000 * dpiY));
}

QString PrintFailureText(const PrintFailure& f) {
    // Only the missing-file case gets its own wording. Every other failure reads, for example,
    // "Error 482 Printer error: cannot print to " followed by the device.
    if (f.number == printerr::FileNotFound)
        return GetMlString(
            479, QStringLiteral("There is no file to print, please select a tab with a graph in it."));
    return GetMlString(480, QStringLiteral("Error ")) + QString::number(f.number) + QLatin1Char(' ') +
           f.description;
}

QString PrintedToPdfText(const QString& file) {
    return QStringLiteral("The graph was printed to ") + file + QLatin1Char('.');
}

} // namespace hv
