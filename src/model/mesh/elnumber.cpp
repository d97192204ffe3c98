/*
 * Numbers the graph one connected component at a time and keeps the cheapest of several trial
 * numberings. number_vertices takes an unnumbered vertex of low degree, gets start candidates for
 * it from STARTND, finds distances with Levels, and then runs Numbering::number and
 * profile_measure for each weight pair. Trials go to a separate array and only a better one is
 * copied to newnum, where 0 marks a vertex still without a number.
 */
#include "model/mesh/elnumber.hpp"

#include <algorithm>
#include <numeric>

#include "model/mesh/startnd.hpp"

namespace model::reorder {

namespace {

// A vertex becomes PREACTIVE on joining the queue, ACTIVE when a neighbour is numbered while it is
// PREACTIVE, and POSTACTIVE when it is taken out for its own number, possibly without having been
// ACTIVE. The queue holds just the PREACTIVE and ACTIVE vertices.
enum Status : int32_t { INACTIVE, PREACTIVE, ACTIVE, POSTACTIVE };

}  // namespace

Numbering::Numbering(Workspace& ws, const Graph& g)
    : g_(g),
      prio_(ws.take(std::size_t(g.n) + 1)),
      status_(ws.take(std::size_t(g.n) + 1)),
      queue_(ws.take(std::size_t(g.n) + 1)),
      qprio_(ws.take(std::size_t(g.n) + 1)),
      at_(ws.take(std::size_t(g.n) + 1)) {}

void Numbering::number(int32_t s, const int32_t* comp, int32_t n, const int32_t* dist, WeightPair w, int32_t first,
                       int32_t* num) {
    const Graph& g = g_;
    int32_t* prio = prio_;
    int32_t* status = status_;
    int32_t* queue = queue_;
    // The queue's priorities also stand in queue order, so that the search for the largest
    // reads one contiguous array; at(v) is v's place in the queue.
    int32_t* qprio = qprio_;
    int32_t* at = at_;
    // Only the component's vertices are ever reached from s.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = comp[i];
        // Vertices near s and of low degree start with the higher priorities. With weights (2, 1),
        // a vertex 3 edges from s with 4 neighbours starts at -6 - 5 = -11; each later raise adds
        // W2 back.
        prio[v] = -w.W1 * dist[v] - w.W2 * (g.degree(v) + 1);
        status[v] = INACTIVE;
    }
    int32_t qn = 0;
    const auto join = [&](int32_t v) {
        status[v] = PREACTIVE;
        at[v] = qn;
        queue[qn] = v;
        qprio[qn++] = prio[v];
    };
    // qprio must follow prio for queued vertices, or the search would use an old value. For a
    // vertex not yet queued prio alone changes, and join copies it later.
    const auto raise = [&](int32_t v) {
        prio[v] += w.W2;
        if (status[v] == PREACTIVE || status[v] == ACTIVE) qprio[at[v]] = prio[v];
    };
    join(s);
    int32_t next = first;
    while (qn > 0) {
        // Largest priority, the first in the queue among equals; the last entry fills its place.
        // (The largest value first, then its first place: two loops the compiler vectorises.)
        int32_t largest = qprio[0];
        for (int32_t i = 1; i < qn; ++i) largest = std::max(largest, qprio[i]);
        int32_t top = 0;
        while (qprio[top] != largest) ++top;
        const int32_t x = queue[top];
        --qn;
        // If x is itself the last entry, these moves write it onto itself, which does no harm
        // because qn already excludes it.
        queue[top] = queue[qn];
        qprio[top] = qprio[qn];
        at[queue[top]] = top;
        if (status[x] == PREACTIVE) {
            for (const int32_t* y = g.begin(x); y != g.end(x); ++y) {
                raise(*y);
                if (status[*y] == INACTIVE) join(*y);
            }
        }
        num[x] = next++;
        // This has to come before the loop below, which raises x again as a neighbour of y: with a
        // queued status, raise would write through the stale at[x] into another vertex's priority.
        status[x] = POSTACTIVE;
        for (const int32_t* y = g.begin(x); y != g.end(x); ++y) {
            if (status[*y] != PREACTIVE) continue;
            raise(*y);
            status[*y] = ACTIVE;
            for (const int32_t* z = g.begin(*y); z != g.end(*y); ++z) {
                raise(*z);
                if (status[*z] == INACTIVE) join(*z);
            }
        }
    }
}

int64_t profile_measure(const Graph& g, const int32_t* comp, int32_t n, const int32_t* num) {
    int64_t sum = n;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = comp[i];
        // An isolated vertex has no neighbour to start lo and hi from and adds only its 1 from n.
        // For comparison, a path numbered 1, 2, 3 measures 3 + 0 + 2 + 0 = 5, as only the middle
        // vertex has two different neighbours.
        if (g.degree(v) == 0) continue;
        int32_t lo = num[*g.begin(v)], hi = lo;
        for (const int32_t* y = g.begin(v); y != g.end(v); ++y) {
            lo = std::min(lo, num[*y]);
            hi = std::max(hi, num[*y]);
        }
        sum += hi - lo;
    }
    return sum;
}

void number_vertices(const Graph& g, Workspace& ws, int32_t method, int32_t* newnum) {
    const int32_t n = g.n;
    Levels lv(ws, g);
    Numbering numbering(ws, g);
    int32_t* by_degree = ws.take(std::size_t(n) + 1);
    int32_t* comp = ws.take(std::size_t(n) + 1);
    int32_t* dist = ws.take(std::size_t(n) + 1);
    int32_t* trial = ws.take(std::size_t(n) + 1);
    std::iota(by_degree, by_degree + n, 1);
    sort_by_degree(g, ws, by_degree, n);
    std::fill(newnum, newnum + n + 1, 0);

    int32_t numbered = 0;
    int32_t next_start = 0;  // position in by_degree: vertices before it are numbered
    while (numbered < n) {
        while (newnum[by_degree[next_start]] != 0) ++next_start;
        int32_t cand[2];
        const int32_t ncand = STARTND(g, lv, ws, method, by_degree[next_start], cand);
        int64_t best = MEASURE_BOUND;
        bool have_best = false;
        int32_t size = 0;
        for (int32_t c = 0; c < ncand; ++c) {
            // Without limits the build cannot give up, so its result needs no test.
            lv.build(cand[c]);
            size = lv.size();
            for (int32_t l = 1; l <= lv.depth(); ++l) {
                for (int32_t i = lv.level_start(l); i < lv.level_start(l + 1); ++i) dist[lv.vertices()[i]] = l - 1;
            }
            // comp is filled from the first candidate alone, so all candidates must lie in the
            // same component.
            if (c == 0) std::copy(lv.vertices(), lv.vertices() + size, comp);
            for (const WeightPair& w : WEIGHT_PAIRS) {
                // Starting at numbered + 1 gives each component the range after the previous one,
                // which makes newnum a permutation over the whole graph.
                numbering.number(cand[c], comp, size, dist, w, numbered + 1, trial);
                const int64_t m = profile_measure(g, comp, size, trial);
                // have_best lets the first trial through whatever its measure, so every component
                // gets numbers even if the measure reaches MEASURE_BOUND.
                if (have_best && m >= best) continue;
                have_best = true;
                best = m;
                for (int32_t i = 0; i < size; ++i) newnum[comp[i]] = trial[comp[i]];
            }
        }
        numbered += size;
    }
}

}  // namespace model::reorder
