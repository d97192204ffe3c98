#pragma once
// Whole model runs in-process for the tests: a grid written through the geometry writer tool,
// a constituent-definition file and a control deck built from a few values, one call of
// WQMAIN, and the records of its results file read back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/control/wqmain.hpp"
#include "test_support.hpp"

namespace modelrun {

using testsupport::card;
using testsupport::Outcome;

/// A node of the test grid: position, bed elevation, flow direction and, for channel nodes,
/// the section: bottom width, side slopes and storage width.
struct Node {
    double x = 0.0;
    double y = 0.0;
    float AO = 0.0f;
    float alfa = 0.0f;
    float width = 0.0f;
    float ss1 = 0.0f;
    float ss2 = 0.0f;
    float wids = 0.0f;
};
/// An element: its node numbers in element order (0 in unused slots) and material code.
struct Element {
    std::array<int32_t, 8> nop{};
    int32_t imat = 1;
};
struct Mesh {
    std::vector<Node> nodes;
    std::vector<Element> elements;
};

/// A closed rectangular basin of nx by ny 8-node quadrilaterals, each dx by dy metres, of
/// material imat with the bed at elevation ao. Nodes are numbered row by row from (0, 0).
Mesh quad_basin(int nx, int ny, double dx, double dy, int32_t imat = 1, float ao = -2.0f);

/// A straight channel along x of n one-dimensional 3-node elements, each dx metres long, of
/// material imat with the bed at elevation ao; the bottom width runs linearly from width0 at
/// x = 0 to width1 at the far end. Nodes are numbered along the channel from x = 0.
Mesh channel_line(int n, double dx, float width0, float width1, int32_t imat = 1, float ao = -2.0f);

/// An 8-column card field holding v with as many digits as fit, always with a decimal point
/// (so that fields read with implied decimals take it as written).
std::string field(double v);

/// A constituent-definition file: one type, PASS and BEDM value and convergence tolerance per
/// constituent (no BEDM line when bedm is empty), the site's latitude, the global lines after
/// the site line, the lines of one ELEMTYPE 0 block and the meteorological time series after
/// the element section.
struct ConstituentFile {
    std::vector<int32_t> types;
    std::vector<int32_t> pass;
    std::vector<int32_t> bedm;
    float conv = 0.0001f;
    double latitude = 38.5;
    std::vector<std::string> global;
    std::vector<std::string> element;
    std::vector<std::string> met;
};
std::vector<std::string> constituent_lines(const ConstituentFile& f);
/// One conservative tracer ("con1", type 1, no decay), everywhere 0 in its element block.
ConstituentFile conservative_tracer();

/// A control deck of a run without velocities: the file-control block (constituent file
/// "wq.zqk", listing "wq.out", grid "grid.bin", results "w0.brs", and any further lines given),
/// the run-control cards
/// (concentrations-only results of every step, the bed values too when save_bed), one DF card
/// per material type, one uniform IC card set (with IT rates and ICB bed values when given),
/// the bed cards, an IV card with the depth, and one DT card per step (hours) with no boundary
/// cards.
struct ControlDeck {
    int32_t nqal = 1;
    int32_t year = 2003;
    int32_t day = 1;
    float hour = 0.0f;
    int32_t nitn = 3;
    std::vector<int32_t> materials = {1};
    std::vector<double> ic;
    std::vector<double> it;        ///< initial rates per constituent (per second); none when empty
    std::vector<double> icb;       ///< initial bed values per constituent; none when empty
    std::vector<double> is;        ///< the sand-bed value of an IS card; none when empty
    std::vector<std::string> bed;  ///< cards of the initial sediment bed, after the IC cards
    double depth = 2.0;
    std::vector<double> steps = {0.0};
    bool save_bed = false;
    std::vector<std::string> files;  ///< further file-control lines (keyword and name)
};
std::vector<std::string> control_lines(const ControlDeck& d);

/// One record of a concentrations-only results file: the time, the count word (constituents
/// and bed-coupled constituents written), NP, the year, and the node arrays in file order
/// (values[a][n - 1] is node n of array a).
struct Record {
    float time = 0.0f;
    int32_t count = 0;
    int32_t np = 0;
    int32_t year = 0;
    std::vector<std::vector<float>> values;
};

/// A figure for a test's report, in `digits` significant digits.
std::string figure(double v, int digits = 3);

class ModelRunTest : public testsupport::ScratchTest {
protected:
    ModelRunTest() : ScratchTest("model_run") {}

    /// Writes grid.bin from the mesh through the geometry writer tool.
    void write_grid(const Mesh& mesh);
    /// Writes the constituent file and the control file "w0.txt".
    void write_files(const std::vector<std::string>& constituents, const std::vector<std::string>& control);
    /// One model call, with `solver` solving each iteration; a stop is caught and every channel
    /// closed.
    Outcome run(model::wqmain_steps::SolverCall solver = model::wqmain_steps::call_solver);
    /// The records of the results file "w0.brs"; `uncounted` node arrays per record beyond its
    /// count word (1 in the sediment layout, whose X3 array is not counted).
    std::vector<Record> results(int uncounted = 0) const;
    /// Writes the files of f and d, runs the model, expects a normal end; the results records
    /// (with `uncounted` arrays beyond each count word, as for results).
    std::vector<Record> run_ok(const ConstituentFile& f, const ControlDeck& d, int uncounted = 0);
};

}  // namespace modelrun
