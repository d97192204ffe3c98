/*
 * Writes the two text files that a model run reads: the constituent definitions, which are the
 * same for every run, and the control file, which depends on the grid name, the run number and the
 * stations' nodes. BLDCTL fills the card images, and write_control_file copies them out and then
 * derives one boundary card per station from the last image, the template. Each run covers a group
 * of up to five stations, and each station of the group gets its own constituent set to 1.00 at
 * its node. Cards are fixed-column text, so widths and offsets here must agree with each other.
 */
#include "driver/modelinput.hpp"

#include <algorithm>
#include <vector>

#include "driver/driver_data.hpp"
#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"

namespace driver {

namespace {

// The constituent-definition file, line by line, trailing blanks included.
constexpr std::array<std::string_view, 32> ZQK_LINES = {
    "Turbidity with element variable decay",
    "CONSTITUENT LIST ",
    "    5   10   15   20   25   30   35   40   45   50   55   60   65   70   75   80",
    "Type     1    1    1    1    1    1    1    1    ",
    "Pass    -1    1    1    1    1    1    1    1    1    1    1    1    1    1",
    "Bedm     0    0    0    0    0    0    0    0    0    0    0    0    0     ",
    "Conv  .001 .001 .001 .001 .001 .001 .001 .001 .001 .001 .001 .001",
    "GLOBAL MODEL PARAMETERS",
    "       8      16      24      32      40      48      56      64      72      80",
    "SYSTEM      000.    38.5   -122.   -120.       0    2004       1                   ",
    "ARBCON1A    con1       1       1       0       0       0       0       0       0",
    "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0",
    "ARBCON1A    con2       1       1       0       0       0       0       0       0",
    "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0",
    "ARBCON1A    con3       1       1       0       0       0       0       0       0",
    "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0",
    "ARBCON1A    con4       1       1       0       0       0       0       0       0",
    "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0",
    "ARBCON1A    con5       1       1       0       0       0       0       0       0",
    "ARBCON1B      1.      1.      1.      1.      0.      0.      0.      0.       0",
    "ENDGLOBA",
    " ",
    "com ELEMENT VARIABLE PARAMETERS - ONE SET FOR EACH ELEMENT TYPE",
    "com    8      16      24      32      40      48      56      64      72      80",
    "ELEMTYPE       0 ",
    "ARBCON1        0       0    -.00     0.0       0       0       0       0       0 ",
    "ARBCON2        0       0    -.00     0.0       0       0       0       0       0 ",
    "ARBCON3        0       0    -.00     0.0       0       0       0       0       0 ",
    "ARBCON4        0       0    -.00     0.0       0       0       0       0       0 ",
    "ARBCON5        0       0    -.00     0.0       0       0       0       0       0 ",
    "ENDELEM",
    "ENDDATA",
};

// Control-file images 1-21 (image 3 gets the grid file name appended).
constexpr std::array<std::string_view, 21> HEAD_IMAGES = {
    "ZQKFIL  noDecay5.zqk",
    "OUTFIL  init_weights.OUT",
    "INBNGEO ",
    "OUTBNRESw0.brs",
    "ENDFIL",
    "",
    "TI       Compute interpolation weights",
    "",
    "com",
    "",
    "C0          2003     305    00.0",
    "com         nqal    iprt   mband     nbt     ...     ndp   idiff   icnsv   inotr",
    "C1             5       0      -1       0       0      00       2       0       1",
    "com         elev    xscl    yscl    zscl    uscl    vscl    wscl",
    "C2           1.7     1.0     1.0   1.000   1.000   1.000   1.000",
    "com         nitn  nstart    ncyc   nprtf   idswt   irsav   isavf",
    "C3             3       0       1       1       0       0       1",
    "com         dset   dsetd     ...   tcorr    tend trewind_inc",
    "C4            0.      0.  0000.0     0.0     0.0    0.00",
    "SVWQONLY",
    "com IOP          1.0",
};

// Diffusion data per element type: along-flow and across-flow factors (images 22-78).
struct DiffusionCard {
    int32_t type;
    std::string_view along;
    std::string_view across;
};
// The array order is the card order in the control file. The 57 entries fix the position of every
// later image, so adding or removing one also moves the boundary template.
constexpr std::array<DiffusionCard, 57> DF_CARDS = {{
    {1, "200.00", ".05"},   {2, "200.00", ".05"},  {3, "200.00", ".20"},  {33, "200.00", ".20"}, {53, "200.00", ".30"},
    {54, "200.00", ".05"},  {55, "200.00", ".05"}, {43, "70.00", ".10"},  {4, "75.00", ".05"},   {44, "75.00", ".05"},
    {5, "100.00", ".05"},   {6, "200.00", ".10"},  {66, "200.00", ".10"}, {7, "200.00", ".10"},  {77, "200.00", ".10"},
    {8, "100.00", ".05"},   {9, "100.00", ".05"},  {10, "100.00", ".40"}, {11, "200.00", ".10"}, {12, "200.00", ".10"},
    {13, "1200.00", ".10"}, {14, "400.00", ".10"}, {15, "200.00", ".10"}, {16, "200.00", ".10"}, {17, "200.00", ".10"},
    {18, "200.00", ".10"},  {19, "200.00", ".10"}, {20, "200.00", ".10"}, {21, "200.00", ".10"}, {22, "200.00", ".10"},
    {25, "200.00", ".10"},  {44, "200.00", ".10"}, {45, "200.00", ".10"}, {46, "200.00", ".10"}, {47, "200.00", ".10"},
    {48, "200.00", ".10"},  {50, "200.00", ".10"}, {51, "200.00", ".10"}, {23, "150.00", ".10"}, {24, "150.00", ".05"},
    {26, "300.00", ".05"},  {27, "300.00", ".10"}, {28, "300.00", ".10"}, {29, "200.00", ".10"}, {30, "150.00", ".05"},
    {31, "200.00", ".05"},  {32, "300.00", ".05"}, {34, "120.00", ".05"}, {37, "95.00", ".05"},  {38, "75.00", ".05"},
    {81, "200.00", ".10"},  {82, "200.00", ".10"}, {83, "200.00", ".10"}, {85, "200.00", ".10"}, {86, "200.00", ".10"},
    {88, "800.00", ".10"},  {90, "200.00", ".10"},
}};

// Control-file images 79-83.
constexpr std::array<std::string_view, 5> TAIL_IMAGES = {
    "ENDGEO",
    "IC             0      0.      0.      0.      0.      0.",
    "IV             0      0.      0.      0.      2.",
    "ENDINIT",
    "DT           .00",
};

// A diffusion card: "DF", the element type in columns 9-16, then five right-justified values.
std::string diffusion_image(const DiffusionCard& card) {
    // Uses 2 + 6 + 8 + 5 x 8 = 56 columns of the 80. The two factors are kept as text, so they
    // appear with exactly the digits given in the table; the last three values are the same for
    // every type.
    static const io::Format DF_LINE("A2, 6X, I8, 5A8");
    return io::write_text(DF_LINE,
                          io::Items{std::string_view("DF"), card.type, card.along, card.across, std::string_view(".1"),
                                    std::string_view("1.00"), std::string_view("1.000")},
                          80);
}

// The boundary card of one station: the template with the negated node in columns 3-16.
std::string boundary_card(const CardImages& CARDS, int32_t node) {
    static const io::Format NODE_FIELD("I14");
    std::string BNLINE = CARDS[NCARDS - 1];
    // Replaces exactly 14 characters with 14, so the value fields behind them keep their columns.
    // Node 7 becomes "-7" in columns 15-16.
    BNLINE.replace(2, 14, io::write_text(NODE_FIELD, io::Items{-node}, 14));
    return BNLINE;
}

}  // namespace

// The lines go out unchanged, and the channel is closed at the end so that the file is complete
// before a model run opens it.
void WRTZQKFIL() {
    static const io::Format LINE("A");
    io::open(ZQK_WRITE_CHANNEL, "noDecay5.zqk", io::Status::Unknown);
    for (std::string_view line : ZQK_LINES) io::write(ZQK_WRITE_CHANNEL, LINE, io::Items{line});
    io::close(ZQK_WRITE_CHANNEL);
}

void BLDCTL(CardImages& CARDS, std::string_view GRIDF) {
    int k = 0;
    for (std::string_view image : HEAD_IMAGES) CARDS[k++] = io::fixed(image, 80);
    // Overwrites the third image after the loop has stored it without a name. The grid name starts
    // in column 9, behind the eight characters of the keyword field, and its trailing blanks are
    // dropped first.
    CARDS[2] = io::fixed(std::string(HEAD_IMAGES[2]) + std::string(io::trim_right(GRIDF)), 80);
    for (const DiffusionCard& card : DF_CARDS) CARDS[k++] = diffusion_image(card);
    for (std::string_view image : TAIL_IMAGES) CARDS[k++] = io::fixed(image, 80);
    std::string tmpl = io::fixed("BN", 16);
    for (int i = 0; i < 8; ++i) tmpl += "    0.00";
    // Here k is 21 + 57 + 5 = 83, and this has to be the slot NCARDS - 1 that boundary_card reads.
    // The template is 16 + 8 x 8 = 80 characters: the card name and node field, then eight values
    // of 0.00.
    CARDS[k] = tmpl;
}

void SETBNC(std::string& BNLINE, int32_t K) {
    // A card carries values for constituents 1 to 5 only; any other number leaves the line as it
    // is.
    if (K < 1 || K > 5) return;
    // Each value field is 8 wide with its digits in the last four places, and the first field
    // starts at offset 16. K = 1 therefore replaces offsets 20-23, and K = 5 replaces 52-55. The
    // length does not change, so repeating a call for the same K is harmless.
    BNLINE.replace(std::size_t(20 + 8 * (K - 1)), 4, "1.00");
}

// Expects CARDS as filled by BLDCTL and run counted from 1; station_node[s - 1] is the node of
// station s.
void write_control_file(const CardImages& CARDS, int32_t run, std::span<const int32_t> station_node) {
    static const io::Format IMAGE("A80");
    static const io::Format END_LINE("A7");
    const int32_t NSTA = int32_t(station_node.size());
    // Run 1 covers stations 1-5, run 2 covers 6-10.
    const int32_t FIRST = 5 * run - 4;
    const int32_t LAST = 5 * run;
    auto node_of = [&](int32_t s) { return station_node[std::size_t(s - 1)]; };

    io::open(CONTROL_WRITE_CHANNEL, "w0.txt", io::Status::Unknown);
    // Stops before the last image: the template is not a card of its own and only appears through
    // boundary_card.
    for (int k = 0; k < NCARDS - 1; ++k) io::write(CONTROL_WRITE_CHANNEL, IMAGE, io::Items{std::string_view(CARDS[k])});

    int32_t IC = 1;
    // The last group may be short: with 7 stations, run 2 has FIRST = 6 and NC = 7 - 6 + 1 = 2.
    // The limit keeps node_of inside the station list.
    const int32_t NC = NSTA >= LAST ? 5 : NSTA - FIRST + 1;
    // Nodes of the five stations FIRST..FIRST+4 that exist.
    const int32_t group_end = std::min(FIRST + 4, NSTA);
    // Stations outside the group still get a card, with all values left at 0.00, unless a later
    // one shares a node with the group.
    for (int32_t s = 1; s <= NSTA; ++s) {
        std::string BNLINE = boundary_card(CARDS, node_of(s));
        if (s >= FIRST && s <= LAST) {
            // IC is the station's place in the group, so station 6 in run 2 carries constituent 1.
            SETBNC(BNLINE, IC);
            ++IC;
            // Stations of the group at one node must all show the same values. With nodes 12, 30,
            // 12 in run 1, the cards of stations 1 and 3 both get constituents 1 and 3, so neither
            // contradicts the other.
            for (int32_t i = 1; i <= NC; ++i)
                if (node_of(FIRST + i - 1) == node_of(s)) SETBNC(BNLINE, i);
        } else if (s > LAST) {
            // A later station at a node of the group is left out; otherwise its zero card would
            // follow the card that sets 1.00 at that same node.
            bool at_group_node = false;
            for (int32_t g = FIRST; g <= group_end; ++g) at_group_node |= node_of(g) == node_of(s);
            if (at_group_node) continue;
        }
        io::write(CONTROL_WRITE_CHANNEL, IMAGE, io::Items{std::string_view(BNLINE)});
    }
    io::write(CONTROL_WRITE_CHANNEL, END_LINE, io::Items{std::string_view("ENDSTEP")});
    io::write(CONTROL_WRITE_CHANNEL, END_LINE, io::Items{std::string_view("ENDDATA")});
    io::close(CONTROL_WRITE_CHANNEL);
}

int32_t held_node(const Search& search, int32_t s) {
    // Without polygons there is no centroid node: node 1, as the node search gives then.
    const std::size_t p = static_cast<std::size_t>(search.SPOLY[std::size_t(s - 1)] - 1);
    // SPOLY is 1-based. A polygon number of 0 becomes -1 and, as an unsigned value, larger than
    // any size, so this one comparison catches both it and an empty NODEC and gives node 1.
    return p < search.NODEC.size() ? search.NODEC[p] : 1;
}

// BLDCTL must fill the cards before write_control_file reads them. The stations' own nearest nodes
// are not used here: each station is represented by the node held for its polygon, so stations in
// one polygon share a node and take the shared-node paths of write_control_file.
void write_model_input(const Search& search, const Stations& sta, std::string_view GRIDF, int32_t run) {
    CardImages cards;
    WRTZQKFIL();
    BLDCTL(cards, GRIDF);
    std::vector<int32_t> station_node(static_cast<std::size_t>(sta.NSTA));
    for (std::size_t s = 0; s < station_node.size(); ++s) station_node[s] = held_node(search, int32_t(s + 1));
    write_control_file(cards, run, station_node);
}

}  // namespace driver
