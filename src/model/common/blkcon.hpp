#pragma once
// Block BLKCON: constituents and their positions, kinetic constants, solution passes.

#include <cstdint>
#include <string>

#include "model/common/arrays.hpp"
#include "model/common/param.hpp"

namespace model {

struct Blkcon {
    Array1<int32_t, MQL> ITYPQ;   ///< type code 1..15 of each constituent 1..20
    int32_t IALG = 0;             ///< position (1..20) of the algae constituent, 0 when absent
    int32_t IORGN = 0;            ///< position of organic nitrogen, 0 when absent
    int32_t INH3 = 0;             ///< position of ammonia, 0 when absent
    int32_t INO2 = 0;             ///< position of nitrite, 0 when absent
    int32_t INO3 = 0;             ///< position of nitrate, 0 when absent
    int32_t IORGP = 0;            ///< position of organic phosphorus, 0 when absent
    int32_t ISSED = 0;            ///< position of cohesive suspended sediment, 0 when absent
    int32_t ISAND = 0;            ///< position of sand, 0 when absent
    int32_t IPO4 = 0;             ///< position of phosphate, 0 when absent
    int32_t IBOD = 0;             ///< position of BOD, 0 when absent
    int32_t IDO = 0;              ///< position of dissolved oxygen, 0 when absent
    int32_t ITEMP = 0;            ///< position of temperature, 0 when absent
    int32_t ISALIN = 0;           ///< position of salinity (conductivity), 0 when absent
    int32_t ICOLIF = 0;           ///< position of coliforms, 0 when absent
    Array1<int32_t, MARBQ> IARB;  ///< positions of the arbitrary constituents 1..6
    Array2<int32_t, MARBQ, 7>
        ICOUPL;        ///< per arbitrary constituent n: (n,1) coupled count (at most 6), (n,2..7) coupled slots
    int32_t NARB = 0;  ///< number of arbitrary (type-1) constituents
    Array1<int32_t, MARBQ> NCPL;                                ///< copy of ICOUPL(n,1) per arbitrary constituent 1..6
    Array1<std::string, MARBQ> ARBNAM = blank_texts<MARBQ>(4);  ///< name of each arbitrary constituent, 4 characters
    Array1<float, 4>
        ALPHA14;  ///< algae: nitrogen fraction, phosphorus fraction, O2 produced per growth, O2 used per respiration
    float ALPH5 = 0.0f;              ///< oxygen per unit NH3 oxidised
    float ALPH6 = 0.0f;              ///< oxygen per unit NO2 oxidised
    float ALPH0 = 0.0f;              ///< chlorophyll to algae mass
    Array1<float, 3> THALG;          ///< algae temperature factors 1..3
    Array1<float, 5> THNIT;          ///< nitrogen temperature factors 1..5
    Array1<float, 3> THPHO;          ///< phosphorus temperature factors 1..3
    Array1<float, 4> THDOB;          ///< DO and BOD temperature factors 1..4
    Array1<float, 2> THCOL;          ///< coliform factors 1..2
    Array1<float, MARBQ> THARBS;     ///< settling temperature factor per arbitrary constituent 1..6
    Array1<float, MARBQ> THARBB;     ///< benthic-source temperature factor per arbitrary constituent 1..6
    Array2<float, MARBQ, 6> THARBC;  ///< growth temperature factor (arbitrary constituent, coupled constituent 1..6)
    float PREFN = 0.0f;              ///< ammonia preference (the constituent file always leaves it 0)
    float XKL = 0.0f;                ///< half-saturation of light
    float XKN = 0.0f;                ///< half-saturation of nitrogen
    float XKP = 0.0f;                ///< half-saturation of phosphate
    Array1<float, 3> EXTALG;         ///< background extinction, linear and two-thirds-power self-shading, 1-based
    float XKNIT = 0.0f;              ///< nitrification inhibition
    float O2C = 0.0f;                ///< oxygen to carbon ratio (default 2.67)
    float ELEVS = 0.0f;              ///< site elevation
    float XLAT = 0.0f;               ///< latitude, degrees
    float XLONG = 0.0f;              ///< longitude, degrees
    float STDMER = 0.0f;             ///< standard meridian, degrees
    int32_t IDAYW = 0;               ///< starting day kept for the heat budget
    float HOURW = 0.0f;              ///< starting hour kept for the heat budget
    // Thread-local, not members of the block's instance: the values at the current integration
    // point belong to the thread that integrates (the element routines of a pass run on the
    // solver's worker threads; model/solver/parallel/tuned.hpp says what runs where).
    static inline thread_local Array1<float, MQL>
        SRC;  ///< zero-order source per constituent at the current integration point
    static inline thread_local Array1<float, MQL>
        DKR;                          ///< first-order rate per constituent at the current integration point
    Array1<int32_t, MQL> IPASSK;      ///< solution pass of each constituent (sign kept; 0 = not solved)
    int32_t NPASS = 0;                ///< number of solution passes
    Array2<int32_t, MQL, MQL> IQLST;  ///< members of each pass (pass, position); negative = rate enters the matrix
    Array1<int32_t, MQL> NQGL;        ///< members per pass
    int32_t NPS = 0;                  ///< current pass (also the last value of several routines' pass counters)
    int32_t NQG = 0;                  ///< members of the current pass
    // Thread-local as SRC and DKR.
    static inline thread_local float SETV = 0.0f;    ///< settling velocity at the current point
    static inline thread_local float SEDSRC = 0.0f;  ///< sediment source at the current point
    Array1<float, MQL> CMIN;     ///< boundary distribution minimum per constituent (BD cards; default 1.0)
    Array1<float, MQL> CPOWER;   ///< boundary distribution power per constituent (BD cards; default 1.0)
    float EXTSOL = 0.0f;         ///< solar extinction coefficient, 1/m
    int32_t IREAER = 0;          ///< reaeration option 0..3
    float XKLMIN = 0.0f;         ///< minimum surface transfer coefficient, m/day
    Array1<int32_t, 2> VELSW;    ///< velocity-input words
    Array1<float, 100> ZQKWK;    ///< work of the constituent-definition reader
    Array1<int32_t, MQL> IBEDM;  ///< BEDM value per constituent
    Array1<int32_t, MQL> IBEDQ;  ///< bed-coupling flag per constituent
    int32_t NBEDQ = 0;           ///< number of bed-coupled constituents
    int32_t ISVBED = 0;          ///< 1 when an SVWQBED card was read
    int32_t ISTEPW = 0;          ///< word zeroed at the start of a run
    Array1<float, MNP> AVGN;     ///< node accumulator zeroed each iteration
    Array1<float, MNP> AVG1;     ///< node accumulator zeroed each iteration
    Array1<float, MNP> AVG2;     ///< node accumulator zeroed each iteration
    std::string VELFNM = std::string(64, ' ');  ///< name of the raw binary velocity file, for re-opening, 64 characters
};

extern Blkcon BLKCON;

}  // namespace model
