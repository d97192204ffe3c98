#pragma once
// Channel numbers of the process's files, the model's and the station-weights driver's, all in
// one table so that a new file finds a free number here and no number means two files. The
// channel variables of the blocks (ICTL, LOUT, IGEO, ...) hold the model's numbers while their
// file is open and 0 when it is not named. The console is io::CONSOLE_OUT and io::CONSOLE_IN.

#include <cstdint>

#include "io/channels.hpp"

namespace model {

inline constexpr int32_t CONTROL_CHANNEL = 2;           ///< control file "w0.txt" (ICTL)
inline constexpr int32_t LISTING_CHANNEL = 3;           ///< listing, "OUTFIL" (LOUT)
inline constexpr int32_t MET_CHANNEL = 4;               ///< met file, "METFIL" (IUMET)
inline constexpr int32_t BUFFER_CHANNEL = 9;            ///< solver buffer file (IBUFU0, IBUFU)
inline constexpr int32_t LOAD_FILE_CHANNEL = 12;        ///< load file named at the console (IUGRF)
inline constexpr int32_t ZQK_CHANNEL = 30;              ///< constituent-definition file, "ZQKFIL" (IUZQK)
inline constexpr int32_t ORDER_CACHE_CHANNEL = 58;      ///< element-order cache file "OPTM_TMP"
inline constexpr int32_t GEOMETRY_CHANNEL = 60;         ///< geometry file, "INGEO", "INBNGEO" (IGEO)
inline constexpr int32_t BC_CHANNEL = 61;               ///< alternate card file, "BCFIL" (IBC)
inline constexpr int32_t RESTART_IN_CHANNEL = 62;       ///< restart input, "INRST", "INBNRST" (IIC)
inline constexpr int32_t RESTART_OUT_CHANNEL = 63;      ///< restart output, "OUTRST", "OUTBNRST" (IRSTOUT)
inline constexpr int32_t RESULTS_CHANNEL = 64;          ///< results file, "OUTRES", "OUTBNRES" (IRESU)
inline constexpr int32_t VELOCITY_CHANNEL = 65;         ///< velocity file, "VELFIL", "VELBNFIL" (IVEL)
inline constexpr int32_t GEOMETRY_3D_IN_CHANNEL = 66;   ///< "IN3DGE", "INBN3DGE" (I3DGEO)
inline constexpr int32_t GEOMETRY_3D_OUT_CHANNEL = 67;  ///< "OUT3GE", "OUTBN3GE" (O3DGEO)
inline constexpr int32_t GEOMETRY_2D_OUT_CHANNEL = 68;  ///< "OUT2GE", "OUTBN2GE" (O2DGEO)
inline constexpr int32_t SELECTED_CHANNEL = 69;         ///< selected-node output, "OUTSPL" (ISPU)
/// Heat-budget file "METOUT" (LHEAT) and mass output "OUTMASS" (IMASS): one channel; when both
/// are named, the later keyword's file replaces the earlier one and both write to it.
inline constexpr int32_t MET_OUT_CHANNEL = 70;
inline constexpr int32_t GRAPH_CHANNEL = 71;     ///< graph (load) input, "GRPHIN" (IUGRF)
inline constexpr int32_t ECHO_CHANNEL = 75;      ///< card echo "MESSTORVEQ.DAT"
inline constexpr int32_t SNAPSHOT_CHANNEL = 88;  ///< velocity snapshots saved with a factorisation
inline constexpr int32_t WIDTH_CHANNEL = 112;    ///< top widths of the area loads (never opened: "fort.112")
inline constexpr int32_t PELO_CHANNEL = 121;     ///< element inflow data set, "INPELO" (IPELO)
/// Tidal averaging: the velocity file read a second time (IUAVG), its progress lines (never
/// opened: "fort.124") and the means "avg.vrs".
inline constexpr int32_t AVERAGING_VELOCITY_CHANNEL = 123;
inline constexpr int32_t AVERAGING_LOG_CHANNEL = 124;
inline constexpr int32_t AVERAGING_OUTPUT_CHANNEL = 125;
/// The front-width and equation-count reports (LUNERR): the console.
inline constexpr int32_t REPORT_CHANNEL = io::CONSOLE_OUT;

}  // namespace model

namespace driver {

inline constexpr int GRID_CHANNEL = 21;          ///< the grid file, read once
inline constexpr int POLYGON_CHANNEL = 22;       ///< the polygon file
inline constexpr int STATION_CHANNEL = 23;       ///< the station file
inline constexpr int RESULTS_READ_CHANNEL = 24;  ///< the model's results file "w0.brs", read back
inline constexpr int WEIGHTS_READ_CHANNEL = 25;  ///< a weights file read back (the weights map tool)
/// The two generated model input files, "w0.txt" and "noDecay5.zqk"; each is closed before the
/// model runs (which reads them on model::CONTROL_CHANNEL and model::ZQK_CHANNEL).
inline constexpr int CONTROL_WRITE_CHANNEL = 72;
inline constexpr int ZQK_WRITE_CHANNEL = 73;
inline constexpr int LOG_CHANNEL = 97;    ///< "vordelmax.log", open for the whole run
inline constexpr int INPUT_CHANNEL = 98;  ///< the input file naming the four files

}  // namespace driver

namespace model::channel_table {

/// Every number of the table once (the console excepted).
inline constexpr int32_t ALL[] = {
    CONTROL_CHANNEL,
    LISTING_CHANNEL,
    MET_CHANNEL,
    BUFFER_CHANNEL,
    LOAD_FILE_CHANNEL,
    ZQK_CHANNEL,
    ORDER_CACHE_CHANNEL,
    GEOMETRY_CHANNEL,
    BC_CHANNEL,
    RESTART_IN_CHANNEL,
    RESTART_OUT_CHANNEL,
    RESULTS_CHANNEL,
    VELOCITY_CHANNEL,
    GEOMETRY_3D_IN_CHANNEL,
    GEOMETRY_3D_OUT_CHANNEL,
    GEOMETRY_2D_OUT_CHANNEL,
    SELECTED_CHANNEL,
    MET_OUT_CHANNEL,
    GRAPH_CHANNEL,
    ECHO_CHANNEL,
    SNAPSHOT_CHANNEL,
    WIDTH_CHANNEL,
    PELO_CHANNEL,
    AVERAGING_VELOCITY_CHANNEL,
    AVERAGING_LOG_CHANNEL,
    AVERAGING_OUTPUT_CHANNEL,
    driver::GRID_CHANNEL,
    driver::POLYGON_CHANNEL,
    driver::STATION_CHANNEL,
    driver::RESULTS_READ_CHANNEL,
    driver::WEIGHTS_READ_CHANNEL,
    driver::CONTROL_WRITE_CHANNEL,
    driver::ZQK_WRITE_CHANNEL,
    driver::LOG_CHANNEL,
    driver::INPUT_CHANNEL,
};

constexpr bool numbers_distinct() {
    for (int32_t a : ALL) {
        if (a <= 0) return false;
        int32_t seen = 0;
        for (int32_t b : ALL) seen += a == b ? 1 : 0;
        if (seen != 1) return false;
    }
    return true;
}
static_assert(numbers_distinct(), "a channel number of the table stands for two files");

}  // namespace model::channel_table
