#pragma once
// Blocks of a long range through stages on threads of their own, while the calling thread reads the
// blocks in and writes them out. Each stage takes the blocks in order, once the stage before it (or
// the read) has them; the threads meet only through counters, and the blocks in flight absorb a
// moment one of them loses on a busy machine. Made for one operation and deleted after it.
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
        // On stage s's thread, in order of the blocks.
        virtual void run(u32 stage, u64 block) = 0;
        // On the calling thread, in order, once every stage is done with the block; false ends the
        // run there (a cancel).
        virtual bool store(u64 block) = 0;
    };

    // after[s]: the stage whose blocks stage s takes next (-1: the blocks as read). A block is stored
    // when every stage is done with it. slots: the blocks in flight at most. blocks: about how many
    // there will be; one or two run on the calling thread (threads would cost more than they save).
    BlockPipeline(std::vector<i32> after, u32 slots, u64 blocks);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // Until the read has no block more and every block read is stored, or store answers false. The
    // first exception of any of the three ends the run and is rethrown here after the threads stopped.
    // The threads take the caller's floating-point mode.
    void run(Work& work);

    u32 slots() const { return slotCount; }
    // Every stage on the calling thread, block by block (one core; tests compare the two).
    static void setSequential(bool sequential);

    struct Party;  // a thread that waits: its wake-up and whether it sleeps

private:
    void serve(u32 stage, Work* work, unsigned csr);
    bool ready(u32 stage, u64 block) const;
    bool finished(u64 block) const;
    void wait(Party& party, u32 stage, u64 block);
    void wake(Party& party);
    void advanced(i32 stage);
    void fail(std::exception_ptr e);
    void runAlone(Work& work);

    std::vector<i32> after;
    u32 slotCount;
    bool threaded;
    std::vector<std::unique_ptr<Party>> parties;  // the stages', then the caller's
    std::unique_ptr<std::atomic<u64>[]> done;     // blocks each stage has finished
    std::atomic<u64> loaded{0};
    std::atomic<u64> total{~0ull};                 // known once the read has no block more
    std::atomic<bool> stopping{false};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
};
