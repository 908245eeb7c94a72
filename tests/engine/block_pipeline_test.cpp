#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/block_pipeline.h"

namespace {
// Each stage adds its mark to the block's value, after the marks of the stages it takes from; every
// stage sees the blocks in order, and the store gets them in order with every mark.
class Marks : public BlockPipeline::Work {
public:
    typedef std::vector<std::vector<i32>> Stages;
    Marks(const Stages& after, u32 slots, u64 blocks)
        : after(after), slots(slots), values(new std::atomic<u64>[slots]), seen(after.size()), blocks(blocks) {}
    bool load(u64 k) override {
        if (k == blocks) return false;
        values[k % slots] = 0;
        return true;
    }
    void run(u32 stage, u64 k) override {
        std::atomic<u64>& v = values[k % slots];
        for (i32 from : after[stage])
            if (!(v.load() & (1ull << from))) ++early;
        if (seen[stage]++ != k) ++disordered;
        v |= 1ull << stage;
        if (stage == throwAt.first && k == throwAt.second) throw std::runtime_error("stage");
    }
    bool store(u64 k) override {
        if (k != stored) ++disordered;
        if (values[k % slots].load() != (1ull << after.size()) - 1) ++unfinished;
        ++stored;
        return k + 1 != stopAfter;
    }
    Stages after;
    u32 slots;
    std::unique_ptr<std::atomic<u64>[]> values;
    std::vector<u64> seen;
    u64 blocks, stored = 0, stopAfter = ~0ull;
    std::pair<u32, u64> throwAt{~0u, 0};
    std::atomic<u32> early{0}, disordered{0}, unfinished{0};  // blocks taken too soon, out of order, stored unfinished
};
}  // namespace

// Chains, fans, chains side by side and fans that meet, on threads and on the caller alone: every
// block goes through each stage after the ones it takes from, in order, and is stored once, in order,
// when all are done.
TEST(BlockPipeline, BlocksPassEveryStageInOrder) {
    const struct {
        const char* name;
        Marks::Stages after;
        u32 slots;
    } cases[] = {
        {"one stage", {{}}, 3},
        {"a chain of four", {{}, {0}, {1}, {2}}, 8},
        {"a fan of three", {{}, {}, {}}, 2},
        {"two chains of two", {{}, {0}, {}, {2}}, 5},
        {"a fan that meets again", {{}, {}, {0, 1}, {2}, {2}, {3, 4}}, 6},
        {"one slot", {{}, {0}}, 1},
    };
    for (bool alone : {false, true}) {
        BlockPipeline::setSequential(alone);
        for (const auto& c : cases) {
            for (u64 blocks : {0ull, 1ull, 7ull, 500ull}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << blocks << " blocks" << (alone ? ", alone" : ""));
                BlockPipeline pipeline(c.after, c.slots, blocks);
                Marks work(c.after, c.slots, blocks);
                pipeline.run(work);
                EXPECT_EQ(blocks, work.stored);
                EXPECT_EQ(0u, work.early + work.disordered + work.unfinished);
                for (u64 s : work.seen) EXPECT_EQ(blocks, s);
            }
        }
    }
    BlockPipeline::setSequential(false);
}

// A store that answers false ends the run there; an exception of a stage, or of the caller's own
// load or store, reaches the caller after every thread has stopped, and the pipeline runs again.
TEST(BlockPipeline, StopsAndExceptionsEndTheRun) {
    const Marks::Stages chain = {{}, {0}, {1}};
    BlockPipeline pipeline(chain, 4, 100);
    Marks stopped(chain, 4, 100);
    stopped.stopAfter = 10;
    pipeline.run(stopped);
    EXPECT_EQ(10u, stopped.stored);
    EXPECT_EQ(0u, stopped.early + stopped.disordered + stopped.unfinished);

    Marks failing(chain, 4, 100);
    failing.throwAt = {1, 37};
    EXPECT_THROW(pipeline.run(failing), std::runtime_error);
    EXPECT_LE(failing.stored, 37u);

    class FailingLoad : public Marks {
    public:
        using Marks::Marks;
        bool load(u64 k) override {
            if (k == 20) throw std::logic_error("load");
            return Marks::load(k);
        }
    } load(chain, 4, 100);
    EXPECT_THROW(pipeline.run(load), std::logic_error);

    Marks again(chain, 4, 50);
    pipeline.run(again);
    EXPECT_EQ(50u, again.stored);
    EXPECT_EQ(0u, again.early + again.disordered + again.unfinished);
}
