/*
 * Places a key in a shard by the hash of its bytes, and converts a shard to and from its text.
 * holds() compares shardOf(), numbered from 1, with index. parseShard() accepts only pairs with
 * index within count.
 */
#include "walk/shard.h"

#include <charconv>
#include <limits>

namespace cli {

std::uint64_t shardHash(QByteArrayView bytes, std::uint64_t from) {
    std::uint64_t hash = from;
    for (const char byte : bytes) {
        // A signed char above 127 would sign-extend into the upper bits and change the hash
        // between platforms.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint32_t shardOf(QByteArrayView key, std::uint32_t count) {
    // A count of 0 would divide by zero; holds() answers before that. Hash 10 with count 4 gives
    // shard 3.
    return static_cast<std::uint32_t>(shardHash(key) % count) + 1;
}

bool Shard::holds(QByteArrayView key) const {
    return count <= 1 || shardOf(key, count) == index;
}

QByteArray Shard::text() const {
    return QByteArray::number(index) + '/' + QByteArray::number(count);
}

namespace {

std::optional<std::uint32_t> decimal(QByteArrayView digits) {
    std::uint32_t value = 0;
    if (digits.isEmpty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
    const auto [end, failure] = std::from_chars(digits.begin(), digits.end(), value);
    // Refuses trailing characters and values beyond 32 bits; "1/2/3" fails here, its count being
    // "2/3".
    if (failure != std::errc() || end != digits.end()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Shard> parseShard(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    const qsizetype slash = bytes.indexOf('/');
    if (slash < 0) return std::nullopt;
    const auto index = decimal(QByteArrayView(bytes).first(slash));
    const auto count = decimal(QByteArrayView(bytes).sliced(slash + 1));
    if (!index || !count || *index < 1 || *index > *count || *count > kMostShards)
        return std::nullopt;
    return Shard{*index, *count};
}

}  // namespace cli
