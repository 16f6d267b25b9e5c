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

// FNV-1a, 64 bits, of the bytes: the hash that places a key; documented in orvinta-count(1), so
// that a user can reproduce it.
std::uint64_t shardHash(QByteArrayView bytes);

// The shard (1 to count) that key falls to: shardHash(key) mod count, plus 1.
std::uint32_t shardOf(QByteArrayView key, std::uint32_t count);

// "K/N" with 1 <= K <= N, both plain decimal; none for anything else.
std::optional<Shard> parseShard(const QString& text);

}  // namespace cli
