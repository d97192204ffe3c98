#include "model/control/prtres.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "model/common/arrays.hpp"
#include "model/common/blk1.hpp"
#include "model/common/blkchr.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blklod.hpp"
#include "model/common/blknod.hpp"
#include "model/common/blksp.hpp"
#include "model/common/blktim.hpp"
#include "model/common/param.hpp"
#include "model/common/selected_series.hpp"
#include "model/common/threads.hpp"
#include "model/common/unblocked.hpp"
#include "model/input/listing_heading.hpp"

namespace model {

namespace {

using std::string_view;

// The constituents that are solved (IPASSK not 0), in ascending order.
struct Solved {
    int32_t m = 0;
    std::array<int32_t, MQL> k{};
};

int32_t constituent_count() { return std::clamp<int32_t>(BLK1.NQAL, 0, int32_t(MQL)); }

Solved solved_constituents() {
    Solved s;
    for (int32_t k = 1; k <= constituent_count(); ++k)
        if (BLKCON.IPASSK(k) != 0) s.k[std::size_t(s.m++)] = k;
    return s;
}

void sum_masses() {
    const int32_t ne = std::clamp<int32_t>(BLK1.NE, 0, int32_t(MEL));
    for (int32_t k = 1; k <= constituent_count(); ++k) {
        const double* m = &BLKLOD.EMASS(1, k);
        double sum = 0.0;
        for (int32_t e = 0; e < ne; ++e) sum += m[e];
        BLKLOD.EMTOT(k) = sum;
    }
}

// Rows of the node tables: each surface node followed by the nodes below it.
std::vector<int32_t> print_order() {
    std::vector<int32_t> rows;
    const int32_t npsurf = std::clamp<int32_t>(BLK1.NPSURF, 0, int32_t(MNP));
    rows.reserve(std::size_t(std::max<int32_t>(BLK1.NP, npsurf)));
    for (int32_t n = 1; n <= npsurf; ++n) {
        rows.push_back(n);
        const int32_t below = BLKNOD.NBELOW(n);
        for (int32_t j = below + 1; j <= below + BLKNOD.NDEP(n) - 1; ++j)
            if (j >= 1 && j <= int32_t(MNP)) rows.push_back(j);
    }
    return rows;
}

// Labels (CNAME, or CUNIT when units) of solved constituents first..last-1 (0-based).
io::Items labels(const Solved& s, int32_t first, int32_t last, bool units) {
    io::Items items;
    for (int32_t i = first; i < last; ++i) {
        const int32_t k = s.k[std::size_t(i)];
        items << string_view(units ? BLKCHR.CUNIT(k) : BLKCHR.CNAME(k));
    }
    return items;
}

void mass_group(const Solved& s, int32_t first, int32_t last, const io::Format& names) {
    static const io::Format units("8A10");
    static const io::Format masses("1P, 8E10.3");
    io::write(BLK1.LOUT, names, labels(s, first, last, false));
    io::write(BLK1.LOUT, units, labels(s, first, last, true));
    io::Items m;
    for (int32_t i = first; i < last; ++i) m << BLKLOD.EMTOT(s.k[std::size_t(i)]);
    io::write(BLK1.LOUT, masses, m);
}

void mass_table(const Solved& s) {
    static const io::Format head("/, 10X, 'TOTAL MASS BY CONSTITUENT', /");
    static const io::Format first_names("8A10");
    static const io::Format later_names("/, 8A10");
    io::write(BLK1.LOUT, head);
    mass_group(s, 0, std::min<int32_t>(s.m, 8), first_names);
    if (s.m > 8) mass_group(s, 8, s.m, later_names);
}

void results_heading(float T) {
    static const io::Format when("/, 5X, '...RESULTS AT YEAR', I5, '  DAY', F7.0, '  HOUR', F9.2");
    static const io::Format initial("/, 45X, 'INITIAL CONDITIONS', /");
    write_listing_banner(BLK1.LOUT);
    write_listing_title(BLK1.LOUT);
    io::write(BLK1.LOUT, when, {BLKTIM.IYR, BLKTIM.DAYOFY, T});
    if (BLKTIM.IVREC < 1) io::write(BLK1.LOUT, initial);
}

// Rows of a table are formatted a piece at a time on the solver's worker threads (each piece by
// one write's description with exactly one row's codes, which starts a new line for each row as
// it starts again), and each piece is written, in order, as soon as it is ready; on one thread
// each piece is written as it is made.
constexpr int32_t ROWS_PER_PIECE = 1024;

// The row description "I5, 2F8.2, F8.2, 15F8.3" cut to the codes of `items` items (the codes
// after a row's last item write nothing), for items = 1..20.
const io::Format& row_codes(int32_t items) {
    using Formats = std::array<std::unique_ptr<const io::Format>, 21>;
    static const Formats formats = [] {
        Formats f;
        for (int32_t n = 0; n <= 20; ++n) {
            std::string d = "I5";
            if (n >= 2) d += ", " + std::to_string(std::min(n - 1, 2)) + "F8.2";
            if (n >= 4) d += ", F8.2";
            if (n >= 5) d += ", " + std::to_string(n - 4) + "F8.3";
            f[std::size_t(n)] = std::make_unique<const io::Format>(d);
        }
        return f;
    }();
    return *formats[std::size_t(items)];
}

// Writes one line per row; row(items, n) adds the items of node n (reading only).
template <class Row>
void write_rows(int32_t lout, const std::vector<int32_t>& rows, int32_t per_row, const Row& row) {
    const io::Format& f = row_codes(per_row);
    const io::Chunks chunks(0, int32_t(rows.size()), ROWS_PER_PIECE);
    const std::size_t pieces = std::size_t(chunks.count());
    const auto piece_items = [&](std::size_t p) {
        const int32_t first = chunks.first(int32_t(p));
        const int32_t end = chunks.end(int32_t(p));
        io::Items items;
        items.reserve(std::size_t(end - first) * std::size_t(per_row));
        for (int32_t r = first; r < end; ++r) row(items, rows[std::size_t(r)]);
        return items;
    };
    io::WorkerPool& pool = worker_pool();
    if (pool.workers() == 0) {
        for (std::size_t p = 0; p < pieces; ++p) io::write(lout, f, piece_items(p));
        return;
    }
    std::vector<io::TextLines>& piece_text = LISTING_WORK.piece_text;
    if (piece_text.size() < pieces) piece_text.resize(pieces);
    // A write that fails leaves through the batch's end, which waits for the pieces running; a
    // piece that stops ends the table after the pieces before it, as on one thread.
    io::WorkerPool::Batch batch = pool.start(int32_t(pieces), [&](int32_t p) {
        io::TextLines& text = piece_text[std::size_t(p)];
        text.clear();
        io::append_lines(f, piece_items(std::size_t(p)), text);
    });
    for (std::size_t p = 0; p < pieces && batch.wait_for(int32_t(p)); ++p) io::write_lines(lout, piece_text[p]);
    batch.wait();
}

// The velocity, depth and concentration table, with a second part for constituents past the
// fifth.
void node_table(const Solved& s, const std::vector<int32_t>& rows) {
    static const io::Format names("//, ' NODE   X-VEL   Y-VEL   Z-VEL   DEPTH', 1X, 5A8");
    static const io::Format units("'        (M/S)   (M/S)   (M/S)     (M)', 1X, 5A8");
    static const io::Format sand_row("I5, 2F8.2, F8.2, F8.3, F8.2, 1P, E12.4, 0P, F8.2");
    static const io::Format more_names("//, ' NODE', 1X, 10A8");
    static const io::Format more_units("6X, 10A8");
    const int32_t lout = BLK1.LOUT;
    const int32_t top = std::min<int32_t>(s.m, 5);
    io::write(lout, names, labels(s, 0, top, false));
    io::write(lout, units, labels(s, 0, top, true));
    const bool sand = s.m == 1 && BLKCON.ISAND > 0;
    if (sand) {
        for (int32_t n : rows) {
            // The sand values of the row's own node.
            io::write(lout, sand_row,
                      io::Items{n, BLKNOD.VEL(1, n), BLKNOD.VEL(2, n), BLKNOD.VEL(3, n), BLKNOD.DEP(n),
                                BLKNOD.CONC(s.k[0], n), BLKNOD.ISNDR1(n), BLKNOD.ISNDR2(n)});
        }
    } else {
        write_rows(lout, rows, 5 + top, [&](io::Items& items, int32_t n) {
            items << n << BLKNOD.VEL(1, n) << BLKNOD.VEL(2, n) << BLKNOD.VEL(3, n) << BLKNOD.DEP(n);
            for (int32_t i = 0; i < top; ++i) items << BLKNOD.CONC(s.k[std::size_t(i)], n);
        });
    }
    if (s.m <= 5) return;
    io::write(lout, more_names, labels(s, 5, s.m, false));
    io::write(lout, more_units, labels(s, 5, s.m, true));
    write_rows(lout, rows, 1 + s.m - 5, [&](io::Items& items, int32_t n) {
        items << n;
        for (int32_t i = 5; i < s.m; ++i) items << BLKNOD.CONC(s.k[std::size_t(i)], n);
    });
}

// Per constituent, node and concentration pairs: blocks of 100 rows, 20 lines of five
// columns each (line i holds rows i, i + 20, ..., i + 80 of its block).
void compact_table(const Solved& s, const std::vector<int32_t>& rows) {
    static const io::Format head("/, 15X, '...CONCENTRATIONS FOR ', A8");
    static const io::Format line("5(I6, F9.3)");
    const int32_t lout = BLK1.LOUT;
    const std::size_t nrows = rows.size();
    for (int32_t i = 0; i < s.m; ++i) {
        const int32_t k = s.k[std::size_t(i)];
        io::write(lout, head, {string_view(BLKCHR.CNAME(k))});
        for (std::size_t block = 0; block < nrows; block += 100) {
            io::write_line(lout, " ");
            for (std::size_t r = block; r < std::min(block + 20, nrows); ++r) {
                io::Items items;
                for (std::size_t c = r; c < std::min(block + 100, nrows); c += 20)
                    items << rows[c] << BLKNOD.CONC(k, rows[c]);
                io::write(lout, line, items);
            }
        }
    }
}

int32_t selected_count() { return std::clamp<int32_t>(BLKSP.SPNODE(0), 0, int32_t(MSPN)); }

// Times the series can hold with nsel entries per time.
int32_t series_capacity(int32_t nsel) { return std::min(PRTRES_MAX_TIMES, PRTRES_MAX_VALUES / nsel); }

void store_selected(float T) {
    SelectedSeries& series = SELECTED_SERIES;
    const int32_t nsel = selected_count();
    if (series.times >= series_capacity(nsel)) {
        if (!series.full_noted) {
            static const io::Format note(
                "' WARNING -- SELECTED-NODE SERIES FULL AFTER', I6, ' TIMES: LATER TIMES ARE NOT KEPT'");
            io::write(BLK1.LOUT, note, {series.times});
            series.full_noted = true;
        }
        return;
    }
    const int32_t t = series.times++;
    const std::size_t ts = std::size_t(t);
    const int32_t first = BLKSP.SPNODE(1);
    series.day[ts] = BLKTIM.DAYOFY;
    series.hour[ts] = T;
    series.u[ts] = BLKNOD.VEL(1, first);
    series.v[ts] = BLKNOD.VEL(2, first);
    series.w[ts] = BLKNOD.VEL(3, first);
    series.depth[ts] = BLKNOD.DEP(first);
    for (int32_t k = 1; k <= constituent_count(); ++k) series.mass(k, t + 1) = float(BLKLOD.EMTOT(k));
    for (int32_t i = 1; i <= nsel; ++i)
        series.conc[ts * std::size_t(nsel) + std::size_t(i - 1)] = BLKNOD.CONC(BLKSP.SPGRP(i), BLKSP.SPNODE(i));
}

bool selected_time_due() {
    const int32_t icyc = BLK1.ICYC;
    const int32_t f = BLK1.ISSPF != 0 ? BLK1.ISSPF : 1;
    return selected_count() > 0 && icyc >= BLK1.ISSPS && ((icyc - BLK1.ISSPS) % f == 0 || icyc >= BLK1.NCYC);
}

void page_heading(int32_t ch) {
    write_listing_banner(ch);
    write_listing_title(ch);
}

// The series of the entries i (1-based) that follow constituent k, ten nodes to a table.
void concentration_summary(int32_t ch, int32_t k, const std::vector<int32_t>& entries) {
    const SelectedSeries& series = SELECTED_SERIES;
    static const io::Format head("'  CONCENTRATION SUMMARIES FOR CONSTITUENT', A8");
    static const io::Format nodes("//, 8X, ' TIME      NODE', 10I10");
    static const io::Format line("F8.0, F10.2, 5X, 10F10.3");
    const std::size_t nsel = std::size_t(selected_count());
    io::write(ch, head, {string_view(BLKCHR.CNAME(k))});
    for (std::size_t g = 0; g < entries.size(); g += 10) {
        const std::size_t end = std::min(g + 10, entries.size());
        io::Items numbers;
        for (std::size_t j = g; j < end; ++j) numbers << BLKSP.SPNODE(entries[j]);
        io::write(ch, nodes, numbers);
        for (std::size_t t = 0; t < std::size_t(series.times); ++t) {
            io::Items items{series.day[t], series.hour[t]};
            for (std::size_t j = g; j < end; ++j) items << series.conc[t * nsel + std::size_t(entries[j] - 1)];
            io::write(ch, line, items);
        }
    }
}

void write_summaries() {
    const SelectedSeries& series = SELECTED_SERIES;
    static const io::Format velocity_head(
        "'  VELOCITY SUMMARIES FOR NODE', I8, ///, 5X, '      TIME     X-VEL     Y-VEL     Z-VEL     DEPTH'");
    static const io::Format velocity_line("F5.0, F10.2, 4F10.4");
    static const io::Format mass_line("F5.0, F10.2, 1P, 15E10.3");
    const int32_t ch = BLKSP.ISPU;
    const int32_t nqal = constituent_count();
    page_heading(ch);
    for (int32_t k = 1; k <= nqal; ++k) {
        std::vector<int32_t> entries;
        for (int32_t i = 1; i <= selected_count(); ++i)
            if (BLKSP.SPGRP(i) == k) entries.push_back(i);
        if (!entries.empty()) concentration_summary(ch, k, entries);
    }
    page_heading(ch);
    io::write(ch, velocity_head, {BLKSP.SPNODE(1)});
    for (std::size_t t = 0; t < std::size_t(series.times); ++t)
        io::write(ch, velocity_line,
                  {series.day[t], series.hour[t], series.u[t], series.v[t], series.w[t], series.depth[t]});
    page_heading(ch);
    for (int32_t t = 1; t <= series.times; ++t) {
        io::Items items{series.day[std::size_t(t - 1)], series.hour[std::size_t(t - 1)]};
        for (int32_t k = 1; k <= nqal; ++k) items << series.mass(k, t);
        io::write(ch, mass_line, items);
    }
}

}  // namespace

void PRTRES(float& T) {
    sum_masses();
    if (BLK1.IMASS > 0) {
        static const io::Format mass_file("2F8.3, 16E10.4");
        io::write(BLK1.IMASS, mass_file,
                  io::Items{BLKTIM.DAYOFY, T}.add(BLKLOD.EMTOT.data(), std::size_t(constituent_count())));
    }

    const int32_t nprtf = BLK1.NPRTF != 0 ? BLK1.NPRTF : 1;
    if (BLK1.ICYC % nprtf == 0 || T == 0.0f) {
        const Solved s = solved_constituents();
        mass_table(s);
        const std::vector<int32_t> rows = print_order();
        results_heading(T);
        if (BLK1.IPRT < 2) node_table(s, rows);
        else compact_table(s, rows);
    }

    if (BLKSP.ISPU == 0) BLKSP.ISPU = BLK1.LOUT;
    if (selected_time_due()) store_selected(T);
    // The summaries' headings are written at the last step whether or not nodes are selected
    // (only the series needs them); a run without steps has no last step and writes none.
    if (BLK1.NCYC >= 1 && BLK1.ICYC == BLK1.NCYC) write_summaries();
}

}  // namespace model
