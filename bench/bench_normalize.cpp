// The arithmetic of one reading's normalization, without the database.
#include <benchmark/benchmark.h>

#include <random>

#include "benchdata.h"
#include "core/currentproject.h"
#include "core/program.h"
#include "normalization/normalize.h"

using namespace hv;

namespace {

// QVariantMap keys() and values() come in the same key order, so column i of the shared set names
// value i.
DbRow rowOf(const QVariantMap& m) {
    auto cols = std::make_shared<const ColumnSet>(m.keys());
    return DbRow(cols, m.values());
}

// All four specs carry identical coefficients; IDs 1 to 4 include type 2, which ReferenceRow names
// for every bank.
std::vector<ElementSpecRecord> elementTable() {
    std::vector<ElementSpecRecord> t(4);
    for (int i = 0; i < 4; ++i) {
        t[size_t(i)].ID = i + 1;
        t[size_t(i)].TALow = 0.0100;
        t[size_t(i)].TAHigh = 0.0090;
        t[size_t(i)].TBLow = 0.030;
        t[size_t(i)].TBHigh = 0.028;
        t[size_t(i)].DP3 = 1.45;
        t[size_t(i)].DP4 = 0.05;
    }
    return t;
}

// A reading normalized as a single reading is, its reference side prepared with it (state.range(1) 0), or
// as the runs over many readings do, the reference side prepared once for the project train (1).
void BM_NormalizeReading(benchmark::State& state) {
    // range(0) picks from Layouts(); the registered values 0, 2 and 4 are the metric one-, two-
    // and three-bank trains.
    const bench::TrainLayout& layout = bench::Layouts()[size_t(state.range(0))];
    ProjectInfoRecord reference;
    {
        // LoadProjectSettings fills the record from a row as the recalculation does.
        struct NoPrompts : Prompts {
            Answer message(const QString&, Buttons, Icon, const QString&) override { return Answer::OK; }
            std::optional<QString> input(const QString&, const QString&, const QString&) override {
                return {};
            }
            QString openFile(const QString&, const QString&, const QString&) override { return {}; }
            QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
            QString chooseFolder(const QString&, const QString&) override { return {}; }
            bool choosePrinter(QPrinter&) override { return false; }
        } prompts;
        // The Program lives only in this block; the loaded project is copied out before it is
        // destroyed.
        SystemInfo system;
        UserStore store(QStringLiteral("/dev/null"));
        Program p(prompts, system, store);
        LoadProjectSettings(p, rowOf(bench::ReferenceRow(layout)));
        reference = p.CurrentProject;
    }
    const std::vector<ElementSpecRecord> table = elementTable();
    // A fixed seed gives every run the same reading, so timings stay comparable.
    std::mt19937_64 rng(1);
    QVariantList values;
    bench::ReadingValues(layout, 100, rng, values);
    QVariantMap reading;
    // ReadingColumns and the values share one order, which lets this loop pair them by index.
    for (int i = 0; i < values.size(); ++i)
        reading[bench::ReadingColumns()[i]] = values[i];
    // ReadWorking asks by ReadColumns index; names match case-insensitively because spellings such
    // as Permflow_3 differ in case.
    struct MapSource {
        const QVariantMap& m;
        QVariant at(int i) const {
            const QString name = QLatin1String(ReadColumns[size_t(i)].name);
            for (auto it = m.begin(); it != m.end(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
            return QVariant(0.0); // calculated columns start at 0
        }
        double number(int i) const { return conv::toDouble(at(i)); }
        qint16 int16(int i) const { return conv::toInt16(at(i)); }
        void present(int) const {}
    } source{reading};
    DataWorking raw;
    ReadWorking(raw, source);
    const bool prepared = state.range(1) != 0;
    ReferenceSide side;
    // Prepared even when unused, so the timed loops differ only in which overload runs.
    PrepareReference(side, reference, table);
    for (auto _ : state) {
        // Each iteration starts from the unnormalized copy, not from the previous result.
        DataWorking w = raw;
        if (prepared)
            NormalizeReading(w, reference, table, side);
        else
            NormalizeReading(w, reference, table);
        benchmark::DoNotOptimize(w);
    }
    state.SetLabel(
        QString("%1 bank(s)%2").arg(layout.banks).arg(prepared ? ", reference prepared" : "").toStdString());
}

} // namespace

// Six runs: three layouts, each with and without the prepared reference.
BENCHMARK(BM_NormalizeReading)->ArgsProduct({{0, 2, 4}, {0, 1}});
BENCHMARK_MAIN();
