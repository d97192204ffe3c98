// File management at the start of a model call.

#include "model/control/file.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "io/stop.hpp"
#include "model/common/blocks.hpp"
#include "model/common/channel_numbers.hpp"
#include "model/common/input_stop.hpp"
#include "model/common/reset.hpp"
#include "model/input/getcard.hpp"
#include "model/solver/buffiles.hpp"

namespace model {

namespace {

constexpr std::string_view CONTROL_FILE = "w0.txt";
constexpr std::string_view ECHO_FILE = "MESSTORVEQ.DAT";
// Width of the name field on a block line and in the summary; names are kept blank-padded to it.
constexpr int NAME_LENGTH = 64;

// One name per summary line, in the summary's order.
enum Slot : int {
    CONTROL,
    ZQK,
    BC,
    GEOMETRY,
    IN_RESTART,
    OUT_RESTART,
    RESULTS,
    MET,
    VELOCITY,
    OUT_2D,
    OUT_3D,
    SELECTED,
    IN_3D,
    MET_OUT,
    GRAPH,
    // Sizes LABELS, the slot names and the `shown` list of write_summary. A new slot goes above
    // this line and needs an entry at the same position in both lists.
    SLOT_COUNT,
    // One past the last slot, so it must be tested for before it is used as an index.
    NO_SLOT = SLOT_COUNT
};

// Indexed by Slot, each text padded to the 25 columns of the summary's A25 field.
constexpr std::array<std::string_view, SLOT_COUNT> LABELS = {
    " TORVEQ INPUT FILE NAME  ", " ZQK INPUT FILE NAME     ", " INPUT BC  FILE NAME     ", " INPUT GEOMETRY FILE NAME",
    " INPUT RESTART FILE NAME ", " OUTPUT RESTART FILE NAME", " OUTPUT RESULTS FILE NAME", " INPUT MET FILE NAME     ",
    " INPUT VELOCITY FILE NAME", " OUTPUT 2-D GEO FILE NAME", " OUTPUT 3-D GEO FILE NAME", " SELECTED NODE FILE NAME ",
    " INPUT 3-D GEO FILE NAME ", " MET DATA OUT  FILE NAME ", " INPUT GRAPH   FILE NAME ",
};

// What a keyword line does besides opening its file.
enum class Extra { None, Listing, Restart, Results, BinaryResults, MetFile, BinaryVelocity };

// One row of the keyword table. Opening the file stores `channel` in the variable behind
// `channel_var`, and write_summary takes a value above 0 there as the sign that the file was
// given.
struct Keyword {
    std::string_view key;  // 8 characters, compared whole
    int32_t* channel_var;
    int32_t channel;
    // Takes effect for input files only: open_named_file opens every output with Replace.
    io::Status status;
    io::Form form;
    bool checked;  // must exist and hold at least 4 bytes
    Slot slot;
    Extra extra;
};

using S = io::Status;
using F = io::Form;

const std::array<Keyword, 25>& keywords() {
    // Keywords such as INGEO and INBNGEO share channel, variable and slot and differ in the form
    // of the file. When a block gives both, the later line is opened last and its name is the one
    // the summary shows.
    static const std::array<Keyword, 25> table = {{
        {"OUTFIL  ", &BLK1.LOUT, LISTING_CHANNEL, S::Unknown, F::Text, false, NO_SLOT, Extra::Listing},
        {"ZQKFIL  ", &BLKTIM.IUZQK, ZQK_CHANNEL, S::Old, F::Text, true, ZQK, Extra::None},
        {"BCFIL   ", &BLK1.IBC, BC_CHANNEL, S::Old, F::Text, true, BC, Extra::None},
        {"INGEO   ", &BLK1.IGEO, GEOMETRY_CHANNEL, S::Old, F::Unformatted, true, GEOMETRY, Extra::None},
        {"INBNGEO ", &BLK1.IGEO, GEOMETRY_CHANNEL, S::Old, F::Binary, true, GEOMETRY, Extra::None},
        {"INRST   ", &BLK1.IIC, RESTART_IN_CHANNEL, S::Old, F::Binary, true, IN_RESTART, Extra::Restart},
        {"INBNRST ", &BLK1.IIC, RESTART_IN_CHANNEL, S::Old, F::Binary, false, IN_RESTART, Extra::Restart},
        {"OUTRST  ", &BLK1.IRSTOUT, RESTART_OUT_CHANNEL, S::Unknown, F::Binary, false, OUT_RESTART, Extra::None},
        {"OUTBNRST", &BLK1.IRSTOUT, RESTART_OUT_CHANNEL, S::Unknown, F::Binary, false, OUT_RESTART, Extra::None},
        {"OUTRES  ", &BLK1.IRESU, RESULTS_CHANNEL, S::Unknown, F::Unformatted, false, RESULTS, Extra::Results},
        {"OUTBNRES", &BLK1.IRESU, RESULTS_CHANNEL, S::Unknown, F::Binary, false, RESULTS, Extra::BinaryResults},
        {"METFIL  ", &BLKMET.IUMET, MET_CHANNEL, S::Old, F::Text, true, MET, Extra::MetFile},
        {"VELFIL  ", &BLK1.IVEL, VELOCITY_CHANNEL, S::Unknown, F::Unformatted, true, VELOCITY, Extra::None},
        {"VELBNFIL", &BLK1.IVEL, VELOCITY_CHANNEL, S::Unknown, F::Binary, true, VELOCITY, Extra::BinaryVelocity},
        {"OUT2GE  ", &BLK1.O2DGEO, GEOMETRY_2D_OUT_CHANNEL, S::Unknown, F::Unformatted, false, OUT_2D, Extra::None},
        {"OUTBN2GE", &BLK1.O2DGEO, GEOMETRY_2D_OUT_CHANNEL, S::Unknown, F::Binary, false, OUT_2D, Extra::None},
        {"OUT3GE  ", &BLK1.O3DGEO, GEOMETRY_3D_OUT_CHANNEL, S::Unknown, F::Unformatted, false, OUT_3D, Extra::None},
        {"OUTBN3GE", &BLK1.O3DGEO, GEOMETRY_3D_OUT_CHANNEL, S::Unknown, F::Binary, false, OUT_3D, Extra::None},
        {"OUTSPL  ", &BLKSP.ISPU, SELECTED_CHANNEL, S::Unknown, F::Text, false, SELECTED, Extra::None},
        {"IN3DGE  ", &BLK1.I3DGEO, GEOMETRY_3D_IN_CHANNEL, S::Unknown, F::Unformatted, false, IN_3D, Extra::None},
        {"INBN3DGE", &BLK1.I3DGEO, GEOMETRY_3D_IN_CHANNEL, S::Unknown, F::Binary, false, IN_3D, Extra::None},
        {"METOUT  ", &BLKTIM.LHEAT, MET_OUT_CHANNEL, S::Unknown, F::Text, false, MET_OUT, Extra::None},
        {"GRPHIN  ", &BLKTIM.IUGRF, GRAPH_CHANNEL, S::Unknown, F::Text, true, GRAPH, Extra::None},
        {"OUTMASS ", &BLK1.IMASS, MET_OUT_CHANNEL, S::Unknown, F::Text, false, NO_SLOT, Extra::None},
        {"INPELO  ", &BLKTIM.IPELO, PELO_CHANNEL, S::Old, F::Text, false, NO_SLOT, Extra::None},
    }};
    return table;
}

// Compares all 8 characters, so the id must come blank-padded. Returns nullptr for an id outside
// the table; otherwise the pointer stays valid for the whole run, as the table is static.
const Keyword* find_keyword(std::string_view id) {
    for (const Keyword& k : keywords())
        if (k.key == id) return &k;
    return nullptr;
}

void write_file_lines(std::string_view keyword, std::string_view name) {
    static const io::Format as_text("A");
    io::write(io::CONSOLE_OUT, as_text, io::Items{std::string("    File Parameter:  ") + std::string(keyword)});
    io::write(io::CONSOLE_OUT, as_text, io::Items{std::string("    File Name:       ") + std::string(name)});
}

// A checked input file must exist and hold at least 4 bytes.
void check_input_file(std::string_view keyword, const std::string& name) {
    static const io::Format as_text("A");
    static const io::Format size_line("A, I12");
    static constexpr std::string_view stop_line = " STOP in Subroutine FILE - File Not Found Error";
    // The name arrives padded to 64 characters and is trimmed before it is used as a path.
    const std::string_view path = io::trim_right(name);
    if (!io::file_exists(path)) {
        io::write(io::CONSOLE_OUT, as_text, io::Items{std::string_view(" >> Cannot find file ")});
        write_file_lines(keyword, name);
        io::write_free(io::CONSOLE_OUT, io::Items{stop_line});
        io::stop_code(7001);
    }
    const int64_t size = io::file_size(path);
    if (size < 4) {
        io::write(io::CONSOLE_OUT, as_text, io::Items{std::string_view(" >> Required input data file is empty ")});
        write_file_lines(keyword, name);
        // The cast to 32 bits is reached only with a size below 4.
        io::write(io::CONSOLE_OUT, size_line, io::Items{std::string_view("   Filesize = "), int32_t(size)});
        io::write_free(io::CONSOLE_OUT, io::Items{stop_line});
        io::stop_code(7002);
    }
}

// Outputs are the files a keyword writes; every other keyword names a file the run reads.
bool is_output(const Keyword& k) { return k.key.substr(0, 3) == "OUT" || k.key == "METOUT  "; }

// An output must not be a directory, nor one of the files the call reads, nor a file that an
// output of another channel writes (two roles in one file would mix or cut each other's
// records). Outputs of one channel are one role: the channel's later file takes both. A device
// or pipe takes whatever is written to it, from any number of outputs.
void refuse_output(std::string_view routine, const NamedFile& out, std::span<const NamedFile> inputs,
                   std::span<const NamedFile> outputs) {
    if (io::is_directory(out.name))
        input_error(routine, "OUTPUT FILE " + out.name + " (" + out.label + ") IS A DIRECTORY");
    // Comes before the exemption for devices, so a device that the call also reads is refused as
    // an output.
    for (const NamedFile& in : inputs)
        if (io::same_file(out.name, in.name))
            input_error(routine, "OUTPUT FILE " + out.name + " (" + out.label + ") WOULD REPLACE THE INPUT FILE " +
                                     in.name + " (" + in.label + ")");
    if (io::is_device(out.name)) return;
    // OUTRES and OUTBNRES may name one file, because they use the same channel; the same path on
    // two different channels ends in the error.
    for (const NamedFile& other : outputs)
        if (other.channel != out.channel && io::same_file(out.name, other.name))
            input_error(routine, "OUTPUT FILES " + other.name + " (" + other.label + ") AND " + out.name + " (" +
                                     out.label + ") ARE ONE FILE");
}

// A recognised line of the block, kept until the whole block is read. `keyword` points into the
// static table and `name` is still blank-padded.
struct BlockLine {
    const Keyword* keyword;
    std::string name;
};

// No output of the block (nor the echo file) may be a directory, one of the files the run
// reads or the file of another output, by whatever spelling or link: refused before any file
// of the block is opened.
void refuse_outputs_over_inputs(const std::vector<BlockLine>& lines) {
    // References to shared lists, not copies: what is collected here stays for
    // refuse_model_output, which tests further outputs against it.
    std::vector<NamedFile>& inputs = FILES_READ;
    std::vector<NamedFile>& outputs = FILES_WRITTEN;
    inputs.clear();
    outputs.clear();
    inputs.push_back({"CONTROL FILE", std::string(CONTROL_FILE)});
    for (const BlockLine& l : lines) {
        NamedFile f{std::string(io::trim_right(l.keyword->key)), std::string(io::trim_right(l.name)),
                    l.keyword->channel};
        // A blank name gives no path to compare, so it enters neither list.
        if (f.name.empty()) continue;
        (is_output(*l.keyword) ? outputs : inputs).push_back(std::move(f));
    }
    // The echo file has no keyword but is emptied when opened at the end of the block, so it has
    // to pass the same tests.
    outputs.push_back({"ECHO FILE", std::string(ECHO_FILE), ECHO_CHANNEL});
    // Each output is compared with those before it only. Three outputs give the pairs 2-1, 3-1 and
    // 3-2: every pair once, and none with itself.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        refuse_output("FILE", outputs[i], inputs, std::span<const NamedFile>(outputs.data(), i));
}

void open_named_file(const Keyword& k, const std::string& name, std::array<std::string, SLOT_COUNT>& slots) {
    // Only the path is trimmed; the slot below gets the padded name.
    const std::string_view path = io::trim_right(name);
    // An output holds only this call's records, even when none is written: it is emptied when
    // opened (in place: a link or a device stays what it is).
    io::open(k.channel, path, is_output(k) ? io::Status::Replace : k.status, k.form);
    *k.channel_var = k.channel;
    if (k.slot != NO_SLOT) slots[k.slot] = name;
    switch (k.extra) {
        // LOUT already holds the listing channel when this call is made.
        case Extra::Listing: BUFFILES(0); break;
        case Extra::Restart: BLK1.IRSTF = 1; break;
        case Extra::BinaryResults: BLKCHR.IBINRS = 1; break;
        case Extra::MetFile: BLKTIM.METMODE = 2; break;
        case Extra::BinaryVelocity: BLKCON.VELFNM = name; break;
        case Extra::None:
        case Extra::Results: break;
    }
}

void write_summary(const std::array<std::string, SLOT_COUNT>& slots) {
    static const io::Format line("A25, A64");
    // In the order of Slot. The first two lines are printed in any case, so without a ZQKFIL line
    // its label stands beside a blank name. The MET line depends on METMODE, which METFIL sets to
    // 2, and not on a channel number.
    const std::array<bool, SLOT_COUNT> shown = {
        true,
        true,
        BLK1.IBC > 0,
        BLK1.IGEO > 0,
        BLK1.IIC > 0,
        BLK1.IRSTOUT > 0,
        BLK1.IRESU > 0,
        BLKTIM.METMODE > 0,
        BLK1.IVEL > 0,
        BLK1.O2DGEO > 0,
        BLK1.O3DGEO > 0,
        BLKSP.ISPU > 0,
        BLK1.I3DGEO > 0,
        BLKTIM.LHEAT > 0,
        BLKTIM.IUGRF > 0,
    };
    for (int s = 0; s < SLOT_COUNT; ++s)
        if (shown[s]) io::write(BLK1.LOUT, line, io::Items{LABELS[s], std::string_view(slots[s])});
}

// Runs in stages: collect the lines, refuse conflicting outputs, check and open the files, write
// the summary. The refusal must come before the first open, because opening an output empties it:
// an input of the same name would be lost before the conflict was found.
void read_file_control_block() {
    static const io::Format keyword_line("A8, A64");
    std::array<std::string, SLOT_COUNT> slots;
    slots.fill(std::string(NAME_LENGTH, ' '));

    io::open(BLK1.ICTL, CONTROL_FILE, io::Status::Old, io::Form::Text);
    slots[CONTROL] = io::fixed(CONTROL_FILE, NAME_LENGTH);

    // The whole block is read before any of its files is opened.
    std::vector<BlockLine> lines;
    std::string name(NAME_LENGTH, ' ');
    for (;;) {
        // Columns 1 to 8 go to CARDID and the next 64 to the name, so a file name must start in
        // column 9 or later.
        io::read(BLK1.ICTL, keyword_line, io::Targets{io::text(BLKCHR.CARDID, 8), io::text(name, NAME_LENGTH)});
        STRIPCMT(name, NAME_LENGTH);
        // The only exit from the loop; the comparison needs the two trailing blanks.
        if (BLKCHR.CARDID == "ENDFIL  ") break;
        const Keyword* k = find_keyword(BLKCHR.CARDID);
        if (k == nullptr) continue;  // blank lines, comments, unknown keywords
        lines.push_back({k, name});
    }
    refuse_outputs_over_inputs(lines);
    // Files are opened in block order, each checked just before its own open. When a check stops
    // the run, the files named on earlier lines have already been opened.
    for (const BlockLine& l : lines) {
        if (l.keyword->checked) check_input_file(l.keyword->key, l.name);
        open_named_file(*l.keyword, l.name, slots);
    }

    // LOUT gets its channel from an OUTFIL line. The test must precede write_summary, which writes
    // to that channel, and its messages go to the console because there is no listing.
    if (BLK1.LOUT == 0) {
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" ERROR ---- NO OUTPUT FILE DEFINED")});
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view("   EXECUTION TERMINATED")});
        io::write_free(io::CONSOLE_OUT, io::Items{std::string_view(" STOP in Subroutine FILE")});
        io::stop_code(7003);
    }
    write_summary(slots);
    BLK1.IBUFU0 = BUFFER_CHANNEL;
    // Opened last, but its name was already tested together with the outputs of the block.
    io::open(ECHO_CHANNEL, ECHO_FILE, io::Status::Replace, io::Form::Text);
}

}  // namespace

