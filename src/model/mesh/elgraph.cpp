/*
 * Turns the element table into an adjacency graph of the positive equation numbers and explores
 * that graph by breadth-first levels, with the arrays cut from one two-ended work space.
 * build_graph leaves its lists at the low end and gives its scratch at the high end back, so later
 * arrays can follow. Graph holds bare pointers into the Workspace, and Levels holds such pointers
 * and a reference to the Graph, so both must be outlived by what they point to.
 */
#include "model/mesh/elgraph.hpp"

#include <algorithm>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/stop.hpp"
#include "model/common/blknod.hpp"

namespace model::reorder {

// Pages of the storage are only touched as the reordering uses them.
Workspace::Workspace() : own_(new int32_t[std::size_t(NBS)]), base_(own_.get()), high_(std::size_t(NBS)) {}

// own_ stays null here: the caller keeps ownership of the words and must keep them alive.
Workspace::Workspace(int32_t* base, std::size_t words) : base_(base), high_(words) {}

int32_t* Workspace::take(std::size_t n) {
    if (n > free_words()) incore_stop();
    int32_t* p = base_ + low_;
    low_ += n;
    return p;
}

int32_t* Workspace::take_top(std::size_t n) {
    if (n > free_words()) incore_stop();
    high_ -= n;
    return base_ + high_;
}

void incore_stop() {
    static const io::Format line("1X, ' ** INCORE STORAGE NOT ENOUGH IN NUMBERING', ' OPTIMISING PROGRAM **', /");
    io::write(io::CONSOLE_OUT, line);
    io::stop_plain_error();
}

int element_vertices(int32_t e, int32_t* v) {
    int n = 0;
    if (BLKNOD.IMAT(e) <= 0) return n;
    // The clamp keeps n within MEU, the size callers give v.
    const int32_t ncorn = std::min<int32_t>(BLKNOD.NCORN(e), int32_t(MEU));
    for (int j = 1; j <= ncorn; ++j) {
        const int32_t node = BLKNOD.NOP(e, j);
        if (node <= 0) continue;
        const int32_t q = BLKNOD.NBC(node);
        if (q > 0) v[n++] = q;
    }
    return n;
}

Graph build_graph(Workspace& ws, int32_t nszf, int32_t ne) {
    // The elements of each vertex (ascending, each once) on the high end of the work space,
    // the adjacency on the low end; every list is written once, without repeats.
    int32_t* xadj = ws.take(std::size_t(nszf) + 2);
    const std::size_t top = ws.top();
    int32_t* first = ws.take_top(std::size_t(nszf) + 2);
    std::fill(first, first + nszf + 2, 0);
    int32_t v[MEU];
    int64_t total = 0;
    // Counts go one place up, at first[q + 1], so that the running sum below turns first[q] into
    // the start of q's list. Three vertices met 2, 0 and 1 times get the starts 0, 2, 2, and
    // first[4] = 3 is the total.
    for (int32_t e = 1; e <= ne; ++e) {
        const int n = element_vertices(e, v);
        for (int i = 0; i < n; ++i) ++first[v[i] + 1];
        total += n;
    }
    for (int32_t q = 1; q <= nszf + 1; ++q) first[q] += first[q - 1];
    int32_t* incident = ws.take_top(std::size_t(total));
    int32_t* last = ws.take_top(std::size_t(nszf) + 1);
    std::copy(first, first + nszf + 1, last);
    for (int32_t e = 1; e <= ne; ++e) {
        const int n = element_vertices(e, v);
        for (int i = 0; i < n; ++i) {
            // A vertex repeated in one element's list takes the element once.
            const int32_t q = v[i];
            // Elements come in ascending order, so a repeat of e can only be the entry written
            // last for q. Since total counted repeats too, a skipped one leaves a gap, and the
            // list ends at last[q], not at first[q + 1].
            if (last[q] > first[q] && incident[last[q] - 1] == e) continue;
            incident[last[q]++] = e;
        }
    }
    int32_t* mark = ws.take_top(std::size_t(nszf) + 1);  // the vertex whose list took it last
    std::fill(mark, mark + nszf + 1, 0);

    // Taking no words only fixes where adj starts. The single words taken below follow on without
    // gaps because nothing else is taken from the low end during the loop.
    int32_t* adj = ws.take(0);
    int32_t used = 0;
    for (int32_t q = 1; q <= nszf; ++q) {
        xadj[q] = used;
        // Marking q with itself keeps it out of its own list. Each pass has a different q, so mark
        // needs no clearing between passes.
        mark[q] = q;
        for (int32_t k = first[q]; k < last[q]; ++k) {
            const int n = element_vertices(incident[k], v);
            for (int i = 0; i < n; ++i) {
                if (mark[v[i]] == q) continue;
                mark[v[i]] = q;
                ws.take(1);
                adj[used++] = v[i];
            }
        }
    }
    xadj[nszf + 1] = used;
    ws.release_top(top);
    return Graph{nszf, xadj, adj};
}

Levels::Levels(Workspace& ws, const Graph& g)
    : g_(g),
      order_(ws.take(std::size_t(g.n) + 1)),
      start_(ws.take(std::size_t(g.n) + 2)),
      seen_(ws.take(std::size_t(g.n) + 1)) {
    std::fill(seen_, seen_ + g.n + 1, 0);
}

bool Levels::build(int32_t root, int32_t max_width, int64_t sum_limit) {
    // A new stamp makes the marks of earlier builds stale, which spares clearing seen_ for every
    // root.
    ++stamp_;
    order_[0] = root;
    seen_[root] = stamp_;
    depth_ = 0;
    width_ = 0;
    sumsq_ = 0;
    int32_t lo = 0, hi = 1;
    while (lo < hi) {
        const int32_t w = hi - lo;
        // After giving up, count_ still holds its earlier value and start_ has no closing entry,
        // so the structure may be used only when the result is true.
        if (w > max_width) return false;
        start_[++depth_] = lo;
        width_ = std::max(width_, w);
        sumsq_ += int64_t(w) * w;
        if (sumsq_ >= sum_limit) return false;
        int32_t next = hi;
        for (int32_t i = lo; i < hi; ++i) {
            for (const int32_t* y = g_.begin(order_[i]); y != g_.end(order_[i]); ++y) {
                if (seen_[*y] == stamp_) continue;
                seen_[*y] = stamp_;
                order_[next++] = *y;
            }
        }
        lo = hi;
        hi = next;
    }
    // The closing entry ends the last level. A path followed from one end has n levels, so the
    // index can reach n + 1, the last of the n + 2 words of start_.
    start_[depth_ + 1] = hi;
    count_ = hi;
    return true;
}

void sort_by_degree(const Graph& g, Workspace& ws, int32_t* list, int32_t n) {
    if (n < 2) return;
    int32_t maxdeg = 0;
    for (int32_t i = 0; i < n; ++i) maxdeg = std::max(maxdeg, g.degree(list[i]));
    const std::size_t top = ws.top();
    int32_t* count = ws.take_top(std::size_t(maxdeg) + 2);
    int32_t* sorted = ws.take_top(std::size_t(n));
    std::fill(count, count + maxdeg + 2, 0);
    // The same shifted count as in build_graph: degrees 2, 0, 2 give start 0 for degree 0 and
    // start 1 for degree 2. Placing the vertices in list order keeps equal degrees in their input
    // order.
    for (int32_t i = 0; i < n; ++i) ++count[g.degree(list[i]) + 1];
    for (int32_t d = 1; d <= maxdeg + 1; ++d) count[d] += count[d - 1];
    for (int32_t i = 0; i < n; ++i) sorted[count[g.degree(list[i])]++] = list[i];
    std::copy(sorted, sorted + n, list);
    ws.release_top(top);
}

}  // namespace model::reorder
