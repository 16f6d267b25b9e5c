// The window's imaging component: the libtiff component, with the files of the run's walk
// counted ahead of its loads in worker threads where that pays. It owns the walk counter and
// the run's directory enumeration: each walk the enumeration starts also starts the counter on
// the walk's listing, and a load of the walk's next file takes what the counter has for it. The
// run knows nothing of it, and the component below is called by it, never the other way round.
#pragma once

#include <memory>

#include "engine/walk_counter.h"
#include "imaging/automation.h"
#include "imaging/img_admin.h"
#include "system/dir_enumeration.h"

namespace window {

class CountAheadComponent : public imaging::Automation {
public:
    explicit CountAheadComponent(engine::WalkCounterOptions counting = {});
    ~CountAheadComponent() override;

    // The enumeration the run walks the folder with.
    platform::DirEnumeration& dir();

    // As the libtiff component's.
    imaging::Variant get(imaging::DispId id) override;
    void put(imaging::DispId id, const imaging::Variant& value) override;

    // Ends the walk's counting ahead: no worker is left, each having finished at most the one
    // count it was making.
    void stop() { counter_.stop(); }

private:
    class Enumeration;

    engine::WalkCounter counter_;
    std::unique_ptr<Enumeration> dir_;
    imaging::ImgAdmin component_;
};

}  // namespace window
