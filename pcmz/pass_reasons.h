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

// For a binary source that begins as hex text does: that it looks like the
// text form, and how to read it so. With this run's `destination_path` (the
// programs), the run's command with the source's form letter t, as a step
// of the pipeline the source comes through where it is a stream; without
// one (the Python module), the form's name.
std::string text_as_binary_warning(const char* source_path, const PassResult& result, const ConversionMode& mode,
                                   const char* destination_path = nullptr, bool source_is_stream = false);

// For a decode from text that held no value of more than two hex digits:
// how many values it read, and what the text form of codes is.
std::string two_digit_codes_warning(const char* source_path, const PassResult& result);

} // namespace pcmz

#endif
