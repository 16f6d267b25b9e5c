// The imaging component on files the tests write: what it accepts, what it rejects and with which
// reason, what its properties read afterwards, and that it blocks, prints and keeps open nothing.
#include "imaging/img_admin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include "support/throws_reason.h"
#include "support/tiff_writer.h"
#include "support/without_read_override.h"
#include "system/own_descriptors.h"

namespace {

using imaging::AutomationError;
using imaging::DispId;
using imaging::ImgAdmin;
using testing_support::TiffOptions;

// Assigning the path is what loads the file: put counts the pages before it returns, and a file it
// rejects comes out as an exception from this call.
void load(ImgAdmin& admin, const QString& path) {
    admin.put(DispId::ImageFile, path);
}

// Goes through get and toInt32, as a late-bound caller would, so the tests see the value after
// conversion.
std::int32_t pageCount(ImgAdmin& admin) {
    return imaging::toInt32(admin.get(DispId::PageCount));
}
QString imageFile(ImgAdmin& admin) {
    return imaging::toText(admin.get(DispId::ImageFile));
}

// Sends what the process writes to stderr into a file until finish(), which returns it.
class StderrCapture {
public:
    // Works on the descriptor, not on a stream object, so output from C libraries such as libtiff
    // is caught as well. The old stderr is duplicated before it is replaced, and the flush sends
    // text buffered earlier to the terminal instead of into the capture.
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    // Restores stderr when a test leaves before calling finish(); after an explicit finish() it
    // does nothing.
    ~StderrCapture() { finish(); }

    // Ends the capture and may be called again, but only the first call returns the text.
    std::string finish() {
        if (saved_ < 0) return {};
        // Must precede the switch back, or text still in the buffer would reach the terminal and
        // be missing from the result.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        std::string text;
        // The writes went through a duplicate that shares its position with file_, so the position
        // now stands at the end of the text.
        std::rewind(file_);
        // fgetc's result stays an int until it is compared, so that a byte 0xFF is not taken for
        // EOF.
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        std::fclose(file_);
        return text;
    }

private:
    std::FILE* file_;
    // The original stderr's descriptor; -1 once finish() has put it back.
    int saved_;
};

// The descriptors open now, the one that opens of files keep for the whole process included, so
// that a file's load leaves the count as it found it.
int openDescriptors() {
    // Called for its effect: without it, a descriptor first opened during the load and kept on
    // purpose would look like a leak.
    platform::ownDescriptorFolder();
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        // The iterator's own descriptor on /proc/self/fd is counted too. That adds one to both
        // counts, so comparing them still works; the number by itself is one too high.
        ++count;
    }
    return count;
}

// The reason comes from make, not from a field, because many reasons name offsets and sizes that
// are known only once the file is written.
struct LoadCase {
    std::string name;
    // Makes the file at path; returns the reason its load must fail with, "" when it must load.
    std::function<std::string(const QString& path)> make;
    // Rows that must fail leave this at 0; the test expects 0 pages for them anyway.
    std::int32_t pages = 0;  // when it loads
};

// Captures by copy, since the returned function runs long after this call has ended. The empty
// string means that the file must load.
auto pages(int count, TiffOptions options = {}) {
    return [=](const QString& path) {
        testing_support::writeTiff(path, count, options);
        return std::string();
    };
}

// Takes the literal as an array, so its length is known and zero bytes inside it survive; a plain
// char pointer would end at the first one.
template <std::size_t N>
auto bytes(const char (&content)[N], std::string reason) {
    // N counts the literal's closing NUL, which does not belong in the file: "II*" writes three
    // bytes.
    const QByteArray data(content, N - 1);
    return [=](const QString& path) {
        testing_support::writeBytes(path, data);
        return reason;
    };
}

// A good file of `count` pages that `damage` then edits; damage returns the expected reason.
auto damaged(
    int count, TiffOptions options,
    std::function<std::string(const QString& path, const std::vector<std::uint64_t>&)> damage) {
    // The offsets are read between writing and damaging, while the chain can still be followed.
    // They describe the intact file, so directories[3] is the fourth directory even if damage cuts
    // it off.
    return [=](const QString& path) {
        testing_support::writeTiff(path, count, options);
        return damage(path, testing_support::directoryOffsets(path));
    };
}

