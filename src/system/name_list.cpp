#include "system/name_list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "system/file_name.h"
#include "system/letter_case.h"

namespace platform {

namespace {

// Compares the upper-cased UTF-16 units of two names.
int compareUpperUnits(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ua = upperUnit(a[i].unicode());
        const char16_t ub = upperUnit(b[i].unicode());
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// ASCII letters are compared in place; only names that reach a byte above 0x7F while they still
// agree are decoded, from that byte on (the ASCII part before it decodes to itself, so the order
// is the same as decoding them whole).
bool namesBefore(const char* a, const char* b) {
    for (std::size_t i = 0;; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80) {
            const int order = compareUpperUnits(decodeFileName(a + i), decodeFileName(b + i));
            if (order != 0) return order < 0;
            break;
        }
        const char ua = upperAscii(a[i]);
        const char ub = upperAscii(b[i]);
        if (ua != ub) return static_cast<unsigned char>(ua) < static_cast<unsigned char>(ub);
        if (ca == 0) break;
    }
    return std::strcmp(a, b) < 0;
}

namespace {

// A name's first bytes, upper-cased, stored beside it while sorting as two big-endian numbers:
// comparing two keys reads memory in order and costs two integer comparisons, where following
// every name to its bytes would wait on memory at random. A key decides alone only when both
// names are ASCII throughout it; that flag is the last byte of the second number, the same in
// both keys whenever they decide.
struct SortKey {
    static constexpr std::size_t kSize = 15;

    SortKey(const char* name, std::size_t at) : start(at) {
        unsigned char prefix[kSize + 1] = {};
        bool ascii = true;
        for (std::size_t i = 0; i < kSize && name[i] != 0; ++i) {
            if (static_cast<unsigned char>(name[i]) >= 0x80) ascii = false;
            prefix[i] = static_cast<unsigned char>(upperAscii(name[i]));
        }
        prefix[kSize] = ascii ? 1 : 0;
        for (std::size_t i = 0; i < 8; ++i) {
            high = high << 8 | prefix[i];
            low = low << 8 | prefix[8 + i];
        }
    }

    bool ascii() const { return (low & 1) != 0; }

    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::size_t start;  // with the two numbers, 24 bytes a name
};

}  // namespace

void NameList::add(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    starts_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back('\0');
}

void NameList::sort() {
    const char* bytes = bytes_.data();
    std::vector<SortKey> keys;
    keys.reserve(starts_.size());
    for (std::size_t start : starts_) keys.emplace_back(bytes + start, start);
    std::sort(keys.begin(), keys.end(), [bytes](const SortKey& a, const SortKey& b) {
        if (a.ascii() && b.ascii()) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
        }
        return namesBefore(bytes + a.start, bytes + b.start);
    });
    for (std::size_t i = 0; i < keys.size(); ++i) starts_[i] = keys[i].start;
    std::vector<SortKey>().swap(keys);  // its memory back before the names are copied

    // The names themselves in their new order, so that a walk reads them in sequence instead of
    // waiting on memory at random for each one.
    std::vector<char> sorted;
    sorted.reserve(bytes_.size());
    for (std::size_t& start : starts_) {
        const char* name = bytes_.data() + start;
        start = sorted.size();
        sorted.insert(sorted.end(), name, name + std::strlen(name) + 1);
    }
    bytes_.swap(sorted);
}

QString NameList::name(std::size_t index) const {
    const char* name = bytes_.data() + starts_[index];
    // An ASCII name, the usual kind, is its own text: widened as it is, without the decoder.
    std::size_t size = 0;
    for (; name[size] != 0; ++size) {
        if (static_cast<unsigned char>(name[size]) >= 0x80) return decodeFileName(name);
    }
    return QString::fromLatin1(name, static_cast<qsizetype>(size));
}

std::string_view NameList::bytes(std::size_t index) const {
    return std::string_view(bytes_.data() + starts_[index]);
}

void NameList::clear() {
    std::vector<char>().swap(bytes_);
    std::vector<std::size_t>().swap(starts_);
}

}  // namespace platform
