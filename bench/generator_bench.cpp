// Throughput of the random draw and of whole create requests.
//   build/bench/generator_bench --benchmark_repetitions=5
// Compare BM_CreateAll94Length12's items_per_second with bench/pwgen_rate.sh.
#include <benchmark/benchmark.h>

#include "core/Generator.h"
#include "support/PlainSwitches.h"

namespace {

using namespace glyphmint;
using test::PlainSwitches;

class SilentBox final : public MessageBoxService {
 public:
  int Show(const std::string&, int, const std::string&) override { return mb::kIdOk; }
};

class BenchHost final : public CreateHost {
 public:
  explicit BenchHost(std::string length) : length_(std::move(length)) {}
  std::string LengthText() const override { return length_; }
  void SetLengthText(const std::string& text) override { length_ = text; }
  void SetResultText(const std::string& text) override { result_ = text; }
  void SetPasswordUnsaved(bool) override {}
  void LoadSettings() override {}
  MessageBoxService& Messages() override { return box_; }
  const std::string& Result() const { return result_; }

 private:
  std::string length_;
  std::string result_;
  SilentBox box_;
};

void BM_RandomCharCodeDefaultSelection(benchmark::State& state) {
  PlainSwitches s;
  SystemRandom random;
  clsChars chars(s.Set(), random);
  chars.SetDefaultChars();
  for (auto _ : state) benchmark::DoNotOptimize(chars.RandomCharCode());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomCharCodeDefaultSelection);

// Whole create requests of the given length on the selection that select() makes.
template <typename Select>
void RunCreateRequests(benchmark::State& state, const char* length, Select select) {
  PlainSwitches s;
  SystemRandom random;
  clsChars chars(s.Set(), random);
  select(s);
  BenchHost host(length);
  for (auto _ : state) {
    cmdCreate_Click(host, chars);
    benchmark::DoNotOptimize(host.Result().data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CreateAll94Length12(benchmark::State& state) {
  RunCreateRequests(state, "12", [](PlainSwitches& s) {
    s.U().SetValue(kChecked);
    s.L().SetValue(kChecked);
    s.N().SetValue(kChecked);
    s.M().SetValue(kChecked);
  });
}
BENCHMARK(BM_CreateAll94Length12);

// The slowest case for coverage: one mark among 63 characters must turn up in 5 draws.
void BM_CreateLength5OneMark(benchmark::State& state) {
  RunCreateRequests(state, "5", [](PlainSwitches& s) {
    s.U().SetValue(kChecked);
    s.L().SetValue(kChecked);
    s.N().SetValue(kChecked);
    s.MD(0).SetValue(kChecked);
  });
}
BENCHMARK(BM_CreateLength5OneMark);

}  // namespace

BENCHMARK_MAIN();
