// The listing's banner and the solver's buffer-file scheme.

#include "model/solver/buffiles.hpp"

#include <string>
#include <string_view>

#include "io/channels.hpp"
#include "io/format.hpp"
#include "io/platform.hpp"
#include "model/common/blocks.hpp"
#include "model/common/input_stop.hpp"
#include "model/input/listing_heading.hpp"

namespace model {

namespace {

// Sets up the solver's buffer-file scheme at the start of a run and removes the numbered files
// later, both through BUFFILES. The two calls share BLKBUF: the scheme number set by the first
// decides how the second builds the file names, so the set-up call has to come first.
void write_heading() {
    write_listing_banner(BLK1.LOUT);
    io::write_free(BLK1.LOUT, io::Items{std::string_view("IOPTZD HAS SET TO"), BLK1.IOPTZD});
}

void write_scheme_note() {
    static constexpr std::string_view note[] = {
        "  IVRSID=4: THE SOLVER'S ELIMINATED EQUATIONS GO TO NUMBERED BUFFER FILES.",
        "  DIRECT ACCESS IS EMULATED BY SEVERAL SEQUENTIAL FILES,",
        "  EACH OPENED AS REQUIRED WHEN A BLOCK OF EQUATIONS IS",
        "  WRITTEN OR READ BACK FOR THE BACK-SUBSTITUTION.",
        "  MANY FILES MAY BE LEFT ON DISK WHEN A RUN ENDS",
        "  BEFORE THEY ARE DELETED; THEY MAY BE REMOVED BY HAND.",
    };
    for (std::string_view line : note) io::write_line(BLK1.LOUT, line);
    io::write_line(BLK1.LOUT, "");
}

// Name of numbered buffer file i under the current scheme.
std::string buffer_name(int32_t i) {
    // The number is padded with zeros to four digits, so file 7 becomes 0007.
    static const io::Format number("I4.4");
    BLKBUF.BUFNUM = io::write_text(number, io::Items{i}, 4);
    // Scheme 4 puts a dot between prefix and number, otherwise they are joined directly. The name
    // also stays in BLKBUF.
    if (BLKBUF.IVRSID == 4) {
        BLKBUF.BUFNAM = BLKBUF.BUFPRE + "." + BLKBUF.BUFNUM;
        return BLKBUF.BUFNAM;
    }
    BLKBUF.BUFNM6 = BLKBUF.BUFPRE + BLKBUF.BUFNUM;
    return BLKBUF.BUFNM6;
}

void delete_buffer_files() {
    if (BLKBUF.NBF == 0 || (BLKBUF.IVRSID != 4 && BLKBUF.IVRSID != 6)) return;
    // The count is checked before it bounds the loop that indexes IBFDEL.
    verify_index({"BUFFILES", "SOLVER BUFFERS"}, "BUFFER FILE COUNT", BLKBUF.NBF, 0, MBUFF);
    for (int32_t i = 1; i <= BLKBUF.NBF; ++i) {
        io::write_free(io::CONSOLE_OUT, io::Items{BLKBUF.IBFDEL(i)});
        if (BLKBUF.IBFDEL(i) == 1) continue;
        const std::string name = buffer_name(i);
        // The files share one channel, so it is released before the next name is opened on it.
        io::close(BLK1.IBUFU);
        io::open(BLK1.IBUFU, io::trim_right(name), io::Status::Unknown, io::Form::Unformatted);
        // Closing with true is what deletes the file. IBFDEL is left unchanged, so another call
        // goes through the same files again.
        io::close(BLK1.IBUFU, true);
    }
}

}  // namespace

void BUFFILES(int32_t mode) {
    if (mode < 1) {
        BLKBUF.MBUF = int32_t(MBUFSZ);
        write_heading();
        BLKBUF.IVRSID = 4;
        write_scheme_note();
        return;
    }
    delete_buffer_files();
}

}  // namespace model
