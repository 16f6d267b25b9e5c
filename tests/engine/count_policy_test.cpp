// How the policy chooses to count a walk's next files from what its loads measure: a table of
// walks, machines and the counts their loads made, and the mode each ends in.
#include "engine/count_policy.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/count_mode.h"

namespace engine {

void PrintTo(CountMode mode, std::ostream* out) {
    switch (mode) {
        case CountMode::InPlace:
            *out << "InPlace";
            return;
        case CountMode::Deep:
            *out << "Deep";
            return;
        case CountMode::Spread:
            *out << "Spread";
            return;
    }
}

}  // namespace engine

namespace {

using namespace std::chrono_literals;
using engine::CountMode;
using engine::CountPolicy;

using engine::CountTime;

// A count served from memory.
CountTime warm(std::chrono::nanoseconds wall) {
    return {wall, wall, false};
}
// A count that gave up its core to wait for a disk or a server.
CountTime onDevice(std::chrono::nanoseconds wall) {
    return {wall, 15us, true};
}
// A count that kept its core but was put aside while other threads had it: one core, many
// workers, a loaded machine.
CountTime forWantOfACore(std::chrono::nanoseconds wall) {
    return {wall, 15us, false};
}
// A count that was the processor's work, though it waited once for a moment (a page fault).
CountTime onTheProcessor(std::chrono::nanoseconds wall) {
    return {wall, wall - wall / 50, true};
}

// A count timed by its wall time alone, its thread's times not asked for.
CountTime wallOnly(std::chrono::nanoseconds wall) {
    return {wall, wall, false, false};
}

// n loads counted in place that took took each.
std::function<void(CountPolicy&)> inPlace(int n, CountTime took) {
    return [=](CountPolicy& policy) {
        for (int i = 0; i < n; ++i) policy.countedInPlace(took);
    };
}

// n loads that found a count ahead that took took, used or not.
std::function<void(CountPolicy&)> ahead(int n, CountTime took, bool used = true) {
    return [=](CountPolicy& policy) {
        for (int i = 0; i < n; ++i) policy.countedAhead(took, used);
    };
}

// n loads that found a count ahead, one in eight measured (took), the others timed by their wall
// alone and fast, as orvinta-count's workers sample their times while spreading.
std::function<void(CountPolicy&)> sampledAhead(int n, CountTime took) {
    return [=](CountPolicy& policy) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < 7; ++j) policy.countedAhead(wallOnly(15us), true);
            policy.countedAhead(took, true);
        }
    };
}

struct Case {
    std::string name;
    engine::WalkShape walk;
    std::size_t cores;
    std::vector<std::function<void(CountPolicy&)>> loads;
    CountMode expected;
    std::optional<CountMode> fixed = std::nullopt;  // the owner's mode for the whole walk
};

constexpr engine::WalkShape kShortLocal{};
constexpr engine::WalkShape kLongLocal{.longWalk = true};
constexpr engine::WalkShape kShare{.onNetworkOrFuse = true};

