// The weights map tool as a user runs it: the tool as a subprocess in a scratch directory on a
// run's files, its SVG read back with Python's XML parser (tests/tools/svg_facts.py), which
// also proves the document well-formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

/// What a map shows, as svg_facts.py reads it.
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
    int element_paths = -1;
    bool parsed = false;
};

Facts facts_of(const fs::path& dir, const std::string& svg) {
    Facts f;
    const auto r = testsupport::run_program(VORDELMAX_PYTHON, {VORDELMAX_SVG_FACTS, svg}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    f.parsed = r.status == 0;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> v = split(line, '\t');
        if (v[0] == "polygon") f.polygons.push_back({v[1], v[2], v.size() > 3 ? v[3] : ""});
        if (v[0] == "station") f.stations.push_back({v[1], v[2], v.size() > 3 ? v[3] : ""});
        if (v[0] == "legend") f.legend.emplace_back(v[1], v.size() > 2 ? v[2] : "");
        if (v[0] == "elements") f.element_paths = std::stoi(v[1]);
    }
    return f;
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

    const Facts f = facts_of(dir.path(), "weights.svg");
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
    const Facts f = facts_of(dir.path(), "weights.svg");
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
