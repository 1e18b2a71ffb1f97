// SPDX-License-Identifier: MIT
// The lines pcmz adds on standard error to say why a pass stopped or what
// looks wrong with its source. Each is the words of one line, without the
// program's name (and "warning: "), the source's path before a reason, or
// the line end, which their printer adds: the Python module gives the same
// words in its exceptions and warnings. A text is empty when there is
// nothing to say.
#ifndef PCMZ_PASS_REASONS_H
#define PCMZ_PASS_REASONS_H

#include <string>

#include "pcmz/engine/conversion.h"

namespace pcmz {

// For bad text: where the bad character stands and what it is.
std::string bad_text_reason(const PassResult& result);

// For a binary sample source that is a container file: what it is and how
// to take its samples out. For a source that is a stream, `pipeline_step`
// is this run's pcmz command as a step of a pipeline (reading `-`), which
// riffpeel is then put before.
std::string container_warning(const char* source_path, const PassResult& result, const std::string& pipeline_step = {});

} // namespace pcmz

#endif
