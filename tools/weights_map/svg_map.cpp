#include "weights_map/svg_map.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "driver/weights.hpp"
#include "io/platform.hpp"
#include "model/mesh/geomfile.hpp"

namespace weights_map {

namespace {

using sv = std::string_view;

// The layout in the drawing's own units (about pixels at 100 %).
constexpr double MAP_SIZE = 960.0;      // the grid's longer side, at least
constexpr double LARGEST_MAP = 4000.0;  // and at most
constexpr double TYPICAL_SIDE = 4.0;    // an element's median side, where the two allow it
constexpr double LABEL_ROOM = 90.0;     // right of the map, for the names of stations at its edge
constexpr double MARGIN = 20.0;
constexpr double TITLE_HEIGHT = 36.0;
constexpr double LEGEND_COLUMN = 160.0;
constexpr double LEGEND_ROW = 18.0;
constexpr double LEGEND_HEAD = 38.0;           // the two lines above the legend's entries
constexpr std::size_t LEGEND_CHARACTERS = 22;  // of a name in a legend column
constexpr int MOST_DECIMALS = 3;
constexpr int NEIGHBOURS = 6;      // the nearest stations whose colours a station's keeps away from
constexpr int PALETTE_SPARE = 24;  // colours to choose from beyond one per station

/// A number in fixed notation with `decimals` decimals, trailing zeros dropped ("-0" as "0").
std::string number_text(double v, int decimals) {
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    std::string s = ec == std::errc() ? std::string(buf.data(), end) : std::string("0");
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

/// A coordinate of the world as a reader takes it from a title: up to ten significant digits.
std::string world_text(double v) {
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 10);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("?");
}

/// Text for XML character data and attribute values: the markup characters escaped, control
/// characters and bytes that are not UTF-8 shown as "?", so the document stays well-formed.
std::string xml_text(sv s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&apos;"; break;
                default: out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, shortest forms and scalar values only.
        std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        if (ok && n >= 3) {
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            if (c == 0xe0) ok = c1 >= 0xa0;
            if (c == 0xed) ok = c1 < 0xa0;  // no surrogates
            if (c == 0xf0) ok = c1 >= 0x90;
            if (c == 0xf4) ok = c1 < 0x90;
        }
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string name_of(const driver::Stations& sta, int32_t s) {
    return std::string(io::trim_right(sta.SNAME[std::size_t(s - 1)]));
}

// ---- colours ----------------------------------------------------------------------------

constexpr double GOLDEN_ANGLE = 137.50776405003785;
constexpr std::array<double, 3> LIGHTNESS = {0.42, 0.58, 0.30};

struct Hue {
    double degrees;
    int level;  // index of LIGHTNESS
};

Hue palette_entry(int i) { return {std::fmod(double(i) * GOLDEN_ANGLE, 360.0), i % 3}; }

double hue_distance(const Hue& a, const Hue& b) {
    const double d = std::fabs(a.degrees - b.degrees);
    return std::min(d, 360.0 - d) + 20.0 * std::abs(a.level - b.level);
}

std::string rgb_text(const Hue& h) {
    // HSL to RGB at saturation 0.75.
    const double l = LIGHTNESS[std::size_t(h.level)], s = 0.75;
    const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    const double hp = h.degrees / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (int(hp) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const double m = l - c / 2.0;
    auto byte = [&](double v) { return int(std::lround(std::clamp(v + m, 0.0, 1.0) * 255.0)); };
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return std::string(buf.data(), 7);
}

// ---- the drawing's coordinates ----------------------------------------------------------

/// Grid coordinates (y up) to the drawing's (y down), in whole units of 10^-decimals.
struct Canvas {
    double x0 = 0, y1 = 0, k = 1;  // the world's left and top, drawing units per metre
    double left = MARGIN, top = MARGIN + TITLE_HEIGHT;
    double width = 0, height = 0;  // the map's extent in drawing units
    int decimals = 0;
    double scale = 1;         // 10^decimals
    double side_width = 0.4;  // of the element sides' lines

    long long X(double x) const { return std::llround((left + (x - x0) * k) * scale); }
    long long Y(double y) const { return std::llround((top + (y1 - y) * k) * scale); }
    /// A value in whole units as text.
    std::string units(long long v) const { return number_text(double(v) / scale, decimals); }
};

struct Box {
    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo, ylo = xlo, yhi = -xlo;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
    }
};

/// The node count of an element as the model counts it (within its eight slots).
int node_count(const model::GeomElement& e) { return std::clamp(model::geom_node_count(e), 0, 8); }

Canvas canvas_for(const MapInput& in) {
    const auto& nodes = in.mesh.nodes;
    auto node_ok = [&](int32_t n) { return n >= 1 && std::size_t(n) <= nodes.size(); };
    Box box;
    std::vector<double> sides;
    for (const model::GeomElement& e : in.mesh.elements) {
        if (e.IMAT <= 0) continue;
        const int c = node_count(e);
        for (int k = 0; k < c; ++k) {
            const int32_t a = e.NOP[std::size_t(k)], b = e.NOP[std::size_t((k + 1) % c)];
            if (!node_ok(a)) continue;
            box.add(nodes[std::size_t(a - 1)].x, nodes[std::size_t(a - 1)].y);
            if (!node_ok(b)) continue;
            const double d = std::hypot(nodes[std::size_t(a - 1)].x - nodes[std::size_t(b - 1)].x,
                                        nodes[std::size_t(a - 1)].y - nodes[std::size_t(b - 1)].y);
            if (d > 0) sides.push_back(d);
        }
    }
    for (int32_t p = 1; p <= in.poly.NPOLY; ++p)
        for (int32_t v = 1; v <= std::min(in.poly.nv(p), driver::MAXVERT); ++v)
            box.add(in.poly.PX(p, v), in.poly.PY(p, v));
    for (int32_t s = 0; s < in.sta.NSTA; ++s) box.add(in.sta.SX[std::size_t(s)], in.sta.SY[std::size_t(s)]);
    if (!(box.xlo <= box.xhi)) box = Box{0, 1, 0, 1};

    Canvas cv;
    const double w = box.xhi - box.xlo, h = box.yhi - box.ylo, longer = std::max(w, h);
    // A scale at which the markers and names stand beside elements of a few units, not over
    // many of them: a long or fine grid gets a larger drawing.
    double typical = 0.0, shortest = 0.0, short_side = 0.0;
    if (!sides.empty()) {
        std::sort(sides.begin(), sides.end());
        typical = sides[sides.size() / 2];
        short_side = sides[sides.size() / 10];  // the shortest steps but a tenth
        shortest = sides.front();
    }
    cv.k = 1.0;
    if (longer > 0 && std::isfinite(longer)) {
        cv.k = MAP_SIZE / longer;
        if (typical > 0) cv.k = std::clamp(TYPICAL_SIDE / typical, cv.k, LARGEST_MAP / longer);
    }
    cv.x0 = box.xlo, cv.y1 = box.yhi;
    cv.width = w * cv.k, cv.height = h * cv.k;
    // Element sides thin enough that the polygons' colours show between them.
    if (short_side > 0) cv.side_width = std::clamp(short_side * cv.k / 8.0, 0.04, 0.4);
    // Enough decimals to place a node within a twentieth of the shortest step between two nodes
    // of an element.
    const double resolution = shortest > 0 ? shortest * cv.k / 20.0 : 1.0;
    while (cv.decimals < MOST_DECIMALS && cv.scale * resolution < 1.0) ++cv.decimals, cv.scale *= 10.0;
    return cv;
}

/// The element sides of the active elements as one path: each side once, from corner to corner
/// through its mid-side node where the side bends visibly.
std::string element_path(const MapInput& in, const Canvas& cv) {
    const auto& nodes = in.mesh.nodes;
    auto node_ok = [&](int32_t n) { return n >= 1 && std::size_t(n) <= nodes.size(); };
    std::unordered_set<uint64_t> drawn;
    std::string d;
    d.reserve(in.mesh.elements.size() * 40);
    struct P {
        long long x, y;
    };
    auto at = [&](int32_t n) { return P{cv.X(nodes[std::size_t(n - 1)].x), cv.Y(nodes[std::size_t(n - 1)].y)}; };
    auto rel = [&](const P& from, const P& to) { return cv.units(to.x - from.x) + " " + cv.units(to.y - from.y); };
    auto side = [&](int32_t a, int32_t m, int32_t b) {
        if (!node_ok(a) || !node_ok(b)) return;
        const uint64_t key = (uint64_t(uint32_t(std::min(a, b))) << 32) | uint32_t(std::max(a, b));
        if (!drawn.insert(key).second) return;
        const P pa = at(a), pb = at(b);
        d += "M" + cv.units(pa.x) + " " + cv.units(pa.y) + "l";
        if (node_ok(m)) {
            const P pm = at(m);
            // The mid-side node's distance from the chord, in whole units.
            const double cx = double(pb.x - pa.x), cy = double(pb.y - pa.y);
            const double len = std::hypot(cx, cy);
            const double off = len > 0 ? std::fabs(cx * double(pm.y - pa.y) - cy * double(pm.x - pa.x)) / len : 0.0;
            if (off >= 0.5) {
                d += rel(pa, pm) + " " + rel(pm, pb);
                return;
            }
        }
        d += rel(pa, pb);
    };
    for (const model::GeomElement& e : in.mesh.elements) {
        if (e.IMAT <= 0) continue;
        const int c = node_count(e);
        auto nop = [&](int k) { return e.NOP[std::size_t(k % c)]; };
        if (c == 3) {
            side(nop(0), nop(1), nop(2));  // a line element: corner, mid-side, corner
        } else if (c >= 6 && c % 2 == 0) {
            for (int k = 0; k < c; k += 2) side(nop(k), nop(k + 1), nop(k + 2));
        } else {
            for (int k = 0; k + 1 < c || (c > 2 && k < c); ++k) side(nop(k), 0, nop(k + 1));
        }
    }
    return d;
}

std::string polygon_path(const driver::Polygons& poly, int32_t p, const Canvas& cv) {
    std::string d;
    for (int32_t v = 1; v <= std::min(poly.nv(p), driver::MAXVERT); ++v) {
        const double x = poly.PX(p, v), y = poly.PY(p, v);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        d += d.empty() ? "M" : "L";
        d += cv.units(cv.X(x)) + " " + cv.units(cv.Y(y));
    }
    if (!d.empty()) d += "Z";
    return d;
}

std::string weight_text(double w) {
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%.6f", w);
    return buf.data();
}

/// The hover text of polygon p: its number and node count, then its weights above 0, largest first.
std::string polygon_title(const MapInput& in, int32_t p) {
    const WeightsTable& t = in.weights;
    std::string title = "POLYGON " + std::to_string(p) + " (" + std::to_string(t.NPTS[std::size_t(p - 1)]) + " NODES)";
    if (unreached(t, p)) return title + ": NO STATION REACHES IT (WEIGHTS -9.99)";
    std::vector<int32_t> order;
    for (int32_t s = 1; s <= t.W.cols(); ++s)
        if (t.W(p, s) > 0.0) order.push_back(s);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return t.W(p, a) > t.W(p, b); });
    for (std::size_t k = 0; k < order.size(); ++k)
        title += (k == 0 ? ": " : ", ") + name_of(in.sta, order[k]) + " " + weight_text(t.W(p, order[k]));
    return title;
}

}  // namespace

