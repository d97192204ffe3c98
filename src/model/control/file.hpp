#pragma once
// File management at the start of a model call: the file-control block at the head of the
// control file "w0.txt", the files it names on their channels, the summary of file names in
// the listing, the echo file, and the reset of channels and node and element arrays.
//
// The reset rules of the blocks are in model/common/reset.hpp. The layers above keep state of
// their own for the process, which FILE resets none of, so that a later model call takes it again:
// - the solver's stored factorisation with its owner and record (STORED_FACTOR,
//   model/solver/storedfactor.hpp), its caches (SOLVE_CACHE, model/solver/solvecache.hpp) and
//   the row store's work rows (ROWSTORE_WORK, model/solver/rowstore_work.hpp), all defined in
//   model/solver/solver_state.cpp and forgotten only by StoredFactor::forget;
// - the element results of the matrix passes, each with the words it was computed from
//   (ELEMENT_REUSE, model/solver/parallel/element_reuse.hpp), taken again only where those
//   words are the same;
// - the geometry reader's group buffer and the mesh group it decoded last, with its bytes and its
//   check (GEOM_DECODE_CACHE, model/mesh/geom_decode_cache.hpp), taken again only for a group
//   of exactly the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

/// Mode 1: resets the channel variables, opens the control file on ICTL, reads the
/// file-control block up to "ENDFIL" (keyword A8, name A64), checks and opens each named
/// file on its keyword's channel, requires an "OUTFIL" line (stop 7003), writes the summary
/// of file names to the listing, opens the echo file, then resets the node and element arrays.
/// Checked input files that are missing stop with 7001, those under 4 bytes with 7002. An
/// output (or the echo file) named as a directory, as one of the files the call reads or as the
/// file of an output of another channel, by any spelling or link, stops the run before any file
/// of the block is opened; outputs are emptied when opened, never removed.
/// Any other mode: resets the channel variables and the arrays only.
void FILE(int32_t mode);

/// Ends the run (the line "ERROR -- ..." and "STOP in <routine>") when `name`, a file the model
/// writes on `channel` after FILE (what it is: `label`), is a directory, one of the files the
/// current model call reads, or the file of an output of another channel (the block's outputs,
/// the echo file and the files passed here before); otherwise it joins those outputs.
void refuse_model_output(std::string_view routine, std::string_view label, std::string_view name, int32_t channel);

/// Blanks the first L characters of S from the first "/*" up to the last non-blank character.
void STRIPCMT(std::string& S, int32_t L);

}  // namespace model