const std::vector<Case> kCases = {
    {"AShareIsCountedDeepFromTheFirstLoad", kShare, 4, {}, CountMode::Deep},
    {"ALocalWalkStartsInPlace", kLongLocal, 4, {}, CountMode::InPlace},
    {"AWarmShortWalkStaysInPlace", kShortLocal, 4, {inPlace(500, warm(15us))}, CountMode::InPlace},
    {"AWarmLongWalkIsSpreadOverTheCores",
     kLongLocal,
     4,
     {inPlace(16, warm(15us))},
     CountMode::Spread},
    {"FewerLoadsThanMeasuredStayInPlace",
     kLongLocal,
     4,
     {inPlace(15, warm(15us))},
     CountMode::InPlace},
    {"OneCoreNeverSpreads", kLongLocal, 1, {inPlace(500, warm(15us))}, CountMode::InPlace},
    {"CheapFilesAreNotWorthSpreading",
     kLongLocal,
     4,
     {inPlace(500, warm(3us))},
     CountMode::InPlace},
    // The threshold itself: 8 us a file pays for the handing over, 7 us does not.
    {"FilesOf7usAreNotWorthSpreading",
     kLongLocal,
     4,
     {inPlace(500, warm(7us))},
     CountMode::InPlace},
    {"FilesOf8usAreWorthSpreading", kLongLocal, 4, {inPlace(16, warm(8us))}, CountMode::Spread},
    {"AColdDiskTurnsDeep", kShortLocal, 4, {inPlace(16, onDevice(190us))}, CountMode::Deep},
    {"OneCountWaitingOnAServerTurnsDeep",
     kShortLocal,
     1,
     {inPlace(1, onDevice(2ms))},
     CountMode::Deep},
    {"ACountOrTwoWaitingOnTheDiskDoNot",
     kShortLocal,
     4,
     {inPlace(2, onDevice(400us)), inPlace(20, warm(15us))},
     CountMode::InPlace},
    {"SpreadingEndsWhenItsCountsGoUnused",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(64, warm(15us), false)},
     CountMode::InPlace},
    {"SpreadingGoesOnWhileSomeCountsAreUsed",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(63, warm(15us), false), ahead(1, warm(15us)),
      ahead(63, warm(15us), false)},
     CountMode::Spread},
    {"SpreadingThatEndedDoesNotComeBack",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(64, warm(15us), false), inPlace(500, warm(15us))},
     CountMode::InPlace},
    {"SpreadTurnsDeepWhenTheFilesTurnCold",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(100, warm(15us)), ahead(16, onDevice(5ms))},
     CountMode::Deep},
    {"AFewSlowCountsAheadDoNotEndSpreading",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(12, warm(15us)), ahead(4, onDevice(5ms))},
     CountMode::Spread},
    {"DeepEndsAfterARunOfFastCountsAhead",
     kShortLocal,
     4,
     {inPlace(16, onDevice(190us)), ahead(64, warm(15us))},
     CountMode::InPlace},
    {"DeepOnALongWalkTurnsToSpreading",
     kLongLocal,
     4,
     {inPlace(16, onDevice(190us)), ahead(64, warm(15us))},
     CountMode::Spread},
    {"DeepGoesOnWhileAnyCountAheadWaits",
     kShare,
     4,
     {ahead(63, warm(15us)), ahead(1, onDevice(2ms)), ahead(63, warm(15us))},
     CountMode::Deep},
    {"DecodingIsSpreadFromTheFirstLoad", {.processorBound = true}, 4, {}, CountMode::Spread},
    {"DecodingOnOneCoreIsInPlace", {.processorBound = true}, 1, {}, CountMode::InPlace},
    // Decoding is the processor's work whatever the counts ahead show: slow or unused, it stays
    // spread.
    {"DecodingStaysSpreadThoughItsCountsAheadGoUnused",
     {.longWalk = true, .processorBound = true},
     4,
     {ahead(100, warm(15us), false)},
     CountMode::Spread},
    {"DecodingStaysSpreadThoughItsCountsAheadAreSlow",
     {.longWalk = true, .processorBound = true},
     4,
     {ahead(20, onDevice(5ms))},
     CountMode::Spread},
    // A mode the owner fixed holds whatever the loads measure.
    {"AFixedInPlaceStaysSoOnAColdDisk",
     kLongLocal,
     4,
     {inPlace(20, onDevice(2ms))},
     CountMode::InPlace,
     CountMode::InPlace},
    {"AFixedSpreadStaysSoThoughItsCountsGoUnused",
     kLongLocal,
     4,
     {ahead(100, warm(15us), false), ahead(20, onDevice(5ms))},
     CountMode::Spread,
     CountMode::Spread},
    {"AFixedDeepStaysSoAfterFastCountsAhead",
     kShortLocal,
     4,
     {ahead(100, warm(15us))},
     CountMode::Deep,
     CountMode::Deep},

    // Slow counts that waited for no device never count deep, and leave it when it was entered.
    {"CountsSlowForWantOfACoreStayInPlace",
     kShortLocal,
     1,
     {inPlace(500, forWantOfACore(2ms))},
     CountMode::InPlace},
    {"CountsSlowForWantOfACoreAreSpreadOnALongWalk",
     kLongLocal,
     4,
     {inPlace(16, forWantOfACore(400us))},
     CountMode::Spread},
    {"CountsThatAreTheProcessorsWorkStayOutOfDeep",
     kShortLocal,
     4,
     {inPlace(500, onTheProcessor(3ms))},
     CountMode::InPlace},
    {"DeepEndsWhenItsCountsOnlyWaitedForACore",
     kShortLocal,
     1,
     {inPlace(16, onDevice(190us)), ahead(64, forWantOfACore(5ms))},
     CountMode::InPlace},
    {"ASpreadWalkSlowForWantOfACoreStaysSpread",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), ahead(500, forWantOfACore(900us))},
     CountMode::Spread},
    {"AColdDiskUnderLoadStillTurnsDeep",
     kShortLocal,
     4,
     {inPlace(16, {900us, 40us, true})},
     CountMode::Deep},

    // Spreading fast files where it loses: on one core, and on two where the loading thread
    // looks each file up again (the one worker takes its core); counts taken as the workers
    // made them spread from two.
    {"OneCoreLoadsInOrderStayInPlace",
     kLongLocal,
     1,
     {inPlace(500, warm(15us))},
     CountMode::InPlace},
    {"TwoCoresLoadsInOrderStayInPlace",
     kLongLocal,
     2,
     {inPlace(500, warm(15us))},
     CountMode::InPlace},
    {"ThreeCoresLoadsInOrderSpread", kLongLocal, 3, {inPlace(16, warm(15us))}, CountMode::Spread},
    {"OneCoreCountsTakenAsMadeStayInPlace",
     {.longWalk = true, .countsTakenAsMade = true},
     1,
     {inPlace(500, warm(15us))},
     CountMode::InPlace},
    {"TwoCoresCountsTakenAsMadeSpread",
     {.longWalk = true, .countsTakenAsMade = true},
     2,
     {inPlace(16, warm(15us))},
     CountMode::Spread},
    {"TwoCoresDeepOnALongWalkEndsInPlace",
     kLongLocal,
     2,
     {inPlace(16, onDevice(190us)), ahead(64, warm(15us))},
     CountMode::InPlace},
    {"DecodingOnTwoCoresIsSpread", {.processorBound = true}, 2, {}, CountMode::Spread},

    // Counts whose thread's times were not asked for hide neither the sampled counts that waited
    // for the device nor those that did not.
    {"SampledCountsWaitingForTheDiskTurnASpreadWalkDeep",
     kLongLocal,
     4,
     {inPlace(16, warm(15us)), sampledAhead(16, onDevice(190us))},
     CountMode::Deep},
    {"UnmeasuredFastCountsDoNotEndDeep",
     kShortLocal,
     4,
     {inPlace(16, onDevice(190us)), ahead(500, wallOnly(15us))},
     CountMode::Deep},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class CountPolicyTest : public ::testing::TestWithParam<Case> {};

