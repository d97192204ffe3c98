// The weights map tool as a user runs it: the tool as a subprocess in a scratch directory on a
// run's files, its SVG read back by a checker of well-formed XML written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver_data.hpp"
#include "test_support.hpp"
#include "weights_map/svg_map.hpp"

namespace fs = std::filesystem;

namespace {

const std::string TOOL = std::string(VORDELMAX_TOOLS_DIR) + "/weights_map";
const fs::path TINY = testsupport::data_path("tools/tiny");
const fs::path EXAMPLE = fs::path(VORDELMAX_SOURCE_DIR) / "examples/estuary";

void copy_files(const fs::path& from, const fs::path& to) {
    for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    return out;
}

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// ---------------------------------------------------------------------------------------------
// A checker of well-formed XML (elements, attributes, character and entity references,
// comments, processing instructions; UTF-8 throughout), written here from the XML rules, and the
// tree it reads.

struct XmlNode {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::string text;  // the character data directly inside, references replaced
    std::vector<XmlNode> children;
};

class XmlReader {
public:
    explicit XmlReader(const std::string& doc) : d_(doc) {}

    /// The document's root element, or false with `error` saying where it is not well-formed.
    bool read(XmlNode& root) {
        if (!utf8()) return fail("not UTF-8");
        misc();
        if (!at("<")) return fail("no root element");
        if (!element(root)) return false;
        misc();
        if (i_ != d_.size()) return fail("content after the root element");
        return true;
    }
    std::string error;

private:
    bool fail(const std::string& what) {
        if (error.empty()) error = what + " at byte " + std::to_string(i_);
        return false;
    }
    bool at(const char* s) const { return d_.compare(i_, std::strlen(s), s) == 0; }
    void blanks() {
        while (i_ < d_.size() && std::strchr(" \t\r\n", d_[i_]) != nullptr) ++i_;
    }
    bool utf8() const {
        for (std::size_t k = 0; k < d_.size();) {
            const unsigned char c = static_cast<unsigned char>(d_[k]);
            const std::size_t n = c < 0x80                 ? 1
                                  : c >= 0xc2 && c <= 0xdf ? 2
                                  : c >= 0xe0 && c <= 0xef ? 3
                                  : c >= 0xf0 && c <= 0xf4 ? 4
                                                           : 0;
            if (n == 0 || k + n > d_.size()) return false;
            for (std::size_t j = 1; j < n; ++j)
                if ((static_cast<unsigned char>(d_[k + j]) & 0xc0) != 0x80) return false;
            if (n == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            k += n;
        }
        return true;
    }
    // Comments, processing instructions and blanks outside the root element.
    void misc() {
        for (;;) {
            blanks();
            if (at("<?")) {
                if (!skip_to("?>")) return;
            } else if (at("<!--")) {
                if (!comment()) return;
            } else {
                return;
            }
        }
    }
    bool skip_to(const char* end) {
        const std::size_t k = d_.find(end, i_);
        if (k == std::string::npos) return fail("unterminated markup");
        i_ = k + std::strlen(end);
        return true;
    }
    bool comment() {
        const std::size_t k = d_.find("--", i_ + 4);
        if (k == std::string::npos || d_.compare(k, 3, "-->") != 0) return fail("bad comment");
        i_ = k + 3;
        return true;
    }
    static bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
    static bool name_char(char c) {
        return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    }
    bool name(std::string& out) {
        if (i_ >= d_.size() || !name_start(d_[i_])) return fail("expected a name");
        const std::size_t k = i_;
        while (i_ < d_.size() && name_char(d_[i_])) ++i_;
        out = d_.substr(k, i_ - k);
        return true;
    }
    // A reference after '&': appended to `out` as the character it stands for.
    bool reference(std::string& out) {
        const std::size_t semi = d_.find(';', i_);
        if (semi == std::string::npos) return fail("unterminated reference");
        const std::string ref = d_.substr(i_ + 1, semi - i_ - 1);
        static const std::map<std::string, std::string> named = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        if (named.count(ref) != 0) {
            out += named.at(ref);
        } else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string digits = ref.substr(hex ? 2 : 1);
            if (digits.empty() ||
                digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                return fail("bad character reference");
            const long v = std::stol(digits, nullptr, hex ? 16 : 10);
            if (v < 0x20 || v > 0x7e) return fail("character reference outside what the test reads");
            out += char(v);
        } else {
            return fail("unknown entity &" + ref + ";");
        }
        i_ = semi + 1;
        return true;
    }
    bool element(XmlNode& node) {
        ++i_;  // '<'
        if (!name(node.name)) return false;
        for (;;) {
            const std::size_t before = i_;
            blanks();
            if (at("/>")) {
                i_ += 2;
                return true;
            }
            if (at(">")) {
                ++i_;
                break;
            }
            if (i_ == before) return fail("expected a blank before an attribute");
            std::string key, value;
            if (!name(key)) return false;
            blanks();
            if (!at("=")) return fail("expected = after attribute " + key);
            ++i_;
            blanks();
            if (i_ >= d_.size() || (d_[i_] != '"' && d_[i_] != '\'')) return fail("unquoted attribute " + key);
            const char quote = d_[i_++];
            while (i_ < d_.size() && d_[i_] != quote) {
                if (d_[i_] == '<') return fail("< in attribute " + key);
                if (d_[i_] == '&') {
                    if (!reference(value)) return false;
                } else {
                    value += d_[i_++];
                }
            }
            if (i_ >= d_.size()) return fail("unterminated attribute " + key);
            ++i_;
            if (!node.attrs.emplace(key, value).second) return fail("attribute " + key + " twice");
        }
        // Content up to the matching end tag.
        for (;;) {
            if (i_ >= d_.size()) return fail("element " + node.name + " not closed");
            if (at("</")) {
                i_ += 2;
                std::string end;
                if (!name(end)) return false;
                blanks();
                if (end != node.name || !at(">")) return fail("end tag " + end + " closes " + node.name);
                ++i_;
                return true;
            }
            if (at("<!--")) {
                if (!comment()) return false;
            } else if (at("<?")) {
                if (!skip_to("?>")) return false;
            } else if (at("<!")) {
                return fail("markup declaration or CDATA inside an element");
            } else if (at("<")) {
                node.children.emplace_back();
                if (!element(node.children.back())) return false;
            } else if (at("&")) {
                if (!reference(node.text)) return false;
            } else {
                if (at("]]>")) return fail("]]> in character data");
                node.text += d_[i_++];
            }
        }
    }

    const std::string d_;
    std::size_t i_ = 0;
};

/// What a map shows, read from its XML tree.
struct Facts {
    struct Polygon {
        std::string id, fill, opacity;
    };
    struct Station {
        std::string id, fill, name;
    };
    std::vector<Polygon> polygons;
    std::vector<Station> stations;
    std::vector<std::pair<std::string, std::string>> legend;  // fill, label
    int element_paths = 0;
    bool parsed = false;
};

bool has_class(const XmlNode& n, const std::string& c) {
    const auto it = n.attrs.find("class");
    if (it == n.attrs.end()) return false;
    std::istringstream words(it->second);
    std::string w;
    while (words >> w)
        if (w == c) return true;
    return false;
}

const XmlNode* child(const XmlNode& n, const std::string& name) {
    for (const XmlNode& c : n.children)
        if (c.name == name) return &c;
    return nullptr;
}

std::string attr(const XmlNode* n, const std::string& key) {
    if (n == nullptr) return "";
    const auto it = n->attrs.find(key);
    return it == n->attrs.end() ? "" : it->second;
}

void collect(const XmlNode& n, Facts& f) {
    if (has_class(n, "polygon")) f.polygons.push_back({attr(&n, "id"), attr(&n, "fill"), attr(&n, "fill-opacity")});
    if (has_class(n, "station")) {
        const XmlNode* text = child(n, "text");
        f.stations.push_back({attr(&n, "id"), attr(&n, "fill"), text ? text->text : ""});
    }
    if (has_class(n, "legend-entry")) {
        const XmlNode* text = child(n, "text");
        f.legend.emplace_back(attr(child(n, "rect"), "fill"), text ? text->text : "");
    }
    if (has_class(n, "elements")) ++f.element_paths;
    for (const XmlNode& c : n.children) collect(c, f);
}

Facts facts_of(const fs::path& svg) {
    Facts f;
    const std::string doc = testsupport::read_file(svg);
    XmlReader reader(doc);
    XmlNode root;
    f.parsed = reader.read(root);
    EXPECT_TRUE(f.parsed) << reader.error;
    EXPECT_EQ(root.name, "svg");
    EXPECT_EQ(attr(&root, "xmlns"), "http://www.w3.org/2000/svg");
    if (f.parsed) collect(root, f);
    return f;
}

// The checker refuses what is not well-formed XML, so that its passing the maps means something.
TEST(WeightsMap, XmlCheckerRefusesDocumentsThatAreNotWellFormed) {
    const std::pair<const char*, bool> cases[] = {
        {"<?xml version=\"1.0\"?>\n<svg a=\"1\" b='&amp;&#38;'><g/><!-- c --><t>x &lt; y</t></svg>\n", true},
        {"<svg><g></svg>", false},              // an element not closed
        {"<svg><g></h></svg>", false},          // an end tag of another element
        {"<svg a=\"1\" a=\"2\"/>", false},      // an attribute twice
        {"<svg a=\"<\"/>", false},              // < in an attribute
        {"<svg a=1/>", false},                  // an unquoted attribute
        {"<svg>A & B</svg>", false},            // a bare &
        {"<svg>&nbsp;</svg>", false},           // an entity XML does not define
        {"<svg/><svg/>", false},                // two root elements
        {"<svg>CAF\xc9</svg>", false},          // a byte that is not UTF-8
        {"<svg>\x01</svg>", false},             // a control character
        {"<svg><!-- a -- b --></svg>", false},  // -- inside a comment
    };
    for (const auto& [doc, good] : cases) {
        XmlReader reader(doc);
        XmlNode root;
        EXPECT_EQ(reader.read(root), good) << doc << ": " << reader.error;
    }
}

/// The first table of a weights file, read here on its own: the station names of the header
/// and each polygon's weights.
struct WeightsCsv {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};

WeightsCsv read_csv(const fs::path& p) {
    WeightsCsv w;
    const std::vector<std::string> lines = testsupport::crlf_lines(testsupport::read_file(p));
    std::vector<std::string> head = split(lines.at(0), ',');
    for (std::size_t k = 1; k < head.size(); ++k)
        if (!trim(head[k]).empty()) w.names.push_back(trim(head[k]));
    for (std::size_t i = 1; i < lines.size() && lines[i].find(',') != std::string::npos; ++i) {
        const std::vector<std::string> v = split(lines[i], ',');
        std::vector<double> row;
        for (std::size_t k = 1; k + 1 < v.size(); ++k) row.push_back(std::stod(v[k]));
        w.rows.push_back(row);
    }
    return w;
}

/// The first number of a text file's first line (the polygon file's count), or the number in
/// columns 20-25 of the station file's first line.
int polygon_count(const fs::path& p) { return std::stoi(testsupport::read_file(p)); }
int station_count(const fs::path& p) { return std::stoi(testsupport::read_file(p).substr(19, 6)); }

/// The console text with the free-format writer's line wraps undone (a line of more than 80
/// columns goes on in the next line after its leading blank).
std::string unwrapped(const std::string& out) {
    std::string s;
    std::istringstream in(out);
    std::string line;
    bool goes_on = false;
    while (std::getline(in, line)) {
        s += goes_on && !line.empty() ? line.substr(1) : (s.empty() ? "" : "\n") + line;
        goes_on = line.size() == 80;
    }
    return s;
}

/// Files in `dir` that the tool may have left beside the map (its temporary files).
std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".weights.svg", 0) == 0) out.push_back(name);
    }
    return out;
}

