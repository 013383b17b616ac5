// list_add_bench.cpp: adding many files to Plenwick's list in one dialog, against the floor of
// appending the same rows to a bare table.
//
//   BM_AddFiles/N          OnAddImage with N names in descending order (each sorts to the top,
//                          the most work for the sort)
//   BM_OneRowAtATime/N     the same on a bare table, sorting each row up one place at a time and
//                          renumbering after every step (how the list used to sort)
//
// Counters: ms (one add of N files), floor_ms (appending N rows of the same two texts to an
// empty table, measured in the same run) and ratio (ms / floor_ms). The ratio should stay
// nearly flat as N doubles; the one-row-at-a-time sort grows with about the cube of N.
#include "pdfbuilder/plenwick_dlg.h"
#include "pdfbuilder/plenwick_ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_list_add";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class AnsweringUi : public PlenwickUi {
public:
    QStringList answer;
    QStringList RunOpenDialog(QFileDialog&) override { return answer; }
};

QStringList DescendingNames(int n)
{
    QStringList names;
    for (int i = n; i > 0; --i) names << QStringLiteral("/scans/page%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double FloorSeconds(const QStringList& names)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QTableWidget table(0, 2);
        const auto t0 = std::chrono::steady_clock::now();
        for (const QString& path : names) {
            const int at = table.rowCount();
            table.insertRow(at);
            table.setItem(at, 0, new QTableWidgetItem(QString::number(at + 1)));
            table.setItem(at, 1, new QTableWidgetItem(path));
        }
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    }
    return best;
}

void Report(benchmark::State& state, double total, int runs, const QStringList& names)
{
    const double ms = total / runs * 1000.0;
    const double floor = FloorSeconds(names) * 1000.0;
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = ms / floor;
}

void BM_AddFiles(benchmark::State& state)
{
    App();
    AnsweringUi ui;
    PlenwickUi::Install(&ui);
    ui.answer = DescendingNames(int(state.range(0)));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        CPlenwickDlg dlg;
        dlg.OnInitDialog();
        const auto t0 = std::chrono::steady_clock::now();
        dlg.OnAddImage();
        total += Seconds(std::chrono::steady_clock::now() - t0);
        benchmark::DoNotOptimize(dlg.RowCount());
        ++runs;
    }
    PlenwickUi::Install(nullptr);
    Report(state, total, runs, ui.answer);
}

void BM_OneRowAtATime(benchmark::State& state)
{
    App();
    const QStringList names = DescendingNames(int(state.range(0)));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QTableWidget table(0, 2);
        const auto t0 = std::chrono::steady_clock::now();
        for (const QString& path : names) {
            int k = table.rowCount();
            table.insertRow(k);
            table.setItem(k, 0, new QTableWidgetItem(QString::number(k + 1)));
            table.setItem(k, 1, new QTableWidgetItem(path));
            while (k > 0 && CPlenwickDlg::CompareFileTitles(table.item(k, 1)->text(), table.item(k - 1, 1)->text()) <= 0) {
                const QString number = table.item(k, 0)->text(), moving = table.item(k, 1)->text();
                table.removeRow(k);
                table.insertRow(k - 1);
                table.setItem(k - 1, 0, new QTableWidgetItem(number));
                table.setItem(k - 1, 1, new QTableWidgetItem(moving));
                for (int i = 0; i < table.rowCount(); ++i) table.item(i, 0)->setText(QString::number(i + 1));
                --k;
            }
        }
        total += Seconds(std::chrono::steady_clock::now() - t0);
        ++runs;
    }
    Report(state, total, runs, names);
}

BENCHMARK(BM_AddFiles)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneRowAtATime)->Arg(125)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
