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

// n loads counted in place that took took each.
std::function<void(CountPolicy&)> inPlace(int n, std::chrono::nanoseconds took) {
    return [=](CountPolicy& policy) {
        for (int i = 0; i < n; ++i) policy.countedInPlace(took);
    };
}

// n loads that found a count ahead that took took, used or not.
std::function<void(CountPolicy&)> ahead(int n, std::chrono::nanoseconds took, bool used = true) {
    return [=](CountPolicy& policy) {
        for (int i = 0; i < n; ++i) policy.countedAhead(took, used);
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
    {"AWarmShortWalkStaysInPlace", kShortLocal, 4, {inPlace(500, 15us)}, CountMode::InPlace},
    {"AWarmLongWalkIsSpreadOverTheCores", kLongLocal, 4, {inPlace(16, 15us)}, CountMode::Spread},
    {"FewerLoadsThanMeasuredStayInPlace", kLongLocal, 4, {inPlace(15, 15us)}, CountMode::InPlace},
    {"OneCoreNeverSpreads", kLongLocal, 1, {inPlace(500, 15us)}, CountMode::InPlace},
    {"CheapFilesAreNotWorthSpreading", kLongLocal, 4, {inPlace(500, 3us)}, CountMode::InPlace},
    // The threshold itself: 8 us a file pays for the handing over, 7 us does not.
    {"FilesOf7usAreNotWorthSpreading", kLongLocal, 4, {inPlace(500, 7us)}, CountMode::InPlace},
    {"FilesOf8usAreWorthSpreading", kLongLocal, 4, {inPlace(16, 8us)}, CountMode::Spread},
    {"AColdDiskTurnsDeep", kShortLocal, 4, {inPlace(16, 190us)}, CountMode::Deep},
    {"OneCountWaitingOnAServerTurnsDeep", kShortLocal, 1, {inPlace(1, 2ms)}, CountMode::Deep},
    {"ACountOrTwoWaitingOnTheDiskDoNot",
     kShortLocal,
     4,
     {inPlace(2, 400us), inPlace(20, 15us)},
     CountMode::InPlace},
    {"SpreadingEndsWhenItsCountsGoUnused",
     kLongLocal,
     4,
     {inPlace(16, 15us), ahead(64, 15us, false)},
     CountMode::InPlace},
    {"SpreadingGoesOnWhileSomeCountsAreUsed",
     kLongLocal,
     4,
     {inPlace(16, 15us), ahead(63, 15us, false), ahead(1, 15us), ahead(63, 15us, false)},
     CountMode::Spread},
    {"SpreadingThatEndedDoesNotComeBack",
     kLongLocal,
     4,
     {inPlace(16, 15us), ahead(64, 15us, false), inPlace(500, 15us)},
     CountMode::InPlace},
    {"SpreadTurnsDeepWhenTheFilesTurnCold",
     kLongLocal,
     4,
     {inPlace(16, 15us), ahead(100, 15us), ahead(16, 5ms)},
     CountMode::Deep},
    {"AFewSlowCountsAheadDoNotEndSpreading",
     kLongLocal,
     4,
     {inPlace(16, 15us), ahead(12, 15us), ahead(4, 5ms)},
     CountMode::Spread},
    {"DeepEndsAfterARunOfFastCountsAhead",
     kShortLocal,
     4,
     {inPlace(16, 190us), ahead(64, 15us)},
     CountMode::InPlace},
    {"DeepOnALongWalkTurnsToSpreading",
     kLongLocal,
     4,
     {inPlace(16, 190us), ahead(64, 15us)},
     CountMode::Spread},
    {"DeepGoesOnWhileAnyCountAheadWaits",
     kShare,
     4,
     {ahead(63, 15us), ahead(1, 2ms), ahead(63, 15us)},
     CountMode::Deep},
    {"DecodingIsSpreadFromTheFirstLoad", {.processorBound = true}, 4, {}, CountMode::Spread},
    {"DecodingOnOneCoreIsInPlace", {.processorBound = true}, 1, {}, CountMode::InPlace},
    // Decoding is the processor's work whatever the counts ahead show: slow or unused, it stays
    // spread.
    {"DecodingStaysSpreadThoughItsCountsAheadGoUnused",
     {.longWalk = true, .processorBound = true},
     4,
     {ahead(100, 15us, false)},
     CountMode::Spread},
    {"DecodingStaysSpreadThoughItsCountsAheadAreSlow",
     {.longWalk = true, .processorBound = true},
     4,
     {ahead(20, 5ms)},
     CountMode::Spread},
    // A mode the owner fixed holds whatever the loads measure.
    {"AFixedInPlaceStaysSoOnAColdDisk",
     kLongLocal,
     4,
     {inPlace(20, 2ms)},
     CountMode::InPlace,
     CountMode::InPlace},
    {"AFixedSpreadStaysSoThoughItsCountsGoUnused",
     kLongLocal,
     4,
     {ahead(100, 15us, false), ahead(20, 5ms)},
     CountMode::Spread,
     CountMode::Spread},
    {"AFixedDeepStaysSoAfterFastCountsAhead",
     kShortLocal,
     4,
     {ahead(100, 15us)},
     CountMode::Deep,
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
    CountPolicy spread(kLongLocal, {.cores = 2, .maxWorkers = 64});
    spread.countedInPlace(15us);
    for (int i = 0; i < 15; ++i) spread.countedInPlace(15us);
    EXPECT_EQ(spread.shape(), (ReadAheadShape{1, 1024, 256})) << "two cores: one worker";
    EXPECT_EQ(CountPolicy({.processorBound = true}, {.cores = 8, .maxWorkers = 64}).shape().workers,
              7u);

    CountPolicy cold(kShortLocal, {.cores = 8, .maxWorkers = 64});
    cold.countedInPlace(2ms);
    EXPECT_EQ(cold.shape().workers, 32u);
    cold.ranOutOfDescriptors();
    EXPECT_EQ(cold.shape().workers, 16u);
    EXPECT_EQ(CountPolicy(kShare, {.cores = 8, .maxWorkers = 64}, CountMode::InPlace).mode(),
              CountMode::InPlace);
}

}  // namespace