// On the example: every polygon takes the colour of the station whose weight is largest in its
// row of the weights file, as opaque as that weight; the picture holds each polygon and station
// of the files once, the stations in their file order with their own distinct colours.
TEST(WeightsMap, ExampleFillsEachPolygonWithItsLargestWeightsStation) {
    testsupport::ScratchDir dir("weights_map_example");
    copy_files(EXAMPLE, dir.path());
    const auto run = testsupport::run_program(VORDELMAX_BINARY, {"input.txt"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto map = testsupport::run_program(TOOL, {"input.txt", "weights.svg"}, dir.path());
    ASSERT_EQ(map.status, 0) << map.out << map.err;

    const Facts f = facts_of(dir.path() / "weights.svg");
    ASSERT_TRUE(f.parsed);
    const WeightsCsv w = read_csv(dir.path() / "weights.csv");
    const int npoly = polygon_count(dir.path() / "poly.txt"), nsta = station_count(dir.path() / "sta.txt");
    ASSERT_EQ(int(w.rows.size()), npoly);
    ASSERT_EQ(int(f.polygons.size()), npoly);
    ASSERT_EQ(int(f.stations.size()), nsta);
    EXPECT_EQ(f.element_paths, 1);
    // The legend: one entry per station (the example has no polygon that no station reaches).
    ASSERT_EQ(int(f.legend.size()), nsta);

    std::map<std::string, std::string> colour_of;  // station name -> its colour
    std::set<std::string> colours;
    for (int s = 0; s < nsta; ++s) {
        const auto& st = f.stations[std::size_t(s)];
        EXPECT_EQ(st.id, "station-" + std::to_string(s + 1));
        EXPECT_EQ(st.name, w.names[std::size_t(s)]);
        EXPECT_EQ(f.legend[std::size_t(s)], std::make_pair(st.fill, st.name));
        colour_of[st.name] = st.fill;
        colours.insert(st.fill);
    }
    EXPECT_EQ(int(colours.size()), nsta) << "two stations share a colour";

    for (int p = 0; p < npoly; ++p) {
        const std::vector<double>& row = w.rows[std::size_t(p)];
        const std::size_t top = std::size_t(std::max_element(row.begin(), row.end()) - row.begin());
        const auto& shown = f.polygons[std::size_t(p)];
        EXPECT_EQ(shown.id, "polygon-" + std::to_string(p + 1));
        EXPECT_EQ(shown.fill, colour_of[w.names[top]]) << "polygon " << p + 1;
        ASSERT_FALSE(shown.opacity.empty()) << "polygon " << p + 1;
        EXPECT_NEAR(std::stod(shown.opacity), row[top], 5e-7) << "polygon " << p + 1;
    }
}

// The map of the tiny grid (two elements side by side and one apart, which no station's tracer
// reaches) is the golden file, looked at once when it was made: see tests/data/README.md.
TEST(WeightsMap, TinyGridMatchesItsGoldenMap) {
    testsupport::ScratchDir dir("weights_map_golden");
    copy_files(TINY, dir.path());
    fs::remove(dir.path() / "weights.svg");
    const auto map = testsupport::run_program(TOOL, {"input.txt", "weights.svg"}, dir.path());
    ASSERT_EQ(map.status, 0) << map.out << map.err;
    EXPECT_EQ(testsupport::read_file(dir.path() / "weights.svg"), testsupport::read_file(TINY / "weights.svg"));
    const Facts f = facts_of(dir.path() / "weights.svg");
    ASSERT_TRUE(f.parsed);
    ASSERT_EQ(f.polygons.size(), 3u);
    // The unreached polygon has the hatching and no opacity; the legend says what it means.
    EXPECT_EQ(f.polygons[2].fill, "url(#unreached)");
    EXPECT_EQ(f.polygons[2].opacity, "");
    ASSERT_EQ(f.legend.size(), 3u);
    EXPECT_EQ(f.legend[2].first, "url(#unreached)");
    // A name byte that is not UTF-8 shows as "?", markup characters escaped.
    ASSERT_EQ(f.stations.size(), 2u);
    EXPECT_EQ(f.stations[0].name, "A&B");
    EXPECT_EQ(f.stations[1].name, "CAF?");
}

struct Refusal {
    const char* what;
    const char* file;     // the file of the run that the case changes
    std::string content;  // its new content ("" removes it)
    const char* message;  // on the console
};

// A weights file that does not belong to the run's grid, station and polygon files is refused
// with a message naming what differs, status 1: no map is written, an earlier one is kept as
// it was, and no temporary file is left beside it.
TEST(WeightsMap, RefusedWeightsFileWritesNoMapAndKeepsAnEarlierOne) {
    const std::string poly = testsupport::read_file(TINY / "poly.txt");
    const std::string sta = testsupport::read_file(TINY / "sta.txt");
    const std::string wts = testsupport::read_file(TINY / "weights.csv");
    const std::vector<std::string> rows = testsupport::crlf_lines(wts);
    auto crlf = [](std::vector<std::string> lines) { return testsupport::crlf_text(lines); };
    std::vector<std::string> cut(rows.begin(), rows.begin() + 5), wrong = rows;
    wrong[1].replace(wrong[1].find("0.826733"), 8, "1.826733");
    const std::vector<Refusal> cases = {
        {"a polygon more", "poly.txt",
         std::string("4").append(poly, 1).append("4 far\n500 0\n600 0\n600 100\n500 100\n"),
         "WEIGHTS FILE weights.csv HAS 3 POLYGON ROWS, THE POLYGON FILE poly.txt HAS 4 POLYGONS"},
        {"a polygon less", "poly.txt", std::string("2").append(poly, 1, poly.find("4 apart") - 1),
         "WEIGHTS FILE weights.csv HAS 3 POLYGON ROWS, THE POLYGON FILE poly.txt HAS 2 POLYGONS"},
        {"a station renamed", "sta.txt", sta.substr(0, sta.rfind(' ')) + " CAFE\n",
         "WEIGHTS FILE weights.csv DOES NOT BELONG TO THE STATION FILE sta.txt: COLUMN 2 IS \"CAF\xc9\", "
         "STATION 2 IS \"CAFE\""},
        {"a station more", "sta.txt", std::string("TINY STATIONS       3").append(sta, 21).append("3 250 50 FAR\n"),
         "WEIGHTS FILE weights.csv HAS 2 STATION COLUMNS, THE STATION FILE sta.txt HAS 3 STATIONS"},
        {"cut short", "weights.csv", crlf(cut),
         "WEIGHTS FILE weights.csv ENDS AFTER 1 OF THE 3 ROWS OF ITS SECOND TABLE"},
        {"a weight above 1", "weights.csv", crlf(wrong),
         "WEIGHTS FILE weights.csv LINE 2: WEIGHT \"1.826733\" OF STATION 1 IS NOT A WEIGHT"},
        {"no weights file", "weights.csv", "", "WEIGHTS FILE NOT FOUND: weights.csv"},
    };
    for (const Refusal& c : cases) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (earlier ? ", an earlier map" : ", no earlier map"));
            testsupport::ScratchDir dir("weights_map_refused");
            copy_files(TINY, dir.path());
            fs::remove(dir.path() / "weights.svg");
            if (std::string(c.content).empty()) fs::remove(dir.path() / c.file);
            else testsupport::write_file(dir.path() / c.file, c.content);
            const std::string before = "<svg>an earlier map</svg>\n";
            if (earlier) testsupport::write_file(dir.path() / "weights.svg", before);
            const auto r = testsupport::run_program(TOOL, {"input.txt", "weights.svg"}, dir.path());
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.out.find(std::string("********** ERROR **********")), std::string::npos) << r.out;
            EXPECT_NE(unwrapped(r.out).find(c.message), std::string::npos) << r.out;
            if (earlier) EXPECT_EQ(testsupport::read_file(dir.path() / "weights.svg"), before);
            else EXPECT_FALSE(fs::exists(dir.path() / "weights.svg"));
            EXPECT_TRUE(leftovers(dir.path()).empty());
        }
    }
}

