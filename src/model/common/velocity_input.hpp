#pragma once
// State of the velocity input (GETVEL) that lasts from one step to the next. Its run state is
// cleared at the first step of every run (reset_velocity_input, which clears the record buffers
// too when the run reads the velocity file); the snapshot count and the snapshot steps are kept
// with the snapshot file (channel 88), which stays open between model calls.

#include <array>
#include <cstdint>
#include <vector>

#include "io/binary.hpp"
#include "model/common/velocity_record.hpp"

namespace model {

struct VelocityInput {
    int32_t mode = 0;       ///< MBAND when negative, else MBAND mod 100 (set at every call)
    int32_t snapshots = 0;  ///< snapshot records read since channel 88 was last rewound (kept)

    /// What a run builds up step by step, cleared at its first step.
    struct Run {
        int32_t progress = 0;             ///< 0 cleared, 1 snapshot count reset, 2 first interpolation made
        bool snapshot_open = false;       ///< channel 88 has been opened in this run
        bool snapshot_written = false;    ///< the last operation on channel 88 was a write
        float t_prev = 0.0f;              ///< time of the previous record with the offset TC, hours
        float t_next = 0.0f;              ///< time of the next record with the offset TC, hours
        float hr_prev = 0.0f;             ///< year shift of the previous record, hours
        float hr_next = 0.0f;             ///< year shift of the next record, hours
        float TC = 0.0f;                  ///< time offset of the current cycle of the file, hours
        float CY = 0.0f;                  ///< cycle offset, hours
        float t_first = 0.0f;             ///< raw time of the first record of the file, hours
        bool first_set = false;           ///< t_first holds the first record's time
        float t_raw = 0.0f;               ///< raw time of the last record read, hours
        int32_t records = 0;              ///< records read in this run
        int32_t buffered = 0;             ///< records taken into the next buffer in this run (mode 0)
        int32_t read_since_rewind = 0;    ///< records read since the file was last rewound
        int32_t usable_since_rewind = 0;  ///< of these, the records within END TIME ON FILE
        double time_before = 0.0;         ///< time of the record read before in this pass, with its year shift, hours
        int32_t year_flag_long = 1;       ///< long layout: 1 the records carry the year, 2 they do not
        int32_t year_flag_short = 1;      ///< short layout: the same
    };
    Run run;

    /// The "previous" and "next" record buffers of mode 0 (mode 1 reads into the next one):
    /// buffers[next_buffer] is the next record, the other one the previous record.
    std::array<velfile::Record, 2> buffers;
    int32_t next_buffer = 0;

    /// The step that wrote each record of channel 88, in file order: a re-use step writes none,
    /// so a snapshot is found by its step, not by its place (kept, as the count is).
    std::vector<int32_t> snapshot_steps;

    /// Room for the bytes of a snapshot written or read (no value kept from one to the next).
    io::ByteWriter snapshot_out;
    std::vector<uint8_t> snapshot_in;
};

extern VelocityInput VELOCITY_INPUT;

}  // namespace model