TEST_P(CountPolicyTest, EndsInItsMode) {
    const Case& c = GetParam();
    CountPolicy policy(c.walk, {.cores = c.cores, .maxWorkers = 64}, c.fixed);
    for (const auto& loads : c.loads) loads(policy);
    EXPECT_EQ(policy.mode(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Walks, CountPolicyTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return row.param.name; });

// What each mode asks of the read-ahead, within what the machine and the owner allow.
TEST(CountPolicyShapeTest, FitsTheMachine) {
    using engine::ReadAheadShape;
    EXPECT_EQ(CountPolicy(kShare, {.cores = 8, .maxWorkers = 64}).shape(),
              (ReadAheadShape{16, 64, 16}));
    EXPECT_EQ(CountPolicy(kShare, {.cores = 8, .maxWorkers = 3}).shape(),
              (ReadAheadShape{3, 12, 3}));
    EXPECT_EQ(CountPolicy(kShare, {.cores = 8, .maxWorkers = 0}).shape().workers, 0u);
    EXPECT_EQ(CountPolicy(kLongLocal, {.cores = 8, .maxWorkers = 64}).shape().workers, 0u);
    CountPolicy spread(kLongLocal, {.cores = 3, .maxWorkers = 64});
    for (int i = 0; i < 16; ++i) spread.countedInPlace(warm(15us));
    EXPECT_EQ(spread.shape(), (ReadAheadShape{2, 1024, 256})) << "a core left to the loads";
    CountPolicy taken({.longWalk = true, .countsTakenAsMade = true},
                      {.cores = 2, .maxWorkers = 64});
    for (int i = 0; i < 16; ++i) taken.countedInPlace(warm(15us));
    EXPECT_EQ(taken.shape().workers, 1u) << "the loading thread counts on the other core";
    // Fast files taken as made leave a quarter of the other cores to the listing.
    for (const auto& [cores, workers] :
         {std::pair<std::size_t, std::size_t>{4, 3}, {8, 6}, {15, 11}}) {
        CountPolicy many({.longWalk = true, .countsTakenAsMade = true},
                         {.cores = cores, .maxWorkers = 64});
        for (int i = 0; i < 16; ++i) many.countedInPlace(warm(15us));
        EXPECT_EQ(many.shape().workers, workers) << cores << " cores";
    }
    // Decoding: every core busy. Where the loading thread only waits for the workers, one on
    // every core; where it counts too, one on every other core.
    for (const std::size_t cores : {2u, 8u}) {
        EXPECT_EQ(CountPolicy({.processorBound = true}, {.cores = cores, .maxWorkers = 64})
                      .shape()
                      .workers,
                  cores);
        EXPECT_EQ(CountPolicy({.processorBound = true, .countsTakenAsMade = true},
                              {.cores = cores, .maxWorkers = 64})
                      .shape()
                      .workers,
                  cores - 1);
    }

    CountPolicy cold(kShortLocal, {.cores = 8, .maxWorkers = 64});
    cold.countedInPlace(onDevice(2ms));
    EXPECT_EQ(cold.shape().workers, 32u);
    cold.ranOutOfDescriptors();
    EXPECT_EQ(cold.shape().workers, 16u);
    EXPECT_EQ(CountPolicy(kShare, {.cores = 8, .maxWorkers = 64}, CountMode::InPlace).mode(),
              CountMode::InPlace);
}

// Spreading fast files starts as many workers as keep ahead of the loads from what a count cost:
// more only cost the processor more. The same when a deep walk's files turn cached.
TEST(CountPolicyShapeTest, SpreadsOverAsManyWorkersAsKeepAhead) {
    struct Spread {
        std::chrono::nanoseconds count;
        std::size_t cores;
        std::size_t workers;
    };
    for (const Spread& c : {Spread{9us, 16, 3}, Spread{16us, 16, 4}, Spread{17us, 16, 5},
                            Spread{40us, 16, 8}, Spread{400us, 16, 8}, Spread{40us, 4, 3}}) {
        CountPolicy spread(kLongLocal, {.cores = c.cores, .maxWorkers = 64});
        for (int i = 0; i < 16; ++i) spread.countedInPlace(warm(c.count));
        EXPECT_EQ(spread.mode(), CountMode::Spread);
        EXPECT_EQ(spread.shape().workers, c.workers) << c.count.count() << " ns, " << c.cores;
    }
    CountPolicy cooled(kLongLocal, {.cores = 16, .maxWorkers = 64});
    cooled.countedInPlace(onDevice(2ms));
    for (int i = 0; i < 64; ++i) cooled.countedAhead(warm(14us), true);
    EXPECT_EQ(cooled.mode(), CountMode::Spread);
    EXPECT_EQ(cooled.shape().workers, 4u);
}

// Each mode the walk enters is told once, with what was measured.
TEST(CountPolicyTraceTest, TellsEachModeWithItsReason) {
    std::vector<std::string> lines;
    CountPolicy policy(kShortLocal, {.cores = 4, .maxWorkers = 64}, std::nullopt,
                       [&](const std::string& line) { lines.push_back(line); });
    for (int i = 0; i < 20; ++i) policy.countedInPlace(warm(15us));
    policy.countedInPlace(onDevice(2ms));
    for (int i = 0; i < 64; ++i) policy.countedAhead(warm(15us), true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "counting in place (0 workers, 0 files ahead): a local folder, on 4 cores, "
              "a short walk");
    EXPECT_EQ(lines[1],
              "counting deep (32 workers, 128 files ahead): a count waited 1985.0 us for "
              "the device (of 2000.0 us)");
    EXPECT_EQ(lines[2].rfind("counting in place (0 workers, 0 files ahead): 64 counts ahead in a "
                             "row waited less than 100.0 us",
                             0),
              0u)
        << lines[2];
}

}  // namespace
