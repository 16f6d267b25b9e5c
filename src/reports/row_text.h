// A report's rows as they are made: many short pieces gathered in a buffer of its own and
// added to the rows a buffer at a time.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include <QByteArray>

namespace cli {

// Where a file's rows are written: gathered in a buffer of its own and added to the rows a
// buffer at a time, since appending the many short pieces of a row one by one to the rows costs
// as much as counting the page.
class RowText {
public:
    explicit RowText(QByteArray& rows) : rows_(rows) {}
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    ~RowText() { flush(); }

    RowText& operator+=(std::string_view text) {
        if (text.empty()) return *this;  // an empty field may have no data at all
        if (text.size() > sizeof buffer_ - used_) {
            flush();
            if (text.size() > sizeof buffer_) {
                rows_.append(text.data(), static_cast<qsizetype>(text.size()));
                return *this;
            }
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    RowText& operator+=(const QByteArray& text) {
        return *this += std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
    }
    RowText& operator+=(const char* text) { return *this += std::string_view(text); }
    RowText& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void spaces(std::size_t count) {
        static constexpr std::string_view kSpaces = "                                ";
        while (count > 0) {
            const std::size_t part = std::min(count, kSpaces.size());
            *this += kSpaces.substr(0, part);
            count -= part;
        }
    }

private:
    void flush() {
        rows_.append(buffer_, static_cast<qsizetype>(used_));
        used_ = 0;
    }

    QByteArray& rows_;
    char buffer_[2048];
    std::size_t used_ = 0;
};

}  // namespace cli