// This and the builders below repeat the component's wording, so a reworded reason has to change
// in both places.
std::string truncatedAt(std::uint64_t directory, std::uint64_t size) {
    return "the directory chain is truncated at offset " + std::to_string(directory) +
           " (file size " + std::to_string(size) + ")";
}

// The directory number counts from 1, as the reasons do, whereas the editing helpers count from 0:
// the row that edits directory 1 expects "directory 2".
std::string noEntries(int directory, std::uint64_t offset) {
    return "directory " + std::to_string(directory) + " at offset " + std::to_string(offset) +
           " has no entries";
}

std::string noImageSize(int directory, std::uint64_t offset) {
    return "directory " + std::to_string(directory) + " at offset " + std::to_string(offset) +
           " has no image size (ImageWidth and ImageLength)";
}

// The file's bytes from `from` on set to zero, its size kept.
void zeroFrom(const QString& path, qsizetype from) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the file");
    QByteArray bytes = file.readAll();
    file.close();
    // Replaces the tail with as many zeros as it had bytes, so offsets in the part that is kept
    // still point inside the file.
    bytes.replace(from, bytes.size() - from, QByteArray(bytes.size() - from, '\0'));
    testing_support::writeBytes(path, bytes);
}

std::string pointsOutside(std::uint64_t offset, std::uint64_t size) {
    return "the directory chain points outside the file: offset " + std::to_string(offset) +
           ", file size " + std::to_string(size);
}

const TiffOptions kBigTiffBigEndian{.bigEndian = true, .bigTiff = true};

