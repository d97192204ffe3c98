// geomwrite: writes a binary geometry file from a text mesh description.
//
// Usage: geomwrite [--framed] [--any-area] DESCRIPTION OUTPUT
//   --framed    write every group as a framed record (the "INGEO" form); default: raw stream.
//   --any-area  write plane elements whose plan area is not positive as well (damaged grids for
//               tests of the model's own checks).
//
// The description is whitespace-separated text read keyword by keyword; '#' starts a comment
// that runs to the end of its line. Keywords, in this order (sections optional):
//
//   layout long|short|regular
//   header TEXT...          long only, optional: the rest of the line is the 1000-byte header
//                           (default "ZUMGEN"); its first six characters are the magic
//   nodes NP                then NP node lines:  x y [ALFA AO [WIDTH SS1 SS2 WIDS]]
//                           (missing values are 0; a node line ends at its line end)
//   elements NE             then NE element lines: n1 n2 n3 n4 n5 n6 n7 n8 IMAT TH ELORD
//                           (8 node numbers, 0 in unused slots; ELORD: the element's entry
//                           of the processing order)
//   part2 [MARKER]          then NP lines: P2A P2B   (MARKER: 8-character marker, default part-2)
//   part3 NCL [MARKER]      then NCL lines of node numbers (up to 350 each; the rest are 0)
//
// The short layouts hold node numbers in 2 bytes: a mesh with a node number or order entry
// above 32767 is refused for them. A material code must fit 2 bytes in every layout. A plane
// element (material code 1 to 900, six or eight nodes, all of them nodes of the mesh) whose plan
// area is not positive (its nodes clockwise, or a side folded over) is refused, naming it,
// unless --any-area is given.
// Exit status 0 on success, 1 with a message otherwise.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "io/binary.hpp"
#include "io/channels.hpp"
#include "io/stop.hpp"
#include "model/mesh/geomfile.hpp"

