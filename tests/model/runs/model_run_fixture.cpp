/*
 * Builds the input files of whole-model test runs, runs the model on them and reads its results
 * back as records. Meshes, constituent settings and control decks start as plain structures and
 * become grid text or fixed-column cards. The parts meet through file names: control_lines names
 * wq.zqk, grid.bin and w0.brs, which write_files, write_grid and results then use in the scratch
 * directory. The grid and both text files have to exist before run; run_ok writes the text files
 * but not the grid.
 */
#include "model/runs/model_run_fixture.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "io/channels.hpp"
#include "model/control/wqmain.hpp"

namespace modelrun {

namespace {

// Five-column fields of the head lines of the constituent file.
template <class T>
std::string head_line(const std::string& key, const std::vector<T>& values, const char* fmt) {
    // The key is padded or cut to five columns. "%5d" sets only a minimum width, so a value such
    // as 100000 takes six columns and shifts those after it.
    std::string s = key;
    s.resize(5, ' ');
    char buf[16];
    for (T v : values) {
        std::snprintf(buf, sizeof buf, fmt, v);
        s += buf;
    }
    return s;
}

// Value cards of one id: node field `node`, then eight values per card; more values go on
// continuation cards of the same id.
void value_cards(std::vector<std::string>& out, const std::string& id, int32_t node, const std::vector<double>& v) {
    // The test on first == 0 gives an empty v one card holding just the node field. Ten values
    // make two cards, of eight and two, both repeating the node.
    for (std::size_t first = 0; first == 0 || first < v.size(); first += 8) {
        std::vector<std::string> fields = {std::to_string(node)};
        for (std::size_t k = first; k < first + 8 && k < v.size(); ++k) fields.push_back(field(v[k]));
        out.push_back(card(id, fields));
    }
}

}  // namespace

// Nodes are numbered from 1 in the order they are pushed, so full and half hold the numbers
// elements refer to. With nx = 2 and ny = 1 the bottom row is 1..5, the mid-side row 6..8 and the
// top row 9..13.
Mesh quad_basin(int nx, int ny, double dx, double dy, int32_t imat, float ao) {
    Mesh m;
    // Rows of corner and mid-side nodes (2 nx + 1 nodes) alternate with rows of mid-side nodes
    // on the vertical sides (nx + 1 nodes).
    std::vector<std::vector<int32_t>> full(static_cast<std::size_t>(ny + 1));
    std::vector<std::vector<int32_t>> half(static_cast<std::size_t>(ny));
    for (int r = 0; r <= ny; ++r) {
        for (int i = 0; i <= 2 * nx; ++i) {
            m.nodes.push_back({i * dx / 2.0, r * dy, ao});
            full[std::size_t(r)].push_back(int32_t(m.nodes.size()));
        }
        // The top row has no vertical sides above it, and half has only ny rows.
        if (r == ny) break;
        for (int i = 0; i <= nx; ++i) {
            m.nodes.push_back({i * dx, (r + 0.5) * dy, ao});
            half[std::size_t(r)].push_back(int32_t(m.nodes.size()));
        }
    }
    for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
            const auto& lo = full[std::size_t(r)];
            const auto& hi = full[std::size_t(r + 1)];
            const auto& mid = half[std::size_t(r)];
            const std::size_t c = std::size_t(2 * i);
            Element el;
            // Corners and mid-side nodes alternate around the element from its lower-left corner,
            // counter-clockwise for positive dx and dy: the first element of the 2 by 1 basin is 1
            // 2 3 7 11 10 9 6.
            el.nop = {lo[c],     lo[c + 1], lo[c + 2], mid[std::size_t(i + 1)],
                      hi[c + 2], hi[c + 1], hi[c],     mid[std::size_t(i)]};
            el.imat = imat;
            m.elements.push_back(el);
        }
    return m;
}

// Needs n of at least 1, as the width is interpolated over 2 n half-steps. With n = 2 and widths
// 10 to 20 the nodes get 10, 12.5, 15, 17.5 and 20. Neighbouring elements share an end node, and
// the five unused node slots stay 0.
Mesh channel_line(int n, double dx, float width0, float width1, int32_t imat, float ao) {
    Mesh m;
    for (int i = 0; i <= 2 * n; ++i) {
        Node node;
        node.x = i * dx / 2.0;
        node.AO = ao;
        node.width = width0 + (width1 - width0) * float(i) / float(2 * n);
        m.nodes.push_back(node);
    }
    for (int e = 0; e < n; ++e) {
        Element el;
        el.nop = {2 * e + 1, 2 * e + 2, 2 * e + 3, 0, 0, 0, 0, 0};
        el.imat = imat;
        m.elements.push_back(el);
    }
    return m;
}

