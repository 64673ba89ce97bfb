/*
 * Checks that axis labels follow the default QLocale: day and month labels from AxisDayText and
 * DateAxisLabels, elapsed-hour labels from ElapsedAxisLabels, and value-axis ticks drawn by
 * RenderChart into a QCustomPlot. Each data-driven test sets the default locale from its row and
 * then compares the text produced, so the label code must read that default rather than a locale
 * of its own. cleanup restores the C locale after each run.
 */
#include <QtTest>
#include <qcustomplot.h>

#include "graphs/axistext.h"
#include "graphs/chartmodel.h"
#include "graphs/grapher.h"
#include "graphs/ui/chartview.h"

using namespace hv;

// Axis texts in the computer's own form: day labels as its long date form writes a day and a
// month, numbers with its decimal mark and digit grouping, each label naming its place.
class TestAxisText : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every row, so one row's locale never leaks into the next row or
    // into another test function.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void dayLabels_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "de_DE"
                                << "1. März";
        QTest::newRow("Swedish") << "sv_SE"
                                 << "1 mars";
        QTest::newRow("English (US)") << "en_US"
                                      << "Mar 1";
        QTest::newRow("English (UK)") << "en_GB"
                                      << "1 Mar";
        QTest::newRow("Spanish: the 'de' of the year left out") << "es_ES"
                                                                << "1 de mar";
        QTest::newRow("Hungarian: year first, the day's point kept") << "hu_HU"
                                                                     << "márc. 1.";
    }
    void dayLabels() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        // 1 March has a one-digit day, so the expected texts also show that no locale pads the day
        // with a zero.
        QCOMPARE(AxisDayText(QDate(2026, 3, 1)), text);
    }

    // A long period's month labels: the month and year as the locale's long date form orders
    // and marks them.
    void monthLabels_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("English (US)") << "en_US"
                                      << "Jan 2015";
        QTest::newRow("German") << "de_DE"
                                << "Jan. 2015";
        QTest::newRow("Japanese") << "ja_JP"
                                  << "2015年1月";
        QTest::newRow("Korean") << "ko_KR"
                                << "2015년 1월";
        QTest::newRow("Hungarian") << "hu_HU"
                                   << "2015. jan.";
    }
    void monthLabels() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        // Labels are matched to 1 January by exact position, inside a range reaching 180 serial
        // units either side of it.
        const double newYear = ToDateSerial(QDate(2015, 1, 1).startOfDay());
        QStringList shown;
        for (const ValueLabel& l : DateAxisLabels(newYear - 180, newYear + 180))
            if (l.position == newYear) shown << l.text;
        // Comparing against a one-item list fails both when no label sits exactly on 1 January and
        // when two labels share that position.
        QCOMPARE(shown, QStringList{text});
    }

    // Every elapsed label names the hours where it stands, with the computer's grouping.
    void elapsedLabels_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("last");
        QTest::addColumn<QString>("texts");
        // From 0 to 2 the labels step by 0.2, giving eleven texts; the German row steps by 1000 up
        // to 10000, checking both the "." grouping and the "," decimal mark with two decimals
        // kept.
        QTest::newRow("two hours") << "en_US" << 2.0
                                   << "0.00 0.20 0.40 0.60 0.80 1.00 1.20 1.40 1.60 1.80 2.00";
        QTest::newRow("thousands, German") << "de_DE" << 10000.0
                                           << "0,00 1.000,00 2.000,00 3.000,00 4.000,00 5.000,00 6.000,00 "
                                              "7.000,00 8.000,00 9.000,00 10.000,00";
    }
    void elapsedLabels() {
        QFETCH(QString, locale);
        QFETCH(double, last);
        QFETCH(QString, texts);
        QLocale::setDefault(QLocale(locale));
        QStringList shown;
        for (const ValueLabel& l : ElapsedAxisLabels(0, last))
            shown << l.text;
        // Joining with spaces compares the count, the order and each text in one comparison.
        QCOMPARE(shown.join(' '), texts);
    }

    // Numbers on the value axes carry the computer's grouping.
    void valueAxisGrouping_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("German") << "de_DE"
                                << "20.000";
        QTest::newRow("English (US)") << "en_US"
                                      << "20,000";
    }
    void valueAxisGrouping() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        ChartModel chart;
        // Both value axes get the same 0 to 25000 range, so each must show a 20,000 tick in the
        // locale's grouping.
        chart.setAxisRange(ChartModel::Y, 0, 25000);
        chart.setAxisRange(ChartModel::Y2, 0, 25000);
        QCustomPlot plot;
        // Tick labels exist only after a replot has laid out the axes, so the plot is sized and
        // replotted before they are read.
        plot.resize(800, 600);
        RenderChart(chart, plot);
        plot.replot();
        for (QCPAxis* axis : {plot.yAxis, plot.yAxis2}) {
            const QVector<QString> shown = axis->tickVectorLabels();
            // On failure the message lists every label the axis did show.
            QVERIFY2(shown.contains(text), qPrintable(QStringList(shown.begin(), shown.end()).join(" ")));
        }
    }
};

QTEST_MAIN(TestAxisText)
#include "tst_axistext.moc"
