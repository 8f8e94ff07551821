#include "services/ide_services.h"

namespace host {

IdeServices::IdeServices(const IdeSettings&) {}
IdeServices::~IdeServices() = default;

}  // namespace host
