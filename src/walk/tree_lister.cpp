#include "walk/tree_lister.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "system/error.h"
#include "system/file_name.h"
#include "system/file_system_kind.h"
#include "system/folder.h"
#include "system/folder_listing.h"
#include "system/path_text.h"
#include "system/sub_folders.h"
#include "system/wildcard.h"
#include "walk/excluded_names.h"

namespace cli {

namespace {

struct Node;
using NodeList = std::list<std::shared_ptr<Node>>;

// A folder listed, as the place its sub-folders are opened in. It stays open while they wait to
// be listed, unless descriptors are short: then it is opened again when one of them needs it,
// from its own parent (or its path, for a path given), never through a link, and must be the
// very folder it was.
struct FolderPlace {
    std::shared_ptr<const platform::Folder> held;  // kept open, when descriptors allow
    std::weak_ptr<const platform::Folder> open;    // open for as long as someone holds it
    std::shared_ptr<const FolderPlace> parent;     // none for a path given
    QString path;                                  // a path given's path
    QByteArray name;                               // in its parent
    platform::FolderIdentity identity;
    // Its file system keeps a folder's link count at 2 plus its sub-folders.
    bool linksCountSubFolders = false;

    // The folder, open; or the errno value why it cannot be opened again.
    int reach(std::shared_ptr<const platform::Folder>& folder) const {
        if ((folder = open.lock())) return 0;
        auto again = std::make_shared<platform::Folder>();
        std::shared_ptr<const platform::Folder> above;
        int failed = 0;
        if (!parent) {
            failed = again->open(platform::encodeFileName(path));
        } else if ((failed = parent->reach(above)) == 0) {
            failed = again->openIn(*above, name);
        }
        if (failed != 0) return failed;
        platform::FolderIdentity now;
        if (const int unknown = platform::identify(*again, now)) return unknown;
        if (!(now == identity)) return ENOENT;  // replaced since it was listed
        folder = std::move(again);
        return 0;
    }
};

struct Node {
    enum class State { Pending, Listing, Done };

    State state = State::Pending;
    bool cancelled = false;  // dropped from the walk while being listed
    int depth = 0;           // 0 for a path given
    QString path;
    // A sub-folder is opened by name in its parent's open folder, never through a link.
    std::shared_ptr<const FolderPlace> parent;
    QByteArray name;
    std::uint64_t rootDevice = 0;  // the file system of the path given that it lies below
    QByteArray shardKey;           // with a shard: its path as the report names it, which places it
    bool wholeShard = false;       // below a listed path, whose shard holds all of it
    std::int64_t given = 0;        // the place of its path given among them (SourcedPath)
    NodeList::iterator position;

