#include "collection/LumoCollectionEditor.h"

namespace LumoCollectionEditor {
constinit TUnit Unit{"LumoCollectionEditor", nullptr, nullptr};
}  // namespace LumoCollectionEditor