std::vector<std::string> station_colours(const driver::Stations& sta) {
    const int n = sta.NSTA;
    // A few more colours than stations, so that the last stations still have a choice.
    const int choices = n + PALETTE_SPARE;
    std::vector<int> given(std::size_t(n), -1);
    std::vector<bool> used(std::size_t(choices), false);
    for (int s = 0; s < n; ++s) {
        // The nearest stations (by position) that have their colour already.
        std::vector<std::pair<double, int>> near;
        for (int t = 0; t < s; ++t) {
            const double d = std::hypot(sta.SX[std::size_t(s)] - sta.SX[std::size_t(t)],
                                        sta.SY[std::size_t(s)] - sta.SY[std::size_t(t)]);
            near.emplace_back(std::isnan(d) ? std::numeric_limits<double>::infinity() : d, t);
        }
        std::sort(near.begin(), near.end());
        if (near.size() > std::size_t(NEIGHBOURS)) near.resize(std::size_t(NEIGHBOURS));
        int best = -1;
        double best_score = -1.0;
        for (int c = 0; c < choices; ++c) {
            if (used[std::size_t(c)]) continue;
            double score = std::numeric_limits<double>::infinity();
            for (const auto& [d, t] : near)
                score = std::min(score, hue_distance(palette_entry(c), palette_entry(given[std::size_t(t)])));
            if (score > best_score) best = c, best_score = score;
        }
        given[std::size_t(s)] = best;
        used[std::size_t(best)] = true;
    }
    std::vector<std::string> colours;
    for (int s = 0; s < n; ++s) colours.push_back(rgb_text(palette_entry(given[std::size_t(s)])));
    return colours;
}