    // Once listed:
    Listing listing;
    bool skipped = false;     // on another file system under -x
    bool otherShard = false;  // another shard's: its sub-folders only
    bool identified = false;
    platform::FolderIdentity identity;
    bool holdsNothing = false;  // another shard's without sub-folders: no place among those ahead
    // Another shard's file named directly: its folder and name, which this shard's walk of that
    // folder leaves out.
    std::optional<std::pair<platform::FolderIdentity, QByteArray>> namedElsewhere;
};

struct Outcome {
    Listing listing;
    bool skipped = false;
    bool otherShard = false;
    bool identified = false;
    platform::FolderIdentity identity;
    std::vector<std::shared_ptr<Node>> children;
    std::optional<std::pair<platform::FolderIdentity, QByteArray>> namedElsewhere;
};

bool ofThisShard(const Node& node, const TreeOptions& options) {
    return !options.shard || node.wholeShard || options.shard->holds(node.shardKey);
}

// Whether the sub-folders of a folder, open as folder and on the device of identity, tell by
// their link counts that they have none. Its file system is asked once a path given and once
// a file system mounted below it; the folders between inherit the answer.
bool tellsLeaves(const Node& node, const platform::Folder& folder,
                 const platform::FolderIdentity& identity) {
    if (node.parent && node.parent->identity.device == identity.device)
        return node.parent->linksCountSubFolders;
    return platform::linksCountSubFolders(folder);
}

// Another shard's sub-folder `name` of folder (on device) that has no sub-folders of its own needs
// no listing at all: all that any shard takes from it is its identity, for the folders reached
// twice, and looking the name up gives the same one that opening it would. Only a link count of
// exactly 2 on the folder's own file system says so; anything else (a file system mounted over
// it, a count too large to keep, an entry gone) leaves it to be listed.
bool settledAsLeaf(Node& child, const platform::Folder& folder, std::uint64_t device) {
    platform::SubFolderLook look;
    if (platform::lookUp(folder, child.name.constData(), look) != 0) return false;
    if (!look.folder || look.links != 2 || look.identity.device != device) return false;
    child.state = Node::State::Done;
    child.otherShard = true;
    child.identified = true;
    child.identity = look.identity;
    child.holdsNothing = true;
    return true;
}

Listing failure(const QString& path, const QString& reason) {
    Listing listing;
    listing.kind = Listing::Kind::Failure;
    listing.path = path;
    listing.reason = reason;
    return listing;
}

// A path given that is no folder: a file in the folder before its last separator.
Listing fileListing(const QString& path, int notFolder) {
    const platform::PathParts parts = platform::splitPath(path);
    // "a.tif/" names a folder, and "a/b.tif/x" is below a file: neither is a file to count.
    if (parts.name.isEmpty()) return failure(path, platform::systemReason(notFolder));
    const QString parent = parts.folder.isEmpty() ? QStringLiteral(".") : parts.folder;
    auto folder = std::make_shared<platform::Folder>();
    if (const int failed = folder->open(platform::encodeFileName(parent)))
        return failure(path, platform::systemReason(failed));
    Listing listing;
    listing.kind = Listing::Kind::File;
    listing.path = path;
    listing.folder = std::move(folder);
    listing.fileName = platform::encodeFileName(parts.name);
    listing.parentPath = platform::withoutEndSeparators(parent);
    // Unknown (zero) when it cannot be told: the file is then taken as one not seen before.
    if (platform::identify(*listing.folder, listing.identity) != 0) listing.identity = {};
    return listing;
}

// Lists the folder of node: opened by its path when given, otherwise by its name in its parent's
// open folder, never through a link. Its identity, its sub-folders and its files all come from
// that one open folder, so a folder replaced meanwhile (by a link, say) is never read in its
// place, and a folder however deep is read.
Outcome list(const Node& node, const TreeOptions& options) {
    Outcome outcome;
    // Another shard's folder is read for its sub-folders alone; what fails there is that
    // shard's to report.
    outcome.otherShard = !ofThisShard(node, options);
    auto folder = std::make_shared<platform::Folder>();
    const bool given = !node.parent;
    std::shared_ptr<const platform::Folder> parent;
    int failed =
        given ? folder->open(platform::encodeFileName(node.path)) : node.parent->reach(parent);
    if (!given && failed == 0) failed = folder->openIn(*parent, node.name);
    parent.reset();
    if (failed == ENOTDIR && given) {
        Listing file = fileListing(node.path, failed);
        // Another shard's file is only noted, for this shard to leave it out of its folder.
        if (!outcome.otherShard)
            outcome.listing = std::move(file);
        else if (file.kind == Listing::Kind::File)
            outcome.namedElsewhere = {file.identity, file.fileName};
        return outcome;
    }
    if (outcome.otherShard && failed != 0) return outcome;
    if (failed != 0) {
        outcome.listing = failure(node.path, platform::systemReason(failed));
        return outcome;
    }
    if (const int unknown = platform::identify(*folder, outcome.identity)) {
        if (outcome.otherShard) return outcome;
        outcome.listing = failure(node.path, platform::systemReason(unknown));
        return outcome;
    }
    outcome.identified = true;
    const std::uint64_t rootDevice = given ? outcome.identity.device : node.rootDevice;
    if (options.oneFileSystem && outcome.identity.device != rootDevice) {
        outcome.skipped = true;
        return outcome;
    }
    if (options.recursive) {
        platform::NameList subFolders;
        if (const int unread = platform::readSubFolderNames(*folder, subFolders)) {
            if (!outcome.otherShard)
                outcome.listing = failure(node.path, platform::systemReason(unread));
            return outcome;
        }
        subFolders.sort();
        auto place = std::make_shared<FolderPlace>();
        if (options.holdFolders) place->held = folder;
        place->open = folder;
        place->parent = node.parent;
        place->path = node.path;
        place->name = node.name;
        place->identity = outcome.identity;
        place->linksCountSubFolders =
            options.shard.has_value() && tellsLeaves(node, *folder, outcome.identity);
        for (std::size_t i = 0; i < subFolders.size(); ++i) {
            const std::string_view name = subFolders.bytes(i);
            const QByteArray nameBytes(name.data(), static_cast<qsizetype>(name.size()));
            if (isExcluded(options.excluded, nameBytes)) continue;
            auto child = std::make_shared<Node>();
            child->depth = node.depth + 1;
            child->path = joinPath(node.path, subFolders.name(i));
            child->parent = place;
            child->name = nameBytes;
            child->rootDevice = rootDevice;
            if (options.shard) child->shardKey = platform::encodeFileName(child->path);
            child->wholeShard = node.wholeShard;
            child->given = node.given;
            // A leaf settled here needs no place to be opened in.
            if (place->linksCountSubFolders && !ofThisShard(*child, options) &&
                settledAsLeaf(*child, *folder, outcome.identity.device))
                child->parent.reset();
            outcome.children.push_back(std::move(child));
        }
    }
    if (outcome.otherShard) return outcome;
    // The files as the window finds them: its pattern, its order.
    if (const int unread =
            platform::listFiles(folder, platform::tiffWildcard(), outcome.listing.files)) {
        outcome.listing = failure(node.path, platform::systemReason(unread));
        outcome.children.clear();
        return outcome;
    }
    outcome.listing.kind = Listing::Kind::Folder;
    outcome.listing.path = node.path;
    return outcome;
}

}  // namespace

struct TreeLister::Shared {
    Shared(std::unique_ptr<PathSource> source, TreeOptions treeOptions)
        : paths(std::move(source)), options(treeOptions) {}