namespace {

struct Lines {
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool get(std::string& line) {
        while (next < lines.size()) {
            std::string l = lines[next++];
            std::size_t hash = l.find('#');
            if (hash != std::string::npos) l.resize(hash);
            if (l.find_first_not_of(" \t\r") != std::string::npos) {
                line = l;
                return true;
            }
        }
        return false;
    }
};

[[noreturn]] void fail(const std::string& msg) {
    std::cerr << "geomwrite: " << msg << "\n";
    std::exit(1);
}

std::vector<double> numbers(const std::string& line, std::size_t max, const std::string& what) {
    std::istringstream s(line);
    std::vector<double> v;
    std::string tok;
    while (s >> tok) {
        if (v.size() == max) fail("too many values in " + what + ": " + line);
        try {
            std::size_t used = 0;
            v.push_back(std::stod(tok, &used));
            if (used != tok.size()) throw std::invalid_argument(tok);
        } catch (const std::exception&) {
            fail("not a number in " + what + ": " + tok);
        }
    }
    return v;
}

model::GeomFile parse(Lines& in) {
    model::GeomFile f;
    std::string line;
    while (in.get(line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "layout") {
            std::string l;
            s >> l;
            if (l == "long") f.layout = model::GeomLayout::Long;
            else if (l == "short") f.layout = model::GeomLayout::Short;
            else if (l == "regular") f.layout = model::GeomLayout::Regular;
            else fail("unknown layout " + l);
        } else if (key == "header") {
            std::size_t at = line.find("header") + 6;
            if (at < line.size() && line[at] == ' ') ++at;
            f.header = line.substr(at);
            while (!f.header.empty() && (f.header.back() == '\r' || f.header.back() == ' ')) f.header.pop_back();
        } else if (key == "nodes") {
            long np = -1;
            if (!(s >> np) || np < 0) fail("bad node count");
            for (long n = 0; n < np; ++n) {
                if (!in.get(line)) fail("file ends in the node lines");
                std::vector<double> v = numbers(line, 8, "node line");
                if (v.size() < 2) fail("node line needs x and y: " + line);
                v.resize(8, 0.0);
                f.mesh.nodes.push_back({v[0], v[1], float(v[2]), float(v[3])});
                f.mesh.widths.push_back({float(v[4]), float(v[5]), float(v[6]), float(v[7])});
            }
        } else if (key == "elements") {
            long ne = -1;
            if (!(s >> ne) || ne < 0) fail("bad element count");
            for (long e = 0; e < ne; ++e) {
                if (!in.get(line)) fail("file ends in the element lines");
                std::vector<double> v = numbers(line, 11, "element line");
                if (v.size() != 11) fail("element line needs 8 nodes, IMAT, TH, ELORD: " + line);
                model::GeomElement el;
                for (int k = 0; k < 8; ++k) el.NOP[std::size_t(k)] = int32_t(v[std::size_t(k)]);
                el.IMAT = int32_t(v[8]);
                // IMAT is a 2-byte field in every layout.
                if (el.IMAT < -32768 || el.IMAT > 32767) fail("material code does not fit 2 bytes: " + line);
                el.TH = float(v[9]);
                el.ELORD = int32_t(v[10]);
                f.mesh.elements.push_back(el);
            }
        } else if (key == "part2") {
            std::string marker;
            if (s >> marker) f.part2_marker = marker;
            f.has_part2 = true;
            for (std::size_t n = 0; n < f.mesh.nodes.size(); ++n) {
                if (!in.get(line)) fail("file ends in the part2 lines");
                std::vector<double> v = numbers(line, 2, "part2 line");
                v.resize(2, 0.0);
                f.P2A.push_back(float(v[0]));
                f.P2B.push_back(float(v[1]));
            }
        } else if (key == "part3") {
            long ncl = -1;
            if (!(s >> ncl) || ncl < 0) fail("bad part3 line count");
            std::string marker;
            if (s >> marker) f.part3_marker = marker;
            f.has_part3 = true;
            for (long k = 0; k < ncl; ++k) {
                if (!in.get(line)) fail("file ends in the part3 lines");
                std::vector<double> v = numbers(line, model::GEOM_LINE_ENTRIES, "part3 line");
                model::GeomLine l{};
                for (std::size_t j = 0; j < v.size(); ++j) l[j] = int32_t(v[j]);
                f.lines.push_back(l);
            }
        } else {
            fail("unknown keyword " + key);
        }
    }
    if (f.layout == model::GeomLayout::Regular) f.mesh.widths.clear();
    if (f.layout != model::GeomLayout::Long && !model::geom_fits_short(f))
        fail("node numbers above 32767 do not fit the short layouts");
    return f;
}

// The first plane element whose plan area is not positive ends the tool, naming it.
void check_plan_areas(const model::GeomMesh& mesh) {
    const auto is_node = [&](int32_t n) { return n >= 1 && std::size_t(n) <= mesh.nodes.size(); };
    for (std::size_t i = 0; i < mesh.elements.size(); ++i) {
        const model::GeomElement& e = mesh.elements[i];
        if (e.IMAT < 1 || e.IMAT > 900 || model::geom_node_count(e) < 6) continue;
        const std::size_t n = e.NOP[6] == 0 ? 6 : 8;
        if (!std::all_of(e.NOP.begin(), e.NOP.begin() + long(n), is_node)) continue;
        const double area = model::geom_plan_area(mesh, e);
        if (area > 0.0) continue;
        char text[96];
        std::snprintf(text, sizeof text, "element %zu has a plan area that is not positive: %.7G", i + 1, area);
        fail(text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool framed = false, any_area = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--framed") framed = true;
        else if (a == "--any-area") any_area = true;
        else args.push_back(a);
    }
    if (args.size() != 2) fail("usage: geomwrite [--framed] [--any-area] DESCRIPTION OUTPUT");
    std::ifstream src(args[0]);
    if (!src) fail("cannot read " + args[0]);
    Lines in;
    for (std::string l; std::getline(src, l);) in.lines.push_back(l);
    model::GeomFile f = parse(in);
    if (!any_area) check_plan_areas(f.mesh);
    std::vector<uint8_t> bytes = framed ? model::encode_geom_framed(f) : model::encode_geom_raw(f);
    try {
        io::open(1, args[1], io::Status::Unknown, io::Form::Binary);
        io::write_raw(1, bytes);
        io::close(1);
    } catch (const io::Stop& stop) {
        fail("cannot write " + args[1] + ": " + stop.message);
    }
    return 0;
}
