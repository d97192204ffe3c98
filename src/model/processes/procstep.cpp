/*
 * Dispatches the process routines by phase and keeps the clock and calendar. Mode 0 must move the
 * clock once per step, either inside RADIAT or through advance_clock, and both turn the day with
 * next_day.
 */
#include "model/processes/procstep.hpp"

#include "model/common/blk1.hpp"
#include "model/common/blkcon.hpp"
#include "model/common/blktim.hpp"
#include "model/processes/bedlay.hpp"
#include "model/processes/bedshr.hpp"
#include "model/processes/deprate.hpp"
#include "model/processes/erosion.hpp"
#include "model/processes/radiat.hpp"
#include "model/processes/sandbed.hpp"
#include "model/processes/sediment.hpp"
#include "model/processes/setvel.hpp"
#include "model/processes/waveshr.hpp"

namespace model {

namespace {

bool heat_budget() {
    const Blkcon& con = BLKCON;
    return (con.ITEMP > 0 && con.IPASSK(con.ITEMP) != 0) || con.IALG > 0 || con.ICOLIF > 0;
}

void start_of_step() {
    if (heat_budget()) RADIAT();
    else advance_clock();
    if (BLKCON.ISSED > 0) {
        SETVEL();
        BEDSHR();
        WAVESHR();
        DEPRATE();
        EROSMASS();
        // EROSSURF follows EROSMASS because it erodes only where the upper layers are empty, so
        // layers cleared in this step already count.
        EROSSURF();
    }
}

void start_of_iteration() {
    if (BLKCON.ISAND <= 0) return;
    if (BLK1.ITER == 1) {
        BEDSHR();
        SEDIMENT();
        SANDRELX();
    } else if (BLK1.DELT == 0.0f) {
        SANDRELX();
    }
}

void end_of_step() {
    if (BLKCON.ISAND > 0) SANDBED();
    if (BLKCON.ISSED > 0) {
        int32_t two = 2;
        BEDLAY(two);
    }
}

}  // namespace

void advance_clock() {
    Blktim& T = BLKTIM;
    float h = T.HOUR + BLK1.DELT / 3600.0f;
    // A step of more than a day passes several midnights: each moves the day on. (An hour so
    // large that taking 24 off no longer changes it is left as it is.)
    bool wrapped = false;
    // From hour 20 a step of 108000 s gives 50, then 26, then 2: two days pass and HOUR and TET
    // end at 2. Exactly 24 stays 24.
    while (h > 24.0f && h - 24.0f < h) {
        h = h - 24.0f;
        wrapped = true;
        next_day();
    }
    T.HOUR = h;
    if (wrapped) BLK1.TET = h;
}

void next_day() {
    Blktim& T = BLKTIM;
    T.DAYOFY = T.DAYOFY + 1.0f;
    // The length is that of the year being left, so it is taken before IYR moves: day 366 of a
    // 365-day year becomes day 1.
    const float year = (T.IYR % 4 == 0) ? 366.0f : 365.0f;
    if (T.DAYOFY > year) {
        T.IYR = T.IYR + 1;
        T.DAYOFY = T.DAYOFY - year;
    }
}

void PROCSTEP(int32_t& MODE) {
    switch (MODE) {
        case 0: start_of_step(); break;
        case 1: start_of_iteration(); break;
        case 2: end_of_step(); break;
        default: break;
    }
}

}  // namespace model