    std::unique_ptr<PathSource> paths;
    const TreeOptions options;

    mutable std::mutex mutex;
    std::condition_variable workChanged;  // for the listing threads
    std::condition_variable doneChanged;  // for the taker
    NodeList nodes;                       // not yet taken, in report order
    bool stopping = false;
    bool outOfMemory = false;  // a listing thread ran out of memory: the walk is not whole
    bool pulling = false;      // a thread is reading the next path given
    bool pathsDone = false;
    std::size_t listing = 0;  // nodes being listed now
    std::size_t filesFound = 0;
    std::size_t reachedAgain = 0;
    std::set<platform::FolderIdentity> seen;  // folders taken
    // Of a shard: the folders taken that other shards count the files of, and the files that
    // they count as named directly, by folder and name.
    std::set<platform::FolderIdentity> walkedElsewhere;
    std::multimap<platform::FolderIdentity, QByteArray> namedElsewhere;
    std::vector<std::thread> threads;

    // The first node to list, when the bounds allow one now. Every listing read and not yet
    // taken counts, wherever it lies in the order (in a deep tree, the later siblings of each
    // level are read before the folders below the first), since each holds its folder open;
    // another shard's folder without sub-folders holds nothing once listed, and does not.
    std::shared_ptr<Node> nextToList(bool& anyPending) {
        std::size_t ahead = 0;
        std::size_t names = 0;
        std::shared_ptr<Node> first;
        anyPending = false;
        for (const std::shared_ptr<Node>& node : nodes) {
            if (node->state == Node::State::Pending) {
                if (!first) first = node;
                continue;
            }
            if (node->holdsNothing) continue;
            ++ahead;
            if (node->state == Node::State::Done) names += node->listing.fileCount();
        }
        if (!first) return nullptr;
        anyPending = true;
        if (first == nodes.front() || (ahead < options.foldersAhead && names < options.namesAhead))
            return first;
        return nullptr;
    }