std::string field(double v) {
    for (int digits = 7; digits >= 1; --digits) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        std::string s = buf;
        // Exponent without its plus sign and leading zeros; a decimal point in the mantissa.
        const std::size_t e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string expo;
        if (e != std::string::npos) {
            const std::string x = s.substr(e + 1);
            const bool neg = x[0] == '-';
            std::size_t d = x.find_first_not_of("+-0");
            expo = std::string("e") + (neg ? "-" : "") + (d == std::string::npos ? "0" : x.substr(d));
        }
        if (mant.find('.') == std::string::npos) mant += ".";
        // A leading zero before the point only takes a column.
        if (mant.rfind("0.", 0) == 0 && mant.size() > 2) mant.erase(0, 1);
        if (mant.rfind("-0.", 0) == 0 && mant.size() > 3) mant.erase(1, 1);
        s = mant + expo;
        if (s.size() <= 8) return s;
    }
    return "0.";
}

std::vector<std::string> constituent_lines(const ConstituentFile& f) {
    std::vector<std::string> l = {"Constituents of a test run", "CONSTITUENT LIST", "    5   10   15   20"};
    l.push_back(head_line("Type", f.types, "%5d"));
    l.push_back(head_line("Pass", f.pass, "%5d"));
    if (!f.bedm.empty()) l.push_back(head_line("Bedm", f.bedm, "%5d"));
    const std::string tol = field(f.conv);
    std::string c = "Conv ";
    // Each constituent gets the same tolerance, right-aligned in five columns. Longer text is cut,
    // so .00125 is written as .0012.
    for (std::size_t k = 0; k < f.types.size(); ++k)
        c += std::string(5 - std::min<std::size_t>(tol.size(), 5), ' ') + tol.substr(0, 5);
    l.push_back(c);
    l.push_back("GLOBAL MODEL PARAMETERS");
    l.push_back("       8      16      24      32      40      48      56      64      72      80");
    l.push_back(card("SYSTEM", {"000.", field(f.latitude), "-122.", "-120.", "0", "2004", "1"}));
    l.insert(l.end(), f.global.begin(), f.global.end());
    l.push_back("ENDGLOBA");
    l.push_back(card("ELEMTYPE", {"0"}));
    l.insert(l.end(), f.element.begin(), f.element.end());
    l.push_back("ENDELEM");
    l.push_back("ENDDATA");
    l.insert(l.end(), f.met.begin(), f.met.end());
    return l;
}

ConstituentFile conservative_tracer() {
    ConstituentFile f;
    f.types = {1};
    f.pass = {1};
    f.global = {card("ARBCON1A", {"con1", "0"}), card("ARBCON1B", {"1.", "1."})};
    f.element = {card("ARBCON1", {"0.", "0."})};
    return f;
}

std::vector<std::string> control_lines(const ControlDeck& d) {
    std::vector<std::string> l = {"ZQKFIL  wq.zqk", "OUTFIL  wq.out", "INBNGEO grid.bin", "OUTBNRESw0.brs"};
    l.insert(l.end(), d.files.begin(), d.files.end());
    l.push_back("ENDFIL");
    l.push_back(card("TI") + "Test run");
    l.push_back(card("C0", {std::to_string(d.year), std::to_string(d.day) + ".", field(d.hour)}));
    l.push_back(card("C1", {std::to_string(d.nqal), "0", "-1", "0", "0", "0", "2", "0", "1"}));
    l.push_back(card("C2", {"0.", "1.", "1.", "1.", "1.", "1.", "1."}));
    // The step count comes from the same list as the DT blocks below, so the two agree.
    l.push_back(card("C3", {std::to_string(d.nitn), "0", std::to_string(d.steps.size()), "1", "0", "0", "1"}));
    l.push_back(card("C4", {"0.", "0.", "0.", "0.", "0."}));
    l.push_back("SVWQONLY");
    if (d.save_bed) l.push_back("SVWQBED");
    for (int32_t m : d.materials) l.push_back(card("DF", {std::to_string(m), "200.", ".05", ".1", "1.", "1."}));
    l.push_back("ENDGEO");
    // The node field is -1 when IT cards follow and 0 otherwise.
    value_cards(l, "IC", d.it.empty() ? 0 : -1, d.ic);
    // The optional groups are tested for emptiness here because value_cards would write a card
    // even without values.
    if (!d.it.empty()) value_cards(l, "IT", 0, d.it);
    if (!d.is.empty()) value_cards(l, "IS", 0, d.is);
    if (!d.icb.empty()) value_cards(l, "ICB", 0, d.icb);
    l.insert(l.end(), d.bed.begin(), d.bed.end());
    l.push_back(card("IV", {"0", "0.", "0.", "0.", field(d.depth)}));
    l.push_back("ENDINIT");
    for (double h : d.steps) {
        l.push_back(card("DT", {field(h)}));
        l.push_back("ENDSTEP");
    }
    l.push_back("ENDDATA");
    return l;
}

