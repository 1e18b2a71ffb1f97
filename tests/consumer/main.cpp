// SPDX-License-Identifier: MIT
// A C++11 program with a Sample type of its own, which the namespaced codec
// leaves alone; it checks the codes that the installed pcmz program made at
// build time against the library's block encoder.
#define PCMZ_NO_GLOBAL_NAMES
#include <pcmz/codec.h>

#include <cstdio>
#include <vector>

#include "vectors.h"

bool legacy_names_work();
bool span_forms_work();

namespace {

struct Sample {
    double seconds;
    double value;
};

bool program_vectors_match()
{
    std::vector<pcmz::Sample> samples;
    for (int i = 0; i < vector_count; ++i) {
        samples.push_back(vector_sample(i));
    }
    std::vector<pcmz::Code> expected(samples.size());
    pcmz::encode_samples(samples.data(), expected.data(), samples.size());

    std::vector<pcmz::Code> made(samples.size() + 1);
    std::FILE* file = std::fopen(VECTORS_FILE, "rb");
    if (file == nullptr) {
        return false;
    }
    const std::size_t got = std::fread(made.data(), 1, made.size(), file);
    std::fclose(file);
    made.resize(got);
    std::printf("pcmz and riffpeel made %u codes, %s\n", static_cast<unsigned>(got),
                made == expected ? "all as the library encodes them" : "NOT as the library encodes them");
    return made == expected;
}

} // namespace

int main()
{
    const Sample own = {0.5, 0.25};
    const pcmz::Code code = pcmz::encode_sample(-1000);
    std::printf("pcmz::encode_sample(-1000) = 0x%02X, own Sample at %.1f s\n", static_cast<unsigned>(code),
                own.seconds);
    const bool legacy = legacy_names_work();
    const bool spans = span_forms_work();
    const bool vectors = program_vectors_match();
    return code == 0x8E && legacy && spans && vectors ? 0 : 1;
}