    bool roomAhead() const {
        std::size_t names = 0;
        for (const std::shared_ptr<Node>& node : nodes)
            if (node->state == Node::State::Done) names += node->listing.fileCount();
        return nodes.size() < options.foldersAhead && names < options.namesAhead;
    }

    // A listing that the memory left cannot hold is read once more (the other threads may have
    // let theirs go meanwhile), and then is that folder's failure; the walk goes on with the
    // next folders, which may need less.
    Outcome listOrTellWhy(const Node& node) {
        for (int attempt = 0;; ++attempt) {
            try {
                Outcome outcome = list(node, options);
                if (attempt == 0 && outcome.listing.kind == Listing::Kind::Failure &&
                    platform::isNotEnoughMemory(outcome.listing.reason))
                    continue;
                return outcome;
            } catch (const std::bad_alloc&) {
                if (attempt == 0) continue;
                Outcome outcome;
                if (!ofThisShard(node, options)) return outcome;
                outcome.listing.path = node.path;
                outcome.listing.reason = platform::notEnoughMemory();
                return outcome;
            }
        }
    }

    // A listing thread: a want of memory anywhere else ends the walk, and the taker says so.
    void work() {
        try {
            workUntilStopped();
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex);
            outOfMemory = true;
            stopping = true;
            workChanged.notify_all();
            doneChanged.notify_all();
        }
    }