void STRIPCMT(std::string& S, int32_t L) {
    // The smaller of the two lengths keeps the loop inside S. A marker is found only if both its
    // characters lie within the first L positions.
    const std::size_t length = std::min<std::size_t>(S.size(), L > 0 ? std::size_t(L) : 0);
    const std::size_t start = std::string_view(S).substr(0, length).find("/*");
    if (start == std::string::npos) return;
    for (std::size_t i = start; i < length; ++i) S[i] = ' ';
}

// Puts an output that is not named in the block through the same tests. It must be called before
// that file is opened for writing, and after FILE(1), which clears and refills both lists.
void refuse_model_output(std::string_view routine, std::string_view label, std::string_view name, int32_t channel) {
    const NamedFile out{std::string(label), std::string(io::trim_right(name)), channel};
    refuse_output(routine, out, FILES_READ, FILES_WRITTEN);
    // Added so that the next output tested is compared with this one as well.
    FILES_WRITTEN.push_back(out);
}

void FILE(int32_t mode) {
    // The resets come before the block is read, since reading it sets the channel variables anew.
    reset_file_channels();
    reset_heat_budget();
    // With any other mode no file is opened and only the resets take place.
    if (mode == 1) read_file_control_block();
    reset_mesh_arrays();
}

}  // namespace model
