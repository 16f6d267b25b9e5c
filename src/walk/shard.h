// The split of one count over N jobs: each folder of a tree, and each path of a list, falls to
// exactly one of N shards, chosen from its bytes alone, so that jobs on any machines, runs and
// builds agree without a central listing.
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace cli {

struct Shard {
    std::uint32_t index = 1;  // K, from 1
    std::uint32_t count = 1;  // N

    // Whether the folder or path whose key is key falls to this shard.
    bool holds(QByteArrayView key) const;

    // "K/N".
    QByteArray text() const;
};

// The most shards a count is split into: far more jobs than any cluster runs at once, and few
// enough that a merge names every shard missing.
constexpr std::uint32_t kMostShards = 65536;

// FNV-1a, 64 bits, of the bytes: the hash that places a key; documented in orvinta-count(1), so
// that a user can reproduce it. From the hash of the bytes before them, it goes on over them.
constexpr std::uint64_t kShardHashStart = 14695981039346656037ULL;
std::uint64_t shardHash(QByteArrayView bytes, std::uint64_t from = kShardHashStart);

// The shard (1 to count) that key falls to: shardHash(key) mod count, plus 1.
std::uint32_t shardOf(QByteArrayView key, std::uint32_t count);

// "K/N" with 1 <= K <= N <= kMostShards, both plain decimal without a leading zero; none for
// anything else.
std::optional<Shard> parseShard(const QString& text);

}  // namespace cli
