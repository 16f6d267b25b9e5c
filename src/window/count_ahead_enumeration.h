// The run's directory enumeration: each walk it starts also starts the walk counter on the
// walk's files, so that they are counted ahead of the run's loads where that pays. The run and
// the component know nothing of it.
#pragma once

#include <functional>

#include <QString>

#include "system/dir_enumeration.h"

namespace engine {
class WalkCounter;
}  // namespace engine

namespace window {

class CountAheadEnumeration : public platform::DirEnumeration {
public:
    // folder: the chosen folder, where the run's paths begin; read when a walk starts.
    CountAheadEnumeration(engine::WalkCounter& counter, std::function<QString()> folder)
        : counter_(counter), folder_(std::move(folder)) {}

    using platform::DirEnumeration::dir;
    QString dir(const QString& pattern, int attributes) override;

private:
    engine::WalkCounter& counter_;
    std::function<QString()> folder_;
};

}  // namespace window
