// The IDE's services installed as BorlandIDEServices (module services, gallery
// categories, personalities). Owner: the wizard framework's helper fills this in.
#pragma once

namespace host {

struct IdeSettings;

class IdeServices {
 public:
  explicit IdeServices(const IdeSettings& settings);
  ~IdeServices();
};

}  // namespace host
