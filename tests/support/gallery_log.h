// Records the New Items gallery's changes while it lives, one line each: "+id<parent" for
// an addition, "-id<parent" for a deletion (the parent empty at the top of the tree).
#pragma once

#include <string>
#include <vector>

#include "services/ide_services.h"

namespace test_support {

class GalleryLog {
 public:
  explicit GalleryLog(host::GalleryCategoryManager& gallery) : FGallery(gallery) {
    FPrevious = gallery.SetChangeObserver([this](const host::GalleryChange& change) {
      FLines.push_back((change.What == host::GalleryChange::Added ? "+" : "-") + change.IDString +
                       "<" + change.ParentIDString);
    });
  }
  ~GalleryLog() { FGallery.SetChangeObserver(std::move(FPrevious)); }
  GalleryLog(const GalleryLog&) = delete;
  GalleryLog& operator=(const GalleryLog&) = delete;

  const std::vector<std::string>& Lines() const noexcept { return FLines; }

 private:
  host::GalleryCategoryManager& FGallery;
  host::GalleryCategoryManager::ChangeObserver FPrevious;
  std::vector<std::string> FLines;
};

}  // namespace test_support