// The map never replaces a file of the run: named like the weights file (or another of them) it
// is refused, and that file is kept.
TEST(WeightsMap, MapNamedLikeAFileOfTheRunIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"weights.csv", "WEIGHTS MAP WOULD REPLACE THE WEIGHTS FILE: weights.csv"},
        {"./input.txt", "WEIGHTS MAP WOULD REPLACE THE INPUT FILE: ./input.txt"},
        {"grid.bin", "WEIGHTS MAP WOULD REPLACE THE GRID FILE: grid.bin"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        testsupport::ScratchDir dir("weights_map_taken");
        copy_files(TINY, dir.path());
        const std::string kept = testsupport::read_file(dir.path() / name);
        const auto r = testsupport::run_program(TOOL, {"input.txt", name}, dir.path());
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(unwrapped(r.out).find(message), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::read_file(dir.path() / name), kept);
    }
}

// A map that cannot be written whole (a file-size limit) ends the tool with the failed write's
// message and status 1, an earlier map kept as it was and no temporary file left.
TEST(WeightsMap, FailedWriteKeepsAnEarlierMap) {
    testsupport::ScratchDir dir("weights_map_limit");
    copy_files(TINY, dir.path());
    const std::string before = "<svg>an earlier map</svg>\n";
    testsupport::write_file(dir.path() / "weights.svg", before);
    const auto r = testsupport::run_program(TOOL, {"input.txt", "weights.svg"}, dir.path(), "", 2000);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(" ERROR -- WRITE FAILED ON weights.svg: "), std::string::npos) << r.err;
    EXPECT_NE(unwrapped(r.out).find("WEIGHTS MAP NOT WRITTEN: weights.svg ("), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::read_file(dir.path() / "weights.svg"), before);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// The colour's hue in degrees and its lightness, from "#rrggbb".
