// The application as tests see it: a fixed folder, where the error log goes, and a title.
#pragma once

#include <utility>

#include <QString>

#include "system/application_info.h"

namespace testing_support {

class FixedApplicationInfo : public platform::ApplicationInfo {
public:
    explicit FixedApplicationInfo(QString folder, QString title = QStringLiteral("Orvinta"))
        : folder_(std::move(folder)), title_(std::move(title)) {}

    QString folder() const override { return folder_; }
    QString title() const override { return title_; }

private:
    QString folder_;
    QString title_;
};

}  // namespace testing_support
