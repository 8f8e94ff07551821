// The Object Inspector: the published properties of the designer's selection with their
// editors. Owner: the image-index editor's helper fills this in.
#pragma once

namespace host {

struct Registries;

class Inspector {
 public:
  explicit Inspector(Registries& registries);
  ~Inspector();
};

}  // namespace host
