#pragma once
// Blocks of a long range through stages, while the calling thread reads the blocks in and writes them
// out. Each stage takes the blocks in order, once the stages before it (or the read) have them, and
// runs on one thread at a time; a few threads take whichever stage has a block ready, the caller too
// when it has nothing to read or write. A thread sleeps only when no stage can go on, so on a busy
// machine the work does not wait on threads being woken. Made for one operation and deleted after it.
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "core/types.h"

class BlockPipeline {
public:
    class Work {
    public:
        virtual ~Work() = default;
        // On the calling thread, in order: reads block k into its slot (k % slots); false when the
        // range has no block k.
        virtual bool load(u64 block) = 0;
        // Stage s on any thread, one block at a time, in order of the blocks.
        virtual void run(u32 stage, u64 block) = 0;
        // On the calling thread, in order, once every stage is done with the block; false ends the
        // run there (a cancel).
        virtual bool store(u64 block) = 0;
    };

    // after[s]: the stages that must be done with a block before stage s takes it (none: the read);
    // each comes before s. A block is stored when every stage is done with it. slots: the blocks in
    // flight at most. blocks: about how many there will be; one or two run on the calling thread
    // (threads would cost more than they save).
    BlockPipeline(std::vector<std::vector<i32>> after, u32 slots, u64 blocks);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;
    // Stages that each take the blocks as read (a fan).
    static std::vector<std::vector<i32>> side(u32 stages) { return std::vector<std::vector<i32>>(stages); }

    // Until the read has no block more and every block read is stored, or store answers false. The
    // first exception of any of the three ends the run and is rethrown here after the threads stopped.
    // The threads take the caller's floating-point mode.
    void run(Work& work);

    u32 slots() const { return slotCount; }
    // Every stage on the calling thread, block by block (one core; tests compare the two).
    static void setSequential(bool sequential);

private:
    struct Stage;
    bool ready(u32 stage, u64 block) const;
    bool finished(u64 block) const;
    // Runs one block of a stage that can take one; false when none can.
    bool runSome(Work& work);
    void serve(Work* work, unsigned csr);
    // Waits until `can` holds or another block of some stage got done (or a while).
    template <class Can>
    void idle(Can can);
    void moved();
    void fail(std::exception_ptr e);
    void runAlone(Work& work);

    std::vector<std::vector<i32>> after;
    std::vector<bool> last;  // no stage takes from it
    u32 slotCount;
    bool threaded;
    std::unique_ptr<Stage[]> stages;
    std::atomic<u64> loaded{0};
    std::atomic<u64> total{~0ull};  // known once the read has no block more
    std::atomic<u32> epoch{0};      // one more whenever a block was read or a stage got one done
    std::atomic<u32> sleepers{0};
    std::atomic<u32> cursor{0};     // where the next search for a stage starts
    std::atomic<bool> stopping{false};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
};
