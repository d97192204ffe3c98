#pragma once
// The files the current model call reads, as its file-control block names them: the outputs
// opened later in the call (the tidal averaging's) are refused over any of them. Every
// file-control block lists them afresh.

#include <string>
#include <vector>

namespace model {

/// A file of the model call: the keyword that names it (or what a fixed name is) and its name
/// without trailing blanks.
struct NamedFile {
    std::string label;
    std::string name;
};

extern std::vector<NamedFile> FILES_READ;

}  // namespace model