// A row either loads with its page count or fails with a reason. Valid variants come first, then
// paths that are no regular file, then wrong or cut headers, and last damage to the directory
// chain.
const LoadCase kLoadCases[] = {
    {"OnePage", pages(1), 1},
    {"SevenPages", pages(7), 7},
    {"BigEndian", pages(3, {.bigEndian = true}), 3},
    {"BigTiff", pages(2, {.bigTiff = true}), 2},
    {"BigTiffBigEndian", pages(4, kBigTiffBigEndian), 4},
    {"Compressed", pages(3, {.compression = COMPRESSION_LZW}), 3},
    {"SubIfdsAreNotPages", pages(3, {.subIfdsPerPage = 2}), 3},
    {"SymbolicLinkToATiff",
     [](const QString& path) {
         // The TIFF lies beside the link and path is only the link, so the load has to follow it.
         testing_support::writeTiff(path + QStringLiteral(".real"), 2);
         QFile::link(path + QStringLiteral(".real"), path);
         return std::string();
     },
     2},

    {"Missing", [](const QString&) { return std::string("No such file or directory"); }},
    {"DanglingSymbolicLink",
     [](const QString& path) {
         // The target is never created, so the reason is the same as for a missing file.
         QFile::link(path + QStringLiteral(".gone"), path);
         return std::string("No such file or directory");
     }},
    {"Directory",
     [](const QString& path) {
         QDir().mkdir(path);
         return std::string("not a regular file");
     }},
    {"Empty", bytes("", "the file is empty")},
    {"Jpeg", bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", "not a TIFF file")},
    {"Png", bytes("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01", "not a TIFF file")},
    {"Pdf", bytes("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "not a TIFF file")},
    {"ShorterThanAMagicNumber", bytes("II*", "not a TIFF file")},
    {"WrongVersion", bytes("II\x2B\x01\x08\0\0\0\0\0\0\0", "not a TIFF file")},
    {"TruncatedHeader", bytes("MM\0*\0\0", "the TIFF header is truncated")},
    {"TruncatedBigTiffHeader", bytes("II+\0\x08\0\0\0\x10\0", "the TIFF header is truncated")},
    // An interrupted write leaves the header's offset at 0: libtiff alone reports 0 pages, quietly.
    {"FirstOffsetZero", damaged(2, {},
                                [](const QString& path, const auto&) {
                                    testing_support::setFirstDirectory(path, 0);
                                    return std::string(
                                        "the file has no pages: its first directory offset is 0");
                                })},
    {"FirstOffsetOutside", damaged(2, {},
                                   [](const QString& path, const auto&) {
                                       // 1000000 is far past the end of a two-page file. The real
                                       // size goes into the reason at run time, because the writer
                                       // decides it.
                                       testing_support::setFirstDirectory(path, 1000000);
                                       return "the first directory offset 1000000 is outside the "
                                              "file (" +
                                              std::to_string(QFileInfo(path).size()) + " bytes)";
                                   })},
    // libtiff counts the 3 pages before the cut and reports the rest only to its error handler.
    {"ChainTruncatedInADirectory", damaged(5, {},
                                           [](const QString& path, const auto& directories) {
                                               // A classic directory starts with a 2-byte entry
                                               // count and has 12-byte entries. Six bytes keep the
                                               // count and cut the first entry after 4 bytes, so
                                               // the directory starts inside the file but does not
                                               // end there.
                                               const std::uint64_t size = directories[3] + 6;
                                               testing_support::truncateFile(path, size);
                                               return truncatedAt(directories[3], size);
                                           })},
    {"ChainCutBeforeADirectory", damaged(5, {},
                                         [](const QString& path, const auto& directories) {
                                             // The file now ends exactly where the fourth
                                             // directory would begin. An offset equal to the size
                                             // is already outside, which gives a different reason
                                             // from the row above.
                                             testing_support::truncateFile(path, directories[3]);
                                             return pointsOutside(directories[3], directories[3]);
                                         })},
    {"BigTiffChainTruncated", damaged(3, kBigTiffBigEndian,
                                      [](const QString& path, const auto& directories) {
                                          // The entry count takes 8 bytes in BigTIFF, so 12 bytes
                                          // again cut inside the first entry.
                                          const std::uint64_t size = directories[2] + 12;
                                          testing_support::truncateFile(path, size);
                                          return truncatedAt(directories[2], size);
                                      })},
    {"ChainPointsOutside", damaged(4, {},
                                   [](const QString& path, const auto&) {
                                       // Index 1 is the second directory. Its link jumps out of
                                       // the file, so the two pages behind it cannot be reached.
                                       testing_support::setNextDirectory(path, 1, 1000000);
                                       return pointsOutside(1000000, QFileInfo(path).size());
                                   })},
    // libtiff stops at a loop with the pages before it and only warns.
    {"ChainLoopsBack", damaged(3, {},
                               [](const QString& path, const auto& directories) {
                                   testing_support::setNextDirectory(path, 2, directories[0]);
                                   return std::string(
                                       "the directory chain loops back after 3 pages");
                               })},
    {"ChainLoopsToItself", damaged(2, {},
                                   [](const QString& path, const auto& directories) {
                                       // The first page links to itself, so the second is never
                                       // reached and the reason speaks of 1 page, in the singular.
                                       testing_support::setNextDirectory(path, 0, directories[0]);
                                       return std::string(
                                           "the directory chain loops back after 1 page");
                                   })},
    {"BigTiffChainLoops", damaged(3, kBigTiffBigEndian,
                                  [](const QString& path, const auto& directories) {
                                      // The loop returns to the second directory, not the first,
                                      // so comparing each link with the start of the chain alone
                                      // would not find it.
                                      testing_support::setNextDirectory(path, 2, directories[1]);
                                      return std::string(
                                          "the directory chain loops back after 3 pages");
                                  })},

    // A page is an image: a directory without entries, or without an image size, is damage.
    // libtiff alone counts each of these as a page.
    {"OnlyADirectoryWithoutEntries", bytes("II*\0\x08\0\0\0\0\0\0\0\0\0", noEntries(1, 8))},
    // A broken save: the last link points at zeros.
    {"LastLinkIntoZeroedData", damaged(2, {},
                                       [](const QString& path, const auto&) {
                                           // Taken before the file grows: the old size is the
                                           // offset where the zeros will start, and both the link
                                           // and the expected reason use it.
                                           const auto size = QFileInfo(path).size();
                                           // Despite its name the helper also lengthens a file. 64
                                           // zero bytes leave room for a complete empty directory,
                                           // so the reason is its missing entries and not
                                           // truncation.
                                           testing_support::truncateFile(path, size + 64);
                                           testing_support::setNextDirectory(path, 1, size);
                                           return noEntries(3, size);
                                       })},
    {"BigTiffLastLinkIntoZeroedData",
     damaged(2, kBigTiffBigEndian,
             [](const QString& path, const auto&) {
                 const auto size = QFileInfo(path).size();
                 testing_support::truncateFile(path, size + 64);
                 testing_support::setNextDirectory(path, 1, size);
                 return noEntries(3, size);
             })},
    // A pre-allocated file of which only the header was written.
    {"OnlyTheHeaderWritten", damaged(5, {},
                                     [](const QString& path, const auto& directories) {
                                         // The classic header is 8 bytes long and keeps its offset
                                         // to the first directory, which now points at zeros.
                                         zeroFrom(path, 8);
                                         return noEntries(1, directories[0]);
                                     })},
    {"BigTiffDirectoryInTheHoleOfASparseFile",
     [](const QString& path) {
         // 50 GiB needs more than 32 bits, so only BigTIFF can hold this offset.
         constexpr std::uint64_t kDirectory = 50ull << 30;
         // The header's last 8 bytes are the first directory's offset, zero here until the next
         // call fills it in. The length 16 is passed because the literal contains zero bytes.
         testing_support::writeBytes(path, QByteArray("II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16));
         testing_support::setFirstDirectory(path, kDirectory);
         // Growing the file stores no data for the hole, and reading there gives zeros. A load
         // that read its way through the file would take far too long.
         testing_support::truncateFile(path, 100ull << 30);  // 100 GiB, nearly all of it a hole
         return noEntries(1, kDirectory);
     }},
    {"DirectoryOfZeroedEntries",
     [](const QString& path) {
         // The last two bytes are the entry count, 0xFFFF or 65535, the most a classic directory
         // can claim.
         QByteArray data("II*\0\x08\0\0\0\xFF\xFF", 10);
         // 65535 entries of 12 bytes and the 4-byte link make 786424 bytes, so the directory is
         // complete. Each entry has tag 0, so neither width nor length is found.
         data += QByteArray(65535 * 12 + 4, '\0');
         testing_support::writeBytes(path, data);
         return noImageSize(1, 8);
     }},
    {"SecondPageWithoutImageLength", damaged(3, {},
                                             [](const QString& path, const auto& directories) {
                                                 // 257 is ImageLength. Renaming it keeps the number
                                                 // of entries and the chain intact, so only the
                                                 // missing size can cause the failure.
                                                 testing_support::renameTag(path, 1, 257, 65000);
                                                 return noImageSize(2, directories[1]);
                                             })},
    {"BigTiffPageWithoutImageWidth", damaged(2, kBigTiffBigEndian,
                                             [](const QString& path, const auto& directories) {
                                                 // 256 is ImageWidth; one of the two size fields
                                                 // missing is enough to refuse the page.
                                                 testing_support::renameTag(path, 0, 256, 65000);
                                                 return noImageSize(1, directories[0]);
                                             })},
};

void PrintTo(const LoadCase& row, std::ostream* out) {
    *out << row.name;
}

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

// The order of the steps matters: the file is made first, so that the writer's own output and
// descriptors are not charged to the load, and the descriptors are counted while no capture is
// open.
TEST_P(LoadTest, CountsOrFailsWithTheReasonAndPrintsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x.tif"));
    const std::string reason = GetParam().make(path);

    ImgAdmin admin;
    const int descriptors = openDescriptors();
    StderrCapture printed;
    if (reason.empty())
        EXPECT_NO_THROW(load(admin, path));
    else
        EXPECT_THROW_REASON(load(admin, path), AutomationError, QString::fromStdString(reason));
    // finish() also closes the capture's two descriptors, so it has to run before the count on the
    // next line.
    EXPECT_EQ(printed.finish(), "");
    EXPECT_EQ(openDescriptors(), descriptors) << "a file was left open";
    // A failed load reads 0 even if good pages came before the damage, as in the truncated chains.
    EXPECT_EQ(pageCount(admin), reason.empty() ? GetParam().pages : 0);
    // The path is kept whether or not the load succeeded.
    EXPECT_EQ(imageFile(admin), path);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return row.param.name; });

// Each test gets a new component and an empty temporary folder, which is removed with the fixture.
class ImgAdminTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;
    ImgAdmin admin_;
};

TEST_F(ImgAdminTest, HoldsNoImageAtFirst) {
    EXPECT_EQ(imageFile(admin_), QString());
    EXPECT_EQ(pageCount(admin_), 0);
}

// Loads good, bad, then good again with one component: the failure must clear the earlier count,
// and must not hinder the next load.
TEST_F(ImgAdminTest, FailedLoadReadsTheAttemptedPathAndNoPages) {
    testing_support::writeTiff(path("good.tif"), 4);
    testing_support::writeBytes(path("bad.tif"), "not a tiff");

    ASSERT_NO_THROW(load(admin_, path("good.tif")));
    ASSERT_EQ(pageCount(admin_), 4);
    EXPECT_THROW_REASON(load(admin_, path("bad.tif")), AutomationError, "not a TIFF file");
    EXPECT_EQ(imageFile(admin_), path("bad.tif"));
    EXPECT_EQ(pageCount(admin_), 0) << "never the previous file's pages";

    EXPECT_NO_THROW(load(admin_, path("good.tif")));
    EXPECT_EQ(pageCount(admin_), 4);
}

TEST_F(ImgAdminTest, CountsMorePagesThanSixteenBitsHold) {
    // 70000 is above 65535; a 16-bit counter would wrap to 4464. Images of one pixel keep the file
    // small.
    testing_support::writeTiff(path("long.tif"), 70000, {.width = 1, .height = 1});
    EXPECT_NO_THROW(load(admin_, path("long.tif")));
    EXPECT_EQ(pageCount(admin_), 70000);
}

TEST_F(ImgAdminTest, RefusesAFifoWithoutBlocking) {
    const QByteArray fifo = QFile::encodeName(path("x.tif"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // The load runs in a thread of its own, because opening a FIFO to read can wait for ever. It
    // uses a local component, so admin_ is not shared between threads.
    auto loaded = std::async(std::launch::async, [this] {
        ImgAdmin admin;
        EXPECT_THROW_REASON(load(admin, path("x.tif")), AutomationError, "not a regular file");
    });
    // A future from std::async waits for its thread when destroyed, so a stuck load has to be
    // released here or the test would hang after reporting the failure.
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the load blocked on a FIFO";
        // Give the blocked open a writer, so that the test still ends by itself.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        loaded.wait();
        // A non-blocking open for writing fails when nobody is reading, so there may be nothing to
        // close.
        if (writer >= 0) ::close(writer);
    }
}

TEST_F(ImgAdminTest, ReportsAnUnreadableFile) {
    testing_support::writeTiff(path("locked.tif"), 1);
    QFile::setPermissions(path("locked.tif"), QFileDevice::Permissions());
    // A process such as root's may read a file whatever its mode says, so the check runs with that
    // ability dropped. If it cannot be dropped, the load would succeed and the test is skipped
    // instead.
    const bool ran = testing_support::runWithoutReadOverride([this] {
        EXPECT_THROW_REASON(load(admin_, path("locked.tif")), AutomationError, "Permission denied");
    });
    if (!ran) GTEST_SKIP() << "cannot drop the capability to read every file";
}

// A good file is loaded first, so that the last two checks can tell an untouched image from one
// that was cleared.
TEST_F(ImgAdminTest, RejectsWhatIsNotItsInterface) {
    testing_support::writeTiff(path("good.tif"), 2);
    ASSERT_NO_THROW(load(admin_, path("good.tif")));

    // A number is not turned into a path, although toText could convert it: the property takes
    // text only.
    EXPECT_THROW_REASON(admin_.put(DispId::ImageFile, std::int32_t{5}), AutomationError,
                        "Type mismatch");
    EXPECT_THROW_REASON(admin_.put(DispId::ImageFile, imaging::Variant{}), AutomationError,
                        "Type mismatch");
    EXPECT_THROW_REASON(admin_.put(DispId::PageCount, std::int32_t{9}), AutomationError,
                        "the page count is read only");
    // The cast makes an identifier that no property has; the reason repeats its number.
    EXPECT_THROW_REASON(admin_.get(static_cast<DispId>(7)), AutomationError,
                        "the component has no property 7");
    // The value would be acceptable for ImageFile, so the identifier alone causes the refusal.
    EXPECT_THROW_REASON(admin_.put(static_cast<DispId>(7), path("good.tif")), AutomationError,
                        "the component has no property 7");

    // None of these touches the current image.
    EXPECT_EQ(imageFile(admin_), path("good.tif"));
    EXPECT_EQ(pageCount(admin_), 2);
}

}  // namespace
