// cvclient-seed-settings: writes settings that the client's key lacks, for a prepared board.
// make run gives the demo board's flash tool this way before the client's first start.
#include <cstdio>
#include <string>
#include <vector>

#include "cvclient/demo/seed_settings.h"

int main(int argc, char** argv) {
    using corvane::client::SeedValue;
    std::vector<SeedValue> values;
    for (int i = 1; i < argc; ++i) {
        const auto v = corvane::client::ParseSeedValue(argv[i]);
        if (!v) {
            std::fprintf(stderr,
                         "Usage: cvclient-seed-settings NAME=TEXT...\n"
                         "Writes each NAME that the client's settings lack ($CORVANE_REGISTRY).\n");
            return 2;
        }
        values.push_back(*v);
    }
    std::string error;
    if (!corvane::client::SeedSettings(values, error)) {
        std::fprintf(stderr, "cvclient-seed-settings: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