int32_t governing_station(const WeightsTable& t, int32_t p) {
    int32_t best = 1;
    for (int32_t s = 2; s <= t.W.cols(); ++s)
        if (t.W(p, s) > t.W(p, best)) best = s;
    return best;
}

std::string svg_map(const MapInput& in) {
    const Canvas cv = canvas_for(in);
    const std::vector<std::string> colour = station_colours(in.sta);
    const int32_t NSTA = in.sta.NSTA, NPOLY = in.poly.NPOLY;
    bool any_unreached = false;
    for (int32_t p = 1; p <= NPOLY; ++p) any_unreached = any_unreached || unreached(in.weights, p);

    const double width = std::max(cv.width + LABEL_ROOM, 3 * LEGEND_COLUMN) + 2 * MARGIN;
    const int columns = std::max(1, int((width - 2 * MARGIN) / LEGEND_COLUMN));
    const int entries = NSTA + (any_unreached ? 1 : 0);
    const int rows = (entries + columns - 1) / columns;
    const double legend_top = cv.top + cv.height + 30.0;
    const double height = legend_top + LEGEND_HEAD + rows * LEGEND_ROW + MARGIN;
    auto n0 = [](double v) { return number_text(v, 1); };

    const std::string title = "Station weights of " + std::string(in.grid_name) + ": " +
                              std::to_string(in.mesh.nodes.size()) + " nodes, " +
                              std::to_string(in.mesh.elements.size()) + " elements, " + std::to_string(NPOLY) +
                              " polygons, " + std::to_string(NSTA) + " stations";
    std::string o;
    o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    o += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n0(width) + "\" height=\"" + n0(height) +
         "\" viewBox=\"0 0 " + n0(width) + " " + n0(height) + "\" font-family=\"sans-serif\">\n";
    o += "<title>" + xml_text(title) + "</title>\n";
    o += "<defs><pattern id=\"unreached\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\" "
         "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
         "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#a0a0a0\" stroke-width=\"2\"/></pattern></defs>\n";
    o += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    o += "<text class=\"title\" x=\"" + n0(MARGIN) + "\" y=\"" + n0(MARGIN + 16.0) + "\" font-size=\"16\">" +
         xml_text(title) + "</text>\n";

    // Polygons, filled by the station of their largest weight, as opaque as that weight.
    o += "<g class=\"polygons\" stroke=\"#303030\" stroke-width=\"1\" stroke-linejoin=\"round\">\n";
    for (int32_t p = 1; p <= NPOLY; ++p) {
        o += "<path class=\"polygon\" id=\"polygon-" + std::to_string(p) + "\" d=\"" + polygon_path(in.poly, p, cv) +
             "\"";
        if (unreached(in.weights, p)) {
            o += " fill=\"url(#unreached)\" stroke-dasharray=\"4 3\"";
        } else {
            const int32_t s = governing_station(in.weights, p);
            o += " fill=\"" + colour[std::size_t(s - 1)] + "\" fill-opacity=\"" + number_text(in.weights.W(p, s), 6) +
                 "\"";
        }
        o += "><title>" + xml_text(polygon_title(in, p)) + "</title></path>\n";
    }
    o += "</g>\n";

    // The grid's element sides, under the pointer's notice so that the polygons take the hover.
    o += "<path class=\"elements\" fill=\"none\" stroke=\"#b4b4b4\" stroke-width=\"" + number_text(cv.side_width, 2) +
         "\" pointer-events=\"none\" d=\"" + element_path(in, cv) + "\"/>\n";

    // Stations: a disc at the station, a square at the node where its tracer is held.
    o += "<g class=\"stations\" font-size=\"13\" font-weight=\"bold\">\n";
    const auto& nodes = in.mesh.nodes;
    for (int32_t s = 1; s <= NSTA; ++s) {
        const std::string& c = colour[std::size_t(s - 1)];
        const double x = in.sta.SX[std::size_t(s - 1)], y = in.sta.SY[std::size_t(s - 1)];
        const int32_t node = in.held[std::size_t(s - 1)];
        const bool node_ok = node >= 1 && std::size_t(node) <= nodes.size();
        std::string hover =
            name_of(in.sta, s) + " (STATION " + std::to_string(s) + " AT " + world_text(x) + ", " + world_text(y) + ")";
        if (node_ok)
            hover += ": TRACER HELD AT NODE " + std::to_string(node) + " (" +
                     world_text(nodes[std::size_t(node - 1)].x) + ", " + world_text(nodes[std::size_t(node - 1)].y) +
                     ")";
        o += "<g class=\"station\" id=\"station-" + std::to_string(s) + "\" fill=\"" + c + "\"><title>" +
             xml_text(hover) + "</title>";
        const bool placed = std::isfinite(x) && std::isfinite(y);
        if (node_ok) {
            const long long hx = cv.X(nodes[std::size_t(node - 1)].x), hy = cv.Y(nodes[std::size_t(node - 1)].y);
            if (placed)
                o += "<line x1=\"" + cv.units(cv.X(x)) + "\" y1=\"" + cv.units(cv.Y(y)) + "\" x2=\"" + cv.units(hx) +
                     "\" y2=\"" + cv.units(hy) + "\" stroke=\"" + c +
                     "\" stroke-width=\"1\" stroke-dasharray=\"3 2\"/>";
            const long long half = std::llround(3.0 * cv.scale);
            o += "<rect class=\"held\" x=\"" + cv.units(hx - half) + "\" y=\"" + cv.units(hy - half) + "\" width=\"" +
                 cv.units(2 * half) + "\" height=\"" + cv.units(2 * half) + "\" fill=\"#ffffff\" stroke=\"" + c +
                 "\" stroke-width=\"1.5\"/>";
        }
        if (placed) {
            const std::string sx = cv.units(cv.X(x)), sy = cv.units(cv.Y(y));
            o += "<circle cx=\"" + sx + "\" cy=\"" + sy + "\" r=\"4.5\" stroke=\"#000000\" stroke-width=\"1\"/>";
            o += "<text x=\"" + cv.units(cv.X(x) + std::llround(7.0 * cv.scale)) + "\" y=\"" +
                 cv.units(cv.Y(y) - std::llround(5.0 * cv.scale)) +
                 "\" stroke=\"#1a1a1a\" stroke-width=\"1.8\" stroke-linejoin=\"round\" paint-order=\"stroke\">" +
                 xml_text(name_of(in.sta, s)) + "</text>";
        }
        o += "</g>\n";
    }
    o += "</g>\n";

    // The legend: the stations' colours in station order.
    o += "<g class=\"legend\" font-size=\"12\">\n";
    o += "<text x=\"" + n0(MARGIN) + "\" y=\"" + n0(legend_top) +
         "\">Fill: the station of the largest weight; opacity: that weight.</text>\n";
    o += "<text x=\"" + n0(MARGIN) + "\" y=\"" + n0(legend_top + 16.0) +
         "\">Disc: a station; square: the node where its tracer is held.</text>\n";
    for (int k = 0; k < entries; ++k) {
        const double x = MARGIN + (k % columns) * LEGEND_COLUMN,
                     y = legend_top + LEGEND_HEAD + (k / columns) * LEGEND_ROW;
        const bool station = k < NSTA;
        const std::string label = station ? name_of(in.sta, k + 1) : "unreached (-9.99)";
        // A long name is cut to its column; its hover text holds it whole.
        const std::string shown =
            label.size() > LEGEND_CHARACTERS ? label.substr(0, LEGEND_CHARACTERS - 3) + "..." : label;
        const std::string fill = station ? colour[std::size_t(k)] : "url(#unreached)";
        o += "<g class=\"legend-entry\"><title>" +
             xml_text(station ? "STATION " + std::to_string(k + 1) + ": " + label
                              : "NO STATION REACHES THESE POLYGONS (WEIGHTS -9.99)") +
             "</title><rect x=\"" + n0(x) + "\" y=\"" + n0(y - 10.0) + "\" width=\"14\" height=\"12\" fill=\"" + fill +
             "\" stroke=\"#303030\" stroke-width=\"0.5\"/><text x=\"" + n0(x + 20.0) + "\" y=\"" + n0(y) + "\">" +
             xml_text(shown) + "</text></g>\n";
    }
    o += "</g>\n</svg>\n";
    return o;
}

}  // namespace weights_map
