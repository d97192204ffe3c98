#pragma once
// The station-weights driver's data: polygons, stations, the polygon/node search, the model
// results of one run and the weights table. Sized from the input; all indices 1-based.

#include <cstdint>
#include <string>
#include <vector>

#include "model/common/channel_numbers.hpp"

namespace driver {

inline constexpr int32_t MAXVERT = 99;  ///< vertices per polygon
inline constexpr int32_t MAXSTA = 99;   ///< stations (the weights file's limit)
inline constexpr int SNAME_LENGTH = 50;

/// A rows x cols table with 1-based indices, first index fastest (column j contiguous).
template <class T>
class Table {
public:
    Table() = default;
    Table(int32_t rows, int32_t cols, T value = T{})
        : rows_(rows), cols_(cols), v_(std::size_t(rows) * std::size_t(cols), value) {}
    T& operator()(int32_t i, int32_t j) { return v_[at(i, j)]; }
    const T& operator()(int32_t i, int32_t j) const { return v_[at(i, j)]; }
    T* column(int32_t j) { return v_.data() + std::size_t(rows_) * std::size_t(j - 1); }
    const T* column(int32_t j) const { return v_.data() + std::size_t(rows_) * std::size_t(j - 1); }
    int32_t rows() const { return rows_; }
    int32_t cols() const { return cols_; }

private:
    std::size_t at(int32_t i, int32_t j) const { return std::size_t(i - 1) + std::size_t(rows_) * std::size_t(j - 1); }
    int32_t rows_ = 0, cols_ = 0;
    std::vector<T> v_;
};

/// Polygon file content. Vertex v of polygon p: PX(p, v), PY(p, v), v = 1..NV(p).
struct Polygons {
    int32_t NPOLY = 0;
    std::vector<int32_t> NV;  ///< NV[p-1]
    Table<double> PX, PY;     ///< NPOLY x 99
    int32_t nv(int32_t p) const { return NV[std::size_t(p - 1)]; }
    /// Vertices of polygon p as one array (row p of PX / PY, stride NPOLY).
    std::vector<double> xs(int32_t p) const;
    std::vector<double> ys(int32_t p) const;
};

/// Station file content, in file order.
struct Stations {
    int32_t NSTA = 0;
    std::vector<double> SX, SY;      ///< SX[s-1]
    std::vector<std::string> SNAME;  ///< 50 characters each, blank-padded
};

/// Where polygons, stations and grid nodes meet.
struct Search {
    std::vector<double> PAREA, PCX, PCY;     ///< per polygon: signed area, centroid
    std::vector<int32_t> NODEC;              ///< per polygon: grid node nearest the centroid
    std::vector<int32_t> NODES;              ///< per station: grid node nearest the station
    std::vector<int32_t> SPOLY;              ///< per station: its polygon
    std::vector<int32_t> NPTS;               ///< per polygon: number of grid nodes inside that an active element uses
    std::vector<std::vector<int32_t>> IPTS;  ///< per polygon: those nodes, increasing
};

/// The model results of one run: CRES(n, k), n = 1..NPR nodes, k = 1..NQ constituents.
struct Results {
    int32_t NQ = 0;   ///< constituent count of the last file read
    int32_t NPR = 0;  ///< node count of the last file read
    Table<float> CRES;
};

/// Weights table WGT(p, s), p = 1..NPOLY, s = 1..NSTA.
struct Weights {
    Table<double> WGT;
};

/// The data of one station-weights run beside the grid block `geom`.
struct RunData {
    Polygons poly;
    Stations sta;
    Search search;
    Results res;
    Weights wgt;
};

}  // namespace driver
