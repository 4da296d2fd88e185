// Sorting a check-box list (the list with the header check box, as the
// dialogs use it) by its title column: 10,000 rows against 1,000, the rows
// in random order and in reverse order, every third row selected and one
// partly selected, the list shown. Timed: the sort a header click makes
// (SetSortColumn) and the view's catching up with it (posted events);
// filling the list again before each pass is not timed. Each time is the
// median of three repetitions, interleaved; n log n alone gives 13.3, the
// target is at most 20.
#include "widgets/checklist.h"

#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSmall = 1000;
constexpr int kLarge = 10000;

enum Order : int64_t { kRandom = 0, kReverse = 1 };

std::string Title(int i)
{
    // Mixed case, so the comparison folds; a shared prefix, so it reads on.
    char text[64];
    std::snprintf(text, sizeof text, "%s %06d of the bundle", i % 2 ? "Exhibit" : "exhibit", i);
    return text;
}

std::vector<int> RowOrder(int rows, Order order)
{
    std::vector<int> ids(size_t(rows), 0);
    std::iota(ids.begin(), ids.end(), 0);
    if (order == kReverse)
        std::reverse(ids.begin(), ids.end());
    else
        std::shuffle(ids.begin(), ids.end(), std::mt19937(uint32_t(rows)));
    return ids;
}

void Fill(CCheckboxSelectionListCtrlEx& list, const std::vector<int>& ids)
{
    list.clear();
    list.DeselectAll();
    for (int id : ids)
        list.InsertItemWithSubitem(list.GetItemCount(), Title(id).c_str(), false, id, -1);
    for (int row = 0; row < list.GetItemCount(); row += 3)
        list.SelectItem(row, true);
    list.SetItemPartial(1);
    list.SetCurrentRow(list.GetItemCount() / 2);
}

void BM_SortChecklist(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::vector<int> ids = RowOrder(rows, Order(state.range(1)));
    QWidget owner;
    owner.resize(600, 400);
    auto* list = new CCheckboxSelectionListCtrlEx(true, 3, &owner);
    list->setGeometry(0, 0, 600, 400);
    list->SetColumnLabel("Title", 1);
    list->SetColumnLabel("Kind", 2);
    owner.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*list, ids);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        list->SetSortColumn(1, true);
        QCoreApplication::processEvents();
    }
    // The sort must have sorted, and carried the selections with the rows.
    for (int row = 1; row < list->GetItemCount(); ++row) {
        if (list->GetItemData(row - 1) + 1 != list->GetItemData(row)) {
            state.SkipWithError("not sorted");
            return;
        }
    }
    int selected = 0;
    for (int row = 0; row < list->GetItemCount(); ++row)
        selected += list->IsItemSelected(row) ? 1 : 0;
    if (selected != (rows + 2) / 3 + 1)
        state.SkipWithError("selections lost");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_SortChecklist)
    ->Args({kSmall, kRandom})
    ->Args({kLarge, kRandom})
    ->Args({kSmall, kReverse})
    ->Args({kLarge, kReverse})
    ->Apply(qvbench::Repeated<3>)
    ->MinTime(0.3);

std::string Name(int rows, Order order)
{
    return "BM_SortChecklist/" + std::to_string(rows) + "/" + std::to_string(int(order));
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    int count = 0;
    std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
    return qvbench::RunWithSummary(count, args.data(), qvbench::Median, [](const qvbench::SummaryReporter& r) {
        for (const auto& [order, label] : {std::pair{kRandom, "random"}, std::pair{kReverse, "reverse"}}) {
            const auto small = r.Find(Name(kSmall, order));
            const auto large = r.Find(Name(kLarge, order));
            if (!small || !large) {
                std::printf("Check-box list sort, %s order: (not run)\n", label);
                continue;
            }
            std::printf("Check-box list sort, %s order, median of 3 (fastest-slowest): 1,000 rows %.2f ms (%s), "
                        "10,000 rows %.2f ms (%s), ratio %.1f (n log n: 13.3; target <= 20)\n",
                        label, *small, qvbench::Spread(Name(kSmall, order)).c_str(), *large,
                        qvbench::Spread(Name(kLarge, order)).c_str(), qvbench::Ratio(*large, *small));
        }
    });
}
