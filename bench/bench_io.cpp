// Record layer throughput: a 100,000-line table written as I8, 8F10.4 and 100,000 cards read
// as A8, A72 with their data read again as I8, 8F8.0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "io/channels.hpp"
#include "io/platform.hpp"

namespace {

// Times formatted writing and reading of text records through one channel number. Each iteration
// opens the file, handles LINES records and closes it again, so opening and closing are part of
// the figure. The formats are built once, before timing.
constexpr int LINES = 100000;
constexpr int CHANNEL = 40;

void BM_WriteTable(benchmark::State& state) {
    static const io::Format row("I8, 8F10.4");
    float v[8];
    for (auto _ : state) {
        io::open(CHANNEL, "bench_table.txt", io::Status::Unknown);
        for (int32_t i = 1; i <= LINES; ++i) {
            // The largest value, about 37086.42, takes all ten columns of F10.4.
            for (int k = 0; k < 8; ++k) v[k] = static_cast<float>(i) * 0.37f + static_cast<float>(k) * 12.3456f;
            io::write(CHANNEL, row, io::Items{i}.add(v, 8));
        }
        io::close(CHANNEL);
    }
    io::remove_file("bench_table.txt");
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

void BM_ReadCards(benchmark::State& state) {
    {
        // Binary mode keeps the explicit CR LF endings as written; the file is closed before the
        // timed reads open it.
        std::FILE* f = std::fopen("bench_cards.txt", "wb");
        for (int i = 1; i <= LINES; ++i)
            std::fprintf(f, "%-8s%8d%8.2f%8.1f%8.3f%8.0f%8.2f%8.1f%8.3f%8.2f\r\n", "BC", i, i * 0.5, -1.5 * i,
                         0.125 * (i % 100), 3.0 * i, 1.25, 2.5, 0.001 * i, 7.75);
        std::fclose(f);
    }
    static const io::Format card("A8, A72");
    static const io::Format data_fields("I8, 8F8.0");
    std::string id(8, ' '), data(72, ' ');
    int32_t n = 0;
    float v[8];
    double sum = 0;
    for (auto _ : state) {
        io::open(CHANNEL, "bench_cards.txt", io::Status::Old);
        for (int i = 0; i < LINES; ++i) {
            io::read(CHANNEL, card, io::Targets{io::text(id, 8), io::text(data, 72)});
            // Decodes the 72 characters in memory, not from the channel. A decimal point in the
            // text overrides the zero decimals of F8.0, so card 1 gives n = 1 and v[7] = 7.75.
            io::read_text(data, data_fields, io::Targets{&n}.add(v, 8));
            sum += v[7] + n;
        }
        io::close(CHANNEL);
    }
    benchmark::DoNotOptimize(sum);
    io::remove_file("bench_cards.txt");
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_ReadCards)->Unit(benchmark::kMillisecond);

}  // namespace
