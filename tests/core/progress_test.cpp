/*
 * Checks how job progress turns amounts of finished work into percentages, passes them on and
 * answers whether the job should stop. A report adds its amount to the work already committed and
 * sets that against the total; a true answer means the job was cancelled. The tests run such
 * reports through a recording subclass or a recording listener, then look at what arrived and at
 * the counters left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progress.h"
#include "tests/support/test_support.h"

namespace {

// Records what reaches the display side.
class ShownProgress : public JobProgress {
public:
    bool setProgress(u32 p, const char* t) override {
        // A null text is kept as an empty string, so the expected lists can hold it.
        shown.emplace_back(p, t ? t : "");
        return JobProgress::setProgress(p, t);
    }
    std::vector<std::pair<u32, std::string>> shown;
};

// getProgress hands over a heap array that the caller has to delete[]; the copy is made before
// that.
std::string takeText(JobProgress& progress, u32* percent) {
    char* text = nullptr;
    EXPECT_TRUE(progress.getProgress(percent, &text));
    std::string s = text ? text : "";
    delete[] text;
    return s;
}

}  // namespace

TEST(JobProgress, ReportsPercentOfCommittedAndCurrentWork) {
    ShownProgress progress;
    progress.setTotal(0);
    EXPECT_EQ(progress.total, 1u) << "a total of 0 counts as 1";

    // 64-bit totals: 10 GiB of work.
    progress.setTotal(10ull << 30);
    EXPECT_FALSE(progress.report(1ull << 30, nullptr));
    EXPECT_FALSE(progress.report((1ull << 30) + 5, nullptr));  // same percent: not shown again
    EXPECT_FALSE(progress.report(2ull << 30, "Reading"));
    // Commit banks the 2 GiB reported last, so the next report of 3 GiB counts as 5 of 10 GiB,
    // which is 50 percent.
    progress.commit();
    EXPECT_FALSE(progress.report(3ull << 30, nullptr));
    EXPECT_EQ(progress.current, 5ull << 30);
    const std::vector<std::pair<u32, std::string>> expected = {{10, ""}, {20, "Reading"}, {50, ""}};
    EXPECT_EQ(progress.shown, expected);

    u32 percent = 0;
    // The last report carried no text, yet the text of the earlier one is still there.
    EXPECT_EQ(takeText(progress, &percent), "Reading");
    EXPECT_EQ(percent, 50u);

    progress.reset();
    EXPECT_EQ(progress.committed, 0u);
    EXPECT_EQ(progress.total, 10ull << 30);
    EXPECT_EQ(progress.percent.load(), 0u);
}

TEST(JobProgress, DisabledProgressCountsButShowsNothing) {
    ShownProgress progress;
    progress.setTotal(100);
    progress.disable();
    EXPECT_FALSE(progress.report(40, "hidden"));
    EXPECT_EQ(progress.current, 40u);
    EXPECT_TRUE(progress.shown.empty());
    u32 percent;
    char* text = nullptr;
    EXPECT_FALSE(progress.getProgress(&percent, &text));
    EXPECT_FALSE(progress.setProgress(5, "x"));
    // The direct setProgress call above was recorded by the override although reporting is off, so
    // the list is emptied before counting again.
    progress.shown.clear();
    progress.setTotal(100);
    EXPECT_FALSE(progress.report(40, nullptr));
    EXPECT_EQ(progress.shown.size(), 1u) << "setTotal switches reporting back on";
}

TEST(JobProgress, CancelAnswersEveryReportAndTellsTheListenerEachTime) {
    JobProgress progress;
    RecordingHandler listener;
    progress.listener = &listener;
    progress.setTotal(100);
    EXPECT_FALSE(progress.report(10, nullptr));
    progress.cancel();
    EXPECT_TRUE(progress.report(20, nullptr));
    EXPECT_TRUE(progress.report(30, nullptr));
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].first, "Operation was canceled");
    EXPECT_EQ(listener.reports[0].second, 0);
    EXPECT_EQ(progress.percent.load(), 30u) << "the count goes on while cancelled";

    progress.listener = nullptr;
    EXPECT_TRUE(progress.report(40, nullptr));
    // A job that sets its total after a stop (a later stage, a batch after its preparation) stays
    // stopped; only the start of a job clears the stop.
    progress.setTotal(200);
    EXPECT_TRUE(progress.report(50, nullptr)) << "a new total keeps the stop";
    // 50 of the new total of 200 gives 25.
    EXPECT_EQ(progress.percent.load(), 25u);
    progress.reset();
    EXPECT_TRUE(progress.isCancelled());
    progress.begin(100);
    EXPECT_FALSE(progress.report(50, nullptr)) << "a new job starts without a stop";
    EXPECT_EQ(progress.total, 100u);
}
