#pragma once
// The files of the current model call, as its file-control block names them: the files it
// reads, and the files it writes (the block's outputs, the echo file and the fixed names
// written later in the call). An output opened after the block is refused over any of them.
// Every file-control block lists them afresh.

#include <cstdint>
#include <string>
#include <vector>

namespace model {

/// A file of the model call: the keyword that names it (or what a fixed name is), its name
/// without trailing blanks and, for an output, the channel it is written on.
struct NamedFile {
    std::string label;
    std::string name;
    int32_t channel = 0;
};

extern std::vector<NamedFile> FILES_READ;
extern std::vector<NamedFile> FILES_WRITTEN;

}  // namespace model
