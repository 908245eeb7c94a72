#include "engine/recursive_filter.h"

FilterStages::FilterStages(size_t pairs, size_t sections) : pairCount(pairs), sectionCount(sections) {
    // The calling thread reads and writes; the others filter.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = cores > 1 ? cores - 1 : 1;
    pairGroups = std::clamp<size_t>(pairs, 1, helpers);
    sectionGroups = 1;
    if (sections > 1) {
        // Groups of equal size, as many as the threads allow: no thread waits for a larger one.
        const size_t most = std::min(sections, std::max<size_t>(1, helpers / pairGroups));
        const size_t each = (sections + most - 1) / most;
        sectionGroups = (sections + each - 1) / each;
    }
    for (size_t g = 0; g < pairGroups; ++g)
        for (size_t b = 0; b < sectionGroups; ++b)
            after.push_back(b == 0 ? std::vector<i32>() : std::vector<i32>{(i32)(g * sectionGroups + b - 1)});
}