    void workUntilStopped() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            bool anyPending = false;
            if (std::shared_ptr<Node> node = nextToList(anyPending)) {
                node->state = Node::State::Listing;
                ++listing;
                lock.unlock();
                Outcome outcome = listOrTellWhy(*node);
                lock.lock();
                --listing;
                finish(node, std::move(outcome));
                workChanged.notify_all();
                doneChanged.notify_all();
            } else if (!anyPending && !pulling && !pathsDone && (nodes.empty() || roomAhead())) {
                pulling = true;
                lock.unlock();
                std::optional<SourcedPath> path = paths->next();
                lock.lock();
                pulling = false;
                if (path) {
                    auto given = std::make_shared<Node>();
                    given->path = path->path;
                    given->wholeShard = path->listed;
                    given->given = path->given;
                    // A FOLDER falls to a shard by its path as given, as its sub-folders do.
                    if (options.shard) given->shardKey = platform::encodeFileName(path->path);
                    if (path->failure) {
                        given->listing = failure(path->path, *path->failure);
                        given->state = Node::State::Done;
                    }
                    given->position = nodes.insert(nodes.end(), given);
                } else {
                    pathsDone = true;
                }
                workChanged.notify_all();
                doneChanged.notify_all();
            } else {
                workChanged.wait(lock);
            }
        }
    }

    void finish(const std::shared_ptr<Node>& node, Outcome outcome) {
        if (node->cancelled) return;
        node->listing = std::move(outcome.listing);
        node->skipped = outcome.skipped;
        node->otherShard = outcome.otherShard;
        node->identified = outcome.identified;
        node->identity = outcome.identity;
        node->holdsNothing = outcome.otherShard && outcome.children.empty();
        node->namedElsewhere = std::move(outcome.namedElsewhere);
        node->state = Node::State::Done;
        // Listed, it needs its parent no more: the parent's folder closes once no sub-folder
        // waits to be opened in it.
        node->parent.reset();
        node->listing.depth = node->depth;
        if (node->listing.kind == Listing::Kind::Folder) node->listing.identity = outcome.identity;
        filesFound += node->listing.fileCount();
        // Depth first: the sub-folders come right after their folder, before its next sibling.
        auto at = std::next(node->position);
        for (const std::shared_ptr<Node>& child : outcome.children)
            child->position = nodes.insert(at, child);
    }

    // Tells a listing of this shard what other shards counted before it that one run would
    // leave out of it.
    void noteElsewhere(Listing& entry) const {
        if (entry.kind == Listing::Kind::File) {
            entry.folderWalkedElsewhere = walkedElsewhere.contains(entry.identity);
        } else if (entry.kind == Listing::Kind::Folder) {
            const auto [from, to] = namedElsewhere.equal_range(entry.identity);
            for (auto at = from; at != to; ++at) entry.namedElsewhere.push_back(at->second);
        }
    }

    // Drops the node at the front and everything below it.
    void dropFrontTree() {
        const int depth = nodes.front()->depth;
        filesFound -= nodes.front()->listing.fileCount();
        nodes.pop_front();
        while (!nodes.empty() && nodes.front()->depth > depth) {
            const std::shared_ptr<Node>& below = nodes.front();
            below->cancelled = true;
            if (below->state == Node::State::Done) filesFound -= below->listing.fileCount();
            nodes.pop_front();
        }
    }

    std::optional<Listing> take() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (outOfMemory) throw std::bad_alloc();
            if (stopping) return std::nullopt;
            if (nodes.empty()) {
                // A folder dropped with its tree may still be in a thread's hands: the walk ends
                // when no thread lists any more, so that complete() holds once it has ended.
                if (pathsDone && !pulling && listing == 0) return std::nullopt;
                doneChanged.wait(lock);
                continue;
            }
            const std::shared_ptr<Node> node = nodes.front();
            if (node->state != Node::State::Done) {
                doneChanged.wait(lock);
                continue;
            }
            workChanged.notify_all();  // room ahead again
            if (node->skipped) {
                dropFrontTree();
                continue;
            }
            // Every shard lists the whole tree, so that all agree on the folders reached twice.
            if (node->identified && !seen.insert(node->identity).second) {
                if (!node->otherShard) ++reachedAgain;
                dropFrontTree();
                continue;
            }
            if (node->otherShard) {
                if (node->identified) walkedElsewhere.insert(node->identity);
                if (node->namedElsewhere) namedElsewhere.insert(*node->namedElsewhere);
                nodes.pop_front();
                continue;
            }
            nodes.pop_front();
            noteElsewhere(node->listing);
            node->listing.given = node->given;
            return std::move(node->listing);
        }
    }
};

TreeLister::TreeLister(std::unique_ptr<PathSource> paths, TreeOptions options)
    : shared_(std::make_shared<Shared>(std::move(paths), options)) {
    // Fewer threads when the system gives fewer (a low limit of processes or of memory).
    try {
        for (std::size_t i = 0; i < std::max<std::size_t>(options.threads, 1); ++i)
            shared_->threads.emplace_back([shared = shared_] { shared->work(); });
    } catch (const std::exception&) {
        if (shared_->threads.empty()) throw;
    }
}

TreeLister::~TreeLister() {
    stop();
    for (std::thread& thread : shared_->threads) {
        if (abandoned_)
            thread.detach();
        else
            thread.join();
    }
}

std::optional<Listing> TreeLister::takeNext() {
    return shared_->take();
}

void TreeLister::stop() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->workChanged.notify_all();
    shared_->doneChanged.notify_all();
}

void TreeLister::abandon() {
    stop();
    abandoned_ = true;
}

std::size_t TreeLister::foldersReachedAgain() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->reachedAgain;
}

std::size_t TreeLister::filesFound() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->filesFound;
}

bool TreeLister::complete() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->pathsDone && !shared_->pulling && shared_->listing == 0 &&
           std::none_of(shared_->nodes.begin(), shared_->nodes.end(),
                        [](const auto& node) { return node->state == Node::State::Pending; });
}

}  // namespace cli
