#include "folder/folder_chooser.h"

namespace folder {

// Placeholder until the folder chooser lands.
void chooseFolder(platform::Shell&, QWidget*, platform::Label&, platform::Label&) {}

}  // namespace folder