void ModelRunTest::write_grid(const Mesh& mesh) {
    std::ostringstream s;
    // Seventeen significant digits let a double survive the trip through text unchanged.
    s.precision(17);
    s << "layout long\nnodes " << mesh.nodes.size() << "\n";
    for (const Node& n : mesh.nodes)
        s << n.x << " " << n.y << " " << n.alfa << " " << n.AO << " " << n.width << " " << n.ss1 << " " << n.ss2 << " "
          << n.wids << "\n";
    s << "elements " << mesh.elements.size() << "\n";
    for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
        for (int32_t n : mesh.elements[e].nop) s << n << " ";
        s << mesh.elements[e].imat << " 0 " << e + 1 << "\n";
    }
    testsupport::write_file(dir.path() / "grid.txt", s.str());
    // A mesh may be damaged on purpose (the model's own checks are under test): the tool writes
    // every element whatever its area.
    const auto r = testsupport::run_program(std::string(VORDELMAX_TOOLS_DIR) + "/geomwrite",
                                            {"--any-area", "grid.txt", "grid.bin"}, dir.path());
    // A failed ASSERT leaves only this function; the calling test carries on unless it checks for
    // a fatal failure.
    ASSERT_EQ(r.status, 0) << r.err;
}

void ModelRunTest::write_files(const std::vector<std::string>& constituents, const std::vector<std::string>& control) {
    testsupport::write_file(dir.path() / "wq.zqk", testsupport::crlf_text(constituents));
    testsupport::write_file(dir.path() / "w0.txt", testsupport::crlf_text(control));
}

Outcome ModelRunTest::run(model::wqmain_steps::SolverCall solver) {
    const Outcome o = testsupport::outcome_of([solver] { model::WQMAIN(solver); });
    // Reached after a stopped run too, so the channels are closed before results opens w0.brs.
    io::close_all();
    return o;
}

std::string figure(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

std::vector<Record> ModelRunTest::run_ok(const ConstituentFile& f, const ControlDeck& d, int uncounted) {
    write_files(constituent_lines(f), control_lines(d));
    const Outcome o = run();
    // EXPECT does not return, so a stopped run still yields the records it wrote.
    EXPECT_FALSE(o.stopped) << o.status << " " << o.message << "\n" << console.str();
    return results(uncounted);
}

std::vector<Record> ModelRunTest::results(int uncounted) const {
    const std::string b = testsupport::read_file(dir.path() / "w0.brs");
    std::vector<Record> out;
    std::size_t at = 0;
    // Copies four bytes in the machine's byte order without checking the end; the size tests below
    // must come first.
    auto word = [&](auto& v) {
        std::memcpy(&v, b.data() + at, 4);
        at += 4;
    };
    while (at + 16 <= b.size()) {
        Record r;
        word(r.time);
        word(r.count);
        word(r.np);
        word(r.year);
        // The caller has to know how many arrays the record's count leaves out, as a wrong number
        // misplaces the next header. With count 1, uncounted 1 and np 13, a record takes 16 + 4 *
        // 2 * 13 = 120 bytes.
        const std::size_t arrays = std::size_t(r.count + uncounted);
        if (r.count < 0 || r.np < 0 || b.size() - at < 4 * arrays * std::size_t(r.np)) break;
        r.values.assign(arrays, std::vector<float>(std::size_t(r.np)));
        for (auto& a : r.values)
            for (float& v : a) word(v);
        out.push_back(std::move(r));
    }
    EXPECT_EQ(at, b.size()) << "results file ends inside a record";
    return out;
}

}  // namespace modelrun