std::pair<double, double> hue_lightness(const std::string& c) {
    const double r = std::stoi(c.substr(1, 2), nullptr, 16) / 255.0, g = std::stoi(c.substr(3, 2), nullptr, 16) / 255.0,
                 b = std::stoi(c.substr(5, 2), nullptr, 16) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    double h = 0;
    if (d > 0) {
        if (hi == r) h = 60.0 * std::fmod((g - b) / d + 6.0, 6.0);
        else if (hi == g) h = 60.0 * ((b - r) / d + 2.0);
        else h = 60.0 * ((r - g) / d + 4.0);
    }
    return {h, (hi + lo) / 2.0};
}

// 99 stations (the most a run has) along a channel: every station its own colour, and each
// station's colour far in hue or lightness from that of the station next to it.
TEST(WeightsMap, PaletteTellsNinetyNineStationsApart) {
    driver::Stations sta;
    sta.NSTA = driver::MAXSTA;
    for (int s = 0; s < sta.NSTA; ++s) {
        sta.SX.push_back(100.0 * s);
        sta.SY.push_back(s % 2 == 0 ? 0.0 : 30.0);
        sta.SNAME.push_back(std::string(driver::SNAME_LENGTH, ' '));
    }
    const std::vector<std::string> colour = weights_map::station_colours(sta);
    ASSERT_EQ(colour.size(), std::size_t(sta.NSTA));
    EXPECT_EQ(std::set<std::string>(colour.begin(), colour.end()).size(), colour.size());
    for (int s = 1; s < sta.NSTA; ++s) {
        const auto [h1, l1] = hue_lightness(colour[std::size_t(s - 1)]);
        const auto [h2, l2] = hue_lightness(colour[std::size_t(s)]);
        const double dh = std::min(std::fabs(h1 - h2), 360.0 - std::fabs(h1 - h2));
        EXPECT_TRUE(dh >= 30.0 || std::fabs(l1 - l2) >= 0.1)
            << "stations " << s << " and " << s + 1 << ": " << colour[std::size_t(s - 1)] << " "
            << colour[std::size_t(s)];
    }
}

}  // namespace
